#include "imagelist/picturefeed.h"

#include "files/imagefilelist.h"
#include "files/imagefiles.h"
#include "image/picturemaker.h"
#include "image/picturepreloader.h"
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

// The preloader's lanes end with it: the pictures in hand are abandoned.
PictureFeed::~PictureFeed()
{
    delete preloader;
}

void PictureFeed::restart(const QString &file)
{
    awaitedPath.clear();
    pagedPath.clear();
    preloader->clear();
    if (isImageFile(file) && view->knowsItsSize())
        preloader->prepare({file}, view->settings(), true);
}

void PictureFeed::show()
{
    const QString path = files->currentPath();
    request(path, path == pagedPath ? page : 0);
}

void PictureFeed::showPage(int wanted)
{
    request(files->currentPath(), std::max(0, wanted));
}

void PictureFeed::request(const QString &path, int wantedPage)
{
    if (path.isEmpty())
        return;
    // Made once the view is laid out (see DlgImageList::showEvent), for the
    // size it then has.
    if (!view->knowsItsSize()) {
        awaitedPath = path;
        awaitedPage = wantedPage;
        return;
    }
    const ViewSettings settings = view->settings();
    ViewPicture made;
    if (preloader->take(path, settings, &made, false, wantedPage)) {
        display(path, settings, made);
        return;
    }
    awaitedPath = path;
    awaitedPage = wantedPage;
    if (!preloader->holds(path, settings, wantedPage))
        ++decodeCount;
    preloader->prepare({path}, settings, true, wantedPage);
    view->showWaiting();
    if (path != pagedPath)
        Q_EMIT sig_waiting(path);
}

void PictureFeed::showWithin(int waitMs)
{
    const QString path = files->currentPath();
    if (path.isEmpty() || !view->knowsItsSize()) {
        show();
        return;
    }
    const int wantedPage = path == pagedPath ? page : 0;
    const ViewSettings settings = view->settings();
    ViewPicture made;
    if (!preloader->holds(path, settings, wantedPage))
        ++decodeCount;
    preloader->prepare({path}, settings, true, wantedPage);
    if (preloader->takeWithin(path, settings, &made, waitMs, nullptr, wantedPage))
        display(path, settings, made);
    else
        request(path, wantedPage);
}

// The picture awaited, or the full picture of a draft shown. One made for
// settings the view no longer has is passed over: the one for the settings
// it has is on its way.
void PictureFeed::showPrepared(const QString &path)
{
    if (path.isEmpty() || path != files->currentPath())
        return;
    const bool awaited = path == awaitedPath;
    if (!awaited && !(shownDraft && path == pagedPath))
        return;
    const ViewSettings settings = view->settings();
    ViewPicture made;
    if (!preloader->take(path, settings, &made, false, awaited ? awaitedPage : page)
        || (!awaited && made.rendition == Rendition::Draft))
        return;
    display(path, settings, made);
}

// The same page of the same file again (another zoom, rotation or size, or
// the full picture of a draft) is shown where the view is; anything else
// as a new picture.
void PictureFeed::display(const QString &path, const ViewSettings &settings, const ViewPicture &made)
{
    const bool samePicture = path == pagedPath && made.page == page && !view->isEmpty();
    awaitedPath.clear();
    pagedPath = path;
    page = made.page;
    shownDraft = made.rendition == Rendition::Draft;
    view->showPicture(made, samePicture);
    Q_EMIT sig_shown(path, made);
    // A draft is kept to be made in full.
    if (preparingAhead || shownDraft)
        preloader->setShown(path, settings, made);
    else
        preloader->clear();
    prepareNeighbours();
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
        // Nearest first: at row 5 paging back the rows are 4, 6 and 3; at row 0 paging forward, -1
        // falls out and 1 and 2 remain.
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
