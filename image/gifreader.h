#pragma once

#include "image/formatreader.h"

// GIF's first frame, as GifFrames draws it: at the size shown, so that a
// file that declares a screen of gigapixels costs what is shown. Whether
// the file plays is for Animation to say ("gif").
class GifReader : public FormatReader
{
public:
    static bool recognises(QByteArrayView head);
    static std::unique_ptr<FormatReader> open(QByteArrayView data);

    QSize size() const override { return canvas; }
    int bytesPerPixel() const override { return 4; }
    QImage read(const QSize &atLeast) override;
    bool shrinksWhileReading() const override { return true; }
    int bytesPerShrunkPixel() const override;
    QImage readShrunk(const QSize &size) override;
    QByteArray animationFormat() const override { return "gif"; }

private:
    GifReader(QByteArrayView data, const QSize &size) : bytes(data), canvas(size) {}
    QImage firstFrame(const QSize &size);

    QByteArrayView bytes;
    QSize canvas;
};
