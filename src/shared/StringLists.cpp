#include "shared/StringLists.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"

void StringsAddInt(QStringList &List, int N) { List.append(QString::number(N)); }

int StringsItemAsInt(const QStringList &List, int Index)
{
    if (Index < 0 || Index >= List.size())
        return -1;
    return StrToIntDef(List.at(Index), -1);
}

QString SafeGetString(const QStringList &List, int Index)
{
    if (Index < 0 || Index >= List.size())
        return QString();
    return List.at(Index);
}

void AssignOrClearList(QStringList &List, const QStringList *Source)
{
    if (Source)
        List = *Source;
    else
        List.clear();
}

bool DeleteStringFromList(QStringList &List, const QString &S)
{
    if (S.isEmpty())
        return false;
    for (int i = 0; i < List.size(); ++i) {
        if (QString::compare(List.at(i), S, Qt::CaseInsensitive) == 0) {
            List.removeAt(i);
            return true;
        }
    }
    return false;
}

bool DeleteStringContaining(QStringList &List, const QString &S)
{
    if (S.isEmpty())
        return false;
    for (int i = 0; i < List.size(); ++i) {
        if (IsSubText(S, List.at(i))) {
            List.removeAt(i);
            return true;
        }
    }
    return false;
}

QString JoinStrings(const QStringList &List, const QString &Sep)
{
    QString out;
    for (const QString &item : List) {
        if (!out.isEmpty())
            out += Sep;
        out += item;
    }
    return out;
}

void InsertListAt(QStringList &List, int Index, const QStringList &Source)
{
    int at = qBound(0, Index, int(List.size()));
    for (const QString &item : Source)
        List.insert(at++, item);
}

void InsertTextIntoList(QStringList &List, int Index, const QString &Text)
{
    InsertListAt(List, Index, SplitLines(Text));
}

bool AddFileTextToList(QStringList &List, const QString &FileName)
{
    QString text;
    if (!ReadTextFile(FileName, text))
        return false;
    if (!text.isEmpty())
        List.append(text);
    return true;
}

bool StringsIsEmpty(const QStringList *List) { return !List || List->isEmpty(); }
bool StringsIsEmpty(const QStringList &List) { return List.isEmpty(); }
bool StringsNotEmpty(const QStringList *List) { return !StringsIsEmpty(List); }
bool StringsNotEmpty(const QStringList &List) { return !StringsIsEmpty(List); }

QString GetDelimitedTextWith(const QStringList &List, QChar Delimiter, QChar QuoteChar)
{
    if (List.size() == 1 && List.first().isEmpty())
        return QString(2, QuoteChar);
    QStringList items;
    items.reserve(List.size());
    for (const QString &item : List) {
        bool quote = false;
        for (QChar c : item) {
            if (c.unicode() <= 32 || c == QuoteChar || c == Delimiter) {
                quote = true;
                break;
            }
        }
        if (quote) {
            QString q = item;
            q.replace(QuoteChar, QString(2, QuoteChar));
            items << QuoteChar + q + QuoteChar;
        } else {
            items << item;
        }
    }
    return items.join(Delimiter);
}

void SetDelimitedTextWith(QStringList &List, QChar Delimiter, const QString &Text, QChar QuoteChar)
{
    List.clear();
    // A NUL character ends the text, as it ends a C string.
    const int nul = Text.indexOf(QChar(0));
    const int n = nul >= 0 ? nul : int(Text.size());
    // Blanks and control characters around items are skipped, but never the
    // delimiter itself when it is one of them (a TAB): two TABs in a row are
    // an empty item, as two commas are.
    auto skipBlanks = [&](int &i) {
        while (i < n && Text.at(i).unicode() >= 1 && Text.at(i).unicode() <= 32 && Text.at(i) != Delimiter)
            ++i;
    };
    int i = 0;
    skipBlanks(i);
    while (i < n) {
        QString item;
        if (Text.at(i) == QuoteChar) {
            ++i;
            while (i < n) {
                if (Text.at(i) == QuoteChar) {
                    if (i + 1 < n && Text.at(i + 1) == QuoteChar) {
                        item += QuoteChar;
                        i += 2;
                        continue;
                    }
                    ++i; // closing quote
                    break;
                }
                item += Text.at(i++);
            }
        } else {
            const int start = i;
            while (i < n && Text.at(i).unicode() > 32 && Text.at(i) != Delimiter)
                ++i;
            item = Text.mid(start, i - start);
        }
        List.append(item);
        skipBlanks(i);
        if (i < n && Text.at(i) == Delimiter) {
            if (i == n - 1)
                List.append(QString());
            ++i;
            skipBlanks(i);
        }
    }
}

void SplitToList(QStringList &List, QChar Separator, const QString &Text)
{
    SplitDelimitedText(List, Text, Separator, false, false, false);
}
