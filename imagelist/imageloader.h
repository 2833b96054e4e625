#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The one way this program decodes an image file, for the view and for the
// thumbnails alike.
//
// Only the viewer's own formats are decoded (JPEG, PNG, GIF, BMP, PBM/PGM/PPM,
// TIFF, XBM, XPM), whatever the file's suffix: the format is told from the
// content by those formats' readers alone, and the file is then read with that
// format fixed, so no other installed image plug-in ever sees the data. Only
// regular files are opened (a FIFO would block the caller).
//
// An image whose decoded size would exceed the image budget is refused from
// its header, before any pixel is decoded. Anything refused or unreadable
// gives a null image. A truncated file gives what the reader could decode.
//
// Thread-safe: the thumbnail threads call it concurrently with the GUI thread.
QImage loadImageFile(const QString &path);

// The largest image this program makes: at most 1024 MB as 32-bit pixels and
// no side above 32767 pixels.
bool fitsImageBudget(const QSize &size);

// Lets Qt's readers allocate up to the image budget (Qt's own default refuses
// anything above 128 MB). Call once, on the GUI thread, before loading.
void configureImageReading();
