// Opening folders, and keeping the list and the status line in step with
// the file list.

#include "imagelist/dlgimagelist.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "imagelist/comparison.h"
#include "imagelist/fileactions.h"
#include "imagelist/listiconfeeder.h"
#include "imagelist/listpane.h"
#include "imagelist/picturefeed.h"
#include "imagelist/statusline.h"
#include "imagelist/viewstack.h"
#include "imagelist/welcomepane.h"
#include "imagelist/windowmenu.h"
#include "view/pictureview.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFileInfo>

void DlgImageList::setImagePath(const QString &dir, const QString &file)
{
    QElapsedTimer opening;
    opening.start();
    comparison->stop();
    stopIconThread();
    clearNotices();
    // Before the picture is begun; a folder without images brings the
    // welcome back.
    if (!file.isEmpty())
        viewStack->showViews();
    feed->restart(file);
    // A tree listed in full is shown as one; the rows of a larger one arrive
    // through applyListChange, and the current row is drawn when it is chosen.
    const bool complete = files->open(dir, file);
    if (files->count() > 0 || files->isListing())
        welcome->noteOpened(dir);
    rebuildList();
    showListingState();
    if (complete) {
        // Within what is left of the open's bound; a picture made later is
        // drawn when it is.
        if (files->count() > 0)
            feed->showWithin(std::max(0, files->listingBound() - int(opening.elapsed())));
    } else if (files->current() < 0 && !files->pendingFile().isEmpty()) {
        // Made in the background, so that the open returns at once.
        feed->show();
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

bool DlgImageList::isBusy() const
{
    return files->isListing() || listPane->icons()->isWorking();
}

ListIconFeeder &DlgImageList::thumbnails() const
{
    return *listPane->icons();
}

void DlgImageList::addNotice(const QString &text)
{
    listPane->addNotice(text);
}

void DlgImageList::clearNotices()
{
    listPane->clearNotices();
}

void DlgImageList::showCurrentImage()
{
    feed->show();
}

// Shows the file list's rows anew in the list view mode, with their icons
// made again.
void DlgImageList::rebuildList()
{
    listPane->rebuild();
}

void DlgImageList::stopIconThread()
{
    listPane->icons()->stop();
}

// When the last file of the list is gone, the view shows nothing.
void DlgImageList::applyListChange(const ListChange &change)
{
    listPane->applyChange(change);
    if (change.redrawCurrent) {
        if (files->count() > 0) {
            showCurrentImage();
        } else {
            view->clear();
            statusLine->showNothing();
            showWelcomeWhenEmpty();
        }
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
    showWelcomeWhenEmpty();
}

// Nothing listed or shown: an open of a folder without pictures leaves a
// picture shown before where it is.
void DlgImageList::showWelcomeWhenEmpty()
{
    viewStack->showWelcome(files->count() == 0 && !files->isListing() && view->isEmpty());
}

// The row's place is read from the list as it stands: rows may have come or
// gone since the picture was drawn.
void DlgImageList::updateStatusLine()
{
    statusLine->setPlace(files->current(), files->count(), files->isListing());
    menu->fileActions().update();
}
