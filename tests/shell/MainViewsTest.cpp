/*
 * Drives the main window of the started program through its views, filter bars, reading pane and
 * weekly chart, and checks what a user would see. The window tests put records straight into the
 * data module's tables, choose a view with SetCurrentMode and then read the grid's model, the
 * status bar or the widgets. A large set gets its count one pass of the event loop after its first
 * rows, so the tests that read such a total run processEvents first. Tests that depend on the date
 * hold a clock object for their whole length. Two tests count SQL statements through OrderReads,
 * and the two plain TEST cases call the cell and filter rules without a window.
 */
#include "ChartLabels.h"
#include "CountingClock.h"
#include "KeptScreenshot.h"
#include "MainViewsFixture.h"
#include "WindowManagerTitle.h"
#include "platform/Database.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/Table.h"
#include "records/Statistics.h"
#include "shared/ui/HeaderPanel.h"
#include "shared/ui/SpinEdit.h"
#include "shell/ui/MessageGridModel.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "shell/ui/HistoryFilters.h"
#include "records/Contacts.h"
#include "data/MessageRecords.h"
#include "messages/MessageWorkflows.h"
#include "records/ui/ContactCombos.h"
#include <QAbstractBarSeries>
#include <QBarSet>
#include <QMenu>
#include <QChart>
#include <QChartView>
#include <QProgressBar>
#include <cmath>
#include <QSignalSpy>
#include <QIcon>
#include "platform/ImageRegistry.h"
#include <QTimer>
#include <QAbstractItemModelTester>
#include <QAbstractAxis>
#include <QPointer>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <sqlite3.h>


TEST_F(MainViewsTest, TreeHoldsTheSevenModesAndTheCurrentModeFollowsTheSelection)
{
    QTreeWidget *tree = W().findChild<QTreeWidget *>(QStringLiteral("trvMode"));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Message Center"));
    EXPECT_EQ(tree->topLevelItem(1)->text(0), QStringLiteral("Contacts"));
    EXPECT_EQ(tree->topLevelItem(2)->text(0), QStringLiteral("Help"));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 4);
    EXPECT_EQ(tree->topLevelItem(0)->child(3)->text(0), QStringLiteral("Mail History"));
    EXPECT_EQ(tree->topLevelItem(2)->toolTip(0), QStringLiteral("Vandor Relay Features and Help"));

    // With no node selected the mode must still be a usable number, and it falls back to 0, the
    // first node.
    tree->setCurrentItem(nullptr);
    EXPECT_EQ(W().GetCurrentMode(), 0);

    // Modes 1 to 4 share one page, and so one grid that is set up anew at each switch; mode 5 has
    // a page of its own. Modes 0 and 6 have neither header nor grid, and their caption is the bare
    // program name.
    const struct {
        int mode;
        const char *caption;
        const char *page;
        bool header;
        bool grid;
    } cases[] = {
        {0, "Vandor Relay", "tabInformation", false, false},
        {1, "Vandor Relay - Inbox", "tabMessages", true, true},
        {2, "Vandor Relay - Pending", "tabMessages", true, true},
        {3, "Vandor Relay - Outbox", "tabMessages", true, true},
        {4, "Vandor Relay - Mail History", "tabMessages", true, true},
        {5, "Vandor Relay - Contacts", "tabRespondents", true, true},
        {6, "Vandor Relay", "tabHelp", false, false},
    };
    // The modes run upwards, so the loop ends with Help as the current mode, which the checks
    // after it rely on.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        W().SetCurrentMode(c.mode);
        EXPECT_EQ(W().GetCurrentMode(), c.mode);
        EXPECT_EQ(W().windowTitle(), QString::fromLatin1(c.caption));
        // What the window manager shows: the caption as it is, the program
        // named once.
        EXPECT_EQ(WindowManagerTitle(&W()), QString::fromLatin1(c.caption));
        EXPECT_EQ(W().tbcDatabase->currentWidget()->objectName(), QString::fromLatin1(c.page));
        // isVisibleTo tells whether the widget would show if the window did, so the answer holds
        // although this test does not show the window itself.
        EXPECT_EQ(W().hdrMain->isVisibleTo(&W()), c.header);
        if (c.header) {
            // The header repeats the caption without its first 15 characters, "Vandor Relay - ",
            // and with two spaces in front: "Vandor Relay - Inbox" becomes "  Inbox".
            EXPECT_EQ(W().hdrMain->Title(), QStringLiteral("  ") + QString::fromLatin1(c.caption).mid(15));
        }
        // Grid and data set come and go together: code that finds one may count on the other.
        EXPECT_EQ(W().GetCurrentGrid() != nullptr, c.grid);
        EXPECT_EQ(W().GetCurrentDataSet() != nullptr, c.grid);
        EXPECT_EQ(W().pnlSentItemsFilter->isVisibleTo(&W()), c.mode == 4);
    }
    // Help: no grid, so no selection; the header shows the welcome title.
    EXPECT_EQ(W().GetModeName(), QStringLiteral("Welcome to Vandor Relay"));
    // Asked this way, HasSelection also tells the user about the missing selection; the prompter
    // of the fixture records that text instead of showing it.
    EXPECT_FALSE(W().HasSelection(true));
    EXPECT_EQ(prompter.messages().value(0), QStringLiteral("You have not selected any items."));
}

TEST_F(MainViewsTest, TreeCountsStatusBarAndOutboxBold)
{
    // The third value is the status: 0 unread, 1 read, 3 pending. The two dates after it are the
    // message's own and the one it is due. This makes two unread messages, one read, one pending
    // that fell due yesterday and one due in five days.
    const SerialDateTime now = Now();
    AddMessage(theDataModule->tblInbox, {QStringLiteral("a@example.com"), QStringLiteral("one"), 0});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("b@example.com"), QStringLiteral("two"), 0});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("c@example.com"), QStringLiteral("read"), 1});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("d@example.com"), QStringLiteral("due"), 3, now - 2, now - 1});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("e@example.com"), QStringLiteral("later"), 3, now - 2, now + 5});

    W().SetCurrentMode(1);
    // The tree and the status bar count different things. The Inbox node names the 2 unread
    // messages, while the bar counts the 3 rows shown, 2 unread and 1 read. The Pending node names
    // just the 1 message that is due.
    EXPECT_EQ(Node(1)->text(0), QStringLiteral("Inbox (2)"));
    EXPECT_EQ(Node(2)->text(0), QStringLiteral("Pending (1)"));
    EXPECT_EQ(Node(3)->text(0), QStringLiteral("Outbox"));
    EXPECT_FALSE(Node(3)->font(0).bold());
    // Pending messages are hidden in the Inbox by default.
    EXPECT_EQ(W().StatusText(), QStringLiteral(" 3 messages"));
    EXPECT_TRUE(W().StatusBar->isVisibleTo(&W()));

    AddMessage(theDataModule->tblOutbox, {QStringLiteral("x@example.com"), QStringLiteral("queued"), 0});
    // The record went into the table without the window knowing; the switch of mode brings the
    // counts of the tree up to date. The bar now counts both pending rows, due or not.
    W().SetCurrentMode(2);
    EXPECT_EQ(W().StatusText(), QStringLiteral(" 2 messages"));
    EXPECT_EQ(Node(3)->text(0), QStringLiteral("Outbox (1)"));
    EXPECT_TRUE(Node(3)->font(0).bold());

    // Delete removes the current record, so the cursor is put on the one message first.
    theDataModule->tblOutbox->First();
    theDataModule->tblOutbox->Delete();
    // No mode changes here, so the tree has to be refreshed by an explicit call before its text
    // and font are read.
    W().UpdateDisplay(true);
    EXPECT_EQ(Node(3)->text(0), QStringLiteral("Outbox"));
    EXPECT_FALSE(Node(3)->font(0).bold());

    // The Inbox node loses its count when nothing is unread, read messages or not.
    theDataModule->tblInbox->SetFiltered(false);
    // The table still carried the filter of the Pending view, the last one shown, which would have
    // hidden the unread rows from this loop; that is why filtering is switched off above.
    for (theDataModule->tblInbox->First(); !theDataModule->tblInbox->Eof(); theDataModule->tblInbox->Next()) {
        if (theDataModule->tblInbox->FieldByName(QStringLiteral("Status")).AsInteger() == 0) {
            theDataModule->tblInbox->Edit();
            theDataModule->tblInbox->FieldByName(QStringLiteral("Status")).SetAsInteger(1);
            theDataModule->tblInbox->Post();
        }
    }
    // Three messages are read and two pending now. None is unread, so the node drops the brackets
    // instead of showing "(0)".
    W().SetCurrentMode(1);
    EXPECT_EQ(Node(1)->text(0), QStringLiteral("Inbox"));
    // The information page has no rows to count, so the bar is emptied and hidden as well.
    W().SetCurrentMode(0);
    EXPECT_EQ(W().StatusText(), QString());
    EXPECT_FALSE(W().StatusBar->isVisibleTo(&W()));
}

TEST_F(MainViewsTest, StatusBarCountHasThousandsSeparators)
{
    // One transaction for the whole batch: without it SQLite would commit the 1234 inserts one by
    // one, which is slow.
    theDataModule->tblInbox->StartTransaction();
    for (int i = 0; i < 1234; ++i)
        AddMessage(theDataModule->tblInbox, {QStringLiteral("a@example.com"), QStringLiteral("m%1").arg(i), 1});
    theDataModule->tblInbox->Commit();
    W().SetCurrentMode(1);
    // The count of a large set follows the first screen.
    QCoreApplication::processEvents();
    // The separator comes from the program's format settings, so the test does not depend on one
    // locale: with a comma the text is " 1,234 messages".
    EXPECT_EQ(W().StatusText(), QStringLiteral(" 1") + GlobalFormatSettings().ThousandSeparator +
                                    QStringLiteral("234 messages"));
}

TEST_F(MainViewsTest, EachViewShowsItsDefaultColumnsAndRowRules)
{
    // One message for each row rule: unread and read in the Inbox, one waiting in the Outbox with
    // two recipients, one in the History.
    AddMessage(theDataModule->tblInbox, {QStringLiteral("a@example.com"), QStringLiteral("unread"), 0});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("b@example.com"), QStringLiteral("read"), 1});
    AddMessage(theDataModule->tblOutbox, {QStringLiteral("me@example.com"), QStringLiteral("queued"), 0, 0, 0,
                                 QStringLiteral("\"Ann\" <ann@example.com>\r\nbob@example.com")});
    AddMessage(theDataModule->tblHistory, {QStringLiteral("c@example.com"), QStringLiteral("answered"), 0}, QStringLiteral("HistoryCode"), 1);

    // The names are what VisibleColumns returns: in the order seen on screen and without the
    // grid's own name in front. The Pending view adds the due date to the Inbox columns, while the
    // Outbox and the History show the recipients in the sender's place.
    const struct {
        int mode;
        QStringList columns;
    } cases[] = {
        {1, {"Glyph", "Attachments", "Urgent", "Date", "SenderEmail", "Subject"}},
        {2, {"Glyph", "Attachments", "Urgent", "Date", "SenderEmail", "Subject", "PendingDueDate"}},
        {3, {"Glyph", "Attachments", "Urgent", "Date", "ToRecipients", "Subject"}},
        {4, {"Glyph", "Attachments", "Urgent", "Date", "ToRecipients", "Subject"}},
        {5, {"Glyph", "Email", "FullName", "AdminSentDate"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        W().SetCurrentMode(c.mode);
        // The grid is fetched after each switch, since mode 5 has another one than modes 1 to 4.
        auto *grid = static_cast<QTreeView *>(W().GetCurrentGrid());
        EXPECT_EQ(VisibleColumns(grid), c.columns);
        // The object lives until the end of this turn: its constructor runs the checks, its
        // destructor reports them, and the message handler is back in place before the next
        // switch.
        ModelChecks checks(grid->model());
    }

    QTreeView *grid = W().dxgMessages;
    // Bold is a property of the whole row, so one column is enough to ask; 7 is just a column that
    // exists.
    auto bold = [grid](int row) {
        return grid->model()->index(row, 7).data(Qt::FontRole).value<QFont>().bold();
    };
    W().SetCurrentMode(1);
    // With two rows expected, ASSERT stops the test before a row that is not there is read.
    ASSERT_EQ(Rows(grid), 2);
    EXPECT_EQ(Cell(grid, 0, QStringLiteral("dxgMessagesSubject")), QStringLiteral("unread"));
    EXPECT_TRUE(bold(0));
    EXPECT_FALSE(bold(1));
    W().SetCurrentMode(3);
    ASSERT_EQ(Rows(grid), 1);
    EXPECT_TRUE(bold(0));
    // A recipient shows by name where there is one and by address otherwise, and the line break
    // between the two becomes a comma.
    EXPECT_EQ(Cell(grid, 0, QStringLiteral("dxgMessagesToRecipients")), QStringLiteral("Ann, bob@example.com"));
    // The filed message has status 0 like the unread one in the Inbox, yet it is not bold: what a
    // status means for the font depends on the view.
    W().SetCurrentMode(4);
    ASSERT_EQ(Rows(grid), 1);
    EXPECT_FALSE(bold(0));
}

// The row rules of each view as the grid asks for them: the overdue colours
// of the Inbox and Pending rows (which also make them bold), no colour
// elsewhere, status images only in image columns; and the row rules read the
// clock only where they compare a date with it, never in the History or the
// Outbox.
TEST_F(MainViewsTest, RowColoursBoldAndImagesPerViewReadTheClockOnlyForOverdueRules)
{
    // The records and the clock share one moment, so the distances below, such as 10 days, are
    // exact whatever the day of the run.
    const SerialDateTime now = EncodeDateTime(2024, 3, 20, 12, 0, 0);
    CountingClock clock(now);
    Options().SetReplyOverdueColor(0x00FF00);   // green (a stored BGR value)
    // With a delay of 3 days, the message that is 10 days old is overdue and the one of yesterday
    // is not.
    Options().cmbReplyOverdueDelay = QStringLiteral("3 days");
    Options().PendingMessageOverdueColor = 0xFF0000;   // blue
    AddMessage(theDataModule->tblInbox, {QStringLiteral("old@example.com"), QStringLiteral("old"), 1, now - 10});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("new@example.com"), QStringLiteral("new"), 1, now - 1});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("due@example.com"), QStringLiteral("due"), 3, now - 2, now - 1});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("later@example.com"), QStringLiteral("later"), 3, now - 2, now + 5});
    AddMessage(theDataModule->tblOutbox, {QStringLiteral("me@example.com"), QStringLiteral("queued"), 0, now - 10});
    AddMessage(theDataModule->tblHistory, {QStringLiteral("c@example.com"), QStringLiteral("filed"), 0, now - 10},
               QStringLiteral("HistoryCode"), 1);

    // A default QColor is invalid, and so is what value<QColor>() makes of an empty answer.
    // Comparing with it therefore checks that the model gives no colour at all.
    const QColor none;
    // "old" is read, yet bold, because it is overdue: 10 days against 3. "due" passed its date a
    // day ago, while "later" has 5 days left. "queued" is bold by the rule of the Outbox alone and
    // "filed" by none, so neither needs the time.
    const struct {
        int mode;
        QString subject;
        QColor colour;
        bool bold;
        bool readsClock;
    } cases[] = {
        {1, QStringLiteral("old"), QColor(0, 0xFF, 0), true, true},
        {1, QStringLiteral("new"), none, false, true},
        {2, QStringLiteral("due"), QColor(0, 0, 0xFF), true, true},
        {2, QStringLiteral("later"), none, false, true},
        {3, QStringLiteral("queued"), none, true, false},
        {4, QStringLiteral("filed"), none, false, false},
    };
    QTreeView *grid = W().dxgMessages;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subject.toStdString());
        W().SetCurrentMode(c.mode);
        auto *m = static_cast<TableGridModel *>(grid->model());
        // Columns are looked up by name in each turn, as the column numbers are the model's
        // affair.
        const int subject = m->ColumnByName(QStringLiteral("dxgMessagesSubject"));
        // The row is found by its subject, so the test does not depend on the sort order. If the
        // view hides the message, row stays -1 and the ASSERT below ends the test.
        int row = -1;
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->CellText(r, subject) == c.subject)
                row = r;
        ASSERT_GE(row, 0);
        // The switch and the search for the row may have read the clock too. Starting again from 0
        // here leaves just the reads made by the cell queries of the loop.
        clock.reads = 0;
        for (int column = 0; column < m->columnCount(); ++column) {
            const QModelIndex cell = m->index(row, column);
            const GridCellKind kind = m->Columns()[column].Kind;
            SCOPED_TRACE(m->Columns()[column].Name.toStdString());
            // Colour and font are asked in each column, because a row that is coloured or bold in
            // some of its cells would be wrong.
            EXPECT_EQ(cell.data(Qt::ForegroundRole).value<QColor>(), c.colour);
            EXPECT_EQ(cell.data(Qt::FontRole).value<QFont>().bold(), c.bold);
            const bool image = kind == GridCellKind::MessageGlyph || kind == GridCellKind::Attachments ||
                               kind == GridCellKind::Urgent || kind == GridCellKind::Flag;
            // A picture in a text column would push its text aside, so these columns must answer
            // with nothing rather than with an empty icon.
            if (!image) {
                EXPECT_FALSE(cell.data(Qt::DecorationRole).isValid());
            }
            // The status column is the one image column that must always have a picture;
            // attachments, urgency and flag may be blank.
            if (kind == GridCellKind::MessageGlyph) {
                EXPECT_TRUE(cell.data(Qt::DecorationRole).isValid());
            }
            // (A date's text depends on today's year: its column is left out.)
            if (kind != GridCellKind::DueDate && kind != GridCellKind::Date)
                cell.data(Qt::DisplayRole);
        }
        // The number of reads is left open for the overdue rules, since it depends on the columns.
        // For the other views it must be exactly 0.
        if (c.readsClock)
            EXPECT_GT(clock.reads, 0);
        else
            EXPECT_EQ(clock.reads, 0);
        // VR_SCREENSHOTS keeps a picture of each grid, its row selected.
        if (qEnvironmentVariableIsSet("VR_SCREENSHOTS")) {
            grid->resize(900, 160);
            // The row is selected just for the picture; this comes after the checks, so it cannot
            // change their result.
            grid->selectionModel()->setCurrentIndex(m->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                           QItemSelectionModel::Rows);
            KeepScreenshot(grid, QStringLiteral("grid-rules-%1").arg(c.subject));
        }
    }
}

// The Inbox grid shows no Flag column unless the user adds it: each flag
// then shows in the row's status image, read or unread.
TEST_F(MainViewsTest, WithoutTheFlagColumnTheStatusImageShowsTheFlag)
{
    // Flags 1 and 5 on an unread and a read message, then one message of each status without a
    // flag, to show that the usual images come back when there is no flag.
    AddMessage(theDataModule->tblInbox, {QStringLiteral("ann@example.com"), QStringLiteral("unread"), 0}, QStringLiteral("Flag"), 1);
    AddMessage(theDataModule->tblInbox, {QStringLiteral("bob@example.com"), QStringLiteral("read"), 1}, QStringLiteral("Flag"), 5);
    AddMessage(theDataModule->tblInbox, {QStringLiteral("cat@example.com"), QStringLiteral("plain"), 1});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("dan@example.com"), QStringLiteral("new"), 0});
    W().resize(900, 500);
    W().show();
    W().SetCurrentMode(MainWindow::mmInbox);
    QTreeView *grid = W().dxgMessages;
    auto *m = static_cast<TableGridModel *>(grid->model());
    // Both columns exist in the model even while one is hidden. The flag column has to be there
    // for the check on the header that follows.
    const int status = m->ColumnByName(QStringLiteral("dxgMessagesGlyph"));
    const int flag = m->ColumnByName(QStringLiteral("dxgMessagesFlag"));
    ASSERT_GE(status, 0);
    ASSERT_GE(flag, 0);
    // This is the condition the test rests on: with the column shown, the status image would keep
    // to the read state and the flag would have its own cell.
    ASSERT_TRUE(grid->header()->isSectionHidden(flag));
    // QIcon has no comparison, so the icons are drawn at 16 by 16 and compared as images. A
    // subject that is not found gives a null image, which matches no real icon.
    const auto image = [&](const QString &subject) {
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->CellText(r, m->ColumnByName(QStringLiteral("dxgMessagesSubject"))) == subject)
                return m->index(r, status).data(Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage();
        return QImage();
    };
    const auto grid16 = [](int i) { return ImageRegistry::Icon(ImageList::Grid, i).pixmap(16, 16).toImage(); };
    // Flags count from 1 and the images of the list from 0: flag 5 is image 4.
    const auto flag16 = [](int f) { return ImageRegistry::Icon(ImageList::Reminder, f - 1).pixmap(16, 16).toImage(); };
    EXPECT_EQ(image(QStringLiteral("unread")), flag16(1));
    EXPECT_EQ(image(QStringLiteral("read")), flag16(5));
    // Without a flag the read state decides again: 168 for a read message and 167 for an unread
    // one.
    EXPECT_EQ(image(QStringLiteral("plain")), grid16(168));
    EXPECT_EQ(image(QStringLiteral("new")), grid16(167));
    KeepScreenshot(grid, QStringLiteral("inbox-flags-without-flag-column"));
}

TEST(GridCellRules, TextsAndImages)
{
    // The list ends with a line break here, which must not leave an empty recipient and a trailing
    // comma.
    EXPECT_EQ(RecipientsCellText(QStringLiteral("\"Ann\" <ann@example.com>\r\nbob@example.com\r\n"), false),
              QStringLiteral("Ann, bob@example.com"));
    // With true the address follows the name. A recipient without a name stays a bare address,
    // with no brackets around it, as the next case shows too.
    EXPECT_EQ(RecipientsCellText(QStringLiteral("\"Ann\" <ann@example.com>\r\nbob@example.com"), true),
              QStringLiteral("Ann <ann@example.com>, bob@example.com"));
    EXPECT_EQ(RecipientsCellText(QStringLiteral("bob@example.com"), true), QStringLiteral("bob@example.com"));
    // The first flag prefers the address although a name is known; without it the name shows.
    // Where the name is empty, as in the third case, the address takes its place, so the cell is
    // not left blank.
    EXPECT_EQ(SenderCellText(QStringLiteral("a@b.com"), QStringLiteral("Ann"), true, false), QStringLiteral("a@b.com"));
    EXPECT_EQ(SenderCellText(QStringLiteral("a@b.com"), QStringLiteral("Ann"), false, false), QStringLiteral("Ann"));
    EXPECT_EQ(SenderCellText(QStringLiteral("a@b.com"), QString(), false, true), QStringLiteral("a@b.com"));
    // The fields are lines of name=value, and the name is compared without regard to case: "size"
    // finds "SIZE=10" in the second line. A name that is not there gives an empty text, not an
    // error.
    EXPECT_EQ(CustomFieldCellText(QStringLiteral("Colour=red\r\nSIZE=10"), QStringLiteral("size")), QStringLiteral("10"));
    EXPECT_EQ(CustomFieldCellText(QStringLiteral("Colour=red"), QStringLiteral("Size")), QString());
    const SerialDateTime today = EncodeDate(2024, 3, 5);
    // Three kinds of absence must stay apart: NoDueDate is a choice and reads "None", while 0 and
    // a null value are blank. The time of day does not count: noon, today + 0.5, is still "Today".
    EXPECT_EQ(DueDateCellText(NoDueDate, today), QStringLiteral("None"));
    EXPECT_EQ(DueDateCellText(today + 0.5, today), QStringLiteral("Today"));
    EXPECT_EQ(DueDateCellText(0.0, today), QString());
    EXPECT_EQ(DueDateCellText(QVariant(), today), QString());

    // The image number belongs to one of two lists, and reminder tells which. In the reminder list
    // it is the flag less one, so flag 2 gives image 1. The rows also fix which rule wins: a
    // paused Outbox shows 94 even for a message that was refused, and a failed message shows 149
    // while it may be tried again, but 100 once refused.
    const struct {
        GridViewKind view;
        int status, code, flag;
        bool flagVisible, paused, refused;
        int image;
        bool reminder;
    } glyphs[] = {
        {GridViewKind::Inbox, 0, 0, 0, true, false, false, 167, false},
        {GridViewKind::Inbox, 1, 0, 0, true, false, false, 168, false},
        {GridViewKind::Pending, 3, 0, 2, true, false, false, 149, false},
        {GridViewKind::Pending, 3, 0, 2, false, false, false, 1, true},
        // Without the Flag column the flag shows whatever the read status.
        {GridViewKind::Inbox, 0, 0, 1, false, false, false, 0, true},
        {GridViewKind::Inbox, 1, 0, 5, false, false, false, 4, true},
        {GridViewKind::Inbox, 0, 0, 0, false, false, false, 167, false},
        {GridViewKind::Inbox, 1, 0, 5, true, false, false, 168, false},
        // A failed send: waiting for its next attempt, or refused for good.
        {GridViewKind::Outbox, 9, 0, 0, true, false, false, 149, false},
        {GridViewKind::Outbox, 9, 0, 0, true, false, true, 100, false},
        {GridViewKind::Outbox, 5, 0, 0, true, false, false, 23, false},
        {GridViewKind::Outbox, 0, 0, 0, true, true, false, 94, false},
        {GridViewKind::Outbox, 9, 0, 0, true, true, true, 94, false},
        {GridViewKind::History, 0, 1, 0, true, false, false, 151, false},
        {GridViewKind::History, 0, 5, 0, true, false, false, 168, false},
        {GridViewKind::History, 0, 0, 0, true, false, false, 115, false},
    };
    for (const auto &g : glyphs) {
        // MessageGlyphImage answers through this reference too. It is declared anew in each turn,
        // so no answer is carried over from the row before.
        bool reminder = false;
        EXPECT_EQ(MessageGlyphImage(g.view, g.status, g.code, g.flag, g.flagVisible, g.paused, g.refused, reminder),
                  g.image);
        EXPECT_EQ(reminder, g.reminder);
    }
    const SerialDateTime now = EncodeDate(2024, 3, 5);
    // Arguments four to six are limits: 36 for the age, 10 and 20 for the count. A date 37 times
    // 30 days back is past the age limit and wins over the count of 50. For a recent date, 0, 9
    // and 19 give three different images. The last case has a count at the upper limit and a date
    // of 0, which must not pass for a very old one.
    EXPECT_EQ(ContactGlyphImage(now - 30.0 * 37, 50, now, 36, 10, 20), 97);
    EXPECT_EQ(ContactGlyphImage(now - 1, 0, now, 36, 10, 20), 118);
    EXPECT_EQ(ContactGlyphImage(now - 1, 9, now, 36, 10, 20), 117);
    EXPECT_EQ(ContactGlyphImage(now - 1, 19, now, 36, 10, 20), 119);
    EXPECT_EQ(ContactGlyphImage(0, 20, now, 36, 10, 20), 127);
}

TEST(HistoryFilters, MonthAndYearRanges)
{
    // The ranges include their start and exclude the first day after them, so a message late on
    // the last day still belongs to its month. December ends in the next year: month 12 of 2024
    // runs up to 2025-01-01, and so does the whole year, which starts in January.
    const struct {
        int month, year;
        const char *text;
    } cases[] = {
        {1, 2024, "(Date >= '2024-01-01') AND (Date < '2024-02-01')"},
        {12, 2024, "(Date >= '2024-12-01') AND (Date < '2025-01-01')"},
        {HistoryWholeYear, 2024, "(Date >= '2024-01-01') AND (Date < '2025-01-01')"},
    };
    for (const auto &c : cases) {
        // The text is handed back through the last argument; a fresh string in each turn keeps an
        // old answer from passing for a new one.
        QString text;
        GetMonthFilterText(c.month, c.year, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    }
}

// The filter bars of Mail History and Contacts are filled when first needed,
// not at start (the first screen shows neither): by a command that reaches a
// bar before its view was shown (History) or by the view (Contacts). Either
// way the bar holds all its controls and shows as ever.
TEST_F(MainViewsTest, FilterBarsAreFilledWhenACommandOrTheirViewFirstNeedsThem)
{
    // The bars take their first month and year from the clock, so it is fixed before one of them
    // is filled.
    FixedClock clock(2024, 1, 15, 10);
    // The History bar gets its command while the information page still shows, which forces it to
    // be filled without its view. The Contacts bar has no such command: its pointer is empty, and
    // the switch of mode fills it.
    const struct {
        const char *panel;
        QStringList controls;
        std::function<void()> firstCommand;
        int mode;
    } cases[] = {
        {"pnlSentItemsFilter",
         {"cmbHistoryFilter", "cmbHistoryMonth", "spnHistoryYear", "cmbHistorySearch", "btnHistorySearch",
          "tbiActivityOlder", "tbiActivityNewer"},
         [this] { W().tbiActivityOlderClick(); }, 4},
        {"pnlContactsFilter",
         {"cmbContactsFilter", "lblContactsLast", "spnContactsRecentValue", "cmbContactsRecentPeriod",
          "cmbContactsSearch", "btnContactsSearch"},
         nullptr, 5},
    };
    W().show();
    // The start has to be on a view without a filter bar, otherwise a bar might be filled before
    // the loop looks at it.
    ASSERT_EQ(W().GetCurrentMode(), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.panel);
        auto *panel = W().findChild<QWidget *>(QString::fromLatin1(c.panel));
        ASSERT_NE(panel, nullptr);
        // The panel itself exists from the start. Having no child widgets is what "not filled yet"
        // means here.
        EXPECT_EQ(panel->findChildren<QWidget *>().size(), 0);
        if (c.firstCommand)
            c.firstCommand();
        // For the History the bar is filled by now, so this switch must accept it as it is; the
        // names below are looked up afterwards in both cases.
        W().SetCurrentMode(c.mode);
        for (const QString &name : c.controls)
            EXPECT_NE(panel->findChild<QWidget *>(name), nullptr) << name.toStdString();
        EXPECT_TRUE(panel->isVisibleTo(&W()));
        // Laid out at its full height above the grid.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // A panel filled after the window was laid out could keep a height of 0 or be cut off, so
        // its real height is compared with what its controls ask for.
        EXPECT_GT(panel->height(), 0);
        EXPECT_GE(panel->height(), panel->sizeHint().height());
        // "Display:" and the kinds of filter.
        auto *display = panel->findChild<QLabel *>();
        ASSERT_NE(display, nullptr);
        EXPECT_EQ(display->text(), QStringLiteral("Display:"));
        EXPECT_TRUE(display->isVisibleTo(&W()));
        EXPECT_TRUE(panel->findChild<QWidget *>(c.controls.first())->isVisibleTo(&W()));
    }
    // The command for older messages ran before the view was shown, yet the bar stands at the
    // month of the clock and not at December 2023.
    EXPECT_EQ(W().cmbHistoryMonth->currentText(), QStringLiteral("January"));
    EXPECT_EQ(W().spnHistoryYear->Value(), 2024);
    EXPECT_EQ(GetHistoryFilterType(W().cmbHistoryFilter, -1), hftMonth);
    // The contacts bar starts at the recent contacts, its period shown.
    EXPECT_EQ(GetComboItemNumber(W().cmbContactsFilter, -1), cfkRecent);
    // The two kinds of contact filter share the space of the bar: the period controls show while
    // the search box stays hidden.
    EXPECT_TRUE(W().lblContactsLast->isVisibleTo(&W()));
    EXPECT_TRUE(W().cmbContactsRecentPeriod->isVisibleTo(&W()));
    EXPECT_FALSE(W().cmbContactsSearch->isVisibleTo(&W()));
}

TEST_F(MainViewsTest, HistoryBarFiltersByMonthStepsAndSearches)
{
    // The dates lie on the edges of the months. "december" is at 21:36 on the last day of 2023 and
    // "february" at midnight on the first of its month, so January must take in neither of them.
    FixedClock clock(2024, 1, 15, 10);
    AddMessage(theDataModule->tblHistory, {QStringLiteral("a@example.com"), QStringLiteral("january big red"), 0,
                                  EncodeDate(2024, 1, 10)}, QStringLiteral("HistoryCode"), 1);
    AddMessage(theDataModule->tblHistory, {QStringLiteral("b@example.com"), QStringLiteral("december"), 0,
                                  EncodeDate(2023, 12, 31) + 0.9}, QStringLiteral("HistoryCode"), 1);
    AddMessage(theDataModule->tblHistory, {QStringLiteral("c@example.com"), QStringLiteral("february"), 0,
                                  EncodeDate(2024, 2, 1)}, QStringLiteral("HistoryCode"), 4);

    W().SetCurrentMode(4);
    EXPECT_EQ(W().cmbHistoryMonth->currentText(), QStringLiteral("January"));
    EXPECT_EQ(W().spnHistoryYear->Value(), 2024);
    EXPECT_EQ(GetHistoryFilterType(W().cmbHistoryFilter, -1), 0);
    // Just the message of 10 January is left, and the bar says "message" without the plural
    // ending.
    ASSERT_EQ(Rows(W().dxgMessages), 1);
    EXPECT_EQ(Cell(W().dxgMessages, 0, QStringLiteral("dxgMessagesSubject")), QStringLiteral("january big red"));
    EXPECT_EQ(W().StatusText(), QStringLiteral(" 1 message"));

    // A step back from January has to take the year with it, to December 2023.
    W().tbiActivityOlder->click();
    EXPECT_EQ(W().cmbHistoryMonth->currentText(), QStringLiteral("December"));
    EXPECT_EQ(W().spnHistoryYear->Value(), 2023);
    ASSERT_EQ(Rows(W().dxgMessages), 1);
    EXPECT_EQ(Cell(W().dxgMessages, 0, QStringLiteral("dxgMessagesSubject")), QStringLiteral("december"));
    // Two steps forward cross the turn of the year again: January, then February 2024.
    W().tbiActivityNewer->click();
    W().tbiActivityNewer->click();
    EXPECT_EQ(W().cmbHistoryMonth->currentText(), QStringLiteral("February"));
    EXPECT_EQ(Rows(W().dxgMessages), 1);

    // The entries 0 to 11 are the months, and the one after them is the whole year. For 2024 that
    // finds the January and the February message.
    W().cmbHistoryMonth->setCurrentIndex(12);
    EXPECT_EQ(Rows(W().dxgMessages), 2);
    // With the whole year chosen the same button steps by a year, so 2023 shows its one message
    // and the month box keeps its entry.
    W().tbiActivityOlder->click();
    EXPECT_EQ(W().cmbHistoryMonth->currentText(), QStringLiteral("(All Year)"));
    EXPECT_EQ(W().spnHistoryYear->Value(), 2023);
    EXPECT_EQ(Rows(W().dxgMessages), 1);

    // Text search: the search box and button replace the month boxes.
    SelectHistoryFilterType(W().cmbHistoryFilter, hftTextSearch);
    // The controls share the bar, so a change of type has to hide one group as it shows the other.
    EXPECT_TRUE(W().cmbHistorySearch->isVisibleTo(&W()));
    EXPECT_FALSE(W().cmbHistoryMonth->isVisibleTo(&W()));
    EXPECT_FALSE(W().btnHistorySearch->isEnabled());
    // The handler is called directly, because a click on the disabled button would do nothing and
    // the message for an empty search text would not be reached.
    W().btnHistorySearchClick();
    EXPECT_EQ(prompter.messages().value(0), QStringLiteral("You have not specified your search text"));
    // Quotes and filter syntax in the search text stay text.
    W().cmbHistorySearch->setEditText(QStringLiteral("red') OR (1=1"));
    EXPECT_TRUE(W().btnHistorySearch->isEnabled());
    W().btnHistorySearch->click();
    // Read as filter syntax the OR could let records through. Read as plain text it occurs in no
    // subject, so the result is empty.
    EXPECT_EQ(Rows(W().dxgMessages), 0);
    W().cmbHistorySearch->setEditText(QStringLiteral("big"));
    W().btnHistorySearch->click();
    ASSERT_EQ(Rows(W().dxgMessages), 1);
    EXPECT_EQ(Cell(W().dxgMessages, 0, QStringLiteral("dxgMessagesSubject")), QStringLiteral("january big red"));
    // The same search once more: the recent list must move or keep its entry at the front and not
    // hold it twice.
    W().cmbHistorySearch->setEditText(QStringLiteral("big"));
    W().btnHistorySearch->click();
    EXPECT_EQ(Options().HistorySearches.first(), QStringLiteral("big"));
    EXPECT_EQ(Options().HistorySearches.count(QStringLiteral("big")), 1);
    EXPECT_EQ(W().cmbHistorySearch->findText(QStringLiteral("big")), 0);
    EXPECT_EQ(W().cmbHistorySearch->count(), 3);
}

// "Messages of Contact:" lists both directions: the contact's messages and
// the replies sent to the contact, found by address or by name.
TEST_F(MainViewsTest, MessagesOfAContactListTheRepliesSentToIt)
{
    // The search goes by contact, so this test needs a contact record that ties the address to the
    // name, besides the messages themselves.
    FixedClock clock(2024, 1, 15, 10);
    Options().SetAfterReplyingAction(omaDelete);
    Table &contacts = *theDataModule->tblContacts;
    // Append opens a new record and Post stores it; the fields have to be set between the two.
    contacts.Append();
    contacts.FieldByName(QStringLiteral("Email")).SetAsString(QStringLiteral("ann@example.com"));
    contacts.FieldByName(QStringLiteral("FullName")).SetAsString(QStringLiteral("Ann Able"));
    contacts.Post();
    const SmtpAddress desk = MakeSmtpAddress(QStringLiteral("desk@vandor.test"), QStringLiteral("Help Desk"));
    ASSERT_TRUE(AddMessageToInbox({.To = {desk.Address},
                                   .CopyAttachments = true,
                                   .Message = MakePlainOutgoingMessage(QStringLiteral("Where is my order?"),
                                                                       QStringLiteral("?"), false),
                                   .Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"),
                                                             QStringLiteral("Ann Able"))}));
    // The question has to reach the History to be found there. Marking the Inbox message as
    // answered takes it that far.
    ASSERT_TRUE(MarkMessageAsReplied(theDataModule->tblInbox, 0, -1, QString(), nullptr));
    // One reply goes to the contact and one to somebody else. The second must not appear in the
    // result, which shows that the search filters the sent messages as well.
    for (const QString &to : {QStringLiteral("Ann Able <ann@example.com>"), QStringLiteral("bob@example.com")}) {
        ASSERT_TRUE(AddMessageToOutbox({.To = {to},
                                        .CopyAttachments = true,
                                        .Message = MakePlainOutgoingMessage(QStringLiteral("RE: to ") + to,
                                                                            QStringLiteral("!"), false),
                                        .Sender = desk}));
        // The call names no message, just the table, so each message is marked as sent before the
        // next one is added.
        ASSERT_TRUE(MarkOutboxMessageAsSent(theDataModule->tblOutbox));
    }
    W().show();
    W().SetCurrentMode(4);
    SelectHistoryFilterType(W().cmbHistoryFilter, hftContact);
    EXPECT_EQ(GetHistoryFilterType(W().cmbHistoryFilter, -1), hftContact);
    // Address and name have to lead to the same two messages, the incoming one and the reply.
    for (const QString &search : {QStringLiteral("ann@example.com"), QStringLiteral("Ann Able")}) {
        SCOPED_TRACE(search.toStdString());
        W().cmbHistorySearch->setEditText(search);
        W().btnHistorySearch->click();
        QStringList subjects;
        for (int row = 0; row < Rows(W().dxgMessages); ++row)
            subjects << Cell(W().dxgMessages, row, QStringLiteral("dxgMessagesSubject"));
        // Sorting takes the order of the dates out of the comparison: the test is about which
        // messages are found.
        subjects.sort();
        EXPECT_EQ(subjects, (QStringList{QStringLiteral("RE: to Ann Able <ann@example.com>"),
                                         QStringLiteral("Where is my order?")}));
    }
    KeepScreenshot(W().grab().toImage(), QStringLiteral("history_messages_of_contact"));
}

// The message commands follow the row the grid shows selected, also when no
// click chose it: a display switch that refills the list with a current row
// enables them, a search that finds nothing disables them.
TEST_F(MainViewsTest, TheMessageCommandsFollowTheSelectionWhenTheHistoryRefills)
{
    // Both messages are dated in the month of the fixed clock, so the month filter shows them at
    // once.
    FixedClock clock(2024, 1, 15, 10);
    AddMessage(theDataModule->tblHistory, {QStringLiteral("a@example.com"), QStringLiteral("january one"), 0,
                                  EncodeDate(2024, 1, 10)}, QStringLiteral("HistoryCode"), 1);
    AddMessage(theDataModule->tblHistory, {QStringLiteral("b@example.com"), QStringLiteral("january two"), 0,
                                  EncodeDate(2024, 1, 11)}, QStringLiteral("HistoryCode"), 1);
    W().show();
    W().SetCurrentMode(4);
    // The tool bar and the menu have separate actions for the same four commands, and they have to
    // agree.
    const char *const commands[] = {"tbiViewItem", "tbitReply", "tbitForward", "tbiDelete",
                                    "mnuViewMessage", "mnuReply", "mnuForward", "mnuDeleteMessage"};
    // Checks the eight actions against one expected state. An ASSERT in here leaves just the
    // lambda, so the test goes on after a missing action. The trace names the filter type and
    // search text in force, which tells the calls apart.
    const auto commandsEnabled = [&](bool expected) {
        SCOPED_TRACE(W().cmbHistoryFilter->currentText().toStdString() + " " +
                     W().cmbHistorySearch->currentText().toStdString());
        // The state of the commands may follow the change of rows through the event loop, so
        // pending events are handled before it is read.
        QCoreApplication::processEvents();
        for (const char *name : commands) {
            auto *action = W().findChild<QAction *>(QString::fromLatin1(name));
            ASSERT_TRUE(action) << name;
            EXPECT_EQ(action->isEnabled(), expected) << name;
        }
    };
    QTreeView *grid = W().dxgMessages;
    ASSERT_EQ(Rows(grid), 2);
    // Nothing has been clicked: the view chose its first row by itself, and that must be enough to
    // enable the commands.
    commandsEnabled(true);

    SelectHistoryFilterType(W().cmbHistoryFilter, hftTextSearch);
    W().cmbHistorySearch->setEditText(QStringLiteral("zzqq"));
    W().btnHistorySearch->click();
    // The row that was selected is gone together with its list. Commands left enabled would have
    // no message to act on.
    ASSERT_EQ(Rows(grid), 0);
    commandsEnabled(false);
    // View > Reading Pane > Right (opening the menu brings the commands up
    // to date too).
    auto *viewMenu = W().findChild<QMenu *>(QStringLiteral("mnuView"));
    ASSERT_TRUE(viewMenu);
    // Emitting the signal runs what opening the menu would run, without putting a menu on the
    // screen.
    Q_EMIT viewMenu->aboutToShow();
    W().findChild<QAction *>(QStringLiteral("tbiReadingPaneRight"))->trigger();
    commandsEnabled(false);

    // Back to the month filter: both messages return, and the view selects a row again without
    // help from the user.
    SelectHistoryFilterType(W().cmbHistoryFilter, hftMonth);
    ASSERT_EQ(Rows(grid), 2);
    ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 1);
    commandsEnabled(true);
    KeepScreenshot(&W(), QStringLiteral("history-month-after-empty-search"));

    // And again through a search that finds a message.
    SelectHistoryFilterType(W().cmbHistoryFilter, hftTextSearch);
    W().cmbHistorySearch->setEditText(QStringLiteral("zzqq"));
    W().btnHistorySearch->click();
    commandsEnabled(false);
    // Of the two subjects just "january two" contains this word, so exactly one row comes back and
    // becomes the selected one.
    W().cmbHistorySearch->setEditText(QStringLiteral("two"));
    W().btnHistorySearch->click();
    ASSERT_EQ(Rows(grid), 1);
    commandsEnabled(true);
}

// A search over many records works in two stages: the click fills the first screen, and the event
// loop then brings the count and the remaining rows. The test reads the state between the stages,
// so processEvents must not run before those checks.
TEST_F(MainViewsTest, AHistorySearchShowsItsFirstScreenAtOnceAndItsCountAndScrollRangeFollow)
{
    FixedClock clock(2024, 1, 15, 10);
    // More matches than the table reads at once, and some that do not match.
    constexpr int matches = 300;
    theDataModule->tblHistory->StartTransaction();
    // The first 300 messages match and the last 20 do not. The dates rise by a thousandth of a
    // day, under a minute and a half, so the 320 messages fit into one day and keep the order they
    // were added in.
    for (int i = 0; i < matches + 20; ++i)
        AddMessage(theDataModule->tblHistory,
                   {QStringLiteral("a%1@example.com").arg(i),
                    (i < matches ? QStringLiteral("big order %1") : QStringLiteral("small parcel %1")).arg(i), 0,
                    EncodeDate(2024, 1, 10) + i / 1000.0},
                   QStringLiteral("HistoryCode"), 1);
    theDataModule->tblHistory->Commit();
    W().resize(1000, 600);
    W().show();
    W().SetCurrentMode(4);
    SelectHistoryFilterType(W().cmbHistoryFilter, hftTextSearch);
    W().cmbHistorySearch->setEditText(QStringLiteral("big"));
    TableGridModel *model = W().MessagesModel();
    // The tester stays connected until the end of the test, so it also watches the signals sent
    // when the late rows arrive.
    QAbstractItemModelTester tester(model);
    // The spy is connected before the click. Its total at the end therefore covers the first
    // screen as well as the rows that follow.
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    W().btnHistorySearch->click();

    // Before the event loop runs again: the first screen, and no count yet.
    const int first = Rows(W().dxgMessages);
    // The first screen must fill the window, which is more than 20 rows at this size, but stay
    // below the 300 matches, or the rows were not divided at all.
    EXPECT_GT(first, 20);
    EXPECT_LT(first, matches);
    EXPECT_TRUE(model->CountPending());
    EXPECT_EQ(theDataModule->tblHistory->KnownRecordCount(), -1) << "the search counted its matches before showing them";
    // The early rows have to be real matches with their text in place, not rows reserved for
    // records still to be read.
    for (int row = 0; row < first; ++row)
        EXPECT_TRUE(Cell(W().dxgMessages, row, QStringLiteral("dxgMessagesSubject")).startsWith(QStringLiteral("big order")))
            << row;
    // While the total is unknown the bar stays empty. The number of rows read so far would look
    // like a result.
    EXPECT_EQ(W().StatusText(), QString());
    KeepScreenshot(&W(), QStringLiteral("history-first-screen"));

    // The count follows: the rows beyond the first screen are inserted, the
    // scroll range reaches the last match, and the status bar shows the number.
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->CountPending());
    EXPECT_EQ(Rows(W().dxgMessages), matches);
    // The missing rows come as one block, and the first screen was not announced as an insertion.
    // More signals would mean that the view had to adjust its rows again and again.
    EXPECT_EQ(inserted.size(), 1);
    EXPECT_EQ(W().StatusText(), QStringLiteral(" 300 messages"));
    W().dxgMessages->scrollToBottom();
    QCoreApplication::processEvents();
    const QModelIndex last = model->index(matches - 1, 0);
    // The rectangle of the last match has to overlap the visible area; this fails when the scroll
    // bar still ends at the first screen.
    EXPECT_TRUE(W().dxgMessages->viewport()->rect().intersects(W().dxgMessages->visualRect(last)));
    KeepScreenshot(&W(), QStringLiteral("history-counted"));
    EXPECT_TRUE(Cell(W().dxgMessages, matches - 1, QStringLiteral("dxgMessagesSubject")).startsWith(QStringLiteral("big order")));

    // A count asked for at once (a command over every row) is there at once.
    W().btnHistorySearch->click();
    // Searching again for the same text starts anew, with a count that is again still to come.
    EXPECT_TRUE(model->CountPending());
    // RecordCount cannot wait for the event loop: it counts on the spot and inserts the remaining
    // rows, so nothing is pending afterwards and the grid already has its 300 rows.
    EXPECT_EQ(model->RecordCount(), matches);
    EXPECT_EQ(Rows(W().dxgMessages), matches);
    EXPECT_FALSE(model->CountPending());
}

// Mail filed out of date order (older mail imported after newer): the first
// screen of a search is the start of its whole result in the grid's date
// order (the oldest at the top, where the grid stands), and the count that
// follows keeps it. A second search before the first one's count came is
// counted once, for its own matches.
TEST_F(MainViewsTest, AHistorySearchShowsTheStartOfItsResultInDateOrderFirst)
{
    // The clock names the month just for the first showing of the History; the text search itself
    // goes over all dates.
    FixedClock clock(2024, 1, 15, 10);
    constexpr int records = 400;
    theDataModule->tblHistory->StartTransaction();
    for (int i = 0; i < records; ++i) {
        // 7919 and 400 have no common factor, so the remainders of 400 successive products are the
        // numbers 0 to 399 in scattered order: i = 1 gives 319 and i = 2 gives 238. Divided by 40
        // they lie within ten days, 319 becoming 7.975 days after the start.
        const SerialDateTime date = EncodeDate(2024, 1, 1) + (i * 7919 % records) / 40.0;   // each date once, scattered
        AddMessage(theDataModule->tblHistory,
                   {QStringLiteral("a%1@example.com").arg(i),
                    (i % 3 == 0 ? QStringLiteral("small parcel %1") : QStringLiteral("big order %1")).arg(i), 0, date},
                   QStringLiteral("HistoryCode"), 1);
    }
    theDataModule->tblHistory->Commit();
    // Reads the expected keys from the database by a query of its own, so the grid is compared
    // with something it did not compute. Equal dates would be ordered by the key, which makes the
    // order definite.
    auto expected = [](const char *like) {
        const SqlResult r = theDataModule->DBVdr().Select(
            QStringLiteral("SELECT \"Index\" FROM \"History\" WHERE Subject LIKE ? ORDER BY \"Date\", \"Index\""),
            {QString::fromLatin1(like)});
        QVector<qint64> keys;
        for (int i = 0; i < r.rowCount(); ++i)
            keys << r.value(i, 0).toLongLong();
        return keys;
    };
    const QVector<qint64> big = expected("big order%"), small = expected("small parcel%");
    // A check on the data itself: of the numbers 0 to 399, 134 can be divided by 3, which leaves
    // 266 for "big order".
    ASSERT_EQ(big.size(), 266);
    W().resize(1000, 600);
    W().show();
    W().SetCurrentMode(4);
    SelectHistoryFilterType(W().cmbHistoryFilter, hftTextSearch);
    TableGridModel *model = W().MessagesModel();
    QAbstractItemModelTester tester(model);
    // The number of rows is an argument, so the same helper reads the first screen as well as the
    // whole list.
    auto keysShown = [model](int rows) {
        QVector<qint64> keys;
        for (int row = 0; row < rows; ++row)
            keys << model->KeyOfRow(row);
        return keys;
    };

    W().cmbHistorySearch->setEditText(QStringLiteral("big"));
    W().btnHistorySearch->click();
    // repaint draws at once instead of posting an event. The grid thereby reads the rows it shows,
    // while the count stays pending.
    W().dxgMessages->viewport()->repaint();
    ASSERT_TRUE(model->CountPending());
    const int first = Rows(W().dxgMessages);
    ASSERT_GT(first, 20);
    // The keys are taken now, before the event loop runs: the first screen must be the head of the
    // full result and not just some of the matches.
    const QVector<qint64> screen = keysShown(first);
    EXPECT_EQ(screen, big.mid(0, first));
    // The grid has to stand at the top with row 0 under its upper left corner. An offset would
    // show rows from the middle of the result as its beginning.
    EXPECT_EQ(W().dxgMessages->verticalScrollBar()->value(), 0);
    EXPECT_EQ(W().dxgMessages->indexAt(QPoint(5, 5)).row(), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->CountPending());
    // The complete list begins with the same keys as the first screen, so rows already on the
    // screen did not move when the rest arrived.
    EXPECT_EQ(keysShown(Rows(W().dxgMessages)), big);
    EXPECT_EQ(W().StatusText(), QStringLiteral(" 266 messages"));

    // Another search while the count of the first is still to come.
    QSignalSpy known(model, &TableGridModel::RecordCountKnown);
    W().cmbHistorySearch->setEditText(QStringLiteral("big"));
    W().btnHistorySearch->click();
    // The count of the first search is really outstanding here; otherwise the next click would
    // replace nothing.
    ASSERT_TRUE(model->CountPending());
    W().cmbHistorySearch->setEditText(QStringLiteral("small"));
    W().btnHistorySearch->click();
    QCoreApplication::processEvents();
    // One signal for two searches: the count that was pending for "big" is dropped or replaced. A
    // second signal would bring a total for rows that are no longer shown.
    EXPECT_EQ(known.size(), 1);
    EXPECT_FALSE(model->CountPending());
    EXPECT_EQ(keysShown(Rows(W().dxgMessages)), small);
    EXPECT_EQ(W().StatusText(), QStringLiteral(" 134 messages"));
}

namespace {

// Counts the statements that read a table's order: its lists of keys in
// order (not the reads of single records) and its record count. Each filter
// applied makes the next use read the set anew from its start; a new order
// reads the records around the current one.
class OrderReads {
public:
    // The quotation marks are part of the text looked for, so a table whose name merely begins the
    // same way is not taken for this one.
    OrderReads(sqlite3 *db, const char *table) : m_db(db), m_from(QStringLiteral("FROM \"%1\"").arg(QLatin1String(table)))
    {
        // SQLite reports each statement as it starts to run and hands back this object with it, so
        // the object must stay where it is while tracing is on. A connection has one trace
        // callback: registering here replaces any that was set.
        sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &OrderReads::Traced, this);
    }
    // Tracing ends with the object, since a later statement would otherwise call back into memory
    // that is gone.
    ~OrderReads() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    // Starts a new phase of counting, so that the statements of the preparation do not weigh in
    // the result.
    void Reset()
    {
        keys = counts = fromStart = 0;
        keySql.clear();
    }
    int keys = 0;
    int counts = 0;
    // A part of keys: those reads that begin at the start of the set instead of around a known
    // record.
    int fromStart = 0;
    QStringList keySql;

private:
    // For this kind of event the third argument is the prepared statement.
    static int Traced(unsigned, void *self, void *statement, void *)
    {
        auto *reads = static_cast<OrderReads *>(self);
        // This is the text as it was prepared, with ? in place of the values. That is why the
        // tests look for conditions such as "Status" = ? without a number.
        const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (!sql.contains(reads->m_from))
            return 0;
        // Both conditions are needed: the statement fetches keys first and does so in an order. A
        // read of one record fails at least one of them and is not counted.
        if (sql.startsWith(QLatin1String("SELECT \"Index\"")) && sql.contains(QLatin1String(" ORDER BY "))) {
            ++reads->keys;
            reads->keySql << sql;
            // A read around a record compares with its Index; a read of the
            // set from its start does not.
            if (!sql.contains(QLatin1String("\"Index\" <")) && !sql.contains(QLatin1String("\"Index\" >")))
                ++reads->fromStart;
        }
        else if (sql.startsWith(QLatin1String("SELECT count(*)"), Qt::CaseInsensitive))
            ++reads->counts;
        return 0;
    }
    sqlite3 *m_db;
    QString m_from;
};

} // namespace

TEST_F(MainViewsTest, ChoosingMailHistoryReadsTheHistoryOrderOnce)
{
    FixedClock clock(2024, 1, 15, 10);
    // More records than the table's cursor holds at once, newest first, so
    // that the grid's date order differs from the order they were added in.
    const int records = 150;
    // The dates run against the order of adding: message 0 lies 149 times 0.05, or 7.45 days,
    // after 1 January, and message 149 on that day itself. By date, message 149 comes first.
    for (int i = 0; i < records; ++i)
        AddMessage(theDataModule->tblHistory, {QStringLiteral("s%1@example.com").arg(i), QStringLiteral("message %1").arg(i), 0,
                                      EncodeDate(2024, 1, 1) + (records - 1 - i) * 0.05}, QStringLiteral("HistoryCode"), 1);
    // This record lies outside the month shown, so the expected 150 rows also prove that the
    // filter was applied.
    AddMessage(theDataModule->tblHistory, {QStringLiteral("old@example.com"), QStringLiteral("last month"), 0,
                                  EncodeDate(2023, 12, 20)}, QStringLiteral("HistoryCode"), 1);

    // Counting starts after the records are in the table, with the connection that the grids use
    // as well.
    OrderReads reads(theDataModule->DBVdr().NativeHandle(), "History");
    // The second turn finds the view already set up once; coming back must not cost more reads
    // than the first visit.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first switch" : "second switch");
        // Going to another view first makes the next switch a real one, and Reset then drops
        // whatever that step read from the table.
        W().SetCurrentMode(1);
        reads.Reset();
        W().SetCurrentMode(4);
        // The count follows the first screen on the next pass of the event loop.
        EXPECT_EQ(reads.counts, 0);
        QCoreApplication::processEvents();
        // One read of the keys has to serve the switch and the pass of the event loop after it. A
        // second would mean that the order was set up twice, for example by filter and sorting in
        // turn.
        EXPECT_EQ(reads.keys, 1);
        // An upper limit is enough here: it does not matter to the test if the total is found
        // without counting.
        EXPECT_LE(reads.counts, 1);

        // What the view shows: this month's records by date, the first focused.
        ASSERT_EQ(Rows(W().dxgMessages), records);
        EXPECT_EQ(Cell(W().dxgMessages, 0, QStringLiteral("dxgMessagesSubject")), QStringLiteral("message 149"));
        EXPECT_EQ(Cell(W().dxgMessages, 1, QStringLiteral("dxgMessagesSubject")), QStringLiteral("message 148"));
        EXPECT_EQ(Cell(W().dxgMessages, records - 1, QStringLiteral("dxgMessagesSubject")), QStringLiteral("message 0"));
        // The focus is on the first row by date, not on the record that was added last or was
        // current in the table.
        EXPECT_EQ(W().dxgMessages->currentIndex().row(), 0);
        EXPECT_EQ(W().StatusText(), QStringLiteral(" 150 messages"));
        EXPECT_EQ(W().cmbHistoryMonth->currentText(), QStringLiteral("January"));
    }
}

TEST_F(MainViewsTest, SwitchingAmongInboxPendingAndOutboxFiltersOnceAndFocusesTheFirstRow)
{
    FixedClock clock(2024, 1, 15, 10);
    const SerialDateTime day = EncodeDate(2024, 1, 10);
    // The three views hold 4, 3 and 2 messages, so the number of rows alone tells which set the
    // grid shows. One Inbox message is read, as that must not affect the filter.
    for (int i = 0; i < 4; ++i)
        AddMessage(theDataModule->tblInbox, {QStringLiteral("in%1@example.com").arg(i), QStringLiteral("inbox %1").arg(i),
                                    i == 3 ? 1 : 0, day + i * 0.1});
    for (int i = 0; i < 3; ++i)
        AddMessage(theDataModule->tblInbox, {QStringLiteral("p%1@example.com").arg(i), QStringLiteral("pending %1").arg(i), 3,
                                    day + i * 0.1, EncodeDate(2024, 2, 1)});
    for (int i = 0; i < 2; ++i)
        AddMessage(theDataModule->tblOutbox, {QStringLiteral("o%1@example.com").arg(i), QStringLiteral("outbox %1").arg(i), 0,
                                     day + i * 0.1});
    // With this setting the Inbox leaves the pending messages out, which gives it the filter
    // expected below.
    Options().DisplayPendingInInbox = 0;

    // What a switch to one view has to result in. The filter is a piece of SQL text, and an empty
    // one stands for a view without a filter.
    struct Expected {
        int mode;
        const char *table;
        int rows;
        const char *first;
        const char *filter;   // in every read of the view's keys
    };
    // The Inbox and Pending views read the same table through opposite conditions, so a filter
    // left over from one would empty the other or show the wrong messages.
    const Expected inbox{1, "Inbox", 4, "inbox 0", "\"Status\" <> ?"},
        pending{2, "Inbox", 3, "pending 0", "\"Status\" = ?"}, outbox{3, "Outbox", 2, "outbox 0", ""};
    // Every switch between the three views, and each view reached from
    // outside them (the Mail History).
    const QList<QPair<int, Expected>> switches{{4, inbox},  {1, pending}, {2, inbox},   {1, outbox}, {3, pending},
                                               {2, outbox}, {3, inbox},   {4, pending}, {4, outbox}};
    for (const auto &step : switches) {
        const Expected &to = step.second;
        SCOPED_TRACE(QStringLiteral("mode %1 to %2").arg(step.first).arg(to.mode).toStdString());
        // The view to be left is shown before the counter exists, so its own reads stay out of the
        // numbers.
        W().SetCurrentMode(step.first);
        // A new counter for each step, bound to the table of the view to come; it is detached at
        // the end of the turn.
        OrderReads reads(theDataModule->DBVdr().NativeHandle(), to.table);
        W().SetCurrentMode(to.mode);
        // The view's filter is applied once: its set is read from the start
        // once, and never under the filter of the view that was left.
        EXPECT_EQ(reads.fromStart, *to.filter ? 1 : 0);   // the Outbox is not filtered
        EXPECT_LE(reads.counts, 1);
        // The total alone would miss a read under the old filter that was followed by a correct
        // one, so the text of each read is examined.
        for (const QString &sql : reads.keySql) {
            if (*to.filter)
                EXPECT_TRUE(sql.contains(QLatin1String(to.filter))) << sql.toStdString();
            else
                EXPECT_FALSE(sql.contains(QLatin1String("\"Status\""))) << sql.toStdString();
        }

        QTreeView *grid = W().dxgMessages;
        ASSERT_EQ(Rows(grid), to.rows);
        EXPECT_EQ(Cell(grid, 0, QStringLiteral("dxgMessagesSubject")), QString::fromLatin1(to.first));
        // The current row and the selection are two things in Qt: commands act on the selected
        // row, the keyboard starts at the current one. Both have to be on the first row, and
        // nothing else may stay selected from the view before.
        EXPECT_EQ(grid->currentIndex().row(), 0);
        EXPECT_TRUE(grid->selectionModel()->isRowSelected(0, QModelIndex()));
        EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 1);
        EXPECT_EQ(W().StatusText(), QStringLiteral(" %1 messages").arg(to.rows));
    }
}

TEST_F(MainViewsTest, RecentHistorySearchesKeepTwentyNewestFirst)
{
    W().SetCurrentMode(4);
    SelectHistoryFilterType(W().cmbHistoryFilter, hftTextSearch);
    // 25 different words against a limit of 20: word0 to word4 have to fall out at the old end, so
    // the list runs from word24 down to word5.
    for (int i = 0; i < 25; ++i) {
        W().cmbHistorySearch->setEditText(QStringLiteral("word%1").arg(i));
        W().btnHistorySearch->click();
    }
    ASSERT_EQ(Options().HistorySearches.size(), MaxRecentHistorySearches);
    EXPECT_EQ(Options().HistorySearches.first(), QStringLiteral("word24"));
    EXPECT_EQ(Options().HistorySearches.last(), QStringLiteral("word5"));
    // Another type and back: the box is refilled from the list.
    SelectHistoryFilterType(W().cmbHistoryFilter, hftMonth);
    SelectHistoryFilterType(W().cmbHistoryFilter, hftTextSearch);
    // The box holds the same 20 entries as the list, without those from before the change of type
    // doubled.
    EXPECT_EQ(W().cmbHistorySearch->count(), 20);
    // Filling a combo box can make its first entry the current text. Here the box has to be empty,
    // so that no old search seems to be in force.
    EXPECT_EQ(W().cmbHistorySearch->currentText(), QString());
}

TEST_F(MainViewsTest, GridLayoutIsDefaultOnFirstRunAndComesBackFromTheFile)
{
    // A message in the Inbox gives the grid a row, though the layout is a matter of its header.
    AddMessage(theDataModule->tblInbox, {QStringLiteral("a@example.com"), QStringLiteral("one"), 0});
    W().SetCurrentMode(1);
    QTreeView *grid = W().dxgMessages;
    auto *model = static_cast<TableGridModel *>(grid->model());
    // The two columns change places: the subject is shown by default and gets hidden, the size is
    // hidden and gets shown with a width unlike a usual default.
    const int subject = model->ColumnByName(QStringLiteral("dxgMessagesSubject"));
    const int size = model->ColumnByName(QStringLiteral("dxgMessagesMessageSize"));
    grid->header()->setSectionHidden(subject, true);
    grid->header()->setSectionHidden(size, false);
    grid->header()->resizeSection(size, 77);

    W().SetCurrentMode(3);   // leaving the Inbox saves its layout
    // The file is read independently of the window, which proves that the layout was written at
    // the switch and not kept in memory alone.
    IniFile ini(W().Host().SettingsFolder(QStringLiteral("GridLayouts.ddt")));
    ASSERT_TRUE(ini.Load());
    // A section is named by grid, view and column. The view is part of it because one grid serves
    // four views, each with a layout of its own.
    const QString section = QStringLiteral("dxgMessagesInbox_dxgMessagesSubject");
    EXPECT_EQ(ini.ReadSection(section),
              (QStringList{"Visible", "Index", "GroupIndex", "Width", "Sorted"}));
    EXPECT_EQ(ini.ReadString(section, QStringLiteral("Visible"), QString()), QStringLiteral("0"));
    // The Outbox has no layout yet: its defaults.
    EXPECT_EQ(VisibleColumns(grid), (QStringList{"Glyph", "Attachments", "Urgent", "Date", "ToRecipients", "Subject"}));

    // The Outbox has used the same header in the meantime, so the columns and the width of 77 can
    // come back just from what was saved.
    W().SetCurrentMode(1);
    EXPECT_EQ(VisibleColumns(grid), (QStringList{"Glyph", "Attachments", "Urgent", "Date", "SenderEmail", "MessageSize"}));
    EXPECT_EQ(grid->header()->sectionSize(size), 77);
}

TEST_F(MainViewsTest, RefreshWhileTheDatabaseIsClosedIsDeferred)
{
    W().SetCurrentMode(1);
    // Closes the database while the window is still there, which is the state a refresh must be
    // able to meet.
    theDataModule->DataModuleDestroy();
    ASSERT_FALSE(theDataModule->DatabaseOpen());
    // The flag is global, so it is cleared first; otherwise a value from earlier could pass for
    // the work of UpdateDisplay.
    DeferredDisplayUpdate = false;
    W().UpdateDisplay(true);
    EXPECT_TRUE(DeferredDisplayUpdate);
    W().DoIdle();   // still closed: nothing happens, the request stays
    EXPECT_TRUE(DeferredDisplayUpdate);
}

TEST_F(MainViewsTest, ReadingPaneFollowsTheFocusedRow)
{
    AddMessage(theDataModule->tblInbox, {QStringLiteral("a@example.com"), QStringLiteral("first"), 0});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("b@example.com"), QStringLiteral("second"), 0});
    W().Host().Settings().State().StartUpComplete = true;
    W().SetCurrentMode(1);
    // With the reading pane off there is no preview, even though the grid has a current row.
    EXPECT_TRUE(W().PreviewKey().isEmpty());
    // Opening the pane has to show the current row at once, without waiting for the next change of
    // row.
    W().SetReadingPane(1);
    ASSERT_NE(W().PreviewView, nullptr);
    EXPECT_TRUE(W().pnlMessagePreview->isVisibleTo(&W()));
    EXPECT_EQ(W().PreviewView->edtSubject->text(), QStringLiteral("first"));
    const QString firstKey = W().PreviewKey();
    // Just the current index changes, as with the arrow keys. The key and the text shown both have
    // to follow it.
    W().dxgMessages->setCurrentIndex(W().dxgMessages->model()->index(1, 0));
    EXPECT_NE(W().PreviewKey(), firstKey);
    EXPECT_EQ(W().PreviewView->edtSubject->text(), QStringLiteral("second"));
    ReadOnlyMessageView *old = W().PreviewView;
    // Switching the pane off also resets PreviewView to null, so code must fetch the pointer again
    // after a change of pane and not keep it.
    W().SetReadingPane(0);
    EXPECT_EQ(W().PreviewView, nullptr);
    EXPECT_FALSE(W().pnlMessagePreview->isVisibleTo(&W()));
    W().SetReadingPane(2);
    EXPECT_NE(W().PreviewView, nullptr);
    Q_UNUSED(old)
}

// The weekly chart shows what the Options hold, as they were loaded from
// the settings file: the bars shown, stacked or side by side, and the
// background's colour.
TEST_F(MainViewsTest, TheWeeklyChartFollowsTheChartSettings)
{
    // One digit of bars stands for each bar in the order Replied, Forwarded, Archived, Deleted:
    // "0101" shows Forwarded and Deleted.
    struct Case {
        const char *bars;
        bool stacked;
        int gradient;   // BGR, as stored
        QStringList shown;
    };
    const Case cases[] = {
        {"1110", true, 0xD7FFFF, {"Replied", "Forwarded", "Archived"}},
        {"0101", false, 0xF0FBFF, {"Forwarded", "Deleted"}},
        {"1111", false, 0x0000FF, {"Replied", "Forwarded", "Archived", "Deleted"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bars);
        // The options are set straight in memory, and the redraw below is what makes the chart
        // take them over.
        Options().MainChartVisibleBars = QString::fromLatin1(c.bars);
        Options().MainChartStackedBars = c.stacked;
        Options().MainChartGradientColor = c.gradient;
        W().UpdateWeeklyStatsDisplay();
        QChart *chart = W().chtMAIN->chart();
        // The bars are sets within a single series. A second one would mean that the redraw left
        // the old bars in the chart.
        ASSERT_EQ(chart->series().size(), 1);
        auto *series = qobject_cast<QAbstractBarSeries *>(chart->series().first());
        ASSERT_NE(series, nullptr);
        EXPECT_EQ(series->type() == QAbstractSeries::SeriesTypeStackedBar, c.stacked);
        // The labels are compared without surrounding blanks, which are a matter of spacing in the
        // legend.
        QStringList shown;
        for (QBarSet *set : series->barSets())
            shown << set->label().trimmed();
        EXPECT_EQ(shown, c.shown);
        const QGradient *gradient = chart->backgroundBrush().gradient();
        ASSERT_NE(gradient, nullptr);
        // The stored number has red in its lowest byte: 0xD7FFFF gives red 255, green 255 and blue
        // 215. In the usual order red and blue would be exchanged.
        EXPECT_EQ(gradient->stops().first().second,
                  QColor(c.gradient & 0xFF, (c.gradient >> 8) & 0xFF, (c.gradient >> 16) & 0xFF));
    }
}

// The weekly chart's counts are named by whole numbers, each once: a week of
// one reply shows 0 and 1; stacked bars reach the stack's height.
TEST_F(MainViewsTest, TheWeeklyChartsCountsAreWholeNumbersEachOnce)
{
    // The statistics lie two days before this moment, so the week they fall into is the same in
    // each run.
    FixedClock clock(2024, 3, 5, 12);
    W().Host().Settings().State().StartUpComplete = true;
    W().resize(1000, 650);
    W().show();
    W().SetCurrentMode(MainWindow::mmMessageCenter);
    W().ShowCurrentMode(true);
    Options().MainChartVisibleBars = QStringLiteral("1111");
    // Stacked bars are measured by their sum: 2 and 1 need labels up to 3, and 30 and 15 reach 45,
    // which the axis rounds up to 50 in steps of 10. Side by side the larger number counts, so 5
    // and 4 end at 5.
    const struct {
        int replied, forwarded;
        bool stacked;
        QStringList labels;
    } cases[] = {
        {1, 0, false, {"0", "1"}},
        {2, 1, true, {"0", "1", "2", "3"}},
        {5, 4, false, {"0", "1", "2", "3", "4", "5"}},
        {30, 15, true, {"0", "10", "20", "30", "40", "50"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.replied);
        // The table is emptied before each case, since the counts of the cases would otherwise add
        // up.
        theDataModule->DBVdr().ExecSql(QStringLiteral("DELETE FROM Stats"));
        UpdateStatisticsRecord(0, 0, c.replied, c.forwarded, 0, 0, Now() - 2, false);
        Options().MainChartStackedBars = c.stacked;
        W().UpdateWeeklyStatsDisplay();
        // The labels are read after the chart had its chance to lay itself out.
        QCoreApplication::processEvents();
        EXPECT_EQ(LeftAxisLabels(W().chtMAIN), c.labels);
        KeepScreenshot(W().chtMAIN, QStringLiteral("main_chart_axis_%1").arg(c.replied));
    }
}

// Every redraw of the weekly chart replaces its two axes: the old ones are
// deleted, not left behind.
TEST_F(MainViewsTest, TheWeeklyChartDeletesTheAxesItReplaces)
{
    auto *view = W().findChild<QChartView *>(QStringLiteral("chtMAIN"));
    ASSERT_NE(view, nullptr);
    // One redraw before the loop makes sure that there are axes to be replaced in the first turn.
    W().UpdateWeeklyStatsDisplay();
    for (int redraw = 0; redraw < 3; ++redraw) {
        // A QPointer turns null when its object is deleted, so it can be asked safely after the
        // redraw, which a plain pointer could not.
        QList<QPointer<QAbstractAxis>> before;
        for (QAbstractAxis *axis : view->chart()->axes())
            before << axis;
        ASSERT_EQ(before.size(), 2);
        // The bars change between stacked and side by side with each turn, so both ways of drawing
        // have to clean up after the other.
        Options().MainChartStackedBars = redraw % 2 == 0;
        W().UpdateWeeklyStatsDisplay();
        // Two axes again: the new ones are in place and none was added to the old.
        ASSERT_EQ(view->chart()->axes().size(), 2);
        for (const QPointer<QAbstractAxis> &axis : before)
            EXPECT_TRUE(axis.isNull()) << "redraw " << redraw;
    }
}

TEST_F(MainViewsTest, InformationPageShowsCountsAndEachViewIsRendered)
{
    FixedClock clock(2024, 3, 5, 12);
    const SerialDateTime now = Now();
    AddMessage(theDataModule->tblInbox, {QStringLiteral("ann@example.com"), QStringLiteral("Order question"), 0, now - 1});
    // The message just added is still the current record, so Edit can complete it with the name of
    // the sender.
    theDataModule->tblInbox->Edit();
    theDataModule->tblInbox->FieldByName(QStringLiteral("SenderFullName")).SetAsString(QStringLiteral("Ann Smith"));
    theDataModule->tblInbox->Post();
    // The counter stands for weeks, as each step goes 7 days back. The remainders give the weeks
    // different bars, and the newest entry is a week old, so the counts on the page can still
    // start at 0.
    for (int day = 1; day <= 20; ++day)
        UpdateStatisticsRecord(0, 0, day % 5 + 1, day % 3, day % 2, day % 4 == 0 ? 1 : 0, now - 7.0 * day, false);
    AddMessage(theDataModule->tblInbox, {QStringLiteral("bob@example.com"), QStringLiteral("Refund please"), 1, now - 2});
    AddMessage(theDataModule->tblInbox, {QStringLiteral("carl@example.com"), QStringLiteral("Call me next week"), 3, now - 3, now + 2});
    AddMessage(theDataModule->tblOutbox, {QStringLiteral("me@example.com"), QStringLiteral("Re: Order question"), 0, now, 0,
                                 QStringLiteral("\"Ann Smith\" <ann@example.com>")});
    AddMessage(theDataModule->tblHistory, {QStringLiteral("dan@example.com"), QStringLiteral("Thanks"), 0, now - 1},
               QStringLiteral("HistoryCode"), 1);
    W().Host().Settings().State().StartUpComplete = true;
    // Size and visibility are set before the first picture is taken, so the seven pictures have
    // the same format.
    W().resize(1000, 650);
    W().show();
    W().SetCurrentMode(0);
    W().ShowCurrentMode(true);
    // The last ten characters are the bracket with the unread messages; the total in front of it
    // is not examined here.
    EXPECT_EQ(W().lblInbox->text().right(10), QStringLiteral("(1 Unread)"));
    // The message is due in two days, so it counts as pending but not as due.
    EXPECT_EQ(W().lblPending->text(), QStringLiteral("1 (0 Due)"));
    // The caption's hint says what it counts: the message queued in the
    // Outbox is not one of them.
    int pendingCaptions = 0;
    // The caption has no name of its own to look up, so the labels of the panel are searched by
    // their text. Counting the finds makes sure that the check on the hint was not skipped.
    for (QLabel *label : W().findChild<QWidget *>(QStringLiteral("pnlInfoCounts"))->findChildren<QLabel *>())
        if (label->text() == QLatin1String("Pending:")) {
            ++pendingCaptions;
            EXPECT_EQ(label->toolTip(), QStringLiteral("The number of messages you have moved to Pending, and how many "
                                                       "of them are due"));
        }
    EXPECT_EQ(pendingCaptions, 1);
    EXPECT_EQ(W().lblLastProcessed->text(), QStringLiteral("Click \"Process Messages\""));
    EXPECT_EQ(W().lblReplied->text(), QStringLiteral("0"));
    // A reply or a deletion recorded now counts on the page at once.
    theDataModule->RecordStatisticsEvent(1, -1, seReplied);
    theDataModule->RecordStatisticsEvent(1, -1, seDeleted);
    theDataModule->RecordStatisticsEvent(1, -1, seReplied);
    // There is no redraw between the recording and these lines: the event itself has to update the
    // labels. Two replies and one deletion also show that the kinds are counted apart.
    EXPECT_EQ(W().lblReplied->text(), QStringLiteral("2"));
    EXPECT_EQ(W().lblDeleted->text(), QStringLiteral("1"));
    EXPECT_EQ(W().lblForwarded->text(), QStringLiteral("0"));
    // Every SQL statement hides the status bar's search progress.
    W().pbrStatus->setVisible(true);
    // The statement sets a column to its own value. It is a real statement for the program but
    // leaves the data as it was.
    EXPECT_TRUE(theDataModule->ExecuteSQL(nullptr, QStringLiteral("UPDATE Inbox SET Flag=Flag")));
    EXPECT_FALSE(W().pbrStatus->isVisibleTo(&W()));
    // The last step goes through the views with data in them, which also shows that each can be
    // reached from the one before.
    for (int mode = 0; mode <= 6; ++mode) {
        W().SetCurrentMode(mode);
        KeepScreenshot(&W(), QStringLiteral("view%1").arg(mode));
    }
}

namespace {
// WCAG's contrast ratio of two colours (1 for the same colour, 21 for black on white).
double ContrastRatio(const QColor &a, const QColor &b)
{
    // Each channel is turned from its stored value into linear light before the three are added.
    // The weights add up to 1, so white has the luminance 1 and black 0.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    // The larger value goes on top, so the order of the two colours does not matter. Black and
    // white give 1.05 / 0.05 = 21, and the 0.05 keeps the divisor from being 0.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// Every bar of the information page's chart stands out from the chart's
// pale background (the "Archived" bars were pale yellow on pale yellow).
TEST_F(MainViewsTest, TheChartsBarsStandOutFromItsBackground)
{
    FixedClock clock(2024, 3, 5, 12);
    const SerialDateTime now = Now();
    // Six weeks in which none of the four counts is 0.
    for (int day = 1; day <= 6; ++day)
        UpdateStatisticsRecord(0, 0, 3, 2, 4, 1, now - 7.0 * day, false);
    W().Host().Settings().State().StartUpComplete = true;
    W().resize(1000, 650);
    W().show();
    W().SetCurrentMode(0);
    W().ShowCurrentMode(true);
    Options().MainChartVisibleBars = QStringLiteral("1111");
    W().UpdateWeeklyStatsDisplay();
    // The background is taken from the options and not written here as a number, so the test
    // follows a change of the default. Red is in the lowest byte.
    const int bgr = Options().MainChartGradientColor;
    const QColor background = QColor::fromRgb(0xFF & bgr, 0xFF & (bgr >> 8), 0xFF & (bgr >> 16));
    QStringList bars;
    for (QAbstractSeries *series : W().chtMAIN->chart()->series())
        if (auto *sets = qobject_cast<QAbstractBarSeries *>(series))
            for (QBarSet *set : sets->barSets()) {
                bars << set->label().trimmed();
                EXPECT_GE(ContrastRatio(set->color(), background), 2.0) << set->label().toStdString();
                // White is checked as well as the set colour, because the background is a gradient
                // of which the option names just one end.
                EXPECT_GE(ContrastRatio(set->color(), Qt::white), 2.0) << set->label().toStdString();
            }
    // This list proves that the loop met the four bars. With no bars in the chart the contrast
    // checks would not have run, and the test would have passed without them.
    EXPECT_EQ(bars, (QStringList{"Replied", "Forwarded", "Archived", "Deleted"}));
    KeepScreenshot(W().chtMAIN, QStringLiteral("main_chart"));
}
} // namespace

// "Processed:" ages while the page shows, without a change of view.
TEST_F(MainViewsTest, TheTimeSinceProcessingAgesWhileThePageShows)
{
    FixedClock clock(2024, 3, 5, 12);
    W().Host().Settings().State().StartUpComplete = true;
    W().show();
    Options().LastCheckDate = Now();   // (the first showing reads the settings)
    W().SetCurrentMode(MainWindow::mmMessageCenter);
    W().ShowCurrentMode(true);
    // No time has passed since the date was set, and the text says so in words instead of "0
    // minutes".
    EXPECT_EQ(W().lblLastProcessed->text(), QStringLiteral("Less than 1 minute ago"));
    QTimer *timer = W().findChild<QTimer *>(QStringLiteral("tmrLastProcessed"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // At one tick a minute or faster, a text in minutes is never behind by more than one of them.
    EXPECT_LE(timer->interval(), 60000);
    const struct {
        double seconds;
        const char *shown;
    } steps[] = {{5 * 60 + 30, "5 minutes ago"}, {60 * 60, "More than 1 hour ago"}, {2 * 86400, "2 days ago"}};
    // The steps add up: 5.5 minutes are rounded down to 5, an hour more is just over 1 hour, and
    // two days more give "2 days ago".
    for (const auto &step : steps) {
        clock.advanceSeconds(step.seconds);
        // The signal is sent by hand, so the test moves its own clock and does not wait for real
        // minutes.
        QMetaObject::invokeMethod(timer, "timeout");   // the timer's tick
        EXPECT_EQ(W().lblLastProcessed->text(), QString::fromLatin1(step.shown));
    }
    // Another view keeps the page as it was until it shows again.
    W().SetCurrentMode(MainWindow::mmInbox);
    clock.advanceSeconds(14 * 86400);
    // The tick comes while the Inbox shows, and the hidden label keeps its old text: the work is
    // saved while nobody can see it.
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(W().lblLastProcessed->text(), QStringLiteral("2 days ago"));
    W().SetCurrentMode(MainWindow::mmMessageCenter);
    // A little over 16 days have passed in total, which is 2 full weeks. The switch back has to
    // renew the text itself, without waiting for a tick.
    EXPECT_EQ(W().lblLastProcessed->text(), QStringLiteral("2 weeks ago"));
}
