#include "records/ContactFields.h"
#include "platform/ProgramServices.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "fields/FieldDialogRules.h"
#include "fields/FieldSources.h"
#include "fields/CustomFields.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Table.h"
#include "platform/Text.h"

namespace N = FieldNames::Contacts;

const QString NoAppendTextMessage = QStringLiteral("You have not specified the text to append");
const QString ClearFieldQuestion = QStringLiteral(
    "You have not specified a new value, this will clear the specified field for all selected users.\r\n\r\n"
    "Are you sure you want to continue?");
const QString NoSearchFieldsMessage = QStringLiteral("You have not specified any fields to search.");
const QString NoContactFoundMessage = QStringLiteral("No record could be found that matched your search query.");
const QString ContactSearchErrorPrefix = QStringLiteral("An error was encountered performing your search: ");

namespace {
struct ContactFieldCaption {
    const char *Caption;
    const QString *Field;
};

// Captions that stand for another name than themselves.
const ContactFieldCaption CaptionTable[] = {
    {"E-mail Address", &N::Email},        {"E-mail", &N::Email},
    {"Full Name", &N::FullName},          {"First Name", &N::FirstName},
    {"Last Name", &N::LastName},          {"Custom Fields", &N::CustomFields},
    {"Record Date", &N::RecordDate},      {"Bounces", &N::BounceCount},
    {"Bounce Count", &N::BounceCount},    {"Last Bounce", &N::LastBounce},
    {"Last Bounce Date", &N::LastBounce}, {"Admin Sent Date", &N::AdminSentDate},
    {"Admin Sent Count", &N::AdminSentCount}, {"Contact Sent Date", &N::UserSentDate},
    {"Contact Sent Count", &N::UserSentCount},
};

Table &Contacts()
{
    if (!theDataModule || !theDataModule->tblContacts || !theDataModule->tblContacts->Active())
        throw EDatabaseError(QStringLiteral("The contacts table is not open"));
    return *theDataModule->tblContacts;
}

bool IsContactCustomField(const QString &Name)
{
    return !Name.isEmpty() && CustomFieldExists(cftContact, Name, false);
}
} // namespace

QString ContactCaptionToFieldName(const QString &Caption)
{
    for (const ContactFieldCaption &c : CaptionTable)
        if (Caption == QLatin1String(c.Caption))
            return *c.Field;
    return Caption;
}

QStringList GetContactFieldCaptions(const QStringList &ExcludedFields, bool CustomFieldsSeparately,
                                    bool IncludeCounters)
{
    QStringList list;
    auto add = [&](const QString &caption) {
        if (!ExcludedFields.contains(ContactCaptionToFieldName(caption)))
            list << caption;
    };
    for (const char *caption : {"E-mail Address", "Full Name", "First Name", "Last Name", "Company", "Address",
                                "Country", "Phone", "Mobile", "Fax"})
        add(QString::fromLatin1(caption));
    if (!CustomFieldsSeparately)
        add(QStringLiteral("Custom Fields"));
    add(QStringLiteral("Comments"));
    if (IncludeCounters)
        for (const char *caption :
             {"Record Date", "Admin Sent Date", "Admin Sent Count", "Contact Sent Date", "Contact Sent Count"})
            add(QString::fromLatin1(caption));
    if (CustomFieldsSeparately)
        if (const QStringList *custom = GetCustomFieldList(cftContact))
            list << *custom;
    return list;
}

ContactFieldType ContactFieldKind(const QString &FieldName)
{
    const FieldDef *def = nullptr;
    if (const TableDef *table = FindTableDef(TableNames::Contacts))
        for (const FieldDef &f : table->fields)
            if (SameText(f.name, FieldName))
                def = &f;
    if (!def)
        return ContactFieldType::Text;
    switch (def->type) {
    case FieldType::Date:
    case FieldType::DateTime: return ContactFieldType::Date;
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::AutoInc: return ContactFieldType::Integer;
    case FieldType::Boolean: return ContactFieldType::Boolean;
    default: return ContactFieldType::Text;
    }
}

QString GetContactFieldText(const QString &FieldName, int DateStyle)
{
    Table &t = Contacts();
    // Custom fields are listed beside the columns wherever a field is chosen,
    // conditions included: their values are read from the contact's list.
    if (!t.FindField(FieldName).IsValid() && IsContactCustomField(FieldName))
        return GetCustomFieldValue(cftContact, FieldName);
    return Services().contactSource->GetContactFieldText(FieldName, DateStyle);
}

void SetContactFieldValue(const QString &FieldName, const QString &Value, const QString &ConditionValue,
                          const QString &ConditionOperator, const QString &ConditionField, bool Append)
{
    if (!ConditionField.isEmpty() && !ConditionOperator.isEmpty()) {
        try {
            const QString left = GetContactFieldText(ConditionField, -111);
            if (!Services().contactSource->CompareConditionValues(left, ConditionOperator, ConditionValue))
                return;
        } catch (const std::exception &) {
            return;
        }
    }
    Table &t = Contacts();
    Field field = t.FindField(FieldName);
    if (!field.IsValid()) {
        if (!CustomFieldExists(cftContact, FieldName, false))
            throw EError(QStringLiteral("Invalid custom field"));
        SetCustomFieldOfCurrentRecord(cftContact, FieldName, Value);
        return;
    }
    t.Edit();
    try {
        switch (ContactFieldKind(FieldName)) {
        case ContactFieldType::Date:
            if (Trim(Value).isEmpty())
                field.SetAsDateTime(0);
            else
                field.SetAsDateTime(StrToDate(Value));
            break;
        case ContactFieldType::Integer:
            field.SetAsInteger(Trim(Value).isEmpty() ? 0 : StrToInt(Value));
            break;
        case ContactFieldType::Boolean: field.SetAsBoolean(SameText(Trim(Value), QStringLiteral("True"))); break;
        case ContactFieldType::Text: {
            const QString old = field.AsString();
            field.SetAsString(Append && !old.isEmpty() ? old + CRLF + Value : Value);
            break;
        }
        }
        t.Post();
    } catch (...) {
        t.Cancel();
        throw;
    }
}

void ApplyContactFieldSetRequest(const ContactFieldSetRequest &Request)
{
    SetContactFieldValue(Request.FieldName, Request.Value, Request.ConditionValue, Request.ConditionOperator,
                         Request.ConditionField, Request.Append);
}

bool FindContact(const QStringList &FieldNames, const QStringList &Values, bool Partial)
{
    Table &t = Contacts();
    LocateOptions options = LocateOption::CaseInsensitive;
    if (Partial)
        options |= LocateOption::PartialKey;
    QVariant values;
    if (Values.size() == 1) {
        values = Values.first();
    } else {
        QVariantList list;
        for (const QString &v : Values)
            list << v;
        values = list;
    }
    const QString keys = FieldNames.join(QLatin1Char(';'));
    if (t.Locate(keys, values, options))
        return true;
    if (!t.Filtered())
        return false;
    t.SetFiltered(false);
    return t.Locate(keys, values, options);
}

QString CheckContactEvaluator(ContactFieldType Kind, const QString &Operator)
{
    switch (Kind) {
    case ContactFieldType::Boolean: return CheckEvaluator(ConditionValueKind::Boolean, Operator);
    case ContactFieldType::Text: return CheckEvaluator(ConditionValueKind::Text, Operator);
    case ContactFieldType::Date: return CheckEvaluator(ConditionValueKind::Date, Operator);
    case ContactFieldType::Integer: break;
    }
    return CheckEvaluator(ConditionValueKind::Number, Operator);
}
