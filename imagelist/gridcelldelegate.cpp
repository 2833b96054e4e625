/*
 * Draws and measures the cells of a list that can show rows or a grid of icons. In a grid, a cell
 * is as wide as the grid and as high as its own icon and text need, up to the grid's height.
 * Measured heights are cached by icon size and presence of text, so that the style is asked once
 * for each combination.
 */
#include "imagelist/gridcelldelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QIcon>
#include <QListView>
#include <QPainter>

#include <algorithm>

GridCellDelegate::GridCellDelegate(QListView *list_)
    : QStyledItemDelegate(list_)
    , list(list_)
{
}

void GridCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    // Only the current cell of the grid gets the frame, and only when it has no text.
    if (list->viewMode() != QListView::IconMode || index != list->currentIndex()
        || !index.data(Qt::DisplayRole).toString().isEmpty())
        return;
    constexpr int width = 3;
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Active, QPalette::Highlight), width, Qt::SolidLine,
                         Qt::SquareCap, Qt::MiterJoin));
    painter->setBrush(Qt::NoBrush);
    // A pen is centred on its line, so the outline moves in by half its width: in a cell 100 wide
    // it runs from 1.5 to 98.5 and paints from 0 to 100.
    const qreal inset = width / 2.0;
    painter->drawRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset));
    painter->restore();
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize grid = list->gridSize();
    if (list->viewMode() != QListView::IconMode || !grid.isValid()) {
        const QSize row = QStyledItemDelegate::sizeHint(option, index);
        if (!list->uniformItemSizes())
            return row;
        // Uniform rows fill the viewport less the spacing on both sides: 300 wide with spacing 2
        // gives 296.
        return QSize(std::max(1, list->viewport()->width() - 2 * list->spacing()), row.height());
    }
    // A null icon (a file that cannot be read) has no size either. Rows of
    // one size (the list asks the first row for all) are as high as a
    // whole icon.
    QSize icon = list->uniformItemSizes()
        ? list->iconSize()
        : qvariant_cast<QIcon>(index.data(Qt::DecorationRole)).actualSize(list->iconSize());
    if (icon.isEmpty())
        icon = list->iconSize();
    const bool hasText = !index.data(Qt::DisplayRole).toString().isEmpty();
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    // The cached heights hold for one font and one style; a change of either empties them.
    if (option.font != measuredFont || style != measuredStyle) {
        heights.clear();
        measuredFont = option.font;
        measuredStyle = style;
    }
    // Bit 0 tells whether there is text, the next 32 bits hold the height and the rest the width,
    // so different cells cannot share a key.
    const quint64 key = quint64(quint32(icon.width())) << 33 | quint64(quint32(icon.height())) << 1
        | (hasText ? 1 : 0);
    auto height = heights.constFind(key);
    if (height == heights.cend()) {
        QStyleOptionViewItem row(option);
        initStyleOption(&row, index);
        row.features |= QStyleOptionViewItem::HasDecoration;
        row.decorationSize = icon;
        // One line of any text is as high as another.
        if (hasText)
            row.text = QStringLiteral("X");
        const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), row.widget);
        height = heights.insert(key, size.height());
    }
    // A cell measured 230 high in a grid of 180 by 200 is cut to 180 by 200.
    return QSize(grid.width(), *height).boundedTo(grid);
}

void GridCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    static const char given[] = "tembrisk-name-given";
    // The view fills an open editor again when the item's data changes, which would overwrite what
    // the user has typed; the mark on the editor lets only the first fill through.
    if (editor->property(given).toBool())
        return;
    editor->setProperty(given, true);
    QStyledItemDelegate::setEditorData(editor, index);
}
