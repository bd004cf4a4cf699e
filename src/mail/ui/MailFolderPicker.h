#pragma once
// The folder picker of the mail roads (ProgramServices::mailFolderPicker):
// the "Select Mail Account Folder" window over the active window.

#include "mail/MailAccount.h"

class MailFolderPicker : public IMailFolderPicker {
public:
    bool SelectFolder(const QString &Heading, QString &FolderText, bool AllowInbox) override;
    bool SelectAccountFolder(const QString &Heading, QString &FolderText, bool AllowInbox,
                             const ImapServerSettings &Account) override;
};
