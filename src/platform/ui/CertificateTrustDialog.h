#pragma once
// Shows a server certificate that the system's store does not vouch for
// (self-signed, or from a private authority) and lets the user trust that
// one certificate for that server. Refusing is the default.
#include "platform/Prompter.h"
#include <QDialog>

class QLineEdit;
class QPushButton;

class CertificateTrustDialog : public QDialog {
    Q_OBJECT
public:
    explicit CertificateTrustDialog(const CertificateDetails &details, QWidget *parent = nullptr);

    QLineEdit *edtServer = nullptr;
    QLineEdit *edtSubject = nullptr;
    QLineEdit *edtIssuer = nullptr;
    QLineEdit *edtValidFrom = nullptr;
    QLineEdit *edtValidUntil = nullptr;
    QLineEdit *edtFingerprint = nullptr;
    QPushButton *btnTrust = nullptr;
    QPushButton *btnCancel = nullptr;
};
