#pragma once
// The main window's side of the contact record dialog
// (Services().contactRecordHost): the window registered with the
// application host, when there is one.
#include "records/ContactRecordHost.h"

class MainContactRecordHost : public ContactRecordHost {
public:
    bool CheckTypedAddress(const QString &Address) override;
    bool GotoAdjacentContact(int Step) override;
    bool DeleteCurrentContact(const QString &Reason) override;
    void ViewHistoryMessage(qint64 Index) override;
    void NewMessageTo(const SmtpAddress &Address) override;
    bool CheckOverwriteFile(const QString &FileName) override;
};
