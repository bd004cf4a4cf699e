// A message's whole road: retrieved from a local dovecot into the Inbox,
// answered in the respond window with the suggested response merged, queued,
// sent by the automated run to a recording SMTP server, and filed, with the
// History, the contact, the statistics and the Bayes training updated.
#include "RecordingDesktop.h"
#include "KeptScreenshot.h"
#include "ScopedService.h"
#include "../htmledit/EditorFixture.h"
#include "MailTestServers.h"
#include "ReplyFixture.h"
#include "SendTestSupport.h"
#include "TestAutomationHost.h"
#include "fields/ResponseSuggestion.h"
#include "mail/RetrievalRun.h"
#include "mail/SendingModule.h"
#include "mail/ui/RetrievalDialog.h"
#include "platform/Pop3Client.h"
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
#include <QLineEdit>
#include <QTest>

namespace {

const char *const OrderMail = "From: \"Ann Lee\" <ann@customer.example>\r\n"
                              "To: sales@vendor.example\r\n"
                              "Subject: Where is my order?\r\n"
                              "Date: Sun, 10 Mar 2024 09:30:00 +0000\r\n"
                              "Message-ID: <order-1@customer.example>\r\n"
                              "MIME-Version: 1.0\r\n"
                              "Content-Type: text/plain; charset=utf-8\r\n"
                              "\r\n"
                              "I ordered a Gizmo last week. When will my package ship?\r\n";

class RespondEndToEndTest : public ReplyTest {
protected:
    // The beeps of the runs, heard by no one.
    RecordingDesktop desktop;
    ScopedService<Desktop> installedDesktop{&ProgramServices::desktop, &desktop};
    QByteArray savedCacheHome, savedTmpDir;

    void SetUp() override
    {
        savedCacheHome = qgetenv("XDG_CACHE_HOME");
        savedTmpDir = qgetenv("TMPDIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.path() + QStringLiteral("/cache")));
        QDir().mkpath(dir.path() + QStringLiteral("/tmp"));
        qputenv("TMPDIR", QFile::encodeName(dir.path() + QStringLiteral("/tmp")));
        ReplyTest::SetUp();
        if (HasFatalFailure())
            return;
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
        Pop3Client::SetDefaultTimeouts(30000, 60000);
    }
    void TearDown() override
    {
        FreeMailSendModule();
        ReplyTest::TearDown();
        Pop3Client::SetDefaultTimeouts(30000, 60000);
        qputenv("XDG_CACHE_HOME", savedCacheHome);
        if (savedTmpDir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", savedTmpDir);
    }
    QVariant Value(const QString &sql) { return dm->DBVdr().SelectValue(sql); }
};

TEST_F(RespondEndToEndTest, RetrievedMessageIsAnsweredSentAndFiled)
{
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
    dm->tblContacts->Refresh();
    ResponseSpec spec{QStringLiteral("Shipping times")};
    spec.htmlType = 0;
    spec.plainSubject = QStringLiteral("RE: %MESSAGE_SUBJECT%");
    spec.plainBody = QStringLiteral("Dear %CONTACT_FIRST_NAME% of %CONTACT_COMPANY%,\r\n\r\n#START#Your "
                                    "%PRODUCT_NAME% ships tomorrow; see %PRODUCT_WEB_PAGE%.\r\n\r\n"
                                    "%PROFILE_SIGNATURE%");
    const int response = AddResponse(spec);
    ResponseSpec other{QStringLiteral("Price list")};
    other.htmlType = 0;
    other.plainSubject = QStringLiteral("Prices");
    other.plainBody = QStringLiteral("Prices attached.");
    AddResponse(other);
    Options().DefaultResponse = QStringLiteral("Shipping times");
    dm->DefaultResponseName = QStringLiteral("Shipping times");
    dm->tblResponses->Refresh();

    // 1. Retrieval.
    Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), dovecot.UserName(), dovecot.Password(),
                                                false, dovecot.Pop3Port());
    RunMessageRetrieval(true, true);
    dm->tblInbox->Refresh();
    ASSERT_EQ(RowCount(QStringLiteral("Inbox")), 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dovecot.MessageCount(), 0);
    const qint64 inboxIndex = Value(QStringLiteral("SELECT \"Index\" FROM Inbox")).toLongLong();
    EXPECT_EQ(Value(QStringLiteral("SELECT SenderEmail FROM Inbox")).toString(), QStringLiteral("ann@customer.example"));

    // 2. The respond window on it, offscreen.
    dm->tblInbox->First();
    RespondRequest request;
    request.Mode = rmReply;
    request.SourceTable = dm->tblInbox;
    request.MessageIndex = inboxIndex;
    auto window = std::make_unique<RespondWindow>();
    window->Prepare(request);
    window->show();
    ResponseComposer *panel = window->ResponsePanel;
    ASSERT_TRUE(WaitFor([&] { return panel->Editor->IsHTMLEditorReady() && panel->GetResponseIndex() == response; },
                        40000));
    QTest::qWait(400);
    ASSERT_TRUE(window->HasOriginalMessage());
    EXPECT_EQ(window->GetOriginalMessage().Subject, QStringLiteral("Where is my order?"));
    EXPECT_EQ(panel->RecipientsPanel->edtTo->text(), QStringLiteral("Ann Lee <ann@customer.example>"));
    EXPECT_EQ(panel->RecipientsPanel->GetSubject(), QStringLiteral("RE: Where is my order?"));
    const QString merged = panel->Editor->GetMessageBody(false);
    EXPECT_TRUE(merged.contains(QStringLiteral("Dear Ann of Customer Ltd,"))) << merged.toStdString();
    EXPECT_TRUE(merged.contains(QStringLiteral("Your Gizmo ships tomorrow; see www.gizmo.example.")))
        << merged.toStdString();
    EXPECT_TRUE(merged.contains(QStringLiteral("Sam Seller\r\nVendor Sales")) ||
                merged.contains(QStringLiteral("Sam Seller\nVendor Sales")))
        << merged.toStdString();
    KeepScreenshot(window.get(), QStringLiteral("respond_end_to_end"));

    // 3. Send queues it; the window closes after a single reply.
    QAction *send = panel->findChild<QAction *>(QStringLiteral("tbiSendMessage"));
    ASSERT_NE(send, nullptr);
    send->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(window->GetMessagesProcessed(), 1);
    window.reset();
    ASSERT_EQ(RowCount(QStringLiteral("Outbox")), 1);
    EXPECT_EQ(RowCount(QStringLiteral("Inbox")), 0);
    EXPECT_EQ(RowCount(QStringLiteral("History"), QStringLiteral("HistoryCode=1 AND Subject='Where is my order?'")), 1);

    // 4. The automated run delivers it.
    Options().SendMethod = smSMTP;
    Options().SmtpServer = MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false,
                                                  sink.Port());
    TestAutomationHost host;
    AutomationTimers automation(host);
    automation.SendAutomatedMessages(false);
    ASSERT_EQ(sink.Messages().size(), 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
    const SmtpSink::Received received = sink.Messages().first();
    EXPECT_EQ(received.mailFrom, QStringLiteral("sales@vendor.example"));
    EXPECT_EQ(received.rcptTos, QStringList{QStringLiteral("ann@customer.example")});
    EXPECT_TRUE(received.data.contains("Subject: RE: Where is my order?\r\n")) << received.data.constData();
    EXPECT_TRUE(received.data.contains("To: \"Ann Lee\" <ann@customer.example>\r\n") ||
                received.data.contains("To: Ann Lee <ann@customer.example>\r\n"))
        << received.data.constData();
    const ParsedMessage parsed = ParseMessage(received.data);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.subject, QStringLiteral("RE: Where is my order?"));
    EXPECT_TRUE(parsed.body.text.contains(QStringLiteral("Dear Ann of Customer Ltd,"))) << parsed.body.text.toStdString();
    EXPECT_TRUE(parsed.body.text.contains(QStringLiteral("Your Gizmo ships tomorrow")));
    EXPECT_TRUE(WireLinesValid(received.data));

    // 5. Every table.
    EXPECT_EQ(RowCount(QStringLiteral("Inbox")), 0);
    EXPECT_EQ(RowCount(QStringLiteral("Outbox")), 0);
    EXPECT_EQ(RowCount(QStringLiteral("History")), 2);
    EXPECT_EQ(RowCount(QStringLiteral("History"), QStringLiteral("Subject='RE: Where is my order?'")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT UsageCount FROM Responses WHERE \"Index\"=%1").arg(response)).toInt(), 1);
    EXPECT_GT(RowCount(QStringLiteral("Bayes"), QStringLiteral("ResponseIndex=%1").arg(response)), 0);
    EXPECT_EQ(RowCount(QStringLiteral("Contacts")), 1);
    EXPECT_GE(Value(QStringLiteral("SELECT UserSentCount FROM Contacts")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT SUM(Replied) FROM Stats WHERE Type=0")).toInt(), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT SUM(Replied) FROM Stats WHERE Type=2 AND IDForType=%1").arg(response)).toInt(),
              1);
}

} // namespace
