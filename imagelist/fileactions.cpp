#include "imagelist/fileactions.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "imagelist/basename.h"
#include "imagelist/filejobs.h"
#include "imagelist/patternrename.h"
#include "imagelist/picturecopy.h"
#include "imagelist/translatedentry.h"
#include "thumbs/thumbnailcache.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QDir>
#include <QMenu>
#include <QUrl>

#include <cerrno>
#include <cstring>

FileActions::FileActions(QWidget *owner, QMenu *menu, ImageFileList *fileList)
    : QObject(owner)
    , window(owner)
    , files(fileList)
    , pictureCopy(new PictureCopy(this))
{
    menu->addSeparator();
    trash = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Move to Trash"), QKeySequence(Qt::Key_Delete));
    // A held key trashes one file, not every file it repeats over.
    trash->setAutoRepeat(false);
    connect(trash, &QAction::triggered, this, &FileActions::moveCurrentToTrash);
    undo = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(undo, &QAction::triggered, this, &FileActions::undoLast);
    redo = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(redo, &QAction::triggered, this, &FileActions::redoLast);
    rename = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Rename"), QKeySequence(Qt::Key_F2));
    rename->setAutoRepeat(false);
    connect(rename, &QAction::triggered, this, &FileActions::renameCurrent);
    jobs = new FileJobs(window);
    connect(jobs, &FileJobs::sig_idle, this, &FileActions::update);
    transfers = new FolderTransfers(window, files, jobs);
    connect(transfers, &FolderTransfers::sig_notice, this, &FileActions::sig_notice);
    moveTo = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Move to Folder..."), QKeySequence(Qt::Key_M));
    moveTo->setAutoRepeat(false);
    connect(moveTo, &QAction::triggered, this, [this] { transferSelection(FileTransfer::Kind::Move); });
    copyTo = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Copy to Folder..."), QKeySequence(Qt::SHIFT | Qt::Key_M));
    copyTo->setAutoRepeat(false);
    connect(copyTo, &QAction::triggered, this, [this] { transferSelection(FileTransfer::Kind::Copy); });
    pins = new PinnedFolders(window, menu,
                             [this](const QString &folder, FileTransfer::Kind kind) { transferSelectionTo(folder, kind); });
    turns = new PictureTurns(window, files, jobs);
    connect(turns, &PictureTurns::sig_notice, this, &FileActions::sig_notice);
    turnLeft = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Rotate Left and Save"), QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(turnLeft, &QAction::triggered, this, [this] { turnSelection(LosslessTurn::Turn::Left); });
    turnRight = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Rotate Right and Save"), QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(turnRight, &QAction::triggered, this, [this] { turnSelection(LosslessTurn::Turn::Right); });
    mirror = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Flip and Save"), QKeySequence());
    connect(mirror, &QAction::triggered, this, [this] { turnSelection(LosslessTurn::Turn::Mirror); });
    for (QAction *action : {turnLeft, turnRight})
        action->setAutoRepeat(false);
    copy = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(copy, &QAction::triggered, this, &FileActions::copyCurrentFile);
    openFolder = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Open Containing Folder"), QKeySequence());
    connect(openFolder, &QAction::triggered, this, [this] { openCurrent(true); });
    openWith = add(menu, QT_TRANSLATE_NOOP("DlgImageList", "Open With Default Application"),
                   QKeySequence());
    connect(openWith, &QAction::triggered, this, [this] { openCurrent(false); });
    update();
}

QAction *FileActions::add(QMenu *menu, const char *text, const QKeySequence &key)
{
    auto *action = translatedEntry(new QAction(window), text);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        window->addAction(action);
    }
    menu->addAction(action);
    return action;
}

void FileActions::update()
{
    const bool shown = !files->currentPath().isEmpty();
    for (QAction *action : {trash, rename, copy, openFolder, openWith})
        action->setEnabled(shown);
    for (QAction *action : {moveTo, copyTo, turnLeft, turnRight, mirror})
        action->setEnabled(shown && !jobs->isBusy());
    pins->setEnabled(shown && !jobs->isBusy());
    undo->setEnabled(!undoable.empty() && !jobs->isBusy());
    redo->setEnabled(!redoable.empty() && !jobs->isBusy());
}

QStringList FileActions::chosenFiles() const
{
    QStringList paths = selection ? selection() : QStringList();
    if (paths.size() < 2)
        paths = QStringList{files->currentPath()};
    paths.removeAll(QString());
    return paths;
}

// The last actions are kept, as long as the window lives; a new one leaves
// nothing to redo.
void FileActions::remember(Undoable done, bool newAction)
{
    constexpr size_t mostKept = 50;
    if (newAction)
        redoable.clear();
    undoable.push_back(std::move(done));
    if (undoable.size() > mostKept)
        undoable.erase(undoable.begin());
    update();
}

void FileActions::transferSelection(FileTransfer::Kind kind)
{
    transfers->transfer(chosenFiles(), kind, [this](const FolderTransfers::Done &done) {
        Undoable placed;
        placed.placed = done;
        remember(placed);
    });
    update();
}

// Several files selected are renamed by a pattern, each in its folder, the
// new names shown before anything moves.
void FileActions::renameByPattern(const QStringList &paths)
{
    if (jobs->isBusy())
        return;
    PatternRename dialog(paths, window);
    if (dialog.exec() != QDialog::Accepted)
        return;
    transfers->rename(paths, dialog.newNames(), [this](const FolderTransfers::Done &done) {
        Undoable renamed;
        renamed.placed = done;
        remember(renamed);
    });
    update();
}

// A pinned folder's key: the files go there without a question, a name
// taken there numbered.
void FileActions::transferSelectionTo(const QString &folder, FileTransfer::Kind kind)
{
    if (folder.isEmpty())
        return;
    transfers->transferTo(chosenFiles(), folder, kind, FileTransfer::Clash::Number,
                          [this](const FolderTransfers::Done &done) {
                              Undoable placed;
                              placed.placed = done;
                              remember(placed);
                          });
    update();
}

void FileActions::turnSelection(LosslessTurn::Turn turn)
{
    turns->turn(chosenFiles(), turn, [this](const PictureTurns::Done &done) {
        Undoable turned;
        turned.kind = Undoable::Turned;
        turned.turned = done;
        remember(turned);
    });
    update();
}

// The action undone can be done again, until another action is taken.
void FileActions::undoLast()
{
    if (undoable.empty() || jobs->isBusy())
        return;
    const Undoable last = undoable.back();
    undoable.pop_back();
    const auto redoLater = [this](Undoable undone) { redoable.push_back(std::move(undone)); };
    switch (last.kind) {
    case Undoable::Trash:
        if (putBackFromTrash(last.trashed))
            redoLater(last);
        break;
    case Undoable::Placed:
        transfers->undo(last.placed, [redoLater](const FolderTransfers::Done &back) {
            Undoable undone;
            undone.placed = back;
            redoLater(undone);
        });
        break;
    case Undoable::Turned:
        turns->undo(last.turned, [redoLater](const PictureTurns::Done &back) {
            Undoable undone;
            undone.kind = Undoable::Turned;
            undone.turned = back;
            redoLater(undone);
        });
        break;
    }
    update();
}

void FileActions::redoLast()
{
    if (redoable.empty() || jobs->isBusy())
        return;
    const Undoable last = redoable.back();
    redoable.pop_back();
    switch (last.kind) {
    case Undoable::Trash:
        trashFiles({last.trashed.originalPath}, false);
        break;
    case Undoable::Placed:
        transfers->redo(last.placed, [this](const FolderTransfers::Done &again) {
            Undoable redone;
            redone.placed = again;
            remember(redone, false);
        });
        break;
    case Undoable::Turned:
        turns->redo(last.turned, [this](const PictureTurns::Done &again) {
            Undoable redone;
            redone.kind = Undoable::Turned;
            redone.turned = again;
            remember(redone, false);
        });
        break;
    }
    update();
}

void FileActions::openCurrent(bool itsFolder)
{
    const QString path = files->currentPath();
    if (!path.isEmpty())
        QDesktopServices::openUrl(QUrl::fromLocalFile(itsFolder ? parentDirPath(path) : path));
}

// The current row's file (or every file selected, when several are) goes
// to the trash and its row with it; the next picture is shown. Where there
// is no trash, the file stays and a notice says why. Each comes back with
// its own press of the undo key, the last first.
void FileActions::moveCurrentToTrash()
{
    trashFiles(chosenFiles(), true);
}

void FileActions::trashFiles(const QStringList &paths, bool newAction)
{
    QStringList gone;
    for (const QString &path : paths) {
        const DesktopTrash::Outcome outcome = DesktopTrash::moveToTrash(path);
        if (!outcome.done) {
            Q_EMIT sig_notice(QCoreApplication::translate("DlgImageList", "%1 was not moved to the trash: %2. It stays where it is.")
                                  .arg(QDir::toNativeSeparators(path), outcome.error));
            continue;
        }
        Undoable trashed;
        trashed.kind = Undoable::Trash;
        trashed.trashed = outcome.file;
        remember(trashed, newAction);
        gone.append(path);
    }
    files->forget(gone);
    update();
}

// A trashed file goes back to its own path, and is shown when it lies in the
// open tree. A file that cannot go back is not tried again: the next press
// reaches the action before it.
bool FileActions::putBackFromTrash(const DesktopTrash::Trashed &last)
{
    const DesktopTrash::Outcome outcome = DesktopTrash::putBack(last);
    const QString path = QDir::toNativeSeparators(last.originalPath);
    if (outcome.pathTaken) {
        Q_EMIT sig_notice(QCoreApplication::translate("DlgImageList", "%1 was not put back: %2. It stays in the trash as %3.")
                      .arg(path, outcome.error, QDir::toNativeSeparators(last.trashedPath)));
    } else if (!outcome.done) {
        Q_EMIT sig_notice(QCoreApplication::translate("DlgImageList", "%1 was not put back: %2.").arg(path, outcome.error));
    } else {
        files->adopt(last.originalPath);
    }
    update();
    return outcome.done;
}

// A new name for the shown file, in its folder: typed without a suffix it
// keeps its own. A name that is empty, holds a separator or is taken is
// refused with a notice, and nothing changes; the file is never put in
// another's place. Its row takes the new name and stays current.
void FileActions::renameCurrent()
{
    const QStringList chosen = chosenFiles();
    if (chosen.size() > 1) {
        renameByPattern(chosen);
        return;
    }
    const QString path = files->currentPath();
    if (path.isEmpty() || (inPlace && inPlace()))
        return;
    const QFileInfo info(path);
    QInputDialog dialog(window);
    dialog.setWindowTitle(QCoreApplication::translate("DlgImageList", "Rename"));
    dialog.setLabelText(QCoreApplication::translate("DlgImageList", "New name:"));
    dialog.setTextValue(info.fileName());
    // The name without its suffix is selected, ready to be typed over, once
    // the dialog shows (which selects the whole text).
    if (auto *edit = dialog.findChild<QLineEdit *>())
        QMetaObject::invokeMethod(edit, [edit] { selectBaseName(edit); }, Qt::QueuedConnection);
    if (dialog.exec() == QDialog::Accepted)
        renameTo(path, dialog.textValue());
}

void FileActions::renameTo(const QString &path, const QString &typed)
{
    const QFileInfo info(path);
    const QString name = renamedName(info.fileName(), typed);
    if (name == info.fileName())
        return;
    QString problem = fileNameProblem(name);
    const QString target = pathIn(info.path(), name);
    if (problem.isEmpty() && !renameNoReplace(path, target))
        problem = errno == EEXIST ? QCoreApplication::translate("DlgImageList", "a file of that name exists")
                                  : QString::fromLocal8Bit(std::strerror(errno));
    if (!problem.isEmpty()) {
        Q_EMIT sig_notice(QCoreApplication::translate("DlgImageList", "%1 was not renamed: %2.")
                              .arg(QDir::toNativeSeparators(path), problem));
        return;
    }
    ThumbnailCache::followMove(path, target);
    files->followRename(path, target);
    Undoable renamed;
    renamed.placed = {FileTransfer::Kind::Move, {{path, target, fileStamp(target)}}};
    remember(renamed);
}

// The file, as file managers paste it, and the picture's pixels, for
// programs that paste pictures, once they are decoded.
void FileActions::copyCurrentFile()
{
    const QString path = files->currentPath();
    if (!path.isEmpty())
        pictureCopy->copy(path);
}
