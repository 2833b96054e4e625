#include "imagelist/comparison.h"

#include "image/picturemaker.h"
#include "view/pictureview.h"
#include "view/scrollareadil.h"

#include <QScopedValueRollback>
#include <QScrollBar>

Comparison::Comparison(PictureView *pinnedView, PictureView *pagedView, QObject *parent)
    : QObject(parent)
    , pinned(pinnedView)
    , paged(pagedView)
{
    pinned->hide();
    connect(pinned, &PictureView::sig_pictureWanted, this, &Comparison::showPinned);
    // The paged view asks for its picture whenever its zoom, rotation or
    // size changes: the pinned one takes the same zoom and rotation.
    connect(paged, &PictureView::sig_pictureWanted, this, &Comparison::followPaged);
    connect(paged, &PictureView::sig_zoomStepped, this, &Comparison::followPaged);
    // A zoom step asked of the pinned view is one of both.
    connect(pinned, &PictureView::sig_zoomIn, paged, &PictureView::zoomIn);
    connect(pinned, &PictureView::sig_zoomOut, paged, &PictureView::zoomOut);
    connect(pinned, &PictureView::sig_nextPage, paged, &PictureView::sig_nextPage);
    connect(pinned, &PictureView::sig_prevPage, paged, &PictureView::sig_prevPage);
    lockScrolling(pinned->area()->horizontalScrollBar(), paged->area()->horizontalScrollBar());
    lockScrolling(pinned->area()->verticalScrollBar(), paged->area()->verticalScrollBar());
}

void Comparison::start(const QString &path)
{
    if (path.isEmpty())
        return;
    pinnedPath = path;
    pinned->setScrollToStart(false);
    pinned->show();
    followPaged();
    showPinned();
    Q_EMIT sig_started();
}

void Comparison::stop()
{
    if (!isActive())
        return;
    pinnedPath.clear();
    pinned->hide();
    pinned->clear();
    Q_EMIT sig_stopped();
}

void Comparison::followPaged()
{
    if (!isActive())
        return;
    pinned->setEnlargeSmall(paged->enlargesSmall());
    pinned->setDevelopRaw(paged->developsRaw());
    pinned->setRotation(paged->rotation());
    pinned->setZoomType(paged->zoomType());
}

void Comparison::showPinned()
{
    if (isActive())
        pinned->showPicture(makeViewPicture(pinnedPath, pinned->settings()));
}

// Each bar follows the other at the same fraction of its range: pictures of
// one size line up pixel for pixel, others at the same place.
void Comparison::lockScrolling(QScrollBar *a, QScrollBar *b)
{
    const auto follow = [this](QScrollBar *from, QScrollBar *to) {
        if (following || !isActive())
            return;
        const QScopedValueRollback<bool> setting(following, true);
        to->setValue(from->maximum() > 0 ? qRound(double(from->value()) / from->maximum() * to->maximum()) : 0);
    };
    connect(a, &QScrollBar::valueChanged, this, [=] { follow(a, b); });
    connect(b, &QScrollBar::valueChanged, this, [=] { follow(b, a); });
    connect(b, &QScrollBar::rangeChanged, this, [=] { follow(b, a); });
}
