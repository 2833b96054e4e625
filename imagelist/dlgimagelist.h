#pragma once

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QMargins>
#include <QPointF>
#include <QSize>
#include <QStringList>

#include "image/decodepriority.h"
#include "imagelist/desktoptrash.h"
#include "imagelist/iconbudget.h"
#include "imagelist/listchange.h"
#include "imagelist/statusline.h"

#include <memory>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class Animation;
class GridCellDelegate;
class ImageFileList;
class ListIconFeeder;
class PicturePreloader;
class ScrollAreaDIL;
class Slideshow;
class ThreadImgListIcon;
struct ViewPicture;
struct ViewSettings;

namespace Ui {
class DlgImageListBase;
}

// The image list window: the image files of one folder tree in a list on the
// left, the current image in a scrollable view area on the right, a strip of
// combo boxes and paging buttons above them, and a context menu that offers
// every control of the strip again.
//
// Its members are split by concern:
//   dlgimagelist.cpp        construction, settings, combo handlers, events
//   dlgimagelist_menu.cpp   the context menu and its action groups
//   dlgimagelist_files.cpp  opening, listing, sorting and paging
//   dlgimagelist_view.cpp   drawing the current image, zoom and rotation
//   dlgimagelist_list.cpp   filling the list and its thumbnails
//   dlgimagelist_fileactions.cpp  trash, put back, copy, open elsewhere
// The file list itself (ImageFileList) and the thumbnails (ListIconFeeder)
// are classes of their own that the window drives.
class DlgImageList : public QDialog
{
    Q_OBJECT

public:
    explicit DlgImageList(QWidget *parent = nullptr);
    ~DlgImageList() override;

    // Declares the window the program's own main window: the open entries of
    // the menu show, the stored font is applied, and leaving the window writes
    // the settings to `settingsPath`; an empty path saves nothing.
    void setStandalone(bool standalone, const QString &settingsPath);

    void restoreWindowGeometry();
    void saveWindowState();
    void loadWindowState();

    // Opens folder `dir` (used as passed) with `file` current, or the first
    // image when `file` is empty or not listed. A folder without images
    // changes nothing shown. A small tree is listed, shown and drawn when
    // this returns; a larger one goes on listing in the background, its rows
    // arriving in batches, with `file` drawn at once.
    void setImagePath(const QString &dir, const QString &file);
    // Opens an existing folder, or a file's folder with that file current.
    // False, with nothing changed, when `path` is neither.
    bool openPath(const QString &path);

    // A line under the list that tells the user what went wrong: a path that
    // could not be opened, settings that could not be read. The lines stay
    // until the next folder is opened.
    void addNotice(const QString &text);
    void clearNotices();

    // Loads, rotates and scales the current image into the view area.
    void showCurrentImage();
    // Refills the list for the current list view mode and starts thumbnails.
    void rebuildList();
    // Stops the thumbnail pipeline without waiting for it: its workers finish
    // the images in hand in the background, their icons are dropped, and the
    // pipeline is deleted when it has ended.
    void stopIconThread();

    const QStringList &imageFiles() const;
    int currentImageIndex() const;
    ImageFileList &imageFileList() { return *files; }
    const ThreadImgListIcon *iconPipeline() const;
    // The list is still being listed, or its thumbnails made.
    bool isBusy() const;
    // Pictures the view decoded when it drew them, and pictures made ahead
    // in the background (for tests and benchmarks).
    int viewDecodeCount() const { return viewDecodes; }
    int preparedPictureCount() const;
    qint64 preparedPictureBytes() const;
    // Whether pictures are made ahead and the shown one kept (on unless
    // set; off, every drawing decodes: for benchmarks).
    void setPreparingAhead(bool on);
    // Stopped pipelines that have not ended yet.
    int stoppingPipelines() const;
    // The bytes the list's icons may take (256 MB unless set); applies from
    // the next rebuild.
    void setIconBudget(qint64 bytes) { iconBudgetBytes = bytes; }
    qint64 iconBytesHeld() const;
    int iconsPlaced() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void reject() override;

private Q_SLOTS:
    void on_cmbList_currentIndexChanged(int idx);
    void on_cmbIconSize_currentIndexChanged(int idx);
    void on_btnStart_clicked(bool);
    void on_btnBefore_clicked(bool);
    void on_btnNext_clicked(bool);
    void on_btnEnd_clicked(bool);
    void on_cmbZoom_currentIndexChanged(int idx);
    void on_cmbRot_currentIndexChanged(int idx);
    void on_cmbClick_currentIndexChanged(int idx);
    void on_cmbWheel_currentIndexChanged(int idx);
    void on_list_itemSelectionChanged();
    void slotZoomIn();
    void slotZoomOut();
    void slotNextPage();
    void slotPrevPage();
    void slotOpenDir();
    void slotOpenFile();
    void slotViewButtonFrame();
    void slotListTypeGroup(QAction *action);
    void slotIconSizeGroup(QAction *action);
    void slotFileGroup(QAction *action);
    void slotZoomGroup(QAction *action);
    void slotRotGroup(QAction *action);
    void slotMouseClickActGroup(QAction *action);
    void slotMouseWheelActGroup(QAction *action);
    void slotMouseWheelSensitive();
    void slotTrIconEnd();
    void slotTrIconSetIcon(QString fpath, QIcon icon);

private:
    void buildContextMenu();
    static void setComboQuietly(QComboBox *combo, int index);
    QWidget *buildListPane();
    QWidget *buildViewPane();
    void updateStatusLine();
    void showStripAndStatus();
    void buildFileActions();
    void updateFileActions();
    void copyCurrentFile();
    void moveCurrentToTrash();
    void putBackFromTrash();
    void showPictureAlone(bool alone);
    void keepListPlace();
    void buildViewArea();
    void saveWindowGeometry();
    void toggleFullScreen();
    // Redraws a fitted image when the view area has changed size since.
    void refitToViewArea();
    void writeSettingsFile();

    // Shared by the combo handlers and the menu's group slots.
    void applyListViewMode(int mode);
    void applyIconSizeIndex(int index);
    void applyZoomIndex(int index);
    void applyRotationIndex(int index);
    QPointF centreOfView() const;
    void centreViewOn(const QPointF &fraction);
    void stepZoom(int direction);
    ViewSettings viewSettings() const;
    void showCurrentImageSoon();
    void showPreparedPicture(const QString &path);
    static QString missingPictureText(const ViewPicture &made);
    void showMade(const QString &path, const ViewSettings &settings, const ViewPicture &made);
    void prepareNeighbours();
    void showPicture(const QImage &picture);
    void clearView();
    void startAnimation(const Animation *prototype);
    void stopAnimation();
    void showNextFrame();
    void pauseAnimation(bool paused);
    void applyMouseClickMode(int mode);
    void applyMouseWheelMode(int mode);

    // Paging: each moves currentIndex, selects its row and redraws.
    void goStart();
    void goEnd();
    void goPrev();
    void goNext();
    void showNextSlide();
    void buildSlideshowActions();
    void turnPage(bool moved, int direction);
    void selectCurrentRow();
    void clearList();
    // The list view's mode, icon and grid sizes for the list view mode;
    // false when the mode or icon size is outside the tables (an edited
    // settings file), and the list then shows no rows.
    bool setUpListView();
    QStringList rowTexts(const QStringList &paths) const;
    // The edge of the list's icons; 0 when it shows none.
    int listIconEdge() const;
    void applyListChange(const ListChange &change);
    void showListingState();
    static bool titleOnAScreen(const QRect &frame);
    QSize screenAreaSize() const;
    void letStripShrink();
    void centreOnPrimaryScreen();
    void sortFileList(bool byNumber);
    void rebuildListAndShow();

    bool isStandalone = false;
    QString settingsPath;
    std::unique_ptr<Ui::DlgImageListBase> ui;
    // Declared before the parts that use it, so that it outlives them.
    DecodePriority viewFirst;
    ImageFileList *files = nullptr;
    PicturePreloader *preloader = nullptr;
    // The picture a repeating paging key waits for.
    QString awaitedPath;
    // +1 paging forward, -1 back: where the pictures made ahead lie.
    int pagingDirection = 1;
    bool preparingAhead = true;
    int viewDecodes = 0;
    int listViewMode = 0;
    int iconSizeIndex = 0;
    QList<int> iconSizes;
    int zoomType = 0;
    QList<int> zoomTypes;
    QStringList zoomTexts;
    QList<int> zoomSteps;
    int rotation = 0;
    QList<int> rotations;
    QStringList rotationTexts;
    int mouseClickMode = 0;
    int mouseWheelMode = 0;
    float wheelSensitivity = 1.0f;
    bool initScrollAtRedraw = true;
    QImage viewImage;
    ScrollAreaDIL *viewArea = nullptr;
    QSize drawnViewSize; // the view area's size at the last drawing
    // The animation playing in the view, and the upright size its frames are
    // shown at (invalid: as they come).
    std::unique_ptr<Animation> animation;
    QSize frameSize;
    QTimer *frameTimer = nullptr;
    QTimer *refitTimer = nullptr;
    QSplitter *splitter = nullptr;
    QLabel *listingLabel = nullptr; // under the list: listing, or found nothing
    QLabel *noticeLabel = nullptr;  // under that: what went wrong
    QLabel *statusLabel = nullptr;  // under the view: what is shown
    bool pictureAlone = false;      // full screen: the view area only
    bool defaultSizeGiven = false;  // the first start's size, given once
    bool listPlaceKept = false;     // a row is to be brought back into view
    QMargins layoutMargins;         // the window's own, outside full screen
    StatusFacts statusFacts;
    bool unlistedNoticed = false;   // the open's unlisted names are among the notices
    GridCellDelegate *rowDelegate = nullptr;
    // Files this window moved to the trash, the last one last: what the
    // put-back key brings back, one per press.
    std::vector<DesktopTrash::Trashed> trashed;
    QSize listIconSize0 = QSize(-1, -1);
    QSize listGridSize0 = QSize(-1, -1);

    QMenu *popupMenu = nullptr;
    QAction *actTrash = nullptr;
    QAction *actPutBack = nullptr;
    QAction *actCopy = nullptr;
    QAction *actOpenFolder = nullptr;
    QAction *actOpenWith = nullptr;
    QAction *actOpenDir = nullptr;
    QAction *actOpenFile = nullptr;
    QAction *actViewButtonFrame = nullptr;
    QMenu *menuListType = nullptr;
    QActionGroup *grpListType = nullptr;
    QMenu *menuIconSize = nullptr;
    QActionGroup *grpIconSize = nullptr;
    QMenu *menuFile = nullptr;
    QActionGroup *grpFile = nullptr;
    QAction *actStart = nullptr;
    QAction *actPrev = nullptr;
    QAction *actNext = nullptr;
    QAction *actEnd = nullptr;
    QAction *actSortAscii = nullptr;
    QAction *actSortNumber = nullptr;
    QMenu *menuZoom = nullptr;
    QActionGroup *grpZoom = nullptr;
    QMenu *menuRot = nullptr;
    QActionGroup *grpRot = nullptr;
    QMenu *menuMouseClickAct = nullptr;
    QActionGroup *grpMouseClickAct = nullptr;
    QMenu *menuMouseWheelAct = nullptr;
    QActionGroup *grpMouseWheelAct = nullptr;
    QAction *actMouseWheelSensitive = nullptr;
    QAction *actSlideshow = nullptr;
    QAction *actSlideshowInterval = nullptr;
    Slideshow *slideshow = nullptr;

    ListIconFeeder *iconFeeder = nullptr;
    qint64 iconBudgetBytes = IconBudget::defaultBytes;
    // Set while closeEvent runs, whose base handler rejects the dialog.
    bool closing = false;
};
