#pragma once

#include <QIcon>
#include <QSize>
#include <QString>

// The icon of one image file: the whole image fitted into `box` with its
// aspect ratio kept and without smoothing (smaller images are enlarged). An
// empty icon when the file cannot be read as an image. Thread-safe.
QIcon makeIcon(const QString &path, const QSize &box);
