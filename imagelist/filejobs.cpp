/*
 * Runs one TransferJob at a time behind a window-modal progress dialog. run() creates and wires
 * both, and the job's finished signal takes both down before the caller hears the outcomes.
 */
#include "imagelist/filejobs.h"

#include "files/transferjob.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace {

// Long actions show their progress after this long.
constexpr int progressAfterMs = 500;

} // namespace

FileJobs::FileJobs(QWidget *owner)
    : QObject(owner)
    , window(owner)
{
}

// A job still running ends after its file in hand.
FileJobs::~FileJobs()
{
    delete job;
}

void FileJobs::run(int count, Step step, const QString &label, Finished finished, Settle settle)
{
    if (job)
        return;
    job = new TransferJob(count, std::move(step), std::move(settle), this);
    progress = new QProgressDialog(label, QCoreApplication::translate("DlgImageList", "Cancel"), 0, count, window);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(progressAfterMs);
    // Reaching the maximum must not close or reset the dialog, as it stays until the job reports
    // its end.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setValue(0);
    connect(progress, &QProgressDialog::canceled, job, &TransferJob::stop);
    connect(job, &TransferJob::sig_progress, progress, &QProgressDialog::setValue);
    // Both pointers are cleared before done() is called, so the callback finds isBusy() false and
    // may start another job.
    connect(job, &TransferJob::sig_finished, this, [this, done = std::move(finished)] {
        const std::vector<FileTransfer::Outcome> outcomes = job->outcomes();
        job->deleteLater();
        job = nullptr;
        progress->deleteLater();
        progress = nullptr;
        done(outcomes);
        Q_EMIT sig_idle();
    });
    job->start();
}
