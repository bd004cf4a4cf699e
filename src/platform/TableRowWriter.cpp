#include "platform/TableRowWriter.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/FullTextIndex.h"
#include "platform/SqlStatement.h"
#include "platform/Table.h"

#include <sqlite3.h>

TableRowWriter::Row::Row(const TableDef &def)
    : m_def(&def), m_values(def.fields.size()), m_written(def.fields.size(), '\0')
{
}

void TableRowWriter::Row::Set(int field, const QVariant &value)
{
    m_values[field] = NormalizeFieldValue(m_def->fields.at(field), value);
    m_written[field] = 1;
}

TableRowWriter::TableRowWriter(Database &Db, const QString &TableName) : m_db(Db)
{
    const TableDef *def = Db.TableDefinition(TableName);
    if (!def)
        throw EDatabaseError(QStringLiteral("The table %1 does not exist").arg(TableName), DbErrorNoTable);
    m_def = *def;
}

TableRowWriter::~TableRowWriter() = default;

int TableRowWriter::FieldIndex(const QString &FieldName) const
{
    const int i = m_def.fieldIndex(FieldName);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(m_def.name, FieldName), DbErrorField);
    return i;
}

SqlStatement &TableRowWriter::statement(const QByteArray &written, bool inserting)
{
    QHash<QByteArray, std::shared_ptr<SqlStatement>> &known = inserting ? m_inserts : m_updates;
    auto it = known.find(written);
    if (it == known.end()) {
        const QString context = QStringLiteral("Cannot write a record of %1").arg(m_def.name);
        it = known.insert(written,
                          std::make_shared<SqlStatement>(m_db, RowWriteSql(m_def, written, inserting), context, true));
    } else {
        (*it)->Reset();
    }
    return **it;
}

int TableRowWriter::bind(SqlStatement &st, const Row &values) const
{
    int p = 1;
    for (int i = 0; i < m_def.fields.size(); ++i)
        if (values.m_written.at(i))
            st.Bind(p++, values.m_values.at(i));
    return p;
}

qint64 TableRowWriter::Insert(const Row &Values)
{
    SqlStatement &st = statement(Values.m_written, true);
    bind(st, Values);
    if (!m_fullTextRows)
        m_fullTextRows = std::make_unique<FullTextRowWriter>(m_db, m_def);
    const qint64 key = m_fullTextRows->Insert(st, Values.m_values);
    st.Reset();
    m_db.NoteChange();
    return key;
}

void TableRowWriter::Update(qint64 Key, const Row &Values)
{
    if (!Values.m_written.contains('\1'))
        return;
    SqlStatement &st = statement(Values.m_written, false);
    st.BindInt64(bind(st, Values), Key);
    st.Exec();
    st.Reset();
    m_db.NoteChange();
    if (sqlite3_changes(m_db.NativeHandle()) == 0)
        throw EDatabaseError(
            QStringLiteral("Cannot write a record of %1: there is no record %2").arg(m_def.name).arg(Key), DbErrorState);
}
