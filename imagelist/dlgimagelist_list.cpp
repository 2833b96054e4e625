// Filling the window's list for the list view mode, keeping it in step with
// the file list, and its thumbnails.

#include "imagelist/dlgimagelist.h"

#include "files/imagefilelist.h"
#include "imagelist/imagelistmodel.h"
#include "imagelist/listiconfeeder.h"
#include "ui_dlgimagelistbase.h"

#include <QDir>
#include <QLabel>
#include <QScopedValueRollback>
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

// The list view's mode, icon and grid sizes for the list view mode.
void DlgImageList::setUpListView()
{
    QListView *list = ui->list;
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    // Rows are all of one size, so that a layout does not measure each; see
    // GridCellDelegate.
    list->setUniformItemSizes(true);
    const int mode = choices->value(Choice::ListMode);
    const int s = choices->value(Choice::IconSize);
    if ((mode != IconOnly && mode != IconAndText) || s <= 0) {
        list->setViewMode(QListView::ListMode);
        list->setIconSize(listIconSize0);
        list->setGridSize(listGridSize0);
        list->setSpacing(1);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        return;
    }
    list->setViewMode(QListView::IconMode);
    list->setIconSize(mode == IconOnly ? QSize(s, s) : QSize(s, s + 20));
    list->setGridSize(mode == IconOnly ? QSize(s + 6, s + 6) : QSize(s + 6, s + 26));
    // A wheel notch scrolls by rows (the style's three), however the mode
    // was reached.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->verticalScrollBar()->setSingleStep(list->gridSize().height());
}

int DlgImageList::listIconEdge() const
{
    const int mode = choices->value(Choice::ListMode);
    const bool iconMode = mode == IconOnly || mode == IconAndText;
    return iconMode ? std::max(choices->value(Choice::IconSize), 0) : 0;
}

// Shows the file list's rows anew in the list view mode, with their icons
// made again.
void DlgImageList::rebuildList()
{
    setUpListView();
    model->setShowsNames(choices->value(Choice::ListMode) != IconOnly);
    {
        const QScopedValueRollback<bool> following(followingFiles, true);
        model->reload();
    }
    iconFeeder->reset(listIconEdge(), iconBudgetBytes);
    selectCurrentRow();
}

void DlgImageList::applyListChange(const ListChange &change)
{
    {
        const QScopedValueRollback<bool> following(followingFiles, true);
        model->apply(change);
    }
    selectCurrentRow();
    iconFeeder->rowsChanged(change);
    for (const int row : change.rewritten)
        iconFeeder->remake(row);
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

// Makes the file list's current row the view's, without drawing: every
// caller draws.
void DlgImageList::selectCurrentRow()
{
    const QScopedValueRollback<bool> following(followingFiles, true);
    const QModelIndex current = model->index(files->current());
    ui->list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
    if (!current.isValid())
        ui->list->selectionModel()->clear();
}

// The user made another row current: it is shown.
void DlgImageList::showRow(const QModelIndex &current)
{
    if (followingFiles || !current.isValid() || current.row() == files->current())
        return;
    files->setCurrent(current.row());
    showCurrentImage();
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
