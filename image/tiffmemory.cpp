/*
 * Lets libtiff work on a byte array as if it were a file. Opening passes the object itself as
 * libtiff's handle, so it must stay at its address while that handle is open. The read, write and
 * seek callbacks share one position, which each moves.
 */
#include "image/tiffmemory.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

int quiet(TIFF *, void *, const char *, const char *, va_list)
{
    return 1; // handled: libtiff prints nothing
}

TiffMemory *of(thandle_t handle)
{
    return static_cast<TiffMemory *>(handle);
}

tmsize_t readBytes(thandle_t handle, void *into, tmsize_t length)
{
    TiffMemory *m = of(handle);
    // At 90 of 100 bytes, asking for 20 gives 10; a position past the end gives 0.
    const qint64 n = std::clamp<qint64>(m->bytes.size() - m->position, 0, length);
    std::memcpy(into, m->bytes.constData() + m->position, size_t(n));
    m->position += n;
    return tmsize_t(n);
}

tmsize_t writeBytes(thandle_t handle, void *from, tmsize_t length)
{
    TiffMemory *m = of(handle);
    if (length < 0 || m->position > std::numeric_limits<qsizetype>::max() - length)
        return 0;
    if (m->position + length > m->bytes.size())
        m->bytes.resize(qsizetype(m->position + length));
    // The non-const data() detaches first, so other holders of the same QByteArray keep their
    // bytes.
    std::memcpy(m->bytes.data() + m->position, from, size_t(length));
    m->position += length;
    return length;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    TiffMemory *m = of(handle);
    const qint64 base = whence == SEEK_CUR ? m->position : whence == SEEK_END ? m->bytes.size() : 0;
    // Offsets are unsigned, so a negative one arrives huge and is refused here. Seeking past the
    // end is allowed.
    if (offset > toff_t(std::numeric_limits<qint64>::max() - base))
        return toff_t(-1);
    m->position = base + qint64(offset);
    return toff_t(m->position);
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return toff_t(of(handle)->bytes.size());
}

int mapNothing(thandle_t, void **, toff_t *)
{
    // Zero means not mapped, so libtiff goes through readBytes instead.
    return 0;
}

void unmapNothing(thandle_t, void *, toff_t) {}

} // namespace

tiff *TiffMemory::open(const char *mode, qint64 maxAllocation)
{
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(maxAllocation));
    TIFFOpenOptionsSetErrorHandlerExtR(options, quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, quiet, nullptr);
    TIFF *file = TIFFClientOpenExt("picture", mode, this, readBytes, writeBytes, seekTo, closeNothing, sizeOf,
                                   mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    return file;
}
