#pragma once

#include "image/formatreader.h"

// WebP's first frame (a still picture's only one), as WebpFrames draws it:
// at the size shown, so that an animation declaring a canvas of gigapixels
// costs what is shown. Whether the file plays is for Animation to say
// ("webp").
class WebpReader : public FormatReader
{
public:
    static bool recognises(QByteArrayView head);
    static std::unique_ptr<FormatReader> open(QByteArrayView data);

    QSize size() const override { return canvas; }
    QByteArray iccProfile() const override;
    // The canvas and libwebp's own decode of a frame as large.
    int bytesPerPixel() const override { return 8; }
    QImage read(const QSize &atLeast) override;
    bool shrinksWhileReading() const override { return true; }
    int bytesPerShrunkPixel() const override;
    QImage readShrunk(const QSize &size) override;
    QByteArray animationFormat() const override { return "webp"; }

private:
    WebpReader(QByteArrayView data, const QSize &size) : bytes(data), canvas(size) {}
    QImage firstFrame(const QSize &size);

    QByteArrayView bytes;
    QSize canvas;
};
