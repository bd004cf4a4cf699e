#pragma once
// Small builders the settings windows share, and the mail software's IMAP
// account as one set of controls.

#include "shared/MailRecords.h"
#include "shared/ui/ControlRoutines.h"
#include <QList>
#include <QWidget>

class QAbstractButton;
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
