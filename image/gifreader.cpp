/*
 * Reads a GIF's first frame through a GifFrames made anew for each read, so no read depends on
 * where an earlier one left off.
 */
#include "image/gifreader.h"

#include "image/gifframes.h"

bool GifReader::recognises(QByteArrayView head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

std::unique_ptr<FormatReader> GifReader::open(QByteArrayView data)
{
    const QSize size = GifFrames::canvasSizeOf(data);
    if (!size.isValid())
        return nullptr;
    return std::unique_ptr<FormatReader>(new GifReader(data, size));
}

QImage GifReader::read(const QSize &)
{
    return firstFrame(canvas);
}

int GifReader::bytesPerShrunkPixel() const
{
    return ShrunkCanvas::bytesPerShownPixel;
}

QImage GifReader::readShrunk(const QSize &size)
{
    return firstFrame(size);
}

QImage GifReader::firstFrame(const QSize &size)
{
    GifFrames frames(bytes, size);
    // Set before next(), which does the decoding, so that a stop can end the frame between rows.
    frames.setStop(stopFlag());
    QImage frame;
    int delay = 0;
    return frames.next(&frame, &delay) ? frame : QImage();
}
