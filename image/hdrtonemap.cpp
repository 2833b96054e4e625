#include "image/hdrtonemap.h"

#include "image/backgroundthread.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

constexpr double pqPeakNits = 10000;
constexpr double hlgDisplayNits = 1000;
// Light up to this (relative to reference white) is shown unchanged.
constexpr double knee = 0.5;

// SMPTE ST 2084's electro-optical transfer: a signal of 0..1 as cd/m².
double pqToNits(double signal)
{
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double p = std::pow(signal, 1 / m2);
    return pqPeakNits * std::pow(std::max(p - c1, 0.0) / (c2 - c3 * p), 1 / m1);
}

// ARIB STD-B67's inverse opto-electrical transfer: a signal of 0..1 as scene
// light of 0..1.
double hlgToScene(double signal)
{
    constexpr double a = 0.17883277, b = 1 - 4 * a, c = 0.55991072953;
    return signal <= 0.5 ? signal * signal / 3 : (std::exp((signal - c) / a) + b) / 12;
}

// Light above the knee rolled off to reach 1 at `peak` (both relative to
// reference white): extended Reinhard over what lies above the knee, with
// slope 1 at the knee so that the curve has no corner.
double rolledOff(double light, double peak)
{
    if (light <= knee)
        return light;
    if (peak <= 1)
        return std::min(light, 1.0);
    const double room = 1 - knee;
    const double u = (light - knee) / room;
    const double s = (peak - knee) / room;
    return knee + room * std::min(1.0, u * (1 + u / (s * s)) / (1 + u));
}

struct ProfileCloser {
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void *transform) const { cmsDeleteTransform(transform); }
};

// The matrix from linear light in `xy`'s primaries to linear light in
// sRGB's, white kept white (lcms2 adapts between the two whites), from the
// three primaries' own images; the identity when it cannot be made.
std::array<float, 9> linearToSrgb(const std::array<double, 8> &xy)
{
    std::array<float, 9> matrix = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
    if (!linear)
        return matrix;
    cmsToneCurve *curves[3] = {linear, linear, linear};
    const cmsCIExyY white = {xy[6], xy[7], 1.0};
    const cmsCIExyYTRIPLE primaries = {{xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
    const cmsCIExyY d65 = {0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE srgb = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
    const std::unique_ptr<void, ProfileCloser> from(cmsCreateRGBProfile(&white, &primaries, curves));
    const std::unique_ptr<void, ProfileCloser> to(cmsCreateRGBProfile(&d65, &srgb, curves));
    cmsFreeToneCurve(linear);
    if (!from || !to)
        return matrix;
    const std::unique_ptr<void, TransformDeleter> transform(cmsCreateTransform(
        from.get(), TYPE_RGB_FLT, to.get(), TYPE_RGB_FLT, INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE));
    if (!transform)
        return matrix;
    const float unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float columns[9];
    cmsDoTransform(transform.get(), unit, columns, 3);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            matrix[row * 3 + column] = columns[column * 3 + row];
    return matrix;
}

// The luminance of each of `xy`'s primaries (the middle row of its matrix
// to XYZ).
std::array<float, 3> luminanceOf(const std::array<double, 8> &xy)
{
    // With Y = 1 for each primary, their XYZ columns; the white's XYZ is the
    // sum of the columns, each scaled by the luminance it contributes.
    const auto column = [&](int i) {
        return std::array<double, 3>{xy[2 * i] / xy[2 * i + 1], 1.0, (1 - xy[2 * i] - xy[2 * i + 1]) / xy[2 * i + 1]};
    };
    const std::array<double, 3> r = column(0), g = column(1), b = column(2);
    const std::array<double, 3> w = {xy[6] / xy[7], 1.0, (1 - xy[6] - xy[7]) / xy[7]};
    // Solve [r g b] * s = w by Cramer's rule.
    const auto det = [](const std::array<double, 3> &a, const std::array<double, 3> &bb, const std::array<double, 3> &c) {
        return a[0] * (bb[1] * c[2] - bb[2] * c[1]) - bb[0] * (a[1] * c[2] - a[2] * c[1])
            + c[0] * (a[1] * bb[2] - a[2] * bb[1]);
    };
    const double d = det(r, g, b);
    if (!std::isfinite(d) || std::abs(d) < 1e-12)
        return {0.2627f, 0.6780f, 0.0593f};
    return {float(det(w, g, b) / d), float(det(r, w, b) / d), float(det(r, g, w) / d)};
}

// Linear light of 0..1 to sRGB's 8-bit codes, in steps fine enough for its
// steep start.
const std::vector<uchar> &srgbEncoding()
{
    static const std::vector<uchar> table = [] {
        std::vector<uchar> codes(16385);
        for (size_t i = 0; i < codes.size(); ++i) {
            const double v = double(i) / 16384;
            const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
            codes[i] = uchar(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
        }
        return codes;
    }();
    return table;
}

} // namespace

HdrToneMap::HdrToneMap(const HdrSignal &signal, int bits)
    : transfer(signal.transfer), toSrgb(linearToSrgb(signal.primaries)), lumaRow(luminanceOf(signal.primaries))
{
    bits = std::clamp(bits, 8, 16);
    const double top = double((1 << bits) - 1);
    decoded.resize(size_t(1) << bits);
    for (size_t code = 0; code < decoded.size(); ++code) {
        const double e = double(code) / top;
        decoded[code] = float(transfer == HdrSignal::Transfer::Pq ? pqToNits(e) / referenceWhiteNits : hlgToScene(e));
    }
    if (transfer == HdrSignal::Transfer::Hlg)
        peak = hlgDisplayNits / referenceWhiteNits;
    else if (signal.peakNits > 0 && std::isfinite(signal.peakNits))
        peak = std::clamp(signal.peakNits, referenceWhiteNits, pqPeakNits) / referenceWhiteNits;
    else
        peak = 0;
}

QImage HdrToneMap::map(const quint16 *samples, int width, int height, qsizetype stride, int channels) const
{
    const bool alpha = channels == 4;
    if ((channels != 3 && channels != 4) || width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (image.isNull())
        return image;
    const size_t mask = decoded.size() - 1;
    const auto row = [&](int y) {
        return reinterpret_cast<const quint16 *>(reinterpret_cast<const uchar *>(samples) + y * stride);
    };
    // Without a peak from the file's metadata, the picture's own brightest
    // light is its peak: nothing in it is clipped.
    double brightest = peak;
    if (brightest <= 0) {
        std::vector<quint16> tops(size_t(height), 0);
        inBands(height, qint64(width) * height, "ToneBand", [&](int first, int last) {
            for (int y = first; y < last; ++y) {
                const quint16 *in = row(y);
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < 3; ++c)
                        tops[size_t(y)] = std::max(tops[size_t(y)], in[x * channels + c]);
            }
        });
        const quint16 top = *std::max_element(tops.begin(), tops.end());
        brightest = std::max(1.0, double(decoded[std::min<size_t>(top, mask)]));
    }
    const std::vector<uchar> &encode = srgbEncoding();
    const float hlgGain = float(hlgDisplayNits / referenceWhiteNits);
    const float alphaScale = 255.0f / float(mask);
    // Taken once here: scanLine() on a QImage writes to it (its detach
    // count), which the bands must not do side by side.
    uchar *const bits = image.bits();
    const qsizetype bytesPerLine = image.bytesPerLine();
    inBands(height, qint64(width) * height, "ToneBand", [&](int first, int last) {
        for (int y = first; y < last; ++y) {
            const quint16 *in = row(y);
            uchar *out = bits + y * bytesPerLine;
            for (int x = 0; x < width; ++x, in += channels, out += 4) {
                float r = decoded[std::min<size_t>(in[0], mask)], g = decoded[std::min<size_t>(in[1], mask)],
                      b = decoded[std::min<size_t>(in[2], mask)];
                if (transfer == HdrSignal::Transfer::Hlg) {
                    // The reference display's system gamma of 1.2 on scene
                    // luminance, at 1,000 cd/m².
                    const float luminance = lumaRow[0] * r + lumaRow[1] * g + lumaRow[2] * b;
                    const float gain = luminance > 0 ? hlgGain * std::pow(luminance, 0.2f) : 0.0f;
                    r *= gain;
                    g *= gain;
                    b *= gain;
                }
                float rgb[3];
                for (int i = 0; i < 3; ++i)
                    rgb[i] = std::max(0.0f, toSrgb[i * 3] * r + toSrgb[i * 3 + 1] * g + toSrgb[i * 3 + 2] * b);
                const float largest = std::max({rgb[0], rgb[1], rgb[2]});
                const float scale = largest > float(knee) ? float(rolledOff(largest, brightest)) / largest : 1.0f;
                for (int i = 0; i < 3; ++i)
                    out[i] = encode[size_t(std::min(1.0f, rgb[i] * scale) * 16384 + 0.5f)];
                out[3] = alpha ? uchar(float(std::min<size_t>(in[3], mask)) * alphaScale + 0.5f) : 255;
            }
        }
    });
    return image;
}
