#pragma once

#include <QString>
#include <QtGlobal>

// What tells one version of a file from another: its size and modification
// time. Read with stat() where there is one: QFileInfo::lastModified()
// converts to local time through the C library's time-zone state, which
// threads would share. Any thread may call fileStamp().
struct FileStamp
{
    qint64 size = -1; // -1: no regular file, or it cannot be looked at
    qint64 modifiedNs = 0;

    bool isValid() const { return size >= 0; }
    bool operator==(const FileStamp &other) const { return size == other.size && modifiedNs == other.modifiedNs; }
    bool operator!=(const FileStamp &other) const { return !(*this == other); }
};

FileStamp fileStamp(const QString &path);
