/*
 * Turns moves, copies, renames, undos and redos into jobs of FileJobs. Each action builds a step
 * that handles one file by its index on the job's thread, and a callback that gathers the files
 * done into a Done record. The callback then updates the list through follow(), reports failures
 * through tell(), and hands over the record if it holds any file. Records travel in a circle:
 * undo() takes one from transferTo(), rename() or redo(), and redo() takes one from undo(), with
 * each stamp belonging to the end where the next action will look for the file.
 */
#include "imagelist/foldertransfers.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "imagelist/filejobs.h"
#include "imagelist/folderchoice.h"
#include "thumbs/thumbnailcache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

constexpr int mostRecentFolders = 10;
// A notice for each of the first few files that could not be done.
constexpr int noticesNamed = 3;

// Callers mark their literals with QT_TRANSLATE_NOOP in this same context, so that the texts are
// found for translation although they arrive here as a variable.
QString translated(const char *text)
{
    return QCoreApplication::translate("DlgImageList", text);
}

// A file moved takes its thumbnails with it. On the job's thread: each
// takes a few milliseconds.
FileTransfer::Outcome withThumbnails(const QString &from, const FileTransfer::Outcome &outcome, FileTransfer::Kind kind)
{
    // An outcome that is only staged passes through unchanged; its thumbnails follow once the file
    // is settled.
    if (kind == FileTransfer::Kind::Move && outcome.status == FileTransfer::Outcome::Done)
        ThumbnailCache::followMove(from, outcome.target);
    return outcome;
}

FileTransfer::Outcome changedSince()
{
    FileTransfer::Outcome changed;
    changed.error = translated(QT_TRANSLATE_NOOP("DlgImageList", "it has changed since"));
    return changed;
}

} // namespace

FolderTransfers::FolderTransfers(QWidget *owner, ImageFileList *fileList, FileJobs *fileJobs)
    : QObject(owner)
    , window(owner)
    , files(fileList)
    , jobs(fileJobs)
{
}

void FolderTransfers::transfer(const QStringList &paths, FileTransfer::Kind kind,
                               const std::function<void(const Done &)> &done)
{
    // A busy job or an empty list ends the request before any question is asked, and `done` is not
    // called.
    if (paths.isEmpty() || jobs->isBusy())
        return;
    const bool moving = kind == FileTransfer::Kind::Move;
    FolderChoice choice(translated(moving ? QT_TRANSLATE_NOOP("DlgImageList", "Move to Folder")
                                          : QT_TRANSLATE_NOOP("DlgImageList", "Copy to Folder")),
                        recent, window);
    if (choice.exec() != QDialog::Accepted || choice.folder().isEmpty())
        return;
    transferTo(paths, choice.folder(), kind, choice.clash(), done);
}

void FolderTransfers::transferTo(const QStringList &paths, const QString &folder, FileTransfer::Kind kind,
                                 FileTransfer::Clash clash, const std::function<void(const Done &)> &done)
{
    if (paths.isEmpty() || folder.isEmpty() || jobs->isBusy())
        return;
    const bool moving = kind == FileTransfer::Kind::Move;
    // Removing before prepending keeps each folder once: with A, B, C held, choosing C gives C, A,
    // B.
    recent.removeAll(folder);
    recent.prepend(folder);
    while (recent.size() > mostRecentFolders)
        recent.removeLast();

    // Copies are flushed to the disk many at a time; the staging lives on
    // the job's thread alone.
    auto staging = std::make_shared<FileTransfer::Staging>();
    // The step and settle functions are separate objects, so they share the staging and this list
    // through shared pointers, which also keep both alive as long as the job holds the functions.
    auto staged = std::make_shared<QStringList>(); // the sources staged, in turn
    const auto step = [paths, folder, kind, clash, staging, staged](int index) {
        // What a transfer killed on its way left in the folder goes first.
        if (index == 0)
            FileTransfer::removeLeftovers(folder);
        const FileTransfer::Outcome outcome = staging->stageInto(paths.at(index), folder, kind, clash);
        // A staged file has no final outcome yet. Its source is noted so that settle can match it
        // to its outcome later; files skipped or failed are not added.
        if (outcome.status == FileTransfer::Outcome::Staged)
            staged->append(paths.at(index));
        return withThumbnails(paths.at(index), outcome, kind);
    };
    // Returns nothing until the staging is full, then settles the batch. The last call settles
    // whatever is left, however few, since no later call would.
    const auto settle = [staging, staged, kind](bool last) {
        if (!last && !staging->isFull())
            return std::vector<FileTransfer::Outcome>();
        const std::vector<FileTransfer::Outcome> outcomes = staging->settle();
        // Outcomes are matched with `staged`, not with `paths`: if files 0 and 2 were staged and 1
        // was skipped, outcomes[1] belongs to file 2. The call is made for the thumbnails alone,
        // so its result is dropped.
        for (size_t i = 0; i < outcomes.size() && i < size_t(staged->size()); ++i)
            withThumbnails(staged->at(qsizetype(i)), outcomes[i], kind);
        // Emptied with each batch, so that the next batch's outcomes are again matched from index
        // 0.
        staged->clear();
        return outcomes;
    };
    jobs->run(int(paths.size()), step,
        translated(moving ? QT_TRANSLATE_NOOP("DlgImageList", "Moving files...")
                          : QT_TRANSLATE_NOOP("DlgImageList", "Copying files...")),
        [this, paths, kind, done, moving](const std::vector<FileTransfer::Outcome> &outcomes) {
            Done did{kind, {}};
            int skipped = 0;
            // Goes by the outcomes, not the paths: a job stopped early has fewer outcomes, and the
            // files it did not reach are neither recorded nor reported.
            for (size_t i = 0; i < outcomes.size(); ++i) {
                // The target's stamp is taken now, and undo() compares it later to see whether the
                // file is still as this action left it. The target comes from the outcome, since a
                // number may have been added to the name.
                if (outcomes[i].status == FileTransfer::Outcome::Done)
                    did.files.push_back({paths.at(qsizetype(i)), outcomes[i].target, fileStamp(outcomes[i].target)});
                skipped += outcomes[i].status == FileTransfer::Outcome::Skipped;
            }
            follow(did, false);
            tell(paths, outcomes,
                 moving ? QT_TRANSLATE_NOOP("DlgImageList", "%1 was not moved: %2.")
                        : QT_TRANSLATE_NOOP("DlgImageList", "%1 was not copied: %2."));
            if (skipped > 0)
                Q_EMIT sig_notice(translated(QT_TRANSLATE_NOOP("DlgImageList",
                                                               "Files skipped, their names being taken there: %1."))
                                      .arg(skipped));
            // An action that did nothing leaves no record, so the caller gets no empty entry to
            // undo.
            if (!did.files.empty())
                done(did);
        },
        settle);
}

void FolderTransfers::rename(const QStringList &paths, const QStringList &newNames,
                             const std::function<void(const Done &)> &done)
{
    // Paths and names are matched by index, so lists of different lengths are refused as a whole.
    if (paths.isEmpty() || paths.size() != newNames.size() || jobs->isBusy())
        return;
    QStringList targets;
    for (qsizetype i = 0; i < paths.size(); ++i)
        targets.append(pathIn(parentDirPath(paths.at(i)), newNames.at(i)));
    const auto step = [paths, targets](int index) {
        // A file that keeps its name counts as skipped, which neither enters the record for undo
        // nor raises a notice.
        if (paths.at(index) == targets.at(index)) {
            FileTransfer::Outcome same;
            same.status = FileTransfer::Outcome::Skipped;
            return same;
        }
        return withThumbnails(paths.at(index),
                              FileTransfer::placeAs(paths.at(index), targets.at(index), FileTransfer::Kind::Move),
                              FileTransfer::Kind::Move);
    };
    jobs->run(int(paths.size()), step, translated(QT_TRANSLATE_NOOP("DlgImageList", "Renaming files...")),
              [this, paths, targets, done](const std::vector<FileTransfer::Outcome> &outcomes) {
                  Done did{FileTransfer::Kind::Move, {}};
                  for (size_t i = 0; i < outcomes.size(); ++i)
                      if (outcomes[i].status == FileTransfer::Outcome::Done)
                          did.files.push_back({paths.at(qsizetype(i)), targets.at(qsizetype(i)),
                                               fileStamp(targets.at(qsizetype(i)))});
                  follow(did, false);
                  tell(paths, outcomes, QT_TRANSLATE_NOOP("DlgImageList", "%1 was not renamed: %2."));
                  if (!did.files.empty())
                      done(did);
              });
}

// Works on the record's own files one by one, so some may go back while others are refused;
// `undone` gets only those that did.
void FolderTransfers::undo(const Done &done, const std::function<void(const Done &)> &undone)
{
    if (jobs->isBusy() || done.files.empty())
        return;
    const std::vector<Placed> placed = done.files;
    const bool moved = done.kind == FileTransfer::Kind::Move;
    const auto step = [placed, moved](int index) {
        const Placed &file = placed[size_t(index)];
        // Checked on the job's thread just before the file is touched, not when the undo was asked
        // for.
        if (fileStamp(file.to) != file.stamp)
            return changedSince();
        if (moved)
            return withThumbnails(file.to, FileTransfer::placeAs(file.to, file.from, FileTransfer::Kind::Move),
                                  FileTransfer::Kind::Move);
        // A copy is undone by deleting it; its source is not touched.
        FileTransfer::Outcome removed;
        if (QFile::remove(file.to))
            removed.status = FileTransfer::Outcome::Done;
        else
            removed.error = translated(QT_TRANSLATE_NOOP("DlgImageList", "it could not be removed"));
        return removed;
    };
    QStringList names;
    // The paths named in failure notices: where a moved file should have returned to, or the copy
    // that should have gone.
    for (const Placed &file : placed)
        names.append(moved ? file.from : file.to);
    jobs->run(int(placed.size()), step, translated(QT_TRANSLATE_NOOP("DlgImageList", "Putting files back...")),
        [this, names, done, undone](const std::vector<FileTransfer::Outcome> &outcomes) {
            Done back{done.kind, {}};
            // `from` and `to` keep the direction of the first action, so that redo() can use them
            // as they stand. Only the stamp changes ends: it is now that of `from`, where redo()
            // will look.
            for (size_t i = 0; i < outcomes.size(); ++i)
                if (outcomes[i].status == FileTransfer::Outcome::Done)
                    back.files.push_back({done.files[i].from, done.files[i].to, fileStamp(done.files[i].from)});
            follow(back, true);
            tell(names, outcomes, QT_TRANSLATE_NOOP("DlgImageList", "%1 was not put back: %2."));
            if (!back.files.empty())
                undone(back);
        });
}

// Expects a record made by undo(), whose stamps describe the files at `from`.
void FolderTransfers::redo(const Done &done, const std::function<void(const Done &)> &redone)
{
    if (jobs->isBusy() || done.files.empty())
        return;
    const std::vector<Placed> placed = done.files;
    const FileTransfer::Kind kind = done.kind;
    const auto step = [placed, kind](int index) {
        const Placed &file = placed[size_t(index)];
        // A source changed since the undo is left alone, for copies as well as for moves.
        if (fileStamp(file.from) != file.stamp)
            return changedSince();
        return withThumbnails(file.from, FileTransfer::placeAs(file.from, file.to, kind), kind);
    };
    QStringList names;
    for (const Placed &file : placed)
        names.append(file.from);
    const bool moving = kind == FileTransfer::Kind::Move;
    jobs->run(int(placed.size()), step,
        translated(moving ? QT_TRANSLATE_NOOP("DlgImageList", "Moving files...")
                          : QT_TRANSLATE_NOOP("DlgImageList", "Copying files...")),
        [this, names, done, redone, moving](const std::vector<FileTransfer::Outcome> &outcomes) {
            Done again{done.kind, {}};
            // The stamp goes back to the file at `to`, which makes this record fit for undo()
            // again.
            for (size_t i = 0; i < outcomes.size(); ++i)
                if (outcomes[i].status == FileTransfer::Outcome::Done)
                    again.files.push_back({done.files[i].from, done.files[i].to, fileStamp(done.files[i].to)});
            follow(again, false);
            tell(names, outcomes,
                 moving ? QT_TRANSLATE_NOOP("DlgImageList", "%1 was not moved: %2.")
                        : QT_TRANSLATE_NOOP("DlgImageList", "%1 was not copied: %2."));
            if (!again.files.empty())
                redone(again);
        });
}

// Moved files leave their rows (or, moved within the tree, take their new
// paths); one file that comes back from outside the tree is shown; copies
// that go leave theirs. Files that arrive otherwise are listed as the disk
// is followed.
void FolderTransfers::follow(const Done &done, bool back)
{
    // Changes are gathered first and applied after the loop, so that each rowOf() below asks about
    // the list as it was before this action.
    QStringList gone;
    QList<QPair<QString, QString>> renamed;
    for (const Placed &file : done.files) {
        // The direction decides which path the list knows. For a move from a/1.jpg to b/1.jpg,
        // `was` is a/1.jpg; when that move is undone, `was` is b/1.jpg and `is` is a/1.jpg.
        const QString &was = back ? file.to : file.from;
        const QString &is = back ? file.from : file.to;
        // A new copy changes no row here; only a copy removed by an undo has a row to lose.
        if (done.kind == FileTransfer::Kind::Copy) {
            if (back)
                gone.append(file.to);
        } else if (files->rowOf(was) >= 0 && files->holdsPath(is)) {
            // Both ends belong to the list, so the row is given its new path instead of being
            // dropped.
            renamed.append({was, is});
        } else if (files->rowOf(was) >= 0) {
            gone.append(was);
        } else if (back && done.files.size() == 1) {
            files->adopt(is);
        }
    }
    // One change of the list however many files moved.
    files->followRenames(renamed);
    files->forget(gone);
}

// Each outcome is matched to the path at the same index; skipped files raise nothing here. With
// five failures, three are named and a last notice says that 2 others were not done.
void FolderTransfers::tell(const QStringList &paths, const std::vector<FileTransfer::Outcome> &outcomes,
                           const char *failure)
{
    int failures = 0;
    for (size_t i = 0; i < outcomes.size(); ++i) {
        if (outcomes[i].status != FileTransfer::Outcome::Failed)
            continue;
        // The count goes on past the limit, as the closing notice needs the total.
        if (++failures <= noticesNamed)
            Q_EMIT sig_notice(translated(failure).arg(QDir::toNativeSeparators(paths.at(qsizetype(i))), outcomes[i].error));
    }
    if (failures > noticesNamed)
        Q_EMIT sig_notice(translated(QT_TRANSLATE_NOOP("DlgImageList", "Other files not done: %1."))
                              .arg(failures - noticesNamed));
}
