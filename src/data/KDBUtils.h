#pragma once
// Small helpers for fields of a Table: locating a record by one field's
// value, and memo fields that hold a list of lines.

#include "platform/Database.h"
#include "platform/Table.h"
#include <QString>
#include <QStringList>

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

// A transaction of its own around a few related writes, unless one is
// running already: a nested rollback would undo the caller's work as well,
// so inside a running transaction the caller's transaction decides. Rolls
// back on destruction unless committed.
class TLocalTransaction {
public:
    explicit TLocalTransaction(Database &db);
    ~TLocalTransaction();
    TLocalTransaction(const TLocalTransaction &) = delete;
    TLocalTransaction &operator=(const TLocalTransaction &) = delete;
    // Whether this object started the transaction (and has not ended it).
    bool Own() const { return m_own; }
    void Commit();

private:
    Database &m_db;
    bool m_own;
};
