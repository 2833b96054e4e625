#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include "thumbs/threadimglisticon.h"
#include "imagelist/imagefiles.h"
#include "imagelist/zoom.h"
#include "windowfixture.h"

// Broken and hostile images that no one here wrote: every file of Debian's
// gdk-pixbuf test corpus, under a suffix this viewer lists, is drawn at 100 %
// and fitted, and thumbnailed. Nothing may crash or hang.
//
// The image readers report damaged files as Qt warnings; those are expected
// here, so this suite does not fail on warnings.
class TestHostileImages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void drawEveryFile_data();
    void drawEveryFile();
    void thumbnailEveryFile();

private:
    QTemporaryDir folder;
    QStringList files;
};

// Copies the corpus into one folder, each file under a suffix the viewer
// lists: its own when listed, the nearest listed one for .tif and the
// portable anymaps, and .jpg for every other format (which must be refused).
void TestHostileImages::initTestCase()
{
    configureImageReading();
    const QString corpus = qEnvironmentVariable("TEMBRISK_CORPUS");
    if (corpus.isEmpty() || !QFileInfo(corpus).isDir())
        QFAIL("TEMBRISK_CORPUS names no folder; run scripts/fetch-corpus.sh");
    const QStringList listed{"jpg", "png", "jpeg", "gif", "bmp", "pbm", "pgm", "tiff", "xbm", "xpm"};
    const QStringList notImages{"conf", "test", "xmp", "icc", "md", "txt", "ref"};
    QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories);
    int n = 0;
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString suffix = info.suffix().toLower();
        if (notImages.contains(suffix))
            continue;
        if (suffix == "tif")
            suffix = "tiff";
        else if (suffix == "ppm" || suffix == "pnm")
            suffix = "pgm";
        else if (!listed.contains(suffix))
            suffix = "jpg";
        const QString copy = folder.filePath(QStringLiteral("%1-%2.%3")
                                                 .arg(n++, 4, 10, QLatin1Char('0'))
                                                 .arg(info.completeBaseName(), suffix));
        QVERIFY(QFile::copy(info.filePath(), copy));
        files.append(copy);
    }
    QVERIFY2(files.size() > 200, qPrintable(QString::number(files.size())));
    qInfo("%lld corpus files", qlonglong(files.size()));
}

void TestHostileImages::cleanupTestCase()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                qInfo("peak resident set: %s", line.mid(6).trimmed().constData());
}

void TestHostileImages::drawEveryFile_data()
{
    QTest::addColumn<int>("zoomType");
    QTest::newRow("100%") << int(R100);
    QTest::newRow("withinWxH") << int(WITHIN_WH);
    QTest::newRow("25%, rotated") << int(R025);
}

void TestHostileImages::drawEveryFile()
{
    QFETCH(int, zoomType);
    TestSupport::resetSettings();
    DlgImageList window;
    WindowParts p(&window);
    p.viewArea->resize(400, 300);
    p.cmbZoom->setCurrentIndex(zoomType - 1);
    if (zoomType == R025)
        p.cmbRot->setCurrentIndex(1);
    window.setImagePath(folder.path(), QString());
    QCOMPARE(window.imageFiles(), files);

    qint64 slowest = 0;
    QString slowestName;
    int shown = 0;
    for (int row = 0; row < files.size(); ++row) {
        QElapsedTimer timer;
        timer.start();
        p.list->setCurrentRow(row);
        const qint64 elapsed = timer.elapsed();
        QVERIFY2(elapsed < 20000, qPrintable(files.at(row)));
        if (elapsed > slowest) {
            slowest = elapsed;
            slowestName = fileNameOf(files.at(row));
        }
        shown += p.label->pixmap().isNull() ? 0 : 1;
        QVERIFY(!p.label->pixmap().isNull() || p.label->text().startsWith("Out of memory: "));
    }
    qInfo("%d of %lld drawn, the rest refused; slowest %lld ms (%s)", shown,
          qlonglong(files.size()), slowest, qPrintable(slowestName));
}

void TestHostileImages::thumbnailEveryFile()
{
    TestSupport::resetSettings();
    QElapsedTimer timer;
    timer.start();
    QStringList delivered;
    for (const TestSupport::IconDelivery &icon : TestSupport::runPipeline(files, QSize(64, 64), 300000))
        delivered.append(icon.path);
    QCOMPARE(delivered, files); // one icon per path, in order
    qInfo("thumbnailed in %lld ms", timer.elapsed());
}

QTEST_MAIN(TestHostileImages)
#include "tst_hostileimages.moc"
