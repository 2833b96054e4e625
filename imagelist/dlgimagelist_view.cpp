// Drawing the current image: load, rotate, scale by the zoom type, show.

#include "imagelist/dlgimagelist.h"

#include "imagelist/busycursor.h"
#include "image/imageloader.h"
#include "imagelist/scrollareadil.h"
#include "image/zoom.h"
#include "ui_dlgimagelistbase.h"

#include <QPixmap>
#include <QScrollBar>
#include <QTransform>

void DlgImageList::showCurrentImage()
{
    if (currentIndex >= 0 && currentIndex < fileList.size()) {
        BusyCursor busy;
        const bool quarterTurn = rotation == 90 || rotation == 270;
        const bool rotates = quarterTurn || rotation == 180;
        const QSize viewSize = viewArea ? viewArea->size() : QSize();
        drawnViewSize = viewSize;
        QSize target;
        Qt::AspectRatioMode aspect = Qt::KeepAspectRatio;

        // The picture is decoded and scaled in one step, straight to the
        // size shown, when the header tells its size; otherwise it is
        // decoded whole and scaled after. Sizes are taken after rotation:
        // 90 and 270 swap width and height.
        ImageDecoder decoder(fileList.at(currentIndex));
        QSize upright = decoder.size();
        viewImage = QImage();
        if (!upright.isValid()) {
            viewImage = decoder.read();
            upright = viewImage.isNull() ? QSize(0, 0) : viewImage.size();
        }
        QSize size = quarterTurn ? upright.transposed() : upright;
        if (zoomTarget(size, zoomType, viewSize, &target, &aspect)) {
            // A result beyond the image budget is not made at all: asking Qt
            // for it would take minutes and gigabytes before failing.
            const QSize result = scaledResultSize(size, target, aspect);
            const QSize uprightResult = quarterTurn ? result.transposed() : result;
            size = target;
            if (upright.isEmpty() || target.isEmpty() || !fitsImageBudget(result)) {
                viewImage = QImage();
            } else {
                viewImage = viewImage.isNull() ? decoder.readScaled(uprightResult)
                                               : scalePicture(viewImage, uprightResult);
                // A header that decodes to nothing reports as an unreadable file.
                if (viewImage.isNull())
                    zoomTarget(QSize(0, 0), zoomType, viewSize, &size, &aspect);
            }
        } else if (viewImage.isNull() && !upright.isEmpty()) {
            viewImage = decoder.read();
            if (viewImage.isNull())
                size = QSize(0, 0);
        }

        if (!viewImage.isNull() && rotates)
            viewImage = viewImage.transformed(QTransform().rotate(rotation));

        if (viewImage.isNull()) {
            ui->label->setText(tr("Out of memory: %1 x %2").arg(size.width()).arg(size.height()));
        } else {
            ui->label->setText(QString());
            ui->label->setPixmap(QPixmap::fromImage(viewImage));
        }
    }

    if (viewArea && initScrollAtRedraw) {
        viewArea->horizontalScrollBar()->setValue(0);
        viewArea->verticalScrollBar()->setValue(0);
    }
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
