#include "image/animation.h"

#include "image/colorprofile.h"
#include "image/imageloader.h"

std::unique_ptr<Animation> Animation::open(const QByteArray &bytes, const QByteArray &format,
                                           const QByteArray &iccProfile)
{
    if (format != "gif" && format != "webp")
        return nullptr;
    std::unique_ptr<Animation> animation(new Animation(bytes, format, iccProfile));
    if (!animation->reader->supportsAnimation() || animation->reader->imageCount() == 1)
        return nullptr;
    // Qt counts the repeats after the first showing; -1 is for ever.
    animation->loopsLeft = animation->reader->loopCount();
    return animation;
}

Animation::Animation(const QByteArray &bytes, const QByteArray &format, const QByteArray &iccProfile)
    : data(bytes), readerFormat(format), profile(iccProfile)
{
    buffer.setBuffer(&data);
    rewind();
}

void Animation::rewind()
{
    reader.reset();
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    reader = std::make_unique<QImageReader>(&buffer, readerFormat);
    reader->setAutoDetectImageFormat(false);
    framesRead = 0;
}

QImage Animation::next(int *delayMs)
{
    QImage frame;
    if (reader->canRead())
        frame = reader->read();
    if (frame.isNull() && framesRead > 0 && loopsLeft != 0) {
        if (loopsLeft > 0)
            --loopsLeft;
        rewind();
        frame = reader->read();
    }
    if (frame.isNull() || !fitsImageBudget(frame.size()))
        return QImage();
    ++framesRead;
    const int delay = reader->nextImageDelay();
    *delayMs = delay < shortestDelayMs ? clampedDelayMs : delay;
    convertToSrgb(&frame, profile);
    return frame;
}
