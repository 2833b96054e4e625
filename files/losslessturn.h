#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// Turning a picture file and saving it without losing anything of it: what
// a turn has to change (the pixels, or how the file says it lies) changes,
// every other byte of the file is carried over as it was, and a file that
// holds something that could not be carried over is refused, untouched.
//
// - A JPEG's compressed blocks are moved, not decoded and encoded again
//   (libjpeg-turbo's lossless transform, in its perfect mode), turned from
//   the way it is shown (its EXIF orientation applied) and its orientation
//   reset to upright; every other marker (EXIF, ICC profile, XMP) is kept,
//   and so is whatever follows its end (a motion photo's video, the other
//   pictures of an MPF file, whose places its MPF segment is told). A
//   picture whose size is not a whole number of blocks is refused unless
//   trimming its right or bottom edge (less than one block) is allowed.
// - A TIFF of one page keeps its pixels and every byte as they are: its
//   orientation tag says how it is turned (changed in place, or in a copy
//   of its directory written at its end, which points at the same data).
// - A PNG's rows are turned at their own depth, colour type and interlace
//   and compressed again; every other chunk is carried over byte for byte
//   (an EXIF orientation in eXIf reset to upright, tIME set to now, the
//   pixel density of pHYs swapped by a quarter turn). An animated PNG is
//   refused.
// - A BMP's pixels are turned at their own depth (its alpha and palette
//   kept), its headers and whatever follows the pixels carried over.
// - A lossless WebP is encoded again losslessly (every pixel kept, under
//   transparency too), its profile, EXIF and XMP kept.
// - Anything else (lossy formats that would be encoded again, animations,
//   files of several pages) is refused.
//
// No turn writes a file more than 1 MB larger than the one it read, and the
// memory a turn holds follows the file's size (see TurnParts::mayHold).
// The new file takes the old one's place as FileTransfer::replaceFile puts
// it: whole, old or new, whatever happens. Any thread may call it.
class LosslessTurn
{
    Q_DECLARE_TR_FUNCTIONS(LosslessTurn)

public:
    enum class Turn { Left, Right, Mirror };

    struct Outcome
    {
        bool done = false;
        // Refused as the JPEG's size is not a whole number of blocks.
        bool needsTrim = false;
        QString error; // why not, translated
    };

    // The bytes of `bytes` (a file's) turned; empty with the outcome's error
    // (or its needsTrim) set when they cannot be.
    static QByteArray turned(const QByteArray &bytes, Turn turn, bool allowTrim, Outcome *outcome);
    // Turns the file `path` in place; `original`, when given, receives the
    // bytes it held.
    static Outcome turnFile(const QString &path, Turn turn, bool allowTrim, QByteArray *original = nullptr);
    // Whether turning the file losslessly would trim its edge.
    static bool wouldTrim(const QString &path, Turn turn);

    // The EXIF orientation (1 to 8) a JPEG records (0: none), where its
    // value lies in the bytes (-1 when it records none) and in which byte
    // order.
    static int jpegOrientation(const QByteArray &jpeg, qsizetype *at = nullptr, bool *bigEndian = nullptr);
    // The orientation (1 to 8) a file of `orientation` has once turned.
    static int orientationAfter(int orientation, Turn turn);

private:
    static QByteArray turnedJpeg(const QByteArray &bytes, Turn turn, bool allowTrim, Outcome *outcome);
    static QByteArray turnedPng(const QByteArray &bytes, Turn turn, Outcome *outcome);
    static QByteArray turnedBmp(const QByteArray &bytes, Turn turn, Outcome *outcome);
    static QByteArray turnedTiff(const QByteArray &bytes, Turn turn, Outcome *outcome);
    static QByteArray turnedWebp(const QByteArray &bytes, Turn turn, Outcome *outcome);
};
