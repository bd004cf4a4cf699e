// Sending a message by direct delivery: the whole road from a message and its
// recipients to the loopback exchangers, with its send log and its errors.

#include "DnsTestServer.h"
#include "RecordedSendHost.h"
#include "SendTestSupport.h"
#include "TestUtil.h"
#include "maildelivery/uEmailServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Road : RecordedSendHost {
    TEmailServerSendOptions options;

    explicit Road(const DnsTestServer &dns, int smtpPort)
    {
        options.DnsHost = QStringLiteral("127.0.0.1");
        options.DnsPort = QString::number(dns.Port());
        options.SmtpPort = QString::number(smtpPort);
        options.Threads = 2;
        options.TimeOut = 30;
        options.HeloName = QStringLiteral("relay.origin.test");
    }
};

TSmtpAddress Sender()
{
    TSmtpAddress s;
    s.Name = QStringLiteral("Ann Sender");
    s.Address = QStringLiteral("ann@origin.test");
    return s;
}

} // namespace

TEST(EmailServerSendTest, AnHtmlReplyWithAnAttachmentReachesEveryRecipientAsAMessageOfItsOwn)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
    DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
    Road road(dns, sink.Port());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("terms.pdf"));
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4 terms");
    f.close();
    TKMessage msg;
    msg.Subject = QStringLiteral("RE: Your order");
    msg.HTMLFormat = true;
    msg.Body = QStringLiteral("<html><body><p>Thanks!</p></body></html>");
    msg.PlainTextBody = QStringLiteral("Thanks!");
    msg.CharSet = QStringLiteral("iso-8859-1");
    const QStringList recipients{QStringLiteral("bob@one.test"), QStringLiteral("Carol <carol@two.test>"),
                                 QStringLiteral("dan@three.test")};
    ASSERT_TRUE(EmailServerSend(recipients, Sender(), msg, {pdf}, road.options, road.host))
        << road.lastErrors.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(road.sendLog.contains(QStringLiteral("Success Count: 3")));
    EXPECT_TRUE(road.sendLog.contains(QStringLiteral("Failure Count: 0")));
    EXPECT_TRUE(road.errorBoxes.isEmpty());

    const QList<SmtpSink::Received> got = sink.Messages();
    ASSERT_EQ(got.size(), 3);
    QStringList rcpts;
    for (const SmtpSink::Received &m : got) {
        ASSERT_EQ(m.rcptTos.size(), 1);
        rcpts << m.rcptTos.first();
        EXPECT_EQ(m.mailFrom, QStringLiteral("ann@origin.test"));
        EXPECT_TRUE(WireLinesValid(m.data));
        const ParsedMessage p = ParseMessage(m.data);
        ASSERT_TRUE(p.ok);
        EXPECT_EQ(p.subject, msg.Subject);
        EXPECT_TRUE(p.to.contains(m.rcptTos.first())) << "each message names its own recipient";
        EXPECT_EQ(p.body.Shape(), QStringLiteral("multipart/mixed(multipart/alternative(text/plain,text/html),"
                                                 "application/pdf)"));
        const ParsedPart *html = p.body.Find(QStringLiteral("text/html"));
        ASSERT_NE(html, nullptr);
        EXPECT_TRUE(html->text.contains(QStringLiteral("<p>Thanks!</p>")));
    }
    rcpts.sort();
    EXPECT_EQ(rcpts, (QStringList{QStringLiteral("bob@one.test"), QStringLiteral("carol@two.test"),
                                  QStringLiteral("dan@three.test")}));
}

TEST(EmailServerSendTest, FailuresAreLoggedAndOnlyAllFailedIsAFailedSend)
{
    SmtpSink::Config config;
    config.refuse = QStringList{QStringLiteral("gone@one.test")};
    SmtpSink sink;
    ASSERT_TRUE(sink.Start(config)) << sink.Error().toStdString();
    DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
    TKMessage msg;
    msg.Subject = QStringLiteral("Hello");
    msg.Body = QStringLiteral("Plain text");
    msg.CharSet = QStringLiteral("iso-8859-1");

    Road some(dns, sink.Port());
    EXPECT_TRUE(EmailServerSend({QStringLiteral("gone@one.test"), QStringLiteral("here@two.test")}, Sender(), msg,
                                {}, some.options, some.host));
    EXPECT_TRUE(some.sendLog.contains(QStringLiteral("Mail Delivery Error for gone@one.test: Send Error: MailBox "
                                                     "Unavailable (550)")));
    EXPECT_TRUE(some.sendLog.contains(QStringLiteral("Success Count: 1")));

    Road all(dns, sink.Port());
    // A send started while this one waits is refused, not run inside it.
    bool nested = true;
    all.host.AddToSendLog = [&](const QString &t) {
        all.sendLog << t;
        if (t == QLatin1String("Connecting..."))
            nested = EmailServerSend({QStringLiteral("here@two.test")}, Sender(), msg, {}, all.options, all.host);
    };
    EXPECT_FALSE(EmailServerSend({QStringLiteral("gone@one.test")}, Sender(), msg, {}, all.options, all.host));
    EXPECT_FALSE(nested);
    EXPECT_TRUE(all.lastErrors.contains(QStringLiteral("Another message is being sent")));
    EXPECT_TRUE(all.lastErrors.contains(QStringLiteral("The message could not be delivered to any recipient")));
    EXPECT_EQ(sink.Messages().size(), 1);
}

TEST(EmailServerSendTest, ARunThatCannotStartSaysWhy)
{
    DnsTestServer dns([](const QByteArray &) { return QList<QByteArray>(); });
    TKMessage msg;
    msg.Subject = QStringLiteral("Hello");
    msg.Body = QStringLiteral("Text");
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QStringList recipients;
        bool noDns;
        QString box;
    } cases[] = {
        {"no recipients", {}, false, QStringLiteral("SENDING ERROR: no recipients specified for message")},
        {"no DNS server", {QStringLiteral("x@one.test")}, true,
         QStringLiteral("Sending Error (Your DNS server could not be determined/accessed.  Ensure that your firewall "
                        "does not prevent Vandor Relay from accessing the Internet.).  You can change your sending "
                        "method under View>Options, Sending.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Road road(dns, 1);
        road.options.ShowErrors = true;
        if (c.noDns) {
            road.options.DnsHost.clear();
            road.options.ResolvConf = dir.filePath(QStringLiteral("missing.conf"));
        }
        EXPECT_FALSE(EmailServerSend(c.recipients, Sender(), msg, {}, road.options, road.host));
        EXPECT_EQ(road.errorBoxes, QStringList{c.box});
        EXPECT_FALSE(road.lastErrors.isEmpty());
        EXPECT_TRUE(dns.queries.isEmpty());
    }
}
