#pragma once
// General routines used all over the program: text search and cutting,
// trimming by character sets, splitting, conversions with defaults, small
// integer helpers, registry strings, the program's version, date and age
// texts, shortening a text to a width, recent-item lists and the hourglass.
//
// Conventions: case-insensitive means ASCII upper-casing of both texts (only
// a-z change); trimming removes every character with a code of 32 or less;
// positions are 1-based.

#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/RegistryStore.h"
#include <QColor>
#include <QRect>
#include <QString>
#include <QStringList>

class QFontMetrics;
struct QMetaObject;
class QObject;

// A one-entry cache of the last ID-to-name look-up.
struct IntegerStringRecord {
    int ID = 0;
    QString Name;
};

// Character sets for the trimming routines: a set is the text of its characters.
extern const QString LineBreakChars;     // CR, LF
extern const QString BlankDotChars;      // blank, "."
extern const QString BlankCommaDotChars; // blank, ",", "."

// ---- Text search and cutting ------------------------------------------------

// The part of S before / after the first case-insensitive occurrence of Sub;
// when Sub does not occur: S, or empty when EmptyIfMissing.
QString TextBefore(const QString &S, const QString &Sub, bool EmptyIfMissing);
QString TextAfter(const QString &S, const QString &Sub, bool EmptyIfMissing);
// Before := the text before Sub (S when missing); After := the text after Sub
// (empty when missing).
void SplitAtText(const QString &S, const QString &Sub, QString &Before, QString &After);

// First N characters; empty for N = 0, S for N < 0.
QString LeftChars(const QString &S, int N);
// S without its first N characters; S for N <= 0.
QString SkipChars(const QString &S, int N);
// S without its first / last N characters; empty when N >= length.
QString DropFirstChars(const QString &S, int N);
QString DropLastChars(const QString &S, int N);

// S when it fits in Max characters; otherwise the first Max characters, or
// with Ellipsis the first Max - 3 + "...". A Max too small to hold "..." gives
// the first Max characters (never longer than Max, never longer than S).
QString TruncateText(const QString &S, int Max, bool Ellipsis);
// S when shorter than Max; otherwise the first Max - 3 characters without
// trailing blanks and dots + "..." (a text of exactly Max characters is
// shortened too). Max below 3 gives the first Max characters.
QString TruncateWithEllipsis(const QString &S, int Max);

// Sub occurs in S, ignoring case.
bool IsSubText(const QString &Sub, const QString &S);
// Removes Sub (case-sensitive) until none is left, including occurrences that
// a removal creates.
QString RemoveAllExact(const QString &S, const QString &Sub);
// Removes every occurrence of Sub, ignoring case, in one left-to-right pass.
QString RemoveText(const QString &S, const QString &Sub);
// Replaces every occurrence of Old by New in one left-to-right pass.
QString ReplaceAll(const QString &S, const QString &Old, const QString &New, bool CaseSensitive);
QString ReplaceChar(const QString &S, QChar Old, QChar New);
// Every CR LF pair replaced by New.
QString ReplaceLineBreaks(const QString &S, const QString &New);
// Every Ch (ignoring case) replaced by CR LF.
QString CharToLineBreak(const QString &S, QChar Ch);
// A + Sep + B when both are non-empty, otherwise A + B.
QString JoinWithSeparator(const QString &A, const QString &Sep, const QString &B);
QString DefaultIfBlank(const QString &S, const QString &Default);
QString TextIf(bool Condition, const QString &S);
QString IfThenStr(bool Condition, const QString &A, const QString &B);
// Plain emptiness tests; no trimming.
bool IsBlank(const QString &S);
bool NotBlank(const QString &S);
bool HasText(const QString &S);
// Upper-cases the first character and every character after a blank or "-";
// lower-cases all others.
QString CapitalizeWords(const QString &S);

// ---- Trimming by character set ----------------------------------------------

QString TrimCharsEx(const QString &S, const QString &Set, bool FromStart, bool FromEnd);
QString TrimChars(const QString &S, const QString &Set);
QString TrimCharsLeft(const QString &S, const QString &Set);
QString TrimCharsRight(const QString &S, const QString &Set);
bool ContainsAnyChar(const QString &S, const QString &Set);
// Blanks and control characters (line breaks included) off both ends, for
// either value of AlsoLineBreaks.
QString TrimText(const QString &S, bool AlsoLineBreaks = true);
QString TrimLineBreaksRight(const QString &S);

// ---- Splitting and joining --------------------------------------------------

// Fills List with the items of Text separated by the Delimiter character.
// QuoteAware: an item that starts with a double quote runs to a double quote
// followed by a delimiter (or the end) and loses its enclosing quotes. A run
// of double quotes inside an item becomes one. Empty items are dropped unless
// KeepEmpty.
void SplitDelimitedText(QStringList &List, const QString &Text, QChar Delimiter, bool TrimItems, bool QuoteAware,
                        bool KeepEmpty);
// Fills List with the trimmed items of Text separated by Separator (any
// length). StripQuotes removes one leading and one trailing double quote per
// item. A separator at the end of Text closes the last item.
void SplitByString(QStringList &List, const QString &Text, const QString &Separator, bool StripQuotes,
                   bool KeepEmpty);
// The items of a comma text, one per line (CR LF after each).
QString CommaTextToLines(const QString &Text);
// The lines of a multi-line text as a comma text. The comma-text form: items
// joined by ","; an item with a blank, comma, double quote or control
// character in double quotes (inner quotes doubled); when reading, a blank
// outside quotes also separates items.
QString LinesToCommaText(const QString &Text);

// ---- Conversions ------------------------------------------------------------

QString BooleanToString(bool B);
QString BooleanToStr(bool B);
// "TRUE", "YES" (any case) and "-1" are true; "FALSE", "NO" (any case) and "0"
// are false; anything else gives Default.
bool StringToBooleanDef(const QString &S, bool Default);
bool StrToBooleanDef(const QString &S, bool Default);
// As above; anything else raises EKFunctionError "Not a boolean string".
bool StringToBoolean(const QString &S);
// The date read with the short date format; Default when it does not convert.
SerialDateTime StringToDateDef(const QString &S, SerialDateTime Default);

// Colours are 32-bit values 0x00BBGGRR; system colours are 0xFF000000 + the
// system colour index.
constexpr int clBlack = 0x000000;
constexpr int clMaroon = 0x000080;
constexpr int clGreen = 0x008000;
constexpr int clOlive = 0x008080;
constexpr int clNavy = 0x800000;
constexpr int clPurple = 0x800080;
constexpr int clTeal = 0x808000;
constexpr int clGray = 0x808080;
constexpr int clSilver = 0xC0C0C0;
constexpr int clRed = 0x0000FF;
constexpr int clLime = 0x00FF00;
constexpr int clYellow = 0x00FFFF;
constexpr int clBlue = 0xFF0000;
constexpr int clFuchsia = 0xFF00FF;
constexpr int clAqua = 0xFFFF00;
constexpr int clWhite = 0xFFFFFF;
constexpr int clNone = 0x1FFFFFFF;
constexpr int clDefault = 0x20000000;
constexpr int clSystemColor = int(0xFF000000u);
constexpr int clWindow = clSystemColor | 5;
constexpr int clWindowText = clSystemColor | 8;
constexpr int clHighlight = clSystemColor | 13;
constexpr int clHighlightText = clSystemColor | 14;
constexpr int clBtnFace = clSystemColor | 15;
constexpr int clBtnText = clSystemColor | 18;
constexpr int clGrayText = clSystemColor | 17;
constexpr int clInfoText = clSystemColor | 23;
constexpr int clInfoBk = clSystemColor | 24;

// A colour name ("clRed", any case) or a decimal or "$"-hexadecimal number;
// Default when the text does not convert.
int StringToColorDef(const QString &S, int Default);
// The QColor of a colour value; system colours come from the application
// palette; clNone and clDefault give an invalid QColor.
QColor ColorToQColor(int Color);

// ---- Numbers ----------------------------------------------------------------

int Max(int A, int B);
int Larger(int A, int B);
int Min(int A, int B);
int Smaller(int A, int B);
// High when Value > High, else Low when Value < Low, else Value.
int Clamp(int Value, int Low, int High);
// Value * Percent / 100, halves to the even neighbour.
int PercentOf(int Value, int Percent);
// Part / Total * 100, halves to the even neighbour; 0 when Total is 0.
int Percentage(int Part, int Total);
// The integer part of X, plus 1 when X has a fractional part.
int RoundUp(double X);
// Pixels / 96 * the primary screen's logical DPI, truncated (96 without a screen).
int ScaleForDpi(int Pixels);
int IfThenInt(bool Condition, int A, int B);
// Width and height of a rectangle (Right - Left with an exclusive right edge).
int RectWidth(const QRect &R);
int RectHeight(const QRect &R);
// N with the regional thousands separator, no decimals.
QString FormatThousands(qint64 N);
// N as FormatThousands writes it and the noun for it: One after 1, Many
// after any other number ("1 recipient", "2 recipients", "0 recipients").
QString CountOf(qint64 N, const QString &One, const QString &Many);
// Value with exactly Decimals decimals and the regional decimal separator.
// StripZeros removes trailing zeros and then a final "." when the text holds
// a "." (so nothing is stripped with another decimal separator).
QString FormatFloatDecimals(double Value, int Decimals, bool StripZeros);

// ---- Registry (string values) -----------------------------------------------

// Opens Key (creating it when missing) and writes Value; an empty Value
// deletes the value. Raises EError with RegistrySaveError when the store
// cannot be written.
void WriteRegistryString(RegRoot RootKey, const QString &Key, const QString &Name, const QString &Value);
// "Error encountered saving the settings file " and the file of RootKey's
// values: the text of a value that did not reach the file.
QString RegistrySaveError(RegRoot RootKey);
// The string value, or empty when the key or value does not exist. Never
// creates the key.
QString ReadRegistryString(RegRoot RootKey, const QString &Key, const QString &Name);
// The same under HKEY_CURRENT_USER\SOFTWARE\Orvelt\<Product>\<SubKey>.
void WriteAppRegistryString(const QString &Product, const QString &SubKey, const QString &Name,
                            const QString &Value);
QString ReadAppRegistryString(const QString &Product, const QString &SubKey, const QString &Name);

// ---- Program and system information ----------------------------------------

// "major.minor.release.build" of a file's version; empty without one.
QString GetFileVersionText(const QString &FileName);
QString GetAppVersionText();
// Major, minor and release written one after another and read as an integer
// (3.2.15 gives 3215); -1 when that is no number or there is no version.
int GetFileBuildNumber(const QString &FileName);
// As GetFileBuildNumber; the program file when FileName is empty.
int GetBuildNumber(const QString &FileName = QString());
int GetShortBuildNumber(const QString &FileName = QString());
// The product version text; "?.?" without one.
QString GetProductVersion(const QString &FileName);
QString GetAppProductVersion();
QString GetWindowsVersionName();
// The program's folder, ending with a path separator.
QString GetProgramFolder();

// ---- Date and time texts ----------------------------------------------------

// Style: 1 short date, 2 short date + Separator + time, 3 long date, 4 long
// date + Separator + time, 5 "yyyy-mm-dd", 6 "yyyy-mm-dd" + Separator +
// "hh-nn[-ss]", 10 time, 11 day name, 12 day, 13 month name, 14 month, 15 year;
// other styles give an empty text. LongTime picks the long time format.
// FileNameMode 1 turns ":", "\" and "/" into "-", 2 removes them (both also
// drop "AMPM" from the time format).
QString DateTimeToStyledText(SerialDateTime DateTime, int Style, const QString &Separator, bool LongTime,
                             int FileNameMode);
// "5 days ago" and the like; Span is the event's date-time minus now in days.
// Empty for the future.
QString TimeAgoText(double Span);

// ---- User-interface helpers -------------------------------------------------

// The object's class; nullptr for nullptr.
const QMetaObject *SafeClassType(const QObject *Obj);
// Shortens Text to MaxWidth pixels with "..." (trailing blanks, commas and dots
// removed before it).
QString ShortenTextToWidth(const QFontMetrics &Canvas, const QString &Text, int MaxWidth);
// The same without the trimming; the text unchanged when empty.
QString ShortenTextToMetrics(const QFontMetrics &Metrics, const QString &Text, int MaxWidth);
int TextWidthInDC(const QFontMetrics &DC, const QString &Text);
// Puts Item at the top of List, keeping at most MaxCount items. An item already
// in the list (compared without case) moves to the top when MoveToTop, else the
// list is left alone.
void AddToRecentList(QStringList &List, const QString &Item, int MaxCount, bool MoveToTop);
