#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <memory>

class AvifFrames;
class GifFrames;
class WebpFrames;

// What an animation is read from: plain data, which a worker hands to the
// GUI thread, and the player's thread opens (see Animation::open).
struct AnimationSource
{
    QByteArray bytes; // the whole file
    QByteArray format;
    QByteArray iccProfile;

    bool isNull() const { return bytes.isEmpty(); }
};

// The frames of an animated GIF or WebP, or of an AVIF sequence, decoded
// one at a time as they are shown: memory holds a canvas and the frame in
// hand, never the whole animation, and the canvas is kept at the size the
// frames are shown at (see GifFrames, WebpFrames and AvifFrames). Frames
// come upright and in sRGB, like every picture.
//
// Not thread-safe; one thread plays it.
class Animation
{
public:
    // Frames shorter than this are shown this long, as browsers do: files
    // that say 0 or 10 ms mean "as fast as the viewer likes".
    static constexpr int shortestDelayMs = 20;
    static constexpr int clampedDelayMs = 100;

    // Whether `bytes`, in `format` ("gif", "webp" or "avif"), hold more
    // than one frame; read without decoding a pixel.
    static bool plays(const QByteArray &bytes, const QByteArray &format);

    // The animation of `source`, or null when it holds a single frame. Its
    // frames come at `frameSize` where that is no larger than the canvas
    // (smaller, where even that would be beyond the image budget), and as
    // large as the canvas for a larger or invalid size.
    static std::unique_ptr<Animation> open(const AnimationSource &source, const QSize &frameSize = QSize());
    ~Animation();

    // The next frame, and in `delayMs` how long to show it; the first call
    // gives the first frame. After the last frame the animation starts over
    // as often as the file says; a null image when it is over.
    QImage next(int *delayMs);
    // The place of the frame next() gave last in its pass, from 1.
    int frameNumber() const { return framesRead; }

private:
    explicit Animation(const AnimationSource &source);
    QImage read(int *delayMs);
    void rewind();

    QByteArray data;
    QByteArray profile;
    std::unique_ptr<GifFrames> gif; // one of the three
    std::unique_ptr<WebpFrames> webp;
    std::unique_ptr<AvifFrames> avif;
    int loopsLeft = 0; // -1: for ever
    bool loopsKnown = false;
    int framesRead = 0;
};
