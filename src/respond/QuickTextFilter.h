#pragma once
// The Quick Text panel's filtering without a window: the words of the message
// being answered (for keyword highlighting) and the key that tells whether a
// new filtering would show anything different.
#include <QString>
#include <QStringList>

// The product list's single line that means "show every quick text, relevant
// or not".
extern const QString IgnoreRelevanceLine; // "IgPrFl"

// The distinct words of a text, sorted without regard to case (a word that
// differs from an earlier one only in case is left out). Words are runs of
// characters other than the delimiters: blank, tab, CR, LF, the em dash and
// = @ + ; ! . , ? _ / \ ~ & [ ] < > # ` { } : $ % ^ ( ) * " '. The hyphen is
// no delimiter, so "a - b" has the word "-".
QStringList SplitMessageWords(const QString &text);

// "PRF:" + profile + "/PRD:" + the product lines + "/SCH:" + search text.
QString QuickTextFilterKey(int profileIndex, const QStringList &productList, const QString &searchText);
