// The set-up wizard as the program runs it: at the first start with no
// settings it comes up by itself; Finish writes the settings file at once,
// Cancel leaves it as a fresh start wrote it (and the wizard comes back at
// the next start).

#include "BareSettingsHost.h"
#include "../settings/SettingsUiSupport.h"
#include "ShellFixture.h"
#include "settings/SettingsFile.h"
#include "settings/ui/SetupWizardDialog.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTimer>

namespace {

class FirstStartWizardTest : public ShellTest {
protected:
    // Starts the program as main() does and shows its window; Drive acts on
    // the wizard if one comes up. The wizards that came up are counted.
    void StartAndShow(const std::function<void(SetupWizardDialog &)> &drive)
    {
        realSetUpWizard = true;
        Start();
        ASSERT_TRUE(objects.ok);
        settingsFolder = objects.theMainWindow->Host().SettingsFolder();
        QTimer::singleShot(0, [this, drive] {
            auto *d = qobject_cast<SetupWizardDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            ++wizards;
            // A failed step must not leave the wizard waiting.
            const auto closeAnyway = qScopeGuard([d] {
                if (d->isVisible())
                    d->reject();
            });
            EXPECT_TRUE(d->FirstRun());
            EXPECT_EQ(d->ActivePage(), int(swpWelcome));
            drive(*d);
        });
        objects.theMainWindow->show();
    }

    // The settings as the file on disk holds them now.
    LiveSettings OnDisk()
    {
        LiveSettings read;
        SettingsRunState state;
        BareSettingsHost host;
        ::LoadEntries(settingsFolder, read, state, false, host);
        return read;
    }

    static void Next(SetupWizardDialog &d) { Click(d.btnFinish->isVisible() ? d.btnFinish : d.btnNext); }

    RecordingImport imports;
    ScopedService<ImportExportServices> installedImports{&ProgramServices::importWizard, &imports};
    // The list of the imported quick texts or responses does not stay open.
    ScriptedResponseWindows responseWindows;
    int wizards = 0;
    QString settingsFolder;
};

TEST_F(FirstStartWizardTest, CancelWritesNothingAndTheWizardComesBack)
{
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        prompter.clear();
        StartAndShow([this](SetupWizardDialog &d) {
            Next(d);
            Type(d.edtEmail, QStringLiteral("ann@example.com"));
            Type(d.edtFullName, QStringLiteral("Ann Example"));
            Next(d);
            Click(d.rdbNoSoftware);
            prompter.answer(mrYes);
            Click(d.btnCancel);
            EXPECT_FALSE(d.isVisible());
        });
        EXPECT_EQ(wizards, start);
        EXPECT_EQ(prompter.messages().value(0),
                  QStringLiteral("Are you sure you want to cancel the setup of Vandor Relay?"));
        const LiveSettings disk = OnDisk();
        EXPECT_EQ(disk.EmailSoftware, -1);
        EXPECT_EQ(disk.RetrieveMethod, RetrievalMethod::NeverSet);
        EXPECT_FALSE(HasSmtpAddress(disk.DefaultEmailAddress));
        EXPECT_TRUE(disk.lbxIgnoredAddresses.isEmpty());
        // Nor does the close write what the wizard was given.
        objects.theMainWindow->close();
        ShutDown(objects);
        EXPECT_EQ(OnDisk().EmailSoftware, -1);
    }
    EXPECT_TRUE(imports.presets.isEmpty());
}

TEST_F(FirstStartWizardTest, FinishWritesTheSettingsAtOnceAndTheNextStartGoesStraightToWork)
{
    StartAndShow([](SetupWizardDialog &d) {
        Next(d);
        Type(d.edtEmail, QStringLiteral("ann@example.com"));
        Type(d.edtFullName, QStringLiteral("Ann Example"));
        Next(d);
        Click(d.rdbNoSoftware);
        Next(d);
        ASSERT_TRUE(d.rdbRetrievePOP->isChecked());
        Next(d);
        ASSERT_EQ(d.ActivePage(), int(swpPopServer));
        Type(d.edtPOPServer, QStringLiteral("pop.example.com"));
        d.spnPOPPort->SetValue(995);
        Type(d.edtPOPUserName, QStringLiteral("ann"));
        Type(d.edtPOPPassword, QStringLiteral("pop-Secret1"));
        Click(d.chkPOPSSL);
        Next(d);
        Click(d.rdbSendSMTP);
        Next(d);
        ASSERT_EQ(d.ActivePage(), int(swpSmtpServer));
        Type(d.edtSMTPServer, QStringLiteral("smtp.example.com"));
        d.spnSMTPPort->SetValue(587);
        for (int i = 0; i < 3; ++i)
            Next(d);
        ASSERT_EQ(d.ActivePage(), int(swpQTImport));
        Click(d.rdbImportQTFromFolder);
        Type(d.edtImportQTFromFolder, QStringLiteral("/home/ann/answers"));
        Next(d);
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), int(SetupWizardDialog::mrImportFolder));
    });
    ASSERT_EQ(wizards, 1);

    // Written before the program closes.
    const LiveSettings disk = OnDisk();
    EXPECT_EQ(disk.EmailSoftware, 0);
    EXPECT_EQ(disk.RetrieveMethod, RetrievalMethod::Pop3);
    EXPECT_EQ(disk.MessageRetrievalFolder, QStringLiteral("Inbox"));
    EXPECT_EQ(disk.PopServer.Server, QStringLiteral("pop.example.com"));
    EXPECT_EQ(disk.PopServer.Port, 995);
    EXPECT_EQ(disk.PopServer.UserName, QStringLiteral("ann"));
    EXPECT_EQ(disk.PopServer.Password, QStringLiteral("pop-Secret1"));
    EXPECT_TRUE(disk.PopServer.UseSSL);
    EXPECT_EQ(disk.SendMethod, int(smSMTP));
    EXPECT_EQ(disk.SmtpServer.Server, QStringLiteral("smtp.example.com"));
    EXPECT_EQ(disk.SmtpServer.Port, 587);
    EXPECT_EQ(disk.DefaultEmailAddress.Address, QStringLiteral("ann@example.com"));
    EXPECT_EQ(disk.lbxIgnoredAddresses, QStringList{QStringLiteral("ann@example.com")});

    // The folder import goes to the import wizard.
    ASSERT_EQ(imports.presets.size(), 1);
    EXPECT_EQ(imports.presets.first().sourceFolder, QStringLiteral("/home/ann/answers"));
    EXPECT_TRUE(imports.presets.first().sourceFile.isEmpty());

    // The next start reads them and shows no wizard.
    ShutDown(objects);
    StartAndShow([](SetupWizardDialog &) { ADD_FAILURE() << "the wizard came up again"; });
    EXPECT_EQ(wizards, 1);
    EXPECT_EQ(Options().PopServer.Server, QStringLiteral("pop.example.com"));
    EXPECT_EQ(Options().SendMethod, int(smSMTP));
}

} // namespace
