#include "files/folderwatcher.h"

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
    if (ok && total > 0)
        return total / 2; // the rest for the user's other programs
#endif
    return INT_MAX;
}

bool isUnder(const QString &path, const QString &folder)
{
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

} // namespace

#ifdef Q_OS_LINUX

FolderWatcher::FolderWatcher(QObject *parent)
    : QObject(parent)
    , watchLimit(std::min(8192, systemWatchLimit()))
    , fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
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
    const int wd = inotify_add_watch(fd, QFile::encodeName(folder).constData(),
                                     IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE
                                         | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
    if (wd < 0) {
        systemFull = errno == ENOSPC || errno == ENOMEM;
        return false;
    }
    systemFull = false;
    // Two paths to one folder (a link) share its watch; the first path names it.
    if (!folderOfWatch.contains(wd))
        folderOfWatch.insert(wd, folder);
    watchOfFolder.insert(folder, wd);
    watched.insert(folder);
    return true;
}

void FolderWatcher::forgetTree(const QString &folder)
{
    for (auto it = watchOfFolder.begin(); it != watchOfFolder.end();) {
        if (!isUnder(it.key(), folder)) {
            ++it;
            continue;
        }
        if (folderOfWatch.value(it.value()) == it.key()) {
            inotify_rm_watch(fd, it.value());
            folderOfWatch.remove(it.value());
        }
        watched.remove(it.key());
        it = watchOfFolder.erase(it);
    }
}

void FolderWatcher::clear()
{
    for (auto it = folderOfWatch.cbegin(); it != folderOfWatch.cend(); ++it)
        inotify_rm_watch(fd, it.key());
    folderOfWatch.clear();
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
                for (const QString &folder : std::as_const(folderOfWatch))
                    Q_EMIT sig_changed(folder, QString());
                continue;
            }
            const QString folder = folderOfWatch.value(event.wd);
            if (folder.isEmpty())
                continue;
            if (event.mask & IN_IGNORED) {
                // The folder is gone (its parent says so too), and every
                // path that shared its watch is watched no more: a folder
                // made again under the same name is watched anew.
                folderOfWatch.remove(event.wd);
                for (auto it = watchOfFolder.begin(); it != watchOfFolder.end();) {
                    if (it.value() != event.wd) {
                        ++it;
                        continue;
                    }
                    watched.remove(it.key());
                    it = watchOfFolder.erase(it);
                }
                continue;
            }
            const QString file = event.len > 0 ? QFile::decodeName(QByteArray(name, int(qstrnlen(name, event.len)))) : QString();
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

void FolderWatcher::forgetTree(const QString &folder)
{
    for (auto it = watched.begin(); it != watched.end();) {
        if (isUnder(*it, folder)) {
            system->removePath(*it);
            it = watched.erase(it);
        } else {
            ++it;
        }
    }
}

void FolderWatcher::clear()
{
    if (!watched.isEmpty())
        system->removePaths(QStringList(watched.cbegin(), watched.cend()));
    watched.clear();
}

#endif
