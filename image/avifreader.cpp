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

// The part of the coded picture its clean aperture keeps (all of it without
// one, or with one that is not valid).
QRect cropOf(const avifImage *image)
{
    const QRect whole(0, 0, int(image->width), int(image->height));
    if (!(image->transformFlags & AVIF_TRANSFORM_CLAP))
        return whole;
    avifCropRect crop = {};
    avifDiagnostics diagnostics;
    if (!avifCropRectConvertCleanApertureBox(&crop, &image->clap, image->width, image->height, image->yuvFormat,
                                             &diagnostics))
        return whole;
    return QRect(int(crop.x), int(crop.y), int(crop.width), int(crop.height)).intersected(whole);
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
        if (avifImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK)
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
        if (avifImageYUVToRGB(image, &rgb) != AVIF_RESULT_OK)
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
        const std::array<double, 8> primaries = primariesOf(image->colorPrimaries);
        double xy[8];
        std::copy(primaries.begin(), primaries.end(), xy);
        reader->profile = rgbProfileFromPrimaries(xy);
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
