// Following the disk: what the watcher reports, looked at again once it has
// settled, and the files this program moved away or put back.

#include "files/imagefilelist.h"

#include "files/folderwatcher.h"
#include "files/imagefiles.h"
#include "files/pseudofilesystems.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Changes on disk are gathered this long before the list follows them, and
// a file still being written is looked at again after settleMs.
constexpr int coalesceMs = 150;
constexpr int settleMs = 300;

} // namespace

// What one look at the changed folders found.
struct ImageFileList::DiskFindings
{
    const PseudoFileSystems pseudo;
    QSet<QString> listed; // the rows in the changed folders
    QHash<QString, QSet<QString>> again; // still being written
    QSet<QString> gone;
    QStringList added;
    QStringList rewritten;
    QStringList goneTrees;
};

void ImageFileList::noteChange(const QString &changedFolder, const QString &name)
{
    dirty[changedFolder].insert(name);
    if (!changeTimer->isActive())
        changeTimer->start(coalesceMs);
}

// A file counts as written when two looks, one wait apart, find it the same
// size; until then it is looked at again.
bool ImageFileList::settled(const QString &path, qint64 size)
{
    const auto it = settling.constFind(path);
    if (it != settling.cend() && it.value() == size) {
        settling.erase(it);
        return true;
    }
    settling.insert(path, size);
    return false;
}

namespace {

// The folder part of a listed path ("/a.png" lies in "/").
QStringView folderPartOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash == 0 ? QStringView(path).left(1) : QStringView(path).left(std::max<qsizetype>(slash, 0));
}

bool isInTree(const QString &path, const QString &tree)
{
    return path.startsWith(pathIn(tree, QString()));
}

} // namespace

// The listed paths in `folders` (their own files, not their subfolders').
QSet<QString> ImageFileList::listedIn(const QSet<QString> &folders) const
{
    QSet<QString> listed;
    if (folders.size() <= 8) {
        // A few folders: compared in place, without a string per row.
        QStringList prefixes;
        for (const QString &path : folders)
            prefixes.append(pathIn(path, QString()));
        for (const QString &path : files)
            for (const QString &prefix : std::as_const(prefixes))
                if (path.startsWith(prefix) && path.indexOf(QLatin1Char('/'), prefix.size()) < 0)
                    listed.insert(path);
        return listed;
    }
    for (const QString &path : files)
        if (folders.contains(folderPartOf(path).toString()))
            listed.insert(path);
    return listed;
}

// One file or folder as it is now on disk.
void ImageFileList::lookAt(const QString &changed, const QString &name, bool named, DiskFindings *found)
{
    const QString path = pathIn(changed, name);
    const QFileInfo info(path);
    if (info.exists() && info.isHidden())
        return;
    if (info.isDir()) {
        if (!watcher->isWatching(path) && !watchLimitReached && !found->pseudo.holds(path))
            startSubWalk(path);
        return;
    }
    if (!info.exists()) {
        if (found->listed.contains(path))
            found->gone.insert(path);
        if (watcher->isWatching(path))
            found->goneTrees.append(path);
        return;
    }
    if (!info.isFile() || !isImageFile(name) || info.isHidden())
        return;
    const bool isNew = !found->listed.contains(path);
    if (!isNew && !named && !settling.contains(path))
        return;
    // The news of a file put back here is no change, unless it has changed
    // since.
    if (const auto placed = placedHere.constFind(path); !isNew && placed != placedHere.cend()) {
        const bool unchanged = placed->size == info.size() && placed->modified == info.lastModified();
        placedHere.erase(placed);
        if (unchanged)
            return;
    }
    if (!settled(path, info.size()))
        found->again[changed].insert(name);
    else
        (isNew ? found->added : found->rewritten).append(path);
}

// A folder changed as a whole: every entry, and every listed file.
void ImageFileList::lookAtFolder(const QString &changed, const QSet<QString> &named, DiskFindings *found)
{
    QSet<QString> seen;
    QDirIterator entries(changed, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        seen.insert(pathIn(changed, entries.fileName()));
        lookAt(changed, entries.fileName(), named.contains(entries.fileName()), found);
    }
    for (const QString &path : std::as_const(found->listed))
        if (folderPartOf(path) == changed && !seen.contains(path))
            found->gone.insert(path);
    for (const QString &watchedSub : watcher->watchedFolders())
        if (folderPartOf(watchedSub) == changed && !seen.contains(watchedSub))
            found->goneTrees.append(watchedSub);
}

// Looks again at what changed: rows of files that are gone go, files that
// are new (and done being written) come in by the order in force, rewritten
// files are redrawn, and new subfolders are walked. Where the watcher named
// the files, only those are looked at; a folder changed as a whole is read
// again.
void ImageFileList::applyDiskChanges()
{
    const QHash<QString, QSet<QString>> work = std::exchange(dirty, {});
    DiskFindings found;
    found.listed = listedIn(QSet<QString>(work.keyBegin(), work.keyEnd()));
    for (auto it = work.cbegin(); it != work.cend(); ++it) {
        if (!QFileInfo(it.key()).isDir())
            found.goneTrees.append(it.key());
        else if (it.value().contains(QString()))
            lookAtFolder(it.key(), it.value(), &found);
        else
            for (const QString &name : it.value())
                lookAt(it.key(), name, true, &found);
    }
    for (const QString &tree : std::as_const(found.goneTrees)) {
        watcher->forgetTree(tree);
        for (const QString &path : std::as_const(files))
            if (isInTree(path, tree))
                found.gone.insert(path);
    }

    ListChange change;
    removePaths(found.gone, &change);
    placePaths(found.added, &change);
    const QString current = currentPath();
    for (const QString &path : std::as_const(found.rewritten)) {
        const int row = rowOf(path);
        if (row >= 0)
            change.rewritten.append(row);
        change.redrawCurrent = change.redrawCurrent || path == current;
    }
    for (auto it = found.again.cbegin(); it != found.again.cend(); ++it)
        for (const QString &name : it.value())
            dirty[it.key()].insert(name);
    if (!dirty.isEmpty())
        changeTimer->start(settleMs);
    if (!change.isEmpty())
        Q_EMIT sig_changed(change);
}

void ImageFileList::forget(const QString &path)
{
    settling.remove(path);
    ListChange change;
    removePaths({path}, &change);
    if (!change.isEmpty())
        Q_EMIT sig_changed(change);
}

bool ImageFileList::adopt(const QString &path)
{
    if (folder.isEmpty() || !isInTree(path, folder) || !isImageFile(path) || files.contains(path))
        return false;
    const QFileInfo info(path);
    placedHere.insert(path, {info.size(), info.lastModified()});
    ListChange change;
    placePaths({path}, &change);
    currentRow = int(files.indexOf(path));
    pending.clear();
    change.redrawCurrent = true;
    Q_EMIT sig_changed(change);
    return true;
}

