#include "platform/ui/CertificateTrustDialog.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {
QLineEdit *ReadOnlyEdit(QWidget *parent, const char *name, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    edit->setCursorPosition(0);
    return edit;
}
} // namespace

CertificateTrustDialog::CertificateTrustDialog(const CertificateDetails &details, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("dlgTrustCertificate"));
    setWindowTitle(QStringLiteral("Server Certificate"));
    setModal(true);

    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop);
    top->addWidget(icon);
    auto *intro = new QLabel(this);
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    const bool changed = !details.TrustedSha256.isEmpty();
    if (changed)
        intro->setText(QStringLiteral("The ") + details.Server +
                       QStringLiteral(" presented a different certificate than the one you trusted for it.  Someone "
                                      "may be intercepting the connection.\n\nTrust the new certificate only when "
                                      "you know that the server's certificate was replaced; compare its fingerprint "
                                      "with the one your administrator gives you.  Vandor Relay then connects to this "
                                      "server with the new certificate only, in place of the one trusted until now."));
    else
        intro->setText(QStringLiteral("The certificate of the ") + details.Server +
                       QStringLiteral(" could not be verified against the certificates of this computer:\n") +
                       details.Problems + (details.Problems.endsWith(QLatin1Char('.')) ? QString() : QStringLiteral(".")) +
                       QStringLiteral("\n\nTrust this certificate only when you know that the server uses it (for "
                                      "example a server with a self-signed certificate or one from your "
                                      "organisation's own authority); compare the fingerprint with the one your "
                                      "administrator gives you.  Vandor Relay then connects to this server with this "
                                      "certificate only, and asks you again when the server presents a different "
                                      "one."));
    intro->setMinimumWidth(460);
    top->addWidget(intro, 1);

    auto *form = new QFormLayout;
    edtServer = ReadOnlyEdit(this, "edtServer", details.Server);
    edtSubject = ReadOnlyEdit(this, "edtSubject", details.Subject);
    edtIssuer = ReadOnlyEdit(this, "edtIssuer", details.Issuer);
    edtValidFrom = ReadOnlyEdit(this, "edtValidFrom", details.ValidFrom);
    edtValidUntil = ReadOnlyEdit(this, "edtValidUntil", details.ValidUntil);
    edtFingerprint = ReadOnlyEdit(this, "edtFingerprint", details.Sha256);
    edtFingerprint->setMinimumWidth(edtFingerprint->fontMetrics().horizontalAdvance(details.Sha256) + 16);
    form->addRow(QStringLiteral("Server:"), edtServer);
    form->addRow(QStringLiteral("Issued to:"), edtSubject);
    form->addRow(QStringLiteral("Issued by:"), edtIssuer);
    form->addRow(QStringLiteral("Valid from:"), edtValidFrom);
    form->addRow(QStringLiteral("Valid until:"), edtValidUntil);
    form->addRow(QStringLiteral("SHA-256 fingerprint:"), edtFingerprint);
    if (changed) {
        edtTrustedFingerprint = ReadOnlyEdit(this, "edtTrustedFingerprint", details.TrustedSha256);
        form->addRow(QStringLiteral("Trusted until now:"), edtTrustedFingerprint);
    }

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnTrust = new QPushButton(QStringLiteral("&Trust This Certificate"), this);
    btnTrust->setObjectName(QStringLiteral("btnTrust"));
    btnTrust->setAutoDefault(false);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setDefault(true);
    buttons->addWidget(btnTrust);
    buttons->addWidget(btnCancel);
    connect(btnTrust, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(form);
    layout->addLayout(buttons);
    btnCancel->setFocus();
}
