#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <memory>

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

    // The same animation from its first frame, on its own reader: a
    // picture made ahead keeps one that is never played, and the view plays
    // a copy each time it is shown.
    std::unique_ptr<Animation> restarted() const { return open(data, readerFormat, profile); }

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
