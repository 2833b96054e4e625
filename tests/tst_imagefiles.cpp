/*
 * Checks the file listing, path and sorting functions of files/imagefiles.h against real folder
 * trees and tables of strings. The listing tests build a tree in a QTemporaryDir with touch(),
 * call listDirectoryFiles() or walkDirectoryTree(), and compare the result, made short by
 * relative(), with the exact order expected. The other tests take their rows from a slot of the
 * same name ending in _data and need no files on disk. Tests share no state, so they can run alone
 * or in another order.
 */
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "files/imagefiles.h"
#include "testsupport.h"

#include <algorithm>

#include <fcntl.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

// Listing folder trees, the image suffix test, path helpers and the two sorts.
class TestImageFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this slot before each test function, and again before each row of a data-driven
    // one, so it applies to them all.
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void listsPreOrderByName();
    void rootListsWithoutDoubleSlash();
    void filtersHiddenAndSpecialEntries();
    void followsLinksButNotCycles();
    void deepChainListsInLinearTime();
    void leavesPseudoFileSystemsOut();
    void unreadableFolderSkipped();
    void missingDirLeavesListUntouched();
    void notRecursive();
    void unlistableNamesCounted();
    // Qt Test pairs the slots by name: the one ending in _data fills the table, then its partner
    // runs once per row. Renaming one without the other breaks the pair.
    void isImage_data();
    void isImage();
    void pathParts_data();
    void pathParts();
    void sorts_data();
    void sorts();
    void patternNames_data();
    void patternNames();

private:
    // Creates an empty file along with the folders above it. A failed check inside returns from
    // this helper only; the calling test carries on, though it is marked as failed.
    static void touch(const QString &path);
    static QStringList relative(const QString &dir, const QStringList &paths);
};

void TestImageFiles::touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
}

QStringList TestImageFiles::relative(const QString &dir, const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths) {
        // The slash is part of the test, so a sibling such as "/tmp/ab/x" does not pass for a file
        // under "/tmp/a". A stray path turns the whole result into one message, which the caller's
        // QCOMPARE then prints.
        if (!path.startsWith(dir + '/'))
            return {QStringLiteral("not under the folder: ") + path};
        names.append(path.mid(dir.size() + 1));
    }
    return names;
}

void TestImageFiles::listsPreOrderByName()
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    // The mixed case matters: capitals sort before small letters, so "B.jpg" precedes "a.png" and
    // "S0" precedes "s1".
    for (const char *name : {"B.jpg", "a.png", "c.TXT", "d.JPEG", "e.tif", "s1/x.png",
                             "s1/t/y.png", "s1/t/u/z.png", "s1/w.gif", "s2/q.bmp", "S0/k.png"})
        touch(d + '/' + name);

    QStringList files;
    QVERIFY(listDirectoryFiles(d, &files, true));
    // A folder's own files come before anything in its subfolders, hence "s1/x.png" ahead of
    // "s1/t/y.png". "c.TXT" is present because the listing does not select by suffix.
    QCOMPARE(relative(d, files),
             (QStringList{"B.jpg", "a.png", "c.TXT", "d.JPEG", "e.tif", "S0/k.png", "s1/w.gif",
                          "s1/x.png", "s1/t/y.png", "s1/t/u/z.png", "s2/q.bmp"}));

    files.removeIf([](const QString &path) { return !isImageFile(path); });
    QCOMPARE(relative(d, files),
             (QStringList{"B.jpg", "a.png", "d.JPEG", "e.tif", "S0/k.png", "s1/w.gif", "s1/x.png",
                          "s1/t/y.png", "s1/t/u/z.png", "s2/q.bmp"}));

    // The order new files take in an open list is the walk's.
    QStringList shuffled = files;
    std::reverse(shuffled.begin(), shuffled.end());
    // Ten paths are left after the filter, so both indexes are in range. The swap keeps the input
    // from being a plain mirror image of the answer.
    std::swap(shuffled[2], shuffled[7]);
    std::sort(shuffled.begin(), shuffled.end(), [&d](const QString &a, const QString &b) {
        // The first argument is the offset at which the part below the listed folder begins, one
        // past its slash.
        return walkOrderLess(d.size() + 1, a, b);
    });
    QCOMPARE(shuffled, files);

    // The folder is used as passed: a trailing slash doubles the separator.
    QVERIFY(listDirectoryFiles(d + '/', &files, true));
    // The list still held paths from the first call, so this passes only if the second call
    // replaced them rather than appending.
    QVERIFY(files.first().endsWith(QStringLiteral("//B.jpg")));
}

// The root's files are "/name", so that a file at the root is found in its
// folder's list (nothing here writes to the root; it is only read).
void TestImageFiles::rootListsWithoutDoubleSlash()
{
    QStringList files;
    // Recursion is off, as the walk would otherwise cover the whole file system.
    QVERIFY(listDirectoryFiles(QStringLiteral("/"), &files, false));
    if (files.isEmpty())
        QSKIP("the root holds no files here");
    for (const QString &path : std::as_const(files)) {
        QVERIFY2(!path.startsWith(QStringLiteral("//")), qPrintable(path));
        QCOMPARE(parentDirPath(path), QStringLiteral("/"));
    }
}

void TestImageFiles::filtersHiddenAndSpecialEntries()
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    // Every name here ends in ".png", so whatever is left out is left out for its dot or its type
    // and not for its suffix.
    touch(d + "/a.png");
    touch(d + "/.hidden.png");
    touch(d + "/.secret/b.png");
    QCOMPARE(mkfifo(QFile::encodeName(d + "/fifo.png").constData(), 0600), 0);
    // The target is never created, so the link leads nowhere.
    QVERIFY(QFile::link(d + "/missing.png", d + "/dangling.png"));

    const QByteArray socketPath = QFile::encodeName(d + "/sock.png");
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, socketPath.constData(), sizeof(address.sun_path));
    // Binding is what creates the socket's entry in the folder. Closing the descriptor later does
    // not remove it; the temporary folder's clean-up does.
    QCOMPARE(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);

    QStringList files;
    QVERIFY(listDirectoryFiles(d, &files, true));
    ::close(fd);
    QCOMPARE(relative(d, files), QStringList{"a.png"});
}

void TestImageFiles::followsLinksButNotCycles()
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    touch(d + "/real/a.png");
    touch(d + "/real/deep/b.png");
    touch(d + "/other.png");
    QVERIFY(QFile::link(d + "/real", d + "/real/deep/loop"));   // a cycle
    QVERIFY(QFile::link(d + "/real", d + "/second"));           // a second way in
    QVERIFY(QFile::link(d + "/other.png", d + "/real/link.png")); // a link to a file

    QStringList files;
    QVERIFY(listDirectoryFiles(d, &files, true));
    // "real" sorts before "second", so the folder is listed under the first name and skipped under
    // the other, as it is through "loop". Only folders are told apart this way: "other.png" and
    // the link to it are both listed.
    QCOMPARE(relative(d, files),
             (QStringList{"other.png", "real/a.png", "real/link.png", "real/deep/b.png"}));
}

// A chain of 1,900 nested folders (as deep as a path may be) lists in a
// moment, as find does; telling its folders apart by their canonical paths
// took a system call per component of each, some 90 s here. The bound is one
// only that slowness passes.
void TestImageFiles::deepChainListsInLinearTime()
{
    QTemporaryDir tmp;
    QString deepest = tmp.path();
    // Each level adds two characters, 3,800 in all, which leaves room for the temporary folder's
    // path and the file name below Linux's limit of 4,096.
    for (int level = 0; level < 1900; ++level)
        deepest += QStringLiteral("/d");
    QVERIFY(QDir().mkpath(deepest));
    touch(deepest + "/x.png");
    QElapsedTimer clock;
    // Started after the chain is built, so that only the listing is timed.
    clock.start();
    QStringList files;
    QVERIFY(listDirectoryFiles(tmp.path(), &files, true));
    QCOMPARE(files, QStringList{deepest + "/x.png"});
    QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
}

// The kernel's own file systems hold no pictures, and /proc leads back into
// the whole file system: neither the folder itself nor a link into it is
// listed.
void TestImageFiles::leavesPseudoFileSystemsOut()
{
    if (!QFileInfo(QStringLiteral("/proc/self/mem")).exists())
        QSKIP("no /proc here");
    QStringList files{QStringLiteral("untouched")};
    QVERIFY(listDirectoryFiles(QStringLiteral("/proc/self"), &files, true));
    // The call succeeds with an empty result and clears the old entry, unlike a failed call, which
    // keeps the list as it was.
    QCOMPARE(files, QStringList());

    QTemporaryDir tmp;
    const QString d = tmp.path();
    touch(d + "/a.png");
    touch(d + "/real/b.png");
    QVERIFY(QFile::link(QStringLiteral("/proc"), d + "/proc"));
    QVERIFY(QFile::link(QStringLiteral("/sys"), d + "/sys"));
    QVERIFY(QFile::link(QStringLiteral("/dev"), d + "/dev"));
    QVERIFY(listDirectoryFiles(d, &files, true));
    QCOMPARE(relative(d, files), (QStringList{"a.png", "real/b.png"}));
}

void TestImageFiles::unreadableFolderSkipped()
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    touch(d + "/a.png");
    touch(d + "/closed/b.png");
    touch(d + "/open/c.png");
    // QTemporaryDir makes its folder for the owner alone. Others need read and search rights here,
    // or a process under another user id could not enter the tree at all.
    const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
        | QFileDevice::ReadOther | QFileDevice::ExeOther;
    for (const QString &folder : {d, d + "/open"})
        QVERIFY(QFile::setPermissions(folder, open));
    QVERIFY(QFile::setPermissions(d + "/closed", QFileDevice::Permissions()));

    // Permission bits do not stop root, so a run as root would read "closed" and prove nothing
    // about skipping it.
    const bool listed = TestSupport::trueAsOrdinaryUser([&] {
        QStringList files;
        return listDirectoryFiles(d, &files, true)
            && relative(d, files) == QStringList{"a.png", "open/c.png"};
    });
    // Restored before the check, since a failing QVERIFY returns at once and would leave a folder
    // that QTemporaryDir cannot empty.
    QFile::setPermissions(d + "/closed", open);
    QVERIFY(listed);
}

void TestImageFiles::missingDirLeavesListUntouched()
{
    QStringList files{"kept"};
    QVERIFY(!listDirectoryFiles(QStringLiteral("/no/such/folder"), &files, true));
    QCOMPARE(files, QStringList{"kept"});
}

void TestImageFiles::notRecursive()
{
    QTemporaryDir tmp;
    touch(tmp.path() + "/a.png");
    touch(tmp.path() + "/s/b.png");
    QStringList files;
    QVERIFY(listDirectoryFiles(tmp.path(), &files, false));
    QCOMPARE(relative(tmp.path(), files), QStringList{"a.png"});
}

// Names that do not decode, and paths too long to open, cannot be listed:
// they are counted, with the first folder holding one, and the rest of the
// tree is listed as ever.
void TestImageFiles::unlistableNamesCounted()
{
    QTemporaryDir tmp;
    const QString d = tmp.path();
    touch(d + "/a.png");
    touch(d + "/sub/c.png");
    const QByteArray root = QFile::encodeName(d);
    // The byte 0xff never occurs in UTF-8, so this name is made through the system call with raw
    // bytes rather than through a QString.
    const int badFile = ::open((root + "/bad\xff.png").constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(badFile >= 0);
    ::close(badFile);
    QCOMPARE(::mkdir((root + "/sub/dir\xfe").constData(), 0700), 0);
    touch(d + "/sub/z.png");

    // Folders nested past PATH_MAX, made one below the other by descriptor.
    int at = ::open((root + "/deep").constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(at < 0);
    QCOMPARE(::mkdir((root + "/deep").constData(), 0700), 0);
    at = ::open((root + "/deep").constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(at >= 0);
    // 250 bytes stay within the usual limit of 255 for one name, so only the whole path grows too
    // long.
    const QByteArray level(250, 'd');
    // The 5 is the length of "/deep"; each level then adds 251. With a root of 20 bytes and a
    // PATH_MAX of 4,096 the loop runs 18 times and ends at 4,543.
    qsizetype length = root.size() + 5;
    while (length < PATH_MAX + 300) {
        QCOMPARE(::mkdirat(at, level.constData(), 0700), 0);
        // The child is opened relative to its parent and the parent closed straight after, so no
        // long path is ever passed and one descriptor is held between rounds.
        const int next = ::openat(at, level.constData(), O_RDONLY | O_DIRECTORY);
        ::close(at);
        QVERIFY(next >= 0);
        at = next;
        length += level.size() + 1;
    }
    const int bottom = ::openat(at, "lost.png", O_CREAT | O_WRONLY, 0600);
    QVERIFY(bottom >= 0);
    ::close(bottom);
    ::close(at);

    QStringList listed;
    UnlistedEntries unlisted;
    walkDirectoryTree(d, true, [&](const QString &folder, const QString &, const QStringList &names) {
        for (const QString &name : names)
            listed.append(pathIn(folder, name));
        return true;
    }, &unlisted);
    QCOMPARE(relative(d, listed), (QStringList{"a.png", "sub/c.png", "sub/z.png"}));
    // Nothing below the folder that is too deep adds to the count, neither the levels under it nor
    // "lost.png".
    QCOMPARE(unlisted.count, 3); // the file, the folder, and the first folder too deep
    // The undecodable file lies directly in the top folder, which is walked before "sub" and
    // "deep".
    QCOMPARE(unlisted.firstFolder, d);

    // QTemporaryDir can neither reach the deep folders nor name the others.
    QVERIFY(TestSupport::trueInChild([&] {
        return ::system(("rm -rf '" + root + "/deep'").constData()) == 0;
    }));
    QCOMPARE(::unlink((root + "/bad\xff.png").constData()), 0);
    QCOMPARE(::rmdir((root + "/sub/dir\xfe").constData()), 0);
}

void TestImageFiles::isImage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("image");
    // The suffix doubles as the row's name. None of these paths has to exist, because the test
    // goes by name alone.
    for (const char *suffix : {"jpg", "png", "jpeg", "gif", "bmp", "pbm", "pgm", "tiff", "xbm", "xpm",
                               "tif", "webp", "tga", "heic", "heif", "avif", "jxl", "svg", "svgz"})
        QTest::newRow(suffix) << QStringLiteral("/d/x.") + suffix << true;
    QTest::newRow("upper case") << "/d/X.JPG" << true;
    QTest::newRow("last dot counts") << "/d/x.png.txt" << false;
    QTest::newRow("a sidecar stays out") << "/d/x.xmp" << false;
    // Not covered by its relatives: "pbm" and "pgm" are accepted above, "ppm" is not.
    QTest::newRow("ppm") << "/d/x.ppm" << false;
    QTest::newRow("no dot") << "/d/png" << false;
    QTest::newRow("dot in folder only") << "/d.png/x" << false;
}

void TestImageFiles::isImage()
{
    QFETCH(QString, path);
    QFETCH(bool, image);
    QCOMPARE(isImageFile(path), image);
}

void TestImageFiles::pathParts_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("name");
    QTest::newRow("drive") << "C:/a/b.jpg" << "C:/a" << "b.jpg";
    QTest::newRow("no slash") << "b.jpg" << "" << "b.jpg";
    // A file at the root has the parent "/", which keeps it distinct from a bare name, whose
    // parent is empty.
    QTest::newRow("root") << "/b.jpg" << "/" << "b.jpg";
    QTest::newRow("trailing slash") << "/a/b/" << "/a/b" << "";
    QTest::newRow("backslash is no separator") << "C:\\a\\b.jpg" << "" << "C:\\a\\b.jpg";
}

void TestImageFiles::pathParts()
{
    QFETCH(QString, path);
    QFETCH(QString, parent);
    QFETCH(QString, name);
    QCOMPARE(parentDirPath(path), parent);
    QCOMPARE(fileNameOf(path), name);
}

void TestImageFiles::sorts_data()
{
    QTest::addColumn<bool>("byNumber");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("sorted");

    // Compared as numbers, 9 comes before 10. "b.jpg" has no digits and follows the small numbers,
    // and the eleven-digit number, too large for 32 bits, comes after it.
    QTest::newRow("number")
        << true << QStringList{"/d/a10.jpg", "/d/a9.jpg", "/d/b.jpg", "/d/a2b.png", "/d/x99999999999.png"}
        << QStringList{"/d/a2b.png", "/d/a9.jpg", "/d/a10.jpg", "/d/b.jpg", "/d/x99999999999.png"};
    // "007" and "7" are equal as numbers, so the path decides and "a007.png" goes first.
    QTest::newRow("number: equal numbers by path, leading zeros ignored")
        << true << QStringList{"/d/b7.jpg", "/d/a007.png", "/d/c.png", "/d/a6.png"}
        << QStringList{"/d/a6.png", "/d/a007.png", "/d/b7.jpg", "/d/c.png"};
    // The 3 in the folder "3x" is not read, so "p.png" counts as having no number and comes last.
    QTest::newRow("number: file name only, folders interleave")
        << true << QStringList{"/d/z/1.png", "/d/a/2.png", "/d/3x/p.png", "/d/a/1.png"}
        << QStringList{"/d/a/1.png", "/d/z/1.png", "/d/a/2.png", "/d/3x/p.png"};
    // 10 and 3 are compared here, not the leading 2 and 9.
    QTest::newRow("number: last run of digits")
        << true << QStringList{"/d/v2_10.png", "/d/v9_3.png"}
        << QStringList{"/d/v9_3.png", "/d/v2_10.png"};
    // Plain character order: "I" precedes "i", and "img10" precedes "img9" because "1" is less
    // than "9".
    QTest::newRow("ascii")
        << false << QStringList{"/d/img10.jpg", "/d/img9.jpg", "/d/Img1.jpg"}
        << QStringList{"/d/Img1.jpg", "/d/img10.jpg", "/d/img9.jpg"};
    QTest::newRow("duplicates kept") << true << QStringList{"/d/2.png", "/d/1.png", "/d/2.png"}
                                     << QStringList{"/d/1.png", "/d/2.png", "/d/2.png"};
}

void TestImageFiles::sorts()
{
    QFETCH(bool, byNumber);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, sorted);
    // Files that arrive later are placed by the same order, one at a time.
    QStringList placed = paths;
    // Both routes must give the same order, or a file placed later by comparison would land
    // elsewhere than a full sort puts it.
    std::sort(placed.begin(), placed.end(), [byNumber](const QString &a, const QString &b) {
        return byNumber ? numberOrderLess(a, b) : a < b;
    });
    if (byNumber)
        sortByNumber(&paths);
    else
        sortAscii(&paths);
    QCOMPARE(paths, sorted);
    QCOMPARE(placed, sorted);
}

void TestImageFiles::patternNames_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    // Three marks give a width of three, so 7 becomes "007". The old name's suffix keeps its
    // capitals.
    QTest::newRow("the run padded, the suffix kept") << "IMG_1234.JPG" << "holiday-###" << 7 << 20 << "holiday-007.JPG";
    // The run sets a least width: 12 is written in full over a single mark.
    QTest::newRow("a number longer than the run") << "a.png" << "x#" << 12 << 12 << "x12.png";
    // Without a run the number follows a dash, padded to the digits of the count: 150 has three,
    // so 3 becomes "003".
    QTest::newRow("no run: the count's digits") << "a.png" << "trip" << 3 << 150 << "trip-003.png";
    // The typed ".tif" replaces ".png" instead of being followed by it.
    QTest::newRow("a suffix typed is taken") << "a.png" << "scan-##.tif" << 2 << 5 << "scan-02.tif";
    QTest::newRow("only the first run counts") << "a.jpg" << "#-#" << 4 << 9 << "4-#.jpg";
}

void TestImageFiles::patternNames()
{
    QFETCH(QString, oldName);
    QFETCH(QString, pattern);
    QFETCH(int, number);
    QFETCH(int, count);
    QFETCH(QString, expected);
    QCOMPARE(patternName(oldName, pattern, number, count), expected);
}

// Runs the tests under QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestImageFiles)
#include "tst_imagefiles.moc"
