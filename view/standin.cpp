/*
 * Paints a picture already at hand, stretched and turned to fill the widget, until clear() drops
 * it. setSource keeps the picture with the rotation it was made at, standFor sets the size and
 * rotation wanted, and paintEvent turns by the difference. One source serves many standFor calls.
 */
#include "view/standin.h"

#include <QPaintEvent>
#include <QPainter>

StandIn::StandIn(QWidget *parent)
    : QWidget(parent)
{
    hide();
}

void StandIn::setSource(const QPixmap &shownPixmap, const QImage &shownImage, int madeRotation)
{
    pixmap = shownPixmap;
    // Just one of the two is kept, the pixmap first.
    image = pixmap.isNull() ? shownImage : QImage();
    sourceRotation = madeRotation;
}

void StandIn::standFor(const QSize &size, int rotation)
{
    shownRotation = rotation;
    showing = true;
    setFixedSize(size.expandedTo(QSize(1, 1)));
    show();
    update();
}

void StandIn::clear()
{
    pixmap = QPixmap();
    image = QImage();
    showing = false;
    hide();
}

// The source, turned from the rotation it was made at to the one shown,
// fills the widget; the painter draws only the part exposed.
void StandIn::paintEvent(QPaintEvent *event)
{
    if (!hasSource())
        return;
    QPainter painter(this);
    painter.setClipRect(event->rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Made at 90 and shown at 0 gives -90, brought to 270.
    const int turn = ((shownRotation - sourceRotation) % 360 + 360) % 360;
    const bool quarter = turn == 90 || turn == 270;
    // After a quarter turn the sides swap: a 300 by 200 widget needs a 200 by 300 target.
    const QSizeF box = quarter ? QSizeF(height(), width()) : QSizeF(size());
    painter.translate(width() / 2.0, height() / 2.0);
    painter.rotate(turn);
    const QRectF target(-box.width() / 2, -box.height() / 2, box.width(), box.height());
    if (!pixmap.isNull())
        painter.drawPixmap(target, pixmap, QRectF(pixmap.rect()));
    else
        painter.drawImage(target, image, QRectF(image.rect()));
}
