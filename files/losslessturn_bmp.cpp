// Turning a BMP: its pixels turned at their own depth, every other byte of
// it (headers, masks, palette, an embedded profile) carried over.

#include "files/losslessturn.h"

#include "files/losslessturn_p.h"
#include "files/pixelturn.h"

#include <limits>

using namespace TurnParts;

namespace {

// The fields a turn reads and writes, by their place in the file.
constexpr qsizetype fileSizeAt = 2;
constexpr qsizetype pixelsAt = 10;
constexpr qsizetype infoAt = 14; // the info header, and its size
constexpr qsizetype widthAt = 18;
constexpr qsizetype heightAt = 22;
constexpr qsizetype bitsAt = 28;
constexpr qsizetype compressionAt = 30;
constexpr qsizetype imageSizeAt = 34;
constexpr qsizetype densityAt = 38; // horizontal, then vertical
constexpr qsizetype colourSpaceAt = infoAt + 56;
constexpr qsizetype profileAt = infoAt + 112; // from the info header's start
constexpr quint32 embeddedProfile = 0x4D424544; // "MBED"

struct BmpLayout
{
    qint64 pixels = 0; // where the pixels begin
    int infoSize = 0;
    int width = 0;
    int height = 0; // negative: the top row first
    int bits = 0;
    qint64 stride = 0;

    int rows() const { return height < 0 ? -height : height; }
    qint64 pixelBytes() const { return stride * rows(); }
    static qint64 strideOf(int width, int bits) { return (qint64(width) * bits + 31) / 32 * 4; }
};

// A BMP's fields are little-endian LONGs.
void putLong(QByteArray *bytes, qsizetype at, quint32 value)
{
    putBytes(bytes, at, value, 4, false);
}

// Why the BMP cannot be turned; empty when it can.
QString layoutOf(const QByteArray &bytes, BmpLayout *layout)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    if (bytes.size() < infoAt + 40)
        return LosslessTurn::tr("it is not a BMP picture that can be read");
    layout->pixels = read32(data + pixelsAt, false);
    layout->infoSize = int(read32(data + infoAt, false));
    layout->width = int(read32(data + widthAt, false));
    layout->height = int(read32(data + heightAt, false));
    layout->bits = read16(data + bitsAt, false);
    const quint32 compression = read32(data + compressionAt, false);
    const bool known = layout->infoSize == 40 || layout->infoSize == 52 || layout->infoSize == 56
        || layout->infoSize == 108 || layout->infoSize == 124;
    const bool depth = layout->bits == 1 || layout->bits == 2 || layout->bits == 4 || layout->bits == 8
        || layout->bits == 16 || layout->bits == 24 || layout->bits == 32;
    // Compressed pixels (run lengths, JPEG, PNG) would be encoded again.
    if (!known || !depth || (compression != 0 && compression != 3 && compression != 6))
        return LosslessTurn::tr("a BMP of this kind is not turned");
    if (layout->width <= 0 || layout->height == 0 || layout->height == std::numeric_limits<int>::min())
        return LosslessTurn::tr("it is not a BMP picture that can be read");
    layout->stride = BmpLayout::strideOf(layout->width, layout->bits);
    if (layout->stride > bytes.size() || layout->pixels < infoAt + layout->infoSize || layout->pixels > bytes.size()
        || layout->pixelBytes() > bytes.size() - layout->pixels)
        return LosslessTurn::tr("it is damaged");
    return QString();
}

// Where the info header's embedded profile lies moved with what follows the
// pixels; false when it lies within them.
bool moveProfile(QByteArray *header, const BmpLayout &layout, qint64 grown)
{
    const auto *data = reinterpret_cast<const uchar *>(header->constData());
    if (layout.infoSize < 124 || read32(data + colourSpaceAt, false) != embeddedProfile)
        return true;
    const qint64 at = infoAt + qint64(read32(data + profileAt, false));
    if (at < layout.pixels)
        return true;
    if (at < layout.pixels + layout.pixelBytes())
        return false;
    putLong(header, profileAt, quint32(at + grown - infoAt));
    return true;
}

} // namespace

QByteArray LosslessTurn::turnedBmp(const QByteArray &bytes, Turn turn, Outcome *outcome)
{
    BmpLayout from;
    outcome->error = layoutOf(bytes, &from);
    if (!outcome->error.isEmpty())
        return QByteArray();
    const bool quarter = turn != Turn::Mirror;
    BmpLayout to = from;
    to.width = quarter ? from.rows() : from.width;
    to.height = (quarter ? from.width : from.rows()) * (from.height < 0 ? -1 : 1);
    to.stride = BmpLayout::strideOf(to.width, to.bits);
    if (!mayHold(from.pixelBytes() + to.pixelBytes(), bytes.size())) {
        outcome->error = tr("it is too large");
        return QByteArray();
    }
    QByteArray header = bytes.first(qsizetype(from.pixels));
    const qint64 grown = to.pixelBytes() - from.pixelBytes();
    if (!moveProfile(&header, from, grown)) {
        outcome->error = tr("it is damaged");
        return QByteArray();
    }
    putLong(&header, fileSizeAt, quint32(bytes.size() + grown));
    putLong(&header, widthAt, quint32(to.width));
    putLong(&header, heightAt, quint32(to.height));
    if (read32(reinterpret_cast<const uchar *>(header.constData()) + imageSizeAt, false) != 0)
        putLong(&header, imageSizeAt, quint32(to.pixelBytes()));
    if (quarter) // the pixel density across becomes the one down
        header = header.first(densityAt) + header.mid(densityAt + 4, 4) + header.mid(densityAt, 4) + header.mid(densityAt + 8);
    QByteArray pixels(qsizetype(to.pixelBytes()), '\0');
    const PixelRows source{reinterpret_cast<uchar *>(const_cast<char *>(bytes.constData())) + from.pixels, from.stride,
                           from.width, from.rows(), from.bits, from.height > 0};
    turnPixels(source, PixelRows{reinterpret_cast<uchar *>(pixels.data()), to.stride, to.width, to.rows(), to.bits, to.height > 0},
               turn);
    outcome->done = true;
    return header + pixels + bytes.mid(qsizetype(from.pixels + from.pixelBytes()));
}
