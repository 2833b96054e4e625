// Turning a TIFF by its orientation tag, and a lossless WebP by encoding it
// again losslessly.

#include "files/losslessturn.h"

#include "image/imageloader.h"
#include "image/tiffmemory.h"

#include <QImage>
#include <QTransform>

#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

namespace {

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
    TiffMemory memory(bytes);
    std::unique_ptr<TIFF, TiffClose> file(memory.open("r+m", 64 * 1024 * 1024));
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
    return memory.bytes;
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
