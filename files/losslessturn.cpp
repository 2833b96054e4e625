/*
 * Turns pictures held in memory or in a file without a lossy encoding. turned() chooses the
 * format's function by content, not by file name, and turnFile() puts reading the file before it
 * and replacing the file after it. Both report through an Outcome, whose `done` decides whether
 * bytes are returned or written. The TurnParts functions are the shared groundwork: a memory
 * limit, numbers in either byte order, and lookups in a TIFF directory.
 */
#include "files/losslessturn.h"

#include "files/filetransfer.h"
#include "files/losslessturn_p.h"
#include "image/filedescriptor.h"
#include "image/imageloader.h"
#include "image/tiffstrips.h"
#include "image/webpreader.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

using namespace TurnParts;

namespace {

// The files read whole to be turned are at most this large.
constexpr qint64 largestFile = 512LL * 1024 * 1024;

bool isPng(const QByteArray &bytes)
{
    return bytes.startsWith("\x89PNG\r\n\x1a\n");
}

bool isBmp(const QByteArray &bytes)
{
    return bytes.startsWith("BM");
}

} // namespace

// The floor holds up to files of 3 MB (64 times 3 is 192); a 10 MB file may take 640 MB, unless
// imageBudgetBytes is lower.
bool TurnParts::mayHold(qint64 bytes, qint64 fileSize)
{
    // A photo needs a few dozen times its file's size; 192 MB lets any
    // small file through that is no trap.
    return bytes <= std::min(imageBudgetBytes, std::max<qint64>(192LL * 1024 * 1024, 64 * fileSize));
}

// None of the readers checks bounds; the caller must know that the bytes are there.
quint16 TurnParts::read16(const uchar *p, bool bigEndian)
{
    return bigEndian ? quint16(p[0] << 8 | p[1]) : quint16(p[1] << 8 | p[0]);
}

quint32 TurnParts::read32(const uchar *p, bool bigEndian)
{
    // Each byte is widened before its shift, as a top byte of 0x80 or more shifted by 24 would not
    // fit an int.
    return bigEndian ? quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]
                     : quint32(p[3]) << 24 | quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
}

quint64 TurnParts::read64(const uchar *p, bool bigEndian)
{
    return bigEndian ? quint64(read32(p, true)) << 32 | read32(p + 4, true)
                     : quint64(read32(p + 4, false)) << 32 | read32(p, false);
}

// Writes the low `count` bytes of `value` over existing ones: 0x0112 in two bytes is 01 12
// big-endian, 12 01 otherwise. The range must lie within `bytes`.
void TurnParts::putBytes(QByteArray *bytes, qsizetype at, quint64 value, int count, bool bigEndian)
{
    for (int i = 0; i < count; ++i)
        (*bytes)[at + i] = char(value >> (bigEndian ? 8 * (count - 1 - i) : 8 * i));
}

// Searches the first directory only. Offsets count from `tiff`, which must point at the header;
// the outputs are set only when the tag is found.
bool TurnParts::tiffEntry(const uchar *tiff, qsizetype size, int tag, qsizetype *entry, bool *bigEndian)
{
    if (size < 8)
        return false;
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if ((!big && (tiff[0] != 'I' || tiff[1] != 'I')) || read16(tiff + 2, big) != 42)
        return false;
    // Held in 64 bits so that adding to an offset near 4 GB cannot wrap round and pass the size
    // check.
    const quint64 ifd = read32(tiff + 4, big);
    if (ifd + 2 > quint64(size))
        return false;
    const int entries = read16(tiff + ifd, big);
    for (int i = 0; i < entries; ++i) {
        // Two bytes of count, then 12 per entry: with the directory at 8, the entries start at 10,
        // 22, 34.
        const quint64 at = ifd + 2 + quint64(i) * 12;
        if (at + 12 > quint64(size))
            return false;
        if (read16(tiff + at, big) == tag) {
            *entry = qsizetype(at);
            *bigEndian = big;
            return true;
        }
    }
    return false;
}

bool TurnParts::tiffOrientation(const uchar *tiff, qsizetype size, qsizetype *at, int *value, bool *bigEndian)
{
    qsizetype entry = 0;
    // Type 3 is a 16-bit number, stored in the entry itself from its byte 8. The value is passed
    // on as found, not checked to be 1 to 8.
    if (!tiffEntry(tiff, size, 0x0112, &entry, bigEndian) || read16(tiff + entry + 2, *bigEndian) != 3)
        return false;
    *at = entry + 8;
    *value = read16(tiff + entry + 8, *bigEndian);
    return true;
}

QByteArray LosslessTurn::turned(const QByteArray &bytes, Turn turn, bool allowTrim, Outcome *outcome)
{
    *outcome = Outcome();
    QByteArray result;
    if (isJpeg(bytes))
        result = turnedJpeg(bytes, turn, allowTrim, outcome);
    else if (TiffStrips::recognises(bytes))
        result = turnedTiff(bytes, turn, outcome);
    else if (WebpReader::recognises(bytes))
        result = turnedWebp(bytes, turn, outcome);
    else if (isPng(bytes))
        result = turnedPng(bytes, turn, outcome);
    else if (isBmp(bytes))
        result = turnedBmp(bytes, turn, outcome);
    else
        outcome->error = tr("only JPEG, TIFF, PNG, BMP and lossless WebP pictures are turned and saved, never encoded again with a loss");
    // The outcome is reset whole, so nothing the turn reported survives beside the error.
    if (outcome->done && result.size() > bytes.size() + mostGrowth) {
        *outcome = Outcome();
        outcome->error = tr("turned, it would take %1 bytes more than it does").arg(result.size() - bytes.size());
        return QByteArray();
    }
    return outcome->done ? result : QByteArray();
}

bool TurnParts::readListed(const QString &path, qint64 most, bool head, QByteArray *bytes, QString *error)
{
#ifdef Q_OS_UNIX
    int why = 0;
    const FileDescriptor file = FileDescriptor::openRegular(path, &why);
    if (!file.isOpen()) {
        *error = why == EINVAL ? LosslessTurn::tr("it is not a plain file") : QString::fromLocal8Bit(std::strerror(why));
        return false;
    }
    // Cleared so that a failed read leaving it at 0 can be told as "too large" rather than a
    // system error.
    errno = 0;
    // With `head`, a longer file is cut at `most` bytes; without it, such a file is refused.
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

LosslessTurn::Outcome LosslessTurn::turnFile(const QString &path, Turn turn, bool allowTrim, QByteArray *original)
{
    Outcome outcome;
    QByteArray bytes;
    if (!readListed(path, largestFile, false, &bytes, &outcome.error))
        return outcome;
    const QByteArray result = turned(bytes, turn, allowTrim, &outcome);
    if (!outcome.done)
        return outcome;
    // Reached only with a finished result, so a refused turn leaves the file untouched.
    const QString error = FileTransfer::replaceFile(path, result);
    if (!error.isEmpty()) {
        outcome.done = false;
        outcome.error = error;
        return outcome;
    }
    // Handed out only after the replacement succeeded; on any failure the caller's `original`
    // stays as it was.
    if (original)
        *original = bytes;
    return outcome;
}

