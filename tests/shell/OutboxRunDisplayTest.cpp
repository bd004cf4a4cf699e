#include "ShellFixture.h"
#include "KeptScreenshot.h"
#include "ScopedService.h"
#include "SendTestSupport.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "data/MessageRecords.h"
#include "mail/SendingModule.h"
#include "platform/Table.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/MessageGridModel.h"

#include <QAction>
#include <QCoreApplication>
#include <QTreeView>
#include <QTreeWidget>
#include <functional>

// The "Sending Error" window: what the main window showed behind it when it came up.
struct WatchingSendErrorWindow : ISendErrorWindow {
    std::function<void()> onShow;
    Answer Show(const QString &, bool, const QString &) override
    {
        // The window's own event loop lets the main window paint first.
        QCoreApplication::processEvents();
        if (onShow)
            onShow();
        Answer a;
        a.ShowErrors = true;
        return a;
    }
};

// While a sending run's "Sending Error" window waits for the user, the
// Outbox behind it shows the run so far: the messages sent before the
// failure are gone from its list and from its count in the mode tree.
class OutboxRunDisplayTest : public StartedProgramTest {
protected:
    void SetUp() override
    {
        StartedProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(server.Listening());
        Options().SendMethod = smSMTP;
        Options().CheckForInternetConnection = false;
        Options().AlwaysShowSendingErrors = true;
        Options().SmtpServer =
            MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false, server.Port());
        W().SetCurrentMode(MainWindow::mmOutbox);
        W().ShowCurrentMode(true);
        W().activateWindow();
    }

    void Queue(const QString &to, const QString &subject)
    {
        OutboxEntry entry;
        entry.To = {to};
        entry.Message = MakePlainOutgoingMessage(subject, QStringLiteral("Thank you."), false);
        entry.Sender = MakeSmtpAddress(QStringLiteral("me@example.com"), QStringLiteral("Me"));
        ASSERT_TRUE(AddMessageToOutbox(entry));
    }
    // The subjects the Outbox's grid lists, as the user sees them.
    QStringList ListedSubjects()
    {
        auto *model = static_cast<TableGridModel *>(W().dxgMessages->model());
        const int column = model->ColumnByName(QStringLiteral("dxgMessagesSubject"));
        QStringList subjects;
        for (int row = 0; row < model->rowCount(); ++row)
            subjects << model->CellText(row, column);
        return subjects;
    }
    // The Outbox's caption in the mode tree.
    QString OutboxCaption()
    {
        auto *tree = W().findChild<QTreeWidget *>(QStringLiteral("trvMode"));
        const QList<QTreeWidgetItem *> found =
            tree ? tree->findItems(QStringLiteral("Outbox"), Qt::MatchStartsWith | Qt::MatchRecursive) : QList<QTreeWidgetItem *>();
        return found.isEmpty() ? QString() : found.first()->text(0);
    }

    ScriptedSmtpServer server{[] {
        ScriptedSmtpServer::Script script;
        script.refuseRecipients = {QStringLiteral("bob@fail.test")};
        return script;
    }()};
    WatchingSendErrorWindow errors;
    ScopedService<ISendErrorWindow> errorService{&ProgramServices::sendErrorWindow, &errors};
};

TEST_F(OutboxRunDisplayTest, TheOutboxBehindTheSendingErrorWindowShowsTheRunSoFar)
{
    // The refused message first, in the middle, last.
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        QStringList subjects;
        for (int i = 0; i < 3; ++i) {
            subjects << QStringLiteral("Reply %1.%2").arg(failing).arg(i);
            Queue(i == failing ? QStringLiteral("bob@fail.test") : QStringLiteral("ann%1@ok.test").arg(i), subjects.last());
        }
        W().ShowCurrentMode(true);
        ASSERT_EQ(ListedSubjects().size(), 3);
        QStringList listed;
        QString caption;
        errors.onShow = [&] {
            listed = ListedSubjects();
            caption = OutboxCaption();
            KeepScreenshot(&W(), QStringLiteral("outbox-behind-send-error-%1").arg(failing));
        };
        W().findChild<QAction *>(QStringLiteral("tbiTBSendNow"))->trigger();
        // Sent before the failure: gone; the refused one and those after it: listed.
        EXPECT_EQ(listed, subjects.mid(failing));
        EXPECT_EQ(caption, QStringLiteral("Outbox (%1)").arg(3 - failing));
        // After the run only the refused message is left.
        EXPECT_EQ(ListedSubjects(), QStringList{subjects[failing]});
        EXPECT_EQ(OutboxCaption(), QStringLiteral("Outbox (1)"));
        Table &outbox = *theDataModule->tblOutbox;
        while (outbox.RecordCount() > 0) {
            outbox.First();
            outbox.Delete();
        }
        prompter.clear();
    }
}
