#include "BareSettingsHost.h"
#include "MailTestServers.h"
#include "KeptScreenshot.h"
#include "ScriptedPrompter.h"
#include "SettingsUiSupport.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "ScopedService.h"
#include "SendmailPlace.h"
#include "settings/ui/ProgramSetupWizardHost.h"
#include <functional>
#include <memory>
#include "MailProgramPlace.h"
#include "mail/MailProgramAccounts.h"
#include "mail/MailAccount.h"
#include "mail/MailStore.h"
#include "mail/ui/MailFolderPickerDialog.h"
#include "platform/TlsTrust.h"
#include "platform/ImapClient.h"
#include "platform/IniFile.h"
#include "platform/AppServices.h"
#include "platform/ProgramServices.h"
#include "records/Profiles.h"
#include "settings/SettingsFile.h"
#include "settings/ui/SettingsControls.h"
#include "settings/SetupWizardRules.h"
#include "settings/ui/SetupWizardDialog.h"
#include "shared/GeneralRoutines.h"
#include "shared/PasswordScrambling.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QAction>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The texts a window shows a reader: its labels (links as their words), the
// captions of its buttons and groups, blanks run together.
QStringList ShownTexts(const QWidget *window)
{
    QStringList texts;
    for (const QLabel *l : window->findChildren<QLabel *>())
        texts << QString(l->text()).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
    for (const QAbstractButton *b : window->findChildren<QAbstractButton *>())
        texts << QString(b->text()).remove(QLatin1Char('&')).simplified();
    for (const QGroupBox *g : window->findChildren<QGroupBox *>())
        texts << g->title().simplified();
    return texts;
}

// The fields a help page lists (the terms of its definition lists), or those
// of the list with the id Section.
QStringList HelpFields(const QString &page, const QString &section = QString())
{
    QFile f(QStringLiteral(VR_TEST_DATA_DIR "/../../resources/help/") + page);
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no page %1)").arg(page)};
    QString html = QString::fromUtf8(f.readAll());
    if (!section.isEmpty()) {
        const QRegularExpression list(QStringLiteral("<dl id=\"%1\">(.*?)</dl>").arg(section),
                                      QRegularExpression::DotMatchesEverythingOption);
        html = list.match(html).captured(1);
        if (html.isEmpty())
            return {QStringLiteral("(no list %1 on %2)").arg(section, page)};
    }
    QStringList fields;
    const QRegularExpression term(QStringLiteral("<dt>(.*?)</dt>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto m = term.globalMatch(html); m.hasNext();)
        fields << m.next().captured(1).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
    return fields;
}

} // namespace

namespace {

// The records, the data module and the mail account, recorded.
class TestWizardHost : public ProgramSetupWizardHost {
public:
    ProfileRecord loaded;
    bool profilesEmpty = true;
    QStringList products{QStringLiteral("Widget"), QStringLiteral("Gadget")};
    QList<ProfileRecord> saved;
    QList<QStringList> imported;
    int databaseSaves = 0;
    QStringList created;
    QStringList topics;

    void LoadDefaultProfile(ProfileRecord &profile) override { profile = loaded; }
    void SaveDefaultProfile(const ProfileRecord &profile) override { saved << profile; }
    bool ProfilesTableEmpty() override { return profilesEmpty; }
    void GetProductNames(QStringList &names) override { names = products; }
    void ImportProductNames(const QStringList &names) override { imported << names; }
    void SaveDatabase() override { ++databaseSaves; }
    QString PersonalizeSignature(const QString &signature, const ProfileRecord &profile, const SmtpAddress &) override
    {
        return signature + QStringLiteral("|") + profile.Sender.Name;
    }
    QList<ImapServerSettings> accounts; // the account of each folder look-up
    // The folder as the account spells it comes back for the name; with
    // realFolders the account is asked.
    bool realFolders = false;
    bool CreateMailFolder(const ImapServerSettings &account, const QString &name, QString &folder) override
    {
        created << name;
        accounts << account;
        if (realFolders)
            return ProgramSetupWizardHost::CreateMailFolder(account, name, folder);
        folder = name.toUpper() == QLatin1String("PENDING") ? QStringLiteral("Pending") : name;
        return true;
    }
    // The prompt of each folder picker opened; with realFolders the picker
    // shows the account's folders.
    QStringList selectPrompts;
    bool SelectMailFolder(const ImapServerSettings &account, const QString &prompt, bool allowInbox,
                          QString &folder) override
    {
        if (realFolders)
            return ProgramSetupWizardHost::SelectMailFolder(account, prompt, allowInbox, folder);
        selectPrompts << prompt;
        return false;
    }
    bool CheckSSLSupportFiles() override { return true; }
    void ShowHelpTopic(QWidget *, const QString &topic) override { topics << topic; }
};

class SetupWizardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Options() = LiveSettings();
        // No local Maildir and no registered mail client: nothing to detect.
        Options().MaildirPath = dir.path() + QStringLiteral("/no-maildir");
        // Either road through the mail software can send (the test that
        // leaves out what a road needs says so).
        Options().ImapServer.Outgoing.Server = QStringLiteral("smtp.example.com");
        folder = dir.path() + QLatin1Char('/');
        useHost = std::make_unique<ScopedService<SetupWizardHost>>(&ProgramServices::setupWizardHost, &host);
        mailInstalled = std::make_unique<ScopedService<MailServices>>(&ProgramServices::mailServices, &mail);
    }
    void TearDown() override
    {
        useHost.reset();
        mailInstalled.reset();
        WriteRegistryString(RegRoot::HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Clients\\Mail"), QString(),
                            QString());
        Options() = LiveSettings();
    }

    std::unique_ptr<SetupWizardDialog> Open(bool firstRun)
    {
        auto dlg = std::make_unique<SetupWizardDialog>();
        dlg->SetFirstRun(firstRun);
        dlg->show();
        return dlg;
    }
    // "Next", or "Finish" on the last page.
    void Next(SetupWizardDialog &dlg) { Click(dlg.btnFinish->isVisible() ? dlg.btnFinish : dlg.btnNext); }
    // The private dovecot's IMAPS account.
    static ImapServerSettings DovecotAccount(const DovecotServer &dovecot)
    {
        ImapServerSettings account;
        account.Server = QStringLiteral("127.0.0.1");
        account.Port = dovecot.ImapsPort();
        account.UserName = dovecot.UserName();
        account.Password = dovecot.Password();
        account.UseSSL = true;
        return account;
    }
    // A repeat run with the mail program's account, whose messages are
    // moved after replying, opened on the e-mail software page; the folders
    // are looked up in the account for real.
    std::unique_ptr<SetupWizardDialog> OpenOnTheMailAccount()
    {
        host.realFolders = true;
        Options().EmailSoftware = 1;
        Options().RetrieveMethod = RetrievalMethod::ImapAccount;
        Options().SendMethod = smMailAccount;
        Options().cmbAfterReplyingAction = QStringLiteral("1");
        host.loaded.Sender = MakeSmtpAddress(QStringLiteral("desk@example.com"), QStringLiteral("Help Desk"));
        auto dlg = Open(false);
        Next(*dlg);
        EXPECT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
        return dlg;
    }
    // The IMAP account typed into the e-mail software page, on Port.
    static void EnterImapAccount(SetupWizardDialog &dlg, const ImapServerSettings &account, quint16 port)
    {
        Type(dlg.imapAccount->edtImapServer, account.Server);
        dlg.imapAccount->spnImapPort->SetValue(port);
        Type(dlg.imapAccount->edtImapUserName, account.UserName);
        Type(dlg.imapAccount->edtImapPassword, account.Password);
        dlg.imapAccount->chkImapSSL->setChecked(true);
    }
    // Act runs on the folder picker the next click opens, once it has read
    // the account's folders; the picker is closed afterwards in any case.
    static void WhenPickerShows(const std::function<void(MailFolderPickerDialog *)> &act)
    {
        QTimer::singleShot(0, [act] {
            auto *picker = qobject_cast<MailFolderPickerDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            const auto closeAnyway = qScopeGuard([picker] {
                if (picker->isVisible())
                    picker->reject();
            });
            picker->tmrLoadFoldersTimer();
            act(picker);
        });
    }
    void Shot(SetupWizardDialog &dlg, const QString &name)
    {
        QApplication::processEvents(); // the pending layout, as the screen would show it
        KeepScreenshot(&dlg, QStringLiteral("wizard_%1").arg(name));
    }
    // The settings as the next run reads them after the main window saved them.
    LiveSettings SavedAndReloaded(QString *iniText = nullptr)
    {
        SettingsRunState state;
        state.SettingsSaveable = true;
        BareSettingsHost h;
        ::SaveEntries(folder, Options(), state, h);
        if (iniText) {
            QFile f(folder + SettingsFileName);
            if (f.open(QIODevice::ReadOnly))
                *iniText = QString::fromUtf8(f.readAll());
        }
        LiveSettings fresh;
        SettingsRunState readState;
        ::LoadEntries(folder, fresh, readState, false, h);
        return fresh;
    }

    QTemporaryDir dir;
    SendmailPlace sendmail{true};
    QString folder;
    // No mail program set up, whatever the machine's home holds.
    MailProgramPlace mailPrograms;
    TestWizardHost host;
    std::unique_ptr<ScopedService<SetupWizardHost>> useHost;
    StrictMail mail;
    std::unique_ptr<ScopedService<MailServices>> mailInstalled;
    ScriptedPrompter prompter;
    TestAppServices services{dir.path()};
};

TEST_F(SetupWizardTest, PageSequenceAndSteps)
{
    struct Case {
        bool firstRun;
        int retrieve, send;
        QString sequence;
    };
    for (const Case &c : {Case{true, StoredRetrievalMethod(RetrievalMethod::ImapAccount), smSMTP, QStringLiteral("012346789A")},
                          Case{false, StoredRetrievalMethod(RetrievalMethod::ImapAccount), smSMTP, QStringLiteral("12346789A")},
                          Case{false, StoredRetrievalMethod(RetrievalMethod::Pop3), smLocalMailProgram, QStringLiteral("1235689A")},
                          Case{false, StoredRetrievalMethod(RetrievalMethod::LocalMaildir), smLocalMailProgram, QStringLiteral("123B689A")},
                          Case{true, StoredRetrievalMethod(RetrievalMethod::NotSpecified), smNotSpecified, QStringLiteral("0123689A")}})
        EXPECT_EQ(SetupWizardPageSequence(c.firstRun, c.retrieve, c.send), c.sequence);

    const QString s = QStringLiteral("1235689A");
    struct Move {
        int page, step, next;
    };
    for (const Move &m : {Move{1, -1, -1}, Move{10, 1, 99}, Move{3, 1, 5}, Move{5, -1, 3}, Move{9, 1, 10},
                          Move{4, 1, 2}}) // a page left out counts as the first
        EXPECT_EQ(SetupWizardNextPageIndex(s, m.page, m.step), m.next) << m.page << " " << m.step;
}

// The pages of a run, and so the number of steps, follow from the choices
// alone: the e-mail software and what the retrieval and sending pages show,
// as Next will set them on entering those pages.
TEST_F(SetupWizardTest, PagesFollowFromTheChoicesAlone)
{
    using R = SetupWizardRoad;
    struct Case {
        const char *road;
        bool firstRun;
        int software;
        R retrieve, send;
        bool sendPageEntered;
        QString pages;
        int retrieveNowhereSoftware = 0;   // the software of settings stored to only send
    };
    const Case cases[] = {
        {"IMAP, through the account", false, 1, R::Software, R::Software, false, QStringLiteral("1234689A")},
        {"IMAP, SMTP", true, 1, R::Software, R::Server, false, QStringLiteral("012346789A")},
        {"IMAP, None gives way to the account", false, 1, R::Software, R::None, false, QStringLiteral("1234689A")},
        {"IMAP account stored to only send: nothing retrieved", false, 1, R::None, R::Software, false,
         QStringLiteral("123689A"), 1},
        {"IMAP, a Nowhere the page does not show gives way to the account", false, 1, R::None, R::Software, false,
         QStringLiteral("1234689A")},
        {"Maildir, a Nowhere the page does not show gives way to the Maildir", false, 5, R::None, R::Software, false,
         QStringLiteral("123B689A")},
        {"Maildir over an IMAP account stored to only send", false, 5, R::None, R::Software, false,
         QStringLiteral("123B689A"), 1},
        {"Maildir stored to only send", false, 5, R::None, R::Software, false, QStringLiteral("123689A"), 5},
        {"no software, Nowhere over any stored account", false, 0, R::None, R::None, false, QStringLiteral("123689A"), 1},
        {"Maildir, sendmail", false, 5, R::Software, R::Software, false, QStringLiteral("123B689A")},
        {"Maildir, SMTP", true, 5, R::Software, R::Server, false, QStringLiteral("0123B6789A")},
        {"Maildir, None gives way to sendmail", true, 5, R::Software, R::None, false, QStringLiteral("0123B689A")},
        {"POP3 beside the local mail program", false, 5, R::Server, R::Software, false, QStringLiteral("1235689A")},
        {"POP3 without software: SMTP proposed on a first run", true, 0, R::Server, R::None, false,
         QStringLiteral("012356789A")},
        {"... and not again once the sending page was shown", true, 0, R::Server, R::None, true,
         QStringLiteral("01235689A")},
        {"... nor on a repeat run", false, 0, R::Server, R::None, false, QStringLiteral("1235689A")},
        {"no software: its choices give way to POP3 and SMTP", false, 0, R::Software, R::Software, false,
         QStringLiteral("12356789A")},
        {"nothing yet", true, 0, R::None, R::None, false, QStringLiteral("0123689A")},
    };
    for (const Case &c : cases) {
        SetupWizardChoices choices;
        choices.FirstRun = c.firstRun;
        choices.EmailSoftware = c.software;
        choices.Retrieve = c.retrieve;
        choices.Send = c.send;
        choices.SendPageEntered = c.sendPageEntered;
        choices.RetrieveNowhereSoftware = c.retrieveNowhereSoftware;
        EXPECT_EQ(SetupWizardPageSequence(choices), c.pages) << c.road;
    }
}

// A folder box may not name the folder messages are retrieved from: an
// unset retrieval folder is the Inbox, and the account's Inbox has that name
// in any case; other folder names are compared exactly, as the account does.
TEST_F(SetupWizardTest, FolderBoxAgainstTheRetrievalFolder)
{
    struct Case {
        QString box, retrieval;
        bool same;
    };
    for (const Case &c : {Case{QStringLiteral("Inbox"), QString(), true}, Case{QStringLiteral("inbox"), QString(), true},
                          Case{QStringLiteral("INBOX"), QStringLiteral("Inbox"), true},
                          Case{QStringLiteral("Archive"), QString(), false},
                          Case{QStringLiteral("Orders"), QStringLiteral("Orders"), true},
                          Case{QStringLiteral("orders"), QStringLiteral("Orders"), false},
                          Case{QStringLiteral("Inbox"), QStringLiteral("Orders"), false}})
        EXPECT_EQ(SetupWizardIsRetrievalFolder(c.box, c.retrieval), c.same)
            << c.box.toStdString() << " / " << c.retrieval.toStdString();
}

TEST_F(SetupWizardTest, SalutationAndSignatureTexts)
{
    struct Salutation {
        int known, unknown;
        QString expected;
    };
    for (const Salutation &c : {
             Salutation{3, 3,
                        QStringLiteral("%CONDITION:MESSAGE_SENDER_LAST_NAME<>NOTHING%Dear Mr/Ms "
                                       "%MESSAGE_SENDER_LAST_NAME%%CONDITION:ELSE%Dear Customer%CONDITION:END%")},
             Salutation{1, 0,
                        QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Hi %MESSAGE_SENDER_FIRST_NAME%"
                                       "%CONDITION:ELSE%%CONDITION:END%")},
             Salutation{0, 2,
                        QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%%CONDITION:ELSE%Dear "
                                       "Sir/Madam%CONDITION:END%")},
             Salutation{0, 0, QString()},
         })
        EXPECT_EQ(SetupWizardSalutation(c.known, c.unknown, false, QStringLiteral("kept")), c.expected)
            << c.known << " " << c.unknown;
    EXPECT_EQ(SetupWizardSalutation(4, 1, true, QStringLiteral("Hello %X%")), QStringLiteral("Hello %X%"));

    // A salutation found at load shows as "Custom" in both boxes: changing
    // one box keeps the other box's part of it as it was.
    const QString stored = QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Hi "
                                          "%MESSAGE_SENDER_FIRST_NAME%%CONDITION:ELSE%Hi%CONDITION:END%");
    struct Kept {
        int known, unknown;
        QString expected;
    };
    for (const Kept &c : {
             Kept{4, 4, stored},
             Kept{2, 4,
                  QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Dear %MESSAGE_SENDER_FIRST_NAME%"
                                 "%CONDITION:ELSE%Hi%CONDITION:END%")},
             Kept{4, 3,
                  QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Hi %MESSAGE_SENDER_FIRST_NAME%"
                                 "%CONDITION:ELSE%Dear Customer%CONDITION:END%")},
             Kept{3, 4,
                  QStringLiteral("%CONDITION:MESSAGE_SENDER_LAST_NAME<>NOTHING%Dear Mr/Ms "
                                 "%MESSAGE_SENDER_LAST_NAME%%CONDITION:ELSE%Hi%CONDITION:END%")},
             Kept{0, 4,
                  QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%%CONDITION:ELSE%Hi%CONDITION:END%")},
         })
        EXPECT_EQ(SetupWizardSalutation(c.known, c.unknown, c.known == 4, stored), c.expected)
            << c.known << " " << c.unknown;
    // A salutation of another form cannot be taken apart: it stays whole
    // while its box says "Custom", and gives way when both boxes change.
    const QString other = QStringLiteral("Hello %MESSAGE_SENDER_FIRST_NAME%");
    EXPECT_EQ(SetupWizardSalutation(4, 1, true, other), other);
    EXPECT_EQ(SetupWizardSalutation(2, 4, false, other),
              QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Dear %MESSAGE_SENDER_FIRST_NAME%"
                             "%CONDITION:ELSE%%CONDITION:END%"));

    struct Signature {
        int details;
        QString signOff, expected;
    };
    for (const Signature &c : {
             Signature{3, QStringLiteral("Regards"),
                       QStringLiteral("Regards\r\n\r\n%PROFILE_FULL_NAME%\r\n%PROFILE_EMAIL%")},
             Signature{1, QString(), QStringLiteral("%PROFILE_FIRST_NAME%")},
             Signature{0, QString(), QString()},
             Signature{5, QStringLiteral("Thanks"),
                       QStringLiteral("Thanks\r\n\r\n%PROFILE_FULL_NAME%\r\n%CONDITION:PROFILE_COMPANY<>NOTHING%"
                                      "%PROFILE_COMPANY%\r\n%CONDITION:END%%PROFILE_EMAIL%"
                                      "%CONDITION:PROFILE_WEB_SITE<>NOTHING%\r\n%PROFILE_WEB_SITE%%CONDITION:END%")},
             Signature{6, QStringLiteral("Regards"), QStringLiteral("kept signature")},
         })
        EXPECT_EQ(SetupWizardSignature(c.details, c.signOff, QStringLiteral("kept signature")), c.expected)
            << c.details;
}

// Each signature choice filled for a profile whose company and web site are
// each given or left empty: a line for each detail that is there, and no
// empty line but the one under the sign-off. A first run's default profile
// gets the "Full Details" signature.
TEST_F(SetupWizardTest, EachSignatureChoiceLeavesNoEmptyLine)
{
    EXPECT_EQ(SetupWizardSignature(5, QStringLiteral("Regards"), QString()), DefaultProfileSignature);
    ProgramSetupWizardHost real;
    const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("carol@example.test"), QStringLiteral("Carol Jones"));
    const QString company = QStringLiteral("Orchid Supplies Ltd");
    const QString site = QStringLiteral("https://www.orchid.test/shop");
    struct Choice {
        int details;
        QStringList lines; // with every detail given
    };
    const Choice choices[] = {
        {1, {"Regards", "", "Carol"}},
        {2, {"Regards", "", "Carol Jones"}},
        {3, {"Regards", "", "Carol Jones", "carol@example.test"}},
        {4, {"Regards", "", "Carol Jones", company, "www.orchid.test/shop"}},
        {5, {"Regards", "", "Carol Jones", company, "carol@example.test", "www.orchid.test/shop"}},
    };
    for (const Choice &c : choices) {
        for (const bool withCompany : {true, false}) {
            for (const bool withSite : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.details << (withCompany ? " company" : " no company")
                                                << (withSite ? " web site" : " no web site"));
                ProfileRecord profile;
                SetProfileRecord(sender, withCompany ? company : QString(), withSite ? site : QString(),
                                 SetupWizardSignature(c.details, QStringLiteral("Regards"), QString()), QString(),
                                 false, profile);
                QStringList expected = c.lines;
                if (!withCompany)
                    expected.removeAll(company);
                if (!withSite)
                    expected.removeAll(QStringLiteral("www.orchid.test/shop"));
                EXPECT_EQ(real.PersonalizeSignature(profile.Signature, profile, sender).split(QStringLiteral("\r\n")),
                          expected);
            }
        }
    }
}

// The sign-off box and the preview agree on the first run and on a repeat
// run: the preview begins with what the box shows; under "Custom" (a
// signature found at load, used as it stands) the greyed box shows no
// sign-off, and its text comes back with another entry.
TEST_F(SetupWizardTest, TheSignOffBoxAgreesWithThePreview)
{
    Options().EmailSoftware = 0;
    Options().RetrieveMethod = RetrievalMethod::NotSpecified;
    Options().SendMethod = smNotSpecified;
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Example"));
    const auto preview = [](SetupWizardDialog &dlg) {
        return dlg.memSignaturePreview->toPlainText().remove(QLatin1Char('\r'));
    };
    const auto expectBox = [&preview](SetupWizardDialog &dlg, const QString &signOff, bool enabled,
                                      const QString &expected) {
        EXPECT_EQ(dlg.cmbSignatureSignOff->currentText(), signOff);
        EXPECT_EQ(dlg.cmbSignatureSignOff->isEnabled(), enabled);
        EXPECT_EQ(preview(dlg), QString(expected).remove(QLatin1Char('\r')));
    };
    const QString custom = QStringLiteral("Kind regards\r\nThe Desk");
    const struct {
        bool firstRun;
        QString loaded;
        const char *details;
        QString signOff;
    } runs[] = {
        {true, QString(), "Full Details", QStringLiteral("Regards")},
        {false, custom, "Custom", QString()},
        {true, custom, "Custom", QString()},
    };
    for (const auto &run : runs) {
        SCOPED_TRACE(testing::Message() << (run.firstRun ? "first run" : "repeat run") << ", " << run.details);
        host.loaded.Signature = run.loaded;
        auto dlg = Open(run.firstRun);
        for (int i = 0; i < 12 && dlg->ActivePage() != int(swpSignature); ++i)
            Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpSignature));
        EXPECT_EQ(dlg->cmbSignatureDetails->currentText(), QLatin1String(run.details));
        expectBox(*dlg, run.signOff, run.loaded.isEmpty(), dlg->GetSignature() + QStringLiteral("|Ann Example"));
        EXPECT_EQ(dlg->GetSignature(), run.loaded.isEmpty() ? DefaultProfileSignature : run.loaded);
        Shot(*dlg, QStringLiteral("8_signature_%1").arg(run.loaded.isEmpty() ? QLatin1String("new")
                                                                             : QLatin1String("custom")));
        if (run.loaded.isEmpty())
            continue;
        // Another entry: the box's sign-off comes back, ahead of the details.
        dlg->cmbSignatureDetails->setCurrentIndex(2);
        expectBox(*dlg, QStringLiteral("Regards"), true,
                  QStringLiteral("Regards\r\n\r\n%PROFILE_FULL_NAME%|Ann Example"));
        dlg->cmbSignatureSignOff->setCurrentText(QStringLiteral("Thanks"));
        // Back to the signature found at load, as it stands.
        dlg->cmbSignatureDetails->setCurrentIndex(6);
        expectBox(*dlg, QString(), false, custom + QStringLiteral("|Ann Example"));
        dlg->cmbSignatureDetails->setCurrentIndex(1);
        expectBox(*dlg, QStringLiteral("Thanks"), true,
                  QStringLiteral("Thanks\r\n\r\n%PROFILE_FIRST_NAME%|Ann Example"));
        dlg->reject();
    }
}

TEST_F(SetupWizardTest, MailSoftwareDetection)
{
    const QString key = QStringLiteral("Software\\Clients\\Mail");
    struct Case {
        QString client;
        bool imapAccount, maildir;
        int expected;
    };
    const QString maildir = dir.path() + QStringLiteral("/Maildir");
    for (const Case &c : {Case{QStringLiteral("Microsoft Outlook"), false, false, 1},
                          Case{QStringLiteral("Outlook Express"), false, false, 5},
                          Case{QStringLiteral("Thunderbird"), true, true, 5},
                          Case{QString(), true, true, 1}, Case{QString(), false, true, 5},
                          Case{QString(), false, false, 0}}) {
        WriteRegistryString(RegRoot::HKEY_LOCAL_MACHINE, key, QString(), c.client);
        Options().ImapServer.Server = c.imapAccount ? QStringLiteral("127.0.0.1") : QString();
        QDir(maildir).removeRecursively();
        if (c.maildir)
            QDir().mkpath(maildir + QStringLiteral("/cur"));
        Options().MaildirPath = maildir;
        EXPECT_EQ(DetectEmailSoftware(), c.expected) << c.client.toStdString() << c.imapAccount << c.maildir;
    }
}

// A new user: no mail software, mail from a POP server, replies through an
// SMTP server. Every page is walked, looked at, and walked back.
TEST_F(SetupWizardTest, FirstRunWithPopAndSmtpWritesEverySetting)
{
    auto dlg = Open(true);
    EXPECT_EQ(dlg->ActivePage(), int(swpWelcome));
    // Without mail software, messages will come from a POP server, and
    // replies go through SMTP: their pages count from the start.
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vandor Relay Setup Wizard (Step 1 of 10)"));
    EXPECT_EQ(dlg->lblHeading->text(), QStringLiteral("Vandor Relay Configuration Wizard"));
    EXPECT_FALSE(dlg->btnPrevious->isEnabled());
    EXPECT_EQ(dlg->edtWebSite->text(), QStringLiteral("http://"));
    Shot(*dlg, QStringLiteral("0_welcome"));
    Next(*dlg);

    // Details: both refusals, then the page passes.
    EXPECT_EQ(dlg->ActivePage(), int(swpUserDetails));
    Next(*dlg);
    EXPECT_EQ(prompter.messages().value(0), QStringLiteral("You have not specified your reply address"));
    Type(dlg->edtEmail, QStringLiteral("ann@example.com"));
    Next(*dlg);
    EXPECT_EQ(prompter.messages().value(1), QStringLiteral("You have not specified your full name for this profile"));
    EXPECT_EQ(dlg->ActivePage(), int(swpUserDetails));
    Type(dlg->edtFullName, QStringLiteral("Ann Example"));
    Type(dlg->edtCompany, QStringLiteral("Example Ltd"));
    Shot(*dlg, QStringLiteral("1_details"));
    Next(*dlg);

    // Nothing was detected: no mail software.
    EXPECT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
    EXPECT_TRUE(dlg->rdbNoSoftware->isChecked());
    EXPECT_FALSE(dlg->imapAccount->edtImapServer->isEnabled());
    Shot(*dlg, QStringLiteral("2_software"));
    Next(*dlg);

    // Without mail software the software choice gives way to POP, which adds
    // the POP page; going back and forth keeps it.
    EXPECT_EQ(dlg->ActivePage(), int(swpRetrieveEmail));
    EXPECT_FALSE(dlg->rdbRetrieveSoftware->isEnabled());
    EXPECT_FALSE(dlg->lblRetrieveSoftware->isEnabled()) << "the explanation is greyed with its choice";
    EXPECT_TRUE(dlg->rdbRetrievePOP->isChecked());
    EXPECT_FALSE(dlg->rdbRetrieveNowhere->isHidden());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vandor Relay Setup Wizard (Step 4 of 10)"));
    // The keyboard is on the first choice left, not on the buttons below.
    EXPECT_EQ(dlg->focusWidget(), dlg->rdbRetrievePOP);
    Shot(*dlg, QStringLiteral("3_retrieve"));
    Click(dlg->btnPrevious);
    EXPECT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
    Next(*dlg);
    Next(*dlg);
    EXPECT_EQ(dlg->ActivePage(), int(swpPopServer));
    EXPECT_EQ(dlg->lblHeading->text(), QStringLiteral("POP Server Settings"));
    EXPECT_EQ(dlg->spnPOPPort->Value(), 110);
    EXPECT_TRUE(dlg->lnkOutlookPOP->isHidden()) << "no mail program account to copy from";
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vandor Relay Setup Wizard (Step 5 of 10)"));
    // Typing the server is no choice of pages.
    Type(dlg->edtPOPServer, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vandor Relay Setup Wizard (Step 5 of 10)"));
    dlg->spnPOPPort->SetValue(1110);
    Type(dlg->edtPOPUserName, QStringLiteral("ann"));
    Type(dlg->edtPOPPassword, QStringLiteral("pop-Secret1"));
    Shot(*dlg, QStringLiteral("5_pop"));
    Next(*dlg);

    // Messages come from a mail server: sending through SMTP is proposed.
    EXPECT_EQ(dlg->ActivePage(), int(swpSendEmail));
    EXPECT_TRUE(dlg->rdbSendSMTP->isChecked());
    EXPECT_FALSE(dlg->rdbSendSoftware->isEnabled());
    EXPECT_EQ(dlg->focusWidget(), dlg->rdbSendSMTP);
    EXPECT_FALSE(dlg->lblSendSoftware->isEnabled()) << "the explanation is greyed with its choice";
    Shot(*dlg, QStringLiteral("6_send"));
    // Once: the user's own choice stays when the page is entered again.
    Click(dlg->rdbSendNone);
    Click(dlg->btnPrevious);
    Next(*dlg);
    EXPECT_TRUE(dlg->rdbSendNone->isChecked());
    Click(dlg->rdbSendSMTP);
    Next(*dlg);

    EXPECT_EQ(dlg->ActivePage(), int(swpSmtpServer));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vandor Relay Setup Wizard (Step 7 of 10)"));
    EXPECT_FALSE(dlg->edtSMTPUserName->isEnabled());
    prompter.clear();
    Next(*dlg);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified your SMTP server.")});
    Type(dlg->edtSMTPServer, QStringLiteral("smtp.example.com"));
    dlg->spnSMTPPort->SetValue(587);
    Click(dlg->chkSMTPAuthentication);
    Type(dlg->edtSMTPUserName, QStringLiteral("ann"));
    prompter.answer(mrNo);
    Next(*dlg);
    EXPECT_EQ(dlg->ActivePage(), int(swpSmtpServer)) << "no password, not confirmed";
    Q_EMIT dlg->lnkSMTP->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(host.topics, QStringList{QStringLiteral("index64.htm")});
    Shot(*dlg, QStringLiteral("7_smtp"));
    prompter.answer(mrYes);
    Next(*dlg);

    // No salutation and no profile yet: "Hi" greetings and full details.
    EXPECT_EQ(dlg->ActivePage(), int(swpSignature));
    EXPECT_EQ(dlg->cmbNameSalutation->currentText(), QStringLiteral("Hi First_Name"));
    EXPECT_EQ(dlg->cmbNameSalutation->count(), 4) << "no Custom entry without a stored salutation";
    EXPECT_EQ(dlg->cmbSignatureDetails->currentText(), QStringLiteral("Full Details"));
    EXPECT_TRUE(dlg->memSignaturePreview->toPlainText().startsWith(QStringLiteral("Regards")));
    EXPECT_TRUE(dlg->memSignaturePreview->toPlainText().endsWith(QStringLiteral("|Ann Example")));
    dlg->cmbNameSalutation->setCurrentIndex(3);
    dlg->cmbNoNameSalutation->setCurrentIndex(3);
    dlg->cmbSignatureDetails->setCurrentIndex(0);
    EXPECT_EQ(dlg->cmbSignatureSignOff->currentText(), QString()) << "None clears the sign-off";
    dlg->cmbSignatureDetails->setCurrentIndex(3);
    dlg->cmbSignatureSignOff->setCurrentText(QStringLiteral("Regards"));
    Shot(*dlg, QStringLiteral("8_signature"));
    Next(*dlg);

    EXPECT_EQ(dlg->ActivePage(), int(swpProducts));
    EXPECT_EQ(dlg->memProducts->toPlainText(), QStringLiteral("Gadget")) << "the sample product is left out";
    EXPECT_FALSE(dlg->memProducts->isEnabled());
    Click(dlg->chkGuessProducts);
    dlg->memProducts->setPlainText(QStringLiteral("Gadget\n\nGizmo\n"));
    Shot(*dlg, QStringLiteral("9_products"));
    Next(*dlg);

    EXPECT_EQ(dlg->ActivePage(), int(swpQTImport));
    EXPECT_TRUE(dlg->btnFinish->isVisible());
    EXPECT_FALSE(dlg->btnNext->isVisible());
    EXPECT_TRUE(dlg->rdbImportQTNothing->isChecked());
    Shot(*dlg, QStringLiteral("A_import"));

    // All the way back: every entered value is still there.
    for (int i = 0; i < 20 && dlg->btnPrevious->isEnabled(); ++i)
        Click(dlg->btnPrevious);
    EXPECT_EQ(dlg->ActivePage(), int(swpWelcome));
    EXPECT_EQ(dlg->edtEmail->text(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(dlg->edtPOPServer->text(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(dlg->rdbSendSMTP->isChecked());
    EXPECT_TRUE(host.saved.isEmpty()) << "nothing is written before Finish";
    EXPECT_EQ(Options().RetrieveMethod, RetrievalMethod::NeverSet);
    prompter.answer(mrYes); // the SMTP password question again
    for (int i = 0; i < 20 && dlg->isVisible(); ++i)
        Next(*dlg);
    ASSERT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), int(mrOK));
    EXPECT_EQ(host.databaseSaves, 1);

    const LiveSettings &o = Options();
    EXPECT_EQ(o.EmailSoftware, 0);
    EXPECT_EQ(o.RetrieveMethod, RetrievalMethod::Pop3);
    EXPECT_EQ(o.MessageRetrievalFolder, QStringLiteral("Inbox"));
    EXPECT_EQ(o.SendMethod, int(smSMTP));
    EXPECT_EQ(o.lbxIgnoredAddresses, QStringList{QStringLiteral("ann@example.com")});
    EXPECT_EQ(o.cmbAfterReplyingAction, QString()) << "the POP road asks nothing about originals: the Options' "
                                                     "choice stays";
    EXPECT_EQ(o.PendingMessageFolder, QString());
    EXPECT_TRUE(o.chkGuessProducts);
    ASSERT_EQ(host.imported.size(), 1);
    EXPECT_EQ(host.imported.first(), (QStringList{QStringLiteral("Gadget"), QStringLiteral("Gizmo")}));
    ASSERT_EQ(host.saved.size(), 1);
    EXPECT_EQ(host.saved.first().Sender.Address, QStringLiteral("ann@example.com"));
    EXPECT_EQ(host.saved.first().Sender.Name, QStringLiteral("Ann Example"));
    EXPECT_EQ(host.saved.first().Company, QStringLiteral("Example Ltd"));
    EXPECT_EQ(host.saved.first().Signature, QStringLiteral("Regards\r\n\r\n%PROFILE_FULL_NAME%\r\n%PROFILE_EMAIL%"));

    // What the main window then stores and the next run reads.
    QString ini;
    const LiveSettings next = SavedAndReloaded(&ini);
    EXPECT_EQ(next.EmailSoftware, 0);
    EXPECT_EQ(next.RetrieveMethod, RetrievalMethod::Pop3);
    EXPECT_EQ(next.SendMethod, int(smSMTP));
    EXPECT_EQ(next.PopServer.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(next.PopServer.Port, 1110);
    EXPECT_EQ(next.PopServer.UserName, QStringLiteral("ann"));
    EXPECT_EQ(next.PopServer.Password, QStringLiteral("pop-Secret1"));
    EXPECT_EQ(next.SmtpServer.Server, QStringLiteral("smtp.example.com"));
    EXPECT_EQ(next.SmtpServer.Port, 587);
    EXPECT_TRUE(next.SmtpServer.UseAuth);
    EXPECT_EQ(next.SmtpServer.UserName, QStringLiteral("ann"));
    EXPECT_EQ(next.GetSalutation(),
              QStringLiteral("%CONDITION:MESSAGE_SENDER_LAST_NAME<>NOTHING%Dear Mr/Ms %MESSAGE_SENDER_LAST_NAME%"
                             "%CONDITION:ELSE%Dear Customer%CONDITION:END%"));
    EXPECT_TRUE(next.chkGuessProducts);
    EXPECT_FALSE(ini.contains(QStringLiteral("pop-Secret1")));
    EXPECT_TRUE(ini.contains(EncryptPassword(QStringLiteral("pop-Secret1"))));
}

// Started again from the Options dialog, the wizard shows how messages are
// retrieved and sent now, even where the stored software choice is older
// than the Options dialog's changes.
TEST_F(SetupWizardTest, RepeatRunShowsTheCurrentRoads)
{
    struct Case {
        const char *name;
        int storedSoftware;
        RetrievalMethod retrieve;
        int send;
        QRadioButton *SetupWizardDialog::*software;
        QRadioButton *SetupWizardDialog::*retrieval;
        QRadioButton *SetupWizardDialog::*sending;
    } cases[] = {
        {"IMAP set up in Options after a first run with none", 0, RetrievalMethod::ImapAccount, smMailAccount, &SetupWizardDialog::rdbOutlook,
         &SetupWizardDialog::rdbRetrieveSoftware, &SetupWizardDialog::rdbSendSoftware},
        {"IMAP retrieval, SMTP sending", 0, RetrievalMethod::ImapAccount, smSMTP, &SetupWizardDialog::rdbOutlook,
         &SetupWizardDialog::rdbRetrieveSoftware, &SetupWizardDialog::rdbSendSMTP},
        {"the local mail program", -1, RetrievalMethod::LocalMaildir, smLocalMailProgram, &SetupWizardDialog::rdbOtherSoftware,
         &SetupWizardDialog::rdbRetrieveSoftware, &SetupWizardDialog::rdbSendSoftware},
        {"POP and SMTP keep the stored choice", 0, RetrievalMethod::Pop3, smSMTP, &SetupWizardDialog::rdbNoSoftware,
         &SetupWizardDialog::rdbRetrievePOP, &SetupWizardDialog::rdbSendSMTP},
        {"nothing set up keeps None", 0, RetrievalMethod::NotSpecified, smNotSpecified, &SetupWizardDialog::rdbNoSoftware,
         &SetupWizardDialog::rdbRetrieveNowhere, &SetupWizardDialog::rdbSendNone},
    };
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("desk@example.com"), QStringLiteral("Help Desk"));
    host.profilesEmpty = false;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LiveSettings &o = Options();
        o.EmailSoftware = c.storedSoftware;
        o.RetrieveMethod = c.retrieve;
        o.SendMethod = c.send;
        o.ImapServer.Server = QStringLiteral("127.0.0.1");
        o.PopServer.Server = QStringLiteral("127.0.0.1");
        o.SmtpServer.Server = QStringLiteral("127.0.0.1");
        o.edtARAMoveProcessed = QStringLiteral("Archive");
        auto dlg = Open(false);
        Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
        EXPECT_TRUE(((*dlg).*c.software)->isChecked());
        Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpRetrieveEmail));
        EXPECT_TRUE(((*dlg).*c.retrieval)->isChecked());
        for (int i = 0; i < 3 && dlg->ActivePage() != int(swpSendEmail); ++i)
            Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpSendEmail));
        EXPECT_TRUE(((*dlg).*c.sending)->isChecked());
        if (c.retrieve == RetrievalMethod::ImapAccount && c.send == smMailAccount)
            Shot(*dlg, QStringLiteral("6_send_imap_repeat"));
        Click(dlg->btnCancel);
        Options() = LiveSettings();
        Options().MaildirPath = dir.path() + QStringLiteral("/no-maildir");
    }
}

// Options can retrieve from the local Maildir while sending through the
// mail account, which the wizard's pages cannot show (they show the mail
// account's road). A repeat run that only goes on keeps both methods and
// what becomes of originals; one that changes the road takes the pages'.
TEST_F(SetupWizardTest, ARepeatRunKeepsAMixOfRoadsThePagesCannotShow)
{
    for (const bool changeRoad : {false, true}) {
        SCOPED_TRACE(changeRoad ? "the road changed" : "only going on");
        LiveSettings &o = Options();
        o.EmailSoftware = 1;
        o.RetrieveMethod = RetrievalMethod::LocalMaildir;
        o.MaildirPath = dir.path();
        o.SendMethod = smMailAccount;
        o.ImapServer.Server = QStringLiteral("127.0.0.1");
        o.ImapServer.UserName = QStringLiteral("desk");
        o.ImapServer.Password = QStringLiteral("pw");
        o.ImapServer.Outgoing.Server = QStringLiteral("127.0.0.1");
        o.SetAfterReplyingAction(omaDelete);
        host.loaded.Sender = MakeSmtpAddress(QStringLiteral("desk@example.com"), QStringLiteral("Help Desk"));
        host.profilesEmpty = false;
        auto dlg = Open(false);
        Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
        if (changeRoad)
            Click(dlg->rdbNoSoftware);
        for (int i = 0; i < 14 && dlg->isVisible(); ++i) {
            for (int answer = 0; answer < 3; ++answer)
                prompter.answer(mrYes);
            if (dlg->ActivePage() == int(swpSmtpServer) && dlg->edtSMTPServer->text().isEmpty())
                Type(dlg->edtSMTPServer, QStringLiteral("smtp.example.com"));
            if (dlg->ActivePage() == int(swpPopServer) && dlg->edtPOPServer->text().isEmpty())
                Type(dlg->edtPOPServer, QStringLiteral("pop.example.com"));
            Next(*dlg);
        }
        ASSERT_FALSE(dlg->isVisible()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        if (changeRoad) {
            EXPECT_NE(Options().RetrieveMethod, RetrievalMethod::LocalMaildir);
            EXPECT_NE(Options().SendMethod, int(smMailAccount));
        } else {
            EXPECT_EQ(Options().RetrieveMethod, RetrievalMethod::LocalMaildir);
            EXPECT_EQ(Options().SendMethod, int(smMailAccount));
            EXPECT_EQ(Options().GetAfterReplyingAction(), omaDelete);
        }
        Options() = LiveSettings();
        Options().MaildirPath = dir.path() + QStringLiteral("/no-maildir");
        prompter.clear();
    }
}

// A user of the mail program's IMAP account, at a repeat run: the folder
// page, the account's folders, and the salutation and signature kept.
TEST_F(SetupWizardTest, RepeatRunWithTheMailProgramsAccount)
{
    LiveSettings &o = Options();
    o.EmailSoftware = 1;
    o.RetrieveMethod = RetrievalMethod::ImapAccount;
    o.SendMethod = smMailAccount;
    o.MessageRetrievalFolder = QStringLiteral("INBOX");
    o.SetSalutation(QStringLiteral("Hello there"));
    o.cmbAfterReplyingAction = QStringLiteral("4");
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("desk@example.com"), QStringLiteral("Help Desk"));
    host.loaded.Signature = QStringLiteral("Cheers");
    host.profilesEmpty = false;

    auto dlg = Open(false);
    EXPECT_EQ(dlg->ActivePage(), int(swpUserDetails));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vandor Relay Setup Wizard (Step 1 of 8)"));
    EXPECT_EQ(dlg->edtEmail->text(), QStringLiteral("desk@example.com"));
    Next(*dlg);

    EXPECT_TRUE(dlg->rdbOutlook->isChecked());
    EXPECT_TRUE(dlg->imapAccount->edtImapServer->isEnabled());
    Type(dlg->imapAccount->edtImapServer, QStringLiteral("127.0.0.1"));
    dlg->imapAccount->spnImapPort->SetValue(1143);
    Type(dlg->imapAccount->edtImapUserName, QStringLiteral("desk"));
    Type(dlg->imapAccount->edtImapPassword, QStringLiteral("imap-Secret2"));
    Click(dlg->imapAccount->chkImapSSL); // off
    Click(dlg->imapAccount->chkImapStartTLS);
    Shot(*dlg, QStringLiteral("2_software_imap"));
    Next(*dlg);

    EXPECT_EQ(dlg->rdbRetrieveSoftware->text(), QStringLiteral("From my Mail Account (IMAP)"));
    EXPECT_TRUE(dlg->rdbRetrieveSoftware->isChecked());
    EXPECT_TRUE(dlg->rdbRetrieveNowhere->isHidden());
    Next(*dlg);

    EXPECT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));
    EXPECT_FALSE(dlg->chkARAOther->isHidden());
    EXPECT_TRUE(dlg->chkARAOther->isChecked());
    EXPECT_FALSE(dlg->edtARAMoveProcessed->isEnabled());
    Click(dlg->chkARAOther);
    EXPECT_EQ(dlg->edtARAMoveProcessed->text(), QStringLiteral("Archive"));
    EXPECT_FALSE(dlg->edtMovePending->isEnabled());
    Click(dlg->chkMovePending);
    Type(dlg->edtMovePending, QStringLiteral("INBOX"));
    Shot(*dlg, QStringLiteral("4_folders"));
    Next(*dlg);
    EXPECT_EQ(prompter.messages().value(0),
              QStringLiteral("The folder that you have specified for moving pending messages is the same as your "
                             "retrieval (Inbox) folder.  Choose a different folder"));
    EXPECT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));
    EXPECT_TRUE(host.created.isEmpty()) << "a refused page makes no folder";
    Type(dlg->edtMovePending, QStringLiteral("pending"));
    Next(*dlg);
    EXPECT_EQ(host.created, (QStringList{QStringLiteral("Archive"), QStringLiteral("pending")}));
    EXPECT_EQ(dlg->edtMovePending->text(), QStringLiteral("Pending")) << "the box shows the account's spelling";
    // The folders are looked up in the account as the wizard shows it; the
    // stored account changes only at Finish.
    ASSERT_EQ(host.accounts.size(), 2);
    EXPECT_EQ(host.accounts.first().Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(host.accounts.first().Port, 1143);
    EXPECT_EQ(host.accounts.first().UserName, QStringLiteral("desk"));
    EXPECT_EQ(host.accounts.first().Password, QStringLiteral("imap-Secret2"));
    EXPECT_TRUE(o.ImapServer.Server.isEmpty());

    EXPECT_EQ(dlg->ActivePage(), int(swpSendEmail));
    EXPECT_EQ(dlg->rdbSendSoftware->text(), QStringLiteral("Via my Mail Account (IMAP)"));
    EXPECT_TRUE(dlg->rdbSendSoftware->isChecked());
    Next(*dlg);

    EXPECT_EQ(dlg->ActivePage(), int(swpSignature));
    EXPECT_EQ(dlg->cmbNameSalutation->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(dlg->cmbNoNameSalutation->currentText(), QStringLiteral("Custom"));
    EXPECT_EQ(dlg->cmbSignatureDetails->currentText(), QStringLiteral("Custom"));
    EXPECT_FALSE(dlg->cmbSignatureSignOff->isEnabled());
    Next(*dlg);
    Next(*dlg);
    Next(*dlg);
    ASSERT_FALSE(dlg->isVisible());

    EXPECT_EQ(o.GetSalutation(), QStringLiteral("Hello there"));
    ASSERT_EQ(host.saved.size(), 1);
    EXPECT_EQ(host.saved.first().Signature, QStringLiteral("Cheers"));
    EXPECT_EQ(o.RetrieveMethod, RetrievalMethod::ImapAccount);
    EXPECT_EQ(o.SendMethod, int(smMailAccount));
    EXPECT_EQ(o.GetAfterReplyingAction(), int(omaMoveToFolder));
    EXPECT_EQ(o.edtARAMoveProcessed, QStringLiteral("Archive"));
    EXPECT_EQ(o.PendingMessageFolder, QStringLiteral("Pending"));
    EXPECT_TRUE(host.imported.isEmpty()) << "products are imported only when guessing is on";

    const LiveSettings next = SavedAndReloaded();
    EXPECT_EQ(next.ImapServer.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(next.ImapServer.Port, 1143);
    EXPECT_EQ(next.ImapServer.UserName, QStringLiteral("desk"));
    EXPECT_EQ(next.ImapServer.Password, QStringLiteral("imap-Secret2"));
    EXPECT_FALSE(next.ImapServer.UseSSL);
    EXPECT_TRUE(next.ImapServer.UseStartTLS);
    EXPECT_EQ(next.EmailSoftware, 1);
}

// A user who has Thunderbird and Evolution set up: the wizard starts from
// their default accounts, and the links offer every account of the kind the
// page needs, named after the mail programs they come from.
TEST_F(SetupWizardTest, TheMailProgramsAccountsFillTheAccountBoxes)
{
    mailPrograms.SetAccounts(true);
    const auto names = [](QMenu *menu) {
        QStringList out;
        for (QAction *a : menu->actions())
            out << a->text();
        return out;
    };
    auto dlg = Open(false);
    EXPECT_EQ(dlg->edtEmail->text(), QStringLiteral("support@example.net"));
    EXPECT_EQ(dlg->edtFullName->text(), QStringLiteral("J\u00F6rg Support"));
    Next(*dlg);

    // The mail software's IMAP account: the default IMAP account, and the
    // others offered.
    ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
    Click(dlg->rdbOutlook);
    ImapAccountBox *imap = dlg->imapAccount;
    EXPECT_EQ(imap->edtImapServer->text(), QStringLiteral("imap.example.net"));
    EXPECT_EQ(imap->spnImapPort->Value(), 143);
    EXPECT_TRUE(imap->chkImapStartTLS->isChecked());
    EXPECT_EQ(imap->edtImapUserName->text(), QStringLiteral("support"));
    ASSERT_FALSE(imap->lnkImapAccounts->isHidden());
    EXPECT_TRUE(imap->lnkImapAccounts->text().contains(QStringLiteral(">Get settings from Thunderbird or Evolution...<")));
    EXPECT_EQ(names(imap->mnuImapAccounts),
              (QStringList{QStringLiteral("Support desk"), QStringLiteral("Orders at Example")}));
    imap->mnuImapAccounts->actions().at(1)->trigger();
    EXPECT_EQ(imap->edtImapServer->text(), QStringLiteral("imap.example.coop"));
    EXPECT_EQ(imap->spnImapPort->Value(), 993);
    EXPECT_TRUE(imap->chkImapSSL->isChecked());
    EXPECT_EQ(imap->edtImapUserName->text(), QStringLiteral("orders"));
    EXPECT_TRUE(imap->edtImapPassword->text().isEmpty());
    Shot(*dlg, QStringLiteral("2_software_offered"));
    Next(*dlg);

    // POP retrieval: the POP3 accounts only, from Thunderbird.
    Click(dlg->rdbRetrievePOP);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpPopServer));
    EXPECT_EQ(dlg->edtPOPServer->text(), QStringLiteral("pop.example.com"));
    EXPECT_EQ(dlg->spnPOPPort->Value(), 995);
    EXPECT_TRUE(dlg->chkPOPSSL->isChecked());
    EXPECT_EQ(dlg->edtPOPUserName->text(), QStringLiteral("ann"));
    ASSERT_FALSE(dlg->lnkOutlookPOP->isHidden());
    EXPECT_TRUE(dlg->lnkOutlookPOP->text().contains(QStringLiteral(">Retrieve settings from Thunderbird Account...<")))
        << dlg->lnkOutlookPOP->text().toStdString();
    EXPECT_EQ(names(dlg->mnuPOPAccounts), (QStringList{QStringLiteral("ann@example.com"), QStringLiteral("Shop mail")}));
    Shot(*dlg, QStringLiteral("5_pop_offered"));
    Type(dlg->edtPOPPassword, QStringLiteral("typed"));
    dlg->mnuPOPAccounts->actions().at(1)->trigger();
    EXPECT_EQ(dlg->edtPOPServer->text(), QStringLiteral("mail.example.org"));
    EXPECT_EQ(dlg->spnPOPPort->Value(), 1110);
    EXPECT_FALSE(dlg->chkPOPSSL->isChecked());
    EXPECT_EQ(dlg->edtPOPUserName->text(), QStringLiteral("shop@example.org"));
    EXPECT_TRUE(dlg->edtPOPPassword->text().isEmpty());
    prompter.answer(mrYes); // no password: continue
    Next(*dlg);

    // SMTP: every account with an outgoing server.
    ASSERT_EQ(dlg->ActivePage(), int(swpSendEmail));
    Click(dlg->rdbSendSMTP);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpSmtpServer));
    EXPECT_EQ(dlg->edtSMTPServer->text(), QStringLiteral("smtp.example.net"));
    EXPECT_EQ(dlg->spnSMTPPort->Value(), 587);
    EXPECT_TRUE(dlg->chkSMTPSSL->isChecked());
    EXPECT_TRUE(dlg->chkSMTPAuthentication->isChecked());
    EXPECT_EQ(dlg->edtSMTPUserName->text(), QStringLiteral("support"));
    ASSERT_FALSE(dlg->lnkOutlookSMTP->isHidden());
    EXPECT_TRUE(dlg->lnkOutlookSMTP->text().contains(
        QStringLiteral(">Retrieve settings from Thunderbird or Evolution Account...<")));
    EXPECT_EQ(names(dlg->mnuAccounts),
              (QStringList{QStringLiteral("Support desk"), QStringLiteral("ann@example.com"), QStringLiteral("Shop mail"),
                           QStringLiteral("Orders at Example")}));
    Shot(*dlg, QStringLiteral("7_smtp_offered"));
    dlg->mnuAccounts->actions().at(1)->trigger();
    EXPECT_EQ(dlg->edtSMTPServer->text(), QStringLiteral("smtp.example.com"));
    EXPECT_EQ(dlg->spnSMTPPort->Value(), 465);
    EXPECT_FALSE(dlg->chkSMTPAuthentication->isChecked());
    EXPECT_FALSE(dlg->edtSMTPUserName->isEnabled());
}

// Every road through the pages, Next to the end and Previous back to the
// start: "Step N of M" counts the pages the road takes, and M changes only
// when a choice on the e-mail software, retrieval or sending page changes
// the pages to come (typing a server or moving on never does).
TEST_F(SetupWizardTest, EveryPathThroughThePages)
{
    // What the user does on the retrieval and sending pages: take the mail
    // software's choice, the server, none, or keep what is selected.
    enum Road { Software, Server, None, Keep };
    struct Case {
        const char *name;
        bool firstRun;
        int software;
        bool imapSsl;
        Road retrieve, send;
        QString pages;
        RetrievalMethod retrieveCode;
        int sendCode;
        bool firstStart = false;   // nothing stored yet
    };
    const Case cases[] = {
        {"first start, POP3 and the SMTP proposed", true, 0, false, Keep, Keep, QStringLiteral("012356789A"),
         RetrievalMethod::Pop3, smSMTP, true},
        {"first start, POP3 and no sending yet", true, 0, false, Server, None, QStringLiteral("01235689A"),
         RetrievalMethod::Pop3, smNotSpecified, true},
        {"first run, IMAP, SMTP", true, 1, false, Software, Server, QStringLiteral("012346789A"),
         RetrievalMethod::ImapAccount, smSMTP},
        {"repeat run, IMAPS, the account's own server", false, 1, true, Software, Software,
         QStringLiteral("1234689A"), RetrievalMethod::ImapAccount, smMailAccount},
        {"IMAPS account, POP retrieval", false, 1, true, Server, Software, QStringLiteral("1235689A"),
         RetrievalMethod::Pop3, smMailAccount},
        {"Maildir and sendmail", false, 5, false, Software, Software, QStringLiteral("123B689A"),
         RetrievalMethod::LocalMaildir, smLocalMailProgram},
        {"first run, Maildir, SMTP", true, 5, false, Software, Server, QStringLiteral("0123B6789A"),
         RetrievalMethod::LocalMaildir, smSMTP},
        {"other software, both servers", true, 5, false, Server, Server, QStringLiteral("012356789A"),
         RetrievalMethod::Pop3, smSMTP},
        {"first run, POP3 and SMTP without software", true, 0, false, Server, Keep, QStringLiteral("012356789A"),
         RetrievalMethod::Pop3, smSMTP},
        {"first run, POP3 and no sending yet", true, 0, false, Server, None, QStringLiteral("01235689A"),
         RetrievalMethod::Pop3, smNotSpecified},
        {"first run, nothing yet", true, 0, false, None, None, QStringLiteral("0123689A"),
         RetrievalMethod::NotSpecified, smNotSpecified},
        {"no software: its stored choices give way to the servers", false, 0, false, Keep, Keep,
         QStringLiteral("12356789A"), RetrievalMethod::Pop3, smSMTP},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int caseNumber = int(&c - cases);
        Options() = LiveSettings();
        Options().MaildirPath = dir.path() + QStringLiteral("/no-maildir");
        // Stored: the mail software's roads, so that "keep" finds them.
        if (!c.firstStart) {
            Options().EmailSoftware = 5;
            Options().RetrieveMethod = RetrievalMethod::LocalMaildir;
            Options().SendMethod = smLocalMailProgram;
        }
        // A mail account that can send.
        Options().ImapServer.Server = QStringLiteral("127.0.0.1");
        Options().ImapServer.UserName = QStringLiteral("ann");
        Options().ImapServer.Password = QStringLiteral("pw");
        Options().ImapServer.Outgoing.Server = QStringLiteral("127.0.0.1");
        host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Example"));
        prompter.clear();
        auto dlg = Open(c.firstRun);

        const auto road = [](Road r, QRadioButton *software, QRadioButton *server, QRadioButton *none) {
            if (r != Keep)
                Click(r == Software ? software : r == Server ? server : none);
        };
        // The user's part on each page; true when it was a choice that may
        // change the pages to come.
        const auto act = [&](int page) {
            switch (page) {
            case swpEmailSoftware:
                Click(c.software == 0 ? dlg->rdbNoSoftware : c.software == 1 ? dlg->rdbOutlook : dlg->rdbOtherSoftware);
                if (c.software == 1)
                    dlg->imapAccount->chkImapSSL->setChecked(c.imapSsl);
                return true;
            case swpRetrieveEmail:
                // The explanation under the software's choice is greyed with it.
                EXPECT_EQ(dlg->rdbRetrieveSoftware->isEnabled(), c.software != 0);
                EXPECT_EQ(dlg->lblRetrieveSoftware->isEnabled(), c.software != 0);
                road(c.retrieve, dlg->rdbRetrieveSoftware, dlg->rdbRetrievePOP, dlg->rdbRetrieveNowhere);
                return true;
            case swpPopServer:
                Type(dlg->edtPOPServer, QStringLiteral("pop.example.com"));
                Type(dlg->edtPOPUserName, QStringLiteral("ann"));
                Type(dlg->edtPOPPassword, QStringLiteral("pw"));
                return false;
            case swpSendEmail:
                EXPECT_EQ(dlg->rdbSendSoftware->isEnabled(), c.software != 0);
                EXPECT_EQ(dlg->lblSendSoftware->isEnabled(), c.software != 0);
                road(c.send, dlg->rdbSendSoftware, dlg->rdbSendSMTP, dlg->rdbSendNone);
                return true;
            case swpSmtpServer: Type(dlg->edtSMTPServer, QStringLiteral("smtp.example.com")); return false;
            default: return false;
            }
        };
        const auto digit = [&] { return QString::number(dlg->ActivePage(), 16).toUpper(); };
        const auto step = [&] {
            const QString title = dlg->windowTitle();
            const QString prefix = QStringLiteral("Vandor Relay Setup Wizard (Step ");
            EXPECT_TRUE(title.startsWith(prefix) && title.endsWith(QLatin1Char(')'))) << title.toStdString();
            const QStringList numbers = title.mid(prefix.size()).chopped(1).split(QStringLiteral(" of "));
            return std::pair<int, int>(numbers.value(0).toInt(), numbers.value(1).toInt());
        };

        // Forward: the step is the page's position; the total holds from
        // page to page and across everything but a choice.
        QString forward = digit();
        int total = step().second;
        for (int i = 0; i < 14; ++i) {
            const QString where = QStringLiteral("page %1").arg(digit());
            EXPECT_EQ(step().first, forward.size()) << qPrintable(where);
            EXPECT_EQ(step().second, total) << qPrintable(where) << ": the total changed without a choice";
            const bool choice = act(dlg->ActivePage());
            Shot(*dlg, QStringLiteral("road%1_%2").arg(caseNumber, 2, 10, QLatin1Char('0')).arg(digit()));
            if (!choice) {
                EXPECT_EQ(step().second, total) << qPrintable(where) << ": the total changed without a choice";
            }
            total = step().second;
            if (dlg->btnFinish->isVisible())
                break;
            Next(*dlg);
            forward += digit();
        }
        EXPECT_EQ(forward, c.pages);
        const std::pair<int, int> last(int(c.pages.size()), int(c.pages.size()));
        EXPECT_EQ(step(), last);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();

        // Back to the start: the same pages, the same total.
        QString back = digit();
        for (int i = 0; i < 14 && dlg->btnPrevious->isEnabled(); ++i) {
            Click(dlg->btnPrevious);
            back.prepend(digit());
            const std::pair<int, int> here(int(c.pages.size() - back.size() + 1), int(c.pages.size()));
            EXPECT_EQ(step(), here) << "page " << qPrintable(digit());
        }
        EXPECT_EQ(back, c.pages);

        for (int i = 0; i < 14 && dlg->isVisible(); ++i) {
            EXPECT_EQ(step().second, int(c.pages.size())) << "page " << qPrintable(digit());
            Next(*dlg);
        }
        ASSERT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), int(mrOK));
        EXPECT_EQ(Options().EmailSoftware, c.software);
        EXPECT_EQ(Options().RetrieveMethod, c.retrieveCode);
        EXPECT_EQ(Options().SendMethod, c.sendCode);
        if (c.software == 1) {
            EXPECT_EQ(Options().ImapServer.UseSSL, c.imapSsl);
        }
    }
}

// The retrieval page offers "Nowhere" only without e-mail software, or with
// the software of settings stored to only send. A choice it does not show or
// greys (a "Nowhere" chosen, then hidden by software chosen on the way back)
// gives way to the default one, as on the sending page: the page shows the
// choice Finish stores, and the steps count the pages of that choice. Each
// retrieval choice (first, middle, last), before and after a change of
// software, at a first start and over stored settings.
TEST_F(SetupWizardTest, TheRetrievalPageShowsTheChoiceFinishStores)
{
    using Radio = QRadioButton *SetupWizardDialog::*;
    const Radio software = &SetupWizardDialog::rdbRetrieveSoftware;
    const Radio pop = &SetupWizardDialog::rdbRetrievePOP;
    const Radio nowhere = &SetupWizardDialog::rdbRetrieveNowhere;
    struct Case {
        const char *name;
        int storedSoftware;        // -1: nothing stored, a first start
        RetrievalMethod stored;
        int send;
        int software;              // chosen on the first visit of the software page
        Radio retrieval;           // chosen on the first visit of the retrieval page; null keeps
        int softwareAfter;         // chosen on the way back
        Radio shown;               // what the retrieval page then shows checked
        bool nowhereShown;
        RetrievalMethod saved;
        QString pages;             // from the retrieval page on
    };
    const RetrievalMethod none = RetrievalMethod::NeverSet;
    const Case cases[] = {
        {"Nowhere, then IMAP", -1, none, smNotSpecified, 0, nowhere, 1, software, false, RetrievalMethod::ImapAccount,
         QStringLiteral("34689A")},
        {"Nowhere, then Maildir", -1, none, smNotSpecified, 0, nowhere, 5, software, false,
         RetrievalMethod::LocalMaildir, QStringLiteral("3B689A")},
        {"Nowhere, then no software again: kept", -1, none, smNotSpecified, 0, nowhere, 0, nowhere, true,
         RetrievalMethod::NotSpecified, QStringLiteral("3689A")},
        {"POP, then IMAP: kept", -1, none, smNotSpecified, 0, pop, 1, pop, false, RetrievalMethod::Pop3,
         QStringLiteral("35689A")},
        {"IMAP, then no software: POP", -1, none, smNotSpecified, 1, software, 0, pop, true, RetrievalMethod::Pop3,
         QStringLiteral("356789A")},
        {"Maildir, then IMAP", -1, none, smNotSpecified, 5, software, 1, software, false,
         RetrievalMethod::ImapAccount, QStringLiteral("34689A")},
        {"IMAP stored to only send: kept", 1, RetrievalMethod::NotSpecified, smMailAccount, 1, nullptr, 1, nowhere,
         true, RetrievalMethod::NotSpecified, QStringLiteral("3689A")},
        {"IMAP stored to only send, then Maildir", 1, RetrievalMethod::NotSpecified, smMailAccount, 1, nullptr, 5,
         software, false, RetrievalMethod::LocalMaildir, QStringLiteral("3B689A")},
        // (In the next two the sending page, entered without software, showed SMTP.)
        {"Maildir stored to only send, through no software and back: kept", 5, RetrievalMethod::NotSpecified,
         smLocalMailProgram, 0, nullptr, 5, nowhere, true, RetrievalMethod::NotSpecified, QStringLiteral("36789A")},
        {"IMAP stored, Nowhere without software, then IMAP", 1, RetrievalMethod::ImapAccount, smMailAccount, 0,
         nowhere, 1, software, false, RetrievalMethod::ImapAccount, QStringLiteral("346789A")},
    };
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Example"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LiveSettings &o = Options();
        o = LiveSettings();
        o.MaildirPath = dir.path() + QStringLiteral("/no-maildir");
        o.EmailSoftware = c.storedSoftware;
        o.RetrieveMethod = c.stored;
        o.SendMethod = c.send;
        // A mail account that can send.
        o.ImapServer.Server = QStringLiteral("127.0.0.1");
        o.ImapServer.UserName = QStringLiteral("ann");
        o.ImapServer.Password = QStringLiteral("pw");
        o.ImapServer.Outgoing.Server = QStringLiteral("127.0.0.1");
        prompter.clear();
        auto dlg = Open(c.storedSoftware < 0);
        const auto chooseSoftware = [&dlg](int code) {
            Click(code == 0 ? dlg->rdbNoSoftware : code == 1 ? dlg->rdbOutlook : dlg->rdbOtherSoftware);
        };

        for (int i = 0; i < 3 && dlg->ActivePage() != int(swpEmailSoftware); ++i)
            Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
        chooseSoftware(c.software);
        Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpRetrieveEmail));
        if (c.retrieval)
            Click((*dlg).*c.retrieval);
        Next(*dlg);
        Click(dlg->btnPrevious);
        Click(dlg->btnPrevious);
        ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
        chooseSoftware(c.softwareAfter);
        Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpRetrieveEmail));

        EXPECT_TRUE(((*dlg).*c.shown)->isChecked());
        EXPECT_EQ(dlg->rdbRetrieveNowhere->isVisible(), c.nowhereShown);
        for (QRadioButton *r : {dlg->rdbRetrieveSoftware, dlg->rdbRetrievePOP, dlg->rdbRetrieveNowhere}) {
            if (r->isChecked()) {
                EXPECT_TRUE(r->isVisible() && r->isEnabled()) << r->objectName().toStdString();
            }
        }
        const QString total = dlg->windowTitle().section(QStringLiteral(" of "), 1);
        Shot(*dlg, QStringLiteral("3_retrieve_after_back_%1").arg(int(&c - cases)));

        // On to Finish: the pages of the choice shown, as many as the steps said.
        QString pages = QStringLiteral("3");
        for (int i = 0; i < 14 && dlg->isVisible(); ++i) {
            if (dlg->ActivePage() == int(swpPopServer)) {
                Type(dlg->edtPOPServer, QStringLiteral("pop.example.com"));
                Type(dlg->edtPOPUserName, QStringLiteral("ann"));
                Type(dlg->edtPOPPassword, QStringLiteral("pw"));
            } else if (dlg->ActivePage() == int(swpSmtpServer)) {
                Type(dlg->edtSMTPServer, QStringLiteral("smtp.example.com"));
            }
            if (dlg->btnFinish->isVisible()) {
                EXPECT_EQ(dlg->windowTitle().section(QStringLiteral(" of "), 1), total);
            }
            Next(*dlg);
            if (dlg->isVisible())
                pages += QString::number(dlg->ActivePage(), 16).toUpper();
        }
        ASSERT_FALSE(dlg->isVisible());
        EXPECT_EQ(pages, c.pages);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(o.EmailSoftware, c.softwareAfter);
        EXPECT_EQ(o.RetrieveMethod, c.saved);
    }
}

// The software page greys, captions too, the account and the Maildir folder
// of the choices not taken; each chooser the wizard opens says what it
// chooses: the Maildir folder, the account's folders for processed and
// pending messages, the file or folder of quick texts.
TEST_F(SetupWizardTest, EachChooserSaysWhatItChooses)
{
    LiveSettings &o = Options();
    o.EmailSoftware = 1;
    o.RetrieveMethod = RetrievalMethod::ImapAccount;
    o.SendMethod = smMailAccount;
    o.cmbAfterReplyingAction = QStringLiteral("1");
    o.ImapServer.Server = QStringLiteral("127.0.0.1");
    o.ImapServer.UserName = QStringLiteral("ann");
    o.ImapServer.Password = QStringLiteral("pw");
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Example"));
    auto dlg = Open(false);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));

    struct Greyed {
        QRadioButton *choice;
        bool account, maildir;
    };
    for (const Greyed &g : {Greyed{dlg->rdbOtherSoftware, false, true}, Greyed{dlg->rdbNoSoftware, false, false},
                            Greyed{dlg->rdbOutlook, true, false}}) {
        SCOPED_TRACE(g.choice->text().toStdString());
        Click(g.choice);
        EXPECT_EQ(dlg->grpImapAccount->isEnabled(), g.account);
        EXPECT_EQ(dlg->imapAccount->edtImapServer->isEnabled(), g.account);
        for (QWidget *w : std::initializer_list<QWidget *>{dlg->lblMaildirPath, dlg->edtMaildirPath, dlg->btnMaildirPath})
            EXPECT_EQ(w->isEnabled(), g.maildir) << w->objectName().toStdString();
    }

    // The account's folder pickers.
    Next(*dlg);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));
    Click(dlg->chkMovePending);
    Click(dlg->btnARAMoveProcessed);
    Click(dlg->btnMovePending);
    EXPECT_EQ(host.selectPrompts,
              QStringList({QStringLiteral("Select the mail account folder where Vandor Relay should move a message "
                                          "after processing"),
                           QStringLiteral("Select the mail account folder where Vandor Relay should move the original "
                                          "message when you mark it as Pending")}));

    // The Maildir folder: the chooser starts at the folder the box shows
    // (while empty, the one it stands for) and fills the box.
    Click(dlg->btnPrevious);
    Click(dlg->btnPrevious);
    ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
    Click(dlg->rdbOtherSoftware);
    dlg->edtMaildirPath->clear();
    const QString maildir = dir.path() + QStringLiteral("/Mail");
    prompter.clear();
    prompter.answerText(maildir);
    Click(dlg->btnMaildirPath);
    prompter.answerCancel();
    Click(dlg->btnMaildirPath);
    ASSERT_EQ(prompter.calls().size(), 2);
    for (const ScriptedPrompter::Call &call : prompter.calls()) {
        EXPECT_EQ(call.what, QStringLiteral("folder"));
        EXPECT_EQ(call.caption, QStringLiteral("Select the Maildir Folder"));
    }
    EXPECT_EQ(prompter.calls().at(0).folder, dlg->edtMaildirPath->placeholderText());
    EXPECT_EQ(prompter.calls().at(1).folder, maildir);
    EXPECT_EQ(dlg->edtMaildirPath->text(), maildir) << "a cancelled chooser keeps the box";
    Shot(*dlg, QStringLiteral("2_software_maildir"));

    // The quick texts' file and folder.
    for (int i = 0; i < 10 && dlg->ActivePage() != int(swpQTImport); ++i)
        Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpQTImport));
    prompter.clear();
    Click(dlg->rdbImportQTFromFile);
    Click(dlg->btnImportQTFromFile);
    Click(dlg->rdbImportQTFromFolder);
    Click(dlg->btnImportQTFromFolder);
    ASSERT_EQ(prompter.calls().size(), 2);
    EXPECT_EQ(prompter.calls().at(0).what, QStringLiteral("open"));
    EXPECT_EQ(prompter.calls().at(0).caption, QStringLiteral("Select a File to Import"));
    EXPECT_EQ(prompter.calls().at(1).what, QStringLiteral("folder"));
    EXPECT_EQ(prompter.calls().at(1).caption, QStringLiteral("Select a Folder to Import From"));
    dlg->reject();
}

// The products page lists the active products without the sample product, which
// gives way to the user's own when it is the only one.
TEST_F(SetupWizardTest, TheProductsPageLeavesOutTheSampleProduct)
{
    struct Case {
        QStringList products;
        QString listed;
    };
    const Case cases[] = {
        {{"Widget"}, QString()},
        {{"Widget", "Gadget"}, QStringLiteral("Gadget")},
        {{"Gadget", "Widget", "Gizmo"}, QStringLiteral("Gadget\nGizmo")},
        {{"Gadget", "Gizmo"}, QStringLiteral("Gadget\nGizmo")},
        {{}, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.products.join(QLatin1Char(',')).toStdString());
        host.products = c.products;
        auto dlg = Open(false);
        EXPECT_EQ(dlg->memProducts->toPlainText(), c.listed);
    }
}

// Return in any one-line box, choice list, check box or radio button of a
// page presses the default button, as it does in every other dialog: Next,
// and Finish on the last page. (Multi-line boxes take Return as a new line,
// and a focused push button presses itself.) The roads below show every page.
TEST_F(SetupWizardTest, ReturnInAnyFieldPressesTheDefaultButton)
{
    struct Case {
        const char *name;
        bool firstRun;
        int software;
        RetrievalMethod retrieve;
        int send;
        QString pages;
    };
    const Case cases[] = {
        {"POP3 and SMTP", true, 0, RetrievalMethod::Pop3, smSMTP, QStringLiteral("012356789A")},
        {"the mail program's account", false, 1, RetrievalMethod::ImapAccount, smMailAccount,
         QStringLiteral("1234689A")},
        {"Maildir and sendmail", false, 5, RetrievalMethod::LocalMaildir, smLocalMailProgram,
         QStringLiteral("123B689A")},
    };
    QStringList portBoxes;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options() = LiveSettings();
        Options().MaildirPath = dir.path() + QStringLiteral("/no-maildir");
        Options().EmailSoftware = c.software;
        Options().RetrieveMethod = c.retrieve;
        Options().SendMethod = c.send;
        Options().ImapServer.Server = QStringLiteral("127.0.0.1");
        Options().ImapServer.UserName = QStringLiteral("ann");
        Options().ImapServer.Password = QStringLiteral("pw");
        Options().ImapServer.Outgoing.Server = QStringLiteral("127.0.0.1");
        Options().PopServer.Server = QStringLiteral("pop.example.com");
        Options().PopServer.UserName = QStringLiteral("ann");
        Options().PopServer.Password = QStringLiteral("pw");
        Options().SmtpServer.Server = QStringLiteral("smtp.example.com");
        host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Example"));
        prompter.clear();
        auto dlg = Open(c.firstRun);
        QApplication::setActiveWindow(dlg.get());
        QSignalSpy nexts(dlg->btnNext, &QAbstractButton::clicked);
        QSignalSpy finishes(dlg->btnFinish, &QAbstractButton::clicked);

        const auto fields = [&] {
            QList<QWidget *> found;
            for (QWidget *w : dlg->pgcWizard->currentWidget()->findChildren<QWidget *>()) {
                if (!w->isVisible() || !w->isEnabled())
                    continue;
                const bool lineBox = qobject_cast<QLineEdit *>(w) && !qobject_cast<QComboBox *>(w->parentWidget());
                if (lineBox || qobject_cast<QComboBox *>(w) || qobject_cast<QCheckBox *>(w) ||
                    qobject_cast<QRadioButton *>(w))
                    found << w;
            }
            return found;
        };
        QString pages;
        for (int i = 0; i < 14 && dlg->btnNext->isVisible(); ++i) {
            const int page = dlg->ActivePage();
            pages += QString::number(page, 16).toUpper();
            if (page == swpProducts)
                Shot(*dlg, QStringLiteral("9_products_listed"));
            for (QWidget *field : fields()) {
                SCOPED_TRACE(qPrintable(QStringLiteral("page %1, %2").arg(page).arg(field->objectName())));
                if (qobject_cast<SpinEdit *>(field))
                    portBoxes << field->objectName();
                const QString text = qobject_cast<QLineEdit *>(field) ? qobject_cast<QLineEdit *>(field)->text() : QString();
                field->setFocus();
                const int before = int(nexts.count());
                QTest::keyClick(field, '\r');   // Return, with the character it types
                EXPECT_EQ(int(nexts.count()), before + 1);
                if (auto *box = qobject_cast<QLineEdit *>(field)) {
                    EXPECT_EQ(box->text(), text) << "Return is no character of the box";
                }
                // Back to the page, when Next went on.
                for (int back = 0; back < 14 && dlg->ActivePage() != page && dlg->btnPrevious->isEnabled(); ++back)
                    Click(dlg->btnPrevious);
                ASSERT_EQ(dlg->ActivePage(), page);
            }
            Next(*dlg);
        }
        EXPECT_EQ(pages + QString::number(dlg->ActivePage(), 16).toUpper(), c.pages);
        // On the last page Return finishes.
        const QList<QWidget *> last = fields();
        ASSERT_FALSE(last.isEmpty());
        QTest::keyClick(last.first(), '\r');
        EXPECT_EQ(finishes.count(), 1);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), int(mrOK));
        EXPECT_EQ(prompter.messages(), QStringList());
    }
    portBoxes.removeDuplicates();
    portBoxes.sort();
    EXPECT_EQ(portBoxes, (QStringList{"spnImapPort", "spnPOPPort", "spnSMTPPort"}));
}

// The local mail program's road asks what becomes of an original once it is
// answered: its Maildir can only let it go (to the Maildir's Trash), after
// forwarding it when the user asks. The page shows the stored choice,
// refuses a forward without an address and Finish stores what it shows. A
// road without such a page keeps the Options' choice.
TEST_F(SetupWizardTest, TheMaildirRoadAsksWhatBecomesOfTheOriginal)
{
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("desk@example.com"), QStringLiteral("Help Desk"));
    struct Case {
        const char *name;
        QString stored;          // the Options' action
        QString storedAddress;
        bool forward;            // the user's choice
        QString address;         // typed, when not empty
        int action;
        QString savedAddress;
    };
    const Case cases[] = {
        {"delete, as the Options had it", QStringLiteral("4"), QString(), false, QString(), omaDelete, QString()},
        {"the mail account's move gives way to delete", QStringLiteral("1"), QString(), false, QString(), omaDelete,
         QString()},
        {"forward, chosen now", QStringLiteral("4"), QString(), true, QStringLiteral("archive@example.com"),
         omaForward, QStringLiteral("archive@example.com")},
        {"forward, as the Options had it", QStringLiteral("3"), QStringLiteral("keep@example.com"), true, QString(),
         omaForward, QStringLiteral("keep@example.com")},
        {"delete in place of the stored forward", QStringLiteral("3"), QStringLiteral("keep@example.com"), false,
         QString(), omaDelete, QStringLiteral("keep@example.com")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options() = LiveSettings();
        LiveSettings &o = Options();
        o.MaildirPath = dir.path() + QStringLiteral("/no-maildir");
        o.EmailSoftware = 5;
        o.RetrieveMethod = RetrievalMethod::LocalMaildir;
        o.SendMethod = smLocalMailProgram;
        o.cmbAfterReplyingAction = c.stored;
        o.edtARAForwardProcessed = c.storedAddress;
        prompter.clear();
        auto dlg = Open(false);
        for (int i = 0; i < 3; ++i)
            Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpLocalMailOptions));
        EXPECT_EQ(dlg->lblHeading->text(), QStringLiteral("Local Mail Program Options"));
        EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vandor Relay Setup Wizard (Step 4 of 8)"));
        const bool storedForward = c.stored == QLatin1String("3");
        EXPECT_EQ(dlg->rdbMaildirForwardOriginal->isChecked(), storedForward);
        EXPECT_EQ(dlg->rdbMaildirDeleteOriginal->isChecked(), !storedForward);
        EXPECT_EQ(dlg->edtMaildirForward->isEnabled(), storedForward);
        EXPECT_EQ(dlg->edtMaildirForward->text(), c.storedAddress);
        if (c.forward && !storedForward) {
            Click(dlg->rdbMaildirForwardOriginal);
            EXPECT_TRUE(dlg->edtMaildirForward->isEnabled());
            Next(*dlg);
            EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have chosen the option to forward messages "
                                                                      "after they are processed, but have not "
                                                                      "specified a destination address.")});
            EXPECT_EQ(dlg->ActivePage(), int(swpLocalMailOptions));
            prompter.clear();
            Type(dlg->edtMaildirForward, QStringLiteral("not an address"));
            prompter.answer(mrNo);
            Next(*dlg);
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_TRUE(prompter.messages().first().contains(QLatin1String("does not appear to be valid")));
            EXPECT_EQ(dlg->ActivePage(), int(swpLocalMailOptions));
            prompter.clear();
            Type(dlg->edtMaildirForward, c.address);
            Shot(*dlg, QStringLiteral("B_local_mail_forward"));
        } else if (!c.forward && storedForward) {
            Click(dlg->rdbMaildirDeleteOriginal);
        } else if (!c.forward) {
            Shot(*dlg, QStringLiteral("B_local_mail"));
        }
        for (int i = 0; i < 12 && dlg->isVisible(); ++i)
            Next(*dlg);
        ASSERT_FALSE(dlg->isVisible());
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(o.RetrieveMethod, RetrievalMethod::LocalMaildir);
        EXPECT_EQ(o.GetAfterReplyingAction(), c.action);
        EXPECT_EQ(o.edtARAForwardProcessed, c.savedAddress);
    }

    // POP3: no original to act on but the forward, which the wizard does not
    // ask about; the Options' choice stays.
    Options() = LiveSettings();
    LiveSettings &o = Options();
    o.MaildirPath = dir.path() + QStringLiteral("/no-maildir");
    o.EmailSoftware = 0;
    o.RetrieveMethod = RetrievalMethod::Pop3;
    o.SendMethod = smSMTP;
    o.PopServer.Server = QStringLiteral("pop.example.com");
    o.PopServer.UserName = QStringLiteral("desk");
    o.PopServer.Password = QStringLiteral("pw");
    o.SmtpServer.Server = QStringLiteral("smtp.example.com");
    o.cmbAfterReplyingAction = QStringLiteral("3");
    o.edtARAForwardProcessed = QStringLiteral("keep@example.com");
    prompter.clear();
    auto dlg = Open(false);
    QString pages;
    for (int i = 0; i < 12 && dlg->isVisible(); ++i) {
        pages += QString::number(dlg->ActivePage(), 16).toUpper();
        Next(*dlg);
    }
    ASSERT_FALSE(dlg->isVisible());
    EXPECT_EQ(pages, QStringLiteral("12356789A"));
    EXPECT_EQ(o.GetAfterReplyingAction(), int(omaForward));
    EXPECT_EQ(o.edtARAForwardProcessed, QStringLiteral("keep@example.com"));
}

// The folders for processed and pending messages live in the mail
// program's IMAP account as the wizard shows it (stored only at Finish): an
// existing folder is taken as it is, a missing one is made only when the
// user agrees, "Select..." lists that account's folders, and an account that
// cannot be reached is reported and keeps the page.
TEST_F(SetupWizardTest, FoldersAreFoundOrMadeInTheAccountTheWizardShows)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    QString error;
    ASSERT_TRUE(dovecot.Start(error)) << error.toStdString();
    ImapClient::SetDefaultAdditionalCaCertificates(dovecot.Certificate());
    ImapClient::SetDefaultTimeouts(30000, 60000);
    const auto restore = qScopeGuard([] {
        ImapClient::SetDefaultAdditionalCaCertificates({});
        ImapClient::SetDefaultTimeouts(30000, 60000);
    });
    const ImapServerSettings account = DovecotAccount(dovecot);
    // The account's folders as another client sees them.
    const auto folders = [&account] {
        ImapStore store;
        store.Open(account);
        QStringList names;
        for (const ImapMailbox &box : store.Folders())
            names << box.Name;
        store.Close();
        names.sort();
        return names;
    };
    {
        ImapStore store;
        store.Open(account);
        store.CreateFolder(QString(), QStringLiteral("Done"));
    }
    const QStringList before = folders();
    ASSERT_TRUE(before.contains(QStringLiteral("Done")));
    ASSERT_FALSE(before.contains(QStringLiteral("Pending")));

    auto dlg = OpenOnTheMailAccount();
    ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));

    // An account that cannot be reached: reported, the page kept.
    EnterImapAccount(*dlg, account, FreeLocalPort());
    Next(*dlg);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));
    EXPECT_EQ(dlg->edtARAMoveProcessed->text(), QStringLiteral("Archive"));
    prompter.clear();
    Next(*dlg);
    EXPECT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().startsWith(
        QStringLiteral("An error was encountered creating the mail account folder, Archive: Unable to reach the IMAP "
                       "server 127.0.0.1:")))
        << prompter.messages().first().toStdString();
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Warning);

    // The right port. "Select..." lists the folders of this account.
    Click(dlg->btnPrevious);
    Click(dlg->btnPrevious);
    EnterImapAccount(*dlg, account, dovecot.ImapsPort());
    Next(*dlg);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));
    QString accountNode;
    WhenPickerShows([&](MailFolderPickerDialog *picker) {
        ASSERT_GT(picker->trvOutlookFolders->topLevelItemCount(), 0);
        accountNode = picker->trvOutlookFolders->topLevelItem(0)->text(0);
        const QList<QTreeWidgetItem *> done =
            picker->trvOutlookFolders->findItems(QStringLiteral("Done"), Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(done.size(), 1);
        picker->trvOutlookFolders->setCurrentItem(done.first());
        Click(picker->btnOK);
    });
    prompter.clear();
    Click(dlg->btnARAMoveProcessed);
    EXPECT_EQ(accountNode, QStringLiteral("alice@127.0.0.1"));
    EXPECT_EQ(dlg->edtARAMoveProcessed->text(), QStringLiteral("Done"));

    // A missing pending folder is asked about; No makes nothing and keeps
    // the page, an existing folder is taken without a question.
    Click(dlg->chkMovePending);
    EXPECT_EQ(dlg->edtMovePending->text(), QStringLiteral("Pending"));
    prompter.answer(mrNo);
    Next(*dlg);
    EXPECT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The mail account folder, Pending, does not exist.  Do you "
                                                              "want Vandor Relay to create it?")});
    EXPECT_EQ(folders(), before);

    // Yes makes it.
    prompter.clear();
    prompter.answer(mrYes);
    Next(*dlg);
    EXPECT_EQ(dlg->ActivePage(), int(swpSendEmail));
    EXPECT_EQ(prompter.messages().size(), 1);
    QStringList after = before;
    after << QStringLiteral("Pending");
    after.sort();
    EXPECT_EQ(folders(), after);
    EXPECT_TRUE(Options().ImapServer.Server.isEmpty()) << "the account is stored only at Finish";

    // Back and forth again: both folders exist now, nothing is asked.
    prompter.clear();
    Click(dlg->btnPrevious);
    Next(*dlg);
    EXPECT_EQ(dlg->ActivePage(), int(swpSendEmail));
    EXPECT_TRUE(prompter.messages().isEmpty());

    for (int i = 0; i < 12 && dlg->isVisible(); ++i)
        Next(*dlg);
    ASSERT_FALSE(dlg->isVisible());
    EXPECT_EQ(Options().edtARAMoveProcessed, QStringLiteral("Done"));
    EXPECT_EQ(Options().PendingMessageFolder, QStringLiteral("Pending"));
    EXPECT_EQ(Options().ImapServer.Port, int(dovecot.ImapsPort()));
    EXPECT_EQ(Options().ImapServer.UserName, QStringLiteral("alice"));
}

// An IMAPS server with a certificate of its own (the private dovecot's
// self-signed one): the wizard offers to trust that one certificate, as the
// Options dialog does, and the account then works in the wizard and after it.
TEST_F(SetupWizardTest, TheAccountsOwnCertificateCanBeTrusted)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    QString error;
    ASSERT_TRUE(dovecot.Start(error)) << error.toStdString();
    ASSERT_FALSE(dovecot.Certificate().isEmpty());
    // Only the system's store: the certificate is not vouched for.
    ImapClient::SetDefaultAdditionalCaCertificates({});
    ImapClient::SetDefaultTimeouts(30000, 60000);
    const QString fingerprint = TlsTrust::Sha256Fingerprint(dovecot.Certificate().first());
    const QString server = QStringLiteral("IMAP server 127.0.0.1:%1").arg(dovecot.ImapsPort());
    const ImapServerSettings account = DovecotAccount(dovecot);
    {
        ImapStore store;
        ASSERT_THROW(store.Open(account), std::exception) << "no account of the program trusts it yet";
    }

    auto dlg = OpenOnTheMailAccount();
    ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
    EnterImapAccount(*dlg, account, dovecot.ImapsPort());
    Next(*dlg);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));

    // "Select...": the certificate is shown and trusted; the folders are listed.
    QStringList listed;
    WhenPickerShows([&](MailFolderPickerDialog *picker) {
        for (QTreeWidgetItem *item :
             picker->trvOutlookFolders->findItems(QStringLiteral("Inbox"), Qt::MatchExactly | Qt::MatchRecursive))
            listed << item->text(0);
    });
    prompter.clear();
    prompter.answer(mrYes);
    Click(dlg->btnARAMoveProcessed);
    ASSERT_EQ(prompter.certificates().size(), 1);
    EXPECT_EQ(prompter.certificates().first().Server, server);
    EXPECT_EQ(prompter.certificates().first().Sha256, fingerprint);
    EXPECT_EQ(listed, QStringList{QStringLiteral("Inbox")}) << prompter.messages().join(QLatin1Char('|')).toStdString();

    // Next makes the processed-messages folder without asking about the
    // certificate again.
    prompter.clear();
    prompter.answer(mrYes);   // "The mail account folder, Archive, does not exist. ..."
    Next(*dlg);
    EXPECT_EQ(dlg->ActivePage(), int(swpSendEmail)) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompter.certificates().isEmpty());

    for (int i = 0; i < 12 && dlg->isVisible(); ++i)
        Next(*dlg);
    ASSERT_FALSE(dlg->isVisible());
    EXPECT_EQ(Options().ImapServer.Port, int(dovecot.ImapsPort()));
    EXPECT_EQ(Options().edtARAMoveProcessed, QStringLiteral("Archive"));

    // The account as the wizard left it connects without a question.
    prompter.clear();
    ImapStore store;
    EXPECT_NO_THROW(store.Open());
    store.Close();
    EXPECT_TRUE(prompter.calls().isEmpty());
}

// A certificate trusted in a wizard that is then cancelled is not kept: the
// trusted certificates are back as they were before the wizard opened, on
// the first run (after "Are you sure...?") and on a run from the Options,
// whether the account trusted none or another one before. Other accounts'
// keys stay as they are.
TEST_F(SetupWizardTest, ACancelledWizardKeepsNoCertificateTrustedInIt)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    QString error;
    ASSERT_TRUE(dovecot.Start(error)) << error.toStdString();
    ImapClient::SetDefaultAdditionalCaCertificates({});
    ImapClient::SetDefaultTimeouts(30000, 60000);
    const ImapServerSettings account = DovecotAccount(dovecot);
    const QString server = QStringLiteral("127.0.0.1:%1").arg(dovecot.ImapsPort());
    const QString iniFile = Services().appServices->SettingsFolder(QStringLiteral("Settings.ini"));
    const auto trusted = [&iniFile] {
        const IniFile ini(iniFile);
        QStringList keys;
        for (const QString &key : ini.ReadSection(QStringLiteral("Servers")))
            keys << key + QLatin1Char('=') + ini.ReadString(QStringLiteral("Servers"), key, QString());
        return keys;
    };
    const QString older = QStringLiteral("AB:CD:EF");
    for (const bool firstRun : {true, false}) {
        for (const bool trustedBefore : {false, true}) {
            SCOPED_TRACE(std::string(firstRun ? "first run" : "from the Options") +
                         (trustedBefore ? ", another certificate trusted before" : ", none trusted before"));
            Options() = LiveSettings();
            Options().MaildirPath = dir.path() + QStringLiteral("/no-maildir");
            Options().ImapServer = account;
            Options().RetrieveMethod = RetrievalMethod::ImapAccount;
            Options().SendMethod = smMailAccount;
            Options().cmbAfterReplyingAction = QStringLiteral("1");
            Options().EmailSoftware = firstRun ? -1 : 1;
            {
                QFile::remove(iniFile);
                IniFile ini(iniFile);
                ini.WriteString(QStringLiteral("Servers"), QStringLiteral("POPServerCertificateSHA256"),
                                QStringLiteral("01:02"));
                ini.WriteString(QStringLiteral("Servers"), QStringLiteral("POPServerCertificateServer"),
                                QStringLiteral("pop.example.com:995"));
                if (trustedBefore) {
                    ini.WriteString(QStringLiteral("Servers"), QStringLiteral("IMAPServerCertificateSHA256"), older);
                    ini.WriteString(QStringLiteral("Servers"), QStringLiteral("IMAPServerCertificateServer"), server);
                }
                ASSERT_TRUE(ini.UpdateFile());
            }
            const QStringList before = trusted();
            host.loaded.Sender = MakeSmtpAddress(QStringLiteral("desk@example.com"), QStringLiteral("Help Desk"));
            host.realFolders = true;
            auto dlg = Open(firstRun);
            if (firstRun)
                Next(*dlg);
            Next(*dlg);
            ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
            Click(dlg->rdbOutlook);
            EnterImapAccount(*dlg, account, dovecot.ImapsPort());
            Next(*dlg);
            Next(*dlg);
            ASSERT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));

            // "Select...": the certificate is trusted, and stored while the
            // wizard is open (the folders are listed with it).
            prompter.clear();
            prompter.answer(mrYes);
            WhenPickerShows([](MailFolderPickerDialog *) {});
            Click(dlg->btnARAMoveProcessed);
            ASSERT_EQ(prompter.certificates().size(), 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
            ASSERT_NE(trusted(), before);

            prompter.clear();
            if (firstRun)
                prompter.answer(mrYes);   // "Are you sure you want to cancel the setup of Vandor Relay?"
            Click(dlg->btnCancel);
            ASSERT_FALSE(dlg->isVisible());
            EXPECT_EQ(prompter.messages().size(), firstRun ? 1 : 0);
            EXPECT_EQ(trusted(), before);

            // The account asks about its certificate again.
            prompter.clear();
            ImapStore store;
            EXPECT_THROW(store.Open(account), std::exception);
            EXPECT_EQ(prompter.certificates().size(), 1);
        }
    }
}

// Going on page by page without changing a road: the number of steps shown
// on the first page holds to the last, whatever the pages propose on the way.
TEST_F(SetupWizardTest, TheNumberOfStepsHoldsWhileTheUserOnlyGoesOn)
{
    for (const bool firstRun : {true, false}) {
        SCOPED_TRACE(firstRun ? "first run" : "repeat run");
        auto dlg = Open(firstRun);
        Type(dlg->edtEmail, QStringLiteral("ann@example.com"));
        Type(dlg->edtFullName, QStringLiteral("Ann Example"));
        QStringList totals;
        for (int i = 0; i < 12 && !dlg->btnFinish->isVisible(); ++i) {
            totals << dlg->windowTitle().section(QStringLiteral(" of "), 1);
            for (int answer = 0; answer < 3; ++answer)
                prompter.answer(mrYes);   // no POP server or user name yet: go on
            // The SMTP page a first run proposes wants its server.
            if (dlg->ActivePage() == int(swpSmtpServer))
                Type(dlg->edtSMTPServer, QStringLiteral("smtp.example.com"));
            Next(*dlg);
        }
        totals << dlg->windowTitle().section(QStringLiteral(" of "), 1);
        ASSERT_TRUE(dlg->btnFinish->isVisible());
        EXPECT_EQ(totals.size(), totals.first().chopped(1).toInt()) << totals.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(totals.count(totals.first()), totals.size()) << totals.join(QLatin1Char(' ')).toStdString();
        dlg->reject();
        prompter.clear();
    }
}

namespace {

// Sending through the mail account without what it needs is told as the
// user leaves the sending page, as the Options tell it: an account without
// its outgoing server gets the method's Settings on Yes (kept until Finish),
// an account without a server sends the user back to it; the local mail
// program without a sendmail program is warned about.
TEST_F(SetupWizardTest, ASendingRoadThatCannotSendIsToldWhenChosen)
{
    LiveSettings &o = Options();
    o.EmailSoftware = 1;
    o.RetrieveMethod = RetrievalMethod::NotSpecified;
    o.SendMethod = smMailAccount;
    o.ImapServer.Server = QStringLiteral("imap.example.org");
    o.ImapServer.UserName = QStringLiteral("desk");
    o.ImapServer.Password = QStringLiteral("pw");
    o.ImapServer.Outgoing.Server.clear();
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("desk@example.com"), QStringLiteral("Help Desk"));
    const QString question = QStringLiteral("You have selected your mail account (IMAP) as your sending method but "
                                            "have not specified its outgoing (SMTP) server.  Do you want to do this "
                                            "now?");
    const auto toTheSendingPage = [this](SetupWizardDialog &dlg) {
        for (int i = 0; i < 8 && dlg.ActivePage() != int(swpSendEmail); ++i)
            Next(dlg);
        ASSERT_EQ(dlg.ActivePage(), int(swpSendEmail));
    };
    {
        auto dlg = Open(false);
        toTheSendingPage(*dlg);
        ASSERT_TRUE(dlg->rdbSendSoftware->isChecked());
        prompter.clear();
        prompter.answer(mrNo);
        Next(*dlg);
        EXPECT_EQ(prompter.messages(), QStringList{question});
        EXPECT_EQ(dlg->ActivePage(), int(swpSignature));

        // Yes, then Cancel in the settings: still no server, so the page
        // stays and says why.
        Click(dlg->btnPrevious);
        const QString title = dlg->windowTitle();
        prompter.clear();
        prompter.answer(mrYes);
        bool cancelled = false;
        QTimer::singleShot(0, [&] {
            auto *settings = qobject_cast<ImapAccountDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(settings, nullptr);
            cancelled = true;
            Click(settings->btnCancel);
        });
        Next(*dlg);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(prompter.messages(), QStringList{question});
        EXPECT_EQ(dlg->ActivePage(), int(swpSendEmail));
        EXPECT_EQ(dlg->windowTitle(), title);
        EXPECT_FALSE(dlg->lblSendLack->isHidden());
        EXPECT_EQ(dlg->lblSendLack->text(),
                  QStringLiteral("Your mail account has no outgoing (SMTP) server, so Vandor Relay cannot send "
                                 "through it yet.  Click Next to set the server, or choose another way to send your "
                                 "messages."));
        Shot(*dlg, QStringLiteral("6_send_no_outgoing_server"));

        prompter.clear();
        prompter.answer(mrYes);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto *settings = qobject_cast<ImapAccountDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(settings, nullptr);
            shown = true;
            // The account the wizard shows, its server proposed.
            EXPECT_TRUE(settings->lblAccount->text().contains(QLatin1String("desk on imap.example.org")));
            EXPECT_EQ(settings->edtOutgoingServer->text(), QStringLiteral("smtp.example.org"));
            KeepScreenshot(settings, QStringLiteral("wizard_6_mail_account_sending_settings"));
            Type(settings->edtOutgoingServer, QStringLiteral("mail.example.org"));
            Click(settings->chkAfterSendDelete);
            Click(settings->btnOK);
        });
        Next(*dlg);
        EXPECT_TRUE(shown);
        EXPECT_EQ(prompter.messages(), QStringList{question});
        EXPECT_EQ(dlg->ActivePage(), int(swpSignature));
        EXPECT_TRUE(o.ImapServer.Outgoing.Server.isEmpty()) << "stored only at Finish";
        // Set now: leaving the page again asks nothing.
        Click(dlg->btnPrevious);
        prompter.clear();
        Next(*dlg);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        while (dlg->isVisible() && dlg->ActivePage() != int(swpQTImport))
            Next(*dlg);
        Next(*dlg);
        ASSERT_FALSE(dlg->isVisible());
        EXPECT_EQ(o.SendMethod, int(smMailAccount));
        EXPECT_EQ(o.ImapServer.Outgoing.Server, QStringLiteral("mail.example.org"));
        EXPECT_EQ(o.ImapServer.Outgoing.Port, 587);
        EXPECT_TRUE(o.OutlookDeleteMessageAfterSend);
    }

    // No server in the account's box: the page that shows the box says so
    // when it is left, before any page works in the account, and keeps the
    // focus in the box.
    o.ImapServer = ImapServerSettings();
    {
        auto dlg = Open(false);
        Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
        ASSERT_TRUE(dlg->rdbOutlook->isChecked());
        prompter.clear();
        Next(*dlg);
        EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified your IMAP server.")});
        EXPECT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
        EXPECT_TRUE(dlg->windowTitle().startsWith(QStringLiteral("Vandor Relay Setup Wizard (Step 2 of ")))
            << dlg->windowTitle().toStdString();
        EXPECT_EQ(dlg->focusWidget(), dlg->imapAccount->edtImapServer);
    }

    // The local mail program without a sendmail program: nothing here can
    // mend it. The page stays (and says why) until another road is chosen or
    // the user says to go on without one.
    o.EmailSoftware = 5;
    o.SendMethod = smLocalMailProgram;
    {
        const SendmailPlace none(false);
        auto dlg = Open(false);
        toTheSendingPage(*dlg);
        ASSERT_TRUE(dlg->rdbSendSoftware->isChecked());
        const QString noSendmail = QStringLiteral("No sendmail program was found on this computer.  Install a mail "
                                                  "transfer agent (for example the package \"msmtp-mta\").");
        prompter.clear();
        prompter.answer(mrNo);
        Next(*dlg);
        ASSERT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(prompter.calls()[0].text,
                  noSendmail + QStringLiteral("\r\n\r\nDo you want to continue without a way to send your messages?"));
        EXPECT_EQ(prompter.calls()[0].kind, MsgKind::Warning);
        EXPECT_EQ(prompter.calls()[0].buttons, mbYesNo);
        EXPECT_EQ(dlg->ActivePage(), int(swpSendEmail));
        EXPECT_FALSE(dlg->lblSendLack->isHidden());
        EXPECT_EQ(dlg->lblSendLack->text(), noSendmail + QStringLiteral("  Choose another way to send your messages, "
                                                                        "or click Next and say to continue without "
                                                                        "one."));
        Shot(*dlg, QStringLiteral("6_send_no_sendmail"));

        // Another road: the reason goes, and the SMTP road asks for its
        // server on the next page.
        Click(dlg->rdbSendSMTP);
        EXPECT_TRUE(dlg->lblSendLack->isHidden());
        prompter.clear();
        Next(*dlg);
        EXPECT_TRUE(prompter.messages().isEmpty());
        EXPECT_EQ(dlg->ActivePage(), int(swpSmtpServer));

        // Back to sendmail, and on without a way to send, said plainly.
        Click(dlg->btnPrevious);
        Click(dlg->rdbSendSoftware);
        prompter.answer(mrYes);
        Next(*dlg);
        EXPECT_EQ(dlg->ActivePage(), int(swpSignature));
        while (dlg->isVisible() && dlg->ActivePage() != int(swpQTImport))
            Next(*dlg);
        Next(*dlg);
        ASSERT_FALSE(dlg->isVisible());
        EXPECT_EQ(o.SendMethod, int(smLocalMailProgram));
    }
}

// The sending page says what the chosen way lacks as soon as it is chosen:
// on entering the page and on choosing it again, not only once Next was
// refused; a way that can send takes the note away, and Next still refuses
// with the reason.
TEST_F(SetupWizardTest, TheSendingPageSaysAtOnceWhatTheChosenWayLacks)
{
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("desk@example.com"), QStringLiteral("Help Desk"));
    const QString noOutgoing = QStringLiteral("Your mail account has no outgoing (SMTP) server, so Vandor Relay cannot "
                                              "send through it yet.  Click Next to set the server, or choose another "
                                              "way to send your messages.");
    const QString noSendmail = QStringLiteral("No sendmail program was found on this computer.  Install a mail "
                                              "transfer agent (for example the package \"msmtp-mta\").  Choose "
                                              "another way to send your messages, or click Next and say to continue "
                                              "without one.");
    const struct {
        const char *road;
        int software;
        bool outgoing, sendmail;
        QString note;
    } roads[] = {
        {"the mail account without its outgoing server", 1, false, true, noOutgoing},
        {"the mail account with its outgoing server", 1, true, true, QString()},
        {"the local mail program without sendmail", 5, true, false, noSendmail},
        {"the local mail program with sendmail", 5, true, true, QString()},
    };
    for (const auto &road : roads) {
        SCOPED_TRACE(road.road);
        LiveSettings &o = Options();
        o.EmailSoftware = road.software;
        o.RetrieveMethod = RetrievalMethod::NotSpecified;
        o.SendMethod = road.software == 1 ? smMailAccount : smLocalMailProgram;
        o.ImapServer.Server = QStringLiteral("imap.example.org");
        o.ImapServer.UserName = QStringLiteral("desk");
        o.ImapServer.Password = QStringLiteral("pw");
        o.ImapServer.Outgoing.Server = road.outgoing ? QStringLiteral("smtp.example.org") : QString();
        const SendmailPlace sendmailHere(road.sendmail);
        auto dlg = Open(false);
        for (int i = 0; i < 8 && dlg->ActivePage() != int(swpSendEmail); ++i)
            Next(*dlg);
        ASSERT_EQ(dlg->ActivePage(), int(swpSendEmail));
        ASSERT_TRUE(dlg->rdbSendSoftware->isChecked());
        EXPECT_EQ(dlg->lblSendLack->isHidden(), road.note.isEmpty());
        EXPECT_EQ(dlg->lblSendLack->text(), road.note);
        if (road.note.isEmpty()) {
            dlg->reject();
            continue;
        }
        Shot(*dlg, QStringLiteral("6_send_lack_%1").arg(road.software));
        Click(dlg->rdbSendSMTP);
        EXPECT_TRUE(dlg->lblSendLack->isHidden()) << "SMTP can send (its server is asked for next)";
        Click(dlg->rdbSendSoftware);
        EXPECT_FALSE(dlg->lblSendLack->isHidden());
        EXPECT_EQ(dlg->lblSendLack->text(), road.note);

        // Next refuses, the note stays: the account's sending settings
        // cancelled, or no going on without sendmail.
        prompter.clear();
        bool cancelled = road.software != 1;
        if (road.software == 1) {
            prompter.answer(mrYes);
            QTimer::singleShot(0, [&cancelled] {
                auto *settings = qobject_cast<ImapAccountDialog *>(QApplication::activeModalWidget());
                ASSERT_NE(settings, nullptr);
                cancelled = true;
                Click(settings->btnCancel);
            });
        } else {
            prompter.answer(mrNo);
        }
        Next(*dlg);
        EXPECT_TRUE(cancelled);
        EXPECT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(dlg->ActivePage(), int(swpSendEmail));
        EXPECT_FALSE(dlg->lblSendLack->isHidden());
        EXPECT_EQ(dlg->lblSendLack->text(), road.note);
        dlg->reject();
    }
}

} // namespace

TEST_F(SetupWizardTest, CancelChangesNothing)
{
    // First run: Cancel asks; No keeps the wizard open.
    {
        auto dlg = Open(true);
        Next(*dlg);
        Type(dlg->edtEmail, QStringLiteral("ann@example.com"));
        prompter.answer(mrNo);
        Click(dlg->btnCancel);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(prompter.messages(),
                  QStringList{QStringLiteral("Are you sure you want to cancel the setup of Vandor Relay?")});
        prompter.answer(mrYes);
        Click(dlg->btnCancel);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(dlg->result(), int(mrCancel));
    }
    // Esc and the window's close box ask the same (Esc from a box the user
    // types in, and from the dialog itself); No keeps the wizard open with
    // what was typed, Yes closes it.
    const QStringList asked{QStringLiteral("Are you sure you want to cancel the setup of Vandor Relay?")};
    const struct {
        const char *name;
        std::function<void(SetupWizardDialog &)> leave;
    } ways[] = {
        {"Esc in a box", [](SetupWizardDialog &d) { QTest::keyClick(d.edtFullName, Qt::Key_Escape); }},
        {"Esc", [](SetupWizardDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"close box", [](SetupWizardDialog &d) { d.close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.name);
        prompter.clear();
        auto dlg = Open(true);
        Next(*dlg);
        Type(dlg->edtEmail, QStringLiteral("ann@example.com"));
        dlg->edtFullName->setFocus();
        prompter.answer(mrNo);
        way.leave(*dlg);
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(prompter.messages(), asked);
        EXPECT_EQ(dlg->ActivePage(), int(swpUserDetails));
        EXPECT_EQ(dlg->edtEmail->text(), QStringLiteral("ann@example.com"));
        prompter.clear();
        prompter.answer(mrYes);
        way.leave(*dlg);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(prompter.messages(), asked);
        EXPECT_EQ(dlg->result(), int(mrCancel));
    }
    // A repeat run closes at once, by Cancel as by Esc.
    prompter.clear();
    Options().EmailSoftware = 5;
    for (const bool esc : {false, true}) {
        auto dlg = Open(false);
        if (esc)
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
        else
            Click(dlg->btnCancel);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_TRUE(prompter.messages().isEmpty());
    }
    EXPECT_TRUE(host.saved.isEmpty());
    EXPECT_EQ(Options().RetrieveMethod, RetrievalMethod::NeverSet);
    EXPECT_TRUE(Options().lbxIgnoredAddresses.isEmpty());
    EXPECT_EQ(host.databaseSaves, 6) << "the database is saved at every close";
}

TEST_F(SetupWizardTest, PageRefusals)
{
    struct Case {
        const char *name;
        int page;
        std::function<void(SetupWizardDialog &)> fill;
        ModalResult answer;
        QString message;
        bool passes;
        // The box the cursor is back in after a refusal.
        std::function<QWidget *(SetupWizardDialog &)> box = {};
    };
    const auto at = [](QLineEdit *SetupWizardDialog::*box) {
        return [box](SetupWizardDialog &d) -> QWidget * { return d.*box; };
    };
    const QString oddAddress = QStringLiteral("You do not appear to have specified a valid reply email address.  Are "
                                              "you sure you want to continue?");
    const QString noForward = QStringLiteral("You have chosen the option to forward messages after they are "
                                             "processed, but have not specified a destination address.");
    const QString popLogin = QStringLiteral("You have not specified a username or password for your POP server.  Are "
                                            "you sure you want to continue?");
    const QString imapLogin = QStringLiteral("You have not specified a username or password for your IMAP server.  "
                                             "Are you sure you want to continue?");
    const QList<Case> cases{
        {"odd reply address, refused", swpUserDetails,
         [](SetupWizardDialog &d) { d.edtEmail->setText(QStringLiteral("ann.example.com")); }, mrNo, oddAddress,
         false, at(&SetupWizardDialog::edtEmail)},
        {"no reply address", swpUserDetails, [](SetupWizardDialog &d) { d.edtEmail->clear(); }, mrOK,
         QStringLiteral("You have not specified your reply address"), false, at(&SetupWizardDialog::edtEmail)},
        {"no full name", swpUserDetails,
         [](SetupWizardDialog &d) {
             d.edtEmail->setText(QStringLiteral("ann@example.com"));
             d.edtFullName->clear();
         },
         mrOK, QStringLiteral("You have not specified your full name for this profile"), false,
         at(&SetupWizardDialog::edtFullName)},
        {"odd reply address, confirmed (no name asked)", swpUserDetails,
         [](SetupWizardDialog &d) { d.edtEmail->setText(QStringLiteral("ann.example.com")); }, mrYes,
         QStringLiteral("You do not appear to have specified a valid reply email address.  Are you sure you want to "
                        "continue?"),
         true},
        {"no POP server, refused", swpPopServer, [](SetupWizardDialog &) {}, mrNo,
         QStringLiteral("You have not specified a valid POP server.  You can fill this in later under Tools>Options, "
                        "Inbox, Settings...  Do you want to continue?"),
         false, at(&SetupWizardDialog::edtPOPServer)},
        {"no POP login, refused", swpPopServer,
         [](SetupWizardDialog &d) {
             d.edtPOPServer->setText(QStringLiteral("pop.example.com"));
             d.edtPOPUserName->clear();
         },
         mrNo, popLogin, false, at(&SetupWizardDialog::edtPOPUserName)},
        {"no POP password, refused", swpPopServer,
         [](SetupWizardDialog &d) {
             d.edtPOPServer->setText(QStringLiteral("pop.example.com"));
             d.edtPOPUserName->setText(QStringLiteral("ann"));
             d.edtPOPPassword->clear();
         },
         mrNo, popLogin, false, at(&SetupWizardDialog::edtPOPPassword)},
        {"no SMTP server", swpSmtpServer, [](SetupWizardDialog &d) { d.edtSMTPServer->clear(); }, mrOK,
         QStringLiteral("You have not specified your SMTP server."), false, at(&SetupWizardDialog::edtSMTPServer)},
        {"no SMTP password, refused", swpSmtpServer,
         [](SetupWizardDialog &d) {
             d.edtSMTPServer->setText(QStringLiteral("smtp.example.com"));
             d.chkSMTPAuthentication->setChecked(true);
             d.edtSMTPUserName->setText(QStringLiteral("ann"));
             d.edtSMTPPassword->clear();
         },
         mrNo,
         QStringLiteral("You have not specified a password for your SMTP server.  Are you sure you want to continue?"),
         false, at(&SetupWizardDialog::edtSMTPPassword)},
        {"no forwarding address", swpLocalMailOptions,
         [](SetupWizardDialog &d) {
             d.rdbMaildirForwardOriginal->setChecked(true);
             d.edtMaildirForward->clear();
         },
         mrOK, noForward, false, at(&SetupWizardDialog::edtMaildirForward)},
        {"odd forwarding address, refused", swpLocalMailOptions,
         [](SetupWizardDialog &d) {
             d.rdbMaildirForwardOriginal->setChecked(true);
             d.edtMaildirForward->setText(QStringLiteral("fwd.example.com"));
         },
         mrNo,
         QStringLiteral("You have chosen the option to forward messages after they are processed, but the destination "
                        "address you have specified does not appear to be valid.\r\n\r\nAre you sure you want to use "
                        "it?"),
         false, at(&SetupWizardDialog::edtMaildirForward)},
        // The mail account's road works in the account from the next pages
        // on: its server is needed, its log-on asked for.
        {"mail account without a server", swpEmailSoftware, [](SetupWizardDialog &d) { Click(d.rdbOutlook); }, mrOK,
         QStringLiteral("You have not specified your IMAP server."), false,
         [](SetupWizardDialog &d) -> QWidget * { return d.imapAccount->edtImapServer; }},
        {"mail account without a log-on, refused", swpEmailSoftware,
         [](SetupWizardDialog &d) {
             Click(d.rdbOutlook);
             Type(d.imapAccount->edtImapServer, QStringLiteral("imap.example.com"));
             Type(d.imapAccount->edtImapUserName, QStringLiteral("ann"));
         },
         mrNo, imapLogin, false, [](SetupWizardDialog &d) -> QWidget * { return d.imapAccount->edtImapPassword; }},
        {"mail account without a password, confirmed", swpEmailSoftware,
         [](SetupWizardDialog &d) {
             Click(d.rdbOutlook);
             Type(d.imapAccount->edtImapServer, QStringLiteral("imap.example.com"));
         },
         mrYes, imapLogin, true},
        {"no mail account chosen: its empty boxes are not asked for", swpEmailSoftware,
         [](SetupWizardDialog &d) { Click(d.rdbNoSoftware); }, mrOK, QString(), true},
        {"import file missing", swpQTImport, [](SetupWizardDialog &d) { d.rdbImportQTFromFile->setChecked(true); },
         mrOK, QStringLiteral("You have not specified a file from which to import your quick text"), false,
         at(&SetupWizardDialog::edtImportQTFromFile)},
        {"import folder missing", swpQTImport, [](SetupWizardDialog &d) { d.rdbImportQTFromFolder->setChecked(true); },
         mrOK, QStringLiteral("You have not specified a folder from which to import your quick text"), false,
         at(&SetupWizardDialog::edtImportQTFromFolder)},
        {"no processed-messages folder", swpMailAccountFolders,
         [](SetupWizardDialog &d) { d.edtARAMoveProcessed->clear(); }, mrOK,
         QStringLiteral("You have not specified a mail account folder to move your processed messages"), false,
         at(&SetupWizardDialog::edtARAMoveProcessed)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        auto dlg = Open(false);
        // The POP page is in the sequence only for POP retrieval, the
        // folder page only for retrieval from the mail program.
        dlg->rdbRetrievePOP->setChecked(c.page == swpPopServer);
        if (c.page == swpMailAccountFolders) {
            dlg->rdbOutlook->setChecked(true);
            dlg->rdbRetrieveSoftware->setChecked(true);
        }
        dlg->pgcWizard->setCurrentIndex(c.page);
        c.fill(*dlg);
        // The user went to Next from the boxes (the cursor left them).
        dlg->btnNext->setFocus();
        prompter.answer(c.answer);
        Next(*dlg);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        } else {
            ASSERT_FALSE(prompter.messages().isEmpty());
            EXPECT_EQ(prompter.messages().first(), c.message);
        }
        EXPECT_EQ(dlg->ActivePage() != c.page, c.passes);
        if (c.box) {
            QWidget *focus = dlg->focusWidget();
            EXPECT_EQ(focus, c.box(*dlg)) << (focus ? focus->objectName().toStdString() : "no box");
        }
        if (c.page == swpEmailSoftware && !c.passes)
            Shot(*dlg, QStringLiteral("imap_refused_%1").arg(int(c.answer)));
    }
}

TEST_F(SetupWizardTest, ImportChoicesComeBackToTheMainWindow)
{
    struct Case {
        int option; // 0 file, 1 folder, 2 nothing
        int result;
    };
    for (const Case &c : {Case{0, SetupWizardDialog::mrImportFile}, Case{1, SetupWizardDialog::mrImportFolder},
                          Case{2, int(mrOK)}}) {
        Options().EmailSoftware = 5;
        Options().RetrieveMethod = RetrievalMethod::NotSpecified;
        host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
        bool driven = false;
        QTimer::singleShot(0, [&] {
            auto *d = qobject_cast<SetupWizardDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            // A failed check must not leave the wizard waiting.
            const auto closeAnyway = qScopeGuard([d] {
                if (d->isVisible())
                    d->reject();
            });
            driven = true;
            for (int i = 0; i < 20 && d->ActivePage() != swpQTImport; ++i)
                Next(*d);
            ASSERT_EQ(d->ActivePage(), int(swpQTImport));
            if (c.option == 0) {
                prompter.answerText(QStringLiteral("/data/answers.csv"));
                d->rdbImportQTFromFile->click(); // a radio button answers on its circle or caption
                Click(d->btnImportQTFromFile);
            } else if (c.option == 1) {
                prompter.answerText(QStringLiteral("/data/answers"));
                d->rdbImportQTFromFolder->click();
                Click(d->btnImportQTFromFolder);
                d->chkImportQTSubfolders->click();
            }
            Next(*d);
        });
        const SetupWizardOutcome outcome = RunSetupWizard(false);
        EXPECT_TRUE(driven);
        EXPECT_EQ(outcome.modalResult, c.result);
        if (c.option == 0) {
            EXPECT_EQ(outcome.edtImportQTFromFile, QStringLiteral("/data/answers.csv"));
        }
        if (c.option == 1) {
            EXPECT_EQ(outcome.edtImportQTFromFolder, QStringLiteral("/data/answers"));
            EXPECT_TRUE(outcome.chkImportQTSubfolders);
        }
    }
}


// The quick text page's choosers and its refusals say what they are for, as
// the import wizard's do, and each file type the file chooser names is one
// it lists (and no other).
TEST_F(SetupWizardTest, TheQuickTextPageSaysWhatItImports)
{
    Options().EmailSoftware = 5;
    Options().RetrieveMethod = RetrievalMethod::NotSpecified;
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    auto dlg = Open(false);
    for (int i = 0; i < 20 && dlg->ActivePage() != swpQTImport; ++i)
        Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpQTImport));

    prompter.clear();
    Click(dlg->rdbImportQTFromFile);
    Type(dlg->edtImportQTFromFile, QStringLiteral("/data/answers.csv"));
    Click(dlg->btnImportQTFromFile);   // cancelled: the box keeps its file
    Click(dlg->rdbImportQTFromFolder);
    Next(*dlg);
    Click(dlg->btnImportQTFromFolder);
    Shot(*dlg, QStringLiteral("A_import_folder"));
    ASSERT_EQ(prompter.calls().size(), 3);
    const ScriptedPrompter::Call file = prompter.calls().at(0);
    EXPECT_EQ(file.what, QStringLiteral("open"));
    EXPECT_EQ(file.caption, QStringLiteral("Select a File to Import"));
    EXPECT_EQ(file.folder, QStringLiteral("/data/answers.csv"));
    EXPECT_EQ(dlg->edtImportQTFromFile->text(), QStringLiteral("/data/answers.csv"));
    EXPECT_EQ(prompter.calls().at(1).text,
              QStringLiteral("You have not specified a folder from which to import your quick text"));
    EXPECT_EQ(prompter.calls().at(1).kind, MsgKind::Error);
    EXPECT_EQ(prompter.calls().at(2).what, QStringLiteral("folder"));
    EXPECT_EQ(prompter.calls().at(2).caption, QStringLiteral("Select a Folder to Import From"));
    EXPECT_EQ(dlg->ActivePage(), int(swpQTImport));

    // "Name (*.a, *.b)|*.a;*.b|...": what each entry names is what it matches.
    const QStringList parts = file.filter.split(QLatin1Char('|'));
    ASSERT_EQ(parts.size(), 8) << file.filter.toStdString();
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        SCOPED_TRACE(parts.at(i).toStdString());
        QStringList named = QRegularExpression(QStringLiteral("\\(([^)]*)\\)"))
                                .match(parts.at(i))
                                .captured(1)
                                .split(QStringLiteral(", "));
        QStringList matched = parts.at(i + 1).split(QLatin1Char(';'));
        named.sort();
        matched.sort();
        EXPECT_EQ(named, matched);
    }
    EXPECT_TRUE(parts.at(1).split(QLatin1Char(';')).contains(QStringLiteral("*.txt")))
        << "the import reads a .txt file as comma separated values";
}


// The quick-text page's file and folder choosers open at what their box
// names, and in the user's home folder while it names nothing (a bare name
// there too), never in the folder the program was started from; a file or
// folder chosen is where the chooser opens the next time.
TEST_F(SetupWizardTest, TheImportChoosersOpenInTheHomeFolder)
{
    Options().EmailSoftware = 5;
    Options().RetrieveMethod = RetrievalMethod::NotSpecified;
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    auto dlg = Open(false);
    for (int i = 0; i < 20 && dlg->ActivePage() != swpQTImport; ++i)
        Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpQTImport));
    const QString home = QDir::homePath();
    const struct {
        QRadioButton *choice;
        QLineEdit *box;
        QPushButton *select;
        const char *what;
        QString chosen;
    } choosers[] = {
        {dlg->rdbImportQTFromFile, dlg->edtImportQTFromFile, dlg->btnImportQTFromFile, "open",
         QStringLiteral("/srv/answers/answers.csv")},
        {dlg->rdbImportQTFromFolder, dlg->edtImportQTFromFolder, dlg->btnImportQTFromFolder, "folder",
         QStringLiteral("/srv/answers")},
    };
    for (const auto &c : choosers) {
        SCOPED_TRACE(c.what);
        Click(c.choice);
        const struct {
            QString typed;
            QString start;
        } cases[] = {
            {QString(), home},
            {QStringLiteral("  "), home},
            {QStringLiteral("answers.csv"), home + QStringLiteral("/answers.csv")},
            {QStringLiteral("/data/answers.csv"), QStringLiteral("/data/answers.csv")},
        };
        for (const auto &k : cases) {
            SCOPED_TRACE(k.typed.toStdString());
            Type(c.box, k.typed);
            prompter.clear();
            prompter.answerCancel();
            Click(c.select);
            ASSERT_EQ(prompter.calls().size(), 1);
            EXPECT_EQ(prompter.calls().at(0).what, QLatin1String(c.what));
            EXPECT_EQ(prompter.calls().at(0).folder, k.start);
            EXPECT_EQ(c.box->text(), k.typed) << "cancelled: the box keeps its text";
        }
        Type(c.box, QString());
        prompter.clear();
        prompter.answerText(c.chosen);
        Click(c.select);
        EXPECT_EQ(c.box->text(), c.chosen);
        prompter.answerCancel();
        Click(c.select);
        ASSERT_EQ(prompter.calls().size(), 2);
        EXPECT_EQ(prompter.calls().at(1).folder, c.chosen);
    }
}

// Every server box of the wizard (IMAP and IMAPS on the software page, POP3
// and POP3S, SMTP with and without SSL): turning the encryption on or off
// moves a usual port to the usual port of the new choice; a port the user
// typed, and one of the user's own, stay.
TEST_F(SetupWizardTest, ThePortsFollowTheEncryption)
{
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Example"));
    auto dlg = Open(false);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpEmailSoftware));
    Click(dlg->rdbOutlook);
    ImapAccountBox *imap = dlg->imapAccount;
    ASSERT_TRUE(imap->chkImapSSL->isChecked());
    EXPECT_EQ(imap->spnImapPort->Value(), 993);
    Click(imap->chkImapSSL);
    EXPECT_EQ(imap->spnImapPort->Value(), 143) << "IMAP";
    Click(imap->chkImapStartTLS);
    EXPECT_EQ(imap->spnImapPort->Value(), 143) << "STARTTLS upgrades the plain port";
    Click(imap->chkImapSSL);
    EXPECT_EQ(imap->spnImapPort->Value(), 993) << "IMAPS";
    EXPECT_FALSE(imap->chkImapStartTLS->isChecked()) << "STARTTLS is not shown ticked beside SSL/TLS";
    EXPECT_FALSE(imap->chkImapStartTLS->isEnabled());
    Type(imap->edtImapServer, QStringLiteral("imap.example.com"));
    Type(imap->edtImapUserName, QStringLiteral("ann"));
    Type(imap->edtImapPassword, QStringLiteral("pw"));
    Shot(*dlg, QStringLiteral("2_software_imaps"));
    Next(*dlg);

    Click(dlg->rdbRetrievePOP);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpPopServer));
    EXPECT_EQ(dlg->spnPOPPort->Value(), 110);
    Click(dlg->chkPOPSSL);
    EXPECT_EQ(dlg->spnPOPPort->Value(), 995) << "POP3S";
    Click(dlg->chkPOPSSL);
    EXPECT_EQ(dlg->spnPOPPort->Value(), 110) << "POP3";
    Type(dlg->spnPOPPort, QStringLiteral("110"));
    Click(dlg->chkPOPSSL);
    EXPECT_EQ(dlg->spnPOPPort->Value(), 110) << "typed by the user";
    Click(dlg->chkPOPSSL);
    Type(dlg->spnPOPPort, QStringLiteral("1110"));
    Click(dlg->chkPOPSSL);
    EXPECT_EQ(dlg->spnPOPPort->Value(), 1110);
    Type(dlg->edtPOPServer, QStringLiteral("pop.example.com"));
    Type(dlg->edtPOPUserName, QStringLiteral("ann"));
    Type(dlg->edtPOPPassword, QStringLiteral("pw"));
    Next(*dlg);

    ASSERT_EQ(dlg->ActivePage(), int(swpSendEmail));
    Click(dlg->rdbSendSMTP);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpSmtpServer));
    EXPECT_EQ(dlg->spnSMTPPort->Value(), 25);
    Click(dlg->chkSMTPSSL);
    EXPECT_EQ(dlg->spnSMTPPort->Value(), 465);
    Shot(*dlg, QStringLiteral("7_smtp_ssl"));
    Click(dlg->chkSMTPSSL);
    EXPECT_EQ(dlg->spnSMTPPort->Value(), 25);
    Type(dlg->spnSMTPPort, QStringLiteral("587"));
    Click(dlg->chkSMTPSSL);
    EXPECT_EQ(dlg->spnSMTPPort->Value(), 587) << "the submission port, made secure with STARTTLS";
    Type(dlg->edtSMTPServer, QStringLiteral("smtp.example.com"));

    for (int i = 0; i < 8 && dlg->isVisible(); ++i)
        Next(*dlg);
    ASSERT_FALSE(dlg->isVisible());
    EXPECT_EQ(Options().ImapServer.Port, 993);
    EXPECT_EQ(Options().PopServer.Port, 1110);
    EXPECT_TRUE(Options().PopServer.UseSSL);
    EXPECT_EQ(Options().SmtpServer.Port, 587);
    EXPECT_TRUE(Options().SmtpServer.UseSSL);
}


// An IMAPS server whose certificate the user does not trust (Cancel, or
// Return, on the question): "Select..." lists nothing and says why, and every
// new try asks about the certificate again.
TEST_F(SetupWizardTest, AnUntrustedCertificateIsAskedAboutAtEveryTry)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    QString error;
    ASSERT_TRUE(dovecot.Start(error)) << error.toStdString();
    ImapClient::SetDefaultAdditionalCaCertificates({});
    ImapClient::SetDefaultTimeouts(30000, 60000);
    const ImapServerSettings account = DovecotAccount(dovecot);
    auto dlg = OpenOnTheMailAccount();
    EnterImapAccount(*dlg, account, dovecot.ImapsPort());
    Next(*dlg);
    Next(*dlg);
    ASSERT_EQ(dlg->ActivePage(), int(swpMailAccountFolders));

    const QString why = QStringLiteral("The folders of your mail account were not read: you did not trust the "
                                       "certificate of its IMAP server.");
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        int nodes = -1;
        QString said;
        WhenPickerShows([&](MailFolderPickerDialog *picker) {
            nodes = picker->trvOutlookFolders->topLevelItemCount();
            said = picker->lblLoadError->isHidden() ? QString() : picker->lblLoadError->text();
            if (round == 0)
                KeepScreenshot(picker, QStringLiteral("wizard_4_folder_picker_untrusted"));
        });
        prompter.clear();   // no answer: the certificate is not trusted
        Click(dlg->btnARAMoveProcessed);
        EXPECT_EQ(prompter.certificates().size(), 1);
        // Told once, plainly, as the user's choice: not as an error.
        ASSERT_EQ(prompter.messages(), QStringList{why});
        EXPECT_EQ(prompter.calls().last().kind, MsgKind::Information);
        EXPECT_EQ(nodes, 0);
        EXPECT_EQ(said, why);
        EXPECT_EQ(dlg->edtARAMoveProcessed->text(), QStringLiteral("Archive"));
    }
}


// Each step's Help opens the page about that step (the welcome step the
// wizard's own page), and every field that page lists is one the step
// shows. Every road is walked for its steps.
TEST_F(SetupWizardTest, EachStepsHelpIsAboutThatStep)
{
    const QMap<int, QString> expected{
        {swpWelcome, QStringLiteral("index65.htm")},        {swpUserDetails, QStringLiteral("index651.htm")},
        {swpEmailSoftware, QStringLiteral("index652.htm")}, {swpRetrieveEmail, QStringLiteral("index653.htm")},
        {swpMailAccountFolders, QStringLiteral("index654.htm")}, {swpPopServer, QStringLiteral("index655.htm")},
        {swpSendEmail, QStringLiteral("index656.htm")},     {swpSmtpServer, QStringLiteral("index657.htm")},
        {swpSignature, QStringLiteral("index658.htm")},     {swpProducts, QStringLiteral("index659.htm")},
        {swpQTImport, QStringLiteral("index660.htm")},      {swpLocalMailOptions, QStringLiteral("index661.htm")},
    };
    QMap<int, QString> opened;
    const auto help = [&](SetupWizardDialog &dlg) {
        const int page = dlg.ActivePage();
        SCOPED_TRACE(dlg.lblHeading->text().toStdString());
        host.topics.clear();
        Click(dlg.btnHelp);
        ASSERT_EQ(host.topics.size(), 1);
        opened[page] = host.topics.first();
        if (page == swpWelcome)
            return;
        const QStringList shown = ShownTexts(dlg.pages[page]);
        const QStringList fields = HelpFields(host.topics.first());
        EXPECT_FALSE(fields.isEmpty());
        for (const QString &field : fields)
            EXPECT_TRUE(shown.contains(field)) << field.toStdString() << " is not on the step";
    };
    // Walks on with Next, Help on every step, until Stop is showing.
    const auto walk = [&](SetupWizardDialog &dlg, int stop) {
        for (int i = 0; i < 12 && dlg.isVisible(); ++i) {
            help(dlg);
            if (dlg.ActivePage() == stop)
                return;
            prompter.answer(mrYes);   // an empty POP server or log-on: go on
            prompter.answer(mrYes);
            Next(dlg);
            prompter.clear();
        }
    };

    // A first start without mail software: POP and SMTP.
    auto first = Open(true);
    Type(first->edtEmail, QStringLiteral("ann@example.com"));
    Type(first->edtFullName, QStringLiteral("Ann Example"));
    Type(first->edtSMTPServer, QStringLiteral("smtp.example.com"));
    walk(*first, swpQTImport);
    first->reject();
    // The mail account (IMAP), then the local mail program.
    host.loaded.Sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Example"));
    Options().ImapServer.Server = QStringLiteral("imap.example.com");
    Options().ImapServer.UserName = QStringLiteral("ann");
    Options().ImapServer.Password = QStringLiteral("pw");
    for (QRadioButton *SetupWizardDialog::*software :
         {&SetupWizardDialog::rdbOutlook, &SetupWizardDialog::rdbOtherSoftware}) {
        auto dlg = Open(false);
        Next(*dlg);
        Click((*dlg).*software);
        Next(*dlg);
        Click(dlg->rdbRetrieveSoftware);
        Next(*dlg);
        help(*dlg);
        dlg->reject();
    }
    EXPECT_EQ(opened, expected);
}

// The page on SMTP settings describes each place that asks for them as it
// is: the Options' SMTP Settings window and the wizard's SMTP step, which
// has fewer fields.
// A box's caption on every page ends with a colon, as "Email:" and
// "Port (generally this is 25):" do: the captions in the first column of
// the pages' grids.
TEST_F(SetupWizardTest, EveryBoxCaptionEndsWithAColon)
{
    SetupWizardDialog wizard;
    int captions = 0;
    for (QWidget *page : wizard.pages) {
        for (const QGridLayout *grid : page->findChildren<QGridLayout *>()) {
            for (int i = 0; i < grid->count(); ++i) {
                int row, column, rows, columns;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                const auto *label = qobject_cast<QLabel *>(grid->itemAt(i)->widget());
                if (!label || column != 0 || columns != 1)
                    continue;
                ++captions;
                EXPECT_TRUE(label->text().trimmed().endsWith(QLatin1Char(':')))
                    << page->objectName().toStdString() << ": " << label->text().toStdString();
            }
        }
    }
    EXPECT_GE(captions, 10);
}

TEST_F(SetupWizardTest, TheSmtpHelpDescribesEachPlaceAsItIs)
{
    SmtpSettingsDialog window;
    SetupWizardDialog wizard;
    struct Place {
        const char *section;
        QStringList shown;
    };
    for (const Place &p : {Place{"SmtpSettingsWindow", ShownTexts(&window)},
                           Place{"WizardSmtpStep", ShownTexts(wizard.pages[swpSmtpServer])}}) {
        SCOPED_TRACE(p.section);
        const QStringList fields = HelpFields(QStringLiteral("index64.htm"), QLatin1String(p.section));
        EXPECT_GE(fields.size(), 4);
        for (const QString &field : fields)
            EXPECT_TRUE(p.shown.contains(field)) << field.toStdString() << " is not there";
    }
}

} // namespace
