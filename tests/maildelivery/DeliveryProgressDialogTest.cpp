// The "Message Sending Progress" window: what it shows of a run, what its
// buttons and menu ask of the run, and a real run to the loopback exchangers
// shown in it from start to end.

#include "DnsTestServer.h"
#include "KeptScreenshot.h"
#include "ScriptedPrompter.h"
#include "SendTestSupport.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "maildelivery/ui/DeliveryProgressDialog.h"
#include "ScopedService.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Stands in for a delivery run: the dialog calls it through IDeliveryRunControl, and it only
// records what was asked. Nothing is sent, so a test moves the display itself by handing snapshots
// to ShowRun and UpdateDisplay.
class FakeRun : public IDeliveryRunControl {
public:
    int aborts = 0;
    // Slot indexes in the order of the calls, so one comparison tells both which slots were ended
    // and how often.
    QList<int> terminated;
    // TimeOut and SetTimeOut share this value, so a refused entry shows up as an unchanged number.
    int timeOut = 120;
    void Abort() override { ++aborts; }
    void TerminateSlot(int Index) override { terminated << Index; }
    int TimeOut() const override { return timeOut; }
    void SetTimeOut(int Seconds) override { timeOut = Seconds; }
};

// One row for each case the list treats differently: sent, failed, still working, and a slot
// without a recipient. The counts agree with each other, 1 success and 1 failure making 2
// processed, and a changed copy has to keep that up.
DeliveryProgress SampleProgress()
{
    DeliveryProgress p;
    p.Subject = QStringLiteral("RE: Your order");
    p.RecipientCount = 1200;
    p.MessagesToSend = 1200;
    p.Processed = 2;
    p.Successes = 1;
    p.Failures = 1;
    p.ElapsedSeconds = 30;
    p.Rows = {
        {QStringLiteral("bob@one.test"), QStringLiteral("Message Sent"), 142, 3, QStringLiteral("11")},
        {QStringLiteral("gone@two.test"), QStringLiteral("Send Error: Mailbox unavailable (550)"), 79, 4,
         QStringLiteral("12")},
        {QStringLiteral("carol@three.test"), QStringLiteral("Sending Message"), 141, 12, QStringLiteral("13")},
        {QString(), QStringLiteral("Connecting..."), 140, 5, QStringLiteral("14")},
    };
    return p;
}

// Finds a label by its object name. A missing one gives "<no lblTask>", say, so the failed
// comparison names the label instead of the test crashing on a null pointer.
QString Text(const DeliveryProgressDialog &dlg, const char *name)
{
    const auto *label = dlg.findChild<QLabel *>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("<no %1>").arg(QLatin1String(name));
}

} // namespace

TEST(EmailServerDialog, ShowsTheRunAndPassesRequestsOn)
{
    // Not handed to the dialog, yet it answers the questions the menu and buttons raise below and
    // keeps the messages shown.
    ScriptedPrompter prompter;
    FakeRun run;
    DeliveryProgressDialog dlg;
    dlg.ShowRun(run, SampleProgress());
    // ShowRun has to return with the window still open; were it to wait for the window to close,
    // the steps below could not drive it.
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Message Sending Progress"));

    auto *list = dlg.findChild<QTreeWidget *>(QStringLiteral("lvwProcessing"));
    ASSERT_NE(list, nullptr);
    QStringList headers;
    for (int c = 0; c < list->columnCount(); ++c)
        headers << list->headerItem()->text(c);
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Email Addresses"), QStringLiteral("Status"), QStringLiteral("Time"),
                                    QStringLiteral("RecordID")}));
    // A hidden column still counts in columnCount, which is why the header check above sees four
    // names.
    EXPECT_TRUE(list->isColumnHidden(3));
    // Must stop the test on a mismatch: topLevelItem gives null past the end, and the loop below
    // dereferences it.
    ASSERT_EQ(list->topLevelItemCount(), 4);
    // The time shows only for a slot still at work.
    const struct {
        // The last sample row goes in as "Connecting..." with 5 seconds but is expected blank:
        // without an address neither its status nor its time is shown.
        const char *address, *status, *time;
    } rows[] = {
        {"bob@one.test", "Message Sent", ""},
        {"gone@two.test", "Send Error: Mailbox unavailable (550)", ""},
        {"carol@three.test", "Sending Message", "12 sec."},
        {"", "", ""},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list->topLevelItem(i)->text(0), QLatin1String(rows[i].address));
        EXPECT_EQ(list->topLevelItem(i)->text(1), QLatin1String(rows[i].status));
        EXPECT_EQ(list->topLevelItem(i)->text(2), QLatin1String(rows[i].time));
    }
    // 2 of 1,200 is about 0.17 percent, shown as 0%. The success rate below is taken over the 2
    // processed, not the 1,200, hence 50%.
    EXPECT_EQ(Text(dlg, "lblSendCount"), QStringLiteral("0% (2 of 1,200)"));
    EXPECT_EQ(Text(dlg, "lblSuccessRate"), QStringLiteral("50% (1 failure)"));
    EXPECT_EQ(Text(dlg, "lblTask"), QStringLiteral("Sending messages to 1,200 recipients via the Internal SMTP Server"));
    EXPECT_EQ(Text(dlg, "lblSubject"), QStringLiteral("Subject: RE: Your order"));
    // These two checks mean something only while the dialog is open, since isVisible is false for
    // every child of a hidden window.
    EXPECT_FALSE(dlg.findChild<QPushButton *>(QStringLiteral("btnViewRecipients"))->isVisible());
    EXPECT_FALSE(dlg.findChild<QPushButton *>(QStringLiteral("btnShowLog"))->isVisible());
    EXPECT_FALSE(dlg.findChild<QPushButton *>(QStringLiteral("btnPause"))->isEnabled());

    // A second snapshot for the same open window. 600 of 1,200 gives 50% in both label and bar,
    // and with no failures the part in brackets disappears from the success rate.
    DeliveryProgress later = SampleProgress();
    later.Processed = 600;
    later.Successes = 600;
    later.Failures = 0;
    dlg.UpdateDisplay(later);
    EXPECT_EQ(Text(dlg, "lblSendCount"), QStringLiteral("50% (600 of 1,200)"));
    EXPECT_EQ(dlg.findChild<QProgressBar *>(QStringLiteral("pbrSendProgress"))->value(), 50);
    EXPECT_EQ(Text(dlg, "lblSuccessRate"), QStringLiteral("100%"));
    EXPECT_FALSE(Text(dlg, "lblTimeRemaining").isEmpty());
    KeepScreenshot(&dlg, QStringLiteral("dlgEmailServer"));

    // Terminate: a slot with a recipient is ended; an empty one is not.
    for (int row : {2, 3}) {
        // The menu action takes no row, so the current item is what tells it which slot is meant.
        // Row 2 has an address, row 3 has none.
        list->setCurrentItem(list->topLevelItem(row));
        dlg.findChild<QAction *>(QStringLiteral("mnuTerminate"))->trigger();
    }
    // Only index 2 arrived. Trigger does nothing on a disabled action, so this holds whether the
    // empty slot is refused by the handler or by a disabled menu entry.
    EXPECT_EQ(run.terminated, QList<int>{2});

    // Set Time-Out: a number is taken, anything else is refused.
    prompter.answerText(QStringLiteral(" 45 "));
    dlg.findChild<QAction *>(QStringLiteral("mnuSetTimeOut"))->trigger();
    EXPECT_EQ(run.timeOut, 45);
    prompter.answerText(QStringLiteral("soon"));
    dlg.findChild<QAction *>(QStringLiteral("mnuSetTimeOut"))->trigger();
    // Still 45 from the entry before, so the refused text changed nothing. The single message
    // below also shows that the valid entry raised none.
    EXPECT_EQ(run.timeOut, 45);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You did not specify a valid number.")});

    // Abort Sending asks first; No leaves the run alone.
    prompter.clear();
    // The answer has to be queued before the click, because the question is asked while the click
    // is being handled.
    prompter.answer(mrNo);
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    EXPECT_EQ(run.aborts, 0);
    prompter.answer(mrYes);
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    EXPECT_EQ(run.aborts, 1);
    // Each click asks once, whatever the answer, so two clicks leave two equal questions.
    EXPECT_EQ(prompter.messages(),
              QStringList(2, QStringLiteral("Are you sure you want to cancel delivery of your messages?")));
    // After Yes the window stays open under this title until EndRun is called. FakeRun never
    // finishes by itself, so the test makes that call.
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Terminating sending threads..."));

    dlg.EndRun(false);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
}

namespace {

// The installed window, watched: what the run last showed in it.
class WatchedWindow : public IDeliveryProgressWindow {
public:
    int begun = 0;
    int ended = 0;
    bool sent = false;
    QStringList statuses;   // the statuses of the rows at the end
    QString sendCount;
    // The window is shown before the hook runs, so the hook may rely on an open dialog. Visibility
    // is noted here because EndRun hides the window before a test can look.
    void Begin(IDeliveryRunControl &Run, const DeliveryProgress &Progress) override
    {
        ++begun;
        dialog.ShowRun(Run, Progress);
        visibleWhileRunning = dialog.isVisible();
        if (onBegin)
            onBegin();
    }
    void Update(const DeliveryProgress &Progress) override { dialog.UpdateDisplay(Progress); }
    // Rows and count are copied before EndRun, so they hold the last thing on display whatever
    // closing does to the widgets.
    void End(bool Sent) override
    {
        ++ended;
        sent = Sent;
        auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("lvwProcessing"));
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            statuses << list->topLevelItem(i)->text(1);
        sendCount = dialog.findChild<QLabel *>(QStringLiteral("lblSendCount"))->text();
        dialog.EndRun(Sent);
    }
    DeliveryProgressDialog dialog;
    bool visibleWhileRunning = false;
    // Optional; an empty function is skipped in Begin.
    std::function<void()> onBegin;
};

} // namespace

TEST(EmailServerDialog, ARealRunIsShownFromStartToEnd)
{
    SmtpSink sink;
    ASSERT_TRUE(sink.Start()) << sink.Error().toStdString();
    // The MX answer sends mail to the loopback address. An MX record carries no port, so the
    // sink's port has to reach the run through SmtpPort below.
    DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
    DeliverySendHost host;
    host.Cancelled = [] { return false; };
    DeliverySendOptions options;
    options.DnsHost = QStringLiteral("127.0.0.1");
    options.DnsPort = QString::number(dns.Port());
    options.SmtpPort = QString::number(sink.Port());
    // Two slots for three recipients: one slot has to be used again, and the list ends with two
    // rows, not three.
    options.Threads = 2;
    options.TimeOut = 30;
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("Hello");
    msg.Body = QStringLiteral("Hi");
    msg.PlainTextBody = QStringLiteral("Hi");
    SmtpAddress sender;
    sender.Address = QStringLiteral("ann@origin.test");

    WatchedWindow window;
    // Declared after the window and therefore destroyed before it, so the installed pointer does
    // not outlive its target.
    ScopedService installed(&ProgramServices::emailServerProgressWindow, &window);
    // Returns only once the run is over, so the checks below read what End stored.
    const bool sent = EmailServerSend({QStringLiteral("bob@one.test"), QStringLiteral("carol@two.test"),
                                       QStringLiteral("dan@three.test")},
                                      sender, msg, {}, options, host);
    EXPECT_TRUE(sent);
    EXPECT_EQ(window.begun, 1);
    EXPECT_TRUE(window.visibleWhileRunning);
    EXPECT_EQ(window.ended, 1);
    EXPECT_TRUE(window.sent);
    EXPECT_EQ(window.sendCount, QStringLiteral("100% (3 of 3)"));
    // Both slots are done: their rows are empty again.
    EXPECT_EQ(window.statuses, QStringList(2, QString()));
    EXPECT_FALSE(window.dialog.isVisible());
    EXPECT_EQ(sink.Messages().size(), 3);
}

// Abort Sending in the window stops a run whose exchanger never answers:
// the run ends at once, nothing counts as sent, and the program's
// processing state says cancelled.
TEST(EmailServerDialog, AbortInTheWindowEndsARunThatWaits)
{
    TestAppServices services;
    ScriptedPrompter prompter;
    QTcpServer silent;
    // No port is named, so the system picks a free one, which serverPort reports below.
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
    QList<QTcpSocket *> held;
    // The server lives in this thread, so this handler, like the poll timer below, gets its turn
    // only while EmailServerSend lets events be processed.
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = silent.nextPendingConnection())
            held << s;   // accepted, never greeted
    });
    DnsTestServer dns(AnswerMx({{10, "127.0.0.1"}}));
    DeliverySendOptions options;
    options.DnsHost = QStringLiteral("127.0.0.1");
    options.DnsPort = QString::number(dns.Port());
    options.SmtpPort = QString::number(silent.serverPort());
    options.Threads = 2;
    // Long next to the 20 ms poll: once both slots are connected, the click normally comes well
    // before this time-out could end the run.
    options.TimeOut = 60;
    OutgoingMessage msg;
    msg.Subject = QStringLiteral("Hello");
    msg.Body = QStringLiteral("Hi");
    SmtpAddress sender;
    sender.Address = QStringLiteral("ann@origin.test");

    WatchedWindow window;
    window.onBegin = [&] {
        // Once both slots wait on the silent exchanger, the user aborts (a
        // busy machine may take a while to get there; after a minute the user
        // aborts anyway and the checks below tell what was missing).
        auto *poll = new QTimer(&window.dialog);
        // Lives on the heap because the hook has returned by the time the timer fires; the slot
        // captures the pointer by value and deletes it.
        auto *waited = new QElapsedTimer;
        waited->start();
        QObject::connect(poll, &QTimer::timeout, &window.dialog, [&, poll, waited] {
            // With one connection after 5 seconds it keeps waiting; with two it goes on at once,
            // and from 60,000 ms on it goes on regardless.
            if (held.size() < 2 && waited->elapsed() < 60000)
                return;
            // Stopped first, so no later tick can use the deleted clock or click a second time.
            poll->stop();
            delete waited;
            prompter.answer(mrYes);
            QTest::mouseClick(window.dialog.findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
        });
        poll->start(20);
    };
    ScopedService installed(&ProgramServices::emailServerProgressWindow, &window);
    // The host is left at its defaults, so the request to cancel comes from the window's button.
    const bool sent = EmailServerSend({QStringLiteral("bob@one.test"), QStringLiteral("carol@two.test"),
                                       QStringLiteral("dan@three.test")},
                                      sender, msg, {}, options, DeliverySendHost());
    EXPECT_FALSE(sent);
    EXPECT_EQ(window.ended, 1);
    EXPECT_FALSE(window.sent);
    EXPECT_EQ(services.ProcessingCancelled(), int(AppServices::Cancelled));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Are you sure you want to cancel delivery of your messages?")});
    // At least one slot had reached the exchanger; without this, an abort before any connection
    // would pass as well.
    EXPECT_FALSE(held.isEmpty());
    // The accepted sockets are children of the server. Deleting them here removes them from it, so
    // the server does not delete them again.
    qDeleteAll(held);
}

// A relay run with several recipients to a message: the task line counts
// The counts the window tells take the singular for one: one message, one
// recipient, one failure.
TEST(EmailServerDialog, CountsOfOneAreSingular)
{
    FakeRun run;
    const struct {
        const char *what;
        // Chooses the ending of the task line: the internal server if true, multithreaded SMTP if
        // false. For a relay, perMessage above 1 brings the message count into the text.
        bool direct;
        int perMessage, recipients, messages, successes, failures;
        // An empty rate belongs to a run with nothing processed yet. 2 successes out of 3 are 66.7
        // percent, expected as 67%, so the rate is rounded, not cut off.
        const char *task, *rate;
    } cases[] = {
        {"direct, one recipient", true, 1, 1, 1, 0, 1, "Sending the message to 1 recipient via the Internal SMTP Server",
         "0% (1 failure)"},
        {"direct, two recipients", true, 1, 2, 2, 0, 2, "Sending messages to 2 recipients via the Internal SMTP Server",
         "0% (2 failures)"},
        {"relay, one recipient a message", false, 1, 1, 1, 1, 0, "Sending the message to 1 recipient via multithreaded SMTP",
         "100%"},
        {"relay, one message to three", false, 3, 3, 1, 2, 1, "Sending 1 message to 3 recipients via multithreaded SMTP",
         "67% (1 failure)"},
        {"relay, two messages", false, 3, 5, 2, 0, 0, "Sending 2 messages to 5 recipients via multithreaded SMTP", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new dialog for each case, so no text can be left over from the case before.
        DeliveryProgressDialog dlg;
        DeliveryProgress p;
        p.Direct = c.direct;
        p.RecipientsPerMessage = c.perMessage;
        p.RecipientCount = c.recipients;
        p.MessagesToSend = c.messages;
        // Keeps processed equal to successes plus failures; one message to three gives 2 + 1 = 3,
        // so recipients are counted, not messages.
        p.Processed = c.successes + c.failures;
        p.Successes = c.successes;
        p.Failures = c.failures;
        dlg.ShowRun(run, p);
        EXPECT_EQ(Text(dlg, "lblTask"), QLatin1String(c.task));
        EXPECT_EQ(Text(dlg, "lblSuccessRate"), QLatin1String(c.rate));
    }
}

// messages and recipients, the rows are message slots, and the list is 74
// pixels high for up to 3 rows, 194 for 10 (at 96 pixels per inch) and
// always tall enough for its rows.
TEST(EmailServerDialog, RelayMessageSlotsAndTheListsHeights)
{
    FakeRun run;
    DeliveryProgressDialog dlg;
    DeliveryProgress p;
    p.Direct = false;
    // 1,230 recipients at 50 to a message need 24 full messages and one of 30, which makes the 25
    // below.
    p.RecipientsPerMessage = 50;
    p.Subject = QStringLiteral("Price list");
    p.RecipientCount = 1230;
    p.MessagesToSend = 25;
    p.Processed = 1;
    p.Successes = 1;
    p.ElapsedSeconds = 4;
    for (int i = 1; i <= 5; ++i)
        p.Rows << DeliverySlotView{QStringLiteral("Message #%1").arg(i), QStringLiteral("Sending Message"), 141,
                                       i, QString::number(100 + i)};
    // Slot i has worked for i seconds, so the fifth row must read "Message #5" and "5 sec."; a
    // mixed-up row would show in either column.
    dlg.ShowRun(run, p);
    EXPECT_EQ(Text(dlg, "lblTask"), QStringLiteral("Sending 25 messages to 1,230 recipients via multithreaded SMTP"));
    auto *list = dlg.findChild<QTreeWidget *>(QStringLiteral("lvwProcessing"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(4)->text(0), QStringLiteral("Message #5"));
    EXPECT_EQ(list->topLevelItem(4)->text(2), QStringLiteral("5 sec."));
    KeepScreenshot(&dlg, QStringLiteral("dlgEmailServer-relay"));

    // MessagesToSend stays 25, yet the count leaves the text: at one recipient a message it would
    // only repeat the recipients.
    p.RecipientsPerMessage = 1;
    dlg.UpdateDisplay(p);
    EXPECT_EQ(Text(dlg, "lblTask"), QStringLiteral("Sending messages to 1,230 recipients via multithreaded SMTP"));

    // The heights below are in pixels for this density, so at another one the test stops here.
    ASSERT_EQ(dlg.logicalDpiY(), 96);
    const struct {
        // slots goes to SizeProgressList, shown is how many rows must fit, least is the smallest
        // height allowed. 1 slot still gets room for 3 rows, and 40 slots get the same height as
        // 6, with room for 10.
        int slots, shown, least;
    } sizes[] = {{1, 3, 74}, {3, 3, 74}, {4, 5, DeliveryProgressDialog::DesignedListHeight}, {6, 10, 194}, {40, 10, 194}};
    for (const auto &s : sizes) {
        SCOPED_TRACE(s.slots);
        list->clear();
        for (int i = 0; i < s.shown; ++i)
            new QTreeWidgetItem(list, {QStringLiteral("Message #%1").arg(i + 1), QStringLiteral("Connecting...")});
        // Passes the slot count, not the number of rows put in, so the height is tested against
        // more rows than slots for 1, 4 and 6.
        dlg.SizeProgressList(s.slots);
        EXPECT_GE(list->height(), s.least);
        // Up to 30 pixels more are accepted, for styles whose rows need extra room.
        EXPECT_LE(list->height(), s.least + 30);
        // Lets the pending layout take effect, so the positions read next belong to the new
        // height.
        QApplication::processEvents();
        // Every row of the shown number lies inside the list's view.
        const QRect last = list->visualItemRect(list->topLevelItem(s.shown - 1));
        // The item's rectangle is in viewport coordinates, so its bottom edge compares directly
        // with the viewport's height. With the last row inside an unscrolled list, the rows above
        // it are too.
        EXPECT_LE(last.bottom(), list->viewport()->height()) << "rows " << s.shown;
    }
    // The loop ended on 40 slots; its 10 rows are still in the list and fill the window for the
    // picture.
    dlg.SizeProgressList(10);
    KeepScreenshot(&dlg, QStringLiteral("dlgEmailServer-10"));
    dlg.EndRun(true);
}
