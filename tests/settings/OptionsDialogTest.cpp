#include "BareSettingsHost.h"
#include "DataModuleFixture.h"
#include "platform/Table.h"
#include "platform/ui/DialogPrompter.h"
#include "ComboChoice.h"
#include "platform/DesktopFont.h"
#include "KeptScreenshot.h"
#include "TextFits.h"
#include "ScriptedPrompter.h"
#include "SettingsUiSupport.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "MailProgramPlace.h"
#include "mail/MailAccountChange.h"
#include "mail/MailProgramAccounts.h"
#include "settings/SettingsFile.h"
#include "settings/SubsystemServices.h"
#include "settings/ui/MailAccountDialogs.h"
#include "settings/ui/OptionsDialog.h"
#include "settings/ui/OtherOptionDialogs.h"
#include "shared/ui/FontComboBox.h"
#include "WhenShown.h"
#include "shared/PasswordScrambling.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>
#include <functional>
#include "settings/ui/SettingsControls.h"
#include "shell/ui/ProgramOptionsDialogHost.h"
#include "ScopedService.h"
#include "SendmailPlace.h"
#include <memory>
#include <gtest/gtest.h>

namespace {

// The main window's and the record subsystems' side, recorded.
class TestOptionsHost : public ProgramOptionsDialogHost {
public:
    QString folder;
    SettingsRunState state;
    BareSettingsHost settingsHost;
    int saves = 0;
    int loads = 0;
    int accountChecks = 0;
    QStringList profiles{QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")};
    QList<QPair<int, int>> priorities;

    void SaveEntries() override
    {
        ++saves;
        state.SettingsSaveable = true;
        ::SaveEntries(folder, Options(), state, settingsHost);
    }
    void LoadEntries() override
    {
        ++loads;
        ::LoadEntries(folder, Options(), state, false, settingsHost);
    }
    QString SettingsFolder() const override { return folder; }
    // The addresses are asked for in an input box the test answers.
    bool EditForwardingRecipients(QString &text) override
    {
        return Services().prompter->InputQuery(QStringLiteral("Forwarding Address"),
                                               QStringLiteral("Specify the forwarding address(es):"), text);
    }
    // The program's own question, counted.
    bool ConfirmMailAccountChange(LiveSettings &settings) override
    {
        ++accountChecks;
        return ProgramOptionsDialogHost::ConfirmMailAccountChange(settings);
    }
    void GetProfileIndexList(QStringList &list) override { list = profiles; }
    QString GetProfileName(int index) override { return QStringLiteral("Profile %1").arg(index); }
    bool ProfileDetails(int index, QString &name, QString &description, QString &email, QString &company,
                        QString &signature) override
    {
        name = GetProfileName(index);
        description = QStringLiteral("Desk");
        email = QStringLiteral("Desk <desk@example.com>");
        company = QStringLiteral("Example Ltd");
        signature = QStringLiteral("Regards");
        return true;
    }
    void SetProfilePriority(int index, int priority) override { priorities.append({index, priority}); }
    void GetProductList(QStringList &list) override { list = {QStringLiteral("2")}; }
    QString GetProductName(int) override { return QStringLiteral("Widget"); }
    QString PersonalizeSalutation(const QString &text, bool known) override
    {
        return text + (known ? QStringLiteral("[known]") : QStringLiteral("[unknown]"));
    }
    QString PersonalizeReplyHeader(const QString &text) override { return text; }
    void ShowHelpTopic(QWidget *, const QString &topic) override { topics << topic; }
    QStringList topics;
    // The wizard as a repeat run: here it changes what it would change.
    std::function<void()> wizard;
    void SetUpWizard() override
    {
        if (wizard)
            wizard();
    }
};

class OptionsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Options() = LiveSettings();
        Options().SendMethod = smSMTP;
        Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
        host.folder = dir.path() + QLatin1Char('/');
        useHost = std::make_unique<ScopedService<OptionsDialogHost>>(&ProgramServices::optionsDialogHost, &host);
        mailInstalled = std::make_unique<ScopedService<MailServices>>(&ProgramServices::mailServices, &mail);
    }
    void TearDown() override
    {
        useHost.reset();
        mailInstalled.reset();
        Options() = LiveSettings();
    }

    // Opens the dialog as the user sees it.
    std::unique_ptr<OptionsDialog> Open()
    {
        auto dlg = std::make_unique<OptionsDialog>();
        dlg->show();
        return dlg;
    }
    void TypeInto(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Settings.ini as written.
    QString SettingsText() const
    {
        QFile f(host.folder + SettingsFileName);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // The settings as the next run reads them.
    LiveSettings Reloaded()
    {
        LiveSettings fresh;
        SettingsRunState state;
        BareSettingsHost h;
        ::LoadEntries(host.folder, fresh, state, false, h);
        return fresh;
    }
    // Runs Action while the next modal dialog is driven by Drive.
    template <class D> void WithModal(const std::function<void(D *)> &drive, const std::function<void()> &action)
    {
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            driven = true;
            drive(d);
        });
        action();
        EXPECT_TRUE(driven);
    }

    QTemporaryDir dir;
    // No mail program set up, whatever the machine's home holds.
    MailProgramPlace mailPrograms;
    TestOptionsHost host;
    std::unique_ptr<ScopedService<OptionsDialogHost>> useHost;
    StrictMail mail;
    std::unique_ptr<ScopedService<MailServices>> mailInstalled;
    ScriptedPrompter prompter;
    TestAppServices services{dir.path()};
};

TEST_F(OptionsDialogTest, PagesCaptionsAndRenderedLayout)
{
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Options"));
    // At least 571 wide: as wide as the pages' choices need (TextsFitTest).
    EXPECT_EQ(dlg->height(), 548);
    EXPECT_GE(dlg->width(), 571);
    const QStringList names{"tabGeneral", "tabProfiles", "tabProducts", "tabInbox", "tabProcessing",
                            "tabReply",   "tabSending",  "tabForward",  "tabDatabase", "tabHidden"};
    const QStringList captions{"General", "Profiles", "Products", "Inbox", "Processing",
                               "Replying", "Sending", "Forwarding", "Database", "Hidden"};
    QTabWidget *tabs = dlg->pgcOptions;
    ASSERT_EQ(tabs->count(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(tabs->widget(i)->objectName(), names[i]);
        EXPECT_EQ(tabs->tabText(i), captions[i]);
        EXPECT_EQ(tabs->isTabVisible(i), i != OptionsDialog::pgHidden) << names[i].toStdString();
        tabs->setCurrentIndex(i);
        KeepScreenshot(dlg.get(), QStringLiteral("options_%1").arg(names[i]));
    }
    // Help opens the topic of the page on show.
    tabs->setCurrentIndex(OptionsDialog::pgSending);
    Click(dlg->btnHelp);
    EXPECT_EQ(host.topics, QStringList{QStringLiteral("index21.htm")});
    // The controls other parts read, by name.
    for (const char *name : {"chkAutoRetrieve", "spnAutoRetrieveDelay", "cmbAfterSingleReplyAction",
                             "cmbSalutation", "lbxIgnoredAddresses", "cmbSendMethod", "chkFastDB",
                             "edtStationeryFile", "chkInternalAutoCorrect", "cmbReplyOverdueColor"})
        EXPECT_NE(dlg->findChild<QWidget *>(QLatin1String(name)), nullptr) << name;
}

TEST_F(OptionsDialogTest, ShowingChangesNothingAndShowsTheSettings)
{
    LiveSettings &o = Options();
    o.chkAutoRetrieve = true;
    o.spnAutoRetrieveDelay.SetValue(35);
    o.cmbSalutation = QStringLiteral("Hello %MESSAGE_SENDER_FIRST_NAME%");
    o.lbxExceptions = {QStringLiteral("aol.con"), QStringLiteral("hotmial")};
    o.DisableHistory = true; // one of two: grayed
    o.RetrieveMethod = RetrievalMethod::ImapAccount;
    o.cmbAfterReplyingAction = QStringLiteral("1");
    o.edtARAMoveProcessed = QStringLiteral("Done");
    const LiveSettings before = o;
    auto dlg = Open();
    EXPECT_TRUE(dlg->chkAutoRetrieve->isChecked());
    EXPECT_EQ(dlg->spnAutoRetrieveDelay->Value(), 35);
    EXPECT_TRUE(dlg->spnAutoRetrieveDelay->isEnabled());
    EXPECT_EQ(dlg->cmbSalutation->currentText(), o.cmbSalutation);
    EXPECT_EQ(dlg->lblSalutationPreview1->text(),
              QStringLiteral("Preview (Name is Known): Hello %MESSAGE_SENDER_FIRST_NAME%[known]"));
    EXPECT_EQ(dlg->lbxExceptions->count(), 2);
    EXPECT_EQ(dlg->chkFastDB->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(dlg->cmbAfterReplyingAction->currentData().toInt(), 1);
    EXPECT_FALSE(dlg->edtARAMoveProcessed->isHidden());
    EXPECT_TRUE(dlg->edtARAForwardProcessed->isHidden());
    EXPECT_EQ(dlg->edtRetrievalFolder->text(), QStringLiteral("Inbox"));
    EXPECT_EQ(dlg->lbxProfiles->count(), 3);
    EXPECT_EQ(dlg->edtProfileName->text(), QStringLiteral("Profile 4"));
    // Nothing the refresh showed was written back.
    EXPECT_EQ(o.spnAutoRetrieveDelay.Value(), before.spnAutoRetrieveDelay.Value());
    EXPECT_EQ(o.cmbSalutation, before.cmbSalutation);
    EXPECT_EQ(o.cmbAfterReplyingAction, before.cmbAfterReplyingAction);
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(OptionsDialogTest, LiveControlsWriteThroughAndOkCopiesTheRestThenSurvivesARestart)
{
    // As at start-up: the settings were loaded before the dialog shows.
    Options() = Reloaded();
    Options().SendMethod = smSMTP;
    Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
    auto dlg = Open();
    LiveSettings &o = Options();
    Click(dlg->chkAutoRetrieve);
    EXPECT_TRUE(o.chkAutoRetrieve) << "live at once";
    TypeInto(dlg->spnAutoRetrieveDelay, QStringLiteral("45"));
    EXPECT_EQ(o.spnAutoRetrieveDelay.Value(), 45);
    dlg->cmbProcessOrder->setCurrentIndex(poSubject);
    EXPECT_EQ(o.cmbProcessOrder, int(poSubject));
    Click(dlg->chkContactsForRecipients);
    EXPECT_TRUE(o.chkContactsForRecipients);
    // Values copied only by OK.
    TypeInto(dlg->spn1StarStatus, QStringLiteral("15"));
    Click(dlg->chkCloseToTray);
    Click(dlg->chkFastDB);
    EXPECT_EQ(o.StarStatus1Star, 10);
    EXPECT_FALSE(o.CloseToTray);
    EXPECT_FALSE(o.DisableHistory);

    Click(dlg->btnOK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), int(mrOK));
    EXPECT_EQ(o.StarStatus1Star, 15);
    EXPECT_TRUE(o.CloseToTray);
    EXPECT_TRUE(o.DisableHistory);
    EXPECT_TRUE(o.DisableStatistics);
    EXPECT_EQ(host.saves, 1);
    EXPECT_TRUE(services.logContains(QStringLiteral("[btnOptionsOK] Save Entries")));

    const LiveSettings next = Reloaded();
    EXPECT_TRUE(next.chkAutoRetrieve);
    EXPECT_EQ(next.spnAutoRetrieveDelay.Value(), 45);
    EXPECT_EQ(next.cmbProcessOrder, int(poSubject));
    EXPECT_TRUE(next.chkContactsForRecipients);
    EXPECT_EQ(next.StarStatus1Star, 15);
    EXPECT_TRUE(next.CloseToTray);
    EXPECT_TRUE(next.DisableHistory);
    // A second save of what was read writes the same bytes.
    const QString first = SettingsText();
    Options() = next;
    host.SaveEntries();
    EXPECT_EQ(SettingsText(), first);
}

// Every refusal of OK: the message, the page it switches to, and nothing
// changed (the dialog stays open and no Inbox record is removed).
TEST_F(OptionsDialogTest, OkRefusalsInOrder)
{
    struct Case {
        const char *name;
        std::function<void(LiveSettings &)> before;
        std::function<void(OptionsDialog &)> user;
        QString message;
        int page;
    };
    const QString moveMissing = QStringLiteral("You have chosen the option to move messages after they are processed, "
                                               "but have not specified the destination folder.");
    const QList<Case> cases{
        {"pop without server", [](LiveSettings &o) { o.RetrieveMethod = RetrievalMethod::Pop3; }, [](OptionsDialog &) {},
         QStringLiteral("You have specified that Vandor Relay should retrieve your messages from a POP Server, but "
                        "you have not specified your mail server details."),
         OptionsDialog::pgInbox},
        {"move without folder",
         [](LiveSettings &o) {
             o.RetrieveMethod = RetrievalMethod::ImapAccount;
             o.cmbAfterReplyingAction = QStringLiteral("1");
         },
         [](OptionsDialog &) {}, moveMissing, OptionsDialog::pgProcessing},
        {"move into the retrieval folder",
         [](LiveSettings &o) {
             o.RetrieveMethod = RetrievalMethod::ImapAccount;
             o.cmbAfterReplyingAction = QStringLiteral("1");
             o.edtARAMoveProcessed = QStringLiteral("Inbox");
         },
         [](OptionsDialog &) {},
         QStringLiteral("The folder that you have specified for moving processed messages is the same as your "
                        "retrieval (Inbox) folder.  Choose a different folder"),
         OptionsDialog::pgProcessing},
        {"forward without address", [](LiveSettings &o) { o.cmbAfterReplyingAction = QStringLiteral("3"); },
         [](OptionsDialog &) {},
         QStringLiteral("You have chosen the option to forward messages after they are processed, but have not "
                        "specified a destination address."),
         OptionsDialog::pgProcessing},
        {"forward to a bad address, not confirmed",
         [](LiveSettings &o) {
             o.cmbAfterReplyingAction = QStringLiteral("3");
             o.edtARAForwardProcessed = QStringLiteral("nobody");
         },
         [](OptionsDialog &) {},
         QStringLiteral("You have chosen the option to forward messages after they are processed, but the destination "
                        "address you have specified does not appear to be valid.\r\n\r\nAre you sure you want to use "
                        "it?"),
         OptionsDialog::pgProcessing},
        {"deleted moved into the retrieval folder",
         [](LiveSettings &o) {
             o.RetrieveMethod = RetrievalMethod::ImapAccount;
             o.cmbAfterDeletionAction = QStringLiteral("1");
             o.edtADAMoveProcessed = QStringLiteral("Inbox");
         },
         [](OptionsDialog &) {},
         QStringLiteral("You have specified the same folder for message retrieval and as a destination for your "
                        "messages after deletion."),
         OptionsDialog::pgProcessing},
        {"deleted forwarded without address", [](LiveSettings &o) { o.cmbAfterDeletionAction = QStringLiteral("3"); },
         [](OptionsDialog &) {},
         QStringLiteral("You have chosen the option to forward messages that you delete, but have not specified a "
                        "destination address."),
         OptionsDialog::pgProcessing},
        {"overdue delay unreadable, not reset",
         [](LiveSettings &o) { o.chkReplyOverdueColor = true; },
         [](OptionsDialog &d) { d.cmbReplyOverdueDelay->setCurrentText(QStringLiteral("soon")); },
         QStringLiteral("You have not specified a valid value for overdue message coloring.  Do you want to reset it "
                        "to 3 days?"),
         OptionsDialog::pgInbox},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options() = LiveSettings();
        Options().SendMethod = smSMTP;
        Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
        c.before(Options());
        prompter.clear();
        host.saves = 0;
        host.accountChecks = 0;
        auto dlg = Open();
        c.user(*dlg);
        dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgGeneral);
        prompter.answer(mrNo);
        Click(dlg->btnOK);
        EXPECT_TRUE(dlg->isVisible());
        ASSERT_FALSE(prompter.messages().isEmpty());
        EXPECT_EQ(prompter.messages().first(), c.message);
        EXPECT_EQ(dlg->pgcOptions->currentIndex(), c.page);
        EXPECT_EQ(host.saves, 0);
        EXPECT_EQ(host.accountChecks, 0) << "a refused OK meets no change of account";
    }
}

// Every OK that passes its checks meets the change of account once, before
// it applies anything; without records to lose nothing is asked.
TEST_F(OptionsDialogTest, EveryOkThatPassesMeetsTheAccountCheckOnce)
{
    struct Case {
        RetrievalMethod atShow;
        RetrievalMethod chosen;
    };
    for (const Case c : {Case{RetrievalMethod::Pop3, RetrievalMethod::ImapAccount},
                         Case{RetrievalMethod::ImapAccount, RetrievalMethod::LocalMaildir},
                         Case{RetrievalMethod::ImapAccount, RetrievalMethod::ImapAccount}}) {
        SCOPED_TRACE(QStringLiteral("%1 -> %2").arg(StoredRetrievalMethod(c.atShow)).arg(StoredRetrievalMethod(c.chosen))
                         .toStdString());
        Options().RetrieveMethod = c.atShow;
        Options().PopServer.Server = QStringLiteral("127.0.0.1");
        Options().InboxAccount.clear();
        AdoptInboxMailAccount(Options());
        host.accountChecks = 0;
        prompter.clear();
        auto dlg = Open();
        dlg->cmbRetrievalMethod->setCurrentIndex(StoredRetrievalMethod(c.chosen));
        Click(dlg->btnOK);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(host.accountChecks, 1);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(Options().InboxAccount, MailAccountKey(Options()));
    }
}

TEST_F(OptionsDialogTest, MailAccountOnlyActionsFallBackWhenNotRetrievingFromTheAccount)
{
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
    Options().cmbAfterReplyingAction = QStringLiteral("2");
    auto dlg = Open();
    // Switching away turns the stored action into 4 without a message.
    dlg->cmbRetrievalMethod->setCurrentIndex(StoredRetrievalMethod(RetrievalMethod::Pop3));
    EXPECT_EQ(Options().cmbAfterReplyingAction, QStringLiteral("4"));
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_EQ(dlg->btnRetrievalFolder->text(), QStringLiteral("Settings..."));
    EXPECT_EQ(dlg->edtRetrievalFolder->text(), QStringLiteral("POP Server"));
    // Choosing it now explains and falls back.
    dlg->cmbAfterReplyingAction->setCurrentIndex(dlg->cmbAfterReplyingAction->findData(1));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The selected processing method is only available when retrieving from "
                                         "your mail account (IMAP).")});
    EXPECT_EQ(Options().cmbAfterReplyingAction, QStringLiteral("4"));
    EXPECT_EQ(dlg->cmbAfterReplyingAction->currentData().toInt(), 4);
}

// The local mail program taken for an unset method is told, as when the
// user chooses it, when it has no sendmail program.
TEST_F(OptionsDialogTest, UnsetSendingMethodQuestion)
{
    const SendmailPlace sendmail(true);
    for (const ModalResult answer : {mrCancel, mrOK}) {
        Options().SendMethod = smNotSpecified;
        Options().chkAutoSend = false;
        prompter.clear();
        prompter.answer(answer);
        auto dlg = Open();
        EXPECT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(Options().SendMethod, answer == mrOK ? int(smLocalMailProgram) : int(smNotSpecified));
        EXPECT_FALSE(Options().chkAutoSend);
        if (answer == mrOK) {
            EXPECT_FALSE(dlg->cmbMessageFormat->isEnabled()) << "MAPI sends no HTML";
            EXPECT_FALSE(dlg->btnSMTPSettings->isEnabled());
        }
    }
    const SendmailPlace none(false);
    Options().SendMethod = smNotSpecified;
    prompter.clear();
    auto dlg = Open();
    EXPECT_EQ(prompter.messages().value(1), QStringLiteral("No sendmail program was found on this computer.  Install "
                                                           "a mail transfer agent (for example the package "
                                                           "\"msmtp-mta\")."));
    EXPECT_EQ(Options().SendMethod, int(smLocalMailProgram));
}

TEST_F(OptionsDialogTest, SmtpWithoutServerAsksOnceAndCompletes)
{
    Options().SmtpServer.Server.clear();
    auto dlg = Open();
    prompter.answer(mrNo);
    Click(dlg->btnOK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have selected SMTP as your sending method but have not specified an SMTP "
                                         "Server to use to.  Do you want to do this now?")});
}

TEST_F(OptionsDialogTest, ProfilesOrderAndSinglePage)
{
    auto dlg = std::make_unique<OptionsDialog>();
    dlg->ShowOnlyPage(false, OptionsDialog::pgProfiles);
    dlg->show();
    int visible = 0;
    for (int i = 0; i < OptionsDialog::PageCount; ++i)
        visible += dlg->pgcOptions->isTabVisible(i) ? 1 : 0;
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(dlg->pgcOptions->currentIndex(), int(OptionsDialog::pgProfiles));

    dlg->lbxProfiles->setCurrentRow(0);
    Click(dlg->btnProfileUp);
    EXPECT_FALSE(dlg->ProfilesReordered()) << "nothing above the first";
    Click(dlg->btnProfileDown);
    EXPECT_TRUE(dlg->ProfilesReordered());
    // Deleting with several profiles asks; the only profile cannot go.
    host.profiles = {QStringLiteral("4")};
    dlg->FillProfileList();
    dlg->lbxProfiles->setCurrentRow(0);
    Click(dlg->findChild<GlyphButton *>(QStringLiteral("btnDeleteProfile")));
    EXPECT_EQ(prompter.messages().last(),
              QStringLiteral("You only have one profile.  You will need to create a new profile before deleting your "
                             "current profile."));

    host.profiles = {QStringLiteral("4"), QStringLiteral("7")};
    dlg->FillProfileList();
    dlg->lbxProfiles->setCurrentRow(0);
    Click(dlg->btnProfileDown);
    Click(dlg->btnOK);
    EXPECT_EQ(host.priorities, (QList<QPair<int, int>>{{7, 1}, {4, 2}}));
    dlg->ShowOnlyPage(true, -1);
    for (int i = 0; i < OptionsDialog::PageCount; ++i)
        EXPECT_EQ(dlg->pgcOptions->isTabVisible(i), i != OptionsDialog::pgHidden);

    // Ctrl+Alt on the button panel reveals the hidden page.
    dlg->show();
    QTest::mouseClick(dlg->Panel1, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(dlg->pgcOptions->isTabVisible(OptionsDialog::pgHidden));
}

TEST_F(OptionsDialogTest, SalutationLosesItsOwnToken)
{
    auto dlg = Open();
    dlg->cmbSalutation->setCurrentText(QStringLiteral("Dear %salutation%%MESSAGE_SENDER_FIRST_NAME%"));
    EXPECT_EQ(Options().cmbSalutation, QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%"));
    EXPECT_EQ(dlg->cmbSalutation->currentText(), Options().cmbSalutation);
    EXPECT_EQ(dlg->lblSalutationPreview2->text(),
              QStringLiteral("Preview (Name Unknown): Dear %MESSAGE_SENDER_FIRST_NAME%[unknown]"));
}

TEST_F(OptionsDialogTest, OverdueDelayThatDoesNotReadBecomesOneDayOnShow)
{
    Options().cmbReplyOverdueDelay = QStringLiteral("5");
    auto dlg = Open();
    EXPECT_EQ(dlg->cmbReplyOverdueDelay->currentText(), QStringLiteral("1 day"));
    EXPECT_EQ(Options().cmbReplyOverdueDelay, QStringLiteral("1 day"));
    Options().cmbReplyOverdueDelay = QStringLiteral("90 minutes");
    dlg->RefreshControls();
    EXPECT_EQ(dlg->cmbReplyOverdueDelay->currentText(), QStringLiteral("90 minutes"));
}

TEST_F(OptionsDialogTest, PopAccountIsStoredScrambledAndNeverLogged)
{
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    auto dlg = Open();
    const QString password = QStringLiteral("s3cret-Pw");
    WithModal<PopSettingsDialog>(
        [&](PopSettingsDialog *pop) {
            EXPECT_EQ(pop->windowTitle(), QStringLiteral("POP Server Details"));
            KeepScreenshot(pop, QStringLiteral("pop"));
            pop->edtServer->setText(QStringLiteral("127.0.0.1"));
            pop->spnPort->SetValue(1995);
            pop->edtUserName->setText(QStringLiteral("alice"));
            pop->edtPassword->setText(password);
            QTest::mouseClick(pop->btnOK, Qt::LeftButton);
        },
        [&] { dlg->btnRetrievalFolderClick(); });
    EXPECT_EQ(Options().PopServer.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(Options().PopServer.Port, 1995);
    // The POP-before-SMTP account followed the retrieval account.
    EXPECT_EQ(Options().AuthenticatePopServer.Password, password);
    Click(dlg->btnOK);
    ASSERT_FALSE(dlg->isVisible());
    const QString ini = SettingsText();
    EXPECT_FALSE(ini.contains(password));
    EXPECT_TRUE(ini.contains(EncryptPassword(password)));
    EXPECT_FALSE(services.log.join(QLatin1Char('\n')).contains(password));
    EXPECT_EQ(Reloaded().PopServer.Password, password);
}

TEST_F(OptionsDialogTest, PopDialogRefusals)
{
    struct Case {
        QString server, user, password;
        ModalResult answer;
        QString message;
        bool closes;
    };
    const QString noLogin = QStringLiteral("You have not specified a username or password for your POP server.  Are "
                                           "you sure you want to continue?");
    const QList<Case> cases{
        {QString(), QStringLiteral("a"), QStringLiteral("b"), mrOK,
         QStringLiteral("You have not specified a valid POP server."), false},
        {QStringLiteral("pop.example.com"), QString(), QStringLiteral("b"), mrNo, noLogin, false},
        {QStringLiteral("pop.example.com"), QStringLiteral("a"), QString(), mrYes, noLogin, true},
    };
    for (const Case &c : cases) {
        prompter.clear();
        prompter.answer(c.answer);
        PopSettingsDialog dlg;
        dlg.show();
        dlg.edtServer->setText(c.server);
        dlg.edtUserName->setText(c.user);
        dlg.edtPassword->setText(c.password);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        EXPECT_EQ(prompter.messages(), QStringList{c.message});
        EXPECT_EQ(dlg.isVisible(), !c.closes);
    }
}

TEST_F(OptionsDialogTest, SmtpDialogStoresOnOkOnly)
{
    SmtpSettingsDialog dlg;
    dlg.show();
    KeepScreenshot(&dlg, QStringLiteral("smtp"));
    EXPECT_FALSE(dlg.edtUserName->isEnabled());
    QTest::mouseClick(dlg.chkSMTPAuthentication, Qt::LeftButton);
    EXPECT_TRUE(dlg.edtUserName->isEnabled());
    dlg.edtServer->setText(QStringLiteral("smtp.example.com"));
    dlg.edtUserName->setText(QStringLiteral("bob"));
    dlg.spnPort->SetValue(587);
    EXPECT_EQ(Options().SmtpServer.Server, QStringLiteral("127.0.0.1")) << "nothing before OK";
    prompter.answer(mrNo);
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_TRUE(dlg.isVisible()) << "no password, not confirmed";
    dlg.edtPassword->setText(QStringLiteral("pw"));
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Options().SmtpServer.Server, QStringLiteral("smtp.example.com"));
    EXPECT_EQ(Options().SmtpServer.Port, 587);
    EXPECT_TRUE(Options().SmtpServer.UseAuth);
    EXPECT_FALSE(Options().AuthenticateSMTPViaPOP) << "no POP-before-SMTP server";
}

// The dialogs see no mail program of the machine's home, even where one is
// set up: here a home with Thunderbird and Evolution accounts.
TEST_F(OptionsDialogTest, TheMachinesMailProgramsStayOut)
{
    const QByteArray home = qgetenv("HOME");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        if (hadConfigHome)
            qputenv("XDG_CONFIG_HOME", configHome);
        else
            qunsetenv("XDG_CONFIG_HOME");
    });
    const MailProgramPlaces accounts = MailProgramPlace::FixtureAccounts();
    qputenv("HOME", accounts.Home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", accounts.ConfigHome.toLocal8Bit());
    ASSERT_FALSE(ReadMailProgramAccounts(MailProgramPlaces::Current()).isEmpty());

    SmtpSettingsDialog dlg;
    dlg.show();
    EXPECT_TRUE(dlg.lnkOutlookSMTP->isHidden()) << dlg.lnkOutlookSMTP->text().toStdString();
    EXPECT_TRUE(dlg.mnuOutlookAccounts->actions().isEmpty());
}

TEST_F(OptionsDialogTest, ServerDialogProposesAndStoresNames)
{
    Options().DefaultEmailAddress = MakeSmtpAddress(QStringLiteral("ann@Example.COM"), QString());
    Options().ServerMaxSendAttempts = 0;
    SmtpServerSettingsDialog dlg;
    dlg.show();
    KeepScreenshot(&dlg, QStringLiteral("smtpserver"));
    EXPECT_TRUE(dlg.rdbDefaultHeloName->isChecked());
    // Without a name of its own the server introduces itself with the host
    // name of the computer, and the choice says so.
    EXPECT_EQ(dlg.rdbDefaultHeloName->text(), QStringLiteral("Use the Computer's Host Name"));
    EXPECT_FALSE(dlg.chkServerLastSend->isEnabled());
    EXPECT_FALSE(dlg.spnResendDelay->isEnabled());
    QTest::keyClicks(dlg.edtDNS, QStringLiteral("127.0.0.53"));
    EXPECT_TRUE(dlg.rdbSpecifiedServer->isChecked());
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_EQ(Options().DNSHost, QStringLiteral("127.0.0.53"));
    EXPECT_EQ(Options().SMTPServerHELOName, QString()) << "the proposal is not stored";
}

TEST_F(OptionsDialogTest, AdvancedSendingXMailerAndCopyAddress)
{
    Options().SMTPXMailerApp = QStringLiteral("-");
    AdvancedSendingDialog dlg;
    dlg.show();
    KeepScreenshot(&dlg, QStringLiteral("advsending"));
    EXPECT_EQ(dlg.cmbXMailer->currentText(), QStringLiteral("< None >"));
    dlg.cmbXMailer->setCurrentText(QString());
    QTest::mouseClick(dlg.chkCCAllMessages, Qt::LeftButton);
    dlg.edtCCAllMessages->setText(QStringLiteral("Archive <archive@example.com>"));
    dlg.cmbCCAllMessagesField->setCurrentIndex(1);
    QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(Options().SMTPXMailerApp, QStringLiteral("< None >"));
    EXPECT_EQ(Options().CCMessagesAddress.Address, QStringLiteral("archive@example.com"));
    EXPECT_EQ(Options().CCMessagesField, 2);
}

// The advanced inbox settings offer the one switch the retrieval roads read:
// unread messages only and leaving the originals' read and answered marks
// alone, for the mail account and the local Maildir (a POP server keeps no
// read state). The stored values of the mail program's switches that
// nothing reads on Linux stay as they were.
TEST_F(OptionsDialogTest, AdvancedInboxOffersWhatTheRoadsRead)
{
    const struct {
        RetrievalMethod road;
        bool offered;
    } roads[] = {{RetrievalMethod::ImapAccount, true}, {RetrievalMethod::LocalMaildir, true}, {RetrievalMethod::Pop3, false}};
    for (const auto &r : roads) {
        SCOPED_TRACE(StoredRetrievalMethod(r.road));
        Options().UnreadMessagesOnly = false;
        Options().LeaveOriginalMarks = false;
        Options().SenderEmailRetrievalMethod = 3;
        Options().RetrieveExchangeAddresses = -1;
        Options().UseRedemption = false;
        Options().ProfileName = QStringLiteral("Sales");
        AdvancedRetrievalDialog dlg(StoredRetrievalMethod(r.road));
        dlg.show();
        KeepScreenshot(&dlg, QStringLiteral("advinbox_%1").arg(StoredRetrievalMethod(r.road)));
        QStringList checkBoxes;
        for (const QCheckBox *box : dlg.findChildren<QCheckBox *>())
            checkBoxes << box->text();
        EXPECT_EQ(checkBoxes,
                  (QStringList{QStringLiteral("Only retrieve unread messages from your mail account or local mail program"),
                               QStringLiteral("Leave the read and answered marks of the original messages as they are")}));
        EXPECT_TRUE(dlg.findChildren<QComboBox *>().isEmpty());
        EXPECT_EQ(dlg.findChild<QWidget *>(QStringLiteral("btnProfiles")), nullptr);
        EXPECT_EQ(dlg.chkUnreadMessagesOnly->isEnabled(), r.offered);
        EXPECT_EQ(dlg.chkLeaveOriginalMarks->isEnabled(), r.offered);
        if (r.offered) {
            Click(dlg.chkUnreadMessagesOnly);
            Click(dlg.chkLeaveOriginalMarks);
        }
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(Options().UnreadMessagesOnly, r.offered);
        EXPECT_EQ(Options().LeaveOriginalMarks, r.offered);
        EXPECT_EQ(Options().SenderEmailRetrievalMethod, 3);
        EXPECT_EQ(Options().RetrieveExchangeAddresses, -1);
        EXPECT_FALSE(Options().UseRedemption);
        EXPECT_EQ(Options().ProfileName, QStringLiteral("Sales"));
    }
}

// "Settings Wizard..." shows what the wizard set as soon as it returns.
TEST_F(OptionsDialogTest, SettingsWizardButtonShowsTheWizardsChoices)
{
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    Options().PopServer.Server = QStringLiteral("127.0.0.1");
    auto dlg = Open();
    int runs = 0;
    host.wizard = [&runs] {
        ++runs;
        Options().RetrieveMethod = RetrievalMethod::ImapAccount;
        Options().SendMethod = smMailAccount;
        Options().ImapServer.Server = QStringLiteral("imap.example.com");
    };
    Click(dlg->btnSettingsWizard);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(dlg->cmbRetrievalMethod->currentIndex(), StoredRetrievalMethod(RetrievalMethod::ImapAccount));
    EXPECT_EQ(dlg->cmbSendMethod->currentData().toInt(), int(smMailAccount));
    EXPECT_EQ(dlg->imapAccount->edtImapServer->text(), QStringLiteral("imap.example.com"));
    EXPECT_EQ(dlg->lblSendMethodDescription->text(), OptionsDialog::SendMethodDescription(smMailAccount));
}

// Choosing a sending method in the list stores its code, explains it, and
// the Settings button follows; OK keeps it for the next run and the next
// Options dialog asks nothing about it.
TEST_F(OptionsDialogTest, SendingMethodChosenInTheListIsStoredAndExplained)
{
    const SendmailPlace sendmail(true);
    Options().SendMethod = smLocalMailProgram;
    // A mail account that can send: choosing it asks nothing.
    Options().ImapServer.Server = QStringLiteral("imap.example.org");
    Options().ImapServer.Outgoing.Server = QStringLiteral("smtp.example.org");
    auto dlg = Open();
    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgSending);
    const struct {
        int code;
        bool settings;
    } methods[] = {{smSMTP, true}, {smDirect, true}, {smMailAccount, true}, {smLocalMailProgram, false}, {smSMTP, true}};
    prompter.clear();
    for (const auto &method : methods) {
        ChooseComboItem(dlg->cmbSendMethod, OptionsDialog::SendMethodAsLongString(method.code));
        EXPECT_EQ(Options().SendMethod, method.code);
        EXPECT_EQ(dlg->lblSendMethodDescription->text(), OptionsDialog::SendMethodDescription(method.code));
        EXPECT_FALSE(dlg->lblSendMethodDescription->text().isEmpty());
        EXPECT_EQ(dlg->btnSMTPSettings->isEnabled(), method.settings) << method.code;
    }
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    KeepScreenshot(dlg.get(), QStringLiteral("options_sending_smtp"));
    Click(dlg->btnOK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Reloaded().SendMethod, int(smSMTP));

    prompter.clear();
    Options() = Reloaded();
    auto again = Open();
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(again->cmbSendMethod->currentData().toInt(), int(smSMTP));
}

// Choosing to send through the mail account when it cannot send says what
// is missing at once: the account itself (Yes shows where it goes), then its
// outgoing server (Yes opens the method's Settings, with a proposal). Once
// both are there the choice asks nothing, and OK stores the server.
TEST_F(OptionsDialogTest, ChoosingTheMailAccountAsSendingMethodAsksForWhatItLacks)
{
    auto dlg = Open();
    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgSending);
    const QString caption = OptionsDialog::SendMethodAsLongString(smMailAccount);

    prompter.clear();
    ChooseComboItem(dlg->cmbSendMethod, caption);
    EXPECT_EQ(Options().SendMethod, int(smMailAccount));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have selected your mail account (IMAP) as your sending method but have "
                                         "not specified the mail account (IMAP server) on the Inbox page.  Do you "
                                         "want to do this now?")});
    EXPECT_EQ(dlg->pgcOptions->currentIndex(), int(OptionsDialog::pgInbox));
    TypeInto(dlg->imapAccount->edtImapServer, QStringLiteral("imap.example.org"));
    TypeInto(dlg->imapAccount->edtImapUserName, QStringLiteral("ann"));

    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgSending);
    ChooseComboItem(dlg->cmbSendMethod, OptionsDialog::SendMethodAsLongString(smSMTP));
    prompter.clear();
    bool driven = false;
    WhenShown<ImapAccountDialog>([&](ImapAccountDialog &settings) {
        driven = true;
        // The account's own server on the submission port, proposed.
        EXPECT_EQ(settings.edtOutgoingServer->text(), QStringLiteral("smtp.example.org"));
        EXPECT_EQ(settings.spnOutgoingPort->Value(), 587);
        EXPECT_TRUE(settings.chkOutgoingSSL->isChecked());
        EXPECT_TRUE(settings.chkOutgoingAuth->isChecked());
        EXPECT_FALSE(settings.lblProposed->isHidden());
        TypeInto(settings.edtOutgoingServer, QStringLiteral("mail.example.org"));
        Click(settings.btnOK);
    });
    ChooseComboItem(dlg->cmbSendMethod, caption);
    EXPECT_TRUE(driven);
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("You have selected your mail account (IMAP) as your sending method but have "
                                         "not specified its outgoing (SMTP) server.  Do you want to do this now?")});
    EXPECT_EQ(Options().ImapServer.Outgoing.Server, QStringLiteral("mail.example.org"));

    // It can send now: nothing is asked, and the account's box keeps the
    // server when it changes.
    ChooseComboItem(dlg->cmbSendMethod, OptionsDialog::SendMethodAsLongString(smSMTP));
    prompter.clear();
    ChooseComboItem(dlg->cmbSendMethod, caption);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    KeepScreenshot(dlg.get(), QStringLiteral("options_sending_mail_account"));
    TypeInto(dlg->imapAccount->edtImapPassword, QStringLiteral("pw"));
    Click(dlg->btnOK);
    const LiveSettings next = Reloaded();
    EXPECT_EQ(next.SendMethod, int(smMailAccount));
    EXPECT_EQ(next.ImapServer.Server, QStringLiteral("imap.example.org"));
    EXPECT_EQ(next.ImapServer.Outgoing.Server, QStringLiteral("mail.example.org"));
    EXPECT_EQ(next.ImapServer.Outgoing.Port, 587);
}

namespace {

// Every method that cannot send says so as the user chooses it, as the
// mail account does: SMTP without a server asks to set it (Yes opens its
// Settings), the local mail program without a sendmail program warns (the
// text a send gives). A method that can send asks nothing.
TEST_F(OptionsDialogTest, ChoosingAMethodThatCannotSendSaysWhatItLacks)
{
    const QString noSendmail = QStringLiteral("No sendmail program was found on this computer.  Install a mail "
                                              "transfer agent (for example the package \"msmtp-mta\").");
    const QString noSmtp = QStringLiteral("You have selected SMTP as your sending method but have not specified an SMTP "
                                          "Server to use to.  Do you want to do this now?");
    Options().SmtpServer.Server.clear();
    Options().SendMethod = smDirect;
    auto dlg = Open();
    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgSending);
    // Answer: the user's answer to a question, when one is expected.
    const auto choose = [&](int method, ModalResult answer = mrNone) {
        prompter.clear();
        if (answer != mrNone)
            prompter.answer(answer);
        ChooseComboItem(dlg->cmbSendMethod, OptionsDialog::SendMethodAsLongString(method));
        EXPECT_EQ(Options().SendMethod, method);
    };
    {
        const SendmailPlace sendmail(false);
        choose(smLocalMailProgram);
        ASSERT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(prompter.calls()[0].text, noSendmail);
        EXPECT_EQ(prompter.calls()[0].kind, MsgKind::Warning);
        EXPECT_EQ(prompter.calls()[0].buttons, MsgButtons(mbOK));
    }
    {
        const SendmailPlace sendmail(true);
        choose(smDirect);
        choose(smLocalMailProgram);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    }

    choose(smSMTP, mrNo);
    EXPECT_EQ(prompter.messages(), QStringList{noSmtp});
    EXPECT_EQ(prompter.calls()[0].kind, MsgKind::Warning);
    // Yes opens the SMTP Settings.
    bool opened = false;
    choose(smDirect);
    WhenShown<SmtpSettingsDialog>([this, &opened](SmtpSettingsDialog &settings) {
        opened = true;
        TypeInto(settings.edtServer, QStringLiteral("smtp.example.org"));
        Click(settings.btnOK);
    });
    choose(smSMTP, mrYes);
    EXPECT_TRUE(opened);
    EXPECT_EQ(prompter.messages().value(0), noSmtp);
    EXPECT_EQ(Options().SmtpServer.Server, QStringLiteral("smtp.example.org"));
    choose(smDirect);
    choose(smSMTP);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
}

} // namespace

// "Add Address..." puts the address in the list, and OK keeps it.
TEST_F(OptionsDialogTest, ForwardingAddressAddedIsListedAndKept)
{
    Options().lbxForwards = {QStringLiteral("zed@example.com")};
    auto dlg = Open();
    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgForward);
    prompter.answerText(QStringLiteral("ann@example.com,bob@example.com"));
    Click(dlg->btnAddForward);
    prompter.answerCancel();
    Click(dlg->btnAddForward);   // cancelled: nothing added
    ASSERT_EQ(dlg->lbxForwards->count(), 2);
    EXPECT_EQ(dlg->lbxForwards->item(0)->text(), QStringLiteral("ann@example.com,bob@example.com"));
    EXPECT_EQ(dlg->lbxForwards->item(1)->text(), QStringLiteral("zed@example.com"));
    EXPECT_EQ(Options().lbxForwards, (QStringList{QStringLiteral("ann@example.com,bob@example.com"),
                                                  QStringLiteral("zed@example.com")}));
    KeepScreenshot(dlg.get(), QStringLiteral("options_forward_added"));
    Click(dlg->btnOK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(Reloaded().lbxForwards, (QStringList{QStringLiteral("ann@example.com,bob@example.com"),
                                                   QStringLiteral("zed@example.com")}));
}

// "Responding Dialog Options..." shows the font for unformatted text as
// stored: on for a name (the default Arial at 10 points), with the name even
// where that font is not installed; off for none. OK stores what it shows.
TEST_F(OptionsDialogTest, TheRespondingOptionsShowTheStoredFontAndSize)
{
    const struct {
        const char *what;
        const char *name;
        int size;
        bool on;
        const char *shownName, *shownSize;
    } cases[] = {
        {"the defaults: the desktop's font", nullptr, -1, false, nullptr, "10"},
        {"an older file without a size", "Courier New", 0, true, "Courier New", "10"},
        {"a size the list does not offer", "Tahoma", 11, true, "Tahoma", ""},
        {"off", "", 0, false, nullptr, "10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Options() = LiveSettings();
        if (c.name) {
            Options().UnformattedTextSetFontName = QString::fromLatin1(c.name);
            Options().UnformattedTextSetFontSize = c.size;
        }
        auto dlg = Open();
        dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgReply);
        bool on = !c.on;
        QString name, size;
        WhenShown<RespondingOptionsDialog>([&](RespondingOptionsDialog &options) {
            on = options.chkUnformattedTextSetFont->isChecked();
            name = options.cmbFontName->currentText();
            size = options.cmbFontSize->currentText();
            KeepScreenshot(&options, QStringLiteral("responding_options"));
            Click(options.btnOK);
        });
        Click(dlg->btnRespondingOptions);
        EXPECT_EQ(on, c.on);
        EXPECT_EQ(name, c.shownName ? QString::fromLatin1(c.shownName) : DesktopFontFamily());
        EXPECT_EQ(size, QString::fromLatin1(c.shownSize));
        EXPECT_EQ(Options().UnformattedTextSetFontName, c.on ? QString::fromLatin1(c.shownName) : QString());
        EXPECT_EQ(Options().UnformattedTextSetFontSize, c.on ? QString::fromLatin1(c.shownSize).toInt() : 0);
        dlg->close();
    }
}

// Every text a user can read in Root: captions, combo entries, tab captions,
// group titles and hints.
QStringList VisibleTexts(QWidget *root)
{
    QStringList texts{root->windowTitle()};
    for (QWidget *w : root->findChildren<QWidget *>()) {
        texts << w->toolTip();
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts << b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            texts << g->title();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i);
        else if (auto *t = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < t->count(); ++i)
                texts << t->tabText(i);
    }
    texts.removeAll(QString());
    return texts;
}

// The Options dialog names what the program does on Linux, never a Windows
// program or service it does not have.
TEST_F(OptionsDialogTest, TextsNameWhatTheProgramDoesOnLinux)
{
    static const QRegularExpression windowsOnly(
        QStringLiteral("\\b(Outlook|MAPI|OLE|Exchange|Redemption|WinSock|Windows|Registry|My Documents|Excel|Notepad|"
                       "Control Panel)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    auto dlg = Open();
    QStringList texts = VisibleTexts(dlg.get());
    // The advanced inbox settings, on every retrieval road.
    for (const RetrievalMethod road : {RetrievalMethod::ImapAccount, RetrievalMethod::LocalMaildir, RetrievalMethod::Pop3}) {
        AdvancedRetrievalDialog inbox(StoredRetrievalMethod(road));
        texts << VisibleTexts(&inbox);
    }
    for (int method : {smLocalMailProgram, smMailAccount, smSMTP, smDirect})
        texts << OptionsDialog::SendMethodAsLongString(method) << OptionsDialog::SendMethodDescription(method);
    for (const QString &text : std::as_const(texts))
        EXPECT_FALSE(text.contains(windowsOnly)) << text.toStdString();
    EXPECT_EQ(dlg->cmbRetrievalMethod->itemText(0), QStringLiteral("Mail Account (IMAP) (Recommended)"));
    EXPECT_EQ(dlg->cmbRetrievalMethod->itemText(1), QStringLiteral("Local Mail Program (Using Maildir)"));
    EXPECT_EQ(OptionsDialog::SendMethodAsLongString(smLocalMailProgram), QStringLiteral("Via your local mail program (sendmail)"));
    EXPECT_EQ(OptionsDialog::SendMethodAsLongString(smMailAccount), QStringLiteral("Via your mail account (IMAP)"));
}

// The Options' side of a change of the mail account, over a database whose
// Inbox holds a record of alice's IMAP account: the user name typed in the
// dialog is asked about only once OK has passed its other checks; Cancel
// keeps the dialog open on the Inbox page with nothing changed, Yes keeps
// the record as the program's own copy, applies the settings and saves them.
class OptionsAccountChangeTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
        host.folder = dir.path() + QStringLiteral("/settings/");
        QDir().mkpath(host.folder);
        Options().SendMethod = smSMTP;
        Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
        Options().RetrieveMethod = RetrievalMethod::ImapAccount;
        Options().ImapServer.Server = QStringLiteral("127.0.0.1");
        Options().ImapServer.UserName = QStringLiteral("alice");
        Options().ImapServer.Password = QStringLiteral("secret");
        Options().InboxAccount.clear();
        AdoptInboxMailAccount(Options());
        Table &inbox = *dm->tblInbox;
        inbox.Append();
        inbox.FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("Order 1"));
        inbox.FieldByName(QStringLiteral("MessageID")).SetAsString(QStringLiteral("imap/7/1/INBOX/order1%40example.com"));
        inbox.Post();
    }
    QString MessageId()
    {
        return dm->DBVdr().SelectValue(QStringLiteral("SELECT MessageID FROM Inbox WHERE Subject='Order 1'")).toString();
    }

    MailProgramPlace mailPrograms;
    TestOptionsHost host;
    ScopedService<OptionsDialogHost> useHost{&ProgramServices::optionsDialogHost, &host};
    StrictMail mail;
    ScopedService<MailServices> mailInstalled{&ProgramServices::mailServices, &mail};
};

TEST_F(OptionsAccountChangeTest, AChangedUserNameIsAskedAboutOnlyWhenOkPasses)
{
    const QString alice = Options().InboxAccount;
    Options().chkReplyOverdueColor = true;
    OptionsDialog dlg;
    dlg.show();
    dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
    QLineEdit *user = dlg.imapAccount->edtImapUserName;
    user->selectAll();
    QTest::keyClicks(user, QStringLiteral("carol"));
    EXPECT_EQ(Options().ImapServer.UserName, QStringLiteral("carol"));
    dlg.cmbReplyOverdueDelay->setCurrentText(QStringLiteral("later"));

    // Refused for the overdue delay: no word of the account yet.
    prompter.answer(mrNo);
    Click(dlg.btnOK);
    ASSERT_TRUE(dlg.isVisible());
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(host.accountChecks, 0);

    // The delay is reset; the account question comes, and Cancel keeps the
    // old account: nothing changed, the dialog open on the Inbox page.
    prompter.clear();
    prompter.answer(mrYes);
    prompter.answer(mrCancel);
    dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgGeneral);
    Click(dlg.btnOK);
    ASSERT_TRUE(dlg.isVisible());
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_TRUE(prompter.messages().at(1).startsWith(
        QStringLiteral("You are changing the mail account Vandor Relay retrieves your messages from:\r\n\r\nfrom the "
                       "IMAP account alice on 127.0.0.1\r\nto the IMAP account carol on 127.0.0.1\r\n\r\nYour Inbox "
                       "holds 1 message of the IMAP account alice on 127.0.0.1.")))
        << prompter.messages().at(1).toStdString();
    EXPECT_EQ(dlg.pgcOptions->currentIndex(), int(OptionsDialog::pgInbox));
    EXPECT_EQ(MessageId(), QStringLiteral("imap/7/1/INBOX/order1%40example.com"));
    EXPECT_EQ(Options().InboxAccount, alice);
    EXPECT_EQ(host.saves, 0);

    // Yes: the record stays as the program's own copy; the settings go on.
    prompter.clear();
    prompter.answer(mrYes);
    Click(dlg.btnOK);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(MessageId(), QString());
    EXPECT_EQ(Options().InboxAccount, QStringLiteral("imap:carol@127.0.0.1"));
    EXPECT_EQ(host.saves, 1);
    QFile saved(host.folder + SettingsFileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\r\nInboxAccount=imap:carol@127.0.0.1\r\n"));
}

// The question as the user sees it: a box with the three answers, Yes the
// default; closed without an answer, it keeps the old account.
TEST_F(OptionsAccountChangeTest, TheQuestionIsABoxWithItsThreeAnswers)
{
    DialogPrompter boxes;
    ScopedService<Prompter> useBoxes(&ProgramServices::prompter, &boxes);
    OptionsDialog dlg;
    dlg.show();
    Options().ImapServer.Server = QStringLiteral("imap.example.org");
    QStringList buttons;
    QString text;
    WhenShown<QMessageBox>([&](QMessageBox &box) {
        KeepScreenshot(&box, QStringLiteral("account-change-question"));
        text = box.text();
        for (QAbstractButton *button : box.buttons())
            buttons << button->text().remove(QLatin1Char('&'));
        ASSERT_NE(box.defaultButton(), nullptr);
        EXPECT_EQ(box.standardButton(box.defaultButton()), QMessageBox::Yes);
        box.reject();
    });
    Click(dlg.btnOK);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(text.contains(QLatin1String("to the IMAP account alice on imap.example.org"))) << text.toStdString();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Cancel"), QStringLiteral("No"), QStringLiteral("Yes")}));
    EXPECT_EQ(MessageId(), QStringLiteral("imap/7/1/INBOX/order1%40example.com"));
}

// Every caption on every page shows whole: none is cut off at its end.
TEST_F(OptionsDialogTest, EveryCaptionShowsItsWholeText)
{
    auto dlg = Open();
    QTabWidget *tabs = dlg->pgcOptions;
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i))
            continue;
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        EXPECT_EQ(CutTexts(tabs->widget(i)).join(QLatin1Char('|')).toStdString(), "") << tabs->tabText(i).toStdString();
    }
}


// The mail account's box on the Inbox page: its port follows SSL/TLS from
// the usual port (993 and 143), and OK keeps what the box shows.
TEST_F(OptionsDialogTest, TheMailAccountsPortFollowsItsEncryption)
{
    Options().ImapServer.Server = QStringLiteral("imap.example.org");
    auto dlg = Open();
    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
    ImapAccountBox *imap = dlg->imapAccount;
    ASSERT_TRUE(imap->chkImapSSL->isChecked());
    ASSERT_EQ(imap->spnImapPort->Value(), 993);
    Click(imap->chkImapSSL);
    EXPECT_EQ(imap->spnImapPort->Value(), 143);
    Click(imap->chkImapSSL);
    EXPECT_EQ(imap->spnImapPort->Value(), 993);
    Click(imap->chkImapSSL);
    Click(dlg->btnOK);
    const LiveSettings next = Reloaded();
    EXPECT_FALSE(next.ImapServer.UseSSL);
    EXPECT_EQ(next.ImapServer.Port, 143);
}

} // namespace
