/*
 * Runs the one SQLite file of a database folder. Open takes a lock on the folder's lock file
 * before it connects, and Close undoes both in the opposite order. CreateOrRestructure compares
 * the stored schema with the table definitions and changes just the tables that differ.
 * Transactions nest through a depth counter over a single SQLite transaction, and registered Table
 * objects are told when it is rolled back or the database closes. SQLite's error codes are mapped
 * to the program's own and thrown as EDatabaseError, except in a few lookups that answer empty or
 * false.
 */
#include "platform/Database.h"
#include "platform/FileLayer.h"
#include "platform/Errors.h"
#include "platform/FilterParser.h"
#include "platform/FullTextIndex.h"
#include "platform/SqlStatement.h"
#include "platform/Table.h"
#include "platform/Text.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <utility>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

const QString Database::DatabaseFileName = QStringLiteral("vdr_data.db");
const QString Database::LockFileName = QStringLiteral("vdr_data.lck");

namespace {

// Qt keeps its connections by name, and adding a second one under a used name replaces the first.
// A number for each Database object keeps their connections apart.
QAtomicInt g_connectionCounter;

QString WithSlash(const QString &folder)
{
    QString f = QDir::fromNativeSeparators(folder);
    // fromNativeSeparators changes backslashes on Windows only, so they are replaced here for
    // other platforms too: data\mail becomes data/mail/.
    f.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// An extended SQLite code keeps its primary code in the low byte, so masking sorts both kinds
// alike: 517, a busy variant, gives 5, which is SQLITE_BUSY. A code without a case of its own
// becomes DbErrorGeneral.
int CodeForSqlite(int rc)
{
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return DbErrorBusy;
    case SQLITE_FULL:
        return DbErrorDiskFull;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return DbErrorReadOnly;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return DbErrorDamaged;
    case SQLITE_CONSTRAINT:
        return DbErrorConstraint;
    case SQLITE_INTERRUPT:
        return DbErrorAborted;
    default:
        return DbErrorGeneral;
    }
}

// An empty answer means that the code has nothing to add to SQLite's own message; callers test for
// it before they append brackets.
QString ExplainCode(int code)
{
    switch (code) {
    case DbErrorDiskFull: return QStringLiteral("the disk is full");
    case DbErrorReadOnly: return QStringLiteral("the database cannot be written");
    case DbErrorDamaged: return QStringLiteral("the database file is damaged or is not a database");
    case DbErrorBusy: return QStringLiteral("the database is locked by another program");
    case DbErrorAborted: return QStringLiteral("cancelled");
    default: return QString();
    }
}

// These names are written into the CREATE text and also compared with the stored column types.
// Changing one makes existing tables with such a field differ from their definition, and they are
// rebuilt at the next CreateOrRestructure.
QString DeclType(FieldType t)
{
    switch (t) {
    case FieldType::String:
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Boolean:
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER");
    case FieldType::Date:
    case FieldType::DateTime:
    case FieldType::Float:
        return QStringLiteral("REAL");
    case FieldType::Blob:
        return QStringLiteral("BLOB");
    }
    return QStringLiteral("TEXT");
}

void CheckIdentifier(const QString &name, const QString &what)
{
    // Names are built into the SQL text, where they cannot be bound as parameters, so anything but
    // a plain identifier is refused before a statement is made.
    if (!IsPlainIdentifier(name))
        throw EDatabaseError(QStringLiteral("Invalid %1 name \"%2\"").arg(what, name), DbErrorGeneral);
}

void ValidateDef(const TableDef &def)
{
    CheckIdentifier(def.name, QStringLiteral("table"));
    if (def.fields.isEmpty() || def.fields.first().name != QLatin1String("Index") || def.fields.first().type != FieldType::AutoInc)
        throw EDatabaseError(QStringLiteral("The table %1 must start with the AutoInc field Index").arg(def.name), DbErrorGeneral);
    // Names are collected in upper case because SQLite compares column names without case: Date
    // and DATE in one table would make its CREATE fail.
    QSet<QString> seen;
    for (int i = 0; i < def.fields.size(); ++i) {
        const FieldDef &f = def.fields.at(i);
        CheckIdentifier(f.name, QStringLiteral("field"));
        if (i > 0 && f.type == FieldType::AutoInc)
            throw EDatabaseError(QStringLiteral("The table %1 has a second AutoInc field %2").arg(def.name, f.name), DbErrorGeneral);
        if (seen.contains(f.name.toUpper()))
            throw EDatabaseError(QStringLiteral("The table %1 has the field %2 twice").arg(def.name, f.name), DbErrorGeneral);
        seen.insert(f.name.toUpper());
    }
    for (const IndexDef &ix : def.indexes) {
        CheckIdentifier(ix.name, QStringLiteral("index"));
        if (ix.fields.isEmpty())
            throw EDatabaseError(QStringLiteral("The index %1 of %2 has no fields").arg(ix.name, def.name), DbErrorGeneral);
        // CreateIndexSql uses the field it looks up without testing for null, and relies on this
        // check having been made.
        for (const QString &f : ix.fields)
            if (def.fieldIndex(f) < 0)
                throw EDatabaseError(QStringLiteral("The index %1 of %2 names the unknown field %3").arg(ix.name, def.name, f), DbErrorGeneral);
    }
}

// The text is compared character for character with the one SQLite stored, so even a changed space
// sends existing tables through the slower comparison of columns. The name is a separate parameter
// because a rebuild first creates the table under a working name.
QString CreateTableSql(const TableDef &def, const QString &tableName)
{
    QStringList cols;
    for (const FieldDef &f : def.fields) {
        if (f.type == FieldType::AutoInc)
            cols << Database::QuoteName(f.name) + QStringLiteral(" INTEGER PRIMARY KEY AUTOINCREMENT");
        else
            cols << Database::QuoteName(f.name) + QLatin1Char(' ') + DeclType(f.type);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(Database::QuoteName(tableName), cols.join(QStringLiteral(", ")));
}

// Index names are shared by the whole database in SQLite, so the table's name goes in front:
// ByDate of Inbox and ByDate of Outbox become Inbox_ByDate and Outbox_ByDate.
QString IndexSqlName(const TableDef &def, const IndexDef &ix)
{
    return def.name + QLatin1Char('_') + ix.name;
}

// A unique index ByDate on the descending field Date of Inbox gives CREATE UNIQUE INDEX
// "Inbox_ByDate" ON "Inbox" ("Date" DESC). As with tables, this exact text decides whether a
// stored index is kept or made again. NOCASE is added for text fields alone, since it has no
// effect on numbers.
QString CreateIndexSql(const TableDef &def, const IndexDef &ix)
{
    QStringList cols;
    for (const QString &f : ix.fields) {
        const FieldDef *fd = def.field(f);
        QString c = Database::QuoteName(fd->name);
        const bool text = fd->type == FieldType::String || fd->type == FieldType::Memo;
        if (ix.caseInsensitive && text)
            c += QStringLiteral(" COLLATE NOCASE");
        if (ix.descending)
            c += QStringLiteral(" DESC");
        cols << c;
    }
    return QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
        .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), Database::QuoteName(IndexSqlName(def, ix)),
             Database::QuoteName(def.name), cols.join(QStringLiteral(", ")));
}

// Holds the folder's lock file and its flock.
int AcquireFolderLock(const QString &folder, bool exclusive)
{
    const QString lockPath = folder + Database::LockFileName;
    const QByteArray native = QFile::encodeName(lockPath);
    // Close-on-exec keeps a program started from here from inheriting the descriptor, which would
    // hold the lock after this process had closed its own.
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
    if (fd < 0)
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    // A lock file that cannot be opened for writing, perhaps because another user made it, was
    // tried again read-only, which is enough for flock. The errno read here is that of the second
    // attempt.
    if (fd < 0) {
        const int err = errno;
        if (err == EACCES || err == EROFS || err == EPERM)
            throw EDatabaseError(QStringLiteral("The database folder %1 cannot be written").arg(QDir::toNativeSeparators(folder)), DbErrorReadOnly);
        throw EDatabaseError(QStringLiteral("Cannot create the lock file %1: %2").arg(lockPath, QString::fromLocal8Bit(strerror(err))), DbErrorGeneral);
    }
    // LOCK_NB makes a conflict fail at once instead of waiting. Any number of shared holders can
    // coexist, while an exclusive one excludes them all. The lock lives as long as the returned
    // descriptor, which the caller must release.
    if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        // errno is saved before the descriptor is closed, because close may overwrite it.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            throw EDatabaseError(exclusive
                                     ? QStringLiteral("The database in %1 is in use by another program and cannot be opened for exclusive use").arg(QDir::toNativeSeparators(folder))
                                     : QStringLiteral("The database in %1 is open for exclusive use by another program").arg(QDir::toNativeSeparators(folder)),
                                 DbErrorLocked);
        throw EDatabaseError(QStringLiteral("Cannot lock the database in %1: %2").arg(folder, QString::fromLocal8Bit(strerror(err))), DbErrorGeneral);
    }
    return fd;
}

// A negative descriptor is accepted, so Close can run on a database that was not opened or has
// been closed already.
void ReleaseFolderLock(int fd)
{
    if (fd >= 0) {
        ::flock(fd, LOCK_UN);
        ::close(fd);
    }
}

// The variant holds a pointer of this type only with Qt's SQLite driver, so the type name is
// checked before the cast. Callers must be ready for null.
sqlite3 *HandleOf(const QSqlDatabase &db)
{
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(v.constData());
    return nullptr;
}

} // namespace

// ---- SqlResult ----

int SqlResult::columnIndex(const QString &column) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (SameText(columns.at(i), column))
            return i;
    return -1;
}

QVariant SqlResult::value(int row, const QString &column) const
{
    return value(row, columnIndex(column));
}

// ---- Database ----

Database::Database(QObject *parent) : QObject(parent)
{
    m_connectionName = QStringLiteral("vrdb_%1").arg(g_connectionCounter.fetchAndAddRelaxed(1));
}

Database::~Database()
{
    // An exception that left a destructor would end the program, so a failing Close is logged
    // instead.
    try {
        Close();
    } catch (const std::exception &e) {
        LogError(Routine("Database.Close"), e);
    } catch (...) {
        LogError(Routine("Database.Close"), QStringLiteral("Unknown error"));
    }
}

bool Database::FolderContainsDatabase(const QString &folder)
{
    return QFileInfo::exists(WithSlash(folder) + DatabaseFileName);
}

QString Database::FilePath() const
{
    // The folder is set as the last step of a successful Open and cleared by Close, so the path is
    // empty after a failed opening as well.
    return m_folder.isEmpty() ? QString() : m_folder + DatabaseFileName;
}

bool Database::IsOpen() const
{
    return m_db.isValid() && m_db.isOpen();
}

QString Database::QuoteName(const QString &name)
{
    // SQL writes a quote inside a quoted name twice: a"b becomes "a""b".
    QString n = name;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

void Database::requireOpen(const char *what) const
{
    if (!IsOpen())
        throw EDatabaseError(QStringLiteral("Cannot %1: the database is not open").arg(QLatin1String(what)), DbErrorNotOpen);
}

void Database::Open(const QString &folder, const OpenOptions &options)
{
    // The previous database is closed before anything is checked, so a failed Open leaves none
    // open rather than the old one.
    Close();
    const QString dir = WithSlash(folder);
    QFileInfo dirInfo(dir);
    if (!dirInfo.exists() || !dirInfo.isDir())
        throw EDatabaseError(QStringLiteral("The database folder %1 does not exist").arg(QDir::toNativeSeparators(dir)), DbErrorGeneral);
    const QString path = dir + DatabaseFileName;
    const QFileInfo fileInfo(path);
    if (!fileInfo.exists() && !options.createIfMissing)
        throw EDatabaseError(QStringLiteral("The folder %1 holds no database").arg(QDir::toNativeSeparators(dir)), DbErrorGeneral);
    const FileLayer &files = FileLayer::Current();
    // SQLite falls back to reading when it may not write a file, and the trouble would show only
    // at the first change. Testing here reports it at the opening, and before a lock file is
    // created.
    if (!files.IsWritable(dir) || (fileInfo.exists() && !files.IsWritable(path)))
        throw EDatabaseError(QStringLiteral("The database in %1 cannot be opened: the folder or the file is read-only").arg(QDir::toNativeSeparators(dir)), DbErrorReadOnly);

    // The lock comes before the connection, so a database held exclusively elsewhere is not
    // touched. If connecting fails, the handler below closes the connection first, gives up the
    // lock and passes the error on.
    m_lockFd = AcquireFolderLock(dir, options.exclusive);
    try {
        openConnection(path);
    } catch (...) {
        closeConnection();
        ReleaseFolderLock(m_lockFd);
        m_lockFd = -1;
        throw;
    }
    m_folder = dir;
    m_exclusive = options.exclusive;
}

void Database::openConnection(const QString &path)
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    // Another connection's lock is waited for up to 5000 milliseconds before a statement fails as
    // busy.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open()) {
        const QSqlError e = m_db.lastError();
        throw EDatabaseError(QStringLiteral("Cannot open the database %1: %2").arg(QDir::toNativeSeparators(path), e.text()),
                             CodeForSqlite(e.nativeErrorCode().toInt()));
    }
    m_handle = HandleOf(m_db);
    registerSqliteExtensions();
    // Reading the schema tells a database from any other file.
    QSqlQuery q(m_db);
    // SQLite reads the file at the first statement that needs it, so the open above succeeds even
    // on a plain text file.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"))) {
        const QSqlError e = q.lastError();
        int code = CodeForSqlite(e.nativeErrorCode().toInt());
        if (code == DbErrorGeneral)
            code = DbErrorDamaged;   // "malformed schema" and the like
        throw EDatabaseError(QStringLiteral("Cannot open the database %1: %2").arg(QDir::toNativeSeparators(path), e.databaseText()), code);
    }
    // The finished query gives up its read lock; the change of journal mode below cannot go
    // through while a statement is still reading.
    q.finish();
    // Apart from the journal mode these settings belong to the connection, not to the file, so
    // they are given at each opening. A negative cache_size counts KiB, which makes -16000 about
    // 16 MB. One refused setting fails the whole opening.
    for (const char *pragma : {"PRAGMA journal_mode=DELETE", "PRAGMA synchronous=NORMAL", "PRAGMA foreign_keys=OFF", "PRAGMA cache_size=-16000",
                                "PRAGMA temp_store=MEMORY"}) {
        if (!q.exec(QLatin1String(pragma))) {
            const QSqlError e = q.lastError();
            throw EDatabaseError(QStringLiteral("Cannot open the database %1: %2").arg(QDir::toNativeSeparators(path), e.databaseText()),
                                 CodeForSqlite(e.nativeErrorCode().toInt()));
        }
        q.finish();
    }
}

void Database::registerSqliteExtensions()
{
    // Without a native handle, or when the registration fails, the database works on without
    // full-text tables: the schema code skips them and FilterToSql tells the parser not to use
    // them.
    m_hasFts5 = m_handle != nullptr && FullText::RegisterWithSqlite(m_handle);
}

void Database::closeConnection()
{
    // The cached queries hold statements on the connection, so they go before it is closed.
    // References handed out by PreparedQuery are dead from here on.
    qDeleteAll(m_prepared);
    m_prepared.clear();
    m_handle = nullptr;
    if (m_db.isValid()) {
        if (m_db.isOpen())
            m_db.close();
    }
    // Qt complains that a connection is still in use if it is removed while a QSqlDatabase refers
    // to it, so the member is emptied first.
    m_db = QSqlDatabase();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void Database::Close()
{
    // The loop runs over a copy, because a table may register or unregister while it is being
    // told. The tables hear of the closing while the connection still works.
    const QVector<Table *> tables = m_tables;
    for (Table *t : tables)
        t->databaseClosing();
    // An unfinished transaction is undone at any depth, with the files noted for it. RolledBack is
    // not emitted here, unlike in Rollback.
    if (IsOpen() && m_transactionDepth > 0) {
        QSqlQuery q(m_db);
        q.exec(QStringLiteral("ROLLBACK"));
        endFilesOfTransaction(true);
    }
    m_transactionDepth = 0;
    closeConnection();
    // The lock is given up after the connection, so a program waiting for exclusive use cannot get
    // in while this one still has the file open.
    ReleaseFolderLock(m_lockFd);
    m_lockFd = -1;
    m_folder.clear();
    m_exclusive = false;
}

// Some errors, a full disk among them, can make SQLite roll back the whole transaction by itself.
// Being in autocommit mode while the depth is above zero shows that this happened, and the state
// kept here is then brought in line as after Rollback. Without such an ending it changes nothing
// and answers false.
bool Database::endedByFailure()
{
    sqlite3 *h = NativeHandle();
    if (m_transactionDepth == 0 || !h || !sqlite3_get_autocommit(h))
        return false;
    m_transactionDepth = 0;
    endFilesOfTransaction(true);
    ++m_changeCounter;
    refreshOpenTables();
    Q_EMIT RolledBack();
    return true;
}

void Database::raiseError(int code, QString text, const QString &context)
{
    // The explanation is added only if the message lacks it: "database or disk is full" becomes
    // "database or disk is full (the disk is full)". The callers fetched SQLite's message before
    // this point, since refreshing the tables in endedByFailure may run statements that replace
    // it.
    const QString explained = ExplainCode(code);
    if (!explained.isEmpty() && !text.contains(explained, Qt::CaseInsensitive))
        text += QStringLiteral(" (") + explained + QLatin1Char(')');
    if (endedByFailure())
        text += QStringLiteral("; the transaction was rolled back");
    throw EDatabaseError(context + QStringLiteral(": ") + text, code);
}

void Database::RaiseQueryError(const QSqlQuery &query, const QString &context)
{
    const QSqlError e = query.lastError();
    // SQLite's own words are preferred; Qt's combined text serves when the driver gave none.
    raiseError(CodeForSqlite(e.nativeErrorCode().toInt()), e.databaseText().isEmpty() ? e.text() : e.databaseText(),
               context);
}

void Database::RaiseNativeError(int rc, const QString &context)
{
    sqlite3 *h = NativeHandle();
    // The handle remembers just its latest error, which may belong to another call. Its extended
    // code is taken only when its primary part agrees with rc, so the reported kind of error is
    // the one the caller saw.
    const int ext = h ? sqlite3_extended_errcode(h) : rc;
    raiseError(CodeForSqlite((ext & 0xFF) == (rc & 0xFF) ? ext : rc),
               h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc)), context);
}

sqlite3 *Database::NativeHandle() const
{
    return m_handle;
}

// Queries are cached by their exact SQL text and stay owned by the Database. Asking for the same
// text again resets the query, so two loops cannot read from it at the same time. The reference
// holds until the cache is emptied by closing, CreateOrRestructure or Optimize.
QSqlQuery &Database::PreparedQuery(const QString &sql)
{
    requireOpen("run a query");
    auto it = m_prepared.find(sql);
    if (it != m_prepared.end()) {
        (*it)->finish();
        return **it;
    }
    auto *q = new QSqlQuery(m_db);
    if (!q->prepare(sql)) {
        // RaiseQueryError throws, so the pointer frees the query on the way out; one that could
        // not be prepared does not enter the cache.
        std::unique_ptr<QSqlQuery> owner(q);
        RaiseQueryError(*owner, QStringLiteral("Cannot prepare a statement"));
    }
    m_prepared.insert(sql, q);
    return *q;
}

void Database::RegisterTable(Table *table)
{
    // A table registered twice would be told twice of a rollback or closing. The list does not own
    // its tables, so they must unregister before they are destroyed.
    if (!m_tables.contains(table))
        m_tables.append(table);
}

void Database::UnregisterTable(Table *table)
{
    m_tables.removeAll(table);
}

void Database::refreshOpenTables()
{
    const QVector<Table *> tables = m_tables;
    for (Table *t : tables)
        t->databaseRolledBack();
}

// ---- schema ----

void Database::RegisterTableDef(const TableDef &def)
{
    ValidateDef(def);
    rememberDef(def);
}

void Database::rememberDef(const TableDef &def)
{
    // A known definition is replaced in place, whatever the case of its name, which keeps the
    // order that Optimize and CheckIntegrity work through.
    for (TableDef &d : m_defs) {
        if (SameText(d.name, def.name)) {
            d = def;
            return;
        }
    }
    m_defs.append(def);
}

const TableDef *Database::TableDefinition(const QString &tableName) const
{
    // The pointer leads into m_defs. Registering a further definition may move the list and leave
    // the pointer invalid, so it should not be kept across that.
    for (const TableDef &d : m_defs)
        if (SameText(d.name, tableName))
            return &d;
    return nullptr;
}

bool Database::FullTextSuspended(const QString &tableName) const
{
    return !m_fullTextSuspended.isEmpty() && m_fullTextSuspended.contains(tableName, Qt::CaseInsensitive);
}

void Database::SetFullTextSuspended(const QString &tableName, bool suspended)
{
    m_fullTextSuspended.removeAll(tableName);
    if (suspended)
        m_fullTextSuspended << tableName;
}

bool Database::TableExists(const QString &tableName) const
{
    if (!IsOpen())
        return false;
    // sqlite_master keeps names as they were written, so the comparison has to ignore case as
    // SQLite does. A failing query counts as a missing table.
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"));
    q.addBindValue(tableName);
    return q.exec() && q.next();
}

QStringList Database::StoredColumns(const QString &tableName) const
{
    QStringList cols;
    if (!IsOpen())
        return cols;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    q.addBindValue(tableName);
    if (q.exec())
        while (q.next())
            cols << q.value(0).toString();
    return cols;
}

bool Database::HasStoredColumn(const QString &tableName, const QString &column) const
{
    if (!IsOpen())
        return false;
    // The native call answers from the schema in memory, without running a statement. With an
    // empty column name it gets null and tests for the table alone, and the slower path below
    // gives an empty name the same meaning.
    if (sqlite3 *h = m_handle) {
        const QByteArray table = tableName.toUtf8();
        const QByteArray name = column.toUtf8();
        if (sqlite3_table_column_metadata(h, nullptr, table.constData(), column.isEmpty() ? nullptr : name.constData(),
                                          nullptr, nullptr, nullptr, nullptr, nullptr) == SQLITE_OK)
            return true;
        // Another copy of the program may have changed the schema since it
        // was read: a statement reads it again before the answer is no.
    }
    const QStringList stored = StoredColumns(tableName);
    if (column.isEmpty())
        return !stored.isEmpty();
    for (const QString &s : stored)
        if (SameText(s, column))
            return true;
    return false;
}

namespace {
// "?,?,...": the placeholders of a list of Count bound values.
QString BindMarks(qsizetype Count)
{
    QString marks;
    for (qsizetype i = 0; i < Count; ++i)
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(",?");
    return marks;
}
} // namespace

// A snapshot of the stored schema, taken once for all definitions, so that a start with nothing to
// change costs a few reads instead of several queries for each table.
struct Database::StoredSchema {
    struct Object {
        QString type, name, tableName, sql;
        // False where SQLite keeps no text, as for the index it makes by itself behind a UNIQUE
        // constraint.
        bool hasSql = false;
    };
    struct Column {
        QString name, type;
        bool pk = false;
    };
    QVector<Object> objects;                  // in the order of sqlite_master
    // The stored tables whose CREATE text is the very text their definition
    // makes: SQLite reads the columns from that text, so they are as defined.
    QSet<QString> createdAsDefined;
    // The columns of the other stored tables of the definitions, by the
    // stored table name.
    QHash<QString, QVector<Column>> columns;

    // The stored table of this name, in any case; null when there is none.
    const Object *Table(const QString &name) const
    {
        for (const Object &o : objects)
            if (o.type == QLatin1String("table") && o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
        return nullptr;
    }
};

// Each differing table is changed in a transaction of its own. A cancellation or an error
// therefore undoes at most the table in work, while those before it stay restructured.
void Database::CreateOrRestructure(const QVector<TableDef> &defs, const DatabaseProgress &progress)
{
    requireOpen("create the tables");
    if (m_transactionDepth > 0)
        throw EDatabaseError(QStringLiteral("Tables cannot be restructured while a transaction is running"), DbErrorTransaction);
    // All definitions are checked before the first change, so a wrong one late in the list does
    // not leave half of the tables altered.
    for (const TableDef &def : defs)
        ValidateDef(def);
    // A table already stored as defined (the usual case at every start) is
    // left without a transaction of its own.
    const StoredSchema stored = readStoredSchema(defs);
    QVector<bool> asDefined(defs.size());
    for (int i = 0; i < defs.size(); ++i)
        asDefined[i] = storedAsDefined(defs.at(i), stored);
    // Progress is reported, for every table, only when one is restructured.
    const bool restructuring = asDefined.contains(false);
    for (int i = 0; i < defs.size(); ++i) {
        const TableDef &def = defs.at(i);
        // With four tables the third is announced at 2 * 100 / 4 = 50 percent. A false answer
        // cancels before this table's transaction begins.
        if (progress && restructuring && !progress(def.name, i * 100 / qMax(1, int(defs.size()))))
            throw EDatabaseError(QStringLiteral("Restructuring the database was cancelled"), DbErrorAborted);
        if (asDefined.at(i)) {
            rememberDef(def);
            NoteChange();
            continue;
        }
        QSqlQuery q(m_db);
        // IMMEDIATE takes the write lock now, so another writer is met before any work is done.
        // The statement bypasses StartTransaction, so the depth stays 0 and an error here does not
        // set off the refreshing of tables in endedByFailure.
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            RaiseQueryError(q, QStringLiteral("Cannot restructure the table %1").arg(def.name));
        try {
            restructureTable(def);
            if (!q.exec(QStringLiteral("COMMIT")))
                RaiseQueryError(q, QStringLiteral("Cannot restructure the table %1").arg(def.name));
        } catch (...) {
            // The result is ignored: SQLite may have rolled back already, and the first error is
            // the one to report.
            QSqlQuery r(m_db);
            r.exec(QStringLiteral("ROLLBACK"));
            throw;
        }
        // The definition takes effect only after the commit, so a failed change leaves the earlier
        // one in force.
        rememberDef(def);
        NoteChange();
    }
    // Statements prepared against the old structures are dropped.
    qDeleteAll(m_prepared);
    m_prepared.clear();
    if (progress && restructuring)
        progress(QString(), 100);
}

Database::StoredSchema Database::readStoredSchema(const QVector<TableDef> &defs)
{
    StoredSchema out;
    SqlStatement master = SqlStatement::TryPrepare(NativeHandle(), QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    // If the schema cannot be read the snapshot stays empty. All tables then count as differing,
    // and restructureTable, which asks again by itself, reports the error.
    if (master.IsValid()) {
        out.objects.reserve(128);
        while (master.TryStep() == SQLITE_ROW)
            out.objects.append({master.ColumnText(0), master.ColumnText(1), master.ColumnText(2), master.ColumnText(3),
                                !master.ColumnIsNull(3)});
    }
    // The columns of a defined table are read only when its CREATE text is
    // not the defined one (a table made by an earlier version, or by hand);
    // the columns of a full-text table are read by loading the table itself.
    QStringList toRead;
    for (const TableDef &def : defs) {
        const StoredSchema::Object *table = out.Table(def.name);
        if (!table)
            continue;
        // An equal text proves equal columns without reading them. It can differ in a table with
        // the right columns too, for instance after ALTER TABLE added one, and then the columns
        // decide.
        if (table->hasSql && table->name == def.name && table->sql == CreateTableSql(def, def.name))
            out.createdAsDefined.insert(table->name);
        else
            toRead << def.name;
    }
    if (toRead.isEmpty())
        return out;
    QSqlQuery c(m_db);
    // One query fetches the columns of all remaining tables. The order by cid matters, because
    // storedAsDefined compares them by position. Should the query fail, the column lists stay
    // empty and the tables count as differing.
    c.prepare(QStringLiteral("SELECT m.name, p.name, p.type, p.pk FROM sqlite_master AS m, pragma_table_info(m.name) AS p "
                             "WHERE m.type='table' AND m.name COLLATE NOCASE IN (%1) ORDER BY m.name, p.cid")
                  .arg(BindMarks(toRead.size())));
    for (const QString &name : toRead)
        c.addBindValue(name);
    if (c.exec())
        while (c.next())
            out.columns[c.value(0).toString()].append({c.value(1).toString(), c.value(2).toString(), c.value(3).toInt() != 0});
    return out;
}

bool Database::storedAsDefined(const TableDef &def, const StoredSchema &stored) const
{
    // The table: stored under this very name, with a counter, the columns
    // of the definition in order and of their types, the first the key.
    const StoredSchema::Object *table = stored.Table(def.name);
    // The counter has to be looked for in the text, since the column information does not show
    // whether a key is AUTOINCREMENT. A name that differs only in case also counts as a
    // difference.
    if (!table || table->sql.isEmpty() || table->name != def.name
        || !table->sql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
        return false;
    if (!stored.createdAsDefined.contains(table->name)) {
        const QVector<StoredSchema::Column> columns = stored.columns.value(table->name);
        if (columns.size() != def.fields.size())
            return false;
        for (int i = 0; i < columns.size(); ++i) {
            const FieldDef &f = def.fields.at(i);
            if (columns[i].name != f.name || columns[i].type.compare(DeclType(f.type), Qt::CaseInsensitive) != 0
                || columns[i].pk != (i == 0))
                return false;
        }
    }
    // The indexes: exactly those of the definition, each as it would be made.
    QHash<QString, QString> wanted;
    // Keys are in upper case because SQLite treats index names without regard to case. Each match
    // is struck off below, so an unknown or changed index ends the loop with false, and one left
    // over is missing from the database.
    for (const IndexDef &ix : def.indexes)
        wanted.insert(IndexSqlName(def, ix).toUpper(), CreateIndexSql(def, ix));
    for (const StoredSchema::Object &o : stored.objects) {
        // Indexes without a text cannot be dropped or compared, so they do not count as
        // differences.
        if (o.type != QLatin1String("index") || !o.hasSql || o.tableName.compare(def.name, Qt::CaseInsensitive) != 0)
            continue;
        const auto it = wanted.find(o.name.toUpper());
        if (it == wanted.end() || it.value() != o.sql)
            return false;
        wanted.erase(it);
    }
    if (!wanted.isEmpty())
        return false;
    if (!m_hasFts5)
        return true;
    // The full-text table and its triggers, as they would be made.
    const QStringList ftsNames = FullText::ObjectNames(def.name);
    QVector<const StoredSchema::Object *> present;
    for (const StoredSchema::Object &o : stored.objects)
        if (ftsNames.contains(o.name))
            present.append(&o);
    // The lists are compared element by element, so the order must be that of FullText::CreateSql:
    // the table first, then the triggers by name. Comparing UTF-8 bytes gives the same order as
    // ORDER BY name in restructureTable.
    std::sort(present.begin(), present.end(), [](const StoredSchema::Object *a, const StoredSchema::Object *b) {
        const bool aTable = a->type == QLatin1String("table"), bTable = b->type == QLatin1String("table");
        if (aTable != bTable)
            return aTable;
        return a->name.toUtf8() < b->name.toUtf8();
    });
    QStringList presentFts;
    for (const StoredSchema::Object *o : present)
        presentFts << o->sql;
    return presentFts == FullText::CreateSql(def);
}

// Must run inside the caller's transaction, because the steps leave the table unusable in between.
// It first brings the columns in line, then the indexes and last the full-text objects, which
// depend on the finished table. The first failing statement throws and leaves the undoing to the
// caller.
void Database::restructureTable(const TableDef &def)
{
    const QString context = QStringLiteral("Cannot restructure the table %1").arg(def.name);
    // Binds the values in order and returns the executed query, so the same helper serves
    // statements and reads.
    auto exec = [&](const QString &sql, const QVariantList &params = QVariantList()) {
        QSqlQuery q(m_db);
        if (!q.prepare(sql))
            RaiseQueryError(q, context);
        for (const QVariant &v : params)
            q.addBindValue(v);
        if (!q.exec())
            RaiseQueryError(q, context);
        return q;
    };

    // What is stored now.
    struct StoredCol {
        QString name, type;
        bool pk;
    };
    QVector<StoredCol> stored;
    QString storedSql, storedName;
    {
        QSqlQuery q = exec(QStringLiteral("SELECT sql, name FROM sqlite_master WHERE type='table' AND name=? COLLATE NOCASE"), {def.name});
        if (q.next()) {
            storedSql = q.value(0).toString();
            storedName = q.value(1).toString();
        }
    }
    if (!storedSql.isEmpty()) {
        QSqlQuery q = exec(QStringLiteral("SELECT name, type, pk FROM pragma_table_info(?)"), {def.name});
        while (q.next())
            stored.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt() != 0});
    }

    // Set once the table is new, widened or copied; the full-text index is then filled afresh even
    // if its own text still matches.
    bool rebuildFts = false;
    if (storedSql.isEmpty()) {
        exec(CreateTableSql(def, def.name));
        if (def.firstAutoInc > 1) {
            // The counter holds the last number given, so a firstAutoInc of 1000 is stored as 999
            // and the first row gets 1000. sqlite_sequence has no unique key, so a row already
            // there is deleted before the insert. The table itself exists because an AUTOINCREMENT
            // table was just created.
            exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name=?"), {def.name});
            exec(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES (?, ?)"), {def.name, qint64(def.firstAutoInc) - 1});
        }
        rebuildFts = true;
    } else {
        // Stored columns that are the leading columns of the definition, in
        // order and of the same type, only need the missing ones added.
        bool prefix = stored.size() <= def.fields.size() && storedSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive)
            && def.name == storedName;
        for (int i = 0; prefix && i < stored.size(); ++i) {
            const FieldDef &f = def.fields.at(i);
            if (stored[i].name != f.name || stored[i].type.compare(DeclType(f.type), Qt::CaseInsensitive) != 0
                || stored[i].pk != (i == 0))
                prefix = false;
        }
        if (prefix) {
            // The existing rows stay in place and read NULL in an added column. When the columns
            // match completely the loop does nothing, and only indexes or full-text objects remain
            // to be changed.
            for (int i = stored.size(); i < def.fields.size(); ++i) {
                const FieldDef &f = def.fields.at(i);
                exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(QuoteName(def.name), QuoteName(f.name), DeclType(f.type)));
                rebuildFts = true;
            }
        } else {
            // Rebuild by copying the rows of the columns both structures have.
            for (const QString &s : FullText::DropSql(def.name))
                if (m_hasFts5 || !s.startsWith(QLatin1String("DROP TABLE")))
                    exec(s);
            const QString newName = def.name + QStringLiteral("__restructure");
            // A table left under the working name would make the next statement fail.
            exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(QuoteName(newName)));
            exec(CreateTableSql(def, newName));   // also makes sure sqlite_sequence exists
            // Dropping the old table also deletes its counter, so the value is fetched beforehand.
            qint64 seq = 0;
            {
                QSqlQuery q = exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=? COLLATE NOCASE"), {def.name});
                if (q.next())
                    seq = q.value(0).toLongLong();
            }
            QStringList targets, sources;
            // Columns are paired by name without regard to case, so a reordered or retyped column
            // keeps its values. A stored column that the definition lacks is lost with the old
            // table, and a new field is NULL in the copied rows.
            for (const FieldDef &f : def.fields) {
                for (const StoredCol &c : stored) {
                    if (SameText(c.name, f.name)) {
                        targets << QuoteName(f.name);
                        // Text beyond the field's size is cut: with size 50, a text of 80
                        // characters keeps its first 50. Other values are copied untouched, since
                        // substr would turn a number into text.
                        if (f.type == FieldType::String && f.size > 0)
                            sources << QStringLiteral("CASE WHEN typeof(%1)='text' THEN substr(%1, 1, %2) ELSE %1 END").arg(QuoteName(c.name)).arg(f.size);
                        else
                            sources << QuoteName(c.name);
                        break;
                    }
                }
            }
            if (!targets.isEmpty())
                exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                         .arg(QuoteName(newName), targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")), QuoteName(def.name)));
            // The name must be free before the copy can take it. The old indexes and triggers
            // disappear with the table and are made again further down.
            exec(QStringLiteral("DROP TABLE %1").arg(QuoteName(def.name)));
            exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QuoteName(newName), QuoteName(def.name)));
            {
                QSqlQuery q = exec(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=?"), {def.name});
                const bool has = q.next();
                const qint64 now = has ? q.value(0).toLongLong() : 0;
                // The highest of the three wins, so that numbers of deleted rows are not given out
                // again. With copied rows up to 40, an old counter of 55 and a firstAutoInc of 1,
                // 55 is kept and the next row gets 56. The counter row is missing when no rows
                // were copied, hence the insert below.
                const qint64 keep = qMax(qMax(now, seq), qint64(def.firstAutoInc) - 1);
                if (has)
                    exec(QStringLiteral("UPDATE sqlite_sequence SET seq=? WHERE name=?"), {keep, def.name});
                else if (keep > 0)
                    exec(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES (?, ?)"), {def.name, keep});
            }
            rebuildFts = true;
        }
    }

    // Indexes: drop what differs, create what is missing.
    QHash<QString, QString> wanted;
    for (const IndexDef &ix : def.indexes)
        wanted.insert(IndexSqlName(def, ix).toUpper(), CreateIndexSql(def, ix));
    {
        // The names are gathered first and the query is finished before any DROP INDEX, which
        // SQLite refuses while a statement is still reading.
        QVector<QPair<QString, QString>> present;
        QSqlQuery q = exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=? COLLATE NOCASE AND sql IS NOT NULL"), {def.name});
        while (q.next())
            present.append({q.value(0).toString(), q.value(1).toString()});
        q.finish();
        for (const auto &p : present) {
            const auto it = wanted.find(p.first.toUpper());
            // An index with the very same text is kept and struck off, so the loop further down
            // creates only what remains. Anything else on the table is dropped, including an index
            // the definitions do not know.
            if (it != wanted.end() && it.value() == p.second) {
                wanted.erase(it);
                continue;
            }
            exec(QStringLiteral("DROP INDEX %1").arg(QuoteName(p.first)));
        }
    }
    for (const IndexDef &ix : def.indexes) {
        const auto it = wanted.find(IndexSqlName(def, ix).toUpper());
        if (it != wanted.end())
            exec(it.value());
    }

    // The full-text index and its triggers.
    if (!m_hasFts5)
        return;
    const QStringList ftsSql = FullText::CreateSql(def);
    QStringList presentFts;
    // Current definitions have no insert trigger, so finding one marks the older layout handled
    // below. It is kept out of presentFts, leaving a list that can be compared with the current
    // statements.
    const QString insertTriggerName = FullText::FtsTableName(def.name) + QStringLiteral("_ai");
    bool insertTrigger = false;
    {
        QVariantList names;
        for (const QString &name : FullText::ObjectNames(def.name))
            names << name;
        // The statement has four marks, so FullText::ObjectNames must give exactly four names; any
        // other number makes the query fail. The order puts the table first, which the test of the
        // first element below relies on.
        QSqlQuery q = exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE name IN (?, ?, ?, ?) ORDER BY CASE type WHEN 'table' THEN 0 ELSE 1 END, name"),
                           names);
        while (q.next()) {
            if (q.value(0).toString() == insertTriggerName)
                insertTrigger = true;
            else
                presentFts << q.value(1).toString();
        }
    }
    if (!rebuildFts && presentFts == ftsSql)
        return;
    if (!rebuildFts && insertTrigger && !ftsSql.isEmpty() && presentFts.value(0) == ftsSql.first()) {
        // A database of an older build kept the index in step with triggers
        // for every write, an insert trigger among them: its rows are right,
        // only the triggers change.
        for (const QString &s : FullText::DropSql(def.name))
            if (s.startsWith(QLatin1String("DROP TRIGGER")))
                exec(s);
        // Counting starts at 1 because the first statement creates the full-text table, which
        // stays with its contents.
        for (int i = 1; i < ftsSql.size(); ++i)
            exec(ftsSql.at(i));
        return;
    }
    for (const QString &s : FullText::DropSql(def.name))
        exec(s);
    // A definition without text fields to index yields no statements, so the loop above has merely
    // removed what was there. Otherwise the new index starts empty and the rebuild fills it from
    // the table's rows.
    for (const QString &s : ftsSql)
        exec(s);
    if (!ftsSql.isEmpty())
        exec(FullText::RebuildSql(def));
}

// ---- transactions ----

void Database::StartTransaction()
{
    requireOpen("start a transaction");
    // Only the outermost call begins a real transaction; nested ones just raise the depth. The
    // write lock is taken at the beginning, so a busy database is reported here and not midway. If
    // that fails the depth stays 0.
    if (m_transactionDepth == 0) {
        QSqlQuery q(m_db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            RaiseQueryError(q, QStringLiteral("Cannot start a transaction"));
    }
    ++m_transactionDepth;
}

void Database::Commit()
{
    requireOpen("commit");
    if (m_transactionDepth <= 0)
        throw EDatabaseError(QStringLiteral("Cannot commit: no transaction is running"), DbErrorTransaction);
    // An inner Commit writes nothing. At depth 2 it only lowers the depth to 1, and a later
    // Rollback still undoes the inner work.
    if (m_transactionDepth > 1) {
        --m_transactionDepth;
        return;
    }
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        // The error is read before the ROLLBACK runs. After a failed commit nothing stays open for
        // a retry: the depth is 0, the noted files are removed and the tables are refreshed before
        // the exception leaves.
        const QSqlError e = q.lastError();
        QSqlQuery r(m_db);
        r.exec(QStringLiteral("ROLLBACK"));
        m_transactionDepth = 0;
        endFilesOfTransaction(true);
        ++m_changeCounter;
        refreshOpenTables();
        Q_EMIT RolledBack();
        QString text = e.databaseText();
        const int code = CodeForSqlite(e.nativeErrorCode().toInt());
        if (!ExplainCode(code).isEmpty())
            text += QStringLiteral(" (") + ExplainCode(code) + QLatin1Char(')');
        throw EDatabaseError(QStringLiteral("Cannot commit the transaction, its changes were rolled back: ") + text, code);
    }
    m_transactionDepth = 0;
    endFilesOfTransaction(false);
}

void Database::Rollback()
{
    // A rollback ends the transaction at any depth: from depth 3 it goes straight to 0. An outer
    // Rollback then does nothing, while an outer Commit throws because no transaction is left.
    // Returning quietly lets error handlers call it even after a failure has already ended the
    // transaction.
    if (m_transactionDepth <= 0 || !IsOpen())
        return;
    m_transactionDepth = 0;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
    endFilesOfTransaction(true);
    ++m_changeCounter;
    refreshOpenTables();
    Q_EMIT RolledBack();
}

void Database::RemoveFileOnRollback(const QString &path)
{
    // Outside a transaction the path is not noted and the file stays, since there is nothing that
    // could be rolled back.
    if (m_transactionDepth > 0 && !path.isEmpty())
        m_filesOfTransaction << path;
}

void Database::endFilesOfTransaction(bool rolledBack)
{
    // The list is emptied before the files are removed, so the next transaction starts without
    // them. After a commit the files are simply kept.
    const QStringList files = std::exchange(m_filesOfTransaction, QStringList());
    if (rolledBack)
        for (const QString &f : files)
            QFile::remove(f);
}

// ---- SQL ----

int Database::ExecSql(const QString &sql, const QVariantList &params)
{
    requireOpen("run a statement");
    QSqlQuery q(m_db);
    if (!q.prepare(sql))
        RaiseQueryError(q, QStringLiteral("Invalid statement"));
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec())
        RaiseQueryError(q, QStringLiteral("The statement failed"));
    ++m_changeCounter;
    // The driver answers -1 when it has no count, which is returned as 0 rows.
    const int n = q.numRowsAffected();
    return n < 0 ? 0 : n;
}

SqlResult Database::Select(const QString &sql, const QVariantList &params)
{
    requireOpen("run a query");
    QSqlQuery q(m_db);
    // Rows are copied into the result as they come, so Qt need not keep a second copy for moving
    // backwards. The query is gone when the function returns, and callers can change the tables
    // while they walk through the rows.
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        RaiseQueryError(q, QStringLiteral("Invalid query"));
    for (const QVariant &v : params)
        q.addBindValue(v);
    if (!q.exec())
        RaiseQueryError(q, QStringLiteral("The query failed"));
    SqlResult r;
    // The column names come from the statement itself, so they are filled in even when no row
    // matches.
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.columns << rec.fieldName(i);
    while (q.next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << q.value(i);
        r.rows.append(row);
    }
    // next() answers false at the end and on an error alike. Without this test a read that broke
    // off would pass for a complete, shorter result.
    if (q.lastError().isValid())
        RaiseQueryError(q, QStringLiteral("The query failed"));
    return r;
}

QVariant Database::SelectValue(const QString &sql, const QVariantList &params, const QVariant &def)
{
    const SqlResult r = Select(sql, params);
    // The default stands in for a missing row only; a NULL in the first row is returned as a null
    // value.
    return r.rowCount() > 0 && !r.rows.first().isEmpty() ? r.rows.first().first() : def;
}

QString Database::FilterToSql(const QString &tableName, const QString &filterText, QVariantList &params) const
{
    const TableDef *def = TableDefinition(tableName);
    if (!def)
        throw EDatabaseError(QStringLiteral("The database has no table %1").arg(tableName), DbErrorNoTable);
    FilterParser::Options o;
    o.useFts5 = m_hasFts5;
    const FilterParser::Result r = FilterParser::Parse(*def, filterText, o);
    // The filter's values are appended to those already in the list, so its SQL must stand behind
    // the parts that use the earlier ones.
    params << r.params;
    return r.sql;
}

qint64 Database::LastAutoIncValue(const QString &tableName) const
{
    if (!IsOpen())
        return 0;
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=? COLLATE NOCASE"));
    q.addBindValue(tableName);
    // This is the last number given out, even if its row has since been deleted. A closed
    // database, a failing query and a table without a counter row all give 0.
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    return 0;
}

// ---- maintenance ----

QStringList Database::CheckIntegrity()
{
    requireOpen("check the database");
    QStringList problems;
    QSqlQuery q(m_db);
    // SQLite stops after 100 problems. A check that cannot run adds its error to the list instead
    // of throwing, so an empty list means that the check ran through and found nothing.
    if (!q.exec(QStringLiteral("PRAGMA integrity_check(100)"))) {
        problems << q.lastError().databaseText();
        return problems;
    }
    while (q.next()) {
        const QString line = q.value(0).toString();
        if (line != QLatin1String("ok"))
            problems << line;
    }
    if (q.lastError().isValid())
        problems << q.lastError().databaseText();
    q.finish();
    // The full-text indexes are examined only when the database itself has no problems.
    if (!problems.isEmpty() || !m_hasFts5)
        return problems;
    for (const TableDef &def : m_defs) {
        if (def.textIndex.fields.isEmpty())
            continue;
        const QString fts = QuoteName(FullText::FtsTableName(def.name));
        QSqlQuery c(m_db);
        // FTS5 takes commands as inserts into a column named like the table. The rank of 1 makes
        // it compare the index with the rows of the table it was built from, besides checking its
        // own structure.
        if (!c.exec(QStringLiteral("INSERT INTO %1(%1, rank) VALUES('integrity-check', 1)").arg(fts)))
            problems << QStringLiteral("The full-text index of %1 is damaged: %2").arg(def.name, c.lastError().databaseText());
    }
    return problems;
}

void Database::Flush()
{
    // Outside a transaction every write is already on disk (synchronous journal).
}

void Database::OptimizeTable(const QString &tableName, const DatabaseProgress &progress)
{
    requireOpen("optimise the database");
    const TableDef *def = TableDefinition(tableName);
    // A table without a definition can be optimised under the given name, but its full-text step
    // is left out.
    const QString name = def ? def->name : tableName;
    if (progress && !progress(name, 0))
        throw EDatabaseError(QStringLiteral("Optimising the database was cancelled"), DbErrorAborted);
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("REINDEX %1").arg(QuoteName(name))))
        RaiseQueryError(q, QStringLiteral("Cannot optimise the table %1").arg(name));
    // A cancellation takes effect between the steps, and the work finished before it is kept. The
    // answer to the last report, at 100, is ignored.
    if (progress && !progress(name, 40))
        throw EDatabaseError(QStringLiteral("Optimising the database was cancelled"), DbErrorAborted);
    if (!q.exec(QStringLiteral("ANALYZE %1").arg(QuoteName(name))))
        RaiseQueryError(q, QStringLiteral("Cannot optimise the table %1").arg(name));
    if (def && !def->textIndex.fields.isEmpty() && m_hasFts5) {
        if (progress && !progress(name, 70))
            throw EDatabaseError(QStringLiteral("Optimising the database was cancelled"), DbErrorAborted);
        const QString fts = QuoteName(FullText::FtsTableName(name));
        // Merges the pieces in which FTS5 stores its index into one, which makes searching
        // quicker.
        if (!q.exec(QStringLiteral("INSERT INTO %1(%1) VALUES('optimize')").arg(fts)))
            RaiseQueryError(q, QStringLiteral("Cannot optimise the full-text index of %1").arg(name));
    }
    if (progress)
        progress(name, 100);
}

void Database::Optimize(const DatabaseProgress &progress)
{
    requireOpen("optimise the database");
    // VACUUM cannot run inside a transaction, so this is refused before the long work on the
    // tables begins.
    if (m_transactionDepth > 0)
        throw EDatabaseError(QStringLiteral("The database cannot be optimised while a transaction is running"), DbErrorTransaction);
    const int n = m_defs.size();
    for (int i = 0; i < n; ++i) {
        const QString name = m_defs.at(i).name;
        // The tables share the first 80 percent. With four tables, the second one at 40 reports
        // (100 + 40) * 80 / 400 = 28.
        OptimizeTable(name, progress ? DatabaseProgress([&](const QString &step, int pct) {
            return progress(step, (i * 100 + pct) * 80 / (100 * qMax(1, n)));
        })
                                     : DatabaseProgress());
    }
    // VACUUM, interruptible through the progress handler.
    qDeleteAll(m_prepared);
    // VACUUM fails while another statement is in progress, and a cached query may still stand on a
    // row.
    m_prepared.clear();
    sqlite3 *h = m_handle;
    struct Ctx {
        const DatabaseProgress *progress;
        int calls = 0;
    } ctx{&progress};
    if (h && progress) {
        // SQLite calls this about every 20000 steps of its virtual machine. A result other than 0
        // interrupts VACUUM, which then fails with the code that is turned into the cancelled
        // message below.
        sqlite3_progress_handler(h, 20000, [](void *p) -> int {
            auto *c = static_cast<Ctx *>(p);
            ++c->calls;
            // The length of a VACUUM is not known, so the display creeps up by one for 50 calls:
            // 500 calls show 90. It stops at 99 until the work is done.
            const int pct = qMin(99, 80 + c->calls / 50);
            return (*c->progress)(QStringLiteral("Compacting"), pct) ? 0 : 1;
        }, &ctx);
    }
    QSqlQuery q(m_db);
    // The result is kept so that the handler is removed on success and failure alike. It points to
    // the local ctx and must not outlive this function.
    const bool ok = q.exec(QStringLiteral("VACUUM"));
    if (h)
        sqlite3_progress_handler(h, 0, nullptr, nullptr);
    if (!ok) {
        if (CodeForSqlite(q.lastError().nativeErrorCode().toInt()) == DbErrorAborted)
            throw EDatabaseError(QStringLiteral("Optimising the database was cancelled"), DbErrorAborted);
        RaiseQueryError(q, QStringLiteral("Cannot compact the database"));
    }
    if (progress)
        progress(QStringLiteral("Compacting"), 100);
}
