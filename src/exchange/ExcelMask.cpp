/*
 * Compiles a number-format mask into up to four sections, each a list of tokens with flags,
 * decimal and scaling data and an optional colour. SetMask cuts the mask at its semicolons and
 * parses each part that is not empty; the query methods then read the stored result. Parsing runs
 * left to right, but later characters can change earlier tokens: seconds turn a month into
 * minutes, and an AM/PM marker turns an hour into its 12-hour form. A final pass marks where the
 * number starts.
 */
#include "exchange/ExcelMask.h"
#include "exchange/ExcelCommon.h"

namespace {

bool IsDigitToken(quint8 code) { return code == emDigitHash || code == emDigitQuestion || code == emDigitZero; }
bool IsHourToken(quint8 code)
{
    return code == emHour || code == emHour2 || code == emHour12 || code == emHour12_2 || code == emElapsedHours;
}

// Matches exactly, so the caller passes the name in upper case. The result -1 means no such
// colour, which leaves the section's colour as it was.
int ColorByName(const QString &name)
{
    static const struct {
        const char *name;
        int color;
    } colors[] = {{"BLACK", emcBlack}, {"CYAN", emcCyan},   {"MAGENTA", emcMagenta}, {"WHITE", emcWhite},
                  {"BLUE", emcBlue},   {"GREEN", emcGreen}, {"RED", emcRed},         {"YELLOW", emcYellow}};
    for (const auto &c : colors)
        if (name == QLatin1String(c.name))
            return c.color;
    return -1;
}

// Cuts at each ";" outside double quotes; at most four sections.
QStringList SplitSections(const QString &text)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        if (c == QLatin1Char(';') && !quoted) {
            parts << current;
            current.clear();
            if (parts.size() == 4)
                return parts;
            continue;
        }
        current += c;
    }
    parts << current;
    return parts;
}

// Single pass over the text with one token of memory for dates: lastDateToken skips literals, so
// the ":" in "h:mm" does not hide the hour from the "mm" after it.
ExcelMaskSection ParseSection(const QString &text)
{
    ExcelMaskSection sec;
    int lastDateToken = -1;   // index in Tokens of the last date or time token
    bool afterDecimal = false;
    auto add = [&sec](quint8 code, const QString &t = QString()) {
        sec.Tokens.append(ExcelMaskToken{code, t});
        return int(sec.Tokens.size()) - 1;
    };

    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == u'"') {
            const int close = int(text.indexOf(QLatin1Char('"'), i + 1));
            // An unclosed quote ends the scan and drops the rest, but the tokens gathered so far
            // still go through the final pass below.
            if (close < 0)
                break;
            add(emLiteralText, text.mid(i + 1, close - i - 1));
            i = close + 1;
        } else if (u == u'#' || u == u'?' || u == u'0') {
            add(u == u'#' ? emDigitHash : u == u'?' ? emDigitQuestion : emDigitZero);
            if (afterDecimal && u != u'?')
                ++sec.DecimalPlaces;
            // Only commas after the last digit placeholder scale the number: "#,##0" ends with
            // scale 0, while "0,," ends with 2. The thousands flag is set in both cases.
            sec.ThousandScale = 0;
            ++i;
        } else if (u == u',') {
            sec.Flags |= emfThousands;
            ++sec.ThousandScale;
            ++i;
        } else if (u == u'.') {
            sec.Flags |= emfDecimal;
            sec.DecimalPointPos = add(emDecimalPoint);
            afterDecimal = true;
            ++i;
        } else if (u == u'%') {
            sec.Flags |= emfPercent;
            add(emPercent);
            ++i;
        } else if (u == u'[') {
            int close = int(text.indexOf(QLatin1Char(']'), i + 1));
            // A missing "]" makes the bracket run to the end of the text, which also ends the
            // loop.
            if (close < 0)
                close = n;
            const QString inner = text.mid(i + 1, close - i - 1).toUpper();
            i = close + 1;
            int code = 0;
            if (inner == QLatin1String("H") || inner == QLatin1String("HH"))
                code = emElapsedHours;
            else if (inner == QLatin1String("M") || inner == QLatin1String("MM"))
                code = emElapsedMinutes;
            else if (inner == QLatin1String("S") || inner == QLatin1String("SS"))
                code = emElapsedSeconds;
            if (code) {
                lastDateToken = add(quint8(code));
            } else {
                const int color = ColorByName(inner);
                if (color >= 0)
                    sec.Color = color;
            }
            if (!sec.Tokens.isEmpty()) {
                const quint8 last = sec.Tokens.last().Code;
                if (last == emElapsedHours || last == emElapsedMinutes || last == emElapsedSeconds)
                    sec.Flags |= emfDateTime;
            }
        } else if (u == u'\\' || u == u'_') {
            // Both characters consume the one after them: "\" keeps it as a literal, "_" puts a
            // single space in its place. At the very end of the text there is nothing to consume
            // and no token is added.
            if (i + 1 < n)
                add(emLiteralChar, u == u'_' ? QStringLiteral(" ") : QString(text.at(i + 1)));
            i += 2;
        } else if (u == u'*') {
            ++i;
        } else if (u == u'd' || u == u'h' || u == u'm' || u == u's' || u == u'y') {
            int run = 1;
            while (i + run < n && text.at(i + run) == c)
                ++run;
            i += run;
            quint8 code = 0;
            switch (u) {
            case u'y':
                code = run <= 2 ? emYear2 : emYear4;
                break;
            case u'd':
                code = run == 1 ? emDay : run == 2 ? emDay2 : run == 3 ? emDayShort : emDayLong;
                break;
            case u'h':
                code = run == 1 ? emHour : emHour2;
                break;
            case u's':
                code = run == 1 ? emSecond : emSecond2;
                // "m" is ambiguous until its neighbours are known. In "mm:ss" the "mm" was first
                // stored as a month, and the seconds now rewrite it as minutes.
                if (lastDateToken >= 0) {
                    quint8 &prev = sec.Tokens[lastDateToken].Code;
                    if (prev == emMonth)
                        prev = emMinute;
                    else if (prev == emMonth2)
                        prev = emMinute2;
                }
                break;
            default: // m
                // The other half of the rule: one or two "m" directly after an hour token are
                // minutes, so "h:mm" needs no seconds. Three or more are always a month name or
                // letter.
                if (run <= 2 && lastDateToken >= 0 && IsHourToken(sec.Tokens[lastDateToken].Code))
                    code = run == 1 ? emMinute : emMinute2;
                else
                    code = run == 1   ? emMonth
                           : run == 2 ? emMonth2
                           : run == 3 ? emMonthShort
                           : run == 4 ? emMonthLong
                                      : emMonthLetter;
                break;
            }
            lastDateToken = add(code);
            sec.Flags |= emfDateTime;
        } else {
            quint8 ampm = 0;
            int len = 1;
            if (u == u'a' || u == u'A') {
                if (text.mid(i, 5) == QLatin1String("AM/PM")) {
                    ampm = emAmPmUpper;
                    len = 5;
                } else if (text.mid(i, 5) == QLatin1String("am/pm")) {
                    ampm = emAmPmLower;
                    len = 5;
                } else if (text.mid(i, 3) == QLatin1String("a/p")) {
                    ampm = emAP;
                    len = 3;
                }
            }
            if (ampm) {
                add(ampm);
                // The marker comes after the hour it affects, so the search goes backwards and
                // stops at the nearest hour token: in "h:mm AM/PM" it passes the minutes and
                // changes "h" to emHour12. Elapsed hours are passed over unchanged.
                for (int k = int(sec.Tokens.size()) - 2; k >= 0; --k) {
                    quint8 &code = sec.Tokens[k].Code;
                    if (code == emHour || code == emHour2) {
                        code = code == emHour ? emHour12 : emHour12_2;
                        break;
                    }
                    if (code == emHour12 || code == emHour12_2)
                        break;
                }
            } else {
                add(emLiteralChar, QString(c));
            }
            i += len;
        }
    }

    // Puts one emNumberStart before the first digit or decimal point. The insertion shifts the
    // later tokens, so the stored decimal position moves too: in "0.00" it goes from 1 to 2.
    // Indexes taken before this point, such as lastDateToken, must not be used after it.
    for (int k = 0; k < sec.Tokens.size(); ++k) {
        const quint8 code = sec.Tokens[k].Code;
        if (IsDigitToken(code) || code == emDecimalPoint) {
            sec.Tokens.insert(k, ExcelMaskToken{emNumberStart, QString()});
            if (sec.DecimalPointPos >= k)
                ++sec.DecimalPointPos;
            // A digit placeholder coming first makes the section a number even if it holds date
            // letters. When the decimal point comes first, as in "ss.00", the date flag stays.
            if (IsDigitToken(code))
                sec.Flags &= quint8(~emfDateTime);
            break;
        }
    }
    sec.ThousandScale = qMin(sec.ThousandScale, 4);
    return sec;
}

} // namespace

void ExcelMask::SetMask(const QString &mask)
{
    for (auto &s : m_sections)
        s.reset();
    // The old mask is cleared before the length check, so after the exception the object holds no
    // mask and no sections.
    m_mask.clear();
    if (mask.size() >= 256)
        throw EExcelError(QStringLiteral("Format string more than 255 characters"));
    m_mask = mask;
    const QStringList parts = SplitSections(mask);
    for (int i = 0; i < parts.size() && i < 4; ++i) {
        // An empty part keeps its position but gets no section, so Section returns null for it:
        // "0;;0" fills indexes 0 and 2.
        if (parts.at(i).isEmpty())
            continue;
        m_sections[size_t(i)] = ParseSection(parts.at(i));
        if (i == 2)
            m_sections[2]->Flags |= emfThirdSection;
    }
}

// The pointer refers to storage inside this object, and the next SetMask resets that section, so
// callers must not keep it across that call.
const ExcelMaskSection *ExcelMask::Section(int index) const
{
    if (index < 0 || index >= 4 || !m_sections[size_t(index)])
        return nullptr;
    return &*m_sections[size_t(index)];
}

// Counts filled sections, not positions: "0;;0" gives 2 although its last section has index 2. It
// is therefore no upper bound for indexes passed to Section.
int ExcelMask::SectionCount() const
{
    int n = 0;
    for (const auto &s : m_sections)
        n += s ? 1 : 0;
    return n;
}

// The first section alone decides; a mask whose first part is empty is not a date format, whatever
// follows.
bool ExcelMask::IsDateFormat() const { return m_sections[0] && (m_sections[0]->Flags & emfDateTime); }
