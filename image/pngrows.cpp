#include "image/pngrows.h"

#include "image/bandscaler.h"

#include <QtEndian>

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <vector>

// libpng reports a fault by a long jump back to the setjmp of the call that
// began the work. The functions that set one hold nothing with a destructor
// and change nothing of their own after it; what they fill lives with the
// caller.
namespace {

struct Source {
    const uchar *data = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

void readSource(png_structp png, png_bytep out, size_t length)
{
    auto *source = static_cast<Source *>(png_get_io_ptr(png));
    if (length > source->size - source->offset)
        png_error(png, "cut short");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

void quietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void quietWarning(png_structp, png_const_charp) {}

struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Reader()
    {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, quietError, quietWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;
};

// Reads the header and sets libpng to give rows of `*format`'s pixels.
bool readHeader(png_structp png, png_infop info, Source *source, QImage::Format *format)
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
    const bool transparency = png_get_valid(png, info, PNG_INFO_tRNS);
    const bool alpha = (colourType & PNG_COLOR_MASK_ALPHA) || transparency;
    const bool grey = !(colourType & PNG_COLOR_MASK_COLOR);
    png_set_scale_16(png);
    png_set_expand(png); // palettes to RGB, grey below 8 bits to 8, transparency to alpha
    if (grey && !alpha) {
        *format = QImage::Format_Grayscale8;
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
        *format = alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
    }
    png_read_update_info(png, info);
    return true;
}

// Reads every row into `row` and hands it to `scaler`, until the last or
// the first fault.
void readRows(png_structp png, png_bytep row, int height, BandScaler *scaler)
{
    if (setjmp(png_jmpbuf(png)))
        return;
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        scaler->addRow(row);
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

QImage read(QByteArrayView data, const QSize &size)
{
    Reader reader;
    if (!reader.info)
        return QImage();
    Source source{reinterpret_cast<const uchar *>(data.data()), size_t(data.size()), 0};
    QImage::Format format = QImage::Format_Invalid;
    if (!readHeader(reader.png, reader.info, &source, &format))
        return QImage();
    const QSize full(int(png_get_image_width(reader.png, reader.info)),
                     int(png_get_image_height(reader.png, reader.info)));
    const size_t pixelBytes = format == QImage::Format_Grayscale8 ? 1 : 4;
    if (png_get_rowbytes(reader.png, reader.info) != size_t(full.width()) * pixelBytes)
        return QImage();
    BandScaler scaler(full, size, format);
    if (!scaler.isValid())
        return QImage();
    std::vector<quint32> row((size_t(full.width()) * pixelBytes + 3) / 4);
    readRows(reader.png, reinterpret_cast<png_bytep>(row.data()), full.height(), &scaler);
    return scaler.rowsAdded() > 0 ? scaler.image() : QImage();
}

} // namespace PngRows
