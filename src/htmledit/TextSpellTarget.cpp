/*
 * Splits plain text into words with their positions and serves them by index to a spell checker,
 * over a text reached through hooks. The word list is cached with the text it came from; the index
 * queries go through Words, which splits again when the text differs. Spelling marks are collected
 * in a list that is handed whole to a hook after each change.
 */
#include "htmledit/TextSpellTarget.h"

#include <QRegularExpression>

namespace {
bool InSpans(const QList<QPair<int, int>> &spans, int position)
{
    for (const auto &s : spans)
        if (position >= s.first && position < s.second)
            return true;
    return false;
}
} // namespace

QList<SpellWord> SplitSpellWords(const QString &Text)
{
    // An apostrophe belongs to a word only when a letter follows it: don't is one word, while the
    // closing quote of dogs' is left out.
    static const QRegularExpression word(QStringLiteral(
        "[A-Za-z\\x{00C0}-\\x{024F}\\x{0370}-\\x{03FF}\\x{0400}-\\x{04FF}0-9]+(?:['\\x{2019}][A-Za-z\\x{00C0}-\\x{024F}]+)*"));
    static const QRegularExpression address(
        QStringLiteral("(?:https?://|ftp://|www\\.|mailto:)[^\\s<>\"]+|[^\\s<>\"@]+@[^\\s<>\"@]+"),
        QRegularExpression::CaseInsensitiveOption);
    QList<QPair<int, int>> addresses;
    for (auto it = address.globalMatch(Text); it.hasNext();) {
        const auto m = it.next();
        addresses.append({int(m.capturedStart()), int(m.capturedEnd())});
    }
    QList<SpellWord> words;
    for (auto it = word.globalMatch(Text); it.hasNext();) {
        const auto m = it.next();
        SpellWord w;
        w.Start = int(m.capturedStart());
        w.Text = m.captured();
        // The start of the word alone decides. The spans are half-open: with an address at 4 to
        // 10, a word starting at 9 is inside and one starting at 10 is not.
        w.InAddress = InSpans(addresses, w.Start);
        words.append(w);
    }
    return words;
}

// ---- a target over plain text ----------------------------------------------------------

const QList<SpellWord> &TextSpellTarget::Words()
{
    const QString text = Text ? Text() : QString();
    if (!m_valid || text != m_text) {
        m_text = text;
        m_words = SplitSpellWords(text);
        m_valid = true;
    }
    return m_words;
}

int TextSpellTarget::WordCount() { return int(Words().size()); }

int TextSpellTarget::WordFromPosition(int position)
{
    int found = -1;
    const auto &words = Words();
    // The words are in order of their start, so the last one starting at or before the position
    // wins. With words at 0 and 6, position 5 gives index 0; a position before the first word
    // gives -1.
    for (int i = 0; i < words.size() && words.at(i).Start <= position; ++i)
        found = i;
    return found;
}

int TextSpellTarget::WordStart(int index)
{
    const auto &words = Words();
    return index >= 0 && index < words.size() ? words.at(index).Start : -1;
}

QString TextSpellTarget::Word(int index)
{
    const auto &words = Words();
    // A word in an address keeps its index but reads as empty, just like an index out of range.
    if (index < 0 || index >= words.size() || words.at(index).InAddress)
        return QString();
    return words.at(index).Text;
}

void TextSpellTarget::GetSelection(int &start, int &end)
{
    start = end = 0;
    if (GetSel)
        GetSel(start, end);
}

void TextSpellTarget::SetSelection(int start, int end)
{
    if (SetSel)
        SetSel(start, end);
}

QString TextSpellTarget::SelectedText()
{
    int start = 0, end = 0;
    GetSelection(start, end);
    return Text ? Text().mid(start, end - start) : QString();
}

void TextSpellTarget::ReplaceSelection(const QString &text)
{
    if (Replace)
        Replace(text);
    // The next query splits the text anew, whatever the hook did to it.
    m_valid = false;
}

void TextSpellTarget::MarkMisspelled(int start, int end)
{
    if (end <= start)
        return;
    m_marks.append({start, end});
    if (ShowMarks)
        ShowMarks(m_marks);
}

void TextSpellTarget::ClearSpellingMarks()
{
    m_marks.clear();
    if (ShowMarks)
        ShowMarks(m_marks);
}
