// The mail server component end to end: MX look-up on a scripted loopback DNS
// server, delivery to loopback SMTP servers, the status codes of failures at
// each step, retries, the bounded waits, and the component's own rules.

#include "EngineHarness.h"
#include "SendTestSupport.h"
#include "TestUtil.h"
#include "maildelivery/DeliverySlot.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QString SinkPort(const SmtpSink &sink) { return QString::number(sink.Port()); }

// Progressive run of the given recipients over n connections; true once
// every slot has quit or failed and the run is over.
bool RunProgressive(EngineHarness &h, const QStringList &recipients, int connections)
{
    // Every setting is made before Start, because a running engine refuses some of them:
    // SetSubject, for one, throws while a run is on.
    h.server.SetSendStyle(Progressive);
    h.server.SetConnections(connections);
    h.server.SetRecipients(recipients);
    h.server.Start();
    // Each real recipient ends with QUIT (-150) or a failure; the host lines
    // appended by Start end with 615.
    const int expected = recipients.size() + qMin(connections, int(recipients.size()));
    // With three recipients over two connections, expected is 3 + min(2, 3) = 5: indexes 0 to 2
    // are the recipients, 3 and 4 the host lines. The break counts an index once however many
    // codes it has, so a failure followed by another code does not make the total come out early.
    h.WaitFor([&] {
        int ends = 0;
        for (int i = 0; i < expected; ++i) {
            for (int code : h.Codes(i))
                if (code == -150 || code > 0) {
                    ++ends;
                    break;
                }
        }
        return ends >= expected;
    });
    // The result of the wait is not looked at; EndRun alone decides what the caller gets.
    return h.EndRun();
}

} // namespace

// All three domains get the same exchanger address from the scripted DNS server, so one sink sees
// the whole traffic of both slots and can be asked how many connections carried it.
TEST(EmailServerTest, DirectDeliveryReachesTheExchangerOfEachDomainWithAWholeMessage)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
    EngineHarness h(AnswerMx({{10, "127.0.0.1"}}));
    h.server.Port = SinkPort(sink);
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("terms.txt"));
    {
        // The block closes the file, and so flushes its 55 bytes, before the engine opens it. The
        // directory itself must outlive the run, since QTemporaryDir deletes it when destroyed.
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(55, 'x'));
    }
    h.server.SetAttachments({attachment});
    // A subject that tries to smuggle a header line in.
    h.server.SetSubject(QStringLiteral("Your order\r\nBcc: victim@elsewhere.test"));
    // At 2503 characters the line is far over the 998 that SMTP allows. The lone "." in the body
    // is the other trap: sent as it is, it would end the message there and lose all that follows.
    const QString longLine = QString(2500, QLatin1Char('a')) + QStringLiteral("END");
    h.server.SetBody({QStringLiteral("Hello,"), QStringLiteral("."), longLine, QStringLiteral("Bye")});

    // The ticker fires only when the event loop gets its turn, so its count shows whether look-up,
    // connecting or sending ever blocked the thread for long.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(5);
    ASSERT_TRUE(RunProgressive(h,
                               {QStringLiteral("a@one.test"), QStringLiteral("Bee <b@two.test>"),
                                QStringLiteral("c@three.test")},
                               2));
    EXPECT_GT(ticks, 5) << "the run must never stop the event loop";
    EXPECT_EQ(h.finished, 1);
    EXPECT_FALSE(h.aborted);
    // Two connections serve three recipients, yet each recipient reports the full series. A
    // recipient that reuses its slot's connection therefore reports the connecting steps too, and
    // code that follows the series need not treat it apart.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(h.Codes(i), (QList<int>{-110, -120, -130, -140, -150})) << i;
    // One query for each domain: one.test, two.test and three.test.
    EXPECT_EQ(h.dns->queries.size(), 3);

    const QList<SmtpSink::Received> got = sink.Messages();
    ASSERT_EQ(got.size(), 3);
    QStringList rcpts;
    // The three domains share their exchanger: a slot's second recipient
    // goes over the connection of its first.
    QSet<int> connections;
    // The client's port tells connections apart, since two connections open to the same sink
    // cannot share one. Three messages with two distinct ports mean that one connection was used
    // twice.
    for (const auto &m : got)
        connections.insert(m.peerPort);
    EXPECT_EQ(connections.size(), 2);
    for (const auto &m : got) {
        rcpts += m.rcptTos;
        EXPECT_EQ(m.mailFrom, QStringLiteral("sender@origin.test"));
        EXPECT_TRUE(WireLinesValid(m.data));
        const ParsedMessage p = ParseMessage(m.data);
        ASSERT_TRUE(p.ok);
        // The line break in the subject must not let its second half become a header. Only the
        // start of the subject is compared below, because the rest may stay in it as plain text.
        EXPECT_FALSE(p.headers.contains(QStringLiteral("bcc")));
        EXPECT_TRUE(p.subject.startsWith(QStringLiteral("Your order")));
        const ParsedPart *text = p.body.Find(QStringLiteral("text/plain"));
        // A fatal check, as the pointer is used right after it; a message without a text part must
        // end the test rather than crash it.
        ASSERT_NE(text, nullptr);
        // An overlong line arrives as several lines. With the line ends taken out, the 2500
        // letters and the END after them must stand in one piece again, which also shows that the
        // pieces came in order and none was dropped.
        QString joined = text->text;
        joined.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        EXPECT_TRUE(joined.contains(longLine)) << "an overflowing line keeps all its text";
        // The lone dot must still be a line of its own after the receiver has undone the SMTP dot
        // doubling; either kind of line end is accepted.
        EXPECT_TRUE(text->text.contains(QStringLiteral("\n.\n")) || text->text.contains(QStringLiteral("\r\n.\r\n")));
        const ParsedPart *file = nullptr;
        for (const ParsedPart &c : p.body.children)
            if (c.fileName == QStringLiteral("terms.txt"))
                file = &c;
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->content, QByteArray(55, 'x'));
    }
    rcpts.sort();
    EXPECT_EQ(rcpts, (QStringList{QStringLiteral("a@one.test"), QStringLiteral("b@two.test"),
                                  QStringLiteral("c@three.test")}));
}

TEST(EmailServerTest, ExchangersAreTriedByPreferenceAndAFailureMovesToTheNext)
{
    struct Case {
        const char *name;
        // Pairs of preference and address, in the order in which the DNS answer lists them, which
        // is not the order in which they are to be tried.
        QList<QPair<quint16, QByteArray>> mx;
        QList<int> codes;       // reported for the recipient, in order
        int delivered;
    } cases[] = {
        // The answer lists the backup first; the lower preference goes first
        // and, refused there, the message moves on to the backup.
        {"primary down, backup up", {{20, "127.0.0.1"}, {10, "127.0.0.2"}}, {10061, -110, -120, -130, -140, -150}, 1},
        {"both down", {{10, "127.0.0.2"}, {20, "127.0.0.3"}}, {10061, 10061, -612}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer smtp;
        EngineHarness h(AnswerMx(c.mx));
        h.server.Port = QString::number(smtp.Port());
        h.server.SetSendStyle(Selective);
        // The owner's rule: a failure with an exchanger left moves on to it.
        h.onProcessed = [&h](int index, int code, int mx, int) {
            if (code > 0 && mx >= 0)
                h.server.RetryNextMX(index);
        };
        h.server.SetRecipients({QStringLiteral("someone@example.test")});
        h.server.Start();
        // A 10061 is only a step on the way here, so the wait is for one of the two codes that end
        // the recipient: delivered, or no exchanger left.
        ASSERT_TRUE(h.WaitFor([&] {
            const QList<int> codes = h.Codes(0);
            return codes.contains(-150) || codes.contains(-612);
        }));
        // The whole list is compared, so the order of the attempts is checked too. In the first
        // case 10061 must come first, from preference 10, although the answer names preference 20
        // before it.
        EXPECT_EQ(h.Codes(0), c.codes);
        EXPECT_TRUE(h.log.contains(QStringLiteral("R 0 MX")));
        EXPECT_EQ(smtp.Delivered(), c.delivered);
        // The run is ended by hand, as the Selective cases here wait for one recipient's code and
        // not for the run to finish.
        h.server.Abort();
    }
}

TEST(EmailServerTest, RefusalsAndFaultsAtEachStepAreReportedWithTheirCodes)
{
    using Script = ScriptedSmtpServer::Script;
    struct Case {
        const char *name;
        // Changes one reply or fault of an otherwise willing server, so the code reported can come
        // only from that step.
        std::function<void(Script &)> shape;
        // A 4xx or 5xx reply to a command is reported under its own number. A refused greeting, a
        // dropped connection and a reply too long to read have 10004 in common: the 554 of the
        // first case does not come through as 554.
        int code;
        // Not simply every 5xx reply: 553, 550 and 554 blame the sender, the mailbox or the
        // message, while 503 is about the order of commands and leaves the recipient deliverable.
        bool deliveryError;   // the recipient itself cannot be delivered
        bool major;           // further sending is pointless
    } cases[] = {
        {"greeting refused", [](Script &s) { s.greeting = "554 5.7.1 go away"; }, 10004, false, false},
        {"too many connections", [](Script &s) { s.helo = "421 4.7.0 too busy"; }, 421, false, true},
        {"sender deferred", [](Script &s) { s.mail = "451 4.3.0 try later"; }, 451, false, false},
        {"sender refused", [](Script &s) { s.mail = "553 5.1.8 bad sender"; }, 553, true, false},
        {"mailbox busy", [](Script &s) { s.rcpt = "450 4.2.1 mailbox busy"; }, 450, false, false},
        {"no such mailbox", [](Script &s) { s.rcpt = "550 5.1.1 unknown user"; }, 550, true, false},
        {"DATA refused", [](Script &s) { s.data = "503 5.5.1 bad sequence"; }, 503, false, false},
        {"message deferred", [](Script &s) { s.endOfData = "452 4.3.1 out of storage"; }, 452, false, false},
        {"message refused", [](Script &s) { s.endOfData = "554 5.6.0 rejected"; }, 554, true, false},
        {"dropped during the message", [](Script &s) { s.dropInData = true; }, 10004, false, false},
        {"reply line over 4095 bytes", [](Script &s) { s.greeting = "220 " + QByteArray(5000, 'x'); }, 10004, false,
         false},
        {"multi-megabyte reply line", [](Script &s) { s.greeting = "220-" + QByteArray(3 << 20, 'y'); }, 10004, false,
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        c.shape(script);
        ScriptedSmtpServer smtp(script);
        EngineHarness h(AnswerMx({{10, "127.0.0.1"}}));
        h.server.Port = QString::number(smtp.Port());
        // Twenty lines give the message a body that can be recognised on the server's side, which
        // the check for a refused DATA needs.
        QStringList body;
        for (int i = 0; i < 20; ++i)
            body << QStringLiteral("line %1").arg(i);
        h.server.SetBody(body);
        ASSERT_TRUE(RunProgressive(h, {QStringLiteral("x@example.test")}, 1));
        const QList<int> codes = h.Codes(0);
        ASSERT_FALSE(codes.isEmpty());
        EXPECT_EQ(codes.last(), c.code);
        // -140 stands for a message the server has accepted. It must be missing even in the cases
        // where the body was already sent and the refusal came only in answer to its end.
        EXPECT_FALSE(codes.contains(-140));
        EXPECT_EQ(smtp.Delivered(), 0);
        int code = c.code;
        EXPECT_EQ(DeliveryEngine::IsMailDeliveryError(code, false), c.deliveryError);
        EXPECT_EQ(DeliveryEngine::IsMajorSendingError(code), c.major);
        if (QByteArray(c.name) == "DATA refused") {
            EXPECT_FALSE(smtp.Commands().contains(QStringLiteral("line 0")));
        }
    }
}

TEST(EmailServerTest, AStalledServerEndsTheCommandWithTimedOutWhileTheLoopRuns)
{
    ScriptedSmtpServer::Script script;
    // The server takes the whole message and then stays silent. That is the latest point at which
    // it can stall a delivery, so -130 has been reported but -140 has not.
    script.stallAt = "end";
    ScriptedSmtpServer smtp(script);
    EngineHarness h(AnswerMx({{10, "127.0.0.1"}}));
    h.server.Port = QString::number(smtp.Port());
    // One second keeps the test short. A ticker of 10 ms could fire about 100 times in it, so
    // asking for more than 20 leaves room for a slow machine while still catching a wait that
    // blocks the loop.
    h.server.SetTimeOut(1);
    h.server.SetSendStyle(Selective);
    h.server.SetRecipients({QStringLiteral("x@example.test")});
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    h.server.Start();
    ASSERT_TRUE(h.WaitFor([&] { return h.Reported(0, 10060); }));
    EXPECT_EQ(h.Codes(0), (QList<int>{-110, -120, -130, 10060}));
    EXPECT_GT(ticks, 20);
    h.server.Abort();
}

TEST(EmailServerTest, AServerThatNeverEndsItsReplyCostsOneTimeOutOrAnUnreadableReply)
{
    // A line every 50 ms never lets the reply end: the time-out, counted from
    // the command, ends it. Lines as fast as they go: too long a reply.
    struct Case {
        // The step whose reply never ends. The 50 ms cases cover the start, the middle and the end
        // of the dialogue, as the limit must hold for each reply and not just for the first.
        const char *phase;
        // At 50 ms about 20 lines arrive within the one-second limit. A timer started afresh by
        // each line would never run out, which is what these cases catch. At 0 the amount of text,
        // not the time, must stop the reading.
        int everyMs;
        int code;
    } cases[] = {
        {"greeting", 50, 10060}, {"RCPT", 50, 10060}, {"end", 50, 10060},
        {"HELO", 0, 10004},      {"end", 0, 10004},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.phase) + " every " + std::to_string(c.everyMs) + " ms");
        ScriptedSmtpServer::Script script;
        script.floodAt = c.phase;
        script.floodEveryMs = c.everyMs;
        ScriptedSmtpServer smtp(script);
        EngineHarness h(AnswerMx({{10, "127.0.0.1"}}));
        h.server.Port = QString::number(smtp.Port());
        h.server.SetTimeOut(1);
        h.server.SetSendStyle(Selective);
        h.server.SetRecipients({QStringLiteral("x@example.test")});
        h.server.Start();
        // An expectation that does not stop the test, so one phase that fails does not hide the
        // others. The bound of 20 seconds is far above the time-out and matters only when the
        // engine hangs.
        EXPECT_TRUE(h.WaitFor([&] { return h.Reported(0, c.code); }, 20000));
        EXPECT_EQ(smtp.Delivered(), 0);
        h.server.Abort();
    }
}

// The message has three envelope recipients but one recipient index, so a single final code has to
// speak for all: success as long as one address was accepted.
TEST(EmailServerTest, RefusedRecipientsAreLeftOutAndOnlyAllRefusedFails)
{
    struct Case {
        const char *name;
        QStringList refuse;
        QStringList accepted;
        int lastCode;
    } cases[] = {
        {"one of three refused",
         {QStringLiteral("bad@example.test")},
         {QStringLiteral("good@example.test"), QStringLiteral("cc@example.test")},
         -150},
        {"all refused",
         {QStringLiteral("bad@example.test"), QStringLiteral("good@example.test"), QStringLiteral("cc@example.test")},
         {},
         550},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmtpSink::Config config;
        config.refuse = c.refuse;
        SmtpSink sink;
        ASSERT_TRUE(sink.Start(config)) << sink.Error().toStdString();
        EngineHarness h(AnswerMx({{10, "127.0.0.1"}}));
        h.server.Port = SinkPort(sink);
        // Two further envelope recipients, as the send dialog adds them.
        h.server.Events.OnPrepareData = [](DeliveryEngine *, int, QString &, QString &, QString &, QString &, QString &,
                                           QStringList &, DeliveryContentType &, QStringList &cc, QStringList &bcc) {
            // The lists are filled through the reference parameters and join the recipient of the
            // run: good@ first, then bad@ from cc, then cc@ from bcc.
            cc = QStringList{QStringLiteral("bad@example.test")};
            // Addresses are trimmed before use, and one that is only blanks is left out. If it
            // were kept, the accepted list below would not match, or the server would be asked
            // about an empty address.
            bcc = QStringList{QStringLiteral(" cc@example.test "), QStringLiteral("  ")};
        };
        ASSERT_TRUE(RunProgressive(h, {QStringLiteral("good@example.test")}, 1));
        EXPECT_EQ(h.Codes(0).last(), c.lastCode);
        const QList<SmtpSink::Received> got = sink.Messages();
        if (c.accepted.isEmpty()) {
            EXPECT_TRUE(got.isEmpty());
        } else {
            ASSERT_EQ(got.size(), 1);
            // The order counts too: the refusal of bad@ in the middle must not keep the address
            // after it from being asked for.
            EXPECT_EQ(got.first().rcptTos, c.accepted);
            // With a final code of -150 the caller cannot see that somebody was refused, so the
            // log has to say it. The code and the address must stand in the same line, or the
            // reader could not tell who was meant.
            bool logged = false;
            for (const QString &line : h.display)
                logged = logged || (line.contains(QStringLiteral("550")) && line.contains(QStringLiteral("bad@")));
            EXPECT_TRUE(logged) << "the refused recipient is logged";
        }
    }
}

TEST(EmailServerTest, AnAttachmentThatCannotBeReadStopsTheMessageBeforeData)
{
    ScriptedSmtpServer smtp;
    EngineHarness h(AnswerMx({{10, "127.0.0.1"}}));
    h.server.Port = QString::number(smtp.Port());
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("gone.pdf"));
    {
        // The file has to exist when the run starts, because Start refuses a missing attachment at
        // once. The block closes it again before it is removed.
        QFile f(attachment);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF");
    }
    h.server.SetAttachments({attachment});
    // Removing the file once the server is connected puts the failure between the check in Start
    // and the building of the message, where the file's presence has already been taken for
    // granted.
    h.server.Events.OnEmailConnected = [&attachment](DeliveryEngine *, int) { QFile::remove(attachment); };
    ASSERT_TRUE(RunProgressive(h, {QStringLiteral("x@example.test")}, 1));
    EXPECT_EQ(h.Codes(0).last(), 607);
    // After DATA the only ways out are a whole message or a broken connection, so the attachment
    // must have been read before that command is given.
    EXPECT_FALSE(smtp.Commands().contains(QStringLiteral("DATA")));
    EXPECT_EQ(smtp.Delivered(), 0);
}

TEST(EmailServerTest, ValidationAsksForTheRecipientAndSendsNoMessage)
{
    ScriptedSmtpServer smtp;
    EngineHarness h(AnswerMx({{10, "127.0.0.1"}}));
    h.server.Port = QString::number(smtp.Port());
    h.server.SetServerAction(ValidateMail);
    ASSERT_TRUE(RunProgressive(h, {QStringLiteral("x@example.test")}, 1));
    // -140 is missing from the usual series because no message is handed over; -150 still closes
    // it.
    EXPECT_EQ(h.Codes(0), (QList<int>{-110, -120, -130, -150}));
    // Each command is cut at its first space, so "MAIL FROM:..." becomes MAIL. The exact list
    // shows that neither DATA nor a second attempt slipped in.
    QStringList verbs;
    for (const QString &c : smtp.Commands())
        verbs << c.section(QLatin1Char(' '), 0, 0);
    EXPECT_EQ(verbs, (QStringList{QStringLiteral("HELO"), QStringLiteral("MAIL"), QStringLiteral("RCPT"),
                                  QStringLiteral("QUIT")}));
}

TEST(EmailServerTest, RelayLogsInWithEachMechanism)
{
    struct Case {
        DeliveryAuthType type;
        // The mechanism the sink must have seen. For the automatic choice it is CRAM-MD5, which
        // does not put the password on the wire.
        const char *mechanism;
        // HMAC-MD5 works on blocks of 64 bytes. The key of 100 letters is over that and takes the
        // path that hashes it first, while "secret" takes the path that pads it.
        QString password;
    } cases[] = {
        {atAuthPlain, "PLAIN", QStringLiteral("secret")},
        {atAuthLogin, "LOGIN", QStringLiteral("secret")},
        // A key longer than a block is hashed first, as HMAC requires.
        {atAuthCramMD5, "CRAM-MD5", QString(100, QLatin1Char('k'))},
        {atAuthAutoDetect, "CRAM-MD5", QStringLiteral("secret")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mechanism);
        SmtpSink::Config config;
        config.user = QStringLiteral("relay-user");
        config.password = c.password;
        SmtpSink sink;
        ASSERT_TRUE(sink.Start(config)) << sink.Error().toStdString();
        // The DNS server has no exchanger to offer, so a delivery that wrongly looked one up would
        // fail as well as show up in the list of queries.
        EngineHarness h(AnswerMx({}));
        h.server.SetHostType(htExternal);
        h.server.Host = QStringLiteral("127.0.0.1");
        h.server.Port = SinkPort(sink);
        h.server.Username = config.user;
        h.server.Password = c.password;
        h.server.SetAuthType(c.type);
        ASSERT_TRUE(RunProgressive(h, {QStringLiteral("x@example.test")}, 1));
        EXPECT_EQ(h.Codes(0).last(), -150);
        const QList<SmtpSink::Received> got = sink.Messages();
        ASSERT_EQ(got.size(), 1);
        EXPECT_EQ(got.first().login, config.user);
        EXPECT_EQ(got.first().mechanism, QString::fromLatin1(c.mechanism));
        EXPECT_TRUE(h.dns->queries.isEmpty()) << "a relay needs no MX look-up";
    }
}

TEST(EmailServerTest, ARecipientIsRestartedAtMostNineTimesAfterAReset)
{
    EngineHarness h([](const QByteArray &) { return QList<QByteArray>(); });
    h.server.SetHostType(htExternal);
    h.server.Host = QStringLiteral("127.0.0.2");   // nothing listens there
    h.server.Port = QStringLiteral("1");
    h.server.SetSendStyle(Selective);
    h.server.SetRecipients({QStringLiteral("x@example.test")});
    int restarts = 0;
    // The restart is asked for inside the report itself. The first attempt and nine restarts give
    // ten failures, so the handler runs ten times; its tenth request is answered with -613, which
    // is not above 10000 and so ends the loop.
    h.onProcessed = [&](int index, int code, int, int rc) {
        if (code > 10000 && rc >= 0) {
            ++restarts;
            h.server.SendToRecipient(index, true);
        }
    };
    h.server.Start();
    ASSERT_TRUE(h.WaitFor([&] { return h.Reported(0, -613); }));
    EXPECT_EQ(restarts, 10);   // the tenth restart is the one refused
    EXPECT_TRUE(h.log.contains(QStringLiteral("P 0 -613 0 -1 127.0.0.2")));
    // The log holds only the restarts that were carried out, nine, against the ten that were asked
    // for.
    EXPECT_EQ(h.log.filter(QStringLiteral("R 0 Normal")).size(), 9);
    h.server.Abort();
}

TEST(EmailServerTest, AbortReportsEveryLiveSlotAndFinishesOnce)
{
    ScriptedSmtpServer::Script script;
    // A server that never greets holds both slots in the middle of their work, so Abort meets live
    // slots each time, whatever the speed of the machine.
    script.stallAt = "greeting";
    ScriptedSmtpServer smtp(script);
    EngineHarness h(AnswerMx({{10, "127.0.0.1"}}));
    h.server.Port = QString::number(smtp.Port());
    h.server.SetSendStyle(Selective);
    h.server.SetConnections(2);
    h.server.SetRecipients({QStringLiteral("a@example.test"), QStringLiteral("b@example.test")});
    h.server.Start();
    // Aborting sooner could find a slot that has not connected yet, so the test waits for both.
    ASSERT_TRUE(h.WaitFor([&] { return smtp.Connections() == 2; }));
    // The setters are guarded during a run, while Host is a plain member that can be assigned at
    // any time. Whoever turns a member into a setter, or the reverse, changes this rule.
    EXPECT_THROW(h.server.SetSubject(QStringLiteral("late")), DeliveryEngineError);
    h.server.Host = QStringLiteral("allowed.test");   // not guarded
    h.server.Abort();
    // Nothing has run the event loop since Abort, so the engine must be idle and both 608 reports
    // must be made by the time the call returns.
    EXPECT_FALSE(h.server.Busy());
    EXPECT_EQ(h.log.filter(QStringLiteral(" 608 ")).size(), 2);
    ASSERT_TRUE(h.WaitFor([&] { return h.finished > 0; }));
    // The condition is never true, so this just runs the event loop for 300 ms and gives a second
    // finish report the time to arrive.
    h.WaitFor([] { return false; }, 300);
    EXPECT_EQ(h.finished, 1);
    EXPECT_TRUE(h.aborted);
}

TEST(EmailServerTest, PropertiesAndStartFollowTheirRules)
{
    DeliveryEngine s;
    // Values out of range are replaced, not refused: 0 connections become 1, and a negative
    // time-out becomes 60. The DNS list is trimmed at its ends only and keeps the blanks between
    // its servers.
    s.SetConnections(0);
    EXPECT_EQ(s.Connections(), 1);
    s.SetTimeOut(-5);
    EXPECT_EQ(s.TimeOut(), 60);
    s.SetDns(QStringLiteral("  127.0.0.53   127.0.0.54 "));
    EXPECT_EQ(s.Dns(), QStringLiteral("127.0.0.53   127.0.0.54"));

    struct Case {
        const char *name;
        // Spoils one setting of an engine that could start otherwise, so it must be applied last;
        // the message then names that one fault.
        std::function<void(DeliveryEngine &)> shape;
        QString error;
    } cases[] = {
        {"no sender", [](DeliveryEngine &e) { e.From.clear(); }, QStringLiteral("The email FROM property is empty")},
        {"no DNS server", [](DeliveryEngine &e) { e.SetDns(QString()); }, QStringLiteral("No DNS SERVER Available")},
        {"no recipient", [](DeliveryEngine &e) { e.SetRecipients({}); }, QStringLiteral("No recipients")},
        {"a missing attachment", [](DeliveryEngine &e) { e.SetAttachments({QStringLiteral("/nonexistent/x.pdf")}); },
         QStringLiteral("File not found '/nonexistent/x.pdf'")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DeliveryEngine e;
        e.From = QStringLiteral("a@b.test");
        e.SetDns(QStringLiteral("127.0.0.1"));
        e.SetRecipients({QStringLiteral("x@y.test")});
        c.shape(e);
        try {
            e.Start();
            // Without this line a Start that throws nothing would pass the case unnoticed.
            ADD_FAILURE() << "Start did not refuse";
        } catch (const EVandorError &error) {
            EXPECT_EQ(error.message(), c.error);
        }
        // The refusal must come before any slot is made or the engine is marked busy; otherwise
        // its owner could not correct the setting and start again.
        EXPECT_FALSE(e.Busy());
        EXPECT_EQ(e.LiveSlots(), 0);
    }
}

TEST(EmailServerTest, RelayHostsAreHandedOutInTurnAndAppendedToTheRecipients)
{
    EngineHarness h([](const QByteArray &) { return QList<QByteArray>(); });
    h.server.SetHostType(htExternal);
    // Blanks around a host are trimmed and the empty entry between two commas is skipped, which
    // leaves three hosts for four connections.
    h.server.Host = QStringLiteral(" 127.0.0.2 , 127.0.0.3 ,, 127.0.0.4");
    h.server.Port = QStringLiteral("1");
    h.server.SetSendStyle(Selective);
    h.server.SetConnections(4);
    QStringList recipients;
    for (int i = 0; i < 4; ++i)
        recipients << QStringLiteral("r%1@example.test").arg(i);
    h.server.SetRecipients(recipients);
    h.server.Start();
    // The first four entries are the recipients and the rest are the hosts, one for each
    // connection. The fourth connection wraps round to 127.0.0.2. The list is read before the
    // event loop runs, so Start itself must have appended them.
    EXPECT_EQ(h.server.Recipients().mid(4), (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                                                         QStringLiteral("127.0.0.4"), QStringLiteral("127.0.0.2")}));
    h.server.Abort();
}

TEST(EmailServerTest, StatusCodesHaveTheirTextsAndClasses)
{
    // The sign is part of a code: -612 has a text of its own, whereas 613, having none, gets the
    // general form with its number in it.
    struct Case {
        int code;
        const char *text;
    } cases[] = {
        {-612, "MxRetry Complete"}, {613, "Error #613"}, {10061, "Connection attempt was forcefully rejected"},
        {615, "Email Address Error"}, {10005, "Need a \"Host\" for use in the \"SMTP_Send\" command"},
    };
    for (const Case &c : cases) {
        int code = c.code;
        QString text;
        DeliveryEngine::GetErrorText(code, text);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
    }
    // The second argument decides whether a time-out counts against the recipient. A 421 does not,
    // even with that argument set, since it speaks of the server's state and not of the address.
    int timeout = 10060;
    EXPECT_TRUE(DeliveryEngine::IsMailDeliveryError(timeout, true));
    EXPECT_FALSE(DeliveryEngine::IsMailDeliveryError(timeout, false));
    int busy = 421;
    EXPECT_FALSE(DeliveryEngine::IsMailDeliveryError(busy, true));
}

TEST(EmailThreadTest, LongLinesBecomeLinesOfTheirOwnAndDomainsAreFound)
{
    QStringList lines{QString(2500, QLatin1Char('a')), QStringLiteral("end")};
    // The list is changed in place. 2500 letters become 998 + 998 + 504, and "end" keeps a line of
    // its own: the short remainder is not filled up from the line that follows.
    DeliverySlot::SplitLongLines(lines);
    EXPECT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0).size(), 998);
    EXPECT_EQ(lines.at(1).size(), 998);
    EXPECT_EQ(lines.at(2).size(), 504);
    EXPECT_EQ(lines.at(3), QStringLiteral("end"));

    struct Case {
        const char *address;
        // True says only that an @ was found. "ends-with@" gives true with an empty domain, so a
        // caller has to look at the domain as well before asking DNS about it.
        bool ok;
        const char *domain;
    } cases[] = {
        {"Bob <bob@inner.test> ", true, "inner.test"},
        {"\"A, B\" <ab@x.test>", true, "x.test"},
        {"plain@host.test", true, "host.test"},
        {"ends-with@", true, ""},
        {"no-at-sign", false, ""},
    };
    for (const Case &c : cases) {
        QString domain;
        EXPECT_EQ(DeliverySlot::GetDomain(QString::fromLatin1(c.address), domain), c.ok) << c.address;
        EXPECT_EQ(domain, QString::fromLatin1(c.domain)) << c.address;
    }
}

// No header text given to the client can start a header line of its own or
// put a bare CR or LF on the wire, and a header line longer than 998 octets
// is folded without losing any of its text. An address field whose text is
// not a list of mailboxes is refused, naming the address, as on the SMTP road.
TEST(EmailThreadTest, HeaderValuesStayOnTheirLinesAndLongOnesAreFolded)
{
    const struct {
        // A pointer to member lets one loop put the text into a different field each time.
        QString DeliverySmtpClient::*field;
        QString text;
    } injected[] = {
        {&DeliverySmtpClient::HdrFrom, QStringLiteral("Ann <ann@origin.test>\r\nBcc: from@evil.test")},
        {&DeliverySmtpClient::HdrReplyTo, QStringLiteral("reply@origin.test\rX-Injected: reply-to")},
        {&DeliverySmtpClient::HdrSender, QStringLiteral("sender@origin.test\r\n\r\nbody text")},
        {&DeliverySmtpClient::HdrCc, QStringLiteral("cc@example.test\r\nX-Injected: cc")},
    };
    for (const auto &c : injected) {
        SCOPED_TRACE(c.text.toStdString());
        DeliverySmtpClient client;
        // From and To are valid first, and then the field under test is overwritten. An exception
        // can thus be put down to that one field.
        client.HdrFrom = QStringLiteral("ann@origin.test");
        client.HdrTo = QStringLiteral("bob@example.test");
        client.*c.field = c.text;
        client.SetContentType(smtpPlainText);
        try {
            // The address in brackets is the mailbox; what follows is no header.
            for (const QString &line : client.ComposeMessage()) {
                EXPECT_FALSE(line.startsWith(QLatin1String("X-Injected"), Qt::CaseInsensitive)) << line.toStdString();
                EXPECT_FALSE(line.startsWith(QLatin1String("Bcc"), Qt::CaseInsensitive)) << line.toStdString();
                EXPECT_FALSE(line.contains(QLatin1String("body text"))) << line.toStdString();
            }
            // Only the From text may get this far, as its brackets mark out a mailbox despite what
            // follows them. For the other fields, reaching this line means that text which is no
            // address was written into the header.
            EXPECT_EQ(c.field, &DeliverySmtpClient::HdrFrom) << "an address that is no mailbox was written";
        } catch (const SmtpException &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("is not one valid e-mail address")))
                << e.what();
        }
    }

    DeliverySmtpClient client;
    client.HdrFrom = QStringLiteral("Ann <ann@origin.test>");
    client.HdrSubject = QStringLiteral("Offer\nX-Injected: subject");
    client.HdrReplyTo = QStringLiteral("reply@origin.test");
    client.HdrSender = QStringLiteral("sender@origin.test");
    // Even in the field meant for further headers, a line break does not begin a second one.
    client.ExtraHeader = QStringLiteral("X-Campaign: 7\r\nX-Injected: extra");
    QStringList many;
    // Each entry has at least 52 characters, so the field is over 6000 characters long and cannot
    // fit the limit of 998 without being folded several times.
    for (int i = 0; i < 120; ++i)
        many << QStringLiteral("Recipient Number %1 <recipient.number.%1@example.test>").arg(i);
    client.HdrTo = many.join(QStringLiteral(", "));
    client.HdrCc = QStringLiteral("cc@example.test");
    client.SetContentType(smtpPlainText);

    const QStringList message = client.ComposeMessage();
    // The first empty line parts header from body; a null QString compares equal to an empty one.
    // A result of 0 would mean no header and -1 no separator, hence the fatal check.
    const int blank = int(message.indexOf(QString()));
    ASSERT_GT(blank, 0);
    const QStringList header = message.mid(0, blank);
    QString to;
    bool inTo = false;
    for (const QString &line : header) {
        SCOPED_TRACE(line.left(80).toStdString());
        EXPECT_FALSE(line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')));
        // The limit counts octets, so the line is measured as UTF-8 and not by its number of
        // characters.
        EXPECT_LE(line.toUtf8().size(), 998);
        EXPECT_FALSE(line.startsWith(QLatin1String("X-Injected"), Qt::CaseInsensitive));
        EXPECT_FALSE(line.startsWith(QLatin1String("Bcc"), Qt::CaseInsensitive));
        // A line that begins with a blank or a tab continues the header above it. It leaves inTo
        // as it was, so the folded parts of To are collected and those of other headers are not.
        const bool continuation = line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
        if (!continuation)
            inTo = line.startsWith(QLatin1String("To:"));
        if (inTo)
            to += continuation ? line : line.mid(3);
    }
    // Unfolded, the To header names every recipient.
    QString unfolded = to.simplified();
    for (const QString &r : std::as_const(many))
        EXPECT_TRUE(unfolded.contains(r)) << r.toStdString();
    EXPECT_FALSE(message.mid(blank + 1).contains(QStringLiteral("body text")));
}

// A character set that is not a short token is refused for UTF-8: quotes or
// a line break in it would end the parameter or the header line.
TEST(EmailThreadTest, ACharacterSetThatIsNoTokenIsRefused)
{
    // The three texts break out in different ways: by a line break into a new header, by a closing
    // quote into a second parameter, and by blanks, which a token may not hold.
    for (const char *charset : {"\"iso-8859-1\r\nBcc: victim@example.net\"", "latin1\"; name=\"x.exe", "iso 8859 1"}) {
        SCOPED_TRACE(charset);
        DeliverySmtpClient client;
        client.HdrFrom = QStringLiteral("ann@origin.test");
        client.HdrTo = QStringLiteral("bob@example.test");
        client.CharSet = QString::fromLatin1(charset);
        client.SetContentType(smtpPlainText);
        const QStringList message = client.ComposeMessage();
        const int blank = int(message.indexOf(QString()));
        ASSERT_GT(blank, 0);
        const QStringList header = message.mid(0, blank);
        // A whole element of the list is compared, so nothing may trail behind the charset. The
        // message is still composed: a bad character set costs the choice of charset, not the
        // delivery.
        EXPECT_TRUE(header.contains(QStringLiteral("Content-Type: text/plain; charset=\"utf-8\""))) << header.join(QLatin1Char('|')).toStdString();
        for (const QString &line : header)
            EXPECT_FALSE(line.startsWith(QLatin1String("Bcc"), Qt::CaseInsensitive)) << line.toStdString();
    }
}
