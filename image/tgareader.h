#pragma once

#include "image/formatreader.h"

// TGA (Truevision), as paint programs and game tools write it: true-colour
// (15, 16, 24 or 32 bits), grey (with or without alpha) and colour-mapped
// pictures, uncompressed or
// run-length coded, stored from any corner. The format has no signature, so
// the header must be plausible in every field, and the data must be there
// for an uncompressed picture; run-length data cut short leaves the rest
// black, as other readers show what arrived, but there must be enough of it
// to make the picture at the format's best (128 pixels a packet): at most
// 256 bytes of picture for each byte read. Rows are read one at a time, so a
// picture shown smaller is shrunk as it is read and never held whole.
class TgaReader : public FormatReader
{
public:
    static std::unique_ptr<FormatReader> open(QByteArrayView data);
    // Whether a file of `fileSize` bytes that begins with `head` (at least
    // its 18-byte header) would be opened.
    static bool recognises(QByteArrayView head, qint64 fileSize);

    QSize size() const override { return QSize(width, height); }
    int bytesPerPixel() const override { return 4; }
    QImage read(const QSize &atLeast) override;
    bool shrinksWhileReading() const override { return true; }
    QImage readShrunk(const QSize &size) override;
    bool readsWindows() const override { return shrinksWhileReading(); }
    QImage readWindow(const QSize &size, const QRect &window) override;

private:
    explicit TgaReader(QByteArrayView data) : bytes(data) {}
    // The reader for a file of `fileSize` bytes from its header alone.
    static std::unique_ptr<TgaReader> fromHeader(QByteArrayView data, qint64 fileSize);
    quint32 pixelAt(qint64 offset) const;
    QImage decode(const QSize &size, const QRect &window = QRect());

    QByteArrayView bytes;
    int type = 0;
    int depth = 0;
    int width = 0;
    int height = 0;
    bool alpha = false;
    bool grey = false;
    bool rightToLeft = false;
    bool topToBottom = false;
    qint64 mapOffset = 0;
    int mapFirst = 0;
    int mapLength = 0;
    int mapDepth = 0;
    qint64 dataOffset = 0;
};
