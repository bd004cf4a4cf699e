// libFuzzer target for the HTML serialiser (fuzz/run.sh html-serializer):
// the input is a JSON snapshot of the engine's DOM. Every snapshot is
// written under a few option sets (whole document, body, node). Then the
// snapshot, reduced to ordinary elements, attributes and texts, is written
// once more and read back with an HTML tokenizer: it must give exactly the
// tags, attribute values and text of the snapshot, so that no text or
// attribute value can come out as markup.
#include "htmledit/HtmlSerializer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "HTML serialiser: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

// What reading HTML gives: a start tag with its attributes, an end tag, or
// text (adjacent text merged).
struct Token {
    enum Kind { Start, End, Text } kind;
    QString name;
    QList<QPair<QString, QString>> attrs;
    QString text;
    bool operator==(const Token &o) const
    {
        return kind == o.kind && name == o.name && attrs == o.attrs && text == o.text;
    }
};

void AddText(QList<Token> &tokens, const QString &text)
{
    if (text.isEmpty())
        return;
    if (!tokens.isEmpty() && tokens.last().kind == Token::Text)
        tokens.last().text += text;
    else
        tokens.append(Token{Token::Text, {}, {}, text});
}

const QHash<QString, QString> &Entities()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (int c = 1; c < 65536; ++c) {
            const QString name = EntityName(QChar(char16_t(c)));
            if (!name.isEmpty())
                t.insert(name, QString(QChar(char16_t(c))));
        }
        return t;
    }();
    return table;
}

// A character reference at S[I] ("&name;" or "&#n;"), as the serialiser
// writes them: with the semicolon. A bare "&" is a fault: text and values
// are always escaped.
QString Reference(const QString &s, qsizetype &i)
{
    const qsizetype semi = s.indexOf(QLatin1Char(';'), i);
    if (semi < 0 || semi - i > 12)
        Fail("a bare ampersand", s);
    const QString body = s.mid(i + 1, semi - i - 1);
    i = semi + 1;
    if (body.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const uint code = body.mid(1).toUInt(&ok);
        if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) || (code >= 0x80 && code <= 0x9F))
            Fail("a numeric reference that does not read back", body);
        return QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
    }
    const auto it = Entities().constFind(body);
    if (it == Entities().constEnd())
        Fail("an unknown entity", body);
    return it.value();
}

bool IsSpace(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\f') ||
           c == QLatin1Char('\r');
}

// The tokens of HTML as a browser's tokenizer reads them, for the markup the
// reduced snapshots give (no comments, no raw-text elements).
QList<Token> Tokenize(const QString &s)
{
    QList<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    QString text;
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('&')) {
            text += Reference(s, i);
            continue;
        }
        if (c != QLatin1Char('<')) {
            text += c;
            ++i;
            continue;
        }
        AddText(tokens, text);
        text.clear();
        ++i;
        Token t{Token::Start, {}, {}, {}};
        if (i < n && s.at(i) == QLatin1Char('/')) {
            t.kind = Token::End;
            ++i;
        }
        if (i >= n || !s.at(i).isLetter())
            Fail("markup that is no tag", s.mid(i - 1, 40));
        while (i < n && !IsSpace(s.at(i)) && s.at(i) != QLatin1Char('/') && s.at(i) != QLatin1Char('>'))
            t.name += s.at(i++).toLower();
        for (;;) {
            while (i < n && (IsSpace(s.at(i)) || s.at(i) == QLatin1Char('/')))
                ++i;
            if (i >= n)
                Fail("a tag without its end", s);
            if (s.at(i) == QLatin1Char('>')) {
                ++i;
                break;
            }
            QString name;
            do
                name += s.at(i++).toLower();
            while (i < n && !IsSpace(s.at(i)) && s.at(i) != QLatin1Char('/') && s.at(i) != QLatin1Char('>') &&
                   s.at(i) != QLatin1Char('='));
            while (i < n && IsSpace(s.at(i)))
                ++i;
            QString value;
            if (i < n && s.at(i) == QLatin1Char('=')) {
                ++i;
                while (i < n && IsSpace(s.at(i)))
                    ++i;
                if (i < n && (s.at(i) == QLatin1Char('"') || s.at(i) == QLatin1Char('\''))) {
                    const QChar quote = s.at(i++);
                    while (i < n && s.at(i) != quote) {
                        if (s.at(i) == QLatin1Char('&'))
                            value += Reference(s, i);
                        else
                            value += s.at(i++);
                    }
                    if (i >= n)
                        Fail("an attribute value without its end", s);
                    ++i;
                } else {
                    while (i < n && !IsSpace(s.at(i)) && s.at(i) != QLatin1Char('>')) {
                        if (s.at(i) == QLatin1Char('&'))
                            value += Reference(s, i);
                        else
                            value += s.at(i++);
                    }
                }
            }
            bool duplicate = false;
            for (const auto &a : std::as_const(t.attrs))
                duplicate = duplicate || a.first == name;
            if (!duplicate && t.kind == Token::Start)
                t.attrs.append({name, value});
        }
        tokens.append(t);
    }
    AddText(tokens, text);
    return tokens;
}

// ---- the reduced snapshot ------------------------------------------------------

const char *const kTags[] = {"p", "div", "span", "b", "i", "u", "em", "td", "li", "h1", "br", "img", "hr"};
const char *const kAttrs[] = {"title", "alt", "lang", "data-v", "dir", "name"};

bool IsVoid(const QString &tag)
{
    return tag == QLatin1String("br") || tag == QLatin1String("img") || tag == QLatin1String("hr");
}

// Text as the snapshot of a parsed page can hold it: what cannot be written
// so that it reads back (a CR, which HTML reads as LF; NUL; the C1 controls,
// which references read as Windows-1252; lone surrogates) is made a blank.
QString Clean(const QString &s)
{
    QString out = QString::fromUtf8(s.toUtf8());
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u == '\r' || u == 0 || (u >= 0x80 && u <= 0x9F))
            c = QLatin1Char(' ');
    }
    return out;
}

int g_budget = 0;

// The node reduced: any element becomes one of the ordinary tags (by its
// name's hash) with ordinary attribute names; texts stay; the rest goes.
QJsonObject Reduce(const QJsonObject &node, QList<Token> &expected, int depth)
{
    if (--g_budget < 0 || depth > 40)
        return {};
    if (node.contains(QLatin1String("tag"))) {
        const QString original = node.value(QLatin1String("tag")).toString();
        const QString tag = QLatin1String(kTags[qHash(original) % (sizeof kTags / sizeof *kTags)]);
        QJsonArray attrs;
        Token start{Token::Start, tag, {}, {}};
        const QJsonArray inAttrs = node.value(QLatin1String("attrs")).toArray();
        for (const QJsonValue &a : inAttrs) {
            const QJsonArray pair = a.toArray();
            const QString name = QLatin1String(kAttrs[qHash(pair.at(0).toString()) % (sizeof kAttrs / sizeof *kAttrs)]);
            const QString value = Clean(pair.at(1).toString());
            bool seen = false;
            for (const auto &x : std::as_const(start.attrs))
                seen = seen || x.first == name;
            if (seen)
                continue;
            attrs.append(QJsonArray{name, value});
            start.attrs.append({name, value});
        }
        expected.append(start);
        QJsonArray children;
        if (!IsVoid(tag)) {
            const QJsonArray inChildren = node.value(QLatin1String("children")).toArray();
            for (const QJsonValue &c : inChildren) {
                const QJsonObject reduced = Reduce(c.toObject(), expected, depth + 1);
                if (!reduced.isEmpty())
                    children.append(reduced);
            }
            expected.append(Token{Token::End, tag, {}, {}});
        }
        return QJsonObject{{QStringLiteral("tag"), tag.toUpper()},
                           {QStringLiteral("kind"), QStringLiteral("known")},
                           {QStringLiteral("attrs"), attrs},
                           {QStringLiteral("children"), children}};
    }
    if (node.contains(QLatin1String("text"))) {
        const QString text = Clean(node.value(QLatin1String("text")).toString());
        AddText(expected, text);
        return QJsonObject{{QStringLiteral("text"), text}};
    }
    return {};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const HtmlSourceOptions options = HtmlSourceOptions(data[0] | (data[0] << 8));
    QJsonParseError error;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)), &error);
    if (!doc.isObject())
        return 0;
    const QJsonObject snapshot = doc.object();

    HtmlSerializer s;
    s.BaseUrl = QStringLiteral("file:///home/u/mail/index.html");
    s.TagsSubstitution = {{QStringLiteral("b"), QStringLiteral("strong")}};
    for (const HtmlSourceOptions o : {AllSourceCodeOptions, options, HtmlSourceOptions(0)}) {
        s.Options = o;
        s.SerializeDocument(snapshot);
        s.SerializeBody(snapshot);
        QSet<qint64> visited;
        s.SerializeNode(snapshot.value(QLatin1String("root")).toObject(), 0, visited);
    }

    // The round trip of the reduced snapshot, quoted and unquoted values,
    // names or numbers for characters, under the input's choice.
    const QJsonObject root = snapshot.contains(QLatin1String("root")) ? snapshot.value(QLatin1String("root")).toObject()
                                                                       : snapshot;
    QList<Token> expected;
    g_budget = 2000;
    const QJsonObject reduced = Reduce(root, expected, 0);
    if (reduced.isEmpty())
        return 0;
    HtmlSerializer plain;
    plain.Options = options & HtmlSourceOptions(SourceOption(QuoteAttributeValues) |
                                                              SourceOption(UseEntityReferences) |
                                                              SourceOption(Preserve8BitCharacters) |
                                                              SourceOption(LowercaseAttributeNames) |
                                                              SourceOption(TerminateEmptyElements) |
                                                              SourceOption(AddSpaceInTerminatedEmptyElements));
    plain.Options |= SourceOption(LowercaseElementNames);
    QSet<qint64> visited;
    const QString html = plain.SerializeNode(reduced, 0, visited);
    const QList<Token> got = Tokenize(html);
    if (got != expected)
        Fail("what is written does not read back as the snapshot", html);
    return 0;
}
