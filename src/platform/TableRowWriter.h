#pragma once
// Records of one table written by key, without a cursor: for a bulk import
// that keeps its own picture of the records it touches. Each set of written
// fields is one statement, prepared once and bound afresh for every record;
// the values are stored as a Table's fields store them (NormalizeFieldValue).
// Open Tables see the records after their Refresh.

#include "platform/TableSchema.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>

class Database;
class FullTextRowWriter;
class SqlStatement;

class TableRowWriter {
public:
    // The values of one record: those set are written, the others left alone
    // (NULL in a new record).
    class Row {
    public:
        explicit Row(const TableDef &def);
        // Raises EConvertError for a value the field cannot hold.
        void Set(int field, const QVariant &value);
        bool IsSet(int field) const { return m_written.at(field) != 0; }
        // The value as stored (a null QVariant when not set).
        const QVariant &Value(int field) const { return m_values.at(field); }

    private:
        friend class TableRowWriter;
        const TableDef *m_def;
        QVector<QVariant> m_values;
        QByteArray m_written;
    };

    // Raises EDatabaseError (DbErrorNoTable) when the database does not know the table.
    TableRowWriter(Database &Db, const QString &TableName);
    ~TableRowWriter();
    TableRowWriter(const TableRowWriter &) = delete;
    TableRowWriter &operator=(const TableRowWriter &) = delete;

    const TableDef &Def() const { return m_def; }
    // The field's place in the definition; raises EDatabaseError (DbErrorField) when unknown.
    int FieldIndex(const QString &FieldName) const;
    Row NewRow() const { return Row(m_def); }

    // Adds the record and returns its "Index".
    qint64 Insert(const Row &Values);
    // Writes the set fields into the record with that "Index"; raises when
    // there is no such record.
    void Update(qint64 Key, const Row &Values);

private:
    SqlStatement &statement(const QByteArray &written, bool inserting);
    int bind(SqlStatement &st, const Row &values) const;

    Database &m_db;
    TableDef m_def;
    QHash<QByteArray, std::shared_ptr<SqlStatement>> m_inserts;
    QHash<QByteArray, std::shared_ptr<SqlStatement>> m_updates;
    std::unique_ptr<FullTextRowWriter> m_fullTextRows;   // made at the first insert
};
