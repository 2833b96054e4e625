#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>

#include "image/imageloader.h"
#include "settings/settingsstore.h"
#include "testsupport.h"
#include "thumbs/iconschedule.h"
#include "thumbs/threadimglisticon.h"


// The thumbnail pipeline on its own: order, sizes, failures, stops, speed.
class TestThreadImgListIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { configureImageReading(); }
    void init();

    void iconsInListOrder();
    void emptyListGivesOneEmptyIcon();
    void reducedDecodeKeepsIconSize();
    void stopRightAfterStart();
    void stopWhileProducerWaits();
    void priority_data();
    void priority();
    void noIdleGapBetweenIcons();
    void waitsWhileTheViewDecodes();
    void destructorStopsRunningPipeline();
    void schedule_data();
    void schedule();
    void listOrderWithEveryWorker();
    void visibleRowsFirst();
    void stopBelongsToOnePipeline();
    void stopEndsTheRunMidway();
    void skippedRowsAreNotMade();

private:
    // `count` PNGs of `size`, named by their index, in list order.
    QStringList makePngs(int count, QSize size);
    static QStringList pathsOf(const QList<TestSupport::IconDelivery> &delivered);

    std::unique_ptr<QTemporaryDir> dir;
};

void TestThreadImgListIcon::init()
{
    TestSupport::failOnUnexpectedWarnings();
    SettingsStore::instance().restoreDefaults();
    dir = std::make_unique<QTemporaryDir>();
}

QStringList TestThreadImgListIcon::makePngs(int count, QSize size)
{
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        paths.append(dir->filePath(QStringLiteral("%1.png").arg(i)));
        TestSupport::makeImage(paths.last(), size.width(), size.height());
    }
    return paths;
}

QStringList TestThreadImgListIcon::pathsOf(const QList<TestSupport::IconDelivery> &delivered)
{
    QStringList paths;
    for (const TestSupport::IconDelivery &icon : delivered)
        paths.append(icon.path);
    return paths;
}

void TestThreadImgListIcon::iconsInListOrder()
{
    const QString d = dir->path();
    TestSupport::makeImage(d + "/wide.png", 400, 100);
    TestSupport::makeImage(d + "/small.png", 10, 20);
    TestSupport::makeImage(d + "/photo.jpg", 300, 200, "jpeg");
    QFile text(d + "/text.png");
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("not an image");
    text.close();

    const QStringList paths{d + "/wide.png", d + "/text.png", d + "/missing.png", d + "/small.png",
                            d + "/photo.jpg"};
    const QList<TestSupport::IconDelivery> delivered = TestSupport::runPipeline(paths, QSize(64, 64));
    QCOMPARE(delivered.size(), paths.size());
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(delivered.at(i).path, paths.at(i));
    QCOMPARE(delivered.at(0).size, QSize(64, 16));
    QCOMPARE(delivered.at(1).size, QSize());   // not an image: an empty icon, and on
    QCOMPARE(delivered.at(2).size, QSize());
    QCOMPARE(delivered.at(3).size, QSize(32, 64)); // enlarged to fit
    QCOMPARE(delivered.at(4).size, QSize(64, 42)); // 42.7 truncated, as QSize::scaled does
}

// JPEGs are decoded at a reduced scale; each icon must still have exactly
// the size that scaling the whole image would give.
void TestThreadImgListIcon::reducedDecodeKeepsIconSize()
{
    const QList<QSize> sizes{{4000, 3000}, {1001, 333}, {333, 1001}, {257, 255}, {1024, 17},
                             {130, 129}, {64, 64}};
    QStringList paths;
    for (const QSize &size : sizes) {
        paths.append(dir->filePath(QStringLiteral("%1x%2.jpg").arg(size.width()).arg(size.height())));
        TestSupport::makeImage(paths.last(), size.width(), size.height(), "jpeg");
    }
    const QList<TestSupport::IconDelivery> delivered = TestSupport::runPipeline(paths, QSize(128, 128));
    QCOMPARE(delivered.size(), sizes.size());
    for (int i = 0; i < sizes.size(); ++i)
        QCOMPARE(delivered.at(i).size,
                 QImage(paths.at(i)).scaled(128, 128, Qt::KeepAspectRatio, Qt::FastTransformation).size());
}

void TestThreadImgListIcon::emptyListGivesOneEmptyIcon()
{
    const QList<TestSupport::IconDelivery> delivered = TestSupport::runPipeline({}, QSize(32, 32));
    QCOMPARE(delivered.size(), 1);
    QCOMPARE(delivered.first().path, QString());
    QCOMPARE(delivered.first().size, QSize());
}

void TestThreadImgListIcon::stopRightAfterStart()
{
    QStringList paths;
    for (int i = 0; i < 20; ++i) {
        paths.append(dir->filePath(QStringLiteral("%1.png").arg(i)));
        TestSupport::makeImage(paths.last(), 200, 200);
    }
    int icons = 0;
    ThreadImgListIcon pipeline(paths, QSize(32, 32));
    connect(&pipeline, &ThreadImgListIcon::sig_icon, this, [&] { ++icons; });
    const TestSupport::EmitCount finished(&pipeline, &ThreadImgListIcon::finished);
    pipeline.slotStop(); // before its thread has even begun
    pipeline.start();
    QVERIFY(finished.waitFor(1, 5000));
    QCoreApplication::processEvents();
    QCOMPARE(icons, 0);
}

// The consumer is busy with a large image while the producer holds the next
// path and waits for the slot; a stop then ends both, and nothing more comes.
void TestThreadImgListIcon::stopWhileProducerWaits()
{
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        paths.append(dir->filePath(QStringLiteral("%1.png").arg(i)));
        TestSupport::makeImage(paths.last(), 2000, 2000);
    }
    ThreadImgListIcon pipeline(paths, QSize(32, 32));
    const TestSupport::EmitCount icons(&pipeline, &ThreadImgListIcon::sig_icon);
    const TestSupport::EmitCount finished(&pipeline, &ThreadImgListIcon::finished);
    pipeline.start();
    QVERIFY(icons.waitFor(1, 10000));
    pipeline.slotStop();
    const int atStop = icons.count();
    QVERIFY(pipeline.wait(QDeadlineTimer(60000)));
    // The image in hand is finished, the rest are not started: one icon at
    // most comes after the stop, where a pipeline deaf to it would still
    // make every one.
    QCOMPARE(finished.count(), 1);
    QVERIFY2(icons.count() <= atStop + 1, "at most the icon being emitted at the stop");
    QVERIFY(icons.count() < paths.size());
}

void TestThreadImgListIcon::priority_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("priority");
    QTest::newRow("default 2") << 2 << int(QThread::LowPriority);
    QTest::newRow("0 idle") << 0 << int(QThread::IdlePriority);
    QTest::newRow("6 time critical") << 6 << int(QThread::TimeCriticalPriority);
    QTest::newRow("7 inherits") << 7 << int(QThread::InheritPriority);
    QTest::newRow("9 falls back") << 9 << int(QThread::LowPriority);
    QTest::newRow("-1 falls back") << -1 << int(QThread::LowPriority);
}

void TestThreadImgListIcon::priority()
{
    QFETCH(int, setting);
    QFETCH(int, priority);
    QCOMPARE(int(ThreadImgListIcon::stagePriority(setting)), priority);

    // Read from the store when the pipeline is made; its workers run at it.
    SettingsStore store;
    store.setInt(THREAD_PRIORITY, setting);
    const QStringList paths = makePngs(2, QSize(8, 8));
    ThreadImgListIcon pipeline(paths, QSize(32, 32), 1.0, store);
    QCOMPARE(int(pipeline.priority()), priority);
    std::mutex seenMutex;
    QList<int> seen;
    connect(&pipeline, &ThreadImgListIcon::sig_icon, &pipeline, [&] {
        const std::lock_guard<std::mutex> lock(seenMutex);
        seen.append(int(QThread::currentThread()->priority()));
    }, Qt::DirectConnection);
    const TestSupport::EmitCount finished(&pipeline, &ThreadImgListIcon::finished);
    pipeline.start();
    QVERIFY(finished.waitFor(1, 60000));
    const std::lock_guard<std::mutex> lock(seenMutex);
    QCOMPARE(seen, QList<int>(2, priority));
}

// Thumbnails must follow each other at decoding speed: a design that idles
// 200 ms between two hand-overs needs over 10 s for these 50.
void TestThreadImgListIcon::noIdleGapBetweenIcons()
{
    QStringList paths;
    for (int i = 0; i < 50; ++i) {
        paths.append(dir->filePath(QStringLiteral("%1.png").arg(i)));
        TestSupport::makeImage(paths.last(), 16, 16);
    }
    QElapsedTimer timer;
    timer.start();
    ThreadImgListIcon pipeline(paths, QSize(32, 32));
    const TestSupport::EmitCount icons(&pipeline, &ThreadImgListIcon::sig_icon);
    pipeline.start();
    QVERIFY(icons.waitFor(50, 20000));
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
}

void TestThreadImgListIcon::destructorStopsRunningPipeline()
{
    QStringList paths;
    for (int i = 0; i < 10; ++i) {
        paths.append(dir->filePath(QStringLiteral("%1.png").arg(i)));
        TestSupport::makeImage(paths.last(), 1500, 1500);
    }
    auto pipeline = std::make_unique<ThreadImgListIcon>(paths, QSize(32, 32));
    pipeline->start();
    QTRY_VERIFY(TestSupport::pipelineThreadCount() > 0);
    QVERIFY(pipeline->isRunning());
    pipeline.reset(); // must neither crash nor leave a thread behind
    // wait() returns a moment before the system thread leaves /proc.
    QTRY_COMPARE(TestSupport::pipelineThreadCount(), 0);
}

void TestThreadImgListIcon::schedule_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("hint"); // first, last, rows taken before it, reach
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<QList<int>>("done"); // marked before anything is taken
    QTest::newRow("no hint: list order") << 5 << QList<int>{} << QList<int>{0, 1, 2, 3, 4} << QList<int>{};
    QTest::newRow("visible first, then outward, below first")
        << 8 << QList<int>{3, 4, 0} << QList<int>{3, 4, 5, 2, 6, 1, 7, 0} << QList<int>{};
    QTest::newRow("at the top: the rest below in order")
        << 5 << QList<int>{0, 1, 0} << QList<int>{0, 1, 2, 3, 4} << QList<int>{};
    QTest::newRow("at the end: the rest above, nearest first")
        << 5 << QList<int>{3, 4, 0} << QList<int>{3, 4, 2, 1, 0} << QList<int>{};
    QTest::newRow("rows taken before the hint are not given again")
        << 6 << QList<int>{1, 2, 2} << QList<int>{0, 1, 2, 3, 4, 5} << QList<int>{};
    QTest::newRow("a range past the end is clamped")
        << 4 << QList<int>{2, 99, 0} << QList<int>{2, 3, 1, 0} << QList<int>{};
    QTest::newRow("an empty range is ignored") << 3 << QList<int>{2, 1, 0} << QList<int>{0, 1, 2} << QList<int>{};
    QTest::newRow("empty list") << 0 << QList<int>{0, 0, 0} << QList<int>{} << QList<int>{};
    QTest::newRow("within reach only")
        << 10 << QList<int>{4, 5, 0, 1} << QList<int>{4, 5, 6, 3} << QList<int>{};
    QTest::newRow("rows done already are not given")
        << 6 << QList<int>{} << QList<int>{0, 2, 5} << QList<int>{1, 3, 4};
    QTest::newRow("done rows, then a hint")
        << 6 << QList<int>{2, 2, 0} << QList<int>{2, 4, 1, 0} << QList<int>{3, 5};
}

void TestThreadImgListIcon::schedule()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, hint);
    QFETCH(QList<int>, order);
    QFETCH(QList<int>, done);
    IconSchedule schedule(rows);
    for (const int row : done)
        schedule.markDone(row);
    QList<int> taken;
    if (!hint.isEmpty()) {
        for (int i = 0; i < hint.at(2); ++i)
            taken.append(schedule.take());
        schedule.setVisible(hint.at(0), hint.at(1), hint.value(3, -1));
    }
    for (int row = schedule.take(); row >= 0; row = schedule.take())
        taken.append(row);
    QCOMPARE(taken, order);
    QCOMPARE(schedule.remaining(), rows - int(order.size() + done.size()));
}

// Large and tiny images alternate, so the workers finish out of order; the
// icons must still leave in list order.
void TestThreadImgListIcon::listOrderWithEveryWorker()
{
    QStringList paths = makePngs(24, QSize(8, 8));
    for (int i = 0; i < paths.size(); i += 2)
        TestSupport::makeImage(paths.at(i), 1200, 1200);
    QCOMPARE(pathsOf(TestSupport::runPipeline(paths, QSize(32, 32))), paths);
}

// After a hint, the visible rows come first and the rest follows outward.
void TestThreadImgListIcon::visibleRowsFirst()
{
    const QStringList paths = makePngs(120, QSize(64, 48));
    int workers = 0;
    const QStringList delivered =
        pathsOf(TestSupport::runPipeline(paths, QSize(32, 32), 20000, [&](ThreadImgListIcon &pipeline) {
            pipeline.setVisibleRows(90, 99);
            pipeline.setWorkerLimit(3); // the same bounds whatever the machine's cores
            workers = pipeline.workerCount();
        }));
    QCOMPARE(workers, 3);
    QCOMPARE(delivered.size(), paths.size());
    // The visible rows are taken first; the workers finish in any order, so
    // at most one row per worker is still in hand when another row is done.
    const QStringList visible = paths.mid(90, 10);
    for (const QString &path : delivered.mid(0, 10 - workers))
        QVERIFY2(visible.contains(path), qPrintable(path));
    // Near rows before far ones: the visible ones long before the list's
    // ends, but for a row in the hands of a worker that the system held up
    // while the others went on (at most one per worker but the last).
    QStringList late;
    for (const QString &path : visible)
        if (delivered.indexOf(path) > delivered.indexOf(paths.at(0))
            || delivered.indexOf(path) > delivered.indexOf(paths.at(119)))
            late.append(path);
    QVERIFY2(late.size() <= workers - 1, qPrintable(late.join(QLatin1Char(' '))));
}

// A stop in the middle of a run: the workers finish the images in hand and
// make no more.
void TestThreadImgListIcon::stopEndsTheRunMidway()
{
    const QStringList paths = makePngs(30, QSize(1500, 1500));
    ThreadImgListIcon pipeline(paths, QSize(32, 32));
    pipeline.setWorkerLimit(2);
    const TestSupport::EmitCount icons(&pipeline, &ThreadImgListIcon::sig_icon);
    const TestSupport::EmitCount finished(&pipeline, &ThreadImgListIcon::finished);
    pipeline.start();
    QVERIFY(icons.waitFor(1, 60000));
    pipeline.slotStop();
    const int atStop = icons.count();
    QVERIFY(finished.waitFor(1, 60000));
    // One icon per worker may have been in hand, and one being emitted.
    QVERIFY2(icons.count() <= atStop + 3, qPrintable(QStringLiteral("%1 then %2").arg(atStop).arg(icons.count())));
    QVERIFY(icons.count() < paths.size());
}

// A stop is one pipeline's: making or stopping another one changes nothing.
void TestThreadImgListIcon::stopBelongsToOnePipeline()
{
    const QStringList paths = makePngs(6, QSize(40, 30));
    ThreadImgListIcon stopped(paths, QSize(32, 32));
    stopped.slotStop();
    ThreadImgListIcon other(paths, QSize(32, 32)); // must not clear the stop above
    other.slotStop();
    const TestSupport::EmitCount stoppedIcons(&stopped, &ThreadImgListIcon::sig_icon);
    const TestSupport::EmitCount stoppedEnd(&stopped, &ThreadImgListIcon::finished);
    stopped.start();
    QVERIFY(stoppedEnd.waitFor(1, 10000));
    QCOMPARE(stoppedIcons.count(), 0);

    const QList<TestSupport::IconDelivery> delivered = TestSupport::runPipeline(paths, QSize(32, 32));
    QCOMPARE(delivered.size(), paths.size()); // the others' stops are not this one's
}

// Rows whose icons exist are left out, and do not hold the list order back.
void TestThreadImgListIcon::skippedRowsAreNotMade()
{
    const QStringList paths = makePngs(6, QSize(40, 30));
    const QStringList delivered = pathsOf(TestSupport::runPipeline(
        paths, QSize(32, 32), 10000,
        [](ThreadImgListIcon &pipeline) { pipeline.skipRows({true, false, false, true}); }));
    QCOMPARE(delivered, (QStringList{paths.at(1), paths.at(2), paths.at(4), paths.at(5)}));
}

// The view's pictures go first: no worker begins an icon while the view is
// decoding, and all of them go on when it is done.
void TestThreadImgListIcon::waitsWhileTheViewDecodes()
{
    const QStringList paths = makePngs(6, QSize(50, 40));
    DecodePriority priority;
    auto viewDecoding = std::make_unique<DecodePriority::ViewDecode>(&priority);
    ThreadImgListIcon pipeline(paths, QSize(32, 32));
    pipeline.setDecodePriority(&priority);
    int icons = 0;
    connect(&pipeline, &ThreadImgListIcon::sig_icon, this, [&icons] { ++icons; });
    pipeline.start();
    QTest::qWait(300);
    QCOMPARE(icons, 0);
    viewDecoding.reset();
    QTRY_COMPARE(icons, 6);
}

QTEST_GUILESS_MAIN(TestThreadImgListIcon)
#include "tst_threadimglisticon.moc"
