/*
 * Plays an animated image held in memory, one frame per call, through the one decoder that open()
 * picks by format. open() also settles the size at which frames are kept, so that large canvases
 * stay within the image budget. Each next() goes through read(), starts the file over while loops
 * remain, and hands out the frame converted to sRGB.
 */
#include "image/animation.h"

#include "image/colorprofile.h"
#include "image/gifframes.h"
#include "image/imageloader.h"
#include "image/webpframes.h"

#ifdef TEMBRISK_HAVE_AVIF
#include "image/aviframes.h"
#else
// Without libavif no AVIF sequence plays; the member stays empty.
class AvifFrames
{
};
#endif

#include <cmath>

namespace {

// The size a canvas is kept at for frames of `frameSize`: that size where
// it is a shrink, the canvas otherwise, and in either case small enough
// for the image budget at `perPixel` bytes a pixel.
QSize shownSize(const QSize &canvas, const QSize &frameSize, int perPixel)
{
    if (!canvas.isValid())
        return QSize();
    // A 1000x800 canvas with a 500x400 frameSize is kept at 500x400; with 2000x1600 it stays
    // 1000x800, never enlarged.
    QSize shown = frameSize.isValid() ? frameSize.boundedTo(canvas) : canvas;
    if (fitsImageBudget(shown, perPixel))
        return shown;
    // Both sides shrink by the square root of the excess: at four times the budget the scale is
    // 0.5.
    const double scale = std::sqrt(double(imageBudgetBytes / perPixel) / (double(shown.width()) * shown.height()));
    shown = QSize(int(shown.width() * scale), int(shown.height() * scale)).expandedTo(QSize(1, 1));
    // Raising a side to 1 can push a very narrow canvas over the budget again, hence the second
    // test; an invalid size makes open() fail.
    return fitsImageBudget(shown, perPixel) ? shown : QSize();
}

} // namespace

bool Animation::plays(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "gif")
        return GifFrames::hasFrames(bytes);
    if (format == "webp")
        return WebpFrames::hasFrames(bytes);
#ifdef TEMBRISK_HAVE_AVIF
    if (format == "avif")
        return AvifFrames::hasFrames(bytes);
#endif
    return false;
}

std::unique_ptr<Animation> Animation::open(const AnimationSource &source, const QSize &frameSize)
{
    if (!plays(source.bytes, source.format))
        return nullptr;
    // Made before its decoder, which is built from the animation's own data member rather than
    // from the caller's source.
    std::unique_ptr<Animation> animation(new Animation(source));
    const QByteArray &bytes = animation->data;
    if (source.format == "gif") {
        const QSize shown = shownSize(GifFrames::canvasSizeOf(bytes), frameSize, ShrunkCanvas::bytesPerShownPixel);
        if (shown.isValid())
            animation->gif = std::make_unique<GifFrames>(bytes, shown);
        return animation->gif && animation->gif->isValid() ? std::move(animation) : nullptr;
    }
#ifdef TEMBRISK_HAVE_AVIF
    if (source.format == "avif") {
        const QSize shown = shownSize(AvifFrames::canvasSizeOf(bytes), frameSize, 4);
        if (shown.isValid())
            animation->avif = std::make_unique<AvifFrames>(bytes, shown);
        return animation->avif && animation->avif->isValid() ? std::move(animation) : nullptr;
    }
#endif
    // Only WebP is left here, since plays() has turned away every other format.
    const QSize shown = shownSize(WebpFrames::canvasSizeOf(bytes), frameSize, WebpFrames::bytesPerShownPixel);
    if (shown.isValid())
        animation->webp = std::make_unique<WebpFrames>(bytes, shown);
    return animation->webp && animation->webp->isValid() ? std::move(animation) : nullptr;
}

Animation::Animation(const AnimationSource &source) : data(source.bytes), profile(source.iccProfile)
{
}

// Defined here, where the decoder classes are complete, as deleting them through unique_ptr
// requires.
Animation::~Animation() = default;

void Animation::rewind()
{
    // Back to zero so that a pass giving no frame ends play in next() instead of rewinding again;
    // the loops left are not reset.
    framesRead = 0;
    if (gif)
        gif->rewind();
    else if (webp)
        webp->rewind();
#ifdef TEMBRISK_HAVE_AVIF
    else
        avif->rewind();
#endif
}

// The next frame of the file, or null at its end.
QImage Animation::read(int *delayMs)
{
    QImage frame;
    bool read = false;
    int loops = 0;
    if (gif) {
        read = gif->next(&frame, delayMs);
        loops = gif->loopCount();
    } else if (webp) {
        read = webp->next(&frame, delayMs);
        loops = webp->loopCount();
    }
#ifdef TEMBRISK_HAVE_AVIF
    else {
        read = avif->next(&frame, delayMs);
        loops = avif->loopCount();
    }
#endif
    if (!read)
        return QImage();
    // A GIF gives its loop count before its first frame.
    if (!loopsKnown) {
        // Taken only once, as a later pass would otherwise refill the count that next() runs down.
        loopsLeft = loops;
        loopsKnown = true;
    }
    return frame;
}

QImage Animation::next(int *delayMs)
{
    int delay = 0;
    QImage frame = read(&delay);
    // The count is of replays: 2 gives three passes in all, 0 a single one, and a negative count
    // never runs out.
    if (frame.isNull() && framesRead > 0 && loopsLeft != 0) {
        if (loopsLeft > 0)
            --loopsLeft;
        rewind();
        frame = read(&delay);
    }
    // A frame over the budget ends play just as the end of the file does, with delayMs left
    // unwritten.
    if (frame.isNull() || !fitsImageBudget(frame.size()))
        return QImage();
    ++framesRead;
    *delayMs = delay < shortestDelayMs ? clampedDelayMs : delay;
    convertToSrgb(&frame, profile);
    return frame;
}
