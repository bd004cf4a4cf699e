/*
 * Carries a contact between the current record of the contacts table and a form of plain strings,
 * and turns its record and message history into rows and text. Saving runs in a fixed order: the
 * address is checked and changed first, then the names are completed, then the record is edited or
 * appended and posted, and the custom fields follow. Reading and saving both depend on where the
 * shared table cursor stands, so the duplicate search, which moves it, tries to put it back. The
 * history query goes straight to the database and leaves that cursor alone.
 */
#include "records/ContactRecord.h"
#include "data/FieldNames.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "records/ContactRecordHost.h"
#include "records/Contacts.h"
#include "records/RecordsCommon.h"
#include "shared/MailRecords.h"

#include <QScopeGuard>

using namespace records;

namespace {
namespace FN = FieldNames::Contacts;
namespace HN = FieldNames::History;

Table &Contacts() { return *DM().tblContacts; }

QString Text(Table &t, const QString &field) { return t.FieldByName(field).AsString(); }

// The detail fields and the boxes that edit them, in the order they are written.
struct DetailField {
    const QString *Field;
    QString ContactRecordForm::*Box;
};
// Reading and saving both walk this list, so a field added here is covered in both directions. The
// name fields are left out because saving may derive them from each other, and ContactRecordLines
// has its own list of labels.
const DetailField Details[] = {
    {&FN::Company, &ContactRecordForm::Company}, {&FN::Address, &ContactRecordForm::Address},
    {&FN::Country, &ContactRecordForm::Country}, {&FN::Mobile, &ContactRecordForm::Mobile},
    {&FN::Phone, &ContactRecordForm::Phone},     {&FN::Fax, &ContactRecordForm::Fax},
    {&FN::Comments, &ContactRecordForm::Comments},
};

// True when another contact than the one with OwnKey (-1: none) holds the
// address in any slot. The table's filter and current record stay as they were.
bool AddressTakenByOther(const QString &Address, qint64 OwnKey)
{
    Table &t = Contacts();
    const bool filtered = t.Filtered();
    // An empty table has no current key; -1 tells the guard that there is no record to go back to.
    const qint64 keep = t.IsEmpty() ? -1 : t.CurrentKey();
    // Runs after the return expression has been evaluated, so the key comparison still sees the
    // record that was found. The filter is put back before the record is sought, so that the
    // cursor is placed in the view the caller had. Exceptions are caught here because one leaving
    // a guard's destructor would end the program.
    auto restore = qScopeGuard([&] {
        try {
            if (t.Filtered() != filtered)
                t.SetFiltered(filtered);
            if (keep >= 0)
                t.GotoKey(keep);
        } catch (const std::exception &e) {
            LogError(Routine("AddressTakenByOther"), e);
        }
    });
    // Finding the contact itself is no conflict: with OwnKey 12, a hit on record 12 gives false
    // and a hit on 15 gives true. For a new contact, -1 makes a hit on an existing record count as
    // taken.
    return LocateContactByAddress(MakeSmtpAddress(Address, QString()), true) && t.CurrentKey() != OwnKey;
}
} // namespace

ContactRecordForm ReadCurrentContactForm(QStringList *OldEmails)
{
    Table &t = Contacts();
    ContactRecordForm f;
    f.Email = Text(t, FN::Email);
    f.FullName = Text(t, FN::FullName);
    f.FirstName = Text(t, FN::FirstName);
    f.LastName = Text(t, FN::LastName);
    for (const DetailField &d : Details)
        f.*d.Box = Text(t, *d.Field);
    if (OldEmails) {
        // Cleared first, so a list that the caller uses again does not keep the addresses of the
        // contact shown before.
        OldEmails->clear();
        for (const QString &field : {FN::Email2, FN::Email3, FN::Email4, FN::Email5})
            if (!Text(t, field).isEmpty())
                *OldEmails << Text(t, field);
    }
    return f;
}

ContactRecordForm NewContactForm(const SmtpAddress &Address)
{
    ContactRecordForm f;
    f.Email = Address.Address;
    f.FullName = Address.Name;
    f.FirstName = GetFirstName(Address.Name);
    f.LastName = GetLastName(Address.Name);
    return f;
}

QString ContactRecordDateText(SerialDateTime Date)
{
    return Date == 0 ? QStringLiteral("Unknown") : DateTimeToStr(Date);
}

QString ContactCounterText(int Count, SerialDateTime Date)
{
    // A count of 3 with date 0 gives just "3"; with a date it gives "3, last at " and the
    // formatted time.
    QString text = QString::number(Count);
    if (Date != 0)
        text += QStringLiteral(", last at ") + DateTimeToStr(Date);
    return text;
}

bool SaveContactRecord(ContactRecordForm &Form, ContactRecordState &State, const CustomFieldRows &CustomFields)
{
    try {
        Table &t = Contacts();
        if ((State.AddressEdited || State.IsNew) && !Services().contactRecordHost->CheckTypedAddress(Form.Email))
            return false;
        // Stored values of the names (none for a new contact).
        ContactRecordForm stored;
        // For a new contact stored stays empty, so each name box that holds text counts as changed
        // in the comparisons below.
        if (!State.IsNew)
            stored = ReadCurrentContactForm();
        // An edited box that ends up with the stored text again needs neither the duplicate search
        // nor an address change. The comparison is case-sensitive, so a change of case alone still
        // counts as an edit.
        bool addressEdited = State.AddressEdited && !State.IsNew && Form.Email != stored.Email;
        if (addressEdited || State.IsNew) {
            // The current key is read before the call starts, while the cursor still stands on the
            // contact being edited.
            if (AddressTakenByOther(Form.Email, State.IsNew ? -1 : t.CurrentKey())) {
                MessageDlg(QStringLiteral("The e-mail address, %1, already exists in your contact list.").arg(Form.Email),
                           MsgKind::Error, mbOK);
                return false;
            }
        }
        // Must come before Edit below, since the edit path does not write the Email field itself;
        // only an appended contact gets its address there.
        if (addressEdited && !ChangeCurrentContactEmail(MakeSmtpAddress(Form.Email, QString()), true))
            return false;

        // The names complete each other: a new full name gives the first and
        // last name, new first or last names the full name.
        const bool fullChanged = Form.FullName != stored.FullName;
        const bool partsChanged = Form.FirstName != stored.FirstName || Form.LastName != stored.LastName;
        if (fullChanged && !partsChanged) {
            if (State.IsNew
                || AskYesNo(QStringLiteral("You have changed the full name of this contact.  Do you also want to "
                                           "update the first and last name fields?"))) {
                Form.FirstName = GetFirstName(Form.FullName);
                Form.LastName = GetLastName(Form.FullName);
            }
        } else if (!fullChanged && partsChanged) {
            if (State.IsNew
                || AskYesNo(QStringLiteral("You have changed the first or last name of this contact.  Do you also "
                                           "want to update the full name field?")))
                Form.FullName = JoinPersonName(Form.FirstName, Form.LastName);
        }

        // Remembered before the filter is lifted for the append, so that the view can be compared
        // and switched back after the new record is written.
        const bool filtered = t.Filtered();
        if (State.IsNew) {
            if (t.Filtered())
                t.SetFiltered(false);
            t.Append();
            t.FieldByName(FN::Email).SetAsString(Form.Email);
        } else {
            t.Edit();
        }
        // Covers the span from Edit or Append to Post: if a field assignment or Post throws, the
        // pending edit is cancelled before the handler below shows its message. The state test
        // avoids cancelling when no edit is open any more.
        auto cancel = qScopeGuard([&t] {
            if (t.State() == DataSetState::Edit || t.State() == DataSetState::Insert)
                t.Cancel();
        });
        t.FieldByName(FN::FullName).SetAsString(Form.FullName);
        t.FieldByName(FN::FirstName).SetAsString(Form.FirstName);
        t.FieldByName(FN::LastName).SetAsString(Form.LastName);
        for (const DetailField &d : Details)
            t.FieldByName(*d.Field).SetAsString(Form.*d.Box);
        // Fills in a missing date only, so saving an existing contact again keeps the date it was
        // first given.
        if (t.FieldByName(FN::RecordDate).AsDateTime() == 0)
            t.FieldByName(FN::RecordDate).SetAsDateTime(Now());
        t.Post();
        cancel.dismiss();
        if (State.CustomFieldsEdited && !SaveCustomFieldsFromGrid(cftContact, CustomFields))
            return false;
        if (State.IsNew && t.Filtered() != filtered) {
            // The key is taken before the filter changes, so that the new contact can be sought
            // again afterwards wherever the cursor ends up.
            const qint64 key = t.CurrentKey();
            t.SetFiltered(filtered);
            t.GotoKey(key);
        }
        // With IsNew cleared, the next save of the same boxes edits this record instead of
        // appending a second one.
        State.IsNew = false;
        State.AddressEdited = false;
        State.DetailsEdited = false;
        State.CustomFieldsEdited = false;
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("SaveChanges"), e);
        ShowMessage(QStringLiteral("Error saving database changes: ") + ErrorText(e));
        return false;
    }
}

QVector<ContactHistoryRow> ContactHistory(qint64 ContactIndex)
{
    // The field names are filled in as text while the contact's index is bound as a parameter.
    // Messages run from oldest to newest, and "Index" gives those with equal dates a fixed order.
    // The table name is swapped for its quoted form after the placeholders have been filled.
    const SqlResult r = DM().DBVdr().Select(
        QStringLiteral("SELECT \"Index\", \"%1\", \"%2\", \"%3\", \"%4\", \"%5\", \"%6\", \"%7\" FROM History "
                       "WHERE \"%8\"=? ORDER BY \"%1\", \"Index\"")
            .arg(HN::Date, HN::Subject, HN::SenderEmail, HN::SenderFullName, HN::ToRecipients, HN::MessageSize,
                 HN::HistoryCode, HN::UserID)
            .replace(QStringLiteral("FROM History"), QStringLiteral("FROM ") + Database::QuoteName(TableNames::History)),
        {ContactIndex});
    QVector<ContactHistoryRow> rows;
    rows.reserve(r.rowCount());
    // The positions follow the select list: "Index" is 0 and placeholders %1 to %7 are columns 1
    // to 7. A column inserted into the query shifts the numbers after it. The eighth name is used
    // only in the condition and has no column here.
    for (int i = 0; i < r.rowCount(); ++i) {
        ContactHistoryRow row;
        row.Index = r.value(i, 0).toLongLong();
        row.Date = r.value(i, 1).toDouble();
        row.Subject = r.value(i, 2).toString();
        row.Sender = FormatSmtpAddress(MakeSmtpAddress(r.value(i, 3).toString(), r.value(i, 4).toString()));
        row.Recipients = r.value(i, 5).toString();
        row.Size = r.value(i, 6).toInt();
        row.HistoryCode = r.value(i, 7).toInt();
        rows << row;
    }
    return rows;
}

QStringList ContactRecordLines(const ContactRecordForm &Form, const CustomFieldRows &CustomFields,
                               const QString &RecordDate, const QString &SentToContact,
                               const QString &SentByContact, const QVector<ContactHistoryRow> *History)
{
    QStringList lines;
    // An empty value drops its line together with the label, so a contact without a company has no
    // Company line. The blank lines between the groups are added separately and do not depend on
    // the values.
    auto add = [&lines](const char *label, const QString &value) {
        if (!value.isEmpty())
            lines << QString::fromLatin1(label) + QStringLiteral(": ") + value;
    };
    add("Email", Form.Email);
    add("Full Name", Form.FullName);
    lines << QString();
    add("First Name", Form.FirstName);
    add("Last Name", Form.LastName);
    add("Company", Form.Company);
    add("Address", Form.Address);
    add("Country", Form.Country);
    add("Phone", Form.Phone);
    add("Fax", Form.Fax);
    add("Mobile", Form.Mobile);
    add("Comments", Form.Comments);
    // The grid lists every known custom field; only those the contact fills
    // are written.
    QStringList custom;
    for (const CustomFieldRow &row : CustomFields)
        if (!row.Value.isEmpty())
            custom << row.Name + QStringLiteral(": ") + row.Value;
    // The blank line is tied to the custom fields, so a contact that fills none gets a single
    // separator before the record date and not two.
    if (!custom.isEmpty())
        lines << QString() << custom;
    lines << QString();
    add("Record Date", RecordDate);
    add("Messages sent to contact", SentToContact);
    add("Messages sent by contact", SentByContact);
    lines << QString();
    // A null History leaves out the heading too, while an empty list still prints "History:" with
    // nothing under it.
    if (History) {
        lines << QStringLiteral("History:");
        for (const ContactHistoryRow &row : *History)
            lines << FormatDateTime(GlobalFormatSettings().ShortDateFormat, row.Date) + QStringLiteral(": ") + row.Subject;
    }
    return lines;
}
