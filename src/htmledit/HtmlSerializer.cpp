/*
 * Turns a JSON snapshot of a document tree into HTML source, and patches finished source texts
 * afterwards. SerializeDocument and SerializeBody check the snapshot, pick a start node and pass a
 * fresh set of visited ids down; WriteNode then dispatches each node, and WriteElement recurses
 * through it for the children while one output string grows. Option flags read through Has steer
 * the case of names, quoting, indentation, encoding and URLs. WriteAttributes leaves
 * m_lastValueUnquoted behind for WriteElement, which has to read it before another element's
 * attributes are written. The free functions at the end work by plain text search, and those that
 * merge in parts of another text return their input when a tag they need is absent.
 */
#include "htmledit/HtmlSerializer.h"

#include "htmledit/HtmlEditRoutines.h"
#include "platform/Text.h"

#include <QHash>
#include <QJsonArray>
#include <algorithm>

const QString DefaultDocType = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">");

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The character entity references of HTML 4.01.
const QHash<char16_t, QString> &EntityTable()
{
    // Built once, on the first call, and shared afterwards. The key is a single UTF-16 unit, so
    // characters beyond 65535 have no entry.
    static const QHash<char16_t, QString> table = [] {
        QHash<char16_t, QString> t;
        static const char *const latin1[] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
            "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",
            "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12",
            "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde",
            "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",
            "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",
            "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
            "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
        };
        static_assert(sizeof(latin1) / sizeof(latin1[0]) == 96, "one name per code 160-255");
        // The position in the list is the code less 160: "copy" is at index 9 and so belongs to
        // 169. Inserting or removing a name would shift all later ones.
        for (int i = 0; i < 96; ++i)
            t.insert(char16_t(160 + i), QString::fromLatin1(latin1[i]));
        // Greek capitals 913-937 (930 has none) and small letters 945-969.
        static const char *const greek[] = {"Alpha", "Beta",  "Gamma",   "Delta", "Epsilon", "Zeta",  "Eta",
                                            "Theta", "Iota",  "Kappa",   "Lambda", "Mu",     "Nu",    "Xi",
                                            "Omicron", "Pi",  "Rho",     nullptr, "Sigma",   "Tau",   "Upsilon",
                                            "Phi",   "Chi",   "Psi",     "Omega"};
        static const char *const small[] = {"alpha", "beta",  "gamma",   "delta", "epsilon", "zeta", "eta",
                                            "theta", "iota",  "kappa",   "lambda", "mu",     "nu",   "xi",
                                            "omicron", "pi",  "rho",     "sigmaf", "sigma",  "tau",  "upsilon",
                                            "phi",   "chi",   "psi",     "omega"};
        for (int i = 0; i < 25; ++i) {
            // The null entry keeps index 17, code 930, occupied, so that "Sigma" at index 18 lands
            // on 931. The small letters have a name in that place, "sigmaf" at 962.
            if (greek[i])
                t.insert(char16_t(913 + i), QString::fromLatin1(greek[i]));
            t.insert(char16_t(945 + i), QString::fromLatin1(small[i]));
        }
        const struct {
            char16_t code;
            const char *name;
        } others[] = {
            // special characters
            {34, "quot"}, {38, "amp"}, {60, "lt"}, {62, "gt"}, {338, "OElig"}, {339, "oelig"}, {352, "Scaron"},
            {353, "scaron"}, {376, "Yuml"}, {710, "circ"}, {732, "tilde"}, {8194, "ensp"}, {8195, "emsp"},
            {8201, "thinsp"}, {8204, "zwnj"}, {8205, "zwj"}, {8206, "lrm"}, {8207, "rlm"}, {8211, "ndash"},
            {8212, "mdash"}, {8216, "lsquo"}, {8217, "rsquo"}, {8218, "sbquo"}, {8220, "ldquo"}, {8221, "rdquo"},
            {8222, "bdquo"}, {8224, "dagger"}, {8225, "Dagger"}, {8240, "permil"}, {8249, "lsaquo"},
            {8250, "rsaquo"}, {8364, "euro"},
            // symbols
            {402, "fnof"}, {977, "thetasym"}, {978, "upsih"}, {982, "piv"}, {8226, "bull"}, {8230, "hellip"},
            {8242, "prime"}, {8243, "Prime"}, {8254, "oline"}, {8260, "frasl"}, {8472, "weierp"}, {8465, "image"},
            {8476, "real"}, {8482, "trade"}, {8501, "alefsym"}, {8592, "larr"}, {8593, "uarr"}, {8594, "rarr"},
            {8595, "darr"}, {8596, "harr"}, {8629, "crarr"}, {8656, "lArr"}, {8657, "uArr"}, {8658, "rArr"},
            {8659, "dArr"}, {8660, "hArr"}, {8704, "forall"}, {8706, "part"}, {8707, "exist"}, {8709, "empty"},
            {8711, "nabla"}, {8712, "isin"}, {8713, "notin"}, {8715, "ni"}, {8719, "prod"}, {8721, "sum"},
            {8722, "minus"}, {8727, "lowast"}, {8730, "radic"}, {8733, "prop"}, {8734, "infin"}, {8736, "ang"},
            {8743, "and"}, {8744, "or"}, {8745, "cap"}, {8746, "cup"}, {8747, "int"}, {8756, "there4"},
            {8764, "sim"}, {8773, "cong"}, {8776, "asymp"}, {8800, "ne"}, {8801, "equiv"}, {8804, "le"},
            {8805, "ge"}, {8834, "sub"}, {8835, "sup"}, {8836, "nsub"}, {8838, "sube"}, {8839, "supe"},
            {8853, "oplus"}, {8855, "otimes"}, {8869, "perp"}, {8901, "sdot"}, {8968, "lceil"}, {8969, "rceil"},
            {8970, "lfloor"}, {8971, "rfloor"}, {9001, "lang"}, {9002, "rang"}, {9674, "loz"}, {9824, "spades"},
            {9827, "clubs"}, {9829, "hearts"}, {9830, "diams"},
        };
        for (const auto &o : others)
            t.insert(o.code, QString::fromLatin1(o.name));
        return t;
    }();
    return table;
}

bool InList(const QString &name, std::initializer_list<const char *> list)
{
    for (const char *n : list)
        if (SameText(name, QLatin1String(n)))
            return true;
    return false;
}

// Elements that have no content and no end tag. WriteElement uses the list for known elements and
// also to decide which stray end tags to keep.
bool IsEmptyName(const QString &n)
{
    return InList(n, {"area", "base", "basefont", "br", "col", "frame", "hr", "img", "input", "isindex", "link",
                      "meta", "param"});
}

// For these attributes only presence matters, so WriteAttributes prints or drops them by ReadsTrue
// and never prints their own value.
bool IsBooleanName(const QString &n)
{
    return InList(n, {"checked", "compact", "declare", "defer", "disabled", "ismap", "multiple", "noresize",
                      "noshade", "nowrap", "readonly", "selected"});
}

// Elements that sit within a line of text. WriteElement adds no line breaks or indentation around
// them, since white space there would show up as a gap between words.
bool IsInlineName(const QString &n)
{
    return InList(n, {"a",    "abbr", "acronym", "b",     "basefont", "bdo",    "big",    "br",
                      "cite", "code", "dfn",     "em",    "font",     "i",      "img",    "input",
                      "kbd",  "label", "q",      "s",     "samp",     "select", "small",  "span",
                      "strike", "strong", "sub", "sup",   "textarea", "tt",     "u",      "var"});
}

bool MayAddNbsp(const QString &n)
{
    // An empty HEAD or HTML gets none either: text there would move into the
    // body's content when the source is read back.
    return !InList(n, {"button", "form", "iframe", "marquee", "object", "select", "style", "tbody", "textarea",
                       "title", "head", "html"});
}

// Callers pass the output length from before an element's content, so breaks written earlier don't
// count. With nothing written since then the answer is false.
bool ContainsLineBreak(const QString &out, qsizetype from)
{
    const QChar *p = out.constData() + from;
    const QChar *end = out.constData() + out.size();
    for (; p < end; ++p)
        if (p->unicode() == '\r' || p->unicode() == '\n')
            return true;
    return false;
}

// The first element named Tag in document order below and including Node.
QJsonObject FindElement(const QJsonObject &node, const QString &tag)
{
    if (SameText(node.value(QLatin1String("tag")).toString(), tag))
        return node;
    const QJsonArray children = node.value(QLatin1String("children")).toArray();
    for (const QJsonValue &c : children) {
        const QJsonObject found = FindElement(c.toObject(), tag);
        // An empty object stands for "not found"; a match has at least its tag member and so is
        // never empty.
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// A truthy attribute value as the engine reports a boolean.
bool ReadsTrue(const QJsonValue &v)
{
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    // Text other than "false" reads as true, even an empty one; null and missing values read as
    // false.
    return !v.isNull() && !v.isUndefined() && v.toString().compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

QString ValueText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Whole numbers go through an integer, because the default format of a double would print
        // 1000000 as "1e+06".
        if (d == qint64(d))
            return QString::number(qint64(d));
        return QString::number(d);
    }
    return QString();
}

// An attribute value as it reads back the same: "&" would start a character
// reference, "<" and ">" are escaped as in text, and the quote would end the
// value early.
QString EscapeAttributeValue(const QString &value)
{
    QString v;
    v.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': v += QLatin1String("&amp;"); break;
        case '<': v += QLatin1String("&lt;"); break;
        case '>': v += QLatin1String("&gt;"); break;
        case '"': v += QLatin1String("&quot;"); break;
        default: v += c;
        }
    }
    return v;
}

// An (escaped) value that cannot stand without quotes: an empty one would
// take the next attribute as its value, and white space, quotes, "=" and "`"
// end or change an unquoted value.
bool NeedsQuotes(const QString &v)
{
    // Expects the result of EscapeAttributeValue. Double quotes and angle brackets are already
    // references by then, which is why they are not tested below.
    if (v.isEmpty())
        return true;
    for (const QChar c : v) {
        switch (c.unicode()) {
        case ' ': case '\t': case '\n': case '\r': case '\f':
        case '\'': case '=': case '`':
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

// Gives the bare name without "&" and ";", or an empty text when the character has none;
// AppendEncoded relies on that to fall back to a number.
QString EntityName(QChar c)
{
    return EntityTable().value(c.unicode());
}

QString GetStyleText(const QString &cssText, bool lower)
{
    if (!lower)
        return cssText;
    QString s = cssText;
    bool lowering = false;
    // Walks backwards so that a colon announces the property name before its letters are reached.
    // Letters and hyphens are lowered until another character ends the name: "COLOR: Red;
    // FONT-SIZE: 12pt" becomes "color: Red; font-size: 12pt", with the values untouched.
    for (qsizetype i = s.size() - 1; i >= 0; --i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char(':')) {
            lowering = true;
        } else if (lowering) {
            if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                s[i] = QChar(c.unicode() + 32);
            else if (c != QLatin1Char('-') && !(c >= QLatin1Char('a') && c <= QLatin1Char('z')))
                lowering = false;
        }
    }
    return s;
}

// ---- the serialiser ------------------------------------------------------------

void HtmlSerializer::AppendEncoded(const QString &text, QString &out) const
{
    const bool names = Has(UseEntityReferences);
    const bool keep8Bit = Has(Preserve8BitCharacters);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        if (u == '\r') {
            out += CrLf;
            continue;
        }
        // The three markup characters and the no-break space use a name whatever the options say;
        // a raw no-break space would look like an ordinary one in the source. Other characters
        // from 128 up, and the double quote, do so only with UseEntityReferences.
        if (u == '&' || u == '<' || u == '>' || u == 160 || (names && (u >= 128 || u == '"'))) {
            const QString name = EntityName(c);
            if (!name.isEmpty()) {
                out += QLatin1Char('&');
                out += name;
                out += QLatin1Char(';');
                continue;
            }
        }
        // Reached when no name was written. With names off, character 233 stays as it is under
        // Preserve8BitCharacters and otherwise becomes the reference with number 233.
        if (u < 128 || (keep8Bit && IsAnsiRepresentable(c))) {
            out += c;
            continue;
        }
        // A character beyond the 16-bit range is one reference, not one per
        // half: a reference to a half reads back as a replacement character.
        char32_t code = u;
        // The increment consumes the low half, so the loop doesn't meet it again. The pair D83D
        // DE00 yields the single number 128512; a half without its partner is written with its own
        // code.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(c, text.at(++i));
        out += QStringLiteral("&#") + QString::number(quint32(code)) + QLatin1Char(';');
    }
}

QString HtmlSerializer::EncodeText(const QString &text) const
{
    QString out;
    out.reserve(text.size() + 16);
    AppendEncoded(text, out);
    return out;
}

// The visited set belongs to the caller and is added to here. Passing the same set to further
// calls leaves out elements that were already written.
QString HtmlSerializer::SerializeNode(const QJsonObject &node, int level, QSet<qint64> &visited) const
{
    QString out;
    WriteNode(node, level, visited, out);
    return out;
}

void HtmlSerializer::WriteNode(const QJsonObject &node, int level, QSet<qint64> &visited, QString &out) const
{
    // The member present decides the node's type, with "tag" taking precedence over "text" and
    // "comment". A node with none of them puts the error text into the output at its place.
    if (node.contains(QLatin1String("tag"))) {
        WriteElement(node, level, visited, out);
        return;
    }
    if (node.contains(QLatin1String("text"))) {
        // Text is text whatever it looks like: written raw, a received
        // message's text could become markup in the reply.
        AppendEncoded(node.value(QLatin1String("text")).toString(), out);
        return;
    }
    if (node.contains(QLatin1String("comment"))) {
        // The comment's text carries its own opening mark, as the test below shows, and is written
        // without encoding.
        QString text = node.value(QLatin1String("comment")).toString();
        if (Has(TerminateComments) && text.startsWith(QLatin1String("<!--"), Qt::CaseInsensitive)) {
            // Completes " -->" from its last character backwards: matching
            // characters are passed over, missing ones inserted.
            static const QString closing = QStringLiteral(" -->");
            qsizetype pos = text.size();
            for (qsizetype k = closing.size() - 1; k >= 0; --k) {
                // The bound of 4 protects the opening mark, whose hyphens could otherwise be taken
                // for the closing one. A comment "a" that is already closed only gains the space
                // before its closing mark; an unclosed one gains all four characters.
                if (pos > 4 && text.at(pos - 1) == closing.at(k))
                    --pos;
                else
                    text.insert(pos, closing.at(k));
            }
        }
        out += text;
        return;
    }
    out += EditorErrorText;
}

void HtmlSerializer::WriteElement(const QJsonObject &node, int level, QSet<qint64> &visited, QString &out) const
{
    const QString tag = node.value(QLatin1String("tag")).toString();
    const QString kind = node.value(QLatin1String("kind")).toString();
    const qint64 id = node.value(QLatin1String("id")).toInteger(-1);
    // An element met a second time in the tree is written once. A node without an id gets -1 and
    // is neither checked nor recorded.
    if (id >= 0 && visited.contains(id))
        return;

    const QJsonArray children = node.value(QLatin1String("children")).toArray();
    // Children go one level deeper and write into the same string, which lets their parent measure
    // or cut what was added.
    auto writeChildren = [&](QString &target) {
        for (const QJsonValue &c : children)
            WriteNode(c.toObject(), level + 1, visited, target);
    };

    bool isInline = false;
    bool isEmpty = false;
    // A generic node has no tags of its own: its children appear in its place, still indented one
    // level deeper.
    if (kind == QLatin1String("generic")) {
        writeChildren(out);
        if (id >= 0)
            visited.insert(id);
        return;
    }
    if (kind == QLatin1String("unknown")) {
        if (tag.startsWith(QLatin1Char('/'))) {
            // A stray end tag.
            if (IsEmptyName(tag.mid(1)) && !Has(TerminateEmptyElements))
                out += QLatin1Char('<') + (Has(LowercaseElementNames) ? LowerCase(tag) : tag) + QLatin1Char('>');
            return;
        }
        // An unknown element with a prefixed name is left out together with its content, because
        // this returns before the children are written.
        if (tag.contains(QLatin1Char(':')))
            return;
        isInline = IsInlineName(tag);
    } else {
        if (SameText(tag, QLatin1String("base")) && Has(HideBaseElement))
            return;
        // Two exceptions to the shared lists apply to known elements: "abbr" is laid out like a
        // block, and "isindex" gets an end tag. An unknown element follows the inline list as it
        // is and always gets an end tag.
        isInline = IsInlineName(tag) && !SameText(tag, QLatin1String("abbr"));
        isEmpty = IsEmptyName(tag) && !SameText(tag, QLatin1String("isindex"));
    }
    const bool indent = Has(IndentSource) && !isInline;

    QString name = Has(LowercaseElementNames) ? LowerCase(tag) : tag;
    // There is no early exit, so the last matching substitution wins, and its text is used without
    // lower-casing. Layout and attribute rules still go by the original tag.
    for (const HtmlTagSubstitution &item : TagsSubstitution)
        if (SameText(item.OriginalTag, tag))
            name = item.ReplacementTag;

    // Marks the place before the line break and indentation, so that truncating to it takes these
    // back along with the tag.
    const qsizetype start = out.size();
    // The start node gets no leading line break, so the result begins directly with its tag.
    if (indent && level > 0)
        out += CrLf;
    if (indent)
        out += QString(2 * level, QLatin1Char(' '));
    out += QLatin1Char('<');
    out += name;
    int written = 0;
    WriteAttributes(node, tag, out, written);

    const bool isMeta = SameText(tag, QLatin1String("meta"));
    const bool isFont = SameText(tag, QLatin1String("font"));
    if (isEmpty) {
        // A META whose attributes were all filtered out, such as the engine's generator entry,
        // disappears completely, line break included.
        if (isMeta && written == 0) {
            out.truncate(start);
        } else if (Has(TerminateEmptyElements)) {
            // A "/" right after an unquoted value would read as part of it.
            const bool space = Has(AddSpaceInTerminatedEmptyElements) || m_lastValueUnquoted;
            out += space ? QStringLiteral(" />") : QStringLiteral("/>");
        } else {
            out += QLatin1Char('>');
        }
    } else {
        // A FONT without attributes has no effect, so its tags are dropped while its content stays
        // in the output.
        const bool dropTags = isFont && written == 0;
        if (dropTags)
            out.truncate(start);
        else
            out += QLatin1Char('>');
        // Has to be taken after the truncation above; an earlier value could lie beyond the end of
        // the output.
        const qsizetype contentStart = out.size();
        // The "inner" text is used only when there are no child nodes, and it is copied without
        // encoding.
        if (children.isEmpty() && node.contains(QLatin1String("inner")))
            out += node.value(QLatin1String("inner")).toString();
        else
            writeChildren(out);
        if (!dropTags) {
            // The end tag gets its own line only if the content already spans lines, so short
            // elements stay on one. PRE is excluded because added white space would show there.
            if (indent && !SameText(tag, QLatin1String("pre")) &&
                ContainsLineBreak(out, contentStart)) {
                out += CrLf;
                // The filler goes only into an element that produced no output at all, and only
                // where MayAddNbsp permits text.
                out += QString(2 * level, QLatin1Char(' '));
            } else if (Has(AddNbsp) && out.size() == contentStart && MayAddNbsp(tag)) {
                out += QStringLiteral("&nbsp;");
            }
            out += QStringLiteral("</");
            out += name;
            out += QLatin1Char('>');
        }
    }
    // PARAM is not recorded, so one that shares an id with an element written before it loses
    // nothing by that. The other elements are recorded once their content is complete.
    if (id >= 0 && !SameText(tag, QLatin1String("param")))
        visited.insert(id);
}

QString HtmlSerializer::RewriteUrl(const QString &name, const QString &value, bool isBase) const
{
    // File and "about:" addresses are rewritten in any attribute. Apart from those only a local
    // "href" qualifies, and that includes relative addresses.
    const bool fileLike = value.startsWith(QLatin1String("file://"), Qt::CaseInsensitive) ||
                          value.startsWith(QLatin1String("about:"), Qt::CaseInsensitive);
    const bool localHref = SameText(name, QLatin1String("href")) && IsLocalUrl(value);
    if (!fileLike && !localHref)
        return value;
    const bool noFile = Has(ExcludeFileProtocol);
    // The BASE element's own address is never made relative, since it is what relative addresses
    // are resolved against.
    const bool relative = Has(ExcludeBaseURL) && !BaseUrl.isEmpty() && !isBase;
    const bool backslash = Has(UseBackSlashAsPathDelimiter);
    if (noFile)
        return relative ? MakeRelativeUrl(value, BaseUrl, false, backslash) : UrlToFilePath(value, backslash);
    if (relative)
        return MakeRelativeUrl(value, BaseUrl, true, false);
    // A value that already has its scheme stays as it is; a local "href" without one becomes a
    // file URL if it is an absolute path.
    return fileLike ? value : FilePathToUrl(value);
}

void HtmlSerializer::WriteAttributes(const QJsonObject &node, const QString &tag, QString &out, int &written) const
{
    const QJsonArray attrs = node.value(QLatin1String("attrs")).toArray();
    // The member outlives the previous element. Without this reset, an element that prints no
    // attributes would inherit the last one's state and might get a needless space before its
    // slash.
    m_lastValueUnquoted = false;
    const bool isMeta = SameText(tag, QLatin1String("meta"));
    const bool isBase = SameText(tag, QLatin1String("base"));
    for (const QJsonValue &a : attrs) {
        const QJsonArray pair = a.toArray();
        // Each entry is a name and value pair. Reading past the end of a short array yields an
        // undefined value, so an entry without a name is skipped below.
        const QString attrName = pair.at(0).toString();
        const QJsonValue raw = pair.at(1);
        if (attrName.isEmpty() || raw.isObject() || raw.isArray())
            continue;
        if (SameText(attrName, QLatin1String("designtimesp")) ||
            SameText(attrName, QLatin1String("designtimeurl")))
            continue;
        QString value;
        const bool isStyle = SameText(attrName, QLatin1String("style"));
        // Attributes without a value are dropped, except "style", which goes on with an empty
        // text.
        if (raw.isNull() || raw.isUndefined()) {
            if (!isStyle)
                continue;
        } else {
            value = ValueText(raw);
        }
        if (isStyle)
            value = GetStyleText(value, Has(LowercaseStylePropertyNames));
        if ((SameText(attrName, QLatin1String("align")) ||
             SameText(attrName, QLatin1String("class"))) &&
            value.isEmpty())
            continue;
        // Removes the entries by which the editing engine names itself. When both the name and the
        // content go, the count stays 0 and WriteElement deletes the whole META.
        if (isMeta) {
            if (attrName == QLatin1String("content") &&
                (value.startsWith(QLatin1String("MSHTML ")) ||
                 value == QLatin1String("Microsoft DHTML Editing Control")))
                continue;
            if (attrName == QLatin1String("name") && value == QLatin1String("GENERATOR"))
                continue;
            // Characters kept in their 8-bit form belong to Windows-1252, so the declared
            // character set has to say so. Cutting the seven letters of "unicode" and adding the
            // code page gives "text/html; charset=windows-1252".
            if (attrName == QLatin1String("content") && Has(Preserve8BitCharacters) &&
                value == QLatin1String("text/html; charset=unicode"))
                value = value.left(value.size() - 7) + QStringLiteral("windows-") +
                        QString::number(GetLocaleCodePage(0));
        }
        ++written;
        const QString written_name = Has(LowercaseAttributeNames) ? LowerCase(attrName) : attrName;
        const bool quote = Has(QuoteAttributeValues);
        // The decision uses the raw JSON value, so that a real boolean or a number is judged by
        // its type and not by its text.
        if (IsBooleanName(attrName)) {
            if (!ReadsTrue(raw))
                continue;
            out += QLatin1Char(' ');
            out += written_name;
            m_lastValueUnquoted = false;
            // The long form repeats the name as the value, such as checked="checked"; otherwise
            // the name stands alone.
            if (Has(UnminimizeBooleanAttributes)) {
                out += QLatin1Char('=');
                out += quote ? QLatin1Char('"') + written_name + QLatin1Char('"') : written_name;
                m_lastValueUnquoted = !quote;
            }
            continue;
        }
        // Rewriting comes before escaping, because the URL routines have to see the real address
        // and not character references in it.
        value = RewriteUrl(attrName, value, isBase);
        out += QLatin1Char(' ');
        out += written_name;
        out += QLatin1Char('=');
        const QString v = EscapeAttributeValue(value);
        // Even with quoting turned off, a value that could not be read back without quotes gets
        // them.
        if (quote || NeedsQuotes(v)) {
            out += QLatin1Char('"');
            out += v;
            out += QLatin1Char('"');
            m_lastValueUnquoted = false;
        } else {
            out += v;
            m_lastValueUnquoted = true;
        }
    }
}

QString HtmlSerializer::SerializeDocument(const QJsonObject &snapshot) const
{
    // Anything but exactly one HTML element is an error, and a snapshot without the count reads as
    // 0 and fails as well.
    if (snapshot.value(QLatin1String("htmlCount")).toInt() != 1)
        return EditorErrorText;
    const QJsonObject root = snapshot.value(QLatin1String("root")).toObject();
    if (!SameText(root.value(QLatin1String("tag")).toString(), QLatin1String("html")))
        return EditorErrorText;
    QSet<qint64> visited;
    return SerializeNode(root, 0, visited);
}

QString HtmlSerializer::SerializeBody(const QJsonObject &snapshot) const
{
    if (snapshot.value(QLatin1String("bodyCount")).toInt() != 1)
        return EditorErrorText;
    const QJsonObject body = FindElement(snapshot.value(QLatin1String("root")).toObject(), QStringLiteral("body"));
    if (body.isEmpty())
        return EditorErrorText;
    QSet<qint64> visited;
    // Starts at level 0 although BODY lies deeper in the tree, so its indentation begins at the
    // margin and no line break precedes it. The BODY tags are part of the result.
    return SerializeNode(body, 0, visited);
}

// ---- textual steps ---------------------------------------------------------------

QString AddPrologue(const QString &t, const QString &raw, const QString &docType)
{
    // Looks for the tag closed at once, then for the tag followed by a space, so that a longer
    // name with the same beginning is not taken for it.
    qsizetype at = raw.indexOf(QLatin1String("<html>"), 0, Qt::CaseInsensitive);
    if (at < 0)
        at = raw.indexOf(QLatin1String("<html "), 0, Qt::CaseInsensitive);
    // Stops both when the tag is absent and when it comes first, as there is then nothing in front
    // of it to carry over.
    if (at <= 0)
        return t;
    QString p = raw.left(at);
    if (docType != DefaultDocType) {
        // The engine reports the declaration's name in lower case and ends it
        // with a line feed, so neither case nor the kind of line end counts.
        qsizetype d = p.indexOf(DefaultDocType, 0, Qt::CaseInsensitive);
        // The length grows by the line end that follows the declaration, so that replacing or
        // removing it leaves no blank line.
        qsizetype len = DefaultDocType.size();
        if (d >= 0 && p.mid(d + len, 2) == CrLf)
            len += 2;
        else if (d >= 0 && p.mid(d + len, 1) == QLatin1String("\n"))
            len += 1;
        if (d >= 0) {
            // An empty docType removes the default declaration without a replacement. A different
            // declaration in the raw text is not found by the search and stays.
            p.remove(d, len);
            if (!docType.isEmpty())
                p.insert(d, docType + CrLf);
        }
    }
    if (p.isEmpty())
        return t;
    return p + (p.endsWith(CrLf) ? QString() : CrLf) + t;
}

// Puts the scripts found in the raw text's head at the end of the head of t, in their original
// order.
QString CopyHeadScripts(const QString &t, const QString &raw)
{
    const qsizetype sh = raw.indexOf(QLatin1String("<head>"), 0, Qt::CaseInsensitive);
    const qsizetype se = sh < 0 ? -1 : raw.indexOf(QLatin1String("</head>"), sh, Qt::CaseInsensitive);
    if (sh < 0 || se < 0)
        return t;
    const qsizetype th = t.indexOf(QLatin1String("<head>"), 0, Qt::CaseInsensitive);
    const qsizetype te = th < 0 ? -1 : t.indexOf(QLatin1String("</head>"), th, Qt::CaseInsensitive);
    if (th < 0 || te < 0)
        return t;
    // One script already in the target's head is enough to leave the text alone, which avoids
    // writing scripts twice.
    if (t.mid(th, te - th).contains(QLatin1String("<script"), Qt::CaseInsensitive))
        return t;
    const QString head = raw.mid(sh, se - sh + 7);
    QString collected;
    qsizetype from = 0;
    while (true) {
        const qsizetype a = head.indexOf(QLatin1String("<script"), from, Qt::CaseInsensitive);
        if (a < 0)
            break;
        const qsizetype b = head.indexOf(QLatin1String("</script>"), a, Qt::CaseInsensitive);
        if (b < 0)
            break;
        // The 9 is the length of the closing script tag, so each copy includes it. A script that
        // is never closed ends the search, and those collected before it are kept.
        collected += head.mid(a, b + 9 - a) + CrLf;
        from = b + 9;
    }
    if (collected.isEmpty())
        return t;
    QString result = t;
    // The position is that of the closing head tag, so the scripts follow whatever the head
    // already contains.
    result.insert(te, collected);
    return result;
}

// Takes what stands before the HTML tag in the source, apart from the document type, comments and
// leading white space, and inserts it directly after the BODY start tag of t.
QString MovePrologueIntoBody(const QString &t, const QString &source)
{
    QString s = source;
    const qsizetype dt = s.indexOf(QLatin1String("<!DOCTYPE"), 0, Qt::CaseInsensitive);
    if (dt >= 0) {
        const qsizetype gt = s.indexOf(QLatin1Char('>'), dt);
        if (gt >= 0)
            s.remove(dt, gt - dt + 1);
    }
    s = RemoveComments(s);
    // Space and all control characters below it count as white space here, so a prologue made only
    // of line breaks and blanks comes out empty.
    qsizetype lead = 0;
    while (lead < s.size() && s.at(lead).unicode() <= ' ')
        ++lead;
    s.remove(0, lead);
    const qsizetype html = s.indexOf(QLatin1String("<html>"), 0, Qt::CaseInsensitive);
    if (html <= 0)
        return t;
    const QString x = s.left(html);
    QString result = t;
    qsizetype insertAt = -1;
    const qsizetype body = result.indexOf(QLatin1String("<body>"), 0, Qt::CaseInsensitive);
    if (body >= 0) {
        insertAt = body + 6;
    } else {
        const qsizetype bodySp = result.indexOf(QLatin1String("<body "), 0, Qt::CaseInsensitive);
        if (bodySp >= 0) {
            const qsizetype gt = result.indexOf(QLatin1Char('>'), bodySp);
            if (gt >= 0)
                insertAt = gt + 1;
        }
    }
    if (insertAt < 0)
        return t;
    result.insert(insertAt, x);
    // If both arguments are the same text, the prologue still stands before the HTML tag in the
    // result as well. It is removed there, or it would appear twice.
    if (t == source) {
        const qsizetype h = result.indexOf(QLatin1String("<html>"), 0, Qt::CaseInsensitive);
        if (h >= x.size() && result.mid(h - x.size(), x.size()) == x)
            result.remove(h - x.size(), x.size());
    }
    return result;
}

QString SyncTitle(const QString &text, const QString &title)
{
    const qsizetype a = text.indexOf(QLatin1String("<title>"), 0, Qt::CaseInsensitive);
    // The search for the end begins after the seven characters of the start tag, the same offset
    // that the replacement below uses to keep both tags.
    const qsizetype b = a < 0 ? -1 : text.indexOf(QLatin1String("</title>"), a + 7, Qt::CaseInsensitive);
    if (a < 0 || b < 0)
        return text;
    // The title is text: "</title>" in it must not end the element.
    QString escaped = title;
    // The ampersand has to go first; done later, it would escape the references that the other two
    // replacements insert.
    escaped.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"));
    QString result = text;
    result.replace(a + 7, b - a - 7, escaped);
    return result;
}

// Copies the text in one pass and changes angle brackets only inside quoted attribute values of
// start tags, so later plain searches for tags don't stop within a value.
QString EscapeAngleBracketsInAttributes(const QString &text)
{
    static const QStringList rawText{QStringLiteral("script"), QStringLiteral("style"),    QStringLiteral("xmp"),
                                     QStringLiteral("iframe"), QStringLiteral("noembed"), QStringLiteral("noframes"),
                                     QStringLiteral("noscript"), QStringLiteral("plaintext")};
    const auto isNameChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char(':'); };
    QString out;
    out.reserve(text.size() + 16);
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        if (text.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype e = text.indexOf(QLatin1String("-->"), i + 4);
            // A comment without an end runs to the end of the text, and is copied unchanged like
            // any other.
            const qsizetype stop = e < 0 ? n : e + 3;
            out += QStringView(text).mid(i, stop - i);
            i = stop;
            continue;
        }
        // Without a letter after it the bracket is not a start tag: end tags, declarations and a
        // lone "<" are copied one character at a time.
        if (i + 1 >= n || !text.at(i + 1).isLetter()) {
            out += c;
            ++i;
            continue;
        }
        // A start tag: its name, then attributes up to the ">" outside quotes.
        qsizetype j = i + 1;
        while (j < n && isNameChar(text.at(j)))
            ++j;
        const QString name = text.mid(i + 1, j - i - 1).toLower();
        out += QStringView(text).mid(i, j - i);
        // A null character means outside quotes; otherwise it holds the quote that opened the
        // value, so the other kind of quote inside does not end it.
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = text.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                if (d == QLatin1Char('<'))
                    out += QLatin1String("&lt;");
                else if (d == QLatin1Char('>'))
                    out += QLatin1String("&gt;");
                else
                    out += d;
                continue;
            }
            out += d;
            if (d == QLatin1Char('"') || d == QLatin1Char('\''))
                quote = d;
            else if (d == QLatin1Char('>'))
                break;
        }
        // Continues after the closing bracket. For a tag cut off by the end of the text this gives
        // n + 1, which is why the test below and the loop both compare with n.
        i = j + 1;
        // The text of a raw-text element runs to its end tag untouched.
        if (rawText.contains(name) && i < n) {
            // The name was lowered above, so the end tag is matched without regard to case. The
            // scan stops in front of it and the main loop copies it.
            const qsizetype e = text.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
            const qsizetype stop = e < 0 ? n : e;
            out += QStringView(text).mid(i, stop - i);
            i = stop;
        }
    }
    return out;
}

QString RemoveDesignTimeAttributes(const QString &text)
{
    QString result = text;
    // The names include the leading space and the opening quote, so the attribute goes together
    // with the space that separated it. Only values in double quotes are matched.
    for (const QString &name : {QStringLiteral(" DESIGNTIMEURL=\""), QStringLiteral(" DESIGNTIMESP=\"")}) {
        qsizetype from = 0;
        while (true) {
            const qsizetype a = result.indexOf(name, from, Qt::CaseInsensitive);
            if (a < 0)
                break;
            const qsizetype end = result.indexOf(QLatin1Char('"'), a + name.size());
            if (end < 0)
                break;
            result.remove(a, end - a + 1);
            // The text has closed up, so the search goes on at the same position; moving further
            // could miss an attribute that followed directly.
            from = a;
        }
    }
    // The outer trim applies to the whole text, even when no attribute was removed.
    return Trim(result);
}
