#include "image/backgroundthread.h"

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
