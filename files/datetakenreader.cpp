#include "files/datetakenreader.h"

#include "image/metadataworker.h"

#include <QFileInfo>

#include <algorithm>
#include <chrono>

DateTakenReader::DateTakenReader(int threadCount)
{
    for (int i = 0; i < std::max(1, threadCount); ++i) {
        threads.push_back(std::make_unique<BackgroundThread>());
        threads.back()->start([this] { run(); }, "DateTakenReader", QThread::LowPriority);
    }
}

DateTakenReader::~DateTakenReader()
{
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopRequested = true;
    }
    pathsAdded.notify_all();
    threads.clear();
}

// Reading is mostly waiting for the disk and for exiv2's parsing: a few
// threads are enough to keep one disk busy without taking every core.
int DateTakenReader::defaultThreadCount()
{
    return std::clamp(QThread::idealThreadCount() / 2, 1, 4);
}

void DateTakenReader::add(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        toRead.insert(toRead.end(), paths.cbegin(), paths.cend());
    }
    pathsAdded.notify_all();
}

QList<QPair<QString, qint64>> DateTakenReader::take(int maxDates)
{
    QList<QPair<QString, qint64>> batch;
    const std::lock_guard<std::mutex> lock(mutex);
    if (read.size() <= maxDates) {
        batch.swap(read);
    } else {
        batch = read.mid(0, maxDates);
        read.remove(0, maxDates);
    }
    return batch;
}

bool DateTakenReader::isDone()
{
    const std::lock_guard<std::mutex> lock(mutex);
    return toRead.empty() && reading == 0 && read.isEmpty();
}

bool DateTakenReader::waitUntilRead(int ms)
{
    std::unique_lock<std::mutex> lock(mutex);
    return pathsRead.wait_for(lock, std::chrono::milliseconds(ms), [this] { return toRead.empty() && reading == 0; });
}

void DateTakenReader::run()
{
    // A few paths a turn, so that the lock is taken seldom.
    constexpr size_t perTurn = 16;
    std::vector<QString> mine;
    QList<QPair<QString, qint64>> found;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        read.append(found);
        found.clear();
        reading -= int(mine.size());
        if (!mine.empty())
            pathsRead.notify_all();
        mine.clear();
        pathsAdded.wait(lock, [this] { return stopRequested || !toRead.empty(); });
        if (stopRequested)
            return;
        const size_t count = std::min(perTurn, toRead.size());
        mine.assign(std::make_move_iterator(toRead.begin()), std::make_move_iterator(toRead.begin() + qsizetype(count)));
        toRead.erase(toRead.begin(), toRead.begin() + qsizetype(count));
        reading += int(mine.size());
        lock.unlock();
        for (const QString &path : mine) {
            if (stopRequested)
                break;
            // A file that takes longer than its share, or is still in hand
            // when the reading stops, counts as one that records no date.
            QDateTime taken;
            if (MetadataWorker::forThisThread().readDateTaken(path, &taken, &stopRequested)
                == MetadataWorker::Outcome::GivenUp)
                taken = QDateTime();
            if (!taken.isValid())
                taken = QFileInfo(path).lastModified();
            found.append({path, taken.isValid() ? taken.toMSecsSinceEpoch() : 0});
        }
        lock.lock();
    }
}
