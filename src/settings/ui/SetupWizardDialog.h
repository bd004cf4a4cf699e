#pragma once
// The set-up wizard: the user's details and default profile, the mail
// software, how messages are retrieved and sent, the mail accounts, the
// folders for processed and pending messages, the salutation and signature,
// the products and a first import of quick texts. It reads the settings when
// shown and writes them only when the user finishes it; Cancel writes
// nothing.

#include "fields/FieldSources.h"
#include "mail/AccountCertificateStore.h"
#include "mail/MailProgramAccounts.h"
#include "settings/SetupWizardRules.h"
#include "shared/MailRecords.h"
#include "settings/ui/MailAccountDialogs.h"
#include "shared/ui/WizardDialog.h"
#include <QStringList>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QStackedWidget;
class ImapAccountBox;
class SpinEdit;
class GlyphButton;

// What the wizard needs of the records, of the data module and of the mail
// program's account (Services().setupWizardHost). The program's is
// ProgramSetupWizardHost; tests install their own.
class SetupWizardHost {
public:
    virtual ~SetupWizardHost() = default;

    virtual void LoadDefaultProfile(ProfileRecord &profile) = 0;
    virtual void SaveDefaultProfile(const ProfileRecord &profile) = 0;
    virtual bool ProfilesTableEmpty() = 0;
    // The names of the active products.
    virtual void GetProductNames(QStringList &names) = 0;
    virtual void ImportProductNames(const QStringList &names) = 0;
    virtual void SaveDatabase() = 0;
    // The plain signature filled for a profile and sender (the preview).
    virtual QString PersonalizeSignature(const QString &signature, const ProfileRecord &profile,
                                         const SmtpAddress &sender) = 0;
    // The accounts of the user's mail programs (Thunderbird, Evolution),
    // whose settings can fill the POP, SMTP and IMAP boxes.
    virtual QList<MailProgramAccount> GetAccounts() = 0;
    // The settings of the default account of each kind (account empty) or of
    // a named one; false when there is none.
    virtual bool GetAccountPOPSettings(const QString &account, PopServerSettings &settings) = 0;
    virtual bool GetAccountSMTPSettings(const QString &account, SmtpServerSettings &settings) = 0;
    virtual bool GetAccountIMAPSettings(const QString &account, ImapServerSettings &settings) = 0;
    // The mail program's default sender (address, name and organisation).
    virtual bool GetDefaultAccountSender(SmtpAddress &sender, QString &company) = 0;
    // Finds the folder of that name at the top of the mail program's account,
    // or creates it after asking; true with the folder's name in Folder.
    // Account is the one the wizard shows, which is stored only at Finish.
    virtual bool CreateMailFolder(const ImapServerSettings &account, const QString &name, QString &folder) = 0;
    virtual bool SelectMailFolder(const ImapServerSettings &account, const QString &prompt, bool allowInbox,
                                  QString &folder) = 0;
    virtual bool CheckSSLSupportFiles() = 0;
    virtual void ShowHelpTopic(QWidget *owner, const QString &topic) = 0;
};

class SetupWizardDialog : public WizardDialog {
    Q_OBJECT
public:
    enum { mrImportFile = 10001, mrImportFolder = 10002 };

    explicit SetupWizardDialog(QWidget *parent = nullptr);

    void SetFirstRun(bool firstRun);
    bool FirstRun() const { return m_firstRun; }
    // The pages to visit as hexadecimal page digits.
    QString GetPageSequence() const;
    void LoadFromSettings();
    bool ApplySettings();
    QString GetSalutation() const;
    QString GetSignature() const;
    void UpdateSignaturePreview();

    // The three choices as codes.
    int EmailSoftwareCode() const;
    int RetrieveCode() const;
    int SendCode() const;
    // The two roads as Next will set them on entering their pages.
    int PlannedRetrieveCode() const;
    int PlannedSendCode() const;
    // The choices that decide the pages, as the pages show them.
    SetupWizardChoices Choices() const;

    // The page stack (the base's, under this wizard's name).
    QStackedWidget *pgcWizard;
    QWidget *pages[swpPageCount];
    // Welcome
    QLabel *imgLogo;
    // User details
    QLineEdit *edtEmail, *edtFullName, *edtCompany, *edtWebSite;
    // E-mail software, with the account it stands for here
    QRadioButton *rdbOutlook, *rdbOtherSoftware, *rdbNoSoftware;
    QGroupBox *grpImapAccount;
    ImapAccountBox *imapAccount;
    QLabel *lblMaildirPath;
    QLineEdit *edtMaildirPath;
    GlyphButton *btnMaildirPath;
    // Retrieval
    QRadioButton *rdbRetrieveSoftware, *rdbRetrievePOP, *rdbRetrieveNowhere;
    QLabel *lblRetrieveSoftware;
    // Mail program folders
    QLabel *lblARAMoveProcessed, *lblMovePending;
    QLineEdit *edtARAMoveProcessed, *edtMovePending;
    GlyphButton *btnARAMoveProcessed, *btnMovePending;
    QCheckBox *chkARAOther, *chkMovePending;
    // The local mail program's originals
    QRadioButton *rdbMaildirDeleteOriginal, *rdbMaildirForwardOriginal;
    QLabel *lblMaildirForward;
    QLineEdit *edtMaildirForward;
    // POP
    QLineEdit *edtPOPServer, *edtPOPUserName, *edtPOPPassword;
    SpinEdit *spnPOPPort;
    QCheckBox *chkPOPSSL;
    QLabel *lnkOutlookPOP;
    // Sending
    QRadioButton *rdbSendSoftware, *rdbSendSMTP, *rdbSendNone;
    QLabel *lblSendSoftware;
    QLabel *lblSendLack;
    // SMTP
    QLineEdit *edtSMTPServer, *edtSMTPUserName, *edtSMTPPassword;
    SpinEdit *spnSMTPPort;
    QCheckBox *chkSMTPAuthentication, *chkSMTPSSL;
    QLabel *lblSMTPUserName, *lblSMTPPassword, *lnkOutlookSMTP, *lnkSMTP;
    // Salutation and signature
    QComboBox *cmbNameSalutation, *cmbNoNameSalutation, *cmbSignatureDetails, *cmbSignatureSignOff;
    QPlainTextEdit *memSignaturePreview;
    // Products
    QCheckBox *chkGuessProducts;
    QLabel *lblProducts;
    QPlainTextEdit *memProducts;
    // Quick text import
    QRadioButton *rdbImportQTFromFile, *rdbImportQTFromFolder, *rdbImportQTNothing;
    QLabel *lblImportQTFromFile, *lblImportQTFromFolder;
    QLineEdit *edtImportQTFromFile, *edtImportQTFromFolder;
    GlyphButton *btnImportQTFromFile, *btnImportQTFromFolder;
    QCheckBox *chkImportQTSubfolders;
    // The mail programs' accounts under the SMTP link (those with an
    // outgoing server) and the POP link (the POP3 ones).
    QMenu *mnuAccounts, *mnuPOPAccounts;

protected:
    bool FormCloseQuery(int result) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    QVector<int> PageSequence() const override;
    QString StepCaption() const override;
    QString PageHeading(int page) const override;
    bool LeavePage(int page) override;
    bool FinishWizard() override;
    int FinishedResult() const override;
    void CancelWizard() override;
    void ShowHelp() override;
    void PageShown(int page) override;

private:
    static SetupWizardHost &Host();
    // Builds the pages in the order of their indexes.
    void BuildPages();
    // Adds the page of Index, named Name, with the heading shown above it
    // and the help page its Help opens.
    QWidget *NewPage(int index, const char *name, const QString &heading, QLatin1String help);
    // What Next refuses on a page, and what it proposes on entering one.
    bool CheckPage(int page);
    void EnteredPage(int page);
    // Every page's controls enabled as its choices say.
    void UpdateEnabled();
    void SetEmailSoftwareCode(int code);
    void SetRetrieveCode(int code);
    void SetSendCode(int code);

    // The pages, each with its parts beside it in SetupWizardPages.cpp:
    // Build makes its controls, Load shows the settings in them, Update
    // enables them as its choices say, Check is what Next refuses on it,
    // Enter what Next proposes on entering it.
    void BuildWelcomePage();
    void BuildDetailsPage();
    void LoadDetailsPage(const ProfileRecord &profile);
    // A page's Next refused over what Box holds: the cursor goes back to it.
    bool RefusedAt(QWidget *Box);
    bool CheckDetailsPage();
    void BuildSoftwarePage();
    void LoadSoftwarePage(const QList<MailProgramAccount> &accounts);
    void UpdateSoftwarePage();
    bool CheckSoftwarePage();
    void BuildRetrievalPage();
    void EnterRetrievalPage();
    void BuildFoldersPage();
    void LoadFoldersPage();
    void UpdateFoldersPage();
    bool CheckFoldersPage();
    bool CreateMailFolderOfEdit(QLineEdit *edit);
    void BuildPopPage();
    void LoadPopPage(const QList<MailProgramAccount> &accounts);
    bool CheckPopPage();
    PopAccountBoxes PopBoxes() const;
    void BuildSendingPage();
    void EnterSendingPage();
    bool CheckSendingPage();
    // The sending settings of the mail account: set on the sending page in
    // this run, else the Options'.
    MailAccountSending AccountSending() const;
    // The account the wizard shows, with those sending settings.
    ImapServerSettings ShownAccount() const;
    // What the road chosen on the sending page lacks to send (the SMTP
    // road's server is asked for on its own page).
    SendingLack ChosenSendLack() const;
    // Says under the choices what the chosen road lacks; nothing when it can
    // send.
    void ShowSendLack();
    void BuildSmtpPage();
    void LoadSmtpPage(const QList<MailProgramAccount> &accounts);
    bool CheckSmtpPage();
    SmtpAccountBoxes SmtpBoxes() const;
    void BuildSignaturePage();
    void LoadSignaturePage(const ProfileRecord &profile);
    void BuildProductsPage();
    void LoadProductsPage();
    void UpdateProductsPage();
    void BuildQuickTextPage();
    void LoadQuickTextPage();
    void UpdateQuickTextPage();
    bool CheckQuickTextPage();
    void BuildLocalMailPage();
    void LoadLocalMailPage();
    void UpdateLocalMailPage();
    bool CheckLocalMailPage();

    bool m_firstRun = false;
    bool m_loaded = false;
    bool m_finished = false;           // Finish applied the answers
    // The certificates trusted when the wizard opened: a certificate the
    // user trusts in the wizard (looking up the account's folders, testing
    // its servers) is kept only when the wizard is finished.
    std::optional<TrustedCertificatesSnapshot> m_trustAtLoad;
    bool m_sendPageEntered = false;    // the sending page proposed its road once
    // The software of settings loaded to retrieve nowhere (an account that
    // only sends), 0 when they retrieve.
    int m_retrieveNowhereSoftware = 0;
    // Settings the wizard's pages cannot show (retrieval from the local
    // Maildir while sending through the mail account, say): the stored
    // methods and the choices the pages showed for them at load. A run that
    // leaves those choices as they were keeps the stored methods.
    struct UnshownMethods {
        int software = -1, retrieveShown = -1, sendShown = -1;
        int storedRetrieve = -1, storedSend = -1;
    } m_unshown;
    bool m_movingOn = false;           // Next left the page that was showing
    // The sending settings of the mail account set on the sending page,
    // stored at Finish.
    std::optional<MailAccountSending> m_accountSending;
    QString m_salutationAtLoad;
    QString m_signatureAtLoad;
    // The sign-off text put aside while "Custom" greys its box.
    QString m_signOffAside;
    QString m_headings[swpPageCount];
    QLatin1String m_help[swpPageCount];
};

// What the main window gets back from a run.
struct SetupWizardOutcome {
    int modalResult = 0;
    QString edtImportQTFromFile;
    QString edtImportQTFromFolder;
    bool chkImportQTSubfolders = false;
};
// Creates the wizard, shows it modally (with the welcome page on the first
// run) and frees it.
SetupWizardOutcome RunSetupWizard(bool firstRun, QWidget *parent = nullptr);
