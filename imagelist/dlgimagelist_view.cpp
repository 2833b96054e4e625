// What the view shows, and the status line that says what it is.

#include "imagelist/dlgimagelist.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "image/picturemaker.h"
#include "imagelist/fileactions.h"
#include "imagelist/picturefeed.h"
#include "view/pictureview.h"

#include <QDir>
#include <QFileInfo>

void DlgImageList::showCurrentImage()
{
    feed->show();
}

void DlgImageList::showPictureFacts(const QString &path, const ViewPicture &made)
{
    const QFileInfo file(path);
    const QString folder = pathIn(files->dir(), QString());
    StatusFacts facts;
    facts.relativePath = QDir::toNativeSeparators(path.startsWith(folder) ? path.mid(folder.size()) : path);
    facts.pictureSize = made.pictureSize;
    facts.fileBytes = file.exists() ? file.size() : -1;
    facts.modified = file.exists() ? file.lastModified() : QDateTime();
    facts.zoom = made.image.isNull() ? 0 : made.scale;
    facts.rotation = view->rotation();
    updateStatusLine(facts);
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

