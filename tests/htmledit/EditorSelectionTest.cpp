// Selection and text access over the editor's one linear text model.
#include "EditorFixture.h"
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
