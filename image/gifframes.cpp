#include "image/gifframes.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

int readSource(GifFileType *file, GifByteType *into, int length)
{
    auto *source = static_cast<GifSource *>(file->UserData);
    const qint64 n = std::clamp<qint64>(source->bytes.size() - source->position, 0, length);
    std::memcpy(into, source->bytes.data() + source->position, size_t(n));
    source->position += n;
    return int(n);
}

void closeGif(GifFileType *gif)
{
    int error = 0;
    DGifCloseFile(gif, &error);
}

// Skips the extension whose first block `block` is.
bool skipExtensionBlocks(GifFileType *gif, GifByteType *block)
{
    while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK)
            return false;
    return true;
}

// Skips the code blocks of an image's data, from where they are read up
// to their end; false when the file breaks there.
bool skipCodeBlocks(GifFileType *gif)
{
    int codeSize = 0;
    GifByteType *block = nullptr;
    if (DGifGetCode(gif, &codeSize, &block) != GIF_OK)
        return false;
    while (block)
        if (DGifGetCodeNext(gif, &block) != GIF_OK)
            return false;
    return true;
}

// Walks the file's records without decoding a pixel, until `wanted` says
// an image header (the file positioned at its data) is what it looked for,
// or the file ends.
template <typename Wanted>
void walkImages(QByteArrayView data, Wanted wanted)
{
    GifSource source{data};
    int error = 0;
    GifFileType *gif = DGifOpen(&source, readSource, &error);
    if (!gif)
        return;
    for (int images = 0;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE)
            break;
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) != GIF_OK || !skipExtensionBlocks(gif, block))
                break;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE)
            break;
        if (DGifGetImageHeader(gif) != GIF_OK || wanted(*gif, images++) || !skipCodeBlocks(gif))
            break;
    }
    closeGif(gif);
}

} // namespace

QSize GifFrames::canvasSizeOf(QByteArrayView data)
{
    GifSource source{data};
    int error = 0;
    GifFileType *gif = DGifOpen(&source, readSource, &error);
    if (!gif)
        return QSize();
    QSize screen(gif->SWidth, gif->SHeight);
    closeGif(gif);
    if (screen.isEmpty()) {
        screen = QSize();
        walkImages(data, [&](const GifFileType &file, int) {
            const GifImageDesc &image = file.Image;
            screen = QSize(image.Left + image.Width, image.Top + image.Height);
            return true;
        });
    }
    return screen.isEmpty() ? QSize() : screen;
}

bool GifFrames::hasFrames(QByteArrayView data)
{
    bool second = false;
    walkImages(data, [&](const GifFileType &, int image) {
        second = image == 1;
        return second;
    });
    return second;
}

GifFrames::GifFrames(QByteArrayView data, const QSize &shown)
    : source{data}, shownSize(shown), canvas(canvasSizeOf(data), shown)
{
    open();
}

GifFrames::~GifFrames()
{
    close();
}

void GifFrames::open()
{
    source.position = 0;
    int error = 0;
    gif = DGifOpen(&source, readSource, &error);
    broken = !gif;
    delay = 0;
    transparent = -1;
    disposal = 0;
    shownDisposal = 0;
    underShown = QImage();
}

void GifFrames::close()
{
    if (gif)
        closeGif(gif);
    gif = nullptr;
}

void GifFrames::rewind()
{
    close();
    canvas = ShrunkCanvas(canvas.canvasSize(), shownSize);
    open();
}

bool GifFrames::next(QImage *frame, int *delayMs)
{
    if (!isValid() || broken)
        return false;
    dispose();
    for (;;) {
        GifRecordType type = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &type) != GIF_OK || type == TERMINATE_RECORD_TYPE) {
            broken = true;
            return false;
        }
        if (type == EXTENSION_RECORD_TYPE) {
            readExtension();
            if (broken)
                return false;
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE || DGifGetImageHeader(gif) != GIF_OK) {
            broken = true;
            return false;
        }
        int rows = 0;
        broken = !drawFrame(&rows);
        // A frame that breaks before its first row is no frame.
        if (broken && rows == 0)
            return false;
        *frame = canvas.image();
        *delayMs = delay;
        delay = 0;
        transparent = -1;
        disposal = 0;
        return true;
    }
}

// A graphic control extension (the next frame's delay, transparent index
// and disposal) or a loop count; the rest is skipped.
void GifFrames::readExtension()
{
    int code = 0;
    GifByteType *block = nullptr;
    if (DGifGetExtension(gif, &code, &block) != GIF_OK) {
        broken = true;
        return;
    }
    if (code == GRAPHICS_EXT_FUNC_CODE && block) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) {
            delay = control.DelayTime * 10;
            transparent = control.TransparentColor;
            disposal = control.DisposalMode;
        }
    } else if (code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11
               && (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0)) {
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) {
            broken = true;
            return;
        }
        if (block && block[0] >= 3 && block[1] == 1) {
            const int count = block[2] | (block[3] << 8);
            loops = count == 0 ? -1 : count;
        }
    }
    broken = !skipExtensionBlocks(gif, block);
}

// Draws the frame whose header was just read, counting its rows into
// `rows`; false when its data breaks.
bool GifFrames::drawFrame(int *rows)
{
    const GifImageDesc &image = gif->Image;
    const QRect rect(image.Left, image.Top, image.Width, image.Height);
    if (disposal == DISPOSE_PREVIOUS)
        underShown = canvas.image();
    shownDisposal = disposal;
    shownRect = rect;
    const QRect drawn = rect & QRect(QPoint(0, 0), canvas.canvasSize());
    if (drawn.isEmpty())
        return skipCodeBlocks(gif);

    std::array<QRgb, 256> palette;
    palette.fill(0xff000000u);
    if (const ColorMapObject *map = image.ColorMap ? image.ColorMap : gif->SColorMap) {
        const int count = std::min(map->ColorCount, 256);
        for (int i = 0; i < count; ++i)
            palette[size_t(i)] = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
    }
    if (transparent >= 0 && transparent < 256)
        palette[size_t(transparent)] = 0;

    canvas.beginLayer(rect, palette, !image.Interlace);
    std::vector<GifPixelType> row(size_t(image.Width));
    // Interlaced rows come in four passes: every eighth row from 0, every
    // eighth from 4, every fourth from 2, every second from 1.
    static constexpr int passStart[] = {0, 4, 2, 1};
    static constexpr int passStep[] = {8, 8, 4, 2};
    const int passes = image.Interlace ? 4 : 1;
    bool whole = true;
    bool rowsLeft = false; // rows under the canvas, not decoded
    for (int pass = 0; pass < passes && whole; ++pass) {
        const int start = image.Interlace ? passStart[pass] : 0;
        const int step = image.Interlace ? passStep[pass] : 1;
        for (int y = start; y < image.Height; y += step) {
            // Rows below the canvas show nothing: the rest is skipped.
            if (!image.Interlace && image.Top + y > drawn.bottom()) {
                rowsLeft = true;
                break;
            }
            if ((stop && stop->load(std::memory_order_relaxed))
                || DGifGetLine(gif, row.data(), image.Width) != GIF_OK) {
                whole = false;
                break;
            }
            canvas.addLayerRow(image.Top + y, row.data());
            ++*rows;
        }
    }
    canvas.endLayer();
    // giflib reads a frame's data up to its end with its last row.
    return whole && (!rowsLeft || skipCodeBlocks(gif));
}

void GifFrames::dispose()
{
    if (shownDisposal == DISPOSE_BACKGROUND)
        canvas.clear(shownRect);
    else if (shownDisposal == DISPOSE_PREVIOUS && !underShown.isNull())
        canvas.restore(underShown);
    shownDisposal = 0;
    underShown = QImage();
}
