#pragma once

#include <QImage>
#include <QWidget>

#include <memory>

#include "image/picturetiles.h"

// Draws a picture too large to make whole at the rate shown: its reduced
// picture enlarged to the size shown, and over it the tiles made so far at
// the rate asked (see PictureTiles). Each paint tells the tiles which part
// is in view, so that they follow the scrolling; each tile made is drawn as
// it comes.
class TileCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit TileCanvas(QWidget *parent = nullptr);
    ~TileCanvas() override;

    // Shows `source` over `reduced` (turned as the view turns it) at the
    // device pixel ratio `ratio`, taking the widget's size from it.
    void showTiles(const QImage &reduced, const TileSource &source, qreal ratio);
    void clear();
    bool isShowing() const { return bool(tiles); }
    // The reduced picture beneath the tiles, turned as shown.
    const QImage &reducedPicture() const { return reduced; }
    // Drawn faint while the next picture is awaited. (An effect would draw
    // the whole canvas, of the picture's full size, into a pixmap first.)
    void setDimmed(bool dimmed);
    bool isDimmed() const { return dimmed; }
    // The tiles shown (null when none), for tests.
    const PictureTiles *shownTiles() const { return tiles.get(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage reduced;
    std::unique_ptr<PictureTiles> tiles;
    qreal ratio = 1.0;
    bool dimmed = false;
};
