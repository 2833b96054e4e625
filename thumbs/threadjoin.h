#pragma once

#include <QThread>

// QThread::wait() orders everything a thread did before everything its waiter
// does after the wait, but Qt keeps that order inside its own library, where
// ThreadSanitizer cannot see it. Our threads call markRunEnded() as the last
// step of run(), and code that waits for one of them and then touches what it
// used calls joinThread(). Under ThreadSanitizer the pair tells the sanitizer
// of that order; elsewhere they cost nothing beyond the wait.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#endif

inline void markRunEnded([[maybe_unused]] QThread *thread)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(thread);
#endif
}

// Waits up to `deadline` for `thread` to end; true when it has.
inline bool joinThread(QThread *thread, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
{
    if (!thread->wait(deadline))
        return false;
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(thread);
#endif
    return true;
}
