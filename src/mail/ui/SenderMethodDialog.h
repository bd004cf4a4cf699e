#pragma once
// "Error Retrieving Sender Address": asks whether to switch to another way of
// reading the sender addresses of the mail program's messages.

#include "platform/Prompter.h"
#include <QDialog>

class QLabel;
class QPushButton;

class SenderMethodDialog : public QDialog {
    Q_OBJECT
public:
    explicit SenderMethodDialog(QWidget *parent = nullptr);

    // The question, set by the caller before showing the dialog.
    QLabel *lblQuestion = nullptr;
    QPushButton *btnDoNotChange = nullptr;   // mrNo
    QPushButton *btnChangeMethod = nullptr;  // mrYes
    QPushButton *btnCancelProcessing = nullptr; // mrCancel, and the run stops

public Q_SLOTS:
    // Escape answers "Do not Change".
    void reject() override;
};

// Shows the dialog with Question; the answer as mrYes (change the method),
// mrNo or mrCancel (the run in progress is cancelled as well).
ModalResult AskSenderMethodChange(const QString &Question);
