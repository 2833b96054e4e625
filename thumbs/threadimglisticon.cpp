/*
 * Runs a group of workers that each take a row under the mutex, make its icon with no lock held,
 * and pass it to deliver() for emission. The stop flag is checked before each row, after each
 * decode and before each emission. A countdown of running workers picks the one that ends the run.
 */
#include "thumbs/threadimglisticon.h"

#include "settings/settingsstore.h"
#include "thumbs/iconmaker.h"

#include <QList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

ThreadImgListIcon::ThreadImgListIcon(const QStringList &paths_, const QSize &iconSize_, qreal pixelRatio_,
                                     const SettingsStore &settings)
    : paths(paths_)
    , iconSize(iconSize_)
    , pixelRatio(pixelRatio_)
    , workerPriority(stagePriority(settings.getInt(THREAD_PRIORITY)))
    , schedule(int(paths_.size()))
{
}

ThreadImgListIcon::~ThreadImgListIcon()
{
    slotStop();
    wait();
}

QThread::Priority ThreadImgListIcon::stagePriority(int setting)
{
    // As unsigned, a negative setting becomes huge, so one comparison rejects both -1 and 8.
    if (unsigned(setting) > unsigned(QThread::InheritPriority))
        return QThread::LowPriority;
    return QThread::Priority(setting);
}

int ThreadImgListIcon::workerCount()
{
    const std::lock_guard lock(mutex);
    const int cores = std::max(workerLimit > 0 ? workerLimit : QThread::idealThreadCount(), 1);
    // With no rows left there is still one worker, because finished() is emitted only from a
    // worker's end. Three rows on eight cores use three.
    return std::clamp(schedule.remaining(), 1, cores);
}

void ThreadImgListIcon::skipRows(const std::vector<bool> &done)
{
    const std::lock_guard lock(mutex);
    skipped = done;
    skipped.resize(size_t(paths.size()));
    for (size_t row = 0; row < skipped.size(); ++row) {
        if (skipped[row])
            schedule.markDone(int(row));
    }
}

void ThreadImgListIcon::slotStop()
{
    stopRequested = true;
}

void ThreadImgListIcon::setVisibleRows(int first, int last, int reach)
{
    const std::lock_guard lock(mutex);
    schedule.setVisible(first, last, reach);
}

void ThreadImgListIcon::start()
{
    Q_ASSERT(workers.empty());
    const int count = workerCount();
    // Set before the first thread starts, or a quick worker could count down from zero and end the
    // run early.
    working = count;
    for (int i = 0; i < count; ++i) {
        workers.push_back(std::make_unique<BackgroundThread>());
        workers.back()->start([this] {
            work();
            workerEnded();
        }, "ThreadImgListWorker", workerPriority);
    }
}

bool ThreadImgListIcon::isRunning() const
{
    return !workers.empty() && !allDone;
}

bool ThreadImgListIcon::isFinished() const
{
    return allDone;
}

bool ThreadImgListIcon::wait(QDeadlineTimer deadline)
{
    return std::all_of(workers.begin(), workers.end(), [&](const auto &worker) { return worker->join(deadline); });
}

void ThreadImgListIcon::workerEnded()
{
    // The atomic decrement returns the new count, so exactly one worker sees zero.
    if (--working > 0)
        return;
    if (paths.isEmpty() && !stopRequested)
        Q_EMIT sig_icon(QString(), QImage());
    // Set before the signal, so a directly called receiver already finds isFinished() true.
    allDone = true;
    Q_EMIT finished();
}

void ThreadImgListIcon::work()
{
    while (!stopRequested) {
        int row = -1;
        {
            const std::lock_guard lock(mutex);
            row = schedule.take();
        }
        if (row < 0)
            return;
        const QImage icon = makeIconImage(paths.at(row), iconSize, pixelRatio, viewPriority);
        if (stopRequested)
            return;
        deliver(row, icon);
    }
}

void ThreadImgListIcon::deliver(int row, const QImage &icon)
{
    // Taken before the mutex and held until the last emission; otherwise a worker releasing row 4
    // could overtake one still emitting row 3. The mutex itself is freed before emitting, so takes
    // and hints need not wait for receivers.
    const std::lock_guard order(emitting);
    QList<std::pair<int, QImage>> ready;
    {
        const std::lock_guard lock(mutex);
        made.insert(row, icon);
        if (schedule.hinted()) {
            // The first delivery after a hint also flushes icons held back for list order, in the
            // hash's arbitrary order.
            for (auto it = made.cbegin(); it != made.cend(); ++it)
                ready.append({it.key(), it.value()});
            made.clear();
        } else {
            // If rows 1 and 2 are made first, they wait in the hash; row 0 then releases 0, 1 and
            // 2 together.
            for (;; ++nextInOrder) {
                // Skipped rows do not hold the others back.
                if (size_t(nextInOrder) < skipped.size() && skipped[size_t(nextInOrder)])
                    continue;
                if (!made.contains(nextInOrder))
                    break;
                ready.append({nextInOrder, made.take(nextInOrder)});
            }
        }
    }
    for (const auto &[readyRow, readyIcon] : std::as_const(ready)) {
        if (stopRequested)
            return;
        Q_EMIT sig_icon(paths.at(readyRow), readyIcon);
    }
}
