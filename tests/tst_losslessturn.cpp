#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include "exifwriter.h"
#include "files/losslessturn.h"
#include "testsupport.h"

#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/decode.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <vector>

// Turning pictures and saving them: a JPEG's blocks moved, never encoded
// again (turned back, it decodes to the very same pixels), its orientation
// made upright and its other metadata kept; lossless formats encoded again;
// anything else refused, the file untouched.
class TestLosslessTurn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void turnedBackIsTheSame_data();
    void turnedBackIsTheSame();
    void turnedAsShown();
    void edgeTrimmedOnlyWhenAllowed();
    void pngTurnedExactly();
    void tiffTurnedByItsTag_data();
    void tiffTurnedByItsTag();
    void losslessWebpTurnedExactly();
    void refusedLeavesTheFile_data();
    void refusedLeavesTheFile();

private:
    // A JPEG of `size` with 4:2:0 chroma: blocks of 16 x 16.
    static QByteArray jpeg(QSize size);
    // The pixels a JPEG decodes to, and its size.
    static std::vector<unsigned char> decoded(const QByteArray &jpeg, QSize *size = nullptr);

    QTemporaryDir dir;
};

QByteArray TestLosslessTurn::jpeg(QSize size)
{
    std::vector<unsigned char> rgb(size_t(size.width()) * size_t(size.height()) * 3);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            unsigned char *p = &rgb[(size_t(y) * size_t(size.width()) + size_t(x)) * 3];
            p[0] = uchar(x * 7 + y);
            p[1] = uchar(y * 11);
            p[2] = uchar((x ^ y) * 5);
        }
    tjhandle encoder = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long length = 0;
    tjCompress2(encoder, rgb.data(), size.width(), 0, size.height(), TJPF_RGB, &out, &length, TJSAMP_420, 90, 0);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(length));
    tjFree(out);
    tjDestroy(encoder);
    return bytes;
}

std::vector<unsigned char> TestLosslessTurn::decoded(const QByteArray &jpeg, QSize *size)
{
    tjhandle decoder = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    std::vector<unsigned char> rgb;
    const auto *data = reinterpret_cast<const unsigned char *>(jpeg.constData());
    if (tjDecompressHeader3(decoder, data, static_cast<unsigned long>(jpeg.size()), &width, &height, &subsampling,
                            &colourspace)
        == 0) {
        rgb.resize(size_t(width) * size_t(height) * 3);
        if (tjDecompress2(decoder, data, static_cast<unsigned long>(jpeg.size()), rgb.data(), width, 0, height, TJPF_RGB,
                          0)
            != 0)
            rgb.clear();
    }
    tjDestroy(decoder);
    if (size)
        *size = QSize(width, height);
    return rgb;
}

void TestLosslessTurn::turnedBackIsTheSame_data()
{
    QTest::addColumn<int>("there");
    QTest::addColumn<int>("back");
    using T = LosslessTurn::Turn;
    QTest::newRow("right, then left") << int(T::Right) << int(T::Left);
    QTest::newRow("left, then right") << int(T::Left) << int(T::Right);
    QTest::newRow("mirrored twice") << int(T::Mirror) << int(T::Mirror);
}

// The blocks are moved, not decoded and encoded again: turned back, the
// picture decodes to exactly the pixels it did.
void TestLosslessTurn::turnedBackIsTheSame()
{
    QFETCH(int, there);
    QFETCH(int, back);
    const QByteArray original = jpeg(QSize(64, 48));
    LosslessTurn::Outcome outcome;
    const QByteArray turned = LosslessTurn::turned(original, LosslessTurn::Turn(there), false, &outcome);
    QVERIFY2(outcome.done, qPrintable(outcome.error));
    QSize size;
    decoded(turned, &size);
    QCOMPARE(size, there == int(LosslessTurn::Turn::Mirror) ? QSize(64, 48) : QSize(48, 64));
    const QByteArray again = LosslessTurn::turned(turned, LosslessTurn::Turn(back), false, &outcome);
    QVERIFY(outcome.done);
    QVERIFY(decoded(again) == decoded(original));
    QVERIFY(!decoded(original).empty());
}

// Turned from the way it is shown: a file shown a quarter turn clockwise
// (orientation 6) turned right lies upside down in the file, upright by its
// orientation; its other EXIF stays. Saved in place, no temporary file left.
void TestLosslessTurn::turnedAsShown()
{
    const QString path = dir.filePath(QStringLiteral("shown.jpg"));
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(writeJpegWithExif(path, {{"Exif.Image.Make", "Tembrisk"}, {"Exif.Image.Orientation", "6"}}, picture));
    QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    const QByteArray before = TestSupport::fileBytes(path);
    QCOMPARE(LosslessTurn::jpegOrientation(before), 6);
    QByteArray original;
    const LosslessTurn::Outcome outcome = LosslessTurn::turnFile(path, LosslessTurn::Turn::Right, false, &original);
    QVERIFY2(outcome.done, qPrintable(outcome.error));
    QCOMPARE(original, before);
    const QByteArray after = TestSupport::fileBytes(path);
    QCOMPARE(LosslessTurn::jpegOrientation(after), 1);
    QVERIFY(after.contains("Tembrisk"));
    QSize size;
    decoded(after, &size);
    QCOMPARE(size, QSize(64, 48)); // a half turn of the stored blocks
    QCOMPARE(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"shown.jpg"});
}

// A width of 65 is not a whole number of 16-pixel blocks: turning left
// moves that edge and is refused, unless trimming is allowed. Turning right
// keeps it where it is and needs no trim.
void TestLosslessTurn::edgeTrimmedOnlyWhenAllowed()
{
    const QString path = dir.filePath(QStringLiteral("odd.jpg"));
    const QByteArray bytes = jpeg(QSize(65, 48));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    QVERIFY(LosslessTurn::wouldTrim(path, LosslessTurn::Turn::Left));
    QVERIFY(!LosslessTurn::wouldTrim(path, LosslessTurn::Turn::Right));
    LosslessTurn::Outcome outcome = LosslessTurn::turnFile(path, LosslessTurn::Turn::Left, false);
    QVERIFY(!outcome.done && outcome.needsTrim && !outcome.error.isEmpty());
    QCOMPARE(TestSupport::fileBytes(path), bytes);
    outcome = LosslessTurn::turnFile(path, LosslessTurn::Turn::Left, true);
    QVERIFY2(outcome.done, qPrintable(outcome.error));
    QSize size;
    decoded(TestSupport::fileBytes(path), &size);
    QCOMPARE(size, QSize(48, 64));
}

// A PNG is encoded again, every pixel where the turn puts it, its depth kept.
void TestLosslessTurn::pngTurnedExactly()
{
    QImage image(3, 2, QImage::Format_RGBA64);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 20000 + 1), quint16(y * 30000 + 7), 12345, 65535));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "PNG"));
    LosslessTurn::Outcome outcome;
    const QByteArray turned = LosslessTurn::turned(png, LosslessTurn::Turn::Right, false, &outcome);
    QVERIFY2(outcome.done, qPrintable(outcome.error));
    const QImage result = QImage::fromData(turned, "PNG");
    QCOMPARE(result.size(), QSize(2, 3));
    QVERIFY(result.depth() == 64);
    // A quarter turn clockwise: the bottom left comes to the top left.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(result.pixelColor(1 - y, x).rgba64(), image.pixelColor(x, y).rgba64());
}

namespace {

// A TIFF of 8-bit RGB with `pages` pages of `image` (RGB888), the first
// recording `orientation`.
QByteArray tiffOf(const QImage &image, int orientation, int pages = 1)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("t.tif"));
    TIFF *file = TIFFOpen(QFile::encodeName(path).constData(), "w");
    for (int page = 0; page < pages && file; ++page) {
        TIFFSetField(file, TIFFTAG_IMAGEWIDTH, quint32(image.width()));
        TIFFSetField(file, TIFFTAG_IMAGELENGTH, quint32(image.height()));
        TIFFSetField(file, TIFFTAG_SAMPLESPERPIXEL, quint16(3));
        TIFFSetField(file, TIFFTAG_BITSPERSAMPLE, quint16(8));
        TIFFSetField(file, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(file, TIFFTAG_ROWSPERSTRIP, quint32(image.height()));
        TIFFSetField(file, TIFFTAG_ORIENTATION, quint16(orientation));
        for (int y = 0; y < image.height(); ++y)
            TIFFWriteScanline(file, const_cast<uchar *>(image.constScanLine(y)), quint32(y), 0);
        TIFFWriteDirectory(file);
    }
    if (file)
        TIFFClose(file);
    return TestSupport::fileBytes(path);
}

QImage shown(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read().convertToFormat(QImage::Format_RGB888);
}

QImage turnedAsAsked(const QImage &image, LosslessTurn::Turn turn)
{
    return turn == LosslessTurn::Turn::Mirror
        ? image.mirrored(true, false)
        : image.transformed(QTransform().rotate(turn == LosslessTurn::Turn::Right ? 90 : -90));
}

} // namespace

// A TIFF is turned as it is shown, by its orientation tag alone: its pixels
// stay as they were stored.
void TestLosslessTurn::tiffTurnedByItsTag_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("turn");
    using T = LosslessTurn::Turn;
    for (const int orientation : {1, 3, 6, 5, 8})
        for (const T turn : {T::Right, T::Left, T::Mirror})
            QTest::addRow("orientation %d, turn %d", orientation, int(turn)) << orientation << int(turn);
}

void TestLosslessTurn::tiffTurnedByItsTag()
{
    QFETCH(int, orientation);
    QFETCH(int, turn);
    QImage stored(5, 3, QImage::Format_RGB888);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            stored.setPixelColor(x, y, QColor(x * 50, y * 100, 30 + x * y * 10));
    const QByteArray before = tiffOf(stored, orientation);
    LosslessTurn::Outcome outcome;
    const QByteArray after = LosslessTurn::turned(before, LosslessTurn::Turn(turn), false, &outcome);
    QVERIFY2(outcome.done, qPrintable(outcome.error));
    QCOMPARE(shown(after), turnedAsAsked(shown(before), LosslessTurn::Turn(turn)));
    QBuffer buffer;
    buffer.setData(after);
    buffer.open(QIODevice::ReadOnly);
    QImageReader asStored(&buffer);
    asStored.setAutoTransform(false);
    QCOMPARE(asStored.read().convertToFormat(QImage::Format_RGB888), stored);
}

// A lossless WebP is encoded again: every pixel where the turn puts it, the
// colour under a transparent one too, and its profile chunk kept.
void TestLosslessTurn::losslessWebpTurnedExactly()
{
    QImage image(3, 2, QImage::Format_RGBA8888);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixelColor(x, y, QColor(x * 80 + 1, y * 120 + 7, 99, x == 2 && y == 1 ? 0 : 255));
    WebPConfig config;
    WebPPicture picture;
    QVERIFY(WebPConfigInit(&config) && WebPPictureInit(&picture));
    config.lossless = 1;
    config.exact = 1;
    picture.use_argb = 1;
    picture.width = 3;
    picture.height = 2;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    QVERIFY(WebPPictureImportRGBA(&picture, image.constBits(), int(image.bytesPerLine())) && WebPEncode(&config, &picture));
    WebPPictureFree(&picture);
    WebPMux *mux = WebPMuxNew();
    const WebPData encoded{writer.mem, writer.size};
    const QByteArray profile("a colour profile's bytes");
    const WebPData chunk{reinterpret_cast<const uint8_t *>(profile.constData()), size_t(profile.size())};
    WebPData assembled{nullptr, 0};
    QVERIFY(WebPMuxSetImage(mux, &encoded, 1) == WEBP_MUX_OK && WebPMuxSetChunk(mux, "ICCP", &chunk, 1) == WEBP_MUX_OK
            && WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK);
    WebPMuxDelete(mux);
    WebPMemoryWriterClear(&writer);
    const QByteArray webp(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);

    LosslessTurn::Outcome outcome;
    const QByteArray turned = LosslessTurn::turned(webp, LosslessTurn::Turn::Right, false, &outcome);
    QVERIFY2(outcome.done, qPrintable(outcome.error));
    int width = 0, height = 0;
    uint8_t *pixels = WebPDecodeRGBA(reinterpret_cast<const uint8_t *>(turned.constData()), size_t(turned.size()),
                                     &width, &height);
    QVERIFY(pixels);
    const QImage result = QImage(pixels, width, height, width * 4, QImage::Format_RGBA8888).copy();
    WebPFree(pixels);
    QCOMPARE(result.size(), QSize(2, 3));
    // A quarter turn clockwise: the bottom left comes to the top left.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(result.pixel(1 - y, x), image.pixel(x, y));
    const WebPData turnedData{reinterpret_cast<const uint8_t *>(turned.constData()), size_t(turned.size())};
    WebPMux *read = WebPMuxCreate(&turnedData, 0);
    WebPData kept{nullptr, 0};
    QVERIFY(read && WebPMuxGetChunk(read, "ICCP", &kept) == WEBP_MUX_OK);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(kept.bytes), qsizetype(kept.size)), profile);
    WebPMuxDelete(read);
}

void TestLosslessTurn::refusedLeavesTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray webp;
    QBuffer buffer(&webp);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "WEBP", 80);
    QTest::newRow("a lossy WebP") << webp;
    QTest::newRow("a JPEG cut short") << jpeg(QSize(64, 48)).first(100);
    // A few hundred bytes that declare 65,000 x 65,000 pixels.
    QByteArray huge = jpeg(QSize(16, 16));
    const qsizetype sof = huge.indexOf("\xFF\xC0");
    huge[sof + 5] = char(0xFD);
    huge[sof + 6] = char(0xE8);
    huge[sof + 7] = char(0xFD);
    huge[sof + 8] = char(0xE8);
    QTest::newRow("a JPEG declaring 65000 x 65000") << huge;
    QTest::newRow("not a picture") << QByteArray("plain text");
    QImage page(4, 4, QImage::Format_RGB888);
    page.fill(Qt::darkGreen);
    QTest::newRow("a TIFF of two pages") << tiffOf(page, 1, 2);
}

// Refused with a reason, and the file is as it was (a header declaring
// 65,000 x 65,000 is refused before anything is allocated for it; the
// suite's time limit catches a hang).
void TestLosslessTurn::refusedLeavesTheFile()
{
    QFETCH(QByteArray, bytes);
    const QString path = dir.filePath(QStringLiteral("refused"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    for (const auto turn : {LosslessTurn::Turn::Left, LosslessTurn::Turn::Right, LosslessTurn::Turn::Mirror}) {
        const LosslessTurn::Outcome outcome = LosslessTurn::turnFile(path, turn, true);
        QVERIFY(!outcome.done);
        QVERIFY(!outcome.error.isEmpty());
    }
    QCOMPARE(TestSupport::fileBytes(path), bytes);
    QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".tembrisk-partial-*")}, QDir::Files | QDir::Hidden),
             QStringList());
}

QTEST_GUILESS_MAIN(TestLosslessTurn)
#include "tst_losslessturn.moc"
