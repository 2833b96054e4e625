#include "settings/fileencoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace {

constexpr char cp932Name[] = "Shift_JIS"; // ICU's table for it holds the CP932 extensions
constexpr char16_t escapeBase = 0xdc00;   // an escaped byte b is U+DC00 + b (b >= 0x80)

// `bytes` in the encoding named, when it decodes without error and encodes
// back to the same bytes; null otherwise.
template <typename Encoding>
QString decodedWithoutLoss(QByteArrayView bytes, Encoding encoding)
{
    QStringDecoder decode(encoding, QStringConverter::Flag::Stateless);
    QStringEncoder encode(encoding, QStringConverter::Flag::Stateless);
    if (!decode.isValid() || !encode.isValid())
        return QString();
    QString text = decode(bytes);
    if (decode.hasError())
        return QString();
    const QByteArray back = encode(text);
    if (encode.hasError() || back != bytes)
        return QString();
    if (text.isNull())
        text = QLatin1String("");
    return text;
}

// The length of the well-formed UTF-8 sequence at the start of `bytes`, or 0.
qsizetype utf8SequenceLength(QByteArrayView bytes)
{
    const auto byte = [&](qsizetype i) { return uchar(bytes.at(i)); };
    const uchar lead = byte(0);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    uchar low = 0x80, high = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // no overlong forms
        if (lead == 0xed)
            high = 0x9f; // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90;
        if (lead == 0xf4)
            high = 0x8f; // nothing above U+10FFFF
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf)
            return 0;
    return length;
}

// UTF-8 with every byte that is not part of a well-formed sequence escaped.
QString decodeKeepingBytes(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    qsizetype runStart = 0;
    qsizetype i = 0;
    const auto flushRun = [&] {
        text += QString::fromUtf8(bytes.sliced(runStart, i - runStart));
    };
    while (i < bytes.size()) {
        const qsizetype length = utf8SequenceLength(bytes.sliced(i));
        if (length > 0) {
            i += length;
            continue;
        }
        flushRun();
        text += QChar(char16_t(escapeBase + uchar(bytes.at(i))));
        runStart = ++i;
    }
    flushRun();
    return text;
}

QByteArray encodeKeepingBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype runStart = 0;
    const auto flushRun = [&](qsizetype end) {
        bytes += QStringView(text).sliced(runStart, end - runStart).toUtf8();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        const bool escaped = unit >= escapeBase + 0x80 && unit <= escapeBase + 0xff
            && !(i > 0 && text.at(i - 1).isHighSurrogate());
        if (!escaped)
            continue;
        flushRun(i);
        bytes += char(unit - escapeBase);
        runStart = i + 1;
    }
    flushRun(text.size());
    return bytes;
}

// Whether a line of `bytes` holds characters beyond ASCII, all of them in
// well-formed UTF-8.
bool hasUtf8Line(QByteArrayView bytes)
{
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView line = bytes.sliced(start, end - start);
        bool beyondAscii = false;
        bool wellFormed = true;
        for (qsizetype i = 0; i < line.size() && wellFormed;) {
            const qsizetype length = utf8SequenceLength(line.sliced(i));
            wellFormed = length > 0;
            beyondAscii = beyondAscii || length > 1;
            i += std::max<qsizetype>(length, 1);
        }
        if (beyondAscii && wellFormed)
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

DecodedFile decodeFileText(QByteArrayView bytes)
{
    if (bytes.startsWith("\xef\xbb\xbf"))
        bytes = bytes.sliced(3); // a byte-order mark names no key
    QString text = decodedWithoutLoss(bytes, QStringConverter::System);
    if (!text.isNull())
        return {text, FileEncoding::System};
    // A file with lines of UTF-8 beside others (written by tools of both
    // kinds) is no CP932 file, although UTF-8's bytes often read as CP932:
    // read as CP932, its UTF-8 lines would come back garbled, and be saved
    // so.
    if (!hasUtf8Line(bytes)) {
        text = decodedWithoutLoss(bytes, cp932Name);
        if (!text.isNull())
            return {text, FileEncoding::Cp932};
    }
    return {decodeKeepingBytes(bytes), FileEncoding::SystemKeepingBytes};
}

QByteArray encodeFileText(const QString &text, FileEncoding encoding)
{
    switch (encoding) {
    case FileEncoding::Cp932: {
        QStringEncoder encode(cp932Name, QStringConverter::Flag::Stateless);
        const QByteArray bytes = encode(text);
        if (encode.isValid() && !encode.hasError())
            return bytes;
        break;
    }
    case FileEncoding::SystemKeepingBytes:
        return encodeKeepingBytes(text);
    case FileEncoding::System:
        break;
    }
    QStringEncoder encode(QStringConverter::System);
    return encode(text);
}

bool holdsInCp932(const QString &text)
{
    QStringEncoder encode(cp932Name, QStringConverter::Flag::Stateless);
    const QByteArray encoded = encode(text); // it encodes only when converted
    Q_UNUSED(encoded)
    return encode.isValid() && !encode.hasError();
}
