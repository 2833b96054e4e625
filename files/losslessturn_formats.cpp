// Turning a TIFF by its orientation tag, and a lossless WebP by encoding it
// again losslessly.

#include "files/losslessturn.h"

#include "image/imageloader.h"

#include <QImage>
#include <QTransform>

#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace {

int quiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1; // handled: libtiff prints nothing
}

// The file's bytes, which libtiff reads and writes in memory through these.
struct TiffBuffer
{
    QByteArray bytes;
    qint64 position = 0;

    static TiffBuffer *of(thandle_t handle) { return static_cast<TiffBuffer *>(handle); }
    static tmsize_t read(thandle_t handle, void *into, tmsize_t length)
    {
        TiffBuffer *b = of(handle);
        const qint64 n = std::clamp<qint64>(b->bytes.size() - b->position, 0, length);
        std::memcpy(into, b->bytes.constData() + b->position, size_t(n));
        b->position += n;
        return tmsize_t(n);
    }
    static tmsize_t write(thandle_t handle, void *from, tmsize_t length)
    {
        TiffBuffer *b = of(handle);
        if (length < 0 || b->position > std::numeric_limits<qsizetype>::max() - length)
            return 0;
        if (b->position + length > b->bytes.size())
            b->bytes.resize(qsizetype(b->position + length));
        std::memcpy(b->bytes.data() + b->position, from, size_t(length));
        b->position += length;
        return length;
    }
    static toff_t seek(thandle_t handle, toff_t offset, int whence)
    {
        TiffBuffer *b = of(handle);
        const qint64 base = whence == SEEK_CUR ? b->position : whence == SEEK_END ? b->bytes.size() : 0;
        if (offset > toff_t(std::numeric_limits<qint64>::max() - base))
            return toff_t(-1);
        b->position = base + qint64(offset);
        return toff_t(b->position);
    }
    static int close(thandle_t) { return 0; }
    static toff_t size(thandle_t handle) { return toff_t(of(handle)->bytes.size()); }
    static int map(thandle_t, void **, toff_t *) { return 0; }
    static void unmap(thandle_t, void *, toff_t) {}
};

struct TiffClose
{
    void operator()(TIFF *file) const { TIFFClose(file); }
};

struct MuxDelete
{
    void operator()(WebPMux *mux) const { WebPMuxDelete(mux); }
};

} // namespace

// Only the orientation tag changes: libtiff writes the first directory anew
// at the end of the file and points the header at it; the pixels and every
// other tag stay where they were.
QByteArray LosslessTurn::turnedTiff(const QByteArray &bytes, Turn turn, Outcome *outcome)
{
    TiffBuffer buffer{bytes, 0};
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, 64 * 1024 * 1024);
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    std::unique_ptr<TIFF, TiffClose> file(TIFFClientOpenExt("picture", "r+m", &buffer, TiffBuffer::read,
                                                            TiffBuffer::write, TiffBuffer::seek, TiffBuffer::close,
                                                            TiffBuffer::size, TiffBuffer::map, TiffBuffer::unmap,
                                                            options));
    TIFFOpenOptionsFree(options);
    if (!file) {
        outcome->error = tr("it is not a TIFF picture that can be read");
        return QByteArray();
    }
    if (TIFFNumberOfDirectories(file.get()) != 1) {
        outcome->error = tr("a file of several pages is not turned");
        return QByteArray();
    }
    quint16 orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(file.get(), TIFFTAG_ORIENTATION, &orientation);
    if (!TIFFSetField(file.get(), TIFFTAG_ORIENTATION, quint16(orientationAfter(orientation, turn)))
        || !TIFFRewriteDirectory(file.get())) {
        outcome->error = tr("it cannot be written");
        return QByteArray();
    }
    file.reset();
    outcome->done = true;
    return buffer.bytes;
}

// Encoded again exactly (the colours under transparent pixels too), in
// the container as it was: its profile, EXIF and XMP chunks kept.
QByteArray LosslessTurn::turnedWebp(const QByteArray &bytes, Turn turn, Outcome *outcome)
{
    const WebPData data{reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size())};
    std::unique_ptr<WebPMux, MuxDelete> mux(WebPMuxCreate(&data, 0));
    uint32_t flags = 0;
    WebPMuxFrameInfo frame{};
    WebPBitstreamFeatures features{};
    if (!mux || WebPMuxGetFeatures(mux.get(), &flags) != WEBP_MUX_OK) {
        outcome->error = tr("it is not a WebP picture that can be read");
        return QByteArray();
    }
    if (flags & ANIMATION_FLAG) {
        outcome->error = tr("an animation is not turned");
        return QByteArray();
    }
    if (WebPMuxGetFrame(mux.get(), 1, &frame) != WEBP_MUX_OK
        || WebPGetFeatures(frame.bitstream.bytes, frame.bitstream.size, &features) != VP8_STATUS_OK) {
        WebPDataClear(&frame.bitstream);
        outcome->error = tr("it is not a WebP picture that can be read");
        return QByteArray();
    }
    if (features.format != 2) {
        WebPDataClear(&frame.bitstream);
        outcome->error = tr("only JPEG, TIFF, PNG, BMP and lossless WebP pictures are turned and saved, never encoded again with a loss");
        return QByteArray();
    }
    if (!fitsImageBudget(QSize(features.width, features.height))) {
        WebPDataClear(&frame.bitstream);
        outcome->error = tr("it is too large");
        return QByteArray();
    }
    QImage image(features.width, features.height, QImage::Format_RGBA8888);
    const bool decoded = !image.isNull()
        && WebPDecodeRGBAInto(frame.bitstream.bytes, frame.bitstream.size, image.bits(), size_t(image.sizeInBytes()),
                              int(image.bytesPerLine()));
    WebPDataClear(&frame.bitstream);
    if (!decoded) {
        outcome->error = tr("it cannot be read");
        return QByteArray();
    }
    const QImage result = (turn == Turn::Mirror ? image.mirrored(true, false)
                                                : image.transformed(QTransform().rotate(turn == Turn::Right ? 90 : -90)))
                              .convertToFormat(QImage::Format_RGBA8888);
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
        outcome->error = tr("it cannot be written");
        return QByteArray();
    }
    config.lossless = 1;
    config.exact = 1;
    picture.use_argb = 1;
    picture.width = result.width();
    picture.height = result.height();
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool encoded = WebPPictureImportRGBA(&picture, result.constBits(), int(result.bytesPerLine()))
        && WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    const WebPData encodedImage{writer.mem, writer.size};
    WebPData assembled{nullptr, 0};
    // The canvas a container with features records is turned with the
    // picture.
    const bool muxed = encoded && WebPMuxSetImage(mux.get(), &encodedImage, 1) == WEBP_MUX_OK
        && (!(flags & (ICCP_FLAG | EXIF_FLAG | XMP_FLAG | ALPHA_FLAG))
            || WebPMuxSetCanvasSize(mux.get(), result.width(), result.height()) == WEBP_MUX_OK)
        && WebPMuxAssemble(mux.get(), &assembled) == WEBP_MUX_OK;
    WebPMemoryWriterClear(&writer);
    if (!muxed) {
        WebPDataClear(&assembled);
        outcome->error = tr("it cannot be written");
        return QByteArray();
    }
    QByteArray out(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    outcome->done = true;
    return out;
}
