#include "image/tiffstrips.h"

#include "image/bandscaler.h"
#include "image/colorprofile.h"
#include "image/imageloader.h"
#include "image/tiffmemory.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The widest row BandScaler takes.
constexpr quint32 maxSide = 1000000;
// libtiff allocates a strip's compressed bytes, which lie in the file, and
// its own small tables; nothing larger.
constexpr tmsize_t maxAllocation = 256 * 1024 * 1024;
// The largest strip decoded whole.
constexpr quint64 maxStripBuffer = 64 * 1024 * 1024;

} // namespace

bool TiffStrips::recognises(QByteArrayView head)
{
    // The lengths are given because each mark holds a zero byte, at which a plain C string would
    // end. '*' marks classic TIFF and '+' BigTIFF, in either byte order.
    return head.startsWith(QByteArrayView("II*\0", 4)) || head.startsWith(QByteArrayView("MM\0*", 4))
        || head.startsWith(QByteArrayView("II+\0", 4)) || head.startsWith(QByteArrayView("MM\0+", 4));
}

std::unique_ptr<FormatReader> TiffStrips::open(QByteArrayView data, int page)
{
    if (!recognises(data))
        return nullptr;
    std::unique_ptr<TiffStrips> reader(new TiffStrips(data));
    reader->file = reader->memory.open("rm", maxAllocation);
    if (!reader->file)
        return nullptr;
    // libtiff walks the chain of directories, stopping at a loop.
    reader->pages = std::max(1, int(TIFFNumberOfDirectories(reader->file)));
    if (page < 0 || page >= reader->pages || (page > 0 && !TIFFSetDirectory(reader->file, tdir_t(page)))
        || !reader->readHeader())
        return nullptr;
    return reader;
}

// The file is null when libtiff refused the data. TIFFClose still calls back through the handle,
// which works because the members outlive the destructor's body.
TiffStrips::~TiffStrips()
{
    if (file)
        TIFFClose(file);
}

// Whether the first page is one of the layouts read here.
bool TiffStrips::readHeader()
{
    quint32 w = 0, h = 0;
    quint16 depth = 0, spp = 0, photo = 0, planar = 0, orient = 0, format = 0;
    if (!TIFFGetField(file, TIFFTAG_IMAGEWIDTH, &w) || !TIFFGetField(file, TIFFTAG_IMAGELENGTH, &h)
        || !TIFFGetField(file, TIFFTAG_PHOTOMETRIC, &photo))
        return false;
    if (TIFFIsTiled(file)) {
        quint32 across = 0, down = 0;
        if (!TIFFGetField(file, TIFFTAG_TILEWIDTH, &across) || !TIFFGetField(file, TIFFTAG_TILELENGTH, &down)
            || across == 0 || down == 0 || across > maxSide || down > maxSide)
            return false;
        tileWidth = int(across);
        tileHeight = int(down);
    }
    TIFFGetFieldDefaulted(file, TIFFTAG_BITSPERSAMPLE, &depth);
    TIFFGetFieldDefaulted(file, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(file, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(file, TIFFTAG_ORIENTATION, &orient);
    TIFFGetFieldDefaulted(file, TIFFTAG_SAMPLEFORMAT, &format);
    if (w == 0 || h == 0 || w > maxSide || h > maxSide || orient < ORIENTATION_TOPLEFT
        || orient > ORIENTATION_LEFTBOT || format != SAMPLEFORMAT_UINT || (spp > 1 && planar != PLANARCONFIG_CONTIG))
        return false;
    orientation = orient;
    width = int(w);
    height = int(h);
    bits = depth;
    samples = spp;
    photometric = photo;

    quint16 inks = INKSET_CMYK;
    TIFFGetFieldDefaulted(file, TIFFTAG_INKSET, &inks);
    cmyk = photo == PHOTOMETRIC_SEPARATED;
    if (cmyk && (inks != INKSET_CMYK || samples != 4 || bits != 8))
        return false;
    const bool grey = photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_MINISWHITE;
    const int colours = grey || photo == PHOTOMETRIC_PALETTE ? 1 : photo == PHOTOMETRIC_RGB ? 3 : cmyk ? 4 : 0;
    const bool packed = bits == 1 || bits == 2 || bits == 4;
    if (colours == 0 || (samples != colours && samples != colours + 1)
        || !(bits == 8 || (bits == 16 && photo != PHOTOMETRIC_PALETTE) || (packed && samples == 1 && colours == 1)))
        return false;
    if (samples == colours + 1) {
        quint16 extras = 0;
        quint16 *kinds = nullptr;
        if (!TIFFGetField(file, TIFFTAG_EXTRASAMPLES, &extras, &kinds) || extras != 1 || photo == PHOTOMETRIC_PALETTE)
            return false;
        alpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA;
        associatedAlpha = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }

    const int entries = 1 << std::min(bits, 8);
    if (photo == PHOTOMETRIC_PALETTE) {
        quint16 *red = nullptr, *green = nullptr, *blue = nullptr;
        if (!TIFFGetField(file, TIFFTAG_COLORMAP, &red, &green, &blue))
            return false;
        // Some writers put 8-bit values in the map's 16-bit fields.
        const bool eightBit = std::all_of(red, red + entries, [](quint16 v) { return v < 256; })
            && std::all_of(green, green + entries, [](quint16 v) { return v < 256; })
            && std::all_of(blue, blue + entries, [](quint16 v) { return v < 256; });
        const int shift = eightBit ? 0 : 8;
        for (int i = 0; i < entries; ++i)
            palette.append(qRgb(red[i] >> shift, green[i] >> shift, blue[i] >> shift));
    } else if (packed) {
        for (int i = 0; i < entries; ++i) {
            const int v = 255 * i / (entries - 1);
            palette.append(photo == PHOTOMETRIC_MINISWHITE ? qRgb(255 - v, 255 - v, 255 - v) : qRgb(v, v, v));
        }
    }

    quint32 profileBytes = 0;
    void *profileData = nullptr;
    if (TIFFGetField(file, TIFFTAG_ICCPROFILE, &profileBytes, &profileData) && profileData)
        profile = QByteArray(static_cast<const char *>(profileData), qsizetype(profileBytes));
    return TIFFScanlineSize64(file) >= (quint64(width) * quint64(samples) * quint64(bits) + 7) / 8;
}

QImage TiffStrips::read(const QSize &)
{
    return decodeUpright(size());
}

QImage TiffStrips::readShrunk(const QSize &size)
{
    return decodeUpright(size);
}

QImage TiffStrips::readWindow(const QSize &size, const QRect &window)
{
    return window.isValid() ? decodeUpright(size, window) : QImage();
}

// The picture, or its part `window`, at `size`, upright.
QImage TiffStrips::decodeUpright(const QSize &size, const QRect &window)
{
    // The tag's eight values, as Qt's readers name what they do.
    using T = QImageIOHandler::Transformation;
    static constexpr QImageIOHandler::Transformation upright[9] = {
        T::TransformationNone, T::TransformationNone, T::TransformationMirror, T::TransformationRotate180,
        T::TransformationFlip, T::TransformationFlipAndRotate90, T::TransformationRotate90,
        T::TransformationMirrorAndRotate90, T::TransformationRotate270};
    const QSize stored = quarterTurned() ? size.transposed() : size;
    const QRect storedWindow = window.isValid() ? untransformedRect(window, stored, upright[orientation]) : QRect();
    return transformedPicture(decode(stored, storedWindow), upright[orientation]);
}

// One row of 8 or 16 bits a sample as straight colours.
void TiffStrips::expandRow(const uchar *data, QRgb *row, int pixels) const
{
    if (cmyk) {
        // The inks as they are, averaged on their own and converted after.
        std::memcpy(row, data, size_t(pixels) * 4);
        return;
    }
    if (bits == 8 && !alpha && photometric == PHOTOMETRIC_RGB) {
        for (int x = 0; x < pixels; ++x, data += 3)
            row[x] = qRgb(data[0], data[1], data[2]);
        return;
    }
    if (bits == 8 && !alpha && photometric == PHOTOMETRIC_MINISBLACK) {
        for (int x = 0; x < pixels; ++x)
            row[x] = qRgb(data[x], data[x], data[x]);
        return;
    }
    const auto *wide = reinterpret_cast<const quint16 *>(data);
    const auto sample = [&](qint64 i) { return bits == 16 ? wide[i] >> 8 : data[i]; };
    for (int x = 0; x < pixels; ++x) {
        const qint64 at = qint64(x) * samples;
        const int a = alpha ? sample(at + samples - 1) : 255;
        // Colours premultiplied in the file are made straight.
        const auto straight = [&](int v) { return associatedAlpha ? (a ? std::min(255, v * 255 / a) : 0) : v; };
        if (photometric == PHOTOMETRIC_PALETTE) {
            row[x] = palette[data[x]];
        } else if (photometric == PHOTOMETRIC_RGB) {
            row[x] = qRgba(straight(sample(at)), straight(sample(at + 1)), straight(sample(at + 2)), a);
        } else {
            int v = sample(at);
            if (photometric == PHOTOMETRIC_MINISWHITE)
                v = 255 - v;
            v = straight(v);
            row[x] = qRgba(v, v, v, a);
        }
    }
}

// The picture read a row at a time into `size` (see BandScaler). Rows that
// do not decode, and the rows after them, stay empty.
QImage TiffStrips::decode(const QSize &size, const QRect &window)
{
    const bool packed = bits < 8;
    BandScaler scaler = packed ? BandScaler(QSize(width, height), size, palette, bits)
                               : BandScaler(QSize(width, height), size,
                                            cmyk    ? QImage::Format_RGBA8888
                                            : alpha ? QImage::Format_ARGB32
                                                    : QImage::Format_RGB32);
    if (window.isValid())
        scaler.setWindow(window);
    if (!scaler.isValid())
        return QImage();
    // A line holds the pixels from column `first` on: every column of a
    // strip, or of a tiled picture those of the tiles across the columns
    // the scaler needs, side by side (a tile's rows start on a byte).
    const bool tiled = tileWidth > 0;
    const int firstTile = tiled ? scaler.firstColumn() / tileWidth : 0;
    const int tilesAcross = tiled ? (scaler.firstColumn() + scaler.columnsNeeded() - 1) / tileWidth - firstTile + 1 : 0;
    const int first = firstTile * tileWidth;
    const quint64 tileRowBytes = tiled ? TIFFTileRowSize64(file) : 0;
    const quint64 lineBytes = tiled ? tileRowBytes * quint64(tilesAcross) : TIFFScanlineSize64(file);
    const int pixels = tiled ? tilesAcross * tileWidth : width;
    if (lineBytes == 0 || lineBytes > quint64(maxAllocation)
        || (tiled && (tileRowBytes != (quint64(tileWidth) * quint64(samples) * quint64(bits) + 7) / 8
                      || quint64(TIFFTileSize64(file)) != tileRowBytes * quint64(tileHeight)
                      || lineBytes * quint64(tileHeight) > quint64(maxAllocation))))
        return QImage();
    std::vector<uchar> before(size_t(lineBytes), uchar(0));
    std::vector<QRgb> row(packed ? 0 : size_t(pixels));
    // A row like the one before is counted, not expanded: the rows of a flat
    // area go to the scaler at once.
    qint64 repeats = 0;
    const auto flush = [&] {
        if (repeats > 0)
            scaler.addRows(packed ? static_cast<const void *>(before.data()) : row.data(), repeats, first);
        repeats = 0;
    };
    int y = 0;
    bool haveBefore = false; // `before` holds the row given last
    const auto take = [&](const uchar *line) {
        if (haveBefore && std::memcmp(line, before.data(), size_t(lineBytes)) == 0) {
            ++repeats;
        } else {
            flush();
            std::memcpy(before.data(), line, size_t(lineBytes));
            haveBefore = true;
            if (!packed)
                expandRow(before.data(), row.data(), pixels);
            repeats = 1;
        }
        ++y;
    };

    // Rows above the window are counted, not read.
    const auto skip = [&](quint32 rows) {
        if (y + qint64(rows) > scaler.firstRowNeeded())
            return false;
        flush();
        scaler.addRows(before.data(), rows, first);
        y += int(rows);
        haveBefore = false;
        return true;
    };

    if (tiled) {
        // A row of tiles at a time, only those the scaler needs.
        std::vector<uchar> band(size_t(lineBytes) * size_t(tileHeight), uchar(0));
        std::vector<uchar> tile(size_t(tileRowBytes) * size_t(tileHeight), uchar(0));
        while (y < height && !stopped() && !scaler.rowsComplete()) {
            const quint32 rows = std::min<quint32>(quint32(tileHeight), quint32(height - y));
            if (skip(rows))
                continue;
            bool read = true;
            for (int t = 0; t < tilesAcross && read; ++t) {
                const ttile_t index = TIFFComputeTile(file, quint32(first + t * tileWidth), quint32(y), 0, 0);
                read = TIFFReadEncodedTile(file, index, tile.data(), tmsize_t(tile.size())) > 0;
                for (int r = 0; r < tileHeight && read; ++r)
                    std::memcpy(band.data() + size_t(r) * size_t(lineBytes) + size_t(t) * size_t(tileRowBytes),
                                tile.data() + size_t(r) * size_t(tileRowBytes), size_t(tileRowBytes));
            }
            if (!read)
                break;
            for (quint32 r = 0; r < rows; ++r)
                take(band.data() + size_t(r) * size_t(lineBytes));
        }
        flush();
        return finished(&scaler, y);
    }

    // Whole strips decode many times faster than rows one by one (libtiff
    // inflates a row at a time in small steps); a strip too large to hold
    // is read a row at a time.
    quint32 rowsPerStrip = 0;
    TIFFGetFieldDefaulted(file, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<quint32>(rowsPerStrip, 1, quint32(height));
    const quint64 stripBytes = quint64(rowsPerStrip) * lineBytes;
    if (stripBytes <= quint64(maxStripBuffer) && TIFFStripSize64(file) == stripBytes) {
        std::vector<uchar> strip(size_t(stripBytes), uchar(0));
        for (quint32 s = 0; y < height && !stopped() && !scaler.rowsComplete(); ++s) {
            const quint32 rows = std::min<quint32>(rowsPerStrip, quint32(height - y));
            if (skip(rows))
                continue;
            const tmsize_t got = TIFFReadEncodedStrip(file, s, strip.data(), tmsize_t(rows * lineBytes));
            const qint64 whole = got < 0 ? 0 : qint64(got) / qint64(lineBytes);
            for (qint64 r = 0; r < whole && r < rows; ++r)
                take(strip.data() + r * lineBytes);
            if (whole < rows)
                break;
        }
    } else {
        std::vector<uchar> line(size_t(lineBytes), uchar(0));
        while (y < height && !stopped() && !scaler.rowsComplete()
               && TIFFReadScanline(file, line.data(), quint32(y), 0) >= 0)
            take(line.data());
    }
    flush();
    return finished(&scaler, y);
}

// What the scaler made of `rows` rows, in sRGB; null when none came.
QImage TiffStrips::finished(BandScaler *scaler, int rows) const
{
    if (rows == 0)
        return QImage();
    QImage image = scaler->image();
    if (cmyk) {
        image.reinterpretAsFormat(QImage::Format_RGB32);
        convertCmykToSrgb(&image, profile, false);
    }
    return image;
}
