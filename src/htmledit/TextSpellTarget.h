#pragma once
// The words of a plain text as the spell checker walks them, and a spelling
// target over a plain text held in an edit control.
#include "htmledit/SpellChecker.h"

#include <QList>
#include <QPair>
#include <QString>
#include <functional>

struct SpellWord {
    int Start = 0;
    QString Text;
    bool InAddress = false; // inside a web or e-mail address
};
// The words of a plain text, split as the HTML editor splits its body.
QList<SpellWord> SplitSpellWords(const QString &Text);

// A word target over a plain text held elsewhere (an edit control): the
// hooks read and change that text.
class TextSpellTarget : public SpellEditTarget {
public:
    std::function<QString()> Text;
    std::function<void(int &start, int &end)> GetSel;
    std::function<void(int start, int end)> SetSel;
    std::function<void(const QString &text)> Replace;
    std::function<void(const QList<QPair<int, int>> &marks)> ShowMarks; // none: no marks

    int WordCount() override;
    int WordFromPosition(int position) override;
    int WordStart(int index) override;
    QString Word(int index) override;
    void GetSelection(int &start, int &end) override;
    void SetSelection(int start, int end) override;
    QString SelectedText() override;
    void ReplaceSelection(const QString &text) override;
    void MarkMisspelled(int start, int end) override;
    void ClearSpellingMarks() override;
    QList<QPair<int, int>> Marks() const { return m_marks; }

private:
    const QList<SpellWord> &Words();
    QString m_text;
    bool m_valid = false;
    QList<SpellWord> m_words;
    QList<QPair<int, int>> m_marks;
};
