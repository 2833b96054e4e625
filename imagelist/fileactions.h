#pragma once

#include <QObject>

#include "files/desktoptrash.h"
#include "imagelist/foldertransfers.h"
#include "imagelist/pictureturns.h"
#include "imagelist/pinnedfolders.h"

#include <functional>
#include <vector>

class FileJobs;
class PictureCopy;
class ImageFileList;
class QAction;
class QMenu;
class QWidget;

// Acting on the shown file (or the files selected): moving it to the trash,
// renaming it (never over another file), moving or copying it to a folder
// (see FolderTransfers), turning it and saving it (see PictureTurns),
// undoing and redoing each of those, the last first; copying it
// to the clipboard, opening its folder or the file itself in the desktop's
// programs. The actions are the window's own, so that their keys work
// wherever the focus is, and entries of its menu, which shows the keys.
// What could not be done is said with sig_notice().
class FileActions : public QObject
{
    Q_OBJECT

public:
    FileActions(QWidget *window, QMenu *menu, ImageFileList *files);

    // Enables what applies to the file shown now.
    void update();
    // Where the rows selected come from: moving to the trash takes them
    // all when more than one is selected.
    void setSelection(std::function<QStringList()> selected) { selection = std::move(selected); }
    // How one file's name is edited in place, where the list can (true
    // when it opened an editor); otherwise a dialog asks.
    void setInPlaceRename(std::function<bool()> edit) { inPlace = std::move(edit); }
    // Renames `path` to the name typed (see renamedName), never over another
    // file; a name refused says why with a notice.
    void renameTo(const QString &path, const QString &typed);

    PinnedFolders &pinnedFolders() const { return *pins; }

Q_SIGNALS:
    void sig_notice(const QString &text);

private:
    QAction *add(QMenu *menu, const char *text, const QKeySequence &key);
    void moveCurrentToTrash();
    void trashFiles(const QStringList &paths, bool newAction);
    void undoLast();
    void redoLast();
    // Whether the file went back.
    bool putBackFromTrash(const DesktopTrash::Trashed &file);
    void transferSelection(FileTransfer::Kind kind);
    void transferSelectionTo(const QString &folder, FileTransfer::Kind kind);
    void turnSelection(LosslessTurn::Turn turn);
    // The files selected, when several are; otherwise the current one.
    QStringList chosenFiles() const;
    void copyCurrentFile();
    void openCurrent(bool itsFolder);
    void renameCurrent();
    void renameByPattern(const QStringList &paths);

    QWidget *window;
    ImageFileList *files;
    PictureCopy *pictureCopy;
    QAction *trash = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *moveTo = nullptr;
    QAction *copyTo = nullptr;
    QAction *turnLeft = nullptr;
    QAction *turnRight = nullptr;
    QAction *mirror = nullptr;
    QAction *copy = nullptr;
    QAction *openFolder = nullptr;
    QAction *openWith = nullptr;
    QAction *rename = nullptr;
    FileJobs *jobs = nullptr;
    FolderTransfers *transfers = nullptr;
    PictureTurns *turns = nullptr;
    PinnedFolders *pins = nullptr;
    // What the undo key takes back, one per press, the last first: each
    // file moved to the trash, each rename, each move or copy to a folder,
    // each turn.
    struct Undoable
    {
        enum Kind { Trash, Placed, Turned } kind = Placed;
        DesktopTrash::Trashed trashed;
        FolderTransfers::Done placed;
        PictureTurns::Done turned;
    };
    std::vector<Undoable> undoable;
    // What the redo key does again, the last undone first.
    std::vector<Undoable> redoable;
    void remember(Undoable done, bool newAction = true);
    std::function<QStringList()> selection;
    std::function<bool()> inPlace;
};
