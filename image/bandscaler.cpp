#include "image/bandscaler.h"

#include <QRgb>

#include <cstring>

namespace {

// The widest row a reader here gives (libpng's own limit).
constexpr int maxSourceSide = 1000000;

} // namespace

// Along each side a source pixel is `target` units long and a result pixel
// `source` units, so both sides span source × target units and every weight
// is a whole number: a result pixel's weights add up to `source.width()`
// across and `source.height()` down. The sums stay within 32 bits across
// (255 × 1,000,000) and 64 bits in all.
BandScaler::BandScaler(const QSize &sourceSize, const QSize &targetSize, QImage::Format format, Order rowOrder)
    : source(sourceSize), target(targetSize), order(rowOrder)
{
    if (format != QImage::Format_Grayscale8 && format != QImage::Format_RGB32 && format != QImage::Format_ARGB32)
        return;
    if (target.isEmpty() || source.width() > maxSourceSide || source.height() > maxSourceSide
        || target.width() > source.width() || target.height() > source.height())
        return;
    channels = format == QImage::Format_Grayscale8 ? 1 : 4;
    identity = source == target;
    premultiply = format == QImage::Format_ARGB32 && !identity;
    result = QImage(target, premultiply ? QImage::Format_ARGB32_Premultiplied : format);
    if (result.isNull())
        return;
    result.fill(0);
    if (format == QImage::Format_RGB32)
        result.fill(Qt::black);
    if (identity)
        return;

    const qint64 sw = source.width();
    const qint64 tw = target.width();
    spans.resize(size_t(tw));
    for (qint64 x = 0; x < tw; ++x) {
        const qint64 begin = x * sw;
        const qint64 end = begin + sw;
        Span &span = spans[size_t(x)];
        span.first = int(begin / tw);
        span.last = int((end - 1) / tw);
        if (span.first == span.last) {
            span.firstWeight = quint32(sw);
        } else {
            span.firstWeight = quint32((span.first + 1) * tw - begin);
            span.lastWeight = quint32(end - span.last * tw);
        }
    }
    if (premultiply)
        premultiplied.resize(size_t(sw));
    previous.resize(size_t(sw) * (channels == 1 ? 1 : 4));
    rowSums.resize(size_t(tw * channels));
    sums.assign(size_t(tw * channels), 0);
}

void BandScaler::addRow(const void *row)
{
    if (!isValid() || added >= source.height())
        return;
    const int sourceRow = added++;
    if (identity) {
        const int y = order == Order::TopDown ? sourceRow : target.height() - 1 - sourceRow;
        std::memcpy(result.scanLine(y), row, size_t(source.width()) * size_t(channels == 1 ? 1 : 4));
        return;
    }

    // A row like the one before sums alike: flat areas, and the files of a
    // few bytes that declare gigabytes of them, cost a comparison a row.
    const size_t rowBytes = previous.size();
    if (sourceRow == 0 || std::memcmp(row, previous.data(), rowBytes) != 0) {
        std::memcpy(previous.data(), row, rowBytes);
        const auto *bytes = static_cast<const uchar *>(row);
        if (premultiply) {
            const auto *pixels = static_cast<const QRgb *>(row);
            for (int i = 0; i < source.width(); ++i)
                premultiplied[size_t(i)] = qPremultiply(pixels[i]);
            bytes = reinterpret_cast<const uchar *>(premultiplied.data());
        }
        sumRow(bytes);
    }

    const qint64 th = target.height();
    const qint64 sh = source.height();
    const qint64 rowEnd = (sourceRow + 1) * th;
    const qint64 boundary = (targetRow + 1) * sh;
    if (rowEnd < boundary) {
        addSums(quint64(th));
        return;
    }
    // This row closes the result row: its part below the boundary begins the
    // next one.
    addSums(quint64(th - (rowEnd - boundary)));
    emitRow(targetRow++);
    const quint64 rest = quint64(rowEnd - boundary);
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i] = quint64(rowSums[i]) * rest;
}

// One source row reduced to the result's width: each result pixel's source
// pixels, weighted by how much of each it covers.
void BandScaler::sumRow(const uchar *row)
{
    const auto inner = quint32(target.width());
    if (channels == 1) {
        for (size_t x = 0; x < spans.size(); ++x) {
            const Span &span = spans[x];
            quint32 middle = 0;
            for (int i = span.first + 1; i < span.last; ++i)
                middle += row[i];
            quint32 sum = span.firstWeight * row[span.first] + inner * middle;
            if (span.last > span.first)
                sum += span.lastWeight * row[span.last];
            rowSums[x] = sum;
        }
        return;
    }
    const auto *pixels = reinterpret_cast<const QRgb *>(row);
    for (size_t x = 0; x < spans.size(); ++x) {
        const Span &span = spans[x];
        quint32 middle[4] = {0, 0, 0, 0};
        for (int i = span.first + 1; i < span.last; ++i) {
            const QRgb p = pixels[i];
            middle[0] += p & 0xff;
            middle[1] += (p >> 8) & 0xff;
            middle[2] += (p >> 16) & 0xff;
            middle[3] += p >> 24;
        }
        const QRgb first = pixels[span.first];
        const QRgb last = pixels[span.last];
        for (int c = 0; c < 4; ++c) {
            const int shift = 8 * c;
            quint32 sum = span.firstWeight * ((first >> shift) & 0xff) + inner * middle[c];
            if (span.last > span.first)
                sum += span.lastWeight * ((last >> shift) & 0xff);
            rowSums[4 * x + size_t(c)] = sum;
        }
    }
}

void BandScaler::addSums(quint64 weight)
{
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i] += quint64(rowSums[i]) * weight;
}

void BandScaler::emitRow(int row)
{
    const int y = order == Order::TopDown ? row : target.height() - 1 - row;
    const double scale = 1.0 / (double(source.width()) * double(source.height()));
    const auto value = [&](size_t i) { return quint32(double(sums[i]) * scale + 0.5); };
    if (channels == 1) {
        uchar *line = result.scanLine(y);
        for (size_t x = 0; x < spans.size(); ++x)
            line[x] = uchar(value(x));
        return;
    }
    auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
    const bool opaque = result.format() == QImage::Format_RGB32;
    for (size_t x = 0; x < spans.size(); ++x) {
        const size_t i = 4 * x;
        const quint32 alpha = opaque ? 255 : value(i + 3);
        line[x] = value(i) | (value(i + 1) << 8) | (value(i + 2) << 16) | (alpha << 24);
    }
}
