/*
 * Shows a sending error modally, or hands its text to the window already open.
 */
#include "mail/ui/SendErrorWindow.h"
#include "mail/ui/SendErrorDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>

ISendErrorWindow::Answer SendErrorWindow::Show(const QString &Text, bool ShowErrors, const QString &Heading)
{
    Answer answer;
    if (theSendErrorDialog) {
        theSendErrorDialog->AppendError(Text);
        answer.Added = true;
        return answer;
    }
    SendErrorDialog dialog;
    // exec() runs a nested event loop, in which Show can be entered again. The pointer must be
    // cleared before dialog goes out of scope.
    theSendErrorDialog = &dialog;
    if (!Heading.isEmpty())
        dialog.lblHeading->setText(Heading);
    dialog.lblError->setPlainText(Text);
    dialog.chkShowErrors->setChecked(ShowErrors);
    const int result = dialog.exec();
    theSendErrorDialog = nullptr;
    answer.Abort = result == SendErrorDialog::ResultAbort;
    answer.ShowErrors = dialog.chkShowErrors->isChecked();
    return answer;
}
