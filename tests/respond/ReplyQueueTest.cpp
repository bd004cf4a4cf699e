// Queuing the reply: the checks, the Outbox record and its attachment set,
// the side effects and the original.
#include "ReplyFixture.h"
#include "data/TableHelpers.h"
#include "mail/MailAccount.h"
#include "mail/SendingModule.h"
#include "shared/FileRoutines.h"
#include "ScopedService.h"
#include "shell/MessageCommands.h"

namespace {
// Stands in for a user who cancels the folder question. Both ways of asking report refusal and
// leave FolderText as it was, and the counter lets a test prove that the question was really
// reached.
class CancellingPicker : public IMailFolderPicker {
public:
    // Counts both kinds of question, since SelectAccountFolder goes through SelectFolder; one
    // question adds one, whichever way it was asked.
    int asked = 0;
    bool SelectFolder(const QString &, QString &, bool) override
    {
        ++asked;
        return false;
    }
    bool SelectAccountFolder(const QString &Heading, QString &FolderText, bool AllowInbox,
                             const ImapServerSettings &) override
    {
        return SelectFolder(Heading, FolderText, AllowInbox);
    }
};

// Reads a single value straight from the database with SQL. The last argument is an invalid
// QVariant as the default; toInt on such a value gives 0 and toString an empty text, so a check
// against 0 cannot tell a missing row from a stored zero, while a check against 1 can.
QVariant Value(DataModule &dm, const QString &sql, const QVariantList &params = {})
{
    return dm.DBVdr().SelectValue(sql, params, QVariant());
}
} // namespace

// Sets up one Inbox message and one response with a file, then lets each test change the view
// double and send. Tests that answer the Inbox message call Merge first; tests of new or edited
// messages fill the view themselves.
class ReplyQueueTest : public ReplyTest {
protected:
    int response = -1;
    QString attachment;
    qint64 inboxIndex = -1;

    void SetUp() override
    {
        ReplyTest::SetUp();
        // The content matters as well as the path: the queued copy is later recognised by the text
        // "prices".
        attachment = WriteFile(QStringLiteral("price list.txt"), "prices");
        ResponseSpec r{QStringLiteral("Prices")};
        // The placeholders are filled from the original, so with Ann Lee as sender and "Prices
        // please" as subject the reply begins "Dear Ann," and is titled "RE: Prices please".
        r.plainBody = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%,\r\nthe prices are attached.");
        r.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
        r.attachments = QStringList{attachment};
        r.htmlType = 1;
        // The row must exist before any Send, because usage and training are checked under this
        // index.
        response = AddResponse(r);
        inboxIndex = AddInboxMessage(QStringLiteral("Prices please"), QStringLiteral("What do the gizmos cost?"));
        // A second recipient who did not write the original, so that tests can tell how the sender
        // and a mere recipient are treated.
        view.cc = QStringLiteral("boss@customer.example");
    }

    // Merges the response into the double, as the panel does on loading the message.
    void Merge(ReplyComposer &composer)
    {
        // A failing ASSERT leaves only Merge, not the test that called it, so the lines after
        // Merge still run then.
        ASSERT_EQ(composer.SetReplyToResponse(response, false), moApplied);
        view.modified = true;   // the user edits a little
    }

    int Rows(const QString &table) { return RowCount(table); }
};

// The full successful path in one test: each table and view flag that Send changes is checked
// once, and the other tests look only at what differs from it.
TEST_F(ReplyQueueTest, SendQueuesTheReplyAndRecordsEverything)
{
    ReplyComposer composer(view);
    Merge(composer);
    // Both are preconditions for what follows: the recipient and the attachment have to be in the
    // view before Send for the Outbox checks to mean anything.
    ASSERT_EQ(view.to, QStringLiteral("Ann Lee <ann@customer.example>"));
    ASSERT_EQ(view.attachments, QStringList{attachment});

    ASSERT_TRUE(composer.Send(response));
    // A complete reply raises no question at all; if one appears, its text is printed with the
    // failure.
    EXPECT_TRUE(prompter.calls().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();

    // The Outbox record.
    ASSERT_EQ(Rows(QStringLiteral("Outbox")), 1);
    // The queries name no row, which works only because the table was just asserted to hold
    // exactly one.
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT Subject FROM Outbox")).toString(), QStringLiteral("RE: Prices please"));
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT ResponseID FROM Outbox")).toInt(), response);
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT Profile FROM Outbox")).toInt(), profileIndex);
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT SenderEmail FROM Outbox")).toString(),
              QStringLiteral("sales@vendor.example"));
    // Only the address is looked for, so the test does not depend on how display names are stored
    // beside it.
    EXPECT_TRUE(Value(*dm, QStringLiteral("SELECT ToRecipients FROM Outbox")).toString().contains(
        QStringLiteral("ann@customer.example")));
    EXPECT_TRUE(Value(*dm, QStringLiteral("SELECT CCRecipients FROM Outbox")).toString().contains(
        QStringLiteral("boss@customer.example")));
    EXPECT_TRUE(Value(*dm, QStringLiteral("SELECT Body FROM Outbox")).toString().startsWith(QStringLiteral("Dear Ann,")));
    // Its attachment set holds a copy of the file.
    const int set = Value(*dm, QStringLiteral("SELECT AttachmentSetIndex FROM Outbox")).toInt();
    // An Outbox record without a set would read as 0 here, and the set is needed for the reads
    // below, so the test stops at once.
    ASSERT_GT(set, 0);
    QStringList entries;
    GetAttachmentSetEntries(set, entries);
    // Guards the call to first() below, which needs a list that is not empty.
    ASSERT_EQ(entries.size(), 1);
    // Compares the content and not the path, because the entry need not have the path of the
    // attached file.
    EXPECT_EQ(LoadFileToString(entries.first()), QStringLiteral("prices"));

    // The original went to the History as replied.
    EXPECT_EQ(Rows(QStringLiteral("Inbox")), 0);
    ASSERT_EQ(Rows(QStringLiteral("History")), 1);
    // Code 1 marks a message as replied; the test of a reply from the History sees the same code
    // replace another one.
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT HistoryCode FROM History")).toInt(), 1);
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT Subject FROM History")).toString(), QStringLiteral("Prices please"));

    // The sender became a contact with one received message; the Cc was not added.
    ASSERT_EQ(Rows(QStringLiteral("Contacts")), 1);
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT Email FROM Contacts")).toString(), QStringLiteral("ann@customer.example"));
    // UserSentCount counts what the contact sent to the user; what the user sends to a contact is
    // counted in AdminSentCount, as the next test shows.
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT UserSentCount FROM Contacts")).toInt(), 1);
    // The contact gets the date of the original message, not the time at which the reply was
    // queued.
    EXPECT_DOUBLE_EQ(Value(*dm, QStringLiteral("SELECT UserSentDate FROM Contacts")).toDouble(), view.originalDate);

    // Usage and training of the response, the recent sender list, the statistics.
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT UsageCount FROM Responses WHERE \"Index\"=?"), {response}).toInt(), 1);
    // How many rows the training writes depends on the words of the message, so only their
    // presence is checked.
    EXPECT_GT(RowCount(QStringLiteral("Bayes"), QStringLiteral("ResponseIndex=?"), {response}), 0);
    ASSERT_FALSE(Options().SendAddresses.isEmpty());
    // The list keeps the display name with the address, whereas SenderEmail in the Outbox holds
    // the address alone.
    EXPECT_EQ(Options().SendAddresses.first(), QStringLiteral("Sam Seller <sales@vendor.example>"));
    // Has to come before the query, so that counts not yet written reach the Stats table.
    dm->FlushStatisticsCounters();
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT SUM(Replied) FROM Stats WHERE Type=0")).toInt(), 1);

    // The window moves on with the Inbox's next message current; its
    // sending commands follow the reply now sent.
    EXPECT_EQ(view.movedOn, QList<bool>{false});
    EXPECT_TRUE(composer.Sent);
    // Merge set this flag, so finding it false shows that Send cleared it.
    EXPECT_FALSE(view.modified);
    EXPECT_EQ(view.sendingItemsUpdates, 1);
}

// With the option on, each recipient gets a contact with one message sent to it. That covers the
// Cc address as well as Ann, who is both the sender of the original and the recipient of the
// reply.
TEST_F(ReplyQueueTest, RecipientsBecomeContactsWhenAsked)
{
    Options().chkContactsForRecipients = true;
    ReplyComposer composer(view);
    Merge(composer);
    ASSERT_TRUE(composer.Send(response));
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT AdminSentCount FROM Contacts WHERE Email=?"),
                    {QStringLiteral("boss@customer.example")})
                  .toInt(),
              1);
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT AdminSentCount FROM Contacts WHERE Email=?"),
                    {QStringLiteral("ann@customer.example")})
                  .toInt(),
              1);
}

// Runs Send once for each check that can stop it and expects the same untouched state every time.
// The cases share one view and one database, so the loop must restore what an earlier case
// changed, and a new case that alters something else needs its own reset there.
TEST_F(ReplyQueueTest, AFailedCheckRecordsNothing)
{
    struct Case {
        const char *what;
        // Spoils one thing in an otherwise complete reply. The attachment path is passed in
        // because the lambdas capture nothing.
        std::function<void(FakeComposerView &, ScriptedPrompter &, const QString &)> arrange;
        // Only the beginning of the message is compared, so a case may leave out a variable
        // ending, as the one with the deleted file does.
        QString message;
    } cases[] = {
        {"empty subject answered No",
         [](FakeComposerView &v, ScriptedPrompter &p, const QString &) {
             v.subject.clear();
             // The answer is scripted before Send runs. With No the send must stop; the cases
             // without a scripted answer concern conditions that the user cannot wave through.
             p.answer(mrNo);
         },
         QStringLiteral("You have not entered a subject for this message.  Are you sure you want to commence sending?")},
        {"empty body answered No",
         [](FakeComposerView &v, ScriptedPrompter &p, const QString &) {
             v.plainText.clear();
             p.answer(mrNo);
         },
         QStringLiteral("You have not entered any text for this message.  Are you sure you want to commence sending?")},
        {"no recipient",
         [](FakeComposerView &v, ScriptedPrompter &, const QString &) {
             // Both fields have to be emptied, since the Cc address alone would still be a
             // recipient.
             v.to.clear();
             v.cc.clear();
         },
         NoRecipientsText},
        {"an attached file was deleted",
         [](FakeComposerView &, ScriptedPrompter &, const QString &file) { QFile::remove(file); },
         QStringLiteral("A file that is attached to your message cannot be located: \r\n\r\n")},
        {"the spelling check stopped, answered No",
         [](FakeComposerView &v, ScriptedPrompter &p, const QString &) {
             // This changes the shared options, so the loop switches it off again before the next
             // case.
             Options().CheckSpellingBeforeSending = true;
             v.spellingFinishes = false;
             p.answer(mrNo);
         },
         QStringLiteral("The spelling check was stopped before it finished.  Do you want to send anyway?")},
        {"a subject longer than the Outbox keeps (never cut short unseen)",
         [](FakeComposerView &v, ScriptedPrompter &, const QString &) {
             // "RE: " has 4 characters and "word " repeated 180 times has 900, which gives the 904
             // named in the message.
             v.subject = QStringLiteral("RE: ") + QString(QStringLiteral("word ")).repeated(180);
         },
         QStringLiteral("The subject of this message is 904 characters long; a subject can have at most 250 "
                        "characters.  Please shorten the subject before sending.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The case with the deleted file removes it from disk, and the cases after it need it
        // back.
        WriteFile(QStringLiteral("price list.txt"), "prices");
        // Without these two resets the case after the spelling one would stop at the spelling
        // question and never reach the subject length.
        Options().CheckSpellingBeforeSending = false;
        view.spellingFinishes = true;
        ReplyComposer composer(view);
        composer.LastAppliedResponse = -1;
        composer.LastSubject = QStringLiteral("-");
        // Puts back the address that the case without recipients cleared; the To field is restored
        // at the end of the loop.
        view.cc = QStringLiteral("boss@customer.example");
        // Merging again also brings back the subject and body that earlier cases emptied.
        Merge(composer);
        // Empties the record of the previous case, so that first() below is a message from this
        // Send.
        prompter.clear();
        // Comes after Merge, which would otherwise write over a subject or body cleared here.
        c.arrange(view, prompter, attachment);
        EXPECT_FALSE(composer.Send(response));
        // Guards first(). As an ASSERT it ends the whole test, while the EXPECT lines let the
        // remaining cases run.
        ASSERT_FALSE(prompter.messages().isEmpty());
        EXPECT_TRUE(prompter.messages().first().startsWith(c.message)) << prompter.messages().first().toStdString();
        EXPECT_EQ(Rows(QStringLiteral("Outbox")), 0);
        EXPECT_EQ(Rows(QStringLiteral("Inbox")), 1);
        EXPECT_EQ(Rows(QStringLiteral("History")), 0);
        EXPECT_EQ(Rows(QStringLiteral("Contacts")), 0);
        EXPECT_EQ(Value(*dm, QStringLiteral("SELECT UsageCount FROM Responses WHERE \"Index\"=?"), {response}).toInt(), 0);
        EXPECT_EQ(RowCount(QStringLiteral("Bayes"), QStringLiteral("ResponseIndex=?"), {response}), 0);
        // The reply still counts as unsaved work after a refused send, so the flag set by Merge
        // must survive.
        EXPECT_TRUE(view.modified);
        EXPECT_FALSE(composer.Sent);
        EXPECT_TRUE(view.movedOn.isEmpty());
        // The case without recipients emptied this field, and the next case must fail for its own
        // reason only.
        view.to = QStringLiteral("Ann Lee <ann@customer.example>");
    }
}

// Here the checks pass and the write itself fails. Nothing that follows a successful write may
// have happened: no usage count, no recent sender and no contact.
TEST_F(ReplyQueueTest, AFailedOutboxWriteKeepsTheReplyUnsent)
{
    // Editing an Outbox record that vanished.
    view.mode = 3;
    // No Outbox row has this index, as the table is empty, so the record to be edited cannot be
    // found.
    view.outboxIndex = 4242;
    view.hasOriginal = false;
    ReplyComposer composer(view);
    view.subject = QStringLiteral("Edited");
    view.plainText = QStringLiteral("Edited text");
    view.to = QStringLiteral("ann@customer.example");
    view.modified = true;
    EXPECT_FALSE(composer.Send(response));
    // Comparing the whole list also proves that this was the only message shown.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("An error was encountered saving your message task: "
                                                              "\r\nUnable to locate message in Outbox")});
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Warning);
    EXPECT_TRUE(view.modified);
    EXPECT_FALSE(composer.Sent);
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT UsageCount FROM Responses WHERE \"Index\"=?"), {response}).toInt(), 0);
    EXPECT_TRUE(Options().SendAddresses.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("Contacts")), 0);
}

// A message that answers nothing. The Inbox message from SetUp is still there, which makes it
// possible to see that Send leaves it alone.
TEST_F(ReplyQueueTest, ANewMessageIsQueuedWithoutMarkingAnything)
{
    view.mode = 0;
    view.source = nullptr;
    view.hasOriginal = false;
    // No words of an original are left to learn from, so the response gains no Bayes rows below.
    view.bayes.Clear();
    ReplyComposer composer(view);
    view.to = QStringLiteral("Carl <carl@x.example>");
    view.subject = QStringLiteral("News");
    view.plainText = QStringLiteral("Some news");
    ASSERT_TRUE(composer.Send(response));
    EXPECT_EQ(Rows(QStringLiteral("Outbox")), 1);
    // Zero means that the record is linked to no original.
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT InternalMessageID FROM Outbox")).toInt(), 0);
    EXPECT_EQ(Rows(QStringLiteral("Inbox")), 1);
    EXPECT_EQ(Rows(QStringLiteral("History")), 0);
    EXPECT_EQ(RowCount(QStringLiteral("Bayes"), QStringLiteral("ResponseIndex=?"), {response}), 0);
    // The flag is true here and for a reply from the History, and false for a reply to an Inbox
    // message.
    EXPECT_EQ(view.movedOn, QList<bool>{true});
}

TEST_F(ReplyQueueTest, AReplyFromTheHistoryMarksTheHistoryRecord)
{
    // The History record is created with code 5, so that the change to 1 after sending is visible.
    OutgoingMessage m = MakePlainOutgoingMessage(QStringLiteral("Old question"), QStringLiteral("Old body"), false);
    ASSERT_TRUE(AddMessageToHistory({.To = {QStringLiteral("sales@vendor.example")},
                                     .InternalMessageID = 7,
                                     .Profile = profileIndex,
                                     .UserID = -1,
                                     .HistoryCode = 5,
                                     .MessageSize = 100,
                                     .Message = m,
                                     .Sender = view.originalSender,
                                     .Date = 45000.0}));
    // The highest index belongs to the record just added.
    const qint64 index = Value(*dm, QStringLiteral("SELECT MAX(\"Index\") FROM History")).toLongLong();
    // Brings the table up to date before it serves as the source, so that the new record can be
    // found in it.
    dm->tblHistory->Refresh();
    view.source = dm->tblHistory;
    // Source and index together name the original; both must point to the History record, or Send
    // would look for the Inbox message.
    view.messageIndex = index;
    view.original = m;
    ReplyComposer composer(view);
    Merge(composer);
    ASSERT_TRUE(composer.Send(response));
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT HistoryCode FROM History WHERE \"Index\"=?"), {index}).toInt(), 1);
    EXPECT_EQ(Rows(QStringLiteral("Inbox")), 1);   // the Inbox message is not touched
    EXPECT_EQ(Rows(QStringLiteral("Contacts")), 0); // only Inbox originals count their sender
    EXPECT_EQ(view.movedOn, QList<bool>{true});
}

TEST_F(ReplyQueueTest, TheUserIsToldWhenTheOriginalCannotBeMarked)
{
    // Queuing and marking are separate steps. Once the reply is in the Outbox, a failure to mark
    // the original is reported but does not undo the send, so Send still returns true.
    ReplyComposer composer(view);
    Merge(composer);
    // The original left the Inbox meanwhile.
    dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
    // The row was deleted by SQL behind the table's back, so the table has to be refreshed to
    // notice it.
    dm->tblInbox->Refresh();
    ASSERT_TRUE(composer.Send(response));
    EXPECT_EQ(Rows(QStringLiteral("Outbox")), 1);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("could not be marked as replied")));
    // The window stays on the message, although the reply counts as sent.
    EXPECT_TRUE(view.movedOn.isEmpty());
    EXPECT_TRUE(composer.Sent);
}

// The folder is asked for before anything is written, so cancelling leaves both the Outbox and the
// Inbox as they were.
TEST_F(ReplyQueueTest, CancellingTheFolderChoiceSendsNothing)
{
    // Declared before the ScopedService that points to it, so it is destroyed after it and the
    // pointer does not outlive the picker.
    CancellingPicker picker;
    ScopedService installed(&ProgramServices::mailFolderPicker, &picker);
    // Both options are needed to bring up the folder question; the count of one below confirms
    // that it was asked.
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
    Options().cmbAfterReplyingAction = QStringLiteral("2");
    ReplyComposer composer(view);
    Merge(composer);
    EXPECT_FALSE(composer.Send(response));
    // Shows that Send got as far as the question and stopped there, not at an earlier check.
    EXPECT_EQ(picker.asked, 1);
    EXPECT_EQ(Rows(QStringLiteral("Outbox")), 0);
    EXPECT_EQ(Rows(QStringLiteral("Inbox")), 1);
}

// The main window's Archive command asks for the original's folder before it
// acts, as sending does: cancelling leaves the message in the Inbox.
TEST_F(ReplyQueueTest, CancellingTheFolderChoiceKeepsTheMessageToArchive)
{
    CancellingPicker picker;
    ScopedService installed(&ProgramServices::mailFolderPicker, &picker);
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
    Options().cmbAfterReplyingAction = QStringLiteral("2");
    // Archiving reports the cancelled question by returning false, just as Send does.
    EXPECT_FALSE(ArchiveMessage(dm->tblInbox, inboxIndex));
    EXPECT_EQ(picker.asked, 1);
    EXPECT_EQ(Rows(QStringLiteral("Inbox")), 1);
    EXPECT_EQ(Rows(QStringLiteral("History")), 0);
}

// The arguments are attached files, embedded images and total size. The first number shown is the
// sum, so 2 and 1 give "3 Attachments (1 Embedded) ", and that mixed form keeps its trailing
// space. A size of 0 is left out; any other shown here follows after a comma.
TEST(AttachmentSummaryText, CountsAndSize)
{
    EXPECT_EQ(AttachmentSummary(2, 1, 0), QStringLiteral("3 Attachments (1 Embedded) "));
    EXPECT_EQ(AttachmentSummary(1, 0, 0), QStringLiteral("1 Attachment"));
    EXPECT_EQ(AttachmentSummary(3, 0, 0), QStringLiteral("3 Attachments"));
    EXPECT_EQ(AttachmentSummary(0, 1, 0), QStringLiteral("1 Embedded Attachment"));
    EXPECT_EQ(AttachmentSummary(0, 2, 0), QStringLiteral("2 Embedded Attachments"));
    EXPECT_EQ(AttachmentSummary(1, 0, 2048), QStringLiteral("1 Attachment, ") + FormatFileSize(2048));
}

TEST_F(ReplyQueueTest, TrueAttachmentsLeaveOutImagesTheBodyDoesNotUse)
{
    // The sizes differ so that the total reveals which files were counted: 100 + 200 + 300 gives
    // 600, while counting a.txt twice would give 700 and adding old.png would give 1000.
    const QString a = WriteFile(QStringLiteral("a.txt"), QByteArray(100, 'a'));
    const QString b = WriteFile(QStringLiteral("b.txt"), QByteArray(200, 'b'));
    const QString used = WriteFile(QStringLiteral("logo.png"), QByteArray(300, 'p'));
    const QString unused = WriteFile(QStringLiteral("old.png"), QByteArray(400, 'o'));
    view.html = true;
    // The first file is listed twice on purpose; it must appear once in the result.
    view.attachments = QStringList{a, b, a};
    ReplyComposer composer(view);
    // Both images are registered as embedded, but the body below refers only to the first.
    composer.EmbeddedImages = QStringList{used, unused};
    const QString html = QStringLiteral("<HTML><BODY><IMG src=\"file://") + used + QStringLiteral("\"></BODY></HTML>");
    const QString text = composer.GetTrueAttachmentsList(html);
    // Attached files come first in their own order, then the images in use, each turned into a cid
    // reference.
    EXPECT_EQ(composer.TrueAttachments,
              (QStringList{a, b, MakeCidReference(used, true, QStringLiteral("logo.png"))}));
    // The space before the comma comes from the trailing space of the mixed summary, with the size
    // appended to it.
    EXPECT_EQ(text, a + QStringLiteral("\r\n") + b + QStringLiteral("\r\n") + used + QStringLiteral(" (Embedded)\r\n") +
                        QStringLiteral("\r\n3 Attachments (1 Embedded) , ") + FormatFileSize(600));
    // A dropped image is not lost silently; its path is written to the log.
    EXPECT_TRUE(services.log.join(QLatin1Char('\n')).contains(QStringLiteral("NOT FOUND in body: ") + unused));

    // Nothing at all.
    view.attachments.clear();
    // Both lists must be empty for the text without any count.
    composer.EmbeddedImages.clear();
    EXPECT_EQ(composer.GetTrueAttachmentsList(QStringLiteral("<HTML><BODY>x</BODY></HTML>")),
              QStringLiteral("No Attachments"));
}

// A picture that the body shows and that the user also attached (an image
// quick text and a file quick text of the same file) travels twice: as the
// inline part the body's "cid:" reference names, and as the attached file.
// A file attached twice is still carried once.
TEST_F(ReplyQueueTest, APictureTheBodyShowsStaysInlineWhenTheSameFileIsAttached)
{
    // The two sizes make the expected total readable: the picture is counted once as a file and
    // once inline, so 100 + 50 + 100 gives 250.
    const QString image = WriteFile(QStringLiteral("Widget.gif"), QByteArray(100, 'g'));
    const QString other = WriteFile(QStringLiteral("terms.txt"), QByteArray(50, 't'));
    ReplyComposer composer(view);
    Merge(composer);
    // Set after Merge, so that the merged text does not replace the HTML body with the picture.
    view.html = true;
    view.htmlBody = QStringLiteral("<HTML><BODY><P>Our widget:</P><IMG src=\"file://") + image +
                    QStringLiteral("\"></BODY></HTML>");
    // The picture is listed twice as a file, and only one of the two may remain next to the inline
    // entry.
    view.attachments = QStringList{image, other, image};
    composer.EmbeddedImages = QStringList{image};
    const QString inlineEntry = MakeCidReference(image, true, QStringLiteral("Widget.gif"));

    // Called without an argument, it works on the body held by the view.
    const QString text = composer.GetTrueAttachmentsList();
    // The plain path and the cid reference are different entries for the same file, so removing
    // duplicates must not merge them.
    EXPECT_EQ(composer.TrueAttachments, (QStringList{image, other, inlineEntry}));
    EXPECT_TRUE(text.endsWith(QStringLiteral("3 Attachments (1 Embedded) , ") + FormatFileSize(250)))
        << text.toStdString();

    // The queued reply's set holds the inline picture and the attached file.
    ASSERT_TRUE(composer.Send(response)) << prompter.messages().join(QLatin1Char('|')).toStdString();
    const int set = Value(*dm, QStringLiteral("SELECT AttachmentSetIndex FROM Outbox")).toInt();
    // Reading the set with two lists separates ordinary files from inline pictures; the size
    // checks guard the calls to first() below.
    QStringList files, images;
    ReadAttachmentSet(set, files, &images);
    ASSERT_EQ(files.size(), 2);
    ASSERT_EQ(images.size(), 1);
    EXPECT_EQ(LoadFileToString(images.first()), QString(100, QLatin1Char('g')));
    // Both copies go out under the file's own name, although they sit in the same set.
    EXPECT_EQ(AttachmentSentName(images.first()), QStringLiteral("Widget.gif"));
    EXPECT_EQ(AttachmentSentName(files.first()), QStringLiteral("Widget.gif"));
    QStringList entries;
    GetAttachmentSetEntries(set, entries);
    QString path, contentId;
    // Stays false if no cid entry is found, so the check after the loop also fails when the inline
    // picture is missing from the set.
    bool embedded = false;
    // as_const keeps the range loop from detaching, and so copying, the shared Qt list.
    for (const QString &entry : std::as_const(entries))
        if (IsCidReference(entry))
            ParseAttachmentReference(entry, path, embedded, contentId);
    EXPECT_TRUE(embedded);
    EXPECT_EQ(contentId, QStringLiteral("Widget.gif"));
}

// An image used in the body is checked on disk just as an attached file is, but with its own
// message, which ends with the full path.
TEST_F(ReplyQueueTest, AnEmbeddedImageThatVanishedStopsTheSend)
{
    const QString image = WriteFile(QStringLiteral("photo.jpg"), "jpg");
    view.html = true;
    view.htmlBody = QStringLiteral("<HTML><BODY><P>See</P><IMG src=\"") + image + QStringLiteral("\"></BODY></HTML>");
    view.subject = QStringLiteral("Photo");
    view.to = QStringLiteral("ann@customer.example");
    ReplyComposer composer(view);
    composer.EmbeddedImages = QStringList{image};
    // Removed only after the body and the image list refer to it, as when a file disappears while
    // the user is writing.
    QFile::remove(image);
    EXPECT_FALSE(composer.Send(response));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("An image that is used in your message cannot be located: \r\n\r\n") + image});
    EXPECT_EQ(Rows(QStringLiteral("Outbox")), 0);
}

TEST_F(ReplyQueueTest, ABodyTheEditorCannotGiveIsNotQueued)
{
    ReplyComposer composer(view);
    Merge(composer);
    view.html = true;
    // The view double passes this on as the body of an editor that is not ready. Send must report
    // it as a failed save and not queue the word as text.
    view.htmlBody = QStringLiteral("BUSY");
    EXPECT_FALSE(composer.Send(response));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("An error was encountered saving your message task: "
                                                              "\r\nHTML Editor is still loading document")});
    EXPECT_EQ(Rows(QStringLiteral("Outbox")), 0);
    EXPECT_EQ(Rows(QStringLiteral("Contacts")), 0);
    EXPECT_FALSE(composer.Sent);
}

// The reply carries the threading headers of the original (its Message-ID
// and References) in the Outbox record's header; an edit of the queued reply
// keeps them.
TEST_F(ReplyQueueTest, TheQueuedReplyIsThreadedWithTheOriginal)
{
    // The References line is folded over two lines, as mail headers may be, so the test also
    // covers joining them.
    view.originalHeader = QStringLiteral("Received: by mx.vendor.example\r\n"
                                         "Message-ID: <q2@customer.example>\r\n"
                                         "References: <q0@customer.example>\r\n <a1@vendor.example>\r\n"
                                         "Subject: Prices please");
    ReplyComposer composer(view);
    Merge(composer);
    ASSERT_TRUE(composer.Send(response));
    // The original's Message-ID q2 becomes In-Reply-To and is also appended to the original's
    // references, so q0 and a1 turn into q0, a1, q2 on a single unfolded line.
    const QString expected = QStringLiteral("In-Reply-To: <q2@customer.example>\r\n"
                                            "References: <q0@customer.example> <a1@vendor.example> "
                                            "<q2@customer.example>");
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT Header FROM Outbox")).toString(), expected);

    // Edited in the Outbox: the threading stays.
    const qint64 outbox = Value(*dm, QStringLiteral("SELECT \"Index\" FROM Outbox")).toLongLong();
    // Lets the table see the queued record before the second composer edits it.
    dm->tblOutbox->Refresh();
    view.mode = 3;
    view.outboxIndex = outbox;
    view.hasOriginal = false;
    // With the original's header gone, the threading can come only from the stored Outbox record.
    view.originalHeader.clear();
    // A second composer takes the part of the window opened on the queued reply; the first one
    // already counts as sent.
    ReplyComposer editor(view);
    view.plainText = QStringLiteral("Edited text");
    view.modified = true;
    ASSERT_TRUE(editor.Send(response));
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT Body FROM Outbox")).toString(), QStringLiteral("Edited text"));
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT Header FROM Outbox")).toString(), expected);
}

// An Outbox message that some recipients have already (an earlier try served
// them), edited and queued again: the user is told who has it and asked
// whether to send it to them again. Cancel queues nothing; No keeps them
// noted for the message as now queued; Yes drops the note. A message nobody
// has asks nothing.
TEST_F(ReplyQueueTest, QueuingAgainAMessageSomeRecipientsHaveNamesThemAndAsks)
{
    const struct {
        const char *name;
        bool served;
        // mrNone means that no question is expected, so no answer is scripted.
        ModalResult answer;
        bool queued;
        QStringList haveAfter;   // who has the message as queued afterwards
    } cases[] = {
        {"nobody has it", false, mrNone, true, {}},
        {"cancelled", true, mrCancel, false, {QStringLiteral("bob@customer.example")}},
        {"not sent to him again", true, mrNo, true, {QStringLiteral("bob@customer.example")}},
        {"sent to him again", true, mrYes, true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Moves the clock on, so that each case queues its message at a time of its own.
        clock.advanceSeconds(60);
        const OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("Order"), QStringLiteral("Body"), false);
        ASSERT_TRUE(AddMessageToOutbox({.To = {QStringLiteral("Bob <bob@customer.example>")},
                                        .Cc = {QStringLiteral("gone@customer.example")},
                                        .ResponseID = response,
                                        .Profile = -1,
                                        .CopyAttachments = true,
                                        .Message = msg,
                                        .Sender = view.sender}));
        // Must be read right after the insert. Records from earlier cases stay in the table, so
        // everything below is looked up by this key.
        const qint64 key = dm->DBVdr().LastAutoIncValue(QStringLiteral("Outbox"));
        Table &outbox = *dm->tblOutbox;
        // Reads the date from the database each time and not from the table's current record,
        // which may be elsewhere or out of date.
        const auto queueDate = [&] {
            return Value(*dm, QStringLiteral("SELECT Date FROM Outbox WHERE \"Index\" = ?"), {key}).toDouble();
        };
        const double before = queueDate();
        // The note is made for the message as queued at this date. Queuing again changes the date,
        // so in the No case the note has to be carried over for Bob still to be reported at the
        // end.
        if (c.served)
            OutboxSendState(outbox, [](Table &) {}).NoteServed(key, before, QStringLiteral("bob@customer.example"));

        // The user corrects the other address and sends.
        clock.advanceSeconds(5);
        view.mode = 3;
        view.outboxIndex = key;
        view.source = nullptr;
        view.hasOriginal = false;
        // The address is noted in lower case and written here with BOB, so recognising him
        // requires a comparison that ignores case. The question shows him as he is written now.
        view.to = QStringLiteral("Bob <BOB@customer.example>");
        view.cc = QStringLiteral("fixed@customer.example");
        view.subject = QStringLiteral("Order");
        view.plainText = QStringLiteral("Body");
        prompter.clear();
        if (c.answer != mrNone)
            prompter.answer(c.answer);
        ReplyComposer composer(view);
        EXPECT_EQ(composer.Send(response), c.queued);
        if (c.served) {
            EXPECT_EQ(prompter.messages(),
                      QStringList{QStringLiteral("This message was already delivered to:\r\n\r\nBob "
                                                 "<BOB@customer.example>\r\n\r\nDo you want to send it to them again?  "
                                                 "Answer No to send it only to the recipients who do not have it "
                                                 "yet.")});
        } else {
            EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        }
        // The date serves as proof of queuing: it changes exactly when Send succeeds and stays the
        // same after Cancel.
        EXPECT_EQ(queueDate() != before, c.queued);
        // After Cancel the record must still hold the old Cc address, so the corrected one is
        // found only if the message was queued.
        EXPECT_EQ(Value(*dm, QStringLiteral("SELECT CCRecipients FROM Outbox WHERE \"Index\" = ?"), {key})
                      .toString()
                      .contains(QLatin1String("fixed@")),
                  c.queued);
        // Served works on the table's current record, so the table has to stand on this message
        // first.
        ASSERT_TRUE(outbox.GotoKey(key));
        EXPECT_EQ(OutboxSendState(outbox, [](Table &) {}).Served(outbox), c.haveAfter);
    }
}

// Each reply counts once, wherever its original was: one from the Inbox, one
// on a Mail History entry (Reply on the History); editing the queued reply
// in the Outbox sends no new reply and counts nothing again, and its
// original, loaded from the History as the window loads it, is left alone.
TEST_F(ReplyQueueTest, EveryReplyCountsOnceAndAnEditedOneDoesNotCountAgain)
{
    // Sums the replies for one kind of statistics: "response" selects type 2 under the response's
    // index, and any other word selects type 0 with ID 0. Counters are flushed first, so each call
    // includes the replies sent just before it.
    const auto replied = [this](const QString &where) {
        dm->FlushStatisticsCounters();
        return Value(*dm, QStringLiteral("SELECT SUM(Replied) FROM Stats WHERE Type=? AND IDForType=?"),
                     {where == QLatin1String("response") ? 2 : 0, where == QLatin1String("response") ? response : 0})
            .toInt();
    };
    {
        ReplyComposer composer(view);
        Merge(composer);
        ASSERT_TRUE(composer.Send(response));
    }
    EXPECT_EQ(replied(QStringLiteral("all")), 1);

    // Reply on the History entry.
    Table &history = *dm->tblHistory;
    // The first reply moved the original into the History, so the table is refreshed before the
    // search for it.
    history.Refresh();
    ASSERT_TRUE(LocateFieldString(history, QStringLiteral("Subject"), QStringLiteral("Prices please"), false));
    // Takes the table's current record as the message to answer, so the search above has to
    // succeed first.
    view.AnswerCurrent(history, view.original, view.originalSender, view.originalTo);
    const qint64 historyKey = history.CurrentKey();
    {
        ReplyComposer composer(view);
        // Called directly and not through Merge, so this step does not insist on a particular
        // result.
        composer.SetReplyToResponse(response, false);   // the window shows the response's text again
        view.modified = true;
        ASSERT_TRUE(composer.Send(response));
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(replied(QStringLiteral("all")), 2);
    // The total and the count for the response rise together, from one reply each time.
    EXPECT_EQ(replied(QStringLiteral("response")), 2);
    EXPECT_EQ(Rows(QStringLiteral("Outbox")), 2);
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT HistoryCode FROM History WHERE \"Index\"=?"), {historyKey}).toInt(), 1);

    // The second reply edited in the Outbox.
    const qint64 outbox = Value(*dm, QStringLiteral("SELECT MAX(\"Index\") FROM Outbox")).toLongLong();
    dm->tblOutbox->Refresh();
    // Kept from before the edit, to be compared at the end.
    const double historyDate =
        Value(*dm, QStringLiteral("SELECT HistoryDate FROM History WHERE \"Index\"=?"), {historyKey}).toDouble();
    view.mode = 3;
    view.outboxIndex = outbox;
    // Unlike the other Outbox edits here, this one has an original loaded but no message index for
    // it, which is the state in which Send must not mark anything.
    view.messageIndex = -1;
    view.hasOriginal = true;
    ReplyComposer editor(view);
    view.plainText = QStringLiteral("Edited text");
    view.modified = true;
    prompter.clear();
    ASSERT_TRUE(editor.Send(response));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Value(*dm, QStringLiteral("SELECT Body FROM Outbox WHERE \"Index\"=?"), {outbox}).toString(),
              QStringLiteral("Edited text"));
    // The record was changed in place; a third row would mean that the edit was queued as a new
    // message.
    EXPECT_EQ(Rows(QStringLiteral("Outbox")), 2);
    EXPECT_EQ(replied(QStringLiteral("all")), 2);
    EXPECT_EQ(replied(QStringLiteral("response")), 2);
    // The history code was already 1 and could not show a second marking, so the unchanged date is
    // what proves that the original was left alone.
    EXPECT_DOUBLE_EQ(Value(*dm, QStringLiteral("SELECT HistoryDate FROM History WHERE \"Index\"=?"), {historyKey}).toDouble(),
                     historyDate);
}
