// The SMTP client against a loopback server on the test's own thread: the
// bytes on the wire, TLS, and waits that never stop the event loop.

#include "SendTestSupport.h"
#include "TestUtil.h"
#include "platform/SmtpClient.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A scripted SMTP server that answers from the test's thread, so it only
// gets its turn while the client under test runs the event loop. It records
// what it receives and can stall at any phase (never answer there).
class LoopbackSmtpServer : public QTcpServer {
public:
    // Chosen per test and copied by the server's constructor, so later changes to the caller's
    // struct have no effect.
    struct Options {
        QByteArray stallAt;   // "greeting", "EHLO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "end", "QUIT"
        // This is the tail of a multi-line reply: "250-" announces a further line and "250 " ends
        // the reply, so a replacement must finish with a "250 " line or the client keeps waiting.
        QByteArray extensions = "250-AUTH PLAIN LOGIN CRAM-MD5\r\n250 8BITMIME";   // after the first EHLO line
        bool refuseEhlo = false;        // 502 to EHLO: the client must say HELO
        bool startTls = false;          // offer STARTTLS in clear text
        bool implicitTls = false;
        bool injectAfterStartTls = false; // a reply smuggled behind the 220 to STARTTLS
        bool closeAfterMessage = false; // drop the connection after each accepted message
    };

    // Loads the key pair before listening, so that an accepted socket can be given it at once. If
    // a file cannot be opened, the certificate and key stay null and TlsReady returns false, which
    // a TLS test should check first.
    explicit LoopbackSmtpServer(const Options &options, const QHostAddress &address = QHostAddress::LocalHost)
        : m_options(options)
    {
        if (options.startTls || options.implicitTls) {
            const TestCertificate &cert = GetTestCertificate();
            QFile certFile(cert.certFile);
            QFile keyFile(cert.keyFile);
            if (certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly)) {
                m_certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
                m_key = QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
            }
        }
        // Port 0 lets the system pick a free port; tests read the real one from serverPort().
        listen(address, 0);
    }
    bool TlsReady() const { return !m_certificate.isNull() && !m_key.isNull(); }

    // Answers to an AUTH challenge are recorded here too, since they arrive as lines outside the
    // message data.
    QStringList commands;        // every command line, in order
    QStringList clearCommands;   // the command lines received before TLS began
    // Dot-stuffing is left in place, so a test can compare the exact wire form.
    QList<QByteArray> messages;  // the bytes after DATA up to and with the final dot, as received
    int connections = 0;
    // Raised once the final dot has been answered with 250; a message stalled at "end" is in
    // messages but not counted here.
    int delivered = 0;
    bool stalled = false;        // the stall phase was reached

protected:
    // Creates a QSslSocket even for clear text, because the same socket must be able to switch to
    // TLS after STARTTLS. It is a child of the server and deletes itself earlier if the connection
    // ends.
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        ++connections;
        // The certificate and key must be on the socket before startServerEncryption is called, be
        // it below or after STARTTLS.
        if (TlsReady()) {
            socket->setLocalCertificate(m_certificate);
            socket->setPrivateKey(m_key);
        }
        // Buffer and data mode belong to one connection. They are shared pointers because the
        // readyRead handler uses them long after this method has returned.
        auto buffer = std::make_shared<QByteArray>();
        auto inData = std::make_shared<bool>(false);
        connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer, inData] {
            *buffer += socket->readAll();
            int end;
            // One read may hold several lines or part of one: whole lines are taken off the front
            // and a rest without a line feed waits for more bytes. The state check drops lines
            // still buffered once a handler has begun closing the connection, for example after
            // QUIT.
            while ((end = buffer->indexOf('\n')) >= 0 && socket->state() == QAbstractSocket::ConnectedState) {
                const QByteArray raw = buffer->left(end + 1);
                buffer->remove(0, end + 1);
                onLine(socket, raw, *inData);
            }
        });
        connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        // With implicit TLS the greeting must wait for the handshake, as nothing may be said in
        // clear text; otherwise the server speaks first, as SMTP requires.
        if (m_options.implicitTls) {
            connect(socket, &QSslSocket::encrypted, this, [this, socket] { greet(socket); });
            socket->startServerEncryption();
        } else {
            greet(socket);
        }
    }

private:
    void greet(QSslSocket *socket)
    {
        if (stall("greeting"))
            return;
        socket->write("220 loopback.test ESMTP\r\n");
    }

    // Returns true when the script says to fall silent at this phase. The caller then returns
    // without a reply and leaves the connection open, so the client is left waiting rather than
    // seeing an error. The flag tells the test that the wait has begun.
    bool stall(const QByteArray &phase)
    {
        if (m_options.stallAt != phase)
            return false;
        stalled = true;
        return true;
    }

    // Handles one line including its line ending. The order matters: message data first, then
    // answers to an AUTH challenge, and only then commands, since the first two could otherwise be
    // taken for verbs.
    void onLine(QSslSocket *socket, const QByteArray &raw, bool &inData)
    {
        const auto reply = [socket](const QByteArray &text) { socket->write(text + "\r\n"); };
        if (inData) {
            messages.last() += raw;
            // Only a line that is exactly a dot with CR LF ends the message; "..\r\n" is content.
            if (raw != ".\r\n")
                return;
            // Data mode ends before the stall check, so the message counts as fully received even
            // if it is never answered.
            inData = false;
            if (stall("end"))
                return;
            reply("250 2.0.0 OK queued");
            ++delivered;
            // The 250 is already queued, and disconnectFromHost sends pending bytes before
            // closing, so the client can still learn that the message was accepted.
            if (m_options.closeAfterMessage)
                socket->disconnectFromHost();
            return;
        }
        QByteArray line = raw;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        // Recorded before the stall check below, so a command that gets no answer is still listed.
        commands << QString::fromUtf8(line);
        // STARTTLS itself lands in this list, because encryption starts only after the command has
        // been recorded.
        if (!socket->isEncrypted())
            clearCommands << QString::fromUtf8(line);
        // The line answers a challenge. LOGIN takes two answers: step 1 asks for the second, step
        // 2 succeeds. Other mechanisms succeed after one. The content is not checked, so whatever
        // the client sends logs it in.
        if (m_authStep > 0) {
            if (m_authStep == 1 && m_authLogin) {
                m_authStep = 2;
                reply("334 UGFzc3dvcmQ6");
            } else {
                m_authStep = 0;
                reply("235 2.7.0 Authentication successful");
            }
            return;
        }
        // Upper case makes the match independent of how the client writes the verb; the stall
        // names in the options must therefore be upper case as well.
        const QByteArray verb = line.split(' ').value(0).toUpper();
        if (stall(verb))
            return;
        if (verb == "EHLO") {
            // A refusal makes the client fall back to HELO. Otherwise STARTTLS is offered only
            // until the socket is encrypted, so the second EHLO, sent inside TLS, no longer lists
            // it.
            if (m_options.refuseEhlo)
                reply("502 5.5.2 Command not implemented");
            else
                reply(QByteArray("250-loopback.test\r\n") +
                      (m_options.startTls && !socket->isEncrypted() ? "250-STARTTLS\r\n" : "") + m_options.extensions);
        } else if (verb == "HELO") {
            reply("250 loopback.test");
        } else if (verb == "STARTTLS") {
            // The reply goes out in clear text before the handshake begins. The injected line is
            // part of the same write, so it travels ahead of the handshake.
            socket->write(m_options.injectAfterStartTls ? "220 Go ahead\r\n250 smuggled\r\n" : "220 Go ahead\r\n");
            socket->startServerEncryption();
        } else if (verb == "AUTH") {
            const QList<QByteArray> parts = line.split(' ');
            m_authLogin = parts.value(1).toUpper() == "LOGIN";
            // Three parts, as in "AUTH PLAIN" with its data on the same line, mean that the client
            // has sent its answer already. With two parts the server must send a challenge and
            // wait for the next line.
            if (parts.size() > 2) {
                reply("235 2.7.0 Authentication successful");
            } else {
                m_authStep = 1;
                reply(m_authLogin ? "334 VXNlcm5hbWU6" : "334 " + QByteArray("<1.2@loopback.test>").toBase64());
            }
        } else if (verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") {
            reply("250 2.0.0 OK");
        } else if (verb == "DATA") {
            inData = true;
            // Opens the entry that the data lines are appended to; messages.last() relies on it.
            messages << QByteArray();
            reply("354 Go ahead");
        } else if (verb == "QUIT") {
            reply("221 2.0.0 Bye");
            socket->disconnectFromHost();
        } else {
            reply("500 5.5.2 Unknown command");
        }
    }

    Options m_options;
    QSslCertificate m_certificate;
    QSslKey m_key;
    // 0 means no login is under way, 1 waits for the first answer, 2 for the second one of LOGIN.
    // It is kept by the server and not by the socket, so it follows one login at a time.
    int m_authStep = 0;
    bool m_authLogin = false;
};

// Call it once the server is listening, since the port is read here. TLS and login are left to the
// tests that want them.
SmtpClient::Account LoopbackAccount(const LoopbackSmtpServer &server)
{
    SmtpClient::Account a;
    a.Host = server.serverAddress().toString();
    a.Port = server.serverPort();
    a.TimeoutSeconds = 10;
    a.HeloName = QStringLiteral("client.test");
    return a;
}

// Host and port in the form the client uses in its error texts, so that whole messages can be
// compared.
QString ServerName(const LoopbackSmtpServer &server)
{
    return server.serverAddress().toString() + QLatin1Char(':') + QString::number(server.serverPort());
}

const QByteArray kMessage = "From: ann@example.com\r\nTo: bob@example.org\r\nSubject: test\r\n\r\nHello\r\n";

// The result is that of Send; on failure the reason is in client.LastError().
bool SendOne(SmtpClient &client)
{
    return client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage);
}

// Stalls the server at nine phases and cancels each wait in two ways, 18 runs in all. Server,
// ticker and client share one thread, so a wait that blocked the event loop would keep the server
// from answering and the ticker from cancelling.
TEST(SmtpWireTest, EveryWaitKeepsTheEventLoopRunningAndEndsOnCancel)
{
    const TestCertificate &cert = GetTestCertificate();
    const char *phases[] = {"greeting", "EHLO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "end", "QUIT"};
    for (const char *phase : phases) {
        for (bool byFlag : {false, true}) {
            SCOPED_TRACE(std::string(phase) + (byFlag ? " (cancel flag)" : " (Cancel)"));
            LoopbackSmtpServer::Options options;
            options.stallAt = phase;
            // STARTTLS is offered only in the run that stalls there; the other phases are reached
            // in clear text.
            options.startTls = options.stallAt == "STARTTLS";
            LoopbackSmtpServer server(options);
            SmtpClient client;
            SmtpClient::Account a = LoopbackAccount(server);
            // Far longer than the test may run: only the cancel can end the wait.
            a.TimeoutSeconds = 3600;
            // Without a login the AUTH phase would not be reached.
            a.UseAuth = true;
            a.UserName = QStringLiteral("ann");
            a.Password = QStringLiteral("pw");
            a.CaCertificatesFile = cert.certFile;
            if (options.startTls)
                a.Tls = SmtpClient::Security::StartTls;
            client.SetAccount(a);

            bool cancelFlag = false;
            // A flag the client has to ask for, as against a direct call of Cancel() from inside
            // its wait.
            if (byFlag)
                client.CancelRequested = [&cancelFlag] { return cancelFlag; };
            int ticks = 0;
            // -1 until the ticker first sees the stall. If that is at tick 2, ticks 3 and 4 pass
            // and tick 5 cancels.
            int ticksWhenStalled = -1;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                ++ticks;
                if (server.stalled && ticksWhenStalled < 0)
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

            // By the time of QUIT the message has been accepted, so Send must succeed, and it is
            // Disconnect that waits and is cancelled.
            if (options.stallAt == "QUIT") {
                ASSERT_TRUE(SendOne(client)) << client.LastError().toStdString();
                client.Disconnect();
            } else {
                EXPECT_FALSE(SendOne(client));
                EXPECT_EQ(client.LastError(), QStringLiteral("Sending through the SMTP server ") + ServerName(server) +
                                                  QStringLiteral(" was cancelled"));
            }
            ticker.stop();
            EXPECT_TRUE(server.stalled);
            // The three further ticks ran while the client was waiting, which shows that the event
            // loop kept turning.
            EXPECT_GE(ticks, ticksWhenStalled + 3);
            EXPECT_FALSE(client.Connected());
            EXPECT_FALSE(client.Busy());
            // At the other phases the final dot was not reached or not answered, so no message
            // counts as delivered.
            if (options.stallAt != "QUIT") {
                EXPECT_EQ(server.delivered, 0);
            }
        }
    }
}

// The outer Send waits for the answer to its final dot, and the ticker then calls the same client
// from inside that wait. A nested call must be refused, since a second command on the wire would
// mix with the first exchange.
TEST(SmtpWireTest, ACallMadeWhileAnotherWaitsFailsAtOnceWithoutNesting)
{
    LoopbackSmtpServer::Options options;
    options.stallAt = "end";
    LoopbackSmtpServer server(options);
    SmtpClient client;
    SmtpClient::Account a = LoopbackAccount(server);
    a.TimeoutSeconds = 3600;
    client.SetAccount(a);

    QStringList nested;
    int commandsBefore = -1;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // Runs the body once, at the first tick after the stall; commandsBefore doubles as the
        // mark that it has run.
        if (!server.stalled || commandsBefore >= 0)
            return;
        commandsBefore = server.commands.size();
        // Each of these returns at once; none reaches the server.
        nested << (SendOne(client) ? QStringLiteral("sent") : client.LastError());
        nested << (client.Connect() ? QStringLiteral("connected") : client.LastError());
        SmtpClient::Account other = a;
        // A port that differs from the server's, so that an account change which did get through
        // would show in the next line.
        other.Port = 1;
        client.SetAccount(other);   // ignored while the call waits
        nested << QString::number(client.GetAccount().Port);
        // Disconnect from inside the wait ends the waiting call instead.
        client.Disconnect();
    });
    ticker.start(10);
    // Returns only after the ticker has called Disconnect; with a timeout of an hour nothing else
    // here ends it soon.
    EXPECT_FALSE(SendOne(client));
    ticker.stop();

    const QString busy =
        QStringLiteral("The SMTP connection to ") + ServerName(server) + QStringLiteral(" is busy with another call");
    // Two refusals, then the port of the first account, which proves that SetAccount changed
    // nothing.
    EXPECT_EQ(nested, QStringList({busy, busy, QString::number(server.serverPort())}));
    // Not even a QUIT was sent: Disconnect during a wait breaks it off without a further command.
    EXPECT_EQ(server.commands.size(), commandsBefore);
    // The waiting call reports its own end, not the refused nested ones.
    EXPECT_EQ(client.LastError(),
              QStringLiteral("Sending through the SMTP server ") + ServerName(server) + QStringLiteral(" was cancelled"));
    EXPECT_EQ(server.delivered, 0);
}

// Works on the protocol object without SmtpClient. A request that is taken returns true even if it
// is bound to fail, and its end is reported later through Finished; the owner can thus finish its
// own work after the call before the signal arrives.
TEST(SmtpWireTest, TheProtocolCoreEndsEachRequestOnceAndOnlyFromTheEventLoop)
{
    SmtpProtocol protocol;
    QList<SmtpProtocol::Request> ended;
    QObject::connect(&protocol, &SmtpProtocol::Finished,
                     [&ended](SmtpProtocol::Request request, SmtpProtocol::Outcome) { ended << request; });
    // Without a connection the request fails at once, yet the owner hears of
    // it only after the call has returned.
    ASSERT_TRUE(protocol.Noop());
    // The signal must not come from within Noop(); it needs the turn of the event loop on the next
    // line.
    EXPECT_TRUE(ended.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(ended, QList<SmtpProtocol::Request>({SmtpProtocol::Request::Noop}));
    EXPECT_EQ(protocol.LastOutcome(), SmtpProtocol::Outcome::ConnectionLost);

    LoopbackSmtpServer::Options options;
    options.stallAt = "greeting";
    LoopbackSmtpServer server(options);
    // The server will stay silent, so Connect cannot finish by itself while it waits for the
    // greeting.
    ASSERT_TRUE(protocol.ConnectToHost(QStringLiteral("127.0.0.1"), server.serverPort(), false));
    // One request at a time: a second one is refused and changes nothing.
    EXPECT_FALSE(protocol.Ehlo(QStringLiteral("client.test")));
    EXPECT_EQ(protocol.Running(), SmtpProtocol::Request::Connect);
    protocol.Cancel();
    // The second Cancel finds the request already ending and must not report it again.
    protocol.Cancel();
    QCoreApplication::processEvents();
    // Connect appears once despite two cancels, and the refused Ehlo does not appear at all.
    EXPECT_EQ(ended, QList<SmtpProtocol::Request>({SmtpProtocol::Request::Noop, SmtpProtocol::Request::Connect}));
    EXPECT_EQ(protocol.LastOutcome(), SmtpProtocol::Outcome::Cancelled);
}

// SMTP ends a message with a line holding a single dot, so the client must double a dot at the
// start of a line and must first turn lone CR or LF into CR LF. For "x\r.y" the lone CR becomes a
// line break, which puts the dot at a line start, and the wire carries "x\r\n..y".
TEST(SmtpWireTest, TheMessageIsDotStuffedWithCrLfLinesOnTheWire)
{
    struct Case {
        const char *name;
        QByteArray message;
        // Includes the closing dot line. A message without a final line break gets one first, or
        // the dot would be joined to its last line.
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
    LoopbackSmtpServer server({});
    SmtpClient client;
    client.SetAccount(LoopbackAccount(server));
    // One client sends the whole list, so the connection is kept between cases. A dot left
    // undoubled would end a message early and upset the ones after it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, c.message))
            << client.LastError().toStdString();
        ASSERT_FALSE(server.messages.isEmpty());
        // The limit of 998 is measured before stuffing: a dot and 997 letters pass, though the
        // wire line then has 999 characters.
        EXPECT_EQ(server.messages.last(), c.wire);
    }
    EXPECT_EQ(server.delivered, int(std::size(cases)));
    EXPECT_EQ(server.connections, 1);
}

// The check runs over the whole message before connecting, so a bad line far down cannot leave a
// half-sent message on the server.
TEST(SmtpWireTest, ALineLongerThan998IsRefusedBeforeAnythingIsSent)
{
    LoopbackSmtpServer server({});
    SmtpClient client;
    client.SetAccount(LoopbackAccount(server));
    const QByteArray message = "Subject: s\r\n\r\nshort\r\n" + QByteArray(999, 'x') + "\r\nafter\r\n";
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, message));
    EXPECT_EQ(client.LastError(), QStringLiteral("The message cannot be sent through the SMTP server ") +
                                      ServerName(server) + QStringLiteral(": line 4 is longer than 998 characters"));
    EXPECT_EQ(server.connections, 0);
    EXPECT_TRUE(server.commands.isEmpty());
}

// Compares the full command list of two messages sent in a row. Greeting and login happen once,
// and RSET comes before the second message rather than after the first.
TEST(SmtpWireTest, OneConnectionCarriesARunWithRsetBetweenMessages)
{
    struct Case {
        const char *name;
        bool refuseEhlo;
        QStringList commands;
    } cases[] = {
        {"EHLO",
         false,
         {"EHLO client.test", "AUTH CRAM-MD5", "*", "MAIL FROM:<ann@example.com>", "RCPT TO:<bob@example.org>", "DATA",
          "RSET", "MAIL FROM:<ann@example.com>", "RCPT TO:<bob@example.org>", "DATA", "QUIT"}},
        {"HELO after a refused EHLO",
         true,
         {"EHLO client.test", "HELO client.test", "MAIL FROM:<ann@example.com>", "RCPT TO:<bob@example.org>", "DATA",
          "RSET", "MAIL FROM:<ann@example.com>", "RCPT TO:<bob@example.org>", "DATA", "QUIT"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackSmtpServer::Options options;
        options.refuseEhlo = c.refuseEhlo;
        LoopbackSmtpServer server(options);
        SmtpClient client;
        SmtpClient::Account a = LoopbackAccount(server);
        // Without EHLO there is no AUTH: log in only where the server offers it.
        a.UseAuth = !c.refuseEhlo;
        a.UserName = QStringLiteral("ann");
        a.Password = QStringLiteral("pw");
        client.SetAccount(a);
        ASSERT_TRUE(SendOne(client)) << client.LastError().toStdString();
        ASSERT_TRUE(SendOne(client)) << client.LastError().toStdString();
        // Sends the QUIT that closes the expected list, so it must come before the commands are
        // copied.
        client.Disconnect();
        QStringList commands = server.commands;
        // The CRAM-MD5 answer differs per run; only its place is checked.
        if (!c.refuseEhlo && commands.size() > 2)
            commands[2] = QStringLiteral("*");
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(server.connections, 1);
        EXPECT_EQ(server.delivered, 2);
    }
}

// The server closes after each accepted message, so the second and third Send find a dead
// connection. They must open a new one without reporting an error and without delivering a message
// twice: three sends, three connections, three deliveries.
TEST(SmtpWireTest, AKeptConnectionThatTheServerClosedIsOpenedAgain)
{
    LoopbackSmtpServer::Options options;
    options.closeAfterMessage = true;
    LoopbackSmtpServer server(options);
    SmtpClient client;
    client.SetAccount(LoopbackAccount(server));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(SendOne(client)) << i << ": " << client.LastError().toStdString();
    EXPECT_EQ(server.delivered, 3);
    EXPECT_EQ(server.connections, 3);
}

// Runs both kinds of TLS against a known issuer, an unknown issuer and a name the certificate does
// not cover, and adds a reply placed ahead of the handshake. Success and failure alike are held to
// the same rule on what went out unencrypted.
TEST(SmtpWireTest, TlsIsVerifiedAndNothingButEhloAndStartTlsGoesInClearText)
{
    const TestCertificate &cert = GetTestCertificate();
    // The certificate is made when the tests run; without it the server could not do TLS, so the
    // test is skipped and does not fail.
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
        LoopbackSmtpServer::Options options;
        options.startTls = !c.implicitTls;
        options.implicitTls = c.implicitTls;
        options.injectAfterStartTls = c.inject;
        // The server listens on the address of the case and the client connects to that same
        // address, so this choice decides whether the name in the certificate matches.
        LoopbackSmtpServer server(options, QHostAddress(QString::fromLatin1(c.address)));
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(server.TlsReady());
        SmtpClient client;
        SmtpClient::Account a = LoopbackAccount(server);
        a.Tls = c.implicitTls ? SmtpClient::Security::ImplicitTls : SmtpClient::Security::StartTls;
        a.UseAuth = true;
        a.UserName = QStringLiteral("ann");
        a.Password = QStringLiteral("pw");
        // PLAIN sends the password merely encoded, so it must not leave before the connection is
        // encrypted.
        a.Mechanism = SmtpClient::AuthMechanism::Plain;
        // Without this file the client has no reason to accept the issuer of the test certificate.
        if (c.trusted)
            a.CaCertificatesFile = cert.certFile;
        client.SetAccount(a);
        const bool sent = SendOne(client);
        // Comes before the look at c.error, because this row holds no error text. The certificate
        // is good here; the failure is that of the TLS connection itself, hence the different
        // message.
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
            EXPECT_TRUE(server.commands.contains(QStringLiteral("MAIL FROM:<ann@example.com>")));
        }
        // A refused connection must not have delivered the message either.
        EXPECT_EQ(server.delivered, sent ? 1 : 0);
        // With STARTTLS exactly two commands are in clear text, in the failing cases too, so the
        // client does not go on unencrypted after a failed check. With implicit TLS there are
        // none.
        EXPECT_EQ(server.clearCommands,
                  c.implicitTls ? QStringList() : QStringList({"EHLO client.test", "STARTTLS"}));
    }
}

} // namespace
