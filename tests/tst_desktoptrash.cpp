#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "files/desktoptrash.h"
#include "testsupport.h"

#include <sys/stat.h>

// The trash: what goes in comes back byte for byte, the info file says where
// from, no name in the trash is ever written over, and where there is no
// trash the file stays where it is.
class TestDesktopTrash : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void homeTrashTakesAndGivesBack();
    void sameNameTakesTheNextNumber();
    void topFolderTrashRecordsRelativePath();
    void nothingMovedWithoutTrash_data();
    void nothingMovedWithoutTrash();
    void putBackNeverWritesOver();
    void otherFileSystemSaidInWords();
    void putBackOnlyWhatWasTrashed_data();
    void putBackOnlyWhatWasTrashed();

private:
    QString write(const QString &name, const QByteArray &bytes);
    QString dataHome() const { return dir->filePath(QStringLiteral("data")); }
    QString homeTrash() const { return dataHome() + QStringLiteral("/Trash"); }

    std::unique_ptr<QTemporaryDir> dir;
};

void TestDesktopTrash::init()
{
    TestSupport::failOnUnexpectedWarnings();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // The home trash is made on first use, with the folders above it.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
}

QString TestDesktopTrash::write(const QString &name, const QByteArray &bytes)
{
    const QString path = dir->filePath(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A file on the home's file system goes to the home trash; its info file
// records its whole path, percent-encoded, and the time; putting it back
// restores it and removes the info file.
void TestDesktopTrash::homeTrashTakesAndGivesBack()
{
    const QByteArray bytes("\x89PNG the picture\0\xff", 19);
    const QString path = write(QStringLiteral("photos/a b%c 写真.png"), bytes);
    QVERIFY(!path.isEmpty());

    const DesktopTrash::Outcome trashed = DesktopTrash::moveToTrash(path);
    QVERIFY2(trashed.done, qPrintable(trashed.error));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(trashed.file.trashedPath, homeTrash() + QStringLiteral("/files/a b%c 写真.png"));
    QCOMPARE(trashed.file.infoPath, homeTrash() + QStringLiteral("/info/a b%c 写真.png.trashinfo"));
    QCOMPARE(TestSupport::fileBytes(trashed.file.trashedPath), bytes);
    const QByteArray info = TestSupport::fileBytes(trashed.file.infoPath);
    const QByteArray encodedPath = QFile::encodeName(QDir(dir->path()).canonicalPath()).toPercentEncoding("/")
        + "/photos/a%20b%25c%20%E5%86%99%E7%9C%9F.png";
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[Trash Info\\]\nPath=%1\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$")
                                    .arg(QRegularExpression::escape(QString::fromLatin1(encodedPath))))
                 .match(QString::fromUtf8(info))
                 .hasMatch(),
             info.constData());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(homeTrash()).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, mode_t(0700));

    const DesktopTrash::Outcome back = DesktopTrash::putBack(trashed.file);
    QVERIFY2(back.done, qPrintable(back.error));
    QCOMPARE(TestSupport::fileBytes(path), bytes);
    QVERIFY(!QFile::exists(trashed.file.trashedPath));
    QVERIFY(!QFile::exists(trashed.file.infoPath));
}

// Files of the same name take numbered names, and a file already in files/
// with no info file of its own is passed over, never written over.
void TestDesktopTrash::sameNameTakesTheNextNumber()
{
    QVERIFY(QDir().mkpath(homeTrash() + QStringLiteral("/files")));
    QVERIFY(!write(QStringLiteral("data/Trash/files/photo.2.png"), "stray").isEmpty());
    QStringList names;
    for (const char *folder : {"one", "two", "three"}) {
        const QString path = write(QStringLiteral("%1/photo.png").arg(QLatin1String(folder)), folder);
        const DesktopTrash::Outcome trashed = DesktopTrash::moveToTrash(path);
        QVERIFY2(trashed.done, qPrintable(trashed.error));
        QCOMPARE(TestSupport::fileBytes(trashed.file.trashedPath), QByteArray(folder));
        QVERIFY(TestSupport::fileBytes(trashed.file.infoPath).contains("/" + QByteArray(folder) + "/photo.png\n"));
        names.append(QFileInfo(trashed.file.trashedPath).fileName());
    }
    QCOMPARE(names, (QStringList{"photo.png", "photo.3.png", "photo.4.png"}));
    QCOMPARE(TestSupport::fileBytes(homeTrash() + QStringLiteral("/files/photo.2.png")), QByteArray("stray"));
    QVERIFY(!QFile::exists(homeTrash() + QStringLiteral("/info/photo.2.png.trashinfo")));
}

// A file system's own trash records the path from its top folder, also for
// a file reached through a link from elsewhere.
void TestDesktopTrash::topFolderTrashRecordsRelativePath()
{
    const QString top = QDir(dir->filePath(QStringLiteral("volume"))).absolutePath();
    const QString path = write(QStringLiteral("volume/sub/x.png"), "x");
    const QString link = dir->filePath(QStringLiteral("link"));
    QVERIFY(QFile::link(top + QStringLiteral("/sub"), link));
    for (const QString &reached : {path, link + QStringLiteral("/x.png")}) {
        const DesktopTrash::Outcome trashed
            = DesktopTrash::moveInto(QDir(top).canonicalPath() + QStringLiteral("/.Trash-1000"), QDir(top).canonicalPath(), reached);
        QVERIFY2(trashed.done, qPrintable(trashed.error));
        QVERIFY(TestSupport::fileBytes(trashed.file.infoPath).contains("\nPath=sub/x.png\n"));
        QVERIFY(DesktopTrash::putBack(trashed.file).done);
        QCOMPARE(TestSupport::fileBytes(path), QByteArray("x"));
    }
}

// Where no trash can take the file, it stays where it is, whole, and the
// reason is given.
void TestDesktopTrash::nothingMovedWithoutTrash_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<QString>("reason");
    QTest::newRow("home trash cannot be made") << "data is a file" << "no trash can be made";
    QTest::newRow("trash is a link elsewhere") << "trash is a link" << "not a folder of the user's own";
    QTest::newRow("folder not writable") << "read-only folder" << "permission denied";
}

void TestDesktopTrash::nothingMovedWithoutTrash()
{
    QFETCH(QString, setUp);
    QFETCH(QString, reason);
    const QString path = write(QStringLiteral("photos/kept.png"), "kept");
    QVERIFY(!path.isEmpty());
    const QString elsewhere = dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    if (setUp == QLatin1String("data is a file")) {
        QVERIFY(!write(QStringLiteral("data"), "a file where the folder would be").isEmpty());
    } else if (setUp == QLatin1String("trash is a link")) {
        QVERIFY(QDir().mkpath(dataHome()));
        QVERIFY(QFile::link(elsewhere, homeTrash()));
    } else {
        // Checked as an ordinary user, whose home trash is writable and whose
        // picture folder is not: root may rename anything.
        QVERIFY(QDir().mkpath(dataHome()));
        const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        QVERIFY(QFile::setPermissions(dir->path(), everyone));
        QVERIFY(QFile::setPermissions(dataHome(), everyone));
        QVERIFY(QFile::setPermissions(QFileInfo(path).absolutePath(),
                                      QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QVERIFY(TestSupport::trueAsOrdinaryUser([&] {
            const DesktopTrash::Outcome outcome = DesktopTrash::moveToTrash(path);
            return !outcome.done && outcome.error.contains(reason)
                && TestSupport::fileBytes(path) == "kept"
                && QDir(homeTrash() + QStringLiteral("/info")).isEmpty();
        }));
        return;
    }
    const DesktopTrash::Outcome outcome = DesktopTrash::moveToTrash(path);
    QVERIFY(!outcome.done);
    QVERIFY2(outcome.error.contains(reason), qPrintable(outcome.error));
    QCOMPARE(TestSupport::fileBytes(path), QByteArray("kept"));
    QVERIFY(QDir(elsewhere).isEmpty());
}

// A file that took the path meanwhile is left alone, and the trashed file
// stays in the trash with its info file; a file no longer in the trash is
// said to be so.
void TestDesktopTrash::putBackNeverWritesOver()
{
    const QString path = write(QStringLiteral("photo.png"), "old");
    const DesktopTrash::Outcome trashed = DesktopTrash::moveToTrash(path);
    QVERIFY2(trashed.done, qPrintable(trashed.error));
    QVERIFY(!write(QStringLiteral("photo.png"), "new").isEmpty());

    const DesktopTrash::Outcome taken = DesktopTrash::putBack(trashed.file);
    QVERIFY(!taken.done);
    QVERIFY(taken.pathTaken);
    QCOMPARE(TestSupport::fileBytes(path), QByteArray("new"));
    QCOMPARE(TestSupport::fileBytes(trashed.file.trashedPath), QByteArray("old"));
    QVERIFY(QFile::exists(trashed.file.infoPath));

    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::remove(trashed.file.trashedPath));
    const DesktopTrash::Outcome gone = DesktopTrash::putBack(trashed.file);
    QVERIFY(!gone.done);
    QVERIFY(!gone.pathTaken);
    QVERIFY2(gone.error.contains(QLatin1String("no longer in the trash")), qPrintable(gone.error));
    QVERIFY(!QFile::exists(path));
}

// A file whose trash lies on another file system (a bind mount's file, seen
// as on the home's device) stays, and the reason is said in words, not as
// the system's "Invalid cross-device link".
void TestDesktopTrash::otherFileSystemSaidInWords()
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/tst_desktoptrash-XXXXXX"));
    const QString path = write(QStringLiteral("photos/kept.png"), "kept");
    struct stat a;
    struct stat b;
    if (!shm.isValid() || ::stat(QFile::encodeName(shm.path()).constData(), &a) != 0
        || ::stat(QFile::encodeName(path).constData(), &b) != 0 || a.st_dev == b.st_dev)
        QSKIP("needs /dev/shm on a file system of its own");
    const QString trash = shm.filePath(QStringLiteral("Trash"));
    const DesktopTrash::Outcome outcome = DesktopTrash::moveInto(trash, QString(), path);
    QVERIFY(!outcome.done);
    QVERIFY2(outcome.error.contains(QLatin1String("another file system")), qPrintable(outcome.error));
    QCOMPARE(TestSupport::fileBytes(path), QByteArray("kept"));
    QVERIFY(QDir(trash + QStringLiteral("/info")).isEmpty());
}

// The trash is emptied by another program, which then trashes a file of the
// same name from elsewhere (camera names repeat across folders), or rewrites
// the entry: putting back refuses, and that file stays in the trash.
void TestDesktopTrash::putBackOnlyWhatWasTrashed_data()
{
    QTest::addColumn<QString>("refill"); // the file trashed after emptying; empty: none
    QTest::newRow("refilled from elsewhere") << "day2/IMG_0001.jpg";
    QTest::newRow("refilled from the same path") << "day1/IMG_0001.jpg";
    QTest::newRow("entry rewritten") << QString();
}

void TestDesktopTrash::putBackOnlyWhatWasTrashed()
{
    QFETCH(QString, refill);
    const QString path = write(QStringLiteral("day1/IMG_0001.jpg"), "ours");
    const DesktopTrash::Outcome trashed = DesktopTrash::moveToTrash(path);
    QVERIFY2(trashed.done, qPrintable(trashed.error));
    if (refill.isEmpty()) {
        QFile info(trashed.file.infoPath);
        QVERIFY(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(info.write("[Trash Info]\nPath=/elsewhere/IMG_0001.jpg\nDeletionDate=2020-01-01T00:00:00\n") > 0);
    } else {
        QVERIFY(QFile::remove(trashed.file.trashedPath));
        QVERIFY(QFile::remove(trashed.file.infoPath));
        const DesktopTrash::Outcome theirs = DesktopTrash::moveToTrash(write(refill, "theirs"));
        QVERIFY2(theirs.done, qPrintable(theirs.error));
        QCOMPARE(theirs.file.trashedPath, trashed.file.trashedPath); // the same names again
    }
    const QByteArray inTrash = TestSupport::fileBytes(trashed.file.trashedPath);
    const QByteArray othersInfo = TestSupport::fileBytes(trashed.file.infoPath);

    const DesktopTrash::Outcome back = DesktopTrash::putBack(trashed.file);
    QVERIFY(!back.done);
    QVERIFY2(back.error.contains(QLatin1String("another file")), qPrintable(back.error));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(TestSupport::fileBytes(trashed.file.trashedPath), inTrash);
    QCOMPARE(TestSupport::fileBytes(trashed.file.infoPath), othersInfo);
}

QTEST_GUILESS_MAIN(TestDesktopTrash)
#include "tst_desktoptrash.moc"
