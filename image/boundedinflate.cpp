/*
 * Inflates a zlib or gzip buffer into an array that grows up to a limit, giving an empty array on
 * failure or, when a prefix will do, what came out before input or room ran out.
 */
#include "image/boundedinflate.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

QByteArray inflateBounded(QByteArrayView compressed, qsizetype limit, DeflateWrapper wrapper, bool prefix)
{
    if (compressed.size() > std::numeric_limits<uInt>::max())
        return QByteArray();
    z_stream stream = {};
    // 16 added to the window's bits asks zlib for a gzip member.
    if (inflateInit2(&stream, wrapper == DeflateWrapper::Gzip ? 16 + MAX_WBITS : MAX_WBITS) != Z_OK)
        return QByteArray();
    // The first guess is four times the input: 500 bytes start at 4096 and 10,000 at 40,000, or at
    // the limit if that is lower.
    QByteArray out(std::min<qsizetype>(limit, std::max<qsizetype>(4096, compressed.size() * 4)), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        if (qsizetype(stream.total_out) == out.size()) {
            if (out.size() == limit)
                break;
            out.resize(std::min(limit, out.size() * 2));
        }
        // Growing may move the array, so the place to write is worked out again each round.
        stream.next_out = reinterpret_cast<Bytef *>(out.data()) + stream.total_out;
        stream.avail_out = uInt(out.size() - qsizetype(stream.total_out));
        result = inflate(&stream, Z_NO_FLUSH);
    }
    const qsizetype produced = qsizetype(stream.total_out);
    inflateEnd(&stream);
    const bool whole = result == Z_STREAM_END;
    // Z_OK remains only when the limit ended the loop, and Z_BUF_ERROR means the input ran out;
    // corrupt data gives neither, so it yields nothing even as a prefix.
    const bool cutShort = result == Z_OK || result == Z_BUF_ERROR;
    if (!whole && !(prefix && cutShort && produced > 0))
        return QByteArray();
    out.truncate(produced);
    return out;
}
