#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

#include <array>
#include <vector>

// An animation's canvas kept at the size it is shown at rather than the size
// its file declares, so that a canvas of gigapixels costs what the view
// shows. Frames are layers of palette indices drawn over part of the canvas.
//
// Each layer is shrunk by area averaging (as BandScaler does: a pixel of
// the result is the average of the source area it covers, colours
// premultiplied) and drawn over the canvas with its coverage as alpha. Where
// a pixel of the shown canvas lies wholly inside or outside a layer's opaque
// pixels this is the canvas composed at full size and then shrunk; at a
// layer's edges the canvas beneath is taken as even over the pixel. A layer
// whose rows come in order is summed two shown rows at a time, each drawn
// as soon as its rows are in; rows in any other order (GIF stores some
// interlaced) are summed in a buffer of four floats for each pixel of the
// shown canvas the layer touches: bytesPerShownPixel counts it.
//
// Not thread-safe; one thread draws and reads.
class ShrunkCanvas
{
public:
    // What a pixel of the shown canvas costs at most while a layer is
    // summed: the canvas, the layer's sums and a saved canvas.
    static constexpr int bytesPerShownPixel = 4 + 16 + 4;

    // A transparent canvas of `canvas` pixels shown at `shown` (no larger
    // along either side; equal sizes draw pixel for pixel).
    ShrunkCanvas(const QSize &canvas, const QSize &shown);

    bool isValid() const { return !shownCanvas.isNull(); }
    QSize canvasSize() const { return canvas; }

    // A layer over `rect` of the canvas (it may reach outside; what does is
    // cut off), whose rows index `palette` (premultiplied; a transparent entry
    // leaves the canvas be). Give its rows, each rect.width() indices, from
    // the top when `rowsInOrder`, then end it; rows never given leave the
    // canvas as it was there.
    void beginLayer(const QRect &rect, const std::array<QRgb, 256> &palette, bool rowsInOrder);
    void addLayerRow(int y, const uchar *indices);
    void endLayer();

    // Clears `rect` of the canvas to transparent.
    void clear(const QRect &rect);

    // The canvas at the shown size, premultiplied ARGB.
    const QImage &image() const { return shownCanvas; }
    // Puts back a canvas image() gave before.
    void restore(const QImage &saved) { shownCanvas = saved; }

private:
    struct Cover {
        int first = 0; // the first shown pixel a range of canvas pixels touches
        int count = 0;
        std::vector<float> weights; // of each of those shown pixels: how much of it the range covers
    };
    Cover coverOf(int begin, int end, int canvasSide, int shownSide) const;
    void sumRow(const uchar *indices);
    void drawRow(int row, const float *layerRow);
    void drawHeldRow();

    QSize canvas;
    QSize shown;
    QImage shownCanvas;
    bool identity = false;

    QRect layer; // cut to the canvas
    int layerLeft = 0; // where the layer's rows begin, in canvas pixels
    std::array<QRgb, 256> colours{};
    Cover across;
    Cover down;
    // The layer, shrunk: four channels a pixel of `across`, for `held` of
    // the shown rows of `down` from `firstHeld` on.
    std::vector<float> sums;
    int held = 0;
    int firstHeld = 0;
    bool inOrder = false;
    std::vector<quint32> rowSums; // one row reduced across, four channels a pixel
    std::vector<uchar> previousRow;
    bool hasPreviousRow = false;
};
