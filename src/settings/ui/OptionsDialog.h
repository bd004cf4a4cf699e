#pragma once
// The Options dialog: it edits a copy of the live settings (Options()) and
// changes the live settings in one place, ApplyEditedSettings, when OK is
// pressed. Each time the dialog shows it takes a fresh copy; its controls
// show that copy (RefreshControls, with their signals blocked, so showing
// changes nothing) and write their values back into it as they change.
// Cancel, Esc and the window's close button drop the copy: every setting
// stays as it was when the dialog opened, and nothing that acts on a
// setting (the timers, the retrieval and sending methods, the profile
// order) acts before OK.
//
// The windows the dialog opens (the account and option dialogs, the
// pending options, the set-up wizard's repeat run, the folder pickers) run
// on the copy too (RunOnEditedSettings): what they store is kept only when
// Options is then closed with OK. The set-up wizard alone is kept at its
// Finish: what it changed in the copy goes into the live settings as well
// and is saved, as its profile and product records are. Profile and product
// records are written at once by their own dialogs; the profile and product
// lists and the default profile's name follow them at once.

#include "mail/AccountCertificateStore.h"
#include "settings/LiveSettings.h"
#include "shared/ui/DialogBase.h"
#include <QStringList>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QTabWidget;
class QTimeEdit;
class QVBoxLayout;
class QWidget;
class QGroupBox;
class ColorComboBox;
class ImapAccountBox;
class SpinEdit;
class GlyphButton;
struct ProfileRecord;

// What the dialog needs of the main window and of the record subsystems
// (Services().optionsDialogHost). The program's is ProgramOptionsDialogHost
// (shell/ui); tests install their own.
class OptionsDialogHost {
public:
    virtual ~OptionsDialogHost() = default;

    // Writes the settings files (on OK).
    virtual void SaveEntries() = 0;
    virtual QString SettingsFolder() const = 0;
    virtual void SetUISkin(int index) = 0;
    virtual int GetUISkin() const = 0;
    virtual void SetCloseToTray(bool value) = 0;
    // The set-up wizard as a repeat run.
    virtual void SetUpWizard() = 0;
    virtual bool CheckSSLSupportFiles() = 0;
    // Tells a change of the mail account that Settings make, and deals with
    // the old account's Inbox records as the user says, before the settings
    // are applied; false when the user keeps the old account.
    virtual bool ConfirmMailAccountChange(LiveSettings &Settings) = 0;

    // Profiles and products.
    virtual void GetProfileIndexList(QStringList &list) = 0;
    virtual QString GetProfileName(int index) = 0;
    virtual int CreateProfile() = 0;
    virtual bool EditProfile(int index) = 0;
    virtual bool DeleteProfile(int index) = 0;
    virtual void SetProfilePriority(int index, int priority) = 0;
    // Name, description, sender text, company and the personalised plain
    // signature of a profile; false when there is none.
    virtual bool ProfileDetails(int index, QString &name, QString &description, QString &email, QString &company,
                                QString &signature) = 0;
    virtual void GetProductList(QStringList &list) = 0;
    virtual QString GetProductName(int index) = 0;
    virtual int CreateProduct() = 0;
    virtual bool EditProduct(int index) = 0;
    virtual bool DeleteProduct(int index) = 0;

    // Mail-program folders and addresses.
    virtual bool SelectMailAccountFolder(const QString &prompt, bool allowInbox, QString &folder) = 0;
    virtual bool EditForwardingRecipients(QString &text) = 0;
    virtual QString ForwardRecipientsCaption(const QString &text) = 0;
    virtual bool EditEmailAddressList(const QString &prompt, QStringList &list) = 0;
    virtual void ShowPendingOptions() = 0;
    // Inserts a field token into the salutation box (the insert-field popup).
    virtual void ShowInsertFieldPopup(QWidget *under, QComboBox *target) = 0;
    // The salutation filled for a sample sender with or without a name.
    virtual QString PersonalizeSalutation(const QString &text, bool nameKnown) = 0;
    // The reply header filled for a sample message.
    virtual QString PersonalizeReplyHeader(const QString &text) = 0;
    // "Edit..." of the reply header; true on OK.
    virtual bool EditReplyHeader(QStringList &plain, QStringList &html) = 0;
    virtual void OpenSettingsFolder(const QString &folder) = 0;
    virtual void ShowHelpTopic(QWidget *owner, const QString &topic) = 0;
};

class OptionsDialog : public DialogBase {
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget *parent = nullptr);

    enum Page { pgGeneral, pgProfiles, pgProducts, pgInbox, pgProcessing, pgReply, pgSending, pgForward, pgDatabase,
                pgHidden, PageCount };

    void RefreshControls();
    void ShowEmailSoftwareOptions();
    void UpdateSendMethodControls(bool selectCurrent);
    void ShowOnlyPage(bool all, int page);
    void FillProfileList();
    void FillProductList();
    void ShowProfileDetails();
    void UpdateProfileMoveButtons();
    int SelectedProfileIndex(bool withMessage);
    int SelectedProductIndex();
    void SaveProfileOrder();
    void UpdateReplyHeaderPreview();
    // The account dialogs of the sending methods, on the settings as edited;
    // true when closed with OK.
    bool GetSMTPSettings();
    bool GetMailAccountSettings();
    bool GetSMTPServerSettings();
    static QString SendMethodAsLongString(int code);
    static QString SendMethodDescription(int code);
    bool ProfilesReordered() const { return m_profilesReordered; }
    QTabWidget *PageControl() const { return pgcOptions; }
    int RetrieveMethodAtShow() const { return m_retrieveMethodAtShow; }
    // The settings as edited: the copy taken when the dialog showed, with
    // the changes made since.
    const LiveSettings &EditedSettings() const { return m_runningOnEdited ? Options() : m_edited; }

    // Controls, by the names the settings are known under.
    QTabWidget *pgcOptions;
    QWidget *tabs[PageCount];
    QWidget *Panel1;
    GlyphButton *btnOK, *btnCancel, *btnHelp;
    // General
    QComboBox *cmbUISkin;
    SpinEdit *spn1StarStatus, *spn2StarStatus, *spnExpiredUserStatusMonths;
    QCheckBox *chkDisplayEmailInFromColumn, *chkCloseToTray, *chkAlwaysStartInInfo, *chkConfirmSingleItemDeletion,
        *chkBeepOnCompletingSlowOperation;
    QRadioButton *rdbBlockedAttachAll, *rdbBlockedAttachSelected;
    QLineEdit *edtBlockedAttach;
    GlyphButton *btnSettingsWizard, *btnEditAttachments, *btnResetAttachments;
    // Profiles
    QListWidget *lbxProfiles;
    GlyphButton *btnAddProfile, *btnEditProfile, *btnDeleteProfile, *btnProfileUp, *btnProfileDown;
    QLineEdit *edtProfileName, *edtProfileDescription, *edtProfileEmail, *edtProfileCompany;
    QPlainTextEdit *memProfileSignature;
    // Products
    QCheckBox *chkGuessProducts;
    QLabel *lblProducts;
    QListWidget *lbxProducts;
    GlyphButton *btnAddProduct, *btnEditProduct, *btnDeleteProduct;
    // Inbox
    QComboBox *cmbRetrievalMethod;
    QLabel *lblRetrievalFolder;
    QLineEdit *edtRetrievalFolder;
    GlyphButton *btnRetrievalFolder;
    QCheckBox *chkRetrieveMailBeforeProcess, *chkAutoRetrieve, *chkRetrieveIgnoreTime;
    SpinEdit *spnAutoRetrieveDelay;
    QTimeEdit *dtpRetrieveIgnoreFrom, *dtpRetrieveIgnoreTo;
    QComboBox *cmbDoubleClickAction;
    QCheckBox *chkReplyOverdueColor;
    QLabel *lblReplyOverdueDelay;
    QComboBox *cmbReplyOverdueDelay;
    ColorComboBox *cmbReplyOverdueColor;
    QCheckBox *chkAutoPreviewOnlyUnread;
    QComboBox *cmbAfterSingleReplyAction;
    GlyphButton *btnAdvancedInbox, *btnPendingOptions;
    // The mail software's account (Options().ImapServer) and local mail folder
    QGroupBox *grpMailAccount;
    ImapAccountBox *imapAccount;
    QLabel *lblMaildirPath;
    QLineEdit *edtMaildirPath;
    GlyphButton *btnMaildirPath;
    // Processing
    QComboBox *cmbAfterReplyingAction;
    QLabel *lblARAMoveProcessed, *lblARAForwardProcessed;
    QLineEdit *edtARAMoveProcessed, *edtARAForwardProcessed;
    GlyphButton *btnARAMoveProcessed, *btnARAForwardProcessed;
    QComboBox *cmbAfterDeletionAction;
    QLabel *lblADAMoveProcessed, *lblADAForwardProcessed;
    QLineEdit *edtADAMoveProcessed, *edtADAForwardProcessed;
    GlyphButton *btnADAMoveProcessed, *btnADAForwardProcessed;
    QComboBox *cmbProcessOrder;
    QCheckBox *chkDontUseInboxOrder, *chkOnlyProcessInboxUnread;
    // Replying
    QCheckBox *chkIncludeToRecips, *chkIncludeCcRecips;
    QLabel *lblIgnoredAddresses;
    QListWidget *lbxIgnoredAddresses;
    GlyphButton *btnIgnoredAddresses;
    QComboBox *cmbSalutation;
    GlyphButton *btnSalutation;
    QLabel *lblSalutationPreview1, *lblSalutationPreview2;
    QLabel *lblMessageFormat;
    QComboBox *cmbMessageFormat;
    QCheckBox *chkBayesianDetection;
    QLabel *lblMinimumBayesian1, *lblMinimumBayesian2;
    SpinEdit *spnMinimumBayesianUsagePercent;
    GlyphButton *btnRespondingOptions;
    // Sending
    QComboBox *cmbSendMethod;
    GlyphButton *btnSMTPSettings;
    QLabel *lblSendMethodDescription;
    QCheckBox *chkSendMailImmediately, *chkAutoSend, *chkSendIgnoreTime;
    SpinEdit *spnAutoSendDelay;
    QTimeEdit *dtpSendIgnoreFrom, *dtpSendIgnoreTo;
    QListWidget *lbxExceptions;
    GlyphButton *btninvalidentries;
    QCheckBox *chkCheckAddressesValid;
    GlyphButton *btnAdvancedSending;
    // Forwarding
    QListWidget *lbxForwards;
    GlyphButton *btnAddForward, *btnEditForward, *btnDeleteForward;
    QCheckBox *chkForwardIncludeRecent;
    QLabel *lblForwardReplyAddress;
    QComboBox *cmbForwardReplyAddress;
    QPlainTextEdit *memReplyHeaderPreview;
    GlyphButton *btnEditReplyHeader;
    // Database
    QCheckBox *chkStrictChangeDetection, *chkFastDB;
    QLineEdit *edtSettingsFolder;
    GlyphButton *btnViewFiles;
    QComboBox *cmbAutoBackUp;
    QCheckBox *chknewBUfilename;
    QLineEdit *edtBackUpFolder;
    GlyphButton *btnBackUpFolder;
    QCheckBox *chkContactsForResponses, *chkContactsForForwards, *chkContactsForArchives, *chkContactsForRecipients;
    // Hidden
    QLineEdit *edtStationeryFolder, *edtStationeryFile;
    QLabel *lblStationeryFile;
    GlyphButton *btnStationeryFolder, *btnStationeryFile;
    QCheckBox *chkShowNewMessageButton, *chkInternalAutoCorrect;

    // Handlers that tests and the main window call directly.
    void btnOKClick();
    void btnRetrievalFolderClick();
    void btnSMTPSettingsClick();
    // The user chose the sending method shown: what it lacks is told, and
    // mended on request.
    void SendMethodChosen();
    void Panel1MouseUp(Qt::KeyboardModifiers modifiers);

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildGeneral();
    void BuildProfiles();
    void BuildProducts();
    void BuildInbox();
    void BuildMailSoftwareAccount(QWidget *page, QVBoxLayout *v);
    void BuildProcessing();
    void BuildReply();
    void BuildSending();
    void BuildForward();
    void BuildDatabase();
    void BuildHidden();
    void ConnectEditing();
    void ShowEditedValues();
    void UpdateEnabled();
    // The controls that do not apply to the chosen retrieval and sending
    // methods are disabled: the retrieval folder, the mail account's boxes
    // and the local mail folder.
    void UpdateMailAccountEnabled();
    // Copies what the dialog takes only at OK into the edited settings, makes
    // them the live settings and acts on them (the mail program's Inbox
    // records, the profile order, the tray and skin, the settings files).
    bool ApplyEditedSettings();
    // Runs a window the dialog opens with the edited settings standing in
    // for the live ones: it reads what the dialog shows, and what it stores
    // goes into the edited settings. The default profile's name, which the
    // profile records decide, goes live at once.
    void RunOnEditedSettings(const std::function<void()> &run);
    // The profile and product lists and the default profile's name as the
    // records have them now, in the live and the edited settings.
    void TakeRecordValues();
    // The settings as edited: while a window the dialog opened runs, they
    // stand in for the live settings (what the window and the dialog's own
    // controls change goes there).
    LiveSettings &Edited() { return m_runningOnEdited ? Options() : m_edited; }
    void SetToolTips();
    void AfterActionChanged(bool replying);
    // After the user switched the retrieval source: what becomes of the
    // originals (the actions were Replying and Deletion before the switch)
    // is told when the switch changed it, and the mail account's actions
    // come back when the user switches back to it.
    void OriginalActionsFollowRetrieval(const QString &Replying, const QString &Deletion);
    void SalutationChanged();
    void FillListWidget(QListWidget *list, const QStringList &items);
    bool Refuse(const QString &text, MsgKind kind, int page);
    // OK with messages retrieved from a local mail folder that is not a
    // Maildir (and was changed since the dialog showed): true when the user
    // keeps it anyway; otherwise the cursor is back in its box.
    bool MaildirFolderAccepted();

    LiveSettings m_edited;
    // The certificates trusted when the dialog showed: a certificate the user
    // trusts from the dialog or a window it opens (a "Test Settings", a
    // folder picker) is kept only when the dialog closes with OK.
    std::optional<TrustedCertificatesSnapshot> m_trustAtShow;
    bool m_runningOnEdited = false;
    bool m_profilesReordered = false;
    int m_retrieveMethodAtShow = -1;
    int m_fastDBShownState = 0;
    bool m_refreshing = false;
    // The actions on originals that a switch away from the mail account
    // replaced in this showing of the dialog (empty when none was).
    QString m_replyingActionAside, m_deletionActionAside;
};

// Shows the dialog modally; Page -1 shows every page, otherwise only that
// one. True when closed with OK.
bool ShowOptionsDialog(int page, QWidget *parent = nullptr);
bool ShowOptionsProfilesPage(QWidget *parent = nullptr);
bool ShowOptionsProductsPage(QWidget *parent = nullptr);
// The dialog used by ShowOptionsDialog (created on first use).
OptionsDialog *GetOptionsDialog(QWidget *parent = nullptr);
// Normalises the retrieval-folder box text against the stored folder.
QString NormalizeRetrievalFolder(const QString &text, const QString &stored);
