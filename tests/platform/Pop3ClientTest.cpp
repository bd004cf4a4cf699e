#include "MailTestServers.h"
#include "TestUtil.h"
#include "platform/Pop3Client.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

const QByteArray kPlain = "From: a@example.com\r\nSubject: One\r\n\r\nHello\r\n";
const QByteArray kDotted = "From: b@example.com\r\nSubject: Two\r\n\r\n.hidden line\r\n..two dots\r\nend\r\n";

class Pop3ClientTest : public ::testing::Test {
protected:
    ScriptedPop3Server server;
    Pop3Client client;
    QStringList sent;
    QStringList status;

    void SetUp() override
    {
        ASSERT_TRUE(server.Start());
        server.Messages = {kPlain, kDotted, kPlain};
        client.Settings.Host = QStringLiteral("127.0.0.1");
        client.Settings.Port = server.Port();
        client.Settings.UserName = QStringLiteral("alice");
        client.Settings.Password = QStringLiteral("secret");
        client.Settings.ConnectTimeoutMs = 30000;
        client.Settings.ReplyTimeoutMs = 60000;
        QObject::connect(&client, &Pop3Client::LogSent, [this](const QString &t) { sent << t; });
        QObject::connect(&client, &Pop3Client::LogStatus, [this](const QString &t) { status << t; });
    }

    // Expects the operation to fail with Kind; returns the message.
    template <class F> QString Failure(F operation, EPop3Error::Kind kind)
    {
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
    client.Stat(count, size);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(size, 2 * kPlain.size() + kDotted.size());
    EXPECT_EQ(client.MessageSize(2), kDotted.size());
    EXPECT_EQ(client.Retrieve(1), kPlain);
    // Dot-stuffed lines come back as they were written.
    EXPECT_EQ(client.Retrieve(2), kDotted);
    client.Delete(1);
    client.Delete(2);
    Settle();
    EXPECT_TRUE(server.Deleted.isEmpty()) << "marks are not deletions";
    client.Quit();
    Settle();
    EXPECT_EQ(server.Deleted, (QSet<int>{1, 2}));
    EXPECT_EQ(server.Commands, (QStringList{"USER alice", "PASS secret", "STAT", "LIST 2", "RETR 1", "RETR 2",
                                            "DELE 1", "DELE 2", "QUIT"}));
    // The protocol log never shows the password.
    EXPECT_TRUE(sent.contains(QStringLiteral("PASS ****")));
    EXPECT_FALSE(sent.join(QLatin1Char('\n')).contains(QStringLiteral("secret")));
}

TEST_F(Pop3ClientTest, RefusedLogOnAndRefusedMessage)
{
    client.Settings.Password = QStringLiteral("wrong");
    const QString refused = Failure([this] { client.Connect(); }, EPop3Error::ConnectFailed);
    EXPECT_TRUE(refused.contains(QStringLiteral("refused the log-on")));
    EXPECT_TRUE(refused.contains(QStringLiteral("127.0.0.1:") + QString::number(server.Port())));
    EXPECT_FALSE(client.Connected());

    // A -ERR for one message leaves the session usable.
    client.Settings.Password = QStringLiteral("secret");
    server.ErrOnRetr = 1;
    client.Connect();
    const QString text = Failure([this] { client.Retrieve(1); }, EPop3Error::ServerRefused);
    EXPECT_TRUE(text.startsWith(QStringLiteral("-ERR"))) << text.toStdString();
    EXPECT_EQ(client.Retrieve(2), kDotted);
    client.Quit();
}

TEST_F(Pop3ClientTest, DroppedOrStalledConnectionDeletesNothing)
{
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
        server.DropDuringRetr = server.StallDuringRetr = 0;
        c.fault(server);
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
        Failure([this] { client.Delete(2); }, c.kind);
        EXPECT_FALSE(client.Quit()) << c.name;   // only closes
        Settle();
        EXPECT_FALSE(server.Commands.contains(QStringLiteral("QUIT"))) << c.name;
        EXPECT_TRUE(server.Deleted.isEmpty()) << c.name;
    }
}

TEST_F(Pop3ClientTest, ListingsAndTheConfirmationOfQuit)
{
    client.Connect();
    EXPECT_EQ(client.MessageSizes(),
              (QMap<int, qint64>{{1, kPlain.size()}, {2, kDotted.size()}, {3, kPlain.size()}}));
    const QMap<int, QString> uids = client.UniqueIds();
    ASSERT_EQ(uids.size(), 3);
    EXPECT_EQ(uids.value(2), QString::fromLatin1(server.UidOf(2)));
    EXPECT_EQ(uids.value(1), uids.value(3)) << "the same content, the same id on this server";
    client.Delete(1);
    EXPECT_TRUE(client.Quit());
    Settle();
    EXPECT_EQ(server.Deleted, QSet<int>{1});

    // A server without UIDL refuses it and the session goes on; a QUIT that
    // is never answered is no confirmation, and nothing was deleted.
    server.Deleted.clear();
    server.NoUidl = true;
    server.DropAtQuit = true;
    client.Connect();
    Failure([this] { client.UniqueIds(); }, EPop3Error::ServerRefused);
    client.Delete(2);
    Failure([this] { client.Quit(); }, EPop3Error::Disconnected);
    Settle();
    EXPECT_TRUE(server.Deleted.isEmpty());
}

TEST_F(Pop3ClientTest, MessageGoingOnPastItsLimitEndsTheSessionAtOnce)
{
    for (const bool oneLine : {false, true}) {
        server.EndlessRetr = 2;
        server.EndlessOneLine = oneLine;
        server.EndlessBytes = 0;
        client.Connect();
        // An honest message needs no more than its size.
        EXPECT_EQ(client.Retrieve(1, kPlain.size()), kPlain);
        const QString text = Failure([this] { client.Retrieve(2, 200 * 1024); }, EPop3Error::TooLarge);
        EXPECT_TRUE(text.contains(QStringLiteral("larger than the 204800 bytes"))) << text.toStdString();
        EXPECT_FALSE(client.Connected());
        // The connection is gone, so the server sends no more of it.
        Settle(200);
        const qint64 sent = server.EndlessBytes;
        Settle(200);
        EXPECT_EQ(server.EndlessBytes, sent) << oneLine;
        EXPECT_LT(sent, 16 * 1024 * 1024) << oneLine;
        EXPECT_FALSE(client.Quit());
    }
}

TEST_F(Pop3ClientTest, SilentServerAndClosedPortAreBounded)
{
    server.StallGreeting = true;
    client.Settings.ConnectTimeoutMs = 300;
    QElapsedTimer timer;
    timer.start();
    Failure([this] { client.Connect(); }, EPop3Error::TimedOut);
    EXPECT_LT(timer.elapsed(), 5000);

    client.Settings.Port = FreeLocalPort();
    const QString text = Failure([this] { client.Connect(); }, EPop3Error::ConnectFailed);
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1"))) << text.toStdString();
}

TEST_F(Pop3ClientTest, CancelDuringAMessageKeepsTheSessionForQuit)
{
    QByteArray big = "From: c@example.com\r\nSubject: Big\r\n\r\n";
    for (int i = 0; i < 20000; ++i)
        big += "line " + QByteArray::number(i) + " of a long message\r\n";
    server.Messages = {kPlain, big, kPlain};
    server.SlowRetr = 2;
    server.SlowRetrChunk = 8192;
    bool cancel = false;
    client.CancelRequested = [&cancel] { return cancel; };
    client.Connect();
    client.Retrieve(1);
    client.Delete(1);
    QTimer::singleShot(60, [&cancel] { cancel = true; });
    Failure([this] { client.Retrieve(2); }, EPop3Error::Cancelled);
    EXPECT_TRUE(client.Connected());
    // QUIT goes out once the rest of the cancelled reply has been read.
    client.Quit();
    Settle();
    EXPECT_EQ(server.Commands.last(), QStringLiteral("QUIT"));
    EXPECT_EQ(server.Deleted, QSet<int>{1});
}

TEST(Pop3TlsTest, CertificateIsVerifiedBeforeAnythingIsSent)
{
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
    QElapsedTimer t;
    t.start();
    while (dovecot.MessageCount() != 0 && t.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(dovecot.MessageCount(), 0);
}

} // namespace
