/*
 * Turns plain text into HTML and HTML back into plain text, and edits whole HTML documents held in
 * one string. Nothing is parsed into a tree: the routines look for tags by text search, and those
 * that work on a body split the document into lines, find a position, change the list and join it
 * with CR LF. The body functions share one position convention, a line index from 0 and a column
 * from 1. CompleteHtmlDocument is the last stage for an outgoing document and runs its steps in a
 * fixed order: title, line wrapping, URL repair, PRE removal, frame, document type. No state is
 * kept between calls except constant tables and compiled patterns.
 */
#include "shared/HtmlText.h"

#include "platform/Text.h"
#include "shared/RegexRoutines.h"

#include <QRegularExpression>
#include <QVector>

// Ends with its own CR LF, so it can be put straight in front of a document.
const QString HtmlDoctypeLine =
    QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n");

namespace {

// The rules sit inside an HTML comment, so that a reader that does not know the STYLE element does
// not show them as text. StyleBlockEnd closes both, and the two must be used as a pair.
const QString StyleBlockStart = QStringLiteral("<style type=\"text/css\">\r\n<!--\r\n");
const QString StyleBlockEnd = QStringLiteral("\r\n-->\r\n</Style>\r\n");

// The whole of What has to lie within the first Count characters; a match that begins inside the
// limit and ends beyond it is not seen. This keeps the checks cheap on long documents and ignores
// the same words further down.
bool StartContains(const QString &s, int count, const QString &what)
{
    return QStringView(s).left(count).contains(what, Qt::CaseInsensitive);
}

QString JoinLines(const QStringList &lines)
{
    return JoinLinesCRLF(lines);
}

// Longest line that goes out unbroken.
constexpr int MaxHtmlLineLength = 950;

// A line may be cut just after one of these, so the character itself stays at the end of the
// earlier piece.
bool IsLineBreakChar(QChar c)
{
    return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.') ||
           c == QLatin1Char('>');
}

// Breaks one long line into pieces of at most MaxHtmlLineLength characters
// where a break character allows it; a piece without one runs on to the
// first break after the limit.
void WrapLine(const QString &line, QStringList &out)
{
    // Works in two passes: the first collects every allowed cut position in rising order, the
    // second picks cuts greedily, taking the last one that still fits. The pieces put together
    // give the line again, with no character lost.
    const int n = line.size();
    // Cut positions (just after a break character outside quoted values).
    QVector<int> cuts;
    bool inTag = false;
    QChar quote;
    for (int i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        // Inside a quoted attribute value nothing counts as a tag end or a cut, so an address or a
        // style in quotes is not torn apart. Only the same kind of quote ends the value.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // Quotes count only inside a tag; an apostrophe in running text must not start a quoted
        // value, or the rest of the line would get no cuts.
        if (inTag && (c == QLatin1Char('"') || c == QLatin1Char('\''))) {
            quote = c;
            continue;
        }
        if (c == QLatin1Char('<'))
            inTag = true;
        else if (c == QLatin1Char('>'))
            inTag = false;
        // A cut after the last character would leave an empty piece at the end, hence the test
        // against n.
        if (IsLineBreakChar(c) && i + 1 < n)
            cuts.append(i + 1);
    }
    int start = 0;
    int k = 0; // first cut not yet used
    // For a line of 2000 characters with cuts at 400, 900 and 1200, the first piece ends at 900,
    // the next at 1200, and the remaining 800 characters fit and are added after the loop.
    while (n - start > MaxHtmlLineLength) {
        while (k < cuts.size() && cuts.at(k) <= start)
            ++k;
        // No cut is left, so the rest goes out as one piece even though it is over the limit.
        if (k >= cuts.size())
            break;
        int cut = cuts.at(k);
        // When even the first free cut lies beyond the limit, it is taken as it is; otherwise the
        // inner loop moves on to the last cut within the limit.
        if (cut - start <= MaxHtmlLineLength) {
            while (k + 1 < cuts.size() && cuts.at(k + 1) - start <= MaxHtmlLineLength)
                ++k;
            cut = cuts.at(k);
        }
        out.append(line.mid(start, cut - start));
        start = cut;
    }
    out.append(line.mid(start));
}

} // namespace

bool LooksLikeHtml(const QString &S)
{
    // The tag is searched without its closing bracket, so one with attributes is found too.
    return StartContains(S, 200, QStringLiteral("<HTML"));
}

bool HasHtmlTitle(const QString &S)
{
    return StartContains(S, 300, QStringLiteral("<TITLE>"));
}

bool HasHtmlBodyTag(const QString &S)
{
    return StartContains(S, 1000, QStringLiteral("<BODY"));
}

bool HasHtmlDoctype(const QString &S)
{
    return StartContains(S, 200, QStringLiteral("<!DOCTYPE"));
}

bool IsHttpUrl(const QString &S)
{
    return S.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           S.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// Each limit belongs to the smaller size, and anything above 24 points gives 7. The way back
// through HtmlFontSizeToPointSize yields the upper limit of the step: 9 points become size 2,
// which reads back as 10.
int PointSizeToHtmlFontSize(int Points)
{
    if (Points <= 8)
        return 1;
    if (Points <= 10)
        return 2;
    if (Points <= 12)
        return 3;
    if (Points <= 14)
        return 4;
    if (Points <= 18)
        return 5;
    if (Points <= 24)
        return 6;
    return 7;
}

// Size 3 and any value outside 1 to 7 give 12 points, the size taken as normal.
int HtmlFontSizeToPointSize(int Size)
{
    switch (Size) {
    case 1: return 8;
    case 2: return 10;
    case 4: return 14;
    case 5: return 18;
    case 6: return 24;
    case 7: return 36;
    default: return 12;
    }
}

// As in HtmlFontSizeToPointSize, size 3 and unknown values share the default, here "small".
QString HtmlFontSizeToCssName(int Size)
{
    switch (Size) {
    case 1: return QStringLiteral("xx-small");
    case 2: return QStringLiteral("x-small");
    case 4: return QStringLiteral("medium");
    case 5: return QStringLiteral("large");
    case 6: return QStringLiteral("x-large");
    case 7: return QStringLiteral("xx-large");
    default: return QStringLiteral("small");
    }
}

QString PointSizeToCssName(int Points)
{
    return HtmlFontSizeToCssName(PointSizeToHtmlFontSize(Points));
}

QString EscapeHtmlText(const QString &S)
{
    QString out;
    out.reserve(S.size());
    for (const QChar c : S) {
        if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (c == QLatin1Char('"'))
            out += QLatin1String("&quot;");
        else
            out += c;
    }
    return out;
}

// With 0 for PointSize or an empty FontFace the matching FONT element is left out; with both
// given, the face encloses the size. Empty text gives an empty result, even with BreakBeforeFirst.
QString TextToHtml(const QString &Text, bool BreakBeforeFirst, const QString &FontFace, int PointSize)
{
    if (Text.isEmpty())
        return QString();
    // Escaping comes before the BR tags are added; the other way round they would be escaped as
    // well and show up as text.
    const QStringList lines = SplitLines(EscapeHtmlText(Text));
    QString result;
    for (int i = 0; i < lines.size(); ++i) {
        if (i > 0 || BreakBeforeFirst)
            result += QLatin1String("<BR>");
        result += lines.at(i);
    }
    if (PointSize > 0)
        result = QStringLiteral("<FONT SIZE=\"%1\">").arg(PointSizeToHtmlFontSize(PointSize)) + result +
                 QLatin1String("</FONT>");
    if (!FontFace.isEmpty())
        result = QStringLiteral("<FONT FACE=\"") + FontFamilyName(FontFace) + QStringLiteral("\">") + result +
                 QLatin1String("</FONT>");
    return result;
}

QString TextToHtmlDocument(const QString &Text, const QString &FontName, int PointSize)
{
    // The font goes into the style block of the document, so TextToHtml gets no face and no size
    // and writes no FONT elements.
    return WrapHtmlDocument(TextToHtml(Text, false, QString(), 0), FontName, PointSize);
}

// Body is inserted as it is and must already be HTML. No document type is written here;
// CompleteHtmlDocument puts it in front.
QString WrapHtmlDocument(const QString &Body, const QString &FontName, int PointSize)
{
    return QStringLiteral("<HTML>\r\n<HEAD>\r\n") + MakeBodyStyleBlock(FontName, PointSize, QString()) +
           QStringLiteral("</HEAD>\r\n<BODY>\r\n") + Body + QStringLiteral("\r\n</BODY>\r\n</HTML>");
}

// Each given property adds one declaration that ends in "; ", so any combination of the three can
// be joined. Color is taken over unchanged and has to be a valid CSS colour.
QString MakeBodyStyleBlock(const QString &FontName, int PointSize, const QString &Color)
{
    QString rule;
    if (!FontName.isEmpty())
        rule += QStringLiteral("font-family: %1; ").arg(CssFontFamily(FontFamilyName(FontName)));
    if (PointSize > 0)
        rule += QStringLiteral("font-size: %1pt; ").arg(PointSize);
    if (!Color.isEmpty())
        rule += QStringLiteral("color: %1; ").arg(Color);
    // With nothing to set there is no block at all, not even the rule for tables.
    if (rule.isEmpty())
        return QString();
    // A table takes the body's size: a document without a document type,
    // as mail is, would give it the reader's own.
    return StyleBlockStart + QStringLiteral("  body { ") + rule + QLatin1Char('}') +
           QStringLiteral("\r\n  table { font-size: inherit; }") + StyleBlockEnd;
}

// Cuts a bracketed suffix such as a font's foundry from the end of the name: "Sans [Foo]" becomes
// "Sans". Brackets elsewhere in the name stay.
QString FontFamilyName(const QString &Name)
{
    static const QRegularExpression foundry(QStringLiteral("\\s*\\[[^\\]]*\\]\\s*$"));
    return QString(Name).remove(foundry).trimmed();
}

QString CssFontFamily(const QString &Family)
{
    // A comma means that Family is already a list of families; quoting it would turn the list into
    // one name.
    if (Family.contains(QLatin1Char(',')))
        return Family;
    // Matches names that CSS accepts without quotes: words parted by single blanks, none starting
    // with a digit. "Courier New" passes, while "3270 Sans" does not and gets quotes.
    static const QRegularExpression identifiers(
        QStringLiteral("^-?[A-Za-z_\\x{80}-\\x{FFFF}][A-Za-z0-9_\\-\\x{80}-\\x{FFFF}]*"
                       "( -?[A-Za-z_\\x{80}-\\x{FFFF}][A-Za-z0-9_\\-\\x{80}-\\x{FFFF}]*)*$"));
    static const QStringList keywords{QStringLiteral("serif"),      QStringLiteral("sans-serif"),
                                      QStringLiteral("monospace"),  QStringLiteral("cursive"),
                                      QStringLiteral("fantasy"),    QStringLiteral("system-ui"),
                                      QStringLiteral("math"),       QStringLiteral("emoji"),
                                      QStringLiteral("fangsong"),   QStringLiteral("ui-serif"),
                                      QStringLiteral("ui-sans-serif"), QStringLiteral("ui-monospace"),
                                      QStringLiteral("ui-rounded"), QStringLiteral("inherit"),
                                      QStringLiteral("initial"),    QStringLiteral("unset"),
                                      QStringLiteral("revert"),     QStringLiteral("default")};
    // The whole name is compared with the keywords, so "serif" is quoted and then means a family
    // of that name, while "Serif Pro" stays unquoted.
    if (identifiers.match(Family).hasMatch() && !keywords.contains(Family, Qt::CaseInsensitive))
        return Family;
    QString quoted = Family;
    // Backslashes are doubled first; done second, this would also double those put in front of the
    // quotes.
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString MakeHtmlImageTag(const QString &Source, const QString &AltText)
{
    // A file's path and its text are plain text: escaped, a quote or an
    // ampersand in them stays in its attribute.
    return QStringLiteral("<IMG alt=\"") + AltText.toHtmlEscaped() + QStringLiteral("\" src=\"") +
           Source.toHtmlEscaped() + QStringLiteral("\" align=baseline border=0>");
}

// Text and Address go in as they are, so both must already be fit for HTML. Without an address the
// text comes back with no link around it.
QString MakeHtmlLink(const QString &Text, const QString &Address, bool IsMail)
{
    if (Address.isEmpty())
        return Text;
    return QStringLiteral("<A HREF=\"") + (IsMail ? QStringLiteral("MAILTO:") : QString()) + Address +
           QStringLiteral("\">") + Text + QStringLiteral("</A>");
}

QString RemoveHttpPrefix(const QString &S)
{
    QString out = S;
    out.remove(QLatin1String("https://"), Qt::CaseInsensitive);
    out.remove(QLatin1String("http://"), Qt::CaseInsensitive);
    return out;
}

// The test for "HTTP" also covers "https", so an address with either prefix is left alone, and an
// empty one stays empty.
QString AddHttpPrefix(const QString &S)
{
    if (S.isEmpty() || S.startsWith(QLatin1String("HTTP"), Qt::CaseInsensitive))
        return S;
    return QStringLiteral("http://") + S;
}

QString HtmlBodyToText(const QString &Html)
{
    // The body is cut out first, because HtmlToText removes tags but keeps what stands between
    // them, so a title or style rules from the head would end up in the text.
    return HtmlToText(ExtractHtmlBody(Html));
}

namespace {
// The end of the element whose start tag ends just before From: the position
// after its end tag, or the end of Html when it is never closed.
int AfterEndTag(const QString &Html, int From, const QString &Name)
{
    // Searched without the closing bracket, so an end tag with a blank before it is found too.
    const QString endTag = QStringLiteral("</") + Name;
    const int end = Html.indexOf(endTag, From, Qt::CaseInsensitive);
    if (end < 0)
        return Html.size();
    const int close = Html.indexOf(QLatin1Char('>'), end);
    return close < 0 ? Html.size() : close + 1;
}

// The tag's name in lower case ("p", "/p", "br", "!--"), read from just after "<".
QString TagName(const QString &Html, int From)
{
    QString name;
    for (int i = From; i < Html.size() && name.size() < 16; ++i) {
        const QChar c = Html.at(i);
        // Stops right after the comment opener, so that text following it without a blank does not
        // become part of the name and the caller can compare with "!--".
        if (name == QLatin1String("!--"))
            break;
        if (c.isLetterOrNumber() || (name.isEmpty() && (c == QLatin1Char('/') || c == QLatin1Char('!'))) ||
            c == QLatin1Char('-'))
            name += c.toLower();
        else
            break;
    }
    return name;
}

// The slash of an end tag is dropped before the lookup, so the start and the end of a block are
// treated alike.
bool StartsLine(const QString &Name)
{
    static const QStringList names{QStringLiteral("br"),  QStringLiteral("p"),  QStringLiteral("div"),
                                   QStringLiteral("tr"),  QStringLiteral("li"), QStringLiteral("h1"),
                                   QStringLiteral("h2"),  QStringLiteral("h3"), QStringLiteral("h4"),
                                   QStringLiteral("h5"),  QStringLiteral("h6"), QStringLiteral("hr"),
                                   QStringLiteral("table"), QStringLiteral("blockquote"), QStringLiteral("pre"),
                                   QStringLiteral("ul"),  QStringLiteral("ol")};
    const QString bare = Name.startsWith(QLatin1Char('/')) ? Name.mid(1) : Name;
    return names.contains(bare);
}
} // namespace

// Source line breaks count as mere white space in HTML and become blanks; Break marks the real
// line ends until step 3 splits there. Two paragraphs "a" and "b" give two lines with no empty one
// between them, while two BR tags between "a" and "b" leave one empty line.
QString HtmlVisibleText(const QString &Html)
{
    // 1. Markup out, with a line break where a block starts or ends.
    static const QChar Break(0x2028);
    QString text;
    text.reserve(Html.size());
    int i = 0;
    const int n = Html.size();
    bool lineHasText = false;   // since the last line break
    while (i < n) {
        const QChar c = Html.at(i);
        if (c != QLatin1Char('<')) {
            const bool space = c == QLatin1Char(' ') || c == QLatin1Char('\r') || c == QLatin1Char('\n') ||
                               c == QLatin1Char('\t');
            text += space ? QLatin1Char(' ') : c;
            lineHasText = lineHasText || !space;
            ++i;
            continue;
        }
        const QString name = TagName(Html, i + 1);
        if (name.isEmpty()) {
            // A "<" that opens no tag is text.
            text += c;
            ++i;
            continue;
        }
        if (name == QLatin1String("!--")) {
            // A comment may hold ">" characters, so its own end mark is searched instead of the
            // next bracket. One that is never closed takes the rest of the document.
            const int end = Html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        int close = Html.indexOf(QLatin1Char('>'), i);
        // An unclosed tag ends the scan; the text gathered so far still goes through steps 2 and
        // 3.
        if (close < 0)
            break;
        ++close;
        if (name == QLatin1String("head") || name == QLatin1String("style") || name == QLatin1String("script") ||
            name == QLatin1String("title"))
            close = AfterEndTag(Html, close, name);
        else if (StartsLine(name)) {
            // A block's edges make one line break; only "<br>" makes empty lines.
            if (lineHasText || name == QLatin1String("br") || text.isEmpty()) {
                // At the end of one block and the start of the next, the first tag adds the break
                // and clears lineHasText, so the second adds none. A break at the very start does
                // no harm, as step 3 drops leading empty lines.
                text += Break;
                lineHasText = false;
            }
        }
        else if (name == QLatin1String("td") || name == QLatin1String("th"))
            text += QLatin1Char(' ');   // cells side by side; other inline tags join their words
        i = close;
    }
    // 2. Entities, as HtmlToText decodes them; "<" and ">" come back as text.
    text.replace(QLatin1Char('<'), QLatin1String("&lt;")).replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // Has to run after the markup is gone: a decoded "<" would otherwise be taken for the start of
    // a tag.
    text = HtmlToText(text);
    // 3. White space and lines.
    QStringList lines;
    // Starting as true drops empty lines at the top; later it reduces a run of empty lines to one.
    bool lastEmpty = true;
    for (const QString &raw : text.split(Break)) {
        const QString line = raw.simplified();
        if (line.isEmpty() && lastEmpty)
            continue;
        lines << line;
        lastEmpty = line.isEmpty();
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.join(QStringLiteral("\r\n"));
}

QString GetHtmlTitle(const QString &Html)
{
    const int p = Html.indexOf(QLatin1String("<TITLE>"), 0, Qt::CaseInsensitive);
    if (p < 0)
        return QString();
    // 7 is the length of the opening tag. The title runs to the next "<", or to the end of the
    // text when there is none, and its entities stay undecoded.
    const int from = p + 7;
    const int end = Html.indexOf(QLatin1Char('<'), from);
    return end < 0 ? Html.mid(from) : Html.mid(from, end - from);
}

// ---- Body handling ---------------------------------------------------------

HtmlTextPos FindHtmlBodyStart(const QStringList &Lines)
{
    // The first pass passes over a line where a comment opens before the tag; the second accepts
    // such a line, so a document whose only BODY tag stands there still gets a position.
    const QLatin1String body("<BODY");
    for (int pass = 0; pass < 2; ++pass) {
        for (int l = 0; l < Lines.size(); ++l) {
            const QString &line = Lines.at(l);
            const int p = line.indexOf(body, 0, Qt::CaseInsensitive);
            if (p < 0)
                continue;
            if (pass == 0) {
                const int comment = line.indexOf(QLatin1String("<!--"));
                if (comment >= 0 && comment < p)
                    continue; // a BODY tag inside a comment
            }
            const int gt = line.indexOf(QLatin1Char('>'), p);
            // The column is that of the character after ">", counted from 1. In a line made of the
            // plain BODY tag and "Hi", the bracket is at index 5, the column is 7, and removing
            // the 6 characters before it leaves "Hi".
            if (gt >= 0)
                return {gt + 2, l};
            // The tag may be spread over several lines, so its closing bracket is looked for in
            // the lines below.
            for (int m = l + 1; m < Lines.size(); ++m) {
                const int g = Lines.at(m).indexOf(QLatin1Char('>'));
                if (g >= 0)
                    return {g + 2, m};
            }
            return {};
        }
    }
    return {};
}

HtmlTextPos FindHtmlBodyEnd(const QStringList &Lines)
{
    // Goes from the bottom up, so the lowest line with an end tag counts. The column is that of
    // its "<", so the text before it is Column - 1 characters long.
    for (int l = Lines.size() - 1; l >= 0; --l) {
        const int p = Lines.at(l).indexOf(QLatin1String("</BODY>"), 0, Qt::CaseInsensitive);
        if (p >= 0)
            return {p + 1, l};
    }
    return {};
}

QString ExtractHtmlBody(const QString &Html)
{
    QStringList lines = SplitLines(Html);
    const HtmlTextPos start = FindHtmlBodyStart(lines);
    // When one of the two tags is not found, that side is left uncut; a fragment without a BODY
    // comes back whole, with its lines joined anew.
    if (start.Found()) {
        lines.erase(lines.begin(), lines.begin() + start.Line);
        if (start.Column > 1)
            lines[0].remove(0, start.Column - 1);
    }
    // Searched after the lines above the body are gone, because End.Line must be an index into the
    // shortened list.
    const HtmlTextPos end = FindHtmlBodyEnd(lines);
    if (end.Found()) {
        lines.erase(lines.begin() + end.Line + 1, lines.end());
        lines[end.Line].truncate(end.Column - 1);
    }
    return JoinLines(lines);
}

namespace {

// Text always gets a line of its own. If the position falls in the middle of a line, that line is
// split in two around it; at either edge the line stays whole and Text goes before or after it.
QString InsertAtBodyPos(const QString &Html, const QString &Text, bool atStart)
{
    if (Text.isEmpty())
        return Html;
    QStringList lines = SplitLines(Html);
    const HtmlTextPos pos = atStart ? FindHtmlBodyStart(lines) : FindHtmlBodyEnd(lines);
    // Without the BODY tag looked for, Text goes to the very start or end of Html.
    if (!pos.Found())
        return atStart ? Text + CRLF + Html : Html + CRLF + Text;
    const QString line = lines.at(pos.Line);
    const QString before = line.left(pos.Column - 1);
    const QString after = line.mid(pos.Column - 1);
    if (before.isEmpty()) {
        lines.insert(pos.Line, Text);
    } else if (after.isEmpty()) {
        lines.insert(pos.Line + 1, Text);
    } else {
        lines[pos.Line] = before;
        lines.insert(pos.Line + 1, Text);
        lines.insert(pos.Line + 2, after);
    }
    return JoinLines(lines);
}

} // namespace

QString InsertAtHtmlBodyStart(const QString &Html, const QString &Text)
{
    return InsertAtBodyPos(Html, Text, true);
}

QString InsertAtHtmlBodyEnd(const QString &Html, const QString &Text)
{
    return InsertAtBodyPos(Html, Text, false);
}

QString RemoveHtmlTag(const QString &S, const QString &Tag)
{
    // An empty tag has no last character, which the loop below compares with.
    if (Tag.isEmpty())
        return S;
    // Three spellings are removed: as given, all upper and all lower case. Other mixtures of case
    // stay in the text.
    const QString forms[3] = {Tag, UpperCase(Tag), LowerCase(Tag)};
    if (!S.contains(forms[0]) && !S.contains(forms[1]) && !S.contains(forms[2]))
        return S;
    const int len = Tag.size();
    // Limits the number of removals; once it is used up, the rest of S is copied unchanged.
    int budget = 1001;
    // One pass; a removal that brings two halves of a tag together is caught
    // as the output grows, like removing again from the start would.
    QString out;
    out.reserve(S.size());
    for (const QChar c : S) {
        out += c;
        // Comparing the last character first spares the full comparison for most characters.
        if (budget > 0 && out.size() >= len &&
            (c == forms[0].back() || c == forms[1].back() || c == forms[2].back())) {
            const QStringView tail = QStringView(out).right(len);
            for (const QString &f : forms) {
                if (tail == f) {
                    // Cutting from the output lets a new tag form across the gap: with the tag
                    // "ab", the input "aabb" grows to "aab", shrinks to "a", and the last "b"
                    // completes "ab" again, so nothing is left.
                    out.chop(len);
                    --budget;
                    break;
                }
            }
        }
    }
    return out;
}

// A line of exactly MaxHtmlLineLength characters passes unbroken. If anything throws on the way,
// the text is returned as it came, so the caller always has a document to go on with.
QString WrapLongHtmlLines(const QString &S)
{
    try {
        const QStringList lines = SplitLines(S);
        QStringList out;
        out.reserve(lines.size());
        for (const QString &line : lines) {
            if (line.size() > MaxHtmlLineLength)
                WrapLine(line, out);
            else
                out.append(line);
        }
        return out.join(CRLF);
    } catch (...) {
        return S;
    }
}

QString CompleteHtmlDocument(const QString &Html, bool SetTitle, const QString &Title, bool RemovePre,
                             bool KeepDoctype)
{
    QString s = Html;
    // The title is plain text, so it is escaped by TextToHtml, without face or size to keep FONT
    // elements out of it.
    if (SetTitle)
        s = SetHtmlTitle(s, TextToHtml(Title, false, QString(), 0));
    s = WrapLongHtmlLines(s);
    s = RepairUrlAmpersands(s);
    if (RemovePre) {
        // Tags are matched exactly, so a PRE tag with attributes is not removed.
        s = RemoveHtmlTag(s, QStringLiteral("<PRE>"));
        s = RemoveHtmlTag(s, QStringLiteral("</PRE>"));
    }
    if (!LooksLikeHtml(s)) {
        // A text with its own BODY gets just the outer element, since a second BODY would be
        // nested in it otherwise; a bare fragment gets the full frame, with no style block because
        // no font is passed.
        if (HasHtmlBodyTag(s))
            s = QStringLiteral("<HTML>\r\n") + s + QStringLiteral("\r\n</HTML>");
        else
            s = WrapHtmlDocument(s, QString(), 0);
    }
    // Comes last so that the line stands in front of an HTML tag added above. The document's own
    // type is kept only if KeepDoctype is set and it lies within the first 200 characters.
    if (!(KeepDoctype && HasHtmlDoctype(s)))
        s = HtmlDoctypeLine + s;
    return s;
}
