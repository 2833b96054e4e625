/*
 * Steps through a sequence with one libavif decoder, which the constructor opens and next()
 * advances. Each picture passes through avifPicture() and is then scaled. A sequence over the
 * image budget keeps no decoder, so isValid() has to hold before next() or rewind() is called.
 */
#include "image/aviframes.h"

#include "image/avifreader.h"
#include "image/imageloader.h"

#include <avif/avif.h>

#include <cmath>
#include <memory>

namespace {

struct DecoderDeleter {
    void operator()(avifDecoder *decoder) const { avifDecoderDestroy(decoder); }
};

} // namespace

QSize AvifFrames::canvasSizeOf(QByteArrayView data)
{
    const std::unique_ptr<avifDecoder, DecoderDeleter> decoder(openAvifDecoder(data));
    return decoder ? avifUprightSize(decoder->image) : QSize();
}

bool AvifFrames::hasFrames(QByteArrayView data)
{
    const std::unique_ptr<avifDecoder, DecoderDeleter> decoder(openAvifDecoder(data));
    return decoder && decoder->imageCount > 1;
}

AvifFrames::AvifFrames(QByteArrayView data, const QSize &shown) : decoder(openAvifDecoder(data)), shownSize(shown)
{
    if (decoder && !fitsImageBudget(avifUprightSize(decoder->image), bytesPerFramePixel)) {
        avifDecoderDestroy(decoder);
        decoder = nullptr;
    }
}

AvifFrames::~AvifFrames()
{
    if (decoder)
        avifDecoderDestroy(decoder);
}

// libavif gives the duration in seconds: 0.04 becomes 40 ms, and more than 60 s is cut to 60000
// ms.
bool AvifFrames::next(QImage *frame, int *delayMs)
{
    if (avifDecoderNextImage(decoder) != AVIF_RESULT_OK)
        return false;
    const QImage picture = avifPicture(decoder->image);
    if (picture.isNull())
        return false;
    *frame = scalePicture(picture, shownSize.isValid() ? shownSize : picture.size());
    *delayMs = int(std::lround(std::clamp(decoder->imageTiming.duration, 0.0, 60.0) * 1000));
    return true;
}

void AvifFrames::rewind()
{
    avifDecoderReset(decoder);
}
