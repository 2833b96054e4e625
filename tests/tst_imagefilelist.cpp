#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "imagelist/imagefilelist.h"
#include "imagelist/imagefiles.h"
#include "testsupport.h"

// The file list on its own: the walk off the GUI thread, its batches and how
// they keep the current file, stopping, and sorting while rows arrive.
class TestImageFileList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void smallTreeCompleteAtOnce();
    void largeTreeStreamsInWalkOrder();
    void namedFileComesFirstThenCurrent();
    void reopeningOrClearingStopsTheWalk();
    void sortWhileListingPlacesLaterRows_data();
    void sortWhileListingPlacesLaterRows();
    void systemFolderListsNothing();
    void pagingStopsAtTheEnds();

private:
    // Mirrors the rows a receiver of sig_changed shows.
    struct Mirror
    {
        explicit Mirror(ImageFileList *list)
        {
            QObject::connect(list, &ImageFileList::sig_changed, list, [this, list](const ListChange &change) {
                for (qsizetype i = change.removed.size() - 1; i >= 0; --i)
                    rows.removeAt(change.removed.at(i));
                for (const int row : change.inserted)
                    rows.insert(row, list->paths().at(row));
                ++changes;
            });
        }
        QStringList rows;
        int changes = 0;
    };

    QTemporaryDir tmp;
    // 3,050 empty image files in the root and 60 folders, and as many others
    QString big;
    QStringList bigListing;
};

void TestImageFileList::initTestCase()
{
    QVERIFY(tmp.isValid());
    big = tmp.filePath(QStringLiteral("big"));
    for (int f = 0; f < 60; ++f) {
        const QString folder = big + QStringLiteral("/f%1/g%2").arg(f % 7).arg(f);
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < 50; ++i) {
            for (const char *suffix : {".jpg", ".txt"}) {
                QFile file(folder + QStringLiteral("/i%1").arg(i) + QLatin1String(suffix));
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
    }
    // The walk lists these first; a sort puts them last.
    for (int i = 0; i < 50; ++i) {
        QFile file(big + QStringLiteral("/zz%1.png").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(listDirectoryFiles(big, &bigListing, true));
    bigListing.removeIf([](const QString &path) { return !isImageFile(path); });
    QCOMPARE(bigListing.size(), 3050);
}

void TestImageFileList::smallTreeCompleteAtOnce()
{
    const QString d = tmp.filePath(QStringLiteral("small"));
    QDir().mkpath(d + "/s");
    TestSupport::makeImage(d + "/b.png", 4, 4);
    TestSupport::makeImage(d + "/a.png", 4, 4);
    TestSupport::makeImage(d + "/s/c.png", 4, 4);
    ImageFileList list;
    QSignalSpy changes(&list, &ImageFileList::sig_changed);
    QVERIFY(list.open(d, d + "/b.png"));
    QVERIFY(!list.isListing());
    QCOMPARE(list.paths(), (QStringList{d + "/a.png", d + "/b.png", d + "/s/c.png"}));
    QCOMPARE(list.current(), 1);
    QCOMPARE(list.currentPath(), d + "/b.png");
    QCOMPARE(changes.count(), 0); // nothing arrives later
}

void TestImageFileList::largeTreeStreamsInWalkOrder()
{
    ImageFileList list;
    list.setListingBound(0);
    list.setBatchLimit(100);
    Mirror mirror(&list);
    QSignalSpy chosen(&list, &ImageFileList::sig_currentChosen);
    QVERIFY(!list.open(big, QString()));
    QVERIFY(list.isListing());
    QTRY_VERIFY_WITH_TIMEOUT(!list.isListing(), 20000);
    QCOMPARE(list.paths(), bigListing);
    QCOMPARE(mirror.rows, bigListing);
    QVERIFY(mirror.changes >= 30);
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(list.current(), 0);
}

// The named file is drawn before it is listed (currentPath gives it), and
// its row is current once it arrives; the rows before it stay in walk order.
void TestImageFileList::namedFileComesFirstThenCurrent()
{
    const QString named = bigListing.at(2500);
    ImageFileList list;
    list.setListingBound(0);
    QSignalSpy chosen(&list, &ImageFileList::sig_currentChosen);
    QVERIFY(!list.open(big, named));
    QCOMPARE(list.currentPath(), named);
    QCOMPARE(list.pendingFile(), named);
    QTRY_COMPARE_WITH_TIMEOUT(chosen.count(), 1, 20000);
    QCOMPARE(list.current(), 2500);
    QVERIFY(list.pendingFile().isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!list.isListing(), 20000);
    QCOMPARE(list.current(), 2500);
    QCOMPARE(chosen.count(), 1);
}

void TestImageFileList::reopeningOrClearingStopsTheWalk()
{
    const QString d = tmp.filePath(QStringLiteral("other"));
    QDir().mkpath(d);
    TestSupport::makeImage(d + "/only.png", 4, 4);
    ImageFileList list;
    list.setListingBound(0);
    QVERIFY(!list.open(big, QString()));
    list.setListingBound(1000);
    QVERIFY(list.open(d, QString()));
    QCOMPARE(list.paths(), QStringList{d + "/only.png"});
    QTest::qWait(200); // nothing of the first walk arrives later
    QCOMPARE(list.paths(), QStringList{d + "/only.png"});

    list.setListingBound(0);
    list.open(big, QString());
    QElapsedTimer timer;
    timer.start();
    list.clear();
    QVERIFY(timer.elapsed() < 1000);
    QVERIFY(!list.isListing());
    QVERIFY(list.paths().isEmpty());
}

void TestImageFileList::sortWhileListingPlacesLaterRows_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("ascii") << int(ImageFileList::Order::Ascii);
    QTest::newRow("number") << int(ImageFileList::Order::Number);
}

// A sort made while the walk runs puts every later row in its place, and the
// current file (the first row to arrive) stays current as rows arrive before
// it.
void TestImageFileList::sortWhileListingPlacesLaterRows()
{
    QFETCH(int, order);
    ImageFileList list;
    list.setListingBound(0);
    list.setBatchLimit(10);
    Mirror mirror(&list);
    QString chosen;
    connect(&list, &ImageFileList::sig_currentChosen, this, [&] { chosen = list.currentPath(); });
    QVERIFY(!list.open(big, QString()));
    list.sort(ImageFileList::Order(order));
    mirror.rows = list.paths();
    QTRY_VERIFY_WITH_TIMEOUT(!list.isListing(), 20000);
    QStringList expected = bigListing;
    if (order == int(ImageFileList::Order::Number))
        sortByNumber(&expected);
    else
        sortAscii(&expected);
    QCOMPARE(list.paths(), expected);
    QCOMPARE(mirror.rows, expected);
    QVERIFY2(chosen.contains(QLatin1String("/zz")), qPrintable(chosen));
    QCOMPARE(list.currentPath(), chosen);
    QVERIFY(list.current() > 0); // rows arrived before it
}

void TestImageFileList::systemFolderListsNothing()
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/mem")))
        QSKIP("no /proc here");
    ImageFileList list;
    list.open(QStringLiteral("/proc/self"), QStringLiteral("/proc/self/mem"));
    QTRY_VERIFY(!list.isListing());
    QVERIFY(list.isSystemFolder());
    QVERIFY(list.paths().isEmpty());
    QVERIFY(list.currentPath().isEmpty());
}

void TestImageFileList::pagingStopsAtTheEnds()
{
    const QString d = tmp.filePath(QStringLiteral("three"));
    QDir().mkpath(d);
    for (const char *name : {"1.png", "2.png", "3.png"})
        TestSupport::makeImage(d + '/' + name, 4, 4);
    ImageFileList list;
    QVERIFY(list.open(d, QString()));
    QVERIFY(!list.goPrev());
    QCOMPARE(list.current(), 0);
    QVERIFY(list.goNext());
    QVERIFY(list.goEnd());
    QCOMPARE(list.current(), 2);
    QVERIFY(!list.goNext());
    QCOMPARE(list.current(), 2);
    QVERIFY(list.goStart());
    QCOMPARE(list.current(), 0);
}

QTEST_MAIN(TestImageFileList)
#include "tst_imagefilelist.moc"
