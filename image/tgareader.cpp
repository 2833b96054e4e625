#include "image/tgareader.h"

#include "image/bandscaler.h"

#include <QtEndian>

#include <vector>

namespace {

int u8(QByteArrayView data, qint64 offset)
{
    return uchar(data[offset]);
}

int u16(QByteArrayView data, qint64 offset)
{
    return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(data.data()) + offset);
}

int bytesFor(int bits)
{
    return (bits + 7) / 8;
}

} // namespace

std::unique_ptr<FormatReader> TgaReader::open(QByteArrayView data)
{
    return fromHeader(data, data.size());
}

bool TgaReader::recognises(QByteArrayView head, qint64 fileSize)
{
    return fromHeader(head, fileSize) != nullptr;
}

std::unique_ptr<TgaReader> TgaReader::fromHeader(QByteArrayView data, qint64 fileSize)
{
    if (data.size() < 18)
        return nullptr;
    std::unique_ptr<TgaReader> reader(new TgaReader(data));
    TgaReader &r = *reader;
    const int mapType = u8(data, 1);
    r.type = u8(data, 2);
    r.mapFirst = u16(data, 3);
    r.mapLength = u16(data, 5);
    r.mapDepth = u8(data, 7);
    r.width = u16(data, 12);
    r.height = u16(data, 14);
    r.depth = u8(data, 16);
    const int descriptor = u8(data, 17);
    const int kind = r.type & 7; // 1 colour-mapped, 2 true-colour, 3 grey; +8 run-length coded
    const bool mapped = kind == 1;
    const bool trueColour = r.depth == 15 || r.depth == 16 || r.depth == 24 || r.depth == 32;
    const bool mapUsable = r.mapDepth == 15 || r.mapDepth == 16 || r.mapDepth == 24 || r.mapDepth == 32;
    if ((r.type & ~8) < 1 || (r.type & ~8) > 3 || mapType > 1 || (descriptor & 0xc0) || r.width == 0
        || r.height == 0 || (mapped && (mapType != 1 || r.depth != 8 || !mapUsable || r.mapLength == 0))
        || (kind == 2 && !trueColour) || (kind == 3 && r.depth != 8 && r.depth != 16)
        || (mapType == 1 && !mapUsable))
        return nullptr;
    // A colour-mapped picture may point past its map: those pixels are left
    // transparent.
    r.alpha = mapped || r.depth == 32 || (r.depth == 16 && (descriptor & 0x0f));
    r.grey = kind == 3;
    r.rightToLeft = descriptor & 0x10;
    r.topToBottom = descriptor & 0x20;
    r.mapOffset = 18 + u8(data, 0);
    r.dataOffset = r.mapOffset + (mapType == 1 ? qint64(r.mapLength) * bytesFor(r.mapDepth) : 0);
    const qint64 pixels = qint64(r.width) * r.height;
    // Uncompressed data must all be there; run-length data at least begin.
    if (r.dataOffset >= fileSize
        || (!(r.type & 8) && pixels * bytesFor(r.depth) > fileSize - r.dataOffset))
        return nullptr;
    return reader;
}

// The colour of the true-colour or map entry at `offset`, as a QRgb.
quint32 TgaReader::pixelAt(qint64 offset) const
{
    const int bits = (type & 7) == 1 ? mapDepth : depth;
    const auto *p = reinterpret_cast<const uchar *>(bytes.data()) + offset;
    switch (bits) {
    case 15:
    case 16: {
        const int v = p[0] | (p[1] << 8);
        const int r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        const int a = alpha && depth == 16 ? ((v & 0x8000) ? 255 : 0) : 255;
        return qRgba((r << 3) | (r >> 2), (g << 3) | (g >> 2), (b << 3) | (b >> 2), a);
    }
    case 24:
        return qRgb(p[2], p[1], p[0]);
    default:
        return qRgba(p[2], p[1], p[0], bits == 32 ? p[3] : 255);
    }
}

QImage TgaReader::read(const QSize &)
{
    return decode(QSize(width, height));
}

QImage TgaReader::readShrunk(const QSize &size)
{
    return decode(size);
}

QImage TgaReader::readWindow(const QSize &size, const QRect &window)
{
    return window.isValid() ? decode(size, window) : QImage();
}

// The picture read a row at a time into `size` (see BandScaler).
QImage TgaReader::decode(const QSize &size, const QRect &window)
{
    // Run-length data must be able to make the picture: a packet of
    // 1 + stride bytes makes at most 128 pixels, so a file that could not
    // hold it even so is mostly missing (a few bytes declaring a gigabyte).
    // The worst case is then 128 pixels, 512 bytes of picture, for every 2
    // bytes read.
    const qint64 dataBytes = bytes.size() - dataOffset;
    const int packetBytes = 1 + bytesFor(depth);
    if ((type & 8) && qint64(width) * height > 128 * ((dataBytes + packetBytes - 1) / packetBytes))
        return QImage();
    BandScaler scaler(QSize(width, height), size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32,
                      topToBottom ? BandScaler::Order::TopDown : BandScaler::Order::BottomUp);
    if (window.isValid())
        scaler.setWindow(window);
    if (!scaler.isValid())
        return QImage();
    const QRgb none = alpha ? qRgba(0, 0, 0, 0) : qRgb(0, 0, 0);
    std::vector<QRgb> row(size_t(width), none);
    const int kind = type & 7;
    const int stride = bytesFor(depth);
    const qint64 pixels = qint64(width) * height;
    const qint64 end = bytes.size();

    // The colour of the pixel whose data starts at `offset`.
    const auto colour = [&](qint64 offset) -> quint32 {
        if (grey) {
            const int v = u8(bytes, offset);
            return qRgba(v, v, v, depth == 16 && alpha ? u8(bytes, offset + 1) : 255);
        }
        if (kind == 1) {
            const int entry = u8(bytes, offset) - mapFirst;
            return entry >= 0 && entry < mapLength ? pixelAt(mapOffset + qint64(entry) * bytesFor(mapDepth))
                                                   : qRgba(0, 0, 0, 0);
        }
        return pixelAt(offset);
    };
    int column = 0;
    bool ended = false;
    const auto put = [&](quint32 value) {
        row[size_t(rightToLeft ? width - 1 - column : column)] = value;
        if (++column == width) {
            scaler.addRow(row.data());
            column = 0;
            ended = stopped() || scaler.rowsComplete();
        }
    };

    qint64 offset = dataOffset;
    qint64 i = 0;
    if (!(type & 8)) {
        for (; i < pixels && !ended; ++i, offset += stride)
            put(colour(offset));
    } else {
        while (i < pixels && offset < end && !ended) {
            const int packet = u8(bytes, offset++);
            const qint64 count = qMin<qint64>((packet & 0x7f) + 1, pixels - i);
            if (packet & 0x80) {
                if (offset + stride > end)
                    break;
                const quint32 value = colour(offset);
                offset += stride;
                for (qint64 k = 0; k < count; ++k, ++i)
                    put(value);
            } else {
                for (qint64 k = 0; k < count && offset + stride <= end; ++k, offset += stride, ++i)
                    put(colour(offset));
                if (offset + stride > end)
                    break;
            }
        }
    }
    // Data cut short leaves the rest of its last row, and the rows after
    // it, empty.
    if (column > 0) {
        while (column > 0)
            put(none);
    }
    return scaler.image();
}
