#include "imagelist/pictureturns.h"

#include "files/imagefilelist.h"
#include "imagelist/filejobs.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

#include <memory>

namespace {

QString translated(const char *text)
{
    return QCoreApplication::translate("DlgImageList", text);
}

} // namespace

PictureTurns::PictureTurns(QWidget *owner, ImageFileList *fileList, FileJobs *fileJobs)
    : QObject(owner)
    , window(owner)
    , files(fileList)
    , jobs(fileJobs)
{
}

void PictureTurns::turn(const QStringList &paths, LosslessTurn::Turn turn, const std::function<void(const Done &)> &done)
{
    if (paths.isEmpty() || jobs->isBusy())
        return;
    bool trimming = false;
    for (const QString &path : paths)
        trimming = trimming || LosslessTurn::wouldTrim(path, turn);
    bool trim = false;
    if (trimming)
        trim = QMessageBox::question(
                   window, translated(QT_TRANSLATE_NOOP("DlgImageList", "Trim the Edge?")),
                   translated(QT_TRANSLATE_NOOP("DlgImageList",
                                                "A JPEG picture whose size is not a whole number of its blocks can only "
                                                "be turned without a loss when its right or bottom edge, less than one "
                                                "block (8 or 16 pixels), is trimmed. Trim it?")))
            == QMessageBox::Yes;
    run(paths, turn, trim, done);
}

void PictureTurns::run(const QStringList &paths, LosslessTurn::Turn turn, bool trim,
                       const std::function<void(const Done &)> &done)
{
    // What each step leaves, written by the job's thread and read once the
    // job has ended.
    auto originals = std::make_shared<std::vector<std::shared_ptr<const KeptOriginal>>>(size_t(paths.size()));
    const std::shared_ptr<const KeptOriginal::Place> keptIn = kept.open();
    // Where no original can be kept, no file is touched.
    const QString unkept = KeptOriginal::problemOf(keptIn);
    const auto step = [paths, turn, trim, originals, keptIn, unkept](int index) {
        const QString &path = paths.at(index);
        FileTransfer::Outcome outcome;
        if (!unkept.isEmpty()) {
            outcome.error = unkept;
            return outcome;
        }
        QByteArray original;
        const LosslessTurn::Outcome turned = LosslessTurn::turnFile(path, turn, trim, &original);
        outcome.status = turned.done ? FileTransfer::Outcome::Done : FileTransfer::Outcome::Failed;
        outcome.error = turned.error;
        if (!turned.done)
            return outcome;
        // Not undoable, not done: the file gets its bytes back (where even
        // that fails it stays turned, and its undo says why it cannot be).
        QString error;
        (*originals)[size_t(index)] = KeptOriginal::keep(keptIn, original, &error);
        if (!(*originals)[size_t(index)] && FileTransfer::replaceFile(path, original).isEmpty()) {
            outcome.status = FileTransfer::Outcome::Failed;
            outcome.error = error;
        }
        return outcome;
    };
    jobs->run(int(paths.size()), step, translated(QT_TRANSLATE_NOOP("DlgImageList", "Turning pictures...")),
              [this, paths, turn, trim, originals, done](const std::vector<FileTransfer::Outcome> &outcomes) {
                  Done did{turn, trim, {}};
                  QStringList rewritten;
                  int failures = 0;
                  for (size_t i = 0; i < outcomes.size(); ++i) {
                      const QString &path = paths.at(qsizetype(i));
                      if (outcomes[i].status == FileTransfer::Outcome::Done) {
                          did.files.push_back({path, (*originals)[i], fileStamp(path)});
                          rewritten.append(path);
                      } else if (++failures <= 3) {
                          Q_EMIT sig_notice(translated(QT_TRANSLATE_NOOP("DlgImageList", "%1 was not turned: %2."))
                                                .arg(QDir::toNativeSeparators(path), outcomes[i].error));
                      }
                  }
                  files->noteRewritten(rewritten);
                  if (!did.files.empty())
                      done(did);
              });
}

void PictureTurns::undo(const Done &done, const std::function<void(const Done &)> &undone)
{
    if (jobs->isBusy() || done.files.empty())
        return;
    const std::vector<Turned> turned = done.files;
    const auto step = [turned](int index) {
        const Turned &file = turned[size_t(index)];
        FileTransfer::Outcome outcome;
        QByteArray original;
        if (fileStamp(file.path) != file.stamp)
            outcome.error = translated(QT_TRANSLATE_NOOP("DlgImageList", "it has changed since"));
        else if (!file.original || !file.original->read(&original))
            outcome.error = translated(QT_TRANSLATE_NOOP("DlgImageList", "its original is no longer kept"));
        else
            outcome.error = FileTransfer::replaceFile(file.path, original);
        outcome.status = outcome.error.isEmpty() ? FileTransfer::Outcome::Done : FileTransfer::Outcome::Failed;
        return outcome;
    };
    jobs->run(int(turned.size()), step, translated(QT_TRANSLATE_NOOP("DlgImageList", "Putting files back...")),
              [this, done, undone](const std::vector<FileTransfer::Outcome> &outcomes) {
                  Done back{done.turn, done.trim, {}};
                  QStringList rewritten;
                  for (size_t i = 0; i < outcomes.size(); ++i) {
                      const Turned &file = done.files[i];
                      if (outcomes[i].status == FileTransfer::Outcome::Done) {
                          back.files.push_back({file.path, nullptr, fileStamp(file.path)});
                          rewritten.append(file.path);
                          continue;
                      }
                      Q_EMIT sig_notice(translated(QT_TRANSLATE_NOOP("DlgImageList", "%1 was not put back: %2."))
                                            .arg(QDir::toNativeSeparators(file.path), outcomes[i].error));
                  }
                  files->noteRewritten(rewritten);
                  if (!back.files.empty())
                      undone(back);
              });
}

void PictureTurns::redo(const Done &done, const std::function<void(const Done &)> &redone)
{
    QStringList paths;
    for (const Turned &file : done.files)
        if (fileStamp(file.path) == file.stamp)
            paths.append(file.path);
        else
            Q_EMIT sig_notice(translated(QT_TRANSLATE_NOOP("DlgImageList", "%1 was not turned: %2."))
                                  .arg(QDir::toNativeSeparators(file.path),
                                       translated(QT_TRANSLATE_NOOP("DlgImageList", "it has changed since"))));
    if (!paths.isEmpty())
        run(paths, done.turn, done.trim, redone);
}
