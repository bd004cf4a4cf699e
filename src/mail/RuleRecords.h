#pragma once
// Message rules. A rule tests one field of a message against up to four
// alternative texts; a rule list (one encoded rule a line, as kept in the
// Rules memo of a profile or a response) matches a message only when every
// rule in it matches.
//
// Encoded form of one rule: field token, "~", operator text ("=", "<>",
// "=*", "<>*"), "~", then the non-empty values joined by "~".

#include "fields/MessageRules.h"
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>

// Operators of a rule.
enum RuleOperator : int { roIs = 0, roIsNot = 1, roContains = 2, roDoesNotContain = 3 };

struct RuleRecord {
    int FieldID = -1;   // -1: no valid rule
    int Operator = roContains;
    QString Value1;
    QString Value2;
    QString Value3;
    QString Value4;
};

// The rule fields in the order the rule dialog offers them.
extern const int RuleFieldIDs[10];

void SetRuleRecord(int FieldID, int Operator, const QString &Value1, const QString &Value2, const QString &Value3,
                   const QString &Value4, RuleRecord &Rule);
// Empty for an invalid rule (no field, no value, or an unknown operator).
QString EncodeRule(const RuleRecord &Rule);
// Never raises: a text that is no rule gives FieldID -1.
void DecodeRule(const QString &Text, RuleRecord &Rule);
RuleRecord DecodeRule(const QString &Text);

// The field ID of a token ("MESSAGE_SUBJECT" or "%MESSAGE_SUBJECT%"); -1
// when the token is not a field.
int GetRuleFieldID(const QString &Token);
// The token of a rule field; "ERROR" for an ID that is not a rule field.
QString GetRuleFieldName(int FieldID);
// The caption shown for a rule field; empty for an ID that is not one.
QString GetRuleFieldCaption(int FieldID);
// "is", "is not", "contains", "doesn't contain"; empty for other values.
QString GetRuleOperatorText(int Operator);

// A readable text: Subject contains "invoice" or "receipt".
QString DescribeRule(const RuleRecord &Rule);

bool EvaluateRule(const RuleRecord &Rule, const MsgFieldsForRuleEval &Fields);
// Rules is the text of a Rules memo. Empty (or only empty lines) gives false.
bool MessageMatchesRules(const QString &Rules, const MsgFieldsForRuleEval &Fields);

// ToRecipients and CcRecipients may be null; AnyRecipient is filled only
// when both are given.
void SetMsgFieldsForRuleEval(const QString &Subject, const QString &Body, const QString &Header,
                             const SmtpAddress &Sender, const SmtpAddress &ToAddress,
                             const QStringList *ToRecipients, const QStringList *CcRecipients,
                             MsgFieldsForRuleEval &Fields);
void ClearMsgFieldsForRuleEval(MsgFieldsForRuleEval &Fields);

