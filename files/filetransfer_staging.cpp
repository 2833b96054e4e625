// FileTransfer::Staging: files staged into folders and settled with one
// flush of the disk.

#include "files/filetransfer.h"

#include "files/filetransfer_p.h"
#include "files/imagefiles.h"
#include "image/filedescriptor.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#endif

using namespace FileTransferParts;

namespace {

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

#ifdef Q_OS_UNIX

// What tells a file as it was copied from the same file written to since:
// a write changes its change time, which no program can set back.
struct SourceState
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;

    static SourceState of(const struct stat &info)
    {
        return {info.st_dev, info.st_ino, info.st_size, qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec,
                qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec};
    }
    bool operator==(const SourceState &other) const
    {
        return device == other.device && inode == other.inode && size == other.size && modifiedNs == other.modifiedNs
            && changedNs == other.changedNs;
    }
};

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

// The bytes of `source` written to `out`; how many, or -1 with errno set.
qint64 copyBytes(int source, int out, qint64 size, const FileTransfer::Progress &progress)
{
    // Blocks of at most 1 MB, no larger than the file: most photos take a
    // few reads, and a small file costs no large buffer.
    const size_t block = size_t(std::clamp<qint64>(size + 1, 1, 1024 * 1024));
    std::vector<char> buffer(block);
    qint64 copied = 0;
    for (;;) {
        const ssize_t got = readSome(source, buffer.data(), block);
        if (got < 0 || (got > 0 && !writeAll(out, buffer.data(), size_t(got))))
            return -1;
        if (got == 0)
            return copied;
        copied += got;
        if (progress)
            progress(copied);
    }
}

// The source's bytes, its permissions and modification time, under the new
// name `temporary` in the folder open as `folder`, compared with the source
// (and flushed to the disk later, with the rest of a staging). Why not,
// otherwise; the caller removes what was written.
QString copyTo(int source, const struct stat &info, int folder, const QByteArray &temporary,
               const FileTransfer::Progress &progress)
{
    FileDescriptor out(::openat(folder, temporary.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.isOpen())
        return reasonFor(errno);
    const qint64 copied = copyBytes(source, out.get(), info.st_size, progress);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    struct stat written;
    if (copied < 0 || ::fchmod(out.get(), info.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0
        || ::fstat(out.get(), &written) != 0)
        return reasonFor(errno);
    const QString mismatch = FileTransfer::tr("the copy did not match the original");
    if (written.st_size != info.st_size || copied != info.st_size)
        return mismatch;
    if (info.st_size <= FileTransfer::comparedBytes
        && (::lseek(source, 0, SEEK_SET) != 0 || ::lseek(out.get(), 0, SEEK_SET) != 0
            || !sameBytes(source, out.get(), info.st_size)))
        return mismatch;
    struct stat after;
    if (::fstat(source, &after) != 0)
        return reasonFor(errno);
    if (!(SourceState::of(after) == SourceState::of(info)))
        return FileTransfer::tr("it changed while it was copied");
    return out.close() ? QString() : reasonFor(errno);
}

#endif

} // namespace

struct FileTransfer::Staging::Staged
{
    Staged(const QString &from, const QString &into, const QString &named, bool exactly, Kind how, Clash onClash)
        : source(from)
        , folder(into)
        , name(named)
        , exact(exactly)
        , kind(how)
        , clash(onClash)
    {
    }

    QString source;
    QByteArray temporary; // its name in the folder
    QString folder;
    QString name;
    bool exact = false; // the name itself, or the next free one
    Kind kind = Kind::Copy;
    Clash clash = Clash::Number;
    int folderFd = -1; // the folder's, held by the staging
#ifdef Q_OS_UNIX
    SourceState copied; // the source as it was copied
#endif
};

FileTransfer::Staging::Staging() = default;

FileTransfer::Staging::~Staging()
{
#ifdef Q_OS_UNIX
    for (const Staged &file : staged)
        ::unlinkat(file.folderFd, file.temporary.constData(), 0);
#endif
    closeFolders();
}

int FileTransfer::Staging::openFolder(const QString &folder)
{
#ifdef Q_OS_UNIX
    for (const Folder &known : folders)
        if (known.path == folder)
            return known.fd;
    // Opened before the first copy into it, so that the sync of its file
    // system reports any of their writes that failed.
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0)
        folders.push_back({folder, fd});
    return fd;
#else
    Q_UNUSED(folder);
    return -1;
#endif
}

void FileTransfer::Staging::closeFolders()
{
#ifdef Q_OS_UNIX
    for (const Folder &known : folders)
        ::close(known.fd);
#endif
    folders.clear();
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
    return stage(Staged(path, folder, QFileInfo(path).fileName(), false, kind, clash), progress);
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
    return stage(Staged(path, parentDirPath(target), QFileInfo(target).fileName(), true, kind, Clash::Skip), progress);
}

// A move within one file system is one rename, done at once: the file has
// one name or the other whatever happens. The name is tried as it is (the
// rename says whether it is taken), then numbered. Anything else is copied to
// a temporary name and checked.
FileTransfer::Outcome FileTransfer::Staging::stage(Staged file, const Progress &progress)
{
#ifdef Q_OS_UNIX
    file.folderFd = openFolder(file.folder);
    if (file.folderFd < 0)
        return failed(errno == ENOENT || errno == ENOTDIR ? missingFolder(file.folder) : reasonFor(errno));
    const auto takenHere = [&file](const QString &name) {
        return taken(file.folderFd, name);
    };
    if (file.kind == Kind::Move) {
        QString name = file.name;
        for (int attempt = 0; attempt < nameTries; ++attempt) {
            if (renameNoReplaceAt(AT_FDCWD, native(file.source), file.folderFd, native(name)))
                return done(pathIn(file.folder, name));
            if (errno == EEXIST && file.exact)
                return failed(FileTransfer::tr("another file has taken its place"));
            if (errno == EEXIST && file.clash == Clash::Skip)
                return skipped();
            if (errno == EEXIST) {
                name = firstFreeName(file.name, takenHere); // or taken meanwhile: the next free one
                continue;
            }
            if (errno != EXDEV)
                return failed(reasonFor(errno));
            break;
        }
    }
    if ((file.exact || file.clash == Clash::Skip) && takenHere(file.name))
        return file.exact ? failed(FileTransfer::tr("another file has taken its place")) : skipped();
    return copyToStage(std::move(file), progress);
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

FileTransfer::Outcome FileTransfer::Staging::copyToStage(Staged file, const Progress &progress)
{
#ifdef Q_OS_UNIX
    int why = 0;
    const FileDescriptor in = FileDescriptor::openRegular(file.source, &why);
    struct stat info;
    if (!in.isOpen() || ::fstat(in.get(), &info) != 0)
        return failed(why == EINVAL ? FileTransfer::tr("it is not a plain file") : reasonFor(why ? why : errno));
    file.temporary = temporaryName();
    file.copied = SourceState::of(info);
    const QString error = copyTo(in.get(), info, file.folderFd, file.temporary, progress);
    if (!error.isEmpty()) {
        ::unlinkat(file.folderFd, file.temporary.constData(), 0);
        return failed(error);
    }
    bytes += info.st_size;
    staged.push_back(std::move(file));
    Outcome outcome;
    outcome.status = Outcome::Staged;
    return outcome;
#else
    Q_UNUSED(file);
    Q_UNUSED(progress);
    return failed(FileTransfer::tr("it could not be written"));
#endif
}

// A sync flushes what other programs wrote as well: it pays for many files,
// not for a few. Where it fails, each copy is flushed, which says which of
// them failed.
bool FileTransfer::Staging::syncFolders()
{
    bool synced = staged.size() >= syncedFrom && syncReportsFailedWrites() && !folders.empty();
#ifdef Q_OS_LINUX
    for (const Folder &folder : folders)
        synced = synced && ::syncfs(folder.fd) == 0;
#endif
    return synced;
}

// The copy's temporary name made its own: the name itself, or the first
// free one, tried until a rename that cannot replace takes it.
FileTransfer::Outcome FileTransfer::Staging::giveName(const Staged &file)
{
#ifdef Q_OS_UNIX
    const auto takenHere = [&file](const QString &name) {
        return taken(file.folderFd, name);
    };
    for (int attempt = 0; attempt < nameTries; ++attempt) {
        if (!file.exact && file.clash == Clash::Skip && takenHere(file.name))
            return skipped();
        const QString name = file.exact ? file.name : firstFreeName(file.name, takenHere);
        if (renameNoReplaceAt(file.folderFd, file.temporary, file.folderFd, native(name)))
            return done(pathIn(file.folder, name));
        if (errno != EEXIST || file.exact)
            return failed(file.exact && errno == EEXIST ? FileTransfer::tr("another file has taken its place")
                                                        : reasonFor(errno));
    }
    return failed(reasonFor(EEXIST));
#else
    Q_UNUSED(file);
    return failed(reasonFor(EEXIST));
#endif
}

// The source of each move goes only once its copy has its name, and only
// while it is as it was copied: one written to since keeps its place beside
// the copy. A source that cannot go takes its copy back, so that each file
// is in one place.
void FileTransfer::Staging::removeMovedSources(std::vector<Outcome> *outcomes)
{
#ifdef Q_OS_UNIX
    for (size_t i = 0; i < staged.size(); ++i) {
        Outcome &outcome = (*outcomes)[i];
        const Staged &file = staged[i];
        if (file.kind != Kind::Move || outcome.status != Outcome::Done)
            continue;
        struct stat now;
        if (::stat(native(file.source).constData(), &now) != 0 || !(SourceState::of(now) == file.copied)) {
            outcome = failed(FileTransfer::tr("it changed while it was moved: it stays, and its copy is kept as %1")
                                 .arg(QFileInfo(outcome.target).fileName()));
            continue;
        }
        if (::unlink(native(file.source).constData()) != 0) {
            const int error = errno;
            ::unlinkat(file.folderFd, native(QFileInfo(outcome.target).fileName()).constData(), 0);
            outcome = failed(FileTransfer::tr("the original could not be removed: %1").arg(reasonFor(error)));
        }
    }
#else
    Q_UNUSED(outcomes);
#endif
}

// The copies staged are flushed to the disk with one sync of each file
// system they lie on (where the sync reports failed writes; otherwise, and
// for a few files, each copy is flushed), then given their names, their
// folders flushed; only then do the sources of moves go.
std::vector<FileTransfer::Outcome> FileTransfer::Staging::settle()
{
    std::vector<Outcome> outcomes;
#ifdef Q_OS_UNIX
    const bool synced = syncFolders();
    for (const Staged &file : staged) {
        if (!synced) {
            const FileDescriptor copy(::openat(file.folderFd, file.temporary.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (!copy.isOpen() || ::fsync(copy.get()) != 0) {
                const int error = errno;
                ::unlinkat(file.folderFd, file.temporary.constData(), 0);
                outcomes.push_back(failed(reasonFor(error)));
                continue;
            }
        }
        const Outcome outcome = giveName(file);
        if (outcome.status != Outcome::Done)
            ::unlinkat(file.folderFd, file.temporary.constData(), 0);
        outcomes.push_back(outcome);
    }
    for (const Folder &folder : folders)
        ::fsync(folder.fd);
    removeMovedSources(&outcomes);
#endif
    staged.clear();
    closeFolders();
    bytes = 0;
    return outcomes;
}
