#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "files/imagefiles.h"
#include "image/imageloader.h"
#include "image/picturemaker.h"
#include "image/zoom.h"
#include "testsupport.h"
#include "tests/dngwriter.h"

// Camera RAW files: the camera's preview shown wherever it covers the size
// asked, the raw developed where it does not, both upright; hostile files
// bounded like every other format.
class TestRawPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void rawSuffixesListed();
    void previewOrDeveloped_data();
    void previewOrDeveloped();
    void hostileFilesBounded_data();
    void hostileFilesBounded();

private:
    QTemporaryDir dir;
};

namespace {

// Green at the top right: the preview's; blue: the developed raw's.
enum class Shown { Preview, Developed };

Shown shownAt(const QImage &image, const QPoint &at)
{
    const QColor colour = image.pixelColor(at);
    return colour.green() > colour.blue() ? Shown::Preview : Shown::Developed;
}

} // namespace

void TestRawPicture::rawSuffixesListed()
{
    for (const char *name : {"a.dng", "b.NEF", "c.cr3", "d.ARW", "e.raf", "f.orf", "g.rw2", "h.pef", "i.x3f"})
        QVERIFY2(isImageFile(QString::fromLatin1(name)), name);
    QVERIFY(!isImageFile(QStringLiteral("j.xmp")));
}

void TestRawPicture::previewOrDeveloped_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("preview");
    QTest::addColumn<int>("zoomType");
    QTest::addColumn<QSize>("shownSize");
    QTest::addColumn<bool>("developed");
    QTest::addColumn<bool>("developWanted");
    const QSize raw(640, 480);
    QTest::newRow("fitted: the preview covers") << 1 << QSize(320, 240) << int(WITHIN_WH) << QSize(197, 148) << false << false;
    QTest::newRow("100 %: developed") << 1 << QSize(320, 240) << int(R100) << raw << true << false;
    QTest::newRow("50 %: the preview, whole") << 1 << QSize(320, 240) << int(R050) << QSize(320, 240) << false << false;
    QTest::newRow("turned: the preview upright") << 6 << QSize(320, 240) << int(WITHIN_WH) << QSize(110, 146) << false << false;
    QTest::newRow("turned: developed upright") << 6 << QSize(320, 240) << int(R100) << raw.transposed() << true << false;
    QTest::newRow("fitted, developing wanted") << 1 << QSize(320, 240) << int(WITHIN_WH) << QSize(197, 148) << true
                                               << true;
    QTest::newRow("no preview: developed at half size") << 1 << QSize() << int(WITHIN_WH) << QSize(197, 148) << true << false;
}

void TestRawPicture::previewOrDeveloped()
{
    QFETCH(int, orientation);
    QFETCH(QSize, preview);
    QFETCH(int, zoomType);
    QFETCH(QSize, shownSize);
    QFETCH(bool, developed);
    QFETCH(bool, developWanted);
    const QString path = dir.filePath(QStringLiteral("shot.dng"));
    QVERIFY(DngWriter::write(path, QSize(640, 480), preview, orientation));
    ViewSettings settings;
    settings.zoomType = zoomType;
    settings.viewSize = QSize(200, 150);
    settings.developRaw = developWanted;
    const ViewPicture made = makeViewPicture(path, settings);
    QVERIFY2(!made.image.isNull(), qPrintable(QStringLiteral("fault %1").arg(int(made.fault))));
    QCOMPARE(made.image.size(), shownSize);
    QCOMPARE(made.pictureSize, orientation == 6 ? QSize(480, 640) : QSize(640, 480));
    // Upright: the picture's top right is the raw's top right turned.
    const QImage &image = made.image;
    const QPoint topRight = orientation == 6 ? QPoint(image.width() * 3 / 4, image.height() * 3 / 4)
                                             : QPoint(image.width() * 3 / 4, image.height() / 4);
    QCOMPARE(shownAt(image, topRight), developed ? Shown::Developed : Shown::Preview);
    QCOMPARE(made.rendition, developed ? Rendition::Developed : Rendition::Preview);
}

// Each refused, or shown no larger than the data it holds: a truncated raw
// is developed as far as it goes and its preview still serves; a raw
// declaring more than the budget is never developed (a TIFF reader may show
// its first picture, the preview).
void TestRawPicture::hostileFilesBounded_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("zoomType");
    QTest::addColumn<bool>("shown");
    QTest::newRow("truncated raw, fitted: the preview") << "truncated" << int(WITHIN_WH) << true;
    QTest::newRow("truncated raw, 100 %: what was read") << "truncated" << int(R100) << true;
    QTest::newRow("100,000 x 100,000 declared, fitted") << "huge" << int(WITHIN_WH) << false;
    QTest::newRow("100,000 x 100,000 declared, 100 %") << "huge" << int(R100) << false;
    QTest::newRow("raw data of another size than declared") << "mismatched" << int(R100) << false;
}

void TestRawPicture::hostileFilesBounded()
{
    QFETCH(QString, kind);
    QFETCH(int, zoomType);
    QFETCH(bool, shown);
    const QString path = dir.filePath(kind + QStringLiteral(".dng"));
    if (kind == QLatin1String("huge")) {
        QVERIFY(DngWriter::write(path, QSize(64, 48), QSize(64, 48), 1, QSize(100000, 100000)));
    } else if (kind == QLatin1String("mismatched")) {
        QVERIFY(DngWriter::write(path, QSize(64, 48), QSize(32, 24), 1, QSize(640, 480)));
    } else {
        QVERIFY(DngWriter::write(path, QSize(640, 480), QSize(320, 240)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.resize(file.size() / 2));
    }
    ViewSettings settings;
    settings.zoomType = zoomType;
    settings.viewSize = QSize(200, 150);
    const ViewPicture made = makeViewPicture(path, settings);
    if (shown)
        QVERIFY(!made.image.isNull());
    // Nothing larger than the data holds (640 x 480) is ever made.
    QVERIFY2(made.image.width() <= 640 && made.image.height() <= 480, qPrintable(QStringLiteral("%1 x %2")
             .arg(made.image.width()).arg(made.image.height())));
}

QTEST_GUILESS_MAIN(TestRawPicture)
#include "tst_rawpicture.moc"
