#include "files/filetransfer.h"

#include "files/desktoptrash.h"
#include "files/imagefiles.h"
#include "image/filedescriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

namespace {

// A rename that lost a race for a free name is tried this often.
constexpr int nameTries = 100;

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

#ifdef Q_OS_UNIX

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// Whether the files open as `a` and `b` (both at their starts) hold the
// same bytes.
bool sameBytes(int a, int b, qint64 size)
{
    const size_t block = size_t(std::clamp<qint64>(size + 1, 1, 1024 * 1024));
    std::vector<char> left(block), right(block);
    for (;;) {
        const ssize_t gotA = readSome(a, left.data(), block);
        if (gotA < 0)
            return false;
        size_t gotB = 0;
        while (gotB < size_t(gotA)) {
            const ssize_t more = readSome(b, right.data() + gotB, size_t(gotA) - gotB);
            if (more <= 0)
                return false;
            gotB += size_t(more);
        }
        if (gotA == 0)
            return readSome(b, right.data(), 1) == 0;
        if (std::memcmp(left.data(), right.data(), size_t(gotA)) != 0)
            return false;
    }
}

// The source's bytes, its permissions and modification time, under the new
// name `temporary`, compared with the source (and flushed to the disk later,
// with the rest of a staging). False
// with errno set (EIO for a copy that does not match) otherwise; the caller
// removes what was written.
bool copyTo(int source, const struct stat &info, const QString &temporary, const FileTransfer::Progress &progress)
{
    FileDescriptor out(::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    // Blocks of at most 1 MB, no larger than the file: most photos take a
    // few reads, and a small file costs no large buffer.
    const size_t block = size_t(std::clamp<qint64>(info.st_size + 1, 1, 1024 * 1024));
    std::vector<char> buffer(block);
    qint64 copied = 0;
    for (;;) {
        const ssize_t got = readSome(source, buffer.data(), block);
        if (got < 0)
            return false;
        if (got == 0)
            break;
        if (!writeAll(out.get(), buffer.data(), size_t(got)))
            return false;
        copied += got;
        if (progress)
            progress(copied);
    }
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::fchmod(out.get(), info.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0)
        return false;
    struct stat written;
    if (::fstat(out.get(), &written) != 0)
        return false;
    if (written.st_size != info.st_size || copied != info.st_size) {
        errno = EIO;
        return false;
    }
    if (info.st_size <= FileTransfer::comparedBytes) {
        FileDescriptor back(::open(native(temporary).constData(), O_RDONLY | O_CLOEXEC));
        if (back.get() < 0 || ::lseek(source, 0, SEEK_SET) != 0)
            return false;
        if (!sameBytes(source, back.get(), info.st_size)) {
            errno = EIO;
            return false;
        }
    }
    return out.close();
}

// The rename into the folder is on the disk once the folder is.
void flushFolder(const QString &folder)
{
    FileDescriptor dir(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

QString temporaryIn(const QString &folder)
{
    return pathIn(folder, QString::fromLatin1(FileTransfer::partialPrefix) + QString::number(::getpid()) + QLatin1Char('-')
                              + QString::number(QRandomGenerator::global()->generate64(), 36));
}

bool taken(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0 || errno != ENOENT;
}

#else

bool taken(const QString &path)
{
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

#endif

} // namespace

QString FileTransfer::freeName(const QString &folder, const QString &name)
{
    if (!taken(pathIn(folder, name)))
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString numbered = QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix);
        if (!taken(pathIn(folder, numbered)))
            return numbered;
    }
}

namespace {

// Why a file cannot be moved or copied at all; empty when it can.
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

// A staging of so many files, or so many bytes, is settled.
constexpr int mostStaged = 1024;
constexpr qint64 mostStagedBytes = 256LL * 1024 * 1024;
// Fewer copies than this are flushed one by one.
constexpr size_t syncedFrom = 8;

// Whether a sync of a file system reports the writes to it that failed since
// the descriptor it is given was opened (Linux from 5.8). Otherwise only a
// flush of each file says whether writing it failed.
bool syncReportsFailedWrites()
{
#ifdef Q_OS_LINUX
    static const bool reports = [] {
        struct utsname system;
        int major = 0;
        int minor = 0;
        return ::uname(&system) == 0 && std::sscanf(system.release, "%d.%d", &major, &minor) == 2
            && (major > 5 || (major == 5 && minor >= 8));
    }();
    return reports;
#else
    return false;
#endif
}

} // namespace

struct FileTransfer::Staging::Staged
{
    QString source;
    QString temporary;
    QString folder;
    QString name;
    bool exact = false; // the name itself, or the next free one
    Kind kind = Kind::Copy;
    Clash clash = Clash::Number;
};

FileTransfer::Staging::Staging() = default;

FileTransfer::Staging::~Staging()
{
#ifdef Q_OS_UNIX
    for (const Staged &file : staged)
        ::unlink(native(file.temporary).constData());
    closeWatches();
#endif
}

// A folder copies are written into is opened before the first of them, so
// that the sync of its file system reports any of their writes that failed.
void FileTransfer::Staging::watch(const QString &folder)
{
#ifdef Q_OS_UNIX
    for (const Watch &known : watches)
        if (known.folder == folder)
            return;
    watches.push_back({folder, ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)});
#else
    Q_UNUSED(folder);
#endif
}

void FileTransfer::Staging::closeWatches()
{
#ifdef Q_OS_UNIX
    for (const Watch &known : watches)
        if (known.fd >= 0)
            ::close(known.fd);
#endif
    watches.clear();
}

bool FileTransfer::Staging::isFull() const
{
    return int(staged.size()) >= mostStaged || bytes >= mostStagedBytes;
}

FileTransfer::Outcome FileTransfer::Staging::stageInto(const QString &path, const QString &folder, Kind kind,
                                                       Clash clash, const Progress &progress)
{
    const QString problem = sourceProblem(path);
    if (!problem.isEmpty())
        return failed(problem);
    const QString into = canonicalFolder(folder);
    if (into.isEmpty())
        return failed(missingFolder(folder));
    // Moved into its own folder, a file is where it is to be.
    if (kind == Kind::Move && canonicalFolder(parentDirPath(path)) == into)
        return skipped();
    return stage({path, QString(), folder, QFileInfo(path).fileName(), false, kind, clash}, progress);
}

// Most files of a staging come from one folder and go to another: each
// folder's canonical path (empty when it is no folder) is resolved once.
QString FileTransfer::Staging::canonicalFolder(const QString &folder)
{
    auto known = canonicalFolders.constFind(folder);
    if (known == canonicalFolders.cend()) {
        const QFileInfo info(folder);
        known = canonicalFolders.insert(folder, info.isDir() ? info.canonicalFilePath() : QString());
    }
    return *known;
}

FileTransfer::Outcome FileTransfer::Staging::stageAs(const QString &path, const QString &target, Kind kind,
                                                     const Progress &progress)
{
    const QString problem = sourceProblem(path);
    if (!problem.isEmpty())
        return failed(problem);
    return stage({path, QString(), parentDirPath(target), QFileInfo(target).fileName(), true, kind, Clash::Skip},
                 progress);
}

// A move within one file system is one rename, done at once: the file has
// one name or the other whatever happens. The name is tried as it is (the
// rename says whether it is taken), then numbered. Anything else is copied to
// a temporary name and checked.
FileTransfer::Outcome FileTransfer::Staging::stage(Staged file, const Progress &progress)
{
#ifdef Q_OS_UNIX
    if (file.kind == Kind::Move) {
        QString name = file.name;
        for (int attempt = 0; attempt < nameTries; ++attempt) {
            const QString target = pathIn(file.folder, name);
            if (renameNoReplace(file.source, target))
                return done(target);
            if (errno == EEXIST && file.exact)
                return failed(FileTransfer::tr("another file has taken its place"));
            if (errno == EEXIST && file.clash == Clash::Skip)
                return skipped();
            if (errno == EEXIST) {
                name = freeName(file.folder, file.name); // or taken meanwhile: the next free one
                continue;
            }
            if (errno == ENOENT && !QFileInfo(file.folder).isDir())
                return failed(missingFolder(file.folder));
            if (errno != EXDEV)
                return failed(reasonFor(errno));
            break;
        }
    }
    if (file.exact ? taken(pathIn(file.folder, file.name))
                   : file.clash == Clash::Skip && taken(pathIn(file.folder, file.name)))
        return file.exact ? failed(FileTransfer::tr("another file has taken its place")) : skipped();
    FileDescriptor in(::open(native(file.source).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0)
        return failed(reasonFor(errno));
    if (!S_ISREG(info.st_mode))
        return failed(FileTransfer::tr("it is not a plain file"));
    file.temporary = temporaryIn(file.folder);
    watch(file.folder);
    if (!copyTo(in.get(), info, file.temporary, progress)) {
        const int error = errno;
        ::unlink(native(file.temporary).constData());
        return failed(error == EIO ? FileTransfer::tr("the copy did not match the original") : reasonFor(error));
    }
    bytes += info.st_size;
    staged.push_back(std::move(file));
    Outcome outcome;
    outcome.status = Outcome::Staged;
    return outcome;
#else
    Q_UNUSED(progress);
    const QString target = pathIn(file.folder, file.exact ? file.name : freeName(file.folder, file.name));
    if (taken(target))
        return file.exact ? failed(FileTransfer::tr("another file has taken its place")) : skipped();
    if (file.kind == Kind::Move ? QFile::rename(file.source, target) : QFile::copy(file.source, target))
        return done(target);
    return failed(FileTransfer::tr("it could not be written"));
#endif
}

// The copies staged are flushed to the disk with one sync of each file
// system they lie on (where the sync reports failed writes; otherwise, and
// for a few files, each copy is flushed), then given their names, their
// folders flushed; only then do the sources of moves go. A source that
// cannot go takes its copy back, so that each file is in one place.
std::vector<FileTransfer::Outcome> FileTransfer::Staging::settle()
{
    std::vector<Outcome> outcomes;
#ifdef Q_OS_UNIX
    QStringList folders;
    for (const Staged &file : staged)
        if (!folders.contains(file.folder))
            folders.append(file.folder);
    // A sync flushes what other programs wrote as well: it pays for many
    // files, not for a few. Where it fails, each copy is flushed, which says
    // which of them failed.
    bool synced = staged.size() >= syncedFrom && syncReportsFailedWrites() && !watches.empty();
    for (const Watch &folder : watches) {
        if (!synced)
            break;
#ifdef Q_OS_LINUX
        synced = folder.fd >= 0 && ::syncfs(folder.fd) == 0;
#endif
    }
    closeWatches();
    for (const Staged &file : staged) {
        if (!synced) {
            FileDescriptor copy(::open(native(file.temporary).constData(), O_RDONLY | O_CLOEXEC));
            if (copy.get() < 0 || ::fsync(copy.get()) != 0) {
                const int error = errno;
                ::unlink(native(file.temporary).constData());
                outcomes.push_back(failed(reasonFor(error)));
                continue;
            }
        }
        Outcome outcome = failed(reasonFor(EEXIST));
        for (int attempt = 0; attempt < nameTries; ++attempt) {
            if (!file.exact && file.clash == Clash::Skip && taken(pathIn(file.folder, file.name))) {
                outcome = skipped();
                break;
            }
            const QString target = pathIn(file.folder, file.exact ? file.name : freeName(file.folder, file.name));
            if (renameNoReplace(file.temporary, target)) {
                outcome = done(target);
                break;
            }
            if (errno != EEXIST || file.exact) {
                outcome = failed(file.exact && errno == EEXIST ? FileTransfer::tr("another file has taken its place") : reasonFor(errno));
                break;
            }
        }
        if (outcome.status != Outcome::Done)
            ::unlink(native(file.temporary).constData());
        outcomes.push_back(outcome);
    }
    for (const QString &folder : std::as_const(folders))
        flushFolder(folder);
    for (size_t i = 0; i < staged.size(); ++i) {
        Outcome &outcome = outcomes[i];
        if (staged[i].kind != Kind::Move || outcome.status != Outcome::Done)
            continue;
        if (::unlink(native(staged[i].source).constData()) != 0) {
            const int error = errno;
            ::unlink(native(outcome.target).constData());
            outcome = failed(FileTransfer::tr("the original could not be removed: %1").arg(reasonFor(error)));
        }
    }
#endif
    staged.clear();
    bytes = 0;
    return outcomes;
}

FileTransfer::Outcome FileTransfer::transfer(const QString &path, const QString &folder, Kind kind, Clash clash,
                                             const Progress &progress)
{
    Staging staging;
    const Outcome outcome = staging.stageInto(path, folder, kind, clash, progress);
    return outcome.status == Outcome::Staged ? staging.settle().front() : outcome;
}

FileTransfer::Outcome FileTransfer::placeAs(const QString &path, const QString &target, Kind kind)
{
    Staging staging;
    const Outcome outcome = staging.stageAs(path, target, kind);
    return outcome.status == Outcome::Staged ? staging.settle().front() : outcome;
}

QString FileTransfer::replaceFile(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(native(path).constData(), &info) != 0)
        return reasonFor(errno);
    const QString folder = parentDirPath(path);
    const QString temporary = temporaryIn(folder);
    FileDescriptor out(::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    bool written = out.get() >= 0 && writeAll(out.get(), bytes.constData(), size_t(bytes.size()))
        && ::fchmod(out.get(), info.st_mode & 07777) == 0 && ::fsync(out.get()) == 0;
    written = out.get() >= 0 && out.close() && written;
    if (!written || ::rename(native(temporary).constData(), native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(native(temporary).constData());
        return reasonFor(error);
    }
    flushFolder(folder);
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
    if (!number || pid <= 0 || pid == ::getpid() || pid != qint64(pid_t(pid)))
        return false;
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
