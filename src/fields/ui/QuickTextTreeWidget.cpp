#include "fields/ui/QuickTextTreeWidget.h"
#include "platform/ImageRegistry.h"

#include <QHeaderView>
#include <QSignalBlocker>

namespace {
const int NodeRole = Qt::UserRole + 1;
}

QuickTextTreeWidget::QuickTextTreeWidget(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIndentation(19);
    setIconSize(ImageRegistry::IconSize(ImageList::Grid));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree.OnChanged = [this] { ShowTree(); };
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (QuickTextNode *n = NodeOf(item))
            n->Expanded = true;
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (QuickTextNode *n = NodeOf(item))
            n->Expanded = false;
    });
    connect(this, &QTreeWidget::itemSelectionChanged, this, [this] {
        QList<QuickTextNode *> now;
        for (QTreeWidgetItem *item : selectedItems())
            now << NodeOf(item);
        QList<QuickTextNode *> order;
        for (QuickTextNode *n : m_selectionOrder)
            if (now.contains(n))
                order << n;
        for (QuickTextNode *n : now)
            if (!order.contains(n))
                order << n;
        m_selectionOrder = order;
    });
    connect(this, &QTreeWidget::currentItemChanged, this, [this] { Tree.Selected = FocusedNode(); });
}

void QuickTextTreeWidget::Fill(QTreeWidgetItem *item, QuickTextNode *node)
{
    item->setText(0, node->Text);
    item->setIcon(0, ImageRegistry::Icon(ImageList::Grid, node->ImageIndex));
    item->setData(0, NodeRole, QVariant::fromValue(static_cast<void *>(node)));
    if (node->Bold) {
        QFont f = font();
        f.setBold(true);
        item->setFont(0, f);
    }
    for (int i = 0; i < node->ChildCount(); ++i)
        Fill(new QTreeWidgetItem(item), node->Child(i));
}

void QuickTextTreeWidget::ShowTree()
{
    {
        // Until the items are made again they point at the nodes the tree
        // held before, which a refill has freed: the selection changes of
        // clearing and refilling reach no one (clear() would hand a
        // listener the old focused item), and listeners hear once at the end.
        const QSignalBlocker quiet(this);
        m_selectionOrder.clear();
        clear();
        if (QuickTextNode *root = Tree.Root()) {
            auto *top = new QTreeWidgetItem(this);
            Fill(top, root);
            for (QuickTextNode *n : Tree.AllNodes())
                if (QTreeWidgetItem *item = ItemOf(n))
                    item->setExpanded(n->Expanded);
            if (QTreeWidgetItem *selected = ItemOf(Tree.Selected)) {
                setCurrentItem(selected);
                selected->setSelected(true);
                m_selectionOrder << Tree.Selected;
            }
            if (QTreeWidgetItem *shown = ItemOf(Tree.ScrolledTo ? Tree.ScrolledTo : Tree.Selected))
                scrollToItem(shown);
        }
    }
    Q_EMIT itemSelectionChanged();
}

void QuickTextTreeWidget::EnsureRoot()
{
    if (Tree.Root())
        return;
    QuickTextNode *root = Tree.SetRoot(QuickTextRootCaption, QuickTextFolderImage);
    Tree.Selected = root;
    ShowTree();
}

QuickTextNode *QuickTextTreeWidget::NodeOf(const QTreeWidgetItem *item) const
{
    return item ? static_cast<QuickTextNode *>(item->data(0, NodeRole).value<void *>()) : nullptr;
}

QTreeWidgetItem *QuickTextTreeWidget::ItemOf(const QuickTextNode *node) const
{
    if (!node)
        return nullptr;
    QTreeWidgetItemIterator it(const_cast<QuickTextTreeWidget *>(this));
    for (; *it; ++it)
        if (NodeOf(*it) == node)
            return *it;
    return nullptr;
}

QuickTextNode *QuickTextTreeWidget::FocusedNode() const { return NodeOf(currentItem()); }

QList<QuickTextNode *> QuickTextTreeWidget::SelectedNodes() const { return m_selectionOrder; }

void QuickTextTreeWidget::TakeSelection() { Tree.Selected = FocusedNode(); }

void QuickTextTreeWidget::SelectNode(QuickTextNode *node)
{
    QTreeWidgetItem *item = ItemOf(node);
    clearSelection();
    if (!item)
        return;
    setCurrentItem(item);
    item->setSelected(true);
    Tree.Selected = node;
}
