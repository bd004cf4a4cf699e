/*
 * Looks up records by one field, turns memo fields into lists of lines and back, and updates many
 * records by Index in one transaction. UpdateWhereIndexIn holds a LocalTransaction around its
 * batches: an exception from a batch skips Commit, and the destructor then rolls back. The locate
 * and cancel helpers turn failures into false or a log entry, while ParseIndexList and the bulk
 * update let them reach the caller.
 */
#include "data/TableHelpers.h"
#include "data/FieldNames.h"
#include "platform/Errors.h"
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

void CancelQuietly(Table *table)
{
    // CancelPendingOnExit calls this while an exception may be unwinding the stack. A second
    // exception leaving here would end the program, so failures are only logged.
    try {
        if (table && table->Active() && table->State() != DataSetState::Browse)
            table->Cancel();
    } catch (const std::exception &e) {
        LogError(Routine("CancelQuietly"), e);
    } catch (...) {
        LogError(Routine("CancelQuietly"), QStringLiteral("Unknown error"));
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
    // An empty separator must stop here: indexOf would find it at every position with a step of 0,
    // and the loop below would never end.
    if (Separator.isEmpty() || PosText(Separator, Text) == 0) {
        MemoField.SetAsString(Text);
        return;
    }
    QStringList lines;
    int start = 0;
    const int step = Separator.size();
    for (;;) {
        const int at = Text.indexOf(Separator, start, Qt::CaseInsensitive);
        if (at < 0) {
            lines << Text.mid(start);
            break;
        }
        // With ";" the text "a; b" gives "a" and " b", and "a;" gives "a" and an empty last line.
        lines << Text.mid(start, at - start);
        start = at + step;
    }
    MemoField.SetAsString(lines.join(QStringLiteral("\r\n")));
}

LocalTransaction::LocalTransaction(Database &db) : m_db(db), m_own(db.IsOpen() && !db.InTransaction())
{
    if (m_own)
        m_db.StartTransaction();
}

LocalTransaction::~LocalTransaction()
{
    if (!m_own)
        return;
    try {
        m_db.Rollback();
    } catch (const std::exception &e) {
        LogError(Routine("LocalTransaction"), e);
    } catch (...) {
        LogError(Routine("LocalTransaction"), QStringLiteral("Unknown error"));
    }
}

void LocalTransaction::Commit()
{
    if (!m_own)
        return;
    // Ownership ends before the commit, so the destructor attempts no rollback afterwards, even
    // when Commit throws.
    m_own = false;
    m_db.Commit();
}

QVector<qint64> ParseIndexList(const QString &IndexList)
{
    QVector<qint64> indexes;
    for (const QString &part : IndexList.split(QLatin1Char(','))) {
        const QString entry = Trim(part);
        if (entry.isEmpty())
            continue;
        bool ok = false;
        const qint64 value = entry.toLongLong(&ok);
        if (!ok)
            throw EError(QStringLiteral("Invalid index in the list: ") + entry);
        indexes << value;
    }
    if (indexes.isEmpty())
        throw EError(QStringLiteral("No indexes specified"));
    return indexes;
}

int UpdateWhereIndexIn(Database &Db, const QString &TableName, const QString &FieldName, const QVariant &Value,
                       const QVector<qint64> &Indexes, int BatchSize)
{
    if (Indexes.isEmpty())
        return 0;
    if (BatchSize < 1)
        BatchSize = IndexBatchSize;
    // The names are quoted because Index is an SQL keyword; the values are bound, not written into
    // the text.
    const QString head = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 IN (")
                             .arg(Database::QuoteName(TableName), Database::QuoteName(FieldName),
                                  Database::QuoteName(FieldNames::Index));
    int changed = 0;
    LocalTransaction transaction(Db);
    for (int start = 0; start < Indexes.size(); start += BatchSize) {
        // The last batch may be short: 1200 indexes at 500 each run as 500, 500 and 200.
        const int count = qMin(BatchSize, int(Indexes.size()) - start);
        // Value comes first because its mark in SET precedes the marks of the IN list.
        QVariantList params{Value};
        QString marks;
        for (int i = 0; i < count; ++i) {
            marks += i ? QStringLiteral(",?") : QStringLiteral("?");
            params << Indexes.at(start + i);
        }
        changed += Db.ExecSql(head + marks + QLatin1Char(')'), params);
    }
    transaction.Commit();
    return changed;
}
