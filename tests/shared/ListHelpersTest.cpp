#include "UiTestUtil.h"

#include "ScriptedPrompter.h"
#include "platform/Errors.h"
#include "shared/ui/GridRoutines.h"
#include "shared/ui/MenuBuilder.h"
#include "shared/ui/CheckListRoutines.h"
#include "shared/ui/ListBoxRoutines.h"

#include <QComboBox>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QTreeView>

namespace {

QListWidget *CheckList(QWidget *parent, const QStringList &items)
{
    auto *box = new QListWidget(parent);
    for (const QString &s : items) {
        auto *it = new QListWidgetItem(s, box);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    return box;
}

QStringList Texts(const QListWidget *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->item(i)->text() + (box->item(i)->isSelected() ? QStringLiteral("*") : QString());
    return out;
}

TEST(CheckListTest, StatesAsText)
{
    QWidget w;
    QListWidget *box = CheckList(&w, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                      QStringLiteral("d"), QStringLiteral("e")});
    CheckListSetStates(box, QStringLiteral("101"), false);
    QString states;
    EXPECT_EQ(CheckListGetStates(box, states), 2);
    EXPECT_EQ(states, QStringLiteral("10100"));
    CheckListSetStates(box, QStringLiteral("01"), true);
    CheckListGetStates(box, states);
    EXPECT_EQ(states, QStringLiteral("01111"));
    EXPECT_EQ(CheckListCheckedText(box, QStringLiteral(";")), QStringLiteral("b;c;d;e"));
    QStringList list{QStringLiteral("old")};
    EXPECT_EQ(CheckListCheckedToList(box, list), 4);
    EXPECT_EQ(list.first(), QStringLiteral("b"));
    CheckListUncheckAll(box);
    EXPECT_FALSE(CheckListAnyChecked(box));
    EXPECT_TRUE(CheckListCheckedText(box, QStringLiteral(";")).isEmpty());
    CheckListCheckAll(box);
    CheckListGetStates(box, states);
    EXPECT_EQ(states, QStringLiteral("11111"));
}

TEST(CheckListTest, CheckMatching)
{
    QWidget w;
    QListWidget *box = CheckList(&w, {QStringLiteral("red"), QStringLiteral("BLUE"), QStringLiteral("Blu"),
                                      QStringLiteral("green")});
    box->item(3)->setCheckState(Qt::Checked);
    CheckListCheckMatching(box, QStringLiteral("Red;Blue"), true, QStringLiteral(";"), false);
    QString states;
    CheckListGetStates(box, states);
    EXPECT_EQ(states, QStringLiteral("1101"));   // green left as it was
    CheckListCheckMatching(box, QStringLiteral("blu"), false, QStringLiteral(";"), true);
    CheckListGetStates(box, states);
    EXPECT_EQ(states, QStringLiteral("0010"));
    EXPECT_TRUE(CheckListCheckItem(box, QStringLiteral("GREEN")));
    EXPECT_FALSE(CheckListCheckItem(box, QStringLiteral("gray")));
}

TEST(ListBoxTest, MovingSelectedItems)
{
    struct Case {
        const char *name;
        bool multi;
        QStringList before;   // "*" marks selected
        bool up;
        QStringList after;
    };
    const Case cases[] = {
        {"first two up stay", true, {"a*", "b*", "c", "d"}, true, {"a*", "b*", "c", "d"}},
        {"gap closes", true, {"a", "b*", "c", "d*"}, true, {"b*", "a", "d*", "c"}},
        {"blocked item stops the next", true, {"a*", "b", "c*", "d*"}, true, {"a*", "c*", "d*", "b"}},
        {"down at the end", true, {"a*", "b", "c*", "d*"}, false, {"b", "a*", "c*", "d*"}},
        {"single last down wraps", false, {"a", "b", "c", "d*"}, false, {"d*", "a", "b", "c"}},
        {"single first up wraps", false, {"a*", "b", "c"}, true, {"b", "c", "a*"}},
        {"single middle up", false, {"a", "b*", "c"}, true, {"b*", "a", "c"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QListWidget list;
        list.setSelectionMode(c.multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
        for (QString s : c.before) {
            const bool sel = s.endsWith(QLatin1Char('*'));
            s.remove(QLatin1Char('*'));
            list.addItem(s);
            if (sel) {
                if (c.multi)
                    list.item(list.count() - 1)->setSelected(true);
                else
                    list.setCurrentRow(list.count() - 1);
            }
        }
        if (c.up)
            ListBoxMoveSelectedUp(&list);
        else
            ListBoxMoveSelectedDown(&list);
        EXPECT_EQ(Texts(&list), c.after);
    }
}

TEST(ListBoxTest, SelectionRoutines)
{
    QListWidget list;
    EXPECT_TRUE(ListBoxIsEmpty(&list));
    ListBoxSetItemIndex(&list, 3);   // nothing when empty
    list.addItems({QString(), QString()});
    EXPECT_TRUE(ListBoxIsEmpty(&list));
    list.addItem(QStringLiteral("x"));
    EXPECT_FALSE(ListBoxIsEmpty(&list));
    ListBoxSetItemIndex(&list, 10);
    EXPECT_EQ(list.currentRow(), 2);
    ListBoxSetItemIndex(&list, -4);
    EXPECT_EQ(list.currentRow(), 0);
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    ListBoxSelectAll(&list);
    EXPECT_EQ(list.selectedItems().size(), 3);

    QComboBox combo;
    combo.addItems({QStringLiteral("10"), QStringLiteral("Twenty"), QStringLiteral("30")});
    ComboSelectInt(&combo, 30, 0);
    EXPECT_EQ(combo.currentIndex(), 2);
    ComboSelectTextDef(&combo, QStringLiteral("twenty"), 0);
    EXPECT_EQ(combo.currentIndex(), 1);
    ComboSelectTextDef(&combo, QStringLiteral("none"), 9);
    EXPECT_EQ(combo.currentIndex(), 2);
    ComboSelectTextDef(&combo, QStringLiteral("none"), -1);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(ComboItemAsInt(&combo, 0), 10);
    EXPECT_EQ(ComboItemAsInt(&combo, 1), -1);
    EXPECT_EQ(ComboItemAsInt(&combo, -1), -1);
    ComboSelectText(&combo, QStringLiteral("TWENTY"));
    EXPECT_EQ(combo.currentIndex(), 1);
    combo.setEditable(true);
    ComboSelectText(&combo, QString());
    EXPECT_EQ(combo.currentIndex(), -1);
    ComboSetItemIndex(&combo, 7);
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST(ListBoxTest, OwnerDrawingFallsBackToStandardDrawingOnError)
{
    QListWidget list;
    list.addItems({QStringLiteral("Profile one"), QStringLiteral("Profile two")});
    int calls = 0;
    OwnerDrawDelegate *d = SetOwnerDraw(
        &list,
        [&](QPainter *, const QStyleOptionViewItem &, const QModelIndex &) {
            ++calls;
            throw EError(QStringLiteral("bad item"));
        },
        18);
    list.resize(200, 80);
    list.show();
    list.grab();
    EXPECT_TRUE(d->Failed());
    const int after = calls;
    list.grab();
    EXPECT_EQ(calls, after);   // no second try
}

TEST(ListBoxTest, RendersOwnerDrawnItems)
{
    QListWidget list;
    list.addItems({QStringLiteral("Support Desk"), QStringLiteral("Sales Office with a long name to shorten"),
                   QStringLiteral("Disabled look")});
    SetOwnerDraw(
        &list,
        [&](QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) {
            if (i.row() == 1)
                DrawListItemTwoLines(&list, p, o, i.data().toString(), true, true, true, 155, ImageList::Grid,
                                     QStringLiteral("A second line of description that wraps and is cut off"));
            else
                DrawListItem(&list, p, o,
                             {.Text = i.data().toString(),
                              .Enabled = i.row() == 0,
                              .SecondText = i.row() == 0 ? QStringLiteral(" *") : QString(),
                              .ImageIndex = 155,
                              .Images = ImageList::Grid,
                              .Shorten = true});
        },
        0);
    list.setItemDelegate(list.itemDelegate());
    list.item(1)->setSizeHint(QSize(200, 40));
    list.item(0)->setSizeHint(QSize(200, 20));
    list.item(2)->setSizeHint(QSize(200, 20));
    list.setCurrentRow(0);
    list.resize(240, 90);
    list.show();
    Render(&list, QStringLiteral("listitems"));
}

// A grid model with a group row holding two rows, then two plain rows.
struct GridFixture {
    QStandardItemModel model;
    QTreeView view;
    GridFixture()
    {
        auto *group = new QStandardItem(QStringLiteral("Group"));
        group->appendRow({new QStandardItem(QStringLiteral("alpha")), new QStandardItem(QStringLiteral("12"))});
        group->appendRow({new QStandardItem(QStringLiteral("Bravo")), new QStandardItem(QStringLiteral("x"))});
        model.appendRow({group, new QStandardItem()});
        model.appendRow({new QStandardItem(QStringLiteral("charlie")), new QStandardItem(QStringLiteral("45000.5"))});
        model.appendRow({new QStandardItem(QStringLiteral("delta")), new QStandardItem()});
        view.setModel(&model);
        view.expandAll();
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    QString Current() const { return view.currentIndex().sibling(view.currentIndex().row(), 0).data().toString(); }
};

TEST(GridTest, NavigationPassesOverGroupRows)
{
    GridFixture f;
    DxGridGotoFirst(&f.view);
    EXPECT_EQ(f.Current(), QStringLiteral("Group"));
    ASSERT_TRUE(DxGridGotoNext(&f.view));
    EXPECT_EQ(f.Current(), QStringLiteral("alpha"));
    DxGridGotoNext(&f.view);
    DxGridGotoNext(&f.view);
    EXPECT_EQ(f.Current(), QStringLiteral("charlie"));
    DxGridGotoNext(&f.view);
    EXPECT_FALSE(DxGridGotoNext(&f.view));
    EXPECT_EQ(f.Current(), QStringLiteral("delta"));
    EXPECT_EQ(f.view.selectionModel()->selectedRows().size(), 1);
    DxGridGotoLast(&f.view);
    EXPECT_EQ(f.Current(), QStringLiteral("delta"));
    DxGridGotoPrevious(&f.view);
    DxGridGotoPrevious(&f.view);
    EXPECT_EQ(f.Current(), QStringLiteral("Bravo"));
    DxGridGotoPrevious(&f.view);
    EXPECT_FALSE(DxGridGotoPrevious(&f.view));   // only the group row is above
    EXPECT_EQ(f.Current(), QStringLiteral("alpha"));
}

TEST(GridTest, IncrementalSearchAndValues)
{
    GridFixture f;
    EXPECT_FALSE(DxGridIncrementalSearch(&f.view, QLatin1Char('#'), 0));
    ASSERT_TRUE(DxGridIncrementalSearch(&f.view, QLatin1Char('b'), 0));
    EXPECT_EQ(f.Current(), QStringLiteral("Bravo"));
    EXPECT_FALSE(DxGridIncrementalSearch(&f.view, QLatin1Char('z'), 0));
    const QModelIndex alpha = f.model.item(0)->child(0)->index();
    EXPECT_EQ(DxNodeValueAsInt(alpha, 1), 12);
    EXPECT_EQ(DxNodeValueAsInt(alpha.sibling(1, 0), 1), 0);
    EXPECT_EQ(DxNodeValueAsString(alpha, 0), QStringLiteral("alpha"));
    EXPECT_EQ(DxNodeValueAsDateTime(f.model.index(1, 0), 1, -1), 45000.5);
    EXPECT_EQ(DxNodeValueAsDateTime(f.model.index(2, 0), 1, -1), -1);
    EXPECT_EQ(DxNodeValueAsInt(QModelIndex(), 1), 0);
}

TEST(GridTest, FocusFirstAndSelectFocused)
{
    GridFixture f;
    DxGridFocusFirstIfNone(&f.view);
    EXPECT_EQ(f.Current(), QStringLiteral("Group"));
    f.view.selectionModel()->setCurrentIndex(f.model.index(2, 0), QItemSelectionModel::NoUpdate);
    DxGridSelectFocused(&f.view);
    EXPECT_TRUE(f.view.selectionModel()->isRowSelected(2, QModelIndex()));
}

TEST(GridTest, MemoCellDrawsOneTrimmedLine)
{
    QImage a(200, 20, QImage::Format_ARGB32), b(200, 20, QImage::Format_ARGB32);
    bool done = false;
    {
        QPainter p(&a);
        DxGridDrawMemoCell(&p, a.rect(), false, QStringLiteral(" / "), done, QStringLiteral("\r\n one\r\ntwo \r\n"));
    }
    EXPECT_TRUE(done);
    {
        QPainter p(&b);
        DxGridDrawTextCell(&p, b.rect(), false, done, QStringLiteral("one / two"));
    }
    EXPECT_EQ(a, b);
}

TEST(MenuTest, BuildingMenus)
{
    ScriptedPrompter prompter;
    QWidget owner;
    QMenu popup(&owner);
    QList<int> clicked;
    auto onClick = [&](QAction *a) { clicked << a->data().toInt(); };

    QAction *red = TBAddMenuItem(&popup, QStringLiteral("Red Flag"), QStringLiteral("hint"), onClick, 1, 0, true);
    ASSERT_NE(red, nullptr);
    EXPECT_TRUE(red->isChecked());
    EXPECT_EQ(red->toolTip(), QStringLiteral("hint"));
    QAction *sep = TBAddMenuItem(&popup, QStringLiteral("-"), QStringLiteral("ignored"), onClick, 7, 3, true, false);
    ASSERT_NE(sep, nullptr);
    EXPECT_TRUE(sep->isSeparator());
    QAction *sub = TBAddSubmenu(&popup, QStringLiteral("Custom Fields"), QString(), MenuClick(), 0, 129);
    ASSERT_NE(sub, nullptr);
    TBAddMenuItem(sub, QStringLiteral("Inside"), QString(), onClick, 5);
    EXPECT_EQ(popup.actions().size(), 3);
    EXPECT_EQ(sub->menu()->actions().size(), 1);
    EXPECT_FALSE(sub->icon().isNull());
    red->trigger();
    sub->menu()->actions().first()->trigger();
    EXPECT_EQ(clicked, (QList<int>{1, 5}));

    // A plain item holds no items.
    red->setObjectName(QStringLiteral("tbiRed"));
    EXPECT_EQ(TBAddMenuItem(red, QStringLiteral("x"), QString(), onClick, 0), nullptr);
    EXPECT_EQ(TBAddMenuItem(&owner, QStringLiteral("x"), QString(), onClick, 0), nullptr);
    EXPECT_EQ(prompter.messages(), (QStringList{QStringLiteral("control (tbiRed) is not supported"),
                                                QStringLiteral("control is not supported")}));

    QAction *copy = TBCopySubmenu(&popup, QStringLiteral("Copy"), QString(), &popup, 0);
    ASSERT_NE(copy, nullptr);
    // The red item and the separator (the submenus are not copied).
    ASSERT_EQ(copy->menu()->actions().size(), 2);
    copy->menu()->actions().first()->trigger();
    EXPECT_EQ(clicked.last(), 1);

    TBClearMenuItems(&popup);
    EXPECT_TRUE(popup.actions().isEmpty());
}

} // namespace
