#pragma once

#include "imagelist/listchange.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class DirectoryWalk;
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
class ImageFileList : public QObject
{
    Q_OBJECT

public:
    enum class Order { Walk, Ascii, Number };

    explicit ImageFileList(QObject *parent = nullptr);
    ~ImageFileList() override;

    // Opens `dir` (used as passed) with `file` current. Stops a walk still
    // running. Returns true when the whole tree is listed.
    bool open(const QString &dir, const QString &file);
    // Empties the list and stops a walk still running.
    void clear();
    // How long open() waits for the walk (0: rows always arrive later), and
    // how many rows a batch brings at most (for tests).
    void setListingBound(int ms) { listingBoundMs = ms; }
    void setBatchLimit(int rows) { batchLimit = rows; }

    const QString &dir() const { return folder; }
    const QStringList &paths() const { return files; }
    int count() const { return int(files.size()); }
    bool isListing() const { return walk != nullptr; }
    // Whether the open folder lies on a pseudo file system and so lists
    // nothing (see PseudoFileSystems).
    bool isSystemFolder() const { return systemFolder; }
    // The file named at open(), while it is not listed yet.
    const QString &pendingFile() const { return pending; }

    // -1 for none; may be stale after an open that found nothing, so readers
    // check its bounds.
    int current() const { return currentRow; }
    void setCurrent(int row) { currentRow = row; }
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
    void sort(Order order);

Q_SIGNALS:
    // Rows came or went (the current row is already moved with its file).
    void sig_changed(const ListChange &change);
    // The current row was chosen after rows arrived.
    void sig_currentChosen();
    // The walk started, found more, or ended.
    void sig_listingChanged();

private:
    void takeFromWalk();
    // Places `added` (in walk order) by the order in force.
    void addPaths(QStringList added);
    // Whether `a` comes before `b` in the order in force.
    bool comesBefore(const QString &a, const QString &b) const;

    QString folder;
    QStringList files;
    int currentRow = -1;
    QString pending;
    Order order = Order::Walk;
    bool systemFolder = false;
    std::unique_ptr<DirectoryWalk> walk;
    QTimer *walkTimer = nullptr;
    int listingBoundMs = 30;
    // A batch of this many rows is shown in a few milliseconds.
    int batchLimit = 4000;
};
