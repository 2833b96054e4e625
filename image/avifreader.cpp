#include "image/avifreader.h"

#include "image/colorprofile.h"
#include "image/hdrtonemap.h"
#include "image/heifgrid.h"
#include "image/imageloader.h"
#include "image/imagemetadata.h"

#include <avif/avif.h>

#include <QThread>
#include <QTransform>
#include <QtEndian>

#include <cmath>
#include <optional>
#include <vector>

namespace {

std::array<double, 8> primariesOf(avifColorPrimaries primaries)
{
    float xy[8];
    avifColorPrimariesGetValues(primaries, xy);
    return {xy[0], xy[1], xy[2], xy[3], xy[4], xy[5], xy[6], xy[7]};
}

std::optional<HdrSignal> hdrSignalOf(const avifImage *image)
{
    HdrSignal signal;
    if (image->transferCharacteristics == AVIF_TRANSFER_CHARACTERISTICS_SMPTE2084)
        signal.transfer = HdrSignal::Transfer::Pq;
    else if (image->transferCharacteristics == AVIF_TRANSFER_CHARACTERISTICS_HLG)
        signal.transfer = HdrSignal::Transfer::Hlg;
    else
        return std::nullopt;
    if (image->colorPrimaries != AVIF_COLOR_PRIMARIES_UNSPECIFIED)
        signal.primaries = primariesOf(image->colorPrimaries);
    return signal;
}

// The part of the coded picture its clean aperture keeps: centred on the
// picture's centre moved by the box's offsets (all of it without a box, or
// with one that does not lie within the picture). libavif's own conversion
// refuses a crop at odd offsets of a subsampled picture, which other
// readers show cropped.
QRect cropOf(const avifImage *image)
{
    const QRect whole(0, 0, int(image->width), int(image->height));
    if (!(image->transformFlags & AVIF_TRANSFORM_CLAP))
        return whole;
    const avifCleanApertureBox &clap = image->clap;
    if (clap.widthD == 0 || clap.heightD == 0 || clap.horizOffD == 0 || clap.vertOffD == 0)
        return whole;
    const double width = double(clap.widthN) / clap.widthD;
    const double height = double(clap.heightN) / clap.heightD;
    const double left = double(int32_t(clap.horizOffN)) / clap.horizOffD + (whole.width() - 1) / 2.0 - (width - 1) / 2;
    const double top = double(int32_t(clap.vertOffN)) / clap.vertOffD + (whole.height() - 1) / 2.0 - (height - 1) / 2;
    if (!(left >= 0 && top >= 0 && width >= 1 && height >= 1 && left + width <= whole.width()
          && top + height <= whole.height()))
        return whole;
    return QRect(int(std::floor(left)), int(std::floor(top)), int(std::floor(width)), int(std::floor(height)));
}

bool turnsQuarter(const avifImage *image)
{
    return (image->transformFlags & AVIF_TRANSFORM_IROT) && image->irot.angle % 2 == 1;
}

// The picture cropped, turned and mirrored as its boxes say, in that order.
QImage transformed(QImage picture, const avifImage *image)
{
    const QRect crop = cropOf(image);
    if (crop != picture.rect())
        picture = picture.copy(crop);
    if ((image->transformFlags & AVIF_TRANSFORM_IROT) && image->irot.angle % 4 != 0)
        picture = picture.transformed(QTransform().rotate(-90.0 * (image->irot.angle % 4)));
    if (image->transformFlags & AVIF_TRANSFORM_IMIR)
        picture = image->imir.mode == 0 ? picture.mirrored(false, true) : picture.mirrored(true, false);
    return picture;
}

} // namespace

bool AvifReader::recognises(QByteArrayView data)
{
    if (data.size() < 16 || data.sliced(4, 4) != "ftyp")
        return false;
    const auto avif = [](QByteArrayView brand) { return brand == "avif" || brand == "avis"; };
    if (avif(data.sliced(8, 4)))
        return true;
    const qsizetype boxEnd = qMin<qsizetype>(data.size(), qFromBigEndian<quint32>(data.data()));
    for (qsizetype offset = 16; offset + 4 <= boxEnd; offset += 4)
        if (avif(data.sliced(offset, 4)))
            return true;
    return false;
}

avifDecoder *openAvifDecoder(QByteArrayView data)
{
    // A grid whose cells are not tiles of their own is work without data.
    const std::optional<HeifGrid> grid = readHeifGrid(data);
    if (grid && !(grid->references == grid->cells && grid->tilesDistinct))
        return nullptr;
    avifDecoder *decoder = avifDecoderCreate();
    if (!decoder)
        return nullptr;
    decoder->maxThreads = std::max(1, QThread::idealThreadCount());
    decoder->imageSizeLimit = uint32_t(imageBudgetBytes / 4);
    decoder->imageDimensionLimit = 32767;
    // As forgiving as other readers of the format: a box a strict reader
    // would want (pixi, a valid clean aperture) is not required.
    decoder->strictFlags = AVIF_STRICT_DISABLED;
    decoder->ignoreExif = AVIF_TRUE;
    decoder->ignoreXMP = AVIF_TRUE;
    if (avifDecoderSetIOMemory(decoder, reinterpret_cast<const uint8_t *>(data.data()), size_t(data.size()))
            != AVIF_RESULT_OK
        || avifDecoderParse(decoder) != AVIF_RESULT_OK || decoder->image->width == 0 || decoder->image->height == 0) {
        avifDecoderDestroy(decoder);
        return nullptr;
    }
    return decoder;
}

// Converts with libavif; a matrix it does not implement (the constant-
// luminance ones, ICtCp) is taken as the nearest it does, as other readers
// show such pictures: BT.2020's non-constant one for BT.2020's constant
// one, and so on.
avifResult toRgb(const avifImage *image, avifRGBImage *rgb)
{
    const avifResult result = avifImageYUVToRGB(image, rgb);
    if (result == AVIF_RESULT_OK)
        return result;
    avifImage nearest = *image; // shares the planes, owns nothing
    switch (image->matrixCoefficients) {
    case AVIF_MATRIX_COEFFICIENTS_BT2020_CL:
    case AVIF_MATRIX_COEFFICIENTS_ICTCP:
        nearest.matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT2020_NCL;
        break;
    case AVIF_MATRIX_COEFFICIENTS_CHROMA_DERIVED_CL:
        nearest.matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_CHROMA_DERIVED_NCL;
        break;
    case AVIF_MATRIX_COEFFICIENTS_SMPTE2085:
        nearest.matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT709;
        break;
    default:
        return result;
    }
    return avifImageYUVToRGB(&nearest, rgb);
}

QImage avifPicture(const avifImage *image)
{
    const QSize stored(int(image->width), int(image->height));
    const bool alpha = image->alphaPlane != nullptr;
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    QImage picture;
    if (const std::optional<HdrSignal> signal = hdrSignalOf(image)) {
        rgb.depth = 16;
        rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
        const int channels = alpha ? 4 : 3;
        std::vector<quint16> samples(size_t(stored.width()) * size_t(stored.height()) * size_t(channels));
        rgb.pixels = reinterpret_cast<uint8_t *>(samples.data());
        rgb.rowBytes = uint32_t(stored.width() * channels * 2);
        if (toRgb(image, &rgb) != AVIF_RESULT_OK)
            return QImage();
        picture = HdrToneMap(*signal, 16).map(samples.data(), stored.width(), stored.height(), rgb.rowBytes, channels);
    } else {
        rgb.depth = 8;
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        picture = QImage(stored, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
        if (picture.isNull())
            return picture;
        rgb.pixels = picture.bits();
        rgb.rowBytes = uint32_t(picture.bytesPerLine());
        if (toRgb(image, &rgb) != AVIF_RESULT_OK)
            return QImage();
    }
    return transformed(picture, image);
}

QSize avifUprightSize(const avifImage *image)
{
    const QSize cropped = cropOf(image).size();
    return turnsQuarter(image) ? cropped.transposed() : cropped;
}

std::unique_ptr<FormatReader> AvifReader::open(QByteArrayView data)
{
    std::unique_ptr<AvifReader> reader(new AvifReader);
    reader->decoder = openAvifDecoder(data);
    if (!reader->decoder)
        return nullptr;
    avifDecoder *decoder = reader->decoder;
    const avifImage *image = decoder->image;
    reader->stored = QSize(int(image->width), int(image->height));
    reader->hdr = hdrSignalOf(image).has_value();
    if (reader->hdr) {
        // Toned to sRGB as it is decoded.
    } else if (image->icc.size > 0 && image->icc.size <= size_t(maxIccProfileBytes)) {
        reader->profile = QByteArray(reinterpret_cast<const char *>(image->icc.data), qsizetype(image->icc.size));
    } else if (image->colorPrimaries != AVIF_COLOR_PRIMARIES_BT709
               && image->colorPrimaries != AVIF_COLOR_PRIMARIES_UNSPECIFIED) {
        reader->profile = rgbProfileFromPrimaries(primariesOf(image->colorPrimaries));
    }
    return reader;
}

AvifReader::~AvifReader()
{
    if (decoder)
        avifDecoderDestroy(decoder);
}

QSize AvifReader::size() const
{
    return avifUprightSize(decoder->image);
}

QByteArray AvifReader::animationFormat() const
{
    return decoder->imageCount > 1 ? QByteArray("avif") : QByteArray();
}

QImage AvifReader::read(const QSize &)
{
    if (avifDecoderNextImage(decoder) != AVIF_RESULT_OK)
        return QImage();
    // The sizes the caller was told must still hold.
    if (QSize(int(decoder->image->width), int(decoder->image->height)) != stored)
        return QImage();
    const QImage picture = avifPicture(decoder->image);
    return picture.size() == size() ? picture : QImage();
}
