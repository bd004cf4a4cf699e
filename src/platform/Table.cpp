/*
 * Gives a cursor over one table: a position, an order, a filter and edits of single records.
 * Instead of the whole set it holds a window of keys in m_keys, with the values of the order's
 * fields beside them in m_vals; moves extend that window or read another, and rows come from a
 * small cache on demand. Open must come first, then navigation; Append or Edit fills m_editRow,
 * Field writes into it, and Post stores it and places the key in the window by its order values.
 * Changes of order or filter have the window read again.
 */
#include "platform/Table.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/FilterParser.h"
#include "platform/FullTextIndex.h"
#include "platform/FormatSettings.h"
#include "platform/SqlStatement.h"
#include "platform/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <sqlite3.h>

namespace {

constexpr int CacheCapacity = 256;
// Records read together for a view: about a screen of rows.
constexpr int RowsReadTogether = 40;
// Keys read at a time when the cursor moves past its window, and the most it holds.
constexpr int WindowChunk = 64;
constexpr int MaxWindow = 1024;

// SQLite's order of two stored values: NULL, then numbers, then text (by the
// column's collation: bytes of UTF-8, or with ASCII letters folded for
// NOCASE), then blobs.
int TypeRank(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::QString:
        return 2;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 1;
    }
}

// Must agree with the collation orderBySql asks SQLite for, since placeInWindow searches keys that
// SQLite sorted. Only A to Z are folded, as NOCASE does; bytes above 127 are compared as they are.
// When one value is the start of the other, the shorter sorts first: "ab" before "abc".
int CompareBytes(const QByteArray &a, const QByteArray &b, bool noCase)
{
    const qsizetype n = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        uchar x = uchar(a.at(i)), y = uchar(b.at(i));
        if (noCase) {
            if (x >= 'A' && x <= 'Z')
                x = uchar(x + 32);
            if (y >= 'A' && y <= 'Z')
                y = uchar(y + 32);
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareStored(const QVariant &a, const QVariant &b, bool noCase)
{
    const int ra = TypeRank(a), rb = TypeRank(b);
    if (ra != rb)
        return ra < rb ? -1 : 1;
    switch (ra) {
    case 0:
        return 0;
    case 1: {
        // Two integers are compared as integers: as doubles, 9007199254740992 and 9007199254740993
        // would be equal and their records would lose their order.
        if (a.typeId() != QMetaType::Double && b.typeId() != QMetaType::Double) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x == y ? 0 : (x < y ? -1 : 1);
        }
        const double x = a.toDouble(), y = b.toDouble();
        return x == y ? 0 : (x < y ? -1 : 1);
    }
    case 2:
        return CompareBytes(a.toString().toUtf8(), b.toString().toUtf8(), noCase);
    default:
        return CompareBytes(a.toByteArray(), b.toByteArray(), false);
    }
}

bool IsTextType(FieldType t)
{
    return t == FieldType::String || t == FieldType::Memo;
}

bool IsFloatType(FieldType t)
{
    return t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Float;
}

// Reads the spellings in either case and with blanks around them. ok tells an unknown word from a
// real false; an empty text also gives ok = false, which callers treat as they need.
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

namespace {

// NULL and a text of blanks read as no value (0); Text is the trimmed text of
// a text value.
bool ReadsAsNoNumber(const QVariant &v, QString &Text)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.typeId() != QMetaType::QString)
        return false;
    Text = Trim(v.toString());
    return Text.isEmpty();
}

} // namespace

// A column in SQLite may hold a value of another type than its field's, so text and reals are
// converted here too. Text must be a whole number after trimming, or EConvertError is thrown; null
// and blank text give 0.
qint64 Field::AsLargeInt() const
{
    const QVariant v = Value();
    QString s;
    if (ReadsAsNoNumber(v, s))
        return 0;
    if (v.typeId() == QMetaType::QString) {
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
    // Values outside int end at its limits instead of wrapping: 3000000000 becomes 2147483647.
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

SerialDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    QString s;
    if (ReadsAsNoNumber(v, s))
        return 0;
    return v.typeId() == QMetaType::QString ? StrToDateTime(s) : v.toDouble();
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    QString s;
    if (ReadsAsNoNumber(v, s))
        return 0;
    if (v.typeId() == QMetaType::QString) {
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

// Text fields take the value as it is, blanks included. For the other types, except Blob, blank
// text means null; the rest is parsed from the trimmed text, and a parse that throws does so
// before SetValue, so the edit buffer keeps its old value.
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

// Converts to the type the field stores, so that 5 becomes the text "5" in a text field, true in a
// Boolean field and 5.0 in a date or float field. Null is not produced here; Clear does that.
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

void Field::SetAsDateTime(SerialDateTime value)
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
    // The destructor does not go through Close: no handler is called and no signal sent. A pending
    // edit is lost.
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

SqlStatement &Table::cachedStatement(const QString &sql, const QString &context)
{
    if (!m_database || !m_database->IsOpen())
        throw EDatabaseError(context + QStringLiteral(": the database is not open"), DbErrorNotOpen);
    // Statements are kept by their SQL text and handed out reset, so one left halfway by an
    // exception can be used again. The reference stays valid until finalizeStatements, as the map
    // owns each statement through a pointer. Two uses of the same text must not overlap: asking
    // for it a second time resets the first in the middle of its rows.
    auto it = m_statements.find(sql);
    if (it != m_statements.end()) {
        it->second->Reset();
        return *it->second;
    }
    auto st = std::make_unique<SqlStatement>(*m_database, sql, context, true);
    SqlStatement &ref = *st;
    m_statements.emplace(sql, std::move(st));
    return ref;
}

void Table::finalizeStatements()
{
    m_fullTextRows.reset();
    // The two maps hold plain pointers to statements owned by m_statements, so they are emptied
    // before their targets go.
    m_insertStatements.clear();
    m_updateStatements.clear();
    m_statements.clear();
}

// ---- open / close ----

void Table::Open()
{
    if (Active())
        return;
    if (!m_database || !m_database->IsOpen())
        throw EDatabaseError(QStringLiteral("Cannot open the table %1: the database is not open").arg(m_def.name), DbErrorNotOpen);
    if (!m_database->HasStoredColumn(m_def.name))
        throw EDatabaseError(QStringLiteral("Cannot open the table %1: the database has no such table").arg(m_def.name), DbErrorNoTable);
    for (const FieldDef &f : m_def.fields)
        if (!m_database->HasStoredColumn(m_def.name, f.name))
            throw EDatabaseError(QStringLiteral("Cannot open the table %1: it has no field %2").arg(m_def.name, f.name), DbErrorField);
    // The order and filter may have been set while closed.
    if (!m_indexFieldNames.isEmpty())
        SetIndexFieldNames(m_indexFieldNames);
    else
        SetIndexName(m_indexName);
    // The order was resolved above while the table was still inactive, so those calls read no
    // keys; the first read is the reloadKeys below.
    m_database->RegisterTable(this);
    m_state = DataSetState::Browse;
    try {
        reloadKeys(-1);
    } catch (...) {
        // Nothing prepared against this connection may outlive it.
        finalizeStatements();
        invalidateCache();
        m_state = DataSetState::Inactive;
        m_database->UnregisterTable(this);
        throw;
    }
    // reloadKeys leaves both flags false for a set with records; a freshly opened table stands at
    // its first record, with Bof true.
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
    // A pending edit is dropped, not posted; a caller that wants it stored posts before closing,
    // BeforeClose being the last chance.
    m_editRow.clear();
    m_changed.clear();
    m_modified = false;
    m_keys.clear();
    m_vals.clear();
    m_atHead = m_atTail = true;
    m_windowPending = false;
    forgetPositions();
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
    // A table that failed to open still holds the statements it prepared.
    finalizeStatements();
}

void Table::databaseRolledBack()
{
    if (!Active())
        return;
    // The buffer may rest on a record that the rollback has changed or removed, so the edit is
    // dropped without the handlers of Post or Cancel.
    if (m_state != DataSetState::Browse) {
        m_editRow.clear();
        m_changed.clear();
        m_modified = false;
        setState(DataSetState::Browse);
    }
    // The order values are saved because the current record may have been inserted in the
    // transaction and be gone now; reloadKeys then finds the record that stands at that place.
    const Values place = m_pos >= 0 && m_pos < m_vals.size() ? m_vals.at(m_pos) : Values();
    reloadKeys(CurrentKey(), m_pos >= 0 ? &place : nullptr);
}

// ---- order ----

void Table::SetIndexName(const QString &indexName)
{
    QVector<OrderPart> order;
    QString name;
    // An empty name means the primary order: m_order stays empty and the records come by "Index".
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
        reloadKeys(CurrentKey());
    }
}

void Table::SetIndexFieldNames(const QString &fieldNames)
{
    // Each part is a field name, optionally followed by ASC or DESC and
    // NOCASE ("Date DESC;Subject NOCASE"), as a grid sorts its columns.
    QStringList fields, parts;
    QVector<int> direction;   // 0 as the index says, 1 ascending, 2 descending
    QVector<bool> noCase;
    for (const QString &f : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList words = f.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        fields << words.first();
        parts << words.join(QLatin1Char(' '));
        int dir = 0;
        bool nc = false;
        for (int w = 1; w < words.size(); ++w) {
            if (SameText(words[w], QStringLiteral("DESC")))
                dir = 2;
            else if (SameText(words[w], QStringLiteral("ASC")))
                dir = 1;
            else if (SameText(words[w], QStringLiteral("NOCASE")))
                nc = true;
            else
                throw EDatabaseError(QStringLiteral("Unknown order option %1").arg(words[w]), DbErrorField);
        }
        direction << dir;
        noCase << nc;
    }
    if (fields.isEmpty() || (fields.size() == 1 && SameText(fields.first(), QStringLiteral("Index")))) {
        SetIndexName(QString());
        return;
    }
    QVector<OrderPart> order;
    // An index with exactly these fields in this sequence is preferred. It lends its direction to
    // the parts that state none, and its case folding to the text fields.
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
    for (int i = 0; i < fields.size(); ++i) {
        const QString &f = fields.at(i);
        const FieldDef *fd = m_def.field(f);
        if (!fd)
            throw EDatabaseError(QStringLiteral("The table %1 has no field %2").arg(m_def.name, f), DbErrorField);
        // With an index on Date that is descending, "Date" has direction 0 and sorts descending as
        // the index does, while "Date ASC" has direction 1 and sorts ascending. Without a match,
        // direction 0 means ascending.
        const bool descending = direction.at(i) == 0 ? match && match->descending : direction.at(i) == 2;
        order.append({fd->name, ((match && match->caseInsensitive) || noCase.at(i)) && IsTextType(fd->type), descending});
    }
    const QString joined = parts.join(QLatin1Char(';'));
    // Another spelling of the order in force ("Date" and "Date ASC" on an
    // ascending index, NOCASE on a date) keeps the keys already read.
    bool sameOrder = m_order.size() == order.size();
    for (int i = 0; sameOrder && i < order.size(); ++i)
        sameOrder = SameText(m_order.at(i).field, order.at(i).field) &&
                    m_order.at(i).caseInsensitive == order.at(i).caseInsensitive &&
                    m_order.at(i).descending == order.at(i).descending;
    const bool changed = !sameOrder;
    m_indexName.clear();
    m_indexFieldNames = joined;
    m_order = order;
    if (Active() && changed) {
        settleEdit();
        reloadKeys(CurrentKey());
    }
}

// "Index" comes last in either direction, which gives records with equal values a fixed order;
// reading on from a known record depends on that. Reversing flips each part: Date DESC, Index
// becomes Date, Index DESC, the exact mirror. compareOrder must sort the same way.
QString Table::orderBySql(bool reversed) const
{
    QStringList parts;
    for (const OrderPart &p : m_order)
        parts << Database::QuoteName(p.field) + (p.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString())
                + (p.descending != reversed ? QStringLiteral(" DESC") : QString());
    parts << (reversed ? QStringLiteral("\"Index\" DESC") : QStringLiteral("\"Index\""));
    return parts.join(QStringLiteral(", "));
}

// ---- filter ----

void Table::SetFilter(const QString &filterText)
{
    FilterParser::Options o;
    o.caseInsensitive = m_filterCaseInsensitive;
    o.useFts5 = m_database && m_database->HasFts5();
    o.oneMatchForFields = true;   // the cursor runs only the statements the parser gives
    const FilterParser::Result r = FilterParser::Parse(m_def, filterText, o);   // raises, keeping the old filter
    // The parser gives one condition in several forms. m_filterSql tests a record and is the
    // general one; the count, scan and key forms may be empty and are then passed over. They share
    // m_filterParams, so their marks must take the same values in the same order.
    m_filter = filterText;
    m_filterSql = r.sql;
    m_filterParams = r.params;
    m_filterCountSql = r.countSql;
    m_filterScanSql = r.scanSql;
    m_filterKeysSql = r.keysSql;
    // Setting the filter of a filtered table applies it again (also the same
    // text, whose dates or words may select other records now) and goes First.
    if (Active() && m_filtered) {
        settleEdit();
        applyFilterChange();
    }
}

void Table::SetFiltered(bool filtered)
{
    if (filtered == m_filtered)
        return;
    // A pending edit is settled under the old setting, since Post uses m_filtered to decide
    // whether the record stays in the set.
    if (Active())
        settleEdit();
    m_filtered = filtered;
    if (Active())
        applyFilterChange();
}

void Table::applyFilterChange()
{
    if (AfterScroll) {
        // The handler reads the first record at once.
        reloadKeys(-1);
        First();
        return;
    }
    // With no handler waiting, no query runs now: the window is marked as pending and ensureWindow
    // reads it for the first member that needs it. Several filter changes in a row thus cost one
    // read, and Last can skip the start of the set. Until then the flags stand as on a first
    // record.
    invalidateCache();
    m_keys.clear();
    m_vals.clear();
    m_atHead = true;
    m_atTail = false;
    forgetPositions();
    m_pos = -1;
    m_bof = true;
    m_eof = false;
    m_windowPending = true;
    notifyDataSetChanged();
    notifyCurrentChanged();
}

void Table::ensureWindow() const
{
    // Members call this before they use m_keys, m_pos or the flags; it is const because plain
    // readers such as Eof and RecNo may be the first to need the window, hence the cast. Whether
    // the set is empty is known only after the read, so m_eof is set here.
    if (!m_windowPending)
        return;
    m_windowPending = false;
    auto *self = const_cast<Table *>(this);
    self->m_atHead = false;
    self->loadEdge(false);
    self->m_pos = m_keys.isEmpty() ? -1 : 0;
    self->m_bof = true;
    self->m_eof = m_keys.isEmpty();
}

bool Table::Eof() const
{
    ensureWindow();
    return m_eof;
}

bool Table::Bof() const
{
    ensureWindow();
    return m_bof;
}

bool Table::IsEmpty() const
{
    ensureWindow();
    return m_keys.isEmpty() && m_state != DataSetState::Insert;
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
    // The marks are bound by position. A caller therefore starts its list with this call and
    // appends the values of its own conditions after it, in the order in which they stand in the
    // SQL.
    params << m_filterParams;
    // A full-text search in an indexed order: SQLite walks that index and
    // stops at the records asked for (the first screen reads as far as its
    // last match), where it would otherwise look up and sort every match.
    const QString &sql = !m_filterScanSql.isEmpty() && orderHasIndex() ? m_filterScanSql : m_filterSql;
    return QStringLiteral(" WHERE (") + sql + QLatin1Char(')');
}

bool Table::orderHasIndex() const
{
    if (m_order.isEmpty())
        return false;   // the primary order: the matches come by key already
    // Only the leading field matters for walking an index. For a text field its case folding must
    // match too: an index sorted NOCASE does not give the records in the order of their bytes.
    const OrderPart &lead = m_order.first();
    const FieldDef *fd = m_def.field(lead.field);
    const bool text = fd && IsTextType(fd->type);
    for (const IndexDef &ix : m_def.indexes)
        if (!ix.fields.isEmpty() && SameText(ix.fields.first(), lead.field) &&
            (!text || ix.caseInsensitive == lead.caseInsensitive))
            return true;
    return false;
}

// ---- keys and rows ----

Table::Values Table::orderValues(const Row &row) const
{
    Values v;
    v.reserve(m_order.size());
    for (const OrderPart &p : m_order)
        v << row.value(fieldIndexOf(p.field));
    return v;
}

// Builds the query whose rows runKeyQuery reads: the key in column 0, then the order's fields. The
// values are bound in the order of the text: filter, cond, limit and, when asked for, offset. A
// cond that joins parts with OR must come in parentheses, as it is put behind AND.
QString Table::keySelectSql(const QString &cond, bool reversed, bool offset) const
{
    QVariantList unused;
    QString where = whereSql(unused);
    if (!cond.isEmpty())
        where = where.isEmpty() ? QStringLiteral(" WHERE ") + cond : where + QStringLiteral(" AND ") + cond;
    QString cols = QStringLiteral("\"Index\"");
    for (const OrderPart &p : m_order)
        cols += QStringLiteral(", ") + Database::QuoteName(p.field);
    return QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT ?%5")
        .arg(cols, Database::QuoteName(m_def.name), where, orderBySql(reversed), offset ? QStringLiteral(" OFFSET ?") : QString());
}

// Appends to both lists and does not clear them, which lets fetchBeyond run two queries into one
// result. keys and vals grow in step: entry i of one belongs to entry i of the other, as m_keys
// and m_vals require.
void Table::runKeyQuery(const QString &sql, const QVariantList &params, QVector<qint64> &keys, QVector<Values> &vals)
{
    SqlStatement &st = cachedStatement(sql, QStringLiteral("Cannot read the table %1").arg(m_def.name));
    st.Bind(params);
    while (st.Step()) {
        keys.append(st.ColumnInt64(0));
        Values v(m_order.size());
        for (int i = 0; i < v.size(); ++i)
            v[i] = st.Column(i + 1);
        vals.append(std::move(v));
    }
    st.Reset();
}

// Built from the last part of the order to the first: beyond on this part,
// or equal on it and beyond on the rest ("Index" last).
QString Table::beyondSql(const Values &vals, qint64 key, bool forward, QVariantList &params) const
{
    QString cond = forward ? QStringLiteral("\"Index\" > ?") : QStringLiteral("\"Index\" < ?");
    QVariantList condParams{key};
    // Example: in the order Date, going forward from the record with Date 5 and key 7, the loop
    // wraps the key test into (Date > 5 OR (Date = 5 AND Index > 7)) and the parameters become 5,
    // 5, 7. An order without fields leaves the key test alone.
    for (int i = m_order.size() - 1; i >= 0; --i) {
        const OrderPart &p = m_order.at(i);
        const QVariant v = vals.value(i);
        const QString col = Database::QuoteName(p.field);
        const QString coll = p.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString();
        // Walking up the values (NULL sorts first) or down them.
        const bool up = forward != p.descending;
        QString strict, equal;
        QVariantList strictParams, equalParams;
        // Comparing with NULL by = or > is never true in SQL, so NULL needs IS NULL tests. Upwards
        // everything that is not NULL lies beyond it; downwards nothing does, and the constant 0
        // says so.
        if (!v.isValid() || v.isNull()) {
            strict = up ? QStringLiteral("%1 IS NOT NULL").arg(col) : QStringLiteral("0");
            equal = QStringLiteral("%1 IS NULL").arg(col);
        } else {
            strict = up ? QStringLiteral("%1 > ?%2").arg(col, coll) : QStringLiteral("(%1 < ?%2 OR %1 IS NULL)").arg(col, coll);
            strictParams << v;
            equal = QStringLiteral("%1 = ?%2").arg(col, coll);
            equalParams << v;
        }
        cond = QStringLiteral("(%1 OR (%2 AND %3))").arg(strict, equal, cond);
        condParams = strictParams + equalParams + condParams;
    }
    params << condParams;
    return cond;
}

// Reads up to limit records beyond a given place, nearest first, and tells whether there are more.
// The place need not exist: values and key describe a spot in the order, which also serves after a
// record was deleted. Backward results come in reverse, and callers turn them round before adding
// them to the window.
bool Table::fetchBeyond(const Values &vals, qint64 key, bool forward, int limit, QVector<qint64> &keys, QVector<Values> &out)
{
    const int before = int(keys.size());
    QVariantList condParams;
    const QString cond = beyondSql(vals, key, forward, condParams);
    // A plain range on the leading field lets SQLite seek in its index
    // instead of testing every record from one end.
    QString range;
    QVariantList rangeParams;
    bool nullsAfter = false;
    if (!m_order.isEmpty()) {
        const OrderPart &p = m_order.first();
        const QVariant v = vals.value(0);
        const QString col = Database::QuoteName(p.field);
        const QString coll = p.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString();
        const bool up = forward != p.descending;
        if (!v.isValid() || v.isNull()) {
            // Going up from NULL no range helps, as both NULLs and values can follow; going down
            // only the other NULLs are left.
            if (!up)
                range = QStringLiteral("%1 IS NULL").arg(col);
        } else if (up) {
            range = QStringLiteral("%1 >= ?%2").arg(col, coll);
            rangeParams << v;
        } else {
            // Downwards the NULLs come last: the values first, then they.
            range = QStringLiteral("%1 <= ?%2").arg(col, coll);
            rangeParams << v;
            nullsAfter = true;
        }
    }
    auto run = [&](const QString &rangeCond, const QVariantList &rp, int n) {
        QVariantList params;
        whereSql(params);
        params << rp << condParams << qint64(n);
        const QString c = rangeCond.isEmpty() ? QStringLiteral("(%1)").arg(cond) : QStringLiteral("%1 AND (%2)").arg(rangeCond, cond);
        runKeyQuery(keySelectSql(c, !forward), params, keys, out);
    };
    // One record more than asked for is read, and its presence answers whether more follow. With
    // limit 64, 65 are requested; if the values end after 40, the second run asks for 25 of the
    // NULL records, which a comparison with <= leaves out.
    run(range, rangeParams, limit + 1);
    if (nullsAfter && keys.size() - before <= limit)
        run(QStringLiteral("%1 IS NULL").arg(Database::QuoteName(m_order.first().field)), {}, limit + 1 - int(keys.size() - before));
    const bool more = keys.size() - before > limit;
    if (more) {
        keys.resize(before + limit);
        out.resize(before + limit);
    }
    return more;
}

void Table::forgetPositions()
{
    // The value -1 stands for not known: the count and the window's place are then worked out when
    // asked for. A window at the head starts at 0 without counting. The page kept for views goes
    // too, as its places may have shifted.
    m_count = -1;
    m_winStart = m_atHead ? 0 : -1;
    m_viewKeys.clear();
    m_viewStart = -1;
}

// Replaces the window by the first or last records of the set; the caller sets m_pos. It reads 65
// keys and keeps 64, the extra one telling whether the window touches both ends. The tail is read
// in reverse order and then turned round, so m_keys is in the set's order either way.
void Table::loadEdge(bool tail)
{
    QVector<qint64> keys;
    QVector<Values> vals;
    if (!edgeInKeyOrder(tail, keys, vals)) {
        // edgeInKeyOrder may have filled part of the lists before giving up.
        keys.clear();
        vals.clear();
        QVariantList params;
        whereSql(params);
        params << qint64(WindowChunk + 1);
        runKeyQuery(keySelectSql(QString(), tail), params, keys, vals);
    }
    const bool more = keys.size() > WindowChunk;
    if (more) {
        keys.resize(WindowChunk);
        vals.resize(WindowChunk);
    }
    if (tail) {
        std::reverse(keys.begin(), keys.end());
        std::reverse(vals.begin(), vals.end());
    }
    m_keys = std::move(keys);
    m_vals = std::move(vals);
    m_atHead = tail ? !more : true;
    m_atTail = tail ? true : !more;
    // At the tail the start follows from the count when it is known: 1000 records and 64 keys give
    // 936.
    m_winStart = m_atHead ? 0 : (m_count >= 0 ? m_count - int(m_keys.size()) : -1);
    m_viewKeys.clear();
    m_viewStart = -1;
}

// A full-text search alone gives its first screen without reading every
// match: the index lists its matches by key and stops at a window's worth.
// In the primary order those are the window. In the order of one indexed
// field that is not text they are when no record beyond the last key read
// sorts before the last of them, as when records are added in the order of
// their dates; the field's index tells that by walking the records that sort
// before it, up to a bound (rare words are cheaper read in full).
bool Table::edgeInKeyOrder(bool tail, QVector<qint64> &keys, QVector<Values> &vals)
{
    // Reaching this many records ends the proof undecided, and the window is read in the general
    // way.
    constexpr int ProofWalk = 4096;
    if (!m_filtered || m_filterKeysSql.isEmpty() || m_order.size() > 1)
        return false;
    const OrderPart *lead = m_order.isEmpty() ? nullptr : &m_order.first();
    if (lead) {
        const FieldDef *fd = m_def.field(lead->field);
        if (!fd || IsTextType(fd->type) || !orderHasIndex())
            return false;
    }
    const QString context = QStringLiteral("Cannot read the table %1").arg(m_def.name);
    const QString table = Database::QuoteName(m_def.name);
    // The order as read: its field up or down, and the keys the same way.
    const bool down = lead ? lead->descending != tail : tail;
    const QString column = lead ? Database::QuoteName(lead->field) : QStringLiteral("NULL");
    {
        // The keys the index lists first, each with its record's value of
        // the order's field: a key whose record is gone (the index is no
        // constraint) leaves the window to the full read.
        SqlStatement &st = cachedStatement(
            QStringLiteral("SELECT k.rowid, r.\"Index\", %1 FROM (%2 ORDER BY rowid%3 LIMIT ?) AS k "
                           "LEFT JOIN %4 AS r ON r.\"Index\" = k.rowid")
                .arg(lead ? QStringLiteral("r.") + column : column, m_filterKeysSql, down ? QStringLiteral(" DESC") : QString(), table),
            context);
        // The filter's marks come first in the SQL, inside the subquery, and the limit's mark
        // after them.
        st.Bind(m_filterParams);
        st.BindInt64(int(m_filterParams.size()) + 1, WindowChunk + 1);
        bool usable = true;
        while (usable && st.Step()) {
            Values v(m_order.size());
            if (lead)
                v[0] = st.Column(2);
            // Numbers alone compare here as SQLite orders them.
            usable = !st.ColumnIsNull(1) &&
                     (!lead || v[0].typeId() == QMetaType::LongLong || v[0].typeId() == QMetaType::Double);
            keys.append(st.ColumnInt64(0));
            vals.append(std::move(v));
        }
        st.Reset();
        if (!usable)
            return false;
    }
    // With 64 keys or fewer the search has given all its matches and they only need sorting; in
    // the primary order they are in their final order already. A proof is needed just when matches
    // may be left unread and a field other than the key decides the order.
    if (lead && keys.size() > WindowChunk) {
        // The edge of what was read: the last key, and the value that sorts
        // last among those read. Beyond that key a record must not sort
        // before that value; nor on a par with it when the order breaks
        // ties by key the other way than the keys were read. Going up, an
        // empty value sorts before every other.
        const qint64 lastKey = down ? *std::min_element(keys.cbegin(), keys.cend())
                                    : *std::max_element(keys.cbegin(), keys.cend());
        // Example going up: the keys read have dates such as 3, 5 and 4, with 5 the highest, so
        // edge is 5. An unread record with a higher key and date 4 would belong among them, and
        // the window has to be read in full.
        QVariant edge = vals.constFirst().constFirst();
        for (const Values &v : std::as_const(vals)) {
            const int c = CompareStored(v.constFirst(), edge, false);
            if (down ? c < 0 : c > 0)
                edge = v.constFirst();
        }
        // Example: at the head of Date DESC the keys are read downwards, yet equal dates are
        // ordered by rising key. An unread record with the edge's own date and a lower key would
        // then come first, so >= is used instead of >.
        const bool tiesByKeyAlike = tail == down;
        const QString before = down ? (tiesByKeyAlike ? QStringLiteral(">") : QStringLiteral(">="))
                                    : (tiesByKeyAlike ? QStringLiteral("<") : QStringLiteral("<="));
        const QString empty = down ? QStringLiteral("0")
                                   : QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE %2 IS NULL AND \"Index\" > ?3)")
                                         .arg(table, column);
        SqlStatement &walk = cachedStatement(
            QStringLiteral("SELECT count(*), %1(\"Index\"), %2 FROM (SELECT \"Index\" FROM %3 WHERE %4 %5 ?1 "
                           "ORDER BY %4%6 LIMIT ?2)")
                .arg(down ? QStringLiteral("min") : QStringLiteral("max"), empty, table, column, before,
                     down ? QStringLiteral(" DESC") : QString()),
            context);
        walk.Bind(1, edge);
        walk.BindInt64(2, ProofWalk);
        if (!down)
            walk.BindInt64(3, lastKey);
        walk.Step();
        const qint64 walked = walk.ColumnInt64(0);
        // The walk does not apply the filter, so a record that would not match can also break the
        // proof. That errs towards the full read.
        const bool beyond = walked > 0 && (down ? walk.ColumnInt64(1) < lastKey : walk.ColumnInt64(1) > lastKey);
        const bool emptyBeyond = walk.ColumnInt64(2) != 0;
        walk.Reset();
        if (walked >= ProofWalk || beyond || emptyBeyond)
            return false;
    }
    // In the order as read.
    QVector<int> places(keys.size());
    // The keys arrived in key order; the window must be in the reading order, reversed for the
    // tail, as loadEdge expects from either source. Sorting places rather than pairs keeps the two
    // lists together.
    std::iota(places.begin(), places.end(), 0);
    std::sort(places.begin(), places.end(), [&](int a, int b) {
        const int c = compareOrder(vals.at(a), keys.at(a), vals.at(b), keys.at(b));
        return tail ? c > 0 : c < 0;
    });
    QVector<qint64> sortedKeys;
    QVector<Values> sortedVals;
    for (int i : std::as_const(places)) {
        sortedKeys.append(keys.at(i));
        sortedVals.append(vals.at(i));
    }
    keys = std::move(sortedKeys);
    vals = std::move(sortedVals);
    return true;
}

// Builds a window of up to 32 records on either side of a place and returns the index of the place
// in it. With includeKey the record itself goes in between; without it the index names the record
// that follows, and equals the size when none does. m_pos is left for the caller to set.
int Table::loadAround(const Values &vals, qint64 key, bool includeKey)
{
    QVector<qint64> before, after;
    QVector<Values> beforeVals, afterVals;
    const bool moreBefore = fetchBeyond(vals, key, false, WindowChunk / 2, before, beforeVals);
    const bool moreAfter = fetchBeyond(vals, key, true, WindowChunk / 2, after, afterVals);
    std::reverse(before.begin(), before.end());
    std::reverse(beforeVals.begin(), beforeVals.end());
    const int place = int(before.size());
    m_keys = std::move(before);
    m_vals = std::move(beforeVals);
    if (includeKey) {
        m_keys.append(key);
        m_vals.append(vals);
    }
    m_keys += after;
    m_vals += afterVals;
    m_atHead = !moreBefore;
    m_atTail = !moreAfter;
    m_winStart = m_atHead ? 0 : -1;
    m_viewKeys.clear();
    m_viewStart = -1;
    return place;
}

bool Table::extendForward()
{
    if (m_atTail || m_keys.isEmpty())
        return false;
    QVector<qint64> keys;
    QVector<Values> vals;
    m_atTail = !fetchBeyond(m_vals.constLast(), m_keys.constLast(), true, WindowChunk, keys, vals);
    m_keys += keys;
    m_vals += vals;
    trimWindow();
    return !keys.isEmpty();
}

bool Table::extendBackward()
{
    if (m_atHead || m_keys.isEmpty())
        return false;
    QVector<qint64> keys;
    QVector<Values> vals;
    m_atHead = !fetchBeyond(m_vals.constFirst(), m_keys.constFirst(), false, WindowChunk, keys, vals);
    std::reverse(keys.begin(), keys.end());
    std::reverse(vals.begin(), vals.end());
    const int n = int(keys.size());
    m_keys = keys + m_keys;
    m_vals = vals + m_vals;
    // Keys put in front shift the cursor's index and the window's place in opposite ways: with 64
    // added, m_pos 0 becomes 64 and a start of 200 becomes 136.
    if (m_pos >= 0)
        m_pos += n;
    if (m_atHead)
        m_winStart = 0;
    else if (m_winStart >= 0)
        m_winStart -= n;
    trimWindow();
    return n > 0;
}

// Drops the far side of a window that grew too large, keeping a chunk on
// either side of the cursor.
void Table::trimWindow()
{
    int excess = int(m_keys.size()) - MaxWindow;
    if (excess <= 0)
        return;
    // Example: 1060 keys with the cursor at 1000 are 36 too many. Up to 936 could go at the front,
    // so 36 are removed there, m_pos becomes 964, and nothing is left to cut at the back.
    const int front = qBound(0, m_pos - WindowChunk, excess);
    if (front > 0) {
        m_keys.remove(0, front);
        m_vals.remove(0, front);
        m_pos -= front;
        m_atHead = false;
        if (m_winStart >= 0)
            m_winStart += front;
        excess -= front;
    }
    const int back = qBound(0, int(m_keys.size()) - 1 - m_pos - WindowChunk, excess);
    if (back > 0) {
        m_keys.resize(m_keys.size() - back);
        m_vals.resize(m_vals.size() - back);
        m_atTail = false;
    }
}

// Tells whether a record with this key exists and passes the filter, and gives the values of the
// order's fields. vals is left unchanged when it returns false. The key's mark comes before the
// filter's, so its value leads the list.
bool Table::memberValues(qint64 key, Values &vals)
{
    QString cols = QStringLiteral("\"Index\"");
    for (const OrderPart &p : m_order)
        cols += QStringLiteral(", ") + Database::QuoteName(p.field);
    QVariantList params{key};
    QString where = QStringLiteral(" WHERE \"Index\" = ?");
    if (m_filtered && !m_filterSql.isEmpty()) {
        where += QStringLiteral(" AND (") + m_filterSql + QLatin1Char(')');
        params << m_filterParams;
    }
    QVector<qint64> keys;
    QVector<Values> found;
    runKeyQuery(QStringLiteral("SELECT %1 FROM %2%3").arg(cols, Database::QuoteName(m_def.name), where), params, keys, found);
    if (keys.isEmpty())
        return false;
    vals = found.constFirst();
    return true;
}

// The same order as orderBySql(false), worked out in memory. A descending part turns its own
// result round, but equal records fall back to the rising key even there.
int Table::compareOrder(const Values &a, qint64 ka, const Values &b, qint64 kb) const
{
    for (int i = 0; i < m_order.size(); ++i) {
        int c = CompareStored(a.value(i), b.value(i), m_order.at(i).caseInsensitive);
        if (c != 0)
            return m_order.at(i).descending ? -c : c;
    }
    return ka == kb ? 0 : (ka < kb ? -1 : 1);
}

// Binary search for the first record that sorts after the given one, so it depends on m_keys being
// sorted under the order in force. In a window of A, B, D the answer for C is 2; the result equals
// the window's size when nothing sorts after.
int Table::placeInWindow(const Values &vals, qint64 key) const
{
    int lo = 0, hi = int(m_keys.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareOrder(m_vals.at(mid), m_keys.at(mid), vals, key) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The number comes free when the window covers the whole set; otherwise it is counted once and
// kept in m_count, which Post and Delete then adjust by one. forgetPositions drops it.
int Table::countSet() const
{
    ensureWindow();
    if (m_atHead && m_atTail)
        return int(m_keys.size());
    if (m_count < 0) {
        QVariantList params;
        const QString where = whereSql(params);
        // A full-text search alone is counted in its index, without a look-up
        // of each record it finds.
        const QString sql = m_filtered && !m_filterCountSql.isEmpty()
                                ? m_filterCountSql
                                : QStringLiteral("SELECT count(*) FROM %1%2").arg(Database::QuoteName(m_def.name), where);
        SqlStatement st(*m_database, sql, QStringLiteral("Cannot count the records of %1").arg(m_def.name));
        st.Bind(params);
        m_count = st.Step() ? int(st.ColumnInt64(0)) : 0;
    }
    return m_count;
}

// The place of the window's first record in the set, counted once.
int Table::windowStart() const
{
    ensureWindow();
    if (m_atHead || m_keys.isEmpty())
        return 0;
    // At the tail a known count gives the start by subtraction. Otherwise the records before the
    // window's first are counted with the same condition that reads them, so the number fits the
    // order and filter.
    if (m_winStart < 0) {
        if (m_atTail && m_count >= 0) {
            m_winStart = m_count - int(m_keys.size());
        } else {
            QVariantList params;
            QString where = whereSql(params);
            const QString cond = beyondSql(m_vals.constFirst(), m_keys.constFirst(), false, params);
            where = where.isEmpty() ? QStringLiteral(" WHERE ") + cond : where + QStringLiteral(" AND ") + cond;
            SqlStatement st(*m_database, QStringLiteral("SELECT count(*) FROM %1%2").arg(Database::QuoteName(m_def.name), where),
                            QStringLiteral("Cannot count the records of %1").arg(m_def.name));
            st.Bind(params);
            m_winStart = st.Step() ? int(st.ColumnInt64(0)) : 0;
        }
    }
    return m_winStart;
}

// Reads the window again and restores the cursor: on keepKey when it is still in the set, else at
// the place given, else on the first record. A negative keepKey means there is none to keep. It
// reports a changed data set but not a changed current record, and leaves Bof and Eof false unless
// the set is empty, so callers that want them otherwise set them after it.
void Table::reloadKeys(qint64 keepKey, const Values *place)
{
    if (m_windowPending) {
        // Nothing was read since the filter changed: the window starts at the start.
        m_windowPending = false;
        keepKey = -1;
        place = nullptr;
    }
    invalidateCache();
    m_count = -1;
    Values vals;
    int pos = -1;
    if (keepKey >= 0 && memberValues(keepKey, vals)) {
        pos = loadAround(vals, keepKey, true);
    } else if (place) {
        // The record that now stands at its place, else the new last.
        pos = loadAround(*place, keepKey, false);
        if (pos >= m_keys.size())
            pos = int(m_keys.size()) - 1;
    } else {
        loadEdge(false);
        pos = m_keys.isEmpty() ? -1 : 0;
    }
    forgetPositions();
    m_pos = m_keys.isEmpty() ? -1 : pos;
    m_eof = m_bof = m_keys.isEmpty();
    notifyDataSetChanged();
}

void Table::invalidateCache()
{
    // The stamp is taken from the database's change counter. When the counter has moved on,
    // rowForKey and readRowsFrom empty the cache, since another table on the same database may
    // have written the rows. The posted row goes too, so Post calls this before it keeps its own.
    m_cache.clear();
    m_cacheOrder.clear();
    m_postedKey = -1;
    m_postedRow.clear();
    m_postedChanged.clear();
    m_cacheStamp = m_database ? m_database->ChangeCounter() : 0;
}

// Looks for the row in the cache, then in the row just posted, then in the database; nullptr means
// there is no such record. The pointer leads into the cache and must be used before the next call
// that may change it.
const Table::Row *Table::rowForKey(qint64 key)
{
    if (key < 0 || !m_database)
        return nullptr;
    if (m_cacheStamp != m_database->ChangeCounter())
        invalidateCache();
    auto it = m_cache.constFind(key);
    if (it != m_cache.constEnd())
        return &it.value();
    if (key == m_postedKey && !m_postedRow.isEmpty()) {
        Row row;
        const bool kept = postedRowAsStored(row);
        // The posted row is used up: it moves into the cache or is dropped. m_postedKey stays in
        // the first case because Edit uses it to see that this cursor wrote the record; it is
        // cleared when the row has to be read back.
        m_postedRow.clear();
        m_postedChanged.clear();
        if (kept) {
            m_cacheOrder.append(key);
            return &m_cache.insert(key, row).value();
        }
        m_postedKey = -1;
    }
    if (m_rowSql.isEmpty()) {
        QStringList cols;
        for (const FieldDef &f : m_def.fields)
            cols << Database::QuoteName(f.name);
        m_rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE \"Index\" = ?").arg(cols.join(QStringLiteral(", ")), Database::QuoteName(m_def.name));
    }
    SqlStatement &st = cachedStatement(m_rowSql, QStringLiteral("Cannot read a record of %1").arg(m_def.name));
    st.BindInt64(1, key);
    if (!st.Step()) {
        st.Reset();
        return nullptr;
    }
    Row row(m_def.fields.size());
    for (int i = 0; i < row.size(); ++i)
        row[i] = st.Column(i);
    st.Reset();
    return cacheRow(key, row);
}

const Table::Row *Table::cacheRow(qint64 key, const Row &row)
{
    if (m_cache.size() >= CacheCapacity) {
        const int drop = CacheCapacity / 4;
        for (int i = 0; i < drop && !m_cacheOrder.isEmpty(); ++i)
            m_cache.remove(m_cacheOrder.takeFirst());
    }
    m_cacheOrder.append(key);
    return &m_cache.insert(key, row).value();
}

// Fills the cache for the rows a view is about to ask for one by one. For record 101 it looks at
// records 101 to 140, skips those already held, and stops at the first whose key is not known. The
// order in which the rows come back does not matter, as each carries its key.
void Table::readRowsFrom(int recNo, qint64 key)
{
    if (key < 0 || !m_database)
        return;
    if (m_cacheStamp != m_database->ChangeCounter())
        invalidateCache();
    if (key == m_postedKey || m_cache.contains(key))
        return;
    // Only keys already read (the window, the view's page): a key read
    // would cost what the records save.
    const int start = windowStart();
    QVector<qint64> keys;
    for (int at = recNo - 1; at < recNo - 1 + RowsReadTogether; ++at) {
        qint64 k = -1;
        if (at >= start && at < start + m_keys.size())
            k = m_keys.at(at - start);
        else if (m_viewStart >= 0 && at >= m_viewStart && at < m_viewStart + m_viewKeys.size())
            k = m_viewKeys.at(at - m_viewStart);
        else
            break;
        if (k != m_postedKey && !m_cache.contains(k))
            keys << k;
    }
    if (keys.size() < 2)
        return;   // rowForKey reads the one record
    if (m_rowsSql.isEmpty()) {
        QStringList cols{Database::QuoteName(QStringLiteral("Index"))};
        for (const FieldDef &f : m_def.fields)
            cols << Database::QuoteName(f.name);
        QStringList marks;
        for (int i = 0; i < RowsReadTogether; ++i)
            marks << QStringLiteral("?");
        m_rowsSql = QStringLiteral("SELECT %1 FROM %2 WHERE \"Index\" IN (%3)")
                        .arg(cols.join(QStringLiteral(", ")), Database::QuoteName(m_def.name), marks.join(QStringLiteral(", ")));
    }
    SqlStatement &st = cachedStatement(m_rowsSql, QStringLiteral("Cannot read the records of %1").arg(m_def.name));
    // The statement has a fixed 40 marks, so one prepared text serves any number of keys; with 25
    // keys the other 15 marks get -1.
    for (int i = 0; i < RowsReadTogether; ++i)
        st.BindInt64(i + 1, i < keys.size() ? keys.at(i) : -1);   // no record has a negative Index
    while (st.Step()) {
        Row row(m_def.fields.size());
        for (int i = 0; i < row.size(); ++i)
            row[i] = st.Column(i + 1);
        cacheRow(st.ColumnInt64(0), row);
    }
    st.Reset();
}

const Table::Row *Table::currentRow()
{
    ensureWindow();
    if (m_pos < 0 || m_pos >= m_keys.size())
        return nullptr;
    return rowForKey(m_keys.at(m_pos));
}

QVariant Table::readField(int index)
{
    requireActive("read a field");
    // While editing, the buffer answers and not the stored record, so a handler sees what was
    // written a moment ago. Without a current record the value is null, with no error.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return m_editRow.value(index);
    const Row *row = currentRow();
    return row ? row->value(index) : QVariant();
}

// Brings a value to the type the field is stored in: qint64 for integers and Booleans, double for
// dates and floats, QString for text, QByteArray for blobs, or an invalid variant for null.
// storedForm expects these types and refuses others. Integers beyond a field's range are clamped,
// while text that is not a number or Boolean where one is needed throws EConvertError.
QVariant NormalizeFieldValue(const FieldDef &f, const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    auto toInt64 = [&](const QVariant &v) -> qint64 {
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
            const double d = v.toDouble();
            if (!std::isfinite(d))
                throw EConvertError(QStringLiteral("Invalid value for the field %1").arg(f.name));
            // The bounds lie just inside the range of qint64, because converting a larger double
            // to an integer is undefined in C++.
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
        // A text too long is cut without an error; the size counts UTF-16 units, not bytes, and 0
        // means no limit.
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
            // Unreadable numbers become NaN, which the test for finite values below turns into
            // EConvertError.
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

QVariant Table::normalizeValue(int index, const QVariant &value) const
{
    return NormalizeFieldValue(m_def.fields.at(index), value);
}

void Table::writeField(int index, const QVariant &value)
{
    requireEditing("write a field");
    const FieldDef &f = m_def.fields.at(index);
    // The key can be given for a new record but not changed in a stored one, where it identifies
    // the record for the UPDATE.
    if (f.type == FieldType::AutoInc && m_state == DataSetState::Edit)
        throw EDatabaseError(QStringLiteral("The field %1 of %2 cannot be modified").arg(f.name, m_def.name), DbErrorState);
    // normalizeValue runs first and may throw, leaving the buffer and the flags as they were.
    // m_changed marks the field even when the value is the same, and Post writes the marked fields
    // only.
    m_editRow[index] = normalizeValue(index, value);
    m_changed[index] = true;
    m_modified = true;
}

// ---- fields ----

int Table::fieldIndexOf(const QString &fieldName) const
{
    // Callers name fields by the same few constants again and again.
    const auto it = m_fieldIndexes.constFind(fieldName);
    if (it != m_fieldIndexes.constEnd())
        return *it;
    const int i = m_def.fieldIndex(fieldName);
    // The bound keeps the map from growing without end when callers use many spellings; beyond it
    // names are still found, just not remembered. Unknown names are not stored.
    if (i >= 0 && m_fieldIndexes.size() < 1024)
        m_fieldIndexes.insert(fieldName, i);
    return i;
}

Field Table::FieldByName(const QString &fieldName)
{
    const int i = fieldIndexOf(fieldName);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(m_def.name, fieldName), DbErrorField);
    return Field(this, i);
}

Field Table::FindField(const QString &fieldName)
{
    const int i = fieldIndexOf(fieldName);
    // Unlike FieldByName, an unknown name gives an invalid Field, which raises only when its value
    // is read or written.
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
    return Active() ? countSet() : 0;
}

// Does not count: returns -1 when the window covers only part of the set and no count was made, so
// a caller can avoid the query RecordCount may need.
int Table::KnownRecordCount() const
{
    if (!Active())
        return 0;
    ensureWindow();
    if (m_atHead && m_atTail)
        return int(m_keys.size());
    return m_count;
}

int Table::LeadingRecords() const
{
    if (!Active())
        return 0;
    ensureWindow();
    return m_atHead ? int(m_keys.size()) : 0;
}

int Table::RecNo() const
{
    ensureWindow();
    if (m_state == DataSetState::Insert || m_pos < 0)
        return 0;
    return windowStart() + m_pos + 1;
}

qint64 Table::CurrentKey() const
{
    ensureWindow();
    if (m_state == DataSetState::Insert)
        return -1;
    if (m_state == DataSetState::Edit)
        return m_editKey;
    return m_pos >= 0 && m_pos < m_keys.size() ? m_keys.at(m_pos) : -1;
}

void Table::settleEdit()
{
    // A changed record is posted and an unchanged one is left. If Post raises, the exception also
    // stops the move or change that called for this.
    if (m_state != DataSetState::Browse)
        m_modified ? Post() : Cancel();
}

void Table::setPosition(int pos, bool scrolled)
{
    const int old = m_pos;
    m_pos = pos;
    // First and Last pass scrolled = true to report even when the cursor was there already; other
    // moves report only a new position.
    if (scrolled || old != pos) {
        notifyCurrentChanged();
        if (AfterScroll)
            AfterScroll(*this);
    }
}

void Table::First()
{
    ensureWindow();
    requireActive("move");
    settleEdit();
    if (!m_atHead)
        loadEdge(false);
    m_bof = true;
    m_eof = m_keys.isEmpty();
    setPosition(m_keys.isEmpty() ? -1 : 0, true);
}

void Table::Last()
{
    requireActive("move");
    settleEdit();
    // After a filter change only the last records are read.
    m_windowPending = false;
    // applyFilterChange left m_atTail false with an empty window, so the tail is read here and the
    // head is skipped.
    if (!m_atTail)
        loadEdge(true);
    m_eof = true;
    m_bof = m_keys.isEmpty();
    setPosition(int(m_keys.size()) - 1, true);
}

void Table::Next() { step(true); }

void Table::Prior() { step(false); }

void Table::step(bool Forward)
{
    ensureWindow();
    requireActive("move");
    settleEdit();
    if (m_keys.isEmpty()) {
        m_eof = m_bof = true;
        return;
    }
    // One body serves both directions: behind is the flag of the end the cursor moves away from,
    // ahead that of the end it moves towards.
    bool &behind = Forward ? m_bof : m_eof;
    bool &ahead = Forward ? m_eof : m_bof;
    behind = false;
    const auto atEnd = [&] { return Forward ? m_pos >= m_keys.size() - 1 : m_pos <= 0; };
    // The edge of the window need not be the end of the set, so more keys are read before the end
    // is declared. When there are none, the cursor stays on its record and just the flag is
    // raised; Eof thus becomes true on a Next past the last record, not on reaching it.
    if (atEnd()) {
        if (Forward)
            extendForward();
        else
            extendBackward();
    }
    if (atEnd()) {
        ahead = true;
        return;
    }
    ahead = false;
    setPosition(m_pos + (Forward ? 1 : -1), false);
}

// Goes step by step, with the notices and handlers of each step, and returns how far it really
// got: MoveBy(5) from record 8 of 10 returns 2.
int Table::MoveBy(int distance)
{
    ensureWindow();
    const int start = RecNo();
    if (distance > 0)
        for (int i = 0; i < distance && !m_eof; ++i)
            Next();
    else
        for (int i = 0; i < -distance && !m_bof; ++i)
            Prior();
    return RecNo() - start;
}

void Table::SetRecNo(int recNo)
{
    ensureWindow();
    requireActive("move");
    settleEdit();
    if (m_keys.isEmpty())
        return;
    const int target = qBound(1, recNo, countSet()) - 1;
    const int start = windowStart();
    if (target < start || target >= start + m_keys.size()) {
        // Read a window at that place.
        const int from = qMax(0, target - WindowChunk / 2);
        // For record 501 the target is 500 and from is 468: 65 keys are asked for, records 469 to
        // 532 are kept, and the cursor lands at index 32.
        QVector<qint64> keys;
        QVector<Values> vals;
        QVariantList params;
        whereSql(params);
        params << qint64(WindowChunk + 1) << qint64(from);
        runKeyQuery(keySelectSql(QString(), false, true), params, keys, vals);
        if (keys.size() <= target - from)
            return;
        m_atTail = keys.size() <= WindowChunk;
        if (!m_atTail) {
            keys.resize(WindowChunk);
            vals.resize(WindowChunk);
        }
        m_keys = std::move(keys);
        m_vals = std::move(vals);
        m_atHead = from == 0;
        m_winStart = from;
        // An impossible old position makes setPosition report the move even when the index in the
        // new window equals the old one.
        m_pos = -1;
    }
    m_eof = m_bof = false;
    setPosition(target - windowStart(), false);
}

bool Table::GotoKey(qint64 key)
{
    ensureWindow();
    requireActive("move");
    settleEdit();
    Values vals;
    if (!m_keys.contains(key) && (key < 0 || !memberValues(key, vals)))
        return false;
    moveToKey(key, vals);
    return true;
}

void Table::moveToKey(qint64 key, const Values &vals)
{
    int pos = int(m_keys.indexOf(key));
    if (pos < 0) {
        m_pos = -1;
        pos = loadAround(vals, key, true);
    }
    m_eof = m_bof = false;
    setPosition(pos, false);
}

bool Table::Locate(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    ensureWindow();
    requireActive("locate");
    settleEdit();
    Values foundVals;
    const qint64 key = findKey(keyFields, keyValues, options, &foundVals);
    if (key < 0)
        return false;
    moveToKey(key, foundVals);
    return true;
}

qint64 Table::FindKey(const QString &keyFields, const QVariant &keyValues, LocateOptions options)
{
    // Unlike Locate this neither moves the cursor nor settles a pending edit, and so finds stored
    // records, not what the buffer holds.
    requireActive("find a record");
    return findKey(keyFields, keyValues, options, nullptr);
}

qint64 Table::findKey(const QString &keyFields, const QVariant &keyValues, LocateOptions options, Values *orderVals)
{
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
                // The start of the value is compared with the text: "Re" becomes substr(Subject,
                // 1, 2) = 'Re'. The length goes into params before the text, as their marks stand.
                conds << QStringLiteral("substr(%1, 1, ?) = ?%2").arg(col, coll);
                params << qint64(s.size()) << s;
            } else if (s.isEmpty()) {
                // Empty text and NULL both read as empty through AsString, so either is found.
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
            return -1;   // a value the field cannot hold matches nothing
        }
        // A stored NULL reads as 0 or false through the Field methods, so searching for 0 finds it
        // as well.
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
    QString cols = QStringLiteral("\"Index\"");
    for (const OrderPart &p : m_order)
        cols += QStringLiteral(", ") + Database::QuoteName(p.field);
    // Ordered like the cursor, the query gives the first match in the set's order, and the order's
    // fields come along so that moveToKey can read a window there without another look-up.
    const QString sql =
        QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4 LIMIT 1").arg(cols, Database::QuoteName(m_def.name), where, orderBySql());
    QVector<qint64> found;
    QVector<Values> foundVals;
    runKeyQuery(sql, params, found, foundVals);
    if (found.isEmpty())
        return -1;
    if (orderVals)
        *orderVals = foundVals.constFirst();
    return found.constFirst();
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
    ensureWindow();
    requireActive("append");
    settleEdit();
    // The buffer starts with null in each field. m_pos is kept and also noted in m_editPos, so
    // that Cancel can go back to it.
    m_editRow = Row(m_def.fields.size());
    m_changed = QVector<bool>(m_def.fields.size(), false);
    m_modified = false;
    m_editKey = -1;
    m_editPos = m_pos;
    setState(DataSetState::Insert);
    // Runs in insert mode so that the handler can fill fields. Those writes set m_modified, so a
    // later move posts the new record rather than dropping it.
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
    ensureWindow();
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
    // Edit what is stored now: read again, unless this cursor wrote the
    // record itself within the running transaction and nothing was written
    // since (no other connection can have changed it then).
    if (key != m_postedKey || !m_database || m_cacheStamp != m_database->ChangeCounter() || !m_database->InTransaction())
        m_cache.remove(key);
    const Row *row = rowForKey(key);
    if (!row) {
        // The record is gone. The window is read again at its place before the error is raised, so
        // the cursor stands on a neighbour and the table stays in browse mode.
        const Values place = m_vals.value(m_pos);
        reloadKeys(-1, &place);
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
    ensureWindow();
    requireActive("post");
    if (m_state == DataSetState::Browse)
        return;
    if (BeforePost)
        BeforePost(*this);
    // The state and the changed fields are read after BeforePost, because the handler may still
    // write fields.
    const bool inserting = m_state == DataSetState::Insert;
    qint64 key = m_editKey;
    const auto context = [this] { return QStringLiteral("Cannot post the record of %1").arg(m_def.name); };
    sqlite3 *h = m_database ? m_database->NativeHandle() : nullptr;
    if (!h)
        throw EDatabaseError(context() + QStringLiteral(": the database is not open"), DbErrorNotOpen);

    // The written fields, as a mask that names the statement for them.
    QByteArray written(m_def.fields.size(), '\0');
    // Counts the fields to write: an edit that wrote none runs no statement, while an insert goes
    // on even with none.
    int writtenCount = 0;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        if (m_changed.value(i)) {
            written[i] = 1;
            ++writtenCount;
        }
    }
    // Binds the marked fields in field order, the order in which RowWriteSql puts their marks, and
    // returns the next free parameter. With two fields written they are 1 and 2, and an update
    // binds its key to 3.
    const auto bindWritten = [&](SqlStatement &st) {
        int p = 1;
        for (int i = 0; i < m_def.fields.size(); ++i)
            if (written.at(i))
                st.Bind(p++, m_editRow.at(i));
        return p;
    };
    if (inserting) {
        SqlStatement &st = postStatement(written, true, context);
        bindWritten(st);
        // The writer is made at the first insert and kept until finalizeStatements drops it. It is
        // handed the bound statement and the row, and returns the new record's key.
        if (!m_fullTextRows)
            m_fullTextRows = std::make_unique<FullTextRowWriter>(*m_database, m_def);
        key = m_fullTextRows->Insert(st, m_editRow);
        st.Reset();
        m_database->NoteChange();
        // Note what the database assigned (the key; the tables have no defaults).
        m_editRow[0] = key;
    } else if (writtenCount > 0) {
        SqlStatement &st = postStatement(written, false, context);
        st.BindInt64(bindWritten(st), key);
        st.Exec();
        st.Reset();
        m_database->NoteChange();
        // No changed row means the WHERE found no record. The exception leaves the table in edit
        // mode with the buffer intact.
        if (sqlite3_changes(h) == 0)
            throw EDatabaseError(context() + QStringLiteral(": it was deleted by another user"), DbErrorState);
    }
    invalidateCache();

    // Where the cursor goes: the record takes its place among the window's
    // records by its order values (a window elsewhere is read when it falls
    // outside), without counting the table.
    const int oldPos = inserting ? -1 : int(m_keys.indexOf(key));
    const Values oldVals = oldPos >= 0 ? m_vals.at(oldPos) : Values();
    // The old entry is taken out first: its values may no longer fit, and placeInWindow needs a
    // sorted window.
    if (oldPos >= 0) {
        m_keys.removeAt(oldPos);
        m_vals.removeAt(oldPos);
    }
    Values vals;
    bool passes = true;
    if (m_filtered && !m_filterSql.isEmpty())
        passes = memberValues(key, vals);
    else
        // Without a filter the record is in the set with the values just
        // written (the tables have no defaults of their own).
        vals = orderValues(m_editRow);
    if (!passes) {
        const Row *stored = rowForKey(key);
        vals = stored ? orderValues(*stored) : oldVals;
    }
    // An edited record that no longer passes leaves the cursor at its old index. A new one has no
    // old place, so the cursor goes to the neighbour of where it would have stood.
    const int place = oldPos >= 0 && !passes ? oldPos : placeInWindow(vals, key);
    // Whether the window itself can settle the place. At index 0 of a window not at the head,
    // unseen records may belong between, and the same holds at the far end short of the tail; such
    // a place is not inside. This also keeps m_winStart right, as nothing goes in before a partial
    // window's first record.
    const bool inside = (place > 0 || m_atHead) && (place < m_keys.size() || m_atTail);
    if (passes) {
        if (inside) {
            m_keys.insert(place, key);
            m_vals.insert(place, vals);
            m_pos = place;
            // Records appended one after another (an import) would otherwise
            // grow the window without end, and every insert into it with it.
            trimWindow();
        } else {
            m_pos = loadAround(vals, key, true);
        }
        if (oldPos < 0 && m_count >= 0)
            ++m_count;
    } else {
        if (oldPos >= 0 && m_count >= 0)
            --m_count;
        int at = place;
        // The cursor needs a record to stand on. The window is read anew around the place when
        // that lies outside, or when the window has run empty though the set may not have.
        if (!inside || (at >= m_keys.size() && !m_atTail) || (m_keys.isEmpty() && !(m_atHead && m_atTail)))
            at = loadAround(oldPos >= 0 ? oldVals : vals, key, false);
        if (at >= m_keys.size() && extendForward())
            at = qMin(at, int(m_keys.size()) - 1);
        m_pos = m_keys.isEmpty() ? -1 : qMin(at, int(m_keys.size()) - 1);
    }
    m_viewKeys.clear();
    m_viewStart = -1;
    m_eof = m_bof = m_keys.isEmpty();
    // The record as it is stored now is the one just written: it is kept, so
    // that reading it back (or editing it again within the transaction)
    // costs no query.
    m_postedKey = key;
    // Kept only now, because invalidateCache above clears these members. m_postedChanged goes
    // along so that postedRowAsStored knows which values came from the database and which from the
    // caller.
    m_postedRow = std::move(m_editRow);
    m_postedChanged = std::move(m_changed);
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

// Stores the record's own key in another of its fields, as Edit, a write and Post would, but with
// one short UPDATE when nothing depends on the longer way. The cursor must be in browse mode on a
// record.
void Table::WriteKeyInto(const QString &fieldName)
{
    ensureWindow();
    requireActive("write the key");
    const Field field = FieldByName(fieldName);
    if (m_state != DataSetState::Browse || m_keys.isEmpty() || m_pos < 0)
        throw EDatabaseError(QStringLiteral("Cannot write the key of the record of %1: there is no current record").arg(m_def.name),
                             DbErrorState);
    const qint64 key = m_keys.at(m_pos);
    bool ordered = false;
    for (const OrderPart &part : m_order)
        ordered = ordered || SameText(part.field, fieldName);
    if (BeforeEdit || BeforePost || ordered || (m_filtered && !m_filterSql.isEmpty())) {
        // The record may move or leave the set, or a handler takes part.
        Edit();
        Fields(field.Index()).SetAsInteger(key);
        Post();
        return;
    }
    // One statement: Edit and Post read and write the whole record, which
    // took a quarter of the processor's work of storing a received message.
    const QVariant value = normalizeValue(field.Index(), key);
    const auto context = [this] { return QStringLiteral("Cannot post the record of %1").arg(m_def.name); };
    QByteArray written(m_def.fields.size(), '\0');
    written[field.Index()] = 1;
    SqlStatement &st = postStatement(written, false, context);
    st.Bind(1, value);
    st.BindInt64(2, key);
    st.Exec();
    st.Reset();
    if (sqlite3_changes(m_database->NativeHandle()) == 0)
        throw EDatabaseError(context() + QStringLiteral(": it was deleted by another user"), DbErrorState);
    // What the cursor holds of the record follows, unless something else
    // was written since it was read.
    const bool current = m_cacheStamp == m_database->ChangeCounter();
    // The stamp was compared before this call, because NoteChange moves the counter and the cache
    // would look stale afterwards.
    m_database->NoteChange();
    QVariant stored;
    if (current && storedForm(field.Index(), value, stored)) {
        // The rows held are still right apart from this field, so the stamp is brought up to date
        // and the field patched in the cached and the posted row. If the value's stored form is
        // not known, the whole cache goes instead.
        m_cacheStamp = m_database->ChangeCounter();
        const auto cached = m_cache.find(key);
        if (cached != m_cache.end())
            (*cached)[field.Index()] = stored;
        if (key == m_postedKey && !m_postedRow.isEmpty()) {
            m_postedRow[field.Index()] = stored;
            m_postedChanged[field.Index()] = false;
        }
    } else {
        invalidateCache();
    }
    notifyDataSetChanged();
    notifyCurrentChanged();
    if (AfterPost)
        AfterPost(*this);
}

// written has a byte for each field, not 0 where the field is to be written. Columns and marks
// come out in field order, which is the order the callers bind in. An update needs at least one
// field, or its SET list would be empty; Post and WriteKeyInto see to that, and an insert without
// fields uses DEFAULT VALUES.
QString RowWriteSql(const TableDef &def, const QByteArray &written, bool inserting)
{
    QStringList cols;
    for (int i = 0; i < def.fields.size(); ++i)
        if (written.at(i))
            cols << Database::QuoteName(def.fields.at(i).name);
    QString sql;
    if (inserting) {
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(Database::QuoteName(def.name));
        } else {
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(Database::QuoteName(def.name), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
    } else {
        QStringList sets;
        for (const QString &c : cols)
            sets << c + QStringLiteral(" = ?");
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE \"Index\" = ?").arg(Database::QuoteName(def.name), sets.join(QStringLiteral(", ")));
    }
    return sql;
}

SqlStatement &Table::postStatement(const QByteArray &written, bool inserting, const std::function<QString()> &context)
{
    if (!m_database || !m_database->IsOpen())
        throw EDatabaseError(context() + QStringLiteral(": the database is not open"), DbErrorNotOpen);
    // The mask finds the statement without building the SQL text again. Inserts and updates have
    // maps of their own, as the same mask means another statement. context is a function so that
    // its text is put together only when a statement is new or an error is raised.
    QHash<QByteArray, SqlStatement *> &known = inserting ? m_insertStatements : m_updateStatements;
    const auto it = known.constFind(written);
    if (it != known.constEnd()) {
        (*it)->Reset();
        return **it;
    }
    const QString sql = RowWriteSql(m_def, written, inserting);
    SqlStatement &st = cachedStatement(sql, context());
    known.insert(written, &st);
    return st;
}

// A value as SQLite gives it back after storing it in a column of the
// field's type (integers, reals, text as UTF-8 holds it, bytes); false when
// the value is not one that this cursor writes to such a column.
bool Table::storedForm(int index, const QVariant &value, QVariant &stored) const
{
    if (!value.isValid() || value.isNull()) {
        stored = QVariant();
        return true;
    }
    const FieldType t = m_def.fields.at(index).type;
    switch (value.typeId()) {
    case QMetaType::QString: {
        // SQLite may convert a text stored in a number column, so what comes back is not known
        // here; false makes the caller read the row again.
        if (!IsTextType(t))
            return false;
        const QString s = value.toString();
        // A null QString was bound as empty text and comes back as such, not as null. Text with
        // half a surrogate pair went through toUtf8 and is taken through it here as well.
        stored = s.isNull() ? QString(QLatin1String("")) : (s.isValidUtf16() ? s : QString::fromUtf8(s.toUtf8()));
        return true;
    }
    case QMetaType::QByteArray:
        if (t != FieldType::Blob)
            return false;
        // SQLite gives no bytes at all for an empty blob.
        stored = value.toByteArray().isEmpty() ? QVariant(QByteArray()) : value;
        return true;
    case QMetaType::Double:
        if (!IsFloatType(t))
            return false;
        stored = value;
        return true;
    case QMetaType::LongLong:
        if (IsTextType(t) || IsFloatType(t) || t == FieldType::Blob)
            return false;
        stored = value;
        return true;
    default:
        return false;
    }
}

bool Table::postedRowAsStored(Row &row) const
{
    if (m_postedRow.size() != m_def.fields.size())
        return false;
    row = Row(m_postedRow.size());
    for (int i = 0; i < row.size(); ++i) {
        // Unchanged fields hold what was read from the database, or null in a new record, and need
        // no conversion.
        if (!m_postedChanged.value(i))
            row[i] = m_postedRow.at(i);
        else if (!storedForm(i, m_postedRow.at(i), row[i]))
            return false;   // read back instead
    }
    row[0] = m_postedKey;
    return true;
}

void Table::Cancel()
{
    ensureWindow();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    const bool inserting = m_state == DataSetState::Insert;
    m_editRow.clear();
    m_changed.clear();
    m_modified = false;
    m_editKey = -1;
    // After an insert the cursor goes back to the position noted by Append, held within the window
    // in case the keys have changed since. Cancelling an edit leaves m_pos alone.
    if (inserting)
        m_pos = m_keys.isEmpty() ? -1 : qBound(0, m_editPos, int(m_keys.size()) - 1);
    setState(DataSetState::Browse);
    notifyCurrentChanged();
    if (AfterCancel)
        AfterCancel(*this);
}

void Table::Delete()
{
    ensureWindow();
    requireActive("delete");
    // A new record is not stored yet, so deleting it means giving it up; no BeforeDelete or
    // AfterDelete is called for it.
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
    // The order values are kept past the removal: if the window runs empty, loadAround needs them
    // to find the neighbours.
    const Values vals = m_vals.at(m_pos);
    {
        const QString context = QStringLiteral("Cannot delete the record of %1").arg(m_def.name);
        SqlStatement &st = cachedStatement(QStringLiteral("DELETE FROM %1 WHERE \"Index\" = ?").arg(Database::QuoteName(m_def.name)), context);
        st.BindInt64(1, key);
        st.Exec();
        st.Reset();
        m_database->NoteChange();
    }
    invalidateCache();
    // m_pos is not changed, so it now names the record that followed.
    m_keys.removeAt(m_pos);
    m_vals.removeAt(m_pos);
    if (m_count >= 0)
        --m_count;
    m_viewKeys.clear();
    m_viewStart = -1;
    // The record after it may lie beyond the window.
    if (m_keys.isEmpty() && !(m_atHead && m_atTail))
        m_pos = loadAround(vals, key, false);
    else if (m_pos >= m_keys.size())
        extendForward();
    if (m_keys.isEmpty()) {
        m_pos = -1;
        m_eof = m_bof = true;
    } else if (m_pos >= m_keys.size()) {
        // Nothing follows, so the cursor falls back to the new last record and Eof is true, which
        // ends a loop that deletes until Eof.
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
    // reloadKeys clears both flags when there are records. They are put back only if the cursor
    // still stands at that end, so records added beyond it meanwhile can be reached.
    const bool eof = m_eof, bof = m_bof;
    const Values place = m_vals.value(m_pos);
    reloadKeys(CurrentKey(), m_pos >= 0 ? &place : nullptr);
    if (!m_keys.isEmpty()) {
        m_eof = eof && m_atTail && m_pos == m_keys.size() - 1;
        m_bof = bof && m_atHead && m_pos == 0;
    }
    notifyCurrentChanged();
}

// ---- views ----

void Table::notifyDataSetChanged()
{
    // With controls disabled a change is only noted. One flag serves both notices, since
    // EnableControls sends both of them.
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
        // Cleared first, so that a receiver that disables and enables controls again does not send
        // the same notices once more.
        m_pendingDataSetChanged = false;
        Q_EMIT DataSetChanged();
        Q_EMIT CurrentChanged();
    }
}

qint64 Table::KeyAt(int recNo)
{
    ensureWindow();
    if (!Active() || recNo < 1)
        return -1;
    const int at = recNo - 1;
    const int start = windowStart();
    if (at >= start && at < start + m_keys.size())
        return m_keys.at(at - start);
    if (at >= countSet())
        return -1;
    // Keys away from the cursor are read a page at a time for views.
    if (m_viewStart < 0 || at < m_viewStart || at >= m_viewStart + m_viewKeys.size()) {
        // For the place 1000 the page runs from 744 to 1255, with 256 keys before it, so scrolling
        // either way stays within the page for a while. The cursor's own window is not touched.
        const int from = qMax(0, at - MaxWindow / 4);
        QVector<qint64> keys;
        QVector<Values> vals;
        QVariantList params;
        whereSql(params);
        params << qint64(MaxWindow / 2) << qint64(from);
        runKeyQuery(keySelectSql(QString(), false, true), params, keys, vals);
        m_viewKeys = std::move(keys);
        m_viewStart = from;
    }
    const int i = at - m_viewStart;
    return i >= 0 && i < m_viewKeys.size() ? m_viewKeys.at(i) : -1;
}

int Table::RecNoOfKey(qint64 key)
{
    ensureWindow();
    if (!Active() || key < 0)
        return 0;
    const int i = int(m_keys.indexOf(key));
    if (i >= 0)
        return windowStart() + i + 1;
    // A key outside the window is placed by counting the records that sort before it and adding 1;
    // 0 means the key is not in the filtered set.
    Values vals;
    if (!memberValues(key, vals))
        return 0;
    QVariantList params;
    QString where = whereSql(params);
    const QString cond = beyondSql(vals, key, false, params);
    where = where.isEmpty() ? QStringLiteral(" WHERE ") + cond : where + QStringLiteral(" AND ") + cond;
    SqlStatement st(*m_database, QStringLiteral("SELECT count(*) FROM %1%2").arg(Database::QuoteName(m_def.name), where),
                    QStringLiteral("Cannot count the records of %1").arg(m_def.name));
    st.Bind(params);
    return st.Step() ? int(st.ColumnInt64(0)) + 1 : 0;
}

QVariant Table::ValueAt(int recNo, int fieldIndex)
{
    ensureWindow();
    if (fieldIndex < 0 || fieldIndex >= m_def.fields.size())
        return QVariant();
    const qint64 key = KeyAt(recNo);
    // Reads the rows below as well, since a view is likely to ask for them next; rowForKey then
    // finds this one in the cache or, if it was alone, reads it. The cursor does not move, and a
    // pending edit is not seen here.
    readRowsFrom(recNo, key);
    const Row *row = rowForKey(key);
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
    // Without a database there is nothing to undo, so unlike the other two this raises no error.
    if (m_database)
        m_database->Rollback();
}
