// The decoder's picture transforms: scaling as the view scales, and the
// orientation a file records, applied and undone.

#include "image/imageloader.h"

#include <QTransform>

QImage scalePicture(const QImage &image, const QSize &size)
{
    if (image.isNull() || size == image.size())
        return image;
    const bool shrinks = size.width() < image.width() || size.height() < image.height();
    const bool pixelsShow = size.width() >= 2 * image.width() && size.height() >= 2 * image.height();
    return image.scaled(size, Qt::IgnoreAspectRatio,
                        shrinks || !pixelsShow ? Qt::SmoothTransformation : Qt::FastTransformation);
}

QImage transformedPicture(const QImage &image, QImageIOHandler::Transformations transformation)
{
    if (image.isNull() || transformation == QImageIOHandler::TransformationNone)
        return image;
    if (transformation == QImageIOHandler::TransformationRotate270)
        return image.transformed(QTransform().rotate(270));
    QImage turned = image.mirrored(transformation & QImageIOHandler::TransformationMirror,
                                   transformation & QImageIOHandler::TransformationFlip);
    if ((transformation & QImageIOHandler::TransformationRotate90))
        turned = turned.transformed(QTransform().rotate(90));
    return turned;
}

// Along each side a mirror takes x to side - x, and a quarter turn clockwise
// takes (x, y) to (height - y, x); the mirrors come first, as in
// transformedPicture().
QRect untransformedRect(const QRect &rect, const QSize &stored, QImageIOHandler::Transformations transformation)
{
    const qreal w = stored.width();
    const qreal h = stored.height();
    QTransform forward;
    if (transformation & QImageIOHandler::TransformationMirror)
        forward *= QTransform(-1, 0, 0, 1, w, 0);
    if (transformation & QImageIOHandler::TransformationFlip)
        forward *= QTransform(1, 0, 0, -1, 0, h);
    if ((transformation & QImageIOHandler::TransformationRotate90))
        forward *= QTransform(0, 1, -1, 0, h, 0);
    return forward.inverted().mapRect(QRectF(rect)).toAlignedRect() & QRect(QPoint(0, 0), stored);
}
