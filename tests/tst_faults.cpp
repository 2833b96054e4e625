#include <QAction>
#include <QElapsedTimer>
#include <QLabel>

#include "app/startup.h"
#include "files/imagefiles.h"
#include "files/losslessturn.h"
#include "image/pictureinfo.h"
#include "image/zoom.h"
#include "thumbs/threadimglisticon.h"
#include "windowfixture.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The file system misbehaving under the viewer: files that vanish, shrink or
// block, names that are not text, huge folders, and a user who never waits.
class TestFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configureImageReading(); }
    void init();

    void truncatedWhileShown();
    void deletedWhileThumbnailing();
    void fifoOnCommandLineIgnored();
    void readersNeverWaitOnASwappedInFifo_data();
    void readersNeverWaitOnASwappedInFifo();
    void nameNotValidUtf8();
    void folderOf100000Files();
    void stressOpenSwitchSortClose();

private:
    std::unique_ptr<QTemporaryDir> dir;
};

void TestFaults::init()
{
    TestSupport::failOnUnexpectedWarnings();
    TestSupport::resetSettings();
    dir = std::make_unique<QTemporaryDir>();
}

void TestFaults::truncatedWhileShown()
{
    const QString path = dir->filePath(QStringLiteral("photo.jpg"));
    TestSupport::makeImage(path, 640, 480, "jpeg");
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(&window);
    window.setImagePath(dir->path(), QString());
    QCOMPARE(p.pixmapSize(), QSize(640, 480));

    QFile file(path);
    QVERIFY(file.resize(file.size() / 3)); // a copy still in progress
    Q_EMIT p.viewArea->sig_zoomOut();      // redraw at 75 %
    // What was decoded is drawn, at the size of the whole picture.
    QTRY_COMPARE(p.pixmapSize(), QSize(480, 360));
    QCOMPARE(p.label->text(), QString());
    QVERIFY(file.resize(0));
    Q_EMIT p.viewArea->sig_zoomIn();
    QTRY_COMPARE(p.label->text(), QStringLiteral("Cannot read this file: it is empty"));
}

void TestFaults::deletedWhileThumbnailing()
{
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        paths.append(dir->filePath(QStringLiteral("%1.png").arg(i, 2, 10, QLatin1Char('0'))));
        TestSupport::makeImage(paths.last(), 1500, 1000);
    }
    QList<bool> empty;
    ThreadImgListIcon pipeline(paths, QSize(32, 32));
    connect(&pipeline, &ThreadImgListIcon::sig_icon, this,
            [&](const QString &, const QImage &icon) { empty.append(icon.isNull()); });
    const TestSupport::EmitCount finished(&pipeline, &ThreadImgListIcon::finished);
    pipeline.start();
    QVERIFY(QFile::remove(paths.last())); // long before the pipeline gets there
    QVERIFY(finished.waitFor(1, 60000));
    QCoreApplication::processEvents();
    QCOMPARE(empty.size(), paths.size());
    QVERIFY(!empty.first());
    QVERIFY(empty.last());
}

void TestFaults::fifoOnCommandLineIgnored()
{
    const QString fifo = dir->filePath(QStringLiteral("fifo.png"));
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    TestSupport::BlockingWatch watch(30000, TestSupport::fifoWriter(fifo));
    openCommandLinePath(&window, {fifo});
    window.openPath(fifo);
    QVERIFY(watch.finish()); // nothing opened it and waited for a writer
    QVERIFY(window.imageFiles().isEmpty());
}

void TestFaults::readersNeverWaitOnASwappedInFifo_data()
{
    QTest::addColumn<QString>("reader");
    QTest::newRow("the decoder") << "decoder";
    QTest::newRow("the date-taken reader") << "date taken";
    QTest::newRow("a turn") << "turn";
    QTest::newRow("the trim check of a turn") << "trim";
}

// Another program swaps a listed file and a FIFO, again and again, while a
// reader of listed files reads it: none waits on the FIFO (a reader that
// looks before it opens, or not at all, would wait for a writer for ever).
void TestFaults::readersNeverWaitOnASwappedInFifo()
{
    QFETCH(QString, reader);
    const QString path = dir->filePath(QStringLiteral("x.jpg"));
    const QString other = dir->filePath(QStringLiteral("y.jpg"));
    // A turn refuses what is no picture, so that it never writes over the name.
    if (reader == QLatin1String("turn")) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write("no picture") > 0);
    } else {
        TestSupport::makeImage(path, 64, 48, "jpeg");
    }
    QCOMPARE(::mkfifo(QFile::encodeName(other).constData(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        const QByteArray a = QFile::encodeName(path);
        const QByteArray b = QFile::encodeName(other);
        while (!done)
            if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
                ++swaps;
    });
    TestSupport::BlockingWatch watch(30000, [&] {
        TestSupport::fifoWriter(path)();
        TestSupport::fifoWriter(other)();
    });
    for (int round = 0; round < 200; ++round) {
        if (reader == QLatin1String("decoder"))
            loadImageFile(path);
        else if (reader == QLatin1String("date taken"))
            readDateTaken(path);
        else if (reader == QLatin1String("turn"))
            LosslessTurn::turnFile(path, LosslessTurn::Turn::Right, false);
        else
            LosslessTurn::wouldTrim(path, LosslessTurn::Turn::Right);
    }
    const bool returned = watch.finish();
    done = true;
    swapper.join();
    QVERIFY(returned);
    QVERIFY(swaps > 0);
}

void TestFaults::nameNotValidUtf8()
{
    TestSupport::makeImages(dir->path(), {"a.png"});
    const QByteArray raw = QFile::encodeName(dir->path()) + "/bad-\xff\xfe-name.png";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    QVERIFY(QFile::copy(dir->filePath(QStringLiteral("a.png")), dir->filePath(QStringLiteral("z.png"))));

    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    WindowParts p(&window);
    p.cmbList->setCurrentIndex(2);
    window.setImagePath(dir->path(), QString());
    // Qt cannot open it by name: left out, and said.
    QCOMPARE(window.imageFiles().size(), 2);
    for (int row = 0; row < window.imageFiles().size(); ++row)
        p.setCurrentRow(row);
    QVERIFY(QTest::qWaitFor([&] { return !window.thumbnails().pipeline(); }, 20000));
    const auto *notice = window.findChild<QLabel *>(QStringLiteral("lblNotice"));
    QVERIFY(notice && notice->isVisibleTo(&window));
    QVERIFY2(notice->text().startsWith(QStringLiteral("Names not listed: 1 "))
                 && notice->text().endsWith(dir->path()),
             qPrintable(notice->text()));
    QCOMPARE(::unlink(raw.constData()), 0); // QTemporaryDir cannot name it
}

// One folder of 100,000 files: the listing ends in reasonable time and holds
// about what the paths need.
void TestFaults::folderOf100000Files()
{
    const QString big = dir->filePath(QStringLiteral("big"));
    QVERIFY(QDir().mkpath(big));
    const QByteArray base = QFile::encodeName(big) + "/img";
    for (int i = 0; i < 100000; ++i) {
        const QByteArray name = base + QByteArray::number(i) + (i % 2 ? ".jpg" : ".txt");
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    QElapsedTimer timer;
    timer.start();
    const qint64 before = TestSupport::procStatusKb("VmRSS");
    QStringList files;
    QVERIFY(listDirectoryFiles(big, &files, true));
    QCOMPARE(files.size(), 100000);
    // About 100 bytes a path; far below a copy of the folder per entry.
    // AddressSanitizer keeps freed memory in quarantine (256 MB) on top, and
    // ThreadSanitizer shadows every byte.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    const qint64 boundKb = 384 * 1024;
#else
    const qint64 boundKb = 64 * 1024;
#endif
    QVERIFY2(TestSupport::procStatusKb("VmRSS") - before < boundKb, qPrintable(QString::number(TestSupport::procStatusKb("VmRSS") - before)));
    files.removeIf([](const QString &path) { return !isImageFile(path); });
    QCOMPARE(files.size(), 50000);
    QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));

    DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
    window.setImagePath(big, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!window.imageFileList().isListing(), 30000);
    QCOMPARE(window.imageFiles().size(), 50000);
    QCOMPARE(WindowParts(&window).rows(), 50000);
}

// A user who never waits for the thumbnails: 50 folders in a row, modes and
// sizes switched, sorted and closed mid-run. No thread of ours outlives the
// window, and the last folder's icons are all there, on their own rows.
void TestFaults::stressOpenSwitchSortClose()
{
    QStringList folders;
    for (int f = 0; f < 50; ++f) {
        folders.append(dir->filePath(QStringLiteral("f%1").arg(f)));
        QStringList names;
        for (int i = 0; i < 6; ++i)
            names.append(QStringLiteral("p%1.png").arg(10 - i));
        TestSupport::makeImages(folders.last(), names, QSize(300 + f, 200 + 3 * f));
    }
    {
        DlgImageList window(nullptr, SettingsStore::instance(), TestSupport::listingWaitMs);
        WindowParts p(&window);
        QAction *sortNumber = TestSupport::findAction(&window, QStringLiteral("Sort Number"));
        QVERIFY(sortNumber);
        p.cmbList->setCurrentIndex(1);
        for (int f = 0; f < folders.size(); ++f) {
            window.setImagePath(folders.at(f), QString());
            if (f % 3 == 0)
                p.cmbList->setCurrentIndex(f % 2 ? 1 : 2);
            if (f % 4 == 0)
                p.cmbIconSize->setCurrentIndex(f % 3);
            if (f % 5 == 0)
                sortNumber->trigger();
            if (f % 7 == 0)
                p.cmbList->setCurrentIndex(0);
            if (f % 7 == 1)
                p.cmbList->setCurrentIndex(2);
            QCoreApplication::processEvents();
        }
        p.cmbList->setCurrentIndex(1);
        sortNumber->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !window.thumbnails().pipeline(); }, 30000));
        QCoreApplication::processEvents();
        QCOMPARE(p.rows(), 6);
        const QSize expected = QSize(349, 347).scaled(p.list->iconSize(), Qt::KeepAspectRatio);
        for (int row = 0; row < 6; ++row) {
            QCOMPARE(window.imageFiles().at(row), folders.last() + QStringLiteral("/p%1.png").arg(5 + row));
            QCOMPARE(p.icon(row).availableSizes().value(0), expected);
        }
        // Close in the middle of a run: its workers are held before their
        // first pictures until the window is closed.
        const QString large = dir->filePath(QStringLiteral("large"));
        TestSupport::makeImages(large, {"1.png", "2.png", "3.png", "4.png", "5.png", "6.png"},
                                QSize(2400, 1600));
        {
            const DecodePriority::ViewDecode holding(&window.decodePriority());
            window.setImagePath(large, QString());
            QVERIFY(window.thumbnails().pipeline());
            QVERIFY(QTest::qWaitFor([] { return TestSupport::pipelineThreadCount() > 0; }, 30000));
        }
    }
    // wait() returns a moment before the system thread leaves /proc.
    QTRY_COMPARE_WITH_TIMEOUT(TestSupport::pipelineThreadCount(), 0, 1000);
}

QTEST_MAIN(TestFaults)
#include "tst_faults.moc"
