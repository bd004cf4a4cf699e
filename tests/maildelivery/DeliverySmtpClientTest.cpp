// The delivery engine's SMTP client driven from its own ends, as a delivery
// slot drives it: commands that end on the server's reply and commands that
// end inside their own call (no login to do, no ESMTP, no recipient) each
// report their end once, in order, and never inside the call that started
// them, even when that call is made from the end before.

#include "SendTestSupport.h"
#include "maildelivery/DeliverySmtpClient.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct End {
    SmtpRequest request;
    int code;
    bool insideCall;
};

// The client talks to the scripted server as "client.test".
void PointAt(DeliverySmtpClient &client, const ScriptedSmtpServer &server)
{
    client.Host = server.Address().toString();
    client.Port = QString::number(server.Port());
    client.SignOn = QStringLiteral("client.test");
    client.TimeoutMs = 30000;
}

} // namespace

TEST(DeliverySmtpClientTest, EndsComeOnceInOrderAndNeverInsideTheCallThatStartedThem)
{
    ScriptedSmtpServer::Script script;
    script.ownThread = false;
    ScriptedSmtpServer server(script);
    ASSERT_TRUE(server.Listening());
    DeliverySmtpClient client;
    PointAt(client, server);
    client.FromName = QStringLiteral("ann@example.com");

    // Each step starts from the end of the one before; the comment names
    // how the command ends.
    const std::vector<std::function<void()>> steps = {
        [&] { client.Helo(); },                         // on the reply
        [&] { client.Auth(); },                         // inside: no ESMTP after HELO
        [&] { client.Ehlo(); },                         // on the reply
        [&] {                                           // inside: no login asked for
            client.AuthType = smtpAuthNone;
            client.Auth();
        },
        [&] { client.MailFrom(); },                     // on the reply
        [&] {                                           // inside: only a placeholder
            client.RcptName = QStringList{PlaceholderRecipient};
            client.RcptTo();
        },
        [&] { client.Rset(); },                         // on the reply
        [&] { client.Quit(); },                         // on the reply
    };
    std::vector<End> ends;
    bool inCall = false;
    size_t next = 0;
    QEventLoop loop;
    const auto start = [&](const std::function<void()> &call) {
        inCall = true;
        call();
        inCall = false;
    };
    QObject::connect(&client, &DeliverySmtpClient::RequestDone, [&](SmtpRequest r, int code) {
        ends.push_back({r, code, inCall});
        if (next < steps.size())
            start(steps.at(next++));
        else
            loop.quit();
    });
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
    watchdog.start(30000);
    start([&] { client.Connect(); });
    loop.exec();

    const std::vector<std::pair<SmtpRequest, int>> expected = {
        {smtpConnect, 0}, {smtpHelo, 0},     {smtpAuth, 500},  {smtpEhlo, 0},
        {smtpAuth, 0},    {smtpMailFrom, 0}, {smtpRcptTo, 501}, {smtpRset, 0},
        {smtpQuit, 0},
    };
    ASSERT_EQ(ends.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ends.at(i).request, expected.at(i).first);
        EXPECT_EQ(ends.at(i).code, expected.at(i).second);
        EXPECT_FALSE(ends.at(i).insideCall);
    }
    EXPECT_EQ(server.Commands(),
              (QStringList{QStringLiteral("HELO client.test"), QStringLiteral("EHLO client.test"),
                           QStringLiteral("MAIL FROM:<ann@example.com>"), QStringLiteral("RSET"),
                           QStringLiteral("QUIT")}));
}

TEST(DeliverySmtpClientTest, BodyLinesAreSplitAtTheirOwnLineBreaksAndAt998Characters)
{
    const QString x998(998, QLatin1Char('x'));
    struct Case {
        const char *name;
        QString line;
        QStringList lines;
    } cases[] = {
        {"plain", QStringLiteral("Dear customer,"), {QStringLiteral("Dear customer,")}},
        {"empty", QString(), {QString()}},
        {"CR LF", QStringLiteral("one\r\ntwo"), {QStringLiteral("one"), QStringLiteral("two")}},
        {"CR", QStringLiteral("one\rtwo"), {QStringLiteral("one"), QStringLiteral("two")}},
        {"LF", QStringLiteral("one\ntwo\n"), {QStringLiteral("one"), QStringLiteral("two"), QString()}},
        {"998", x998, {x998}},
        {"999", x998 + QLatin1Char('y'), {x998, QStringLiteral("y")}},
        {"long, then a break", x998 + x998 + QStringLiteral("z\r\nend"), {x998, x998, QStringLiteral("z"), QStringLiteral("end")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeliverySmtpClient client;
        client.HdrFrom = QStringLiteral("ann@origin.test");
        client.HdrTo = QStringLiteral("bob@example.test");
        client.SetContentType(smtpPlainText);
        client.MailMessage = QStringList{c.line};
        const QStringList message = client.ComposeMessage();
        const int blank = int(message.indexOf(QString()));
        ASSERT_GT(blank, 0);
        EXPECT_EQ(message.mid(blank + 1), c.lines);
    }
}

// A CRAM-MD5 challenge with nothing to answer ("334" alone, a blank, padding
// only) ends the login with status 500 and names the reply; no digest goes out.
TEST(DeliverySmtpClientTest, AMalformedCramMd5ChallengeEndsTheLoginWith500)
{
    for (const QByteArray &challenge : {QByteArray("334"), QByteArray("334 "), QByteArray("334 ====")}) {
        SCOPED_TRACE(challenge.toStdString());
        ScriptedSmtpServer::Script script;
        script.ownThread = false;
        script.ehlo = "250-scripted.test\r\n250 AUTH CRAM-MD5";
        script.cramChallenge = challenge;
        ScriptedSmtpServer server(script);
        ASSERT_TRUE(server.Listening());
        DeliverySmtpClient client;
        PointAt(client, server);
        client.AuthType = smtpAuthCramMD5;
        client.Username = QStringLiteral("ann");
        client.Password = QStringLiteral("secret");

        QList<QPair<SmtpRequest, int>> ends;
        QEventLoop loop;
        QObject::connect(&client, &DeliverySmtpClient::RequestDone, [&](SmtpRequest r, int code) {
            ends << qMakePair(r, code);
            if (code != 0 || r == smtpAuth)
                loop.quit();
            else if (r == smtpConnect)
                client.Ehlo();
            else if (r == smtpEhlo)
                client.Auth();
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, &loop, &QEventLoop::quit);
        watchdog.start(30000);
        client.Connect();
        loop.exec();

        ASSERT_FALSE(ends.isEmpty());
        EXPECT_EQ(ends.last().first, smtpAuth);
        EXPECT_EQ(ends.last().second, 500);
        const QString text = QStringLiteral("500 Malformed MD5 Challenge: ") + QString::fromLatin1(challenge);
        EXPECT_EQ(client.LastResponse(), text);
        EXPECT_EQ(client.ErrorMessage(), text);
        EXPECT_EQ(server.Commands().last(), QStringLiteral("AUTH CRAM-MD5"));
    }
}
