// Keys through the control's handlers and the line-break modes.
#include "EditorFixture.h"
#include <QKeyEvent>
#include <QKeySequence>
#include <QRegularExpression>

class EditorKeys : public EditorTest {
protected:
    void Focus()
    {
        editor->activateWindow();
        editor->setFocus();
        ASSERT_TRUE(WaitFor([&] {
            return editor->Focused() && RunProbe(editor, QStringLiteral("document.hasFocus()")).toBool();
        }));
    }
    void Press(int key, const QString &text, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget *target = editor->GetDocumentWindow();
        ASSERT_NE(target, nullptr);
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(target, &release);
    }
    void TearDown() override
    {
        editor->UseBrOnCarriageReturn = false;
        editor->UseDivOnCarriageReturn = false;
        EditorTest::TearDown();
    }
};

TEST_F(EditorKeys, HandlersReplaceAndKeepKeysAndCharacters)
{
    Write(QStringLiteral("<p id=p>ab</p>"));
    Focus();
    Select(QStringLiteral("p"), 2, 2);
    QStringList pressed;
    QObject::connect(editor, &HtmlEditor::OnKeyDown, [&](int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_X)
            key = Qt::Key_Q;
    });
    QObject::connect(editor, &HtmlEditor::OnKeyPress, [&](QString &text) {
        pressed << text;
        if (text == QStringLiteral("\u0142"))
            text = QStringLiteral("\u20AC");
        if (text == QStringLiteral("z"))
            text.clear();
    });
    Press(Qt::Key_X, QStringLiteral("x"));
    Press(Qt::Key_Z, QStringLiteral("z"));
    // A character far above 254 reaches the handler as itself.
    Press(Qt::Key_unknown, QStringLiteral("\u0142"));
    EXPECT_EQ(pressed, (QStringList{QStringLiteral("q"), QStringLiteral("z"), QStringLiteral("\u0142")}));
    EXPECT_TRUE(WaitFor([&] { return Body().contains(QStringLiteral("abq\u20AC<")); })) << Body().toStdString();
}

TEST_F(EditorKeys, EnterInTheLineBreakModes)
{
    struct Case {
        const char *name;
        bool br, div;
        const char *html;
        const char *id;
        int at;               // the caret's place in the element's text
        const char *expected; // a pattern of the body after Enter and "k"
    };
    // A new block never takes the id of the block it was split from.
    const Case cases[] = {
        {"BR mode: a line break in a paragraph", true, false, "<p id=x>ab</p>", "x", 2, "^<p id=\"x\">ab<br>k</p>$"},
        {"BR mode: a new item in a list", true, false, "<ul><li id=x>ab</li></ul>", "x", 2,
         "^<ul><li id=\"x\">ab</li><li>k</li></ul>$"},
        {"BR mode: the caret leaves a heading", true, false, "<h2 id=x>ab</h2>", "x", 2,
         "^<h2 id=\"x\">ab</h2>( |&nbsp;)k$"},
        {"DIV mode: a new DIV", false, true, "<div id=x>ab</div>", "x", 2, "^<div id=\"x\">ab</div><div>k</div>$"},
        {"DIV mode: a paragraph's new block is a DIV", false, true, "<p id=x>ab</p>", "x", 2,
         "^<p id=\"x\">ab</p><div>k</div>$"},
        {"DIV mode: a paragraph split in two keeps its other attributes", false, true,
         "<p id=x class=note>ab</p>", "x", 1, "^<p id=\"x\" class=\"note\">a</p><div class=\"note\">kb</div>$"},
        {"DIV mode: Enter at a paragraph's start", false, true, "<p id=x>ab</p>", "x", 0,
         "^<div><br></div><p id=\"x\">kab</p>$"},
        {"DIV mode: a new item in a list", false, true, "<ul><li id=x>ab</li></ul>", "x", 2,
         "^<ul><li id=\"x\">ab</li><li>k</li></ul>$"},
        {"paragraph mode: a new paragraph", false, false, "<p id=x>ab</p>", "x", 2, "^<p id=\"x\">ab</p><p>k</p>$"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editor->UseBrOnCarriageReturn = c.br;
        editor->UseDivOnCarriageReturn = c.div;
        Write(QString::fromLatin1(c.html));
        Focus();
        Select(QString::fromLatin1(c.id), c.at, c.at);
        int downs = 0;
        auto conn = QObject::connect(editor, &HtmlEditor::OnKeyDown, [&](int &, Qt::KeyboardModifiers) { ++downs; });
        Press(Qt::Key_Return, QStringLiteral("\r"));
        Press(Qt::Key_K, QStringLiteral("k"));
        QObject::disconnect(conn);
        EXPECT_EQ(downs, 2);
        const QRegularExpression pattern(QString::fromLatin1(c.expected));
        EXPECT_TRUE(WaitFor([&] { return pattern.match(Body()).hasMatch(); })) << Body().toStdString();
    }
}

// The DIV made of a new paragraph is an edit of its own: undo takes the
// typing, the DIV and the Enter back, one at a time, to the text before.
TEST_F(EditorKeys, UndoTakesBackTheDivMadeOfANewParagraph)
{
    editor->UseDivOnCarriageReturn = true;
    Write(QStringLiteral("<p id=x>ab</p>"));
    Focus();
    Select(QStringLiteral("x"), 2, 2);
    Press(Qt::Key_Return, QStringLiteral("\r"));
    Press(Qt::Key_K, QStringLiteral("k"));
    ASSERT_TRUE(WaitFor([&] { return Body() == QStringLiteral("<p id=\"x\">ab</p><div>k</div>"); }))
        << Body().toStdString();
    for (int step = 0; step < 3 && editor->CanUndo(); ++step)
        editor->Undo();
    EXPECT_EQ(Body(), QStringLiteral("<p id=\"x\">ab</p>"));
    EXPECT_FALSE(editor->CanUndo());
}
