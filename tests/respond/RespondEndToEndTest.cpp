// A message's whole road: retrieved from a local dovecot into the Inbox,
// answered in the respond window with the suggested response merged, queued,
// sent by the automated run to a recording SMTP server, and filed, with the
// History, the contact, the statistics and the Bayes training updated.
#include "RecordingDesktop.h"
#include "DnsTestServer.h"
#include "KeptScreenshot.h"
#include "ScopedService.h"
#include "../htmledit/EditorFixture.h"
#include "MailTestServers.h"
#include "PythonModules.h"
#include "ReplyFixture.h"
#include "SendTestSupport.h"
#include "SendmailPlace.h"
#include "SettledReply.h"
#include "TestAutomationHost.h"
#include "TypedReply.h"
#include "fields/ResponseSuggestion.h"
#include "mail/RetrievalRun.h"
#include "mail/SendingModule.h"
#include "mail/ui/RetrievalDialog.h"
#include "maildelivery/DeliveryRun.h"
#include "platform/Pop3Client.h"
#include "platform/Text.h"
#include "respond/ui/MessageEditorFrame.h"
#include "respond/ui/RecipientsFrame.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include "respond/ui/RespondWindow.h"
#include "respond/ui/ResponseComposer.h"
#include "settings/SubsystemServices.h"
#include "shell/MessageCommands.h"
#include "shell/AutomationTimers.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>
#include <QLineEdit>
#include <QTest>

namespace {

// The values in this mail come back in the first test's checks: the body's Gizmo is the product
// expected in the merged reply, the subject is expected with "RE: " before it, and the sender is
// matched to the contact inserted there. Change one and the checks must follow.
const char *const OrderMail = "From: \"Ann Lee\" <ann@customer.example>\r\n"
                              "To: sales@vendor.example\r\n"
                              "Subject: Where is my order?\r\n"
                              "Date: Sun, 10 Mar 2024 09:30:00 +0000\r\n"
                              "Message-ID: <order-1@customer.example>\r\n"
                              "MIME-Version: 1.0\r\n"
                              "Content-Type: text/plain; charset=utf-8\r\n"
                              "\r\n"
                              "I ordered a Gizmo last week. When will my package ship?\r\n";

// One paragraph of about 3,000 characters (words apart by blanks), starting
// with Start.
QString HugeLine(const QString &Start)
{
    // Words are added until the line holds 3,000 characters or more, so it ends with a whole word
    // and may run a little over: "Thank you" grows to word388 and 3,005 characters. The running
    // number makes each added word different, so a word lost, doubled or moved in transit shows in
    // a comparison. A Start of 3,000 characters or more comes back unchanged.
    QString line = Start;
    for (int i = 1; line.size() < 3000; ++i)
        line += QStringLiteral(" word%1").arg(i);
    return line;
}

// The longest line of the bytes, without its line break.
int LongestWireLine(const QByteArray &data)
{
    // Counts octets, not characters, as the limit on the wire is in octets. A CR before the LF
    // belongs to the break and is not counted: "ab\r\nabc\r\n" gives 3. Empty data gives 0.
    int longest = 0;
    for (const QByteArray &line : data.split('\n'))
        longest = qMax(longest, int(line.size()) - (line.endsWith('\r') ? 1 : 0));
    return longest;
}

// Builds on ReplyTest, whose database, options, prompter and view the tests use, and adds what a
// whole run touches besides: the desktop service, the cache and temporary directories, and the
// options for retrieving and sending. What lives in the environment or in process-wide defaults is
// put back in TearDown, since later tests share the process.
class RespondEndToEndTest : public ReplyTest {
protected:
    // The beeps of the runs, heard by no one.
    RecordingDesktop desktop;
    // Declared after desktop, since it holds a pointer to it: members are destroyed in reverse
    // order, so the registration goes before the object it points to.
    ScopedService<Desktop> installedDesktop{&ProgramServices::desktop, &desktop};
    // The environment as it was before the test. A null array, unlike an empty one, means that the
    // variable was not set, and TearDown tells the two apart for TMPDIR.
    QByteArray savedCacheHome, savedTmpDir;

    void SetUp() override
    {
        // The variables are changed before the base set-up runs, so whatever that set-up or a
        // process started later looks up already leads into the test's own directory.
        savedCacheHome = qgetenv("XDG_CACHE_HOME");
        savedTmpDir = qgetenv("TMPDIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/cache")));
        // The directory is made before TMPDIR names it, because code that asks for a temporary
        // file expects its directory to exist.
        QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", QFile::encodeName(dir.path() + QStringLiteral("/tmp")));
        ReplyTest::SetUp();
        // A failed ASSERT in the base set-up ends only that function and not this one. Without
        // this check the lines below would go on with options and a database that may not have
        // been set up.
        if (HasFatalFailure())
            return;
        // The options that the tests' results hang on are set here, whatever the defaults are. A
        // test that needs another value sets it after this, as the Maildir test does with
        // RetrieveMethod. The first test relies on cmbAfterSingleReplyAction being 0 when it
        // expects the respond window to close after sending.
        Options().RetrieveMethod = RetrievalMethod::Pop3;
        Options().ChokeDownload = 0;
        Options().POPMaxMessageSize = 0;
        Options().PendingMessageFolder.clear();
        Options().MessageRetrievalFolder.clear();
        Options().SMTPTimeOut = 60;
        Options().AlwaysShowSendingErrors = false;
        Options().CheckForInternetConnection = false;
        Options().chkBayesianDetection = true;
        Options().chkGuessProducts = true;
        Options().lbxProducts.clear();
        Options().cmbMessageFormat = mfSameOrPlain;
        Options().cmbAfterSingleReplyAction = 0;
        // These timeouts are static, shared by the whole process and not part of the options, so
        // they are set here and again in TearDown.
        Pop3Client::SetDefaultTimeouts(30000, 60000);
    }
    void TearDown() override
    {
        // The sending module goes first, while the database and options that the base class set up
        // are still there; the base tear-down follows.
        FreeMailSendModule();
        ReplyTest::TearDown();
        Pop3Client::SetDefaultTimeouts(30000, 60000);
        qputenv("XDG_CACHE_HOME", savedCacheHome);
        // qputenv with a null array would leave TMPDIR set but empty, which is not the same as
        // unset to the code that reads it, so a variable that was missing is removed again.
        if (savedTmpDir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmpDir);
    }
    // Hands back one value of a query for the checks. An invalid or NULL result turns into 0 or an
    // empty string when converted, so a check against a value other than these fails on a missing
    // row as it does on a wrong one.
    QVariant Value(const QString &sql) { return dm->DBVdr().SelectValue(sql); }
};

// The stages pass their work on through the database: retrieval fills the Inbox, the respond
// window turns that row into an Outbox row and a History row, and the automated run empties the
// Outbox. The counts that a later stage rests on are therefore ASSERTs, while the checks of
// contents are EXPECTs, so that one run shows several wrong values.
TEST_F(RespondEndToEndTest, RetrievedMessageIsAnsweredSentAndFiled)
{
    // A machine without dovecot, or one where the recording server cannot listen, skips the test
    // before any data is written. A dovecot that is there but does not start counts as a failure.
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    DovecotServer dovecot;
    QString error;
    ASSERT_TRUE(dovecot.Start(error)) << error.toStdString();
    dovecot.Deliver(QByteArray(OrderMail));

    // The contact, and a response with fields of the message, the contact, the profile and the product.
    dm->DBVdr().ExecSql(QStringLiteral("INSERT INTO Contacts (Email, FullName, FirstName, LastName, Company) VALUES "
                                       "('ann@customer.example', 'Ann Lee', 'Ann', 'Lee', 'Customer Ltd')"));
    // The contact was written by plain SQL, past the table object, so the table has to read its
    // rows again before the program looks the sender up in it.
    dm->tblContacts->Refresh();
    ResponseSpec spec{QStringLiteral("Shipping times")};
    spec.htmlType = 0;
    spec.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    // The merge is checked piece by piece below: the first line becomes "Dear Ann of Customer
    // Ltd,", the product fields become Gizmo and its web page, and the signature gives the two
    // lines of the profile. #START# marks the place of the caret and leaves no text of its own.
    spec.plainBody = QStringLiteral("Dear %CONTACT_FIRST_NAME% of %CONTACT_COMPANY%,\r\n\r\n#START#Your "
                                    "%PRODUCT_NAME% ships tomorrow; see %PRODUCT_WEB_PAGE%.\r\n\r\n"
                                    "%PROFILE_SIGNATURE%");
    const int response = AddResponse(spec);
    // A second response makes the choice of the right one mean something: with a single row in the
    // table, the wait for GetResponseIndex() below could not tell a correct pick from a blind one.
    ResponseSpec other{QStringLiteral("Price list")};
    other.htmlType = 0;
    other.plainSubject = QStringLiteral("Prices");
    other.plainBody = QStringLiteral("Prices attached.");
    AddResponse(other);
    // The default is named both in the options and in the data module, and the table is read
    // again, before the window is prepared. Nothing in the test picks a response by hand; the
    // window has to arrive at this one by itself.
    Options().DefaultResponse = QStringLiteral("Shipping times");
    dm->DefaultResponseName = QStringLiteral("Shipping times");
    dm->tblResponses->Refresh();

    // 1. Retrieval.
    Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), dovecot.UserName(), dovecot.Password(),
                                                false, dovecot.Pop3Port());
    // The run is over when the call returns, so the table can be refreshed and counted at once.
    // Texts that the program would have shown to the user are gathered by the prompter and printed
    // if the count is wrong.
    RunMessageRetrieval(true, true);
    dm->tblInbox->Refresh();
    ASSERT_EQ(RowCount(QStringLiteral("Inbox")), 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
    // Retrieval takes the message off the server as well as storing it. The Inbox row was asserted
    // just before, so a count of 0 here means moved, not lost.
    EXPECT_EQ(dovecot.MessageCount(), 0);
    // Index is a keyword of SQL, so the column's name has to stand in double quotes, here and in
    // the other queries that use it.
    const qint64 inboxIndex = Value(QStringLiteral("SELECT \"Index\" FROM Inbox")).toLongLong();
    EXPECT_EQ(Value(QStringLiteral("SELECT SenderEmail FROM Inbox")).toString(), QStringLiteral("ann@customer.example"));

    // 2. The respond window on it, offscreen.
    dm->tblInbox->First();
    // The request carries the table itself along with the message's index, so the table is put on
    // the message's row before the window gets it.
    RespondRequest request;
    request.Mode = rmReply;
    request.SourceTable = dm->tblInbox;
    request.MessageIndex = inboxIndex;
    auto window = std::make_unique<RespondWindow>();
    window->Prepare(request);
    window->show();
    ResponseComposer *panel = window->ResponsePanel;
    // The editor's page loads asynchronously and the window chooses the response on its own, so
    // both have to be waited for; reading the fields right after show() could find them empty.
    ASSERT_TRUE(WaitFor([&] { return panel->Editor->IsHTMLEditorReady() && panel->GetResponseIndex() == response; },
                        40000));
    // The wait above ends when the response is chosen, which does not yet say that its text stands
    // in the editor. qWait keeps the event loop running for another 400 ms so that the text can
    // get there before it is read.
    QTest::qWait(400);
    ASSERT_TRUE(window->HasOriginalMessage());
    EXPECT_EQ(window->GetOriginalMessage().Subject, QStringLiteral("Where is my order?"));
    EXPECT_EQ(panel->RecipientsPanel->edtTo->text(), QStringLiteral("Ann Lee <ann@customer.example>"));
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("RE: Where is my order?"));
    const QString merged = panel->Editor->GetMessageBody(false);
    EXPECT_TRUE(merged.contains(QStringLiteral("Dear Ann of Customer Ltd,"))) << merged.toStdString();
    EXPECT_TRUE(merged.contains(QStringLiteral("Your Gizmo ships tomorrow; see www.gizmo.example.")))
        << merged.toStdString();
    // The editor may break lines with CRLF or with LF alone; the check takes both, since only the
    // order of the two signature lines matters here.
    EXPECT_TRUE(merged.contains(QStringLiteral("Sam Seller\r\nVendor Sales")) ||
                merged.contains(QStringLiteral("Sam Seller\nVendor Sales")))
        << merged.toStdString();
    KeepScreenshot(window.get(), QStringLiteral("respond_end_to_end"));

    // 3. Send queues it; the window closes after a single reply.
    QAction *send = panel->findChild<QAction *>(QStringLiteral("tbiSendMessage"));
    // The action is looked up by its object name, so renaming it in the window makes this null.
    // The ASSERT stops the test before the pointer is used.
    ASSERT_NE(send, nullptr);
    send->trigger();
    EXPECT_FALSE(window->isVisible());
    // An empty prompter shows that the reply was queued without a question or a warning to the
    // user.
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    // Read while the window still exists; the next line destroys it, so that the automated run
    // works from the database alone.
    EXPECT_EQ(window->GetMessagesProcessed(), 1);
    window.reset();
    ASSERT_EQ(RowCount(QStringLiteral("Outbox")), 1);
    EXPECT_EQ(RowCount(QStringLiteral("Inbox")), 0);
    // The answered message leaves the Inbox as soon as the reply is queued and is filed with
    // HistoryCode 1. The reply itself joins it in the History after delivery, which makes the two
    // rows counted further down.
    EXPECT_EQ(RowCount(QStringLiteral("History"), QStringLiteral("HistoryCode=1 AND Subject='Where is my order?'")), 1);

    // 4. The automated run delivers it.
    Options().SendMethod = smSMTP;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  sink.Port());
    TestAutomationHost host;
    AutomationTimers automation(host);
    // Delivery is finished when this returns: the sink's messages are counted on the next line
    // with no wait between.
    automation.SendAutomatedMessages(false);
    ASSERT_EQ(sink.Messages().size(), 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
    const SmtpSink::Received received = sink.Messages().first();
    EXPECT_EQ(received.mailFrom, QStringLiteral("sales@vendor.example"));
    EXPECT_EQ(received.rcptTos, QStringList{QStringLiteral("ann@customer.example")});
    EXPECT_TRUE(received.data.contains("Subject: RE: Where is my order?\r\n")) << received.data.constData();
    // A display name without special characters may stand in the header quoted or bare, and both
    // forms mean the same address, so both pass.
    EXPECT_TRUE(received.data.contains("To: \"Ann Lee\" <ann@customer.example>\r\n") ||
                received.data.contains("To: Ann Lee <ann@customer.example>\r\n"))
        << received.data.constData();
    // The checks above read the raw bytes, where folding or a transfer encoding could hide a text.
    // From here on the message is read as a mail reader would decode it.
    const ParsedMessage parsed = ParseMessage(received.data);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.subject, QStringLiteral("RE: Where is my order?"));
    EXPECT_TRUE(parsed.body.text.contains(QStringLiteral("Dear Ann of Customer Ltd,"))) << parsed.body.text.toStdString();
    EXPECT_TRUE(parsed.body.text.contains(QStringLiteral("Your Gizmo ships tomorrow")));
    EXPECT_TRUE(WireLinesValid(received.data));

    // 5. Every table.
    EXPECT_EQ(RowCount(QStringLiteral("Inbox")), 0);
    EXPECT_EQ(RowCount(QStringLiteral("Outbox")), 0);
    // One row is the answered original, already filed when the reply was queued, and the other is
    // the sent reply, told apart on the next line by its "RE: " subject.
    EXPECT_EQ(RowCount(QStringLiteral("History")), 2);
    EXPECT_EQ(RowCount(QStringLiteral("History"), QStringLiteral("Subject='RE: Where is my order?'")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT UsageCount FROM Responses WHERE \"Index\"=%1").arg(response)).toInt(), 1);
    // The number of training rows depends on the words of the message, so the check asks only that
    // there are some for this response.
    EXPECT_GT(RowCount(QStringLiteral("Bayes"), QStringLiteral("ResponseIndex=%1").arg(response)), 0);
    EXPECT_EQ(RowCount(QStringLiteral("Contacts")), 1);
    EXPECT_GE(Value(QStringLiteral("SELECT UserSentCount FROM Contacts")).toInt(), 1);
    // The counts are summed because the figures may be spread over several rows. SUM over no rows
    // is NULL, which toInt() makes 0, so a missing row fails the check too. Rows of Type 2 carry
    // the response's index in IDForType, and the reply has to be counted there as well as under
    // Type 0.
    EXPECT_EQ(Value(QStringLiteral("SELECT SUM(Replied) FROM Stats WHERE Type=0")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT SUM(Replied) FROM Stats WHERE Type=2 AND IDForType=%1").arg(response)).toInt(),
              1);
}

// The lines of a plain text that hold more than blanks and quote marks and
// that Keep takes.
QStringList TextLines(const QString &Text, const std::function<bool(const QString &)> &Keep)
{
    // The test for emptiness works on a copy, because remove() changes the string it is called on;
    // Keep and the result get the line untouched. So "> > " is dropped, while "> a " is handed to
    // Keep with its trailing blank still on it.
    QStringList lines;
    for (const QString &line : SplitLines(Text)) {
        QString bare = line;
        if (!bare.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QLatin1Char('>')).isEmpty() && Keep(line))
            lines << line;
    }
    return lines;
}

// The lines of a plain text that end in a blank, quote marks of an empty
// quoted line ("> ") aside: a reader shows each as a line broken early.
QStringList LinesEndingInABlank(const QString &Text)
{
    // "> Hello " is reported and "> " is not, because TextLines drops lines without text before
    // this condition sees them. For the same reason a line of nothing but blanks is not reported;
    // the HTML test counts those separately.
    return TextLines(Text, [](const QString &line) {
        return line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\t'));
    });
}

// A plain reply quotes the original under its header and one empty quoted
// line, its long lines (one longer than SMTP carries too) wrapped at 70
// characters, and the message reaches the receiver so on every road: no
// word lost, no line ending in a blank.
TEST_F(RespondEndToEndTest, APlainReplyQuotesLongLinesWrappedOnEveryRoad)
{
    // The replies here are made with ReplyComposer on the fixture's view, without a respond
    // window, so the test is about quoting, wrapping and transport and not about the editor.
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    DnsTestServer dns(AnswerMx({{10, QByteArray("127.0.0.1")}}));
    QTemporaryDir sendmailMessages;
    // The script put in sendmail's place copies its standard input to a file and exits with 0,
    // which tells the program that the mail was taken. The directory is declared first and so
    // outlives the script that writes into it.
    SendmailPlace sendmail(QStringLiteral("cat > '%1/message.eml'\nexit 0\n").arg(sendmailMessages.path()).toUtf8());
    // The ports are process-wide. The guard puts the standard ones for DNS and SMTP back even when
    // an ASSERT leaves the test early.
    const auto cleanUp = qScopeGuard([] { SetDirectDeliveryPorts(QStringLiteral("53"), QStringLiteral("25")); });

    const QString longLine = QStringLiteral("This is a rather long line that goes on and on and should not be broken "
                                            "in the middle, since the reader wraps it to the window.");
    // A paragraph longer than a line on the wire may be (998 octets).
    const QString hugeLine = HugeLine(QStringLiteral("Please see the attached invoice"));
    // Each length that matters occurs: short lines, an empty one, a line of 127 characters, one of
    // 254, and a paragraph of 3,003 characters. The doubled line has no blank at its seam, so
    // "window.This" is one word there and must stay one after wrapping.
    const QString original = QStringLiteral("Hello,\r\n\r\n") + longLine + QStringLiteral("\r\nA short line.\r\n") +
                             longLine + longLine + QStringLiteral("\r\n") + hugeLine + QStringLiteral("\r\nAnn");
    ResponseSpec spec{QStringLiteral("Thanks")};
    spec.htmlType = 0;
    spec.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    spec.plainBody = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%,\r\n\r\nthank you for writing.");
    spec.append = true;
    const int response = AddResponse(spec);
    Options().SMTPTimeOut = 60;
    Options().AlwaysShowSendingErrors = false;
    Options().CheckForInternetConnection = false;

    // The first two rows share the method smSMTP and differ only in the relay flag, which goes
    // into AlwaysUseMultiThreadSMTPEngine. The last one leaves its message in a file, the others
    // at the sink.
    const struct {
        const char *road;
        int method;
        bool relay;
    } roads[] = {
        {"SMTP", smSMTP, false},
        {"the built-in relay", smSMTP, true},
        {"the mail account's outgoing server", smMailAccount, false},
        {"direct delivery", smDirect, false},
        {"sendmail", smLocalMailProgram, false},
    };
    // The sink keeps its messages from round to round, so each round compares with the count from
    // before its own run. The subject names the road, which ties a reply to its round. sendmail
    // comes once in the table, so its file cannot be left over from an earlier round.
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        const QString subject = QStringLiteral("Question by ") + QLatin1String(road.road);
        AddInboxMessage(subject, original);
        ReplyComposer composer(view);
        ASSERT_EQ(composer.SetReplyToResponse(response, false), moApplied);
        ASSERT_FALSE(view.html);
        ASSERT_TRUE(composer.Send(response)) << prompter.messages().join(QLatin1Char('|')).toStdString();

        // The settings for all the roads are written in every round, and SendMethod with the relay
        // flag decides which of them count. The SMTP server, the account's outgoing server and the
        // direct delivery port all lead to the same sink.
        Options().SendMethod = SendingMethod(road.method);
        Options().AlwaysUseMultiThreadSMTPEngine = road.relay;
        const SmtpServerSettings server =
            MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false, sink.Port());
        Options().SmtpServer = server;
        Options().ImapServer.Server = QStringLiteral("127.0.0.1");
        Options().ImapServer.ServerFilesSent = true;
        Options().ImapServer.Outgoing = server;
        Options().DNSHost = QStringLiteral("127.0.0.1");
        // Direct delivery takes no server from the options: it asks the DNS server here for the
        // exchanger and then connects to it on the second port. Neither test server listens on a
        // standard port, so both are given.
        SetDirectDeliveryPorts(QString::number(dns.Port()), QString::number(sink.Port()));
        const int before = sink.Messages().size();
        TestAutomationHost host;
        AutomationTimers automation(host);
        automation.SendAutomatedMessages(false);

        QByteArray data;
        // Opening the file doubles as the check that sendmail was called at all, as the growing
        // count does for the sink on the other roads.
        if (road.method == smLocalMailProgram) {
            QFile file(sendmailMessages.filePath(QStringLiteral("message.eml")));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << prompter.messages().join(QLatin1Char('|')).toStdString();
            data = file.readAll();
        } else {
            ASSERT_EQ(sink.Messages().size(), before + 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
            data = sink.Messages().last().data;
        }
        const ParsedMessage parsed = ParseMessage(data);
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.subject, QStringLiteral("RE: ") + subject);
        ASSERT_EQ(parsed.body.mimeType, QStringLiteral("text/plain"));
        const QStringList lines = SplitLines(parsed.body.text);
        // The header, one empty quoted line, then the original's words in
        // lines of at most 70 characters, the short ones as they were.
        const int header = int(lines.indexOf(QRegularExpression(QStringLiteral("> On .* wrote:"))));
        // Greater than 0 and not just found: the response's own text has to stand above the quote.
        // A header that is missing gives -1 and fails here too.
        ASSERT_GT(header, 0) << parsed.body.text.toStdString();
        EXPECT_EQ(lines.value(header + 1), QStringLiteral("> "));
        QStringList quoted;
        // Starts after the header and the empty quoted line. The limit is 72 because the quote
        // mark and its blank come on top of the 70 characters of text. mid(2) takes those two off
        // again, so an empty quoted line "> " becomes an empty string.
        for (const QString &line : lines.mid(header + 2)) {
            EXPECT_TRUE(line.startsWith(QLatin1String("> "))) << line.toStdString();
            EXPECT_LE(line.size(), 72) << line.toStdString();
            quoted << line.mid(2);
        }
        EXPECT_EQ(quoted.mid(0, 2), (QStringList{QStringLiteral("Hello,"), QString()}));
        EXPECT_TRUE(quoted.contains(QStringLiteral("A short line.")));
        EXPECT_EQ(quoted.last(), QStringLiteral("Ann"));
        // Wrapping may change where the lines break but not the words. Both sides are put on one
        // line with runs of blanks made single, so they are equal only if the words are the same
        // and in the same order.
        EXPECT_EQ(quoted.join(QLatin1Char(' ')).simplified(), QString(original).replace(QStringLiteral("\r\n"), QStringLiteral(" ")).simplified());
        // The limit of 998 leaves out the line break, and so does LongestWireLine. The quoted text
        // is wrapped by now, but the check is on the raw bytes, headers included.
        EXPECT_LE(LongestWireLine(data), 998);
        EXPECT_EQ(LinesEndingInABlank(parsed.body.text), QStringList()) << parsed.body.text.toStdString();
        EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("Dear Ann,"), QString(),
                                                QStringLiteral("thank you for writing.")}));
    }
}

// The reply headers the program starts with: the sender's and the
// recipients' addresses, the date and the subject.
const char *const PlainReplyHeader = "From: %MESSAGE_SENDER_FULL_EMAIL%\r\nSent: %MESSAGE_LONG_DATE%\r\n"
                                     "To: %MESSAGE_TO_RECIPIENTS%\r\nSubject: %MESSAGE_SUBJECT%";
// Has the same fields in the same order as the plain header, with a break before each line but the
// first. Read as text it therefore gives the same four lines, and the HTML test compares them one
// to one.
const char *const HtmlReplyHeader = "<DIV style=\"font-family: Tahoma, Arial, sans-serif; font-size: 10pt\">\r\n"
                                    "<b>From:</b> %MESSAGE_SENDER_FULL_EMAIL%\r\n"
                                    "<BR><b>Sent:</b> %MESSAGE_LONG_DATE%\r\n"
                                    "<BR><b>To:</b> %MESSAGE_TO_RECIPIENTS%\r\n"
                                    "<BR><b>Subject:</b> %MESSAGE_SUBJECT%\r\n</DIV>";

// The quoted lines of a plain text that hold more than the quote marks.
QStringList QuotedTextLines(const QString &Text)
{
    // Takes the quote marks at the start of the line as the sign. Empty quoted lines are already
    // gone, as TextLines drops them.
    return TextLines(Text, [](const QString &line) { return line.startsWith(QLatin1Char('>')); });
}

// The words of the quoted lines of a plain text, without their quote marks,
// one blank apart.
QString QuotedWords(const QString &Text)
{
    // Undoes the wrapping so that texts wrapped differently can be compared: "> a b" and "> c"
    // give "a b c", just as "> a b c" does. Cutting two characters presumes that a quoted line
    // begins with "> "; the marks of a deeper quote stay in as words.
    QStringList words;
    for (const QString &line : QuotedTextLines(Text))
        words << line.mid(2);
    return words.join(QLatin1Char(' ')).simplified();
}

// The plain-text part of an HTML reply says what the reply's HTML says, the
// words the user typed into it included, laid out for a plain-text reader:
// paragraphs apart, list items with their bullets, a table row on one line,
// and the original quoted as the plain reply quotes it, its header with the
// addresses.
TEST_F(RespondEndToEndTest, TheHtmlReplysPlainPartReadsAsItsHtml)
{
    // The same message is answered twice, first in HTML and then in plain text. The plain part of
    // the first reply is checked against a fixed layout for the response's words, and against the
    // second reply for the quoted original.
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    Options().SendMethod = smSMTP;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  sink.Port());
    // Makes the HTML reply carry a plain-text alternative, the part that this test is about; the
    // shape checked in sendReply shows both parts.
    Options().AlwaysSendMultipartHTML = true;
    Options().ReplyHeaderText = SplitLines(QLatin1String(PlainReplyHeader));
    Options().ReplyHeaderHTML = SplitLines(QLatin1String(HtmlReplyHeader));

    const QString longLine = QStringLiteral("We would like to know when your shop is open, since we could only come "
                                            "by on a Saturday or late on a weekday.");
    ResponseSpec spec{QStringLiteral("Opening hours")};
    spec.plainSubject = spec.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    spec.plainBody = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%,\r\n\r\n#START#We are open every day.");
    // Each structure has its counterpart in the expected lines below: a paragraph is followed by
    // an empty line, a list item becomes "- Weekdays", and the cells of a row are joined as
    // "Monday to Friday | 9am to 5pm". The typed words go in at #START#, directly before "Our
    // hours:".
    spec.htmlBody = QStringLiteral("<html><body><p>Dear %MESSAGE_SENDER_FIRST_NAME%,</p><p>#START#Our hours:</p>"
                                   "<ul><li>Weekdays</li><li>Saturdays</li></ul>"
                                   "<table><tr><td>Monday to Friday</td><td>9am to 5pm</td></tr>"
                                   "<tr><td>Saturday</td><td>10am to 1pm</td></tr></table>"
                                   "<p>Regards</p></body></html>");
    spec.append = true;
    AddResponse(spec);
    Options().DefaultResponse = spec.name;
    dm->DefaultResponseName = spec.name;
    dm->tblResponses->Refresh();

    // The reply in each format, with the user's words typed in where the
    // response puts the caret; the plain text of what the server received.
    const auto sendReply = [&](bool html) -> QString {
        Options().cmbMessageFormat = html ? mfAlwaysHTML : mfAlwaysPlain;
        const qint64 inboxIndex = AddInboxMessage(QStringLiteral("Opening hours"),
                                                  QStringLiteral("Hello,\r\n\r\n") + longLine + QStringLiteral("\r\nAnn"));
        RespondRequest request;
        request.Mode = rmReply;
        request.SourceTable = dm->tblInbox;
        request.MessageIndex = inboxIndex;
        auto window = std::make_unique<RespondWindow>();
        window->Prepare(request);
        window->show();
        ResponseComposer *panel = window->ResponsePanel;
        // An ASSERT returns without a value and cannot be used in a lambda that returns a string.
        // So a failure is recorded with ADD_FAILURE and an empty string returned, and the caller
        // stops the test by asking HasFailure() after the call.
        if (!ReplySettled(*panel) || panel->Editor->HTMLMode() != html) {
            ADD_FAILURE() << "the reply did not come up";
            return QString();
        }
        TypeIntoReply(*panel->Editor, QStringLiteral("Thanks for asking. "));
        // The typed keys reach the page asynchronously, so the reply has to settle again. Sending
        // at once could queue a text without the typed words.
        if (!ReplySettled(*panel)) {
            ADD_FAILURE() << "the typing did not settle";
            return QString();
        }
        KeepScreenshot(window.get(), html ? QStringLiteral("html_reply_plain_part") : QStringLiteral("plain_reply"));
        panel->findChild<QAction *>(QStringLiteral("tbiSendMessage"))->trigger();
        window.reset();
        // Counted after Send and before the run: the action only queues the reply, and the run is
        // what brings it to the server.
        const int before = sink.Messages().size();
        TestAutomationHost host;
        AutomationTimers automation(host);
        automation.SendAutomatedMessages(false);
        if (sink.Messages().size() != before + 1) {
            ADD_FAILURE() << prompter.messages().join(QLatin1Char('|')).toStdString();
            return QString();
        }
        const ParsedMessage parsed = ParseMessage(sink.Messages().last().data);
        EXPECT_TRUE(parsed.ok);
        if (!html) {
            EXPECT_EQ(parsed.body.Shape(), QStringLiteral("text/plain"));
            return parsed.body.text;
        }
        EXPECT_EQ(parsed.body.Shape(), QStringLiteral("multipart/alternative(text/plain,text/html)"));
        // Find gives null when there is no such part. The empty string returned then makes the
        // search for the quoted header fail in the test itself.
        const ParsedPart *plain = parsed.body.Find(QStringLiteral("text/plain"));
        return plain ? plain->text : QString();
    };
    const QString htmlPlainPart = sendReply(true);
    ASSERT_FALSE(HasFailure());
    const QString plainReply = sendReply(false);
    ASSERT_FALSE(HasFailure());

    // The reply's own words.
    const QStringList lines = SplitLines(htmlPlainPart);
    // indexOf with a regular expression wants the whole line to match, hence the ".*" at its end.
    // The response's own lines must come first, so an index of 0 is as wrong as -1.
    const int quoteStart = int(lines.indexOf(QRegularExpression(QStringLiteral("> From: .*"))));
    ASSERT_GT(quoteStart, 0) << htmlPlainPart.toStdString();
    // All the lines above the quote are compared, twelve of them, so an extra or a missing empty
    // line between paragraph, list and table fails as well as a wrong word.
    EXPECT_EQ(lines.mid(0, quoteStart),
              (QStringList{"Dear Ann,", "", "Thanks for asking. Our hours:", "", "- Weekdays", "- Saturdays", "",
                           "Monday to Friday | 9am to 5pm", "Saturday | 10am to 1pm", "", "Regards", ""}))
        << htmlPlainPart.toStdString();
    // The original, quoted as the plain reply quotes it: the same header,
    // one empty quoted line, the same words (the plain reply wraps its long
    // line at 70 characters, the HTML's reader wraps it to the window).
    EXPECT_EQ(lines.at(quoteStart), QStringLiteral("> From: Ann Lee <ann@customer.example>"));
    const QStringList plainLines = SplitLines(plainReply);
    const int plainStart = int(plainLines.indexOf(lines.at(quoteStart)));
    ASSERT_GT(plainStart, 0) << plainReply.toStdString();
    // The six lines are the four header fields, the empty quoted line and the greeting. That is
    // why the next check finds the empty line at offset 4 from the start of the quote.
    EXPECT_EQ(lines.mid(quoteStart, 6), plainLines.mid(plainStart, 6)) << htmlPlainPart.toStdString() << "\n----\n"
                                                                       << plainReply.toStdString();
    EXPECT_EQ(lines.mid(quoteStart + 4, 2), (QStringList{QStringLiteral("> "), QStringLiteral("> Hello,")}));
    // Compares words and not lines, since the line of 109 characters is wrapped in the plain reply
    // and left whole in the HTML reply's plain part, as the next line checks.
    EXPECT_EQ(QuotedWords(htmlPlainPart), QuotedWords(plainReply));
    EXPECT_TRUE(lines.contains(QStringLiteral("> ") + longLine));
    for (const QString &line : QuotedTextLines(plainReply))
        EXPECT_LE(line.size(), 72) << line.toStdString();
    EXPECT_EQ(lines.last(), QStringLiteral("> Ann"));
    // No line of blanks, none ending in one.
    EXPECT_EQ(lines.size(), TextLines(htmlPlainPart, [](const QString &) { return true; }).size() +
                                lines.count(QString()) + lines.count(QStringLiteral("> ")));
    // Lines with text are covered here. Lines made of blanks alone escape this function, and the
    // count above catches them: it accounts only for lines with text, empty ones and "> ".
    EXPECT_EQ(LinesEndingInABlank(htmlPlainPart), QStringList());
}

// An original with a Reply-To of two addresses (one name encoded) and a Cc
// whose name holds a comma, answered in the respond window: the reply goes to
// the Reply-To addresses, its Cc box and header hold the Cc, and the quoted
// header shows the Cc's name as written, in the HTML and in its plain part.
TEST_F(RespondEndToEndTest, AReplyGoesToTheReplyToAndQuotesTheCcAsWritten)
{
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    Options().SendMethod = smSMTP;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  sink.Port());
    Options().AlwaysSendMultipartHTML = true;
    Options().chkIncludeCcRecips = true;
    Options().cmbMessageFormat = mfAlwaysHTML;
    // The Cc line is put in only if the message has a Cc. The condition opens in the second entry
    // and closes at the start of the third, so the entries are read as one text, in this order.
    Options().ReplyHeaderHTML = QStringList{QStringLiteral("<b>From:</b> %MESSAGE_SENDER_FULL_EMAIL%"),
                                            QStringLiteral("%CONDITION:MESSAGE_CC_RECIPIENTS<>NOTHING%<BR><b>Cc:</b> "
                                                           "%MESSAGE_CC_RECIPIENTS%"),
                                            QStringLiteral("%CONDITION:END%<BR><b>Subject:</b> %MESSAGE_SUBJECT%")};
    ResponseSpec spec{QStringLiteral("Invoice")};
    spec.plainSubject = spec.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    spec.plainBody = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%,");
    spec.htmlBody = QStringLiteral("<html><body><p>Dear %MESSAGE_SENDER_FIRST_NAME%,</p></body></html>");
    spec.append = true;
    AddResponse(spec);
    Options().DefaultResponse = spec.name;
    dm->DefaultResponseName = spec.name;
    dm->tblResponses->Refresh();

    // The comma is why the name stands in quotes: without them an address list would break in two
    // at that point.
    const QString cc = QStringLiteral("\"\u00d6konomie, Abt.\" <oekonomie@shop.test>");
    RespondRequest request;
    request.Mode = rmReply;
    request.SourceTable = dm->tblInbox;
    // The raw headers go in along with the message, as the Reply-To is found there and not in the
    // sender's address. Its list is folded over two lines, and the Cc's name travels as an encoded
    // word whose decoded form is the string cc above.
    request.MessageIndex = AddInboxMessage(
        QStringLiteral("Invoice"), QStringLiteral("Please send the invoice."), false, {cc},
        QStringLiteral("From: Ann Lee <ann@customer.example>\r\nReply-To: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= "
                       "<juergen@example.de>,\r\n Billing Dept <billing@example.com>\r\nCc: =?UTF-8?Q?=22=C3=96konomie=2C"
                       "_Abt=2E=22?= <oekonomie@shop.test>\r\nSubject: Invoice"));
    auto window = std::make_unique<RespondWindow>();
    window->Prepare(request);
    window->show();
    ResponseComposer *panel = window->ResponsePanel;
    ASSERT_TRUE(ReplySettled(*panel));
    // The two Reply-To addresses stand in the box in their order, joined by a comma without a
    // blank, the encoded name decoded. The address of the From line does not appear.
    EXPECT_EQ(panel->RecipientsPanel->edtTo->text(),
              QStringLiteral("J\u00fcrgen M\u00fcller <juergen@example.de>,Billing Dept <billing@example.com>"));
    EXPECT_EQ(panel->RecipientsPanel->edtCC->text(), cc);
    KeepScreenshot(window.get(), QStringLiteral("reply_to_and_cc"));
    panel->findChild<QAction *>(QStringLiteral("tbiSendMessage"))->trigger();
    window.reset();
    TestAutomationHost host;
    AutomationTimers automation(host);
    automation.SendAutomatedMessages(false);
    ASSERT_EQ(sink.Messages().size(), 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
    const SmtpSink::Received received = sink.Messages().first();
    // The envelope lists the To addresses and then the Cc. The address the mail came from is not
    // among them, since the Reply-To takes its place.
    EXPECT_EQ(received.rcptTos, (QStringList{QStringLiteral("juergen@example.de"), QStringLiteral("billing@example.com"),
                                             QStringLiteral("oekonomie@shop.test")}));
    const ParsedMessage parsed = ParseMessage(received.data);
    ASSERT_TRUE(parsed.ok);
    const ParsedPart *plain = parsed.body.Find(QStringLiteral("text/plain"));
    const ParsedPart *html = parsed.body.Find(QStringLiteral("text/html"));
    ASSERT_TRUE(plain && html) << parsed.body.Shape().toStdString();
    // Only the destination follows the Reply-To. The greeting still names the sender of the From
    // line, and the contact checked at the end is the sender's too.
    EXPECT_TRUE(plain->text.contains(QStringLiteral("Dear Ann,"))) << plain->text.toStdString();
    EXPECT_TRUE(SplitLines(plain->text).contains(QStringLiteral("> Cc: \u00d6konomie, Abt. <oekonomie@shop.test>")))
        << plain->text.toStdString();
    // The name is the visible text of a link, so it is followed by the closing tag. The comparison
    // ignores case because HTML may write that tag either way.
    EXPECT_TRUE(html->text.contains(QStringLiteral("\u00d6konomie, Abt.</A>"), Qt::CaseInsensitive))
        << html->text.toStdString();
    // A name with a comma can be taken for "last, first" and turned round. This fails if that has
    // happened in either part.
    EXPECT_FALSE(plain->text.contains(QStringLiteral("Abt. \u00d6konomie")) || html->text.contains(QStringLiteral("Abt. \u00d6konomie")));
    // The contact is the sender's.
    EXPECT_EQ(Value(QStringLiteral("SELECT Email FROM Contacts")).toString(), QStringLiteral("ann@customer.example"));
}

// A line longer than SMTP carries (998 octets), quoted from the original (and
// typed into the plain reply), in a plain and an HTML reply: the parts that hold it
// go out quoted-printable, no line on the wire is longer than the limit, and
// the receiver reads both lines whole (the quoted one wrapped at 70 in the
// plain reply).
TEST_F(RespondEndToEndTest, LinesLongerThanSmtpCarriesArriveWhole)
{
    // Unlike the test of the roads, this one goes through the respond window and its editor, so a
    // long paragraph has to survive being typed and merged as well as being encoded and sent.
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    Options().SendMethod = smSMTP;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  sink.Port());
    Options().AlwaysSendMultipartHTML = true;
    ResponseSpec spec{QStringLiteral("Invoice")};
    spec.plainSubject = spec.htmlSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    spec.plainBody = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%,\r\n\r\n#START#");
    spec.htmlBody = QStringLiteral("<html><body><p>Dear %MESSAGE_SENDER_FIRST_NAME%,</p><p>#START#</p></body></html>");
    spec.append = true;
    AddResponse(spec);
    Options().DefaultResponse = spec.name;
    dm->DefaultResponseName = spec.name;
    dm->tblResponses->Refresh();
    // The two paragraphs start differently, so the checks can tell the quoted one from the typed
    // one although the numbered words that follow are the same.
    const QString quoted = HugeLine(QStringLiteral("Please see the attached invoice"));
    const QString typed = HugeLine(QStringLiteral("Thank you"));

    for (const bool html : {false, true}) {
        SCOPED_TRACE(html ? "HTML" : "plain");
        Options().cmbMessageFormat = html ? mfAlwaysHTML : mfAlwaysPlain;
        RespondRequest request;
        request.Mode = rmReply;
        request.SourceTable = dm->tblInbox;
        request.MessageIndex = AddInboxMessage(QStringLiteral("Invoice"), QStringLiteral("Hello,\r\n\r\n") + quoted +
                                                                             QStringLiteral("\r\nAnn"));
        auto window = std::make_unique<RespondWindow>();
        window->Prepare(request);
        window->show();
        ResponseComposer *panel = window->ResponsePanel;
        ASSERT_TRUE(ReplySettled(*panel));
        // Both the text typed next and the checks on the received parts depend on the format, so a
        // reply that came up in the wrong one ends the test here.
        ASSERT_EQ(panel->Editor->HTMLMode(), html);
        // (Typing a paragraph of 3,000 characters into the HTML editor by
        // single key events brings down the page host in this harness; the
        // HTML reply carries the long paragraph in the quoted original.)
        TypeIntoReply(*panel->Editor, html ? QStringLiteral("Thank you") : typed);
        // Sending has to wait until the editor has taken in the typed text, which in the plain
        // reply is some 3,000 characters.
        ASSERT_TRUE(ReplySettled(*panel));
        panel->findChild<QAction *>(QStringLiteral("tbiSendMessage"))->trigger();
        window.reset();
        const int before = sink.Messages().size();
        TestAutomationHost host;
        AutomationTimers automation(host);
        automation.SendAutomatedMessages(false);
        ASSERT_EQ(sink.Messages().size(), before + 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
        const QByteArray data = sink.Messages().last().data;
        EXPECT_TRUE(WireLinesValid(data)) << "longest line: " << LongestWireLine(data);
        const ParsedMessage parsed = ParseMessage(data);
        ASSERT_TRUE(parsed.ok);
        const ParsedPart *plain = parsed.body.Find(QStringLiteral("text/plain"));
        ASSERT_NE(plain, nullptr) << parsed.body.Shape().toStdString();
        // The typed and quoted words are ASCII, so it is the length of the lines that calls for an
        // encoding. Quoted-printable breaks long lines softly, and the decoder joins them again,
        // so the receiver gets the line whole.
        EXPECT_EQ(plain->encoding, QStringLiteral("quoted-printable"));
        const QStringList lines = SplitLines(plain->text);
        // The quoted paragraph arrives whole: on one line in the plain part
        // of HTML (whose reader wraps it), wrapped at 70 in a plain reply.
        if (html) {
            EXPECT_TRUE(lines.contains(QStringLiteral("> ") + quoted)) << plain->text.toStdString();
        } else {
            EXPECT_TRUE(QuotedWords(plain->text).contains(quoted)) << plain->text.toStdString();
        }
        if (!html) {
            // filter() gives the lines that contain the text, so exactly one means that the user's
            // paragraph arrived on a single line and once. Wrapping at 70 is for quoted lines and
            // must not touch it.
            EXPECT_EQ(lines.filter(typed).size(), 1) << plain->text.toStdString();
        }
        if (html) {
            const ParsedPart *htmlPart = parsed.body.Find(QStringLiteral("text/html"));
            ASSERT_NE(htmlPart, nullptr);
            EXPECT_EQ(htmlPart->encoding, QStringLiteral("quoted-printable"));
            // (The HTML's own line breaks are blanks to its reader.)
            const QString htmlText = htmlPart->text.simplified();
            EXPECT_TRUE(htmlText.contains(quoted)) << htmlPart->text.toStdString();
        }
    }
}

// A forward (a photo attached) carries the header block of the forwarded
// message on top, one blank line, then the forwarded text as it was: an HTML
// message's (without a plain part of its own) in the plain alternative, its
// paragraphs apart; a plain message's text, its own leading blank line kept.
// So on every road a forward takes: the main window's Forward (to one and to
// several recipients; Quick Forward and Specify Recipients... end there) and
// the respond window's Forward.
TEST_F(RespondEndToEndTest, AForwardCarriesItsHeaderBlockThenTheForwardedText)
{
    // Three originals go over three roads, nine forwards in all, and are held against the same
    // expectations, so that the roads cannot drift apart in how they build the header block or the
    // text.
    SmtpSink sink;
    if (!sink.Start())
        GTEST_SKIP() << sink.Error().toStdString();
    Options().SendMethod = smSMTP;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  sink.Port());
    Options().ReplyHeaderText = SplitLines(QLatin1String(PlainReplyHeader));
    Options().ReplyHeaderHTML = SplitLines(QLatin1String(HtmlReplyHeader));
    Options().cmbAfterSingleReplyAction = 0;
    // The file holds just the eight bytes that open a PNG. The checks look at the type of the
    // attached part and not at a picture; the length is given because the bytes are not a text.
    const QString photo = WriteFile(QStringLiteral("photo.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    const SmtpAddress peter = MakeSmtpAddress(QStringLiteral("peter@customer.example"), QStringLiteral("Peter O'Brien"));
    const struct {
        const char *name;
        bool html;
        QString body;
        QStringList text;   // the forwarded text as the receiver reads it
    } originals[] = {
        {"an HTML message", true,
         QStringLiteral("<html><body><p>Hi,</p><p>The product arrived <i>broken</i>. See the photo.</p>"
                        "<p>Peter</p></body></html>"),
         {"Hi,", "", "The product arrived broken. See the photo.", "", "Peter"}},
        {"a plain message", false, QStringLiteral("Hi,\r\n\r\nThe product arrived broken.\r\nPeter"),
         {"Hi,", "", "The product arrived broken.", "Peter"}},
        {"a plain message starting with a blank line", false,
         QStringLiteral("\r\nHi,\r\nThe product arrived broken.\r\n"),
         {"", "Hi,", "The product arrived broken."}},
    };
    // An HTML original is stored with an empty plain text, so the plain alternative of the forward
    // has to be made from the HTML. The new row is found as the one with the highest index, which
    // holds as nothing else adds to the Inbox meanwhile.
    const auto addMessage = [&](bool html, const QString &body) -> qint64 {
        const OutgoingMessage m = MakeOutgoingMessage(QStringLiteral("Broken product"), body,
                                                      html ? QString() : body, html, QStringLiteral("utf-8"), false);
        EXPECT_TRUE(AddMessageToInbox({.DateText = QStringLiteral("3/10/2024 9:30:00 AM"),
                                       .To = {QStringLiteral("sales@vendor.example")},
                                       .Profile = profileIndex,
                                       .CopyAttachments = true,
                                       .Attachments = {photo},
                                       .Message = m,
                                       .Sender = peter}));
        const qint64 index =
            dm->DBVdr().SelectValue(QStringLiteral("SELECT MAX(\"Index\") FROM Inbox"), {}, -1).toLongLong();
        dm->tblInbox->Refresh();
        return index;
    };
    // The lists mix bare addresses with one that carries a display name, so both ways of writing a
    // recipient go through the forward.
    const QStringList one{QStringLiteral("repairs@vendor.example")};
    const QStringList several{QStringLiteral("qa@vendor.example"), QStringLiteral("Repairs <repairs@vendor.example>")};
    const struct {
        const char *road;
        std::function<bool(qint64)> forward;
        int recipients;
    } roads[] = {
        {"the main window, one recipient", [&](qint64 index) { return ForwardMessage(dm->tblInbox, index, one); }, 1},
        {"the main window, several recipients",
         [&](qint64 index) { return ForwardMessage(dm->tblInbox, index, several); }, 2},
        {"the respond window's Quick Forward",
         [&](qint64 index) {
             // The window is opened as for a reply, and the forward starts from there.
             // ForwardClick takes its recipients from the status tip of the action it is given, so
             // an action made on the spot can stand for a menu entry.
             RespondRequest request;
             request.Mode = rmReply;
             request.SourceTable = dm->tblInbox;
             request.MessageIndex = index;
             auto window = std::make_unique<RespondWindow>();
             window->Prepare(request);
             window->show();
             if (!ReplySettled(*window->ResponsePanel))
                 return false;
             QAction quick;
             quick.setStatusTip(QStringLiteral("Quality <qa@vendor.example>, repairs@vendor.example"));
             window->ResponsePanel->ForwardClick(&quick);
             return window->GetMessagesProcessed() == 1;
         },
         2},
    };
    // The braces belong to the inner loop and take in the whole body. Each pairing adds a message
    // of its own, so no road works on one that another has already forwarded.
    for (const auto &original : originals)
    for (const auto &road : roads) {
        SCOPED_TRACE(std::string(original.name) + ", " + road.road);
        const qint64 index = addMessage(original.html, original.body);
        ASSERT_TRUE(road.forward(index)) << prompter.messages().join(QLatin1Char('|')).toStdString();
        const int before = sink.Messages().size();
        TestAutomationHost host;
        AutomationTimers automation(host);
        automation.SendAutomatedMessages(false);
        ASSERT_EQ(sink.Messages().size(), before + 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
        // Several recipients share one message with an envelope address for each, and not a
        // message each; the count of messages above grew by just one.
        EXPECT_EQ(sink.Messages().last().rcptTos.size(), road.recipients);
        const ParsedMessage parsed = ParseMessage(sink.Messages().last().data);
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.subject, QStringLiteral("FW: Broken product"));
        if (original.html) {
            EXPECT_EQ(parsed.body.Shape(),
                      QStringLiteral("multipart/mixed(multipart/alternative(text/plain,text/html),image/png)"));
            const ParsedPart *html = parsed.body.Find(QStringLiteral("text/html"));
            ASSERT_NE(html, nullptr);
            EXPECT_TRUE(html->text.contains(QStringLiteral("<b>Subject:</b> Broken product")))
                << html->text.toStdString();
        } else {
            EXPECT_EQ(parsed.body.Shape(), QStringLiteral("multipart/mixed(text/plain,image/png)"));
        }
        const ParsedPart *plain = parsed.body.Find(QStringLiteral("text/plain"));
        ASSERT_NE(plain, nullptr);
        const QStringList lines = SplitLines(plain->text);
        // Guards the access to lines.at(1) below, which must not be asked for an index past the
        // end.
        ASSERT_GE(lines.size(), 4) << plain->text.toStdString();
        EXPECT_EQ(lines.mid(0, 1), QStringList{QStringLiteral("From: Peter O'Brien <peter@customer.example>")})
            << plain->text.toStdString();
        // Only the label is checked, as the way the date is written out is not what this test is
        // about.
        EXPECT_TRUE(lines.at(1).startsWith(QStringLiteral("Sent: "))) << plain->text.toStdString();
        // Everything after the Sent line is compared to the end: two more header lines, one empty
        // line, then the text. For the original that begins with a blank line, two empty lines
        // follow each other here, one for the header and one of its own.
        EXPECT_EQ(lines.mid(2), QStringList({"To: sales@vendor.example", "Subject: Broken product", ""}) + original.text)
            << plain->text.toStdString();
    }
}

// A message's subject as Python's mail library reads it: a reader that is
// not the program's.
QString PythonSubject(const QByteArray &Message)
{
    // Failures come back as a text in brackets in place of the subject. The caller's comparison
    // then fails and prints the reason, so a machine without Python fails the test and does not
    // skip it.
    const QString python = PythonWithModule(QStringLiteral("email"));
    if (python.isEmpty())
        return QStringLiteral("(no python3)");
    QProcess process;
    process.start(python, {QStringLiteral("-c"),
                           QStringLiteral("import sys, email, email.policy\n"
                                          "m = email.message_from_bytes(sys.stdin.buffer.read(), "
                                          "policy=email.policy.default)\n"
                                          "sys.stdout.buffer.write(str(m['subject']).encode('utf-8'))\n")});
    // The script reads its input to the end, so the write channel has to be closed or it would
    // wait until the time limit. Its output is written as UTF-8 bytes, independent of the locale.
    process.write(Message);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000))
        return QStringLiteral("(python3 did not finish)");
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Mail from the local Maildir answered with a plain reply that sendmail
// takes: a subject of two encoded words folded over two lines is stored and
// answered whole, and an HTML message without a plain-text part is quoted
// as its HTML reads (paragraphs apart, list items, the link's address, the
// image's text).
TEST_F(RespondEndToEndTest, AMaildirMessageIsAnsweredWithItsWholeSubjectAndItsHtmlQuotedAsItReads)
{
    QTemporaryDir sendmailMessages;
    SendmailPlace sendmail(QStringLiteral("cat > '%1/message.eml'\nexit 0\n").arg(sendmailMessages.path()).toUtf8());
    const QString root = dir.path() + QStringLiteral("/Maildir");
    // These three directories are what makes a directory a Maildir; mail not yet picked up lies in
    // new, where the two messages are written.
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(root + QLatin1Char('/') + QLatin1String(sub));
    // As Python's mail library writes them: LF line ends.
    const QByteArray greek =
        "From:\n =?utf-8?b?zpbPic6uIM6gzrHPgM6xzrTOv8+Azr/Pjc67zr/PhQ==?= <zoe@example.gr>\n"
        "To: Walker Support <support@vandor.test>\n"
        "Subject: =?utf-8?b?zpXPgc+Oz4TOt8+DzrcgzrPOuc6xIM+EzrfOvSDPgM6xz4HOsc6zzrM=?=\n"
        " =?utf-8?b?zrXOu86vzrE=?= 1042\n"
        "Date: Sat, 21 Nov 2026 19:55:19 +0000\nMessage-ID: <greek@example.net>\n"
        "Content-Type: text/plain; charset=\"utf-8\"\nContent-Transfer-Encoding: 8bit\nMIME-Version: 1.0\n\n"
        "\xce\x93\xce\xb5\xce\xb9\xce\xb1 \xcf\x83\xce\xb1\xcf\x82,\n";
    // The soft line break falls inside the word "See". Decoding has to join the halves without a
    // blank, or the quoted line expected at the end would not match.
    const QByteArray html =
        "From: Carlos =?utf-8?q?Pe=C3=B1a?= <carlos.pena@customers.walk.test>\n"
        "Subject: Question about warranty\nDate: Mon, 29 Dec 2025 12:20:00 -0000\n"
        "Message-ID: <walk2-03@customers.walk.test>\nContent-Type: text/html; charset=\"utf-8\"\n"
        "Content-Transfer-Encoding: quoted-printable\nMIME-Version: 1.0\nTo: Maildir User <md@walk.test>\n\n"
        "<html><body><p>Hi team,</p><p>Does the <b>warranty</b> cover water damage? Se=\n"
        "e <a href=3D\"https://shop.walk.test/warranty\">your page</a>.</p><ul><li>Model=\n"
        ": K-200</li><li>Bought: March</li></ul><p>See image: <img src=3D\"https://img.walk.test/a.png\" "
        "alt=3D\"the damage\"></p><p>Thanks,<br>Carlos</p></body></html>\n";
    // The file object ends with each round and closes its file, so both messages are complete on
    // disk before the retrieval reads the directory.
    for (const auto &[name, bytes] : {std::pair{"1768000001.M1P9.host", greek}, std::pair{"1768000002.M2P9.host", html}}) {
        QFile file(root + QStringLiteral("/new/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    Options().MaildirPath = root;
    Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
    Options().UnreadMessagesOnly = false;
    RunMessageRetrieval(true, true);
    dm->tblInbox->Refresh();
    ASSERT_EQ(RowCount(QStringLiteral("Inbox")), 2) << prompter.messages().join(QLatin1Char('|')).toStdString();
    // The blank space between two neighbouring encoded words, here a folded line, is not part of
    // the text, while the blank before the plain 1042 is. The stored subject has to get both
    // right.
    const QString subject = QString::fromUtf8("Ερώτηση για την παραγγελία 1042");
    EXPECT_EQ(Value(QStringLiteral("SELECT Subject FROM Inbox WHERE SenderEmail='zoe@example.gr'")).toString(), subject);
    EXPECT_EQ(Value(QStringLiteral("SELECT SenderFullName FROM Inbox WHERE SenderEmail='zoe@example.gr'")).toString(),
              QString::fromUtf8("Ζωή Παπαδοπούλου"));

    ResponseSpec spec{QStringLiteral("Thanks")};
    spec.htmlType = 0;
    spec.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    spec.plainBody = QStringLiteral("Thank you for writing.");
    spec.append = true;
    const int response = AddResponse(spec);
    Options().cmbMessageFormat = mfAlwaysPlain;
    Options().SendMethod = smLocalMailProgram;
    // A header of one line puts the subject into the quote, so the whole subject is checked there
    // as well as in the reply's own header and in the History.
    Options().ReplyHeaderText = QStringList{QStringLiteral("Subject: %MESSAGE_SUBJECT%")};

    // Answers the Inbox message from Address; the bytes sendmail took.
    auto answer = [&](const QString &address) {
        // Both answers write the same file. Taking the old one away first means that a second run
        // that sends nothing fails to open it, and cannot pass with the first reply.
        QFile::remove(sendmailMessages.filePath(QStringLiteral("message.eml")));
        const qint64 key = Value(QStringLiteral("SELECT \"Index\" FROM Inbox WHERE SenderEmail='%1'").arg(address))
                               .toLongLong();
        // The two Read calls below take the table's current row, so it has to be on the right
        // message before them; the message and its sender then go to the view together.
        EXPECT_TRUE(dm->LocateMessageByIndex(dm->tblInbox, key, true, false));
        OutgoingMessage original;
        ReadMessageContent(*dm->tblInbox, original);
        SmtpAddress sender;
        ReadMessageSender(*dm->tblInbox, sender);
        view.AnswerCurrent(*dm->tblInbox, original, sender, QStringList{QStringLiteral("support@vandor.test")});
        ReplyComposer composer(view);
        EXPECT_EQ(composer.SetReplyToResponse(response, false), moApplied);
        EXPECT_FALSE(view.html);
        EXPECT_TRUE(composer.Send(response)) << prompter.messages().join(QLatin1Char('|')).toStdString();
        TestAutomationHost host;
        AutomationTimers automation(host);
        automation.SendAutomatedMessages(false);
        QFile file(sendmailMessages.filePath(QStringLiteral("message.eml")));
        // The lambda returns bytes, so it uses EXPECT and not ASSERT. If the file did not open,
        // readAll() gives an empty array and the parsing after the call fails.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << prompter.messages().join(QLatin1Char('|')).toStdString();
        return file.readAll();
    };

    const QByteArray greekReply = answer(QStringLiteral("zoe@example.gr"));
    // The subject is read by a foreign library too, so a mistake that the program makes in the
    // same way when writing and when reading cannot cancel itself out.
    EXPECT_EQ(PythonSubject(greekReply), QStringLiteral("RE: ") + subject) << greekReply.constData();
    const ParsedMessage greekParsed = ParseMessage(greekReply);
    ASSERT_TRUE(greekParsed.ok);
    EXPECT_TRUE(SplitLines(greekParsed.body.text).contains(QStringLiteral("> Subject: ") + subject))
        << greekParsed.body.text.toStdString();
    // Counted between the two answers: the second one files its original under the same code, and
    // this query and the next would then find two rows.
    EXPECT_EQ(RowCount(QStringLiteral("History"), QStringLiteral("HistoryCode=1")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT Subject FROM History WHERE HistoryCode=1")).toString(), subject);

    const QByteArray htmlReply = answer(QStringLiteral("carlos.pena@customers.walk.test"));
    const ParsedMessage htmlParsed = ParseMessage(htmlReply);
    ASSERT_TRUE(htmlParsed.ok);
    ASSERT_EQ(htmlParsed.body.mimeType, QStringLiteral("text/plain"));
    const QStringList lines = SplitLines(htmlParsed.body.text);
    const int start = lines.indexOf(QStringLiteral("> Hi team,"));
    ASSERT_GE(start, 0) << htmlParsed.body.text.toStdString();
    // Compared to the end of the text, so nothing may follow the last line. The link's address
    // starts a new line because it does not fit: 51 characters, a blank and 34 more would make 86,
    // over the 70 allowed. The line break between the last two lines is kept, with no empty line
    // as between paragraphs.
    EXPECT_EQ(lines.mid(start), (QStringList{
                                    QStringLiteral("> Hi team,"),
                                    QStringLiteral("> "),
                                    QStringLiteral("> Does the warranty cover water damage? See your page"),
                                    QStringLiteral("> <https://shop.walk.test/warranty>."),
                                    QStringLiteral("> "),
                                    QStringLiteral("> - Model: K-200"),
                                    QStringLiteral("> - Bought: March"),
                                    QStringLiteral("> "),
                                    QStringLiteral("> See image: [the damage]"),
                                    QStringLiteral("> "),
                                    QStringLiteral("> Thanks,"),
                                    QStringLiteral("> Carlos"),
                                }))
        << htmlParsed.body.text.toStdString();
}

} // namespace
