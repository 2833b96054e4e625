#include "view/pictureview.h"

#include "image/animationplayer.h"
#include "image/zoom.h"
#include "settings/settingkey.h"
#include "view/scrollareadil.h"
#include "view/standin.h"
#include "view/tilecanvas.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

PictureView::PictureView(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    scrollArea = new ScrollAreaDIL(this);
    scrollArea->setObjectName(QStringLiteral("ScrollAreaDIL"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *contents = new QWidget;
    auto *contentsLayout = new QVBoxLayout(contents);
    contentsLayout->setContentsMargins(0, 0, 0, 0);
    contentsLayout->setSpacing(0);
    label = new QLabel(contents);
    label->setObjectName(QStringLiteral("label"));
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    // A picture smaller than the area stands in its middle.
    label->setAlignment(Qt::AlignCenter);
    contentsLayout->addWidget(label);
    canvas = new TileCanvas(contents);
    canvas->setObjectName(QStringLiteral("tiles"));
    canvas->hide();
    contentsLayout->addWidget(canvas, 0, Qt::AlignCenter);
    standIn = new StandIn(contents);
    standIn->setObjectName(QStringLiteral("standIn"));
    contentsLayout->addWidget(standIn, 0, Qt::AlignCenter);
    scrollArea->setWidget(contents);
    layout->addWidget(scrollArea);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setFocusProxy(scrollArea);
    scrollArea->installEventFilter(this);
    scrollArea->viewport()->installEventFilter(this);

    connect(scrollArea, &ScrollAreaDIL::sig_zoomIn, this, &PictureView::sig_zoomIn);
    connect(scrollArea, &ScrollAreaDIL::sig_zoomOut, this, &PictureView::sig_zoomOut);
    connect(scrollArea, &ScrollAreaDIL::sig_nextPage, this, &PictureView::sig_nextPage);
    connect(scrollArea, &ScrollAreaDIL::sig_prevPage, this, &PictureView::sig_prevPage);
    connect(scrollArea, &ScrollAreaDIL::sig_firstPage, this, &PictureView::sig_firstPage);
    connect(scrollArea, &ScrollAreaDIL::sig_lastPage, this, &PictureView::sig_lastPage);
    connect(scrollArea, &ScrollAreaDIL::sig_menuWanted, this, &PictureView::sig_menuWanted);
    connect(scrollArea, &ScrollAreaDIL::sig_dragOutWanted, this, &PictureView::sig_dragOutWanted);
    makeTimers();
}

void PictureView::makeTimers()
{
    frameTimer = new QTimer(this);
    frameTimer->setSingleShot(true);
    connect(frameTimer, &QTimer::timeout, this, [this] {
        frameDue = true;
        showNextFrame();
    });
    // A fitted picture follows the area at once, scaled by the painter, and
    // is made anew once the size has settled: a window drag or a splitter
    // move sends many sizes (see settleSoon() for the window manager's one).
    refitTimer = new QTimer(this);
    refitTimer->setSingleShot(true);
    refitTimer->setInterval(refitSettleMs);
    connect(scrollArea, &ScrollAreaDIL::sig_resized, refitTimer, [this] {
        if (!isFitMode(zoomType_))
            return;
        standInFor(centreOfView());
        refitTimer->start();
    });
    connect(refitTimer, &QTimer::timeout, this, &PictureView::refit);
    // A wait too short to notice shows nothing.
    waitTimer = new QTimer(this);
    waitTimer->setSingleShot(true);
    waitTimer->setInterval(150);
    connect(waitTimer, &QTimer::timeout, this, [this] {
        // A stand-in is the picture already, only not sharp yet.
        if (canvas->isShowing() && !standIn->isShowing()) {
            canvas->setDimmed(true);
        } else if (!standIn->isShowing()) {
            auto *dim = new QGraphicsOpacityEffect(label);
            dim->setOpacity(0.35);
            label->setGraphicsEffect(dim);
        }
        scrollArea->viewport()->setCursor(Qt::BusyCursor);
    });
}

void PictureView::showWaiting()
{
    if (!waitTimer->isActive() && !isDimmed())
        waitTimer->start();
}

bool PictureView::isDimmed() const
{
    return label->graphicsEffect() != nullptr || canvas->isDimmed();
}

void PictureView::stopWaiting()
{
    waitTimer->stop();
    label->setGraphicsEffect(nullptr);
    canvas->setDimmed(false);
    scrollArea->viewport()->unsetCursor();
}

PictureView::~PictureView() = default;

// Only the fit modes depend on the area's size: at a fixed rate a picture
// made ahead stays good when the window is resized.
ViewSettings PictureView::settings() const
{
    return {zoomType_, rotation_, isFitMode(zoomType_) ? scrollArea->size() : QSize(),
            scrollArea->devicePixelRatioF(), enlargeSmall, developRaw, wantInfo};
}

bool PictureView::knowsItsSize() const
{
    return !isFitMode(zoomType_) || scrollArea->testAttribute(Qt::WA_Resized);
}

void PictureView::setZoomType(int type)
{
    if (type == zoomType_)
        return;
    const QPointF centre = centreOfView();
    zoomType_ = type;
    if (isFitMode(type))
        lastFit = type;
    else if (isFixedRate(type))
        lastRate = type;
    standInFor(centre);
    Q_EMIT sig_pictureWanted();
}

void PictureView::toggleFit()
{
    zoomByKey(isFitMode(zoomType_) ? lastRate : lastFit);
}

void PictureView::showActualSize()
{
    zoomByKey(R100);
}

void PictureView::zoomByKey(int type)
{
    if (type == zoomType_)
        return;
    setZoomType(type);
    Q_EMIT sig_zoomStepped(zoomType_);
}

void PictureView::setWantInfo(bool want)
{
    if (want == wantInfo)
        return;
    wantInfo = want;
    if (want)
        Q_EMIT sig_pictureWanted();
}

void PictureView::setDevelopRaw(bool develop)
{
    if (develop == developRaw)
        return;
    developRaw = develop;
    Q_EMIT sig_pictureWanted();
}

void PictureView::setEnlargeSmall(bool enlarge)
{
    if (enlarge == enlargeSmall)
        return;
    enlargeSmall = enlarge;
    if (!isFitMode(zoomType_))
        return;
    standInFor(centreOfView());
    Q_EMIT sig_pictureWanted();
}

void PictureView::setRotation(int degrees)
{
    if (degrees == rotation_)
        return;
    const QPointF centre = turnedPoint(centreOfView(), degrees - rotation_);
    rotation_ = degrees;
    standInFor(centre);
    Q_EMIT sig_pictureWanted();
}

void PictureView::zoomIn()
{
    stepZoom(+1);
}

void PictureView::zoomOut()
{
    stepZoom(-1);
}

void PictureView::stepZoom(int direction)
{
    const int next = nextZoomStep(zoomType_, shownScale_ > 0 ? shownScale_ : 1.0, direction);
    if (next == NON)
        return;
    const QPointF centre = centreOfView();
    zoomType_ = next;
    lastRate = next;
    standInFor(centre);
    Q_EMIT sig_zoomStepped(zoomType_);
    Q_EMIT sig_pictureWanted();
}

void PictureView::setMouseClickMode(int mode)
{
    scrollArea->setMouseClickMode(mode);
}

void PictureView::setMouseWheelMode(int mode)
{
    scrollArea->setMouseWheelMode(mode);
}

void PictureView::setWheelSensitivity(float rate)
{
    scrollArea->setWheelSensitivity(rate);
}

float PictureView::wheelSensitivity() const
{
    return scrollArea->wheelSensitivity();
}

bool PictureView::isRepeatingKey() const
{
    return scrollArea->isRepeatingKey();
}

void PictureView::setOnBlack(bool black)
{
    QWidget *contents = scrollArea->widget();
    QPalette palette = contents->palette();
    palette.setColor(QPalette::Window, black ? QColor(Qt::black) : this->palette().color(QPalette::Window));
    palette.setColor(QPalette::WindowText,
                     black ? QColor(Qt::lightGray) : this->palette().color(QPalette::WindowText));
    contents->setPalette(palette);
    contents->setAutoFillBackground(black);
    label->setPalette(palette);
}

// Why the view shows no picture: a file that cannot be read says why; one
// that can, but whose picture is too large at the size asked, says that size.
QString PictureView::missingPictureText(const ViewPicture &made)
{
    switch (made.fault) {
    case ReadFault::Missing:
        return QCoreApplication::translate("DlgImageList", "Cannot read this file: it does not exist");
    case ReadFault::NoPermission:
        return QCoreApplication::translate("DlgImageList", "Cannot read this file: permission denied");
    case ReadFault::ReadError:
        return QCoreApplication::translate("DlgImageList", "Cannot read this file: a read error");
    case ReadFault::Empty:
        return QCoreApplication::translate("DlgImageList", "Cannot read this file: it is empty");
    case ReadFault::NotAPicture:
        return QCoreApplication::translate("DlgImageList", "Cannot read this file: not a picture");
    case ReadFault::Damaged:
        return QCoreApplication::translate("DlgImageList", "Cannot read this file: the picture is damaged");
    case ReadFault::None:
    case ReadFault::TooLarge:
        break;
    }
    return QCoreApplication::translate("DlgImageList", "Out of memory: %1 x %2").arg(made.reportedSize.width()).arg(made.reportedSize.height());
}

// Nothing of the picture shown before stays: its animation, frame and page.
void PictureView::forgetPicture()
{
    stopAnimation();
    canvas->clear();
    canvas->hide();
    standIn->clear();
    label->show();
    playing = AnimationSource();
    frameNumber = 0;
    framesInPass = 0;
    heldByUser = false;
    shownPage = 0;
    pageCount = 1;
    Q_EMIT sig_frameShown(0, false);
}

void PictureView::showPicture(const ViewPicture &made, bool keepPosition)
{
    const QPoint scrolled(scrollArea->horizontalScrollBar()->value(), scrollArea->verticalScrollBar()->value());
    const QPointF centre = centreOfView();
    const QSize shownBefore = pictureRect().size();
    stopWaiting();
    forgetPicture();
    drawnSize = scrollArea->size();
    frameSize = made.frameSize;
    shownPage = made.page;
    pageCount = made.pages;
    shownScale_ = made.image.isNull() ? 0 : made.scale;
    madeRotation = rotation_;
    pictureSize_ = made.pictureSize;
    missing = ViewPicture();
    if (made.image.isNull()) {
        missing.fault = made.fault;
        missing.reportedSize = made.reportedSize;
        label->setText(missingPictureText(made));
    } else if (!made.tiles.isNull()) {
        label->clear();
        label->hide();
        canvas->showTiles(made.image, made.tiles, scrollArea->devicePixelRatioF());
        canvas->show();
    } else {
        setImage(made.image);
        startAnimation(made.animation);
    }
    // The same picture anew stays where the view was, or where its stand-in
    // was centred.
    if (keepPosition && pictureRect().size() != shownBefore) {
        centreViewOn(centre);
        return;
    }
    const QPoint start = keepPosition ? scrolled : scrollToStart ? QPoint(0, 0) : scrolled;
    scrollArea->horizontalScrollBar()->setValue(start.x());
    scrollArea->verticalScrollBar()->setValue(start.y());
}

void PictureView::clear()
{
    missing = ViewPicture();
    stopWaiting();
    forgetPicture();
    shownScale_ = 0;
    label->clear();
}

bool PictureView::isEmpty() const
{
    return label->pixmap().isNull() && label->text().isEmpty() && !canvas->isShowing() && !standIn->isShowing();
}

// Puts a picture, already at the size shown and turned, into the label.
void PictureView::setImage(const QImage &picture)
{
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(scrollArea->devicePixelRatioF());
    label->setText(QString());
    label->setPixmap(pixmap);
}

void PictureView::settleSoon()
{
    refitTimer->setInterval(0);
    if (refitTimer->isActive())
        refitTimer->start();
}

// A stand-in shown meanwhile is replaced even when the size came back to the
// one the picture was made for.
void PictureView::refit()
{
    refitTimer->setInterval(refitSettleMs);
    if (isFitMode(zoomType_) && (scrollArea->size() != drawnSize || standIn->isShowing()))
        Q_EMIT sig_pictureWanted();
}

// Where the picture lies in the scroll area's contents: the canvas, or the
// label's pixmap, which the label centres.
QRect PictureView::pictureRect() const
{
    if (standIn->isShowing())
        return QRect(standIn->pos(), standIn->minimumSize());
    if (canvas->isShowing())
        return QRect(canvas->pos(), canvas->minimumSize());
    const QSize shown = label->pixmap().deviceIndependentSize().toSize();
    return QRect(label->pos() + QPoint((label->width() - shown.width()) / 2, (label->height() - shown.height()) / 2),
                 shown);
}

// The point of the picture at the centre of the area, as fractions of the
// picture's width and height.
QPointF PictureView::centreOfView() const
{
    const QRect picture = pictureRect();
    if (picture.isEmpty())
        return QPointF(0.5, 0.5);
    const QPoint centre(scrollArea->horizontalScrollBar()->value() + scrollArea->viewport()->width() / 2,
                        scrollArea->verticalScrollBar()->value() + scrollArea->viewport()->height() / 2);
    return QPointF(std::clamp(double(centre.x() - picture.x()) / picture.width(), 0.0, 1.0),
                   std::clamp(double(centre.y() - picture.y()) / picture.height(), 0.0, 1.0));
}

void PictureView::centreViewOn(const QPointF &fraction)
{
    const QSize shown = pictureRect().size();
    if (shown.isEmpty())
        return;
    // The scroll ranges follow the new picture once the contents are laid out.
    scrollArea->widget()->adjustSize();
    const QSize view = scrollArea->viewport()->size();
    scrollArea->horizontalScrollBar()->setValue(qRound(fraction.x() * shown.width() - view.width() / 2.0));
    scrollArea->verticalScrollBar()->setValue(qRound(fraction.y() * shown.height() - view.height() / 2.0));
}

void PictureView::loadSettings(const SettingsStore &store)
{
    setWheelSensitivity(float(store.getInt(DLG_IL_MOUSE_WHEEL_SENSITIVE)));
    setScrollToStart(store.getBool(DLG_IL_INIT_SCROLL_AT_REDRAW));
}

// The rate is stored as a whole number, the fraction cut off; a positive
// rate below 1 is kept as 1, or the wheel would stop after a restart.
void PictureView::saveSettings(SettingsStore &store) const
{
    const float rate = wheelSensitivity();
    const int whole = int(rate);
    store.setInt(DLG_IL_MOUSE_WHEEL_SENSITIVE, rate > 0 && whole < 1 ? 1 : whole);
    store.setBool(DLG_IL_INIT_SCROLL_AT_REDRAW, scrollToStart);
}

// A picture fitted before the view was shown was fitted to an area of no
// real size: it is asked for again once the view is first drawn, by which
// time a window manager has sized a new window.
void PictureView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!event->spontaneous() && isFitMode(zoomType_))
        fitOnFirstPaint = true;
}

void PictureView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange && label->pixmap().isNull() && !label->text().isEmpty())
        label->setText(missingPictureText(missing));
}
