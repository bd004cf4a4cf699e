/*
 * Serves the field engine's contact requests. The locate methods move to a contact through the
 * contact routines, and the column readers then take their values from whatever record the
 * Contacts table stands on, so a successful locate has to come first. Column readers raise when
 * the table is missing or closed.
 */
#include "records/RecordsContactSource.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "fields/FieldCatalogue.h"
#include "records/Contacts.h"
#include "shared/GeneralRoutines.h"

namespace {

Table &OpenContacts()
{
    Table *t = theDataModule ? theDataModule->tblContacts : nullptr;
    // Checked on each access, so a column is not read through a null or closed table.
    if (!t || !t->Active())
        throw EDatabaseError(QStringLiteral("The contacts table is not open"));
    return *t;
}

} // namespace

bool RecordsContactSource::LocateContactByIndex(int Index, bool Retry) { return ::LocateContactByIndex(Index, Retry); }

bool RecordsContactSource::LocateContactByAddress(const SmtpAddress &Address, bool Retry)
{
    return ::LocateContactByAddress(Address, Retry);
}

QString RecordsContactSource::GetContactFieldText(const QString &FieldName, int DateStyle)
{
    Field f = OpenContacts().FieldByName(FieldName);
    // The address may span several lines, so its line breaks are encoded before the text is handed
    // on.
    if (SameText(FieldName, QStringLiteral("ADDRESS")))
        return EncodeLineBreaks(f.AsString());
    if (f.DataType() == FieldType::Date || f.DataType() == FieldType::DateTime) {
        const SerialDateTime d = f.AsDateTime();
        // A DateStyle of -111 selects the short date format of the global settings; other values
        // go to the styled formatter. A date of 0 counts as not set and gives an empty text in
        // both cases.
        if (DateStyle == -111)
            return d == 0 ? QString() : FormatDateTime(GlobalFormatSettings().ShortDateFormat, d);
        return d == 0 ? QString() : DateTimeToStyledText(d, DateStyle, QStringLiteral(" "), false, 0);
    }
    return f.AsString();
}

SerialDateTime RecordsContactSource::GetContactFieldDate(const QString &FieldName)
{
    return OpenContacts().FieldByName(FieldName).AsDateTime();
}

QString RecordsContactSource::GetContactAlternateEmailText(const QString &Separator)
{
    return ::GetContactAlternateEmailText(Separator);
}

bool RecordsContactSource::CompareConditionValues(const QString &Left, const QString &Operator, const QString &Right)
{
    return StandardCompareConditionValues(Left, Operator, Right);
}
