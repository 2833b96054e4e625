// Acting on the shown file: moving it to the trash and putting it back,
// copying it, opening its folder or the file itself in the desktop's
// programs.

#include "imagelist/dlgimagelist.h"

#include "image/imageloader.h"
#include "files/imagefilelist.h"
#include "files/imagefiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QMimeData>
#include <QUrl>


namespace {

// An action of the window's own, so that its key works wherever the focus
// is, and of the menu, which shows the key.
QAction *addFileAction(DlgImageList *window, QMenu *menu, const QString &text, const QKeySequence &key)
{
    auto *action = new QAction(text, window);
    if (!key.isEmpty()) {
        action->setShortcut(key);
        window->addAction(action);
    }
    menu->addAction(action);
    return action;
}

} // namespace

void DlgImageList::buildFileActions()
{
    popupMenu->addSeparator();
    actTrash = addFileAction(this, popupMenu, tr("Move to Trash"), QKeySequence(Qt::Key_Delete));
    // A held key trashes one file, not every file it repeats over.
    actTrash->setAutoRepeat(false);
    connect(actTrash, &QAction::triggered, this, &DlgImageList::moveCurrentToTrash);
    actPutBack = addFileAction(this, popupMenu, tr("Put Back from Trash"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    connect(actPutBack, &QAction::triggered, this, &DlgImageList::putBackFromTrash);
    actCopy = addFileAction(this, popupMenu, tr("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(actCopy, &QAction::triggered, this, &DlgImageList::copyCurrentFile);
    actOpenFolder = addFileAction(this, popupMenu, tr("Open Containing Folder"), QKeySequence());
    connect(actOpenFolder, &QAction::triggered, this, [this] {
        const QString path = files->currentPath();
        if (!path.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(parentDirPath(path)));
    });
    actOpenWith = addFileAction(this, popupMenu, tr("Open With Default Application"), QKeySequence());
    connect(actOpenWith, &QAction::triggered, this, [this] {
        const QString path = files->currentPath();
        if (!path.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    });
    updateFileActions();
}

void DlgImageList::updateFileActions()
{
    const bool shown = !files->currentPath().isEmpty();
    for (QAction *action : {actTrash, actCopy, actOpenFolder, actOpenWith})
        action->setEnabled(shown);
    actPutBack->setEnabled(!trashed.empty());
}

// The current row's file goes to the trash and its row with it; the next
// picture is shown. Where there is no trash, the file stays and a notice
// says why.
void DlgImageList::moveCurrentToTrash()
{
    const int row = files->current();
    if (row < 0 || row >= files->count())
        return;
    const QString path = files->paths().at(row);
    const DesktopTrash::Outcome outcome = DesktopTrash::moveToTrash(path);
    if (!outcome.done) {
        addNotice(tr("%1 was not moved to the trash: %2. It stays where it is.")
                      .arg(QDir::toNativeSeparators(path), outcome.error));
        return;
    }
    trashed.push_back(outcome.file);
    files->forget(path);
    updateFileActions();
}

// The file trashed last goes back to its own path, and is shown when it lies
// in the open tree. A file that cannot go back leaves the list of files to
// put back, so that the next press reaches the one before it.
void DlgImageList::putBackFromTrash()
{
    if (trashed.empty())
        return;
    const DesktopTrash::Trashed last = trashed.back();
    trashed.pop_back();
    const DesktopTrash::Outcome outcome = DesktopTrash::putBack(last);
    const QString path = QDir::toNativeSeparators(last.originalPath);
    if (outcome.pathTaken) {
        addNotice(tr("%1 was not put back: %2. It stays in the trash as %3.")
                      .arg(path, outcome.error, QDir::toNativeSeparators(last.trashedPath)));
    } else if (!outcome.done) {
        addNotice(tr("%1 was not put back: %2.").arg(path, outcome.error));
    } else {
        files->adopt(last.originalPath);
    }
    updateFileActions();
}

// The picture's pixels, for programs that paste pictures, and the file, as
// file managers paste it.
void DlgImageList::copyCurrentFile()
{
    const QString path = files->currentPath();
    if (path.isEmpty())
        return;
    auto *copied = new QMimeData;
    copied->setUrls({QUrl::fromLocalFile(path)});
    const QImage picture = loadImageFile(path);
    if (!picture.isNull())
        copied->setImageData(picture);
    QApplication::clipboard()->setMimeData(copied);
}
