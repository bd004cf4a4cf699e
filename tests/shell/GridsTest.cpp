// The message and contact grids as a user works them: sorting by header
// clicks and menus, the column menus and selector, grouping, preview rows,
// the grid keys and the reading pane.

#include "MainViewsFixture.h"
#include "KeptScreenshot.h"
#include "data/MessageRecords.h"
#include "mail/SendingTexts.h"
#include "htmledit/ui/HtmlEditor.h"
#include "platform/IniFile.h"
#include "shell/ui/GridWidgets.h"
#include "respond/ui/AttachmentsFrame.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/MessageViewWindow.h"
#include "shell/ui/MainWindowCommands.h"
#include "ScriptedRecordDialogs.h"
#include "WhenShown.h"
#include "AnswerBox.h"
#include "platform/ui/DialogPrompter.h"
#include "records/RecordDialogs.h"
#include "shared/ui/GridRoutines.h"
#include <QMessageBox>
#include <QHelpEvent>
#include <QToolTip>
#include "shared/ui/ElidedLineEdit.h"
#include <QTimer>
#include <QPointer>
#include <QToolBar>
#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSplitter>
#include <QScrollBar>
#include <QTest>
#include <functional>

namespace {

class GridsTest : public MainViewsTest {
protected:
    void SetUp() override
    {
        MainViewsTest::SetUp();
        W().resize(1000, 600);
        W().show();
    }

    TableGridModel *Model(QTreeView *grid) const { return static_cast<TableGridModel *>(grid->model()); }
    int Column(QTreeView *grid, const char *name) const
    {
        return Model(grid)->ColumnByName(grid->objectName() + QString::fromLatin1(name));
    }
    // The grid's column of texts, top to bottom (records only).
    QStringList Texts(QTreeView *grid, const char *column) const
    {
        QStringList out;
        TableGridModel *m = Model(grid);
        for (int r = 0; r < m->RecordCount(); ++r)
            out << m->CellText(r, Column(grid, column));
        return out;
    }
    // A left click on a column's header, as a user makes it.
    void ClickHeader(QTreeView *grid, int column, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QHeaderView *header = grid->header();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2 - 6,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, mods, at);
    }
    QAction *Action(QObject *owner, const char *name) const
    {
        return owner->findChild<QAction *>(QString::fromLatin1(name));
    }
    // Opens a menu as the menu bar does (its items are built on opening).
    QMenu *Opened(const char *name)
    {
        auto *menu = W().findChild<QMenu *>(QString::fromLatin1(name));
        if (menu)
            Q_EMIT menu->aboutToShow();
        return menu;
    }
    void AddInbox(const char *sender, const char *subject, int status, int minutes)
    {
        FixedClock clock(2024, 3, 5, 12);
        AddMessage(theDataModule->tblInbox, {QString::fromLatin1(sender), QString::fromLatin1(subject), status,
                                    Now() - minutes / 1440.0});
    }
};

TEST_F(GridsTest, HeaderClicksSortOneColumnAndShiftAddsAnother)
{
    AddInbox("bob@example.com", "beta", 0, 50);
    AddInbox("ann@example.com", "Alpha", 0, 40);
    AddInbox("bob@example.com", "alpha", 0, 30);
    AddInbox("ann@example.com", "gamma", 0, 20);
    W().SetCurrentMode(1);
    QTreeView *grid = W().dxgMessages;
    ModelChecks checks(grid->model());
    const int subject = Column(grid, "Subject"), sender = Column(grid, "SenderEmail"), date = Column(grid, "Date");
    // First showing: by date, oldest first.
    EXPECT_EQ(Model(grid)->SortState(date), TableGridModel::SortAscending);
    EXPECT_EQ(Texts(grid, "Subject"), (QStringList{"beta", "Alpha", "alpha", "gamma"}));

    ClickHeader(grid, subject);   // case-insensitive, equal texts in their order
    EXPECT_EQ(Model(grid)->SortState(date), TableGridModel::SortNone);
    EXPECT_EQ(Texts(grid, "Subject"), (QStringList{"Alpha", "alpha", "beta", "gamma"}));
    ClickHeader(grid, subject);
    EXPECT_EQ(Model(grid)->SortState(subject), TableGridModel::SortDescending);
    EXPECT_EQ(Texts(grid, "Subject"), (QStringList{"gamma", "beta", "Alpha", "alpha"}));

    ClickHeader(grid, sender);
    ClickHeader(grid, subject, Qt::ShiftModifier);   // sender, then subject
    EXPECT_EQ(Texts(grid, "SenderEmail"),
              (QStringList{"ann@example.com", "ann@example.com", "bob@example.com", "bob@example.com"}));
    EXPECT_EQ(Texts(grid, "Subject"), (QStringList{"Alpha", "gamma", "alpha", "beta"}));
    ClickHeader(grid, subject, Qt::ShiftModifier);   // the second one turns round
    EXPECT_EQ(Texts(grid, "Subject"), (QStringList{"gamma", "Alpha", "beta", "alpha"}));
    EXPECT_EQ(Model(grid)->SortState(sender), TableGridModel::SortAscending);
    KeepScreenshot(&W(), QStringLiteral("grid-sorted"));

    // The focused record stays focused when the order changes.
    const qint64 focused = Model(grid)->KeyOf(grid->currentIndex());
    ASSERT_GE(focused, 0);
    ClickHeader(grid, date);
    EXPECT_EQ(Model(grid)->KeyOf(grid->currentIndex()), focused);
    EXPECT_EQ(theDataModule->tblInbox->CurrentKey(), focused);

    // The layout keeps the sort states; the Inbox table gets its own order
    // back when the grid shows another table.
    ClickHeader(grid, sender);
    ClickHeader(grid, subject, Qt::ShiftModifier);
    ClickHeader(grid, subject, Qt::ShiftModifier);
    W().SetCurrentMode(3);
    EXPECT_TRUE(theDataModule->tblInbox->IndexFieldNames().isEmpty());
    IniFile ini(W().Host().SettingsFolder(QStringLiteral("GridLayouts.ddt")));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("dxgMessagesInbox_dxgMessagesSenderEmail"), QStringLiteral("Sorted"), -1), 2);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("dxgMessagesInbox_dxgMessagesSubject"), QStringLiteral("Sorted"), -1), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("dxgMessagesInbox_dxgMessagesDate"), QStringLiteral("Sorted"), -1), 0);
    W().SetCurrentMode(1);
    EXPECT_EQ(Texts(grid, "Subject"), (QStringList{"gamma", "Alpha", "beta", "alpha"}));
}

TEST_F(GridsTest, SortingMenuHeaderMenuAndColumnsMenu)
{
    AddInbox("b@example.com", "two", 0, 20);
    AddInbox("a@example.com", "one", 0, 30);
    AddInbox("c@example.com", "three", 0, 10);
    W().SetCurrentMode(1);
    QTreeView *grid = W().dxgMessages;
    TableGridModel *m = Model(grid);
    const int subject = Column(grid, "Subject");

    // "Sort by this field": ascending, then descending, then it stays.
    QHeaderView *header = grid->header();
    Q_EMIT header->customContextMenuRequested(QPoint(header->sectionViewportPosition(subject) + 5, 5));
    ASSERT_TRUE(W().pmHeader->isVisible());
    QAction *sortBy = Action(W().pmHeader, "pukSortDescending");
    ASSERT_NE(sortBy, nullptr);
    EXPECT_FALSE(sortBy->isChecked());
    const int states[] = {TableGridModel::SortAscending, TableGridModel::SortDescending,
                          TableGridModel::SortDescending};
    for (int state : states) {
        sortBy->trigger();
        EXPECT_EQ(m->SortState(subject), state);
    }
    EXPECT_EQ(Texts(grid, "Subject"), (QStringList{"two", "three", "one"}));
    W().pmHeader->hide();

    // The Sorting menu lists the customisable columns with their menu
    // captions and checks the sorted one; "Reversed Sorting" turns it round.
    QMenu *sorting = Opened("mkSorting");
    ASSERT_NE(sorting, nullptr);
    QStringList captions;
    for (QAction *a : sorting->actions())
        if (!a->isSeparator())
            captions << a->text();
    EXPECT_EQ(captions, (QStringList{"Status", "Attachments", "Importance", "Received", "From Name", "From", "To",
                                     "Subject", "Size", "Profile", "Due Date", "Flag", "Reversed Sorting"}));
    QAction *reversed = Action(sorting, "mkReversedSorting");
    EXPECT_TRUE(reversed->isChecked());
    reversed->trigger();
    EXPECT_EQ(m->SortState(subject), TableGridModel::SortAscending);
    EXPECT_EQ(Texts(grid, "Subject"), (QStringList{"one", "three", "two"}));
    Action(Opened("mkSorting"), "mkSortdxgMessagesSenderEmail")->trigger();
    EXPECT_EQ(Texts(grid, "SenderEmail"), (QStringList{"a@example.com", "b@example.com", "c@example.com"}));
    EXPECT_EQ(m->SortState(subject), TableGridModel::SortNone);
    // With nothing sorted "Reversed Sorting" does nothing.
    m->SetSortColumns({});
    reversed = Action(Opened("mkSorting"), "mkReversedSorting");
    EXPECT_FALSE(reversed->isChecked());
    reversed->trigger();
    EXPECT_TRUE(m->SortColumns().isEmpty());

    // Columns menu: toggles visibility; in the Outbox the due date is not listed.
    QAction *size = Action(Opened("tbiColumns"), "tbiColumndxgMessagesMessageSize");
    ASSERT_NE(size, nullptr);
    EXPECT_FALSE(size->isChecked());
    size->trigger();
    EXPECT_FALSE(header->isSectionHidden(Column(grid, "MessageSize")));
    EXPECT_NE(Action(Opened("tbiColumns"), "tbiColumndxgMessagesPendingDueDate"), nullptr);
    W().SetCurrentMode(3);
    EXPECT_EQ(Action(Opened("tbiColumns"), "tbiColumndxgMessagesPendingDueDate"), nullptr);
    W().SetCurrentMode(1);

    // "Remove This Column" hides it; the column selector lists it and shows
    // it again.
    Q_EMIT header->customContextMenuRequested(QPoint(header->sectionViewportPosition(subject) + 5, 5));
    W().pmHeader->hide();
    Action(W().pmHeader, "pukRemoveThisColumn")->trigger();
    EXPECT_TRUE(header->isSectionHidden(subject));
    Action(W().pmHeader, "pukColumnSelector")->trigger();
    ASSERT_NE(W().ColumnSelector, nullptr);
    EXPECT_TRUE(W().ColumnSelector->isVisible());
    QListWidget *list = W().ColumnSelector->List();
    const QList<QListWidgetItem *> found = list->findItems(QStringLiteral("Subject"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(list->findItems(QStringLiteral("Due Date"), Qt::MatchExactly).size() == 1);
    KeepScreenshot(W().ColumnSelector, QStringLiteral("column-selector"));
    list->setCurrentItem(found.first());
    W().ColumnSelector->ShowCurrent();
    EXPECT_FALSE(header->isSectionHidden(subject));
    EXPECT_TRUE(list->findItems(QStringLiteral("Subject"), Qt::MatchExactly).isEmpty());
    Action(W().pmHeader, "pukColumnSelector")->trigger();   // a second use closes it
    EXPECT_FALSE(W().ColumnSelector->isVisible());
}

TEST_F(GridsTest, GroupingByColumnsShowsGroupRowsAndUngroupingRemovesThem)
{
    AddInbox("bob@example.com", "b1", 0, 50);
    AddInbox("ann@example.com", "a1", 1, 40);
    AddInbox("BOB@example.com", "b2", 1, 30);
    AddInbox("ann@example.com", "a2", 0, 20);
    AddInbox("cid@example.com", "c1", 0, 10);
    W().SetCurrentMode(1);
    QTreeView *grid = W().dxgMessages;
    TableGridModel *m = Model(grid);
    ModelChecks checks(m);
    EXPECT_FALSE(W().dxgMessagesGroupPanel->isVisibleTo(&W()));
    Action(W().mnuView, "mkShowGroupPanel")->trigger();
    EXPECT_TRUE(W().GetShowGroupPanel());
    EXPECT_TRUE(W().dxgMessagesGroupPanel->isVisibleTo(&W()));
    EXPECT_TRUE(W().dxgRespondentsGroupPanel->isVisibleTo(W().dxgRespondentsGroupPanel->parentWidget()));

    // A header dropped on the strip groups by that column (sender: its
    // case-insensitive values).
    Q_EMIT W().dxgMessagesGroupPanel->GroupRequested(Column(grid, "SenderEmail"));
    ASSERT_EQ(m->GroupColumns(), QVector<int>{Column(grid, "SenderEmail")});
    ASSERT_EQ(m->rowCount(), 3);
    const QModelIndex ann = m->index(0, 0);
    EXPECT_TRUE(m->IsGroupRow(ann));
    EXPECT_EQ(ann.data().toString(), QStringLiteral("From: ann@example.com"));
    EXPECT_EQ(m->GroupRecordCount(ann), 2);
    EXPECT_EQ(m->GroupRecordCount(m->index(1, 0)), 2);
    ASSERT_EQ(m->rowCount(ann), 2);
    EXPECT_EQ(m->index(0, Column(grid, "Subject"), ann).data().toString(), QStringLiteral("a1"));
    EXPECT_EQ(m->index(1, Column(grid, "Subject"), ann).data().toString(), QStringLiteral("a2"));
    const QModelIndex bob = m->index(1, 0);
    EXPECT_EQ(m->index(1, Column(grid, "Subject"), bob).data().toString(), QStringLiteral("b2"));
    // Group rows are not records: they cannot be selected and have no key.
    EXPECT_FALSE(m->flags(ann) & Qt::ItemIsSelectable);
    EXPECT_EQ(m->KeyOf(ann), -1);
    // Records and grid places map both ways.
    for (int record = 0; record < m->RecordCount(); ++record)
        EXPECT_EQ(m->RecordOf(m->IndexOfRecord(record)), record);

    // A second level; sorting the grouped column turns the groups round.
    m->GroupBy(Column(grid, "Glyph"));
    ASSERT_EQ(m->rowCount(ann), 2);
    EXPECT_TRUE(m->IsGroupRow(m->index(0, 0, ann)));
    EXPECT_EQ(m->index(0, 0, ann).data().toString(), QStringLiteral("Status: 0"));
    m->SetSortState(Column(grid, "SenderEmail"), TableGridModel::SortDescending, false);
    EXPECT_EQ(m->index(0, 0).data().toString(), QStringLiteral("From: cid@example.com"));
    grid->expandAll();
    KeepScreenshot(&W(), QStringLiteral("grid-grouped"));

    // The layout stores the levels and brings them back.
    W().SetCurrentMode(3);
    IniFile ini(W().Host().SettingsFolder(QStringLiteral("GridLayouts.ddt")));
    ASSERT_TRUE(ini.Load());
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("dxgMessagesInbox_dxgMessagesSenderEmail"), QStringLiteral("GroupIndex"), -9), 0);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("dxgMessagesInbox_dxgMessagesGlyph"), QStringLiteral("GroupIndex"), -9), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("dxgMessagesInbox_dxgMessagesSubject"), QStringLiteral("GroupIndex"), -9), -1);
    EXPECT_TRUE(m->GroupColumns().isEmpty());
    W().SetCurrentMode(1);
    EXPECT_EQ(m->GroupColumns(), (QVector<int>{Column(grid, "SenderEmail"), Column(grid, "Glyph")}));

    // Turning grouping off ungroups both grids.
    W().SetCurrentMode(5);
    Model(W().dxgRespondents)->GroupBy(1);
    W().SetCurrentMode(1);
    Action(W().mnuView, "mkShowGroupPanel")->trigger();
    EXPECT_FALSE(W().GetShowGroupPanel());
    EXPECT_TRUE(m->GroupColumns().isEmpty());
    EXPECT_TRUE(Model(W().dxgRespondents)->GroupColumns().isEmpty());
    EXPECT_EQ(m->rowCount(), 5);
}

TEST_F(GridsTest, PreviewRowsShowTheBodyStartUnderEachRow)
{
    AddInbox("a@example.com", "unread", 0, 20);
    theDataModule->tblInbox->Edit();
    theDataModule->tblInbox->FieldByName(QStringLiteral("PlainTextBody")).SetAsString(QStringLiteral("\r\n  Hello there,\r\nsecond line") + QString(1200, QLatin1Char('x')));
    theDataModule->tblInbox->Post();
    AddInbox("b@example.com", "read", 1, 10);
    theDataModule->tblInbox->Edit();
    theDataModule->tblInbox->FieldByName(QStringLiteral("PlainTextBody")).SetAsString(QStringLiteral("Read body"));
    theDataModule->tblInbox->Post();
    Options().InboxAutoPreview = false;
    W().SetCurrentMode(1);
    QTreeView *grid = W().dxgMessages;
    TableGridModel *m = Model(grid);
    const int plainHeight = grid->visualRect(m->index(0, 0)).height();
    EXPECT_TRUE(m->index(0, 0).data(TableGridModel::PreviewRole).toString().isEmpty());

    Q_EMIT W().mnuView->aboutToShow();
    QAction *preview = Action(W().mnuView, "tbiAutoPreview");
    ASSERT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->isChecked());
    preview->trigger();
    EXPECT_TRUE(W().GetAutoPreview());
    EXPECT_TRUE(Options().InboxAutoPreview);
    const QString text = m->index(0, 0).data(TableGridModel::PreviewRole).toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Hello there,\r\nsecond line")));
    EXPECT_EQ(text.size(), TableGridModel::PreviewMaxChars);
    // Only unread messages are previewed unless the option says otherwise.
    EXPECT_TRUE(m->index(1, 0).data(TableGridModel::PreviewRole).toString().isEmpty());
    Options().chkAutoPreviewOnlyUnread = false;
    EXPECT_EQ(m->index(1, 0).data(TableGridModel::PreviewRole).toString(), QStringLiteral("Read body"));
    QApplication::processEvents();
    EXPECT_GT(grid->visualRect(m->index(0, 0)).height(), plainHeight + 2 * grid->fontMetrics().height());
    KeepScreenshot(&W(), QStringLiteral("grid-preview"));

    // Each view keeps its own choice; the Outbox starts without previews.
    W().SetCurrentMode(3);
    EXPECT_FALSE(W().GetAutoPreview());
    W().SetCurrentMode(1);
    EXPECT_TRUE(W().GetAutoPreview());
}

TEST_F(GridsTest, PreviewRowsTakeTheLinesTheirTextNeedsUpToThree)
{
    const auto add = [this](const char *subject, int status, int minutes, const QString &body) {
        AddInbox("a@example.com", subject, status, minutes);
        theDataModule->tblInbox->Edit();
        theDataModule->tblInbox->FieldByName(QStringLiteral("PlainTextBody")).SetAsString(body);
        theDataModule->tblInbox->Post();
    };
    QString words;
    for (int i = 0; i < 200; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    // In date order, the oldest first.
    add("short", 0, 60, QStringLiteral("Short note"));
    add("two lines", 0, 50, QStringLiteral("\r\n one\r\ntwo"));
    add("long", 0, 40, words);
    add("blank", 0, 30, QStringLiteral("\r\n  \r\n"));
    add("read", 1, 20, QStringLiteral("Read body"));
    add("sentence", 0, 10, QStringLiteral("A sentence that fits on one line of a wide grid but not of a narrow one."));
    Options().InboxAutoPreview = true;
    Options().chkAutoPreviewOnlyUnread = true;
    W().SetCurrentMode(1);
    auto *grid = qobject_cast<GroupingGridView *>(W().dxgMessages);
    ASSERT_NE(grid, nullptr);
    TableGridModel *m = Model(grid);
    ASSERT_EQ(m->RecordCount(), 6);
    QApplication::processEvents();
    const int cell = grid->CellHeight(), spacing = grid->fontMetrics().lineSpacing();
    const auto height = [&](int row) { return grid->visualRect(m->index(row, Column(grid, "Subject"))).height(); };
    const auto withLines = [&](int lines) { return cell + (lines > 0 ? lines * spacing + 2 : 0); };
    EXPECT_EQ(height(0), withLines(1));
    EXPECT_EQ(height(1), withLines(2));
    EXPECT_EQ(height(2), withLines(TableGridModel::PreviewLines));
    EXPECT_EQ(height(3), withLines(0));   // nothing to show
    EXPECT_EQ(height(4), withLines(0));   // read, and only unread messages are previewed
    EXPECT_EQ(height(5), withLines(1));

    // The preview text is drawn in the rows' preview lines, not over their cells.
    const QImage image = grid->viewport()->grab().toImage();
    const auto previewInk = [&](int row, bool cells) {
        const QRect r = grid->visualRect(m->index(row, 0));
        int ink = 0;
        for (int y = cells ? r.top() : r.top() + cell; y <= (cells ? r.top() + cell - 1 : r.bottom()); ++y)
            for (int x = 0; x < image.width() && y < image.height(); ++x)
                ink += image.pixelColor(x, y) == QColor(0, 0, 160) ? 1 : 0;
        return ink;
    };
    // (The first row is selected: its text is in the selection's colours.)
    EXPECT_GT(previewInk(1, false), 0);
    EXPECT_GT(previewInk(2, false), 0);
    EXPECT_EQ(previewInk(1, true), 0);
    EXPECT_EQ(previewInk(2, true), 0);
    KeepScreenshot(&W(), QStringLiteral("grid-preview-lines"));

    // A text that just fits the grid's width takes one line; a narrower grid
    // wraps the texts anew, and the long one stays at three lines.
    const QFontMetrics metrics = grid->fontMetrics();
    QString fits = QStringLiteral("fits");
    while (metrics.horizontalAdvance(fits + QStringLiteral(" wide")) < grid->viewport()->width() - 40)
        fits += QStringLiteral(" wide");
    ASSERT_TRUE(theDataModule->tblInbox->Locate(QStringLiteral("Subject"), QStringLiteral("sentence")));
    theDataModule->tblInbox->Edit();
    theDataModule->tblInbox->FieldByName(QStringLiteral("PlainTextBody")).SetAsString(fits);
    theDataModule->tblInbox->Post();
    m->Refresh();
    QApplication::processEvents();
    EXPECT_EQ(height(5), withLines(1));
    W().resize(600, 600);
    QApplication::processEvents();
    ASSERT_LT(grid->viewport()->width(), metrics.horizontalAdvance(fits));
    EXPECT_GT(height(5), withLines(1));
    EXPECT_LE(height(5), withLines(TableGridModel::PreviewLines));
    EXPECT_EQ(height(2), withLines(TableGridModel::PreviewLines));
    EXPECT_EQ(height(0), withLines(1));

    // Previewing read messages too gives the read row its line.
    Options().chkAutoPreviewOnlyUnread = false;
    m->Refresh();
    QApplication::processEvents();
    EXPECT_EQ(height(4), withLines(1));
}

TEST_F(GridsTest, GridKeysMoveSearchSelectAndSwallowTheGridsOwnCopy)
{
    for (const char *s : {"delta", "alpha", "charlie", "bravo"})
        AddInbox("x@example.com", s, 1, 100 - int(qstrlen(s)));
    W().SetCurrentMode(1);
    QTreeView *grid = W().dxgMessages;
    TableGridModel *m = Model(grid);
    grid->setFocus();
    const int last = m->RecordCount() - 1;
    auto focusedSubject = [&] { return m->CellText(m->RecordOf(grid->currentIndex()), Column(grid, "Subject")); };

    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(m->RecordOf(grid->currentIndex()), last);
    QTest::keyClick(grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(m->RecordOf(grid->currentIndex()), 0);

    // Typing a letter finds the first record whose focused column starts with it.
    grid->setCurrentIndex(m->IndexOfRecord(0, Column(grid, "Subject")));
    QTest::keyClick(grid, Qt::Key_C);
    EXPECT_EQ(focusedSubject(), QStringLiteral("charlie"));
    QTest::keyClick(grid, Qt::Key_B);
    EXPECT_EQ(focusedSubject(), QStringLiteral("bravo"));
    QTest::keyClick(grid, Qt::Key_Z);   // nothing starts with it: the focus stays
    EXPECT_EQ(focusedSubject(), QStringLiteral("bravo"));

    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(W().SelectedCount(), 4);

    // Ctrl+C copies the selected records' addresses, one a line; the grid's
    // own copy of the cell text never runs.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.split(QLatin1Char('\n')).size(), 4) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("@example.com"))) << copied.toStdString();
    EXPECT_FALSE(copied.contains(focusedSubject())) << copied.toStdString();
}

// A shortcut is the keys held when its key went down: the user who lets go
// of Ctrl a moment before the letter (X11 may report the two in that order
// even when they go up together) still pressed Ctrl+letter. Each of the
// window's shortcuts pressed in the grid acts the same either way.
TEST_F(GridsTest, GridShortcutsActTheSameWhicheverKeyIsLetGoOfFirst)
{
    for (const char *s : {"delta", "alpha", "charlie", "bravo"})
        AddInbox("x@example.com", s, 1, 100 - int(qstrlen(s)));
    QTreeView *grid = W().dxgMessages;
    struct Case {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::function<bool()> acted;
    };
    const auto focusedRecord = [&] { return Model(grid)->RecordOf(grid->currentIndex()); };
    const QList<Case> cases = {
        {"Ctrl+A selects every row", Qt::Key_A, Qt::ControlModifier, [&] { return W().SelectedCount() == 4; }},
        {"Ctrl+End goes to the last row", Qt::Key_End, Qt::ControlModifier, [&] { return focusedRecord() == 3; }},
        {"Ctrl+D asks before deleting", Qt::Key_D, Qt::ControlModifier,
         [&] { return prompter.messages().size() == 1 && W().SelectedCount() == 1; }},
        {"Ctrl+Shift+O shows the Outbox", Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier,
         [&] { return W().GetCurrentMode() == 3; }},
    };
    for (const Case &c : cases)
        for (const bool modifiersFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (modifiersFirst ? ", modifiers let go of first" : ""));
            W().SetCurrentMode(1);
            grid->setFocus();
            DxGridSelectNode(grid, Model(grid)->IndexOfRecord(1, Column(grid, "Subject")));
            ASSERT_EQ(W().SelectedCount(), 1);
            prompter.clear();
            prompter.answer(mrNo);
            QTest::keyPress(grid, c.key, c.modifiers);
            QTest::keyRelease(grid, c.key, modifiersFirst ? Qt::NoModifier : c.modifiers);
            QApplication::processEvents();
            EXPECT_TRUE(c.acted()) << "selected " << W().SelectedCount() << ", focused " << focusedRecord()
                                   << ", mode " << W().GetCurrentMode() << ", boxes "
                                   << prompter.messages().join(QLatin1Char('|')).toStdString();
        }
}

// With the widths the user set, a Subject wider than the grid: a click on it
// (first, middle, last row; a wide and a narrow cell) selects that row and
// leaves the columns where they were. Keys that move to a cell out of view
// still bring it into view.
TEST_F(GridsTest, AClickSelectsWithoutScrollingSideways)
{
    Options().AutoResizeColumnsToFit = false;
    for (const char *s : {"one", "two", "three"})
        AddInbox("x@example.com", s, 1, 100 - int(qstrlen(s)));
    W().SetCurrentMode(1);
    W().SetAutoSizeColumns(false);
    W().SetReadingPane(1);   // the message clicked is read there
    QTreeView *grid = W().dxgMessages;
    QApplication::processEvents();
    const int subject = Column(grid, "Subject");
    grid->header()->resizeSection(subject, grid->viewport()->width() * 2);
    QApplication::processEvents();
    QScrollBar *sideways = grid->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0);
    for (const int column : {subject, Column(grid, "Date")})
        for (const int record : {0, 1, 2}) {
            SCOPED_TRACE("record " + std::to_string(record) + ", column " + std::to_string(column));
            sideways->setValue(0);
            const QRect cell = grid->visualRect(Model(grid)->IndexOfRecord(record, column));
            const QPoint at(qMin(cell.center().x(), grid->viewport()->width() - 10), cell.center().y());
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QApplication::processEvents();
            EXPECT_EQ(Model(grid)->RecordOf(grid->currentIndex()), record);
            EXPECT_EQ(W().SelectedCount(), 1);
            EXPECT_EQ(sideways->value(), 0) << "cell " << cell.left() << "-" << cell.right() << " of "
                                            << grid->viewport()->width() << ", clicked at " << at.x();
            // What follows the click (the reading pane, a refresh) brings the
            // focused cell into view: it is in view already.
            grid->scrollTo(grid->currentIndex());
            EXPECT_EQ(sideways->value(), 0);
        }
    // A cell wholly out of view is scrolled to.
    sideways->setValue(sideways->maximum());
    grid->scrollTo(Model(grid)->IndexOfRecord(0, Column(grid, "Date")));
    EXPECT_EQ(sideways->value(), grid->header()->sectionPosition(Column(grid, "Date")));
}

// With the automatic widths the columns fill the grid's width exactly as the
// reading pane comes and goes (right, bottom, off, from one to another): no
// column runs past the grid's right edge, none leaves a gap, and the Subject
// keeps a share of the width.
TEST_F(GridsTest, AutomaticWidthsFollowTheReadingPane)
{
    AddInbox("ann@example.com", "Where is my order? It was due last Monday", 0, 30);
    AddInbox("bob@example.com", "Invoice", 0, 20);
    W().Host().Settings().State().StartUpComplete = true;
    W().SetCurrentMode(MainWindow::mmInbox);
    W().SetAutoSizeColumns(true);
    QTreeView *grid = W().dxgMessages;
    QHeaderView *header = grid->header();
    const int subject = Column(grid, "Subject");
    ASSERT_GE(subject, 0);
    const auto fits = [&] { return header->length() == grid->viewport()->width(); };
    ASSERT_TRUE(WaitFor(fits)) << header->length() << " of " << grid->viewport()->width();
    const int fullWidth = grid->viewport()->width();
    const struct {
        const char *item;
        bool narrower;   // than the grid without a pane
    } steps[] = {{"tbiReadingPaneRight", true},  {"tbiReadingPaneOff", false}, {"tbiReadingPaneBottom", false},
                 {"tbiReadingPaneRight", true}, {"tbiReadingPaneBottom", false}, {"tbiReadingPaneOff", false}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.item);
        Opened("mnuView");
        QAction *item = Action(&W(), step.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        ASSERT_EQ(W().pnlMessagePreview->isVisible(), QLatin1String(step.item) != QLatin1String("tbiReadingPaneOff"));
        // The window lays itself out anew, then the columns follow.
        EXPECT_TRUE(WaitFor([&] { return (grid->viewport()->width() < fullWidth) == step.narrower && fits(); }))
            << "columns " << header->length() << " wide in a grid of " << grid->viewport()->width() << " (without the pane "
            << fullWidth << ")";
        // A pane that comes up has its size: the message is there to read.
        if (W().pnlMessagePreview->isVisible()) {
            EXPECT_GE(W().splPreview->orientation() == Qt::Horizontal ? W().pnlMessagePreview->width()
                                                                       : W().pnlMessagePreview->height(),
                      80);
        }
        EXPECT_LE(header->sectionViewportPosition(subject) + header->sectionSize(subject), grid->viewport()->width());
        EXPECT_GT(header->sectionSize(subject), 60);
        EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);
        if (QLatin1String(step.item) == QLatin1String("tbiReadingPaneRight"))
            KeepScreenshot(&W(), QStringLiteral("main_reading_pane_right_automatic_widths"));
    }
}

TEST_F(GridsTest, ReadingPaneShowsTheHtmlMessageReadOnlyAndReadsIt)
{
    AddInbox("ann@example.com", "Plain one", 1, 30);
    AddInbox("bob@example.com", "Styled one", 0, 20);
    Table *t = theDataModule->tblInbox;
    t->Edit();
    t->FieldByName(QStringLiteral("HTMLFormat")).SetAsBoolean(true);
    t->FieldByName(QStringLiteral("Body")).SetAsString(
        QStringLiteral("<html><body><p>Dear <b>support</b>,</p><p>my order is late.</p></body></html>"));
    t->FieldByName(QStringLiteral("SenderFullName")).SetAsString(QStringLiteral("Bob Jones"));
    t->FieldByName(QStringLiteral("CCRecipients")).SetAsString(QStringLiteral("carl@example.com\r\ndora@example.com"));
    t->Post();
    const qint64 styled = t->CurrentKey();
    W().Host().Settings().State().StartUpComplete = true;
    W().SetCurrentMode(1);
    W().SetReadingPane(2);
    QTreeView *grid = W().dxgMessages;
    TableGridModel *m = Model(grid);
    ReadOnlyMessageView *view = W().PreviewView;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(W().splPreview->orientation(), Qt::Vertical);
    EXPECT_FALSE(view->Message().HTMLFormat);
    // The reading pane leaves out the attachment list.
    EXPECT_FALSE(view->Editor->Attachments->AttachmentsEnabled());
    EXPECT_EQ(view->edtSubject->text(), QStringLiteral("Plain one"));
    EXPECT_FALSE(view->edtCcRecipients->isVisibleTo(view));

    grid->setCurrentIndex(m->IndexOfKey(styled));
    EXPECT_EQ(view->MessageIndex(), styled);
    EXPECT_TRUE(view->Message().HTMLFormat);
    EXPECT_EQ(view->edtSender->text(), QStringLiteral("Bob Jones <bob@example.com>"));
    EXPECT_EQ(view->edtCcRecipients->text(), QStringLiteral("carl@example.com, dora@example.com"));
    EXPECT_TRUE(view->edtCcRecipients->isVisibleTo(view));
    HtmlEditor *html = view->Editor->HTMLEditor;
    // The HTML control shows the body once it is ready, in browse mode.
    for (int i = 0; i < 200 && (!view->Editor->IsHTMLEditorReady() ||
                                !html->GetBodySource().contains(QStringLiteral("order is late")));
         ++i)
        QTest::qWait(50);
    EXPECT_TRUE(html->BrowseMode());
    EXPECT_TRUE(html->GetBodySource().contains(QStringLiteral("<b>support</b>")));
    // Showing the unread message read it; the grid keeps it focused.
    EXPECT_EQ(theDataModule->DBVdr().SelectValue(QStringLiteral("SELECT Status FROM Inbox WHERE \"Index\"=?"), {styled}).toInt(), 1);
    EXPECT_EQ(m->KeyOf(grid->currentIndex()), styled);
    EXPECT_EQ(W().trvMode->topLevelItem(0)->child(0)->text(0), QStringLiteral("Inbox"));
    KeepScreenshot(&W(), QStringLiteral("reading-pane-html"));
}

// A message box closes on the press of the key that answers it; the release
// of that key then comes to the grid that has the focus again. The grid does
// not take it for its own Enter (nor the window for its Ctrl+Enter); Enter
// pressed on the grid still opens the row.
TEST_F(GridsTest, TheKeyThatAnswersABoxDoesNotReachTheGridBehindIt)
{
    AddInbox("ann@example.com", "inbox one", 1, 30);
    AddMessage(theDataModule->tblInbox, {QStringLiteral("bob@example.com"), QStringLiteral("pending one"), 3,
                                         Now() - 1, Now() - 0.5});
    AddMessage(theDataModule->tblHistory, {QStringLiteral("carl@example.com"), QStringLiteral("history one")});
    for (const char *email : {"dora@example.com", "emil@example.com"}) {
        Table *c = theDataModule->tblContacts;
        c->Append();
        c->FieldByName(QStringLiteral("Email")).SetAsString(QString::fromLatin1(email));
        c->FieldByName(QStringLiteral("RecordDate")).SetAsDateTime(Now());
        c->Post();
    }
    Options().SetRespondOnDoubleClick(false);   // Enter views the message
    ScriptedRecordDialogs records;
    ScopedService<RecordDialogs> recordsService{&ProgramServices::recordDialogs, &records};
    int contactsOpened = 0;
    records.ContactRecordDialog = [&contactsOpened](bool, const SmtpAddress &) {
        ++contactsOpened;
        return false;
    };
    // Modal windows a stray key opens are noted and closed.
    QStringList modalsOpened;
    QTimer modalWatch;
    modalWatch.setInterval(10);
    QObject::connect(&modalWatch, &QTimer::timeout, [&modalsOpened] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal && !qobject_cast<QMessageBox *>(modal)) {
            modalsOpened << QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    DialogPrompter realBoxes;
    ScopedService<Prompter> boxes{&ProgramServices::prompter, &realBoxes};
    auto opened = [&] { return int(OpenMessageViews().size()) + contactsOpened; };
    // The box, answered as a keyboard answers it: the press goes to the box,
    // the release to the control that has the focus once it has closed.
    auto answerBoxWith = [&](Qt::KeyboardModifiers mods) {
        WhenShown<QMessageBox>([mods](QMessageBox &box) { PressKeyInBox(box, Qt::Key_Return, mods); });
        Services().prompter->Message(QStringLiteral("1 contact was imported into your database."),
                                     MsgKind::Information, mbOK);
        QWidget *focused = QApplication::focusWidget();
        QTest::keyRelease(focused ? focused : W().GetCurrentGrid(), Qt::Key_Return, mods);
    };

    const struct {
        int mode;
        const char *view;
    } views[] = {{MainWindow::mmInbox, "Inbox"},
                 {MainWindow::mmPending, "Pending"},
                 {MainWindow::mmHistory, "Mail History"},
                 {MainWindow::mmContacts, "Contacts"}};
    for (const auto &v : views) {
        SCOPED_TRACE(v.view);
        W().SetCurrentMode(v.mode);
        auto *grid = static_cast<QTreeView *>(W().GetCurrentGrid());
        ASSERT_TRUE(grid);
        ASSERT_GE(grid->model()->rowCount(), 1);
        W().activateWindow();
        grid->setFocus();
        DxGridSelectNode(grid, grid->model()->index(0, 0));
        ASSERT_EQ(W().SelectedCount(), 1);

        answerBoxWith(Qt::NoModifier);
        EXPECT_EQ(opened(), 0) << "the box's Enter opened the row";

        // Enter on the grid opens the row.
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_EQ(opened(), 1);
        for (MessageViewWindow *view : OpenMessageViews())
            delete view;
        contactsOpened = 0;
    }

    // Ctrl+Enter answers the box too; its release does not set a field of
    // the selected contacts.
    modalWatch.start();
    W().dxgRespondents->selectAll();
    ASSERT_EQ(W().SelectedCount(), 2);
    W().Commands().UpdateToolbarButtons();
    answerBoxWith(Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_TRUE(modalsOpened.isEmpty()) << modalsOpened.join(QLatin1Char(' ')).toStdString();
    // Pressed on the grid it does.
    QTest::keyClick(W().dxgRespondents, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(modalsOpened, QStringList{QStringLiteral("ContactFieldSetDialog")});
}

// The reading pane at the right at its default size: a sender or a To line
// too long for its row ends in "..." and shows whole as its tool tip; a
// wider pane shows them whole.
TEST_F(GridsTest, TheReadingPaneHeaderEndsATextThatDoesNotFitInAnEllipsis)
{
    MessageRow row(QStringLiteral("mkim@example.com"), QStringLiteral("Where is my order?"), 1);
    row.senderName = QStringLiteral("Mark Kim");
    row.to = QStringLiteral("Customer Support <support@example.com>");
    AddMessage(theDataModule->tblInbox, row);
    W().Host().Settings().State().StartUpComplete = true;
    W().SetCurrentMode(MainWindow::mmInbox);
    W().SetReadingPane(1);
    QApplication::processEvents();
    ReadOnlyMessageView *view = W().PreviewView;
    ASSERT_TRUE(view);
    ASSERT_TRUE(W().pnlMessagePreview->isVisible());
    EXPECT_EQ(W().pnlMessagePreview->width(), Options().ReadingPaneSizeX);
    auto *sender = qobject_cast<ElidedLineEdit *>(view->edtSender);
    auto *to = qobject_cast<ElidedLineEdit *>(view->edtToRecipients);
    ASSERT_TRUE(sender && to);
    EXPECT_EQ(sender->text(), QStringLiteral("Mark Kim <mkim@example.com>"));
    EXPECT_EQ(to->text(), QStringLiteral("Customer Support <support@example.com>"));
    for (ElidedLineEdit *edit : {sender, to}) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_TRUE(edit->IsElided());
        EXPECT_TRUE(edit->ShownText().endsWith(QChar(0x2026))) << edit->ShownText().toStdString();
        QToolTip::hideText();
        const QPoint at = edit->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, edit->mapToGlobal(at));
        QApplication::sendEvent(edit, &help);
        EXPECT_EQ(QToolTip::text(), edit->text());
    }
    QToolTip::hideText();
    KeepScreenshot(&W(), QStringLiteral("reading-pane-right-default"));

    // A pane wide enough shows both whole.
    W().splPreview->setSizes({300, 700});
    QApplication::processEvents();
    EXPECT_FALSE(sender->IsElided());
    EXPECT_FALSE(to->IsElided());
    KeepScreenshot(&W(), QStringLiteral("reading-pane-right-wide"));
}

// "View Message" on a grid row opens the View Message window, or brings
// forward the one already showing the message; the window steps through the
// grid's rows and closes past the last; deleting the message closes it.
TEST_F(GridsTest, ViewMessageOpensOneWindowPerMessageAndStepsThroughTheGrid)
{
    AddInbox("ann@example.com", "first", 1, 30);
    AddInbox("bob@example.com", "second", 1, 20);
    AddInbox("carl@example.com", "third", 1, 10);
    W().SetCurrentMode(1);
    QTreeView *grid = W().dxgMessages;
    TableGridModel *m = Model(grid);
    grid->setCurrentIndex(m->index(0, 0));
    const qint64 firstKey = m->KeyOf(grid->currentIndex());
    W().Commands().tbiViewItemClick();
    ASSERT_EQ(OpenMessageViews().size(), 1);
    QPointer<MessageViewWindow> view = OpenMessageViews().first();
    EXPECT_EQ(view->GetMessageTable(), theDataModule->tblInbox);
    EXPECT_EQ(view->GetMessageIndex(), firstKey);
    EXPECT_EQ(view->windowTitle(), m->CellText(0, Column(grid, "Subject")));
    EXPECT_FALSE(view->tbiPrevious->isEnabled());
    EXPECT_TRUE(view->tbiNext->isEnabled());
    // Asking again brings the same window forward.
    W().Commands().tbiViewItemClick();
    EXPECT_EQ(OpenMessageViews().size(), 1);
    KeepScreenshot(view, QStringLiteral("view-message-from-grid"));

    // Next follows the grid's focus.
    view->tbiNext->trigger();
    EXPECT_EQ(m->KeyOf(grid->currentIndex()), m->KeyOfRow(1));
    EXPECT_EQ(view->GetMessageIndex(), m->KeyOfRow(1));
    EXPECT_EQ(view->windowTitle(), m->CellText(1, Column(grid, "Subject")));
    view->tbiNext->trigger();
    EXPECT_FALSE(view->tbiNext->isEnabled());
    const qint64 lastKey = view->GetMessageIndex();
    EXPECT_EQ(lastKey, m->KeyOfRow(2));
    // Deleting the message from the main window closes its window.
    Options().ConfirmSingleItemDeletion = false;
    W().Commands().mkDeleteClick();
    EXPECT_EQ(theDataModule->DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox WHERE \"Index\"=?"), {lastKey}).toInt(), 0)
        << prompter.messages().join('|').toStdString();
    EXPECT_TRUE(OpenMessageViews().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 60000));

    // Next on the grid's last row closes the window.
    grid->setCurrentIndex(m->index(m->rowCount() - 1, 0));
    W().Commands().tbiViewItemClick();
    ASSERT_EQ(OpenMessageViews().size(), 1);
    view = OpenMessageViews().first();
    EXPECT_FALSE(view->tbiNext->isEnabled());
    view->NavigateClick(true);
    EXPECT_TRUE(OpenMessageViews().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.isNull(); }, 60000));
}

// An Outbox message whose send failed tells why over its whole row, and its
// icon tells one that waits for its next attempt from one refused for good.
// While sending is paused no timer tries it: the row says it waits for Send
// Messages. The date column is headed for what it holds, the time the
// message was queued.
TEST_F(GridsTest, AnOutboxMessageThatFailedTellsWhyInItsRowsTooltip)
{
    const QString deferred = QStringLiteral("The SMTP server mail.example.com refused the sender: 450 4.7.1 Try "
                                            "again later (next attempt after 3/5/2024 12:01:00 PM)");
    const QString refused = QStringLiteral("The SMTP server mail.example.com refused the recipient: 550 No such user "
                                           "(not tried again until the message is edited or queued anew)");
    const auto addFailed = [](const char *subject, const QString &error) {
        AddMessage(theDataModule->tblOutbox, {QStringLiteral("a@example.com"), QLatin1String(subject), 9, 45356.5},
                   QStringLiteral("SendAttempts"), 1);
        theDataModule->tblOutbox->Edit();
        theDataModule->tblOutbox->FieldByName(QStringLiteral("LastError")).SetAsString(error);
        theDataModule->tblOutbox->Post();
    };
    addFailed("deferred", deferred);
    addFailed("refused", refused);
    // The note of today's runs also names the sending settings; the shorter
    // one above is what older Outbox records hold.
    addFailed("refused now", QStringLiteral("The SMTP server mail.example.com refused the recipient: 550 No such user") +
                                 RefusedForGoodNote());
    AddMessage(theDataModule->tblOutbox, {QStringLiteral("b@example.com"), QStringLiteral("queued"), 0, 45356.6});
    W().SetCurrentMode(3);
    QTreeView *grid = W().dxgMessages;
    TableGridModel *m = Model(grid);
    const int date = Column(grid, "Date");
    ASSERT_GE(date, 0);
    EXPECT_EQ(m->headerData(date, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Queued"));
    const QStringList subjects = Texts(grid, "Subject");
    const int waiting = int(subjects.indexOf(QStringLiteral("deferred")));
    const int forGood = int(subjects.indexOf(QStringLiteral("refused")));
    const int queued = int(subjects.indexOf(QStringLiteral("queued")));
    ASSERT_TRUE(waiting >= 0 && forGood >= 0 && queued >= 0);
    for (int c = 0; c < m->columnCount(); ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(m->IndexOfRecord(waiting, c).data(Qt::ToolTipRole).toString(), QStringLiteral("Not sent: ") + deferred);
        EXPECT_EQ(m->IndexOfRecord(forGood, c).data(Qt::ToolTipRole).toString(), QStringLiteral("Not sent: ") + refused);
        EXPECT_EQ(m->IndexOfRecord(queued, c).data(Qt::ToolTipRole).toString(), m->CellText(queued, c));
    }
    // Three rows, three different icons.
    const int glyph = Column(grid, "Glyph");
    const auto icon = [&](int row) {
        return m->IndexOfRecord(row, glyph).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
    };
    EXPECT_NE(icon(waiting), icon(forGood));
    EXPECT_NE(icon(waiting), icon(queued));
    EXPECT_NE(icon(forGood), icon(queued));
    EXPECT_EQ(icon(int(subjects.indexOf(QStringLiteral("refused now")))), icon(forGood));
    KeepScreenshot(&W(), QStringLiteral("outbox-error-grid"));

    // Paused: the waiting one says what it waits for; the one refused for
    // good says what it said.
    Options().PauseMessageSending = true;
    EXPECT_EQ(m->IndexOfRecord(waiting, 0).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Not sent: The SMTP server mail.example.com refused the sender: 450 4.7.1 Try again later "
                             "(sending is paused: it waits until you click Send Messages)"));
    EXPECT_EQ(m->IndexOfRecord(forGood, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Not sent: ") + refused);
    Options().PauseMessageSending = false;

    // The other views keep their headings.
    W().SetCurrentMode(MainWindow::mmInbox);
    EXPECT_EQ(Model(grid)->headerData(Column(grid, "Date"), Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("Received"));
}

// The automatic column widths follow the Options as the settings file left
// them (they are loaded after the grids are built), and its View menu item
// and the grids agree with them.
TEST_F(GridsTest, AutomaticColumnWidthsFollowTheLoadedSetting)
{
    QTreeView *grid = W().dxgMessages;
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        Options().AutoResizeColumnsToFit = automatic;
        W().SetCurrentMode(MainWindow::mmInbox);
        W().ShowCurrentMode(true);
        const int subject = Column(grid, "Subject");
        ASSERT_GE(subject, 0);
        EXPECT_EQ(grid->header()->sectionResizeMode(subject) == QHeaderView::Stretch, automatic);
        Opened("mnuView");
        EXPECT_EQ(Action(&W(), "tbiAutoFit")->isChecked(), automatic);
        W().SetCurrentMode(MainWindow::mmOutbox);
    }
}
} // namespace
