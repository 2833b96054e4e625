#pragma once

// What the files of LosslessTurn share (losslessturn*.cpp); nothing else
// includes it.

#include "files/losslessturn.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace TurnParts {

// No turn makes a file larger than the one it read by more than this: a
// turn that would is refused.
constexpr qint64 mostGrowth = 1024 * 1024;

// Whether a turn of a file of `fileSize` bytes may hold `bytes` of pixels or
// coefficients while it works: a small file that declares a large picture
// (a few kilobytes of compressed zeros) gets no more than a photo of its
// size would need.
bool mayHold(qint64 bytes, qint64 fileSize);

// Where the entry of `tag` in the first IFD of the TIFF-structured `tiff`
// lies (its offset in `tiff`) and its byte order; false without one.
bool tiffEntry(const uchar *tiff, qsizetype size, int tag, qsizetype *entry, bool *bigEndian);

// Where the orientation (a SHORT, tag 0x0112) of the first IFD of the
// TIFF-structured `tiff` (EXIF's, a TIFF file's) lies: its offset in
// `tiff`, its value and its byte order; false when it records none.
bool tiffOrientation(const uchar *tiff, qsizetype size, qsizetype *at, int *value, bool *bigEndian);

// Sets the `count` bytes at `at` of `bytes` to `value`, in the byte order
// given.
void putBytes(QByteArray *bytes, qsizetype at, quint64 value, int count, bool bigEndian);

// The file as the decoder reads it: a regular file (a FIFO is not waited
// on), at most `most` bytes of it, or its first `most` bytes (`head`).
bool readListed(const QString &path, qint64 most, bool head, QByteArray *bytes, QString *error);

bool isJpeg(const QByteArray &bytes);

quint16 read16(const uchar *p, bool bigEndian);
quint32 read32(const uchar *p, bool bigEndian);
quint64 read64(const uchar *p, bool bigEndian);

} // namespace TurnParts
