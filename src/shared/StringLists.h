#pragma once
// Small helpers for string lists: joining, inserting, safe indexing,
// emptiness tests and a delimited-text parser of their own. A list that may be
// missing is passed by pointer.

#include <QChar>
#include <QString>
#include <QStringList>

// Adds the decimal text of N.
void StringsAddInt(QStringList &List, int N);
// The item read as an integer; -1 when it is no integer or Index is out of range.
int StringsItemAsInt(const QStringList &List, int Index);
// The item; empty when Index is out of range.
QString SafeGetString(const QStringList &List, int Index);
// Copies Source into List, or clears List when Source is missing.
void AssignOrClearList(QStringList &List, const QStringList *Source);
// Deletes the first item equal to S, ignoring case; true when one was found.
// False for an empty S.
bool DeleteStringFromList(QStringList &List, const QString &S);
// Deletes the first item that contains S, ignoring case; true when one was
// deleted. False for an empty S.
bool DeleteStringContaining(QStringList &List, const QString &S);
// The items in order; Sep goes before an item only once the text built so far
// is not empty, so leading empty items leave no separator.
QString JoinStrings(const QStringList &List, const QString &Sep);
// Inserts all items of Source at Index (kept within the list), in their order.
void InsertListAt(QStringList &List, int Index, const QStringList &Source);
// Splits Text into lines (CR LF, CR or LF) and inserts them at Index.
void InsertTextIntoList(QStringList &List, int Index, const QString &Text);
// Adds the whole text of a file (line breaks included) as one item when it is
// not empty; false when the file cannot be read.
bool AddFileTextToList(QStringList &List, const QString &FileName);
// True when the list is missing or has no items.
bool StringsIsEmpty(const QStringList *List);
bool StringsIsEmpty(const QStringList &List);
bool StringsNotEmpty(const QStringList *List);
bool StringsNotEmpty(const QStringList &List);

// The items joined by Delimiter; an item holding a blank, a control
// character, QuoteChar or Delimiter is put in QuoteChar with inner QuoteChar
// doubled; a list of one empty item gives two QuoteChar.
QString GetDelimitedTextWith(const QStringList &List, QChar Delimiter, QChar QuoteChar = QLatin1Char('"'));
// Fills List from a delimited text: blanks outside quotes separate items like
// the delimiter does, two delimiters in a row give an empty item, a trailing
// delimiter a trailing empty item; quoted items keep delimiters and blanks and
// a doubled QuoteChar inside them gives one. A delimiter that is itself a
// blank or control character (a TAB) is never skipped as a blank, so two in a
// row still give an empty item.
void SetDelimitedTextWith(QStringList &List, QChar Delimiter, const QString &Text,
                          QChar QuoteChar = QLatin1Char('"'));
// The non-empty items of Text between Separator characters, untrimmed, with no
// quote handling.
void SplitToList(QStringList &List, QChar Separator, const QString &Text);
