/*
 * Holds a folder tree's image paths as one flat list with a current row, and fills it from a walk
 * that runs beside the GUI thread. open() starts the walk and waits briefly: a walk that ends in
 * time fills the list at once and no signal is sent, otherwise a timer calls takeFromWalk() to
 * fetch batches. Each batch goes through addPaths(), which appends or merges it by the order in
 * force, and only then is a current row chosen if there is none. A non-null walk is what marks the
 * listing as still running.
 */
#include "imagelist/imagefilelist.h"

#include "imagelist/directorywalk.h"
#include "imagelist/imagefiles.h"
#include "imagelist/pseudofilesystems.h"

#include <QFileInfo>
#include <QTimer>

#include <algorithm>

namespace {

// How often a running walk is looked at.
constexpr int walkPollMs = 40;

} // namespace

ImageFileList::ImageFileList(QObject *parent)
    : QObject(parent)
    , walkTimer(new QTimer(this))
{
    walkTimer->setSingleShot(true);
    connect(walkTimer, &QTimer::timeout, this, &ImageFileList::takeFromWalk);
}

// Defined here because the header only declares DirectoryWalk, and unique_ptr needs the whole type
// to delete it.
ImageFileList::~ImageFileList() = default;

bool ImageFileList::open(const QString &dir, const QString &file)
{
    walkTimer->stop();
    walk.reset();
    folder = dir;
    files.clear();
    order = Order::Walk;
    pending.clear();
    systemFolder = PseudoFileSystems().holds(dir);

    walk = std::make_unique<DirectoryWalk>(dir);
    if (listingBoundMs > 0 && walk->waitForEnd(listingBoundMs)) {
        files = walk->take(INT_MAX).paths;
        walk.reset();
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
    // Even at 0 ms the first batch waits for the event loop, so the caller has its return value
    // before any row arrives.
    walkTimer->start(0);
    Q_EMIT sig_listingChanged();
    return false;
}

void ImageFileList::clear()
{
    walkTimer->stop();
    walk.reset();
    folder.clear();
    files.clear();
    pending.clear();
    currentRow = -1;
    order = Order::Walk;
    systemFolder = false;
}

QString ImageFileList::currentPath() const
{
    // The row may lie outside the list, so both ends are checked before it is used.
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
    // On an empty list row -1 becomes 0, which is not below the count of 0, and goes back to -1.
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
    // The length passed includes the slash after the folder: 6 for "/pics", 1 for "/".
    return walkOrderLess(pathIn(folder, QString()).size(), a, b);
}

void ImageFileList::takeFromWalk()
{
    if (!walk)
        return;
    DirectoryWalk::Batch batch = walk->take(batchLimit);
    const bool ended = batch.ended;
    // Read before the paths are moved out below, which would leave nothing to count.
    const bool full = batch.paths.size() >= batchLimit;
    if (!batch.paths.isEmpty())
        addPaths(std::move(batch.paths));
    if (ended)
        walk.reset();

    // The named file, once listed, is the current row; if the walk never
    // lists it, the first row is.
    const bool waiting = currentRow < 0 && !files.isEmpty();
    if (waiting && !pending.isEmpty()) {
        const qsizetype row = files.indexOf(pending);
        if (row >= 0 || ended) {
            // A file the ended walk never listed gives row -1, raised here to 0.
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
    // A full batch suggests more rows are ready, so the next is fetched without the pause.
    if (walk)
        walkTimer->start(full ? 0 : walkPollMs);
}

void ImageFileList::addPaths(QStringList added)
{
    ListChange change;
    if (order == Order::Walk) {
        // The walk's batches follow the rows listed so far.
        for (int row = count(); row < count() + added.size(); ++row)
            change.inserted.append(row);
        // Appended after the loop, which needs the old count: 3 rows and 2 new ones give 3 and 4.
        files.append(added);
        Q_EMIT sig_changed(change);
        return;
    }

    const auto less = [this](const QString &a, const QString &b) { return comesBefore(a, b); };
    std::sort(added.begin(), added.end(), less);
    const QString currentFile = currentRow >= 0 && currentRow < count() ? files.at(currentRow) : QString();
    QStringList merged;
    merged.reserve(files.size() + added.size());
    auto next = files.cbegin();
    for (const QString &path : std::as_const(added)) {
        // Both lists are sorted, so each search starts where the last one stopped. With b, d
        // listed, d current and a, c added, the result is a, b, c, d: rows 0 and 2 are reported as
        // inserted, counted in the merged list, and the current row goes from 1 to 3.
        const auto place = std::lower_bound(next, files.cend(), path, less);
        for (; next != place; ++next) {
            if (*next == currentFile)
                currentRow = int(merged.size());
            merged.append(*next);
        }
        change.inserted.append(int(merged.size()));
        merged.append(path);
    }
    for (; next != files.cend(); ++next) {
        if (*next == currentFile)
            currentRow = int(merged.size());
        merged.append(*next);
    }
    files = std::move(merged);
    // Sent once the list and the current row agree, since receivers read both.
    Q_EMIT sig_changed(change);
}
