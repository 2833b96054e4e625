#pragma once

#include "files/filetransfer.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

class QProgressDialog;
class QWidget;
class TransferJob;

// Runs the window's actions on many files one at a time (see TransferJob):
// one file a step on a background thread, while the window stays
// responsive. An action that lasts more than half a second shows its
// progress with a Cancel button, which stops it after the file in hand.
class FileJobs : public QObject
{
    Q_OBJECT

public:
    using Step = std::function<FileTransfer::Outcome(int index)>;
    using Settle = std::function<std::vector<FileTransfer::Outcome>(bool last)>;
    using Finished = std::function<void(const std::vector<FileTransfer::Outcome> &)>;

    explicit FileJobs(QWidget *window);
    ~FileJobs() override;

    // Runs `count` steps, `label` saying what they do; `finished` gets the
    // outcomes of the steps taken. Steps that stage copies have them
    // settled by `settle` (see TransferJob). Nothing starts while a job runs.
    void run(int count, Step step, const QString &label, Finished finished, Settle settle = {});
    bool isBusy() const { return job != nullptr; }

Q_SIGNALS:
    // A job has ended: another may start.
    void sig_idle();

private:
    QWidget *window;
    TransferJob *job = nullptr;
    QProgressDialog *progress = nullptr;
};
