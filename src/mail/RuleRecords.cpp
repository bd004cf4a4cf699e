/*
 * Converts message rules between records and one-line texts, puts them into words and tests them
 * against a message. For a test, SetMsgFieldsForRuleEval first gathers the message's texts;
 * MessageMatchesRules then takes the lines of a rule list one by one through DecodeRule and
 * EvaluateRule. A line that can't be decoded travels on as FieldID -1 and fails when its field
 * text is looked up, so bad input needs no error path. The functions share constant tables only,
 * indexed by field ID or operator number.
 */
#include "mail/RuleRecords.h"

#include "fields/FieldCatalogue.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"

// A new rule field needs an entry here, one in kRuleFields and a case in RuleFieldText; the size
// is repeated in the header's declaration.
const int RuleFieldIDs[10] = {fidMessageSubject,     fidMessageBody,         fidMessageSubjectAndBody,
                              fidMessageHeader,      fidMessageSenderEmail,  fidMessageSenderFullName,
                              fidMessageToEmail,     fidMessageToName,       fidMessageAnyRecipient,
                              fidMessageAnyField};

namespace {

struct RuleFieldEntry {
    int id;
    const char *token;
    const char *caption;
};

// The tokens go into the encoded rules through GetRuleFieldName, so changing one affects rules
// already stored; the captions are only for display.
const RuleFieldEntry kRuleFields[] = {
    {fidMessageSubject, "MESSAGE_SUBJECT", "Subject"},
    {fidMessageBody, "MESSAGE_BODY", "Body"},
    {fidMessageSubjectAndBody, "MESSAGE_SUBJECT_AND_BODY", "Subject or Body"},
    {fidMessageHeader, "MESSAGE_HEADER", "Header"},
    {fidMessageSenderEmail, "MESSAGE_SENDER_EMAIL", "Sender Email"},
    {fidMessageSenderFullName, "MESSAGE_SENDER_FULL_NAME", "Sender Name"},
    {fidMessageToEmail, "MESSAGE_TO_EMAIL", "To Email"},
    {fidMessageToName, "MESSAGE_TO_NAME", "To Name"},
    {fidMessageAnyRecipient, "MESSAGE_ANY_RECIPIENT", "Any To or Cc Field"},
    {fidMessageAnyField, "MESSAGE_ANY_FIELD", "Any Field"},
};

// Returns a pointer into the constant table, or nullptr for an ID that is no rule field, which
// callers must check.
const RuleFieldEntry *FindRuleField(int id)
{
    for (const RuleFieldEntry &e : kRuleFields)
        if (e.id == id)
            return &e;
    return nullptr;
}

// The position in both arrays is the RuleOperator value, so their order must follow the enum: "=*"
// stands at 2, which is roContains.
const char *const kOperatorCodes[4] = {"=", "<>", "=*", "<>*"};
const char *const kOperatorWords[4] = {"is", "is not", "contains", "doesn't contain"};

// Compares the whole code exactly, so "=" is not mistaken for the start of "=*"; -1 means an
// unknown operator.
int OperatorFromCode(const QString &code)
{
    for (int i = 0; i < 4; ++i)
        if (code == QLatin1String(kOperatorCodes[i]))
            return i;
    return -1;
}

QString LinesText(const QStringList &lines)
{
    // Every entry ends with a line break, the last one too, so the To and Cc texts can be joined
    // without running two recipients together.
    QString s;
    for (const QString &line : lines)
        s += line + CRLF;
    return s;
}

// The text a rule field tests; false for an ID that is not a rule field.
bool RuleFieldText(int id, const MsgFieldsForRuleEval &f, QString &text)
{
    switch (id) {
    case fidMessageSubject:
        text = f.Subject;
        return true;
    case fidMessageBody:
        text = f.Body;
        return true;
    case fidMessageSubjectAndBody:
        text = f.Subject + CRLF + f.Body;
        return true;
    case fidMessageHeader:
        text = f.Header;
        return true;
    case fidMessageSenderEmail:
        text = f.Sender.Address;
        return true;
    case fidMessageSenderFullName:
        text = f.Sender.Name;
        return true;
    case fidMessageToEmail:
        text = f.ToAddress.Address;
        return true;
    case fidMessageToName:
        text = f.ToAddress.Name;
        return true;
    case fidMessageAnyRecipient:
        text = f.AnyRecipient;
        return true;
    case fidMessageAnyField:
        // The line breaks keep a search text from matching across the end of one part and the
        // start of the next. The header is not included, and the recipients come only from
        // AnyRecipient.
        text = f.Subject + CRLF + f.Body + CRLF + FormatSmtpAddress(f.Sender) + CRLF + f.AnyRecipient;
        return true;
    default:
        return false;
    }
}

} // namespace

void SetRuleRecord(int FieldID, int Operator, const QString &Value1, const QString &Value2, const QString &Value3,
                   const QString &Value4, RuleRecord &Rule)
{
    Rule.FieldID = FieldID;
    Rule.Operator = Operator;
    Rule.Value1 = Value1;
    Rule.Value2 = Value2;
    Rule.Value3 = Value3;
    Rule.Value4 = Value4;
}

QString EncodeRule(const RuleRecord &Rule)
{
    if (Rule.FieldID < 0 || Rule.Operator < 0 || Rule.Operator > 3)
        return QString();
    QStringList values;
    // Empty values are dropped, so gaps close up: roContains on the subject with "invoice", "" and
    // "receipt" gives MESSAGE_SUBJECT~=*~invoice~receipt, where "receipt" has moved up to second
    // place.
    for (const QString *v : {&Rule.Value1, &Rule.Value2, &Rule.Value3, &Rule.Value4})
        if (!v->isEmpty())
            values << *v;
    if (values.isEmpty())
        return QString();
    return GetRuleFieldName(Rule.FieldID) + QLatin1Char('~') + QLatin1String(kOperatorCodes[Rule.Operator]) +
           QLatin1Char('~') + values.join(QLatin1Char('~'));
}

void DecodeRule(const QString &Text, RuleRecord &Rule)
{
    // Rule is reset before Text is read, so Text must not refer to one of Rule's own strings.
    Rule = RuleRecord();
    Rule.FieldID = -1;
    QStringList parts;
    SplitDelimitedText(parts, Text, QLatin1Char('~'), true, false, true);
    if (parts.size() < 3)
        return;
    const int op = OperatorFromCode(parts.at(1));
    // Leaving before FieldID is set keeps it at -1, which marks the rule invalid.
    if (op < 0)
        return;
    Rule.FieldID = GetRuleFieldID(parts.at(0));
    Rule.Operator = op;
    QString *values[4] = {&Rule.Value1, &Rule.Value2, &Rule.Value3, &Rule.Value4};
    // The values start at the third part: with five parts, Value1 to Value3 are filled and Value4
    // stays empty. Parts after the sixth are ignored.
    for (int i = 0; i < 4 && i + 2 < parts.size(); ++i)
        *values[i] = parts.at(i + 2);
}

RuleRecord DecodeRule(const QString &Text)
{
    RuleRecord rule;
    DecodeRule(Text, rule);
    return rule;
}

// Looks the token up among all personalization fields, not just kRuleFields. A token of some other
// field may therefore give an ID that RuleFieldText refuses, and the rule then matches nothing.
int GetRuleFieldID(const QString &Token)
{
    const PersonalizationField field = TokenToField(Token);
    if (FieldIsEmpty(field))
        return -1;
    return GetFieldID(field);
}

QString GetRuleFieldName(int FieldID)
{
    const RuleFieldEntry *e = FindRuleField(FieldID);
    return e ? QString::fromLatin1(e->token) : QStringLiteral("ERROR");
}

QString GetRuleFieldCaption(int FieldID)
{
    const RuleFieldEntry *e = FindRuleField(FieldID);
    return e ? QString::fromLatin1(e->caption) : QString();
}

QString GetRuleOperatorText(int Operator)
{
    return Operator >= 0 && Operator <= 3 ? QString::fromLatin1(kOperatorWords[Operator]) : QString();
}

QString DescribeRule(const RuleRecord &Rule)
{
    if (Rule.FieldID < 0)
        return QString();
    const QChar q = QLatin1Char('"');
    QString s = GetRuleFieldCaption(Rule.FieldID) + QLatin1Char(' ') + GetRuleOperatorText(Rule.Operator) +
                QLatin1Char(' ') + q + Rule.Value1 + q;
    // Value1 is shown even when empty, the other values only when they hold text.
    for (const QString *v : {&Rule.Value2, &Rule.Value3, &Rule.Value4})
        if (!v->isEmpty())
            s += QStringLiteral(" or ") + q + *v + q;
    return s;
}

bool EvaluateRule(const RuleRecord &Rule, const MsgFieldsForRuleEval &Fields)
{
    QString fieldText;
    if (!RuleFieldText(Rule.FieldID, Fields, fieldText))
        return false;
    // The field text and the values get the same treatment, so upper and lower case make no
    // difference in any operator.
    fieldText = TrimText(UpperCase(fieldText));

    // The positive operators need one value that holds, the negative ones need all of them to
    // hold. With "invoice" and "receipt" on the subject "Your receipt", roContains is true at the
    // second value, and roDoesNotContain is false there.
    const bool anyMatch = Rule.Operator == roIs || Rule.Operator == roContains;
    for (const QString *raw : {&Rule.Value1, &Rule.Value2, &Rule.Value3, &Rule.Value4}) {
        bool holds;
        if (raw->isEmpty()) {
            // An unused value must not decide the result: it counts as not holding where one match
            // is enough, and as holding where all must.
            holds = !anyMatch;
        } else {
            const QString value = TrimText(UpperCase(*raw));
            // An empty search text is found nowhere.
            const bool occurs = !value.isEmpty() && fieldText.contains(value);
            switch (Rule.Operator) {
            case roIs:
                holds = fieldText == value;
                break;
            case roIsNot:
                holds = fieldText != value;
                break;
            case roContains:
                holds = occurs;
                break;
            case roDoesNotContain:
                holds = !occurs;
                break;
            default:
                holds = false;
                break;
            }
        }
        if (anyMatch && holds)
            return true;
        if (!anyMatch && !holds)
            return false;
    }
    // Reached when no value settled the result: a positive rule found no match, a negative one no
    // objection.
    return !anyMatch;
}

bool MessageMatchesRules(const QString &Rules, const MsgFieldsForRuleEval &Fields)
{
    if (Rules.isEmpty())
        return false;
    int counted = 0;
    for (const QString &line : SplitLines(Rules)) {
        if (Trim(line).isEmpty())
            continue;
        ++counted;
        // One failing rule settles the list, and that includes a line that can't be decoded: a
        // damaged line keeps the whole list from matching.
        if (!EvaluateRule(DecodeRule(line), Fields))
            return false;
    }
    // Without the count, a list of blank lines would pass every message, as no rule in it could
    // fail.
    return counted > 0;
}

void SetMsgFieldsForRuleEval(const QString &Subject, const QString &Body, const QString &Header,
                             const SmtpAddress &Sender, const SmtpAddress &ToAddress,
                             const QStringList *ToRecipients, const QStringList *CcRecipients,
                             MsgFieldsForRuleEval &Fields)
{
    Fields.Subject = Subject;
    Fields.Body = Body;
    Fields.Header = Header;
    Fields.Sender = Sender;
    Fields.ToAddress = ToAddress;
    // If either list is null, AnyRecipient stays empty, even when the other is given; a "contains"
    // rule on it then fails and a "doesn't contain" rule holds.
    Fields.AnyRecipient = ToRecipients && CcRecipients ? LinesText(*ToRecipients) + LinesText(*CcRecipients)
                                                       : QString();
}

void ClearMsgFieldsForRuleEval(MsgFieldsForRuleEval &Fields) { Fields = MsgFieldsForRuleEval(); }

