#include "image/imagemetadata.h"

#include "image/boundedinflate.h"
#include "image/colorprofile.h"

#include <QtEndian>

#include <map>

namespace {

using Transformations = QImageIOHandler::Transformations;

// EXIF orientation values 1..8, as the transformation that undoes each.
Transformations fromExif(quint16 value)
{
    switch (value) {
    case 2: return QImageIOHandler::TransformationMirror;
    case 3: return QImageIOHandler::TransformationRotate180;
    case 4: return QImageIOHandler::TransformationFlip;
    case 5: return QImageIOHandler::TransformationFlipAndRotate90;
    case 6: return QImageIOHandler::TransformationRotate90;
    case 7: return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8: return QImageIOHandler::TransformationRotate270;
    default: return QImageIOHandler::TransformationNone;
    }
}

// Reads integers of either byte order from a bounded view.
class TiffData
{
public:
    TiffData(QByteArrayView data, bool bigEndian) : bytes(data), big(bigEndian) {}

    bool has(qint64 offset, qint64 length) const
    {
        return offset >= 0 && length >= 0 && offset <= bytes.size() && length <= bytes.size() - offset;
    }
    quint16 u16(qint64 offset) const
    {
        const auto *p = reinterpret_cast<const uchar *>(bytes.data()) + offset;
        return big ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    quint32 u32(qint64 offset) const
    {
        const auto *p = reinterpret_cast<const uchar *>(bytes.data()) + offset;
        return big ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }

private:
    QByteArrayView bytes;
    bool big;
};

quint16 bigU16(QByteArrayView data, qint64 offset)
{
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar *>(data.data()) + offset);
}

quint32 bigU32(QByteArrayView data, qint64 offset)
{
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar *>(data.data()) + offset);
}

} // namespace

Transformations exifOrientation(QByteArrayView exif)
{
    if (exif.size() < 8 || (!exif.startsWith("II*\0") && !exif.startsWith("MM\0*")))
        return QImageIOHandler::TransformationNone;
    const TiffData tiff(exif, exif.front() == 'M');
    const qint64 ifd = tiff.u32(4);
    if (!tiff.has(ifd, 2))
        return QImageIOHandler::TransformationNone;
    const int entries = tiff.u16(ifd);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = ifd + 2 + qint64(i) * 12;
        if (!tiff.has(entry, 12))
            break;
        // Tag 0x0112 Orientation, type SHORT, one value, held in the entry.
        if (tiff.u16(entry) == 0x0112 && tiff.u16(entry + 2) == 3)
            return fromExif(tiff.u16(entry + 8));
    }
    return QImageIOHandler::TransformationNone;
}

JpegMetadata readJpegMetadata(QByteArrayView data)
{
    JpegMetadata metadata;
    if (data.size() < 4 || bigU16(data, 0) != 0xffd8)
        return metadata;
    std::map<int, QByteArrayView> iccChunks; // by sequence number
    int iccChunkCount = 0;
    bool iccValid = true;
    bool exifSeen = false;
    qint64 offset = 2;
    while (offset + 4 <= data.size()) {
        if (uchar(data[offset]) != 0xff)
            break;
        const uchar marker = uchar(data[offset + 1]);
        if (marker == 0xff) { // fill byte
            ++offset;
            continue;
        }
        // Scan data and the end of the image: no metadata follows that counts.
        if (marker == 0xda || marker == 0xd9)
            break;
        const qint64 length = bigU16(data, offset + 2);
        if (length < 2 || offset + 2 + length > data.size())
            break;
        const QByteArrayView payload = data.sliced(offset + 4, length - 2);
        if (marker == 0xe1 && !exifSeen && payload.startsWith(QByteArrayView("Exif\0\0", 6))) {
            exifSeen = true; // the first Exif block is the camera's
            metadata.orientation = exifOrientation(payload.sliced(6));
        } else if (marker == 0xe2 && payload.size() > 14
                   && payload.startsWith(QByteArrayView("ICC_PROFILE\0", 12))) {
            const int sequence = uchar(payload[12]);
            const int count = uchar(payload[13]);
            if (sequence < 1 || sequence > count || (iccChunkCount && count != iccChunkCount)
                || iccChunks.count(sequence))
                iccValid = false;
            iccChunkCount = count;
            iccChunks.emplace(sequence, payload.sliced(14));
        } else if (marker == 0xee && payload.startsWith("Adobe")) {
            metadata.adobe = true;
        }
        offset += 2 + length;
    }
    if (iccValid && iccChunkCount > 0 && int(iccChunks.size()) == iccChunkCount) {
        for (const auto &chunk : iccChunks)
            metadata.iccProfile += chunk.second;
        if (metadata.iccProfile.size() > maxIccProfileBytes)
            metadata.iccProfile.clear();
    }
    return metadata;
}

// The chunks before the image data, in the order PNG ranks them: an ICC
// profile, then the sRGB chunk, then a gamma with the primaries and white
// point of cHRM (sRGB's without one).
QByteArray readPngColourProfile(QByteArrayView data)
{
    bool srgb = false;
    double gamma = 0;
    std::array<double, 8> xy = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290}; // red, green, blue, white
    qint64 offset = 8; // the signature
    while (offset + 8 <= data.size()) {
        const quint32 length = bigU32(data, offset);
        const QByteArrayView type = data.sliced(offset + 4, 4);
        if (type == "IDAT" || type == "IEND" || qint64(length) + 12 > data.size() - offset)
            break;
        const QByteArrayView chunk = data.sliced(offset + 8, length);
        if (type == "iCCP") {
            // A name of 1..79 bytes, its zero, the method (0: zlib), the data.
            const qsizetype nameEnd = chunk.indexOf('\0');
            if (nameEnd < 1 || nameEnd > 79 || nameEnd + 2 > chunk.size() || chunk[nameEnd + 1] != 0)
                return QByteArray();
            return inflateBounded(chunk.sliced(nameEnd + 2), maxIccProfileBytes);
        }
        if (type == "sRGB") {
            srgb = true;
        } else if (type == "gAMA" && length == 4) {
            gamma = bigU32(chunk, 0) / 100000.0;
        } else if (type == "cHRM" && length == 32) {
            // White first in the file, red, green and blue after.
            for (int i = 0; i < 8; ++i)
                xy[(i + 6) % 8] = bigU32(chunk, 4 * i) / 100000.0;
        }
        offset += qint64(length) + 12;
    }
    // A gamma is the power that encoded the samples; one far from any a
    // screen has is a broken chunk, and is left out.
    if (srgb || gamma < 0.2 || gamma > 5)
        return QByteArray();
    return rgbProfileFromPrimaries(xy, 1 / gamma);
}

QByteArray readWebpIccProfile(QByteArrayView data)
{
    if (data.size() < 12 || !data.startsWith("RIFF") || data.sliced(8, 4) != "WEBP")
        return QByteArray();
    qint64 offset = 12;
    while (offset + 8 <= data.size()) {
        const QByteArrayView type = data.sliced(offset, 4);
        const quint32 length =
            qFromLittleEndian<quint32>(reinterpret_cast<const uchar *>(data.data()) + offset + 4);
        if (qint64(length) > data.size() - offset - 8)
            break;
        if (type == "ICCP")
            return length <= maxIccProfileBytes ? data.sliced(offset + 8, length).toByteArray()
                                                : QByteArray();
        // The profile precedes the image data when there is one.
        if (type == "VP8 " || type == "VP8L" || type == "ANIM")
            break;
        offset += 8 + qint64(length) + (length & 1);
    }
    return QByteArray();
}
