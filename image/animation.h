#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <memory>

class GifFrames;

// What an animation is read from: plain data, which a worker hands to the
// GUI thread, and the player's thread opens (see Animation::open).
struct AnimationSource
{
    QByteArray bytes; // the whole file
    QByteArray format;
    QByteArray iccProfile;

    bool isNull() const { return bytes.isEmpty(); }
};

// The frames of an animated GIF or WebP, decoded one at a time as they are
// shown: memory holds a canvas and the frame in hand, never the whole
// animation. A GIF's canvas is kept at the size the frames are shown at
// (see GifFrames); Qt's WebP reader keeps it at the size the file declares.
// Frames come upright and in sRGB, like every picture.
//
// Not thread-safe; one thread plays it.
class Animation
{
public:
    // Frames shorter than this are shown this long, as browsers do: files
    // that say 0 or 10 ms mean "as fast as the viewer likes".
    static constexpr int shortestDelayMs = 20;
    static constexpr int clampedDelayMs = 100;

    // Whether `bytes`, in `format` ("gif" or "webp"), hold more than one
    // frame; read without decoding a GIF's pixels.
    static bool plays(const QByteArray &bytes, const QByteArray &format);

    // The animation of `source`, or null when it holds a single frame. A
    // GIF's frames come at `frameSize` where it is no larger than the
    // canvas (smaller, where even that canvas would be beyond the image
    // budget); other frames, and GIF frames for a larger or invalid size,
    // come as large as the canvas.
    static std::unique_ptr<Animation> open(const AnimationSource &source, const QSize &frameSize = QSize());
    ~Animation();

    // The next frame, and in `delayMs` how long to show it; the first call
    // gives the first frame. After the last frame the animation starts over
    // as often as the file says; a null image when it is over.
    QImage next(int *delayMs);

private:
    explicit Animation(const AnimationSource &source);
    QImage read(int *delayMs);
    void rewind();

    QByteArray data;
    QByteArray readerFormat;
    QByteArray profile;
    std::unique_ptr<GifFrames> gif;
    QBuffer buffer;
    std::unique_ptr<QImageReader> reader;
    int loopsLeft = 0; // -1: for ever
    bool loopsKnown = false;
    int framesRead = 0;
};
