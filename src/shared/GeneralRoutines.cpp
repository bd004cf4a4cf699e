/*
 * Provides general helpers for text, conversions, numbers, stored settings, version answers, date
 * wording and fitting text to a width. Related functions share one worker: trimming runs through
 * TrimCharsEx, text replacement through ReplaceAll, Boolean parsing through ParseBoolean, version
 * answers through IsProgramFile and width fitting through FitBeforeEllipsis, so a change there
 * reaches the whole group. Positions from Pos and PosText count from 1, with 0 for no match, and
 * are shifted before they index a QString. Format settings, palette and screen are asked for at
 * call time and not cached here.
 */
#include "shared/GeneralRoutines.h"
#include "AppVersion.h"
#include "platform/Folders.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "shared/StringLists.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <climits>
#include <cmath>
#include <cstdlib>

const QString LineBreakChars = QStringLiteral("\r\n");
const QString BlankDotChars = QStringLiteral(" .");
const QString BlankCommaDotChars = QStringLiteral(" ,.");

namespace {
const QChar kQuote = QLatin1Char('"');
const QString kEllipsis = QStringLiteral("...");

// Saturates instead of wrapping: a 64-bit value beyond the int range becomes INT_MAX or INT_MIN.
// The rounding functions below narrow their results through it.
int ClampToInt(qint64 v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return int(v);
}
}

// ---- Text search and cutting ------------------------------------------------

QString TextBefore(const QString &S, const QString &Sub, bool EmptyIfMissing)
{
    // PosText counts from 1, hence the p - 1: for "key=value" and "=", p is 4 and left(3) gives
    // "key". A match at the very start gives an empty text whatever EmptyIfMissing says.
    const int p = PosText(Sub, S);
    if (p > 0)
        return S.left(p - 1);
    return EmptyIfMissing ? QString() : S;
}

QString TextAfter(const QString &S, const QString &Sub, bool EmptyIfMissing)
{
    const int p = PosText(Sub, S);
    if (p > 0)
        return S.mid(p - 1 + Sub.size());
    return EmptyIfMissing ? QString() : S;
}

// When Sub is missing, the whole text goes to Before and After becomes empty, which is why the two
// helpers get opposite EmptyIfMissing values.
void SplitAtText(const QString &S, const QString &Sub, QString &Before, QString &After)
{
    // Both are worked out before either is assigned: the caller may pass S itself.
    const QString before = TextBefore(S, Sub, false);
    const QString after = TextAfter(S, Sub, true);
    Before = before;
    After = after;
}

QString LeftChars(const QString &S, int N)
{
    if (N < 0)
        return S;
    return S.left(N);
}

QString SkipChars(const QString &S, int N)
{
    if (N <= 0)
        return S;
    return S.mid(N);
}

namespace {

// The text without N characters at its start (First) or end: the whole text
// for N <= 0, nothing once N reaches its length.
QString DropChars(const QString &S, int N, bool First)
{
    if (N <= 0)
        return S;
    if (N >= S.size())
        return QString();
    return First ? S.mid(N) : S.left(S.size() - N);
}

} // namespace

QString DropFirstChars(const QString &S, int N) { return DropChars(S, N, true); }
QString DropLastChars(const QString &S, int N) { return DropChars(S, N, false); }

QString TruncateText(const QString &S, int Max, bool Ellipsis)
{
    if (S.size() <= Max)
        return S;
    // Below three characters there is no room for "...": cut without it, so the
    // result never outgrows Max (or the text).
    if (Ellipsis && Max >= 3)
        return S.left(Max - 3) + kEllipsis;
    // QString::left returns the whole text for a negative count, so Max is raised to 0 and a
    // negative limit gives an empty text.
    return S.left(qMax(Max, 0));
}

QString TruncateWithEllipsis(const QString &S, int Max)
{
    if (S.size() < Max)
        return S;
    if (Max < 3)
        return S.left(qMax(Max, 0));
    // Blanks and dots at the cut are removed before the ellipsis: "One. Two three" with Max 8 is
    // cut to "One. " and comes back as "One...", shorter than Max.
    return TrimCharsRight(S.left(Max - 3), BlankDotChars) + kEllipsis;
}

bool IsSubText(const QString &Sub, const QString &S) { return PosText(Sub, S) > 0; }

// Repeats because a removal can join the pieces around it into a new match: "aabb" without "ab"
// becomes "ab", then nothing. Each pass shortens the text, so the loop ends; an empty Sub would be
// found for ever and is turned away first. RemoveText makes a single pass.
QString RemoveAllExact(const QString &S, const QString &Sub)
{
    if (Sub.isEmpty())
        return S;
    QString r = S;
    while (r.contains(Sub, Qt::CaseSensitive))
        r.remove(Sub, Qt::CaseSensitive);
    return r;
}

QString RemoveText(const QString &S, const QString &Sub) { return ReplaceAll(S, Sub, QString(), false); }

// Builds the result from left to right with 1-based positions: replacing "-" in "a-b" finds p = 2,
// copies one character, adds New and goes on from 3. The search runs over S and not over the
// output, so a New that contains Old is not replaced again.
QString ReplaceAll(const QString &S, const QString &Old, const QString &New, bool CaseSensitive)
{
    if (Old.isEmpty())
        return S;
    QString out;
    int from = 1;
    for (;;) {
        const int p = CaseSensitive ? Pos(Old, S, from) : PosText(Old, S, from);
        if (p == 0)
            break;
        out += S.mid(from - 1, p - from);
        out += New;
        from = p + Old.size();
    }
    out += S.mid(from - 1);
    return out;
}

QString ReplaceChar(const QString &S, QChar Old, QChar New)
{
    QString r = S;
    if (Old != New)
        r.replace(Old, New);
    return r;
}

QString ReplaceLineBreaks(const QString &S, const QString &New) { return ReplaceAll(S, CRLF, New, true); }

QString CharToLineBreak(const QString &S, QChar Ch) { return ReplaceAll(S, QString(Ch), CRLF, false); }

QString JoinWithSeparator(const QString &A, const QString &Sep, const QString &B)
{
    if (!A.isEmpty() && !B.isEmpty())
        return A + Sep + B;
    return A + B;
}

QString DefaultIfBlank(const QString &S, const QString &Default) { return S.isEmpty() ? Default : S; }

QString TextIf(bool Condition, const QString &S) { return Condition ? S : QString(); }

QString IfThenStr(bool Condition, const QString &A, const QString &B) { return Condition ? A : B; }

// These three test for zero length only, so a text of spaces counts as not blank.
bool IsBlank(const QString &S) { return S.isEmpty(); }
bool NotBlank(const QString &S) { return !S.isEmpty(); }
bool HasText(const QString &S) { return !S.isEmpty(); }

// Everything is lower-cased first, so capitals inside a word are lost: "north-east COAST" becomes
// "North-East Coast". Only a space or a hyphen starts a new word.
QString CapitalizeWords(const QString &S)
{
    QString r = LowerCase(S);
    for (int i = 0; i < r.size(); ++i) {
        if (i == 0 || S.at(i - 1) == QLatin1Char(' ') || S.at(i - 1) == QLatin1Char('-'))
            r[i] = UpCase(r.at(i));
    }
    return r;
}

// ---- Trimming by character set ----------------------------------------------

QString TrimCharsEx(const QString &S, const QString &Set, bool FromStart, bool FromEnd)
{
    // The kept range runs from start up to, but not including, end. Each loop also stops at the
    // other bound, so a text made up only of characters from Set ends as an empty range.
    int start = 0;
    int end = S.size();
    if (FromStart)
        while (start < end && Set.contains(S.at(start)))
            ++start;
    if (FromEnd)
        while (end > start && Set.contains(S.at(end - 1)))
            --end;
    return S.mid(start, end - start);
}

QString TrimChars(const QString &S, const QString &Set) { return TrimCharsEx(S, Set, true, true); }
QString TrimCharsLeft(const QString &S, const QString &Set) { return TrimCharsEx(S, Set, true, false); }
QString TrimCharsRight(const QString &S, const QString &Set) { return TrimCharsEx(S, Set, false, true); }

bool ContainsAnyChar(const QString &S, const QString &Set)
{
    for (const QChar c : S)
        if (Set.contains(c))
            return true;
    return false;
}

QString TrimText(const QString &S, bool AlsoLineBreaks)
{
    // Line breaks are control characters, so they go either way.
    Q_UNUSED(AlsoLineBreaks)
    return Trim(S);
}

QString TrimLineBreaksRight(const QString &S) { return TrimCharsRight(S, LineBreakChars); }

// ---- Splitting and joining --------------------------------------------------

void SplitDelimitedText(QStringList &List, const QString &Text, QChar Delimiter, bool TrimItems, bool QuoteAware,
                        bool KeepEmpty)
{
    List.clear();
    // A lone delimiter means no items, even with KeepEmpty. After an item it counts: "a," with
    // KeepEmpty gives "a" and an empty item, because the delimiter added below closes a second
    // one.
    if (Text.isEmpty() || Text == QString(Delimiter))
        return;
    // The delimiter at the end closes the last item like the others.
    const QString text = Text + Delimiter;
    const int n = text.size();
    QString item;
    bool inQuotes = false;
    bool lastWasQuote = false;
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        // A quote opens a quoted item only as the item's first character. From there to the
        // closing quote delimiters are plain text, so "a,b",c gives the two items a,b and c.
        if (QuoteAware && !inQuotes && item.isEmpty() && c == kQuote) {
            inQuotes = true;
            continue;
        }
        // A quote closes the item only directly before a delimiter and when it is not the second
        // of a pair. In "a""b" the first inner quote is added and sets lastWasQuote, the second is
        // dropped below, and the last one closes, leaving a"b. In "a"",b" the second quote of the
        // pair stands before a comma, and lastWasQuote is what keeps the item open there.
        if (QuoteAware && inQuotes && c == kQuote && !lastWasQuote &&
            (i == n - 1 || text.at(i + 1) == Delimiter)) {
            inQuotes = false;
            continue;
        }
        if (!inQuotes && c == Delimiter) {
            // Trimming comes before the emptiness test, so an item of blanks is dropped unless
            // KeepEmpty is set. Quoted items are trimmed too.
            if (TrimItems)
                item = Trim(item);
            if (!item.isEmpty() || KeepEmpty)
                List.append(item);
            item.clear();
            continue;
        }
        if (!item.isEmpty() && c == kQuote && item.endsWith(kQuote)) {
            // A doubled quote becomes one.
            lastWasQuote = false;
        } else {
            item += c;
            lastWasQuote = (c == kQuote);
        }
    }
    // An item whose closing quote never came is still delivered.
    if (inQuotes && !item.isEmpty()) {
        // The appended delimiter went into the item; take it back.
        item.chop(1);
        if (TrimItems)
            item = Trim(item);
        if (!item.isEmpty() || KeepEmpty)
            List.append(item);
    }
}

namespace {

// One item of a split text: a leading and a trailing quote dropped with
// StripQuotes, an empty item kept only with KeepEmpty.
void AddSplitItem(QStringList &List, QString item, bool StripQuotes, bool KeepEmpty)
{
    // Each quote is taken off on its own, so an item with just one still loses it. The caller
    // trims before this step, so blanks inside the quotes survive.
    if (StripQuotes) {
        if (item.startsWith(kQuote))
            item.remove(0, 1);
        if (item.endsWith(kQuote))
            item.chop(1);
    }
    if (!item.isEmpty() || KeepEmpty)
        List.append(item);
}

} // namespace

// Unlike in SplitDelimitedText, quotes do not protect a separator inside them, and one separator
// at the end adds no empty item: "a;b;" gives a and b even with KeepEmpty.
void SplitByString(QStringList &List, const QString &Text, const QString &Separator, bool StripQuotes,
                   bool KeepEmpty)
{
    List.clear();
    if (Text.isEmpty() || Text == Separator)
        return;
    if (Separator.isEmpty()) {
        // Nothing to split at: the whole text is the one item.
        AddSplitItem(List, Trim(Text), StripQuotes, KeepEmpty);
        return;
    }
    // Close the last item with a separator unless the text already ends with one.
    QString text = Text;
    if (!text.endsWith(Separator))
        text += Separator;
    for (;;) {
        const int p = Pos(Separator, text);
        if (p == 0)
            break;
        AddSplitItem(List, Trim(text.left(p - 1)), StripQuotes, KeepEmpty);
        if (text == Separator || p + Separator.size() - 1 >= text.size())
            break;
        text.remove(0, p + Separator.size() - 1);
    }
}

// The comma-text form is the delimited-text form with "," and double quotes.
QString CommaTextToLines(const QString &Text)
{
    QStringList list;
    SetDelimitedTextWith(list, QLatin1Char(','), Text);
    return JoinLinesCRLF(list);
}

QString LinesToCommaText(const QString &Text) { return GetDelimitedTextWith(SplitLines(Text), QLatin1Char(',')); }

// ---- Conversions ------------------------------------------------------------

QString BooleanToString(bool B) { return B ? QStringLiteral("True") : QStringLiteral("False"); }
QString BooleanToStr(bool B) { return BooleanToString(B); }

namespace {
// 1 true, 0 false, -1 not a Boolean text.
int ParseBoolean(const QString &S)
{
    // Case is ignored, and "1" is not among the accepted texts. The result -1 means unrecognised;
    // the text "-1" is something else and counts as true.
    const QString u = UpperCase(S);
    if (u == QLatin1String("TRUE") || u == QLatin1String("YES") || u == QLatin1String("-1"))
        return 1;
    if (u == QLatin1String("FALSE") || u == QLatin1String("NO") || u == QLatin1String("0"))
        return 0;
    return -1;
}
}

bool StringToBooleanDef(const QString &S, bool Default)
{
    const int b = ParseBoolean(S);
    return b < 0 ? Default : b == 1;
}

bool StrToBooleanDef(const QString &S, bool Default) { return StringToBooleanDef(S, Default); }

bool StringToBoolean(const QString &S)
{
    const int b = ParseBoolean(S);
    if (b < 0)
        throw EKFunctionError(QStringLiteral("Not a boolean string"));
    return b == 1;
}

SerialDateTime StringToDateDef(const QString &S, SerialDateTime Default)
{
    if (S.isEmpty())
        return Default;
    SerialDateTime value = 0;
    if (!TryStrToDate(S, value))
        return Default;
    return value;
}

namespace {
struct ColorName {
    const char *name;
    int value;
};

// Rows built with clSystemColor hold an index in the low byte instead of a colour;
// StringToColorDef returns them as they are, and ColorToQColor looks the index up in the palette.
// Names are matched without case, so they must differ by more than case.
const ColorName kColorNames[] = {
    {"clBlack", clBlack},
    {"clMaroon", clMaroon},
    {"clGreen", clGreen},
    {"clOlive", clOlive},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSilver", clSilver},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clYellow", clYellow},
    {"clBlue", clBlue},
    {"clFuchsia", clFuchsia},
    {"clAqua", clAqua},
    {"clWhite", clWhite},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", clSystemColor | 0},
    {"clBackground", clSystemColor | 1},
    {"clActiveCaption", clSystemColor | 2},
    {"clInactiveCaption", clSystemColor | 3},
    {"clMenu", clSystemColor | 4},
    {"clWindow", clWindow},
    {"clWindowFrame", clSystemColor | 6},
    {"clMenuText", clSystemColor | 7},
    {"clWindowText", clWindowText},
    {"clCaptionText", clSystemColor | 9},
    {"clActiveBorder", clSystemColor | 10},
    {"clInactiveBorder", clSystemColor | 11},
    {"clAppWorkSpace", clSystemColor | 12},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clBtnFace", clBtnFace},
    {"clBtnShadow", clSystemColor | 16},
    {"clGrayText", clGrayText},
    {"clBtnText", clBtnText},
    {"clInactiveCaptionText", clSystemColor | 19},
    {"clBtnHighlight", clSystemColor | 20},
    {"cl3DDkShadow", clSystemColor | 21},
    {"cl3DLight", clSystemColor | 22},
    {"clInfoText", clInfoText},
    {"clInfoBk", clInfoBk},
    {"clHotLight", clSystemColor | 26},
    {"clGradientActiveCaption", clSystemColor | 27},
    {"clGradientInactiveCaption", clSystemColor | 28},
    {"clMenuHighlight", clSystemColor | 29},
    {"clMenuBar", clSystemColor | 30},
    {"clNone", clNone},
    {"clDefault", clDefault},
};

// A decimal number (optionally signed) or "$" / "0x" hexadecimal of up to
// eight digits (read as the 32-bit pattern, so "$FF000000" is a system colour).
bool ParseColorNumber(const QString &S, int &value)
{
    const QString t = Trim(S);
    QString hex;
    if (t.startsWith(QLatin1Char('$')))
        hex = t.mid(1);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        hex = t.mid(2);
    else {
        bool ok = false;
        const int v = t.toInt(&ok, 10);
        if (ok)
            value = v;
        return ok;
    }
    if (hex.isEmpty() || hex.size() > 8)
        return false;
    // The digits are checked here because toUInt with base 16 also accepts a "0x" prefix, which
    // would let "$0x12" through.
    for (const QChar c : hex) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')))
            return false;
    }
    bool ok = false;
    // Read as unsigned because values from 80000000 up do not fit a signed int; the cast then
    // keeps the bit pattern.
    const uint v = hex.toUInt(&ok, 16);
    if (ok)
        value = int(v);
    return ok;
}
}

int StringToColorDef(const QString &S, int Default)
{
    for (const ColorName &c : kColorNames)
        if (SameText(S, QLatin1String(c.name)))
            return c.value;
    int value = 0;
    return ParseColorNumber(S, value) ? value : Default;
}

QColor ColorToQColor(int Color)
{
    // These two have no RGB equivalent and become an invalid QColor, so callers should test
    // isValid() before painting with the result.
    if (Color == clNone || Color == clDefault)
        return QColor();
    // A high byte of FF marks a system colour with its index in the low byte. The palette is read
    // on each call, so a QColor kept by the caller does not follow a later palette change. Indexes
    // without a case, such as 30 for clMenuBar, take the Window role.
    if ((uint(Color) & 0xFF000000u) == 0xFF000000u) {
        const QPalette pal = QGuiApplication::palette();
        switch (Color & 0xFF) {
        case 5: return pal.color(QPalette::Base);
        case 6: return pal.color(QPalette::Shadow);
        case 7: return pal.color(QPalette::WindowText);
        case 8: return pal.color(QPalette::Text);
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 15: return pal.color(QPalette::Button);
        case 16: return pal.color(QPalette::Dark);
        case 17: return pal.color(QPalette::Disabled, QPalette::Text);
        case 18: return pal.color(QPalette::ButtonText);
        case 20: return pal.color(QPalette::Light);
        case 21: return pal.color(QPalette::Shadow);
        case 22: return pal.color(QPalette::Midlight);
        case 23: return pal.color(QPalette::ToolTipText);
        case 24: return pal.color(QPalette::ToolTipBase);
        case 26: return pal.color(QPalette::Link);
        case 9: case 19: return pal.color(QPalette::HighlightedText);
        case 2: case 27: case 29: return pal.color(QPalette::Highlight);
        default: return pal.color(QPalette::Window);
        }
    }
    // Red sits in the lowest byte and blue in the third: 0xF0CAA6 gives red A6, green CA and blue
    // F0.
    return QColor(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// ---- Numbers ----------------------------------------------------------------

int Max(int A, int B) { return A > B ? A : B; }
int Larger(int A, int B) { return Max(A, B); }
int Min(int A, int B) { return A < B ? A : B; }
int Smaller(int A, int B) { return Min(A, B); }

int Clamp(int Value, int Low, int High)
{
    if (Value > High)
        return High;
    if (Value < Low)
        return Low;
    return Value;
}

// Value is widened to 64 bits first, so the product cannot overflow an int. Exact halves go to the
// even neighbour: 25 percent of 50 is 12.5 and gives 12, while 25 percent of 30 is 7.5 and gives
// 8.
int PercentOf(int Value, int Percent)
{
    // The product is exact in a double; dividing by 100 keeps an exact half exact.
    return ClampToInt(RoundHalfEven(double(qint64(Value) * Percent) / 100.0));
}

int Percentage(int Part, int Total)
{
    if (Total == 0)
        return 0;
    // Multiplying first keeps exact halves exact (1 of 8 is 12.5, not 12.4999...).
    return ClampToInt(RoundHalfEven(double(qint64(Part) * 100) / double(Total)));
}

int RoundUp(double X)
{
    const qint64 whole = Trunc(X);
    return ClampToInt(Frac(X) != 0.0 ? whole + 1 : whole);
}

int ScaleForDpi(int Pixels)
{
    int dpi = 96;
    // A console program has no QGuiApplication, and primaryScreen may return null; both cases keep
    // 96 and leave Pixels unscaled. At 120 dpi, 5 pixels come to 6.25 and are truncated to 6.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            dpi = int(std::lround(screen->logicalDotsPerInch()));
    return ClampToInt(Trunc(double(Pixels) / 96.0 * dpi));
}

int IfThenInt(bool Condition, int A, int B) { return Condition ? A : B; }

int RectWidth(const QRect &R) { return R.width(); }
int RectHeight(const QRect &R) { return R.height(); }

QString CountOf(qint64 N, const QString &One, const QString &Many)
{
    return FormatThousands(N) + QLatin1Char(' ') + (N == 1 ? One : Many);
}

QString FormatThousands(qint64 N)
{
    const QChar sep = GlobalFormatSettings().ThousandSeparator;
    // The negation is done on the unsigned value, because the smallest qint64 has no positive
    // counterpart in the signed type.
    const QString digits = QString::number(N < 0 ? -quint64(N) : quint64(N));
    QString out;
    for (int i = 0; i < digits.size(); ++i) {
        // A separator goes before a digit when the digits left, itself included, are a multiple of
        // three: in 1234567 before the 2 (six left) and the 5 (three left). A null separator turns
        // grouping off.
        if (i > 0 && (digits.size() - i) % 3 == 0 && !sep.isNull())
            out += sep;
        out += digits.at(i);
    }
    return N < 0 ? QLatin1Char('-') + out : out;
}

QString FormatFloatDecimals(double Value, int Decimals, bool StripZeros)
{
    const int decimals = qBound(0, Decimals, 18);
    const FormatSettings &fs = GlobalFormatSettings();
    QString format = QStringLiteral("0");
    if (decimals > 0)
        format += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    QString text = FormatFloat(format, Value, fs);
    // A value that rounds to zero reads "0.00", not "-0.00".
    if (text.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (int i = 1; i < text.size(); ++i)
            if (text.at(i) != QLatin1Char('0') && text.at(i) != fs.DecimalSeparator)
                allZero = false;
        if (allZero)
            text.remove(0, 1);
    }
    if (StripZeros && text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

// ---- Registry ---------------------------------------------------------------

QString RegistrySaveError(RegRoot RootKey)
{
    return QStringLiteral("Error encountered saving the settings file ") + RegistryStore::FileName(RootKey);
}

// An empty value is stored as a missing entry: the name is deleted if it exists, and nothing more
// happens if it does not. The key is created in either case, and failures reach the caller as
// EError.
void WriteRegistryString(RegRoot RootKey, const QString &Key, const QString &Name, const QString &Value)
{
    if (!RegistryStore::CreateKey(RootKey, Key))
        throw EError(RegistrySaveError(RootKey));
    bool ok = true;
    if (!Value.isEmpty())
        ok = RegistryStore::WriteString(RootKey, Key, Name, Value);
    else if (RegistryStore::ValueExists(RootKey, Key, Name))
        ok = RegistryStore::DeleteValue(RootKey, Key, Name);
    // A value that did not reach the store is reported, not taken as saved.
    if (!ok)
        throw EError(RegistrySaveError(RootKey));
}

QString ReadRegistryString(RegRoot RootKey, const QString &Key, const QString &Name)
{
    return RegistryStore::ReadString(RootKey, Key, Name);
}

namespace {
// Reading and writing both build their key path here, so they meet in the same place. A changed
// form would no longer find settings already stored.
QString AppKey(const QString &Product, const QString &SubKey)
{
    return QStringLiteral("SOFTWARE\\Orvelt\\") + Product + QLatin1Char('\\') + SubKey;
}
}

void WriteAppRegistryString(const QString &Product, const QString &SubKey, const QString &Name,
                            const QString &Value)
{
    WriteRegistryString(RegRoot::HKEY_CURRENT_USER, AppKey(Product, SubKey), Name, Value);
}

QString ReadAppRegistryString(const QString &Product, const QString &SubKey, const QString &Name)
{
    return ReadRegistryString(RegRoot::HKEY_CURRENT_USER, AppKey(Product, SubKey), Name);
}

// ---- Program and system information ----------------------------------------
//
// The program's version is compiled in from the build's project version. Other
// files carry no version information on this system, so our rule for them is
// the "no version" answer: an empty version text, build number -1 and product
// version "?.?".

namespace {
bool IsProgramFile(const QString &FileName)
{
    if (FileName.isEmpty() || !QCoreApplication::instance())
        return false;
    const QFileInfo asked(Folders::NormalizePath(FileName));
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // The canonical path resolves links and relative parts, so another spelling of the program's
    // path is still recognised. It is empty for a file that does not exist, and without the
    // isEmpty test two such paths would match.
    const QString a = asked.canonicalFilePath();
    return !a.isEmpty() && a == program.canonicalFilePath();
}

QString ProgramFilePath()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
}
}

QString GetFileVersionText(const QString &FileName)
{
    if (!IsProgramFile(FileName))
        return QString();
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VR_VERSION_MAJOR)
        .arg(VR_VERSION_MINOR)
        .arg(VR_VERSION_RELEASE)
        .arg(VR_VERSION_BUILD);
}

QString GetAppVersionText() { return GetFileVersionText(ProgramFilePath()); }

int GetFileBuildNumber(const QString &FileName)
{
    if (!IsProgramFile(FileName))
        return -1;
    // The parts are joined as digits, not added: 3, 1 and 5 give 315. VR_VERSION_BUILD takes no
    // part. Digits too long for an int give -1, the same answer as for another file.
    const QString digits = QString::number(VR_VERSION_MAJOR) + QString::number(VR_VERSION_MINOR) +
                           QString::number(VR_VERSION_RELEASE);
    bool ok = false;
    const int n = digits.toInt(&ok, 10);
    return ok ? n : -1;
}

// An empty name means the running program here, whereas GetFileBuildNumber answers -1 for it.
int GetBuildNumber(const QString &FileName)
{
    return GetFileBuildNumber(FileName.isEmpty() ? ProgramFilePath() : FileName);
}

// Integer division drops the last two digits, so 315 gives 3. The -1 for another file becomes 0;
// ask GetBuildNumber to detect that case.
int GetShortBuildNumber(const QString &FileName) { return GetBuildNumber(FileName) / 100; }

QString GetProductVersion(const QString &FileName)
{
    if (!IsProgramFile(FileName))
        return QStringLiteral("?.?");
    return QStringLiteral(VR_PRODUCT_VERSION);
}

QString GetAppProductVersion() { return GetProductVersion(ProgramFilePath()); }

QString GetWindowsVersionName()
{
    // There is no Windows version record here; "Unknown" is also what every
    // current Windows release gives.
    return QStringLiteral("Unknown");
}

QString GetProgramFolder()
{
    const QString folder = Trim(Folders::ProgramFolder());
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

// ---- Date and time texts ----------------------------------------------------

QString DateTimeToStyledText(SerialDateTime DateTime, int Style, const QString &Separator, bool LongTime,
                             int FileNameMode)
{
    const FormatSettings &fs = GlobalFormatSettings();
    QString timeFormat = LongTime ? fs.LongTimeFormat : fs.ShortTimeFormat;
    if (FileNameMode != 0) {
        // The marker is cut from the format, not from the finished text, and the blank it leaves
        // behind goes too: "hh:nn AMPM" becomes "hh:nn".
        timeFormat = ReplaceAll(timeFormat, QStringLiteral("AMPM"), QString(), false);
        timeFormat = TrimCharsRight(timeFormat, QStringLiteral(" "));
    }
    // Each part is formatted on its own, so the separator is always literal text.
    auto fmt = [&](const QString &format) { return FormatDateTime(format, DateTime, fs); };
    QString text;
    switch (Style) {
    case 1: text = fmt(fs.ShortDateFormat); break;
    case 2: text = fmt(fs.ShortDateFormat) + Separator + fmt(timeFormat); break;
    case 3: text = fmt(fs.LongDateFormat); break;
    case 4: text = fmt(fs.LongDateFormat) + Separator + fmt(timeFormat); break;
    case 5: text = fmt(QStringLiteral("yyyy-mm-dd")); break;
    case 6:
        text = fmt(QStringLiteral("yyyy-mm-dd")) + Separator +
               fmt(LongTime ? QStringLiteral("hh-nn-ss") : QStringLiteral("hh-nn"));
        break;
    case 10: text = fmt(timeFormat); break;
    case 11: text = fmt(QStringLiteral("dddd")); break;
    case 12: text = fmt(QStringLiteral("d")); break;
    case 13: text = fmt(QStringLiteral("mmmm")); break;
    case 14: text = fmt(QStringLiteral("m")); break;
    case 15: text = fmt(QStringLiteral("yyyy")); break;
    default: return QString();
    }
    // Mode 1 turns 09:30 into 09-30 and mode 2 into 0930; other modes leave these characters
    // alone. Because the pass runs over the finished text, it also changes slashes from the date
    // formats and from Separator.
    if (FileNameMode == 1 || FileNameMode == 2) {
        const QString with = FileNameMode == 1 ? QStringLiteral("-") : QString();
        QString out;
        for (const QChar c : text) {
            if (c == QLatin1Char(':') || c == QLatin1Char('\\') || c == QLatin1Char('/'))
                out += with;
            else
                out += c;
        }
        text = out;
    }
    return text;
}

// Span is in days and negative for the past; a future moment gives an empty text. The tests run
// from the largest unit down and rely on that order: minutes counts all minutes of the partial
// day, but is read only once hours is known to be 0.
QString TimeAgoText(double Span)
{
    // The span in whole milliseconds first: two dates five minutes apart
    // differ by 4.99999... minutes in floating point, and are five minutes.
    const qint64 span = RoundHalfEven(Span * MSecsPerDay);
    if (span > 0)
        return QString();
    const qint64 msPerDay = qint64(MSecsPerDay);
    const qint64 days = -span / msPerDay;
    const qint64 ofDay = -span % msPerDay;
    const qint64 hours = ofDay / (60 * 60 * 1000);
    const qint64 minutes = ofDay / (60 * 1000);
    if (days >= 366)
        return QStringLiteral("More than 1 year ago");
    // A month counts as 30 days, so 63 days read as 2 months and 365 as 12. Between 14 and 62 days
    // the answer is 2 to 8 weeks.
    if (days >= 63)
        return QStringLiteral("More than %1 months ago").arg(days / 30);
    if (days >= 14)
        return QStringLiteral("%1 weeks ago").arg(days / 7);
    if (days >= 2)
        return QStringLiteral("%1 days ago").arg(days);
    if (days == 1)
        return QStringLiteral("1 day ago");
    if (hours >= 2)
        return QStringLiteral("%1 hours ago").arg(hours);
    if (hours == 1)
        return QStringLiteral("More than 1 hour ago");
    if (minutes >= 2)
        return QStringLiteral("%1 minutes ago").arg(minutes);
    if (minutes == 1)
        return QStringLiteral("1 minute ago");
    return QStringLiteral("Less than 1 minute ago");
}

// ---- User-interface helpers -------------------------------------------------


const QMetaObject *SafeClassType(const QObject *Obj)
{
    // Null gives null. The catch covers C++ exceptions only and cannot detect a deleted object, so
    // Obj must be null or still alive.
    try {
        return Obj ? Obj->metaObject() : nullptr;
    } catch (...) {
        return nullptr;
    }
}

namespace {
// The longest start of Text that fits in MaxWidth with "..." after it; Text
// itself when it fits whole (Fits set).
QString FitBeforeEllipsis(const QFontMetrics &fm, const QString &Text, int MaxWidth, bool &Fits)
{
    Fits = fm.horizontalAdvance(Text) <= MaxWidth;
    if (Fits)
        return Text;
    // A longer start is never narrower, so the lengths are halved down to the
    // longest that fits: a long text in a narrow panel is measured a dozen
    // times instead of once for each character cut.
    qsizetype fitting = 0;          // fits with the ellipsis (or is empty)
    qsizetype over = Text.size();   // does not
    // The whole text is too wide even without the ellipsis, so over starts at a length that does
    // not fit. With 8 characters of which 5 fit, middle is 4 (fits), 6 (too wide) and 5 (fits),
    // and the loop stops at 5 and 6. If nothing fits, fitting stays 0 and the callers return a
    // bare "...", which may exceed MaxWidth.
    while (over - fitting > 1) {
        const qsizetype middle = fitting + (over - fitting) / 2;
        if (fm.horizontalAdvance(Text.left(middle) + kEllipsis) <= MaxWidth)
            fitting = middle;
        else
            over = middle;
    }
    // A character outside the basic plane is kept whole or not at all.
    if (fitting > 0 && Text.at(fitting - 1).isHighSurrogate())
        --fitting;
    return Text.left(fitting);
}
}

QString ShortenTextToWidth(const QFontMetrics &Canvas, const QString &Text, int MaxWidth)
{
    bool fits = false;
    const QString t = FitBeforeEllipsis(Canvas, Text, MaxWidth, fits);
    // Punctuation at the cut is dropped, so "Hello, world" cut after the comma reads "Hello...".
    // The text has already been measured with the ellipsis.
    return fits ? t : TrimCharsRight(t, BlankCommaDotChars) + kEllipsis;
}


QString ShortenTextToMetrics(const QFontMetrics &Metrics, const QString &Text, int MaxWidth)
{
    // Without this, an empty text with a negative MaxWidth would come back as "...". Unlike
    // ShortenTextToWidth, this function keeps blanks and punctuation before the ellipsis.
    if (Text.isEmpty())
        return Text;
    bool fits = false;
    const QString t = FitBeforeEllipsis(Metrics, Text, MaxWidth, fits);
    return fits ? t : t + kEllipsis;
}

int TextWidthInDC(const QFontMetrics &DC, const QString &Text) { return DC.horizontalAdvance(Text); }

// Puts Item first. An entry that differs only in case counts as the same one and is removed, so
// the newest spelling replaces it.
void AddToRecentList(QStringList &List, const QString &Item, int MaxCount, bool MoveToTop)
{
    // The list compares without case, like a default string list.
    int found = -1;
    for (int i = 0; i < List.size(); ++i)
        if (SameText(List.at(i), Item)) {
            found = i;
            break;
        }
    if (found >= 0) {
        // An entry already present leaves the list as it was, even when it is longer than
        // MaxCount.
        if (!MoveToTop)
            return;
        List.removeAt(found);
    }
    List.insert(0, Item);
    // A MaxCount of 0 or less empties the list, the new Item included. The isEmpty test ends the
    // loop for a negative MaxCount, which a size of 0 still exceeds.
    while (!List.isEmpty() && List.size() > MaxCount)
        List.removeLast();
}
