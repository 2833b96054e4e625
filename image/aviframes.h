#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

struct avifDecoder;

// The pictures of an AVIF sequence, decoded one at a time by libavif and
// scaled to the size shown: memory holds libavif's frame and the one in
// hand, never the sequence. AV1 decodes no smaller than it is coded, so the
// frame's own size counts against the image budget (as AvifReader counts
// it for the first).
//
// Keeps a view of the bytes, which must outlive it. Not thread-safe.
class AvifFrames
{
public:
    // What a pixel of a frame costs at most: libavif's planes (of 16 bits a
    // sample for HDR), its RGB and ours.
    static constexpr int bytesPerFramePixel = 20;

    // The frames' upright size, or an invalid size when `data` is no AVIF
    // that libavif reads.
    static QSize canvasSizeOf(QByteArrayView data);
    // Whether the file holds more than one picture.
    static bool hasFrames(QByteArrayView data);

    // Frames shown at `shown`.
    AvifFrames(QByteArrayView data, const QSize &shown);
    ~AvifFrames();
    AvifFrames(const AvifFrames &) = delete;
    AvifFrames &operator=(const AvifFrames &) = delete;

    bool isValid() const { return decoder != nullptr; }

    // The next frame at the shown size and its delay; false when no frame is
    // left or one fails.
    bool next(QImage *frame, int *delayMs);
    // A sequence plays for ever (libavif here reads no repetition count).
    int loopCount() const { return -1; }
    // Back to before the first frame.
    void rewind();

private:
    avifDecoder *decoder = nullptr;
    QSize shownSize;
};
