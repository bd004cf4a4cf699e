#include "SendTestSupport.h"
#include "TestUtil.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "platform/IniFile.h"
#include "platform/SmtpClient.h"
#include "platform/TlsTrust.h"
#include "settings/LiveSettings.h"
#include "shared/MailRecords.h"
#include <QFile>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QTemporaryDir>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QByteArray kMessage = "From: ann@example.com\r\nTo: bob@example.org\r\nSubject: test\r\n\r\nHello\r\n.dot line\r\n";

SmtpClient::Account LocalAccount(int port)
{
    SmtpClient::Account a;
    a.Host = QStringLiteral("127.0.0.1");
    a.Port = port;
    a.TimeoutSeconds = 60;
    a.HeloName = QStringLiteral("client.test");
    return a;
}

QString Server(int port) { return QStringLiteral("127.0.0.1:") + QString::number(port); }

#define START_SINK(sink, config)                                                                                      \
    SmtpSink sink;                                                                                                     \
    if (!sink.Start(config))                                                                                           \
        GTEST_SKIP() << sink.Error().toStdString();

TEST(SmtpClientTest, EachAuthMechanismLogsIn)
{
    struct Case {
        const char *offered;
        SmtpClient::AuthMechanism asked;
    } cases[] = {
        {"PLAIN", SmtpClient::AuthMechanism::Any},   {"LOGIN", SmtpClient::AuthMechanism::Any},
        {"CRAM-MD5", SmtpClient::AuthMechanism::Any}, {"PLAIN,LOGIN,CRAM-MD5", SmtpClient::AuthMechanism::Login},
        {"PLAIN,LOGIN", SmtpClient::AuthMechanism::Plain},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offered);
        SmtpSink::Config config;
        config.user = QStringLiteral("ann");
        config.password = QStringLiteral("s3cret pass");
        config.mechanisms = QString::fromLatin1(c.offered);
        START_SINK(sink, config);
        SmtpClient client;
        SmtpClient::Account a = LocalAccount(sink.Port());
        a.UseAuth = true;
        a.UserName = QStringLiteral("ann");
        a.Password = QStringLiteral("s3cret pass");
        a.Mechanism = c.asked;
        client.SetAccount(a);
        ASSERT_TRUE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage))
            << client.LastError().toStdString();
        const auto messages = sink.Messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].login, QStringLiteral("ann"));
        if (c.asked == SmtpClient::AuthMechanism::Any)
            EXPECT_EQ(messages[0].mechanism, QString::fromLatin1(c.offered));
        else
            EXPECT_EQ(messages[0].mechanism,
                      c.asked == SmtpClient::AuthMechanism::Login ? QStringLiteral("LOGIN") : QStringLiteral("PLAIN"));
        EXPECT_EQ(messages[0].mailFrom, QStringLiteral("ann@example.com"));
        // Dot stuffing is undone by the server: the line arrives as written.
        EXPECT_TRUE(messages[0].data.contains("\r\n.dot line\r\n"));
    }
}

TEST(SmtpClientTest, AWrongPasswordIsRefusedWithTheServerNamed)
{
    SmtpSink::Config config;
    config.user = QStringLiteral("ann");
    config.password = QStringLiteral("right");
    START_SINK(sink, config);
    SmtpClient client;
    SmtpClient::Account a = LocalAccount(sink.Port());
    a.UseAuth = true;
    a.UserName = QStringLiteral("ann");
    a.Password = QStringLiteral("wrong");
    client.SetAccount(a);
    EXPECT_FALSE(client.Connect());
    EXPECT_TRUE(client.LastError().startsWith(QStringLiteral("The SMTP server ") + Server(sink.Port()) +
                                              QStringLiteral(" refused the login of ann")))
        << client.LastError().toStdString();
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage));
    EXPECT_TRUE(sink.Messages().isEmpty());
}

TEST(SmtpClientTest, TlsIsVerifiedAgainstTheTrustedCertificates)
{
    const TestCertificate &cert = GetTestCertificate();
    if (!cert.ok)
        GTEST_SKIP() << "openssl could not make a certificate";
    for (bool implicitTls : {false, true}) {
        SCOPED_TRACE(implicitTls ? "implicit" : "STARTTLS");
        SmtpSink::Config config;
        config.starttls = !implicitTls;
        config.implicitTls = implicitTls;
        START_SINK(sink, config);
        SmtpClient client;
        SmtpClient::Account a = LocalAccount(sink.Port());
        a.Tls = implicitTls ? SmtpClient::Security::ImplicitTls : SmtpClient::Security::StartTls;

        // The system's store does not know the server's certificate.
        client.SetAccount(a);
        EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage));
        EXPECT_TRUE(client.LastError().contains(Server(sink.Port()))) << client.LastError().toStdString();
        EXPECT_TRUE(client.LastError().startsWith(QStringLiteral("The certificate of the SMTP server ") +
                                                  Server(sink.Port()) + QStringLiteral(" could not be verified")))
            << client.LastError().toStdString();
        EXPECT_TRUE(sink.Messages().isEmpty());

        a.CaCertificatesFile = cert.certFile;
        client.SetAccount(a);
        ASSERT_TRUE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage))
            << client.LastError().toStdString();
        ASSERT_EQ(sink.Messages().size(), 1);
        EXPECT_TRUE(sink.Messages()[0].tls);
    }
}

TEST(SmtpClientTest, StartTlsIsRequiredWhenAsked)
{
    START_SINK(sink, SmtpSink::Config());
    SmtpClient client;
    SmtpClient::Account a = LocalAccount(sink.Port());
    a.Tls = SmtpClient::Security::StartTls;
    client.SetAccount(a);
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage));
    EXPECT_EQ(client.LastError(), QStringLiteral("The SMTP server ") + Server(sink.Port()) +
                                      QStringLiteral(" does not offer a secure connection (STARTTLS)"));
    EXPECT_TRUE(sink.Messages().isEmpty());
}

TEST(SmtpClientTest, ARunKeepsOneConnectionUntilDisconnect)
{
    ScriptedSmtpServer server;
    SmtpClient client;
    client.SetAccount(LocalAccount(server.Port()));
    ASSERT_TRUE(client.Connect()) << client.LastError().toStdString();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage))
            << client.LastError().toStdString();
    EXPECT_TRUE(client.Connected());
    client.Disconnect();
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_EQ(server.Delivered(), 3);
    EXPECT_EQ(server.Commands().filter(QStringLiteral("MAIL FROM")).size(), 3);
    EXPECT_EQ(server.Commands().last(), QStringLiteral("QUIT"));
}

TEST(SmtpClientTest, RefusalsAtEachStageFailWithTheServersAnswer)
{
    struct Case {
        const char *name;
        QByteArray ScriptedSmtpServer::Script::*field;
        QByteArray reply;
        const char *expected;
    } cases[] = {
        {"greeting 421", &ScriptedSmtpServer::Script::greeting, "421 4.3.2 Service not available", "421 4.3.2"},
        {"greeting 554", &ScriptedSmtpServer::Script::greeting, "554 5.3.2 No service", "554 5.3.2"},
        {"auth 535", &ScriptedSmtpServer::Script::auth, "535 5.7.8 Bad credentials", "refused the login"},
        {"auth 454", &ScriptedSmtpServer::Script::auth, "454 4.7.0 Try later", "454 4.7.0"},
        {"mail 451", &ScriptedSmtpServer::Script::mail, "451 4.3.0 Try again later", "refused the sender: 451"},
        {"mail 550", &ScriptedSmtpServer::Script::mail, "550 5.7.1 Sender denied", "refused the sender: 550"},
        {"rcpt 450", &ScriptedSmtpServer::Script::rcpt, "450 4.2.0 Mailbox busy", "bob@example.org (450 4.2.0"},
        {"rcpt 550", &ScriptedSmtpServer::Script::rcpt, "550 5.1.1 No such user", "bob@example.org (550 5.1.1"},
        {"data 451", &ScriptedSmtpServer::Script::data, "451 4.3.0 Not now", "refused the message: 451"},
        {"data 554", &ScriptedSmtpServer::Script::data, "554 5.3.4 No thanks", "refused the message: 554"},
        {"end 452", &ScriptedSmtpServer::Script::endOfData, "452 4.3.1 Storage full", "refused the message: 452"},
        {"end 554", &ScriptedSmtpServer::Script::endOfData, "554 5.7.1 Spam", "refused the message: 554"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer::Script script;
        script.*(c.field) = c.reply;
        ScriptedSmtpServer server(script);
        SmtpClient client;
        SmtpClient::Account a = LocalAccount(server.Port());
        a.UseAuth = true;
        a.UserName = QStringLiteral("ann");
        a.Password = QStringLiteral("pw");
        client.SetAccount(a);
        EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage));
        EXPECT_TRUE(client.LastError().contains(Server(server.Port()))) << client.LastError().toStdString();
        EXPECT_TRUE(client.LastError().contains(QString::fromLatin1(c.expected))) << client.LastError().toStdString();
        EXPECT_EQ(server.Delivered(), 0);
    }
}

// A recipient refused or deferred stops the message for everyone: nobody
// gets it until all can, so that a later try sends it to nobody twice.
TEST(SmtpClientTest, ARefusedRecipientStopsTheMessageForEveryone)
{
    SmtpSink::Config config;
    config.refuse << QStringLiteral("nobody@example.org") << QStringLiteral("gone@example.org");
    config.defer << QStringLiteral("busy@example.org");
    START_SINK(sink, config);
    SmtpClient client;
    client.SetAccount(LocalAccount(sink.Port()));
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"),
                             {QStringLiteral("bob@example.org"), QStringLiteral("nobody@example.org"),
                              QStringLiteral("carol@example.org"), QStringLiteral("gone@example.org")},
                             kMessage));
    ASSERT_EQ(client.RefusedRecipients().size(), 2);
    EXPECT_TRUE(client.LastError().contains(QLatin1String(" refused the recipients nobody@example.org (550")))
        << client.LastError().toStdString();
    EXPECT_FALSE(client.LastError().contains(QLatin1String("deferred")));
    EXPECT_TRUE(client.LastError().contains(QLatin1String("gone@example.org (550")));
    EXPECT_TRUE(client.LastError().endsWith(QLatin1String(")"))) << client.LastError().toStdString();
    EXPECT_EQ(client.LastFailure(), SmtpClient::Failure::Permanent);
    EXPECT_TRUE(sink.Messages().isEmpty());

    // Deferred: the same, a failure for now.
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"),
                             {QStringLiteral("bob@example.org"), QStringLiteral("busy@example.org")}, kMessage));
    EXPECT_TRUE(client.LastError().contains(QLatin1String("busy@example.org (450"))) << client.LastError().toStdString();
    EXPECT_EQ(client.LastFailure(), SmtpClient::Failure::Temporary);
    EXPECT_TRUE(sink.Messages().isEmpty());
    // A 4xx reply is told as a deferral for now, never as a refusal.
    EXPECT_TRUE(client.LastError().contains(QLatin1String(" temporarily deferred the recipient busy@example.org (450")))
        << client.LastError().toStdString();
    EXPECT_EQ(client.LastError().count(QLatin1String("temporar")), 1) << client.LastError().toStdString();
    EXPECT_FALSE(client.LastError().contains(QLatin1String("refused"))) << client.LastError().toStdString();

    // Both at once: each recipient with its own word.
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"),
                             {QStringLiteral("nobody@example.org"), QStringLiteral("busy@example.org")}, kMessage));
    EXPECT_TRUE(client.LastError().contains(QLatin1String(" refused the recipient nobody@example.org (550")))
        << client.LastError().toStdString();
    EXPECT_TRUE(client.LastError().contains(QLatin1String(" temporarily deferred the recipient busy@example.org (450")))
        << client.LastError().toStdString();
    EXPECT_EQ(client.LastFailure(), SmtpClient::Failure::Temporary);

    // The next message goes out normally.
    ASSERT_TRUE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage))
        << client.LastError().toStdString();
    EXPECT_EQ(sink.Messages().size(), 1);
}

TEST(SmtpClientTest, ADroppedConnectionOrASilentServerFailsInBoundedTime)
{
    {
        ScriptedSmtpServer::Script script;
        script.dropInData = true;
        ScriptedSmtpServer server(script);
        SmtpClient client;
        client.SetAccount(LocalAccount(server.Port()));
        EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")},
                                 kMessage + QByteArray("line\r\n").repeated(2000)));
        EXPECT_TRUE(client.LastError().startsWith(QStringLiteral("The connection to the SMTP server ") +
                                                  Server(server.Port()) + QStringLiteral(" was lost")))
            << client.LastError().toStdString();
        EXPECT_EQ(server.Delivered(), 0);
    }
    {
        ScriptedSmtpServer::Script script;
        script.stallAt = "greeting";
        ScriptedSmtpServer server(script);
        SmtpClient client;
        SmtpClient::Account a = LocalAccount(server.Port());
        a.TimeoutSeconds = 1;
        client.SetAccount(a);
        // The event loop keeps running while the client waits.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start(50);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage));
        EXPECT_LT(elapsed.elapsed(), 8000);
        EXPECT_GE(ticks, 5);
        EXPECT_EQ(client.LastError(), QStringLiteral("The SMTP server ") + Server(server.Port()) +
                                          QStringLiteral(" did not answer within 1 second"));
    }
}

TEST(SmtpClientTest, AServerThatNeverConfirmsTheMessageFailsWithinTheTimeOut)
{
    ScriptedSmtpServer::Script script;
    script.stallAt = "end";
    ScriptedSmtpServer server(script);
    SmtpClient client;
    SmtpClient::Account a = LocalAccount(server.Port());
    a.TimeoutSeconds = 1;
    client.SetAccount(a);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage));
    EXPECT_LT(elapsed.elapsed(), 8000);
    EXPECT_TRUE(client.LastError().contains(Server(server.Port()))) << client.LastError().toStdString();
    EXPECT_EQ(server.Delivered(), 0);
}

// The caller's work runs once a Send, while the server's verdict on the
// written message is awaited (the server here gives it only from that
// work); a call from there is refused as busy, and a Send that never
// writes its message calls nothing.
TEST(SmtpClientTest, TheCallersWorkRunsOnceWhileTheVerdictIsAwaited)
{
    ScriptedSmtpServer::Script script;
    script.stallAt = "end";
    script.refuseRecipients << QStringLiteral("nobody@example.org");
    ScriptedSmtpServer server(script);
    SmtpClient client;
    client.SetAccount(LocalAccount(server.Port()));
    const QByteArray verdicts[] = {"250 2.0.0 OK queued", "554 5.6.0 Refused"};
    int calls = 0;
    bool nestedSent = true;
    client.WhileAwaitingVerdict = [&] {
        nestedSent = client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("carol@example.org")}, kMessage);
        server.AnswerStalledMessage(verdicts[calls++ % 2]);
    };
    EXPECT_TRUE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage))
        << client.LastError().toStdString();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(nestedSent);
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage));
    EXPECT_EQ(client.LastFailure(), SmtpClient::Failure::Permanent);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("nobody@example.org")}, kMessage));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(server.Delivered(), 1);
    EXPECT_EQ(server.Commands().filter(QStringLiteral("carol@example.org")).size(), 0);
}

TEST(SmtpClientTest, AnUnreachableServerIsNamed)
{
    int port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    SmtpClient client;
    client.SetAccount(LocalAccount(port));
    EXPECT_FALSE(client.Connect());
    EXPECT_TRUE(client.LastError().startsWith(QStringLiteral("Could not connect to the SMTP server ") + Server(port)))
        << client.LastError().toStdString();
}

TEST(SmtpClientTest, AddressesThatCouldInjectCommandsAreRefusedBeforeConnecting)
{
    ScriptedSmtpServer server;
    SmtpClient client;
    client.SetAccount(LocalAccount(server.Port()));
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com"),
                             {QStringLiteral("bob@example.org>\r\nRCPT TO:<evil@example.net")}, kMessage));
    EXPECT_TRUE(client.LastError().startsWith(QLatin1String("The recipient address is not valid")));
    EXPECT_FALSE(client.Send(QStringLiteral("ann@example.com\r\nRSET"), {QStringLiteral("bob@example.org")}, kMessage));
    EXPECT_EQ(server.Connections(), 0);
}

TEST(SmtpClientTest, TheDialogueIsReportedWithTheCredentialsMasked)
{
    ScriptedSmtpServer server;
    SmtpClient client;
    SmtpClient::Account a = LocalAccount(server.Port());
    a.UseAuth = true;
    a.UserName = QStringLiteral("ann");
    a.Password = QStringLiteral("topsecret");
    client.SetAccount(a);
    QStringList lines;
    client.OnProtocolLine = [&lines](const QString &direction, const QString &text) {
        lines << direction + QStringLiteral(": ") + text;
    };
    ASSERT_TRUE(client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage))
        << client.LastError().toStdString();
    const QString all = lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QLatin1String("Sent: MAIL FROM:<ann@example.com>"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QLatin1String("Received: 250 2.0.0 OK queued")));
    EXPECT_FALSE(all.contains(QLatin1String(QByteArray("\0ann\0topsecret", 14).toBase64())));
    EXPECT_FALSE(all.contains(QLatin1String("topsecret")));
}

} // namespace

// The SMTP account's server presents a certificate the system's store does
// not vouch for: the user is shown it once and may trust it for the account;
// another certificate later is refused with both fingerprints named, and the
// message never goes out in clear text instead.
TEST(SmtpClientTest, TheUserTrustsTheAccountsCertificateOnceAndOnlyThatOne)
{
    const TestCertificate &cert = GetTestCertificate();
    if (!cert.ok)
        GTEST_SKIP() << "openssl could not make a certificate";
    QFile pem(cert.certFile);
    ASSERT_TRUE(pem.open(QIODevice::ReadOnly));
    const QString fingerprint = TlsTrust::Sha256Fingerprint(QSslCertificate(pem.readAll()));
    QTemporaryDir settings;
    TestAppServices services(settings.path() + QLatin1Char('/'));
    ScriptedPrompter prompter;
    const QString settingsFile = settings.path() + QStringLiteral("/Settings.ini");
    const auto stored = [&] {
        return IniFile(settingsFile).ReadString(QStringLiteral("Servers"), QStringLiteral("SmtpServerCertificateSHA256"),
                                                QString());
    };
    const SmtpServerSettings saved = Options().SmtpServer;
    const auto restore = qScopeGuard([&] { Options().SmtpServer = saved; });
    for (bool implicitTls : {false, true}) {
        SCOPED_TRACE(implicitTls ? "implicit" : "STARTTLS");
        QFile::remove(settingsFile);
        SmtpSink::Config config;
        config.starttls = !implicitTls;
        config.implicitTls = implicitTls;
        START_SINK(sink, config);
        Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), true,
                                                      sink.Port());
        SmtpClient client;
        SmtpClient::Account a = LocalAccount(sink.Port());
        a.Tls = implicitTls ? SmtpClient::Security::ImplicitTls : SmtpClient::Security::StartTls;
        client.SetAccount(a);
        const auto send = [&] {
            return client.Send(QStringLiteral("ann@example.com"), {QStringLiteral("bob@example.org")}, kMessage);
        };

        prompter.clear();
        prompter.answer(mrNo);
        EXPECT_FALSE(send());
        ASSERT_EQ(prompter.certificates().size(), 1);
        EXPECT_EQ(prompter.certificates()[0].Server, QStringLiteral("SMTP server ") + Server(sink.Port()));
        EXPECT_EQ(prompter.certificates()[0].Sha256, fingerprint);
        EXPECT_TRUE(client.LastError().contains(QStringLiteral("you did not trust it")))
            << client.LastError().toStdString();
        EXPECT_TRUE(sink.Messages().isEmpty());
        EXPECT_TRUE(stored().isEmpty());

        prompter.clear();
        prompter.answer(mrYes);
        ASSERT_TRUE(send()) << client.LastError().toStdString();
        ASSERT_EQ(sink.Messages().size(), 1);
        EXPECT_TRUE(sink.Messages()[0].tls);
        EXPECT_EQ(stored(), fingerprint);

        client.Disconnect();
        prompter.clear();
        ASSERT_TRUE(send()) << client.LastError().toStdString();
        EXPECT_TRUE(prompter.calls().isEmpty());

        client.Disconnect();
        const QString other = QString(fingerprint).replace(0, 2, fingerprint.startsWith(QLatin1String("00"))
                                                                      ? QStringLiteral("11")
                                                                      : QStringLiteral("00"));
        {
            IniFile ini(settingsFile);
            ini.WriteString(QStringLiteral("Servers"), QStringLiteral("SmtpServerCertificateSHA256"), other);
            ASSERT_TRUE(ini.UpdateFile());
        }
        // Another certificate than the trusted one: one question beside the
        // trusted fingerprint; refused, nothing is sent and the error names
        // both; trusted, it replaces the trusted one.
        prompter.clear();
        prompter.answer(mrNo);
        EXPECT_FALSE(send());
        ASSERT_EQ(prompter.calls().size(), 1);
        ASSERT_EQ(prompter.certificates().size(), 1);
        EXPECT_EQ(prompter.certificates()[0].TrustedSha256, other);
        EXPECT_EQ(prompter.certificates()[0].Sha256, fingerprint);
        EXPECT_TRUE(client.LastError().contains(other) && client.LastError().contains(fingerprint))
            << client.LastError().toStdString();
        EXPECT_EQ(sink.Messages().size(), 2);
        EXPECT_EQ(stored(), other);
        client.Disconnect();
        prompter.clear();
        prompter.answer(mrYes);
        ASSERT_TRUE(send()) << client.LastError().toStdString();
        EXPECT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(stored(), fingerprint);
        EXPECT_EQ(sink.Messages().size(), 3);
    }
}
