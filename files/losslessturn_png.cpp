// Turning a PNG: its rows turned at their own depth and compressed again,
// every other chunk carried over.

#include "files/losslessturn.h"

#include "files/losslessturn_p.h"
#include "files/pixelturn.h"
#include "image/pngio.h"

#include <QDateTime>

#include <zlib.h>

#include <csetjmp>
#include <cstring>
#include <vector>

using namespace TurnParts;

namespace {

// chunksOf() steps over the signature unread, libpng checks it in readPixels(), and assembled()
// copies it from the file.
constexpr qsizetype signatureBytes = 8;

// A chunk of the file: where it begins (its length field) and ends (past
// its CRC), and its type.
struct Chunk
{
    qsizetype at = 0;
    qsizetype end = 0;
    QByteArray type;

    // Length and type take 8 bytes before the data and the CRC 4 after it: an IHDR chunk from 8 to
    // 33 has its data at 16, 33 - 8 - 12 = 13 bytes. The view points into `png`, which must
    // outlive it.
    QByteArrayView data(const QByteArray &png) const { return QByteArrayView(png).sliced(at + 8, end - at - 12); }
};

// The chunks up to IEND (what follows it is the caller's to keep); empty
// when they do not parse.
std::vector<Chunk> chunksOf(const QByteArray &png)
{
    std::vector<Chunk> chunks;
    const auto *data = reinterpret_cast<const uchar *>(png.constData());
    qsizetype at = signatureBytes;
    // Twelve bytes is a chunk with no data, so the subtraction below cannot go negative. A file
    // that ends before IEND leaves the loop and counts as unparsed.
    while (at + 12 <= png.size()) {
        const quint32 length = read32(data + at, true);
        if (length > quint32(png.size() - at - 12))
            return {};
        chunks.push_back({at, at + 12 + qsizetype(length), png.sliced(at + 4, 4)});
        at = chunks.back().end;
        if (chunks.back().type == "IEND")
            return chunks;
    }
    return {};
}

// `type` must be four characters. The CRC goes in last, over the type and the data but not the
// length, hence the start at 4 and the size plus 4.
QByteArray chunk(const char *type, const QByteArray &data)
{
    QByteArray out(4, '\0');
    putBytes(&out, 0, quint64(data.size()), 4, true);
    out.append(type, 4).append(data).append(4, '\0');
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef *>(out.constData() + 4), uInt(data.size() + 4));
    putBytes(&out, out.size() - 4, crc, 4, true);
    return out;
}

struct Header
{
    int width = 0;
    int height = 0;
    int depth = 0;
    int colourType = 0;
    int interlace = 0;

    int bitsPerPixel() const
    {
        const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
        return depth * channels;
    }
};

struct Pixels
{
    Header header;
    std::vector<png_color> palette;
    std::vector<uchar> rows;
    qsizetype stride = 0;
};

// A libpng error jumps back to the setjmp here, which must belong to a function still running. So
// readImage() and writeImage() set their own, and what needs a destructor lives in their callers,
// where the jump skips nothing.
bool readHeader(png_structp png, png_infop info, PngIo::Source *source, Header *header)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, source, PngIo::readSource);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    header->width = int(png_get_image_width(png, info));
    header->height = int(png_get_image_height(png, info));
    header->depth = png_get_bit_depth(png, info);
    header->colourType = png_get_color_type(png, info);
    header->interlace = png_get_interlace_type(png, info);
    // The rows as stored: packed, 16 bits big-endian, every pass put together.
    if (header->interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool readImage(png_structp png, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_image(png, rows);
    return true;
}

// The rows of `png`, and its palette; false when libpng refuses them or
// they are not what its header says.
bool readPixels(const QByteArray &png, const Header &expected, Pixels *pixels)
{
    PngIo::Reader reader;
    PngIo::Source source{reinterpret_cast<const uchar *>(png.constData()), size_t(png.size()), 0};
    if (!reader.info || !readHeader(reader.png, reader.info, &source, &pixels->header))
        return false;
    const Header &read = pixels->header;
    // The size limit was checked on `expected`, so a header that libpng reads otherwise must not
    // decide how much is allocated.
    if (read.width != expected.width || read.height != expected.height || read.bitsPerPixel() != expected.bitsPerPixel())
        return false;
    pixels->stride = PixelRows::rowBytes(read.width, read.bitsPerPixel());
    // libpng writes this many bytes to each row pointer; with a smaller stride it would run into
    // the next row and past the buffer's end.
    if (qsizetype(png_get_rowbytes(reader.png, reader.info)) != pixels->stride)
        return false;
    png_colorp colours = nullptr;
    int count = 0;
    // The palette is copied because the array belongs to libpng's structures, and turnedImage()
    // needs it after the reader has gone out of scope.
    if (png_get_PLTE(reader.png, reader.info, &colours, &count) && count > 0)
        pixels->palette.assign(colours, colours + count);
    pixels->rows.resize(size_t(pixels->stride) * size_t(read.height));
    std::vector<png_bytep> pointers(size_t(read.height));
    for (int y = 0; y < read.height; ++y)
        pointers[size_t(y)] = pixels->rows.data() + qsizetype(y) * pixels->stride;
    return readImage(reader.png, pointers.data());
}

void appendWritten(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Given in place of null, for which libpng would use its own flush, made for a FILE and not for
// the QByteArray here.
void flushNothing(png_structp) {}

struct Writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    Writer()
    {
        png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngIo::quietError, PngIo::quietWarning);
        if (png)
            info = png_create_info_struct(png);
    }
    ~Writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
};

// The rows compressed as libpng does at its best, in a PNG of `header`.
bool writeImage(png_structp png, png_infop info, const Header *header, const Pixels *pixels, png_bytepp rows,
                QByteArray *out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, appendWritten, flushNothing);
    png_set_IHDR(png, info, png_uint_32(header->width), png_uint_32(header->height), header->depth, header->colourType,
                 header->interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // libpng refuses an indexed picture without its palette. This PLTE does not reach the result:
    // assembled() keeps the file's own.
    if (!pixels->palette.empty())
        png_set_PLTE(png, info, pixels->palette.data(), int(pixels->palette.size()));
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    if (header->interlace != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

// The picture turned, as a PNG of its own (of which its header and its image
// data are taken).
QByteArray turnedImage(const Pixels &pixels, LosslessTurn::Turn turn)
{
    // Depth, colour type and interlacing stay as they were, so that chunks carried over, such as
    // the palette, still fit the new image data.
    Header header = pixels.header;
    if (turn != LosslessTurn::Turn::Mirror)
        std::swap(header.width, header.height);
    const int bits = header.bitsPerPixel();
    const qsizetype stride = PixelRows::rowBytes(header.width, bits);
    // Zeroed because turnPixels() leaves the padding bits alone: a row of 3 pixels at 1 bit has 5
    // of them.
    std::vector<uchar> rows(size_t(stride) * size_t(header.height), 0);
    PixelRows from{const_cast<uchar *>(pixels.rows.data()), pixels.stride, pixels.header.width, pixels.header.height, bits, false};
    turnPixels(from, PixelRows{rows.data(), stride, header.width, header.height, bits, false}, turn);
    std::vector<png_bytep> pointers(size_t(header.height));
    for (int y = 0; y < header.height; ++y)
        pointers[size_t(y)] = rows.data() + qsizetype(y) * stride;
    Writer writer;
    QByteArray out;
    if (!writer.info || !writeImage(writer.png, writer.info, &header, &pixels, pointers.data(), &out))
        return QByteArray();
    return out;
}

// tIME wants UTC, with the year in two bytes, high first: 2024 is 0x07E8, stored as 0x07 and 0xE8.
QByteArray timeNow()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QByteArray data(7, '\0');
    data[0] = char(now.date().year() >> 8);
    data[1] = char(now.date().year());
    data[2] = char(now.date().month());
    data[3] = char(now.date().day());
    data[4] = char(now.time().hour());
    data[5] = char(now.time().minute());
    data[6] = char(now.time().second());
    return chunk("tIME", data);
}

// A chunk carried over: as it was, but for what the turn changes of it.
QByteArray carriedOver(const QByteArray &png, const Chunk &from, LosslessTurn::Turn turn)
{
    QByteArray data = from.data(png).toByteArray();
    if (from.type == "tIME")
        return timeNow();
    qsizetype at = 0;
    int orientation = 0;
    bool bigEndian = false;
    // Orientation 1 means the rows are shown as stored; another value would have a viewer that
    // honours it turn or flip them again. The value is overwritten in the TIFF data's own byte
    // order, and chunk() makes the new CRC.
    if (from.type == "eXIf"
        && tiffOrientation(reinterpret_cast<const uchar *>(data.constData()), data.size(), &at, &orientation, &bigEndian)
        && orientation != 1) {
        putBytes(&data, at, 1, 2, bigEndian);
        return chunk("eXIf", data);
    }
    // The first four bytes are the pixels per unit across, the next four those down, the ninth the
    // unit. A quarter turn swaps the first two: 3000 by 6000 becomes 6000 by 3000. Mirroring
    // changes neither.
    if (from.type == "pHYs" && data.size() == 9 && turn != LosslessTurn::Turn::Mirror)
        return chunk("pHYs", data.mid(4, 4) + data.mid(0, 4) + data.mid(8));
    return png.sliced(from.at, from.end - from.at);
}

// The file with its header and image data taken from `image` and every
// other chunk (and whatever follows its end) from `png`.
QByteArray assembled(const QByteArray &png, const std::vector<Chunk> &chunks, const QByteArray &image,
                     LosslessTurn::Turn turn)
{
    QByteArray header;
    QByteArray data;
    // An empty `image`, from a turnedImage() that failed, has no chunks and so ends in the empty
    // result below. libpng may split the data over several IDAT chunks; each is taken whole, with
    // its length and CRC.
    for (const Chunk &made : chunksOf(image)) {
        if (made.type == "IHDR")
            header = image.sliced(made.at, made.end - made.at);
        else if (made.type == "IDAT")
            data.append(image.sliced(made.at, made.end - made.at));
    }
    if (header.isEmpty() || data.isEmpty())
        return QByteArray();
    QByteArray out = png.first(signatureBytes);
    bool dataWritten = false;
    for (const Chunk &from : chunks) {
        if (from.type == "IHDR") {
            out.append(header);
        } else if (from.type == "IDAT") {
            // All the new IDAT chunks go where the first old one stood and the other old ones are
            // dropped, since PNG wants them in a row.
            if (!dataWritten)
                out.append(data);
            dataWritten = true;
        } else {
            out.append(carriedOver(png, from, turn));
        }
    }
    return out.append(png.sliced(chunks.back().end));
}

} // namespace

QByteArray LosslessTurn::turnedPng(const QByteArray &bytes, Turn turn, Outcome *outcome)
{
    const std::vector<Chunk> chunks = chunksOf(bytes);
    if (chunks.empty() || chunks.front().type != "IHDR" || chunks.front().data(bytes).size() != 13) {
        outcome->error = tr("it is not a PNG picture that can be read");
        return QByteArray();
    }
    // Frame chunks hold pictures of their own, which carriedOver() would copy unturned beside the
    // turned image data.
    for (const Chunk &each : chunks)
        if (each.type == "acTL" || each.type == "fcTL" || each.type == "fdAT") {
            outcome->error = tr("an animation is not turned");
            return QByteArray();
        }
    const auto *ihdr = reinterpret_cast<const uchar *>(chunks.front().data(bytes).data());
    // A side of 2^31 or more becomes negative as an int and fails the test for sides above zero.
    const Header header{int(read32(ihdr, true)), int(read32(ihdr + 4, true)), ihdr[8], ihdr[9], ihdr[12]};
    // libpng reads no side over a million pixels.
    const bool sides = header.width > 0 && header.height > 0 && header.width <= 1000000 && header.height <= 1000000;
    // Twice, because the rows read and the rows turned are held together: 4000 by 3000 at 24 bits
    // takes 2 * 12000 * 3000 = 72000000 bytes. The sides are tested first, which keeps this
    // product in range.
    if (!sides || !mayHold(2 * PixelRows::rowBytes(header.width, header.bitsPerPixel()) * header.height, bytes.size())) {
        outcome->error = tr("it is too large");
        return QByteArray();
    }
    Pixels pixels;
    if (!readPixels(bytes, header, &pixels)) {
        outcome->error = tr("it cannot be read");
        return QByteArray();
    }
    const QByteArray result = assembled(bytes, chunks, turnedImage(pixels, turn), turn);
    if (result.isEmpty()) {
        outcome->error = tr("it cannot be written");
        return QByteArray();
    }
    outcome->done = true;
    return result;
}
