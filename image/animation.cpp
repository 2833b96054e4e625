#include "image/animation.h"

#include "image/colorprofile.h"
#include "image/gifframes.h"
#include "image/imageloader.h"
#include "image/shrunkcanvas.h"

#include <cmath>

namespace {

// The size a GIF's canvas is kept at for frames of `frameSize`: that size
// where it is a shrink, the canvas otherwise, and in either case small
// enough for the image budget.
QSize gifShownSize(const QSize &canvas, const QSize &frameSize)
{
    QSize shown = frameSize.isValid() ? frameSize.boundedTo(canvas) : canvas;
    const int perPixel = ShrunkCanvas::bytesPerShownPixel;
    if (fitsImageBudget(shown, perPixel))
        return shown;
    const double scale = std::sqrt(double(imageBudgetBytes / perPixel) / (double(shown.width()) * shown.height()));
    shown = QSize(int(shown.width() * scale), int(shown.height() * scale)).expandedTo(QSize(1, 1));
    return fitsImageBudget(shown, perPixel) ? shown : QSize();
}

} // namespace

bool Animation::plays(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "gif")
        return GifFrames::hasFrames(bytes);
    if (format != "webp")
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    return reader.supportsAnimation() && reader.imageCount() != 1;
}

std::unique_ptr<Animation> Animation::open(const AnimationSource &source, const QSize &frameSize)
{
    if (!plays(source.bytes, source.format))
        return nullptr;
    std::unique_ptr<Animation> animation(new Animation(source));
    if (source.format == "gif") {
        const QSize shown = gifShownSize(GifFrames::canvasSizeOf(animation->data), frameSize);
        if (!shown.isValid())
            return nullptr;
        animation->gif = std::make_unique<GifFrames>(animation->data, shown);
        if (!animation->gif->isValid())
            return nullptr;
        return animation;
    }
    animation->rewind();
    // Qt counts the repeats after the first showing; -1 is for ever.
    animation->loopsLeft = animation->reader->loopCount();
    return animation;
}

Animation::Animation(const AnimationSource &source)
    : data(source.bytes), readerFormat(source.format), profile(source.iccProfile)
{
}

Animation::~Animation() = default;

void Animation::rewind()
{
    framesRead = 0;
    if (gif) {
        gif->rewind();
        return;
    }
    reader.reset();
    buffer.close();
    buffer.setBuffer(&data);
    buffer.open(QIODevice::ReadOnly);
    reader = std::make_unique<QImageReader>(&buffer, readerFormat);
    reader->setAutoDetectImageFormat(false);
}

// The next frame of the file, or null at its end.
QImage Animation::read(int *delayMs)
{
    QImage frame;
    if (gif) {
        if (!gif->next(&frame, delayMs))
            return QImage();
        // A GIF gives its loop count before its first frame.
        if (!loopsKnown) {
            loopsLeft = gif->loopCount();
            loopsKnown = true;
        }
        return frame;
    }
    if (reader->canRead())
        frame = reader->read();
    *delayMs = reader->nextImageDelay();
    return frame;
}

QImage Animation::next(int *delayMs)
{
    int delay = 0;
    QImage frame = read(&delay);
    if (frame.isNull() && framesRead > 0 && loopsLeft != 0) {
        if (loopsLeft > 0)
            --loopsLeft;
        rewind();
        frame = read(&delay);
    }
    if (frame.isNull() || !fitsImageBudget(frame.size()))
        return QImage();
    ++framesRead;
    *delayMs = delay < shortestDelayMs ? clampedDelayMs : delay;
    convertToSrgb(&frame, profile);
    return frame;
}
