#pragma once

#include "image/formatreader.h"

#include <memory>

class LibRaw;

// Camera RAW files through LibRaw. A RAW file usually holds a JPEG (or
// bitmap) preview the camera made: whenever it covers the size asked it is
// what is shown, decoded as any JPEG is (reduced by eighths on the way) and
// turned by the RAW's own orientation, in the preview's colours (sRGB).
// Otherwise the raw data is developed: at half size when that covers the
// size asked, whole otherwise (at half size as a draft first, where drafts
// are allowed), with the camera's white balance, into sRGB.
//
// The picture's size is the developed one. Developing is bounded: LibRaw may
// take no more memory than the image budget, and gives up when the read is
// stopped or has taken more than developLimitMs.
class RawReader : public FormatReader
{
public:
    static constexpr int developLimitMs = 10000;

    // Whether the first bytes are those of a container RAW files come in
    // (TIFF, and the RAW formats' own signatures); LibRaw decides.
    static bool recognises(QByteArrayView data);
    // Null when LibRaw finds no camera RAW in `data` (a plain TIFF, say).
    static std::unique_ptr<FormatReader> open(QByteArrayView data);

    ~RawReader() override;
    QSize size() const override;
    // LibRaw's raw data and its four channels of 16 bits, and ours.
    int bytesPerPixel() const override { return 14; }
    QImage read(const QSize &atLeast) override;
    // The preview stands in at smaller sizes, whatever the developed size.
    bool shrinksWhileReading() const override { return previewSize.isValid(); }
    QImage readShrunk(const QSize &size) override;
    bool passedBudget() const override { return refused; }

    Rendition rendition() const override { return given; }
    void setDevelopWanted(bool wanted) override { developWanted = wanted; }
    void setDraftAllowed(bool allowed) override { draftAllowed = allowed; }

private:
    RawReader();
    QImage preview(const QSize &atLeast);
    QImage develop(const QSize &atLeast);
    QImage upright(const QImage &image) const;

    std::unique_ptr<LibRaw> raw;
    QSize developedSize; // upright
    QSize previewSize;   // upright; invalid when there is no preview to show
    int flip = 0;        // LibRaw's: 0, 3 (180), 5 (90 counter-clockwise), 6 (90 clockwise)
    bool refused = false;
    Rendition given = Rendition::Developed;
    bool developWanted = false;
    bool draftAllowed = false;
};
