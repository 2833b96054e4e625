// Filling the window's list for the list view mode, and its thumbnails.

#include "imagelist/dlgimagelist.h"

#include "thumbs/threadimglisticon.h"
#include "thumbs/threadjoin.h"
#include "ui_dlgimagelistbase.h"

#include <QDir>
#include <QScrollBar>
#include <QTimer>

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
    rowOfPath.clear();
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
        rowOfPath.reserve(fileList.size());
        for (int row = 0; row < fileList.size(); ++row)
            rowOfPath.insert(fileList.at(row), row); // keeps the first row of a path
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
        // Once the list has laid out its rows, the ones in view come first.
        QTimer::singleShot(0, this, &DlgImageList::hintVisibleRows);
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
    ThreadImgListIcon *stopped = iconThread;
    iconThread = nullptr;
    stoppedPipelines.emplace_back(stopped);
    connect(stopped, &QThread::finished, this, [this, stopped] { deleteEndedPipeline(stopped); });
    // It may have ended before the connection was made.
    if (stopped->isFinished())
        deleteEndedPipeline(stopped);
}

void DlgImageList::deleteEndedPipeline(ThreadImgListIcon *pipeline)
{
    const auto it = std::find_if(stoppedPipelines.begin(), stoppedPipelines.end(),
                                 [pipeline](const auto &owned) { return owned.get() == pipeline; });
    if (it != stoppedPipelines.end())
        stoppedPipelines.erase(it); // finished() comes just before the thread ends: a short wait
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
    QListWidgetItem *item = ui->list->item(rowOfPath.value(fpath, -1));
    if (item)
        item->setIcon(icon);
}

// The rows under the list's first and last grid cells in view; rows are laid
// out in order, so those between are the ones shown.
void DlgImageList::hintVisibleRows()
{
    QListWidget *list = ui->list;
    if (!iconThread || list->count() == 0)
        return;
    const QRect view = list->viewport()->rect();
    const QSize cell = list->gridSize().isValid() ? list->gridSize() : QSize(16, 16);
    auto rowNear = [&](QPoint point, int stepX) {
        for (; view.contains(point); point.rx() += stepX) {
            const int row = list->indexAt(point).row();
            if (row >= 0)
                return row;
        }
        return -1;
    };
    const int first = rowNear(QPoint(cell.width() / 2, cell.height() / 2), cell.width());
    int last = rowNear(QPoint(view.right() - cell.width() / 2, view.bottom() - cell.height() / 2), -cell.width());
    if (first < 0)
        return;
    if (last < first) // the last line of the list is partly filled
        last = list->count() - 1;
    iconThread->setVisibleRows(first, last);
}
