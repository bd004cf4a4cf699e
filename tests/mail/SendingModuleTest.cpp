#include "SendTestSupport.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "KeptScreenshot.h"
#include "mail/SendingTexts.h"
#include "mail/SendingModule.h"
#include "mail/ui/SendErrorDialog.h"
#include "platform/Errors.h"
#include "platform/SmtpClient.h"
#include "settings/LiveSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MailSendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options() = LiveSettings();
        Options().SendMethod = smSMTP;
        Options().SMTPTimeOut = 60;
        Options().AlwaysShowSendingErrors = false;
        CreateMailSendModule();
        sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"));
    }
    void TearDown() override
    {
        FreeMailSendModule();
        Options() = LiveSettings();
    }

    void UseServer(int port)
    {
        Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                      port);
    }

    QString Write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        WriteTestFile(path, bytes);
        return path;
    }

    bool Send(const QStringList &to, const QStringList &cc, const QStringList &bcc, const OutgoingMessage &msg,
              const QStringList &attachments = QStringList(), bool connectEach = false)
    {
        return theSendingModule->SendMessage(to, cc, bcc, msg, attachments, sender, false, Options().SendMethod,
                                       connectEach);
    }

    TestAppServices services;
    ScriptedPrompter prompter;
    QTemporaryDir dir;
    SmtpAddress sender;
};

TEST_F(MailSendTest, AnHtmlReplyWithAttachmentsReachesTheServerWhole)
{
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    UseServer(sink.Port());
    theSendingModule->MailAgent = QStringLiteral("Vandor Relay 1.0");
    const QString pdf = Write(QStringLiteral("terms.pdf"), QByteArray("%PDF-1.4 terms"));
    const QString gif = Write(QStringLiteral("logo.gif"), QByteArray("GIF89a....."));
    const OutgoingMessage msg = MakeOutgoingMessage(QStringLiteral("RE: Your order"),
                                       QStringLiteral("<html><body><p>Thanks!</p><img src=\"cid:logo7\"></body></html>"),
                                       QStringLiteral("Thanks!"), true, QStringLiteral("iso-8859-1"), true);
    ASSERT_TRUE(Send({QStringLiteral("Bob Smith <bob@example.org>")}, {QStringLiteral("carol@example.org")},
                     {QStringLiteral("dave@example.org")}, msg,
                     {pdf, MakeCidReference(gif, true, QStringLiteral("logo7"))}))
        << theSendingModule->LastError.toStdString();

    const auto received = sink.Messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].mailFrom, QStringLiteral("ann@example.com"));
    EXPECT_EQ(received[0].rcptTos, (QStringList{QStringLiteral("bob@example.org"), QStringLiteral("carol@example.org"),
                                                QStringLiteral("dave@example.org")}));
    const ParsedMessage m = ParseMessage(received[0].data);
    ASSERT_TRUE(m.ok);
    EXPECT_EQ(m.subject, QStringLiteral("RE: Your order"));
    EXPECT_EQ(m.from, QStringLiteral("Ann Lee <ann@example.com>"));
    EXPECT_EQ(m.to, QStringLiteral("Bob Smith <bob@example.org>"));
    EXPECT_EQ(m.cc, QStringLiteral("carol@example.org"));
    EXPECT_FALSE(m.headerNames.contains(QStringLiteral("Bcc")));
    EXPECT_EQ(m.headers.value(QStringLiteral("x-mailer")), QStringLiteral("Vandor Relay 1.0"));
    EXPECT_EQ(m.headers.value(QStringLiteral("x-priority")), QStringLiteral("1"));
    EXPECT_EQ(m.body.Shape(), QStringLiteral("multipart/mixed(multipart/alternative(text/plain,multipart/related("
                                             "text/html,image/gif)),application/pdf)"));
    const ParsedPart *html = m.body.Find(QStringLiteral("text/html"));
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->charset, QStringLiteral("iso-8859-1"));
    EXPECT_EQ(html->encoding, QStringLiteral("quoted-printable"));
    EXPECT_EQ(m.body.Find(QStringLiteral("image/gif"))->contentId, QStringLiteral("logo7"));
    EXPECT_EQ(m.body.Find(QStringLiteral("application/pdf"))->content, QByteArray("%PDF-1.4 terms"));
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] SEND OK")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] Adding BCC Recipient: dave@example.org")));
}

TEST_F(MailSendTest, RelayModeGivesEveryRecipientExactlyOneCopy)
{
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    UseServer(sink.Port());
    Options().AlwaysUseMultiThreadSMTPEngine = true;
    ConnectEmailServerRoad(*theSendingModule);
    const OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("Hello"), QStringLiteral("Body"), false);
    ASSERT_TRUE(Send({QStringLiteral("bob@example.org")},
                     {QStringLiteral("Carol <carol@example.org>"), QStringLiteral("erin@example.org")},
                     {QStringLiteral("dave@example.org"), QStringLiteral("CAROL@example.org")}, msg))
        << theSendingModule->LastError.toStdString();
    ASSERT_TRUE(Send({QStringLiteral("frank@example.org")}, {}, {QStringLiteral("dave@example.org")}, msg));

    const auto received = sink.Messages();
    ASSERT_EQ(received.size(), 2);
    EXPECT_EQ(received[0].rcptTos, (QStringList{QStringLiteral("bob@example.org"), QStringLiteral("carol@example.org"),
                                                QStringLiteral("erin@example.org"), QStringLiteral("dave@example.org")}));
    EXPECT_EQ(received[1].rcptTos, (QStringList{QStringLiteral("frank@example.org"), QStringLiteral("dave@example.org")}));
    const ParsedMessage first = ParseMessage(received[0].data);
    EXPECT_EQ(first.cc, QStringLiteral("Carol <carol@example.org>, erin@example.org"));
    EXPECT_FALSE(first.headerNames.contains(QStringLiteral("Bcc")));
    // Relay mode opens no connection that outlives the message.
    EXPECT_FALSE(theSendingModule->SMTP->Connected());
}

// The built-in mail server (relay or direct delivery) writes the threading
// headers of a reply as the SMTP client does.
TEST_F(MailSendTest, TheMailServerEngineSendsAReplyThreaded)
{
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    UseServer(sink.Port());
    Options().AlwaysUseMultiThreadSMTPEngine = true;
    ConnectEmailServerRoad(*theSendingModule);
    OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("RE: Hello"), QStringLiteral("Body"), false);
    msg.Threading = ThreadOfThreeMessages();
    ASSERT_TRUE(Send({QStringLiteral("bob@example.org")}, {}, {}, msg)) << theSendingModule->LastError.toStdString();
    ASSERT_EQ(sink.Messages().size(), 1);
    const WireThreading wire = ThreadingOnTheWire(sink.Messages()[0].data);
    EXPECT_EQ(wire.inReplyTo, msg.Threading.InReplyTo);
    EXPECT_EQ(wire.references, msg.Threading.References.join(QLatin1Char(' ')));
    EXPECT_LE(wire.longestHeaderLine, 78);
}

TEST_F(MailSendTest, SmtpNeedsASenderAddressTheMailSoftwareDoesNot)
{
    ScriptedSmtpServer server;
    UseServer(server.Port());
    const OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("Hello"), QStringLiteral("Body"), false);
    for (int method : {smSMTP, smDirect}) {
        theSendingModule->LastError.clear();
        EXPECT_FALSE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, SmtpAddress(),
                                             false, method, false));
        EXPECT_EQ(theSendingModule->LastError, QStringLiteral("No Sender Address"));
    }
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(prompter.calls().isEmpty());   // automated sending shows nothing

    EXPECT_FALSE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, SmtpAddress(), true,
                                         smSMTP, false));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified your sender (reply) address.  "
                                                              "You can do this under Tools>Options, Profiles.")});
}

TEST_F(MailSendTest, OnlyTheFirstServerOfTheListIsUsed)
{
    ScriptedSmtpServer server;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral(" 127.0.0.1 , mail.invalid"), false, QString(),
                                                  QString(), false, server.Port());
    theSendingModule->SMTPConnect();
    ASSERT_TRUE(Send({QStringLiteral("bob@example.org")}, {}, {},
                     MakePlainOutgoingMessage(QStringLiteral("Hello"), QStringLiteral("Body"), false)))
        << theSendingModule->LastError.toStdString();
    theSendingModule->SMTPDisconnect();
    EXPECT_EQ(server.Delivered(), 1);
    EXPECT_EQ(server.Connections(), 1);
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] Connecting to SMTP Server: 127.0.0.1")));
}

TEST_F(MailSendTest, ConnectFailuresRaiseWithTheServerNamed)
{
    SmtpSink::Config config;
    config.user = QStringLiteral("ann");
    config.password = QStringLiteral("right");
    SmtpSink sink;
    if (!sink.Start(config))
        GTEST_SKIP() << sink.Error().toStdString();
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), true, QStringLiteral("ann"),
                                                  QStringLiteral("wrong"), false, sink.Port());
    try {
        theSendingModule->SMTPConnect();
        FAIL() << "no error";
    } catch (const EVandorError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("127.0.0.1:") + QString::number(sink.Port())));
        EXPECT_TRUE(e.message().contains(QLatin1String("refused the login")));
    }
    EXPECT_TRUE(services.logContains(QStringLiteral("[SMTPConnect] SMTP Connection Error: ")));
}

TEST_F(MailSendTest, PopBeforeSmtpLogsInFirstAndAsksWhenItFails)
{
    ScriptedSmtpServer smtp;
    ScriptedPop3Server pop;
    UseServer(smtp.Port());
    Options().AuthenticateSMTPViaPOP = true;
    Options().AuthenticatePopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), QStringLiteral("ann"),
                                                            QStringLiteral("secret"), false, pop.Port());
    const OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("Hello"), QStringLiteral("Body"), false);

    ASSERT_TRUE(Send({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, true)) << theSendingModule->LastError.toStdString();
    EXPECT_EQ(pop.Commands, (QStringList{QStringLiteral("USER ann"), QStringLiteral("PASS secret"),
                                         QStringLiteral("QUIT")}));
    EXPECT_EQ(smtp.Delivered(), 1);
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] Authenticated SMTP sending via POP account: 127.0.0.1")));

    // A failed POP login: without the question delivery goes on; with it the
    // answer decides.
    pop.Password = QStringLiteral("other");
    Options().POPShowConnectionErrors = false;
    EXPECT_TRUE(Send({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, true));
    EXPECT_EQ(smtp.Delivered(), 2);
    EXPECT_TRUE(prompter.calls().isEmpty());

    Options().POPShowConnectionErrors = true;
    prompter.answer(mrNo);
    EXPECT_FALSE(Send({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, true));
    EXPECT_EQ(smtp.Delivered(), 2);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].startsWith(
        QLatin1String("An error was encountered connecting to your POP Server to authenticate sending via SMTP: ")));
    EXPECT_TRUE(prompter.messages()[0].endsWith(
        QLatin1String("Do you still want to commence delivery of your messages?")));
    prompter.answer(mrYes);
    EXPECT_TRUE(Send({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, true));
    EXPECT_EQ(smtp.Delivered(), 3);
    // Each message on its own connection.
    EXPECT_EQ(smtp.Connections(), 3);
}

TEST_F(MailSendTest, OptionsShapeTheMessage)
{
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    UseServer(sink.Port());
    Options().ReadReceipt = true;
    Options().OverrideContentTransferEncoding = QStringLiteral("base64");
    Options().AlwaysSendMultipartHTML = false;
    theSendingModule->MailAgent = QStringLiteral("Microsoft Outlook Express 6.00.2800.1409");
    const OutgoingMessage msg = MakeOutgoingMessage(QStringLiteral("S"), QStringLiteral("<p>x</p>"), QStringLiteral("x"), true,
                                       QString(), false);
    ASSERT_TRUE(Send({QStringLiteral("bob@example.org")}, {}, {}, msg)) << theSendingModule->LastError.toStdString();
    const ParsedMessage m = ParseMessage(sink.Messages().value(0).data);
    EXPECT_EQ(m.body.Shape(), QStringLiteral("text/html"));
    EXPECT_EQ(m.body.encoding, QStringLiteral("base64"));
    EXPECT_EQ(m.headers.value(QStringLiteral("disposition-notification-to")), QStringLiteral("Ann Lee <ann@example.com>"));
    EXPECT_EQ(m.headers.value(QStringLiteral("x-msmail-priority")), QStringLiteral("Normal"));
    EXPECT_EQ(m.headers.value(QStringLiteral("x-priority")), QStringLiteral("3"));
    EXPECT_EQ(m.headers.value(QStringLiteral("x-mimeole")),
              QStringLiteral("Produced By Microsoft MimeOLE V6.00.2800.1409"));
}

TEST_F(MailSendTest, AMissingAttachmentFailsBeforeAnythingIsSent)
{
    ScriptedSmtpServer server;
    UseServer(server.Port());
    const QString missing = dir.path() + QStringLiteral("/missing.pdf");
    EXPECT_FALSE(Send({QStringLiteral("bob@example.org")}, {}, {},
                      MakePlainOutgoingMessage(QStringLiteral("S"), QStringLiteral("B"), false), {missing}));
    EXPECT_EQ(theSendingModule->LastError, QStringLiteral("The attachment could not be found: ") + missing);
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] SMTP Sending Error: The attachment could not be found")));
}

TEST_F(MailSendTest, EachRecipientIsOneMailboxOrNothingIsSent)
{
    ScriptedSmtpServer server;
    UseServer(server.Port());
    int handed = 0;
    const auto handler = [&handed](SendingModule &, const SendRequest &) { return ++handed > 0; };
    theSendingModule->MailAccountSendHandler = handler;
    theSendingModule->EmailServerSendHandler = handler;
    theSendingModule->MultiThreadSMTPSendHandler = handler;
    const OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("S"), QStringLiteral("B"), false);

    const QString entries[] = {
        QStringLiteral("bob,carol@d.e"),
        QStringLiteral("Bob <bob,carol@d.e>"),
        QStringLiteral("bob@d.e carol@d.e"),
        QStringLiteral("bob@d.e;carol@d.e"),
        QStringLiteral("bob@d.e\r\nBcc: evil@x.y"),
        QStringLiteral("Bob Smith"),
    };
    const struct {
        const char *name;
        int method;
        bool engine;
    } roads[] = {{"smtp", smSMTP, false}, {"relay", smSMTP, true}, {"outlook", smMailAccount, false},
                 {"direct", smDirect, false}};
    for (const auto &road : roads) {
        Options().AlwaysUseMultiThreadSMTPEngine = road.engine;
        for (const QString &entry : entries) {
            for (int field = 0; field < 3; ++field) {
                SCOPED_TRACE(std::string(road.name) + " / " + entry.toStdString() + " / " + std::to_string(field));
                QStringList lists[3] = {{QStringLiteral("ok@example.org")}, {}, {}};
                lists[field] << entry;
                EXPECT_FALSE(theSendingModule->SendMessage(lists[0], lists[1], lists[2], msg, {}, sender, false,
                                                     road.method, false));
                EXPECT_EQ(theSendingModule->LastError, QStringLiteral("The recipient \"") +
                                                     QString(entry).replace(QLatin1Char('\r'), QLatin1Char(' '))
                                                         .replace(QLatin1Char('\n'), QLatin1Char(' ')) +
                                                     QStringLiteral("\" is not one valid e-mail address; nothing "
                                                                    "was sent"));
            }
        }
    }
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(handed, 0);

    // A sender that is not one mailbox never reaches a header or the envelope.
    Options().AlwaysUseMultiThreadSMTPEngine = false;
    for (const QString &address : {QStringLiteral("ann,bob@example.com"),
                                   QStringLiteral("ann@example.com\r\nBcc: evil@x.y")}) {
        SCOPED_TRACE(address.toStdString());
        sender.Address = address;
        EXPECT_FALSE(Send({QStringLiteral("bob@example.org")}, {}, {}, msg));
        EXPECT_TRUE(theSendingModule->LastError.startsWith(QStringLiteral("The sender address \"")))
            << theSendingModule->LastError.toStdString();
    }
    EXPECT_EQ(server.Connections(), 0);
}

// A message some of whose recipients an earlier try (by direct delivery or
// the built-in relay) served, sent by the SMTP client after the user changed
// the sending method: the client sends it to the others only, all of them or
// none; with every recipient served it sends nothing and counts it as sent.
// The headers stay as written.
TEST_F(MailSendTest, TheSmtpClientLeavesOutTheRecipientsAnEarlierTryServed)
{
    const OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("S"), QStringLiteral("B"), false);
    const QStringList to{QStringLiteral("Bob <bob@example.org>"), QStringLiteral("cyd@example.org")};
    const QStringList cc{QStringLiteral("dee@example.org")};
    const struct {
        const char *name;
        QStringList served;
        QStringList refused;
        bool sent;
        QStringList rcpts;   // every RCPT the server got, in order
        int delivered;
    } cases[] = {
        {"none served", {}, {}, true,
         {QStringLiteral("bob@example.org"), QStringLiteral("cyd@example.org"), QStringLiteral("dee@example.org")}, 1},
        {"one served, in other case", {QStringLiteral("BOB@example.org")}, {}, true,
         {QStringLiteral("cyd@example.org"), QStringLiteral("dee@example.org")}, 1},
        {"one served, one of the others refused", {QStringLiteral("bob@example.org")},
         {QStringLiteral("dee@example.org")}, false,
         {QStringLiteral("cyd@example.org"), QStringLiteral("dee@example.org")}, 0},
        {"all served",
         {QStringLiteral("bob@example.org"), QStringLiteral("cyd@example.org"), QStringLiteral("dee@example.org")}, {},
         true, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer::Script script;
        script.refuseRecipients = c.refused;
        ScriptedSmtpServer server(script);
        UseServer(server.Port());
        theSendingModule->RecipientsServed = c.served;
        EXPECT_EQ(Send(to, cc, {}, msg, {}, true), c.sent) << theSendingModule->LastError.toStdString();
        QStringList rcpts;
        for (const QString &command : server.Commands())
            if (command.startsWith(QLatin1String("RCPT TO:<")))
                rcpts << command.section(QLatin1Char('<'), 1).section(QLatin1Char('>'), 0, 0);
        EXPECT_EQ(rcpts, c.rcpts);
        EXPECT_EQ(server.Delivered(), c.delivered);
        for (const QByteArray &m : server.Messages()) {
            const ParsedMessage p = ParseMessage(m);
            EXPECT_EQ(p.to, to.join(QStringLiteral(", ")));
            EXPECT_EQ(p.cc, cc.join(QStringLiteral(", ")));
        }
    }
}

// The module is made with every road of the program: the mail account's
// (method 3) and the built-in mail server's (method 5, and 4 with the engine).
TEST_F(MailSendTest, AModuleIsMadeWithEveryRoad)
{
    EXPECT_TRUE(theSendingModule->MailAccountSendHandler);
    EXPECT_TRUE(theSendingModule->EmailServerSendHandler);
    EXPECT_TRUE(theSendingModule->MultiThreadSMTPSendHandler);
}

TEST_F(MailSendTest, RoadsNotOnThisComputerFailWithTheirName)
{
    const OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("S"), QStringLiteral("B"), false);
    theSendingModule->MailAccountSendHandler = nullptr;
    theSendingModule->EmailServerSendHandler = nullptr;
    theSendingModule->MultiThreadSMTPSendHandler = nullptr;
    EXPECT_FALSE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, sender, false,
                                         smMailAccount, false));
    EXPECT_TRUE(theSendingModule->LastError.startsWith(QLatin1String("Sending through your mail account is not available")));
    EXPECT_FALSE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, sender, false,
                                         smDirect, false));
    EXPECT_TRUE(theSendingModule->LastError.startsWith(QLatin1String("Sending through SMTP Server is not available")));

    int handled = 0;
    theSendingModule->MailAccountSendHandler = [&handled](SendingModule &, const SendRequest &request) {
        ++handled;
        return request.To == QStringList{QStringLiteral("bob@example.org")};
    };
    EXPECT_TRUE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, sender, false,
                                        smMailAccount, false));
    EXPECT_EQ(handled, 1);
}

// Closes the next "Sending Error" window that opens, optionally clicking its
// box or pressing Abort; counts the windows seen and how their box was shown.
struct SendErrorCloser {
    int seen = 0;
    QStringList texts;
    QList<bool> shownTicked;
    bool clickBox = false;
    bool abort = false;
    void arm()
    {
        QTimer::singleShot(0, [this] {
            if (!theSendErrorDialog) {
                arm();
                return;
            }
            ++seen;
            texts << theSendErrorDialog->lblError->toPlainText();
            shownTicked << theSendErrorDialog->chkShowErrors->isChecked();
            KeepScreenshot(theSendErrorDialog, QStringLiteral("SendingError-%1").arg(seen));
            if (clickBox)
                theSendErrorDialog->chkShowErrors->click();
            if (abort)
                theSendErrorDialog->btnAbort->click();
            else
                theSendErrorDialog->btnOK->click();
        });
    }
};

TEST_F(MailSendTest, TheSendingErrorWindowShowsTheStoredSettingAndKeepsWhatTheUserLeft)
{
    ScriptedSmtpServer::Script script;
    script.mail = "550 5.7.1 Sender denied";
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    Options().AlwaysShowSendingErrors = true;
    const OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("S"), QStringLiteral("B"), false);
    const auto send = [&] {
        EXPECT_FALSE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, sender, true,
                                             smSMTP, false));
    };

    // The box shows the setting; OK with the box as it was changes nothing,
    // so the next failure is shown too.
    SendErrorCloser closer;
    closer.arm();
    send();
    ASSERT_EQ(closer.seen, 1);
    EXPECT_TRUE(closer.texts[0].startsWith(QLatin1String("Sending of message with SMTP failed with the error: ")));
    EXPECT_TRUE(closer.texts[0].contains(QLatin1String("550 5.7.1 Sender denied")));
    EXPECT_TRUE(Options().AlwaysShowSendingErrors);
    closer.arm();
    send();
    EXPECT_EQ(closer.seen, 2);
    EXPECT_EQ(closer.shownTicked, (QList<bool>{true, true}));
    EXPECT_TRUE(Options().AlwaysShowSendingErrors);

    // Unticked by the user: stored, and no window for the next failure.
    closer.clickBox = true;
    closer.arm();
    send();
    EXPECT_EQ(closer.seen, 3);
    EXPECT_FALSE(Options().AlwaysShowSendingErrors);
    send();
    EXPECT_EQ(closer.seen, 3);

    // Abort cancels the run after a confirmation, and keeps the setting.
    Options().AlwaysShowSendingErrors = true;
    SendErrorCloser aborter;
    aborter.abort = true;
    prompter.answer(mrYes);
    aborter.arm();
    EXPECT_FALSE(theSendingModule->SendMessage({QStringLiteral("bob@example.org")}, {}, {}, msg, {}, sender, true, smSMTP,
                                         false));
    EXPECT_EQ(aborter.seen, 1);
    EXPECT_EQ(services.ProcessingCancelled(), int(AppServices::Cancelled));
    EXPECT_TRUE(Options().AlwaysShowSendingErrors);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Are you sure you want to abort sending of your messages?")});
}

TEST(SendingTexts, TextRoutines)
{
    EXPECT_EQ(SendMethodToName(1, QStringLiteral("Unknown")), QStringLiteral("Local Mail Program"));
    EXPECT_EQ(SendMethodToName(2, QStringLiteral("Unknown")), QStringLiteral("Unknown"));
    EXPECT_EQ(SendMethodToName(5, QString()), QStringLiteral("SMTP Server"));
    EXPECT_EQ(GetCharsetParameter(QStringLiteral("utf-8")), QStringLiteral("; charset=\"utf-8\""));
    EXPECT_EQ(GetCharsetParameter(QStringLiteral("-")), QString());
    // A name that is not a short token is no character set.
    EXPECT_EQ(GetCharsetParameter(QStringLiteral("\"latin1\r\nBcc: x@y.z\"")), QString());
    EXPECT_EQ(GetCharsetParameter(QStringLiteral("latin1\"; name=\"x")), QString());

    const struct {
        const char *text, *address, *name;
    } cases[] = {
        {"\"Lee, Ann\" <ann@example.com>", "ann@example.com", "Lee, Ann"},
        {"Bob <bob@example.org> ", "bob@example.org", "Bob"},
        {"carol@example.org", "carol@example.org", ""},
        {"<dave@example.org>", "dave@example.org", ""},
        {"Erin erin@example.org", "Erin erin@example.org", ""},
        // A name written in quotes with escapes comes back as typed.
        {"\"Lee, \\\"Ann\\\"\" <ann@example.com>", "ann@example.com", "Lee, \"Ann\""},
        {"\"Half <half@example.com>", "half@example.com", "Half"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExtractAddressPart(QString::fromLatin1(c.text)), QString::fromLatin1(c.address));
        EXPECT_EQ(ExtractDisplayNamePart(QString::fromLatin1(c.text)), QString::fromLatin1(c.name));
    }
}

TEST(SendingTexts, DurationTexts)
{
    const struct {
        int seconds;
        bool shortForm;
        const char *text;
    } cases[] = {
        {0, false, "0 seconds"},           {1, false, "1 second"},
        {65, false, "1 minute, 5 seconds"}, {65, true, "1 min., 5 sec."},
        {600, false, "10 minutes"},        {3600 + 120, false, "1 hour, 2 minutes"},
        {7200 + 60, true, "2 hours, 1 min."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDuration(c.seconds, c.shortForm), QString::fromLatin1(c.text)) << c.seconds;
    EXPECT_EQ(FormatSecondsShort(1.25), QStringLiteral("1.25 sec."));
    EXPECT_EQ(FormatSecondsShort(2.0), QStringLiteral("2 sec."));
    EXPECT_EQ(FormatSecondsShort(0.12349), QStringLiteral("0.123 sec."));
}

} // namespace
