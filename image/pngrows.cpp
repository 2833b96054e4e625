#include "image/pngrows.h"

#include "image/bandscaler.h"
#include "image/pngio.h"

#include <QtEndian>

#include <csetjmp>
#include <cstring>
#include <vector>

namespace {

using PngIo::Reader;
using PngIo::Source;
using PngIo::readSource;

// How libpng is set to give rows: of `format`'s pixels, or (below 8 bits
// a pixel, grey or palette) as stored, packed indices into `entries`.
struct RowLayout {
    QImage::Format format = QImage::Format_Invalid;
    int packedBits = 0;
    QRgb entries[16] = {};
    int entryCount = 0;
};

// The palette of a picture of fewer than 8 bits a pixel: its own, or grey
// levels, with the transparency the file gives.
void packedPalette(png_structp png, png_infop info, int depth, bool grey, RowLayout *layout)
{
    const int count = 1 << depth;
    png_bytep alpha = nullptr;
    int alphaCount = 0;
    png_color_16p transparentGrey = nullptr;
    png_get_tRNS(png, info, &alpha, &alphaCount, &transparentGrey);
    if (grey) {
        const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) && transparentGrey;
        for (int i = 0; i < count; ++i) {
            const int level = i * 255 / (count - 1);
            layout->entries[i] = keyed && transparentGrey->gray == i ? qRgba(0, 0, 0, 0) : qRgb(level, level, level);
        }
        layout->entryCount = count;
        return;
    }
    png_colorp colours = nullptr;
    int colourCount = 0;
    png_get_PLTE(png, info, &colours, &colourCount);
    layout->entryCount = qMin(colourCount, count);
    for (int i = 0; i < layout->entryCount; ++i)
        layout->entries[i] = qRgba(colours[i].red, colours[i].green, colours[i].blue,
                                   alpha && i < alphaCount ? alpha[i] : 255);
}

// Reads the header and sets libpng to give rows as `layout` says.
bool readHeader(png_structp png, png_infop info, Source *source, RowLayout *layout)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, readSource);
    png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return false;
    const int colourType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparency;
    const bool grey = !(colourType & PNG_COLOR_MASK_COLOR);
    if (depth < 8) {
        // Up to eight pixels a byte: summed as stored, not made into words.
        layout->packedBits = depth;
        packedPalette(png, info, depth, grey, layout);
        png_read_update_info(png, info);
        return layout->entryCount > 0;
    }
    png_set_scale_16(png);
    png_set_expand(png); // palettes to RGB, transparency to alpha
    if (grey && !alpha) {
        layout->format = QImage::Format_Grayscale8;
    } else {
        if (grey)
            png_set_gray_to_rgb(png);
        // QRgb words: B, G, R, A in memory on little-endian machines.
        if (QSysInfo::ByteOrder == QSysInfo::LittleEndian)
            png_set_bgr(png);
        if (!alpha)
            png_set_filler(png, 0xff,
                           QSysInfo::ByteOrder == QSysInfo::LittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
        else if (QSysInfo::ByteOrder == QSysInfo::BigEndian)
            png_set_swap_alpha(png);
        layout->format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
    png_read_update_info(png, info);
    return true;
}

// Reads the rows on from `*next` into `row` and hands each to `scaler`,
// until the last, a fault (`*broken`), `stop`, or until the scaler has the
// rows it needs.
void readRows(png_structp png, png_bytep row, int height, int *next, bool *broken, BandScaler *scaler,
              const std::atomic<bool> *stop)
{
    if (setjmp(png_jmpbuf(png))) {
        *broken = true;
        return;
    }
    while (*next < height) {
        png_read_row(png, row, nullptr);
        ++*next;
        scaler->addRow(row);
        if (scaler->rowsComplete() || (stop && stop->load(std::memory_order_relaxed)))
            return;
    }
}

} // namespace

namespace PngRows {

bool readsInRows(QByteArrayView data)
{
    // The interlace method is the last byte of IHDR, the first chunk.
    constexpr qsizetype interlaceAt = 8 + 8 + 12;
    return data.size() > interlaceAt && data.sliced(12, 4) == "IHDR" && data[interlaceAt] == 0;
}

QImage read(QByteArrayView data, const QSize &size, const std::atomic<bool> *stop, const QRect &window)
{
    return Stream(data).read(size, window, stop);
}

// libpng's state for one pass down the rows, and where it is.
struct Stream::Pass {
    Reader reader;
    Source source;
    RowLayout layout;
    QSize full;
    std::vector<quint32> row;
    int next = 0; // the rows read
    bool broken = false; // a fault ended the pass
};

Stream::Stream(QByteArrayView bytes)
    : data(bytes)
{
}

Stream::~Stream() = default;

// A new pass from the first row, after the header; false when the header
// fails.
bool Stream::start()
{
    pass = std::make_unique<Pass>();
    pass->source = Source{reinterpret_cast<const uchar *>(data.data()), size_t(data.size()), 0};
    if (!pass->reader.info || !readHeader(pass->reader.png, pass->reader.info, &pass->source, &pass->layout)) {
        pass.reset();
        return false;
    }
    const RowLayout &layout = pass->layout;
    pass->full = QSize(int(png_get_image_width(pass->reader.png, pass->reader.info)),
                       int(png_get_image_height(pass->reader.png, pass->reader.info)));
    const size_t rowBytes = layout.packedBits
        ? (size_t(pass->full.width()) * size_t(layout.packedBits) + 7) / 8
        : size_t(pass->full.width()) * (layout.format == QImage::Format_Grayscale8 ? 1 : 4);
    if (png_get_rowbytes(pass->reader.png, pass->reader.info) != rowBytes) {
        pass.reset();
        return false;
    }
    pass->row.resize((rowBytes + 3) / 4);
    return true;
}

QImage Stream::read(const QSize &size, const QRect &window, const std::atomic<bool> *stop)
{
    if ((!pass || pass->broken) && !start())
        return QImage();
    const RowLayout &layout = pass->layout;
    BandScaler scaler = layout.packedBits
        ? BandScaler(pass->full, size, QList<QRgb>(layout.entries, layout.entries + layout.entryCount),
                     layout.packedBits)
        : BandScaler(pass->full, size, layout.format);
    if (window.isValid())
        scaler.setWindow(window);
    if (!scaler.isValid())
        return QImage();
    // Rows already passed are counted, the last one read given again (a
    // part's first row may be the last of the part above, when shrunk); a
    // part that needs one before begins the file again.
    const bool lastAgain = pass->next > 0 && pass->next - 1 == scaler.firstRowNeeded();
    if (pass->next > scaler.firstRowNeeded() && !lastAgain && !start())
        return QImage();
    if (lastAgain) {
        scaler.addRows(pass->row.data(), pass->next - 1);
        scaler.addRow(pass->row.data());
    } else {
        scaler.addRows(pass->row.data(), pass->next);
    }
    const int from = pass->next;
    readRows(pass->reader.png, reinterpret_cast<png_bytep>(pass->row.data()), pass->full.height(), &pass->next,
             &pass->broken, &scaler, stop);
    decoded += pass->next - from;
    return scaler.rowsAdded() > scaler.firstRowNeeded() ? scaler.image() : QImage();
}

} // namespace PngRows
