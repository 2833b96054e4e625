#include "files/folderwatcher.h"

#include "files/folderset.h"
#include "files/imagefiles.h"

#include <cerrno>

#include <QFile>
#include <QFileSystemWatcher>
#include <QHash>
#include <QSocketNotifier>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#endif

namespace {

int systemWatchLimit()
{
#ifdef Q_OS_LINUX
    QFile file(QStringLiteral("/proc/sys/fs/inotify/max_user_watches"));
    bool ok = false;
    const int total = file.open(QIODevice::ReadOnly) ? file.read(32).trimmed().toInt(&ok) : 0;
    // A total of 10000 gives 5000, which becomes the limit; 65536 gives 32768, which the
    // constructors cut to 8192.
    if (ok && total > 0)
        return total / 2; // the rest for the user's other programs
#endif
    return INT_MAX;
}

} // namespace

#ifdef Q_OS_LINUX

FolderWatcher::FolderWatcher(QObject *parent)
    : QObject(parent)
    , watchLimit(std::min(8192, systemWatchLimit()))
    , fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    // Without a descriptor there is no notifier, and watch() refuses every folder.
    if (fd < 0)
        return;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
}

FolderWatcher::~FolderWatcher()
{
    if (fd >= 0)
        ::close(fd);
}

bool FolderWatcher::watch(const QString &folder)
{
    if (watched.contains(folder))
        return true;
    if (fd < 0 || watched.size() >= watchLimit)
        return false;
    const QString identity = folderKey(folder);
    const int wd = inotify_add_watch(fd, QFile::encodeName(folder).constData(),
                                     IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
                                         | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd < 0) {
        // Only a lack of watches or memory marks the system as full. A folder that is gone or
        // unreadable fails alone, and isFull() lets the caller go on to the next one.
        systemFull = errno == ENOSPC || errno == ENOMEM;
        return false;
    }
    systemFull = false;
    // A folder has one watch, whatever its paths. Two paths that both lead
    // to it (a link) share the watch, and the first names its changes; a
    // path that no longer leads to it (the folder was renamed, or moved
    // within the tree) gives the name up to the new one.
    QStringList &paths = foldersOfWatch[wd];
    // inotify returns the same number for a folder it already watches, so an empty list means a
    // new watch, whose key is recorded once.
    if (paths.isEmpty())
        identityOfWatch.insert(wd, identity);
    if (!paths.isEmpty() && folderKey(paths.first()) != identityOfWatch.value(wd))
        paths.prepend(folder);
    else
        paths.append(folder);
    watchOfFolder.insert(folder, wd);
    watched.insert(folder);
    return true;
}

bool FolderWatcher::follows(const QString &folder) const
{
    // The key is read from the disk again at each call and compared with the one stored when the
    // watch was made.
    const auto it = watchOfFolder.constFind(folder);
    return it != watchOfFolder.cend() && folderKey(folder) == identityOfWatch.value(it.value());
}

void FolderWatcher::forgetTrees(const FolderSet &trees)
{
    for (auto it = watchOfFolder.begin(); it != watchOfFolder.end();) {
        if (!trees.holds(it.key())) {
            ++it;
            continue;
        }
        // The watch goes with the last path to its folder.
        const int wd = it.value();
        QStringList &paths = foldersOfWatch[wd];
        paths.removeOne(it.key());
        // While another path still leads to the folder the watch stays, and the first path left
        // names its changes.
        if (paths.isEmpty()) {
            inotify_rm_watch(fd, wd);
            foldersOfWatch.remove(wd);
            identityOfWatch.remove(wd);
        }
        watched.remove(it.key());
        it = watchOfFolder.erase(it);
    }
}

void FolderWatcher::clear()
{
    movedAway.clear();
    for (auto it = foldersOfWatch.cbegin(); it != foldersOfWatch.cend(); ++it)
        inotify_rm_watch(fd, it.key());
    foldersOfWatch.clear();
    identityOfWatch.clear();
    watchOfFolder.clear();
    watched.clear();
}

void FolderWatcher::readEvents()
{
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = ::read(fd, buffer, sizeof buffer);
        if (length <= 0)
            return;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
            inotify_event event;
            std::memcpy(&event, buffer + offset, sizeof event);
            const char *name = buffer + offset + sizeof(inotify_event);
            offset += ssize_t(sizeof(inotify_event) + event.len);
            if (event.mask & IN_Q_OVERFLOW) {
                // Events were lost: every folder is looked at again.
                for (const QStringList &paths : std::as_const(foldersOfWatch))
                    Q_EMIT sig_changed(paths.constFirst(), QString());
                continue;
            }
            const auto paths = foldersOfWatch.constFind(event.wd);
            if (paths == foldersOfWatch.cend())
                continue;
            const QString folder = paths->constFirst();
            if (event.mask & IN_IGNORED) {
                // The folder is gone (its parent says so too), and every
                // path that shared its watch is watched no more: a folder
                // made again under the same name is watched anew.
                for (const QString &path : *paths) {
                    watched.remove(path);
                    watchOfFolder.remove(path);
                }
                foldersOfWatch.erase(paths);
                identityOfWatch.remove(event.wd);
                continue;
            }
            const QString file = event.len > 0 ? QFile::decodeName(QByteArray(name, int(qstrnlen(name, event.len)))) : QString();
            // The two halves of a rename come one after the other; a half
            // whose other never comes (moved out of every watched folder)
            // is dropped with the next ones.
            constexpr qsizetype mostMovesAway = 1024;
            if ((event.mask & IN_MOVED_FROM) && !file.isEmpty()) {
                if (movedAway.size() >= mostMovesAway)
                    movedAway.clear();
                movedAway.insert(event.cookie, pathIn(folder, file));
            } else if ((event.mask & IN_MOVED_TO) && !file.isEmpty()) {
                const QString from = movedAway.take(event.cookie);
                if (!from.isEmpty())
                    Q_EMIT sig_moved(from, pathIn(folder, file));
            }
            Q_EMIT sig_changed(folder, file);
        }
    }
}

#else

FolderWatcher::FolderWatcher(QObject *parent)
    : QObject(parent)
    , watchLimit(std::min(8192, systemWatchLimit()))
    , system(new QFileSystemWatcher(this))
{
    connect(system, &QFileSystemWatcher::directoryChanged, this,
            [this](const QString &folder) { Q_EMIT sig_changed(folder, QString()); });
}

FolderWatcher::~FolderWatcher() = default;

bool FolderWatcher::watch(const QString &folder)
{
    if (watched.contains(folder))
        return true;
    if (watched.size() >= watchLimit || !system->addPath(folder))
        return false;
    watched.insert(folder);
    return true;
}

bool FolderWatcher::follows(const QString &folder) const
{
    // No folder key is kept here, so a folder made again under the same path is not told apart.
    return watched.contains(folder);
}

void FolderWatcher::forgetTrees(const FolderSet &trees)
{
    for (auto it = watched.begin(); it != watched.end();) {
        if (trees.holds(*it)) {
            // The path is handed over before erase() makes the iterator invalid.
            system->removePath(*it);
            it = watched.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatcher::clear()
{
    // QFileSystemWatcher prints a warning when given an empty list.
    if (!watched.isEmpty())
        system->removePaths(QStringList(watched.cbegin(), watched.cend()));
    watched.clear();
}

#endif
