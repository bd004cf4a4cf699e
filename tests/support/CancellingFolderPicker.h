#pragma once
#include "mail/MailAccount.h"

// A folder picker whose user cancels every time; it counts the questions.
class CancellingFolderPicker : public IMailFolderPicker {
public:
    int Asked = 0;
    bool SelectFolder(const QString &, QString &, bool) override
    {
        ++Asked;
        return false;
    }
    bool SelectAccountFolder(const QString &, QString &, bool, const ImapServerSettings &) override
    {
        ++Asked;
        return false;
    }
};
