#pragma once

#include "image/formatreader.h"

#include <jxl/decode.h>

// JPEG XL through libjxl, on every core. The first frame is decoded,
// upright (the library applies the file's orientation). Lossy pictures are
// delivered in sRGB by the library itself; others keep their own space,
// described by the ICC profile the library gives for the decoded pixels.
class JxlReader : public FormatReader
{
public:
    static bool recognises(QByteArrayView data);
    static std::unique_ptr<FormatReader> open(QByteArrayView data);

    ~JxlReader() override;
    QSize size() const override { return upright; }
    QByteArray iccProfile() const override { return profile; }
    int bytesPerPixel() const override { return 16; }
    QImage read(const QSize &atLeast) override;

private:
    JxlReader() = default;
    bool readHeader(QByteArrayView data);

    JxlDecoder *decoder = nullptr;
    void *runner = nullptr;
    QSize upright;
    bool gray = false;
    bool alpha = false;
    QByteArray profile;
};
