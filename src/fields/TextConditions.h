#pragma once
// Conditional text in templates:
//
//   %CONDITION:<field><evaluator><value>%then-text[%CONDITION:ELSE%else-text]%CONDITION:END%
//
// Markers are matched exactly (upper case, no blanks). Blocks do not nest;
// the expression ends at the first "%" after the start marker. Evaluators:
// = <> *= *<> < <= > >= and the HTML-escaped forms of those with < and >.
// The value NOTHING (any case) stands for the empty value.

#include <QString>
#include <QStringList>
#include <QVector>

extern const QString ConditionStartMarker; // "%CONDITION:"
extern const QString ConditionElseMarker;  // "%CONDITION:ELSE%"
extern const QString ConditionEndMarker;   // "%CONDITION:END%"

// One parsed block. Positions are 1-based in the list's Text.
class TextCondition {
public:
    QString Expression;
    QString ThenText;
    QString ElseText;
    int StartPos = 0;
    int BlockLength = 0;
};

class TextConditionList {
public:
    TextConditionList() = default;

    // Finds every block of the text; problems go to Errors (one line each).
    void Parse(const QString &Text);
    int Count() const { return Conditions.size(); }
    const TextCondition &GetCondition(int Index) const { return Conditions.at(Index); }
    // Replaces every block whose expression equals Expression by its
    // then-text (IsTrue) or else-text; true when any was replaced.
    bool ResolveCondition(const QString &Expression, bool IsTrue);
    // Resolves the expressions of the true list, then those of the false
    // list; true when anything was replaced.
    bool ResolveConditions(const QStringList &TrueList, const QStringList &FalseList);

    QVector<TextCondition> Conditions;
    QString Text;
    QStringList Errors;
    bool Parsed = false;
};

// Parses Text; with errors it stays unchanged and the result is false;
// otherwise the blocks are resolved and the result is true.
bool ApplyConditions(QString &Text, const QStringList &TrueList, const QStringList &FalseList);

// Splits an expression into field, evaluator and comparison value; false
// (after an error box when ShowErrors) when it is not valid.
bool ParseCondition(const QString &Expression, QString &Field, QString &Evaluator, QString &Value, bool ShowErrors);
// The same, giving the error text instead of showing it.
bool ParseConditionEx(const QString &Expression, QString &Field, QString &Evaluator, QString &Value,
                      QString &ErrorText);

// Starts with "CONDITION:" or "%CONDITION:".
bool IsConditionToken(const QString &Text);
// A condition token without its leading "%" and "CONDITION:"; other texts unchanged.
QString StripConditionPrefix(const QString &Text);
// The key of a condition in a NAME=value list: "=" as "~", "&gt;" as ">", "&lt;" as "<".
QString ConditionToValueName(const QString &Expression);
// "&gt;" as ">", then "&lt;" as "<".
QString UnescapeComparison(const QString &Text);
// 1-based position of the first exact occurrence of Pattern at or after
// Start; 0 when none, when either text is empty or Start is below 1.
int FindTextFrom(const QString &Pattern, const QString &Text, int Start);
