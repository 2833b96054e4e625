#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "image/imageloader.h"
#include "testsupport.h"

#include <sys/stat.h>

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

private:
    QString write(const QString &name, const QByteArray &bytes);
    QTemporaryDir dir;
};

// A 1 x 1 GIF; Qt cannot write GIF.
const QByteArray tinyGif = QByteArray::fromHex(
    "47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

// PNG signature and a header chunk declaring `width` x `height`, nothing more.
QByteArray pngHeader(quint32 width, quint32 height)
{
    QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a0000000d49484452");
    for (quint32 v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.append(char((v >> shift) & 0xff));
    bytes.append(QByteArray::fromHex("0802000000"));
    bytes.append(QByteArray(4, '\0')); // CRC left wrong; the size comes first
    return bytes;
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
    // An 1 x 1 uncompressed TGA: a format some installed plug-in reads, but not ours.
    QTest::newRow("tga named .jpg")
        << QByteArray::fromHex("000002000000000000000000010001001800ff0000");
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
    QElapsedTimer timer;
    timer.start();
    QVERIFY(loadImageFile(path).isNull());
    QVERIFY2(timer.elapsed() < 2000, "refused from the header, before decoding");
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
    QCOMPARE(decoder.reduced(), image.size() != full);

    // Other formats decode whole.
    const QString png = dir.filePath(QStringLiteral("photo.png"));
    TestSupport::makeImage(png, full.width(), full.height(), "png");
    ImageDecoder pngDecoder(png);
    QCOMPARE(pngDecoder.read(atLeast).size(), full);
    QVERIFY(!pngDecoder.reduced());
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

QTEST_MAIN(TestImageLoader)
#include "tst_imageloader.moc"
