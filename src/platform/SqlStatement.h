#pragma once
// One prepared SQLite statement on a Database's connection, finalized when it
// goes. Every failure raises EDatabaseError through Database::RaiseNativeError
// (so its code and text are those of every other database error).
//
//   SqlStatement st(db, "SELECT \"Word\" FROM \"Bayes\" WHERE \"Index\" = ?", context);
//   st.Bind({key});
//   while (st.Step())
//       words << st.ColumnText(0);
//
// A statement kept for reuse is Reset (bindings cleared) before its next use.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <vector>

class Database;
struct sqlite3_stmt;

class SqlStatement {
public:
    // Prepares Sql on the open database; Persistent tells SQLite that the
    // statement is kept and reused. Raises when the database is not open
    // (DbErrorNotOpen) or the text cannot be prepared.
    SqlStatement(Database &db, const QString &sql, const QString &context, bool persistent = false);
    // Prepares on a raw connection that no Database object owns (a file opened
    // for repair): errors are raised from the connection's own message
    // (DbErrorDamaged for a damaged file, else DbErrorGeneral).
    SqlStatement(struct sqlite3 *handle, const QString &sql, const QString &context);
    // The same, never raising: IsValid() tells whether it could be prepared
    // (for readers that skip what a damaged file cannot give).
    static SqlStatement TryPrepare(struct sqlite3 *handle, const QString &sql);
    bool IsValid() const { return m_stmt != nullptr; }
    ~SqlStatement();
    SqlStatement(const SqlStatement &) = delete;
    SqlStatement &operator=(const SqlStatement &) = delete;
    SqlStatement(SqlStatement &&other) noexcept;
    SqlStatement &operator=(SqlStatement &&other) noexcept;

    // Binds a value to a 1-based parameter: null, integers, Booleans (0/1),
    // doubles, text (UTF-8) and bytes (a blob).
    void Bind(int index, const QVariant &value);
    void BindInt64(int index, qint64 value);
    void BindText(int index, const QString &value);
    // Binds the values to the parameters First, First + 1, ...
    void Bind(const QVariantList &values, int first = 1);

    // True for a row, false when done; raises on errors (the statement is
    // then reset, so it may be used again).
    bool Step();
    // One step's SQLite result code (SQLITE_ROW, SQLITE_DONE or an error),
    // never raising: for readers of damaged files.
    int TryStep();
    // Runs to the end (for statements that return no rows).
    void Exec();
    // Back to the start with no bindings, for the next use.
    void Reset();

    int ColumnCount() const;
    bool ColumnIsNull(int column) const;
    qint64 ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    QString ColumnText(int column) const;
    QByteArray ColumnBytes(int column) const;
    // The value as SQLite holds it: qint64, double, QString, QByteArray or null.
    QVariant Column(int column) const;

    sqlite3_stmt *Handle() const { return m_stmt; }

private:
    SqlStatement() = default;
    [[noreturn]] void raise(int rc) const;
    QByteArray &boundSlot(int index);
    void keepBound(int index, QByteArray &&bytes);
    static constexpr qsizetype KeptBufferSize = 64 * 1024;

    Database *m_db = nullptr;
    struct sqlite3 *m_handle = nullptr;
    QString m_context;
    sqlite3_stmt *m_stmt = nullptr;
    std::vector<QByteArray> m_bound;   // text and bytes bound, by parameter
};
