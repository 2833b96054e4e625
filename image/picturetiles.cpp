#include "image/picturetiles.h"

#include "image/imageloader.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace {

QImageIOHandler::Transformations turnOf(int rotation)
{
    switch (rotation) {
    case 90:
        return QImageIOHandler::TransformationRotate90;
    case 180:
        return QImageIOHandler::TransformationRotate180;
    case 270:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

// Part `rect` of a picture of `own` size enlarged to `size`, from `source`,
// which holds the picture's pixels from `origin` on (a pixel more on each
// side of the part where the picture has them). A shown pixel's centre lies
// at ((x + 0.5) * own / size) of the picture.
QImage enlargedPart(const QImage &source, const QPoint &origin, const QSize &own, const QSize &size,
                    const QRect &rect)
{
    const QImage from = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage out(rect.size(), QImage::Format_ARGB32_Premultiplied);
    if (from.isNull() || out.isNull())
        return QImage();
    const double kx = double(own.width()) / size.width();
    const double ky = double(own.height()) / size.height();
    const bool squares = size.width() >= 2 * own.width() && size.height() >= 2 * own.height();
    const auto column = [&](qint64 x) { return int(std::clamp<qint64>(x - origin.x(), 0, from.width() - 1)); };
    const auto row = [&](qint64 y) { return int(std::clamp<qint64>(y - origin.y(), 0, from.height() - 1)); };
    for (int y = 0; y < rect.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        const double centreY = (rect.y() + y + 0.5) * ky;
        if (squares) {
            const auto *pixels = reinterpret_cast<const QRgb *>(from.constScanLine(row(qint64(centreY))));
            for (int x = 0; x < rect.width(); ++x)
                line[x] = pixels[column(qint64((rect.x() + x + 0.5) * kx))];
            continue;
        }
        const double sy = centreY - 0.5;
        const double y0 = std::floor(sy);
        const double fy = sy - y0;
        const auto *above = reinterpret_cast<const QRgb *>(from.constScanLine(row(qint64(y0))));
        const auto *below = reinterpret_cast<const QRgb *>(from.constScanLine(row(qint64(y0) + 1)));
        for (int x = 0; x < rect.width(); ++x) {
            const double sx = (rect.x() + x + 0.5) * kx - 0.5;
            const double x0 = std::floor(sx);
            const double fx = sx - x0;
            const int left = column(qint64(x0));
            const int right = column(qint64(x0) + 1);
            QRgb mixed = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const auto channel = [shift](QRgb p) { return double((p >> shift) & 0xff); };
                const double top = channel(above[left]) * (1 - fx) + channel(above[right]) * fx;
                const double bottom = channel(below[left]) * (1 - fx) + channel(below[right]) * fx;
                mixed |= QRgb(std::lround(top * (1 - fy) + bottom * fy)) << shift;
            }
            line[x] = mixed;
        }
    }
    return out;
}

} // namespace

PictureTiles::PictureTiles(const TileSource &source, QObject *parent)
    : QObject(parent), from(source)
{
    worker.start([this] { run(); }, "PictureTiles");
}

PictureTiles::~PictureTiles()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
        abandonPart = true;
    }
    changed.notify_all();
    worker.join();
}

QRect PictureTiles::cellsOf(const QRect &rect) const
{
    const QRect inside = rect & QRect(QPoint(0, 0), from.shownSize());
    if (inside.isEmpty())
        return QRect();
    return QRect(QPoint(inside.left() / side, inside.top() / side),
                 QPoint(inside.right() / side, inside.bottom() / side));
}

void PictureTiles::want(const QRect &shown)
{
    const QRect grid = cellsOf(QRect(QPoint(0, 0), from.shownSize()));
    QRect cells = cellsOf(shown);
    if (!cells.isEmpty())
        cells = cells.adjusted(-1, -1, 1, 1) & grid;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (cells == wanted)
            return;
        wanted = cells;
        const QRect kept = wanted.adjusted(-1, -1, 1, 1);
        for (auto it = tiles.begin(); it != tiles.end();)
            it = kept.contains(it.key()) ? std::next(it) : tiles.erase(it);
        if (!making.isEmpty() && !making.intersects(wanted))
            abandonPart = true;
    }
    changed.notify_all();
}

QImage PictureTiles::tile(const QPoint &cell) const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return tiles.value(cell);
}

int PictureTiles::tilesHeld() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return int(tiles.size());
}

QRect PictureTiles::missingCells() const
{
    QRect missing;
    for (int y = wanted.top(); y <= wanted.bottom(); ++y)
        for (int x = wanted.left(); x <= wanted.right(); ++x)
            if (!tiles.contains(QPoint(x, y)))
                missing |= QRect(x, y, 1, 1);
    return missing;
}

void PictureTiles::run()
{
    // One decoder of the file as the reduced picture showed it, for every
    // part (a PNG's or a JPEG's rows go on from the part before); none where
    // the parts come from the picture held, or the file was rewritten.
    std::unique_ptr<ImageDecoder> decoder;
    if (from.whole.isNull() && fileStamp(from.path) == from.stamp) {
        decoder = std::make_unique<ImageDecoder>(from.path, from.page);
        decoder->setStop(&abandonPart);
        if (fileStamp(from.path) != from.stamp)
            decoder.reset();
    }
    const bool makesParts = !from.whole.isNull() || decoder;
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopRequested) {
        const QRect cells = makesParts ? missingCells() : QRect();
        if (cells.isEmpty()) {
            changed.wait(lock);
            continue;
        }
        making = cells;
        abandonPart = false;
        lock.unlock();
        const QRect area = QRect(cells.topLeft() * side, cells.size() * side) & QRect(QPoint(0, 0), from.shownSize());
        const QImage part = makePart(decoder.get(), area);
        lock.lock();
        making = QRect();
        if (abandonPart)
            continue;
        // Only the cells still near what is wanted are kept.
        const QRect kept = wanted.adjusted(-1, -1, 1, 1);
        for (int y = cells.top(); y <= cells.bottom(); ++y)
            for (int x = cells.left(); x <= cells.right(); ++x) {
                if (!kept.contains(QPoint(x, y)))
                    continue;
                const QRect cell = QRect(x * side, y * side, side, side) & area;
                tiles.insert(QPoint(x, y), part.isNull() ? QImage() : part.copy(cell.translated(-area.topLeft())));
            }
        lock.unlock();
        Q_EMIT sig_tilesMade(area);
        lock.lock();
    }
}

// Part `area` of the picture as shown: the upright part beneath it made at
// the rate asked, then turned as the view turns it.
QImage PictureTiles::makePart(ImageDecoder *decoder, const QRect &area)
{
    ++partCount;
    const QImageIOHandler::Transformations turn = turnOf(from.rotation);
    const QRect upright = untransformedRect(area, from.size, turn);
    const QImage part = readPart(decoder, from.size, upright);
    if (part.size() != upright.size())
        return QImage();
    return transformedPicture(part, turn).convertToFormat(part.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                                : QImage::Format_RGB32);
}

// Part `rect` of the upright picture at `size`: read so where the picture
// is not enlarged, enlarged from its pixels beneath where it is (those of
// the picture held, when there is one: then `decoder` is null).
QImage PictureTiles::readPart(ImageDecoder *decoder, const QSize &size, const QRect &rect)
{
    const QSize own = from.pictureSize;
    if (size.width() <= own.width() && size.height() <= own.height())
        return decoder->readWindow(size, rect);
    const double kx = double(own.width()) / size.width();
    const double ky = double(own.height()) / size.height();
    const QPoint topLeft(int(std::floor(rect.left() * kx)) - 1, int(std::floor(rect.top() * ky)) - 1);
    const QPoint bottomRight(int(std::ceil((rect.right() + 1) * kx)), int(std::ceil((rect.bottom() + 1) * ky)));
    const QRect beneath = QRect(topLeft, bottomRight) & QRect(QPoint(0, 0), own);
    const QImage source = from.whole.isNull() ? decoder->readWindow(own, beneath) : from.whole.copy(beneath);
    if (source.size() != beneath.size())
        return QImage();
    return enlargedPart(source, beneath.topLeft(), own, size, rect);
}
