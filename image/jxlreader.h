#pragma once

#include "image/formatreader.h"

#include "image/hdrtonemap.h"

#include <jxl/decode.h>

#include <optional>

// JPEG XL through libjxl, on every core. The first frame is decoded,
// upright (the library applies the file's orientation). Lossy pictures are
// delivered in sRGB by the library itself; others keep their own space,
// described by the ICC profile the library gives for the decoded pixels.
// Colour whose original encoding is PQ or HLG is delivered in that signal,
// 16 bits a sample, and toned for the screen (see HdrToneMap).
//
// The first frame shown is the composite of every layer up to it, which the
// library decodes in full, at a cost linear in the layers' pixels: a file of
// a few kilobytes can stack hundreds of them. A file whose first frame has
// more than maxLayers layers, or layers of more than maxLayerCanvases times
// the canvas's pixels, is refused before any pixel is decoded; the worst
// case is then maxLayerCanvases pictures of the size the budget allows.
class JxlReader : public FormatReader
{
public:
    static constexpr int maxLayers = 256;
    static constexpr int maxLayerCanvases = 16;

    static bool recognises(QByteArrayView data);
    static std::unique_ptr<FormatReader> open(QByteArrayView data);

    ~JxlReader() override;
    QSize size() const override { return upright; }
    QByteArray iccProfile() const override { return profile; }
    // libjxl's own buffers, and for HDR the 16-bit samples it gives as well.
    int bytesPerPixel() const override { return hdr ? 28 : 16; }
    QImage read(const QSize &atLeast) override;

private:
    JxlReader() = default;
    bool readHeader(QByteArrayView data);
    bool firstFrameBounded(QByteArrayView data) const;
    QImage readHdr();

    QByteArrayView input; // the file, kept by the caller
    JxlDecoder *decoder = nullptr;
    void *runner = nullptr;
    QSize upright;
    bool gray = false;
    bool alpha = false;
    QByteArray profile;
    JxlBasicInfo basicInfo = {};
    std::optional<HdrSignal> hdr;
};
