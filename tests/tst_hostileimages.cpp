#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QSettings>

#include "thumbs/threadimglisticon.h"
#include "files/imagefiles.h"
#include "image/gifframes.h"
#include "image/zoom.h"
#include "windowfixture.h"

// Broken and hostile images that no one here wrote: every file of Debian's
// gdk-pixbuf test corpus, under a suffix this viewer lists, is drawn at 100 %
// and fitted, and thumbnailed. Nothing may crash or hang, and each file must
// come out as tests/hostile-outcomes.tsv says: drawn at a given size, or
// refused with a given message. After a deliberate change to what the
// decoder accepts, run this test with TEMBRISK_RECORD_OUTCOMES=FILE to write
// the new table, and review its difference before committing it.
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
    void ownReadersMatchReferences();
    void gifMatchesTheSuite();

private:
    QTemporaryDir folder;
    QStringList files;
    QHash<QString, QString> corpusName; // copy -> path inside the corpus
    QHash<QString, QStringList> expected; // path inside the corpus -> outcome per zoom row
    QHash<QString, QStringList> seen;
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
        corpusName.insert(copy, QDir(corpus).relativeFilePath(info.filePath()));
    }
    for (const QByteArray &line :
         TestSupport::fileBytes(QStringLiteral(TEMBRISK_SOURCE_DIR "/tests/hostile-outcomes.tsv")).split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
        if (fields.size() > 1 && !line.startsWith('#'))
            expected.insert(fields.first(), fields.mid(1));
    }
    QVERIFY2(files.size() > 200, qPrintable(QString::number(files.size())));
    qInfo("%lld corpus files", qlonglong(files.size()));
}

void TestHostileImages::cleanupTestCase()
{
    const QString record = qEnvironmentVariable("TEMBRISK_RECORD_OUTCOMES");
    if (!record.isEmpty()) {
        QStringList lines;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            lines.append(it.key() + QLatin1Char('\t') + it.value().join(QLatin1Char('\t')));
        lines.sort();
        lines.prepend(QStringLiteral("# file in the corpus\tat 100 %\tfitted\tat 25 %, turned 90"));
        QFile out(record);
        if (out.open(QIODevice::WriteOnly))
            out.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        qInfo("outcomes written to %s", qPrintable(record));
    }
    qInfo("peak resident set: %lld kB", TestSupport::procStatusKb("VmHWM"));
}

void TestHostileImages::drawEveryFile_data()
{
    QTest::addColumn<int>("zoomType");
    QTest::addColumn<int>("column"); // of the outcome table
    QTest::newRow("100%") << int(R100) << 0;
    QTest::newRow("withinWxH") << int(WITHIN_WH) << 1;
    QTest::newRow("25%, rotated") << int(R025) << 2;
}

void TestHostileImages::drawEveryFile()
{
    QFETCH(int, zoomType);
    QFETCH(int, column);
    TestSupport::resetSettings();
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(&window);
    p.viewArea->resize(400, 300);
    p.cmbZoom->setCurrentIndex(zoomType - 1);
    if (zoomType == R025)
        p.cmbRot->setCurrentIndex(1);
    // A row chosen in the list is drawn when its picture is made, off the
    // GUI thread.
    QString drawn;
    connect(&window.pictures(), &PictureFeed::sig_shown, this, [&drawn](const QString &path) { drawn = path; });
    window.setImagePath(folder.path(), QString());
    QCOMPARE(window.imageFiles(), files);

    qint64 slowest = 0;
    QString slowestName;
    int shown = 0;
    QStringList outcomes; // per row: the pixmap's size, or the text shown instead
    for (int row = 0; row < files.size(); ++row) {
        QElapsedTimer timer;
        timer.start();
        p.setCurrentRow(row);
        QVERIFY2(QTest::qWaitFor([&] { return drawn == files.at(row); }, 20000), qPrintable(files.at(row)));
        const qint64 elapsed = timer.elapsed();
        if (elapsed > slowest) {
            slowest = elapsed;
            slowestName = fileNameOf(files.at(row));
        }
        shown += p.label->pixmap().isNull() ? 0 : 1;
        const QSize size = p.pixmapSize();
        const QSize parts = p.partsSize();
        outcomes.append(size.isValid()    ? QStringLiteral("%1x%2").arg(size.width()).arg(size.height())
                            : parts.isValid() ? QStringLiteral("in parts %1x%2").arg(parts.width()).arg(parts.height())
                                              : p.label->text());
    }
    // Compared as a whole, so that one run names every file that changed.
    QStringList differences;
    for (int row = 0; row < files.size(); ++row) {
        const QString name = corpusName.value(files.at(row));
        seen[name].append(outcomes.at(row));
        const QString want = expected.value(name).value(column, QStringLiteral("(not in the table)"));
        if (outcomes.at(row) != want)
            differences.append(name + QStringLiteral(": ") + outcomes.at(row) + QStringLiteral(", expected ") + want);
    }
    if (qEnvironmentVariableIsEmpty("TEMBRISK_RECORD_OUTCOMES"))
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QLatin1Char('\n'))));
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

// The corpus holds TGA files in every layout, and a BMP whose colours are
// in bit fields, each with the picture it must give beside it.
void TestHostileImages::ownReadersMatchReferences()
{
    const QString corpus = qEnvironmentVariable("TEMBRISK_CORPUS");
    QDirIterator it(corpus, {QStringLiteral("*.tga"), QStringLiteral("*.bmp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    int compared = 0;
    while (it.hasNext()) {
        const QString tga = it.next();
        const QImage reference(tga + QStringLiteral(".ref.png"));
        if (reference.isNull())
            continue;
        const QImage decoded = loadImageFile(tga);
        QVERIFY2(decoded.size() == reference.size(), qPrintable(tga));
        for (int y = 0; y < reference.height(); ++y)
            for (int x = 0; x < reference.width(); ++x) {
                const QRgb want = reference.pixel(x, y), got = decoded.pixel(x, y);
                // Fully transparent pixels may carry any colour.
                if (qAlpha(want) != 0 || qAlpha(got) != 0)
                    QVERIFY2(want == got, qPrintable(QStringLiteral("%1 at %2,%3: %4 instead of %5")
                                                         .arg(tga).arg(x).arg(y).arg(got, 8, 16).arg(want, 8, 16)));
            }
        ++compared;
    }
    QVERIFY(compared >= 20);
}

// The corpus's GIF test suite: each test's frames, delays and loop count as
// its description gives them, or no frame where it expects none.
void TestHostileImages::gifMatchesTheSuite()
{
    const QDir suite(qEnvironmentVariable("TEMBRISK_CORPUS") + QStringLiteral("/gif-test-suite"));
    QFile list(suite.filePath(QStringLiteral("TESTS")));
    QVERIFY(list.open(QIODevice::ReadOnly));
    // Where this reader and the suite part: the codes of "max-codes" (the
    // code table full, no clear code) are refused by giflib; indices past
    // the colour table are drawn black, as browsers do; a frame after plain
    // text is drawn.
    const QStringList differ{QStringLiteral("max-codes"), QStringLiteral("invalid-colors"),
                             QStringLiteral("plain-text")};
    int compared = 0;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QString name = QString::fromLatin1(line.trimmed());
        if (name.isEmpty() || name.startsWith(QLatin1Char('#')) || differ.contains(name))
            continue;
        const QSettings conf(suite.filePath(name + QStringLiteral(".conf")), QSettings::IniFormat);
        QStringList frames = conf.value(QStringLiteral("config/frames")).toStringList();
        frames.removeAll(QString());
        const QByteArray bytes = TestSupport::fileBytes(suite.filePath(name + QStringLiteral(".gif")));
        const QSize canvas = GifFrames::canvasSizeOf(bytes);
        QImage frame;
        int delay = 0;
        if (frames.isEmpty()) {
            QVERIFY2(!canvas.isValid() || !GifFrames(bytes, canvas).next(&frame, &delay), qPrintable(name));
            continue;
        }
        const QSize size(conf.value(QStringLiteral("config/width")).toInt(),
                         conf.value(QStringLiteral("config/height")).toInt());
        QVERIFY2(canvas == size, qPrintable(name));
        GifFrames gif(bytes, canvas);
        for (const QString &each : frames) {
            const QString what = name + QLatin1Char(' ') + each;
            QVERIFY2(gif.next(&frame, &delay), qPrintable(what));
            QCOMPARE(delay, conf.value(each + QStringLiteral("/delay"), 0).toInt() * 10);
            const QByteArray want = TestSupport::fileBytes(suite.filePath(conf.value(each + QStringLiteral("/pixels")).toString()));
            QCOMPARE(want.size(), qsizetype(size.width()) * size.height() * 4);
            const QImage got = frame.convertToFormat(QImage::Format_RGBA8888);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x) {
                    const uchar *a = got.constScanLine(y) + 4 * x;
                    const uchar *b = reinterpret_cast<const uchar *>(want.constData()) + 4 * (y * size.width() + x);
                    // Fully transparent pixels may carry any colour.
                    if (a[3] != 0 || b[3] != 0)
                        QVERIFY2(std::memcmp(a, b, 4) == 0, qPrintable(QStringLiteral("%1 at %2,%3").arg(what).arg(x).arg(y)));
                }
        }
        QVERIFY2(!gif.next(&frame, &delay), qPrintable(name));
        // GIF87a has no loop extension; the suite plays such files for ever.
        if (conf.value(QStringLiteral("config/force-animation")).toString() != QLatin1String("yes")) {
            const QString loops = conf.value(QStringLiteral("config/loop-count")).toString();
            QCOMPARE(gif.loopCount(), loops == QLatin1String("infinite") ? -1 : loops.toInt());
        }
        ++compared;
    }
    QVERIFY(compared >= 50);
}

QTEST_MAIN(TestHostileImages)
#include "tst_hostileimages.moc"
