#pragma once
#include <QHeaderView>

// A tree view's header whose sorted column carries the sort mark the main
// window's grids draw: an arrow up for ascending, down for descending, the
// same in every list of the program.
class SortMarkHeader : public QHeaderView {
public:
    // As a tree view's own header, but for the mark.
    explicit SortMarkHeader(QWidget *parent);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override;
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
};
