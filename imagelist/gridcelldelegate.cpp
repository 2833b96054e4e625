#include "imagelist/gridcelldelegate.h"

#include <QApplication>
#include <QListView>

GridCellDelegate::GridCellDelegate(QListView *list_)
    : QStyledItemDelegate(list_)
    , list(list_)
{
}

QSize GridCellDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QSize grid = list->gridSize();
    if (list->viewMode() != QListView::IconMode || !grid.isValid())
        return QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    // A null icon (a file that cannot be read) still counts as a decoration,
    // of no size.
    if (!(row.features & QStyleOptionViewItem::HasDecoration) || row.decorationSize.isEmpty()) {
        row.features |= QStyleOptionViewItem::HasDecoration;
        row.decorationSize = list->iconSize();
    }
    const QStyle *style = row.widget ? row.widget->style() : QApplication::style();
    if (row.font != measuredFont || style != measuredStyle) {
        heights.clear();
        measuredFont = row.font;
        measuredStyle = style;
    }
    const bool hasText = !row.text.isEmpty();
    const quint64 key = quint64(quint32(row.decorationSize.width())) << 33
        | quint64(quint32(row.decorationSize.height())) << 1 | (hasText ? 1 : 0);
    auto height = heights.constFind(key);
    if (height == heights.cend()) {
        // One line of any text is as high as another.
        if (hasText)
            row.text = QStringLiteral("X");
        const QSize size = style->sizeFromContents(QStyle::CT_ItemViewItem, &row, QSize(), row.widget);
        height = heights.insert(key, size.height());
    }
    return QSize(grid.width(), *height).boundedTo(grid);
}
