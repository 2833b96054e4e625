#pragma once

#include "files/losslessturn.h"

#include <QtGlobal>

// The rows of a picture as a file stores them: `bits` bits a pixel (1, 2
// or 4, the leftmost pixel of a byte in its high bits, as PNG and BMP pack
// them; or whole bytes), rows `stride` bytes apart, the top row first or
// (`bottomUp`, as in most BMPs) last.
struct PixelRows
{
    uchar *data = nullptr;
    qsizetype stride = 0;
    int width = 0;
    int height = 0;
    int bits = 8;
    bool bottomUp = false;

    uchar *row(int y) const { return data + qsizetype(bottomUp ? height - 1 - y : y) * stride; }
    // The bytes a row of `width` pixels takes, unpadded.
    static qsizetype rowBytes(int width, int bits) { return (qsizetype(width) * bits + 7) / 8; }
};

// Copies every pixel of `from` to where `turn` puts it in `to`, which has
// the turned size (the sides swapped for a quarter turn), the same `bits`
// and its own stride and row order. The bits of a row's padding in `to`
// are left as they are.
void turnPixels(const PixelRows &from, const PixelRows &to, LosslessTurn::Turn turn);
