#pragma once
// Plain text, colour and URL routines shared by the HTML editor control, its
// editing commands and its serialiser. No engine and no widgets here.
#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

// The editor's text-returning operations answer this while no document is
// available...
extern const QString EditorBusyText;
// ...and this when the engine fails.
extern const QString EditorErrorText;
// True for the busy answer.
bool IsEmptyEditorText(const QString &text);

// ---- Wide-text routines -----------------------------------------------------
// Case conversion works per UTF-16 unit and never changes a text's length
// (so positions found in an upper-cased copy are valid in the original).

QChar WideUpperChar(QChar c);
// Upper-cases Count characters of Buffer in place; returns Count.
int WideUpperBuff(QChar *buffer, int count);
QString WideUpperCase(const QString &text);
QChar WideLowerChar(QChar c);
int WideLowerBuff(QChar *buffer, int count);
QString WideLowerCase(const QString &text);
// The text at Address up to its terminator (Count -1) or its first Count characters.
QString WideCopyCounted(const QChar *address, int count);

// Comparison flag: ignore case.
constexpr unsigned NORM_IGNORECASE = 1;
// 1 less, 2 equal, 3 greater (the counted texts; a count of -1 means up to the
// terminating zero). The locale argument is kept for the callers' shape; the
// order is ordinal over the case-folded texts when ignoring case.
int WideCompareString(unsigned locale, unsigned flags, const QChar *text1, int count1, const QChar *text2,
                      int count2);
// -1, 0 or 1, ignoring case.
int WideCompareText(const QString &a, const QString &b);
bool WideSameText(const QString &a, const QString &b);
// 1-based position of Part in Text comparing upper-cased copies; 0 when absent.
int WidePosText(const QString &part, const QString &text);
// Position of Part at or after Start (case-sensitive); a start below 2 searches
// from the beginning; 0 for an empty part or when absent.
int WidePosEx(const QString &part, const QString &text, int start);
int WidePosExText(const QString &part, const QString &text, int start);
// The first, or every, occurrence of Old replaced by New, left to right,
// continuing after each replacement.
QString WideReplace(const QString &text, const QString &oldPart, const QString &newPart, bool ignoreCase, bool all);
// Deletes every "<!--" ... "-->" while a closing mark follows an opening one.
QString RemoveComments(const QString &text);

// ---- Characters in the system code page (Windows-1252) ----------------------

QChar AnsiCharToWide(char c);
char WideCharToAnsi(QChar c);
bool IsAnsiRepresentable(QChar c);
// The 8-bit form of Text; true when it converts back to Text unchanged.
bool IsAnsiRepresentableText(const QString &text, QByteArray &ansi);
// The default 8-bit code page of the locale: always the program's Windows-1252.
int GetLocaleCodePage(unsigned locale);

// ---- Engine version ---------------------------------------------------------

// The number between "MSIE " and the next ";" of a user-agent text, 0 when
// there is none or it is not a number.
double GetEngineVersion(const QString &userAgent);

// ---- Colours (TColor values: red + green * 256 + blue * 65536) --------------

// "#RRGGBB" as a colour; clNone for empty text. Raises EConvertError for a
// text that is not of that form.
int HtmlColorToColor(const QString &text);
// "#" and red, green and blue as two upper-case hexadecimal digits each;
// system colours are resolved first.
QString ColorToHtmlColor(int color);
// A colour as the engine reports it for the font colour: "rgb(r, g, b)",
// "#RRGGBB" or a decimal number; clNone for anything else.
int EngineColorToColor(const QString &text);

// ---- URLs and paths ---------------------------------------------------------

// A file: URL as its local path; other texts come back with a leading
// "about:blank" or "about:" removed. Backslashes: "\" as the folder separator.
QString UrlToFilePath(const QString &url, bool backslashes);
// An absolute local path as a file:// URL; other texts unchanged.
QString FilePathToUrl(const QString &path);
// URL's path relative to the folder of Base.
QString MakeRelativeUrl(const QString &url, const QString &base, bool asUrl, bool keepBackslashes);
// False when the address needs the network (http, https, ftp, ws, wss, a
// file on another host, a network path).
bool IsLocalUrl(const QString &url);

// ---- Block formats ----------------------------------------------------------

// The editor's block-format names, in the fixed order the editing commands rely
// on: 0 normal, 1 formatted, 2 address, 3-8 the six headings, then the rest.
QStringList BlockFormatNames();
// The block-format name of the engine's block tag ("p", "h2", "pre", ...);
// empty for a tag without a name.
QString BlockFormatNameOfTag(const QString &tag);
