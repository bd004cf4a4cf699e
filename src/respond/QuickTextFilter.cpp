/*
 * Splits a text into a sorted set of distinct words by scanning for delimiter characters, and
 * packs a profile number, product lines and a search text into one string that can be compared
 * with an earlier one.
 */
#include "respond/QuickTextFilter.h"

#include <algorithm>

const QString IgnoreRelevanceLine = QStringLiteral("IgPrFl");

namespace {
bool IsWordDelimiter(QChar c)
{
    static const QString delimiters = QStringLiteral("=@+;!.,?_/\\~&[]<>#`{}:$%^()*\"' \t\n\r") + QChar(0x2014);
    return delimiters.contains(c);
}
} // namespace

QStringList SplitMessageWords(const QString &text)
{
    QStringList words;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        while (i < n && IsWordDelimiter(text.at(i)))
            ++i;
        const int start = i;
        while (i < n && !IsWordDelimiter(text.at(i)))
            ++i;
        // Text that ends in delimiters reaches this point with an empty run, which is no word.
        if (i > start)
            words << text.mid(start, i - start);
    }
    auto less = [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
    // Stable, so that of words equal but for case the first one in the text stays.
    std::stable_sort(words.begin(), words.end(), less);
    // unique drops only neighbours, so it needs the sort above with the same case-blind order:
    // "red Blue blue" gives "Blue", "red".
    words.erase(std::unique(words.begin(), words.end(),
                            [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                words.end());
    return words;
}

QString QuickTextFilterKey(int profileIndex, const QStringList &productList, const QString &searchText)
{
    return QStringLiteral("PRF:") + QString::number(profileIndex) + QStringLiteral("/PRD:") +
           productList.join(QStringLiteral("\r\n")) + QStringLiteral("/SCH:") + searchText;
}
