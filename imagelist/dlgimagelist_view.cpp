// Drawing the current image: load, rotate, scale by the zoom type, show.

#include "imagelist/dlgimagelist.h"

#include "imagelist/busycursor.h"
#include "image/animation.h"
#include "imagelist/imagefilelist.h"
#include "image/imageloader.h"
#include "imagelist/scrollareadil.h"
#include "image/zoom.h"
#include "ui_dlgimagelistbase.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QTransform>

// At a device pixel ratio above 1 the picture is made at device pixels and
// shown with that ratio: fit modes fill the area's device pixels, and a
// fixed rate counts image pixels against device pixels, so nothing is
// stretched.
void DlgImageList::showCurrentImage()
{
    stopAnimation();
    const QString path = files->currentPath();
    if (!path.isEmpty()) {
        BusyCursor busy;
        const bool quarterTurn = rotation == 90 || rotation == 270;
        const qreal ratio = viewArea ? viewArea->devicePixelRatioF() : 1.0;
        const QSize viewSize = viewArea ? viewArea->size() : QSize();
        drawnViewSize = viewSize;
        QSize target;
        Qt::AspectRatioMode aspect = Qt::KeepAspectRatio;
        // The size a picture of `image` pixels is shown at, if it is scaled.
        const auto targetFor = [&](const QSize &image) {
            if (!zoomTarget(image, zoomType, viewSize, &target, &aspect))
                return false;
            if (isFitMode(zoomType))
                target = target * ratio;
            return true;
        };

        // The picture is decoded and scaled in one step, straight to the
        // size shown, when the header tells its size; otherwise it is
        // decoded whole and scaled after. Sizes are taken after rotation:
        // 90 and 270 swap width and height.
        ImageDecoder decoder(path);
        QSize upright = decoder.size();
        QImage picture;
        if (!upright.isValid()) {
            picture = decoder.read();
            upright = picture.isNull() ? QSize(0, 0) : picture.size();
        }
        QSize size = quarterTurn ? upright.transposed() : upright;
        frameSize = QSize();
        if (targetFor(size)) {
            // A result beyond the image budget is not made at all: asking Qt
            // for it would take minutes and gigabytes before failing.
            const QSize result = scaledResultSize(size, target, aspect);
            frameSize = quarterTurn ? result.transposed() : result;
            size = target;
            if (upright.isEmpty() || target.isEmpty() || !fitsImageBudget(result)) {
                picture = QImage();
            } else {
                picture = picture.isNull() ? decoder.readScaled(frameSize) : scalePicture(picture, frameSize);
                // A header that decodes to nothing reports as an unreadable file.
                if (picture.isNull() && targetFor(QSize(0, 0)))
                    size = target;
            }
        } else if (picture.isNull() && !upright.isEmpty()) {
            picture = decoder.read();
            if (picture.isNull())
                size = QSize(0, 0);
        }

        if (picture.isNull()) {
            viewImage = QImage();
            ui->label->setText(tr("Out of memory: %1 x %2").arg(size.width()).arg(size.height()));
        } else {
            showPicture(picture);
            startAnimation(decoder);
        }
    }

    if (viewArea && initScrollAtRedraw) {
        viewArea->horizontalScrollBar()->setValue(0);
        viewArea->verticalScrollBar()->setValue(0);
    }
}

// Turns an upright picture, already at the size shown, by the rotation in
// force and puts it into the view area.
void DlgImageList::showPicture(const QImage &picture)
{
    viewImage = rotation == 90 || rotation == 180 || rotation == 270
        ? picture.transformed(QTransform().rotate(rotation))
        : picture;
    QPixmap pixmap = QPixmap::fromImage(viewImage);
    pixmap.setDevicePixelRatio(viewArea ? viewArea->devicePixelRatioF() : 1.0);
    ui->label->setText(QString());
    ui->label->setPixmap(pixmap);
}

// An animated picture plays from its first frame, which is shown already,
// while the window is visible. A frame is due after its delay, or after
// twice the time its decoding took if that is longer, so that even a file
// of huge frames without delays leaves the GUI thread most of its time.
void DlgImageList::startAnimation(const ImageDecoder &decoder)
{
    animation = decoder.animation();
    if (!animation)
        return;
    int delay = 0;
    if (animation->next(&delay).isNull()) {
        animation.reset();
        return;
    }
    if (isVisible() && !isMinimized())
        frameTimer->start(delay);
}

void DlgImageList::stopAnimation()
{
    frameTimer->stop();
    animation.reset();
}

void DlgImageList::showNextFrame()
{
    if (!animation)
        return;
    QElapsedTimer clock;
    clock.start();
    int delay = 0;
    const QImage frame = animation->next(&delay);
    if (frame.isNull()) {
        animation.reset();
        return;
    }
    showPicture(frameSize.isValid() ? scalePicture(frame, frameSize) : frame);
    frameTimer->start(int(qMax<qint64>(delay, 2 * clock.elapsed())));
}

// Hidden or minimised, the window plays nothing; shown again, it goes on.
void DlgImageList::pauseAnimation(bool paused)
{
    if (paused)
        frameTimer->stop();
    else if (animation && !frameTimer->isActive())
        frameTimer->start(0);
}

void DlgImageList::applyZoomIndex(int index)
{
    if (index < 0 || index >= zoomTypes.size())
        return;
    zoomType = zoomTypes.at(index);
    showCurrentImage();
}

void DlgImageList::applyRotationIndex(int index)
{
    if (index < 0 || index >= rotations.size())
        return;
    rotation = rotations.at(index);
    showCurrentImage();
}

void DlgImageList::slotZoomIn()
{
    stepZoom(+1);
}

void DlgImageList::slotZoomOut()
{
    stepZoom(-1);
}

// Moves along the fixed rates; a fit mode counts as 100 %. The ends do nothing.
void DlgImageList::stepZoom(int direction)
{
    if (!zoomSteps.contains(zoomType))
        zoomType = R100;
    const qsizetype next = zoomSteps.indexOf(zoomType) + direction;
    if (next < 0 || next >= zoomSteps.size())
        return;
    zoomType = zoomSteps.at(next);
    ui->cmbZoom->setCurrentIndex(int(zoomTypes.indexOf(zoomType)));
    showCurrentImage();
}
