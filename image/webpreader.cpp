/*
 * Gives the first frame of a WebP at full or reduced size by letting a short-lived WebpFrames do
 * the decoding.
 */
#include "image/webpreader.h"

#include "image/imagemetadata.h"
#include "image/webpframes.h"

bool WebpReader::recognises(QByteArrayView head)
{
    // The four bytes between the two marks hold a size and are not checked. The length test comes
    // first because sliced() needs all 12 bytes.
    return head.size() >= 12 && head.startsWith("RIFF") && head.sliced(8, 4) == "WEBP";
}

std::unique_ptr<FormatReader> WebpReader::open(QByteArrayView data)
{
    const QSize size = WebpFrames::canvasSizeOf(data);
    if (!size.isValid())
        return nullptr;
    return std::unique_ptr<FormatReader>(new WebpReader(data, size));
}

QByteArray WebpReader::iccProfile() const
{
    return readWebpIccProfile(bytes);
}

QImage WebpReader::read(const QSize &)
{
    return firstFrame(canvas);
}

int WebpReader::bytesPerShrunkPixel() const
{
    return WebpFrames::bytesPerShownPixel;
}

QImage WebpReader::readShrunk(const QSize &size)
{
    return firstFrame(size);
}

QImage WebpReader::firstFrame(const QSize &size)
{
    // A fresh WebpFrames for each call starts at the first frame on a transparent canvas.
    WebpFrames frames(bytes, size);
    QImage frame;
    int delay = 0;
    return frames.next(&frame, &delay) ? frame : QImage();
}
