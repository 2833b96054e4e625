#pragma once

#include "files/filetransfer.h"
#include "image/backgroundthread.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

class QTimer;

// Moves or copies a number of files on a background thread of its own (see
// BackgroundThread), so that the window stays responsive however long the
// files take: each step is one file, given as a function of its index that
// the thread calls in turn. The GUI thread learns of the progress through
// sig_progress() (the steps taken, a copy staged counting as taken) and of
// the end through sig_finished(), with every step's outcome. Steps may leave files Staged, to be settled in batches (see
// FileTransfer::Staging).
//
// What crosses threads: the outcomes and how many steps are done, under one
// mutex; the stop flag. stop() ends the job after the file in hand, so that
// every file is whole in one place.
class TransferJob : public QObject
{
    Q_OBJECT

public:
    using Step = std::function<FileTransfer::Outcome(int index)>;
    // Called after each step and once after the last (`last` true): the
    // outcomes of the steps left Staged since the last settling, in turn,
    // when it settles them now; nothing otherwise.
    using Settle = std::function<std::vector<FileTransfer::Outcome>(bool last)>;

    TransferJob(int steps, Step step, Settle settle = {}, QObject *parent = nullptr);
    ~TransferJob() override;

    void start();
    void stop();
    int stepCount() const { return count; }
    // The outcomes of the steps taken, by index; after sig_finished(), of
    // every step taken before the job ended.
    const std::vector<FileTransfer::Outcome> &outcomes() const { return results; }

Q_SIGNALS:
    void sig_progress(int done, int steps);
    void sig_finished();

private:
    void run();
    void look();

    const int count;
    const Step step;
    const Settle settle;
    std::atomic<bool> stopRequested{false};
    std::mutex mutex; // guards the two below
    std::vector<FileTransfer::Outcome> taken; // by index, of the steps taken
    bool ended = false;
    std::vector<FileTransfer::Outcome> results; // the GUI thread's copy
    int reported = 0; // the steps sig_progress() last said were taken
    QTimer *poll = nullptr;
    BackgroundThread thread; // last: joined before the rest goes
};
