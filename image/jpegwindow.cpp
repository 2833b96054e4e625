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

} // namespace

// libjpeg's state for one pass down the rows at one size, and where it is.
struct JpegWindow::Stream::Pass {
    Decode decode;
    QSize size; // asked
    QSize decoded; // libjpeg's eighth of the picture that covers it
    bool cmyk = false;
    bool cropped = false; // the columns are set, with the first part
    JDIMENSION first = 0; // the columns the rows hold
    JDIMENSION width = 0;
    std::vector<unsigned char> row; // the last row read
    bool rowHeld = false;
    bool broken = false; // a fault ended the pass
};

namespace {

// Colours are upsampled from their neighbours: a block more on each side
// than a part needs keeps the cut edges away from its pixels.
int blockAcross(const jpeg_decompress_struct *info)
{
    return info->max_h_samp_factor * info->min_DCT_scaled_size;
}

int blockDown(const jpeg_decompress_struct *info)
{
    return info->max_v_samp_factor * info->min_DCT_scaled_size;
}

} // namespace

JpegWindow::Stream::Stream(QByteArrayView bytes)
    : data(bytes)
{
}

JpegWindow::Stream::~Stream() = default;

bool JpegWindow::Stream::start(const QSize &size)
{
    pass = std::make_unique<Pass>();
    ++passCount;
    if (!::start(&pass->decode, data, size, &pass->cmyk)) {
        pass.reset();
        return false;
    }
    pass->size = size;
    pass->decoded = QSize(int(pass->decode.info.output_width), int(pass->decode.info.output_height));
    pass->row.resize(size_t(pass->decoded.width()) * 4);
    return true;
}

// Whether the pass can go on to give the rows `scaler` needs: its columns
// lie within the ones the rows hold, and its first row is not above the
// last one read.
bool JpegWindow::Stream::goesOn(const BandScaler &scaler) const
{
    const jpeg_decompress_struct *info = &pass->decode.info;
    const int line = int(info->output_scanline);
    const int left = std::max(0, scaler.firstColumn() - blockAcross(info));
    // (libjpeg's output width is the crop's once it is cropped.)
    const int right =
        std::min(pass->decoded.width(), scaler.firstColumn() + scaler.columnsNeeded() + blockAcross(info));
    const bool columns = !pass->cropped || (left >= int(pass->first) && right <= int(pass->first + pass->width));
    return columns && (line <= scaler.firstRowNeeded() || (line == scaler.firstRowNeeded() + 1 && pass->rowHeld));
}

// Gives `scaler` the rows it needs: on the first part, the rows cropped to
// its columns and those above skipped; on a part further down, the rows
// passed counted (the last one given again) and the pass read on. Until the
// scaler has what it needs, `stop` is set or the data ends.
void JpegWindow::Stream::readRows(BandScaler *scaler, const std::atomic<bool> *stop)
{
    Pass *at = pass.get();
    jpeg_decompress_struct *info = &at->decode.info;
    unsigned char *row = at->row.data();
    if (setjmp(at->decode.errors.jump)) {
        at->broken = true;
        return;
    }
    if (!at->cropped) {
        at->cropped = true;
        at->first = JDIMENSION(std::max(0, scaler->firstColumn() - blockAcross(info)));
        at->width = JDIMENSION(std::min(at->decoded.width(),
                                        scaler->firstColumn() + scaler->columnsNeeded() + blockAcross(info)))
            - at->first;
        jpeg_crop_scanline(info, &at->first, &at->width);
        jpeg_skip_scanlines(info, JDIMENSION(std::max(0, scaler->firstRowNeeded() - blockDown(info))));
        scaler->addRows(row, info->output_scanline, int(at->first));
    } else if (at->rowHeld && int(info->output_scanline) == scaler->firstRowNeeded() + 1) {
        scaler->addRows(row, info->output_scanline - 1, int(at->first));
        scaler->addRow(row, int(at->first));
    } else {
        scaler->addRows(row, info->output_scanline, int(at->first));
    }
    while (info->output_scanline < info->output_height && !scaler->rowsComplete()
           && !(stop && stop->load(std::memory_order_relaxed))) {
        at->rowHeld = false;
        if (jpeg_read_scanlines(info, &row, 1) != 1)
            return;
        at->rowHeld = true;
        scaler->addRow(row, int(at->first));
    }
}

QImage JpegWindow::Stream::read(const QSize &size, const QRect &window, bool *cmyk, const std::atomic<bool> *stop)
{
    *cmyk = false;
    if (data.isEmpty() || size.isEmpty() || !window.isValid())
        return QImage();
    if ((!pass || pass->broken || pass->size != size) && !start(size))
        return QImage();
    // A new pass at the same size decodes the same: the scaler serves it too.
    BandScaler scaler(pass->decoded, size, pass->cmyk ? QImage::Format_RGBA8888 : QImage::Format_RGB32);
    scaler.setWindow(window);
    if (!scaler.isValid() || (!goesOn(scaler) && !start(size)))
        return QImage();
    *cmyk = pass->cmyk;
    readRows(&scaler, stop);
    if (scaler.rowsAdded() <= scaler.firstRowNeeded())
        return QImage();
    QImage image = scaler.image();
    if (*cmyk)
        image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

QImage JpegWindow::read(QByteArrayView data, const QSize &size, const QRect &window, bool *cmyk,
                        const std::atomic<bool> *stop)
{
    return Stream(data).read(size, window, cmyk, stop);
}
