// The main window's pending and follow-up commands as a user works them: the
// flag column's click, the Pending button's delay items and its dialog, and
// the explanation of mail-account errors during retrieval.

#include "MainViewsFixture.h"
#include "mail/RetrievalRun.h"
#include "mail/ui/PendingMessageDialog.h"
#include "settings/ui/OptionsDialog.h"
#include "shell/ui/MainWindowCommands.h"
#include "shared/ui/GlyphButton.h"
#include "platform/ProgramServices.h"
#include <QAction>
#include <QComboBox>
#include <QRadioButton>
#include <QApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace {

class PendingCommandsTest : public MainViewsTest {
protected:
    // Holds Now() still, so the due date stored by a command equals the Now() + 2.0 worked out
    // afterwards.
    FixedClock clock{2024, 3, 5, 12};

    void SetUp() override
    {
        // The base goes first because W() is used straight after it. The window is shown at a real
        // size, as the flag test clicks at cell positions taken from its layout.
        MainViewsTest::SetUp();
        W().resize(1000, 600);
        W().show();
    }
    TableGridModel *Model() const { return static_cast<TableGridModel *>(objects.theMainWindow->dxgMessages->model()); }
    // The Index of the Inbox message with a subject.
    qint64 KeyOf(const QString &subject)
    {
        return theDataModule->DBVdr()
            .SelectValue(QStringLiteral("SELECT \"Index\" FROM Inbox WHERE \"Subject\"=?"), {subject}, QVariant())
            .toLongLong();
    }
    int FlagOf(qint64 key)
    {
        // Read from the database, not the grid, so a flag that was only painted would fail the
        // test.
        return theDataModule->DBVdr()
            .SelectValue(QStringLiteral("SELECT \"Flag\" FROM Inbox WHERE \"Index\"=?"), {key}, QVariant())
            .toInt();
    }
};

TEST_F(PendingCommandsTest, ClickingTheFlagColumnCyclesTheFollowUpFlag)
{
    Options().PendingMessageDefaultGlyph = 4;
    AddMessage(theDataModule->tblInbox, {QStringLiteral("a@example.com"), QStringLiteral("first"), 1});
    const qint64 first = KeyOf(QStringLiteral("first"));
    AddMessage(theDataModule->tblInbox, {QStringLiteral("b@example.com"), QStringLiteral("second"), 1});
    W().SetCurrentMode(1);
    QTreeView *grid = W().dxgMessages;
    TableGridModel *m = Model();
    // The Flag column is hidden in the Inbox at first: show it as the column
    // menu does.
    const int flagColumn = m->ColumnByName(QStringLiteral("dxgMessagesFlag"));
    ASSERT_GE(flagColumn, 0);
    m->Column(flagColumn).Visible = true;
    // visualRect() is empty for a hidden section, so the view's header must show the column too,
    // not just the model.
    grid->header()->setSectionHidden(flagColumn, false);
    QCoreApplication::processEvents();

    // Looks the cell up by key for each click, since the grid may have been refilled after the
    // last one. ASSERT_TRUE leaves only this lambda; the flag check after the call then fails as
    // well.
    const auto clickFlag = [&](qint64 key) {
        const QModelIndex cell = m->IndexOfKey(key, flagColumn);
        ASSERT_TRUE(cell.isValid());
        // visualRect() is in viewport coordinates, and a Qt item view takes its mouse events
        // there, so the click goes to the viewport.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(cell).center());
    };
    // none -> the default flag -> "Flag Complete" -> none, stored each time.
    const int expected[] = {4, 7, 0, 4};
    // The message starts with no flag and the default is 4: the clicks store 4, 7 and 0, and the
    // fourth shows that the cycle begins again at 4.
    for (int flag : expected) {
        clickFlag(first);
        EXPECT_EQ(FlagOf(first), flag);
    }

    // Without a default flag, none becomes the red flag.
    Options().PendingMessageDefaultGlyph = -1;
    AddMessage(theDataModule->tblInbox, {QStringLiteral("c@example.com"), QStringLiteral("third"), 1});
    const qint64 third = KeyOf(QStringLiteral("third"));
    ASSERT_NE(third, first);
    clickFlag(third);
    EXPECT_EQ(FlagOf(third), 1);

    // A click on another column leaves the flag alone.
    const QModelIndex subject = m->IndexOfKey(third, m->ColumnByName(QStringLiteral("dxgMessagesSubject")));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, grid->visualRect(subject).center());
    EXPECT_EQ(FlagOf(third), 1);
}

TEST_F(PendingCommandsTest, PendingButtonUsesTheDelayOrThePendingDialog)
{
    AddMessage(theDataModule->tblInbox, {QStringLiteral("a@example.com"), QStringLiteral("question"), 1});
    const qint64 key = KeyOf(QStringLiteral("question"));
    W().SetCurrentMode(1);
    QTreeView *grid = W().dxgMessages;
    grid->setCurrentIndex(Model()->IndexOfKey(key, 0));
    // Qt keeps the current index and the selection apart; ClearAndSelect with Rows leaves exactly
    // this message's row selected.
    grid->selectionModel()->select(grid->currentIndex(),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const auto due = [&] {
        return theDataModule->DBVdr()
            .SelectValue(QStringLiteral("SELECT \"PendingDueDate\" FROM Inbox WHERE \"Index\"=?"), {key}, QVariant())
            .toDouble();
    };

    // "Respond in 2 days" needs no dialog; its hint is also its status tip.
    auto *twoDays = W().findChild<QAction *>(QStringLiteral("tbiPending2Days"));
    ASSERT_NE(twoDays, nullptr);
    EXPECT_EQ(twoDays->statusTip(), QStringLiteral("2 days"));
    twoDays->trigger();
    EXPECT_DOUBLE_EQ(due(), Now() + 2.0);

    // The button itself opens "Move Message to Pending" on the pending message.
    W().SetCurrentMode(2);
    // The delay command has moved the message from mode 1 to mode 2, under the same key.
    ASSERT_TRUE(Model()->IndexOfKey(key, 0).isValid());
    grid->setCurrentIndex(Model()->IndexOfKey(key, 0));
    grid->selectionModel()->select(grid->currentIndex(),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    bool shown = false;
    // Queued before trigger(), which does not return while the modal dialog is open: the dialog's
    // own event loop fires the timer, and the lambda fills the dialog in and closes it. Queued
    // after trigger(), it would come too late to press OK.
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<PendingMessageDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no pending dialog";
            return;
        }
        shown = true;
        // The delay offered follows from the date stored by the first command, two days from now.
        EXPECT_EQ(dialog->cmbDelay->currentText(), QStringLiteral("2 days"));
        dialog->memComments->setPlainText(QStringLiteral("after lunch"));
        // click() and not setChecked(), so that handlers of clicked() run as they do for a user;
        // OK comes last because it ends the dialog.
        dialog->rdbNoDueDate->click();
        dialog->btnOK->click();
    });
    auto *button = W().findChild<QAction *>(QStringLiteral("tbitPending"));
    ASSERT_NE(button, nullptr);
    button->trigger();
    EXPECT_TRUE(shown);
    EXPECT_DOUBLE_EQ(due(), NoDueDate);
    EXPECT_EQ(theDataModule->DBVdr()
                  .SelectValue(QStringLiteral("SELECT \"PendingComments\" FROM Inbox WHERE \"Index\"=?"), {key},
                               QVariant())
                  .toString(),
              QStringLiteral("after lunch"));
}

TEST_F(PendingCommandsTest, MailAccountErrorsAreExplainedWithoutTheAutomationRepair)
{
    EnableLog();
    prompter.clear();
    // A server whose name holds "class" and that answers "invalid".
    const QString error =
        QStringLiteral("The IMAP server mail.firstclass.example refused the login: Invalid credentials");
    Services().retrievalShell->ShowMailAccountConnectionError(error);
    // Comparing the whole list shows that neither word leads to a second message or a longer one:
    // there is one prompt, the fixed opening followed by the error unchanged.
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("An error was encountered connecting to your mail account: ") + error});
    EXPECT_EQ(prompter.calls().value(0).kind, MsgKind::Error);
    bool logged = false;
    // The log names ShowOutlookConnectionError although the method called is
    // ShowMailAccountConnectionError; that name and the error must stand on the same line.
    for (const QString &line : LogLines())
        logged = logged || (line.contains(QStringLiteral("ShowOutlookConnectionError")) && line.contains(error));
    EXPECT_TRUE(logged);
}

TEST_F(PendingCommandsTest, OptionsDialogsPendingButtonOpensThePendingOptions)
{
    bool shown = false;
    // The timer is queued first here too, since ShowPendingOptions() keeps control until Cancel
    // closes the dialog.
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<PendingOptionsDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no pending options";
            return;
        }
        shown = true;
        dialog->btnCancel->click();
    });
    Services().optionsDialogHost->ShowPendingOptions();
    EXPECT_TRUE(shown);
}

} // namespace
