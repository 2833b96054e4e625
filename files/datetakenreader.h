#pragma once

#include "image/backgroundthread.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// Reads when pictures were taken (see readDateTaken), for the sort by date
// taken, on a few background threads of its own (see BackgroundThread) at
// low priority, so that the pictures shown are made first. Paths are handed
// in as rows arrive; the dates come back in batches, taken by the caller.
// A file that records no date gets its modification time.
//
// What crosses threads: the paths still to read, the dates read and not yet
// taken, and how many files are being read, under one mutex; the stop flag.
//
// The destructor stops the reading after the files in hand and waits for
// the threads.
class DateTakenReader
{
public:
    explicit DateTakenReader(int threadCount = defaultThreadCount());
    ~DateTakenReader();
    DateTakenReader(const DateTakenReader &) = delete;
    DateTakenReader &operator=(const DateTakenReader &) = delete;

    static int defaultThreadCount();

    void add(const QStringList &paths);
    // Each path read since the last call with its date, in milliseconds
    // since the epoch; at most `maxDates` of them.
    QList<QPair<QString, qint64>> take(int maxDates);
    // Whether every path handed in is read and taken.
    bool isDone();
    // Waits at most `ms` milliseconds until every path handed in is read;
    // true when it is.
    bool waitUntilRead(int ms);

private:
    void run();

    std::atomic<bool> stopRequested{false};
    std::mutex mutex; // guards the four below
    std::condition_variable pathsAdded;
    std::condition_variable pathsRead;
    std::deque<QString> toRead;
    QList<QPair<QString, qint64>> read;
    int reading = 0;
    std::vector<std::unique_ptr<BackgroundThread>> threads; // last: joined before the rest goes
};
