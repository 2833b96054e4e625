/*
 * Passes each page turn, from a button or a slideshow step, through turn(), which acts only when
 * the file list reports that its current file moved. The list changes first; the pane's selection
 * and the picture then follow it.
 */
#include "imagelist/pageturner.h"

#include "imagelist/listpane.h"
#include "imagelist/picturefeed.h"
#include "imagelist/slideshow.h"
#include "view/pictureview.h"

#include <QAbstractButton>

PageTurner::PageTurner(ImageFileList &fileList, ListPane &listPane, PictureFeed &pictures,
                       const PictureView &pictureView, Slideshow &show, QObject *parent)
    : QObject(parent)
    , files(fileList)
    , pane(listPane)
    , feed(pictures)
    , view(pictureView)
    , slideshow(show)
{
    connect(&slideshow, &Slideshow::sig_advance, this, &PageTurner::showNextSlide);
}

void PageTurner::takeButtons(QAbstractButton *start, QAbstractButton *prev, QAbstractButton *next,
                             QAbstractButton *end)
{
    connect(start, &QAbstractButton::clicked, this, &PageTurner::goStart);
    connect(prev, &QAbstractButton::clicked, this, &PageTurner::goPrev);
    connect(next, &QAbstractButton::clicked, this, &PageTurner::goNext);
    connect(end, &QAbstractButton::clicked, this, &PageTurner::goEnd);
}

void PageTurner::goStart()
{
    turn(files.goStart(), +1);
}

void PageTurner::goEnd()
{
    turn(files.goEnd(), -1);
}

void PageTurner::goPrev()
{
    turn(files.goPrev(), -1);
}

void PageTurner::goNext()
{
    turn(files.goNext(), +1);
}

void PageTurner::sort(ImageFileList::Order order)
{
    files.sort(order);
    pane.reorder();
    feed.show();
}

// `direction` reaches the feed before show() runs. goStart() passes +1 and goEnd() -1, since from
// either end the other files lie that way.
void PageTurner::turn(bool moved, int direction)
{
    if (!moved)
        return;
    feed.setPagingDirection(direction);
    pane.selectCurrentRow();
    // The row moves at once; a picture still being made is shown when it is
    // ready, unless the list has moved on by then.
    feed.show();
}

void PageTurner::showNextSlide()
{
    // With 5 files, row 3 gives 4 < 5 and turns to row 4; there 5 < 5 fails, and the show stops
    // unless a listing may still add files.
    if (files.current() + 1 < files.count())
        goNext();
    else if (!files.isListing())
        slideshow.stop();
}
