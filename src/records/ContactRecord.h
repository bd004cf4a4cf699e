#pragma once
// The contact record dialog's work without the window: reading the current
// contact into the boxes, saving the boxes back (address check, duplicate
// address, name completion), the texts of its history page and the record
// written out as text.

#include "fields/CustomFields.h"   // CustomFieldRows
#include "platform/DateTime.h"
#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>
#include <QVector>

// The values of the dialog's boxes.
struct ContactRecordForm {
    QString Email, FullName, FirstName, LastName;
    QString Company, Address, Country, Phone, Mobile, Fax, Comments;
};

// What the dialog knows of its boxes since they were loaded.
struct ContactRecordState {
    bool IsNew = false;
    bool AddressEdited = false;
    bool DetailsEdited = false;
    bool CustomFieldsEdited = false;
};

// The current contact's boxes; OldEmails gets its non-empty Email2 .. Email5.
ContactRecordForm ReadCurrentContactForm(QStringList *OldEmails = nullptr);
// The boxes of a new contact for an address: its display name, and the first
// and last name of that name.
ContactRecordForm NewContactForm(const SmtpAddress &Address);

// The history page's texts: the record date ("Unknown" for 0) and a counter
// with ", last at " and its date when there is one.
QString ContactRecordDateText(SerialDateTime Date);
QString ContactCounterText(int Count, SerialDateTime Date);

// Writes the boxes into the current contact (a new one is appended), after
// the typed address passed the main window's check and no other contact
// holds it; asks whether to complete the names of an existing contact. Form
// gets the completed names; a new contact counts as an existing one once
// written. CustomFields are written when State says they were edited. True
// when the record was written or nothing had to be written.
bool SaveContactRecord(ContactRecordForm &Form, ContactRecordState &State, const CustomFieldRows &CustomFields);

// One message exchanged with the contact, as the history page lists it.
struct ContactHistoryRow {
    qint64 Index = 0;
    SerialDateTime Date = 0;
    QString Subject;
    QString Sender;
    QString Recipients;
    int Size = 0;
    int HistoryCode = 0;
};
// The History messages of the contact in date order; raises on a database error.
QVector<ContactHistoryRow> ContactHistory(qint64 ContactIndex);

// The record as text lines: the non-empty boxes, the filled custom fields, the
// counters with their labels and (when History is given) the messages.
QStringList ContactRecordLines(const ContactRecordForm &Form, const CustomFieldRows &CustomFields,
                               const QString &RecordDate, const QString &SentToContact,
                               const QString &SentByContact, const QVector<ContactHistoryRow> *History);
