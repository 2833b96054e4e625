// Opening folders and files, the image file list, sorting and paging.

#include "imagelist/dlgimagelist.h"

#include "imagelist/busycursor.h"
#include "imagelist/imagefiles.h"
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
    dirPath = dir;
    clearList();

    {
        BusyCursor busy;
        listDirectoryFiles(dir, &fileList, true);
    }
    fileList.removeIf([](const QString &path) { return !isImageFile(path); });
    if (fileList.isEmpty())
        return;

    const qsizetype selected = fileList.indexOf(file);
    currentIndex = selected >= 0 ? int(selected) : 0;
    rebuildListAndShow();
}

void DlgImageList::openPath(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        setImagePath(path, QString());
    else if (info.isFile())
        setImagePath(parentDirPath(path), path);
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
    const QString start = QFile::exists(dirPath) ? dirPath : QDir::currentPath();
    const QString dir = QFileDialog::getExistingDirectory(this, tr("Open Directory"), start,
                                                          QFileDialog::ShowDirsOnly);
    if (QFile::exists(dir))
        setImagePath(dir, QString());
}

void DlgImageList::slotOpenFile()
{
    const QString start = QFile::exists(dirPath) ? dirPath : QDir::currentPath();
    const QString file = QFileDialog::getOpenFileName(this, tr("Open File"), start,
                                                      tr("All (*.*)"));
    if (QFile::exists(file))
        setImagePath(parentDirPath(file), file);
}

void DlgImageList::slotFileGroup(QAction *action)
{
    if (action == actStart)
        goStart();
    else if (action == actPrev)
        goPrev();
    else if (action == actNext)
        goNext();
    else if (action == actEnd)
        goEnd();
    else if (action == actSortAscii)
        sortFileList(false);
    else if (action == actSortNumber)
        sortFileList(true);
}

void DlgImageList::sortFileList(bool byNumber)
{
    if (byNumber)
        sortByNumber(&fileList);
    else
        sortAscii(&fileList);
    currentIndex = 0;
    rebuildListAndShow();
}

// Making the row current would redraw through the selection handler, and the
// caller draws anyway: one decode of the image is enough.
void DlgImageList::rebuildListAndShow()
{
    {
        const QSignalBlocker quiet(ui->list);
        rebuildList();
    }
    showCurrentImage();
}

// Selects the row without the selection handler's redraw; every caller draws.
void DlgImageList::selectCurrentRow()
{
    const QSignalBlocker quiet(ui->list);
    ui->list->setCurrentRow(currentIndex);
}

void DlgImageList::goStart()
{
    if (fileList.isEmpty())
        return;
    currentIndex = 0;
    selectCurrentRow();
    showCurrentImage();
}

void DlgImageList::goEnd()
{
    if (fileList.isEmpty())
        return;
    currentIndex = int(fileList.size()) - 1;
    selectCurrentRow();
    showCurrentImage();
}

void DlgImageList::goPrev()
{
    --currentIndex;
    if (currentIndex < 0) {
        currentIndex = 0;
        return;
    }
    selectCurrentRow();
    showCurrentImage();
}

void DlgImageList::goNext()
{
    ++currentIndex;
    if (currentIndex >= fileList.size()) {
        currentIndex = int(fileList.size()) - 1;
        return;
    }
    selectCurrentRow();
    showCurrentImage();
}

void DlgImageList::on_btnStart_clicked(bool)
{
    goStart();
}

void DlgImageList::on_btnBefore_clicked(bool)
{
    goPrev();
}

void DlgImageList::on_btnNext_clicked(bool)
{
    goNext();
}

void DlgImageList::on_btnEnd_clicked(bool)
{
    goEnd();
}

void DlgImageList::slotNextPage()
{
    goNext();
}

void DlgImageList::slotPrevPage()
{
    goPrev();
}

void DlgImageList::on_list_itemSelectionChanged()
{
    currentIndex = ui->list->currentRow();
    showCurrentImage();
}
