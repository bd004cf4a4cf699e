// What the message editor frame works out without a window.
#include "respond/EditorRoutines.h"
#include "shared/HtmlText.h"

#include <gtest/gtest.h>

// The default font's rule goes first into the head, where the message's own
// rules for the body come after it, and never twice.
TEST(EditorDefaultFontRule, GoesFirstIntoTheHeadOnce)
{
    const QString block = MakeBodyStyleBlock(QStringLiteral("DejaVu Sans"), 9, QString());
    ASSERT_EQ(block, QStringLiteral("<style type=\"text/css\">\r\n<!--\r\n  body { font-family: DejaVu Sans; "
                                    "font-size: 9pt; }\r\n  table { font-size: inherit; }\r\n-->\r\n</Style>\r\n"));
    const struct {
        const char *name;
        QString html, expected;
    } cases[] = {
        {"a head", QStringLiteral("<html><head><title>T</title><style>body { font-size: 14pt }</style></head>"
                                  "<body>x</body></html>"),
         QStringLiteral("<html><head>\r\n") + block +
             QStringLiteral("<title>T</title><style>body { font-size: 14pt }</style></head><body>x</body></html>")},
        {"a head with attributes", QStringLiteral("<HTML><HEAD profile=\"p\"></HEAD><BODY>x</BODY></HTML>"),
         QStringLiteral("<HTML><HEAD profile=\"p\">\r\n") + block + QStringLiteral("</HEAD><BODY>x</BODY></HTML>")},
        {"no head", QStringLiteral("<html lang=\"en\"><header>h</header><body>x</body></html>"),
         QStringLiteral("<html lang=\"en\">\r\n<HEAD>\r\n") + block +
             QStringLiteral("</HEAD><header>h</header><body>x</body></html>")},
        {"a fragment", QStringLiteral("<p>x</p>"), block + QStringLiteral("<p>x</p>")},
        {"the rule there already (a message edited again)",
         QStringLiteral("<html><head><STYLE type=text/css>BODY { FONT-FAMILY: DejaVu Sans; FONT-SIZE: 9pt; }</STYLE>"
                        "</head><body>x</body></html>"),
         QStringLiteral("<html><head><STYLE type=text/css>BODY { FONT-FAMILY: DejaVu Sans; FONT-SIZE: 9pt; }</STYLE>"
                        "</head><body>x</body></html>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WithDefaultFontRule(c.html, QStringLiteral("DejaVu Sans"), 9), c.expected);
    }
    // Another default font is a rule of its own.
    EXPECT_TRUE(WithDefaultFontRule(cases[4].html, QStringLiteral("DejaVu Serif"), 9).contains(QStringLiteral("DejaVu Serif")));
    // No font named: nothing to add.
    EXPECT_EQ(WithDefaultFontRule(QStringLiteral("<html><head></head></html>"), QString(), 0),
              QStringLiteral("<html><head></head></html>"));
    EXPECT_TRUE(WithDefaultFontRule(QStringLiteral("<html><head></head></html>"), QString(), 11)
                    .contains(QStringLiteral("body { font-size: 11pt; }")));
}

// A response that names no caret place opens with the caret at the end of
// its greeting; one that names it, or has no greeting, is left alone.
TEST(EditorGreetingCaret, MarkerGoesAfterTheFirstGreeting)
{
    const struct {
        const char *name;
        bool html;
        QString text, expected;
    } cases[] = {
        {"plain, greeting line", false, QStringLiteral("%SALUTATION%,\r\n\r\nThanks.\r\n%SALUTATION%"),
         QStringLiteral("%SALUTATION%,#START#\r\n\r\nThanks.\r\n%SALUTATION%")},
        {"plain, greeting last", false, QStringLiteral("Text\r\n%salutation% and more"),
         QStringLiteral("Text\r\n%salutation% and more#START#")},
        {"plain, LF only", false, QStringLiteral("%SALUTATION%\nThanks"), QStringLiteral("%SALUTATION%#START#\nThanks")},
        {"plain, no greeting", false, QStringLiteral("Prices attached."), QStringLiteral("Prices attached.")},
        {"plain, own marker", false, QStringLiteral("%SALUTATION%\r\n\r\n#START#Thanks"),
         QStringLiteral("%SALUTATION%\r\n\r\n#START#Thanks")},
        {"plain, START field", false, QStringLiteral("%SALUTATION%\r\n%START%"), QStringLiteral("%SALUTATION%\r\n%START%")},
        {"html, paragraph", true, QStringLiteral("<html><body><p>%SALUTATION%,</p><p>Thanks</p></body></html>"),
         QStringLiteral("<html><body><p>%SALUTATION%,#START#</p><p>Thanks</p></body></html>")},
        {"html, bold greeting then break", true, QStringLiteral("<P><B>%SALUTATION%</B><BR>Thanks</P>"),
         QStringLiteral("<P><B>%SALUTATION%</B>#START#<BR>Thanks</P>")},
        {"html, no tag after", true, QStringLiteral("%SALUTATION%, hello"), QStringLiteral("%SALUTATION%, hello#START#")},
        {"html, no greeting", true, QStringLiteral("<p>Thanks</p>"), QStringLiteral("<p>Thanks</p>")},
        {"html, own marker", true, QStringLiteral("<p>%SALUTATION%</p><p>#START#</p>"),
         QStringLiteral("<p>%SALUTATION%</p><p>#START#</p>")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(WithStartMarkerAfterGreeting(c.text, c.html), c.expected) << c.name;
}

// A plain quick text at the plain-text editor's caret: one of several lines
// on lines of its own, apart from the rest of the line and the line after
// it (a blank line below does that); a few words a space apart from the
// words beside them, not after a space or an opening bracket, and on a line
// of their own when the caret stands where a block ended. The caret stays
// at the end of the snippet (before the line break that follows it). A
// snippet that ends with a line break keeps exactly that one (never a second
// from the line it goes into), and the caret goes after it.
TEST(EditorPlainSnippet, StandsApartFromTheWordsAroundIt)
{
    const QString lines = QStringLiteral("Open:\r\n  Monday 9am");
    const QString crlf = QStringLiteral("\r\n");
    const struct {
        const char *name;
        QString snippet, before, after;
        bool nextLineBlank, afterBlock;
        QString text;
        int caretAt;   // -1: after the whole text
        bool block;
        bool caretOnNextLine = false;
    } cases[] = {
        {"words after a sentence", QStringLiteral("I have attached it."), QStringLiteral("feedback."), QString(), false,
         false, QStringLiteral(" I have attached it."), -1, false},
        {"words before a word", QStringLiteral("Yes,"), QString(), QStringLiteral("Alpha"), false, false,
         QStringLiteral("Yes, "), -1, false},
        {"words between words", QStringLiteral("Charlie"), QStringLiteral("Alpha"), QStringLiteral("Bravo"), false,
         false, QStringLiteral(" Charlie "), -1, false},
        {"words after a space, before a space", QStringLiteral("Charlie"), QStringLiteral("Alpha "),
         QStringLiteral(" Bravo"), false, false, QStringLiteral("Charlie"), -1, false},
        {"words after an opening bracket, before a full stop", QStringLiteral("page 2"), QStringLiteral("See ("),
         QStringLiteral(")."), false, false, QStringLiteral("page 2"), -1, false},
        {"words on an empty line", QStringLiteral("Thanks."), QString(), QString(), true, false,
         QStringLiteral("Thanks."), -1, false},
        {"words where a block ended, a blank line below", QStringLiteral("Thanks."), QStringLiteral("  Monday 9am"),
         QString(), true, true, crlf + QStringLiteral("Thanks."), -1, false},
        {"words where a block ended, text below", QStringLiteral("Thanks."), QStringLiteral("  Monday 9am"), QString(),
         false, true, crlf + QStringLiteral("Thanks.") + crlf, 9, false},
        {"words where a block ended before the rest of its line", QStringLiteral("Thanks."),
         QStringLiteral("Monday 9am"), QStringLiteral("Alpha"), false, true, crlf + QStringLiteral("Thanks.") + crlf, 9,
         false},
        {"lines after a sentence", lines, QStringLiteral("answering."), QString(), false, false, crlf + lines + crlf,
         2 + int(lines.size()), true},
        {"lines after a sentence, a blank line below", lines, QStringLiteral("answering."), QString(), true, false,
         crlf + lines, -1, true},
        {"lines on an empty line, a blank line below", lines, QString(), QString(), true, false, lines, -1, true},
        {"lines on an empty line, text below", lines, QString(), QString(), false, false, lines + crlf,
         int(lines.size()), true},
        {"lines in the middle of a line", lines, QStringLiteral("Alpha "), QStringLiteral("Bravo"), true, false,
         crlf + lines + crlf, 2 + int(lines.size()), true},
        {"lines at the start of a line", lines, QString(), QStringLiteral("Alpha"), false, false, lines + crlf,
         int(lines.size()), true},
        {"lines where a block ended", lines, QStringLiteral("  Monday 9am"), QString(), true, true, crlf + lines, -1,
         true},
        {"lines ending with a line break, on an empty line, text below", lines + crlf, QStringLiteral("  "), QString(),
         false, false, lines + crlf, -1, true},
        {"lines ending with a line break, on an empty line, a blank line below", lines + crlf, QString(), QString(),
         true, false, lines, -1, true, true},
        {"lines ending with a line feed, after a sentence, a blank line below", lines + QStringLiteral("\n"),
         QStringLiteral("answering."), QString(), true, false, crlf + lines, -1, true, true},
        {"lines ending with a line break, at the start of a line", lines + crlf, QString(), QStringLiteral("Alpha"),
         false, false, lines + crlf, -1, true},
        {"lines ending with a line break, in the middle of a line", lines + crlf, QStringLiteral("Alpha "),
         QStringLiteral("Bravo"), true, false, crlf + lines + crlf, -1, true},
        {"lines ending with a line break, at the end of the text", lines + crlf, QStringLiteral("Regards"), QString(),
         false, false, crlf + lines + crlf, -1, true},
        {"lines ending with a blank line keep it", lines + crlf + crlf, QString(), QString(), true, false,
         lines + crlf, -1, true, true},
        {"words ending with a line break", QStringLiteral("Thanks.") + crlf, QStringLiteral("Hello."), QString(), false,
         false, crlf + QStringLiteral("Thanks.") + crlf, -1, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const PlainSnippetInsertion insertion = PlainSnippet(c.snippet, c.before, c.after, c.nextLineBlank, c.afterBlock);
        EXPECT_EQ(insertion.Text, c.text);
        EXPECT_EQ(insertion.CaretAt, c.caretAt < 0 ? int(c.text.size()) : c.caretAt);
        EXPECT_EQ(insertion.Block, c.block);
        EXPECT_EQ(insertion.CaretOnNextLine, c.caretOnNextLine);
    }
}
