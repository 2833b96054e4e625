#pragma once

#include "files/imagefiles.h"
#include "files/listchange.h"

#include <QCollator>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <vector>

class DateTakenReader;
class DirectoryWalk;
class FolderSet;
class FolderWatcher;
class QFileInfo;
class QTimer;

// The image files of one folder tree, in order, and the current one: what the
// window lists and pages through. It runs on the GUI thread; the tree is
// walked on a thread of its own (see DirectoryWalk).
//
// open() returns as soon as the walk has ended, or after the listing bound
// (30 ms) when the tree is larger; the rest arrives in batches, each announced
// by sig_changed(), at most a few thousand rows at a time so that no batch
// holds the GUI thread long. Rows arrive in walk order, or where the sort in
// force puts them; the current file stays current when rows arrive.
//
// The current row is chosen when the first rows arrive: the file named at
// open() when it is listed (until then it is pending, see pendingFile()),
// otherwise the first row; sig_currentChosen() says so.
//
// The list follows the disk: every folder listed is watched (see
// FolderWatcher), and files that come, go or are written anew change the
// list within a second, in one change for a burst of them. A file still being
// written comes in once its size has stopped changing. When the current file
// goes, the next one (the previous one at the end) becomes current. Beyond
// the watcher's limit, changes in the other folders are not followed, which
// one line on standard error says.
class ImageFileList : public QObject
{
    Q_OBJECT

public:
    // Walk: as listed. Ascii and Number: by the whole path, or by the last
    // number in the file's name. The others keep each folder's files
    // together (unless across folders): Natural by name, numbers compared
    // as numbers, in the locale's order; Taken by the date the picture was
    // taken (see below); Modified and Size by the file's date and size; Type
    // by the suffix; Shuffle in a random order, each file once.
    enum class Order { Walk, Ascii, Number, Natural, Taken, Modified, Size, Type, Shuffle };

    // How long open() waits for the walk before it returns, the rest of the
    // rows arriving later (0: they always arrive later).
    static constexpr int defaultListingBoundMs = 30;

    explicit ImageFileList(QObject *parent = nullptr, int listingBoundMs = defaultListingBoundMs);
    ~ImageFileList() override;

    // Opens `dir` (used as passed) with `file` current. Stops a walk still
    // running. Returns true when the whole tree is listed.
    bool open(const QString &dir, const QString &file);
    // Empties the list and stops a walk still running.
    void clear();
    // The bound of the next opens, and how many rows a batch brings at most
    // (for tests).
    void setListingBound(int ms) { listingBoundMs = ms; }
    int listingBound() const { return listingBoundMs; }
    void setBatchLimit(int rows) { batchLimit = rows; }
    // How many files and folders one turn of following the disk looks at,
    // about (for tests).
    void setChangeBatchLimit(int entries) { changeBatchLimit = entries; }

    const QString &dir() const { return folder; }
    const QStringList &paths() const { return files; }
    int count() const { return int(files.size()); }
    // The row of `path` (its first, should it be listed twice); -1 when it
    // is not listed.
    int rowOf(const QString &path) const;
    bool isListing() const { return walk != nullptr; }
    // Whether `path` lies in the open tree.
    bool holdsPath(const QString &path) const;
    // Whether the open folder lies on a pseudo file system and so lists
    // nothing (see PseudoFileSystems).
    bool isSystemFolder() const { return systemFolder; }
    // What the walk found but could not list (see UnlistedEntries); known
    // once the listing has ended, and said once on standard error.
    const UnlistedEntries &unlistedEntries() const { return unlisted; }
    // The file named at open(), while it is not listed yet.
    const QString &pendingFile() const { return pending; }

    // -1 for none; may be stale after an open that found nothing, so readers
    // check its bounds.
    int current() const { return currentRow; }
    void setCurrent(int row)
    {
        currentRow = row;
        firstIsCurrent = false;
    }
    // The current file, or the pending one.
    QString currentPath() const;

    // Paging. Each returns whether the current row moved and must be shown;
    // none wraps around.
    bool goStart();
    bool goEnd();
    bool goPrev();
    bool goNext();

    // Sorts the list and makes the first row current (with no rows yet,
    // the first to arrive). Rows that arrive later take their places by
    // this order, until the next open().
    //
    // By the date taken, the dates are read in the background (see
    // DateTakenReader): the sort of a small list waits for them as long as
    // open() waits for a walk; rows whose date is not read yet come after
    // the others, by name. The rows move into place in batches as their dates arrive, each
    // announced by sig_changed(); the current file stays current, unless it
    // is still the first row of the sort and nothing else was made current
    // since: then the first row stays current.
    void sort(Order order);
    // Whether rows are still to move into the order in force (their dates
    // not read yet).
    bool isSorting() const;
    // The sorts run backwards (all but the walk's order); those after Number
    // take the whole tree as one list. Each applies from the next sort().
    void setReversed(bool on) { reversed = on; }
    void setAcrossFolders(bool on) { acrossFolders = on; }
    bool isReversed() const { return reversed; }
    bool sortsAcrossFolders() const { return acrossFolders; }
    Order sortOrder() const { return order; }

    // A file this program moved away or put back: its row goes or comes at
    // once, as the watcher would have it a moment later. The current file,
    // when it goes, gives way as above; a file put back in the open tree
    // becomes current. adopt() is false when the file is not one of the
    // open tree's images or is listed already.
    void forget(const QString &path);
    void forget(const QStringList &paths);
    bool adopt(const QString &path);
    // Files this program wrote anew in place (turned): their rows and the
    // current picture are made again at once, as the watcher would have it
    // a moment later.
    void noteRewritten(const QStringList &paths);
    // Files this program renamed (or moved within the tree), as pairs of
    // the old path and the new: their rows take the new names where the
    // order puts them (or go, when a new name is no image's or lies outside
    // the tree), all in one change, whatever their number; the current file
    // stays current.
    void followRename(const QString &from, const QString &to);
    void followRenames(const QList<QPair<QString, QString>> &renamed);

    // The folders watched for changes (for tests).
    FolderWatcher &folderWatcher() { return *watcher; }

Q_SIGNALS:
    // Rows came or went (the current row is already moved with its file).
    void sig_changed(const ListChange &change);
    // The current row was chosen after rows arrived.
    void sig_currentChosen();
    // The walk started, found more, or ended.
    void sig_listingChanged();

private:
    void stopFollowing();
    void takeFromWalk();
    void noteUnlisted(const UnlistedEntries &found);
    void watchFolders(const QStringList &folders);
    // Puts `added` where the order in force places them, noting the rows in
    // `change`.
    void placePaths(QStringList added, ListChange *change);
    void removePaths(const QSet<QString> &gone, ListChange *change);
    void noteChange(const QString &changedFolder, const QString &name);
    bool settled(const QString &path, qint64 size);
    // The listed paths in `folder` (its own files, not its subfolders').
    const QSet<QString> &rowsIn(const QString &folder) const;
    void noteRow(const QString &path);
    void forgetRow(const QString &path);
    struct DiskFindings;
    void lookAt(const QString &changed, const QString &name, bool named, DiskFindings *found,
                const QFileInfo &info);
    void lookAtFolder(const QString &changed, const QSet<QString> &named, DiskFindings *found);
    void applyDiskChanges();
    void startSubWalk(const QString &sub);
    // Whether `a` comes before `b` in the order in force.
    bool comesBefore(const QString &a, const QString &b) const;
    // Of the orders by a file's facts: the fact, looked at once a file.
    qint64 sortKey(const QString &path) const;
    bool keyedLess(const QString &a, const QString &b) const;
    // Reads the dates of `paths` not read yet, for the sort by date taken.
    void readDates(const QStringList &paths);
    // Moves the rows whose dates arrived to their places.
    void placeDated();
    void stopReadingDates();

    QString folder;
    QStringList files;
    // Each path's row, made again on the first rowOf() after the rows changed.
    mutable QHash<QString, int> rowIndex;
    // The rows of each folder, kept as rows come and go, so that a change in
    // a folder costs its own rows, not the list's.
    QHash<QString, QSet<QString>> rowsByFolder;
    // Every folder listed, so that a walk of a folder made while the list is
    // open (or a link to one) lists none of them twice.
    KnownFolders listedFolders;
    int currentRow = -1;
    QString pending;
    Order order = Order::Walk;
    bool reversed = false;
    bool acrossFolders = false;
    // Each file's date, size or place in a shuffle, for the order in force.
    mutable QHash<QString, qint64> sortKeys;
    std::unique_ptr<QCollator> collator;
    // The dates taken being read, and how often what arrived is looked at.
    std::unique_ptr<DateTakenReader> datesTaken;
    QTimer *datesTimer = nullptr;
    // The first row became current by the sort, and is to stay current
    // while rows move into place.
    bool firstIsCurrent = false;
    bool systemFolder = false;
    UnlistedEntries unlisted;
    std::unique_ptr<DirectoryWalk> walk;
    // Walks of folders made while the list is open.
    std::vector<std::unique_ptr<DirectoryWalk>> subWalks;
    QTimer *walkTimer = nullptr;
    QTimer *changeTimer = nullptr;
    FolderWatcher *watcher = nullptr;
    // Folders with changes still to look at, with the files named (an empty
    // name: the folder as a whole).
    QHash<QString, QSet<QString>> dirty;
    // Files seen growing, by the size they had at the last look.
    QHash<QString, qint64> settling;
    // Files adopt() listed, as they were then: the watcher's news of their
    // coming is not taken for a rewrite. Each is looked at once.
    struct Placed
    {
        qint64 size;
        QDateTime modified;
    };
    QHash<QString, Placed> placedHere;
    // Files renamed within the tree, by their new path: the old one's row
    // hands the current row on to the new one, and a renamed file is whole
    // at once (it is no copy still being written).
    QHash<QString, QString> renamedFrom;
    bool watchLimitReached = false;
    int listingBoundMs;
    // A batch of this many rows is shown in a few milliseconds.
    int batchLimit = 5000;
    // Looking at this many changed entries costs a few milliseconds.
    int changeBatchLimit = 1000;
};
