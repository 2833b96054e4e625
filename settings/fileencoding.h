#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// How the settings file's bytes become text and back. The family's tools on
// Japanese Windows write the file in CP932 (Shift-JIS), so a file that is not
// in the system's encoding is tried in CP932; a file in neither keeps the
// bytes that do not decode, escaped as U+DC80..U+DCFF, and gets them back
// when it is written. Whatever the encoding, text read from a file is
// written back to it byte for byte.
enum class FileEncoding {
    System,
    Cp932,
    SystemKeepingBytes,
};

struct DecodedFile
{
    QString text;
    FileEncoding encoding = FileEncoding::System;
};

// The file's text in the first encoding that reads it without loss: the
// system's, then CP932 (unless a line of it is UTF-8 beyond ASCII: a file
// of mixed lines), then the system's with escaped bytes.
DecodedFile decodeFileText(QByteArrayView bytes);

// `text` in `encoding`. Text that CP932 cannot hold is written in the
// system's encoding, so that no character is lost (the settings store
// writes none such: see SettingsStore::save).
QByteArray encodeFileText(const QString &text, FileEncoding encoding);

// Whether CP932 can hold every character of `text`.
bool holdsInCp932(const QString &text);
