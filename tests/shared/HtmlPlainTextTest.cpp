// The plain text beside an HTML message: what a plain-text reader of the
// text/plain part reads.
#include "shared/HtmlPlainText.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// One conversion: what names the rule and labels a failure, html is the input and plain the exact
// expected text. Both texts are UTF-8 and end at their first zero byte, so a case cannot contain
// one.
struct Case {
    const char *what;
    const char *html;
    const char *plain;
};

} // namespace

// Compares whole outputs, so a stray blank, a missing carriage return or an extra empty line fails
// a case. Lines are joined by CR LF whatever the input uses, and no line break follows the last
// line. Blocks differ in the gap they leave: paragraphs, headings and lists are set off by an
// empty line, while DIVs, table rows and Word's MsoNormal paragraphs only start a new line.
// Several empty blocks in a row still give a single empty line.
TEST(HtmlPlainText, LaysTheMessageOutForAPlainTextReader)
{
    // Some expected blanks are easy to lose when editing. An empty line inside a quotation is
    // written as "> " with its trailing blank, and nested marks add up, as in "> > inner". A
    // signature's "--" ends in a blank even where the markup has none, although blanks at a line's
    // end are otherwise dropped. In tables each cell after the first adds a bar, so a row of a,
    // empty, empty, d reads "a | | | d", while a row with nothing in it disappears. A link's
    // address is left out when its text already shows it, or when it only points within the page.
    const Case cases[] = {
        {"paragraphs stand apart by one empty line",
         "<p>Dear Ann,</p><p>Your order ships.</p>\r\n<p>Regards</p>",
         "Dear Ann,\r\n\r\nYour order ships.\r\n\r\nRegards"},
        {"the editor's lines (one DIV a line) and its empty lines",
         "<div>Dear Ann,</div><div><br></div><div>Line one</div><div>Line two</div><div>&nbsp;</div><div>Bye</div>",
         "Dear Ann,\r\n\r\nLine one\r\nLine two\r\n\r\nBye"},
        {"line breaks, and a document made of plain text",
         "<HTML>\r\n<HEAD>\r\n<style type=\"text/css\">\r\n<!--\r\n  body { font-size: small; }\r\n-->\r\n</Style>\r\n"
         "</HEAD>\r\n<BODY>\r\nDear Ann,<BR><BR>Line one<BR>Line two<BR>\r\n</BODY>\r\n</HTML>",
         "Dear Ann,\r\n\r\nLine one\r\nLine two"},
        {"headings", "<h1>Opening hours</h1>We are open.", "Opening hours\r\n\r\nWe are open."},
        {"list items keep their bullets and numbers",
         "<p>Steps:</p><ul><li>one</li><li>two <b>in bold</b></li></ul><ol><li>first</li><li>second</li></ol>"
         "<ol start=\"3\"><li>third</li></ol>",
         "Steps:\r\n\r\n- one\r\n- two in bold\r\n\r\n1. first\r\n2. second\r\n\r\n3. third"},
        {"a list inside a list, and an item of two lines",
         "<ul><li>a<ul><li>b</li><li>c</li></ul></li><li>d<br>more</li><li><p>e</p></li></ul>after",
         "- a\r\n  - b\r\n  - c\r\n- d\r\n  more\r\n- e\r\n\r\nafter"},
        {"a table row stays on one line, its cells apart",
         "<div>open:</div><table><tbody><tr><td>Monday to Friday</td><td>9am to 5pm</td></tr>\r\n"
         "<tr><td>Saturday</td><td></td></tr><tr><th><p class=MsoNormal>Sunday</p></th>\r\n"
         "<td><div><p>closed</p></div><br></td></tr></tbody></table><div>Thanks</div>",
         "open:\r\nMonday to Friday | 9am to 5pm\r\nSaturday |\r\nSunday | closed\r\nThanks"},
        {"an empty cell keeps its column: first, middle, last, several, a row of none",
         "<table><tr><td></td><td>b</td><td>c</td></tr><tr><td>a</td><td> </td><td>c</td></tr>"
         "<tr><td>a</td><td>b</td><td></td></tr><tr><td>a</td><td></td><td></td><td>d</td></tr>"
         "<tr><td>a</td><td><br></td><td><p></p></td></tr><tr><td></td><td></td></tr><tr><td>e</td>"
         "</table>after",
         "| b | c\r\na | | c\r\na | b |\r\na | | | d\r\na | |\r\ne\r\nafter"},
        {"a row left open ends where the table ends", "<table><tr><td>a</td><td></td></table>", "a |"},
        {"a table that lays a message out keeps its lines",
         "<table><tr><td><p>Dear Ann,</p><p>Thanks.<br>Bye</p><ul><li>a</li><li>b</li></ul></td></tr></table>"
         "<table><tr><td>Left<br>side</td><td>right</td></tr></table>",
         "Dear Ann,\r\n\r\nThanks.\r\nBye\r\n\r\n- a\r\n- b\r\nLeft\r\nside | right"},
        {"the quoted original: quoted as a plain reply quotes, with its header's addresses",
         "<div>Thanks.</div><DIV>&nbsp;</DIV>\r\n<BR>\r\n<BLOCKQUOTE Style=\"PADDING-LEFT: 5px\">\r\n"
         "<DIV class=\"MessageHeader\" Align=left>\r\n<HR TabIndex=-1>\r\n<DIV style=\"font-size: 10pt\">\r\n"
         "<b>From:</b> <A HREF=\"MAILTO:bob@example.com\">Bob Carter</A>\r\n"
         "<BR><b>To:</b> <A HREF=\"MAILTO:sales@vendor.example\">sales@vendor.example</A>\r\n"
         "<BR><b>Subject:</b> Hours\r\n</DIV>\r\n<P>\r\nWhen are you open?<BR><BR>Bob</DIV>\r\n</BLOCKQUOTE>",
         "Thanks.\r\n\r\n> From: Bob Carter <bob@example.com>\r\n> To: sales@vendor.example\r\n> Subject: Hours\r\n> "
         "\r\n> When are you open?\r\n> \r\n> Bob"},
        {"a quotation inside a quotation",
         "<blockquote>outer<blockquote><div>inner</div></blockquote>after</blockquote>end",
         "> outer\r\n> \r\n> > inner\r\n> \r\n> after\r\n\r\nend"},
        {"no empty line at the start or the end, and no line of blanks",
         "<br><div>&nbsp;</div><div> </div><p>Text &nbsp;</p><div>&nbsp;&nbsp;</div><p></p><br>", "Text"},
        {"runs of white space are one blank; inline tags join words",
         "<div>  a <b>bold</b>\r\n   <i>W</i>ord&nbsp;&nbsp;two</div>", "a bold Word  two"},
        {"the head, comments, style sheets and scripts show nothing; entities are decoded",
         "<html><head><title>T</title><style>p{}</style></head><body><!-- <p>c</p> --><script>x<y</script>"
         "A &amp; B &lt;tag&gt; caf&eacute; 1 < 2</body></html>",
         "A & B <tag> caf\xc3\xa9 1 < 2"},
        {"links show their address where their text does not",
         "<a href=\"http://www.gizmo.example\">www.gizmo.example</a> and <a href=\"https://shop.example/buy\">our "
         "shop</a>, <a href=\"#top\">top</a>, <a href=\"mailto:ann@x.example?subject=Hi\">ann@x.example</a>, "
         "<a href=\"mailto:ann@x.example\"><img src=\"x.png\"></a>",
         "www.gizmo.example and our shop <https://shop.example/buy>, top, ann@x.example, ann@x.example"},
        {"a web address typed with a blank keeps it, as a browser follows it",
         "<p>See our site</p><p><a href=\"https://relay.test/shop?a=1&amp;b=two words\">See our site</a> or "
         "<a href=\" http://x.example/a b \">x.example/a b</a></p>",
         "See our site\r\n\r\nSee our site <https://relay.test/shop?a=1&b=two%20words> or x.example/a b "
         "<http://x.example/a%20b>"},
        {"preformatted text keeps its blanks and lines",
         "<p>Code:</p><pre>\r\n  indented  line\r\n\r\nnext</pre><p>after</p>",
         "Code:\r\n\r\n  indented  line\r\n\r\nnext\r\n\r\nafter"},
        {"Word's paragraphs are lines",
         "<p class=MsoNormal>Hello Bob,<o:p></o:p></p><p class=MsoNormal><o:p>&nbsp;</o:p></p>"
         "<p class=MsoNormal>Line one<o:p></o:p></p><p style='margin:0cm'>Line two</p>",
         "Hello Bob,\r\n\r\nLine one\r\nLine two"},
        {"an image reads as its alternative text, in a link too",
         "<p>See image: <img src=\"https://img.example/a.png\" alt=\"Front  view\">, and "
         "<img src=\"b.png\"> <a href=\"https://shop.example\"><img alt=\"Our logo\" src=\"l.png\"></a></p>",
         "See image: [Front view], and [Our logo] <https://shop.example>"},
        {"a picture on a line of its own", "<p>Our product:</p><p><img alt=\"Widget\" src=\"w.gif\"></p><p>Bye</p>",
         "Our product:\r\n\r\n[Widget]\r\n\r\nBye"},
        {"plain text", "plain text only", "plain text only"},
        {"an unclosed tag takes the rest", "text<img src=\"a", "text"},
        {"a signature's dashes keep their blank", "<p>Regards</p><p>-- <br>Anna<br>--</p>", "Regards\r\n\r\n-- \r\nAnna\r\n-- "},
        {"nothing", "", ""},
    };
    // The loop goes on after a mismatch, so one run reports each broken rule, with its description
    // in the trace.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides become std::string, which compares contents where two char pointers would
        // compare addresses. The result is turned back into UTF-8, so the accented letter in the
        // entity case must match as the two bytes c3 a9.
        EXPECT_EQ(HtmlMessagePlainText(QString::fromUtf8(c.html)).toStdString(), std::string(c.plain));
    }
}

// Hostile markup: every tag and text is read once (a quadratic reading would
// run for hours on these), and deep nesting cannot make the text grow with
// the square of its depth.
TEST(HtmlPlainText, LargeAndBrokenMarkup)
{
    // About a million characters, which is enough to make work that grows with the square of the
    // length show up as a test that does not finish.
    const int mb = 1 << 20;
    // Each divisor is the length of the repeated piece, so the inputs come out at about the same
    // size: "<blockquote>x" has 13 characters and is repeated mb / 13 times. A changed piece needs
    // its divisor changed too. Between them the inputs cover nesting that is never closed, closing
    // tags that were never opened, an attribute value, style sheet or comment that never ends,
    // many short lines, and entities without their semicolon followed by loose angle brackets.
    const QStringList inputs{
        QStringLiteral("<blockquote>x").repeated(mb / 13),
        QStringLiteral("<ul><li>x").repeated(mb / 9),
        QStringLiteral("<ol><li>").repeated(mb / 8),
        QStringLiteral("</blockquote></ul></table></a>").repeated(mb / 30),
        QStringLiteral("<table><tr><td>x").repeated(mb / 16),
        QStringLiteral("<a href=\"mailto:x@y\">").repeated(mb / 21),
        QStringLiteral("<p a=\"").repeated(mb / 6),
        QStringLiteral("<style>").repeated(mb / 7),
        QStringLiteral("<!--").repeated(mb / 4),
        QStringLiteral("x<br>").repeated(mb / 5),
        QStringLiteral("&amp").repeated(mb / 4) + QStringLiteral("<<<>>>").repeated(100),
    };
    // Nothing here checks the wording of the result. A case passes by returning at all and by
    // keeping the output in proportion to the input.
    for (const QString &input : inputs) {
        const QString text = HtmlMessagePlainText(input);
        // The bound is linear in the input but generous, since each short line may carry a long
        // run of quote marks or indents. Only the first 20 characters are printed on failure,
        // because the whole input would flood the log.
        EXPECT_LT(text.size(), 300 * input.size()) << input.left(20).toStdString();
    }
    // The quote marks and indents stop growing past a reasonable depth.
    const QString deep = HtmlMessagePlainText(QStringLiteral("<blockquote>x").repeated(1000));
    // The first levels must still be quoted in full, so a limit on depth cannot be met by dropping
    // the marks altogether. The middle line belongs to the outer quotation and separates it from
    // the inner one.
    EXPECT_TRUE(deep.startsWith(QLatin1String("> x\r\n> \r\n> > x"))) << deep.left(40).toStdString();
    // Allows 200 characters a level, 200,000 in all. With two characters of marks for each level
    // and no limit, the text lines alone would need 2 + 4 + ... + 2000 = 1,001,000 characters, so
    // this fails if the limit on depth is lost.
    EXPECT_LT(deep.size(), 1000 * 200);
}
