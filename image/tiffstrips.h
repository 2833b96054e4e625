#pragma once

#include "image/formatreader.h"
#include "image/tiffmemory.h"

#include <QList>
#include <QRgb>

struct tiff;
class BandScaler;

// TIFF stored in strips or tiles, read with libtiff a row at a time into BandScaler,
// so that a picture shown smaller is shrunk as it is read and never held
// whole: a few hundred kilobytes of compressed strips declaring a gigabyte
// cost what is shown, turned upright as its orientation tag says. It takes
// a page (a directory) in one of the layouts most files have:
// grey (1, 8 or 16 bits, black or white as zero), palette (1 to 8 bits),
// RGB (8 or 16 bits), each with or without alpha, and CMYK of 8 bits, drawn
// through its CMYK profile (by the plain formula without one), samples
// interleaved. A tiled picture is read a row of tiles at a time, of only the
// tiles across the columns wanted (a part of the picture reads the tiles
// beneath it alone). Other TIFFs (planes stored apart, YCbCr, orientations
// outside the eight) are left to Qt's reader: open() gives null for them.
//
// Worst case per input byte: what the file's compression makes of it (some
// 1,000 bytes of rows for Deflate, more for the run-length codings of
// bilevel pictures); each byte of a row costs a few operations, a row like
// the one before a comparison.
class TiffStrips : public FormatReader
{
public:
    static bool recognises(QByteArrayView head);
    // The reader of page `page`, from 0.
    static std::unique_ptr<FormatReader> open(QByteArrayView data, int page = 0);
    ~TiffStrips() override;

    // Upright.
    QSize size() const override { return quarterTurned() ? QSize(height, width) : QSize(width, height); }
    // CMYK comes out in sRGB already.
    QByteArray iccProfile() const override { return cmyk ? QByteArray() : profile; }
    int bytesPerPixel() const override { return 4; }
    QImage read(const QSize &atLeast) override;
    bool shrinksWhileReading() const override { return true; }
    QImage readShrunk(const QSize &size) override;
    bool readsWindows() const override { return true; }
    QImage readWindow(const QSize &size, const QRect &window) override;
    int pageCount() const override { return pages; }

private:
    explicit TiffStrips(QByteArrayView data) : memory(QByteArray::fromRawData(data.data(), data.size())) {}
    bool readHeader();
    bool quarterTurned() const { return orientation >= 5; }
    // `size` as stored: decoded there, then turned upright.
    QImage decodeUpright(const QSize &size, const QRect &window = QRect());
    QImage decode(const QSize &size, const QRect &window);
    void expandRow(const uchar *data, QRgb *row, int pixels) const;
    QImage finished(BandScaler *scaler, int rows) const;

    TiffMemory memory; // before the file libtiff reads from it
    tiff *file = nullptr;
    int width = 0;
    int height = 0;
    int bits = 0;
    int samples = 0;
    int photometric = 0;
    int pages = 1;
    int tileWidth = 0; // 0: stored in strips
    int tileHeight = 0;
    int orientation = 1; // 1 to 8, as EXIF numbers them
    bool alpha = false;
    bool associatedAlpha = false;
    bool cmyk = false;
    QList<QRgb> palette;
    QByteArray profile;
};
