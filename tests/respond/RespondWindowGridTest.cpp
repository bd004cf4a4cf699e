// The respond window opened from the main window's Inbox grid, as a user
// opens it: moving from message to message through the grid, and the grid
// as the window leaves it.
#include "TypedReply.h"
#include "../shell/ShellFixture.h"
#include "KeptScreenshot.h"
#include "WaitFor.h"
#include "WhenShown.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "platform/Clock.h"
#include "platform/Table.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/MessageViewWindow.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/RecipientsFrame.h"
#include "SettledReply.h"
#include "shared/ui/UrlTextEdit.h"
#include "fields/FieldCatalogue.h"
#include "fields/Responses.h"
#include "settings/LiveSettings.h"
#include "respond/RespondLayout.h"
#include "platform/Database.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "shell/ui/MainWindowCommands.h"
#include "shell/ui/MessageGridModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>

namespace {

class RespondWindowGridTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        W().resize(900, 520);
        W().show();
        QCoreApplication::processEvents();
        // (The first showing reads the settings.)
        Options().SendMethod = smSMTP;
        Options().ConfirmSingleItemDeletion = false;
        Options().chkRetrieveMailBeforeProcess = false;
        Options().InboxAutoPreview = true;
    }
    TableGridModel &Model() { return *W().MessagesModel(); }
    QTreeView &Grid() { return *W().dxgMessages; }

    // An unread message received Age days ago, with a body to preview.
    void AddMessage(const QString &subject, double age)
    {
        MessageRow row(QStringLiteral("ann@example.com"), subject, 0, Now() - age);
        row.body = QStringLiteral("Where is my order?");
        StartedProgramTest::AddMessage(theDataModule->tblInbox, row);
    }
    // The subjects of the grid's rows from the top.
    QStringList Subjects()
    {
        QStringList subjects;
        const int column = Model().ColumnByName(QStringLiteral("dxgMessagesSubject"));
        for (int row = 0; row < Model().rowCount(); ++row)
            subjects << Model().CellText(row, column);
        return subjects;
    }
    QString FocusedSubject()
    {
        const QModelIndex current = Grid().currentIndex();
        return current.isValid() ? Model().CellText(current.row(), Model().ColumnByName(QStringLiteral("dxgMessagesSubject")))
                                 : QString();
    }
    // The rows the grid draws from the top of its viewport, one entry per row.
    QList<int> DrawnRows()
    {
        QList<int> rows;
        for (int y = 1; y < Grid().viewport()->height(); ++y) {
            const QModelIndex index = Grid().indexAt(QPoint(40, y));
            if (index.isValid() && (rows.isEmpty() || rows.last() != index.row()))
                rows << index.row();
        }
        return rows;
    }
    // "Greeting" (the default response) and "Prices", each in plain text and
    // in HTML, with the caret's marker, a field and the original quoted.
    void AddResponses()
    {
        const auto add = [](const QString &name, const QString &text) {
            ResponseMessage plain, html;
            SetResponseMessage(plain, QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%,\r\n\r\n#START#\r\n\r\n") + text,
                               QStringLiteral("RE: %MESSAGE_SUBJECT%"), 2);
            SetResponseMessage(html,
                               QStringLiteral("<html><body><p>Dear %MESSAGE_SENDER_FIRST_NAME%,</p><p>#START#</p><p>") +
                                   text + QStringLiteral("</p></body></html>"),
                               QStringLiteral("RE: %MESSAGE_SUBJECT%"), 2);
            const QStringList none;
            const int index = SaveResponse({.Name = name,
                                            .Description = QStringLiteral("About ") + name,
                                            .Plain = plain,
                                            .HTML = html,
                                            .AppendOriginalMessage = true,
                                            .Attachments = &none,
                                            .WebFormFields = &none});
            EXPECT_GT(index, 0);
        };
        add(QStringLiteral("Greeting"), QStringLiteral("We are glad to help."));
        add(QStringLiteral("Prices"), QStringLiteral("Our prices are attached."));
        Options().DefaultResponse = QStringLiteral("Greeting");
        theDataModule->DefaultResponseName = QStringLiteral("Greeting");
        // Replies go out from the user's address through a server of the
        // user's, which carries HTML.
        Options().DefaultEmailAddress = MakeSmtpAddress(QStringLiteral("help@vendor.example"), QStringLiteral("Help Desk"));
        Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
    }
    // Chooses the response of that name in the composer's combo.
    static void ChooseResponse(ResponseComposer &panel, const QString &name)
    {
        for (int i = 0; i < panel.cmbResponse->count(); ++i)
            if (panel.cmbResponse->itemText(i).section(QLatin1Char('~'), 1, 1) == name) {
                panel.cmbResponse->setCurrentIndex(i);
                return;
            }
        ADD_FAILURE() << "the composer offers no response " << name.toStdString();
    }
    static QString ReplyText(ResponseComposer &panel) { return panel.Editor->GetPlainTextBody(); }
    static void PressEscape(RespondWindow &w)
    {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && w.isAncestorOf(focus) ? focus : &w, Qt::Key_Escape);
    }

    // Runs Act on the respond window as soon as it shows; Act closes it.
    static void WhenRespondWindowShows(const std::function<void(RespondWindow &)> &act)
    {
        WhenShown<RespondWindow>([act](RespondWindow &w) {
            // A window left open would keep the test waiting.
            const auto close = qScopeGuard([&w] {
                if (w.isVisible())
                    w.done(mrCancel);
            });
            ASSERT_TRUE(WaitFor([&w] { return w.ResponsePanel->Editor->IsHTMLEditorReady(); }));
            act(w);
            EXPECT_FALSE(w.isVisible()) << "the respond window stayed open";
        });
    }
};

// "Reply to next": the window moves to the next row of the grid after each
// message it deletes; the grid loses each deleted row at once, and the
// window closes when the last one is gone instead of showing an empty reply.
TEST_F(RespondWindowGridTest, ReplyToNextDeletesThroughTheGridAndClosesAfterTheLast)
{
    AddMessage(QStringLiteral("First"), 3);
    AddMessage(QStringLiteral("Second"), 2);
    AddMessage(QStringLiteral("Third"), 1);
    Options().cmbAfterSingleReplyAction = 1;
    W().SetCurrentMode(MainWindow::mmInbox);
    ASSERT_EQ(Subjects(), (QStringList{"First", "Second", "Third"}));
    Grid().setCurrentIndex(Model().index(0, 0));

    QStringList shown;
    QList<int> rows;
    WhenRespondWindowShows([&](RespondWindow &w) {
        for (int step = 0; step < 3 && w.isVisible(); ++step) {
            shown << w.GetOriginalMessage().Subject;
            QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);   // Delete
            rows << Model().rowCount();
            if (w.isVisible()) {
                // The grid focuses the message the window shows now.
                EXPECT_EQ(FocusedSubject(), w.GetOriginalMessage().Subject);
                EXPECT_EQ(Model().KeyOf(Grid().currentIndex()), w.MessageIndex());
            }
        }
    });
    W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();
    EXPECT_EQ(shown, (QStringList{"First", "Second", "Third"}));
    EXPECT_EQ(rows, (QList<int>{2, 1, 0}));
    EXPECT_EQ(theDataModule->tblInbox->RecordCount(), 0);
    EXPECT_EQ(Model().rowCount(), 0);
    EXPECT_EQ(W().StatusText(), QStringLiteral(" 0 messages"));
}

// Process Messages works through the Inbox in its own order; closed with
// Escape, the window leaves the grid in the order of its columns, its rows
// drawn one below the other from the top and the focused message focused.
TEST_F(RespondWindowGridTest, EscapeAfterProcessMessagesLeavesTheGridInItsOwnOrder)
{
    // Received in another order than they were stored.
    for (int i = 1; i <= 18; ++i)
        AddMessage(QStringLiteral("Message %1").arg(i, 2, 10, QLatin1Char('0')), i);
    W().SetCurrentMode(MainWindow::mmInbox);
    Model().SetSortState(Model().ColumnByName(QStringLiteral("dxgMessagesDate")), TableGridModel::SortAscending, false);
    QStringList expected;
    for (int i = 18; i >= 1; --i)
        expected << QStringLiteral("Message %1").arg(i, 2, 10, QLatin1Char('0'));
    ASSERT_EQ(Subjects(), expected);
    Grid().setCurrentIndex(Model().index(2, 0));
    Grid().scrollToTop();
    QCoreApplication::processEvents();
    const QList<int> drawnBefore = DrawnRows();
    ASSERT_GT(drawnBefore.size(), 3);

    Options().cmbProcessOrder = poNewestFirst;
    Options().chkDontUseInboxOrder = true;
    QString processed;
    WhenRespondWindowShows([&](RespondWindow &w) {
        processed = w.GetOriginalMessage().Subject;
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && w.isAncestorOf(focus) ? focus : &w, Qt::Key_Escape);
    });
    W().findChild<QAction *>(QStringLiteral("tbitProcessMessages"))->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(processed, QStringLiteral("Message 01"));   // the newest first
    EXPECT_EQ(Subjects(), expected);
    EXPECT_EQ(Model().SortState(Model().ColumnByName(QStringLiteral("dxgMessagesDate"))), TableGridModel::SortAscending);
    EXPECT_EQ(FocusedSubject(), QStringLiteral("Message 16"));
    EXPECT_EQ(Grid().verticalScrollBar()->value(), 0);
    EXPECT_EQ(DrawnRows(), drawnBefore);
    KeepScreenshot(&W(), QStringLiteral("inbox_after_processing"));
}

// "Process All Pending Messages..." names its run for what it is.
TEST_F(RespondWindowGridTest, ProcessingThePendingMessagesSaysSoInTheCaption)
{
    AddMessage(QStringLiteral("Not pending"), 4);
    for (const char *subject : {"Call back", "Send the manual"}) {
        AddMessage(QString::fromLatin1(subject), 3);
        theDataModule->tblInbox->Edit();
        theDataModule->tblInbox->FieldByName(FieldNames::Inbox::Status).SetAsInteger(3);
        theDataModule->tblInbox->FieldByName(FieldNames::Inbox::PendingDueDate).SetAsDateTime(Now() - 1);
        theDataModule->tblInbox->Post();
    }
    W().SetCurrentMode(MainWindow::mmPending);
    QString caption, shown;
    WhenRespondWindowShows([&](RespondWindow &w) {
        caption = w.windowTitle();
        shown = w.GetOriginalMessage().Subject;
        w.done(mrCancel);
    });
    QAction *item = W().findChild<QAction *>(QStringLiteral("mnuProcessPendingMessages"));
    ASSERT_NE(item, nullptr);
    Q_EMIT W().Commands().mnuFile->aboutToShow();
    ASSERT_TRUE(item->isVisible() && item->isEnabled());
    item->trigger();
    EXPECT_EQ(caption, QStringLiteral("Processing All Pending Messages: 1 of 2 - 0% Complete"));
    EXPECT_NE(shown, QStringLiteral("Not pending"));

    // Process Messages itself keeps its caption.
    W().SetCurrentMode(MainWindow::mmInbox);
    WhenRespondWindowShows([&](RespondWindow &w) {
        caption = w.windowTitle();
        w.done(mrCancel);
    });
    W().findChild<QAction *>(QStringLiteral("tbitProcessMessages"))->trigger();
    EXPECT_TRUE(caption.startsWith(QStringLiteral("Processing All Messages: 1 of "))) << caption.toStdString();
}


// A reply counts as changed only once the user changed it. Left alone after
// Reply or Process All Pending (plain text and HTML, live spelling on and
// off), the reply takes another response and closes with Escape without a
// question: the merge, its fields and quoting, the caret placed at the
// response's marker and the live marks are the program's work.
TEST_F(RespondWindowGridTest, UntouchedReplyTakesAnotherResponseAndClosesWithoutAQuestion)
{
    AddResponses();
    const struct {
        bool html, liveSpelling, pendingRun;
    } rows[] = {
        {false, false, false}, {false, true, false}, {true, false, false}, {true, true, false},
        {false, false, true},  {false, true, true},  {true, false, true},  {true, true, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "html " << row.html << ", live spelling " << row.liveSpelling
                                        << (row.pendingRun ? ", Process All Pending" : ", Reply"));
        theDataModule->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        theDataModule->tblInbox->Refresh();
        AddMessage(QStringLiteral("Where is my order?"), 1);
        if (row.pendingRun) {
            Table &inbox = *theDataModule->tblInbox;
            inbox.Edit();
            inbox.FieldByName(FieldNames::Inbox::Status).SetAsInteger(3);
            inbox.FieldByName(FieldNames::Inbox::PendingDueDate).SetAsDateTime(Now() - 1);
            inbox.Post();
        }
        Options().cmbMessageFormat = row.html ? mfAlwaysHTML : mfAlwaysPlain;
        Options().UseLiveSpellChecking = row.liveSpelling;
        W().SetCurrentMode(row.pendingRun ? MainWindow::mmPending : MainWindow::mmInbox);
        Grid().setCurrentIndex(Model().index(0, 0));
        prompter.clear();

        QStringList texts;
        WhenRespondWindowShows([&](RespondWindow &w) {
            ResponseComposer &panel = *w.ResponsePanel;
            ASSERT_TRUE(ReplySettled(panel));
            ASSERT_EQ(panel.Editor->HTMLMode(), row.html);
            texts << ReplyText(panel);
            ChooseResponse(panel, QStringLiteral("Prices"));
            ASSERT_TRUE(WaitFor([&] { return ReplyText(panel).contains(QStringLiteral("Our prices")); }));
            ASSERT_TRUE(ReplySettled(panel));
            texts << ReplyText(panel);
            PressEscape(w);
        });
        if (row.pendingRun) {
            Q_EMIT W().Commands().mnuFile->aboutToShow();
            W().findChild<QAction *>(QStringLiteral("mnuProcessPendingMessages"))->trigger();
        } else {
            W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();
        }
        EXPECT_EQ(prompter.messages(), QStringList());
        ASSERT_EQ(texts.size(), 2);
        EXPECT_TRUE(texts[0].contains(QStringLiteral("We are glad to help."))) << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains(QStringLiteral("#START#"))) << texts[0].toStdString();
        EXPECT_FALSE(texts[1].contains(QStringLiteral("glad"))) << texts[1].toStdString();
    }
}

// Once the user typed into the reply, both questions come: choosing another
// response asks before it replaces the text (No keeps it), and Escape asks
// before the window closes (No keeps it open).
TEST_F(RespondWindowGridTest, TypedReplyAsksBeforeItIsReplacedOrClosed)
{
    AddResponses();
    const QString replaceQuestion =
        QStringLiteral("You have modified this message.  Are you sure you want to replace your text with the selected response?");
    const QString closeQuestion = QStringLiteral("You have modified this message.  Are you sure you want to close?");
    const struct {
        bool html, liveSpelling;
    } rows[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "html " << row.html << ", live spelling " << row.liveSpelling);
        theDataModule->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        theDataModule->tblInbox->Refresh();
        AddMessage(QStringLiteral("Where is my order?"), 1);
        Options().cmbMessageFormat = row.html ? mfAlwaysHTML : mfAlwaysPlain;
        Options().UseLiveSpellChecking = row.liveSpelling;
        W().SetCurrentMode(MainWindow::mmInbox);
        Grid().setCurrentIndex(Model().index(0, 0));
        prompter.clear();

        QStringList asked;
        QString kept;
        bool openAfterNo = false, boxAfterNo = false;
        WhenRespondWindowShows([&](RespondWindow &w) {
            ResponseComposer &panel = *w.ResponsePanel;
            ASSERT_TRUE(ReplySettled(panel));
            TypeIntoReply(*panel.Editor, QStringLiteral("Thanks"));
            ASSERT_TRUE(WaitFor([&] { return ReplyText(panel).contains(QStringLiteral("Thanks")); }));
            ASSERT_TRUE(ReplySettled(panel));
            prompter.answer(mrNo);
            ChooseResponse(panel, QStringLiteral("Prices"));
            ASSERT_TRUE(WaitFor([&] { return !panel.tmrUpdate->isActive(); }));
            asked << prompter.messages();
            kept = ReplyText(panel);
            // The Response box keeps the response chosen.
            boxAfterNo = panel.cmbResponse->currentText().section(QLatin1Char('~'), 1, 1) == QStringLiteral("Prices");
            KeepScreenshot(&w, QStringLiteral("respond-kept-response-html%1").arg(int(row.html)));
            prompter.clear();
            prompter.answer(mrNo);
            PressEscape(w);
            asked << prompter.messages();
            openAfterNo = w.isVisible();
            prompter.answer(mrYes);
            PressEscape(w);
        });
        W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();
        EXPECT_EQ(asked, (QStringList{replaceQuestion, closeQuestion}));
        EXPECT_TRUE(kept.contains(QStringLiteral("Thanks"))) << kept.toStdString();
        EXPECT_TRUE(kept.contains(QStringLiteral("We are glad to help."))) << kept.toStdString();
        EXPECT_TRUE(boxAfterNo);
        EXPECT_TRUE(openAfterNo);
    }
}


// A delete in the respond window, in a run of Process Messages (oldest or
// newest first, the program's own welcome message among the customers'
// messages, the welcome message at either end) or of Reply to next: the
// window then shows the next message still there; at the end of the run
// Process Messages ends (it never walks back), Reply to next shows the row
// before; the caption counts the message processed; and Send answers exactly
// the message on screen (the reply to its sender, that message filed in the
// History, every other one left in the Inbox).
TEST_F(RespondWindowGridTest, AfterADeleteTheWindowShowsAMessageStillThereAndSendAnswersIt)
{
    AddResponses();
    Options().cmbMessageFormat = mfAlwaysPlain;
    Options().ConfirmSingleItemDeletion = true;
    Options().chkDontUseInboxOrder = true;
    Options().cmbAfterSingleReplyAction = 1;
    const QString welcome = QStringLiteral("Welcome to Vandor Relay");
    const struct {
        const char *what;
        int customers;     // "Ticket 1" (the oldest) ... and the welcome message (the newest)
        int order;         // the processing order; -1: Reply to next from the grid (oldest first)
        int at;            // the place in the run the user goes to (Next Message, or the grid's row)
        int deletes;       // Delete, Yes: so many times in a row
        const char *shown; // the message shown after; "" when the window closed
    } rows[] = {
        {"the welcome message last", 12, poOldestFirst, 12, 1, ""},
        {"the last, welcome message first", 12, poNewestFirst, 12, 1, ""},
        {"the first", 4, poOldestFirst, 0, 1, "Ticket 2"},
        {"a middle one", 4, poOldestFirst, 2, 1, "Ticket 4"},
        {"the two before the last", 4, poOldestFirst, 2, 2, "Welcome to Vandor Relay"},
        {"the welcome message first", 4, poNewestFirst, 0, 1, "Ticket 4"},
        {"two in the middle", 4, poNewestFirst, 2, 2, "Ticket 1"},
        {"the only one", 0, poOldestFirst, 0, 1, ""},
        {"Reply to next, the last row", 4, -1, 4, 1, "Ticket 4"},
        {"Reply to next, a middle row", 4, -1, 1, 2, "Ticket 4"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        for (const char *table : {"Inbox", "History", "Outbox"})
            theDataModule->DBVdr().ExecSql(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        for (Table *t : {theDataModule->tblInbox, theDataModule->tblHistory, theDataModule->tblOutbox})
            t->Refresh();
        for (int i = 1; i <= row.customers; ++i) {
            MessageRow message(QStringLiteral("customer%1@example.com").arg(i), QStringLiteral("Ticket %1").arg(i), 0,
                               Now() - 20 + i);
            message.body = QStringLiteral("Question %1").arg(i);
            StartedProgramTest::AddMessage(theDataModule->tblInbox, message);
        }
        MessageRow welcomeRow(QStringLiteral("sales@maker.example"), welcome, 0, Now());
        welcomeRow.body = QStringLiteral("Thank you for choosing us.");
        StartedProgramTest::AddMessage(theDataModule->tblInbox, welcomeRow);
        const int total = row.customers + 1;
        W().SetCurrentMode(MainWindow::mmInbox);
        Model().SetSortState(Model().ColumnByName(QStringLiteral("dxgMessagesDate")), TableGridModel::SortAscending,
                             false);
        Options().cmbProcessOrder = row.order < 0 ? poOldestFirst : row.order;
        Grid().setCurrentIndex(Model().index(row.order < 0 ? row.at : 0, 0));
        W().UpdateDisplay(true);   // the commands follow the rows added
        prompter.clear();

        QStringList deleted;
        QString shown, caption, sender;
        bool open = false;
        // The place of a message in the run (from 1): the customers' messages
        // oldest or newest first, the welcome message the newest.
        const auto placeInRun = [&](const QString &subject) {
            if (subject == welcome)
                return row.order == poNewestFirst ? 1 : total;
            const int k = subject.mid(int(QStringLiteral("Ticket ").size())).toInt();
            return row.order == poNewestFirst ? total - k + 1 : k;
        };
        WhenRespondWindowShows([&](RespondWindow &w) {
            ResponseComposer &panel = *w.ResponsePanel;
            if (row.order >= 0)
                for (int i = 0; i < row.at; ++i)
                    panel.tbiNext->trigger();
            for (int i = 0; i < row.deletes && w.isVisible(); ++i) {
                deleted << w.GetOriginalMessage().Subject;
                prompter.answer(mrYes);
                panel.tbiDelete->trigger();
            }
            open = w.isVisible();
            if (!open)
                return;
            shown = w.GetOriginalMessage().Subject;
            caption = w.windowTitle();
            if (&row == &rows[4])
                KeepScreenshot(&w, QStringLiteral("respond_after_deleting_two"));
            sender = w.GetOriginalSenderAddress().Address;
            // The reply on screen is the one to that message.
            EXPECT_EQ(panel.RecipientsPanel->GetSubject(), QStringLiteral("RE: ") + shown);
            EXPECT_TRUE(panel.RecipientsPanel->edtTo->text().contains(sender)) << panel.RecipientsPanel->edtTo->text().toStdString();
            panel.tbiSendMessage->trigger();
            if (row.order >= 0 && w.isVisible()) {
                EXPECT_EQ(w.windowTitle(),
                          ProcessAllCaption(placeInRun(w.GetOriginalMessage().Subject), row.deletes + 1, total));
            }
            if (w.isVisible())
                w.done(mrCancel);
        });
        W().findChild<QAction *>(QLatin1String(row.order < 0 ? "tbitReply" : "tbitProcessMessages"))->trigger();

        EXPECT_EQ(deleted.size(), row.deletes);
        EXPECT_EQ(open, *row.shown != 0);
        EXPECT_EQ(shown, QString::fromLatin1(row.shown));
        if (row.order >= 0 && open) {
            EXPECT_EQ(caption, ProcessAllCaption(placeInRun(shown), row.deletes, total));
        }
        Database &db = theDataModule->DBVdr();
        const auto select = [&db](const QString &sql) { return db.SelectValue(sql).toString(); };
        // The deleted messages left the Inbox, the one answered went to the
        // History as replied, with its reply to its sender in the Outbox.
        for (const QString &subject : std::as_const(deleted))
            EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox WHERE Subject=?"), {subject}).toInt(), 0)
                << subject.toStdString();
        if (!open) {
            EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM Outbox")), QStringLiteral("0"));
            continue;
        }
        EXPECT_EQ(select(QStringLiteral("SELECT group_concat(Subject || ' to ' || ToRecipients, '; ') FROM Outbox")),
                  QStringLiteral("RE: %1 to %2").arg(shown, sender));
        EXPECT_EQ(select(QStringLiteral("SELECT group_concat(Subject, '; ') FROM History WHERE HistoryCode=1")), shown);
        EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox")).toInt(), total - row.deletes - 1);
        EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox WHERE Subject=?"), {shown}).toInt(), 0);
    }
}


// Process Messages goes forward through its run whatever the user does with
// the message on screen (delete, forward, archive, send), at the first, a
// middle, the last and the only message, after skipping one with Next
// Message: the window goes on with the next message still there (the grid
// focusing it, the caption its place and one more processed), and a message acted
// on at the end of the run ends it; it never walks back to a skipped message.
TEST_F(RespondWindowGridTest, ProcessMessagesGoesForwardAfterEveryActionAndEndsAtTheLast)
{
    AddResponses();
    Options().cmbMessageFormat = mfAlwaysPlain;
    Options().chkDontUseInboxOrder = true;
    Options().cmbProcessOrder = poOldestFirst;
    const struct {
        const char *what;
        int messages;      // "Ticket 1" (the oldest) ...
        int at;            // Next Message so many times first
        const char *shown; // the message shown after the action; "" when the run ended
    } places[] = {
        {"the first", 4, 0, "Ticket 2"},
        {"a middle one, one skipped", 4, 2, "Ticket 4"},
        {"the last, three skipped", 4, 3, ""},
        {"the only one", 1, 0, ""},
    };
    const char *const actions[] = {"delete", "forward", "archive", "send"};
    for (const char *action : actions)
        for (const auto &place : places) {
            SCOPED_TRACE(std::string(action) + ", " + place.what);
            for (const char *table : {"Inbox", "History", "Outbox"})
                theDataModule->DBVdr().ExecSql(QStringLiteral("DELETE FROM ") + QLatin1String(table));
            for (Table *t : {theDataModule->tblInbox, theDataModule->tblHistory, theDataModule->tblOutbox})
                t->Refresh();
            for (int i = 1; i <= place.messages; ++i) {
                MessageRow message(QStringLiteral("customer%1@example.com").arg(i), QStringLiteral("Ticket %1").arg(i),
                                   0, Now() - 20 + i);
                message.body = QStringLiteral("Question %1").arg(i);
                StartedProgramTest::AddMessage(theDataModule->tblInbox, message);
            }
            W().SetCurrentMode(MainWindow::mmInbox);
            Model().SetSortState(Model().ColumnByName(QStringLiteral("dxgMessagesDate")),
                                 TableGridModel::SortAscending, false);
            Grid().setCurrentIndex(Model().index(0, 0));
            W().UpdateDisplay(true);
            prompter.clear();

            QString actedOn, shown, caption, focused, before;
            bool open = false;
            WhenRespondWindowShows([&](RespondWindow &w) {
                ResponseComposer &panel = *w.ResponsePanel;
                for (int i = 0; i < place.at; ++i)
                    panel.tbiNext->trigger();
                actedOn = w.GetOriginalMessage().Subject;
                // Skipping processes nothing: the caption names the place of the message on screen.
                before = w.windowTitle();
                EXPECT_EQ(FocusedSubject(), actedOn);
                const QString a = QLatin1String(action);
                if (a == QLatin1String("delete")) {
                    prompter.answer(mrYes);
                    panel.tbiDelete->trigger();
                } else if (a == QLatin1String("forward")) {
                    QAction quick;
                    quick.setStatusTip(QStringLiteral("Repairs <repairs@vendor.example>"));
                    panel.ForwardClick(&quick);
                } else if (a == QLatin1String("archive"))
                    panel.tbitArchive->trigger();
                else
                    panel.tbiSendMessage->trigger();
                open = w.isVisible();
                if (!open)
                    return;
                shown = w.GetOriginalMessage().Subject;
                caption = w.windowTitle();
                focused = FocusedSubject();
                if (QLatin1String(action) == QLatin1String("forward") && place.at == 2)
                    KeepScreenshot(&W(), QStringLiteral("main_after_forward_in_a_run"));
                w.done(mrCancel);
            });
            W().findChild<QAction *>(QStringLiteral("tbitProcessMessages"))->trigger();

            EXPECT_EQ(actedOn, QStringLiteral("Ticket %1").arg(place.at + 1));
            EXPECT_EQ(before, ProcessAllCaption(place.at + 1, 0, place.messages));
            EXPECT_EQ(open, *place.shown != 0) << prompter.messages().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(shown, QString::fromLatin1(place.shown));
            if (open) {
                EXPECT_EQ(caption, ProcessAllCaption(place.at + 2, 1, place.messages));
                EXPECT_EQ(focused, shown) << "the grid focuses the message on screen";
            }
            // The message acted on left the Inbox; every other one is still there.
            Database &db = theDataModule->DBVdr();
            EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox WHERE Subject=?"), {actedOn}).toInt(), 0);
            EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox")).toInt(), place.messages - 1);
        }
}

// Delete in the respond window is the main window's Delete: the message is
// counted as deleted alike (overall, for its profile, and in the main
// window's weekly count; the welcome message is filed away uncounted), and a
// View Message window open on it closes.
TEST_F(RespondWindowGridTest, DeleteInTheRespondWindowIsTheMainWindowsDelete)
{
    struct Outcome {
        QString stats, weeklyDeleted;
        int viewsOpen = -1;
        int inbox = -1, archived = -1;
        bool operator==(const Outcome &o) const
        {
            return stats == o.stats && weeklyDeleted == o.weeklyDeleted && viewsOpen == o.viewsOpen &&
                   inbox == o.inbox && archived == o.archived;
        }
    };
    const auto describe = [](const Outcome &o) {
        return QStringLiteral("stats [%1], weekly +%2, views open %3, inbox %4, archived %5")
            .arg(o.stats, o.weeklyDeleted)
            .arg(o.viewsOpen)
            .arg(o.inbox)
            .arg(o.archived)
            .toStdString();
    };
    Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
    Database &db = theDataModule->DBVdr();
    for (const bool welcome : {false, true}) {
        Outcome outcome[2];
        for (const bool inRespondWindow : {false, true}) {
            SCOPED_TRACE(testing::Message() << (welcome ? "the welcome message" : "a customer's message") << ", "
                                            << (inRespondWindow ? "respond window" : "main window"));
            for (const char *table : {"Inbox", "History", "Stats"})
                db.ExecSql(QStringLiteral("DELETE FROM ") + QLatin1String(table));
            for (Table *t : {theDataModule->tblInbox, theDataModule->tblHistory, theDataModule->tblStats})
                t->Refresh();
            MessageRow row(QStringLiteral("ann@example.com"),
                           welcome ? QStringLiteral("Welcome to Vandor Relay") : QStringLiteral("Where is my order?"), 0,
                           Now() - 1);
            row.body = QStringLiteral("Hello");
            StartedProgramTest::AddMessage(theDataModule->tblInbox, row, FieldNames::Message::Profile, 2);
            W().SetCurrentMode(MainWindow::mmInbox);
            Grid().setCurrentIndex(Model().index(0, 0));
            W().UpdateDisplay(true);
            W().findChild<QAction *>(QStringLiteral("mnuViewMessage"))->trigger();
            ASSERT_TRUE(WaitFor([] { return OpenMessageViews().size() == 1; }));
            const int weeklyBefore = W().lblDeleted->text().toInt();
            prompter.clear();
            if (inRespondWindow) {
                WhenRespondWindowShows([](RespondWindow &w) { w.ResponsePanel->tbiDelete->trigger(); });
                W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();
            } else {
                W().findChild<QAction *>(QStringLiteral("mnuDeleteMessage"))->trigger();
            }
            EXPECT_EQ(prompter.messages(), QStringList());
            Outcome &o = outcome[inRespondWindow];
            o.stats = db.SelectValue(QStringLiteral("SELECT group_concat(Type || '/' || IDForType || ': ' || Deleted, ', ') "
                                                    "FROM (SELECT * FROM Stats ORDER BY Type)"))
                          .toString();
            o.weeklyDeleted = QString::number(W().lblDeleted->text().toInt() - weeklyBefore);
            QCoreApplication::processEvents();
            o.viewsOpen = int(OpenMessageViews().size());
            o.inbox = db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox")).toInt();
            o.archived = db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM History WHERE HistoryCode=3")).toInt();
            for (MessageViewWindow *view : OpenMessageViews())
                view->close();
        }
        SCOPED_TRACE(welcome ? "the welcome message" : "a customer's message");
        EXPECT_TRUE(outcome[1] == outcome[0]) << "respond window: " << describe(outcome[1])
                                              << "\nmain window:    " << describe(outcome[0]);
        Outcome expected;
        expected.stats = welcome ? QString() : QStringLiteral("0/0: 1, 1/2: 1");
        expected.weeklyDeleted = welcome ? QStringLiteral("0") : QStringLiteral("1");
        expected.viewsOpen = 0;
        expected.inbox = 0;
        expected.archived = welcome ? 1 : 0;
        EXPECT_TRUE(outcome[0] == expected) << describe(outcome[0]);
    }
}

} // namespace
