#pragma once

#include <QImage>

#include <array>
#include <vector>

// What the samples of a high-dynamic-range picture stand for.
struct HdrSignal
{
    enum class Transfer {
        Pq, // SMPTE ST 2084: absolute light, up to 10,000 cd/m²
        Hlg // ARIB STD-B67: relative, shown here as on a 1,000 cd/m² display
    };
    Transfer transfer = Transfer::Pq;
    // The x, y chromaticities of red, green, blue and white (BT.2020's when
    // the file says none).
    std::array<double, 8> primaries = {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0.3127, 0.3290};
    // The brightest the content reaches, in cd/m², as its metadata says (0:
    // not said; absurd values are bounded).
    double peakNits = 0;
};

// Tones a PQ or HLG picture for a screen of standard range in sRGB: light up
// to half of HDR reference white (203 cd/m², BT.2408) is shown as a picture
// of standard range shows it (mid-tones keep their values), and the light
// above is rolled off smoothly (an extended Reinhard curve on the largest
// of the three channels, so that hues hold) to reach white at the content's
// peak, so that no highlight below the peak is clipped. Colours are taken
// from the file's primaries to sRGB's in linear light; those outside sRGB
// are clipped.
class HdrToneMap
{
public:
    // For samples of `bits` significant bits (the low ones of 16).
    HdrToneMap(const HdrSignal &signal, int bits);

    // Rows of `channels` (3, or 4 with alpha) 16-bit samples per pixel, as
    // stored in memory on this machine, `stride` bytes apart; null when the
    // picture cannot be made.
    QImage map(const quint16 *samples, int width, int height, qsizetype stride, int channels) const;

    static constexpr double referenceWhiteNits = 203;

private:
    double peak; // relative to reference white (0: the picture's brightest)
    HdrSignal::Transfer transfer;
    std::array<float, 9> toSrgb;  // file primaries to sRGB's, linear light
    std::array<float, 3> lumaRow; // luminance of the file's primaries (HLG's system gamma)
    std::vector<float> decoded;   // per code: light relative to reference white (PQ), or scene light (HLG)
};
