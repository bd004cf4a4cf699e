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
#include "settings/ui/SetupWizardDialog.h"
#include "settings/WindowPlaces.h"
#include "records/Profiles.h"
#include "shared/MailRecords.h"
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
#include <QAbstractSpinBox>
#include <QToolTip>
#include <QHelpEvent>
#include "mail/ui/MailFolderPickerDialog.h"
#include "mail/ui/PendingMessageDialog.h"
#include "MailTestServers.h"
#include "platform/ImapClient.h"
#include "platform/IniFile.h"
#include "platform/Pop3Client.h"
#include "shared/ui/EditEntriesDialog.h"
#include <QAbstractItemView>
#include <QPlainTextEdit>
#include <QTimeEdit>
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
    int accountChecks = 0;
    QStringList profiles{QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")};
    QList<QPair<int, int>> priorities;

    void SaveEntries() override
    {
        ++saves;
        state.SettingsSaveable = true;
        ::SaveEntries(folder, Options(), state, settingsHost);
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
    // The mail account's folder the user picks.
    QString folderToPick;
    // With realPicker the program's folder picker shows the account's folders.
    bool realPicker = false;
    bool SelectMailAccountFolder(const QString &prompt, bool allowInbox, QString &folder) override
    {
        if (realPicker)
            return ProgramOptionsDialogHost::SelectMailAccountFolder(prompt, allowInbox, folder);
        if (folderToPick.isEmpty())
            return false;
        folder = folderToPick;
        return true;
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

// Long values open at their starts on the dialog's first, middle and last
// pages; a short one as well.
TEST_F(OptionsDialogTest, LongValuesOpenAtTheirStarts)
{
    LiveSettings &o = Options();
    o.edtBlockedAttach = QStringLiteral("ade,adp,app,bas,bat,chm,cmd,com,cpl,crt,exe,hlp,hta,inf,ins,isp,js,jse,lnk,"
                                        "mdb,mde,msc,msi,msp,mst,pcd,pif,reg,scr,sct,shs,url,vb,vbe,vbs,wsc,wsf,wsh");
    o.edtBackUpFolder = QStringLiteral("/home/ann/Documents/Customer Service/Back-ups of the mail database/2026");
    o.edtStationeryFolder = QStringLiteral("/home/ann/Documents/Customer Service/Stationery for the spring campaign");
    auto dlg = Open();
    for (QLineEdit *box : {dlg->edtBlockedAttach, dlg->edtRetrievalFolder, dlg->edtBackUpFolder,
                           dlg->edtStationeryFolder}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(box->text().isEmpty());
        EXPECT_EQ(box->cursorPosition(), 0);
    }
    EXPECT_EQ(dlg->edtBackUpFolder->text(), o.edtBackUpFolder);
    for (const int page : {int(OptionsDialog::pgGeneral), int(OptionsDialog::pgDatabase)}) {
        dlg->pgcOptions->setCurrentIndex(page);
        KeepScreenshot(dlg.get(), QStringLiteral("options_long_values_%1").arg(page));
    }
}

// Long values show their starts also where the dialog fills its boxes
// later: the greeting's box (editable, with its list of greetings) on a
// page shown after the dialog opened, and the boxes the dialog fills again
// after the set-up wizard ran from it, on the page that is showing.
TEST_F(OptionsDialogTest, LongValuesShowTheirStartsWhereverTheDialogFillsThem)
{
    LiveSettings &o = Options();
    o.SetSalutation(QStringLiteral("%CONDITION:MESSAGE_SENDER_FIRST_NAME<>NOTHING%Hi %MESSAGE_SENDER_FIRST_NAME%"
                                   "%CONDITION:ELSE%Dear Customer%CONDITION:END%"));
    o.SetBlockedAttachmentExtensions(QString());   // the long default list
    o.edtBackUpFolder = QStringLiteral("/home/ann/Documents/Customer Service/Back-ups of the mail database/2026");
    auto dlg = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QLineEdit *greeting = dlg->cmbSalutation->lineEdit();
    const auto shownFromStart = [&dlg](const std::vector<QLineEdit *> &boxes, const char *when) {
        QApplication::processEvents();   // drawn as the screen shows them
        for (QLineEdit *box : boxes) {
            SCOPED_TRACE(std::string(when) + ": " + box->parentWidget()->objectName().toStdString() + "/" +
                         box->objectName().toStdString());
            ASSERT_GT(box->fontMetrics().horizontalAdvance(box->text()), box->width()) << "a value longer than its box";
            EXPECT_EQ(box->cursorPosition(), 0);
        }
        Q_UNUSED(dlg)
    };

    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgReply);
    shownFromStart({greeting}, "the greeting's page shown");
    KeepScreenshot(dlg.get(), QStringLiteral("options_long_greeting"));

    // The wizard from the General page: the dialog fills its boxes again
    // while that page shows.
    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgGeneral);
    shownFromStart({dlg->edtBlockedAttach}, "the General page shown");
    Click(dlg->btnSettingsWizard);
    shownFromStart({dlg->edtBlockedAttach}, "after the wizard");
    KeepScreenshot(dlg.get(), QStringLiteral("options_long_after_wizard"));
    for (const int page : {int(OptionsDialog::pgReply), int(OptionsDialog::pgDatabase)}) {
        dlg->pgcOptions->setCurrentIndex(page);
        shownFromStart({page == OptionsDialog::pgReply ? greeting : dlg->edtBackUpFolder}, "after the wizard");
    }
}

// The controls edit the dialog's copy of the settings; the live settings
// change only at OK, the values taken from the controls at OK among them.
TEST_F(OptionsDialogTest, ControlsEditACopyThatOkKeepsThenSurvivesARestart)
{
    // As at start-up: the settings were loaded before the dialog shows.
    Options() = Reloaded();
    Options().SendMethod = smSMTP;
    Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
    auto dlg = Open();
    LiveSettings &o = Options();
    const LiveSettings &edited = dlg->EditedSettings();
    Click(dlg->chkAutoRetrieve);
    EXPECT_TRUE(edited.chkAutoRetrieve);
    TypeInto(dlg->spnAutoRetrieveDelay, QStringLiteral("45"));
    EXPECT_EQ(edited.spnAutoRetrieveDelay.Value(), 45);
    dlg->cmbProcessOrder->setCurrentIndex(poSubject);
    EXPECT_EQ(edited.cmbProcessOrder, int(poSubject));
    Click(dlg->chkContactsForRecipients);
    EXPECT_TRUE(edited.chkContactsForRecipients);
    // Nothing is live before OK.
    EXPECT_FALSE(o.chkAutoRetrieve);
    EXPECT_EQ(o.spnAutoRetrieveDelay.Value(), 20);
    EXPECT_EQ(o.cmbProcessOrder, int(poOldestFirst));
    EXPECT_FALSE(o.chkContactsForRecipients);
    // Values taken from their controls at OK.
    TypeInto(dlg->spn1StarStatus, QStringLiteral("15"));
    Click(dlg->chkCloseToTray);
    Click(dlg->chkFastDB);
    EXPECT_EQ(o.StarStatus1Star, 10);
    EXPECT_FALSE(o.CloseToTray);
    EXPECT_FALSE(o.DisableHistory);

    Click(dlg->btnOK);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), int(mrOK));
    EXPECT_TRUE(o.chkAutoRetrieve);
    EXPECT_EQ(o.spnAutoRetrieveDelay.Value(), 45);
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

// ---- Every control of every page ------------------------------------------------------

// What every control of the pages shows, by name: check states, choices,
// texts, times and list entries.
QMap<QString, QString> ShownValues(OptionsDialog &dlg)
{
    QMap<QString, QString> values;
    for (QWidget *page : dlg.tabs) {
        for (QWidget *w : page->findChildren<QWidget *>()) {
            const QString name = w->objectName();
            if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
                continue;
            if (auto *box = qobject_cast<QCheckBox *>(w))
                values[name] = QString::number(int(box->checkState()));
            else if (auto *b = qobject_cast<QAbstractButton *>(w); b && b->isCheckable())
                values[name] = QString::number(int(b->isChecked()));
            else if (auto *c = qobject_cast<QComboBox *>(w))
                values[name] = QString::number(c->currentIndex()) + QLatin1Char('|') + c->currentText();
            else if (auto *t = qobject_cast<QTimeEdit *>(w))
                values[name] = t->time().toString();
            else if (auto *e = qobject_cast<QLineEdit *>(w))
                values[name] = e->text();
            else if (auto *l = qobject_cast<QListWidget *>(w)) {
                QStringList items;
                for (int i = 0; i < l->count(); ++i)
                    items << l->item(i)->text();
                values[name] = items.join(QLatin1Char('|'));
            }
            else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
                values[name] = m->toPlainText();
        }
    }
    return values;
}

// Every file the settings are kept in, as a save of Settings writes them.
QMap<QString, QString> SettingsFiles(const LiveSettings &settings)
{
    QTemporaryDir dir;
    SettingsRunState state;
    state.SettingsSaveable = true;
    BareSettingsHost host;
    ::SaveEntries(dir.path() + QLatin1Char('/'), settings, state, host);
    QMap<QString, QString> files;
    for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            files[name] = QString::fromUtf8(f.readAll());
    }
    return files;
}

// A user's choice of the item at Index in a combo box's list.
void ChooseItemAt(QComboBox *combo, int index)
{
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    const QModelIndex item = combo->model()->index(index, combo->modelColumn());
    view->scrollTo(item);
    const QPoint centre = view->visualRect(item).center();
    QTest::mouseMove(view->viewport(), centre);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
}

// Changes, as a user does, every control of the page on show that can be
// changed now and was not changed before: boxes and times first, then
// choices, then switches (which may enable more), again and again until
// nothing more can be changed. Changed collects the names.
void ChangeEveryControlOfThePage(QWidget *page, QSet<QString> &changed)
{
    const auto usable = [&changed](QWidget *w) {
        const QString name = w->objectName();
        return !name.isEmpty() && !name.startsWith(QLatin1String("qt_")) && !changed.contains(name) &&
               w->isVisible() && w->isEnabled();
    };
    // One change of a control that can be changed now: boxes, times and
    // choices first, then switches turned on (which may enable more), and
    // only when nothing else is left a switch turned off.
    enum Stage { Boxes, Choices, SwitchesOn, SwitchesOff };
    const auto changeOne = [&](Stage stage) {
        const QList<QWidget *> widgets = page->findChildren<QWidget *>();
        for (QWidget *w : widgets) {
            if (!usable(w) || (stage != Boxes && stage != Choices) ||
                (qobject_cast<QComboBox *>(w) != nullptr) != (stage == Choices))
                continue;
            if (auto *spin = qobject_cast<SpinEdit *>(w)) {
                const int value = spin->Value();
                const bool atTop = spin->MaxValue() > spin->MinValue() && value >= spin->MaxValue();
                Type(spin, QString::number(atTop ? value - 1 : value + 1));
            } else if (auto *time = qobject_cast<QTimeEdit *>(w)) {
                QTest::keyClick(time, Qt::Key_Up);
            } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                if (edit->isReadOnly())
                    continue;
                Type(edit, QStringLiteral("changed@example.org"));
            } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
                // The next item that the combo box keeps (some fall back from
                // a choice that does not suit the other settings); an
                // editable one takes it typed.
                const QString before = combo->currentText();
                const int at = std::max(combo->currentIndex(), 0);
                for (int i = 1; i < combo->count() && combo->currentText() == before; ++i) {
                    const int next = (at + i) % combo->count();
                    if (combo->isEditable())
                        Type(combo->lineEdit(), combo->itemText(next));
                    else
                        ChooseItemAt(combo, next);
                }
                if (combo->currentText() == before)
                    continue;
            } else {
                continue;
            }
            changed << w->objectName();
            return true;
        }
        for (QWidget *w : widgets) {
            auto *button = qobject_cast<QAbstractButton *>(w);
            if (!button || !button->isCheckable() || !usable(w) || stage < SwitchesOn ||
                button->isChecked() != (stage == SwitchesOff))
                continue;
            Click(button);
            changed << w->objectName();
            if (qobject_cast<QRadioButton *>(w))   // its group changed with it
                for (QRadioButton *other : w->parentWidget()->findChildren<QRadioButton *>())
                    changed << other->objectName();
            return true;
        }
        return false;
    };
    while (changeOne(Boxes) || changeOne(Choices) || changeOne(SwitchesOn) || changeOne(SwitchesOff)) {
    }
}

class OptionsEveryControlTest : public OptionsDialogTest {
protected:
    void SetUp() override
    {
        OptionsDialogTest::SetUp();
        ASSERT_TRUE(stationery.isValid());
        LiveSettings &o = Options();
        o.RetrieveMethod = RetrievalMethod::ImapAccount;
        o.ImapServer.Server = QStringLiteral("imap.example.org");
        o.ImapServer.UserName = QStringLiteral("desk");
        o.ImapServer.Outgoing.Server = QStringLiteral("smtp.example.org");
        o.SendMethod = smMailAccount;
        o.cmbAfterReplyingAction = QStringLiteral("4");
        o.cmbAfterDeletionAction = QStringLiteral("4");
        o.DefaultProfile = QStringLiteral("Profile 4");
        QFile letter(stationery.filePath(QStringLiteral("letter.htm")));
        ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
        letter.write("<html><body>Letter</body></html>");
        letterFile = letter.fileName();
        letter.close();
        host.SaveEntries();   // the settings as the program keeps them
        host.saves = 0;
        host.folderToPick = QStringLiteral("Done");
        // The repeat run of the set-up wizard changes a setting of its own.
        host.wizard = [] { Options().ConfirmAllAutomatedActions = true; };
    }

    // Every window the pages open, each changing what it shows, then every
    // control of every page, as a user does. The names of the controls
    // changed.
    QSet<QString> ChangeEverything(OptionsDialog &dlg)
    {
        QTabWidget *tabs = dlg.pgcOptions;
        QTest::mouseClick(dlg.Panel1, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier);   // the Hidden page
        const auto page = [tabs](int index) {
            tabs->setCurrentIndex(index);
            QCoreApplication::processEvents();
        };
        prompter.clear();

        page(OptionsDialog::pgGeneral);
        Click(dlg.btnSettingsWizard);
        page(OptionsDialog::pgProfiles);
        dlg.lbxProfiles->setCurrentRow(0);
        Click(dlg.btnProfileDown);

        // While messages come from the mail account: the folders the
        // originals go to.
        page(OptionsDialog::pgProcessing);
        ChooseComboItem(dlg.cmbAfterReplyingAction, dlg.cmbAfterReplyingAction->itemText(0));
        Click(dlg.btnARAMoveProcessed);
        ChooseComboItem(dlg.cmbAfterDeletionAction, dlg.cmbAfterDeletionAction->itemText(0));
        host.folderToPick = QStringLiteral("Deleted");
        Click(dlg.btnADAMoveProcessed);

        page(OptionsDialog::pgInbox);
        WhenShown<AdvancedRetrievalDialog>([](AdvancedRetrievalDialog &d) {
            Click(d.chkUnreadMessagesOnly);
            Click(d.btnOK);
        });
        Click(dlg.btnAdvancedInbox);
        WhenShown<PendingOptionsDialog>([](PendingOptionsDialog &d) {
            Click(d.chkOverdueColor);
            Click(d.btnOK);
        });
        Click(dlg.btnPendingOptions);
        ChooseComboItem(dlg.cmbRetrievalMethod, dlg.cmbRetrievalMethod->itemText(StoredRetrievalMethod(RetrievalMethod::Pop3)));
        WhenShown<PopSettingsDialog>([](PopSettingsDialog &d) {
            Type(d.edtServer, QStringLiteral("pop.example.org"));
            Type(d.edtUserName, QStringLiteral("desk"));
            Type(d.edtPassword, QStringLiteral("pop-Pw"));
            Click(d.btnOK);
        });
        Click(dlg.btnRetrievalFolder);
        // Back to the local mail program: its folder is one of the controls.
        ChooseComboItem(dlg.cmbRetrievalMethod,
                        dlg.cmbRetrievalMethod->itemText(StoredRetrievalMethod(RetrievalMethod::LocalMaildir)));

        page(OptionsDialog::pgReply);
        WhenShown<AddressListDialog>([](AddressListDialog &d) {
            d.memEmailList->setPlainText(QStringLiteral("ann@example.org"));
            Click(d.btnOK);
        });
        Click(dlg.btnIgnoredAddresses);
        WhenShown<RespondingOptionsDialog>([](RespondingOptionsDialog &d) {
            Click(d.chkExpandAllQTFolders);
            Click(d.btnOK);
        });
        Click(dlg.btnRespondingOptions);

        page(OptionsDialog::pgSending);
        WhenShown<ImapAccountDialog>([](ImapAccountDialog &d) {
            Type(d.spnOutgoingPort, QStringLiteral("2525"));
            Click(d.btnOK);
        });
        Click(dlg.btnSMTPSettings);
        WhenShown<EditEntriesDialog>([](EditEntriesDialog &d) {
            d.Memo1->appendPlainText(QStringLiteral("yahooo"));
            Click(d.btnOK);
        });
        Click(dlg.btninvalidentries);
        WhenShown<AdvancedSendingDialog>([](AdvancedSendingDialog &d) {
            Click(d.chkCheck4InternetConnection);
            Click(d.btnOK);
        });
        Click(dlg.btnAdvancedSending);

        page(OptionsDialog::pgForward);
        prompter.answerText(QStringLiteral("sales@example.org"));
        Click(dlg.btnAddForward);
        WhenShown<SnippetEditDialog>([](SnippetEditDialog &d) {
            d.memPlain->setPlainText(QStringLiteral("On %MESSAGE_DATE% you wrote:"));
            Click(d.btnOK);
        });
        Click(dlg.btnEditReplyHeader);

        page(OptionsDialog::pgDatabase);
        prompter.answerText(backUp.path());
        Click(dlg.btnBackUpFolder);

        page(OptionsDialog::pgHidden);
        prompter.answerText(stationery.path());
        Click(dlg.btnStationeryFolder);
        WhenShown<StationeryDialog>([this](StationeryDialog &d) {
            const QList<QListWidgetItem *> found = d.lbxFiles->findItems(letterFile, Qt::MatchExactly);
            if (!found.isEmpty())
                d.lbxFiles->setCurrentItem(found.first());
            Click(d.btnOK);
        });
        Click(dlg.btnStationeryFile);

        QSet<QString> changed;
        for (int i = 0; i < OptionsDialog::PageCount; ++i) {
            page(i);
            ChangeEveryControlOfThePage(dlg.tabs[i], changed);
        }
        return changed;
    }

    // The controls that show no setting: the details of the profile
    // selected, the settings folder, the product records and the header's
    // preview.
    static bool ShowsASetting(const QString &name)
    {
        static const QStringList others{"edtProfileName",    "edtProfileDescription", "edtProfileEmail",
                                        "edtProfileCompany", "memProfileSignature",   "edtSettingsFolder",
                                        "lbxProducts",       "memReplyHeaderPreview"};
        return !others.contains(name);
    }

    QTemporaryDir stationery;
    QTemporaryDir backUp;
    QString letterFile;
};

// Cancel, Esc and the window's close button, after every control of every
// page and every window they open changed something: the settings, the
// settings file and what the dialog shows when it opens again are as before,
// and nothing acted on the changes; only what the set-up wizard's Finish
// set is kept (OptionsSetupWizardTest).
TEST_F(OptionsEveryControlTest, ClosingWithoutOkLeavesEverySettingAsItWas)
{
    const LiveSettings before = Options();
    LiveSettings withWizard = before;
    withWizard.ConfirmAllAutomatedActions = true;
    const QMap<QString, QString> filesKept = SettingsFiles(withWizard);
    Options() = withWizard;
    host.SaveEntries();
    const QString iniKept = SettingsText();
    ASSERT_FALSE(iniKept.isEmpty());
    QMap<QString, QString> shownBefore;
    {
        auto dlg = Open();
        shownBefore = ShownValues(*dlg);
        dlg->reject();
    }
    const struct {
        const char *how;
        std::function<void(OptionsDialog &)> close;
    } ways[] = {
        {"Cancel", [](OptionsDialog &d) { Click(d.btnCancel); }},
        {"Esc", [](OptionsDialog &d) { QTest::keyClick(&d, Qt::Key_Escape); }},
        {"the window's close button", [](OptionsDialog &d) { d.close(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.how);
        Options() = before;
        host.SaveEntries();
        host.saves = 0;
        auto dlg = Open();
        const QSet<QString> changed = ChangeEverything(*dlg);
        // Every control that shows a setting was changed (directly or by its
        // button or window).
        const QMap<QString, QString> shown = ShownValues(*dlg);
        for (auto it = shownBefore.cbegin(); it != shownBefore.cend(); ++it) {
            if (ShowsASetting(it.key())) {
                EXPECT_NE(shown.value(it.key()), it.value()) << it.key().toStdString() << " was not changed";
            }
        }
        EXPECT_TRUE(changed.contains(QStringLiteral("spnAutoSendDelay")));
        EXPECT_TRUE(changed.contains(QStringLiteral("spnMinimumBayesianUsagePercent")));
        EXPECT_TRUE(changed.contains(QStringLiteral("cmbProcessOrder")));
        KeepScreenshot(dlg.get(), QStringLiteral("options_everything_changed"));

        way.close(*dlg);
        ASSERT_FALSE(dlg->isVisible());
        EXPECT_EQ(SettingsFiles(Options()), filesKept);
        EXPECT_EQ(SettingsText(), iniKept);
        EXPECT_EQ(host.saves, 1) << "the wizard's answer, saved at its Finish";
        EXPECT_EQ(host.accountChecks, 0) << "no change of account is asked about";
        EXPECT_TRUE(host.priorities.isEmpty());
        EXPECT_TRUE(Options().ConfirmAllAutomatedActions) << "the wizard's Finish is kept";
        EXPECT_EQ(Options().SendMethod, int(smMailAccount));
        EXPECT_EQ(Options().spnAutoSendDelay.Value(), before.spnAutoSendDelay.Value());

        dlg->show();
        const QMap<QString, QString> again = ShownValues(*dlg);
        for (auto it = shownBefore.cbegin(); it != shownBefore.cend(); ++it) {
            if (ShowsASetting(it.key())) {
                EXPECT_EQ(again.value(it.key()), it.value()) << it.key().toStdString();
            }
        }
        dlg->reject();
    }
}

// OK keeps every change, in the settings and in the file: after the settings
// are read back from it the dialog shows what it showed at OK, and the
// windows' own settings hold.
TEST_F(OptionsEveryControlTest, OkKeepsEveryChangeAlsoAfterReadingTheFileAgain)
{
    const LiveSettings before = Options();
    auto dlg = Open();
    ChangeEverything(*dlg);
    QMap<QString, QString> expected = ShownValues(*dlg);
    prompter.clear();
    Click(dlg->btnOK);
    ASSERT_FALSE(dlg->isVisible()) << prompter.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(host.saves, 2) << "at the wizard's Finish and at OK";
    EXPECT_EQ(host.accountChecks, 1) << "the change of account is asked about once";
    EXPECT_EQ(host.priorities, (QList<QPair<int, int>>{{7, 1}, {4, 2}, {9, 3}}));
    EXPECT_EQ(SettingsFiles(Options()), SettingsFiles(Reloaded()));

    Options() = Reloaded();
    const LiveSettings &o = Options();
    EXPECT_TRUE(o.ConfirmAllAutomatedActions) << "the wizard";
    EXPECT_NE(o.UnreadMessagesOnly, before.UnreadMessagesOnly);
    EXPECT_NE(o.PendingMessageOverdueColor, before.PendingMessageOverdueColor);
    EXPECT_EQ(o.PopServer.Server, QStringLiteral("pop.example.org"));
    EXPECT_EQ(o.PopServer.Password, QStringLiteral("pop-Pw"));
    EXPECT_NE(o.ExpandAllQTFolders, before.ExpandAllQTFolders);
    EXPECT_EQ(o.ImapServer.Outgoing.Port, 2525);
    EXPECT_TRUE(o.lbxExceptions.contains(QStringLiteral("yahooo")));
    EXPECT_NE(o.CheckForInternetConnection, before.CheckForInternetConnection);
    EXPECT_TRUE(o.lbxForwards.contains(QStringLiteral("sales@example.org")));
    EXPECT_EQ(o.ReplyHeaderText, QStringList{QStringLiteral("On %MESSAGE_DATE% you wrote:")});
    EXPECT_EQ(o.edtBackUpFolder, backUp.path());
    EXPECT_EQ(o.GetDefaultStationeryFile(), letterFile);

    host.profiles = {QStringLiteral("7"), QStringLiteral("4"), QStringLiteral("9")};   // as stored
    dlg->show();
    const QMap<QString, QString> shown = ShownValues(*dlg);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        if (ShowsASetting(it.key())) {
            EXPECT_EQ(shown.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    dlg->reject();
}

// The Inbox page's mail account boxes apply where messages come from the
// mail account or are sent through it, the local mail folder where they come
// from the local mail program; the others are disabled, when the dialog
// shows and as the methods are chosen.
TEST_F(OptionsDialogTest, TheMailAccountBoxesApplyOnlyToTheMethodsThatUseThem)
{
    const struct {
        RetrievalMethod retrieval;
        int sending;
        bool account, maildir, folder;
    } cases[] = {
        {RetrievalMethod::ImapAccount, smSMTP, true, false, true},
        {RetrievalMethod::LocalMaildir, smSMTP, false, true, false},
        {RetrievalMethod::Pop3, smSMTP, false, false, true},
        {RetrievalMethod::Pop3, smMailAccount, true, false, true},
        {RetrievalMethod::LocalMaildir, smMailAccount, true, true, false},
        {RetrievalMethod::NeverSet, smDirect, false, false, false},
    };
    // The retrieval folder (and its Select... or Settings...) applies to
    // the mail account's folders and the POP server's settings only.
    const auto check = [](OptionsDialog &dlg, bool account, bool maildir, bool folder) {
        EXPECT_EQ(dlg.lblRetrievalFolder->isEnabled(), folder);
        EXPECT_EQ(dlg.edtRetrievalFolder->isEnabled(), folder);
        EXPECT_EQ(dlg.btnRetrievalFolder->isEnabled(), folder);
        // (STARTTLS only ever for a plain connection.)
        for (QWidget *w : dlg.imapAccount->findChildren<QWidget *>()) {
            if (!w->objectName().isEmpty()) {
                EXPECT_EQ(w->isEnabled(), account && w != dlg.imapAccount->chkImapStartTLS)
                    << w->objectName().toStdString();
            }
        }
        EXPECT_EQ(dlg.imapAccount->edtImapServer->isEnabled(), account);
        EXPECT_EQ(dlg.edtMaildirPath->isEnabled(), maildir);
        EXPECT_EQ(dlg.btnMaildirPath->isEnabled(), maildir);
        EXPECT_EQ(dlg.lblMaildirPath->isEnabled(), maildir);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << StoredRetrievalMethod(c.retrieval) << "/" << c.sending);
        Options().RetrieveMethod = c.retrieval;
        Options().SendMethod = c.sending;
        Options().PopServer.Server = QStringLiteral("pop.example.org");
        auto dlg = Open();
        dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
        check(*dlg, c.account, c.maildir, c.folder);
        if (c.retrieval == RetrievalMethod::Pop3 && c.sending == smSMTP)
            KeepScreenshot(dlg.get(), QStringLiteral("options_inbox_pop"));
        if (c.retrieval == RetrievalMethod::LocalMaildir && c.sending == smSMTP) {
            KeepScreenshot(dlg.get(), QStringLiteral("options_inbox_maildir"));
            // The Mail Folder's chooser says what it chooses.
            prompter.clear();
            prompter.answerCancel();
            Click(dlg->btnMaildirPath);
            ASSERT_EQ(prompter.calls().size(), 1);
            EXPECT_EQ(prompter.calls().first().what, QStringLiteral("folder"));
            EXPECT_EQ(prompter.calls().first().caption, QStringLiteral("Select the Maildir Folder"));
        }
        dlg->reject();
    }

    // As the user chooses the methods.
    Options().RetrieveMethod = RetrievalMethod::Pop3;
    Options().SendMethod = smSMTP;
    auto dlg = Open();
    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
    check(*dlg, false, false, true);
    ChooseComboItem(dlg->cmbRetrievalMethod, dlg->cmbRetrievalMethod->itemText(StoredRetrievalMethod(RetrievalMethod::ImapAccount)));
    check(*dlg, true, false, true);
    ChooseComboItem(dlg->cmbRetrievalMethod, dlg->cmbRetrievalMethod->itemText(StoredRetrievalMethod(RetrievalMethod::LocalMaildir)));
    check(*dlg, false, true, false);
    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgSending);
    Options().ImapServer.Server = QString();
    prompter.answer(mrNo);   // no account yet: not set now
    ChooseComboItem(dlg->cmbSendMethod, OptionsDialog::SendMethodAsLongString(smMailAccount));
    check(*dlg, true, true, false);
    ChooseComboItem(dlg->cmbSendMethod, OptionsDialog::SendMethodAsLongString(smDirect));
    check(*dlg, false, true, false);
}

// The General page says to hover over any item for more on it: every
// control of every page, and the dialog's buttons, says what it does.
TEST_F(OptionsDialogTest, EveryControlSaysWhatItDoesOnHover)
{
    auto dlg = Open();
    QStringList without;
    QSet<QString> tips;
    int controls = 0;
    const auto isControl = [](const QWidget *w) {
        return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QComboBox *>(w) ||
               qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractSpinBox *>(w) ||
               qobject_cast<const QListWidget *>(w) || qobject_cast<const QPlainTextEdit *>(w);
    };
    // The controls of the pages and of the button panel, not their own parts
    // (the arrows of a number box).
    QList<QWidget *> all = dlg->Panel1->findChildren<QWidget *>();
    for (QWidget *page : dlg->tabs)
        all += page->findChildren<QWidget *>();
    for (QWidget *w : all) {
        const QString name = w->objectName();
        if (!isControl(w) || isControl(w->parentWidget()) || name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        ++controls;
        if (w->toolTip().trimmed().isEmpty())
            without << name;
        else
            tips << w->toolTip();
    }
    EXPECT_GT(controls, 100);
    EXPECT_TRUE(without.isEmpty()) << without.join(QLatin1Char(' ')).toStdString();
    EXPECT_GT(tips.size(), 100) << "each its own text";

    // Shown where the cursor rests.
    dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgSending);
    QCoreApplication::processEvents();
    QHelpEvent hover(QEvent::ToolTip, QPoint(5, 5), dlg->spnAutoSendDelay->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(dlg->spnAutoSendDelay, &hover);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<p>Minutes between two automatic sending runs</p>"));
    QToolTip::hideText();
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
        // A Maildir there, or OK asks about the folder.
        Options().MaildirPath = dir.path() + QStringLiteral("/Maildir");
        for (const char *sub : {"cur", "new", "tmp"})
            ASSERT_TRUE(QDir().mkpath(Options().MaildirPath + QLatin1Char('/') + QLatin1String(sub)));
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
    // Switching away turns the stored action into 4, and says so.
    dlg->cmbRetrievalMethod->setCurrentIndex(StoredRetrievalMethod(RetrievalMethod::Pop3));
    EXPECT_EQ(dlg->EditedSettings().cmbAfterReplyingAction, QStringLiteral("4"));
    EXPECT_EQ(Options().cmbAfterReplyingAction, QStringLiteral("2")) << "until OK";
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().first().contains(
        QLatin1String("\"After I reply, forward or archive a message with Vandor Relay:\" changes from \"Prompt me "
                      "for a mail account folder to move the original message\" to \"Delete the original message in "
                      "my email software\".")))
        << prompter.messages().first().toStdString();
    prompter.clear();
    EXPECT_EQ(dlg->btnRetrievalFolder->text(), QStringLiteral("Settings..."));
    EXPECT_EQ(dlg->edtRetrievalFolder->text(), QStringLiteral("POP Server"));
    // Choosing it now explains and falls back.
    dlg->cmbAfterReplyingAction->setCurrentIndex(dlg->cmbAfterReplyingAction->findData(1));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The selected processing method is only available when retrieving from "
                                         "your mail account (IMAP).")});
    EXPECT_EQ(dlg->EditedSettings().cmbAfterReplyingAction, QStringLiteral("4"));
    EXPECT_EQ(dlg->cmbAfterReplyingAction->currentData().toInt(), 4);
}

// Switching the retrieval source from the mail account to one without its
// folders tells once what now becomes of the originals; switching back in
// the same showing of the dialog brings the mail account's choices and
// folders back (unless the user chose other actions meanwhile), and OK
// keeps them.
TEST_F(OptionsDialogTest, SwitchingAwayFromTheMailAccountTellsAndSwitchingBackRestores)
{
    const struct {
        const char *what;
        RetrievalMethod away, further;
        const char *deletion;   // the deletion action before the switch
        const char *says;
    } cases[] = {
        {"to the Maildir, both actions moving", RetrievalMethod::LocalMaildir, RetrievalMethod::Pop3, "1",
         "Messages now come from your local mail program (Maildir), which has no mail account folders: once you have "
         "processed a message in Vandor Relay, its original moves to the Trash folder of the Maildir (.Trash)."},
        {"to POP, only the replying action moving", RetrievalMethod::Pop3, RetrievalMethod::LocalMaildir, "3",
         "Messages now come from a POP server, which has no mail account folders to move their originals to."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Options().RetrieveMethod = RetrievalMethod::ImapAccount;
        Options().ImapServer.Server = QStringLiteral("imap.example.com");
        Options().cmbAfterReplyingAction = QStringLiteral("1");
        Options().edtARAMoveProcessed = QStringLiteral("Done");
        Options().cmbAfterDeletionAction = QLatin1String(c.deletion);
        Options().edtADAMoveProcessed = QStringLiteral("Deleted");
        Options().edtADAForwardProcessed = QStringLiteral("archive@example.com");
        auto dlg = Open();
        const bool deletionMoves = QLatin1String(c.deletion) == QLatin1String("1");
        prompter.clear();
        ChooseComboItem(dlg->cmbRetrievalMethod, dlg->cmbRetrievalMethod->itemText(StoredRetrievalMethod(c.away)));
        ASSERT_EQ(prompter.messages().size(), 1);
        QString said = QLatin1String(c.says) +
                       QStringLiteral("\r\n\r\nOn the Processing page:\r\n\"After I reply, forward or archive a "
                                      "message with Vandor Relay:\" changes from \"Move the original message to a "
                                      "mail account folder\" (Done) to \"Delete the original message in my email "
                                      "software\".");
        if (deletionMoves)
            said += QStringLiteral("\r\n\"When I delete a message in Vandor Relay:\" changes from \"Move the original "
                                   "message to a mail account folder\" (Deleted) to \"Delete the original message in "
                                   "my email software\".");
        said += QStringLiteral("\r\n\r\nChoose the mail account (IMAP) again before you close the Options to keep "
                               "your choice.");
        EXPECT_EQ(prompter.messages().first(), said);
        EXPECT_EQ(prompter.calls().first().kind, MsgKind::Information);
        EXPECT_EQ(dlg->cmbAfterReplyingAction->currentData().toInt(), int(omaDelete));

        // On to the other source without the folders: nothing changes, nothing is said.
        ChooseComboItem(dlg->cmbRetrievalMethod, dlg->cmbRetrievalMethod->itemText(StoredRetrievalMethod(c.further)));
        EXPECT_EQ(prompter.messages().size(), 1);

        // Back: the choices and their folders as they were.
        ChooseComboItem(dlg->cmbRetrievalMethod,
                        dlg->cmbRetrievalMethod->itemText(StoredRetrievalMethod(RetrievalMethod::ImapAccount)));
        EXPECT_EQ(prompter.messages().size(), 1);
        EXPECT_EQ(dlg->cmbAfterReplyingAction->currentData().toInt(), int(omaMoveToFolder));
        EXPECT_EQ(dlg->edtARAMoveProcessed->text(), QStringLiteral("Done"));
        EXPECT_TRUE(dlg->edtARAMoveProcessed->isEnabled());
        EXPECT_EQ(dlg->cmbAfterDeletionAction->currentData().toString(), QLatin1String(c.deletion));
        EXPECT_EQ(dlg->edtADAMoveProcessed->text(), QStringLiteral("Deleted"));
        dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgProcessing);
        if (deletionMoves)
            KeepScreenshot(dlg.get(), QStringLiteral("options_processing_after_switching_back"));

        // Away again, and the user chooses to forward the originals: switching
        // back keeps that choice.
        ChooseComboItem(dlg->cmbRetrievalMethod, dlg->cmbRetrievalMethod->itemText(StoredRetrievalMethod(c.away)));
        EXPECT_EQ(prompter.messages().size(), 2);
        ChooseComboItem(dlg->cmbAfterReplyingAction,
                        dlg->cmbAfterReplyingAction->itemText(dlg->cmbAfterReplyingAction->findData(omaForward)));
        ChooseComboItem(dlg->cmbRetrievalMethod,
                        dlg->cmbRetrievalMethod->itemText(StoredRetrievalMethod(RetrievalMethod::ImapAccount)));
        EXPECT_EQ(dlg->cmbAfterReplyingAction->currentData().toInt(), int(omaForward));
        EXPECT_EQ(dlg->cmbAfterDeletionAction->currentData().toString(), QLatin1String(c.deletion));
        ChooseComboItem(dlg->cmbAfterReplyingAction,
                        dlg->cmbAfterReplyingAction->itemText(dlg->cmbAfterReplyingAction->findData(omaMoveToFolder)));
        prompter.clear();
        Click(dlg->btnOK);
        ASSERT_FALSE(dlg->isVisible()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Options().cmbAfterReplyingAction, QStringLiteral("1"));
        EXPECT_EQ(Options().edtARAMoveProcessed, QStringLiteral("Done"));
        EXPECT_EQ(Options().cmbAfterDeletionAction, QLatin1String(c.deletion));
    }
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
        EXPECT_EQ(dlg->EditedSettings().SendMethod, answer == mrOK ? int(smLocalMailProgram) : int(smNotSpecified));
        EXPECT_FALSE(dlg->EditedSettings().chkAutoSend);
        if (answer == mrOK) {
            EXPECT_FALSE(dlg->cmbMessageFormat->isEnabled()) << "MAPI sends no HTML";
            EXPECT_FALSE(dlg->btnSMTPSettings->isEnabled());
        }
        // Taken by OK; Cancel leaves it unset, to be asked again.
        EXPECT_EQ(Options().SendMethod, int(smNotSpecified));
        Click(answer == mrOK ? dlg->btnOK : dlg->btnCancel);
        EXPECT_FALSE(dlg->isVisible());
        EXPECT_EQ(Options().SendMethod, answer == mrOK ? int(smLocalMailProgram) : int(smNotSpecified));
        EXPECT_FALSE(Options().chkAutoSend);
    }
    const SendmailPlace none(false);
    Options().SendMethod = smNotSpecified;
    prompter.clear();
    auto dlg = Open();
    EXPECT_EQ(prompter.messages().value(1), QStringLiteral("No sendmail program was found on this computer.  Install "
                                                           "a mail transfer agent (for example the package "
                                                           "\"msmtp-mta\")."));
    EXPECT_EQ(dlg->EditedSettings().SendMethod, int(smLocalMailProgram));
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

// Up and Down are enabled only where they move the selected profile: for
// one profile neither, for several Up below the first and Down above the
// last; they follow the selection as the keys and the buttons move it.
TEST_F(OptionsDialogTest, ProfileUpAndDownOnlyWhereTheyMoveTheSelection)
{
    auto dlg = std::make_unique<OptionsDialog>();
    dlg->ShowOnlyPage(false, OptionsDialog::pgProfiles);
    dlg->show();
    const auto enabled = [&dlg] {
        return std::make_pair(dlg->btnProfileUp->isEnabled(), dlg->btnProfileDown->isEnabled());
    };
    struct Case {
        QStringList profiles;
        int row;
        bool up, down;
    };
    const Case cases[] = {
        {{QStringLiteral("4")}, 0, false, false},
        {{QStringLiteral("4"), QStringLiteral("7")}, 0, false, true},
        {{QStringLiteral("4"), QStringLiteral("7")}, 1, true, false},
        {{QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")}, 0, false, true},
        {{QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")}, 1, true, true},
        {{QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")}, 2, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.profiles.join(QLatin1Char(',')).toStdString() + " row " + std::to_string(c.row));
        host.profiles = c.profiles;
        dlg->FillProfileList();
        dlg->lbxProfiles->setCurrentRow(c.row);
        EXPECT_EQ(enabled(), std::make_pair(c.up, c.down));
    }
    host.profiles = {QStringLiteral("4")};
    dlg->FillProfileList();
    dlg->lbxProfiles->setCurrentRow(0);
    EXPECT_EQ(enabled(), std::make_pair(false, false)) << "the only profile, after a longer list";

    // Moved with the keys and with the buttons, the first goes to the end.
    host.profiles = {QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")};
    dlg->FillProfileList();
    dlg->lbxProfiles->setCurrentRow(0);
    QTest::keyClick(dlg->lbxProfiles, Qt::Key_End);
    EXPECT_EQ(enabled(), std::make_pair(true, false));
    QTest::keyClick(dlg->lbxProfiles, Qt::Key_Home);
    EXPECT_EQ(enabled(), std::make_pair(false, true));
    Click(dlg->btnProfileDown);
    EXPECT_EQ(enabled(), std::make_pair(true, true));
    Click(dlg->btnProfileDown);
    EXPECT_EQ(dlg->EditedSettings().lbxProfiles, (QStringList{QStringLiteral("7"), QStringLiteral("9"), QStringLiteral("4")}));
    EXPECT_EQ(enabled(), std::make_pair(true, false));
    KeepScreenshot(dlg.get(), QStringLiteral("options_profiles_last_selected"));

    // Without a selection neither moves anything.
    dlg->lbxProfiles->setCurrentRow(-1);
    EXPECT_EQ(enabled(), std::make_pair(false, false));
    dlg->reject();
}

TEST_F(OptionsDialogTest, SalutationLosesItsOwnToken)
{
    auto dlg = Open();
    dlg->cmbSalutation->setCurrentText(QStringLiteral("Dear %salutation%%MESSAGE_SENDER_FIRST_NAME%"));
    EXPECT_EQ(dlg->EditedSettings().cmbSalutation, QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%"));
    EXPECT_EQ(dlg->cmbSalutation->currentText(), dlg->EditedSettings().cmbSalutation);
    EXPECT_EQ(dlg->lblSalutationPreview2->text(),
              QStringLiteral("Preview (Name Unknown): Dear %MESSAGE_SENDER_FIRST_NAME%[unknown]"));
}

TEST_F(OptionsDialogTest, OverdueDelayThatDoesNotReadBecomesOneDayOnShow)
{
    Options().cmbReplyOverdueDelay = QStringLiteral("5");
    auto dlg = Open();
    EXPECT_EQ(dlg->cmbReplyOverdueDelay->currentText(), QStringLiteral("1 day"));
    EXPECT_EQ(dlg->EditedSettings().cmbReplyOverdueDelay, QStringLiteral("1 day"));
    dlg->reject();
    Options().cmbReplyOverdueDelay = QStringLiteral("90 minutes");
    dlg->show();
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
    const LiveSettings &edited = dlg->EditedSettings();
    EXPECT_EQ(edited.PopServer.Server, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(edited.PopServer.Port, 1995);
    // The POP-before-SMTP account followed the retrieval account.
    EXPECT_EQ(edited.AuthenticatePopServer.Password, password);
    EXPECT_TRUE(Options().PopServer.Server.isEmpty()) << "kept only if Options is OK'd";
    Click(dlg->btnOK);
    EXPECT_EQ(Options().PopServer.Port, 1995);
    EXPECT_EQ(Options().AuthenticatePopServer.Password, password);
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
// unread messages only, for the mail account and the local Maildir (a POP
// server keeps no read state). The stored values of the mail program's switches that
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
                  (QStringList{QStringLiteral("Only retrieve unread messages from your mail account or local mail program")}));
        EXPECT_TRUE(dlg.findChildren<QComboBox *>().isEmpty());
        EXPECT_EQ(dlg.findChild<QWidget *>(QStringLiteral("btnProfiles")), nullptr);
        EXPECT_EQ(dlg.chkUnreadMessagesOnly->isEnabled(), r.offered);
        if (r.offered)
            Click(dlg.chkUnreadMessagesOnly);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(Options().UnreadMessagesOnly, r.offered);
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
        EXPECT_EQ(dlg->EditedSettings().SendMethod, method.code);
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
    EXPECT_EQ(dlg->EditedSettings().SendMethod, int(smMailAccount));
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
    EXPECT_EQ(dlg->EditedSettings().ImapServer.Outgoing.Server, QStringLiteral("mail.example.org"));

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
        EXPECT_EQ(dlg->EditedSettings().SendMethod, method);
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
    EXPECT_EQ(dlg->EditedSettings().SmtpServer.Server, QStringLiteral("smtp.example.org"));
    EXPECT_TRUE(Options().SmtpServer.Server.isEmpty()) << "kept only if Options is OK'd";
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
    EXPECT_EQ(dlg->EditedSettings().lbxForwards, (QStringList{QStringLiteral("ann@example.com,bob@example.com"),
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
        EXPECT_EQ(dlg->EditedSettings().UnformattedTextSetFontName, c.on ? QString::fromLatin1(c.shownName) : QString());
        EXPECT_EQ(dlg->EditedSettings().UnformattedTextSetFontSize, c.on ? QString::fromLatin1(c.shownSize).toInt() : 0);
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
    EXPECT_EQ(dlg.EditedSettings().ImapServer.UserName, QStringLiteral("carol"));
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
        QStringLiteral("You are changing the mail account Vandor Relay retrieves your messages from:\r\n\r\nOld: the "
                       "IMAP account alice on 127.0.0.1, port 993\r\nNew: the IMAP account carol on 127.0.0.1, port "
                       "993\r\n\r\nYour Inbox holds 1 message of the IMAP account alice on 127.0.0.1, port 993.")))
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
    EXPECT_EQ(Options().InboxAccount, QStringLiteral("imap:carol@127.0.0.1:993"));
    EXPECT_EQ(host.saves, 1);
    QFile saved(host.folder + SettingsFileName);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\r\nInboxAccount=imap:carol@127.0.0.1:993\r\n"));
}

// The question as the user sees it: a box with the three answers, Yes the
// default; closed without an answer, it keeps the old account.
TEST_F(OptionsAccountChangeTest, TheQuestionIsABoxWithItsThreeAnswers)
{
    DialogPrompter boxes;
    ScopedService<Prompter> useBoxes(&ProgramServices::prompter, &boxes);
    Options().ImapServer.Server = QStringLiteral("imap.example.org");
    OptionsDialog dlg;
    dlg.show();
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
    EXPECT_TRUE(text.contains(QLatin1String("New: the IMAP account alice on imap.example.org, port 993"))) << text.toStdString();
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
    Options().RetrieveMethod = RetrievalMethod::ImapAccount;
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

// OK with messages retrieved from a local mail folder that is no Maildir
// (missing, or without cur and new): the user is told, and No keeps the
// Options open on the folder's box with nothing changed; Yes keeps the folder
// (a mail program may make its Maildir with the first message). A Maildir,
// or a folder the user did not change, passes without a word.
TEST_F(OptionsDialogTest, AMailFolderThatIsNoMaildirIsToldAtOk)
{
    const QString maildir = dir.path() + QStringLiteral("/Maildir");
    for (const char *sub : {"cur", "new", "tmp"})
        ASSERT_TRUE(QDir().mkpath(maildir + QLatin1Char('/') + QLatin1String(sub)));
    const QString plain = dir.path() + QStringLiteral("/plain");
    ASSERT_TRUE(QDir().mkpath(plain));
    const QString missing = dir.path() + QStringLiteral("/missing");
    const struct {
        const char *name;
        RetrievalMethod before;
        QString stored, typed;
        bool asked;
    } cases[] = {
        {"missing folder", RetrievalMethod::LocalMaildir, maildir, missing, true},
        {"folder without cur and new", RetrievalMethod::LocalMaildir, maildir, plain, true},
        {"a Maildir", RetrievalMethod::LocalMaildir, missing, maildir, false},
        {"switched to the Maildir", RetrievalMethod::Pop3, missing, missing, true},
        {"unchanged", RetrievalMethod::LocalMaildir, missing, missing, false},
    };
    for (const auto &c : cases) {
        for (const ModalResult answer : {mrNo, mrYes}) {
            if (!c.asked && answer == mrNo)
                continue;
            SCOPED_TRACE(std::string(c.name) + (answer == mrYes ? ", Yes" : ", No"));
            Options() = LiveSettings();
            Options().SendMethod = smSMTP;
            Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
            Options().RetrieveMethod = c.before;
            Options().PopServer.Server = QStringLiteral("pop.example.org");
            Options().MaildirPath = c.stored;
            auto dlg = Open();
            dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
            if (c.before != RetrievalMethod::LocalMaildir)
                ChooseComboItem(dlg->cmbRetrievalMethod,
                                dlg->cmbRetrievalMethod->itemText(StoredRetrievalMethod(RetrievalMethod::LocalMaildir)));
            Type(dlg->edtMaildirPath, c.typed);
            dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgGeneral);
            prompter.clear();
            prompter.answer(answer);
            Click(dlg->btnOK);
            if (!c.asked) {
                EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('|')).toStdString();
                EXPECT_FALSE(dlg->isVisible());
                continue;
            }
            ASSERT_EQ(prompter.messages().size(), 1);
            EXPECT_EQ(prompter.messages().first(),
                      QStringLiteral("No Maildir was found at %1 (a Maildir holds the folders cur and new).\r\n\r\n"
                                     "Messages cannot be retrieved from it until it is one.  Do you want to use this "
                                     "folder anyway?")
                          .arg(c.typed));
            EXPECT_EQ(prompter.calls().first().kind, MsgKind::Warning);
            if (answer == mrNo) {
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_EQ(dlg->pgcOptions->currentIndex(), int(OptionsDialog::pgInbox));
                EXPECT_EQ(dlg->focusWidget(), dlg->edtMaildirPath);
                EXPECT_EQ(dlg->edtMaildirPath->text(), c.typed);
                EXPECT_EQ(Options().MaildirPath, c.stored) << "nothing changed";
                EXPECT_EQ(Options().RetrieveMethod, c.before);
                if (c.before == RetrievalMethod::LocalMaildir && c.typed == missing)
                    KeepScreenshot(dlg.get(), QStringLiteral("options_inbox_no_maildir"));
                dlg->reject();
            } else {
                EXPECT_FALSE(dlg->isVisible());
                EXPECT_EQ(Options().MaildirPath, c.typed);
                EXPECT_EQ(Options().RetrieveMethod, RetrievalMethod::LocalMaildir);
            }
        }
    }
}

// A certificate the user trusts from the Options ("Test Settings" in the
// account dialogs, the folder picker of a "Select...") is kept only when
// every window it was trusted in closes with OK: Cancel in the account
// dialog drops what was trusted in it, Cancel in the Options what was
// trusted since they opened. The certificates trusted before stay.
TEST_F(OptionsDialogTest, ACertificateTrustedInACancelledWindowIsNotKept)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    DovecotServer dovecot;
    QString error;
    ASSERT_TRUE(dovecot.Start(error)) << error.toStdString();
    ImapClient::SetDefaultAdditionalCaCertificates({});
    Pop3Client::SetDefaultAdditionalCaCertificates({});
    ImapClient::SetDefaultTimeouts(30000, 60000);
    const QString iniFile = services.SettingsFolder(QStringLiteral("Settings.ini"));
    const auto trusted = [&iniFile] {
        const IniFile ini(iniFile);
        QStringList keys;
        for (const QString &key : ini.ReadSection(QStringLiteral("Servers")))
            if (key.contains(QLatin1String("Certificate"), Qt::CaseInsensitive))
                keys << key + QLatin1Char('=') + ini.ReadString(QStringLiteral("Servers"), key, QString());
        return keys;
    };
    const QString olderKey = QStringLiteral("AuthenticatePOPServerCertificateSHA256=01:02");
    const QString olderServer = QStringLiteral("AuthenticatePOPServerCertificateServer=pop.example.com:995");

    // Each window: how the Options are set, and what the user does in it up
    // to the certificate's question (answered Yes).
    struct Window {
        const char *name;
        QString prefix;   // the account whose keys the trust writes
        std::function<void()> set;
        std::function<void(OptionsDialog &, bool okInWindow)> use;
    };
    const auto testAndClose = [this](QAbstractButton *test, QAbstractButton *ok, QAbstractButton *cancel,
                                     bool okInWindow) {
        prompter.answer(mrYes);   // trust the certificate
        Click(test);
        ASSERT_EQ(prompter.certificates().size(), 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
        Click(okInWindow ? ok : cancel);
    };
    const QList<Window> windows{
        {"POP Server Details", QStringLiteral("POPServer"),
         [] {
             Options().RetrieveMethod = RetrievalMethod::Pop3;
             Options().PopServer.Server = QStringLiteral("pop.example.org");
         },
         [&](OptionsDialog &dlg, bool okInWindow) {
             dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
             WithModal<PopSettingsDialog>(
                 [&](PopSettingsDialog *pop) {
                     Type(pop->edtServer, QStringLiteral("127.0.0.1"));
                     Click(pop->chkSSL);
                     Type(pop->spnPort, QString::number(dovecot.Pop3sPort()));
                     Type(pop->edtUserName, dovecot.UserName());
                     Type(pop->edtPassword, dovecot.Password());
                     testAndClose(pop->btnTest, pop->btnOK, pop->btnCancel, okInWindow);
                 },
                 [&] { Click(dlg.btnRetrievalFolder); });
         }},
    };
    for (const Window &w : windows) {
        for (const bool okInWindow : {false, true}) {
            for (const bool okInOptions : {false, true}) {
                if (!okInWindow && !okInOptions)
                    continue;   // covered by the OK in the Options below
                SCOPED_TRACE(std::string(w.name) + (okInWindow ? ": OK" : ": Cancel") +
                             (okInOptions ? ", then OK in the Options" : ", then Cancel in the Options"));
                Options() = LiveSettings();
                w.set();
                {
                    QFile::remove(iniFile);
                    IniFile ini(iniFile);
                    ini.WriteString(QStringLiteral("Servers"), olderKey.section(QLatin1Char('='), 0, 0),
                                    olderKey.section(QLatin1Char('='), 1));
                    ini.WriteString(QStringLiteral("Servers"), olderServer.section(QLatin1Char('='), 0, 0),
                                    olderServer.section(QLatin1Char('='), 1));
                    ASSERT_TRUE(ini.UpdateFile());
                }
                prompter.clear();
                auto dlg = Open();
                w.use(*dlg, okInWindow);
                EXPECT_EQ(trusted().size(), okInWindow ? 4 : 2) << trusted().join(QLatin1Char('|')).toStdString();
                Click(okInOptions ? dlg->btnOK : dlg->btnCancel);
                ASSERT_FALSE(dlg->isVisible()) << prompter.messages().join(QLatin1Char('|')).toStdString();
                const QStringList now = trusted();
                EXPECT_TRUE(now.contains(olderKey) && now.contains(olderServer));
                const bool kept = okInWindow && okInOptions;
                EXPECT_EQ(now.size(), kept ? 4 : 2) << now.join(QLatin1Char('|')).toStdString();
                EXPECT_EQ(now.filter(QRegularExpression(QLatin1Char('^') + w.prefix + QStringLiteral("CertificateSHA256="))).size(),
                          kept ? 1 : 0);
            }
        }
    }

    // The folder picker of the mail account's "Select...": the account is
    // the Options' own, so the Options' OK or Cancel decides.
    host.realPicker = true;
    for (const bool okInOptions : {false, true}) {
        SCOPED_TRACE(okInOptions ? "folder picker, then OK in the Options" : "folder picker, then Cancel");
        Options() = LiveSettings();
        Options().RetrieveMethod = RetrievalMethod::ImapAccount;
        Options().SendMethod = smSMTP;
        Options().SmtpServer.Server = QStringLiteral("127.0.0.1");
        Options().ImapServer.Server = QStringLiteral("127.0.0.1");
        Options().ImapServer.Port = dovecot.ImapsPort();
        Options().ImapServer.UseSSL = true;
        Options().ImapServer.UserName = dovecot.UserName();
        Options().ImapServer.Password = dovecot.Password();
        QFile::remove(iniFile);
        prompter.clear();
        auto dlg = Open();
        dlg->pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
        prompter.answer(mrYes);
        WithModal<MailFolderPickerDialog>(
            [](MailFolderPickerDialog *picker) {
                picker->tmrLoadFoldersTimer();
                picker->reject();
            },
            [&] { Click(dlg->btnRetrievalFolder); });
        EXPECT_EQ(prompter.certificates().size(), 1);
        EXPECT_EQ(trusted().size(), 2);
        Click(okInOptions ? dlg->btnOK : dlg->btnCancel);
        ASSERT_FALSE(dlg->isVisible()) << prompter.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(trusted().filter(QRegularExpression(QStringLiteral("^IMAPServerCertificate"))).size(),
                  okInOptions ? 2 : 0);
    }
}


// The set-up wizard run from the Options over a database: its Finish is the
// user's word on its own answers, which are kept (in the live settings,
// Settings.ini and the default profile) whether Options then closes with OK
// or Cancel; what the user changed in the Options around it still follows
// OK and Cancel. A cancelled wizard leaves nothing behind.
class OptionsSetupWizardTest : public DataModuleFixture {
protected:
    void SetUp() override
    {
        DataModuleFixture::SetUp();
        if (HasFatalFailure())
            return;
        host.folder = dir.path() + QStringLiteral("/settings/");
        QDir().mkpath(host.folder);
        LiveSettings &o = Options();
        o.EmailSoftware = 0;
        o.RetrieveMethod = RetrievalMethod::NotSpecified;
        o.SendMethod = smNotSpecified;
        o.DefaultEmailAddress = MakeSmtpAddress(QStringLiteral("old@example.com"), QStringLiteral("Old Desk"));
        host.SaveEntries();
        host.saves = 0;
        host.wizard = [] { RunSetupWizard(false); };
    }

    // The user's answers, page by page: the reply address, a POP server, an
    // SMTP server and "Dear First_Name"; then Finish, or Cancel on the
    // details page.
    static void AnswerTheWizard(SetupWizardDialog &w, bool finish,
                                const QString &popServer = QStringLiteral("pop.wizard.example"))
    {
        const auto next = [&w](int expected) {
            ASSERT_EQ(w.ActivePage(), expected);
            Click(w.btnFinish->isVisible() ? w.btnFinish : w.btnNext);
        };
        Type(w.edtEmail, QStringLiteral("desk@wizard.example"));
        Type(w.edtFullName, QStringLiteral("Wizard Desk"));
        if (!finish) {
            Click(w.btnCancel);
            return;
        }
        next(swpUserDetails);
        next(swpEmailSoftware);
        Click(w.rdbRetrievePOP);
        next(swpRetrieveEmail);
        Type(w.edtPOPServer, popServer);
        Type(w.edtPOPUserName, QStringLiteral("desk"));
        Type(w.edtPOPPassword, QStringLiteral("pop-Pw"));
        next(swpPopServer);
        Click(w.rdbSendSMTP);
        next(swpSendEmail);
        Type(w.edtSMTPServer, QStringLiteral("smtp.wizard.example"));
        next(swpSmtpServer);
        w.cmbNameSalutation->setCurrentIndex(2);   // "Dear First_Name"
        next(swpSignature);
        next(swpProducts);
        next(swpQTImport);
    }

    // The wizard's answers in a set of settings.
    static void ExpectTheWizardsAnswers(const LiveSettings &s)
    {
        EXPECT_EQ(s.RetrieveMethod, RetrievalMethod::Pop3);
        EXPECT_EQ(s.PopServer.Server, QStringLiteral("pop.wizard.example"));
        EXPECT_EQ(s.PopServer.Password, QStringLiteral("pop-Pw"));
        EXPECT_EQ(s.SendMethod, int(smSMTP));
        EXPECT_EQ(s.SmtpServer.Server, QStringLiteral("smtp.wizard.example"));
        EXPECT_TRUE(s.GetSalutation().contains(QLatin1String("Dear %MESSAGE_SENDER_FIRST_NAME%")))
            << s.GetSalutation().toStdString();
        EXPECT_EQ(s.DefaultEmailAddress.Address, QStringLiteral("desk@wizard.example"));
        EXPECT_TRUE(s.lbxIgnoredAddresses.contains(QStringLiteral("desk@wizard.example")));
    }

    LiveSettings Reloaded()
    {
        LiveSettings fresh;
        SettingsRunState state;
        BareSettingsHost h;
        ::LoadEntries(host.folder, fresh, state, false, h);
        return fresh;
    }
    QString SettingsText() const
    {
        QFile f(host.folder + SettingsFileName);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static QString DefaultProfileSender()
    {
        ProfileRecord profile;
        LoadDefaultProfile(profile);
        return FormatSmtpAddress(profile.Sender);
    }

    MailProgramPlace mailPrograms;
    TestOptionsHost host;
    ScopedService<OptionsDialogHost> useHost{&ProgramServices::optionsDialogHost, &host};
    StrictMail mail;
    ScopedService<MailServices> mailInstalled{&ProgramServices::mailServices, &mail};
};

TEST_F(OptionsSetupWizardTest, TheWizardsFinishIsKeptWhateverOptionsCloseWith)
{
    const bool autoRetrieve = Options().chkAutoRetrieve;
    const bool autoSend = Options().chkAutoSend;
    for (const bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        OptionsDialog dlg;
        dlg.show();
        // A change before the wizard and one after it.
        dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
        Click(dlg.chkAutoRetrieve);
        ASSERT_NE(dlg.EditedSettings().chkAutoRetrieve, autoRetrieve);
        dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgGeneral);
        WhenShown<SetupWizardDialog>([](SetupWizardDialog &w) { AnswerTheWizard(w, true); });
        Click(dlg.btnSettingsWizard);
        EXPECT_EQ(dlg.cmbSendMethod->currentData().toInt(), int(smSMTP)) << "the Options show the answers";
        dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgSending);
        Click(dlg.chkAutoSend);
        Click(ok ? dlg.btnOK : dlg.btnCancel);
        ASSERT_FALSE(dlg.isVisible());

        ExpectTheWizardsAnswers(Options());
        const LiveSettings next = Reloaded();
        ExpectTheWizardsAnswers(next);
        EXPECT_EQ(DefaultProfileSender(), QStringLiteral("Wizard Desk <desk@wizard.example>"));
        // The Options' own changes: kept with OK, dropped with Cancel.
        EXPECT_EQ(Options().chkAutoRetrieve, ok ? !autoRetrieve : autoRetrieve);
        EXPECT_EQ(Options().chkAutoSend, ok ? !autoSend : autoSend);
        EXPECT_EQ(next.chkAutoRetrieve, Options().chkAutoRetrieve);
        EXPECT_EQ(next.chkAutoSend, Options().chkAutoSend);

        // The next round starts from the settings as they were.
        Options().chkAutoRetrieve = autoRetrieve;
        Options().chkAutoSend = autoSend;
        Options().RetrieveMethod = RetrievalMethod::NotSpecified;
        Options().SendMethod = smNotSpecified;
        Options().PopServer = PopServerSettings();
        Options().SmtpServer = SmtpServerSettings();
        Options().SetSalutation(QString());
        Options().lbxIgnoredAddresses.clear();
        host.SaveEntries();
    }
}

// The POP page's question sends the user to the Options' Inbox page and its
// "Settings..." button, which that page shows for a POP server: after the
// wizard's Finish it is there, whatever closed the Options around it.
TEST_F(OptionsSetupWizardTest, ThePopPagesPlaceForTheServerIsThereAfterFinish)
{
    {
        OptionsDialog dlg;
        dlg.show();
        dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgGeneral);
        prompter.clear();
        prompter.answer(mrYes);   // on without a POP server
        WhenShown<SetupWizardDialog>([](SetupWizardDialog &w) { AnswerTheWizard(w, true, QString()); });
        Click(dlg.btnSettingsWizard);
        ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompter.messages().first().contains(QLatin1String(WindowPlaces::OptionsInboxSettings)))
            << prompter.messages().join(QLatin1Char('|')).toStdString();
        Click(dlg.btnCancel);
    }
    OptionsDialog again;
    again.show();
    again.pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
    EXPECT_EQ(again.pgcOptions->tabText(OptionsDialog::pgInbox).remove(QLatin1Char('&')), QStringLiteral("Inbox"));
    EXPECT_EQ(again.btnRetrievalFolder->text(), QStringLiteral("Settings..."));
    EXPECT_TRUE(again.btnRetrievalFolder->isVisibleTo(&again));
    EXPECT_TRUE(again.btnRetrievalFolder->isEnabled());
    again.reject();
}

TEST_F(OptionsSetupWizardTest, ACancelledWizardLeavesNothingBehind)
{
    const QString ini = SettingsText();
    const QString sender = DefaultProfileSender();
    const int profiles = RowCount(QStringLiteral("Profiles"));
    const int products = RowCount(QStringLiteral("Products"));
    OptionsDialog dlg;
    dlg.show();
    dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgInbox);
    Click(dlg.chkAutoRetrieve);
    const LiveSettings edited = dlg.EditedSettings();
    dlg.pgcOptions->setCurrentIndex(OptionsDialog::pgGeneral);
    WhenShown<SetupWizardDialog>([](SetupWizardDialog &w) { AnswerTheWizard(w, false); });
    Click(dlg.btnSettingsWizard);

    EXPECT_EQ(host.saves, 0);
    EXPECT_EQ(SettingsText(), ini);
    EXPECT_EQ(DefaultProfileSender(), sender);
    EXPECT_EQ(RowCount(QStringLiteral("Profiles")), profiles);
    EXPECT_EQ(RowCount(QStringLiteral("Products")), products);
    EXPECT_EQ(Options().DefaultEmailAddress.Address, QStringLiteral("old@example.com"));
    EXPECT_TRUE(Options().lbxIgnoredAddresses.isEmpty());
    EXPECT_EQ(dlg.EditedSettings().chkAutoRetrieve, edited.chkAutoRetrieve) << "the Options' own change stays";
    EXPECT_EQ(dlg.EditedSettings().DefaultEmailAddress.Address, QStringLiteral("old@example.com"));
    EXPECT_TRUE(dlg.EditedSettings().lbxIgnoredAddresses.isEmpty());
    Click(dlg.btnCancel);
    EXPECT_EQ(SettingsText(), ini);
}

} // namespace
