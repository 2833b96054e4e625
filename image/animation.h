#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <memory>

// What an animation is read from: plain data, which a worker hands to the
// GUI thread, where the animation itself is made (see Animation::open).
struct AnimationSource
{
    QByteArray bytes; // the whole file
    QByteArray format;
    QByteArray iccProfile;

    bool isNull() const { return bytes.isEmpty(); }
};

// The frames of an animated GIF or WebP, decoded one at a time as they are
// shown: memory holds the reader's canvas and the frame in hand, never the
// whole animation. Frames come upright and in sRGB, like every picture.
//
// Not thread-safe; the view plays it on the GUI thread.
class Animation
{
public:
    // Frames shorter than this are shown this long, as browsers do: files
    // that say 0 or 10 ms mean "as fast as the viewer likes".
    static constexpr int shortestDelayMs = 20;
    static constexpr int clampedDelayMs = 100;

    // The animation in `bytes` (a format Qt reads, "gif" or "webp"), or null
    // when it holds a single frame.
    static std::unique_ptr<Animation> open(const QByteArray &bytes, const QByteArray &format,
                                           const QByteArray &iccProfile);

    static std::unique_ptr<Animation> open(const AnimationSource &source)
    {
        return open(source.bytes, source.format, source.iccProfile);
    }

    // The next frame, and in `delayMs` how long to show it; the first call
    // gives the first frame. After the last frame the animation starts over
    // as often as the file says; a null image when it is over.
    QImage next(int *delayMs);

private:
    Animation(const QByteArray &bytes, const QByteArray &format, const QByteArray &iccProfile);
    void rewind();

    QByteArray data;
    QByteArray readerFormat;
    QByteArray profile;
    QBuffer buffer;
    std::unique_ptr<QImageReader> reader;
    int loopsLeft = 0; // -1: for ever
    int framesRead = 0;
};
