#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "files/imagefiles.h"
#include "image/imageloader.h"
#include "image/picturemaker.h"
#include "image/picturepreloader.h"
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
    void draftsMadeWholeAhead();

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
    QTest::addColumn<bool>("draftAllowed");
    QTest::addColumn<Rendition>("rendition");
    const QSize raw(640, 480);
    const Rendition preview = Rendition::Preview;
    const Rendition developed = Rendition::Developed;
    QTest::newRow("fitted: the preview covers") << 1 << QSize(320, 240) << int(WITHIN_WH) << QSize(197, 148) << false
                                                << false << false << preview;
    QTest::newRow("100 %: developed") << 1 << QSize(320, 240) << int(R100) << raw << true << false << false << developed;
    QTest::newRow("50 %: the preview, whole") << 1 << QSize(320, 240) << int(R050) << QSize(320, 240) << false
                                              << false << false << preview;
    QTest::newRow("turned: the preview upright") << 6 << QSize(320, 240) << int(WITHIN_WH) << QSize(110, 146)
                                                 << false << false << false << preview;
    QTest::newRow("turned: developed upright") << 6 << QSize(320, 240) << int(R100) << raw.transposed() << true
                                               << false << false << developed;
    QTest::newRow("fitted, developing wanted") << 1 << QSize(320, 240) << int(WITHIN_WH) << QSize(197, 148) << true
                                               << true << false << developed;
    QTest::newRow("no preview: developed at half size") << 1 << QSize() << int(WITHIN_WH) << QSize(197, 148) << true
                                                        << false << false << developed;
    // A draft only where the whole raw is to be developed: at half size,
    // enlarged to the size shown.
    QTest::newRow("100 %, drafts allowed: a draft") << 1 << QSize(320, 240) << int(R100) << raw << true << false
                                                    << true << Rendition::Draft;
    QTest::newRow("turned, 100 %, drafts allowed: a draft upright") << 6 << QSize() << int(R100) << raw.transposed()
                                                                   << true << false << true << Rendition::Draft;
    QTest::newRow("half size serves, drafts allowed") << 1 << QSize() << int(WITHIN_WH) << QSize(197, 148) << true
                                                      << false << true << developed;
    QTest::newRow("the preview serves, drafts allowed") << 1 << QSize(320, 240) << int(WITHIN_WH) << QSize(197, 148)
                                                        << false << false << true << preview;
}

void TestRawPicture::previewOrDeveloped()
{
    QFETCH(int, orientation);
    QFETCH(QSize, preview);
    QFETCH(int, zoomType);
    QFETCH(QSize, shownSize);
    QFETCH(bool, developed);
    QFETCH(bool, developWanted);
    QFETCH(bool, draftAllowed);
    QFETCH(Rendition, rendition);
    const QString path = dir.filePath(QStringLiteral("shot.dng"));
    QVERIFY(DngWriter::write(path, QSize(640, 480), preview, orientation));
    ViewSettings settings;
    settings.zoomType = zoomType;
    settings.viewSize = QSize(200, 150);
    settings.developRaw = developWanted;
    const ViewPicture made = makeViewPicture(path, settings, nullptr, 0, draftAllowed);
    QVERIFY2(!made.image.isNull(), qPrintable(QStringLiteral("fault %1").arg(int(made.fault))));
    QCOMPARE(made.image.size(), shownSize);
    QCOMPARE(made.pictureSize, orientation == 6 ? QSize(480, 640) : QSize(640, 480));
    // Upright: the picture's top right is the raw's top right turned.
    const QImage &image = made.image;
    const QPoint topRight = orientation == 6 ? QPoint(image.width() * 3 / 4, image.height() * 3 / 4)
                                             : QPoint(image.width() * 3 / 4, image.height() / 4);
    QCOMPARE(shownAt(image, topRight), developed ? Shown::Developed : Shown::Preview);
    QCOMPARE(made.rendition, rendition);
}

// A raw developed whole is prepared as a draft first, handed out while the
// whole is made, and then the whole; a draft the view made and shows is made
// whole ahead of anything else. Each is made once.
void TestRawPicture::draftsMadeWholeAhead()
{
    const QString path = dir.filePath(QStringLiteral("undeveloped.dng"));
    QVERIFY(DngWriter::write(path, QSize(640, 480), QSize(), 1));
    ViewSettings settings;
    settings.zoomType = R100;
    settings.viewSize = QSize(200, 150);
    {
        PicturePreloader preloader;
        QList<Rendition> handedOut;
        connect(&preloader, &PicturePreloader::sig_prepared, this, [&] {
            ViewPicture made;
            if (preloader.take(path, settings, &made, false))
                handedOut.append(made.rendition);
        });
        preloader.prepare({path}, settings, true);
        QTRY_VERIFY(!handedOut.isEmpty() && handedOut.last() == Rendition::Developed);
        // The draft, when it was taken before the whole was made, came first.
        QVERIFY(handedOut.size() <= 2 && handedOut.count(Rendition::Developed) == 1);
        QCOMPARE(preloader.made(), 2);
        ViewPicture whole;
        QVERIFY(preloader.take(path, settings, &whole, true));
        QCOMPARE(whole.image.size(), QSize(640, 480));
    }
    PicturePreloader preloader;
    const ViewPicture draft = makeViewPicture(path, settings, nullptr, 0, true);
    QCOMPARE(draft.rendition, Rendition::Draft);
    preloader.setShown(path, settings, draft);
    ViewPicture shown;
    QVERIFY(preloader.take(path, settings, &shown, false));
    QTRY_VERIFY(preloader.take(path, settings, &shown, false) && shown.rendition == Rendition::Developed);
    QCOMPARE(preloader.made(), 1);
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
