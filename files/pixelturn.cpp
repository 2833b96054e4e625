/*
 * Fills the turned picture pixel by pixel in its own order, asking sourceOf() which old pixel
 * belongs at each place, so every pixel of `to` is written once whatever the row order or stride.
 */
#include "files/pixelturn.h"

#include <cstring>

namespace {

// The pixel of `from` that comes to (x, y) of the turned picture.
void sourceOf(const PixelRows &from, LosslessTurn::Turn turn, int x, int y, int *sx, int *sy)
{
    switch (turn) {
    case LosslessTurn::Turn::Right: // a quarter turn clockwise: the bottom left comes to the top left
        *sx = y;
        *sy = from.height - 1 - x;
        break;
    case LosslessTurn::Turn::Left:
        *sx = from.width - 1 - y;
        *sy = x;
        break;
    case LosslessTurn::Turn::Mirror:
        *sx = from.width - 1 - x;
        *sy = y;
        break;
    }
}

int packedPixel(const uchar *row, int x, int bits)
{
    // Bits count from the high end of a byte: pixel 5 at 2 bits starts at bit 10, so in byte 1,
    // shifted by 8 - 2 - 2 = 4.
    const int bit = x * bits;
    const int shift = 8 - bits - bit % 8;
    return (row[bit / 8] >> shift) & ((1 << bits) - 1);
}

void putPackedPixel(uchar *row, int x, int bits, int value)
{
    const int bit = x * bits;
    const int shift = 8 - bits - bit % 8;
    const int mask = ((1 << bits) - 1) << shift;
    row[bit / 8] = uchar((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

} // namespace

void turnPixels(const PixelRows &from, const PixelRows &to, LosslessTurn::Turn turn)
{
    // Zero for 1, 2 and 4 bits, which sends those pixels through the packed functions, as memcpy
    // cannot move part of a byte.
    const int bytes = from.bits / 8;
    for (int y = 0; y < to.height; ++y) {
        uchar *out = to.row(y);
        for (int x = 0; x < to.width; ++x) {
            int sx = 0;
            int sy = 0;
            sourceOf(from, turn, x, y, &sx, &sy);
            const uchar *in = from.row(sy);
            if (bytes > 0)
                std::memcpy(out + qsizetype(x) * bytes, in + qsizetype(sx) * bytes, size_t(bytes));
            else
                putPackedPixel(out, x, from.bits, packedPixel(in, sx, from.bits));
        }
    }
}
