#pragma once
#include "platform/TableSchema.h"
#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class Table;
class QSqlQuery;
struct sqlite3;

// Error codes carried by EDatabaseError::code(). Callers act on two of them:
// a damaged or unreadable database (try a repair) and a database opened
// exclusively by another program.
enum DatabaseErrorCode {
    DbErrorGeneral = 1,          // any other database failure
    DbErrorDamaged = 8961,       // damaged file, or a file that is not a database
    DbErrorLocked = 11013,       // opened exclusively by another program (or we want exclusive use and it is in use)
    DbErrorReadOnly = 12001,     // the folder or the file cannot be written
    DbErrorDiskFull = 12002,     // the disk is full
    DbErrorAborted = 12003,      // the user cancelled a long operation
    DbErrorBusy = 12004,         // another program holds a write lock for too long
    DbErrorFilter = 12005,       // a filter text that cannot be understood
    DbErrorField = 12006,        // an unknown field name
    DbErrorState = 12007,        // an operation that the cursor's state does not allow
    DbErrorNotOpen = 12008,      // the database or table is not open
    DbErrorNoTable = 12009,      // a table that the database does not hold
    DbErrorConstraint = 12010,   // a unique index or NOT NULL rule was broken
    DbErrorTransaction = 12011,  // commit or rollback without a transaction
};

// Progress of long operations (restructure, repair, optimise): the step's text
// (usually the table's name) and percent done 0..100. Return false to abort;
// the operation then raises EDatabaseError with DbErrorAborted and leaves the
// database as it was before that step.
using DatabaseProgress = std::function<bool(const QString &step, int percentDone)>;

// What a repair brought back: for each table, the records found in the
// damaged file (keys its table and indexes still name) and the records
// recovered whole, and where the damaged file was kept.
struct RepairReport {
    struct TableCount {
        QString table;
        qint64 found = 0;
        qint64 recovered = 0;
    };
    QVector<TableCount> tables;
    QString keptCopy;          // the damaged file's new path; empty when there was none
    bool unreadable = false;   // nothing of the file could be read
    bool headerRebuilt = false;   // the file's header was damaged and read with a rebuilt one

    // Records found but not recovered.
    qint64 lost() const;
};

// The rows of a SELECT, read at once.
struct SqlResult {
    QStringList columns;
    QVector<QVariantList> rows;

    int rowCount() const { return rows.size(); }
    // Value of a column by name (case-insensitive) or position; a null QVariant when out of range.
    QVariant value(int row, const QString &column) const;
    QVariant value(int row, int column) const { return row >= 0 && row < rows.size() && column >= 0 && column < rows[row].size() ? rows[row][column] : QVariant(); }
    int columnIndex(const QString &column) const;   // -1 when missing
};

// The one SQLite database of a database folder ("vdr_data.db").
//
// Opening: Open() connects to the folder's file (creating it when asked) with
// the rollback journal (no WAL: the folder may lie on a network share) and a
// busy time-out. Every copy of the program holds a lock on "vdr_data.lck" in
// the folder: shared while the database is open for sharing, exclusive while
// it is open for exclusive use. A copy that asks for exclusive use while any
// other copy has the database open, or any copy while another has it open
// exclusively, is refused with DbErrorLocked.
//
// Schema: CreateOrRestructure() creates missing tables from TableDefs and
// brings stored tables to their definitions (missing columns added, other
// differences rebuilt by copying the rows, indexes and the full-text index
// rebuilt when they differ). It is cheap when nothing differs, so it may run on
// every open. Tables a TableDef was given for are known to the database
// (TableDefinition) and may be opened as Table cursors.
//
// Transactions nest: StartTransaction counts, only the outermost Commit
// commits, Rollback rolls everything back at once (open Tables are refreshed).
//
// All failures raise EDatabaseError with a clear message and one of the codes
// above; nothing committed before a failure is lost.
class Database : public QObject {
    Q_OBJECT
public:
    static const QString DatabaseFileName;  // "vdr_data.db"
    static const QString LockFileName;      // "vdr_data.lck"

    struct OpenOptions {
        bool exclusive = false;         // exclusive use: refuse other copies while open
        bool createIfMissing = true;    // create an empty database file when the folder has none
    };

    explicit Database(QObject *parent = nullptr);
    ~Database() override;

    // True when Folder holds the database file.
    static bool FolderContainsDatabase(const QString &folder);

    // Opens the database of Folder (the folder must exist). Raises
    // EDatabaseError: DbErrorLocked (in use elsewhere), DbErrorReadOnly (folder
    // or file not writable), DbErrorDamaged (not a database / damaged header),
    // DbErrorGeneral (missing file when createIfMissing is off, other failures).
    // An open database is closed first.
    void Open(const QString &folder, const OpenOptions &options);
    void Open(const QString &folder) { Open(folder, OpenOptions()); }
    // Closes every open Table of this database, rolls back a running
    // transaction and releases the lock. Safe to call when closed.
    void Close();
    bool IsOpen() const;
    bool IsExclusive() const { return m_exclusive; }
    // The folder with a trailing "/", and the database file's full path.
    QString Folder() const { return m_folder; }
    QString FilePath() const;

    // ---- schema ----
    // Creates the tables that are missing and restructures the others to their
    // definitions (see above). Rows are kept; new columns read empty. A table
    // created now whose def has firstAutoInc > 1 gives its first record that
    // Index; an existing table keeps its auto-increment counter. Each table is
    // done in its own transaction (no transaction may be running). Progress
    // is told of every table in turn when one or more are rewritten, and not
    // at all when all are stored as defined.
    void CreateOrRestructure(const QVector<TableDef> &defs, const DatabaseProgress &progress = DatabaseProgress());
    void CreateOrRestructure(const TableDef &def) { CreateOrRestructure(QVector<TableDef>{def}); }
    // Makes a definition known without touching the file (the table must exist
    // and match; CreateOrRestructure does both).
    void RegisterTableDef(const TableDef &def);
    // The known definition of a table (name compared without case); nullptr when unknown.
    const TableDef *TableDefinition(const QString &tableName) const;
    // Whether the file holds the table.
    bool TableExists(const QString &tableName) const;
    // The stored column names of a table, in order (empty when missing).
    QStringList StoredColumns(const QString &tableName) const;
    // Whether the file holds the table and, when Column is given, that column
    // (names compared without case). Answered from the schema SQLite has
    // read, without preparing a statement.
    bool HasStoredColumn(const QString &tableName, const QString &column = QString()) const;
    // Whether SQLite's FTS5 is available (full-text searches use it when so).
    bool HasFts5() const { return m_hasFts5; }
    // Whether new records of the table get no full-text index row now: its
    // index is rebuilt after a bulk write (FullTextBulkWrite sets this).
    bool FullTextSuspended(const QString &tableName) const;
    void SetFullTextSuspended(const QString &tableName, bool suspended);

    // ---- transactions ----
    void StartTransaction();
    // Commits when the outermost level ends. Raises DbErrorTransaction when no
    // transaction is running (also after a Rollback ended the nested ones).
    // A failed commit (disk full) rolls back and raises.
    void Commit();
    // Rolls back all levels; nothing when no transaction is running.
    void Rollback();
    bool InTransaction() const { return m_transactionDepth > 0; }
    // A file made for the running transaction (a copy that its records
    // name): removed when the transaction rolls back or its commit fails, so
    // that no file is left that no record names; kept once it commits.
    // Outside a transaction nothing is noted.
    void RemoveFileOnRollback(const QString &path);
    int TransactionDepth() const { return m_transactionDepth; }

    // ---- SQL for the data module's shared queries ----
    // Runs one statement with its values bound to "?" (in order) or ":name"
    // placeholders; returns the number of rows changed. No user text belongs in
    // Sql itself. Open Tables are not refreshed automatically: call Refresh.
    int ExecSql(const QString &sql, const QVariantList &params = QVariantList());
    // Runs a SELECT and returns its rows.
    SqlResult Select(const QString &sql, const QVariantList &params = QVariantList());
    // The first column of the first row of a SELECT; def when no row.
    QVariant SelectValue(const QString &sql, const QVariantList &params = QVariantList(), const QVariant &def = QVariant());
    // Turns a filter text (see FilterParser.h) for Table into an SQL
    // condition with placeholders, appending its values to params (raises
    // DbErrorFilter / DbErrorField). For WHERE parts of statements run above.
    QString FilterToSql(const QString &tableName, const QString &filterText, QVariantList &params) const;
    // Quotes an identifier for SQL ("Index" -> "\"Index\"").
    static QString QuoteName(const QString &name);
    // The last Index assigned in a table (0 when none was ever assigned).
    qint64 LastAutoIncValue(const QString &tableName) const;
    // The Qt connection, for code that needs QSqlQuery directly. Its name is
    // private to this object.
    QSqlDatabase Connection() const { return m_db; }

    // ---- maintenance ----
    // SQLite's integrity check plus a check of every full-text index. Empty
    // when the file is sound; otherwise the problems found (at most 100).
    QStringList CheckIntegrity();
    // Rebuilds the database from what can be read of it: a new file is built
    // with the given definitions (the known ones when defs is empty), the
    // readable rows of every table are copied (auto-increment counters kept),
    // and the damaged file is kept beside it as "vdr_data.DBK" (or
    // "vdr_data1.DBK", ...). The database must be open or openable in Folder;
    // it is open again afterwards. A file whose header is damaged is read
    // through a copy with a rebuilt header, so intact pages still give their
    // rows. Returns the number of rows that could not be read (-1 when nothing
    // of the file could be read); Report, when given, gets the counts per
    // table and the kept copy. Raises on failure (the original file is then
    // left in place).
    int Repair(const QVector<TableDef> &defs = QVector<TableDef>(), const DatabaseProgress &progress = DatabaseProgress(),
               RepairReport *report = nullptr);
    // Static form for a folder whose database cannot even be opened.
    static int RepairFolder(const QString &folder, const QVector<TableDef> &defs, const DatabaseProgress &progress = DatabaseProgress(),
                            RepairReport *report = nullptr);
    // ANALYZE, REINDEX, full-text index optimisation and VACUUM. Progress per
    // step; aborting stops before the next step (VACUUM is interrupted).
    void Optimize(const DatabaseProgress &progress = DatabaseProgress());
    // REINDEX and ANALYZE of one table (and its full-text index).
    void OptimizeTable(const QString &tableName, const DatabaseProgress &progress = DatabaseProgress());
    // Writes everything to disk: every commit already is (synchronous
    // commits with the rollback journal), so there is nothing left to do.
    void Flush();

    // ---- internals shared with Table ----
    // Raises EDatabaseError for a failed query, mapping SQLite's error to our codes.
    // When the failure made SQLite roll back a running transaction (a full
    // disk can), the transaction ends here too and the message says so.
    [[noreturn]] void RaiseQueryError(const QSqlQuery &query, const QString &context);
    // The same for a failure of the SQLite C API on this connection (rc its result).
    [[noreturn]] void RaiseNativeError(int rc, const QString &context);
    // The connection's SQLite handle (nullptr when closed).
    sqlite3 *NativeHandle() const;
    // Prepared statement cache (keyed by the SQL text).
    QSqlQuery &PreparedQuery(const QString &sql);
    void RegisterTable(Table *table);
    void UnregisterTable(Table *table);
    // Counts writes so that cursors can tell that their caches are stale.
    quint64 ChangeCounter() const { return m_changeCounter; }
    void NoteChange() { ++m_changeCounter; }

Q_SIGNALS:
    // Emitted after a Rollback (open Tables have already refreshed).
    void RolledBack();

private:
    void requireOpen(const char *what) const;
    void openConnection(const QString &path);
    void closeConnection();
    void registerSqliteExtensions();
    void restructureTable(const TableDef &def);
    // RegisterTableDef for a definition already validated.
    void rememberDef(const TableDef &def);
    // The stored tables, indexes and full-text tables, and the columns of
    // those tables of Defs whose CREATE text is not the defined one.
    struct StoredSchema;
    StoredSchema readStoredSchema(const QVector<TableDef> &defs);
    // True when restructureTable would find nothing to change.
    bool storedAsDefined(const TableDef &def, const StoredSchema &stored) const;
    void refreshOpenTables();
    // After a failed statement: true when SQLite rolled back the running transaction.
    bool endedByFailure();
    // The files noted for the transaction that just ended: removed when it
    // was rolled back, forgotten when it was committed.
    void endFilesOfTransaction(bool rolledBack);
    // Raises EDatabaseError with Code and Text (explained, and noting a rolled-back transaction).
    [[noreturn]] void raiseError(int code, QString text, const QString &context);

    QSqlDatabase m_db;
    sqlite3 *m_handle = nullptr;   // m_db's SQLite handle while it is open
    QString m_connectionName;
    QString m_folder;
    bool m_exclusive = false;
    bool m_hasFts5 = false;
    QStringList m_fullTextSuspended;   // table names
    int m_lockFd = -1;
    int m_transactionDepth = 0;
    QStringList m_filesOfTransaction;   // see RemoveFileOnRollback
    quint64 m_changeCounter = 0;
    QVector<TableDef> m_defs;
    QVector<Table *> m_tables;
    QHash<QString, QSqlQuery *> m_prepared;
};
