#include "RetrievalTestUtil.h"
#include "shell/AutomationTimers.h"
#include "shell/ui/MainWindowAutomationHost.h"
#include "TestAutomationHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

// A pass waits for its server in nested event loops, so the retrieval timer,
// the retrieval command and a request to close the main window can all come
// in while it waits. None of them may start a second pass on the same
// database or close the database underneath the first.

namespace {

// The main window as the automation sees it, hidden in the tray so that a
// pass runs without its window.
class TrayHost : public TestAutomationHost {
public:
    TrayHost() { tray = true; }
    QList<int> retrievalTimerStarts;
    void StartRetrievalTimer(int Interval) override { retrievalTimerStarts << Interval; }
    bool PendingMessagesInOutbox() override { return false; }
};

class RetrievalReentryTest : public RetrievalTest {
protected:
    ScriptedPop3Server server;
    TrayHost host;
    AutomationTimers automation{host};

    void SetUp() override
    {
        RetrievalTest::SetUp();
        ASSERT_TRUE(server.Start());
        // The second message stalls halfway; the wait ends by time-out.
        server.Messages = {SimpleMessage(QStringLiteral("First")), SimpleMessage(QStringLiteral("Stuck")),
                           SimpleMessage(QStringLiteral("Third"))};
        server.StallDuringRetr = 2;
        UsePort(server.Port());
        Pop3Client::SetDefaultTimeouts(30000, 5000);
        Options().POPShowConnectionErrors = false;
        Options().ConfirmAllAutomatedActions = false;
        automation.MakeRetrievalWindow = MakeGetMessagesWindow;
    }

    // Runs Step once, the first time the pass waits in the stalled message.
    void DuringTheStall(const std::function<void()> &Step)
    {
        auto *timer = new QTimer(&automation);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, Step] {
            if (!server.Commands.contains(QStringLiteral("RETR 2")))
                return;
            timer->stop();
            ranDuringTheStall = RetrievalRun::Current() != nullptr;
            Step();
        });
        timer->start(10);
    }
    bool ranDuringTheStall = false;
};

TEST_F(RetrievalReentryTest, NothingStartsASecondPassWhileOneWaits)
{
    int sessionsSeen = -1;
    bool databaseOpen = false;
    DuringTheStall([&] {
        // The retrieval timer, the retrieval command (with and without its
        // window) and a pass of its own all find the pass running.
        automation.tmrRetrieveMessagesTimer();
        automation.CheckForNewEntries(false);
        RunMessageRetrieval(true, true);
        RetrievalRun second;
        second.RetrieveInbox = true;
        EXPECT_FALSE(second.Start());
        sessionsSeen = server.Sessions;
        databaseOpen = dm->DatabaseOpen();
    });

    automation.CheckForNewEntries(false);

    ASSERT_TRUE(ranDuringTheStall);
    EXPECT_EQ(sessionsSeen, 1);
    EXPECT_EQ(server.Sessions, 1);
    EXPECT_TRUE(databaseOpen);
    // The timer is armed again for later instead of starting a pass.
    EXPECT_EQ(host.retrievalTimerStarts, QList<int>{Options().GetRetrieveInterval()});
    EXPECT_TRUE(services.logContains(QStringLiteral("[tmrCheckForMessagesTimer] A retrieval is running")));
    EXPECT_TRUE(services.logContains(QStringLiteral("[StartRetrieval] A retrieval is running already: not started")));
    // The first pass went on: what came before the stall is stored.
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("First")});
    EXPECT_EQ(RetrievalRun::Current(), nullptr);

    // Once it has ended, the next pass runs (and the server is well again).
    server.StallDuringRetr = 0;
    automation.CheckForNewEntries(false);
    EXPECT_EQ(server.Sessions, 2);
    EXPECT_EQ(inboxSubjects(), (QStringList{"First", "Stuck", "Third"}));
}

TEST_F(RetrievalReentryTest, ClosingTheMainWindowWaitsUntilThePassHasEnded)
{
    bool closeAllowed = true;
    bool databaseOpen = false;
    DuringTheStall([&] {
        closeAllowed = automation.CloseQuery();
        // Asked twice, still one close afterwards.
        automation.CloseQuery();
        databaseOpen = dm->DatabaseOpen();
    });

    QElapsedTimer timer;
    timer.start();
    automation.CheckForNewEntries(false);

    ASSERT_TRUE(ranDuringTheStall);
    EXPECT_FALSE(closeAllowed);
    EXPECT_TRUE(databaseOpen);
    // The close cancelled the pass: nothing after the stalled message was read.
    EXPECT_FALSE(server.Commands.contains(QStringLiteral("RETR 3")));
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("First")});
    // The window is closed again once the pass has ended, not before.
    EXPECT_EQ(host.closeRequests, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(host.closeRequests, 1);
    EXPECT_TRUE(automation.CloseQuery());
    EXPECT_LT(timer.elapsed(), 20000);
}

TEST_F(RetrievalReentryTest, TheDatabaseIsNeitherClosedNorReplacedWhileAPassWaits)
{
    const QString otherFolder = dir.path() + QStringLiteral("/other/");
    QDir().mkpath(otherFolder);
    bool closed = true;
    QString folderAfterwards;
    DuringTheStall([&] {
        closed = dm->CloseDatabase();
        dm->OpenDatabase(otherFolder, false);
        dm->RepairDatabase(false);
        dm->RepairAndOptimizeTables(true, true);
        folderAfterwards = dm->Folder();
    });

    automation.CheckForNewEntries(false);

    ASSERT_TRUE(ranDuringTheStall);
    EXPECT_FALSE(closed);
    EXPECT_EQ(QDir::cleanPath(folderAfterwards), QDir::cleanPath(dbFolder()));
    EXPECT_TRUE(dm->DatabaseOpen());
    // Nothing was created in the other folder, and no repair left a copy.
    EXPECT_FALSE(Database::FolderContainsDatabase(otherFolder));
    EXPECT_TRUE(QDir(dbFolder()).entryList({QStringLiteral("*.DBK")}, QDir::Files).isEmpty());
    // Each refusal was told, and the pass kept what it had stored.
    const QString refusal = QStringLiteral("Messages are being retrieved. Your database cannot be closed until this "
                                           "has finished; please try again afterwards.");
    EXPECT_EQ(prompter.messages().count(refusal), 4);
    for (const char *routine : {"CloseDatabase", "OpenDatabase", "RepairDatabase", "RepairAndOptimizeTables"})
        EXPECT_TRUE(services.logContains(QStringLiteral("[%1] Refused: Messages are being retrieved").arg(routine)))
            << routine;
    EXPECT_EQ(inboxSubjects(), QStringList{QStringLiteral("First")});

    // Once the pass has ended, the database closes as before.
    prompter.clear();
    EXPECT_TRUE(dm->CloseDatabase());
    EXPECT_TRUE(prompter.messages().isEmpty());
}

} // namespace
