/*
 * Runs a POP3 client through whole sessions against a scripted server on the loopback address, and
 * once against Dovecot over TLS, then compares what the client returned with what the server
 * recorded. The fixture gives a test its own server, client and logs. A test switches on server
 * faults, connects, issues commands and closes. Records of what happens after a command are read
 * once the event loop has run for a while, because the scripted server needs it to make progress.
 * The thread through the tests is that a message is deleted at an answered QUIT and in no other
 * way.
 */
#include "MailTestServers.h"
#include "TestUtil.h"
#include "WaitFor.h"
#include "platform/Pop3Client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// 44 bytes with its line ends: 21 for From, 14 for Subject, 2 for the empty line and 7 for the
// body. Sizes count CRLF as two.
const QByteArray kPlain = "From: a@example.com\r\nSubject: One\r\n\r\nHello\r\n";
// 68 bytes. Two body lines begin with a dot, which POP3 doubles on the wire, so the client has to
// take exactly one dot off each: none leaves "..hidden line", and stripping them all would lose
// the two dots.
const QByteArray kDotted = "From: b@example.com\r\nSubject: Two\r\n\r\n.hidden line\r\n..two dots\r\nend\r\n";

// The client is declared after the server, so it is destroyed first and the server outlives the
// connection.
class Pop3ClientTest : public ::testing::Test {
protected:
    ScriptedPop3Server server;
    Pop3Client client;
    QStringList sent;
    QStringList status;

    void SetUp() override
    {
        // A fatal failure here keeps the test body from running. The port is asked for below, once
        // the server has been started.
        ASSERT_TRUE(server.Start());
        // POP3 numbers messages from 1, so kDotted is message 2. Messages 1 and 3 are equal on
        // purpose: the test of unique ids relies on it.
        server.Messages = {kPlain, kDotted, kPlain};
        client.Settings.Host = QStringLiteral("127.0.0.1");
        client.Settings.Port = server.Port();
        client.Settings.UserName = QStringLiteral("alice");
        client.Settings.Password = QStringLiteral("secret");
        // Long limits, so that a slow machine does not fail tests that are not about time. The
        // tests of timeouts lower them to 300 ms.
        client.Settings.ConnectTimeoutMs = 30000;
        client.Settings.ReplyTimeoutMs = 60000;
        QObject::connect(&client, &Pop3Client::LogSent, [this](const QString &t) { sent << t; });
        QObject::connect(&client, &Pop3Client::LogStatus, [this](const QString &t) { status << t; });
    }

    // Expects the operation to fail with Kind; returns the message.
    template <class F> QString Failure(F operation, EPop3Error::Kind kind)
    {
        // Another type of exception is not caught here and fails the test through gtest. A wrong
        // kind is reported but the message is still returned, so the caller's checks of the text
        // run too. Without an error the result is empty, which also fails a check for some text.
        try {
            operation();
        } catch (const EPop3Error &e) {
            EXPECT_EQ(e.kind(), kind) << e.message().toStdString();
            return e.message();
        }
        ADD_FAILURE() << "no error";
        return QString();
    }

    // Lets the server see what is still under way.
    static void Settle(int ms = 100)
    {
        // Runs for the full time even when nothing is pending, since a test that expects nothing
        // to happen has no event to wait for.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
};

TEST_F(Pop3ClientTest, CleanSessionDeletesOnlyAtQuit)
{
    client.Connect();
    EXPECT_TRUE(client.Connected());
    int count = 0;
    qint64 size = 0;
    // Both arguments are outputs: the number of messages and the sum of their sizes, here 44 + 68
    // + 44 = 156.
    client.Stat(count, size);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(size, 2 * kPlain.size() + kDotted.size());
    EXPECT_EQ(client.MessageSize(2), kDotted.size());
    EXPECT_EQ(client.Retrieve(1), kPlain);
    // Dot-stuffed lines come back as they were written.
    EXPECT_EQ(client.Retrieve(2), kDotted);
    client.Delete(1);
    client.Delete(2);
    // Gives a deletion made too early the time to show up before the set is checked.
    Settle();
    EXPECT_TRUE(server.Deleted.isEmpty()) << "marks are not deletions";
    client.Quit();
    Settle();
    EXPECT_EQ(server.Deleted, (QSet<int>{1, 2}));
    // The exact list also shows that no command goes out beyond those asked for: Connect sends
    // just USER and PASS, and MessageSize(2) asks for one message rather than the whole listing.
    EXPECT_EQ(server.Commands, (QStringList{"USER alice", "PASS secret", "STAT", "LIST 2", "RETR 1", "RETR 2",
                                            "DELE 1", "DELE 2", "QUIT"}));
    // The protocol log never shows the password.
    EXPECT_TRUE(sent.contains(QStringLiteral("PASS ****")));
    // The entries are joined so that the password would be found in any of them, also as part of a
    // longer line.
    EXPECT_FALSE(sent.join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
}

TEST_F(Pop3ClientTest, RefusedLogOnAndRefusedMessage)
{
    client.Settings.Password = QStringLiteral("wrong");
    const QString refused = Failure([this] { client.Connect(); }, EPop3Error::ConnectFailed);
    EXPECT_TRUE(refused.contains(QStringLiteral("refused the log-on")));
    // The error names host and port, so that a user with several accounts can tell which server
    // refused.
    EXPECT_TRUE(refused.contains(QStringLiteral("127.0.0.1:") + QString::number(server.Port())));
    EXPECT_FALSE(client.Connected());

    // A -ERR for one message leaves the session usable.
    client.Settings.Password = QStringLiteral("secret");
    // A message number, not a switch. The same client object connects again here, so the failed
    // log-on above must have left nothing behind that hinders a new session.
    server.ErrOnRetr = 1;
    client.Connect();
    const QString text = Failure([this] { client.Retrieve(1); }, EPop3Error::ServerRefused);
    EXPECT_TRUE(text.startsWith(QStringLiteral("-ERR"))) << text.toStdString();
    // If part of the refused reply were still unread, it would be taken for the start of this one.
    EXPECT_EQ(client.Retrieve(2), kDotted);
    client.Quit();
}

TEST_F(Pop3ClientTest, DroppedOrStalledConnectionDeletesNothing)
{
    // Both faults strike in the reply to RETR 2, after message 1 has been marked for deletion.
    // That is the point where a careless close could lose a message that the user still needs.
    const struct {
        const char *name;
        std::function<void(ScriptedPop3Server &)> fault;
        EPop3Error::Kind kind;
        const char *text;
    } cases[] = {
        // Closed in the middle of a message: said as such, not as an orderly close.
        {"dropped", [](ScriptedPop3Server &s) { s.DropDuringRetr = 2; }, EPop3Error::Disconnected,
         "closed the connection in the middle of its reply"},
        {"stalled", [](ScriptedPop3Server &s) { s.StallDuringRetr = 2; }, EPop3Error::TimedOut, "Timed out"},
    };
    for (const auto &c : cases) {
        server.Commands.clear();
        server.Deleted.clear();
        // Clears the fault of the round before. Messages count from 1, so 0 matches none of them.
        server.DropDuringRetr = server.StallDuringRetr = 0;
        c.fault(server);
        // The stalled case ends through this limit. The bound of 5000 ms below leaves room for a
        // slow machine and is still far under the fixture's 60000 ms.
        client.Settings.ReplyTimeoutMs = 300;
        client.Connect();
        client.Retrieve(1);
        client.Delete(1);
        QElapsedTimer timer;
        timer.start();
        const QString text = Failure([this] { client.Retrieve(2); }, c.kind);
        EXPECT_LT(timer.elapsed(), 5000) << c.name;
        EXPECT_TRUE(text.contains(QLatin1String(c.text))) << c.name << ": " << text.toStdString();
        EXPECT_FALSE(client.Connected()) << c.name;
        // A command after the failure reports the kind that ended the session, not some new error
        // about a missing connection.
        Failure([this] { client.Delete(2); }, c.kind);
        // On a session that is already lost, Quit returns false instead of throwing, so clean-up
        // code can call it without a handler.
        EXPECT_FALSE(client.Quit()) << c.name;   // only closes
        Settle();
        // QUIT is what turns marks into deletions. Sending it here would delete message 1 after a
        // session that failed.
        EXPECT_FALSE(server.Commands.contains(QStringLiteral("QUIT"))) << c.name;
        EXPECT_TRUE(server.Deleted.isEmpty()) << c.name;
    }
}

TEST_F(Pop3ClientTest, ListingsAndTheConfirmationOfQuit)
{
    client.Connect();
    // Keyed by message number, not by position in a list, so the first key is 1.
    EXPECT_EQ(client.MessageSizes(),
              (QMap<int, qint64>{{1, kPlain.size()}, {2, kDotted.size()}, {3, kPlain.size()}}));
    const QMap<int, QString> uids = client.UniqueIds();
    // Fatal, because the checks below would compare the empty strings that value() gives for
    // absent keys, and ids 1 and 3 would then seem to agree.
    ASSERT_EQ(uids.size(), 3);
    EXPECT_EQ(uids.value(2), QString::fromLatin1(server.UidOf(2)));
    EXPECT_EQ(uids.value(1), uids.value(3)) << "the same content, the same id on this server";
    client.Delete(1);
    // True means that the server confirmed the QUIT, so the caller may count on the deletions.
    EXPECT_TRUE(client.Quit());
    Settle();
    EXPECT_EQ(server.Deleted, QSet<int>{1});

    // A server without UIDL refuses it and the session goes on; a QUIT that
    // is never answered is no confirmation, and nothing was deleted.
    server.Deleted.clear();
    server.NoUidl = true;
    // Makes the QUIT of the second session go unanswered. Both switches are set while no session
    // is open.
    server.DropAtQuit = true;
    client.Connect();
    Failure([this] { client.UniqueIds(); }, EPop3Error::ServerRefused);
    client.Delete(2);
    // Here Quit throws, unlike on a session known to be lost: the QUIT was sent, and the caller
    // must learn that its outcome is unconfirmed.
    Failure([this] { client.Quit(); }, EPop3Error::Disconnected);
    Settle();
    EXPECT_TRUE(server.Deleted.isEmpty());
}

// A size is what a server says it is, no larger than the bound: a sum of a
// few cannot overflow. Anything but digits is no size at all.
TEST(AnnouncedSizeTest, DigitsUpToTheBound)
{
    // The rows around 1099511627776 fix the bound at 2^40 and show that it is itself a valid size.
    // With it, 2^23 sizes would have to be added to pass the range of qint64. 9223372036854775807
    // is the largest qint64; the two numbers after it do not fit, yet must come out as the bound
    // and not as -1. Leading zeros do not make a number octal: "00012" is 12. Signs, blanks and
    // the empty text give -1.
    const struct {
        QByteArray text;
        qint64 size;
    } cases[] = {
        {"0", 0},
        {"44", 44},
        {"00012", 12},
        {"1099511627775", MaxAnnouncedSize - 1},
        {"1099511627776", MaxAnnouncedSize},
        {"1099511627777", MaxAnnouncedSize},
        {"9223372036854775807", MaxAnnouncedSize},
        {"9223372036854775808", MaxAnnouncedSize},
        {"99999999999999999999999999999999", MaxAnnouncedSize},
        {"", -1},
        {"-5", -1},
        {"+5", -1},
        {"5 ", -1},
        {"12a", -1},
        {"0x10", -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AnnouncedSize(c.text), c.size) << c.text.constData();
}

TEST_F(Pop3ClientTest, HostileSizesAreHeldToTheBound)
{
    // The largest qint64, a number too long for any 64-bit type, and a negative one. The total
    // below is 2^64 - 1, which would turn into -1 if it were cut down to a signed value.
    server.ListedSizes = {{1, "9223372036854775807"}, {2, "99999999999999999999999"}, {3, "-5"}};
    server.StatSize = "18446744073709551615";
    client.Connect();
    int count = 0;
    qint64 total = 0;
    client.Stat(count, total);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(total, MaxAnnouncedSize);
    // In a listing a size that is no number becomes -1 and the other entries stay usable, whereas
    // asking for that one message, as done below, is an error.
    EXPECT_EQ(client.MessageSizes(), (QMap<int, qint64>{{1, MaxAnnouncedSize}, {2, MaxAnnouncedSize}, {3, -1}}));
    EXPECT_EQ(client.MessageSize(1), MaxAnnouncedSize);
    EXPECT_EQ(client.MessageSize(2), MaxAnnouncedSize);
    EXPECT_TRUE(Failure([this] { client.MessageSize(3); }, EPop3Error::ServerRefused).contains(QLatin1String("LIST")));
    // A total that is no number at all is refused, as before.
    server.StatSize = "lots";
    Failure([&] { client.Stat(count, total); }, EPop3Error::ServerRefused);
    // None of the refusals above ended the session, so QUIT is still answered.
    EXPECT_TRUE(client.Quit());
}

TEST_F(Pop3ClientTest, MessageGoingOnPastItsLimitEndsTheSessionAtOnce)
{
    // The second round sends the endless message as one line. A client that applied its limit at
    // line ends would let that one grow without bound.
    for (const bool oneLine : {false, true}) {
        server.EndlessRetr = 2;
        server.EndlessOneLine = oneLine;
        // Counted afresh in each round, or the second would start with the bytes of the first.
        server.EndlessBytes = 0;
        client.Connect();
        // An honest message needs no more than its size.
        EXPECT_EQ(client.Retrieve(1, kPlain.size()), kPlain);
        // 200 * 1024 is the 204800 that the message names. The limit is inclusive: message 1 above
        // passes with a limit of exactly its 44 bytes.
        const QString text = Failure([this] { client.Retrieve(2, 200 * 1024); }, EPop3Error::TooLarge);
        EXPECT_TRUE(text.contains(QStringLiteral("larger than the 204800 bytes"))) << text.toStdString();
        EXPECT_FALSE(client.Connected());
        // The connection is gone, so the server sends no more of it.
        Settle(200);
        // This local count hides the fixture's log of the same name. Two readings 200 ms apart
        // have to agree, which shows that the server has stopped sending.
        const qint64 sent = server.EndlessBytes;
        Settle(200);
        EXPECT_EQ(server.EndlessBytes, sent) << oneLine;
        // 16 MiB is about 82 times the limit. The rest is allowance for data the server had handed
        // to the connection before it was closed.
        EXPECT_LT(sent, 16 * 1024 * 1024) << oneLine;
        EXPECT_FALSE(client.Quit());
    }
}

TEST_F(Pop3ClientTest, SilentServerAndClosedPortAreBounded)
{
    // The connection itself succeeds but no greeting follows. The connect limit therefore has to
    // cover the greeting too: ReplyTimeoutMs is still 60000, and waiting for that would break the
    // bound below.
    server.StallGreeting = true;
    client.Settings.ConnectTimeoutMs = 300;
    QElapsedTimer timer;
    timer.start();
    Failure([this] { client.Connect(); }, EPop3Error::TimedOut);
    EXPECT_LT(timer.elapsed(), 5000);

    // With nobody listening the connection is refused, which is told as ConnectFailed and not as a
    // timeout.
    client.Settings.Port = FreeLocalPort();
    const QString text = Failure([this] { client.Connect(); }, EPop3Error::ConnectFailed);
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
}

TEST_F(Pop3ClientTest, CancelDuringAMessageKeepsTheSessionForQuit)
{
    // The lines come to 588890 bytes and the headers to 37, so in chunks of 8192 the reply takes
    // 72 of them. That keeps it under way when the cancel flag goes up.
    QByteArray big = "From: c@example.com\r\nSubject: Big\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        big += "line " + QByteArray::number(i) + " of a long message\r\n";
    server.Messages = {kPlain, big, kPlain};
    server.SlowRetr = 2;
    server.SlowRetrChunk = 8192;
    for (const bool pipelining : {false, true}) {
        SCOPED_TRACE(pipelining ? "pipelining" : "one command at a time");
        server.OfferPipelining(pipelining);
        server.Commands.clear();
        server.Deleted.clear();
        bool cancel = false;
        // Set again in each round, because the flag it refers to is a local of that round.
        client.CancelRequested = [&cancel] { return cancel; };
        client.Connect();
        // The client pipelines once it has seen the capability. In the first round it does not
        // ask, so RetrieveAhead sends nothing and RETR 3 does not reach the server.
        if (pipelining)
            client.Capabilities();
        for (int n = 1; n <= 3; ++n)
            client.RetrieveAhead(n);
        client.Retrieve(1);
        client.Delete(1);
        // Fires while Retrieve(2) waits, since that wait runs the event loop. Set before the call,
        // the flag would not test a cancel in the middle of a reply.
        QTimer::singleShot(60, [&cancel] { cancel = true; });
        Failure([this] { client.Retrieve(2); }, EPop3Error::Cancelled);
        EXPECT_TRUE(client.Connected());
        // QUIT goes out once the rest of the cancelled reply (and the reply
        // to the RETR sent ahead) has been read; the wait lets a timer run.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(1);
        EXPECT_TRUE(client.Quit());
        EXPECT_GT(ticks, 0);
        Settle();
        EXPECT_EQ(server.Commands.last(), QStringLiteral("QUIT"));
        // Cancelling message 2 does not take back the mark on message 1, whose text had been
        // received whole.
        EXPECT_EQ(server.Deleted, QSet<int>{1});
        EXPECT_EQ(server.Commands.contains(QStringLiteral("RETR 3")), pipelining);
    }
}

// ---- pipelining (RFC 2449) ---------------------------------------------------------

TEST_F(Pop3ClientTest, PipelinedCommandsAreAnsweredInTheOrderSent)
{
    // 2000 lines, sent slowly, so that the commands after RETR 2 arrive while this reply is still
    // going out.
    QByteArray slow = "From: c@example.com\r\nSubject: Slow\r\n\r\n";
    for (int i = 0; i < 2000; ++i)
        slow += "line " + QByteArray::number(i) + " of a message that trickles in\r\n";
    server.Messages = {kPlain, slow, kDotted, kDotted};
    // Message numbers: 2 is sent slowly, RETR 3 is refused and DELE 4 is refused, so a refusal
    // falls between good replies both times.
    server.SlowRetr = 2;
    server.ErrOnRetr = 3;
    server.ErrOnDele = 4;
    server.OfferPipelining(true);
    client.Connect();
    EXPECT_EQ(client.Capabilities(), (QStringList{"USER", "UIDL", "PIPELINING"}));
    EXPECT_TRUE(client.Pipelining());

    for (int n = 1; n <= 4; ++n)
        client.RetrieveAhead(n);
    EXPECT_EQ(client.Retrieve(1), kPlain);
    // Returns without waiting for its reply, which lies behind those to RETR 2, 3 and 4. A refusal
    // can thus not be told here; AwaitDeletions tells it.
    client.Delete(1);
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(1);
    EXPECT_EQ(client.Retrieve(2), slow);
    EXPECT_GT(ticks, 0) << "the wait for a reply lets a timer run";
    // A refused message in the middle leaves the session and the replies
    // after it.
    const QString refused = Failure([this] { client.Retrieve(3); }, EPop3Error::ServerRefused);
    EXPECT_EQ(refused, QStringLiteral("-ERR message is locked"));
    EXPECT_EQ(client.Retrieve(4), kDotted);
    client.Delete(2);
    client.Delete(4);
    // Sent after the DELE that will be refused. Replies carry no message number, so they have to
    // be matched by order: a slip by one would blame message 3 or 2 in place of 4.
    client.Delete(3);
    // A refused DELE is told once its reply is read; the others stand.
    const QString notDeleted = Failure([this] { client.AwaitDeletions(); }, EPop3Error::ServerRefused);
    EXPECT_EQ(notDeleted, QStringLiteral("-ERR cannot delete"));
    // Lists the accepted deletions, without 4. Message 3 is among them although its RETR was
    // refused, as the two commands are independent.
    EXPECT_EQ(client.Deletions(), (QList<int>{1, 2, 3}));
    EXPECT_TRUE(client.Quit());
    Settle();
    EXPECT_EQ(server.Deleted, (QSet<int>{1, 2, 3}));
    // The RETRs and the first DELE went out while message 2 was still on its
    // way; the server answered every command in turn.
    EXPECT_EQ(server.Queued, (QStringList{"RETR 3", "RETR 4", "DELE 1"}));
    EXPECT_EQ(server.Commands, (QStringList{"USER alice", "PASS secret", "CAPA", "RETR 1", "RETR 2", "RETR 3",
                                            "RETR 4", "DELE 1", "DELE 2", "DELE 4", "DELE 3", "QUIT"}));
    // Each command is logged once, as it goes out.
    EXPECT_EQ(sent.mid(2), server.Commands.mid(2));
}

TEST_F(Pop3ClientTest, WithoutPipeliningEachCommandWaitsForItsReply)
{
    // An empty list makes the server refuse CAPA. The last name contains PIPELINING, so a search
    // for a part of the text would wrongly turn it on.
    const struct {
        const char *name;
        QList<QByteArray> capabilities;
    } cases[] = {
        {"CAPA refused", {}},
        {"no PIPELINING", {"USER", "UIDL", "TOP"}},
        {"another name", {"X-PIPELINING"}},
    };
    // Keeps the reply to RETR 1 under way for a while. A command sent too early would then be
    // noted in Queued, which must stay empty.
    server.SlowRetr = 1;
    server.ErrOnDele = 2;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.Capabilities = c.capabilities;
        server.Commands.clear();
        server.Queued.clear();
        server.Deleted.clear();
        client.Connect();
        // Capabilities throws when CAPA is refused. The handler makes sure that this happens in
        // the first case alone.
        try {
            EXPECT_EQ(client.Capabilities().size(), c.capabilities.size());
        } catch (const EPop3Error &e) {
            EXPECT_TRUE(c.capabilities.isEmpty());
            EXPECT_EQ(e.kind(), EPop3Error::ServerRefused);
        }
        EXPECT_FALSE(client.Pipelining());
        client.RetrieveAhead(1);
        client.RetrieveAhead(2);
        EXPECT_EQ(client.Retrieve(1), kPlain);
        EXPECT_EQ(client.Retrieve(2), kDotted);
        client.Delete(1);
        // A refused DELE is told at once.
        Failure([this] { client.Delete(2); }, EPop3Error::ServerRefused);
        // Nothing is outstanding, and the refusal of DELE 2 has been told already, so this must
        // not throw again.
        client.AwaitDeletions();
        // Each round expects just its own deletion, so the list has to start empty with a new
        // session.
        EXPECT_EQ(client.Deletions(), QList<int>{1});
        EXPECT_TRUE(client.Quit());
        Settle();
        EXPECT_EQ(server.Deleted, QSet<int>{1});
        EXPECT_TRUE(server.Queued.isEmpty()) << server.Queued.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(server.Commands, (QStringList{"USER alice", "PASS secret", "CAPA", "RETR 1", "RETR 2", "DELE 1",
                                                "DELE 2", "QUIT"}));
    }
}

TEST_F(Pop3ClientTest, ConnectionClosedInAPipelineKeepsTheRepliesThatCameWhole)
{
    // Three RETRs are sent ahead in both cases. With the close after message 2, messages 1 and 2
    // can be read and the third fails; with the close inside message 2, the second is the one that
    // fails.
    const struct {
        const char *name;
        std::function<void(ScriptedPop3Server &)> fault;
        int whole;         // messages that came whole before the close
        const char *text;  // the error of the next one
    } cases[] = {
        {"closed after message 2", [](ScriptedPop3Server &s) { s.DropAfterRetrs = 2; }, 2,
         "Connection closed gracefully by the POP server 127.0.0.1:"},
        {"closed in message 2", [](ScriptedPop3Server &s) { s.DropDuringRetr = 2; }, 1,
         "closed the connection in the middle of its reply"},
    };
    server.OfferPipelining(true);
    bool closeSeen = false;
    // Connected once, outside the loops: the connection lasts as long as the client, and another
    // one per round would add up.
    QObject::connect(&client, &Pop3Client::LogDisconnected, [&closeSeen] { closeSeen = true; });
    for (const auto &c : cases) {
        // The close comes while the client waits, or between two replies.
        for (const bool idle : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (idle ? ", found later" : ", found while waiting"));
            server.DropAfterRetrs = server.DropDuringRetr = 0;
            server.Deleted.clear();
            c.fault(server);
            client.Connect();
            client.Capabilities();
            ASSERT_TRUE(client.Pipelining());
            // Cleared after connecting, so that the close of an earlier session is not taken for
            // this one.
            closeSeen = false;
            for (int n = 1; n <= 3; ++n)
                client.RetrieveAhead(n);
            EXPECT_EQ(client.Retrieve(1), kPlain);
            client.Delete(1);
            if (idle) {
                // Lets the client notice the close before it is asked for the next reply. Replies
                // that had arrived whole must still be handed out afterwards, although the
                // connection is gone.
                ASSERT_TRUE(WaitFor([&closeSeen] { return closeSeen; }));
            }
            // Runs for n = 2 in the first case and not at all in the second, where whole is 1.
            for (int n = 2; n <= c.whole; ++n)
                EXPECT_EQ(client.Retrieve(n), server.Messages.at(n - 1));
            const QString text = Failure([&] { client.Retrieve(c.whole + 1); }, EPop3Error::Disconnected);
            EXPECT_TRUE(text.contains(QLatin1String(c.text))) << text.toStdString();
            EXPECT_FALSE(client.Connected());
            EXPECT_FALSE(client.Quit());
            Settle();
            EXPECT_TRUE(server.Deleted.isEmpty());
        }
    }
}

TEST_F(Pop3ClientTest, RepliesSentAheadWaitInBoundedBuffers)
{
    // Message 2 never ends; its RETR goes out ahead while message 1 is read.
    server.OfferPipelining(true);
    server.EndlessRetr = 2;
    client.Connect();
    client.Capabilities();
    ASSERT_TRUE(client.Pipelining());
    // The limit is given when sending ahead and again when reading the reply.
    client.RetrieveAhead(1, kPlain.size());
    client.RetrieveAhead(2, 200 * 1024);
    EXPECT_EQ(client.Retrieve(1, kPlain.size()), kPlain);
    // Between replies nothing is read: the server is held back by the
    // connection once the buffers on the way are full.
    qint64 sent = -1;
    for (int i = 0; i < 100 && server.EndlessBytes != sent; ++i) {
        sent = server.EndlessBytes;
        Settle(200);
    }
    EXPECT_LT(server.EndlessBytes, 16 * 1024 * 1024);
    // The excess shows when the reply is read, not when it was requested, and the text names
    // message 2 although message 1 was the last one read.
    const QString text = Failure([this] { client.Retrieve(2, 200 * 1024); }, EPop3Error::TooLarge);
    EXPECT_TRUE(text.contains(QStringLiteral("Message 2 on the POP server"))) << text.toStdString();
    EXPECT_FALSE(client.Connected());
}

TEST(Pop3TlsTest, CertificateIsVerifiedBeforeAnythingIsSent)
{
    // Needs a Dovecot installation. Without one the test is skipped, not failed.
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    QString error;
    ASSERT_TRUE(dovecot.Start(error)) << error.toStdString();
    dovecot.Deliver("From: a@example.com\r\nSubject: Secure\r\n\r\nOver TLS\r\n");

    Pop3Client client;
    QStringList sent;
    QStringList status;
    QObject::connect(&client, &Pop3Client::LogSent, [&](const QString &t) { sent << t; });
    QObject::connect(&client, &Pop3Client::LogStatus, [&](const QString &t) { status << t; });
    client.Settings.Host = QStringLiteral("127.0.0.1");
    client.Settings.Port = dovecot.Pop3sPort();
    client.Settings.UserName = dovecot.UserName();
    client.Settings.Password = dovecot.Password();
    client.Settings.UseTls = true;
    // With no extra certificate authority, nothing vouches for the test server's certificate, so
    // the first attempt must fail.
    client.Settings.AdditionalCaCertificates.clear();

    // Not trusted: a clear error naming the server; no command was sent.
    try {
        client.Connect();
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const EPop3Error &e) {
        EXPECT_EQ(e.kind(), EPop3Error::CertificateFailed);
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1:") + QString::number(dovecot.Pop3sPort())))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("The certificate of the POP server 127.0.0.1:")));
        EXPECT_TRUE(e.message().contains(QStringLiteral("could not be verified")));
    }
    // The log is empty, so neither the user name nor the password went out before the certificate
    // was checked.
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(dovecot.MessageCount(), 1);

    // Trusted: the session runs over TLS 1.2 or later.
    client.Settings.AdditionalCaCertificates = dovecot.Certificate();
    client.Connect();
    EXPECT_TRUE(status.join(QLatin1Char('\n')).contains(QRegularExpression(QStringLiteral("TLSv1\\.[23]"))))
        << status.join(QLatin1Char('\n')).toStdString();
    int count = 0;
    qint64 size = 0;
    client.Stat(count, size);
    ASSERT_EQ(count, 1);
    EXPECT_TRUE(client.Retrieve(1).contains("Over TLS"));
    client.Delete(1);
    client.Quit();
    // The result is not looked at: if the wait runs out, the check below fails and shows the
    // count.
    WaitFor([&dovecot] { return dovecot.MessageCount() == 0; });
    EXPECT_EQ(dovecot.MessageCount(), 0);
}

} // namespace
