/*
 * Holds the one-file entry points and the helpers that the staging code shares with them. A single
 * move or copy runs as a staging of one file, settled at once, so it takes the same steps as a
 * large batch. Helpers pass failures on through errno, which reasonFor turns into translated text,
 * so errno has to be read before another system call can change it. Temporary names carry the
 * process number, which is what later lets removeLeftovers tell an abandoned file from one still
 * being written.
 */
#include "files/filetransfer.h"

#include "files/desktoptrash.h"
#include "files/filetransfer_p.h"
#include "files/imagefiles.h"
#include "image/filedescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace FileTransferParts {

QString reasonFor(int error)
{
    switch (error) {
    case ENOENT:
        return FileTransfer::tr("it does not exist");
    case EACCES:
    case EPERM:
        return FileTransfer::tr("permission denied");
    case EROFS:
        return FileTransfer::tr("the file system is read-only");
    case ENOSPC:
#ifdef EDQUOT
    // Not every system defines EDQUOT, hence the guard; a used-up quota reads to the user like a
    // full disk.
    case EDQUOT:
#endif
    case EFBIG:
        return FileTransfer::tr("no space left");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

FileTransfer::Outcome failed(const QString &error)
{
    FileTransfer::Outcome outcome;
    outcome.error = error;
    return outcome;
}

FileTransfer::Outcome skipped()
{
    FileTransfer::Outcome outcome;
    outcome.status = FileTransfer::Outcome::Skipped;
    return outcome;
}

FileTransfer::Outcome done(const QString &target)
{
    FileTransfer::Outcome outcome;
    outcome.status = FileTransfer::Outcome::Done;
    outcome.target = target;
    return outcome;
}

// stat follows links, so a link to a regular file passes, while a link whose target is gone is
// reported as not existing.
QString sourceProblem(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(native(path).constData(), &info) != 0)
        return reasonFor(errno);
    const bool plain = S_ISREG(info.st_mode);
#else
    const QFileInfo source(path);
    if (!source.exists())
        return reasonFor(ENOENT);
    const bool plain = source.isFile();
#endif
    return plain ? QString() : FileTransfer::tr("it is not a plain file");
}

QString missingFolder(const QString &folder)
{
    return FileTransfer::tr("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder));
}

#ifdef Q_OS_UNIX

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The process number comes first and ends at the '-', where leftByEndedProcess cuts it off; the
// random part keeps apart the files that one process has in hand together.
QByteArray temporaryName()
{
    return FileTransfer::partialPrefix + QByteArray::number(::getpid()) + '-'
        + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

bool renameNoReplaceAt(int fromFolder, const QByteArray &from, int toFolder, const QByteArray &to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(fromFolder, from.constData(), toFolder, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these two errors mean that the kernel or file system lacks the flag; any other, EEXIST
    // and EXDEV included, is the real answer, and callers branch on it.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    struct stat st;
    if (::fstatat(toFolder, to.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        // Set by hand, since fstatat succeeded: callers look for EEXIST to try the next number or
        // give up.
        errno = EEXIST;
        return false;
    }
    return ::renameat(fromFolder, from.constData(), toFolder, to.constData()) == 0;
}

bool taken(const QString &path)
{
    struct stat st;
    // lstat sees a link even when its target is missing. An error other than ENOENT counts as
    // taken, as it doesn't show the name to be free.
    return ::lstat(native(path).constData(), &st) == 0 || errno != ENOENT;
}

bool taken(int folder, const QString &name)
{
    struct stat st;
    return ::fstatat(folder, native(name).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

#else

bool taken(const QString &path)
{
    // exists() follows links and is false for a broken one, so links are asked about separately.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

#endif

} // namespace FileTransferParts

using namespace FileTransferParts;

QString FileTransferParts::firstFreeName(const QString &name, const std::function<bool(const QString &)> &isTaken)
{
    if (!isTaken(name))
        return name;
    // Only the last dot splits the name, and not a leading one: "a.tar.gz" becomes "a.tar (2).gz",
    // ".profile" becomes ".profile (2)".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString numbered = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!isTaken(numbered))
            return numbered;
    }
}

QString FileTransfer::freeName(const QString &folder, const QString &name)
{
    return firstFreeName(name, [&folder](const QString &candidate) { return taken(pathIn(folder, candidate)); });
}

FileTransfer::Outcome FileTransfer::transfer(const QString &path, const QString &folder, Kind kind, Clash clash,
                                             const Progress &progress)
{
    Staging staging;
    const Outcome outcome = staging.stageInto(path, folder, kind, clash, progress);
    // Only a Staged outcome leaves an entry for settle() to return; after a move done by rename, a
    // skip or a failure the list is empty and front() would be invalid.
    return outcome.status == Outcome::Staged ? staging.settle().front() : outcome;
}

FileTransfer::Outcome FileTransfer::placeAs(const QString &path, const QString &target, Kind kind)
{
    Staging staging;
    const Outcome outcome = staging.stageAs(path, target, kind);
    return outcome.status == Outcome::Staged ? staging.settle().front() : outcome;
}

// The temporary file and the rename are made in the folder open once, so
// that a folder swapped meanwhile for another (or for a link) can neither
// take the new bytes nor keep the temporary file.
QString FileTransfer::replaceFile(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(native(path).constData(), &info) != 0)
        return reasonFor(errno);
    const FileDescriptor folder(::open(native(parentDirPath(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen())
        return reasonFor(errno);
    const QByteArray name = native(QFileInfo(path).fileName());
    const QByteArray temporary = temporaryName();
    // Created readable by its owner alone; the original's permissions are set once the bytes are
    // in.
    FileDescriptor out(::openat(folder.get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    bool written = out.isOpen() && writeAll(out.get(), bytes.constData(), size_t(bytes.size()))
        && ::fchmod(out.get(), info.st_mode & 07777) == 0 && ::fsync(out.get()) == 0;
    // close() stands before `written` so that it runs after a failed write too, and its own
    // failure counts as one.
    written = out.isOpen() && out.close() && written;
    if (!written || ::renameat(folder.get(), temporary.constData(), folder.get(), name.constData()) != 0) {
        // Kept before unlinkat, which may overwrite errno.
        const int error = errno;
        ::unlinkat(folder.get(), temporary.constData(), 0);
        return reasonFor(error);
    }
    ::fsync(folder.get());
    return QString();
#else
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return tr("it could not be written");
    return QString();
#endif
}

bool FileTransfer::leftByEndedProcess(const QString &name, QLatin1String prefix)
{
#ifdef Q_OS_UNIX
    if (!name.startsWith(prefix))
        return false;
    const QStringView rest = QStringView(name).mid(prefix.size());
    bool number = false;
    const qint64 pid = rest.left(rest.indexOf(QLatin1Char('-'))).toLongLong(&number);
    // kill() takes zero and negative numbers as process groups, and a number too large for pid_t
    // would be cut down to some other process's; both are refused, as is this process, whose
    // transfers may be under way.
    if (!number || pid <= 0 || pid == ::getpid() || pid != qint64(pid_t(pid)))
        return false;
    // Signal 0 delivers nothing and only asks whether the process exists. EPERM means that it runs
    // under another user, so its file stays.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; // not running, and so not ours to keep
#else
    Q_UNUSED(name);
    Q_UNUSED(prefix);
    return false;
#endif
}

int FileTransfer::removeLeftovers(const QString &folder)
{
    int removed = 0;
#ifdef Q_OS_UNIX
    // The prefix starts with a dot, so without QDir::Hidden nothing would be listed.
    const QStringList names = QDir(folder).entryList({QString::fromLatin1(partialPrefix) + QLatin1Char('*')},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        if (leftByEndedProcess(name, QLatin1String(partialPrefix)))
            removed += ::unlink(native(pathIn(folder, name)).constData()) == 0;
#else
    Q_UNUSED(folder);
#endif
    return removed;
}
