#pragma once

#include "image/formatreader.h"

#include <memory>

struct avifDecoder;

// AVIF through libavif, which decodes AV1 with dav1d on every core and
// converts to RGB with libyuv: several times faster than through libheif.
// The primary picture (a sequence's first) is decoded, cropped, turned and
// mirrored as its boxes say; colour comes from its ICC profile or its nclx
// primaries, and a PQ or HLG picture is decoded at 16 bits and toned for the
// screen (see HdrToneMap).
//
// A grid picture is decoded only when every cell is a tile of its own bytes
// (see HeifGrid): libavif decodes a tile once per reference. Its size, and
// so the budget, is the grid's.
class AvifReader : public FormatReader
{
public:
    // An AVIF file's brands (the major one or a compatible one).
    static bool recognises(QByteArrayView data);
    static std::unique_ptr<FormatReader> open(QByteArrayView data);

    ~AvifReader() override;
    QSize size() const override;
    QByteArray iccProfile() const override { return profile; }
    // libavif's planes (16 bits a sample for HDR), its RGB and ours.
    int bytesPerPixel() const override { return hdr ? 20 : 12; }
    QImage read(const QSize &atLeast) override;

private:
    AvifReader() = default;

    avifDecoder *decoder = nullptr;
    QSize stored; // as coded, before cropping and turning
    QByteArray profile;
    bool hdr = false;
};
