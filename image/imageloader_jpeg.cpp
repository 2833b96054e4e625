// JPEG through libjpeg-turbo: its size, a decode at a size libjpeg makes
// directly, and the size that reduction gives.

#include "image/imageloader.h"

#include <QSysInfo>

#include <turbojpeg.h>

#include <limits>
#include <memory>

namespace {

// libjpeg decodes at M/8 of the full size, rounded up, for M = 1..8.
QSize scaledByEighths(const QSize &full, int eighths)
{
    // Adding 7 before the division rounds up: a side of 1001 at one eighth is 1008 / 8 = 126,
    // where plain division gives 125.
    return QSize((full.width() * eighths + 7) / 8, (full.height() * eighths + 7) / 8);
}

// Frees the handle on every return path; unique_ptr skips the call for a null handle, so a failed
// init needs no special case.
struct TurboJpegHandle {
    void operator()(void *handle) const { tjDestroy(handle); }
};

} // namespace

QSize jpegSize(QByteArrayView data)
{
    const std::unique_ptr<void, TurboJpegHandle> handle(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // unsigned long has 32 bits on some platforms, so a longer length is refused before the cast
    // could cut it.
    if (!handle || data.isEmpty() || quint64(data.size()) > std::numeric_limits<unsigned long>::max()
        || tjDecompressHeader3(handle.get(), reinterpret_cast<const uchar *>(data.data()),
                               static_cast<unsigned long>(data.size()), &width, &height, &subsampling, &colorspace)
            != 0)
        return QSize();
    return QSize(width, height);
}

bool decodeJpeg(const uchar *data, qint64 length, const QSize &full, const QSize &size, QImage *image, bool *cmyk)
{
    const std::unique_ptr<void, TurboJpegHandle> handle(tjInitDecompress());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (!handle || length < 0 || quint64(length) > std::numeric_limits<unsigned long>::max()
        || tjDecompressHeader3(handle.get(), data, static_cast<unsigned long>(length), &width,
                               &height, &subsampling, &colorspace) != 0
        || QSize(width, height) != full)
        return false;

    QImage decoded(size, QImage::Format_RGB32);
    if (decoded.isNull())
        return false;
    *cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    // Format_RGB32 keeps B, G, R, 0xff in memory on little-endian machines.
    const int pixelFormat = *cmyk ? TJPF_CMYK : QSysInfo::ByteOrder == QSysInfo::LittleEndian ? TJPF_BGRX : TJPF_XRGB;
    // A warning also returns nonzero, but the rows decoded so far are kept; other errors give a
    // null image.
    if (tjDecompress2(handle.get(), data, static_cast<unsigned long>(length), decoded.bits(),
                      size.width(), int(decoded.bytesPerLine()), size.height(), pixelFormat, 0)
            != 0
        && tjGetErrorCode(handle.get()) != TJERR_WARNING) {
        *image = QImage();
        // True here comes with a null image, so the caller has to check both.
        return true;
    }
    *image = decoded;
    return true;
}

QSize reducedDecodeSize(const QSize &full, const QSize &atLeast)
{
    // Smallest first: for 4000x3000 and at least 900x700, 500x375 fails and 1000x750 is returned.
    // An invalid `atLeast` (-1x-1) is met at once, by one eighth.
    for (int eighths = 1; eighths < 8; ++eighths) {
        const QSize reduced = scaledByEighths(full, eighths);
        if (reduced.width() >= atLeast.width() && reduced.height() >= atLeast.height())
            return reduced;
    }
    // Also reached when `atLeast` exceeds `full`, so the result may then be smaller than asked.
    return full;
}
