#include "ShellFixture.h"
#include "KeptScreenshot.h"
#include "RecordingMessageCommands.h"
#include "ScopedService.h"
#include "SendTestSupport.h"
#include "WaitFor.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "data/MessageRecords.h"
#include "mail/SendingModule.h"
#include "platform/Table.h"
#include "respond/ui/ForwardingRecipientsDialog.h"
#include "respond/ui/MessageViewWindow.h"
#include "respond/ui/QuickForwardMenu.h"
#include "shell/AutomationTimers.h"
#include "shell/MessageCommands.h"
#include "shell/ui/MainWindowCommands.h"
#include "shell/ui/MessageGridModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <memory>

// The respond window as the commands open it: it does what the test gives
// it to the message it was opened on (queue a reply, forward it) and says
// it processed one message.
struct ActingRespondWindow : RecordingMessageCommands {
    std::function<void(const RespondRequest &)> act;
    int RunRespondWindow(const RespondRequest &request) override
    {
        requests << request;
        if (act)
            act(request);
        return 1;
    }
};

// The "Sending Error" window: records what it was to show.
struct RecordingSendErrorWindow : ISendErrorWindow {
    QStringList texts;
    Answer Show(const QString &Text, bool, const QString &) override
    {
        texts << Text;
        return Answer();
    }
};

namespace {

// A reply to the current record of the table, as the respond window queues it.
void QueueReplyToCurrent(Table &table)
{
    namespace M = FieldNames::Message;
    const QString sender = table.FieldByName(M::SenderEmail).AsString();
    const QString subject = table.FieldByName(M::Subject).AsString();
    OutboxEntry entry;
    entry.To = {sender};
    entry.Message = MakePlainOutgoingMessage(QStringLiteral("RE: ") + subject, QStringLiteral("Thank you."), false);
    entry.Sender = MakeSmtpAddress(QStringLiteral("me@example.com"), QStringLiteral("Me"));
    ASSERT_TRUE(AddMessageToOutbox(entry));
}

// The quick-forward item of a forward menu (its first entry).
QAction *QuickForwardItem(QMenu *menu)
{
    Q_EMIT menu->aboutToShow();
    return menu->actions().value(0);
}

} // namespace

// Every road by which a message is processed (replied to or forwarded)
// queues it in the Outbox; with "Send messages immediately after processing"
// on it goes out at once, whichever window it was processed in, and once;
// off, it waits for the sending timer.
class SendAfterProcessingTest : public StartedProgramTest {
protected:
    ScriptedSmtpServer sink;
    ActingRespondWindow respond;
    ScopedService<MessageCommandServices> respondService{&ProgramServices::messageCommands, &respond};
    RecordingSendErrorWindow sendErrors;
    ScopedService<ISendErrorWindow> sendErrorService{&ProgramServices::sendErrorWindow, &sendErrors};

    void SetUp() override
    {
        StartedProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(sink.Listening());
        Options().SendMethod = smSMTP;
        Options().CheckForInternetConnection = false;
        Options().SmtpServer =
            MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false, sink.Port());
        Options().chkRetrieveMailBeforeProcess = false;
        Options().lbxForwards = {QStringLiteral("helper@example.com")};
        // The profile whose address a forward goes out from.
        Table &profiles = *theDataModule->tblProfiles;
        profiles.Append();
        profiles.FieldByName(FieldNames::Profiles::FullName).SetAsString(QStringLiteral("Me"));
        profiles.FieldByName(FieldNames::Profiles::Email).SetAsString(QStringLiteral("me@example.com"));
        profiles.Post();
        for (const char *subject : {"first", "second", "third"})
            AddMessage(theDataModule->tblInbox,
                       MessageRow(QStringLiteral("client@example.com"), QString::fromLatin1(subject)));
        W().SetCurrentMode(MainWindow::mmInbox);
        W().ShowCurrentMode(true);
        W().activateWindow();
        prompter.clear();
    }
    void TearDown() override
    {
        for (MessageViewWindow *view : OpenMessageViews())
            delete view;
        StartedProgramTest::TearDown();
    }

    int Count(const QString &sql)
    {
        return theDataModule->DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + sql).toInt();
    }
    QTimer &SendingTimer() { return *W().findChild<QTimer *>(QStringLiteral("tmrSendMessages")); }

    // Selects the grid's row of the message with that subject (and no other).
    qint64 SelectMessage(const QString &subject)
    {
        QTreeView *grid = W().dxgMessages;
        auto *model = static_cast<TableGridModel *>(grid->model());
        model->Refresh();
        const int column = model->ColumnByName(QStringLiteral("dxgMessagesSubject"));
        grid->selectionModel()->clearSelection();
        for (int row = 0; row < model->rowCount(); ++row)
            if (model->CellText(row, column) == subject) {
                grid->setCurrentIndex(model->index(row, 0));
                grid->selectionModel()->select(model->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                return model->KeyOfRow(row);
            }
        return -1;
    }

    // The View Message window of the message, open and active (as after the
    // user opened it from the grid).
    MessageViewWindow *OpenView(const QString &subject)
    {
        const qint64 key = SelectMessage(subject);
        W().Commands().tbiViewItemClick();
        MessageViewWindow *view = OpenMessageViews().value(0);
        if (!view || view->GetMessageIndex() != key)
            return nullptr;
        view->activateWindow();
        return WaitFor([view] { return QApplication::activeWindow() == view; }, 10000) ? view : nullptr;
    }

    // Answers the forwarding dialog of "Specify Recipients..." once it shows.
    void AnswerForwardingDialog(QObject &context, const QString &address)
    {
        auto *timer = new QTimer(&context);
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, &context, [timer, address] {
            if (auto *dlg = qobject_cast<ForwardingRecipientsDialog *>(QApplication::activeModalWidget())) {
                timer->stop();
                dlg->pgcForward->setCurrentWidget(dlg->tabSingleRecipient);
                QTest::keyClicks(dlg->edtSingleEmail->lineEdit(), address);
                QTest::mouseClick(dlg->btnOK, Qt::LeftButton);
            }
        });
        timer->start();
    }
};

TEST_F(SendAfterProcessingTest, EveryRoadSendsAtOnceWhenTheOptionIsOnAndQueuesWhenOff)
{
    struct Road {
        const char *name;
        std::function<void()> act;   // processes one message
        bool viewOpen;               // made in a View Message window that stays open and active
    };
    QObject context;
    const Road roads[] = {
        {"Reply in the main window",
         [&] {
             SelectMessage(QStringLiteral("first"));
             respond.act = [](const RespondRequest &r) {
                 ASSERT_EQ(r.Mode, rmReply);
                 ASSERT_TRUE(LocateByIndex(*r.SourceTable, r.MessageIndex));
                 QueueReplyToCurrent(*r.SourceTable);
             };
             W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();
         },
         false},
        {"Process Messages",
         [&] {
             respond.act = [](const RespondRequest &r) {
                 ASSERT_EQ(r.Mode, rmProcessAll);
                 QueueReplyToCurrent(*r.SourceTable);
             };
             W().Commands().UpdateToolbarButtons();
             W().findChild<QAction *>(QStringLiteral("tbitProcessMessages"))->trigger();
         },
         false},
        {"Quick Forward in the respond window",
         [&] {
             SelectMessage(QStringLiteral("first"));
             respond.act = [](const RespondRequest &r) {
                 // The response panel's Forward menu
                 QMenu menu;
                 BuildQuickForwardMenu(&menu, [](QAction *) {}, &menu);
                 ASSERT_TRUE(ForwardFromMenuItem(menu.actions().value(0), r.SourceTable, r.MessageIndex));
             };
             W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();
         },
         false},
        {"Quick Forward in the main window",
         [&] {
             SelectMessage(QStringLiteral("first"));
             QuickForwardItem(W().findChild<QMenu *>(QStringLiteral("popForward")))->trigger();
         },
         false},
        {"Forward in the main window",
         [&] {
             SelectMessage(QStringLiteral("first"));
             AnswerForwardingDialog(context, QStringLiteral("other@example.com"));
             W().findChild<QAction *>(QStringLiteral("tbitForward"))->trigger();
         },
         false},
        {"Reply in a View Message window",
         [&] {
             MessageViewWindow *view = OpenView(QStringLiteral("first"));
             ASSERT_NE(view, nullptr);
             respond.act = [](const RespondRequest &r) {
                 ASSERT_EQ(r.Mode, rmReply);
                 QueueReplyToCurrent(*r.SourceTable);
             };
             view->findChild<QAction *>(QStringLiteral("tbiReply"))->trigger();
         },
         true},
        {"Quick Forward in a View Message window",
         [&] {
             MessageViewWindow *view = OpenView(QStringLiteral("first"));
             ASSERT_NE(view, nullptr);
             QuickForwardItem(view->findChild<QMenu *>(QStringLiteral("popForward")))->trigger();
         },
         true},
    };
    for (const bool immediately : {true, false}) {
        for (const Road &road : roads) {
            SCOPED_TRACE(std::string(road.name) + (immediately ? ", sent immediately" : ", sent by the timer"));
            Options().chkSendMailImmediately = immediately;
            Options().PauseMessageSending = false;
            const int delivered = sink.Delivered();
            const int sent = Count(QStringLiteral("History WHERE HistoryCode = 4"));
            respond.act = nullptr;
            road.act();
            if (HasFatalFailure())
                return;
            ASSERT_EQ(Count(QStringLiteral("Outbox")), 1) << prompter.messages().join('|').toStdString();
            if (road.viewOpen) {
                // The window moved on to the next message and is still the active one.
                ASSERT_EQ(OpenMessageViews().size(), 1);
                EXPECT_EQ(QApplication::activeWindow(), OpenMessageViews().value(0));
                KeepScreenshot(OpenMessageViews().value(0), QStringLiteral("send-after-processing-view"));
            }
            if (immediately) {
                EXPECT_TRUE(WaitFor([&] { return Count(QStringLiteral("Outbox")) == 0; }, 30000))
                    << "the sending timer is " << (SendingTimer().isActive() ? "armed with " : "stopped, ")
                    << SendingTimer().interval() << "; errors: " << sendErrors.texts.join('|').toStdString();
                EXPECT_EQ(sink.Delivered(), delivered + 1);
                EXPECT_EQ(Count(QStringLiteral("History WHERE HistoryCode = 4")), sent + 1);
                // Nothing is left to send a second time.
                EXPECT_FALSE(SendingTimer().isActive() && SendingTimer().interval() <= 1000);
            } else {
                // The sending timer sends it with the rest after its interval.
                EXPECT_TRUE(SendingTimer().isActive());
                EXPECT_EQ(SendingTimer().interval(), Options().GetSendInterval());
                QTest::qWait(50);
                EXPECT_EQ(sink.Delivered(), delivered);
                // Sent now, so that the next road starts from an empty Outbox.
                W().Automation().SendAutomatedMessages(true);
                ASSERT_EQ(Count(QStringLiteral("Outbox")), 0);
            }
            for (MessageViewWindow *view : OpenMessageViews())
                view->close();
            W().activateWindow();
            // Each road starts from three messages in the Inbox.
            while (Count(QStringLiteral("Inbox")) < 3)
                AddMessage(theDataModule->tblInbox,
                           MessageRow(QStringLiteral("client@example.com"), QStringLiteral("first")));
            W().UpdateDisplay(true);
        }
    }
}

// A message processed while a sending run waits on the server is not part of
// that run (it took its messages when it began); the run's end sends it: each
// message goes out once, and none is left.
TEST_F(SendAfterProcessingTest, AMessageProcessedDuringASendingRunGoesOutAfterIt)
{
    ScriptedSmtpServer::Script script;
    script.stallAt = "end";
    script.stallFromMessage = 1;
    ScriptedSmtpServer slow(script);
    ASSERT_TRUE(slow.Listening());
    Options().SmtpServer =
        MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false, slow.Port());
    Options().chkSendMailImmediately = true;
    SelectMessage(QStringLiteral("first"));
    respond.act = [](const RespondRequest &r) { QueueReplyToCurrent(*r.SourceTable); };
    MessageViewWindow *view = OpenView(QStringLiteral("second"));
    ASSERT_NE(view, nullptr);
    QPointer<MessageViewWindow> viewPtr(view);

    // While the first message waits for the server's answer, the user
    // forwards another from the View Message window; then the server answers.
    QObject context;
    bool forwarded = false;
    auto *during = new QTimer(&context);
    during->setInterval(20);
    QObject::connect(during, &QTimer::timeout, &context, [&] {
        if (!slow.Stalled() || !viewPtr)
            return;
        during->stop();
        viewPtr->activateWindow();
        QuickForwardItem(viewPtr->findChild<QMenu *>(QStringLiteral("popForward")))->trigger();
        forwarded = true;
        // (The slow server would hold every later message as well: the
        // next run goes to the other.)
        Options().SmtpServer =
            MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false, sink.Port());
        slow.AnswerStalledMessage("250 2.0.0 OK queued");
    });
    during->start();
    SelectMessage(QStringLiteral("first"));
    W().findChild<QAction *>(QStringLiteral("tbitReply"))->trigger();   // queued, and sent at once
    ASSERT_TRUE(WaitFor([&] { return forwarded; }, 30000));
    EXPECT_TRUE(WaitFor([&] { return Count(QStringLiteral("Outbox")) == 0; }, 30000))
        << "the sending timer is " << (SendingTimer().isActive() ? "armed with " : "stopped, ")
        << SendingTimer().interval();
    EXPECT_EQ(slow.Delivered(), 1);
    EXPECT_EQ(sink.Delivered(), 1);
    QStringList subjects;
    for (const ScriptedSmtpServer *server : {&slow, &sink})
        for (const QByteArray &message : server->Messages())
            subjects << ParseMessage(message).subject;
    EXPECT_EQ(subjects, (QStringList{QStringLiteral("RE: first"), QStringLiteral("FW: second")}));
    EXPECT_EQ(Count(QStringLiteral("History WHERE HistoryCode = 4")), 2);
}
