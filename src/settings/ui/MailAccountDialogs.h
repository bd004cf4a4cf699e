#pragma once
// The mail account dialogs and the advanced retrieval and sending switches.
// None keeps a copy of a setting: each loads the live settings when created
// and writes them back on OK.

#include "mail/AccountCertificateStore.h"
#include "mail/SendMethodLack.h"
#include "settings/LiveSettings.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/DialogBase.h"
#include <QString>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QLineEdit;
class QRadioButton;
class SpinEdit;
class GlyphButton;

// Two POP accounts are the same account.
bool SamePopAccount(const PopServerSettings &a, const PopServerSettings &b);

// "Test Settings": connects and logs on with the account as entered; true on
// success, with the server's failure in Error otherwise.
bool TestPopAccount(const PopServerSettings &account, QString &error);
bool TestSmtpAccount(const SmtpServerSettings &account, int timeoutSeconds, QString &error);

// Ends what a closed window kept of the trusted certificates as it showed:
// put back unless it closed with OK.
void EndTrustSnapshot(std::optional<TrustedCertificatesSnapshot> &Snapshot, int Result);

// An account dialog whose "Test Settings" may ask the user to trust a
// server's certificate: what is trusted while it is open is kept only when
// it closes with OK (Cancel, Esc and the close box put the trusted
// certificates back as they were when it showed).
class ServerDetailsDialog : public DialogBase {
    Q_OBJECT
public:
    using DialogBase::DialogBase;
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::optional<TrustedCertificatesSnapshot> m_trustAtShow;
};

class PopSettingsDialog : public ServerDetailsDialog {
    Q_OBJECT
public:
    explicit PopSettingsDialog(QWidget *parent = nullptr);
    void SetAccount(const PopServerSettings &account);
    PopServerSettings Account() const;
    void chkUseDefaultPOPClick();

    QLabel *lblSpecify;
    QCheckBox *chkUseDefaultPOP;
    QLineEdit *edtServer;
    SpinEdit *spnPort;
    QLineEdit *edtUserName, *edtPassword;
    QCheckBox *chkSSL, *chkPOPShowErrs;
    GlyphButton *btnTest, *btnOK, *btnCancel;

protected:
    bool FormCloseQuery(int result) override;

private:
    PopAccountBoxes Boxes() const;
};

class SmtpSettingsDialog : public ServerDetailsDialog {
    Q_OBJECT
public:
    explicit SmtpSettingsDialog(QWidget *parent = nullptr);
    SmtpServerSettings Account() const;
    void UpdateEnabled();

    QLineEdit *edtServer;
    SpinEdit *spnPort, *spnTimeOut;
    QCheckBox *chkSMTPAuthentication;
    QLabel *lblUserName, *lblPassword;
    QLineEdit *edtUserName, *edtPassword;
    GlyphButton *btnPOPSettings;
    QCheckBox *chkAuthenticateSMTPViaPOP, *chkSSL;
    QLabel *LinkLabel1, *lnkOutlookSMTP;
    // The accounts of the user's mail programs with an outgoing server.
    QMenu *mnuOutlookAccounts;
    GlyphButton *btnTest, *btnOK, *btnCancel;

protected:
    bool FormCloseQuery(int result) override;

private:
    SmtpAccountBoxes Boxes() const;
};

class SmtpServerSettingsDialog : public DialogBase {
    Q_OBJECT
public:
    explicit SmtpServerSettingsDialog(QWidget *parent = nullptr);
    void UpdateDependentControls();

    QRadioButton *rdbDefaultServer, *rdbSpecifiedServer, *rdbDefaultHeloName, *rdbSpecifiedHeloName;
    QLineEdit *edtDNS, *edtHeloName;
    SpinEdit *spnConnections, *spnTimeOut, *spnServerMaxReSendAttempts, *spnResendDelay;
    QCheckBox *chkServerLastSend;
    QComboBox *cmbServerLastSend;
    GlyphButton *btnSMTPSettings, *btnOK, *btnCancel;
    QWidget *grpRetry;

protected:
    bool FormCloseQuery(int result) override;
};

// What the settings of the sending method "Via your mail account (IMAP)"
// set: the account's outgoing server (its Server, Port, UseSSL and UseAuth;
// the log-on is the account's) and the method's two switches.
struct MailAccountSending {
    SmtpServerSettings Outgoing;
    bool UseCustomSender = false;
    bool DeleteSentMessages = false;
    // As the Options hold them, and stored into them.
    static MailAccountSending FromOptions();
    void Store() const;
};

// The settings of the sending method "Via your mail account (IMAP)": the
// account it sends through (set on the Options' Inbox page) and the
// account's outgoing server, proposed from the mail program or the account's
// server while none is set.
class ImapAccountDialog : public ServerDetailsDialog {
    Q_OBJECT
public:
    // The Options' account and settings; OK stores them.
    explicit ImapAccountDialog(QWidget *parent = nullptr);
    // The settings Values of Account, kept by the caller (a window that
    // stores its settings later): OK stores nothing; Values() gives them.
    ImapAccountDialog(const ImapServerSettings &Account, const MailAccountSending &Values, QWidget *parent = nullptr);
    MailAccountSending Values() const;
    // The outgoing server as entered, with the account's log-on.
    SmtpServerSettings OutgoingServer() const;

    QLabel *lblAccount;
    QLineEdit *edtOutgoingServer;
    SpinEdit *spnOutgoingPort;
    QCheckBox *chkOutgoingSSL, *chkOutgoingAuth;
    QLabel *lblProposed;
    QRadioButton *rdbDefault, *rdbCustom;
    QLabel *lblNote;
    QCheckBox *chkAfterSendDelete;
    GlyphButton *btnTest, *btnOK, *btnCancel;

protected:
    bool FormCloseQuery(int result) override;

private:
    // The proposal's note shows while the boxes hold the proposal; once the
    // user changed it, a note that the values are the user's.
    void UpdateProposedNote();

    ImapServerSettings m_account;
    bool m_storeOnOK = false;
    // The outgoing server proposed when there was none (empty: no proposal)
    // and the note that says where it comes from.
    SmtpServerSettings m_proposed;
    QString m_proposedNote;
};

// Tells the user who chooses a sending method what it lacks (SendMethodLack):
// asks whether to set it now when the program can (true on Yes), else warns
// that it cannot send. False when nothing lacks. AccountPlace says where the
// mail account is set (SendingLackQuestion).
bool AskToMendSendingLack(SendingLack Lack, const QString &AccountPlace);

class AdvancedRetrievalDialog : public DialogBase {
    Q_OBJECT
public:
    // RetrievalIndex: the Options dialog's current retrieval combo index.
    AdvancedRetrievalDialog(int retrievalIndex, QWidget *parent = nullptr);
    void UpdateDependentControls();
    QCheckBox *chkUnreadMessagesOnly;
    GlyphButton *btnOK, *btnCancel, *btnHelp;

protected:
    bool FormCloseQuery(int result) override;

private:
    int m_retrievalIndex;
};

class AdvancedSendingDialog : public DialogBase {
    Q_OBJECT
public:
    explicit AdvancedSendingDialog(QWidget *parent = nullptr);
    QCheckBox *chkCheck4InternetConnection, *chkPersistentMultiSMTPSend, *chkRequestReadReceipts, *chkCCAllMessages,
        *chkAlwaysShowSendingErrors;
    QComboBox *cmbXMailer, *cmbCCAllMessagesField;
    QLineEdit *edtCCAllMessages;
    GlyphButton *btnOK, *btnCancel, *btnHelp;

protected:
    bool FormCloseQuery(int result) override;
};

// Each shows its dialog modally over Parent; true when closed with OK.
bool RunSMTPSettings(QWidget *parent);
bool RunMailAccountSettings(QWidget *parent);
bool RunSMTPServerSettings(QWidget *parent);
bool RunAdvInboxSettings(QWidget *parent, int retrievalIndex = -2);
bool RunAdvSendingSettings(QWidget *parent);
// Edits one POP account: the retrieval account, or the POP-before-SMTP one
// (offering "same as retrieval" when asked).
void EditPOPSettings(QWidget *parent, PopServerSettings &account, bool retrievalAccount, bool offerSameAsRetrieval);
