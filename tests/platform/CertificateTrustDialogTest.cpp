/*
 * Checks the dialog that asks whether to trust a server's certificate, and the text that explains
 * why the certificate failed. The tests fill a CertificateDetails, build the dialog from it and
 * look up its widgets by object name, so renaming a widget breaks them. An empty TrustedSha256
 * means a server without a trusted certificate, a filled one means that the certificate was
 * replaced. The second test first turns TLS errors into text and then passes that text to the
 * dialog as its problems.
 */
#include "platform/ui/CertificateTrustDialog.h"
#include "platform/TlsTrust.h"
#include "KeptScreenshot.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSslError>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The certificate of a server that trusts none yet, and one that replaced
// the certificate trusted until now (shown beside it): every detail read-only,
// refused unless "Trust" is clicked.
TEST(CertificateTrustDialogTest, ShowsTheCertificateAndRefusesUnlessTrustIsClicked)
{
    CertificateDetails d;
    d.Server = QStringLiteral("IMAP server mail.example.org:993");
    d.Subject = QStringLiteral("CN=mail.example.org, O=Example");
    d.Issuer = QStringLiteral("CN=Example Private CA");
    d.ValidFrom = QStringLiteral("2026-01-01 00:00:00 UTC");
    d.ValidUntil = QStringLiteral("2027-01-01 00:00:00 UTC");
    // A SHA-256 value has 32 bytes, written here as 32 hexadecimal pairs, 16 in each half.
    d.Sha256 = QStringLiteral("AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:"
                              "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");
    d.Problems = QStringLiteral("The issuer certificate of a locally looked up certificate could not be found");
    const QString trusted = QStringLiteral("00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
                                           "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF");

    // Both kinds of question are answered both ways, which makes four dialogs. The details are
    // shared by the rounds, so TrustedSha256 is set or emptied anew at the start of each kind.
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "changed" : "new");
        d.TrustedSha256 = changed ? trusted : QString();
        for (bool trust : {false, true}) {
            // A click ends the dialog, so each answer needs a dialog of its own.
            CertificateTrustDialog dialog(d);
            EXPECT_EQ(dialog.objectName(), QStringLiteral("dlgTrustCertificate"));
            QList<QPair<const char *, QString>> fields{{"edtServer", d.Server},         {"edtSubject", d.Subject},
                                                      {"edtIssuer", d.Issuer},         {"edtValidFrom", d.ValidFrom},
                                                      {"edtValidUntil", d.ValidUntil}, {"edtFingerprint", d.Sha256}};
            if (changed)
                fields.append({"edtTrustedFingerprint", trusted});
            for (const auto &f : fields) {
                auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(f.first));
                ASSERT_NE(edit, nullptr) << f.first;
                EXPECT_EQ(edit->text(), f.second) << f.first;
                EXPECT_TRUE(edit->isReadOnly()) << f.first;
            }
            // For a new certificate the field must be absent altogether, not merely empty.
            EXPECT_EQ(dialog.findChild<QLineEdit *>(QStringLiteral("edtTrustedFingerprint")) != nullptr, changed);
            auto *intro = dialog.findChild<QLabel *>(QStringLiteral("lblIntro"));
            ASSERT_NE(intro, nullptr);
            // Comparing with changed checks both directions: the warning has to appear for a
            // replaced certificate and must not appear for a new one.
            EXPECT_EQ(intro->text().contains(QLatin1String("presented a different certificate than the one you "
                                                           "trusted for it")),
                      changed)
                << intro->text().toStdString();
            // Why it could not be verified, on a line of its own as a sentence.
            if (!changed) {
                // The problem text here ends without a full stop, and the dialog is expected to
                // add one before the blank line.
                EXPECT_TRUE(intro->text().startsWith(
                    QStringLiteral("The certificate of the IMAP server mail.example.org:993 could not be verified "
                                   "against the certificates of this computer:\n") +
                    d.Problems + QStringLiteral(".\n\nTrust this certificate only when")))
                    << intro->text().toStdString();
            }
            auto *trustButton = dialog.findChild<QPushButton *>(QStringLiteral("btnTrust"));
            auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"));
            ASSERT_TRUE(trustButton && cancel);
            // Enter refuses: Cancel is the default button.
            EXPECT_TRUE(cancel->isDefault());
            EXPECT_FALSE(trustButton->isDefault());
            // Shown without an event loop of its own: click() runs the button's handler at once,
            // so the result can be read on the line after it.
            dialog.show();
            // The picture is taken in the refusing round alone, before the click closes the
            // dialog, which leaves one picture for each kind.
            if (!trust)
                KeepScreenshot(&dialog, changed ? QStringLiteral("dlgTrustCertificate_changed")
                                                : QStringLiteral("dlgTrustCertificate"));
            (trust ? trustButton : cancel)->click();
            EXPECT_EQ(dialog.result(), trust ? QDialog::Accepted : QDialog::Rejected);
        }
    }
}

// Why a certificate could not be verified reads as sentences, each reason
// once: in the question and in the error of a refused connection.
TEST(CertificateTrustDialogTest, TheReasonsReadAsSentences)
{
    // Three errors, two of them the same: the expected text has two sentences, in the order in
    // which the errors first occur.
    const QList<QSslError> errors{QSslError(QSslError::HostNameMismatch), QSslError(QSslError::SelfSignedCertificate),
                                  QSslError(QSslError::SelfSignedCertificate)};
    const QString reasons = QStringLiteral("The host name did not match any of the valid hosts for this certificate. "
                                           "The certificate is self-signed, and untrusted.");
    EXPECT_EQ(TlsTrust::ErrorsText(errors), reasons);
    EXPECT_EQ(TlsTrust::ErrorsText({}), QString());

    CertificateDetails d;
    d.Server = QStringLiteral("IMAP server mail.example.org:993");
    d.Problems = reasons;
    CertificateTrustDialog dialog(d);
    auto *intro = dialog.findChild<QLabel *>(QStringLiteral("lblIntro"));
    ASSERT_NE(intro, nullptr);
    // These reasons already end with a full stop, so none may be added; the test above covers the
    // text that lacks one.
    EXPECT_TRUE(intro->text().startsWith(QStringLiteral("The certificate of the IMAP server mail.example.org:993 could "
                                                        "not be verified against the certificates of this computer:\n") +
                                         reasons + QStringLiteral("\n\nTrust this certificate only when")))
        << intro->text().toStdString();
    dialog.show();
    KeepScreenshot(&dialog, QStringLiteral("dlgTrustCertificate_reasons"));
}
