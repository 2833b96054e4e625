#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

// The icon of one image file: the whole picture, upright and in sRGB, fitted
// into `box` with its aspect ratio kept (smaller images are enlarged), scaled
// as scalePicture() does. An empty icon when the file cannot be read as an
// image. At a `pixelRatio` above 1 the icon's pixmap is made at device
// pixels (`box` times the ratio) and carries that ratio. Thread-safe.
QIcon makeIcon(const QString &path, const QSize &box, qreal pixelRatio = 1.0);
