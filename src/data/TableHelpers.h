#pragma once
// Small helpers for fields of a Table: locating a record by one field's
// value, and memo fields that hold a list of lines.

#include "platform/Database.h"
#include "platform/Table.h"
#include <QPointer>
#include <QScopeGuard>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

// Moves DataSet to the first record (current order and filter) whose field
// FieldName equals Value; false (cursor unchanged) when there is none or the
// locate fails.
bool LocateFieldInteger(Table &DataSet, const QString &FieldName, qint64 Value);
// The same with a text, compared without case (ASCII) when IgnoreCase.
bool LocateFieldString(Table &DataSet, const QString &FieldName, const QString &Text, bool IgnoreCase);

// Stores the lines joined with CR LF; no list (nullptr) clears the field.
// The table must be in the Edit or Insert state.
void AssignMemoFromStrings(Field MemoField, const QStringList *Strings);
void AssignMemoFromStrings(Field MemoField, const QStringList &Strings);
// The memo's lines joined with Separator (none after the last); empty for an
// empty memo.
QString GetMemoAsDelimitedText(Field MemoField, const QString &Separator);
// When Text holds Separator (compared without case), its pieces between the
// separators become the memo's lines, untrimmed; otherwise Text is stored
// as it is.
void SetMemoFromDelimitedText(Field MemoField, const QString &Separator, const QString &Text);
// The memo's lines (CR LF, LF or CR; a final line break adds no empty line).
QStringList GetMemoLines(Field MemoField);

// The fields a routine writes again and again, found by name once for each
// table: Set is a struct of Fields built from the Table (Set(Table &)). A
// Field reads and writes through its table, so the set serves for as long
// as that table lives; a table that went is forgotten (its QPointer turns
// null), and one made later at its address is looked up anew. Tables belong
// to the program's main thread, as this does.
template <class Set>
Set &FieldsOf(Table &table)
{
    static std::vector<std::pair<QPointer<Table>, std::unique_ptr<Set>>> known;
    for (const auto &entry : known)
        if (entry.first == &table)
            return *entry.second;
    known.erase(std::remove_if(known.begin(), known.end(), [](const auto &entry) { return entry.first.isNull(); }),
                known.end());
    known.emplace_back(&table, std::make_unique<Set>(table));
    return *known.back().second;
}

// Cancels a pending edit or insert of the table, ignoring any failure.
void CancelQuietly(Table *table);
inline void CancelQuietly(Table &table) { CancelQuietly(&table); }

// Scope guard for an Edit/Append ... Post block: leaving the scope before the
// Post (by an exception) cancels the pending change.
//   const auto cancel = CancelPendingOnExit(t);
[[nodiscard]] inline auto CancelPendingOnExit(Table &table)
{
    return qScopeGuard([&table] { CancelQuietly(table); });
}

// A transaction of its own around a few related writes, unless one is
// running already: a nested rollback would undo the caller's work as well,
// so inside a running transaction the caller's transaction decides. Rolls
// back on destruction unless committed.
class LocalTransaction {
public:
    explicit LocalTransaction(Database &db);
    ~LocalTransaction();
    LocalTransaction(const LocalTransaction &) = delete;
    LocalTransaction &operator=(const LocalTransaction &) = delete;
    // Whether this object started the transaction (and has not ended it).
    bool Own() const { return m_own; }
    void Commit();

private:
    Database &m_db;
    bool m_own;
};

// Indexes per statement of the bulk updates below: SQLite limits the number
// of values one statement may bind.
constexpr int IndexBatchSize = 500;

// The Indexes of a comma-separated list ("12, 15,16"; empty entries are
// skipped). Raises EError for an entry that is no integer and for a list
// without any.
QVector<qint64> ParseIndexList(const QString &IndexList);

// UPDATE TableName SET FieldName = Value WHERE "Index" IN (Indexes), one
// statement per BatchSize indexes, all in one transaction. A failure of any
// batch raises EDatabaseError and leaves none of the batches applied (inside
// a transaction the caller runs, the caller's rollback undoes them). Returns the number
// of records changed. The open cursors of the table are not refreshed.
int UpdateWhereIndexIn(Database &Db, const QString &TableName, const QString &FieldName, const QVariant &Value,
                       const QVector<qint64> &Indexes, int BatchSize = IndexBatchSize);
