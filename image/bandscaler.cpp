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
    if (format != QImage::Format_Grayscale8 && format != QImage::Format_RGB32 && format != QImage::Format_ARGB32
        && format != QImage::Format_RGBA8888)
        return;
    channels = format == QImage::Format_Grayscale8 ? 1 : 4;
    premultiply = format == QImage::Format_ARGB32 && sourceSize != targetSize;
    setUp(premultiply ? QImage::Format_ARGB32_Premultiplied : format);
}

BandScaler::BandScaler(const QSize &sourceSize, const QSize &targetSize, const QList<QRgb> &entries, int indexBits)
    : source(sourceSize), target(targetSize), bits(indexBits)
{
    if ((bits != 1 && bits != 2 && bits != 4) || entries.isEmpty())
        return;
    palette.assign(size_t(1) << bits, 0);
    bool alpha = false;
    for (qsizetype i = 0; i < entries.size() && i < qsizetype(palette.size()); ++i) {
        palette[size_t(i)] = qPremultiply(entries[i]);
        alpha = alpha || qAlpha(entries[i]) != 255;
    }
    alpha = alpha || entries.size() < qsizetype(palette.size());
    // What the pixels from each place to the end of each byte add up to,
    // per channel: at most 8 x 255.
    const int perByte = 8 / bits;
    suffixSums.assign(size_t((perByte + 1) * 256), ByteSum());
    for (int from = perByte - 1; from >= 0; --from)
        for (int byte = 0; byte < 256; ++byte) {
            const QRgb p = palette[size_t((byte >> (8 - bits * (from + 1))) & ((1 << bits) - 1))];
            const ByteSum &after = suffixSums[size_t((from + 1) * 256 + byte)];
            ByteSum &sum = suffixSums[size_t(from * 256 + byte)];
            for (int c = 0; c < 4; ++c)
                sum.channels[c] = quint16(after.channels[c] + ((p >> (8 * c)) & 0xff));
        }
    setUp(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
}

// Makes the result, in `made`, and the spans of its pixels.
void BandScaler::setUp(QImage::Format made)
{
    if (target.isEmpty() || source.width() > maxSourceSide || source.height() > maxSourceSide
        || target.width() > source.width() || target.height() > source.height())
        return;
    identity = source == target;
    madeFormat = made;
    window = QRect(QPoint(0, 0), target);
    rowsEnd = source.height();
    setSpans(0, target.width());
}

// The spans of result columns [first, end), and the source columns they
// need, counted from columnsFrom.
void BandScaler::setSpans(int first, int end)
{
    const qint64 sw = source.width();
    const qint64 tw = target.width();
    const int perByte = bits ? 8 / bits : 1;
    spans.clear();
    if (identity) {
        columnsFrom = first - first % perByte;
        columnCount = end - columnsFrom;
    } else {
        spans.resize(size_t(end - first));
        for (qint64 x = first; x < end; ++x) {
            const qint64 begin = x * sw;
            const qint64 stop = begin + sw;
            Span &span = spans[size_t(x - first)];
            span.first = int(begin / tw);
            span.last = int((stop - 1) / tw);
            if (span.first == span.last) {
                span.firstWeight = quint32(sw);
            } else {
                span.firstWeight = quint32((span.first + 1) * tw - begin);
                span.lastWeight = quint32(stop - span.last * tw);
            }
        }
        columnsFrom = spans.front().first - spans.front().first % perByte;
        columnCount = spans.back().last + 1 - columnsFrom;
        for (Span &span : spans) {
            span.first -= columnsFrom;
            span.last -= columnsFrom;
        }
    }
    previous.resize(bits ? size_t((qint64(columnCount) * bits + 7) / 8)
                         : size_t(columnCount) * (channels == 1 ? 1 : 4));
    if (identity)
        return;
    if (premultiply)
        premultiplied.resize(size_t(columnCount));
    rowSums.resize(spans.size() * size_t(channels));
    sums.assign(spans.size() * size_t(channels), 0);
}

void BandScaler::setWindow(const QRect &wanted)
{
    if (!isValid() || added > 0)
        return;
    window = wanted & QRect(QPoint(0, 0), target);
    if (window.isEmpty())
        return;
    setSpans(window.left(), window.right() + 1);
    // The window's rows counted in the order rows come, and the source rows
    // they cover.
    const qint64 th = target.height();
    const qint64 sh = source.height();
    const qint64 top = order == Order::TopDown ? window.top() : th - 1 - window.bottom();
    const qint64 end = top + window.height();
    rowsFrom = int(top * sh / th);
    rowsEnd = int((end * sh + th - 1) / th);
}

void BandScaler::addRow(const void *row, int rowStart)
{
    addRows(row, 1, rowStart);
}

void BandScaler::addRows(const void *row, qint64 count, int rowStart)
{
    count = qMin<qint64>(count, source.height() - added);
    if (count <= 0 || !makeResult())
        return;
    row = static_cast<const uchar *>(row)
        + (qint64(columnsFrom - rowStart) * (bits ? bits : channels == 1 ? 8 : 32)) / 8;
    // Rows outside the window's are counted, not summed; the result row that
    // the first row needed begins with it.
    const qint64 th = target.height();
    const qint64 sh = source.height();
    if (added < rowsFrom) {
        const qint64 skipped = qMin<qint64>(count, rowsFrom - added);
        added += int(skipped);
        count -= skipped;
        targetRow = int(qint64(added) * th / sh);
    }
    if (added >= rowsEnd) {
        added += int(count);
        return;
    }
    if (count <= 0)
        return;
    if (identity) {
        // Copied, or expanded from packed indices.
        for (; count > 0; --count) {
            const int sourceRow = added++;
            const int y = order == Order::TopDown ? sourceRow : target.height() - 1 - sourceRow;
            if (y < window.top() || y > window.bottom())
                continue;
            uchar *line = result.scanLine(y - window.top());
            if (bits)
                expandPackedRow(static_cast<const uchar *>(row), reinterpret_cast<QRgb *>(line),
                                window.left() - columnsFrom, window.right() + 1 - columnsFrom);
            else
                std::memcpy(line, row, size_t(columnCount) * size_t(channels == 1 ? 1 : 4));
        }
        return;
    }

    // A row like the one before sums alike: flat areas, and the files of a
    // few bytes that declare gigabytes of them, cost a comparison a row.
    const size_t rowBytes = previous.size();
    if (!summed || std::memcmp(row, previous.data(), rowBytes) != 0) {
        std::memcpy(previous.data(), row, rowBytes);
        summed = true;
        const auto *bytes = static_cast<const uchar *>(row);
        if (bits) {
            sumPackedRow(bytes);
        } else if (premultiply) {
            const auto *pixels = static_cast<const QRgb *>(row);
            for (int i = 0; i < columnCount; ++i)
                premultiplied[size_t(i)] = qPremultiply(pixels[i]);
            sumRow(reinterpret_cast<const uchar *>(premultiplied.data()));
        } else {
            sumRow(bytes);
        }
    }

    while (count > 0) {
        // The rows that end inside the result row being summed are weighed
        // at once; the one that closes it, alone.
        const qint64 boundary = (targetRow + 1) * sh;
        const qint64 inside = qMin(count, (boundary - 1) / th - added);
        if (inside > 0) {
            addSums(quint64(th * inside));
            added += int(inside);
            count -= inside;
            continue;
        }
        const qint64 rowEnd = (added + 1) * th;
        ++added;
        --count;
        // This row closes the result row: its part below the boundary
        // begins the next one.
        addSums(quint64(th - (rowEnd - boundary)));
        emitRow(targetRow++);
        const quint64 rest = quint64(rowEnd - boundary);
        for (size_t i = 0; i < sums.size(); ++i)
            sums[i] = quint64(rowSums[i]) * rest;
    }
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
        storeSums(x, pixels[span.first], pixels[span.last], middle);
    }
}

namespace {

// The index of pixel `i` in a row packed `bits` to a pixel.
inline int indexAt(const uchar *row, qint64 i, int bits)
{
    const qint64 bit = i * bits;
    return (row[bit >> 3] >> (8 - bits - (bit & 7))) & ((1 << bits) - 1);
}

} // namespace

// Pixels [first, end) of a row of packed indices.
void BandScaler::expandPackedRow(const uchar *row, QRgb *out, int first, int end) const
{
    for (int i = first; i < end; ++i)
        out[i - first] = palette[size_t(indexAt(row, i, bits))];
}

// As sumRow, from packed indices, in time linear in the row's bytes and the
// result's pixels: a span's inner pixels are the whole bytes between its
// ends and the parts of its end bytes, each looked up once.
void BandScaler::sumPackedRow(const uchar *row)
{
    const int perByte = 8 / bits;
    const int shift = bits == 1 ? 3 : bits == 2 ? 2 : 1;
    // The sums of pixels [from, perByte) of `byte`.
    const auto suffix = [&](int from, int byte) -> const ByteSum & {
        return suffixSums[size_t(from * 256 + byte)];
    };
    for (size_t x = 0; x < spans.size(); ++x) {
        const Span &span = spans[x];
        quint32 middle[4] = {0, 0, 0, 0};
        const qint64 begin = span.first + 1;
        const qint64 end = span.last;
        if (begin < end) {
            const qint64 firstByte = begin >> shift;
            const qint64 lastByte = end >> shift;
            const int from = int(begin & (perByte - 1));
            const int to = int(end & (perByte - 1));
            const int head = row[firstByte];
            const ByteSum &headFrom = suffix(from, head);
            if (firstByte == lastByte) {
                const ByteSum &headTo = suffix(to, head);
                for (int c = 0; c < 4; ++c)
                    middle[c] = quint32(headFrom.channels[c] - headTo.channels[c]);
            } else {
                for (int c = 0; c < 4; ++c)
                    middle[c] = headFrom.channels[c];
                for (qint64 b = firstByte + 1; b < lastByte; ++b) {
                    const ByteSum &whole = suffix(0, row[b]);
                    for (int c = 0; c < 4; ++c)
                        middle[c] += whole.channels[c];
                }
                if (to > 0) {
                    const int tail = row[lastByte];
                    for (int c = 0; c < 4; ++c)
                        middle[c] += quint32(suffix(0, tail).channels[c] - suffix(to, tail).channels[c]);
                }
            }
        }
        storeSums(x, palette[size_t(indexAt(row, span.first, bits))], palette[size_t(indexAt(row, span.last, bits))],
                  middle);
    }
}

// The result is made with the first row, once the window is known: a
// window of a large picture never holds the whole.
bool BandScaler::makeResult()
{
    if (!isValid())
        return false;
    if (!resultMade) {
        resultMade = true;
        result = QImage(window.size(), madeFormat);
        if (!result.isNull())
            result.fill(madeFormat == QImage::Format_RGB32 ? 0xff000000u : 0u);
    }
    return !result.isNull();
}

QImage BandScaler::image()
{
    if (!makeResult())
        return QImage();
    if (!identity && added < source.height() && targetRow < target.height()) {
        emitRow(targetRow++);
        added = source.height();
    }
    return result;
}

// The sums of span `x` of a row of QRgb pixels, from its first and last
// pixels, cut by its edges, and the sums of the pixels between them.
void BandScaler::storeSums(size_t x, QRgb first, QRgb last, const quint32 (&middle)[4])
{
    const Span &span = spans[x];
    const auto inner = quint32(target.width());
    for (int c = 0; c < 4; ++c) {
        const int shift = 8 * c;
        quint32 sum = span.firstWeight * ((first >> shift) & 0xff) + inner * middle[c];
        if (span.last > span.first)
            sum += span.lastWeight * ((last >> shift) & 0xff);
        rowSums[4 * x + size_t(c)] = sum;
    }
}

void BandScaler::addSums(quint64 weight)
{
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i] += quint64(rowSums[i]) * weight;
}

void BandScaler::emitRow(int row)
{
    const int y = (order == Order::TopDown ? row : target.height() - 1 - row) - window.top();
    if (y < 0 || y >= result.height())
        return;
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
