#include "EditorFixture.h"

// Lists and outdenting in the line-break modes: the engine makes no
// paragraphs of its own here, so the DIV mode gets no P to convert and the BR
// mode no paragraph wrapper to remove, and a paragraph outside the change is
// left as it was.
using EditorBlocks = EditorTest;

TEST_F(EditorBlocks, ListsAndOutdentMakeNoParagraphsInTheLineBreakModes)
{
    enum Command { Bullets, Numbers, Out };
    struct Case {
        bool div, br;
        const char *html;
        Command command;
        const char *body;
    } cases[] = {
        {true, false, "<div>a</div><ul><li id=s>b</li></ul><p>keep</p>", Bullets, "<div>a</div>b<br><p>keep</p>"},
        {true, false, "<div id=s>a</div><p>keep</p>", Numbers, "<div id=\"s\"><ol><li>a</li></ol></div><p>keep</p>"},
        {true, false, "<blockquote><div id=s>x</div></blockquote><p>keep</p>", Out, "<div id=\"s\">x</div><p>keep</p>"},
        {true, false, "<ul><li id=s>x</li></ul>", Out, "x"},
        {false, true, "a<br><span id=s>b</span><br>c", Bullets, "a<br><ul><li><span id=\"s\">b</span></li></ul>c"},
        {false, true, "<ul><li>a</li><li id=s>b</li></ul>", Bullets, "<ul><li>a</li></ul>b"},
        {false, true, "<blockquote id=s>x</blockquote>", Out, "x"},
    };
    for (const Case &c : cases) {
        editor->UseDivOnCarriageReturn = c.div;
        editor->UseBrOnCarriageReturn = c.br;
        Write(QString::fromUtf8(c.html));
        Select(QStringLiteral("s"));
        const bool done = c.command == Out       ? editor->Outdent()
                          : c.command == Bullets ? editor->InsertUnorderedList()
                                                 : editor->InsertOrderedList();
        EXPECT_TRUE(done) << c.html;
        EXPECT_EQ(RunProbe(editor, QStringLiteral("document.body.innerHTML")).toString(), QString::fromUtf8(c.body))
            << c.html;
    }
    editor->UseDivOnCarriageReturn = false;
    editor->UseBrOnCarriageReturn = false;
}
