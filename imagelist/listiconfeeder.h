#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QStringList>

#include "thumbs/iconbudget.h"
#include "files/listchange.h"

#include <memory>
#include <utility>
#include <vector>

class DecodePriority;
class ImageFileList;
class QListView;
class SettingsStore;
class QTimer;
class ThreadImgListIcon;

// Makes the thumbnails of the listed files and holds them by path: runs the
// thumbnail pipeline (ThreadImgListIcon) over the file list, says which row's
// icon came (sig_iconChanged), points the pipeline at the rows the list view
// shows as it scrolls, and keeps the icons within the budget (IconBudget),
// making dropped ones again when their rows come back near the view.
//
// Everything here runs on the GUI thread. At most one pipeline runs; stopped
// ones finish the images in hand in the background, their icons are dropped,
// and each is deleted when it has ended. The destructor waits for all of
// them.
class ListIconFeeder : public QObject
{
    Q_OBJECT

public:
    // Thumbnails wait while the view decodes (`viewFirst`, which must
    // outlive the feeder; may be null).
    // Pipelines take their priority from `store`.
    ListIconFeeder(QListView *list, const ImageFileList *files, DecodePriority *viewFirst, const SettingsStore &store,
                   QObject *parent);
    ~ListIconFeeder() override;

    // Makes the icons of the files listed now, fitting edge x edge (0: no
    // icons, and a running pipeline is stopped). Row i of the view shows
    // the file list's row i.
    void reset(int edge);
    // The bytes the icons may take (256 MB unless set); applies from the
    // next reset().
    void setBudget(qint64 bytes) { budgetBytes = bytes; }
    // The file list's rows changed as `change` says: kept rows keep their
    // icons, new rows get theirs.
    void rowsChanged(const ListChange &change);
    // The same files in another order (a sort): each keeps its icon.
    void reorder();
    // The file of `row` changed: its icon is made again.
    void remake(int row);
    // Stops the running pipeline without waiting for it.
    void stop();

    // The icon made for `path` (the pipeline's sig_icon).
    void placeIcon(const QString &path, const QIcon &icon);
    // The icon held for `path`; null when none is.
    QIcon icon(const QString &path) const { return icons.value(path).icon; }
    // The running pipeline has ended (its finished()).
    void pipelineEnded();

    const ThreadImgListIcon *pipeline() const { return running; }
    // A pipeline runs, or is about to be started or pointed at the rows in
    // view.
    bool isWorking() const;
    int stoppingPipelines() const { return int(stopped.size()); }
    qint64 bytesHeld() const { return budget.held(); }
    // Icons placed on rows so far (for tests).
    int iconsPlaced() const { return placed; }

Q_SIGNALS:
    // The icon of the row's file came or went.
    void sig_iconChanged(int row);

private:
    // Starts a pipeline for the rows not marked in `done`, rows first..last
    // first when that range is not empty.
    void start(const std::vector<bool> &done, int first = 0, int last = -1, int reach = -1);
    // Tells the running pipeline which rows the list shows, or starts one
    // when rows near them have no icon and it will not make them.
    void hintVisibleRows();
    std::vector<bool> madeRows() const;
    void setRowIcon(int row, const QIcon &icon, qint64 bytes = 0);
    int rowCount() const;
    // The first and last rows the list shows (first > last: none).
    std::pair<int, int> rowsInView() const;
    void deleteEnded(ThreadImgListIcon *pipeline);

    QListView *list;
    const ImageFileList *files;
    const SettingsStore &settings;
    DecodePriority *priority;
    QTimer *hintTimer;
    int edge = 0;
    // Each icon with the bytes its pixels take, as the budget counts them.
    struct Held
    {
        QIcon icon;
        qint64 bytes = 0;
    };
    QHash<QString, Held> icons;
    IconBudget budget;
    qint64 budgetBytes = IconBudget::defaultBytes;
    ThreadImgListIcon *running = nullptr; // owned; deleted in pipelineEnded() or handed to `stopped`
    int runningRows = 0;                  // the paths it was given: the list's first rows
    QElapsedTimer sinceStart;
    std::vector<std::unique_ptr<ThreadImgListIcon>> stopped;
    // Tells the running pipeline's signals from those a stopped one queued.
    quint64 serial = 0;
    int placed = 0;
};
