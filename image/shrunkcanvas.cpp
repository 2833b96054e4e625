#include "image/shrunkcanvas.h"

#include <QRgb>

#include <algorithm>
#include <cmath>
#include <cstring>

// Along a side, a canvas pixel is `shown` units long and a shown pixel
// `canvas` units, as in BandScaler, so every weight is a whole number: a
// shown pixel's weights add up to canvas.width() across and canvas.height()
// down. A row's sums across stay within 32 bits (255 x 65,535 at most); the
// layer's sums are floats of at most 255 once divided by the pixel's area.
ShrunkCanvas::ShrunkCanvas(const QSize &canvasSize, const QSize &shownSize) : canvas(canvasSize), shown(shownSize)
{
    if (shown.isEmpty() || shown.width() > canvas.width() || shown.height() > canvas.height()
        || canvas.width() > 65535 || canvas.height() > 65535)
        return;
    identity = shown == canvas;
    shownCanvas = QImage(shown, QImage::Format_ARGB32_Premultiplied);
    if (!shownCanvas.isNull())
        shownCanvas.fill(0u);
}

ShrunkCanvas::Cover ShrunkCanvas::coverOf(int begin, int end, int canvasSide, int shownSide) const
{
    Cover cover;
    const qint64 from = qint64(begin) * shownSide;
    const qint64 to = qint64(end) * shownSide;
    cover.first = int(from / canvasSide);
    cover.count = int((to + canvasSide - 1) / canvasSide) - cover.first;
    cover.weights.resize(size_t(cover.count));
    for (int i = 0; i < cover.count; ++i) {
        const qint64 pixelBegin = qint64(cover.first + i) * canvasSide;
        const qint64 overlap = std::min(to, pixelBegin + canvasSide) - std::max(from, pixelBegin);
        cover.weights[size_t(i)] = float(overlap) / float(canvasSide);
    }
    return cover;
}

void ShrunkCanvas::beginLayer(const QRect &rect, const std::array<QRgb, 256> &palette, bool rowsInOrder)
{
    layer = rect & QRect(QPoint(0, 0), canvas);
    layerLeft = rect.left();
    colours = palette;
    hasPreviousRow = false;
    if (!isValid() || layer.isEmpty() || identity)
        return;
    across = coverOf(layer.left(), layer.right() + 1, canvas.width(), shown.width());
    down = coverOf(layer.top(), layer.bottom() + 1, canvas.height(), shown.height());
    inOrder = rowsInOrder;
    held = inOrder ? std::min(2, down.count) : down.count;
    firstHeld = 0;
    sums.assign(size_t(across.count) * size_t(held) * 4, 0.0f);
    rowSums.assign(size_t(across.count) * 4, 0);
    previousRow.resize(size_t(layer.width()));
}

void ShrunkCanvas::addLayerRow(int y, const uchar *indices)
{
    if (!isValid() || layer.isEmpty() || y < layer.top() || y > layer.bottom())
        return;
    const uchar *row = indices + (layer.left() - layerLeft);
    if (identity) {
        auto *line = reinterpret_cast<QRgb *>(shownCanvas.scanLine(y)) + layer.left();
        for (int x = 0; x < layer.width(); ++x) {
            const QRgb colour = colours[row[x]];
            if (qAlpha(colour) != 0)
                line[x] = colour;
        }
        return;
    }
    // Rows alike sum alike: flat areas, and files of a few bytes that
    // declare millions of rows, cost a comparison a row.
    if (!hasPreviousRow || std::memcmp(row, previousRow.data(), previousRow.size()) != 0) {
        std::memcpy(previousRow.data(), row, previousRow.size());
        hasPreviousRow = true;
        sumRow(row);
    }

    // The row's share of the one or two shown rows it lies in.
    const qint64 sw = shown.height();
    const qint64 ch = canvas.height();
    const qint64 begin = qint64(y) * sw;
    const qint64 end = begin + sw;
    const int first = int(begin / ch);
    const qint64 boundary = qint64(first + 1) * ch;
    const float scale = 1.0f / (float(canvas.width()) * float(ch));
    const auto add = [&](int shownRow, qint64 weight) {
        const int r = shownRow - down.first;
        if (r < 0 || r >= down.count || weight <= 0)
            return;
        // Rows in order: a shown row no later row reaches is complete.
        while (inOrder && r >= firstHeld + held)
            drawHeldRow();
        if (r < firstHeld)
            return;
        float *out = sums.data() + size_t(r - firstHeld) * size_t(across.count) * 4;
        const float w = float(weight) * scale;
        for (size_t i = 0; i < rowSums.size(); ++i)
            out[i] += float(rowSums[i]) * w;
    };
    add(first, std::min(end, boundary) - begin);
    add(first + 1, end - boundary);
}

// The layer's row reduced to the shown pixels it touches: each canvas pixel
// lends its colour to the one or two shown pixels it lies in, weighted by
// the part in each.
void ShrunkCanvas::sumRow(const uchar *row)
{
    std::fill(rowSums.begin(), rowSums.end(), 0u);
    const qint64 sw = shown.width();
    const qint64 cw = canvas.width();
    qint64 begin = qint64(layer.left()) * sw;
    int column = int(begin / cw) - across.first;
    qint64 boundary = (qint64(column + across.first) + 1) * cw;
    for (int x = 0; x < layer.width(); ++x, begin += sw) {
        const QRgb colour = colours[row[x]];
        const qint64 end = begin + sw;
        const auto addTo = [&](int c, quint32 weight) {
            quint32 *out = rowSums.data() + size_t(c) * 4;
            out[0] += weight * (colour & 0xff);
            out[1] += weight * ((colour >> 8) & 0xff);
            out[2] += weight * ((colour >> 16) & 0xff);
            out[3] += weight * (colour >> 24);
        };
        if (end <= boundary) {
            if (colour)
                addTo(column, quint32(sw));
            if (end == boundary) {
                ++column;
                boundary += cw;
            }
            continue;
        }
        if (colour) {
            addTo(column, quint32(boundary - begin));
            addTo(column + 1, quint32(end - boundary));
        }
        ++column;
        boundary += cw;
    }
}

// Draws a row of the layer's sums over shown row `row` of the canvas.
void ShrunkCanvas::drawRow(int row, const float *layerRow)
{
    auto *line = reinterpret_cast<QRgb *>(shownCanvas.scanLine(down.first + row)) + across.first;
    for (int x = 0; x < across.count; ++x) {
        const float *p = layerRow + 4 * x;
        const float keep = 1.0f - p[3] / 255.0f;
        const QRgb under = line[x];
        const auto channel = [&](int c) {
            const float value = p[c] + float((under >> (8 * c)) & 0xff) * keep;
            return quint32(std::clamp(std::lround(value), 0L, 255L)) << (8 * c);
        };
        line[x] = channel(0) | channel(1) | channel(2) | channel(3);
    }
}

// Rows in order: draws the first row held, and holds the one after next.
void ShrunkCanvas::drawHeldRow()
{
    const auto stride = qsizetype(across.count) * 4;
    drawRow(firstHeld, sums.data());
    std::move(sums.begin() + stride, sums.end(), sums.begin());
    std::fill(sums.end() - stride, sums.end(), 0.0f);
    ++firstHeld;
}

void ShrunkCanvas::endLayer()
{
    if (!isValid() || layer.isEmpty() || identity)
        return;
    const size_t stride = size_t(across.count) * 4;
    for (int r = firstHeld; r < down.count && r < firstHeld + held; ++r)
        drawRow(r, sums.data() + size_t(r - firstHeld) * stride);
    sums = std::vector<float>();
}

void ShrunkCanvas::clear(const QRect &rect)
{
    const QRect part = rect & QRect(QPoint(0, 0), canvas);
    if (!isValid() || part.isEmpty())
        return;
    if (identity) {
        for (int y = part.top(); y <= part.bottom(); ++y)
            std::fill_n(reinterpret_cast<QRgb *>(shownCanvas.scanLine(y)) + part.left(), part.width(), 0u);
        return;
    }
    const Cover x = coverOf(part.left(), part.right() + 1, canvas.width(), shown.width());
    const Cover y = coverOf(part.top(), part.bottom() + 1, canvas.height(), shown.height());
    for (int r = 0; r < y.count; ++r) {
        auto *line = reinterpret_cast<QRgb *>(shownCanvas.scanLine(y.first + r)) + x.first;
        for (int c = 0; c < x.count; ++c) {
            const float keep = 1.0f - x.weights[size_t(c)] * y.weights[size_t(r)];
            const QRgb p = line[c];
            const auto channel = [&](int shift) {
                return quint32(std::lround(float((p >> shift) & 0xff) * keep)) << shift;
            };
            line[c] = channel(0) | channel(8) | channel(16) | channel(24);
        }
    }
}
