#include "platform/FilterParser.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/FullTextIndex.h"
#include "platform/Text.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>

namespace {

enum class Tok { End, Ident, QuotedIdent, String, Number, LParen, RParen, Comma, Minus, Op };

struct Token {
    Tok kind = Tok::End;
    QString text;     // identifier / string contents / number text / operator
    int pos = 0;      // 0-based position in the filter text
};

bool IsIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

class Parser {
    // A search through the index: its words in its fields, and the MATCH
    // expression of that alone (the words within one field, for each field).
    struct FtsSearch {
        QVector<SearchWord> words;
        QStringList fields;
        QString match;
        bool sameWords = true;   // every field searched for the same words
    };

public:
    Parser(const TableDef &def, const QString &text, const FilterParser::Options &options)
        : m_def(def), m_text(text), m_options(options)
    {
    }

    FilterParser::Result run()
    {
        tokenize();
        FilterParser::Result r;
        if (m_tokens.size() == 1)   // only End: an empty filter
            return r;
        r.sql = parseOr();
        if (peek().kind != Tok::End)
            fail(QStringLiteral("unexpected \"%1\"").arg(peek().text), peek().pos);
        r.params = m_params;
        if (!m_ftsTerm.isEmpty() && WithoutOuterParentheses(r.sql) == WithoutOuterParentheses(m_ftsTerm)) {
            r.countSql = m_ftsCount;
            r.scanSql = m_ftsScan;
            r.keysSql = m_ftsKeys;
        }
        return r;
    }

private:
    // ---- errors ----
    [[noreturn]] void fail(const QString &reason, int pos = -1) const
    {
        QString where = pos >= 0 ? QStringLiteral(" at position %1").arg(pos + 1) : QString();
        throw EDatabaseError(QStringLiteral("Invalid filter expression \"%1\": %2%3").arg(m_text, reason, where), DbErrorFilter);
    }
    [[noreturn]] void failField(const QString &name, int pos) const
    {
        throw EDatabaseError(QStringLiteral("Invalid filter expression \"%1\": the table %2 has no field \"%3\" (position %4)")
                                 .arg(m_text, m_def.name, name)
                                 .arg(pos + 1),
                             DbErrorField);
    }

    // ---- tokens ----
    // Reads the text quoted from position i (the opening character) up to
    // Close; a doubled Close stands for itself when Doubled. i ends after the
    // closing character. False when the text ends first.
    bool readQuoted(int &i, QChar close, bool doubled, QString &value) const
    {
        const QString &s = m_text;
        const int n = s.size();
        value.clear();
        ++i;
        while (i < n) {
            if (s.at(i) == close) {
                if (doubled && i + 1 < n && s.at(i + 1) == close) {
                    value += close;
                    i += 2;
                    continue;
                }
                ++i;
                return true;
            }
            value += s.at(i++);
        }
        return false;
    }

    void tokenize()
    {
        const QString &s = m_text;
        int i = 0;
        const int n = s.size();
        while (i < n) {
            const QChar c = s.at(i);
            if (c.isSpace()) {
                ++i;
                continue;
            }
            Token t;
            t.pos = i;
            if (c == QLatin1Char('\'')) {
                if (!readQuoted(i, QLatin1Char('\''), true, t.text))
                    fail(QStringLiteral("unterminated string"), t.pos);
                t.kind = Tok::String;
            } else if (c == QLatin1Char('"') || c == QLatin1Char('[')) {
                const bool quote = c == QLatin1Char('"');
                if (!readQuoted(i, quote ? QLatin1Char('"') : QLatin1Char(']'), quote, t.text))
                    fail(quote ? QStringLiteral("unterminated quoted name") : QStringLiteral("unterminated bracketed name"), t.pos);
                t.kind = Tok::QuotedIdent;
            } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
                int j = i;
                while (j < n && s.at(j).isDigit())
                    ++j;
                if (j < n && s.at(j) == QLatin1Char('.')) {
                    ++j;
                    while (j < n && s.at(j).isDigit())
                        ++j;
                }
                if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                    int k = j + 1;
                    if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                        ++k;
                    if (k < n && s.at(k).isDigit()) {
                        j = k;
                        while (j < n && s.at(j).isDigit())
                            ++j;
                    }
                }
                if (j < n && IsIdentChar(s.at(j)))
                    fail(QStringLiteral("invalid number"), t.pos);
                t.kind = Tok::Number;
                t.text = s.mid(i, j - i);
                i = j;
            } else if (IsIdentStart(c)) {
                int j = i;
                while (j < n && IsIdentChar(s.at(j)))
                    ++j;
                t.kind = Tok::Ident;
                t.text = s.mid(i, j - i);
                i = j;
            } else if (c == QLatin1Char('(')) {
                t.kind = Tok::LParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char(')')) {
                t.kind = Tok::RParen;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char(',')) {
                t.kind = Tok::Comma;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('-')) {
                if (i + 1 < n && s.at(i + 1) == QLatin1Char('-'))
                    fail(QStringLiteral("unexpected \"--\""), i);
                t.kind = Tok::Minus;
                t.text = c;
                ++i;
            } else if (c == QLatin1Char('=') || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
                QString op = c;
                if (i + 1 < n) {
                    const QChar d = s.at(i + 1);
                    if ((c == QLatin1Char('<') && (d == QLatin1Char('=') || d == QLatin1Char('>')))
                        || (c == QLatin1Char('>') && d == QLatin1Char('='))
                        || (c == QLatin1Char('!') && d == QLatin1Char('=')))
                        op += d;
                }
                if (op == QLatin1String("!"))
                    fail(QStringLiteral("unexpected \"!\""), i);
                if (op == QLatin1String("!="))
                    op = QStringLiteral("<>");
                t.kind = Tok::Op;
                t.text = op;
                i += (c == QLatin1Char('!')) ? 2 : op.size();
            } else {
                fail(QStringLiteral("unexpected \"%1\"").arg(c), i);
            }
            m_tokens.append(t);
        }
        Token end;
        end.pos = n;
        m_tokens.append(end);
    }

    const Token &peek(int ahead = 0) const
    {
        const int i = qMin(m_at + ahead, int(m_tokens.size()) - 1);
        return m_tokens.at(i);
    }
    Token take()
    {
        Token t = peek();
        if (m_at < m_tokens.size() - 1)
            ++m_at;
        return t;
    }
    bool isKeyword(const Token &t, const char *kw) const
    {
        return t.kind == Tok::Ident && SameText(t.text, QLatin1String(kw));
    }
    void expect(Tok kind, const char *what)
    {
        if (peek().kind != kind)
            fail(QStringLiteral("expected %1").arg(QLatin1String(what)), peek().pos);
        take();
    }
    QString bind(const QVariant &v)
    {
        m_params.append(v);
        return QStringLiteral("?");
    }

    // ---- grammar ----
    // Every rule that calls itself again (NOT, parentheses, UPPER/LOWER)
    // holds a share of one budget while it does, so that a hostile text ends
    // in our error instead of exhausting the stack. The budget also keeps the
    // SQL within what SQLite's own parser takes (its stack holds about a
    // hundred entries): a parenthesis costs one of them, a NOT two and an
    // UPPER or LOWER three.
    static constexpr int kNestingBudget = 60;
    class Nesting {
    public:
        Nesting(Parser &parser, int pos, int cost) : m_parser(parser), m_cost(cost)
        {
            m_parser.m_depth += m_cost;
            if (m_parser.m_depth > kNestingBudget) {
                m_parser.m_depth -= m_cost;
                m_parser.fail(QStringLiteral("too deeply nested"), pos);
            }
        }
        ~Nesting() { m_parser.m_depth -= m_cost; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &m_parser;
        const int m_cost;
    };

    // A run of ORs (or ANDs) becomes a balanced tree of pairs: nesting each
    // term one level deeper than the one before would overflow SQLite's
    // parser after about ninety terms and its expression depth after a
    // thousand; balanced, a million terms are twenty levels deep.
    static QString Balanced(const QStringList &terms, int from, int count, const QString &op)
    {
        if (count == 1)
            return terms.at(from);
        const int half = count / 2;
        return QLatin1Char('(') + Balanced(terms, from, half, op) + op + Balanced(terms, from + half, count - half, op)
            + QLatin1Char(')');
    }

    QString parseOr()
    {
        QStringList terms{parseAnd()};
        while (isKeyword(peek(), "OR")) {
            take();
            terms << parseAnd();
        }
        // Full-text terms joined by OR (one search in several fields) ask the
        // index once, with their MATCH expressions joined by OR: one pass
        // over the words' entries instead of one a field, and a set that is
        // counted and read in order like a single term.
        bool allFts = terms.size() > 1;
        for (const QString &t : terms)
            allFts = allFts && isFtsTerm(t);
        if (allFts) {
            // Each such term bound its MATCH expression and nothing else, last.
            QVector<FtsSearch> searches;
            for (int i = 0; i < terms.size(); ++i) {
                m_params.takeLast();
                searches.prepend(m_ftsSearches.takeLast());
            }
            FtsSearch all = searches.first();
            QStringList matches{QLatin1Char('(') + all.match + QLatin1Char(')')};
            for (int i = 1; i < searches.size(); ++i) {
                const FtsSearch &one = searches.at(i);
                matches << QLatin1Char('(') + one.match + QLatin1Char(')');
                all.sameWords = all.sameWords && one.sameWords && one.words == all.words;
                all.fields << one.fields;
            }
            all.match = matches.join(QStringLiteral(" OR "));
            return ftsTerm(all);
        }
        return Balanced(terms, 0, terms.size(), QStringLiteral(" OR "));
    }

    QString parseAnd()
    {
        QStringList terms{parseNot()};
        while (isKeyword(peek(), "AND")) {
            take();
            terms << parseNot();
        }
        return Balanced(terms, 0, terms.size(), QStringLiteral(" AND "));
    }

    QString parseNot()
    {
        if (isKeyword(peek(), "NOT")) {
            const Nesting level(*this, take().pos, 2);
            return QStringLiteral("(NOT %1)").arg(parseNot());
        }
        return parsePrimary();
    }

    // A parenthesis opens a condition unless it holds a plain operand that a comparison follows.
    QString parsePrimary()
    {
        const Token &t = peek();
        if (t.kind == Tok::End)
            fail(QStringLiteral("the expression ends too early"), t.pos);
        if (isKeyword(t, "TEXTSEARCH"))
            return parseTextSearch();
        if (t.kind == Tok::LParen) {
            const Nesting level(*this, take().pos, 1);
            QString inner = parseOr();
            expect(Tok::RParen, "\")\"");
            return QStringLiteral("(%1)").arg(inner);
        }
        return parseCondition();
    }

    struct Operand {
        enum Kind { FieldRef, Literal, Null } kind = Literal;
        // field
        int field = -1;
        QString column;        // quoted column
        QString expr;          // SQL of the operand (column or UPPER(column))
        bool textFunc = false; // UPPER/LOWER applied
        // literal
        enum LitKind { LitString, LitNumber, LitBool } lit = LitString;
        QVariant value;
        QString rawText;
        int pos = 0;
    };

    bool isTextField(int f) const
    {
        const FieldType t = m_def.fields.at(f).type;
        return t == FieldType::String || t == FieldType::Memo;
    }
    bool isTextOperand(const Operand &o) const
    {
        return o.kind == Operand::FieldRef && (o.textFunc || isTextField(o.field));
    }

    Operand fieldOperand(const QString &name, int pos)
    {
        const int f = m_def.fieldIndex(name);
        if (f < 0)
            failField(name, pos);
        Operand o;
        o.kind = Operand::FieldRef;
        o.field = f;
        o.column = Database::QuoteName(m_def.fields.at(f).name);
        o.expr = o.column;
        o.pos = pos;
        return o;
    }

    Operand parseOperand()
    {
        Token t = take();
        Operand o;
        o.pos = t.pos;
        switch (t.kind) {
        case Tok::String:
            o.kind = Operand::Literal;
            o.lit = Operand::LitString;
            o.value = t.text;
            o.rawText = t.text;
            return o;
        case Tok::Number:
            o.kind = Operand::Literal;
            o.lit = Operand::LitNumber;
            o.rawText = t.text;
            o.value = numberValue(t.text, t.pos);
            return o;
        case Tok::Minus: {
            Token num = take();
            if (num.kind != Tok::Number)
                fail(QStringLiteral("expected a number after \"-\""), num.pos);
            o.kind = Operand::Literal;
            o.lit = Operand::LitNumber;
            o.rawText = QLatin1Char('-') + num.text;
            o.value = numberValue(o.rawText, t.pos);
            return o;
        }
        case Tok::QuotedIdent:
            return fieldOperand(t.text, t.pos);
        case Tok::Ident: {
            if (SameText(t.text, QLatin1String("TRUE")) || SameText(t.text, QLatin1String("FALSE"))) {
                o.kind = Operand::Literal;
                o.lit = Operand::LitBool;
                o.value = SameText(t.text, QLatin1String("TRUE"));
                o.rawText = t.text;
                return o;
            }
            if (SameText(t.text, QLatin1String("NULL"))) {
                o.kind = Operand::Null;
                return o;
            }
            if ((SameText(t.text, QLatin1String("UPPER")) || SameText(t.text, QLatin1String("LOWER")))
                && peek().kind == Tok::LParen) {
                const bool upper = SameText(t.text, QLatin1String("UPPER"));
                const Nesting level(*this, take().pos, 3);
                Operand inner = parseOperand();
                expect(Tok::RParen, "\")\"");
                if (inner.kind == Operand::FieldRef) {
                    if (!isTextOperand(inner))
                        fail(QStringLiteral("%1 needs a text field").arg(upper ? QStringLiteral("UPPER") : QStringLiteral("LOWER")), t.pos);
                    inner.expr = QStringLiteral("%1(%2)").arg(upper ? QStringLiteral("UPPER") : QStringLiteral("LOWER"), inner.expr);
                    inner.textFunc = true;
                    return inner;
                }
                if (inner.kind == Operand::Literal && inner.lit == Operand::LitString) {
                    inner.value = upper ? UpperCase(inner.value.toString()) : LowerCase(inner.value.toString());
                    return inner;
                }
                fail(QStringLiteral("%1 needs a field or a string").arg(t.text), t.pos);
            }
            static const char *reserved[] = {"AND", "OR", "NOT", "IS", "IN", "LIKE", "TEXTSEARCH"};
            for (const char *kw : reserved)
                if (SameText(t.text, QLatin1String(kw)))
                    fail(QStringLiteral("unexpected \"%1\"").arg(t.text), t.pos);
            return fieldOperand(t.text, t.pos);
        }
        default:
            if (t.kind == Tok::End)
                fail(QStringLiteral("the expression ends too early"), t.pos);
            fail(QStringLiteral("unexpected \"%1\"").arg(t.text), t.pos);
        }
    }

    QVariant numberValue(const QString &text, int pos) const
    {
        bool ok = false;
        if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')) && !text.contains(QLatin1Char('E'))) {
            const qint64 v = text.toLongLong(&ok);
            if (ok)
                return v;
        }
        const double d = text.toDouble(&ok);
        if (!ok || !std::isfinite(d))
            fail(QStringLiteral("invalid number \"%1\"").arg(text), pos);
        return d;
    }

    // A date literal: 'yyyy-mm-dd' with an optional time 'hh:nn[:ss[.zzz]]' and am/pm.
    bool parseDate(const QString &s, SerialDateTime &out) const
    {
        static const QRegularExpression re(
            QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T]+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?\\s*(am|pm|a|p)?)?\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        const auto m = re.match(s);
        if (!m.hasMatch())
            return false;
        const int y = m.captured(1).toInt(), mo = m.captured(2).toInt(), d = m.captured(3).toInt();
        SerialDateTime date = 0;
        if (!TryEncodeDate(y, mo, d, date))
            return false;
        SerialDateTime time = 0;
        if (!m.captured(4).isEmpty()) {
            int h = m.captured(4).toInt();
            const int mi = m.captured(5).toInt();
            const int sec = m.captured(6).isEmpty() ? 0 : m.captured(6).toInt();
            const int ms = m.captured(7).isEmpty() ? 0 : m.captured(7).leftJustified(3, QLatin1Char('0')).toInt();
            const QString ampm = m.captured(8).toLower();
            if (!ampm.isEmpty()) {
                if (h < 1 || h > 12)
                    return false;
                const bool pm = ampm.startsWith(QLatin1Char('p'));
                if (h == 12)
                    h = pm ? 12 : 0;
                else if (pm)
                    h += 12;
            }
            if (!TryEncodeTime(h, mi, sec, ms, time))
                return false;
        }
        out = date + time;
        return true;
    }

    // The literal converted to the field's type, for binding.
    QVariant convertLiteral(const Operand &field, const Operand &lit) const
    {
        const FieldDef &fd = m_def.fields.at(field.field);
        const QString what = QStringLiteral("\"%1\" is not a valid value for the field %2").arg(lit.rawText, fd.name);
        if (field.textFunc || fd.type == FieldType::String || fd.type == FieldType::Memo) {
            if (lit.lit == Operand::LitBool)
                fail(what, lit.pos);
            return lit.lit == Operand::LitString ? lit.value : QVariant(lit.rawText);
        }
        switch (fd.type) {
        case FieldType::Smallint:
        case FieldType::Integer:
        case FieldType::AutoInc:
        case FieldType::Float:
            if (lit.lit == Operand::LitNumber)
                return lit.value;
            if (lit.lit == Operand::LitBool)
                return lit.value.toBool() ? 1 : 0;
            {
                bool ok = false;
                const QString t = lit.value.toString().trimmed();
                const qint64 i = t.toLongLong(&ok);
                if (ok)
                    return i;
                const double d = t.toDouble(&ok);
                if (ok && std::isfinite(d))
                    return d;
            }
            fail(what, lit.pos);
        case FieldType::Boolean:
            if (lit.lit == Operand::LitBool)
                return lit.value.toBool() ? 1 : 0;
            if (lit.lit == Operand::LitNumber)
                return lit.value.toDouble() != 0 ? 1 : 0;
            {
                const QString t = UpperCase(lit.value.toString().trimmed());
                if (t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("YES") || t == QLatin1String("1"))
                    return 1;
                if (t == QLatin1String("FALSE") || t == QLatin1String("F") || t == QLatin1String("NO") || t == QLatin1String("0"))
                    return 0;
            }
            fail(what, lit.pos);
        case FieldType::Date:
        case FieldType::DateTime:
            if (lit.lit == Operand::LitNumber)
                return lit.value.toDouble();
            if (lit.lit == Operand::LitString) {
                SerialDateTime dt = 0;
                if (parseDate(lit.value.toString(), dt))
                    return dt;
            }
            fail(QStringLiteral("\"%1\" is not a valid date for the field %2").arg(lit.rawText, fd.name), lit.pos);
        case FieldType::Blob:
        default:
            fail(QStringLiteral("the field %1 cannot be compared").arg(fd.name), field.pos);
        }
    }

    // The value a NULL field reads as.
    QVariant emptyValue(const Operand &field) const
    {
        if (isTextOperand(field))
            return QString();
        const FieldType t = m_def.fields.at(field.field).type;
        if (t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Float)
            return 0.0;
        return qint64(0);
    }

    int compareValues(const QVariant &a, const QVariant &b, bool text) const
    {
        if (text) {
            const QString x = a.toString(), y = b.toString();
            const int c = m_options.caseInsensitive ? CompareText(x, y) : CompareStr(x, y);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }

    static bool applyOp(const QString &op, int cmp)
    {
        if (op == QLatin1String("=")) return cmp == 0;
        if (op == QLatin1String("<>")) return cmp != 0;
        if (op == QLatin1String("<")) return cmp < 0;
        if (op == QLatin1String(">")) return cmp > 0;
        if (op == QLatin1String("<=")) return cmp <= 0;
        return cmp >= 0;   // ">="
    }

    static QString flipOp(const QString &op)
    {
        if (op == QLatin1String("<")) return QStringLiteral(">");
        if (op == QLatin1String(">")) return QStringLiteral("<");
        if (op == QLatin1String("<=")) return QStringLiteral(">=");
        if (op == QLatin1String(">=")) return QStringLiteral("<=");
        return op;
    }

    QString collate(bool text) const
    {
        return text && m_options.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString();
    }

    // Condition SQL for a field whose NULL reads as the empty value: NullMatches
    // says whether the empty value passes the condition.
    static QString withNull(const QString &cond, const QString &column, bool nullMatches)
    {
        return nullMatches ? QStringLiteral("(%1 OR %2 IS NULL)").arg(cond, column)
                           : QStringLiteral("(%1 AND %2 IS NOT NULL)").arg(cond, column);
    }

    QString parseCondition()
    {
        Operand left = parseOperand();
        const Token &t = peek();

        if (isKeyword(t, "IS")) {
            take();
            bool negate = false;
            if (isKeyword(peek(), "NOT")) {
                take();
                negate = true;
            }
            if (!isKeyword(peek(), "NULL"))
                fail(QStringLiteral("expected NULL after IS"), peek().pos);
            take();
            if (left.kind != Operand::FieldRef)
                fail(QStringLiteral("IS NULL needs a field"), left.pos);
            return QStringLiteral("(%1 IS %2NULL)").arg(left.column, negate ? QStringLiteral("NOT ") : QString());
        }

        bool negate = false;
        if (isKeyword(t, "NOT") && (isKeyword(peek(1), "LIKE") || isKeyword(peek(1), "IN"))) {
            take();
            negate = true;
        }
        if (isKeyword(peek(), "LIKE"))
            return parseLike(left, negate);
        if (isKeyword(peek(), "IN"))
            return parseIn(left, negate);

        if (peek().kind != Tok::Op) {
            // A Boolean field alone.
            if (left.kind == Operand::FieldRef && !left.textFunc && m_def.fields.at(left.field).type == FieldType::Boolean)
                return QStringLiteral("(%1 <> 0 AND %1 IS NOT NULL)").arg(left.column);
            if (peek().kind == Tok::End)
                fail(QStringLiteral("expected a comparison"), peek().pos);
            fail(QStringLiteral("unexpected \"%1\"").arg(peek().text), peek().pos);
        }
        const Token opTok = take();
        QString op = opTok.text;
        Operand right = parseOperand();

        if (left.kind == Operand::Null || right.kind == Operand::Null) {
            Operand &f = left.kind == Operand::Null ? right : left;
            if (f.kind != Operand::FieldRef)
                fail(QStringLiteral("a comparison needs a field"), opTok.pos);
            if (op == QLatin1String("="))
                return QStringLiteral("(%1 IS NULL)").arg(f.column);
            if (op == QLatin1String("<>"))
                return QStringLiteral("(%1 IS NOT NULL)").arg(f.column);
            fail(QStringLiteral("NULL can only be compared with = or <>"), opTok.pos);
        }
        if (left.kind != Operand::FieldRef && right.kind != Operand::FieldRef)
            fail(QStringLiteral("a comparison needs a field"), opTok.pos);
        if (left.kind != Operand::FieldRef) {
            std::swap(left, right);
            op = flipOp(op);
        }
        if (m_def.fields.at(left.field).type == FieldType::Blob)
            fail(QStringLiteral("the field %1 cannot be compared").arg(m_def.fields.at(left.field).name), left.pos);

        if (right.kind == Operand::FieldRef) {
            if (m_def.fields.at(right.field).type == FieldType::Blob)
                fail(QStringLiteral("the field %1 cannot be compared").arg(m_def.fields.at(right.field).name), right.pos);
            const bool lt = isTextOperand(left), rt = isTextOperand(right);
            if (lt != rt)
                fail(QStringLiteral("a text field cannot be compared with a number field"), opTok.pos);
            const QString le = lt ? QStringLiteral("COALESCE(%1, '')").arg(left.expr) : QStringLiteral("COALESCE(%1, 0)").arg(left.expr);
            const QString re = rt ? QStringLiteral("COALESCE(%1, '')").arg(right.expr) : QStringLiteral("COALESCE(%1, 0)").arg(right.expr);
            return QStringLiteral("(%1 %2 %3%4)").arg(le, op, re, collate(lt));
        }

        const QVariant value = convertLiteral(left, right);
        const bool text = isTextOperand(left);
        const bool nullMatches = applyOp(op, compareValues(emptyValue(left), value, text));
        const QString cond = QStringLiteral("%1 %2 %3%4").arg(left.expr, op, bind(value), collate(text));
        return withNull(cond, left.column, nullMatches);
    }

    QString parseLike(const Operand &left, bool negate)
    {
        const Token kw = take();
        if (left.kind != Operand::FieldRef || !isTextOperand(left))
            fail(QStringLiteral("LIKE needs a text field"), kw.pos);
        const Token pat = take();
        if (pat.kind != Tok::String)
            fail(QStringLiteral("LIKE needs a string pattern"), pat.pos);
        bool emptyMatches = true;
        for (QChar c : pat.text)
            if (c != QLatin1Char('%'))
                emptyMatches = false;
        const QString cond = QStringLiteral("%1 %2LIKE %3").arg(left.expr, negate ? QStringLiteral("NOT ") : QString(), bind(pat.text));
        return withNull(cond, left.column, negate ? !emptyMatches : emptyMatches);
    }

    QString parseIn(const Operand &left, bool negate)
    {
        const Token kw = take();
        if (left.kind != Operand::FieldRef)
            fail(QStringLiteral("IN needs a field"), kw.pos);
        expect(Tok::LParen, "\"(\" after IN");
        QStringList marks;
        bool emptyInList = false;
        const bool text = isTextOperand(left);
        const QVariant empty = emptyValue(left);
        for (;;) {
            Operand lit = parseOperand();
            if (lit.kind != Operand::Literal)
                fail(QStringLiteral("IN takes a list of values"), lit.pos);
            const QVariant v = convertLiteral(left, lit);
            if (compareValues(empty, v, text) == 0)
                emptyInList = true;
            marks << bind(v);
            if (peek().kind == Tok::Comma) {
                take();
                continue;
            }
            expect(Tok::RParen, "\")\" after the IN list");
            break;
        }
        const QString cond = QStringLiteral("%1%2 %3IN (%4)")
                                 .arg(left.expr, collate(text), negate ? QStringLiteral("NOT ") : QString(), marks.join(QStringLiteral(", ")));
        return withNull(cond, left.column, negate ? !emptyInList : emptyInList);
    }

    QString parseTextSearch()
    {
        const Token kw = take();
        expect(Tok::LParen, "\"(\" after TEXTSEARCH");
        const Token words = take();
        if (words.kind != Tok::String && words.kind != Tok::QuotedIdent)
            fail(QStringLiteral("TEXTSEARCH needs the search words in quotes"), words.pos);
        if (!isKeyword(peek(), "IN"))
            fail(QStringLiteral("expected IN in TEXTSEARCH"), peek().pos);
        take();
        const Token fieldTok = take();
        if (fieldTok.kind != Tok::Ident && fieldTok.kind != Tok::QuotedIdent)
            fail(QStringLiteral("TEXTSEARCH needs a field name after IN"), fieldTok.pos);
        const Operand field = fieldOperand(fieldTok.text, fieldTok.pos);
        expect(Tok::RParen, "\")\" after TEXTSEARCH");
        if (!isTextField(field.field))
            fail(QStringLiteral("TEXTSEARCH needs a text field"), kw.pos);

        const FullTextRules rules = FullTextRules::FromDef(m_def.textIndex);
        const QVector<SearchWord> searchWords = FullText::SearchWords(rules, words.text);
        if (searchWords.isEmpty())
            return QStringLiteral("(0)");
        const QString fieldName = m_def.fields.at(field.field).name;
        bool indexed = false;
        for (const QString &f : m_def.textIndex.fields)
            if (SameText(f, fieldName))
                indexed = true;
        if (m_options.useFts5 && indexed) {
            return ftsTerm({searchWords, {fieldName}, FullText::Fts5Query(searchWords, {fieldName}), true});
        }
        const QString text = bind(words.text);
        return QStringLiteral("(vr_textsearch(%1, %2, %3) = 1)").arg(field.column, text, bind(rules.Encode()));
    }

    // The condition that a record is among the index's matches of a search
    // (its MATCH bound as the term's one parameter).
    QString ftsTerm(const FtsSearch &search)
    {
        const QString fts = Database::QuoteName(FullText::FtsTableName(m_def.name));
        QString match = search.match;
        QString test;
        if (m_options.oneMatchForFields && search.sameWords && search.fields.size() > 1) {
            // The words in any of the fields, then the records where one of
            // them holds them all: each word's entries are read once, not
            // once a field.
            QStringList fields;
            for (const QString &f : search.fields)
                if (!fields.contains(f, Qt::CaseInsensitive))
                    fields << f;
            match = FullText::Fts5Query(search.words, fields);
            test = QStringLiteral(" AND vr_onecolumn(%1)").arg(fts);
        }
        // The index holds one row per record (its triggers keep it so): a
        // filter of this term alone is counted there.
        m_ftsCount = QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH ?").arg(fts) + test;
        m_ftsKeys = QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ?").arg(fts) + test;
        const QString matches = QStringLiteral("IN (SELECT rowid FROM %1 WHERE %1 MATCH ?%2))").arg(fts, test);
        m_ftsTerm = QStringLiteral("(\"Index\" ") + matches;
        // A unary + keeps SQLite from looking the matches up by key.
        m_ftsScan = QStringLiteral("(+\"Index\" ") + matches;
        m_ftsTerms.insert(WithoutOuterParentheses(m_ftsTerm));
        m_ftsSearches << search;
        bind(match);
        return m_ftsTerm;
    }

    // Whether a condition is a full-text term alone (one parameter, its MATCH).
    bool isFtsTerm(const QString &sql) const { return m_ftsTerms.contains(WithoutOuterParentheses(sql)); }

    // A condition without the parentheses around all of it.
    static QString WithoutOuterParentheses(QString sql)
    {
        while (sql.startsWith(QLatin1Char('(')) && sql.endsWith(QLatin1Char(')'))) {
            int depth = 0;
            int closing = -1;
            for (int i = 0; i < sql.size() && closing < 0; ++i) {
                if (sql.at(i) == QLatin1Char('('))
                    ++depth;
                else if (sql.at(i) == QLatin1Char(')') && --depth == 0)
                    closing = i;
            }
            if (closing != sql.size() - 1)
                break;
            sql = sql.mid(1, sql.size() - 2);
        }
        return sql;
    }

    const TableDef &m_def;
    const QString m_text;
    const FilterParser::Options m_options;
    QVector<FtsSearch> m_ftsSearches;   // of the full-text terms, in the order of their parameters
    QSet<QString> m_ftsTerms;           // the full-text terms written, each alone
    QString m_ftsTerm;    // the last full-text term through the index
    QString m_ftsCount;   // the statement that counts its records
    QString m_ftsScan;    // the term for a walk of another index
    QString m_ftsKeys;    // the statement that lists its keys from the index
    QVector<Token> m_tokens;
    int m_at = 0;
    int m_depth = 0;
    QVariantList m_params;
};

} // namespace

FilterParser::Result FilterParser::Parse(const TableDef &def, const QString &filterText, const Options &options)
{
    Parser parser(def, filterText, options);
    return parser.run();
}
