#include "RetrievalTestUtil.h"
#include "ScopedService.h"
#include "FixedClock.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include "platform/ProgramServices.h"
#include "WaitFor.h"

namespace {

bool StartDovecot(DovecotServer &dovecot)
{
    QString error;
    const bool ok = dovecot.Start(error);
    EXPECT_TRUE(ok) << error.toStdString();
    return ok;
}

using RetrievalRunTest = RetrievalTest;

} // namespace

// ---- asking for messages ahead ------------------------------------------------------------------------

TEST(Pop3LookAhead, AsksForTheNextFewWithinItsLimits)
{
    // At most 3 messages and 1000 bytes ahead; a list of steps: before which
    // message, and what is asked for then.
    struct Step {
        int from;
        QList<int> asked;
    };
    struct Case {
        const char *name;
        int count;
        QMap<int, qint64> sizes;
        QList<int> skipped;
        QList<Step> steps;
    } cases[] = {
        {"by count, one more as each is read",
         6,
         {{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}, {6, 10}},
         {},
         {{1, {1, 2, 3}}, {2, {4}}, {3, {5}}, {4, {6}}, {5, {}}, {6, {}}}},
        {"by bytes", 4, {{1, 400}, {2, 400}, {3, 400}, {4, 400}}, {}, {{1, {1, 2}}, {2, {3}}, {3, {4}}}},
        {"a message over the bytes goes alone", 2, {{1, 5000}, {2, 10}}, {}, {{1, {1}}, {2, {2}}}},
        {"a message of no listed size ends the look ahead until it is read",
         3,
         {{1, 10}, {3, 10}},
         {},
         {{1, {1}}, {2, {}}, {3, {3}}}},
        {"messages not read are passed over", 5, {{1, 10}, {2, 10}, {3, 10}, {4, 10}, {5, 10}}, {2}, {{1, {1, 3, 4}}, {3, {5}}}},
        {"never past the last message", 2, {{1, 10}, {2, 10}, {3, 10}}, {}, {{1, {1, 2}}, {2, {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Pop3LookAhead ahead(3, 1000);
        const auto skip = [&](int number, qint64) { return c.skipped.contains(number); };
        for (const Step &step : c.steps)
            EXPECT_EQ(ahead.Next(step.from, c.count, c.sizes, skip), step.asked) << "before " << step.from;
        // A new session starts again from the first.
        ahead.Reset();
        EXPECT_EQ(ahead.Next(1, c.count, c.sizes, skip), c.steps.first().asked);
    }
}

// ---- the POP3 pass against a real server --------------------------------------------------------------

TEST_F(RetrievalRunTest, PassStoresEachMessageWithItsProfileAndEmptiesTheMailbox)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    ASSERT_TRUE(StartDovecot(dovecot));
    dovecot.Deliver(Fixture("alternative.eml"));
    dovecot.Deliver(Fixture("related.eml"));
    dovecot.Deliver(Fixture("forward.eml"));
    UsePort(dovecot.Pop3Port());

    // Lowest priority first; inactive profiles take no part.
    const int catchAll = addProfile(QStringLiteral("Inactive"), 0, false, QStringLiteral("MESSAGE_ANY_FIELD~<>*~zzz"));
    const int invoices = addProfile(QStringLiteral("Invoices"), 5, true, QStringLiteral("MESSAGE_SUBJECT~=*~RECHNUNG"));
    const int france = addProfile(QStringLiteral("France"), 2, true,
                                  QStringLiteral("MESSAGE_SENDER_EMAIL~=*~.fr\r\nMESSAGE_TO_EMAIL~=~ann@example.com"));
    const int shop = addProfile(QStringLiteral("Shop"), 9, true, QStringLiteral("MESSAGE_HEADER~=*~Your order"));
    Q_UNUSED(catchAll) Q_UNUSED(invoices)

    RunMessageRetrieval(true, true);

    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(inboxCount(), 3);
    EXPECT_EQ(dovecot.MessageCount(), 0);

    ASSERT_TRUE(locate(QString::fromUtf8("Über die Rechnung €")));
    EXPECT_EQ(intField("Profile"), france);
    EXPECT_EQ(field("SenderEmail"), QStringLiteral("rene@example.fr"));
    EXPECT_EQ(field("SenderFullName"), QString::fromUtf8("René Dupré"));
    EXPECT_TRUE(dm->tblInbox->FieldByName(QStringLiteral("HTMLFormat")).AsBoolean());
    EXPECT_TRUE(field("Body").contains(QString::fromUtf8("Café crème €")));
    EXPECT_EQ(field("PlainTextBody"), QString::fromUtf8("Café crème, the invoice is attached."));
    EXPECT_EQ(field("CharSet"), QStringLiteral("ISO-8859-1"));
    EXPECT_TRUE(dm->tblInbox->FieldByName(QStringLiteral("Urgent")).AsBoolean());
    EXPECT_TRUE(field("Header").contains(QStringLiteral("Message-ID: <alt-1@example.fr>")));
    EXPECT_TRUE(field("ToRecipients").contains(QStringLiteral("\"Lee, Ann\" <ann@example.com>")));
    EXPECT_EQ(dm->tblInbox->FieldByName(QStringLiteral("Date")).AsDateTime(), EncodeDateTime(2024, 3, 5, 13, 7, 9));
    EXPECT_TRUE(field("MessageID").isEmpty());

    ASSERT_TRUE(locate(QStringLiteral("Your order")));
    EXPECT_EQ(intField("Profile"), shop);
    QStringList stored = storedAttachments();
    stored.sort();
    ASSERT_EQ(stored.size(), 3) << stored.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(stored[0].startsWith(QStringLiteral("CID att"))) << stored[0].toStdString();
    EXPECT_EQ(stored[1], QString::fromUtf8("résumé.pdf"));
    EXPECT_EQ(stored[2], QString::fromUtf8("Übersicht.txt"));
    QFile pdf(attachFolder() + QString::fromUtf8("résumé.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.readAll(), QByteArray("%PDF-1.4 fake"));

    ASSERT_TRUE(locate(QStringLiteral("Fw: problem")));
    EXPECT_EQ(intField("Profile"), -1);
    EXPECT_EQ(storedAttachments(), QStringList{QStringLiteral("message.eml")});

    // Temporary copies are gone once stored; the closing steps ran although
    // the window was never shown.
    EXPECT_TRUE(tempFilesLeft().isEmpty()) << tempFilesLeft().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(titleResets, 1);
    EXPECT_EQ(progressHides, 1);
    EXPECT_EQ(titles.last(), QStringLiteral("Vandor Relay (Retrieving Messages - 100%)"));
    for (const char *line : {"[StartRetrieval] RetrievalMethod=2", "[POPRetrieve] Message Count: 3",
                             "[POPRetrieve] Delete Message #3", "[POPRetrieve] All messages processed",
                             "[POPRetrieve] End", "[RetrieveAPopMessage] Item#1 is an attachment",
                             "[ProfileForCurrentMessage] Rule (", "[LogEventSent] Text:PASS ****",
                             "[LogEventConnect] Connected", "[StartRetrieval] end"})
        EXPECT_TRUE(services.logContains(QLatin1String(line))) << line;
    EXPECT_FALSE(services.logContains(QStringLiteral("secret")));
    // Dovecot takes commands ahead: the RETRs of the next messages went out
    // before the first message was read.
    const auto at = [this](const char *line) { return services.log.indexOf(QString::fromLatin1(line)); };
    ASSERT_GE(at("[LogEventSent] Text:RETR 3"), 0);
    EXPECT_LT(at("[LogEventSent] Text:RETR 3"), at("[RetrieveAPopMessage] Start, Message #1"));
}

TEST_F(RetrievalRunTest, SecureAccountNeedsATrustedCertificate)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    ASSERT_TRUE(StartDovecot(dovecot));
    dovecot.Deliver(SimpleMessage(QStringLiteral("Secure one")));
    UsePort(dovecot.Pop3sPort(), true);

    // Asked whether to trust the certificate, the user does not: the run
    // says so plainly, and nothing comes.
    RunMessageRetrieval(true, true);
    ASSERT_EQ(prompter.certificates().size(), 1);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Nothing was retrieved: you did not trust the certificate of your POP server.")});
    EXPECT_EQ(inboxCount(), 0);
    EXPECT_EQ(dovecot.MessageCount(), 1);

    prompter.clear();
    Pop3Client::SetDefaultAdditionalCaCertificates(dovecot.Certificate());
    RunMessageRetrieval(true, true);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("Secure one")});
    EXPECT_EQ(dovecot.MessageCount(), 0);
}

TEST_F(RetrievalRunTest, PerPassAndSizeLimits)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    ASSERT_TRUE(StartDovecot(dovecot));
    UsePort(dovecot.Pop3Port());

    // An empty mailbox.
    RunMessageRetrieval(true, true);
    EXPECT_TRUE(services.logContains(QStringLiteral("[POPRetrieve] Message Count: 0")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[POPRetrieve] All messages processed")));
    EXPECT_EQ(inboxCount(), 0);

    // ChokeDownload 1 means no limit, 2 reads two.
    const struct {
        int choke;
        int read;
    } limits[] = {{1, 3}, {2, 2}, {0, 3}};
    for (const auto &c : limits) {
        for (int i = 1; i <= 3; ++i)
            dovecot.Deliver(SimpleMessage(QStringLiteral("Choke %1-%2").arg(c.choke).arg(i)));
        Options().ChokeDownload = c.choke;
        services.log.clear();
        const int before = inboxCount();
        RunMessageRetrieval(true, true);
        EXPECT_EQ(inboxCount() - before, c.read) << c.choke;
        EXPECT_EQ(dovecot.MessageCount(), 3 - c.read) << c.choke;
        EXPECT_TRUE(services.logContains(QStringLiteral("[POPRetrieve] Message Count: %1").arg(c.read))) << c.choke;
        RunMessageRetrieval(true, true);   // fetches what was left
        EXPECT_EQ(dovecot.MessageCount(), 0);
    }

    // Above the size limit: skipped, kept on the server, tried again next time.
    Options().ChokeDownload = 0;
    Options().POPMaxMessageSize = 2;
    dovecot.Deliver(SimpleMessage(QStringLiteral("Small")));
    dovecot.Deliver(SimpleMessage(QStringLiteral("Large"), QStringLiteral("ann@example.com"),
                                  QString(3000, QLatin1Char('x'))));
    for (int pass = 0; pass < 2; ++pass) {
        services.log.clear();
        RunMessageRetrieval(true, true);
        EXPECT_TRUE(services.logContains(QStringLiteral("[POPRetrieve] Skipping message that is larger than: 2KB")));
        EXPECT_EQ(dovecot.Subjects(), QStringList{QStringLiteral("Large")});
    }
    EXPECT_TRUE(locate(QStringLiteral("Small")));
    EXPECT_FALSE(locate(QStringLiteral("Large")));
}

TEST_F(RetrievalRunTest, BadInputIsStoredAsWellAsItDecodesAndNeverBlocksTheRest)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    ASSERT_TRUE(StartDovecot(dovecot));
    UsePort(dovecot.Pop3Port());
    FixedClock clock(2024, 6, 1, 12, 0, 0);

    QByteArray big = "From: big@example.com\r\nSubject: Thirty megabytes\r\nMIME-Version: 1.0\r\n"
                     "Content-Type: multipart/mixed; boundary=\"B\"\r\n\r\n--B\r\nContent-Type: text/plain\r\n\r\n"
                     "Big file.\r\n--B\r\nContent-Type: application/octet-stream\r\n"
                     "Content-Disposition: attachment; filename=\"big.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    const QByteArray encoded = QByteArray(30 * 1024 * 1024, 'v').toBase64();
    for (int i = 0; i < encoded.size(); i += 76)
        big += encoded.mid(i, 76) + "\r\n";
    big += "--B--\r\n";

    for (const char *name : {"malformed.eml", "headers-only.eml", "koi8.eml", "undecoded-qp.eml", "short-html.eml",
                             "evil-names.eml", "bounce.eml"})
        dovecot.Deliver(Fixture(name));
    dovecot.Deliver(big);
    dovecot.Deliver(SimpleMessage(QStringLiteral("After all that")));

    RunMessageRetrieval(true, true);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(inboxCount(), 9);
    EXPECT_EQ(dovecot.MessageCount(), 0);

    ASSERT_TRUE(locate(QStringLiteral("Broken parts")));
    EXPECT_EQ(field("PlainTextBody"), QStringLiteral("Plain words survive."));
    EXPECT_EQ(storedAttachments(), QStringList{QStringLiteral("bad.bin")});
    // No readable date: the time it arrived.
    EXPECT_EQ(dm->tblInbox->FieldByName(QStringLiteral("Date")).AsDateTime(), EncodeDateTime(2024, 6, 1, 12, 0, 0));

    ASSERT_TRUE(locate(QStringLiteral("Only headers")));
    EXPECT_TRUE(field("Body").isEmpty());

    ASSERT_TRUE(locate(QString::fromUtf8("Меню кафе")));
    EXPECT_EQ(field("Body"), QString::fromUtf8("Привет, мир\r\n"));

    // Quoted-printable that was never decoded gets real line breaks.
    ASSERT_TRUE(locate(QStringLiteral("Undecoded")));
    EXPECT_EQ(field("Body"), QStringLiteral("Line one\r\nLine two is long\r\n"));

    // An HTML part under 5 characters does not make the message HTML.
    ASSERT_TRUE(locate(QStringLiteral("Short html")));
    EXPECT_FALSE(dm->tblInbox->FieldByName(QStringLiteral("HTMLFormat")).AsBoolean());
    EXPECT_EQ(field("Body"), QStringLiteral("Just text."));

    // Names from the wire never leave the store's folder.
    ASSERT_TRUE(locate(QStringLiteral("Names")));
    QStringList names = storedAttachments();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("bashrc"), QStringLiteral("win.ini")}));
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/.bashrc")));

    // A delivery report adds nothing of its status parts.
    ASSERT_TRUE(locate(QStringLiteral("Undelivered Mail Returned to Sender")));
    EXPECT_EQ(field("Body"), QStringLiteral("The message could not be delivered."));
    EXPECT_EQ(intField("AttachmentSetIndex"), 0);

    ASSERT_TRUE(locate(QStringLiteral("Thirty megabytes")));
    ASSERT_EQ(storedAttachments(), QStringList{QStringLiteral("big.bin")});
    EXPECT_EQ(QFileInfo(attachFolder() + QStringLiteral("big.bin")).size(), 30 * 1024 * 1024);
    EXPECT_TRUE(locate(QStringLiteral("After all that")));
    EXPECT_TRUE(tempFilesLeft().isEmpty()) << tempFilesLeft().join(QLatin1Char('|')).toStdString();
}

// ---- faults, from a scripted server ------------------------------------------------------------------

TEST_F(RetrievalRunTest, ServerFaultsLoseNothing)
{
    const struct {
        const char *name;
        std::function<void(ScriptedPop3Server &)> fault;
        QStringList stored;
        QSet<int> deleted;
        const char *shown;     // start of the one message shown, or nullptr for none
        const char *logLine;   // a line the debug log must hold
    } cases[] = {
        {"message refused", [](ScriptedPop3Server &s) { s.ErrOnRetr = 2; }, {"M1", "M3"}, {1, 3}, nullptr,
         "[RetrieveAPopMessage] Error: Retrieve Error"},
        // Closed in the middle of a message: told as a time-out is.
        {"connection dropped", [](ScriptedPop3Server &s) { s.DropDuringRetr = 2; }, {"M1"}, {},
         "An error was encountered accessing your POP Server: The POP server 127.0.0.1:",
         "closed the connection in the middle of its reply"},
        {"server stalls", [](ScriptedPop3Server &s) { s.StallDuringRetr = 2; }, {"M1"}, {},
         "An error was encountered accessing your POP Server: Timed out waiting for a reply from the POP server "
         "127.0.0.1:",
         "[POPRetrieve] ERROR: Timed out"},
        // Stored, but the server would not mark the last one for deletion.
        {"deletion refused", [](ScriptedPop3Server &s) { s.ErrOnDele = 3; }, {"M1", "M2", "M3"}, {1, 2},
         "An error was encountered accessing your POP Server: -ERR cannot delete",
         "[POPRetrieve] ERROR: -ERR cannot delete"},
        {"wrong password", [](ScriptedPop3Server &s) { s.Password = QStringLiteral("other"); }, {}, {},
         "An error was encountered accessing your POP Server: The POP server 127.0.0.1:", "refused the log-on"},
        // A connection the server closes while logging on names the host only.
        {"closed while logging on", [](ScriptedPop3Server &s) { s.DropAtUser = true; }, {}, {},
         "An error was encountered connecting to your POP Server: 127.0.0.1",
         "[POPRetrieve] ERROR: Connection closed gracefully by the POP server 127.0.0.1:"},
        // With connection errors hidden they are only logged (last: it changes the settings).
        {"errors hidden",
         [](ScriptedPop3Server &s) {
             s.DropAtUser = true;
             Options().POPShowConnectionErrors = false;
         },
         {}, {}, nullptr, "[POPRetrieve] ERROR: Connection closed gracefully"},
    };
    // With a server that takes commands ahead, and with one that does not.
    for (const bool pipelining : {false, true}) {
        SCOPED_TRACE(pipelining ? "pipelining" : "one command at a time");
        Options().POPShowConnectionErrors = true;
        for (const auto &c : cases) {
            ScriptedPop3Server server;
            ASSERT_TRUE(server.Start());
            ServeThreeMessages(server, pipelining);
            c.fault(server);
            // Only the stalling server is waited out; every other reply may
            // come as late as a busy machine brings it.
            const bool stalls = server.StallDuringRetr != 0;
            Pop3Client::SetDefaultTimeouts(30000, stalls ? 5000 : 60000);
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
            prompter.clear();
            services.log.clear();

            RunMessageRetrieval(true, true);
            WaitFor([] { return false; }, 100);

            EXPECT_EQ(inboxSubjects(), c.stored) << c.name;
            EXPECT_EQ(server.Deleted, c.deleted) << c.name;
            if (c.shown) {
                ASSERT_EQ(prompter.messages().size(), 1) << c.name;
                EXPECT_TRUE(prompter.messages().first().startsWith(QString::fromUtf8(c.shown)))
                    << c.name << ": " << prompter.messages().first().toStdString();
            } else {
                EXPECT_TRUE(prompter.messages().isEmpty()) << c.name;
            }
            EXPECT_TRUE(services.logContains(QString::fromUtf8(c.logLine))) << c.name;
            EXPECT_TRUE(tempFilesLeft().isEmpty()) << c.name;
        }
    }
}

// A server that takes commands ahead (PIPELINING) gets the RETRs of the next
// messages before the one under way has come, and the DELEs of a group as
// soon as the group is committed, without waiting for the replies; a DELE
// comes only for a message that is in the Inbox by then.
TEST_F(RetrievalTest, PipeliningServerGetsTheNextRetrsAheadAndDelesOfCommittedMessages)
{
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    server.OfferPipelining(true);
    QStringList subjects;
    for (int n = 1; n <= 7; ++n) {
        subjects << QStringLiteral("M%1").arg(n);
        server.Messages << SimpleMessage(subjects.last(), QStringLiteral("ann@example.com"),
                                         QStringLiteral("Text of message %1").arg(n));
    }
    // Message 1 trickles in: what comes meanwhile waits at the server.
    server.SlowRetr = 1;
    server.SlowRetrChunk = 16;
    RetrievalRun::SetStoreGroup(3, 60000);
    QStringList notStoredYet;
    server.OnCommand = [&](const QString &line) {
        if (line.startsWith(QLatin1String("DELE ")) &&
            dm->DBVdr()
                    .SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox WHERE Subject = ?"),
                                 {QStringLiteral("M") + line.mid(5)})
                    .toInt() != 1)
            notStoredYet << line;
    };
    UsePort(server.Port());

    RunMessageRetrieval(true, true);
    WaitFor([&] { return server.Deleted.size() == 7; }, 60000);

    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(server.Deleted.size(), 7);
    EXPECT_TRUE(notStoredYet.isEmpty()) << notStoredYet.join(QLatin1Char(',')).toStdString();
    // Each message came with the reply to its own RETR.
    EXPECT_EQ(inboxSubjects(), subjects);
    for (int n = 1; n <= 7; ++n) {
        ASSERT_TRUE(locate(QStringLiteral("M%1").arg(n)));
        EXPECT_EQ(field("Body"), QStringLiteral("Text of message %1\r\n").arg(n));
    }
    // The RETRs after the first went out while message 1 was on its way, and
    // the first group's DELEs did not hold up the messages after it.
    EXPECT_EQ(server.Queued, (QStringList{"RETR 2", "RETR 3", "RETR 4"}));
    EXPECT_LT(server.Commands.indexOf(QStringLiteral("RETR 4")), server.Commands.indexOf(QStringLiteral("DELE 1")));
    // The protocol log shows each command once, in the order sent.
    QStringList logged;
    for (const QString &line : std::as_const(services.log))
        if (line.startsWith(QLatin1String("[LogEventSent] Text:")))
            logged << line.mid(20);
    QStringList onTheWire = server.Commands;
    onTheWire.replaceInStrings(QStringLiteral("PASS secret"), QStringLiteral("PASS ****"));
    EXPECT_EQ(logged, onTheWire);
}

// A server that announces sizes near 2^63, or past it, in its LIST or STAT
// reply: they are held to the bound where they are read, so no sum of them
// wraps. The look ahead asks for nothing more while such a message comes, a
// total past 2^64 does not end the pass, and every message is stored.
TEST_F(RetrievalTest, HostileAnnouncedSizesAreBoundedAndAskForNothingMoreAhead)
{
    struct Case {
        const char *name;
        QMap<int, QByteArray> listed;
        QByteArray stat;
    } cases[] = {
        {"sizes near 2^63 and past it",
         {{1, "9223372036854775000"}, {2, "9223372036854775807"}, {3, "99999999999999999999999"}},
         QByteArray()},
        {"a first message near 2^63, the rest small", {{1, "9223372036854775807"}}, QByteArray()},
        {"a total past 2^64", {}, "18446744073709551615"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        prompter.clear();
        ScriptedPop3Server server;
        ASSERT_TRUE(server.Start());
        ServeThreeMessages(server, true);
        server.Messages << SimpleMessage(QStringLiteral("M4"));
        server.ListedSizes = c.listed;
        server.StatSize = c.stat;
        // Message 1 trickles in: what is asked for meanwhile waits at the server.
        server.SlowRetr = 1;
        server.SlowRetrChunk = 16;

        RunMessageRetrieval(true, true);
        WaitFor([&] { return server.Deleted.size() == 4; }, 60000);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(inboxSubjects(), (QStringList{"M1", "M2", "M3", "M4"}));
        EXPECT_EQ(server.Deleted, (QSet<int>{1, 2, 3, 4}));
        if (!c.listed.isEmpty()) {
            EXPECT_FALSE(server.Queued.contains(QStringLiteral("RETR 2")))
                << server.Queued.join(QLatin1Char(',')).toStdString();
        }
    }
}

// A message the server would not mark for deletion stays guarded: the next
// pass deletes it instead of storing it again.
TEST_F(RetrievalTest, AMessageWhoseDeletionWasRefusedIsDeletedByTheNextPass)
{
    for (const bool pipelining : {false, true}) {
        SCOPED_TRACE(pipelining ? "pipelining" : "one command at a time");
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        ScriptedPop3Server server;
        ASSERT_TRUE(server.Start());
        ServeThreeMessages(server, pipelining);
        server.ErrOnDele = 2;
        prompter.clear();

        RunMessageRetrieval(true, true);
        WaitFor([&] { return !server.Deleted.isEmpty(); }, 60000);
        EXPECT_EQ(inboxSubjects(), (QStringList{"M1", "M2", "M3"}));
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("An error was encountered accessing your POP Server: -ERR cannot delete")});
        // One command at a time the pass ends at the refusal; with pipelining
        // the DELE after it was on its way already.
        EXPECT_EQ(server.Deleted, (pipelining ? QSet<int>{1, 3} : QSet<int>{1}));

        server.Expunge();
        server.ErrOnDele = 0;
        server.Commands.clear();
        prompter.clear();
        RunMessageRetrieval(true, true);
        WaitFor([&] { return server.Deleted.size() == server.Messages.size(); }, 60000);
        EXPECT_EQ(inboxSubjects(), (QStringList{"M1", "M2", "M3"}));
        EXPECT_EQ(server.Deleted.size(), server.Messages.size());
        EXPECT_TRUE(server.Commands.filter(QStringLiteral("RETR")).isEmpty())
            << server.Commands.join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(prompter.messages().isEmpty());
        EXPECT_EQ(RowCount(QStringLiteral("Pop3Stored")), 0);
    }
}

TEST_F(RetrievalRunTest, MessageWhoseAttachmentsCouldNotBeStoredStaysOnTheServer)
{
    // The attachment store cannot be made: a file stands where its folder goes.
    QFile blocker(attachFolder().chopped(1));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    server.Messages = {Fixture("related.eml"), SimpleMessage(QStringLiteral("Plain"))};
    UsePort(server.Port());

    prompter.answer(mrYes);

    RunMessageRetrieval(true, true);
    WaitFor([&] { return !server.Deleted.isEmpty(); }, 60000);
    // Not stored at all, so that the next pass does not store it twice; the
    // question says why.
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("Plain")});
    EXPECT_EQ(server.Deleted, QSet<int>{2});
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("Error processing the entry, shop@example.com.  Do you want to continue processing?\r\n\r\n"
                       "Add to Inbox error: Unable to create attachment folder: ")))
        << prompter.messages().first().toStdString();
    EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM Attachments")).toInt(), 0);
    EXPECT_TRUE(tempFilesLeft().isEmpty());

    // Once the store can be written the message comes in whole, once.
    blocker.remove();
    server.Expunge();
    prompter.clear();
    RunMessageRetrieval(true, true);
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(inboxSubjects(), (QStringList{QStringLiteral("Plain"), QStringLiteral("Your order")}));
    ASSERT_TRUE(locate(QStringLiteral("Your order")));
    EXPECT_EQ(storedAttachments().size(), 3);
}

// ---- sessions that never reached their end, and hostile servers ----------------------------------------

TEST_F(RetrievalRunTest, MessagesOfAnUnfinishedSessionAreNeverStoredTwice)
{
    // The unique ids of the messages stored but not yet deleted by the server.
    const QString journal = QStringLiteral("Pop3Stored");
    const struct {
        const char *name;
        std::function<void(ScriptedPop3Server &)> fault;
        QStringList firstPass;
    } cases[] = {
        {"connection dropped in the middle of message 3", [](ScriptedPop3Server &s) { s.DropDuringRetr = 3; },
         {"M1", "M2"}},
        // As after a crash: stored and marked, but the server never deleted them.
        {"QUIT never confirmed", [](ScriptedPop3Server &s) { s.DropAtQuit = true; }, {"M1", "M2", "M3"}},
    };
    for (const auto &c : cases) {
        for (const bool pipelining : {false, true}) {
            SCOPED_TRACE(pipelining ? "pipelining" : "one command at a time");
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
            ScriptedPop3Server server;
            ASSERT_TRUE(server.Start());
            ServeThreeMessages(server, pipelining);
            c.fault(server);
            Pop3Client::SetDefaultTimeouts(30000, 60000);   // nothing here is waited out
            prompter.clear();

            RunMessageRetrieval(true, true);
            WaitFor([] { return false; }, 100);
            EXPECT_EQ(inboxSubjects(), c.firstPass) << c.name;
            EXPECT_TRUE(server.Deleted.isEmpty()) << c.name;
            EXPECT_EQ(RowCount(journal), c.firstPass.size()) << c.name;

            // The next pass, with the server well again: what was stored is
            // deleted without being read or stored again; the rest comes in.
            server.DropDuringRetr = 0;
            server.DropAtQuit = false;
            server.Commands.clear();
            prompter.clear();
            RunMessageRetrieval(true, true);
            WaitFor([&] { return server.Deleted.size() == 3; }, 60000);
            EXPECT_EQ(inboxSubjects(), (QStringList{"M1", "M2", "M3"})) << c.name;
            EXPECT_EQ(server.Deleted, (QSet<int>{1, 2, 3})) << c.name;
            for (int n = 1; n <= c.firstPass.size(); ++n)
                EXPECT_FALSE(server.Commands.contains(QStringLiteral("RETR %1").arg(n))) << c.name << n;
            EXPECT_TRUE(prompter.messages().isEmpty()) << c.name;
            EXPECT_EQ(RowCount(journal), 0) << c.name << ": nothing is left to guard";
        }
    }
}

// Messages are stored in groups. The files as a crash leaves them at the
// moment the server receives any one command of a pass, and the server as
// it is then: a pass started from them ends with every message stored once.
TEST_F(RetrievalRunTest, ACrashAtAnyCommandLosesNothingAndStoresNothingTwice)
{
    const QStringList subjects = {"M1", "M2", "M3", "M4", "M5"};
    QList<QByteArray> mailbox;
    for (const QString &subject : subjects)
        mailbox << SimpleMessage(subject);
    RetrievalRun::SetStoreGroup(2, 60000);
    const QString image = dir.path() + QStringLiteral("/image/");

    // With a server that takes commands ahead, and with one that does not.
    for (const bool pipelining : {false, true}) {
        SCOPED_TRACE(pipelining ? "pipelining" : "one command at a time");
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        // The commands of a whole pass.
        QStringList pass;
        {
            ScriptedPop3Server server;
            ASSERT_TRUE(server.Start());
            server.OfferPipelining(pipelining);
            server.Messages = mailbox;
            UsePort(server.Port());
            RunMessageRetrieval(true, true);
            WaitFor([&] { return server.Deleted.size() == subjects.size(); }, 60000);
            ASSERT_EQ(inboxSubjects(), subjects);
            pass = server.Commands;
        }
        ASSERT_TRUE(pass.contains(QStringLiteral("DELE 5")));
        // Each group is committed before any of it is marked for deletion;
        // with pipelining the next RETRs need not wait for that.
        if (pipelining) {
            EXPECT_LT(pass.indexOf(QStringLiteral("RETR 3")), pass.indexOf(QStringLiteral("DELE 1")));
        } else {
            EXPECT_LT(pass.indexOf(QStringLiteral("RETR 2")), pass.indexOf(QStringLiteral("DELE 1")));
            EXPECT_LT(pass.indexOf(QStringLiteral("DELE 2")), pass.indexOf(QStringLiteral("RETR 3")));
        }

        for (int crashAt = 0; crashAt < pass.size(); ++crashAt) {
            const QString at = pass.at(crashAt);
            SCOPED_TRACE(at.toStdString());
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
            dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Pop3Stored"));
            QDir(image).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(image));

            ScriptedPop3Server server;
            ASSERT_TRUE(server.Start());
            server.OfferPipelining(pipelining);
            server.Messages = mailbox;
            int seen = 0;
            bool taken = false;
            server.OnCommand = [&](const QString &) {
                if (seen++ != crashAt)
                    return;
                taken = takeDatabaseImage(image);
            };
            UsePort(server.Port());
            RunMessageRetrieval(true, true);
            WaitFor([&] { return server.Deleted.size() == subjects.size(); }, 60000);
            ASSERT_TRUE(taken);

            // The restart: the files of the crash, and the same server as it
            // was then; a QUIT it had received deleted what was marked.
            reopenFromImage(image);
            if (HasFatalFailure())
                return;
            server.OnCommand = nullptr;
            server.Deleted.clear();
            server.Messages.clear();
            for (int n = 1; n <= mailbox.size(); ++n)
                if (at != QStringLiteral("QUIT") || !pass.contains(QStringLiteral("DELE %1").arg(n)))
                    server.Messages << mailbox.at(n - 1);
            RunMessageRetrieval(true, true);
            WaitFor([&] { return server.Deleted.size() == server.Messages.size(); }, 60000);

            EXPECT_EQ(inboxSubjects(), subjects);
            EXPECT_EQ(server.Deleted.size(), server.Messages.size());
            EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        }
    }
}

TEST_F(RetrievalRunTest, EndlessMessageStaysOnTheServerAndThePassGoesOn)
{
    // Lines of text or one line without end; a server that takes commands
    // ahead has RETR 3 already when message 2 costs the session.
    for (const auto &[oneLine, pipelining] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true},
                                              std::pair{true, true}}) {
        SCOPED_TRACE(std::string(oneLine ? "one line" : "lines") + (pipelining ? ", pipelining" : ""));
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        ScriptedPop3Server server;
        ASSERT_TRUE(server.Start());
        server.OfferPipelining(pipelining);
        server.Messages = {SimpleMessage(QStringLiteral("M1")), SimpleMessage(QStringLiteral("Endless")),
                           SimpleMessage(QStringLiteral("M3"))};
        server.EndlessRetr = 2;
        server.EndlessOneLine = oneLine;
        UsePort(server.Port());
        Pop3Client::SetDefaultTimeouts(2000, 2000);
        prompter.clear();

        RunMessageRetrieval(true, true);
        WaitFor([&] { return server.Deleted.size() == 2; }, 60000);
        EXPECT_EQ(inboxSubjects(), (QStringList{"M1", "M3"}));
        EXPECT_EQ(server.Deleted, (QSet<int>{1, 3}));
        EXPECT_LT(server.EndlessBytes, 16 * 1024 * 1024);
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("Message 2 on your POP Server is larger than the %1 bytes the server "
                                             "announced for it.  It was left on the server.")
                                  .arg(server.SizeOf(2))});
        EXPECT_TRUE(tempFilesLeft().isEmpty());
    }
}

TEST_F(RetrievalRunTest, FullDiskEndsThePassAfterOneQuestionThatSaysWhy)
{
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    const QString body(100 * 1024, QLatin1Char('b'));
    server.Messages = {SimpleMessage(QStringLiteral("M1"), QStringLiteral("ann@example.com"), body),
                       SimpleMessage(QStringLiteral("M2"), QStringLiteral("bob@example.com"), body),
                       SimpleMessage(QStringLiteral("M3"), QStringLiteral("cy@example.com"), body)};
    // Each message is stored as soon as it is read, and the database's disk
    // fills up once the first one is stored.
    RetrievalRun::SetStoreGroup(1, 0);
    server.OnCommand = [this](const QString &line) {
        if (line != QStringLiteral("RETR 2"))
            return;
        const int pages = dm->DBVdr().SelectValue(QStringLiteral("PRAGMA page_count")).toInt();
        dm->DBVdr().SelectValue(QStringLiteral("PRAGMA max_page_count = %1").arg(pages));
    };
    UsePort(server.Port());
    prompter.answer(mrYes);

    RunMessageRetrieval(true, true);
    WaitFor([&] { return !server.Deleted.isEmpty(); }, 60000);
    dm->DBVdr().SelectValue(QStringLiteral("PRAGMA max_page_count = 1073741823"));

    ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    const QString question = prompter.messages().first();
    EXPECT_TRUE(question.startsWith(QStringLiteral(
        "Error processing the entry, bob@example.com.  Do you want to continue processing?\r\n\r\nAdd to Inbox error: ")))
        << question.toStdString();
    EXPECT_TRUE(question.contains(QStringLiteral("full"))) << question.toStdString();
    // The answer was Yes, but nothing more could have been stored.
    EXPECT_FALSE(server.Commands.contains(QStringLiteral("RETR 3")));
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("M1")});
    EXPECT_EQ(server.Deleted, QSet<int>{1});
    EXPECT_TRUE(tempFilesLeft().isEmpty());
}

TEST_F(RetrievalRunTest, InlineImagesWhoseContentIdsLookLikeTheReferenceSeparator)
{
    const QStringList ids = {QStringLiteral("part///1@example.com"), QStringLiteral("image/"),
                             QStringLiteral("50%///x")};
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    for (int i = 0; i < ids.size(); ++i)
        server.Messages << (QStringLiteral("From: shop@example.com\r\nTo: ann@example.com\r\nSubject: Image %1\r\n"
                                           "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"rel\"\r\n\r\n"
                                           "--rel\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                           "<html><body><img src=\"cid:%2\"><p>Look</p></body></html>\r\n"
                                           "--rel\r\nContent-Type: image/png; name=\"picture.png\"\r\n"
                                           "Content-ID: <%2>\r\nContent-Disposition: inline\r\n"
                                           "Content-Transfer-Encoding: base64\r\n\r\niVBORw0KGgo=\r\n--rel--\r\n")
                                .arg(i + 1)
                                .arg(ids[i])
                                .toUtf8());
    UsePort(server.Port());

    RunMessageRetrieval(true, true);
    WaitFor([&] { return server.Deleted.size() == ids.size(); }, 60000);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(server.Deleted, (QSet<int>{1, 2, 3}));
    EXPECT_TRUE(tempFilesLeft().isEmpty()) << tempFilesLeft().join(QLatin1Char('|')).toStdString();
    for (int i = 0; i < ids.size(); ++i) {
        ASSERT_TRUE(locate(QStringLiteral("Image %1").arg(i + 1))) << i;
        QStringList entries;
        GetAttachmentSetEntries(intField("AttachmentSetIndex"), entries);
        ASSERT_EQ(entries.size(), 1) << i;
        QString path, id;
        bool embedded = false;
        ParseAttachmentReference(entries.first(), path, embedded, id);
        EXPECT_TRUE(embedded) << i;
        EXPECT_EQ(id, ids[i]);
        EXPECT_TRUE(QFileInfo(path).isFile()) << path.toStdString();
        // The viewer finds the image by its id.
        TempAttachmentFolder temp;
        const QString shown = ResolveCIDImagesToFiles(field("Body"), intField("AttachmentSetIndex"), temp);
        EXPECT_FALSE(shown.contains(QStringLiteral("cid:"))) << shown.toStdString();
        RemoveTempAttachmentFolder(temp);
    }

    // Deleted from the server, so the next pass has nothing to store again.
    server.Expunge();
    RunMessageRetrieval(true, true);
    EXPECT_EQ(inboxCount(), ids.size());
}

// The plain text of an HTML message is what a reader sees of it: an HTML-only
// message gets its visible text (never its style sheet); a message with a
// plain-text part keeps that part.
TEST_F(RetrievalRunTest, HtmlOnlyMessageGetsItsVisibleTextAsPlainText)
{
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    server.Messages << QByteArrayLiteral(
        "From: shop@example.com\r\nTo: ann@example.com\r\nSubject: Styled\r\nMIME-Version: 1.0\r\n"
        "Content-Type: text/html; charset=utf-8\r\n\r\n"
        "<html><head><style>body { font-family: Tahoma; }</style></head>\r\n"
        "<body><p>Your order\r\nhas shipped.</p><p>Thanks &amp; regards</p></body></html>\r\n");
    server.Messages << QByteArrayLiteral(
        "From: shop@example.com\r\nTo: ann@example.com\r\nSubject: Both\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"alt\"\r\n\r\n"
        "--alt\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe plain part\r\n"
        "--alt\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<html><head><style>p { color: red }</style></head><body><p>The HTML part</p></body></html>\r\n"
        "--alt--\r\n");
    UsePort(server.Port());

    RunMessageRetrieval(true, true);
    WaitFor([&] { return server.Deleted.size() == 2; }, 60000);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_TRUE(locate(QStringLiteral("Styled")));
    // Its paragraphs apart, as a plain reply quotes them.
    EXPECT_EQ(field("PlainTextBody"), QStringLiteral("Your order has shipped.\r\n\r\nThanks & regards"));
    EXPECT_TRUE(field("Body").contains(QStringLiteral("<style>")));
    ASSERT_TRUE(locate(QStringLiteral("Both")));
    EXPECT_TRUE(field("PlainTextBody").startsWith(QStringLiteral("The plain part"))) << field("PlainTextBody").toStdString();
}

TEST_F(RetrievalRunTest, WithoutRetrieveInboxNothingIsAddedOrDeleted)
{
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    server.Messages = {SimpleMessage(QStringLiteral("Kept"))};
    UsePort(server.Port());
    RunMessageRetrieval(false, true);
    WaitFor([] { return false; }, 100);
    EXPECT_EQ(inboxCount(), 0);
    EXPECT_TRUE(server.Deleted.isEmpty());
    EXPECT_TRUE(server.Commands.contains(QStringLiteral("RETR 1")));
    EXPECT_FALSE(server.Commands.contains(QStringLiteral("DELE 1")));
}

TEST_F(RetrievalRunTest, CancelDuringAMessageStopsAfterItAndKeepsWhatWasStored)
{
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    QString long_body;
    for (int i = 0; i < 5000; ++i)
        long_body += QStringLiteral("A rather long line of text number %1.\r\n").arg(i);
    server.Messages = {SimpleMessage(QStringLiteral("First")),
                       SimpleMessage(QStringLiteral("Slow"), QStringLiteral("ann@example.com"), long_body),
                       SimpleMessage(QStringLiteral("Third"))};
    server.SlowRetr = 2;
    server.SlowRetrChunk = 2048;
    UsePort(server.Port());

    for (const bool pipelining : {false, true}) {
        SCOPED_TRACE(pipelining ? "pipelining" : "one command at a time");
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"));
        server.OfferPipelining(pipelining);
        server.Commands.clear();
        server.Deleted.clear();
        services.log.clear();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (services.logContains(QStringLiteral("[RetrieveAPopMessage] Retrieving message #2")))
                services.SetProcessingCancelled(AppServices::Cancelled);
        });
        watch.start(10);
        RunMessageRetrieval(true, true);
        watch.stop();
        WaitFor([&] { return !server.Deleted.isEmpty(); }, 60000);

        EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("First")});
        EXPECT_EQ(server.Deleted, QSet<int>{1});
        EXPECT_EQ(server.Commands.last(), QStringLiteral("QUIT"));
        // Asked for ahead, with pipelining, but never stored.
        EXPECT_EQ(server.Commands.contains(QStringLiteral("RETR 3")), pipelining);
        EXPECT_TRUE(services.logContains(QStringLiteral("[POPRetrieve] ABORTED")));
        EXPECT_FALSE(services.logContains(QStringLiteral("[POPRetrieve] End")));
        EXPECT_TRUE(prompter.messages().isEmpty());
    }
}

TEST_F(RetrievalRunTest, ModalWindowCancelsAndGivesUpWaitingOnRequest)
{
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    server.Messages = {SimpleMessage(QStringLiteral("First")), SimpleMessage(QStringLiteral("Stuck"))};
    server.StallDuringRetr = 2;
    UsePort(server.Port());
    Pop3Client::SetDefaultTimeouts(5000, 60000);
    prompter.answer(mrNo);   // "...  Do you want to continue waiting?"

    bool sawWindow = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<RetrievalDialog *>(QApplication::activeModalWidget());
        if (!dlg || !server.Commands.contains(QStringLiteral("RETR 2")) || sawWindow)
            return;
        sawWindow = true;
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Retrieving Inbox Messages..."));
        dlg->tmrCancel->setInterval(50);
        dlg->findChild<QPushButton *>(QStringLiteral("btnCancel"))->click();
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Closing..."));
    });
    driver.start(20);
    QElapsedTimer timer;
    timer.start();
    RunMessageRetrieval(true, false);
    driver.stop();
    WaitFor([] { return false; }, 100);

    EXPECT_TRUE(sawWindow);
    EXPECT_LT(timer.elapsed(), 20000);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral(
                  "This window is taking a long time to close safely.  Do you want to continue waiting?")});
    // Given up: the connection was dropped without QUIT, so nothing was deleted.
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("First")});
    EXPECT_FALSE(server.Commands.contains(QStringLiteral("QUIT")));
    EXPECT_TRUE(server.Deleted.isEmpty());
    EXPECT_EQ(titleResets, 1);
    EXPECT_EQ(titles.first(), QStringLiteral("Vandor Relay (Preparing...)"));
}

TEST_F(RetrievalRunTest, ModalWindowClosesItselfAfterACleanPass)
{
    ScriptedPop3Server server;
    ASSERT_TRUE(server.Start());
    server.Messages = {SimpleMessage(QStringLiteral("Only"))};
    UsePort(server.Port());
    int shownInterval = 0;
    QTimer::singleShot(0, [&] {
        if (auto *dlg = qobject_cast<RetrievalDialog *>(QApplication::activeModalWidget()))
            shownInterval = dlg->tmrStart->interval();
    });
    RunMessageRetrieval(true, false);
    WaitFor([&] { return !server.Deleted.isEmpty(); }, 60000);
    EXPECT_EQ(shownInterval, 353);
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("Only")});
    EXPECT_EQ(server.Deleted, QSet<int>{1});
    EXPECT_EQ(titleResets, 1);
}

// ---- attachment names -----------------------------------------------------------------------------------

TEST_F(RetrievalRunTest, AttachmentNamesFromTheWireAreMadeSafe)
{
    const QString folder = dir.path() + QStringLiteral("/names/");
    QDir().mkpath(folder);
    const QString today = FormatDateTime(QStringLiteral("yymmdd"), Now());
    const QString name80 = QString(80, QLatin1Char('n'));
    const struct {
        QString wire;
        QString expected;
    } cases[] = {
        {QStringLiteral("report.pdf"), QStringLiteral("report.pdf")},
        {QStringLiteral("../../.bashrc"), QStringLiteral("bashrc")},
        {QStringLiteral("..\\..\\Windows\\win.ini"), QStringLiteral("win.ini")},
        {QStringLiteral(".."), QStringLiteral("att") + today},
        {QStringLiteral("a\x01" "b\tc\x7f.txt"), QStringLiteral("abc.txt")},
        {QStringLiteral("what?*<>|\":.doc"), QStringLiteral("what.doc")},
        {QStringLiteral("x...y....z"), QStringLiteral("x.y.z")},
        {QString(), QStringLiteral("att") + today},
        {name80 + QStringLiteral(".pdf"), QString(60, QLatin1Char('n')) + QStringLiteral(".pdf")},
        {QStringLiteral("a.") + name80, QStringLiteral("a.") + QString(15, QLatin1Char('n'))},
        // Cut between characters, never inside one: an emoji whose second
        // half would be the 61st unit, a joined emoji sequence, a letter with
        // its accent, and an extension with an emoji at its end.
        {QString(59, QLatin1Char('n')) + QString::fromUtf8("😀tail.pdf"), QString(59, QLatin1Char('n')) + QStringLiteral(".pdf")},
        {QString(57, QLatin1Char('n')) + QString::fromUtf8("👩‍👧tail.pdf"), QString(57, QLatin1Char('n')) + QStringLiteral(".pdf")},
        {QString(59, QLatin1Char('n')) + QString::fromUtf8("e\u0301tail.pdf"), QString(59, QLatin1Char('n')) + QStringLiteral(".pdf")},
        {name80 + QStringLiteral(".abcdefghijklmn") + QString::fromUtf8("😀"),
         QString(60, QLatin1Char('n')) + QStringLiteral(".abcdefghijklmn")},
        // Half a character from the wire is no part of a name.
        {QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b.txt"), QStringLiteral("ab.txt")},
    };
    for (const auto &c : cases) {
        const QString path = MakeTempAttachmentFileName(c.wire, folder);
        EXPECT_EQ(path, folder + c.expected) << c.wire.toStdString();
    }
    // An existing name is numbered.
    QFile taken(folder + QStringLiteral("report.pdf"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    EXPECT_EQ(MakeTempAttachmentFileName(QStringLiteral("report.pdf"), folder),
              folder + QStringLiteral("report [2].pdf"));
    // Without a folder the copy goes into a new dated temporary folder.
    const QString temp = MakeTempAttachmentFileName(QStringLiteral("x.txt"), QString());
    EXPECT_TRUE(temp.startsWith(tempFolder() + QStringLiteral("/~vdr"))) << temp.toStdString();
}

// ---- the Found-flag sweep, with a source of message IDs -----------------------------------------------------

namespace {

class FakeSource : public IRetrievalSources {
public:
    struct Item {
        QString id;
        QString subject;
        bool read = false;
    };
    QList<Item> items;
    int failAfter = -1;   // report this many messages, then fail
    bool RetrieveLocalMaildir(RetrievalRun &window) override
    {
        int reported = 0;
        for (const Item &item : std::as_const(items)) {
            if (failAfter >= 0 && reported == failAfter)
                return false;
            // The cancel flag is polled before each message; a cancelled pass failed.
            if (Services().appServices->ProcessingCancelled() == AppServices::Cancelled)
                return false;
            bool remove = false;
            window.MessageFound(item.id, item.subject, remove, QString(), item.read, {}, {},
                                {QStringLiteral("help@shop.example")}, QStringLiteral("ann@example.com"),
                                QStringLiteral("Ann"), EncodeDateTime(2024, 3, 1, 8, 0, 0));
            EXPECT_FALSE(remove);
            ++reported;
        }
        return true;
    }

    // The mail account passes: the items of each folder. One already in the Inbox
    // is marked found with the pending flag of the folder it was found in.
    QMap<QString, QList<Item>> folders;
    bool ProcessMailAccount(RetrievalRun &window, const QString &folder, bool pendingFolder) override
    {
        if (failAfter == 0)
            return false;
        for (const Item &item : folders.value(folder)) {
            window.Subject = item.subject;
            window.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
            window.Body = QStringLiteral("Hello");
            if (window.LocateInboxMessageByID(item.id))
                window.MarkInboxMessageFound(item.read, pendingFolder);
            else
                window.ProcessEntry(item.id, pendingFolder, item.read, false, {}, {}, {});
        }
        return true;
    }
};

} // namespace

TEST_F(RetrievalRunTest, SweepRemovesOnlyAfterACompletePass)
{
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    FakeSource source;
    ScopedService sources(&ProgramServices::retrievalSources, &source);
    source.items = {{"id-a", "A"}, {"id-b", "B"}, {"id-c", "C"}};
    RunMessageRetrieval(true, true);
    EXPECT_EQ(inboxSubjects(), (QStringList{"A", "B", "C"}));

    // Unchanged: nothing added, nothing removed; a message read since gets Status 1.
    source.items = {{"ID-A", "A", true}, {"id-b", "B"}, {"id-c", "C"}};
    dm->tblInbox->SetFilter(QStringLiteral("Status=1"));
    dm->tblInbox->SetFiltered(true);   // a grid filter hides all three
    RunMessageRetrieval(true, true);
    // The grid gets its filter back.
    EXPECT_TRUE(dm->tblInbox->Filtered());
    EXPECT_EQ(dm->tblInbox->Filter(), QStringLiteral("Status=1"));
    dm->tblInbox->SetFiltered(false);
    EXPECT_EQ(inboxSubjects(), (QStringList{"A", "B", "C"}));
    ASSERT_TRUE(locate(QStringLiteral("A")));
    EXPECT_EQ(intField("Status"), 1);

    // B has gone from the source.
    source.items = {{"id-a", "A"}, {"id-c", "C"}};
    RunMessageRetrieval(true, true);
    EXPECT_EQ(inboxSubjects(), (QStringList{"A", "C"}));

    // A pass that fails part-way removes nothing, though C was not seen.
    source.items = {{"id-a", "A"}, {"id-d", "D"}, {"id-c", "C"}};
    source.failAfter = 2;
    RunMessageRetrieval(true, true);
    EXPECT_EQ(inboxSubjects(), (QStringList{"A", "C", "D"}));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(RetrievalRunTest, FailedPassOfEitherSourceSweepsNothing)
{
    ASSERT_TRUE(AddMessageToInbox({.Profile = -1,
                                   .MessageID = QStringLiteral("id-1"),
                                   .Message = MakePlainOutgoingMessage(QStringLiteral("Kept"), QString(), false),
                                   .Sender = MakeSmtpAddress(QStringLiteral("a@b.com"), QString())}));
    FakeSource source;
    ScopedService sources(&ProgramServices::retrievalSources, &source);
    source.items = {{"id-x", "X"}};
    source.folders[QStringLiteral("Inbox")] = source.items;
    source.failAfter = 0;
    Options().MessageRetrievalFolder = QStringLiteral("Inbox");
    for (const RetrievalMethod method : {RetrievalMethod::LocalMaildir, RetrievalMethod::ImapAccount}) {
        Options().RetrieveMethod = method;
        RunMessageRetrieval(true, true);
        EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("Kept")}) << "no sweep after a failed pass, method "
                                                                       << int(method);
    }
}

TEST_F(RetrievalRunTest, FailingMessageAsksWhetherToGoOn)
{
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    FakeSource source;
    ScopedService sources(&ProgramServices::retrievalSources, &source);
    const QString question = QStringLiteral(
        "Error processing the entry, ann@example.com.  Do you want to continue processing?\r\n\r\nInvalid Message ID");

    // Yes: only the failing message is lost, and the pass completes.
    source.items = {{"id-a", "A"}, {"", "Without ID"}, {"id-c", "C"}};
    prompter.answer(mrYes);
    RunMessageRetrieval(true, true);
    EXPECT_EQ(prompter.messages(), QStringList{question});
    EXPECT_EQ(inboxSubjects(), (QStringList{"A", "C"}));
    for (const char *line : {"[ProcessEntry] Start, Message of subject: Without ID",
                             "[ProcessEntry] ErrorInvalid Message ID", "[MessageFound] Error: Invalid Message ID"})
        EXPECT_TRUE(services.logContains(QLatin1String(line))) << line;

    // No: the pass stops before the next message, and as it did not finish,
    // C (not seen this time) stays and D is never read.
    source.items = {{"id-a", "A"}, {"", "Without ID"}, {"id-d", "D"}};
    prompter.clear();
    prompter.answer(mrNo);
    RunMessageRetrieval(true, true);
    EXPECT_EQ(prompter.messages(), QStringList{question});
    EXPECT_EQ(inboxSubjects(), (QStringList{"A", "C"}));
}

TEST_F(RetrievalRunTest, MailAccountPassesKeepThePendingStateInStepWithTheFolders)
{
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
    Options().MessageRetrievalFolder = QStringLiteral("Inbox");
    FakeSource source;
    ScopedService sources(&ProgramServices::retrievalSources, &source);
    auto status = [this](const char *subject) {
        EXPECT_TRUE(locate(QLatin1String(subject))) << subject;
        return intField("Status");
    };

    source.folders[QStringLiteral("Inbox")] = {{"id-a", "A"}, {"id-b", "B"}};
    RunMessageRetrieval(true, true);
    EXPECT_EQ(inboxSubjects(), (QStringList{"A", "B"}));

    // Without a pending folder the sweep follows the one pass; a message read
    // since gets Status 1.
    source.folders[QStringLiteral("Inbox")] = {{"id-a", "A", true}};
    RunMessageRetrieval(true, true);
    EXPECT_EQ(inboxSubjects(), QStringList{"A"});
    EXPECT_EQ(status("A"), 1);

    // New in the pending folder: stored pending.
    Options().PendingMessageFolder = QStringLiteral("Pending");
    source.folders[QStringLiteral("Pending")] = {{"id-c", "C"}};
    RunMessageRetrieval(true, true);
    EXPECT_EQ(inboxSubjects(), (QStringList{"A", "C"}));
    EXPECT_EQ(status("C"), 3);

    // Moved between the folders: A becomes pending, C stops being pending.
    source.folders[QStringLiteral("Inbox")] = {{"id-c", "C"}};
    source.folders[QStringLiteral("Pending")] = {{"id-a", "A"}};
    RunMessageRetrieval(true, true);
    EXPECT_EQ(inboxSubjects(), (QStringList{"A", "C"}));
    EXPECT_EQ(status("A"), 3);
    EXPECT_EQ(status("C"), 1);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
}
