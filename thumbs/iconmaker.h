#pragma once

#include <QImage>
#include <QSize>
#include <QString>

class DecodePriority;

// The icon's picture of one image file: the whole picture, upright and in
// sRGB, fitted into `box` with its aspect ratio kept (smaller images are
// enlarged), scaled as scalePicture() does. A null image when the file
// cannot be read as an image. At a `pixelRatio` above 1 it is made at device
// pixels (`box` times the ratio) and carries that ratio. A thumbnail of the
// shared cache is read at once; a file that must be decoded waits first
// while the view decodes (`viewFirst`, when given). Any thread may call it:
// the GUI thread makes the icon's pixmap of it.
QImage makeIconImage(const QString &path, const QSize &box, qreal pixelRatio = 1.0,
                     DecodePriority *viewFirst = nullptr);
