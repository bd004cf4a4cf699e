#pragma once
// What the contact record dialog asks of the main window: its check of a
// typed address, its contact grid (stepping to the prior or next contact,
// deleting the current one), its message view and the respond window. The
// main window's side implements it (Services().contactRecordHost).

#include "shared/MailRecords.h"

#include <QString>

class ContactRecordHost {
public:
    virtual ~ContactRecordHost() = default;
    // The main window's check of an address the user typed, with its
    // messages: an empty address is refused; a doubtful one (by the setting
    // "Warn if an email address appears to be invalid") is taken only when
    // the user does not answer No.
    virtual bool CheckTypedAddress(const QString &Address) = 0;
    // Moves the focus of the contact grid to the previous (Step -1) or next
    // (+1) contact row, group rows skipped, and makes that contact the
    // current record of the Contacts table. False when there is no such row
    // (the current record stays).
    virtual bool GotoAdjacentContact(int Step) = 0;
    // Deletes the current contact as the main window deletes contacts (its
    // grid keeps its place and shows the change); true on success.
    virtual bool DeleteCurrentContact(const QString &Reason) = 0;
    // Shows the History message with that Index in the main window's
    // message view (not modal).
    virtual void ViewHistoryMessage(qint64 Index) = 0;
    // Opens the respond window for a new message to the address.
    virtual void NewMessageTo(const SmtpAddress &Address) = 0;
    // Asks before an existing file is replaced; true when there is no such
    // file or the user does not answer No.
    virtual bool CheckOverwriteFile(const QString &FileName) = 0;
};
