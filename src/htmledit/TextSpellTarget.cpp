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

QList<TSpellWord> SplitSpellWords(const QString &Text)
{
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
    QList<TSpellWord> words;
    for (auto it = word.globalMatch(Text); it.hasNext();) {
        const auto m = it.next();
        TSpellWord w;
        w.Start = int(m.capturedStart());
        w.Text = m.captured();
        w.InAddress = InSpans(addresses, w.Start);
        words.append(w);
    }
    return words;
}

// ---- a target over plain text ----------------------------------------------------------

const QList<TSpellWord> &TTextSpellTarget::Words()
{
    const QString text = Text ? Text() : QString();
    if (!m_valid || text != m_text) {
        m_text = text;
        m_words = SplitSpellWords(text);
        m_valid = true;
    }
    return m_words;
}

int TTextSpellTarget::WordCount() { return int(Words().size()); }

int TTextSpellTarget::WordFromPosition(int position)
{
    int found = -1;
    const auto &words = Words();
    for (int i = 0; i < words.size() && words.at(i).Start <= position; ++i)
        found = i;
    return found;
}

int TTextSpellTarget::WordStart(int index)
{
    const auto &words = Words();
    return index >= 0 && index < words.size() ? words.at(index).Start : -1;
}

QString TTextSpellTarget::Word(int index)
{
    const auto &words = Words();
    if (index < 0 || index >= words.size() || words.at(index).InAddress)
        return QString();
    return words.at(index).Text;
}

void TTextSpellTarget::GetSelection(int &start, int &end)
{
    start = end = 0;
    if (GetSel)
        GetSel(start, end);
}

void TTextSpellTarget::SetSelection(int start, int end)
{
    if (SetSel)
        SetSel(start, end);
}

QString TTextSpellTarget::SelectedText()
{
    int start = 0, end = 0;
    GetSelection(start, end);
    return Text ? Text().mid(start, end - start) : QString();
}

void TTextSpellTarget::ReplaceSelection(const QString &text)
{
    if (Replace)
        Replace(text);
    m_valid = false;
}

void TTextSpellTarget::MarkMisspelled(int start, int end)
{
    if (end <= start)
        return;
    m_marks.append({start, end});
    if (ShowMarks)
        ShowMarks(m_marks);
}

void TTextSpellTarget::ClearSpellingMarks()
{
    m_marks.clear();
    if (ShowMarks)
        ShowMarks(m_marks);
}
