#include "files/imagefilelist.h"

#include "files/directorywalk.h"
#include "files/folderset.h"
#include "files/folderwatcher.h"
#include "files/imagefiles.h"
#include "files/pseudofilesystems.h"

#include <QDir>
#include <QDirIterator>
#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <numeric>
#include <random>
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
    sortKeys.clear();
    if (order == Order::Number || order == Order::Ascii) {
        if (order == Order::Number)
            sortByNumber(&files);
        else
            sortAscii(&files);
        if (reversed)
            std::reverse(files.begin(), files.end());
    } else if (order != Order::Walk) {
        if (!collator) {
            collator = std::make_unique<QCollator>();
            collator->setCaseSensitivity(Qt::CaseInsensitive);
        }
        if (order == Order::Shuffle) {
            // A random place for each file, all different: each comes once.
            QList<qint64> places(files.size());
            std::iota(places.begin(), places.end(), 0);
            std::shuffle(places.begin(), places.end(), std::mt19937_64(QRandomGenerator::global()->generate64()));
            for (qsizetype i = 0; i < files.size(); ++i)
                sortKeys.insert(files.at(i), places.at(i));
        }
        std::stable_sort(files.begin(), files.end(), [this](const QString &a, const QString &b) { return comesBefore(a, b); });
    }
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
        return reversed ? b < a : a < b;
    case Order::Number:
        return reversed ? numberOrderLess(b, a) : numberOrderLess(a, b);
    case Order::Walk:
        return walkOrderLess(pathIn(folder, QString()).size(), a, b);
    default:
        return reversed ? keyedLess(b, a) : keyedLess(a, b);
    }
}

namespace {

// Names as people read them: runs of digits compared as numbers (longer
// runs of leading zeros after), the rest by the collator (the locale's
// order, case aside). QCollator's own numeric mode does nothing in the C
// locale.
int naturalCompare(QStringView a, QStringView b, const QCollator &collator)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitsA = a.at(i).isDigit();
        const bool digitsB = b.at(j).isDigit();
        qsizetype endA = i, endB = j;
        while (endA < a.size() && a.at(endA).isDigit() == digitsA)
            ++endA;
        while (endB < b.size() && b.at(endB).isDigit() == digitsB)
            ++endB;
        const QStringView runA = a.mid(i, endA - i);
        const QStringView runB = b.mid(j, endB - j);
        int order = 0;
        if (digitsA && digitsB) {
            // By value: without leading zeros, the longer run is larger.
            qsizetype zerosA = 0, zerosB = 0;
            while (zerosA < runA.size() - 1 && runA.at(zerosA) == QLatin1Char('0'))
                ++zerosA;
            while (zerosB < runB.size() - 1 && runB.at(zerosB) == QLatin1Char('0'))
                ++zerosB;
            const QStringView valueA = runA.mid(zerosA);
            const QStringView valueB = runB.mid(zerosB);
            order = valueA.size() != valueB.size() ? (valueA.size() < valueB.size() ? -1 : 1)
                                                   : valueA.compare(valueB);
            if (order == 0 && runA.size() != runB.size())
                order = runA.size() < runB.size() ? -1 : 1;
        } else {
            order = collator.compare(runA, runB);
        }
        if (order != 0)
            return order;
        i = endA;
        j = endB;
    }
    return (i < a.size()) - (j < b.size());
}

} // namespace

// Folder by folder (unless across them), then by the order's fact, then by
// name as people read numbers.
bool ImageFileList::keyedLess(const QString &a, const QString &b) const
{
    const qsizetype slashA = a.lastIndexOf(QLatin1Char('/'));
    const qsizetype slashB = b.lastIndexOf(QLatin1Char('/'));
    if (!acrossFolders) {
        const int folders = naturalCompare(QStringView(a).left(slashA), QStringView(b).left(slashB), *collator);
        if (folders != 0)
            return folders < 0;
    }
    const QStringView nameA = QStringView(a).mid(slashA + 1);
    const QStringView nameB = QStringView(b).mid(slashB + 1);
    if (order == Order::Type) {
        const qsizetype dotA = nameA.lastIndexOf(QLatin1Char('.'));
        const qsizetype dotB = nameB.lastIndexOf(QLatin1Char('.'));
        const int types = QStringView(nameA).mid(dotA + 1).compare(nameB.mid(dotB + 1), Qt::CaseInsensitive);
        if (types != 0)
            return types < 0;
    } else if (order != Order::Natural) {
        const qint64 keyA = sortKey(a);
        const qint64 keyB = sortKey(b);
        if (keyA != keyB)
            return keyA < keyB;
    }
    const int names = naturalCompare(nameA, nameB, *collator);
    return names != 0 ? names < 0 : a < b;
}

qint64 ImageFileList::sortKey(const QString &path) const
{
    const auto known = sortKeys.constFind(path);
    if (known != sortKeys.cend())
        return *known;
    qint64 key = 0;
    if (order == Order::Shuffle) {
        // A file that arrives later goes to a random place.
        key = qint64(QRandomGenerator::global()->bounded(quint32(sortKeys.size() + 1)));
    } else {
        const QFileInfo info(path);
        key = order == Order::Size ? info.size() : info.lastModified().toMSecsSinceEpoch();
    }
    sortKeys.insert(path, key);
    return key;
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
