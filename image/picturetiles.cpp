#include "image/picturetiles.h"

#include "image/imageloader.h"

#include <iterator>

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
    // The file as the reduced picture showed it, or nothing.
    QByteArray bytes;
    if (fileStamp(from.path) == from.stamp) {
        bytes = ImageDecoder(from.path, from.page).fileBytes();
        if (fileStamp(from.path) != from.stamp)
            bytes.clear();
    }
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopRequested) {
        const QRect cells = bytes.isEmpty() ? QRect() : missingCells();
        if (cells.isEmpty()) {
            changed.wait(lock);
            continue;
        }
        making = cells;
        abandonPart = false;
        lock.unlock();
        const QRect area = QRect(cells.topLeft() * side, cells.size() * side) & QRect(QPoint(0, 0), from.shownSize());
        const QImage part = makePart(bytes, area);
        lock.lock();
        making = QRect();
        if (abandonPart)
            continue;
        for (int y = cells.top(); y <= cells.bottom(); ++y)
            for (int x = cells.left(); x <= cells.right(); ++x) {
                const QRect cell = QRect(x * side, y * side, side, side) & area;
                tiles.insert(QPoint(x, y), part.isNull() ? QImage() : part.copy(cell.translated(-area.topLeft())));
            }
        lock.unlock();
        Q_EMIT sig_tilesMade(area);
        lock.lock();
    }
}

// Part `area` of the picture as shown: the upright part beneath it read at
// the rate asked, then turned as the view turns it.
QImage PictureTiles::makePart(const QByteArray &bytes, const QRect &area)
{
    ++readCount;
    const QImageIOHandler::Transformations turn = turnOf(from.rotation);
    const QRect upright = untransformedRect(area, from.size, turn);
    ImageDecoder decoder(bytes, from.page);
    decoder.setStop(&abandonPart);
    const QImage part = decoder.readWindow(from.size, upright);
    if (part.size() != upright.size())
        return QImage();
    return transformedPicture(part, turn).convertToFormat(part.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                                : QImage::Format_RGB32);
}
