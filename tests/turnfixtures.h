#pragma once

// Small files of each format a turn keeps whole, made byte by byte, with
// what lies beside their pixels: chunks, trailers, headers, shared data.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>

#include <png.h>
#include <zlib.h>

#include <utility>
#include <vector>

namespace TurnFixtures {

inline QByteArray le16(int v)
{
    return QByteArray(1, char(v)) + QByteArray(1, char(v >> 8));
}

inline QByteArray le32(quint32 v)
{
    return le16(int(v & 0xffff)) + le16(int(v >> 16));
}

inline QByteArray be32(quint32 v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char(v >> (24 - 8 * i));
    return out;
}

inline quint32 readBe32(const QByteArray &bytes, qsizetype at)
{
    return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 | quint32(uchar(bytes[at + 2])) << 8
        | uchar(bytes[at + 3]);
}

inline quint32 readLe32(const QByteArray &bytes, qsizetype at)
{
    return quint32(uchar(bytes[at + 3])) << 24 | quint32(uchar(bytes[at + 2])) << 16 | quint32(uchar(bytes[at + 1])) << 8
        | uchar(bytes[at]);
}

// A PNG chunk with its length and CRC.
inline QByteArray pngChunk(const QByteArray &type, const QByteArray &data)
{
    const QByteArray body = type + data;
    return be32(quint32(data.size())) + body
        + be32(quint32(crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))));
}

// The chunks of a PNG in order, each whole (length, type, data, CRC), and
// what follows IEND.
inline QList<std::pair<QByteArray, QByteArray>> pngChunks(const QByteArray &png, QByteArray *after = nullptr)
{
    QList<std::pair<QByteArray, QByteArray>> chunks;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const qsizetype end = at + 12 + qsizetype(readBe32(png, at));
        if (end > png.size())
            break;
        chunks.append({png.mid(at + 4, 4), png.mid(at, end - at)});
        at = end;
        if (chunks.last().first == "IEND")
            break;
    }
    if (after)
        *after = png.mid(at);
    return chunks;
}

// A TIFF-structured EXIF block, little-endian, of one IFD: its orientation
// and a camera's make.
inline QByteArray exifWithOrientation(int orientation)
{
    return QByteArray("II*\0", 4) + le32(8) + le16(2) // two entries
        + le16(0x010F) + le16(2) + le32(6) + le32(8 + 2 + 24 + 4)
        + le16(0x0112) + le16(3) + le32(1) + le16(orientation) + le16(0)
        + le32(0) + QByteArray("Maker\0", 6);
}

// An interlaced 8-bit RGB PNG of `image` (RGB888), written through libpng.
inline QByteArray interlacedPng(const QImage &image)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t length) {
            static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), qsizetype(length));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_ADAM7, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_interlace_handling(png);
    std::vector<png_bytep> rows(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[size_t(y)] = const_cast<png_bytep>(image.constScanLine(y));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A PNG of `image` (as Qt saves it, or interlaced) with chunks beside its
// pixels that a turn must carry: a profile, EXIF (orientation 6), density,
// text, XMP in iTXt, a time, a private chunk after the image data, and bytes
// after its end.
inline QByteArray pngWithChunks(const QImage &image, bool interlaced, const QByteArray &trailer)
{
    QByteArray base;
    if (interlaced) {
        base = interlacedPng(image.convertToFormat(QImage::Format_RGB888));
    } else {
        QBuffer buffer(&base);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QByteArray critical; // PLTE and tRNS as Qt wrote them
    QByteArray data;
    QByteArray header;
    for (const auto &[type, bytes] : pngChunks(base)) {
        if (type == "IHDR")
            header = bytes;
        else if (type == "PLTE" || type == "tRNS")
            critical += bytes;
        else if (type == "IDAT")
            data += bytes;
    }
    const QByteArray xmp = QByteArray("XML:com.adobe.xmp\0\0\0\0\0", 22) + "<x:xmpmeta xmlns:x='adobe:ns:meta/'/>";
    return base.first(8) + header + pngChunk("iCCP", QByteArray("a profile\0\0", 11) + QByteArray(40, 'p'))
        + pngChunk("eXIf", exifWithOrientation(6)) + pngChunk("pHYs", be32(2835) + be32(5670) + QByteArray(1, '\1'))
        + pngChunk("tEXt", QByteArray("Comment\0a comment", 17)) + pngChunk("iTXt", xmp)
        + pngChunk("tIME", QByteArray::fromHex("07d1010102030a")) + critical + data
        + pngChunk("prVt", "a private chunk, safe to copy") + pngChunk("IEND", QByteArray()) + trailer;
}

// A BMP of `width` x `height` pixels of `bits` bits, the top row first or
// last, in a V5 header (with alpha and colour masks for 16 and 32 bits) or
// the plain one of 40 bytes, with an embedded profile after its pixels or
// not. Every pixel differs from its neighbours; alpha too.
struct Bmp
{
    int width = 5;
    int height = 3;
    int bits = 32;
    bool topDown = false;
    bool v5 = true;
    QByteArray profile; // after the pixels, where not empty (V5 only)

    QByteArray bytes() const
    {
        const int colours = bits <= 8 ? 1 << bits : 0;
        const int infoSize = v5 ? 124 : 40;
        const qint64 stride = (qint64(width) * bits + 31) / 32 * 4;
        const quint32 pixelsAt = quint32(14 + infoSize + 4 * colours);
        const quint32 pixelBytes = quint32(stride * height);
        QByteArray info = le32(quint32(infoSize)) + le32(quint32(width)) + le32(quint32(topDown ? -height : height))
            + le16(1) + le16(bits) + le32(bits == 16 || bits == 32 ? 3 : 0) + le32(pixelBytes) + le32(2835) + le32(5670)
            + le32(quint32(colours)) + le32(0);
        if (v5) {
            info += bits == 16 ? le32(0xF800) + le32(0x07E0) + le32(0x001F) + le32(0)
                               : le32(0x00FF0000) + le32(0x0000FF00) + le32(0x000000FF) + le32(0xFF000000);
            info += profile.isEmpty() ? QByteArray("BGRs", 4) : QByteArray("DEBM", 4); // LCS_sRGB, PROFILE_EMBEDDED
            info += QByteArray(36 + 12, '\0') + le32(4); // endpoints, gamma; intent
            info += le32(profile.isEmpty() ? 0 : pixelsAt + pixelBytes - 14) + le32(quint32(profile.size())) + le32(0);
        }
        QByteArray palette;
        for (int i = 0; i < colours; ++i)
            palette += QByteArray(1, char(i * 37)) + QByteArray(1, char(255 - i * 17)) + QByteArray(1, char(i * 91)) + QByteArray(1, '\0');
        QByteArray pixels(qsizetype(pixelBytes), '\0');
        for (int y = 0; y < height; ++y) {
            char *row = pixels.data() + stride * (topDown ? y : height - 1 - y);
            for (int x = 0; x < width; ++x)
                putPixel(row, x, y);
        }
        const quint32 fileSize = pixelsAt + pixelBytes + quint32(profile.size());
        return "BM" + le32(fileSize) + le32(0) + le32(pixelsAt) + info + palette + pixels + profile;
    }

private:
    void putPixel(char *row, int x, int y) const
    {
        if (bits < 8) {
            const int value = (x + 2 * y + 1) % (1 << bits);
            const int bit = x * bits;
            row[bit / 8] = char(uchar(row[bit / 8]) | value << (8 - bits - bit % 8));
            return;
        }
        for (int i = 0; i < bits / 8; ++i)
            row[x * (bits / 8) + i] = char(x * 41 + y * 67 + i * 29 + (i == 3 ? x * y * 50 : 0));
    }
};

inline QByteArray le64(quint64 v)
{
    return le32(quint32(v)) + le32(quint32(v >> 32));
}

// A little-endian TIFF (or BigTIFF, `wide`) of 8-bit grey, one strip, with
// its orientation (0: none) and `privateTags` tags of its own (60000 on) all
// pointing at one block of `blockSize` bytes, as a file can declare its
// tags to share data.
inline QByteArray tiffWithTags(int orientation, int privateTags = 0, int blockSize = 0, bool wide = false)
{
    const int width = 6;
    const int height = 4;
    const int entryBytes = wide ? 20 : 12;
    const auto field = [wide](quint64 v) { return wide ? le64(v) : le32(quint32(v)); };
    const auto shortEntry = [&](int value) { return le16(3) + field(1) + le16(value) + QByteArray(wide ? 6 : 2, '\0'); };
    const int count = 9 + (orientation ? 1 : 0) + privateTags;
    const quint64 ifdAt = wide ? 16 : 8;
    const quint64 pixelsAt = ifdAt + (wide ? 8 : 2) + quint64(entryBytes) * quint64(count) + (wide ? 8 : 4);
    const quint64 blockAt = pixelsAt + quint64(width * height);
    QList<std::pair<int, QByteArray>> entries; // tag, the entry after its tag
    entries += {256, shortEntry(width)};
    entries += {257, shortEntry(height)};
    entries += {258, shortEntry(8)};
    entries += {259, shortEntry(1)};
    entries += {262, shortEntry(1)};
    entries += {273, le16(wide ? 16 : 4) + field(1) + field(pixelsAt)}; // LONG8 in a BigTIFF
    if (orientation)
        entries += {274, shortEntry(orientation)};
    entries += {277, shortEntry(1)};
    entries += {278, shortEntry(height)};
    entries += {279, le16(wide ? 16 : 4) + field(1) + field(quint64(width * height))};
    for (int i = 0; i < privateTags; ++i)
        entries += {60000 + i, le16(7) + field(quint64(blockSize)) + field(blockAt)};
    QByteArray out = wide ? QByteArray("II+\0", 4) + le16(8) + le16(0) + le64(ifdAt) + le64(quint64(count))
                          : QByteArray("II*\0", 4) + le32(8) + le16(count);
    for (const auto &[tag, rest] : entries)
        out += le16(tag) + rest;
    out += field(0);
    for (int i = 0; i < width * height; ++i)
        out += char(i * 10);
    return out + QByteArray(blockSize, 'b');
}

// The orientation the first IFD of a little-endian TIFF (or BigTIFF)
// records; 0: none.
inline int tiffOrientationOf(const QByteArray &tiff)
{
    const bool wide = tiff[2] == '+';
    const quint64 ifd = wide ? quint64(readLe32(tiff, 8)) : readLe32(tiff, 4);
    const quint64 entries = wide ? quint64(readLe32(tiff, qsizetype(ifd))) : quint64(uchar(tiff[ifd]) | uchar(tiff[ifd + 1]) << 8);
    for (quint64 i = 0; i < entries; ++i) {
        const qsizetype at = qsizetype(ifd + (wide ? 8 : 2) + (wide ? 20 : 12) * i);
        if ((uchar(tiff[at]) | uchar(tiff[at + 1]) << 8) == 274) {
            const qsizetype value = at + (wide ? 12 : 8);
            return uchar(tiff[value]) | uchar(tiff[value + 1]) << 8;
        }
    }
    return 0;
}

} // namespace TurnFixtures
