#include "records/ui/SetTreeNodeBold.h"

#include <QFont>
#include <QStandardItem>
#include <QTreeWidgetItem>

void SetTreeNodeBold(QTreeWidgetItem *Node, bool Bold)
{
    if (!Node)
        return;
    const int columns = Node->treeWidget() ? Node->treeWidget()->columnCount() : Node->columnCount();
    for (int column = 0; column < qMax(1, columns); ++column) {
        QFont font = Node->font(column);
        if (font.bold() != Bold) {
            font.setBold(Bold);
            Node->setFont(column, font);
        }
    }
}

void SetTreeNodeBold(QStandardItem *Node, bool Bold)
{
    if (!Node)
        return;
    QFont font = Node->font();
    if (font.bold() != Bold) {
        font.setBold(Bold);
        Node->setFont(font);
    }
}
