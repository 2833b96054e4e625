/*
 * Shows a file's tags in two columns and copies the selected rows as text. The model answers from
 * the list last given to setTags(), and the view asks it for the cells it needs. event() and
 * keyPressEvent() work as a pair to bring the copy key to selectedText(). That method and
 * fitNames() read through the view's model, so one has to be set before they are called.
 */
#include "imagelist/tagtable.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

void TagTableModel::setTags(const QList<QPair<QString, QString>> &tags)
{
    // The list may change only between these two calls: the reset makes attached views drop
    // indexes and selections that belong to the old rows.
    beginResetModel();
    shown = tags;
    endResetModel();
}

int TagTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a tag, which has no children; a count here would make the tree view nest
    // the table in itself.
    return parent.isValid() ? 0 : int(shown.size());
}

int TagTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TagTableModel::data(const QModelIndex &index, int role) const
{
    // The tool tip has the same text as the cell, so a value cut in its middle can still be read
    // whole.
    if (!index.isValid() || index.row() >= shown.size() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return QVariant();
    const QPair<QString, QString> &tag = shown.at(index.row());
    return index.column() == 0 ? tag.first : tag.second;
}

QVariant TagTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    return section == 0 ? QCoreApplication::translate("DlgImageList", "Tag")
                        : QCoreApplication::translate("DlgImageList", "Value");
}

TagTableView::TagTableView(QWidget *parent)
    : QTreeView(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAlternatingRowColors(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTextElideMode(Qt::ElideMiddle);
    header()->setStretchLastSection(true);
}

QString TagTableView::selectedText() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection does not promise the order of the table: rows picked as 7, then 2, are copied
    // as 2, then 7.
    std::sort(rows.begin(), rows.end());
    QString text;
    for (const int row : std::as_const(rows))
        text += model()->index(row, 0).data().toString() + QLatin1Char('\t') + model()->index(row, 1).data().toString()
            + QLatin1Char('\n');
    return text;
}

void TagTableView::fitNames()
{
    constexpr int measured = 500;
    int widest = 0;
    for (int row = 0; row < std::min(model()->rowCount(), measured); ++row)
        widest = std::max(widest, fontMetrics().horizontalAdvance(model()->index(row, 0).data().toString()));
    const int margins = 3 * style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 8;
    // No more than two thirds of the view, so that the values keep room: in a view 600 pixels wide
    // the names get 400 at most. Names past the measured rows may be cut.
    header()->resizeSection(0, std::min(widest + margins, viewport()->width() * 2 / 3));
}

// The copy key is the table's while it has the focus, as a text's is: the
// window's own copy (of the picture) does not take it.
bool TagTableView::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        // Accepting the override makes Qt send the key on as an ordinary key press, which
        // keyPressEvent() then handles, instead of triggering a shortcut.
        event->accept();
        return true;
    }
    return QTreeView::event(event);
}

void TagTableView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        QApplication::clipboard()->setText(selectedText());
        // The base class must not see this key: its own copy would replace the rows with the
        // current cell alone.
        return;
    }
    QTreeView::keyPressEvent(event);
}
