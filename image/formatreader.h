#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>

#include <atomic>
#include <memory>

// What a read gave of a camera RAW file: the preview the camera made, the
// raw data developed, or developed at half size as a draft that stands in
// while the whole is developed; of every other file, the picture it holds.
enum class Rendition { Picture, Preview, Developed, Draft };

// A decoder of a format that Qt has no sound reader for, or none that keeps
// to the size shown (HEIF and AVIF through libheif, JPEG XL through libjxl,
// GIF through giflib, WebP through libwebp, TIFF in strips or tiles through
// libtiff, SVG through QtSvg, and BMP and TGA, read here), behind one small
// interface so that ImageDecoder treats them alike.
//
// A reader parses the file's header when it is opened and decodes nothing
// until read(). It keeps a view of the bytes, which must outlive it.
class FormatReader
{
public:
    virtual ~FormatReader() = default;

    // The picture's size, upright: the library applies the file's own
    // rotation and mirroring.
    virtual QSize size() const = 0;
    // The embedded ICC profile, or one the reader made from the colour
    // description the file gives; empty for sRGB and untagged pictures.
    virtual QByteArray iccProfile() const { return QByteArray(); }
    // The most memory the library takes per pixel while decoding.
    virtual int bytesPerPixel() const = 0;
    // The picture, upright, in one of QImage's 8-bit formats; smaller than
    // size() only where the file holds a smaller rendition (an embedded
    // thumbnail) that is still at least `atLeast`. Null when it fails. Call
    // once.
    virtual QImage read(const QSize &atLeast) = 0;
    // Whether readShrunk() gives the picture at any smaller size, read so
    // that the whole is never held: then a picture beyond the image budget
    // is still shown reduced.
    virtual bool shrinksWhileReading() const { return false; }
    // The picture at `size`, no larger than size() along either side (any
    // size, where drawsAtAnySize()), as read() gives it otherwise. Call once,
    // instead of read().
    virtual QImage readShrunk(const QSize &) { return QImage(); }
    // Whether readWindow() makes a part of the picture at a size readShrunk()
    // takes, reading no more of the file than that part needs.
    virtual bool readsWindows() const { return false; }
    // Part `window` of the picture as readShrunk(size) would give it
    // (without ever holding the whole); null where the reader cannot. Call
    // once, instead of read().
    virtual QImage readWindow(const QSize &, const QRect &) { return QImage(); }
    // Whether readShrunk() draws the picture at larger sizes as well: a
    // vector picture, drawn anew at each size.
    virtual bool drawsAtAnySize() const { return false; }
    // Whether the read gave nothing because the picture would have cost more
    // to make at that size than a picture may (rather than being damaged).
    virtual bool passedBudget() const { return false; }
    // The most memory readShrunk() takes per pixel of the size it gives.
    virtual int bytesPerShrunkPixel() const { return 4; }
    // The format Animation plays the file in, for a format whose files may
    // hold frames after the first; empty otherwise.
    virtual QByteArray animationFormat() const { return QByteArray(); }
    // How many pages the file holds (a TIFF's directories); 1 for formats
    // without pages.
    virtual int pageCount() const { return 1; }
    // What the last read gave, and whether a read is to develop a camera's
    // raw data even where its preview would serve.
    virtual Rendition rendition() const { return Rendition::Picture; }
    virtual void setDevelopWanted(bool) {}
    // Whether a read that would take long may give a quick draft instead
    // (Rendition::Draft), to be read again without.
    virtual void setDraftAllowed(bool) {}

    // A flag that, once set, ends a read that checks it between rows (the
    // picture is no longer wanted); what was read so far is given.
    void setStop(const std::atomic<bool> *flag) { stop = flag; }

protected:
    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    const std::atomic<bool> *stopFlag() const { return stop; }

private:
    const std::atomic<bool> *stop = nullptr;
};

// The reader for `data` among those built in, or null when none takes it
// (or its library was not found at build time). TGA, which has no signature
// to speak of, is left to `openTgaReader`, to be tried after every other
// format.
// For a file of pages, the reader opens page `page` (from 0), or gives null
// when it does not take that page.
std::unique_ptr<FormatReader> openFormatReader(QByteArrayView data, int page = 0);
std::unique_ptr<FormatReader> openTgaReader(QByteArrayView data);

// Whether one of the built-in readers (TGA included) would take a file of
// `fileSize` bytes that begins with `head`: their signatures, and TGA's
// header, lie in the first bytes.
bool formatReaderRecognises(QByteArrayView head, qint64 fileSize);

// The formats the built-in libraries read, for tests: "heif", "avif" and
// "jxl" when present.
QList<QByteArray> readerFormats();
