#include "files/imagefilelist.h"

#include "files/datetakenreader.h"
#include "files/imagefiles.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <limits>
#include <numeric>
#include <random>

namespace {

// The place of a row whose date taken is not read yet: after the others.
constexpr qint64 dateUnknown = std::numeric_limits<qint64>::max();
// How often the dates read are looked at, and how many rows move at once:
// so many cost a few milliseconds in a list of 100,000.
constexpr int datesPollMs = 100;
constexpr int datesBatch = 2000;
// A sort of at most so many rows waits for their dates as open() waits for
// a walk: a few threads read them within that bound from cached files. A
// larger one would only wait in vain.
constexpr int datesAwaited = 1000;

} // namespace

void ImageFileList::sort(Order newOrder)
{
    order = newOrder;
    sortKeys.clear();
    stopReadingDates();
    if (order == Order::Taken) {
        // The dates a moment brings are in place at once; the rest come.
        readDates(files);
        if (listingBoundMs > 0 && files.size() <= datesAwaited && datesTaken->waitUntilRead(listingBoundMs)) {
            for (const auto &[path, taken] : datesTaken->take(INT_MAX))
                sortKeys.insert(path, taken);
            stopReadingDates();
        }
    }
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
    firstIsCurrent = true;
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
        } else if (runA != runB) { // the collator is slow, and equal runs are common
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
        const QStringView folderA = QStringView(a).left(slashA);
        const QStringView folderB = QStringView(b).left(slashB);
        const int folders = folderA == folderB ? 0 : naturalCompare(folderA, folderB, *collator);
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
    if (order == Order::Taken) {
        return dateUnknown; // until the date is read
    } else if (order == Order::Shuffle) {
        // A file that arrives later goes to a random place.
        key = qint64(QRandomGenerator::global()->bounded(quint32(sortKeys.size() + 1)));
    } else {
        const QFileInfo info(path);
        key = order == Order::Size ? info.size() : info.lastModified().toMSecsSinceEpoch();
    }
    sortKeys.insert(path, key);
    return key;
}


bool ImageFileList::isSorting() const
{
    return datesTaken != nullptr;
}

void ImageFileList::readDates(const QStringList &paths)
{
    QStringList unread;
    for (const QString &path : paths)
        if (!sortKeys.contains(path))
            unread.append(path);
    if (unread.isEmpty())
        return;
    if (!datesTaken)
        datesTaken = std::make_unique<DateTakenReader>();
    datesTaken->add(unread);
    if (!datesTimer->isActive())
        datesTimer->start(datesPollMs);
}

void ImageFileList::stopReadingDates()
{
    datesTimer->stop();
    datesTaken.reset();
}

// The rows whose dates arrived go and come again where their dates put
// them, in one change.
void ImageFileList::placeDated()
{
    if (!datesTaken)
        return;
    const QString currentFile = currentRow >= 0 && currentRow < count() ? files.at(currentRow) : QString();
    QStringList dated;
    QSet<QString> moving;
    for (const auto &[path, taken] : datesTaken->take(datesBatch)) {
        sortKeys.insert(path, taken);
        if (rowOf(path) >= 0 && !moving.contains(path)) {
            dated.append(path);
            moving.insert(path);
        }
    }
    if (datesTaken->isDone())
        stopReadingDates();
    if (dated.isEmpty())
        return;
    ListChange change;
    removePaths(moving, &change);
    placePaths(dated, &change);
    change.redrawCurrent = false;
    if (firstIsCurrent) {
        currentRow = 0;
        change.redrawCurrent = files.constFirst() != currentFile;
    } else if (!currentFile.isEmpty()) {
        currentRow = rowOf(currentFile);
    }
    Q_EMIT sig_changed(change);
}
