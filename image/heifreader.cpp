#include "image/heifreader.h"

#include "image/colorprofile.h"
#include "image/hdrtonemap.h"
#include "image/heifgrid.h"
#include "image/imagemetadata.h"

#include <libheif/heif.h>

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>

namespace {

struct HandleDeleter {
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image *image) const { heif_image_release(image); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};

QSize sizeOf(const heif_image_handle *handle)
{
    return QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
}

struct NclxDeleter {
    void operator()(heif_color_profile_nclx *nclx) const { heif_nclx_color_profile_free(nclx); }
};

// The item's nclx colour description, if it has one. With some errors (an
// unknown transfer) libheif still hands over the description, which is ours
// to free.
std::unique_ptr<heif_color_profile_nclx, NclxDeleter> nclxOf(const heif_image_handle *handle)
{
    heif_color_profile_nclx *nclx = nullptr;
    const bool read = heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok;
    std::unique_ptr<heif_color_profile_nclx, NclxDeleter> owned(nclx);
    if (!read)
        owned.reset();
    return owned;
}

std::array<double, 8> primariesOf(const heif_color_profile_nclx &nclx)
{
    return {nclx.color_primary_red_x,  nclx.color_primary_red_y,  nclx.color_primary_green_x,
            nclx.color_primary_green_y, nclx.color_primary_blue_x, nclx.color_primary_blue_y,
            nclx.color_primary_white_x, nclx.color_primary_white_y};
}

// What the item's samples stand for when they are PQ or HLG: an HDR picture,
// toned for the screen rather than clipped to 8 bits.
std::optional<HdrSignal> hdrSignalOf(const heif_image_handle *handle)
{
    const auto nclx = nclxOf(handle);
    if (!nclx)
        return std::nullopt;
    HdrSignal signal;
    if (nclx->transfer_characteristics == heif_transfer_characteristic_ITU_R_BT_2100_0_PQ)
        signal.transfer = HdrSignal::Transfer::Pq;
    else if (nclx->transfer_characteristics == heif_transfer_characteristic_ITU_R_BT_2100_0_HLG)
        signal.transfer = HdrSignal::Transfer::Hlg;
    else
        return std::nullopt;
    if (nclx->color_primaries != heif_color_primaries_unspecified)
        signal.primaries = primariesOf(*nclx);
    return signal;
}

// The colour the file describes, as an ICC profile: the embedded one, or one
// made from nclx primaries other than sRGB's.
QByteArray colourOf(const heif_image_handle *handle)
{
    const size_t iccSize = heif_image_handle_get_raw_color_profile_size(handle);
    if (iccSize > 0 && iccSize <= size_t(maxIccProfileBytes)) {
        QByteArray icc(qsizetype(iccSize), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            return icc;
    }
    const auto nclx = nclxOf(handle);
    if (!nclx || nclx->color_primaries == heif_color_primaries_ITU_R_BT_709_5
        || nclx->color_primaries == heif_color_primaries_unspecified)
        return QByteArray();
    return rgbProfileFromPrimaries(primariesOf(*nclx));
}

// The brightest light the decoded picture's metadata gives, in cd/m² (0:
// none): its content light level, else its mastering display's peak.
double peakNitsOf(const heif_image *image)
{
    if (heif_image_has_content_light_level(image)) {
        heif_content_light_level level = {};
        heif_image_get_content_light_level(image, &level);
        if (level.max_content_light_level > 0)
            return level.max_content_light_level;
    }
    if (heif_image_has_mastering_display_colour_volume(image)) {
        heif_mastering_display_colour_volume coded = {};
        heif_decoded_mastering_display_colour_volume volume = {};
        heif_image_get_mastering_display_colour_volume(image, &coded);
        if (heif_mastering_display_colour_volume_decode(&coded, &volume).code == heif_error_Ok)
            return volume.max_display_mastering_luminance;
    }
    return 0;
}

// An HDR item decoded at its own depth (16 bits a sample) and toned.
QImage decodeHdr(heif_image_handle *handle, HdrSignal signal, heif_decoding_options *options)
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    constexpr bool little = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    const heif_chroma chroma = alpha ? (little ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBBAA_BE)
                                     : (little ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RRGGBB_BE);
    options->convert_hdr_to_8bit = 0;
    heif_image *raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB, chroma, options).code != heif_error_Ok)
        return QImage();
    const std::unique_ptr<heif_image, ImageDeleter> image(raw);
    int stride = 0;
    const uint8_t *pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    const int channels = alpha ? 4 : 3;
    if (!pixels || width <= 0 || height <= 0 || stride < width * channels * 2)
        return QImage();
    signal.peakNits = peakNitsOf(image.get());
    const HdrToneMap tones(signal, heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved));
    return tones.map(reinterpret_cast<const quint16 *>(pixels), width, height, stride, channels);
}

// The image of `handle` in 8-bit RGBA (RGBX without alpha), handed over to
// the QImage without a copy (it releases the decoded image when it goes);
// an HDR picture toned to sRGB.
QImage decode(heif_image_handle *handle)
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return QImage();
    if (const std::optional<HdrSignal> signal = hdrSignalOf(handle))
        return decodeHdr(handle, *signal, options.get());
    options->convert_hdr_to_8bit = 1;
    heif_image *raw = nullptr;
    if (heif_decode_image(handle, &raw, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, options.get()).code
        != heif_error_Ok)
        return QImage();
    std::unique_ptr<heif_image, ImageDeleter> image(raw);
    int stride = 0;
    uint8_t *pixels = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    if (!pixels || width <= 0 || height <= 0 || stride < width * 4)
        return QImage();
    return QImage(pixels, width, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888,
                  [](void *decoded) { heif_image_release(static_cast<heif_image *>(decoded)); },
                  image.release());
}

// The size the primary item declares, before its rotation and cropping.
QSize declaredSize(const heif_image_handle *primary)
{
    return QSize(heif_image_handle_get_ispe_width(primary), heif_image_handle_get_ispe_height(primary));
}

// Whether the primary item derives its picture honestly: a grid of the size
// the item declares, each cell a tile of its own.
bool derivationAgrees(const heif_image_handle *primary, QByteArrayView data)
{
    const QSize declared = declaredSize(primary);
    const std::optional<HeifGrid> grid = readHeifGrid(data);
    return !grid
        || (grid->output == declared && grid->references == grid->cells && grid->tilesDistinct);
}

bool decodes(heif_compression_format format)
{
    return heif_have_decoder_for_format(format) != 0;
}

} // namespace

// The brands of HEIF's still pictures and sequences, of either codec: many
// cameras and encoders write `mif1` (or `msf1`) as the major brand, with
// `heic` or `avif` only among the compatible ones; a sequence carries a
// primary picture too.
bool HeifReader::recognises(QByteArrayView data)
{
    if (data.size() < 16 || data.sliced(4, 4) != "ftyp")
        return false;
    static const QByteArrayView brands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs",
                                            "avif", "avis", "mif1", "msf1"};
    const auto known = [](QByteArrayView brand) {
        return std::find(std::begin(brands), std::end(brands), brand) != std::end(brands);
    };
    // The major brand, its version, then the compatible brands to the end of
    // the box.
    const qsizetype boxEnd = qMin<qsizetype>(data.size(), qFromBigEndian<quint32>(data.data()));
    if (known(data.sliced(8, 4)))
        return true;
    for (qsizetype offset = 16; offset + 4 <= boxEnd; offset += 4)
        if (known(data.sliced(offset, 4)))
            return true;
    return false;
}

QList<QByteArray> HeifReader::formats()
{
    QList<QByteArray> names;
    if (decodes(heif_compression_HEVC))
        names += "heif";
    if (decodes(heif_compression_AV1))
        names += "avif";
    return names;
}

std::unique_ptr<FormatReader> HeifReader::open(QByteArrayView data)
{
    std::unique_ptr<HeifReader> reader(new HeifReader);
    reader->context = heif_context_alloc();
    if (!reader->context
        || heif_context_read_from_memory_without_copy(reader->context, data.data(), size_t(data.size()), nullptr)
                   .code
            != heif_error_Ok
        || heif_context_get_primary_image_handle(reader->context, &reader->primary).code != heif_error_Ok)
        return nullptr;
    if (reader->size().isEmpty() || !derivationAgrees(reader->primary, data))
        return nullptr;
    // Nor may any canvas libheif composes (an overlay's) exceed the declared
    // size along either side, but for the padding of a coded picture to
    // whole coding blocks (of up to 64 pixels a side, cropped after).
    const QSize declared = declaredSize(reader->primary);
    heif_context_set_maximum_image_size_limit(reader->context, qMax(declared.width(), declared.height()) + 64);
    // An HDR picture is toned to sRGB as it is decoded: it has no profile.
    reader->hdr = hdrSignalOf(reader->primary).has_value();
    if (!reader->hdr)
        reader->profile = colourOf(reader->primary);
    return reader;
}

HeifReader::~HeifReader()
{
    if (primary)
        heif_image_handle_release(primary);
    if (context)
        heif_context_free(context);
}

QSize HeifReader::size() const
{
    return sizeOf(primary);
}

QImage HeifReader::read(const QSize &atLeast)
{
    // The smallest embedded thumbnail that is large enough and of the same
    // shape (within a percent) stands in for the picture.
    if (atLeast.isValid()) {
        const int count = heif_image_handle_get_number_of_thumbnails(primary);
        QList<heif_item_id> ids(qMax(count, 0));
        heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), int(ids.size()));
        const QSize full = size();
        std::unique_ptr<heif_image_handle, HandleDeleter> best;
        for (const heif_item_id id : ids) {
            heif_image_handle *thumbnail = nullptr;
            if (heif_image_handle_get_thumbnail(primary, id, &thumbnail).code != heif_error_Ok)
                continue;
            std::unique_ptr<heif_image_handle, HandleDeleter> owned(thumbnail);
            const QSize candidate = sizeOf(thumbnail);
            const bool sameShape = qAbs(qint64(candidate.width()) * full.height()
                                        - qint64(candidate.height()) * full.width())
                <= qint64(candidate.width()) * full.height() / 100;
            if (candidate.width() >= atLeast.width() && candidate.height() >= atLeast.height()
                && candidate.width() <= full.width() && sameShape
                && (!best || candidate.width() < sizeOf(best.get()).width()))
                best = std::move(owned);
        }
        // A thumbnail that decodes smaller than it declares does not serve.
        if (best) {
            const QImage image = decode(best.get());
            if (!image.isNull() && image.width() >= atLeast.width() && image.height() >= atLeast.height())
                return image;
        }
    }
    // A picture that decodes to another size than its item declares is
    // damaged: the sizes the caller was told no longer hold.
    const QImage image = decode(primary);
    return image.size() == size() ? image : QImage();
}
