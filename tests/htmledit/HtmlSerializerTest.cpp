// The serialiser from DOM snapshots, without the engine.
#include "htmledit/HtmlSerializer.h"
#include "htmledit/HtmlEditRoutines.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

QJsonObject Json(const char *text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

constexpr HtmlSourceOptions Without(std::initializer_list<HtmlSourceOption> off)
{
    HtmlSourceOptions o = AllSourceCodeOptions;
    for (auto x : off)
        o &= HtmlSourceOptions(~SourceOption(x));
    return o;
}

QString Serialize(const QJsonObject &node, HtmlSourceOptions options,
                  const QString &base = QString())
{
    HtmlSerializer s;
    s.Options = options;
    s.BaseUrl = base;
    QSet<qint64> visited;
    return s.SerializeNode(node, 0, visited);
}

struct NodeCase {
    const char *name;
    HtmlSourceOptions options;
    const char *json;
    const char *expected;
};

const HtmlSourceOptions All = AllSourceCodeOptions;

} // namespace

TEST(HtmlSerializer, ElementsUnderTheOptions)
{
    const NodeCase cases[] = {
        {"body with a bold word: block indented, inline kept on its line", All,
         R"({"tag":"BODY","children":[{"tag":"P","children":[{"text":"Some "},{"tag":"B","children":[{"text":"bold"}]},{"text":" text"}]}]})",
         "<body>\r\n  <p>Some <b>bold</b> text</p>\r\n</body>"},
        {"nested blocks indent two spaces per level", All,
         R"({"tag":"TABLE","children":[{"tag":"TBODY","children":[{"tag":"TR","children":[{"tag":"TD","children":[{"text":"a"}]}]}]}]})",
         "<table>\r\n  <tbody>\r\n    <tr>\r\n      <td>a</td>\r\n    </tr>\r\n  </tbody>\r\n</table>"},
        {"without indenting everything on one line", Without({IndentSource}),
         R"({"tag":"DIV","children":[{"tag":"P","children":[{"text":"x"}]}]})", "<div><p>x</p></div>"},
        {"upper case names kept without the lower-case option", Without({LowercaseElementNames, IndentSource}),
         R"({"tag":"P","children":[{"tag":"B","children":[{"text":"x"}]}]})", "<P><B>x</B></P>"},
        {"PRE keeps its end tag on the content's line", All,
         R"({"tag":"PRE","children":[{"text":"a\nb"}]})", "<pre>a\nb</pre>"},
        {"an empty paragraph gets a no-break space", All, R"({"tag":"P"})", "<p>&nbsp;</p>"},
        {"an empty table cell gets a no-break space", Without({IndentSource}), R"({"tag":"TD"})", "<td>&nbsp;</td>"},
        {"no space without the option", Without({AddNbsp}), R"({"tag":"P"})", "<p></p>"},
        {"empty TEXTAREA stays empty", All, R"({"tag":"TEXTAREA"})", "<textarea></textarea>"},
        {"empty SELECT stays empty", All, R"({"tag":"SELECT"})", "<select></select>"},
        {"empty TITLE stays empty", All, R"({"tag":"TITLE"})", "<title></title>"},
        {"an empty HEAD gets no text that would move into the body", All, R"({"tag":"HEAD"})", "<head></head>"},
        {"SCRIPT content written raw", All, R"({"tag":"SCRIPT","inner":"if (a < b && c) x();"})",
         "<script>if (a < b && c) x();</script>"},
        {"BR terminated with a space", All, R"({"tag":"BR"})", "<br />"},
        {"BR terminated without the space", Without({AddSpaceInTerminatedEmptyElements}), R"({"tag":"BR"})",
         "<br/>"},
        {"BR not terminated", Without({TerminateEmptyElements}), R"({"tag":"BR"})", "<br>"},
        {"HR is a block: indented, never closed by an end tag", Without({}),
         R"({"tag":"DIV","children":[{"tag":"HR"}]})", "<div>\r\n  <hr />\r\n</div>"},
        {"boolean written out", Without({IndentSource}), R"({"tag":"TD","attrs":[["nowrap",true]],"children":[{"text":"x"}]})",
         "<td nowrap=\"nowrap\">x</td>"},
        {"boolean minimised", Without({IndentSource, UnminimizeBooleanAttributes}),
         R"({"tag":"TD","attrs":[["nowrap",""]],"children":[{"text":"x"}]})", "<td nowrap>x</td>"},
        {"boolean unquoted", Without({IndentSource, QuoteAttributeValues}),
         R"({"tag":"TD","attrs":[["nowrap",true]],"children":[{"text":"x"}]})", "<td nowrap=nowrap>x</td>"},
        {"false boolean not written", Without({IndentSource}),
         R"({"tag":"TD","attrs":[["nowrap",false]],"children":[{"text":"x"}]})", "<td>x</td>"},
        {"FONT without attributes leaves its content", All,
         R"({"tag":"P","children":[{"tag":"FONT","children":[{"text":"x"}]}]})", "<p>x</p>"},
        {"FONT with a colour keeps its tags", All,
         R"({"tag":"FONT","attrs":[["color","#FF0000"]],"children":[{"text":"x"}]})",
         "<font color=\"#FF0000\">x</font>"},
        {"the generator meta element vanishes", All,
         R"({"tag":"HEAD","children":[{"tag":"META","attrs":[["name","GENERATOR"],["content","MSHTML 11.00.9600.19"]]},{"tag":"TITLE","inner":"t"}]})",
         "<head>\r\n  <title>t</title>\r\n</head>"},
        {"the unicode charset becomes the system code page", Without({IndentSource}),
         R"({"tag":"META","attrs":[["http-equiv","Content-Type"],["content","text/html; charset=unicode"]]})",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\" />"},
        {"the unicode charset stays without 8-bit preservation", Without({IndentSource, Preserve8BitCharacters}),
         R"({"tag":"META","attrs":[["content","text/html; charset=unicode"]]})",
         "<meta content=\"text/html; charset=unicode\" />"},
        {"an unterminated comment is completed", All, R"({"comment":"<!-- note"})", "<!-- note -->"},
        {"a space goes before the closing dashes", All, R"({"comment":"<!--note-->"})", "<!--note -->"},
        {"comments untouched without the option", Without({TerminateComments}), R"({"comment":"<!--note"})",
         "<!--note"},
        {"a prefixed unknown element is dropped with its content", All,
         R"({"tag":"P","children":[{"text":"a"},{"tag":"o:p","kind":"unknown","children":[{"text":"b"}]}]})",
         "<p>a</p>"},
        {"an unknown element is written like a known one", Without({IndentSource}),
         R"({"tag":"BLINK","kind":"unknown","children":[{"text":"b"}]})", "<blink>b</blink>"},
        {"an unknown element is never empty", Without({IndentSource}), R"({"tag":"FOO","kind":"unknown"})",
         "<foo>&nbsp;</foo>"},
        // Names are lowered as an HTML parser lowers them: ASCII letters
        // only. A dotted capital I or a Kelvin sign is kept, so that no
        // name turns into another ("LIN<Kelvin>" into "link").
        {"only ASCII letters of an element name are lowered", Without({IndentSource}),
         "{\"tag\":\"D\u0130V\",\"kind\":\"unknown\",\"children\":[{\"text\":\"x\"}]}",
         "<d\u0130v>x</d\u0130v>"},
        {"a Kelvin sign is not a K", Without({IndentSource}),
         "{\"tag\":\"LIN\u212A\",\"kind\":\"unknown\",\"children\":[{\"text\":\"x\"}]}",
         "<lin\u212A>x</lin\u212A>"},
        {"only ASCII letters of an attribute name are lowered", Without({IndentSource}),
         "{\"tag\":\"SPAN\",\"attrs\":[[\"\u0130D\",\"a\"],[\"TITLE\",\"b\"]],\"children\":[{\"text\":\"x\"}]}",
         "<span \u0130d=\"a\" title=\"b\">x</span>"},
        {"a generic element keeps its content without tags", All,
         R"({"tag":"P","children":[{"tag":"X","kind":"generic","children":[{"text":"c"}]}]})", "<p>c</p>"},
        {"a stray BR end tag dropped when terminating", All, R"({"tag":"/BR","kind":"unknown"})", ""},
        {"a stray BR end tag kept otherwise", Without({TerminateEmptyElements}),
         R"({"tag":"/BR","kind":"unknown"})", "</br>"},
        {"a BASE element hidden", All, R"({"tag":"BASE","attrs":[["href","file:///tmp/"]]})", ""},
        {"attribute names lowered", Without({IndentSource}),
         R"({"tag":"P","attrs":[["ALIGN","center"]],"children":[{"text":"x"}]})", "<p align=\"center\">x</p>"},
        {"values quoted only with a space without the option", Without({IndentSource, QuoteAttributeValues}),
         R"({"tag":"P","attrs":[["align","center"],["title","a b"]],"children":[{"text":"x"}]})",
         "<p align=center title=\"a b\">x</p>"},
        {"a double quote inside a value cannot end it", Without({IndentSource}),
         R"({"tag":"SPAN","attrs":[["title","say \"hi\""]],"children":[{"text":"x"}]})",
         "<span title=\"say &quot;hi&quot;\">x</span>"},
        {"empty class and align skipped", Without({IndentSource}),
         R"({"tag":"DIV","attrs":[["class",""],["align",""],["id","k"]],"children":[{"text":"x"}]})",
         "<div id=\"k\">x</div>"},
        {"design-time attributes skipped", Without({IndentSource}),
         R"({"tag":"IMG","attrs":[["DESIGNTIMEURL","a.gif"],["designtimesp","1"],["alt","x"]]})",
         "<img alt=\"x\" />"},
        {"style property names lowered, values kept", Without({IndentSource}),
         R"({"tag":"SPAN","attrs":[["style","COLOR: Red; FONT-FAMILY: Arial"]],"children":[{"text":"x"}]})",
         "<span style=\"color: Red; font-family: Arial\">x</span>"},
        {"style kept without the option", Without({IndentSource, LowercaseStylePropertyNames}),
         R"({"tag":"SPAN","attrs":[["style","COLOR: Red"]],"children":[{"text":"x"}]})",
         "<span style=\"COLOR: Red\">x</span>"},
        {"a node the snapshot does not describe is an error inside its parent", Without({IndentSource}),
         R"({"tag":"P","children":[{"bogus":1}]})", "<p>ERROR</p>"},
        {"an element already written yields nothing", Without({IndentSource}),
         R"({"tag":"DIV","id":1,"children":[{"tag":"B","id":2,"children":[{"text":"x"}]},{"tag":"B","id":2,"children":[{"text":"x"}]}]})",
         "<div><b>x</b></div>"},
    };
    for (const NodeCase &c : cases)
        EXPECT_EQ(Serialize(Json(c.json), c.options), QString::fromUtf8(c.expected)) << c.name;
}

TEST(HtmlSerializer, TextEncoding)
{
    struct Case {
        const char *name;
        HtmlSourceOptions options;
        const char *text;
        const char *expected;
    };
    const HtmlSourceOptions none = 0;
    const Case cases[] = {
        {"markup characters, all options", All, "a<b>&c\xC2\xA0", "a&lt;b&gt;&amp;c&nbsp;"},
        {"markup characters, no options", none, "a<b>&c\xC2\xA0", "a&lt;b&gt;&amp;c&nbsp;"},
        {"markup characters, entities only", SourceOption(UseEntityReferences), "a<b>&c\xC2\xA0",
         "a&lt;b&gt;&amp;c&nbsp;"},
        {"named characters by name", All, "\xC3\xA9 \xE2\x82\xAC \xCE\xB1 \"", "&eacute; &euro; &alpha; &quot;"},
        {"a character without a name as a number", All, "\xC4\x80", "&#256;"},
        {"8-bit characters kept without names", Without({UseEntityReferences}), "\xC3\xA9\xE2\x82\xAC\"",
         "\xC3\xA9\xE2\x82\xAC\""},
        {"outside the code page always a number", Without({UseEntityReferences}), "\xC4\x80\xE4\xB8\xAD",
         "&#256;&#20013;"},
        {"no 8-bit preservation: numbers", none, "\xC3\xA9", "&#233;"},
        {"a carriage return gets its line feed", All, "a\rb", "a\r\nb"},
        {"text that ends like a processing instruction is still text", All, "<?xml x?>", "&lt;?xml x?&gt;"},
        {"a character beyond 16 bits is one reference", none, "a\xF0\x9F\x98\x80" "b", "a&#128512;b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Serialize(QJsonObject{{QStringLiteral("text"), QString::fromUtf8(c.text)}}, c.options),
                  QString::fromUtf8(c.expected))
            << c.name;
}

// What a received message may hold in its text and attribute values never
// comes out as markup, whatever it ends with, and reads back as it was.
TEST(HtmlSerializer, HostileTextAndAttributeValuesStayText)
{
    struct Case {
        const char *name;
        HtmlSourceOptions options;
        const char *json;
        const char *expected;
    };
    const HtmlSourceOptions bare = Without({IndentSource, QuoteAttributeValues, AddNbsp});
    const HtmlSourceOptions flat = Without({IndentSource, AddNbsp});
    const Case cases[] = {
        {"markup in text that ends like a processing instruction", flat,
         R"({"tag":"P","children":[{"text":"<img src=x onerror=alert(1)>?>"}]})",
         "<p>&lt;img src=x onerror=alert(1)&gt;?&gt;</p>"},
        {"only the processing instruction's end", flat, R"({"tag":"P","children":[{"text":"?>"}]})", "<p>?&gt;</p>"},
        {"an escaped tag in a title", flat, R"({"tag":"P","attrs":[["title","&lt;b&gt;"]]})",
         "<p title=\"&amp;lt;b&amp;gt;\"></p>"},
        {"markup and quotes in a title", flat, R"({"tag":"P","attrs":[["title","\"><script>x()</script>"]]})",
         "<p title=\"&quot;&gt;&lt;script&gt;x()&lt;/script&gt;\"></p>"},
        {"unquoted: a value ending the tag", bare, R"({"tag":"P","attrs":[["title","a>b"]]})", "<p title=a&gt;b></p>"},
        {"unquoted: an empty value takes quotes", bare, R"({"tag":"P","attrs":[["title",""],["id","x"]]})",
         "<p title=\"\" id=x></p>"},
        {"unquoted: a tab, a single quote, an equals sign take quotes", bare,
         R"({"tag":"P","attrs":[["a","x\ty"],["b","it's"],["c","k=v"]]})", "<p a=\"x\ty\" b=\"it's\" c=\"k=v\"></p>"},
        {"unquoted: a double quote", bare, R"({"tag":"P","attrs":[["title","a\"b"]]})", "<p title=a&quot;b></p>"},
        {"unquoted: the empty element's slash stays out of the last value",
         Without({IndentSource, QuoteAttributeValues, AddSpaceInTerminatedEmptyElements, AddNbsp}),
         R"({"tag":"IMG","attrs":[["alt","x"]]})", "<img alt=x />"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Serialize(Json(c.json), c.options), QString::fromUtf8(c.expected)) << c.name;
}

TEST(HtmlSerializer, UrlsOfLocalFiles)
{
    struct Case {
        const char *name;
        HtmlSourceOptions options;
        const char *base;
        const char *tag;
        const char *attr;
        const char *value;
        const char *expected;
    };
    const Case cases[] = {
        {"inside the base folder: the bare file name", All, "file:///home/u/mail/index.html", "IMG", "src",
         "file:///home/u/mail/pic.png", "pic.png"},
        {"below the base folder, forward slashes", Without({UseBackSlashAsPathDelimiter}),
         "file:///home/u/mail/index.html", "IMG", "src", "file:///home/u/mail/img/pic.png", "img/pic.png"},
        {"without base: a local path with backslashes", All, "", "IMG", "src", "file:///home/u/pic.png",
         "\\home\\u\\pic.png"},
        {"without base: a local path", Without({UseBackSlashAsPathDelimiter}), "", "IMG", "src",
         "file:///home/u/pic.png", "/home/u/pic.png"},
        {"file protocol kept, relative URL", Without({ExcludeFileProtocol}), "file:///home/u/index.html", "IMG",
         "src", "file:///home/u/pic.png", "pic.png"},
        {"file protocol kept, no base handling", Without({ExcludeFileProtocol, ExcludeBaseURL}),
         "file:///home/u/index.html", "IMG", "src", "file:///home/u/pic.png", "file:///home/u/pic.png"},
        {"a local path href becomes a file URL", Without({ExcludeFileProtocol, ExcludeBaseURL}), "", "A", "href",
         "/home/u/doc.html", "file:///home/u/doc.html"},
        {"about:blank before an anchor removed", All, "", "A", "href", "about:blank#top", "#top"},
        {"a web address is left alone", All, "file:///home/u/index.html", "A", "href", "http://example.com/a?b=1&c=2",
         "http://example.com/a?b=1&amp;c=2"},
        {"a mail address is left alone", All, "file:///home/u/index.html", "A", "href", "mailto:a@b.c",
         "mailto:a@b.c"},
    };
    for (const Case &c : cases) {
        QJsonObject node{{QStringLiteral("tag"), QString::fromLatin1(c.tag)},
                         {QStringLiteral("attrs"),
                          QJsonArray{QJsonArray{QString::fromLatin1(c.attr), QString::fromLatin1(c.value)}}}};
        const QString out = Serialize(node, c.options | SourceOption(IndentSource), QString::fromLatin1(c.base));
        const QString attr = QString::fromLatin1(c.attr) + QStringLiteral("=\"") + QString::fromLatin1(c.expected) +
                             QLatin1Char('"');
        EXPECT_TRUE(out.contains(attr)) << c.name << ": " << out.toStdString();
    }
    // The BASE element itself is never made relative to itself.
    QJsonObject base{{QStringLiteral("tag"), QStringLiteral("BASE")},
                     {QStringLiteral("attrs"), QJsonArray{QJsonArray{QStringLiteral("href"),
                                                                     QStringLiteral("file:///home/u/mail/")}}}};
    EXPECT_EQ(Serialize(base, Without({HideBaseElement, UseBackSlashAsPathDelimiter, IndentSource}),
                        QStringLiteral("file:///home/u/mail/")),
              QStringLiteral("<base href=\"/home/u/mail/\" />"));
}

TEST(HtmlSerializer, TagSubstitutionLastMatchWins)
{
    HtmlSerializer s;
    s.Options = Without({IndentSource});
    s.TagsSubstitution = {{QStringLiteral("b"), QStringLiteral("strong")},
                          {QStringLiteral("I"), QStringLiteral("em")},
                          {QStringLiteral("B"), QStringLiteral("STRONG")}};
    QSet<qint64> visited;
    EXPECT_EQ(s.SerializeNode(Json(R"({"tag":"P","children":[{"tag":"B","children":[{"text":"x"}]},{"tag":"I","children":[{"text":"y"}]}]})"),
                              0, visited),
              QStringLiteral("<p><STRONG>x</STRONG><em>y</em></p>"));
}

TEST(HtmlSerializer, DocumentAndBody)
{
    const QJsonObject doc = Json(R"({"htmlCount":1,"bodyCount":1,"root":{"tag":"HTML","children":[
        {"tag":"HEAD","children":[{"tag":"TITLE","inner":"Hello"}]},
        {"tag":"BODY","attrs":[["bgcolor","#FFFFFF"]],"children":[{"tag":"P","children":[{"text":"Hi"}]}]}]}})");
    HtmlSerializer s;
    EXPECT_EQ(s.SerializeDocument(doc),
              QStringLiteral("<html>\r\n  <head>\r\n    <title>Hello</title>\r\n  </head>\r\n  <body bgcolor=\"#FFFFFF\">"
                             "\r\n    <p>Hi</p>\r\n  </body>\r\n</html>"));
    EXPECT_EQ(s.SerializeBody(doc), QStringLiteral("<body bgcolor=\"#FFFFFF\">\r\n  <p>Hi</p>\r\n</body>"));

    QJsonObject two = doc;
    two[QStringLiteral("htmlCount")] = 2;
    two[QStringLiteral("bodyCount")] = 2;
    EXPECT_EQ(s.SerializeDocument(two), EditorErrorText);
    EXPECT_EQ(s.SerializeBody(two), EditorErrorText);
    EXPECT_EQ(s.SerializeBody(Json(R"({"htmlCount":1,"bodyCount":1,"root":{"tag":"HTML"}})")), EditorErrorText);
}

TEST(HtmlSerializer, StyleText)
{
    EXPECT_EQ(GetStyleText(QStringLiteral("COLOR: RED; Font-SIZE: 10PT"), true),
              QStringLiteral("color: RED; font-size: 10PT"));
    EXPECT_EQ(GetStyleText(QStringLiteral("COLOR: RED"), false), QStringLiteral("COLOR: RED"));
}

TEST(HtmlSerializer, EntityTableHoldsTheHtml4Names)
{
    int named = 0;
    for (int c = 0; c < 65536; ++c)
        if (!EntityName(QChar(char16_t(c))).isEmpty())
            ++named;
    EXPECT_EQ(named, 252);
    EXPECT_TRUE(EntityName(QChar('\'')).isEmpty());
    EXPECT_EQ(EntityName(QChar(char16_t(0x3A9))), QStringLiteral("Omega"));
    EXPECT_EQ(EntityName(QChar(char16_t(0x2665))), QStringLiteral("hearts"));
}

// ---- textual steps --------------------------------------------------------------

TEST(HtmlSourceSteps, AddPrologue)
{
    const QString t = QStringLiteral("<html></html>");
    struct Case {
        const char *name;
        QString raw;
        QString docType;
        QString expected;
    };
    const QString dt = DefaultDocType;
    const Case cases[] = {
        {"the engine's document type disappears", dt + QStringLiteral("\r\n<html><body></body></html>"), QString(), t},
        {"a document type of the caller replaces it", dt + QStringLiteral("\r\n<html>"),
         QStringLiteral("<!DOCTYPE html>"), QStringLiteral("<!DOCTYPE html>\r\n") + t},
        {"other text before the element stays", QStringLiteral("<!-- saved -->\r\n") + dt + QStringLiteral("<HTML lang=en>"),
         QString(), QStringLiteral("<!-- saved -->\r\n") + t},
        {"kept with the default document type", dt + QStringLiteral("<html>"), dt, dt + QStringLiteral("\r\n") + t},
        {"nothing before the element", QStringLiteral("<html>"), QString(), t},
        {"no HTML tag at all", QStringLiteral("just text"), QString(), t},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddPrologue(t, c.raw, c.docType), c.expected) << c.name;
}

TEST(HtmlSourceSteps, CopyHeadScripts)
{
    const QString raw = QStringLiteral(
        "<html><head><script>a()</script><title>x</title><SCRIPT src=b.js></SCRIPT></head><body></body></html>");
    EXPECT_EQ(CopyHeadScripts(QStringLiteral("<head>\r\n  <title>x</title>\r\n</head>"), raw),
              QStringLiteral("<head>\r\n  <title>x</title>\r\n<script>a()</script>\r\n<SCRIPT src=b.js></SCRIPT>\r\n</head>"));
    const QString has = QStringLiteral("<head><script>z()</script></head>");
    EXPECT_EQ(CopyHeadScripts(has, raw), has);
    EXPECT_EQ(CopyHeadScripts(QStringLiteral("<body></body>"), raw), QStringLiteral("<body></body>"));
}

TEST(HtmlSourceSteps, PreservedSourceRepairs)
{
    const QString s = QStringLiteral("<!DOCTYPE x><!-- c -->Before<html><head><title>Old</title></head>"
                                     "<body class=a><p>x</p></body></html>");
    EXPECT_EQ(MovePrologueIntoBody(s, s),
              QStringLiteral("<!DOCTYPE x><!-- c --><html><head><title>Old</title></head><body class=a>Before<p>x</p>"
                             "</body></html>"));
    EXPECT_EQ(MovePrologueIntoBody(QStringLiteral("<BODY><p>y</p></BODY>"), s),
              QStringLiteral("<BODY>Before<p>y</p></BODY>"));
    EXPECT_EQ(SyncTitle(s, QStringLiteral("New & more")).count(QStringLiteral("<title>New &amp; more</title>")), 1);
    EXPECT_EQ(SyncTitle(s, QStringLiteral("</title><img src=x onerror=alert(1)>")).count(QStringLiteral("<img")), 0);
    EXPECT_EQ(SyncTitle(QStringLiteral("<title>"), QStringLiteral("x")), QStringLiteral("<title>"));
    EXPECT_EQ(RemoveDesignTimeAttributes(QStringLiteral(" <img designtimeurl=\"a.gif\" src=\"a.gif\" DESIGNTIMESP=\"12\"> ")),
              QStringLiteral("<img src=\"a.gif\">"));
    EXPECT_EQ(RemoveDesignTimeAttributes(QStringLiteral("<img DESIGNTIMESP=\"12>")), QStringLiteral("<img DESIGNTIMESP=\"12>"));
}


// The engine's own source with "<" and ">" escaped in attribute values only:
// in double and single quotes, the first, a middle and the last attribute,
// several tags; text, comments, end tags and the text of scripts and styles
// stay as they are, and so does an unfinished tag.
TEST(HtmlSerializer, AngleBracketsInAttributeValuesOfTheEnginesSource)
{
    const struct {
        const char *what;
        const char *source;
        const char *escaped;
    } cases[] = {
        {"none", "<p class=\"a\">x &lt; y</p>", "<p class=\"a\">x &lt; y</p>"},
        {"first, middle and last attribute",
         "<img alt=\"<a>\" src=\"x.png\" title=\"5 > 4\" data-x=\"<\">",
         "<img alt=\"&lt;a&gt;\" src=\"x.png\" title=\"5 &gt; 4\" data-x=\"&lt;\">"},
        {"single quotes, and a double quote inside them", "<a title='say \"<hi>\"'>t</a>",
         "<a title='say \"&lt;hi&gt;\"'>t</a>"},
        {"several tags, escaped values kept",
         "<a href=\"https://x/?a=1&amp;b=&quot;2&quot;\" title=\"a<b\">x</a> <b id=\"c>d\">y</b>",
         "<a href=\"https://x/?a=1&amp;b=&quot;2&quot;\" title=\"a&lt;b\">x</a> <b id=\"c&gt;d\">y</b>"},
        {"comments", "<!-- <a title=\"<\"> --><p title=\">\">", "<!-- <a title=\"<\"> --><p title=\"&gt;\">"},
        {"script and style text",
         "<script>if (a<b) x=\"<p title='>'>\";</script><style>p>b{}</style><i title=\">\">",
         "<script>if (a<b) x=\"<p title='>'>\";</script><style>p>b{}</style><i title=\"&gt;\">"},
        {"a doctype and a lone bracket", "<!DOCTYPE html>< <p title=\"<\">", "<!DOCTYPE html>< <p title=\"&lt;\">"},
        {"an unfinished tag", "<p title=\"a<b", "<p title=\"a&lt;b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscapeAngleBracketsInAttributes(QString::fromUtf8(c.source)), QString::fromUtf8(c.escaped)) << c.what;
}
