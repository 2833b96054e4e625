#pragma once

#include "image/formatreader.h"

struct heif_context;
struct heif_image_handle;

// HEIF (HEVC-coded, as phones save photos) and AVIF (AV1-coded) through
// libheif. The primary image is decoded with its rotation, mirroring and
// cropping applied; an embedded thumbnail serves a reduced decode when it is
// large enough. Colour comes from the ICC profile, or from the nclx primaries;
// a picture whose nclx transfer is PQ or HLG is decoded at its own depth and
// toned for the screen (see HdrToneMap).
//
// A primary picture made of tiles is decoded only when its grid is of the
// size the item declares and every cell is a tile of its own bytes (see
// HeifGrid); a canvas libheif composes otherwise may not exceed that size
// along either side. The worst case is then one picture of the size the
// budget allows, each tile decoded once.
class HeifReader : public FormatReader
{
public:
    static bool recognises(QByteArrayView data);
    static std::unique_ptr<FormatReader> open(QByteArrayView data);
    // "heif" and "avif", for those libheif can decode here.
    static QList<QByteArray> formats();

    ~HeifReader() override;
    QSize size() const override;
    QByteArray iccProfile() const override { return profile; }
    // libheif's planes and its RGB, and ours; twice libheif's for HDR, of
    // 16 bits a sample.
    int bytesPerPixel() const override { return hdr ? 20 : 12; }
    QImage read(const QSize &atLeast) override;

private:
    HeifReader() = default;

    heif_context *context = nullptr;
    heif_image_handle *primary = nullptr;
    QByteArray profile;
    bool hdr = false;
};
