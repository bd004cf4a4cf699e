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
        const char *expected; // a pattern of the body after Enter and "k"
    };
    const Case cases[] = {
        {"BR mode: a line break in a paragraph", true, false, "<p id=x>ab</p>", "x", "^<p id=\"x\">ab<br>k</p>$"},
        {"BR mode: a new item in a list", true, false, "<ul><li id=x>ab</li></ul>", "x",
         "^<ul><li id=\"x\">ab</li><li[^>]*>k</li></ul>$"},
        {"BR mode: the caret leaves a heading", true, false, "<h2 id=x>ab</h2>", "x", "^<h2 id=\"x\">ab</h2>( |&nbsp;)k$"},
        {"DIV mode: a new DIV", false, true, "<div id=x>ab</div>", "x", "^<div id=\"x\">ab</div><div[^>]*>k</div>$"},
        {"paragraph mode: a new paragraph", false, false, "<p id=x>ab</p>", "x", "^<p id=\"x\">ab</p><p[^>]*>k</p>$"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        editor->UseBrOnCarriageReturn = c.br;
        editor->UseDivOnCarriageReturn = c.div;
        Write(QString::fromLatin1(c.html));
        Focus();
        Select(QString::fromLatin1(c.id), 2, 2);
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
