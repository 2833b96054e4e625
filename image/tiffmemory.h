#pragma once

#include <QByteArray>

struct tiff;

// A TIFF's bytes in memory, which libtiff reads through this, and writes
// too when it is opened for update (a write past the end extends them).
// libtiff's messages are silenced: what it refuses, the caller says.
struct TiffMemory
{
    // `data` is read in place (not copied) until it is written.
    explicit TiffMemory(const QByteArray &data) : bytes(data) {}

    // libtiff's handle on the bytes ("rm" to read, "r+m" to update), with no
    // single allocation over `maxAllocation`; null when they hold no TIFF.
    // The bytes must outlive it.
    tiff *open(const char *mode, qint64 maxAllocation);

    QByteArray bytes;
    qint64 position = 0;
};
