#pragma once
// The main window's side of the contact record dialog for tests: the
// contact grid is the Contacts table in its own order, and what would open
// other windows is recorded.
#include "data/DataModule.h"
#include "platform/Table.h"
#include "records/ContactRecordHost.h"
#include "records/Contacts.h"
#include <QStringList>
#include <QVector>
#include <functional>

class RecordingContactRecordHost : public ContactRecordHost {
public:
    // The address check; by default an address is taken when it holds "@".
    std::function<bool(const QString &)> Check = [](const QString &a) { return a.contains(QLatin1Char('@')); };
    QStringList CheckedAddresses;
    QVector<qint64> ViewedMessages;
    QList<SmtpAddress> NewMessages;
    QStringList DeleteReasons;
    QStringList OverwriteQuestions;
    bool Overwrite = true;

    bool CheckTypedAddress(const QString &Address) override
    {
        CheckedAddresses << Address;
        return Check(Address);
    }
    bool GotoAdjacentContact(int Step) override
    {
        Table &t = *theDataModule->tblContacts;
        const qint64 keep = t.CurrentKey();
        if (Step > 0)
            t.Next();
        else
            t.Prior();
        if ((Step > 0 && t.Eof()) || (Step < 0 && t.Bof()) || t.CurrentKey() == keep) {
            t.GotoKey(keep);
            return false;
        }
        return true;
    }
    bool DeleteCurrentContact(const QString &Reason) override
    {
        DeleteReasons << Reason;
        return RemoveCurrentUserAndSubbedGroups(Reason, true);
    }
    void ViewHistoryMessage(qint64 Index) override { ViewedMessages << Index; }
    void NewMessageTo(const SmtpAddress &Address) override { NewMessages << Address; }
    bool CheckOverwriteFile(const QString &FileName) override
    {
        OverwriteQuestions << FileName;
        return Overwrite;
    }
};
