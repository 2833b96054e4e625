#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "files/imagefiles.h"
#include "files/keptoriginal.h"
#include "testsupport.h"

#include <atomic>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The originals kept for an undo: private files that give their bytes back
// and go with their last holder, in a folder that goes with its window. The
// cache they live in may be writable by another account: what the clean-up
// and the keeping touch is the user's own folder alone, whatever is put or
// swapped in beside it.
class TestKeptOriginal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void keptOnTheDisk();
    void cleanUpTouchesOnlyItsOwn_data();
    void cleanUpTouchesOnlyItsOwn();
    void linkSwappedInIsNeverFollowed();
    void rootNotTheUsersRefused_data();
    void rootNotTheUsersRefused();
    void rootOthersMayWriteIsMadePrivate();

private:
    // A process number of this machine that no process has now.
    static qint64 endedPid();
    // The user's photos, outside the cache: names a clean-up would take.
    void makePhotos();
    QMap<QString, QByteArray> photosNow() const;

    QString root;
    QString photos;
    QMap<QString, QByteArray> photosBefore;
    std::unique_ptr<QTemporaryDir> outside;
};

void TestKeptOriginal::init()
{
    TestSupport::failOnUnexpectedWarnings();
    root = KeptOriginal::rootPath();
    QDir(root).removeRecursively();
    QFile::remove(root);
    QVERIFY(QDir().mkpath(root));
    QVERIFY(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    outside = std::make_unique<QTemporaryDir>();
    makePhotos();
}

void TestKeptOriginal::cleanup()
{
    QFile::remove(root);
    QDir(root).removeRecursively();
}

qint64 TestKeptOriginal::endedPid()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    return child > 0 && ::waitpid(child, nullptr, 0) == child ? child : -1;
}

void TestKeptOriginal::makePhotos()
{
    photos = outside->filePath(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(photos + QStringLiteral("/original-album")));
    for (const QString &name : {QStringLiteral("original-1"), QStringLiteral("original-2.jpg"), QStringLiteral("IMG_0001.jpg"),
                                QStringLiteral("original-album/original-3")}) {
        QFile file(pathIn(photos, name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("photo " + name.toUtf8()) > 0);
    }
    photosBefore = photosNow();
}

QMap<QString, QByteArray> TestKeptOriginal::photosNow() const
{
    QMap<QString, QByteArray> now;
    for (const QString &name : {QStringLiteral("original-1"), QStringLiteral("original-2.jpg"), QStringLiteral("IMG_0001.jpg"),
                                QStringLiteral("original-album/original-3")})
        now.insert(name, TestSupport::fileBytes(pathIn(photos, name)));
    return now;
}

// Kept bytes come back whole; the file goes with its last holder and the
// folder with its window, while a record outliving it reads nothing.
void TestKeptOriginal::keptOnTheDisk()
{
    QString folderPath;
    std::shared_ptr<const KeptOriginal> outliving;
    {
        KeptOriginal::Folder folder;
        const auto place = folder.open();
        QString error;
        auto kept = KeptOriginal::keep(place, QByteArray("original bytes"), &error);
        QVERIFY2(kept, qPrintable(error));
        const QStringList folders = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QCOMPARE(folders.size(), 1);
        folderPath = pathIn(root, folders.first());
        QCOMPARE(QFileInfo(folderPath).permissions() & 0x0077, QFileDevice::Permissions());
        const QStringList files = QDir(folderPath).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(QFileInfo(pathIn(folderPath, files.first())).permissions() & 0x0077, QFileDevice::Permissions());
        QByteArray back;
        QVERIFY(kept->read(&back));
        QCOMPARE(back, QByteArray("original bytes"));
        kept.reset();
        QVERIFY(QDir(folderPath).entryList(QDir::Files).isEmpty());
        outliving = KeptOriginal::keep(place, QByteArray("x"), &error);
        QVERIFY(outliving);
    }
    QVERIFY(!QFileInfo::exists(folderPath));
    QByteArray gone;
    QVERIFY(!outliving->read(&gone));
}

void TestKeptOriginal::cleanUpTouchesOnlyItsOwn_data()
{
    QTest::addColumn<QString>("left");  // what an ended process's folder is
    QTest::addColumn<QString>("stays"); // what the clean-up must leave, below the root
    QTest::newRow("a link to the user's folder") << "link" << "kept-%1-link";
    QTest::newRow("links to the user's files inside") << "links inside" << "kept-%1-in/original-c/original-d";
    QTest::newRow("a folder others may write into") << "open" << "kept-%1-open/original-f";
    if (::geteuid() == 0)
        QTest::newRow("another account's folder") << "theirs" << "kept-%1-theirs/original-e";
}

// Folders left by ended processes go, as far as they are the user's own and
// hold files the program made; a link is removed as a link or left, never
// followed, and what is not the user's stays.
void TestKeptOriginal::cleanUpTouchesOnlyItsOwn()
{
    QFETCH(QString, left);
    QFETCH(QString, stays);
    const qint64 pid = endedPid();
    QVERIFY(pid > 0);
    const QString prefix = pathIn(root, QStringLiteral("kept-%1-").arg(pid));
    const auto makeFile = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("kept") == 4;
    };
    // An ordinary leftover beside it: its removal shows the clean-up ran.
    QVERIFY(QDir().mkdir(prefix + QStringLiteral("plain")) && makeFile(prefix + QStringLiteral("plain/original-g")));
    if (left == QLatin1String("link")) {
        QVERIFY(QFile::link(photos, prefix + QStringLiteral("link")));
    } else if (left == QLatin1String("links inside")) {
        const QString in = prefix + QStringLiteral("in");
        QVERIFY(QDir().mkpath(in + QStringLiteral("/original-c")) && makeFile(in + QStringLiteral("/original-c/original-d")));
        QVERIFY(::chmod(QFile::encodeName(in).constData(), 0700) == 0);
        QVERIFY(QFile::link(pathIn(photos, QStringLiteral("original-1")), in + QStringLiteral("/original-a")));
        QVERIFY(QFile::link(photos, in + QStringLiteral("/original-b")));
    } else if (left == QLatin1String("open")) {
        QVERIFY(QDir().mkdir(prefix + QStringLiteral("open")) && makeFile(prefix + QStringLiteral("open/original-f")));
        QVERIFY(::chmod(QFile::encodeName(prefix + QStringLiteral("open")).constData(), 0777) == 0);
    } else {
        const QString theirs = prefix + QStringLiteral("theirs");
        QVERIFY(QDir().mkdir(theirs) && makeFile(theirs + QStringLiteral("/original-e")));
        QVERIFY(::chown(QFile::encodeName(theirs + QStringLiteral("/original-e")).constData(), 65534, 65534) == 0);
        QVERIFY(::chown(QFile::encodeName(theirs).constData(), 65534, 65534) == 0);
    }
    KeptOriginal::Folder folder;
    QVERIFY(folder.open());
    QVERIFY(!QFileInfo::exists(prefix + QStringLiteral("plain")));
    const QString kept = pathIn(root, stays.arg(pid));
    QVERIFY2(QFileInfo::exists(kept) || QFileInfo(kept).isSymLink(), qPrintable(kept));
    QCOMPARE(photosNow(), photosBefore);
}

// Another account swaps, again and again, a leftover folder for a link to
// the user's photos (named as kept originals are) while windows open their
// folders and clean up: none of the photos goes.
void TestKeptOriginal::linkSwappedInIsNeverFollowed()
{
    const qint64 pid = endedPid();
    QVERIFY(pid > 0);
    const QByteArray target = QFile::encodeName(pathIn(root, QStringLiteral("kept-%1-swapped").arg(pid)));
    const QByteArray other = QFile::encodeName(outside->filePath(QStringLiteral("other")));
    std::atomic<bool> done{false};
    std::atomic<int> swaps{0};
    std::thread swapper([&] {
        struct stat info;
        while (!done) {
            // The leftover is made again once cleaned up, and changes places
            // with the link at once.
            if (::lstat(target.constData(), &info) != 0 && ::mkdir(target.constData(), 0700) == 0) {
                if (FILE *file = std::fopen((target + "/original-1").constData(), "w"))
                    std::fclose(file);
            }
            if (::lstat(other.constData(), &info) != 0)
                ::symlink(QFile::encodeName(photos).constData(), other.constData());
            if (::renameat2(AT_FDCWD, other.constData(), AT_FDCWD, target.constData(), RENAME_EXCHANGE) == 0)
                ++swaps;
        }
    });
    for (int round = 0; round < 300; ++round) {
        KeptOriginal::Folder folder;
        folder.open();
    }
    done = true;
    swapper.join();
    QVERIFY(swaps > 0);
    QCOMPARE(photosNow(), photosBefore);
}

void TestKeptOriginal::rootNotTheUsersRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a link to another folder") << "link";
    if (::geteuid() == 0)
        QTest::newRow("another account's folder") << "theirs";
}

// The root of the window folders is used only as the user's own folder
// itself: otherwise nothing is kept in it (and so no turn is made).
void TestKeptOriginal::rootNotTheUsersRefused()
{
    QFETCH(QString, kind);
    const QString elsewhere = outside->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(QDir(root).removeRecursively());
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, root));
    } else {
        QVERIFY(QDir().mkpath(root));
        QVERIFY(::chown(QFile::encodeName(root).constData(), 65534, 65534) == 0);
        QVERIFY(::chmod(QFile::encodeName(root).constData(), 0777) == 0);
    }
    KeptOriginal::Folder folder;
    QString error;
    QVERIFY(!KeptOriginal::keep(folder.open(), QByteArray("x"), &error));
    QVERIFY2(error.contains(QDir::toNativeSeparators(root)), qPrintable(error));
    QVERIFY(QDir(elsewhere).isEmpty());
    if (kind != QLatin1String("link"))
        QVERIFY(QDir(root).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
}

// The user's own root that others may write into (made under a permissive
// umask) is made private before anything is kept in it.
void TestKeptOriginal::rootOthersMayWriteIsMadePrivate()
{
    QVERIFY(::chmod(QFile::encodeName(root).constData(), 0777) == 0);
    KeptOriginal::Folder folder;
    QString error;
    QVERIFY2(KeptOriginal::keep(folder.open(), QByteArray("x"), &error), qPrintable(error));
    struct stat info;
    QVERIFY(::stat(QFile::encodeName(root).constData(), &info) == 0);
    QCOMPARE(info.st_mode & 022, 0u);
}

QTEST_GUILESS_MAIN(TestKeptOriginal)
#include "tst_keptoriginal.moc"
