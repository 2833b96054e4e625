#pragma once

// libpng reading from bytes in memory, quietly: what every reader of PNG
// here sets up the same way.
//
// libpng reports a fault by a long jump back to the setjmp of the call that
// began the work. The functions that set one hold nothing with a destructor
// and change nothing of their own after it; what they fill lives with the
// caller.

#include <png.h>

#include <cstring>

namespace PngIo {

struct Source {
    const unsigned char *data = nullptr;
    size_t size = 0;
    size_t offset = 0;
};

inline void readSource(png_structp png, png_bytep out, size_t length)
{
    auto *source = static_cast<Source *>(png_get_io_ptr(png));
    if (length > source->size - source->offset)
        png_error(png, "cut short");
    std::memcpy(out, source->data + source->offset, length);
    source->offset += length;
}

inline void quietError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

inline void quietWarning(png_structp, png_const_charp) {}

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

} // namespace PngIo
