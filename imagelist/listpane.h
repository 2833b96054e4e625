#pragma once

#include <functional>

#include <QSize>
#include <QWidget>

class DecodePriority;
class ImageFileList;
class ImageListModel;
class ListIconFeeder;
class QLabel;
class QListView;
class QModelIndex;
class SettingsStore;
struct ListChange;

// The left of the window: the list of the file list's rows, as text rows or
// thumbnails on a grid, with a line under it while the tree is being listed
// or when it holds no images, and lines that say what went wrong.
//
// The list view shows an ImageListModel over the file list, and its icons
// come from a ListIconFeeder. The view's current row follows the file list's;
// a row the user makes current becomes the file list's, and sig_rowChosen()
// says so. Several rows may be selected; the current one is shown.
class ListPane : public QWidget
{
    Q_OBJECT

public:
    enum Mode { TextOnly = 0, IconOnly = 1, IconAndText = 2 };

    // Takes over `list` (the form's). Thumbnails wait while the view
    // decodes (`viewFirst`, which must outlive the pane).
    ListPane(QListView *list, ImageFileList *files, DecodePriority *viewFirst, const SettingsStore &store,
             QWidget *parent);
    ~ListPane() override;

    // The mode (a Mode; others show text rows) and the edge of the icons
    // in the icon modes; applied by the next rebuild().
    void setMode(int mode, int iconEdge);
    // Shows the file list's rows anew, their icons made again.
    void rebuild();
    // Shows the file list's rows in their new order (a sort), with their icons.
    void reorder();
    // The file list changed as `change` says.
    void applyChange(const ListChange &change);
    // Makes the file list's current row the view's.
    void selectCurrentRow();
    // Opens the current row's name for editing in place, in the modes that
    // show names; false where it cannot (icons alone, no row).
    bool editCurrentName();
    // Where names typed in place go (see ImageListModel::setRenamer).
    void setRenamer(std::function<void(const QString &path, const QString &typed)> renamer);
    // The files of the rows selected, in list order.
    QStringList selectedPaths() const;
    // Offers the current row's file to other programs, as its row dragged
    // out does.
    void dragCurrentOut();
    // Says whether the tree is being listed, or holds no images.
    void showListingState();

    // A line that stays until clearNotices() (the next folder).
    void addNotice(const QString &text);
    void clearNotices();

    ListIconFeeder *icons() const { return feeder; }
    // The edge of the icons shown; 0 in the text mode.
    int iconEdge() const;

Q_SIGNALS:
    // The user made another row current; it is the file list's now.
    void sig_rowChosen();
    // How many rows are selected now.
    void sig_selectedCount(int rows);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setUpView();
    void keepPlace();
    void showRow(const QModelIndex &current);

    QListView *list;
    ImageFileList *files;
    ImageListModel *model;
    ListIconFeeder *feeder;
    QLabel *listingLabel;
    QLabel *noticeLabel;
    int mode = TextOnly;
    int edge = 32;
    // The list view's own icon and grid sizes, for the text mode.
    QSize textIconSize;
    QSize textGridSize;
    bool placeKept = false;       // a row is to be brought back into view
    bool unlistedNoticed = false; // the open's unlisted names are among the notices
    // Set while the view is made to follow the file list, whose current row
    // is already the one to show.
    bool followingFiles = false;
};
