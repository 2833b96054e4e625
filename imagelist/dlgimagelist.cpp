#include "imagelist/dlgimagelist.h"

#include "files/imagefilelist.h"
#include "image/zoom.h"
#include "imagelist/catalogue.h"
#include "imagelist/comparison.h"
#include "imagelist/fileactions.h"
#include "imagelist/fullscreen.h"
#include "imagelist/infopanel.h"
#include "imagelist/listpane.h"
#include "imagelist/pageturner.h"
#include "imagelist/pathdrop.h"
#include "imagelist/picturefeed.h"
#include "imagelist/settingsfile.h"
#include "imagelist/slideshow.h"
#include "imagelist/statusline.h"
#include "imagelist/translatedentry.h"
#include "imagelist/viewstack.h"
#include "imagelist/welcomepane.h"
#include "imagelist/windowgeometry.h"
#include "imagelist/windowmenu.h"
#include "settings/settingsstore.h"
#include "view/pictureview.h"
#include "ui_dlgimagelistbase.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>
#include <QShowEvent>
#include <QSplitter>


DlgImageList::DlgImageList(QWidget *parent, SettingsStore &settings, int listingBoundMs)
    : QDialog(parent)
    , store(settings)
    , ui(std::make_unique<Ui::DlgImageListBase>())
{
    ui->setupUi(this);
    // Before the combos, whose handlers list and draw.
    files = new ImageFileList(this, listingBoundMs);
    connect(files, &ImageFileList::sig_changed, this, &DlgImageList::applyListChange);
    connect(files, &ImageFileList::sig_currentChosen, this, [this] {
        listPane->selectCurrentRow();
        showCurrentImage();
    });
    connect(files, &ImageFileList::sig_listingChanged, this, &DlgImageList::showListingState);
    ui->hLayoutSplit->removeWidget(ui->list);
    listPane = new ListPane(ui->list, files, &viewFirst, store, this);
    connect(listPane, &ListPane::sig_rowChosen, this, [this] { feed->show(); });

    choices = new ChoiceTable(ui->frmComBtn, this);
    connect(choices, &ChoiceTable::sig_chosen, this, &DlgImageList::applyChoice);
    view = new PictureView(this);
    feed = new PictureFeed(files, view, &viewFirst, this);
    connect(feed, &PictureFeed::sig_shown, this, [this](const QString &path, const ViewPicture &made) {
        statusLine->showDrawn(files->dir(), path, made, isFitMode(view->zoomType()), view->rotation());
        updateStatusLine();
        infoPanel->showPicture(path, made);
    });
    // While the picture is made, the status line names it already.
    connect(feed, &PictureFeed::sig_waiting, this, [this](const QString &path) {
        statusLine->showDrawn(files->dir(), path, ViewPicture(), false, view->rotation());
        updateStatusLine();
    });
    slideshow = new Slideshow(QKeySequence(Qt::Key_F5), this);
    pages = new PageTurner(*files, *listPane, *feed, *view, *slideshow, this);
    connectView();
    buildMenu();

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(listPane);
    splitter->addWidget(buildViewPane());
    infoPanel = new InfoPanel(view, splitter, this);
    menu->addEntry(infoPanel->entry());
    ui->hLayoutSplit->addWidget(splitter);
    splitter->setSizes({50, 100});

    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    pages->takeButtons(ui->btnStart, ui->btnBefore, ui->btnNext, ui->btnEnd);
    new PathDrop(this, [this](const QString &path) { openPath(path); });
    fullScreen = new FullScreen({*this, *ui->verticalLayout, *listPane, *ui->frmComBtn, *statusLine, *infoPanel,
                                 *view, *comparison, *slideshow, *menu, store});
    WindowGeometry::letShrink(ui->frmComBtn);

    // The view's keys act wherever the focus is in the window: the list and
    // the strip hand them to the view area. An open combo's list is a window
    // of its own and keeps its keys.
    for (QWidget *widget : ui->frmComBtn->findChildren<QWidget *>())
        view->takeKeysOf(widget);
    view->takeKeysOf(ui->list);

    restoreWindowGeometry();
    loadWindowState();
}

// No thread outlives the window: the walk and the thumbnail pipelines are
// stopped and waited for.
DlgImageList::~DlgImageList()
{
    files->clear();
    delete listPane; // before the priority its thumbnails wait on
    listPane = nullptr;
    delete feed;
    feed = nullptr;
}

// The view area (or the welcome) with the status line under it.
QWidget *DlgImageList::buildViewPane()
{
    auto *pane = new QWidget(this);
    auto *layout = new QVBoxLayout(pane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    comparison = new Comparison(view, files, this);
    menu->addEntry(comparison->entry());
    welcome = new WelcomePane(store, nullptr);
    viewStack = new ViewStack(comparison->pane(), welcome, pane);
    connect(welcome, &WelcomePane::sig_openFolderAsked, menu, &WindowMenu::openDir);
    connect(welcome, &WelcomePane::sig_openFileAsked, menu, &WindowMenu::openFile);
    connect(welcome, &WelcomePane::sig_folderChosen, this, [this](const QString &dir) { setImagePath(dir, QString()); });
    connect(welcome, &WelcomePane::sig_notice, this, &DlgImageList::addNotice);
    layout->addWidget(viewStack);
    statusLine = new StatusLine(pane);
    statusLine->setObjectName(QStringLiteral("lblStatus"));
    statusLine->followSlideshow(*slideshow);
    layout->addWidget(statusLine);
    connect(view, &PictureView::sig_frameShown, statusLine, &StatusLine::setFrame);
    connect(listPane, &ListPane::sig_selectedCount, statusLine, &StatusLine::setSelected);
    return pane;
}

// The view asks for its picture and turns input into requests: zoom steps
// are its own, page turns the list's.
void DlgImageList::connectView()
{
    connect(view, &PictureView::sig_pictureWanted, this, &DlgImageList::showCurrentImage);
    connect(view, &PictureView::sig_zoomStepped, choices,
            [this](int type) { choices->reflect(Choice::Zoom, type - R010); });
    connect(view, &PictureView::sig_zoomIn, view, &PictureView::zoomIn);
    connect(view, &PictureView::sig_zoomOut, view, &PictureView::zoomOut);
    connect(view, &PictureView::sig_nextPage, pages, &PageTurner::goNext);
    connect(view, &PictureView::sig_prevPage, pages, &PageTurner::goPrev);
    connect(view, &PictureView::sig_firstPage, pages, &PageTurner::goStart);
    connect(view, &PictureView::sig_lastPage, pages, &PageTurner::goEnd);
    connect(view, &PictureView::sig_pageWanted, feed, &PictureFeed::showPage);
    connect(view, &PictureView::sig_dragOutWanted, listPane, &ListPane::dragCurrentOut);
}

void DlgImageList::buildMenu()
{
    menu = new WindowMenu(this, {*choices, *files, *pages, *view, *slideshow});
    connect(menu, &WindowMenu::sig_openChosen, this, &DlgImageList::setImagePath);
    // Kept with the other settings; every window shows it at once.
    connect(menu, &WindowMenu::sig_languageChosen, this, [this](const QString &code) {
        store.setString(LANG, code);
        installProgramCatalogue(programCataloguePath(code, QLocale::system().language()));
    });
    connect(&menu->fileActions(), &FileActions::sig_notice, this, &DlgImageList::addNotice);
    menu->fileActions().setSelection([this] { return listPane->selectedPaths(); });
    menu->fileActions().setInPlaceRename([this] { return listPane->editCurrentName(); });
    listPane->setRenamer([this](const QString &path, const QString &typed) { menu->fileActions().renameTo(path, typed); });
}

void DlgImageList::setStandalone(bool standalone, const QString &path)
{
    isStandalone = standalone;
    settingsPath = path;
    menu->setOpenEntriesVisible(standalone);
    welcome->setOpenButtonsVisible(standalone);
}

void DlgImageList::restoreWindowGeometry()
{
    if (!isFullScreen()) // shown again in full screen: its geometry is the screen's
        WindowGeometry::restore(this, store, &defaultSizeGiven);
}

void DlgImageList::saveWindowState()
{
    if (!isFullScreen())
        WindowGeometry::save(this, store);
    store.setBool(DLG_IL_VIEW_BUTTON_FRAME, menu->stripShown());
    choices->save(store);
    view->saveSettings(store);
    const QList<int> sizes = splitter->sizes();
    store.setInt(DLG_IL_SPLIT_SIZE0, sizes.value(0));
    store.setInt(DLG_IL_SPLIT_SIZE1, sizes.value(1));
}

void DlgImageList::loadWindowState()
{
    files->clear();

    menu->setStripShown(store.getBool(DLG_IL_VIEW_BUTTON_FRAME));
    fullScreen->showStripAndStatus();
    view->loadSettings(store);
    splitter->setSizes({store.getInt(DLG_IL_SPLIT_SIZE0), store.getInt(DLG_IL_SPLIT_SIZE1)});
    // Every choice as stored; the rotation starts at 0 each time.
    welcome->loadRecentFolders();
    choices->load(store);
    for (const ChoiceDescription &about : ChoiceTable::descriptions())
        applyChoice(about.choice);
}

// What a choice of the strip or the menu does. An item outside the tables
// (-1, from an edited settings file) shows no list rows, and leaves the
// zoom and rotation as they are and the mouse input doing nothing.
void DlgImageList::applyChoice(Choice choice)
{
    const int value = choices->value(choice);
    switch (choice) {
    case Choice::ListMode:
    case Choice::IconSize:
        ui->cmbIconSize->setEnabled(choices->value(Choice::ListMode) != 0);
        listPane->setMode(choices->value(Choice::ListMode), choices->value(Choice::IconSize));
        if (choice == Choice::ListMode || choices->value(Choice::ListMode) != 0)
            rebuildList();
        break;
    case Choice::Zoom:
        if (value > 0)
            view->setZoomType(value);
        break;
    case Choice::Rotation:
        if (value >= 0)
            view->setRotation(value);
        break;
    case Choice::ClickMode:
        view->setMouseClickMode(value);
        break;
    case Choice::WheelMode:
        view->setMouseWheelMode(value);
        break;
    }
}

void DlgImageList::closeEvent(QCloseEvent *event)
{
    if (isStandalone) {
        saveWindowState();
        writeSettingsFile(this, store, settingsPath);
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
        fullScreen->toggle();
        return;
    }
    if (comparison->isActive() && !closing) {
        comparison->stop();
        return;
    }
    if (infoPanel->isOpen() && !closing) {
        infoPanel->dismiss();
        return;
    }
    if (isStandalone && !closing) {
        saveWindowState();
        writeSettingsFile(this, store, settingsPath);
    }
    QDialog::reject();
}

void DlgImageList::showEvent(QShowEvent *event)
{
    restoreWindowGeometry();
    QDialog::showEvent(event);
    view->setPaused(false);
}

void DlgImageList::hideEvent(QHideEvent *event)
{
    view->setPaused(true);
    // No one watches a hidden window's slideshow.
    slideshow->stop();
    saveWindowState();
    QDialog::hideEvent(event);
}

void DlgImageList::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        view->setPaused(isMinimized());
        view->settleSoon();
    }
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// The texts of the strip, the menu and the line under the list in the
// language now installed. The title is the program's, set from outside;
// notices stay as they were written.
void DlgImageList::retranslate()
{
    const QString title = windowTitle();
    ui->retranslateUi(this);
    setWindowTitle(title);
    retranslateEntries(this);
    choices->retranslate();
    listPane->showListingState();
}
