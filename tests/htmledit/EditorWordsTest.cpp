// The words a spell checker walks, and its marks over the view.
#include "EditorFixture.h"
#include <QImage>

class EditorSpelling : public EditorTest {};

TEST_F(EditorSpelling, WordsSelectionsAndMarksWithoutChangingTheSource)
{
    Write(QStringLiteral("<html><body><p id=p>Helo wrld</p><p>see <a href=\"http://x.example/\">linkword</a> "
                         "and www.example.com</p></body></html>"));
    ASSERT_EQ(editor->WordCount(), 8); // Helo wrld see linkword and www example com
    EXPECT_EQ(editor->Word(0), QStringLiteral("Helo"));
    EXPECT_EQ(editor->Word(1), QStringLiteral("wrld"));
    EXPECT_EQ(editor->Word(3), QString()); // inside a link
    EXPECT_EQ(editor->Word(5), QString()); // inside an address
    EXPECT_EQ(editor->Word(8), QString());
    EXPECT_TRUE(editor->IsLiveSpellReady());
    EXPECT_EQ(editor->WordStart(1), 5);
    EXPECT_EQ(editor->WordStart(2), 10);
    EXPECT_EQ(editor->WordStart(8), -1);
    EXPECT_EQ(editor->WordFromPosition(7), 1);
    EXPECT_EQ(editor->WordFromPosition(0), 0);

    const QString before = editor->GetSource();
    editor->MarkMisspelled(0, 4);
    editor->MarkMisspelled(5, 9);
    const QList<QRect> marks = editor->SpellingMarks();
    ASSERT_EQ(marks.size(), 2);
    EXPECT_LT(marks.at(0).right(), marks.at(1).left());
    EXPECT_EQ(editor->GetSource(), before);
    // Red is drawn under the first word.
    Pump(100);
    const QImage shot = editor->grab().toImage();
    int red = 0;
    for (int x = marks.at(0).left(); x <= marks.at(0).right(); ++x)
        for (int y = marks.at(0).bottom() - 3; y <= marks.at(0).bottom() + 1; ++y) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                ++red;
        }
    EXPECT_GT(red, 5);

    // The checker's correction replaces the selected word.
    editor->SetSelection(5, 9);
    int start = 0, end = 0;
    editor->GetSelection(start, end);
    EXPECT_EQ(start, 5);
    EXPECT_EQ(end, 9);
    EXPECT_EQ(editor->SelectedText(), QStringLiteral("wrld"));
    editor->ReplaceSelection(QStringLiteral("world"));
    EXPECT_EQ(editor->Word(1), QStringLiteral("world"));
    EXPECT_TRUE(WaitFor([&] { return editor->SpellingMarks().isEmpty(); }));
    editor->ClearSpellingMarks();
    EXPECT_FALSE(editor->IsLiveSpellReady());
}
