#include "files/desktoptrash.h"

#include "files/imagefiles.h"
#include "image/filedescriptor.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

QString reasonFor(int error)
{
    switch (error) {
    case ENOENT:
        return DesktopTrash::tr("it does not exist");
    case EACCES:
    case EPERM:
        return DesktopTrash::tr("permission denied");
    case EROFS:
        return DesktopTrash::tr("the file system is read-only");
    case ENOSPC:
    case EDQUOT:
        return DesktopTrash::tr("no space left");
    case EXDEV:
        return DesktopTrash::tr("it is on another file system, which has no trash of its own here");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

DesktopTrash::Outcome failed(const QString &error)
{
    DesktopTrash::Outcome outcome;
    outcome.error = error;
    return outcome;
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool lookAt(const QString &path, struct stat *st)
{
    return ::lstat(native(path).constData(), st) == 0;
}


// A folder of the trash: made (for the user alone) when missing, and never a
// link or another user's folder.
bool makeTrashFolder(const QString &path, QString *error)
{
    if (::mkdir(native(path).constData(), 0700) != 0 && errno != EEXIST) {
        *error = DesktopTrash::tr("no trash can be made at %1: %2").arg(QDir::toNativeSeparators(path), reasonFor(errno));
        return false;
    }
    struct stat st;
    if (!lookAt(path, &st) || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        *error = DesktopTrash::tr("the trash at %1 is not a folder of the user's own").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

// The folder that $XDG_DATA_HOME names, or its default.
QString dataHome()
{
    const QString set = qEnvironmentVariable("XDG_DATA_HOME");
    return QDir::isAbsolutePath(set) ? QDir::cleanPath(set) : QDir::homePath() + QStringLiteral("/.local/share");
}

// The file system of `path`, or of the nearest folder above it that exists.
dev_t deviceOfNearest(QString path)
{
    struct stat st;
    while (!lookAt(path, &st)) {
        if (path == QLatin1String("/") || path.isEmpty())
            return 0;
        path = parentDirPath(path);
    }
    return st.st_dev;
}

// Where `path` lies, with the links on the way to its folder followed: a
// file system's trash sits at its own top folder, not beside a link into it.
QString realPath(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QDir(info.absolutePath()).canonicalPath();
    return folder.isEmpty() ? info.absoluteFilePath() : QDir(folder).filePath(info.fileName());
}

// The top folder of the file system that holds `folder` (on `device`).
QString topFolderOf(QString folder, dev_t device)
{
    struct stat st;
    while (folder != QLatin1String("/")) {
        const QString up = parentDirPath(folder);
        if (!lookAt(up, &st) || st.st_dev != device)
            break;
        folder = up;
    }
    return folder;
}

// "name.png" taken: "name.2.png", "name.3.png", ...
QString numberedName(const QString &name, int number)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype at = dot > 0 ? dot : name.size();
    return name.left(at) + QLatin1Char('.') + QString::number(number) + name.mid(at);
}

// At most `most` bytes of the regular file `path`; a link, a pipe or a
// device is not read (another program may have put one in its place).
QByteArray readSmallFile(const QString &path, qsizetype most)
{
    const FileDescriptor file = FileDescriptor::openRegular(path, nullptr, O_NOFOLLOW);
    QByteArray content;
    if (!file.isOpen() || !readUpTo(file.get(), most, &content))
        return QByteArray();
    return content;
}

// The trash still holds what `file` recorded: the same file (device, inode
// and size) and the same info file, word for word.
bool isSameEntry(const DesktopTrash::Trashed &file, const struct stat &trashed)
{
    if (file.inode >= 0
        && (qint64(trashed.st_dev) != file.device || qint64(trashed.st_ino) != file.inode
            || qint64(trashed.st_size) != file.size))
        return false;
    return file.infoPath.isEmpty() || readSmallFile(file.infoPath, file.info.size() + 1) == file.info;
}

// Writes the info file, created here and nowhere else; false (errno set, no
// file left) when it exists already or cannot be written whole.
bool writeInfoFile(const QString &path, const QByteArray &content)
{
    const QByteArray name = native(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    qsizetype written = 0;
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n < 0 ? errno : ENOSPC;
            ::close(fd);
            ::unlink(name.constData());
            errno = error;
            return false;
        }
        written += n;
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(name.constData());
        errno = error;
        return false;
    }
    return true;
}

// The Path= a trash records: whole for the home trash, from the top folder
// for a file system's own trash; percent-encoded as in a URL.
QByteArray recordedPath(const QString &absolute, const QString &topdir)
{
    QString path = absolute;
    if (!topdir.isEmpty()) {
        const QString prefix = topdir.endsWith(QLatin1Char('/')) ? topdir : topdir + QLatin1Char('/');
        if (absolute.startsWith(prefix))
            path = absolute.mid(prefix.size());
    }
    return native(path).toPercentEncoding("/");
}

#endif

} // namespace

// Where the kernel or the file system cannot refuse it in the rename
// itself, `to` is looked at first.
#ifdef Q_OS_UNIX
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray source = native(from);
    const QByteArray target = native(to);
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    struct stat st;
    if (::lstat(target.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(source.constData(), target.constData()) == 0;
}
#else
bool renameNoReplace(const QString &from, const QString &to)
{
    if (QFileInfo::exists(to)) {
        errno = EEXIST;
        return false;
    }
    return QFile::rename(from, to);
}
#endif

#ifdef Q_OS_UNIX

QString DesktopTrash::trashFor(const QString &path, QString *topdir, QString *error)
{
    topdir->clear();
    struct stat file;
    if (!lookAt(path, &file)) {
        *error = reasonFor(errno);
        return QString();
    }
    const QString home = dataHome() + QStringLiteral("/Trash");
    if (deviceOfNearest(home) == file.st_dev)
        return home;

    *topdir = topFolderOf(parentDirPath(realPath(path)), file.st_dev);
    const QString uid = QString::number(::geteuid());
    const QString shared = QDir(*topdir).filePath(QStringLiteral(".Trash"));
    struct stat st;
    if (lookAt(shared, &st) && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX))
        return shared + QLatin1Char('/') + uid;
    return QDir(*topdir).filePath(QStringLiteral(".Trash-") + uid);
}

DesktopTrash::Outcome DesktopTrash::moveInto(const QString &trashRoot, const QString &topdir, const QString &path)
{
    QString error;
    if (topdir.isEmpty())
        QDir().mkpath(parentDirPath(trashRoot));
    const QString filesFolder = trashRoot + QStringLiteral("/files");
    const QString infoFolder = trashRoot + QStringLiteral("/info");
    if (!makeTrashFolder(trashRoot, &error) || !makeTrashFolder(filesFolder, &error)
        || !makeTrashFolder(infoFolder, &error))
        return failed(error);

    const QByteArray info = "[Trash Info]\nPath=" + recordedPath(realPath(path), topdir) + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + '\n';
    struct stat identity;
    if (!lookAt(path, &identity))
        return failed(reasonFor(errno));
    const QString name = QFileInfo(path).fileName();
    // A name is first taken in info/, which no other program writes to under
    // the same name at once; a file left in files/ without one is passed over.
    for (int number = 1; number <= 1000; ++number) {
        const QString entry = number == 1 ? name : numberedName(name, number);
        const QString infoPath = infoFolder + QLatin1Char('/') + entry + QStringLiteral(".trashinfo");
        if (!writeInfoFile(infoPath, info)) {
            if (errno == EEXIST)
                continue;
            return failed(DesktopTrash::tr("its entry in the trash cannot be written: %1").arg(reasonFor(errno)));
        }
        const QString trashedPath = filesFolder + QLatin1Char('/') + entry;
        if (renameNoReplace(path, trashedPath)) {
            Outcome outcome;
            outcome.done = true;
            outcome.file = {path,
                            trashedPath,
                            infoPath,
                            info,
                            qint64(identity.st_dev),
                            qint64(identity.st_ino),
                            qint64(identity.st_size)};
            return outcome;
        }
        const int renameError = errno;
        ::unlink(native(infoPath).constData());
        if (renameError != EEXIST)
            return failed(reasonFor(renameError));
    }
    return failed(DesktopTrash::tr("the trash holds too many files of this name"));
}

DesktopTrash::Outcome DesktopTrash::putBack(const Trashed &file)
{
    struct stat st;
    if (!lookAt(file.trashedPath, &st))
        return failed(DesktopTrash::tr("it is no longer in the trash"));
    if (!isSameEntry(file, st))
        return failed(DesktopTrash::tr("the trash holds another file under its name now"));
    Outcome outcome;
    outcome.file = file;
    if (!renameNoReplace(file.trashedPath, file.originalPath)) {
        outcome.pathTaken = errno == EEXIST;
        outcome.error = outcome.pathTaken ? DesktopTrash::tr("another file has taken its path")
            : errno == ENOENT                 ? DesktopTrash::tr("its folder is gone")
                                              : reasonFor(errno);
        return outcome;
    }
    if (!file.infoPath.isEmpty())
        ::unlink(native(file.infoPath).constData());
    outcome.done = true;
    return outcome;
}

#else

QString DesktopTrash::trashFor(const QString &, QString *topdir, QString *error)
{
    topdir->clear();
    *error = DesktopTrash::tr("this system has no trash of this kind");
    return QString();
}

DesktopTrash::Outcome DesktopTrash::moveInto(const QString &, const QString &, const QString &)
{
    Outcome outcome;
    outcome.error = DesktopTrash::tr("this system has no trash of this kind");
    return outcome;
}

DesktopTrash::Outcome DesktopTrash::putBack(const Trashed &file)
{
    Outcome outcome;
    outcome.file = file;
    if (QFileInfo::exists(file.originalPath)) {
        outcome.pathTaken = true;
        outcome.error = DesktopTrash::tr("another file has taken its path");
    } else if (!QFile::rename(file.trashedPath, file.originalPath)) {
        outcome.error = DesktopTrash::tr("it cannot be moved back");
    } else {
        outcome.done = true;
    }
    return outcome;
}

#endif

DesktopTrash::Outcome DesktopTrash::moveToTrash(const QString &path)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    QString topdir;
    QString error;
    const QString trashRoot = trashFor(path, &topdir, &error);
    if (trashRoot.isEmpty()) {
        Outcome outcome;
        outcome.error = error;
        return outcome;
    }
    return moveInto(trashRoot, topdir, path);
#else
    Outcome outcome;
    QString trashedPath;
    if (QFile::moveToTrash(path, &trashedPath)) {
        outcome.done = true;
        outcome.file = {path, trashedPath, QString()};
    } else {
        outcome.error = DesktopTrash::tr("the system's trash refused it");
    }
    return outcome;
#endif
}
