// Filling the window's list for the list view mode, keeping it in step with
// the file list, and its thumbnails.

#include "imagelist/dlgimagelist.h"

#include "files/imagefilelist.h"
#include "imagelist/listiconfeeder.h"
#include "imagelist/listpane.h"

const QStringList &DlgImageList::imageFiles() const
{
    return files->paths();
}

int DlgImageList::currentImageIndex() const
{
    return files->current();
}

bool DlgImageList::isBusy() const
{
    return files->isListing() || listPane->icons()->isWorking();
}

ListIconFeeder &DlgImageList::thumbnails() const
{
    return *listPane->icons();
}

// Shows the file list's rows anew in the list view mode, with their icons
// made again.
void DlgImageList::rebuildList()
{
    listPane->setMode(choices->value(Choice::ListMode), choices->value(Choice::IconSize));
    listPane->rebuild();
}

void DlgImageList::applyListChange(const ListChange &change)
{
    listPane->applyChange(change);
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

void DlgImageList::showListingState()
{
    updateStatusLine();
    listPane->showListingState();
}

void DlgImageList::stopIconThread()
{
    listPane->icons()->stop();
}
