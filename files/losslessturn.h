#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

// Turning a picture file and saving it without losing anything of it:
//
// - A JPEG's compressed blocks are moved, not decoded and encoded again
//   (libjpeg-turbo's lossless transform, in its perfect mode), turned from
//   the way it is shown (its EXIF orientation applied) and its orientation
//   reset to upright; every other marker (EXIF, ICC profile, XMP) is kept.
//   A picture whose size is not a whole number of blocks is refused unless
//   trimming its right or bottom edge (less than one block) is allowed.
// - A TIFF of one page keeps its pixels as they are: its orientation tag
//   says how it is turned.
// - A lossless WebP is encoded again losslessly (every pixel kept, under
//   transparency too), its profile, EXIF and XMP kept.
// - A PNG or BMP is encoded again, which loses nothing of its pixels.
// - Anything else (lossy formats that would be encoded again, animations,
//   files of several pages) is refused.
//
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
    static QByteArray turnedTiff(const QByteArray &bytes, Turn turn, Outcome *outcome);
    static QByteArray turnedWebp(const QByteArray &bytes, Turn turn, Outcome *outcome);
};
