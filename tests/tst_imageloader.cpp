#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QTest>

#include "image/filestructure.h"
#include "image/imageloader.h"
#include "image/picturemaker.h"
#include "image/picturepreloader.h"
#include "image/zoom.h"
#include "psnr.h"
#include "testsupport.h"
#include "gifwriter.h"

#include <QPainter>

#include <tiffio.h>
#include <zlib.h>

#include <sys/stat.h>

#include <functional>

// The one image decoder of the program: only the viewer's own formats, told
// from the content, and nothing beyond the image budget.
class TestImageLoader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configureImageReading(); }
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void readsListedFormats_data();
    void readsListedFormats();
    void formatFromContentNotSuffix();
    void refusesOtherFormats_data();
    void refusesOtherFormats();
    void refusesHugeDeclaredSize();
    void largePhotoWithinBudgetLoads();
    void truncatedFileDoesNotCrash();
    void specialFilesRefusedAtOnce();
    void reducedDecode_data();
    void reducedDecode();
    void budget_data();
    void budget();
    void fileStructure_data();
    void fileStructure();
    void malformedLengthsCostNothing_data();
    void malformedLengthsCostNothing();
    void bigJpegDecodesReduced_data();
    void bigJpegDecodesReduced();
    void pngShrinksAsItIsRead_data();
    void pngShrinksAsItIsRead();
    void bigPictureCostsThePictureShown_data();
    void bigPictureCostsThePictureShown();
    void readFaults_data();
    void readFaults();
    void largeNonPictureCostsItsFirstBytes_data();
    void largeNonPictureCostsItsFirstBytes();
    void pictureStampedBeforeItsDecode();
    void tiffOfManyPagesBounded();
    void abandonedDecodeEndsAtARow_data();
    void abandonedDecodeEndsAtARow();
    void awaitedPictureKeptBesideALargeOne();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir dir;
};

// A 1 x 1 GIF; Qt cannot write GIF.
const QByteArray tinyGif = QByteArray::fromHex(
    "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

// The CRC-32 that PNG chunks carry.
quint32 crc32(QByteArrayView bytes)
{
    quint32 crc = 0xffffffffu;
    for (const char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG signature and a header chunk declaring `width` x `height`, nothing more;
// its CRC is left wrong unless asked for (the size comes first).
QByteArray pngHeader(quint32 width, quint32 height, bool validCrc = false)
{
    QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((v >> shift) & 0xff));
    bytes.append(QByteArray::fromHex("0802000000"));
    const quint32 crc = validCrc ? crc32(QByteArrayView(bytes).sliced(12)) : 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.append(char((crc >> shift) & 0xff));
    return bytes;
}

// A 2 x 2 PNG without its closing IEND chunk.
QByteArray pngWithoutEnd()
{
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "png");
    return png.first(png.size() - 12);
}

// A PNG chunk with its length and CRC.
QByteArray pngChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((quint32(data.size()) >> shift) & 0xff));
    chunk += QByteArray(type) + data;
    const quint32 crc = crc32(QByteArrayView(chunk).sliced(4));
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((crc >> shift) & 0xff));
    return chunk;
}

// A PNG of `width` x `height`, of the given bit depth and colour type, with
// `chunks` before its data and the rows `row` gives (without their filter
// byte), compressed row by row: a few kilobytes can declare a gigabyte.
QByteArray pngOf(int width, int height, int depth, int colourType, const std::function<QByteArray(int)> &row,
                 const QByteArray &chunks = QByteArray())
{
    z_stream stream{};
    deflateInit(&stream, 9);
    QByteArray compressed;
    char out[65536];
    for (int y = 0; y <= height; ++y) {
        QByteArray filtered = y < height ? QByteArray(1, '\0') + row(y) : QByteArray();
        stream.next_in = reinterpret_cast<Bytef *>(filtered.data());
        stream.avail_in = uInt(filtered.size());
        do {
            stream.next_out = reinterpret_cast<Bytef *>(out);
            stream.avail_out = sizeof out;
            deflate(&stream, y < height ? Z_NO_FLUSH : Z_FINISH);
            compressed.append(out, qsizetype(sizeof out - stream.avail_out));
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    QByteArray header;
    for (int v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            header.append(char((v >> shift) & 0xff));
    header += char(depth);
    header += char(colourType);
    header += QByteArray(3, '\0');
    return QByteArray::fromHex("89504e470d0a1a0a") + pngChunk("IHDR", header) + chunks
        + pngChunk("IDAT", compressed) + pngChunk("IEND", QByteArray());
}

// Rows that each hold `rowByte` throughout.
QByteArray flatPng(int width, int height, int depth, int colourType, char rowByte = 0)
{
    const int samples = colourType == 2 ? 3 : colourType == 6 ? 4 : colourType == 4 ? 2 : 1;
    const QByteArray row((qsizetype(width) * samples * depth + 7) / 8, rowByte);
    return pngOf(width, height, depth, colourType, [&](int) { return row; });
}

// A run-length TGA stored from the bottom, in packets of 128 pixels of
// `bgr` (three bytes).
QByteArray tgaRuns(int width, int height, const QByteArray &bgr)
{
    const auto le16 = [](int v) { return QByteArray(1, char(v & 0xff)) + char((v >> 8) & 0xff); };
    const QByteArray tga = QByteArray::fromHex("00000a" "0000000000" "00000000") + le16(width) + le16(height)
        + QByteArray::fromHex("1800");
    return tga + (QByteArray(1, char(0xff)) + bgr).repeated(qsizetype(width) * height / 128);
}

// `indexed`, whose colour table has at most 2^bits entries, as a palette
// PNG of `bits` bits a pixel (Qt writes 8).
QByteArray packedPng(const QImage &indexed, int bits)
{
    QByteArray palette, alpha;
    for (const QRgb colour : indexed.colorTable()) {
        palette += char(qRed(colour));
        palette += char(qGreen(colour));
        palette += char(qBlue(colour));
        alpha += char(qAlpha(colour));
    }
    const auto row = [&](int y) {
        QByteArray packed((indexed.width() * bits + 7) / 8, '\0');
        for (int x = 0; x < indexed.width(); ++x)
            packed[x * bits / 8] = char(packed[x * bits / 8] | (indexed.pixelIndex(x, y) << (8 - bits - x * bits % 8)));
        return packed;
    };
    return pngOf(indexed.width(), indexed.height(), bits, 3, row, pngChunk("PLTE", palette) + pngChunk("tRNS", alpha));
}

// A chunk of `type` that declares `length` bytes of which 16 follow.
QByteArray chunkPastTheEnd(const char *type, quint32 length = 0x3ff00000)
{
    QByteArray chunk;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk.append(char((length >> shift) & 0xff));
    return chunk + type + QByteArray(16, 'x');
}

// A little-endian TIFF with one LZW strip of 64 bytes (which do not decode):
// the readers allocate a strip for the declared depth before they notice.
QByteArray tiffFile(quint32 width, quint32 height, quint16 samples, quint16 bits, bool bigTiff = false)
{
    const int fieldWidth = bigTiff ? 8 : 4;
    QByteArray b;
    const auto put = [&b](quint64 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            b.append(char((v >> (8 * i)) & 0xff));
    };
    const int entries = 9;
    const quint64 directoryEnd = (bigTiff ? 16 + 8 + entries * 20 : 8 + 2 + entries * 12) + fieldWidth;
    const quint16 bitsCount = samples <= 8 ? samples : 1; // one value per sample
    const bool bitsOutside = bitsCount * 2 > fieldWidth;
    quint64 bitsInline = 0;
    for (int k = 0; k < bitsCount; ++k)
        bitsInline |= quint64(bits) << (16 * k);
    const quint64 stripAt = directoryEnd + (bitsOutside ? bitsCount * 2 : 0);

    b.append("II");
    if (bigTiff) {
        put(43, 2), put(8, 2), put(0, 2), put(16, 8);
    } else {
        put(42, 2), put(8, 4);
    }
    put(entries, bigTiff ? 8 : 2);
    const auto entry = [&](quint16 tag, quint16 type, quint64 count, quint64 value) {
        put(tag, 2), put(type, 2), put(count, fieldWidth), put(value, fieldWidth);
    };
    entry(256, 4, 1, width);
    entry(257, 4, 1, height);
    entry(258, 3, bitsCount, bitsOutside ? directoryEnd : bitsInline);
    entry(259, 3, 1, 5); // LZW
    entry(262, 3, 1, samples >= 3 ? 2 : 1);
    entry(273, 4, 1, stripAt);
    entry(277, 3, 1, samples);
    entry(278, 4, 1, height);
    entry(279, 4, 1, 64);
    put(0, fieldWidth);
    for (int k = 0; bitsOutside && k < bitsCount; ++k)
        put(bits, 2);
    return b + QByteArray(64, '\x80');
}

// Little-endian bytes of `v`, `bytes` wide.
QByteArray littleEndian(quint64 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
    return b;
}

// A little-endian TIFF of one directory holding `entries` (tag, type, count,
// value; values inline), followed by `data`, which starts at tiffDataAt().
struct TiffEntry
{
    quint16 tag;
    quint16 type;
    quint32 count;
    quint32 value;
};
constexpr quint32 tiffDataAt(int entries) { return 8 + 2 + 12 * entries + 4; }
QByteArray tiffOf(const QList<TiffEntry> &entries, const QByteArray &data)
{
    QByteArray b = "II" + littleEndian(42, 2) + littleEndian(8, 4) + littleEndian(entries.size(), 2);
    for (const TiffEntry &e : entries)
        b += littleEndian(e.tag, 2) + littleEndian(e.type, 2) + littleEndian(e.count, 4) + littleEndian(e.value, 4);
    return b + littleEndian(0, 4) + data;
}

// An 8 x 8 grey TIFF of one strip of 64 bytes, with its strip's offset and
// byte count as given.
QByteArray tiffStrip(quint32 compression, quint32 offset, quint32 count)
{
    return tiffOf({{256, 4, 1, 8}, {257, 4, 1, 8}, {258, 3, 1, 8}, {259, 3, 1, compression},
                   {262, 3, 1, 1}, {273, 4, 1, offset}, {277, 3, 1, 1}, {278, 4, 1, 8},
                   {279, 4, 1, count}},
                  QByteArray(64, '\x80'));
}

// A 1 x 1 RGB TIFF in one tile of `side` x `side` pixels, 64 bytes given.
QByteArray tiffTile(quint32 side, quint32 compression)
{
    const int entries = 11;
    return tiffOf({{256, 4, 1, 1}, {257, 4, 1, 1}, {258, 3, 1, 8}, {259, 3, 1, compression},
                   {262, 3, 1, 2}, {277, 3, 1, 3}, {284, 3, 1, 1}, {322, 4, 1, side},
                   {323, 4, 1, side}, {324, 4, 1, tiffDataAt(entries)}, {325, 4, 1, 64}},
                  QByteArray(64, '\x80'));
}

// A GIF whose screen is `screen` and whose one frame is `size` at `at`,
// with two bytes of image data.
QByteArray gifFrame(const QPoint &at, const QSize &size, const QSize &screen = QSize(1, 1))
{
    return "GIF89a" + littleEndian(screen.width(), 2) + littleEndian(screen.height(), 2)
        + QByteArray::fromHex("800000000000ffffff")
        + "," + littleEndian(at.x(), 2) + littleEndian(at.y(), 2) + littleEndian(size.width(), 2)
        + littleEndian(size.height(), 2) + QByteArray::fromHex("0002024401003b");
}

// A Deflate-compressed TIFF of `width` x `height` in one grey level (one
// sample) or colour (three), every sample 0x80, in strips of `rowsPerStrip`.
QByteArray flatTiff(int width, int height, int samples, int rowsPerStrip)
{
    QTemporaryDir folder;
    const QByteArray path = QFile::encodeName(folder.filePath(QStringLiteral("flat.tiff")));
    TIFF *tiff = TIFFOpen(path.constData(), "w");
    if (!tiff)
        return QByteArray();
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, quint32(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, quint32(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, quint16(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, quint16(samples));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, quint16(samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, quint16(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, quint16(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, quint32(rowsPerStrip));
    const std::vector<uchar> line(size_t(width) * size_t(samples), uchar(0x80));
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, const_cast<uchar *>(line.data()), quint32(y), 0);
    TIFFClose(tiff);
    return TestSupport::fileBytes(QFile::decodeName(path));
}

// A WebP chunk, padded to an even length.
QByteArray webpChunk(const char *type, const QByteArray &data)
{
    QByteArray chunk = QByteArray(type, 4) + littleEndian(quint64(data.size()), 4) + data;
    return data.size() % 2 ? chunk + '\0' : chunk;
}

// An animated WebP whose canvas is `canvas`, holding a 1 x 1 red frame at
// each of `at` (even offsets, as the format stores them halved).
QByteArray webpAnimation(const QSize &canvas, const QList<QPoint> &at)
{
    QImage red(1, 1, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray still;
    QBuffer buffer(&still);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "webp");
    writer.setQuality(100);
    if (!writer.write(red))
        return QByteArray();
    const qsizetype frameAt = still.indexOf("VP8");
    const QByteArray frame = still.mid(frameAt);
    QByteArray body = "WEBP"
        + webpChunk("VP8X", littleEndian(0x02, 4) + littleEndian(quint64(canvas.width() - 1), 3)
                                 + littleEndian(quint64(canvas.height() - 1), 3))
        + webpChunk("ANIM", littleEndian(0, 6));
    for (const QPoint &p : at)
        body += webpChunk("ANMF", littleEndian(quint64(p.x() / 2), 3) + littleEndian(quint64(p.y() / 2), 3)
                                      + littleEndian(0, 6) + littleEndian(100, 3) + littleEndian(0, 1) + frame);
    return "RIFF" + littleEndian(quint64(body.size()), 4) + body;
}

// A run-length coded 8-bit BMP of `width` x `height` whose rows are runs of
// `index` (of a grey palette); with `rows` set, only that many rows are
// coded before the picture's end.
QByteArray bmpRuns(int width, int height, int index, int rows = -1)
{
    QByteArray palette;
    for (int i = 0; i < 256; ++i)
        palette += QByteArray(3, char(i)) + '\0';
    QByteArray data;
    for (int y = 0; y < (rows < 0 ? height : rows); ++y) {
        for (int x = 0; x < width; x += 255)
            data += char(qMin(255, width - x)) + QByteArray(1, char(index));
        data += QByteArray::fromHex("0000");
    }
    data += QByteArray::fromHex("0001");
    const quint32 at = 14 + 40 + quint32(palette.size());
    return "BM" + littleEndian(at + quint32(data.size()), 4) + littleEndian(0, 4) + littleEndian(at, 4)
        + littleEndian(40, 4) + littleEndian(quint32(width), 4) + littleEndian(quint32(height), 4)
        + littleEndian(1, 2) + littleEndian(8, 2) + littleEndian(1, 4) + littleEndian(quint32(data.size()), 4)
        + littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(256, 4) + littleEndian(0, 4) + palette
        + data;
}

// A BMP of `width` x `height` (negative: top down) at `bits` a pixel, with
// the header size, pixel offset and palette size as given, and 64 bytes of
// pixels.
QByteArray bmpOf(qint32 width, qint32 height, quint16 bits, quint32 headerSize, quint32 pixelsAt,
                 quint32 colours)
{
    const QByteArray pixels(64, '\x11');
    return "BM" + littleEndian(14 + 40 + pixels.size(), 4) + littleEndian(0, 4) + littleEndian(pixelsAt, 4)
        + littleEndian(headerSize, 4) + littleEndian(quint32(width), 4) + littleEndian(quint32(height), 4)
        + littleEndian(1, 2) + littleEndian(bits, 2) + littleEndian(0, 4) + littleEndian(0, 4)
        + littleEndian(2835, 4) + littleEndian(2835, 4) + littleEndian(colours, 4) + littleEndian(0, 4)
        + pixels;
}

// A one-pixel XPM whose values line ("width height colours characters") is
// as given.
QByteArray xpmWithValues(const char *values)
{
    return QByteArray("/* XPM */\nstatic char *x[] = {\n\"") + values + "\",\n\"a c #000000\",\n\"a\"};\n";
}

// A progressive grey JPEG whose last scan is repeated `times` times more.
QByteArray jpegRepeatingLastScan(int side, int times, QByteArray *lastScan = nullptr)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    writer.write(image);
    const qsizetype last = jpeg.lastIndexOf("\xff\xda");
    const QByteArray scan = jpeg.sliced(last, jpeg.size() - 2 - last);
    if (lastScan)
        *lastScan = scan;
    return jpeg.first(jpeg.size() - 2) + scan.repeated(times) + QByteArray::fromHex("ffd9");
}

QString TestImageLoader::write(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestImageLoader::readsListedFormats_data()
{
    QTest::addColumn<QByteArray>("format");
    for (const char *format : {"png", "jpg", "bmp", "pbm", "pgm", "ppm", "xbm", "xpm", "tiff"})
        QTest::newRow(format) << QByteArray(format);
}

void TestImageLoader::readsListedFormats()
{
    QFETCH(QByteArray, format);
    const QString path = dir.filePath(QStringLiteral("image.") + QString::fromLatin1(format));
    TestSupport::makeImage(path, 7, 5, format.constData());
    const QImage image = loadImageFile(path);
    QCOMPARE(image.size(), QSize(7, 5));

    const QImage gif = loadImageFile(write(QStringLiteral("tiny.gif"), tinyGif));
    QCOMPARE(gif.size(), QSize(1, 1));
}

void TestImageLoader::formatFromContentNotSuffix()
{
    const QString png = dir.filePath(QStringLiteral("real.png"));
    TestSupport::makeImage(png, 9, 4, "png");
    QVERIFY(QFile::rename(png, dir.filePath(QStringLiteral("named.jpg"))));
    QCOMPARE(loadImageFile(dir.filePath(QStringLiteral("named.jpg"))).size(), QSize(9, 4));
}

void TestImageLoader::refusesOtherFormats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // A 1 x 1 WBMP: a format some installed plug-in reads, but not ours.
    QTest::newRow("wbmp named .jpg") << QByteArray::fromHex("0000010100");
    QTest::newRow("icns named .jpg") << QByteArray("icns\x00\x00\x00\x10ic08\x00\x00\x00\x08", 16);
    QTest::newRow("text") << QByteArray("hello, not an image\n");
    QTest::newRow("empty") << QByteArray();
}

void TestImageLoader::refusesOtherFormats()
{
    QFETCH(QByteArray, bytes);
    const QString path = write(QStringLiteral("other.jpg"), bytes);
    QVERIFY(!path.isEmpty());
    QVERIFY(loadImageFile(path).isNull());
}

void TestImageLoader::refusesHugeDeclaredSize()
{
    const QString path = write(QStringLiteral("bomb.png"), pngHeader(22500, 33300));
    QVERIFY(TestSupport::resetPeakMemory());
    const qint64 before = TestSupport::procStatusKb("VmHWM");
    QVERIFY(loadImageFile(path).isNull());
    // Refused from the header: nothing of its 3 GB was held.
    QVERIFY(TestSupport::procStatusKb("VmHWM") - before < 64 * 1024);
}

void TestImageLoader::largePhotoWithinBudgetLoads()
{
    // Above Qt's own 128 MB default, within ours.
    const QString path = dir.filePath(QStringLiteral("large.png"));
    TestSupport::makeImage(path, 6000, 6000, "png");
    QCOMPARE(loadImageFile(path).size(), QSize(6000, 6000));
}

void TestImageLoader::truncatedFileDoesNotCrash()
{
    const QString path = dir.filePath(QStringLiteral("whole.png"));
    TestSupport::makeImage(path, 64, 64, "png");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QImage image = loadImageFile(write(QStringLiteral("cut.png"), bytes.left(bytes.size() / 2)));
    QVERIFY(image.isNull() || image.size() == QSize(64, 64));
}

void TestImageLoader::specialFilesRefusedAtOnce()
{
    const QString fifo = dir.filePath(QStringLiteral("fifo.png"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(loadImageFile(fifo).isNull()); // would block forever if opened
    QVERIFY(loadImageFile(dir.path()).isNull());
    QVERIFY(loadImageFile(dir.filePath(QStringLiteral("missing.png"))).isNull());
    QVERIFY(loadImageFile(QString()).isNull());
}

void TestImageLoader::reducedDecode_data()
{
    QTest::addColumn<QSize>("atLeast");
    QTest::addColumn<QSize>("decoded");
    QTest::newRow("1/8") << QSize(100, 70) << QSize(126, 76);
    QTest::newRow("1/8 exactly") << QSize(126, 76) << QSize(126, 76);
    QTest::newRow("1/4") << QSize(127, 76) << QSize(251, 151);
    QTest::newRow("1/2") << QSize(400, 10) << QSize(501, 301);
    QTest::newRow("5/8") << QSize(600, 10) << QSize(626, 376);
    QTest::newRow("whole") << QSize(900, 10) << QSize(1001, 601);
}

void TestImageLoader::reducedDecode()
{
    QFETCH(QSize, atLeast);
    QFETCH(QSize, decoded);
    const QSize full(1001, 601);
    QCOMPARE(reducedDecodeSize(full, atLeast), decoded);
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    TestSupport::makeImage(path, full.width(), full.height(), "jpeg");
    ImageDecoder decoder(path);
    QCOMPARE(decoder.size(), full);
    const QImage image = decoder.read(atLeast);
    QCOMPARE(image.size(), reducedDecodeSize(full, atLeast));

    // Formats read a row at a time shrink to the smallest size of the
    // picture's proportions that covers what is asked.
    const QString bmp = dir.filePath(QStringLiteral("photo.bmp"));
    TestSupport::makeImage(bmp, full.width(), full.height(), "bmp");
    ImageDecoder bmpDecoder(bmp);
    QCOMPARE(bmpDecoder.read(atLeast).size(), full.scaled(atLeast, Qt::KeepAspectRatioByExpanding).boundedTo(full));

    // Formats with no reduced decode decode whole.
    const QString ppm = dir.filePath(QStringLiteral("photo.ppm"));
    TestSupport::makeImage(ppm, full.width(), full.height(), "ppm");
    ImageDecoder ppmDecoder(ppm);
    QCOMPARE(ppmDecoder.read(atLeast).size(), full);
}

void TestImageLoader::budget_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fits");
    QTest::newRow("photo") << QSize(6000, 4000) << true;
    QTest::newRow("exactly 1024 MB") << QSize(16384, 16384) << true;
    QTest::newRow("one row more") << QSize(16384, 16385) << false;
    QTest::newRow("side 32767") << QSize(32767, 10) << true;
    QTest::newRow("side 32768") << QSize(32768, 1) << false;
    QTest::newRow("64000 square") << QSize(64000, 64000) << false;
}

void TestImageLoader::budget()
{
    QFETCH(QSize, size);
    QFETCH(bool, fits);
    QCOMPARE(fitsImageBudget(size), fits);
}

void TestImageLoader::fileStructure_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<qint64>("usable");
    QTest::addColumn<int>("bytesPerPixel");

    const QByteArray png = pngWithoutEnd();
    QTest::newRow("PNG text chunk past the end: cut before it")
        << QByteArray("png") << png + chunkPastTheEnd("tEXt") << false << qint64(png.size()) << 4;
    QTest::newRow("PNG chunk within the file") << QByteArray("png") << png + chunkPastTheEnd("tEXt", 12)
                                               << false << qint64(-1) << 4;
    QTest::newRow("PNG image data past the end: left to the reader")
        << QByteArray("png") << png + chunkPastTheEnd("IDAT") << false << qint64(-1) << 4;
    QTest::newRow("PNG length above 2^31 within the file: cut")
        << QByteArray("png") << png + chunkPastTheEnd("zTXt", 0x80000000u) << false << qint64(png.size()) << 4;

    QByteArray scan;
    const int qtScans = 10; // libjpeg's progression for colour
    const QByteArray jpeg257 = jpegRepeatingLastScan(16, FileStructure::maxJpegScans + 1 - qtScans, &scan);
    QTest::newRow("JPEG of 256 scans")
        << QByteArray("jpeg") << jpegRepeatingLastScan(16, FileStructure::maxJpegScans - qtScans) << false
        << qint64(-1) << 4;
    QTest::newRow("JPEG of 257 scans: cut before the last")
        << QByteArray("jpeg") << jpeg257 << false << qint64(jpeg257.size() - 2 - scan.size()) << 4;
    const QByteArray plain = jpegRepeatingLastScan(16, 0);
    const QByteArray markers = QByteArray::fromHex("ffda").repeated(300);
    const QByteArray app1 = QByteArray::fromHex("ffe1") + TestSupport::bigEndian16(int(markers.size()) + 2) + markers;
    QTest::newRow("JPEG: scan markers inside a metadata segment do not count")
        << QByteArray("jpeg") << plain.first(2) + app1 + plain.sliced(2) << false << qint64(-1) << 4;

    QTest::newRow("TIFF grey 8 bits") << QByteArray("tiff") << tiffFile(9, 9, 1, 8) << false << qint64(-1) << 4;
    QTest::newRow("TIFF RGBA 16 bits") << QByteArray("tiff") << tiffFile(9, 9, 4, 16) << false << qint64(-1) << 8;
    QTest::newRow("BigTIFF RGB 16 bits") << QByteArray("tiff") << tiffFile(9, 9, 3, 16, true) << false << qint64(-1) << 6;
    QTest::newRow("TIFF 65,283 samples refused") << QByteArray("tiff") << tiffFile(33, 767, 65283, 8) << true << qint64(-1) << 4;
    QTest::newRow("BigTIFF 65,283 samples refused") << QByteArray("tiff") << tiffFile(33, 767, 65283, 8, true) << true << qint64(-1) << 4;
    QTest::newRow("TIFF 64-bit samples refused") << QByteArray("tiff") << tiffFile(9, 9, 1, 64) << true << qint64(-1) << 4;
    QTest::newRow("TIFF 0 samples refused") << QByteArray("tiff") << tiffFile(9, 9, 0, 8) << true << qint64(-1) << 4;
}

void TestImageLoader::fileStructure()
{
    QFETCH(QByteArray, format);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    QFETCH(qint64, usable);
    QFETCH(int, bytesPerPixel);
    const FileStructure structure = checkFileStructure(format, bytes);
    QCOMPARE(structure.refused, refused);
    QCOMPARE(structure.usable, usable);
    QCOMPARE(structure.bytesPerPixel, bytesPerPixel);
}

// Each file declares far more than it holds. Decoded whole and reduced, as the
// view and the thumbnails do, it must cost what its pixels warrant: the faults
// took seconds and a gigabyte or more each.
void TestImageLoader::malformedLengthsCostNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("decoded"); // invalid: refused
    // A warning that Qt prints, once for each decode.
    QTest::addColumn<QString>("warning");

    const QByteArray header = pngWithoutEnd().first(8 + 25); // signature and IHDR
    for (const char *type : {"tEXt", "zTXt", "iTXt", "sPLT", "pCAL", "sCAL"})
        QTest::addRow("PNG %s of 1 GB past the end", type)
            << QStringLiteral("chunk.png") << header + chunkPastTheEnd(type) << QSize() << QString();
    QTest::newRow("PNG image, then a text chunk past the end")
        << QStringLiteral("after.png") << pngWithoutEnd() + chunkPastTheEnd("tEXt") << QSize(2, 2) << QString();
    QTest::newRow("PNG image data of 1 GB past the end")
        << QStringLiteral("idat.png") << header + chunkPastTheEnd("IDAT") << QSize() << QString();
    QTest::newRow("TIFF of 65,283 samples")
        << QStringLiteral("deep.tiff") << tiffFile(33, 767, 65283, 8) << QSize() << QString();
    QTest::newRow("BigTIFF of 65,283 samples")
        << QStringLiteral("deep-big.tiff") << tiffFile(33, 767, 65283, 8, true) << QSize() << QString();
    QTest::newRow("JPEG repeating a scan 20,000 times")
        << QStringLiteral("scans.jpg") << jpegRepeatingLastScan(1024, 20000) << QSize(1024, 1024) << QString();
    QTest::newRow("TIFF strip offset past the end")
        << QStringLiteral("offset.tiff") << tiffStrip(1, 0x7fff0000, 64) << QSize() << QString();
    QTest::newRow("TIFF strip of 4 GB, uncompressed")
        << QStringLiteral("count.tiff") << tiffStrip(1, tiffDataAt(9), 0xfffffff0) << QSize(8, 8) << QString();
    QTest::newRow("TIFF strip of 4 GB, LZW")
        << QStringLiteral("count-lzw.tiff") << tiffStrip(5, tiffDataAt(9), 0xfffffff0) << QSize() << QString();
    QTest::newRow("TIFF tile of 65,536 square for one pixel")
        << QStringLiteral("tile.tiff") << tiffTile(65536, 1) << QSize() << QString();
    QTest::newRow("TIFF tile of 65,536 square for one pixel, LZW")
        << QStringLiteral("tile-lzw.tiff") << tiffTile(65536, 5) << QSize() << QString();
    // Billions of tiles declared, their offsets past the end of the file.
    QTest::newRow("TIFF of a million square in tiles of 16")
        << QStringLiteral("tiles.tiff")
        << tiffOf({{256, 4, 1, 1000000}, {257, 4, 1, 1000000}, {258, 3, 1, 8}, {259, 3, 1, 8}, {262, 3, 1, 1},
                   {277, 3, 1, 1}, {284, 3, 1, 1}, {322, 3, 1, 16}, {323, 3, 1, 16}, {324, 4, 3906250000u, 4096},
                   {325, 4, 3906250000u, 8192}},
                  QByteArray(64, '\0'))
        << QSize() << QString();
    // Its data ends within its first row: no row, no picture.
    QTest::newRow("GIF frame of 65,535 square on a 1 x 1 screen")
        << QStringLiteral("frame.gif") << gifFrame(QPoint(0, 0), QSize(65535, 65535)) << QSize() << QString();
    QTest::newRow("GIF frame placed at 65,000 on a 1 x 1 screen")
        << QStringLiteral("placed.gif") << gifFrame(QPoint(65000, 65000), QSize(1, 1)) << QSize(1, 1) << QString();
    QTest::newRow("BMP header size of 2 GB")
        << QStringLiteral("header.bmp") << bmpOf(8, 8, 8, 0x7fffffff, 54, 0) << QSize() << QString();
    QTest::newRow("BMP pixels past the end")
        << QStringLiteral("pixels.bmp") << bmpOf(8, 8, 8, 40, 0x7fffff00, 0) << QSize() << QString();
    QTest::newRow("BMP palette of 4 billion colours")
        << QStringLiteral("palette.bmp") << bmpOf(8, 8, 8, 40, 54, 0xffffffff) << QSize() << QString();
    QTest::newRow("BMP height of -2^31")
        << QStringLiteral("height.bmp") << bmpOf(8, qint32(0x80000000), 24, 40, 54, 0) << QSize() << QString();
    // 18 bytes of header and one run of 128 pixels: the most such a file
    // can hold is a few hundred pixels, whatever it declares.
    QTest::newRow("TGA of 16,384 square in 23 bytes, run-length coded")
        << QStringLiteral("runs.tga")
        << QByteArray::fromHex("00000a" "0000000000" "00000000" "0040" "0040" "1820" "ff0000ff" "00") << QSize()
        << QString();
    // The run-length data codes one row of 16,384: 16,383 rows are missing.
    QTest::newRow("RLE8 BMP of 16,384 square in 1 KB")
        << QStringLiteral("runs.bmp") << bmpRuns(16384, 16384, 1, 1) << QSize() << QString();
    QTest::newRow("XPM of 2 billion colours")
        << QStringLiteral("colours.xpm") << xpmWithValues("1 1 2000000000 1") << QSize() << QString();
    QTest::newRow("XPM of 2 billion characters a pixel")
        << QStringLiteral("chars.xpm") << xpmWithValues("1 1 1 2000000000") << QSize() << QString();
}

void TestImageLoader::malformedLengthsCostNothing()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, decoded);
    QFETCH(QString, warning);
    const QString path = write(name, bytes);
    for (int decode = 0; decode < 2 && !warning.isEmpty(); ++decode)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QVERIFY(TestSupport::resetPeakMemory());
    const qint64 before = TestSupport::procStatusKb("VmRSS");
    QElapsedTimer timer;
    timer.start();
    // The readers report the damage as warnings.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^$")));
    const QImage whole = loadImageFile(path);
    ImageDecoder reducedDecoder(path);
    const QImage reduced = reducedDecoder.read(QSize(16, 16));
    const qint64 ms = timer.elapsed();
    const qint64 grownMb = (TestSupport::procStatusKb("VmHWM") - before) / 1024;
    QVERIFY2(ms < 2500, qPrintable(QStringLiteral("%1 ms").arg(ms)));
    QVERIFY2(grownMb < 256, qPrintable(QStringLiteral("%1 MB").arg(grownMb)));
    QCOMPARE(whole.isNull(), !decoded.isValid());
    QCOMPARE(reduced.isNull(), !decoded.isValid());
    if (decoded.isValid())
        QCOMPARE(whole.size(), decoded);
}

// A JPEG beyond the image budget is decoded whenever the reduced size that is
// asked for fits it, and refused at once otherwise. The files hold about a
// megabyte each; decoding them whole would take gigabytes.
void TestImageLoader::bigJpegDecodesReduced_data()
{
    QTest::addColumn<QSize>("full");
    QTest::addColumn<QSize>("atLeast");
    QTest::addColumn<QSize>("decoded"); // invalid: refused

    QTest::newRow("17,000 square, fitted to 400 x 300") << QSize(17000, 17000) << QSize(300, 300) << QSize(2125, 2125);
    QTest::newRow("17,000 square, thumbnail") << QSize(17000, 17000) << QSize(128, 128) << QSize(2125, 2125);
    QTest::newRow("17,000 square at 50 %") << QSize(17000, 17000) << QSize(8500, 8500) << QSize(8500, 8500);
    QTest::newRow("17,000 square at 100 %") << QSize(17000, 17000) << QSize(17000, 17000) << QSize();
    QTest::newRow("17,000 square, whole") << QSize(17000, 17000) << QSize() << QSize();
    QTest::newRow("40,000 x 3,000, fitted") << QSize(40000, 3000) << QSize(398, 30) << QSize(5000, 375);
    QTest::newRow("40,000 x 3,000 at 85 %: a side above 32,767") << QSize(40000, 3000) << QSize(34000, 2550) << QSize();
}

void TestImageLoader::bigJpegDecodesReduced()
{
    QFETCH(QSize, full);
    QFETCH(QSize, atLeast);
    QFETCH(QSize, decoded);
    QVERIFY(!fitsImageBudget(full));
    const QString path = write(QStringLiteral("big.jpg"), TestSupport::flatJpeg(full.width(), full.height()));
    QVERIFY(TestSupport::resetPeakMemory());
    const qint64 before = TestSupport::procStatusKb("VmHWM");
    ImageDecoder decoder(path);
    QCOMPARE(decoder.size(), full);
    const QImage image = decoder.read(atLeast);
    QCOMPARE(image.isNull(), !decoded.isValid());
    if (image.isNull()) {
        // Refused from the header: nothing of the picture was held.
        QVERIFY(TestSupport::procStatusKb("VmHWM") - before < 64 * 1024);
    } else {
        QCOMPARE(image.size(), decoded);
        QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), qRgb(128, 128, 128));
    }
}

// A PNG shown smaller than it is stored is shrunk as its rows are read:
// whatever its depth and colour type, it looks as the whole picture scaled
// after decoding does.
void TestImageLoader::pngShrinksAsItIsRead_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("colours"); // of a palette made for the picture; 0: as converted
    QTest::addColumn<QSize>("size");
    QTest::newRow("RGB, fitted to a third") << int(QImage::Format_RGB32) << 0 << QSize(200, 133);
    QTest::newRow("RGB, by an odd ratio") << int(QImage::Format_RGB32) << 0 << QSize(577, 383);
    QTest::newRow("RGB, one side kept") << int(QImage::Format_RGB32) << 0 << QSize(600, 123);
    QTest::newRow("RGB with alpha") << int(QImage::Format_ARGB32) << 0 << QSize(211, 141);
    QTest::newRow("palette of 256 with transparency") << int(QImage::Format_Indexed8) << 256 << QSize(199, 130);
    QTest::newRow("palette of 16 with transparency, 4 bits") << int(QImage::Format_Indexed8) << 16 << QSize(199, 130);
    QTest::newRow("palette of 4, 2 bits") << int(QImage::Format_Indexed8) << 4 << QSize(301, 17);
    QTest::newRow("palette of 2, 1 bit, barely shrunk") << int(QImage::Format_Indexed8) << 2 << QSize(599, 399);
    QTest::newRow("grey") << int(QImage::Format_Grayscale8) << 0 << QSize(150, 100);
    QTest::newRow("grey, 16 bits") << int(QImage::Format_Grayscale16) << 0 << QSize(150, 100);
    QTest::newRow("one bit") << int(QImage::Format_Mono) << 0 << QSize(123, 82);
    QTest::newRow("16 bits with alpha") << int(QImage::Format_RGBA64) << 0 << QSize(300, 200);
}

void TestImageLoader::pngShrinksAsItIsRead()
{
    QFETCH(int, format);
    QFETCH(int, colours);
    QFETCH(QSize, size);
    // Stripes, rings and a fading alpha: every weight of the averaging shows.
    QImage picture(600, 400, QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int ring = ((x - 300) * (x - 300) + (y - 200) * (y - 200)) / 97 % 256;
            picture.setPixel(x, y, qRgba((x % 7) * 36, ring, (y % 5) * 60, 255 - y * 255 / 400));
        }
    QImage stored = picture.convertToFormat(QImage::Format(format));
    if (colours > 0) {
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table.append(qRgba(i * 255 / (colours - 1), (i * 97) % 256, 255 - i * 255 / (colours - 1),
                               colours > 4 ? 255 - i * 255 / (colours - 1) : 255));
        stored = picture.convertToFormat(QImage::Format_Indexed8, table, Qt::ThresholdDither);
    }
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    if (colours > 0 && colours <= 16)
        write(QStringLiteral("picture.png"), packedPng(stored, colours == 16 ? 4 : colours == 4 ? 2 : 1));
    else
        QVERIFY(stored.save(path, "png"));

    const QImage whole = loadImageFile(path);
    QCOMPARE(whole.size(), picture.size());
    const QImage shrunk = ImageDecoder(path).readScaled(size);
    QCOMPARE(shrunk.size(), size);
    // Compared over grey, so that alpha counts as it shows.
    const auto shown = [](const QImage &image) {
        QImage over(image.size(), QImage::Format_RGB32);
        over.fill(qRgb(128, 128, 128));
        QPainter(&over).drawImage(0, 0, image);
        return over;
    };
    const QImage reference = scalePicture(whole.convertToFormat(QImage::Format_ARGB32), size);
    const double fidelity = psnr(shown(shrunk), shown(reference));
    QVERIFY2(fidelity > 38, qPrintable(QString::number(fidelity)));

    // The icons' decode shrinks too, to no less than it is asked.
    const QImage atLeast = ImageDecoder(path).read(QSize(150, 50));
    QVERIFY(atLeast.width() >= 150 && atLeast.height() >= 50);
    QVERIFY(atLeast.width() < 600);
}

// A PNG of compressed rows, or a run-length TGA, declaring up to a gigabyte
// and more shown fitted
// holds the picture shown, not the whole. Whole, what the
// budget does not hold is refused; a file cut short shows the rows that
// came.
void TestImageLoader::bigPictureCostsThePictureShown_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("full");
    QTest::addColumn<bool>("refusedWhole");
    QTest::addColumn<QRgb>("top");
    QTest::addColumn<QRgb>("bottom");
    QTest::newRow("16,384 square of one bit")
        << flatPng(16384, 16384, 1, 0, char(0xff)) << QSize(16384, 16384) << false << qRgb(255, 255, 255)
        << qRgb(255, 255, 255);
    QTest::newRow("30,000 x 20,000 of one bit, 2.4 GB whole")
        << flatPng(30000, 20000, 1, 0) << QSize(30000, 20000) << true << qRgb(0, 0, 0) << qRgb(0, 0, 0);
    QTest::newRow("8,192 square with alpha")
        << flatPng(8192, 8192, 8, 6, char(0x80)) << QSize(8192, 8192) << false << qRgba(128, 128, 128, 128)
        << qRgba(128, 128, 128, 128);
    const auto runs = [](int width, int height) { return tgaRuns(width, height, QByteArray::fromHex("ff0000")); };
    QTest::newRow("TGA of 16,384 square") << runs(16384, 16384) << QSize(16384, 16384) << false << qRgb(0, 0, 255)
                                          << qRgb(0, 0, 255);
    QTest::newRow("TGA of 20,000 square, 1.6 GB whole")
        << runs(20000, 20000) << QSize(20000, 20000) << true << qRgb(0, 0, 255) << qRgb(0, 0, 255);
    QTest::newRow("GIF of a 16,000 square screen, 35 bytes")
        << gifFrame(QPoint(8000, 8000), QSize(1, 1), QSize(16000, 16000)) << QSize(16000, 16000) << false
        << qRgba(0, 0, 0, 0) << qRgba(0, 0, 0, 0);
    const auto blue = [](int, int) { return 1; };
    QTest::newRow("GIF of 8,192 x 4,096 in one colour")
        << GifWriter::gifOf(QSize(8192, 4096), {qRgb(0, 0, 0), qRgb(0, 0, 255)},
                            {GifWriter::Frame{QRect(0, 0, 8192, 4096), blue, {}}}, -1)
        << QSize(8192, 4096) << false << qRgb(0, 0, 255) << qRgb(0, 0, 255);
    QTest::newRow("animated WebP of a 16,383 square canvas, three dots")
        << webpAnimation(QSize(16383, 16383), {QPoint(0, 0), QPoint(8000, 8000), QPoint(16382, 16382)})
        << QSize(16383, 16383) << false << qRgba(0, 0, 0, 0) << qRgba(0, 0, 0, 0);
    QTest::newRow("RLE8 BMP of 16,384 square")
        << bmpRuns(16384, 16384, 0x80) << QSize(16384, 16384) << false << qRgb(128, 128, 128) << qRgb(128, 128, 128);
    QTest::newRow("TIFF of 8,192 square in strips")
        << flatTiff(8192, 8192, 3, 64) << QSize(8192, 8192) << false << qRgb(128, 128, 128) << qRgb(128, 128, 128);
    // One strip of 72 MB, too large to decode at once: read a row at a time.
    QTest::newRow("TIFF of 12,000 x 6,000 in one strip")
        << flatTiff(12000, 6000, 1, 6000) << QSize(12000, 6000) << false << qRgb(128, 128, 128) << qRgb(128, 128, 128);
    const QByteArray grey = flatPng(12000, 12000, 8, 0, char(0x80));
    QTest::newRow("grey, cut in its data") << grey.first(grey.size() / 2) << QSize(12000, 12000) << false
                                           << qRgb(128, 128, 128) << qRgb(0, 0, 0);
}

void TestImageLoader::bigPictureCostsThePictureShown()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, full);
    QFETCH(bool, refusedWhole);
    QFETCH(QRgb, top);
    QFETCH(QRgb, bottom);
    QVERIFY(file.size() < 16 * 1024 * 1024);
    const QString path = write(QStringLiteral("big"), file);
    QVERIFY(TestSupport::resetPeakMemory());
    const qint64 before = TestSupport::procStatusKb("VmHWM");
    ImageDecoder decoder(path);
    QCOMPARE(decoder.size(), full);
    const QSize shown = scaledResultSize(full, QSize(1200, 800), Qt::KeepAspectRatio);
    const QImage image = decoder.readScaled(shown);
    QCOMPARE(image.size(), shown);
    // Colours within a step: alpha premultiplied loses a bit of them.
    const auto near = [](QRgb a, QRgb b) {
        return qAlpha(a) == qAlpha(b) && qAbs(qRed(a) - qRed(b)) <= 1 && qAbs(qGreen(a) - qGreen(b)) <= 1
            && qAbs(qBlue(a) - qBlue(b)) <= 1;
    };
    const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
    QVERIFY(near(straight.pixel(image.width() / 2, 0), top));
    QVERIFY(near(straight.pixel(image.width() / 2, image.height() - 1), bottom));
    // The file (read whole) and the picture shown, not the whole picture:
    // sanitizers' shadow memory comes on top of what the file takes.
    const qint64 grown = TestSupport::procStatusKb("VmHWM") - before;
    QVERIFY2(grown < 64 * 1024 + 5 * file.size() / 1024, qPrintable(QString::number(grown) + QLatin1String(" kB")));

    if (refusedWhole) {
        ImageDecoder whole(path);
        QVERIFY(whole.read().isNull());
        QCOMPARE(whole.fault(), ReadFault::TooLarge);
    }
}

// Why a file gives no picture: told apart, so that the view can say it and
// the thumbnail cache records only what will not pass.
void TestImageLoader::readFaults_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<int>("fault");
    QByteArray png;
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "png");
    }
    QTest::newRow("a picture") << "fine.png" << png << int(ReadFault::None);
    QTest::newRow("missing") << "none.png" << QByteArray() << int(ReadFault::Missing);
    QTest::newRow("empty") << "empty.jpg" << QByteArray("") << int(ReadFault::Empty);
    QTest::newRow("text") << "text.jpg" << QByteArray("no picture here\n") << int(ReadFault::NotAPicture);
    QTest::newRow("cut after the header") << "cut.png" << png.first(40) << int(ReadFault::Damaged);
    QTest::newRow("signature, then garbage")
        << "garbage.png" << QByteArray("\x89PNG\r\n\x1a\n") + QByteArray(100, 'x') << int(ReadFault::Damaged);
    // Its header is sound and its data begins: refused for its size alone.
    const QByteArray dataChunk = QByteArray::fromHex("0000000049444154") + QByteArray::fromHex("35af061e");
    QTest::newRow("declared too large") << "huge.png" << pngHeader(30000, 30000, true) + dataChunk
                                        << int(ReadFault::TooLarge);
    // QtSvg needs a GUI application's fonts; without one (as here) an SVG
    // is refused rather than ending the program.
    QTest::newRow("SVG without a GUI application")
        << "text.svg"
        << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><text>A</text></svg>")
        << int(ReadFault::Damaged);
}

void TestImageLoader::readFaults()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(int, fault);
    const QString path = bytes.isNull() ? dir.filePath(name) : write(name, bytes);
    ImageDecoder decoder(path);
    const QImage image = decoder.read();
    QCOMPARE(int(decoder.fault()), fault);
    QCOMPARE(image.isNull(), fault != int(ReadFault::None));
}

// A large file that is no picture is refused from its first bytes: the
// sparse files cost nothing to make, and would cost their size to read.
// Permissions are told apart too (checked as an ordinary user).
void TestImageLoader::largeNonPictureCostsItsFirstBytes_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("fault");
    const qint64 large = 100LL * 1024 * 1024;
    QTest::newRow("100 MB of zeros") << QByteArray() << large << int(ReadFault::NotAPicture);
    QTest::newRow("100 MB of text") << QByteArray("<html>\n") << large << int(ReadFault::NotAPicture);
    QTest::newRow("not to be read") << QByteArray("\x89PNG") << qint64(64) << int(ReadFault::NoPermission);
}

void TestImageLoader::largeNonPictureCostsItsFirstBytes()
{
    QFETCH(QByteArray, start);
    QFETCH(qint64, size);
    QFETCH(int, fault);
    QTemporaryDir open; // reachable by the ordinary user
    QVERIFY(QFile::setPermissions(open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner | QFileDevice::ReadOther | QFileDevice::ExeOther));
    const QString path = open.filePath(QStringLiteral("picture.jpg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(start);
    QVERIFY(file.resize(size));
    file.close();
    const bool readable = fault != int(ReadFault::NoPermission);
    QVERIFY(file.setPermissions(readable ? QFileDevice::ReadOwner | QFileDevice::ReadOther
                                         : QFileDevice::WriteOwner));
    if (!readable) {
        QVERIFY(TestSupport::trueAsOrdinaryUser([&] {
            ImageDecoder decoder(path);
            return decoder.read().isNull() && decoder.fault() == ReadFault::NoPermission;
        }));
        return;
    }
    const bool cheap = TestSupport::trueInChild([&] {
        if (!TestSupport::resetPeakMemory())
            return false;
        const qint64 before = TestSupport::procStatusKb("VmRSS");
        QElapsedTimer timer;
        timer.start();
        ImageDecoder decoder(path);
        const bool refused = decoder.read().isNull() && int(decoder.fault()) == fault;
        const qint64 grownMb = (TestSupport::procStatusKb("VmHWM") - before) / 1024;
        return refused && grownMb < 50 && timer.elapsed() < 1000;
    });
    QVERIFY2(cheap, "refused for the right reason, within 50 MB and 1 s");
}

// A TIFF of 20,000 pages of a pixel each (two megabytes) is counted and
// paged through: its first and its last page are drawn. A walk of its pages
// for each page it counts (400 million steps) would not end within the
// test's time limit.
void TestImageLoader::tiffOfManyPagesBounded()
{
    constexpr int pages = 20000;
    const auto u16 = [](int v) { return QByteArray(1, char(v & 0xff)) + char(v >> 8); };
    const auto u32 = [&](qint64 v) { return u16(int(v & 0xffff)) + u16(int(v >> 16)); };
    // Width, height, 8 bits, no compression, black is zero, the strip at
    // offset 8 (one grey byte), one row a strip, one byte long.
    const int tags[][2] = {{256, 1}, {257, 1}, {258, 8}, {259, 1}, {262, 1}, {273, 8}, {277, 1}, {278, 1}, {279, 1}};
    const qint64 ifdSize = 2 + 12 * qint64(std::size(tags)) + 4;
    QByteArray tiff = "II*" + QByteArray(1, '\0') + u32(12) + QByteArray::fromHex("80000000");
    for (int page = 0; page < pages; ++page) {
        tiff += u16(int(std::size(tags)));
        for (const auto &[tag, value] : tags)
            tiff += u16(tag) + u16(tag == 273 || tag == 279 ? 4 : 3) + u32(1) + u32(value);
        tiff += u32(page + 1 < pages ? 12 + (page + 1) * ifdSize : 0);
    }
    const QString path = write(QStringLiteral("pages.tiff"), tiff);
    ViewSettings settings;
    settings.zoomType = WITHIN_WH;
    settings.viewSize = QSize(40, 30);
    for (const int page : {0, pages - 1}) {
        const ViewPicture made = makeViewPicture(path, settings, nullptr, page);
        QCOMPARE(made.pages, pages);
        QCOMPARE(made.page, page);
        QVERIFY(!made.image.isNull());
    }
}

QTEST_GUILESS_MAIN(TestImageLoader)
// A picture is vouched for by the file as it was when its decode began: a
// rewrite that lands while it is decoded makes it stale, and the shown
// picture is not handed out again for the new file.
void TestImageLoader::pictureStampedBeforeItsDecode()
{
    const QString path = dir.filePath(QStringLiteral("rewritten.png"));
    TestSupport::makeImage(path, 10, 10);
    ViewSettings settings;
    settings.zoomType = R100;
    const ViewPicture made = makeViewPicture(path, settings);
    QCOMPARE(made.image.size(), QSize(10, 10));
    TestSupport::makeImage(path, 30, 10); // as if during the decode
    PicturePreloader preloader;
    preloader.setShown(path, settings, made);
    ViewPicture taken;
    QVERIFY(!preloader.take(path, settings, &taken, false));
    preloader.setShown(path, settings, makeViewPicture(path, settings));
    QVERIFY(preloader.take(path, settings, &taken, false));
    QCOMPARE(taken.image.size(), QSize(30, 10));
}

// A decode that is no longer wanted ends between two rows and gives nothing
// (a part, not worth scaling or converting); the preloader makes it again
// when it is wanted again.
void TestImageLoader::abandonedDecodeEndsAtARow_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("PNG") << flatPng(16384, 16384, 1, 0, char(0xff));
    QTest::newRow("TGA") << tgaRuns(8192, 8192, QByteArray::fromHex("ffffff"));
}

void TestImageLoader::abandonedDecodeEndsAtARow()
{
    QFETCH(QByteArray, file);
    const QString path = write(QStringLiteral("abandoned"), file);
    const QSize shown(800, 800);
    const QRgb white = qRgb(255, 255, 255);
    std::atomic<bool> stop{true};
    ImageDecoder stopped(path);
    stopped.setStop(&stop);
    QVERIFY(stopped.readScaled(shown).isNull());
    QCOMPARE(ImageDecoder(path).readScaled(shown).pixel(400, 799), white);

    ViewSettings settings;
    settings.zoomType = WITHIN_WH;
    settings.viewSize = QSize(1200, 802);
    const QString other = dir.filePath(QStringLiteral("other.png"));
    TestSupport::makeImage(other, 40, 30);
    PicturePreloader preloader;
    preloader.prepare({path}, settings);
    preloader.prepare({other}, settings);
    preloader.prepare({path}, settings);
    ViewPicture taken;
    QTRY_VERIFY_WITH_TIMEOUT(preloader.take(path, settings, &taken, true), 60000);
    QCOMPARE(taken.image.pixel(taken.image.width() / 2, taken.image.height() - 1), white);
}

// Pictures made ahead are not kept beyond the image budget beside the shown
// one; the one the view waits for is, so that the view need not make it
// itself (on the GUI thread): the shown picture goes when it is shown.
void TestImageLoader::awaitedPictureKeptBesideALargeOne()
{
    // An animation is made whole at the size asked.
    const QString path = dir.filePath(QStringLiteral("small.gif"));
    const auto dot = [](int, int) { return 1; };
    QFile gif(path);
    QVERIFY(gif.open(QIODevice::WriteOnly));
    gif.write(GifWriter::gifOf(QSize(1449, 1449), {qRgb(0, 0, 0), qRgb(0, 0, 255)},
                               {GifWriter::Frame{QRect(0, 0, 1449, 1449), dot, {}},
                                GifWriter::Frame{QRect(0, 0, 2, 2), dot, {}}}));
    gif.close();
    ViewSettings settings;
    settings.zoomType = R800; // 537 MB
    ViewPicture shown;
    shown.image = QImage(12000, 12000, QImage::Format_RGB32); // 576 MB, never touched
    QVERIFY(!shown.image.isNull());
    PicturePreloader preloader;
    preloader.setShown(dir.filePath(QStringLiteral("shown.png")), settings, shown);

    preloader.prepare({path}, settings);
    QTRY_COMPARE_WITH_TIMEOUT(preloader.made(), 1, 60000);
    ViewPicture taken;
    QVERIFY(!preloader.take(path, settings, &taken, true));
    QCOMPARE(preloader.preparedBytes(), 0);

    preloader.prepare({path}, settings, true);
    QTRY_VERIFY_WITH_TIMEOUT(preloader.take(path, settings, &taken, true), 60000);
    QCOMPARE(taken.image.size(), QSize(11592, 11592));
}

#include "tst_imageloader.moc"
