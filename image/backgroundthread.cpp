/*
 * Runs a function on a QThread that its owner joins, and spreads the rows of a picture over such
 * threads. For ThreadSanitizer, the release after the work and the acquire after a successful wait
 * name the same object address. inBands() works on the first band itself, then joins its helpers.
 */
#include "image/backgroundthread.h"

#include <vector>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

void BackgroundThread::start(std::function<void()> body, const char *name, QThread::Priority priority)
{
    Q_ASSERT(!thread);
    thread.reset(QThread::create([this, work = std::move(body)] {
        work();
#if defined(__SANITIZE_THREAD__)
        __tsan_release(this);
#endif
    }));
    thread->setObjectName(QString::fromLatin1(name));
    // Started at its priority directly: setting it afterwards races with a
    // thread that has already ended.
    thread->start(priority);
}

bool BackgroundThread::join(QDeadlineTimer deadline)
{
    if (!thread)
        return true;
    if (!thread->wait(deadline))
        return false;
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(this);
#endif
    return true;
}

void inBands(int height, qint64 pixels, const char *name, const std::function<void(int first, int end)> &work)
{
    // 1,000,000 pixels give 3 bands on four cores; below 524,288 the caller does it all.
    const int bands = int(qBound<qint64>(1, pixels / (256 * 1024), qint64(qMax(1, QThread::idealThreadCount()))));
    std::vector<BackgroundThread> helpers(size_t(bands - 1));
    for (int band = 1; band < bands; ++band) {
        const int first = int(qint64(height) * band / bands);
        const int end = int(qint64(height) * (band + 1) / bands);
        helpers[size_t(band - 1)].start([&work, first, end] { work(first, end); }, name);
    }
    work(0, height / bands);
    // The helpers hold `work` by reference, so they must end before this returns.
    for (BackgroundThread &helper : helpers)
        helper.join();
}
