/*
 * Checks the helpers that turn HTML into plain text, build HTML from text, locate and edit a
 * document's body, and rewrite image sources, addresses and tags. Most tests are tables of input
 * and exact expected output, so a changed blank, letter case or line break in a result counts as a
 * failure. U() turns the byte strings of the tables into QString, and the failing input is usually
 * printed with the message. The tests share no state and can run in any order. The last group
 * feeds broken or very large input through RunAll() and limits the time it takes relative to an
 * ordinary page.
 */
#include "shared/HtmlStripTags.h"
#include "shared/HtmlText.h"
#include "shared/RegexRoutines.h"
#include "shared/InlineImageSources.h"

#include "TestUtil.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

// One table row for a routine that maps a string to a string. Both members hold UTF-8 and pass
// through U() before they are compared.
struct TextCase {
    const char *input;
    const char *expected;
};

// Decodes as UTF-8 because the tables hold characters outside ASCII, such as "café" and "€". Read
// as Latin-1, each of those bytes would become a character of its own and the comparison would
// fail.
QString U(const char *s)
{
    return QString::fromUtf8(s);
}

} // namespace

// ---- Stripping and plain text ---------------------------------------------------

TEST(HtmlTextStrip, StripHtmlTagsRemovesTagsAndEntities)
{
    // Stripping deletes an entity without putting its character in place. "a &lt; b" therefore
    // keeps the blank on either side and ends up with two in a row. HtmlToText differs here: it
    // decodes the entity.
    const TextCase cases[] = {
        {"a &lt; b", "a  b"},
        {"<p>Hello</p>&nbsp;World", "HelloWorld"},
        {"text<b", "text"},                              // an unclosed tag swallows the rest
        {"a > b", "a > b"},                              // ">" outside a tag is text
        {"<<b>>x", ">x"},                                // one ">" ends nested "<"
        {"AT&T", "AT&T"},                                // a lone "&" near the end stays
        {"Call AT&T now", "Call AT&T now"},
        {"Tom & Jerry; fine", "Tom & Jerry; fine"},      // blanks never belong to an entity
        {"&abcdefghij;x", "&abcdefghij;x"},              // ten characters without ";" stay
        {"&abcdefghi;x", "x"},                           // nine characters and ";" are an entity
        {"x&#39;y", "xy"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StripHtmlTags(U(c.input)), U(c.expected)) << c.input;
}

TEST(HtmlTextStrip, HtmlToTextDecodesEntities)
{
    // Entity names match in any letter case here ("&QUOT;", "&LT;"), and numbers may be decimal or
    // hexadecimal, with "x" or "X". Blanks are halved in pairs: four give two, while three give
    // one for the pair plus the one left over, again two. The line break between the two
    // paragraphs comes from the source text, not from the P tags.
    const TextCase cases[] = {
        {"&amp;x&nbsp;y&copy;", "&x y(c)"},
        {"&QUOT;q&Quot;&LT;&gt;", "\"q\"<>"},
        {"don&#39;t", "don't"},
        {"&#x41;&#X42;&#67;", "ABC"},
        {"caf&eacute; &Uuml;ber &szlig;", "café Über ß"},
        {"&euro;5 &ndash; &rsquo;&hellip;", "€5 – ’…"},
        {"&#150;&#146;", "–’"},                          // references into 128-159 mean Windows-1252
        {"&bogus;x", "x"},                               // unknown entities are dropped
        {"&amp;lt;", "&lt;"},                            // decoded once, not twice
        {"&lt;b&gt;bold", "<b>bold"},                    // decoded text is not a tag
        {"AT&T", "AT&T"},
        {"a    b", "a  b"},                              // pairs of blanks become one
        {"a   b", "a  b"},
        {"<p>One</p>\r\n<p>Two</p>", "One\r\nTwo"},
        {"&#0;&#xD800;&#99999999;x", "x"},               // impossible code points are dropped
    };
    for (const auto &c : cases)
        EXPECT_EQ(HtmlToText(U(c.input)), U(c.expected)) << c.input;
}

// ---- Tests -------------------------------------------------------------------------------

TEST(HtmlTextTests, LookAtTheStartOfTheText)
{
    // The padding puts the tag right at the limit: 195 blanks plus the five characters of "<html"
    // end at character 200 and are found. With one more blank they end at 201 and are not.
    const QString pad195(195, QLatin1Char(' '));
    const QString pad196(196, QLatin1Char(' '));
    EXPECT_TRUE(LooksLikeHtml(pad195 + QStringLiteral("<html>")));
    EXPECT_FALSE(LooksLikeHtml(pad196 + QStringLiteral("<html>")));
    EXPECT_TRUE(HasHtmlDoctype(QStringLiteral("<!doctype html>")));
    // A doctype that starts after 200 blanks is too late to count.
    EXPECT_FALSE(HasHtmlDoctype(QString(200, QLatin1Char(' ')) + QStringLiteral("<!DOCTYPE")));
    // Titles have a wider window: 293 blanks plus the seven characters of "<title>" make 300, and
    // 294 is one too many.
    EXPECT_TRUE(HasHtmlTitle(QString(293, QLatin1Char(' ')) + QStringLiteral("<title>")));
    EXPECT_FALSE(HasHtmlTitle(QString(294, QLatin1Char(' ')) + QStringLiteral("<title>")));
    // The window for the body tag is 1000 characters: 995 blanks plus the five of "<Body". The tag
    // name matches in mixed case.
    EXPECT_TRUE(HasHtmlBodyTag(QString(995, QLatin1Char(' ')) + QStringLiteral("<Body")));
    EXPECT_FALSE(HasHtmlBodyTag(QString(996, QLatin1Char(' ')) + QStringLiteral("<Body")));
    // Unlike the tag checks above, this one depends on letter case: the same tag in capitals does
    // not count as Word output.
    EXPECT_TRUE(IsWordGeneratedHtml(QStringLiteral("x<o:p></o:p>")));
    EXPECT_FALSE(IsWordGeneratedHtml(QStringLiteral("x<O:P></O:P>")));
    EXPECT_TRUE(IsHttpUrl(QStringLiteral("HTTPS://x")));
    // The scheme has to be at the very start; a leading blank is not trimmed away.
    EXPECT_FALSE(IsHttpUrl(QStringLiteral(" http://x")));
    EXPECT_FALSE(IsHttpUrl(QStringLiteral("ftp://x")));
}

TEST(HtmlTextTests, PersonalizationFields)
{
    // A field needs a known name between two percent signs. "%FOO_BAR%" has the right shape but an
    // unknown name, "%START" lacks its end, and the percent signs of "50% off, 20% more" enclose
    // no name. Some fields carry free text after a colon.
    const struct {
        const char *text;
        bool expected;
    } cases[] = {
        {"Dear %CONTACT_FIRST_NAME%,", true},
        {"%quick_text:Thanks%", true},
        {"%START%", true},
        {"%MESSAGE_WEB_FORM_FIELD:Email%", true},
        {"100% sure", false},
        {"%FOO_BAR%", false},
        {"%START", false},
        {"50% off, 20% more", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HasPersonalizationFields(U(c.text)), c.expected) << c.text;

    // The list gets the fields in text order, with their percent signs. The sign after "100" must
    // not pair with the one that opens "%now_date%", or that field would be lost. Two fields that
    // touch, "%now_date%%SALUTATION%", stay separate, names match in lower case too, and the text
    // of a RESPONSE field may run over a line break.
    QStringList list;
    EXPECT_TRUE(HasPersonalizationFields(
        QStringLiteral("Hi %CONTACT_FIRST_NAME%, 100% %now_date%%SALUTATION%\r\n%RESPONSE:a\r\nb%"), &list));
    EXPECT_EQ(list, QStringList({QStringLiteral("%CONTACT_FIRST_NAME%"), QStringLiteral("%now_date%"),
                                 QStringLiteral("%SALUTATION%"), QStringLiteral("%RESPONSE:a\r\nb%")}));
}

// ---- Builders ------------------------------------------------------------------------------

TEST(HtmlTextBuild, FontSizeMappings)
{
    // The two arrays are read in step, so a point size added here needs its HTML size at the same
    // place in the next array. The values sit on both sides of the steps: 10 points still gives
    // size 2, 11 gives 3, 18 gives 5 and 19 gives 6.
    const int points[] = {0, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 24, 25, 72};
    const int sizes[] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7};
    for (size_t i = 0; i < sizeof(points) / sizeof(points[0]); ++i)
        EXPECT_EQ(PointSizeToHtmlFontSize(points[i]), sizes[i]) << points[i];

    // The way back from HTML sizes. Sizes outside 1 to 7 fall back to the values of size 3, which
    // the rows for 0 and 8 check. The mappings are not exact inverses: 72 points becomes size 7,
    // and size 7 becomes 36 points.
    const struct {
        int size;
        int points;
        const char *css;
    } back[] = {{1, 8, "xx-small"}, {2, 10, "x-small"}, {3, 12, "small"}, {4, 14, "medium"}, {5, 18, "large"},
                {6, 24, "x-large"}, {7, 36, "xx-large"}, {0, 12, "small"}, {8, 12, "small"}};
    for (const auto &b : back) {
        EXPECT_EQ(HtmlFontSizeToPointSize(b.size), b.points) << b.size;
        EXPECT_EQ(HtmlFontSizeToCssName(b.size), QLatin1String(b.css)) << b.size;
    }
    // Agrees with the two steps above: 11 points is HTML size 3, and size 3 is "small".
    EXPECT_EQ(PointSizeToCssName(11), QStringLiteral("small"));
}

TEST(HtmlTextBuild, TextToHtml)
{
    // The point size is turned into an HTML size first, so 11 points appears as SIZE="3".
    EXPECT_EQ(TextToHtml(QStringLiteral("a\r\nb"), false, QStringLiteral("Arial"), 11),
              QStringLiteral("<FONT FACE=\"Arial\"><FONT SIZE=\"3\">a<BR>b</FONT></FONT>"));
    // The second argument puts a <BR> in front of the text. LF, CR and CRLF each count as one
    // break, and the break at the very end is dropped. An empty font and size 0 add no FONT tags.
    EXPECT_EQ(TextToHtml(QStringLiteral("a\nb\rc\r\n"), true, QString(), 0), QStringLiteral("<BR>a<BR>b<BR>c"));
    // Angle brackets and quotes are escaped, but "&" passes through unchanged, as it does in
    // EscapeHtmlText.
    EXPECT_EQ(TextToHtml(QStringLiteral("<x> \"q\" & y"), false, QString(), 0),
              QStringLiteral("&lt;x&gt; &quot;q&quot; & y"));
    // Empty text gives an empty result, even though a leading <BR> and a font are asked for.
    EXPECT_EQ(TextToHtml(QString(), true, QStringLiteral("Arial"), 10), QString());
    EXPECT_EQ(TextToHtml(QStringLiteral("x"), false, QString(), 20), QStringLiteral("<FONT SIZE=\"6\">x</FONT>"));
}

TEST(HtmlTextBuild, DocumentsAndStyleBlocks)
{
    // With no font, size or colour there is nothing to declare, so the whole block is left out
    // rather than written with an empty rule.
    EXPECT_EQ(MakeBodyStyleBlock(QString(), 0, QString()), QString());
    EXPECT_EQ(MakeBodyStyleBlock(QStringLiteral("Arial"), 10, QStringLiteral("#FF0000")),
              QStringLiteral("<style type=\"text/css\">\r\n<!--\r\n"
                             "  body { font-family: Arial; font-size: 10pt; color: #FF0000; }\r\n"
                             "  table { font-size: inherit; }\r\n-->\r\n</Style>\r\n"));
    // Just the properties that were given appear in the body rule. The table rule is there
    // whenever the block is.
    EXPECT_EQ(MakeBodyStyleBlock(QString(), 14, QString()),
              QStringLiteral("<style type=\"text/css\">\r\n<!--\r\n  body { font-size: 14pt; }\r\n"
                             "  table { font-size: inherit; }\r\n-->\r\n</Style>\r\n"));
    // With no font and size 0 the head stays empty, in line with the empty style block above.
    EXPECT_EQ(WrapHtmlDocument(QStringLiteral("Hi"), QString(), 0),
              QStringLiteral("<HTML>\r\n<HEAD>\r\n</HEAD>\r\n<BODY>\r\nHi\r\n</BODY>\r\n</HTML>"));
    // A size of -1 is treated as not given, like 0: the rule names the font alone. The text is
    // escaped and its line break becomes <BR> before it goes into the body.
    EXPECT_EQ(TextToHtmlDocument(QStringLiteral("a<b\r\nc"), QStringLiteral("Verdana"), -1),
              QStringLiteral("<HTML>\r\n<HEAD>\r\n<style type=\"text/css\">\r\n<!--\r\n  body { font-family: Verdana; }"
                             "\r\n  table { font-size: inherit; }\r\n-->\r\n</Style>\r\n</HEAD>\r\n<BODY>\r\n"
                             "a&lt;b<BR>c\r\n</BODY>\r\n</HTML>"));
}

// The body rule names the font so that a reader of the message finds it: the
// family without the foundry Qt adds, quoted where CSS would read the bare
// name as something else.
TEST(HtmlTextBuild, TheBodyRuleNamesTheFamilyAReaderFinds)
{
    // The reasons for quoting differ by row. A bare CSS name cannot begin with a digit or contain
    // a dot, a bare "Monospace" would mean the generic family, and an apostrophe has to be escaped
    // inside the quotes. The comma-separated list stays bare, because quotes around it would make
    // it a single family name.
    const struct {
        const char *font, *css;
    } cases[] = {
        {"DejaVu Sans", "DejaVu Sans"},
        {"C059 [UKWN]", "C059"},
        {"Nimbus Sans [URW ]", "Nimbus Sans"},
        {"3270 Narrow", "'3270 Narrow'"},
        {"Font.Awesome 5", "'Font.Awesome 5'"},
        {"Monospace", "'Monospace'"},
        {"O'Hare Sans", "'O\\'Hare Sans'"},
        {"Tahoma, Arial, sans-serif", "Tahoma, Arial, sans-serif"},
    };
    for (const auto &c : cases) {
        // Names the font of the row in the failure message, since the comparison below does not
        // print it.
        SCOPED_TRACE(c.font);
        EXPECT_EQ(MakeBodyStyleBlock(QString::fromUtf8(c.font), 0, QString()),
                  QStringLiteral("<style type=\"text/css\">\r\n<!--\r\n  body { font-family: %1; }\r\n"
                                 "  table { font-size: inherit; }\r\n-->\r\n</Style>\r\n")
                      .arg(QString::fromUtf8(c.css)));
    }
    // The FACE attribute drops the foundry in the same way as the body rule.
    EXPECT_EQ(TextToHtml(QStringLiteral("x"), false, QStringLiteral("C059 [UKWN]"), 0),
              QStringLiteral("<FONT FACE=\"C059\">x</FONT>"));
}

TEST(HtmlTextBuild, LinksImagesAndAddresses)
{
    EXPECT_EQ(MakeHtmlImageTag(QStringLiteral("pic.gif"), QStringLiteral("Logo")),
              QStringLiteral("<IMG alt=\"Logo\" src=\"pic.gif\" align=baseline border=0>"));
    // A path or text holding what HTML reads as markup stays in its attribute.
    EXPECT_EQ(MakeHtmlImageTag(QStringLiteral("/home/a&b/\"x\" <1>.gif"), QStringLiteral("A & \"B\"")),
              QStringLiteral("<IMG alt=\"A &amp; &quot;B&quot;\" src=\"/home/a&amp;b/&quot;x&quot; &lt;1&gt;.gif\" "
                             "align=baseline border=0>"));
    // Without an address there is nothing to link to, so the bare text comes back with no A tag
    // around it.
    EXPECT_EQ(MakeHtmlLink(QStringLiteral("Us"), QString(), true), QStringLiteral("Us"));
    // The last argument marks the target as a mail address and puts "MAILTO:" in front of it.
    EXPECT_EQ(MakeHtmlLink(QStringLiteral("Us"), QStringLiteral("a@b.c"), true),
              QStringLiteral("<A HREF=\"MAILTO:a@b.c\">Us</A>"));
    EXPECT_EQ(MakeHtmlLink(QStringLiteral("Site"), QStringLiteral("http://x"), false),
              QStringLiteral("<A HREF=\"http://x\">Site</A>"));

    // The prefix goes wherever it stands, not just at the start: both addresses of the first row
    // lose theirs. Letter case does not matter, and other schemes stay.
    const TextCase remove[] = {{"HTTP://a.b and https://c.d", "a.b and c.d"}, {"HtTpS://x", "x"}, {"ftp://x", "ftp://x"}};
    for (const auto &c : remove)
        EXPECT_EQ(RemoveHttpPrefix(U(c.input)), U(c.expected)) << c.input;
    const TextCase add[] = {{"", ""}, {"www.x.com", "http://www.x.com"}, {"HTTPS://x", "HTTPS://x"}, {"httpd.org", "httpd.org"}};
    for (const auto &c : add)
        EXPECT_EQ(AddHttpPrefix(U(c.input)), U(c.expected)) << c.input;
    // The "&" stays as it is, so the result shows two in a row: the one from the input and the one
    // that begins "&lt;".
    EXPECT_EQ(EscapeHtmlText(QStringLiteral("<a href=\"x\">&</a>")),
              QStringLiteral("&lt;a href=&quot;x&quot;&gt;&&lt;/a&gt;"));
}

TEST(HtmlTextBuild, Titles)
{
    EXPECT_EQ(GetHtmlTitle(QStringLiteral("<html><head><Title>My Page</TITLE></head>")), QStringLiteral("My Page"));
    EXPECT_EQ(GetHtmlTitle(QStringLiteral("<html><head></head>")), QString());
    // A title that is never closed runs to the end of the text.
    EXPECT_EQ(GetHtmlTitle(QStringLiteral("<title>Open end")), QStringLiteral("Open end"));

    // A title is filled in where it is missing or empty, and an existing one is kept. Without a
    // head there is no place for it and the text comes back unchanged. The title with "$1" and
    // "\0" must arrive literally: in a regular-expression replacement such sequences could be
    // taken as references to captured text.
    const struct {
        const char *html;
        const char *title;
        const char *expected;
    } cases[] = {
        {"<HEAD><TITLE></TITLE></HEAD>", "New", "<HEAD><title>New</title></HEAD>"},
        {"<head><title>Old</title></head>", "New", "<head><title>Old</title></head>"},
        {"<html><Head></head>", "A $1 & \\0", "<html><HEAD><TITLE>A $1 & \\0</TITLE></head>"},
        {"no head", "New", "no head"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SetHtmlTitle(U(c.html), U(c.title)), U(c.expected)) << c.html;
}

// ---- Body handling ------------------------------------------------------------------------

TEST(HtmlTextBody, FindBodyStartAndEnd)
{
    // The body tag in the comment on the first line is passed over because a real one follows. The
    // real tag opens on one line and closes on the next, so the search has to carry on across line
    // ends.
    const QStringList lines = {QStringLiteral("<html><!-- <body> -->"), QStringLiteral("<BODY bgcolor=white"),
                               QStringLiteral("  text=black>Hi"), QStringLiteral("</body></html>")};
    const HtmlTextPos start = FindHtmlBodyStart(lines);
    // Lines count from 0 but columns from 1. In "  text=black>Hi" the ">" is the 13th character,
    // so the body begins in column 14.
    EXPECT_EQ(start.Line, 2);
    EXPECT_EQ(start.Column, 14); // just after the ">" of line 2
    const HtmlTextPos end = FindHtmlBodyEnd(lines);
    // The end position is that of the "<" of "</body>", the first character of the last line, so
    // the text before it is the body.
    EXPECT_EQ(end.Line, 3);
    EXPECT_EQ(end.Column, 1);

    // The commented tag counts when it is the only one.
    const HtmlTextPos onlyComment = FindHtmlBodyStart({QStringLiteral("<!-- x --><body>y")});
    // Ten characters of comment and six of "<body>" come first, so the "y" is in column 17.
    EXPECT_EQ(onlyComment.Line, 0);
    EXPECT_EQ(onlyComment.Column, 17);

    // Found() is false when there is no body tag, when the tag has no ">", and when the closing
    // tag is absent. Callers need to ask it before they use Line and Column.
    EXPECT_FALSE(FindHtmlBodyStart({QStringLiteral("plain"), QStringLiteral("text")}).Found());
    EXPECT_FALSE(FindHtmlBodyStart({QStringLiteral("<body never closed")}).Found());
    EXPECT_FALSE(FindHtmlBodyEnd({QStringLiteral("<body>")}).Found());
}

TEST(HtmlTextBody, ExtractHtmlBody)
{
    // Without body tags the whole text counts as the body. Line ends come out as CRLF and one is
    // added after the last line, which is why "Hello\r\n" in front of "</body>" ends in two
    // breaks. The break right after "<body>" is kept as well.
    const TextCase cases[] = {
        {"<html><body>\r\nHello\r\n</body>\r\n</html>", "\r\nHello\r\n\r\n"},
        {"<HTML><HEAD></HEAD><BODY class=x>Hi <b>there</b></BODY></HTML>", "Hi <b>there</b>\r\n"},
        {"just text\nwith LF", "just text\r\nwith LF\r\n"},
        {"<body>\r\na</body>\r\nb</BODY>\r\nc", "\r\na</body>\r\nb\r\n"}, // the last "</BODY>" ends it
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractHtmlBody(U(c.input)), U(c.expected)) << c.input;
    // The title must not show up in the text. The break at the end matches the one ExtractHtmlBody
    // adds.
    EXPECT_EQ(HtmlBodyToText(QStringLiteral("<html><head><title>T</title></head><body><p>A&amp;B</p></body></html>")),
              QStringLiteral("A&B\r\n"));
}

// What a reader sees of a message: the preview line and the plain text of an
// HTML-only message.
TEST(HtmlTextBody, HtmlVisibleText)
{
    // HtmlToText keeps the line breaks of the source; here the tags decide the layout. "one\r\n
    // two" inside a DIV becomes "one two", while the end of a block or a BR starts a new line.
    // Several empty paragraphs and breaks between "top" and "bottom" shrink to one empty line, and
    // an empty paragraph at the end adds nothing.
    struct Case {
        const char *input;
        const char *expected;
    } cases[] = {
        {"<html><head><title>Welcome</title><style>body { font-family: Tahoma; }</style></head>"
         "<body><p>Hello&nbsp;there,</p><p>thanks &amp; goodbye</p></body></html>",
         "Hello there,\r\nthanks & goodbye"},
        // A style block in the body, a script and a comment show nothing.
        {"<body><STYLE type=\"text/css\">\r\np { color: red }\r\n</STYLE><!-- <p>hidden</p> -->"
         "<script>var a = 1 < 2;</script>Visible</body>",
         "Visible"},
        // Source line breaks and runs of blanks are one blank; blocks are lines.
        {"<div>one\r\n   two</div><div>three<br>four</div><ul><li>five</li><li>six</li></ul>",
         "one two\r\nthree\r\nfour\r\nfive\r\nsix"},
        // Inline tags add no blank; table cells are side by side.
        {"<p>a <b>bold</b> <i>W</i>ord</p><table><tr><td>x</td><td>y</td></tr><tr><td>z</td></tr></table>",
         "a bold Word\r\nx y\r\nz"},
        // Empty paragraphs leave at most one empty line.
        {"<p>top</p><p></p><p>&nbsp;</p><br><br><p>bottom</p><p></p>", "top\r\n\r\nbottom"},
        // "<" that opens no tag, and entities.
        {"1 < 2 &lt; 3 &gt; 0 &copy; &quot;q&quot;", "1 < 2 < 3 > 0 (c) \"q\""},
        // An unclosed style block hides the rest; plain text stays as it is.
        {"text<style>a{}", "text"},
        {"plain text only", "plain text only"},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HtmlVisibleText(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST(HtmlTextBody, InsertAtBodyStartAndEnd)
{
    // The inserted text gets a line of its own. A line break is added beside it where the body has
    // none, and one that is already there is used rather than doubled: "<body>\r\nHi" becomes
    // "<body>\r\nX\r\nHi". Rows with a body end in CRLF, while "plain", which has no body tag, is
    // joined to the text with a single break.
    const struct {
        const char *html;
        bool atStart;
        const char *expected;
    } cases[] = {
        {"<html><body>Hi</body></html>", true, "<html><body>\r\nX\r\nHi</body></html>\r\n"},
        {"<html><body>\r\nHi\r\n</body></html>", true, "<html><body>\r\nX\r\nHi\r\n</body></html>\r\n"},
        {"<html><body>Hi</body></html>", false, "<html><body>Hi\r\nX\r\n</body></html>\r\n"},
        {"<body>\r\nHi\r\n</body>", false, "<body>\r\nHi\r\nX\r\n</body>\r\n"},
        {"plain", true, "X\r\nplain"},
        {"plain", false, "plain\r\nX"},
    };
    for (const auto &c : cases) {
        const QString html = U(c.html);
        const QString result = c.atStart ? InsertAtHtmlBodyStart(html, QStringLiteral("X"))
                                         : InsertAtHtmlBodyEnd(html, QStringLiteral("X"));
        EXPECT_EQ(result, U(c.expected)) << c.html << (c.atStart ? " (start)" : " (end)");
    }
    // Inserting nothing returns the input as it is, without even the line break that the rows
    // above gain at the end.
    EXPECT_EQ(InsertAtHtmlBodyStart(QStringLiteral("<body>x"), QString()), QStringLiteral("<body>x"));
}

TEST(HtmlTextBody, RemoveHtmlTag)
{
    // The tag is removed in capitals and in small letters, but the mixed "<Pre>" stays. The
    // closing tag is a different string and is not touched by this call.
    EXPECT_EQ(RemoveHtmlTag(QStringLiteral("<PRE>a</PRE><pre>b<Pre>"), QStringLiteral("<PRE>")),
              QStringLiteral("a</PRE>b<Pre>"));
    // Removing can join a new tag; it goes too.
    EXPECT_EQ(RemoveHtmlTag(QStringLiteral("x<PR<PRE>E>y"), QStringLiteral("<PRE>")), QStringLiteral("xy"));
    // No more than 1001 removals.
    QString many;
    for (int i = 0; i < 1005; ++i)
        many += QStringLiteral("<pre>");
    // 1005 tags less 1001 removals leave four. The limit bounds the work, since each removal may
    // join a new tag.
    EXPECT_EQ(RemoveHtmlTag(many, QStringLiteral("<PRE>")), QStringLiteral("<pre><pre><pre><pre>"));
}

TEST(HtmlTextBody, WrapLongHtmlLines)
{
    // A lone LF becomes CRLF, and the break at the end of the text is dropped.
    EXPECT_EQ(WrapLongHtmlLines(QStringLiteral("short\nlines\r\n")), QStringLiteral("short\r\nlines"));

    // 300 words of 9 characters: 3000 characters on one line.
    QString words;
    for (int i = 0; i < 300; ++i)
        words += QStringLiteral("abcdefgh ");
    // Each word with its blank takes 9 characters, so 105 words make 945 and one more would pass
    // the limit of 950. The 300 words split into 105, 105 and 90, which gives three pieces of 945,
    // 945 and 810 characters.
    const QStringList pieces = WrapLongHtmlLines(words).split(QStringLiteral("\r\n"));
    ASSERT_EQ(pieces.size(), 3);
    // Breaks are added and nothing is taken away: the blank at a break stays at the end of its
    // piece, so joining the pieces gives the input back.
    EXPECT_EQ(pieces.join(QString()), words);
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        EXPECT_LE(pieces.at(i).size(), 950);
        EXPECT_GT(pieces.at(i).size(), 940); // as much as fits
        EXPECT_TRUE(pieces.at(i).endsWith(QLatin1Char(' ')));
    }

    // Never inside a quoted attribute value, even when it holds blanks.
    const QString value = QString(1200, QLatin1Char('v')).replace(100, 1, QLatin1Char(' '));
    const QString tag = QStringLiteral("<img alt=\"") + value + QStringLiteral("\" src=x>");
    const QString wrapped = WrapLongHtmlLines(QString(500, QLatin1Char('a')) + QLatin1Char(' ') + tag + QStringLiteral(" tail"));
    // With the added breaks taken out, the length must be that of the input: 500 letters, a blank,
    // the tag and the five characters of " tail".
    EXPECT_EQ(wrapped.split(QStringLiteral("\r\n")).join(QString()).size(), 500 + 1 + tag.size() + 5);
    EXPECT_TRUE(wrapped.contains(QLatin1Char('"') + value + QLatin1Char('"')));

    // A piece without a break character stays longer.
    const QString solid(2000, QLatin1Char('x'));
    EXPECT_EQ(WrapLongHtmlLines(solid), solid);
    const QStringList solidThenWord = WrapLongHtmlLines(solid + QStringLiteral(" word")).split(QStringLiteral("\r\n"));
    // The first place to break is the blank after the 2000 letters, so the long piece keeps that
    // blank and "word" starts the next line.
    EXPECT_EQ(solidThenWord, QStringList({solid + QLatin1Char(' '), QStringLiteral("word")}));
}

TEST(HtmlTextBody, CompleteHtmlDocument)
{
    // What gets added depends on what is there. "Hello" gets the full frame of HTML, HEAD and
    // BODY, a text with its own body gets just the HTML pair around it, and a complete document
    // gets no second frame.
    const QString doctype = HtmlDoctypeLine;
    EXPECT_EQ(CompleteHtmlDocument(QStringLiteral("Hello"), false, QString(), false, false),
              doctype + QStringLiteral("<HTML>\r\n<HEAD>\r\n</HEAD>\r\n<BODY>\r\nHello\r\n</BODY>\r\n</HTML>"));
    EXPECT_EQ(CompleteHtmlDocument(QStringLiteral("<body>x</body>"), false, QString(), false, false),
              doctype + QStringLiteral("<HTML>\r\n<body>x</body>\r\n</HTML>"));
    // KeepDoctype keeps an existing one only.
    const QString withDoctype = QStringLiteral("<!DOCTYPE html><html><body>x</body></html>");
    EXPECT_EQ(CompleteHtmlDocument(withDoctype, false, QString(), false, true), withDoctype);
    EXPECT_EQ(CompleteHtmlDocument(withDoctype, false, QString(), false, false), doctype + withDoctype);
    // Title (escaped), PRE removal and address repair: an address keeps its
    // escaped "&amp;"; one escaped twice is escaped once.
    EXPECT_EQ(CompleteHtmlDocument(QStringLiteral("<html><head></head><body><PRE>"
                                                  "<a href=\"http://x/?a=1&amp;b=2&amp;amp;c=3\">x</a></pre></body></html>"),
                                   true, QStringLiteral("A<B"), true, true),
              doctype + QStringLiteral("<html><HEAD><TITLE>A&lt;B</TITLE></head><body>"
                                       "<a href=\"http://x/?a=1&amp;b=2&amp;c=3\">x</a></body></html>"));
}

// ---- Regular-expression routines ------------------------------------------------------

TEST(HtmlTextRegex, GetHtmlImageSources)
{
    // Covers the spellings that have to be told apart: blanks around "=", an unquoted name, an
    // empty name, a value with a line break in it, backslashes, and the same file used twice.
    const QString html = QStringLiteral(
        "<BODY background=\"bg.gif\">\r\n"
        "<img alt=x SRC = \"a.gif\">\r\n"
        "<img src=b.png width=3>\r\n"
        "<img src=\"\">\r\n"
        "<table background=\"t.jpg\"><tr><TD background=\"c:\\pics\\td.jpg\">\r\n"
        "<img\r\nsrc=\"multi\r\nline.gif\"\r\n>\r\n"
        "<img src=\"a.gif\">");
    // The results are grouped by kind and do not follow the document: quoted images first, then
    // unquoted ones, then the body background, then those of tables and cells. "bg.gif" opens the
    // text but comes after the images. "a.gif" is listed twice because duplicates are kept, and
    // the empty source is left out.
    const struct {
        bool backgrounds;
        bool unquoted;
        QStringList expected;
    } cases[] = {
        {false, false, {"a.gif", "multi\r\nline.gif", "a.gif"}},
        {false, true, {"a.gif", "multi\r\nline.gif", "a.gif", "b.png"}},
        {true, false, {"a.gif", "multi\r\nline.gif", "a.gif", "bg.gif", "t.jpg", "c:\\pics\\td.jpg"}},
        {true, true, {"a.gif", "multi\r\nline.gif", "a.gif", "b.png", "bg.gif", "t.jpg", "c:\\pics\\td.jpg"}},
    };
    for (const auto &c : cases) {
        // Starts with an entry to show that the routine appends to the caller's list and does not
        // clear it.
        QStringList list{QStringLiteral("kept")};
        GetHtmlImageSources(html, list, c.backgrounds, c.unquoted);
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")} + c.expected) << c.backgrounds << c.unquoted;
    }
    // Unquoted body backgrounds need both flags.
    QStringList list;
    GetHtmlImageSources(QStringLiteral("<body background=bg.png>"), list, true, true);
    EXPECT_EQ(list, QStringList{QStringLiteral("bg.png")});
}

TEST(HtmlTextRegex, RepairUrlAmpersands)
{
    const TextCase cases[] = {
        {"<a href=\"http://x.com/?a=1&amp;b=2&amp;c=3\">", "<a href=\"http://x.com/?a=1&amp;b=2&amp;c=3\">"},
        {"https://x/?a&amp;amp;amp;b", "https://x/?a&amp;b"},
        {"<a href=\"https://x/?a=1&amp;amp;b=2&amp;c=3&amp;amp;d\">", "<a href=\"https://x/?a=1&amp;b=2&amp;c=3&amp;d\">"},
        {"Tom &amp;amp; Jerry http://x/ &amp;amp; more", "Tom &amp;amp; Jerry http://x/ &amp;amp; more"},
        {"see http://a/?x&amp;amp;y and http://b/?p&amp;amp;q", "see http://a/?x&amp;y and http://b/?p&amp;q"},
        {"HTTP://x/?a&amp;amp;b", "HTTP://x/?a&amp;amp;b"}, // the scheme is matched case-sensitively
        {"no address", "no address"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RepairUrlAmpersands(U(c.input)), U(c.expected)) << c.input;
}

TEST(HtmlTextRegex, SetHtmlImageSourcesToCid)
{
    // Mixes local paths, which are cut down to the file name, with a web address and a data URI,
    // which must stay whole. The data holds a "/" that would be cut at if it were taken for a
    // path. The unquoted background comes out in quotes, and the BASE tag with its HREF is gone
    // from the results.
    const QString html = QStringLiteral(
        "<base href=\"file:///C:/msg/\"><img src=\"C:\\Pics\\my photo.jpg\" width=2>"
        "<img src=\"http://web.com/a b.gif\"><img src=\"images/a%20b.png\">"
        "<body background=back.gif><td background=\"file:///x/y/t d.jpg\">"
        "<img src=\"data:image/png;base64,iVBO/Rw0K\">");
    // With replaceSpaces both a blank and its escaped form turn into an underscore, so "a%20b.png"
    // becomes "a_b.png". Without it the name keeps its spelling.
    const struct {
        bool useCid;
        bool replaceSpaces;
        const char *expected;
    } cases[] = {
        {false, false,
         "<img src=\"my photo.jpg\" width=2><img src=\"http://web.com/a b.gif\"><img src=\"a%20b.png\">"
         "<body background=\"back.gif\"><td background=\"t d.jpg\"><img src=\"data:image/png;base64,iVBO/Rw0K\">"},
        {true, false,
         "<img src=\"cid:my photo.jpg\" width=2><img src=\"http://web.com/a b.gif\"><img src=\"cid:a%20b.png\">"
         "<body background=\"cid:back.gif\"><td background=\"cid:t d.jpg\"><img src=\"data:image/png;base64,iVBO/Rw0K\">"},
        {true, true,
         "<img src=\"cid:my_photo.jpg\" width=2><img src=\"http://web.com/a b.gif\"><img src=\"cid:a_b.png\">"
         "<body background=\"cid:back.gif\"><td background=\"cid:t_d.jpg\"><img src=\"data:image/png;base64,iVBO/Rw0K\">"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SetHtmlImageSourcesToCid(html, c.useCid, c.replaceSpaces), U(c.expected))
            << c.useCid << c.replaceSpaces;

    // Running it again changes nothing.
    const QString once = SetHtmlImageSourcesToCid(html, true, true);
    // A source that already starts with "cid:" must not get the prefix a second time.
    EXPECT_EQ(SetHtmlImageSourcesToCid(once, true, true), once);
}

TEST(HtmlTextRegex, RemoveBaseHref)
{
    // A BASE tag without HREF stays, because it may set a target only. A line break between the
    // tag name and the attribute does not hide the tag.
    const TextCase cases[] = {
        {"a<BASE href=\"x/\">b<base target=_top>c", "ab<base target=_top>c"},
        {"<base target=x HREF=y>z>", "z>"}, // ends at the first ">" after HREF=
        {"<base\r\nhref=\"q\">", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RemoveBaseHref(U(c.input)), U(c.expected)) << c.input;
}

// ---- Bad input --------------------------------------------------------------------------

// Runs every routine over Text; the results are only checked for sanity.
static void RunAll(const QString &text)
{
    QStringList list;
    // Stripping only takes characters away, so the result cannot be longer than the input.
    // Decoding has to keep to the same bound: "&copy;" is six characters and its "(c)" three.
    EXPECT_LE(StripHtmlTags(text).size(), text.size());
    EXPECT_LE(HtmlToText(text).size(), text.size());
    // The list now holds the fields found, and the image sources are appended behind them.
    HasPersonalizationFields(text, &list);
    GetHtmlImageSources(text, list, true, true);
    RepairUrlAmpersands(text);
    SetHtmlImageSourcesToCid(text, true, true);
    ExtractHtmlBody(text);
    InsertAtHtmlBodyStart(text, QStringLiteral("x"));
    InsertAtHtmlBodyEnd(text, QStringLiteral("x"));
    RemoveHtmlTag(text, QStringLiteral("<PRE>"));
    CompleteHtmlDocument(text, true, QStringLiteral("t"), true, false);
    GetHtmlTitle(text);
    HtmlVisibleText(text);
}

TEST(HtmlTextBadInput, PathologicalMegabyteInputsStayFast)
{
    // The repeat counts below divide by the length of the repeated piece, so those inputs come to
    // about a megabyte: "<img " has five characters and is repeated mb / 5 times. The page they
    // are timed against is sized the same way, with 76 characters to a line.
    const int mb = 1 << 20;
    QStringList inputs;
    inputs << QStringLiteral("<img ").repeated(mb / 5);                                  // unclosed tag starts
    inputs << QStringLiteral("<img src=\"") + QString(mb, QLatin1Char('a')) + QStringLiteral("/\">");
    // Half a million slashes in a single path, so cutting it down to the file name must not start
    // over at each slash.
    inputs << QStringLiteral("<td background=\"") + QStringLiteral("a/").repeated(mb / 2) + QStringLiteral("/\">");
    inputs << QStringLiteral("<img src=\"x").repeated(mb / 11) + QLatin1Char('>');
    inputs << QStringLiteral("<body background=").repeated(mb / 17);
    inputs << QStringLiteral("<body background=\"x\" ").repeated(mb / 21) + QLatin1Char('>');
    inputs << QStringLiteral("<body background=\"x").repeated(mb / 19) + QStringLiteral(">\"");
    inputs << QStringLiteral("<img ") + QStringLiteral("src=\"a ").repeated(mb / 7) + QLatin1Char('>');
    inputs << QStringLiteral("<img src=x ").repeated(mb / 11) + QLatin1Char('>');
    inputs << QStringLiteral("<base ").repeated(mb / 6) + QStringLiteral("href=");
    // One address with some 200,000 escaped ampersands, aimed at RepairUrlAmpersands.
    inputs << QStringLiteral("http://x/") + QStringLiteral("&amp;").repeated(mb / 5);
    inputs << QStringLiteral("%CONTACT_").repeated(mb / 9);
    inputs << QStringLiteral("&amp").repeated(mb / 4) + QStringLiteral("<<<>>>").repeated(100);
    QString garbage(mb, Qt::Uninitialized);
    // The fixed seed produces the same garbage on each run, so a failure can be repeated.
    QRandomGenerator rng(42);
    for (int i = 0; i < mb; ++i)
        garbage[i] = QChar(ushort(rng.bounded(0x10000))); // lone surrogates included
    inputs << garbage;

    // A backtracking pattern takes minutes on these inputs, where the
    // routines' linear work takes about as long as on an ordinary page of the
    // same size. Each input is held against such a page, timed just before
    // it, so a slow build or a loaded machine slows both alike; the factor
    // leaves room for inputs that are all tags, and for a burst of load.
    const QString page =
        QStringLiteral("<p>Thank you for your order, <b>Anna</b> &amp; team. <img src=\"a.gif\"></p>\r\n")
            .repeated(mb / 76);
    QElapsedTimer timer;
    for (const QString &input : inputs) {
        timer.restart();
        RunAll(page);
        const qint64 linear = timer.elapsed();
        timer.restart();
        RunAll(input);
        const qint64 took = timer.elapsed();
        // The added second keeps the limit usable when the page takes next to no time. If the page
        // takes 40 ms, the input may take up to 3000 ms. The message shows the first 20
        // characters, since the inputs are about a megabyte long.
        EXPECT_LT(took, 50 * linear + 1000) << input.left(20).toStdString() << ": " << took << " ms against "
                                            << linear << " ms on an ordinary page";
    }
}

TEST(HtmlTextBadInput, HugeLinesAndUnterminatedTags)
{
    const QString huge = QStringLiteral("<html><body>") + QString(3 * 1024 * 1024, QLatin1Char('z')) +
                         QStringLiteral("<img src=\"a b.gif\"");
    // The unclosed image tag swallows the rest of the text, so just the letters remain.
    EXPECT_EQ(StripHtmlTags(huge), QString(3 * 1024 * 1024, QLatin1Char('z')));
    // Extracting the body does not interpret the tags in it: the 18 characters of the unclosed
    // image tag stay, and the CRLF at the end adds two.
    EXPECT_EQ(ExtractHtmlBody(huge).size(), 3 * 1024 * 1024 + 18 + 2);
    EXPECT_EQ(SetHtmlImageSourcesToCid(huge, true, true), huge); // no ">": not a tag
}
