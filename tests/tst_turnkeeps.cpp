#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>
#include <QTransform>

#include "files/losslessturn.h"
#include "testsupport.h"
#include "turnfixtures.h"

#include <turbojpeg.h>

using namespace TurnFixtures;
using Turn = LosslessTurn::Turn;

// A turn changes what it must of a file (its pixels, or how it says it
// lies) and carries every other byte over: what a JPEG holds after its end,
// a PNG's chunks, a BMP's depth, alpha and headers, a TIFF's tags and the
// data they share. Checked byte for byte; what cannot be carried is refused.
class TestTurnKeeps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void jpegTrailerKept_data();
    void jpegTrailerKept();
    void mpfPicturesFollowTheirPlace();
    void animatedPngRefused();
    void pngChunksCarriedOver_data();
    void pngChunksCarriedOver();
    void bmpKeepsDepthAlphaAndHeaders_data();
    void bmpKeepsDepthAlphaAndHeaders();
    void tiffTurnedByItsTagAlone_data();
    void tiffTurnedByItsTagAlone();
    void smallFileHoldsLittle_data();
    void smallFileHoldsLittle();
    void damagedFilesRefusedOrTurned_data();
    void damagedFilesRefusedOrTurned();
};

namespace {

QByteArray jpegOf(QSize size, bool progressive)
{
    std::vector<unsigned char> rgb(size_t(size.width()) * size_t(size.height()) * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = uchar(i * 7 + i / 97);
    tjhandle encoder = tjInitCompress();
    unsigned char *out = nullptr;
    unsigned long length = 0;
    tjCompress2(encoder, rgb.data(), size.width(), 0, size.height(), TJPF_RGB, &out, &length, TJSAMP_420, 90,
                progressive ? TJFLAG_PROGRESSIVE : 0);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(length));
    tjFree(out);
    tjDestroy(encoder);
    return bytes;
}

QImage decoded(const QByteArray &bytes, bool autoTransform = false)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(autoTransform);
    return reader.read();
}

QImage turnedAsAsked(const QImage &image, Turn turn)
{
    return turn == Turn::Mirror ? image.mirrored(true, false)
                                : image.transformed(QTransform().rotate(turn == Turn::Right ? 90 : -90));
}

QByteArray turnedOrFail(const QByteArray &bytes, Turn turn)
{
    LosslessTurn::Outcome outcome;
    const QByteArray result = LosslessTurn::turned(bytes, turn, true, &outcome);
    if (!outcome.done)
        qWarning("not turned: %s", qPrintable(outcome.error));
    return result;
}

} // namespace

void TestTurnKeeps::jpegTrailerKept_data()
{
    QTest::addColumn<QByteArray>("picture");
    QTest::newRow("baseline") << jpegOf(QSize(64, 48), false);
    QTest::newRow("progressive") << jpegOf(QSize(64, 48), true);
    // Huffman tables made for the picture: written with the standard ones
    // it would grow by a tenth.
    QImage noise(256, 192, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 3 % 256));
    QByteArray optimised;
    QBuffer buffer(&optimised);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setOptimizedWrite(true);
    writer.setQuality(92);
    writer.write(noise);
    QTest::newRow("baseline with tables of its own") << optimised;
}

// A phone's motion photo keeps its video after the picture's end, and counts
// its place from the end of the file: the bytes there stay as they were.
void TestTurnKeeps::jpegTrailerKept()
{
    QFETCH(QByteArray, picture);
    const QSize size = decoded(picture).size();
    QByteArray trailer(540, '\0');
    for (qsizetype i = 0; i < trailer.size(); ++i)
        trailer[i] = char(i * 13); // an 0xFF 0xD9 among them too
    const QByteArray turned = turnedOrFail(picture + trailer, Turn::Right);
    QVERIFY(turned.endsWith(trailer));
    QCOMPARE(decoded(turned).size(), size.transposed());
    QVERIFY2(turned.size() <= picture.size() + trailer.size() + picture.size() / 64,
             qPrintable(QStringLiteral("%1 bytes from %2").arg(turned.size()).arg(picture.size() + trailer.size())));
    const QByteArray back = turnedOrFail(turned, Turn::Left);
    QVERIFY(back.endsWith(trailer));
    QCOMPARE(decoded(back), decoded(picture));
}

namespace {

// An MPF segment (APP2) of two pictures, the second `secondSize` bytes at
// `secondOffset` from the segment's header; little-endian.
QByteArray mpfSegment(quint32 firstSize, quint32 secondSize, quint32 secondOffset)
{
    const QByteArray ifd = le16(3) + le16(0xB000) + le16(7) + le32(4) + QByteArray("0100", 4) + le16(0xB001) + le16(4)
        + le32(1) + le32(2) + le16(0xB002) + le16(7) + le32(32) + le32(8 + 2 + 36 + 4) + le32(0);
    const QByteArray entries = le32(0x20030000) + le32(firstSize) + le32(0) + le32(0) + le32(0x00020002)
        + le32(secondSize) + le32(secondOffset) + le32(0);
    const QByteArray data = QByteArray("MPF\0", 4) + QByteArray("II*\0", 4) + le32(8) + ifd + entries;
    return QByteArray::fromHex("ffe2") + TestSupport::bigEndian16(int(data.size()) + 2) + data;
}

// The second picture an MPF segment places: its offset from the header and
// its size, and the first picture's size.
struct MpfPlaces
{
    qsizetype header = -1;
    quint32 firstSize = 0;
    quint32 secondSize = 0;
    quint32 secondOffset = 0;
};

MpfPlaces mpfOf(const QByteArray &jpeg)
{
    MpfPlaces places;
    const qsizetype marker = jpeg.indexOf(QByteArray("MPF\0", 4));
    if (marker < 0)
        return places;
    places.header = marker + 4;
    const qsizetype entries = places.header + 8 + 2 + 36 + 4;
    places.firstSize = readLe32(jpeg, entries + 4);
    places.secondSize = readLe32(jpeg, entries + 16 + 4);
    places.secondOffset = readLe32(jpeg, entries + 16 + 8);
    return places;
}

} // namespace

// The pictures of an MPF file after the first keep their bytes, and the
// segment that places them is told where they now lie (the first grew or
// shrank, its markers may have moved).
void TestTurnKeeps::mpfPicturesFollowTheirPlace()
{
    const QByteArray primary = jpegOf(QSize(64, 48), false);
    const QByteArray second = jpegOf(QSize(16, 16), false);
    const qsizetype segmentSize = mpfSegment(0, 0, 0).size();
    // Right after the start of the picture, before its JFIF marker.
    const quint32 firstSize = quint32(primary.size() + segmentSize);
    const quint32 header = 2 + 4 + 4;
    const QByteArray file = primary.first(2) + mpfSegment(firstSize, quint32(second.size()), firstSize - header)
        + primary.mid(2) + second;
    const MpfPlaces before = mpfOf(file);
    QCOMPARE(file.mid(before.header + before.secondOffset, before.secondSize), second);

    const QByteArray turned = turnedOrFail(file, Turn::Right);
    QVERIFY(turned.endsWith(second));
    const MpfPlaces after = mpfOf(turned);
    QVERIFY(after.header > 0);
    QCOMPARE(qsizetype(after.firstSize), turned.size() - second.size());
    QCOMPARE(turned.mid(after.header + after.secondOffset, after.secondSize), second);
    QCOMPARE(decoded(turned).size(), QSize(48, 64));
}

// An animated PNG would lose its frames: it is refused, the file untouched.
void TestTurnKeeps::animatedPngRefused()
{
    QImage frame(4, 3, QImage::Format_RGB32);
    frame.fill(Qt::darkYellow);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(frame.save(&buffer, "PNG"));
    const qsizetype afterHeader = 8 + 25;
    const QByteArray animated = png.first(afterHeader) + pngChunk("acTL", be32(3) + be32(0)) + png.mid(afterHeader);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("animated.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(animated) == animated.size());
    file.close();
    const LosslessTurn::Outcome outcome = LosslessTurn::turnFile(path, Turn::Right, false);
    QVERIFY(!outcome.done);
    QVERIFY2(outcome.error.contains(QLatin1String("animation")), qPrintable(outcome.error));
    QCOMPARE(TestSupport::fileBytes(path), animated);
}

void TestTurnKeeps::pngChunksCarriedOver_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<bool>("interlaced");
    QTest::addColumn<int>("turn");
    QImage rgba(7, 5, QImage::Format_ARGB32);
    QImage deep(7, 5, QImage::Format_RGBA64);
    QImage grey(7, 5, QImage::Format_Grayscale8);
    QImage mono(11, 5, QImage::Format_Mono); // rows of 11 bits: a byte and a part
    QImage indexed(7, 5, QImage::Format_Indexed8);
    indexed.setColorCount(3);
    indexed.setColor(0, qRgb(10, 20, 30));
    indexed.setColor(1, qRgba(200, 0, 0, 128));
    indexed.setColor(2, qRgb(0, 255, 90));
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 11; ++x) {
            mono.setPixel(x, y, uint((x * 3 + y) % 2));
            if (x >= 7)
                continue;
            rgba.setPixel(x, y, qRgba(x * 30, y * 50, 7 + x * y, 40 * y + x));
            deep.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 9000 + 1), quint16(y * 12000 + 3), 333, quint16(65535 - x)));
            grey.setPixel(x, y, uint(x * 20 + y));
            indexed.setPixel(x, y, uint((x + y) % 3));
        }
    QTest::newRow("8-bit RGBA, right") << rgba << false << int(Turn::Right);
    QTest::newRow("16-bit RGBA, left") << deep << false << int(Turn::Left);
    QTest::newRow("grey, mirrored") << grey << false << int(Turn::Mirror);
    QTest::newRow("1-bit palette, right") << mono << false << int(Turn::Right);
    QTest::newRow("palette with transparency, left") << indexed << false << int(Turn::Left);
    QTest::newRow("interlaced RGB, right") << rgba.convertToFormat(QImage::Format_RGB888) << true << int(Turn::Right);
}

// Every chunk but the header, the image data and the time is carried over
// byte for byte and in its place; the EXIF orientation is made upright and
// the pixel density follows a quarter turn; what follows the end stays. The
// pixels are where the turn puts them, at the file's own depth and type.
void TestTurnKeeps::pngChunksCarriedOver()
{
    QFETCH(QImage, image);
    QFETCH(bool, interlaced);
    QFETCH(int, turn);
    const QByteArray trailer("after the end");
    const QByteArray png = pngWithChunks(image, interlaced, trailer);
    const QByteArray turned = turnedOrFail(png, Turn(turn));
    QByteArray before;
    QByteArray after;
    const auto chunksBefore = pngChunks(png, &before);
    const auto chunksAfter = pngChunks(turned, &after);
    QCOMPARE(after, trailer);
    QStringList typesBefore, typesAfter;
    for (const auto &chunk : chunksBefore)
        if (chunk.first != "IDAT")
            typesBefore.append(QString::fromLatin1(chunk.first));
    for (const auto &chunk : chunksAfter)
        if (chunk.first != "IDAT")
            typesAfter.append(QString::fromLatin1(chunk.first));
    QCOMPARE(typesAfter, typesBefore);
    for (qsizetype i = 0, j = 0; i < chunksBefore.size(); ++i) {
        const QByteArray &type = chunksBefore[i].first;
        if (type == "IDAT")
            continue;
        while (chunksAfter[j].first == "IDAT")
            ++j;
        const QByteArray &now = chunksAfter[j++].second;
        const QByteArray &was = chunksBefore[i].second;
        if (type == "IHDR") { // the sides swapped by a quarter turn, depth, type and interlace kept
            QCOMPARE(now.mid(8, 8), turn == int(Turn::Mirror) ? was.mid(8, 8) : was.mid(12, 4) + was.mid(8, 4));
            QCOMPARE(now.mid(16, 5), was.mid(16, 5));
        }
        else if (type == "eXIf")
            QCOMPARE(now.mid(8, now.size() - 12), exifWithOrientation(1));
        else if (type == "pHYs")
            QCOMPARE(now.mid(8, 9), turn == int(Turn::Mirror) ? was.mid(8, 9) : was.mid(12, 4) + was.mid(8, 4) + was.mid(16, 1));
        else if (type == "tIME")
            QVERIFY(now != was);
        else
            QCOMPARE(now, was);
    }
    const QImage expected = turnedAsAsked(decoded(png), Turn(turn));
    const QImage result = decoded(turned);
    QCOMPARE(result.format(), decoded(png).format());
    QCOMPARE(result.convertToFormat(QImage::Format_RGBA64), expected.convertToFormat(QImage::Format_RGBA64));
}

void TestTurnKeeps::bmpKeepsDepthAlphaAndHeaders_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("topDown");
    QTest::addColumn<bool>("v5");
    QTest::addColumn<QByteArray>("profile");
    QTest::addColumn<int>("turn");
    const QByteArray profile("an embedded colour profile, after the pixels");
    QTest::newRow("32-bit alpha, V5 with a profile after the pixels, right") << 32 << false << true << profile << int(Turn::Right);
    QTest::newRow("32-bit alpha, top row first, left") << 32 << true << true << QByteArray() << int(Turn::Left);
    QTest::newRow("24-bit, right") << 24 << false << false << QByteArray() << int(Turn::Right);
    QTest::newRow("16-bit masks, mirrored") << 16 << false << true << QByteArray() << int(Turn::Mirror);
    QTest::newRow("8-bit palette, left") << 8 << false << false << QByteArray() << int(Turn::Left);
    QTest::newRow("4-bit palette, right") << 4 << false << false << QByteArray() << int(Turn::Right);
    QTest::newRow("1-bit palette, right") << 1 << true << false << QByteArray() << int(Turn::Right);
}

// The pixels are turned at the file's own depth (alpha and palette kept);
// the headers change only in the sides, the sizes and the density, and what
// follows the pixels (a profile) stays, its place told anew.
void TestTurnKeeps::bmpKeepsDepthAlphaAndHeaders()
{
    QFETCH(int, bits);
    QFETCH(bool, topDown);
    QFETCH(bool, v5);
    QFETCH(QByteArray, profile);
    QFETCH(int, turn);
    Bmp bmp;
    bmp.width = 13; // rows of every depth padded
    bmp.height = 6;
    bmp.bits = bits;
    bmp.topDown = topDown;
    bmp.v5 = v5;
    bmp.profile = profile;
    const QByteArray before = bmp.bytes();
    const QByteArray after = turnedOrFail(before, Turn(turn));
    Bmp expected = bmp;
    if (turn != int(Turn::Mirror))
        std::swap(expected.width, expected.height);
    const QByteArray shape = expected.bytes(); // the headers of the turned size
    const qsizetype pixelsAt = qsizetype(readLe32(before, 10));
    QCOMPARE(after.size(), shape.size());
    const bool quarter = turn != int(Turn::Mirror);
    QCOMPARE(after.first(38), shape.first(38)); // sizes, sides, depth, compression
    QCOMPARE(after.mid(38, 8), quarter ? before.mid(42, 4) + before.mid(38, 4) : before.mid(38, 8));
    // Masks, colour space and palette as they were; the profile's place anew.
    QCOMPARE(after.mid(46, pixelsAt - 46), shape.mid(46, pixelsAt - 46));
    QCOMPARE(before.mid(46, pixelsAt - 46), bmp.bytes().mid(46, pixelsAt - 46));
    QVERIFY(after.endsWith(profile));
    if (!profile.isEmpty())
        QCOMPARE(after.mid(14 + readLe32(after, 14 + 112), profile.size()), profile);
    const QImage original = decoded(before);
    QVERIFY(!original.isNull());
    QCOMPARE(decoded(after).format(), original.format());
    QCOMPARE(decoded(after).convertToFormat(QImage::Format_ARGB32),
             turnedAsAsked(original, Turn(turn)).convertToFormat(QImage::Format_ARGB32));
}

void TestTurnKeeps::tiffTurnedByItsTagAlone_data()
{
    QTest::addColumn<int>("orientation"); // 0: none recorded
    QTest::addColumn<int>("privateTags");
    QTest::addColumn<bool>("wide");
    QTest::newRow("its orientation changed in place") << 6 << 0 << false;
    QTest::newRow("an orientation added") << 0 << 0 << false;
    QTest::newRow("2,000 tags sharing one block, orientation in place") << 1 << 2000 << false;
    QTest::newRow("2,000 tags sharing one block, orientation added") << 0 << 2000 << false;
    QTest::newRow("BigTIFF, its orientation changed in place") << 8 << 0 << true;
    QTest::newRow("BigTIFF, an orientation added") << 0 << 0 << true;
}

// Only the orientation changes: its value where the file records one (no
// other byte moves), otherwise in a directory written at the end that
// points at the same data. Tags that share data are not written out each on
// its own: the file grows by a directory at most.
void TestTurnKeeps::tiffTurnedByItsTagAlone()
{
    QFETCH(int, orientation);
    QFETCH(int, privateTags);
    QFETCH(bool, wide);
    const QByteArray before = tiffWithTags(orientation, privateTags, privateTags ? 500 * 1024 : 0, wide);
    const QByteArray after = turnedOrFail(before, Turn::Right);
    const int expected = LosslessTurn::orientationAfter(orientation ? orientation : 1, Turn::Right);
    QCOMPARE(tiffOrientationOf(after), expected);
    if (orientation) {
        QCOMPARE(after.size(), before.size());
        int changed = 0;
        for (qsizetype i = 0; i < before.size(); ++i)
            changed += before[i] != after[i];
        QVERIFY(changed >= 1 && changed <= 2);
    } else {
        const int offsetBytes = wide ? 8 : 4; // the header's pointer to the directory
        QVERIFY(after.size() <= before.size() + (wide ? 20 : 12) * (privateTags + 11) + 16);
        QCOMPARE(after.first(4 + (wide ? 4 : 0)), before.first(4 + (wide ? 4 : 0)));
        QCOMPARE(after.mid(4 + offsetBytes + (wide ? 4 : 0), before.size() - 4 - offsetBytes - (wide ? 4 : 0)),
                 before.mid(4 + offsetBytes + (wide ? 4 : 0)));
    }
    if (privateTags != 0)
        return;
    QVERIFY(!decoded(before, true).isNull()); // Qt's reader applies the orientation
    QCOMPARE(decoded(after, true).convertToFormat(QImage::Format_Grayscale8),
             turnedAsAsked(decoded(before, true), Turn::Right).convertToFormat(QImage::Format_Grayscale8));
}

void TestTurnKeeps::smallFileHoldsLittle_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("turns");
    // 12,000 x 12,000 grey: within the image budget, 560 kB of file.
    QTest::newRow("a JPEG of flat blocks declaring 144 megapixels") << TestSupport::flatJpeg(12000, 12000) << false;
    const QByteArray ihdr = be32(12000) + be32(12000) + QByteArray::fromHex("0806000000");
    QTest::newRow("a PNG declaring 12000 x 12000 RGBA")
        << QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + pngChunk("IDAT", QByteArray::fromHex("789c030000000001"))
               + pngChunk("IEND", QByteArray())
        << false;
    QTest::newRow("a TIFF of 2,000 tags sharing one block") << tiffWithTags(1, 2000, 500 * 1024) << true;
}

// A file under 2 MB holds no more than a few hundred MB while it is turned,
// whatever it declares: counted as the process's peak of resident memory.
void TestTurnKeeps::smallFileHoldsLittle()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, turns);
    QVERIFY(bytes.size() < 2 * 1024 * 1024);
    QVERIFY(TestSupport::resetPeakMemory());
    const qint64 beforeKb = TestSupport::procStatusKb("VmHWM");
    LosslessTurn::Outcome outcome;
    const QByteArray turned = LosslessTurn::turned(bytes, Turn::Right, true, &outcome);
    const qint64 peakKb = TestSupport::procStatusKb("VmHWM");
    QCOMPARE(outcome.done, turns);
    QVERIFY2(peakKb - beforeKb < 300 * 1024, qPrintable(QStringLiteral("%1 MB").arg((peakKb - beforeKb) / 1024)));
    QVERIFY(turned.size() <= bytes.size() + 1024 * 1024);
}

void TestTurnKeeps::damagedFilesRefusedOrTurned_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray primary = jpegOf(QSize(32, 24), false);
    const QByteArray second = jpegOf(QSize(8, 8), true);
    const quint32 firstSize = quint32(primary.size() + mpfSegment(0, 0, 0).size());
    QTest::newRow("a JPEG with MPF and a trailer")
        << primary.first(2) + mpfSegment(firstSize, quint32(second.size()), firstSize - 10) + primary.mid(2) + second;
    QImage image(5, 4, QImage::Format_ARGB32);
    image.fill(qRgba(10, 200, 30, 99));
    QTest::newRow("a PNG with chunks") << pngWithChunks(image, false, "after");
    QTest::newRow("an interlaced PNG") << pngWithChunks(image, true, QByteArray());
    Bmp bmp;
    bmp.profile = "profile";
    QTest::newRow("a BMP with a profile") << bmp.bytes();
    QTest::newRow("a TIFF") << tiffWithTags(0, 3, 16);
}

// Cut short at every length, and with each of its bytes changed in turn,
// a file is refused with a reason or turned, and never read beyond (the
// sanitizers' passes would see that) nor grown past the limit.
void TestTurnKeeps::damagedFilesRefusedOrTurned()
{
    QFETCH(QByteArray, bytes);
    const auto check = [](const QByteArray &damaged) {
        LosslessTurn::Outcome outcome;
        const QByteArray turned = LosslessTurn::turned(damaged, Turn::Left, true, &outcome);
        return outcome.done ? !turned.isEmpty() && turned.size() <= damaged.size() + 1024 * 1024
                            : turned.isEmpty() && !outcome.error.isEmpty();
    };
    for (qsizetype cut = 0; cut < bytes.size(); ++cut)
        QVERIFY2(check(bytes.first(cut)), qPrintable(QStringLiteral("cut at %1").arg(cut)));
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        QByteArray changed = bytes;
        changed[at] = char(changed[at] ^ (at % 2 ? 0xFF : 0x80));
        QVERIFY2(check(changed), qPrintable(QStringLiteral("byte %1 changed").arg(at)));
    }
}

QTEST_GUILESS_MAIN(TestTurnKeeps)
#include "tst_turnkeeps.moc"
