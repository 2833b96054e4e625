/*
 * Runs the steps on one thread while a timer in the owner's thread collects what they left. run()
 * appends each outcome to `taken` under the mutex and overwrites the Staged ones once settle()
 * gives theirs. look() reads the count, emits the signals, and copies the outcomes to `results`
 * when `ended` is set.
 */
#include "files/transferjob.h"

#include <QTimer>

namespace {

// How often the GUI thread looks at the progress, and so how soon it sees
// the end. Nothing is posted to it from the job's thread: Qt's event queue
// orders that post where ThreadSanitizer cannot see it.
constexpr int pollMs = 5;

} // namespace

TransferJob::TransferJob(int steps, Step work, Settle settling, QObject *parent)
    : QObject(parent)
    , count(steps)
    , step(std::move(work))
    , settle(std::move(settling))
    , poll(new QTimer(this))
{
    poll->setInterval(pollMs);
    connect(poll, &QTimer::timeout, this, &TransferJob::look);
}

TransferJob::~TransferJob()
{
    // Without this the join would wait for all the remaining steps.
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
    std::vector<int> staged;
    // Outcome i belongs to step staged[i]. settle() runs outside the lock, so that look() need not
    // wait for it; an empty answer keeps the list for the next call.
    const auto settleStaged = [&](bool last) {
        std::vector<FileTransfer::Outcome> outcomes;
        if (settle && !staged.empty())
            outcomes = settle(last);
        const std::lock_guard<std::mutex> lock(mutex);
        for (size_t i = 0; i < outcomes.size() && i < staged.size(); ++i)
            taken[size_t(staged[i])] = std::move(outcomes[i]);
        if (!outcomes.empty())
            staged.clear();
    };
    for (int index = 0; index < count && !stopRequested; ++index) {
        FileTransfer::Outcome outcome = step(index);
        if (outcome.status == FileTransfer::Outcome::Staged)
            staged.push_back(index);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            taken.push_back(std::move(outcome));
        }
        settleStaged(false);
    }
    // Reached after a stop too, so files already staged still get their last settling before
    // `ended` is set.
    settleStaged(true);
    const std::lock_guard<std::mutex> lock(mutex);
    ended = true;
}

void TransferJob::look()
{
    bool finished = false;
    int done = 0;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        done = int(taken.size());
        finished = ended;
        if (finished)
            results = taken;
    }
    if (done != reported) {
        reported = done;
        Q_EMIT sig_progress(done, count);
    }
    if (finished) {
        poll->stop();
        thread.join();
        Q_EMIT sig_finished();
    }
}
