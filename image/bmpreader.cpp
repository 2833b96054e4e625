#include "image/bmpreader.h"

#include "image/bandscaler.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr int fileHeaderBytes = 14;
constexpr int rgb = 0, rle8 = 1, rle4 = 2, bitFields = 3;

quint32 u32(QByteArrayView data, qint64 offset)
{
    return qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(data.data()) + offset);
}

int u16(QByteArrayView data, qint64 offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(data.data()) + offset);
}

// The channel that `mask` picks out of `pixel`, scaled to 0..255; `fallback`
// where the mask is empty.
int channel(quint32 pixel, quint32 mask, int fallback)
{
    if (mask == 0)
        return fallback;
    const int shift = int(qCountTrailingZeroBits(mask));
    const quint32 top = mask >> shift;
    return int((quint64((pixel & mask) >> shift) * 255 + top / 2) / top);
}

} // namespace

bool BmpReader::recognises(QByteArrayView head)
{
    return head.size() >= fileHeaderBytes + 20 && head.startsWith("BM") && u32(head, fileHeaderBytes) >= 40
        && u32(head, fileHeaderBytes + 16) <= bitFields;
}

std::unique_ptr<FormatReader> BmpReader::open(QByteArrayView data)
{
    if (!recognises(data))
        return nullptr;
    std::unique_ptr<BmpReader> reader(new BmpReader(data));
    reader->damaged = !reader->readHeader();
    return reader;
}

bool BmpReader::readHeader()
{
    const quint32 headerSize = u32(bytes, fileHeaderBytes);
    if (bytes.size() < fileHeaderBytes + 40 || headerSize > quint32(bytes.size() - fileHeaderBytes))
        return false;
    const qint32 w = qint32(u32(bytes, fileHeaderBytes + 4));
    const qint32 h = qint32(u32(bytes, fileHeaderBytes + 8));
    bits = u16(bytes, fileHeaderBytes + 14);
    compression = int(u32(bytes, fileHeaderBytes + 16));
    const quint32 colours = u32(bytes, fileHeaderBytes + 32);
    pixelsAt = u32(bytes, 10);
    if (w <= 0 || h == 0 || h == std::numeric_limits<qint32>::min())
        return false;
    width = w;
    topDown = h < 0;
    height = topDown ? -h : h;
    const bool depthFits = compression == rle8   ? bits == 8
        : compression == rle4                    ? bits == 4
        : compression == bitFields               ? bits == 16 || bits == 32
                                                 : bits == 1 || bits == 4 || bits == 8 || bits == 16
                                                       || bits == 24 || bits == 32;
    // Run-length rows are stored from the bottom only.
    if (!depthFits || (topDown && (compression == rle8 || compression == rle4)))
        return false;

    qint64 after = fileHeaderBytes + headerSize;
    if (bits == 16) {
        masks[0] = 0x7c00;
        masks[1] = 0x03e0;
        masks[2] = 0x001f;
    } else if (bits == 32) {
        masks[0] = 0xff0000;
        masks[1] = 0x00ff00;
        masks[2] = 0x0000ff;
    }
    if (compression == bitFields) {
        // In the 40-byte header's version the fields follow it; the longer
        // headers hold them, and the alpha field from 56 bytes on.
        const qint64 at = fileHeaderBytes + 40;
        if (headerSize == 40)
            after += 12;
        if (after > bytes.size())
            return false;
        for (int i = 0; i < 3; ++i)
            masks[i] = u32(bytes, at + 4 * i);
        masks[3] = headerSize >= 56 ? u32(bytes, at + 12) : 0;
        alpha = masks[3] != 0;
    }
    if (bits <= 8) {
        const quint32 entries = colours ? colours : 1u << bits;
        if (entries > 256 || after + qint64(entries) * 4 > bytes.size())
            return false;
        for (quint32 i = 0; i < entries; ++i) {
            const quint32 bgr = u32(bytes, after + 4 * i);
            palette.append(qRgb(int((bgr >> 16) & 0xff), int((bgr >> 8) & 0xff), int(bgr & 0xff)));
        }
        // Indices past the palette are transparent.
        alpha = palette.size() < (1 << bits);
        while (palette.size() < (1 << bits))
            palette.append(qRgba(0, 0, 0, 0));
    }
    return pixelsAt >= after && pixelsAt < bytes.size();
}

QImage BmpReader::read(const QSize &)
{
    return decode(QSize(width, height));
}

QImage BmpReader::readShrunk(const QSize &size)
{
    return decode(size);
}

QImage BmpReader::readWindow(const QSize &size, const QRect &window)
{
    return window.isValid() ? decode(size, window) : QImage();
}

// One stored row of 8 bits or more a pixel as colours.
void BmpReader::expandRow(const uchar *data, QRgb *row) const
{
    for (int x = 0; x < width; ++x) {
        switch (bits) {
        case 8:
            row[x] = palette[data[x]];
            break;
        case 24:
            row[x] = qRgb(data[3 * x + 2], data[3 * x + 1], data[3 * x]);
            break;
        default: {
            const quint32 p = bits == 16 ? quint32(data[2 * x] | (data[2 * x + 1] << 8))
                                         : qFromLittleEndian<quint32>(data + 4 * x);
            row[x] = qRgba(channel(p, masks[0], 0), channel(p, masks[1], 0), channel(p, masks[2], 0),
                           alpha ? channel(p, masks[3], 255) : 255);
        }
        }
    }
}

// The picture read a row at a time into `size` (see BandScaler).
QImage BmpReader::decode(const QSize &size, const QRect &window)
{
    if (damaged)
        return QImage();
    if (compression == rle8 || compression == rle4)
        return decodeRuns(size, window);
    const auto order = topDown ? BandScaler::Order::TopDown : BandScaler::Order::BottomUp;
    const bool packed = bits < 8;
    BandScaler scaler = packed ? BandScaler(QSize(width, height), size, palette, bits)
                               : BandScaler(QSize(width, height), size,
                                            alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, order);
    // Packed rows are scaled as if the picture were stored from the top.
    const bool flipped = packed && !topDown;
    if (window.isValid())
        scaler.setWindow(flipped ? QRect(window.x(), size.height() - 1 - window.bottom(), window.width(),
                                         window.height())
                                 : window);
    if (!scaler.isValid())
        return QImage();
    const qint64 stride = (qint64(width) * bits + 31) / 32 * 4;
    const qint64 rowBytes = (qint64(width) * bits + 7) / 8;
    std::vector<QRgb> row(packed ? 0 : size_t(width));
    for (int y = 0; y < height && !stopped() && !scaler.rowsComplete(); ++y) {
        const qint64 offset = pixelsAt + y * stride;
        // Rows past the end of a file cut short stay empty.
        if (offset + rowBytes > bytes.size())
            break;
        const auto *data = reinterpret_cast<const uchar *>(bytes.data()) + offset;
        if (packed) {
            scaler.addRow(data);
        } else {
            expandRow(data, row.data());
            scaler.addRow(row.data());
        }
    }
    QImage image = scaler.image();
    // Packed rows come top-down from the scaler; BMP stores the bottom first.
    return flipped ? image.mirrored(false, true) : image;
}

// Run-length coded indices: pairs of a count and an index (or two, for
// 4 bits), or an escape: the end of a row, the end of the picture, a jump
// right and down, or a stretch of indices as they are. Pixels the data
// jumps over, or never reaches, take the palette's first colour.
QImage BmpReader::decodeRuns(const QSize &size, const QRect &window)
{
    // The data must be able to make the picture, at the format's best of
    // 255 pixels for every 2 bytes: a hundred bytes declaring a gigabyte
    // are mostly missing.
    const qint64 dataBytes = bytes.size() - pixelsAt;
    if (qint64(width) * height > 128 * dataBytes)
        return QImage();
    BandScaler scaler(QSize(width, height), size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                      BandScaler::Order::BottomUp);
    if (window.isValid())
        scaler.setWindow(window);
    if (!scaler.isValid())
        return QImage();
    std::vector<uchar> indices(size_t(width), 0);
    std::vector<uchar> before(size_t(width), 0);
    std::vector<QRgb> row(size_t(width), 0u);
    const std::vector<QRgb> blank(size_t(width), palette[0]);
    int y = 0;
    int x = 0;
    // A row like the one before is counted, not expanded: the rows of a flat
    // area go to the scaler at once.
    qint64 repeats = 0;
    const auto flush = [&] {
        scaler.addRows(row.data(), repeats);
        repeats = 0;
    };
    const auto endRow = [&] {
        if (repeats == 0 || indices != before) {
            flush();
            for (int i = 0; i < width; ++i)
                row[size_t(i)] = palette[indices[size_t(i)]];
            before.swap(indices);
        }
        ++repeats;
        std::fill(indices.begin(), indices.end(), uchar(0));
        ++y;
        x = 0;
    };
    const auto put = [&](int index) {
        if (x < width)
            indices[size_t(x)] = uchar(index);
        ++x;
    };

    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    qint64 at = pixelsAt;
    const qint64 end = bytes.size();
    while (at + 1 < end && y < height && !stopped() && !scaler.rowsComplete()) {
        const int count = data[at];
        const int value = data[at + 1];
        at += 2;
        if (count > 0) {
            const int n = std::max(0, std::min(count, width - x));
            if (compression == rle8) {
                std::fill_n(indices.begin() + x, n, uchar(value));
            } else {
                for (int i = 0; i < n; ++i)
                    indices[size_t(x + i)] = uchar(i % 2 ? value & 0x0f : value >> 4);
            }
            x += n;
        } else if (value == 0) {
            endRow();
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 1 >= end)
                break;
            x += data[at];
            const int down = data[at + 1];
            at += 2;
            if (down > 0) {
                const int keepX = x;
                endRow();
                flush();
                scaler.addRows(blank.data(), qMin(down - 1, height - y));
                y += down - 1;
                x = keepX;
            }
        } else {
            const qint64 stored = compression == rle8 ? value : (value + 1) / 2;
            if (at + stored > end)
                break;
            for (int i = 0; i < value; ++i)
                put(compression == rle8 ? data[at + i] : (i % 2 ? data[at + i / 2] & 0x0f : data[at + i / 2] >> 4));
            // A stretch ends on a 16-bit boundary.
            at += stored + (stored % 2);
        }
    }
    if (y < height && x > 0)
        endRow();
    flush();
    scaler.addRows(blank.data(), height - y);
    return scaler.image();
}
