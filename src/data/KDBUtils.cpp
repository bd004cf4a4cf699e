/*
 * Finds records by one field's value, turns memo fields into lines or delimited text and back, and
 * wraps related writes in a transaction. The locate helpers turn a std::exception into false, so a
 * caller cannot tell a failed search from one without a match. The memo writers set the field and
 * leave the Post to their caller.
 */
#include "data/KDBUtils.h"
#include "platform/Text.h"

#include <exception>

bool LocateFieldInteger(Table &DataSet, const QString &FieldName, qint64 Value)
{
    try {
        return DataSet.Locate(FieldName, QVariant(Value));
    } catch (const std::exception &) {
        return false;
    }
}

bool LocateFieldString(Table &DataSet, const QString &FieldName, const QString &Text, bool IgnoreCase)
{
    try {
        return DataSet.Locate(FieldName, QVariant(Text),
                              IgnoreCase ? LocateOptions(LocateOption::CaseInsensitive) : LocateOptions());
    } catch (const std::exception &) {
        return false;
    }
}

void AssignMemoFromStrings(Field MemoField, const QStringList *Strings)
{
    if (!Strings) {
        MemoField.Clear();
        return;
    }
    MemoField.SetAsString(Strings->join(QStringLiteral("\r\n")));
}

void AssignMemoFromStrings(Field MemoField, const QStringList &Strings) { AssignMemoFromStrings(MemoField, &Strings); }

QStringList GetMemoLines(Field MemoField) { return SplitLines(MemoField.AsString()); }

QString GetMemoAsDelimitedText(Field MemoField, const QString &Separator)
{
    const QString text = MemoField.AsString();
    if (text.isEmpty())
        return QString();
    return SplitLines(text).join(Separator);
}

void SetMemoFromDelimitedText(Field MemoField, const QString &Separator, const QString &Text)
{
    if (Separator.isEmpty() || PosText(Separator, Text) == 0) {
        MemoField.SetAsString(Text);
        return;
    }
    QStringList lines;
    int start = 0;
    const int step = Separator.size();
    // With the separator ";" the text "a; b;" gives the lines "a", " b" and an empty one: what
    // follows the last separator is a line too, even when nothing is left.
    for (;;) {
        const int at = Text.indexOf(Separator, start, Qt::CaseInsensitive);
        if (at < 0) {
            lines << Text.mid(start);
            break;
        }
        lines << Text.mid(start, at - start);
        start = at + step;
    }
    MemoField.SetAsString(lines.join(QStringLiteral("\r\n")));
}

// A closed database counts as not owned, so the constructor, Commit and the destructor all leave
// it alone.
TLocalTransaction::TLocalTransaction(Database &db) : m_db(db), m_own(db.IsOpen() && !db.InTransaction())
{
    if (m_own)
        m_db.StartTransaction();
}

TLocalTransaction::~TLocalTransaction()
{
    if (!m_own)
        return;
    // An exception that leaves a destructor would end the program.
    try {
        m_db.Rollback();
    } catch (...) {
    }
}

void TLocalTransaction::Commit()
{
    if (!m_own)
        return;
    m_own = false;
    m_db.Commit();
}
