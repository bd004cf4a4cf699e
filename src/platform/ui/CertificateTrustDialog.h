#pragma once
// Shows a server certificate that the system's store does not vouch for
// (self-signed, or from a private authority) and lets the user trust that
// one certificate for that server; a server that presents another
// certificate than the trusted one shows the trusted fingerprint beside the
// new one. Refusing is the default.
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
    QLineEdit *edtTrustedFingerprint = nullptr;   // only for a changed certificate
    QPushButton *btnTrust = nullptr;
    QPushButton *btnCancel = nullptr;
};
