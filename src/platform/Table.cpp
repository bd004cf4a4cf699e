#include "platform/Table.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/FilterParser.h"
#include "platform/FormatSettings.h"
#include "platform/SqliteUtil.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int CacheCapacity = 256;

// A prepared statement for one use: finalized when it goes.
class Statement {
public:
    Statement(Database *db, const QString &sql, const QString &context) : m_db(db), m_context(context)
    {
        sqlite3 *h = db->NativeHandle();
        if (!h)
            throw EDatabaseError(context + QStringLiteral(": the database is not open"), DbErrorNotOpen);
        const int rc = sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            db->RaiseNativeError(rc, context);
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(const QVariantList &params, int first = 1)
    {
        for (int i = 0; i < params.size(); ++i)
            SqliteUtil::BindVariant(m_stmt, first + i, params.at(i));
    }
    // True for a row, false when done; raises on errors.
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        m_db->RaiseNativeError(rc, m_context);
    }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    Database *m_db;
    QString m_context;
    sqlite3_stmt *m_stmt = nullptr;
};

bool IsTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo;
}

bool IsFloatType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Float;
}

bool TextToBool(const QString &s, bool &ok)
{
    const QString t = UpperCase(Trim(s));
    ok = true;
    if (t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("YES") || t == QLatin1String("Y") || t == QLatin1String("1"))
        return true;
    if (t == QLatin1String("FALSE") || t == QLatin1String("F") || t == QLatin1String("NO") || t == QLatin1String("N") || t == QLatin1String("0"))
        return false;
    ok = false;
    return false;
}

} // namespace

// ======================= Field =======================

QString Field::FieldName() const { return IsValid() ? m_table->m_def.fields.at(m_index).name : QString(); }
FieldType Field::DataType() const { return IsValid() ? m_table->m_def.fields.at(m_index).type : FieldType::String; }
int Field::Size() const { return IsValid() ? m_table->m_def.fields.at(m_index).size : 0; }

QString Field::DisplayLabel() const
{
    if (!IsValid())
        return QString();
    const FieldDef &f = m_table->m_def.fields.at(m_index);
    return f.displayLabel.isEmpty() ? f.name : f.displayLabel;
}

QVariant Field::Value() const
{
    if (!IsValid())
        throw EDatabaseError(QStringLiteral("Invalid field"), DbErrorField);
    return m_table->readField(m_index);
}

bool Field::IsNull() const
{
    const QVariant v = Value();
    return !v.isValid() || v.isNull();
}

QString Field::AsString() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QString();
    switch (DataType()) {
    case FieldType::String:
    case FieldType::Memo:
        return v.toString();
    case FieldType::Boolean:
        return v.toLongLong() != 0 ? QStringLiteral("True") : QStringLiteral("False");
    case FieldType::Date:
        return DateToStr(v.toDouble());
    case FieldType::DateTime:
        return DateTimeToStr(v.toDouble());
    case FieldType::Float:
        return FloatToStr(v.toDouble());
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    default:
        return QString::number(v.toLongLong());
    }
}

qint64 Field::AsLargeInt() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = Trim(v.toString());
        if (s.isEmpty())
            return 0;
        bool ok = false;
        const qint64 i = s.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
        return i;
    }
    if (v.typeId() == QMetaType::Double)
        return RoundHalfEven(v.toDouble());
    return v.toLongLong();
}

int Field::AsInteger() const
{
    const qint64 v = AsLargeInt();
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const bool b = TextToBool(v.toString(), ok);
        if (!ok && !Trim(v.toString()).isEmpty())
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(v.toString()));
        return b;
    }
    return v.toDouble() != 0;
}

TDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = Trim(v.toString());
        return s.isEmpty() ? 0 : StrToDateTime(s);
    }
    return v.toDouble();
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return 0;
    if (v.typeId() == QMetaType::QString) {
        const QString s = Trim(v.toString());
        if (s.isEmpty())
            return 0;
        double d = 0;
        if (!TryStrToFloat(s, d))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
        return d;
    }
    return v.toDouble();
}

QByteArray Field::AsBytes() const
{
    const QVariant v = Value();
    if (!v.isValid() || v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

void Field::SetValue(const QVariant &value)
{
    if (!IsValid())
        throw EDatabaseError(QStringLiteral("Invalid field"), DbErrorField);
    m_table->writeField(m_index, value);
}

void Field::SetAsString(const QString &value)
{
    const FieldType t = DataType();
    if (IsTextType(t)) {
        SetValue(value);
        return;
    }
    const QString s = Trim(value);
    if (s.isEmpty() && t != FieldType::Blob) {
        SetValue(QVariant());
        return;
    }
    switch (t) {
    case FieldType::Boolean: {
        bool ok = false;
        const bool b = TextToBool(s, ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(value));
        SetValue(b);
        return;
    }
    case FieldType::Date:
    case FieldType::DateTime:
        SetValue(StrToDateTime(s));
        return;
    case FieldType::Float: {
        double d = 0;
        if (!TryStrToFloat(s, d))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(value));
        SetValue(d);
        return;
    }
    case FieldType::Blob:
        SetValue(value.toUtf8());
        return;
    default: {
        bool ok = false;
        const qint64 i = s.toLongLong(&ok);
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(value));
        SetValue(i);
        return;
    }
    }
}

void Field::SetAsInteger(qint64 value)
{
    const FieldType t = DataType();
    if (IsTextType(t))
        SetValue(QString::number(value));
    else if (t == FieldType::Boolean)
        SetValue(value != 0);
    else if (IsFloatType(t))
        SetValue(double(value));
    else
        SetValue(value);
}

void Field::SetAsBoolean(bool value)
{
    const FieldType t = DataType();
    if (IsTextType(t))
        SetValue(value ? QStringLiteral("True") : QStringLiteral("False"));
    else
        SetValue(value);
}

void Field::SetAsDateTime(TDateTime value)
{
    const FieldType t = DataType();
    if (IsTextType(t))
        SetValue(t == FieldType::Date ? DateToStr(value) : DateTimeToStr(value));
    else
        SetValue(value);
}

void Field::SetAsFloat(double value)
{
    const FieldType t = DataType();
    if (IsTextType(t))
        SetValue(FloatToStr(value));
    else
        SetValue(value);
}

void Field::SetAsBytes(const QByteArray &value)
{
    if (IsTextType(DataType()))
        SetValue(QString::fromUtf8(value));
    else
        SetValue(value);
}

void Field::Clear()
{
    SetValue(QVariant());
}

// ======================= Table =======================

Table::Table(Database *database, const QString &tableName, QObject *parent) : QObject(parent), m_database(database)
{
    const TableDef *def = database ? database->TableDefinition(tableName) : nullptr;
    if (!def)
        throw EDatabaseError(QStringLiteral("The database has no table %1").arg(tableName), DbErrorNoTable);
    m_def = *def;
}

Table::Table(Database *database, const TableDef &def, QObject *parent) : QObject(parent), m_database(database), m_def(def)
{
}

Table::~Table()
{
    if (m_database) {
        finalizeStatements();
        m_database->UnregisterTable(this);
    }
}

void Table::requireActive(const char *what) const
{
    if (m_state == DataSetState::Inactive)
        throw EDatabaseError(QStringLiteral("Cannot %1: the table %2 is not open").arg(QLatin1String(what), m_def.name), DbErrorNotOpen);
}

void Table::requireEditing(const char *what) const
{
    requireActive(what);
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw EDatabaseError(QStringLiteral("Cannot %1: the table %2 is not in edit or insert mode").arg(QLatin1String(what), m_def.name), DbErrorState);
}

// ---- statements ----

sqlite3_stmt *Table::cachedStatement(const QString &sql, const QString &context)
{
    sqlite3 *h = m_database ? m_database->NativeHandle() : nullptr;
    if (!h)
        throw EDatabaseError(context + QStringLiteral(": the database is not open"), DbErrorNotOpen);
    auto it = m_statements.constFind(sql);
    if (it != m_statements.constEnd()) {
        sqlite3_reset(it.value());
        sqlite3_clear_bindings(it.value());
        return it.value();
    }
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v3(h, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        m_database->RaiseNativeError(rc, context);
    }
    m_statements.insert(sql, stmt);
    return stmt;
}

void Table::finalizeStatements()
{
    for (sqlite3_stmt *s : std::as_const(m_statements))
        sqlite3_finalize(s);
    m_statements.clear();
}

// Runs a cached statement to its first row (true) or its end (false); raises
// on errors. The statement is reset when it ends or fails.
static bool StepCached(Database *db, sqlite3_stmt *stmt, const QString &context)
{
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    sqlite3_reset(stmt);
    if (rc == SQLITE_DONE)
        return false;
    db->RaiseNativeError(rc, context);
}

// ---- open / close ----

void Table::Open()
{
    if (Active())
        return;
    if (!m_database || !m_database->IsOpen())
        throw EDatabaseError(QStringLiteral("Cannot open the table %1: the database is not open").arg(m_def.name), DbErrorNotOpen);
    const QStringList stored = m_database->StoredColumns(m_def.name);
    if (stored.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot open the table %1: the database has no such table").arg(m_def.name), DbErrorNoTable);
    for (const FieldDef &f : m_def.fields) {
        bool found = false;
        for (const QString &s : stored)
            if (SameText(s, f.name))
                found = true;
        if (!found)
            throw EDatabaseError(QStringLiteral("Cannot open the table %1: it has no field %2").arg(m_def.name, f.name), DbErrorField);
    }
    // The order and filter may have been set while closed.
    if (!m_indexFieldNames.isEmpty())
        SetIndexFieldNames(m_indexFieldNames);
    else
        SetIndexName(m_indexName);
    m_database->RegisterTable(this);
    m_state = DataSetState::Browse;
    try {
        reloadKeys(-1, 0);
    } catch (...) {
        m_state = DataSetState::Inactive;
        m_database->UnregisterTable(this);
        throw;
    }
    m_bof = true;
    m_eof = m_keys.isEmpty();
    Q_EMIT StateChanged(m_state);
    if (AfterOpen)
        AfterOpen(*this);
}

void Table::Close()
{
    if (!Active())
        return;
    if (BeforeClose)
        BeforeClose(*this);
    m_editRow.clear();
    m_changed.clear();
    m_modified = false;
    m_keys.clear();
    m_pos = -1;
    m_eof = m_bof = true;
    invalidateCache();
    finalizeStatements();
    m_state = DataSetState::Inactive;
    if (m_database)
        m_database->UnregisterTable(this);
    Q_EMIT StateChanged(m_state);
    notifyDataSetChanged();
    if (AfterClose)
        AfterClose(*this);
}

void Table::databaseClosing()
{
    Close();
}

void Table::databaseRolledBack()
{
    if (!Active())
        return;
    if (m_state != DataSetState::Browse) {
        m_editRow.clear();
        m_changed.clear();
        m_modified = false;
        setState(DataSetState::Browse);
    }
    reloadKeys(CurrentKey(), m_pos);
}

// ---- order ----

void Table::SetIndexName(const QString &indexName)
{
    QVector<OrderPart> order;
    QString name;
    if (!indexName.trimmed().isEmpty()) {
        const IndexDef *found = nullptr;
        for (const IndexDef &ix : m_def.indexes)
            if (SameText(ix.name, indexName.trimmed()))
                found = &ix;
        if (!found)
            throw EDatabaseError(QStringLiteral("The table %1 has no index %2").arg(m_def.name, indexName), DbErrorField);
        name = found->name;
        for (const QString &f : found->fields) {
            const FieldDef *fd = m_def.field(f);
            order.append({fd->name, found->caseInsensitive && IsTextType(fd->type), found->descending});
        }
    }
    const bool changed = name != m_indexName || !m_indexFieldNames.isEmpty() || m_order.size() != order.size();
    m_indexName = name;
    m_indexFieldNames.clear();
    m_order = order;
    if (Active() && changed) {
        // Post or drop a pending edit first, as any move would.
        settleEdit();
        reloadKeys(CurrentKey(), 0);
    }
}

void Table::SetIndexFieldNames(const QString &fieldNames)
{
    QStringList fields;
    for (const QString &f : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            fields << f.trimmed();
    if (fields.isEmpty() || (fields.size() == 1 && SameText(fields.first(), QStringLiteral("Index")))) {
        SetIndexName(QString());
        return;
    }
    QVector<OrderPart> order;
    const IndexDef *match = nullptr;
    for (const IndexDef &ix : m_def.indexes) {
        if (ix.fields.size() != fields.size())
            continue;
        bool same = true;
        for (int i = 0; i < fields.size(); ++i)
            if (!SameText(ix.fields.at(i), fields.at(i)))
                same = false;
        if (same) {
            match = &ix;
            break;
        }
    }
    // Else an index that leads with these fields lends them its options.
    for (int n = 0; !match && n < m_def.indexes.size(); ++n) {
        const IndexDef &ix = m_def.indexes.at(n);
        if (ix.fields.size() <= fields.size())
            continue;
        bool leads = true;
        for (int i = 0; i < fields.size(); ++i)
            if (!SameText(ix.fields.at(i), fields.at(i)))
                leads = false;
        if (leads)
            match = &ix;
    }
    for (const QString &f : fields) {
        const FieldDef *fd = m_def.field(f);
        if (!fd)
            throw EDatabaseError(QStringLiteral("The table %1 has no field %2").arg(m_def.name, f), DbErrorField);
        order.append({fd->name, match && match->caseInsensitive && IsTextType(fd->type), match && match->descending});
    }
    m_indexName.clear();
    m_indexFieldNames = fields.join(QLatin1Char(';'));
    m_order = order;
    if (Active()) {
        settleEdit();
        reloadKeys(CurrentKey(), 0);
    }
}

QString Table::orderBySql() const
{
    QStringList parts;
    for (const OrderPart &p : m_order)
        parts << Database::QuoteName(p.field) + (p.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString())
                + (p.descending ? QStringLiteral(" DESC") : QString());
    parts << QStringLiteral("\"Index\"");
    return parts.join(QStringLiteral(", "));
}

// ---- filter ----

void Table::SetFilter(const QString &filterText)
{
    FilterParser::Options o;
    o.caseInsensitive = m_filterCaseInsensitive;
    o.useFts5 = m_database && m_database->HasFts5();
    const FilterParser::Result r = FilterParser::Parse(m_def, filterText, o);   // raises, keeping the old filter
    m_filter = filterText;
    m_filterSql = r.sql;
    m_filterParams = r.params;
    // Setting the filter of a filtered table applies it again (also the same
    // text, whose dates or words may select other records now) and goes First.
    if (Active() && m_filtered) {
        settleEdit();
        reloadKeys(-1, 0);
        First();
    }
}

void Table::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    if (Active())
        settleEdit();
    m_filtered = filtered;
    if (Active()) {
        reloadKeys(-1, 0);
        First();
    }
}

void Table::SetFilterCaseInsensitive(bool value)
{
    if (value == m_filterCaseInsensitive)
        return;
    m_filterCaseInsensitive = value;
    const QString text = m_filter;
    m_filter.clear();
    SetFilter(text);
}

QString Table::whereSql(QVariantList &params) const
{
    if (!m_filtered || m_filterSql.isEmpty())
        return QString();
    params << m_filterParams;
    return QStringLiteral(" WHERE ") + m_filterSql;
}

// ---- keys and rows ----

void Table::reloadKeys(qint64 keepKey, int fallbackPos)
{
    QVariantList params;
    const QString sql = QStringLiteral("SELECT \"Index\" FROM %1%2 ORDER BY %3")
                            .arg(Database::QuoteName(m_def.name), whereSql(params), orderBySql());
    Statement st(m_database, sql, QStringLiteral("Cannot read the table %1").arg(m_def.name));
    st.bind(params);
    QVector<qint64> keys;
    keys.reserve(m_keys.size() + 16);
    while (st.step())
        keys.append(sqlite3_column_int64(st.get(), 0));
    m_keys = std::move(keys);
    invalidateCache();
    int pos = keepKey >= 0 ? int(m_keys.indexOf(keepKey)) : -1;
    if (pos < 0)
        pos = m_keys.isEmpty() ? -1 : qBound(0, fallbackPos, int(m_keys.size()) - 1);
    m_pos = pos;
    if (m_keys.isEmpty())
        m_eof = m_bof = true;
    else
        m_eof = m_bof = false;
    notifyDataSetChanged();
}

void Table::invalidateCache()
{
    m_cache.clear();
    m_cacheOrder.clear();
    m_cacheStamp = m_database ? m_database->ChangeCounter() : 0;
}

const Table::Row *Table::rowForKey(qint64 key)
{
    if (key < 0 || !m_database)
        return nullptr;
    if (m_cacheStamp != m_database->ChangeCounter())
        invalidateCache();
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return &it.value();
    if (m_rowSql.isEmpty()) {
        QStringList cols;
        for (const FieldDef &f : m_def.fields)
            cols << Database::QuoteName(f.name);
        m_rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE \"Index\" = ?").arg(cols.join(QStringLiteral(", ")), Database::QuoteName(m_def.name));
    }
    const QString context = QStringLiteral("Cannot read a record of %1").arg(m_def.name);
    sqlite3_stmt *st = cachedStatement(m_rowSql, context);
    sqlite3_bind_int64(st, 1, key);
    if (!StepCached(m_database, st, context))
        return nullptr;
    Row row(m_def.fields.size());
    for (int i = 0; i < row.size(); ++i)
        row[i] = SqliteUtil::ColumnValue(st, i);
    sqlite3_reset(st);
    if (m_cache.size() >= CacheCapacity) {
        const int drop = CacheCapacity / 4;
        for (int i = 0; i < drop && !m_cacheOrder.isEmpty(); ++i)
            m_cache.remove(m_cacheOrder.takeFirst());
    }
    m_cacheOrder.append(key);
    return &m_cache.insert(key, row).value();
}

const Table::Row *Table::currentRow()
{
    if (m_pos < 0 || m_pos >= m_keys.size())
        return nullptr;
    return rowForKey(m_keys.at(m_pos));
}

QVariant Table::readField(int index)
{
    requireActive("read a field");
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_editRow.value(index);
    const Row *row = currentRow();
    return row ? row->value(index) : QVariant();
}

QVariant Table::normalizeValue(int index, const QVariant &value) const
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    const FieldDef &f = m_def.fields.at(index);
    auto toInt64 = [&](const QVariant &v) -> qint64 {
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                throw EConvertError(QStringLiteral("Invalid value for the field %1").arg(f.name));
            return RoundHalfEven(qBound(-9.2e18, d, 9.2e18));
        }
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            const qint64 i = Trim(v.toString()).toLongLong(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
            return i;
        }
        return v.toLongLong();
    };
    switch (f.type) {
    case FieldType::String: {
        const QString s = value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
        return f.size > 0 && s.size() > f.size ? s.left(f.size) : s;
    }
    case FieldType::Memo:
        return value.typeId() == QMetaType::QByteArray ? QString::fromUtf8(value.toByteArray()) : value.toString();
    case FieldType::Smallint:
        return std::clamp<qint64>(toInt64(value), -32768, 32767);
    case FieldType::Integer:
        return std::clamp<qint64>(toInt64(value), std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    case FieldType::AutoInc:
        return toInt64(value);
    case FieldType::Boolean:
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const bool b = TextToBool(value.toString(), ok);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(value.toString()));
            return qint64(b ? 1 : 0);
        }
        return qint64(value.toDouble() != 0 ? 1 : 0);
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Float: {
        double d = 0;
        if (value.typeId() == QMetaType::QString) {
            const QString s = Trim(value.toString());
            if (s.isEmpty())
                return QVariant();
            d = IsFloatType(f.type) && f.type != FieldType::Float ? StrToDateTime(s) : StrToFloatDef(s, std::nan(""));
        } else {
            d = value.toDouble();
        }
        if (!std::isfinite(d))
            throw EConvertError(QStringLiteral("Invalid value for the field %1").arg(f.name));
        if (f.type == FieldType::Date)
            d = double(Trunc(d));
        return d;
    }
    case FieldType::Blob:
        return value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
    }
    return value;
}

void Table::writeField(int index, const QVariant &value)
{
    requireEditing("write a field");
    const FieldDef &f = m_def.fields.at(index);
    if (f.type == FieldType::AutoInc && m_state == DataSetState::Edit)
        throw EDatabaseError(QStringLiteral("The field %1 of %2 cannot be modified").arg(f.name, m_def.name), DbErrorState);
    m_editRow[index] = normalizeValue(index, value);
    m_changed[index] = true;
    m_modified = true;
}

// ---- fields ----

Field Table::FieldByName(const QString &fieldName)
{
    const int i = m_def.fieldIndex(fieldName);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(m_def.name, fieldName), DbErrorField);
    return Field(this, i);
}

Field Table::FindField(const QString &fieldName)
{
    const int i = m_def.fieldIndex(fieldName);
    return i < 0 ? Field() : Field(this, i);
}

Field Table::Fields(int index)
{
    if (index < 0 || index >= m_def.fields.size())
        throw EDatabaseError(QStringLiteral("%1: field number %2 out of range").arg(m_def.name).arg(index), DbErrorField);
    return Field(this, index);
}

// ---- navigation ----

int Table::RecordCount() const
{
    return Active() ? int(m_keys.size()) : 0;
}

int Table::RecNo() const
{
    if (m_state == DataSetState::Insert || m_pos < 0)
        return 0;
    return m_pos + 1;
}

qint64 Table::CurrentKey() const
{
    if (m_state == DataSetState::Insert)
        return -1;
    if (m_state == DataSetState::Edit)
        return m_editKey;
    return m_pos >= 0 && m_pos < m_keys.size() ? m_keys.at(m_pos) : -1;
}

void Table::settleEdit()
{
    if (m_state != DataSetState::Browse)
        m_modified ? Post() : Cancel();
}

void Table::setPosition(int pos, bool scrolled)
{
    const int old = m_pos;
    m_pos = pos;
    if (scrolled || old != pos) {
        notifyCurrentChanged();
        if (AfterScroll)
            AfterScroll(*this);
    }
}

void Table::First()
{
    requireActive("move");
    settleEdit();
    m_bof = true;
    m_eof = m_keys.isEmpty();
    setPosition(m_keys.isEmpty() ? -1 : 0, true);
}

void Table::Last()
{
    requireActive("move");
    settleEdit();
    m_eof = true;
    m_bof = m_keys.isEmpty();
    setPosition(int(m_keys.size()) - 1, true);
}

void Table::Next()
{
    requireActive("move");
    settleEdit();
    if (m_keys.isEmpty()) {
        m_eof = m_bof = true;
        return;
    }
    m_bof = false;
    if (m_pos < m_keys.size() - 1) {
        m_eof = false;
        setPosition(m_pos + 1, false);
    } else {
        m_eof = true;
    }
}

void Table::Prior()
{
    requireActive("move");
    settleEdit();
    if (m_keys.isEmpty()) {
        m_eof = m_bof = true;
        return;
    }
    m_eof = false;
    if (m_pos > 0) {
        m_bof = false;
        setPosition(m_pos - 1, false);
    } else {
        m_bof = true;
    }
}

int Table::MoveBy(int distance)
{
    const int start = m_pos;
    if (distance > 0)
        for (int i = 0; i < distance && !m_eof; ++i)
            Next();
    else
        for (int i = 0; i < -distance && !m_bof; ++i)
            Prior();
    return m_pos - start;
}

void Table::SetRecNo(int recNo)
{
    requireActive("move");
    settleEdit();
    if (m_keys.isEmpty())
        return;
    m_eof = m_bof = false;
    setPosition(qBound(1, recNo, int(m_keys.size())) - 1, false);
}

bool Table::GotoKey(qint64 key)
{
    requireActive("move");
    settleEdit();
    const int pos = int(m_keys.indexOf(key));
    if (pos < 0)
        return false;
    m_eof = m_bof = false;
    setPosition(pos, false);
    return true;
}

bool Table::Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    requireActive("locate");
    settleEdit();
    QStringList fields;
    for (const QString &f : keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty())
            fields << f.trimmed();
    if (fields.isEmpty())
        throw EDatabaseError(QStringLiteral("Locate on %1 needs a field").arg(m_def.name), DbErrorField);
    QVariantList values;
    if (fields.size() == 1 && keyValues.typeId() != QMetaType::QVariantList)
        values << keyValues;
    else
        values = keyValues.toList();
    if (values.size() != fields.size())
        throw EDatabaseError(QStringLiteral("Locate on %1: %2 fields but %3 values").arg(m_def.name).arg(fields.size()).arg(values.size()), DbErrorField);

    const bool ci = options.testFlag(LocateOption::CaseInsensitive);
    const bool partial = options.testFlag(LocateOption::PartialKey);
    QVariantList params;
    QString where = whereSql(params);
    QStringList conds;
    for (int i = 0; i < fields.size(); ++i) {
        const int fi = m_def.fieldIndex(fields.at(i));
        if (fi < 0)
            throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(m_def.name, fields.at(i)), DbErrorField);
        const FieldDef &f = m_def.fields.at(fi);
        const QString col = Database::QuoteName(f.name);
        const QVariant raw = values.at(i);
        if (!raw.isValid() || raw.isNull()) {
            conds << col + QStringLiteral(" IS NULL");
            continue;
        }
        if (f.type == FieldType::Blob)
            throw EDatabaseError(QStringLiteral("Locate on %1 cannot compare the field %2").arg(m_def.name, f.name), DbErrorField);
        if (IsTextType(f.type)) {
            const QString s = raw.toString();
            const QString coll = ci ? QStringLiteral(" COLLATE NOCASE") : QString();
            if (partial) {
                if (s.isEmpty())
                    continue;   // every value starts with nothing
                conds << QStringLiteral("substr(%1, 1, ?) = ?%2").arg(col, coll);
                params << qint64(s.size()) << s;
            } else if (s.isEmpty()) {
                conds << QStringLiteral("(%1 = '' OR %1 IS NULL)").arg(col);
            } else {
                conds << QStringLiteral("%1 = ?%2").arg(col, coll);
                params << s;
            }
            continue;
        }
        QVariant v;
        try {
            v = normalizeValue(fi, raw);
        } catch (const EConvertError &) {
            return false;   // a value the field cannot hold matches nothing
        }
        if (!v.isValid())
            conds << col + QStringLiteral(" IS NULL");
        else if (v.toDouble() == 0)
            conds << QStringLiteral("(%1 = 0 OR %1 IS NULL)").arg(col);
        else {
            conds << col + QStringLiteral(" = ?");
            params << v;
        }
    }
    const QString cond = conds.isEmpty() ? QStringLiteral("1") : conds.join(QStringLiteral(" AND "));
    where = where.isEmpty() ? QStringLiteral(" WHERE ") + cond : where + QStringLiteral(" AND (") + cond + QLatin1Char(')');
    const QString sql = QStringLiteral("SELECT \"Index\" FROM %1%2 ORDER BY %3 LIMIT 1").arg(Database::QuoteName(m_def.name), where, orderBySql());
    Statement st(m_database, sql, QStringLiteral("Cannot search the table %1").arg(m_def.name));
    st.bind(params);
    if (!st.step())
        return false;
    const qint64 key = sqlite3_column_int64(st.get(), 0);
    int pos = int(m_keys.indexOf(key));
    if (pos < 0) {
        // The key list is older than the table: read it again.
        reloadKeys(CurrentKey(), m_pos);
        pos = int(m_keys.indexOf(key));
        if (pos < 0)
            return false;
    }
    m_eof = m_bof = false;
    setPosition(pos, false);
    return true;
}

// ---- editing ----

void Table::setState(DataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    Q_EMIT StateChanged(state);
}

void Table::Append()
{
    requireActive("append");
    settleEdit();
    m_editRow = Row(m_def.fields.size());
    m_changed = QVector<bool>(m_def.fields.size(), false);
    m_modified = false;
    m_editKey = -1;
    m_editPos = m_pos;
    setState(DataSetState::Insert);
    if (OnNewRecord)
        OnNewRecord(*this);
    notifyCurrentChanged();
}

void Table::Insert()
{
    Append();
}

void Table::Edit()
{
    requireActive("edit");
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    if (m_keys.isEmpty() || m_pos < 0) {
        Append();
        return;
    }
    if (BeforeEdit)
        BeforeEdit(*this);
    const qint64 key = m_keys.at(m_pos);
    m_cache.remove(key);   // edit what is stored now
    const Row *row = rowForKey(key);
    if (!row) {
        reloadKeys(-1, m_pos);
        throw EDatabaseError(QStringLiteral("The record of %1 cannot be edited: it was deleted by another user").arg(m_def.name), DbErrorState);
    }
    m_editRow = *row;
    m_changed = QVector<bool>(m_def.fields.size(), false);
    m_modified = false;
    m_editKey = key;
    m_editPos = m_pos;
    setState(DataSetState::Edit);
}

void Table::Post()
{
    requireActive("post");
    if (m_state == DataSetState::Browse)
        return;
    if (BeforePost)
        BeforePost(*this);
    const bool inserting = m_state == DataSetState::Insert;
    qint64 key = m_editKey;
    const QString context = QStringLiteral("Cannot post the record of %1").arg(m_def.name);
    sqlite3 *h = m_database ? m_database->NativeHandle() : nullptr;
    if (!h)
        throw EDatabaseError(context + QStringLiteral(": the database is not open"), DbErrorNotOpen);

    QStringList cols;
    QVariantList values;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (!m_changed.value(i))
            continue;
        cols << Database::QuoteName(m_def.fields.at(i).name);
        values << m_editRow.at(i);
    }
    if (inserting) {
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Database::QuoteName(m_def.name));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Database::QuoteName(m_def.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        sqlite3_stmt *st = cachedStatement(sql, context);
        for (int i = 0; i < values.size(); ++i)
            SqliteUtil::BindVariant(st, i + 1, values.at(i));
        StepCached(m_database, st, context);
        sqlite3_reset(st);
        key = sqlite3_last_insert_rowid(h);
        m_database->NoteChange();
        // Note what the database assigned (the key and any defaults).
        m_editRow[0] = key;
    } else if (!cols.isEmpty()) {
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        sqlite3_stmt *st = cachedStatement(
            QStringLiteral("UPDATE %1 SET %2 WHERE \"Index\" = ?").arg(Database::QuoteName(m_def.name), sets.join(QStringLiteral(", "))), context);
        for (int i = 0; i < values.size(); ++i)
            SqliteUtil::BindVariant(st, i + 1, values.at(i));
        sqlite3_bind_int64(st, values.size() + 1, key);
        StepCached(m_database, st, context);
        sqlite3_reset(st);
        m_database->NoteChange();
        if (sqlite3_changes(h) == 0)
            throw EDatabaseError(context + QStringLiteral(": it was deleted by another user"), DbErrorState);
    }
    invalidateCache();

    // Where the cursor goes.
    const int oldPos = inserting ? -1 : int(m_keys.indexOf(key));
    if (oldPos >= 0)
        m_keys.removeAt(oldPos);
    bool passes = true;
    const int place = placeOf(key, &passes);
    if (passes) {
        m_keys.insert(place, key);
        m_pos = place;
    } else {
        const int at = oldPos >= 0 ? oldPos : place;
        m_pos = m_keys.isEmpty() ? -1 : qMin(at, int(m_keys.size()) - 1);
    }
    m_eof = m_bof = m_keys.isEmpty();
    m_editRow.clear();
    m_changed.clear();
    m_modified = false;
    m_editKey = -1;
    setState(DataSetState::Browse);
    notifyDataSetChanged();
    notifyCurrentChanged();
    if (AfterPost)
        AfterPost(*this);
}

// The place the record with Key takes in the key list (which does not hold
// it), and whether it passes the filter.
int Table::placeOf(qint64 key, bool *passesFilter)
{
    const bool filtered = m_filtered && !m_filterSql.isEmpty();
    *passesFilter = true;
    if (filtered) {
        QVariantList params;
        params << key;
        params << m_filterParams;
        Statement st(m_database,
                     QStringLiteral("SELECT 1 FROM %1 WHERE \"Index\" = ? AND (%2)").arg(Database::QuoteName(m_def.name), m_filterSql),
                     QStringLiteral("Cannot read the table %1").arg(m_def.name));
        st.bind(params);
        *passesFilter = st.step();
    }
    if (m_order.isEmpty())
        return int(std::lower_bound(m_keys.begin(), m_keys.end(), key) - m_keys.begin());

    // Count the records of the set that sort before it.
    const Row *row = rowForKey(key);
    if (!row)
        return int(m_keys.size());
    QString before = QStringLiteral("\"Index\" < ?");
    QVariantList beforeParams;
    beforeParams << key;
    for (int i = m_order.size() - 1; i >= 0; --i) {
        const OrderPart &p = m_order.at(i);
        const int fi = m_def.fieldIndex(p.field);
        const QVariant v = row->value(fi);
        const QString col = Database::QuoteName(p.field);
        const QString coll = p.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString();
        QString less, equal;
        QVariantList lessParams, equalParams;
        if (!v.isValid() || v.isNull()) {
            // NULL sorts first ascending, last descending.
            less = p.descending ? QStringLiteral("%1 IS NOT NULL").arg(col) : QStringLiteral("0");
            equal = QStringLiteral("%1 IS NULL").arg(col);
        } else {
            less = p.descending ? QStringLiteral("%1 > ?%2").arg(col, coll) : QStringLiteral("(%1 < ?%2 OR %1 IS NULL)").arg(col, coll);
            lessParams << v;
            equal = QStringLiteral("%1 = ?%2").arg(col, coll);
            equalParams << v;
        }
        before = QStringLiteral("(%1 OR (%2 AND %3))").arg(less, equal, before);
        beforeParams = lessParams + equalParams + beforeParams;
    }
    QVariantList params;
    QString where = whereSql(params);
    where = where.isEmpty() ? QStringLiteral(" WHERE ") + before : where + QStringLiteral(" AND ") + before;
    params << beforeParams;
    Statement st(m_database, QStringLiteral("SELECT count(*) FROM %1%2").arg(Database::QuoteName(m_def.name), where),
                 QStringLiteral("Cannot read the table %1").arg(m_def.name));
    st.bind(params);
    st.step();
    return qBound(0, int(sqlite3_column_int64(st.get(), 0)), int(m_keys.size()));
}

void Table::Cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    const bool inserting = m_state == DataSetState::Insert;
    m_editRow.clear();
    m_changed.clear();
    m_modified = false;
    m_editKey = -1;
    if (inserting)
        m_pos = m_keys.isEmpty() ? -1 : qBound(0, m_editPos, int(m_keys.size()) - 1);
    setState(DataSetState::Browse);
    notifyCurrentChanged();
    if (AfterCancel)
        AfterCancel(*this);
}

void Table::Delete()
{
    requireActive("delete");
    if (m_state == DataSetState::Insert) {
        Cancel();
        return;
    }
    if (m_state == DataSetState::Edit)
        Cancel();
    if (m_keys.isEmpty() || m_pos < 0)
        throw EDatabaseError(QStringLiteral("Cannot delete from %1: there is no current record").arg(m_def.name), DbErrorState);
    if (BeforeDelete)
        BeforeDelete(*this);
    const qint64 key = m_keys.at(m_pos);
    {
        const QString context = QStringLiteral("Cannot delete the record of %1").arg(m_def.name);
        sqlite3_stmt *st = cachedStatement(QStringLiteral("DELETE FROM %1 WHERE \"Index\" = ?").arg(Database::QuoteName(m_def.name)), context);
        sqlite3_bind_int64(st, 1, key);
        StepCached(m_database, st, context);
        sqlite3_reset(st);
        m_database->NoteChange();
    }
    invalidateCache();
    m_keys.removeAt(m_pos);
    if (m_keys.isEmpty()) {
        m_pos = -1;
        m_eof = m_bof = true;
    } else if (m_pos >= m_keys.size()) {
        m_pos = int(m_keys.size()) - 1;
        m_eof = true;
        m_bof = false;
    } else {
        m_eof = m_bof = false;
    }
    notifyDataSetChanged();
    notifyCurrentChanged();
    if (AfterDelete)
        AfterDelete(*this);
}

void Table::Refresh()
{
    requireActive("refresh");
    settleEdit();
    const bool eof = m_eof, bof = m_bof;
    reloadKeys(CurrentKey(), m_pos);
    if (!m_keys.isEmpty()) {
        m_eof = eof && m_pos == m_keys.size() - 1;
        m_bof = bof && m_pos == 0;
    }
    notifyCurrentChanged();
}

// ---- views ----

void Table::notifyDataSetChanged()
{
    if (m_disableCount > 0) {
        m_pendingDataSetChanged = true;
        return;
    }
    Q_EMIT DataSetChanged();
}

void Table::notifyCurrentChanged()
{
    if (m_disableCount > 0) {
        m_pendingDataSetChanged = true;
        return;
    }
    Q_EMIT CurrentChanged();
}

void Table::DisableControls()
{
    ++m_disableCount;
}

void Table::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && m_pendingDataSetChanged) {
        m_pendingDataSetChanged = false;
        Q_EMIT DataSetChanged();
        Q_EMIT CurrentChanged();
    }
}

qint64 Table::KeyAt(int recNo) const
{
    return recNo >= 1 && recNo <= m_keys.size() ? m_keys.at(recNo - 1) : -1;
}

int Table::RecNoOfKey(qint64 key) const
{
    return int(m_keys.indexOf(key)) + 1;
}

QVariant Table::ValueAt(int recNo, int fieldIndex)
{
    if (fieldIndex < 0 || fieldIndex >= m_def.fields.size())
        return QVariant();
    const Row *row = rowForKey(KeyAt(recNo));
    return row ? row->value(fieldIndex) : QVariant();
}

// ---- transactions ----

void Table::StartTransaction()
{
    if (!m_database)
        throw EDatabaseError(QStringLiteral("No database"), DbErrorNotOpen);
    m_database->StartTransaction();
}

void Table::Commit()
{
    if (!m_database)
        throw EDatabaseError(QStringLiteral("No database"), DbErrorNotOpen);
    m_database->Commit();
}

void Table::Rollback()
{
    if (m_database)
        m_database->Rollback();
}
