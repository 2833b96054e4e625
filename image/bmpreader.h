#pragma once

#include "image/formatreader.h"

#include <QList>
#include <QRgb>

// BMP with a Windows information header (40 bytes or one of its longer
// versions): 1, 4 and 8 bits of palette indices, 16, 24 and 32 bits of
// colour (with or without bit fields, alpha where the fields give it), and
// run-length coded indices (RLE8, RLE4). Rows are read one at a time into
// BandScaler, so a picture shown smaller is shrunk as it is read and never
// held whole; run-length data that declares a gigabyte in a hundred bytes
// costs what is shown.
//
// Other BMPs (the old 12-byte header, JPEG or PNG inside) are left to Qt's
// reader: open() gives null for them. A header this reader takes but finds
// wrong (sizes past what the format allows, a palette past the file,
// pixels that cannot be there) gives a reader whose size is invalid and
// whose read fails: such a file is damaged, not Qt's to try.
//
// Worst case per input byte: uncompressed rows must be in the file, so a
// byte is at most 8 pixels; a run-length pair makes at most 255 pixels, and
// a jump over rows (or the end of the picture) leaves rows that cost a few
// operations for each row of the result, however many they are.
class BmpReader : public FormatReader
{
public:
    // Whether a file that begins with `head` is one this reader takes.
    static bool recognises(QByteArrayView head);
    static std::unique_ptr<FormatReader> open(QByteArrayView data);

    QSize size() const override { return damaged ? QSize() : QSize(width, height); }
    int bytesPerPixel() const override { return 4; }
    QImage read(const QSize &atLeast) override;
    bool shrinksWhileReading() const override { return !damaged; }
    QImage readShrunk(const QSize &size) override;
    bool readsWindows() const override { return shrinksWhileReading(); }
    QImage readWindow(const QSize &size, const QRect &window) override;

private:
    explicit BmpReader(QByteArrayView data) : bytes(data) {}
    bool readHeader();
    QImage decode(const QSize &size, const QRect &window = QRect());
    QImage decodeRuns(const QSize &size, const QRect &window);
    void expandRow(const uchar *data, QRgb *row) const;

    QByteArrayView bytes;
    bool damaged = false;
    int width = 0;
    int height = 0;
    bool topDown = false;
    int bits = 0;
    int compression = 0;
    qint64 pixelsAt = 0;
    QList<QRgb> palette;
    quint32 masks[4] = {0, 0, 0, 0}; // red, green, blue, alpha
    bool alpha = false;
};
