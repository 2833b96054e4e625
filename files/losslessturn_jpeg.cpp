// Turning a JPEG: its blocks moved by libjpeg-turbo's lossless transform,
// its markers copied, its orientation reset, and what follows its end
// (a motion photo's video, an MPF file's other pictures) kept.

#include "files/losslessturn.h"

#include "files/losslessturn_p.h"
#include "image/imageloader.h"

#include <turbojpeg.h>

#include <array>
#include <cstring>
#include <limits>
#include <memory>

using namespace TurnParts;

namespace {

// The eight ways a picture can lie, as the matrix taking a step right and a
// step down in the file to the steps they are on the screen.
using Matrix = std::array<int, 4>; // {xx, xy, yx, yy}

Matrix times(const Matrix &a, const Matrix &b)
{
    return {a[0] * b[0] + a[1] * b[2], a[0] * b[1] + a[1] * b[3], a[2] * b[0] + a[3] * b[2],
            a[2] * b[1] + a[3] * b[3]};
}

// The transforms of libjpeg-turbo, by their TJXOP values, and what each
// does.
const std::array<Matrix, 8> operations = {{
    {1, 0, 0, 1},   // none
    {-1, 0, 0, 1},  // mirrored left to right
    {1, 0, 0, -1},  // upside down
    {0, 1, 1, 0},   // transposed
    {0, -1, -1, 0}, // transversed
    {0, -1, 1, 0},  // a quarter turn clockwise
    {-1, 0, 0, -1}, // a half turn
    {0, 1, -1, 0},  // a quarter turn anticlockwise
}};

// What makes a file of EXIF orientation 1 to 8 upright.
constexpr int uprightBy[9] = {TJXOP_NONE, TJXOP_NONE, TJXOP_HFLIP, TJXOP_ROT180, TJXOP_VFLIP,
                              TJXOP_TRANSPOSE, TJXOP_ROT90, TJXOP_TRANSVERSE, TJXOP_ROT270};

// What makes a file of `orientation` upright, then turns it.
Matrix turnedFrom(int orientation, LosslessTurn::Turn turn)
{
    const int asked = turn == LosslessTurn::Turn::Right  ? TJXOP_ROT90
                      : turn == LosslessTurn::Turn::Left ? TJXOP_ROT270
                                                         : TJXOP_HFLIP;
    return times(operations[size_t(asked)], operations[size_t(uprightBy[orientation >= 1 && orientation <= 8 ? orientation : 1])]);
}

// The one transform that makes a file of `orientation` upright and then
// turns it.
int turnOperation(int orientation, LosslessTurn::Turn turn)
{
    const Matrix whole = turnedFrom(orientation, turn);
    for (size_t op = 0; op < operations.size(); ++op)
        if (operations[op] == whole)
            return int(op);
    return TJXOP_NONE;
}

// Whether libjpeg-turbo's perfect mode refuses `op` on a picture of this
// size: the edges it moves must be whole blocks.
bool trims(int op, int width, int height, int subsampling)
{
    const bool widthWhole = width % tjMCUWidth[subsampling] == 0;
    const bool heightWhole = height % tjMCUHeight[subsampling] == 0;
    switch (op) {
    case TJXOP_HFLIP:
    case TJXOP_ROT270:
        return !widthWhole;
    case TJXOP_VFLIP:
    case TJXOP_ROT90:
        return !heightWhole;
    case TJXOP_TRANSVERSE:
    case TJXOP_ROT180:
        return !widthWhole || !heightWhole;
    default:
        return false;
    }
}

struct TurboHandle
{
    void operator()(void *handle) const { tjDestroy(handle); }
};

struct JpegFacts
{
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourspace = 0;
    int orientation = 1;

    // What the transform holds: the coefficients (two bytes each) of the
    // picture read and of the picture turned.
    qint64 coefficientBytes() const
    {
        const qint64 pixels = qint64(width) * height;
        if (subsampling == TJSAMP_GRAY)
            return 2 * 2 * pixels;
        const int components = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK ? 4 : 3;
        const qint64 chroma = pixels * 8 * 8 / (qint64(tjMCUWidth[subsampling]) * tjMCUHeight[subsampling]);
        return 2 * 2 * (pixels * (components - 2) + 2 * chroma);
    }
};

bool readJpeg(tjhandle handle, const QByteArray &bytes, JpegFacts *facts)
{
    if (tjDecompressHeader3(handle, reinterpret_cast<const uchar *>(bytes.constData()), static_cast<unsigned long>(bytes.size()),
                            &facts->width, &facts->height, &facts->subsampling, &facts->colourspace)
        != 0)
        return false;
    const int orientation = LosslessTurn::jpegOrientation(bytes);
    facts->orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    return facts->subsampling >= 0 && facts->subsampling < TJ_NUMSAMP;
}

// Calls `segment(marker, data, size, at)` for each segment before the
// JPEG's first scan (`at`: where its data begins), until it returns false.
template<typename Segment>
void forEachSegment(const QByteArray &jpeg, const Segment &segment)
{
    const auto *data = reinterpret_cast<const uchar *>(jpeg.constData());
    const qsizetype size = jpeg.size();
    qsizetype pos = 2;
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const uchar marker = data[pos + 1];
        if (marker == 0xFF) { // fill
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the scan, or the end
            return;
        const qsizetype length = data[pos + 2] << 8 | data[pos + 3];
        if (length < 2 || pos + 2 + length > size || !segment(marker, data + pos + 4, length - 2, pos + 4))
            return;
        pos += 2 + length;
    }
}

} // namespace

int LosslessTurn::jpegOrientation(const QByteArray &jpeg, qsizetype *at, bool *bigEndian)
{
    if (at)
        *at = -1;
    if (!isJpeg(jpeg))
        return 0;
    int orientation = 0;
    forEachSegment(jpeg, [&](uchar marker, const uchar *segment, qsizetype size, qsizetype start) {
        if (marker != 0xE1 || size < 14 || std::memcmp(segment, "Exif\0\0", 6) != 0)
            return true;
        qsizetype inTiff = -1;
        bool big = false;
        if (tiffOrientation(segment + 6, size - 6, &inTiff, &orientation, &big)) {
            if (at)
                *at = start + 6 + inTiff;
            if (bigEndian)
                *bigEndian = big;
        }
        return false;
    });
    return orientation;
}

int LosslessTurn::orientationAfter(int orientation, Turn turn)
{
    const Matrix whole = turnedFrom(orientation, turn);
    for (int after = 1; after <= 8; ++after)
        if (operations[size_t(uprightBy[after])] == whole)
            return after;
    return 1;
}


namespace {

bool isRestart(uchar marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// Where the JPEG's codestream ends: just past its end marker, found through
// its segments and the coded data of each scan; -1 when it has none.
qsizetype codestreamEnd(const uchar *data, qsizetype size)
{
    qsizetype pos = 2;
    while (pos + 2 <= size) {
        if (data[pos] != 0xFF)
            return -1;
        const uchar marker = data[pos + 1];
        if (marker == 0xFF) { // fill
            ++pos;
            continue;
        }
        if (marker == 0xD9)
            return pos + 2;
        if (isRestart(marker) || marker == 0x01) { // no length
            pos += 2;
            continue;
        }
        if (pos + 4 > size)
            return -1;
        const qsizetype length = data[pos + 2] << 8 | data[pos + 3];
        if (length < 2)
            return -1;
        pos += 2 + length;
        if (marker != 0xDA)
            continue;
        // The coded data runs to the first marker that is no stuffed zero
        // and no restart.
        while (pos + 1 < size) {
            const auto *ff = static_cast<const uchar *>(std::memchr(data + pos, 0xFF, size_t(size - pos - 1)));
            if (!ff)
                return -1;
            pos = ff - data;
            if (data[pos + 1] != 0x00 && !isRestart(data[pos + 1]))
                break;
            pos += 2;
        }
    }
    return -1;
}

// Where the TIFF-structured header of the JPEG's MPF segment (APP2
// "MPF\0", before its first scan) lies; -1 without one.
qsizetype mpfHeader(const QByteArray &jpeg)
{
    qsizetype header = -1;
    forEachSegment(jpeg, [&header](uchar marker, const uchar *segment, qsizetype size, qsizetype start) {
        if (marker == 0xE2 && size >= 4 + 8 && std::memcmp(segment, "MPF\0", 4) == 0)
            header = start + 4;
        return header < 0;
    });
    return header;
}

// Whether the JPEG is progressive (its frame a SOF2).
bool isProgressive(const QByteArray &jpeg)
{
    bool progressive = false;
    forEachSegment(jpeg, [&progressive](uchar marker, const uchar *, qsizetype, qsizetype) {
        progressive = progressive || marker == 0xC2;
        return true;
    });
    return progressive;
}

// The MP entries of the MPF header at `header` of `jpeg`: where their
// table lies, how many, in which byte order; false when it does not parse.
bool mpEntries(const QByteArray &jpeg, qsizetype header, qsizetype *table, int *count, bool *bigEndian)
{
    const auto *tiff = reinterpret_cast<const uchar *>(jpeg.constData()) + header;
    const qsizetype size = jpeg.size() - header;
    qsizetype entry = 0;
    if (!tiffEntry(tiff, size, 0xB002, &entry, bigEndian))
        return false;
    const quint64 length = read32(tiff + entry + 4, *bigEndian);
    const quint64 at = length <= 4 ? quint64(entry) + 8 : read32(tiff + entry + 8, *bigEndian);
    if (length % 16 != 0 || at + length > quint64(size))
        return false;
    *table = header + qsizetype(at);
    *count = int(length / 16);
    return true;
}

// The pictures an MPF segment places after the first, moved with the end of
// the first (from `oldEnd` to `newEnd`, its header from `oldHeader` to
// `newHeader`); false when the segment does not say where they are.
bool moveMpPictures(QByteArray *result, qsizetype newHeader, qsizetype newEnd, qsizetype oldHeader, qsizetype oldEnd)
{
    qsizetype table = 0;
    int count = 0;
    bool big = false;
    if (!mpEntries(*result, newHeader, &table, &count, &big))
        return false;
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = table + qsizetype(i) * 16;
        const auto *p = reinterpret_cast<const uchar *>(result->constData()) + entry;
        const qint64 offset = read32(p + 8, big);
        if (i == 0) {
            putBytes(result, entry + 4, quint64(newEnd), 4, big); // the first picture's size
            continue;
        }
        if (offset == 0)
            continue;
        if (oldHeader + offset < oldEnd)
            return false; // within the first picture: not a place that can be kept
        const qint64 moved = offset + (newEnd - oldEnd) + (oldHeader - newHeader);
        if (moved <= 0 || moved > qint64(std::numeric_limits<quint32>::max()))
            return false;
        putBytes(result, entry + 8, quint64(moved), 4, big);
    }
    return true;
}

// The JPEG's blocks moved by `op`; empty when libjpeg-turbo refuses.
QByteArray transformed(tjhandle handle, const QByteArray &bytes, int op, int options)
{
    tjtransform transform{};
    transform.op = op;
    transform.options = options;
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    QByteArray result;
    if (tjTransform(handle, reinterpret_cast<const uchar *>(bytes.constData()), static_cast<unsigned long>(bytes.size()), 1,
                    &out, &outSize, &transform, 0)
        == 0)
        result = QByteArray(reinterpret_cast<const char *>(out), qsizetype(outSize));
    tjFree(out);
    return result;
}

// What follows the codestream's end (a phone's motion photo counts its
// video's place from the end of the file, so it stays right) is put back
// after the turned codestream; an MPF segment's pictures there are told
// their new place.
bool keepTrailer(const QByteArray &bytes, QByteArray *result, LosslessTurn::Outcome *outcome)
{
    const qsizetype oldEnd = codestreamEnd(reinterpret_cast<const uchar *>(bytes.constData()), bytes.size());
    if (oldEnd < 0 || oldEnd >= bytes.size())
        return true;
    const qsizetype oldHeader = mpfHeader(bytes);
    if (oldHeader >= 0) {
        const qsizetype newHeader = mpfHeader(*result);
        if (newHeader < 0 || !moveMpPictures(result, newHeader, result->size(), oldHeader, oldEnd)) {
            outcome->error = LosslessTurn::tr("the places of the other pictures it holds (MPF) cannot be kept");
            return false;
        }
    }
    result->append(bytes.constData() + oldEnd, bytes.size() - oldEnd);
    return true;
}

} // namespace

QByteArray LosslessTurn::turnedJpeg(const QByteArray &bytes, Turn turn, bool allowTrim, Outcome *outcome)
{
    std::unique_ptr<void, TurboHandle> handle(tjInitTransform());
    JpegFacts facts;
    if (!handle || !readJpeg(handle.get(), bytes, &facts)) {
        outcome->error = tr("it is not a JPEG picture that can be read");
        return QByteArray();
    }
    if (!fitsImageBudget(QSize(facts.width, facts.height)) || !mayHold(facts.coefficientBytes(), bytes.size())) {
        outcome->error = tr("it is too large");
        return QByteArray();
    }
    const int op = turnOperation(facts.orientation, turn);
    const bool trimmed = trims(op, facts.width, facts.height, facts.subsampling);
    if (trimmed && !allowTrim) {
        outcome->needsTrim = true;
        outcome->error = tr("its size is not a whole number of blocks: turning it would trim its edge");
        return QByteArray();
    }
    const int options = trimmed ? TJXOPT_TRIM : TJXOPT_PERFECT;
    const bool progressive = isProgressive(bytes);
    QByteArray result = transformed(handle.get(), bytes, op, options | (progressive ? TJXOPT_PROGRESSIVE : 0));
    // A baseline picture is written with the standard Huffman tables: one
    // whose own tables were made for it grows, and is written progressive
    // (its tables made for it) where that is smaller.
    if (!result.isEmpty() && !progressive && result.size() > bytes.size() + bytes.size() / 64) {
        const QByteArray smaller = transformed(handle.get(), bytes, op, options | TJXOPT_PROGRESSIVE);
        if (!smaller.isEmpty() && smaller.size() < result.size())
            result = smaller;
    }
    if (result.isEmpty()) {
        outcome->error = QString::fromLocal8Bit(tjGetErrorStr2(handle.get()));
        return QByteArray();
    }
    // Its markers are copied: the orientation is made upright.
    qsizetype at = -1;
    bool bigEndian = false;
    if (jpegOrientation(result, &at, &bigEndian) > 0 && at >= 0)
        putBytes(&result, at, 1, 2, bigEndian);
    if (!keepTrailer(bytes, &result, outcome))
        return QByteArray();
    outcome->done = true;
    return result;
}

bool LosslessTurn::wouldTrim(const QString &path, Turn turn)
{
    // The header and the EXIF lie in the file's first segments.
    QByteArray head;
    QString error;
    if (!readListed(path, 256 * 1024, true, &head, &error))
        return false;
    std::unique_ptr<void, TurboHandle> handle(tjInitDecompress());
    JpegFacts facts;
    if (!isJpeg(head) || !handle || !readJpeg(handle.get(), head, &facts))
        return false;
    return trims(turnOperation(facts.orientation, turn), facts.width, facts.height, facts.subsampling);
}

bool TurnParts::isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xD8\xFF");
}
