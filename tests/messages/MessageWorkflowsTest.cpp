/*
 * Exercises the workflows that carry a message between the Inbox, the Outbox and the History,
 * against a database and an attachment folder of the test's own. A test stores a message through
 * the Add functions, acts on the record the table's cursor stands on, then checks what followed:
 * the target record, the attachment set with its files, the statistics, and the original in the
 * mail account. Since the workflows take the current record, the order of calls matters, and
 * moving a cursor in between changes which message is acted on. Expected values are often running
 * totals, so cases inside a table build on the ones before them.
 */
#include "MessagesTestUtil.h"
#include "ScriptedImapServer.h"
#include "messages/MessageWorkflows.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Profiles.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The fixture fixes the options that decide what happens to an original, and adds helpers for
// originals, contacts, profiles and statistics. Tests that need another disposal change the option
// themselves before they act.
class MessageWorkflowsTest : public MessageDbTest {
protected:
    // The time stands still unless a test advances it, which is why stored dates can be compared
    // with Now() for exact equality.
    FixedClock clock{2024, 3, 5, 14, 7, 9};
    QString maildir;
    // Counts the originals made so far; it goes into the file name, so that a test with several
    // messages gives them different originals.
    int originals = 0;

    // The originals lie in a Maildir of the test's own. An answered message's
    // original is forwarded to answered@x.com and then deleted; a deleted
    // message's original is only deleted.
    void BeforeOpen() override
    {
        // The base class sets up first, so the settings made below are the ones in force when it
        // is done.
        MessageDbTest::BeforeOpen();
        maildir = dir.path() + QStringLiteral("/Maildir");
        QDir().mkpath(maildir + QStringLiteral("/cur"));
        QDir().mkpath(maildir + QStringLiteral("/new"));
        Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
        Options().MaildirPath = maildir;
        // An automatic forward is an Outbox record of its own. A test that counts Outbox rows has
        // to reckon with one for each answered original, or switch this option to omaDelete.
        Options().SetAfterReplyingAction(omaForward);
        Options().edtARAForwardProcessed = QStringLiteral("answered@x.com");
        Options().SetAfterDeletionAction(omaDelete);
    }

    // Gives the current Inbox message an original in the Maildir; its file.
    QString giveOriginal()
    {
        // The first original is 1700000000.M1.host, stored as cur/1700000000.M1.host:2,S. The part
        // after the colon holds the Maildir flags (S for seen) and may change during a file's
        // life, so the record below keeps the name without it and the workflow must find the file
        // by its unique part.
        const QString unique = QStringLiteral("1700000000.M%1.host").arg(++originals);
        const QString file = maildir + QStringLiteral("/cur/") + unique + QStringLiteral(":2,S");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Subject: original\r\n\r\nbody\r\n");
        // Writes to whatever record the Inbox cursor stands on, so this has to follow directly on
        // the addInbox call whose message it belongs to.
        Table *t = dm->tblInbox;
        t->Edit();
        t->FieldByName(QStringLiteral("MessageID")).SetAsString(QStringLiteral("maildir/") + unique);
        t->Post();
        return file;
    }

    // Forwards of the message with that internal id queued for Address.
    int forwardsTo(const QString &address, int internalId)
    {
        // Matches the whole recipient text, so a forward that went to further addresses as well
        // would not be counted.
        return count(QStringLiteral("Outbox"), QStringLiteral("ToRecipients=? AND InternalMessageID=?"),
                     {address, internalId});
    }

    // Returns the key the database gave the contact, which is what a History record is expected to
    // hold in UserID.
    int addContact(const QString &email)
    {
        Table *t = dm->tblContacts;
        t->Append();
        t->FieldByName(QStringLiteral("Email")).SetAsString(email);
        t->Post();
        // The key is read after Post, because the new record has none of its own before it is
        // stored.
        return int(t->CurrentKey());
    }

    // A profile with a sender address; its Index.
    int addProfile(const QString &address, const QString &name)
    {
        // The address and the name are what a forward later takes as its sender. A new profile is
        // asked for with true and -1, and the result is the key it was stored under.
        ProfileRecord record;
        SetProfileRecord(MakeSmtpAddress(address, name), QString(), QString(), QString(), QString(), false, record);
        const int index = SaveProfile(true, -1, name, false, false, nullptr, nullptr, record, QString());
        // A helper that returns a value cannot use ASSERT, which leaves the function without one;
        // a failed save is reported here and the test goes on.
        EXPECT_GT(index, 0);
        return index;
    }

    // Adds up one counter over the rows of a type and id: type 0 with id 0 is the overall count, 1
    // a profile, 2 a response, 3 a product.
    int stat(int type, int id, const char *column)
    {
        // The column name is put into the text because SQL cannot bind a name as a parameter; the
        // values are bound. SUM over no rows is NULL, which reads as 0 here, so a counter that was
        // never touched needs no special case.
        return dm->DBVdr()
            .SelectValue(QStringLiteral("SELECT SUM(%1) FROM Stats WHERE Type=? AND IDForType=?").arg(QLatin1String(column)),
                         {type, id}, 0)
            .toInt();
    }
};

TEST_F(MessageWorkflowsTest, InboxRecordKeepsThePlainBodyAndTheKeyItReallyReceived)
{
    // Another copy of the program stores a message at the moment this one is
    // written: a key predicted from the last value would be that message's.
    bool inserted = false;
    // Runs after the new record is filled but before it is written, the last moment at which
    // another row can still take the key that would have been next.
    dm->tblInbox->BeforePost = [&](Table &) {
        // Inserts just once, even if storing the message posts the record a second time to write
        // its key.
        if (inserted)
            return;
        inserted = true;
        dm->DBVdr().ExecSql(QStringLiteral("INSERT INTO Inbox (Subject) VALUES ('from elsewhere')"));
    };
    // The body and the plain text differ on purpose: a message that is not HTML must keep its body
    // as PlainTextBody, while the size is reckoned from the plain text handed in.
    const OutgoingMessage msg = MakeOutgoingMessage(QStringLiteral("Plain"), QStringLiteral("The body"),
                                       QStringLiteral("another plain text"), false, QStringLiteral("utf-8"), true);
    ASSERT_TRUE(AddMessageToInbox({.DateText = QStringLiteral("3/1/2024 9:15:00 AM"),
                                   .To = {QStringLiteral("a@x.com"), QStringLiteral("b@x.com")},
                                   .Cc = {QStringLiteral("c@x.com")},
                                   .Header = QStringLiteral("Hdr"),
                                   .Profile = 4,
                                   .MessageID = QStringLiteral("msg-1"),
                                   .CopyAttachments = true,
                                   .Message = msg,
                                   .Sender = sender(QStringLiteral("  ann@example.com "))}));
    // The hook holds a reference to a local variable of this test, so it must be off the table
    // before that variable is gone.
    dm->tblInbox->BeforePost = nullptr;

    Table *t = dm->tblInbox;
    ASSERT_TRUE(LocateFieldString(*t, QStringLiteral("Subject"), QStringLiteral("Plain"), false));
    // With a predicted key this would name the row inserted from elsewhere, and whatever is tied
    // to the internal id would then belong to the wrong message.
    EXPECT_EQ(num(t, "InternalMessageID"), t->CurrentKey());
    EXPECT_EQ(str(t, "PlainTextBody"), QStringLiteral("The body"));
    EXPECT_EQ(str(t, "ToRecipients"), QStringLiteral("a@x.com\r\nb@x.com"));
    EXPECT_EQ(str(t, "CCRecipients"), QStringLiteral("c@x.com"));
    EXPECT_EQ(str(t, "BCCRecipients"), QString());
    // The sender was given with blanks around it; they are trimmed before storing, so that the
    // address can be compared with a contact's.
    EXPECT_EQ(str(t, "SenderEmail"), QStringLiteral("ann@example.com"));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Date")).AsDateTime(), EncodeDateTime(2024, 3, 1, 9, 15, 0));
    EXPECT_EQ(num(t, "Status"), 0);
    EXPECT_TRUE(t->FieldByName(QStringLiteral("Found")).AsBoolean());
    EXPECT_TRUE(t->FieldByName(QStringLiteral("Urgent")).AsBoolean());
    // The estimate counts the caller's plain text, as the sender passed it.
    EXPECT_EQ(num(t, "MessageSize"), 18 + 300);
    // Copying attachments was asked for, but the list was empty: no set is made and the index
    // stays 0.
    EXPECT_EQ(num(t, "AttachmentSetIndex"), 0);

    // A date text that does not read gives the time of storing; pending gives
    // the "no due date" day.
    ASSERT_TRUE(AddMessageToInbox({.DateText = QStringLiteral("not a date"),
                                   .Read = true,
                                   .Pending = true,
                                   .CopyAttachments = true,
                                   .Message = plainMessage(QStringLiteral("Later"), QString()),
                                   .Sender = sender()}));
    EXPECT_EQ(t->FieldByName(QStringLiteral("Date")).AsDateTime(), Now());
    // The message was passed as both read and pending. Pending wins: the status is 3, not the 1 of
    // a read message.
    EXPECT_EQ(num(t, "Status"), 3);
    EXPECT_EQ(t->FieldByName(QStringLiteral("PendingDueDate")).AsDateTime(), 80000.0);
    EXPECT_EQ(num(t, "InternalMessageID"), t->CurrentKey());
}

TEST_F(MessageWorkflowsTest, EachWayFromTheInboxToTheHistory)
{
    const int contact = addContact(QStringLiteral("ANN@example.com"));
    const QString file = userFile(QStringLiteral("order.pdf"), QByteArray(1000, 'x'));
    // The second entry has to be passed over without spoiling the count of the first.
    const QStringList products{QStringLiteral("11"), QStringLiteral("not a number")};

    // One way out of the Inbox and what it must leave behind: the History code, the response, the
    // counter that goes up by one, and whether the original was dealt with.
    struct Case {
        const char *name;
        std::function<bool(Table *)> act;
        int code;
        int responseId;
        const char *statColumn;   // nullptr: no statistics event
        bool disposed;
    };
    // The welcome message is the exception among the ways: deleting it files it as archived (code
    // 3) instead of removing it, counts nothing and leaves the original alone.
    const Case cases[] = {
        {"replied", [&](Table *t) { return MarkMessageAsReplied(t, 7, 3, QStringLiteral("Done"), &products); }, 1, 3,
         "Replied", true},
        {"forwarded", [](Table *t) { return MarkMessageAsForwarded(t, QString()); }, 2, 0, "Forwarded", true},
        {"archived", [](Table *t) { return MarkMessageAsArchived(t, QString()); }, 3, 0, "Archived", true},
        {"welcome deleted", [](Table *t) { return DeleteMessage(t); }, 3, 0, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The subject alone makes a message the welcome message, so the case without a counter is
        // the one that gets it.
        const QString subject = c.statColumn ? QStringLiteral("Order") : WelcomeMessageSubject;
        ASSERT_TRUE(addInbox(subject, {file}));
        Table *inbox = dm->tblInbox;
        // Both numbers are read before the act, since the Inbox record that holds them is gone
        // afterwards.
        const int internalId = num(inbox, "InternalMessageID");
        const int setIndex = num(inbox, "AttachmentSetIndex");
        ASSERT_GT(setIndex, 0);
        QStringList saved;
        ReadAttachmentSet(setIndex, saved, nullptr);
        ASSERT_EQ(saved.size(), 1);
        const QString original = giveOriginal();
        dm->tblStats->Refresh();
        // Taken anew for each case and compared as a difference, so the cases do not depend on
        // what earlier ones counted.
        const int before = c.statColumn ? stat(0, 0, c.statColumn) : 0;

        ASSERT_TRUE(c.act(inbox));

        EXPECT_EQ(count(QStringLiteral("Inbox")), 0);
        Table *h = dm->tblHistory;
        // The internal id stays with a message through its moves, whereas the History gives its
        // record a key of its own; this is the way to find a moved message again.
        ASSERT_TRUE(LocateFieldInteger(*h, QStringLiteral("InternalMessageID"), internalId));
        EXPECT_EQ(num(h, "HistoryCode"), c.code);
        EXPECT_EQ(num(h, "ResponseID"), c.responseId);
        EXPECT_EQ(num(h, "UserID"), contact);
        EXPECT_EQ(num(h, "Profile"), 7);
        EXPECT_EQ(h->FieldByName(QStringLiteral("HistoryDate")).AsDateTime(), Now());
        EXPECT_EQ(str(h, "Header"), QStringLiteral("X-Header: 1"));
        // The History record takes the set over, files and all.
        EXPECT_EQ(num(h, "AttachmentSetIndex"), setIndex);
        // The path was read from the set before the move, so this shows that the file was neither
        // deleted nor copied under another name.
        EXPECT_TRUE(QFileInfo::exists(saved.first()));
        // The original was disposed of as an answered one: forwarded, then deleted.
        EXPECT_EQ(QFileInfo::exists(original), !c.disposed);
        // The forward carries the internal id of the message it came from, so forwards of the
        // earlier cases are not counted. The welcome message must have none.
        EXPECT_EQ(forwardsTo(QStringLiteral("answered@x.com"), internalId), c.disposed ? 1 : 0);
        if (c.statColumn) {
            EXPECT_EQ(stat(0, 0, c.statColumn), before + 1);
        }
    }
    // The reply counted for its profile, its response and the one product
    // that is a number; forwards and archives for the profile alone.
    EXPECT_EQ(stat(1, 7, "Replied"), 1);
    EXPECT_EQ(stat(2, 3, "Replied"), 1);
    EXPECT_EQ(stat(3, 11, "Replied"), 1);
    EXPECT_EQ(stat(1, 7, "Forwarded"), 1);
    EXPECT_EQ(stat(1, 7, "Archived"), 1);
    // Forwards and archives were stored with response 0; they must not create a row for a response
    // that does not exist.
    EXPECT_EQ(count(QStringLiteral("Stats"), QStringLiteral("Type=2 AND IDForType<>3")), 0);
    // A text that is no number must not end up as a row for product 0 either.
    EXPECT_EQ(count(QStringLiteral("Stats"), QStringLiteral("Type=3 AND IDForType<>11")), 0);
}

// The opposite of the move to the History: the message leaves no record, so its set and the stored
// copies have no owner any more and must go with it.
TEST_F(MessageWorkflowsTest, DeletingAMessageRemovesItsSetAndCountsTheDeletion)
{
    const QString file = userFile(QStringLiteral("photo.jpg"), QByteArray(10, 'p'));
    ASSERT_TRUE(addInbox(QStringLiteral("Spam"), {file}));
    const int setIndex = num(dm->tblInbox, "AttachmentSetIndex");
    // Makes sure that a copy was stored at all; otherwise the empty folder expected below would
    // prove nothing.
    ASSERT_EQ(filesIn(attachFolder()).size(), 1);
    const QString original = giveOriginal();

    ASSERT_TRUE(DeleteMessage(dm->tblInbox));

    EXPECT_EQ(count(QStringLiteral("Inbox")), 0);
    EXPECT_EQ(count(QStringLiteral("History")), 0);
    // Both halves of a set are checked, the rows here and the files next. If either stayed behind,
    // nothing would refer to it.
    EXPECT_EQ(count(QStringLiteral("Attachments"), QStringLiteral("AttachmentSetIndex=?"), {setIndex}), 0);
    EXPECT_TRUE(filesIn(attachFolder()).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file)) << "the user's own file is not touched";
    // The original was disposed of as a deleted one: deleted, not forwarded.
    EXPECT_FALSE(QFileInfo::exists(original));
    // The reply option of the fixture forwards, the deletion option does not: an Outbox record
    // here would mean the wrong option was consulted.
    EXPECT_EQ(count(QStringLiteral("Outbox")), 0);
    EXPECT_EQ(stat(1, 7, "Deleted"), 1);
}

// Marking works on History records too, but there it changes the code in place: no second record
// appears, and the original, already dealt with on leaving the Inbox, is not touched again.
TEST_F(MessageWorkflowsTest, HistoryRecordsAreOnlyRecoded)
{
    ASSERT_TRUE(addInbox(QStringLiteral("A")));
    const QString originalA = giveOriginal();
    ASSERT_TRUE(MarkMessageAsReplied(dm->tblInbox, 1, 1, QString(), nullptr));
    Table *h = dm->tblHistory;
    ASSERT_EQ(num(h, "HistoryCode"), 1);

    // A replied record stays replied.
    clock.advanceSeconds(60);
    ASSERT_TRUE(MarkMessageAsForwarded(h, QString()));
    // The call succeeds although the code stays 1, so callers cannot read a true result as proof
    // that the code changed.
    EXPECT_EQ(num(h, "HistoryCode"), 1);

    ASSERT_TRUE(addInbox(QStringLiteral("B")));
    const QString originalB = giveOriginal();
    ASSERT_TRUE(MarkMessageAsArchived(dm->tblInbox, QString()));
    // The History now holds A and B; marking acts on the current record, so the cursor is put on B
    // first.
    ASSERT_TRUE(LocateFieldString(*h, QStringLiteral("Subject"), QStringLiteral("B"), false));
    ASSERT_TRUE(MarkMessageAsForwarded(h, QString()));
    // An archived record (3) gives way to forwarded (2), and below forwarded gives way to replied
    // (1). Replied is the code that a later forward does not replace.
    EXPECT_EQ(num(h, "HistoryCode"), 2);
    EXPECT_EQ(h->FieldByName(QStringLiteral("HistoryDate")).AsDateTime(), Now());
    ASSERT_TRUE(MarkMessageAsReplied(h, 1, 1, QString(), nullptr));
    EXPECT_EQ(num(h, "HistoryCode"), 1);
    // Archiving and sending concern only their own tables.
    EXPECT_TRUE(MarkMessageAsArchived(h, QString()));
    // Called for a table they do not concern, both functions report success and do nothing; a
    // false result is kept for real failures.
    EXPECT_TRUE(MarkOutboxMessageAsSent(h));
    EXPECT_EQ(count(QStringLiteral("History")), 2);
    // Only the two Inbox messages had their originals disposed of.
    EXPECT_FALSE(QFileInfo::exists(originalA));
    EXPECT_FALSE(QFileInfo::exists(originalB));
    // These are the automatic forwards of A and B, queued when they left the Inbox. The four marks
    // made on History records added none.
    EXPECT_EQ(count(QStringLiteral("Outbox")), 2);
}

TEST_F(MessageWorkflowsTest, OutboxSendErrorsThenSent)
{
    const QString file = userFile(QStringLiteral("reply.txt"), "reply");
    // Kept in a variable because the same entry is queued again below as an edit of the stored
    // record.
    OutboxEntry reply{.To = {QStringLiteral("to@x.com")},
                      .Bcc = {QStringLiteral("bcc@x.com")},
                      .InternalMessageID = 41,
                      .Flag = 2,
                      .ResponseID = 9,
                      .Profile = 7,
                      .CopyAttachments = true,
                      .Attachments = {file},
                      .Message = plainMessage(QStringLiteral("RE: Order"), QStringLiteral("Thanks")),
                      .Sender = sender(QStringLiteral("me@example.com"))};
    ASSERT_TRUE(AddMessageToOutbox(reply));
    Table *o = dm->tblOutbox;
    EXPECT_EQ(num(o, "Status"), 0);
    EXPECT_EQ(num(o, "SendAttempts"), 0);
    EXPECT_EQ(num(o, "InternalMessageID"), 41);
    EXPECT_EQ(str(o, "BCCRecipients"), QStringLiteral("bcc@x.com"));
    EXPECT_EQ(o->FieldByName(QStringLiteral("Date")).AsDateTime(), Now());
    // Six characters of "Thanks", the fixed 300 and the five bytes of reply.txt: 311 in all.
    EXPECT_EQ(num(o, "MessageSize"), 6 + 300 + 5);

    // The failures are applied one after another to the same record, so the attempts add up: 1,
    // then 2, and still 2 when the third asks not to be counted. An empty error text is replaced,
    // so that a failed message has something to show.
    const struct {
        const char *text;
        bool countAttempt;
        const char *stored;
        int attempts;
    } failures[] = {
        {"", true, "Unknown error encountered", 1},
        {"550 Relay denied", true, "550 Relay denied", 2},
        {"Connection refused", false, "Connection refused", 2},
    };
    for (const auto &f : failures) {
        // No record is named: the error goes to the one the Outbox cursor stands on, which is the
        // message just queued.
        SetOutboxSendError(QString::fromLatin1(f.text), f.countAttempt);
        EXPECT_EQ(num(o, "Status"), 9);
        EXPECT_EQ(str(o, "LastError"), QString::fromLatin1(f.stored));
        EXPECT_EQ(num(o, "SendAttempts"), f.attempts);
    }

    // Requeued after editing: the counters start again.
    reply.Bcc.clear();
    // With NewRecord false the current Outbox record is overwritten instead of a second one added;
    // the count of 1 below depends on it.
    reply.NewRecord = false;
    reply.Message = plainMessage(QStringLiteral("RE: Order"), QStringLiteral("Thanks again"));
    ASSERT_TRUE(AddMessageToOutbox(reply));
    EXPECT_EQ(count(QStringLiteral("Outbox")), 1);
    // Back from 9 to 0, with attempts down from 2 to 0 and the error text cleared, so the edited
    // message is treated like one never tried.
    EXPECT_EQ(num(o, "Status"), 0);
    EXPECT_EQ(num(o, "SendAttempts"), 0);
    EXPECT_EQ(str(o, "LastError"), QString());

    ASSERT_TRUE(MarkOutboxMessageAsSent(o));
    EXPECT_EQ(count(QStringLiteral("Outbox")), 0);
    Table *h = dm->tblHistory;
    EXPECT_EQ(num(h, "HistoryCode"), 4);
    EXPECT_EQ(num(h, "ResponseID"), 9);
    // Neither the recipient nor the sender is a contact here, and -1 stands for that.
    EXPECT_EQ(num(h, "UserID"), -1);
    EXPECT_EQ(str(h, "Body"), QStringLiteral("Thanks again"));
    QStringList files;
    // The set moved with the message; its file must outlive the Outbox record it was queued with.
    ReadAttachmentSet(num(h, "AttachmentSetIndex"), files, nullptr);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(files.first()));
}

// A sent message is filed under the contact it was sent to: the first of
// its recipients (To, then Cc, then Bcc) who is a contact; a forward to
// someone else under its Reply-To's (the customer whose message it
// carries); else under its sender's.
TEST_F(MessageWorkflowsTest, ASentMessageIsFiledUnderTheContactItWasSentTo)
{
    const int ann = addContact(QStringLiteral("ann@customer.test"));
    // Stored with capitals and looked up in small letters below, so the match cannot depend on
    // case.
    const int bob = addContact(QStringLiteral("Bob@Customer.test"));
    const int desk = addContact(QStringLiteral("desk@vandor.test"));
    OutgoingMessage forward = plainMessage(QStringLiteral("FW: Question"), QStringLiteral("b"));
    // The forward goes to someone who is no contact; the Reply-To is then the only link to the
    // customer.
    forward.ReplyTo = sender(QStringLiteral("ann@customer.test"));
    const OutgoingMessage reply = plainMessage(QStringLiteral("RE: Question"), QStringLiteral("b"));
    // Each case takes away one more place where a contact could be found, down to -1 when none is
    // left. In the second case both Bob and Ann are recipients and Bob wins by standing first. The
    // quoted name in the copy's case contains a comma, which must not split the address in two.
    const struct {
        const char *name;
        QStringList to, cc, bcc;
        OutgoingMessage message;
        const char *from;
        int contact;
    } cases[] = {
        {"the only recipient", {QStringLiteral("Ann Lee <ann@customer.test>")}, {}, {}, reply, "me@vandor.test", ann},
        {"the first recipient who is one",
         {QStringLiteral("nobody@x.test"), QStringLiteral("bob@customer.test"), QStringLiteral("ann@customer.test")},
         {},
         {},
         reply,
         "me@vandor.test",
         bob},
        {"a copy's", {QStringLiteral("nobody@x.test")}, {QStringLiteral("\"Lee, Ann\" <ann@customer.test>")}, {}, reply,
         "me@vandor.test", ann},
        {"a blind copy's", {QStringLiteral("nobody@x.test")}, {}, {QStringLiteral("bob@customer.test")}, reply,
         "me@vandor.test", bob},
        {"a forward's Reply-To", {QStringLiteral("boss@x.test")}, {}, {}, forward, "me@vandor.test", ann},
        {"the sender's", {QStringLiteral("nobody@x.test")}, {}, {}, reply, "desk@vandor.test", desk},
        {"nobody's", {QStringLiteral("nobody@x.test")}, {}, {}, reply, "me@vandor.test", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AddMessageToOutbox({.To = c.to,
                                        .Cc = c.cc,
                                        .Bcc = c.bcc,
                                        .CopyAttachments = true,
                                        .Message = c.message,
                                        .Sender = sender(QString::fromLatin1(c.from))}));
        ASSERT_TRUE(MarkOutboxMessageAsSent(dm->tblOutbox));
        Table *h = dm->tblHistory;
        // The History grows by one record per case, so the check goes to the last key given out
        // instead of trusting where the cursor was left.
        ASSERT_TRUE(h->GotoKey(dm->DBVdr().LastAutoIncValue(QStringLiteral("History"))));
        EXPECT_EQ(num(h, "HistoryCode"), 4);
        EXPECT_EQ(num(h, "UserID"), c.contact);
    }
    // A received message stays its sender's, whoever it was sent to.
    ASSERT_TRUE(AddMessageToInbox({.To = {QStringLiteral("desk@vandor.test")},
                                   .CopyAttachments = true,
                                   .Message = plainMessage(QStringLiteral("Question"), QStringLiteral("q")),
                                   .Sender = sender(QStringLiteral("ann@customer.test"))}));
    // The recipient is a contact as well, so a lookup that took recipients first here too would
    // file the message under the desk instead of Ann.
    ASSERT_TRUE(MoveMessageToHistory(*dm->tblInbox, hcArchived, -1, 0));
    EXPECT_EQ(num(dm->tblHistory, "UserID"), ann);
}

// Every reply and forward counts once, whichever table the message came
// from: the Inbox, the History (Reply or Forward on a History entry) or
// the Outbox (a queued message forwarded). The automatic forward of an
// original after it was answered is no forward of the user's.
TEST_F(MessageWorkflowsTest, EveryReplyAndForwardCountsOnceWhereverTheMessageWas)
{
    // Keeps automatic forwards out of the Outbox until the last case turns them on again.
    Options().SetAfterReplyingAction(omaDelete);
    const QStringList products{QStringLiteral("11")};
    // Puts the four counters into one text, in the order replied, forwarded, archived, deleted:
    // "2/1/0/0" is two replies and one forward.
    const auto counts = [this](int type, int id) {
        return QStringLiteral("%1/%2/%3/%4")
            .arg(stat(type, id, "Replied"))
            .arg(stat(type, id, "Forwarded"))
            .arg(stat(type, id, "Archived"))
            .arg(stat(type, id, "Deleted"));
    };
    // The cases on a History entry use the record this cursor was left on by the reply before
    // them.
    Table *h = dm->tblHistory;
    // The expected texts are running totals, so the cases work only in this order; a case added in
    // the middle shifts the totals of those after it.
    const struct {
        const char *name;
        std::function<bool()> act;
        const char *overall, *profile, *response;
    } cases[] = {
        {"a reply from the Inbox",
         [&] {
             // Profile 7 and response 3 are the two whose counters the loop reads besides the
             // overall ones.
             return addInbox(QStringLiteral("A")) && MarkMessageAsReplied(dm->tblInbox, 7, 3, QString(), &products);
         },
         "1/0/0/0", "1/0/0/0", "1/0/0/0"},
        {"a reply to the History entry",
         [&] { return MarkMessageAsReplied(h, 7, 3, QString(), &products); }, "2/0/0/0", "2/0/0/0", "2/0/0/0"},
        {"a forward of the replied History entry", [&] { return MarkMessageAsForwarded(h, QString()); }, "2/1/0/0",
         "2/1/0/0", "2/0/0/0"},
        {"a forward from the Inbox",
         [&] { return addInbox(QStringLiteral("B")) && MarkMessageAsForwarded(dm->tblInbox, QString()); }, "2/2/0/0",
         "2/2/0/0", "2/0/0/0"},
        {"a forward of a queued message",
         [&] {
             // This queued message carries response 3, yet forwarding it adds to the overall and
             // profile counters alone: the response's text stays "2/0/0/0".
             return AddMessageToOutbox({.To = {QStringLiteral("x@x.test")},
                                        .ResponseID = 3,
                                        .Profile = 7,
                                        .CopyAttachments = true,
                                        .Message = plainMessage(QStringLiteral("RE: A"), QStringLiteral("b")),
                                        .Sender = sender()}) &&
                    MarkMessageAsForwarded(dm->tblOutbox, QString());
         },
         "2/3/0/0", "2/3/0/0", "2/0/0/0"},
        {"an archive", [&] { return addInbox(QStringLiteral("C")) && MarkMessageAsArchived(dm->tblInbox, QString()); },
         "2/3/1/0", "2/3/1/0", "2/0/0/0"},
        {"a delete",
         [&] { return addInbox(QStringLiteral("D")) && !giveOriginal().isEmpty() && DeleteMessage(dm->tblInbox); },
         "2/3/1/1",
         "2/3/1/1", "2/0/0/0"},
        {"the welcome message deleted: archived, not counted",
         [&] { return addInbox(WelcomeMessageSubject) && DeleteMessage(dm->tblInbox); }, "2/3/1/1", "2/3/1/1",
         "2/0/0/0"},
        {"a reply whose original is forwarded after it: one reply",
         [&] {
             // Switched inside the case, so it takes effect only once the earlier ones have run.
             // The forward this queues must leave the forward counter at 3.
             Options().SetAfterReplyingAction(omaForward);
             return addInbox(QStringLiteral("E")) && giveOriginal().size() > 0 &&
                    MarkMessageAsReplied(dm->tblInbox, 7, 3, QString(), &products);
         },
         "3/3/1/1", "3/3/1/1", "3/0/0/0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.act());
        // Brings the table object up to date with what the workflow has just stored before the
        // counters are compared.
        dm->tblStats->Refresh();
        EXPECT_EQ(counts(0, 0), QString::fromLatin1(c.overall));
        EXPECT_EQ(counts(1, 7), QString::fromLatin1(c.profile));
        EXPECT_EQ(counts(2, 3), QString::fromLatin1(c.response));
    }
    // Replies from the Inbox, to the History entry and in the last case: three, each passed with
    // the same product.
    EXPECT_EQ(stat(3, 11, "Replied"), 3);
    // The History cursor is on the last reply. Its original really was forwarded, so the unchanged
    // counter above does not come from a forward that was never made.
    EXPECT_EQ(forwardsTo(QStringLiteral("answered@x.com"), num(h, "InternalMessageID")), 1);
}

// When the History cannot be written, the two sources behave differently. An Inbox message stays
// where it is and can be moved later; an Outbox message has already gone out, so its record is
// removed in spite of the failure.
TEST_F(MessageWorkflowsTest, AFailedMoveKeepsAnInboxMessageButNotASentOne)
{
    // Originals are only deleted here: no forward joins the Outbox.
    Options().SetAfterReplyingAction(omaDelete);
    ASSERT_TRUE(addInbox(QStringLiteral("Keep me")));
    giveOriginal();
    ASSERT_TRUE(AddMessageToOutbox({.To = {QStringLiteral("to@x.com"), QStringLiteral("two@x.com")},
                                    .Cc = {QStringLiteral("cc@x.com")},
                                    .CopyAttachments = true,
                                    .Attachments = {userFile(QStringLiteral("report.txt"), "report")},
                                    .Message = plainMessage(QStringLiteral("Sent"), QStringLiteral("b")),
                                    .Sender = sender()}));
    dm->tblHistory->Close();   // the History cannot be written

    EXPECT_FALSE(MoveMessageToHistory(*dm->tblInbox, 1, -1, 0));
    EXPECT_EQ(count(QStringLiteral("Inbox")), 1);
    // The next line reads the last message, which is only possible if there is one; hence ASSERT.
    ASSERT_FALSE(prompter.messages().isEmpty());
    EXPECT_TRUE(prompter.messages().last().startsWith(
        QStringLiteral("An error was encountered saving your message to your History folder: ")));

    // Marking reports the failure instead of claiming the move.
    prompter.clear();
    // Both must pass on the false result of the move; a caller that saw true would take the
    // message for filed.
    EXPECT_FALSE(MarkMessageAsArchived(dm->tblInbox, QString()));
    EXPECT_FALSE(MarkMessageAsReplied(dm->tblInbox, 1, 1, QString(), nullptr));
    EXPECT_EQ(count(QStringLiteral("Inbox")), 1);

    // Read while the record still exists, because the rows and files of the set are looked for
    // after it is gone.
    const int setIndex = num(dm->tblOutbox, "AttachmentSetIndex");
    ASSERT_GT(setIndex, 0);
    const QStringList stored = filesIn(attachFolder());
    // True here means that the message is out of the queue, not that the History has it.
    EXPECT_TRUE(MarkOutboxMessageAsSent(dm->tblOutbox));
    EXPECT_EQ(count(QStringLiteral("Outbox")), 0) << "a sent message must not be sent again";
    // ...but it does not vanish without a trace: the log names it, and its files stay.
    const QStringList lost = services.log.filter(QStringLiteral("removed from the Outbox"));
    // One entry for one lost message, naming subject and recipients: with the record gone, this is
    // where a user can still learn what was sent and to whom.
    ASSERT_EQ(lost.size(), 1) << services.log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lost.first().startsWith(QStringLiteral("[MoveMessageToHistory] ERROR: "))) << lost.first().toStdString();
    EXPECT_TRUE(lost.first().contains(QStringLiteral("Subject: \"Sent\""))) << lost.first().toStdString();
    EXPECT_TRUE(lost.first().contains(QStringLiteral("To: to@x.com, two@x.com; Cc: cc@x.com"))) << lost.first().toStdString();
    // Neither the files nor the rows of the set are cleaned up, although no message record refers
    // to them now. They are the remaining copy of what was sent.
    EXPECT_EQ(filesIn(attachFolder()), stored);
    EXPECT_EQ(count(QStringLiteral("Attachments"), QStringLiteral("AttachmentSetIndex=?"), {setIndex}), 1);

    // The History itself is no source.
    prompter.clear();
    // Opened again so that the refusal below comes from the check of the source table and not from
    // a closed History.
    dm->tblHistory->Open();
    EXPECT_FALSE(MoveMessageToHistory(*dm->tblHistory, 1, -1, 0));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().endsWith(QStringLiteral("Table Error")));
}

// A forward is queued from the user's profile; "Original sender of message"
// makes the forwarded message's sender its Reply-To. The header block shows
// the forwarded message as it was, and its attachments go under their own
// names, whatever their stored copies are called.
TEST_F(MessageWorkflowsTest, ForwardingQueuesAFilledHeaderAndTheAttachmentsInTheOutbox)
{
    // The text the user set for replies serves forwards as well; the names between percent signs
    // are filled in from the message being forwarded.
    Options().ReplyHeaderText = {QStringLiteral(
        "----- Forwarded from %MESSAGE_SENDER_EMAIL% on %MESSAGE_SHORT_DATE%: %MESSAGE_SUBJECT% -----")};
    Options().SetForwardReplyAddressIsSender(true);
    const int profile = addProfile(QStringLiteral("desk@vandor.test"), QStringLiteral("Help Desk"));
    // Another message stored a file of the same name first: the original's
    // copy takes a number.
    ASSERT_TRUE(addInbox(QStringLiteral("Earlier"), {userFile(QStringLiteral("spec.doc"), "earlier")}));
    // The first message's copy already holds the name spec.doc in the attachment folder, so this
    // one is stored as "spec [2].doc".
    const QString file = userFile(QStringLiteral("spec.doc"), QByteArray(20, 'd'));
    // The header names the message (m1) and the one it answers (m0); the References of the forward
    // are built from these two.
    ASSERT_TRUE(AddMessageToInbox({.DateText = QStringLiteral("3/4/2024 8:00:00 AM"),
                                   .To = {QStringLiteral("me@example.com")},
                                   .Header = QStringLiteral("Message-ID: <m1@example.com>\r\nIn-Reply-To: <m0@x.com>"),
                                   .Profile = profile,
                                   .MessageID = QStringLiteral("m1"),
                                   .CopyAttachments = true,
                                   .Attachments = {file},
                                   .Message = plainMessage(QStringLiteral("RE: fw: Question"),
                                                           QStringLiteral("What is it?")),
                                   .Sender = sender()}));
    Table *inbox = dm->tblInbox;
    const int internalId = num(inbox, "InternalMessageID");
    // A flag other than the default, so that its arrival in the Outbox record can be told from an
    // unset one.
    dm->SetMessageFlag(inbox, 4);
    QStringList original;
    ReadAttachmentSet(num(inbox, "AttachmentSetIndex"), original, nullptr);
    ASSERT_EQ(original.value(0), attachFolder() + QStringLiteral("spec [2].doc"));

    ASSERT_TRUE(ForwardCurrentMessageInMessageTable(*inbox, {QStringLiteral("boss@x.com"), QStringLiteral("team@x.com")}));

    Table *o = dm->tblOutbox;
    // Both prefixes, "RE:" and the small "fw:", are taken off before one "FW:" is set in front.
    // The header block in the body still quotes the subject unchanged.
    EXPECT_EQ(str(o, "Subject"), QStringLiteral("FW: Question"));
    // The filled header, a line break, an empty line, then the original text. The short date has
    // no leading zeros: 3/4/2024.
    EXPECT_EQ(str(o, "Body"), QStringLiteral("----- Forwarded from ann@example.com on 3/4/2024: RE: fw: Question -----\r\n")
                                  + QStringLiteral("\r\nWhat is it?"));
    EXPECT_EQ(str(o, "ToRecipients"), QStringLiteral("boss@x.com\r\nteam@x.com"));
    // From the user; answers go to the customer.
    EXPECT_EQ(str(o, "SenderEmail"), QStringLiteral("desk@vandor.test"));
    EXPECT_EQ(str(o, "SenderFullName"), QStringLiteral("Help Desk"));
    // The forward keeps the original's internal id, by which the two records can be matched.
    EXPECT_EQ(num(o, "InternalMessageID"), internalId);
    EXPECT_EQ(num(o, "Flag"), 4);
    EXPECT_EQ(num(o, "Profile"), profile);
    EXPECT_EQ(num(o, "ResponseID"), 0);
    // The forward belongs to the original's thread; it answers nothing.
    EXPECT_EQ(str(o, "Header"),
              QStringLiteral("References: <m0@x.com> <m1@example.com>\r\nReply-To: Ann Lee <ann@example.com>"));
    OutgoingMessage queuedHeader;
    // Reads the stored text back the way it was written, so both directions of the format are held
    // together: the Reply-To splits into name and address, the References into separate ids.
    ReadQueuedMessageHeader(str(o, "Header"), queuedHeader);
    EXPECT_EQ(queuedHeader.ReplyTo.Address, QStringLiteral("ann@example.com"));
    EXPECT_EQ(queuedHeader.ReplyTo.Name, QStringLiteral("Ann Lee"));
    EXPECT_EQ(queuedHeader.Threading.References, (QStringList{QStringLiteral("<m0@x.com>"), QStringLiteral("<m1@example.com>")}));
    QStringList queued;
    ReadAttachmentSet(num(o, "AttachmentSetIndex"), queued, nullptr);
    ASSERT_EQ(queued.size(), 1);
    EXPECT_NE(queued.first(), original.first()) << "the forward has its own copy";
    // The number in brackets belongs to storage; the recipient must see the name the user's file
    // had.
    EXPECT_EQ(AttachmentSentName(queued.first()), QStringLiteral("spec.doc"));
    EXPECT_EQ(count(QStringLiteral("Inbox")), 2) << "forwarding leaves the original in place";

    // "Default address of Profile": from the profile, answers to it too.
    Options().SetForwardReplyAddressIsSender(false);
    // Forwarding leaves the Outbox cursor on the record it has just queued, so the checks through
    // o see the new forward each time.
    ASSERT_TRUE(ForwardCurrentMessageInMessageTable(*inbox, {QStringLiteral("boss@x.com")}));
    EXPECT_EQ(str(o, "SenderEmail"), QStringLiteral("desk@vandor.test"));
    EXPECT_EQ(str(o, "Header"), QStringLiteral("References: <m0@x.com> <m1@example.com>"));
    // A sender that is no mailbox names no Reply-To.
    Options().SetForwardReplyAddressIsSender(true);
    // This message has no header, so there are no ids to refer to, and its sender has no domain.
    // With neither References nor Reply-To to store, the Header field stays empty.
    ASSERT_TRUE(AddMessageToInbox({.Profile = profile,
                                   .CopyAttachments = true,
                                   .Message = plainMessage(QStringLiteral("Bounce"), QStringLiteral("b")),
                                   .Sender = sender(QStringLiteral("MAILER-DAEMON"), QString())}));
    ASSERT_TRUE(ForwardCurrentMessageInMessageTable(*dm->tblInbox, {QStringLiteral("boss@x.com")}));
    EXPECT_EQ(str(o, "SenderEmail"), QStringLiteral("desk@vandor.test"));
    EXPECT_EQ(str(o, "Header"), QString());
    // Nor does a message the user sent, forwarded from the Outbox.
    ASSERT_TRUE(ForwardCurrentMessageInMessageTable(*o, {QStringLiteral("boss@x.com")}));
    // Forwarding a forward does not pile up prefixes: "FW: Bounce" stays as it is.
    EXPECT_EQ(str(o, "Subject"), QStringLiteral("FW: Bounce"));
    EXPECT_EQ(str(o, "Header"), QString());

    // HTML: the header goes right after the opening BODY tag.
    const OutgoingMessage html = MakeOutgoingMessage(QStringLiteral("Offer"), QStringLiteral("<HTML><BODY><P>Hi</P></BODY></HTML>"),
                                        QStringLiteral("Hi"), true, QStringLiteral("utf-8"), false);
    // An HTML message takes this template and not the text one set above; inserted before the
    // opening tags, it would stand outside the document.
    Options().ReplyHeaderHTML = {QStringLiteral("<P>From %MESSAGE_SENDER_EMAIL%: %MESSAGE_SUBJECT%</P>")};
    ASSERT_TRUE(AddMessageToInbox({.Profile = profile,
                                   .CopyAttachments = true,
                                   .Message = html,
                                   .Sender = sender()}));
    ASSERT_TRUE(ForwardCurrentMessageInMessageTable(*dm->tblInbox, {QStringLiteral("boss@x.com")}));
    const QString body = str(o, "Body");
    EXPECT_TRUE(body.startsWith(QStringLiteral("<HTML><BODY>"))) << body.toStdString();
    EXPECT_LT(body.indexOf(QStringLiteral("From ann@example.com: Offer</P>")), body.indexOf(QStringLiteral("<P>Hi</P>")))
        << body.toStdString();
    EXPECT_EQ(str(o, "Subject"), QStringLiteral("FW: Offer"));
    // Its plain alternative says what the HTML says, the header included
    // (the original's own plain text had neither).
    EXPECT_EQ(str(o, "PlainTextBody"), QStringLiteral("From ann@example.com: Offer\r\n\r\nHi"));
}

TEST_F(MessageWorkflowsTest, PendingStateAndTheMoveOfTheOriginal)
{
    // The mail account: a scripted IMAP peer whose folders are INBOX and
    // Pending (UIDVALIDITY 7); a moved message gets a UID 4 higher.
    ScriptedImapServer server;
    // Filled by the server's reply function, so it records what really reached the account and in
    // which order.
    QStringList moves;   // "uid -> folder"
    // Answers by the first word of the command, or the first two for UID commands. An answer ends
    // with the line that repeats the client's tag, without which the client would go on waiting.
    server.Reply = [&moves](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        const QList<QByteArray> words = command.split(' ');
        const QByteArray name = words.value(0).toUpper();
        const QByteArray sub = words.value(1).toUpper();
        if (name == "LIST")
            return {"* LIST (\\HasNoChildren) \"/\" INBOX\r\n* LIST (\\HasNoChildren) \"/\" Pending\r\n" + tag +
                    " OK done\r\n"};
        if (name == "SELECT" || name == "EXAMINE")
            return {"* 1 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n" + tag + " OK [READ-WRITE] done\r\n"};
        // Gives back the UID that was asked for, so whichever message the client looks for is
        // found in the folder.
        if (name == "UID" && sub == "SEARCH")
            return {"* SEARCH " + words.last() + "\r\n" + tag + " OK done\r\n"};
        if (name == "UID" && sub == "MOVE") {
            // The folder may arrive in quotes; they are removed so that the recorded move reads
            // the same either way. Splitting at blanks is enough because neither folder name
            // contains one.
            QByteArray folder = words.value(3);
            folder.replace('"', "");
            moves << QString::fromLatin1(words.value(2) + " -> " + folder);
            // COPYUID names the UIDVALIDITY, the old UID and the new one: moving 5 answers "7 5
            // 9", moving 9 answers "7 9 13". The client learns the new UID from here.
            return {"* OK [COPYUID 7 " + words.value(2) + " " + QByteArray::number(words.value(2).toUInt() + 4) +
                    "] moved\r\n" + tag + " OK done\r\n"};
        }
        // MOVE lets the client use a single UID MOVE command, and UIDPLUS announces the COPYUID
        // answer the test relies on.
        if (name == "CAPABILITY")
            return {"* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR UIDPLUS MOVE\r\n" + tag + " OK done\r\n"};
        return ScriptedImapServer::Ok(tag);
    };
    // Points the account settings at this server; the folders and the retrieval method are set
    // separately below.
    server.ServeAccount(Options().ImapServer);
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
    Options().PendingMessageFolder = QStringLiteral("Pending");
    Options().MessageRetrievalFolder = QStringLiteral("INBOX");
    ASSERT_TRUE(addInbox(QStringLiteral("Wait")));
    Table *t = dm->tblInbox;
    t->Edit();
    // The id holds the UIDVALIDITY (7), the UID (5), the folder and the message's own id. The 7
    // has to agree with what the server reports on SELECT, since UIDs mean something only under
    // the same value.
    t->FieldByName(QStringLiteral("MessageID")).SetAsString(QStringLiteral("imap/7/5/INBOX/m1"));
    t->Post();

    PendingMessageRecord settings;
    settings.DueDate = EncodeDateTime(2024, 3, 8, 9, 0, 0);
    settings.Flag = 2;
    settings.Comments = QStringLiteral("call back");
    // Acts on the current Inbox record, storing the settings and moving the original in one call.
    ASSERT_TRUE(SetMessagePending(settings, true));
    EXPECT_EQ(num(t, "Status"), 3);
    EXPECT_EQ(t->FieldByName(QStringLiteral("PendingDueDate")).AsDateTime(), settings.DueDate);
    EXPECT_EQ(str(t, "PendingComments"), QStringLiteral("call back"));
    EXPECT_EQ(num(t, "Flag"), 2);
    // UID and folder are rewritten after the move. With the old 5 and INBOX left in place, the way
    // back would look for a message that is no longer there.
    EXPECT_EQ(str(t, "MessageID"), QStringLiteral("imap/7/9/Pending/m1"));
    PendingMessageRecord read;
    dm->GetInboxPendingSettings(read);
    EXPECT_EQ(read.DueDate, settings.DueDate);
    // The flag stored on the message is 2, but reading the pending settings gives -1: the flag is
    // not among what this call reads back.
    EXPECT_EQ(read.Flag, -1);

    // Already pending: no second move. Leaving pending makes it read.
    ASSERT_TRUE(SetMessagePending(settings, true));
    ASSERT_TRUE(SetMessagePending(settings, false));
    EXPECT_EQ(num(t, "Status"), 1);
    // The due date is reset to 0, so a message no longer pending does not keep an old date.
    EXPECT_EQ(t->FieldByName(QStringLiteral("PendingDueDate")).AsDateTime(), 0.0);
    // Three calls, two moves. The way back uses UID 9, the one learned from the first move.
    EXPECT_EQ(moves, QStringList({QStringLiteral("5 -> Pending"), QStringLiteral("9 -> INBOX")}));
    EXPECT_EQ(str(t, "MessageID"), QStringLiteral("imap/7/13/INBOX/m1"));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString()
                                                << server.Commands.join('\n').constData();

    // The welcome message, and any message not retrieved from the account, stays where it is.
    ASSERT_TRUE(addInbox(WelcomeMessageSubject));
    // The account is still IMAP here, so it is the message and not the setting that keeps the
    // original in place.
    ASSERT_TRUE(SetMessagePending(settings, true));
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    ASSERT_TRUE(addInbox(QStringLiteral("From POP")));
    ASSERT_TRUE(SetMessagePending(settings, true));
    // Still the two moves from before; neither of the later messages caused another.
    EXPECT_EQ(moves.size(), 2);
}

TEST_F(MessageWorkflowsTest, ReadStateAndFlagsOfSelectedMessages)
{
    // The Inbox starts empty, so the three messages get the keys 1, 2 and 3 that the lists below
    // name. The third is stored as pending.
    for (const char *s : {"one", "two", "three"})
        ASSERT_TRUE(addInbox(QLatin1String(s), {}, false, QLatin1String(s) == QLatin1String("three")));
    const QStringList keys = {QString::number(1), QString::number(3)};

    SetInboxMessagesRead(keys.join(QLatin1Char(',')), true);
    EXPECT_EQ(count(QStringLiteral("Inbox"), QStringLiteral("Status=1")), 2) << "a pending message in the list is read too";
    // The message between the two listed ones must stay unread: the list names single keys, not a
    // range.
    EXPECT_EQ(count(QStringLiteral("Inbox"), QStringLiteral("\"Index\"=2 AND Status=0")), 1);
    SetInboxMessagesRead(QStringLiteral("3"), false);
    EXPECT_EQ(count(QStringLiteral("Inbox"), QStringLiteral("\"Index\"=3 AND Status=0")), 1);
    // The cursor sees the change.
    ASSERT_TRUE(LocateByIndex(*dm->tblInbox, 3));
    // The update is made by key list and not through the cursor, so the table has to be brought up
    // to date for this to read 0.
    EXPECT_EQ(num(dm->tblInbox, "Status"), 0);

    SetFlagForMessages(dm->tblInbox, QStringLiteral("2,3"), 6);
    EXPECT_EQ(count(QStringLiteral("Inbox"), QStringLiteral("Flag=6")), 2);

    // Lists that are not lists of keys change nothing.
    for (const char *bad : {"", "2,x", "1) OR (1=1", "1;DELETE FROM Inbox"})
        SetInboxMessagesRead(QLatin1String(bad), true);
    // Three rows left means the DELETE was not run. The count below covers the list with OR: had
    // it been accepted, all three messages would be read, but it is still message 1 alone.
    EXPECT_EQ(count(QStringLiteral("Inbox")), 3);
    EXPECT_EQ(count(QStringLiteral("Inbox"), QStringLiteral("Status=1")), 1);
}

TEST_F(MessageWorkflowsTest, RemovingOldMessagesSparesFoundOnesAndTheWelcomeMessage)
{
    // All five are stored as read and with a file of the same name, so the folder holds five
    // separate copies at first.
    for (const char *s : {"old 1", "old 2", "kept", "Welcome to Vandor Relay", "new"})
        ASSERT_TRUE(addInbox(QLatin1String(s), {userFile(QStringLiteral("a.txt"), "a")}, true));
    // The two statements set up the differences: "kept" alone stays marked as found, and "new"
    // alone is unread. The welcome message meets both conditions for removal and must be spared
    // for its subject.
    dm->DBVdr().ExecSql(QStringLiteral("UPDATE Inbox SET Found=0 WHERE Subject<>'kept'"));
    dm->DBVdr().ExecSql(QStringLiteral("UPDATE Inbox SET Status=0 WHERE Subject='new'"));
    // The statements went past the table object, which would otherwise still show the old values.
    dm->tblInbox->Refresh();

    RemoveOldInboxMessages(QStringLiteral("Status=1"), true);

    QStringList left;
    const SqlResult r = dm->DBVdr().Select(QStringLiteral("SELECT Subject FROM Inbox ORDER BY \"Index\""));
    for (int i = 0; i < r.rowCount(); ++i)
        left << r.value(i, 0).toString();
    EXPECT_EQ(left, QStringList({QStringLiteral("kept"), WelcomeMessageSubject, QStringLiteral("new")}));
    // Five copies less the two of the removed messages; those of the spared ones remain.
    EXPECT_EQ(filesIn(attachFolder()).size(), 3);
    // The removal must not leave the Inbox showing just a part of its rows.
    EXPECT_FALSE(dm->tblInbox->Filtered());
}

// A view of the Inbox that puts the cursor back on its own row when the rows
// change (as the main grid does on its focused row) makes no record of the
// batch be skipped: first, middle and last around the row the view holds.
TEST_F(MessageWorkflowsTest, RemovingOldMessagesRemovesEachWhereverAViewPutsTheCursor)
{
    // Two messages to remove on either side of the row the view returns to, so both a skipped
    // neighbour and a skipped end would show.
    for (const char *s : {"old 1", "old 2", "kept", "old 3", "old 4"})
        ASSERT_TRUE(addInbox(QLatin1String(s), {}, true));
    dm->DBVdr().ExecSql(QStringLiteral("UPDATE Inbox SET Found=0 WHERE Subject<>'kept'"));
    dm->tblInbox->Refresh();
    Table *t = dm->tblInbox;
    bool placing = false;
    // Plays the part of the view. Locate can itself report a change of the table, so the flag
    // stops the function from calling itself without end; outside Browse state it keeps off,
    // because moving the cursor would disturb an edit in progress.
    const auto backToItsRow = [t, &placing] {
        if (placing || t->State() != DataSetState::Browse)
            return;
        placing = true;
        t->Locate(FieldNames::Message::Subject, QStringLiteral("kept"));
        placing = false;
    };
    const QMetaObject::Connection moved = QObject::connect(t, &Table::DataSetChanged, t, backToItsRow);

    RemoveOldInboxMessages(QStringLiteral("Status=1"), true);
    // The connected function refers to a local variable, so it is taken off the table before the
    // test ends.
    QObject::disconnect(moved);

    const SqlResult r = dm->DBVdr().Select(QStringLiteral("SELECT Subject FROM Inbox ORDER BY \"Index\""));
    QStringList left;
    for (int i = 0; i < r.rowCount(); ++i)
        left << r.value(i, 0).toString();
    // A loop that relied on the cursor staying where it was would leave one of the old messages
    // behind.
    EXPECT_EQ(left, QStringList{QStringLiteral("kept")});
}

TEST_F(MessageWorkflowsTest, BadInputLosesNoMessage)
{
    const QString present = userFile(QStringLiteral("present.txt"), "here");
    const QString missing = dir.path() + QStringLiteral("/user/missing.txt");

    // A missing attachment file: the message is kept with the files that exist.
    ASSERT_TRUE(addInbox(QStringLiteral("Half"), {present, missing}));
    QStringList files;
    ReadAttachmentSet(num(dm->tblInbox, "AttachmentSetIndex"), files, nullptr);
    ASSERT_EQ(files.size(), 1);
    EXPECT_TRUE(files.first().endsWith(QStringLiteral("/Attach/present.txt")));
    // The count follows the files really stored, one, and not the two that were handed in.
    EXPECT_EQ(num(dm->tblInbox, "AttachmentCount"), 1);
    EXPECT_TRUE(services.logContains(QStringLiteral("Error copying attachment:\r\n\r\n") + missing));
    EXPECT_EQ(count(QStringLiteral("Attachments")), 1) << "no row of the failed attempt is left";

    // An attachment folder that cannot be written.
    ASSERT_TRUE(QDir(attachFolder()).removeRecursively());
    // A plain file under the folder's name keeps the folder from being created, whatever rights
    // the test runs with.
    QFile blocker(dbFolder() + QStringLiteral("Attach"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(addInbox(QStringLiteral("No folder"), {present}));
    // For a received message the text matters more than its files: it is stored without a set
    // instead of being refused.
    EXPECT_EQ(num(dm->tblInbox, "AttachmentSetIndex"), 0);
    EXPECT_EQ(str(dm->tblInbox, "Body"), QStringLiteral("Hello there"));
    EXPECT_TRUE(services.logContains(QStringLiteral("Unable to create attachment folder: ")));

    // A reply whose attachments cannot be saved is not queued, and the user is told.
    EXPECT_FALSE(AddMessageToOutbox({.To = {QStringLiteral("to@x.com")},
                                     .CopyAttachments = true,
                                     .Attachments = {present},
                                     .Message = plainMessage(QStringLiteral("Reply"), QStringLiteral("b")),
                                     .Sender = sender()}));
    // An outgoing message is treated the other way round, since the recipient would get it without
    // its files and nobody would notice.
    EXPECT_EQ(prompter.messages(), QStringList({QStringLiteral("An error was encountered saving your attachments")}));
    EXPECT_EQ(count(QStringLiteral("Outbox")), 0);
    // Frees the name again, so that an attachment folder can be created there.
    ASSERT_TRUE(blocker.remove());

    // A 50 MB body is stored whole.
    const QString big(50 * 1024 * 1024, QLatin1Char('b'));
    ASSERT_TRUE(addInbox(QStringLiteral("Big"), {}, false, false, big));
    // The length is asked of the database, not read through the table, so it shows what was really
    // written: 52428800 characters.
    const QVariant stored = dm->DBVdr().SelectValue(QStringLiteral("SELECT length(Body) FROM Inbox WHERE Subject='Big'"));
    EXPECT_EQ(stored.toLongLong(), big.size());
    EXPECT_EQ(num(dm->tblInbox, "MessageSize"), big.size() + 300);
}

TEST_F(MessageWorkflowsTest, EditingAQueuedReplyWithAMissingFileKeepsItsAttachments)
{
    const QString a = userFile(QStringLiteral("a.txt"), "aaa");
    ASSERT_TRUE(AddMessageToOutbox({.To = {QStringLiteral("to@x.com")},
                                    .CopyAttachments = true,
                                    .Attachments = {a},
                                    .Message = plainMessage(QStringLiteral("Reply"), QStringLiteral("b")),
                                    .Sender = sender()}));
    Table *o = dm->tblOutbox;
    const int setIndex = num(o, "AttachmentSetIndex");
    QStringList before;
    // The stored path is needed twice: as an attachment of the edited message, and to check that
    // the old copy survives.
    ReadAttachmentSet(setIndex, before, nullptr);

    // As when a user opens a queued reply and adds a file that has since gone: the list names the
    // set's own stored copy and a missing file. The old set may be given up only after the new one
    // is complete.
    EXPECT_FALSE(AddMessageToOutbox({.To = {QStringLiteral("to@x.com")},
                                     .NewRecord = false,
                                     .CopyAttachments = true,
                                     .Attachments = {before.first(), dir.path() + QStringLiteral("/user/gone.txt")},
                                     .Message = plainMessage(QStringLiteral("Reply 2"), QStringLiteral("b")),
                                     .Sender = sender()}));
    EXPECT_EQ(prompter.messages(), QStringList({QStringLiteral("An error was encountered saving your attachments")}));
    // The edit is refused as a whole; the new subject is not stored either.
    EXPECT_EQ(str(o, "Subject"), QStringLiteral("Reply"));
    EXPECT_EQ(num(o, "AttachmentSetIndex"), setIndex);
    QStringList after;
    ReadAttachmentSet(setIndex, after, nullptr);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(QFileInfo::exists(before.first()));
}

// Messages stored in one transaction of the caller's (a group of received
// messages): when the group is not stored, the copies of its attachments go
// with it, and no file is left that no record names.
TEST_F(MessageWorkflowsTest, AttachmentCopiesGoWithAGroupThatIsNotStored)
{
    const QString present = userFile(QStringLiteral("invoice.pdf"), "%PDF");
    // Reads the folder anew at each call, so the checks see the files on disk and not what the
    // database says about them.
    auto attachFiles = [this] { return QDir(attachFolder()).entryList(QDir::Files); };
    Database &db = dm->DBVdr();

    // Rolled back (a failure while storing the group).
    db.StartTransaction();
    ASSERT_TRUE(addInbox(QStringLiteral("A"), {present}));
    ASSERT_TRUE(addInbox(QStringLiteral("B"), {present}));
    // The files are on disk before the transaction ends. A rollback undoes the rows but knows
    // nothing of files, so the copies have to be removed separately.
    EXPECT_EQ(attachFiles().size(), 2);
    db.Rollback();
    EXPECT_EQ(count(QStringLiteral("Inbox")), 0);
    EXPECT_EQ(count(QStringLiteral("Attachments")), 0);
    EXPECT_EQ(attachFiles(), QStringList());

    // A full disk ends the group's transaction at its second message.
    db.StartTransaction();
    ASSERT_TRUE(addInbox(QStringLiteral("C"), {present}));
    // Allows the database two more pages. Even at SQLite's largest page size, 65536 bytes, that is
    // 131072, too little for the 200000 characters of the next message.
    const int pages = db.SelectValue(QStringLiteral("PRAGMA page_count")).toInt();
    db.SelectValue(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
    EXPECT_FALSE(addInbox(QStringLiteral("D"), {present}, false, false, QString(200000, QLatin1Char('d'))));
    // Lifts the limit again; the messages stored further down would otherwise run into it.
    db.SelectValue(QStringLiteral("PRAGMA max_page_count = 1073741823"));
    // The transaction is already over without a Rollback call by the test, and the copy made for C
    // must be gone as well, though storing C itself had succeeded.
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(count(QStringLiteral("Inbox")), 0);
    EXPECT_EQ(attachFiles(), QStringList());

    // Stored: the copies stay, each named by its record.
    db.StartTransaction();
    ASSERT_TRUE(addInbox(QStringLiteral("E"), {present}));
    ASSERT_TRUE(addInbox(QStringLiteral("F"), {present}));
    db.Commit();
    const QStringList kept = attachFiles();
    // The check after the commit: cleaning up for a failed group must not reach the files of one
    // that was stored.
    ASSERT_EQ(kept.size(), 2);
    // Exactly one row per file: none would mean a file without an owner, two that both messages
    // share one copy and deleting one would take it from the other.
    for (const QString &name : kept)
        EXPECT_EQ(count(QStringLiteral("Attachments"), QStringLiteral("SavedFilename=?"), {attachFolder() + name}), 1)
            << name.toStdString();
}

} // namespace
