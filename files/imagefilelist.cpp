#include "files/imagefilelist.h"

#include "files/directorywalk.h"
#include "files/folderwatcher.h"
#include "files/imagefiles.h"
#include "files/pseudofilesystems.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>

namespace {

// How often a running walk is looked at, and how soon again after a full
// batch: long enough for the list to lay out and paint the rows between.
constexpr int walkPollMs = 40;
constexpr int fullBatchPollMs = 10;
// Changes on disk are gathered this long before the list follows them, and
// a file still being written is looked at again after settleMs.
constexpr int coalesceMs = 150;
constexpr int settleMs = 300;

} // namespace

ImageFileList::ImageFileList(QObject *parent)
    : QObject(parent)
    , walkTimer(new QTimer(this))
    , changeTimer(new QTimer(this))
    , watcher(new FolderWatcher(this))
{
    walkTimer->setSingleShot(true);
    connect(walkTimer, &QTimer::timeout, this, &ImageFileList::takeFromWalk);
    changeTimer->setSingleShot(true);
    connect(changeTimer, &QTimer::timeout, this, &ImageFileList::applyDiskChanges);
    connect(watcher, &FolderWatcher::sig_changed, this, &ImageFileList::noteChange);
}

ImageFileList::~ImageFileList() = default;

bool ImageFileList::open(const QString &dir, const QString &file)
{
    stopFollowing();
    folder = dir;
    files.clear();
    rowIndex.clear();
    order = Order::Walk;
    pending.clear();
    unlisted = UnlistedEntries();
    systemFolder = PseudoFileSystems().holds(dir);

    walk = std::make_unique<DirectoryWalk>(dir);
    if (listingBoundMs > 0 && walk->waitForEnd(listingBoundMs)) {
        DirectoryWalk::Batch batch = walk->take(INT_MAX);
        walk.reset();
        files = std::move(batch.paths);
        rowIndex.clear();
        watchFolders(batch.folders);
        noteUnlisted(batch.unlisted);
        // An open that finds nothing leaves the current row as it was.
        if (!files.isEmpty()) {
            const qsizetype selected = files.indexOf(file);
            currentRow = selected >= 0 ? int(selected) : 0;
        }
        return true;
    }

    // The named file is shown at once and becomes current when it is listed.
    currentRow = -1;
    if (isImageFile(file) && QFileInfo(file).isFile())
        pending = file;
    walkTimer->start(0);
    Q_EMIT sig_listingChanged();
    return false;
}

void ImageFileList::stopFollowing()
{
    walkTimer->stop();
    walk.reset();
    subWalks.clear();
    changeTimer->stop();
    dirty.clear();
    settling.clear();
    placedHere.clear();
    watcher->clear();
    watchLimitReached = false;
}

void ImageFileList::clear()
{
    stopFollowing();
    folder.clear();
    files.clear();
    rowIndex.clear();
    pending.clear();
    currentRow = -1;
    order = Order::Walk;
    systemFolder = false;
}

int ImageFileList::rowOf(const QString &path) const
{
    if (rowIndex.isEmpty() && !files.isEmpty()) {
        rowIndex.reserve(files.size());
        for (int row = int(files.size()) - 1; row >= 0; --row)
            rowIndex.insert(files.at(row), row); // the first row of a path wins
    }
    return rowIndex.value(path, -1);
}

QString ImageFileList::currentPath() const
{
    if (currentRow >= 0 && currentRow < files.size())
        return files.at(currentRow);
    return pending;
}

bool ImageFileList::goStart()
{
    if (files.isEmpty())
        return false;
    currentRow = 0;
    return true;
}

bool ImageFileList::goEnd()
{
    if (files.isEmpty())
        return false;
    currentRow = count() - 1;
    return true;
}

bool ImageFileList::goPrev()
{
    if (--currentRow < 0) {
        currentRow = 0;
        return false;
    }
    return true;
}

bool ImageFileList::goNext()
{
    if (++currentRow >= count()) {
        currentRow = count() - 1;
        return false;
    }
    return true;
}

void ImageFileList::sort(Order newOrder)
{
    order = newOrder;
    if (order == Order::Number)
        sortByNumber(&files);
    else if (order == Order::Ascii)
        sortAscii(&files);
    rowIndex.clear();
    // The first row is shown now; with no row yet, the first to arrive is.
    if (files.isEmpty()) {
        currentRow = -1;
    } else {
        currentRow = 0;
        pending.clear();
    }
}

bool ImageFileList::comesBefore(const QString &a, const QString &b) const
{
    switch (order) {
    case Order::Ascii:
        return a < b;
    case Order::Number:
        return numberOrderLess(a, b);
    case Order::Walk:
        break;
    }
    return walkOrderLess(pathIn(folder, QString()).size(), a, b);
}

void ImageFileList::takeFromWalk()
{
    // Folders created while the list is open come in through walks of their
    // own, placed by the order like any file that appears.
    for (auto it = subWalks.begin(); it != subWalks.end();) {
        DirectoryWalk::Batch batch = (*it)->take(INT_MAX);
        watchFolders(batch.folders);
        ListChange change;
        placePaths(std::move(batch.paths), &change);
        if (!change.isEmpty())
            Q_EMIT sig_changed(change);
        it = batch.ended ? subWalks.erase(it) : it + 1;
    }
    if (!walk) {
        if (!subWalks.empty())
            walkTimer->start(walkPollMs);
        return;
    }

    DirectoryWalk::Batch batch = walk->take(batchLimit);
    const bool ended = batch.ended;
    const bool full = batch.paths.size() >= batchLimit;
    watchFolders(batch.folders);
    if (!batch.paths.isEmpty()) {
        ListChange change;
        placePaths(std::move(batch.paths), &change);
        Q_EMIT sig_changed(change);
    }
    if (ended) {
        walk.reset();
        noteUnlisted(batch.unlisted);
    }

    // The named file, once listed, is the current row; if the walk never
    // lists it, the first row is.
    const bool waiting = currentRow < 0 && !files.isEmpty();
    if (waiting && !pending.isEmpty()) {
        const qsizetype row = files.indexOf(pending);
        if (row >= 0 || ended) {
            currentRow = int(std::max<qsizetype>(row, 0));
            pending.clear();
            Q_EMIT sig_currentChosen();
        }
    } else if (waiting) {
        currentRow = 0;
        Q_EMIT sig_currentChosen();
    }
    if (ended)
        pending.clear();
    Q_EMIT sig_listingChanged();
    if (walk || !subWalks.empty())
        walkTimer->start(full ? fullBatchPollMs : walkPollMs);
}

// Names the walk could not list are said, so that no image goes missing
// without a word.
void ImageFileList::noteUnlisted(const UnlistedEntries &found)
{
    unlisted = found;
    if (unlisted.count == 0)
        return;
    std::fprintf(stderr,
                 "tembrisk: names not listed in %s: %d (not valid in the file system's encoding, "
                 "or a path too long), the first in %s\n",
                 qPrintable(QDir::toNativeSeparators(folder)), unlisted.count,
                 qPrintable(QDir::toNativeSeparators(unlisted.firstFolder)));
}

void ImageFileList::watchFolders(const QStringList &folders)
{
    for (const QString &path : folders) {
        if (watcher->watch(path) || watchLimitReached)
            continue;
        watchLimitReached = true;
        std::fprintf(stderr,
                     "tembrisk: %d folders are watched for changes, the most allowed; changes in the "
                     "other folders of %s show when it is opened again\n",
                     watcher->limit(), qPrintable(QDir::toNativeSeparators(folder)));
    }
}

// Rows come in walk order from the walk, after every row listed so far; any
// other rows, and every row once the list is sorted, are merged into place.
void ImageFileList::placePaths(QStringList added, ListChange *change)
{
    if (added.isEmpty())
        return;
    const auto less = [this](const QString &a, const QString &b) { return comesBefore(a, b); };
    if (order == Order::Walk && (files.isEmpty() || less(files.constLast(), added.constFirst()))) {
        for (qsizetype row = files.size(); row < files.size() + added.size(); ++row)
            change->inserted.append(int(row));
        files.append(added);
        rowIndex.clear();
        return;
    }

    std::sort(added.begin(), added.end(), less);
    const QString currentFile = currentRow >= 0 && currentRow < count() ? files.at(currentRow) : QString();
    QStringList merged;
    merged.reserve(files.size() + added.size());
    auto next = files.cbegin();
    const auto keepUpTo = [&](QStringList::const_iterator end) {
        for (; next != end; ++next) {
            if (*next == currentFile)
                currentRow = int(merged.size());
            merged.append(*next);
        }
    };
    // Rows inserted earlier in this change move down with the new ones.
    QList<int> earlier = change->inserted;
    for (const QString &path : std::as_const(added)) {
        keepUpTo(std::lower_bound(next, files.cend(), path, less));
        for (int &row : earlier)
            if (row >= merged.size())
                ++row;
        earlier.append(int(merged.size()));
        merged.append(path);
    }
    keepUpTo(files.cend());
    std::sort(earlier.begin(), earlier.end());
    change->inserted = earlier;
    files = std::move(merged);
    rowIndex.clear();
}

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

// Looks again at what changed: rows of files that are gone go, files that
// are new (and done being written) come in by the order in force, rewritten
// files are redrawn, and new subfolders are walked. Where the watcher named
// the files, only those are looked at; a folder changed as a whole is read
// again.
void ImageFileList::applyDiskChanges()
{
    const QHash<QString, QSet<QString>> work = std::exchange(dirty, {});
    const QSet<QString> listed = listedIn(QSet<QString>(work.keyBegin(), work.keyEnd()));
    QHash<QString, QSet<QString>> again;
    QSet<QString> gone;
    QStringList added;
    QStringList rewritten;
    QStringList goneTrees;
    const PseudoFileSystems pseudo;

    // One file or folder as it is now on disk.
    const auto look = [&](const QString &changed, const QString &name, bool named) {
        const QString path = pathIn(changed, name);
        const QFileInfo info(path);
        if (info.exists() && info.isHidden())
            return;
        if (info.isDir()) {
            if (!watcher->isWatching(path) && !watchLimitReached && !pseudo.holds(path))
                startSubWalk(path);
            return;
        }
        if (!info.exists()) {
            if (listed.contains(path))
                gone.insert(path);
            if (watcher->isWatching(path))
                goneTrees.append(path);
            return;
        }
        if (!info.isFile() || !isImageFile(name) || info.isHidden())
            return;
        const bool isNew = !listed.contains(path);
        if (!isNew && !named && !settling.contains(path))
            return;
        // The news of a file put back here is no change, unless it has
        // changed since.
        if (const auto placed = placedHere.constFind(path); !isNew && placed != placedHere.cend()) {
            const bool unchanged = placed->size == info.size() && placed->modified == info.lastModified();
            placedHere.erase(placed);
            if (unchanged)
                return;
        }
        if (!settled(path, info.size()))
            again[changed].insert(name);
        else
            (isNew ? added : rewritten).append(path);
    };

    for (auto it = work.cbegin(); it != work.cend(); ++it) {
        const QString &changed = it.key();
        if (!QFileInfo(changed).isDir()) {
            goneTrees.append(changed);
            continue;
        }
        if (!it.value().contains(QString())) {
            for (const QString &name : it.value())
                look(changed, name, true);
            continue;
        }
        // The folder as a whole: every entry, and every listed file.
        QSet<QString> seen;
        QDirIterator entries(changed, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
        while (entries.hasNext()) {
            entries.next();
            seen.insert(pathIn(changed, entries.fileName()));
            look(changed, entries.fileName(), it.value().contains(entries.fileName()));
        }
        for (const QString &path : listed)
            if (folderPartOf(path) == changed && !seen.contains(path))
                gone.insert(path);
        for (const QString &watchedSub : watcher->watchedFolders())
            if (folderPartOf(watchedSub) == changed && !seen.contains(watchedSub))
                goneTrees.append(watchedSub);
    }
    for (const QString &tree : std::as_const(goneTrees)) {
        watcher->forgetTree(tree);
        for (const QString &path : std::as_const(files))
            if (isInTree(path, tree))
                gone.insert(path);
    }

    ListChange change;
    removePaths(gone, &change);
    placePaths(added, &change);
    const QString current = currentPath();
    for (const QString &path : std::as_const(rewritten)) {
        const int row = rowOf(path);
        if (row >= 0)
            change.rewritten.append(row);
        change.redrawCurrent = change.redrawCurrent || path == current;
    }
    for (auto it = again.cbegin(); it != again.cend(); ++it)
        for (const QString &name : it.value())
            dirty[it.key()].insert(name);
    if (!dirty.isEmpty())
        changeTimer->start(settleMs);
    if (!change.isEmpty())
        Q_EMIT sig_changed(change);
}

// The current file, when it goes, gives way to the next one, or to the
// previous one at the end of the list.
void ImageFileList::removePaths(const QSet<QString> &gone, ListChange *change)
{
    if (gone.isEmpty())
        return;
    QStringList kept;
    kept.reserve(files.size());
    int newCurrent = -1;
    for (int row = 0; row < files.size(); ++row) {
        if (row == currentRow)
            newCurrent = int(kept.size());
        if (gone.contains(files.at(row)))
            change->removed.append(row);
        else
            kept.append(files.at(row));
    }
    if (currentRow >= 0 && currentRow < files.size() && gone.contains(files.at(currentRow))) {
        change->redrawCurrent = true;
        newCurrent = std::min(newCurrent, int(kept.size()) - 1);
    }
    currentRow = currentRow >= 0 && currentRow < files.size() ? newCurrent : currentRow;
    files = std::move(kept);
    rowIndex.clear();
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

void ImageFileList::startSubWalk(const QString &sub)
{
    if (!watcher->watch(sub))
        return;
    subWalks.push_back(std::make_unique<DirectoryWalk>(sub));
    if (!walkTimer->isActive())
        walkTimer->start(walkPollMs);
}
