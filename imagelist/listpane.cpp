#include "imagelist/listpane.h"

#include "files/imagefilelist.h"
#include "imagelist/basename.h"
#include "imagelist/gridcelldelegate.h"
#include "imagelist/imagelistmodel.h"
#include "imagelist/listiconfeeder.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QDrag>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

ListPane::ListPane(QListView *listView, ImageFileList *fileList, DecodePriority *viewFirst,
                   const SettingsStore &store, QWidget *parent)
    : QWidget(parent)
    , list(listView)
    , files(fileList)
    , model(new ImageListModel(fileList, this))
    , feeder(new ListIconFeeder(listView, fileList, viewFirst, store, this))
    , listingLabel(new QLabel(this))
    , noticeLabel(new QLabel(this))
    , textIconSize(listView->iconSize())
    , textGridSize(listView->gridSize())
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(list);
    listingLabel->setObjectName(QStringLiteral("lblListing"));
    listingLabel->hide();
    layout->addWidget(listingLabel);
    noticeLabel->setObjectName(QStringLiteral("lblNotice"));
    noticeLabel->setWordWrap(true);
    noticeLabel->setTextFormat(Qt::PlainText);
    noticeLabel->hide();
    layout->addWidget(noticeLabel);

    // Ctrl+A selects every row wherever the focus is in the window.
    auto *selectAll = new QAction(this);
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WindowShortcut);
    connect(selectAll, &QAction::triggered, list, &QListView::selectAll);
    addAction(selectAll);

    list->setModel(model);
    // Names are edited in place by the rename key alone (see
    // editCurrentName), never by a double click.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setItemDelegate(new GridCellDelegate(list));
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(list->selectionModel(), &QItemSelectionModel::currentChanged, this, &ListPane::showRow);
    // Counted by the selection's ranges: selecting all of a large list
    // costs no pass over its rows.
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        int rows = 0;
        for (const QItemSelectionRange &range : list->selectionModel()->selection())
            rows += range.height();
        Q_EMIT sig_selectedCount(rows);
    });
    model->setIconSource([this](const QString &path) { return feeder->icon(path); });
    connect(feeder, &ListIconFeeder::sig_iconChanged, model, &ImageListModel::iconChanged);
    list->installEventFilter(this);
}

// No thumbnail thread outlives the pane: the feeder waits for them.
ListPane::~ListPane()
{
    delete feeder;
}

void ListPane::setMode(int listMode, int iconEdge)
{
    mode = listMode;
    edge = iconEdge;
}

int ListPane::iconEdge() const
{
    return (mode == IconOnly || mode == IconAndText) && edge > 0 ? edge : 0;
}

// The list view's mode, icon and grid sizes for the mode.
void ListPane::setUpView()
{
    list->setResizeMode(QListView::Adjust);
    // Rows dragged out offer their files to other programs (see
    // ImageListModel); none moves within the list. The view mode sets the
    // movement, which sets whether rows drag: both are set first.
    const auto dragOut = [this] {
        list->setMovement(QListView::Static);
        list->setDragEnabled(true);
        list->setDragDropMode(QAbstractItemView::DragOnly);
        list->setDefaultDropAction(Qt::CopyAction);
    };
    // Rows are all of one size, so that a layout does not measure each; see
    // GridCellDelegate.
    list->setUniformItemSizes(true);
    const int s = iconEdge();
    // Paths in rows of text are cut in the middle, so that their folders'
    // starts and their names' ends show; a name under an icon, a few letters
    // wide, keeps its end, where cameras and screenshots number their files.
    // The tool tip gives the whole path.
    list->setTextElideMode(s == 0 ? Qt::ElideMiddle : Qt::ElideLeft);
    if (s == 0) {
        list->setViewMode(QListView::ListMode);
        dragOut();
        list->setIconSize(textIconSize);
        list->setGridSize(textGridSize);
        list->setSpacing(1);
        list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
        return;
    }
    list->setViewMode(QListView::IconMode);
    dragOut();
    list->setIconSize(mode == IconOnly ? QSize(s, s) : QSize(s, s + 20));
    list->setGridSize(mode == IconOnly ? QSize(s + 6, s + 6) : QSize(s + 6, s + 26));
    // A wheel notch scrolls by rows (the style's three), however the mode
    // was reached.
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->verticalScrollBar()->setSingleStep(list->gridSize().height());
}

void ListPane::rebuild()
{
    setUpView();
    model->setLabel(mode == IconOnly        ? ImageListModel::Label::None
                    : mode == IconAndText ? ImageListModel::Label::FileName
                                          : ImageListModel::Label::PathBelowFolder);
    {
        const QScopedValueRollback<bool> following(followingFiles, true);
        model->reload();
    }
    feeder->reset(iconEdge());
    selectCurrentRow();
}

void ListPane::reorder()
{
    {
        const QScopedValueRollback<bool> following(followingFiles, true);
        model->reload();
    }
    feeder->reorder();
    selectCurrentRow();
}

void ListPane::applyChange(const ListChange &change)
{
    // Rows added after the last move none that are shown.
    if (!change.onlyAppends(model->rowCount()))
        keepPlace();
    {
        const QScopedValueRollback<bool> following(followingFiles, true);
        model->apply(change);
    }
    selectCurrentRow();
    feeder->rowsChanged(change);
    for (const int row : change.rewritten)
        feeder->remake(row);
}

void ListPane::dragCurrentOut()
{
    const QModelIndex current = model->index(files->current());
    if (!current.isValid())
        return;
    auto *drag = new QDrag(list);
    drag->setMimeData(model->mimeData({current}));
    const QIcon icon = current.data(Qt::DecorationRole).value<QIcon>();
    if (!icon.isNull())
        drag->setPixmap(icon.pixmap(list->iconSize()));
    drag->exec(model->supportedDragActions(), Qt::CopyAction);
}

// A row that is current already keeps the rows selected with it; another
// becomes current alone, as a click makes it.
void ListPane::selectCurrentRow()
{
    const QScopedValueRollback<bool> following(followingFiles, true);
    const QModelIndex current = model->index(files->current());
    if (!current.isValid())
        list->selectionModel()->clear();
    else if (current != list->currentIndex() || !list->selectionModel()->isSelected(current))
        list->selectionModel()->setCurrentIndex(current, QItemSelectionModel::ClearAndSelect);
}

bool ListPane::editCurrentName()
{
    const QModelIndex current = model->index(files->current());
    if (mode == IconOnly || !current.isValid() || !(model->flags(current) & Qt::ItemIsEditable))
        return false;
    list->scrollTo(current);
    list->setFocus(Qt::ShortcutFocusReason);
    list->edit(current);
    // The view selects the whole name; the suffix is left out, as the
    // rename dialog has it.
    if (auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget()))
        selectBaseName(editor);
    return true;
}

void ListPane::setRenamer(std::function<void(const QString &, const QString &)> renamer)
{
    model->setRenamer(std::move(renamer));
}

QStringList ListPane::selectedPaths() const
{
    QList<int> rows;
    for (const QItemSelectionRange &range : list->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            rows.append(row);
    std::sort(rows.begin(), rows.end());
    QStringList paths;
    for (const int row : std::as_const(rows))
        if (row >= 0 && row < files->count())
            paths.append(files->paths().at(row));
    return paths;
}

void ListPane::showRow(const QModelIndex &current)
{
    if (followingFiles || !current.isValid() || current.row() == files->current())
        return;
    files->setCurrent(current.row());
    Q_EMIT sig_rowChosen();
}

void ListPane::showListingState()
{
    if (files->isListing()) {
        listingLabel->setText(QCoreApplication::translate("DlgImageList", "Listing... %1 images").arg(files->count()));
        listingLabel->show();
        list->setCursor(Qt::BusyCursor);
        return;
    }
    list->unsetCursor();
    const UnlistedEntries &unlisted = files->unlistedEntries();
    if (unlisted.count > 0 && !unlistedNoticed) {
        unlistedNoticed = true;
        addNotice(QCoreApplication::translate("DlgImageList", "Names not listed: %1 (not valid in the file system's encoding, or a path too "
                     "long), the first in %2")
                      .arg(unlisted.count)
                      .arg(QDir::toNativeSeparators(unlisted.firstFolder)));
    }
    if (files->count() > 0) {
        listingLabel->hide();
    } else {
        listingLabel->setText(files->isSystemFolder() ? QCoreApplication::translate("DlgImageList", "Not listed: a system folder") : QCoreApplication::translate("DlgImageList", "No images found"));
        listingLabel->show();
    }
}

void ListPane::addNotice(const QString &text)
{
    const QString shown = noticeLabel->text();
    noticeLabel->setText(shown.isEmpty() ? text : shown + QLatin1Char('\n') + text);
    noticeLabel->show();
}

void ListPane::clearNotices()
{
    unlistedNoticed = false;
    noticeLabel->clear();
    noticeLabel->hide();
}

bool ListPane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == list && event->type() == QEvent::Resize)
        keepPlace();
    return QWidget::eventFilter(watched, event);
}

// Rows laid out again (a resize; in the icon modes so many to a line) or
// rows that come and go before the ones in view: the current row, when it
// was in view, or else the first row in view, stands where it stood in the
// view once the rows are laid out again. A current row the user scrolled
// away from stays away.
void ListPane::keepPlace()
{
    const QRect shown = list->viewport()->rect();
    const QModelIndex current = list->currentIndex();
    const bool currentShown = current.isValid() && shown.intersects(list->visualRect(current));
    const QModelIndex anchor = currentShown ? current : list->indexAt(QPoint(shown.left() + 2, shown.top() + 2));
    if (!anchor.isValid() || placeKept)
        return;
    placeKept = true;
    // The row follows the model's moves; a model shown anew (many runs of
    // rows at once) is searched for the row's path, the model's own (the
    // file list may have changed already).
    const QPersistentModelIndex moved = anchor;
    const QString path = model->pathOf(anchor.row());
    const int offset = std::max(0, list->visualRect(anchor).top());
    QTimer::singleShot(0, this, [this, moved, path, offset, currentShown] {
        placeKept = false;
        const QModelIndex row = moved.isValid() ? QModelIndex(moved) : model->index(files->rowOf(path));
        if (!row.isValid()) {
            // The row went: the one now current is shown.
            if (currentShown && list->currentIndex().isValid())
                list->scrollTo(list->currentIndex(), QAbstractItemView::EnsureVisible);
            return;
        }
        QScrollBar *bar = list->verticalScrollBar();
        if (list->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
            bar->setValue(bar->value() + list->visualRect(row).top() - offset);
        } else { // by rows, one row's pitch a step
            list->scrollTo(row, QAbstractItemView::PositionAtTop);
            const QModelIndex next = model->index(row.row() + 1);
            const QRect here = list->visualRect(row);
            const int pitch = next.isValid() ? list->visualRect(next).top() - here.top() : here.height();
            if (pitch > 0)
                bar->setValue(bar->value() - offset / pitch);
        }
        if (currentShown)
            list->scrollTo(row, QAbstractItemView::EnsureVisible);
    });
}
