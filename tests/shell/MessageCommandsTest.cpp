/*
 * Tests the delete question's wording, the opening of the respond window through
 * PrepareSendDialog, and the routines that delete, archive, forward or mark a single message. Two
 * test windows register themselves as the messageCommands service when a test declares one, so
 * PrepareSendDialog reaches them and not a real window. Questions and errors go to the fixture's
 * prompter, which is given its answer before the call that asks. The database tests add Inbox rows
 * and pass their keys on, since DeleteMessage finds its row by key even when another record is
 * current.
 */
#include "DataModuleFixture.h"
#include "data/DatabaseTables.h"
#include "platform/Errors.h"
#include "settings/LiveSettings.h"
#include "shell/MessageCommands.h"
#include "RecordingMessageCommands.h"
#include "ScopedService.h"
#include <gtest/gtest.h>

TEST(MessageCommandsTest, DeleteQuestionByCountModeAndRetrieveMethod)
{
    // A count of 1 reads "the current message", a larger one gives the number. The mode picks the
    // noun and the warning: {3, 3, Pop3} gives "the 3 selected messages" with the delivery line,
    // while mode 5 speaks of contacts and adds no warning.
    const struct {
        int count, mode;
        RetrievalMethod retrieve;
        const char *text;
    } cases[] = {
        {1, 1, RetrievalMethod::ImapAccount, "Are you sure you want to delete the current message?\r\n\r\nThe message has not been responded to!"},
        {2, 1, RetrievalMethod::ImapAccount,
         "Are you sure you want to delete the 2 selected messages?\r\n\r\nThe message has not been responded to!"},
        {1, 2, RetrievalMethod::Pop3, "Are you sure you want to delete the current message?"},
        {3, 3, RetrievalMethod::Pop3, "Are you sure you want to delete the 3 selected messages?\r\n\r\nThe message has not been delivered!"},
        {1, 4, RetrievalMethod::ImapAccount, "Are you sure you want to delete the current message?"},
        {4, 5, RetrievalMethod::ImapAccount, "Are you sure you want to delete the 4 selected contacts?"},
    };
    // The trailing values name the failing row and print without a space: "12" is count 1, mode 2.
    for (const auto &c : cases)
        EXPECT_EQ(DeleteQuestion(c.count, c.mode, c.retrieve), QString::fromLatin1(c.text)) << c.count << c.mode;
    EXPECT_FALSE(DeleteNeedsConfirmation(1, false));
    EXPECT_TRUE(DeleteNeedsConfirmation(2, false));
    EXPECT_TRUE(DeleteNeedsConfirmation(1, true));
}

namespace {
// A respond window that records what it was opened on.
struct RecordingRespondWindow : RecordingMessageCommands {
    ScopedService<MessageCommandServices> installed{&ProgramServices::messageCommands, this};
    int RunRespondWindow(const RespondRequest &request) override
    {
        requests << request;
        // Tests look for 7 as the result of PrepareSendDialog: it shows that the window ran, where
        // 0 means declined or failed.
        return 7;
    }
};

// A respond window that cannot be shown.
struct FailingRespondWindow : RecordingMessageCommands {
    ScopedService<MessageCommandServices> installed{&ProgramServices::messageCommands, this};
    int RunRespondWindow(const RespondRequest &) override
    {
        throw EVandorError(QStringLiteral("The respond window could not be created"));
    }
};
} // namespace

class MessageCommandsDbTest : public DataModuleFixture {
protected:
    qint64 AddInbox(const QString &subject)
    {
        Table *inbox = dm->tblInbox;
        inbox->Append();
        inbox->FieldByName(FieldNames::Inbox::Subject).SetAsString(subject);
        inbox->Post();
        return inbox->CurrentKey();
    }
    QStringList bracket;
    // Both callbacks append to the fixture's list, so the order of opening and closing can be
    // compared after the call.
    DialogBracket Bracket()
    {
        return DialogBracket{[this] { bracket << QStringLiteral("open"); },
                              [this] { bracket << QStringLiteral("close"); }};
    }
};

TEST_F(MessageCommandsDbTest, AFailingRespondWindowIsLoggedAndReportedAndTheBracketCloses)
{
    // With this method no sending question comes up, so the single prompter call counted below is
    // the error report.
    Options().SendMethod = smLocalMailProgram;
    FailingRespondWindow window;
    const DialogBracket b = Bracket();
    // The exception stays inside PrepareSendDialog, which returns 0 and still runs the closing
    // callback.
    EXPECT_EQ(PrepareSendDialog(false, nullptr, -1, false, rmNewMessage, -1, SmtpAddress(), &b), 0);
    EXPECT_EQ(bracket, (QStringList{QStringLiteral("open"), QStringLiteral("close")}));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("An error was encountered displaying the send dialog.\r\n\r\n")));
    EXPECT_FALSE(prompter.messages().first().contains(QStringLiteral("DLL")));
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Error);
    EXPECT_TRUE(services.logContains(QStringLiteral("Send Dialog Error: ")));
}

TEST_F(MessageCommandsDbTest, SendingMethodQuestionsSwitchToTheMailSoftwareOrDecline)
{
    RecordingRespondWindow window;
    // SMTP without a server, or no method at all, raises one question. Accepting it switches the
    // method by EmailSoftware, 5 to smLocalMailProgram and 1 to smMailAccount, and the window
    // returns 7; mrNo or mrCancel gives 0 and leaves the method alone. mrNone marks the row where
    // no question is due.
    const struct {
        int method;
        const char *smtpServer;
        int emailSoftware;
        ModalResult answer;
        int processed, methodAfter;
    } cases[] = {
        {smSMTP, "", 5, mrNo, 0, smSMTP},
        {smSMTP, "", 5, mrYes, 7, smLocalMailProgram},
        {smSMTP, "", 1, mrYes, 7, smMailAccount},
        {smNotSpecified, "", 5, mrCancel, 0, smNotSpecified},
        {smNotSpecified, "", 5, mrOK, 7, smLocalMailProgram},
        {smSMTP, "mail.example.com", 5, mrNone, 7, smSMTP},
    };
    for (const auto &c : cases) {
        // Set again for every row, because an accepted question changes SendMethod: the second row
        // leaves smLocalMailProgram behind.
        Options().SendMethod = c.method;
        Options().SmtpServer.Server = QString::fromLatin1(c.smtpServer);
        Options().EmailSoftware = c.emailSoftware;
        prompter.clear();
        if (c.answer != mrNone)
            prompter.answer(c.answer);
        EXPECT_EQ(PrepareSendDialog(false, nullptr, -1, false, rmNewMessage, -1, SmtpAddress(), nullptr),
                  c.processed)
            << c.method << " " << c.answer;
        EXPECT_EQ(Options().SendMethod, c.methodAfter) << c.method << " " << c.answer;
        EXPECT_EQ(prompter.calls().size(), c.answer == mrNone ? 0 : 1);
    }
}

TEST_F(MessageCommandsDbTest, EditingAnOutboxMessageOpensTheWindowOnTheHistory)
{
    RecordingRespondWindow window;
    Options().SendMethod = smLocalMailProgram;
    const qint64 inboxKey = AddInbox(QStringLiteral("hello"));
    // Editing passes key 42 on as OutboxIndex, with MessageIndex -1 and History as the source; the
    // reply below keeps its own table and key and gets OutboxIndex -1.
    EXPECT_EQ(PrepareSendDialog(false, dm->tblOutbox, 42, false, rmEditOutbox, -1, SmtpAddress(), nullptr), 7);
    EXPECT_EQ(PrepareSendDialog(true, dm->tblInbox, inboxKey, true, rmReply, 3, SmtpAddress(), nullptr), 7);
    ASSERT_EQ(window.requests.size(), 2);
    EXPECT_EQ(window.requests[0].SourceTable, dm->tblHistory);
    EXPECT_EQ(window.requests[0].MessageIndex, -1);
    EXPECT_EQ(window.requests[0].OutboxIndex, 42);
    EXPECT_EQ(window.requests[1].SourceTable, dm->tblInbox);
    EXPECT_EQ(window.requests[1].MessageIndex, inboxKey);
    EXPECT_EQ(window.requests[1].OutboxIndex, -1);
    EXPECT_EQ(window.requests[1].ProfileFilter, 3);
    EXPECT_TRUE(window.requests[1].ShowOriginal);
    // A message that is gone is refused before anything opens.
    EXPECT_THROW(PrepareSendDialog(true, dm->tblInbox, 999999, true, rmReply, -1, SmtpAddress(), nullptr),
                 EVandorError);
    EXPECT_EQ(window.requests.size(), 2);
}

TEST_F(MessageCommandsDbTest, SingleMessageRoutinesLocateByIndexAndRefuseOtherTables)
{
    const qint64 a = AddInbox(QStringLiteral("a"));
    const qint64 b = AddInbox(QStringLiteral("b"));
    QList<qint64> closedViews;
    // The current record is b; deleting a by its Index leaves b.
    EXPECT_TRUE(DeleteMessage(dm->tblInbox, a, [&closedViews](Table *, qint64 key) { closedViews << key; }));
    EXPECT_EQ(closedViews, QList<qint64>{a});
    EXPECT_EQ(RowCount(TableNames::Inbox), 1);
    EXPECT_EQ(RowCount(TableNames::Inbox, QStringLiteral("\"Index\"=?"), {b}), 1);

    try {
        SetMessagePending(dm->tblHistory, -1, true, PendingMessageRecord());
        // Reached only when nothing was thrown; without it a missing error would go unnoticed, as
        // the catch block would not run.
        ADD_FAILURE() << "no error";
    } catch (const EVandorError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Not Inbox Message!"));
    }
    try {
        ArchiveMessage(dm->tblInbox, 999999);
        ADD_FAILURE() << "no error";
    } catch (const EVandorError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to locate the selected message"));
    }
    // Row b is still in the Inbox, so there is a message to find; with an empty list the call
    // returns false and does not throw.
    EXPECT_FALSE(ForwardMessage(dm->tblInbox, b, QStringList()));
}
