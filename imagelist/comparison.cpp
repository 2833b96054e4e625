#include "imagelist/comparison.h"

#include "files/imagefilelist.h"
#include "image/picturemaker.h"
#include "image/picturepreloader.h"
#include "imagelist/translatedentry.h"
#include "view/pictureview.h"
#include "view/scrollareadil.h"

#include <QAction>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSplitter>

Comparison::Comparison(PictureView *pagedView, const ImageFileList *fileList, QWidget *window)
    : QObject(window)
    , views(new QSplitter(Qt::Horizontal, window))
    , pinned(new PictureView(views))
    , pinnedPictures(new PicturePreloader(nullptr, this))
    , paged(pagedView)
    , files(fileList)
    , toggle(translatedEntry(new QAction(window), QT_TRANSLATE_NOOP("DlgImageList", "Compare"),
                             QT_TRANSLATE_NOOP("DlgImageList", "Pin this picture beside the ones paged to")))
{
    views->setChildrenCollapsible(false);
    pinned->setObjectName(QStringLiteral("pinnedView"));
    views->addWidget(pinned);
    views->addWidget(paged);
    pinned->hide();
    toggle->setCheckable(true);
    toggle->setShortcut(QKeySequence(Qt::Key_C));
    window->addAction(toggle);
    connect(toggle, &QAction::toggled, this, [this](bool on) {
        if (on && !isActive())
            start(files->currentPath());
        else if (!on)
            stop();
        toggle->setChecked(isActive());
    });
    connect(pinned, &PictureView::sig_pictureWanted, this, &Comparison::showPinned);
    connect(pinnedPictures, &PicturePreloader::sig_prepared, this, &Comparison::showPrepared);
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

QWidget *Comparison::pane() const
{
    return views;
}

void Comparison::setOnBlack(bool black)
{
    pinned->setOnBlack(black);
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
    pinnedPictures->clear();
    pinned->hide();
    pinned->clear();
    toggle->setChecked(false);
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
    if (!isActive())
        return;
    ViewPicture made;
    if (pinnedPictures->take(pinnedPath, pinned->settings(), &made, false)) {
        pinned->showPicture(made);
        return;
    }
    pinnedPictures->prepare({pinnedPath}, pinned->settings(), true);
    pinned->showWaiting();
}

// A picture made for settings the view no longer has is passed over: the
// one for the settings it has is on its way.
void Comparison::showPrepared(const QString &path)
{
    ViewPicture made;
    if (!isActive() || path != pinnedPath || !pinnedPictures->take(path, pinned->settings(), &made, false))
        return;
    pinned->showPicture(made);
    // Kept for the next time it is asked for; a draft is made whole.
    pinnedPictures->setShown(path, pinned->settings(), made);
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
