#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThread>

#include "image/backgroundthread.h"
#include "image/decodepriority.h"
#include "settings/settingsstore.h"
#include "thumbs/iconschedule.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

// The thumbnail pipeline: turns a list of image paths into list icons on
// background threads.
//
// Threads: start() starts up to QThread::idealThreadCount() workers (see
// BackgroundThread) at the THREAD_PRIORITY setting's priority (read when the
// pipeline is made). Each worker takes the next row from the schedule,
// decodes that image, scales it into the icon box and hands the icon over,
// until no row is left; the last worker to end says finished().
//
// What crosses threads: the pipeline's own copy of the paths (read-only), the
// schedule and the finished icons that wait for their turn (under one mutex),
// the stop flag (atomic), and the signals. All of it belongs to this pipeline;
// pipelines never share state.
//
// Order: which rows are made first is the schedule's (see IconSchedule).
// Without a hint icons are emitted in list order: one made early waits for
// those before it. After setVisibleRows() each icon is emitted as soon as it
// is made, the visible rows first.
//
// Signals, both emitted outside the GUI thread (receivers there get them
// queued):
//   sig_icon(fpath, icon)  once per path (not skipped, and within reach of
//                          the last hint); fpath exactly as listed; icon is
//                          the icon's picture (see makeIconImage), null when
//                          the file cannot be read as an image. Only images
//                          cross: the receiver makes the pixmap. An empty
//                          list yields one sig_icon for the empty path.
//   finished()             last, when every worker is done (their threads
//                          end a moment later: see wait()).
//
// Stopping: slotStop() raises the stop flag and returns at once. No sig_icon
// is emitted after it returns, except one already being emitted; each worker
// finishes at most the image in hand, and finished() follows. The destructor
// stops a running pipeline and waits for it.
class ThreadImgListIcon : public QObject
{
    Q_OBJECT

public:
    // Icons fit `iconSize` (logical pixels) and are made at `pixelRatio`
    // device pixels to the pixel, for the screen the list is on.
    // The workers' priority is the store's THREAD_PRIORITY as it is now.
    ThreadImgListIcon(const QStringList &paths, const QSize &iconSize, qreal pixelRatio = 1.0,
                      const SettingsStore &settings = SettingsStore::instance());
    ~ThreadImgListIcon() override;

    // Starts the workers. Once only.
    void start();
    // Started, and finished() not yet said; finished() is said, or about to
    // be (the threads end a moment later).
    bool isRunning() const;
    bool isFinished() const;
    // Waits until `deadline` for every worker's thread to end; true when
    // they have (or none was started).
    bool wait(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

    // Rows first..last of the path list are the ones shown: they are made
    // next, then the others outward from them, up to `reach` rows away when
    // it is not negative (the rest wait for a later hint, or are not made).
    // Callable from any thread.
    void setVisibleRows(int first, int last, int reach = -1);
    // Rows whose icons exist already: not made and not emitted. Call before
    // start().
    void skipRows(const std::vector<bool> &done);

    // The workers' priority for a THREAD_PRIORITY value: 0..7 are QThread's
    // priorities (7 inherits), anything else is LowPriority.
    static QThread::Priority stagePriority(int setting);
    QThread::Priority priority() const { return workerPriority; }
    // How many workers a run uses: one per core (or `setWorkerLimit`'s
    // number), no more than there are paths to make.
    int workerCount();
    // At most this many workers (for comparisons); call before start().
    void setWorkerLimit(int most) { workerLimit = most; }
    // Workers wait while the view decodes (see DecodePriority); call before
    // start(). It must outlive the pipeline.
    void setDecodePriority(DecodePriority *viewFirst) { viewPriority = viewFirst; }

Q_SIGNALS:
    void sig_icon(QString fpath, QImage icon);
    void finished();

public Q_SLOTS:
    void slotStop();

private:
    // The body of each worker thread.
    void work();
    // The last worker to end says so.
    void workerEnded();
    // Emits the icons that may go now, `row`'s among them.
    void deliver(int row, const QImage &icon);

    const QStringList paths;
    const QSize iconSize;
    const qreal pixelRatio;
    const QThread::Priority workerPriority;
    int workerLimit = 0; // 0: one per core
    DecodePriority *viewPriority = nullptr;
    std::atomic<bool> stopRequested{false};

    std::mutex mutex; // guards the four below
    IconSchedule schedule;
    std::vector<bool> skipped;
    QHash<int, QImage> made; // made, not yet emitted (list order only)
    int nextInOrder = 0;
    // Held while emitting, so that icons leave in the order they were released.
    std::mutex emitting;
    std::atomic<int> working{0}; // workers not yet ended
    std::atomic<bool> allDone{false};
    // Last: joined before the rest goes. Made and read on the thread that
    // owns the pipeline.
    std::vector<std::unique_ptr<BackgroundThread>> workers;
};
