#include "ShellFixture.h"
#include "shared/ui/AnimationPlayer.h"
#include "shell/ui/ProgressDialog.h"
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include "platform/ProgramServices.h"

namespace {
const QString CancelQuestion = QStringLiteral("Are you sure you want to cancel processing?");
using ProgressDialogTest = ShellTest;
}

TEST_F(ProgressDialogTest, ProgressShowsTextsBarAndPercentageInTheTitle)
{
    MainWindow &main = Window();
    main.Host().UpdateProgress(true, QStringLiteral("Importing"), QStringLiteral("Reading contacts.csv"),
                               25, 200, false, 0, false);
    ASSERT_NE(theProgressDialog, nullptr);
    EXPECT_TRUE(theProgressDialog->isVisible());
    EXPECT_EQ(theProgressDialog->windowTitle(), QStringLiteral("Importing"));
    EXPECT_EQ(theProgressDialog->lblmessage->text(), QStringLiteral("Reading contacts.csv"));
    EXPECT_EQ(theProgressDialog->pbrProgress->value(), 12);
    EXPECT_EQ(main.Host().ApplicationTitle(), QStringLiteral("Vandor Relay (Importing - 12%)"));
    EXPECT_EQ(main.windowTitle(), main.Host().ApplicationTitle());

    // A position past the total counts as the total.
    main.Host().UpdateProgress(true, QStringLiteral("Importing"), QStringLiteral("Done"), 250, 200, false, 0, false);
    EXPECT_EQ(theProgressDialog->pbrProgress->value(), 100);
    EXPECT_TRUE(main.Host().ApplicationTitle().endsWith(QStringLiteral("100%)")));

    main.Host().HideProgress(false);
    EXPECT_EQ(theProgressDialog, nullptr);
    EXPECT_EQ(main.Host().ApplicationTitle(), QStringLiteral("Vandor Relay, ") + ProductDescription);
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Vandor Relay"));
}

TEST_F(ProgressDialogTest, ProgressOfOneItemShowsNothingAndZeroTotalShowsOnlyTheTexts)
{
    MainWindow &main = Window();
    main.Host().UpdateProgress(true, QStringLiteral("Sending Messages"), QStringLiteral("Sending to ann@example.com"),
                               0, 1, false, 0, false);
    EXPECT_EQ(theProgressDialog, nullptr);
    EXPECT_EQ(main.Host().ApplicationTitle(), QStringLiteral("Vandor Relay"));

    main.Host().UpdateProgress(true, QStringLiteral("Searching"), QStringLiteral("Looking"), 5, 0, false, 0, false);
    ASSERT_NE(theProgressDialog, nullptr);
    EXPECT_EQ(theProgressDialog->lblmessage->text(), QStringLiteral("Looking"));
    EXPECT_EQ(theProgressDialog->pbrProgress->value(), 0);
    EXPECT_EQ(main.Host().ApplicationTitle(), QStringLiteral("Vandor Relay"));
    EXPECT_EQ(main.windowTitle(), QStringLiteral("Vandor Relay"));
}

TEST_F(ProgressDialogTest, CancelButtonStateAndAnimationAreFixedWhenTheWindowOpens)
{
    MainWindow &main = Window();
    main.Host().UpdateProgress(true, QStringLiteral("Backing Up"), QStringLiteral("Contacts"), 1, 10, false, 0, false);
    ASSERT_NE(theProgressDialog, nullptr);
    EXPECT_FALSE(theProgressDialog->btnCancelProgress->isEnabled());
    EXPECT_FALSE(theProgressDialog->aniProgress->isVisible());
    // Without an animation the window holds only the message, bar and button.
    EXPECT_EQ(theProgressDialog->height(), theProgressDialog->Panel2->height());

    EXPECT_TRUE(main.Host().ShowCancellableProgress(QStringLiteral("Backing Up"), QStringLiteral("History"), 2, 10, 0, true));
    EXPECT_FALSE(theProgressDialog->btnCancelProgress->isEnabled());
    EXPECT_EQ(theProgressDialog->lblmessage->text(), QStringLiteral("History"));
}

TEST_F(ProgressDialogTest, CancelAsksAndOnlyYesStopsTheOperation)
{
    MainWindow &main = Window();
    ASSERT_TRUE(main.Host().ShowCancellableProgress(QStringLiteral("Sending Messages"), QStringLiteral("one"), 0, 3, 0, true));
    ASSERT_NE(theProgressDialog, nullptr);
    QPushButton *cancel = theProgressDialog->btnCancelProgress;
    ASSERT_TRUE(cancel->isEnabled());

    prompter.answer(mrNo);
    cancel->click();
    EXPECT_TRUE(main.Host().ShowCancellableProgress(QStringLiteral("Sending Messages"), QStringLiteral("two"), 1, 3, 0, true));

    prompter.answer(mrYes);
    cancel->click();
    EXPECT_FALSE(main.Host().ShowCancellableProgress(QStringLiteral("Sending Messages"), QStringLiteral("three"), 2, 3, 0, true));
    EXPECT_EQ(Services().appServices->ProcessingCancelled(), int(AppServices::Cancelled));

    // No after a Yes takes the cancel back.
    prompter.answer(mrNo);
    cancel->click();
    EXPECT_TRUE(main.Host().ShowCancellableProgress(QStringLiteral("Sending Messages"), QStringLiteral("three"), 2, 3, 0, true));

    EXPECT_EQ(prompter.messages(), (QStringList{CancelQuestion, CancelQuestion, CancelQuestion}));
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Confirmation);
    EXPECT_EQ(prompter.calls().first().buttons, mbYesNo);
    EXPECT_EQ(beeps, (QList<int>{1, 1, 1}));

    // A new display starts without the old cancel.
    prompter.answer(mrYes);
    cancel->click();
    main.Host().HideProgress(false);
    EXPECT_TRUE(main.Host().ShowCancellableProgress(QStringLiteral("Repairing"), QString(), 0, 5, 0, false));
}

TEST_F(ProgressDialogTest, HidingAfterASlowOperationBeepsOnlyWhenConfigured)
{
    MainWindow &main = Window();
    for (bool configured : {false, true}) {
        SCOPED_TRACE(configured);
        beeps.clear();
        Options().BeepOnCompletingSlowOperation = configured;
        main.Host().UpdateProgress(true, QStringLiteral("Optimizing Database"), QString(), 1, 4, false, 0, false);
        main.Host().HideProgress(true);
        EXPECT_EQ(beeps, configured ? QList<int>{0} : QList<int>());
        main.Host().HideProgress(false);
        EXPECT_EQ(beeps.size(), configured ? 1 : 0);
    }
}

TEST_F(ProgressDialogTest, ProgressProcessesPendingEventsAtAThrottledRate)
{
    MainWindow &main = Window();
    int delivered = 0;
    auto post = [&delivered] { QTimer::singleShot(0, [&delivered] { ++delivered; }); };

    post();
    main.Host().UpdateProgress(true, QStringLiteral("Exporting"), QStringLiteral("1"), 1, 100, false, 0, false);
    EXPECT_EQ(delivered, 1);
    // Right after, without an animation: nothing is processed.
    post();
    main.Host().UpdateProgress(true, QStringLiteral("Exporting"), QStringLiteral("2"), 2, 100, false, 0, false);
    EXPECT_EQ(delivered, 1);
    // A cancellable display asked to react at once processes now.
    main.Host().ShowCancellableProgress(QStringLiteral("Exporting"), QStringLiteral("3"), 3, 100, 0, true);
    EXPECT_EQ(delivered, 2);
}

TEST_F(ProgressDialogTest, LowerLayersReachTheProgressDisplayThroughAppServices)
{
    Window();
    AppServices &app = *Services().appServices;
    app.ShowProgress(QStringLiteral("Repairing Database"), 100);
    ASSERT_NE(theProgressDialog, nullptr);
    EXPECT_TRUE(theProgressDialog->btnCancelProgress->isEnabled());
    app.UpdateProgress(40, QStringLiteral("Repairing vdr_data.db: Copying records"));
    EXPECT_EQ(theProgressDialog->lblmessage->text(), QStringLiteral("Repairing vdr_data.db: Copying records"));
    EXPECT_EQ(theProgressDialog->pbrProgress->value(), 40);
    EXPECT_EQ(theMainWindow->Host().ApplicationTitle(), QStringLiteral("Vandor Relay (Repairing Database - 40%)"));
    app.SetProcessingCancelled(AppServices::Paused);
    EXPECT_EQ(app.ProcessingCancelled(), int(AppServices::Paused));
    app.HideProgress();
    EXPECT_EQ(theProgressDialog, nullptr);

    // A display that must not be interrupted has no Cancel.
    app.ShowProgress(QStringLiteral("Repairing Table"), 100, false);
    ASSERT_NE(theProgressDialog, nullptr);
    EXPECT_FALSE(theProgressDialog->btnCancelProgress->isEnabled() && theProgressDialog->btnCancelProgress->isVisible());
    app.HideProgress();
}

TEST_F(ProgressDialogTest, ProgressAnimationPlaysAboveTheMessageWhenItExists)
{
    SetAnimationFolder(TestDataPath(QStringLiteral("../../resources/animations")));
    ProgressDialog progress;
    progress.SetAnimation(1004);
    progress.show();
    EXPECT_TRUE(progress.aniProgress->isVisible());
    EXPECT_TRUE(progress.AnimationRunning());
    EXPECT_EQ(progress.height(), progress.Panel2->height() + 8 + 60);

    // A number without an animation shrinks the window as no animation does.
    progress.SetAnimation(4242);
    EXPECT_FALSE(progress.aniProgress->isVisible());
    EXPECT_EQ(progress.height(), progress.Panel2->height());
    SetAnimationFolder(QString());
}
