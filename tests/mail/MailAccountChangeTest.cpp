// A change of the account the Inbox's messages come from: which changes are
// one, what the user is told, and what becomes of the old account's records
// for each answer. No window: the questions go to the scripted prompter.

#include "DataModuleFixture.h"
#include "MailTestServers.h"
#include "RetrievalTestUtil.h"
#include "data/FieldNames.h"
#include "data/MessageRecords.h"
#include "data/TableHelpers.h"
#include "mail/MailAccountChange.h"
#include "mail/MailStore.h"
#include "mail/RetrievalRun.h"
#include "platform/ImapClient.h"
#include "platform/Table.h"
#include "settings/LiveSettings.h"
#include "shared/MailRecords.h"

#include <QScopeGuard>

#include <functional>

namespace {

LiveSettings ImapAccount(const QString &User, const QString &Server = QStringLiteral("mail.example.com"))
{
    LiveSettings s;
    s.RetrieveMethod = RetrievalMethod::ImapAccount;
    s.ImapServer.Server = Server;
    s.ImapServer.UserName = User;
    s.ImapServer.Password = QStringLiteral("secret");
    return s;
}

LiveSettings OnPort(LiveSettings s, int Port, bool UseSSL)
{
    s.ImapServer.Port = Port;
    s.ImapServer.UseSSL = UseSSL;
    return s;
}

LiveSettings PopAccount(const QString &User)
{
    LiveSettings s;
    s.RetrieveMethod = RetrievalMethod::Pop3;
    s.PopServer.Server = QStringLiteral("pop.example.com");
    s.PopServer.UserName = User;
    return s;
}

LiveSettings MaildirAccount(const QString &Path)
{
    LiveSettings s;
    s.RetrieveMethod = RetrievalMethod::LocalMaildir;
    s.MaildirPath = Path;
    return s;
}

class MailAccountChangeTest : public DataModuleFixture {
protected:
    // An Inbox record; Status 3 is pending, with a due date and a comment.
    void AddRecord(const QString &Subject, const QString &Id, int Status = 0, const QString &Account = QString())
    {
        Table &t = *dm->tblInbox;
        t.Append();
        t.FieldByName(FieldNames::Message::Subject).SetAsString(Subject);
        t.FieldByName(FieldNames::Inbox::MessageID).SetAsString(Id);
        t.FieldByName(FieldNames::Inbox::Status).SetAsInteger(Status);
        t.FieldByName(FieldNames::Inbox::Account).SetAsString(Account);
        if (Status == 3) {
            t.FieldByName(FieldNames::Inbox::PendingDueDate).SetAsDateTime(45400.5);
            t.FieldByName(FieldNames::Inbox::PendingComments).SetAsString(QStringLiteral("call back"));
        }
        t.Post();
    }

    // Two records of an IMAP account (one pending), one of a Maildir, a
    // POP3 message and the welcome message.
    void AddRecordsOfEveryKind()
    {
        AddRecord(QStringLiteral("imap one"), QStringLiteral("imap/7/1/INBOX/one%40example.com"));
        AddRecord(QStringLiteral("imap pending"), QStringLiteral("imap/9/4/Pending/two%40example.com"), 3);
        AddRecord(QStringLiteral("maildir one"), QStringLiteral("maildir/1700000001.M1P1.host"));
        AddRecord(QStringLiteral("pop one"), QString(), 0, MailAccountKey(PopAccount(QStringLiteral("bob"))));
        AddRecord(WelcomeMessageSubject, QString());
    }

    // Subject -> MessageID of every Inbox record.
    QMap<QString, QString> Records()
    {
        QMap<QString, QString> out;
        const SqlResult rows = dm->DBVdr().Select(QStringLiteral("SELECT Subject, MessageID FROM Inbox"));
        for (const QVariantList &row : rows.rows)
            out.insert(row.value(0).toString(), row.value(1).toString());
        return out;
    }

    // Settings that have retrieved from Old and now name New.
    LiveSettings Changed(const LiveSettings &Old, LiveSettings New)
    {
        New.InboxAccount = MailAccountKey(Old);
        return New;
    }
};

TEST(MailAccountKeyTest, WhatMakesAnotherAccount)
{
    const LiveSettings alice = ImapAccount(QStringLiteral("alice"));
    const QString root = MaildirStore::RootFor(QString());
    struct Case {
        const char *name;
        LiveSettings settings;
        bool another;
    };
    const auto with = [](LiveSettings s, const std::function<void(LiveSettings &)> &change) {
        change(s);
        return s;
    };
    const Case cases[] = {
        {"the same", alice, false},
        {"the server's case", ImapAccount(QStringLiteral("alice"), QStringLiteral("Mail.Example.COM ")), false},
        // The security toggled on the port in use is the same server.
        {"security and password on the same port",
         with(alice,
              [](LiveSettings &s) {
                  s.ImapServer.UseSSL = false;
                  s.ImapServer.UseStartTLS = true;
                  s.ImapServer.Password = QStringLiteral("other");
              }),
         false},
        {"no port with TLS, the TLS port", with(alice, [](LiveSettings &s) { s.ImapServer.Port = 0; }), false},
        {"another port", with(alice, [](LiveSettings &s) { s.ImapServer.Port = 26313; }), true},
        {"another port, TLS off",
         with(alice,
              [](LiveSettings &s) {
                  s.ImapServer.Port = 143;
                  s.ImapServer.UseSSL = false;
              }),
         true},
        {"no port without TLS, the plain port",
         with(alice,
              [](LiveSettings &s) {
                  s.ImapServer.Port = 0;
                  s.ImapServer.UseSSL = false;
              }),
         true},
        {"another user name", ImapAccount(QStringLiteral("carol")), true},
        {"the user name's case", ImapAccount(QStringLiteral("Alice")), true},
        {"another server", ImapAccount(QStringLiteral("alice"), QStringLiteral("imap.example.org")), true},
        {"a POP3 account of the same names",
         with(PopAccount(QStringLiteral("alice")),
              [](LiveSettings &s) { s.PopServer.Server = QStringLiteral("mail.example.com"); }),
         true},
        {"the local Maildir", MaildirAccount(QString()), true},
        {"no method", LiveSettings(), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MailAccountKey(c.settings) != MailAccountKey(alice), c.another) << c.name;
    EXPECT_EQ(MailAccountKey(alice), QStringLiteral("imap:alice@mail.example.com:993"));
    LiveSettings bob = PopAccount(QStringLiteral("bob"));
    EXPECT_EQ(MailAccountKey(bob), QStringLiteral("pop3:bob@pop.example.com:110"));
    bob.PopServer.Port = 995;
    EXPECT_EQ(MailAccountKey(bob), QStringLiteral("pop3:bob@pop.example.com:995"));

    // A Maildir is its folder, however it is written.
    EXPECT_EQ(MailAccountKey(MaildirAccount(QString())), MailAccountKey(MaildirAccount(root + QStringLiteral("/"))));
    EXPECT_NE(MailAccountKey(MaildirAccount(QStringLiteral("/srv/mail/a"))),
              MailAccountKey(MaildirAccount(QStringLiteral("/srv/mail/b"))));

    EXPECT_EQ(MailAccountDescription(MailAccountKey(ImapAccount(QStringLiteral("carol@example.com")))),
              QStringLiteral("the IMAP account carol@example.com on mail.example.com, port 993"));
    EXPECT_EQ(MailAccountDescription(MailAccountKey(PopAccount(QStringLiteral("bob")))),
              QStringLiteral("the POP3 account bob on pop.example.com, port 110"));
    const QString v6 = MailAccountKey(ImapAccount(QStringLiteral("alice"), QStringLiteral("::1")));
    EXPECT_EQ(v6, QStringLiteral("imap:alice@[::1]:993"));
    EXPECT_EQ(MailAccountDescription(v6), QStringLiteral("the IMAP account alice on ::1, port 993"));
    // Keys kept before they held the port.
    EXPECT_EQ(MailAccountDescription(QStringLiteral("imap:alice@mail.example.com")),
              QStringLiteral("the IMAP account alice on mail.example.com"));
    EXPECT_EQ(MailAccountDescription(QStringLiteral("imap:alice@::1")), QStringLiteral("the IMAP account alice on ::1"));
    EXPECT_EQ(MailAccountDescription(MailAccountKey(MaildirAccount(QStringLiteral("/srv/mail/a")))),
              QStringLiteral("the local Maildir /srv/mail/a"));
    EXPECT_EQ(MailAccountDescription(QString()), QStringLiteral("no mail account"));
}

// The IMAP account's user name changes (alice to carol): the user is told
// what becomes of alice's records, pending ones included, and where pending
// messages go on carol's account, before anything is done.
TEST_F(MailAccountChangeTest, TheChangeIsToldWithWhatBecomesOfTheOldRecords)
{
    AddRecordsOfEveryKind();
    LiveSettings carol = ImapAccount(QStringLiteral("carol"));
    carol.PendingMessageFolder = QStringLiteral("Pending");
    LiveSettings s = Changed(ImapAccount(QStringLiteral("alice")), carol);
    prompter.answer(mrCancel);
    EXPECT_FALSE(ConfirmMailAccountChange(s, AccountChangeMoment::OptionsOK));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Warning);
    EXPECT_EQ(prompter.calls().first().buttons, MsgButtons(mbYesNoCancel));
    EXPECT_EQ(prompter.messages().first(),
              QStringLiteral(
                  "You are changing the mail account Vandor Relay retrieves your messages from:\r\n\r\n"
                  "Old: the IMAP account alice on mail.example.com, port 993\r\n"
                  "New: the IMAP account carol on mail.example.com, port 993\r\n\r\n"
                  "Your Inbox holds 2 messages of the IMAP account alice on mail.example.com, port 993 (1 of them "
                  "pending).  The messages themselves stay in that account.\r\n\r\n"
                  "Yes: keep them in your Inbox as Vandor Relay's own copies, pending ones with their due dates and "
                  "comments; answering or deleting one then leaves the old account as it is.\r\n"
                  "No: remove them from your Inbox; they come back as new messages if you change back to the old "
                  "account, pending ones without their due dates and comments.\r\n"
                  "Cancel: keep the old account.\r\n\r\n"
                  "Messages you move to Pending go to the folder, Pending, of the new account; when it has no such "
                  "folder, Vandor Relay offers to create it."));

    // Before a retrieval, Cancel retrieves nothing and says where to change
    // the account back.
    prompter.clear();
    prompter.answer(mrCancel);
    EXPECT_FALSE(ConfirmMailAccountChange(s, AccountChangeMoment::Retrieval));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(
        QLatin1String("Cancel: retrieve nothing now (the account can be changed back under Tools>Options, Inbox).")));
    // Neither answer changed anything.
    EXPECT_EQ(s.InboxAccount, MailAccountKey(ImapAccount(QStringLiteral("alice"))));
    EXPECT_EQ(Records().value(QStringLiteral("imap pending")), QStringLiteral("imap/9/4/Pending/two%40example.com"));
}

// Each answer, for each kind of account whose records mirror it: Yes keeps
// the records as the program's own copies (pending ones as they were), No
// removes them; the records of other kinds are never touched.
TEST_F(MailAccountChangeTest, TheOldRecordsBecomeCopiesOrGoAsTheUserSays)
{
    struct Case {
        const char *name;
        LiveSettings from;
        LiveSettings to;
        QStringList oldRecords;
    };
    const Case cases[] = {
        {"IMAP user name", ImapAccount(QStringLiteral("alice")), ImapAccount(QStringLiteral("carol")),
         {QStringLiteral("imap one"), QStringLiteral("imap pending")}},
        {"IMAP port", ImapAccount(QStringLiteral("alice")), OnPort(ImapAccount(QStringLiteral("alice")), 26313, false),
         {QStringLiteral("imap one"), QStringLiteral("imap pending")}},
        {"IMAP server", ImapAccount(QStringLiteral("alice")),
         ImapAccount(QStringLiteral("alice"), QStringLiteral("imap.example.org")),
         {QStringLiteral("imap one"), QStringLiteral("imap pending")}},
        {"IMAP to POP3", ImapAccount(QStringLiteral("alice")), PopAccount(QStringLiteral("alice")),
         {QStringLiteral("imap one"), QStringLiteral("imap pending")}},
        {"IMAP to the Maildir", ImapAccount(QStringLiteral("alice")), MaildirAccount(QStringLiteral("/srv/mail/a")),
         {QStringLiteral("imap one"), QStringLiteral("imap pending")}},
        {"another Maildir", MaildirAccount(QStringLiteral("/srv/mail/a")), MaildirAccount(QStringLiteral("/srv/mail/b")),
         {QStringLiteral("maildir one")}},
        {"the Maildir to IMAP", MaildirAccount(QStringLiteral("/srv/mail/a")), ImapAccount(QStringLiteral("alice")),
         {QStringLiteral("maildir one")}},
    };
    for (const Case &c : cases) {
        for (const ModalResult answer : {mrYes, mrNo}) {
            SCOPED_TRACE(std::string(c.name) + (answer == mrYes ? ", kept" : ", removed"));
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
            AddRecordsOfEveryKind();
            const QMap<QString, QString> before = Records();
            LiveSettings s = Changed(c.from, c.to);
            prompter.clear();
            prompter.answer(answer);
            EXPECT_TRUE(ConfirmMailAccountChange(s, AccountChangeMoment::OptionsOK));
            EXPECT_EQ(prompter.messages().size(), 1);
            EXPECT_EQ(s.InboxAccount, MailAccountKey(c.to));
            QMap<QString, QString> expected = before;
            for (const QString &subject : c.oldRecords) {
                if (answer == mrYes)
                    expected[subject] = QString();
                else
                    expected.remove(subject);
            }
            EXPECT_EQ(Records(), expected);
            if (answer == mrYes && c.oldRecords.contains(QStringLiteral("imap pending"))) {
                dm->tblInbox->Refresh();
                ASSERT_TRUE(LocateFieldString(*dm->tblInbox, FieldNames::Message::Subject,
                                              QStringLiteral("imap pending"), false));
                EXPECT_TRUE(dm->IsInboxMessagePending());
                EXPECT_DOUBLE_EQ(dm->tblInbox->FieldByName(FieldNames::Inbox::PendingDueDate).AsDateTime(), 45400.5);
                EXPECT_EQ(dm->tblInbox->FieldByName(FieldNames::Inbox::PendingComments).AsString(),
                          QStringLiteral("call back"));
            }
        }
    }
}

// What is not asked: the same account, one first met (settings written
// before they kept it), an old account without records here, and the
// program's own copies of a POP3 account, which stay in any case: told
// at OK (OK or Cancel), left as they are before a retrieval.
TEST_F(MailAccountChangeTest, NothingToLoseIsToldOnlyAtOk)
{
    AddRecordsOfEveryKind();
    const LiveSettings alice = ImapAccount(QStringLiteral("alice"));
    const QMap<QString, QString> before = Records();

    // TLS given up for STARTTLS on the same port: the same server.
    LiveSettings same = Changed(alice, alice);
    same.ImapServer.UseSSL = false;
    same.ImapServer.UseStartTLS = true;
    EXPECT_TRUE(ConfirmMailAccountChange(same, AccountChangeMoment::OptionsOK));

    LiveSettings first = alice;
    AdoptInboxMailAccount(first);
    EXPECT_EQ(first.InboxAccount, MailAccountKey(alice));
    LiveSettings unknown = alice;
    EXPECT_TRUE(ConfirmMailAccountChange(unknown, AccountChangeMoment::Retrieval));
    EXPECT_EQ(unknown.InboxAccount, MailAccountKey(alice));

    LiveSettings none = Changed(MaildirAccount(QStringLiteral("/srv/mail/none")), alice);
    dm->DBVdr().ExecSql(QStringLiteral("UPDATE Inbox SET MessageID='' WHERE MessageID LIKE 'maildir/%'"));
    EXPECT_TRUE(ConfirmMailAccountChange(none, AccountChangeMoment::OptionsOK));
    EXPECT_EQ(none.InboxAccount, MailAccountKey(alice));
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();

    // POP3 copies: bob's only (the welcome message and the copy kept from
    // the Maildir are none of them).
    for (const AccountChangeMoment moment : {AccountChangeMoment::Retrieval, AccountChangeMoment::OptionsOK}) {
        LiveSettings fromPop = Changed(PopAccount(QStringLiteral("bob")), alice);
        prompter.clear();
        prompter.answer(mrCancel);
        const bool atOk = moment == AccountChangeMoment::OptionsOK;
        EXPECT_EQ(ConfirmMailAccountChange(fromPop, moment), !atOk);
        ASSERT_EQ(prompter.messages().size(), atOk ? 1 : 0);
        if (atOk) {
            EXPECT_EQ(prompter.calls().first().buttons, MsgButtons(mbOKCancel));
            EXPECT_TRUE(prompter.messages().first().contains(
                QLatin1String("The 1 message retrieved from the POP3 account bob on pop.example.com, port 110 stays in your "
                              "Inbox: it is Vandor Relay's own copy, kept until you answer or delete it.")))
                << prompter.messages().first().toStdString();
            EXPECT_EQ(fromPop.InboxAccount, MailAccountKey(PopAccount(QStringLiteral("bob"))));
        }
    }
    QMap<QString, QString> expected = before;
    expected[QStringLiteral("maildir one")] = QString();
    EXPECT_EQ(Records(), expected);
}

// The records of the account being left are those that note it, beside
// records of other accounts: IMAP records another account brought, copies
// kept from an earlier account, POP3 copies, and records of no account.
// None, one and several of the old account's: counted and named in the
// question, and only they are kept as copies (Yes) or removed (No).
TEST_F(MailAccountChangeTest, OnlyTheRecordsOfTheAccountLeftAreCountedAndDealtWith)
{
    const LiveSettings alice = ImapAccount(QStringLiteral("alice"));
    const LiveSettings carol = ImapAccount(QStringLiteral("carol"));
    const LiveSettings bob = PopAccount(QStringLiteral("bob"));
    const LiveSettings dave = PopAccount(QStringLiteral("dave"));
    const LiveSettings erin = PopAccount(QStringLiteral("erin"));
    // Records of other accounts and of none, in every case.
    const auto addOthers = [&] {
        AddRecord(QStringLiteral("carol imap"), QStringLiteral("imap/5/1/INBOX/c1%40example.com"), 0,
                  MailAccountKey(carol));
        AddRecord(QStringLiteral("kept from carol"), QString(), 3, MailAccountKey(carol));
        AddRecord(QStringLiteral("erin pop"), QString(), 0, MailAccountKey(erin));
        AddRecord(QStringLiteral("imported"), QString());
        AddRecord(WelcomeMessageSubject, QString());
    };
    struct Case {
        const char *name;
        LiveSettings from, to;
        QStringList own;   // the old account's records, added as listed
        QString told;      // what the question says of them; empty: nothing asked
    };
    const Case cases[] = {
        {"IMAP, none", alice, carol, {}, QString()},
        {"IMAP, one", alice, carol, {QStringLiteral("alice 1")},
         QStringLiteral("Your Inbox holds 1 message of the IMAP account alice on mail.example.com, port 993.")},
        {"IMAP, several", alice, carol,
         {QStringLiteral("alice 1"), QStringLiteral("alice 2 pending"), QStringLiteral("alice 3 stored before")},
         QStringLiteral("Your Inbox holds 3 messages of the IMAP account alice on mail.example.com, port 993 (1 of "
                        "them pending).")},
        {"POP3, none", bob, dave, {}, QString()},
        {"POP3, one", bob, dave, {QStringLiteral("bob 1")},
         QStringLiteral("The 1 message retrieved from the POP3 account bob on pop.example.com, port 110 stays")},
        {"POP3, several", bob, dave, {QStringLiteral("bob 1"), QStringLiteral("bob 2")},
         QStringLiteral("The 2 messages retrieved from the POP3 account bob on pop.example.com, port 110 stay")},
    };
    for (const Case &c : cases) {
        for (const ModalResult answer : {mrYes, mrNo}) {
            SCOPED_TRACE(std::string(c.name) + (answer == mrYes ? ", Yes" : ", No"));
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
            addOthers();
            const bool pop = c.from.RetrieveMethod == RetrievalMethod::Pop3;
            const QString fromKey = MailAccountKey(c.from);
            int n = 0;
            for (const QString &subject : c.own) {
                ++n;
                const bool before = subject.endsWith(QLatin1String("stored before"));
                AddRecord(subject, pop ? QString() : QStringLiteral("imap/7/%1/INBOX/a%1%40example.com").arg(n),
                          subject.endsWith(QLatin1String("pending")) ? 3 : 0, before ? QString() : fromKey);
            }
            const QMap<QString, QString> before = Records();
            LiveSettings s = Changed(c.from, c.to);
            prompter.clear();
            prompter.answer(pop ? mrOK : answer);
            EXPECT_TRUE(ConfirmMailAccountChange(s, AccountChangeMoment::OptionsOK));
            EXPECT_EQ(s.InboxAccount, MailAccountKey(c.to));
            if (c.told.isEmpty()) {
                EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
            } else {
                ASSERT_EQ(prompter.messages().size(), 1);
                EXPECT_TRUE(prompter.messages().first().contains(c.told)) << prompter.messages().first().toStdString();
            }
            QMap<QString, QString> expected = before;
            for (const QString &subject : c.own) {
                if (pop)
                    continue;   // the program's own copies stay as they are
                if (answer == mrYes)
                    expected[subject] = QString();
                else
                    expected.remove(subject);
            }
            EXPECT_EQ(Records(), expected);
        }
    }
}

// Settings and records kept from before keys held the port name the account
// without it ("imap:alice@mail.example.com"). The same kind, user name and
// server is the same account, on whatever port: nothing is asked, no record
// is touched, and the kept key is written anew with the port. Another user
// name or server is another account, and the records that note the old key
// are counted and dealt with as the user says.
TEST_F(MailAccountChangeTest, KeysKeptWithoutThePortNameTheSameAccount)
{
    const QString aliceOld = QStringLiteral("imap:alice@mail.example.com");
    const QString bobOld = QStringLiteral("pop3:bob@pop.example.com");
    const auto addKept = [&] {
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        AddRecord(QStringLiteral("alice 1"), QStringLiteral("imap/7/1/INBOX/a1%40example.com"), 0, aliceOld);
        AddRecord(QStringLiteral("alice 2"), QStringLiteral("imap/7/2/INBOX/a2%40example.com"), 3, aliceOld);
        AddRecord(QStringLiteral("alice before"), QStringLiteral("imap/7/3/INBOX/a3%40example.com"));
        AddRecord(QStringLiteral("bob 1"), QString(), 0, bobOld);
    };
    struct Case {
        const char *name;
        QString kept;
        LiveSettings now;
        QString told;   // empty: the same account, nothing asked
    };
    const Case cases[] = {
        {"IMAP, the same port", aliceOld, ImapAccount(QStringLiteral("alice")), QString()},
        {"IMAP, another port", aliceOld, OnPort(ImapAccount(QStringLiteral("alice")), 26313, false), QString()},
        {"IMAP, the server's case", aliceOld, ImapAccount(QStringLiteral("alice"), QStringLiteral("MAIL.example.com")),
         QString()},
        {"POP3", bobOld, PopAccount(QStringLiteral("bob")), QString()},
        {"IMAP, another user name", aliceOld, ImapAccount(QStringLiteral("carol")),
         QStringLiteral("Old: the IMAP account alice on mail.example.com\r\nNew: the IMAP account carol on "
                        "mail.example.com, port 993\r\n\r\nYour Inbox holds 3 messages of the IMAP account alice on "
                        "mail.example.com (1 of them pending).")},
        {"IMAP, another server", aliceOld, ImapAccount(QStringLiteral("alice"), QStringLiteral("imap.example.org")),
         QStringLiteral("Your Inbox holds 3 messages of the IMAP account alice on mail.example.com (1 of them "
                        "pending).")},
    };
    for (const Case &c : cases) {
        for (const AccountChangeMoment moment : {AccountChangeMoment::OptionsOK, AccountChangeMoment::Retrieval}) {
            SCOPED_TRACE(std::string(c.name) + (moment == AccountChangeMoment::OptionsOK ? ", OK" : ", retrieval"));
            addKept();
            const QMap<QString, QString> before = Records();
            LiveSettings s = c.now;
            s.InboxAccount = c.kept;
            prompter.clear();
            prompter.answer(mrNo);
            EXPECT_TRUE(ConfirmMailAccountChange(s, moment));
            EXPECT_EQ(s.InboxAccount, MailAccountKey(c.now));
            QMap<QString, QString> expected = before;
            if (c.told.isEmpty()) {
                EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
            } else {
                ASSERT_EQ(prompter.messages().size(), 1);
                EXPECT_TRUE(prompter.messages().first().contains(c.told)) << prompter.messages().first().toStdString();
                for (const char *gone : {"alice 1", "alice 2", "alice before"})
                    expected.remove(QString::fromLatin1(gone));
            }
            EXPECT_EQ(Records(), expected);
        }
        // At start-up, the kept key is written anew when it names the account.
        LiveSettings loaded = c.now;
        loaded.InboxAccount = c.kept;
        AdoptInboxMailAccount(loaded);
        EXPECT_EQ(loaded.InboxAccount, c.told.isEmpty() ? MailAccountKey(c.now) : c.kept) << c.name;
    }

    // Records that note the key without the port are their account's when
    // the settings have moved on to the key with it: a later change of port
    // counts and deals with them too.
    addKept();
    LiveSettings s = OnPort(ImapAccount(QStringLiteral("alice")), 26313, false);
    s.InboxAccount = MailAccountKey(ImapAccount(QStringLiteral("alice")));
    prompter.clear();
    prompter.answer(mrYes);
    EXPECT_TRUE(ConfirmMailAccountChange(s, AccountChangeMoment::Retrieval));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(
        QLatin1String("Old: the IMAP account alice on mail.example.com, port 993\r\nNew: the IMAP account alice on "
                      "mail.example.com, port 26313\r\n\r\nYour Inbox holds 3 messages of the IMAP account alice on "
                      "mail.example.com, port 993 (1 of them pending).")))
        << prompter.messages().first().toStdString();
    EXPECT_EQ(Records(), (QMap<QString, QString>{{QStringLiteral("alice 1"), QString()},
                                                 {QStringLiteral("alice 2"), QString()},
                                                 {QStringLiteral("alice before"), QString()},
                                                 {QStringLiteral("bob 1"), QString()}}));
}

// Two IMAP servers on one host, each with an alice: the user moves from the
// first one's TLS port to the second one's plain port. The retrieval asks
// first; No removes exactly the first server's records, Yes keeps them as
// copies; the second server's messages come in either way, and nothing goes
// unasked.
class MailAccountPortChangeTest : public RetrievalTest {
protected:
    std::unique_ptr<DovecotServer> first, second;

    bool StartServers()
    {
        for (std::unique_ptr<DovecotServer> *server : {&first, &second}) {
            *server = std::make_unique<DovecotServer>();
            QString error;
            if (!(*server)->Start(error)) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
        }
        ImapClient::SetDefaultAdditionalCaCertificates(first->Certificate());
        return true;
    }

    void UseFirst()
    {
        Options().RetrieveMethod = RetrievalMethod::ImapAccount;
        Options().UnreadMessagesOnly = false;
        Options().MarkAsReadBeforeDelete = false;
        ImapServerSettings &account = Options().ImapServer;
        account.Server = QStringLiteral("127.0.0.1");
        account.UserName = first->UserName();
        account.Password = first->Password();
        account.UseSSL = true;
        account.Port = first->ImapsPort();
    }
};

TEST_F(MailAccountPortChangeTest, APortChangeIsAskedAndOnlyTheOldServersRecordsAreDealtWith)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    ASSERT_TRUE(StartServers());
    const auto trustNoMore = qScopeGuard([] { ImapClient::SetDefaultAdditionalCaCertificates({}); });
    for (const char *subject : {"First 1", "First 2", "First 3"})
        first->Deliver(SimpleMessage(QString::fromLatin1(subject)));
    for (const char *subject : {"Second 1", "Second 2"})
        second->Deliver(SimpleMessage(QString::fromLatin1(subject)));
    const QStringList firsts{QStringLiteral("First 1"), QStringLiteral("First 2"), QStringLiteral("First 3")};
    const QStringList seconds{QStringLiteral("Second 1"), QStringLiteral("Second 2")};

    for (const ModalResult answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer == mrYes ? "Yes" : "No");
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        UseFirst();
        Options().InboxAccount = MailAccountKey(Options());
        prompter.clear();
        RunHiddenRetrieval(true);
        ASSERT_EQ(inboxSubjects(), firsts);
        const QString firstKey = Options().InboxAccount;
        EXPECT_EQ(firstKey, QStringLiteral("imap:alice@127.0.0.1:%1").arg(first->ImapsPort()));

        Options().ImapServer.Port = second->ImapPort();
        Options().ImapServer.UseSSL = false;
        prompter.clear();
        prompter.answer(answer);
        RunHiddenRetrieval(true);
        ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(prompter.messages().first().contains(
            QStringLiteral("Old: the IMAP account alice on 127.0.0.1, port %1\r\nNew: the IMAP account alice on "
                           "127.0.0.1, port %2\r\n\r\nYour Inbox holds 3 messages of the IMAP account alice on "
                           "127.0.0.1, port %1.")
                .arg(first->ImapsPort())
                .arg(second->ImapPort())))
            << prompter.messages().first().toStdString();
        EXPECT_EQ(Options().InboxAccount, MailAccountKey(Options()));
        EXPECT_EQ(inboxSubjects(), answer == mrYes ? firsts + seconds : seconds);

        // The next retrieval from the second server asks nothing and keeps
        // every record.
        prompter.clear();
        RunHiddenRetrieval(true);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(inboxSubjects(), answer == mrYes ? firsts + seconds : seconds);
        EXPECT_EQ(first->MessageCount(), 3);
    }
}

// Without a database (the Options before one is open) there is nothing to
// lose: the new account is taken at once.
TEST(MailAccountChangeWithoutDatabaseTest, TakesTheNewAccount)
{
    ScriptedPrompter prompter;
    LiveSettings s = ImapAccount(QStringLiteral("carol"));
    s.InboxAccount = MailAccountKey(ImapAccount(QStringLiteral("alice")));
    EXPECT_TRUE(ConfirmMailAccountChange(s, AccountChangeMoment::OptionsOK));
    EXPECT_EQ(s.InboxAccount, MailAccountKey(ImapAccount(QStringLiteral("carol"))));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

} // namespace
