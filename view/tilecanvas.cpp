/*
 * Paints a large picture from tiles, with a reduced picture filling the cells whose tile is not
 * made yet. showTiles sets up the tiles and the widget's size; each paint then tells them what is
 * in view, and each area they report made is painted again. Tiles and the reduced picture count in
 * device pixels, the widget in device-independent ones, so ratio converts between the two.
 */
#include "view/tilecanvas.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

TileCanvas::TileCanvas(QWidget *parent)
    : QWidget(parent)
{
}

TileCanvas::~TileCanvas() = default;

void TileCanvas::showTiles(const QImage &picture, const TileSource &source, qreal pixelRatio)
{
    reduced = picture;
    ratio = pixelRatio > 0 ? pixelRatio : 1.0;
    tiles = std::make_unique<PictureTiles>(source);
    // The area is rounded outward, so that no edge stays stale: at ratio 1.5, device pixel 100
    // lies at 66.7 and the update starts at 66.
    connect(tiles.get(), &PictureTiles::sig_tilesMade, this, [this](const QRect &area) {
        update(QRectF(QRectF(area).topLeft() / ratio, QRectF(area).size() / ratio).toAlignedRect());
    });
    const QSize shown = source.shownSize();
    setFixedSize(int(std::ceil(shown.width() / ratio)), int(std::ceil(shown.height() / ratio)));
    update();
}

void TileCanvas::clear()
{
    // Without tiles isShowing() is false and paintEvent draws nothing; the widget keeps its size
    // and visibility.
    tiles.reset();
    reduced = QImage();
    dimmed = false;
}

void TileCanvas::setDimmed(bool dim)
{
    if (dim == dimmed)
        return;
    dimmed = dim;
    update();
}

// Each cell in the exposed part is its tile where it is made, and the
// reduced picture enlarged where it is not yet.
void TileCanvas::paintEvent(QPaintEvent *event)
{
    if (!tiles)
        return;
    const QSize shown = tiles->source().shownSize();
    const auto devicePixels = [this](const QRect &rect) {
        return QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
    };
    // The whole visible part is asked for, not just the exposed one, which may be a single new
    // tile.
    tiles->want(devicePixels(visibleRegion().boundingRect()));
    const QRect cells = tiles->cellsOf(devicePixels(event->rect()));
    if (cells.isEmpty())
        return;
    QPainter painter(this);
    if (dimmed)
        painter.setOpacity(0.35);
    // Reduced pixels per shown pixel: 1000 over 4000 gives 0.25, so a cell at x 2000 reads from x
    // 500.
    const double across = double(reduced.width()) / shown.width();
    const double down = double(reduced.height()) / shown.height();
    for (int y = cells.top(); y <= cells.bottom(); ++y)
        for (int x = cells.left(); x <= cells.right(); ++x) {
            // Cells in the last column and row are cut at the picture's edge.
            const QRect cell = QRect(x * PictureTiles::side, y * PictureTiles::side, PictureTiles::side,
                                     PictureTiles::side)
                & QRect(QPoint(0, 0), shown);
            const QRectF target(QPointF(cell.topLeft()) / ratio, QSizeF(cell.size()) / ratio);
            const QImage tile = tiles->tile(QPoint(x, y));
            // What lies beneath is the view's background: a tile with
            // alpha is drawn over that, not over the reduced picture.
            if (!tile.isNull()) {
                painter.drawImage(target, tile);
            } else if (!reduced.isNull()) {
                painter.drawImage(target, reduced,
                                  QRectF(cell.x() * across, cell.y() * down, cell.width() * across,
                                         cell.height() * down));
            }
        }
}
