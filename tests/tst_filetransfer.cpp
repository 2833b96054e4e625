#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "files/filetransfer.h"
#include "testsupport.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Moving and copying into folders: never over another file, a copy whole
// and checked before it takes its name, the source whole whatever stops the
// transfer on the way.
class TestFileTransfer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void movesAndCopies_data();
    void movesAndCopies();
    void refusals_data();
    void refusals();
    void acrossFileSystems();
    void stagedManyAtOnce();
    void movedIntoItsOwnFolderStays();
    void interruptedCopyLeavesTheSourceWhole();
    void fullTargetLeavesNothing();
    void sourceWrittenDuringTheCopy_data();
    void sourceWrittenDuringTheCopy();
    void sourceWrittenOnceCopiedKeepsBoth();
    void folderSwappedDuringTheCopyKeepsNothing();

private:
    // A folder on another file system than `into`; empty (the test skipped)
    // where there is none.
    QString otherFileSystem(QTemporaryDir *other);
    QString write(const QString &path, const QByteArray &bytes);
    QStringList namesIn(const QString &folder) const;

    std::unique_ptr<QTemporaryDir> dir;
    QString from;
    QString into;
};

void TestFileTransfer::init()
{
    TestSupport::failOnUnexpectedWarnings();
    dir = std::make_unique<QTemporaryDir>();
    from = dir->filePath(QStringLiteral("from"));
    into = dir->filePath(QStringLiteral("into"));
    QVERIFY(QDir().mkpath(from) && QDir().mkpath(into));
}

QString TestFileTransfer::write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QStringList TestFileTransfer::namesIn(const QString &folder) const
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

void TestFileTransfer::movesAndCopies_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QStringList>("takenBefore");
    QTest::addColumn<QString>("expected"); // empty: skipped
    QTest::newRow("move") << "a.jpg" << false << false << QStringList() << "a.jpg";
    QTest::newRow("copy") << "a.jpg" << true << false << QStringList() << "a.jpg";
    QTest::newRow("move, the name taken: numbered") << "a.jpg" << false << false << QStringList{"a.jpg"} << "a (2).jpg";
    QTest::newRow("copy, numbers taken too") << "a.jpg" << true << false << QStringList{"a.jpg", "a (2).jpg"} << "a (3).jpg";
    QTest::newRow("move, the name taken: skipped") << "a.jpg" << false << true << QStringList{"a.jpg"} << "";
    QTest::newRow("a name without a suffix") << "a" << false << false << QStringList{"a"} << "a (2)";
    QTest::newRow("a hidden file's dot is no suffix") << ".a" << true << false << QStringList{".a"} << ".a (2)";
}

// The file arrives whole under its name (or the next free one) with its
// date, and a move leaves nothing behind; a skipped file and the files
// there are left as they were.
void TestFileTransfer::movesAndCopies()
{
    QFETCH(QString, name);
    QFETCH(bool, copy);
    QFETCH(bool, skip);
    QFETCH(QStringList, takenBefore);
    QFETCH(QString, expected);
    const QByteArray bytes = QByteArray("picture bytes ").repeated(1000);
    const QString source = write(pathIn(from, name), bytes);
    QVERIFY(!source.isEmpty());
    const QDateTime stamp(QDate(2024, 5, 1), QTime(12, 0));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    for (const QString &other : std::as_const(takenBefore))
        QVERIFY(!write(pathIn(into, other), "there before").isEmpty());

    const FileTransfer::Outcome outcome =
        FileTransfer::transfer(source, into, copy ? FileTransfer::Kind::Copy : FileTransfer::Kind::Move,
                               skip ? FileTransfer::Clash::Skip : FileTransfer::Clash::Number);
    for (const QString &other : std::as_const(takenBefore))
        QCOMPARE(TestSupport::fileBytes(pathIn(into, other)), QByteArray("there before"));
    if (expected.isEmpty()) {
        QCOMPARE(outcome.status, FileTransfer::Outcome::Skipped);
        QCOMPARE(TestSupport::fileBytes(source), bytes);
        QCOMPARE(namesIn(into), takenBefore);
        return;
    }
    QCOMPARE(outcome.status, FileTransfer::Outcome::Done);
    QCOMPARE(outcome.target, pathIn(into, expected));
    QCOMPARE(TestSupport::fileBytes(outcome.target), bytes);
    QCOMPARE(QFileInfo(outcome.target).lastModified(), stamp);
    QCOMPARE(QFileInfo::exists(source), copy);
    QStringList names = takenBefore;
    names.append(expected);
    names.sort();
    QCOMPARE(namesIn(into), names); // no temporary file left
}

void TestFileTransfer::refusals_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("asOrdinaryUser");
    QTest::newRow("no such file") << "from/missing.jpg" << "into" << false;
    QTest::newRow("no such folder") << "from/a.jpg" << "missing" << false;
    QTest::newRow("the folder is a file") << "from/a.jpg" << "from/b.jpg" << false;
    QTest::newRow("a folder, not a file") << "from/sub" << "into" << false;
    QTest::newRow("a folder not ours to write") << "from/a.jpg" << "locked" << true;
}

// Refused with a reason, and nothing changes anywhere.
void TestFileTransfer::refusals()
{
    QFETCH(QString, source);
    QFETCH(QString, folder);
    QFETCH(bool, asOrdinaryUser);
    QVERIFY(!write(from + "/a.jpg", "a").isEmpty() && !write(from + "/b.jpg", "b").isEmpty());
    QVERIFY(QDir().mkpath(from + "/sub") && QDir().mkpath(dir->filePath("locked")));
    QVERIFY(QFile::setPermissions(dir->filePath("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner
                                                              | QFileDevice::ReadOther | QFileDevice::ExeOther));
    QVERIFY(QFile::setPermissions(from, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                           | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const auto refused = [&] {
        for (const FileTransfer::Kind kind : {FileTransfer::Kind::Move, FileTransfer::Kind::Copy}) {
            const FileTransfer::Outcome outcome = FileTransfer::transfer(dir->filePath(source), dir->filePath(folder),
                                                                         kind, FileTransfer::Clash::Number);
            if (outcome.status != FileTransfer::Outcome::Failed || outcome.error.isEmpty())
                return false;
        }
        return true;
    };
    QVERIFY(asOrdinaryUser ? TestSupport::trueAsOrdinaryUser(refused) : refused());
    QCOMPARE(namesIn(from), (QStringList{"a.jpg", "b.jpg"}));
    QCOMPARE(TestSupport::fileBytes(from + "/a.jpg"), QByteArray("a"));
    QVERIFY(namesIn(into).isEmpty());
    QVERIFY(namesIn(dir->filePath("locked")).isEmpty());
}

// A move to another file system copies, checks and only then removes the
// source; the copy keeps the file's date and permissions.
void TestFileTransfer::acrossFileSystems()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/tst_filetransfer-XXXXXX"));
    struct stat here, there;
    if (!other.isValid() || ::stat(QFile::encodeName(into).constData(), &here) != 0
        || ::stat(QFile::encodeName(other.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        QSKIP("no second file system here");
    const QByteArray bytes(3 * 1024 * 1024 + 7, 'p');
    const QString source = write(from + "/a.jpg", bytes);
    QVERIFY(QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    const QDateTime stamp(QDate(2024, 5, 1), QTime(12, 0));
    {
        QFile file(source);
        QVERIFY(file.open(QIODevice::ReadWrite) && file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    qint64 reported = 0;
    const FileTransfer::Outcome outcome = FileTransfer::transfer(
        source, other.path(), FileTransfer::Kind::Move, FileTransfer::Clash::Number, [&](qint64 copied) { reported = copied; });
    QCOMPARE(outcome.status, FileTransfer::Outcome::Done);
    QCOMPARE(reported, qint64(bytes.size()));
    QVERIFY(!QFileInfo::exists(source));
    QCOMPARE(TestSupport::fileBytes(outcome.target), bytes);
    QCOMPARE(QFileInfo(outcome.target).lastModified(), stamp);
    QCOMPARE(QFileInfo(outcome.target).permissions() & 0x7077, // owner, group, others
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    QCOMPARE(namesIn(other.path()), QStringList{"a.jpg"});
}

// Many copies staged, then settled with one flush: each whole under its
// name, a taken name numbered as it was when settled; a staging dropped
// unsettled leaves nothing.
void TestFileTransfer::stagedManyAtOnce()
{
    QStringList sources;
    for (int i = 0; i < 20; ++i)
        sources.append(write(from + QStringLiteral("/p%1.jpg").arg(i), QByteArray(1000 + i, char('a' + i % 26))));
    {
        FileTransfer::Staging staging;
        for (const QString &source : std::as_const(sources))
            QCOMPARE(staging.stageInto(source, into, FileTransfer::Kind::Copy, FileTransfer::Clash::Number).status,
                     FileTransfer::Outcome::Staged);
        QVERIFY(!staging.isEmpty());
        // Nothing under its name yet; the name taken meanwhile is numbered.
        QVERIFY(!write(into + "/p3.jpg", "meanwhile").isEmpty());
        const std::vector<FileTransfer::Outcome> outcomes = staging.settle();
        QCOMPARE(outcomes.size(), size_t(20));
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(outcomes[size_t(i)].status, FileTransfer::Outcome::Done);
            QCOMPARE(TestSupport::fileBytes(outcomes[size_t(i)].target), TestSupport::fileBytes(sources.at(i)));
        }
        QCOMPARE(outcomes[3].target, into + "/p3 (2).jpg");
        QCOMPARE(TestSupport::fileBytes(into + "/p3.jpg"), QByteArray("meanwhile"));
        QVERIFY(staging.isEmpty());
    }
    QCOMPARE(namesIn(into).size(), 21);
    const QString other = dir->filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    {
        FileTransfer::Staging dropped;
        QCOMPARE(dropped.stageInto(sources.at(0), other, FileTransfer::Kind::Copy, FileTransfer::Clash::Number).status,
                 FileTransfer::Outcome::Staged);
        QCOMPARE(namesIn(other).size(), 1); // its temporary file
    }
    QVERIFY(namesIn(other).isEmpty());
}

// A file moved into the folder it is in, however the folder is spelled,
// stays as it is (no "a (2).jpg"), while the same staging moves the files
// of another folder into it.
void TestFileTransfer::movedIntoItsOwnFolderStays()
{
    const QString a = write(from + "/a.jpg", "a");
    const QString b = write(into + "/b.jpg", "b");
    QVERIFY(QFile::link(from, dir->filePath("link")));
    FileTransfer::Staging staging;
    for (const QString &spelled : {from, from + "/.", dir->filePath("link"), from + "/../from"})
        QCOMPARE(staging.stageInto(a, spelled, FileTransfer::Kind::Move, FileTransfer::Clash::Number).status,
                 FileTransfer::Outcome::Skipped);
    const FileTransfer::Outcome moved = staging.stageInto(b, from + "/.", FileTransfer::Kind::Move, FileTransfer::Clash::Number);
    QCOMPARE(moved.status, FileTransfer::Outcome::Done);
    QCOMPARE(namesIn(from), (QStringList{"a.jpg", "b.jpg"}));
    QVERIFY(namesIn(into).isEmpty());
}

// A process killed in the middle of a copy leaves the source whole and no
// file under its name, only its temporary file, which the next transfer's
// tidying removes; that transfer then succeeds.
void TestFileTransfer::interruptedCopyLeavesTheSourceWhole()
{
    const QByteArray bytes(8 * 1024 * 1024, 'q');
    const QString source = write(from + "/a.jpg", bytes);
    QVERIFY(!source.isEmpty());
    const bool survived = TestSupport::trueInChild([&] {
        // The copy a move makes across file systems, killed after its first
        // block (a move within one file system renames at once).
        FileTransfer::transfer(source, into, FileTransfer::Kind::Copy, FileTransfer::Clash::Number,
                               [](qint64) { ::raise(SIGKILL); });
        return true;
    });
    QVERIFY(!survived);
    QCOMPARE(TestSupport::fileBytes(source), bytes);
    const QStringList left = namesIn(into);
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.constFirst().startsWith(QLatin1String(FileTransfer::partialPrefix)), qPrintable(left.join(',')));
    QCOMPARE(FileTransfer::removeLeftovers(into), 1);
    QVERIFY(namesIn(into).isEmpty());
    QCOMPARE(FileTransfer::transfer(source, into, FileTransfer::Kind::Copy, FileTransfer::Clash::Number).status,
             FileTransfer::Outcome::Done);
    QCOMPARE(TestSupport::fileBytes(into + "/a.jpg"), bytes);
}

// A target that takes no more (here: the file size limit) fails the
// transfer; nothing is left in the folder and the source stays.
void TestFileTransfer::fullTargetLeavesNothing()
{
    const QByteArray bytes(4 * 1024 * 1024, 'r');
    const QString source = write(from + "/a.jpg", bytes);
    QVERIFY(!source.isEmpty());
    QVERIFY(TestSupport::trueInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {1024 * 1024, 1024 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
        const FileTransfer::Outcome outcome =
            FileTransfer::transfer(source, into, FileTransfer::Kind::Copy, FileTransfer::Clash::Number);
        return outcome.status == FileTransfer::Outcome::Failed && !outcome.error.isEmpty();
    }));
    QVERIFY(namesIn(into).isEmpty());
    QCOMPARE(TestSupport::fileBytes(source), bytes);
}

QString TestFileTransfer::otherFileSystem(QTemporaryDir *other)
{
    struct stat here, there;
    if (!other->isValid() || ::stat(QFile::encodeName(into).constData(), &here) != 0
        || ::stat(QFile::encodeName(other->path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        return QString();
    return other->path();
}

void TestFileTransfer::sourceWrittenDuringTheCopy_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<qint64>("size");
    QTest::newRow("a copy of 3 MB") << false << qint64(3 * 1024 * 1024);
    QTest::newRow("a copy over the size compared byte for byte") << false << FileTransfer::comparedBytes + 1024;
    QTest::newRow("a move over the size compared, across file systems") << true << FileTransfer::comparedBytes + 1024;
}

// Another program writes into the file while it is copied (here: after
// the first block): the copy is not kept, and a move leaves the source with
// what was written, whatever the size.
void TestFileTransfer::sourceWrittenDuringTheCopy()
{
    QFETCH(bool, move);
    QFETCH(qint64, size);
    QTemporaryDir other(QStringLiteral("/dev/shm/tst_filetransfer-XXXXXX"));
    const QString target = move ? otherFileSystem(&other) : into;
    if (target.isEmpty())
        QSKIP("no second file system here");
    const QString source = write(from + "/a.jpg", QByteArray(qsizetype(size), 'o'));
    QVERIFY(!source.isEmpty());
    bool written = false;
    const FileTransfer::Outcome outcome = FileTransfer::transfer(
        source, target, move ? FileTransfer::Kind::Move : FileTransfer::Kind::Copy, FileTransfer::Clash::Number,
        [&](qint64) {
            if (written)
                return;
            QFile file(source);
            written = file.open(QIODevice::ReadWrite) && file.write("new!") == 4;
        });
    QVERIFY(written);
    QCOMPARE(outcome.status, FileTransfer::Outcome::Failed);
    QVERIFY(!outcome.error.isEmpty());
    QCOMPARE(TestSupport::fileBytes(source).first(4), QByteArray("new!"));
    QCOMPARE(QFileInfo(source).size(), size);
    QCOMPARE(namesIn(target), QStringList());
}

// Written to after it was copied, before a staging settles: the move keeps
// the source as written and its copy beside it, and says so.
void TestFileTransfer::sourceWrittenOnceCopiedKeepsBoth()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/tst_filetransfer-XXXXXX"));
    const QString target = otherFileSystem(&other);
    if (target.isEmpty())
        QSKIP("no second file system here");
    const QString source = write(from + "/a.jpg", "as copied");
    FileTransfer::Staging staging;
    QCOMPARE(staging.stageInto(source, target, FileTransfer::Kind::Move, FileTransfer::Clash::Number).status,
             FileTransfer::Outcome::Staged);
    QVERIFY(!write(source, "as written since").isEmpty());
    const std::vector<FileTransfer::Outcome> outcomes = staging.settle();
    QCOMPARE(outcomes.size(), size_t(1));
    QCOMPARE(outcomes.front().status, FileTransfer::Outcome::Failed);
    QVERIFY2(outcomes.front().error.contains(QLatin1String("a.jpg")), qPrintable(outcomes.front().error));
    QCOMPARE(TestSupport::fileBytes(source), QByteArray("as written since"));
    QCOMPARE(TestSupport::fileBytes(target + "/a.jpg"), QByteArray("as copied"));
    QCOMPARE(namesIn(target), QStringList{"a.jpg"});
}

// The folder copied into is swapped for a link to another while the copy is
// made: the copy lands whole in the folder it began in, and no temporary
// file stays anywhere.
void TestFileTransfer::folderSwappedDuringTheCopyKeepsNothing()
{
    const QByteArray bytes(8 * 1024 * 1024, 's');
    const QString source = write(from + "/a.jpg", bytes);
    const QString moved = dir->filePath(QStringLiteral("into.moved"));
    const QString elsewhere = dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    bool swapped = false;
    const FileTransfer::Outcome outcome =
        FileTransfer::transfer(source, into, FileTransfer::Kind::Copy, FileTransfer::Clash::Number, [&](qint64) {
            if (!swapped)
                swapped = QFile::rename(into, moved) && QFile::link(elsewhere, into);
        });
    QVERIFY(swapped);
    QCOMPARE(outcome.status, FileTransfer::Outcome::Done);
    QCOMPARE(namesIn(moved), QStringList{"a.jpg"});
    QCOMPARE(TestSupport::fileBytes(moved + "/a.jpg"), bytes);
    QCOMPARE(namesIn(elsewhere), QStringList());
    QCOMPARE(TestSupport::fileBytes(source), bytes);
}

QTEST_GUILESS_MAIN(TestFileTransfer)
#include "tst_filetransfer.moc"
