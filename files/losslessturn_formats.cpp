// Turning a TIFF by its orientation tag, and a lossless WebP by encoding it
// again losslessly.

#include "files/losslessturn.h"

#include "files/losslessturn_p.h"

#include "image/imageloader.h"

#include <QImage>
#include <QTransform>

#include <tiffio.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <memory>

using namespace TurnParts;

namespace {

struct MuxDelete
{
    void operator()(WebPMux *mux) const { WebPMuxDelete(mux); }
};

} // namespace

namespace {

// The first directory of a TIFF (classic, or BigTIFF with its wider
// fields), as far as a turn needs it.
struct TiffDirectory
{
    bool bigEndian = false;
    bool wide = false; // BigTIFF
    quint64 at = 0;    // where it lies
    quint64 entries = 0;
    quint64 next = 0; // where the next page's lies (0: none)

    int countBytes() const { return wide ? 8 : 2; }
    int entryBytes() const { return wide ? 20 : 12; }
    quint64 entry(quint64 i) const { return at + quint64(countBytes()) + i * quint64(entryBytes()); }
    int valueAt() const { return wide ? 12 : 8; } // within an entry

    bool read(const QByteArray &bytes);
};

bool TiffDirectory::read(const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    const quint64 size = quint64(bytes.size());
    if (size < 16)
        return false;
    bigEndian = data[0] == 'M';
    const int version = read16(data + 2, bigEndian);
    wide = version == 43;
    if (version != 42 && !(wide && read16(data + 4, bigEndian) == 8))
        return false;
    at = wide ? read64(data + 8, bigEndian) : read32(data + 4, bigEndian);
    if (at < 8 || at > size || size - at < quint64(countBytes()))
        return false;
    entries = wide ? read64(data + at, bigEndian) : read16(data + at, bigEndian);
    const int nextBytes = wide ? 8 : 4;
    if (entries == 0 || entries > (size - at - quint64(countBytes()) - quint64(nextBytes)) / quint64(entryBytes()))
        return false;
    const uchar *after = data + entry(entries);
    next = wide ? read64(after, bigEndian) : read32(after, bigEndian);
    return true;
}

// The directory `dir` of `bytes` copied to their end with an orientation
// entry of `value` in its place among the tags (kept in ascending order), and
// the header pointed at it: every entry still points at the data it did.
QByteArray withOrientationAdded(const QByteArray &bytes, const TiffDirectory &dir, int value)
{
    QByteArray result = bytes;
    if (result.size() % 2 != 0)
        result.append('\0'); // a directory begins on a word boundary
    const quint64 at = quint64(result.size());
    if (!dir.wide && at > 0xFFFFFFF0u)
        return QByteArray();
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    QByteArray entry(dir.entryBytes(), '\0');
    putBytes(&entry, 0, 0x0112, 2, dir.bigEndian);
    putBytes(&entry, 2, 3, 2, dir.bigEndian); // SHORT
    putBytes(&entry, 4, 1, dir.wide ? 8 : 4, dir.bigEndian);
    putBytes(&entry, dir.valueAt(), quint64(value), 2, dir.bigEndian);
    QByteArray count(dir.countBytes(), '\0');
    putBytes(&count, 0, dir.entries + 1, dir.countBytes(), dir.bigEndian);
    result.append(count);
    bool placed = false;
    for (quint64 i = 0; i < dir.entries; ++i) {
        const char *old = bytes.constData() + dir.entry(i);
        if (!placed && read16(data + dir.entry(i), dir.bigEndian) > 0x0112) {
            result.append(entry);
            placed = true;
        }
        result.append(old, dir.entryBytes());
    }
    if (!placed)
        result.append(entry);
    result.append(QByteArray(dir.wide ? 8 : 4, '\0')); // no next page
    putBytes(&result, dir.wide ? 8 : 4, at, dir.wide ? 8 : 4, dir.bigEndian);
    return result;
}

// Why the WebP open as `mux` is not turned; empty, with its one frame and
// what it holds, when it is a still lossless picture.
QString losslessFrame(WebPMux *mux, uint32_t *flags, WebPMuxFrameInfo *frame, WebPBitstreamFeatures *features)
{
    if (!mux || WebPMuxGetFeatures(mux, flags) != WEBP_MUX_OK)
        return LosslessTurn::tr("it is not a WebP picture that can be read");
    if (*flags & ANIMATION_FLAG)
        return LosslessTurn::tr("an animation is not turned");
    if (WebPMuxGetFrame(mux, 1, frame) != WEBP_MUX_OK
        || WebPGetFeatures(frame->bitstream.bytes, frame->bitstream.size, features) != VP8_STATUS_OK)
        return LosslessTurn::tr("it is not a WebP picture that can be read");
    if (features->format != 2)
        return LosslessTurn::tr("only JPEG, TIFF, PNG, BMP and lossless WebP pictures are turned and saved, never encoded again with a loss");
    return QString();
}

// `image` (RGBA8888) encoded exactly: every pixel, the colour under a
// transparent one too.
bool encodeLosslessly(const QImage &image, WebPMemoryWriter *writer)
{
    WebPConfig config;
    WebPPicture picture;
    if (!WebPConfigInit(&config) || !WebPPictureInit(&picture))
        return false;
    config.lossless = 1;
    config.exact = 1;
    picture.use_argb = 1;
    picture.width = image.width();
    picture.height = image.height();
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = writer;
    const bool encoded = WebPPictureImportRGBA(&picture, image.constBits(), int(image.bytesPerLine()))
        && WebPEncode(&config, &picture);
    WebPPictureFree(&picture);
    return encoded;
}

} // namespace

// Only the orientation tag changes, and nothing else of the file: its value
// where the first directory has one, otherwise a copy of that directory with
// the tag added, written at the end of the file.
QByteArray LosslessTurn::turnedTiff(const QByteArray &bytes, Turn turn, Outcome *outcome)
{
    TiffDirectory dir;
    if (!dir.read(bytes)) {
        outcome->error = tr("it is not a TIFF picture that can be read");
        return QByteArray();
    }
    if (dir.next != 0) {
        outcome->error = tr("a file of several pages is not turned");
        return QByteArray();
    }
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    for (quint64 i = 0; i < dir.entries; ++i) {
        const uchar *entry = data + dir.entry(i);
        if (read16(entry, dir.bigEndian) != 0x0112)
            continue;
        const quint64 count = dir.wide ? read64(entry + 4, dir.bigEndian) : read32(entry + 4, dir.bigEndian);
        if (read16(entry + 2, dir.bigEndian) != 3 || count != 1) {
            outcome->error = tr("its orientation is not recorded as a TIFF records it");
            return QByteArray();
        }
        QByteArray result = bytes;
        putBytes(&result, qsizetype(dir.entry(i)) + dir.valueAt(),
                 quint64(orientationAfter(read16(entry + dir.valueAt(), dir.bigEndian), turn)), 2, dir.bigEndian);
        outcome->done = true;
        return result;
    }
    QByteArray result = withOrientationAdded(bytes, dir, orientationAfter(ORIENTATION_TOPLEFT, turn));
    if (result.isEmpty()) {
        outcome->error = tr("it is too large");
        return QByteArray();
    }
    outcome->done = true;
    return result;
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
    outcome->error = losslessFrame(mux.get(), &flags, &frame, &features);
    if (!outcome->error.isEmpty()) {
        WebPDataClear(&frame.bitstream);
        return QByteArray();
    }
    // The picture read, turned, and the encoder's copy and work.
    if (!fitsImageBudget(QSize(features.width, features.height))
        || !mayHold(16 * qint64(features.width) * features.height, bytes.size())) {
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
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    const bool encoded = encodeLosslessly(result, &writer);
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
