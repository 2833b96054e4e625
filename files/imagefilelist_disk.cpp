// Following the disk: what the watcher reports, looked at again once it has
// settled, and the files this program moved away or put back.

#include "files/imagefilelist.h"

#include "files/folderset.h"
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

bool isInTree(const QString &path, const QString &tree)
{
    return path.startsWith(pathIn(tree, QString()));
}

} // namespace

bool ImageFileList::holdsPath(const QString &path) const
{
    return !folder.isEmpty() && isInTree(path, folder);
}

// What one look at the changed folders found.
struct ImageFileList::DiskFindings
{
    const PseudoFileSystems pseudo;
    // Watched folders by the folder they lie in, made when a folder is read
    // whole.
    QHash<QString, QStringList> watchedIn;
    bool watchedIndexed = false;
    QHash<QString, QSet<QString>> again; // still being written
    QSet<QString> gone;
    QStringList added;
    QStringList rewritten;
    QStringList goneTrees;
    QStringList newTrees;
    int looks = 0;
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

// One file or folder as it is now on disk (`info`: what the folder's
// listing, or a look of its own, says of it).
void ImageFileList::lookAt(const QString &changed, const QString &name, bool named, DiskFindings *found,
                           const QFileInfo &info)
{
    ++found->looks;
    const QString path = pathIn(changed, name);
    if (info.exists() && info.isHidden())
        return;
    if (info.isDir()) {
        // A folder swapped or made again under a watched name is another
        // folder: the old one's rows go, and the new one is walked.
        const bool followed = watcher->follows(path);
        if (!followed && watcher->isWatching(path))
            found->goneTrees.append(path);
        if (!followed && !watchLimitReached && !found->pseudo.holds(path))
            found->newTrees.append(path);
        return;
    }
    if (!info.exists()) {
        if (rowsIn(changed).contains(path))
            found->gone.insert(path);
        if (watcher->isWatching(path))
            found->goneTrees.append(path);
        return;
    }
    if (!info.isFile() || !isImageFile(name) || info.isHidden())
        return;
    const bool isNew = !rowsIn(changed).contains(path);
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
    if (!renamedFrom.contains(path) && !settled(path, info.size()))
        found->again[changed].insert(name);
    else
        (isNew ? found->added : found->rewritten).append(path);
}

// A folder changed as a whole: every entry, and every listed file.
void ImageFileList::lookAtFolder(const QString &changed, const QSet<QString> &named, DiskFindings *found)
{
    QSet<QString> seen;
    // The listing tells each entry's kind (where the file system says it),
    // so that a listed file that is still there costs no look of its own.
    QDirIterator entries(changed, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        seen.insert(pathIn(changed, entries.fileName()));
        lookAt(changed, entries.fileName(), named.contains(entries.fileName()), found, entries.fileInfo());
    }
    for (const QString &path : rowsIn(changed))
        if (!seen.contains(path))
            found->gone.insert(path);
    if (!found->watchedIndexed) {
        for (const QString &watched : watcher->watchedFolders())
            found->watchedIn[FolderSet::folderOf(watched).toString()].append(watched);
        found->watchedIndexed = true;
    }
    for (const QString &watchedSub : found->watchedIn.value(changed))
        if (watchedSub != changed && !seen.contains(watchedSub))
            found->goneTrees.append(watchedSub);
}

// Looks again at what changed: rows of files that are gone go, files that
// are new (and done being written) come in by the order in force, rewritten
// files are redrawn, and new subfolders are walked. Where the watcher named
// the files, only those are looked at; a folder changed as a whole is read
// again. Each turn looks at about changeBatchLimit entries, one folder at a
// time, and leaves the other folders to the next turn, so that a storm of
// changes never holds the GUI thread long; every step is linear in the rows
// and the changes.
void ImageFileList::applyDiskChanges()
{
    QHash<QString, QSet<QString>> work = std::exchange(dirty, {});
    DiskFindings found;
    for (auto it = work.begin(); it != work.end() && found.looks < changeBatchLimit; it = work.erase(it)) {
        if (!QFileInfo(it.key()).isDir())
            found.goneTrees.append(it.key());
        else if (it.value().contains(QString()))
            lookAtFolder(it.key(), it.value(), &found);
        else
            for (const QString &name : it.value())
                lookAt(it.key(), name, true, &found, QFileInfo(pathIn(it.key(), name)));
    }
    if (!found.goneTrees.isEmpty()) {
        const FolderSet trees(found.goneTrees);
        watcher->forgetTrees(trees);
        listedFolders.removeIf([&trees](const KnownFolders::iterator &it) { return trees.holds(it.value()); });
        for (const QString &path : std::as_const(files))
            if (trees.holdsAbove(path))
                found.gone.insert(path);
    }
    // Walked after the trees that went are forgotten: a folder made again
    // under a name that went is followed anew.
    for (const QString &tree : std::as_const(found.newTrees))
        startSubWalk(tree);

    ListChange change;
    const QString shownBefore = currentPath();
    removePaths(found.gone, &change);
    placePaths(found.added, &change);
    // The shown file renamed within the tree (over another one, too) stays
    // the current one.
    for (const QStringList *arrived : {&found.added, &found.rewritten}) {
        for (const QString &path : *arrived) {
            const QString from = renamedFrom.take(path);
            if (!from.isEmpty() && from == shownBefore && found.gone.contains(from)) {
                currentRow = rowOf(path);
                change.redrawCurrent = true;
            }
        }
    }
    const QString current = currentPath();
    for (const QString &path : std::as_const(found.rewritten)) {
        const int row = rowOf(path);
        if (row >= 0)
            change.rewritten.append(row);
        change.redrawCurrent = change.redrawCurrent || path == current;
    }

    // Folders left for the next turn come first; what is still being
    // written waits to settle.
    // What is left is taken back whole, and what came meanwhile joins it:
    // the names left are not copied again at every turn.
    const bool more = !work.isEmpty();
    for (auto it = dirty.cbegin(); it != dirty.cend(); ++it)
        work[it.key()].unite(it.value());
    dirty = std::move(work);
    for (auto it = found.again.cbegin(); it != found.again.cend(); ++it)
        dirty[it.key()].unite(it.value());
    if (!dirty.isEmpty())
        changeTimer->start(more ? 0 : settleMs);
    if (!change.isEmpty())
        Q_EMIT sig_changed(change);
}

void ImageFileList::forget(const QString &path)
{
    forget(QStringList{path});
}

// In one change, however many go.
void ImageFileList::forget(const QStringList &paths)
{
    for (const QString &path : paths)
        settling.remove(path);
    ListChange change;
    removePaths(QSet<QString>(paths.cbegin(), paths.cend()), &change);
    if (!change.isEmpty())
        Q_EMIT sig_changed(change);
}

void ImageFileList::followRename(const QString &from, const QString &to)
{
    followRenames({{from, to}});
}

void ImageFileList::followRenames(const QList<QPair<QString, QString>> &renamed)
{
    const QString current = currentPath();
    QSet<QString> gone;
    QStringList arrived;
    QSet<QString> arriving;
    QString currentNow;
    for (const auto &[from, to] : renamed) {
        if (rowOf(from) < 0)
            continue;
        gone.insert(from);
        if (!isInTree(to, folder) || !isImageFile(to) || rowOf(to) >= 0 || arriving.contains(to))
            continue;
        const QFileInfo info(to);
        placedHere.insert(to, {info.size(), info.lastModified()});
        arrived.append(to);
        arriving.insert(to);
        if (from == current)
            currentNow = to;
    }
    if (gone.isEmpty())
        return;
    ListChange change;
    removePaths(gone, &change);
    placePaths(arrived, &change);
    if (!currentNow.isEmpty()) {
        currentRow = rowOf(currentNow);
        pending.clear();
    }
    change.redrawCurrent = change.redrawCurrent || gone.contains(current);
    Q_EMIT sig_changed(change);
}

void ImageFileList::noteRewritten(const QStringList &paths)
{
    ListChange change;
    const QString current = currentPath();
    for (const QString &path : paths) {
        const int row = rowOf(path);
        if (row < 0)
            continue;
        const QFileInfo info(path);
        placedHere.insert(path, {info.size(), info.lastModified()});
        change.rewritten.append(row);
        change.redrawCurrent = change.redrawCurrent || path == current;
    }
    if (change.isEmpty())
        return;
    std::sort(change.rewritten.begin(), change.rewritten.end());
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

