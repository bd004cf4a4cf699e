// The roads through the user's mail program: retrieval from the IMAP account
// and from the local Maildir, acting on originals, and sending through the
// account. Every change on the server is read back through a connection of
// its own, as another mail program would see it.

#include "RetrievalTestUtil.h"
#include "ScriptedImapServer.h"
#include "SendTestSupport.h"
#include "mail/MailAccount.h"
#include "mail/MailAccountChange.h"
#include "mail/MailStore.h"
#include "mail/SendingModule.h"
#include "messages/MessageWorkflows.h"
#include "platform/ImapClient.h"
#include "platform/Pop3Client.h"
#include "shared/MailRecords.h"
#include "CancellingFolderPicker.h"
#include "KeptScreenshot.h"
#include "ScopedService.h"
#include "WaitFor.h"
#include "mail/ui/MailFolderPickerDialog.h"

#include <QLabel>
#include <QScopeGuard>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <optional>

namespace {

QByteArray OrderMessage(int n, bool attachment = true)
{
    const QByteArray num = QByteArray::number(n);
    QByteArray m = "From: Ann Buyer <ann@example.com>\r\nTo: help@shop.example\r\nSubject: Order " + num +
                   "\r\nMessage-ID: <order" + num + "@example.com>\r\nDate: Mon, 04 Mar 2024 10:00:00 +0000\r\n";
    if (!attachment)
        return m + "\r\nPlease send order " + num + "\r\n";
    m += "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\n"
         "Content-Type: text/plain\r\n\r\nPlease send order " +
         num +
         "\r\n--b\r\nContent-Type: application/octet-stream; name=\"order" + num +
         ".txt\"\r\nContent-Disposition: attachment; filename=\"order" + num +
         ".txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         QByteArray("list of items for order " + num).toBase64() + "\r\n--b--\r\n";
    return m;
}

// The FETCH response for the message of that UID among Messages (UIDs 1, 2,
// ...): its body, or its flags, size and Message-ID; empty when it has none.
QByteArray MailboxFetchResponse(const QList<QByteArray> &Messages, int Uid, bool Body)
{
    const QByteArray &message = Messages.value(Uid - 1);
    if (message.isEmpty())
        return QByteArray();
    const QByteArray data = Body ? message : "Message-ID: " + HeaderField(message, "Message-ID") + "\r\n\r\n";
    return "* " + QByteArray::number(Uid) + " FETCH (UID " + QByteArray::number(Uid) +
           (Body ? QByteArray(" BODY[] {")
                 : " FLAGS () RFC822.SIZE " + QByteArray::number(message.size()) + " BODY[HEADER.FIELDS (MESSAGE-ID)] {") +
           QByteArray::number(data.size()) + "}\r\n" + data + ")\r\n";
}

// A mailbox of the IMAP account served by a scripted peer: INBOX holds
// Messages with UIDs 1, 2, ... (UIDVALIDITY 7), all unread.
QList<QByteArray> ServeMailbox(const QList<QByteArray> &Messages, const QByteArray &tag, const QByteArray &command)
{
    const QList<QByteArray> words = command.split(' ');
    const QByteArray name = words.value(0).toUpper();
    const QByteArray sub = words.value(1).toUpper();
    if (name == "LIST")
        return {"* LIST (\\HasNoChildren) \"/\" INBOX\r\n" + tag + " OK done\r\n"};
    if (name == "SELECT" || name == "EXAMINE")
        return {"* " + QByteArray::number(Messages.size()) + " EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n" + tag +
                " OK [READ-WRITE] done\r\n"};
    if (name == "UID" && sub == "SEARCH") {
        QByteArray line = "* SEARCH";
        for (int n = 1; n <= Messages.size(); ++n)
            line += ' ' + QByteArray::number(n);
        return {line + "\r\n" + tag + " OK done\r\n"};
    }
    if (name == "UID" && sub == "FETCH") {
        QByteArray out;
        for (const int uid : ScriptedImapServer::UidsOfSet(words.value(2)))
            out += MailboxFetchResponse(Messages, uid, command.contains("BODY.PEEK[]"));
        return {out + tag + " OK done\r\n"};
    }
    if (name == "CAPABILITY")
        return {"* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR UIDPLUS MOVE\r\n" + tag + " OK done\r\n"};
    return ScriptedImapServer::Ok(tag);
}

// A minimal SMTP peer that accepts every message.
class SmtpAcceptor : public QObject {
public:
    SmtpAcceptor()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = server.nextPendingConnection();
            s->write("220 ready\r\n");
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                buffer += s->readAll();
                while (true) {
                    if (inData) {
                        const int end = buffer.indexOf("\r\n.\r\n");
                        if (end < 0)
                            return;
                        messages << buffer.left(end + 2);
                        buffer.remove(0, end + 5);
                        inData = false;
                        if (OnMessage)
                            OnMessage(messages.last());
                        s->write("250 queued\r\n");
                        continue;
                    }
                    const int eol = buffer.indexOf("\r\n");
                    if (eol < 0)
                        return;
                    const QByteArray line = buffer.left(eol).toUpper();
                    buffer.remove(0, eol + 2);
                    if (line.startsWith("EHLO") || line.startsWith("HELO"))
                        s->write("250 hello\r\n");
                    else if (line.startsWith("DATA")) {
                        inData = true;
                        s->write("354 go\r\n");
                    } else if (line.startsWith("QUIT")) {
                        s->write("221 bye\r\n");
                        s->disconnectFromHost();
                        return;
                    } else
                        s->write("250 ok\r\n");
                }
            });
        });
    }
    QTcpServer server;
    QByteArray buffer;
    bool inData = false;
    QList<QByteArray> messages;
    // Called with each message before it is accepted.
    std::function<void(const QByteArray &)> OnMessage;
};

class MailAccountTest : public RetrievalTest {
protected:
    std::unique_ptr<DovecotServer> dovecot;

    void SetUp() override
    {
        RetrievalTest::SetUp();
        if (HasFatalFailure())
            return;
        Options().RetrieveMethod = RetrievalMethod::ImapAccount;
        Options().UnreadMessagesOnly = false;
        Options().MarkAsReadBeforeDelete = false;
        ImapClient::SetDefaultTimeouts(30000, 60000);
    }

    void TearDown() override
    {
        ImapClient::SetDefaultAdditionalCaCertificates({});
        ImapClient::SetDefaultTimeouts(30000, 60000);
        RetrievalTest::TearDown();
    }

    bool StartServer(bool withTrash = true)
    {
        if (!DovecotServer::Available())
            return false;
        dovecot = std::make_unique<DovecotServer>();
        dovecot->WithTrash = withTrash;
        QString error;
        const bool ok = dovecot->Start(error);
        EXPECT_TRUE(ok) << error.toStdString();
        if (!ok)
            return false;
        ImapServerSettings &account = Options().ImapServer;
        account.Server = QStringLiteral("127.0.0.1");
        account.UserName = dovecot->UserName();
        account.Password = dovecot->Password();
        account.UseSSL = true;
        account.Port = dovecot->ImapsPort();
        account.ServerFilesSent = false;
        ImapClient::SetDefaultAdditionalCaCertificates(dovecot->Certificate());
        return true;
    }

    // Subjects in a folder (sorted), and which of them are read, as another
    // client of the account sees them.
    QStringList Subjects(const QString &mailbox, QStringList *read = nullptr)
    {
        ImapStore store;
        store.Open();
        QStringList subjects;
        const ImapSelected s = store.Client->Select(mailbox);
        if (s.Exists == 0)
            return subjects;
        const QList<quint32> uids = store.Client->UidSearch("ALL");
        for (const ImapFetched &f :
             store.Client->UidFetch(uids, "(UID FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])")) {
            const QString subject = QString::fromUtf8(f.Header).section(QStringLiteral("Subject: "), 1).trimmed();
            subjects << subject;
            if (read && f.HasFlag(QStringLiteral("\\Seen")))
                *read << subject;
        }
        subjects.sort();
        if (read)
            read->sort();
        return subjects;
    }

    QString messageId() { return field("MessageID"); }

    // The read and answered marks of each message of a folder (by subject),
    // as another client of the account (the Options' one, or Account) sees
    // them.
    QMap<QString, QStringList> Marks(const QString &mailbox, const ImapServerSettings *Account = nullptr)
    {
        ImapStore store;
        if (Account)
            store.Open(*Account);
        else
            store.Open();
        QMap<QString, QStringList> marks;
        if (store.Client->Select(mailbox).Exists == 0)
            return marks;
        for (const ImapFetched &f : store.Client->UidFetch(store.Client->UidSearch("ALL"),
                                                           "(UID FLAGS BODY.PEEK[HEADER.FIELDS (SUBJECT)])")) {
            QStringList flags;
            for (const QString &flag : {QStringLiteral("\\Answered"), QStringLiteral("\\Seen")})
                if (f.HasFlag(flag))
                    flags << flag;
            marks.insert(QString::fromUtf8(f.Header).section(QStringLiteral("Subject: "), 1).trimmed(), flags);
        }
        return marks;
    }

    // Marks the current Inbox record read, as opening it does.
    void MarkRecordRead()
    {
        dm->tblInbox->Edit();
        dm->tblInbox->FieldByName(QStringLiteral("Status")).SetAsInteger(1);
        dm->tblInbox->Post();
    }

    // The folders the account's user is subscribed to, as another mail
    // program asks for them (LSUB, on a plain connection of its own); names
    // without blanks.
    QStringList SubscribedFolders()
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, dovecot->ImapPort());
        QByteArray got;
        const auto until = [&](const QByteArray &end) {
            return WaitFor([&] {
                got += socket.readAll();
                return got.contains(end);
            });
        };
        EXPECT_TRUE(until("* OK"));
        socket.write("a LOGIN " + dovecot->UserName().toLatin1() + ' ' + dovecot->Password().toLatin1() + "\r\n");
        EXPECT_TRUE(until("a OK"));
        socket.write("b LSUB \"\" \"*\"\r\n");
        EXPECT_TRUE(until("b OK"));
        socket.write("c LOGOUT\r\n");
        QStringList names;
        for (const QByteArray &line : got.split('\n')) {
            if (!line.startsWith("* LSUB "))
                continue;
            QByteArray name = line.trimmed();
            name = name.mid(name.lastIndexOf(' ') + 1);
            if (name.startsWith('"') && name.endsWith('"'))
                name = name.mid(1, name.size() - 2);
            names << QString::fromUtf8(name);
        }
        names.sort();
        return names;
    }

    // Disposes of the current record's original after a reply, or as the
    // message is deleted; true when the original was acted on.
    bool Dispose(bool deleted, const QString &folder = QString())
    {
        return DisposeOfOriginalMessage(*dm->tblInbox, deleted ? MessageFate::Deleted : MessageFate::Replied, folder) ==
               OriginalDisposal::Done;
    }
};

#define NEED_DOVECOT()                                                                                                 \
    if (!DovecotServer::Available())                                                                                   \
        GTEST_SKIP() << DovecotServer::SkipReason();                                                                   \
    ASSERT_TRUE(StartServer())

TEST_F(MailAccountTest, ImapPassStoresEveryMessageOnceAndSweepsWhatWentAway)
{
    NEED_DOVECOT();
    const int total = 500;
    for (int n = 1; n <= total; ++n)
        dovecot->Deliver(OrderMessage(n));

    RunHiddenRetrieval(true);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(inboxCount(), total);
    ASSERT_TRUE(locate(QStringLiteral("Order 321")));
    EXPECT_EQ(field("SenderEmail"), QStringLiteral("ann@example.com"));
    EXPECT_EQ(field("SenderFullName"), QStringLiteral("Ann Buyer"));
    EXPECT_TRUE(field("Body").contains(QLatin1String("Please send order 321")));
    EXPECT_EQ(storedAttachments(), QStringList{QStringLiteral("order321.txt")});
    ImapEntryId id;
    ASSERT_TRUE(ImapEntryId::Parse(messageId(), id)) << messageId().toStdString();
    EXPECT_EQ(id.Mailbox, QStringLiteral("INBOX"));
    EXPECT_EQ(id.MessageId, QStringLiteral("order321@example.com"));
    EXPECT_EQ(intField("Status"), 0);
    // The messages stay in the account, unread.
    QStringList read;
    EXPECT_EQ(Subjects(QStringLiteral("INBOX"), &read).size(), total);
    EXPECT_TRUE(read.isEmpty());
    EXPECT_TRUE(tempFilesLeft().isEmpty()) << tempFilesLeft().join(QLatin1Char(' ')).toStdString();

    // Another client deletes one and reads one: the next pass drops the one
    // record and marks the other read; nothing is added twice.
    {
        ImapStore store;
        store.Open();
        store.Client->Select(QStringLiteral("INBOX"));
        const QList<quint32> uids = store.Client->UidSearch("ALL");
        store.Client->UidStoreFlags({uids.at(4)}, {QStringLiteral("\\Deleted")}, true);
        store.Client->UidExpunge({uids.at(4)});
        store.Client->UidStoreFlags({uids.at(9)}, {QStringLiteral("\\Seen")}, true);
    }
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), total - 1);
    EXPECT_FALSE(locate(QStringLiteral("Order 5")));
    ASSERT_TRUE(locate(QStringLiteral("Order 10")));
    EXPECT_EQ(intField("Status"), 1);
}

// The account's \Flagged messages get the program's follow-up flag, as the
// Maildir's flagged ones do.
TEST_F(MailAccountTest, ImapFlaggedMessagesShowTheProgramsFlag)
{
    NEED_DOVECOT();
    for (int n = 1; n <= 4; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    {
        ImapStore store;
        store.Open();
        store.Client->Select(QStringLiteral("INBOX"));
        const QList<quint32> uids = store.Client->UidSearch("ALL");
        ASSERT_EQ(uids.size(), 4);
        store.Client->UidStoreFlags({uids.at(1)}, {QStringLiteral("\\Flagged")}, true);
        store.Client->UidStoreFlags({uids.at(2)}, {QStringLiteral("\\Flagged"), QStringLiteral("\\Seen")}, true);
        store.Client->UidStoreFlags({uids.at(3)}, {QStringLiteral("\\Seen")}, true);
    }
    Options().PendingMessageDefaultGlyph = 5;
    RunHiddenRetrieval(true);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    for (const auto &[order, flag] : {std::pair{1, 0}, std::pair{2, 5}, std::pair{3, 5}, std::pair{4, 0}}) {
        ASSERT_TRUE(locate(QStringLiteral("Order %1").arg(order)));
        EXPECT_EQ(intField("Flag"), flag) << order;
    }
}

TEST_F(MailAccountTest, RenumberedMailboxMapsInsteadOfStoringAgain)
{
    NEED_DOVECOT();
    for (int n = 1; n <= 3; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    // A record from another source (a POP3 message carries no ID): no pass
    // over the account can see it again, so no sweep removes it.
    AddMessageToInboxOrRaise({.Profile = -1,
                              .Message = MakePlainOutgoingMessage(QStringLiteral("From POP3"), QStringLiteral("x"), false),
                              .Sender = MakeSmtpAddress(QStringLiteral("bob@example.com"), QString())},
                             false);
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 4);
    EXPECT_TRUE(locate(QStringLiteral("From POP3")));
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    ImapEntryId before;
    ASSERT_TRUE(ImapEntryId::Parse(messageId(), before));

    dovecot->ResetInboxUidValidity(before.UidValidity + 1000);
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 4);
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    ImapEntryId after;
    ASSERT_TRUE(ImapEntryId::Parse(messageId(), after));
    EXPECT_EQ(after.UidValidity, before.UidValidity + 1000);
    // And the renumbered original is still the one acted on.
    Options().cmbAfterReplyingAction = QStringLiteral("4");
    EXPECT_TRUE(Dispose(false));
    EXPECT_EQ(Subjects(QStringLiteral("INBOX")), (QStringList{QStringLiteral("Order 1"), QStringLiteral("Order 3")}));
    EXPECT_EQ(Subjects(QStringLiteral("Trash")), QStringList{QStringLiteral("Order 2")});
}

TEST_F(MailAccountTest, MessagesSharingAMessageIdKeepTheirRecordsWhenTheMailboxIsRenumbered)
{
    NEED_DOVECOT();
    // Two different messages under one Message-ID (a sender's program that
    // reuses IDs), between two ordinary ones.
    const auto twin = [](const QByteArray &name, const QByteArray &date) {
        return "From: Ann Buyer <ann@example.com>\r\nTo: help@shop.example\r\nSubject: Twin " + name +
               "\r\nMessage-ID: <twin@example.com>\r\nDate: " + date + "\r\n\r\nBody of " + name + "\r\n";
    };
    dovecot->Deliver(OrderMessage(1, false));
    dovecot->Deliver(twin("A", "Mon, 04 Mar 2024 10:00:00 +0000"));
    dovecot->Deliver(twin("B", "Tue, 05 Mar 2024 11:00:00 +0000"));
    dovecot->Deliver(OrderMessage(2, false));
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 4);

    // The user works on both: a status, a flag and a pending comment each.
    QHash<QString, qint64> keys;
    for (const auto &c : {qMakePair(QStringLiteral("Twin A"), 7), qMakePair(QStringLiteral("Twin B"), 9)}) {
        ASSERT_TRUE(locate(c.first));
        keys.insert(c.first, dm->tblInbox->CurrentKey());
        dm->tblInbox->Edit();
        dm->tblInbox->FieldByName(QStringLiteral("Status")).SetAsInteger(c.second);
        dm->tblInbox->FieldByName(QStringLiteral("Flag")).SetAsInteger(c.second + 1);
        dm->tblInbox->FieldByName(QStringLiteral("PendingComments")).SetAsString(c.first + QStringLiteral(" waits"));
        dm->tblInbox->Post();
    }
    ImapEntryId before;
    ASSERT_TRUE(ImapEntryId::Parse(messageId(), before));

    dovecot->ResetInboxUidValidity(before.UidValidity + 1000);
    // Before a pass has re-mapped them, acting on one twin never touches the
    // other: which message the record was cannot be told by its Message-ID.
    Options().cmbAfterReplyingAction = QStringLiteral("4");
    ASSERT_TRUE(locate(QStringLiteral("Twin A")));
    EXPECT_FALSE(Dispose(false));
    EXPECT_EQ(Subjects(QStringLiteral("INBOX")).filter(QStringLiteral("Twin")),
              (QStringList{QStringLiteral("Twin A"), QStringLiteral("Twin B")}));
    prompter.clear();
    // Two passes: the first re-maps, the second must find every record by
    // its new ID.
    for (int pass = 1; pass <= 2; ++pass) {
        SCOPED_TRACE(pass);
        RunHiddenRetrieval(true);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(inboxCount(), 4);
        for (const auto &c : {qMakePair(QStringLiteral("Twin A"), 7), qMakePair(QStringLiteral("Twin B"), 9)}) {
            ASSERT_TRUE(locate(c.first));
            EXPECT_EQ(dm->tblInbox->CurrentKey(), keys.value(c.first));
            EXPECT_EQ(intField("Status"), c.second);
            EXPECT_EQ(intField("Flag"), c.second + 1);
            EXPECT_EQ(field("PendingComments"), c.first + QStringLiteral(" waits"));
            // The record names its own message on the server.
            ImapEntryId id;
            ASSERT_TRUE(ImapEntryId::Parse(messageId(), id));
            EXPECT_EQ(id.UidValidity, before.UidValidity + 1000);
            ImapStore store;
            store.Open();
            store.Client->Select(QStringLiteral("INBOX"));
            const QList<ImapFetched> f = store.Client->UidFetch({id.Uid}, "(UID BODY.PEEK[HEADER.FIELDS (SUBJECT)])");
            ASSERT_EQ(f.size(), 1);
            EXPECT_EQ(HeaderField(f.first().Header, "subject"), c.first.toLatin1());
        }
    }
    // One twin goes from the account: only its record goes.
    {
        ASSERT_TRUE(locate(QStringLiteral("Twin A")));
        ImapEntryId id;
        ASSERT_TRUE(ImapEntryId::Parse(messageId(), id));
        ImapStore store;
        store.Open();
        store.Client->Select(QStringLiteral("INBOX"));
        store.Client->UidStoreFlags({id.Uid}, {QStringLiteral("\\Deleted")}, true);
        store.Client->UidExpunge({id.Uid});
    }
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 3);
    EXPECT_FALSE(locate(QStringLiteral("Twin A")));
    ASSERT_TRUE(locate(QStringLiteral("Twin B")));
    EXPECT_EQ(dm->tblInbox->CurrentKey(), keys.value(QStringLiteral("Twin B")));
}

TEST_F(MailAccountTest, MailboxWithoutUidValidityEndsThePassAndClosesTheSession)
{
    ScriptedImapServer server;
    server.Reply = [](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        const QByteArray name = command.split(' ').value(0).toUpper();
        if (name == "AUTHENTICATE" || name == "LOGOUT")
            return ScriptedImapServer::Ok(tag);
        if (name == "LIST")
            return {"* LIST (\\HasNoChildren) \"/\" INBOX\r\n" + tag + " OK done\r\n"};
        if (name == "SELECT")
            return {"* 1 EXISTS\r\n" + tag + " OK [READ-WRITE] done\r\n"};
        return {"* SEARCH 1\r\n" + tag + " OK done\r\n"};
    };
    server.ServeAccount(Options().ImapServer);

    RunHiddenRetrieval(true);
    ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompter.messages().first().startsWith(MailAccountErrorText(QString())));
    EXPECT_TRUE(prompter.messages().first().contains(QLatin1String("UIDVALIDITY")));
    EXPECT_EQ(inboxCount(), 0);
    // SELECT was the session's last command.
    ASSERT_FALSE(server.Commands.isEmpty());
    EXPECT_TRUE(server.Commands.last().contains("SELECT")) << server.Commands.last().constData();
}

TEST_F(MailAccountTest, ImapPassReadsInBatchesAndStoresEachMessageAsItComes)
{
    // 120 messages, read in batches of 50; the server no longer has the body
    // of UID 77. Each message is stored as soon as it is read.
    RetrievalRun::SetStoreGroup(1, 0);
    const int total = 120;
    QList<QByteArray> messages;
    for (int n = 1; n <= total; ++n)
        messages << OrderMessage(n, false);
    QList<QByteArray> bodyFetches;
    QList<int> storedWhenAsked;
    ScriptedImapServer server;
    server.Reply = [&](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        if (!command.contains("BODY.PEEK[]"))
            return ServeMailbox(messages, tag, command);
        bodyFetches << command.split(' ').value(2);
        storedWhenAsked << inboxCount();
        // One message at a time: the program may take each as it comes.
        QList<QByteArray> reply;
        for (const int uid : ScriptedImapServer::UidsOfSet(command.split(' ').value(2)))
            if (uid != 77)
                reply << MailboxFetchResponse(messages, uid, true);
        return reply << tag + " OK done\r\n";
    };
    server.ServeAccount(Options().ImapServer);

    RunHiddenRetrieval(true);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(bodyFetches, (QList<QByteArray>{"1:50", "51:100", "101:120"}));
    // A batch is asked for once the one before it has come, at the latest
    // when its first message is needed.
    ASSERT_EQ(storedWhenAsked.size(), 3);
    EXPECT_EQ(storedWhenAsked.at(0), 0);
    EXPECT_LE(storedWhenAsked.at(1), 50);
    EXPECT_LE(storedWhenAsked.at(2), 99);
    // And messages are stored while their batch is still being read, not
    // once it (or the pass) is over: some of the first batch is in the Inbox
    // when the second is asked for, and some of the second (after all of
    // the first) when the third is. The server sends a message an event-loop
    // turn apart, so the whole of the second batch cannot have come while the
    // program took the first message of it.
    EXPECT_GT(storedWhenAsked.at(1), 0);
    EXPECT_GT(storedWhenAsked.at(2), 50);
    EXPECT_EQ(inboxCount(), total - 1);
    EXPECT_FALSE(locate(QStringLiteral("Order 77")));
    ASSERT_TRUE(locate(QStringLiteral("Order 101")));
    EXPECT_TRUE(field("Body").contains(QLatin1String("Please send order 101")));
    EXPECT_TRUE(server.Commands.last().contains("LOGOUT")) << server.Commands.last().constData();
}

TEST_F(MailAccountTest, AMessageRemovedWhileItsBatchIsReadIsSkippedNotStoredEmpty)
{
    // Messages 2 and 3 are removed while their bodies are fetched: the server
    // answers for them with their flags only. Whether the program waits for
    // message 2 or has the whole batch by then, by message 3 it has the
    // whole answer: neither is stored as an empty message.
    const QList<QByteArray> messages{OrderMessage(1, false), OrderMessage(2, false), OrderMessage(3, false)};
    ScriptedImapServer server;
    server.Reply = [&](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        if (!command.contains("BODY.PEEK[]"))
            return ServeMailbox(messages, tag, command);
        return {MailboxFetchResponse(messages, 1, true), "* 2 FETCH (UID 2 FLAGS (\\Seen \\Deleted))\r\n",
                "* 3 FETCH (UID 3 FLAGS (\\Deleted))\r\n", tag + " OK done\r\n"};
    };
    server.ServeAccount(Options().ImapServer);

    RunHiddenRetrieval(true);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("Order 1")});
    EXPECT_TRUE(services.logContains(QStringLiteral("Skipping deleted message")));
}

// A server (or a network) that cuts the connection after every seventh
// message: each pass over POP3 or IMAP keeps what came whole before the cut,
// says that the connection broke, and a few passes bring in every message
// once.
TEST_F(MailAccountTest, AConnectionCutAfterEverySeventhMessageCompletesOverAFewPasses)
{
    const int total = 20;
    const int cutAfter = 7;
    QList<QByteArray> messages;
    QStringList subjects;
    for (int n = 1; n <= total; ++n) {
        messages << OrderMessage(n, n % 3 == 0);
        subjects << QStringLiteral("Order %1").arg(n);
    }
    subjects.sort();
    // POP3 one command at a time, POP3 with pipelining, IMAP.
    for (const auto &[imap, pipelining] : {std::pair{false, false}, std::pair{false, true}, std::pair{true, false}}) {
        SCOPED_TRACE(imap ? "IMAP" : pipelining ? "POP3 with pipelining" : "POP3");
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        prompter.clear();
        ScriptedPop3Server pop;
        pop.OfferPipelining(pipelining);
        pop.Messages = messages;
        pop.DropAfterRetrs = cutAfter;
        ScriptedImapServer account;
        int sentInSession = 0;
        account.Reply = [&](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
            if (command.startsWith("AUTHENTICATE"))
                sentInSession = 0;
            if (!command.contains("BODY.PEEK[]"))
                return ServeMailbox(messages, tag, command);
            QList<QByteArray> reply;
            for (const int uid : ScriptedImapServer::UidsOfSet(command.split(' ').value(2))) {
                reply << MailboxFetchResponse(messages, uid, true);
                if (++sentInSession == cutAfter)
                    return reply << ScriptedImapServer::Hangup;
            }
            return reply << tag + " OK done\r\n";
        };
        if (imap) {
            Options().RetrieveMethod = RetrievalMethod::ImapAccount;
            account.ServeAccount(Options().ImapServer);
        } else {
            Options().RetrieveMethod = RetrievalMethod::Pop3;
            UsePort(pop.Port());
        }
        const QString told = imap ? MailAccountErrorText(QStringLiteral("The IMAP server 127.0.0.1:%1 closed the "
                                                                        "connection in the middle of its reply")
                                                             .arg(account.Port()))
                                  : QStringLiteral("An error was encountered accessing your POP Server: You were "
                                                   "disconnected from the POP server");
        for (int pass = 1; pass <= 3; ++pass) {
            SCOPED_TRACE(pass);
            prompter.clear();
            RunHiddenRetrieval(true);
            EXPECT_EQ(inboxCount(), qMin(total, pass * cutAfter));
            if (pass * cutAfter < total)
                EXPECT_EQ(prompter.messages(), QStringList{told});
            else
                EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        }
        // Every message once; the POP3 server has deleted them all.
        EXPECT_EQ(inboxSubjects(), subjects);
        if (!imap) {
            EXPECT_EQ(pop.Deleted.size(), total);
            pop.Expunge();
        }
        RunHiddenRetrieval(true);
        EXPECT_EQ(inboxSubjects(), subjects);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    }

    // POP3 connection errors set to be hidden: the break is only logged.
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    Options().POPShowConnectionErrors = false;
    dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
    ScriptedPop3Server pop;
    pop.Messages = messages;
    pop.DropAfterRetrs = cutAfter;
    UsePort(pop.Port());
    prompter.clear();
    services.log.clear();
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), cutAfter);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_TRUE(services.logContains(QStringLiteral("[POPRetrieve] ERROR: You were disconnected from the POP server")));
}

TEST_F(MailAccountTest, PerPassLimitKeepsTheRecordsOfMessagesNotVisited)
{
    NEED_DOVECOT();
    for (int n = 1; n <= 5; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 5);
    // Messages 4 and 5 are past the limit now: not read, but still in the
    // folder, so their records stay.
    Options().ChokeDownload = 3;
    dovecot->Deliver(OrderMessage(6, false));
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 5);
    EXPECT_FALSE(locate(QStringLiteral("Order 6")));

    // Unread only: a message read elsewhere is not seen again, so its record
    // goes.
    Options().ChokeDownload = 0;
    Options().UnreadMessagesOnly = true;
    {
        ImapStore store;
        store.Open();
        store.Client->Select(QStringLiteral("INBOX"));
        store.Client->UidStoreFlags({store.Client->UidSearch("ALL").first()}, {QStringLiteral("\\Seen")}, true);
    }
    RunHiddenRetrieval(true);
    EXPECT_FALSE(locate(QStringLiteral("Order 1")));
    EXPECT_TRUE(locate(QStringLiteral("Order 6")));
    EXPECT_EQ(inboxCount(), 5);

    // A pass that cannot open its folder, or reach the server, fails with a
    // message and removes nothing.
    Options().MessageRetrievalFolder = QStringLiteral("Nowhere");
    prompter.clear();
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 5);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Error encountered processing your messages:\r\n\r\n"
                                                              "Unable to navigate to the folder, Nowhere.")});
    Options().MessageRetrievalFolder.clear();
    // A server that cannot be reached (another port is another account:
    // taken as known, so that only the connection fails).
    Options().ImapServer.Port = FreeLocalPort();
    Options().InboxAccount = MailAccountKey(Options());
    prompter.clear();
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 5);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("An error was encountered connecting to your mail account: Unable to reach the IMAP server "
                       "127.0.0.1:")))
        << prompter.messages().first().toStdString();
}

TEST_F(MailAccountTest, ActingOnTheOriginal)
{
    NEED_DOVECOT();
    for (int n = 1; n <= 4; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    {
        ImapStore store;
        store.Open();
        EXPECT_EQ(store.CreateFolder(QString(), QStringLiteral("Done")), QStringLiteral("Done"));
        EXPECT_EQ(store.CreateFolder(QStringLiteral("Done"), QStringLiteral("2024")), QStringLiteral("Done/2024"));
    }
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 4);

    // Move after a reply: the record follows the message.
    Options().cmbAfterReplyingAction = QStringLiteral("1");
    Options().edtARAMoveProcessed = QStringLiteral("Done/2024");
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_TRUE(Dispose(false));
    EXPECT_EQ(Subjects(QStringLiteral("Done/2024")), QStringList{QStringLiteral("Order 1")});
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    ImapEntryId moved;
    ASSERT_TRUE(ImapEntryId::Parse(messageId(), moved));
    EXPECT_EQ(moved.Mailbox, QStringLiteral("Done/2024"));
    // ... and can be acted on there again: marked read.
    EXPECT_TRUE(MarkMailAccountMessage(messageId(), true));
    QStringList read;
    Subjects(QStringLiteral("Done/2024"), &read);
    EXPECT_EQ(read, QStringList{QStringLiteral("Order 1")});

    // A move to a folder that does not exist names it and offers to create
    // it, as New Folder... does. Declined, the move is not made and the
    // message and its record stay as they were; the user is told where the
    // original stays, once, and nothing else, however often it is declined.
    Options().edtARAMoveProcessed = QStringLiteral("Nowhere");
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    const QString before = messageId();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        prompter.clear();
        prompter.answer(mrNo);
        EXPECT_FALSE(Dispose(false));
        EXPECT_EQ(prompter.messages(),
                  (QStringList{QStringLiteral("The mail account folder, Nowhere, does not exist.  Do you want "
                                              "Vandor Relay to create it?"),
                               QStringLiteral("The original message was not moved: it stays in its folder, INBOX, "
                                              "marked as answered and read.  Unless you move or delete it in your "
                                              "mail account, the next retrieval brings it into the Inbox again.")}));
        ASSERT_TRUE(locate(QStringLiteral("Order 2")));
        EXPECT_EQ(messageId(), before);
        EXPECT_EQ(Subjects(QStringLiteral("INBOX")).size(), 3);
    }

    // Prompting for a folder that the user cancels: nothing happens.
    prompter.clear();
    Options().cmbAfterReplyingAction = QStringLiteral("2");
    {
        CancellingFolderPicker picker;
        ScopedService installed(&ProgramServices::mailFolderPicker, &picker);
        EXPECT_FALSE(Dispose(false));
        EXPECT_EQ(picker.Asked, 1);
    }
    // A folder chosen in advance is used without asking.
    EXPECT_TRUE(Dispose(false, QStringLiteral("Done")));
    EXPECT_EQ(Subjects(QStringLiteral("Done")), QStringList{QStringLiteral("Order 2")});
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();

    // Delete: marked read first when asked, then into the Trash.
    Options().cmbAfterDeletionAction = QStringLiteral("4");
    Options().MarkAsReadBeforeDelete = true;
    ASSERT_TRUE(locate(QStringLiteral("Order 3")));
    EXPECT_TRUE(Dispose(true));
    read.clear();
    EXPECT_EQ(Subjects(QStringLiteral("Trash"), &read), QStringList{QStringLiteral("Order 3")});
    EXPECT_EQ(read, QStringList{QStringLiteral("Order 3")});
    EXPECT_EQ(Subjects(QStringLiteral("INBOX")), QStringList{QStringLiteral("Order 4")});

    // An original that is gone already is reported, not acted on.
    prompter.clear();
    EXPECT_FALSE(Dispose(true));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(QLatin1String("could not be located")));
}

// An answered original that is not moved, because the user declined to
// create the folder or because the move failed, is still marked answered
// and read where it stays, and the user is told so in one box. Its record
// has left the Inbox (as a sent reply files it in the History): with only
// unread messages retrieved it stays out; otherwise the note says it comes
// back. Yes moves it, marked, as ever.
TEST_F(MailAccountTest, AnOriginalNotMovedIsMarkedWhereItStaysAndTheUserIsTold)
{
    NEED_DOVECOT();
    const QString answered = QStringLiteral("\\Answered");
    const QString seen = QStringLiteral("\\Seen");
    const QString question =
        QStringLiteral("The mail account folder, %1, does not exist.  Do you want Vandor Relay to create it?");
    const QString stays =
        QStringLiteral("The original message was not moved: it stays in its folder, INBOX, marked as answered and read.");
    const QString comesBack = QStringLiteral("  Unless you move or delete it in your mail account, the next retrieval "
                                             "brings it into the Inbox again.");
    const QString failed = QStringLiteral("Vandor Relay was unable to move the current message in your mail account");
    struct Case {
        const char *subject;
        const char *folder;
        ModalResult answer;
        bool unreadOnly;
        bool moved;
        bool back;   // brought into the Inbox again by the next retrieval
    };
    const Case cases[] = {
        {"Order 1", "Erledigt \u00f6", mrNo, true, false, false},
        {"Order 2", "Erledigt \u00f6", mrNo, false, false, true},
        {"Order 3", "Bad*Name", mrYes, true, false, false},
        {"Order 4", "Bad*Name", mrYes, false, false, true},
        {"Order 5", "Erledigt \u00f6", mrYes, true, true, false},
    };
    for (int n = 1; n <= 5; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 5);
    Options().cmbAfterReplyingAction = QStringLiteral("1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject);
        const QString subject = QLatin1String(c.subject);
        const QString folder = QString::fromUtf8(c.folder);
        Options().edtARAMoveProcessed = folder;
        Options().UnreadMessagesOnly = c.unreadOnly;
        ASSERT_TRUE(locate(subject));
        prompter.clear();
        prompter.answer(c.answer);
        EXPECT_EQ(Dispose(false), c.moved);
        const QStringList said = prompter.messages();
        ASSERT_EQ(said.size(), c.moved ? 1 : 2) << said.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(said.first(), question.arg(folder));
        if (!c.moved) {
            const QString note = stays + (c.back ? comesBack : QString());
            if (c.answer == mrNo)
                EXPECT_EQ(said.last(), note);
            else
                EXPECT_TRUE(said.last().startsWith(failed) && said.last().endsWith(QStringLiteral("\r\n\r\n") + note))
                    << said.last().toStdString();
        }
        const QMap<QString, QStringList> marks = Marks(c.moved ? folder : QStringLiteral("INBOX"));
        EXPECT_EQ(marks.value(subject), (QStringList{answered, seen}));

        // The reply filed, the record leaves the Inbox; the next retrieval.
        ASSERT_TRUE(locate(subject));
        dm->tblInbox->Delete();
        prompter.clear();
        RunHiddenRetrieval(true);
        EXPECT_EQ(inboxSubjects().contains(subject), c.back);
        if (c.back) {
            // Brought back (read): its record goes again before the next case.
            ASSERT_TRUE(locate(subject));
            dm->tblInbox->Delete();
        }
    }
    EXPECT_EQ(Subjects(QString::fromUtf8("Erledigt \u00f6")), QStringList{QStringLiteral("Order 5")});
}

// An original the account cannot be reached for (the connection refused,
// as when the user declines the server's new certificate) stays where it
// was, unmarked: after a reply, forward or archive, whose record leaves the
// Inbox, the one error box says so and that the next retrieval brings it
// back, whatever the action; a deleted message's record stays with it, and
// nothing more is said. The next retrieval does bring it back.
TEST_F(MailAccountTest, AnOriginalTheAccountCouldNotBeReachedForIsSaidToComeBack)
{
    NEED_DOVECOT();
    for (int n = 1; n <= 4; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 4);
    Options().edtARAMoveProcessed = QStringLiteral("Done");
    Options().cmbAfterDeletionAction = QStringLiteral("4");
    const ImapServerSettings reachable = Options().ImapServer;
    Options().ImapServer.Port = FreeLocalPort();
    const QString comesBack = QStringLiteral("  Unless you move or delete it in your mail account, the next "
                                             "retrieval brings it into the Inbox again.");
    const struct {
        const char *subject;
        const char *action;
        MessageFate fate;
        QString failed;   // the box's first sentence
        QString note;     // its last paragraph; empty: none
    } cases[] = {
        {"Order 1", "1", MessageFate::Replied,
         QStringLiteral("Vandor Relay was unable to move the current message in your mail account."),
         QStringLiteral("The original message was not moved: it stays in its folder, INBOX.") + comesBack},
        {"Order 2", "4", MessageFate::Archived,
         QStringLiteral("Vandor Relay was unable to delete the current message from your mail account."),
         QStringLiteral("The original message was not deleted: it stays in its folder, INBOX.") + comesBack},
        {"Order 3", "1", MessageFate::Forwarded,
         QStringLiteral("Vandor Relay was unable to move the current message in your mail account."),
         QStringLiteral("The original message was not moved: it stays in its folder, INBOX.") + comesBack},
        {"Order 4", "1", MessageFate::Deleted,
         QStringLiteral("Vandor Relay was unable to delete the current message from your mail account."), QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.subject);
        Options().cmbAfterReplyingAction = QLatin1String(c.action);
        ASSERT_TRUE(locate(QLatin1String(c.subject)));
        prompter.clear();
        EXPECT_EQ(DisposeOfOriginalMessage(*dm->tblInbox, c.fate, QString()), OriginalDisposal::NotDone);
        ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        const QString said = prompter.messages().first();
        EXPECT_TRUE(said.startsWith(c.failed + QStringLiteral("\r\n\r\n"))) << said.toStdString();
        EXPECT_EQ(said.count(c.failed), 1);
        if (c.note.isEmpty())
            EXPECT_FALSE(said.contains(QLatin1String("Unless you move"))) << said.toStdString();
        else
            EXPECT_TRUE(said.endsWith(QStringLiteral("\r\n\r\n") + c.note)) << said.toStdString();
    }
    // The records of the first three have left the Inbox (their messages
    // were filed); all four are back, unread, as the box said.
    Options().ImapServer = reachable;
    EXPECT_EQ(Marks(QStringLiteral("INBOX")).size(), 4);
    for (const char *subject : {"Order 1", "Order 2", "Order 3"}) {
        ASSERT_TRUE(locate(QLatin1String(subject)));
        dm->tblInbox->Delete();
    }
    prompter.clear();
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 4);
}

// The pending folder is needed only for pending messages. An account
// without it (another account than the one it was chosen in) and no message
// pending: the retrieval asks nothing, and goes on as ever (a message gone
// from the account leaves the Inbox). With a message pending, the folder is
// offered to be made; No is no failure, and nothing is removed.
TEST_F(MailAccountTest, AMissingPendingFolderIsAskedAboutOnlyForAPendingMessage)
{
    NEED_DOVECOT();
    for (int n = 1; n <= 3; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    Options().PendingMessageFolder = QStringLiteral("Waiting");
    for (int round = 0; round < 2; ++round) {
        prompter.clear();
        RunHiddenRetrieval(true);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(inboxCount(), 3);
    }
    {
        // Another mail program deletes Order 3.
        ImapStore store;
        store.Open();
        store.Client->Select(QStringLiteral("INBOX"));
        const QList<quint32> uids = store.Client->UidSearch("ALL");
        store.Client->UidStoreFlags({uids.at(2)}, {QStringLiteral("\\Deleted")}, true);
        store.Client->UidExpunge({uids.at(2)});
    }
    RunHiddenRetrieval(true);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(inboxSubjects(), (QStringList{QStringLiteral("Order 1"), QStringLiteral("Order 2")}));

    // Order 1 pending in a folder "Later"; the Options then name another
    // pending folder, "Waiting", which the account lacks: now a retrieval
    // needs it, and asks. No each time: nothing is removed, Order 1 stays
    // pending, and nothing else is said.
    {
        ImapStore store;
        store.Open();
        store.CreateFolder(QString(), QStringLiteral("Later"));
    }
    Options().PendingMessageFolder = QStringLiteral("Later");
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    PendingMessageRecord pending;
    pending.DueDate = 45400.5;
    ASSERT_TRUE(SetMessagePending(pending, true));
    ASSERT_EQ(Subjects(QStringLiteral("Later")), QStringList{QStringLiteral("Order 1")});
    Options().PendingMessageFolder = QStringLiteral("Waiting");
    for (int round = 0; round < 2; ++round) {
        prompter.clear();
        prompter.answer(mrNo);
        RunHiddenRetrieval(true);
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral(
                      "The mail account folder, Waiting, does not exist.  Do you want Vandor Relay to create it?")});
        EXPECT_EQ(inboxSubjects(), (QStringList{QStringLiteral("Order 1"), QStringLiteral("Order 2")}));
        ASSERT_TRUE(locate(QStringLiteral("Order 1")));
        EXPECT_TRUE(dm->IsInboxMessagePending());
    }
}

// An original moved away after an archive or a forward, or to the pending
// folder and back, is read (\Seen) when the user read its record here (opened
// it, or made it pending), as one answered is; an unread one keeps no mark.
// First, middle and last of several alike.
TEST_F(MailAccountTest, OriginalsOfRecordsReadHereMoveRead)
{
    NEED_DOVECOT();
    for (int n = 1; n <= 7; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    {
        ImapStore store;
        store.Open();
        store.CreateFolder(QString(), QStringLiteral("Waiting"));
        store.CreateFolder(QString(), QStringLiteral("Processed"));
    }
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 7);
    const QString seen = QStringLiteral("\\Seen");
    // Order 1 and 6 read; Order 3 pending, read before, Order 2 and 4
    // pending unread; the others unread.
    for (const char *subject : {"Order 1", "Order 6"}) {
        ASSERT_TRUE(locate(QLatin1String(subject)));
        MarkRecordRead();
    }
    Options().PendingMessageFolder = QStringLiteral("Waiting");
    const struct {
        const char *subject;
        bool read;
    } pending[] = {{"Order 3", true}, {"Order 4", false}, {"Order 2", false}};
    for (const auto &p : pending) {
        ASSERT_TRUE(locate(QLatin1String(p.subject)));
        if (p.read)
            MarkRecordRead();
        PendingMessageRecord record;
        record.DueDate = 45400.5;
        ASSERT_TRUE(SetMessagePending(record, true)) << p.subject;
    }
    const QMap<QString, QStringList> waiting = Marks(QStringLiteral("Waiting"));
    EXPECT_EQ(waiting.value(QStringLiteral("Order 3")), QStringList{seen});
    EXPECT_EQ(waiting.value(QStringLiteral("Order 4")), QStringList());
    // Order 4 back from pending: its record is read now, and so is its original.
    ASSERT_TRUE(locate(QStringLiteral("Order 4")));
    ASSERT_TRUE(SetMessagePending(PendingMessageRecord(), false));
    EXPECT_EQ(Marks(QStringLiteral("INBOX")).value(QStringLiteral("Order 4")), QStringList{seen});

    Options().cmbAfterReplyingAction = QStringLiteral("1");
    Options().edtARAMoveProcessed = QStringLiteral("Processed");
    prompter.clear();
    const struct {
        const char *subject;
        MessageFate fate;
        QStringList marks;
    } cases[] = {
        {"Order 1", MessageFate::Archived, {seen}},
        {"Order 2", MessageFate::Archived, {seen}},
        {"Order 3", MessageFate::Archived, {seen}},
        {"Order 5", MessageFate::Forwarded, {}},
        {"Order 6", MessageFate::Forwarded, {seen}},
        {"Order 7", MessageFate::Archived, {}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(locate(QLatin1String(c.subject)));
        EXPECT_EQ(DisposeOfOriginalMessage(*dm->tblInbox, c.fate, QString()), OriginalDisposal::Done) << c.subject;
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    const QMap<QString, QStringList> processed = Marks(QStringLiteral("Processed"));
    for (const auto &c : cases) {
        ASSERT_TRUE(processed.contains(QLatin1String(c.subject))) << c.subject;
        EXPECT_EQ(processed.value(QLatin1String(c.subject)), c.marks) << c.subject;
    }
}

// An original deleted on the mail account (after a reply, or with the
// message) goes to the account's Trash, which is made when the account has
// none; nothing is expunged.
TEST_F(MailAccountTest, DeletedOriginalGoesToTheTrashWhichIsMadeWhenMissing)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    ASSERT_TRUE(StartServer(false));
    for (int n = 1; n <= 3; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    const auto folders = [this] {
        ImapStore store;
        store.Open();
        QStringList names;
        for (const ImapMailbox &box : store.Folders())
            names << box.Name;
        names.sort();
        return names;
    };
    ASSERT_EQ(folders(), (QStringList{QStringLiteral("Drafts"), QStringLiteral("INBOX"), QStringLiteral("Sent")}));
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 3);
    services.log.clear();

    // A reply whose original is to be deleted.
    Options().cmbAfterReplyingAction = QStringLiteral("4");
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_TRUE(Dispose(false));
    EXPECT_EQ(Subjects(QStringLiteral("Trash")), QStringList{QStringLiteral("Order 1")});
    EXPECT_EQ(Subjects(QStringLiteral("INBOX")), (QStringList{QStringLiteral("Order 2"), QStringLiteral("Order 3")}));
    // A deleted message: into the same Trash.
    Options().cmbAfterDeletionAction = QStringLiteral("4");
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_TRUE(Dispose(true));
    EXPECT_EQ(Subjects(QStringLiteral("Trash")), (QStringList{QStringLiteral("Order 1"), QStringLiteral("Order 2")}));
    EXPECT_EQ(Subjects(QStringLiteral("INBOX")), QStringList{QStringLiteral("Order 3")});
    EXPECT_EQ(folders(), (QStringList{QStringLiteral("Drafts"), QStringLiteral("INBOX"), QStringLiteral("Sent"),
                                      QStringLiteral("Trash")}));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(services.logContains(QStringLiteral("EXPUNGE")));
    EXPECT_TRUE(services.logContains(QStringLiteral("CREATE")));
}

// The folders the program makes in the account are subscribed, as another
// mail program sees them: one made with "New Folder..." with the account's
// own node selected (at the top) and one under it, and the Trash made for a
// deleted original.
TEST_F(MailAccountTest, FoldersTheProgramMakesAreSubscribed)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    ASSERT_TRUE(StartServer(false));
    dovecot->Deliver(OrderMessage(1, false));
    const QStringList before = SubscribedFolders();

    {
        MailFolderPickerDialog picker;   // the Options' account
        picker.lblHeading->setText(QStringLiteral("Select a mail account folder"));
        picker.show();
        picker.tmrLoadFoldersTimer();
        QTreeWidget *tree = picker.trvOutlookFolders;
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        tree->setCurrentItem(tree->topLevelItem(0));
        prompter.answerText(QStringLiteral("Projects"));
        picker.btnNewFolder->click();
        EXPECT_EQ(picker.SelectedFolder(), QStringLiteral("Projects"));
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->parent(), tree->topLevelItem(0)) << "at the top of the account";
        KeepScreenshot(&picker, QStringLiteral("m2-folder-picker-new-top-folder"));
        prompter.answerText(QStringLiteral("2024"));
        picker.btnNewFolder->click();
        EXPECT_EQ(picker.SelectedFolder(), QStringLiteral("Projects/2024"));
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        picker.reject();
    }

    RunHiddenRetrieval(true);
    Options().cmbAfterReplyingAction = QStringLiteral("4");
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_TRUE(Dispose(false));
    EXPECT_EQ(Subjects(QStringLiteral("Trash")), QStringList{QStringLiteral("Order 1")});

    QStringList expected = before + QStringList{QStringLiteral("Projects"), QStringLiteral("Projects/2024"),
                                                QStringLiteral("Trash")};
    expected.sort();
    EXPECT_EQ(SubscribedFolders(), expected);
}

// An original the program moves away carries what became of it, as every
// other mail program then shows it: answered and read after a reply, read
// when the user opened it here, as it was otherwise or when the Options say
// to leave the marks alone. The folder to move to, missing in the account,
// is named and offered to be created first.
TEST_F(MailAccountTest, OriginalsGoMarkedAsWhatBecameOfThem)
{
    NEED_DOVECOT();
    struct Case {
        const char *subject;
        MessageFate fate;
        bool opened;
        const char *folder;
        QStringList marks;
    };
    const QString answered = QStringLiteral("\\Answered");
    const QString seen = QStringLiteral("\\Seen");
    const Case cases[] = {
        {"Order 1", MessageFate::Replied, false, "Processed", {answered, seen}},
        {"Order 2", MessageFate::Archived, true, "Processed", {seen}},
        {"Order 3", MessageFate::Forwarded, false, "Processed", {}},
        {"Order 4", MessageFate::Deleted, true, "Trash", {seen}},
        {"Order 5", MessageFate::Deleted, false, "Trash", {}},
        {"Order 6", MessageFate::Replied, true, "Processed", {answered, seen}},
    };
    for (int n = 1; n <= 6; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 6);
    Options().cmbAfterReplyingAction = QStringLiteral("1");
    Options().edtARAMoveProcessed = QStringLiteral("Processed");
    Options().cmbAfterDeletionAction = QStringLiteral("4");
    prompter.clear();
    prompter.answer(mrYes);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subject);
        ASSERT_TRUE(locate(QLatin1String(c.subject)));
        if (c.opened)
            MarkRecordRead();
        EXPECT_EQ(DisposeOfOriginalMessage(*dm->tblInbox, c.fate, QString()), OriginalDisposal::Done);
    }
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral(
                  "The mail account folder, Processed, does not exist.  Do you want Vandor Relay to create it?")});
    const QMap<QString, QStringList> processed = Marks(QStringLiteral("Processed"));
    const QMap<QString, QStringList> trash = Marks(QStringLiteral("Trash"));
    for (const Case &c : cases) {
        const auto &folder = QLatin1String(c.folder) == QLatin1String("Trash") ? trash : processed;
        ASSERT_TRUE(folder.contains(QLatin1String(c.subject))) << c.subject;
        EXPECT_EQ(folder.value(QLatin1String(c.subject)), c.marks) << c.subject;
    }
    EXPECT_TRUE(Subjects(QStringLiteral("INBOX")).isEmpty());
}

// The user name of the account changes from alice to carol (whose account
// has neither a Pending folder nor a Processed one). The next retrieval
// tells it first and keeps alice's records, the pending one included, as
// the program's own copies; carol's account has no Pending folder, and as
// nothing of hers is pending, no retrieval asks for it or fails for it. An alice copy is deleted without touching
// any account; a carol message answered goes, marked, to a Processed folder
// made on the user's word. A record whose original is no longer in the
// account stays when it is deleted, until a retrieval finds it gone.
TEST_F(MailAccountTest, AChangeOfAccountKeepsTheOldRecordsAsTheUserSays)
{
    NEED_DOVECOT();
    dovecot->Deliver(OrderMessage(1, false));
    dovecot->Deliver(OrderMessage(2, false));
    dovecot->Deliver(OrderMessage(3, false), dovecot->SecondUserName());
    dovecot->Deliver(OrderMessage(4, false), dovecot->SecondUserName());
    {
        ImapStore store;
        store.Open();
        store.CreateFolder(QString(), QStringLiteral("Pending"));
    }
    Options().PendingMessageFolder = QStringLiteral("Pending");
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxSubjects(), (QStringList{QStringLiteral("Order 1"), QStringLiteral("Order 2")}));
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    PendingMessageRecord pending;
    pending.DueDate = 45400.5;
    pending.Comments = QStringLiteral("call back");
    ASSERT_TRUE(SetMessagePending(pending, true));
    const ImapServerSettings alice = Options().ImapServer;
    ASSERT_EQ(Marks(QStringLiteral("Pending")).keys(), QStringList{QStringLiteral("Order 2")});

    Options().ImapServer.UserName = dovecot->SecondUserName();
    prompter.clear();
    prompter.answer(mrYes);   // alice's records stay, as copies
    RunHiddenRetrieval(true);
    ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(prompter.messages().first().startsWith(QStringLiteral(
        "You are changing the mail account Vandor Relay retrieves your messages from:\r\n\r\nOld: the IMAP account "
        "alice on 127.0.0.1, port %1\r\nNew: the IMAP account carol on 127.0.0.1, port %1\r\n\r\nYour Inbox holds 2 "
        "messages of the IMAP account alice on 127.0.0.1, port %1 (1 of them pending).").arg(dovecot->ImapsPort())))
        << prompter.messages().first().toStdString();
    EXPECT_EQ(inboxSubjects(), (QStringList{QStringLiteral("Order 1"), QStringLiteral("Order 2"),
                                            QStringLiteral("Order 3"), QStringLiteral("Order 4")}));
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_EQ(messageId(), QString());
    EXPECT_TRUE(dm->IsInboxMessagePending());
    EXPECT_EQ(field("PendingComments"), QStringLiteral("call back"));
    ASSERT_TRUE(locate(QStringLiteral("Order 3")));
    ImapEntryId carols;
    ASSERT_TRUE(ImapEntryId::Parse(messageId(), carols));
    {
        ImapStore store;
        store.Open();
        EXPECT_TRUE(store.FindFolder(QStringLiteral("Pending")).isEmpty()) << "not made in carol's account";
    }

    // The next retrieval asks nothing and keeps the copies.
    prompter.clear();
    RunHiddenRetrieval(true);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(inboxCount(), 4);
    // A copy leaves pending and comes back without moving anything.
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_TRUE(SetMessagePending(PendingMessageRecord(), false));
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_TRUE(SetMessagePending(pending, true));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_EQ(messageId(), QString());
    EXPECT_TRUE(dm->IsInboxMessagePending());

    // An alice copy goes without a word to any account.
    Options().cmbAfterDeletionAction = QStringLiteral("4");
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_TRUE(DeleteMessage(dm->tblInbox));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(locate(QStringLiteral("Order 1")));
    EXPECT_TRUE(Marks(QStringLiteral("INBOX"), &alice).contains(QStringLiteral("Order 1")));
    EXPECT_TRUE(Subjects(QStringLiteral("Trash")).isEmpty());

    // A reply to a carol message: the original moves to a Processed folder
    // made on the user's word, answered and read.
    Options().cmbAfterReplyingAction = QStringLiteral("1");
    Options().edtARAMoveProcessed = QStringLiteral("Processed");
    ASSERT_TRUE(locate(QStringLiteral("Order 3")));
    prompter.answer(mrYes);
    EXPECT_EQ(DisposeOfOriginalMessage(*dm->tblInbox, MessageFate::Replied, QString()), OriginalDisposal::Done);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral(
                  "The mail account folder, Processed, does not exist.  Do you want Vandor Relay to create it?")});
    EXPECT_EQ(Marks(QStringLiteral("Processed")),
              (QMap<QString, QStringList>{{QStringLiteral("Order 3"), {QStringLiteral("\\Answered"), QStringLiteral("\\Seen")}}}));

    // Order 4 is deleted by another mail program: deleting its record here
    // says the original could not be found, and the record stays ...
    {
        ImapStore store;
        store.Open();
        store.Client->Select(QStringLiteral("INBOX"));
        const QList<quint32> uids = store.Client->UidSearch("ALL");
        ASSERT_EQ(uids.size(), 1);
        store.Client->UidStoreFlags(uids, {QStringLiteral("\\Deleted")}, true);
        store.Client->UidExpunge(uids);
    }
    prompter.clear();
    ASSERT_TRUE(locate(QStringLiteral("Order 4")));
    EXPECT_FALSE(DeleteMessage(dm->tblInbox));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(QLatin1String("could not be located")))
        << prompter.messages().first().toStdString();
    EXPECT_TRUE(locate(QStringLiteral("Order 4")));
    // ... until a retrieval finds its message gone.
    prompter.clear();
    RunHiddenRetrieval(true);
    EXPECT_FALSE(locate(QStringLiteral("Order 4")));
    EXPECT_TRUE(locate(QStringLiteral("Order 2")));
}

// Back on the IMAP account the user left keeping its records: its kept
// copies, the pending one (whose message waits in the Pending folder) too,
// are their messages' records again, with their Index, pending state and
// comments; nothing is stored a second time.
TEST_F(MailAccountTest, AReturnToAnImapAccountTakesBackItsKeptCopies)
{
    NEED_DOVECOT();
    for (int n = 1; n <= 3; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    dovecot->Deliver(OrderMessage(4, false), dovecot->SecondUserName());
    {
        ImapStore store;
        store.Open();
        store.CreateFolder(QString(), QStringLiteral("Pending"));
    }
    Options().PendingMessageFolder = QStringLiteral("Pending");
    RunHiddenRetrieval(true);
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    PendingMessageRecord pending;
    pending.DueDate = 45400.5;
    pending.Comments = QStringLiteral("call back");
    ASSERT_TRUE(SetMessagePending(pending, true));
    ASSERT_EQ(Marks(QStringLiteral("Pending")).keys(), QStringList{QStringLiteral("Order 2")});
    // Index and subject of each record, and its entry ID.
    const auto records = [this] {
        QStringList out;
        for (const QVariantList &row :
             dm->DBVdr().Select(QStringLiteral("SELECT \"Index\", Subject FROM Inbox ORDER BY \"Index\"")).rows)
            out << row.value(0).toString() + QLatin1Char('|') + row.value(1).toString();
        return out;
    };
    const auto entryIds = [this] {
        QStringList out;
        for (int n = 1; n <= 3; ++n)
            out << (locate(QStringLiteral("Order %1").arg(n)) ? messageId() : QStringLiteral("missing"));
        return out;
    };
    const QStringList before = records();
    const QStringList ids = entryIds();
    ASSERT_EQ(before.size(), 3);
    const ImapServerSettings alice = Options().ImapServer;

    Options().ImapServer.UserName = dovecot->SecondUserName();
    prompter.clear();
    prompter.answer(mrYes);   // alice's records stay, as copies
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 4);
    ASSERT_EQ(entryIds(), (QStringList{QString(), QString(), QString()}));

    Options().ImapServer = alice;
    prompter.clear();
    prompter.answer(mrYes);   // carol's record stays, as a copy
    RunHiddenRetrieval(true);
    EXPECT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(inboxCount(), 4);
    QStringList after;
    for (const QString &record : records())
        if (!record.endsWith(QStringLiteral("|Order 4")))
            after << record;
    EXPECT_EQ(after, before);
    const QStringList back = entryIds();
    for (int n = 0; n < 3; ++n) {
        ImapEntryId id;
        EXPECT_TRUE(ImapEntryId::Parse(back.at(n), id)) << n << ": " << back.at(n).toStdString();
    }
    EXPECT_EQ(back.at(0), ids.at(0));
    EXPECT_EQ(back.at(2), ids.at(2));
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_TRUE(dm->IsInboxMessagePending());
    EXPECT_EQ(field("PendingComments"), QStringLiteral("call back"));
    EXPECT_EQ(Marks(QStringLiteral("Pending")).keys(), QStringList{QStringLiteral("Order 2")});
}

TEST_F(MailAccountTest, PendingMessagesMoveToThePendingFolderAndBack)
{
    NEED_DOVECOT();
    dovecot->Deliver(OrderMessage(1, false));
    {
        ImapStore store;
        store.Open();
        store.CreateFolder(QString(), QStringLiteral("Pending"));
    }
    Options().PendingMessageFolder = QStringLiteral("Pending");
    RunHiddenRetrieval(true);
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    PendingMessageRecord pending;
    pending.DueDate = 80000.0;
    pending.Flag = 1;
    ASSERT_TRUE(SetMessagePending(pending, true));
    EXPECT_EQ(Subjects(QStringLiteral("Pending")), QStringList{QStringLiteral("Order 1")});
    EXPECT_TRUE(Subjects(QStringLiteral("INBOX")).isEmpty());

    // Found again in the pending folder's pass: still one record, pending.
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 1);
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_TRUE(dm->IsInboxMessagePending());

    ASSERT_TRUE(SetMessagePending(pending, false));
    EXPECT_EQ(Subjects(QStringLiteral("INBOX")), QStringList{QStringLiteral("Order 1")});
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 1);
}

// On the IMAP account as in the Maildir: a record whose message is still in
// the folder survives retrievals run from a view that hides it, pending (with
// its due date) or opened here (read in the account too), with "only unread"
// on and off.
TEST_F(MailAccountTest, ImapRecordsHiddenByTheViewFilterAreKeptAsTheyAre)
{
    NEED_DOVECOT();
    for (int n = 1; n <= 3; ++n)
        dovecot->Deliver(OrderMessage(n, false));
    const SerialDateTime due = 46000.5;
    const QString keys = QStringLiteral("SELECT group_concat(\"Index\") FROM (SELECT \"Index\" FROM Inbox "
                                        "WHERE Subject<>'Order 4' ORDER BY \"Index\")");
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 3);
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    PendingMessageRecord pending;
    pending.DueDate = due;
    ASSERT_TRUE(SetMessagePending(pending, true));
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    MarkRecordRead();
    ASSERT_TRUE(MarkOriginalMessage(messageId(), true));
    const QString before = dm->DBVdr().SelectValue(keys).toString();
    dovecot->Deliver(OrderMessage(4, false));

    for (const bool unreadOnly : {false, true}) {
        Options().UnreadMessagesOnly = unreadOnly;
        for (const bool pendingView : {false, true}) {
            SCOPED_TRACE(std::string(pendingView ? "Pending view" : "Inbox view") + (unreadOnly ? ", only unread" : ""));
            if (pendingView)
                dm->SetPendingOnlyFilter(false);
            else
                dm->SetInboxViewFilter(0, true);
            RunHiddenRetrieval(true);
            EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(dm->DBVdr().SelectValue(keys).toString(), before);
            EXPECT_EQ(inboxCount(), 4);
            dm->tblInbox->SetFiltered(false);
            ASSERT_TRUE(locate(QStringLiteral("Order 1")));
            EXPECT_TRUE(dm->IsInboxMessagePending());
            EXPECT_EQ(dm->tblInbox->FieldByName(QStringLiteral("PendingDueDate")).AsDateTime(), due);
            ASSERT_TRUE(locate(QStringLiteral("Order 2")));
            EXPECT_EQ(intField("Status"), 1);
        }
    }
}

// Each record a retrieval stores notes the account it came from, on every
// road, and keeps it as a copy; so a later change of account counts the
// records of the account it leaves, not the copies kept from an earlier one.
TEST_F(MailAccountTest, EachRetrievedRecordNotesItsAccountAndAChangeCountsOnlyThose)
{
    NEED_DOVECOT();
    Pop3Client::SetDefaultAdditionalCaCertificates(dovecot->Certificate());
    const auto trustNoMore = qScopeGuard([] { Pop3Client::SetDefaultAdditionalCaCertificates({}); });
    dovecot->Deliver(OrderMessage(1, false));
    dovecot->Deliver(OrderMessage(2, false));
    dovecot->Deliver(OrderMessage(3, false), dovecot->SecondUserName());
    const auto accounts = [this] {
        QMap<QString, QString> out;
        for (const QVariantList &row :
             dm->DBVdr().Select(QStringLiteral("SELECT Subject, Account FROM Inbox")).rows)
            out.insert(row.value(0).toString(), row.value(1).toString());
        return out;
    };
    RunHiddenRetrieval(true);
    const QString alice = Options().InboxAccount;
    EXPECT_EQ(alice, QStringLiteral("imap:") + dovecot->UserName() + QStringLiteral("@127.0.0.1:") +
                         QString::number(dovecot->ImapsPort()));
    EXPECT_EQ(accounts(), (QMap<QString, QString>{{QStringLiteral("Order 1"), alice}, {QStringLiteral("Order 2"), alice}}));

    // The second user's POP3 account: alice's records stay, as copies.
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), dovecot->SecondUserName(),
                                                dovecot->Password(), true, dovecot->Pop3sPort());
    prompter.clear();
    prompter.answer(mrYes);
    RunHiddenRetrieval(true);
    ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    const QString carol = Options().InboxAccount;
    EXPECT_EQ(carol, QStringLiteral("pop3:") + dovecot->SecondUserName() + QStringLiteral("@127.0.0.1:") +
                         QString::number(dovecot->Pop3sPort()));
    EXPECT_EQ(accounts(), (QMap<QString, QString>{{QStringLiteral("Order 1"), alice},
                                                  {QStringLiteral("Order 2"), alice},
                                                  {QStringLiteral("Order 3"), carol}}));

    // Back to alice's IMAP account: the question names the POP3 account and
    // counts its one message, not the two kept from alice.
    LiveSettings back = Options();
    back.RetrieveMethod = RetrievalMethod::ImapAccount;
    prompter.clear();
    prompter.answer(mrCancel);
    EXPECT_FALSE(ConfirmMailAccountChange(back, AccountChangeMoment::OptionsOK));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("The 1 message retrieved from the POP3 account ") +
                                                     dovecot->SecondUserName() +
                                                     QStringLiteral(" on 127.0.0.1, port ") +
                                                     QString::number(dovecot->Pop3sPort()) +
                                                     QStringLiteral(" stays in your Inbox")))
        << prompter.messages().first().toStdString();
}

// The pending folder the Options name is missing in the account. With
// nothing pending, a retrieval does not ask for it: the Inbox folder's
// messages come in and nothing is shown. Moving a message to Pending offers
// to make it; No leaves the message where it is, Yes makes the folder and
// moves it there, with no word after it.
TEST_F(MailAccountTest, AMissingPendingFolderIsMadeOnYesAndLeftAloneOnNo)
{
    NEED_DOVECOT();
    dovecot->Deliver(OrderMessage(1, false));
    dovecot->Deliver(OrderMessage(2, false));
    Options().PendingMessageFolder = QStringLiteral("Pending");
    const QStringList question{
        QStringLiteral("The mail account folder, Pending, does not exist.  Do you want Vandor Relay to create it?")};
    const auto hasPending = [] {
        ImapStore store;
        store.Open();
        return !store.FindFolder(QStringLiteral("Pending")).isEmpty();
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        prompter.clear();
        RunHiddenRetrieval(true);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(inboxSubjects(), (QStringList{QStringLiteral("Order 1"), QStringLiteral("Order 2")}));
        EXPECT_FALSE(hasPending());
    }
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    const QString inInbox = messageId();
    PendingMessageRecord pending;
    pending.DueDate = 80000.0;
    // No: the original stays in the Inbox, and so does its message, not
    // pending (the next retrieval would take a pending state away from a
    // message found in the Inbox), as the user is told once.
    prompter.clear();
    prompter.answer(mrNo);
    EXPECT_FALSE(SetMessagePending(pending, true));
    EXPECT_EQ(prompter.messages(),
              question + QStringList{QStringLiteral("The message was not moved to Pending: its original could not be "
                                                    "moved to the mail account folder, Pending.")});
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_EQ(messageId(), inInbox);
    EXPECT_FALSE(dm->IsInboxMessagePending());
    EXPECT_EQ(dm->tblInbox->FieldByName(QStringLiteral("PendingDueDate")).AsFloat(), 0.0);
    EXPECT_EQ(Subjects(QStringLiteral("INBOX")).size(), 2);

    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    prompter.clear();
    prompter.answer(mrYes);
    EXPECT_TRUE(SetMessagePending(pending, true));
    EXPECT_EQ(prompter.messages(), question);
    EXPECT_TRUE(hasPending());
    EXPECT_EQ(Subjects(QStringLiteral("Pending")), QStringList{QStringLiteral("Order 1")});
    prompter.clear();
    RunHiddenRetrieval(true);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(inboxCount(), 2);
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_TRUE(dm->IsInboxMessagePending());
}

// Sending through the mail account goes out through the account's own
// outgoing server (never the SMTP method's), and a copy goes to its Sent
// folder. A send the account cannot make says what is missing.
TEST_F(MailAccountTest, SendingThroughTheAccountUsesItsOutgoingServerAndFilesACopyInSent)
{
    NEED_DOVECOT();
    SmtpAcceptor outgoing;
    SmtpAcceptor smtpMethod;
    Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
    Options().SmtpServer.Port = smtpMethod.server.serverPort();
    Options().SmtpServer.UseSSL = false;
    Options().SmtpServer.UseAuth = false;
    CreateMailSendModule();
    ASSERT_TRUE(theSendingModule->MailAccountSendHandler);
    OutgoingMessage message = MakePlainOutgoingMessage(QStringLiteral("Your order"), QStringLiteral("It is on its way."), false);
    message.Threading = ThreadOfThreeMessages();
    const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("help@shop.example"), QStringLiteral("Shop"));
    const auto send = [&] {
        return theSendingModule->SendMessage({QStringLiteral("ann@example.com")}, {}, {}, message, {}, sender, false,
                                       smMailAccount, false);
    };

    // No outgoing server: nothing is sent, and the error says what is missing.
    Options().ImapServer.Outgoing.Server.clear();
    EXPECT_FALSE(send());
    EXPECT_EQ(theSendingModule->LastError, QStringLiteral("No outgoing (SMTP) server is set for your mail account "
                                                    "(Tools>Options, Sending, Settings...)."));
    const ImapServerSettings account = Options().ImapServer;
    Options().ImapServer.Server.clear();
    EXPECT_FALSE(send());
    EXPECT_EQ(theSendingModule->LastError,
              QStringLiteral("No IMAP server is set for your mail account (Tools>Options, Inbox)."));
    Options().ImapServer = account;
    EXPECT_TRUE(smtpMethod.messages.isEmpty());
    EXPECT_TRUE(Subjects(QStringLiteral("Sent")).isEmpty());

    Options().ImapServer.Outgoing.Server = QStringLiteral("127.0.0.1");
    Options().ImapServer.Outgoing.Port = outgoing.server.serverPort();
    Options().ImapServer.Outgoing.UseSSL = false;
    Options().ImapServer.Outgoing.UseAuth = false;
    ASSERT_TRUE(send()) << theSendingModule->LastError.toStdString();
    ASSERT_EQ(outgoing.messages.size(), 1);
    EXPECT_TRUE(smtpMethod.messages.isEmpty());
    QStringList read;
    EXPECT_EQ(Subjects(QStringLiteral("Sent"), &read), QStringList{QStringLiteral("Your order")});
    EXPECT_EQ(read, QStringList{QStringLiteral("Your order")});
    // The reply as sent and as filed in Sent: the same message, threaded.
    {
        ImapStore store;
        store.Open();
        store.Client->Select(QStringLiteral("Sent"));
        const QList<ImapFetched> filed = store.Client->UidFetch(store.Client->UidSearch("ALL"), "(UID BODY.PEEK[HEADER])");
        ASSERT_EQ(filed.size(), 1);
        const QByteArray &sentBytes = outgoing.messages.first();
        EXPECT_FALSE(HeaderField(sentBytes, "Message-ID").isEmpty());
        for (const QByteArray &bytes : {sentBytes, filed.first().Header}) {
            EXPECT_EQ(HeaderField(bytes, "From"), QByteArray("Shop <help@shop.example>"));
            EXPECT_EQ(HeaderField(bytes, "To"), QByteArray("ann@example.com"));
            EXPECT_EQ(HeaderField(bytes, "Message-ID"), HeaderField(sentBytes, "Message-ID"));
            const WireThreading wire = ThreadingOnTheWire(bytes);
            EXPECT_EQ(wire.inReplyTo, message.Threading.InReplyTo);
            EXPECT_EQ(wire.references, message.Threading.References.join(QLatin1Char(' ')));
        }
    }

    // A server that files sent mail itself gets no copy from us.
    Options().ImapServer.ServerFilesSent = true;
    ASSERT_TRUE(send());
    EXPECT_EQ(outgoing.messages.size(), 2);
    EXPECT_EQ(Subjects(QStringLiteral("Sent")).size(), 1);

    // A send the outgoing server refuses files nothing.
    Options().ImapServer.ServerFilesSent = false;
    Options().ImapServer.Outgoing.Port = FreeLocalPort();
    EXPECT_FALSE(send());
    EXPECT_TRUE(theSendingModule->LastError.contains(QString::number(Options().ImapServer.Outgoing.Port)))
        << theSendingModule->LastError.toStdString();
    EXPECT_EQ(Subjects(QStringLiteral("Sent")).size(), 1);
    EXPECT_TRUE(smtpMethod.messages.isEmpty());
    FreeMailSendModule();
}

namespace {

// "Delete any messages from the mail account that Vandor Relay sends": no
// copy of a sent message stays in the Sent folder. Without the server's own
// filing none is filed; a server that files sent mail itself has its copy
// moved to the Trash, like every deleted message (never expunged), and the
// other messages of Sent stay.
TEST_F(MailAccountTest, MessagesSentThroughTheAccountKeepNoCopyInSentWhenTheUserAsks)
{
    NEED_DOVECOT();
    SmtpAcceptor outgoing;
    Options().ImapServer.Outgoing.Server = QStringLiteral("127.0.0.1");
    Options().ImapServer.Outgoing.Port = outgoing.server.serverPort();
    Options().ImapServer.Outgoing.UseSSL = false;
    Options().ImapServer.Outgoing.UseAuth = false;
    Options().OutlookDeleteMessageAfterSend = true;
    CreateMailSendModule();
    const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("help@shop.example"), QStringLiteral("Shop"));
    const auto send = [&](const QString &subject) {
        const OutgoingMessage message = MakePlainOutgoingMessage(subject, QStringLiteral("It is on its way."), false);
        return theSendingModule->SendMessage({QStringLiteral("ann@example.com")}, {}, {}, message, {}, sender, false,
                                       smMailAccount, false);
    };
    {
        ImapStore store;
        store.Open();
        store.FileSentMessage("From: help@shop.example\r\nSubject: Sent by hand\r\nMessage-ID: <hand@shop.example>\r\n"
                              "\r\nHello\r\n");
    }

    ASSERT_TRUE(send(QStringLiteral("Not filed"))) << theSendingModule->LastError.toStdString();
    EXPECT_EQ(outgoing.messages.size(), 1);
    EXPECT_EQ(Subjects(QStringLiteral("Sent")), QStringList{QStringLiteral("Sent by hand")});

    // The server files what it sends, as the message is accepted.
    Options().ImapServer.ServerFilesSent = true;
    outgoing.OnMessage = [](const QByteArray &message) {
        ImapStore store;
        store.Open();
        store.FileSentMessage(message);
    };
    ASSERT_TRUE(send(QStringLiteral("Filed by the server"))) << theSendingModule->LastError.toStdString();
    EXPECT_EQ(outgoing.messages.size(), 2);
    EXPECT_EQ(Subjects(QStringLiteral("Sent")), QStringList{QStringLiteral("Sent by hand")});
    EXPECT_EQ(Subjects(QStringLiteral("Trash")), QStringList{QStringLiteral("Filed by the server")});

    // A copy that cannot be found is told; the message has gone all the same.
    outgoing.OnMessage = nullptr;
    Options().AlwaysShowSendingErrors = false;
    ASSERT_TRUE(send(QStringLiteral("Not filed by the server")));
    EXPECT_TRUE(services.logContains(QStringLiteral("its copy in your Sent folder could not be deleted: it was not "
                                                    "found there")));
    EXPECT_EQ(Subjects(QStringLiteral("Sent")), QStringList{QStringLiteral("Sent by hand")});

    // Without the switch the copy is filed as before.
    Options().OutlookDeleteMessageAfterSend = false;
    Options().ImapServer.ServerFilesSent = false;
    ASSERT_TRUE(send(QStringLiteral("Filed")));
    EXPECT_EQ(Subjects(QStringLiteral("Sent")), (QStringList{QStringLiteral("Filed"), QStringLiteral("Sent by hand")}));
    FreeMailSendModule();
}

// The copy the server filed is searched for once, and that one is moved.
TEST_F(MailAccountTest, TheServersCopyOfASentMessageIsFoundOnceAndMovedToTheTrash)
{
    SmtpAcceptor outgoing;
    ScriptedImapServer server;
    server.Reply = [](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        const QList<QByteArray> words = command.split(' ');
        const QByteArray name = words.value(0).toUpper();
        const QByteArray sub = words.value(1).toUpper();
        if (name == "LIST")
            return {"* LIST (\\HasNoChildren) \"/\" INBOX\r\n* LIST (\\HasNoChildren \\Sent) \"/\" Sent\r\n"
                    "* LIST (\\HasNoChildren \\Trash) \"/\" Trash\r\n" +
                    tag + " OK done\r\n"};
        if (name == "SELECT")
            return {"* 3 EXISTS\r\n* OK [UIDVALIDITY 9] ok\r\n" + tag + " OK [READ-WRITE] done\r\n"};
        if (name == "UID" && sub == "SEARCH")
            return {"* SEARCH 12\r\n" + tag + " OK done\r\n"};
        if (name == "CAPABILITY")
            return {"* CAPABILITY IMAP4rev1 AUTH=PLAIN UIDPLUS MOVE\r\n" + tag + " OK done\r\n"};
        return ScriptedImapServer::Ok(tag);
    };
    server.ServeAccount(Options().ImapServer);
    Options().ImapServer.Outgoing.Server = QStringLiteral("127.0.0.1");
    Options().ImapServer.Outgoing.Port = outgoing.server.serverPort();
    Options().ImapServer.Outgoing.UseSSL = false;
    Options().ImapServer.Outgoing.UseAuth = false;
    Options().ImapServer.ServerFilesSent = true;
    Options().OutlookDeleteMessageAfterSend = true;
    CreateMailSendModule();
    const OutgoingMessage message = MakePlainOutgoingMessage(QStringLiteral("S"), QStringLiteral("B"), false);
    ASSERT_TRUE(theSendingModule->SendMessage({QStringLiteral("ann@example.com")}, {}, {}, message, {},
                                              MakeSmtpAddress(QStringLiteral("help@shop.example"), QString()), false,
                                              smMailAccount, false))
        << theSendingModule->LastError.toStdString();
    EXPECT_TRUE(services.logContains(QStringLiteral("The server's copy in the Sent folder moved to the Trash")));
    QList<QByteArray> searches;
    QList<QByteArray> moves;
    for (const QByteArray &command : std::as_const(server.Commands)) {
        if (command.contains("UID SEARCH"))
            searches << command;
        if (command.contains("UID MOVE"))
            moves << command;
    }
    ASSERT_EQ(searches.size(), 1) << searches.join('\n').constData();
    EXPECT_TRUE(searches.first().contains("HEADER Message-ID")) << searches.first().constData();
    ASSERT_EQ(moves.size(), 1) << server.Commands.join('\n').constData();
    EXPECT_TRUE(moves.first().endsWith("UID MOVE 12 \"Trash\"")) << moves.first().constData();
    FreeMailSendModule();
}

} // namespace

// ---- the local Maildir ------------------------------------------------------------------------------

void WriteMaildirMessage(const QString &root, const QString &sub, const QString &name, const QByteArray &data)
{
    WriteTestFile(root + QLatin1Char('/') + sub + QLatin1Char('/') + name, data);
}

// The messages of a Maildir as "new/name" and "cur/name".
QStringList MaildirFiles(const QString &folder)
{
    QStringList names;
    for (const char *sub : {"new", "cur"})
        for (const QString &name : QDir(folder + QLatin1Char('/') + QLatin1String(sub)).entryList(QDir::Files))
            names << QLatin1String(sub) + QLatin1Char('/') + name;
    return names;
}

// The Maildir pass reads the messages and leaves them as they were (new,
// unread, flagged); deleting an original moves it to the Maildir's Trash.
TEST_F(MailAccountTest, MaildirPassLeavesTheMessagesAsTheyWereAndDeletesIntoItsTrash)
{
    const QString root = dir.path() + QStringLiteral("/Maildir");
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    WriteMaildirMessage(root, QStringLiteral("new"), QStringLiteral("1700000001.M1P1.host"), OrderMessage(1));
    WriteMaildirMessage(root, QStringLiteral("cur"), QStringLiteral("1700000002.M2P1.host:2,S"), OrderMessage(2, false));
    WriteMaildirMessage(root, QStringLiteral("cur"), QStringLiteral("1700000003.M3P1.host:2,ST"), OrderMessage(3, false));
    WriteMaildirMessage(root, QStringLiteral("cur"), QStringLiteral("1700000004.M4P1.host:2,F"), OrderMessage(4, false));
    const QStringList before = MaildirFiles(root);
    Options().MaildirPath = root;
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;

    for (const bool unreadOnly : {true, false}) {
        SCOPED_TRACE(unreadOnly);
        Options().UnreadMessagesOnly = unreadOnly;
        RunHiddenRetrieval(true);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        // Read: nothing in the Maildir changed (no message moved to cur/ nor
        // marked read, also when only unread ones are read).
        EXPECT_EQ(MaildirFiles(root), before);
        // Only unread: the message read in the mail program is left out.
        if (unreadOnly) {
            EXPECT_EQ(inboxSubjects(), (QStringList{QStringLiteral("Order 1"), QStringLiteral("Order 4")}));
        }
    }
    // The one the mail program marked for deletion is not read.
    EXPECT_EQ(inboxSubjects(),
              (QStringList{QStringLiteral("Order 1"), QStringLiteral("Order 2"), QStringLiteral("Order 4")}));
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_EQ(messageId(), MaildirEntryId(QStringLiteral("1700000001.M1P1.host")));
    EXPECT_EQ(storedAttachments(), QStringList{QStringLiteral("order1.txt")});
    EXPECT_EQ(intField("Status"), 0);
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_EQ(intField("Status"), 1);

    // Deleting an original (whatever the action) moves it to the Trash, made
    // now, with its flags: an answered one marked answered and read, a
    // deleted one that was never opened as it was.
    const QString trash = root + QStringLiteral("/.Trash");
    EXPECT_FALSE(QFileInfo::exists(trash));
    Options().cmbAfterReplyingAction = QStringLiteral("4");
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_TRUE(Dispose(false));
    Options().cmbAfterDeletionAction = QStringLiteral("4");
    ASSERT_TRUE(locate(QStringLiteral("Order 4")));
    EXPECT_TRUE(Dispose(true));
    EXPECT_EQ(MaildirFiles(root), (QStringList{QStringLiteral("cur/1700000002.M2P1.host:2,S"),
                                        QStringLiteral("cur/1700000003.M3P1.host:2,ST")}));
    EXPECT_EQ(MaildirFiles(trash), (QStringList{QStringLiteral("cur/1700000001.M1P1.host:2,RS"),
                                         QStringLiteral("cur/1700000004.M4P1.host:2,F")}));
    EXPECT_TRUE(QDir(trash + QStringLiteral("/tmp")).exists());
    QFile trashed(trash + QStringLiteral("/cur/1700000001.M1P1.host:2,RS"));
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), OrderMessage(1));
    // A message of the same name in the Trash already, with other flags or
    // the same, keeps its file, and the newcomer gets a name of its own.
    const MaildirStore store(root);
    for (const char *flags : {"", ":2,F"}) {
        WriteMaildirMessage(root, *flags ? QStringLiteral("cur") : QStringLiteral("new"),
                            QStringLiteral("1700000004.M4P1.host") + QLatin1String(flags), OrderMessage(5, false));
        MaildirMessage again;
        ASSERT_TRUE(store.Find(QStringLiteral("1700000004.M4P1.host"), again));
        store.Delete(again);
    }
    EXPECT_EQ(MaildirFiles(trash), (QStringList{QStringLiteral("cur/1700000001.M1P1.host:2,RS"),
                                         QStringLiteral("cur/1700000004.M4P1.host.2:2,"),
                                         QStringLiteral("cur/1700000004.M4P1.host.3:2,F"),
                                         QStringLiteral("cur/1700000004.M4P1.host:2,F")}));
    // Gone already: said so.
    prompter.clear();
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_FALSE(Dispose(false));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("Vandor Relay was unable to delete the current message from your email software")));

    // The sweep drops the records whose messages went.
    Options().UnreadMessagesOnly = false;
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("Order 2")});

    // No Maildir (any more): the pass fails, says so, and removes nothing.
    ASSERT_TRUE(QDir().rename(root, root + QStringLiteral(".gone")));
    prompter.clear();
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 1);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("An error was encountered accessing your Mail Software: ")));
}

// Mark as Read and Mark as Unread reach the Maildir as they reach the IMAP
// account: the "S" in the message's name, in cur/, its other flags kept. A
// deleted original goes to the Trash read when the user opened it here, as
// it was when the Options say to leave its marks alone.
TEST_F(MailAccountTest, MaildirMarksFollowTheCommandsAndWhatBecameOfTheMessage)
{
    const QString root = dir.path() + QStringLiteral("/Maildir");
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    WriteMaildirMessage(root, QStringLiteral("new"), QStringLiteral("1700000001.M1P1.host"), OrderMessage(1, false));
    WriteMaildirMessage(root, QStringLiteral("cur"), QStringLiteral("1700000002.M2P1.host:2,F"), OrderMessage(2, false));
    WriteMaildirMessage(root, QStringLiteral("cur"), QStringLiteral("1700000003.M3P1.host:2,S"), OrderMessage(3, false));
    Options().MaildirPath = root;
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    RunHiddenRetrieval(true);
    ASSERT_EQ(inboxCount(), 3);
    const QString one = MaildirEntryId(QStringLiteral("1700000001.M1P1.host"));
    const QString two = MaildirEntryId(QStringLiteral("1700000002.M2P1.host"));
    const QString three = MaildirEntryId(QStringLiteral("1700000003.M3P1.host"));

    const struct {
        QString id;
        bool read;
        QStringList after;
    } marks[] = {
        {one, true, {"cur/1700000001.M1P1.host:2,S", "cur/1700000002.M2P1.host:2,F", "cur/1700000003.M3P1.host:2,S"}},
        {two, true, {"cur/1700000001.M1P1.host:2,S", "cur/1700000002.M2P1.host:2,FS", "cur/1700000003.M3P1.host:2,S"}},
        {three, false, {"cur/1700000001.M1P1.host:2,S", "cur/1700000002.M2P1.host:2,FS", "cur/1700000003.M3P1.host:2,"}},
        {two, false, {"cur/1700000001.M1P1.host:2,S", "cur/1700000002.M2P1.host:2,F", "cur/1700000003.M3P1.host:2,"}},
        {two, false, {"cur/1700000001.M1P1.host:2,S", "cur/1700000002.M2P1.host:2,F", "cur/1700000003.M3P1.host:2,"}},
    };
    for (const auto &m : marks) {
        EXPECT_TRUE(MarkOriginalMessage(m.id, m.read)) << m.id.toStdString();
        EXPECT_EQ(MaildirFiles(root), m.after) << m.id.toStdString();
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    // The messages are the same ones to the next retrieval.
    RunHiddenRetrieval(true);
    EXPECT_EQ(inboxCount(), 3);
    ASSERT_TRUE(locate(QStringLiteral("Order 1")));
    EXPECT_EQ(intField("Status"), 1);
    // A message that is gone: said so.
    EXPECT_FALSE(MarkOriginalMessage(MaildirEntryId(QStringLiteral("1700000009.M9P1.host")), true));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Vandor Relay was unable to mark the current message in your email software "
                                         "as read\r\n\r\nIt may no longer be available")});

    // Deleted: read when opened here, as they were when the marks are left.
    Options().cmbAfterDeletionAction = QStringLiteral("4");
    const QString trash = root + QStringLiteral("/.Trash");
    const struct {
        const char *subject;
        bool opened;
    } deleted[] = {{"Order 2", true}, {"Order 3", true}, {"Order 1", false}};
    for (const auto &d : deleted) {
        ASSERT_TRUE(locate(QLatin1String(d.subject)));
        if (d.opened)
            MarkRecordRead();
        EXPECT_TRUE(DeleteMessage(dm->tblInbox)) << d.subject;
    }
    EXPECT_EQ(MaildirFiles(trash), (QStringList{QStringLiteral("cur/1700000001.M1P1.host:2,S"),
                                         QStringLiteral("cur/1700000002.M2P1.host:2,FS"),
                                         QStringLiteral("cur/1700000003.M3P1.host:2,S")}));
    EXPECT_EQ(inboxCount(), 0);
}

// A record whose message is still in the Maildir survives every retrieval,
// whatever the Inbox table shows meanwhile: the views filter it (the Inbox
// view hides pending messages, the Pending view shows only them, processing
// may show only unread ones), and a record the filter hides is still found.
// Pending state, due date and read state are kept; first, middle and last
// record alike. With "only unread" on, a record opened here (which marked its
// message read) or pending stays as well; one still unread here whose
// message was read in another mail program goes, and new read messages are
// left out.
TEST_F(MailAccountTest, MaildirRecordsHiddenByTheViewFilterAreKeptAsTheyAre)
{
    const QString root = dir.path() + QStringLiteral("/Maildir");
    Options().MaildirPath = root;
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    const struct {
        const char *name;
        std::function<void()> filter;
    } views[] = {
        {"Inbox view", [this] { dm->SetInboxViewFilter(0, true); }},
        {"Pending view", [this] { dm->SetPendingOnlyFilter(false); }},
        {"unread only", [this] { dm->SetInboxViewFilter(0, false); }},
        {"no filter", [this] { dm->tblInbox->SetFiltered(false); }},
        // The user turns to the Pending view while the pass reads.
        {"Pending view chosen during the pass",
         [this] {
             dm->tblInbox->SetFiltered(false);
             QTimer::singleShot(0, dm.get(), [this] { dm->SetPendingOnlyFilter(false); });
         }},
    };
    const SerialDateTime due = 46000.5;
    for (const bool unreadOnly : {false, true}) {
        for (const auto &view : views) {
            SCOPED_TRACE(std::string(view.name) + (unreadOnly ? ", only unread" : ""));
            QDir(root).removeRecursively();
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
            dm->tblInbox->SetFiltered(false);
            dm->tblInbox->Refresh();
            for (const char *sub : {"cur", "new", "tmp"})
                QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
            for (int n = 1; n <= 3; ++n)
                WriteMaildirMessage(root, QStringLiteral("new"), QStringLiteral("170000000%1.M%1P1.host").arg(n),
                                    OrderMessage(n, false));
            Options().UnreadMessagesOnly = unreadOnly;
            RunHiddenRetrieval(true);
            ASSERT_EQ(inboxCount(), 3);
            // First: pending with a due date; middle: opened, so read here
            // and in the Maildir; last: untouched.
            ASSERT_TRUE(locate(QStringLiteral("Order 1")));
            PendingMessageRecord pending;
            pending.DueDate = due;
            ASSERT_TRUE(SetMessagePending(pending, true));
            ASSERT_TRUE(locate(QStringLiteral("Order 2")));
            MarkRecordRead();
            ASSERT_TRUE(MarkOriginalMessage(MaildirEntryId(QStringLiteral("1700000002.M2P1.host")), true));
            const QString keys = QStringLiteral("SELECT group_concat(\"Index\") FROM (SELECT \"Index\" FROM Inbox ORDER BY \"Index\")");
            const QString before = dm->DBVdr().SelectValue(keys).toString();

            // A new message comes, and two retrievals run from the view.
            WriteMaildirMessage(root, QStringLiteral("new"), QStringLiteral("1700000004.M4P1.host"),
                                OrderMessage(4, false));
            for (int run = 1; run <= 2; ++run) {
                SCOPED_TRACE(run);
                view.filter();
                const QString filter = dm->tblInbox->Filter();
                const bool filtered = dm->tblInbox->Filtered();
                RunHiddenRetrieval(true);
                // The view shows what it showed.
                if (filtered) {
                    EXPECT_TRUE(dm->tblInbox->Filtered());
                    EXPECT_EQ(dm->tblInbox->Filter(), filter);
                }
                EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
                EXPECT_EQ(dm->DBVdr()
                              .SelectValue(QStringLiteral("SELECT group_concat(\"Index\") FROM (SELECT \"Index\" FROM Inbox "
                                                          "WHERE Subject<>'Order 4' ORDER BY \"Index\")"))
                              .toString(),
                          before);
                EXPECT_EQ(dm->DBVdr()
                              .SelectValue(QStringLiteral("SELECT group_concat(Subject) FROM "
                                                          "(SELECT Subject FROM Inbox ORDER BY Subject)"))
                              .toString(),
                          QStringLiteral("Order 1,Order 2,Order 3,Order 4"));
                dm->tblInbox->SetFiltered(false);
                ASSERT_TRUE(locate(QStringLiteral("Order 1")));
                EXPECT_TRUE(dm->IsInboxMessagePending());
                EXPECT_EQ(dm->tblInbox->FieldByName(QStringLiteral("PendingDueDate")).AsDateTime(), due);
                ASSERT_TRUE(locate(QStringLiteral("Order 2")));
                EXPECT_EQ(intField("Status"), 1);
                ASSERT_TRUE(locate(QStringLiteral("Order 3")));
                EXPECT_EQ(intField("Status"), 0);
            }
            // The last one read in another mail program while still unread
            // here: with only unread messages its record goes, as the first
            // two's stay; else it is kept, read.
            MaildirMessage last;
            const MaildirStore store(root);
            ASSERT_TRUE(store.Find(QStringLiteral("1700000003.M3P1.host"), last));
            store.SetFlags(last, QStringLiteral("S"), QString());
            view.filter();
            RunHiddenRetrieval(true);
            dm->tblInbox->SetFiltered(false);
            EXPECT_EQ(locate(QStringLiteral("Order 3")), !unreadOnly);
            if (!unreadOnly) {
                EXPECT_EQ(intField("Status"), 1);
            }
            EXPECT_TRUE(locate(QStringLiteral("Order 1")));
            EXPECT_TRUE(locate(QStringLiteral("Order 2")));
        }
    }
}

// A message the mail program flagged ("F" in its Maildir name) gets the
// program's follow-up flag, the one a click on the Flag column gives
// (the Options' default flag, red without one); the others get none.
TEST_F(MailAccountTest, MaildirFlaggedMessagesShowTheProgramsFlag)
{
    const QString root = dir.path() + QStringLiteral("/Maildir");
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    struct Case {
        const char *file;
        int order;
        bool flagged;
    };
    const Case cases[] = {
        {"new/1700000001.M1P1.host", 1, false},      {"cur/1700000002.M2P1.host:2,", 2, false},
        {"cur/1700000003.M3P1.host:2,S", 3, false},  {"cur/1700000004.M4P1.host:2,F", 4, true},
        {"cur/1700000005.M5P1.host:2,FS", 5, true},  {"cur/1700000006.M6P1.host:2,FRS", 6, true},
    };
    for (const Case &c : cases)
        WriteTestFile(root + QLatin1Char('/') + QLatin1String(c.file), OrderMessage(c.order, false));
    Options().MaildirPath = root;
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    for (const int defaultFlag : {-1, 3}) {
        SCOPED_TRACE(defaultFlag);
        Options().PendingMessageDefaultGlyph = defaultFlag;
        RunHiddenRetrieval(true);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        for (const Case &c : cases) {
            ASSERT_TRUE(locate(QStringLiteral("Order %1").arg(c.order))) << c.file;
            EXPECT_EQ(intField("Flag"), c.flagged ? (defaultFlag > 0 ? defaultFlag : 1) : 0) << c.file;
        }
        // The next run starts from an empty Inbox: another Maildir, whose
        // change removes the records of this one, as the user says.
        Options().MaildirPath = dir.path() + QStringLiteral("/empty");
        for (const char *sub : {"cur", "new", "tmp"})
            QDir().mkpath(Options().MaildirPath + QLatin1Char('/') + QLatin1String(sub));
        prompter.answer(mrNo);
        RunHiddenRetrieval(true);
        ASSERT_EQ(inboxCount(), 0);
        Options().MaildirPath = root;
        prompter.clear();
    }
}

// Back on a Maildir the user left keeping its records: each kept copy of
// that Maildir is its message's record again (same record, pending state,
// due date and comments kept, its entry ID back), not stored a second time.
// A kept copy of another Maildir with the same Message-ID stays a copy.
TEST_F(MailAccountTest, KeptCopiesAreTheirMessagesRecordsAgainWhenTheUserComesBack)
{
    const auto makeMaildir = [this](const QString &name) {
        const QString root = dir.path() + QLatin1Char('/') + name;
        for (const char *sub : {"cur", "new", "tmp"})
            QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
        return root;
    };
    const QString other = makeMaildir(QStringLiteral("other"));
    const QString home = makeMaildir(QStringLiteral("home"));
    const QString empty = makeMaildir(QStringLiteral("empty"));
    WriteMaildirMessage(other, QStringLiteral("new"), QStringLiteral("1700000009.M9P1.host"), OrderMessage(1, false));
    for (int n = 1; n <= 3; ++n)
        WriteMaildirMessage(home, QStringLiteral("new"), QStringLiteral("170000000%1.M%1P1.host").arg(n),
                            OrderMessage(n, false));
    // Index, subject, entry ID and account of each record.
    const auto records = [this] {
        QStringList out;
        for (const QVariantList &row :
             dm->DBVdr().Select(QStringLiteral("SELECT \"Index\", Subject, MessageID, Account FROM Inbox "
                                               "ORDER BY \"Index\""))
                 .rows)
            out << QStringList{row.value(0).toString(), row.value(1).toString(), row.value(2).toString(),
                               row.value(3).toString()}
                       .join(QLatin1Char('|'));
        return out;
    };
    const auto switchTo = [this](const QString &root, std::optional<ModalResult> answer) {
        Options().MaildirPath = root;
        prompter.clear();
        if (answer)
            prompter.answer(*answer);
        RunHiddenRetrieval(true);
        EXPECT_EQ(prompter.messages().size(), answer ? 1 : 0)
            << prompter.messages().join(QLatin1Char('\n')).toStdString();
    };
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    switchTo(other, std::nullopt);
    const QString otherKey = Options().InboxAccount;
    switchTo(home, mrYes);   // the other Maildir's record stays, as a copy
    const QString homeKey = Options().InboxAccount;
    ASSERT_NE(homeKey, otherKey);
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    PendingMessageRecord pending;
    pending.DueDate = 45400.5;
    pending.Comments = QStringLiteral("call back");
    ASSERT_TRUE(SetMessagePending(pending, true));
    const QStringList before = records();
    ASSERT_EQ(before.size(), 4);

    switchTo(empty, mrYes);   // home's records stay, as copies
    ASSERT_EQ(inboxCount(), 4);
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_EQ(messageId(), QString());
    switchTo(home, std::nullopt);   // the empty Maildir brought nothing to ask about

    EXPECT_EQ(records(), before);
    EXPECT_TRUE(records().first().endsWith(QStringLiteral("|Order 1||") + otherKey)) << records().first().toStdString();
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(before.at(n).endsWith(QStringLiteral("|Order %1|").arg(n) +
                                          MaildirEntryId(QStringLiteral("170000000%1.M%1P1.host").arg(n)) +
                                          QLatin1Char('|') + homeKey))
            << before.at(n).toStdString();
    ASSERT_TRUE(locate(QStringLiteral("Order 2")));
    EXPECT_EQ(messageId(), MaildirEntryId(QStringLiteral("1700000002.M2P1.host")));
    EXPECT_TRUE(dm->IsInboxMessagePending());
    EXPECT_EQ(field("PendingComments"), QStringLiteral("call back"));
    EXPECT_DOUBLE_EQ(dm->tblInbox->FieldByName(QStringLiteral("PendingDueDate")).AsDateTime(), pending.DueDate);
}

// ---- crashes during a pass --------------------------------------------------------------------------

// The program's debug log, with a step run at each line: where a test takes
// the files as a crash at that moment would leave them.
class SteppingAppServices : public TestAppServices {
public:
    using TestAppServices::TestAppServices;
    std::function<void(const QString &Routine, const QString &Text)> OnLog;
    void AddToDebugLog(const QString &text, const QString &routine) override
    {
        TestAppServices::AddToDebugLog(text, routine);
        if (OnLog)
            OnLog(routine, text);
    }
};

// Copies the folder From (files and folders) to To, which must not exist.
bool CopyTree(const QString &From, const QString &To)
{
    if (!QDir().mkpath(To))
        return false;
    const QDir from(From);
    for (const QFileInfo &info : from.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = To + QLatin1Char('/') + info.fileName();
        if (info.isDir() ? !CopyTree(info.filePath(), target) : !QFile::copy(info.filePath(), target))
            return false;
    }
    return true;
}

// The IMAP and Maildir passes store in groups. A crash before any message
// of a pass leaves the database and the source as they are at that moment:
// the pass after it ends with every message stored once and none lost, also
// when only unread messages are read.
TEST_F(MailAccountTest, ACrashDuringAnImapOrMaildirPassLosesNothingAndStoresNothingTwice)
{
    const int total = 5;
    QList<QByteArray> messages;
    QStringList subjects;
    for (int n = 1; n <= total; ++n) {
        messages << OrderMessage(n, n % 2 == 0);
        subjects << QStringLiteral("Order %1").arg(n);
    }
    RetrievalRun::SetStoreGroup(2, 60000);
    const QString maildir = dir.path() + QStringLiteral("/Maildir");
    const QString image = dir.path() + QStringLiteral("/image/");
    ScriptedImapServer server;
    server.Reply = [&messages](const QByteArray &tag, const QByteArray &command) {
        return ServeMailbox(messages, tag, command);
    };

    for (const bool imap : {true, false}) {
        SCOPED_TRACE(imap ? "IMAP" : "Maildir");
        // The line of the debug log before each message is read.
        const QString routine = imap ? QStringLiteral("ProcessOLE") : QStringLiteral("RetrieveSMAPIMessages");
        const QString before = imap ? QStringLiteral("Process Message #") : QStringLiteral("Do Progress: ");
        if (imap) {
            Options().RetrieveMethod = RetrievalMethod::ImapAccount;
            server.ServeAccount(Options().ImapServer);
        } else {
            Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
            Options().MaildirPath = maildir;
            Options().UnreadMessagesOnly = true;
        }
        for (int crashAt = 0; crashAt <= total; ++crashAt) {
            SCOPED_TRACE(crashAt);
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
            QDir(image).removeRecursively();
            QDir(maildir).removeRecursively();
            for (const char *sub : {"cur", "new", "tmp"})
                QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub));
            for (int n = 1; n <= total; ++n)
                WriteMaildirMessage(maildir, QStringLiteral("new"), QStringLiteral("17000000%1.M%1P1.host").arg(n),
                                    messages.at(n - 1));

            // The pass that crashes before reading message crashAt + 1 (or
            // after its end).
            bool taken = false;
            int seen = 0;
            auto takeImage = [&] {
                taken = CopyTree(maildir, image + QStringLiteral("Maildir")) && takeDatabaseImage(image);
            };
            {
                SteppingAppServices stepping(dir.path() + QStringLiteral("/settings/"));
                stepping.OnLog = [&](const QString &r, const QString &text) {
                    if (r == routine && text.startsWith(before) && seen++ == crashAt)
                        takeImage();
                };
                RunHiddenRetrieval(true);
            }
            if (crashAt == total) {
                ASSERT_FALSE(taken);
                EXPECT_EQ(inboxSubjects(), subjects);
                continue;
            }
            ASSERT_TRUE(taken);

            // The restart from the files of the crash.
            reopenFromImage(image);
            ASSERT_FALSE(HasFatalFailure());
            ASSERT_TRUE(QDir(maildir).removeRecursively());
            ASSERT_TRUE(CopyTree(image + QStringLiteral("Maildir"), maildir));
            const QStringList kept = inboxSubjects();
            // Stored in groups of two: before the third message, the first two.
            EXPECT_EQ(kept.size(), crashAt / 2 * 2);
            const qint64 last = dm->DBVdr().SelectValue(QStringLiteral("SELECT max(\"Index\") FROM Inbox"), {}, 0).toLongLong();
            RunHiddenRetrieval(true);

            // What the crash kept and what the next pass added are every
            // message once. (Unread only, the pass drops the records of the
            // messages read before it, as it does without a crash.)
            QStringList added;
            for (const QVariantList &row :
                 dm->DBVdr().Select(QStringLiteral("SELECT Subject FROM Inbox WHERE \"Index\" > ?"), {last}).rows)
                added << row.value(0).toString();
            QStringList all = kept + added;
            all.sort();
            EXPECT_EQ(all, subjects) << "kept: " << kept.join(QLatin1Char(',')).toStdString();
            EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
            prompter.clear();
        }
    }
}

// The folders the program makes in the account (one of the user's, the
// Trash, Sent) are made where the user's own folders are (after the
// personal namespace's prefix, with its delimiter) and subscribed to, so
// that mail programs showing subscribed folders only show them; the exact
// commands on the wire.
TEST(MailStoreFolders, MadeWhereTheUsersFoldersAreAndSubscribed)
{
    const QByteArray inboxOnly = "* LIST (\\HasChildren) \".\" INBOX\r\n"
                                 "* LIST (\\HasNoChildren) \".\" INBOX.Orders\r\n";
    struct Case {
        const char *name;
        bool withNamespace;
        QByteArray subscribeReply;   // "OK" or "NO"
        std::function<QString(ImapStore &)> act;
        QString made;                // empty: refused
        QList<QByteArray> wire;
    };
    const Case cases[] = {
        {"at the top, beside the Inbox", false, "OK",
         [](ImapStore &s) { return s.CreateFolder(QString(), QStringLiteral("Archive")); }, QStringLiteral("Archive"),
         {"LIST \"\" \"*\"", "CREATE \"Archive\"", "SUBSCRIBE \"Archive\""}},
        {"at the top of the personal namespace", true, "OK",
         [](ImapStore &s) { return s.CreateFolder(QString(), QStringLiteral("Archive")); },
         QStringLiteral("INBOX.Archive"),
         {"NAMESPACE", "CREATE \"INBOX.Archive\"", "SUBSCRIBE \"INBOX.Archive\""}},
        {"a name holding the delimiter", true, "OK",
         [](ImapStore &s) { return s.CreateFolder(QString(), QStringLiteral("Old.Mail")); }, QString(),
         {"NAMESPACE"}},
        {"under a folder", true, "OK",
         [](ImapStore &s) { return s.CreateFolder(QStringLiteral("INBOX.Orders"), QStringLiteral("2024")); },
         QStringLiteral("INBOX.Orders.2024"),
         {"LIST \"\" \"*\"", "CREATE \"INBOX.Orders.2024\"", "SUBSCRIBE \"INBOX.Orders.2024\""}},
        {"a refused subscription keeps the folder", false, "NO",
         [](ImapStore &s) { return s.CreateFolder(QString(), QStringLiteral("Archive")); }, QStringLiteral("Archive"),
         {"LIST \"\" \"*\"", "CREATE \"Archive\"", "SUBSCRIBE \"Archive\""}},
        {"the Trash made when missing", true, "OK", [](ImapStore &s) { return s.TrashFolder(); },
         QStringLiteral("INBOX.Trash"),
         {"LIST \"\" \"*\"", "NAMESPACE", "CREATE \"INBOX.Trash\"", "SUBSCRIBE \"INBOX.Trash\""}},
        {"Sent made when missing", false, "OK",
         [](ImapStore &s) {
             s.FileSentMessage("Subject: x\r\n\r\nx\r\n");
             return QStringLiteral("filed");
         },
         QStringLiteral("filed"), {"LIST \"\" \"*\"", "CREATE \"Sent\"", "SUBSCRIBE \"Sent\"", "APPEND \"Sent\""}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedImapServer server;
        const QByteArray capabilities =
            QByteArray("IMAP4rev1 AUTH=PLAIN SASL-IR UIDPLUS MOVE") + (c.withNamespace ? " NAMESPACE" : "");
        server.Greeting = "* OK [CAPABILITY " + capabilities + "] ready\r\n";
        server.Reply = [&](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
            const QByteArray name = command.split(' ').value(0).toUpper();
            if (name == "CAPABILITY")
                return {"* CAPABILITY " + capabilities + "\r\n" + tag + " OK done\r\n"};
            if (name == "LIST")
                return {inboxOnly + tag + " OK done\r\n"};
            if (name == "NAMESPACE")
                return {"* NAMESPACE ((\"INBOX.\" \".\")) NIL NIL\r\n" + tag + " OK done\r\n"};
            if (name == "SUBSCRIBE")
                return {tag + ' ' + c.subscribeReply + " done\r\n"};
            return ScriptedImapServer::Ok(tag);
        };
        ImapServerSettings account;
        server.ServeAccount(account);
        ImapStore store;
        store.Open(account);
        QString made;
        try {
            made = c.act(store);
        } catch (const EImapError &e) {
            EXPECT_EQ(e.kind(), EImapError::ServerRefused) << e.message().toStdString();
        }
        store.Close();
        EXPECT_EQ(made, c.made);
        QList<QByteArray> wire;
        for (const QByteArray &line : std::as_const(server.Commands)) {
            const QByteArray command = line.mid(line.indexOf(' ') + 1);
            const QByteArray name = command.split(' ').value(0).toUpper();
            if (name == "LIST" || name == "NAMESPACE" || name == "CREATE" || name == "SUBSCRIBE")
                wire << command;
            else if (name == "APPEND")
                wire << command.left(command.indexOf(" ("));
        }
        // Read as text, one command a line.
        const auto text = [](const QList<QByteArray> &commands) { return commands.join('\n').toStdString(); };
        EXPECT_EQ(text(wire), text(c.wire));
    }
}

TEST(MailStoreIds, EntryIdsRoundTripAndRefuseForgeries)
{
    ImapEntryId id{QStringLiteral("Orders/2024 \u00e4/x"), 77, 12, QStringLiteral("a/b%c@example.com")};
    ImapEntryId back;
    ASSERT_TRUE(ImapEntryId::Parse(id.ToString(), back));
    EXPECT_EQ(back.Mailbox, id.Mailbox);
    EXPECT_EQ(back.UidValidity, 77u);
    EXPECT_EQ(back.Uid, 12u);
    EXPECT_EQ(back.MessageId, id.MessageId);
    for (const char *bad : {"", "imap/", "imap/0/1/INBOX/", "imap/1/0/INBOX/", "imap/1/2//x", "imap/1/2/INBOX",
                            "imap/99999999999/2/INBOX/x", "imap/-1/2/INBOX/x", "maildir/x"})
        EXPECT_FALSE(ImapEntryId::Parse(QString::fromLatin1(bad), back)) << bad;
    QString unique;
    EXPECT_TRUE(ParseMaildirEntryId(QStringLiteral("maildir/1700.M1.host"), unique));
    for (const char *bad : {"maildir/", "maildir/../x", "maildir/a/b", "imap/1/2/INBOX/x"})
        EXPECT_FALSE(ParseMaildirEntryId(QString::fromLatin1(bad), unique)) << bad;

    EXPECT_EQ(HeaderMessageId("Subject: x\r\nMessage-ID:\r\n <abc@host>\r\n"), QStringLiteral("abc@host"));
    EXPECT_EQ(HeaderMessageId("message-id: <a\"b c@h>\r\n"), QStringLiteral("a\"bc@h"));
    EXPECT_EQ(HeaderMessageId("Subject: none\r\n"), QString());
}

// The folder for an original is asked for only when the messages come from
// the mail account; no other source keeps an original that could move.
TEST(OriginalMessageFolder, AskedOnlyForMessagesOfTheMailAccount)
{
    struct Picker : IMailFolderPicker {
        int asked = 0;
        bool SelectFolder(const QString &, QString &FolderText, bool) override
        {
            ++asked;
            FolderText = QStringLiteral("Done");
            return true;
        }
        bool SelectAccountFolder(const QString &Heading, QString &FolderText, bool AllowInbox,
                                 const ImapServerSettings &) override
        {
            return SelectFolder(Heading, FolderText, AllowInbox);
        }
    } picker;
    ScopedService installed(&ProgramServices::mailFolderPicker, &picker);
    const LiveSettings saved = Options();
    struct Case {
        RetrievalMethod method;
        const char *folder;
    } cases[] = {{RetrievalMethod::ImapAccount, "Done"}, {RetrievalMethod::Pop3, ""}, {RetrievalMethod::LocalMaildir, ""}, {RetrievalMethod::NeverSet, ""}};
    int expectedAsks = 0;
    for (const Case &c : cases) {
        Options().RetrieveMethod = c.method;
        EXPECT_EQ(SelectOriginalMessageMoveFolder(), QString::fromLatin1(c.folder)) << StoredRetrievalMethod(c.method);
        expectedAsks += c.method == RetrievalMethod::ImapAccount ? 1 : 0;
        EXPECT_EQ(picker.asked, expectedAsks) << StoredRetrievalMethod(c.method);
    }
    Options() = saved;
}

} // namespace
