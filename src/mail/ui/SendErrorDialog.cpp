/*
 * Builds the modal window for a failed message and reports the user's choice as the result of
 * exec(). OK, Escape and closing the window all end in ResultOK; ResultAbort comes only from the
 * Abort button, after a confirmation. AppendError adds text while the window is open, which
 * whoever holds theSendErrorDialog can use.
 */
#include "mail/ui/SendErrorDialog.h"
#include "mail/SendingModule.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

SendErrorDialog *theSendErrorDialog = nullptr;

SendErrorDialog::SendErrorDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgSendError"));
    setWindowTitle(QStringLiteral("Sending Error"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    lblHeading = new QLabel(QStringLiteral("Send Error!"), this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont bold = lblHeading->font();
    bold.setBold(true);
    lblHeading->setFont(bold);

    lblError = new QPlainTextEdit(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setReadOnly(true);
    lblError->setFrameShape(QFrame::NoFrame);
    lblError->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = lblError->palette();
    // The read-only text takes the button colour as its background, so that it looks like part of
    // the window and not like an input field.
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    lblError->setPalette(palette);
    lblError->setMinimumSize(380, 120);

    chkShowErrors = new QCheckBox(QStringLiteral("Always show sending errors"), this);
    chkShowErrors->setObjectName(QStringLiteral("chkShowErrors"));
    chkShowErrors->setChecked(false);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnAbort = new QPushButton(QStringLiteral("Abort"), this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    connect(btnOK, &QPushButton::clicked, this, [this] { done(ResultOK); });
    connect(btnAbort, &QPushButton::clicked, this, [this] { btnAbortClick(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(chkShowErrors);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnAbort);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblHeading);
    layout->addWidget(lblError);
    layout->addLayout(buttons);
}

void SendErrorDialog::AppendError(const QString &text)
{
    lblError->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The empty paragraph separates the errors: "A" followed by "B" reads as A, a blank line, B.
    lblError->appendPlainText(QString());
    lblError->appendPlainText(text);
}

// QDialog also calls this when the window is closed from its title bar, so that way out goes on
// with the run too.
void SendErrorDialog::reject() { done(ResultOK); }

void SendErrorDialog::btnAbortClick()
{
    // Without a yes nothing is closed, and the user is back at the error.
    if (AskYesNo(QStringLiteral("Are you sure you want to abort sending of your messages?")))
        done(ResultAbort);
}
