// Opening folders and files, sorting and paging through the file list.

#include "imagelist/dlgimagelist.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "imagelist/listpane.h"
#include "imagelist/picturefeed.h"
#include "view/pictureview.h"
#include "imagelist/slideshow.h"
#include "ui_dlgimagelistbase.h"

#include <QAction>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

void DlgImageList::setImagePath(const QString &dir, const QString &file)
{
    stopIconThread();
    clearNotices();
    feed->restart(file);
    // A tree listed in full is shown as one; the rows of a larger one arrive
    // through applyListChange, and the current row is drawn when it is chosen.
    const bool complete = files->open(dir, file);
    rebuildList();
    showListingState();
    if (complete) {
        if (files->count() > 0)
            showCurrentImage();
    } else if (files->current() < 0 && !files->pendingFile().isEmpty()) {
        // Made in the background, so that the open returns at once.
        feed->showSoon();
    }
}

bool DlgImageList::openPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        setImagePath(path, QString());
    else if (info.isFile())
        setImagePath(parentDirPath(path), path);
    else
        return false;
    return true;
}

void DlgImageList::dropEvent(QDropEvent *event)
{
    if (!event->mimeData()->hasUrls() || event->proposedAction() == Qt::LinkAction) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.size() == 1)
        openPath(urls.first().toLocalFile());
}

void DlgImageList::slotOpenDir()
{
    const QString start = QFile::exists(files->dir()) ? files->dir() : QDir::currentPath();
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Open Directory"), start,
                                                          QFileDialog::ShowDirsOnly);
    if (QFile::exists(dir))
        setImagePath(dir, QString());
}

void DlgImageList::slotOpenFile()
{
    const QString start = QFile::exists(files->dir()) ? files->dir() : QDir::currentPath();
    const QString file = QFileDialog::getOpenFileName(this, tr("Open File"), start,
                                                      tr("All (*.*)"));
    if (QFile::exists(file))
        setImagePath(parentDirPath(file), file);
}

void DlgImageList::sortByName()
{
    files->sort(ImageFileList::Order::Ascii);
    rebuildListAndShow();
}

void DlgImageList::sortByNumber()
{
    files->sort(ImageFileList::Order::Number);
    rebuildListAndShow();
}

void DlgImageList::rebuildListAndShow()
{
    rebuildList();
    showCurrentImage();
}

// A page turn selects the new row and draws it; a turn by a held key draws
// without waiting (see PictureFeed::showSoon).
void DlgImageList::turnPage(bool moved, int direction)
{
    if (!moved)
        return;
    feed->setPagingDirection(direction);
    listPane->selectCurrentRow();
    if (view->isRepeatingKey())
        feed->showSoon();
    else
        feed->show();
}

void DlgImageList::goStart()
{
    turnPage(files->goStart(), +1);
}

void DlgImageList::goEnd()
{
    turnPage(files->goEnd(), -1);
}

void DlgImageList::goPrev()
{
    turnPage(files->goPrev(), -1);
}

void DlgImageList::goNext()
{
    turnPage(files->goNext(), +1);
}

// The slideshow ends at the last picture; while the folder is still being
// listed, it waits there for more.
void DlgImageList::showNextSlide()
{
    if (files->current() + 1 < files->count())
        goNext();
    else if (!files->isListing())
        slideshow->stop();
}

