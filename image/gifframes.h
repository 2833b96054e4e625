#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include "image/shrunkcanvas.h"

#include <atomic>

struct GifFileType;

// What giflib reads from: the bytes, and how far it has read.
struct GifSource {
    QByteArrayView bytes;
    qint64 position = 0;
};

// The frames of a GIF, read with giflib a row at a time and drawn on a
// canvas kept at the size shown (see ShrunkCanvas): whatever screen the
// file declares, memory holds the shown canvas, the frame's sums at that
// size, one row of the file and, for a frame that asks the canvas back
// after it, one saved canvas.
//
// Frames are composed as browsers do: the canvas starts transparent (the
// file's background colour is not painted), parts of a frame outside the
// canvas are cut off, and a frame's disposal (keep, clear to transparent,
// put back what was under it) takes effect before the next frame is drawn.
// A frame wholly outside the canvas costs no decoding. A frame cut short
// shows the rows it has (one with none is no frame), and ends the
// animation.
//
// Worst case per input byte: GIF's codes give at most 4,096 pixels each, so
// a byte of the file makes at most some 2,700 pixels of frames; each costs a
// look-up and a few additions, a row like the one before a comparison.
//
// Keeps a view of the bytes, which must outlive it. Not thread-safe.
class GifFrames
{
public:
    // The canvas the file declares (its screen; where the screen is empty,
    // what its first frame spans), or an invalid size when `data` is no GIF
    // that giflib opens.
    static QSize canvasSizeOf(QByteArrayView data);
    // Whether the file holds a second frame: read without decoding a pixel.
    static bool hasFrames(QByteArrayView data);

    // Frames drawn on a canvas shown at `shown`, no larger than the canvas
    // along either side.
    GifFrames(QByteArrayView data, const QSize &shown);
    ~GifFrames();
    GifFrames(const GifFrames &) = delete;
    GifFrames &operator=(const GifFrames &) = delete;

    bool isValid() const { return gif && canvas.isValid(); }

    // The canvas with the next frame drawn, premultiplied ARGB at the shown
    // size, and in `delayMs` the frame's delay as the file gives it; false
    // when no frame is left or the file breaks before one.
    bool next(QImage *frame, int *delayMs);
    // How often the animation plays again after it has played once, as read
    // so far (it is given before the first frame): -1 for ever.
    int loopCount() const { return loops; }
    // Back to before the first frame, the canvas cleared.
    void rewind();

    // A flag that, once set, ends the frame being read after its row.
    void setStop(const std::atomic<bool> *flag) { stop = flag; }

private:
    void open();
    void close();
    void readExtension();
    bool drawFrame(int *rows);
    void dispose();

    GifSource source;
    QSize shownSize;
    GifFileType *gif = nullptr;
    ShrunkCanvas canvas;
    bool broken = false;
    int loops = 0;
    // The frame to come, from its control extension.
    int delay = 0;
    int transparent = -1;
    int disposal = 0;
    // What the frame shown asks for before the next one is drawn.
    int shownDisposal = 0;
    QRect shownRect;
    QImage underShown;
    const std::atomic<bool> *stop = nullptr;
};
