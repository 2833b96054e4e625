#include "image/colorprofile.h"

#include "image/backgroundthread.h"
#include "image/standardcmyk.h"

#include <QColorSpace>
#include <QCryptographicHash>
#include <QHash>
#include <QtGlobal>

#include <lcms2.h>

#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct TransformDeleter {
    void operator()(void *transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::shared_ptr<void>;

// Format_ARGB32 and Format_RGB32 keep B, G, R, A in memory on little-endian
// machines and A, R, G, B on big-endian ones.
constexpr cmsUInt32Number pixelFormat =
    Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;
// A grey level in the blue byte of such a pixel, the three others stepped
// over: grey pictures come with their level in every colour byte.
constexpr cmsUInt32Number greyPixelFormat = COLORSPACE_SH(PT_GRAY) | CHANNELS_SH(1) | BYTES_SH(1) | EXTRA_SH(3)
    | (Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? 0 : DOSWAP_SH(1));

// What a transform converts from: an RGB space, or CMYK stored plainly or
// inverted.
enum class Source : char { Rgb, Cmyk, InvertedCmyk };

// A transform to sRGB, or null when the profile needs none or has none.
Transform makeTransform(const QByteArray &icc, Source from)
{
    cmsHPROFILE source = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    if (!source)
        return nullptr;
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = nullptr;
    // No one-pixel cache: the workers share the transform.
    if (srgb && from == Source::Rgb && cmsGetColorSpace(source) == cmsSigRgbData)
        transform = cmsCreateTransform(source, pixelFormat, srgb, pixelFormat, INTENT_PERCEPTUAL,
                                       cmsFLAGS_NOCACHE);
    else if (srgb && from == Source::Rgb && cmsGetColorSpace(source) == cmsSigGrayData)
        transform = cmsCreateTransform(source, greyPixelFormat, srgb, pixelFormat, INTENT_PERCEPTUAL,
                                       cmsFLAGS_NOCACHE);
    else if (srgb && from != Source::Rgb && cmsGetColorSpace(source) == cmsSigCmykData)
        transform = cmsCreateTransform(source, from == Source::Cmyk ? TYPE_CMYK_8 : TYPE_CMYK_8_REV, srgb,
                                       pixelFormat, INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    cmsCloseProfile(source);
    if (srgb)
        cmsCloseProfile(srgb);
    if (!transform)
        return nullptr;
    Transform owned(transform, TransformDeleter());
    if (from != Source::Rgb)
        return owned;

    // Many files carry an sRGB profile of their own: a transform that moves
    // no colour of a coarse grid by more than a step is left out.
    uchar grid[5 * 5 * 5][4];
    uchar converted[5 * 5 * 5][4];
    int i = 0;
    for (int r = 0; r < 5; ++r)
        for (int g = 0; g < 5; ++g)
            for (int b = 0; b < 5; ++b, ++i) {
                grid[i][0] = uchar(r * 255 / 4);
                grid[i][1] = uchar(g * 255 / 4);
                grid[i][2] = uchar(b * 255 / 4);
                grid[i][3] = 255;
            }
    cmsDoTransform(transform, grid, converted, 5 * 5 * 5);
    for (int p = 0; p < 5 * 5 * 5; ++p)
        for (int c = 0; c < 4; ++c)
            if (qAbs(int(grid[p][c]) - int(converted[p][c])) > 1)
                return owned;
    return nullptr;
}

std::mutex cacheMutex;
QHash<QByteArray, Transform> transformCache; // by the profile's SHA-256 and what it converts from

Transform transformFor(const QByteArray &icc, Source from = Source::Rgb)
{
    const QByteArray key = QCryptographicHash::hash(icc, QCryptographicHash::Sha256) + char(from);
    {
        const std::lock_guard<std::mutex> lock(cacheMutex);
        const auto found = transformCache.constFind(key);
        if (found != transformCache.constEnd())
            return *found;
    }
    Transform transform = makeTransform(icc, from);
    const std::lock_guard<std::mutex> lock(cacheMutex);
    if (transformCache.size() >= 32)
        transformCache.clear();
    transformCache.insert(key, transform);
    return transform;
}

// Runs `convertRow` on every row of `image`, in place. A picture the size of
// a screen is converted in bands on every core: the conversion costs as much
// as shrinking the photo it came from.
void convertRows(QImage *image, const std::function<void(uchar *)> &convertRow)
{
    uchar *const bits = image->bits(); // detaches here, once, not in the bands
    const qsizetype bytesPerLine = image->bytesPerLine();
    inBands(image->height(), qint64(image->width()) * image->height(), "ColorBand", [&](int first, int end) {
        for (int y = first; y < end; ++y)
            convertRow(bits + y * bytesPerLine);
    });
}

} // namespace

qint64 transformCacheKeyBytes()
{
    const std::lock_guard<std::mutex> lock(cacheMutex);
    qint64 bytes = 0;
    for (auto it = transformCache.cbegin(); it != transformCache.cend(); ++it)
        bytes += it.key().size();
    return bytes;
}

void convertCmykToSrgb(QImage *image, const QByteArray &iccProfile, bool inverted)
{
    if (image->isNull() || image->format() != QImage::Format_RGB32)
        return;
    // Without a profile of its own, the picture is taken as printed on
    // coated paper, as most CMYK pictures are meant to be.
    const Transform transform = transformFor(iccProfile.isEmpty() ? standardCmykProfile() : iccProfile,
                                             inverted ? Source::InvertedCmyk : Source::Cmyk);
    const int width = image->width();
    convertRows(image, [&](uchar *line) {
        auto *out = reinterpret_cast<QRgb *>(line);
        if (transform) {
            // Four bytes in, four out: converted where they lie.
            cmsDoTransform(transform.get(), line, line, cmsUInt32Number(width));
            for (int x = 0; x < width; ++x)
                out[x] |= 0xff000000u; // lcms2 leaves the extra byte as it was
            return;
        }
        for (int x = 0; x < width; ++x) {
            const uchar *in = line + 4 * x;
            const auto ink = [&](int i) { return inverted ? 255 - in[i] : in[i]; };
            const int white = 255 - ink(3);
            out[x] = qRgb((255 - ink(0)) * white / 255, (255 - ink(1)) * white / 255, (255 - ink(2)) * white / 255);
        }
    });
    image->setColorSpace(QColorSpace::SRgb);
}

QString profileDescription(const QByteArray &iccProfile)
{
    if (iccProfile.isEmpty())
        return QString();
    cmsHPROFILE profile = cmsOpenProfileFromMem(iccProfile.constData(), cmsUInt32Number(iccProfile.size()));
    if (!profile)
        return QString();
    wchar_t text[256] = {};
    const cmsUInt32Number length = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text, sizeof text);
    cmsCloseProfile(profile);
    return length > 0 ? QString::fromWCharArray(text).trimmed() : QString();
}

bool convertsToSrgb(const QByteArray &iccProfile)
{
    return !iccProfile.isEmpty() && transformFor(iccProfile) != nullptr;
}

void convertToSrgb(QImage *image, const QByteArray &iccProfile)
{
    if (image->isNull() || iccProfile.isEmpty())
        return;
    const Transform transform = transformFor(iccProfile);
    if (!transform)
        return;
    const QImage::Format format = image->hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    if (image->format() != format)
        *image = image->convertToFormat(format);
    if (image->isNull())
        return;
    // Alpha (or the padding byte) is the extra channel, left in place.
    const auto width = cmsUInt32Number(image->width());
    convertRows(image, [&](uchar *line) { cmsDoTransform(transform.get(), line, line, width); });
    image->setColorSpace(QColorSpace::SRgb);
}

QByteArray rgbProfileFromPrimaries(const std::array<double, 8> &xy, double gamma)
{
    const cmsCIExyY white = {xy[6], xy[7], 1.0};
    const cmsCIExyYTRIPLE primaries = {{xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
    // IEC 61966-2-1: (a x + b)^g above d, c x below.
    const cmsFloat64Number srgbCurve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve *curve = gamma > 0 ? cmsBuildGamma(nullptr, gamma) : cmsBuildParametricToneCurve(nullptr, 4, srgbCurve);
    if (!curve)
        return QByteArray();
    cmsToneCurve *curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (!profile)
        return QByteArray();
    QByteArray icc;
    cmsUInt32Number length = 0;
    if (cmsSaveProfileToMem(profile, nullptr, &length) && length > 0) {
        icc.resize(qsizetype(length));
        if (!cmsSaveProfileToMem(profile, icc.data(), &length))
            icc.clear();
    }
    cmsCloseProfile(profile);
    return icc;
}
