#pragma once
// Small builders the settings windows share, and the mail software's IMAP
// account as one set of controls.

#include "shared/MailRecords.h"
#include "shared/ui/ControlRoutines.h"
#include <QList>
#include <QWidget>

class QAbstractButton;
class QBoxLayout;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
struct MailProgramAccount;
class SpinEdit;
class GlyphButton;

QLabel *WrapLabel(const QString &text, QWidget *parent);
QLineEdit *PasswordEdit(const char *name, QWidget *parent);
// Button chooses a folder (titled Caption) for Edit, starting at the edit's
// folder or, while it is empty, at its placeholder.
void ConnectFolderChooser(QAbstractButton *button, QLineEdit *edit, const QString &caption);

// The port box follows the user's clicks on the encryption switch
// (PortForEncryption), unless the user typed the port it shows.
void PortFollowsEncryption(QAbstractButton *encryption, SpinEdit *port, MailServerKind kind);

// The boxes of a POP account on a dialog or a wizard page: server, port,
// user name, password and the SSL switch.
struct PopAccountBoxes {
    QLineEdit *Server;
    SpinEdit *Port;
    QLineEdit *UserName, *Password;
    QCheckBox *SSL;

    void Show(const PopServerSettings &account) const;
    PopServerSettings Entered() const;
    // A missing user name or password: true when given, or when the user
    // goes on all the same.
    bool LogOnGivenOrAccepted() const;
};
// Creates the boxes of a POP account on Parent into the window's members
// and adds them to Layout: the labelled boxes in a grid, the switch under
// it. Their names are "edt" + Kind + "Server", "spn" + Kind + "Port", "edt" +
// Kind + "UserName", "edt" + Kind + "Password" and "chk" + Kind + "SSL".
void AddPopAccountBoxes(QBoxLayout *layout, QWidget *parent, const QByteArray &kind, QLineEdit *&server,
                        SpinEdit *&port, QLineEdit *&userName, QLineEdit *&password, QCheckBox *&ssl);

// The boxes of an SMTP account on a dialog or a wizard page, each of which
// lays them out its own way.
struct SmtpAccountBoxes {
    QLineEdit *Server;
    SpinEdit *Port;
    QCheckBox *Auth;
    QLabel *UserNameLabel, *PasswordLabel;
    QLineEdit *UserName, *Password;
    QCheckBox *SSL;

    void Show(const SmtpServerSettings &account) const;
    SmtpServerSettings Entered() const;
    // The user name and password (with their labels) are for an account
    // that logs on.
    void EnableLogOn() const;
    // A user name without its password: true unless so, or when the user
    // goes on all the same.
    bool PasswordGivenOrAccepted() const;
};

// Server, port, user name, password and the connection switches of the IMAP
// account. Changed is emitted for every edit by the user.
class ImapAccountBox : public QWidget {
    Q_OBJECT
public:
    explicit ImapAccountBox(QWidget *parent = nullptr);
    // Shows the account without emitting Changed.
    void SetAccount(const ImapServerSettings &account);
    ImapServerSettings Account() const;
    // Offers the IMAP accounts among those of the user's mail programs under
    // the link "Get settings from <program>...", which shows only when there
    // is one; choosing an account fills the boxes (without a password).
    void OfferAccounts(const QList<MailProgramAccount> &accounts);

    QLineEdit *edtImapServer, *edtImapUserName, *edtImapPassword;
    SpinEdit *spnImapPort;
    QCheckBox *chkImapSSL, *chkImapStartTLS, *chkImapServerFilesSent;
    QLabel *lnkImapAccounts;
    QMenu *mnuImapAccounts;

Q_SIGNALS:
    void Changed();

private:
    void UpdateEnabled();
};
