#pragma once

#include "image/formatreader.h"

#include <memory>

#include <QImage>

struct avifDecoder;
struct avifImage;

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
    // "avif" for a sequence of more than one picture (see AvifFrames).
    QByteArray animationFormat() const override;

private:
    AvifReader() = default;

    avifDecoder *decoder = nullptr;
    QSize stored; // as coded, before cropping and turning
    QByteArray profile;
    bool hdr = false;
};

// libavif's decoder over `data` (which must outlive it), parsed, with the
// limits and threads AvifReader uses; null when libavif does not take the
// file or its grid repeats tiles. Free it with avifDecoderDestroy().
avifDecoder *openAvifDecoder(QByteArrayView data);

// A decoded picture (a sequence's frame) as it is meant to be seen: 8-bit
// RGB(A), toned where it is PQ or HLG, cropped, turned and mirrored as its
// boxes say; null when it cannot be converted.
QImage avifPicture(const avifImage *image);
// The size avifPicture() gives.
QSize avifUprightSize(const avifImage *image);
