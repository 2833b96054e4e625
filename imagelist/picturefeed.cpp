#include "imagelist/picturefeed.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "image/picturemaker.h"
#include "image/picturepreloader.h"
#include "imagelist/busycursor.h"
#include "view/pictureview.h"

PictureFeed::PictureFeed(const ImageFileList *fileList, PictureView *pictureView, DecodePriority *viewFirst,
                         QObject *parent)
    : QObject(parent)
    , files(fileList)
    , view(pictureView)
    , priority(viewFirst)
    , preloader(new PicturePreloader(viewFirst, this))
{
    connect(preloader, &PicturePreloader::sig_prepared, this, &PictureFeed::showPrepared);
}

// The preloader's thread ends with it: it finishes the picture in hand.
PictureFeed::~PictureFeed()
{
    delete preloader;
}

void PictureFeed::restart(const QString &file)
{
    awaitedPath.clear();
    preloader->clear();
    if (preparingAhead && isImageFile(file))
        preloader->prepare({file}, view->settings(), true);
}

void PictureFeed::show()
{
    const QString path = files->currentPath();
    if (path.isEmpty())
        return;
    awaitedPath.clear();
    const ViewSettings settings = view->settings();
    const int wantedPage = path == pagedPath ? page : 0;
    ViewPicture made;
    {
        // Waiting for the picture, or making it: the thumbnails wait too.
        const DecodePriority::ViewDecode first(priority);
        if (wantedPage > 0 || !preloader->take(path, settings, &made, true)) {
            BusyCursor busy;
            // A draft is made in full by the preloader, which keeps first pages.
            made = makeViewPicture(path, settings, nullptr, wantedPage, preparingAhead && wantedPage == 0);
            ++decodeCount;
        }
    }
    const bool replacesDraft = shownDraft && path == pagedPath && made.page == page;
    pagedPath = path;
    page = made.page;
    shownDraft = made.rendition == Rendition::Draft;
    view->showPicture(made, replacesDraft);
    Q_EMIT sig_shown(path, made);
    // A later page is no first page to keep.
    if (preparingAhead && made.page == 0)
        preloader->setShown(path, settings, made);
    else if (!preparingAhead)
        preloader->clear();
    prepareNeighbours();
}

void PictureFeed::showPage(int wanted)
{
    const QString path = files->currentPath();
    if (path.isEmpty())
        return;
    pagedPath = path;
    page = std::max(0, wanted);
    show();
}

void PictureFeed::showSoon()
{
    const QString path = files->currentPath();
    ViewPicture made;
    if (path.isEmpty() || preloader->take(path, view->settings(), &made, false)) {
        show();
        return;
    }
    awaitedPath = path;
    preloader->prepare({path}, view->settings(), true);
    view->showWaiting();
    Q_EMIT sig_waiting(path);
}

void PictureFeed::showWithin(int waitMs)
{
    const QString path = files->currentPath();
    ViewPicture made;
    bool making = false;
    if (!path.isEmpty() && !(path == pagedPath && page > 0)
        && !preloader->takeWithin(path, view->settings(), &made, waitMs, &making) && making) {
        showSoon();
        return;
    }
    show();
}

// The picture awaited, or the full picture of a draft shown.
void PictureFeed::showPrepared(const QString &path)
{
    if (path.isEmpty() || path != files->currentPath())
        return;
    ViewPicture made;
    if (path == awaitedPath
        || (shownDraft && path == pagedPath && page == 0 && preloader->take(path, view->settings(), &made, false)
            && made.rendition != Rendition::Draft))
        show();
}

// The next picture, the previous one, and one more in the direction the user
// is paging.
void PictureFeed::prepareNeighbours()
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

void PictureFeed::setPreparingAhead(bool on)
{
    preparingAhead = on;
    if (!on)
        preloader->clear();
}

int PictureFeed::prepared() const
{
    return preloader->made();
}

qint64 PictureFeed::preparedBytes() const
{
    return preloader->preparedBytes();
}
