#include "files/losslessturn.h"

#include "files/filetransfer.h"
#include "image/filedescriptor.h"
#include "image/imageloader.h"
#include "image/tiffstrips.h"
#include "image/webpreader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>

#include <turbojpeg.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace {

// The files read whole to be turned are at most this large.
constexpr qint64 largestFile = 512LL * 1024 * 1024;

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

quint16 read16(const uchar *p, bool bigEndian)
{
    return bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
}

quint32 read32(const uchar *p, bool bigEndian)
{
    return bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                     : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

struct JpegFacts
{
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int orientation = 1;
};

bool readJpeg(tjhandle handle, const QByteArray &bytes, JpegFacts *facts)
{
    int colourspace = 0;
    if (tjDecompressHeader3(handle, reinterpret_cast<const uchar *>(bytes.constData()), static_cast<unsigned long>(bytes.size()),
                            &facts->width, &facts->height, &facts->subsampling, &colourspace)
        != 0)
        return false;
    const int orientation = LosslessTurn::jpegOrientation(bytes);
    facts->orientation = orientation >= 1 && orientation <= 8 ? orientation : 1;
    return facts->subsampling >= 0 && facts->subsampling < TJ_NUMSAMP;
}

bool isJpeg(const QByteArray &bytes)
{
    return bytes.startsWith("\xFF\xD8\xFF");
}

} // namespace

int LosslessTurn::jpegOrientation(const QByteArray &jpeg, qsizetype *at, bool *bigEndian)
{
    if (at)
        *at = -1;
    const auto *data = reinterpret_cast<const uchar *>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (!isJpeg(jpeg))
        return 0;
    qsizetype pos = 2;
    while (pos + 4 <= size && data[pos] == 0xFF) {
        const uchar marker = data[pos + 1];
        if (marker == 0xFF) { // fill
            ++pos;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the scan, or the end
            break;
        const qsizetype length = data[pos + 2] << 8 | data[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            break;
        const uchar *segment = data + pos + 4;
        const qsizetype segmentSize = length - 2;
        if (marker == 0xE1 && segmentSize >= 14 && std::memcmp(segment, "Exif\0\0", 6) == 0) {
            const uchar *tiff = segment + 6;
            const qsizetype tiffSize = segmentSize - 6;
            const bool big = tiff[0] == 'M' && tiff[1] == 'M';
            if ((!big && (tiff[0] != 'I' || tiff[1] != 'I')) || read16(tiff + 2, big) != 42)
                return 0;
            const quint32 ifd = read32(tiff + 4, big);
            if (ifd + 2 > quint64(tiffSize))
                return 0;
            const int entries = read16(tiff + ifd, big);
            for (int i = 0; i < entries; ++i) {
                const quint64 entry = ifd + 2 + quint64(i) * 12;
                if (entry + 12 > quint64(tiffSize))
                    return 0;
                if (read16(tiff + entry, big) == 0x0112 && read16(tiff + entry + 2, big) == 3) {
                    if (at)
                        *at = (tiff - data) + qsizetype(entry) + 8;
                    if (bigEndian)
                        *bigEndian = big;
                    return read16(tiff + entry + 8, big);
                }
            }
            return 0;
        }
        pos += 2 + length;
    }
    return 0;
}

int LosslessTurn::orientationAfter(int orientation, Turn turn)
{
    const Matrix whole = turnedFrom(orientation, turn);
    for (int after = 1; after <= 8; ++after)
        if (operations[size_t(uprightBy[after])] == whole)
            return after;
    return 1;
}

QByteArray LosslessTurn::turned(const QByteArray &bytes, Turn turn, bool allowTrim, Outcome *outcome)
{
    *outcome = Outcome();
    if (isJpeg(bytes)) {
        std::unique_ptr<void, TurboHandle> handle(tjInitTransform());
        JpegFacts facts;
        if (!handle || !readJpeg(handle.get(), bytes, &facts)) {
            outcome->error = tr("it is not a JPEG picture that can be read");
            return QByteArray();
        }
        if (!fitsImageBudget(QSize(facts.width, facts.height))) {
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
        tjtransform transform{};
        transform.op = op;
        transform.options = trimmed ? TJXOPT_TRIM : TJXOPT_PERFECT;
        unsigned char *out = nullptr;
        unsigned long outSize = 0;
        if (tjTransform(handle.get(), reinterpret_cast<const uchar *>(bytes.constData()),
                        static_cast<unsigned long>(bytes.size()), 1, &out, &outSize, &transform, 0)
            != 0) {
            outcome->error = QString::fromLocal8Bit(tjGetErrorStr2(handle.get()));
            tjFree(out);
            return QByteArray();
        }
        QByteArray result(reinterpret_cast<const char *>(out), qsizetype(outSize));
        tjFree(out);
        // Its markers are copied: the orientation is made upright, a SHORT
        // in the EXIF's byte order.
        qsizetype at = -1;
        bool bigEndian = false;
        if (jpegOrientation(result, &at, &bigEndian) > 0 && at >= 0) {
            result[at] = bigEndian ? '\0' : '\1';
            result[at + 1] = bigEndian ? '\1' : '\0';
        }
        outcome->done = true;
        return result;
    }

    if (TiffStrips::recognises(bytes))
        return turnedTiff(bytes, turn, outcome);
    if (WebpReader::recognises(bytes))
        return turnedWebp(bytes, turn, outcome);

    // Lossless formats are encoded again; a lossy one never is.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    if (format != "png" && format != "bmp") {
        outcome->error = tr("only JPEG, TIFF, PNG, BMP and lossless WebP pictures are turned and saved, never encoded again with a loss");
        return QByteArray();
    }
    if (!fitsImageBudget(reader.size())) {
        outcome->error = tr("it is too large");
        return QByteArray();
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        outcome->error = tr("it cannot be read");
        return QByteArray();
    }
    const QImage result = turn == Turn::Mirror ? image.mirrored(true, false)
                                               : image.transformed(QTransform().rotate(turn == Turn::Right ? 90 : -90));
    QByteArray encoded;
    QBuffer out(&encoded);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    if (!writer.write(result)) {
        outcome->error = tr("it cannot be written");
        return QByteArray();
    }
    outcome->done = true;
    return encoded;
}

namespace {

// The file as the decoder reads it: a regular file (a FIFO is not waited
// on), at most `most` bytes of it, or its first `most` bytes (`head`).
bool readListed(const QString &path, qint64 most, bool head, QByteArray *bytes, QString *error)
{
#ifdef Q_OS_UNIX
    int why = 0;
    const FileDescriptor file = FileDescriptor::openRegular(path, &why);
    if (!file.isOpen()) {
        *error = why == EINVAL ? LosslessTurn::tr("it is not a plain file") : QString::fromLocal8Bit(std::strerror(why));
        return false;
    }
    errno = 0;
    if (head ? readUpTo(file.get(), most, bytes) : readAtMost(file.get(), most, bytes))
        return true;
    *error = errno == 0 ? LosslessTurn::tr("it is too large") : QString::fromLocal8Bit(std::strerror(errno));
    return false;
#else
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!head && file.size() > most) {
        *error = LosslessTurn::tr("it is too large");
        return false;
    }
    *bytes = file.read(most);
    return true;
#endif
}

} // namespace

LosslessTurn::Outcome LosslessTurn::turnFile(const QString &path, Turn turn, bool allowTrim, QByteArray *original)
{
    Outcome outcome;
    QByteArray bytes;
    if (!readListed(path, largestFile, false, &bytes, &outcome.error))
        return outcome;
    const QByteArray result = turned(bytes, turn, allowTrim, &outcome);
    if (!outcome.done)
        return outcome;
    const QString error = FileTransfer::replaceFile(path, result);
    if (!error.isEmpty()) {
        outcome.done = false;
        outcome.error = error;
        return outcome;
    }
    if (original)
        *original = bytes;
    return outcome;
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
