// Proves that ThreadSanitizer, with our suppressions, still sees a data race
// between two of our own background threads. Without an argument two
// BackgroundThreads add to one plain int with no lock: the run must end in a
// race report. With "--locked" the same adds happen under a QMutex and the
// main thread reads the total, without the lock, after joining them: that run
// must be clean, so the suppressions are not what keeps ordinary locking
// quiet, and the sanitizer sees that a join orders the thread's work before
// what follows it.

#include "image/backgroundthread.h"

#include <QCoreApplication>
#include <QMutex>

#include <cstdio>
#include <cstring>

namespace {

int total = 0;
QMutex totalLock;

void addUnlocked()
{
    for (int i = 0; i < 100000; ++i)
        ++total;
}

void addLocked()
{
    for (int i = 0; i < 100000; ++i) {
        const QMutexLocker lock(&totalLock);
        ++total;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const bool locked = argc > 1 && std::strcmp(argv[1], "--locked") == 0;
    const auto work = locked ? addLocked : addUnlocked;
    BackgroundThread first;
    BackgroundThread second;
    first.start(work, "first");
    second.start(work, "second");
    first.join();
    second.join();
    std::printf("total %d\n", total);
    return 0;
}
