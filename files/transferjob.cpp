#include "files/transferjob.h"

#include <QTimer>

namespace {

// How often the GUI thread looks at the progress.
constexpr int pollMs = 50;

} // namespace

TransferJob::TransferJob(int steps, Step work, QObject *parent)
    : QObject(parent)
    , count(steps)
    , step(std::move(work))
    , poll(new QTimer(this))
{
    poll->setInterval(pollMs);
    connect(poll, &QTimer::timeout, this, &TransferJob::look);
}

TransferJob::~TransferJob()
{
    stop();
    thread.join();
}

void TransferJob::start()
{
    thread.start([this] { run(); }, "TransferJob");
    poll->start();
}

void TransferJob::stop()
{
    stopRequested = true;
}

void TransferJob::run()
{
    for (int index = 0; index < count && !stopRequested; ++index) {
        FileTransfer::Outcome outcome = step(index);
        const std::lock_guard<std::mutex> lock(mutex);
        taken.push_back(std::move(outcome));
    }
    const std::lock_guard<std::mutex> lock(mutex);
    ended = true;
}

void TransferJob::look()
{
    bool finished = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (FileTransfer::Outcome &outcome : taken)
            results.push_back(std::move(outcome));
        taken.clear();
        finished = ended;
    }
    Q_EMIT sig_progress(int(results.size()), count);
    if (finished) {
        poll->stop();
        thread.join();
        Q_EMIT sig_finished();
    }
}
