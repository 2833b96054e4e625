#include "files/imagefilelist.h"

#include "files/datetakenreader.h"
#include "files/directorywalk.h"
#include "files/folderset.h"
#include "files/folderwatcher.h"
#include "files/imagefiles.h"
#include "files/pseudofilesystems.h"

#include <QDir>
#include <QDirIterator>
#include <QDateTime>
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

} // namespace

ImageFileList::ImageFileList(QObject *parent, int listingBound)
    : QObject(parent)
    , walkTimer(new QTimer(this))
    , changeTimer(new QTimer(this))
    , watcher(new FolderWatcher(this))
    , listingBoundMs(listingBound)
{
    walkTimer->setSingleShot(true);
    connect(walkTimer, &QTimer::timeout, this, &ImageFileList::takeFromWalk);
    changeTimer->setSingleShot(true);
    connect(changeTimer, &QTimer::timeout, this, &ImageFileList::applyDiskChanges);
    datesTimer = new QTimer(this);
    connect(datesTimer, &QTimer::timeout, this, &ImageFileList::placeDated);
    connect(watcher, &FolderWatcher::sig_changed, this, &ImageFileList::noteChange);
    connect(watcher, &FolderWatcher::sig_moved, this, [this](const QString &from, const QString &to) {
        // Renames never looked at (their folders' news was lost) are few;
        // the bound keeps a storm from piling them up.
        constexpr qsizetype mostRenames = 10000;
        if (renamedFrom.size() >= mostRenames)
            renamedFrom.clear();
        renamedFrom.insert(to, from);
    });
}

ImageFileList::~ImageFileList() = default;

bool ImageFileList::open(const QString &dir, const QString &file)
{
    stopFollowing();
    folder = dir;
    files.clear();
    rowIndex.clear();
    rowsByFolder.clear();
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
        for (const QString &path : std::as_const(files))
            noteRow(path);
        watchFolders(batch.folders);
        listedFolders.insert(batch.keys);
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
    listedFolders.clear();
    changeTimer->stop();
    dirty.clear();
    settling.clear();
    placedHere.clear();
    renamedFrom.clear();
    watcher->clear();
    watchLimitReached = false;
    stopReadingDates();
}

void ImageFileList::clear()
{
    stopFollowing();
    folder.clear();
    files.clear();
    rowIndex.clear();
    rowsByFolder.clear();
    pending.clear();
    currentRow = -1;
    order = Order::Walk;
    systemFolder = false;
}

void ImageFileList::noteRow(const QString &path)
{
    rowsByFolder[FolderSet::folderOf(path).toString()].insert(path);
}

void ImageFileList::forgetRow(const QString &path)
{
    const auto rows = rowsByFolder.find(FolderSet::folderOf(path).toString());
    if (rows != rowsByFolder.end() && rows->remove(path) && rows->isEmpty())
        rowsByFolder.erase(rows);
}

const QSet<QString> &ImageFileList::rowsIn(const QString &folderPath) const
{
    static const QSet<QString> none;
    const auto rows = rowsByFolder.constFind(folderPath);
    return rows == rowsByFolder.cend() ? none : *rows;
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
    firstIsCurrent = true;
    return true;
}

bool ImageFileList::goEnd()
{
    if (files.isEmpty())
        return false;
    firstIsCurrent = false;
    currentRow = count() - 1;
    return true;
}

bool ImageFileList::goPrev()
{
    firstIsCurrent = false;
    if (--currentRow < 0) {
        currentRow = 0;
        return false;
    }
    return true;
}

bool ImageFileList::goNext()
{
    firstIsCurrent = false;
    if (++currentRow >= count()) {
        currentRow = count() - 1;
        return false;
    }
    return true;
}

void ImageFileList::takeFromWalk()
{
    // Folders created while the list is open come in through walks of their
    // own, placed by the order like any file that appears. The watcher may
    // have brought some of their files already.
    for (auto it = subWalks.begin(); it != subWalks.end();) {
        DirectoryWalk::Batch batch = (*it)->take(INT_MAX);
        watchFolders(batch.folders);
        listedFolders.insert(batch.keys);
        batch.paths.removeIf([this](const QString &path) { return rowOf(path) >= 0; });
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
    listedFolders.insert(batch.keys);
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
    // A folder gone since it was listed, or not ours to read, is passed over;
    // only a full watcher stops the following of new folders.
    for (const QString &path : folders) {
        if (watcher->watch(path) || watchLimitReached || !watcher->isFull())
            continue;
        watchLimitReached = true;
        std::fprintf(stderr,
                     "tembrisk: %d folders are watched for changes, the most the system allows now; changes "
                     "in the other folders of %s show when it is opened again\n",
                     int(watcher->watchedFolders().size()), qPrintable(QDir::toNativeSeparators(folder)));
    }
}

// Rows come in walk order from the walk, after every row listed so far; any
// other rows, and every row once the list is sorted, are merged into place.
void ImageFileList::placePaths(QStringList added, ListChange *change)
{
    if (added.isEmpty())
        return;
    if (order == Order::Taken)
        readDates(added);
    const auto less = [this](const QString &a, const QString &b) { return comesBefore(a, b); };
    if (!std::is_sorted(added.cbegin(), added.cend(), less))
        std::sort(added.begin(), added.end(), less);
    if (order == Order::Walk && (files.isEmpty() || less(files.constLast(), added.constFirst()))) {
        for (qsizetype row = files.size(); row < files.size() + added.size(); ++row)
            change->inserted.append(int(row));
        files.append(added);
        rowIndex.clear();
        for (const QString &path : std::as_const(added))
            noteRow(path);
        return;
    }

    const QString currentFile = currentRow >= 0 && currentRow < count() ? files.at(currentRow) : QString();
    QStringList merged;
    merged.reserve(files.size() + added.size());
    // Where each row goes, for the rows inserted earlier in this change.
    std::vector<int> movedTo(change->inserted.isEmpty() ? 0 : size_t(files.size()));
    auto next = files.cbegin();
    const auto keepUpTo = [&](QStringList::const_iterator end) {
        for (; next != end; ++next) {
            if (*next == currentFile)
                currentRow = int(merged.size());
            if (!movedTo.empty())
                movedTo[size_t(next - files.cbegin())] = int(merged.size());
            merged.append(*next);
        }
    };
    QList<int> inserted;
    inserted.reserve(added.size() + change->inserted.size());
    for (const QString &path : std::as_const(added)) {
        keepUpTo(std::lower_bound(next, files.cend(), path, less));
        inserted.append(int(merged.size()));
        merged.append(path);
    }
    keepUpTo(files.cend());
    for (const int row : std::as_const(change->inserted))
        inserted.append(movedTo[size_t(row)]);
    std::sort(inserted.begin(), inserted.end());
    change->inserted = inserted;
    files = std::move(merged);
    rowIndex.clear();
    for (const QString &path : std::as_const(added))
        noteRow(path);
}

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
    for (const QString &path : gone)
        forgetRow(path);
}

void ImageFileList::startSubWalk(const QString &sub)
{
    if (!watcher->watch(sub))
        return;
    subWalks.push_back(std::make_unique<DirectoryWalk>(sub, listedFolders));
    if (!walkTimer->isActive())
        walkTimer->start(walkPollMs);
}
