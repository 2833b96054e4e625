#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QRect>
#include <QSize>

struct WebPDemuxer;

// The frames of a WebP (a still picture is one frame), each decoded by
// libwebp straight to the size it takes on a canvas kept at the size shown:
// whatever canvas the file declares, memory holds the shown canvas, one
// frame at its shown size and what libwebp needs to decode it (a lossless
// frame is decoded whole inside libwebp, so a frame's own pixels must fit
// the image budget).
//
// Frames are composed as the format says: blended over the canvas or put in
// place of what is there, and their area cleared to transparent after them
// where they ask for it. A frame's edges are rounded to the shown canvas's
// pixels.
//
// Keeps a view of the bytes, which must outlive it. Not thread-safe.
class WebpFrames
{
public:
    // What a pixel of the shown canvas costs at most: the canvas and the
    // frame decoded at that size.
    static constexpr int bytesPerShownPixel = 8;

    // The canvas, or an invalid size when `data` is no WebP that libwebp
    // reads.
    static QSize canvasSizeOf(QByteArrayView data);
    // Whether the file holds more than one frame.
    static bool hasFrames(QByteArrayView data);

    // Frames drawn on a canvas shown at `shown`, no larger than the canvas
    // along either side.
    WebpFrames(QByteArrayView data, const QSize &shown);
    ~WebpFrames();
    WebpFrames(const WebpFrames &) = delete;
    WebpFrames &operator=(const WebpFrames &) = delete;

    bool isValid() const { return demuxer && !canvas.isNull(); }

    // The canvas with the next frame drawn, premultiplied ARGB at the shown
    // size, and its delay; false when no frame is left or one fails.
    bool next(QImage *frame, int *delayMs);
    // How often the animation plays again after it has played once: -1 for
    // ever.
    int loopCount() const;
    // Back to before the first frame, the canvas cleared.
    void rewind();

private:
    QRect shownRect(int x, int y, int width, int height) const;

    QByteArrayView bytes;
    WebPDemuxer *demuxer = nullptr;
    QSize canvasSize;
    QImage canvas;
    int frameNumber = 0; // of the frame shown; 0 before the first
    QRect clearBeforeNext;
};
