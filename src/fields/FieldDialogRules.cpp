/*
 * Decides what the conditional-text and default-value editors offer, refuse and produce, with the
 * wording of the chosen list item as the data that links the steps. An evaluator item from
 * ConditionalEvaluatorItems comes back to CheckConditionalText and BuildConditionalText, which
 * both read its operator through ConditionEvaluatorText. BuildConditionalText checks nothing
 * itself, so a caller that wants bad entries refused runs CheckConditionalText first. On the
 * default-value side both row builders collect through AddRow, and StoreDefaultValueRows writes
 * the rows back into the caller's NAME=value list.
 */
#include "fields/FieldDialogRules.h"

#include "data/DatabaseTables.h"
#include "fields/CustomFields.h"
#include "fields/FieldCatalogue.h"
#include "fields/Personalization.h"
#include "platform/Text.h"

const QString OtherFieldItem = QStringLiteral("Other...");
// The two text tests are recognised by comparing the whole item with these constants, because
// their wording has no parentheses to read an operator from.
const QString HasTextItem = QStringLiteral("Has Text");
const QString HasNoTextItem = QStringLiteral("Does not have Text");
const QString NoPersonalizationFieldsQuestion =
    QStringLiteral("There are no personalization fields used in your message.\r\n\r\n"
                   "Do you want to edit all the default personalization values?");

// The extra names go after the catalogue fields in upper case, so "email" becomes
// MESSAGE_WEB_FORM_FIELD:EMAIL. Nothing is removed as a duplicate.
QStringList ConditionalFieldItems(const QStringList &ExtraNames, bool ProductsEnabled)
{
    QStringList items;
    for (const SourceFieldRecord &entry : SourceFields) {
        if (entry.Caption.isEmpty() || entry.ID == fidStart || entry.Category == sfcProfile)
            continue;
        if (entry.Category == sfcProduct && !ProductsEnabled)
            continue;
        items << entry.Name;
    }
    for (const QString &name : ExtraNames)
        items << QStringLiteral("MESSAGE_WEB_FORM_FIELD:") + UpperCase(name);
    items << OtherFieldItem;
    return items;
}

QStringList ConditionalEvaluatorItems(bool TextValue)
{
    // The wording is data as well as display: ConditionEvaluatorText cuts the operator out of the
    // parentheses, so a reworded or translated item must still hold exactly its operator between
    // them.
    QStringList items{QStringLiteral("Is equal to (=)"),
                      QStringLiteral("Is not equal to (<>)"),
                      QStringLiteral("Is greater than (>)"),
                      QStringLiteral("Is greater than or equal to (>=)"),
                      QStringLiteral("Is less than (<)"),
                      QStringLiteral("Is less than or equal to (<=)"),
                      QStringLiteral("Contains (*=)"),
                      QStringLiteral("Does not contain (*<>)")};
    if (TextValue)
        items << HasTextItem << HasNoTextItem;
    return items;
}

// Finds the trimmed name in the contact table definition without regard to case and maps the
// column type to a kind. A missing table definition, a blank name and a column type not listed in
// the switch all end as Text.
ConditionValueKind ContactFieldEditorKind(const QString &FieldName)
{
    const TableDef *contacts = FindTableDef(TableNames::Contacts);
    const QString name = Trim(FieldName);
    if (!contacts || name.isEmpty())
        return ConditionValueKind::Text;
    for (const FieldDef &field : contacts->fields) {
        if (!SameText(field.name, name))
            continue;
        switch (field.type) {
        case FieldType::Date:
        case FieldType::DateTime:
            return ConditionValueKind::Date;
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::AutoInc:
            return ConditionValueKind::Number;
        case FieldType::Boolean:
            return ConditionValueKind::Boolean;
        default:
            return ConditionValueKind::Text;
        }
    }
    return ConditionValueKind::Text;
}

QString ConditionEvaluatorText(const QString &EvaluatorItem)
{
    if (EvaluatorItem == HasNoTextItem)
        return QStringLiteral("=NOTHING");
    if (EvaluatorItem == HasTextItem)
        return QStringLiteral("<>NOTHING");
    const int open = EvaluatorItem.indexOf(QLatin1Char('('));
    const int close = EvaluatorItem.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close <= open)
        return QString();
    // For "Is equal to (=)" open is 12 and close is 14, so one character from position 13 is
    // taken, which gives "=".
    return EvaluatorItem.mid(open + 1, close - open - 1);
}

QString BuildConditionalText(const QString &Field, const QString &EvaluatorItem, const QString &Value,
                             const QString &ThenText, const QString &ElseText)
{
    // A text test carries its whole comparison in the evaluator, so a value left over in the entry
    // is dropped. CITY with "Has Text" and the then-text Hi gives
    // %CONDITION:CITY<>NOTHING%Hi%CONDITION:END%, while "Is equal to (=)" and Paris give
    // %CONDITION:CITY=Paris%Hi%CONDITION:END%.
    const bool textTest = EvaluatorItem == HasTextItem || EvaluatorItem == HasNoTextItem;
    QString block = QStringLiteral("%CONDITION:") + Field + ConditionEvaluatorText(EvaluatorItem) +
                    (textTest ? QString() : Value) + QLatin1Char('%') + ThenText;
    if (!ElseText.isEmpty())
        block += QStringLiteral("%CONDITION:ELSE%") + ElseText;
    return block + QStringLiteral("%CONDITION:END%");
}

QString CheckEvaluator(ConditionValueKind Kind, const QString &Operator)
{
    auto is = [&Operator](const char *op) { return Operator == QLatin1String(op); };
    if (Kind == ConditionValueKind::Boolean && !is("=") && !is("<>"))
        return QStringLiteral("You have not selected a valid evaluator.  True/False fields only support: = or <>");
    if (Kind == ConditionValueKind::Text && !is("=") && !is("<>") && !is("*=") && !is("*<>"))
        return QStringLiteral("You have not selected a valid evaluator.  Text fields only support: = <> *= or *<>).");
    return QString();
}

QString CheckConditionalText(ConditionValueKind Kind, const QString &EvaluatorItem, const QString &Value,
                             const QString &ThenText, const QString &ElseText)
{
    const bool textTest = EvaluatorItem == HasTextItem || EvaluatorItem == HasNoTextItem;
    // Nothing is trimmed here, so a value made of blanks counts as given.
    if (!textTest && Value.isEmpty())
        return QStringLiteral("You have not specified the value to look for");
    // Text values skip the operator check for the two text tests, since CheckEvaluator would
    // refuse =NOTHING and <>NOTHING for them. A True/False field does go through it and is
    // refused, as neither is exactly = or <>. Number and date fields pass, because CheckEvaluator
    // has no rule against any operator for them.
    if (Kind != ConditionValueKind::Text || !textTest) {
        const QString error = CheckEvaluator(Kind, ConditionEvaluatorText(EvaluatorItem));
        if (!error.isEmpty())
            return error;
    }
    // One of the two texts is enough. With only an else-text, the block has nothing between the
    // condition and %CONDITION:ELSE%.
    if (ThenText.isEmpty() && ElseText.isEmpty())
        return QStringLiteral("You have not specified any text to output when your condition is met.");
    return QString();
}

namespace {
// Upper-casing before the search makes names that differ only in case share one row. The first
// occurrence fixes the position, and the default is looked up only when a row is added.
void AddRow(DefaultValueRows &rows, const QString &name)
{
    const QString upper = UpperCase(name);
    for (const auto &row : rows)
        if (row.first == upper)
            return;
    rows.append({upper, GetDefaultFieldValue(upper)});
}
} // namespace

DefaultValueRows DefaultValueRowsForFields(const QStringList &FieldList, bool ProductsEnabled)
{
    DefaultValueRows rows;
    for (const QString &item : FieldList) {
        const PersonalizationField field = SetFieldFromToken(item);
        // A token that yields no field name, or that belongs to a condition, has no default value
        // to edit.
        if (field.Name.isEmpty() || FieldIsCondition(field))
            continue;
        if (FieldNameTakesDefaultValue(field.Name, ProductsEnabled))
            AddRow(rows, field.Name);
    }
    return rows;
}

DefaultValueRows AllDefaultValueRows(bool ProductsEnabled)
{
    DefaultValueRows rows;
    for (const SourceFieldRecord &entry : SourceFields) {
        if (entry.Kind == sfkProfileCustomField || entry.Kind == sfkProductCustomField ||
            entry.Kind == sfkContactCustomField) {
            const QStringList *names = entry.Kind == sfkProfileCustomField   ? &ProfileCustomFieldNames
                                       : entry.Kind == sfkProductCustomField ? &ProductCustomFieldNames
                                                                             : &ContactCustomFieldNames;
            // The catalogue has one entry for a whole family of custom fields, so its name serves
            // as the head and each non-empty custom name is joined to it to make a row.
            for (const QString &name : *names)
                if (!name.isEmpty())
                    AddRow(rows, entry.Name + name);
        } else if (FieldTakesDefaultValue(entry, ProductsEnabled, false)) {
            AddRow(rows, entry.Name);
        }
    }
    return rows;
}

// Edits the list in place: lines whose names appear in no row stay untouched, a known name keeps
// its position, and a new one goes to the end.
void StoreDefaultValueRows(QStringList &DefaultFieldValues, const DefaultValueRows &Rows)
{
    for (const auto &row : Rows) {
        const QString name = UpperCase(Trim(row.first));
        if (name.isEmpty())
            continue;
        int at = -1;
        for (int i = 0; i < DefaultFieldValues.size(); ++i) {
            const QString &line = DefaultFieldValues.at(i);
            const int eq = line.indexOf(QLatin1Char('='));
            // Only the part before the first "=" is the name, so a value may contain "=" itself:
            // CITY=a=b is the line of CITY. Lines without "=" never match.
            if (eq >= 0 && SameText(line.left(eq), name)) {
                at = i;
                break;
            }
        }
        // An empty value for a name that has no line changes nothing, so no line with an empty
        // value is written.
        if (row.second.isEmpty()) {
            if (at >= 0)
                DefaultFieldValues.removeAt(at);
        } else if (at >= 0) {
            DefaultFieldValues[at] = name + QLatin1Char('=') + row.second;
        } else {
            DefaultFieldValues.append(name + QLatin1Char('=') + row.second);
        }
    }
}
