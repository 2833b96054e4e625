// Proves that ThreadSanitizer, with our suppressions, still sees a data race
// between two of our own threads. Without an argument two QThreads add to one
// plain int with no lock: the run must end in a race report. With "--locked"
// the same adds happen under a QMutex and the main thread reads the total
// after QThread::wait(): that run must be clean, so the suppressions are not
// what keeps ordinary locking quiet.

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <memory>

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
    const std::unique_ptr<QThread> first(QThread::create(work));
    const std::unique_ptr<QThread> second(QThread::create(work));
    first->start();
    second->start();
    first->wait();
    second->wait();
    const QMutexLocker lock(&totalLock);
    std::printf("total %d\n", total);
    return 0;
}
