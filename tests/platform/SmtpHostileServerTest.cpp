// The SMTP protocol core and client against servers that do not play fair:
// endless or oversized replies, garbage, an empty login challenge, replies
// that come before their command. Each costs at most the time-out, ends the
// message with a clear, printable error, and the next message goes on.

#include "SendTestSupport.h"
#include "TestUtil.h"
#include "platform/SmtpClient.h"
#include "platform/SmtpProtocol.h"

#include <QTimer>
#include <gtest/gtest.h>

namespace {

SmtpClient::Account LoopbackAccount(const ScriptedSmtpServer &server, int timeoutSeconds)
{
    SmtpClient::Account a;
    a.Host = server.Address().toString();
    a.Port = server.Port();
    a.TimeoutSeconds = timeoutSeconds;
    a.HeloName = QStringLiteral("client.test");
    return a;
}

const QByteArray kMessage = "From: ann@example.com\r\nTo: bob@example.org\r\nSubject: test\r\n\r\nHello\r\n";

bool SendOne(SmtpClient &client)
{
    return client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage);
}

// Ends a wait that the code under test would not end by itself, so that a
// fault fails the test instead of hanging it.
struct Watchdog {
    QTimer timer;
    bool fired = false;
    Watchdog(SmtpClient &client, int ms)
    {
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [this, &client] {
            fired = true;
            client.Cancel();
        });
        timer.start(ms);
    }
};

bool HasControlCharacters(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127 || c == QChar::ReplacementCharacter)
            return true;
    return false;
}

SmtpReplyReader::Result Read(SmtpReplyReader &reader, SmtpReply &reply, QString &error)
{
    return reader.NextReply(reply, error);
}

} // namespace

// ---- the reply reader ----------------------------------------------------------

TEST(SmtpReplyReaderTest, RepliesComeWholeAndWhatFollowsAReplyIsSeen)
{
    using R = SmtpReplyReader::Result;
    struct Case {
        const char *name;
        QByteArray fed;
        R result;
        int code;
        int lines;
        bool pending;   // bytes behind the reply
    } cases[] = {
        {"one line", "250 OK\r\n", R::Complete, 250, 1, false},
        {"bare LF", "250 OK\n", R::Complete, 250, 1, false},
        {"code alone", "334\r\n", R::Complete, 334, 1, false},
        {"continued", "250-a\r\n250-b\r\n250 c\r\n", R::Complete, 250, 3, false},
        {"unfinished", "250-a\r\n250 c", R::Incomplete, 0, 0, true},
        // The reply to DATA with the verdict on the message glued behind it,
        // sent before the message was.
        {"glued to 354", "354 go ahead\r\n250 OK\r\n", R::Complete, 354, 1, true},
        {"no reply line", "hello\r\n", R::Bad, 0, 1, false},
        {"empty line", "\r\n", R::Bad, 0, 1, false},
        // Reply codes begin with 1 to 5, their second digit 0 to 5.
        {"first digit 0", "050-x\r\n250 OK\r\n", R::Bad, 0, 1, true},
        {"first digit 6", "650 OK\r\n", R::Bad, 0, 1, false},
        {"second digit 6", "260 OK\r\n", R::Bad, 0, 1, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpReplyReader reader;
        reader.Feed(c.fed);
        SmtpReply reply;
        QString error;
        EXPECT_EQ(Read(reader, reply, error), c.result);
        EXPECT_EQ(reply.Code, c.code);
        EXPECT_EQ(reply.Lines.size(), c.lines);
        EXPECT_EQ(reader.HasPending(), c.pending);
    }
    // The same reply fed a byte at a time.
    SmtpReplyReader reader;
    const QByteArray bytes = "250-first\r\n250 last\r\n";
    SmtpReply reply;
    QString error;
    for (int i = 0; i < bytes.size() - 1; ++i) {
        reader.Feed(bytes.mid(i, 1));
        ASSERT_EQ(Read(reader, reply, error), SmtpReplyReader::Result::Incomplete) << i;
    }
    reader.Feed(bytes.right(1));
    ASSERT_EQ(Read(reader, reply, error), SmtpReplyReader::Result::Complete);
    EXPECT_EQ(reply.Lines, (QList<QByteArray>{"250-first", "250 last"}));
}

TEST(SmtpReplyReaderTest, AReplyOfTooManyLinesOrBytesIsUnreadable)
{
    using R = SmtpReplyReader::Result;
    // Continuation lines without end, fed in chunks: the reader gives up
    // once the reply is too long, whatever else is fed.
    {
        SmtpReplyReader reader;
        SmtpReply reply;
        QString error;
        R result = R::Incomplete;
        int chunks = 0;
        while (result == R::Incomplete && chunks < 1000) {
            reader.Feed(QByteArray("250-more\r\n").repeated(50));
            result = Read(reader, reply, error);
            ++chunks;
        }
        EXPECT_EQ(result, R::Bad);
        EXPECT_LE(chunks, SmtpReplyReader::kMaxReplyLines / 50 + 1);
        EXPECT_EQ(error, QStringLiteral("a reply of more than %1 lines").arg(SmtpReplyReader::kMaxReplyLines - 1));
        EXPECT_FALSE(reader.HasPending());
    }
    // Long continuation lines: the bytes bound comes first.
    {
        SmtpReplyReader reader;
        SmtpReply reply;
        QString error;
        reader.Feed(("250-" + QByteArray(1000, 'x') + "\r\n").repeated(70));
        EXPECT_EQ(Read(reader, reply, error), R::Bad);
        EXPECT_EQ(error, QStringLiteral("a reply of more than %1 bytes").arg(SmtpReplyReader::kMaxReplyBytes));
    }
    // One line that never ends.
    {
        SmtpReplyReader reader;
        SmtpReply reply;
        QString error;
        reader.Feed("250 " + QByteArray(SmtpReplyReader::kMaxReplyBytes + 1, 'x'));
        EXPECT_EQ(Read(reader, reply, error), R::Bad);
    }
    // A long reply within the bounds is read.
    {
        SmtpReplyReader reader;
        SmtpReply reply;
        QString error;
        reader.Feed(QByteArray("250-ext\r\n").repeated(200) + "250 end\r\n");
        EXPECT_EQ(Read(reader, reply, error), R::Complete);
        EXPECT_EQ(reply.Lines.size(), 201);
    }
}

TEST(SmtpReplyReaderTest, AServersTextIsShownPrintableAndCut)
{
    struct Case {
        QByteArray raw;
        int max;
        QString shown;
    } cases[] = {
        {"550 5.1.1 No such user", 300, QStringLiteral("550 5.1.1 No such user")},
        {"550 caf\xc3\xa9 \xe2\x82\xac", 300, QStringLiteral("550 caf\u00e9 \u20ac")},
        {"550 \x01\x1b[31mred\x7f", 300, QStringLiteral("550 \\x01\\x1b[31mred\\x7f")},
        {"550 \xff\xfe\xc3", 300, QStringLiteral("550 \\xff\\xfe\\xc3")},
        // An overlong form, a surrogate and a C1 control are no text.
        {"\xc0\xaf \xed\xa0\x80 \xc2\x85", 300, QStringLiteral("\\xc0\\xaf \\xed\\xa0\\x80 \\xc2\\x85")},
        {"tab\there", 300, QStringLiteral("tab\\x09here")},
        {QByteArray(20, 'x'), 8, QStringLiteral("xxxxxxxx...")},
        {QByteArray(8, 'x'), 8, QStringLiteral("xxxxxxxx")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raw.toStdString());
        EXPECT_EQ(SmtpReplyReader::Printable(c.raw, c.max), c.shown);
    }
    // Cut at the limit however many bytes an escape takes.
    EXPECT_LE(SmtpReplyReader::Printable(QByteArray(100000, '\x01')).size(), SmtpReplyReader::kMaxShownReply + 8);
}

// ---- against scripted servers ------------------------------------------------------

TEST(SmtpHostileServerTest, AReplyThatNeverEndsCostsTheTimeOutFromTheCommand)
{
    // A line every 50 ms keeps the connection busy far longer than the
    // time-out; the wait still ends then. The next message is served.
    for (const char *phase : {"greeting", "EHLO", "MAIL", "end"}) {
        SCOPED_TRACE(phase);
        ScriptedSmtpServer::Script script;
        script.floodAt = phase;
        script.floodEveryMs = 50;
        script.floodFirstConnectionOnly = true;
        ScriptedSmtpServer server(script);
        SmtpClient client;
        client.SetAccount(LoopbackAccount(server, 1));
        Watchdog watchdog(client, 30000);
        EXPECT_FALSE(SendOne(client));
        EXPECT_FALSE(watchdog.fired);
        EXPECT_TRUE(client.LastError().endsWith(QStringLiteral(" did not answer within 1 second")))
            << client.LastError().toStdString();
        EXPECT_EQ(client.LastFailure(), SmtpClient::Failure::Silent);
        EXPECT_EQ(server.Delivered(), 0);

        EXPECT_TRUE(SendOne(client)) << client.LastError().toStdString();
        EXPECT_EQ(server.Delivered(), 1);
        EXPECT_EQ(server.Connections(), 2);
    }
}

TEST(SmtpHostileServerTest, AFloodOfLinesOrGarbageIsAnUnreadableReplyAndTheNextMessageGoesOn)
{
    struct Case {
        const char *phase;
        QByteArray line;
        QString error;   // what the failure says after "sent an unreadable reply: "
    } cases[] = {
        {"greeting", "220-welcome", QStringLiteral("a reply of more than 499 lines")},
        {"EHLO", "250-more", QStringLiteral("a reply of more than 499 lines")},
        {"RCPT", "250-more", QStringLiteral("a reply of more than 499 lines")},
        {"EHLO", "\x01\xff\xfe garbage\x1b", QStringLiteral("\\x01\\xff\\xfe garbage\\x1b")},
        {"end", QByteArray(70000, 'z'), QStringLiteral("a reply of more than 65536 bytes")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.phase) + " " + c.line.left(20).toStdString());
        ScriptedSmtpServer::Script script;
        script.floodAt = c.phase;
        script.floodLine = c.line;
        script.floodFirstConnectionOnly = true;
        ScriptedSmtpServer server(script);
        SmtpClient client;
        // Far longer than the test may run: only the reply's size ends it.
        client.SetAccount(LoopbackAccount(server, 3600));
        Watchdog watchdog(client, 30000);
        EXPECT_FALSE(SendOne(client));
        EXPECT_FALSE(watchdog.fired);
        EXPECT_TRUE(client.LastError().endsWith(QStringLiteral(" sent an unreadable reply: ") + c.error))
            << client.LastError().toStdString();
        EXPECT_FALSE(HasControlCharacters(client.LastError()));
        EXPECT_FALSE(client.Connected());

        EXPECT_TRUE(SendOne(client)) << client.LastError().toStdString();
        EXPECT_EQ(server.Delivered(), 1);
    }
}

TEST(SmtpHostileServerTest, AMalformedCramMd5ChallengeEndsTheLoginWithAClearError)
{
    for (const QByteArray &challenge : {QByteArray("334"), QByteArray("334 "), QByteArray("334 ====")}) {
        SCOPED_TRACE(challenge.toStdString());
        ScriptedSmtpServer::Script script;
        script.ehlo = "250-scripted.test\r\n250 AUTH CRAM-MD5";
        script.cramChallenge = challenge;
        ScriptedSmtpServer server(script);
        SmtpClient client;
        SmtpClient::Account a = LoopbackAccount(server, 10);
        a.UseAuth = true;
        a.UserName = QStringLiteral("ann");
        a.Password = QStringLiteral("secret");
        client.SetAccount(a);
        EXPECT_FALSE(SendOne(client));
        EXPECT_EQ(client.LastError(), QStringLiteral("The login to the SMTP server 127.0.0.1:%1 failed: Malformed MD5 "
                                                     "Challenge: ")
                                          .arg(server.Port()) +
                                          QString::fromLatin1(challenge))
            << client.LastError().toStdString();
        // No digest of nothing went to the server.
        const QStringList commands = server.Commands();
        ASSERT_FALSE(commands.isEmpty());
        EXPECT_EQ(commands.last(), QStringLiteral("AUTH CRAM-MD5"));
        EXPECT_EQ(server.Delivered(), 0);
    }
}

TEST(SmtpHostileServerTest, AReplyBeforeItsCommandIsAProtocolErrorNotAVerdict)
{
    // The verdict glued to the 354: the server refuses the message itself.
    {
        ScriptedSmtpServer::Script script;
        script.data = "354 go ahead\r\n250 2.0.0 OK queued";
        script.endOfData = "550 5.7.1 Rejected";
        ScriptedSmtpServer server(script);
        SmtpClient client;
        client.SetAccount(LoopbackAccount(server, 10));
        EXPECT_FALSE(SendOne(client));
        EXPECT_TRUE(client.LastError().endsWith(
            QStringLiteral(" sent an unreadable reply: a reply came before its command was sent")))
            << client.LastError().toStdString();
        EXPECT_FALSE(client.Connected());
        // The next message starts on a new connection, in step.
        EXPECT_FALSE(SendOne(client));
        EXPECT_EQ(server.Connections(), 2);
        EXPECT_EQ(server.Delivered(), 0);
    }
    // A reply behind the verdict on a message: that verdict stands, the
    // connection is out of step and the next message takes a new one.
    {
        ScriptedSmtpServer::Script script;
        script.endOfData = "250 2.0.0 OK queued\r\n250 2.0.0 and again";
        ScriptedSmtpServer server(script);
        SmtpClient client;
        client.SetAccount(LoopbackAccount(server, 10));
        EXPECT_TRUE(SendOne(client)) << client.LastError().toStdString();
        EXPECT_FALSE(client.Connected());
        EXPECT_TRUE(SendOne(client)) << client.LastError().toStdString();
        EXPECT_EQ(server.Connections(), 2);
        const QStringList commands = server.Commands();
        EXPECT_EQ(commands.count(QStringLiteral("RSET")), 0);
    }
    // A second reply to MAIL: taken for the answer to RCPT, it would let a
    // refused recipient pass.
    {
        ScriptedSmtpServer::Script script;
        script.mail = "250 2.1.0 OK\r\n250 2.1.5 OK";
        script.rcpt = "550 5.1.1 No such user";
        ScriptedSmtpServer server(script);
        SmtpClient client;
        client.SetAccount(LoopbackAccount(server, 10));
        EXPECT_FALSE(SendOne(client));
        EXPECT_TRUE(client.LastError().contains(QLatin1String("before its command was sent")))
            << client.LastError().toStdString();
        EXPECT_EQ(server.Delivered(), 0);
        EXPECT_FALSE(server.Commands().contains(QStringLiteral("DATA")));
    }
}

TEST(SmtpHostileServerTest, ErrorTextsShowTheServersReplyPrintableAndCut)
{
    ScriptedSmtpServer::Script script;
    script.mail = "550 \x01\x1b[31mbad\xff\xfe " + QByteArray(5000, 'x');
    ScriptedSmtpServer server(script);
    SmtpClient client;
    client.SetAccount(LoopbackAccount(server, 10));
    EXPECT_FALSE(SendOne(client));
    const QString error = client.LastError();
    EXPECT_FALSE(HasControlCharacters(error)) << error.toStdString();
    EXPECT_TRUE(error.contains(QLatin1String("refused the sender: 550 \\x01\\x1b[31mbad\\xff\\xfe xxx")))
        << error.toStdString();
    EXPECT_TRUE(error.endsWith(QLatin1String("...")));
    EXPECT_LT(error.size(), 500);
    EXPECT_EQ(client.LastFailure(), SmtpClient::Failure::Permanent);
}
