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

        // When the header tells the size and the picture is shown smaller
        // than the file, the decoder may shrink it on the way (but never below
        // the size shown); all sizes below stay those of the whole image.
        ImageDecoder decoder(fileList.at(currentIndex));
        const QSize declared = decoder.size();
        QSize atLeast;
        if (declared.isValid()) {
            const QSize turned = quarterTurn ? declared.transposed() : declared;
            if (zoomTarget(turned, zoomType, viewSize, &target, &aspect)) {
                const QSize shown = scaledResultSize(turned, target, aspect);
                atLeast = quarterTurn ? shown.transposed() : shown;
            }
        }
        viewImage = decoder.read(atLeast);
        const QSize whole = decoder.reduced() ? declared : viewImage.size();

        if (!viewImage.isNull() && rotates)
            viewImage = viewImage.transformed(QTransform().rotate(rotation), Qt::FastTransformation);

        // Sizes are taken after rotation: 90 and 270 swap width and height.
        QSize size = viewImage.isNull() ? QSize(0, 0) : (quarterTurn ? whole.transposed() : whole);
        if (zoomTarget(size, zoomType, viewSize, &target, &aspect)) {
            // A result beyond the image budget is not made at all: asking Qt
            // for it would take minutes and gigabytes before failing.
            const QSize result = scaledResultSize(size, target, aspect);
            size = target;
            if (viewImage.isNull() || target.isEmpty() || !fitsImageBudget(result))
                viewImage = QImage();
            else if (decoder.reduced())
                viewImage = viewImage.scaled(result, Qt::IgnoreAspectRatio, Qt::FastTransformation);
            else
                viewImage = viewImage.scaled(target, aspect, Qt::FastTransformation);
        }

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
