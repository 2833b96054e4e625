#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include "image/backgroundthread.h"
#include "image/filestamp.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

class ImageDecoder;

// A picture too large to make whole at the rate it is shown at (beyond the
// image budget, a side beyond the largest image, or enlarged far beyond any
// view): the view shows it reduced (or at its own size, when it is
// enlarged), and over that the parts in view at the rate asked, made as it
// scrolls (see PictureTiles). Null for every other picture.
struct TileSource
{
    QString path;
    int page = 0;
    FileStamp stamp; // the file's, when the reduced picture was made
    QSize size; // upright, at the rate asked
    int rotation = 0; // the view's, clockwise: 0, 90, 180 or 270
    QSize pictureSize; // upright, the picture's own
    // The picture at its own size, upright, where it fits the image budget
    // and is shown enlarged: its parts are enlarged from it, and the file is
    // not read again. Null otherwise.
    QImage whole;

    bool isNull() const { return size.isEmpty(); }
    // The size shown, turned by the rotation.
    QSize shownSize() const { return rotation == 90 || rotation == 270 ? size.transposed() : size; }
};

// Makes the tiles of a TileSource on a background thread of its own (see
// BackgroundThread): square parts of the picture as shown, `side` device
// pixels on a side, on a grid from the picture's top left corner.
//
// The view says which part of the picture it shows (want()); the worker
// makes the tiles of that part and of one tile around it that are not made
// yet, all in one read of the file (ImageDecoder::readWindow: only the rows
// down to them are read, and only that part is held; a PNG's or a JPEG's
// rows go on from the part before when the view moves down), most recently
// wanted first. Enlarged, a part is made from the picture's pixels beneath it, at
// its own size: interpolated up to twice the size, pixel squares from there
// on, as a picture made whole is; each shown pixel depends on its place
// alone, so tiles meet without a seam. Tiles that are no longer near what
// is wanted are dropped, so what is held follows the size of the view,
// never the picture's.
//
// What crosses threads: the wanted area and the tiles (under one mutex),
// the stop flag, and sig_tilesMade(), queued to the GUI thread. The file is
// read once, by the worker, and only while it still has the stamp the
// reduced picture was made with: a file rewritten since gives no tiles (the
// view is told of the rewrite and makes its picture again). The destructor
// abandons the part in hand and waits for the worker.
class PictureTiles : public QObject
{
    Q_OBJECT

public:
    static constexpr int side = 512;

    explicit PictureTiles(const TileSource &source, QObject *parent = nullptr);
    ~PictureTiles() override;

    const TileSource &source() const { return from; }
    // The part of the picture the view shows, in device pixels of the
    // picture as shown.
    void want(const QRect &shown);
    // The tile of grid cell `cell` (column, row); null while it is not made,
    // or where the file gave nothing there.
    QImage tile(const QPoint &cell) const;
    // The grid cells that cover `rect` of the picture shown.
    QRect cellsOf(const QRect &rect) const;
    // Parts made so far (each one decode, or one enlargement of the picture
    // held), and tiles held (for tests).
    int partsMade() const { return partCount; }
    int tilesHeld() const;

Q_SIGNALS:
    // The tiles of `area` (device pixels of the picture shown) were made.
    void sig_tilesMade(const QRect &area);

private:
    void run();
    // The cells near the wanted area that are still to be made, as one
    // rectangle of cells; empty when there are none. With the mutex held.
    QRect missingCells() const;
    QImage makePart(ImageDecoder *decoder, const QRect &area);
    QImage readPart(ImageDecoder *decoder, const QSize &size, const QRect &rect);

    const TileSource from;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> abandonPart{false};
    std::atomic<int> partCount{0};
    mutable std::mutex mutex; // guards wanted, tiles and making
    std::condition_variable changed;
    QRect wanted; // in cells, the tile around included
    QRect making; // the cells in hand
    // Made tiles by cell; a null image where the file gave nothing.
    QHash<QPoint, QImage> tiles;
    BackgroundThread worker;
};
