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
    iconBudget.reset(0, iconBudgetBytes, 1);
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
        for (int row = int(fileList.size()) - 1; row >= 0; --row)
            rowOfPath.insert(fileList.at(row), row); // the first row of a path wins
        iconBudget.reset(int(fileList.size()), iconBudgetBytes, qint64(s) * s * 4);
        startIconThread({});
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

void DlgImageList::startIconThread(const std::vector<bool> &done, int first, int last, int reach)
{
    stopIconThread();
    const int s = iconSizes.at(iconSizeIndex);
    iconThread = new ThreadImgListIcon(fileList, QSize(s, s), ui->list->devicePixelRatioF());
    iconThread->skipRows(done);
    if (first <= last)
        iconThread->setVisibleRows(first, last, reach);
    // Signals still queued from a stopped or replaced pipeline are ignored:
    // its icons would land on the rows of another list.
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
    iconThread->start(QThread::InheritPriority);
    // Once the list has laid out its rows, the ones in view come first.
    QTimer::singleShot(0, this, &DlgImageList::hintVisibleRows);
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
    const int row = rowOfPath.value(fpath, -1);
    QListWidgetItem *item = ui->list->item(row);
    if (!item)
        return;
    setRowIcon(item, icon);
    const QSize pixels = icon.isNull() ? QSize() : icon.availableSizes().value(0);
    for (const int dropped : iconBudget.add(row, pixels.isValid() ? qint64(pixels.width()) * pixels.height() * 4 : 0))
        setRowIcon(ui->list->item(dropped), QIcon());
}

// A row's height follows its icon, and the list repaints only the row's new
// rectangle: a row that shrinks (a panorama's icon arriving) would keep its
// old text below it. The old rectangle is repainted as well.
void DlgImageList::setRowIcon(QListWidgetItem *item, const QIcon &icon)
{
    const QRect before = ui->list->visualItemRect(item);
    item->setIcon(icon);
    ui->list->viewport()->update(before);
}

// The rows in view. The list lays its rows out in order on a grid, line by
// line, so the top of a row's rectangle tells its line, whatever the size of
// the rectangle within its cell (a row without an icon or a text has hardly
// any, and hit tests miss it). The first and last rows are found by bisection
// on those tops; the result may take in the rows of one more line at the top.
std::pair<int, int> DlgImageList::rowsInView() const
{
    QListWidget *list = ui->list;
    const int cellHeight = list->gridSize().isValid() ? list->gridSize().height() : 16;
    const int viewHeight = list->viewport()->height();
    // The first row whose top satisfies `below`, which holds for every row
    // of the lines after such a row's line; the row count when none does.
    const auto firstRowWhere = [list](auto below) {
        int low = 0;
        int high = list->count();
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (below(list->visualItemRect(list->item(middle)).top()))
                high = middle;
            else
                low = middle + 1;
        }
        return low;
    };
    const int first = firstRowWhere([cellHeight](int top) { return top > -cellHeight; });
    const int end = firstRowWhere([viewHeight](int top) { return top >= viewHeight; });
    return {first, end - 1};
}

void DlgImageList::hintVisibleRows()
{
    QListWidget *list = ui->list;
    const bool iconMode = listViewMode == IconOnly || listViewMode == IconAndText;
    if (!iconMode || list->count() == 0 || (!iconThread && iconBudget.reach() < 0))
        return;
    const auto [first, last] = rowsInView();
    if (first > last)
        return;

    iconBudget.setVisible(first, last);
    const int reach = iconBudget.reach();
    // Within the budget no icon is ever dropped: the running pipeline makes
    // every row, and only needs to know where to go on.
    if (reach < 0) {
        iconThread->setVisibleRows(first, last);
        return;
    }
    const int low = std::max(first - reach, 0);
    const int high = std::min(last + reach, list->count() - 1);
    bool missing = false;
    bool dropped = false;
    for (int row = low; row <= high && !dropped; ++row) {
        missing = missing || !iconBudget.isMade(row);
        dropped = iconBudget.wasDropped(row);
    }
    if (iconThread && !dropped) {
        iconThread->setVisibleRows(first, last, reach);
        return;
    }
    if (!missing)
        return;
    // Rows near the view have no icons, and no running pipeline will make
    // them (it made them once, or it has ended): a new one makes what is
    // missing, nearest first.
    std::vector<bool> done(size_t(list->count()));
    for (int row = 0; row < list->count(); ++row)
        done[size_t(row)] = iconBudget.isMade(row);
    iconBudget.forgetDropped();
    startIconThread(done, first, last, reach);
}
