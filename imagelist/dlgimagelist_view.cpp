// The picture the view shows: made ahead or here, for the view's settings;
// and the status line that says what it is.

#include "imagelist/dlgimagelist.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "image/picturemaker.h"
#include "image/picturepreloader.h"
#include "imagelist/busycursor.h"
#include "imagelist/fileactions.h"
#include "view/pictureview.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

// A picture made ahead for these settings is shown at once; any other is
// made here. Then the neighbours are made ahead.
void DlgImageList::showCurrentImage()
{
    const QString path = files->currentPath();
    if (path.isEmpty())
        return;
    const ViewSettings settings = view->settings();
    ViewPicture made;
    if (!preloader->take(path, settings, &made, true)) {
        BusyCursor busy;
        const DecodePriority::ViewDecode first(&viewFirst);
        made = makeViewPicture(path, settings);
        ++viewDecodes;
    }
    showMade(path, made);
}

// While a paging key repeats, turns do not wait for pictures: a ready one is
// shown, and otherwise the current one is made first and shown when it is
// ready, unless the view has moved on by then. So no backlog of turns builds
// up, and the view stops where the key was let go.
void DlgImageList::showCurrentImageSoon()
{
    const QString path = files->currentPath();
    ViewPicture made;
    if (path.isEmpty() || preloader->take(path, view->settings(), &made, false)) {
        showCurrentImage();
        return;
    }
    awaitedPath = path;
    preloader->prepare({path}, view->settings());
}

void DlgImageList::showPreparedPicture(const QString &path)
{
    if (path.isEmpty() || path != awaitedPath || path != files->currentPath())
        return;
    awaitedPath.clear();
    showCurrentImage();
}

void DlgImageList::showMade(const QString &path, const ViewPicture &made)
{
    awaitedPath.clear();
    const ViewSettings settings = view->settings();
    const QFileInfo file(path);
    const QString folder = pathIn(files->dir(), QString());
    StatusFacts facts;
    facts.relativePath = QDir::toNativeSeparators(path.startsWith(folder) ? path.mid(folder.size()) : path);
    facts.pictureSize = made.pictureSize;
    facts.fileBytes = file.exists() ? file.size() : -1;
    facts.modified = file.exists() ? file.lastModified() : QDateTime();
    facts.zoom = made.image.isNull() ? 0 : made.scale;
    facts.rotation = settings.rotation;
    view->showPicture(made);
    updateStatusLine(facts);
    if (preparingAhead)
        preloader->setShown(path, settings, made);
    else
        preloader->clear();
    prepareNeighbours();
}

// The next picture, the previous one, and one more in the direction the user
// is paging.
void DlgImageList::prepareNeighbours()
{
    if (!preparingAhead)
        return;
    const int current = files->current();
    QStringList wanted;
    if (current >= 0) {
        for (const int step : {pagingDirection, -pagingDirection, 2 * pagingDirection}) {
            const int row = current + step;
            if (row >= 0 && row < files->count())
                wanted.append(files->paths().at(row));
        }
    }
    preloader->prepare(wanted, view->settings());
}

// The last file of the list is gone: the view shows nothing.
void DlgImageList::clearView()
{
    view->clear();
    updateStatusLine(StatusFacts());
}

// The row's place is read from the list as it stands: rows may have come or
// gone since the picture was drawn.
void DlgImageList::updateStatusLine()
{
    updateStatusLine(statusLine->facts());
}

void DlgImageList::updateStatusLine(StatusFacts facts)
{
    facts.row = files->current();
    facts.rows = files->count();
    facts.listing = files->isListing();
    statusLine->setFacts(facts);
    if (fileActions)
        fileActions->update();
}

