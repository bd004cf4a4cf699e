// Sending through the user's own server by the built-in mail server (relay):
// the server list used in turn, the account's credentials, message slots that
// carry several recipients, and the sending module's road to it. Everything
// goes to aiosmtpd on loopback addresses.

#include "RecordedSendHost.h"
#include "SendTestSupport.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "mail/SendingModule.h"
#include "maildelivery/DeliveryRun.h"
#include "settings/LiveSettings.h"
#include "ScopedService.h"

#include <gtest/gtest.h>

namespace {

// Records what the progress window would show.
class RecordingWindow : public IDeliveryProgressWindow {
public:
    QStringList captions;   // every caption a row ever had, in order of appearance
    QString lastTask;
    int messagesToSend = -1;

    void Begin(IDeliveryRunControl &, const DeliveryProgress &p) override { take(p); }
    void Update(const DeliveryProgress &p) override { take(p); }
    void End(bool) override {}

private:
    void take(const DeliveryProgress &p)
    {
        messagesToSend = p.MessagesToSend;
        for (const DeliverySlotView &row : p.Rows)
            if (!row.Caption.isEmpty() && !captions.contains(row.Caption))
                captions << row.Caption;
    }
};

struct Relay : RecordedSendHost {
    DeliverySendOptions options;

    explicit Relay(const QString &servers, int port)
    {
        options.Direct = false;
        options.SmtpServers = servers;
        options.SmtpPort = QString::number(port);
        options.Threads = 1;
        options.TimeOut = 30;
        // Nothing is looked up on this road; no machine's resolver is read.
        options.ResolvConf = QStringLiteral("/nonexistent/resolv.conf");
    }
};

SmtpAddress Sender()
{
    SmtpAddress s;
    s.Name = QStringLiteral("Ann Sender");
    s.Address = QStringLiteral("ann@origin.test");
    return s;
}

OutgoingMessage PlainMessage()
{
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("Price list");
    msg.Body = QStringLiteral("Our prices.");
    msg.CharSet = QStringLiteral("iso-8859-1");
    return msg;
}

QStringList Numbered(int n)
{
    QStringList list;
    for (int i = 1; i <= n; ++i)
        list << QStringLiteral("r%1@example.org").arg(i);
    return list;
}

} // namespace

// With several recipients to a message, each slot is a "Message #n" that
// takes its recipients in queue order; the header mode decides whether they
// are named in To, in Cc or only in the envelope; the stand-in address of a
// slot never reaches the server.
TEST(EmailServerRelayTest, MessageSlotsCarrySeveralRecipientsInTheHeaderTheModeNames)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
    for (int mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        const int before = int(sink.Messages().size());
        Relay relay(QStringLiteral("127.0.0.1"), sink.Port());
        relay.options.RecipientsPerMessage = 2;
        relay.options.HeaderMode = mode;
        RecordingWindow window;
        ScopedService installed(&ProgramServices::emailServerProgressWindow, &window);
        const bool sent = EmailServerSend(Numbered(5), Sender(), PlainMessage(), {}, relay.options, relay.host);
        ASSERT_TRUE(sent) << relay.lastErrors.join(QLatin1Char('|')).toStdString();

        EXPECT_EQ(window.messagesToSend, 3);
        EXPECT_EQ(window.captions, (QStringList{QStringLiteral("Message #1"), QStringLiteral("Message #2"),
                                                QStringLiteral("Message #3")}));
        EXPECT_TRUE(relay.sendLog.contains(QStringLiteral("Preparing message thread: Message #3")));
        EXPECT_TRUE(relay.sendLog.contains(QStringLiteral("Success Count: 3")));
        EXPECT_TRUE(relay.sendLog.contains(QStringLiteral("Commencing Send via server: 127.0.0.1")));

        const QList<SmtpSink::Received> got = sink.Messages().mid(before);
        ASSERT_EQ(got.size(), 3);
        const QList<QStringList> envelopes{{QStringLiteral("r1@example.org"), QStringLiteral("r2@example.org")},
                                           {QStringLiteral("r3@example.org"), QStringLiteral("r4@example.org")},
                                           {QStringLiteral("r5@example.org")}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(got[i].rcptTos, envelopes[i]);
            EXPECT_FALSE(got[i].data.contains("placeholder"));
            EXPECT_TRUE(WireLinesValid(got[i].data));
            const ParsedMessage p = ParseMessage(got[i].data);
            ASSERT_TRUE(p.ok);
            const QString named = envelopes[i].join(QStringLiteral(", "));
            EXPECT_EQ(p.to, mode == 0 ? named : QString());
            EXPECT_EQ(p.cc, mode == 1 ? named : QString());
            EXPECT_FALSE(p.headerNames.contains(QStringLiteral("Bcc")));
        }
    }
}

// A bulk send adds the custom lists to every message: a Cc address in the
// header and the envelope, a Bcc address in the envelope only; an address
// that is also one of the message's own recipients is not sent twice.
TEST(EmailServerRelayTest, CustomListsGoWithEveryMessageAndNoAddressTwice)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
    Relay relay(QStringLiteral("127.0.0.1"), sink.Port());
    relay.options.CustomCc = {QStringLiteral("Boss <boss@example.org>")};
    relay.options.CustomBcc = {QStringLiteral("archive@example.org"), QStringLiteral("R2@EXAMPLE.ORG")};
    ASSERT_TRUE(EmailServerSend(Numbered(2), Sender(), PlainMessage(), {}, relay.options, relay.host));
    const QList<SmtpSink::Received> got = sink.Messages();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0].rcptTos, (QStringList{QStringLiteral("r1@example.org"), QStringLiteral("boss@example.org"),
                                           QStringLiteral("archive@example.org"), QStringLiteral("R2@EXAMPLE.ORG")}));
    EXPECT_EQ(got[1].rcptTos, (QStringList{QStringLiteral("r2@example.org"), QStringLiteral("boss@example.org"),
                                           QStringLiteral("archive@example.org")}));
    for (const SmtpSink::Received &m : got) {
        const ParsedMessage p = ParseMessage(m.data);
        EXPECT_EQ(p.to, m.rcptTos.first());
        EXPECT_EQ(p.cc, QStringLiteral("Boss <boss@example.org>"));
        EXPECT_FALSE(p.headerNames.contains(QStringLiteral("Bcc")));
    }
    EXPECT_TRUE(relay.sendLog.contains(QStringLiteral("Adding Custom Recipients to: r1@example.org")));
}

// A server list with blanks and an empty item still reaches the server with
// every message over two connections, and the account's credentials go with
// AUTH LOGIN.
TEST(EmailServerRelayTest, AServerListAndTheAccountsCredentialsCarryEveryMessage)
{
    SmtpSink::Config config;
    config.user = QStringLiteral("ann");
    config.password = QStringLiteral("s3cret");
    config.mechanisms = QStringLiteral("LOGIN,PLAIN");
    SmtpSink sink;
    ASSERT_TRUE(sink.Start(config)) << sink.Error().toStdString();
    Relay relay(QStringLiteral(" 127.0.0.1 , ,localhost"), sink.Port());
    relay.options.Threads = 2;
    relay.options.Authenticate = true;
    relay.options.UserName = QStringLiteral("ann");
    relay.options.Password = QStringLiteral("s3cret");
    ASSERT_TRUE(EmailServerSend(Numbered(4), Sender(), PlainMessage(), {}, relay.options, relay.host))
        << relay.lastErrors.join(QLatin1Char('|')).toStdString();
    const QList<SmtpSink::Received> got = sink.Messages();
    ASSERT_EQ(got.size(), 4);
    for (const SmtpSink::Received &m : got) {
        EXPECT_EQ(m.login, QStringLiteral("ann"));
        EXPECT_EQ(m.mechanism, QStringLiteral("LOGIN"));
    }
    EXPECT_TRUE(relay.sendLog.contains(QStringLiteral("Success Count: 4")));

    // Wrong credentials: every message fails, and the run says so.
    Relay wrong(QStringLiteral("127.0.0.1"), sink.Port());
    wrong.options.Authenticate = true;
    wrong.options.UserName = QStringLiteral("ann");
    wrong.options.Password = QStringLiteral("wrong");
    EXPECT_FALSE(EmailServerSend(Numbered(1), Sender(), PlainMessage(), {}, wrong.options, wrong.host));
    EXPECT_TRUE(wrong.sendLog.contains(QStringLiteral("Failure Count: 1")));
    EXPECT_EQ(sink.Messages().size(), 4);
}

TEST(EmailServerRelayTest, WithoutAServerNothingIsSent)
{
    Relay relay(QStringLiteral("  "), 1);
    relay.options.ShowErrors = true;
    EXPECT_FALSE(EmailServerSend(Numbered(1), Sender(), PlainMessage(), {}, relay.options, relay.host));
    EXPECT_EQ(relay.errorBoxes,
              QStringList{QStringLiteral("Sending Error (You have not specified an SMTP server to connect to.).  You "
                                         "can change your sending method under Tools>Options, Sending.")});
    EXPECT_TRUE(relay.lastErrors.contains(QStringLiteral("You have not specified an SMTP server to connect to.")));
}

// Method 4 with the engine: the module's road reaches the built-in mail
// server with the account's settings, and one reply goes out as one message
// to all its recipients.
TEST(EmailServerRelayTest, MethodFourWithTheEngineRelaysOneMessageToAllItsRecipients)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
    TestAppServices services;
    Options() = LiveSettings();
    Options().AlwaysUseMultiThreadSMTPEngine = true;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  sink.Port());
    CreateMailSendModule();
    ConnectEmailServerRoad(*theSendingModule);
    const QStringList to{QStringLiteral("Bob <bob@example.org>"), QStringLiteral("cyd@example.org")};
    const QStringList cc{QStringLiteral("dee@example.org")};
    const QStringList bcc{QStringLiteral("eve@example.org"), QStringLiteral("BOB@example.org")};
    EXPECT_TRUE(theSendingModule->SendMessage(to, cc, bcc, PlainMessage(), {}, Sender(), false, smSMTP, false))
        << theSendingModule->LastError.toStdString();
    const QList<SmtpSink::Received> got = sink.Messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].rcptTos, (QStringList{QStringLiteral("bob@example.org"), QStringLiteral("cyd@example.org"),
                                           QStringLiteral("dee@example.org"), QStringLiteral("eve@example.org")}));
    const ParsedMessage p = ParseMessage(got[0].data);
    EXPECT_EQ(p.to, QStringLiteral("Bob <bob@example.org>, cyd@example.org"));
    EXPECT_EQ(p.cc, QStringLiteral("dee@example.org"));
    EXPECT_FALSE(p.headerNames.contains(QStringLiteral("Bcc")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] Starting send with Multi-threaded SMTP")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] SMTP Server: 127.0.0.1")));

    // An account that asks for TLS is never served in clear by the engine.
    int engineRuns = 0;
    theSendingModule->MultiThreadSMTPSendHandler = [&engineRuns](SendingModule &, const SendRequest &) {
        return ++engineRuns > 0;
    };
    Options().SmtpServer.UseSSL = true;
    EXPECT_FALSE(theSendingModule->SendMessage(to, {}, {}, PlainMessage(), {}, Sender(), false, smSMTP, false));
    EXPECT_EQ(engineRuns, 0);
    EXPECT_TRUE(services.logContains(QStringLiteral("asks for a secure connection")));
    EXPECT_EQ(sink.Messages().size(), 1);
    FreeMailSendModule();
    Options() = LiveSettings();
}

// A relay server that takes a reply for some recipients and refuses one:
// the reply is not sent as far as the Outbox is concerned, and the error is
// the refusal; the others got their copy.
TEST(EmailServerRelayTest, AReplyARecipientOfWhichWasRefusedIsNotSent)
{
    SmtpSink::Config config;
    config.refuse = QStringList{QStringLiteral("dee@example.org")};
    SmtpSink sink;
    ASSERT_TRUE(sink.Start(config)) << sink.Error().toStdString();
    TestAppServices services;
    Options() = LiveSettings();
    Options().AlwaysUseMultiThreadSMTPEngine = true;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  sink.Port());
    CreateMailSendModule();
    ConnectEmailServerRoad(*theSendingModule);
    EXPECT_FALSE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {QStringLiteral("dee@example.org")}, {},
                                         PlainMessage(), {}, Sender(), false, smSMTP, false));
    // The one recipient not reached: the error is the server's reason (the
    // sending run names whom beside it).
    EXPECT_TRUE(theSendingModule->LastError.startsWith(QLatin1String("550 "))) << theSendingModule->LastError.toStdString();
    EXPECT_FALSE(theSendingModule->LastError.contains(QLatin1String("bob@")));
    ASSERT_EQ(sink.Messages().size(), 1);
    EXPECT_EQ(sink.Messages().first().rcptTos, QStringList{QStringLiteral("bob@example.org")});
    FreeMailSendModule();
    Options() = LiveSettings();
}

// A relay server that takes a reply for some recipients and defers or
// refuses the others: the ones it took are noted as served, and the next try sends the
// reply to the others only, with the headers as written. Nobody gets it twice.
TEST(EmailServerRelayTest, TheNextTryOfAPartlyRefusedReplySendsToTheRestOnly)
{
    TestAppServices services;
    Options() = LiveSettings();
    Options().AlwaysUseMultiThreadSMTPEngine = true;
    CreateMailSendModule();
    ConnectEmailServerRoad(*theSendingModule);
    QStringList served;
    theSendingModule->RecipientServed = [&served](const QString &r) { served << r; };
    const QStringList to{QStringLiteral("Bob <bob@example.org>"), QStringLiteral("cyd@example.org")};
    const QStringList cc{QStringLiteral("dee@example.org")};
    const QStringList bcc{QStringLiteral("eve@example.org")};
    const auto sendTo = [&](SmtpSink &sink) {
        Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                      sink.Port());
        theSendingModule->RecipientsServed = served;
        return theSendingModule->SendMessage(to, cc, bcc, PlainMessage(), {}, Sender(), false, smSMTP, false);
    };

    SmtpSink::Config config;
    config.defer = QStringList{QStringLiteral("cyd@example.org")};
    config.refuse = QStringList{QStringLiteral("eve@example.org")};
    SmtpSink first;
    ASSERT_TRUE(first.Start(config)) << first.Error().toStdString();
    EXPECT_FALSE(sendTo(first));
    ASSERT_EQ(first.Messages().size(), 1);
    EXPECT_EQ(first.Messages().first().rcptTos, (QStringList{QStringLiteral("bob@example.org"),
                                                             QStringLiteral("dee@example.org")}));
    QStringList servedAddresses;
    for (const QString &r : std::as_const(served))
        servedAddresses << ExtractBareAddress(r);
    EXPECT_EQ(servedAddresses, (QStringList{QStringLiteral("bob@example.org"), QStringLiteral("dee@example.org")}));
    EXPECT_TRUE(theSendingModule->LastError.contains(QLatin1String("cyd@example.org (450"))) << theSendingModule->LastError.toStdString();
    EXPECT_TRUE(theSendingModule->LastError.contains(QLatin1String("eve@example.org (550")));
    EXPECT_FALSE(theSendingModule->LastError.contains(QLatin1String("bob@")));

    SmtpSink second;
    ASSERT_TRUE(second.Start()) << second.Error().toStdString();
    EXPECT_TRUE(sendTo(second)) << theSendingModule->LastError.toStdString();
    ASSERT_EQ(second.Messages().size(), 1);
    EXPECT_EQ(second.Messages().first().rcptTos, (QStringList{QStringLiteral("cyd@example.org"),
                                                              QStringLiteral("eve@example.org")}));
    const ParsedMessage p = ParseMessage(second.Messages().first().data);
    EXPECT_EQ(p.to, QStringLiteral("Bob <bob@example.org>, cyd@example.org"));
    EXPECT_EQ(p.cc, QStringLiteral("dee@example.org"));
    EXPECT_FALSE(p.headerNames.contains(QStringLiteral("Bcc")));
    EXPECT_EQ(served.size(), 4);

    // Everybody served: nothing more is sent, and the reply counts as sent.
    EXPECT_TRUE(sendTo(second));
    EXPECT_EQ(second.Messages().size(), 1);
    FreeMailSendModule();
    Options() = LiveSettings();
}
