/*
 * Asks one question with three answers and turns the result of exec() into a ModalResult.
 * AskSenderMethodChange makes the dialog, sets the question and waits; each button closes it with
 * its own code. Cancel Processing also marks the run as cancelled in the application services, so
 * that answer has an effect beyond the return value.
 */
#include "mail/ui/SenderMethodDialog.h"
#include "platform/AppServices.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include "platform/ProgramServices.h"

SenderMethodDialog::SenderMethodDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgSenderMethod"));
    setWindowTitle(QStringLiteral("Error Retrieving Sender Address"));
    setWindowFlags((windowFlags() | Qt::MSWindowsFixedSizeDialogHint) & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    lblQuestion = new QLabel(QStringLiteral("ERROR"), this);
    lblQuestion->setObjectName(QStringLiteral("lblQuestion"));
    lblQuestion->setAlignment(Qt::AlignCenter);
    lblQuestion->setWordWrap(true);
    lblQuestion->setMinimumWidth(360);

    btnDoNotChange = new QPushButton(QStringLiteral("Do not Change"), this);
    btnDoNotChange->setObjectName(QStringLiteral("btnDoNotChange"));
    btnChangeMethod = new QPushButton(QStringLiteral("Change Method"), this);
    btnChangeMethod->setObjectName(QStringLiteral("btnChangeMethod"));
    btnChangeMethod->setDefault(true);
    btnCancelProcessing = new QPushButton(QStringLiteral("Cancel Processing"), this);
    btnCancelProcessing->setObjectName(QStringLiteral("btnCancelProcessing"));
    connect(btnDoNotChange, &QPushButton::clicked, this, [this] { done(int(mrNo)); });
    connect(btnChangeMethod, &QPushButton::clicked, this, [this] { done(int(mrYes)); });
    connect(btnCancelProcessing, &QPushButton::clicked, this, [this] {
        // The cancelled state is set before the dialog closes, so it is already in place when
        // exec() returns to the caller.
        Services().appServices->SetProcessingCancelled(AppServices::Cancelled);
        done(int(mrCancel));
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnDoNotChange);
    buttons->addWidget(btnChangeMethod);
    buttons->addWidget(btnCancelProcessing);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblQuestion);
    layout->addLayout(buttons);
}

// The base class would close with QDialog::Rejected, which is not the answer meant here.
void SenderMethodDialog::reject() { done(int(mrNo)); }

ModalResult AskSenderMethodChange(const QString &Question)
{
    SenderMethodDialog dialog;
    dialog.lblQuestion->setText(Question);
    const int result = dialog.exec();
    // Only the two answers that change something are passed on; whatever else exec() returns
    // counts as "Do not Change".
    if (result == int(mrYes) || result == int(mrCancel))
        return ModalResult(result);
    return mrNo;
}
