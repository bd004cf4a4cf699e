// The words a spell checker walks, and its marks over the view.
#include "EditorFixture.h"
#include "KeptScreenshot.h"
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

// The marks stay under their words: where the document scrolls (the page or a
// part of it), where the view is resized, and in the lines of a quoted
// original (a bold caption before the word, a line break after it, a table
// cell).
TEST_F(EditorSpelling, MarksFollowTheirWordsWhenTheTextMoves)
{
    QString lines;
    for (int i = 0; i < 40; ++i)
        lines += QStringLiteral("<p>Line %1 of the text</p>").arg(i);
    Write(QStringLiteral("<html><body><p>Dear Ann,</p><blockquote><b>From:</b> Ann<br><b>Subject:</b> "
                         "<span id=s>Helo</span> again<br><b>Date:</b> today</blockquote>"
                         "<table border=1><tr><td>one</td><td>two <span id=c>wrld</span></td></tr></table>") +
          lines + QStringLiteral("<p>Last <span id=e>lne</span></p></body></html>"));
    const QString text = [this] {
        QString t;
        editor->GetTextByCharacter(t);
        return t;
    }();
    // The word's rectangle in control coordinates, as the page lays it out now.
    const auto wordRect = [this](const char *id) {
        const QVariantList r =
            RunProbe(editor, QStringLiteral("(function(){var b=document.getElementById('%1').getBoundingClientRect();"
                                            "return [b.left,b.top,b.width,b.height];})()")
                                 .arg(QLatin1String(id)))
                .toList();
        const double zoom = editor->engine()->ZoomFactor();
        return QRect(qRound(r.at(0).toDouble() * zoom), qRound(r.at(1).toDouble() * zoom),
                     qRound(r.at(2).toDouble() * zoom), qRound(r.at(3).toDouble() * zoom))
            .translated(editor->view()->geometry().topLeft());
    };
    const struct {
        const char *id;
        QString word;
    } words[] = {{"s", QStringLiteral("Helo")}, {"c", QStringLiteral("wrld")}, {"e", QStringLiteral("lne")}};
    for (const auto &w : words) {
        const int at = int(text.indexOf(w.word));
        ASSERT_GE(at, 0) << w.id;
        editor->MarkMisspelled(at, at + int(w.word.size()));
    }
    // Each mark lies on its word (a pixel of rounding aside).
    const auto marksOnWords = [&] {
        const QList<QRect> marks = editor->SpellingMarks();
        if (marks.size() != 3)
            return false;
        for (int i = 0; i < 3; ++i) {
            const QRect word = wordRect(words[i].id);
            if (qAbs(marks.at(i).top() - word.top()) > 1 || qAbs(marks.at(i).left() - word.left()) > 1 ||
                qAbs(marks.at(i).bottom() - word.bottom()) > 1 || qAbs(marks.at(i).right() - word.right()) > 1)
                return false;
        }
        return true;
    };
    const auto shown = [&] {
        QStringList out;
        for (const QRect &r : editor->SpellingMarks())
            out << QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        for (const auto &w : words) {
            const QRect r = wordRect(w.id);
            out << QStringLiteral("%1: %2,%3 %4x%5").arg(w.word).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        }
        return out.join(QStringLiteral("; ")).toStdString();
    };
    EXPECT_TRUE(marksOnWords()) << shown();
    KeepScreenshot(editor, QStringLiteral("htmledit_spelling_marks"));

    // The document scrolls: down, to the end, back to the top.
    for (const char *scroll : {"window.scrollBy(0, 57)", "window.scrollTo(0, document.body.scrollHeight)",
                               "window.scrollTo(0, 0)"}) {
        SCOPED_TRACE(scroll);
        const int before = wordRect("e").top();
        RunProbe(editor, QLatin1String(scroll));
        ASSERT_NE(wordRect("e").top(), before);
        EXPECT_TRUE(WaitFor([&] { return marksOnWords(); })) << shown();
    }
    // The view is resized: the lines wrap otherwise.
    const QSize size = editor->size();
    editor->resize(size.width() / 2, size.height());
    EXPECT_TRUE(WaitFor([&] { return marksOnWords(); })) << shown();
    editor->resize(size);
    EXPECT_TRUE(WaitFor([&] { return marksOnWords(); })) << shown();

    // Text written above them: the marks of the old places go at once.
    RunProbe(editor, QStringLiteral("document.body.insertAdjacentHTML('afterbegin','<p>New</p><p>lines</p>'),true"));
    EXPECT_TRUE(WaitFor([&] { return editor->SpellingMarks().isEmpty(); }));
}
