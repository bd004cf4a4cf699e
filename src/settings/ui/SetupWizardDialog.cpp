// The set-up wizard's frame: its heading band and buttons, the pages it
// walks through (from the choices made), Next, Previous, Cancel and what
// Finish writes. Each page, with its texts and its checks, is in
// SetupWizardPages.cpp.

#include "settings/ui/SetupWizardDialog.h"
#include "mail/MailAccount.h"
#include "mail/MailProgramAccounts.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "records/Profiles.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/SetupWizardRules.h"
#include "settings/ui/MailAccountDialogs.h"
#include "settings/ui/SettingsControls.h"
#include "shared/MailRecords.h"
#include "shared/ui/ControlRoutines.h"
#include "shared/ui/GlyphButton.h"
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
// Splits the text into trimmed lines and drops the blank ones: "A", an empty line and "B" give two
// entries. Order and duplicates are kept.
QStringList NonEmptyLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QString t = Trim(line);
        if (!t.isEmpty())
            lines << t;
    }
    return lines;
}
} // namespace

// The pointer is used without a null check, so the program must have set its host before the
// wizard is shown.
SetupWizardHost &SetupWizardDialog::Host() { return *Services().setupWizardHost; }

// ---- Construction ----------------------------------------------------------------------------

SetupWizardDialog::SetupWizardDialog(QWidget *parent) : WizardDialog(parent)
{
    setObjectName(QStringLiteral("dlgSetupWizard"));
    setWindowTitle(QStringLiteral("Setup Wizard"));
    setFixedSize(610, 470);

    // The heading stands on a white band across the top.
    MainLayout()->setContentsMargins(0, 0, 0, 8);
    auto *top = Named(new QWidget(this), "pnlTop");
    // Without this the widget would not paint its own background, and the white set in its palette
    // would not show.
    top->setAutoFillBackground(true);
    QPalette pal = top->palette();
    pal.setColor(QPalette::Window, Qt::white);
    top->setPalette(pal);
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(14, 10, 14, 10);
    // The heading is made by the base dialog. It leaves the main layout before it gets its new
    // parent, so only the band's layout places it.
    MainLayout()->removeWidget(lblHeading);
    lblHeading->setParent(top);
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.25);
    lblHeading->setFont(bold);
    topLayout->addWidget(lblHeading);
    MainLayout()->insertWidget(0, top);

    pgcWizard = pgcWiz;
    pgcWizard->setObjectName(QStringLiteral("pgcWizard"));
    pgcWizard->setContentsMargins(14, 8, 14, 0);
    ButtonRow()->setContentsMargins(14, 0, 14, 0);
    ButtonRow()->insertSpacing(ButtonRow()->indexOf(btnCancel), 12);
    btnPrevious->setText(QStringLiteral("Previous"));
    btnNext->setText(QStringLiteral("Next"));
    // Cancel asks first on a first run; Esc closes without asking.
    btnCancel->SetCancel(false);
    btnNext->setDefault(true);

    // Has to run before the connections below, which use the radio buttons the pages create.
    BuildPages();
    // A choice that adds or drops pages shows in the step at once.
    const auto stepFollows = [this] {
        // While the settings are being loaded, the buttons are ticked one after another and the
        // choices are half set, so the step is left alone until loading is done.
        if (m_loaded)
            UpdateStep();
    };
    for (QRadioButton *r : {rdbOutlook, rdbOtherSoftware, rdbNoSoftware, rdbRetrieveSoftware, rdbRetrievePOP,
                            rdbRetrieveNowhere, rdbSendSoftware, rdbSendSMTP, rdbSendNone})
        connect(r, &QRadioButton::toggled, this, stepFollows);
    // As wide as the pages need to show their check boxes and choices whole
    // in the font they have.
    setFixedSize(qMax(width(), layout()->minimumSize().width()), height());

    SetActivePage(swpUserDetails);
}

// The order of the calls must follow the swp page numbers, since NewPage expects each page to land
// at its own index. UpdateEnabled comes last because it touches controls on several pages.
void SetupWizardDialog::BuildPages()
{
    BuildWelcomePage();
    BuildDetailsPage();
    BuildSoftwarePage();
    BuildRetrievalPage();
    BuildFoldersPage();
    BuildPopPage();
    BuildSendingPage();
    BuildSmtpPage();
    BuildSignaturePage();
    BuildProductsPage();
    BuildQuickTextPage();
    BuildLocalMailPage();
    UpdateEnabled();
}

QWidget *SetupWizardDialog::NewPage(int index, const char *name, const QString &heading, QLatin1String help)
{
    QWidget *page = Named(new QWidget(pgcWizard), name);
    const int added = AddPage(page);
    // The page, its heading and its help topic are looked up by the same index, so a page added
    // out of order would show another page's texts. The check exists in debug builds only.
    Q_ASSERT(added == index);
    Q_UNUSED(added)
    pages[index] = page;
    m_headings[index] = heading;
    m_help[index] = help;
    return page;
}

// ---- Codes of the choices ---------------------------------------------------------------------

int SetupWizardDialog::EmailSoftwareCode() const
{
    if (rdbNoSoftware->isChecked())
        return 0;
    if (rdbOutlook->isChecked())
        return 1;
    // Any choice other than none or Outlook is stored as 5.
    return 5;
}

// Codes other than 0 and 1 all tick the other-software button, so a stored 3 would read back as 5
// from EmailSoftwareCode.
void SetupWizardDialog::SetEmailSoftwareCode(int code)
{
    (code == 0 ? rdbNoSoftware : code == 1 ? rdbOutlook : rdbOtherSoftware)->setChecked(true);
}

// Gathers the state of the buttons and flags into one record. The page sequence and the retrieval
// and sending codes are all worked out from it, so they rest on the same choices.
SetupWizardChoices SetupWizardDialog::Choices() const
{
    // Software is the fallback: it is the answer whenever neither of the other two buttons is
    // ticked.
    const auto road = [](const QRadioButton *none, const QRadioButton *server) {
        return none->isChecked()     ? SetupWizardRoad::None
               : server->isChecked() ? SetupWizardRoad::Server
                                     : SetupWizardRoad::Software;
    };
    SetupWizardChoices choices;
    choices.FirstRun = m_firstRun;
    choices.EmailSoftware = EmailSoftwareCode();
    choices.Retrieve = road(rdbRetrieveNowhere, rdbRetrievePOP);
    choices.Send = road(rdbSendNone, rdbSendSMTP);
    choices.SendPageEntered = m_sendPageEntered;
    choices.RetrieveNowhereSoftware = m_retrieveNowhereSoftware;
    return choices;
}

int SetupWizardDialog::RetrieveCode() const { return SetupWizardChosenRetrieveCode(Choices()); }

void SetupWizardDialog::SetRetrieveCode(int code)
{
    // Methods other than POP3 and not specified share the software button, so the page cannot tell
    // an IMAP account from a local Maildir. ApplySettings allows for this with its kept-method
    // test.
    const RetrievalMethod method = RetrievalMethodFromStored(code);
    (method == RetrievalMethod::Pop3           ? rdbRetrievePOP
     : method == RetrievalMethod::NotSpecified ? rdbRetrieveNowhere
                                               : rdbRetrieveSoftware)
        ->setChecked(true);
}

int SetupWizardDialog::SendCode() const { return SetupWizardChosenSendCode(Choices()); }

// Every code except smNotSpecified and smSMTP ticks the software button, smDirect included, so the
// button alone does not give back the stored code.
void SetupWizardDialog::SetSendCode(int code)
{
    (code == smNotSpecified ? rdbSendNone : code == smSMTP ? rdbSendSMTP : rdbSendSoftware)->setChecked(true);
}

// ---- Pages -----------------------------------------------------------------------------------

void SetupWizardDialog::SetFirstRun(bool firstRun)
{
    m_firstRun = firstRun;
    // The flag is set first because the page sequence depends on it. showEvent chooses the page
    // again once the settings are loaded.
    SetActivePage(firstRun ? swpWelcome : swpUserDetails);
}

int SetupWizardDialog::PlannedRetrieveCode() const { return SetupWizardRetrieveCode(Choices()); }

int SetupWizardDialog::PlannedSendCode() const { return SetupWizardSendCode(Choices()); }

QString SetupWizardDialog::GetPageSequence() const { return SetupWizardPageSequence(Choices()); }

QVector<int> SetupWizardDialog::PageSequence() const
{
    QVector<int> pages;
    // Each character is one page number in hexadecimal, so that numbers above 9 still take a
    // single character: "12A" gives pages 1, 2 and 10.
    for (const QChar digit : GetPageSequence())
        pages << QString(digit).toInt(nullptr, 16);
    return pages;
}

QString SetupWizardDialog::StepCaption() const { return QStringLiteral("Vandor Relay Setup Wizard (Step %1 of %2)"); }

QString SetupWizardDialog::PageHeading(int page) const
{
    return page >= 0 && page < swpPageCount ? m_headings[page] : QString();
}

bool SetupWizardDialog::LeavePage(int page)
{
    // The result is kept for PageShown, which uses it to tell a move forward from a step back. A
    // failed check leaves it false.
    m_movingOn = CheckPage(page);
    return m_movingOn;
}

void SetupWizardDialog::PageShown(int page)
{
    // Only Next enters a page with its proposals; Previous goes back to it as it was.
    if (m_movingOn)
        EnteredPage(page);
    // Used up here, so that a later Previous is not mistaken for Next.
    m_movingOn = false;
    // The page's own choices may add or drop pages: the step shows the
    // sequence as it now stands.
    UpdateStep();
}

void SetupWizardDialog::ShowHelp()
{
    const int page = ActivePage();
    // Falls back to the wizard's general topic when no valid page is active.
    Host().ShowHelpTopic(this, page >= 0 && page < swpPageCount ? m_help[page] : HelpTopics::SetupWizard);
}

void SetupWizardDialog::UpdateEnabled()
{
    UpdateSoftwarePage();
    UpdateFoldersPage();
    UpdateLocalMailPage();
    SmtpBoxes().EnableLogOn();
    UpdateProductsPage();
    UpdateQuickTextPage();
}

// ---- Loading ---------------------------------------------------------------------------------

void SetupWizardDialog::LoadFromSettings()
{
    QList<MailProgramAccount> accounts;
    {
        Hourglass hourglass = ShowHourglass();
        // The inner block limits the hourglass to the search for mail accounts; it is gone before
        // the pages are filled.
        accounts = Host().GetAccounts();
    }
    ProfileRecord profile;
    Host().LoadDefaultProfile(profile);
    LoadSignaturePage(profile);
    LoadDetailsPage(profile);
    LoadSoftwarePage(accounts);
    SetRetrieveCode(Options().StoredRetrieveMethod());
    // Reads the software buttons, so it has to come after LoadSoftwarePage.
    m_retrieveNowhereSoftware = Options().RetrieveMethod == RetrievalMethod::NotSpecified ? EmailSoftwareCode() : 0;
    LoadFoldersPage();
    LoadLocalMailPage();
    LoadPopPage(accounts);
    SetSendCode(Options().SendMethod);
    LoadSmtpPage(accounts);
    LoadProductsPage();
    LoadQuickTextPage();
    UpdateEnabled();
    // Taken after every page is filled: what the pages show, beside what the settings store.
    // ApplySettings compares against it to see whether the user changed anything. The values are
    // matched by position, so their order must follow the struct's members.
    m_unshown = {EmailSoftwareCode(), PlannedRetrieveCode(), SendCode(), Options().StoredRetrieveMethod(),
                 Options().SendMethod};
    m_loaded = true;
}

void SetupWizardDialog::showEvent(QShowEvent *event)
{
    WizardDialog::showEvent(event);
    // Loads on the first show only. A later show event, as after minimising, must not overwrite
    // what the user has typed.
    if (!m_loaded) {
        // Taken before anything is loaded, so that done can put back the state from before the
        // wizard touched it.
        m_trustAtLoad.emplace();
        LoadFromSettings();
        SetActivePage(m_firstRun ? swpWelcome : swpUserDetails);
        FocusFirstControl();
        UpdateStep();
    }
}

// ---- Next, Previous, Cancel ----------------------------------------------------------------------

bool SetupWizardDialog::CheckPage(int page)
{
    switch (page) {
    case swpUserDetails: return CheckDetailsPage();
    case swpEmailSoftware: return CheckSoftwarePage();
    case swpMailAccountFolders: return CheckFoldersPage();
    case swpLocalMailOptions: return CheckLocalMailPage();
    case swpPopServer: return CheckPopPage();
    case swpSendEmail: return CheckSendingPage();
    case swpSmtpServer: return CheckSmtpPage();
    case swpQTImport: return CheckQuickTextPage();
    // Pages without a case have nothing to check and can always be left.
    default: return true;
    }
}

void SetupWizardDialog::EnteredPage(int page)
{
    if (page == swpRetrieveEmail)
        EnterRetrievalPage();
    else if (page == swpSendEmail)
        EnterSendingPage();
    else if (page == swpSignature)
        UpdateSignaturePreview();
}

bool SetupWizardDialog::FinishWizard()
{
    ApplySettings();
    // From here on FormCloseQuery no longer asks and done no longer restores the trust state.
    m_finished = true;
    return true;
}

// The wizard does not import quick texts itself. The result code tells the caller of
// RunSetupWizard which import to run, and the paths travel in the outcome.
int SetupWizardDialog::FinishedResult() const
{
    return rdbImportQTFromFile->isChecked()     ? int(mrImportFile)
           : rdbImportQTFromFolder->isChecked() ? int(mrImportFolder)
                                                : int(mrOK);
}

void SetupWizardDialog::CancelWizard() { done(mrCancel); }

// Leaving a first set-up without Finish drops everything typed in it: Cancel,
// Esc and the window's close box all ask first, and No keeps the wizard open.
bool SetupWizardDialog::FormCloseQuery(int result)
{
    // A negative EmailSoftware marks a program not yet set up. ApplySettings stores 0, 1 or 5, so
    // after one finished run cancelling no longer asks. The test does not look at m_firstRun.
    if (m_finished || result != mrCancel || Options().EmailSoftware >= 0)
        return true;
    return MessageDlg(QStringLiteral("Are you sure you want to cancel the setup of Vandor Relay?"),
                      MsgKind::Confirmation, mbYesNo) == mrYes;
}

void SetupWizardDialog::done(int result)
{
    // The base may refuse to close when the user answers No. The window then stays visible, and
    // the tests below keep the wizard's state untouched.
    WizardDialog::done(result);
    // Closed without Finish: nothing the user did in the wizard is kept.
    if (!isVisible() && !m_finished && m_trustAtLoad) {
        m_trustAtLoad->Restore();
        // Emptied so that a second call to done cannot restore again.
        m_trustAtLoad.reset();
    }
    // Only a close that went through has its result recorded. The database is saved after a cancel
    // as well, by which time the trust state has been restored.
    if (ModalResult() == result && result != mrNone)
        Host().SaveDatabase();
}

// ---- Finishing ---------------------------------------------------------------------------------

bool SetupWizardDialog::ApplySettings()
{
    LiveSettings &o = Options();
    const QString email = Trim(edtEmail->text());
    o.AddIgnoredAddress(email);

    ProfileRecord profile;
    SetProfileRecord(MakeSmtpAddress(email, Trim(edtFullName->text())), Trim(edtCompany->text()),
                     Trim(edtWebSite->text()), GetSignature(), QString(), false, profile);
    Host().SaveDefaultProfile(profile);

    const int software = EmailSoftwareCode();
    if (software != o.EmailSoftware)
        o.SetEmailSoftware(software);
    {
        // The outgoing server is the sending method's Settings' to change.
        ImapServerSettings account = imapAccount->Account();
        // The IMAP boxes have no field for the outgoing server, so Account returns it at its
        // default. Without this line the assignment below would wipe the stored one.
        account.Outgoing = o.ImapServer.Outgoing;
        o.ImapServer = account;
        // Runs after the assignment, which replaces the whole ImapServer record and so cannot
        // overwrite what is stored here.
        if (m_accountSending)
            m_accountSending->Store();
    }
    o.MaildirPath = Trim(edtMaildirPath->text());

    if (o.MessageRetrievalFolder.isEmpty())
        o.MessageRetrievalFolder = QStringLiteral("Inbox");
    // Never a choice the retrieval page did not show, unless the user left
    // the pages' choices as they were: the Options' own mix stays then.
    const bool softwareKept = EmailSoftwareCode() == m_unshown.software;
    // True when the stored method is one the pages showed as something else and the user changed
    // neither the software nor the plan. A stored local Maildir shown under another code then
    // survives Finish. If stored and shown codes are equal this is false, and the same value is
    // simply written again.
    const bool retrieveKept = softwareKept && PlannedRetrieveCode() == m_unshown.retrieveShown &&
                              m_unshown.storedRetrieve != m_unshown.retrieveShown &&
                              (m_unshown.storedRetrieve == StoredRetrievalMethod(RetrievalMethod::LocalMaildir) ||
                               m_unshown.storedRetrieve == StoredRetrievalMethod(RetrievalMethod::ImapAccount) ||
                               m_unshown.storedRetrieve == StoredRetrievalMethod(RetrievalMethod::Pop3));
    // The same test for sending. With smDirect stored and the software button shown for it, an
    // unchanged choice keeps smDirect; picking SMTP makes the codes differ and the new one is
    // stored.
    const bool sendKept = softwareKept && SendCode() == m_unshown.sendShown && m_unshown.storedSend != m_unshown.sendShown &&
                          (m_unshown.storedSend == smMailAccount || m_unshown.storedSend == smLocalMailProgram ||
                           m_unshown.storedSend == smSMTP || m_unshown.storedSend == smDirect);
    // Comes before the branches below, which read RetrieveMethod to decide which page's answer
    // applies.
    if (!retrieveKept)
        o.SetStoredRetrieveMethod(PlannedRetrieveCode());
    // What becomes of an original is set on the road whose page asked it;
    // the other roads (and a kept road the pages did not show) keep what the
    // Options say.
    if (retrieveKept) {
        Log(Routine("SetupWizard"), QStringLiteral("The retrieval method the pages cannot show is kept"));
    } else if (o.RetrieveMethod == RetrievalMethod::ImapAccount && edtARAMoveProcessed->isEnabled() &&
        !edtARAMoveProcessed->text().isEmpty()) {
        o.SetAfterReplyingAction(omaMoveToFolder);
        o.edtARAMoveProcessed = edtARAMoveProcessed->text();
    } else if (o.RetrieveMethod == RetrievalMethod::LocalMaildir) {
        // The forwarding address is stored only when forwarding is chosen. Choosing deletion
        // leaves the earlier address in the settings.
        if (rdbMaildirForwardOriginal->isChecked())
            o.edtARAForwardProcessed = Trim(edtMaildirForward->text());
        o.SetAfterReplyingAction(rdbMaildirForwardOriginal->isChecked() ? omaForward : omaDelete);
    }
    // With the box unticked an empty folder is stored, even if the edit still holds a name.
    o.PendingMessageFolder = chkMovePending->isChecked() ? edtMovePending->text() : QString();

    // The POP and SMTP boxes are stored whichever road was chosen, so server details are not lost
    // when another method is in use.
    o.PopServer = PopBoxes().Entered();
    if (!sendKept)
        o.SendMethod = SendCode();
    o.SmtpServer = SmtpBoxes().Entered();
    o.SetSalutation(GetSalutation());
    o.chkGuessProducts = chkGuessProducts->isChecked();
    // The product list is imported only while guessing is on; otherwise the text in the box is
    // left out.
    if (o.chkGuessProducts)
        Host().ImportProductNames(NonEmptyLines(memProducts->toPlainText()));
    return true;
}

// ---- Entry routine ---------------------------------------------------------------------------

SetupWizardOutcome RunSetupWizard(bool firstRun, QWidget *parent)
{
    SetupWizardDialog dlg(parent);
    // Must come before exec, because the first show event loads the settings and picks the opening
    // page from this flag.
    dlg.SetFirstRun(firstRun);
    SetupWizardOutcome outcome;
    outcome.modalResult = dlg.exec();
    // Copied out because the dialog is destroyed on return. The fields are filled after a cancel
    // too, so the caller must go by modalResult to know whether they apply.
    outcome.edtImportQTFromFile = dlg.edtImportQTFromFile->text();
    outcome.edtImportQTFromFolder = dlg.edtImportQTFromFolder->text();
    outcome.chkImportQTSubfolders = dlg.chkImportQTSubfolders->isChecked();
    return outcome;
}
