#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

class FolderSet;
class QFileSystemWatcher;
class QSocketNotifier;

// Watches folders for files that come, go or are written, and says which.
//
// On Linux it asks the kernel (inotify) directly, one watch per folder, and
// names the file of each change, writes included; elsewhere it uses
// QFileSystemWatcher, which names only the folder. The number of folders
// watched is limited (see limit()); watch() refuses any beyond it.
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    explicit FolderWatcher(QObject *parent = nullptr);
    ~FolderWatcher() override;

    // Watches `folder`; false when the limit is reached or the system
    // refuses (the folder is gone, or is not ours to read).
    bool watch(const QString &folder);
    // Whether watch() refuses every further folder: our limit is reached,
    // or the system's (shared by every program of the user) was.
    bool isFull() const { return watched.size() >= watchLimit || systemFull; }
    // Stops watching the folders of `trees` and every folder below them.
    void forgetTrees(const FolderSet &trees);
    void clear();
    bool isWatching(const QString &folder) const { return watched.contains(folder); }
    // Whether `folder` is watched and is still the folder that was watched
    // under that path (not another one renamed or made in its place).
    bool follows(const QString &folder) const;
    QStringList watchedFolders() const { return QStringList(watched.cbegin(), watched.cend()); }

    // The most folders watched at once: 8,192, or half of what the system
    // allows a user when that is less.
    int limit() const { return watchLimit; }
    void setLimit(int folders) { watchLimit = folders; }

Q_SIGNALS:
    // Something changed in `folder`: the file `name` was created, deleted,
    // moved or written, or (an empty name) something not named.
    void sig_changed(const QString &folder, const QString &name);
    // `from` was renamed to `to`, both in watched folders (said before the
    // changes of both; inotify only).
    void sig_moved(const QString &from, const QString &to);

private:
    void readEvents();

    QSet<QString> watched;
    int watchLimit = 8192;
    bool systemFull = false;
#ifdef Q_OS_LINUX
    int fd = -1;
    QSocketNotifier *notifier = nullptr;
    // Each watch's paths, the first naming its changes, and its folder's
    // key (see folderKey).
    QHash<int, QStringList> foldersOfWatch;
    QHash<int, QString> identityOfWatch;
    QHash<QString, int> watchOfFolder;
    // Paths moved away whose arrival elsewhere may still be read, by the
    // kernel's cookie that pairs the two events.
    QHash<quint32, QString> movedAway;
#else
    QFileSystemWatcher *system = nullptr;
#endif
};
