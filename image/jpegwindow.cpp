#include "image/jpegwindow.h"

#include "image/bandscaler.h"
#include "image/imageloader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

namespace {

// libjpeg reports a fault by calling error_exit, which must not return: it
// jumps back to the function that called into libjpeg. Those functions hold
// no C++ object of their own, so the jump leaves nothing undone.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void leave(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager *>(info->err)->jump, 1);
}

// Damaged data is decoded as far as it goes, as Qt's reader does; its
// warnings are not printed.
void keepQuiet(j_common_ptr) {}

struct Decode {
    jpeg_decompress_struct info;
    ErrorManager errors;
    bool created = false;
    ~Decode()
    {
        if (created)
            jpeg_destroy_decompress(&info);
    }
};

// Reads the header and starts decoding at the smallest eighth of the size
// that covers `size`, in `space`. False on a fault.
bool start(Decode *decode, QByteArrayView data, const QSize &size, bool *cmyk)
{
    jpeg_decompress_struct *info = &decode->info;
    info->err = jpeg_std_error(&decode->errors.base);
    decode->errors.base.error_exit = leave;
    decode->errors.base.output_message = keepQuiet;
    if (setjmp(decode->errors.jump))
        return false;
    jpeg_create_decompress(info);
    decode->created = true;
    jpeg_mem_src(info, reinterpret_cast<const unsigned char *>(data.data()), static_cast<unsigned long>(data.size()));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    const QSize full(int(info->image_width), int(info->image_height));
    if (size.width() > full.width() || size.height() > full.height())
        return false;
    const QSize decoded = reducedDecodeSize(full, size);
    info->scale_num = 8;
    for (unsigned eighths = 1; eighths <= 8; ++eighths)
        if (QSize(int((full.width() * eighths + 7) / 8), int((full.height() * eighths + 7) / 8)) == decoded) {
            info->scale_num = eighths;
            break;
        }
    info->scale_denom = 8;
    *cmyk = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
    info->out_color_space = *cmyk ? JCS_CMYK
        : QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX
                                                         : JCS_EXT_XRGB;
    // A progressive picture's coefficients are held whole; beyond the
    // budget libjpeg gives up rather than take more.
    info->mem->max_memory_to_use = long(imageBudgetBytes);
    return jpeg_start_decompress(info);
}

// Crops the rows to the columns the scaler needs, skips the rows above them
// and gives the rest to the scaler until it has what it needs, `stop` is set
// or the data ends. `row` must hold the picture's widest row.
void readRows(Decode *decode, BandScaler *scaler, unsigned char *row, const std::atomic<bool> *stop)
{
    jpeg_decompress_struct *info = &decode->info;
    if (setjmp(decode->errors.jump))
        return;
    // Colours are upsampled from their neighbours: a block more on each side
    // than the scaler needs keeps the cut edges away from its pixels.
    const int across = info->max_h_samp_factor * info->min_DCT_scaled_size;
    const int down = info->max_v_samp_factor * info->min_DCT_scaled_size;
    const int left = std::max(0, scaler->firstColumn() - across);
    const int right = std::min(int(info->output_width), scaler->firstColumn() + scaler->columnsNeeded() + across);
    JDIMENSION first = JDIMENSION(left);
    JDIMENSION width = JDIMENSION(right - left);
    jpeg_crop_scanline(info, &first, &width);
    const JDIMENSION skipped = jpeg_skip_scanlines(info, JDIMENSION(std::max(0, scaler->firstRowNeeded() - down)));
    scaler->addRows(row, skipped, int(first));
    while (info->output_scanline < info->output_height && !scaler->rowsComplete()
           && !(stop && stop->load(std::memory_order_relaxed))) {
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return;
        scaler->addRow(row, int(first));
    }
}

} // namespace

QImage JpegWindow::read(QByteArrayView data, const QSize &size, const QRect &window, bool *cmyk,
                        const std::atomic<bool> *stop)
{
    *cmyk = false;
    if (data.isEmpty() || size.isEmpty() || !window.isValid())
        return QImage();
    const auto decode = std::make_unique<Decode>();
    if (!start(decode.get(), data, size, cmyk))
        return QImage();
    const QSize decoded(int(decode->info.output_width), int(decode->info.output_height));
    BandScaler scaler(decoded, size, *cmyk ? QImage::Format_RGBA8888 : QImage::Format_RGB32);
    scaler.setWindow(window);
    if (!scaler.isValid())
        return QImage();
    std::vector<unsigned char> row(size_t(decoded.width()) * 4);
    readRows(decode.get(), &scaler, row.data(), stop);
    if (scaler.rowsAdded() <= scaler.firstRowNeeded())
        return QImage();
    QImage image = scaler.image();
    if (*cmyk)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}
