#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include "files/directorywalk.h"

#include "files/folderwatcher.h"
#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "exifwriter.h"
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
    void walkStopsAfterTheFolderInHand();
    void largeTreeStreamsInWalkOrder();
    void namedFileComesFirstThenCurrent();
    void reopeningOrClearingStopsTheWalk();
    void sortWhileListingPlacesLaterRows_data();
    void sortWhileListingPlacesLaterRows();
    void sortsByFacts_data();
    void sortsByFacts();
    void shuffleTakesEachFileOnce();
    void sortsByDateTaken_data();
    void sortsByDateTaken();
    void systemFolderListsNothing();
    void pagingStopsAtTheEnds();
    void followsTheDisk_data();
    void followsTheDisk();
    void burstComesInFewChanges();
    void removedCurrentGivesWay();
    void renamedCurrentIsFollowed_data();
    void renamedCurrentIsFollowed();
    void forgetAndAdoptAtOnce();
    void manyMovedWithinTheTreeAreOneChange();
    void growingFileWaits();
    void watchLimitStopsLiveUpdates();
    void goneFolderLeavesTheWatcherOpen();
    void folderMadeAgainIsFollowed();
    void movedFoldersStayFollowed_data();
    void movedFoldersStayFollowed();
    void stormIsTakenInTurns();
    void linksMadeLaterListNothingTwice();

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
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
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
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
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
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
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

// A stopped walk lists no more folders than the one in hand: of a tree of
// 400 folders, it has listed a few when it ends.
void TestImageFileList::walkStopsAfterTheFolderInHand()
{
    QTemporaryDir tree;
    for (int f = 0; f < 400; ++f)
        QVERIFY(QDir().mkpath(tree.filePath(QStringLiteral("d%1/e").arg(f))));
    DirectoryWalk walk(tree.path());
    walk.stop();
    QVERIFY(walk.waitForEnd(60000));
    const DirectoryWalk::Batch listed = walk.take(INT_MAX);
    QVERIFY(listed.ended);
    QVERIFY2(listed.folders.size() < 400, qPrintable(QString::number(listed.folders.size())));
}

void TestImageFileList::reopeningOrClearingStopsTheWalk()
{
    const QString d = tmp.filePath(QStringLiteral("other"));
    QDir().mkpath(d);
    TestSupport::makeImage(d + "/only.png", 4, 4);
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    list.setListingBound(0);
    QVERIFY(!list.open(big, QString()));
    list.setListingBound(1000);
    QVERIFY(list.open(d, QString()));
    QCOMPARE(list.paths(), QStringList{d + "/only.png"});
    QTest::qWait(200); // nothing of the first walk arrives later
    QCOMPARE(list.paths(), QStringList{d + "/only.png"});

    list.setListingBound(0);
    list.open(big, QString());
    list.clear();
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
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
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
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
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
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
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

namespace {

void write(const QString &path, const QByteArray &bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

void TestImageFileList::sortsByFacts_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<bool>("across");
    QTest::addColumn<QStringList>("expected");
    using O = ImageFileList::Order;
    const QStringList natural{"a/IMG1.jpg", "a/img2.png", "a/img10.png", "b/alpha.gif", "b/img3.png"};
    QTest::newRow("natural: numbers as numbers, case aside") << int(O::Natural) << false << false << natural;
    QStringList backwards = natural;
    std::reverse(backwards.begin(), backwards.end());
    QTest::newRow("natural, reversed") << int(O::Natural) << true << false << backwards;
    QTest::newRow("size, folder by folder") << int(O::Size) << false << false
                                            << QStringList{"a/img2.png", "a/IMG1.jpg", "a/img10.png", "b/img3.png", "b/alpha.gif"};
    QTest::newRow("size, across folders") << int(O::Size) << false << true
                                          << QStringList{"a/img2.png", "b/img3.png", "a/IMG1.jpg", "b/alpha.gif", "a/img10.png"};
    QTest::newRow("date modified") << int(O::Modified) << false << false
                                   << QStringList{"a/img10.png", "a/IMG1.jpg", "a/img2.png", "b/img3.png", "b/alpha.gif"};
    QTest::newRow("type, then name") << int(O::Type) << false << false << natural;
    QTest::newRow("ascii, reversed") << int(O::Ascii) << true << false
                                     << QStringList{"b/img3.png", "b/alpha.gif", "a/img2.png", "a/img10.png", "a/IMG1.jpg"};
}

// The sorts by what the files are: each folder's files together unless
// across folders, the first row current; a file that arrives later takes
// its place by the order in force.
void TestImageFileList::sortsByFacts()
{
    QFETCH(int, order);
    QFETCH(bool, reversed);
    QFETCH(bool, across);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    const QString d = folder.path() + QLatin1Char('/');
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    const struct
    {
        const char *name;
        int bytes;
        int seconds; // modified this long after the start
    } files[] = {{"a/img10.png", 500, 0}, {"a/img2.png", 100, 2}, {"a/IMG1.jpg", 300, 1},
                 {"b/alpha.gif", 400, 3}, {"b/img3.png", 200, 0}};
    for (const auto &file : files) {
        write(d + file.name, QByteArray(file.bytes, 'x'));
        QFile stamped(d + file.name);
        QVERIFY(stamped.open(QIODevice::ReadWrite));
        QVERIFY(stamped.setFileTime(start.addSecs(file.seconds), QFileDevice::FileModificationTime));
    }
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QVERIFY(list.open(folder.path(), d + "b/img3.png"));
    list.setReversed(reversed);
    list.setAcrossFolders(across);
    list.sort(ImageFileList::Order(order));
    QStringList shown;
    for (const QString &path : list.paths())
        shown.append(path.mid(d.size()));
    QCOMPARE(shown, expected);
    QCOMPARE(list.current(), 0);
}

void TestImageFileList::shuffleTakesEachFileOnce()
{
    QTemporaryDir folder;
    QStringList names;
    for (int i = 0; i < 200; ++i) {
        names.append(folder.filePath(QStringLiteral("p%1.png").arg(i, 3, 10, QLatin1Char('0'))));
        write(names.constLast());
    }
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QVERIFY(list.open(folder.path(), QString()));
    list.sort(ImageFileList::Order::Shuffle);
    QStringList shuffled = list.paths();
    QVERIFY(shuffled != names); // 200! orders: never the listed one by chance
    std::sort(shuffled.begin(), shuffled.end());
    QCOMPARE(shuffled, names);
    // A file that arrives later is listed once, somewhere.
    write(folder.filePath(QStringLiteral("late.png")));
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 201, 10000);
    QCOMPARE(list.paths().count(folder.filePath(QStringLiteral("late.png"))), 1);
}

void TestImageFileList::sortsByDateTaken_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::addColumn<bool>("across");
    QTest::addColumn<QString>("madeCurrent");
    QTest::addColumn<QStringList>("expected");
    const QStringList byFolder{"a/2.jpg", "a/3.jpg", "a/1.jpg", "b/4.jpg"};
    QTest::newRow("read at once") << true << false << QString() << byFolder;
    QTest::newRow("read at once, across folders") << true << true << QString()
                                                  << QStringList{"b/4.jpg", "a/2.jpg", "a/3.jpg", "a/1.jpg"};
    QTest::newRow("arriving later, the first row current") << false << false << QString() << byFolder;
    QTest::newRow("arriving later, another row made current") << false << false << "a/3.jpg" << byFolder;
}

// By the date the camera recorded, else the file's date; dates read in the
// background move the rows into place in changes a receiver can follow,
// the current file kept, or the first row while nothing else was made
// current. A file that arrives later takes its place by its date.
void TestImageFileList::sortsByDateTaken()
{
    QFETCH(bool, atOnce);
    QFETCH(bool, across);
    QFETCH(QString, madeCurrent);
    QFETCH(QStringList, expected);
    QTemporaryDir folder;
    const QString d = folder.path() + QLatin1Char('/');
    QVERIFY(QDir().mkpath(d + "a") && QDir().mkpath(d + "b"));
    QVERIFY(writeJpegWithExif(d + "a/1.jpg", {{"Exif.Photo.DateTimeOriginal", "2026:01:03 10:00:00"}}));
    QVERIFY(writeJpegWithExif(d + "a/2.jpg", {{"Exif.Photo.DateTimeOriginal", "2026:01:01 10:00:00"}}));
    QVERIFY(writeJpegWithExif(d + "a/3.jpg", {{"Exif.Image.Make", "no date taken"}}));
    QVERIFY(writeJpegWithExif(d + "b/4.jpg", {{"Exif.Photo.DateTimeOriginal", "2025:12:31 10:00:00"}}));
    QFile undated(d + "a/3.jpg");
    QVERIFY(undated.open(QIODevice::ReadWrite));
    QVERIFY(undated.setFileTime(QDateTime(QDate(2026, 1, 2), QTime(10, 0)), QFileDevice::FileModificationTime));
    undated.close();

    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QVERIFY(list.open(folder.path(), QString()));
    Mirror mirror(&list);
    mirror.rows = list.paths();
    int changes = 0;
    bool redrawn = false;
    connect(&list, &ImageFileList::sig_changed, &list, [&](const ListChange &change) {
        ++changes;
        redrawn = redrawn || change.redrawCurrent;
    });
    list.setAcrossFolders(across);
    if (!atOnce)
        list.setListingBound(0);
    list.sort(ImageFileList::Order::Taken);
    const auto shown = [&list, &d] {
        QStringList names;
        for (const QString &path : list.paths())
            names.append(path.mid(d.size()));
        return names;
    };
    if (atOnce) {
        QVERIFY(!list.isSorting());
        QCOMPARE(shown(), expected);
        QCOMPARE(list.current(), 0);
        QCOMPARE(changes, 0);
        return;
    }
    // Nothing read yet: by name, then into place.
    QCOMPARE(shown(), (QStringList{"a/1.jpg", "a/2.jpg", "a/3.jpg", "b/4.jpg"}));
    QVERIFY(list.isSorting());
    mirror.rows = list.paths();
    if (!madeCurrent.isEmpty())
        list.setCurrent(list.rowOf(d + madeCurrent));
    QTRY_VERIFY_WITH_TIMEOUT(!list.isSorting(), 20000);
    QCOMPARE(shown(), expected);
    QCOMPARE(mirror.rows, list.paths());
    QCOMPARE(list.currentPath(), d + (madeCurrent.isEmpty() ? expected.constFirst() : madeCurrent));
    // The first row changed under the view: it is drawn again.
    QCOMPARE(redrawn, madeCurrent.isEmpty());

    QVERIFY(writeJpegWithExif(d + "a/9.jpg", {{"Exif.Photo.DateTimeOriginal", "2025:06:01 10:00:00"}}));
    QTRY_COMPARE_WITH_TIMEOUT(list.paths().value(0), d + "a/9.jpg", 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!list.isSorting(), 20000);
    QCOMPARE(mirror.rows, list.paths());
}

void TestImageFileList::followsTheDisk_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("wholeFolders");
    const QList<std::pair<const char *, QStringList>> changes{
        {"add", {"a.png", "b.png", "bb.png", "s/c.png"}},
        {"remove", {"a.png", "s/c.png"}},
        {"rename", {"a.png", "z.png", "s/c.png"}},
        {"text", {"a.png", "b.png", "s/c.png"}},
        {"hidden", {"a.png", "b.png", "s/c.png"}},
        {"folder", {"a.png", "b.png", "s/c.png", "t/d.png", "t/u/e.png"}},
        {"rmdir", {"a.png", "b.png"}},
        {"mvdir", {"a.png", "b.png", "r/c.png"}},
    };
    // Where the watcher names no file (other systems, or lost events), the
    // folders are read again as a whole.
    for (const bool whole : {false, true})
        for (const auto &[change, expected] : changes)
            QTest::addRow("%s%s", change, whole ? ", folders read whole" : "") << change << expected << whole;
}

// Files and folders that come, go or change name show in the list within a
// second, where the walk would have put them.
void TestImageFileList::followsTheDisk()
{
    QFETCH(QString, change);
    QFETCH(QStringList, expected);
    QFETCH(bool, wholeFolders);
    QTemporaryDir folder;
    const QString d = folder.path();
    for (const char *name : {"a.png", "b.png", "s/c.png"})
        write(d + '/' + name);
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    Mirror mirror(&list);
    QVERIFY(list.open(d, QString()));
    mirror.rows = list.paths();

    if (change == QLatin1String("add")) {
        write(d + "/bb.png");
    } else if (change == QLatin1String("remove")) {
        QVERIFY(QFile::remove(d + "/b.png"));
    } else if (change == QLatin1String("rename")) {
        QVERIFY(QFile::rename(d + "/b.png", d + "/z.png"));
    } else if (change == QLatin1String("text")) {
        write(d + "/notes.txt");
    } else if (change == QLatin1String("hidden")) {
        write(d + "/.hidden.png");
        write(d + "/.cache/e.png");
    } else if (change == QLatin1String("folder")) {
        write(d + "/t/u/e.png");
        write(d + "/t/d.png");
    } else if (change == QLatin1String("rmdir")) {
        QVERIFY(QDir(d + "/s").removeRecursively());
    } else {
        QVERIFY(QDir(d).rename(QStringLiteral("s"), QStringLiteral("r")));
    }
    if (wholeFolders) {
        Q_EMIT list.folderWatcher().sig_changed(d, QString());
        Q_EMIT list.folderWatcher().sig_changed(d + "/s", QString());
    }
    QStringList paths;
    for (const QString &name : std::as_const(expected))
        paths.append(d + '/' + name);
    QTRY_COMPARE_WITH_TIMEOUT(list.paths(), paths, 1500);
    QCOMPARE(mirror.rows, paths);
    if (change == QLatin1String("folder")) {
        // The new folders are watched too.
        write(d + "/t/u/f.png");
        paths.append(d + "/t/u/f.png");
        QTRY_COMPARE_WITH_TIMEOUT(list.paths(), paths, 1500);
    }
}

// A thousand files copied in make a few changes, not one each.
void TestImageFileList::burstComesInFewChanges()
{
    QTemporaryDir folder;
    const QString d = folder.path();
    write(d + "/first.png");
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    Mirror mirror(&list);
    QVERIFY(list.open(d, QString()));
    mirror.rows = list.paths();
    for (int i = 0; i < 1000; ++i)
        write(d + QStringLiteral("/sub/n%1.png").arg(i, 4, 10, QLatin1Char('0')));
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 1001, 3000);
    QCOMPARE(mirror.rows, list.paths());
    QVERIFY2(mirror.changes <= 10, qPrintable(QString::number(mirror.changes)));
    QCOMPARE(list.paths().at(1), d + "/sub/n0000.png");
}

// The current file goes: the next one becomes current, or the previous one
// at the end; with none left there is no current row, and each time the
// change asks for the current row to be drawn again. A file written anew is
// named as such.
// The shown file renamed within the tree stays the current one under its new
// name, never giving way to another on the way; a file renamed out of the
// tree gives way as a deleted one does.
void TestImageFileList::renamedCurrentIsFollowed_data()
{
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("current"); // afterwards
    QTest::addColumn<int>("count");
    QTest::newRow("in its folder") << "z.png" << "z.png" << 4;
    QTest::newRow("into another folder") << "sub/b.png" << "sub/b.png" << 4;
    QTest::newRow("over another file") << "a.png" << "a.png" << 3;
    QTest::newRow("to no picture's name") << "b.txt" << "c.png" << 3;
}

void TestImageFileList::renamedCurrentIsFollowed()
{
    QFETCH(QString, to);
    QFETCH(QString, current);
    QFETCH(int, count);
    QTemporaryDir folder;
    const QString d = folder.path();
    for (const char *name : {"a.png", "b.png", "c.png", "sub/s.png"})
        write(d + '/' + name);
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QStringList shown;
    connect(&list, &ImageFileList::sig_changed, this, [&] { shown.append(list.currentPath()); });
    QVERIFY(list.open(d, d + "/b.png"));
    // One rename, replacing a file of that name as the system's rename does.
    QCOMPARE(std::rename(QFile::encodeName(d + "/b.png").constData(), QFile::encodeName(d + '/' + to).constData()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(list.currentPath(), d + '/' + current, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), count, 10000);
    QTest::qWait(500); // longer than the list waits to look again
    for (const QString &path : std::as_const(shown))
        QVERIFY2(path == d + '/' + current || path == d + "/b.png", qPrintable(path));
    QCOMPARE(list.rowOf(d + "/b.png"), -1);
}

void TestImageFileList::removedCurrentGivesWay()
{
    QTemporaryDir folder;
    const QString d = folder.path();
    for (const char *name : {"a.png", "b.png", "c.png"})
        write(d + '/' + name);
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QList<ListChange> changes;
    connect(&list, &ImageFileList::sig_changed, this, [&](const ListChange &change) { changes.append(change); });
    QVERIFY(list.open(d, d + "/b.png"));

    QVERIFY(QFile::remove(d + "/b.png"));
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 2, 1500);
    QCOMPARE(list.currentPath(), d + "/c.png");
    QVERIFY(changes.constLast().redrawCurrent);

    QVERIFY(QFile::remove(d + "/c.png"));
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 1, 1500);
    QCOMPARE(list.currentPath(), d + "/a.png");

    write(d + "/a.png", "rewritten");
    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 3, 1500);
    QCOMPARE(changes.constLast().rewritten, QList<int>{0});
    QVERIFY(changes.constLast().redrawCurrent);

    QVERIFY(QFile::remove(d + "/a.png"));
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 0, 1500);
    QCOMPARE(list.current(), -1);
    QVERIFY(changes.constLast().redrawCurrent);
}

// Hundreds of files moved by this program within the tree (and one out of
// it) change the list once: their rows leave and come back under their new
// paths in one change, and the current file stays current under its new one.
void TestImageFileList::manyMovedWithinTheTreeAreOneChange()
{
    QTemporaryDir folder;
    QTemporaryDir away;
    const QString d = folder.path();
    for (int i = 0; i < 300; ++i)
        write(d + QStringLiteral("/p%1.png").arg(i, 3, 10, QLatin1Char('0')));
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QVERIFY(list.open(d, d + "/p150.png"));
    QList<ListChange> changes;
    connect(&list, &ImageFileList::sig_changed, this, [&](const ListChange &change) { changes.append(change); });
    QVERIFY(QDir().mkdir(d + "/sub"));
    QList<QPair<QString, QString>> moved;
    for (int i = 0; i < 300; ++i) {
        const QString name = QStringLiteral("/p%1.png").arg(i, 3, 10, QLatin1Char('0'));
        const QString to = i == 299 ? away.path() + name : d + "/sub" + name;
        QVERIFY(QFile::rename(d + name, to));
        moved.append({d + name, to});
    }
    list.followRenames(moved);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.constFirst().removed.size(), 300);
    QCOMPARE(changes.constFirst().inserted.size(), 299);
    QCOMPARE(list.count(), 299);
    QCOMPARE(list.currentPath(), d + "/sub/p150.png");
    QCOMPARE(list.paths().constFirst(), d + "/sub/p000.png");
    QVERIFY(changes.constFirst().redrawCurrent);
}

// A file this program moves away or back changes its row at once; the
// watcher's news of it a moment later changes nothing more, unless the file
// is written anew.
void TestImageFileList::forgetAndAdoptAtOnce()
{
    QTemporaryDir folder;
    QTemporaryDir away;
    const QString d = folder.path();
    for (const char *name : {"a.png", "b.png", "c.png"})
        write(d + '/' + name);
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QList<ListChange> changes;
    connect(&list, &ImageFileList::sig_changed, this, [&](const ListChange &change) { changes.append(change); });
    QVERIFY(list.open(d, d + "/b.png"));
    const QString b = d + "/b.png";

    QVERIFY(QFile::rename(b, away.filePath(QStringLiteral("b.png"))));
    list.forget(b);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes.constLast().removed, QList<int>{1});
    QCOMPARE(list.currentPath(), d + "/c.png");
    QVERIFY(!list.adopt(d + "/a.png"));        // listed already
    QVERIFY(!list.adopt(away.filePath(QStringLiteral("b.png")))); // not in the tree

    QVERIFY(QFile::rename(away.filePath(QStringLiteral("b.png")), b));
    QVERIFY(list.adopt(b));
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes.constLast().inserted, QList<int>{1});
    QCOMPARE(list.currentPath(), b);
    QTest::qWait(1200); // the watcher's looks are over
    QCOMPARE(changes.size(), 2);

    write(b, "rewritten");
    QTRY_COMPARE_WITH_TIMEOUT(changes.size(), 3, 1500);
    QCOMPARE(changes.constLast().rewritten, QList<int>{1});

    // Written anew by this program and said so: drawn again at once, and
    // the watcher's news of it is no second change.
    write(b, "turned");
    list.noteRewritten({b, away.filePath(QStringLiteral("elsewhere.png"))});
    QCOMPARE(changes.size(), 4);
    QCOMPARE(changes.constLast().rewritten, QList<int>{1});
    QVERIFY(changes.constLast().redrawCurrent);
    QTest::qWait(1200);
    QCOMPARE(changes.size(), 4);
}

// A file that is still growing is not listed (and so not decoded) until its
// size has stopped changing.
void TestImageFileList::growingFileWaits()
{
    QTemporaryDir folder;
    const QString d = folder.path();
    write(d + "/a.png");
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QVERIFY(list.open(d, QString()));
    QFile growing(d + "/big.png");
    QVERIFY(growing.open(QIODevice::WriteOnly));
    for (int i = 0; i < 10; ++i) {
        growing.write(QByteArray(4096, 'x'));
        growing.flush();
        QTest::qWait(100);
        QCOMPARE(list.count(), 1);
    }
    growing.close();
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 2, 1500);
}

// Beyond the watch limit the list is still complete, the folders beyond it
// are no longer followed, and one line on standard error says so.
void TestImageFileList::watchLimitStopsLiveUpdates()
{
    QTemporaryDir folder;
    const QString d = folder.path();
    for (const char *name : {"a.png", "s1/b.png", "s2/c.png", "s3/d.png"})
        write(d + '/' + name);
    QTemporaryFile errors;
    QVERIFY(errors.open());
    const int savedStderr = ::dup(2);
    ::dup2(errors.handle(), 2);
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    list.folderWatcher().setLimit(2);
    QVERIFY(list.open(d, QString()));
    std::fflush(stderr);
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    QCOMPARE(list.count(), 4);
    QVERIFY(errors.seek(0)); // the offset is shared with the duplicated descriptor
    const QList<QByteArray> lines = errors.readAll().split('\n');
    QCOMPARE(lines.size(), 2); // one line, and the end
    QVERIFY2(lines.first().contains("2 folders"), lines.first().constData());

    write(d + "/s3/e.png"); // beyond the limit
    write(d + "/s1/f.png"); // watched
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 5, 1500);
    QTest::qWait(500);
    QVERIFY(list.paths().contains(d + "/s1/f.png"));
    QCOMPARE(list.count(), 5);
}

// A folder that cannot be watched because it is gone says nothing about the
// others: only the limit makes the watcher full.
void TestImageFileList::goneFolderLeavesTheWatcherOpen()
{
    QTemporaryDir folder;
    const QString d = folder.path();
    QVERIFY(QDir().mkpath(d + "/a") && QDir().mkpath(d + "/b"));
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    FolderWatcher &watcher = list.folderWatcher();
    watcher.setLimit(2);
    QVERIFY(!watcher.watch(d + "/gone"));
    QVERIFY(!watcher.isFull());
    QVERIFY(watcher.watch(d + "/a"));
    QVERIFY(!watcher.isFull());
    QVERIFY(watcher.watch(d + "/b"));
    QVERIFY(watcher.isFull());
    QVERIFY(!watcher.watch(d));
}

// A folder removed and made again at once under its name (faster than the
// list settles) is listed and followed anew: its old watch ended with it.
void TestImageFileList::folderMadeAgainIsFollowed()
{
    QTemporaryDir folder;
    const QString d = folder.path();
    write(d + "/a/old.png");
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QVERIFY(list.open(d, QString()));
    QCOMPARE(list.paths(), QStringList{d + "/a/old.png"});
    QVERIFY(QDir(d + "/a").removeRecursively());
    QVERIFY(QDir().mkpath(d + "/a"));
    write(d + "/a/new.png");
    QTRY_COMPARE_WITH_TIMEOUT(list.paths(), QStringList{d + "/a/new.png"}, 5000);
    write(d + "/a/later.png");
    QTRY_COMPARE_WITH_TIMEOUT(list.count(), 2, 5000);
}

// The rows of a fresh open of `d`: what the list must end equal to.
QStringList listedAfresh(const QString &d)
{
    ImageFileList fresh(nullptr, TestSupport::listingWaitMs);
    fresh.open(d, QString());
    return fresh.paths();
}

void TestImageFileList::movedFoldersStayFollowed_data()
{
    QTest::addColumn<QString>("move");
    QTest::newRow("renamed") << "renamed";
    QTest::newRow("two swapped") << "swapped";
    QTest::newRow("moved into another folder") << "moved";
}

// Folders renamed, swapped or moved within the tree are listed under their
// new names and followed there: files added to them come, files deleted go.
void TestImageFileList::movedFoldersStayFollowed()
{
    QFETCH(QString, move);
    QTemporaryDir folder;
    const QString d = folder.path();
    for (const char *name : {"A/a.png", "A/sub/a2.png", "B/b.png", "C/c.png"})
        write(d + '/' + name);
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    Mirror mirror(&list);
    QVERIFY(list.open(d, QString()));
    mirror.rows = list.paths();

    QDir root(d);
    QString moved; // where A is now
    if (move == QLatin1String("renamed")) {
        QVERIFY(root.rename(QStringLiteral("A"), QStringLiteral("A2")));
        moved = d + "/A2";
    } else if (move == QLatin1String("swapped")) {
        QVERIFY(root.rename(QStringLiteral("A"), QStringLiteral("T")));
        QVERIFY(root.rename(QStringLiteral("B"), QStringLiteral("A")));
        QVERIFY(root.rename(QStringLiteral("T"), QStringLiteral("B")));
        moved = d + "/B";
    } else {
        QVERIFY(root.rename(QStringLiteral("A"), QStringLiteral("C/A")));
        moved = d + "/C/A";
    }
    QTRY_COMPARE_WITH_TIMEOUT(list.paths(), listedAfresh(d), 5000);

    // Every folder is followed under its new name.
    write(moved + "/new.png");
    write(moved + "/sub/new2.png");
    QVERIFY(QFile::remove(moved + "/a.png"));
    QVERIFY(QFile::remove(moved + "/sub/a2.png"));
    QTRY_VERIFY_WITH_TIMEOUT(list.paths().contains(moved + "/sub/new2.png"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(list.paths(), listedAfresh(d), 5000);
    QCOMPARE(mirror.rows, list.paths());
}

// A storm of changes (every file rewritten, then files added and removed
// with every folder to be read again, as after lost events) is taken in
// turns of a bounded size, and the list ends equal to the disk.
void TestImageFileList::stormIsTakenInTurns()
{
    QTemporaryDir folder;
    const QString d = folder.path();
    constexpr int folders = 40, perFolder = 25, limit = 50;
    for (int f = 0; f < folders; ++f)
        for (int i = 0; i < perFolder; ++i)
            write(d + QStringLiteral("/f%1/i%2.png").arg(f, 2, 10, QLatin1Char('0')).arg(i, 2, 10, QLatin1Char('0')));
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    list.setChangeBatchLimit(limit);
    QVERIFY(list.open(d, QString()));
    QCOMPARE(list.count(), folders * perFolder);
    Mirror mirror(&list);
    mirror.rows = list.paths();
    int largest = 0, rewritten = 0;
    connect(&list, &ImageFileList::sig_changed, this, [&](const ListChange &change) {
        largest = std::max(largest, int(change.removed.size() + change.inserted.size() + change.rewritten.size()));
        rewritten += int(change.rewritten.size());
    });

    const QStringList all = list.paths();
    for (const QString &path : all)
        write(path, "rewritten");
    QTRY_VERIFY_WITH_TIMEOUT(rewritten >= all.size(), 20000);

    for (int f = 0; f < folders; ++f) {
        const QString sub = d + QStringLiteral("/f%1").arg(f, 2, 10, QLatin1Char('0'));
        QVERIFY(QFile::remove(sub + "/i00.png"));
        write(sub + "/new.png");
        Q_EMIT list.folderWatcher().sig_changed(sub, QString());
    }
    QTRY_COMPARE_WITH_TIMEOUT(list.paths(), listedAfresh(d), 20000);
    QCOMPARE(mirror.rows, list.paths());
    // A turn stops taking folders once it has looked at `limit` entries.
    QVERIFY2(largest < limit + perFolder + 2, qPrintable(QString::number(largest)));
}

// Links made in the open tree are taken as at opening: a second way into a
// listed folder, or back up to the tree, lists nothing twice.
void TestImageFileList::linksMadeLaterListNothingTwice()
{
    QTemporaryDir folder;
    const QString d = folder.path();
    write(d + "/A/a.png");
    ImageFileList list(nullptr, TestSupport::listingWaitMs);
    QVERIFY(list.open(d, QString()));
    QVERIFY(QFile::link(d + "/A", d + "/L"));
    write(d + "/N/n.png");
    QVERIFY(QFile::link(d, d + "/N/up"));
    const QStringList expected{d + "/A/a.png", d + "/N/n.png"};
    QCOMPARE(listedAfresh(d), expected);
    QTRY_COMPARE_WITH_TIMEOUT(list.paths(), expected, 5000);
    QTest::qWait(500); // walks still running would bring more
    QCOMPARE(list.paths(), expected);
}

QTEST_GUILESS_MAIN(TestImageFileList)
#include "tst_imagefilelist.moc"
