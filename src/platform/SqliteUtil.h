/*
 * Moves values between QVariant and SQLite: BindVariant picks the bind call from the variant's
 * type and returns SQLite's result code, and ColumnValue picks the read from the type of the
 * stored value, not of the column.
 */
#pragma once
// Small helpers over the SQLite C API, shared by the database classes.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

namespace SqliteUtil {

// Binds a value to a 1-based parameter: null, integers, Booleans (0/1),
// doubles, text (UTF-8) and bytes (a blob).
inline int BindVariant(sqlite3_stmt *stmt, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(stmt, index);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return sqlite3_bind_int64(stmt, index, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(stmt, index, v.toDouble());
    case QMetaType::QByteArray: {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, as b is gone when the
        // function returns.
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(stmt, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
    }
    // Types without a case of their own are bound as their text, so a type QVariant cannot turn
    // into text ends up as an empty text.
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text64(stmt, index, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

inline QVariant ColumnValue(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(stmt, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)), sqlite3_column_bytes(stmt, i));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(stmt, i);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(stmt, i));
    }
    // SQLITE_NULL comes here and gives an invalid variant.
    default:
        return QVariant();
    }
}

} // namespace SqliteUtil
