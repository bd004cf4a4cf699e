/*
 * Helper routines for the HTML editor: case conversion and counted text comparison, search and
 * replace, Windows-1252 round trips, colour texts, file URLs and block-format names. They hold no
 * state, so they can be called in any order, but several build on each other. The position and
 * replace functions search upper-cased copies and apply the offsets found to the original, which
 * works only because case conversion goes unit by unit and keeps the length. Relative URLs are
 * made by turning both addresses into slash-separated paths, comparing their folders and, on
 * request, passing the result through the path-to-URL step.
 */
#include "htmledit/HtmlEditRoutines.h"
#include "platform/Errors.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include <QColor>
#include <QRegularExpression>
#include <QUrl>

const QString EditorBusyText = QStringLiteral("BUSY");
const QString EditorErrorText = QStringLiteral("ERROR");

// Only the busy text counts here; a zero-length text and the error text both give false.
bool IsEmptyEditorText(const QString &text) { return text == EditorBusyText; }

// ---- Wide-text routines -----------------------------------------------------

QChar WideUpperChar(QChar c) { return c.toUpper(); }
QChar WideLowerChar(QChar c) { return c.toLower(); }

// Converts each unit on its own, so nothing grows or moves in the buffer. A count of zero or less
// changes nothing but is still returned as given.
int WideUpperBuff(QChar *buffer, int count)
{
    for (int i = 0; i < count; ++i)
        buffer[i] = buffer[i].toUpper();
    return count;
}

int WideLowerBuff(QChar *buffer, int count)
{
    for (int i = 0; i < count; ++i)
        buffer[i] = buffer[i].toLower();
    return count;
}

QString WideUpperCase(const QString &text)
{
    QString r = text;
    // Calling data() detaches the copy from the caller's text, so the in-place conversion cannot
    // alter the original.
    WideUpperBuff(r.data(), int(r.size()));
    return r;
}

QString WideLowerCase(const QString &text)
{
    QString r = text;
    WideLowerBuff(r.data(), int(r.size()));
    return r;
}

// A null address gives an empty text whatever the count. Only -1 asks for a scan up to the
// terminator; other negative counts are raised to zero and give an empty text.
QString WideCopyCounted(const QChar *address, int count)
{
    if (!address)
        return QString();
    if (count == -1) {
        int n = 0;
        while (address[n].unicode() != 0)
            ++n;
        count = n;
    }
    return QString(address, qMax(0, count));
}

int WideCompareString(unsigned, unsigned flags, const QChar *text1, int count1, const QChar *text2, int count2)
{
    QString a = WideCopyCounted(text1, count1);
    QString b = WideCopyCounted(text2, count2);
    // Case is folded on the two local copies; without the flag they are compared unit by unit as
    // they stand.
    if (flags & NORM_IGNORECASE) {
        a = a.toCaseFolded();
        b = b.toCaseFolded();
    }
    const int c = a.compare(b, Qt::CaseSensitive);
    // Maps the sign of the comparison to 1, 2 or 3, so a caller can subtract 2 and get -1, 0 or 1.
    return c < 0 ? 1 : (c == 0 ? 2 : 3);
}

// Passes real lengths instead of -1, so a zero character inside a text takes part in the
// comparison instead of ending it.
int WideCompareText(const QString &a, const QString &b)
{
    return WideCompareString(0, NORM_IGNORECASE, a.constData(), int(a.size()), b.constData(), int(b.size())) - 2;
}

bool WideSameText(const QString &a, const QString &b) { return WideCompareText(a, b) == 0; }

int WidePosEx(const QString &part, const QString &text, int start)
{
    if (part.isEmpty())
        return 0;
    if (start < 2)
        start = 1;
    if (start > text.size())
        return 0;
    // Converts between 1-based and 0-based positions. Looking for "b" in "abcb" from 3 searches
    // from index 2, finds index 3 and returns 4; a miss gives -1 + 1 = 0.
    return int(text.indexOf(part, start - 1, Qt::CaseSensitive)) + 1;
}

int WidePosText(const QString &part, const QString &text)
{
    return WidePosEx(WideUpperCase(part), WideUpperCase(text), 1);
}

int WidePosExText(const QString &part, const QString &text, int start)
{
    return WidePosEx(WideUpperCase(part), WideUpperCase(text), start);
}

// Matches are located in the search copy, while the kept stretches are taken from the original at
// the same offsets, so their case survives. Inserted text is not searched again: replacing every
// "a" in "banana" by "aa" ends with "baanaanaa".
QString WideReplace(const QString &text, const QString &oldPart, const QString &newPart, bool ignoreCase, bool all)
{
    // An empty pattern would match at the current position without moving on, and the loop below
    // would never end.
    if (oldPart.isEmpty())
        return text;
    const QString pattern = ignoreCase ? WideUpperCase(oldPart) : oldPart;
    const QString search = ignoreCase ? WideUpperCase(text) : text;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype p = search.indexOf(pattern, from, Qt::CaseSensitive);
        if (p < 0)
            break;
        result += QStringView(text).mid(from, p - from);
        result += newPart;
        from = p + pattern.size();
        if (!all)
            break;
    }
    result += QStringView(text).mid(from);
    return result;
}

QString RemoveComments(const QString &text)
{
    QString s = text;
    for (;;) {
        const qsizetype open = s.indexOf(QLatin1String("<!--"));
        if (open < 0)
            break;
        const qsizetype close = s.indexOf(QLatin1String("-->"));
        if (close < 0 || close < open)
            break;
        // Cuts from the opening mark through the three characters of the closing one, and then the
        // search begins again. With the opening at 1 and the closing at 6, 6 + 3 - 1 = 8
        // characters go.
        s.remove(open, close + 3 - open);
    }
    return s;
}

// ---- Characters in the system code page -------------------------------------

QChar AnsiCharToWide(char c)
{
    const QString s = FromWin1252(QByteArray(1, c));
    return s.isEmpty() ? QChar() : s.at(0);
}

char WideCharToAnsi(QChar c)
{
    const QByteArray b = ToWin1252(QString(c));
    return b.isEmpty() ? '\0' : b.at(0);
}

// Judged by a round trip: a character that the 8-bit form can't hold does not come back as itself.
bool IsAnsiRepresentable(QChar c) { return FromWin1252(ToWin1252(QString(c))) == QString(c); }

bool IsAnsiRepresentableText(const QString &text, QByteArray &ansi)
{
    ansi = ToWin1252(text);
    return FromWin1252(ansi) == text;
}

int GetLocaleCodePage(unsigned) { return 1252; }

// ---- Engine version ---------------------------------------------------------

double GetEngineVersion(const QString &userAgent)
{
    const qsizetype p = userAgent.indexOf(QLatin1String("MSIE "));
    if (p < 0)
        return 0;
    // Skips the five characters of "MSIE ". From "MSIE 7.0; Windows" the part "7.0" is read;
    // without a semicolon after it the answer is 0.
    const qsizetype start = p + 5;
    const qsizetype end = userAgent.indexOf(QLatin1Char(';'), start);
    if (end < 0)
        return 0;
    bool ok = false;
    const double v = userAgent.mid(start, end - start).toDouble(&ok);
    return ok ? v : 0;
}

// ---- Colours ----------------------------------------------------------------

namespace {
// Delphi's StrToInt("$" + part): one or more hexadecimal digits.
int HexPart(const QString &part, const QString &whole)
{
    bool ok = false;
    const int v = part.isEmpty() ? 0 : part.toInt(&ok, 16);
    // The flag stays false for an empty part, so a colour text that is too short raises the error.
    // Signs need their own test because toInt would accept them.
    if (!ok || part.startsWith(QLatin1Char('-')) || part.startsWith(QLatin1Char('+')))
        throw EConvertError(QStringLiteral("'%1' is not a valid colour value").arg(whole));
    return v;
}
}

// The first character is skipped without being looked at, and each following pair is one channel.
// "#FF8000" gives 255 + 128 * 256 + 0 = 33023.
int HtmlColorToColor(const QString &text)
{
    if (text.isEmpty())
        return clNone;
    const int r = HexPart(text.mid(1, 2), text);
    const int g = HexPart(text.mid(3, 2), text);
    const int b = HexPart(text.mid(5, 2), text);
    return r + g * 256 + b * 65536;
}

QString ColorToHtmlColor(int color)
{
    int r, g, b;
    const QColor q = ColorToQColor(color);
    if (q.isValid()) {
        r = q.red();
        g = q.green();
        b = q.blue();
    } else {
        // Without a valid QColor the channels are taken from the number's low three bytes, red
        // lowest, the reverse of HtmlColorToColor.
        r = color & 0xFF;
        g = (color >> 8) & 0xFF;
        b = (color >> 16) & 0xFF;
    }
    // Each channel is padded to two digits, so 33023 becomes "#FF8000" and a zero channel still
    // takes up its two places.
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

int EngineColorToColor(const QString &text)
{
    const QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#'))) {
        // A malformed "#" text is an ordinary answer here, so the exception is turned into clNone
        // and does not reach the caller.
        try {
            return HtmlColorToColor(t);
        } catch (const EConvertError &) {
            return clNone;
        }
    }
    static const QRegularExpression rgb(
        QStringLiteral("^rgb\\(\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*,\\s*(\\d{1,3})\\s*\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = rgb.match(t);
    if (m.hasMatch()) {
        const int r = m.captured(1).toInt(), g = m.captured(2).toInt(), b = m.captured(3).toInt();
        // The pattern admits up to three digits, which lets 256 to 999 through, so the range is
        // checked here.
        if (r > 255 || g > 255 || b > 255)
            return clNone;
        return r + g * 256 + b * 65536;
    }
    bool ok = false;
    // What remains is tried as a decimal colour number and returned unchanged; negative numbers
    // and other texts give clNone.
    const int v = t.toInt(&ok);
    return ok && v >= 0 ? v : clNone;
}

// ---- URLs and paths ---------------------------------------------------------

QString UrlToFilePath(const QString &url, bool backslashes)
{
    if (url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl u(url);
        if (u.isValid() && u.isLocalFile()) {
            QString path = u.toLocalFile();
            // Both separators are first brought to one kind, so a path that mixes them leaves with
            // a single kind in either mode.
            path.replace(QLatin1Char('/'), QLatin1Char('\\'));
            if (!backslashes)
                path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            return path;
        }
    }
    // The longer prefix has to be tested first; otherwise the shorter test would match and leave
    // "blank" in front of the rest.
    if (url.startsWith(QLatin1String("about:blank")))
        return url.mid(11);
    if (url.startsWith(QLatin1String("about:")))
        return url.mid(6);
    return url;
}

QString FilePathToUrl(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString result = path;
    // Only a path with exactly one leading slash is encoded as a URL. Relative texts and network
    // paths stay as they came, including their backslashes, because the result starts from the
    // original.
    if (p.startsWith(QLatin1Char('/')) && !p.startsWith(QLatin1String("//")))
        result = QString::fromLatin1(QUrl::fromLocalFile(p).toEncoded());
    if (result.startsWith(QLatin1String("file:")) && !result.startsWith(QLatin1String("file://")))
        result = QStringLiteral("file://") + result.mid(5);
    return result;
}

namespace {
// The path of Dest relative to the folder BaseFolder (both with "/").
QString RelativePath(const QString &baseFolder, const QString &dest)
{
    if (!baseFolder.startsWith(QLatin1Char('/')) || !dest.startsWith(QLatin1Char('/')))
        return dest;
    QStringList base = baseFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QStringList target = dest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The file name is taken off before folders are compared, so it can't be mistaken for a common
    // folder. From "/a/b/" to "/a/c/d.gif" one folder is shared, giving "../c/d.gif".
    const QString fileName = dest.endsWith(QLatin1Char('/')) ? QString() : target.takeLast();
    int common = 0;
    while (common < base.size() && common < target.size() && base.at(common) == target.at(common))
        ++common;
    QStringList parts;
    for (int i = common; i < base.size(); ++i)
        parts << QStringLiteral("..");
    for (int i = common; i < target.size(); ++i)
        parts << target.at(i);
    // For a folder the name is empty, and joining it leaves the trailing slash in place.
    parts << fileName;
    return parts.join(QLatin1Char('/'));
}
}

QString MakeRelativeUrl(const QString &url, const QString &base, bool asUrl, bool keepBackslashes)
{
    const QString path = UrlToFilePath(url, false);
    const QString basePath = UrlToFilePath(base, false);
    // Keeps the base up to and including its last slash. Without a slash the folder is empty, and
    // RelativePath then returns the path unchanged.
    const QString baseFolder = basePath.left(basePath.lastIndexOf(QLatin1Char('/')) + 1);
    QString rel = RelativePath(baseFolder, path);
    // The URL form takes precedence; the backslash choice matters only for plain paths.
    if (asUrl)
        return FilePathToUrl(rel);
    if (keepBackslashes)
        return rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return rel;
}

bool IsLocalUrl(const QString &url)
{
    const QString t = url.trimmed();
    // Network paths have no scheme and would otherwise fall through to the final answer, which is
    // true.
    if (t.startsWith(QLatin1String("//")) || t.startsWith(QLatin1String("\\\\")))
        return false;
    const QUrl u(t);
    const QString scheme = u.scheme().toLower();
    static const QStringList network = {QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp"),
                                        QStringLiteral("ws"), QStringLiteral("wss")};
    if (network.contains(scheme))
        return false;
    if (scheme == QLatin1String("file")) {
        const QString host = u.host().toLower();
        return host.isEmpty() || host == QLatin1String("localhost");
    }
    // Everything else counts as local, including relative addresses, fragments and schemes such as
    // mailto.
    return true;
}

// ---- Block formats ----------------------------------------------------------

QStringList BlockFormatNames()
{
    // The names BlockFormatNameOfTag returns are spelled as in this list, so renaming one means
    // changing both. "Paragraph" is in the list only; the "p" tag maps to "Normal".
    return {QStringLiteral("Normal"),         QStringLiteral("Formatted"),      QStringLiteral("Address"),
            QStringLiteral("Heading 1"),      QStringLiteral("Heading 2"),      QStringLiteral("Heading 3"),
            QStringLiteral("Heading 4"),      QStringLiteral("Heading 5"),      QStringLiteral("Heading 6"),
            QStringLiteral("Numbered List"),  QStringLiteral("Bulleted List"),  QStringLiteral("Directory List"),
            QStringLiteral("Menu List"),      QStringLiteral("Definition Term"), QStringLiteral("Definition"),
            QStringLiteral("Paragraph")};
}

QString BlockFormatNameOfTag(const QString &tag)
{
    const QString t = tag.toLower();
    if (t.isEmpty() || t == QLatin1String("p") || t == QLatin1String("div"))
        return QStringLiteral("Normal");
    if (t == QLatin1String("pre"))
        return QStringLiteral("Formatted");
    if (t == QLatin1String("address"))
        return QStringLiteral("Address");
    // The length test comes first so that the second character exists. The digit range keeps "hr"
    // out, and "h2" gives "Heading 2".
    if (t.size() == 2 && t.at(0) == QLatin1Char('h') && t.at(1) >= QLatin1Char('1') && t.at(1) <= QLatin1Char('6'))
        return QStringLiteral("Heading ") + t.at(1);
    if (t == QLatin1String("ol"))
        return QStringLiteral("Numbered List");
    if (t == QLatin1String("ul"))
        return QStringLiteral("Bulleted List");
    if (t == QLatin1String("dir"))
        return QStringLiteral("Directory List");
    if (t == QLatin1String("menu"))
        return QStringLiteral("Menu List");
    if (t == QLatin1String("dt"))
        return QStringLiteral("Definition Term");
    if (t == QLatin1String("dd"))
        return QStringLiteral("Definition");
    return QString();
}
