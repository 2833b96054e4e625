#pragma once

#include <QDialog>
#include <QStringList>

#include "files/imagefilelist.h"
#include "files/listchange.h"
#include "image/decodepriority.h"
#include "imagelist/choicetable.h"
#include "settings/settingsstore.h"

#include <memory>

class QSplitter;
class ListIconFeeder;
class ListPane;
class PageTurner;
class PictureView;
class PictureFeed;
class Slideshow;
class StatusLine;
class ViewStack;
class Comparison;
class FullScreen;
class InfoPanel;
class WelcomePane;
class WindowMenu;

namespace Ui {
class DlgImageListBase;
}

// The image list window: the image files of one folder tree in a list on the
// left, the current image in a scrollable view area on the right, a strip of
// combo boxes and paging buttons above them, and a context menu that offers
// every control of the strip again.
//
// The window puts its parts together (the file list, list pane, picture view
// and feed, page turner, choices, menu, status line, slideshow, the welcome
// shown while nothing is open, the comparison and the info panel) in
// dlgimagelist.cpp, and keeps the list and the status line in step with the
// file list in dlgimagelist_files.cpp.
class DlgImageList : public QDialog
{
    Q_OBJECT

public:
    // The window reads and keeps its state in `store`. An open waits for its
    // listing `listingBoundMs` at most (see ImageFileList).
    explicit DlgImageList(QWidget *parent = nullptr, SettingsStore &store = SettingsStore::instance(),
                          int listingBoundMs = ImageFileList::defaultListingBoundMs);
    ~DlgImageList() override;

    // Declares the window the program's own main window: the open entries of
    // the menu show, and leaving the window writes the settings to
    // `settingsPath`; an empty path saves nothing.
    void setStandalone(bool standalone, const QString &settingsPath);

    void restoreWindowGeometry();
    void saveWindowState();
    void loadWindowState();

    // Opens folder `dir` (used as passed) with `file` current, or the first
    // image when `file` is empty or not listed. A folder without images
    // changes nothing shown. The open holds the window for the listing
    // bound at most: a tree listed within it is shown when this returns,
    // its picture drawn if it is made within what is left of the bound, and
    // drawn when it is made otherwise; a larger tree goes on listing in the
    // background, its rows arriving in batches, with `file` drawn at once.
    void setImagePath(const QString &dir, const QString &file);
    // Opens an existing folder, or a file's folder with that file current.
    // False, with nothing changed, when `path` is neither.
    bool openPath(const QString &path);

    // A line under the list that tells the user what went wrong: a path that
    // could not be opened, settings that could not be read. The lines stay
    // until the next folder is opened.
    void addNotice(const QString &text);
    void clearNotices();

    // Shows the current image in the view, as the view's settings ask.
    void showCurrentImage();
    // Refills the list for the current list view mode and starts thumbnails.
    void rebuildList();
    // Stops the thumbnail pipeline without waiting for it: its workers finish
    // the images in hand in the background, their icons are dropped, and the
    // pipeline is deleted when it has ended.
    void stopIconThread();

    const QStringList &imageFiles() const { return files->paths(); }
    int currentImageIndex() const { return files->current(); }
    // The list is still being listed, or its thumbnails made.
    bool isBusy() const;
    // The parts, for tests and benchmarks that look into them.
    ImageFileList &imageFileList() { return *files; }
    PictureFeed &pictures() { return *feed; }
    ListIconFeeder &thumbnails() const;
    // What lets the view's pictures go before the thumbnails.
    DecodePriority &decodePriority() { return viewFirst; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void reject() override;

private:
    void connectView();
    void buildMenu();
    QWidget *buildViewPane();
    void updateStatusLine();
    void retranslate();
    // Applies a choice of the strip or the menu.
    void applyChoice(Choice choice);
    void applyListChange(const ListChange &change);
    void showListingState();
    void showWelcomeWhenEmpty();

    SettingsStore &store;
    bool isStandalone = false;
    QString settingsPath;
    std::unique_ptr<Ui::DlgImageListBase> ui;
    // Declared before the parts that use it, so that it outlives them.
    DecodePriority viewFirst;
    ImageFileList *files = nullptr;
    PictureFeed *feed = nullptr;
    ChoiceTable *choices = nullptr;
    ListPane *listPane = nullptr;
    PictureView *view = nullptr;
    PageTurner *pages = nullptr;
    Slideshow *slideshow = nullptr;
    WindowMenu *menu = nullptr;
    QSplitter *splitter = nullptr;
    StatusLine *statusLine = nullptr;
    // The view (beside the pinned one of a comparison), or while nothing is
    // open the welcome in its place.
    ViewStack *viewStack = nullptr;
    Comparison *comparison = nullptr;
    InfoPanel *infoPanel = nullptr;
    WelcomePane *welcome = nullptr;
    FullScreen *fullScreen = nullptr;
    bool defaultSizeGiven = false; // the first start's size, given once

    // Set while closeEvent runs, whose base handler rejects the dialog.
    bool closing = false;
};
