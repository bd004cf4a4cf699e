// The SMTP client against a loopback server on the test's own thread: the
// bytes on the wire, TLS, and waits that never stop the event loop.

#include "SendTestSupport.h"
#include "TestUtil.h"
#include "platform/SmtpClient.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The scripted server on the test's own thread, so that it answers only
// while the client under test runs the event loop; it offers every login.
ScriptedSmtpServer::Script WireScript()
{
    ScriptedSmtpServer::Script script;
    script.ownThread = false;
    script.ehlo = "250-scripted.test\r\n250-AUTH PLAIN LOGIN CRAM-MD5\r\n250 8BITMIME";
    return script;
}

SmtpClient::Account LoopbackAccount(const ScriptedSmtpServer &server)
{
    SmtpClient::Account a;
    a.Host = server.Address().toString();
    a.Port = server.Port();
    a.TimeoutSeconds = 60;
    a.HeloName = QStringLiteral("client.test");
    return a;
}

QString ServerName(const ScriptedSmtpServer &server)
{
    return server.Address().toString() + QLatin1Char(':') + QString::number(server.Port());
}

const QByteArray kMessage = "From: ann@example.com\r\nTo: bob@example.org\r\nSubject: test\r\n\r\nHello\r\n";

bool SendOne(SmtpClient &client)
{
    return client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage);
}

TEST(SmtpWireTest, EveryWaitKeepsTheEventLoopRunningAndEndsOnCancel)
{
    const TestCertificate &cert = GetTestCertificate();
    const char *phases[] = {"greeting", "EHLO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "end", "QUIT"};
    for (const char *phase : phases) {
        for (bool byFlag : {false, true}) {
            SCOPED_TRACE(std::string(phase) + (byFlag ? " (cancel flag)" : " (Cancel)"));
            ScriptedSmtpServer::Script options = WireScript();
            options.stallAt = phase;
            options.startTls = options.stallAt == "STARTTLS";
            ScriptedSmtpServer server(options);
            SmtpClient client;
            SmtpClient::Account a = LoopbackAccount(server);
            // Far longer than the test may run: only the cancel can end the wait.
            a.TimeoutSeconds = 3600;
            a.UseAuth = true;
            a.UserName = QStringLiteral("ann");
            a.Password = QStringLiteral("pw");
            a.CaCertificatesFile = cert.certFile;
            if (options.startTls)
                a.Tls = SmtpClient::Security::StartTls;
            client.SetAccount(a);

            bool cancelFlag = false;
            if (byFlag)
                client.CancelRequested = [&cancelFlag] { return cancelFlag; };
            int ticks = 0;
            int ticksWhenStalled = -1;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                ++ticks;
                if (server.Stalled() && ticksWhenStalled < 0)
                    ticksWhenStalled = ticks;
                // A few more ticks during the stall, then cancel.
                if (ticksWhenStalled >= 0 && ticks >= ticksWhenStalled + 3) {
                    if (byFlag)
                        cancelFlag = true;
                    else
                        client.Cancel();
                }
            });
            ticker.start(10);

            if (options.stallAt == "QUIT") {
                ASSERT_TRUE(SendOne(client)) << client.LastError().toStdString();
                client.Disconnect();
            } else {
                EXPECT_FALSE(SendOne(client));
                EXPECT_EQ(client.LastError(), QStringLiteral("Sending through the SMTP server ") + ServerName(server) +
                                                  QStringLiteral(" was cancelled"));
            }
            ticker.stop();
            EXPECT_TRUE(server.Stalled());
            EXPECT_GE(ticks, ticksWhenStalled + 3);
            EXPECT_FALSE(client.Connected());
            EXPECT_FALSE(client.Busy());
            if (options.stallAt != "QUIT") {
                EXPECT_EQ(server.Delivered(), 0);
            }
        }
    }
}

TEST(SmtpWireTest, ACallMadeWhileAnotherWaitsFailsAtOnceWithoutNesting)
{
    ScriptedSmtpServer::Script options = WireScript();
    options.stallAt = "end";
    ScriptedSmtpServer server(options);
    SmtpClient client;
    SmtpClient::Account a = LoopbackAccount(server);
    a.TimeoutSeconds = 3600;
    client.SetAccount(a);

    QStringList nested;
    int commandsBefore = -1;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!server.Stalled() || commandsBefore >= 0)
            return;
        commandsBefore = server.Commands().size();
        // Each of these returns at once; none reaches the server.
        nested << (SendOne(client) ? QStringLiteral("sent") : client.LastError());
        nested << (client.Connect() ? QStringLiteral("connected") : client.LastError());
        SmtpClient::Account other = a;
        other.Port = 1;
        client.SetAccount(other);   // ignored while the call waits
        nested << QString::number(client.GetAccount().Port);
        // Disconnect from inside the wait ends the waiting call instead.
        client.Disconnect();
    });
    ticker.start(10);
    EXPECT_FALSE(SendOne(client));
    ticker.stop();

    const QString busy =
        QStringLiteral("The SMTP connection to ") + ServerName(server) + QStringLiteral(" is busy with another call");
    EXPECT_EQ(nested, QStringList({busy, busy, QString::number(server.Port())}));
    EXPECT_EQ(server.Commands().size(), commandsBefore);
    // The waiting call reports its own end, not the refused nested ones.
    EXPECT_EQ(client.LastError(),
              QStringLiteral("Sending through the SMTP server ") + ServerName(server) + QStringLiteral(" was cancelled"));
    EXPECT_EQ(server.Delivered(), 0);
}

TEST(SmtpWireTest, TheProtocolCoreEndsEachRequestOnceAndOnlyFromTheEventLoop)
{
    SmtpProtocol protocol;
    QList<SmtpProtocol::Request> ended;
    QObject::connect(&protocol, &SmtpProtocol::Finished,
                     [&ended](SmtpProtocol::Request request, SmtpProtocol::Outcome) { ended << request; });
    // Without a connection the request fails at once, yet the owner hears of
    // it only after the call has returned.
    ASSERT_TRUE(protocol.Noop());
    EXPECT_TRUE(ended.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, QList<SmtpProtocol::Request>({SmtpProtocol::Request::Noop}));
    EXPECT_EQ(protocol.LastOutcome(), SmtpProtocol::Outcome::ConnectionLost);

    ScriptedSmtpServer::Script options = WireScript();
    options.stallAt = "greeting";
    ScriptedSmtpServer server(options);
    ASSERT_TRUE(protocol.ConnectToHost(QStringLiteral("127.0.0.1"), server.Port(), false));
    // One request at a time: a second one is refused and changes nothing.
    EXPECT_FALSE(protocol.Ehlo(QStringLiteral("client.test")));
    EXPECT_EQ(protocol.Running(), SmtpProtocol::Request::Connect);
    protocol.Cancel();
    protocol.Cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, QList<SmtpProtocol::Request>({SmtpProtocol::Request::Noop, SmtpProtocol::Request::Connect}));
    EXPECT_EQ(protocol.LastOutcome(), SmtpProtocol::Outcome::Cancelled);
}

TEST(SmtpWireTest, TheMessageIsDotStuffedWithCrLfLinesOnTheWire)
{
    struct Case {
        const char *name;
        QByteArray message;
        QByteArray wire;
    } cases[] = {
        {"dot lines", "a\r\n.\r\n..b\r\n.c\r\nd.\r\n", "a\r\n..\r\n...b\r\n..c\r\nd.\r\n.\r\n"},
        {"bare line feeds", "x\n.\n\ny", "x\r\n..\r\n\r\ny\r\n.\r\n"},
        {"bare carriage returns", "x\r.y\r\n", "x\r\n..y\r\n.\r\n"},
        {"no final line break", "Subject: s\r\n\r\n.end", "Subject: s\r\n\r\n..end\r\n.\r\n"},
        {"terminator inside", "a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n.\r\n"},
        {"longest line", QByteArray(998, 'x') + "\r\n", QByteArray(998, 'x') + "\r\n.\r\n"},
        {"longest line with a dot", "." + QByteArray(997, 'x'), ".." + QByteArray(997, 'x') + "\r\n.\r\n"},
    };
    ScriptedSmtpServer server(WireScript());
    SmtpClient client;
    client.SetAccount(LoopbackAccount(server));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, c.message))
            << client.LastError().toStdString();
        ASSERT_FALSE(server.Messages().isEmpty());
        EXPECT_EQ(server.Messages().last(), c.wire);
    }
    EXPECT_EQ(server.Delivered(), int(std::size(cases)));
    EXPECT_EQ(server.Connections(), 1);
}

TEST(SmtpWireTest, ALineLongerThan998IsRefusedBeforeAnythingIsSent)
{
    ScriptedSmtpServer server(WireScript());
    SmtpClient client;
    client.SetAccount(LoopbackAccount(server));
    const QByteArray message = "Subject: s\r\n\r\nshort\r\n" + QByteArray(999, 'x') + "\r\nafter\r\n";
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, message));
    EXPECT_EQ(client.LastError(), QStringLiteral("The message cannot be sent through the SMTP server ") +
                                      ServerName(server) + QStringLiteral(": line 4 is longer than 998 characters"));
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(server.Commands().isEmpty());
}

// After an accepted message the session is ready for the next: no RSET.
TEST(SmtpWireTest, OneConnectionCarriesARunWithoutRsetBetweenMessages)
{
    struct Case {
        const char *name;
        bool refuseEhlo;
        QStringList commands;
    } cases[] = {
        {"EHLO",
         false,
         {"EHLO client.test", "AUTH CRAM-MD5", "*", "MAIL FROM:<ann@example.com>", "RCPT TO:<bob@example.org>", "DATA",
          "MAIL FROM:<ann@example.com>", "RCPT TO:<bob@example.org>", "DATA", "QUIT"}},
        {"HELO after a refused EHLO",
         true,
         {"EHLO client.test", "HELO client.test", "MAIL FROM:<ann@example.com>", "RCPT TO:<bob@example.org>", "DATA",
          "MAIL FROM:<ann@example.com>", "RCPT TO:<bob@example.org>", "DATA", "QUIT"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer::Script options = WireScript();
        options.refuseEhlo = c.refuseEhlo;
        ScriptedSmtpServer server(options);
        SmtpClient client;
        SmtpClient::Account a = LoopbackAccount(server);
        // Without EHLO there is no AUTH: log in only where the server offers it.
        a.UseAuth = !c.refuseEhlo;
        a.UserName = QStringLiteral("ann");
        a.Password = QStringLiteral("pw");
        client.SetAccount(a);
        ASSERT_TRUE(SendOne(client)) << client.LastError().toStdString();
        ASSERT_TRUE(SendOne(client)) << client.LastError().toStdString();
        client.Disconnect();
        QStringList commands = server.Commands();
        // The CRAM-MD5 answer differs per run; only its place is checked.
        if (!c.refuseEhlo && commands.size() > 2)
            commands[2] = QStringLiteral("*");
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(server.Connections(), 1);
        EXPECT_EQ(server.Delivered(), 2);
    }
}

// A kept connection that the server closed after a message, or closes at
// the next MAIL with 421, is opened again once and the message goes out.
TEST(SmtpWireTest, AKeptConnectionThatTheServerClosedIsOpenedAgain)
{
    struct Case {
        const char *name;
        bool closeAfterMessage;
        int messagesPerConnection;
        int connections;
    } cases[] = {
        {"closed after each message", true, 0, 3},
        {"421 to MAIL after two messages", false, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer::Script options = WireScript();
        options.closeAfterMessage = c.closeAfterMessage;
        options.messagesPerConnection = c.messagesPerConnection;
        ScriptedSmtpServer server(options);
        SmtpClient client;
        client.SetAccount(LoopbackAccount(server));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(SendOne(client)) << i << ": " << client.LastError().toStdString();
        EXPECT_EQ(server.Delivered(), 3);
        EXPECT_EQ(server.Connections(), c.connections);
    }
}

TEST(SmtpWireTest, TlsIsVerifiedAndNothingButEhloAndStartTlsGoesInClearText)
{
    const TestCertificate &cert = GetTestCertificate();
    if (!cert.ok)
        GTEST_SKIP() << "openssl could not make a certificate";
    struct Case {
        const char *name;
        bool implicitTls;
        bool trusted;
        const char *address;   // the certificate names 127.0.0.1 and localhost only
        bool inject;
        const char *error;     // the start of LastError after the server's name; empty: sent
    } cases[] = {
        {"STARTTLS", false, true, "127.0.0.1", false, ""},
        {"implicit", true, true, "127.0.0.1", false, ""},
        {"STARTTLS, unknown issuer", false, false, "127.0.0.1", false, " could not be verified: "},
        {"implicit, unknown issuer", true, false, "127.0.0.1", false, " could not be verified: "},
        {"STARTTLS, other name", false, true, "127.0.0.2", false, " could not be verified: "},
        {"implicit, other name", true, true, "127.0.0.2", false, " could not be verified: "},
        {"STARTTLS, reply smuggled before the handshake", false, true, "127.0.0.1", true, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer::Script options = WireScript();
        options.startTls = !c.implicitTls;
        options.implicitTls = c.implicitTls;
        options.injectAfterStartTls = c.inject;
        ScriptedSmtpServer server(options, QHostAddress(QString::fromLatin1(c.address)));
        ASSERT_TRUE(server.Listening());
        ASSERT_TRUE(server.TlsReady());
        SmtpClient client;
        SmtpClient::Account a = LoopbackAccount(server);
        a.Tls = c.implicitTls ? SmtpClient::Security::ImplicitTls : SmtpClient::Security::StartTls;
        a.UseAuth = true;
        a.UserName = QStringLiteral("ann");
        a.Password = QStringLiteral("pw");
        a.Mechanism = SmtpClient::AuthMechanism::Plain;
        if (c.trusted)
            a.CaCertificatesFile = cert.certFile;
        client.SetAccount(a);
        const bool sent = SendOne(client);
        if (c.inject) {
            EXPECT_FALSE(sent);
            EXPECT_TRUE(client.LastError().startsWith(
                QStringLiteral("No secure (TLS) connection could be made to the SMTP server ") + ServerName(server)))
                << client.LastError().toStdString();
        } else if (*c.error) {
            EXPECT_FALSE(sent);
            EXPECT_TRUE(client.LastError().startsWith(QStringLiteral("The certificate of the SMTP server ") +
                                                      ServerName(server) + QString::fromLatin1(c.error)))
                << client.LastError().toStdString();
        } else {
            EXPECT_TRUE(sent) << client.LastError().toStdString();
            EXPECT_TRUE(server.Commands().contains(QStringLiteral("MAIL FROM:<ann@example.com>")));
        }
        EXPECT_EQ(server.Delivered(), sent ? 1 : 0);
        EXPECT_EQ(server.ClearCommands(),
                  c.implicitTls ? QStringList() : QStringList({"EHLO client.test", "STARTTLS"}));
    }
}

} // namespace
