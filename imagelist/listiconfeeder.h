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
class QListWidget;
class QListWidgetItem;
class QTimer;
class ThreadImgListIcon;

// Puts thumbnails on the rows of the window's list: runs the thumbnail
// pipeline (ThreadImgListIcon) over the listed paths, places each icon on the
// row of its path, points the pipeline at the rows in view as the list
// scrolls, and keeps the icons within the budget (IconBudget), making dropped
// ones again when their rows come back near the view.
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
    ListIconFeeder(QListWidget *list, DecodePriority *viewFirst, QObject *parent);
    ~ListIconFeeder() override;

    // Row i of the list shows paths[i]; icons fit edge x edge (0: no icons,
    // and a running pipeline is stopped).
    void reset(const QStringList &paths, int edge, qint64 budgetBytes);
    // The list's rows changed as `change` says and now show `paths`: kept
    // rows keep their icons, new rows get theirs.
    void rowsChanged(const QStringList &paths, const ListChange &change);
    // The file of `row` changed: its icon is made again.
    void remake(int row);
    // Stops the running pipeline without waiting for it.
    void stop();

    // The icon made for `path` (the pipeline's sig_icon).
    void placeIcon(const QString &path, const QIcon &icon);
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

private:
    // Starts a pipeline for the rows not marked in `done`, rows first..last
    // first when that range is not empty.
    void start(const std::vector<bool> &done, int first = 0, int last = -1, int reach = -1);
    // Tells the running pipeline which rows the list shows, or starts one
    // when rows near them have no icon and it will not make them.
    void hintVisibleRows();
    std::vector<bool> madeRows() const;
    void setRowIcon(QListWidgetItem *item, const QIcon &icon);
    // The first and last rows the list shows (first > last: none).
    std::pair<int, int> rowsInView() const;
    void deleteEnded(ThreadImgListIcon *pipeline);

    QListWidget *list;
    DecodePriority *priority;
    QTimer *hintTimer;
    QStringList paths;
    int edge = 0;
    // The row of each listed path (its first row).
    QHash<QString, int> rowOfPath;
    IconBudget budget;
    ThreadImgListIcon *running = nullptr; // owned; deleted in pipelineEnded() or handed to `stopped`
    int runningRows = 0;                  // the paths it was given: the list's first rows
    QElapsedTimer sinceStart;
    std::vector<std::unique_ptr<ThreadImgListIcon>> stopped;
    // Tells the running pipeline's signals from those a stopped one queued.
    quint64 serial = 0;
    int placed = 0;
};
