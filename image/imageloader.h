#pragma once

#include <QBuffer>
#include <QByteArray>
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
// Before a reader sees the file, the lengths and depths that its structure
// declares are checked against the file (see FileStructure): a declared
// length past the end of the file, a scan count or a sample depth that no
// real image has, never costs more than the image's pixel size warrants.
//
// An image whose decoded size would exceed the image budget is refused from
// its header, before any pixel is decoded; a JPEG is decoded whenever the
// reduced size that the caller asks for fits. Anything refused or unreadable
// gives a null image. A truncated file gives what the reader could decode.
//
// Thread-safe: the thumbnail threads decode concurrently with the GUI thread.
class ImageDecoder
{
public:
    explicit ImageDecoder(const QString &path);

    // The image's full size from its header; invalid when the file is
    // refused or its format does not tell the size before decoding.
    QSize size() const { return declaredSize; }

    // Decodes the image. When `atLeast` is valid and the format can decode at
    // a reduced scale (JPEG, by eighths), the result may be smaller than
    // size(), but never smaller than `atLeast` in either dimension; the caller
    // scales it the rest of the way. A JPEG larger than the image budget
    // decodes only when that reduced size fits it. Call once.
    QImage read(const QSize &atLeast = QSize());

    // Whether read() decoded at a reduced scale.
    bool reduced() const { return decodedReduced; }

private:
    QByteArray bytes; // what the readers see: the file, or what its checks let through
    QBuffer buffer;
    QByteArray format; // empty: refused
    QSize declaredSize;
    bool wholeFits = true;
    bool decodedReduced = false;
};

// Decodes the whole image; see ImageDecoder.
QImage loadImageFile(const QString &path);

// The smallest size at which a JPEG of `full` size decodes (M/8 of it for
// M = 1..8, rounded up) that is still at least `atLeast`.
QSize reducedDecodeSize(const QSize &full, const QSize &atLeast);

// The largest image this program makes: at most 1024 MB, at `bytesPerPixel`
// bytes a pixel, and no side above 32767 pixels.
bool fitsImageBudget(const QSize &size, int bytesPerPixel = 4);

// Lets Qt's readers allocate up to the image budget (Qt's own default refuses
// anything above 128 MB) and keeps freed image memory for the next image.
// Call once, on the GUI thread, before loading.
void configureImageReading();
