/*
 * Compares two condition values given as text, with an operator given as text. Each side is first
 * normalised and classified by ClassifyValue, and the left side alone then decides whether dates
 * are compared.
 */
#include "fields/FieldSources.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"

namespace {

// ---- Classifying condition values ---------------------------------------------------

enum ValueKind { vkText = 1, vkDate = 2, vkInteger = 3 };

// Sets every output before the first return, as the caller passes uninitialised variables. The
// text is also rewritten in upper case, which makes the later text comparisons ignore case. A date
// is tried before an integer, and whatever is neither keeps 0 for both.
void ClassifyValue(QString &text, SerialDateTime &date, qint64 &integer, int &kind)
{
    text = UpperCase(TrimText(text, true));
    kind = vkText;
    date = 0;
    integer = 0;
    if (text.isEmpty())
        return;
    SerialDateTime d = 0;
    if (TryStrToDate(text, d)) {
        date = d;
        kind = vkDate;
        return;
    }
    bool ok = false;
    const qint64 i = text.toLongLong(&ok);
    if (ok) {
        integer = i;
        kind = vkInteger;
    }
}

} // namespace

bool FieldContactSource::StandardCompareConditionValues(const QString &Left, const QString &Operator,
                                                        const QString &Right)
{
    QString left = Left;
    QString right = Right;
    SerialDateTime leftDate, rightDate;
    qint64 leftInt, rightInt;
    int leftKind, rightKind;
    ClassifyValue(left, leftDate, leftInt, leftKind);
    ClassifyValue(right, rightDate, rightInt, rightKind);
    const bool dates = leftKind == vkDate;
    // Operators may arrive escaped for HTML, so ">" and "&gt;" count as the same one.
    auto is = [&](const char *a, const char *b = nullptr) {
        return Operator == QLatin1String(a) || (b && Operator == QLatin1String(b));
    };
    // Ordering works on dates or integers, not on text, so 10 is greater than 9 although "10"
    // sorts before "9".
    if (is(">", "&gt;"))
        return dates ? leftDate > rightDate : leftInt > rightInt;
    if (is("<", "&lt;"))
        return dates ? leftDate < rightDate : leftInt < rightInt;
    if (is(">=", "&gt;="))
        return dates ? leftDate >= rightDate : leftInt >= rightInt;
    if (is("<=", "&lt;="))
        return dates ? leftDate <= rightDate : leftInt <= rightInt;
    if (is("<>", "&lt;&gt;"))
        return dates ? leftDate != rightDate : left != right;
    if (is("="))
        return dates ? leftDate == rightDate : left == right;
    // Containment works on the normalised text even for dates. An empty right side is contained in
    // any text, so *= is then true and *<> false.
    if (is("*="))
        return left.contains(right);
    if (is("*<>", "*&lt;&gt;"))
        return !left.contains(right);
    // An operator not known here makes the condition false.
    return false;
}
