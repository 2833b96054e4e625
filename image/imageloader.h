#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>

#include "image/animation.h"
#include "image/formatreader.h"

class QFile;

namespace PngRows {
class Stream;
}
namespace JpegWindow {
class Stream;
}

// Why an image file gives no picture.
enum class ReadFault {
    None,
    Missing,      // there is no such file (any more)
    NoPermission, // the user may not read it
    ReadError,    // the system could not read it all, or it shrank while read
    Empty,        // it holds no bytes (yet: a copy may be starting)
    NotAPicture,  // it is read, and is no picture of a format read here (or no regular file)
    Damaged,      // a picture whose data is broken
    TooLarge,     // the picture is beyond the image budget
};

// The one way this program decodes an image file, for the view and for the
// thumbnails alike.
//
// Only the viewer's own formats are decoded (JPEG, PNG, GIF, BMP, PBM/PGM/PPM,
// TIFF, XBM, XPM, WebP, TGA, SVG, and HEIF, AVIF and JPEG XL where their
// libraries were found), whatever the file's suffix: the format is told from the
// content by those formats' readers alone, and the file is then read with that
// format fixed, so no other installed image plug-in ever sees the data. Only
// regular files are opened (a FIFO would block the caller). The format is
// recognised from the file's first bytes before the rest is read: a large
// file that is no picture costs no more than those.
//
// Pictures come out as they are meant to be seen: upright (the orientation a
// camera recorded is applied, and every size here is the upright one) and in
// sRGB (an embedded colour profile is converted from).
//
// Before a reader sees the file, the lengths and depths that its structure
// declares are checked against the file (see FileStructure): a declared
// length past the end of the file, a scan count or a sample depth that no
// real image has, never costs more than the image's pixel size warrants.
//
// An image whose decoded size would exceed the image budget is refused from
// its header, before any pixel is decoded; a JPEG, and the formats shrunk as
// they are read (PNG that is not interlaced, GIF, WebP, BMP, TGA, TIFF in
// strips or tiles), are decoded whenever the reduced size that the caller asks for
// fits. Anything refused or unreadable gives a null image. A truncated file
// gives what the reader could decode.
//
// Thread-safe: the thumbnail threads and the view's workers decode at once.
class ImageDecoder
{
public:
    // Page `page` (from 0) of a file of pages (TIFF); other files have one.
    // Once `stop` is set (see setStop()), the file is read no further.
    explicit ImageDecoder(const QString &path, int page = 0, const std::atomic<bool> *stop = nullptr);
    ~ImageDecoder();

    // The picture's full upright size from the file's header; invalid when
    // the file is refused or its format does not tell the size before
    // decoding.
    QSize size() const;

    // Decodes the picture. When `atLeast` is valid and the format can decode
    // at a reduced scale (JPEG by eighths, HEIF from an embedded thumbnail,
    // the formats read a row at a time to any size), the result may be
    // smaller than size(), but never smaller than `atLeast` in either
    // dimension; the caller scales it the rest of the way. Such a picture
    // larger than the image budget decodes only when that reduced size fits
    // it. Call read() or readScaled() once.
    QImage read(const QSize &atLeast = QSize());

    // The picture at exactly `size` (upright; the caller keeps the aspect
    // ratio), decoded as small as the format allows and then scaled as
    // scalePicture() does. Converting colour after shrinking costs a
    // fraction of converting the whole picture.
    QImage readScaled(const QSize &size);

    // Whether readWindow() makes a part of the picture without holding the
    // whole: JPEG, PNG read a row at a time, and the readers that shrink
    // by rows (BMP, TGA, TIFF in strips or tiles).
    bool readsWindows() const;
    // Part `window` of the picture at `size` (upright, no larger than
    // size()), as readScaled(size) would give it: only the rows down to the
    // window's are read, and only the window is held. Null where the format
    // cannot, or the data fails. Called instead of read(), it may be called
    // again for other parts: a PNG's or a JPEG's rows then go on from where
    // the part before ended, where the next part lies below it.
    QImage readWindow(const QSize &size, const QRect &window);

    // Whether the picture is drawn anew at any size (a vector picture).
    bool drawsAtAnySize() const { return library && library->drawsAtAnySize(); }

    // What the frames of an animated GIF or WebP are read from, to play
    // after read() gave the first; null for a still picture.
    AnimationSource animation() const;

    // A flag that, once set, ends a decode that reads its rows one at a
    // time (PNG, GIF, BMP, TGA, TIFF in strips or tiles) between two rows: the
    // picture is no longer wanted, and what it gives is to be thrown away.
    void setStop(const std::atomic<bool> *flag);

    // How many pages the file holds; 1 for most formats.
    int pageCount() const { return pages; }
    // What the read gave (a camera RAW's preview or its developed raw), and
    // whether a RAW is to be developed even where its preview would serve.
    Rendition rendition() const;
    // Whether readScaled() shrinks the picture as it is read, never holding
    // it whole: a PNG's rows, a JPEG's eighths, the readers that shrink.
    bool shrinksWhileReading() const;
    // The colour profile the picture is tagged with, as read (empty for
    // sRGB and untagged pictures).
    const QByteArray &profile() const { return iccProfile; }
    // The file's bytes as read (empty when it could not be).
    const QByteArray &fileBytes() const { return bytes; }
    void setDevelopWanted(bool wanted);
    void setDraftAllowed(bool allowed);

    // Why the file gives no picture: known from the start for a file that
    // cannot be read or is refused, and after read() for one that fails to
    // decode. None while nothing went wrong.
    ReadFault fault() const { return readFault; }

private:
    bool readFile(const QString &path);
    bool readRest(QFile *file, qint64 fileSize);
    void takeLibraryHeader();
    void takeHeader(const QByteArray &detected);
    QImage decode(const QSize &atLeast, bool exactly);
    QImage decodeStored(const QSize &atLeast, bool exactly);
    QImage readQt();

    QByteArray bytes; // what the readers see: the file, or what its checks let through
    QBuffer buffer;
    QByteArray format; // empty: refused
    QSize declaredSize; // as stored, before the orientation is applied
    QImageIOHandler::Transformations orientation = QImageIOHandler::TransformationNone;
    QByteArray iccProfile;
    bool wholeFits = true;
    bool readsInRows = false; // a PNG read a row at a time, shrunk as it is read
    bool cmykInverted = false; // a JPEG's CMYK, if it is, stored inverted
    int page = 0;
    int pages = 1;
    ReadFault readFault = ReadFault::None;
    std::unique_ptr<FormatReader> library;
    // The passes down the rows of the parts read so far.
    std::unique_ptr<PngRows::Stream> pngRows;
    std::unique_ptr<JpegWindow::Stream> jpegRows;
    const std::atomic<bool> *stop = nullptr;
    bool stopped() const;
};

// `image` scaled to `size`: averaged when it shrinks, interpolated when it
// grows by less than twice, and pixel for pixel (each a sharp square) from
// twice on, where people look at single pixels.
QImage scalePicture(const QImage &image, const QSize &size);

// `image` turned and mirrored as `transformation` says.
QImage transformedPicture(const QImage &image, QImageIOHandler::Transformations transformation);
// The part of a picture of `stored` size that transformedPicture() turns
// into `rect` of its result.
QRect untransformedRect(const QRect &rect, const QSize &stored, QImageIOHandler::Transformations transformation);

// Decodes the whole image; see ImageDecoder.
QImage loadImageFile(const QString &path);

// How many pictures (or parts of one) have been decoded on the
// application's own thread, the one that draws the window: none should be,
// and the window's tests say so.
int guiThreadDecodes();

// The smallest size at which a JPEG of `full` size decodes (M/8 of it for
// M = 1..8, rounded up) that is still at least `atLeast`.
QSize reducedDecodeSize(const QSize &full, const QSize &atLeast);

// Decodes JPEG data of `full` size straight into 32-bit pixels at `size`,
// one of the sizes libjpeg scales to (see reducedDecodeSize); CMYK comes out
// as its four bytes a pixel, for the caller to convert (`*cmyk` says so).
// Returns false when this decoder cannot take the data as described (a
// header that disagrees with `full`), so that Qt's reader can try; damaged
// data that decodes in part gives that part, as Qt's reader does.
bool decodeJpeg(const uchar *data, qint64 length, const QSize &full, const QSize &size, QImage *image, bool *cmyk);
// The size JPEG data's header declares; invalid when it is no JPEG.
QSize jpegSize(QByteArrayView data);

// The largest image this program makes: at most imageBudgetBytes, at
// `bytesPerPixel` bytes a pixel, and no side above 32767 pixels.
constexpr qint64 imageBudgetBytes = 1024LL * 1024 * 1024;
bool fitsImageBudget(const QSize &size, int bytesPerPixel = 4);

// Lets Qt's readers allocate up to the image budget (Qt's own default refuses
// anything above 128 MB) and keeps freed image memory for the next image.
// Call once, on the GUI thread, before loading.
void configureImageReading();
