#include "image/rawreader.h"

#include "image/imageloader.h"

#include <QElapsedTimer>
#include <QTransform>

#include <libraw/libraw.h>

#include <cstring>

namespace {

bool startsWith(QByteArrayView data, qsizetype at, const char *signature, qsizetype length)
{
    return data.size() >= at + length && std::memcmp(data.data() + at, signature, size_t(length)) == 0;
}

// What the progress handler needs: the read's stop flag and its deadline.
struct DevelopWatch
{
    const std::atomic<bool> *stop;
    QElapsedTimer clock;
};

int watchDevelop(void *data, LibRaw_progress, int, int)
{
    const auto *watch = static_cast<const DevelopWatch *>(data);
    const bool stopped = watch->stop && watch->stop->load(std::memory_order_relaxed);
    return stopped || watch->clock.elapsed() > RawReader::developLimitMs ? 1 : 0;
}

struct ProcessedImage
{
    void operator()(libraw_processed_image_t *image) const { LibRaw::dcraw_clear_mem(image); }
};

} // namespace

RawReader::RawReader()
    : raw(std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE))
{
}

RawReader::~RawReader() = default;

bool RawReader::recognises(QByteArrayView data)
{
    return startsWith(data, 0, "II*\0", 4) || startsWith(data, 0, "MM\0*", 4) // TIFF: DNG, CR2, NEF, ARW, PEF, ...
        || startsWith(data, 0, "IIRO", 4) || startsWith(data, 0, "IIRS", 4) || startsWith(data, 0, "MMOR", 4) // ORF
        || startsWith(data, 0, "IIU\0", 4)                                     // RW2, RWL
        || startsWith(data, 0, "FUJIFILM", 8)                                  // RAF
        || startsWith(data, 4, "ftypcrx ", 8)                                  // CR3
        || startsWith(data, 6, "HEAPCCDR", 8)                                  // CRW
        || startsWith(data, 0, "FOVb", 4)                                      // X3F
        || startsWith(data, 0, "\0MRM", 4)                                     // MRW
        || startsWith(data, 0, "IIII", 4);                                     // IIQ
}

std::unique_ptr<FormatReader> RawReader::open(QByteArrayView data)
{
    std::unique_ptr<RawReader> reader(new RawReader);
    LibRaw &raw = *reader->raw;
    raw.imgdata.params.max_raw_memory_mb = unsigned(imageBudgetBytes / (1024 * 1024));
    // LibRaw reads from the buffer and never writes to it.
    if (raw.open_buffer(const_cast<char *>(data.data()), size_t(data.size())) != LIBRAW_SUCCESS
        || raw.imgdata.idata.raw_count == 0)
        return nullptr;
    // A TIFF that holds no camera's raw data (no colour filter array, no
    // linear DNG) is the TIFF reader's.
    if (raw.imgdata.idata.filters == 0 && raw.imgdata.idata.colors == 0)
        return nullptr;
    const libraw_image_sizes_t &sizes = raw.imgdata.sizes;
    reader->flip = sizes.flip;
    const bool quarter = reader->flip == 5 || reader->flip == 6;
    QSize developed(sizes.width, sizes.height);
    if (developed.isEmpty())
        return nullptr;
    reader->developedSize = quarter ? developed.transposed() : developed;

    // The preview's size is its JPEG header's: the RAW's own tags may say
    // another.
    if (raw.unpack_thumb() == LIBRAW_SUCCESS && raw.imgdata.thumbnail.thumb && raw.imgdata.thumbnail.tlength > 0) {
        const libraw_thumbnail_t &thumb = raw.imgdata.thumbnail;
        QSize stored;
        if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
            stored = jpegSize(QByteArrayView(thumb.thumb, qsizetype(thumb.tlength)));
        } else if (thumb.tformat == LIBRAW_THUMBNAIL_BITMAP && thumb.tcolors == 3
                   && qint64(thumb.twidth) * thumb.theight * 3 <= qint64(thumb.tlength)) {
            stored = QSize(thumb.twidth, thumb.theight);
        }
        if (!stored.isEmpty())
            reader->previewSize = quarter ? stored.transposed() : stored;
    }
    return reader;
}

QSize RawReader::size() const
{
    return developedSize;
}

QImage RawReader::read(const QSize &atLeast)
{
    const QImage shown = developWanted ? QImage() : preview(atLeast.isValid() ? atLeast : developedSize);
    return shown.isNull() ? develop(atLeast) : shown;
}

// The preview when it covers `size` (unless developing is wanted), or else
// the raw developed, shrunk to `size`.
QImage RawReader::readShrunk(const QSize &size)
{
    QImage image = read(size);
    if (image.isNull() || image.size() == size)
        return image;
    return scalePicture(image, size);
}

// The preview, when there is one of the picture's shape that covers
// `atLeast`, decoded at the smallest eighth that still does.
QImage RawReader::preview(const QSize &atLeast)
{
    if (previewSize.isEmpty() || previewSize.width() < atLeast.width() || previewSize.height() < atLeast.height())
        return QImage();
    const bool sameShape = qAbs(qint64(previewSize.width()) * developedSize.height()
                                - qint64(previewSize.height()) * developedSize.width())
        <= qint64(previewSize.width()) * developedSize.height() / 50;
    if (!sameShape)
        return QImage();
    const libraw_thumbnail_t &thumb = raw->imgdata.thumbnail;
    const bool quarter = flip == 5 || flip == 6;
    const QSize stored = quarter ? previewSize.transposed() : previewSize;
    QImage image;
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        const QSize wanted = reducedDecodeSize(stored, quarter ? atLeast.transposed() : atLeast);
        bool cmyk = false;
        if (!fitsImageBudget(wanted)
            || !decodeJpeg(reinterpret_cast<const uchar *>(thumb.thumb), qint64(thumb.tlength), stored, wanted, &image,
                           &cmyk)
            || cmyk)
            return QImage();
    } else {
        // Rows of three bytes a pixel, as LibRaw unpacks a bitmap preview.
        const QImage rows(reinterpret_cast<const uchar *>(thumb.thumb), stored.width(), stored.height(),
                          stored.width() * 3, QImage::Format_RGB888);
        image = rows.copy();
    }
    if (image.isNull())
        return QImage();
    given = Rendition::Preview;
    return upright(image);
}

// The raw data developed: at half size when that covers `atLeast` or a
// draft will do, with the camera's white balance, in sRGB at 8 bits.
QImage RawReader::develop(const QSize &atLeast)
{
    const QSize half((developedSize.width() + 1) / 2, (developedSize.height() + 1) / 2);
    const bool covers = atLeast.isValid() && atLeast.width() <= half.width() && atLeast.height() <= half.height();
    const bool halfServes = covers || draftAllowed;
    given = covers || !draftAllowed ? Rendition::Developed : Rendition::Draft;
    // At half size LibRaw still holds the raw data whole (2 bytes a pixel),
    // beside a quarter of its channels.
    if (!fitsImageBudget(developedSize, halfServes ? 5 : bytesPerPixel())) {
        refused = true;
        return QImage();
    }
    libraw_output_params_t &params = raw->imgdata.params;
    params.half_size = halfServes ? 1 : 0;
    params.use_camera_wb = 1;
    params.output_color = 1; // sRGB
    params.output_bps = 8;
    DevelopWatch watch{stopFlag(), {}};
    watch.clock.start();
    raw->set_progress_handler(&watchDevelop, &watch);
    if (raw->unpack() != LIBRAW_SUCCESS || raw->dcraw_process() != LIBRAW_SUCCESS) {
        refused = watch.clock.elapsed() > developLimitMs;
        return QImage();
    }
    int error = 0;
    const std::unique_ptr<libraw_processed_image_t, ProcessedImage> made(raw->dcraw_make_mem_image(&error));
    if (!made || made->type != LIBRAW_IMAGE_BITMAP || made->colors != 3 || made->bits != 8)
        return QImage();
    // Turned already, as LibRaw develops it.
    const QImage rows(made->data, made->width, made->height, int(made->width) * 3, QImage::Format_RGB888);
    return rows.copy();
}

QImage RawReader::upright(const QImage &image) const
{
    int degrees = 0;
    if (flip == 3)
        degrees = 180;
    else if (flip == 5)
        degrees = 270;
    else if (flip == 6)
        degrees = 90;
    return degrees == 0 ? image : image.transformed(QTransform().rotate(degrees));
}
