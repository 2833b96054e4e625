#include <QBuffer>
#include <QtEndian>
#include <QColorSpace>
#include <QElapsedTimer>
#include <QImageWriter>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "tests/gifwriter.h"
#include "tests/psnr.h"
#include "image/animation.h"
#include "image/animationplayer.h"
#include "image/colorprofile.h"
#include "image/imageloader.h"
#include "image/imagemetadata.h"
#include "image/jpegwindow.h"
#include "image/pngrows.h"
#include "image/formatreader.h"
#include "image/gifframes.h"
#include "image/webpframes.h"
#include "files/imagefiles.h"
#include "thumbs/iconmaker.h"
#include "testsupport.h"

#include <lcms2.h>

#include <array>
#include <tiffio.h>
#include <turbojpeg.h>
#include <webp/encode.h>
#include <webp/mux.h>

#ifdef TEMBRISK_HAVE_AVIF
#include <avif/avif.h>
#endif

#ifdef TEMBRISK_HAVE_JXL
#include "image/jxlreader.h"

#include "tests/jxlwriter.h"
#endif

// Pictures as they are meant to be seen: upright, in sRGB, in every format
// the viewer lists, and shrunk by averaging.
class TestPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configureImageReading(); }
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void cameraOrientation_data();
    void cameraOrientation();
    void tiffOrientation_data();
    void tiffOrientation();
    void tiledTiffReadByItsTiles();
    void pngPartsGoOnDownTheRows();
    void jpegPartsGoOnDownTheRows();
    void partsAreThoseOfTheWhole_data();
    void partsAreThoseOfTheWhole();
    void formats_data();
    void formats();
    void tgaLayouts_data();
    void tgaLayouts();
    void bmpLayouts_data();
    void bmpLayouts();
    void tiffLayouts_data();
    void tiffLayouts();
    void heifThumbnailServesReducedDecode();
    void heifOfAnyBrand_data();
    void heifOfAnyBrand();
    void heifGridMatchesItsItem_data();
    void heifGridMatchesItsItem();
    void libraryHeaderOverBudgetRefused_data();
    void libraryHeaderOverBudgetRefused();
    void colourProfiles_data();
    void colourProfiles();
    void greyThroughItsProfile_data();
    void greyThroughItsProfile();
    void cmykJpegThroughItsProfile_data();
    void cmykJpegThroughItsProfile();
    void cmykTiffThroughItsProfile_data();
    void cmykTiffThroughItsProfile();
    void cmykWithoutProfileAsPrinted();
    void brokenProfileIgnored_data();
    void brokenProfileIgnored();
    void unknownHeifTransferIgnored();
    void transformCacheKeepsNoProfile();
    void jxlLayersBounded_data();
    void jxlLayersBounded();
    void metadataReadersBounded_data();
    void metadataReadersBounded();
    void animationFramesMadeAhead();
    void gifComposedAtTheSizeShown_data();
    void gifComposedAtTheSizeShown();
    void webpComposedAtTheSizeShown();
    void avifSequencePlays();
    void avifCleanApertureAtOddOffsets();
    void shrinkingKeepsStrokes();
    void scalingFilter_data();
    void scalingFilter();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir dir;
};

namespace {

const QString dataDir = QStringLiteral(TEMBRISK_TEST_DATA);

QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return bytes;
}

// An upright picture of four quarters: red, green / blue, white.
QImage quarters(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2, bottom = y >= height / 2;
            image.setPixel(x, y, bottom ? (right ? qRgb(255, 255, 255) : qRgb(0, 0, 255))
                                        : (right ? qRgb(0, 255, 0) : qRgb(255, 0, 0)));
        }
    return image;
}

// The colour of the middle of each quarter, by name, within a JPEG's error.
QString quarterColours(const QImage &image)
{
    QStringList names;
    for (const QPoint corner : {QPoint(1, 1), QPoint(3, 1), QPoint(1, 3), QPoint(3, 3)}) {
        const QRgb c = image.pixel(corner.x() * image.width() / 4, corner.y() * image.height() / 4);
        const auto on = [](int v) { return v > 128; };
        names += on(qRed(c)) && on(qGreen(c)) ? QStringLiteral("white")
            : on(qRed(c))                     ? QStringLiteral("red")
            : on(qGreen(c))                   ? QStringLiteral("green")
            : on(qBlue(c))                    ? QStringLiteral("blue")
                                              : QStringLiteral("black");
    }
    return names.join(QLatin1Char(' '));
}

// An APP1 segment with an EXIF block of one IFD entry: Orientation = value.
QByteArray exifSegment(int value, bool bigEndian)
{
    const QByteArray tiff = bigEndian
        ? QByteArray::fromHex("4d4d002a00000008" "0001" "011200030000000100") + char(value)
            + QByteArray::fromHex("0000" "00000000")
        : QByteArray::fromHex("49492a0008000000" "0100" "1201030001000000") + char(value)
            + QByteArray::fromHex("000000" "00000000");
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    return QByteArray::fromHex("ffe1") + TestSupport::bigEndian16(int(payload.size()) + 2) + payload;
}

QByteArray withSegment(const QByteArray &jpeg, const QByteArray &segment)
{
    return jpeg.first(2) + segment + jpeg.mid(2);
}

// JPEG XL's code stream header for a picture of `width` x `height` (each
// below 2^18): the size in two 18-bit fields, then default metadata.
QByteArray jxlHeader(quint32 width, quint32 height)
{
    QList<bool> bits;
    const auto put = [&bits](quint32 value, int count) {
        for (int i = 0; i < count; ++i)
            bits.append((value >> i) & 1);
    };
    put(0, 1);              // not small
    put(2, 2);              // height - 1 in 18 bits
    put(height - 1, 18);
    put(0, 3);              // no fixed ratio
    put(2, 2);              // width - 1 in 18 bits
    put(width - 1, 18);
    put(1, 1);              // all metadata default
    QByteArray bytes = QByteArray::fromHex("ff0a");
    for (qsizetype i = 0; i < bits.size(); i += 8) {
        char byte = 0;
        for (qsizetype b = 0; b < 8 && i + b < bits.size(); ++b)
            byte = char(byte | (bits.at(i + b) << b));
        bytes.append(byte);
    }
    return bytes + QByteArray(64, '\0');
}

// `heif` with the sizes of its image spatial extents properties replaced.
QByteArray heifDeclaring(QByteArray heif, quint32 width, quint32 height)
{
    qsizetype ispe = heif.indexOf("ispe");
    if (ispe < 0)
        return QByteArray();
    for (; ispe >= 0 && ispe + 16 <= heif.size(); ispe = heif.indexOf("ispe", ispe + 1))
        for (int i = 0; i < 4; ++i) {
            heif[ispe + 8 + i] = char((width >> (24 - 8 * i)) & 0xff);
            heif[ispe + 12 + i] = char((height >> (24 - 8 * i)) & 0xff);
        }
    return heif;
}

bool near(QRgb c, QRgb expected, int tolerance)
{
    return qAbs(qRed(c) - qRed(expected)) <= tolerance && qAbs(qGreen(c) - qGreen(expected)) <= tolerance
        && qAbs(qBlue(c) - qBlue(expected)) <= tolerance;
}

QString rgbText(QRgb c)
{
    return QStringLiteral("%1, %2, %3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c));
}

// The exact average of each `factor` x `factor` block.
QImage boxReduced(const QImage &image, int factor)
{
    QImage out(image.width() / factor, image.height() / factor, QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int r = 0, g = 0, b = 0;
            for (int v = 0; v < factor; ++v)
                for (int u = 0; u < factor; ++u) {
                    const QRgb c = image.pixel(x * factor + u, y * factor + v);
                    r += qRed(c), g += qGreen(c), b += qBlue(c);
                }
            const int n = factor * factor;
            out.setPixel(x, y, qRgb((r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n));
        }
    return out;
}

// take() hands a frame over once, so it is asked until it does.
bool takeFrame(AnimationPlayer *player, QImage *frame, int *delayMs)
{
    QDeadlineTimer patience(30000); // only a hang runs out of it
    while (!player->take(frame, delayMs)) {
        if (patience.hasExpired())
            return false;
        QTest::qWait(1);
    }
    return true;
}

QByteArray bigEndian32(quint32 v)
{
    return TestSupport::bigEndian16(int(v >> 16)) + TestSupport::bigEndian16(int(v & 0xffff));
}

// The boxes of `bytes` from `from` on, each whole (header included).
QList<QByteArray> boxesOf(const QByteArray &bytes, qsizetype from = 0)
{
    QList<QByteArray> boxes;
    while (from + 8 <= bytes.size()) {
        const quint32 size = qFromBigEndian<quint32>(bytes.constData() + from);
        if (size < 8 || from + size > bytes.size())
            return {};
        boxes += bytes.mid(from, size);
        from += size;
    }
    return boxes;
}

QByteArray boxOf(const char *type, const QByteArray &content)
{
    return bigEndian32(quint32(content.size() + 8)) + type + content;
}

// picture.heic (a 1 x 1 grid, item 2, of the 64 x 64 tile item 1, shown at
// 64 x 48) with the grid's descriptor and its tile references replaced, and
// the grid item's size (its second `ispe`) declared as `declared`. The
// tile's offset in `iloc` follows the meta box as it grows.
QByteArray heifGrid(int rows, int columns, QSize output, int references, QSize declared)
{
    const QByteArray original = TestSupport::fileBytes(dataDir + QStringLiteral("/picture.heic"));
    const QList<QByteArray> top = boxesOf(original);
    if (top.size() != 3 || top.at(1).mid(4, 4) != "meta")
        return QByteArray();
    const quint32 tileAt = quint32(top.at(0).size() + top.at(1).size() + 8);
    QByteArray descriptor = QByteArray::fromHex("0000") + char(rows - 1) + char(columns - 1);
    descriptor += TestSupport::bigEndian16(output.width()) + TestSupport::bigEndian16(output.height());
    QByteArray dimg = TestSupport::bigEndian16(2) + TestSupport::bigEndian16(references);
    for (int i = 0; i < references; ++i)
        dimg += TestSupport::bigEndian16(1);
    QByteArray children;
    for (const QByteArray &box : boxesOf(top.at(1), 12)) {
        const QByteArray type = box.mid(4, 4);
        children += type == "idat" ? boxOf("idat", descriptor)
            : type == "iref"       ? boxOf("iref", QByteArray(4, '\0') + boxOf("dimg", dimg))
                                   : box;
    }
    const QByteArray meta = boxOf("meta", QByteArray(4, '\0') + children);
    QByteArray file = top.at(0) + meta + top.at(2);
    const qsizetype iloc = file.indexOf("iloc");
    const qsizetype offset = file.indexOf(bigEndian32(tileAt), iloc);
    if (iloc < 0 || offset < 0 || offset > iloc + 64)
        return QByteArray();
    file.replace(offset, 4, bigEndian32(quint32(top.at(0).size() + meta.size() + 8)));
    const qsizetype ispe = file.indexOf("ispe", file.indexOf("ispe") + 1);
    if (ispe < 0)
        return QByteArray();
    file.replace(ispe + 8, 8, bigEndian32(quint32(declared.width())) + bigEndian32(quint32(declared.height())));
    return file;
}

} // namespace

QString TestPicture::write(const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// Each EXIF orientation, stored as a camera would store it: the picture as the
// sensor saw it, and the tag saying how to turn it. The decoder, its reduced
// decode, its scaled decode and the icon all give the upright picture.
void TestPicture::cameraOrientation_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("swap");    // stored rows are upright columns
    QTest::addColumn<bool>("mirrorX");
    QTest::addColumn<bool>("mirrorY");
    QTest::addColumn<bool>("bigEndian");
    QTest::newRow("1 upright") << 1 << false << false << false << true;
    QTest::newRow("2 mirrored") << 2 << false << true << false << false;
    QTest::newRow("3 upside down") << 3 << false << true << true << true;
    QTest::newRow("4 flipped") << 4 << false << false << true << false;
    QTest::newRow("5 transposed") << 5 << true << false << false << true;
    QTest::newRow("6 a quarter turn clockwise: a portrait photo") << 6 << true << true << false << false;
    QTest::newRow("7 transversed") << 7 << true << true << true << true;
    QTest::newRow("8 a quarter turn anticlockwise") << 8 << true << false << true << false;
    QTest::newRow("9 out of range: as stored") << 9 << false << false << false << true;
}

void TestPicture::cameraOrientation()
{
    QFETCH(int, value);
    QFETCH(bool, swap);
    QFETCH(bool, mirrorX);
    QFETCH(bool, mirrorY);
    QFETCH(bool, bigEndian);
    const QSize upright(640, 320);
    const QImage seen = quarters(upright.width(), upright.height());
    QImage stored(swap ? upright.transposed() : upright, QImage::Format_RGB32);
    for (int r = 0; r < stored.height(); ++r)
        for (int c = 0; c < stored.width(); ++c) {
            const int u = swap ? r : c, v = swap ? c : r;
            stored.setPixel(c, r, seen.pixel(mirrorX ? upright.width() - 1 - u : u,
                                             mirrorY ? upright.height() - 1 - v : v));
        }
    const QString path = write(QStringLiteral("o%1.jpg").arg(value),
                               withSegment(encoded(stored, "jpeg", 95), exifSegment(value, bigEndian)));
    const QString expected = quarterColours(seen);

    ImageDecoder decoder(path);
    QCOMPARE(decoder.size(), upright);
    const QImage whole = decoder.read();
    QCOMPARE(whole.size(), upright);
    QCOMPARE(quarterColours(whole), expected);

    const QImage reduced = ImageDecoder(path).read(QSize(80, 40));
    QCOMPARE(reduced.size(), QSize(80, 40)); // the JPEG decoded at 1/8
    QCOMPARE(quarterColours(reduced), expected);

    const QImage scaled = ImageDecoder(path).readScaled(QSize(100, 50));
    QCOMPARE(scaled.size(), QSize(100, 50));
    QCOMPARE(quarterColours(scaled), expected);

    const QImage icon = makeIconImage(path, QSize(64, 64));
    QCOMPARE(icon.size(), QSize(64, 32));
    QCOMPARE(quarterColours(icon), expected);
}

// A TIFF is shown as its orientation tag says, whole and shrunk as it is
// read, in each of the tag's eight values.
void TestPicture::tiffOrientation_data()
{
    QTest::addColumn<int>("transformation");
    QTest::addColumn<bool>("shrunk");
    using T = QImageIOHandler::Transformation;
    const struct {
        const char *name;
        T transformation;
    } tags[] = {{"top left", T::TransformationNone},
                {"top right", T::TransformationMirror},
                {"bottom right", T::TransformationRotate180},
                {"bottom left", T::TransformationFlip},
                {"left top", T::TransformationFlipAndRotate90},
                {"right top", T::TransformationRotate90},
                {"right bottom", T::TransformationMirrorAndRotate90},
                {"left bottom", T::TransformationRotate270}};
    for (const auto &tag : tags)
        for (const bool shrunk : {false, true})
            QTest::addRow("%s%s", tag.name, shrunk ? ", shrunk" : "") << int(tag.transformation) << shrunk;
}

void TestPicture::tiffOrientation()
{
    QFETCH(int, transformation);
    QFETCH(bool, shrunk);
    const auto t = QImageIOHandler::Transformations(transformation);
    const QImage stored = quarters(60, 30);
    const QImage seen = transformedPicture(stored, t);
    const QString path = dir.filePath(QStringLiteral("turned.tiff"));
    QImageWriter writer(path, "tiff");
    writer.setTransformation(t);
    QVERIFY(writer.write(stored));
    ImageDecoder decoder(path);
    QCOMPARE(decoder.size(), seen.size());
    const QImage image = shrunk ? decoder.readScaled(seen.size() / 2) : decoder.read();
    QCOMPARE(image.size(), shrunk ? seen.size() / 2 : seen.size());
    QCOMPARE(quarterColours(image), quarterColours(seen));
}

QByteArray cmykJpegOf(const QList<std::array<uchar, 4>> &inks, int patch, int height);

// A picture of pixels unlike their neighbours, so that a part taken from
// the wrong place or scaled from the wrong rows shows.
QImage noise(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    quint32 state = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            // Smooth enough for JPEG to keep, with a sharp edge every 16 pixels.
            const int v = (x * 3 + y * 5 + ((x / 16 + y / 16) % 2) * 90) % 256;
            image.setPixel(x, y, qRgba(v, (v + int(state >> 28)) % 256, 255 - v, alpha ? int(state >> 24) : 255));
        }
    return image;
}

// An uncompressed TGA of 24 bits, stored from the bottom row up.
QByteArray bottomUpTga(const QImage &image)
{
    QByteArray tga = QByteArray::fromHex("000002" "0000000000" "00000000") + char(image.width() & 0xff)
        + char(image.width() >> 8) + char(image.height() & 0xff) + char(image.height() >> 8) + char(24) + char(0);
    for (int y = image.height() - 1; y >= 0; --y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            tga += char(qBlue(p));
            tga += char(qGreen(p));
            tga += char(qRed(p));
        }
    return tga;
}

QByteArray orientedTiff(const QImage &image, QImageIOHandler::Transformations t)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    writer.setTransformation(t);
    writer.write(image);
    return buffer.data();
}

// `image` (opaque) as a TIFF of RGB in Deflate-coded tiles of `side` pixels,
// stored as libtiff writes them (the tiles at the right and bottom padded).
QByteArray tiledTiff(const QImage &image, int side)
{
    QTemporaryDir scratch;
    const QByteArray path = QFile::encodeName(scratch.filePath(QStringLiteral("tiled.tif")));
    TIFF *tif = TIFFOpen(path.constData(), "w");
    if (!tif)
        return QByteArray();
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, quint32(image.width()));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, quint32(image.height()));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, quint16(8));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, quint16(3));
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, quint16(PHOTOMETRIC_RGB));
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, quint16(PLANARCONFIG_CONTIG));
    TIFFSetField(tif, TIFFTAG_COMPRESSION, quint16(COMPRESSION_ADOBE_DEFLATE));
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, quint32(side));
    TIFFSetField(tif, TIFFTAG_TILELENGTH, quint32(side));
    std::vector<uchar> tile(size_t(side) * size_t(side) * 3);
    for (int top = 0; top < image.height(); top += side)
        for (int left = 0; left < image.width(); left += side) {
            std::fill(tile.begin(), tile.end(), uchar(0));
            for (int y = top; y < std::min(top + side, image.height()); ++y)
                for (int x = left; x < std::min(left + side, image.width()); ++x) {
                    const QRgb p = image.pixel(x, y);
                    uchar *at = tile.data() + (size_t(y - top) * size_t(side) + size_t(x - left)) * 3;
                    at[0] = uchar(qRed(p));
                    at[1] = uchar(qGreen(p));
                    at[2] = uchar(qBlue(p));
                }
            TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, quint32(left), quint32(top), 0, 0), tile.data(),
                                 tmsize_t(tile.size()));
        }
    TIFFClose(tif);
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A tiled TIFF is read tile by tile into the picture it stores.
void TestPicture::tiledTiffReadByItsTiles()
{
    const QImage picture = noise(203, 151, false);
    const QByteArray bytes = tiledTiff(picture, 32);
    const QString path = write(QStringLiteral("tiled.tif"), bytes);
    QVERIFY(!bytes.isEmpty() && !path.isEmpty());
    ImageDecoder decoder(path);
    QVERIFY(decoder.shrinksWhileReading());
    QCOMPARE(decoder.read().convertToFormat(QImage::Format_RGB32), picture);
}

// Parts of a PNG made down the picture read each row once; a part above
// the rows read begins the file again. Each is still that part of the whole.
void TestPicture::pngPartsGoOnDownTheRows()
{
    const QByteArray bytes = encoded(noise(203, 151, false), "png");
    const QSize size(97, 61);
    const QImage whole = PngRows::read(bytes, size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    PngRows::Stream stream(bytes);
    const struct {
        QRect window;
        qint64 decoded; // rows decoded in all, after the part
    } parts[] = {
        {QRect(0, 0, 40, 20), 50}, // rows 0 to 49 make result rows 0 to 19
        {QRect(30, 20, 40, 20), 100}, // on from row 50, row 49 given again: it makes rows 19 and 20
        {QRect(50, 45, 47, 16), 151},
        {QRect(0, 10, 10, 10), 151 + 50}, // above: from the top again
    };
    for (const auto &part : parts) {
        const QImage image = stream.read(size, part.window);
        QCOMPARE(image.convertToFormat(QImage::Format_ARGB32_Premultiplied), whole.copy(part.window));
        QCOMPARE(stream.rowsDecoded(), part.decoded);
    }
}

// Parts of a JPEG made down the picture within the columns of the first go
// on from the rows read; a part wider, or above, begins the file again. Each
// is still that part of the whole.
void TestPicture::jpegPartsGoOnDownTheRows()
{
    const QByteArray bytes = encoded(noise(203, 151, false), "jpeg", 90);
    const QSize size(102, 76); // a half: libjpeg's own
    const QImage whole = ImageDecoder(write(QStringLiteral("parts.jpg"), bytes)).readScaled(size);
    JpegWindow::Stream stream(bytes);
    const struct {
        QRect window;
        int passes;
    } parts[] = {
        {QRect(0, 0, 60, 20), 1},
        {QRect(10, 20, 40, 20), 1}, // below, within its columns
        {QRect(0, 40, 102, 16), 2}, // below, wider
        {QRect(30, 56, 72, 20), 2}, // below, within the new pass's columns
        {QRect(0, 0, 20, 10), 3}, // above
    };
    for (const auto &part : parts) {
        bool cmyk = true;
        const QImage image = stream.read(size, part.window, &cmyk);
        QVERIFY(!cmyk);
        QCOMPARE(image.convertToFormat(QImage::Format_RGB32),
                 whole.copy(part.window).convertToFormat(QImage::Format_RGB32));
        QCOMPARE(stream.passes(), part.passes);
    }
}

// A part of a picture, read without the rest (the tiles of a picture too
// large to make whole), is exactly that part of the whole picture at the
// same size: in every format that reads parts, turned as its file says,
// shrunk or not, at its edges and inside.
void TestPicture::partsAreThoseOfTheWhole_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("size");
    const QImage opaque = noise(203, 151, false);
    const QImage clear = noise(203, 151, true);
    const QImage bilevel = opaque.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    const QByteArray png = encoded(opaque, "png");
    const QByteArray jpeg = encoded(opaque, "jpeg", 90);
    const struct {
        const char *name;
        QByteArray bytes;
    } files[] = {
        {"PNG", png},
        {"PNG with alpha", encoded(clear, "png")},
        {"PNG of 1-bit indices", encoded(bilevel, "png")},
        {"BMP from the bottom up", encoded(opaque, "bmp")},
        {"BMP of 1-bit indices", encoded(bilevel, "bmp")},
        {"TGA from the bottom up", bottomUpTga(opaque)},
        {"TIFF", orientedTiff(clear, QImageIOHandler::TransformationNone)},
        {"TIFF turned by its tag", orientedTiff(opaque, QImageIOHandler::TransformationRotate90)},
        {"TIFF mirrored and turned", orientedTiff(opaque, QImageIOHandler::TransformationMirrorAndRotate90)},
        {"TIFF in tiles", tiledTiff(opaque, 32)},
        {"JPEG", jpeg},
        {"JPEG turned by its EXIF", withSegment(jpeg, exifSegment(6, false))},
        {"JPEG upside down by its EXIF", withSegment(jpeg, exifSegment(3, true))},
    };
    for (const auto &file : files) {
        const QSize own = ImageDecoder(write(QStringLiteral("parts"), file.bytes)).size();
        QTest::addRow("%s, whole size", file.name) << file.bytes << own;
        // JPEG's reduced decode is its own: halves give what its whole decode
        // gives; the others shrink to any size.
        const bool jpegFile = file.bytes.startsWith("\xff\xd8");
        QTest::addRow("%s, shrunk", file.name) << file.bytes << (jpegFile ? (own + QSize(1, 1)) / 2 : QSize(97, 61));
    }
    // CMYK's inks as they are (libjpeg's reduced decode of them is not
    // TurboJPEG's), converted after.
    const QByteArray cmyk = cmykJpegOf({{255, 0, 0, 0}, {0, 0, 0, 128}, {0, 200, 30, 0}, {40, 90, 10, 60}}, 51, 151);
    QTest::addRow("CMYK JPEG, whole size") << cmyk << QSize(204, 151);
}

void TestPicture::partsAreThoseOfTheWhole()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, size);
    const QString path = write(QStringLiteral("parts"), bytes);
    ImageDecoder wholeDecoder(path);
    QVERIFY(wholeDecoder.readsWindows());
    const QImage whole = wholeDecoder.readScaled(size).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(whole.size(), size);
    const QRect windows[] = {{0, 0, 40, 30},
                             {size.width() / 3, size.height() / 3, size.width() / 3, size.height() / 4},
                             {size.width() - 33, size.height() - 17, 33, 17},
                             {0, size.height() / 2, size.width(), 1}};
    for (const QRect &window : windows) {
        const QImage part = ImageDecoder(path).readWindow(size, window);
        QVERIFY2(!part.isNull(), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(window.x()).arg(window.y())
                                                .arg(window.width()).arg(window.height())));
        QCOMPARE(part.convertToFormat(QImage::Format_ARGB32_Premultiplied), whole.copy(window));
    }
}

// Every listed format that Qt cannot write comes from a small file made by
// its own tools (scripts/make-format-fixtures.sh): the same 64 x 48 picture
// with a white top-left quarter. Each is listed, decoded and made an icon of.
void TestPicture::formats_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("library"); // empty: Qt's own reader
    QTest::newRow("WebP") << "picture.webp" << QByteArray();
    QTest::newRow("TGA") << "picture.tga" << QByteArray();
    QTest::newRow("HEIF") << "picture.heic" << QByteArray("heif");
    QTest::newRow("AVIF") << "picture.avif" << QByteArray("avif");
    QTest::newRow("JPEG XL") << "picture.jxl" << QByteArray("jxl");
}

void TestPicture::formats()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, library);
    if (!library.isEmpty() && !readerFormats().contains(library))
        QSKIP("built without this format's library");
    const QString path = dataDir + QLatin1Char('/') + file;
    QVERIFY(isImageFile(path));
    ImageDecoder decoder(path);
    QCOMPARE(decoder.size(), QSize(64, 48));
    const QImage image = decoder.read();
    QCOMPARE(image.size(), QSize(64, 48));
    QVERIFY2(near(image.pixel(8, 6), qRgb(255, 255, 255), 24), qPrintable(rgbText(image.pixel(8, 6))));
    QVERIFY2(near(image.pixel(8, 40), qRgb(38, 0, 217), 24), qPrintable(rgbText(image.pixel(8, 40))));
    QCOMPARE(makeIconImage(path, QSize(32, 32)).size(), QSize(32, 24));
}

// TGA pictures are stored from any corner, true-colour, grey or through a
// colour map, plain or run-length coded; 2 x 2 pixels show each layout.
void TestPicture::tgaLayouts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("topRow"); // the colours of the upright top row
    const QByteArray rows = QByteArray::fromHex("0000ff" "00ff00" "ff0000" "ffffff"); // red green / blue white, as BGR
    const auto header = [](int type, int depth, int descriptor, const QByteArray &map = QByteArray()) {
        QByteArray h = QByteArray::fromHex("00") + char(map.isEmpty() ? 0 : 1) + char(type) + QByteArray(5, '\0');
        if (!map.isEmpty()) {
            h[5] = char(map.size() / 3);
            h[7] = 24;
        }
        return h + QByteArray(4, '\0') + QByteArray::fromHex("02000200") + char(depth) + char(descriptor) + map;
    };
    QTest::newRow("from the top left") << header(2, 24, 0x20) + rows << "red green";
    QTest::newRow("from the bottom left") << header(2, 24, 0x00) + rows << "blue white";
    QTest::newRow("from the bottom right") << header(2, 24, 0x10) + rows << "white blue";
    QTest::newRow("run-length coded") << header(10, 24, 0x20) + QByteArray::fromHex("810000ff" "01ff0000ffffff") << "red red";
    QTest::newRow("run-length cut short") << header(10, 24, 0x20) + QByteArray::fromHex("810000ff" "7f") << "red red";
    QTest::newRow("grey") << header(3, 8, 0x20) + QByteArray::fromHex("ff000000") << "white black";
    QTest::newRow("colour-mapped") << header(1, 8, 0x20, QByteArray::fromHex("00ff00" "ff0000")) + QByteArray::fromHex("01000100") << "blue green";
}

void TestPicture::tgaLayouts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, topRow);
    const QImage image = loadImageFile(write(QStringLiteral("layout.tga"), bytes));
    QCOMPARE(image.size(), QSize(2, 2));
    const auto name = [](QRgb c) {
        static const QList<QPair<QRgb, QString>> names{{qRgb(255, 0, 0), "red"}, {qRgb(0, 255, 0), "green"},
            {qRgb(0, 0, 255), "blue"}, {qRgb(255, 255, 255), "white"}, {qRgb(0, 0, 0), "black"}};
        for (const auto &n : names)
            if (n.first == (c | 0xff000000))
                return n.second;
        return rgbText(c);
    };
    QCOMPARE(name(image.pixel(0, 0)) + QLatin1Char(' ') + name(image.pixel(1, 0)), topRow);

    // Shrunk as it is read, each way, it is the whole picture shrunk.
    for (const QSize size : {QSize(1, 2), QSize(2, 1)}) {
        const QImage shrunk = ImageDecoder(write(QStringLiteral("layout.tga"), bytes))
                                  .readScaled(size)
                                  .convertToFormat(QImage::Format_ARGB32);
        const QImage expected = scalePicture(image, size).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shrunk.size(), size);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                QVERIFY2(near(shrunk.pixel(x, y), expected.pixel(x, y), 2),
                         qPrintable(rgbText(shrunk.pixel(x, y)) + QLatin1String(" for ") + rgbText(expected.pixel(x, y))));
    }
}

namespace {

// `picture` drawn over grey, so that transparent and black tell apart.
QImage overGrey(const QImage &picture)
{
    QImage grey(picture.size(), QImage::Format_RGB32);
    grey.fill(qRgb(128, 128, 128));
    QPainter(&grey).drawImage(0, 0, picture);
    return grey;
}

QByteArray le(quint32 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
    return b;
}

// A BMP of `size` (a negative height: stored top down) with the given
// information header size, depth, compression, palette (BGR0 entries), bit
// fields and pixel data.
QByteArray bmpFile(int width, int height, int headerSize, int bits, int compression, const QByteArray &palette,
                   const QList<quint32> &masks, const QByteArray &pixels)
{
    QByteArray info = le(quint32(headerSize), 4) + le(quint32(width), 4) + le(quint32(height), 4) + le(1, 2)
        + le(quint32(bits), 2) + le(quint32(compression), 4) + le(quint32(pixels.size()), 4) + le(2835, 4)
        + le(2835, 4) + le(quint32(palette.size() / 4), 4) + le(0, 4);
    QByteArray fields;
    for (quint32 mask : masks)
        fields += le(mask, 4);
    if (headerSize > 40)
        info += (fields + QByteArray(headerSize - 40, '\0')).first(headerSize - 40);
    else
        info += fields;
    const quint32 at = quint32(14 + info.size() + palette.size());
    return "BM" + le(at + quint32(pixels.size()), 4) + le(0, 4) + le(at, 4) + info + palette + pixels;
}

// Rows of `width` x `height` pseudo-random values, each `bits` wide (masked
// by `mask`), padded to four bytes as BMP stores them.
QByteArray bmpRows(int width, int height, int bits, quint32 mask)
{
    QByteArray rows;
    quint32 seed = 12345;
    quint32 v = 0;
    for (int y = 0; y < height; ++y) {
        QByteArray row;
        quint32 acc = 0;
        int filled = 0;
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Runs of a few pixels, as pictures have.
            if (x % 3 == 0)
                v = (seed ^ ((seed >> 15) * 2246822519u)) & mask;
            if (bits >= 8) {
                row += le(v, bits / 8);
                continue;
            }
            acc = (acc << bits) | v;
            filled += bits;
            if (filled == 8) {
                row.append(char(acc));
                acc = 0;
                filled = 0;
            }
        }
        if (filled)
            row.append(char(acc << (8 - filled)));
        while (row.size() % 4)
            row.append('\0');
        rows += row;
    }
    return rows;
}

QByteArray greyPalette(int entries)
{
    QByteArray p;
    for (int i = 0; i < entries; ++i) {
        const int v = entries > 1 ? 255 * i / (entries - 1) : 0;
        p += char(v) + QByteArray(1, char(255 - v)) + char(v / 2) + '\0';
    }
    return p;
}

// Run-length rows: runs, a stretch stored as it is, and a jump over pixels
// and rows.
QByteArray rleRows(int width, int height, bool fourBits)
{
    QByteArray data;
    for (int y = 0; y < height; ++y) {
        if (y == 5) {
            data += QByteArray::fromHex("0002") + char(3) + char(2); // 3 right, 2 down
            y += 1;
        }
        int x = y == 6 ? 3 : 0;
        while (x < width) {
            const int run = qMin(width - x, 3 + (x + y) % 5);
            if ((x + y) % 4 == 0 && run >= 3) {
                data += '\0' + QByteArray(1, char(run));
                QByteArray stretch;
                for (int i = 0; i < run; ++i)
                    stretch += char(fourBits ? ((x + i) % 16) : (x + i + y) % 256);
                if (fourBits) {
                    QByteArray packed;
                    for (int i = 0; i < run; i += 2)
                        packed += char((stretch[i] << 4) | (i + 1 < run ? stretch[i + 1] : 0));
                    stretch = packed;
                }
                if (stretch.size() % 2)
                    stretch += '\0';
                data += stretch;
            } else {
                const int index = fourBits ? ((y % 16) << 4) | ((x + 1) % 16) : (x * 3 + y) % 256;
                data += char(run) + QByteArray(1, char(index));
            }
            x += run;
        }
        data += QByteArray::fromHex("0000");
    }
    return data + QByteArray::fromHex("0001");
}

} // namespace

// BMP in each depth and coding our reader takes gives what Qt's own BMP
// reader gives, and shrunk as it is read, the whole picture shrunk.
void TestPicture::bmpLayouts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Qt widens 5 and 6 bits by a shift, leaving the low bits empty (so its
    // white is 248); they are widened to the full range here.
    QTest::addColumn<int>("tolerance");
    // Pixels a run-length jump passes over, which Qt's reader leaves as they
    // happen to be; here they take the palette's first colour.
    QTest::addColumn<QRegion>("jumped");
    const int w = 37, h = 23;
    QTest::newRow("1 bit") << bmpFile(w, h, 40, 1, 0, greyPalette(2), {}, bmpRows(w, h, 1, 1)) << 0 << QRegion();
    QTest::newRow("4 bits") << bmpFile(w, h, 40, 4, 0, greyPalette(16), {}, bmpRows(w, h, 4, 15)) << 0 << QRegion();
    QTest::newRow("8 bits, a short palette")
        << bmpFile(w, h, 40, 8, 0, greyPalette(200), {}, bmpRows(w, h, 8, 255)) << 0 << QRegion();
    QTest::newRow("16 bits, 5-5-5") << bmpFile(w, h, 40, 16, 0, {}, {}, bmpRows(w, h, 16, 0x7fff)) << 7 << QRegion();
    QTest::newRow("16 bits, 5-6-5 fields")
        << bmpFile(w, h, 40, 16, 3, {}, {0xf800, 0x07e0, 0x001f}, bmpRows(w, h, 16, 0xffff)) << 7 << QRegion();
    QTest::newRow("24 bits") << bmpFile(w, h, 40, 24, 0, {}, {}, bmpRows(w, h, 24, 0xffffff)) << 0 << QRegion();
    QTest::newRow("24 bits, top down") << bmpFile(w, -h, 40, 24, 0, {}, {}, bmpRows(w, h, 24, 0xffffff)) << 0 << QRegion();
    QTest::newRow("32 bits") << bmpFile(w, h, 40, 32, 0, {}, {}, bmpRows(w, h, 32, 0xffffff)) << 0 << QRegion();
    QTest::newRow("32 bits, alpha field")
        << bmpFile(w, h, 124, 32, 3, {}, {0xff0000, 0xff00, 0xff, 0xff000000}, bmpRows(w, h, 32, 0xffffffff)) << 0 << QRegion();
    // The jump, from the start of the sixth row from the bottom, passes it
    // and the next and lands three pixels into the eighth.
    const QRegion jumped = QRegion(0, h - 7, w, 2) + QRegion(0, h - 8, 3, 1);
    QTest::newRow("RLE8") << bmpFile(w, h, 40, 8, 1, greyPalette(256), {}, rleRows(w, h, false)) << 0 << jumped;
    QTest::newRow("RLE4") << bmpFile(w, h, 40, 4, 2, greyPalette(16), {}, rleRows(w, h, true)) << 0 << jumped;
}

void TestPicture::bmpLayouts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, tolerance);
    QFETCH(QRegion, jumped);
    QBuffer buffer(&bytes);
    QImageReader qtReader(&buffer, "bmp");
    const QImage reference = qtReader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!reference.isNull());
    const QString path = write(QStringLiteral("layout.bmp"), bytes);
    const QImage image = loadImageFile(path).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), reference.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb got = image.pixel(x, y);
            const QRgb want = jumped.contains(QPoint(x, y)) ? qRgb(0, 255, 0) : reference.pixel(x, y);
            QVERIFY2(qAlpha(got) == qAlpha(want) && (qAlpha(got) == 0 || near(got, want, tolerance)),
                     qPrintable(QStringLiteral("%1,%2: %3 for %4").arg(x).arg(y).arg(rgbText(got), rgbText(want))));
        }
    for (const QSize size : {QSize(12, 23), QSize(37, 5), QSize(9, 7)}) {
        const QImage shrunk = ImageDecoder(path).readScaled(size);
        QCOMPARE(shrunk.size(), size);
        const double db = psnr(overGrey(shrunk), overGrey(scalePicture(image, size)));
        QVERIFY2(db > 40, qPrintable(QString::number(db)));
    }
}

namespace {

// A TIFF layout: its tags, and the value of each sample.
struct TiffLayout {
    int photometric = PHOTOMETRIC_RGB;
    int bits = 8;
    int samples = 3;
    int extra = -1; // EXTRASAMPLE_*, for the sample after the colours
    int compression = COMPRESSION_NONE;
    int rowsPerStrip = 5;
    bool eightBitMap = false; // a palette's 16-bit fields holding 8-bit values
};

// A TIFF of `width` x `height` in `layout`, written with libtiff to `path`:
// pseudo-random samples in runs, as pictures have.
bool writeTiff(const QString &path, int width, int height, const TiffLayout &layout)
{
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, quint32(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, quint32(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, quint16(layout.bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, quint16(layout.samples));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, quint16(layout.photometric));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, quint16(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, quint16(layout.compression));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, quint32(layout.rowsPerStrip));
    if (layout.extra >= 0) {
        const quint16 extra = quint16(layout.extra);
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, quint16(1), &extra);
    }
    if (layout.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<quint16> red, green, blue;
        for (int i = 0; i < (1 << layout.bits); ++i) {
            const int scale = layout.eightBitMap ? 1 : 257;
            red.push_back(quint16((i * 37 % 256) * scale));
            green.push_back(quint16((255 - i * 11 % 256) * scale));
            blue.push_back(quint16((i * 5 % 256) * scale));
        }
        TIFFSetField(tiff, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
    }
    const qint64 lineBytes = (qint64(width) * layout.samples * layout.bits + 7) / 8;
    std::vector<uchar> line(size_t(lineBytes), uchar(0));
    quint32 seed = 99;
    quint32 value = 0;
    const quint32 top = layout.bits == 16 ? 0xffff : (1u << layout.bits) - 1;
    for (int y = 0; y < height; ++y) {
        std::fill(line.begin(), line.end(), uchar(0));
        for (qint64 i = 0; i < qint64(width) * layout.samples; ++i) {
            seed = seed * 1103515245u + 12345u;
            if (i % 7 == 0 || i % layout.samples != 0)
                value = (seed >> 8) & top;
            if (layout.bits == 16)
                reinterpret_cast<quint16 *>(line.data())[i] = quint16(value);
            else if (layout.bits == 8)
                line[size_t(i)] = uchar(value);
            else
                line[size_t(i * layout.bits / 8)] |= uchar(value << (8 - layout.bits - (i * layout.bits) % 8));
        }
        // Associated alpha: colours premultiplied, so never above it.
        if (layout.extra == EXTRASAMPLE_ASSOCALPHA)
            for (qint64 x = 0; x < width; ++x)
                for (int c = 0; c + 1 < layout.samples; ++c) {
                    uchar &v = line[size_t(x * layout.samples + c)];
                    v = uchar(v * line[size_t(x * layout.samples + layout.samples - 1)] / 255);
                }
        if (TIFFWriteScanline(tiff, line.data(), quint32(y), 0) < 0) {
            TIFFClose(tiff);
            return false;
        }
    }
    TIFFClose(tiff);
    return true;
}

} // namespace

// TIFF in each layout read a row at a time gives what Qt's own TIFF reader
// gives, and shrunk as it is read, the whole picture shrunk.
void TestPicture::tiffLayouts_data()
{
    QTest::addColumn<int>("photometric");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("samples");
    QTest::addColumn<int>("extra");
    QTest::addColumn<int>("compression");
    QTest::addColumn<bool>("eightBitMap");
    QTest::addColumn<int>("tolerance"); // Qt rounds 16 bits to 8 (here they are cut), and alpha
    QTest::newRow("grey, 8 bits, Deflate") << int(PHOTOMETRIC_MINISBLACK) << 8 << 1 << -1 << int(COMPRESSION_ADOBE_DEFLATE) << false << 0;
    QTest::newRow("grey, 16 bits") << int(PHOTOMETRIC_MINISBLACK) << 16 << 1 << -1 << int(COMPRESSION_NONE) << false << 1;
    QTest::newRow("bilevel, white as zero, PackBits") << int(PHOTOMETRIC_MINISWHITE) << 1 << 1 << -1 << int(COMPRESSION_PACKBITS) << false << 0;
    QTest::newRow("grey, 4 bits") << int(PHOTOMETRIC_MINISBLACK) << 4 << 1 << -1 << int(COMPRESSION_NONE) << false << 0;
    QTest::newRow("palette, 8 bits, LZW") << int(PHOTOMETRIC_PALETTE) << 8 << 1 << -1 << int(COMPRESSION_LZW) << false << 0;
    QTest::newRow("palette, 4 bits, 8-bit map") << int(PHOTOMETRIC_PALETTE) << 4 << 1 << -1 << int(COMPRESSION_NONE) << true << 0;
    QTest::newRow("RGB, 8 bits, LZW") << int(PHOTOMETRIC_RGB) << 8 << 3 << -1 << int(COMPRESSION_LZW) << false << 0;
    QTest::newRow("RGB, 16 bits") << int(PHOTOMETRIC_RGB) << 16 << 3 << -1 << int(COMPRESSION_NONE) << false << 1;
    QTest::newRow("RGBA, straight alpha") << int(PHOTOMETRIC_RGB) << 8 << 4 << int(EXTRASAMPLE_UNASSALPHA) << int(COMPRESSION_NONE) << false << 1;
    QTest::newRow("RGBA, premultiplied alpha") << int(PHOTOMETRIC_RGB) << 8 << 4 << int(EXTRASAMPLE_ASSOCALPHA) << int(COMPRESSION_NONE) << false << 2;
    QTest::newRow("grey and alpha") << int(PHOTOMETRIC_MINISBLACK) << 8 << 2 << int(EXTRASAMPLE_UNASSALPHA) << int(COMPRESSION_NONE) << false << 0;
}

void TestPicture::tiffLayouts()
{
    QFETCH(int, photometric);
    QFETCH(int, bits);
    QFETCH(int, samples);
    QFETCH(int, extra);
    QFETCH(int, compression);
    QFETCH(bool, eightBitMap);
    QFETCH(int, tolerance);
    TiffLayout layout;
    layout.photometric = photometric;
    layout.bits = bits;
    layout.samples = samples;
    layout.extra = extra;
    layout.compression = compression;
    layout.eightBitMap = eightBitMap;
    const QString path = write(QStringLiteral("layout.tiff"), QByteArray());
    QVERIFY(writeTiff(path, 41, 29, layout));
    QVERIFY(openFormatReader(TestSupport::fileBytes(path))); // read here, not by Qt's reader

    QImageReader qtReader(path, "tiff");
    const QImage reference = qtReader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!reference.isNull());
    const QImage image = loadImageFile(path).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), reference.size());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Compared premultiplied: Qt's reader keeps alpha so, and
            // straight colours under a faint alpha carry its rounding. Qt
            // drops the alpha of grey: only the grey is compared then.
            const bool greyAlpha = samples == 2;
            const QRgb got = greyAlpha ? image.pixel(x, y) | 0xff000000 : qPremultiply(image.pixel(x, y));
            const QRgb want = qPremultiply(reference.pixel(x, y));
            QVERIFY2(qAbs(qAlpha(got) - qAlpha(want)) <= tolerance && near(got, want, tolerance),
                     qPrintable(QStringLiteral("%1,%2: %3/%4 for %5/%6").arg(x).arg(y).arg(rgbText(got)).arg(qAlpha(got))
                                    .arg(rgbText(want)).arg(qAlpha(want))));
        }
    if (samples == 2) {
        // The alpha written, pseudo-random, is kept.
        int faint = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                faint += qAlpha(image.pixel(x, y)) < 128 ? 1 : 0;
        QVERIFY(faint > image.width() * image.height() / 4);
    }
    for (const QSize size : {QSize(13, 29), QSize(41, 6), QSize(10, 7)}) {
        const QImage shrunk = ImageDecoder(path).readScaled(size);
        QCOMPARE(shrunk.size(), size);
        const double db = psnr(overGrey(shrunk), overGrey(scalePicture(image, size)));
        QVERIFY2(db > 40, qPrintable(QString::number(db)));
    }
}

// HEIF and AVIF are read whatever brand their file type names first, as
// long as one of its brands is HEIF's; other files of the same box
// structure (an MP4 video) are not pictures.
void TestPicture::heifOfAnyBrand_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("brands"); // the major brand, then the compatible ones
    QTest::addColumn<bool>("picture");
    QTest::newRow("HEIC, major brand mif1") << "picture.heic" << QByteArray("mif1mif1heicmiaf") << true;
    QTest::newRow("AVIF, major brand mif1") << "picture.avif" << QByteArray("mif1mif1avifmiaf") << true;
    QTest::newRow("HEIC, sequence brand msf1") << "picture.heic" << QByteArray("msf1msf1mif1heic") << true;
    QTest::newRow("AVIF, sequence brand avis") << "picture.avif" << QByteArray("avisavisavifmif1") << true;
    QTest::newRow("HEIC, a profile's brand first") << "picture.heic" << QByteArray("MiHEMiHEmiafheic") << true;
    QTest::newRow("an MP4 video's brands") << "picture.heic" << QByteArray("isomisomiso2mp41") << false;
}

void TestPicture::heifOfAnyBrand()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, brands);
    QFETCH(bool, picture);
    const QString library = file.endsWith(QLatin1String(".avif")) ? QStringLiteral("avif") : QStringLiteral("heif");
    if (!readerFormats().contains(library.toLatin1()))
        QSKIP("built without this format's library");
    QByteArray bytes = TestSupport::fileBytes(dataDir + QLatin1Char('/') + file);
    QCOMPARE(bytes.mid(4, 4), QByteArray("ftyp"));
    QCOMPARE(bytes.at(3), char(28)); // one major, one version, three compatible
    bytes.replace(8, 4, brands.first(4));
    bytes.replace(16, 12, brands.sliced(4));
    ImageDecoder decoder(write(QStringLiteral("branded.") + library, bytes));
    const QImage image = decoder.read();
    QCOMPARE(!image.isNull(), picture);
    if (picture)
        QCOMPARE(image.size(), ImageDecoder(dataDir + QLatin1Char('/') + file).size());
    else
        QCOMPARE(decoder.fault(), ReadFault::NotAPicture);
}

// The thumbnail a HEIF carries stands in for a reduced decode that it covers.
void TestPicture::heifThumbnailServesReducedDecode()
{
    if (!readerFormats().contains("heif"))
        QSKIP("built without libheif");
    const QString path = dataDir + QStringLiteral("/thumbnailed.heic");
    QCOMPARE(ImageDecoder(path).size(), QSize(64, 48));
    QCOMPARE(ImageDecoder(path).read(QSize(20, 15)).size(), QSize(32, 24));
    QCOMPARE(ImageDecoder(path).read(QSize(40, 30)).size(), QSize(64, 48));
    QCOMPARE(ImageDecoder(path).read().size(), QSize(64, 48));
}

// A picture is decoded only as its item declares it: a grid of the size its
// descriptor gives, each cell its own tile, and any picture of the size the
// item says. libheif would make the descriptor's size, decode a tile once for
// every reference to it, and hand over whatever size the coded picture has.
void TestPicture::heifGridMatchesItsItem_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("decoded"); // invalid: refused
    QTest::newRow("the grid as written") << heifGrid(1, 1, QSize(64, 48), 1, QSize(64, 48)) << QSize(64, 48);
    QTest::newRow("16,384 square declared by the grid of a 64 x 64 item")
        << heifGrid(1, 1, QSize(16384, 16384), 1, QSize(64, 64)) << QSize();
    QTest::newRow("1,024 cells, every one the same tile")
        << heifGrid(32, 32, QSize(2048, 2048), 1024, QSize(2048, 2048)) << QSize();
    QTest::newRow("two cells, one reference")
        << heifGrid(1, 2, QSize(128, 64), 1, QSize(128, 64)) << QSize();
    // Not a grid: the coded picture is 64 x 48. libheif refuses it; libavif
    // scales it to the size declared, which is what the budget counted.
    QTest::newRow("AVIF declaring 65 x 49")
        << heifDeclaring(TestSupport::fileBytes(dataDir + QStringLiteral("/picture.avif")), 65, 49)
#ifdef TEMBRISK_HAVE_AVIF
        << QSize(65, 49);
#else
        << QSize();
#endif
}

void TestPicture::heifGridMatchesItsItem()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, decoded);
    if (!readerFormats().contains("heif") || !readerFormats().contains("avif"))
        QSKIP("built without libheif's HEVC or AV1 decoder");
    QVERIFY(!bytes.isEmpty());
    const QString path = write(QStringLiteral("item.heic"), bytes);
    QVERIFY(TestSupport::resetPeakMemory());
    const qint64 before = TestSupport::procStatusKb("VmHWM");
    ImageDecoder decoder(path);
    const QImage image = decoder.read();
    QVERIFY2(TestSupport::procStatusKb("VmHWM") - before < 64 * 1024, "nothing beyond the item's size is made");
    QCOMPARE(image.isNull(), !decoded.isValid());
    if (decoded.isValid())
        QCOMPARE(image.size(), decoded);
    QCOMPARE(decoder.fault(), decoded.isValid() ? ReadFault::None : ReadFault::Damaged);
}

// A header that declares more than the image budget is refused before any
// pixel is decoded, whichever library reads it.
void TestPicture::libraryHeaderOverBudgetRefused_data()
{
    QTest::addColumn<QByteArray>("library");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("HEIF of 20,000 square")
        << QByteArray("heif")
        << heifDeclaring(TestSupport::fileBytes(dataDir + QStringLiteral("/picture.heic")), 20000, 20000);
    QTest::newRow("JPEG XL of 100,000 square") << QByteArray("jxl") << jxlHeader(100000, 100000);
}

void TestPicture::libraryHeaderOverBudgetRefused()
{
    QFETCH(QByteArray, library);
    QFETCH(QByteArray, bytes);
    if (!readerFormats().contains(library))
        QSKIP("built without this format's library");
    QVERIFY(!bytes.isEmpty());
    const QString path = write(QStringLiteral("bomb"), bytes);
    QVERIFY(TestSupport::resetPeakMemory());
    const qint64 before = TestSupport::procStatusKb("VmHWM");
    ImageDecoder decoder(path);
    QVERIFY(!decoder.size().isValid());
    QVERIFY(decoder.read().isNull());
    QVERIFY(ImageDecoder(path).readScaled(QSize(100, 100)).isNull());
    QVERIFY(TestSupport::procStatusKb("VmHWM") - before < 64 * 1024); // refused from the header
}

// Flat patches of 200, 90, 60 tagged with a wide-gamut profile come out as the
// sRGB colour that the profile means (values from lcms2's own jpgicc).
void TestPicture::colourProfiles_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("space");
    QTest::addColumn<QRgb>("srgb");
    for (const char *format : {"jpeg", "png"}) {
        QTest::addRow("%s Display P3", format) << QByteArray(format) << int(QColorSpace::DisplayP3) << qRgb(216, 81, 49);
        QTest::addRow("%s Adobe RGB", format) << QByteArray(format) << int(QColorSpace::AdobeRgb) << qRgb(228, 90, 56);
        QTest::addRow("%s ProPhoto RGB", format) << QByteArray(format) << int(QColorSpace::ProPhotoRgb) << qRgb(255, 57, 67);
        QTest::addRow("%s sRGB", format) << QByteArray(format) << int(QColorSpace::SRgb) << qRgb(200, 90, 60);
    }
}

void TestPicture::colourProfiles()
{
    QFETCH(QByteArray, format);
    QFETCH(int, space);
    QFETCH(QRgb, srgb);
    QImage patch(256, 192, QImage::Format_RGB32);
    patch.fill(qRgb(200, 90, 60));
    patch.setColorSpace(QColorSpace(QColorSpace::NamedColorSpace(space)));
    const QString path = write(QStringLiteral("patch.") + QString::fromLatin1(format), encoded(patch, format, 95));
    QVERIFY(!path.isEmpty());
    for (const QImage &image : {ImageDecoder(path).read(), ImageDecoder(path).read(QSize(32, 24)),
                                ImageDecoder(path).readScaled(QSize(100, 75)),
                                makeIconImage(path, QSize(64, 64))}) {
        const QRgb c = image.pixel(image.width() / 2, image.height() / 2);
        QVERIFY2(near(c, srgb, 6), qPrintable(rgbText(c)));
    }
}

// A profile that does not parse, or describes no RGB space, is ignored: the
// picture is drawn as untagged.
void TestPicture::brokenProfileIgnored_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::newRow("garbage") << QByteArray(300, 'x');
    QByteArray cut = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    QTest::newRow("cut short") << cut.first(cut.size() / 2);
    QTest::newRow("one byte") << QByteArray(1, '\0');
}

void TestPicture::brokenProfileIgnored()
{
    QFETCH(QByteArray, profile);
    QImage patch(32, 32, QImage::Format_RGB32);
    patch.fill(qRgb(200, 90, 60));
    const QByteArray app2 = QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile;
    const QByteArray segment = QByteArray::fromHex("ffe2") + TestSupport::bigEndian16(int(app2.size()) + 2) + app2;
    const QString path = write(QStringLiteral("broken.jpg"), withSegment(encoded(patch, "jpeg", 95), segment));
    const QImage image = ImageDecoder(path).read();
    QVERIFY(near(image.pixel(16, 16), qRgb(200, 90, 60), 3));
    QVERIFY(!convertsToSrgb(profile));
}

// The ICC bytes of an lcms2 profile, which it closes; empty when it cannot
// be saved.
QByteArray savedProfile(cmsHPROFILE profile)
{
    QByteArray icc;
    cmsUInt32Number length = 0;
    if (profile && cmsSaveProfileToMem(profile, nullptr, &length) && length > 0) {
        icc.resize(qsizetype(length));
        if (!cmsSaveProfileToMem(profile, icc.data(), &length))
            icc.clear();
    }
    if (profile)
        cmsCloseProfile(profile);
    return icc;
}

// A CMYK printer profile (an output profile, CMYK to Lab) whose lightness
// follows the cyan ink alone, from white without it to black with all of it.
QByteArray cyanLightnessProfile()
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    cmsSetColorSpace(profile, cmsSigCmykData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline *lut = cmsPipelineAlloc(nullptr, 4, 3);
    cmsStage *table = cmsStageAllocCLut16bit(nullptr, 9, 4, 3, nullptr);
    const auto sample = [](const cmsUInt16Number in[], cmsUInt16Number out[], void *) -> cmsInt32Number {
        out[0] = cmsUInt16Number(0xff00u * (0xffffu - in[0]) / 0xffffu); // L* 100 down to 0
        out[1] = out[2] = 0x8000; // a* = b* = 0
        return 1;
    };
    cmsStageSampleCLut16bit(table, sample, nullptr, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, table);
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(lut);
    return savedProfile(profile);
}

// The sRGB colour of a print's measured colour (XYZ under D50, FOGRA39's
// paper taken as white): what a CMYK picture without a profile stands for.
QRgb printedColour(double x, double y, double z)
{
    const cmsCIEXYZ *white = cmsD50_XYZ();
    const cmsCIEXYZ relative = {x / 84.48 * white->X, y / 87.62 * white->Y, z / 74.57 * white->Z};
    cmsCIELab lab;
    cmsXYZ2Lab(white, &lab, &relative);
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform =
        cmsCreateTransform(labProfile, TYPE_Lab_DBL, srgb, TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC, 0);
    uchar rgb[3] = {0, 0, 0};
    cmsDoTransform(transform, &lab, rgb, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
    cmsCloseProfile(labProfile);
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

// The CIE Lab (D50) of an sRGB colour.
cmsCIELab labOf(QRgb colour)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHPROFILE labProfile = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM transform =
        cmsCreateTransform(srgb, TYPE_RGB_8, labProfile, TYPE_Lab_DBL, INTENT_RELATIVE_COLORIMETRIC, 0);
    const uchar rgb[3] = {uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour))};
    cmsCIELab lab = {0, 0, 0};
    cmsDoTransform(transform, rgb, &lab, 1);
    cmsDeleteTransform(transform);
    cmsCloseProfile(labProfile);
    cmsCloseProfile(srgb);
    return lab;
}

// A CMYK JPEG of `inks` (0..255 each) side by side, each `patch` pixels
// wide, as Photoshop writes it (inverted, with Adobe's marker, as libjpeg
// adds it).
QByteArray cmykJpegOf(const QList<std::array<uchar, 4>> &inks, int patch, int height)
{
    const int width = int(inks.size()) * patch;
    QByteArray pixels(width * height * 4, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(y * width + x) * 4 + c] = char(255 - inks.at(x / patch)[size_t(c)]);
    tjhandle handle = tjInitCompress();
    unsigned char *jpeg = nullptr;
    unsigned long size = 0;
    QByteArray bytes;
    if (tjCompress2(handle, reinterpret_cast<const uchar *>(pixels.constData()), width, width * 4, height, TJPF_CMYK,
                    &jpeg, &size, TJSAMP_444, 98, 0) == 0)
        bytes = QByteArray(reinterpret_cast<const char *>(jpeg), qsizetype(size));
    tjFree(jpeg);
    tjDestroy(handle);
    return bytes;
}

// Full cyan on the left, half black on the right.
QByteArray cmykJpeg()
{
    return cmykJpegOf({{255, 0, 0, 0}, {0, 0, 0, 128}}, 32, 32);
}

// A grey JPEG or PNG is drawn through the grey profile it carries: a level
// of 128 on a linear tone curve is sRGB's 188.
void TestPicture::greyThroughItsProfile_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("JPEG") << QByteArray("jpeg");
    QTest::newRow("PNG") << QByteArray("png");
}

void TestPicture::greyThroughItsProfile()
{
    QFETCH(QByteArray, format);
    cmsToneCurve *linear = cmsBuildGamma(nullptr, 1.0);
    const QByteArray icc = savedProfile(cmsCreateGrayProfile(cmsD50_xyY(), linear));
    cmsFreeToneCurve(linear);
    QVERIFY(!icc.isEmpty());
    QImage grey(32, 32, QImage::Format_Grayscale8);
    grey.fill(128);
    QByteArray bytes;
    if (format == "png") {
        // Qt's writer embeds the profile it is given.
        grey.setColorSpace(QColorSpace::fromIccProfile(icc));
        bytes = encoded(grey, format, 100);
        QCOMPARE(readPngColourProfile(bytes), icc);
    } else {
        const QByteArray app2 = QByteArray("ICC_PROFILE\0\x01\x01", 14) + icc;
        bytes = withSegment(encoded(grey, format, 100),
                            QByteArray::fromHex("ffe2") + TestSupport::bigEndian16(int(app2.size()) + 2) + app2);
        QCOMPARE(readJpegMetadata(bytes).iccProfile, icc);
    }
    const QString path = write(QStringLiteral("grey.") + QString::fromLatin1(format), bytes);
    const QImage image = ImageDecoder(path).read();
    QVERIFY2(near(image.pixel(16, 16), qRgb(188, 188, 188), 3), qPrintable(rgbText(image.pixel(16, 16))));
}

// What is wrong with the picture of `path`, decoded whole and shrunk as it
// is read, whose left half must be `left` and right half `right`; empty when
// nothing is.
QString halvesWrong(const QString &path, QRgb left, QRgb right)
{
    for (const QImage &image : {ImageDecoder(path).read(), ImageDecoder(path).readScaled(QSize(16, 8))}) {
        if (image.isNull())
            return QStringLiteral("no picture");
        const int y = image.height() / 2;
        for (const auto &[x, want] : {std::pair{image.width() / 4, left}, std::pair{image.width() * 3 / 4, right}})
            if (!near(image.pixel(x, y), want, 8))
                return rgbText(image.pixel(x, y)) + QStringLiteral(" at %1 of %2").arg(x).arg(image.width());
    }
    return QString();
}

// CMYK JPEGs are drawn through the CMYK profile they carry (their inverted
// inks taken as Adobe's marker says), and by the plain formula without one.
void TestPicture::cmykJpegThroughItsProfile_data()
{
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<QRgb>("left");
    QTest::addColumn<QRgb>("right");
    QTest::newRow("through its profile") << cyanLightnessProfile() << qRgb(0, 0, 0) << qRgb(255, 255, 255);
    // Without one, as printed on coated paper: FOGRA39's full cyan and half
    // black, as measured.
    QTest::newRow("without one") << QByteArray() << printedColour(15.02, 22.93, 52.85)
                                 << printedColour(29.11, 30.19, 25.56);
}

void TestPicture::cmykJpegThroughItsProfile()
{
    QFETCH(QByteArray, profile);
    QFETCH(QRgb, left);
    QFETCH(QRgb, right);
    QByteArray jpeg = cmykJpeg();
    QVERIFY(!jpeg.isEmpty());
    if (!profile.isEmpty()) {
        const QByteArray app2 = QByteArray("ICC_PROFILE\0\x01\x01", 14) + profile;
        jpeg = withSegment(jpeg, QByteArray::fromHex("ffe2") + TestSupport::bigEndian16(int(app2.size()) + 2) + app2);
    }
    const QString path = write(QStringLiteral("cmyk.jpg"), jpeg);
    const QString wrong = halvesWrong(path, left, right);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// A CMYK picture without a profile is drawn as printed on coated paper:
// mixtures of inks within sRGB's gamut come out as FOGRA39 measured them
// (within 6 ΔE76, once both are in sRGB), and all four inks full are near
// black.
void TestPicture::cmykWithoutProfileAsPrinted()
{
    struct Patch {
        std::array<uchar, 4> inks; // of 255
        QRgb printed;
    };
    const auto ink = [](int percent) { return uchar(std::lround(percent * 2.55)); };
    const QList<Patch> patches = {
        {{0, 0, 0, 0}, printedColour(84.48, 87.62, 74.57)},
        {{ink(40), ink(40), ink(40), 0}, printedColour(30.21, 29.86, 22.62)},
        {{ink(70), 0, ink(70), 0}, printedColour(20.19, 30.55, 15.15)},
        {{0, ink(40), ink(70), 0}, printedColour(50.81, 44.59, 11.96)},
        {{ink(100), ink(70), 0, 0}, printedColour(7.60, 7.58, 23.63)},
        {{ink(30), 0, 0, 0}, printedColour(57.73, 63.86, 69.37)},
        {{ink(10), ink(10), ink(10), ink(20)}, printedColour(47.79, 49.22, 41.27)},
        {{ink(40), ink(10), ink(40), ink(20)}, printedColour(28.50, 32.89, 22.93)},
        {{ink(20), ink(40), ink(40), ink(10)}, printedColour(35.34, 32.65, 20.53)},
        {{255, 255, 255, 255}, qRgb(0, 0, 0)}, // L* below 15
    };
    QList<std::array<uchar, 4>> inks;
    for (const Patch &patch : patches)
        inks.append(patch.inks);
    const QString path = write(QStringLiteral("unprofiled.jpg"), cmykJpegOf(inks, 16, 16));
    const QImage image = ImageDecoder(path).read();
    QCOMPARE(image.size(), QSize(16 * int(patches.size()), 16));
    for (qsizetype i = 0; i + 1 < patches.size(); ++i) {
        const QRgb drawn = image.pixel(int(i) * 16 + 8, 8);
        const cmsCIELab seen = labOf(drawn), printed = labOf(patches.at(i).printed);
        const double difference = cmsDeltaE(&seen, &printed);
        QVERIFY2(difference < 6, qPrintable(QStringLiteral("patch %1: %2, printed %3, ΔE %4")
                                                .arg(i)
                                                .arg(rgbText(drawn), rgbText(patches.at(i).printed))
                                                .arg(difference)));
    }
    QVERIFY(labOf(image.pixel(16 * int(patches.size()) - 8, 8)).L < 15);
}

// CMYK TIFFs too, whether shown whole or shrunk as they are read: full cyan
// on the left, half black on the right.
void TestPicture::cmykTiffThroughItsProfile_data()
{
    cmykJpegThroughItsProfile_data();
}

void TestPicture::cmykTiffThroughItsProfile()
{
    QFETCH(QByteArray, profile);
    QFETCH(QRgb, left);
    QFETCH(QRgb, right);
    const int width = 64, height = 32;
    const QString path = write(QStringLiteral("cmyk.tiff"), QByteArray());
    TIFF *tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    QVERIFY(tiff);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, quint32(width));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, quint32(height));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, quint16(8));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, quint16(4));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, quint16(PHOTOMETRIC_SEPARATED));
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, quint16(PLANARCONFIG_CONTIG));
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, quint32(8));
    if (!profile.isEmpty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, quint32(profile.size()), profile.constData());
    std::vector<uchar> line(size_t(width) * 4, uchar(0));
    for (int x = 0; x < width; ++x) {
        line[size_t(4 * x)] = x < width / 2 ? 255 : 0;
        line[size_t(4 * x + 3)] = x < width / 2 ? 0 : 128;
    }
    for (int y = 0; y < height; ++y)
        QVERIFY(TIFFWriteScanline(tiff, line.data(), quint32(y), 0) >= 0);
    TIFFClose(tiff);
    QVERIFY(openFormatReader(TestSupport::fileBytes(path))); // read here, not by Qt's reader

    const QString wrong = halvesWrong(path, left, right);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// An AVIF whose colour box names a transfer libheif does not know is drawn
// as untagged; what libheif hands back with that error is freed (the leak
// checker of the sanitizer pass sees it otherwise).
void TestPicture::unknownHeifTransferIgnored()
{
    if (!readerFormats().contains("avif"))
        QSKIP("built without AVIF");
    QFile fixture(dataDir + QStringLiteral("/picture.avif"));
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    QByteArray bytes = fixture.readAll();
    const qsizetype nclx = bytes.indexOf("colrnclx");
    QVERIFY(nclx > 0);
    bytes.replace(nclx + 10, 2, QByteArray::fromHex("00ff")); // primaries, then the transfer
    const QString path = write(QStringLiteral("transfer.avif"), bytes);
    for (int open = 0; open < 3; ++open) {
        const QImage image = ImageDecoder(path).read();
        QCOMPARE(image.size(), QSize(64, 48));
        QVERIFY2(near(image.pixel(8, 6), qRgb(255, 255, 255), 24), qPrintable(rgbText(image.pixel(8, 6))));
    }
}

// An RGB input profile whose colours go to Lab through a table of `grid`
// points a side, turned a little by `variant`: a LUT-based profile of about
// 6 x grid^3 bytes.
QByteArray lutProfile(int variant, int grid)
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(profile, 2.1);
    cmsSetDeviceClass(profile, cmsSigInputClass);
    cmsSetColorSpace(profile, cmsSigRgbData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsPipeline *lut = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage *table = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), 3, 3, nullptr);
    const auto sample = [](const cmsUInt16Number in[], cmsUInt16Number out[], void *cargo) -> cmsInt32Number {
        const int turn = 4 + *static_cast<int *>(cargo) % 9;
        out[0] = cmsUInt16Number((in[0] + in[1] + in[2]) / 3);
        out[1] = cmsUInt16Number(32768 + (int(in[0]) - int(in[1])) / turn);
        out[2] = cmsUInt16Number(32768 + (int(in[1]) - int(in[2])) / turn);
        return 1;
    };
    cmsStageSampleCLut16bit(table, sample, &variant, 0);
    cmsPipelineInsertStage(lut, cmsAT_END, table);
    cmsWriteTag(profile, cmsSigAToB0Tag, lut);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipelineFree(lut);
    return savedProfile(profile);
}

// A folder whose every picture carries a large profile of its own leaves no
// profile in the transform cache, and its transforms stay small: 4 MB of
// padding after a real profile, and tables of 64 points a side (1.5 MB).
void TestPicture::transformCacheKeepsNoProfile()
{
    QVERIFY(lutProfile(0, 64).size() > 1024 * 1024);
    const qint64 before = TestSupport::procStatusKb("VmRSS");
    for (int file = 0; file < 40; ++file)
        QVERIFY(convertsToSrgb(lutProfile(file, 64)));
    // AddressSanitizer keeps every freed profile in quarantine, and
    // ThreadSanitizer shadows every byte: what is held shows only without.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    const qint64 grown = TestSupport::procStatusKb("VmRSS") - before;
    QVERIFY2(grown < 48 * 1024, qPrintable(QString::number(grown)));
#else
    Q_UNUSED(before);
#endif

    const QByteArray p3 = QColorSpace(QColorSpace::DisplayP3).iccProfile();
    for (int file = 0; file < 40; ++file) {
        QByteArray profile = p3 + QByteArray(4 * 1024 * 1024, '\0');
        profile.append(QByteArray::number(file));
        QVERIFY(convertsToSrgb(profile));
    }
    QVERIFY2(transformCacheKeyBytes() <= 32 * 64, qPrintable(QString::number(transformCacheKeyBytes())));
}

#ifdef TEMBRISK_HAVE_JXL
// A still JPEG XL picture made of `layers` white layers of `layer` pixels on
// a canvas of `canvas`, each blended over the ones before; empty when the
// encoder refuses.
QByteArray layeredJxl(QSize canvas, int layers, QSize layer)
{
    const std::unique_ptr<JxlEncoder, void (*)(JxlEncoder *)> encoder(JxlEncoderCreate(nullptr), JxlEncoderDestroy);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(canvas.width());
    info.ysize = uint32_t(canvas.height());
    info.bits_per_sample = 8;
    info.num_color_channels = 3;
    info.uses_original_profile = JXL_FALSE;
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS
        || JxlEncoderSetColorEncoding(encoder.get(), &srgb) != JXL_ENC_SUCCESS)
        return QByteArray();
    JxlEncoderFrameSettings *settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 1);
    const JxlPixelFormat format = {3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    const QByteArray white(layer.width() * layer.height() * 3, char(0xff));
    for (int i = 0; i < layers; ++i) {
        JxlFrameHeader header;
        JxlEncoderInitFrameHeader(&header);
        header.layer_info.have_crop = layer != canvas;
        header.layer_info.xsize = uint32_t(layer.width());
        header.layer_info.ysize = uint32_t(layer.height());
        header.layer_info.blend_info.blendmode = JXL_BLEND_BLEND;
        if (JxlEncoderSetFrameHeader(settings, &header) != JXL_ENC_SUCCESS
            || JxlEncoderAddImageFrame(settings, &format, white.constData(), size_t(white.size())) != JXL_ENC_SUCCESS)
            return QByteArray();
    }
    JxlEncoderCloseInput(encoder.get());
    return JxlWriter::output(encoder.get());
}
#endif

// The first frame of a JPEG XL picture is every layer up to it composited,
// decoded in full: a small file of many layers, or of many full-canvas
// ones, is refused before its pixels are decoded; a few layers are drawn.
void TestPicture::jxlLayersBounded_data()
{
    QTest::addColumn<int>("layers");
    QTest::addColumn<QSize>("layer");
    QTest::addColumn<bool>("drawn");
#ifdef TEMBRISK_HAVE_JXL
    QTest::newRow("three full layers") << 3 << QSize(64, 48) << true;
    QTest::newRow("many small layers") << JxlReader::maxLayers + 1 << QSize(2, 2) << false;
    QTest::newRow("full layers past the canvases allowed")
        << JxlReader::maxLayerCanvases + 1 << QSize(64, 48) << false;
#endif
}

void TestPicture::jxlLayersBounded()
{
#ifdef TEMBRISK_HAVE_JXL
    QFETCH(int, layers);
    QFETCH(QSize, layer);
    QFETCH(bool, drawn);
    const QByteArray bytes = layeredJxl(QSize(64, 48), layers, layer);
    QVERIFY(!bytes.isEmpty());
    ImageDecoder decoder(write(QStringLiteral("layers.jxl"), bytes));
    const QImage image = decoder.read();
    QCOMPARE(image.isNull(), !drawn);
    if (drawn)
        QCOMPARE(image.size(), QSize(64, 48));
    if (drawn)
        QVERIFY2(near(image.pixel(8, 6), qRgb(255, 255, 255), 4), qPrintable(rgbText(image.pixel(8, 6))));
#else
    QSKIP("built without JPEG XL");
#endif
}

// The metadata readers walk hostile structures within the bytes given.
void TestPicture::metadataReadersBounded_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("EXIF IFD past the end") << QByteArray::fromHex("49492a00ffffff7f");
    QTest::newRow("EXIF entry count past the end") << QByteArray::fromHex("49492a0008000000ffff1201");
    QTest::newRow("JPEG segment length past the end") << QByteArray::fromHex("ffd8ffe1fff0457869660000");
    QTest::newRow("ICC chunk 2 of 1") << QByteArray::fromHex("ffd8ffe20011") + QByteArray("ICC_PROFILE\0\x02\x01x", 15);
    // A PNG iCCP chunk of 1 KB that inflates to 100 MB: refused at 4 MB.
    QByteArray bomb = qCompress(QByteArray(100 * 1024 * 1024, '\0'), 9).mid(4);
    QByteArray chunk = QByteArray("p\0\0", 3) + bomb;
    QTest::newRow("PNG iCCP zlib bomb")
        << QByteArray::fromHex("89504e470d0a1a0a") + TestSupport::bigEndian16(0) + TestSupport::bigEndian16(int(chunk.size()))
            + QByteArray("iCCP") + chunk + QByteArray(4, '\0');
    QTest::newRow("WebP chunk past the end") << QByteArray("RIFF\0\0\0\0WEBPICCP\xff\xff\xff\x7f", 20);
}

void TestPicture::metadataReadersBounded()
{
    QFETCH(QByteArray, bytes);
    QVERIFY(TestSupport::resetPeakMemory());
    const qint64 before = TestSupport::procStatusKb("VmHWM");
    QCOMPARE(exifOrientation(bytes), QImageIOHandler::TransformationNone);
    const JpegMetadata jpeg = readJpegMetadata(bytes);
    QCOMPARE(jpeg.orientation, QImageIOHandler::TransformationNone);
    QVERIFY(jpeg.iccProfile.isEmpty());
    QVERIFY(readPngColourProfile(bytes).isEmpty());
    QVERIFY(readWebpIccProfile(bytes).isEmpty());
    QVERIFY(TestSupport::procStatusKb("VmHWM") - before < 32 * 1024);
}

// A page of thin strokes, shrunk to a sixth: averaging keeps the strokes as
// grey lines; picking pixels would keep some whole and drop others.
// An animation's frames are made on the player's own thread, at the size
// shown and turned: the first take() gives how long the frame on the screen
// stays, each later one the next frame, until an animation that does not
// loop ends. A player dropped while it has a frame ready stops at once.
void TestPicture::animationFramesMadeAhead()
{
    const QByteArray looping = TestSupport::fileBytes(dataDir + QStringLiteral("/animated.gif"));
    const qsizetype loop = looping.indexOf("NETSCAPE2.0");
    QVERIFY(loop > 3);
    QByteArray once = looping;
    once.remove(loop - 3, 3 + 11 + 5); // the extension's introducer, name and loop count
    {
        QBuffer buffer(&once);
        QImageReader reader(&buffer, "gif");
        QCOMPARE(reader.imageCount(), 4);
        QCOMPARE(reader.loopCount(), 0);
    }

    AnimationPlayer player({once, "gif", QByteArray()}, QSize(8, 6), 90);
    QImage frame;
    int delay = 0;
    const auto taken = [&] { return takeFrame(&player, &frame, &delay); };
    QVERIFY(taken());
    QVERIFY(frame.isNull());
    QVERIFY(delay >= Animation::shortestDelayMs);
    for (int shown = 2; shown <= 4; ++shown) {
        QVERIFY(taken());
        QCOMPARE(frame.size(), QSize(6, 8));
        QVERIFY(delay >= Animation::shortestDelayMs);
    }
    QTRY_VERIFY(player.isOver());
    QVERIFY(!player.take(&frame, &delay));

    auto playing = std::make_unique<AnimationPlayer>(AnimationSource{looping, "gif", QByteArray()}, QSize(), 0);
    QVERIFY(takeFrame(playing.get(), &frame, &delay));
    playing.reset(); // waits for a worker that waits for its next frame to be taken
}

void TestPicture::gifComposedAtTheSizeShown_data()
{
    QTest::addColumn<QSize>("shown");
    QTest::newRow("a third, odd sides") << QSize(101, 67);
    QTest::newRow("a seventh across, a half down") << QSize(43, 102);
}

// A GIF's canvas kept at the size shown gives the frames that composing them
// whole and shrinking after gives: frames over part of the canvas, with
// transparent pixels, each disposal, interlaced rows, a frame reaching past
// the canvas and one wholly outside it.
void TestPicture::gifComposedAtTheSizeShown()
{
    QFETCH(QSize, shown);
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.append(qRgb(i, (i * 7) & 0xff, 255 - i));
    using GifWriter::Frame;
    const auto gradient = [](int x, int y) { return (x + 2 * y) & 0xff; };
    const auto checks = [](int x, int y) { return ((x / 3 + y / 3) & 1) ? 0 : 200; };
    const auto stripes = [](int, int y) { return (y * 16) & 0xff; };
    const QSize canvasSize(301, 203);
    const QByteArray gif = GifWriter::gifOf(
        canvasSize, palette,
        {Frame{QRect(0, 0, 301, 203), gradient, {}},
         Frame{QRect(37, 21, 120, 90), checks, {}, 0, DISPOSE_BACKGROUND},
         Frame{QRect(150, 100, 151, 103), stripes, {}, -1, DISPOSE_PREVIOUS, 100, true},
         Frame{QRect(250, 150, 100, 100), gradient, {qRgb(255, 0, 0), qRgb(0, 255, 0)}, 1, DISPOSE_DO_NOT},
         Frame{QRect(400, 300, 10, 10), gradient, {}},
         Frame{QRect(10, 10, 5, 5), checks, {}, 0}});
    GifFrames whole(gif, canvasSize);
    GifFrames shrunk(gif, shown);
    QVERIFY(whole.isValid() && shrunk.isValid());
    for (int i = 0; i < 6; ++i) {
        QImage big, small;
        int bigDelay = 0, smallDelay = 0;
        QVERIFY(whole.next(&big, &bigDelay));
        QVERIFY(shrunk.next(&small, &smallDelay));
        QCOMPARE(small.size(), shown);
        QCOMPARE(smallDelay, bigDelay);
        const double db = psnr(overGrey(small), overGrey(scalePicture(big, shown)));
        QVERIFY2(db > 34, qPrintable(QStringLiteral("frame %1: %2 dB").arg(i).arg(db)));
    }
    QImage after;
    int delay = 0;
    QVERIFY(!shrunk.next(&after, &delay));
    QCOMPARE(shrunk.loopCount(), -1);
}

// A WebP animation as libwebp's encoder writes it (frames cut to what
// changed, blended or put in place, areas cleared after them) comes back
// as drawn, and at the size shown as the frames shrunk.
void TestPicture::webpComposedAtTheSizeShown()
{
    const QSize canvasSize(160, 120);
    QList<QImage> drawn;
    for (int i = 0; i < 5; ++i) {
        QImage frame(canvasSize, QImage::Format_ARGB32);
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.fillRect(QRect(10 + 20 * i, 15, 50, 40), QColor(255, 40 * i, 0));
        painter.fillRect(QRect(0, 80, 160, 40), i % 2 ? QColor(0, 0, 255) : QColor(0, 0, 0, 0));
        painter.fillRect(QRect(100, 10 + 10 * i, 30, 30), QColor(0, 200, 0, 128));
        painter.end();
        drawn.append(frame);
    }
    WebPAnimEncoderOptions options;
    QVERIFY(WebPAnimEncoderOptionsInit(&options));
    WebPAnimEncoder *encoder = WebPAnimEncoderNew(canvasSize.width(), canvasSize.height(), &options);
    WebPConfig config;
    QVERIFY(WebPConfigInit(&config));
    config.lossless = 1;
    int timestamp = 0;
    for (const QImage &frame : drawn) {
        WebPPicture picture;
        QVERIFY(WebPPictureInit(&picture));
        picture.use_argb = 1;
        picture.width = frame.width();
        picture.height = frame.height();
        QVERIFY(WebPPictureImportBGRA(&picture, frame.constBits(), int(frame.bytesPerLine())));
        QVERIFY(WebPAnimEncoderAdd(encoder, &picture, timestamp, &config));
        WebPPictureFree(&picture);
        timestamp += 70;
    }
    WebPAnimEncoderAdd(encoder, nullptr, timestamp, nullptr);
    WebPData assembled;
    WebPDataInit(&assembled);
    QVERIFY(WebPAnimEncoderAssemble(encoder, &assembled));
    WebPAnimEncoderDelete(encoder);
    const QByteArray webp(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);

    const QSize shown(53, 40);
    WebpFrames whole(webp, canvasSize);
    WebpFrames shrunk(webp, shown);
    QVERIFY(whole.isValid() && shrunk.isValid());
    for (int i = 0; i < drawn.size(); ++i) {
        QImage big, small;
        int delay = 0;
        QVERIFY(whole.next(&big, &delay));
        QCOMPARE(delay, 70);
        // Lossless, but for the rounding of half-transparent colours.
        QVERIFY(psnr(overGrey(big), overGrey(drawn[i])) > 60);
        QVERIFY(shrunk.next(&small, &delay));
        const double db = psnr(overGrey(small), overGrey(scalePicture(drawn[i], shown)));
        QVERIFY2(db > 28, qPrintable(QStringLiteral("frame %1: %2 dB").arg(i).arg(db)));
    }
    QImage after;
    int delay = 0;
    QVERIFY(!whole.next(&after, &delay));
    QCOMPARE(whole.loopCount(), -1);
}

void TestPicture::shrinkingKeepsStrokes()
{
    QImage page(1200, 900, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setPen(QPen(Qt::black, 1));
        for (int x = 7; x < page.width(); x += 5)
            painter.drawLine(x, 0, x, page.height());
        QFont font = painter.font();
        font.setPixelSize(24);
        painter.setFont(font);
        for (int y = 30; y < page.height(); y += 30)
            painter.drawText(10, y, QStringLiteral("The quick brown fox jumps over the lazy dog 0123456789"));
    }
    const QString path = dir.filePath(QStringLiteral("page.png"));
    QVERIFY(page.save(path));
    const QImage reference = boxReduced(page, 6);
    const QImage shrunk = ImageDecoder(path).readScaled(reference.size());
    QCOMPARE(shrunk.size(), QSize(200, 150));
    const double db = psnr(shrunk, reference);
    QVERIFY2(db > 25, qPrintable(QString::number(db)));
}

void TestPicture::scalingFilter_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("sharp"); // pixel for pixel
    QTest::newRow("shrunk") << QSize(5, 5) << false;
    QTest::newRow("enlarged 1.5 times") << QSize(15, 15) << false;
    QTest::newRow("enlarged twice") << QSize(20, 20) << true;
    QTest::newRow("enlarged 8 times") << QSize(80, 80) << true;
}

// Enlarging shows single pixels as sharp squares from twice on; below that
// and when shrinking, neighbours are blended.
void TestPicture::scalingFilter()
{
    QFETCH(QSize, size);
    QFETCH(bool, sharp);
    QImage checker(10, 10, QImage::Format_RGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            checker.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QImage scaled = scalePicture(checker, size);
    QCOMPARE(scaled.size(), size);
    bool onlyBlackAndWhite = true;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            onlyBlackAndWhite &= qGray(scaled.pixel(x, y)) == 0 || qGray(scaled.pixel(x, y)) == 255;
    QCOMPARE(onlyBlackAndWhite, sharp);
}

// An AVIF sequence (as libavif writes one: red, green and blue pictures of
// 80 ms) shows its first picture, then plays its frames at the size shown
// and over again.
void TestPicture::avifSequencePlays()
{
#ifndef TEMBRISK_HAVE_AVIF
    QSKIP("built without libavif");
#else
    const std::unique_ptr<avifEncoder, void (*)(avifEncoder *)> encoder(avifEncoderCreate(), avifEncoderDestroy);
    encoder->speed = 10;
    encoder->timescale = 1000;
    const QList<QColor> colours = {Qt::red, Qt::green, Qt::blue};
    for (const QColor &colour : colours) {
        QImage frame(32, 24, QImage::Format_RGBX8888);
        frame.fill(colour);
        const std::unique_ptr<avifImage, void (*)(avifImage *)> image(
            avifImageCreate(32, 24, 8, AVIF_PIXEL_FORMAT_YUV444), avifImageDestroy);
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image.get());
        rgb.format = AVIF_RGB_FORMAT_RGBA;
        rgb.pixels = frame.bits();
        rgb.rowBytes = uint32_t(frame.bytesPerLine());
        QCOMPARE(avifImageRGBToYUV(image.get(), &rgb), AVIF_RESULT_OK);
        QCOMPARE(avifEncoderAddImage(encoder.get(), image.get(), 80, AVIF_ADD_IMAGE_FLAG_NONE), AVIF_RESULT_OK);
    }
    avifRWData output = AVIF_DATA_EMPTY;
    QCOMPARE(avifEncoderFinish(encoder.get(), &output), AVIF_RESULT_OK);
    const QByteArray avif(reinterpret_cast<const char *>(output.data), qsizetype(output.size));
    avifRWDataFree(&output);
    const QString path = write(QStringLiteral("sequence.avif"), avif);

    ImageDecoder decoder(path);
    const QImage first = decoder.read();
    QVERIFY(near(first.pixel(16, 12), qRgb(255, 0, 0), 12));
    const AnimationSource source = decoder.animation();
    QCOMPARE(source.format, QByteArray("avif"));
    const std::unique_ptr<Animation> animation = Animation::open(source, QSize(16, 12));
    QVERIFY(animation);
    for (int i = 0; i < 4; ++i) {
        int delay = 0;
        const QImage frame = animation->next(&delay);
        QCOMPARE(frame.size(), QSize(16, 12));
        QCOMPARE(delay, 80);
        const QColor want = colours.at(i % 3);
        QVERIFY2(near(frame.pixel(8, 6), want.rgb(), 12),
                 qPrintable(QStringLiteral("frame %1: %2").arg(i).arg(rgbText(frame.pixel(8, 6)))));
    }
#endif
}

// An AVIF whose clean aperture starts at odd offsets of a 4:2:0 picture
// (which libavif's own conversion of the box refuses) is shown cropped, as
// other readers show it: 40 x 30 of a 64 x 48 picture, from 11, 9.
void TestPicture::avifCleanApertureAtOddOffsets()
{
#ifndef TEMBRISK_HAVE_AVIF
    QSKIP("built without libavif");
#else
    const QImage whole = quarters(64, 48).convertToFormat(QImage::Format_RGBX8888);
    const std::unique_ptr<avifImage, void (*)(avifImage *)> image(avifImageCreate(64, 48, 8, AVIF_PIXEL_FORMAT_YUV420),
                                                                   avifImageDestroy);
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image.get());
    rgb.format = AVIF_RGB_FORMAT_RGBA;
    rgb.pixels = const_cast<uint8_t *>(whole.constBits());
    rgb.rowBytes = uint32_t(whole.bytesPerLine());
    QCOMPARE(avifImageRGBToYUV(image.get(), &rgb), AVIF_RESULT_OK);
    // Centred on the picture's centre moved by its offsets: 11 = offset +
    // (64 - 1) / 2 - (40 - 1) / 2, so the offset is -1; 9 = offset + 23.5 -
    // 14.5, so it is 0.
    image->transformFlags = AVIF_TRANSFORM_CLAP;
    image->clap = {40, 1, 30, 1, uint32_t(-1), 1, 0, 1};
    const std::unique_ptr<avifEncoder, void (*)(avifEncoder *)> encoder(avifEncoderCreate(), avifEncoderDestroy);
    encoder->speed = 10;
    encoder->minQuantizer = encoder->maxQuantizer = 0;
    avifRWData output = AVIF_DATA_EMPTY;
    QCOMPARE(avifEncoderWrite(encoder.get(), image.get(), &output), AVIF_RESULT_OK);
    const QString path = write(QStringLiteral("clap.avif"),
                               QByteArray(reinterpret_cast<const char *>(output.data), qsizetype(output.size)));
    avifRWDataFree(&output);

    ImageDecoder decoder(path);
    QCOMPARE(decoder.size(), QSize(40, 30));
    const QImage shown = decoder.read();
    QCOMPARE(shown.size(), QSize(40, 30));
    // The picture's quarters meet at 32, 24: at 21, 15 of the crop, where
    // two pixels either way tell a crop taken two pixels off.
    for (const auto &[x, y] : {std::pair{19, 13}, std::pair{23, 13}, std::pair{19, 17}, std::pair{23, 17}})
        QVERIFY2(near(shown.pixel(x, y), whole.pixel(x + 11, y + 9), 24),
                 qPrintable(QStringLiteral("%1, %2: %3").arg(x).arg(y).arg(rgbText(shown.pixel(x, y)))));
#endif
}

QTEST_MAIN(TestPicture)
#include "tst_picture.moc"
