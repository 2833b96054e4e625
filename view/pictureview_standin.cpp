// PictureView: what it shows at once on a zoom step, a rotation or a new
// size, until the picture made for it comes.

#include "view/pictureview.h"

#include "view/scrollareadil.h"
#include "view/standin.h"
#include "view/tilecanvas.h"

#include <QLabel>

#include <cmath>

// The picture shown is scaled and turned to the size and rotation the view
// now asks for, from what is on the screen (or, for one shown in parts, its
// reduced picture): the step is answered in the frame it was asked in. Steps
// that follow one another stand in with the same source, the picture last
// made, so nothing is scaled twice.
void PictureView::standInFor(const QPointF &centre)
{
    if (!standIn->isShowing()) {
        if (canvas->isShowing())
            standIn->setSource(QPixmap(), canvas->reducedPicture(), madeRotation);
        else if (!label->pixmap().isNull())
            standIn->setSource(label->pixmap(), QImage(), madeRotation);
        else
            return;
    }
    const QSize device = viewPictureSize(pictureSize_, settings());
    if (device.isEmpty())
        return;
    const qreal ratio = scrollArea->devicePixelRatioF();
    label->hide();
    canvas->hide();
    standIn->standFor(QSize(int(std::ceil(device.width() / ratio)), int(std::ceil(device.height() / ratio))),
                      rotation_);
    centreViewOn(centre);
}

// Where a point of the picture (as fractions of its sides) lies once the
// picture is turned clockwise by `degrees`.
QPointF PictureView::turnedPoint(const QPointF &point, int degrees)
{
    switch (((degrees % 360) + 360) % 360) {
    case 90:
        return QPointF(1 - point.y(), point.x());
    case 180:
        return QPointF(1 - point.x(), 1 - point.y());
    case 270:
        return QPointF(point.y(), 1 - point.x());
    default:
        return point;
    }
}
