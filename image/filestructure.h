#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What a file's own structure lets a reader see, checked before any reader
// does. Image readers trust the lengths and counts that a file declares and
// allocate or loop by them; a file of a few bytes can declare gigabytes.
//
// - PNG: an ancillary chunk whose length runs past the end of the file ends
//   the file there (the readers would allocate the whole declared length
//   first). Image data cut short is left to the reader, which shows what
//   arrived.
// - JPEG: no more than `maxJpegScans` scans are decoded; each scan costs a
//   pass over the whole image, and a file can repeat one thousands of times.
// - TIFF: a sample count or depth that no image layout uses is refused, and
//   the others count in the bytes a pixel costs.
struct FileStructure
{
    static constexpr int maxJpegScans = 256;

    bool refused = false;
    // The bytes a reader may see: all of them when negative; otherwise the
    // first `usable` bytes followed by `closing` (an end marker).
    qint64 usable = -1;
    QByteArray closing;
    // The most memory a reader takes per pixel while decoding.
    int bytesPerPixel = 4;
};

// `format` is the reader the file was recognised by ("png", "jpeg", "tiff", …);
// other formats pass unchecked.
FileStructure checkFileStructure(const QByteArray &format, QByteArrayView data);
