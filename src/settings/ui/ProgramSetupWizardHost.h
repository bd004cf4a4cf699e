#pragma once
// The set-up wizard's host in the program: the records, the data module and
// the accounts of the user's mail programs.
#include "settings/ui/SetupWizardDialog.h"

class ProgramSetupWizardHost : public SetupWizardHost {
public:
    void LoadDefaultProfile(ProfileRecord &profile) override;
    void SaveDefaultProfile(const ProfileRecord &profile) override;
    bool ProfilesTableEmpty() override;
    // The names of the active products.
    void GetProductNames(QStringList &names) override;
    void ImportProductNames(const QStringList &names) override;
    void SaveDatabase() override;
    // The plain signature filled for a profile and sender (the preview).
    QString PersonalizeSignature(const QString &signature, const ProfileRecord &profile,
                                 const SmtpAddress &sender) override;
    // The accounts of the user's mail programs (Thunderbird, Evolution),
    // whose settings can fill the POP, SMTP and IMAP boxes.
    QList<MailProgramAccount> GetAccounts() override;
    // The settings of the default account of each kind (account empty) or of
    // a named one; false when there is none.
    bool GetAccountPOPSettings(const QString &account, PopServerSettings &settings) override;
    bool GetAccountSMTPSettings(const QString &account, SmtpServerSettings &settings) override;
    bool GetAccountIMAPSettings(const QString &account, ImapServerSettings &settings) override;
    // The mail program's default sender (address, name and organisation).
    bool GetDefaultAccountSender(SmtpAddress &sender, QString &company) override;
    // Finds the folder of that name at the top of the mail program's account,
    // or creates it after asking; true with the folder's name in Folder.
    // Account is the one the wizard shows, which is stored only at Finish.
    bool CreateMailFolder(const ImapServerSettings &account, const QString &name, QString &folder) override;
    bool SelectMailFolder(const ImapServerSettings &account, const QString &prompt, bool allowInbox,
                          QString &folder) override;
    bool CheckSSLSupportFiles() override;
    void ShowHelpTopic(QWidget *owner, const QString &topic) override;
};
