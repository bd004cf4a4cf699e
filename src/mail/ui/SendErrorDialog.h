#pragma once
// "Sending Error": shows why a message could not be sent and lets the user
// go on or abort the run; further errors of the run are added to it while it
// is open. Its "Always show sending errors" box is unticked until the one
// who shows it sets it from the stored setting.

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class SendErrorDialog : public QDialog {
    Q_OBJECT
public:
    // The modal results: OK goes on, Abort stops the run.
    enum { ResultOK = QDialog::Accepted, ResultAbort = 3 };

    explicit SendErrorDialog(QWidget *parent = nullptr);

    // Adds a further error: an empty line, then the text.
    void AppendError(const QString &text);

    QLabel *lblHeading = nullptr;
    QPlainTextEdit *lblError = nullptr;
    QCheckBox *chkShowErrors = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnAbort = nullptr;

public Q_SLOTS:
    // Escape closes as OK: it never aborts the run.
    void reject() override;

private:
    void btnAbortClick();
};

// The open "Sending Error" window; nullptr while none is shown.
extern SendErrorDialog *theSendErrorDialog;
