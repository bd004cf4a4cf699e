#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "mail/SendingTexts.h"
#include "mail/ui/SendErrorDialog.h"
#include "mail/ui/SendErrorWindow.h"
#include "mail/ui/SenderMethodDialog.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

void PressEscape(QWidget *widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
}

// Runs Action on the dialog once its event loop runs.
template <class Dialog, class Action> int ExecWith(Dialog &dialog, Action action)
{
    QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
    return dialog.exec();
}

TEST(SendErrorDialog, EscapeGoesOnAndAbortAsksFirst)
{
    ScriptedPrompter prompter;
    SendErrorDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Sending Error"));
    EXPECT_FALSE(dialog.chkShowErrors->isChecked());
    EXPECT_TRUE(dialog.btnOK->isDefault());

    EXPECT_EQ(ExecWith(dialog, [](SendErrorDialog &d) { PressEscape(&d); }),
              int(SendErrorDialog::ResultOK));

    // No keeps the dialog open; Yes aborts.
    prompter.answer(mrNo);
    prompter.answer(mrYes);
    int clicks = 0;
    const int result = ExecWith(dialog, [&clicks](SendErrorDialog &d) {
        d.btnAbort->click();
        ++clicks;
        if (d.isVisible()) {
            d.btnAbort->click();
            ++clicks;
        }
    });
    EXPECT_EQ(result, int(SendErrorDialog::ResultAbort));
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(prompter.messages(), (QStringList{QStringLiteral("Are you sure you want to abort sending of your messages?"),
                                                QStringLiteral("Are you sure you want to abort sending of your messages?")}));
}

TEST(SendErrorDialog, FurtherErrorsAreAddedBelowAnEmptyLine)
{
    SendErrorDialog dialog;
    dialog.lblError->setPlainText(QStringLiteral("first"));
    dialog.AppendError(QStringLiteral("second"));
    EXPECT_EQ(dialog.lblError->toPlainText(), QStringLiteral("first\n\nsecond"));
    EXPECT_EQ(dialog.lblError->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

// The window heads a failure "Send Error!" and a message that went, whose
// copy could not be filed, as sent; OK goes on and keeps the box as ticked.
TEST(SendErrorDialog, TheHeadingSaysWhetherTheMessageWent)
{
    const struct {
        const char *name;
        QString heading;   // given to Show
        QString shown;
    } cases[] = {
        {"dlgSendError", QString(), QStringLiteral("Send Error!")},
        {"dlgSendErrorSent", SentWithWarningHeading(), QStringLiteral("Sent, but with a warning")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("To bob@example.org: The message was sent, but could not be filed in your "
                                            "Sent folder: the IMAP server did not answer");
        QString heading, error;
        QTimer::singleShot(0, [&] {
            ASSERT_NE(theSendErrorDialog, nullptr);
            heading = theSendErrorDialog->lblHeading->text();
            error = theSendErrorDialog->lblError->toPlainText();
            KeepScreenshot(theSendErrorDialog->grab().toImage(), QLatin1String(c.name));
            theSendErrorDialog->btnOK->click();
        });
        SendErrorWindow window;
        const ISendErrorWindow::Answer answer = window.Show(text, true, c.heading);
        EXPECT_EQ(heading, c.shown);
        EXPECT_EQ(error, text);
        EXPECT_FALSE(answer.Abort);
        EXPECT_TRUE(answer.ShowErrors);
    }
}

TEST(SenderMethodDialog, AnswersAndCancelStopsTheRun)
{
    TestAppServices services;
    struct Case {
        const char *button;   // nullptr: Escape
        ModalResult answer;
        bool cancels;
    } cases[] = {
        {"btnChangeMethod", mrYes, false},
        {"btnDoNotChange", mrNo, false},
        {nullptr, mrNo, false},
        {"btnCancelProcessing", mrCancel, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button ? c.button : "Escape");
        services.SetProcessingCancelled(AppServices::Running);
        QTimer::singleShot(0, [c] {
            auto *dialog = qobject_cast<SenderMethodDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->lblQuestion->text(), QStringLiteral("Use another method?"));
            if (c.button)
                dialog->findChild<QPushButton *>(QString::fromLatin1(c.button))->click();
            else
                PressEscape(dialog);
        });
        EXPECT_EQ(AskSenderMethodChange(QStringLiteral("Use another method?")), c.answer);
        EXPECT_EQ(services.ProcessingCancelled() == AppServices::Cancelled, c.cancels);
    }
}

} // namespace
