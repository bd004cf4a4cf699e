// The IMAP client: against a scripted peer for the faults (split literals, NO
// and BYE in the middle of a command, a stalled server, garbage, re-entry)
// and against a private dovecot for every command, read back through a
// second connection as another mail program would see it.

#include "MailTestServers.h"
#include "ScriptedImapServer.h"
#include "TestUtil.h"
#include "WaitFor.h"
#include "platform/ImapClient.h"
#include "platform/Pop3Client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs the operation and hands back the EImapError it threw, so that a test can check kind, code
// and message one by one. If nothing is thrown, the test is marked failed but goes on, and the
// NotConnected error below merely gives the caller something to compare. Exceptions of another
// type pass through.
template <class F> EImapError Failure(F operation)
{
    try {
        operation();
    } catch (const EImapError &e) {
        return e;
    }
    ADD_FAILURE() << "no error";
    return EImapError(EImapError::NotConnected, QString());
}

// Each test gets a fresh server and client, since gtest builds a new fixture object per test. The
// client is declared after the server and is therefore destroyed before it.
class ImapScriptedTest : public ::testing::Test {
protected:
    // It listens from its construction on: SetUp asks for its port before any test has written a
    // script.
    ScriptedImapServer server;
    ImapClient client;
    // The client's log of what it sent, in order. Tests search it to see that a command went out
    // and that the password is masked in it.
    QStringList sent;

    void SetUp() override
    {
        client.Settings.Host = QStringLiteral("127.0.0.1");
        client.Settings.Port = server.Port();
        client.Settings.Tls = ImapConnectionSettings::Security::None;
        client.Settings.UserName = QStringLiteral("alice");
        client.Settings.Password = QStringLiteral("secret");
        // Generous limits, so that a slow machine does not turn a fault test into a time-out. The
        // test that wants a time-out lowers ReplyTimeoutMs itself.
        client.Settings.ConnectTimeoutMs = 30000;
        client.Settings.ReplyTimeoutMs = 60000;
        QObject::connect(&client, &ImapClient::LogSent, [this](const QString &t) { sent << t; });
    }

    // Answers SELECT with a UIDVALIDITY and hands every other command to F.
    void Script(std::function<QList<QByteArray>(const QByteArray &, const QByteArray &)> f)
    {
        // The function is copied into the server's reply handler and outlives this call. What it
        // captures by reference must still exist when the last command of the test is answered.
        server.Reply = [f](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
            // The command comes without its tag, and the first word decides. UID SEARCH, UID FETCH
            // and UID MOVE all have UID as first word, so they reach the test's own function, as
            // do CREATE and LOGOUT.
            const QByteArray name = command.split(' ').value(0).toUpper();
            if (name == "AUTHENTICATE" || name == "LOGIN")
                return ScriptedImapServer::Ok(tag);
            // MOVE is announced here, so UidMove goes out as a UID MOVE command, which the scripts
            // can match.
            if (name == "CAPABILITY")
                return {"* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR UIDPLUS MOVE\r\n" + tag + " OK done\r\n"};
            // A session is selectable only with a UIDVALIDITY, so the helper supplies one. A test
            // that needs a SELECT without it must set server.Reply itself.
            if (name == "SELECT")
                return {"* 2 EXISTS\r\n* OK [UIDVALIDITY 77] ok\r\n" + tag + " OK [READ-WRITE] done\r\n"};
            return f(tag, command);
        };
    }
};

TEST_F(ImapScriptedTest, LiteralSplitAcrossReadsWhileTheEventLoopRuns)
{
    // 44 bytes long, which is the number announced in the literal below. The text has line ends
    // inside, so a reader that stopped at a line instead of counting would cut it short.
    const QByteArray message = "Subject: split\r\n\r\nfirst half | second half\r\n";
    Script([&](const QByteArray &tag, const QByteArray &) -> QList<QByteArray> {
        // The count in braces is in bytes and covers the message alone, not the closing
        // parenthesis that follows it.
        const QByteArray head = "* 1 FETCH (UID 5 FLAGS (\\Seen) BODY[] {" + QByteArray::number(message.size()) + "}\r\n";
        // The first cut falls inside the FETCH line. The message then arrives as 7, 20 and 17
        // bytes, together 44, the first part sharing a read with the end of the head and the last
        // with the closing parenthesis.
        return {head.left(10), head.mid(10) + message.left(7), message.mid(7, 20), message.mid(27) + ")\r\n",
                "* 2 FETCH (UID 6 FLAGS ())\r\n" + tag + " OK done\r\n"};
    });
    client.Connect();
    // The tag V1 shows that the log-on is the first command of the session. The credentials sent
    // along with it appear in the log as asterisks.
    EXPECT_TRUE(sent.contains(QStringLiteral("V1 AUTHENTICATE PLAIN ****"))) << sent.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(client.Select(QStringLiteral("INBOX")).UidValidity, 77u);

    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A timer of one millisecond can fire only if UidFetch runs the event loop while it waits. A
    // blocking wait would leave ticks at zero.
    ticker.start(1);
    const QList<ImapFetched> fetched = client.UidFetch({5, 6}, "(UID FLAGS BODY.PEEK[])");
    ASSERT_EQ(fetched.size(), 2);
    EXPECT_EQ(fetched[0].Uid, 5u);
    EXPECT_EQ(fetched[0].Message, message);
    // The server sent \Seen and the test asks for \seen: flags compare without regard to case.
    EXPECT_TRUE(fetched[0].HasFlag(QStringLiteral("\\seen")));
    // The answer for UID 6 had no BODY item. The message stays empty and must not carry over from
    // UID 5.
    EXPECT_TRUE(fetched[1].Message.isEmpty());
    // The reply came in pieces, one event-loop turn apart: the wait let the
    // timer run.
    EXPECT_GT(ticks, 0);
}

// The sizes a server announces (RFC822.SIZE) are held to the bound where
// they are read, so that the sums of a pass stay far from overflowing; one
// that is no number is no size.
TEST_F(ImapScriptedTest, AnnouncedSizesAreHeldToTheBound)
{
    Script([](const QByteArray &tag, const QByteArray &) -> QList<QByteArray> {
        // UID 2 announces the largest signed 64-bit number and UID 3 one that does not fit into 64
        // bits at all. Both have to end at the same bound, so a failed conversion of too many
        // digits must not be taken for "no number".
        return {"* 1 FETCH (UID 1 RFC822.SIZE 44)\r\n* 2 FETCH (UID 2 RFC822.SIZE 9223372036854775807)\r\n"
                "* 3 FETCH (UID 3 RFC822.SIZE 99999999999999999999999)\r\n* 4 FETCH (UID 4 RFC822.SIZE -7)\r\n" +
                tag + " OK done\r\n"};
    });
    client.Connect();
    client.Select(QStringLiteral("INBOX"));
    const QList<ImapFetched> fetched = client.UidFetch({1, 2, 3, 4}, "(UID RFC822.SIZE)");
    ASSERT_EQ(fetched.size(), 4);
    EXPECT_EQ(fetched[0].Size, 44);
    EXPECT_EQ(fetched[1].Size, MaxAnnouncedSize);
    EXPECT_EQ(fetched[2].Size, MaxAnnouncedSize);
    // -1 stands for a size that is not known, which keeps it apart from a message of zero bytes.
    // The -7 on the wire must not come through as it is.
    EXPECT_EQ(fetched[3].Size, -1);
}

TEST_F(ImapScriptedTest, NoKeepsTheSessionByeEndsIt)
{
    // The move is refused, the search succeeds, and whatever else is sent gets BAD. A client that
    // tried another command in place of the move would therefore fail with other words than those
    // checked below.
    Script([](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        if (command.startsWith("UID MOVE"))
            return {tag + " NO [TRYCREATE] Mailbox doesn't exist: Nowhere\r\n"};
        if (command.startsWith("UID SEARCH"))
            return {"* SEARCH 4 2\r\n" + tag + " OK done\r\n"};
        return {tag + " BAD no\r\n"};
    });
    client.Connect();
    client.Select(QStringLiteral("INBOX"));
    // A refused move is a failure, never a success, and the session goes on.
    const EImapError no = Failure([&] { client.UidMove({2}, QStringLiteral("Nowhere")); });
    EXPECT_EQ(no.kind(), EImapError::ServerRefused);
    // The code in brackets is kept apart from the text, so callers can act on TRYCREATE without
    // searching the message for it.
    EXPECT_EQ(no.code(), "TRYCREATE");
    EXPECT_TRUE(no.message().contains(QLatin1String("doesn't exist")));
    // The server answered 4 2 and the result is 2, 4: UidSearch returns the UIDs in ascending
    // order.
    EXPECT_EQ(client.UidSearch("ALL"), (QList<quint32>{2, 4}));

    // BYE in the middle of a command ends the session with the server's words.
    server.Reply = [](const QByteArray &, const QByteArray &) -> QList<QByteArray> {
        // No tagged line follows the BYE. The client has to end the command on the BYE itself, or
        // it would sit until the reply time-out and report the wrong kind of error.
        return {"* BYE shutting down for maintenance\r\n"};
    };
    const EImapError bye = Failure([&] { client.UidSearch("ALL"); });
    EXPECT_EQ(bye.kind(), EImapError::Disconnected);
    EXPECT_TRUE(bye.message().contains(QLatin1String("shutting down for maintenance")));
    EXPECT_TRUE(bye.message().contains(client.ServerName()));
    EXPECT_FALSE(client.Connected());
    // The lost session stays lost: a later command fails with the same kind and does not reconnect
    // by itself.
    EXPECT_EQ(Failure([&] { client.UidSearch("ALL"); }).kind(), EImapError::Disconnected);
}

// A server that appends its timings to its answers: the errors the user is
// shown leave them out, the log keeps the answer as it came.
TEST_F(ImapScriptedTest, ServerTimingNoteIsLeftOutOfErrorsButLogged)
{
    QStringList logged;
    QObject::connect(&client, &ImapClient::LogStatus, [&](const QString &t) { logged << t; });
    Script([](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        if (command.startsWith("CREATE"))
            return {tag + " NO [ALREADYEXISTS] Mailbox already exists (0.002 + 0.000 + 0.001 secs).\r\n"};
        if (command.startsWith("UID SEARCH"))
            return {"* BYE Server shutting down (0.001 secs).\r\n"};
        return {tag + " BAD no\r\n"};
    });
    client.Connect();
    const EImapError no = Failure([&] { client.Create(QStringLiteral("Archive")); });
    EXPECT_EQ(no.kind(), EImapError::ServerRefused);
    // The whole message is compared. The note in parentheses is gone together with the space
    // before it, the full stop after it stays, and the code ALREADYEXISTS does not appear.
    EXPECT_EQ(no.message(), QStringLiteral("The IMAP server ") + client.ServerName() +
                                QStringLiteral(" refused: Mailbox already exists."));
    // The log line uses the word "answered" and keeps the note, so timings can still be read
    // there.
    EXPECT_TRUE(logged.contains(QStringLiteral("The IMAP server ") + client.ServerName() +
                                QStringLiteral(" answered: Mailbox already exists (0.002 + 0.000 + 0.001 secs).")))
        << logged.join(QLatin1Char('|')).toStdString();

    client.Select(QStringLiteral("INBOX"));
    const EImapError bye = Failure([&] { client.UidSearch("ALL"); });
    EXPECT_EQ(bye.kind(), EImapError::Disconnected);
    // A BYE takes another path to the user than a NO, so the removal of the note is checked for it
    // separately.
    EXPECT_TRUE(bye.message().endsWith(QLatin1String(" closed the connection: Server shutting down.")))
        << bye.message().toStdString();
    EXPECT_TRUE(logged.contains(QStringLiteral("The IMAP server ") + client.ServerName() +
                                QStringLiteral(" answered: Server shutting down (0.001 secs).")));
}

// A server that closes the connection ends the session with what happened:
// cut in the middle of its reply (inside a message, or between the messages
// of a fetch), gone before it answered, or gone between two commands.
TEST_F(ImapScriptedTest, AClosedConnectionIsToldAsWhereItWasCut)
{
    // 16 bytes of header, 2000 of body and a line end make 2018 bytes. The first case sends 700 of
    // them, so the literal is still 1318 bytes short when the connection closes.
    const QByteArray message = "Subject: cut\r\n\r\n" + QByteArray(2000, 'x') + "\r\n";
    const QByteArray head = "* 1 FETCH (UID 5 BODY[] {" + QByteArray::number(message.size()) + "}\r\n";
    // Hangup in a reply list closes the connection at that point. In the second case the message
    // is whole but the tagged line is missing, so the fetch must fail and not return the one
    // message as if it were all.
    const struct {
        const char *name;
        QList<QByteArray> reply;
        const char *told;
    } cases[] = {
        {"inside a message", {head + message.left(700), ScriptedImapServer::Hangup}, " in the middle of its reply"},
        {"after a whole message", {head + message + ")\r\n", ScriptedImapServer::Hangup}, " in the middle of its reply"},
        {"before any answer", {ScriptedImapServer::Hangup}, " before it answered"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The script holds its own copy of the reply, so it does not depend on the loop variable.
        const QList<QByteArray> reply = c.reply;
        Script([reply](const QByteArray &, const QByteArray &) { return reply; });
        // The same client connects again in every round, so this also shows that Connect starts a
        // clean session after a lost one.
        client.Connect();
        client.Select(QStringLiteral("INBOX"));
        const EImapError cut = Failure([&] { client.UidFetch({5, 6}, "(UID BODY.PEEK[])"); });
        EXPECT_EQ(cut.kind(), EImapError::Disconnected);
        EXPECT_EQ(cut.message(),
                  QStringLiteral("The IMAP server ") + client.ServerName() + QLatin1String(" closed the connection") +
                      QLatin1String(c.told));
        EXPECT_FALSE(client.Connected());
    }

    // Between two commands: the next one tells of the close.
    Script([](const QByteArray &tag, const QByteArray &) -> QList<QByteArray> { return {tag + " OK done\r\n"}; });
    client.Connect();
    client.Select(QStringLiteral("INBOX"));
    bool gone = false;
    // The context object of the connection below. It is destroyed before gone is, which cuts the
    // connection while the variable the handler writes to still exists.
    QObject listening;
    QObject::connect(&client, &ImapClient::LogDisconnected, &listening, [&gone] { gone = true; });
    // The client learns of the close only through the event loop, hence the wait for
    // LogDisconnected. Without it the search could still be sent, and the error would be the one
    // for a reply that never came.
    server.Drop();
    ASSERT_TRUE(WaitFor([&] { return gone; }));
    const EImapError idle = Failure([&] { client.UidSearch("ALL"); });
    EXPECT_EQ(idle.kind(), EImapError::Disconnected);
    // No command was under way when the connection closed, so the message ends here, without "
    // before it answered" or " in the middle of its reply".
    EXPECT_EQ(idle.message(), QStringLiteral("The IMAP server ") + client.ServerName() +
                                  QLatin1String(" closed the connection"));
}

TEST_F(ImapScriptedTest, StalledServerTimesOutAndCancelEndsTheWait)
{
    // An empty list means no answer at all, with the connection left open. Log-on and SELECT are
    // still answered by the helper, so the first wait that stalls is the search.
    Script([](const QByteArray &, const QByteArray &) -> QList<QByteArray> { return {}; });
    client.Settings.ReplyTimeoutMs = 300;
    client.Connect();
    client.Select(QStringLiteral("INBOX"));
    const EImapError stalled = Failure([&] { client.UidSearch("ALL"); });
    EXPECT_EQ(stalled.kind(), EImapError::TimedOut);
    EXPECT_TRUE(stalled.message().contains(client.ServerName()));

    // Back to a long limit, so that the second wait can end within the test's time only by the
    // cancel.
    client.Settings.ReplyTimeoutMs = 60000;
    client.Connect();
    client.Select(QStringLiteral("INBOX"));
    bool cancel = false;
    // The client asks this function while it waits. The timer that sets the flag runs inside that
    // same wait, because the wait turns the event loop: about 50 ms in, the answer changes to
    // true.
    client.CancelRequested = [&] { return cancel; };
    QTimer::singleShot(50, [&] { cancel = true; });
    EXPECT_EQ(Failure([&] { client.UidSearch("ALL"); }).kind(), EImapError::Cancelled);
}

TEST_F(ImapScriptedTest, NoSecondCommandWhileOneWaits)
{
    Script([](const QByteArray &tag, const QByteArray &) -> QList<QByteArray> {
        // The empty pieces hold the tagged line back for a few turns of the event loop, which
        // leaves the first search waiting long enough for the timer below to run.
        return {"* SEARCH 1\r\n", "", "", "", tag + " OK done\r\n"};
    });
    client.Connect();
    client.Select(QStringLiteral("INBOX"));
    QList<EImapError::Kind> nested;
    // Due at the next turn of the event loop, which is the one inside the outer UidSearch. This is
    // how a click or a timer in a program could re-enter the client. The error is caught in the
    // handler, since Qt does not support exceptions leaving one.
    QTimer::singleShot(0, [&] {
        try {
            client.UidSearch("ALL");
        } catch (const EImapError &e) {
            nested << e.kind();
        }
    });
    EXPECT_EQ(client.UidSearch("ALL"), QList<quint32>{1});
    // One entry of kind Busy proves two things: the nested call did run, and it was refused. An
    // empty list would mean that the timer had come too late to test anything.
    EXPECT_EQ(nested, QList<EImapError::Kind>{EImapError::Busy});
    EXPECT_TRUE(client.Connected());
}

TEST_F(ImapScriptedTest, PipelinedFetchIsSentAtOnceAndKeptApartFromLaterCommands)
{
    // Each FETCH answers for the UIDs of its set (one or two of 1..9), with
    // an unsolicited EXPUNGE and flag change in between; UID 4 is refused.
    Script([](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        // In "UID FETCH 1:2 (UID BODY.PEEK[])" word 1 is the command and word 2 the set of UIDs.
        const QList<QByteArray> words = command.split(' ');
        if (words.value(1) == "SEARCH")
            return {"* SEARCH 1 2 3\r\n", tag + " OK done\r\n"};
        if (words.value(1) != "FETCH")
            return {tag + " BAD what\r\n"};
        if (words.value(2) == "4")
            return {tag + " NO [UNAVAILABLE] gone\r\n"};
        QList<QByteArray> reply;
        QList<QByteArray> uids = words.value(2).split(',');
        // The client writes neighbouring UIDs as a range, so {1, 2} arrives as 1:2. The ranges
        // these tests use are spelled out here, and a set without a range is split at its commas.
        if (words.value(2) == "1:2")
            uids = {"1", "2"};
        if (words.value(2) == "6:7")
            uids = {"6", "7"};
        if (words.value(2) == "5:7")
            uids = {"5", "6", "7"};
        for (const QByteArray &uid : uids) {
            const QByteArray body = "Subject: message " + uid + "\r\n\r\nbody " + uid + "\r\n";
            reply << "* " + uid + " FETCH (UID " + uid + " BODY[] {" + QByteArray::number(body.size()) + "}\r\n" +
                         body + ")\r\n";
            // Neither line belongs to the fetch: UID 8 is not asked for in any case. If the client
            // took the flag change for an answer, the counts checked below would be too high.
            reply << "* 9 EXPUNGE\r\n* 8 FETCH (UID 8 FLAGS (\\Seen))\r\n";
        }
        reply << tag + " OK done\r\n";
        return reply;
    });
    client.Connect();
    client.Select(QStringLiteral("INBOX"));

    // Sent without waiting: the server has it before anyone asks for it.
    const qsizetype before = server.Commands.size();
    client.BeginUidFetch({1, 2}, "(UID BODY.PEEK[])");
    EXPECT_TRUE(client.FetchUnderWay());
    // Nothing in the client is waiting now, so the test turns the event loop itself until the
    // command has arrived. The limit of 60 seconds keeps a command that is never sent from hanging
    // the test.
    QElapsedTimer waited;
    waited.start();
    while (server.Commands.size() == before && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_EQ(server.Commands.size(), before + 1);
    EXPECT_TRUE(server.Commands.last().endsWith("UID FETCH 1:2 (UID BODY.PEEK[])")) << server.Commands.last().constData();
    // One fetch at a time: a second one is refused, sending nothing.
    EXPECT_EQ(Failure([&] { client.BeginUidFetch({3}, "(UID BODY.PEEK[])"); }).kind(), EImapError::Busy);
    // Gives a wrongly sent command the chance to arrive before the commands are counted again.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.Commands.size(), before + 1);

    // A later command waits for the fetch; neither takes the other's replies.
    EXPECT_EQ(client.UidSearch("ALL"), (QList<quint32>{1, 2, 3}));
    // The replies to the fetch were read while the search waited for its own. They have to be kept
    // until they are collected here, though another command has finished in the meantime.
    const QList<ImapFetched> fetched = client.EndUidFetch();
    EXPECT_FALSE(client.FetchUnderWay());
    // Exactly two: the unsolicited flag changes for UID 8 have been left out.
    ASSERT_EQ(fetched.size(), 2);
    EXPECT_EQ(fetched[0].Uid, 1u);
    EXPECT_EQ(fetched[0].Message, QByteArray("Subject: message 1\r\n\r\nbody 1\r\n"));
    EXPECT_EQ(fetched[1].Uid, 2u);

    // Fetched the same as UidFetch, however the caller's turns fall.
    struct Case {
        const char *name;
        QList<quint32> uids;
        // Puts another command between begin and end, so that the replies of the fetch are read by
        // that command's wait and not by EndUidFetch.
        bool searchBetween;
        // Set where the script answers NO. The error then belongs to EndUidFetch, whoever read it.
        bool refused;
    };
    const Case cases[] = {
        {"one message", {5}, false, false},
        {"search in between", {6, 7}, true, false},
        {"refused", {4}, false, true},
        {"refused, search in between", {4}, true, true},
        {"nothing asked", {}, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        client.BeginUidFetch(c.uids, "(UID BODY.PEEK[])");
        if (c.searchBetween) {
            // With the refused fetch in front, the search must still succeed. The NO carries the
            // tag of the fetch and is kept for its end.
            EXPECT_EQ(client.UidSearch("ALL").size(), 3);
        }
        if (c.refused) {
            const EImapError e = Failure([&] { client.EndUidFetch(); });
            EXPECT_EQ(e.kind(), EImapError::ServerRefused);
            EXPECT_EQ(e.code(), QByteArray("UNAVAILABLE"));
        } else {
            const QList<ImapFetched> got = client.EndUidFetch();
            ASSERT_EQ(got.size(), c.uids.size());
            for (int i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i].Message, "Subject: message " + QByteArray::number(c.uids[i]) + "\r\n\r\nbody " +
                                              QByteArray::number(c.uids[i]) + "\r\n");
        }
        // Holds after a refusal too. A fetch left standing would make the next round's
        // BeginUidFetch fail as Busy.
        EXPECT_FALSE(client.FetchUnderWay());
        EXPECT_TRUE(client.Connected());
    }
    // Taken one by one as they come, in any order: the end gives the rest.
    client.BeginUidFetch({5, 6, 7}, "(UID BODY.PEEK[])");
    ImapFetched one;
    // UID 3 is not part of this fetch, so there is nothing to hand out, and the fetch goes on
    // undisturbed.
    EXPECT_FALSE(client.NextUidFetched(3, one));
    // UID 6 is asked for first although the server sends 5 before it. The message passed over has
    // to be kept, as the request for 5 right after shows.
    ASSERT_TRUE(client.NextUidFetched(6, one));
    EXPECT_EQ(one.Message, QByteArray("Subject: message 6\r\n\r\nbody 6\r\n"));
    ASSERT_TRUE(client.NextUidFetched(5, one));
    EXPECT_EQ(one.Uid, 5u);
    const QList<ImapFetched> rest = client.EndUidFetch();
    // What NextUidFetched has handed out is not given a second time, so of 5, 6 and 7 only 7 is
    // left.
    ASSERT_EQ(rest.size(), 1);
    EXPECT_EQ(rest.first().Uid, 7u);
    // The session ends normally after a fetch that was begun and never taken.
    client.BeginUidFetch({5}, "(UID BODY.PEEK[])");
    // The script has no answer for LOGOUT but BAD. Logout must still return without an error, with
    // the fetch outstanding before it.
    client.Logout();
    EXPECT_TRUE(server.Commands.last().endsWith("LOGOUT")) << server.Commands.last().constData();
}

TEST_F(ImapScriptedTest, GarbageEndsTheSession)
{
    Script([](const QByteArray &tag, const QByteArray &) -> QList<QByteArray> {
        // The literal announces far more than the bound set below, and its bytes never come. The
        // announcement itself must be refused; waiting for the bytes would end in a time-out
        // instead of a protocol error.
        return {"* 1 FETCH (UID 1 BODY[] {99999999999}\r\n" + tag + " OK\r\n"};
    });
    client.Settings.MaxResponseBytes = 1024 * 1024;
    client.Connect();
    client.Select(QStringLiteral("INBOX"));
    const EImapError e = Failure([&] { client.UidFetch({1}, "(BODY[])"); });
    EXPECT_EQ(e.kind(), EImapError::ProtocolError);
    // Once a length cannot be believed, nobody can tell where the next response begins, so the
    // session cannot go on.
    EXPECT_FALSE(client.Connected());
}

TEST_F(ImapScriptedTest, SelectWithoutUidValidityClosesTheSession)
{
    // The shared helper always sends a UIDVALIDITY, so the replies are written out here. Commands
    // other than the log-on and SELECT get a good search answer: a search that slipped through
    // would succeed and be noticed.
    server.Reply = [](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        const QByteArray name = command.split(' ').value(0).toUpper();
        if (name == "AUTHENTICATE")
            return ScriptedImapServer::Ok(tag);
        if (name == "SELECT")
            return {"* 2 EXISTS\r\n" + tag + " OK [READ-WRITE] done\r\n"};
        return {"* SEARCH 1 2\r\n" + tag + " OK done\r\n"};
    };
    client.Connect();
    const EImapError e = Failure([&] { client.Select(QStringLiteral("INBOX")); });
    // The server said OK, but UIDs mean nothing without the UIDVALIDITY they belong to, so the
    // client turns the answer into an error.
    EXPECT_EQ(e.kind(), EImapError::ProtocolError);
    EXPECT_TRUE(e.SessionLost());
    EXPECT_TRUE(e.message().contains(QLatin1String("UIDVALIDITY")));
    EXPECT_FALSE(client.Connected());
    // Nothing more goes to the server: the next command fails at once.
    const int commands = server.Commands.size();
    // The kind is still ProtocolError, not a general "not connected": the session remembers why it
    // ended.
    EXPECT_EQ(Failure([&] { client.UidSearch("ALL"); }).kind(), EImapError::ProtocolError);
    // Logging out of a closed session is allowed. It throws nothing and, as the count shows, sends
    // nothing.
    client.Logout();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.Commands.size(), commands);
}

TEST_F(ImapScriptedTest, HostileLinesAreBoundedWhateverTheirCut)
{
    // A line of brackets (once parsed in time quadratic in its length) is
    // read, and a line larger than a response may be is refused even when
    // it arrives in one piece.
    const QByteArray brackets = QByteArray("[]").repeated(300 * 1000);
    // The FETCH items choose the answer: with BODY the 600,000 bytes of brackets, otherwise a line
    // of about 200,000 bytes.
    Script([&](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
        if (command.contains("BODY"))
            return {"* 1 FETCH (UID 5 X" + brackets + ")\r\n" + tag + " OK done\r\n"};
        return {"* 1 FETCH (UID 5 X" + QByteArray(200 * 1000, 'x') + ")\r\n" + tag + " OK done\r\n"};
    });
    // Half the size of the line that the first fetch will get, so the refusal comes from this
    // bound.
    client.Settings.MaxResponseBytes = 100 * 1000;
    client.Connect();
    client.Select(QStringLiteral("INBOX"));
    EXPECT_EQ(Failure([&] { client.UidFetch({5}, "(UID FLAGS)"); }).kind(), EImapError::ProtocolError);
    EXPECT_FALSE(client.Connected());

    // Now well above the 600,000 bytes, so that size is no reason to refuse and the brackets
    // really are parsed. The new session is needed because the first one has ended.
    client.Settings.MaxResponseBytes = 4 * 1000 * 1000;
    client.Connect();
    client.Select(QStringLiteral("INBOX"));
    const QList<ImapFetched> fetched = client.UidFetch({5}, "(UID BODY[])");
    ASSERT_EQ(fetched.size(), 1);
    EXPECT_EQ(fetched[0].Uid, 5u);
    EXPECT_TRUE(client.Connected());
}

TEST_F(ImapScriptedTest, LogOnWithoutPlainUsesLiteralsAndStartTlsIsNeverSkipped)
{
    // Without AUTH=PLAIN in the greeting the client falls back to the LOGIN command.
    server.Greeting = "* OK [CAPABILITY IMAP4rev1] ready\r\n";
    // 11 characters but 12 bytes, as the umlaut takes two in UTF-8. That gives the {12} expected
    // below. The umlaut is also why the password goes as a literal while the user name can be
    // quoted.
    client.Settings.Password = QStringLiteral("p\u00e4ss \"word\"");
    client.Connect();
    EXPECT_TRUE(server.Commands.contains("V1 LOGIN \"alice\" {12}\r\np\xc3\xa4ss \"word\""))
        << server.Commands.value(0).constData();
    EXPECT_TRUE(sent.contains(QStringLiteral("V1 LOGIN alice ****")));
    // Looks for a part of the password in every line, so a half-masked literal or its continuation
    // would be found as well.
    for (const QString &line : std::as_const(sent))
        EXPECT_FALSE(line.contains(QLatin1String("word")));

    // Asked for STARTTLS, a server without it is refused before the log-on.
    server.Commands.clear();
    // The greeting still offers no STARTTLS. Going on in plain text would send the password
    // unprotected, so Connect has to fail before any LOGIN.
    client.Settings.Tls = ImapConnectionSettings::Security::StartTls;
    const EImapError e = Failure([&] { client.Connect(); });
    EXPECT_EQ(e.kind(), EImapError::ConnectFailed);
    EXPECT_TRUE(e.message().contains(QLatin1String("STARTTLS")));
    for (const QByteArray &c : std::as_const(server.Commands))
        EXPECT_FALSE(c.contains("LOGIN")) << c.constData();

    // A refused log-on names the server.
    server.Greeting = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR] ready\r\n";
    // Back to plain connections, so that Connect gets as far as the log-on and meets the refusal
    // below.
    client.Settings.Tls = ImapConnectionSettings::Security::None;
    server.Reply = [](const QByteArray &tag, const QByteArray &) -> QList<QByteArray> {
        return {tag + " NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"};
    };
    const EImapError refused = Failure([&] { client.Connect(); });
    // A NO to the log-on is reported as a failed connect, not as ServerRefused, the kind that a NO
    // to a later command gets.
    EXPECT_EQ(refused.kind(), EImapError::ConnectFailed);
    EXPECT_TRUE(refused.message().contains(client.ServerName()));
    EXPECT_TRUE(refused.message().contains(QLatin1String("Authentication failed")));
}

// ---- against dovecot ------------------------------------------------------------------------------

class ImapDovecotTest : public ::testing::Test {
protected:
    // One server for all tests of the suite, so mail and folders left by one test are there for
    // the next. It is null if dovecot is missing or did not start.
    static std::unique_ptr<DovecotServer> s_server;
    static QString s_error;

    static void SetUpTestSuite()
    {
        // Leaves the pointer null without an error text. SetUp then skips each test.
        if (!DovecotServer::Available())
            return;
        s_server = std::make_unique<DovecotServer>();
        // The reason is kept in s_error and the pointer cleared, so every test of the suite fails
        // in SetUp with that text and none runs against a server that is not there.
        if (!s_server->Start(s_error))
            s_server.reset();
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        // Has to come before the check of the pointer, which is null in this case too: a missing
        // dovecot is a skip, a dovecot that does not start is a failure.
        if (!DovecotServer::Available())
            GTEST_SKIP() << DovecotServer::SkipReason();
        ASSERT_TRUE(s_server) << s_error.toStdString();
    }

    // Needs a running server. The port follows from the kind of security: implicit TLS has its
    // own, while STARTTLS begins on the plain one.
    static void Configure(ImapClient &c, ImapConnectionSettings::Security tls = ImapConnectionSettings::Security::ImplicitTls)
    {
        c.Settings.Host = QStringLiteral("127.0.0.1");
        c.Settings.Tls = tls;
        c.Settings.Port = tls == ImapConnectionSettings::Security::ImplicitTls ? s_server->ImapsPort()
                                                                                : s_server->ImapPort();
        c.Settings.UserName = s_server->UserName();
        c.Settings.Password = s_server->Password();
        // The server's certificate is added as an authority, so verification stays switched on and
        // still succeeds. Tests of a refusal clear this list.
        c.Settings.AdditionalCaCertificates = s_server->Certificate();
        c.Settings.ConnectTimeoutMs = 30000;
        c.Settings.ReplyTimeoutMs = 60000;
    }

    // The same subject gives the same bytes each time, so a test can deliver a message and later
    // compare against a new call without keeping the first.
    static QByteArray Message(const QByteArray &subject)
    {
        return "From: ann@example.com\r\nTo: help@shop.example\r\nSubject: " + subject +
               "\r\nMessage-ID: <" + subject + "@example.com>\r\n\r\nBody of " + subject + "\r\n";
    }
};

std::unique_ptr<DovecotServer> ImapDovecotTest::s_server;
QString ImapDovecotTest::s_error;

TEST_F(ImapDovecotTest, EveryCommandAsAnotherClientSeesIt)
{
    s_server->Deliver(Message("one"));
    s_server->Deliver(Message("two"));
    s_server->Deliver(Message("three"));

    ImapClient client;
    Configure(client);
    client.Connect();
    ImapClient other;
    // The second client uses STARTTLS, so this one test takes both ways to an encrypted session.
    Configure(other, ImapConnectionSettings::Security::StartTls);
    other.Connect();
    // The new UIDs that UidMove and Append return further down come with this extension, so its
    // absence would explain their failure.
    EXPECT_TRUE(client.HasCapability(QStringLiteral("UIDPLUS")));

    QMap<QString, QString> uses;
    for (const ImapMailbox &box : client.List())
        uses.insert(box.Name, box.SpecialUse());
    EXPECT_EQ(uses.value(QStringLiteral("Sent")), QStringLiteral("\\Sent"));
    EXPECT_EQ(uses.value(QStringLiteral("Trash")), QStringLiteral("\\Trash"));
    EXPECT_TRUE(uses.contains(QStringLiteral("INBOX")));

    const ImapSelected inbox = client.Select(QStringLiteral("INBOX"));
    EXPECT_EQ(inbox.Exists, 3);
    EXPECT_NE(inbox.UidValidity, 0u);
    const QList<quint32> uids = client.UidSearch("ALL");
    ASSERT_EQ(uids.size(), 3);
    const QList<ImapFetched> fetched = client.UidFetch(uids, "(UID FLAGS RFC822.SIZE BODY.PEEK[])");
    ASSERT_EQ(fetched.size(), 3);
    // UIDs rise in the order of delivery, so the second entry is "two", byte for byte.
    EXPECT_EQ(fetched[1].Message, Message("two"));
    EXPECT_EQ(fetched[1].Size, Message("two").size());
    EXPECT_FALSE(fetched[1].HasFlag(QStringLiteral("\\Seen")));   // PEEK left it unread

    // Mark read.
    client.UidStoreFlags({uids[0]}, {QStringLiteral("\\Seen")}, true);
    // Selecting again gives the second session the present state of the mailbox. That is why it is
    // repeated before each look from outside.
    other.Select(QStringLiteral("INBOX"));
    EXPECT_EQ(other.UidSearch("SEEN"), QList<quint32>{uids[0]});

    // Create a folder with a name beyond ASCII and move a message there.
    const QString orders = QStringLiteral("Bestellungen \u00e4");
    client.Create(orders);
    // The result maps each old UID to the one the message got in the target folder.
    const QMap<quint32, quint32> moved = client.UidMove({uids[1]}, orders);
    ASSERT_TRUE(moved.contains(uids[1]));
    other.Select(QStringLiteral("INBOX"));
    EXPECT_EQ(other.UidSearch("ALL"), (QList<quint32>{uids[0], uids[2]}));
    other.Select(orders);
    const QList<ImapFetched> there = other.UidFetch(other.UidSearch("ALL"), "(UID BODY.PEEK[])");
    ASSERT_EQ(there.size(), 1);
    // The UID reported to the first client must be the one that a second session finds.
    EXPECT_EQ(there[0].Uid, moved.value(uids[1]));
    EXPECT_EQ(there[0].Message, Message("two"));
    bool listed = false;
    // On the wire the name is in modified UTF-7. The comparison holds only if List decodes what
    // Create encoded.
    for (const ImapMailbox &box : other.List())
        listed = listed || box.Name == orders;
    EXPECT_TRUE(listed);

    // Append to Sent, read.
    const QByteArray copy = Message("sent copy");
    const quint32 appended = client.Append(QStringLiteral("Sent"), {QStringLiteral("\\Seen")}, copy);
    EXPECT_NE(appended, 0u);
    other.Select(QStringLiteral("Sent"));
    const QList<ImapFetched> sentCopy = other.UidFetch({appended}, "(UID FLAGS BODY.PEEK[])");
    ASSERT_EQ(sentCopy.size(), 1);
    EXPECT_EQ(sentCopy[0].Message, copy);
    EXPECT_TRUE(sentCopy[0].HasFlag(QStringLiteral("\\Seen")));

    // Expunge one message only.
    client.Select(QStringLiteral("INBOX"));
    // \Deleted only marks the message; it takes the expunge to remove it.
    client.UidStoreFlags({uids[2]}, {QStringLiteral("\\Deleted")}, true);
    client.UidExpunge({uids[2]});
    other.Select(QStringLiteral("INBOX"));
    EXPECT_EQ(other.UidSearch("ALL"), QList<quint32>{uids[0]});

    client.Logout();
    other.Logout();
    EXPECT_FALSE(client.Connected());
    // Clean up for the other cases.
    ImapClient cleaner;
    Configure(cleaner);
    cleaner.Connect();
    cleaner.Select(QStringLiteral("INBOX"));
    // Empties INBOX, the mailbox where deliveries arrive. The created folder and the copy in Sent
    // stay on the shared server.
    cleaner.UidStoreFlags(cleaner.UidSearch("ALL"), {QStringLiteral("\\Deleted")}, true);
    cleaner.UidExpunge(cleaner.UidSearch("DELETED"));
    cleaner.Logout();
}

TEST_F(ImapDovecotTest, UntrustedCertificateIsRefusedNamingTheServer)
{
    ImapClient client;
    Configure(client);
    // Without the added authority nothing vouches for the server's certificate, so the handshake
    // must fail.
    client.Settings.AdditionalCaCertificates.clear();
    const EImapError e = Failure([&] { client.Connect(); });
    EXPECT_EQ(e.kind(), EImapError::CertificateFailed);
    // Only the beginning is compared, as the reason after the colon does not come from the
    // client's own wording.
    EXPECT_TRUE(e.message().startsWith(QStringLiteral("The certificate of the IMAP server ") + client.ServerName() +
                                       QStringLiteral(" could not be verified: ")))
        << e.message().toStdString();
    EXPECT_FALSE(client.Connected());

    // The same through STARTTLS: refused before the log-on.
    ImapClient upgraded;
    Configure(upgraded, ImapConnectionSettings::Security::StartTls);
    upgraded.Settings.AdditionalCaCertificates.clear();
    QStringList sent;
    QObject::connect(&upgraded, &ImapClient::LogSent, [&](const QString &t) { sent << t; });
    EXPECT_EQ(Failure([&] { upgraded.Connect(); }).kind(), EImapError::CertificateFailed);
    // Some commands may have been sent before the upgrade, but no log-on may be among them.
    for (const QString &line : std::as_const(sent))
        EXPECT_FALSE(line.contains(QLatin1String("AUTHENTICATE")) || line.contains(QLatin1String("LOGIN")));
}

TEST_F(ImapDovecotTest, WrongPasswordIsRefused)
{
    ImapClient client;
    Configure(client);
    client.Settings.Password = QStringLiteral("wrong");
    const EImapError e = Failure([&] { client.Connect(); });
    EXPECT_EQ(e.kind(), EImapError::ConnectFailed);
    // The server was reached and its certificate accepted, so the message has to speak of the
    // log-on and not of the connection.
    EXPECT_TRUE(e.message().contains(QLatin1String("refused the log-on")));
}

// The IMAP and POP3 clients each keep their own defaults: a test or an
// account that sets one protocol's certificates or time-outs leaves the
// other's as they were.
TEST(MailClientDefaultsTest, EachProtocolKeepsItsOwn)
{
    // The defaults are static and would reach every client created later in this process. The
    // guard puts them back however the test ends.
    const auto restore = qScopeGuard([] {
        ImapClient::SetDefaultTimeouts(30000, 60000);
        ImapClient::SetDefaultAdditionalCaCertificates({});
        Pop3Client::SetDefaultTimeouts(30000, 60000);
        Pop3Client::SetDefaultAdditionalCaCertificates({});
    });
    // An empty certificate is enough, because only the length of the list is looked at.
    const QList<QSslCertificate> ca{QSslCertificate()};
    // Four different numbers, so that a value that ends up with the wrong protocol or in the wrong
    // field shows. Certificates are set for POP3 alone.
    ImapClient::SetDefaultTimeouts(1111, 2222);
    Pop3Client::SetDefaultTimeouts(3333, 4444);
    Pop3Client::SetDefaultAdditionalCaCertificates(ca);

    // A client takes the defaults when it is constructed, so both must be created after the calls
    // above.
    const ImapClient imap;
    const Pop3Client pop;
    EXPECT_EQ(imap.Settings.ConnectTimeoutMs, 1111);
    EXPECT_EQ(imap.Settings.ReplyTimeoutMs, 2222);
    EXPECT_TRUE(imap.Settings.AdditionalCaCertificates.isEmpty());
    EXPECT_EQ(pop.Settings.ConnectTimeoutMs, 3333);
    EXPECT_EQ(pop.Settings.ReplyTimeoutMs, 4444);
    EXPECT_EQ(pop.Settings.AdditionalCaCertificates.size(), 1);
}

} // namespace
