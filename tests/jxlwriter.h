#pragma once

#include <QByteArray>

#include <jxl/encode.h>

// JPEG XL fixtures: what libjxl's encoder writes once its input is closed.
namespace JxlWriter {

// The encoded file, or empty when the encoder fails.
inline QByteArray output(JxlEncoder *encoder)
{
    QByteArray out(64 * 1024, '\0');
    size_t written = 0;
    for (;;) {
        uint8_t *next = reinterpret_cast<uint8_t *>(out.data()) + written;
        size_t room = size_t(out.size()) - written;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &room);
        written = size_t(next - reinterpret_cast<uint8_t *>(out.data()));
        if (status == JXL_ENC_SUCCESS)
            return out.first(qsizetype(written));
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            return QByteArray();
        out.resize(out.size() * 2);
    }
}

} // namespace JxlWriter
