#pragma once

#include <QDeadlineTimer>
#include <QThread>

#include <functional>
#include <memory>

// How the program works in the background: every thread it starts is a
// BackgroundThread, which runs one function and is joined by its owner (the
// folder walk, the picture preloader, the animation player, the thumbnail
// workers, and the bands of a large colour conversion or tone map).
//
// - The owner keeps what its thread shares with others under one mutex of
//   its own, and an atomic stop flag that the function checks between steps;
//   stopping never waits for the thread, the owner's destructor does.
// - Only values cross: paths, QImages, pictures with their bytes. A thread
//   makes no QObject, pixmap or icon for another thread to keep; the GUI
//   thread makes those from the values it is handed, which reach it through
//   the owner's queue or a queued signal.
// - Joining orders everything the thread did before everything its joiner
//   does after. Qt keeps that order inside its own library, where
//   ThreadSanitizer cannot see it, so the join tells the sanitizer too; data
//   races in our code stay visible to it.
class BackgroundThread
{
public:
    BackgroundThread() = default;
    // Joins the thread: its owner has asked it to stop.
    ~BackgroundThread() { join(); }
    BackgroundThread(const BackgroundThread &) = delete;
    BackgroundThread &operator=(const BackgroundThread &) = delete;

    // Runs `body` on a new thread named `name` (as /proc and debuggers show
    // it) at `priority`. Once only.
    void start(std::function<void()> body, const char *name,
               QThread::Priority priority = QThread::InheritPriority);
    bool isStarted() const { return bool(thread); }
    // True from start() until the function has returned.
    bool isRunning() const { return thread && !thread->isFinished(); }
    // Waits until `deadline` for the function to return; true when it has,
    // or when the thread was never started.
    bool join(QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

private:
    std::unique_ptr<QThread> thread;
};

// Runs `work(first, end)` on bands of rows [first, end) of a picture of
// `height` rows and `pixels` pixels: one band for each 256 K pixels, at most
// one a core, each on a BackgroundThread of its own named `name` (the first
// on the caller's thread), and returns when all are done. Each band is its
// own: what one writes, no other reads.
void inBands(int height, qint64 pixels, const char *name, const std::function<void(int first, int end)> &work);
