#include "image/filestructure.h"

#include <QtEndian>

#include <cstring>

namespace {

// Samples a pixel may have (colour channels and extra samples such as alpha)
// and bits a sample may have, in any layout a TIFF reader turns into pixels.
constexpr quint64 maxTiffSamples = 8;
constexpr quint64 maxTiffBitsPerSample = 32;

const QByteArray pngEnd = QByteArray::fromHex("0000000049454e44ae426082");
const QByteArray jpegEnd = QByteArray::fromHex("ffd9");

FileStructure endAt(qint64 offset, const QByteArray &closing)
{
    FileStructure cut;
    cut.usable = offset;
    cut.closing = closing;
    return cut;
}

FileStructure refused()
{
    FileStructure none;
    none.refused = true;
    return none;
}

FileStructure checkPng(QByteArrayView data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    const qint64 size = data.size();
    qint64 offset = 8; // the signature
    while (offset + 8 <= size) {
        const quint32 length = qFromBigEndian<quint32>(bytes + offset);
        const QByteArrayView type = data.sliced(offset + 4, 4);
        if (type == "IEND")
            break;
        if (length > 0x7fffffffu || qint64(length) + 12 > size - offset) {
            // Image data is read piece by piece, so a cut-short IDAT costs
            // no more than what arrived; every other chunk is read whole.
            if (type == "IDAT")
                break;
            return endAt(offset, pngEnd);
        }
        offset += qint64(length) + 12;
    }
    return {};
}

// Walks the markers as a JPEG decoder does: a segment is skipped by its
// length, and between segments (in entropy-coded data, or after a length that
// lands astray) the next marker is the next 0xFF that is not stuffing or a
// restart marker. Segments are never searched, so a thumbnail embedded in a
// metadata segment is not counted.
FileStructure checkJpeg(QByteArrayView data)
{
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    const qint64 size = data.size();
    qint64 pos = 2; // SOI
    int scans = 0;
    while (pos < size) {
        const void *found = std::memchr(bytes + pos, 0xff, size_t(size - pos));
        if (!found)
            break;
        qint64 marker = static_cast<const uchar *>(found) - bytes;
        while (marker + 1 < size && bytes[marker + 1] == 0xff)
            ++marker; // fill bytes
        if (marker + 1 >= size)
            break;
        const uchar code = bytes[marker + 1];
        pos = marker + 2;
        const bool standalone = code == 0x00 || code == 0x01 || code == 0xd8 || (code >= 0xd0 && code <= 0xd7);
        if (standalone)
            continue;
        if (code == 0xd9)
            break;
        if (code == 0xda && ++scans > FileStructure::maxJpegScans)
            return endAt(marker, jpegEnd);
        if (pos + 2 > size)
            break;
        const quint16 length = qFromBigEndian<quint16>(bytes + pos);
        if (length >= 2)
            pos += length;
    }
    return {};
}

// Reads the integers of a TIFF file in its byte order, refusing to read
// past the end.
class TiffReader
{
public:
    explicit TiffReader(QByteArrayView data)
        : bytes(reinterpret_cast<const uchar *>(data.data())), size(quint64(data.size())),
          little(data.size() >= 2 && bytes[0] == 'I')
    {
    }

    bool has(quint64 offset, quint64 length) const { return offset <= size && length <= size - offset; }
    quint64 read(quint64 offset, int width) const
    {
        if (!has(offset, quint64(width)))
            return 0;
        switch (width) {
        case 1: return bytes[offset];
        case 2: return little ? qFromLittleEndian<quint16>(bytes + offset) : qFromBigEndian<quint16>(bytes + offset);
        case 4: return little ? qFromLittleEndian<quint32>(bytes + offset) : qFromBigEndian<quint32>(bytes + offset);
        default: return little ? qFromLittleEndian<quint64>(bytes + offset) : qFromBigEndian<quint64>(bytes + offset);
        }
    }

private:
    const uchar *bytes;
    quint64 size;
    bool little;
};

int tiffTypeWidth(quint64 type)
{
    switch (type) {
    case 1: case 6: case 7: return 1; // bytes
    case 3: case 8: return 2;         // shorts
    case 4: case 9: case 13: return 4; // longs, IFD
    case 16: case 17: case 18: return 8; // 64-bit, BigTIFF
    default: return 0;
    }
}

// Checks the first image directory, the one the readers decode.
FileStructure checkTiff(QByteArrayView data)
{
    const TiffReader tiff(data);
    const quint64 version = tiff.read(2, 2);
    const bool big = version == 43;
    if (version != 42 && !big)
        return {};
    const int offsetWidth = big ? 8 : 4;
    const int countWidth = big ? 8 : 2;
    const quint64 entryWidth = big ? 20 : 12;
    const quint64 directory = tiff.read(big ? 8 : 4, offsetWidth);
    const quint64 entries = tiff.read(directory, countWidth);

    quint64 samples = 1;
    quint64 bits = 1;
    for (quint64 i = 0; i < entries; ++i) {
        const quint64 entry = directory + quint64(countWidth) + i * entryWidth;
        if (!tiff.has(entry, entryWidth))
            break;
        const quint64 tag = tiff.read(entry, 2);
        if (tag != 258 && tag != 277)
            continue;
        const int width = tiffTypeWidth(tiff.read(entry + 2, 2));
        const quint64 count = tiff.read(entry + 4, offsetWidth);
        if (width == 0 || count == 0)
            continue;
        const quint64 field = entry + 4 + quint64(offsetWidth);
        // Values that fit the entry's field lie in it; others where it points.
        const quint64 values = count <= quint64(offsetWidth / width) ? field : tiff.read(field, offsetWidth);
        if (tag == 277) {
            samples = tiff.read(values, width);
        } else {
            bits = 0;
            for (quint64 k = 0; k < qMin(count, maxTiffSamples + 1); ++k)
                bits = qMax(bits, tiff.read(values + k * quint64(width), width));
        }
    }
    if (samples == 0 || samples > maxTiffSamples || bits == 0 || bits > maxTiffBitsPerSample)
        return refused();
    FileStructure whole;
    whole.bytesPerPixel = qMax(4, int(samples * ((bits + 7) / 8)));
    return whole;
}

} // namespace

FileStructure checkFileStructure(const QByteArray &format, QByteArrayView data)
{
    if (format == "png")
        return checkPng(data);
    if (format == "jpeg")
        return checkJpeg(data);
    if (format == "tiff")
        return checkTiff(data);
    return {};
}
