// Filling the window's list for the list view mode, and its thumbnails.

#include "imagelist/dlgimagelist.h"

#include "thumbs/threadimglisticon.h"
#include "thumbs/threadjoin.h"
#include "ui_dlgimagelistbase.h"

#include <QDir>

namespace {

enum ListViewMode { TextOnly = 0, IconOnly = 1, IconAndText = 2 };

} // namespace

void DlgImageList::rebuildList()
{
    QListWidget *list = ui->list;
    clearList();
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);

    const bool iconMode = listViewMode == IconOnly || listViewMode == IconAndText;
    // An icon size outside the table (an edited settings file) builds nothing.
    if (iconMode && (iconSizeIndex < 0 || iconSizeIndex >= iconSizes.size()))
        return;
    const int s = iconMode ? iconSizes.at(iconSizeIndex) : 0;
    const QDir dir(dirPath);
    auto relativeTexts = [&] {
        QStringList texts;
        texts.reserve(fileList.size());
        for (const QString &path : std::as_const(fileList))
            texts.append(dir.relativeFilePath(path));
        return texts;
    };

    switch (listViewMode) {
    case TextOnly:
        // Icons of a pipeline from an icon mode would land on text rows.
        stopIconThread();
        list->setViewMode(QListView::ListMode);
        list->setIconSize(listIconSize0);
        list->setGridSize(listGridSize0);
        list->setSpacing(1);
        list->addItems(relativeTexts());
        break;
    case IconOnly:
    case IconAndText:
        list->setViewMode(QListView::IconMode);
        if (listViewMode == IconOnly) {
            list->setIconSize(QSize(s, s));
            list->setGridSize(QSize(s + 6, s + 6));
        } else {
            list->setIconSize(QSize(s, s + 20));
            list->setGridSize(QSize(s + 6, s + 26));
        }
        if (fileList.isEmpty())
            break;
        list->addItems(listViewMode == IconOnly ? QStringList(fileList.size(), QString())
                                                : relativeTexts());
        stopIconThread();
        iconThread = new ThreadImgListIcon(fileList, QSize(s, s));
        {
            // Signals still queued from a stopped or replaced pipeline are
            // ignored: its icons would land on the rows of another list.
            const quint64 serial = ++iconThreadSerial;
            connect(iconThread, &QThread::finished, this, [this, serial] {
                if (serial == iconThreadSerial)
                    slotTrIconEnd();
            });
            connect(iconThread, &ThreadImgListIcon::sig_icon, this,
                    [this, serial](const QString &fpath, const QIcon &icon) {
                        if (serial == iconThreadSerial)
                            slotTrIconSetIcon(fpath, icon);
                    });
        }
        iconThread->start(QThread::InheritPriority);
        break;
    default:
        break;
    }
    list->setCurrentRow(currentIndex);
}

// QListWidget::clear() deselects the current row first, which would report the
// old row as current to the selection handler and overwrite currentIndex.
void DlgImageList::clearList()
{
    const QSignalBlocker quiet(ui->list);
    ui->list->clear();
}

void DlgImageList::stopIconThread()
{
    if (!iconThread)
        return;
    disconnect(iconThread, nullptr, this, nullptr);
    ++iconThreadSerial; // drops what the stopped pipeline has queued already
    iconThread->slotStop();
    while (!joinThread(iconThread, QDeadlineTimer(100))) {
    }
    delete iconThread;
    iconThread = nullptr;
}

void DlgImageList::slotTrIconEnd()
{
    if (!iconThread)
        return;
    joinThread(iconThread); // finished() comes just before the thread has ended
    delete iconThread;
    iconThread = nullptr;
}

void DlgImageList::slotTrIconSetIcon(QString fpath, QIcon icon)
{
    QListWidgetItem *item = ui->list->item(int(fileList.indexOf(fpath)));
    if (item)
        item->setIcon(icon);
}
