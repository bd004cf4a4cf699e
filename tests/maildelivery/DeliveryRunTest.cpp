// Sending a message by direct delivery: the whole road from a message and its
// recipients to the loopback exchangers, with its send log and its errors.

#include "DnsTestServer.h"
#include "LoopbackExchanger.h"
#include "RecordedSendHost.h"
#include "SendmailPlace.h"
#include "SendTestSupport.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "mail/SendingModule.h"
#include "maildelivery/DeliveryRun.h"
#include "settings/LiveSettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Road : RecordedSendHost {
    DeliverySendOptions options;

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

// The send log's line of whom the message did not reach, each recipient's
// entry "address (reason)"; the message's error leaves out the name of a
// lone recipient (NotDeliveredError).
QString NotDeliveredLine(const Road &road)
{
    for (auto it = road.sendLog.crbegin(); it != road.sendLog.crend(); ++it)
        if (it->startsWith(QLatin1String("The message was not delivered to: ")))
            return *it;
    return QString();
}

SmtpAddress Sender()
{
    SmtpAddress s;
    s.Name = QStringLiteral("Ann Sender");
    s.Address = QStringLiteral("ann@origin.test");
    return s;
}

} // namespace

// The error of a message that did not reach its recipients is told beside
// their names ("Sending to bob@b.test failed with the error: ..."): a lone
// recipient's reason stands alone; several keep each name with its reason.
TEST(EmailServerSendTest, TheNotDeliveredErrorNamesNoLoneRecipient)
{
    const struct {
        QStringList missing;
        QString error;
    } cases[] = {
        {{QStringLiteral("bob@b.test (550 5.1.1 No such user; mail server 127.0.0.4)")},
         QStringLiteral("550 5.1.1 No such user; mail server 127.0.0.4")},
        {{QStringLiteral("Bob Lee <bob@b.test> (The domain b.test does not exist)")},
         QStringLiteral("The domain b.test does not exist")},
        {{QStringLiteral("bob@b.test (not sent)")}, QStringLiteral("Not sent")},
        {{QStringLiteral("bob@b.test (451 busy (try later))")}, QStringLiteral("451 busy (try later)")},
        {{QStringLiteral("bob@b.test (550 No such user)"), QStringLiteral("cy@c.test (not sent)")},
         QStringLiteral("bob@b.test (550 No such user), cy@c.test (not sent)")},
        {{QStringLiteral("bob@b.test")}, QStringLiteral("bob@b.test")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NotDeliveredError(c.missing), c.error) << c.missing.join(QLatin1Char('|')).toStdString();
}

TEST(EmailServerSendTest, EveryRecipientIsDeliveredThroughAWorkingExchangerOrNamedAsNotDelivered)
{
    // Three kinds of domain: a working exchanger (a.test), a first exchanger
    // that is down and a second that works (b.test), and an exchanger that
    // answers 451 (c.test).
    LoopbackExchanger good(QHostAddress(QStringLiteral("127.0.0.1")), 0, "250 2.1.5 ok");
    ASSERT_TRUE(good.listening);
    LoopbackExchanger later(QHostAddress(QStringLiteral("127.0.0.4")), good.Port(), "451 4.7.1 try again later");
    ASSERT_TRUE(later.listening);
    DnsTestServer dns([](const QByteArray &query) {
        const QByteArray question = QuestionOf(query);
        QList<QPair<quint16, QByteArray>> mx;
        if (question.startsWith(DnsName("a.test").chopped(1)))
            mx = {{10, "127.0.0.1"}};
        else if (question.startsWith(DnsName("b.test").chopped(1)))
            mx = {{20, "127.0.0.1"}, {10, "127.0.0.3"}};   // the lower preference, tried first, is down
        else
            mx = {{10, "127.0.0.4"}};
        return AnswerMx(mx)(query);
    });
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("RE: Your order");
    msg.Body = QStringLiteral("Thanks!");
    msg.CharSet = QStringLiteral("iso-8859-1");
    // Four replies to eight recipients.
    const struct {
        QStringList recipients;
        QStringList notDelivered;
    } replies[] = {
        {{QStringLiteral("alice@a.test"), QStringLiteral("bob@b.test")}, {}},
        {{QStringLiteral("carol@a.test"), QStringLiteral("dave@c.test")}, {QStringLiteral("dave@c.test")}},
        {{QStringLiteral("erin@b.test"), QStringLiteral("frank@b.test")}, {}},
        {{QStringLiteral("Gina <gina@c.test>"), QStringLiteral("hank@a.test")}, {QStringLiteral("gina@c.test")}},
    };
    // The engine with one, two and five connections, and the sending
    // module's road (method 5) with the settings' own.
    for (int threads : {1, 2, 5, 0}) {
        SCOPED_TRACE(threads);
        good.delivered.clear();
        QStringList expected;
        for (const auto &reply : replies) {
            SCOPED_TRACE(reply.recipients.join(QLatin1Char(',')).toStdString());
            const int failures = int(reply.notDelivered.size());
            bool sent = false;
            QString lastError;
            QString notDeliveredLog;   // the send log's line of whom the message did not reach
            if (threads > 0) {
                Road road(dns, good.Port());
                road.options.Threads = threads;
                road.options.EveryRecipient = true;
                sent = EmailServerSend(reply.recipients, Sender(), msg, {}, road.options, road.host);
                lastError = road.lastErrors.value(road.lastErrors.size() - 1);
                for (const QString &line : std::as_const(road.sendLog))
                    if (line.startsWith(QLatin1String("The message was not delivered to: ")))
                        notDeliveredLog = line;
                // The counts agree with the exchangers.
                EXPECT_TRUE(road.sendLog.contains(
                    QStringLiteral("Success Count: %1").arg(reply.recipients.size() - failures)))
                    << road.sendLog.join(QLatin1Char('\n')).toStdString();
                EXPECT_TRUE(road.sendLog.contains(QStringLiteral("Failure Count: %1").arg(failures)));
            } else {
                TestAppServices services;
                Options() = LiveSettings();
                Options().DNSHost = QStringLiteral("127.0.0.1");
                SetDirectDeliveryPorts(QString::number(dns.Port()), QString::number(good.Port()));
                CreateMailSendModule();
                ConnectEmailServerRoad(*theSendingModule);
                // One in To, one in Cc: a reply with a copy.
                sent = theSendingModule->SendMessage({reply.recipients.at(0)}, {reply.recipients.at(1)}, {}, msg, {},
                                               Sender(), false, smDirect, false);
                lastError = theSendingModule->LastError;
                FreeMailSendModule();
                SetDirectDeliveryPorts(QStringLiteral("53"), QStringLiteral("25"));
                Options() = LiveSettings();
            }
            // Sent (and so filed in the History) only when every
            // recipient's exchanger took the message.
            EXPECT_EQ(sent, reply.notDelivered.isEmpty()) << lastError.toStdString();
            // One recipient not reached: the error is its reason (who tells
            // it names the recipient); the send log names it too.
            for (const QString &r : reply.notDelivered) {
                EXPECT_EQ(lastError, QStringLiteral("451 4.7.1 try again later; mail server 127.0.0.4"));
                if (threads > 0) {
                    EXPECT_TRUE(notDeliveredLog.contains(r)) << notDeliveredLog.toStdString();
                }
            }
            for (const QString &r : reply.recipients)
                if (!reply.notDelivered.contains(ExtractBareAddress(r)))
                    expected << ExtractBareAddress(r);
        }
        QStringList got = good.delivered;
        got.sort();
        expected.sort();
        EXPECT_EQ(got, expected);
        EXPECT_TRUE(later.delivered.isEmpty());
    }
}

// A recipient that did not get the message is named with why: the refusing
// exchanger's own reply after the code (printable and cut as every SMTP error
// is shown) and that exchanger; a mail server that could not be found is
// named by the recipient's domain. What a failure of the connection was is
// told in words; its number goes to the send log only.
TEST(EmailServerSendTest, ARecipientNotDeliveredIsNamedWithTheServersReplyOrTheDomainWithoutAServer)
{
    const QByteArray hostile = "451 4.7.1 busy\x01 " + QByteArray(400, 'x');
    struct Case {
        const char *name;
        QByteArray rcptReply;
        QString recipient;
        QString entry;        // the recipient's entry in the last error, from its start
        QString entryEnd;     // and its end
        QString log;          // a send-log line
    } cases[] = {
        {"a deferral", "451 4.7.1 Greylisted, try again in 5 minutes", QStringLiteral("dave@c.test"),
         QStringLiteral("dave@c.test (451 4.7.1 Greylisted, try again in 5 minutes; mail server 127.0.0.4)"),
         QStringLiteral("mail server 127.0.0.4)"),
         QStringLiteral("Delivery Error for dave@c.test: Send Error: 4.7.1 Greylisted, try again in 5 minutes (451)")},
        {"a hostile reply", hostile, QStringLiteral("dave@c.test"),
         QStringLiteral("dave@c.test (451 4.7.1 busy\\x01 xxxxxxxxxx"), QStringLiteral("xxx...; mail server 127.0.0.4)"),
         QString()},
        // The DNS server fails for the domain (SERVFAIL): the failure says so.
        {"no mail server", "250 ok", QStringLiteral("erin@-no-server.test"),
         QStringLiteral("erin@-no-server.test (The mail server of -no-server.test could not be found: the DNS server "
                        "127.0.0.1 answered SERVFAIL)"),
         QStringLiteral("answered SERVFAIL)"),
         QStringLiteral("Mail Delivery Error for erin@-no-server.test: Send Error: The mail server of -no-server.test could "
                        "not be found: the DNS server 127.0.0.1 answered SERVFAIL (11001)")},
        // The exchanger of d.test takes no connections.
        {"a refused connection", "250 ok", QStringLiteral("frank@d.test"),
         QStringLiteral("frank@d.test (Connection attempt was forcefully rejected; mail server 127.0.0.5)"),
         QStringLiteral("mail server 127.0.0.5)"),
         QStringLiteral("Mail Delivery Error for frank@d.test: Send Error: Connection attempt was forcefully rejected "
                        "(10061)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackExchanger deferring(QHostAddress(QStringLiteral("127.0.0.4")), 0, c.rcptReply);
        ASSERT_TRUE(deferring.listening);
        DnsTestServer dns([](const QByteArray &query) {
            if (QuestionOf(query).startsWith(DnsName("c.test").chopped(1)))
                return AnswerMx({{10, "127.0.0.4"}})(query);
            if (QuestionOf(query).startsWith(DnsName("d.test").chopped(1)))
                return AnswerMx({{10, "127.0.0.5"}})(query);
            return QList<QByteArray>{DnsResponse(IdOf(query), QuestionOf(query), {}, 2)};
        });
        Road road(dns, deferring.Port());
        road.options.EveryRecipient = true;
        OutgoingMessage msg;
        msg.Subject = QStringLiteral("RE: Your order");
        msg.Body = QStringLiteral("Thanks!");
        EXPECT_FALSE(EmailServerSend({c.recipient}, Sender(), msg, {}, road.options, road.host));
        const QString lastError = NotDeliveredLine(road);
        const QString prefix = QStringLiteral("The message was not delivered to: ");
        ASSERT_TRUE(lastError.startsWith(prefix + c.entry)) << lastError.toStdString();
        EXPECT_TRUE(lastError.endsWith(c.entryEnd)) << lastError.toStdString();
        // The server's text is cut: the entry stays short whatever it sent.
        EXPECT_LT(lastError.size(), prefix.size() + 360) << lastError.toStdString();
        if (!c.log.isEmpty()) {
            EXPECT_TRUE(road.sendLog.contains(c.log)) << road.sendLog.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// A domain the DNS says does not exist has no mail server now or later: the
// recipient fails at once and for good. A DNS server that does not answer
// may answer later: the failure is temporary and says so. (The names begin
// with a hyphen, so the system's resolver refuses them without asking.)
TEST(EmailServerSendTest, ADomainThatDoesNotExistFailsForGoodAndASilentDnsServerIsNamed)
{
    const struct {
        const char *name;
        QString recipient;
        bool answer;          // the DNS server answers (a name error) or stays silent
        QString entry;
        bool forGood;
    } cases[] = {
        {"no such domain", QStringLiteral("erin@-gone.test"), true,
         QStringLiteral("erin@-gone.test (The domain -gone.test does not exist)"), true},
        {"a silent DNS server", QStringLiteral("fay@-silent.test"), false,
         QStringLiteral("fay@-silent.test (The mail server of -silent.test could not be found: no answer from the DNS "
                        "server 127.0.0.1)"),
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DnsTestServer dns([answer = c.answer](const QByteArray &query) {
            return answer ? QList<QByteArray>{DnsResponse(IdOf(query), QuestionOf(query), {}, 3)} : QList<QByteArray>{};
        });
        Road road(dns, 25);
        road.options.EveryRecipient = true;
        // One look-up: a silent server costs its time-out once.
        road.options.ConnectRetry = c.answer;
        bool refusedForGood = false;
        road.host.RefusedForGood = [&refusedForGood] { refusedForGood = true; };
        OutgoingMessage msg;
        msg.Subject = QStringLiteral("RE: Your order");
        msg.Body = QStringLiteral("Thanks!");
        EXPECT_FALSE(EmailServerSend({c.recipient}, Sender(), msg, {}, road.options, road.host));
        EXPECT_EQ(NotDeliveredLine(road),
                  QStringLiteral("The message was not delivered to: ") + c.entry);
        EXPECT_EQ(refusedForGood, c.forGood);
        // Asked once: no try of a domain that does not exist is repeated.
        if (c.answer) {
            EXPECT_EQ(dns.queries.size(), 1);
        }
    }
}

// An exchanger that drops the connection at once (closed or reset), or
// refuses it in its greeting: the recipient's entry says what happened in
// words (the server's own for a refusal), never by a socket's number, which
// the send log keeps.
TEST(EmailServerSendTest, AConnectionTheExchangerEndsIsToldInWords)
{
    const QString closed = QStringLiteral("The connection to the mail server was closed before the message was sent");
    const struct {
        const char *name;
        QByteArray greeting;   // the server then waits for the client to leave
        bool reset;
        QString entry;
    } cases[] = {
        {"closed", {}, false, closed},
        {"reset", {}, true, closed},
        {"refused in the greeting", "554 5.7.1 No mail from you\r\n", false, QStringLiteral("554 5.7.1 No mail from you")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer ending;
        ASSERT_TRUE(ending.listen(QHostAddress(QStringLiteral("127.0.0.6")), 0));
        QObject::connect(&ending, &QTcpServer::newConnection, [&ending, &c] {
            while (QTcpSocket *s = ending.nextPendingConnection()) {
                if (!c.greeting.isEmpty())
                    s->write(c.greeting);
                else if (c.reset)
                    s->abort();
                else
                    s->disconnectFromHost();
            }
        });
        DnsTestServer dns(AnswerMx({{10, "127.0.0.6"}}));
        Road road(dns, ending.serverPort());
        road.options.EveryRecipient = true;
        OutgoingMessage msg;
        msg.Subject = QStringLiteral("RE: Your order");
        msg.Body = QStringLiteral("Thanks!");
        EXPECT_FALSE(EmailServerSend({QStringLiteral("gail@e.test")}, Sender(), msg, {}, road.options, road.host));
        // The lone recipient's reason is the message's error; the send log
        // names whom.
        EXPECT_EQ(road.lastErrors.value(road.lastErrors.size() - 1), c.entry + QStringLiteral("; mail server 127.0.0.6"));
        EXPECT_EQ(NotDeliveredLine(road), QStringLiteral("The message was not delivered to: gail@e.test (") + c.entry +
                                              QStringLiteral("; mail server 127.0.0.6)"));
        EXPECT_TRUE(road.sendLog.contains(QStringLiteral("Delivery Error for gail@e.test: Send Error: ") + c.entry +
                                          QStringLiteral(" (10004)")))
            << road.sendLog.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(EmailServerSendTest, EveryFailureOfTheConnectionHasWords)
{
    const struct {
        int code;
        const char *words;
    } cases[] = {
        {10061, "Connection attempt was forcefully rejected"},   // the engine's own
        {10054, "Connection reset by peer"},                     // the socket layer's
        {10051, "Network is unreachable"},
        {10065, "No route to host"},
        {550, "MailBox Unavailable"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DeliveryFailureWords(c.code), QString::fromLatin1(c.words)) << c.code;
}

// Recipients an earlier try served are not sent to again and count as
// delivered; each one served now is told as its exchanger accepts it. With
// every recipient served, nothing is sent and the message counts as sent.
TEST(EmailServerSendTest, RecipientsServedBeforeAreNotSentToAgain)
{
    LoopbackExchanger exchanger(QHostAddress(QStringLiteral("127.0.0.1")), 0, "250 2.1.5 ok");
    ASSERT_TRUE(exchanger.listening);
    DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("RE: Your order");
    msg.Body = QStringLiteral("Thanks!");
    const QStringList recipients{QStringLiteral("Bob <bob@a.test>"), QStringLiteral("carol@b.test"),
                                 QStringLiteral("dan@a.test")};
    struct Case {
        const char *name;
        QStringList served;
        QStringList delivered;   // by the exchanger, and told as served
    } cases[] = {
        {"none", {}, {QStringLiteral("bob@a.test"), QStringLiteral("carol@b.test"), QStringLiteral("dan@a.test")}},
        {"some", {QStringLiteral("BOB@a.test"), QStringLiteral("dan@a.test")}, {QStringLiteral("carol@b.test")}},
        {"all", {QStringLiteral("bob@a.test"), QStringLiteral("carol@b.test"), QStringLiteral("dan@a.test")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exchanger.delivered.clear();
        Road road(dns, exchanger.Port());
        road.options.EveryRecipient = true;
        road.options.Served = c.served;
        QStringList told;
        road.host.RecipientServed = [&told](const QString &r) { told << ExtractBareAddress(r); };
        EXPECT_TRUE(EmailServerSend(recipients, Sender(), msg, {}, road.options, road.host))
            << road.lastErrors.join(QLatin1Char('|')).toStdString();
        QStringList got = exchanger.delivered;
        got.sort();
        told.sort();
        EXPECT_EQ(got, c.delivered);
        EXPECT_EQ(told, c.delivered);
    }
    EXPECT_EQ(exchanger.connections, 2 + 1);
}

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
    OutgoingMessage msg;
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
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("Hello");
    msg.Body = QStringLiteral("Plain text");
    msg.CharSet = QStringLiteral("iso-8859-1");

    Road some(dns, sink.Port());
    EXPECT_TRUE(EmailServerSend({QStringLiteral("gone@one.test"), QStringLiteral("here@two.test")}, Sender(), msg,
                                {}, some.options, some.host));
    EXPECT_TRUE(some.sendLog.contains(QStringLiteral("Mail Delivery Error for gone@one.test: Send Error: 5.1.1 "
                                                     "<gone@one.test>: Recipient address rejected (550)")))
        << some.sendLog.join(QLatin1Char('\n')).toStdString();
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
    OutgoingMessage msg;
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
                        "method under Tools>Options, Sending.")},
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

TEST(EmailServerSendTest, ASlotCarriesItsRecipientsOverOneConnectionAndEachDomainIsLookedUpOnce)
{
    // Six recipients at three domains that share one exchanger.
    const QStringList recipients{QStringLiteral("r1@a.test"), QStringLiteral("r2@b.test"),
                                 QStringLiteral("r3@c.test"), QStringLiteral("r4@a.test"),
                                 QStringLiteral("r5@b.test"), QStringLiteral("r6@c.test")};
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("RE: Your order");
    msg.Body = QStringLiteral("Thanks!");
    msg.CharSet = QStringLiteral("iso-8859-1");
    struct Case {
        const char *name;
        int threads;
        bool closeAfterMessage;
        int messagesPerConnection;
        QStringList refused;
        int connections;
    } cases[] = {
        {"one slot", 1, false, 0, {}, 1},
        {"two slots", 2, false, 0, {}, 2},
        // The server ends each connection after a message, or after two with
        // 421: the next recipient goes over a new connection, unreported.
        {"closed after each message", 1, true, 0, {}, 6},
        {"421 after two messages", 1, false, 2, {}, 3},
        // A refused recipient leaves the connection to the next one, after RSET.
        {"a refused recipient", 1, false, 0, {QStringLiteral("r2@b.test")}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer::Script script;
        script.closeAfterMessage = c.closeAfterMessage;
        script.messagesPerConnection = c.messagesPerConnection;
        script.refuseRecipients = c.refused;
        ScriptedSmtpServer smtp(script);
        ASSERT_TRUE(smtp.Listening());
        DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
        Road road(dns, smtp.Port());
        road.options.Threads = c.threads;
        const bool sent = EmailServerSend(recipients, Sender(), msg, {}, road.options, road.host);
        EXPECT_TRUE(sent) << road.lastErrors.join(QLatin1Char('|')).toStdString();

        EXPECT_EQ(smtp.Connections(), c.connections);
        EXPECT_EQ(dns.queries.size(), 3);
        EXPECT_EQ(smtp.Delivered(), recipients.size() - c.refused.size());
        // Each recipient is reported as it would be over a connection of its own.
        const QString log = road.sendLog.join(QLatin1Char('\n'));
        for (const QString &r : recipients) {
            EXPECT_EQ(road.sendLog.count(QStringLiteral("Connected to server for delivery of ") + r), 1)
                << r.toStdString() << "\n" << log.toStdString();
            const bool refused = c.refused.contains(r);
            EXPECT_EQ(road.sendLog.count(QStringLiteral("Successful send for ") + r), refused ? 0 : 1) << r.toStdString();
            EXPECT_EQ(road.sendLog.count(QStringLiteral("Failed send for ") + r), refused ? 1 : 0) << r.toStdString();
        }
        EXPECT_TRUE(road.sendLog.contains(
            QStringLiteral("Success Count: %1").arg(recipients.size() - c.refused.size())));
        EXPECT_TRUE(road.sendLog.contains(QStringLiteral("Failure Count: %1").arg(c.refused.size())));

        QStringList verbs;
        for (const QString &command : smtp.Commands())
            verbs << command.section(QLatin1Char(' '), 0, 0).toUpper();
        EXPECT_EQ(verbs.count(QStringLiteral("HELO")), c.connections);
        EXPECT_EQ(verbs.count(QStringLiteral("MAIL")), recipients.size() + (c.messagesPerConnection ? 2 : 0));
        // A transaction a refusal left open is reset before the next one.
        EXPECT_EQ(verbs.count(QStringLiteral("RSET")), c.refused.size());
        if (!c.refused.isEmpty()) {
            EXPECT_TRUE(verbs.join(QLatin1Char(' ')).contains(QLatin1String("RCPT RSET MAIL")))
                << verbs.join(QLatin1Char(' ')).toStdString();
        }
        // A connection still open at the end is closed with QUIT.
        if (!c.closeAfterMessage) {
            EXPECT_EQ(verbs.count(QStringLiteral("QUIT")), c.threads);
        }
    }
}

TEST(EmailServerSendTest, OnlyAWholeAnswerServesTheDomainsNextRecipients)
{
    // The first answer for the domain is a server failure (the recipient
    // then goes to the domain itself, here this machine); the next
    // recipient's look-up is asked again and the later ones use its answer.
    ScriptedSmtpServer smtp;
    ASSERT_TRUE(smtp.Listening());
    int asked = 0;
    DnsTestServer dns([&asked](const QByteArray &query) {
        if (asked++ == 0)
            return QList<QByteArray>{DnsResponse(IdOf(query), QuestionOf(query), {}, 2)};
        return AnswerMx({{10, "127.0.0.1"}})(query);
    });
    Road road(dns, smtp.Port());
    road.options.Threads = 1;
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("Hello");
    msg.Body = QStringLiteral("Text");
    msg.CharSet = QStringLiteral("iso-8859-1");
    EXPECT_TRUE(EmailServerSend({QStringLiteral("a@localhost"), QStringLiteral("b@localhost"),
                                 QStringLiteral("c@localhost")},
                                Sender(), msg, {}, road.options, road.host))
        << road.lastErrors.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(smtp.Delivered(), 3);
    EXPECT_EQ(dns.queries.size(), 2);
}

// A reply to two people with a copy and a blind copy, by each road of the
// sending module: each recipient gets one copy, and every copy shows To and
// Cc as the user wrote them (direct delivery sends a copy a recipient; only
// its envelope names the one it goes to). The blind copy's recipient is in
// no header.
TEST(EmailServerSendTest, EveryCopyShowsToAndCcAsWrittenOnEveryRoad)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
    DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("RE: Your order");
    msg.Body = QStringLiteral("Thanks!");
    msg.CharSet = QStringLiteral("iso-8859-1");
    enum Road { Direct, Relay, SmtpClient };
    const struct {
        const char *name;
        QStringList to, cc, bcc;
        QString toLine, ccLine;
    } replies[] = {
        {"two in To, one in Cc, one in Bcc",
         {QStringLiteral("Bob <bob@example.org>"), QStringLiteral("cyd@example.org")},
         {QStringLiteral("dee@example.org")},
         {QStringLiteral("eve@example.org")},
         QStringLiteral("Bob <bob@example.org>, cyd@example.org"),
         QStringLiteral("dee@example.org")},
        {"one in To, two in Cc",
         {QStringLiteral("bob@example.org")},
         {QStringLiteral("Cyd <cyd@example.org>"), QStringLiteral("dee@example.org")},
         {},
         QStringLiteral("bob@example.org"),
         QStringLiteral("Cyd <cyd@example.org>, dee@example.org")},
        {"one in To, the same in other case in Bcc",
         {QStringLiteral("bob@example.org")},
         {},
         {QStringLiteral("BOB@example.org")},
         QStringLiteral("bob@example.org"),
         QString()},
    };
    for (const Road road : {Direct, Relay, SmtpClient}) {
        SCOPED_TRACE(road == Direct ? "direct delivery" : road == Relay ? "the built-in relay" : "the SMTP client");
        for (const auto &reply : replies) {
            SCOPED_TRACE(reply.name);
            const int before = int(sink.Messages().size());
            TestAppServices services;
            Options() = LiveSettings();
            Options().DNSHost = QStringLiteral("127.0.0.1");
            Options().SMTPServerThreadCount = 3;
            Options().AlwaysUseMultiThreadSMTPEngine = road == Relay;
            Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(),
                                                          false, sink.Port());
            SetDirectDeliveryPorts(QString::number(dns.Port()), QString::number(sink.Port()));
            CreateMailSendModule();
            ConnectEmailServerRoad(*theSendingModule);
            EXPECT_TRUE(theSendingModule->SendMessage(reply.to, reply.cc, reply.bcc, msg, {}, Sender(), false,
                                                      road == Direct ? smDirect : smSMTP, false))
                << theSendingModule->LastError.toStdString();
            FreeMailSendModule();
            SetDirectDeliveryPorts(QStringLiteral("53"), QStringLiteral("25"));
            Options() = LiveSettings();

            const QList<SmtpSink::Received> got = sink.Messages().mid(before);
            QStringList envelope;
            for (const SmtpSink::Received &m : got) {
                envelope += m.rcptTos;
                const ParsedMessage p = ParseMessage(m.data);
                ASSERT_TRUE(p.ok);
                EXPECT_EQ(p.to, reply.toLine);
                EXPECT_EQ(p.cc, reply.ccLine);
                EXPECT_FALSE(p.headerNames.contains(QStringLiteral("Bcc"), Qt::CaseInsensitive));
                const int headerEnd = int(m.data.indexOf("\r\n\r\n"));
                EXPECT_FALSE(m.data.left(headerEnd).contains("eve@")) << "a blind copy's recipient in a header";
            }
            // Each mailbox once, whichever list and letter case named it.
            QStringList expected;
            for (const QString &r : reply.to + reply.cc + reply.bcc)
                if (!expected.contains(ExtractBareAddress(r).toLower()))
                    expected << ExtractBareAddress(r).toLower();
            for (QString &r : envelope)
                r = r.toLower();
            envelope.sort();
            expected.sort();
            EXPECT_EQ(envelope, expected);
            EXPECT_EQ(got.size(), road == Direct ? expected.size() : 1);
        }
    }
}

// Every road writes the header alike: a subject and names beyond ASCII as
// encoded words (not as raw bytes of the message's character set), names with
// commas or quotes kept whole, a long subject folded, every header byte 7-bit.
TEST(EmailServerSendTest, NamesAndSubjectBeyondAsciiReadAsWrittenOnEveryRoad)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
    DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
    QTemporaryDir outDir;
    const QString sendmailOut = outDir.filePath(QStringLiteral("sendmail.eml"));
    const QString subject =
        QStringLiteral("RE: Anfrage 9: Preis f\u00fcr \u00dcbergr\u00f6\u00dfe, und dazu eine lange Frage nach "
                       "Lieferzeit, Versand und Gr\u00f6\u00dfen, die auf keine Zeile passt");
    const QStringList to{QStringLiteral("J\u00fcrgen M\u00fcller <max@kunde.test>"),
                         QStringLiteral("Doe, John <john@example.org>")};
    const QStringList cc{QStringLiteral("\"M\u00fcller, J\u00fcrgen\" <juergen@example.org>"),
                         QStringLiteral("\"Anna \\\"Nan\\\" Berg\" <anna@example.org>"),
                         QStringLiteral("plain@example.org")};
    // As the reader shows them: a name with a comma in quotes, inner quotes bare.
    const QString toLine = QStringLiteral("J\u00fcrgen M\u00fcller <max@kunde.test>, \"Doe, John\" <john@example.org>");
    const QString ccLine = QStringLiteral("\"M\u00fcller, J\u00fcrgen\" <juergen@example.org>, "
                                          "Anna \"Nan\" Berg <anna@example.org>, plain@example.org");
    enum Road { Direct, Relay, SmtpClient, Sendmail };
    for (const char *charset : {"iso-8859-1", "utf-8"}) {
        SCOPED_TRACE(charset);
        OutgoingMessage msg;
        msg.Subject = subject;
        msg.Body = QStringLiteral("Gr\u00fc\u00dfe!");
        msg.CharSet = QString::fromLatin1(charset);
        for (const Road road : {Direct, Relay, SmtpClient, Sendmail}) {
            SCOPED_TRACE(road == Direct       ? "direct delivery"
                         : road == Relay      ? "the built-in relay"
                         : road == SmtpClient ? "the SMTP client"
                                              : "sendmail");
            const int before = int(sink.Messages().size());
            QFile::remove(sendmailOut);
            const SendmailPlace sendmail(QByteArray("cat > '") + sendmailOut.toLocal8Bit() + "'\n");
            TestAppServices services;
            Options() = LiveSettings();
            Options().DNSHost = QStringLiteral("127.0.0.1");
            Options().AlwaysUseMultiThreadSMTPEngine = road == Relay;
            Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(),
                                                          false, sink.Port());
            SetDirectDeliveryPorts(QString::number(dns.Port()), QString::number(sink.Port()));
            CreateMailSendModule();
            ConnectEmailServerRoad(*theSendingModule);
            SmtpAddress sender = Sender();
            sender.Name = QStringLiteral("Ren\u00e9e Absender");
            EXPECT_TRUE(theSendingModule->SendMessage(to, cc, {}, msg, {}, sender, false,
                                                      road == Direct     ? smDirect
                                                      : road == Sendmail ? smLocalMailProgram
                                                                         : smSMTP,
                                                      false))
                << theSendingModule->LastError.toStdString();
            FreeMailSendModule();
            SetDirectDeliveryPorts(QStringLiteral("53"), QStringLiteral("25"));
            Options() = LiveSettings();

            QList<QByteArray> copies;
            if (road == Sendmail) {
                QFile file(sendmailOut);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                copies << file.readAll();
            } else {
                for (const SmtpSink::Received &m : sink.Messages().mid(before))
                    copies << m.data;
            }
            ASSERT_EQ(copies.size(), road == Direct ? 5 : 1);
            for (const QByteArray &data : copies) {
                const ParsedMessage p = ParseMessage(data);
                ASSERT_TRUE(p.ok);
                EXPECT_EQ(p.subject, subject);
                EXPECT_EQ(p.from, QStringLiteral("Ren\u00e9e Absender <ann@origin.test>"));
                EXPECT_EQ(p.to, toLine);
                EXPECT_EQ(p.cc, ccLine);
                int headerEnd = int(data.indexOf("\r\n\r\n"));
                if (headerEnd < 0)
                    headerEnd = int(data.indexOf("\n\n"));
                const QByteArray header = data.left(headerEnd);
                for (const char c : header)
                    ASSERT_LT(static_cast<unsigned char>(c), 128u) << header.constData();
                // The subject takes more than one line, none of them longer than a line may be.
                const QRegularExpression subjectField(QStringLiteral("(?im)^Subject:.*\\r?\\n[ \\t]"));
                EXPECT_TRUE(subjectField.match(QString::fromLatin1(header)).hasMatch()) << header.constData();
                for (const QByteArray &line : header.split('\n'))
                    EXPECT_LE(line.size(), 999) << line.constData();
            }
        }
    }
}

// Every look-up of a run goes to the DNS server the user chose (or, without
// one, the machine's first): the MX record of the domain, the address of its
// exchanger, and the domain's own address when it has no MX record. None of
// these names is known to the system's resolver. A mail server that cannot
// be found is named with the step that failed.
TEST(EmailServerSendTest, EveryLookUpOfARunGoesToTheChosenDnsServerAndAFailureNamesItsStep)
{
    LoopbackExchanger exchanger(QHostAddress(QStringLiteral("127.0.0.7")), 0, "250 2.1.5 ok");
    ASSERT_TRUE(exchanger.listening);
    // What the DNS server holds: "name type" to the records' data; a type
    // not listed has no record, "rcode N" answers with that code, "silent"
    // not at all.
    using Zone = QMap<QByteArray, QList<QByteArray>>;
    const QByteArray exchangerAddress = AddressData(QHostAddress(QStringLiteral("127.0.0.7")));
    const QString head = QStringLiteral("The message was not delivered to: bob@example.test (The mail server of "
                                        "example.test could not be found: ");
    const struct {
        const char *name;
        Zone zone;
        QStringList asked;    // "name type" of every query, in order
        QString error;        // empty: delivered
    } cases[] = {
        {"the exchanger's name",
         {{"example.test 15", {MxData(10, DnsName("mx.example.test"))}}, {"mx.example.test 1", {exchangerAddress}}},
         {QStringLiteral("example.test 15"), QStringLiteral("mx.example.test 1")},
         QString()},
        {"no MX record: the domain's own address",
         {{"example.test 1", {exchangerAddress}}},
         {QStringLiteral("example.test 15"), QStringLiteral("example.test 1")},
         QString()},
        {"the first exchanger has no address, the second has",
         {{"example.test 15", {MxData(10, DnsName("mx1.example.test")), MxData(20, DnsName("mx2.example.test"))}},
          {"mx2.example.test 1", {exchangerAddress}}},
         {QStringLiteral("example.test 15"), QStringLiteral("mx1.example.test 1"), QStringLiteral("mx1.example.test 28"),
          QStringLiteral("mx2.example.test 1")},
         QString()},
        {"an exchanger without an address",
         {{"example.test 15", {MxData(10, DnsName("mx.example.test"))}}},
         {QStringLiteral("example.test 15"), QStringLiteral("mx.example.test 1"), QStringLiteral("mx.example.test 28")},
         head + QStringLiteral("its exchanger mx.example.test has no address (the DNS server 127.0.0.1))")},
        {"no MX record and no address",
         {},
         {QStringLiteral("example.test 15"), QStringLiteral("example.test 1"), QStringLiteral("example.test 28")},
         head + QStringLiteral("the domain has no MX record and no address (the DNS server 127.0.0.1))")},
        {"SERVFAIL for the exchanger's address",
         {{"example.test 15", {MxData(10, DnsName("mx.example.test"))}}, {"mx.example.test 1", {"rcode 2"}}},
         {QStringLiteral("example.test 15"), QStringLiteral("mx.example.test 1")},
         head + QStringLiteral("the DNS server 127.0.0.1 answered SERVFAIL for the address of mx.example.test)")},
        {"no answer for the exchanger's address",
         {{"example.test 15", {MxData(10, DnsName("mx.example.test"))}}, {"mx.example.test 1", {"silent"}}},
         {QStringLiteral("example.test 15"), QStringLiteral("mx.example.test 1")},
         head + QStringLiteral("no answer from the DNS server 127.0.0.1 for the address of mx.example.test)")},
        {"SERVFAIL for the MX record",
         {{"example.test 15", {"rcode 2"}}},
         {QStringLiteral("example.test 15")},
         head + QStringLiteral("the DNS server 127.0.0.1 answered SERVFAIL)")},
    };
    QTemporaryDir dir;
    const QString resolvConf = dir.filePath(QStringLiteral("resolv.conf"));
    {
        QFile f(resolvConf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nameserver 127.0.0.1\n");
    }
    for (const bool chosen : {true, false}) {
        SCOPED_TRACE(chosen ? "the DNS server the user chose" : "the machine's DNS server");
        for (const auto &c : cases) {
            SCOPED_TRACE(c.name);
            exchanger.delivered.clear();
            DnsTestServer dns([&c](const QByteArray &query) {
                const QByteArray key = QuestionNameOf(query) + ' ' + QByteArray::number(QuestionTypeOf(query));
                const QList<QByteArray> data = c.zone.value(key);
                if (data.value(0) == "silent")
                    return QList<QByteArray>();
                if (data.value(0).startsWith("rcode "))
                    return QList<QByteArray>{
                        DnsResponse(IdOf(query), QuestionOf(query), {}, data.value(0).mid(6).toInt())};
                QList<DnsRecord> answers;
                for (const QByteArray &rdata : data)
                    answers << DnsRecord{DnsPointer(12), QuestionTypeOf(query), 1, 60, rdata};
                return QList<QByteArray>{DnsResponse(IdOf(query), QuestionOf(query), answers)};
            });
            Road road(dns, exchanger.Port());
            road.options.EveryRecipient = true;
            // One try: the queries are the run's first.
            road.options.ConnectRetry = false;
            if (!chosen) {
                road.options.DnsHost.clear();
                road.options.ResolvConf = resolvConf;
            }
            OutgoingMessage msg;
            msg.Subject = QStringLiteral("RE: Your order");
            msg.Body = QStringLiteral("Thanks!");
            const bool sent =
                EmailServerSend({QStringLiteral("bob@example.test")}, Sender(), msg, {}, road.options, road.host);
            EXPECT_EQ(sent, c.error.isEmpty()) << road.lastErrors.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(exchanger.delivered,
                      c.error.isEmpty() ? QStringList{QStringLiteral("bob@example.test")} : QStringList());
            if (!c.error.isEmpty()) {
                EXPECT_EQ(NotDeliveredLine(road), c.error);
            }
            QStringList asked;
            for (const QByteArray &query : dns.queries)
                asked << QString::fromLatin1(QuestionNameOf(query) + ' ' + QByteArray::number(QuestionTypeOf(query)));
            EXPECT_EQ(asked, c.asked);
        }
    }
}

// A mail exchanger that takes the connection and never greets holds its
// recipient for the road's time-out, no longer, and is named as a server
// that did not answer (not as a connection attempt that timed out). Its
// recipients are not served; one whose exchanger works is.
TEST(EmailServerSendTest, ASilentExchangerCostsTheTimeOutAndIsNamedSo)
{
    LoopbackExchanger good(QHostAddress(QStringLiteral("127.0.0.1")), 0, "250 2.1.5 ok");
    LoopbackExchanger silent(QHostAddress(QStringLiteral("127.0.0.5")), good.Port(), "250 ok");
    silent.silent = true;
    ASSERT_TRUE(good.listening && silent.listening);
    DnsTestServer dns([](const QByteArray &query) {
        const bool quiet = QuestionOf(query).startsWith(DnsName("quiet.test").chopped(1));
        return AnswerMx({{10, quiet ? QByteArray("127.0.0.5") : QByteArray("127.0.0.1")}})(query);
    });
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("RE: Order");
    msg.Body = QStringLiteral("Thanks");
    const QString noAnswer =
        QStringLiteral("(The mail server 127.0.0.5:%1 did not answer within 1 second)").arg(good.Port());
    const struct {
        QStringList recipients;
        QStringList quiet;
    } cases[] = {
        {{QStringLiteral("bob@quiet.test")}, {QStringLiteral("bob@quiet.test")}},
        {{QStringLiteral("ann@ok.test"), QStringLiteral("bob@quiet.test"), QStringLiteral("cy@ok.test")},
         {QStringLiteral("bob@quiet.test")}},
        {{QStringLiteral("bob@quiet.test"), QStringLiteral("cy@quiet.test")},
         {QStringLiteral("bob@quiet.test"), QStringLiteral("cy@quiet.test")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recipients.join(QLatin1Char(',')).toStdString());
        Road road(dns, good.Port());
        road.options.TimeOut = 1;
        road.options.EveryRecipient = true;
        good.delivered.clear();
        EXPECT_FALSE(EmailServerSend(c.recipients, Sender(), msg, {}, road.options, road.host));
        const QString lastError = NotDeliveredLine(road);
        for (const QString &r : c.quiet)
            EXPECT_TRUE(lastError.contains(r + QLatin1Char(' ') + noAnswer)) << lastError.toStdString();
        EXPECT_FALSE(lastError.contains(QLatin1String("timed out"))) << lastError.toStdString();
        EXPECT_EQ(good.delivered.size(), c.recipients.size() - c.quiet.size());
    }
}

// Direct delivery waits by its own time-out of the Options (the relay by
// the SMTP account's).
TEST(EmailServerSendTest, EachEngineRoadTakesItsOwnTimeOut)
{
    TestAppServices services;
    Options() = LiveSettings();
    Options().SMTPTimeOut = 45;
    Options().SMTPServerTimeOut = 7;
    EXPECT_EQ(EmailServerSendOptionsFromSettings(false, QString()).TimeOut, 7);
    EXPECT_EQ(MultiThreadSMTPSendOptionsFromSettings(false, QString()).TimeOut, 45);
    Options() = LiveSettings();
}
