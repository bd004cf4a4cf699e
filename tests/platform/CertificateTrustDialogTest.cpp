#include "platform/ui/CertificateTrustDialog.h"
#include "KeptScreenshot.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CertificateTrustDialogTest, ShowsTheCertificateAndRefusesUnlessTrustIsClicked)
{
    CertificateDetails d;
    d.Server = QStringLiteral("IMAP server mail.example.org:993");
    d.Subject = QStringLiteral("CN=mail.example.org, O=Example");
    d.Issuer = QStringLiteral("CN=Example Private CA");
    d.ValidFrom = QStringLiteral("2026-01-01 00:00:00 UTC");
    d.ValidUntil = QStringLiteral("2027-01-01 00:00:00 UTC");
    d.Sha256 = QStringLiteral("AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89:"
                              "AB:CD:EF:01:23:45:67:89:AB:CD:EF:01:23:45:67:89");
    d.Problems = QStringLiteral("The issuer certificate of a locally looked up certificate could not be found");

    for (bool trust : {false, true}) {
        CertificateTrustDialog dialog(d);
        EXPECT_EQ(dialog.objectName(), QStringLiteral("dlgTrustCertificate"));
        const QList<QPair<const char *, QString>> fields{{"edtServer", d.Server},         {"edtSubject", d.Subject},
                                                        {"edtIssuer", d.Issuer},         {"edtValidFrom", d.ValidFrom},
                                                        {"edtValidUntil", d.ValidUntil}, {"edtFingerprint", d.Sha256}};
        for (const auto &f : fields) {
            auto *edit = dialog.findChild<QLineEdit *>(QLatin1String(f.first));
            ASSERT_NE(edit, nullptr) << f.first;
            EXPECT_EQ(edit->text(), f.second) << f.first;
            EXPECT_TRUE(edit->isReadOnly()) << f.first;
        }
        auto *trustButton = dialog.findChild<QPushButton *>(QStringLiteral("btnTrust"));
        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"));
        ASSERT_TRUE(trustButton && cancel);
        // Enter refuses: Cancel is the default button.
        EXPECT_TRUE(cancel->isDefault());
        EXPECT_FALSE(trustButton->isDefault());
        dialog.show();
        if (!trust)
            KeepScreenshot(&dialog, QStringLiteral("dlgTrustCertificate"));
        (trust ? trustButton : cancel)->click();
        EXPECT_EQ(dialog.result(), trust ? QDialog::Accepted : QDialog::Rejected);
    }
}
