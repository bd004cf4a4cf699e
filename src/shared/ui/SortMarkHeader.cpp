/*
 * Paints a header section in two passes: the base class draws it with the style's own indicator
 * turned off, then the sorted section gets the mark from DrawSortMark on top.
 */
#include "shared/ui/SortMarkHeader.h"
#include "shared/ui/GridRoutines.h"

#include <QPainter>
#include <QStyleOptionHeader>

SortMarkHeader::SortMarkHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsMovable(true);
    setStretchLastSection(true);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void SortMarkHeader::initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    // The style's own indicator points the other way in some styles.
    option->sortIndicator = QStyleOptionHeader::None;
}

void SortMarkHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The base class may change the painter's pen, font or clipping, so its state is saved and
    // restored to give DrawSortMark the painter as it came.
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    if (isSortIndicatorShown() && logicalIndex == sortIndicatorSection())
        DrawSortMark(painter, rect, sortIndicatorOrder() == Qt::AscendingOrder, this);
}
