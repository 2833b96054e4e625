#include "image/heifreader.h"

#include "image/colorprofile.h"
#include "image/heifgrid.h"
#include "image/imagemetadata.h"

#include <libheif/heif.h>

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <memory>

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
    // With some errors (an unknown transfer) libheif still hands over the
    // profile, which is ours to free.
    heif_color_profile_nclx *nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) {
        heif_nclx_color_profile_free(nclx);
        return QByteArray();
    }
    QByteArray icc;
    if (nclx->color_primaries != heif_color_primaries_ITU_R_BT_709_5
        && nclx->color_primaries != heif_color_primaries_unspecified) {
        const double xy[8] = {nclx->color_primary_red_x,   nclx->color_primary_red_y,
                              nclx->color_primary_green_x, nclx->color_primary_green_y,
                              nclx->color_primary_blue_x,  nclx->color_primary_blue_y,
                              nclx->color_primary_white_x, nclx->color_primary_white_y};
        icc = rgbProfileFromPrimaries(xy);
    }
    heif_nclx_color_profile_free(nclx);
    return icc;
}

// The image of `handle` in 8-bit RGBA (RGBX without alpha), handed over to
// the QImage without a copy: it releases the decoded image when it goes.
QImage decode(heif_image_handle *handle)
{
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return QImage();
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
    // size along either side.
    const QSize declared = declaredSize(reader->primary);
    heif_context_set_maximum_image_size_limit(reader->context, qMax(declared.width(), declared.height()) + 1);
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
