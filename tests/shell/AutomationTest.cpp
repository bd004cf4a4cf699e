#include "SendTestSupport.h"
#include "DataModuleFixture.h"
#include "DnsTestServer.h"
#include "FixedClock.h"
#include "LoopbackExchanger.h"
#include "data/AttachmentSets.h"
#include "data/MessageRecords.h"
#include "mail/SendingModule.h"
#include "mail/SendingTexts.h"
#include "maildelivery/DeliveryRun.h"
#include "messages/MessageWorkflows.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/MessageThreading.h"
#include "platform/MimeMessage.h"
#include "platform/IniFile.h"
#include "platform/SmtpClient.h"
#include "platform/Table.h"
#include "records/Profiles.h"
#include "respond/ForwardRecipients.h"
#include "respond/RecipientLists.h"
#include "settings/LiveSettings.h"
#include "shell/MessageCommands.h"
#include "shell/AutomationTimers.h"
#include "shell/SendingRun.h"
#include "ScopedService.h"
#include "SendmailPlace.h"
#include "TestAutomationHost.h"
#include "TestUtil.h"

#include <QProcess>
#include <algorithm>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QCoreApplication>
#include <cstdio>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

// The send state files sent records as the program does.
static void FileSent(Table &Outbox) { MarkOutboxMessageAsSent(&Outbox); }

namespace {

// The main window as the automation sees it: records what it is asked.
class TestHost : public TestAutomationHost {
public:
    int cancelAtPosition = -1;
    QList<QPair<int, int>> progress;   // position, total
    QStringList progressTexts;

    bool ShowCancellableProgress(const QString &Caption, const QString &Text, int Position, int Total, int,
                                 bool) override
    {
        EXPECT_EQ(Caption, QStringLiteral("Sending Messages"));
        progress << qMakePair(Position, Total);
        progressTexts << Text;
        return Position != cancelAtPosition;
    }
    void BackUpDatabase(bool ShowDone, bool ShowErrors) override
    {
        EXPECT_FALSE(ShowDone);
        EXPECT_TRUE(ShowErrors);
        ++backUps;
    }

    // The timer starts after the last "disable".
    QStringList ArmedSinceLastDisable() const
    {
        QStringList armed;
        for (const QString &e : events) {
            if (e == QLatin1String("disable"))
                armed.clear();
            else if (e.startsWith(QLatin1String("retrieve ")) || e.startsWith(QLatin1String("send ")))
                armed << e;
        }
        return armed;
    }
};

// A retrieval window that records how it was driven.
struct RecordedWindow : IRetrievalWindow {
    QStringList *calls;
    explicit RecordedWindow(QStringList *c) : calls(c) {}
    void SetRetrieveInbox(bool v) override { *calls << QStringLiteral("inbox %1").arg(v); }
    void LengthenStartTimer(int ms) override { *calls << QStringLiteral("lengthen %1").arg(ms); }
    void SetStartOnShow(bool v) override { *calls << QStringLiteral("startOnShow %1").arg(v); }
    void Start() override { *calls << QStringLiteral("start"); }
    void ShowModal() override { *calls << QStringLiteral("modal"); }
};

// A peer of each sending road, each failing the recipients given and
// taking the others: an SMTP server, mail exchangers for ok.test and for
// fail.test with the DNS server that names them, and a sendmail that keeps
// every message it is given. A failure is a refusal for good (a 550 reply)
// or a deferral (a 451 reply; sendmail's exit code 75, "try again later").
struct RoadPeers {
    RoadPeers(const QStringList &failing, bool forGood)
        : smtp(SmtpScript(failing, forGood)),
          okExchanger(QHostAddress(QStringLiteral("127.0.0.1")), 0, "250 2.1.5 ok"),
          failExchanger(QHostAddress(QStringLiteral("127.0.0.4")), okExchanger.Port(),
                        forGood ? "550 5.1.1 No such user here" : "451 4.7.1 Try again later"),
          dns([](const QByteArray &query) {
              const bool failed = QuestionOf(query).startsWith(DnsName("fail.test").chopped(1));
              return AnswerMx({{10, failed ? QByteArray("127.0.0.4") : QByteArray("127.0.0.1")}})(query);
          }),
          sendmail(QStringLiteral("f=$(mktemp '%1/message.XXXXXX')\n"
                                  "cat > \"$f\"\n"
                                  "if grep -qi '^To:.*@fail\\.test' \"$f\"; then echo 'try again later' >&2; exit 75; fi\n"
                                  "exit 0\n")
                       .arg(messages.path())
                       .toUtf8())
    {
    }
    static ScriptedSmtpServer::Script SmtpScript(const QStringList &failing, bool forGood)
    {
        ScriptedSmtpServer::Script script;
        (forGood ? script.refuseRecipients : script.deferRecipients) = failing;
        return script;
    }
    bool Ready() const { return smtp.Listening() && okExchanger.listening && failExchanger.listening; }
    // How often the peers were asked to take a message for the address.
    int Tries(const QString &address) const
    {
        int tries = int(okExchanger.rcpts.count(address) + failExchanger.rcpts.count(address));
        for (const QString &command : smtp.Commands())
            if (command.startsWith(QLatin1String("RCPT TO:")) && command.contains(QLatin1Char('<') + address + QLatin1Char('>')))
                ++tries;
        for (const QFileInfo &file : QDir(messages.path()).entryInfoList(QDir::Files)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(address.toUtf8()))
                ++tries;
        }
        return tries;
    }

    QTemporaryDir messages;   // what sendmail was given, a file a message
    ScriptedSmtpServer smtp;
    LoopbackExchanger okExchanger;
    LoopbackExchanger failExchanger;
    DnsTestServer dns;
    SendmailPlace sendmail;
};

// The roads a message can take, as the options choose them.
enum class Road { SmtpClient, BuiltInRelay, MailAccount, DirectDelivery, Sendmail };
const char *RoadName(Road road)
{
    switch (road) {
    case Road::SmtpClient: return "the SMTP client";
    case Road::BuiltInRelay: return "the built-in relay";
    case Road::MailAccount: return "the mail account's outgoing server";
    case Road::DirectDelivery: return "direct delivery";
    case Road::Sendmail: return "sendmail";
    }
    return "";
}

class AutomationTest : public DataModuleFixture {
protected:
    void BeforeOpen() override
    {
        Options() = LiveSettings();
        Options().SendMethod = smSMTP;
        Options().SMTPTimeOut = 60;
        Options().AlwaysShowSendingErrors = false;
        Options().CheckForInternetConnection = false;
    }
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
        automation = std::make_unique<AutomationTimers>(shell);
        automation->MakeRetrievalWindow = [this] {
            return std::unique_ptr<IRetrievalWindow>(new RecordedWindow(&windowCalls));
        };
    }
    void TearDown() override
    {
        automation.reset();
        FreeMailSendModule();
        SetDirectDeliveryPorts(QStringLiteral("53"), QStringLiteral("25"));
        dm->CloseDatabase();
        DataModuleFixture::TearDown();
    }

    void UseServer(int port)
    {
        Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                      port);
    }
    // Sends by the road, through its peer.
    void UseRoad(Road road, const RoadPeers &peers)
    {
        Options().AlwaysUseMultiThreadSMTPEngine = road == Road::BuiltInRelay;
        switch (road) {
        case Road::SmtpClient:
        case Road::BuiltInRelay:
            Options().SendMethod = smSMTP;
            UseServer(peers.smtp.Port());
            break;
        case Road::MailAccount:
            // The account's server files the copy in Sent itself.
            Options().SendMethod = smMailAccount;
            Options().ImapServer.Server = QStringLiteral("127.0.0.1");
            Options().ImapServer.ServerFilesSent = true;
            Options().OutlookDeleteMessageAfterSend = false;
            Options().ImapServer.Outgoing = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(),
                                                                   QString(), false, peers.smtp.Port());
            break;
        case Road::DirectDelivery: UseDirectDelivery(peers.dns.Port(), peers.okExchanger.Port()); break;
        case Road::Sendmail: Options().SendMethod = smLocalMailProgram; break;
        }
    }
    // Direct delivery, asking the DNS server on 127.0.0.1 at dnsPort and
    // connecting to the exchangers at smtpPort.
    void UseDirectDelivery(int dnsPort, int smtpPort)
    {
        Options().SendMethod = smDirect;
        Options().DNSHost = QStringLiteral("127.0.0.1");
        Options().SMTPServerThreadCount = 2;
        SetDirectDeliveryPorts(QString::number(dnsPort), QString::number(smtpPort));
    }

    // Runs AutomationChild.SendTheOutbox on this test's database in a
    // process of its own, with Env added to its environment, and kills it
    // (SIGKILL) as soon as KillWhen says so (never when it is empty). The
    // event loop runs meanwhile, so that loopback servers of this thread
    // answer the child. Returns what the child printed.
    QString RunSendingChild(const QMap<QString, QString> &Env, const std::function<bool()> &KillWhen)
    {
        const QString childTemp = dir.path() + QStringLiteral("/child-temp");
        EXPECT_TRUE(QDir().mkpath(childTemp));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VR_SEND_CHILD_FOLDER"), dbFolder());
        // A killed child cannot remove its own temporary folders: they go
        // inside this test's, which is removed with it.
        env.insert(QStringLiteral("TMPDIR"), childTemp);
        for (auto it = Env.constBegin(); it != Env.constEnd(); ++it)
            env.insert(it.key(), it.value());
        child.setProcessEnvironment(env);
        QEventLoop loop;
        QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (KillWhen && child.state() == QProcess::Running && KillWhen())
                child.kill();
        });
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=AutomationChild.SendTheOutbox")});
        poll.start(2);
        bound.start(120000);
        if (child.state() != QProcess::NotRunning)
            loop.exec();
        EXPECT_TRUE(bound.isActive()) << "the child did not end";
        if (child.state() != QProcess::NotRunning) {
            child.kill();
            child.waitForFinished(30000);
        }
        return QString::fromLocal8Bit(child.readAllStandardOutput());
    }

    // Ann's reply to "to" as the respond window queues it.
    static OutboxEntry AnnsReply(const QStringList &to, const OutgoingMessage &msg)
    {
        return {.To = to,
                .ResponseID = 7,
                .Profile = -1,
                .CopyAttachments = true,
                .Message = msg,
                .Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"))};
    }

    // Queues a message in the Outbox; its Index.
    qint64 Queue(const QStringList &to, const QString &subject, const QStringList &cc = QStringList(),
                 const QStringList &bcc = QStringList(), const QStringList &attachments = QStringList())
    {
        const OutgoingMessage msg = MakePlainOutgoingMessage(subject, QStringLiteral("Body of ") + subject, false);
        OutboxEntry reply = AnnsReply(to, msg);
        reply.Cc = cc;
        reply.Bcc = bcc;
        reply.Attachments = attachments;
        EXPECT_TRUE(AddMessageToOutbox(reply));
        // (a window showing the Outbox may have moved the cursor)
        return dm->DBVdr().LastAutoIncValue(QStringLiteral("Outbox"));
    }

    // The Outbox's current record, edited by the user and queued again.
    static bool Requeue(const QStringList &to, const OutgoingMessage &msg, const QStringList &cc = QStringList())
    {
        OutboxEntry reply = AnnsReply(to, msg);
        reply.Cc = cc;
        reply.NewRecord = false;
        return AddMessageToOutbox(reply);
    }

    struct OutboxRow {
        int status;
        QString lastError;
        int attempts;
    };
    OutboxRow Row(qint64 key)
    {
        Table *t = dm->tblOutbox;
        EXPECT_TRUE(t->GotoKey(key));
        return {t->FieldByName(QStringLiteral("Status")).AsInteger(),
                t->FieldByName(QStringLiteral("LastError")).AsString(),
                t->FieldByName(QStringLiteral("SendAttempts")).AsInteger()};
    }
    QStringList HistorySubjects(int code)
    {
        QStringList subjects;
        Table *t = dm->tblHistory;
        t->Refresh();
        for (t->First(); !t->Eof(); t->Next())
            if (t->FieldByName(QStringLiteral("HistoryCode")).AsInteger() == code)
                subjects << t->FieldByName(QStringLiteral("Subject")).AsString();
        return subjects;
    }
    // A field of the Outbox record, as stored.
    QVariant OutboxField(qint64 key, const QString &field)
    {
        return dm->DBVdr().SelectValue(QStringLiteral("SELECT \"%1\" FROM Outbox WHERE \"Index\" = ?").arg(field), {key});
    }
    static QString MessageId(const SmtpSink::Received &received)
    {
        return ParseMessage(received.data).headers.value(QStringLiteral("message-id"));
    }
    QStringList ReceivedSubjects(const SmtpSink &sink)
    {
        QStringList subjects;
        for (const auto &r : sink.Messages())
            subjects << ParseMessage(r.data).subject;
        return subjects;
    }

    void CrashWhileFiling(bool sentListSurvives);

    TestHost shell;
    std::unique_ptr<AutomationTimers> automation;
    QStringList windowCalls;
};

#define START_SINK(sink, config)                                                                                      \
    SmtpSink sink;                                                                                                     \
    if (!sink.Start(config))                                                                                           \
        GTEST_SKIP() << sink.Error().toStdString();

// A "Sending Error" window that records what it shows.
class RecordedSendErrorWindow : public ISendErrorWindow {
public:
    QStringList shown;
    QStringList headings;   // as shown: "Send Error!" for the window's own
    bool keepShowing = true;
    Answer Show(const QString &Text, bool, const QString &Heading) override
    {
        shown << Text;
        headings << (Heading.isEmpty() ? QStringLiteral("Send Error!") : Heading);
        Answer a;
        a.ShowErrors = keepShowing;
        return a;
    }
};

// ---- the sending run ------------------------------------------------------------

TEST_F(AutomationTest, SentRecordsMoveToHistoryAndAFailedOneKeepsItsError)
{
    SmtpSink::Config config;
    config.refuse << QStringLiteral("nobody@example.org");
    START_SINK(sink, config);
    UseServer(sink.Port());
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("First"));
    const qint64 second = Queue({QStringLiteral("carol@example.org"), QStringLiteral("nobody@example.org")},
                                QStringLiteral("Second"));
    Queue({QStringLiteral("dave@example.org")}, QStringLiteral("Third"));

    automation->SendAutomatedMessages(true);

    EXPECT_EQ(ReceivedSubjects(sink), (QStringList{QStringLiteral("First"), QStringLiteral("Third")}));
    EXPECT_EQ(HistorySubjects(4), (QStringList{QStringLiteral("First"), QStringLiteral("Third")}));
    ASSERT_EQ(dm->tblOutbox->RecordCount(), 1);
    const OutboxRow row = Row(second);
    EXPECT_EQ(row.status, 9);
    EXPECT_EQ(row.attempts, 1);
    // The refused recipient is named although the other one was accepted.
    EXPECT_TRUE(row.lastError.contains(QLatin1String("nobody@example.org (550"))) << row.lastError.toStdString();
    EXPECT_EQ(shell.progress, (QList<QPair<int, int>>{{0, 3}, {1, 3}, {2, 3}}));
    EXPECT_EQ(shell.progressTexts.value(0), QStringLiteral("Sending to bob@example.org"));
    EXPECT_EQ(shell.hides, 1);
    EXPECT_TRUE(theSendingModule->PauseAllowed);
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] SEND OK")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[SEND LOG] SEND FAILURE: The SMTP server 127.0.0.1:")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[SendAutomatedMessages] End")));
    // Re-armed: the failed record, refused for good, waits until it is
    // edited; the timer only looks again a minute later, not at once.
    EXPECT_EQ(shell.ArmedSinceLastDisable(), QStringList{QStringLiteral("send 60000")});
    EXPECT_TRUE(row.lastError.endsWith(
        QStringLiteral(" (not tried again until the message is edited or queued anew, or the sending settings are changed)")));
    // The run was the user's: the failure is told, not only marked.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("1 message could not be sent:\r\n\r\nSending to carol@example.org, "
                                         "nobody@example.org failed with the error: ") +
                          row.lastError});
    EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Warning);
}

// A queued reply reaches the customer threaded with the question: the
// Outbox record's threading goes on the wire, folded, and stays with the
// History record of the sent message.
TEST_F(AutomationTest, AQueuedReplyGoesOutThreadedWithItsOriginal)
{
    START_SINK(sink, SmtpSink::Config());
    UseServer(sink.Port());
    OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("RE: Prices"), QStringLiteral("They are attached."), false);
    msg.Threading = ThreadOfThreeMessages();
    ASSERT_TRUE(AddMessageToOutbox({.To = {QStringLiteral("bob@example.org")},
                                    .ResponseID = 7,
                                    .Profile = -1,
                                    .CopyAttachments = true,
                                    .Message = msg,
                                    .Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QString())}));
    automation->SendAutomatedMessages(false);

    ASSERT_EQ(sink.Messages().size(), 1);
    const WireThreading wire = ThreadingOnTheWire(sink.Messages()[0].data);
    EXPECT_EQ(wire.inReplyTo, msg.Threading.InReplyTo);
    EXPECT_EQ(wire.references, msg.Threading.References.join(QLatin1Char(' ')));
    EXPECT_GE(wire.referenceLines, 2);
    EXPECT_LE(wire.longestHeaderLine, 78);
    ASSERT_EQ(HistorySubjects(4), QStringList{QStringLiteral("RE: Prices")});
    EXPECT_EQ(dm->DBVdr()
                  .SelectValue(QStringLiteral("SELECT Header FROM History WHERE HistoryCode=4"), {}, QVariant())
                  .toString(),
              ThreadingHeaderText(msg.Threading));
}

TEST_F(AutomationTest, OneConnectionCarriesTheRun)
{
    START_SINK(sink, SmtpSink::Config());
    UseServer(sink.Port());
    for (int i = 0; i < 4; ++i)
        Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Message %1").arg(i));
    automation->SendAutomatedMessages(false);
    const auto received = sink.Messages();
    ASSERT_EQ(received.size(), 4);
    for (const auto &r : received)
        EXPECT_EQ(r.peerPort, received[0].peerPort);
    EXPECT_FALSE(theSendingModule->SMTP->Connected());   // closed at the end of the run
    EXPECT_EQ(dm->tblOutbox->RecordCount(), 0);
}

TEST_F(AutomationTest, CopyRecipientsGetOneCopyEachAndTheAlwaysCopyAddressIsAdded)
{
    START_SINK(sink, SmtpSink::Config());
    UseServer(sink.Port());
    Options().CCMessagesAddress = MakeSmtpAddress(QStringLiteral("archive@example.com"), QStringLiteral("Archive"));
    Options().CCMessagesField = 2;
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Copies"), {QStringLiteral("carol@example.org")},
          {QStringLiteral("dave@example.org")});
    automation->SendAutomatedMessages(false);

    const auto received = sink.Messages();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].rcptTos,
              (QStringList{QStringLiteral("bob@example.org"), QStringLiteral("carol@example.org"),
                           QStringLiteral("dave@example.org"), QStringLiteral("archive@example.com")}));
    const ParsedMessage m = ParseMessage(received[0].data);
    EXPECT_EQ(m.cc, QStringLiteral("carol@example.org"));
    EXPECT_FALSE(m.headerNames.contains(QStringLiteral("Bcc")));
}

TEST_F(AutomationTest, ARecordThatCannotLeaveTheOutboxIsNeverSentTwice)
{
    START_SINK(sink, SmtpSink::Config());
    UseServer(sink.Port());
    const qint64 stuck = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Stuck"));
    Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Next"));
    // Deleting the first record from the Outbox fails.
    Table *outbox = dm->tblOutbox;
    const auto previous = outbox->BeforeDelete;
    outbox->BeforeDelete = [stuck, previous](Table &t) {
        if (t.CurrentKey() == stuck)
            throw EDatabaseError(QStringLiteral("The record is locked"));
        if (previous)
            previous(t);
    };

    // The failed delete shows its error box once, in the middle of the run;
    // the user closes it and the run goes on with the next record.
    prompter.answer(mrOK);
    automation->SendAutomatedMessages(false);
    outbox->BeforeDelete = previous;

    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].text,
              QStringLiteral("An error was encountered removing a message from your Outbox: The record is locked"));
    EXPECT_EQ(prompter.calls()[0].kind, MsgKind::Error);
    EXPECT_EQ(prompter.calls()[0].buttons, MsgButtons(mbOK));
    EXPECT_EQ(prompter.pendingAnswers(), 0);
    EXPECT_EQ(ReceivedSubjects(sink), (QStringList{QStringLiteral("Stuck"), QStringLiteral("Next")}));
    ASSERT_EQ(outbox->RecordCount(), 1);
    const OutboxRow row = Row(stuck);
    EXPECT_EQ(row.lastError, QStringLiteral("The message was sent, but it could not be moved to the History.  It "
                                            "will not be sent again: delete it, or edit it to send it once more."));
    EXPECT_EQ(row.attempts, 0);
    EXPECT_TRUE(HistorySubjects(4).contains(QStringLiteral("Next")));
}

TEST_F(AutomationTest, ARecordThatCannotLeaveTheOutboxIsHeldBackUntilTheUserEditsIt)
{
    START_SINK(sink, SmtpSink::Config());
    UseServer(sink.Port());
    FixedClock clock(2024, 3, 5, 14, 7, 9);
    const qint64 stuck = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Stuck"));
    Table *outbox = dm->tblOutbox;
    const auto previous = outbox->BeforeDelete;
    outbox->BeforeDelete = [stuck, previous](Table &t) {
        if (t.CurrentKey() == stuck)
            throw EDatabaseError(QStringLiteral("The record is locked"));
        if (previous)
            previous(t);
    };
    prompter.answer(mrOK);
    automation->SendAutomatedMessages(false);
    outbox->BeforeDelete = previous;

    // The message went out; the record is in the Outbox only, never in both.
    EXPECT_EQ(ReceivedSubjects(sink), QStringList{QStringLiteral("Stuck")});
    EXPECT_EQ(outbox->RecordCount(), 1);
    EXPECT_TRUE(HistorySubjects(4).isEmpty());
    const int boxes = prompter.calls().size();
    ASSERT_EQ(boxes, 1);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("An error was encountered removing a message from "
                                                              "your Outbox: The record is locked")});
    EXPECT_EQ(prompter.pendingAnswers(), 0);

    // Later runs, after a restart too, leave it alone and say nothing more.
    automation->SendAutomatedMessages(false);
    FreeMailSendModule();
    dm->CloseDatabase();
    dm->OpenDatabase(dbFolder(), false);
    ASSERT_TRUE(dm->DatabaseOpen());
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(sink.Messages().size(), 1);
    EXPECT_EQ(prompter.calls().size(), boxes);
    EXPECT_TRUE(Row(stuck).lastError.contains(QLatin1String("It will not be sent again")));

    // Once the user edits it, it is queued anew and goes out as a new message.
    clock.advanceSeconds(60);
    ASSERT_TRUE(dm->tblOutbox->GotoKey(stuck));
    const OutgoingMessage edited = MakePlainOutgoingMessage(QStringLiteral("Stuck, edited"), QStringLiteral("New body"), false);
    ASSERT_TRUE(Requeue({QStringLiteral("bob@example.org")}, edited));
    automation->SendAutomatedMessages(false);
    ASSERT_EQ(ReceivedSubjects(sink), (QStringList{QStringLiteral("Stuck"), QStringLiteral("Stuck, edited")}));
    EXPECT_NE(MessageId(sink.Messages()[0]), MessageId(sink.Messages()[1]));
    EXPECT_EQ(dm->tblOutbox->RecordCount(), 0);
    EXPECT_EQ(HistorySubjects(4), QStringList{QStringLiteral("Stuck, edited")});
}

TEST_F(AutomationTest, ASentRecordTheHistoryCannotTakeStaysInTheOutboxHeldBack)
{
    START_SINK(sink, SmtpSink::Config());
    UseServer(sink.Port());
    const qint64 unfiled = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Unfiled"));
    Table *history = dm->tblHistory;
    const auto previous = history->BeforePost;
    history->BeforePost = [previous](Table &t) {
        if (t.FieldByName(QStringLiteral("Subject")).AsString() == QLatin1String("Unfiled"))
            throw EDatabaseError(QStringLiteral("The disk is full"));
        if (previous)
            previous(t);
    };
    automation->SendAutomatedMessages(false);
    automation->SendAutomatedMessages(false);
    history->BeforePost = previous;

    // Sent once, and the record is kept, not lost between the two tables.
    EXPECT_EQ(ReceivedSubjects(sink), QStringList{QStringLiteral("Unfiled")});
    EXPECT_TRUE(HistorySubjects(4).isEmpty());
    ASSERT_EQ(dm->tblOutbox->RecordCount(), 1);
    EXPECT_TRUE(Row(unfiled).lastError.contains(QLatin1String("It will not be sent again")));
}

// The files at the moment a run files its sent records, taken as a crash
// there leaves them (the sent list only when it survives), and the program
// started again from them.
void AutomationTest::CrashWhileFiling(bool sentListSurvives)
{
    const QString folder = dbFolder();
    const QString image = dir.path() + QStringLiteral("/image/");
    ASSERT_TRUE(QDir().mkpath(image));
    Table *outbox = dm->tblOutbox;
    const auto previous = outbox->BeforeDelete;
    bool taken = false;
    outbox->BeforeDelete = [&, previous](Table &table) {
        if (!taken) {
            for (const QString &name : QDir(folder).entryList(QDir::Files))
                if (name.startsWith(QLatin1String("vdr_data.db")) || name == OutboxSendState::FileName ||
                    (sentListSurvives && name == OutboxSendState::SentListFileName))
                    taken = QFile::copy(folder + name, image + name);
        }
        if (previous)
            previous(table);
    };
    automation->SendAutomatedMessages(false);
    outbox->BeforeDelete = previous;
    ASSERT_TRUE(taken);
    EXPECT_EQ(QFileInfo::exists(image + OutboxSendState::SentListFileName), sentListSurvives);

    FreeMailSendModule();
    dm->CloseDatabase();
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        if (name.startsWith(QLatin1String("vdr_data.db")) || name.startsWith(QLatin1String("vdr_se"))) {
            ASSERT_TRUE(QFile::remove(folder + name));
        }
    for (const QString &name : QDir(image).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(image + name, folder + name));
    dm->OpenDatabase(folder, false);
    ASSERT_TRUE(dm->DatabaseOpen());
    dm->tblOutbox->Refresh();
    // The commit that files them never happened.
    EXPECT_EQ(dm->tblOutbox->RecordCount(), 2);
    EXPECT_TRUE(HistorySubjects(4).isEmpty());
}

// Killed after the server accepted both messages and before their commit:
// the sent list tells the next run, which files them and sends nothing twice.
TEST_F(AutomationTest, AKilledRunsSentMessagesAreFiledByTheNextRunWithoutSendingThemAgain)
{
    START_SINK(sink, SmtpSink::Config());
    UseServer(sink.Port());
    Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Earlier"));
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Crash"));
    CrashWhileFiling(true);
    if (HasFatalFailure())
        return;

    automation->SendAutomatedMessages(false);
    EXPECT_EQ(ReceivedSubjects(sink), (QStringList{QStringLiteral("Earlier"), QStringLiteral("Crash")}));
    EXPECT_EQ(dm->tblOutbox->RecordCount(), 0);
    EXPECT_EQ(HistorySubjects(4), (QStringList{QStringLiteral("Earlier"), QStringLiteral("Crash")}));
    EXPECT_FALSE(QFileInfo::exists(dbFolder() + OutboxSendState::SentListFileName));
}

// When the sent list is lost as well (the power failed before the system
// wrote it), the messages go out again, each under its first Message-ID, so
// that receivers know the copy, and each ends in the History once.
TEST_F(AutomationTest, WithoutTheSentListACrashResendsUnderTheSameMessageIds)
{
    START_SINK(sink, SmtpSink::Config());
    UseServer(sink.Port());
    Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Earlier"));
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Crash"));
    CrashWhileFiling(false);
    if (HasFatalFailure())
        return;

    automation->SendAutomatedMessages(false);
    const auto received = sink.Messages();
    ASSERT_EQ(ReceivedSubjects(sink), (QStringList{QStringLiteral("Earlier"), QStringLiteral("Crash"),
                                                   QStringLiteral("Earlier"), QStringLiteral("Crash")}));
    EXPECT_EQ(MessageId(received[0]), MessageId(received[2]));
    EXPECT_EQ(MessageId(received[1]), MessageId(received[3]));
    EXPECT_NE(MessageId(received[0]), MessageId(received[1]));
    EXPECT_TRUE(MessageId(received[1]).endsWith(QLatin1String("@example.com>")))
        << MessageId(received[1]).toStdString();
    EXPECT_EQ(dm->tblOutbox->RecordCount(), 0);
    EXPECT_EQ(HistorySubjects(4), (QStringList{QStringLiteral("Earlier"), QStringLiteral("Crash")}));
}

// What the next run makes of each line a run left in the sent list.
TEST_F(AutomationTest, TheNextRunFinishesWhatTheSentListHolds)
{
    FixedClock clock(2024, 3, 5, 14, 7, 9);
    const qint64 accepted = Queue({QStringLiteral("a@example.org")}, QStringLiteral("Accepted"));
    const qint64 inFlight = Queue({QStringLiteral("b@example.org")}, QStringLiteral("In flight"));
    const qint64 failed = Queue({QStringLiteral("c@example.org")}, QStringLiteral("Failed"));
    const qint64 requeued = Queue({QStringLiteral("d@example.org")}, QStringLiteral("Queued anew"));
    const qint64 cut = Queue({QStringLiteral("e@example.org")}, QStringLiteral("Cut short"));
    const QByteArray date = QByteArray::number(dm->tblOutbox->FieldByName(QStringLiteral("Date")).AsDateTime(), 'g', 17);
    auto line = [&](char kind, qint64 key, const QByteArray &queueDate) {
        return QByteArray(1, kind) + '\t' + QByteArray::number(key) + '\t' + queueDate + '\n';
    };
    QFile list(dbFolder() + OutboxSendState::SentListFileName);
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write(line('S', accepted, date) + line('D', accepted, date) + line('S', inFlight, date) +
               line('S', failed, date) + line('F', failed, date) + line('S', requeued, date) +
               line('D', requeued, date + "1") + "garbage\n\tno kind\n" + line('S', cut, date).left(6));
    list.close();

    OutboxSendState state(*dm->tblOutbox, FileSent);
    // Accepted by the server: filed as sent, nothing sent.
    EXPECT_EQ(HistorySubjects(4), QStringList{QStringLiteral("Accepted")});
    EXPECT_FALSE(dm->tblOutbox->GotoKey(accepted));
    // Sending, without an outcome: marked as a crash during the send leaves it.
    const OutboxRow flight = Row(inFlight);
    EXPECT_EQ(flight.status, 9);
    EXPECT_EQ(flight.lastError, QStringLiteral("Unknown error encountered"));
    EXPECT_EQ(flight.attempts, 0);
    // A known outcome, another queue date, a line cut short: left alone.
    for (const qint64 key : {failed, requeued, cut})
        EXPECT_EQ(Row(key).status, 0) << key;
    EXPECT_EQ(dm->tblOutbox->RecordCount(), 4);
    EXPECT_FALSE(QFileInfo::exists(list.fileName()));
}

// A sending run in a process of its own, for the test below: sends the
// Outbox of the folder named in the environment. Skipped in a normal run.
class AutomationChild : public AutomationTest {
protected:
    void OpenModule() override
    {
        const QString folder = qEnvironmentVariable("VR_SEND_CHILD_FOLDER");
        dm->OpenDatabase(folder.isEmpty() ? dbFolder() : folder, false);
    }
};

TEST_F(AutomationChild, SendTheOutbox)
{
    if (qEnvironmentVariableIsEmpty("VR_SEND_CHILD_FOLDER"))
        GTEST_SKIP() << "only run by the killed-run tests";
    if (qEnvironmentVariableIsSet("VR_SEND_CHILD_DNS_PORT"))
        UseDirectDelivery(qEnvironmentVariableIntValue("VR_SEND_CHILD_DNS_PORT"),
                          qEnvironmentVariableIntValue("VR_SEND_CHILD_PORT"));
    else
        UseServer(qEnvironmentVariableIntValue("VR_SEND_CHILD_PORT"));
    automation->SendAutomatedMessages(false);
    std::printf("CHILD-LEFT=%d\n", dm->tblOutbox->RecordCount());
    std::fflush(stdout);
}

// Runs killed (SIGKILL) at moments spread over the sending, then a run that
// finishes: every message reaches the server and the History once; a copy
// is sent again only when a kill fell between the server's acceptance and
// its note in the sent list, and then under the same Message-ID.
TEST_F(AutomationTest, RunsKilledAtAnyMomentLoseNothingAndFileEachMessageOnce)
{
    START_SINK(sink, SmtpSink::Config());
    QStringList subjects;
    for (int i = 0; i < 40; ++i) {
        subjects << QStringLiteral("Reply %1").arg(i);
        Queue({QStringLiteral("customer%1@example.org").arg(i)}, subjects.last());
    }
    FreeMailSendModule();
    dm->CloseDatabase();

    auto run = [&](int killAfter) {
        const std::function<bool()> killWhen = [&] { return sink.Messages().size() >= killAfter; };
        return RunSendingChild({{QStringLiteral("VR_SEND_CHILD_PORT"), QString::number(sink.Port())}},
                               killAfter > 0 ? killWhen : std::function<bool()>());
    };
    const QList<int> kills = {3, 9, 16, 24, 31};
    for (const int after : kills)
        run(after);
    EXPECT_TRUE(run(0).contains(QLatin1String("CHILD-LEFT=0")));

    dm->OpenDatabase(dbFolder(), false);
    ASSERT_TRUE(dm->DatabaseOpen());
    EXPECT_EQ(dm->tblOutbox->RecordCount(), 0);
    QStringList filed = HistorySubjects(4);
    filed.sort();
    QStringList expected = subjects;
    expected.sort();
    EXPECT_EQ(filed, expected);
    QMap<QString, QString> idOf;
    int copies = 0;
    for (const auto &r : sink.Messages()) {
        const QString subject = ParseMessage(r.data).subject;
        if (idOf.contains(subject)) {
            ++copies;
            EXPECT_EQ(MessageId(r), idOf.value(subject)) << subject.toStdString();
        }
        idOf.insert(subject, MessageId(r));
    }
    EXPECT_EQ(idOf.size(), subjects.size());
    EXPECT_LE(copies, kills.size());
}

// Direct delivery of one reply to six recipients: one exchanger defers
// (451) and one domain's exchanger is down. A try serves the others and
// notes them with the record at once; the next try, after a kill (SIGKILL)
// of the first run and a restart, goes only to the two still owed, and so
// on until the last is served. Every recipient gets the message once.
TEST_F(AutomationTest, DirectDeliveryServesEachRecipientOnceAcrossTriesAndAKill)
{
    LoopbackExchanger good(QHostAddress(QStringLiteral("127.0.0.1")), 0, "250 2.1.5 ok");
    ASSERT_TRUE(good.listening);
    const quint16 port = good.Port();
    LoopbackExchanger deferring(QHostAddress(QStringLiteral("127.0.0.4")), port, "451 4.7.1 Greylisted, try again later");
    LoopbackExchanger stalling(QHostAddress(QStringLiteral("127.0.0.5")), port, "250 2.1.5 ok");
    ASSERT_TRUE(deferring.listening && stalling.listening);
    stalling.silent = true;
    // dead.test's exchanger, 127.0.0.3, listens only at the end.
    DnsTestServer dns([](const QByteArray &query) {
        const QByteArray question = QuestionOf(query);
        const auto is = [&question](const char *domain) { return question.startsWith(DnsName(domain).chopped(1)); };
        QByteArray mx = "127.0.0.1";
        if (is("defer.test"))
            mx = "127.0.0.4";
        else if (is("dead.test"))
            mx = "127.0.0.3";
        else if (is("stall.test"))
            mx = "127.0.0.5";
        return AnswerMx({{10, mx}})(query);
    });
    const QStringList served{QStringLiteral("r1@a.test"), QStringLiteral("r2@a.test"), QStringLiteral("r3@a.test"),
                             QStringLiteral("r4@a.test")};
    const qint64 reply = Queue({QStringLiteral("r1@a.test"), QStringLiteral("Rob <r2@a.test>"),
                                QStringLiteral("later@defer.test")},
                               QStringLiteral("Reply"), {QStringLiteral("r3@a.test"), QStringLiteral("gone@dead.test")},
                               {QStringLiteral("r4@a.test")});
    const qint64 stalled = Queue({QStringLiteral("someone@stall.test")}, QStringLiteral("Stalled"));
    FreeMailSendModule();
    dm->CloseDatabase();

    // The first try in a process of its own, killed while it waits on the
    // next record: the reply's try is over, the run is not.
    RunSendingChild({{QStringLiteral("VR_SEND_CHILD_PORT"), QString::number(port)},
                     {QStringLiteral("VR_SEND_CHILD_DNS_PORT"), QString::number(dns.Port())}},
                    [&] { return stalling.connections > 0; });
    QStringList got = good.delivered;
    got.sort();
    ASSERT_EQ(got, served);
    EXPECT_EQ(deferring.rcpts, QStringList{QStringLiteral("later@defer.test")});

    dm->OpenDatabase(dbFolder(), false);
    ASSERT_TRUE(dm->DatabaseOpen());
    ASSERT_TRUE(dm->tblOutbox->GotoKey(stalled));
    dm->tblOutbox->Delete();
    UseDirectDelivery(dns.Port(), port);

    // The next try goes to the two still owed, and says why they still are.
    automation->SendAutomatedMessages(false);
    got = good.delivered;
    got.sort();
    EXPECT_EQ(got, served);
    EXPECT_EQ(deferring.rcpts, (QStringList{QStringLiteral("later@defer.test"), QStringLiteral("later@defer.test")}));
    OutboxRow row = Row(reply);
    EXPECT_EQ(row.status, 9);
    // Two owed: each named beside its own reason.
    for (const QString &owed :
         {QStringLiteral("later@defer.test (451 4.7.1 Greylisted, try again later; mail server 127.0.0.4)"),
          QStringLiteral("gone@dead.test (Connection attempt was forcefully rejected; mail server 127.0.0.3)")})
        EXPECT_TRUE(row.lastError.contains(owed)) << row.lastError.toStdString();
    EXPECT_FALSE(row.lastError.contains(QLatin1String("a.test (")));

    // The exchanger takes it now: the deferred recipient gets it, the one
    // at the dead domain is still owed.
    deferring.rcptReply = "250 2.1.5 ok";
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(deferring.delivered, QStringList{QStringLiteral("later@defer.test")});
    EXPECT_EQ(good.delivered.size(), served.size());
    // One owed: the reason alone (the run names him beside it).
    EXPECT_TRUE(Row(reply).lastError.startsWith(QStringLiteral("Connection attempt was forcefully rejected; mail server "
                                                               "127.0.0.3. Already delivered to: ")))
        << Row(reply).lastError.toStdString();

    // The dead domain's exchanger is up: the last recipient gets it, and the
    // reply, delivered in full, leaves the Outbox for the History.
    LoopbackExchanger revived(QHostAddress(QStringLiteral("127.0.0.3")), port, "250 2.1.5 ok");
    ASSERT_TRUE(revived.listening);
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(revived.delivered, QStringList{QStringLiteral("gone@dead.test")});
    EXPECT_EQ(deferring.delivered.size(), 1);
    EXPECT_EQ(good.delivered.size(), served.size());
    EXPECT_FALSE(dm->tblOutbox->GotoKey(reply));
    EXPECT_EQ(HistorySubjects(4), QStringList{QStringLiteral("Reply")});
}

// The addresses a scripted SMTP server took a message for: the RCPTs of each
// transaction that reached DATA, less the ones it refused.
static QStringList AcceptedBy(const ScriptedSmtpServer &server, const QStringList &refused)
{
    QStringList accepted, pending;
    for (const QString &command : server.Commands()) {
        const QString verb = command.section(QLatin1Char(' '), 0, 0).toUpper();
        if (verb == QLatin1String("MAIL") || verb == QLatin1String("RSET")) {
            pending.clear();
        } else if (verb == QLatin1String("RCPT")) {
            const QString address = command.section(QLatin1Char('<'), 1).section(QLatin1Char('>'), 0, 0);
            if (!refused.contains(address, Qt::CaseInsensitive))
                pending << address.toLower();
        } else if (verb == QLatin1String("DATA")) {
            accepted += pending;
            pending.clear();
        }
    }
    return accepted;
}

// A reply to two recipients, one of whom the mail server refuses (550): by
// direct delivery and the built-in relay the other gets it, and the Outbox
// says so. The user corrects the refused address and queues the reply
// again: the one who has it is named and asked about; unless the user wants
// it sent to him again, he does not get it twice, and the copy for the
// corrected address carries the Message-ID of his. The SMTP client sends
// such a reply to all or none: nobody had it, and the re-queue asks nothing.
TEST_F(AutomationTest, AReplyPartlyDeliveredThenCorrectedReachesOnlyThoseStillOwed)
{
    const QString more3 = QStringLiteral("more3@ok.test");
    const QString refuse5 = QStringLiteral("refuse5@fail.test");
    const QString fixed5 = QStringLiteral("fixed5@ok.test");
    const struct {
        Road road;
        ModalResult answer;   // to the question at the re-queue (mrNone: none is asked)
        int more3Copies;
    } cases[] = {
        {Road::DirectDelivery, mrNo, 1},
        {Road::DirectDelivery, mrYes, 2},
        {Road::BuiltInRelay, mrNo, 1},
        {Road::BuiltInRelay, mrYes, 2},
        {Road::SmtpClient, mrNone, 1},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(RoadName(c.road));
        SCOPED_TRACE(c.answer == mrYes ? "sent to him again" : "not sent to him again");
        const QString subject = QStringLiteral("Reply %1").arg(++n);
        RoadPeers peers({refuse5}, true);
        ASSERT_TRUE(peers.Ready());
        UseRoad(c.road, peers);
        FixedClock clock(2024, 3, 5, 9, 0, 0);
        const qint64 key = Queue({QStringLiteral("More Three <more3@ok.test>")}, subject, {refuse5});
        automation->SendAutomatedMessages(false);
        const QString error = Row(key).lastError;
        EXPECT_TRUE(error.startsWith(QStringLiteral("550 5.1.1 No such user")) || c.road == Road::SmtpClient)
            << error.toStdString();
        EXPECT_EQ(error.contains(QStringLiteral(". Already delivered to: more3@ok.test, who will not receive it twice (not "
                                                "tried again until the message is edited or queued anew, or the sending settings are changed)")),
                  c.road != Road::SmtpClient)
            << error.toStdString();

        // Edited from the Outbox as the respond window does it: the refused
        // address corrected, the other written in other letter case.
        clock.advanceSeconds(5);
        prompter.clear();
        ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
        const QStringList to{QStringLiteral("More Three <MORE3@ok.test>")};
        const QStringList cc{fixed5};
        OutboxRequeue requeue = OutboxSendState::BeforeRequeue(*dm->tblOutbox, to + cc);
        if (c.answer != mrNone)
            prompter.answer(c.answer);
        ASSERT_TRUE(OutboxSendState::ConfirmRequeue(*dm->tblOutbox, requeue));
        if (c.answer == mrNone) {
            EXPECT_TRUE(prompter.messages().isEmpty());
        } else {
            EXPECT_EQ(prompter.messages(),
                      QStringList{QStringLiteral("This message was already delivered to:\r\n\r\nMore Three "
                                                 "<MORE3@ok.test>\r\n\r\nDo you want to send it to them again?  Answer "
                                                 "No to send it only to the recipients who do not have it yet.")});
        }
        const OutgoingMessage msg = MakePlainOutgoingMessage(subject, QStringLiteral("Body of ") + subject, false);
        ASSERT_TRUE(Requeue(to, msg, cc));
        OutboxSendState::Requeued(*dm->tblOutbox, requeue);

        automation->SendAutomatedMessages(false);
        EXPECT_FALSE(dm->tblOutbox->GotoKey(key)) << Row(key).lastError.toStdString();
        EXPECT_EQ(HistorySubjects(4).count(subject), 1);

        // What the servers took, and under which Message-IDs.
        QStringList accepted;
        QSet<QString> ids;
        if (c.road == Road::DirectDelivery) {
            for (const QString &r : std::as_const(peers.okExchanger.delivered))
                accepted << r.toLower();
            EXPECT_TRUE(peers.failExchanger.delivered.isEmpty());
            for (const QByteArray &m : std::as_const(peers.okExchanger.messages))
                ids.insert(ParseMessage(m).headers.value(QStringLiteral("message-id")));
        } else {
            accepted = AcceptedBy(peers.smtp, {refuse5});
            for (const QByteArray &m : peers.smtp.Messages())
                ids.insert(ParseMessage(m).headers.value(QStringLiteral("message-id")));
        }
        EXPECT_EQ(accepted.count(more3), c.more3Copies) << accepted.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(accepted.count(fixed5), 1);
        EXPECT_EQ(accepted.count(refuse5), 0);
        // One message, one Message-ID; sent anew to everybody, a new one.
        EXPECT_EQ(ids.size(), c.answer == mrYes ? 2 : 1);
    }
}

TEST_F(AutomationTest, TheMessageIdBelongsToTheRecordAndTheDatabase)
{
    FixedClock clock(2024, 3, 5, 14, 7, 9);
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("A"));
    Table &outbox = *dm->tblOutbox;
    const QString first = OutboxSendState(outbox, FileSent).MessageIdLocalPart(outbox);
    EXPECT_EQ(first.size(), 32);
    EXPECT_EQ(OutboxSendState(outbox, FileSent).MessageIdLocalPart(outbox), first);

    // Another record queued at the same moment.
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("A"));
    EXPECT_NE(OutboxSendState(outbox, FileSent).MessageIdLocalPart(outbox), first);

    // The identifier of the database is drawn once and kept beside it.
    outbox.First();
    IniFile ini(dbFolder() + OutboxSendState::FileName);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Database"), QStringLiteral("ID"), QString()).size(), 32);
    ASSERT_TRUE(QFile::remove(dbFolder() + OutboxSendState::FileName));
    EXPECT_NE(OutboxSendState(outbox, FileSent).MessageIdLocalPart(outbox), first);
}

TEST_F(AutomationTest, BadInputLeavesEachRecordInTheOutboxWithAClearError)
{
    // Unreachable server.
    {
        int port = 0;
        {
            ScriptedSmtpServer probe;
            port = probe.Port();
        }
        UseServer(port);
        const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Unreachable"));
        automation->SendAutomatedMessages(false);
        const OutboxRow row = Row(key);
        EXPECT_EQ(row.status, 9);
        EXPECT_EQ(row.attempts, 1);
        EXPECT_TRUE(row.lastError.startsWith(QStringLiteral("Could not connect to the SMTP server 127.0.0.1:") +
                                             QString::number(port)))
            << row.lastError.toStdString();
        EXPECT_TRUE(services.logContains(QStringLiteral("[_SMTPConnect] Error: Could not connect")));
        dm->tblOutbox->Delete();
    }
    // A server that drops the connection in the middle of the message.
    {
        ScriptedSmtpServer::Script script;
        script.dropInData = true;
        ScriptedSmtpServer server(script);
        UseServer(server.Port());
        const QString big = dir.path() + QStringLiteral("/big.bin");
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200000, 'z'));
        f.close();
        const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Dropped"), {}, {}, {big});
        automation->SendAutomatedMessages(false);
        const OutboxRow row = Row(key);
        EXPECT_EQ(row.status, 9);
        EXPECT_TRUE(row.lastError.contains(QLatin1String("was lost"))) << row.lastError.toStdString();
        EXPECT_EQ(server.Delivered(), 0);
        dm->tblOutbox->Delete();
    }
    // A wrong password, and a record whose attachment has gone.
    {
        SmtpSink::Config config;
        config.user = QStringLiteral("ann");
        config.password = QStringLiteral("right");
        START_SINK(sink, config);
        Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), true, QStringLiteral("ann"),
                                                      QStringLiteral("wrong"), false, sink.Port());
        const qint64 refused = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Refused"));
        automation->SendAutomatedMessages(false);
        EXPECT_TRUE(Row(refused).lastError.contains(QLatin1String("refused the login of ann")));

        Options().SmtpServer.Password = QStringLiteral("right");
        const QString doc = dir.path() + QStringLiteral("/doc.txt");
        QFile d(doc);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("text");
        d.close();
        const qint64 missing = Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Missing"), {}, {}, {doc});
        QStringList stored;
        ASSERT_TRUE(dm->tblOutbox->GotoKey(missing));
        GetAttachmentSetEntries(dm->tblOutbox->FieldByName(QStringLiteral("AttachmentSetIndex")).AsInteger(), stored);
        ASSERT_EQ(stored.size(), 1);
        ASSERT_TRUE(QFile::remove(stored.first()));
        automation->SendAutomatedMessages(false);

        // The first record now goes; the one without its file stays.
        EXPECT_EQ(ReceivedSubjects(sink), QStringList{QStringLiteral("Refused")});
        ASSERT_EQ(dm->tblOutbox->RecordCount(), 1);
        const OutboxRow row = Row(missing);
        EXPECT_EQ(row.lastError, QStringLiteral("The attachment could not be found: ") + stored.first() +
                                     QStringLiteral(" (not tried again until the message is edited or queued anew, or the sending settings are changed)"));
        EXPECT_EQ(row.attempts, 1);
    }
}

TEST_F(AutomationTest, WithoutAnInternetConnectionEveryRecordIsMarkedAndNothingSent)
{
    // SMTP to another computer, and direct delivery (whose exchangers are
    // other computers, whatever the DNS server says).
    // One cause, no message tried: the "Sending Error" window tells the
    // first, the summary the other.
    RoadPeers peers({}, false);
    ASSERT_TRUE(peers.Ready());
    RecordedSendErrorWindow window;
    ScopedService installed(&ProgramServices::sendErrorWindow, &window);
    for (const Road road : {Road::SmtpClient, Road::DirectDelivery}) {
        SCOPED_TRACE(RoadName(road));
        UseRoad(road, peers);
        Options().SmtpServer.Server = QStringLiteral("smtp.example.com");
        Options().CheckForInternetConnection = true;
        Options().AlwaysShowSendingErrors = true;
        shell.internet = false;
        window.shown.clear();
        prompter.clear();
        const qint64 a = Queue({QStringLiteral("bob@ok.test")}, QStringLiteral("A"));
        const qint64 b = Queue({QStringLiteral("carol@ok.test")}, QStringLiteral("B"));
        automation->SendAutomatedMessages(false);
        EXPECT_EQ(window.shown.size(), 1);
        EXPECT_TRUE(prompter.messages().value(0).startsWith(QStringLiteral("1 more message could not be sent:")))
            << prompter.messages().join('\n').toStdString();
        EXPECT_EQ(peers.smtp.Connections(), 0);
        EXPECT_EQ(peers.Tries(QStringLiteral("bob@ok.test")) + peers.Tries(QStringLiteral("carol@ok.test")), 0);
        for (qint64 key : {a, b}) {
            const OutboxRow row = Row(key);
            EXPECT_TRUE(row.lastError.startsWith(QStringLiteral("Not connected to the Internet (next attempt after ")))
                << row.lastError.toStdString();
            EXPECT_EQ(row.attempts, 1);
            EXPECT_EQ(row.status, 9);
            ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
            dm->tblOutbox->Delete();
        }
    }
}

// An SMTP server on this computer needs no Internet: with the connection
// check on and no connection, a send to it goes ahead; one to another
// computer is still held back, untried.
TEST_F(AutomationTest, AServerOnThisComputerIsReachedWithoutAnInternetConnection)
{
    Options().CheckForInternetConnection = true;
    shell.internet = false;
    ScriptedSmtpServer v4;
    ScriptedSmtpServer v6(ScriptedSmtpServer::Script(), QHostAddress::LocalHostIPv6);
    ASSERT_TRUE(v4.Listening());
    const struct {
        QString server;
        const ScriptedSmtpServer *peer;   // none: held back
    } cases[] = {
        {QStringLiteral("127.0.0.1"), &v4},
        {QStringLiteral("LocalHost"), &v4},
        {QStringLiteral("::1"), v6.Listening() ? &v6 : nullptr},
        {QStringLiteral("smtp.example.com"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server.toStdString());
        if (c.server == QLatin1String("::1") && !c.peer)
            continue;   // no IPv6 loopback here
        const int port = c.peer ? c.peer->Port() : v4.Port();
        Options().SmtpServer = MakeSmtpServerSettings(c.server, false, QString(), QString(), false, port);
        const int before = v4.Connections() + v6.Connections();
        const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("To ") + c.server);
        automation->SendAutomatedMessages(false);
        if (c.peer) {
            EXPECT_EQ(HistorySubjects(4).count(QStringLiteral("To ") + c.server), 1);
            EXPECT_FALSE(dm->tblOutbox->GotoKey(key));
        } else {
            EXPECT_EQ(v4.Connections() + v6.Connections(), before);
            EXPECT_TRUE(Row(key).lastError.startsWith(QStringLiteral("Not connected to the Internet")))
                << Row(key).lastError.toStdString();
            ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
            dm->tblOutbox->Delete();
        }
    }
}

TEST_F(AutomationTest, PausedSendingAsksAndAnEmptyOutboxEndsAtOnce)
{
    ScriptedSmtpServer server;
    UseServer(server.Port());
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Waiting"));
    Options().PauseMessageSending = true;
    prompter.answer(mrNo);
    automation->SendAutomatedMessages(true);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Message sending is paused.  Do you want to recommence delivery?")});
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_TRUE(Options().PauseMessageSending);
    EXPECT_EQ(shell.events, QStringList{QStringLiteral("disable")});   // not re-armed
    EXPECT_FALSE(services.logContains(QStringLiteral("[SendAutomatedMessages] End")));

    prompter.answer(mrYes);
    automation->SendAutomatedMessages(true);
    EXPECT_FALSE(Options().PauseMessageSending);
    EXPECT_EQ(server.Delivered(), 1);

    shell.events.clear();
    automation->SendAutomatedMessages(true);   // now empty
    EXPECT_EQ(shell.events, QStringList{QStringLiteral("disable")});
    EXPECT_EQ(server.Connections(), 1);
}

TEST_F(AutomationTest, CancellingTheProgressStopsBeforeTheNextRecord)
{
    ScriptedSmtpServer server;
    UseServer(server.Port());
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("One"));
    const qint64 two = Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Two"));
    const qint64 three = Queue({QStringLiteral("dave@example.org")}, QStringLiteral("Three"));
    shell.cancelAtPosition = 1;
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(server.Delivered(), 1);
    EXPECT_EQ(dm->tblOutbox->RecordCount(), 2);
    EXPECT_EQ(HistorySubjects(4), QStringList{QStringLiteral("One")});
    // The records that were not sent say what they said before.
    for (const qint64 key : {two, three}) {
        EXPECT_EQ(Row(key).status, 0) << key;
        EXPECT_TRUE(Row(key).lastError.isEmpty()) << key;
    }
}

TEST_F(AutomationTest, ThePauseCommandTogglesAndSendsWhenResumed)
{
    ScriptedSmtpServer server;
    UseServer(server.Port());
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("One"));
    automation->tbiPauseSendingClick();
    EXPECT_TRUE(Options().PauseMessageSending);
    EXPECT_EQ(server.Delivered(), 0);
    automation->tbiPauseSendingClick();
    EXPECT_FALSE(Options().PauseMessageSending);
    EXPECT_EQ(server.Delivered(), 1);
}

TEST_F(AutomationTest, TheRunLogsInToThePopServerOnceBeforeItsConnection)
{
    ScriptedSmtpServer smtp;
    ScriptedPop3Server pop;
    UseServer(smtp.Port());
    Options().AuthenticateSMTPViaPOP = true;
    Options().AuthenticatePopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), QStringLiteral("ann"),
                                                            QStringLiteral("secret"), false, pop.Port());
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("One"));
    Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Two"));
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(pop.Commands, (QStringList{QStringLiteral("USER ann"), QStringLiteral("PASS secret"),
                                         QStringLiteral("QUIT")}));
    EXPECT_EQ(smtp.Delivered(), 2);
    EXPECT_EQ(smtp.Connections(), 1);

    // A failed login that the user does not want to go past stops the run.
    pop.Password = QStringLiteral("other");
    Options().POPShowConnectionErrors = true;
    const qint64 first = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Three"));
    const qint64 second = Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Four"));
    prompter.answer(mrNo);
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(smtp.Delivered(), 2);
    EXPECT_EQ(Row(first).lastError, QStringLiteral("Delivery was stopped: the login to the POP server failed"));
    EXPECT_EQ(Row(first).attempts, 0);
    EXPECT_EQ(Row(second).status, 0);
}

// Cancels the run while a message is on its way, as the progress window's
// Cancel button does.
class CancellingServices : public TestAppServices {
public:
    void AddToDebugLog(const QString &text, const QString &routine) override
    {
        TestAppServices::AddToDebugLog(text, routine);
        if (text == QLatin1String("Sending Message with SMTP") && ++sends == 2)
            SetProcessingCancelled(Cancelled);
    }
    int sends = 0;
};

TEST_F(AutomationTest, ACancelDuringASendEndsTheRunAfterThatMessage)
{
    CancellingServices cancelling;
    ScriptedSmtpServer server;
    UseServer(server.Port());
    for (const char *subject : {"One", "Two", "Three"})
        Queue({QStringLiteral("bob@example.org")}, QString::fromLatin1(subject));
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(server.Delivered(), 2);
    EXPECT_EQ(HistorySubjects(4), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(dm->tblOutbox->RecordCount(), 1);
    EXPECT_TRUE(cancelling.logContains(QStringLiteral("[SendAutomatedMessages] Cancelled")));
}

// Calls onPrepared each time the run has read and built the record after
// the one whose verdict it awaits.
class PreparationServices : public TestAppServices {
public:
    void AddToDebugLog(const QString &text, const QString &routine) override
    {
        TestAppServices::AddToDebugLog(text, routine);
        if (text == QLatin1String("Next message prepared") && onPrepared)
            onPrepared();
    }
    std::function<void()> onPrepared;
};

class AbortingSendErrorWindow : public ISendErrorWindow {
public:
    Answer Show(const QString &, bool, const QString &) override
    {
        Answer a;
        a.Abort = true;
        a.ShowErrors = true;
        return a;
    }
};

// A run the user stops (Cancel in the progress display, Abort in the
// "Sending Error" window) says once how many messages it did not try; they
// stay in the Outbox as they were, none lost and none marked failed.
TEST_F(AutomationTest, AStoppedRunSaysHowManyMessagesItDidNotTry)
{
    ScriptedSmtpServer::Script script;
    script.refuseRecipients = {QStringLiteral("bob@fail.test")};
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    AbortingSendErrorWindow aborting;
    ScopedService installed(&ProgramServices::sendErrorWindow, &aborting);
    const QString several = QStringLiteral("Sending was stopped: %1 messages were not tried. They stay in the Outbox.");
    const QString one = QStringLiteral("Sending was stopped: 1 message was not tried. It stays in the Outbox.");
    const struct {
        const char *name;
        int cancelAt;        // Cancel in the progress display before this message (-1: none)
        int failing;         // this message is refused and its window aborted (-1: none)
        int sent;
        QString told;        // the run's one box
    } rows[] = {
        {"cancelled before the first", 0, -1, 0, several.arg(3)},
        {"cancelled before the second", 1, -1, 1, several.arg(2)},
        {"cancelled before the last", 2, -1, 2, one},
        {"aborted at the first's error", -1, 0, 0, several.arg(2)},
        {"aborted at the last's error", -1, 2, 2, QString()},
        {"not stopped", -1, -1, 3, QString()},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Options().AlwaysShowSendingErrors = row.failing >= 0;
        shell.cancelAtPosition = row.cancelAt;
        QList<qint64> keys;
        for (int i = 0; i < 3; ++i)
            keys << Queue({i == row.failing ? QStringLiteral("bob@fail.test") : QStringLiteral("ann%1@ok.test").arg(i)},
                          QStringLiteral("Message %1").arg(i));
        const int delivered = server.Delivered();
        prompter.clear();
        automation->SendAutomatedMessages(false);
        EXPECT_EQ(server.Delivered() - delivered, row.sent);
        EXPECT_EQ(prompter.messages(), row.told.isEmpty() ? QStringList() : QStringList{row.told});
        // What was neither sent nor refused waits as it was queued.
        const int untried = row.cancelAt >= 0 ? 3 - row.cancelAt : row.failing >= 0 ? 2 - row.failing : 0;
        EXPECT_EQ(dm->tblOutbox->RecordCount(), untried + (row.failing >= 0 ? 1 : 0));
        for (int i = 3 - untried; i < 3; ++i) {
            const OutboxRow left = Row(keys[i]);
            EXPECT_EQ(left.status, 0) << i;
            EXPECT_EQ(left.attempts, 0) << i;
            EXPECT_TRUE(left.lastError.isEmpty()) << i;
        }
        while (dm->tblOutbox->RecordCount() > 0) {
            dm->tblOutbox->First();
            dm->tblOutbox->Delete();
        }
    }
    shell.cancelAtPosition = -1;
}

// While the server judges a message, the run reads and builds the next
// record. When the run then stops, that record stays in the Outbox as the
// stop leaves it: nothing of it reached the server, it is not in the
// History, and the next run sends it once.
TEST_F(AutomationTest, ARecordBuiltAheadOfAStoppedRunStaysInTheOutboxUnsent)
{
    struct Case {
        const char *name;
        QByteArray verdict;    // the server's answer to the second message; empty: none
        bool cancel;           // the user cancels while the server judges it
        bool abort;            // the user stops the run in the "Sending Error" window
        bool secondSent;
        int thirdAttempts;     // the stop marks the third record failed, or leaves it alone
    };
    const Case cases[] = {
        {"cancelled", "250 2.0.0 OK queued", true, false, true, 0},
        {"refused, the run aborted in the error window", "554 5.6.0 Refused", false, true, false, 0},
        {"the server fell silent", "", false, false, false, 1},
    };
    AbortingSendErrorWindow window;
    ScopedService installed(&ProgramServices::sendErrorWindow, &window);
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        PreparationServices acting;
        ScriptedSmtpServer::Script script;
        script.stallAt = "end";
        script.stallFromMessage = 2;
        ScriptedSmtpServer server(script);
        UseServer(server.Port());
        Options().SMTPTimeOut = c.verdict.isEmpty() ? 1 : 60;
        Options().AlwaysShowSendingErrors = c.abort;
        const QString one = QStringLiteral("One %1").arg(round);
        const QString two = QStringLiteral("Two %1").arg(round);
        const QString three = QStringLiteral("Three %1").arg(round);
        Queue({QStringLiteral("bob@example.org")}, one);
        const qint64 second = Queue({QStringLiteral("carol@example.org")}, two);
        const qint64 third = Queue({QStringLiteral("dave@example.org")}, three);

        bool thirdBuilt = false;
        acting.onPrepared = [&] {
            if (dm->tblOutbox->CurrentKey() != second)
                return;
            thirdBuilt = true;
            if (c.cancel)
                acting.SetProcessingCancelled(AppServices::Cancelled);
            if (!c.verdict.isEmpty())
                server.AnswerStalledMessage(c.verdict);
        };
        automation->SendAutomatedMessages(false);
        ASSERT_TRUE(thirdBuilt);

        EXPECT_EQ(server.Commands().filter(QRegularExpression(QStringLiteral("^MAIL FROM"))).size(), 2);
        ASSERT_EQ(server.Messages().size(), 2);
        for (const QByteArray &message : server.Messages())
            EXPECT_FALSE(message.contains(three.toUtf8()));
        EXPECT_EQ(server.Delivered(), c.secondSent ? 2 : 1);
        const QStringList filed = HistorySubjects(4);
        EXPECT_EQ(filed.filter(QRegularExpression(QStringLiteral(" %1$").arg(round))),
                  c.secondSent ? QStringList({one, two}) : QStringList{one});
        EXPECT_EQ(dm->tblOutbox->RecordCount(), c.secondSent ? 1 : 2);
        const OutboxRow row = Row(third);
        EXPECT_EQ(row.attempts, c.thirdAttempts);
        if (c.thirdAttempts == 0) {
            EXPECT_EQ(row.status, 0);
            EXPECT_TRUE(row.lastError.isEmpty()) << row.lastError.toStdString();
        } else {
            // The silence of the second message's server is the third's reason.
            EXPECT_EQ(Row(second).lastError.left(60), row.lastError.left(60));
        }
        if (!c.secondSent) {
            EXPECT_TRUE(Row(second).lastError.contains(c.verdict.isEmpty() ? QByteArray("did not answer")
                                                                           : c.verdict))
                << Row(second).lastError.toStdString();
        }

        // The next run sends it once, and files it once.
        ScriptedSmtpServer good;
        UseServer(good.Port());
        Options().AlwaysShowSendingErrors = false;
        automation->SendAutomatedMessages(false);
        QStringList received;
        for (const QByteArray &message : good.Messages())
            received << ParseMessage(message).subject;
        EXPECT_EQ(received.filter(three).size(), 1);
        EXPECT_EQ(HistorySubjects(4).filter(three).size(), 1);
        EXPECT_FALSE(dm->tblOutbox->GotoKey(third));

        for (dm->tblOutbox->First(); !dm->tblOutbox->Eof();)
            dm->tblOutbox->Delete();
    }
}

// Notes the number of commits so far, and the sent list's last line, each
// time a message is handed to the server.
class CommitCountingServices : public TestAppServices {
public:
    void AddToDebugLog(const QString &text, const QString &routine) override
    {
        TestAppServices::AddToDebugLog(text, routine);
        if (text != QLatin1String("Sending Message with SMTP"))
            return;
        atSend << commits;
        QFile list(sentList);
        lastLines << (list.open(QIODevice::ReadOnly) ? list.readAll().trimmed().split('\n').last().left(1)
                                                     : QByteArray());
        if (clock)
            clock->advanceSeconds(secondsPerSend);
    }
    int commits = 0;
    QList<int> atSend;
    QList<QByteArray> lastLines;
    QString sentList;
    FixedClock *clock = nullptr;
    double secondsPerSend = 0;
};

// Sent messages are filed in groups, one commit for many; while they wait,
// the sent list holds what was sent, and each send is noted there first.
TEST_F(AutomationTest, SentMessagesAreFiledInGroupsBySizeAndByTime)
{
    struct Case {
        double secondsPerSend;
        int messages;
        QList<int> commitsAtSend;   // by send, from the first
    };
    const int group = OutboxSendState::FilingGroupSize;
    QList<int> bySize;
    for (int i = 0; i < group + 2; ++i)
        bySize << (i < group ? 0 : 1);
    const QList<Case> cases = {
        {0, group + 2, bySize},   // the group fills up
        {0.6, 4, {0, 0, 1, 1}},   // the first of the group has waited long enough
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondsPerSend);
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM \"History\""));
        FixedClock clock(2024, 3, 5, 14, 7, 9);
        CommitCountingServices counting;
        counting.sentList = dbFolder() + OutboxSendState::SentListFileName;
        counting.clock = &clock;
        counting.secondsPerSend = c.secondsPerSend;
        ScriptedSmtpServer server;
        UseServer(server.Port());
        QStringList subjects;
        for (int i = 0; i < c.messages; ++i) {
            subjects << QStringLiteral("Message %1").arg(i);
            Queue({QStringLiteral("bob@example.org")}, subjects.last());
        }
        sqlite3_commit_hook(
            dm->DBVdr().NativeHandle(),
            [](void *count) {
                ++*static_cast<int *>(count);
                return 0;
            },
            &counting.commits);
        automation->SendAutomatedMessages(false);
        sqlite3_commit_hook(dm->DBVdr().NativeHandle(), nullptr, nullptr);
        EXPECT_EQ(server.Delivered(), c.messages);
        EXPECT_EQ(HistorySubjects(4), subjects);
        EXPECT_EQ(dm->tblOutbox->RecordCount(), 0);
        EXPECT_EQ(counting.atSend, c.commitsAtSend);
        EXPECT_EQ(counting.commits, c.commitsAtSend.last() + 1);
        EXPECT_EQ(counting.lastLines, QList<QByteArray>(c.messages, "S"));
        EXPECT_FALSE(QFileInfo::exists(counting.sentList));
    }
}

// Calls back each time a message is handed to the server.
class SendHookServices : public TestAppServices {
public:
    void AddToDebugLog(const QString &text, const QString &routine) override
    {
        TestAppServices::AddToDebugLog(text, routine);
        if (text == QLatin1String("Sending Message with SMTP") && atSend)
            atSend();
    }
    std::function<void()> atSend;
};

// "Send Now", the pause button or a timer while a run waits on the server:
// the run in progress keeps the Outbox, and nothing goes out twice.
TEST_F(AutomationTest, ASendingRunAskedForDuringARunLeavesTheOutboxToIt)
{
    SendHookServices hook;
    ScriptedSmtpServer server;
    UseServer(server.Port());
    for (const char *subject : {"One", "Two", "Three"})
        Queue({QStringLiteral("bob@example.org")}, QString::fromLatin1(subject));
    int nested = 0;
    hook.atSend = [&] {
        if (nested++ == 0)
            automation->SendAutomatedMessages(false);
    };
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(server.Delivered(), 3);
    EXPECT_EQ(HistorySubjects(4), (QStringList{"One", "Two", "Three"}));
    EXPECT_TRUE(hook.logContains(QStringLiteral("[SendAutomatedMessages] A sending run is in progress")));
}

// ---- timers -----------------------------------------------------------------------

TEST_F(AutomationTest, CommenceTimerArmsFromTheOptions)
{
    struct Case {
        bool autoRetrieve;
        bool delayed;
        bool outboxFilled;
        bool immediately;
        QStringList armed;
    } cases[] = {
        {true, false, false, true, {QStringLiteral("retrieve 1200000")}},
        {true, true, false, true, {QStringLiteral("retrieve 1205000")}},
        {false, false, true, true, {QStringLiteral("send 100")}},
        {false, true, true, true, {QStringLiteral("send 100")}},
        {false, false, true, false, {QStringLiteral("send 600000")}},
        {true, true, true, false, {QStringLiteral("retrieve 1205000"), QStringLiteral("send 605000")}},
        {false, false, false, false, {}},
    };
    for (const Case &c : cases) {
        Options().chkAutoRetrieve = c.autoRetrieve;
        Options().chkSendMailImmediately = c.immediately;
        if (c.outboxFilled && dm->tblOutbox->RecordCount() == 0)
            Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Waiting"));
        if (!c.outboxFilled)
            while (dm->tblOutbox->RecordCount() > 0) {
                dm->tblOutbox->First();
                dm->tblOutbox->Delete();
            }
        shell.events.clear();
        automation->CommenceTimer(c.delayed);
        EXPECT_EQ(shell.ArmedSinceLastDisable(), c.armed)
            << c.autoRetrieve << c.delayed << c.outboxFilled << c.immediately;
        EXPECT_EQ(shell.events.value(0), QStringLiteral("disable"));
    }
}

// A message just processed (SendAfterProcessing) with "Send messages
// immediately after processing" on: the sending timer fires after 100 ms and
// sends it although a View Message window is the active one; a modal window
// or a command working through selected rows holds it back only for a
// moment, a pause or the "Except between" hours as for every message; while
// a dialog's bracket is open the dialog's end arms the timer. Off, the timer
// is armed with the sending interval unless it runs already, and the timer
// keeps waiting while another window is active.
TEST_F(AutomationTest, AMessageJustProcessedIsSentAtOnceUnlessSomethingHoldsItBack)
{
    ScriptedSmtpServer server;
    UseServer(server.Port());
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    const struct {
        const char *name;
        bool immediately;
        std::function<void()> before;    // the state when the message is processed and the timer fires
        bool processed;                  // SendAfterProcessing was called (else the timer was armed another way)
        QStringList armedByProcessing;
        QStringList armedByTimer;        // after the timer fired (empty: it sent)
    } rows[] = {
        {"main window active", true, [] {}, true, {"send 100"}, {}},
        {"a View Message window active", true, [this] { shell.active = false; }, true, {"send 100"}, {}},
        {"a modal window open", true,
         [this] {
             shell.active = false;
             shell.messageWindowActive = false;
         },
         true, {"send 100"}, {"send 1000"}},
        {"selected rows being worked through", true, [] { BulkOperationRunning = true; }, true, {"send 100"},
         {"send 1000"}},
        {"sending paused", true, [] { Options().PauseMessageSending = true; }, true, {"send 100"}, {"send 600000"}},
        {"in the Except between hours", true,
         [] {
             Options().chkSendIgnoreTime = true;
             Options().dtpSendIgnoreFrom = 8.0 / 24.0;
             Options().dtpSendIgnoreTo = 12.0 / 24.0;
         },
         true, {"send 100"}, {"send 600000"}},
        {"a dialog open", true, [this] { automation->newformpreparation(); }, true, {}, {}},
        {"not sent immediately", false, [] {}, true, {"send 600000"}, {}},
        {"not sent immediately, the timer already armed", false, [this] { shell.StartSendingTimer(300000); }, true,
         {}, {}},
        {"not sent immediately, another window active", false, [this] { shell.active = false; }, true,
         {"send 600000"}, {"send 600000"}},
        // The rule for the Outbox at large: the timer waits for the main window.
        {"nothing processed, a View Message window active", true, [this] { shell.active = false; }, false, {},
         {"send 600000"}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        automation = std::make_unique<AutomationTimers>(shell);
        Options().chkSendMailImmediately = row.immediately;
        Options().PauseMessageSending = false;
        Options().chkSendIgnoreTime = false;
        shell.active = shell.messageWindowActive = true;
        shell.sendingTimer = false;
        Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Processed"));
        const int delivered = server.Delivered();
        shell.events.clear();
        row.before();
        const QStringList before = shell.events;
        if (row.processed)
            automation->SendAfterProcessing();
        EXPECT_EQ(shell.events.mid(before.size()).filter(QStringLiteral("send ")), row.armedByProcessing);
        if (QString(row.name) == QLatin1String("a dialog open")) {
            // The dialog closes: its end arms the timer, which sends.
            shell.events.clear();
            automation->AfterDialogDisplay(false, false);
            EXPECT_EQ(shell.ArmedSinceLastDisable(), QStringList{QStringLiteral("send 100")});
        }
        shell.events.clear();
        automation->tmrSendMessagesTimer();
        const bool sent = row.armedByTimer.isEmpty();
        EXPECT_EQ(shell.events.filter(QStringLiteral("send ")), sent ? QStringList() : row.armedByTimer);
        EXPECT_EQ(server.Delivered(), delivered + (sent ? 1 : 0));
        BulkOperationRunning = false;
        // What is left goes, so that each row starts from an empty Outbox.
        Options().PauseMessageSending = false;
        Options().chkSendIgnoreTime = false;
        automation->SendAutomatedMessages(false);
        ASSERT_EQ(dm->tblOutbox->RecordCount(), 0);
    }
}

TEST_F(AutomationTest, TheRetrievalTimerWaitsForIgnorePeriodsAndOtherWindows)
{
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    Options().PopServer.Server = QStringLiteral("127.0.0.1");
    Options().chkRetrieveIgnoreTime = true;
    Options().dtpRetrieveIgnoreFrom = 22.0 / 24.0;
    Options().dtpRetrieveIgnoreTo = 6.0 / 24.0;
    FixedClock clock(2024, 3, 5, 23, 30, 0);

    automation->tmrRetrieveMessagesTimer();
    EXPECT_EQ(shell.events, QStringList{QStringLiteral("retrieve 1200000")});
    EXPECT_TRUE(services.logContains(QStringLiteral("[tmrCheckForMessagesTimer] In Ignore Processing Period")));
    EXPECT_TRUE(windowCalls.isEmpty());

    clock.set(EncodeDateTime(2024, 3, 6, 7, 0, 0));
    shell.events.clear();
    shell.active = false;
    automation->tmrRetrieveMessagesTimer();
    EXPECT_EQ(shell.events, QStringList{QStringLiteral("retrieve 1200000")});
    EXPECT_TRUE(services.logContains(QStringLiteral("[tmrCheckForMessagesTimer] frmmain not active")));
    EXPECT_TRUE(windowCalls.isEmpty());

    shell.active = true;
    shell.events.clear();
    automation->tmrRetrieveMessagesTimer();
    EXPECT_EQ(windowCalls, (QStringList{QStringLiteral("inbox 1"), QStringLiteral("lengthen 20"),
                                        QStringLiteral("startOnShow 1"), QStringLiteral("modal")}));
    EXPECT_EQ(shell.events.value(0), QStringLiteral("disable"));
    EXPECT_TRUE(services.logContains(QStringLiteral("[CheckForNewEntries] End")));
}

TEST_F(AutomationTest, SafeModeAsksBeforeRetrieving)
{
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    Options().PopServer.Server = QStringLiteral("127.0.0.1");
    Options().ConfirmAllAutomatedActions = true;
    Options().chkAutoRetrieve = true;

    prompter.answer(mrNo);
    automation->tmrRetrieveMessagesTimer();
    EXPECT_TRUE(windowCalls.isEmpty());
    EXPECT_EQ(shell.events, QStringList{QStringLiteral("disable")});   // both stay stopped
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls()[0].text, QStringLiteral("Vandor Relay is attempting to access your e-mail software to "
                                                       "check for messages.\r\n\r\nDo you want to allow this?"));
    EXPECT_EQ(prompter.calls()[0].buttons, MsgButtons(mbYes | mbNo | mbAll));

    prompter.answer(mrAll);
    automation->tmrRetrieveMessagesTimer();
    EXPECT_TRUE(windowCalls.contains(QStringLiteral("modal")));
    EXPECT_FALSE(Options().ConfirmAllAutomatedActions);
    automation->tmrRetrieveMessagesTimer();
    EXPECT_EQ(prompter.calls().size(), 2);   // no longer asks
}

TEST_F(AutomationTest, RetrievalRunsWithoutItsWindowFromTheTrayAndNeedsAMethod)
{
    Options().RetrieveMethod = RetrievalMethod::NotSpecified;
    automation->CheckForNewEntries(true);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified a retrieval method.  You can "
                                                              "enable this under Tools>Options, Inbox.")});
    EXPECT_TRUE(shell.events.isEmpty());

    Options().RetrieveMethod = RetrievalMethod::Pop3;
    prompter.clear();
    automation->CheckForNewEntries(true);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].startsWith(QLatin1String("You have specified that messages should be retrieved "
                                                                "directly from a mail server")));
    EXPECT_TRUE(windowCalls.isEmpty());
    EXPECT_TRUE(shell.events.contains(QStringLiteral("stop retrieve")));
    EXPECT_FALSE(services.logContains(QStringLiteral("[CheckForNewEntries] End")));

    Options().PopServer.Server = QStringLiteral("127.0.0.1");
    shell.tray = true;
    automation->CheckForNewEntries(false);
    EXPECT_EQ(windowCalls.value(3), QStringLiteral("start"));
    EXPECT_FALSE(automation->RetrievalInTray());   // cleared once the run ended
}

TEST_F(AutomationTest, TheSendingTimerWaitsWhilePausedIgnoredOrCovered)
{
    ScriptedSmtpServer server;
    UseServer(server.Port());
    Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Waiting"));
    FixedClock clock(2024, 3, 5, 12, 0, 0);
    struct Case {
        bool paused;
        bool ignore;
        bool active;
        const char *reason;
    } cases[] = {
        {true, true, false, "Sending Paused"},
        {false, true, false, "In Ignore Processing Period"},
        {false, false, false, "frmmain not active"},
    };
    Options().dtpSendIgnoreFrom = 11.0 / 24.0;
    Options().dtpSendIgnoreTo = 13.0 / 24.0;
    for (const Case &c : cases) {
        Options().PauseMessageSending = c.paused;
        Options().chkSendIgnoreTime = c.ignore;
        shell.active = c.active;
        shell.events.clear();
        automation->tmrSendMessagesTimer();
        EXPECT_EQ(shell.events, QStringList{QStringLiteral("send 600000")}) << c.reason;
        EXPECT_TRUE(services.logContains(QStringLiteral("[tmrSendMessagesTimer] ") + QString::fromLatin1(c.reason)));
        EXPECT_EQ(server.Delivered(), 0);
    }
    Options().PauseMessageSending = false;
    Options().chkSendIgnoreTime = false;
    shell.active = true;
    automation->tmrSendMessagesTimer();
    EXPECT_EQ(server.Delivered(), 1);
}

TEST_F(AutomationTest, DailyTasksRunOncePerDay)
{
    Options().SetAutoBackUp(abuDailyOrOnClosure);
    FixedClock clock(2024, 3, 5, 8, 0, 0);
    automation->PerformDailyTasks();
    clock.set(EncodeDateTime(2024, 3, 5, 23, 59, 0));
    automation->PerformDailyTasks();
    EXPECT_EQ(shell.backUps, 1);
    EXPECT_EQ(Options().LastDailyTaskProcessing, int(EncodeDate(2024, 3, 5)));
    clock.set(EncodeDateTime(2024, 3, 6, 0, 1, 0));
    automation->PerformDailyTasks();
    EXPECT_EQ(shell.backUps, 2);

    Options().SetAutoBackUp(abuOnClosure);
    clock.set(EncodeDateTime(2024, 3, 7, 9, 0, 0));
    automation->PerformDailyTasks();
    EXPECT_EQ(shell.backUps, 2);
    EXPECT_EQ(Options().LastDailyTaskProcessing, int(EncodeDate(2024, 3, 7)));
}

TEST_F(AutomationTest, TheDialogBracketRefreshesOnlyWhatAFilterChanged)
{
    shell.messageDataSet = dm->tblInbox;
    Options().chkAutoRetrieve = true;

    automation->newformpreparation();
    EXPECT_TRUE(dm->tblContacts->ControlsDisabled());
    EXPECT_TRUE(dm->tblInbox->ControlsDisabled());
    EXPECT_EQ(shell.events.last(), QStringLiteral("disable"));
    automation->AfterDialogDisplay(false, false);
    EXPECT_FALSE(dm->tblContacts->ControlsDisabled());
    EXPECT_FALSE(dm->tblInbox->ControlsDisabled());
    EXPECT_EQ(shell.updateDisplays, 0);
    EXPECT_EQ(shell.countRefreshes, 1);
    EXPECT_EQ(shell.ArmedSinceLastDisable(), QStringList{QStringLiteral("retrieve 1200000")});

    automation->newformpreparation();
    dm->tblInbox->SetFilter(QStringLiteral("Status=0"));
    dm->tblInbox->SetFiltered(true);
    automation->AfterDialogDisplay(true, false);
    EXPECT_EQ(shell.updateDisplays, 1);

    automation->newformpreparation();
    automation->AfterDialogDisplay(false, true);
    EXPECT_EQ(shell.updateDisplays, 2);
}


// ---- retries and hostile servers ------------------------------------------------

// The sending timer's runs over ten minutes of a fixed clock, each armed as
// the run before asked: the number of runs (bounded, so that a timer armed
// every 100 ms fails the test instead of taking all day).
int RunTimerFor(AutomationTimers &automation, TestHost &shell, FixedClock &clock, double minutes)
{
    const SerialDateTime end = clock.now() + minutes / 1440.0;
    int runs = 0;
    while (clock.now() < end && runs < 300) {
        shell.events.clear();
        automation.tmrSendMessagesTimer();
        ++runs;
        const QStringList armed = shell.ArmedSinceLastDisable();
        int ms = 0;
        for (const QString &e : armed)
            if (e.startsWith(QLatin1String("send ")))
                ms = e.mid(5).toInt();
        if (ms <= 0) {
            ADD_FAILURE() << "the sending timer was not armed again: " << shell.events.join(", ").toStdString();
            break;
        }
        clock.advanceSeconds(ms / 1000.0);
    }
    return runs;
}

TEST_F(AutomationTest, ARunLeftAloneAgainstARefusingServerWaitsBetweenAttempts)
{
    struct Case {
        const char *name;
        QByteArray greeting;
        QByteArray mail;
        int maxConnections;
        int maxMailCommands;
        QString waitText;
    } cases[] = {
        // Refused for now: tried at 0, 1, 3 and 8 minutes.
        {"450", "220 scripted.test ESMTP", "450 4.7.1 Try again later", 4, 12, QStringLiteral(" (next attempt after ")},
        // Refused for good: once, until the user edits it.
        {"550", "220 scripted.test ESMTP", "550 5.7.1 Not allowed", 1, 3,
         QStringLiteral(" (not tried again until the message is edited or queued anew, or the sending settings are changed)")},
        // Garbage for a greeting: the run fails to connect and waits.
        {"garbage", "\x01\xff garbage", "250 OK", 4, 0, QStringLiteral(" (next attempt after ")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer::Script script;
        script.greeting = c.greeting;
        script.mail = c.mail;
        ScriptedSmtpServer server(script);
        UseServer(server.Port());
        FixedClock clock(2024, 3, 5, 9, 0, 0);
        QList<qint64> keys;
        for (int i = 0; i < 3; ++i)
            keys << Queue({QStringLiteral("bob%1@example.org").arg(i)}, QStringLiteral("Refused %1").arg(i));

        RunTimerFor(*automation, shell, clock, 10);

        int mailCommands = 0;
        for (const QString &command : server.Commands())
            mailCommands += command.startsWith(QLatin1String("MAIL FROM:")) ? 1 : 0;
        EXPECT_LE(server.Connections(), c.maxConnections);
        EXPECT_LE(mailCommands, c.maxMailCommands);
        // Nothing lost, and each record tells why it waits.
        ASSERT_EQ(dm->tblOutbox->RecordCount(), 3);
        for (qint64 key : keys) {
            const OutboxRow row = Row(key);
            EXPECT_EQ(row.status, 9);
            EXPECT_GE(row.attempts, 1);
            EXPECT_TRUE(row.lastError.contains(c.waitText)) << row.lastError.toStdString();
            EXPECT_FALSE(row.lastError.contains(QLatin1Char('\x01'))) << row.lastError.toStdString();
        }
        // A message queued now goes out with the next run; the waiting ones wait.
        for (qint64 key : keys) {
            ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
            dm->tblOutbox->Delete();
        }
    }
}

TEST_F(AutomationTest, AWaitingRecordIsTriedByTheUsersSendButNotByTheTimer)
{
    ScriptedSmtpServer::Script script;
    script.mail = "450 4.7.1 Try again later";
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Later"));
    automation->SendAutomatedMessages(true);
    EXPECT_EQ(Row(key).lastError,
              QStringLiteral("The SMTP server 127.0.0.1:%1 refused the sender: 450 4.7.1 Try again later (next "
                             "attempt after 3/5/2024 9:01:00 AM)")
                  .arg(server.Port()));
    // Armed for the minute the record waits, not at once.
    EXPECT_EQ(shell.ArmedSinceLastDisable(), QStringList{QStringLiteral("send 60000")});
    automation->tmrSendMessagesTimer();
    EXPECT_EQ(server.Connections(), 1);
    // A message queued meanwhile is due at once.
    clock.advanceSeconds(10);
    shell.events.clear();
    automation->CommenceTimer(false);
    EXPECT_EQ(shell.ArmedSinceLastDisable(), QStringList{QStringLiteral("send 50000")});
    Queue({QStringLiteral("carol@example.org")}, QStringLiteral("New"));
    shell.events.clear();
    automation->CommenceTimer(false);
    EXPECT_EQ(shell.ArmedSinceLastDisable(), QStringList{QStringLiteral("send 100")});
    // The user's command tries the waiting record too.
    automation->SendAutomatedMessages(true);
    EXPECT_EQ(Row(key).attempts, 2);
    EXPECT_TRUE(Row(key).lastError.endsWith(QStringLiteral("(next attempt after 3/5/2024 9:02:10 AM)")))
        << Row(key).lastError.toStdString();
    // The wait survives the program: a new run reads it from beside the database.
    automation = std::make_unique<AutomationTimers>(shell);
    const int before = server.Connections();
    automation->tmrSendMessagesTimer();
    EXPECT_EQ(server.Connections(), before);
    // Edited (queued anew, or the sending settings are changed), it goes with the next timer run.
    ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
    dm->tblOutbox->Edit();
    dm->tblOutbox->FieldByName(QStringLiteral("Date")).SetAsDateTime(clock.now());
    dm->tblOutbox->FieldByName(QStringLiteral("Status")).SetAsInteger(0);
    dm->tblOutbox->Post();
    automation->tmrSendMessagesTimer();
    EXPECT_EQ(server.Connections(), before + 1);
}

// A deferred message's error says when it is tried again: the time at which
// the sending timer, as the run left it armed, tries it (with replies sent
// immediately, when it is due; otherwise at the next sending interval; not
// in the sending's "Except between" window). While sending is paused no
// timer tries it: the Outbox says it waits for Send Messages.
TEST_F(AutomationTest, ADeferredMessageSaysWhenTheTimerTriesIt)
{
    ScriptedSmtpServer::Script script;
    script.mail = "450 4.7.1 Try again later";
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    const struct {
        const char *name;
        bool immediately;
        int intervalMinutes;
        bool exceptBetween;   // no automatic sending 9:00 to 12:00
        const char *attempt;
    } rows[] = {
        {"sent immediately", true, 10, false, "3/5/2024 9:01:00 AM"},
        {"every 10 minutes", false, 10, false, "3/5/2024 9:10:00 AM"},
        {"every 3 minutes", false, 3, false, "3/5/2024 9:03:00 AM"},
        {"immediately, except between 9 and 12", true, 1, true, "3/5/2024 12:00:00 PM"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Options().chkSendMailImmediately = row.immediately;
        Options().spnAutoSendDelay.SetValue(row.intervalMinutes);
        Options().chkSendIgnoreTime = row.exceptBetween;
        Options().dtpSendIgnoreFrom = 9.0 / 24.0;
        Options().dtpSendIgnoreTo = 12.0 / 24.0;
        FixedClock clock(2024, 3, 5, 9, 0, 0);
        const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Later"));
        shell.events.clear();
        automation->SendAutomatedMessages(true);
        const int connections = server.Connections();
        const QString error = Row(key).lastError;
        EXPECT_TRUE(error.endsWith(QStringLiteral("Try again later (next attempt after %1)").arg(QLatin1String(row.attempt))))
            << error.toStdString();
        // The timer runs as it is armed, each time, until one tries the
        // message: that is the time the error named.
        QString triedAt;
        for (int run = 0; run < 500 && triedAt.isEmpty(); ++run) {
            const QStringList armed = shell.events.filter(QRegularExpression(QStringLiteral("^send ")));
            ASSERT_FALSE(armed.isEmpty());
            clock.advanceSeconds(armed.last().mid(5).toInt() / 1000.0);
            shell.events.clear();
            automation->tmrSendMessagesTimer();
            if (server.Connections() > connections)
                triedAt = DateTimeToStr(clock.now());
        }
        EXPECT_EQ(triedAt, QLatin1String(row.attempt));
        ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
        dm->tblOutbox->Delete();
    }

    // Paused after the failure: no timer tries it, and the Outbox says so.
    Options().chkSendMailImmediately = true;
    Options().chkSendIgnoreTime = false;
    FixedClock clock(2024, 3, 6, 9, 0, 0);
    const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Paused"));
    automation->SendAutomatedMessages(true);
    const QString stored = Row(key).lastError;
    ASSERT_TRUE(stored.endsWith(QStringLiteral("(next attempt after 3/6/2024 9:01:00 AM)"))) << stored.toStdString();
    automation->tbiPauseSendingClick();
    ASSERT_TRUE(Options().PauseMessageSending);
    const int connections = server.Connections();
    for (int run = 0; run < 5; ++run) {
        clock.advanceSeconds(600);
        automation->tmrSendMessagesTimer();
    }
    EXPECT_EQ(server.Connections(), connections);
    const QString shown = OutboxErrorShown(stored);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("Try again later (sending is paused: it waits until you click Send "
                                              "Messages)")))
        << shown.toStdString();
    Options().PauseMessageSending = false;
    EXPECT_EQ(OutboxErrorShown(stored), stored);
    Options().PauseMessageSending = true;
    // Send Messages asks to go on, and tries it.
    prompter.answer(mrYes);
    automation->SendAutomatedMessages(true);
    EXPECT_EQ(server.Connections(), connections + 1);
}

// "Automatically send messages every" decides whether the sending timer
// sends the Outbox. Off, the timer sends neither a message queued nor one
// deferred (its error says it waits for Send Messages, in the Outbox and in
// what the user's run told); "Send messages immediately after processing"
// still sends a message just processed. Ticked again, the timer sends as
// before.
TEST_F(AutomationTest, AutomaticSendingOffLeavesTheOutboxToSendMessages)
{
    ScriptedSmtpServer::Script script;
    script.deferRecipients = {QStringLiteral("bob@later.test")};
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    const QString offNote = QStringLiteral("(automatic sending is off: it waits until you click Send Messages)");
    const struct {
        bool autoSend;
        bool immediately;
        bool deferred;     // else a message just queued (and processed)
        bool timerSends;   // the timer sends it (again) within the half hour
        QString shownEnd;  // how its error ends in the Outbox (deferred only)
    } rows[] = {
        {true, true, false, true, {}},
        {true, false, false, true, {}},
        {false, true, false, true, {}},
        {false, false, false, false, {}},
        {true, true, true, true, QStringLiteral("(next attempt after 3/5/2024 9:01:00 AM)")},
        {true, false, true, true, QStringLiteral("(next attempt after 3/5/2024 9:10:00 AM)")},
        {false, true, true, false, offNote},
        {false, false, true, false, offNote},
    };
    const auto tries = [&server](const QString &address) {
        return int(server.Commands().filter(QStringLiteral("RCPT TO:<") + address + QLatin1Char('>')).size());
    };
    // Fires the sending timer as it is armed, each time, until it stays
    // stopped or the clock passes half an hour.
    const auto runTheTimer = [this](FixedClock &clock) {
        const SerialDateTime end = clock.now() + 30.0 / 1440.0;
        for (int fired = 0; fired < 100 && clock.now() < end; ++fired) {
            const QStringList armed = shell.ArmedSinceLastDisable().filter(QRegularExpression(QStringLiteral("^send ")));
            if (armed.isEmpty())
                return;
            clock.advanceSeconds(armed.last().mid(5).toInt() / 1000.0);
            shell.events.clear();
            automation->tmrSendMessagesTimer();
        }
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(QStringLiteral("automatic sending %1, immediately %2, %3")
                         .arg(row.autoSend ? "on" : "off", row.immediately ? "on" : "off",
                              row.deferred ? "deferred message" : "new message")
                         .toStdString());
        automation = std::make_unique<AutomationTimers>(shell);
        Options().chkAutoSend = row.autoSend;
        Options().chkSendMailImmediately = row.immediately;
        FixedClock clock(2024, 3, 5, 9, 0, 0);
        shell.sendingTimer = false;
        shell.events.clear();
        const QString address = row.deferred ? QStringLiteral("bob@later.test") : QStringLiteral("carol@example.org");
        const qint64 key = Queue({address}, QStringLiteral("Queued"));
        if (row.deferred) {
            // The user's Send Messages: deferred, and told so.
            prompter.clear();
            const int untried = tries(address);
            automation->SendAutomatedMessages(true);
            ASSERT_EQ(tries(address), untried + 1);
            const QString shown = OutboxErrorShown(Row(key).lastError);
            EXPECT_TRUE(shown.endsWith(row.shownEnd)) << shown.toStdString();
            EXPECT_EQ(shown.contains(QLatin1String("next attempt")), row.autoSend) << shown.toStdString();
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_TRUE(prompter.messages()[0].endsWith(shown)) << prompter.messages()[0].toStdString();
        } else {
            // Queued by the user's reply, then a dialog opens and closes.
            automation->SendAfterProcessing();
            automation->newformpreparation();
            automation->AfterDialogDisplay(false, false);
        }
        const int before = tries(address);
        runTheTimer(clock);
        // A timer event that comes anyway sends nothing more while off.
        automation->tmrSendMessagesTimer();
        EXPECT_EQ(tries(address) > before, row.timerSends) << shell.events.join(", ").toStdString();

        if (!row.autoSend && !row.timerSends) {
            // Ticked again: the timer sends it, and the error names its next attempt.
            Options().chkAutoSend = true;
            shell.events.clear();
            automation->CommenceTimer(false);
            runTheTimer(clock);
            EXPECT_GT(tries(address), before);
            if (row.deferred) {
                EXPECT_TRUE(OutboxErrorShown(Row(key).lastError).contains(QLatin1String("(next attempt after ")))
                    << Row(key).lastError.toStdString();
            }
        }
        if (dm->tblOutbox->GotoKey(key))
            dm->tblOutbox->Delete();
    }
}

TEST_F(AutomationTest, ASilentServerCostsOneTimeOutAndTheRestAreMarkedAtOnce)
{
    for (const char *phase : {"greeting", "end"}) {
        SCOPED_TRACE(phase);
        ScriptedSmtpServer::Script script;
        script.stallAt = phase;
        ScriptedSmtpServer server(script);
        UseServer(server.Port());
        Options().SMTPTimeOut = 1;
        QList<qint64> keys;
        for (int i = 0; i < 3; ++i)
            keys << Queue({QStringLiteral("bob%1@example.org").arg(i)}, QStringLiteral("Silent %1").arg(i));
        automation->SendAutomatedMessages(false);
        // One connection, one time-out: the run's connection or the first
        // send waits once, and the other records fail with its reason.
        EXPECT_EQ(server.Connections(), 1);
        for (qint64 key : keys) {
            const OutboxRow row = Row(key);
            EXPECT_EQ(row.status, 9);
            EXPECT_EQ(row.attempts, 1);
            EXPECT_TRUE(row.lastError.startsWith(QStringLiteral("The SMTP server 127.0.0.1:%1 did not answer within 1 "
                                                                "second (next attempt after ")
                                                     .arg(server.Port())))
                << row.lastError.toStdString();
        }
        for (qint64 key : keys) {
            ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
            dm->tblOutbox->Delete();
        }
    }
}

// The "Sending Error" window, recording what it is shown.
TEST_F(AutomationTest, AFailedSendIsShownAsTheOptionsSayAndKeptWithTheRecord)
{
    ScriptedSmtpServer::Script script;
    script.rcpt = "550 5.1.1 No such user";
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    RecordedSendErrorWindow window;
    ScopedService installed(&ProgramServices::sendErrorWindow, &window);

    Options().AlwaysShowSendingErrors = false;
    const qint64 quiet = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Quiet"));
    automation->SendAutomatedMessages(false);
    EXPECT_TRUE(window.shown.isEmpty());
    EXPECT_TRUE(Row(quiet).lastError.contains(QLatin1String("bob@example.org (550 5.1.1 No such user)")));
    ASSERT_TRUE(dm->tblOutbox->GotoKey(quiet));
    dm->tblOutbox->Delete();

    // On: each failure is shown, with the same text the record keeps; the
    // user's choice in the window decides about the next one.
    Options().AlwaysShowSendingErrors = true;
    const qint64 first = Queue({QStringLiteral("carol@example.org")}, QStringLiteral("First"));
    Queue({QStringLiteral("dave@example.org")}, QStringLiteral("Second"));
    window.keepShowing = false;
    automation->SendAutomatedMessages(false);
    ASSERT_EQ(window.shown.size(), 1);
    EXPECT_EQ(window.shown[0],
              QStringLiteral("Sending to carol@example.org failed with the error: \r\n\r\n") + Row(first).lastError);
    EXPECT_FALSE(Options().AlwaysShowSendingErrors);
}

// A message the server refused goes to none of its recipients: the failure
// names every one of them (To, Cc and Bcc), each once, not the To line alone.
TEST_F(AutomationTest, AFailureNamesEveryRecipientWhoDidNotGetTheMessage)
{
    ScriptedSmtpServer::Script script;
    script.rcpt = "550 5.1.1 No such user";
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    RecordedSendErrorWindow window;
    ScopedService installed(&ProgramServices::sendErrorWindow, &window);
    Options().AlwaysShowSendingErrors = true;
    struct Case {
        QStringList to, cc, bcc;
        QString named;
    };
    const Case cases[] = {
        {{QStringLiteral("kai@example.org")}, {}, {}, QStringLiteral("kai@example.org")},
        {{QStringLiteral("kai@example.org")}, {QStringLiteral("lea@example.org")}, {},
         QStringLiteral("kai@example.org, lea@example.org")},
        {{QStringLiteral("kai@example.org"), QStringLiteral("max@example.org")}, {QStringLiteral("lea@example.org")},
         {QStringLiteral("kai@example.org"), QStringLiteral("ned@example.org")},
         QStringLiteral("kai@example.org, max@example.org, lea@example.org, ned@example.org")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        window.shown.clear();
        window.keepShowing = true;
        const qint64 key = Queue(c.to, QStringLiteral("Refused"), c.cc, c.bcc);
        automation->SendAutomatedMessages(false);
        ASSERT_EQ(window.shown.size(), 1);
        EXPECT_EQ(window.shown[0], QStringLiteral("Sending to ") + c.named +
                                       QStringLiteral(" failed with the error: \r\n\r\n") + Row(key).lastError);
        ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
        dm->tblOutbox->Delete();
    }
}


// A run the user asked for tells every failure (once one went untold by
// a "Sending Error" window, all in its summary); the sending timer's runs tell a message's first failure,
// and leave the ones after it to the Outbox's mark.
TEST_F(AutomationTest, AFailureOfTheUsersRunIsToldNotOnlyMarked)
{
    // A method that cannot send: its server does not listen.
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    UseServer(closed);
    Options().AlwaysShowSendingErrors = false;
    const qint64 a = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("A"));
    const qint64 b = Queue({QStringLiteral("carol@example.org"), QStringLiteral("dan@example.org")},
                           QStringLiteral("B"));
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    automation->SendAutomatedMessages(false, true);
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().value(0).startsWith(QStringLiteral("2 messages could not be sent:")));
    EXPECT_EQ(Row(a).status, 9);
    clock.advanceSeconds(61);
    prompter.clear();
    automation->SendAutomatedMessages(false, true);
    EXPECT_EQ(Row(a).attempts, 2);
    EXPECT_TRUE(prompter.messages().isEmpty());
    automation->SendAutomatedMessages(true);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("2 messages could not be sent:\r\n\r\nSending to bob@example.org failed with "
                                         "the error: ") +
                          Row(a).lastError +
                          QStringLiteral("\r\n\r\nSending to carol@example.org, dan@example.org failed with the error: ") +
                          Row(b).lastError});
    EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Warning);
    for (const qint64 key : {a, b}) {
        ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
        dm->tblOutbox->Delete();
    }

    // The window shows the first failure and the user unticks its box: the
    // later one is told when the run ends, and only it.
    ScriptedSmtpServer::Script script;
    script.refuseRecipients = QStringList{QStringLiteral("erin@example.org"), QStringLiteral("fay@example.org")};
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    Options().AlwaysShowSendingErrors = true;
    RecordedSendErrorWindow window;
    window.keepShowing = false;
    ScopedService installed(&ProgramServices::sendErrorWindow, &window);
    const qint64 e = Queue({QStringLiteral("erin@example.org")}, QStringLiteral("E"));
    const qint64 f = Queue({QStringLiteral("fay@example.org")}, QStringLiteral("F"));
    prompter.clear();
    automation->SendAutomatedMessages(true);
    ASSERT_EQ(window.shown.size(), 1);
    EXPECT_TRUE(window.shown[0].startsWith(QStringLiteral("Sending to erin@example.org failed")));
    EXPECT_EQ(window.shown[0],
              QStringLiteral("Sending to erin@example.org failed with the error: \r\n\r\n") + Row(e).lastError);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 more message could not be sent:\r\n\r\nSending to "
                                                              "fay@example.org failed with the error: ") +
                                               Row(f).lastError});
}

// "Send Messages" with only a message on hold (refused for good, not tried
// again until it is edited) says that nothing was sent, and why.
TEST_F(AutomationTest, ASendWithOnlyAMessageOnHoldSaysNothingWasSentAndWhy)
{
    ScriptedSmtpServer::Script script;
    script.rcpt = "550 5.1.1 No such user";
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Refused"));
    automation->SendAutomatedMessages(true, true);
    ASSERT_TRUE(Row(key).lastError.endsWith(
        QStringLiteral(" (not tried again until the message is edited or queued anew, or the sending settings are changed)")));
    // Its first failure is told, by the timer's run too.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 message could not be sent:\r\n\r\nSending to "
                                                              "bob@example.org failed with the error: ") +
                                               Row(key).lastError});
    prompter.clear();
    const int connections = server.Connections();

    automation->SendAutomatedMessages(true);
    EXPECT_EQ(server.Connections(), connections);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Nothing was sent: the message below waits until it is edited or queued "
                                         "anew, or the sending settings are changed.\r\n\r\nTo bob@example.org: ") +
                          Row(key).lastError.chopped(RefusedForGoodNote().size())});
    EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Information);

    // The timer's runs say nothing; a run that tries another message tells
    // of that one only.
    prompter.clear();
    automation->SendAutomatedMessages(true, true);
    EXPECT_TRUE(prompter.messages().isEmpty());
    Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Also refused"));
    automation->SendAutomatedMessages(true);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].startsWith(QStringLiteral("1 message could not be sent:\r\n\r\nSending to "
                                                                 "carol@example.org failed")))
        << prompter.messages()[0].toStdString();
}

// The addresses a user types are checked, when the reply is queued, by
// their form only and without the blanks around them: nothing is looked
// up, and an address the run delivers to is never called invalid, on the
// SMTP road as on direct delivery (whose run asks the DNS server of the
// Options).
TEST_F(AutomationTest, AnAddressTypedWithBlanksIsQueuedWithoutAQuestionAndDelivered)
{
    const QString nobody = QStringLiteral("nobody@refused.test");
    const QString cy = QStringLiteral("cy@ok.test");
    const struct {
        QString ccField;
        QStringList cc;
    } fields[] = {
        {nobody, {nobody}},
        {QStringLiteral(" ") + nobody + QStringLiteral("\t"), {nobody}},
        {cy + QStringLiteral(", ") + nobody, {cy, nobody}},
        {QStringLiteral(" ") + nobody + QStringLiteral(" ,") + cy, {nobody, cy}},
        {cy + QStringLiteral(",  ") + nobody + QStringLiteral(" , Mixed <mixed@example.test>"),
         {cy, nobody, QStringLiteral("Mixed <mixed@example.test>")}},
    };
    for (const Road road : {Road::SmtpClient, Road::DirectDelivery}) {
        for (const auto &f : fields) {
            SCOPED_TRACE(std::string(RoadName(road)) + ": " + f.ccField.toStdString());
            RoadPeers peers({}, false);
            ASSERT_TRUE(peers.Ready());
            UseRoad(road, peers);
            Options().SetCheckAddressesValid(true);
            prompter.clear();
            QStringList to, cc, bcc;
            ASSERT_TRUE(ValidateRecipientFields(QStringLiteral("Mixed <mixed@example.test>"), f.ccField, QString(), to,
                                                cc, bcc));
            EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('\n').toStdString();
            EXPECT_EQ(cc, f.cc);
            EXPECT_TRUE(peers.dns.queries.isEmpty());

            OutboxEntry reply = AnnsReply(to, MakePlainOutgoingMessage(QStringLiteral("Cc"), QStringLiteral("Hi"), false));
            reply.Cc = cc;
            ASSERT_TRUE(AddMessageToOutbox(reply));
            automation->SendAutomatedMessages(false);
            EXPECT_EQ(dm->tblOutbox->RecordCount(), 0);
            for (const QString &r : f.cc)
                EXPECT_EQ(peers.Tries(ExtractBareAddress(r)), 1) << r.toStdString();
            if (road == Road::DirectDelivery) {
                EXPECT_FALSE(peers.dns.queries.isEmpty());
            }
            while (dm->tblOutbox->RecordCount() > 0) {
                dm->tblOutbox->First();
                dm->tblOutbox->Delete();
            }
        }
    }
}

// Every text about one message names its recipients alike: To, Cc and Bcc,
// each once, in the progress, in the failure told at the end of the run,
// and in the next run's notice that the message waits for an edit.
TEST_F(AutomationTest, EveryTextAboutAMessageNamesAllItsRecipientsAlike)
{
    ScriptedSmtpServer::Script script;
    script.refuseRecipients = QStringList{QStringLiteral("nobody@refused.test")};
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    const QString mixed = QStringLiteral("Mixed <mixed@example.test>");
    const QString nobody = QStringLiteral("nobody@refused.test");
    const struct {
        QStringList to, cc, bcc;
        QString named;
    } cases[] = {
        {{mixed}, {nobody}, {}, mixed + QStringLiteral(", ") + nobody},
        {{nobody}, {}, {mixed}, nobody + QStringLiteral(", ") + mixed},
        {{mixed, nobody}, {QStringLiteral("Cy <cy@example.test>")}, {QStringLiteral("mixed@example.test")},
         mixed + QStringLiteral(", ") + nobody + QStringLiteral(", Cy <cy@example.test>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        const qint64 key = Queue(c.to, QStringLiteral("Mixed"), c.cc, c.bcc);
        prompter.clear();
        shell.progressTexts.clear();
        automation->SendAutomatedMessages(false);
        EXPECT_EQ(shell.progressTexts, QStringList{QStringLiteral("Sending to ") + c.named});
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 message could not be sent:\r\n\r\nSending to ") +
                                                   c.named + QStringLiteral(" failed with the error: ") +
                                                   Row(key).lastError});
        prompter.clear();
        automation->SendAutomatedMessages(false);
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("Nothing was sent: the message below waits until it is edited or queued "
                                             "anew, or the sending settings are changed.\r\n\r\nTo ") +
                              c.named + QStringLiteral(": ") + Row(key).lastError.chopped(RefusedForGoodNote().size())});
        ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
        dm->tblOutbox->Delete();
    }
}

// A reply sent through the mail account whose copy cannot be filed in the
// Sent folder (its IMAP server does not listen) is sent, filed in the
// History, and the user is told: in the "Sending Error" window when the
// Options show errors, else (and for what no window showed) in the run's
// summary, counted by message.
TEST_F(AutomationTest, ASentMessageWhoseCopyCannotBeFiledIsToldAndStaysSent)
{
    quint16 closed = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closed = probe.serverPort();
    }
    const struct {
        const char *name;
        bool windows;
        int messages;
        int shown;       // in the window
        bool summary;    // a summary at the end
    } cases[] = {
        {"errors not shown, one", false, 1, 0, true},
        {"errors not shown, two", false, 2, 0, true},
        {"errors shown, one", true, 1, 1, false},
        {"errors shown, two", true, 2, 1, true},
    };
    for (const auto &c : cases) {
        for (const bool timed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (timed ? ", timer" : ", user"));
            RoadPeers peers({}, true);
            ASSERT_TRUE(peers.Ready());
            UseRoad(Road::MailAccount, peers);
            Options().ImapServer.ServerFilesSent = false;
            Options().ImapServer.Port = closed;
            Options().ImapServer.UseSSL = false;
            Options().AlwaysShowSendingErrors = c.windows;
            RecordedSendErrorWindow window;
            ScopedService installed(&ProgramServices::sendErrorWindow, &window);
            const QStringList to{QStringLiteral("bob@example.org"), QStringLiteral("carol@example.org")};
            for (int i = 0; i < c.messages; ++i)
                Queue({to[i]}, QStringLiteral("Filed %1 %2").arg(c.name).arg(timed));
            prompter.clear();
            const int filed = int(HistorySubjects(4).size());
            automation->SendAutomatedMessages(false, timed);
            EXPECT_EQ(dm->tblOutbox->RecordCount(), 0);
            EXPECT_EQ(HistorySubjects(4).size(), filed + c.messages);
            ASSERT_EQ(window.shown.size(), c.shown);
            const QString head = QStringLiteral(": The message was sent, but could not be filed in your Sent folder: ");
            if (c.shown) {
                EXPECT_TRUE(window.shown[0].startsWith(QStringLiteral("To bob@example.org") + head))
                    << window.shown[0].toStdString();
                // It went: the window does not call it a send error.
                EXPECT_EQ(window.headings[0], QStringLiteral("Sent, but with a warning"));
            }
            if (!c.summary) {
                EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('\n').toStdString();
                continue;
            }
            // What the window told is not told again.
            ASSERT_EQ(prompter.messages().size(), 1);
            const QStringList parts = prompter.messages()[0].split(QStringLiteral("\r\n\r\n"));
            const int untold = c.messages - c.shown;
            ASSERT_EQ(parts.size(), 1 + untold) << prompter.messages()[0].toStdString();
            EXPECT_EQ(parts[0], c.shown ? QStringLiteral("1 more message was sent with a warning:")
                                : c.messages == 1 ? QStringLiteral("1 message was sent with a warning:")
                                                  : QStringLiteral("2 messages were sent with a warning:"));
            for (int i = 0; i < untold; ++i)
                EXPECT_TRUE(parts[1 + i].startsWith(QStringLiteral("To ") + to[c.shown + i] + head))
                    << parts[1 + i].toStdString();
            EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Warning);
        }
    }
}

// The summary of a run names and counts every message that failed and that
// no "Sending Error" window told; with the window on, every failed message
// has its own, once a run, also when its error reads as another's: the
// server refuses the sender of all, or the same recipient of two.
TEST_F(AutomationTest, TheSummaryCountsEveryFailedMessage)
{
    const QStringList to{QStringLiteral("ann@example.org"), QStringLiteral("bob@example.org"),
                         QStringLiteral("cy@example.org")};
    const struct {
        const char *name;
        ScriptedSmtpServer::Script script;
        QList<QStringList> to;   // of each message, the first 1, 2 or 3 queued
    } servers[] = {
        {"the sender refused", [] {
             ScriptedSmtpServer::Script script;
             script.mail = "550 5.7.1 Sender refused";
             return script;
         }(), {{to[0]}, {to[1]}, {to[2]}}},
        {"one recipient refused, the same for the last two", [&to] {
             ScriptedSmtpServer::Script script;
             script.refuseRecipients = to;
             return script;
         }(), {{to[0]}, {to[1]}, {to[1]}}},
    };
    for (const auto &server : servers) {
        ScriptedSmtpServer peer(server.script);
        UseServer(peer.Port());
        for (const bool windows : {false, true}) {
            for (int failing = 1; failing <= 3; ++failing) {
                SCOPED_TRACE(QStringLiteral("%1: %2 failing, errors %3")
                                 .arg(QLatin1String(server.name))
                                 .arg(failing)
                                 .arg(windows ? "shown" : "not shown")
                                 .toStdString());
                Options().AlwaysShowSendingErrors = windows;
                RecordedSendErrorWindow window;
                ScopedService installed(&ProgramServices::sendErrorWindow, &window);
                QList<qint64> keys;
                for (int i = 0; i < failing; ++i)
                    keys << Queue(server.to[i], QStringLiteral("Message %1").arg(i));
                prompter.clear();
                automation->SendAutomatedMessages(false);
                const auto head = [&](int i) {
                    return QStringLiteral("Sending to ") + server.to[i].join(QStringLiteral(", ")) +
                           QStringLiteral(" failed with the error: ");
                };
                if (windows) {
                    ASSERT_EQ(window.shown.size(), failing);
                    for (int i = 0; i < failing; ++i) {
                        EXPECT_EQ(window.shown[i], head(i) + QStringLiteral("\r\n\r\n") + Row(keys[i]).lastError);
                        EXPECT_EQ(window.headings[i], QStringLiteral("Send Error!"));
                    }
                    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('\n').toStdString();
                } else {
                    EXPECT_TRUE(window.shown.isEmpty());
                    QStringList lines;
                    for (int i = 0; i < failing; ++i)
                        lines << head(i) + Row(keys[i]).lastError;
                    const QString count = lines.size() == 1
                                              ? QStringLiteral("1 message could not be sent:")
                                              : QStringLiteral("%1 messages could not be sent:").arg(lines.size());
                    EXPECT_EQ(prompter.messages(), QStringList{count + QStringLiteral("\r\n\r\n") +
                                                               lines.join(QStringLiteral("\r\n\r\n"))});
                }
                for (const qint64 key : keys) {
                    ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
                    dm->tblOutbox->Delete();
                }
            }
        }
    }
}

// The user's Send Messages that tries some messages and skips others on
// hold (refused for good, waiting to be edited) names the skipped ones too,
// whether the tried ones went or failed.
TEST_F(AutomationTest, ASendThatSkipsMessagesOnHoldSaysSo)
{
    ScriptedSmtpServer::Script script;
    script.refuseRecipients = QStringList{QStringLiteral("bob@example.org"), QStringLiteral("dan@example.org"),
                                          QStringLiteral("erin@example.org")};
    ScriptedSmtpServer server(script);
    UseServer(server.Port());
    const qint64 bob = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Held"));
    automation->SendAutomatedMessages(false);
    ASSERT_TRUE(Row(bob).lastError.endsWith(QStringLiteral(
        " (not tried again until the message is edited or queued anew, or the sending settings are changed)")));
    // The heading says how the held messages wait; their entries do not.
    const QString held =
        QStringLiteral("To bob@example.org: ") + Row(bob).lastError.chopped(RefusedForGoodNote().size());

    // Another message goes.
    Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Goes"));
    prompter.clear();
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(server.Delivered(), 1);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("Not sent: the message below waits until it is edited or queued anew, or the sending settings are changed.\r\n\r\n") +
                          held});
    EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Information);

    // Another fails; a second held one: both are named after the failure.
    const qint64 dan = Queue({QStringLiteral("dan@example.org")}, QStringLiteral("Held too"));
    automation->SendAutomatedMessages(false);
    const qint64 erin = Queue({QStringLiteral("erin@example.org")}, QStringLiteral("Fails"));
    prompter.clear();
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("1 message could not be sent:\r\n\r\nSending to erin@example.org failed with the "
                                         "error: ") +
                          Row(erin).lastError +
                          QStringLiteral("\r\n\r\nNot sent: the messages below wait until they are edited or queued "
                                         "anew, or the sending settings are changed.\r\n\r\n") +
                          held + QStringLiteral("\r\n\r\nTo dan@example.org: ") +
                          Row(dan).lastError.chopped(RefusedForGoodNote().size())});
    EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Warning);

    // The timer's runs say nothing of them.
    Queue({QStringLiteral("fay@example.org")}, QStringLiteral("Goes too"));
    prompter.clear();
    automation->SendAutomatedMessages(false, true);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('\n').toStdString();
}

// ---- each record once a run ------------------------------------------------------

// The main window's grid showing the Outbox: whenever the table's records
// change, it reads its rows anew and takes the table's cursor back to the
// row it has in focus, here the first.
class OutboxGridFocus {
public:
    explicit OutboxGridFocus(Table &outbox) : m_outbox(outbox)
    {
        QObject::connect(&outbox, &Table::DataSetChanged, &m_receiver, [this] {
            if (m_moving || m_outbox.State() != DataSetState::Browse || m_outbox.IsEmpty())
                return;
            m_moving = true;
            m_outbox.GotoKey(m_outbox.KeyAt(1));
            m_moving = false;
        });
    }

private:
    Table &m_outbox;
    QObject m_receiver;
    bool m_moving = false;
};

// Stops a run that clears the cancelled state more than a hundred times
// (it does for each record it goes to, and each send for itself).
class BoundedRun : public TestAppServices {
public:
    int records = 0;
    void SetProcessingCancelled(int value) override
    {
        if (value == Running && ++records > 100)
            value = Cancelled;
        TestAppServices::SetProcessingCancelled(value);
    }
};

// A run takes the Outbox's records as they stand when it starts and tries
// each once, on every road, however the cursor is moved meanwhile (the grid
// showing the Outbox moves it with every record the run writes): each
// failing record counts one attempt more a run, its peer is asked once a
// run, the good ones go once, and the run ends by itself.
TEST_F(AutomationTest, ARunTriesEachRecordOnceOnEveryRoad)
{
    const struct {
        const char *name;
        QList<bool> fails;
    } cases[] = {
        {"one failing", {true}},
        {"two failing", {true, true}},
        {"three failing", {true, true, true}},
        {"failing and good mixed", {true, false, true, false}},
    };
    OutboxGridFocus grid(*dm->tblOutbox);
    // A run that goes round in circles is stopped, and fails below.
    BoundedRun bounded;
    shell.cancelAtPosition = 40;
    int round = 0;
    for (const Road road : {Road::SmtpClient, Road::BuiltInRelay, Road::MailAccount, Road::DirectDelivery,
                            Road::Sendmail}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(RoadName(road)) + ", " + c.name);
            ++round;
            QStringList addresses;
            QStringList failing;
            for (int i = 0; i < c.fails.size(); ++i) {
                addresses << (c.fails[i] ? QStringLiteral("r%1.%2@fail.test") : QStringLiteral("g%1.%2@ok.test"))
                                 .arg(round)
                                 .arg(i);
                if (c.fails[i])
                    failing << addresses.last();
            }
            RoadPeers peers(failing, false);
            ASSERT_TRUE(peers.Ready());
            UseRoad(road, peers);
            QList<qint64> keys;
            for (int i = 0; i < addresses.size(); ++i)
                keys << Queue({addresses[i]}, QStringLiteral("Reply %1.%2").arg(round).arg(i));

            for (int run = 1; run <= 2; ++run) {
                SCOPED_TRACE(run);
                shell.progress.clear();
                bounded.records = 0;
                const int records = dm->tblOutbox->RecordCount();
                automation->SendAutomatedMessages(false);
                EXPECT_EQ(shell.progress.size(), records);
                for (int i = 0; i < addresses.size(); ++i) {
                    SCOPED_TRACE(addresses[i].toStdString());
                    EXPECT_EQ(peers.Tries(addresses[i]), c.fails[i] ? run : 1);
                    if (c.fails[i]) {
                        const OutboxRow row = Row(keys[i]);
                        EXPECT_EQ(row.status, 9);
                        EXPECT_EQ(row.attempts, run);
                    } else {
                        EXPECT_FALSE(dm->tblOutbox->GotoKey(keys[i]));
                        EXPECT_EQ(HistorySubjects(4).count(QStringLiteral("Reply %1.%2").arg(round).arg(i)), 1);
                    }
                }
            }
            for (dm->tblOutbox->First(); !dm->tblOutbox->Eof();)
                dm->tblOutbox->Delete();
        }
    }
}

// A forward, however it was made (Forward, a Quick Forward entry, or the
// forward of an answered message's original that the Options ask for),
// leaves on every road from the user: From and the envelope's sender are
// the profile's address, and the Message-ID is in its domain. "Original
// sender of message" makes the customer its Reply-To. Its header block
// shows the original's subject as it was, and the original's attachment
// reaches the receiver under its own name, though another message had
// stored a file of that name first.
TEST_F(AutomationTest, AForwardLeavesFromTheUserWithTheCustomerAsReplyToOnEveryRoad)
{
    ProfileRecord desk;
    SetProfileRecord(MakeSmtpAddress(QStringLiteral("desk@vandor.test"), QStringLiteral("Help Desk")), QString(),
                     QString(), QString(), QString(), false, desk);
    const int profile = SaveProfile(true, -1, QStringLiteral("Desk"), false, false, nullptr, nullptr, desk, QString());
    ASSERT_GT(profile, 0);
    Options().ReplyHeaderText = {QStringLiteral("----- Forwarded message -----\r\nSubject: %MESSAGE_SUBJECT%")};
    Options().SetAfterReplyingAction(omaDelete);
    Options().edtARAForwardProcessed = QStringLiteral("boss@ok.test");
    const QString note = dir.path() + QStringLiteral("/user/note4.txt");
    ASSERT_TRUE(WriteTestFile(note, "an earlier note"));
    ASSERT_TRUE(AddMessageToInbox({.Profile = profile,
                                   .CopyAttachments = true,
                                   .Attachments = {note},
                                   .Message = MakePlainOutgoingMessage(QStringLiteral("Earlier"), QStringLiteral("e"),
                                                                       false),
                                   .Sender = MakeSmtpAddress(QStringLiteral("cy@customer.test"), QString())}));
    ASSERT_TRUE(WriteTestFile(note, "the customer's note"));
    const auto customerMessage = [&](const QString &subject) {
        EXPECT_TRUE(AddMessageToInbox({.To = {QStringLiteral("desk@vandor.test")},
                                       .Header = QStringLiteral("Message-ID: <q1@customer.test>"),
                                       .Profile = profile,
                                       .CopyAttachments = true,
                                       .Attachments = {note},
                                       .Message = MakePlainOutgoingMessage(subject,
                                                                           QStringLiteral("Where is my order?"), false),
                                       .Sender = MakeSmtpAddress(QStringLiteral("ann@customer.test"),
                                                                 QStringLiteral("Ann Lee"))}));
        return dm->DBVdr().LastAutoIncValue(QStringLiteral("Inbox"));
    };
    const struct {
        const char *name;
        std::function<bool(qint64)> forward;
    } ways[] = {
        {"Forward", [](qint64 key) { return ForwardMessage(theDataModule->tblInbox, key, {QStringLiteral("boss@ok.test")}); }},
        {"Quick Forward",
         [](qint64 key) {
             QStringList list;
             QString caption;
             ParseForwardRecipients(QStringLiteral("{Team} Boss <boss@ok.test>"), list, caption);
             return ForwardMessage(theDataModule->tblInbox, key, list);
         }},
        {"the original of an answered message",
         [profile](qint64 key) {
             Options().SetAfterReplyingAction(omaForward);
             const bool replied = theDataModule->LocateMessageByIndex(theDataModule->tblInbox, key, true, false) &&
                                  MarkMessageAsReplied(theDataModule->tblInbox, profile, -1, QString(), nullptr);
             Options().SetAfterReplyingAction(omaDelete);
             return replied;
         }},
    };

    // What each road's peer received: the message and its envelope's sender
    // (sendmail takes the sender from the message).
    struct Received {
        QByteArray data;
        QString mailFrom;
    };
    const auto received = [](Road road, const RoadPeers &peers) {
        QList<Received> all;
        switch (road) {
        case Road::DirectDelivery:
            for (int i = 0; i < peers.okExchanger.messages.size(); ++i)
                all << Received{peers.okExchanger.messages[i], peers.okExchanger.mailFroms.value(i)};
            break;
        case Road::Sendmail:
            for (const QFileInfo &file : QDir(peers.messages.path()).entryInfoList(QDir::Files, QDir::Name)) {
                QFile f(file.filePath());
                if (f.open(QIODevice::ReadOnly))
                    all << Received{f.readAll(), QString()};
            }
            break;
        default: {
            QStringList froms;
            for (const QString &command : peers.smtp.Commands())
                if (command.startsWith(QLatin1String("MAIL FROM:")))
                    froms << command.section(QLatin1Char('<'), 1).section(QLatin1Char('>'), 0, 0);
            const QList<QByteArray> messages = peers.smtp.Messages();
            for (int i = 0; i < messages.size(); ++i)
                all << Received{messages[i], froms.value(i)};
        }
        }
        return all;
    };

    for (const bool replyToSender : {true, false}) {
        Options().SetForwardReplyAddressIsSender(replyToSender);
        for (const Road road : {Road::SmtpClient, Road::BuiltInRelay, Road::MailAccount, Road::DirectDelivery,
                                Road::Sendmail}) {
            // The option's other choice on one road and one way.
            if (!replyToSender && road != Road::SmtpClient)
                continue;
            SCOPED_TRACE(std::string(RoadName(road)) + (replyToSender ? "" : ", the profile's address for answers"));
            RoadPeers peers({}, false);
            ASSERT_TRUE(peers.Ready());
            UseRoad(road, peers);
            QStringList subjects;
            for (const auto &way : ways) {
                if (!replyToSender && subjects.size() == 1)
                    break;
                subjects << QStringLiteral("Question %1").arg(subjects.size() + 1);
                SCOPED_TRACE(way.name);
                ASSERT_TRUE(way.forward(customerMessage(subjects.last())));
            }
            automation->SendAutomatedMessages(false);
            EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM Outbox"), {}, -1).toInt(), 0);

            const QList<Received> all = received(road, peers);
            ASSERT_EQ(all.size(), subjects.size());
            QStringList seen;
            for (const Received &r : all) {
                const MimeMessage m = DecodeMimeMessage(r.data);
                SCOPED_TRACE(m.Subject.toStdString());
                EXPECT_EQ(m.FromAddress, QStringLiteral("desk@vandor.test"));
                EXPECT_EQ(m.FromName, QStringLiteral("Help Desk"));
                if (road != Road::Sendmail) {
                    EXPECT_EQ(r.mailFrom, QStringLiteral("desk@vandor.test"));
                }
                EXPECT_TRUE(HeaderValueOfBlock(m.Header, QStringLiteral("Message-ID")).endsWith(QStringLiteral("@vandor.test>")))
                    << m.Header.toStdString();
                const QString replyTo = HeaderValueOfBlock(m.Header, QStringLiteral("Reply-To"));
                if (replyToSender) {
                    EXPECT_EQ(ExtractBareAddress(replyTo), QStringLiteral("ann@customer.test")) << m.Header.toStdString();
                    EXPECT_EQ(ExtractNamePart(replyTo), QStringLiteral("Ann Lee")) << m.Header.toStdString();
                } else {
                    EXPECT_EQ(replyTo, QString()) << m.Header.toStdString();
                }
                EXPECT_TRUE(HeaderValueOfBlock(m.Header, QStringLiteral("References")).contains(QStringLiteral("<q1@customer.test>")));
                ASSERT_TRUE(m.Subject.startsWith(QStringLiteral("FW: Question ")));
                const QString original = m.Subject.mid(4);
                seen << original;
                QString text;
                QStringList files;
                for (const MimePart &part : m.Parts) {
                    if (part.IsAttachment) {
                        files << part.FileName;
                        EXPECT_EQ(part.Data, QByteArray("the customer's note"));
                    } else if (part.ContentType == QLatin1String("text/plain")) {
                        text += part.Text;
                    }
                }
                EXPECT_TRUE(text.contains(QStringLiteral("Subject: ") + original + QStringLiteral("\r\n")))
                    << text.toStdString();
                EXPECT_FALSE(text.contains(QStringLiteral("Subject: FW:"))) << text.toStdString();
                EXPECT_TRUE(text.contains(QStringLiteral("Where is my order?"))) << text.toStdString();
                EXPECT_EQ(files, QStringList{QStringLiteral("note4.txt")});
            }
            seen.sort();
            EXPECT_EQ(seen, subjects);
        }
    }
}

// A 5xx reply refuses a message for good on every road that talks to a
// mail server: it waits until the user edits it. A 4xx reply defers it: it
// is tried again.
TEST_F(AutomationTest, AFiveHundredReplyRefusesForGoodAndAFourHundredOneDefersOnEveryRoad)
{
    int round = 0;
    for (const bool forGood : {true, false}) {
        for (const Road road : {Road::SmtpClient, Road::BuiltInRelay, Road::MailAccount, Road::DirectDelivery}) {
            SCOPED_TRACE(std::string(RoadName(road)) + (forGood ? ", 550" : ", 451"));
            ++round;
            const QString address = QStringLiteral("bob%1@fail.test").arg(round);
            RoadPeers peers({address}, forGood);
            ASSERT_TRUE(peers.Ready());
            UseRoad(road, peers);
            const qint64 key = Queue({address}, QStringLiteral("Refused %1").arg(round));
            automation->SendAutomatedMessages(false);
            const OutboxRow row = Row(key);
            EXPECT_EQ(row.status, 9);
            EXPECT_TRUE(row.lastError.contains(forGood ? QLatin1String("550 5.1.1") : QLatin1String("451 4.7.1")))
                << row.lastError.toStdString();
            if (forGood)
                EXPECT_TRUE(row.lastError.endsWith(
                    QStringLiteral(" (not tried again until the message is edited or queued anew, or the sending settings are changed)")))
                    << row.lastError.toStdString();
            else
                EXPECT_TRUE(row.lastError.contains(QLatin1String(" (next attempt after "))) << row.lastError.toStdString();
            // The user's next Send Messages tries a deferred message again,
            // not a refused one.
            automation->SendAutomatedMessages(false);
            EXPECT_EQ(peers.Tries(address), forGood ? 1 : 2);
            ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
            dm->tblOutbox->Delete();
        }
    }
}

// The sending progress window of direct delivery and of the built-in relay
// shows one message of the run at a time; its title counts the whole run
// (the second of three messages starts at 33%), not each message from 0%.
TEST_F(AutomationTest, TheSendingTitleCountsTheWholeRun)
{
    for (const Road road : {Road::DirectDelivery, Road::BuiltInRelay}) {
        SCOPED_TRACE(RoadName(road));
        RoadPeers peers({}, false);
        ASSERT_TRUE(peers.Ready());
        UseRoad(road, peers);
        for (int i = 0; i < 3; ++i)
            Queue({QStringLiteral("ann%1@ok.test").arg(i)}, QStringLiteral("Title %1").arg(i));
        services.titles.clear();
        automation->SendAutomatedMessages(false);
        ASSERT_EQ(dm->tblOutbox->RecordCount(), 0);
        static const QRegularExpression sending(QStringLiteral("^Vandor Relay \\(Sending - (\\d+)%\\)$"));
        QList<int> percents;
        for (const QString &title : std::as_const(services.titles))
            if (const QRegularExpressionMatch m = sending.match(title); m.hasMatch())
                percents << m.captured(1).toInt();
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end())) << services.titles.join(", ").toStdString();
        EXPECT_TRUE(percents.contains(33)) << services.titles.join(", ").toStdString();
        EXPECT_TRUE(percents.contains(66)) << services.titles.join(", ").toStdString();
    }
    // A message sent on its own counts itself.
    EXPECT_EQ(theSendingModule->RunTotal, 0);
}

// What a failed send says, in the "Sending Error" window, in the run's
// summary and over its row in the Outbox ("Not sent: " and its error), says
// each thing once: that it was not sent, that the failure is temporary,
// that it is not tried again, each at most once.
TEST_F(AutomationTest, AFailedSendSaysEachThingOnce)
{
    const struct {
        const char *name;
        Road road;
        bool forGood;
        QStringList to;
    } rows[] = {
        {"SMTP refused", Road::SmtpClient, true, {QStringLiteral("bob@fail.test")}},
        {"SMTP deferred", Road::SmtpClient, false, {QStringLiteral("bob@fail.test")}},
        {"SMTP refused one of two", Road::SmtpClient, true,
         {QStringLiteral("ann@ok.test"), QStringLiteral("bob@fail.test")}},
        {"direct delivery refused", Road::DirectDelivery, true, {QStringLiteral("bob@fail.test")}},
        {"direct delivery deferred", Road::DirectDelivery, false, {QStringLiteral("bob@fail.test")}},
        {"partly delivered, refused", Road::DirectDelivery, true,
         {QStringLiteral("ann@ok.test"), QStringLiteral("bob@fail.test")}},
        {"partly delivered, deferred", Road::BuiltInRelay, false,
         {QStringLiteral("ann@ok.test"), QStringLiteral("bob@fail.test")}},
        {"sendmail deferred", Road::Sendmail, false, {QStringLiteral("bob@fail.test")}},
    };
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    for (const auto &row : rows) {
        for (const bool window : {true, false}) {
            SCOPED_TRACE(std::string(row.name) + (window ? ", in the window" : ", in the summary"));
            RoadPeers peers({QStringLiteral("bob@fail.test")}, row.forGood);
            ASSERT_TRUE(peers.Ready());
            UseRoad(row.road, peers);
            Options().AlwaysShowSendingErrors = window;
            RecordedSendErrorWindow errors;
            ScopedService installed(&ProgramServices::sendErrorWindow, &errors);
            const qint64 key = Queue(row.to, QStringLiteral("Told"));
            prompter.clear();
            automation->SendAutomatedMessages(false);
            ASSERT_EQ(Row(key).status, 9);
            QStringList texts = errors.shown + prompter.messages();
            ASSERT_EQ(texts.size(), 1);
            texts << QStringLiteral("Not sent: ") + OutboxErrorShown(Row(key).lastError);
            for (const QString &text : std::as_const(texts))
                for (const char *phrase : {"not sent", "temporar", "again"})
                    EXPECT_LE(text.count(QLatin1String(phrase), Qt::CaseInsensitive), 1)
                        << phrase << " in: " << text.toStdString();
            ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
            dm->tblOutbox->Delete();
        }
    }
}

// sendmail's exit code 75 (EX_TEMPFAIL) asks for another try; any other
// non-zero code is its final word on the message: it waits for the user's
// edit, and neither the timer nor Send Messages hands it over again.
TEST_F(AutomationTest, SendmailsTemporaryExitDefersAndAnyOtherRefusesForGood)
{
    QTemporaryDir given;
    SendmailPlace sendmail(QStringLiteral("f=$(mktemp '%1/message.XXXXXX')\n"
                                          "cat > \"$f\"\n"
                                          "if grep -qi '^To:.*@later\\.test' \"$f\"; then echo 'try later' >&2; exit 75; fi\n"
                                          "if grep -qi '^To:.*@bad\\.test' \"$f\"; then echo 'bad address' >&2; exit 1; fi\n"
                                          "if grep -qi '^To:.*@worse\\.test' \"$f\"; then exit 67; fi\n"
                                          "exit 0\n")
                               .arg(given.path())
                               .toUtf8());
    Options().SendMethod = smLocalMailProgram;
    const auto tries = [&](const QString &address) {
        int n = 0;
        for (const QFileInfo &file : QDir(given.path()).entryInfoList(QDir::Files)) {
            QFile f(file.filePath());
            if (f.open(QIODevice::ReadOnly) && f.readAll().contains(address.toUtf8()))
                ++n;
        }
        return n;
    };
    const struct {
        const char *address;
        const char *exit;
        bool forGood;
    } cases[] = {
        {"ann@later.test", "exit code 75: try later", false},
        {"bob@bad.test", "exit code 1: bad address", true},
        {"cy@worse.test", "exit code 67", true},
    };
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    QList<qint64> keys;
    for (const auto &c : cases)
        keys << Queue({QString::fromLatin1(c.address)}, QString::fromLatin1(c.address));
    automation->SendAutomatedMessages(false);
    RunTimerFor(*automation, shell, clock, 10);
    automation->SendAutomatedMessages(false);
    for (int i = 0; i < keys.size(); ++i) {
        SCOPED_TRACE(cases[i].address);
        const OutboxRow row = Row(keys[i]);
        EXPECT_EQ(row.status, 9);
        EXPECT_TRUE(row.lastError.contains(QLatin1String(cases[i].exit))) << row.lastError.toStdString();
        if (cases[i].forGood) {
            EXPECT_TRUE(row.lastError.endsWith(
                QStringLiteral(" (not tried again until the message is edited or queued anew, or the sending settings are changed)")))
                << row.lastError.toStdString();
            EXPECT_EQ(tries(QString::fromLatin1(cases[i].address)), 1);
        } else {
            EXPECT_TRUE(row.lastError.contains(QLatin1String(" (next attempt after "))) << row.lastError.toStdString();
            EXPECT_GE(tries(QString::fromLatin1(cases[i].address)), 3);
        }
    }
}

// The next try follows the error in brackets, inside its sentence: an error
// text that ends with a full stop gives it up there.
TEST_F(AutomationTest, TheNextTryEndsTheErrorsSentence)
{
    SendmailPlace none(false);
    Options().SendMethod = smLocalMailProgram;
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("No sendmail"));
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(Row(key).lastError,
              QStringLiteral("No sendmail program was found on this computer.  Install a mail transfer agent (for "
                             "example the package \"msmtp-mta\") (next attempt after 3/5/2024 9:01:00 AM)"));
}

// ---- telling the user --------------------------------------------------------------

// Every failure is told once a run, counted by message and naming each:
// with the Options' "Always show sending errors" on, each message in a
// "Sending Error" window of its own, though all fail with the same error;
// off, all in the summary. The sending timer's run right after replies were
// queued (as Send in the respond window arms it) tells their failures; its
// later retries tell a message's same error again never, a new one once,
// whichever the option; a run the user asks for tells every failure.
TEST_F(AutomationTest, EveryFailureIsToldOnceCountedByMessage)
{
    for (const bool windows : {false, true}) {
        SCOPED_TRACE(windows ? "errors shown" : "errors not shown");
        Options().AlwaysShowSendingErrors = windows;
        RecordedSendErrorWindow window;
        ScopedService installed(&ProgramServices::sendErrorWindow, &window);
        FixedClock clock(2024, 3, 5, 9, 0, 0);
        auto server = std::make_unique<ScriptedSmtpServer>([] {
            // The server refuses the sender: every message fails with the
            // same error.
            ScriptedSmtpServer::Script script;
            script.mail = "451 4.7.1 Try again later";
            return script;
        }());
        UseServer(server->Port());
        const QStringList to{QStringLiteral("ann@example.org"), QStringLiteral("bob@example.org"),
                             QStringLiteral("cy@example.org")};
        QList<qint64> keys;
        for (const QString &address : to)
            keys << Queue({address}, QStringLiteral("For ") + address);
        const auto line = [&](int i) {
            return QStringLiteral("Sending to ") + to[i] + QStringLiteral(" failed with the error: ") +
                   Row(keys[i]).lastError;
        };
        const auto windowText = [&](int i) {
            return QStringLiteral("Sending to ") + to[i] + QStringLiteral(" failed with the error: \r\n\r\n") +
                   Row(keys[i]).lastError;
        };
        // Shown, each message has a window of its own, though their errors
        // read alike; not shown, every failure of the run is in one message.
        const auto windowTexts = [&] {
            QStringList texts;
            for (int i = 0; windows && i < to.size(); ++i)
                texts << windowText(i);
            return texts;
        };
        const auto summary = [&] {
            if (windows)
                return QStringList();
            QStringList lines;
            for (int i = 0; i < to.size(); ++i)
                lines << line(i);
            return QStringList{QStringLiteral("%1 messages could not be sent:\r\n\r\n").arg(lines.size()) +
                               lines.join(QStringLiteral("\r\n\r\n"))};
        };

        automation->tmrSendMessagesTimer();
        EXPECT_EQ(window.shown, windowTexts());
        EXPECT_EQ(prompter.messages(), summary());
        if (!windows) {
            EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Warning);
        }

        // The timer's retries fail the same way: nothing is told again.
        prompter.clear();
        window.shown.clear();
        EXPECT_GE(RunTimerFor(*automation, shell, clock, 10), 3);
        EXPECT_GE(Row(keys[0]).attempts, 3);
        EXPECT_TRUE(window.shown.isEmpty()) << window.shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();

        // A new error of the same messages: told once, as the first was.
        server = std::make_unique<ScriptedSmtpServer>([] {
            ScriptedSmtpServer::Script script;
            script.mail = "452 4.3.1 Insufficient system storage";
            return script;
        }());
        UseServer(server->Port());
        RunTimerFor(*automation, shell, clock, 11);
        EXPECT_TRUE(Row(keys[0]).lastError.contains(QLatin1String("452 4.3.1")));
        // (told by the first run that met it; the later ones, which told
        // nothing, noted later next attempts on the records)
        const auto withoutNextAttempt = [](QStringList texts) {
            for (QString &text : texts)
                text.remove(QRegularExpression(QStringLiteral(" \\(next attempt after [^)]*\\)")));
            return texts;
        };
        EXPECT_EQ(withoutNextAttempt(window.shown), withoutNextAttempt(windowTexts()));
        EXPECT_EQ(withoutNextAttempt(prompter.messages()), withoutNextAttempt(summary()));

        // The user's Send Messages tells every failure.
        prompter.clear();
        window.shown.clear();
        automation->SendAutomatedMessages(true);
        EXPECT_EQ(window.shown, windowTexts());
        EXPECT_EQ(prompter.messages(), summary());

        prompter.clear();
        for (const qint64 key : keys) {
            ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
            dm->tblOutbox->Delete();
        }
    }
}

// ---- a message queued again ----------------------------------------------------------

// A message that waits (refused, or deferred) and that the user edits from
// the Outbox and queues again is due at once, as a fresh reply is.
TEST_F(AutomationTest, AMessageQueuedAgainByTheUserGoesOutAsAFreshReplyDoes)
{
    for (const bool forGood : {true, false}) {
        SCOPED_TRACE(forGood ? "refused for good" : "deferred");
        ScriptedSmtpServer::Script script;
        (forGood ? script.refuseRecipients : script.deferRecipients) = QStringList{QStringLiteral("bob@example.org")};
        ScriptedSmtpServer server(script);
        UseServer(server.Port());
        FixedClock clock(2024, 3, 5, 9, 0, 0);
        const QString subject = forGood ? QStringLiteral("Refused") : QStringLiteral("Deferred");
        const qint64 key = Queue({QStringLiteral("bob@example.org")}, subject);
        automation->SendAutomatedMessages(true);
        ASSERT_EQ(Row(key).status, 9);

        // Edited from the Outbox: the address corrected, queued again.
        clock.advanceSeconds(5);
        ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
        const OutgoingMessage msg = MakePlainOutgoingMessage(subject, QStringLiteral("Body of ") + subject, false);
        ASSERT_TRUE(Requeue({QStringLiteral("robert@example.org")}, msg));
        // The respond window closes: the timers are armed again.
        shell.events.clear();
        automation->CommenceTimer(false);
        EXPECT_EQ(shell.ArmedSinceLastDisable(), QStringList{QStringLiteral("send 100")});
        automation->tmrSendMessagesTimer();
        EXPECT_FALSE(dm->tblOutbox->GotoKey(key));
        EXPECT_EQ(HistorySubjects(4).count(subject), 1);
    }
}

// A run the user stopped is not started again at once by the sending timer:
// the messages it did not reach wait for the sending interval, while a
// message queued since is due at once.
TEST_F(AutomationTest, ARunTheUserStoppedIsNotStartedAgainAtOnce)
{
    ScriptedSmtpServer server;
    UseServer(server.Port());
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    for (const char *subject : {"One", "Two", "Three"})
        Queue({QStringLiteral("bob@example.org")}, QString::fromLatin1(subject));
    shell.cancelAtPosition = 1;
    automation->SendAutomatedMessages(true);
    shell.cancelAtPosition = -1;
    EXPECT_EQ(server.Delivered(), 1);
    EXPECT_EQ(shell.ArmedSinceLastDisable(), QStringList{QStringLiteral("send 60000")});
    // The timer's looks within the sending interval send nothing.
    clock.advanceSeconds(60);
    automation->tmrSendMessagesTimer();
    EXPECT_EQ(server.Delivered(), 1);
    clock.advanceSeconds(Options().GetSendInterval() / 1000.0);
    automation->tmrSendMessagesTimer();
    EXPECT_EQ(server.Delivered(), 3);

    // Stopped again: a message queued since goes at once, and the others with it.
    for (const char *subject : {"Four", "Five"})
        Queue({QStringLiteral("bob@example.org")}, QString::fromLatin1(subject));
    shell.cancelAtPosition = 1;
    automation->SendAutomatedMessages(true);
    shell.cancelAtPosition = -1;
    EXPECT_EQ(server.Delivered(), 4);
    Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Six"));
    shell.events.clear();
    automation->CommenceTimer(false);
    EXPECT_EQ(shell.ArmedSinceLastDisable(), QStringList{QStringLiteral("send 100")});
    automation->tmrSendMessagesTimer();
    EXPECT_EQ(server.Delivered(), 6);
}

// ---- the run's steps, each on its own ----------------------------------------------

// A sending run of the kind, over the Outbox, remembering what it told in
// the test's own record.
class RunSteps {
public:
    RunSteps(TestHost &host, Table &outbox) : m_host(host), m_outbox(outbox) {}
    std::unique_ptr<SendingRun> operator()(SendingRun::Kind kind)
    {
        return std::make_unique<SendingRun>(m_host, m_outbox, kind, told);
    }
    ToldSendErrors told;

private:
    TestHost &m_host;
    Table &m_outbox;
};

// The run's records are the Outbox's as the run starts, in its order; one
// queued later is not the run's.
TEST_F(AutomationTest, ARunsRecordsAreTheOutboxsAsItStarts)
{
    RunSteps runOf(shell, *dm->tblOutbox);
    const qint64 a = Queue({QStringLiteral("a@example.org")}, QStringLiteral("A"));
    const qint64 b = Queue({QStringLiteral("b@example.org")}, QStringLiteral("B"));
    const qint64 c = Queue({QStringLiteral("c@example.org")}, QStringLiteral("C"));
    dm->tblOutbox->SetIndexFieldNames(QStringLiteral("Subject DESC"));
    auto run = runOf(SendingRun::Kind::Asked);
    run->ChooseRecords();
    Queue({QStringLiteral("d@example.org")}, QStringLiteral("D"));
    EXPECT_EQ(run->Keys(), (QList<qint64>{c, b, a}));
}

// Whether a record is sent now: by what earlier runs left with it, and by
// who asks.
TEST_F(AutomationTest, ARunConsidersEachRecordAsItsStateSays)
{
    RunSteps runOf(shell, *dm->tblOutbox);
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    const qint64 fresh = Queue({QStringLiteral("a@example.org")}, QStringLiteral("Fresh"));
    const qint64 deferred = Queue({QStringLiteral("b@example.org")}, QStringLiteral("Deferred"));
    const qint64 refused = Queue({QStringLiteral("c@example.org")}, QStringLiteral("Refused"));
    const qint64 heldBack = Queue({QStringLiteral("d@example.org")}, QStringLiteral("Held back"));
    const qint64 gone = Queue({QStringLiteral("e@example.org")}, QStringLiteral("Gone"));
    {
        auto run = runOf(SendingRun::Kind::Asked);
        run->NoteFailed(deferred, QStringLiteral("451 Try again later"), false, false);
        run->NoteFailed(refused, QStringLiteral("550 No such user"), true, false);
    }
    // Sent by an earlier run, but it could not leave the Outbox.
    IniFile ini(dbFolder() + OutboxSendState::FileName);
    ini.WriteString(QStringLiteral("Held back"), QString::number(heldBack),
                    QString::number(OutboxField(heldBack, QStringLiteral("Date")).toDouble(), 'g', 17));
    ASSERT_TRUE(ini.UpdateFile());
    ASSERT_TRUE(dm->tblOutbox->GotoKey(gone));
    dm->tblOutbox->Delete();

    using Turn = SendingRun::Turn;
    const struct {
        const char *name;
        qint64 key;
        Turn timed, asked;
    } cases[] = {
        {"fresh", fresh, Turn::Send, Turn::Send},
        {"deferred", deferred, Turn::Waiting, Turn::Send},
        {"refused for good", refused, Turn::Waiting, Turn::Waiting},
        {"sent, held back", heldBack, Turn::HeldBack, Turn::HeldBack},
        {"deleted since", gone, Turn::Gone, Turn::Gone},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runOf(SendingRun::Kind::Timed)->Consider(c.key), c.timed);
        EXPECT_EQ(runOf(SendingRun::Kind::Asked)->Consider(c.key), c.asked);
    }
    // Due: the timer's runs send it too.
    clock.advanceSeconds(61);
    EXPECT_EQ(runOf(SendingRun::Kind::Timed)->Consider(deferred), Turn::Send);
}

// A failure is noted on its record (its error with the next try, one
// attempt more) and told once: a retry of the timer that fails the same way
// tells nothing; a new error is told, in the "Sending Error" window when the
// Options show errors, else in the run's summary; the user's run tells it
// again.
TEST_F(AutomationTest, ARunNotesAFailureOnItsRecordAndTellsItOnce)
{
    RunSteps runOf(shell, *dm->tblOutbox);
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    RecordedSendErrorWindow window;
    ScopedService installed(&ProgramServices::sendErrorWindow, &window);
    const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("A"));
    const QString later = QStringLiteral("451 Try again later");
    const QString head = QStringLiteral("Sending to bob@example.org failed with the error: ");
    {
        auto run = runOf(SendingRun::Kind::Timed);
        run->NoteFailed(key, later, false, true);
        EXPECT_EQ(OutboxField(key, QStringLiteral("Status")).toInt(), 9);
        EXPECT_EQ(OutboxField(key, QStringLiteral("SendAttempts")).toInt(), 1);
        const QString error = later + QStringLiteral(" (next attempt after 3/5/2024 9:01:00 AM)");
        EXPECT_EQ(OutboxField(key, QStringLiteral("LastError")).toString(), error);
        EXPECT_DOUBLE_EQ(run->NextDue(), clock.now() + 1 / 1440.0);
        // Its first failure, told though the Options show no window.
        EXPECT_EQ(run->Untold(), QStringList{head + error});
        run->TellUser(false);
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 message could not be sent:\r\n\r\n") + head + error});
    }
    struct Step {
        const char *name;
        SendingRun::Kind kind;
        bool windows;
        QString error;
        int shown;      // windows shown so far
        bool untold;    // in the run's message at its end
    };
    const Step steps[] = {
        {"the timer's retry, the same error", SendingRun::Kind::Timed, false, later, 0, false},
        {"the same error, errors shown", SendingRun::Kind::Timed, true, later, 0, false},
        {"a new error, errors shown", SendingRun::Kind::Timed, true, QStringLiteral("421 Busy"), 1, false},
        {"a new error, no window", SendingRun::Kind::Timed, false, QStringLiteral("452 Full"), 1, true},
        {"that error again, no window", SendingRun::Kind::Timed, false, QStringLiteral("452 Full"), 1, false},
        {"the user's run", SendingRun::Kind::Asked, false, QStringLiteral("452 Full"), 1, true},
        {"the user's run, errors shown", SendingRun::Kind::Asked, true, QStringLiteral("452 Full"), 2, false},
    };
    int attempts = 1;
    for (const Step &s : steps) {
        SCOPED_TRACE(s.name);
        Options().AlwaysShowSendingErrors = s.windows;
        auto run = runOf(s.kind);
        run->NoteFailed(key, s.error, false, true);
        EXPECT_EQ(OutboxField(key, QStringLiteral("SendAttempts")).toInt(), ++attempts);
        EXPECT_EQ(window.shown.size(), s.shown);
        EXPECT_EQ(run->Untold().size(), s.untold ? 1 : 0);
    }
    EXPECT_TRUE(window.shown.last().startsWith(head + QStringLiteral("\r\n\r\n452 Full (next attempt after ")))
        << window.shown.last().toStdString();
}


// ---- partly delivered, aborted, silent, another road ------------------------------

// A message some of whose recipients got it (direct delivery and the
// built-in relay serve recipients one by one) is told as not sent to the
// ones still owed it, naming them only, and saying who has it; the summary
// counts such messages apart from those nobody got. With one, two and three
// such messages, the "Sending Error" window on and off.
TEST_F(AutomationTest, APartlyDeliveredMessageNamesOnlyWhoDidNotGetIt)
{
    for (const Road road : {Road::DirectDelivery, Road::BuiltInRelay}) {
        for (const bool windows : {false, true}) {
            for (int messages = 1; messages <= 3; ++messages) {
                SCOPED_TRACE(QStringLiteral("%1, %2 messages, errors %3")
                                 .arg(QString::fromLatin1(RoadName(road)))
                                 .arg(messages)
                                 .arg(windows ? "shown" : "not shown")
                                 .toStdString());
                QStringList failing;
                for (int i = 0; i < messages; ++i)
                    failing << QStringLiteral("bob%1@fail.test").arg(i);
                RoadPeers peers(failing, false);
                ASSERT_TRUE(peers.Ready());
                UseRoad(road, peers);
                Options().AlwaysShowSendingErrors = windows;
                RecordedSendErrorWindow window;
                ScopedService installed(&ProgramServices::sendErrorWindow, &window);
                QList<qint64> keys;
                for (int i = 0; i < messages; ++i)
                    keys << Queue({QStringLiteral("ann%1@ok.test").arg(i), failing[i]}, QStringLiteral("Partly %1").arg(i),
                                  {QStringLiteral("Cy Doe <cy%1@ok.test>").arg(i)});
                prompter.clear();
                automation->SendAutomatedMessages(false);
                QStringList lines;
                for (int i = 0; i < messages; ++i) {
                    const QString error = Row(keys[i]).lastError;
                    EXPECT_TRUE(error.contains(QStringLiteral("Already delivered to: ann%1@ok.test, cy%1@ok.test, who "
                                                              "will not receive it twice")
                                                   .arg(i)))
                        << error.toStdString();
                    lines << QStringLiteral("Sending to ") + failing[i] + QStringLiteral(" failed with the error: ") +
                                 error;
                }
                if (windows) {
                    // Each message's error is its own: each is shown, once.
                    ASSERT_EQ(window.shown.size(), messages);
                    for (int i = 0; i < messages; ++i)
                        EXPECT_EQ(window.shown[i], QString(lines[i]).replace(QStringLiteral("error: "),
                                                                               QStringLiteral("error: \r\n\r\n")));
                    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('\n').toStdString();
                } else {
                    EXPECT_TRUE(window.shown.isEmpty());
                    const QString head = messages == 1
                                             ? QStringLiteral("1 message could not be sent to all its recipients:")
                                             : QStringLiteral("%1 messages could not be sent to all their recipients:")
                                                   .arg(messages);
                    EXPECT_EQ(prompter.messages(),
                              QStringList{head + QStringLiteral("\r\n\r\n") + lines.join(QStringLiteral("\r\n\r\n"))});
                }
                for (const qint64 key : keys) {
                    ASSERT_TRUE(dm->tblOutbox->GotoKey(key));
                    dm->tblOutbox->Delete();
                }
            }
        }
    }
}

// Cancels the run when the send log shows Text for the Nth time.
class CancelAtServices : public TestAppServices {
public:
    CancelAtServices(const QString &text, int at) : m_text(text), m_at(at) {}
    void AddToDebugLog(const QString &text, const QString &routine) override
    {
        TestAppServices::AddToDebugLog(text, routine);
        if (text == m_text && ++m_seen == m_at)
            SetProcessingCancelled(Cancelled);
    }

private:
    QString m_text;
    int m_at;
    int m_seen = 0;
};

// The user stops the run while a message waits for its server (Cancel in
// the progress display, Abort Sending): that is no failure of the message.
// It stays queued as it was, without an error, an attempt more or a next
// attempt, and the next run of the timer sends it; the records the run did
// not reach are untouched. A message that had failed before keeps what it
// had.
TEST_F(AutomationTest, AnAbortedSendLeavesTheMessageQueuedAsItWas)
{
    for (const Road road : {Road::SmtpClient, Road::MailAccount, Road::DirectDelivery}) {
        for (const bool failedBefore : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1%2").arg(QString::fromLatin1(RoadName(road)),
                                                    failedBefore ? ", failed before" : "")
                             .toStdString());
            FixedClock clock(2024, 3, 5, 9, 0, 0);
            // The first message's server never answers: the SMTP server
            // stalls at its end, the mail exchanger never greets.
            ScriptedSmtpServer::Script script;
            script.stallAt = "end";
            ScriptedSmtpServer stalling(script);
            LoopbackExchanger silent(QHostAddress(QStringLiteral("127.0.0.1")), 0, "250 ok");
            silent.silent = true;
            DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
            RoadPeers peers({}, false);
            UseRoad(road, peers);
            Options().SMTPTimeOut = 600;
            Options().SMTPServerTimeOut = 600;
            if (road == Road::DirectDelivery)
                UseDirectDelivery(dns.Port(), silent.Port());
            else if (road == Road::SmtpClient)
                UseServer(stalling.Port());
            else
                Options().ImapServer.Outgoing.Port = stalling.Port();
            const qint64 first = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Stopped"));
            const qint64 second = Queue({QStringLiteral("carol@example.org")}, QStringLiteral("Not reached"));
            QString errorBefore;
            if (failedBefore) {
                SetDirectDeliveryPorts(QStringLiteral("53"), QStringLiteral("25"));
                RunSteps runOf(shell, *dm->tblOutbox);
                runOf(SendingRun::Kind::Timed)->NoteFailed(first, QStringLiteral("451 Try again later"), false, false);
                errorBefore = Row(first).lastError;
                if (road == Road::DirectDelivery)
                    UseDirectDelivery(dns.Port(), silent.Port());
            }
            CancelAtServices cancelling(road == Road::DirectDelivery ? QStringLiteral("Connecting...")
                                                                     : QStringLiteral("Sending Message with SMTP"),
                                        1);
            prompter.clear();
            automation->SendAutomatedMessages(false);
            EXPECT_TRUE(cancelling.logContains(QStringLiteral("Send aborted by the user")));
            const OutboxRow row = Row(first);
            EXPECT_EQ(row.status, failedBefore ? 9 : 0);
            EXPECT_EQ(row.lastError, errorBefore);
            EXPECT_EQ(row.attempts, failedBefore ? 1 : 0);
            const OutboxRow untouched = Row(second);
            EXPECT_EQ(untouched.status, 0);
            EXPECT_EQ(untouched.attempts, 0);
            EXPECT_TRUE(untouched.lastError.isEmpty());
            // Told once: neither message was tried.
            EXPECT_EQ(prompter.messages(),
                      QStringList{QStringLiteral("Sending was stopped: 2 messages were not tried. They stay in the Outbox.")});

            // No next attempt of its own: the timer's next run sends it
            // (after the one the user's stop asks for, the sending interval).
            UseRoad(road, peers);
            clock.advanceSeconds(Options().GetSendInterval() / 1000.0 + 1);
            automation->tmrSendMessagesTimer();
            EXPECT_FALSE(dm->tblOutbox->GotoKey(first));
            EXPECT_FALSE(dm->tblOutbox->GotoKey(second));
            EXPECT_EQ(peers.Tries(QStringLiteral("bob@example.org")), 1);
        }
    }
}

// A silent mail exchanger (it takes the connection, never greets) holds a
// run of direct delivery for the Options' time-out of direct delivery, and
// the message's error says that the server did not answer.
TEST_F(AutomationTest, ASilentExchangerIsToldAsNotAnswering)
{
    LoopbackExchanger silent(QHostAddress(QStringLiteral("127.0.0.1")), 0, "250 ok");
    silent.silent = true;
    ASSERT_TRUE(silent.listening);
    DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
    UseDirectDelivery(dns.Port(), silent.Port());
    Options().SMTPServerTimeOut = 1;
    Options().SMTPTimeOut = 3;   // the SMTP account's, not this road's
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    const qint64 key = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Silent"));
    automation->SendAutomatedMessages(false);
    EXPECT_EQ(Row(key).lastError, QStringLiteral("The mail server 127.0.0.1:%1 did not answer within 1 second (next "
                                                 "attempt after 3/5/2024 9:01:00 AM)")
                                      .arg(silent.Port()));
    // Told naming him once.
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("1 message could not be sent:\r\n\r\nSending to "
                                                              "bob@example.org failed with the error: ") +
                                               Row(key).lastError});
}

// A run held up by slow servers may end after the next attempt it noted for
// a message that failed early. That message's next attempt is noted anew
// from the end of the run, on the record and in what the user is told, so
// that it lies after the time told and no new run starts at once; one whose
// next attempt still lies ahead keeps it.
TEST_F(AutomationTest, ANextAttemptTheRunOutlastedIsNotedFromItsEnd)
{
    RunSteps runOf(shell, *dm->tblOutbox);
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    Options().chkSendMailImmediately = true;
    const qint64 early = Queue({QStringLiteral("ann@example.org")}, QStringLiteral("Early"));
    const qint64 refused = Queue({QStringLiteral("bob@example.org")}, QStringLiteral("Refused"));
    const qint64 late = Queue({QStringLiteral("cy@example.org")}, QStringLiteral("Late"));
    auto run = runOf(SendingRun::Kind::Asked);
    run->NoteFailed(early, QStringLiteral("451 Busy"), false, false);
    run->NoteFailed(refused, QStringLiteral("550 No such user"), true, false);
    clock.advanceSeconds(4 * 60);   // the next record took four minutes
    run->NoteFailed(late, QStringLiteral("451 Busy"), false, false);
    run->Finish();
    EXPECT_EQ(Row(early).lastError, QStringLiteral("451 Busy (next attempt after 3/5/2024 9:05:00 AM)"));
    EXPECT_EQ(Row(early).attempts, 1);
    EXPECT_EQ(Row(late).lastError, QStringLiteral("451 Busy (next attempt after 3/5/2024 9:05:00 AM)"));
    EXPECT_TRUE(Row(refused).lastError.endsWith(RefusedForGoodNote()));
    EXPECT_DOUBLE_EQ(run->NextDue(), clock.now() + 1 / 1440.0);
    run->TellUser(false);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages()[0].contains(QStringLiteral("Sending to ann@example.org failed with the error: 451 "
                                                               "Busy (next attempt after 3/5/2024 9:05:00 AM)")))
        << prompter.messages()[0].toStdString();
    // The timer's run at the time told leaves them waiting.
    EXPECT_EQ(runOf(SendingRun::Kind::Timed)->Consider(early), SendingRun::Turn::Waiting);
    clock.advanceSeconds(61);
    EXPECT_EQ(runOf(SendingRun::Kind::Timed)->Consider(early), SendingRun::Turn::Send);
}

// A message refused for good (sendmail exiting with 1, a 550 reply) waits
// until the user edits it, or until the sending road changes: another
// sending method, or other settings of it, makes it due again; the road
// it failed on, unchanged, leaves it waiting.
TEST_F(AutomationTest, AMessageRefusedForGoodIsTriedAgainByAnotherRoad)
{
    SendmailPlace refusing(QByteArray("cat > /dev/null\necho 'no such user' >&2\nexit 1\n"));
    ScriptedSmtpServer::Script refusingScript;
    refusingScript.rcpt = "550 5.1.1 No such user";
    ScriptedSmtpServer refusingServer(refusingScript);
    ScriptedSmtpServer good;
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    const struct {
        const char *name;
        std::function<void()> failOn, change;
        bool due;
    } cases[] = {
        {"sendmail, then SMTP", [] { Options().SendMethod = smLocalMailProgram; },
         [&] { UseServer(good.Port()); Options().SendMethod = smSMTP; }, true},
        {"SMTP, then another server", [&] { UseServer(refusingServer.Port()); }, [&] { UseServer(good.Port()); }, true},
        // (the refusing server refuses again: tried, not sent)
        {"SMTP, then another login", [&] { UseServer(refusingServer.Port()); },
         [] {
             Options().SmtpServer.UseAuth = true;
             Options().SmtpServer.UserName = QStringLiteral("ann");
         },
         true},
        {"SMTP, unchanged", [&] { UseServer(refusingServer.Port()); }, [] {}, false},
        {"sendmail, unchanged", [] { Options().SendMethod = smLocalMailProgram; }, [] {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Options().SendMethod = smSMTP;
        Options().SmtpServer = SmtpServerSettings();
        c.failOn();
        const qint64 key = Queue({QStringLiteral("bob@example.org")}, QString::fromLatin1(c.name));
        automation->SendAutomatedMessages(false);
        ASSERT_TRUE(Row(key).lastError.endsWith(RefusedForGoodNote())) << Row(key).lastError.toStdString();
        EXPECT_EQ(OutboxSendState::SendableCount(*dm->tblOutbox), 0);
        c.change();
        EXPECT_EQ(OutboxSendState::SendableCount(*dm->tblOutbox), c.due ? 1 : 0);
        // The timer's look (every minute) tries it, or leaves it waiting.
        clock.advanceSeconds(3600);
        automation->tmrSendMessagesTimer();
        const bool tried = !dm->tblOutbox->GotoKey(key) || Row(key).attempts == 2;
        EXPECT_EQ(tried, c.due);
        if (dm->tblOutbox->GotoKey(key))
            dm->tblOutbox->Delete();
    }
}

} // namespace
