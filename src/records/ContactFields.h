#pragma once
// Contact fields by caption and by name: the captions that import, export and
// the contact dialogs list, reading and setting one field of the current
// contact (custom fields included), finding a contact by field values, and
// the rules of the dialog that sets a field of many contacts at once.

#include <QString>
#include <QStringList>

// What kind of editor a contact field takes.
enum class ContactFieldType { Text, Date, Integer, Boolean };

// "E-mail" -> "Email", "Full Name" -> "FullName", ...; any other text is
// returned as it is (a field name such as "Company", or a custom field's
// name). The comparison is exact.
QString ContactCaptionToFieldName(const QString &Caption);

// The captions offered for mapping, in order: the address, names, company,
// postal fields, "Custom Fields" (unless CustomFieldsSeparately), "Comments",
// the counters (with IncludeCounters) and then, with CustomFieldsSeparately,
// every contact custom field. Fields named in ExcludedFields are left out
// (never the custom fields).
QStringList GetContactFieldCaptions(const QStringList &ExcludedFields, bool CustomFieldsSeparately,
                                    bool IncludeCounters);

// The kind of a column of the Contacts table; Text for an unknown name
// (custom fields are text).
ContactFieldType ContactFieldKind(const QString &FieldName);

// The named column of the current contact as text ("Address" with its line
// breaks as "|"; dates in the short date format for DateStyle -111, else in
// that style); a custom field's value when the name is no column but a
// contact custom field. Raises for any other name.
QString GetContactFieldText(const QString &FieldName, int DateStyle);

// Sets a field of the current contact. With ConditionField and
// ConditionOperator given, only when that field compares true with
// ConditionValue (nothing changes when the comparison fails or raises). A date
// takes Value in the short date format (empty clears it), an integer its
// number; with Append a non-empty text gets a line break and Value added. A
// name that is no column is a custom field: "Invalid custom field" when it is
// not in the contact custom-field list.
void SetContactFieldValue(const QString &FieldName, const QString &Value, const QString &ConditionValue,
                          const QString &ConditionOperator, const QString &ConditionField, bool Append);

// Makes the first contact current whose fields (FieldNames, in order) equal
// Values without regard to case, or with Partial begin with them. A filtered
// table that holds no match is searched again without its filter. False when
// none matches; raises on errors (an unknown field).
bool FindContact(const QStringList &FieldNames, const QStringList &Values, bool Partial);

// ---- The "Set Database Field" dialog ----------------------------------------------

// What the field dialog was closed with, as the change of each contact takes it.
struct ContactFieldSetRequest {
    QString FieldName;
    QString Value;
    // Empty when no condition applies.
    QString ConditionField;
    QString ConditionOperator;
    QString ConditionValue;
    bool Append = false;
};

// Applies the request to the current contact (SetContactFieldValue).
void ApplyContactFieldSetRequest(const ContactFieldSetRequest &Request);

// The evaluator items are the conditional-text builder's eight comparisons
// (ConditionalEvaluatorItems, ConditionEvaluatorText of FieldDialogRules).
// Empty when a condition field of that kind accepts the operator, else the
// message that says what it accepts.
QString CheckContactEvaluator(ContactFieldType Kind, const QString &Operator);

// The texts of the dialog's confirmations.
extern const QString NoAppendTextMessage;      // "You have not specified the text to append"
extern const QString ClearFieldQuestion;       // "You have not specified a new value, ..."
extern const QString NoSearchFieldsMessage;    // "You have not specified any fields to search."
extern const QString NoContactFoundMessage;    // "No record could be found that matched your search query."
extern const QString ContactSearchErrorPrefix; // "An error was encountered performing your search: "
