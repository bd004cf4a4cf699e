#include "shared/HtmlStripTags.h"

#include "platform/Text.h"

#include <QHash>

namespace {

// Characters that can appear between "&" and ";" of an entity.
bool IsEntityChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '#';
}

// The longest entity name is nine characters ("&" and ";" not counted).
constexpr int MaxEntityLookAhead = 10;

// Named entities decoded by HtmlToText beyond the six fixed ones.
const QHash<QString, char32_t> &NamedEntities()
{
    static const QHash<QString, char32_t> table = [] {
        // ISO 8859-1, code points 160 to 255 in order.
        static const char *const latin1[] = {
            "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",
            "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",
            "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot",
            "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest",
            "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil",
            "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",  "Iuml",
            "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",
            "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
            "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
            "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
            "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
            "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
        };
        static_assert(sizeof(latin1) / sizeof(latin1[0]) == 96, "one name per code point 160-255");
        QHash<QString, char32_t> t;
        for (int i = 0; i < 96; ++i)
            t.insert(QString::fromLatin1(latin1[i]), char32_t(160 + i));
        // The characters of Windows-1252 outside Latin-1, and the apostrophe.
        const struct {
            const char *name;
            char32_t code;
        } extra[] = {
            {"OElig", 0x152},  {"oelig", 0x153},  {"Scaron", 0x160}, {"scaron", 0x161}, {"Yuml", 0x178},
            {"fnof", 0x192},   {"circ", 0x2C6},   {"tilde", 0x2DC},  {"ndash", 0x2013}, {"mdash", 0x2014},
            {"lsquo", 0x2018}, {"rsquo", 0x2019}, {"sbquo", 0x201A}, {"ldquo", 0x201C}, {"rdquo", 0x201D},
            {"bdquo", 0x201E}, {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022}, {"hellip", 0x2026},
            {"permil", 0x2030}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC}, {"trade", 0x2122},
            {"apos", 0x27},
        };
        for (const auto &e : extra)
            t.insert(QString::fromLatin1(e.name), e.code);
        return t;
    }();
    return table;
}

void AppendCodePoint(QString &out, char32_t code)
{
    if (code >= 0x80 && code <= 0x9F) {
        // References into the C1 range mean the Windows-1252 characters there.
        out += FromWin1252(QByteArray(1, char(code)));
        return;
    }
    if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return;
    out += QString::fromUcs4(&code, 1);
}

// Decodes the entity name (the text between "&" and ";"); false when unknown.
bool DecodeEntity(const QString &name, QString &out)
{
    if (name.size() >= 2 && name.at(0) == QLatin1Char('#')) {
        bool ok = false;
        uint code;
        if (name.at(1) == QLatin1Char('x') || name.at(1) == QLatin1Char('X'))
            code = name.mid(2).toUInt(&ok, 16);
        else
            code = name.mid(1).toUInt(&ok, 10);
        if (!ok)
            return false;
        AppendCodePoint(out, char32_t(code));
        return true;
    }
    // The six that the program always knew, in any case.
    const QString lower = LowerCase(name);
    if (lower == QLatin1String("quot")) {
        out += QLatin1Char('"');
        return true;
    }
    if (lower == QLatin1String("amp")) {
        out += QLatin1Char('&');
        return true;
    }
    if (lower == QLatin1String("copy")) {
        out += QLatin1String("(c)");
        return true;
    }
    if (lower == QLatin1String("nbsp")) {
        out += QLatin1Char(' ');
        return true;
    }
    if (lower == QLatin1String("lt")) {
        out += QLatin1Char('<');
        return true;
    }
    if (lower == QLatin1String("gt")) {
        out += QLatin1Char('>');
        return true;
    }
    const auto it = NamedEntities().constFind(name);
    if (it == NamedEntities().constEnd())
        return false;
    AppendCodePoint(out, it.value());
    return true;
}

// The one pass shared by both routines. With Decode, known entities become
// their characters; without, every entity is dropped.
QString StripPass(const QString &s, bool decode)
{
    QString out;
    out.reserve(s.size());
    const int n = s.size();
    int depth = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('<')) {
            ++depth;
            continue;
        }
        if (c == QLatin1Char('>')) {
            if (depth > 0)
                depth = 0;
            else
                out += c;
            continue;
        }
        if (depth > 0)
            continue;
        if (c == QLatin1Char('&')) {
            // An entity ends with ";" within the next ten characters and holds
            // only entity characters; anything else leaves the "&" as text.
            int semi = -1;
            for (int j = i + 1; j < n && j <= i + MaxEntityLookAhead; ++j) {
                const QChar d = s.at(j);
                if (d == QLatin1Char(';')) {
                    semi = j;
                    break;
                }
                if (!IsEntityChar(d))
                    break;
            }
            if (semi >= 0) {
                if (decode)
                    DecodeEntity(s.mid(i + 1, semi - i - 1), out);
                i = semi;
                continue;
            }
        }
        out += c;
    }
    return out;
}

} // namespace

QString StripHtmlTags(const QString &S)
{
    return StripPass(S, false);
}

QString HtmlToText(const QString &Html)
{
    QString s = Html;
    s.replace(QLatin1String("  "), QLatin1String(" "));
    return StripPass(s, true);
}

QString DecodeHtmlEntities(const QString &Text)
{
    return StripPass(Text, true);
}
