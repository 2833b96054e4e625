/*
 * Keeps bytes as randomly named files inside a per-window folder of the user's cache, and removes
 * them when their owners are destroyed. Folder::open() builds a Place by opening the root,
 * clearing folders left by ended processes and making a new window folder; keep() then writes into
 * that Place, and read() fetches the bytes back. On Unix the files are reached by name relative to
 * the Place's open descriptors, elsewhere by path. A failure in open() is stored as the Place's
 * problem, which makes keep() refuse. Records share ownership of their Place, so its descriptors
 * outlive the Folder while a record remains.
 */
#include "files/keptoriginal.h"

#include "files/filetransfer.h"
#include "files/imagefiles.h"
#include "image/filedescriptor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

class KeptOriginal::Place
{
public:
    // On Unix this is the root's path until makeFolder() succeeds, then the window folder's.
    QString path;    // for what is said
    QString problem; // why it could not be had, translated; empty when open
#ifdef Q_OS_UNIX
    FileDescriptor root;   // the folder of the window folders
    FileDescriptor folder; // this window's
    QByteArray name;       // its name in the root
#endif
};

namespace {

constexpr char folderPrefix[] = "kept-";
constexpr char filePrefix[] = "original-";
// A random name that is taken is drawn again this often.
constexpr int nameTries = 100;

QByteArray randomName(const QByteArray &prefix)
{
    // Base 36 gives digits and lower-case letters only (35 is "z", 36 is "10"), so names never
    // differ by case alone.
    return prefix + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
}

#ifdef Q_OS_UNIX

// A folder of the user's own that no one else may write into.
bool ownedAndPrivate(const struct stat &info)
{
    // 022 is the write bit of group and others: mode 0755 passes, 0775 does not. Being readable by
    // others is accepted here; makeFolder() is stricter.
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// The names in the folder open as `fd`.
QList<QByteArray> namesIn(int fd)
{
    // Collected whole before a caller removes anything, as a listing changed while it runs may or
    // may not show the changed entries.
    QList<QByteArray> names;
    const int copy = ::dup(fd); // the listing takes the descriptor it is given
    DIR *dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (!dir) {
        if (copy >= 0)
            ::close(copy);
        // A failed listing looks like an empty folder, so a clean-up then removes nothing.
        return names;
    }
    ::rewinddir(dir);
    // The duplicate shares its read position with `fd`, so without the rewind a second listing
    // would begin where the first ended. "." and ".." are returned too; callers pick by name.
    while (const dirent *entry = ::readdir(dir))
        names.append(QByteArray(entry->d_name));
    ::closedir(dir);
    return names;
}

// Removes the originals kept in the folder open as `fd`: the user's regular
// files by the names they were given, nothing else (a link is removed as
// the link it is, never followed).
void removeOriginals(int fd)
{
    for (const QByteArray &name : namesIn(fd)) {
        struct stat info;
        // The stat does not follow links, so a link fails S_ISREG and is left where it is.
        if (name.startsWith(filePrefix) && ::fstatat(fd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
            ::unlinkat(fd, name.constData(), 0);
    }
}

// Removes the window folder `name` of the root open as `root`, where it is
// one of the user's own: its originals, then the folder, which stays while
// anything else is in it.
void removeFolder(int root, const QByteArray &name)
{
    struct stat seen;
    struct stat opened;
    if (::fstatat(root, name.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !ownedAndPrivate(seen))
        return;
    // The name could lead elsewhere between the stat and the open, so the opened folder must have
    // the same device and inode as the one seen, and is checked again itself.
    FileDescriptor folder(::openat(root, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen() || ::fstat(folder.get(), &opened) != 0 || !ownedAndPrivate(opened)
        || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino)
        return;
    removeOriginals(folder.get());
    ::unlinkat(root, name.constData(), AT_REMOVEDIR);
}

void removeLeftByEndedProcesses(int root)
{
    // makeFolder() puts the process id after the prefix, so the name is all that is needed to ask
    // about its process.
    for (const QByteArray &name : namesIn(root))
        if (FileTransfer::leftByEndedProcess(QFile::decodeName(name), QLatin1String(folderPrefix)))
            removeFolder(root, name);
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The root, made private where it is not (the user's own, made under a
// permissive umask); a root of another account's is refused.
FileDescriptor openRoot(const QString &path, QString *problem)
{
    // The results of both calls are ignored: the folder usually exists already, and a real failure
    // shows when it is opened below.
    QDir().mkpath(parentDirPath(path));
    ::mkdir(QFile::encodeName(path).constData(), 0700);
    // O_NOFOLLOW refuses a root that is itself a link. The checks that follow use the descriptor,
    // so they hold for the very folder used later.
    FileDescriptor root(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    // Ownership is checked before the mode is changed. Only the write bits of group and others are
    // dropped, 0777 becoming 0755; the window folders inside are made 0700.
    if (!root.isOpen() || ::fstat(root.get(), &info) != 0) {
        *problem = KeptOriginal::tr("the folder %1 cannot be opened: %2").arg(QDir::toNativeSeparators(path), reason(errno));
        root.close();
    } else if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        *problem = KeptOriginal::tr("the folder %1 is not the user's own").arg(QDir::toNativeSeparators(path));
        root.close();
    } else if ((info.st_mode & 022) != 0 && ::fchmod(root.get(), info.st_mode & 07755) != 0) {
        *problem = KeptOriginal::tr("others may write into the folder %1").arg(QDir::toNativeSeparators(path));
        root.close();
    }
    // Closed whenever `problem` was set.
    return root;
}

// A new window folder in the place's root, checked once it is open.
void makeFolder(KeptOriginal::Place *place)
{
    // Process 4321 gets names such as "kept-4321-" and a random part.
    const QByteArray prefix = folderPrefix + QByteArray::number(QCoreApplication::applicationPid()) + '-';
    for (int attempt = 0; attempt < nameTries; ++attempt) {
        const QByteArray name = randomName(prefix);
        if (::mkdirat(place->root.get(), name.constData(), 0700) != 0) {
            // Only a taken name is worth another draw; a full disk or missing permission would
            // fail again under any name.
            if (errno == EEXIST)
                continue;
            break;
        }
        FileDescriptor folder(::openat(place->root.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info;
        // 077 also rules out reading and searching by others, which ownedAndPrivate() lets pass.
        if (folder.isOpen() && ::fstat(folder.get(), &info) == 0 && ownedAndPrivate(info) && (info.st_mode & 077) == 0) {
            // Set only once the folder has passed, so an open `folder` means there is one for the
            // destructor to remove.
            place->folder = std::move(folder);
            place->name = name;
            place->path = pathIn(place->path, QFile::decodeName(name));
            return;
        }
        break;
    }
    place->problem = KeptOriginal::tr("the folder %1 cannot be written").arg(QDir::toNativeSeparators(place->path));
}

#endif

} // namespace

QString KeptOriginal::rootPath()
{
    // Empty when the system names no cache folder; open() reports that as the problem.
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return cache.isEmpty() ? QString() : cache + QStringLiteral("/tembrisk");
}

KeptOriginal::Folder::Folder() = default;

KeptOriginal::Folder::~Folder()
{
#ifdef Q_OS_UNIX
    // The originals go first, since a folder must be empty to be removed. Records that outlive the
    // window can no longer be read, and their own removal then finds nothing.
    if (place && place->folder.isOpen()) {
        removeOriginals(place->folder.get());
        ::unlinkat(place->root.get(), place->name.constData(), AT_REMOVEDIR);
    }
#else
    if (place && place->problem.isEmpty())
        QDir(place->path).removeRecursively();
#endif
}

std::shared_ptr<const KeptOriginal::Place> KeptOriginal::Folder::open()
{
    // A usable place is handed out again; a failed one is replaced, which is what makes the next
    // call try afresh.
    if (place && place->problem.isEmpty())
        return place;
    // A new object rather than the old one reset, as callers may still share the old one.
    place = std::make_shared<Place>();
    place->path = rootPath();
    if (place->path.isEmpty()) {
        place->problem = KeptOriginal::tr("the user's cache folder cannot be written");
        return place;
    }
#ifdef Q_OS_UNIX
    place->root = openRoot(place->path, &place->problem);
    if (!place->problem.isEmpty())
        return place;
    // Nothing is reported from the clean-up: a leftover that cannot be removed does not stop a new
    // folder from being made.
    removeLeftByEndedProcesses(place->root.get());
    makeFolder(place.get());
#else
    place->path = pathIn(place->path, QFile::decodeName(randomName(folderPrefix)));
    if (!QDir().mkpath(place->path))
        place->problem = KeptOriginal::tr("the folder %1 cannot be written").arg(QDir::toNativeSeparators(place->path));
#endif
    return place;
}

QString KeptOriginal::problemOf(const std::shared_ptr<const Place> &place)
{
    // A null place counts as a failure too, and gets the cache folder's message below.
    if (place && place->problem.isEmpty())
        return QString();
    return tr("its original could not be kept for an undo: %1")
        .arg(place ? place->problem : tr("the user's cache folder cannot be written"));
}

std::shared_ptr<const KeptOriginal> KeptOriginal::keep(const std::shared_ptr<const Place> &place,
                                                        const QByteArray &bytes, QString *error)
{
    *error = problemOf(place);
    if (!error->isEmpty())
        return nullptr;
#ifdef Q_OS_UNIX
    for (int attempt = 0; attempt < nameTries; ++attempt) {
        const QByteArray name = randomName(filePrefix);
        // O_EXCL fails on any existing name, a link included, so nothing is overwritten; 0600
        // keeps the content to the user.
        FileDescriptor out(::openat(place->folder.get(), name.constData(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!out.isOpen() && errno == EEXIST)
            continue;
        bool written = out.isOpen() && writeAll(out.get(), bytes.constData(), size_t(bytes.size()));
        // Saved at once, because close() and unlinkat() may change errno before the message is
        // made.
        const int why = errno;
        // close() stands first so that it runs even after a failed write; an error it reports
        // counts as a failed write.
        written = out.close() && written;
        if (written)
            return std::shared_ptr<const KeptOriginal>(new KeptOriginal(place, name, bytes.size()));
        ::unlinkat(place->folder.get(), name.constData(), 0);
        *error = tr("its original could not be kept for an undo: %1").arg(reason(why));
        return nullptr;
    }
    *error = tr("its original could not be kept for an undo: %1").arg(reason(EEXIST));
    return nullptr;
#else
    const QByteArray name = randomName(filePrefix);
    QFile file(pathIn(place->path, QFile::decodeName(name)));
    // The flush matters: QFile buffers, so a full disk may show only then.
    if (!file.open(QIODevice::NewOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = tr("its original could not be kept for an undo: %1").arg(file.errorString());
        file.remove();
        return nullptr;
    }
    // Built with new because the constructor is private, out of reach of std::make_shared.
    return std::shared_ptr<const KeptOriginal>(new KeptOriginal(place, name, bytes.size()));
#endif
}

// Called by keep() only after the file is wholly written; `bytes` is the length read() later
// insists on.
KeptOriginal::KeptOriginal(std::shared_ptr<const Place> in, const QByteArray &fileName, qint64 bytes)
    : place(std::move(in))
    , name(fileName)
    , size(bytes)
{
}

KeptOriginal::~KeptOriginal()
{
#ifdef Q_OS_UNIX
    ::unlinkat(place->folder.get(), name.constData(), 0);
#else
    // `place` is still alive here, as members are destroyed after the destructor's body.
    QFile::remove(pathIn(place->path, QFile::decodeName(name)));
#endif
}

bool KeptOriginal::read(QByteArray *bytes) const
{
#ifdef Q_OS_UNIX
    FileDescriptor in(::openat(place->folder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info;
    // A file that is no longer regular or has another length is refused before reading.
    if (!in.isOpen() || ::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size != size)
        return false;
    // The length is compared again, since the file could shrink between the stat and the read.
    return readAtMost(in.get(), size, bytes) && bytes->size() == size;
#else
    QFile file(pathIn(place->path, QFile::decodeName(name)));
    if (!file.open(QIODevice::ReadOnly) || file.size() != size)
        return false;
    *bytes = file.readAll();
    return bytes->size() == size;
#endif
}
