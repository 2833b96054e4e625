#include "files/filetransfer.h"

#include "files/desktoptrash.h"
#include "files/imagefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <vector>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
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

class Descriptor
{
public:
    explicit Descriptor(int value) : fd(value) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return fd; }
    // Closes it, reporting the error a deferred write may only show now.
    bool close()
    {
        const int closing = fd;
        fd = -1;
        return ::close(closing) == 0;
    }

private:
    int fd;
};

bool writeAll(int fd, const char *data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= size_t(written);
    }
    return true;
}

ssize_t readSome(int fd, char *data, size_t length)
{
    ssize_t got = 0;
    do
        got = ::read(fd, data, length);
    while (got < 0 && errno == EINTR);
    return got;
}

// Whether the files open as `a` and `b` (both at their starts) hold the
// same bytes.
bool sameBytes(int a, int b)
{
    constexpr size_t block = 1024 * 1024;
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
// name `temporary`, flushed to the disk and compared with the source. False
// with errno set (EIO for a copy that does not match) otherwise; the caller
// removes what was written.
bool copyTo(int source, const struct stat &info, const QString &temporary, const FileTransfer::Progress &progress)
{
    Descriptor out(::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.get() < 0)
        return false;
    constexpr size_t block = 1024 * 1024;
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
    if (::fchmod(out.get(), info.st_mode & 07777) != 0 || ::futimens(out.get(), times) != 0
        || ::fsync(out.get()) != 0)
        return false;
    struct stat written;
    if (::fstat(out.get(), &written) != 0)
        return false;
    if (written.st_size != info.st_size || copied != info.st_size) {
        errno = EIO;
        return false;
    }
    if (info.st_size <= FileTransfer::comparedBytes) {
        Descriptor back(::open(native(temporary).constData(), O_RDONLY | O_CLOEXEC));
        if (back.get() < 0 || ::lseek(source, 0, SEEK_SET) != 0)
            return false;
        if (!sameBytes(source, back.get())) {
            errno = EIO;
            return false;
        }
    }
    return out.close();
}

// The rename into the folder is on the disk once the folder is.
void flushFolder(const QString &folder)
{
    Descriptor dir(::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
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

enum class Placed { Done, Taken, Failed };

// Puts the file `path` at `target` (a move renames it where it can), never
// over a file: Taken when one is there, Failed with `error` set otherwise.
Placed placeAt(const QString &path, const QString &target, FileTransfer::Kind kind,
               const FileTransfer::Progress &progress, QString *error)
{
    const QString folder = parentDirPath(target);
#ifdef Q_OS_UNIX
    if (kind == FileTransfer::Kind::Move) {
        // One rename: the file has one name or the other whatever happens.
        if (renameNoReplace(path, target))
            return Placed::Done;
        if (errno == EEXIST)
            return Placed::Taken;
        if (errno != EXDEV) {
            *error = reasonFor(errno);
            return Placed::Failed;
        }
    }
    Descriptor in(::open(native(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat info;
    if (in.get() < 0 || ::fstat(in.get(), &info) != 0) {
        *error = reasonFor(errno);
        return Placed::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = FileTransfer::tr("it is not a plain file");
        return Placed::Failed;
    }
    const QString temporary = temporaryIn(folder);
    if (!copyTo(in.get(), info, temporary, progress)) {
        const int failure = errno;
        ::unlink(native(temporary).constData());
        *error = failure == EIO ? FileTransfer::tr("the copy did not match the original") : reasonFor(failure);
        return Placed::Failed;
    }
    if (!renameNoReplace(temporary, target)) {
        const int failure = errno;
        ::unlink(native(temporary).constData());
        if (failure == EEXIST)
            return Placed::Taken;
        *error = reasonFor(failure);
        return Placed::Failed;
    }
    // The source goes only once its copy is whole in its place, the new
    // name on the disk too; a source that cannot go takes its copy back, so
    // that the file is in one place.
    if (kind == FileTransfer::Kind::Move)
        flushFolder(folder);
    if (kind == FileTransfer::Kind::Move && ::unlink(native(path).constData()) != 0) {
        const int failure = errno;
        ::unlink(native(target).constData());
        *error = FileTransfer::tr("the original could not be removed: %1").arg(reasonFor(failure));
        return Placed::Failed;
    }
    return Placed::Done;
#else
    Q_UNUSED(progress);
    if (taken(target))
        return Placed::Taken;
    if (kind == FileTransfer::Kind::Move ? QFile::rename(path, target) : QFile::copy(path, target))
        return Placed::Done;
    *error = FileTransfer::tr("it could not be written");
    return Placed::Failed;
#endif
}

// Why a file cannot be moved or copied at all; empty when it can.
QString sourceProblem(const QFileInfo &source)
{
    if (!source.exists())
        return reasonFor(ENOENT);
    if (!source.isFile())
        return FileTransfer::tr("it is not a plain file");
    return QString();
}

} // namespace

FileTransfer::Outcome FileTransfer::transfer(const QString &path, const QString &folder, Kind kind, Clash clash,
                                             const Progress &progress)
{
    const QFileInfo source(path);
    const QFileInfo into(folder);
    const QString problem = sourceProblem(source);
    if (!problem.isEmpty())
        return failed(problem);
    if (!into.isDir())
        return failed(tr("the folder %1 does not exist").arg(QDir::toNativeSeparators(folder)));
    // Moved into its own folder, a file is where it is to be.
    if (kind == Kind::Move && source.absoluteDir().canonicalPath() == into.canonicalFilePath())
        return skipped();
    const QString name = source.fileName();
    // A free name may be taken before the file gets there: the next one is.
    for (int attempt = 0; attempt < nameTries; ++attempt) {
        if (clash == Clash::Skip && taken(pathIn(folder, name)))
            return skipped();
        const QString target = pathIn(folder, freeName(folder, name));
        QString error;
        switch (placeAt(path, target, kind, progress, &error)) {
        case Placed::Done:
            return done(target);
        case Placed::Failed:
            return failed(error);
        case Placed::Taken:
            break;
        }
    }
    return failed(reasonFor(EEXIST));
}

FileTransfer::Outcome FileTransfer::placeAs(const QString &path, const QString &target, Kind kind)
{
    const QString problem = sourceProblem(QFileInfo(path));
    if (!problem.isEmpty())
        return failed(problem);
    QString error;
    switch (placeAt(path, target, kind, {}, &error)) {
    case Placed::Done:
        return done(target);
    case Placed::Taken:
        return failed(tr("another file has taken its place"));
    case Placed::Failed:
        break;
    }
    return failed(error);
}

QString FileTransfer::replaceFile(const QString &path, const QByteArray &bytes)
{
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(native(path).constData(), &info) != 0)
        return reasonFor(errno);
    const QString folder = parentDirPath(path);
    const QString temporary = temporaryIn(folder);
    Descriptor out(::open(native(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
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

int FileTransfer::removeLeftovers(const QString &folder)
{
    int removed = 0;
#ifdef Q_OS_UNIX
    const QStringList names = QDir(folder).entryList({QString::fromLatin1(partialPrefix) + QLatin1Char('*')},
                                                     QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        const QStringView rest = QStringView(name).mid(qsizetype(std::strlen(partialPrefix)));
        bool number = false;
        const qint64 pid = rest.left(rest.indexOf(QLatin1Char('-'))).toLongLong(&number);
        if (!number || pid <= 0 || pid == ::getpid() || pid != qint64(pid_t(pid)))
            continue;
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue; // still running, or not ours to ask
        removed += ::unlink(native(pathIn(folder, name)).constData()) == 0;
    }
#else
    Q_UNUSED(folder);
#endif
    return removed;
}
