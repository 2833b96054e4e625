/*
 * Composes the frames of a WebP one after another onto a single persistent canvas of the shown
 * size. The static probes each parse the bytes with a demuxer of their own and drop it, while an
 * instance keeps one for its lifetime. Each call to next() fetches a frame, maps its rectangle to
 * the shown canvas, decodes it at that size and paints it over what earlier calls left, so frames
 * must be taken in order and rewind() is the way back to the first.
 */
#include "image/webpframes.h"

#include "image/imageloader.h"

#include <QPainter>

#include <webp/decode.h>
#include <webp/demux.h>

#include <cmath>

namespace {

WebPDemuxer *demux(QByteArrayView data)
{
    const WebPData webp{reinterpret_cast<const uint8_t *>(data.data()), size_t(data.size())};
    // The demuxer points into these bytes instead of copying them; only the small WebPData struct
    // may go out of scope here.
    return WebPDemux(&webp);
}

} // namespace

QSize WebpFrames::canvasSizeOf(QByteArrayView data)
{
    WebPDemuxer *d = demux(data);
    if (!d)
        return QSize();
    const QSize size(int(WebPDemuxGetI(d, WEBP_FF_CANVAS_WIDTH)), int(WebPDemuxGetI(d, WEBP_FF_CANVAS_HEIGHT)));
    const bool framed = WebPDemuxGetI(d, WEBP_FF_FRAME_COUNT) > 0;
    WebPDemuxDelete(d);
    return framed && !size.isEmpty() ? size : QSize();
}

bool WebpFrames::hasFrames(QByteArrayView data)
{
    WebPDemuxer *d = demux(data);
    if (!d)
        return false;
    const bool frames = WebPDemuxGetI(d, WEBP_FF_FRAME_COUNT) > 1;
    WebPDemuxDelete(d);
    return frames;
}

WebpFrames::WebpFrames(QByteArrayView data, const QSize &shown) : bytes(data), canvasSize(canvasSizeOf(data))
{
    // Returning here leaves the demuxer null, so isValid() is false and next() refuses at once.
    if (!canvasSize.isValid() || shown.isEmpty() || shown.width() > canvasSize.width()
        || shown.height() > canvasSize.height())
        return;
    demuxer = demux(data);
    canvas = QImage(shown, QImage::Format_ARGB32_Premultiplied);
    if (!canvas.isNull())
        canvas.fill(0u);
}

WebpFrames::~WebpFrames()
{
    WebPDemuxDelete(demuxer);
}

int WebpFrames::loopCount() const
{
    // The file counts every showing, and 0 for ever.
    const int loops = demuxer ? int(WebPDemuxGetI(demuxer, WEBP_FF_LOOP_COUNT)) : 1;
    // A count of 3 showings gives 2 repeats, and 1 gives 0, which is also the answer without a
    // demuxer.
    return loops == 0 ? -1 : loops - 1;
}

void WebpFrames::rewind()
{
    frameNumber = 0;
    clearBeforeNext = QRect();
    if (!canvas.isNull())
        canvas.fill(0u);
}

// A frame's rectangle on the shown canvas, its edges rounded to its pixels,
// at least one pixel each way.
QRect WebpFrames::shownRect(int x, int y, int width, int height) const
{
    // Both edges are scaled and rounded from canvas coordinates, rather than the width, so that
    // adjoining frames still meet. With 1000 pixels shown at 100, x 333 and width 50 give edges 33
    // and 38, and a frame starting at 383 begins at 38 too.
    const double sx = double(canvas.width()) / canvasSize.width();
    const double sy = double(canvas.height()) / canvasSize.height();
    const int left = int(std::lround(x * sx));
    const int top = int(std::lround(y * sy));
    const int right = std::max(left + 1, int(std::lround((x + width) * sx)));
    const int bottom = std::max(top + 1, int(std::lround((y + height) * sy)));
    return QRect(left, top, right - left, bottom - top) & canvas.rect();
}

bool WebpFrames::next(QImage *frame, int *delayMs)
{
    if (!isValid())
        return false;
    WebPIterator it;
    // libwebp numbers frames from 1 and takes 0 as the last one, hence the + 1; past the end it
    // returns false.
    if (!WebPDemuxGetFrame(demuxer, frameNumber + 1, &it))
        return false;
    const QRect rect = shownRect(it.x_offset, it.y_offset, it.width, it.height);
    const bool blend = it.blend_method == WEBP_MUX_BLEND;
    const bool clearAfter = it.dispose_method == WEBP_MUX_DISPOSE_BACKGROUND;
    const size_t fragmentSize = it.fragment.size;
    const uint8_t *fragment = it.fragment.bytes;
    const int duration = it.duration;
    const bool fits = fitsImageBudget(QSize(it.width, it.height));
    // The fragment pointer stays usable after this, since it points into the file's bytes and not
    // into the iterator.
    WebPDemuxReleaseIterator(&it);
    if (!fits || rect.isEmpty())
        return false;

    QImage decoded(rect.size(), QImage::Format_ARGB32_Premultiplied);
    WebPDecoderConfig config;
    if (decoded.isNull() || !WebPInitDecoderConfig(&config))
        return false;
    if (rect.size() != QSize(it.width, it.height)) {
        config.options.use_scaling = 1;
        config.options.scaled_width = rect.width();
        config.options.scaled_height = rect.height();
    }
    // A lossy picture is filtered on a thread of libwebp's own beside the
    // decode: a large one takes about a quarter less time.
    config.options.use_threads = 1;
    // Premultiplied, in the byte order of Format_ARGB32_Premultiplied.
    config.output.colorspace = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? MODE_bgrA : MODE_Argb;
    // libwebp writes straight into the pixels of `decoded`, which keeps ownership:
    // WebPFreeDecBuffer leaves external memory alone.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = decoded.bits();
    config.output.u.RGBA.stride = int(decoded.bytesPerLine());
    config.output.u.RGBA.size = size_t(decoded.sizeInBytes());
    const VP8StatusCode status = WebPDecode(fragment, fragmentSize, &config);
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK)
        return false;

    // Painting detaches the canvas from an image handed out earlier, so a caller's copy doesn't
    // change.
    QPainter painter(&canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    if (!clearBeforeNext.isEmpty())
        painter.fillRect(clearBeforeNext, Qt::transparent);
    painter.setCompositionMode(blend ? QPainter::CompositionMode_SourceOver : QPainter::CompositionMode_Source);
    painter.drawImage(rect.topLeft(), decoded);
    painter.end();
    // The clearing waits for the next call because the image returned now must still show this
    // frame. Failures above return before this state changes, leaving the canvas and position as
    // they were.
    clearBeforeNext = clearAfter ? rect : QRect();
    ++frameNumber;
    *frame = canvas;
    *delayMs = duration;
    return true;
}
