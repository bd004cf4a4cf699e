#pragma once
// A tree control showing a QuickTextTree: folders and items with their
// images, bold items, the expanded folders and the selected node. The tree
// routines work on Tree; the control follows every change they make.
#include "fields/QuickTexts.h"

#include <QTreeWidget>

class QuickTextTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit QuickTextTreeWidget(QWidget *parent = nullptr);

    QuickTextTree Tree;

    // Rebuilds the items from Tree (also called when a bulk update of Tree ends).
    void ShowTree();
    // Gives the tree its root when it has none (an empty table).
    void EnsureRoot();

    QuickTextNode *NodeOf(const QTreeWidgetItem *item) const;
    QTreeWidgetItem *ItemOf(const QuickTextNode *node) const;
    // The node with the keyboard focus; nullptr when none.
    QuickTextNode *FocusedNode() const;
    // The selected nodes in the order they were selected.
    QList<QuickTextNode *> SelectedNodes() const;
    // Tree.Selected := the focused node, before a routine reads it.
    void TakeSelection();
    // Makes the node the focused and only selected one.
    void SelectNode(QuickTextNode *node);

private:
    void Fill(QTreeWidgetItem *item, QuickTextNode *node);
    QList<QuickTextNode *> m_selectionOrder;
};
