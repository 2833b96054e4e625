#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <memory>

// PNG read a row at a time and shrunk as it is read (see BandScaler), so that
// a picture shown smaller than it is stored costs the memory of the picture
// shown and one row, whatever size the file declares: the view of a
// 100-megapixel PNG, or of a few kilobytes of compressed zeros declaring a
// gigabyte, holds only what it shows.
//
// Every bit depth and colour type is read (16 bits scaled to 8, palettes and
// transparency expanded, grey kept grey); ancillary chunks other than the
// transparency and the palette are skipped unread (the colour profile and
// the text are read elsewhere, or not at all).
//
// The worst case per byte of the file: zlib inflates at most 1,032 bytes of
// rows from it, and each byte of a row costs a few operations, whatever the
// pixels it packs (below 8 bits a pixel, a byte's pixels are summed at once;
// a row like the one before costs a comparison); on top of that, each row
// costs a few operations per pixel of the result's width.
namespace PngRows {

// Whether `data`, a PNG, can be read a row at a time: interlaced pictures
// are whole only after their last pass, so they are read by Qt's reader.
bool readsInRows(QByteArrayView data);

// The PNG `data` at `size`, no larger than the picture along either side,
// in Format_Grayscale8, Format_RGB32 or Format_ARGB32_Premultiplied (at
// the picture's own size, Format_ARGB32). A file cut short gives the rows
// that arrived; null when no row could be read. (Pictures shown whole are
// read by Qt's reader, which also gives their text.) Once `stop` is set,
// the rows read so far are given. With a `window` (a part of the picture at
// `size`), only that part is made, and the rows below it are not read.
QImage read(QByteArrayView data, const QSize &size, const std::atomic<bool> *stop = nullptr,
            const QRect &window = QRect());

// The rows of one PNG read on from where the last part ended: the parts of a
// picture shown in parts, made down the picture (as it is scrolled down),
// each cost only the rows below the one before; a part that needs a row
// above begins the file again.
class Stream
{
public:
    // `data` must outlive the stream.
    explicit Stream(QByteArrayView data);
    ~Stream();
    Stream(const Stream &) = delete;
    Stream &operator=(const Stream &) = delete;

    // As read() gives it; with a `window`, only that part.
    QImage read(const QSize &size, const QRect &window = QRect(), const std::atomic<bool> *stop = nullptr);
    // Rows decoded so far, over every pass (for tests).
    qint64 rowsDecoded() const { return decoded; }

private:
    struct Pass;
    bool start();

    QByteArrayView data;
    std::unique_ptr<Pass> pass;
    qint64 decoded = 0;
};

} // namespace PngRows
