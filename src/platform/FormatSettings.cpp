/*
 * Converts dates, times and numbers to text and back under regional settings. The settings are
 * fixed US English values or come from a Qt locale whose patterns are translated into Delphi-style
 * tokens. Writing walks a format token by token; reading scans the text with the separators and
 * date order of the settings, so a text should be read with the settings that wrote it. The
 * overloads without settings share one global object, which starts as US English. Numbers are
 * written from a string of 15 significant decimal digits, and rounding to a format's places
 * happens on that string rather than in binary.
 */
#include "platform/FormatSettings.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <cstdlib>

FormatSettings FormatSettings::UsEnglish()
{
    FormatSettings fs;
    fs.ShortDateFormat = QStringLiteral("M/d/yyyy");
    fs.LongDateFormat = QStringLiteral("dddd, MMMM dd, yyyy");
    fs.ShortTimeFormat = QStringLiteral("h:mm AMPM");
    fs.LongTimeFormat = QStringLiteral("h:mm:ss AMPM");
    fs.TimeAMString = QStringLiteral("AM");
    fs.TimePMString = QStringLiteral("PM");
    fs.DateSeparator = QLatin1Char('/');
    fs.TimeSeparator = QLatin1Char(':');
    fs.DecimalSeparator = QLatin1Char('.');
    fs.ThousandSeparator = QLatin1Char(',');
    fs.ListSeparator = QLatin1Char(',');
    fs.ShortMonthNames = QStringList{"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    fs.LongMonthNames = QStringList{"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
    fs.ShortDayNames = QStringList{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    fs.LongDayNames = QStringList{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    return fs;
}

namespace {

// Narrower than QChar::isLetter on purpose: format tokens are ASCII, so an accented or Asian
// letter in a pattern is plain text and needs no quotes.
inline bool IsAsciiLetter(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Digits of other scripts are kept out because Scanner::Number gets a digit's value by subtracting
// '0'.
inline bool IsAsciiDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Locales use no-break spaces inside their patterns and am/pm texts; the
// formats keep plain blanks so that what is written reads back.
QString PlainSpaces(const QString &s)
{
    QString r = s;
    for (QChar &c : r)
        if (c.unicode() == 0x00A0 || c.unicode() == 0x202F)
            c = QLatin1Char(' ');
    return r;
}

bool IsBlank(QChar c) { return c.isSpace() || c.unicode() == 0x00A0 || c.unicode() == 0x202F; }

// Literal text of a Qt pattern in the Delphi syntax: ASCII letters are quoted
// so they are not taken for tokens; quote characters are quoted by the other kind.
QString DelphiLiteral(const QString &text)
{
    // Letters gather in one run, so a whole word gets a single pair of quotes instead of one pair
    // a letter.
    QString out, letters;
    auto flush = [&]() {
        if (!letters.isEmpty()) {
            out += QLatin1Char('"') + letters + QLatin1Char('"');
            letters.clear();
        }
    };
    for (QChar c : text) {
        if (IsAsciiLetter(c)) {
            letters += c;
            continue;
        }
        flush();
        if (c == QLatin1Char('"'))
            out += QStringLiteral("'\"'");
        else if (c == QLatin1Char('\''))
            out += QStringLiteral("\"'\"");
        else
            out += c;
    }
    // A text that ends in letters still has its last run waiting here.
    flush();
    return out;
}

// The first separator of a Qt pattern: a character outside quotes that is
// neither a letter nor a blank.
QChar PatternDateSeparator(const QString &pattern)
{
    // "M/d/yy" gives "/" and "dd.MM.yyyy" gives ".". A pattern divided by Asian characters gives
    // the null character, as those count as letters; FromLocale then puts its default in place.
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || c.isLetterOrNumber() || IsBlank(c))
            continue;
        return c;
    }
    return QChar();
}

// The character right after the first hour token of a Qt pattern, when it is
// a separator.
QChar PatternTimeSeparator(const QString &pattern)
{
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted || (c != QLatin1Char('h') && c != QLatin1Char('H')))
            continue;
        // Steps over the whole hour token, so that "HH" is treated like "H" and the character
        // looked at next is the one behind it.
        while (i < pattern.size() && pattern.at(i) == c)
            ++i;
        if (i < pattern.size()) {
            const QChar sep = pattern.at(i);
            if (!sep.isLetterOrNumber() && !IsBlank(sep) && sep != QLatin1Char('\''))
                return sep;
        }
        // The first hour token decides. A blank, a quote, a letter or the end of the pattern
        // behind it means there is no separator to report.
        return QChar();
    }
    return QChar();
}

} // namespace

// Translates a Qt pattern in one pass. Plain characters collect in "literal" until the next token,
// then go out quoted where needed. Qt writes months as M and minutes as m, while the output uses m
// and n: "dd.MM.yyyy HH:mm" becomes "dd.mm.yyyy hh:nn".
QString QtPatternToDelphiFormat(const QString &qtPattern)
{
    const QString p = qtPattern;
    const int n = p.size();
    QString out, literal;
    bool droppedZone = false;
    // The waiting text has to go out before the token, or the parts of the pattern would change
    // places.
    auto token = [&](const QString &t) {
        out += DelphiLiteral(literal);
        literal.clear();
        out += t;
    };
    int i = 0;
    while (i < n) {
        const QChar c = p.at(i);
        if (c == QLatin1Char('\'')) {
            // Quoted text; two quotes stand for one quote, inside or outside.
            if (i + 1 < n && p.at(i + 1) == QLatin1Char('\'')) {
                literal += QLatin1Char('\'');
                i += 2;
                continue;
            }
            // Between quotes, letters such as d or h are text. A quote that is not closed runs to
            // the end of the pattern.
            ++i;
            while (i < n) {
                if (p.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && p.at(i + 1) == QLatin1Char('\'')) {
                        literal += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                literal += PlainSpaces(QString(p.at(i)));
                ++i;
            }
            continue;
        }
        if (!IsAsciiLetter(c)) {
            literal += PlainSpaces(QString(c));
            ++i;
            continue;
        }
        int run = 1;
        while (i + run < n && p.at(i + run) == c)
            ++run;
        switch (c.unicode()) {
        // Longer runs are cut to four, because five or more d's mean the whole short or long date
        // to DateTimeFormatter, and a date format would then contain itself.
        case 'd': token(QString(qMin(run, 4), QLatin1Char('d'))); break;
        case 'M': token(QString(qMin(run, 4), QLatin1Char('m'))); break;
        case 'y': token(run >= 3 ? QStringLiteral("yyyy") : QStringLiteral("yy")); break;
        // Both hour letters give the same token. DateTimeFormatter takes the 12-hour clock from an
        // am/pm marker in the format instead.
        case 'h':
        case 'H': token(QString(qMin(run, 2), QLatin1Char('h'))); break;
        case 'm': token(QString(qMin(run, 2), QLatin1Char('n'))); break;
        case 's': token(QString(qMin(run, 2), QLatin1Char('s'))); break;
        case 'z': token(run >= 2 ? QStringLiteral("zzz") : QStringLiteral("z")); break;
        case 'a':
        case 'A':
            // The marker's length is set here and not taken from the run of equal letters: "AP"
            // takes two characters, a lone "A" one.
            token(QStringLiteral("AMPM"));
            run = 1;
            if (i + 1 < n && (p.at(i + 1) == QLatin1Char('p') || p.at(i + 1) == QLatin1Char('P')))
                run = 2;
            break;
        case 't':
            // The waiting text is not sent out here, so what stood on both sides of the zone joins
            // up: "h:mm:ss AP (t)" leaves "()" behind, which is cut below, and the result is
            // "h:nn:ss AMPM".
            droppedZone = true;
            break;
        // Letters without a token of their own stay text; DelphiLiteral puts them in quotes so the
        // formatter does not read them as tokens.
        default: literal += p.mid(i, run); break;
        }
        i += run;
    }
    out += DelphiLiteral(literal);
    if (droppedZone) {
        // The time zone has no Delphi token: drop what framed it.
        out.remove(QStringLiteral("()"));
        out.remove(QStringLiteral("[]"));
        while (out.contains(QStringLiteral("  ")))
            out.replace(QStringLiteral("  "), QStringLiteral(" "));
        out = out.trimmed();
    }
    return out;
}

// Fills the settings from a Qt locale. The separators for dates and times are picked out of the
// untranslated Qt patterns, so a short date "dd.MM.yy" makes "." the character ScanDate expects.
// The C locale gets the US English values.
FormatSettings FormatSettings::FromLocale(const QLocale &locale)
{
    if (locale.language() == QLocale::C)
        return UsEnglish();
    FormatSettings fs;
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const QString shortTime = locale.timeFormat(QLocale::ShortFormat);
    const QString longTime = locale.timeFormat(QLocale::LongFormat);
    fs.ShortDateFormat = QtPatternToDelphiFormat(shortDate);
    fs.LongDateFormat = QtPatternToDelphiFormat(locale.dateFormat(QLocale::LongFormat));
    fs.ShortTimeFormat = QtPatternToDelphiFormat(shortTime);
    fs.LongTimeFormat = QtPatternToDelphiFormat(longTime);
    fs.TimeAMString = PlainSpaces(locale.amText());
    fs.TimePMString = PlainSpaces(locale.pmText());

    fs.DateSeparator = PatternDateSeparator(shortDate);
    if (fs.DateSeparator.isNull())
        fs.DateSeparator = QLatin1Char('/');
    // The short pattern is asked first, then the long one, then ":" applies. A blank would not do
    // as a separator, since Scanner::Char skips blanks before it compares.
    fs.TimeSeparator = PatternTimeSeparator(shortTime);
    if (fs.TimeSeparator.isNull())
        fs.TimeSeparator = PatternTimeSeparator(longTime);
    if (fs.TimeSeparator.isNull())
        fs.TimeSeparator = QLatin1Char(':');

    const QString dec = locale.decimalPoint();
    // The settings hold a single character, so just the first one of the locale's text is used.
    fs.DecimalSeparator = dec.isEmpty() ? QLatin1Char('.') : dec.at(0);
    const QString group = locale.groupSeparator();
    // A locale without grouping gets the null character, which FormatFloatSection takes as "write
    // no separator".
    fs.ThousandSeparator = group.isEmpty() ? QChar() : group.at(0);
    // With a decimal comma, a comma between list items could not be told from the one in "1,5", so
    // the list separator becomes ";".
    fs.ListSeparator = fs.DecimalSeparator == QLatin1Char(',') ? QLatin1Char(';') : QLatin1Char(',');

    for (int m = 1; m <= 12; ++m) {
        fs.ShortMonthNames << locale.monthName(m, QLocale::ShortFormat);
        fs.LongMonthNames << locale.monthName(m, QLocale::LongFormat);
    }
    // Sunday first, as the day numbers of DayOfWeek.
    for (int k = 0; k < 7; ++k) {
        // Qt counts Monday as 1 and Sunday as 7: index 0 asks for day 7, index 1 for day 1.
        const int qtDay = k == 0 ? 7 : k;
        fs.ShortDayNames << locale.dayName(qtDay, QLocale::ShortFormat);
        fs.LongDayNames << locale.dayName(qtDay, QLocale::LongFormat);
    }
    return fs;
}

FormatSettings FormatSettings::FromSystemLocale() { return FromLocale(QLocale::system()); }

namespace {
// Built on first use, so it does not depend on the order in which static objects of other source
// files are set up. Replacing the settings assigns to this same object, so references handed out
// earlier stay valid and see the new values.
FormatSettings &global()
{
    static FormatSettings fs = FormatSettings::UsEnglish();
    return fs;
}
}

// Hands out the shared object itself: a change made through the reference affects later
// conversions that name no settings.
FormatSettings &GlobalFormatSettings() { return global(); }
void SetGlobalFormatSettings(const FormatSettings &fs) { global() = fs; }

// ---------------------------------------------------------------------------
// FormatDateTime

namespace {

// Interprets a Delphi-style format for one value. The constructor splits the value once; Append
// then adds text to m_out and calls itself for tokens that stand for a whole regional format.
// Those nested calls share the decoded parts and the 12-hour state. The settings are held by
// reference and must outlive the object.
class DateTimeFormatter {
public:
    DateTimeFormatter(SerialDateTime value, const FormatSettings &fs) : m_fs(fs)
    {
        DecodeDate(value, m_year, m_month, m_day);
        DecodeTime(value, m_hour, m_min, m_sec, m_msec);
        m_dayOfWeek = DayOfWeek(value);
    }

    // Formats nested through "c", "ddddd", "t" ... go at most two levels deep,
    // so a regional format that names itself cannot recurse for ever.
    void Append(const QString &format, int level = 0)
    {
        if (level > 2)
            return;
        const int n = format.size();
        QChar lastToken = QLatin1Char(' ');
        int i = 0;
        while (i < n) {
            // The token is chosen without regard to case, but a run has to repeat the character
            // exactly as written, so "dD" is two one-letter tokens.
            const QChar starter = format.at(i);
            ++i;
            QChar token = UpCase(starter);
            if (IsAsciiLetter(token)) {
                // "m" right after an hour token (literals in between do not
                // count) means minutes.
                if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                    token = QLatin1Char('N');
                // After minutes this holds N, so just the first run of m behind an hour is taken
                // as minutes: "hh:mm mm" ends with the month.
                lastToken = token;
            }
            // Moves i past the rest of the run and returns its length with the starter included. A
            // token that skips this call would be handled again for each repeated letter.
            auto count = [&]() {
                int c = 1;
                while (i < n && format.at(i) == starter) {
                    ++i;
                    ++c;
                }
                return c;
            };
            switch (token.unicode()) {
            case 'Y': {
                const int c = count();
                // 2026 is written as 26 for "y" and "yy", and as 2026 for longer runs.
                m_out += c <= 2 ? Number(m_year % 100, 2) : Number(m_year, 4);
                break;
            }
            case 'M': {
                const int c = count();
                // March is "3" for one letter, "03" for two, the short name for three and the long
                // name for more.
                if (c <= 2)
                    m_out += Number(m_month, c);
                else
                    m_out += Name(c == 3 ? m_fs.ShortMonthNames : m_fs.LongMonthNames, m_month - 1);
                break;
            }
            case 'D': {
                const int c = count();
                // The length picks the form: day number, short or long day name, then the entire
                // short or long date. m_dayOfWeek is 1 for the first name in the lists, hence the
                // minus one.
                switch (c) {
                case 1:
                case 2: m_out += Number(m_day, c); break;
                case 3: m_out += Name(m_fs.ShortDayNames, m_dayOfWeek - 1); break;
                case 4: m_out += Name(m_fs.LongDayNames, m_dayOfWeek - 1); break;
                case 5: Append(m_fs.ShortDateFormat, level + 1); break;
                default: Append(m_fs.LongDateFormat, level + 1); break;
                }
                break;
            }
            case 'H': {
                const int c = count();
                // i already stands behind the hour, so the search starts at what follows it. The
                // flag is not taken back, so later hours in the same text use the 12-hour clock
                // too.
                if (AmPmFollows(format, i))
                    m_use12 = true;
                int h = m_hour;
                if (m_use12) {
                    // Midnight is 12 and 13 is 1, while noon keeps its 12.
                    if (h == 0)
                        h = 12;
                    else if (h > 12)
                        h -= 12;
                }
                m_out += Number(h, qMin(c, 2));
                break;
            }
            case 'N': m_out += Number(m_min, qMin(count(), 2)); break;
            case 'S': m_out += Number(m_sec, qMin(count(), 2)); break;
            // The run is a minimum width: 7 milliseconds give "7" for "z" and "007" for "zzz".
            case 'Z': m_out += Number(m_msec, qMin(count(), 3)); break;
            case 'T': Append(count() == 1 ? m_fs.ShortTimeFormat : m_fs.LongTimeFormat, level + 1); break;
            case 'C':
                // The length does not matter for this token, but the repeated letters still have
                // to be passed over.
                count();
                Append(m_fs.ShortDateFormat, level + 1);
                // At midnight the date stands alone. Milliseconds do not count here, so half a
                // second past midnight also gives just the date.
                if (m_hour != 0 || m_min != 0 || m_sec != 0) {
                    m_out += QLatin1Char(' ');
                    Append(m_fs.LongTimeFormat, level + 1);
                }
                break;
            case 'A': {
                // i has moved past the "a", so the marker starts one back. "AM/PM" and "A/P" print
                // the format's own letters, so "am/pm" at 15:00 gives "pm"; "AMPM" takes the
                // regional texts.
                const int at = i - 1;
                if (Matches(format, at, QStringLiteral("AM/PM"))) {
                    m_out += format.mid(m_hour >= 12 ? at + 3 : at, 2);
                    i = at + 5;
                    m_use12 = true;
                } else if (Matches(format, at, QStringLiteral("A/P"))) {
                    m_out += format.mid(m_hour >= 12 ? at + 2 : at, 1);
                    i = at + 3;
                    m_use12 = true;
                } else if (Matches(format, at, QStringLiteral("AMPM"))) {
                    m_out += m_hour < 12 ? m_fs.TimeAMString : m_fs.TimePMString;
                    i = at + 4;
                    m_use12 = true;
                } else {
                    // An "a" that starts no marker is ordinary text.
                    m_out += starter;
                }
                break;
            }
            case '/':
                // Settings may hold a null separator; it is left out, as otherwise a zero
                // character would end up in the text.
                if (!m_fs.DateSeparator.isNull())
                    m_out += m_fs.DateSeparator;
                break;
            case ':':
                if (!m_fs.TimeSeparator.isNull())
                    m_out += m_fs.TimeSeparator;
                break;
            case '"':
            case '\'': {
                // The closing quote must be the same kind as the opening one, which lets each kind
                // enclose the other. Without a closing quote the rest of the format is text.
                const int start = i;
                while (i < n && format.at(i) != starter)
                    ++i;
                m_out += format.mid(start, i - start);
                if (i < n)
                    ++i;
                break;
            }
            default: m_out += starter; break;
            }
        }
    }

    const QString &Result() const { return m_out; }

private:
    // Pads with zeros to at least this many digits; a larger number is not cut.
    static QString Number(int value, int digits)
    {
        return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
    }

    // An index outside the list gives an empty text, so settings whose name lists were left
    // unfilled do not break the output.
    static QString Name(const QStringList &names, int index)
    {
        return index >= 0 && index < names.size() ? names.at(index) : QString();
    }

    // Close to the end of the format mid() returns a shorter text, which then fails the
    // comparison, so no length check is needed.
    static bool Matches(const QString &format, int at, const QString &what)
    {
        return format.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
    }

    // An hour is on the 12-hour clock when the next "a" after it (outside
    // quotes, before another hour) starts an am/pm marker.
    static bool AmPmFollows(const QString &format, int from)
    {
        // The hour is written before its marker is reached, so the format has to be searched
        // ahead: at the "h" of "h:mm AMPM", 15 must already become 3.
        bool quoted = false;
        QChar quote;
        for (int p = from; p < format.size(); ++p) {
            const QChar c = format.at(p);
            if (quoted) {
                if (c == quote)
                    quoted = false;
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quoted = true;
                quote = c;
                continue;
            }
            // A marker behind another hour belongs to that hour.
            if (c == QLatin1Char('h') || c == QLatin1Char('H'))
                return false;
            if (c == QLatin1Char('a') || c == QLatin1Char('A'))
                return Matches(format, p, QStringLiteral("AM/PM")) || Matches(format, p, QStringLiteral("A/P")) ||
                       Matches(format, p, QStringLiteral("AMPM"));
        }
        return false;
    }

    const FormatSettings &m_fs;
    QString m_out;
    // Set by an hour with a marker behind it and by the marker itself, so that the hour in "AMPM
    // h" is on the 12-hour clock as well.
    bool m_use12 = false;
    int m_year = 0, m_month = 0, m_day = 0, m_hour = 0, m_min = 0, m_sec = 0, m_msec = 0, m_dayOfWeek = 1;
};

} // namespace

QString FormatDateTime(const QString &format, SerialDateTime value, const FormatSettings &fs)
{
    DateTimeFormatter f(value, fs);
    // An empty format means the general form: the short date, then the long time unless it is
    // midnight.
    f.Append(format.isEmpty() ? QStringLiteral("c") : format);
    return f.Result();
}

QString FormatDateTime(const QString &format, SerialDateTime value)
{
    return FormatDateTime(format, value, GlobalFormatSettings());
}

QString TimeToStr(SerialDateTime value) { return FormatDateTime(QStringLiteral("tt"), value); }

// ---------------------------------------------------------------------------
// StrToDateTime

namespace {

// Tells ScanDate which of the numbers it read is the day, the month and the year.
enum class DateOrder { MDY, DMY, YMD };

// The order of day, month and year: whichever of them the short date format
// names first (quoted text aside).
DateOrder GetDateOrder(const QString &format)
{
    // Remembers which kind of quote is open, so an apostrophe inside double quotes does not close
    // them; the null character means outside quotes.
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        switch (UpCase(c).unicode()) {
        case 'Y': return DateOrder::YMD;
        case 'M': return DateOrder::MDY;
        case 'D': return DateOrder::DMY;
        default: break;
        }
    }
    // A format that names no part of a date counts as month first.
    return DateOrder::MDY;
}

} // namespace

namespace {

// The settings with every year of the short date written in full (quoted
// text left alone).
FormatSettings WithFullYears(const FormatSettings &fs)
{
    // "M/d/yy" becomes "M/d/yyyy", while "M/d/yyyy" comes out unchanged, which is what lets
    // ReadableSettings compare the two. The long date format is not touched.
    FormatSettings full = fs;
    QString format;
    QChar quote;
    const QString &shortDate = fs.ShortDateFormat;
    for (int i = 0; i < shortDate.size(); ++i) {
        const QChar c = shortDate.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            format += c;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            format += c;
            continue;
        }
        if (UpCase(c) == QLatin1Char('Y')) {
            // Passes over the whole run, so that one "yyyy" is written for it and not one for each
            // letter.
            while (i + 1 < shortDate.size() && UpCase(shortDate.at(i + 1)) == QLatin1Char('Y'))
                ++i;
            format += QStringLiteral("yyyy");
            continue;
        }
        format += c;
    }
    full.ShortDateFormat = format;
    return full;
}

// Taken from Date(), so the meaning of two-digit years and of dates without a year moves on with
// the clock.
int ClockYear()
{
    int y, m, d;
    DecodeDate(Date(), y, m, d);
    return y;
}

// The first of the hundred years a two-digit year stands for when read back
// (StrToDate): those within fifty years of the clock's year.
int TwoDigitYearBase() { return ClockYear() - 50; }

// The settings that write Value so that it reads back: a short date with a
// two-digit year holds only the hundred years around today; a date outside
// them (day 0, the 1950s in 2026) is written with its year in full.
FormatSettings ReadableSettings(SerialDateTime value, const FormatSettings &fs)
{
    // Years written in full read back whatever the clock says.
    FormatSettings full = WithFullYears(fs);
    if (full.ShortDateFormat == fs.ShortDateFormat)
        return fs;
    int y, m, d;
    DecodeDate(ClampDateTime(value), y, m, d);
    const int base = TwoDigitYearBase();
    // In 2026 the base is 1976: 1976 to 2075 keep the two-digit year, anything else gets four
    // digits.
    if (y >= base && y < base + 100)
        return fs;
    return full;
}

} // namespace

// The settings are chosen for each value: under "M/d/yy" in 2026, March 4 of 2020 is written
// "3/4/20" but that of 1950 "3/4/1950".
QString DateTimeToStr(SerialDateTime value)
{
    return FormatDateTime(QStringLiteral("c"), value, ReadableSettings(value, GlobalFormatSettings()));
}
QString DateToStr(SerialDateTime value)
{
    return FormatDateTime(QStringLiteral("ddddd"), value, ReadableSettings(value, GlobalFormatSettings()));
}

QString DateTimeToStoredStr(SerialDateTime value, bool withTime, const FormatSettings &fs)
{
    // Years go out in full whatever the clock says, so the stored text does not change its meaning
    // as the years pass.
    const FormatSettings full = WithFullYears(fs);
    const SerialDateTime clamped = ClampDateTime(value);
    const QString text = FormatDateTime(withTime ? QStringLiteral("c") : QStringLiteral("ddddd"), clamped, full);
    if (!withTime)
        return text;
    // A long time format the reader cannot take back (words between the
    // numbers, as some Asian formats have) gives way to the plain 24-hour
    // time with the locale's separator.
    try {
        // The difference is in days, so times 86400 it is in seconds. Less than one second is let
        // through because a long time may leave out the milliseconds; a format without seconds
        // fails for 10:20:30 and gets the plain form below.
        if (qAbs(StrToDateTime(text, fs) - clamped) * 86400.0 < 1.0)
            return text;
    } catch (const std::exception &) {
        // Not read back: that is what this check looks for, and the plain time below serves.
    }
    const QString date = FormatDateTime(QStringLiteral("ddddd"), clamped, full);
    // Three outcomes follow: a whole day other than day 0 is written as a date, a value within day
    // 0 as a time, and the rest as both. A lone time reads back as day 0 in TryStrToDateTime.
    const QString time = FormatDateTime(QStringLiteral("hh:nn:ss"), clamped, full);
    // Delphi leaves out a midnight time: so does this.
    return (clamped - std::floor(clamped) == 0.0 && clamped != 0.0) ? date
           : (std::floor(clamped) == 0.0 ? time : date + QLatin1Char(' ') + time);
}

namespace {

// A cursor over the text being read. Its read methods skip blanks first, and a failed one uses up
// nothing else, so an optional part can be tried and passed over. The text is held by reference
// and must outlive the scanner.
class Scanner {
public:
    explicit Scanner(const QString &s) : m_s(s) {}

    bool AtEnd() const { return m_pos >= m_s.size(); }

    void Blanks()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos) == QLatin1Char(' '))
            ++m_pos;
    }

    // Digits after blanks; Length is how many there were. More than nine digits
    // never make a date or time part.
    bool Number(int &value, int &length)
    {
        Blanks();
        int i = m_pos;
        int v = 0;
        while (i < m_s.size() && IsAsciiDigit(m_s.at(i))) {
            // Nine digits reach 999999999 at most, which fits an int, so the sum below cannot
            // overflow. value and length are written just on success.
            if (i - m_pos >= 9)
                return false;
            v = v * 10 + (m_s.at(i).unicode() - '0');
            ++i;
        }
        if (i == m_pos)
            return false;
        length = i - m_pos;
        m_pos = i;
        value = v;
        return true;
    }

    bool Char(QChar c)
    {
        Blanks();
        // A null separator matches nothing, so settings without one cannot read the parts that
        // need it.
        if (!c.isNull() && m_pos < m_s.size() && m_s.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    bool Text(const QString &symbol)
    {
        // An empty symbol would match everywhere; with an empty regional text ScanTime would then
        // take any time as morning.
        if (symbol.isEmpty())
            return false;
        Blanks();
        if (QStringView(m_s).mid(m_pos, symbol.size()).compare(symbol, Qt::CaseInsensitive) == 0) {
            m_pos += symbol.size();
            return true;
        }
        return false;
    }

private:
    const QString &m_s;
    int m_pos = 0;
};

bool ScanDate(Scanner &sc, SerialDateTime &date, const FormatSettings &fs)
{
    // Numbers are collected first and given their meaning afterwards. "3/4/2026" is March 4 with
    // the month first and April 3 with the day first; "3/4" is that day in the clock's year.
    int n1 = 0, n2 = 0, n3 = 0, l1 = 0, l2 = 0, l3 = 0;
    if (!(sc.Number(n1, l1) && sc.Char(fs.DateSeparator) && sc.Number(n2, l2)))
        return false;
    const DateOrder order = GetDateOrder(fs.ShortDateFormat);
    int y, m, d;
    if (sc.Char(fs.DateSeparator)) {
        if (!sc.Number(n3, l3))
            return false;
        // The digits typed count, not the value: "26" is expanded to a full year, while "0026"
        // stays the year 26.
        int yearLen;
        switch (order) {
        case DateOrder::MDY: y = n3; yearLen = l3; m = n1; d = n2; break;
        case DateOrder::DMY: y = n3; yearLen = l3; m = n2; d = n1; break;
        default: y = n1; yearLen = l1; m = n2; d = n3; break;
        }
        if (yearLen <= 2) {
            // Two-digit years fall within 50 years of the current year.
            const int base = TwoDigitYearBase();
            // With base 1976 the century is 1900: 80 gives 1980, while 26 gives 1926, which lies
            // before the base and moves on to 2026.
            y += base / 100 * 100;
            if (y < base)
                y += 100;
        }
    } else {
        // No year: the current one.
        y = ClockYear();
        // Without a year, both the month-first and the year-first order read the month and then
        // the day.
        if (order == DateOrder::DMY) {
            d = n1;
            m = n2;
        } else {
            m = n1;
            d = n2;
        }
    }
    // One more separator may close the date, as in "2026. 3. 4.". The blanks behind it are skipped
    // so that AtEnd tells whether a time follows.
    sc.Char(fs.DateSeparator);
    sc.Blanks();
    // The parts are passed on without a range check, so whether the date exists is up to
    // TryEncodeDate.
    return TryEncodeDate(y, m, d, date);
}

// h:n[:s[.z]], with AM/PM (the regional texts or "AM"/"PM", any case) before or after.
bool ScanTime(Scanner &sc, SerialDateTime &time, const FormatSettings &fs)
{
    // Returns the hours to add, 0 or 12, or -1 when there is no marker. The regional texts are
    // tried before the English ones.
    auto amPm = [&]() {
        if (sc.Text(fs.TimeAMString) || sc.Text(QStringLiteral("AM")))
            return 0;
        if (sc.Text(fs.TimePMString) || sc.Text(QStringLiteral("PM")))
            return 12;
        return -1;
    };
    // A marker in front settles the half of the day. The one behind is then not looked for, so "AM
    // 10:20 PM" leaves text over and is refused by the callers' check for the end.
    int baseHour = amPm();
    int hour = 0, min = 0, sec = 0, msec = 0, len = 0;
    // Minutes are required: a lone "10" is no time.
    if (!sc.Number(hour, len) || !sc.Char(fs.TimeSeparator) || !sc.Number(min, len))
        return false;
    if (sc.Char(fs.TimeSeparator)) {
        if (!sc.Number(sec, len))
            return false;
        if (sc.Char(fs.DecimalSeparator)) {
            // Fractions of a second, to the millisecond.
            if (!sc.Number(msec, len) || len > 3)
                return false;
            // Fills up to three places: ".5" is 500 milliseconds and ".05" is 50.
            for (; len < 3; ++len)
                msec *= 10;
        }
    }
    if (baseHour < 0)
        baseHour = amPm();
    if (baseHour >= 0) {
        // With a marker the hour must be 1 to 12, so "13:00 PM" is refused. 12 counts as 0 before
        // the half day is added: 12 AM is hour 0 and 12 PM hour 12.
        if (hour == 0 || hour > 12)
            return false;
        if (hour == 12)
            hour = 0;
        hour += baseHour;
    }
    sc.Blanks();
    return TryEncodeTime(hour, min, sec, msec, time);
}

// The whole text read by Scan; Value changes only when all of it reads.
bool ScanWhole(const QString &s, SerialDateTime &value, const FormatSettings &fs,
               bool (*scan)(Scanner &, SerialDateTime &, const FormatSettings &))
{
    Scanner sc(s);
    SerialDateTime v = 0;
    // Both scans finish by skipping blanks, so trailing blanks do not count as text left over.
    if (!scan(sc, v, fs) || !sc.AtEnd())
        return false;
    value = v;
    return true;
}

// The converted text; EConvertError "'<text>' is not a valid <what>" when it
// does not convert.
SerialDateTime ConvertOrRaise(const QString &s, const FormatSettings &fs,
                         bool (*tryConvert)(const QString &, SerialDateTime &, const FormatSettings &), const char *what)
{
    SerialDateTime v = 0;
    if (!tryConvert(s, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
    return v;
}

} // namespace

bool TryStrToDate(const QString &s, SerialDateTime &value, const FormatSettings &fs)
{
    return ScanWhole(s, value, fs, ScanDate);
}

bool TryStrToTime(const QString &s, SerialDateTime &value, const FormatSettings &fs)
{
    return ScanWhole(s, value, fs, ScanTime);
}

bool TryStrToDateTime(const QString &s, SerialDateTime &value, const FormatSettings &fs)
{
    Scanner sc(s);
    SerialDateTime d = 0, t = 0;
    // ScanTime goes on with the same scanner, from where the date ended. If either part fails, the
    // text is read again from its start as a time.
    if (ScanDate(sc, d, fs) && (sc.AtEnd() || (ScanTime(sc, t, fs) && sc.AtEnd()))) {
        // The fraction of a serial date counts away from zero, so before day 0 the time is
        // subtracted: day -2 at 06:00 is -2.25.
        value = d >= 0 ? d + t : d - t;
        return true;
    }
    // A time alone is a time on day 0.
    return TryStrToTime(s, value, fs);
}

SerialDateTime StrToDateTime(const QString &s, const FormatSettings &fs)
{
    return ConvertOrRaise(s, fs, TryStrToDateTime, "date and time");
}

SerialDateTime StrToDate(const QString &s, const FormatSettings &fs)
{
    return ConvertOrRaise(s, fs, TryStrToDate, "date");
}

SerialDateTime StrToTime(const QString &s, const FormatSettings &fs)
{
    return ConvertOrRaise(s, fs, TryStrToTime, "time");
}

SerialDateTime StrToDateTime(const QString &s) { return StrToDateTime(s, GlobalFormatSettings()); }
SerialDateTime StrToDate(const QString &s) { return StrToDate(s, GlobalFormatSettings()); }
SerialDateTime StrToTime(const QString &s) { return StrToTime(s, GlobalFormatSettings()); }

// ---------------------------------------------------------------------------
// Numbers

namespace {

// The value's 15 significant decimal digits and the power of ten of the first.
void SignificantDigits(double absValue, QString &digits, int &exponent)
{
    if (absValue == 0) {
        digits = QString(15, QLatin1Char('0'));
        exponent = 0;
        return;
    }
    // One digit before the point and 14 behind make 15, which hides binary noise: 0.1 + 0.2 comes
    // out as 3 followed by zeros. 1234.5 gives "123450000000000" with exponent 3.
    const QString e = QString::number(absValue, 'e', 14);   // "d.ddddddddddddddde+XX"
    const int ePos = e.indexOf(QLatin1Char('e'));
    digits = e.left(1) + e.mid(2, ePos - 2);
    exponent = e.mid(ePos + 1).toInt();
}

// The value times 10^decimals rounded half away from zero, as decimal digits
// without leading zeros ("" for zero).
QString ScaledDigits(double absValue, int decimals)
{
    QString digits;
    int exponent;
    SignificantDigits(absValue, digits, exponent);
    QString r;
    // How many places the digits have to move: zeros are added when positive, digits are cut off
    // when negative. 2.675 with two decimals gives 0 + 1 + 2 - 15 = -12, so twelve digits go and
    // "267" is left. The next digit is 5, so it becomes "268", where binary rounding would give
    // 267.
    const int shift = exponent + 1 + decimals - digits.size();
    if (shift >= 0) {
        r = digits + QString(shift, QLatin1Char('0'));
    } else {
        const int cut = -shift;
        // When more than all digits are cut, the value is below a tenth of the last place and the
        // result stays empty. When exactly all are cut, the first digit still decides: 0.5 without
        // decimals becomes "1".
        if (cut <= digits.size()) {
            r = digits.left(digits.size() - cut);
            if (digits.at(digits.size() - cut) >= QLatin1Char('5')) {
                // Carries through trailing nines. 9.995 with two decimals has "999" left, which
                // turns to "000" and gets a 1 in front: 10.00.
                int k = r.size() - 1;
                while (k >= 0 && r.at(k) == QLatin1Char('9')) {
                    r[k] = QLatin1Char('0');
                    --k;
                }
                if (k < 0)
                    r.prepend(QLatin1Char('1'));
                else
                    r[k] = QChar(r.at(k).unicode() + 1);
            }
        }
    }
    // Zero comes as fifteen zeros and ends up empty, which FormatFloatSection uses to leave out
    // the minus sign.
    int lead = 0;
    while (lead < r.size() && r.at(lead) == QLatin1Char('0'))
        ++lead;
    return r.mid(lead);
}

// The sections of a number format: ";" outside quotes separates them.
QStringList FloatSections(const QString &format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    // The last section is added even when empty, so the list has at least one entry and
    // FormatFloat can read the first without a check. Quotes stay in the text for
    // FormatFloatSection to handle.
    sections << cur;
    return sections;
}

// Writes a value in two passes over the section. The first counts the placeholders, since the
// value must be rounded to the decimals asked for before a digit can be written; the second copies
// the text and fills in digits. In US English "#,##0.00" turns 1234.5 into "1,234.50".
QString FormatFloatSection(const QString &section, double absValue, bool minus, const FormatSettings &fs)
{
    // What the section asks for.
    int intPlaces = 0, firstZeroInt = -1, decPlaces = 0, lastZeroDec = -1;
    bool thousands = false, point = false;
    {
        QChar quote;
        for (QChar c : section) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                continue;
            }
            switch (c.unicode()) {
            case '"':
            case '\'': quote = c; break;
            case '0':
            case '#':
                if (!point) {
                    // From the leftmost "0" on, a place the value does not reach is filled with a
                    // zero: "000" writes 7 as 007, "###" as 7.
                    if (c == QLatin1Char('0') && firstZeroInt < 0)
                        firstZeroInt = intPlaces;
                    ++intPlaces;
                } else {
                    if (c == QLatin1Char('0'))
                        lastZeroDec = decPlaces;
                    ++decPlaces;
                }
                break;
            case '.': point = true; break;
            case ',': thousands = true; break;
            default: break;
            }
        }
    }

    const QString scaled = ScaledDigits(absValue, decPlaces);
    // Below one there may be fewer digits than decimals: 0.05 with two decimals is "5", so the
    // integer part is empty and the fraction is padded to "05".
    const QString intDigits = scaled.size() > decPlaces ? scaled.left(scaled.size() - decPlaces) : QString();
    const QString fracDigits = scaled.right(qMin<qsizetype>(scaled.size(), decPlaces))
                                   .rightJustified(decPlaces, QLatin1Char('0'));
    // Decimal places shown: up to the last "0" placeholder, then as far as
    // digits other than zero go.
    int shownDecimals = lastZeroDec + 1;
    // With "0.0##" the value 1.25 has the fraction "250". The search from the right passes the
    // zero and stops at the 5, so two decimals are shown.
    for (int j = decPlaces - 1; j >= shownDecimals; --j)
        if (fracDigits.at(j) != QLatin1Char('0')) {
            shownDecimals = j + 1;
            break;
        }

    QString out;
    // Places count from the right with the units as 0, the reverse of the string's order.
    auto digitAt = [&](int place) { return intDigits.at(intDigits.size() - 1 - place); };
    auto emitDigit = [&](QChar d, int place) {
        out += d;
        // The separator follows a digit at place 3, 6 and so on, so none stands behind the units.
        if (thousands && place > 0 && place % 3 == 0 && !fs.ThousandSeparator.isNull())
            out += fs.ThousandSeparator;
    };
    // Digits beyond the placeholders go out ahead of the first one, so "0" still writes 1234 in
    // full.
    auto emitHighDigits = [&](int abovePlace) {
        for (int place = intDigits.size() - 1; place > abovePlace; --place)
            emitDigit(digitAt(place), place);
    };

    int intIdx = 0, decIdx = 0;
    bool pointDone = false;
    QChar quote;
    for (QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        switch (c.unicode()) {
        case '"':
        case '\'': quote = c; break;
        case '0':
        case '#':
            if (!pointDone) {
                const int place = intPlaces - 1 - intIdx;
                if (intIdx == 0)
                    emitHighDigits(place);
                if (place < intDigits.size())
                    emitDigit(digitAt(place), place);
                else if (firstZeroInt >= 0 && intIdx >= firstZeroInt)
                    emitDigit(QLatin1Char('0'), place);
                ++intIdx;
            } else {
                if (decIdx < shownDecimals)
                    out += fracDigits.at(decIdx);
                ++decIdx;
            }
            break;
        case '.':
            if (!pointDone) {
                // A section such as ".00" has no integer placeholder to trigger the digits, so
                // they are written at the point: 12.5 gives "12.50" and 0.5 gives ".50".
                if (intPlaces == 0)
                    emitHighDigits(-1);
                pointDone = true;
                // No point without decimals behind it: "0.##" writes 3 as "3".
                if (shownDecimals > 0)
                    out += fs.DecimalSeparator;
            }
            break;
        // The first pass has taken note of the comma; where it stands makes no difference.
        case ',': break;
        default: out += c; break;
        }
    }
    // A value that rounds to zero loses its sign: -0.001 under "0.00" is "0.00". The sign goes
    // before any literal text of the section.
    if (minus && !scaled.isEmpty())
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

QString FormatFloat(const QString &format, double value, const FormatSettings &fs)
{
    if (format.isEmpty() || !std::isfinite(value))
        return FloatToStr(value, fs);
    const QStringList sections = FloatSections(format);
    int use = 0;
    // An empty section falls back to the first. The sign is passed on just for the first section,
    // since one for negative values shows them its own way: "0;(0)" writes -5 as "(5)". The choice
    // looks at the value before rounding.
    if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty())
        use = 1;
    else if (value == 0 && sections.size() > 2 && !sections.at(2).isEmpty())
        use = 2;
    return FormatFloatSection(sections.at(use), std::fabs(value), value < 0 && use == 0, fs);
}

QString FloatToStr(double value, const FormatSettings &fs)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero compares equal as well and is written without a sign.
    if (value == 0)
        return QStringLiteral("0");
    QString digits;
    int exponent;
    SignificantDigits(std::fabs(value), digits, exponent);
    int n = digits.size();
    while (n > 1 && digits.at(n - 1) == QLatin1Char('0'))
        --n;
    digits.truncate(n);
    QString s;
    // The plain form covers exponents from -5 to 14: 0.00001 is written out, while a tenth of it
    // is "1E-6" and ten to the fifteenth is "1E15".
    if (exponent >= 15 || exponent < -5) {
        s = digits.left(1);
        if (digits.size() > 1)
            s += fs.DecimalSeparator + digits.mid(1);
        s += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent >= 0) {
        // Trailing zeros were dropped above, so the integer part may need them back: 1200 has the
        // digits "12" and exponent 3 and is filled to four places. 12.5 has "125" and exponent 1,
        // which puts the separator behind "12".
        s = digits.left(exponent + 1).leftJustified(exponent + 1, QLatin1Char('0'));
        if (digits.size() > exponent + 1)
            s += fs.DecimalSeparator + digits.mid(exponent + 1);
    } else {
        s = QStringLiteral("0") + fs.DecimalSeparator + QString(-exponent - 1, QLatin1Char('0')) + digits;
    }
    return value < 0 ? QLatin1Char('-') + s : s;
}

bool TryStrToFloat(const QString &s, double &value, const FormatSettings &fs)
{
    QString t = Trim(s);
    if (fs.DecimalSeparator != QLatin1Char('.')) {
        // With another decimal separator a point is refused, because "1.234" could be meant as a
        // grouped number and would be read a thousand times too small.
        if (t.contains(QLatin1Char('.')))
            return false;
        t.replace(fs.DecimalSeparator, QLatin1Char('.'));
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    if (!number.match(t).hasMatch())
        return false;
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A text such as "1E999" fits the pattern but no finite double.
    if (!ok || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

double StrToFloatDef(const QString &s, double def, const FormatSettings &fs)
{
    double v;
    // The default also stands in for a number too large for a double, not just for text that is no
    // number.
    return TryStrToFloat(s, v, fs) ? v : def;
}
