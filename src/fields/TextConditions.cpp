/*
 * Finds conditional blocks in a text, replaces them by their then-text or else-text, and splits
 * condition expressions into field, operator and value. Parse records the position and parts of
 * each well-formed block and collects messages for the others; the resolve methods then rewrite
 * Text from those records, so Parse must come first and Text must not be changed in between.
 * Deciding whether an expression is true is left to the caller, who passes the answers in.
 * Positions are 1-based, with 0 for not found.
 */
#include "fields/TextConditions.h"

#include "platform/Prompter.h"
#include "platform/Text.h"

#include <QSet>
#include "platform/ProgramServices.h"

// The start marker is also the beginning of the other two, so a search for it stops at them as
// well. Parse uses the marker lengths 11, 16 and 15 as plain numbers, which must change along with
// these texts.
const QString ConditionStartMarker = QStringLiteral("%CONDITION:");
const QString ConditionElseMarker = QStringLiteral("%CONDITION:ELSE%");
const QString ConditionEndMarker = QStringLiteral("%CONDITION:END%");

namespace {

const QString ConditionPrefix = QStringLiteral("CONDITION:");

// FindTextFrom for a scan whose start never moves back: the answer of the
// last search serves every later start up to the position it found, so a
// long text with many unclosed blocks is still read only once.
class ForwardFinder {
public:
    ForwardFinder(const QString &pattern, const QString &text) : m_pattern(pattern), m_text(text) {}
    int Find(int from)
    {
        // After a search from 1 that found 40, starts 5 to 40 get the same answer and 41 searches
        // again. A stored 0 holds for all later starts. A start before m_from is searched afresh,
        // since an earlier hit could exist.
        if (m_from > 0 && from >= m_from && (m_pos == 0 || from <= m_pos))
            return m_pos;
        m_from = from;
        m_pos = FindTextFrom(m_pattern, m_text, from);
        return m_pos;
    }

private:
    const QString m_pattern;
    // Held by reference, so the text must outlive the finder and stay unchanged while it is in
    // use.
    const QString &m_text;
    int m_from = 0;
    int m_pos = 0;
};

bool TextAt(const QString &text, int pos, const QString &marker)
{
    return pos >= 1 && QStringView(text).mid(pos - 1).startsWith(marker);
}

QString Quoted(const QString &s) { return QLatin1Char('"') + s + QLatin1Char('"'); }

struct Evaluator {
    QString text;
    bool needsValue;
};

// ParseConditionEx takes the first entry that occurs in the expression, so an operator must stand
// before the shorter ones it contains. "A>=5" splits at ">=" into A and 5; with "=" listed earlier
// the field would be "A>". The escaped forms cover expressions taken from HTML.
const QVector<Evaluator> &Evaluators()
{
    static const QVector<Evaluator> list = {
        {QStringLiteral("*<>"), false},     {QStringLiteral("*&lt;&gt;"), false}, {QStringLiteral("*="), false},
        {QStringLiteral("<>"), false},      {QStringLiteral("&lt;&gt;"), false},  {QStringLiteral(">="), true},
        {QStringLiteral("&gt;="), true},    {QStringLiteral("<="), true},         {QStringLiteral("&lt;="), true},
        {QStringLiteral(">"), true},        {QStringLiteral("&gt;"), true},       {QStringLiteral("="), false},
        {QStringLiteral("<"), true},        {QStringLiteral("&lt;"), true},
    };
    return list;
}

} // namespace

int FindTextFrom(const QString &Pattern, const QString &Text, int Start)
{
    if (Pattern.isEmpty() || Text.isEmpty() || Start < 1 || Start - 1 + Pattern.size() > Text.size())
        return 0;
    const int i = Text.indexOf(Pattern, Start - 1, Qt::CaseSensitive);
    return i < 0 ? 0 : i + 1;
}

// S is the start of a block, E of its expression, C the percent sign closing it, T the start of
// the then-text, X the else marker and N the end marker. For
// "%CONDITION:A=1%yes%CONDITION:ELSE%no%CONDITION:END%" they are S = 1, E = 12, C = 15, T = 16, X
// = 19 and N = 37, and BlockLength is 37 + 15 - 1 = 51.
void TextConditionList::Parse(const QString &NewText)
{
    Text = NewText;
    Errors.clear();
    Conditions.clear();
    Parsed = false;

    const QString &text = Text;
    const int L = text.size();
    // Each search has its own finder because their start positions differ; sharing one would move
    // its start back and lose the saved answer.
    ForwardFinder starts(ConditionStartMarker, text);
    ForwardFinder innerStarts(ConditionStartMarker, text);
    ForwardFinder percents(QStringLiteral("%"), text);
    ForwardFinder ends(ConditionEndMarker, text);
    ForwardFinder elses(ConditionElseMarker, text);
    ForwardFinder secondElses(ConditionElseMarker, text);

    const QString outside = QStringLiteral("pos %1: %2 outside of any condition");
    const QString missing = QStringLiteral("pos %1: no %2 after %3");
    const QString inside = QStringLiteral("pos %1: %2 inside condition started at pos %3");
    const QString second = QStringLiteral("pos %1: inside condition found second %2");

    int P = 1;
    while (P <= L) {
        const int S = starts.Find(P);
        if (S == 0)
            break;
        // The scan moves on by one character before the checks, so a block rejected below is
        // skipped only by its own marker. Markers inside it are then examined by themselves and
        // may add further messages.
        P = S + 1;
        if (L >= S + 15 && TextAt(text, S, ConditionElseMarker)) {
            Errors << outside.arg(S).arg(Quoted(ConditionElseMarker));
            continue;
        }
        if (L >= S + 14 && TextAt(text, S, ConditionEndMarker)) {
            Errors << outside.arg(S).arg(Quoted(ConditionEndMarker));
            continue;
        }
        const int E = S + 11;
        const int C = percents.Find(E);
        if (C == 0) {
            Errors << missing.arg(S).arg(Quoted(QStringLiteral("%")), Quoted(ConditionStartMarker));
            P = E;
            continue;
        }
        // The expression ends at the first percent sign and therefore cannot contain one.
        const int T = C + 1;
        const int N = ends.Find(T);
        if (N == 0) {
            Errors << missing.arg(S).arg(Quoted(ConditionEndMarker), Quoted(ConditionStartMarker));
            P = T;
            continue;
        }
        const int X = elses.Find(T);
        const bool hasElse = X > 0 && X < N;
        // Searched from E, not T: in "%CONDITION:A %CONDITION:B%" the percent sign that closes the
        // first expression is itself the beginning of another block.
        const int Q = innerStarts.Find(E);
        if (Q > 0 && Q < N && !TextAt(text, Q, ConditionElseMarker) && !TextAt(text, Q, ConditionEndMarker)) {
            Errors << inside.arg(Q).arg(Quoted(ConditionStartMarker)).arg(S);
            continue;
        }
        if (hasElse) {
            const int X2 = secondElses.Find(X + 16);
            if (X2 > 0 && X2 < N) {
                Errors << second.arg(S).arg(Quoted(ConditionElseMarker));
                continue;
            }
        }
        TextCondition c;
        c.Expression = text.mid(E - 1, C - E);
        if (hasElse) {
            c.ThenText = text.mid(T - 1, X - T);
            c.ElseText = text.mid(X + 16 - 1, N - (X + 16));
        } else {
            c.ThenText = text.mid(T - 1, N - T);
        }
        c.StartPos = S;
        c.BlockLength = N + 15 - S;
        Conditions.append(c);
        P = N + 15;
    }
    Parsed = true;
}

// Replaces each block whose expression matches exactly, including case. A false condition without
// an else part is replaced by nothing.
bool TextConditionList::ResolveCondition(const QString &Expression, bool IsTrue)
{
    bool replaced = false;
    // Going backwards keeps the positions of the blocks still to be visited valid; only the later
    // ones must be shifted. If a block of 51 characters becomes "yes", the shift is 3 - 51 = -48
    // and a block at 61 moves to 13.
    for (int i = Conditions.size() - 1; i >= 0; --i) {
        const TextCondition c = Conditions.at(i);
        if (c.Expression != Expression)
            continue;
        const QString &r = IsTrue ? c.ThenText : c.ElseText;
        Text = Text.left(c.StartPos - 1) + r + Text.mid(c.StartPos - 1 + c.BlockLength);
        const int shift = r.size() - c.BlockLength;
        for (int j = i + 1; j < Conditions.size(); ++j)
            Conditions[j].StartPos += shift;
        Conditions.removeAt(i);
        replaced = true;
    }
    return replaced;
}

bool TextConditionList::ResolveConditions(const QStringList &TrueList, const QStringList &FalseList)
{
    // Resolving the true expressions first and then the false ones comes to
    // this: each block takes its then-text when its expression is in the true
    // list, else its else-text when it is in the false list. Done in one
    // rebuild of the text.
    const QSet<QString> trueSet(TrueList.cbegin(), TrueList.cend());
    const QSet<QString> falseSet(FalseList.cbegin(), FalseList.cend());
    bool replaced = false;
    QString out;
    out.reserve(Text.size());
    QVector<TextCondition> kept;
    int pos = 0; // 0-based, end of the part already copied
    for (const TextCondition &c : std::as_const(Conditions)) {
        // Copies the plain text between the previous block and this one, which relies on
        // Conditions being in text order without overlaps, as Parse leaves them.
        out += QStringView(Text).mid(pos, c.StartPos - 1 - pos);
        if (trueSet.contains(c.Expression)) {
            out += c.ThenText;
            replaced = true;
        } else if (falseSet.contains(c.Expression)) {
            out += c.ElseText;
            replaced = true;
        } else {
            TextCondition moved = c;
            // Taken before the block is appended: with 12 characters already in out, it starts at
            // 13.
            moved.StartPos = out.size() + 1;
            out += QStringView(Text).mid(c.StartPos - 1, c.BlockLength);
            kept.append(moved);
        }
        pos = c.StartPos - 1 + c.BlockLength;
    }
    if (!replaced)
        return false;
    out += QStringView(Text).mid(pos);
    Text = out;
    Conditions = kept;
    return true;
}

// One parse error leaves Text untouched and returns false. True means only that the text parsed;
// blocks whose expression is in neither list remain, markers included.
bool ApplyConditions(QString &Text, const QStringList &TrueList, const QStringList &FalseList)
{
    TextConditionList list;
    list.Parse(Text);
    if (!list.Errors.isEmpty())
        return false;
    list.ResolveConditions(TrueList, FalseList);
    Text = list.Text;
    return true;
}

bool ParseConditionEx(const QString &Expression, QString &Field, QString &Evaluator, QString &Value,
                      QString &ErrorText)
{
    // The outputs are cleared before Expression is read, so none of them may be the same string as
    // Expression.
    Field.clear();
    Evaluator.clear();
    Value.clear();
    ErrorText.clear();
    for (const auto &ev : Evaluators()) {
        const int at = Expression.indexOf(ev.text);
        if (at < 0)
            continue;
        Field = Trim(Expression.left(at));
        Evaluator = ev.text;
        Value = Trim(Expression.mid(at + ev.text.size()));
        // Runs before the value check, so "A>NOTHING" is refused while "A=NOTHING" compares with
        // an empty value.
        if (SameText(Value, QStringLiteral("NOTHING")))
            Value.clear();
        if (ev.needsValue && Value.isEmpty())
            ErrorText = QStringLiteral("Conditions using ") + ev.text + QStringLiteral(" require a value to be specified");
        else if (Field.isEmpty())
            ErrorText = QStringLiteral("A field is not specified before ") + ev.text;
        return ErrorText.isEmpty();
    }
    ErrorText = QStringLiteral("Only the following evaluators are supported: = <> *= *<> < <= > >=");
    return false;
}

bool ParseCondition(const QString &Expression, QString &Field, QString &Evaluator, QString &Value, bool ShowErrors)
{
    QString error;
    if (ParseConditionEx(Expression, Field, Evaluator, Value, error))
        return true;
    if (ShowErrors)
        Services().prompter->Message(QStringLiteral("An specified condition (") + Expression +
                                         QStringLiteral(") is invalid: ") + CRLF + CRLF + error,
                                     MsgKind::Error, mbOK);
    return false;
}

bool IsConditionToken(const QString &Text)
{
    return Text.startsWith(ConditionPrefix) || Text.startsWith(ConditionStartMarker);
}

// Removes only the front: "%CONDITION:A=1%" gives "A=1%", with the closing percent sign kept.
QString StripConditionPrefix(const QString &Text)
{
    if (!IsConditionToken(Text))
        return Text;
    const int skip = Text.startsWith(QLatin1Char('%')) ? 1 : 0;
    return Text.mid(skip + ConditionPrefix.size());
}

// The result holds no equals sign: "A&gt;=5" becomes "A>~5".
QString ConditionToValueName(const QString &Expression)
{
    QString s = Expression;
    s.replace(QLatin1Char('='), QLatin1Char('~'));
    return UnescapeComparison(s);
}

QString UnescapeComparison(const QString &Text)
{
    QString s = Text;
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    return s;
}
