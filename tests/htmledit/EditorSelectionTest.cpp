// Selection and text access over the editor's one linear text model.
#include "EditorFixture.h"
#include "HtmlBlockTexts.h"
#include <QScopeGuard>

class EditorText : public EditorTest {};

TEST_F(EditorText, PositionsTextAndSourcesOfTheSelection)
{
    Write(QStringLiteral("<html><body><p id=\"a\">one <b>two</b> three</p><p id=\"b\">a &lt; b<br>four</p>"
                         "<p><img id=\"i\" src=\"x.png\"></p></body></html>"));
    // Body text: the two paragraphs and the BR are line breaks, sent as CR LF;
    // paragraph mode separates paragraphs by an empty line.
    editor->UseDivOnCarriageReturn = true;
    EXPECT_EQ(editor->GetBodyText(), QStringLiteral("one two three\r\na < b\r\nfour\r\n"));
    editor->UseDivOnCarriageReturn = false;
    EXPECT_EQ(editor->GetBodyText(), QStringLiteral("one two three\r\n\r\na < b\r\n\r\nfour\r\n\r\n"));
    QString chars;
    ASSERT_TRUE(editor->GetTextByCharacter(chars));
    EXPECT_EQ(chars, QStringLiteral("one two three\na < b\nfour\n"));

    // Caret and selection positions round-trip wherever the caret can stand.
    for (int p : {0, 4, 8, 13, 14, 19, 20, 23}) {
        editor->SetSelStart(p);
        EXPECT_EQ(editor->GetSelStart(), p) << p;
        EXPECT_EQ(editor->GetSelLength(), 0);
    }
    editor->SetSelStart(4);
    editor->SetSelLength(9);
    EXPECT_EQ(editor->GetSelStart(), 4);
    EXPECT_EQ(editor->GetSelLength(), 9);
    EXPECT_EQ(editor->GetSelectedText(), QStringLiteral("two three"));
    // A bold word and the following plain word, without a wrapping SPAN.
    EXPECT_EQ(editor->GetSelectionSource(), QStringLiteral("<b>two</b> three"));
    editor->SetSelLength(-5);
    EXPECT_EQ(editor->GetSelStart(), 4);
    EXPECT_EQ(editor->GetSelLength(), 0);

    // Plain text with a less-than sign comes back encoded.
    editor->SetSelStart(14);
    editor->SetSelLength(5);
    EXPECT_EQ(editor->GetSelectedText(), QStringLiteral("a < b"));
    EXPECT_EQ(editor->GetSelectionSource(), QStringLiteral("a &lt; b"));
    EXPECT_EQ(editor->GetSelectedElementTag(), QStringLiteral("p"));
    EXPECT_EQ(editor->GetSelectedElementSource(), QStringLiteral("<p id=\"b\">a &lt; b<br />four</p>"));

    // Replacing the selected text.
    editor->SetSelectedText(QStringLiteral("x"));
    EXPECT_TRUE(Body().contains(QStringLiteral("<p id=\"b\">x<br>four</p>"))) << Body().toStdString();

    // An image selected as a control.
    ASSERT_TRUE(RunProbe(editor, QStringLiteral("var r=document.createRange();r.selectNode(document.getElementById('i'));"
                                                "var s=document.getSelection();s.removeAllRanges();s.addRange(r);true"))
                    .toBool());
    EXPECT_EQ(editor->GetSelStart(), -1);
    EXPECT_EQ(editor->GetSelectedText(), QString());
    EXPECT_EQ(editor->GetSelectedElementTag(), QStringLiteral("img"));
    EXPECT_EQ(editor->GetSelectionSource(), QStringLiteral("<img id=\"i\" src=\"x.png\" />"));
}

TEST_F(EditorText, PastingAndReplacingElements)
{
    Write(QStringLiteral("<html><body><h2 id=\"h\">Title</h2><table><tr><td id=\"c\">cell</td></tr></table></body></html>"));
    Select(QStringLiteral("h"), 0, 0);
    editor->SetSelectedElementSource(QStringLiteral("<h3>New</h3>"));
    EXPECT_TRUE(Body().startsWith(QStringLiteral("<h3>New</h3>"))) << Body().toStdString();
    // A caret directly in a table cell leaves the cell alone.
    Select(QStringLiteral("c"), 1, 1);
    editor->SetSelectedElementSource(QStringLiteral("<td>gone</td>"));
    EXPECT_TRUE(Body().contains(QStringLiteral("<td id=\"c\">cell</td>")));

    Select(QStringLiteral("c"), 4, 4);
    EXPECT_TRUE(editor->CanPasteHTML());
    EXPECT_TRUE(editor->PasteHTML(QStringLiteral("<i>!</i>")));
    EXPECT_TRUE(Body().contains(QStringLiteral("cell<i>!</i>"))) << Body().toStdString();

    // The document's base font stays in its head when HTML is pasted.
    Write(QStringLiteral("<html><head><basefont size=\"5\"></head><body><p id=\"p\">text</p></body></html>"));
    Select(QStringLiteral("p"), 4, 4);
    EXPECT_TRUE(editor->PasteHTML(QStringLiteral("<b>more</b>")));
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.querySelectorAll('head > basefont').length")).toInt(), 1);
    EXPECT_EQ(RunProbe(editor, QStringLiteral("document.querySelectorAll('basefont').length")).toInt(), 1);
    EXPECT_TRUE(Body().contains(QStringLiteral("text<b>more</b>"))) << Body().toStdString();

    editor->SetBrowseMode(true);
    auto back = qScopeGuard([this] { editor->SetBrowseMode(false); });
    const QString before = Body();
    EXPECT_FALSE(editor->CanPasteHTML());
    EXPECT_FALSE(editor->PasteHTML(QStringLiteral("<b>no</b>")));
    EXPECT_EQ(Body(), before);
}

// A snippet (a quick text) goes in where a user expects it, at the start, in
// the middle and at the end of a line and in place of a selection: a block
// (paragraphs, a table, a picture's paragraph, lines of text) on lines of its
// own, whatever stood before and after the caret (a picture too) on the lines
// around it, and the caret at the end of what went in (on the line after a
// table), so that the next snippet follows it, on a line of its own; a few
// words a space apart from the words beside them, never glued to a word.
// Undo takes it back. (Lines of plain text are one paragraph with line
// breaks, which a block reader shows as one.)
TEST_F(EditorText, SnippetsStandApartFromTheWordsAroundThem)
{
    const QString hours = QStringLiteral("<p>Our desk is open:</p><table border=\"1\"><tr><td>Monday</td>"
                                         "<td>9am</td></tr></table>");
    // As the example data writes it: the source's line breaks between blocks.
    const QString picture =
        QStringLiteral("<p>Here is the <b>Widget</b>:</p>\r\n<p><img src=\"Widget.gif\" width=\"48\" height=\"48\"></p>\r\n");
    const QString lines = QStringLiteral("Open:\r\n  Monday 9am\r\n  Saturday 10am");
    const QString img = QString(QChar::ObjectReplacementCharacter);
    struct Step {
        bool html;
        QString snippet;
    };
    const struct {
        const char *name;
        QString body;
        int from, to;   // the selection in the text of #p
        QList<Step> steps;
        QStringList shown;
    } cases[] = {
        {"a table at the end of a paragraph", QStringLiteral("<p id=p>Thank you for answering.</p>"), 24, 24,
         {{true, hours}, {false, QStringLiteral("Next.")}},
         {QStringLiteral("Thank you for answering."), QStringLiteral("Our desk is open:"), QStringLiteral("Monday"),
          QStringLiteral("9am"), QStringLiteral("Next.")}},
        {"a table in the middle", QStringLiteral("<p id=p>Alpha Bravo</p>"), 6, 6,
         {{true, hours}, {false, QStringLiteral("Next.")}},
         {QStringLiteral("Alpha"), QStringLiteral("Our desk is open:"), QStringLiteral("Monday"), QStringLiteral("9am"),
          QStringLiteral("Next."), QStringLiteral("Bravo")}},
        {"a table at the start", QStringLiteral("<p id=p>Alpha Bravo</p>"), 0, 0, {{true, hours}},
         {QStringLiteral("Our desk is open:"), QStringLiteral("Monday"), QStringLiteral("9am"),
          QStringLiteral("Alpha Bravo")}},
        {"a picture after the greeting, then words", QStringLiteral("<div id=p>Hi Anna</div>"), 7, 7,
         {{true, picture}, {false, QStringLiteral("I have attached it.")}, {false, QStringLiteral("Thanks.")}},
         {QStringLiteral("Hi Anna"), QStringLiteral("Here is the Widget:"), img,
          QStringLiteral("I have attached it. Thanks.")}},
        {"a picture, then a table", QStringLiteral("<p id=p>Hi Anna</p><p>Regards</p>"), 7, 7,
         {{true, picture}, {true, hours}},
         {QStringLiteral("Hi Anna"), QStringLiteral("Here is the Widget:"), img, QStringLiteral("Our desk is open:"),
          QStringLiteral("Monday"), QStringLiteral("9am"), QStringLiteral("Regards")}},
        {"lines of text after a sentence", QStringLiteral("<p id=p>Thank you for answering.</p>"), 24, 24,
         {{false, lines}, {false, QStringLiteral("Next.")}},
         {QStringLiteral("Thank you for answering."), QStringLiteral("Open: Monday 9am Saturday 10am"),
          QStringLiteral("Next.")}},
        {"lines of text in the middle, then words", QStringLiteral("<p id=p>Alpha Bravo</p>"), 5, 5,
         {{false, lines}, {false, QStringLiteral("Next.")}, {false, QStringLiteral("Then.")}},
         {QStringLiteral("Alpha"), QStringLiteral("Open: Monday 9am Saturday 10am"), QStringLiteral("Next. Then."),
          QStringLiteral("Bravo")}},
        {"lines of text at the start, then a table", QStringLiteral("<p id=p>Alpha Bravo</p>"), 0, 0,
         {{false, lines}, {true, hours}},
         {QStringLiteral("Open: Monday 9am Saturday 10am"), QStringLiteral("Our desk is open:"), QStringLiteral("Monday"),
          QStringLiteral("9am"), QStringLiteral("Alpha Bravo")}},
        {"paragraphs before the signature, then words twice",
         QStringLiteral("<p id=p>Hello Peter.</p><p>Regards<br><br>Alice</p>"), 12, 12,
         {{false, QStringLiteral("You may return it.\r\n\r\nKeep the receipt.\r\n")},
          {false, QStringLiteral("Please tell us.")}, {true, QStringLiteral("I have <b>attached</b> it.")}},
         {QStringLiteral("Hello Peter."), QStringLiteral("You may return it."), QStringLiteral("Keep the receipt."),
          QStringLiteral("Please tell us. I have attached it."), QStringLiteral("Regards Alice")}},
        {"words after a sentence", QStringLiteral("<p id=p>Thank you for your feedback.</p>"), 28, 28,
         {{false, QStringLiteral("I have attached it.")}},
         {QStringLiteral("Thank you for your feedback. I have attached it.")}},
        {"words before a word", QStringLiteral("<p id=p>Alpha Bravo</p>"), 0, 0, {{false, QStringLiteral("Yes,")}},
         {QStringLiteral("Yes, Alpha Bravo")}},
        {"words after a word, before a space", QStringLiteral("<p id=p>Alpha Bravo</p>"), 5, 5,
         {{false, QStringLiteral("Charlie")}}, {QStringLiteral("Alpha Charlie Bravo")}},
        {"words after a space", QStringLiteral("<p id=p>Alpha Bravo</p>"), 6, 6, {{false, QStringLiteral("Charlie")}},
         {QStringLiteral("Alpha Charlie Bravo")}},
        {"words after an opening bracket", QStringLiteral("<p id=p>See (</p>"), 5, 5, {{false, QStringLiteral("page 2")}},
         {QStringLiteral("See (page 2")}},
        {"formatted words at the end", QStringLiteral("<p id=p>Alpha Bravo.</p>"), 12, 12,
         {{true, QStringLiteral("<b>Open</b> daily")}}, {QStringLiteral("Alpha Bravo. Open daily")}},
        {"words in place of a selected word", QStringLiteral("<p id=p>Alpha Bravo Charlie</p>"), 6, 11,
         {{false, QStringLiteral("Delta")}}, {QStringLiteral("Alpha Delta Charlie")}},
        {"a table in place of a selected word", QStringLiteral("<p id=p>Alpha Bravo Charlie</p>"), 6, 11,
         {{true, hours}},
         {QStringLiteral("Alpha"), QStringLiteral("Our desk is open:"), QStringLiteral("Monday"), QStringLiteral("9am"),
          QStringLiteral("Charlie")}},
        {"a table in a table's cell", QStringLiteral("<table><tr><td id=p>Monday</td><td>9am</td></tr></table>"), 6, 6,
         {{true, QStringLiteral("<p>Closed</p>")}, {false, QStringLiteral("Next.")}},
         {QStringLiteral("Monday"), QStringLiteral("Closed"), QStringLiteral("Next."), QStringLiteral("9am")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Write(QStringLiteral("<html><body>") + c.body + QStringLiteral("</body></html>"));
        Select(QStringLiteral("p"), c.from, c.to);
        for (const Step &step : c.steps)
            EXPECT_TRUE(step.html ? editor->InsertHtmlSnippet(step.snippet) : editor->InsertTextSnippet(step.snippet));
        EXPECT_EQ(HtmlBlockTexts(Body()), c.shown) << Body().toStdString();
        // A block split from another gives up the id it was copied with.
        EXPECT_EQ(RunProbe(editor, QStringLiteral("document.querySelectorAll('[id=p]').length")).toInt(), 1)
            << Body().toStdString();
        // Undo after undo takes it all back.
        for (int undone = 0; editor->CanUndo() && undone < 20; ++undone)
            editor->Undo();
        EXPECT_EQ(HtmlBlockTexts(Body()), HtmlBlockTexts(c.body)) << Body().toStdString();
    }
}

// Lines of plain text put into an HTML message read as they were written: a
// single line break is a line break, a blank line (or several) one paragraph
// break; no carriage return stays behind as text, no empty paragraph comes
// between, and lines indented with spaces keep them.
TEST_F(EditorText, PlainLinesKeepTheirBreaks)
{
    const struct {
        const char *name;
        QString text;
        QString shown;   // the paragraphs the snippet leaves, "|" between them
    } cases[] = {
        {"one paragraph of three lines", QStringLiteral("Orchid Ltd\r\nE-mail: a@b.test\r\nWeb: www.b.test"),
         QStringLiteral("Orchid Ltd<br>E-mail: a@b.test<br>Web: www.b.test")},
        {"two paragraphs and a last line break", QStringLiteral("You may return it.\r\n\r\nKeep the receipt.\r\n"),
         QStringLiteral("You may return it.|Keep the receipt.")},
        {"lines ending in LF alone, two blank lines between", QStringLiteral("One\nTwo\n\n \nThree"),
         QStringLiteral("One<br>Two|Three")},
        {"indented lines", QStringLiteral("Open:\r\n  Monday <9am>"),
         QStringLiteral("Open:<br>&nbsp;&nbsp;Monday &lt;9am&gt;")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Write(QStringLiteral("<html><body><p id=p>Thank you.</p><p>Regards</p></body></html>"));
        Select(QStringLiteral("p"), 10, 10);
        ASSERT_TRUE(editor->InsertTextSnippet(c.text));
        const QString shown = RunProbe(editor, QStringLiteral("Array.prototype.map.call(document.body.children,"
                                                              "function(e){return e.innerHTML;}).join('|')"))
                                  .toString();
        EXPECT_EQ(shown, QStringLiteral("Thank you.|") + c.shown + QStringLiteral("|Regards"));
        EXPECT_FALSE(Body().contains(QLatin1Char('\r'))) << Body().toStdString();
    }
}
