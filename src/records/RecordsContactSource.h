#pragma once
#include "fields/FieldSources.h"

// The field engine's contacts: the contact routines find the contact, the
// columns are read from the current record of the Contacts table.
class RecordsContactSource : public FieldContactSource {
public:
    bool LocateContactByIndex(int Index, bool Retry) override;
    bool LocateContactByAddress(const SmtpAddress &Address, bool Retry) override;
    QString GetContactFieldText(const QString &FieldName, int DateStyle) override;
    SerialDateTime GetContactFieldDate(const QString &FieldName) override;
    QString GetContactAlternateEmailText(const QString &Separator) override;
    bool CompareConditionValues(const QString &Left, const QString &Operator, const QString &Right) override;
};
