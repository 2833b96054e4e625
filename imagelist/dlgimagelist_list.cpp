// Filling the window's list for the list view mode, keeping it in step with
// the file list, and its thumbnails.

#include "imagelist/dlgimagelist.h"

#include "imagelist/gridcelldelegate.h"
#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "imagelist/listiconfeeder.h"
#include "ui_dlgimagelistbase.h"

#include <QDir>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>

namespace {

enum ListViewMode { TextOnly = 0, IconOnly = 1, IconAndText = 2 };

} // namespace

const QStringList &DlgImageList::imageFiles() const
{
    return files->paths();
}

int DlgImageList::currentImageIndex() const
{
    return files->current();
}

const ThreadImgListIcon *DlgImageList::iconPipeline() const
{
    return iconFeeder->pipeline();
}

bool DlgImageList::isBusy() const
{
    return files->isListing() || iconFeeder->isWorking();
}

int DlgImageList::stoppingPipelines() const
{
    return iconFeeder->stoppingPipelines();
}

qint64 DlgImageList::iconBytesHeld() const
{
    return iconFeeder->bytesHeld();
}

int DlgImageList::iconsPlaced() const
{
    return iconFeeder->iconsPlaced();
}

bool DlgImageList::setUpListView()
{
    QListWidget *list = ui->list;
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    // Rows are all of one size, so that a layout does not measure each; see
    // GridCellDelegate.
    list->setUniformItemSizes(true);
    const int listViewMode = choices->value(Choice::ListMode);
    switch (listViewMode) {
    case TextOnly:
        list->setViewMode(QListView::ListMode);
        list->setIconSize(listIconSize0);
        list->setGridSize(listGridSize0);
        list->setSpacing(1);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        return true;
    case IconOnly:
    case IconAndText: {
        const int s = choices->value(Choice::IconSize);
        if (s <= 0)
            return false;
        list->setViewMode(QListView::IconMode);
        list->setIconSize(listViewMode == IconOnly ? QSize(s, s) : QSize(s, s + 20));
        list->setGridSize(listViewMode == IconOnly ? QSize(s + 6, s + 6) : QSize(s + 6, s + 26));
        // A wheel notch scrolls by rows (the style's three), however the
        // mode was reached.
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        list->verticalScrollBar()->setSingleStep(list->gridSize().height());
        return true;
    }
    default:
        return false;
    }
}

int DlgImageList::listIconEdge() const
{
    const int listViewMode = choices->value(Choice::ListMode);
    const bool iconMode = listViewMode == IconOnly || listViewMode == IconAndText;
    return iconMode ? std::max(choices->value(Choice::IconSize), 0) : 0;
}

// Rows show their paths below the open folder, except in the icon-only mode.
QStringList DlgImageList::rowTexts(const QStringList &paths) const
{
    if (choices->value(Choice::ListMode) == IconOnly)
        return QStringList(paths.size(), QString());
    // Listed paths are the folder's own part and the path below it; the
    // text is that path, cut off without QDir's cleaning of each one.
    const QDir dir(files->dir());
    const QString prefix = pathIn(files->dir(), QString());
    QStringList texts;
    texts.reserve(paths.size());
    for (const QString &path : paths)
        texts.append(path.startsWith(prefix) ? path.mid(prefix.size()) : dir.relativeFilePath(path));
    return texts;
}

void DlgImageList::rebuildList()
{
    const int listViewMode = choices->value(Choice::ListMode);
    clearList();
    const bool shown = setUpListView();
    // An icon size outside the table builds nothing and leaves the
    // thumbnails alone; text rows take no icons.
    if (listViewMode == TextOnly)
        iconFeeder->reset({}, 0, iconBudgetBytes);
    if (!shown)
        return;
    if (listViewMode == TextOnly || !files->paths().isEmpty()) {
        ui->list->addItems(rowTexts(files->paths()));
        if (listViewMode != TextOnly)
            iconFeeder->reset(files->paths(), listIconEdge(), iconBudgetBytes);
    }
    ui->list->setCurrentRow(files->current());
}

// Runs of neighbouring rows go in and out of the list at once.
void DlgImageList::applyListChange(const ListChange &change)
{
    if (!setUpListView()) {
        if (change.redrawCurrent && files->count() > 0)
            showCurrentImage();
        return;
    }
    QListWidget *list = ui->list;
    {
        const QSignalBlocker quiet(list);
        for (qsizetype end = change.removed.size(); end > 0;) {
            qsizetype begin = end - 1;
            while (begin > 0 && change.removed.at(begin - 1) == change.removed.at(begin) - 1)
                --begin;
            list->model()->removeRows(change.removed.at(begin), int(end - begin));
            end = begin;
        }
        for (qsizetype begin = 0; begin < change.inserted.size();) {
            qsizetype end = begin + 1;
            while (end < change.inserted.size() && change.inserted.at(end) == change.inserted.at(end - 1) + 1)
                ++end;
            const int first = change.inserted.at(begin);
            list->insertItems(first, rowTexts(files->paths().mid(first, end - begin)));
            begin = end;
        }
        list->setCurrentRow(files->current());
    }
    if (choices->value(Choice::ListMode) != TextOnly) {
        iconFeeder->rowsChanged(files->paths(), change);
        for (const int row : change.rewritten)
            iconFeeder->remake(row);
    }
    if (change.redrawCurrent) {
        if (files->count() > 0)
            showCurrentImage();
        else
            clearView();
    }
    if (!files->isListing())
        showListingState();
    else
        updateStatusLine();
}

// QListWidget::clear() deselects the current row first, which would report the
// old row as current to the selection handler and overwrite the current row.
void DlgImageList::clearList()
{
    const QSignalBlocker quiet(ui->list);
    ui->list->clear();
}

void DlgImageList::showListingState()
{
    updateStatusLine();
    if (files->isListing()) {
        listingLabel->setText(tr("Listing... %1 images").arg(files->count()));
        listingLabel->show();
        ui->list->setCursor(Qt::BusyCursor);
        return;
    }
    ui->list->unsetCursor();
    const UnlistedEntries &unlisted = files->unlistedEntries();
    if (unlisted.count > 0 && !unlistedNoticed) {
        unlistedNoticed = true;
        addNotice(tr("Names not listed: %1 (not valid in the file system's encoding, or a path too "
                     "long), the first in %2")
                      .arg(unlisted.count)
                      .arg(QDir::toNativeSeparators(unlisted.firstFolder)));
    }
    if (files->count() > 0)
        listingLabel->hide();
    else {
        listingLabel->setText(files->isSystemFolder() ? tr("Not listed: a system folder") : tr("No images found"));
        listingLabel->show();
    }
}

void DlgImageList::stopIconThread()
{
    iconFeeder->stop();
}

void DlgImageList::slotTrIconSetIcon(QString fpath, QIcon icon)
{
    iconFeeder->placeIcon(fpath, icon);
}
