// Drawing the current image: load, rotate, scale by the zoom type, show; and
// making the neighbours ahead.

#include "imagelist/dlgimagelist.h"

#include "imagelist/busycursor.h"
#include "image/animation.h"
#include "imagelist/imagefilelist.h"
#include "imagelist/imagefiles.h"
#include "image/imageloader.h"
#include "image/picturemaker.h"
#include "imagelist/picturepreloader.h"
#include "imagelist/scrollareadil.h"
#include "image/zoom.h"
#include "ui_dlgimagelistbase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>

// Only the fit modes depend on the view area's size: at a fixed rate a
// picture made ahead stays good when the window is resized.
ViewSettings DlgImageList::viewSettings() const
{
    const QSize viewSize = viewArea ? viewArea->size() : QSize();
    return {zoomType, rotation, isFitMode(zoomType) ? viewSize : QSize(),
            viewArea ? viewArea->devicePixelRatioF() : 1.0};
}

// A picture made ahead for these settings is shown at once; any other is
// made here. Then the neighbours are made ahead.
void DlgImageList::showCurrentImage()
{
    stopAnimation();
    const QString path = files->currentPath();
    if (!path.isEmpty()) {
        const ViewSettings settings = viewSettings();
        drawnViewSize = viewArea ? viewArea->size() : QSize();
        ViewPicture made;
        if (!preloader->take(path, settings, &made, true)) {
            BusyCursor busy;
            const DecodePriority::ViewDecode first(&viewFirst);
            made = makeViewPicture(path, settings);
            ++viewDecodes;
        }
        showMade(path, settings, made);
    }

    if (viewArea && initScrollAtRedraw) {
        viewArea->horizontalScrollBar()->setValue(0);
        viewArea->verticalScrollBar()->setValue(0);
    }
}

// While a paging key repeats, turns do not wait for pictures: a ready one is
// shown, and otherwise the current one is made first and shown when it is
// ready, unless the view has moved on by then. So no backlog of turns builds
// up, and the view stops where the key was let go.
void DlgImageList::showCurrentImageSoon()
{
    const QString path = files->currentPath();
    ViewPicture made;
    if (path.isEmpty() || preloader->take(path, viewSettings(), &made, false)) {
        showCurrentImage();
        return;
    }
    awaitedPath = path;
    preloader->prepare({path}, viewSettings());
}

void DlgImageList::showPreparedPicture(const QString &path)
{
    if (path.isEmpty() || path != awaitedPath || path != files->currentPath())
        return;
    awaitedPath.clear();
    showCurrentImage();
}

// Why the view shows no picture: a file that cannot be read says why; one
// that can, but whose picture is too large at the size asked, says that size.
QString DlgImageList::missingPictureText(const ViewPicture &made)
{
    switch (made.fault) {
    case ReadFault::Missing:
        return tr("Cannot read this file: it does not exist");
    case ReadFault::NoPermission:
        return tr("Cannot read this file: permission denied");
    case ReadFault::ReadError:
        return tr("Cannot read this file: a read error");
    case ReadFault::Empty:
        return tr("Cannot read this file: it is empty");
    case ReadFault::NotAPicture:
        return tr("Cannot read this file: not a picture");
    case ReadFault::Damaged:
        return tr("Cannot read this file: the picture is damaged");
    case ReadFault::None:
    case ReadFault::TooLarge:
        break;
    }
    return tr("Out of memory: %1 x %2").arg(made.reportedSize.width()).arg(made.reportedSize.height());
}

void DlgImageList::showMade(const QString &path, const ViewSettings &settings, const ViewPicture &made)
{
    awaitedPath.clear();
    frameSize = made.frameSize;
    const QFileInfo file(path);
    const QString folder = pathIn(files->dir(), QString());
    statusFacts.relativePath = QDir::toNativeSeparators(path.startsWith(folder) ? path.mid(folder.size()) : path);
    statusFacts.pictureSize = made.pictureSize;
    statusFacts.fileBytes = file.exists() ? file.size() : -1;
    statusFacts.modified = file.exists() ? file.lastModified() : QDateTime();
    statusFacts.zoom = made.image.isNull() ? 0 : made.scale;
    statusFacts.rotation = settings.rotation;
    updateStatusLine();
    if (made.image.isNull()) {
        viewImage = QImage();
        ui->label->setText(missingPictureText(made));
    } else {
        showPicture(made.image);
        startAnimation(made.animation.get());
    }
    if (preparingAhead)
        preloader->setShown(path, settings, made);
    else
        preloader->clear();
    prepareNeighbours();
}

// The next picture, the previous one, and one more in the direction the user
// is paging.
void DlgImageList::prepareNeighbours()
{
    if (!preparingAhead)
        return;
    const int current = files->current();
    QStringList wanted;
    if (current >= 0) {
        for (const int step : {pagingDirection, -pagingDirection, 2 * pagingDirection}) {
            const int row = current + step;
            if (row >= 0 && row < files->count())
                wanted.append(files->paths().at(row));
        }
    }
    preloader->prepare(wanted, viewSettings());
}

// The last file of the list is gone: the view shows nothing.
void DlgImageList::clearView()
{
    stopAnimation();
    viewImage = QImage();
    ui->label->clear();
    statusFacts = StatusFacts();
    updateStatusLine();
}

// The row's place is read from the list as it stands: rows may have come or
// gone since the picture was drawn.
void DlgImageList::updateStatusLine()
{
    statusFacts.row = files->current();
    statusFacts.rows = files->count();
    statusFacts.listing = files->isListing();
    // A label not laid out yet has no width to fit to.
    statusLabel->setText(statusLabel->isVisible()
                             ? statusTextFitted(statusFacts, locale(), statusLabel->fontMetrics(),
                                                statusLabel->contentsRect().width())
                             : statusText(statusFacts, locale()));
    statusLabel->setToolTip(statusFacts.relativePath);
    if (actCopy)
        updateFileActions();
}

// Puts a picture, already at the size shown and turned, into the view area.
void DlgImageList::showPicture(const QImage &picture)
{
    viewImage = picture;
    QPixmap pixmap = QPixmap::fromImage(viewImage);
    pixmap.setDevicePixelRatio(viewArea ? viewArea->devicePixelRatioF() : 1.0);
    ui->label->setText(QString());
    ui->label->setPixmap(pixmap);
}

// An animated picture plays from its first frame, which is shown already,
// while the window is visible. A frame is due after its delay, or after
// twice the time its decoding took if that is longer, so that even a file
// of huge frames without delays leaves the GUI thread most of its time.
void DlgImageList::startAnimation(const Animation *prototype)
{
    animation = prototype ? prototype->restarted() : nullptr;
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
    showPicture(rotatedPicture(frameSize.isValid() ? scalePicture(frame, frameSize) : frame, rotation));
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

// Moves along the fixed rates. From a fit mode, to the next rate above or
// below the one the fit gave (100 % when nothing is shown). The ends do
// nothing. The point of the picture at the centre of the area stays there.
void DlgImageList::stepZoom(int direction)
{
    qsizetype next = -1;
    if (zoomSteps.contains(zoomType)) {
        next = zoomSteps.indexOf(zoomType) + direction;
    } else {
        const double shown = statusFacts.zoom > 0 ? statusFacts.zoom : 1.0;
        // A rate within a hair of the fit's counts as the same.
        const auto above = [&](int type) { return zoomRate(type) > shown * 1.001; };
        const auto below = [&](int type) { return zoomRate(type) < shown * 0.999; };
        if (direction > 0) {
            next = std::find_if(zoomSteps.cbegin(), zoomSteps.cend(), above) - zoomSteps.cbegin();
        } else {
            const auto found = std::find_if(zoomSteps.crbegin(), zoomSteps.crend(), below);
            next = found == zoomSteps.crend() ? -1 : zoomSteps.crend() - found - 1;
        }
    }
    if (next < 0 || next >= zoomSteps.size())
        return;
    const QPointF centre = centreOfView();
    zoomType = zoomSteps.at(next);
    setComboQuietly(ui->cmbZoom, int(zoomTypes.indexOf(zoomType)));
    showCurrentImage();
    centreViewOn(centre);
}

// The point of the picture at the centre of the view area, as fractions of
// the picture's width and height.
QPointF DlgImageList::centreOfView() const
{
    const QSize shown = ui->label->pixmap().deviceIndependentSize().toSize();
    if (!viewArea || shown.isEmpty())
        return QPointF(0.5, 0.5);
    // The label may be larger than its picture, which it centres.
    const QPoint picture = ui->label->pos()
        + QPoint((ui->label->width() - shown.width()) / 2, (ui->label->height() - shown.height()) / 2);
    const QPoint centre(viewArea->horizontalScrollBar()->value() + viewArea->viewport()->width() / 2,
                        viewArea->verticalScrollBar()->value() + viewArea->viewport()->height() / 2);
    return QPointF(std::clamp(double(centre.x() - picture.x()) / shown.width(), 0.0, 1.0),
                   std::clamp(double(centre.y() - picture.y()) / shown.height(), 0.0, 1.0));
}

void DlgImageList::centreViewOn(const QPointF &fraction)
{
    const QSize shown = ui->label->pixmap().deviceIndependentSize().toSize();
    if (!viewArea || shown.isEmpty())
        return;
    // The scroll ranges follow the new picture once the contents are laid out.
    viewArea->widget()->adjustSize();
    const QSize view = viewArea->viewport()->size();
    viewArea->horizontalScrollBar()->setValue(qRound(fraction.x() * shown.width() - view.width() / 2.0));
    viewArea->verticalScrollBar()->setValue(qRound(fraction.y() * shown.height() - view.height() / 2.0));
}
