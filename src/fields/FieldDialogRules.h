#pragma once
// What the conditional-text builder and the default-values editor decide
// without a window: their lists, the block they build, their checks, and the
// rows of default values and how they are stored.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// ---- conditional text ----

extern const QString OtherFieldItem;    // "Other..."
extern const QString HasTextItem;       // "Has Text"
extern const QString HasNoTextItem;     // "Does not have Text"

// The field combo's items: the common fields but START and the profile's,
// product fields only with products on, the web-form fields of the extra
// names, and "Other...".
QStringList ConditionalFieldItems(const QStringList &ExtraNames, bool ProductsEnabled);
// The eight comparisons ("Is equal to (=)" ...); the two text tests come
// after them while the value is typed text.
QStringList ConditionalEvaluatorItems(bool TextValue);

// How the value of a condition is given.
enum class ConditionValueKind { Text, Number, Date, Boolean };

// How a condition on the field takes its value: by the field's type in the
// contact table (a date, an integer, a True/False field); typed text for
// every other name, the field-table names included.
ConditionValueKind ContactFieldEditorKind(const QString &FieldName);

// "=NOTHING" for "Does not have Text", "<>NOTHING" for "Has Text", else the
// text between "(" and ")" of the item.
QString ConditionEvaluatorText(const QString &EvaluatorItem);
// "%CONDITION:" + field + evaluator + value + "%" + then-text, then
// "%CONDITION:ELSE%" + else-text when there is one, then "%CONDITION:END%".
QString BuildConditionalText(const QString &Field, const QString &EvaluatorItem, const QString &Value,
                             const QString &ThenText, const QString &ElseText);
// Empty when a field of the kind can be compared with the operator ("=",
// "*<>" ...), else the message that says what it takes: True/False fields
// take = and <>, text fields also *= and *<>, numbers and dates all.
QString CheckEvaluator(ConditionValueKind Kind, const QString &Operator);
// The message that refuses the entries, or empty when they do.
QString CheckConditionalText(ConditionValueKind Kind, const QString &EvaluatorItem, const QString &Value,
                             const QString &ThenText, const QString &ElseText);

// ---- default field values ----

using DefaultValueRows = QList<QPair<QString, QString>>; // NAME, default value

// One row for every field of the list (as GetPersonalizationFieldsUsedInMessage
// gives it) that may take a default, each name once.
DefaultValueRows DefaultValueRowsForFields(const QStringList &FieldList, bool ProductsEnabled);
// The rows of every field that may take a default, custom fields included.
DefaultValueRows AllDefaultValueRows(bool ProductsEnabled);
// Sets the NAME=value lines of the rows in the list; an empty value removes
// the line.
void StoreDefaultValueRows(QStringList &DefaultFieldValues, const DefaultValueRows &Rows);

extern const QString NoPersonalizationFieldsQuestion;
