#include "imagelist/dlgimagelist.h"

#include "image/animation.h"
#include "imagelist/gridcelldelegate.h"
#include "imagelist/imagefilelist.h"
#include "imagelist/listiconfeeder.h"
#include "imagelist/picturepreloader.h"
#include "image/picturemaker.h"
#include "imagelist/scrollareadil.h"
#include "imagelist/slideshow.h"
#include "image/zoom.h"
#include "settings/settingsstore.h"
#include "thumbs/threadimglisticon.h"
#include "ui_dlgimagelistbase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The six view-area mouse modes: action (mode % 3) reversed when mode >= 3.
const char *const mouseModeTexts[] = {QT_TRANSLATE_NOOP("DlgImageList", "Move"),
    QT_TRANSLATE_NOOP("DlgImageList", "Zoom"), QT_TRANSLATE_NOOP("DlgImageList", "Page"),
    QT_TRANSLATE_NOOP("DlgImageList", "Move-R"), QT_TRANSLATE_NOOP("DlgImageList", "Zoom-R"),
    QT_TRANSLATE_NOOP("DlgImageList", "Page-R")};
constexpr int mouseModeCount = int(std::size(mouseModeTexts));

const char *const rotationNames[] = {QT_TRANSLATE_NOOP("DlgImageList", "0"),
    QT_TRANSLATE_NOOP("DlgImageList", "90"), QT_TRANSLATE_NOOP("DlgImageList", "180"),
    QT_TRANSLATE_NOOP("DlgImageList", "270")};

// A mode outside the table (from an edited settings file) makes the input do nothing.
int viewAreaMode(int mode)
{
    return mode >= 0 && mode < mouseModeCount ? mode : -1;
}

bool acceptsDrag(const QDropEvent *event)
{
    return event->mimeData()->hasUrls()
        && (event->proposedAction() == Qt::CopyAction || event->proposedAction() == Qt::MoveAction);
}

} // namespace

DlgImageList::DlgImageList(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::DlgImageListBase>())
{
    ui->setupUi(this);
    // Before the combos, whose handlers list and draw.
    files = new ImageFileList(this);
    connect(files, &ImageFileList::sig_changed, this, &DlgImageList::applyListChange);
    connect(files, &ImageFileList::sig_currentChosen, this, [this] {
        selectCurrentRow();
        showCurrentImage();
    });
    connect(files, &ImageFileList::sig_listingChanged, this, &DlgImageList::showListingState);
    iconFeeder = new ListIconFeeder(ui->list, &viewFirst, this);
    preloader = new PicturePreloader(&viewFirst, this);
    connect(preloader, &PicturePreloader::sig_prepared, this, &DlgImageList::showPreparedPicture);
    frameTimer = new QTimer(this);
    frameTimer->setSingleShot(true);
    connect(frameTimer, &QTimer::timeout, this, &DlgImageList::showNextFrame);

    listIconSize0 = ui->list->iconSize();
    listGridSize0 = ui->list->gridSize();
    rowDelegate = new GridCellDelegate(ui->list);
    ui->list->setItemDelegate(rowDelegate);
    // Names are cut in the middle, so that their ends (numbers, suffixes)
    // tell rows apart; the tool tip gives the whole path.
    ui->list->setTextElideMode(Qt::ElideMiddle);
    rowDelegate->setToolTips([this](int row) {
        return row >= 0 && row < files->count() ? QDir::toNativeSeparators(files->paths().at(row)) : QString();
    });

    iconSizes = {32, 64, 128};
    for (int type = R010; type <= WITHIN_WH; ++type) {
        zoomTypes.append(type);
        zoomTexts.append(tr(zoomTypeTexts[type - 1]));
    }
    for (int type = R010; type <= R6400; ++type)
        zoomSteps.append(type);
    rotations = {0, 90, 180, 270};
    for (const char *text : rotationNames)
        rotationTexts.append(tr(text));
    QStringList mouseModes;
    for (const char *text : mouseModeTexts)
        mouseModes.append(tr(text));

    // Each combo's handler runs as it receives its first item, so the handlers
    // cope with an empty list and with no view area yet.
    ui->cmbList->addItems({tr("text only"), tr("icon only"), tr("icon & text")});
    for (int size : std::as_const(iconSizes))
        ui->cmbIconSize->addItem(QString::number(size));
    ui->cmbZoom->addItems(zoomTexts);
    ui->cmbRot->addItems(rotationTexts);

    buildViewArea();

    ui->cmbClick->addItems(mouseModes);
    ui->cmbWheel->addItems(mouseModes);

    // A picture smaller than the area stands in its middle.
    ui->label->setAlignment(Qt::AlignCenter);

    splitter = new QSplitter(Qt::Horizontal, this);
    ui->hLayoutSplit->removeWidget(ui->list);
    ui->hLayoutSplit->removeWidget(viewArea);
    splitter->addWidget(buildListPane());
    splitter->addWidget(buildViewPane());
    ui->hLayoutSplit->addWidget(splitter);
    splitter->setSizes({50, 100});

    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);

    buildContextMenu();
    setAcceptDrops(true);
    layoutMargins = ui->verticalLayout->contentsMargins();
    letStripShrink();

    // The view's keys act wherever the focus is in the window: the list and
    // the strip hand them to the view area. An open combo's list is a window
    // of its own and keeps its keys.
    for (QWidget *widget : ui->frmComBtn->findChildren<QWidget *>())
        widget->installEventFilter(this);
    ui->list->installEventFilter(this);

    restoreWindowGeometry();
    loadWindowState();
}

bool DlgImageList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->list && event->type() == QEvent::Resize)
        keepListPlace();
    if (watched == statusLabel && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        updateStatusLine();
    if (event->type() == QEvent::KeyPress && viewArea
        && ScrollAreaDIL::isViewKey(static_cast<QKeyEvent *>(event))) {
        QCoreApplication::sendEvent(viewArea, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// No thread outlives the window: the walk and the thumbnail pipelines are
// stopped and waited for.
DlgImageList::~DlgImageList()
{
    files->clear();
    delete iconFeeder;
    iconFeeder = nullptr;
    delete preloader;
    preloader = nullptr;
}

int DlgImageList::preparedPictureCount() const
{
    return preloader->made();
}

qint64 DlgImageList::preparedPictureBytes() const
{
    return preloader->preparedBytes();
}

void DlgImageList::setPreparingAhead(bool on)
{
    preparingAhead = on;
    if (!on)
        preloader->clear();
}

// The list with a line under it that says while the tree is being listed,
// and when it holds no images.
QWidget *DlgImageList::buildListPane()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(ui->list);
    listingLabel = new QLabel(pane);
    listingLabel->setObjectName(QStringLiteral("lblListing"));
    listingLabel->hide();
    layout->addWidget(listingLabel);
    noticeLabel = new QLabel(pane);
    noticeLabel->setObjectName(QStringLiteral("lblNotice"));
    noticeLabel->setWordWrap(true);
    noticeLabel->setTextFormat(Qt::PlainText);
    noticeLabel->hide();
    layout->addWidget(noticeLabel);
    return pane;
}

// The view area with the status line under it.
QWidget *DlgImageList::buildViewPane()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(viewArea);
    statusLabel = new QLabel(pane);
    statusLabel->setObjectName(QStringLiteral("lblStatus"));
    statusLabel->setTextFormat(Qt::PlainText);
    // Long paths must not widen the window: the label takes what it is given.
    statusLabel->setMinimumWidth(1);
    statusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    statusLabel->installEventFilter(this); // its text is fitted to its width
    layout->addWidget(statusLabel);
    return pane;
}

// The strip and the status line show together, as the "View Button Frame"
// entry says.
void DlgImageList::showStripAndStatus()
{
    const bool shown = actViewButtonFrame->isChecked() && !pictureAlone;
    ui->frmComBtn->setVisible(shown);
    statusLabel->setVisible(shown);
}

// A resize lays the rows out again (in the icon modes, so many to a line):
// the current row, when it was in view, or else the first row in view, is
// brought back into view once they are.
void DlgImageList::keepListPlace()
{
    QListWidget *list = ui->list;
    const QRect view = list->viewport()->rect();
    QListWidgetItem *current = list->currentItem();
    const bool currentShown = current && view.intersects(list->visualItemRect(current));
    QListWidgetItem *anchor = currentShown ? current : list->itemAt(QPoint(view.left() + 2, view.top() + 2));
    if (!anchor || listPlaceKept)
        return;
    listPlaceKept = true;
    const QPersistentModelIndex row = list->indexFromItem(anchor);
    QTimer::singleShot(0, this, [this, row, currentShown] {
        listPlaceKept = false;
        if (row.isValid())
            ui->list->scrollTo(row, currentShown ? QAbstractItemView::EnsureVisible
                                                 : QAbstractItemView::PositionAtTop);
    });
}

void DlgImageList::addNotice(const QString &text)
{
    const QString shown = noticeLabel->text();
    noticeLabel->setText(shown.isEmpty() ? text : shown + QLatin1Char('\n') + text);
    noticeLabel->show();
}

void DlgImageList::clearNotices()
{
    unlistedNoticed = false;
    noticeLabel->clear();
    noticeLabel->hide();
}

// Replaces the form's plain scroll area by the view area, which takes over its
// contents (the label that shows the image).
void DlgImageList::buildViewArea()
{
    QWidget *contents = ui->scrollArea->takeWidget();
    viewArea = new ScrollAreaDIL(this);
    viewArea->setObjectName(QStringLiteral("ScrollAreaDIL"));
    viewArea->setWidgetResizable(true);
    viewArea->setWidget(contents);
    viewArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    contents->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    delete ui->scrollArea;
    ui->scrollArea = nullptr;
    ui->hLayoutSplit->addWidget(viewArea);

    connect(viewArea, &ScrollAreaDIL::sig_zoomIn, this, &DlgImageList::slotZoomIn);
    connect(viewArea, &ScrollAreaDIL::sig_zoomOut, this, &DlgImageList::slotZoomOut);
    connect(viewArea, &ScrollAreaDIL::sig_nextPage, this, &DlgImageList::slotNextPage);
    connect(viewArea, &ScrollAreaDIL::sig_prevPage, this, &DlgImageList::slotPrevPage);
    connect(viewArea, &ScrollAreaDIL::sig_firstPage, this, &DlgImageList::goStart);
    connect(viewArea, &ScrollAreaDIL::sig_lastPage, this, &DlgImageList::goEnd);
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this,
            &DlgImageList::toggleFullScreen);

    // A fitted image follows the view area once its size has settled: a
    // window drag or a splitter move sends many sizes, and each redraw reads
    // the file.
    refitTimer = new QTimer(this);
    refitTimer->setSingleShot(true);
    refitTimer->setInterval(80);
    connect(viewArea, &ScrollAreaDIL::sig_resized, refitTimer, [this] {
        if (isFitMode(zoomType))
            refitTimer->start();
    });
    connect(refitTimer, &QTimer::timeout, this, &DlgImageList::refitToViewArea);
}

void DlgImageList::refitToViewArea()
{
    if (isFitMode(zoomType) && viewArea->size() != drawnViewSize)
        showCurrentImage();
}

void DlgImageList::setStandalone(bool standalone, const QString &path)
{
    isStandalone = standalone;
    settingsPath = path;
    actOpenDir->setVisible(standalone);
    actOpenFile->setVisible(standalone);
    if (standalone) {
        const SettingsStore &store = SettingsStore::instance();
        QApplication::setFont(QFont(store.getString(OPT_FONT_FAMILY),
                                    store.getInt(OPT_FONT_POINTSIZE),
                                    qtFontWeight(store.getInt(OPT_FONT_WEIGHT)),
                                    store.getBool(OPT_FONT_ITALIC)));
    }
}

// Without a saved size (the first start), the window takes two thirds of
// the primary screen's available area, centred unless a place was saved;
// once only, so that a size given before the window is shown stands.
void DlgImageList::restoreWindowGeometry()
{
    if (isFullScreen())
        return; // shown again in full screen: its geometry is the screen's
    const SettingsStore &store = SettingsStore::instance();
    const int x = store.getInt(DLG_IMAGE_LIST_X);
    const int y = store.getInt(DLG_IMAGE_LIST_Y);
    const bool placed = x != -1 && y != -1;
    if (placed)
        move(x, y);
    const int w = store.getInt(DLG_IMAGE_LIST_W);
    const int h = store.getInt(DLG_IMAGE_LIST_H);
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (w > 0 && h > 0) {
        resize(QSize(w, h).boundedTo(screenAreaSize()));
    } else if (primary && !defaultSizeGiven) {
        defaultSizeGiven = true;
        resize(primary->availableGeometry().size() * 2 / 3);
        if (!placed)
            centreOnPrimaryScreen();
    }
    if (placed && !titleOnAScreen(QRect(pos(), size())))
        centreOnPrimaryScreen();
}

// The strip's combos and buttons may narrow below their texts (which are
// then cut), so that the window fits half of a small screen.
void DlgImageList::letStripShrink()
{
    for (QComboBox *combo : ui->frmComBtn->findChildren<QComboBox *>())
        combo->setMinimumWidth(combo->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 3 + 24);
    for (QPushButton *button : ui->frmComBtn->findChildren<QPushButton *>())
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 8);
}

// The most a window can use: the available area of the desktop it is on
// (every screen of it, so that a window may span two). A size beyond it was
// never the user's, and a window of it would cost gigabytes.
QSize DlgImageList::screenAreaSize() const
{
    const QScreen *at = screen() ? screen() : QGuiApplication::primaryScreen();
    return at ? at->availableVirtualGeometry().size() : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// Whether a window at `frame` can be reached: at least 48 by 16 pixels of its
// top edge, where the title bar is, lie on a connected screen.
bool DlgImageList::titleOnAScreen(const QRect &frame)
{
    const QRect title(frame.topLeft(), QSize(frame.width(), 32));
    for (const QScreen *screen : QGuiApplication::screens()) {
        const QRect visible = screen->availableGeometry().intersected(title);
        if (visible.width() >= std::min(title.width(), 48) && visible.height() >= 16)
            return true;
    }
    return false;
}

// A window saved on a monitor that is gone opens in the middle of the primary
// screen, no larger than that screen.
void DlgImageList::centreOnPrimaryScreen()
{
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    const QRect area = primary->availableGeometry();
    resize(size().boundedTo(area.size())); // never below the window's minimum size
    const QPoint centred = area.center() - QPoint(width() / 2, height() / 2);
    move(std::max(centred.x(), area.left()), std::max(centred.y(), area.top()));
}

void DlgImageList::saveWindowGeometry()
{
    SettingsStore &store = SettingsStore::instance();
    store.setInt(DLG_IMAGE_LIST_X, pos().x());
    store.setInt(DLG_IMAGE_LIST_Y, pos().y());
    const QSize saved = size().boundedTo(screenAreaSize());
    store.setInt(DLG_IMAGE_LIST_W, saved.width());
    store.setInt(DLG_IMAGE_LIST_H, saved.height());
}

// Full screen keeps the geometry the window had before it, for the next start.
void DlgImageList::toggleFullScreen()
{
    if (!isFullScreen())
        saveWindowGeometry();
    setWindowState(windowState() ^ Qt::WindowFullScreen);
}

void DlgImageList::saveWindowState()
{
    SettingsStore &store = SettingsStore::instance();
    if (!isFullScreen())
        saveWindowGeometry();
    store.setBool(DLG_IL_VIEW_BUTTON_FRAME, actViewButtonFrame->isChecked());
    store.setInt(DLG_IL_LIST_VIEW_MODE, listViewMode);
    store.setInt(DLG_IL_ICON_SIZE, iconSizeIndex);
    store.setInt(DLG_IL_ZOOM_TYPE, zoomType);
    store.setInt(DLG_IL_MOUSE_CLICK_MODE, mouseClickMode);
    store.setInt(DLG_IL_MOUSE_WHEEL_MODE, mouseWheelMode);
    // Stored as a whole number, the fraction cut off; a positive sensitivity
    // below 1 is kept as 1, or the wheel would stop after a restart.
    const int sensitivity = int(wheelSensitivity);
    store.setInt(DLG_IL_MOUSE_WHEEL_SENSITIVE,
                 wheelSensitivity > 0 && sensitivity < 1 ? 1 : sensitivity);
    store.setBool(DLG_IL_INIT_SCROLL_AT_REDRAW, initScrollAtRedraw);
    const QList<int> sizes = splitter->sizes();
    store.setInt(DLG_IL_SPLIT_SIZE0, sizes.value(0));
    store.setInt(DLG_IL_SPLIT_SIZE1, sizes.value(1));
}

void DlgImageList::loadWindowState()
{
    const SettingsStore &store = SettingsStore::instance();
    files->clear();
    listingLabel->hide();

    actViewButtonFrame->setChecked(store.getBool(DLG_IL_VIEW_BUTTON_FRAME));
    showStripAndStatus();

    // A combo changes (and runs its handler) only when the value differs.
    listViewMode = store.getInt(DLG_IL_LIST_VIEW_MODE);
    if (ui->cmbList->currentIndex() != listViewMode)
        ui->cmbList->setCurrentIndex(listViewMode);

    iconSizeIndex = store.getInt(DLG_IL_ICON_SIZE);
    if (ui->cmbIconSize->currentIndex() != iconSizeIndex)
        ui->cmbIconSize->setCurrentIndex(iconSizeIndex);

    zoomType = store.getInt(DLG_IL_ZOOM_TYPE);
    if (zoomType == NON)
        zoomType = R100;
    const int zoomIndex = int(zoomTypes.indexOf(zoomType));
    if (ui->cmbZoom->currentIndex() != zoomIndex)
        ui->cmbZoom->setCurrentIndex(zoomIndex);

    rotation = 0;

    mouseClickMode = store.getInt(DLG_IL_MOUSE_CLICK_MODE);
    viewArea->setMouseClickMode(viewAreaMode(mouseClickMode));
    if (ui->cmbClick->currentIndex() != mouseClickMode)
        ui->cmbClick->setCurrentIndex(mouseClickMode);

    mouseWheelMode = store.getInt(DLG_IL_MOUSE_WHEEL_MODE);
    viewArea->setMouseWheelMode(viewAreaMode(mouseWheelMode));
    if (ui->cmbWheel->currentIndex() != mouseWheelMode)
        ui->cmbWheel->setCurrentIndex(mouseWheelMode);

    wheelSensitivity = float(store.getInt(DLG_IL_MOUSE_WHEEL_SENSITIVE));
    viewArea->setWheelSensitivity(wheelSensitivity);

    initScrollAtRedraw = store.getBool(DLG_IL_INIT_SCROLL_AT_REDRAW);
    splitter->setSizes({store.getInt(DLG_IL_SPLIT_SIZE0), store.getInt(DLG_IL_SPLIT_SIZE1)});

    ui->list->clear();
    viewImage = QImage();
}

// A save that fails is said on standard error and to the user, who would
// otherwise find the settings gone at the next start.
void DlgImageList::writeSettingsFile()
{
    if (settingsPath.isEmpty())
        return; // something else is in the settings file's place
    QString reason;
    if (SettingsStore::instance().save(settingsPath, &reason))
        return;
    const QString file = QDir::toNativeSeparators(settingsPath);
    std::fprintf(stderr, "tembrisk: the settings could not be saved to %s: %s\n",
                 qPrintable(file), qPrintable(reason));
    QMessageBox::warning(this, tr("Settings not saved"),
                         tr("The settings could not be saved to %1:\n%2").arg(file, reason));
}

void DlgImageList::applyListViewMode(int mode)
{
    listViewMode = mode;
    ui->cmbIconSize->setEnabled(mode != 0);
    rebuildList();
}

void DlgImageList::applyIconSizeIndex(int index)
{
    iconSizeIndex = index;
    if (listViewMode != 0)
        rebuildList();
}

void DlgImageList::applyMouseClickMode(int mode)
{
    mouseClickMode = mode;
    viewArea->setMouseClickMode(viewAreaMode(mode));
}

void DlgImageList::applyMouseWheelMode(int mode)
{
    mouseWheelMode = mode;
    viewArea->setMouseWheelMode(viewAreaMode(mode));
}

void DlgImageList::on_cmbList_currentIndexChanged(int idx)
{
    applyListViewMode(idx);
}

void DlgImageList::on_cmbIconSize_currentIndexChanged(int idx)
{
    applyIconSizeIndex(idx);
}

void DlgImageList::on_cmbZoom_currentIndexChanged(int idx)
{
    applyZoomIndex(idx);
}

void DlgImageList::on_cmbRot_currentIndexChanged(int idx)
{
    applyRotationIndex(idx);
}

void DlgImageList::on_cmbClick_currentIndexChanged(int idx)
{
    applyMouseClickMode(idx);
}

void DlgImageList::on_cmbWheel_currentIndexChanged(int idx)
{
    applyMouseWheelMode(idx);
}

void DlgImageList::slotViewButtonFrame()
{
    showStripAndStatus();
}

void DlgImageList::closeEvent(QCloseEvent *event)
{
    if (isStandalone) {
        saveWindowState();
        writeSettingsFile();
    }
    // The base handler rejects the dialog; the file is written already.
    closing = true;
    QDialog::closeEvent(event);
    closing = false;
}

// Escape leaves full screen first; then it leaves a stand-alone window as a
// close does: the settings are kept.
void DlgImageList::reject()
{
    if (isFullScreen() && !closing) {
        toggleFullScreen();
        return;
    }
    if (isStandalone && !closing) {
        saveWindowState();
        writeSettingsFile();
    }
    QDialog::reject();
}

void DlgImageList::dragEnterEvent(QDragEnterEvent *event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
}

void DlgImageList::dragMoveEvent(QDragMoveEvent *event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
}

void DlgImageList::showEvent(QShowEvent *event)
{
    restoreWindowGeometry();
    QDialog::showEvent(event);
    pauseAnimation(false);
    // An image opened before the window was first laid out was fitted to a
    // view area of no real size; fit it to the one now shown.
    if (isFitMode(zoomType) && !event->spontaneous())
        showCurrentImage();
}

void DlgImageList::hideEvent(QHideEvent *event)
{
    pauseAnimation(true);
    // No one watches a hidden window's slideshow.
    slideshow->stop();
    saveWindowState();
    QDialog::hideEvent(event);
}

void DlgImageList::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        pauseAnimation(isMinimized());
        showPictureAlone(isFullScreen());
    }
}

// In full screen the picture is shown alone: no strip, list, status line or
// margin; they come back as they were when it is left.
void DlgImageList::showPictureAlone(bool alone)
{
    if (alone == pictureAlone)
        return;
    pictureAlone = alone;
    splitter->widget(0)->setVisible(!alone);
    ui->verticalLayout->setContentsMargins(alone ? QMargins() : layoutMargins);
    showStripAndStatus();
}
