#pragma once
// The bold state of a tree node (the main window's mode tree and the
// quick-text tree show some nodes bold).

class QStandardItem;
class QTreeWidgetItem;

// Sets or clears the bold font of the node (every column of a tree-widget
// item); nothing for no node.
void SetTreeNodeBold(QTreeWidgetItem *Node, bool Bold);
void SetTreeNodeBold(QStandardItem *Node, bool Bold);
