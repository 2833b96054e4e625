// Acting on the shown file: copying it, opening its folder or the file
// itself in the desktop's programs.

#include "imagelist/dlgimagelist.h"

#include "image/imageloader.h"
#include "imagelist/imagefilelist.h"
#include "imagelist/imagefiles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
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
    for (QAction *action : {actCopy, actOpenFolder, actOpenWith})
        action->setEnabled(shown);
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
