/*
 * Wraps one SQLite statement from preparing through binding and stepping to reading columns, and
 * turns error codes into exceptions through raise. Text and bytes are bound without a copy made by
 * SQLite: the buffers lie in m_bound, one slot per parameter, and must outlive the binding that
 * points at them. A caller binds, steps until no row is left, reads columns between steps, and
 * calls Reset before binding again. TryPrepare and TryStep leave the error to the caller instead.
 */
#include "platform/SqlStatement.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/SqliteUtil.h"

#include <QStringEncoder>
#include <utility>

SqlStatement::SqlStatement(Database &db, const QString &sql, const QString &context, bool persistent)
    : m_db(&db), m_context(context)
{
    m_handle = db.NativeHandle();
    if (!m_handle)
        throw EDatabaseError(context + QStringLiteral(": the database is not open"), DbErrorNotOpen);
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_handle, text.constData(), int(text.size()), persistent ? SQLITE_PREPARE_PERSISTENT : 0,
                                      &m_stmt, nullptr);
    // The destructor does not run for an object whose constructor throws, so the handle is given
    // up here before raise. sqlite3_finalize accepts a null pointer.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        raise(rc);
    }
}

SqlStatement::SqlStatement(sqlite3 *handle, const QString &sql, const QString &context) : m_handle(handle), m_context(context)
{
    if (!m_handle)
        throw EDatabaseError(context + QStringLiteral(": the database is not open"), DbErrorNotOpen);
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        raise(rc);
    }
}

SqlStatement SqlStatement::TryPrepare(sqlite3 *handle, const QString &sql)
{
    SqlStatement st;
    st.m_handle = handle;
    if (handle) {
        const QByteArray text = sql.toUtf8();
        // Text with no statement in it, such as a lone comment, prepares with SQLITE_OK and still
        // leaves m_stmt null, so IsValid looks at the pointer and not at the result code.
        if (sqlite3_prepare_v2(handle, text.constData(), int(text.size()), &st.m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st.m_stmt);
            st.m_stmt = nullptr;
        }
    }
    return st;
}

SqlStatement::~SqlStatement()
{
    // m_bound is destroyed after this body, so the buffers SQLite points to are still there while
    // the statement is finalized.
    sqlite3_finalize(m_stmt);
}

// Taking the pointer out of the other object keeps its destructor from finalizing the statement.
// Moving the vector leaves the byte buffers where they are in memory, so bindings made before the
// move stay valid.
SqlStatement::SqlStatement(SqlStatement &&other) noexcept
    : m_db(other.m_db), m_handle(other.m_handle), m_context(std::move(other.m_context)), m_stmt(std::exchange(other.m_stmt, nullptr)),
      m_bound(std::move(other.m_bound))
{
}

SqlStatement &SqlStatement::operator=(SqlStatement &&other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_db = other.m_db;
        m_handle = other.m_handle;
        m_context = std::move(other.m_context);
        m_stmt = std::exchange(other.m_stmt, nullptr);
        m_bound = std::move(other.m_bound);
    }
    return *this;
}

void SqlStatement::raise(int rc) const
{
    if (m_db)
        m_db->RaiseNativeError(rc, m_context);
    // Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xFF gives 11, SQLITE_CORRUPT.
    const int primary = rc & 0xFF;
    const QString text = m_handle ? QString::fromUtf8(sqlite3_errmsg(m_handle)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw EDatabaseError(m_context + QStringLiteral(": ") + text,
                         primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? DbErrorDamaged : DbErrorGeneral);
}

void SqlStatement::Bind(int index, const QVariant &value)
{
    if (value.isValid() && !value.isNull()) {
        if (value.typeId() == QMetaType::QString) {
            BindText(index, value.toString());
            return;
        }
        if (value.typeId() == QMetaType::QByteArray) {
            QByteArray bytes = value.toByteArray();
            // The slot is filled only after the bind has succeeded: until then SQLite may still
            // point to the bytes it holds. Moving the array does not move its data, so the pointer
            // just bound stays right.
            const int rc = sqlite3_bind_blob64(m_stmt, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_STATIC);
            if (rc != SQLITE_OK)
                raise(rc);
            keepBound(index, std::move(bytes));
            return;
        }
    }
    const int rc = SqliteUtil::BindVariant(m_stmt, index, value);
    if (rc != SQLITE_OK)
        raise(rc);
}

void SqlStatement::BindInt64(int index, qint64 value)
{
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK)
        raise(rc);
}

void SqlStatement::BindText(int index, const QString &value)
{
    // The text is converted into the parameter's own buffer, kept from one
    // use to the next. Text that is not valid UTF-16 is converted again as
    // toUtf8 has it (a lone half of a surrogate pair becomes '?'). A buffer
    // SQLite may still point to is never freed before the new value is bound.
    if (index >= 1 && !sqlite3_stmt_busy(m_stmt)) {
        // One UTF-16 unit takes at most three bytes of UTF-8. A text of 10 units needs 30 bytes
        // and reserves 45, so a later text of up to 15 units is written in place.
        const qsizetype needed = value.size() * 3;
        QByteArray &kept = boundSlot(index);
        const bool inPlace = kept.isDetached() && kept.capacity() >= needed;
        QByteArray fresh;
        if (!inPlace)
            fresh.reserve(needed + needed / 2);   // room for the next, longer text
        QByteArray &buffer = inPlace ? kept : fresh;
        buffer.resize(needed);
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        const qsizetype size = encoder.appendToBuffer(buffer.data(), value) - buffer.constData();
        if (!encoder.hasError()) {
            const int rc = sqlite3_bind_text64(m_stmt, index, buffer.constData(), sqlite3_uint64(size), SQLITE_STATIC, SQLITE_UTF8);
            if (rc != SQLITE_OK)
                raise(rc);
            if (!inPlace)
                kept = std::move(fresh);
            return;
        }
    }
    QByteArray t = value.toUtf8();
    const int rc = sqlite3_bind_text64(m_stmt, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK)
        raise(rc);
    keepBound(index, std::move(t));
}

// SQLite reads bound text and bytes where they lie until the parameter is
// bound again, the bindings are cleared or the statement goes: the statement
// keeps them until then, rather than SQLite copying every value once more.
QByteArray &SqlStatement::boundSlot(int index)
{
    if (size_t(index) > m_bound.size())
        m_bound.resize(size_t(index));
    return m_bound[size_t(index) - 1];
}

void SqlStatement::keepBound(int index, QByteArray &&bytes)
{
    if (index >= 1)
        boundSlot(index) = std::move(bytes);
}

void SqlStatement::Bind(const QVariantList &values, int first)
{
    for (int i = 0; i < values.size(); ++i)
        Bind(first + i, values.at(i));
}

bool SqlStatement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // An error leaves the statement unfinished; the reset makes it ready to bind and step again,
    // and the connection still has the message that raise reads.
    sqlite3_reset(m_stmt);
    raise(rc);
}

int SqlStatement::TryStep()
{
    return sqlite3_step(m_stmt);
}

void SqlStatement::Exec()
{
    while (Step()) {
    }
}

void SqlStatement::Reset()
{
    sqlite3_reset(m_stmt);
    // The bindings go before the buffers: a buffer over KeptBufferSize is freed below, and SQLite
    // must not point to it by then.
    sqlite3_clear_bindings(m_stmt);
    // Buffers of a usual size serve the next use; a large one is let go.
    for (QByteArray &bytes : m_bound)
        if (bytes.capacity() > KeptBufferSize)
            bytes = QByteArray();
}

int SqlStatement::ColumnCount() const
{
    return sqlite3_column_count(m_stmt);
}

bool SqlStatement::ColumnIsNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

qint64 SqlStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double SqlStatement::ColumnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString SqlStatement::ColumnText(int column) const
{
    // The text is asked for before its length, because the call for text may convert the value and
    // so change the byte count. NULL gives a null pointer and length 0, hence a null QString.
    const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, column));
}

QByteArray SqlStatement::ColumnBytes(int column) const
{
    const void *p = sqlite3_column_blob(m_stmt, column);
    return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(m_stmt, column));
}

QVariant SqlStatement::Column(int column) const
{
    return SqliteUtil::ColumnValue(m_stmt, column);
}
