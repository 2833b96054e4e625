#pragma once

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

class QListView;
class QStyle;

// Draws the rows of a list as usual. In the icon modes, where the list lays
// its rows out on a grid and draws each text elided to its cell, a row is as
// wide as its cell and as high as its icon and one line of text: the height
// is measured once for each icon size, not for every row and its text (which
// cost about 8 ms a thousand rows when a folder opened). A row without an
// icon (not made yet, given up to the memory budget, or not to be made) is as
// high as one with an icon of the list's whole icon size, so it can be
// clicked as easily as any.
//
// In the text mode the list takes every row's size from its first row
// (uniform item sizes), as wide as the list's viewport, so that a layout does
// not measure every row again (with tens of thousands of rows that took most
// of a second each time rows arrived), and a name too long for it is elided
// as the list says (in the middle, so that its end shows).
//
// Under icons alone, where no text is highlighted, the current row is
// framed in the highlight colour.
class GridCellDelegate : public QStyledItemDelegate
{
public:
    explicit GridCellDelegate(QListView *list);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A name being edited in place is given once: the view sets it again
    // whenever the row changes (its icon arriving), which would throw away
    // what was typed.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;

private:
    const QListView *const list;
    // Row heights by icon size and text or none, for one font and style.
    mutable QHash<quint64, int> heights;
    mutable QFont measuredFont;
    mutable const QStyle *measuredStyle = nullptr;
};
