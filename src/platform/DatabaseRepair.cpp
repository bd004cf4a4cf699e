// Rebuilding a damaged database from what can still be read of it.
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/FullTextIndex.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <fcntl.h>
#include <set>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

class SourceDb {
public:
    explicit SourceDb(const QString &path)
    {
        const QByteArray p = QFile::encodeName(path);
        if (sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
            if (sqlite3_open_v2(p.constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
                sqlite3_close(m_db);
                m_db = nullptr;
                return;
            }
        }
        FullText::RegisterWithSqlite(m_db);
        // Ignore schema entries that cannot be parsed; nothing is ever written here.
        sqlite3_exec(m_db, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
    }
    ~SourceDb() { sqlite3_close(m_db); }
    sqlite3 *db() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

class Stmt {
public:
    Stmt(sqlite3 *db, const QString &sql)
    {
        if (db)
            m_rc = sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &m_stmt, nullptr);
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    bool ok() const { return m_stmt != nullptr && m_rc == SQLITE_OK; }
    sqlite3_stmt *get() const { return m_stmt; }

private:
    sqlite3_stmt *m_stmt = nullptr;
    int m_rc = SQLITE_ERROR;
};

QVariant ColumnValue(sqlite3_stmt *s, int i)
{
    switch (sqlite3_column_type(s, i)) {
    case SQLITE_INTEGER:
        return qint64(sqlite3_column_int64(s, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(s, i);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(s, i);
        return QByteArray(static_cast<const char *>(p), sqlite3_column_bytes(s, i));
    }
    default:
        return QVariant();
    }
}

bool ValidUtf8(sqlite3_stmt *s, int i)
{
    const auto *p = sqlite3_column_text(s, i);
    const int n = sqlite3_column_bytes(s, i);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArrayView(reinterpret_cast<const char *>(p), n));
    return !decoder.hasError() && !text.contains(QChar(0));
}

// Every key that can be found: a scan of the table that jumps past
// unreadable parts, and the keys held by the table's indexes.
std::set<qint64> CollectKeys(sqlite3 *db, const QString &table)
{
    std::set<qint64> keys;
    const QString quoted = Database::QuoteName(table);
    qint64 last = 0;
    int failures = 0;
    for (;;) {
        Stmt scan(db, QStringLiteral("SELECT \"Index\" FROM %1 WHERE \"Index\" > ? ORDER BY \"Index\"").arg(quoted));
        if (!scan.ok())
            break;
        sqlite3_bind_int64(scan.get(), 1, last);
        int rc;
        while ((rc = sqlite3_step(scan.get())) == SQLITE_ROW) {
            last = sqlite3_column_int64(scan.get(), 0);
            keys.insert(last);
        }
        if (rc == SQLITE_DONE || ++failures > 1000)
            break;
        // Probe further and further ahead for a readable key.
        bool found = false, end = false;
        for (qint64 step = 1; step > 0 && step < (qint64(1) << 40) && !found && !end; step *= 2) {
            Stmt probe(db, QStringLiteral("SELECT \"Index\" FROM %1 WHERE \"Index\" >= ? ORDER BY \"Index\" LIMIT 1").arg(quoted));
            if (!probe.ok())
                break;
            sqlite3_bind_int64(probe.get(), 1, last + step);
            const int prc = sqlite3_step(probe.get());
            if (prc == SQLITE_ROW) {
                last = sqlite3_column_int64(probe.get(), 0) - 1;
                found = true;
            } else if (prc == SQLITE_DONE) {
                end = true;
            }
        }
        if (!found)
            break;
    }
    QStringList indexes;
    {
        Stmt list(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? COLLATE NOCASE"));
        if (list.ok()) {
            const QByteArray t = table.toUtf8();
            sqlite3_bind_text(list.get(), 1, t.constData(), t.size(), SQLITE_TRANSIENT);
            while (sqlite3_step(list.get()) == SQLITE_ROW)
                indexes << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(list.get(), 0)));
        }
    }
    for (const QString &ix : indexes) {
        Stmt s(db, QStringLiteral("SELECT \"Index\" FROM %1 INDEXED BY %2").arg(quoted, Database::QuoteName(ix)));
        if (!s.ok())
            continue;
        while (sqlite3_step(s.get()) == SQLITE_ROW)
            keys.insert(sqlite3_column_int64(s.get(), 0));
    }
    return keys;
}

// Whether the file opens as a database whose schema can be read.
bool SchemaReadable(const QString &path)
{
    SourceDb db(path);
    if (!db.db())
        return false;
    Stmt s(db.db(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'"));
    return s.ok() && sqlite3_step(s.get()) == SQLITE_ROW && sqlite3_column_int64(s.get(), 0) > 0;
}

void PutBigEndian(QByteArray &bytes, int at, quint32 value)
{
    for (int i = 3; i >= 0; --i) {
        bytes[at + i] = char(value & 0xFF);
        value >>= 8;
    }
}

// The 100 bytes at the start of a database file, as SQLite writes them for
// a file of Pages pages of PageSize bytes in UTF-8 without free pages.
QByteArray FileHeader(int pageSize, quint32 pages)
{
    QByteArray h(100, '\0');
    h.replace(0, 16, QByteArray("SQLite format 3\0", 16));
    const int stored = pageSize == 65536 ? 1 : pageSize;
    h[16] = char((stored >> 8) & 0xFF);
    h[17] = char(stored & 0xFF);
    h[18] = 1;    // rollback journal, for writing and reading
    h[19] = 1;
    h[21] = 64;   // payload fractions, fixed
    h[22] = 32;
    h[23] = 32;
    PutBigEndian(h, 24, 1);       // change counter
    PutBigEndian(h, 28, pages);   // size in pages, valid with the counter at 92
    PutBigEndian(h, 40, 1);       // schema cookie
    PutBigEndian(h, 44, 4);       // schema format
    PutBigEndian(h, 56, 1);       // UTF-8
    PutBigEndian(h, 92, 1);
    PutBigEndian(h, 96, quint32(SQLITE_VERSION_NUMBER));
    return h;
}

// A file whose header is damaged while its pages are intact: a copy with a
// header rebuilt for each page size the file may have, until one gives a
// readable schema. Returns the copy's path, or empty when none does (the
// copy is then removed).
QString CopyWithRebuiltHeader(const QString &source, const QString &copy)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly) || in.size() < 512)
        return QString();
    const QByteArray start = in.read(100);
    const qint64 size = in.size();
    in.close();

    QVector<int> sizes;
    // The page size the damaged header names, when it is one.
    const int named = (uchar(start.at(16)) << 8) | uchar(start.at(17));
    if (named == 1)
        sizes << 65536;
    else if (named >= 512 && named <= 32768 && (named & (named - 1)) == 0)
        sizes << named;
    for (int p : {4096, 1024, 2048, 8192, 16384, 32768, 65536, 512})
        if (!sizes.contains(p))
            sizes << p;

    QFile::remove(copy);
    if (!QFile::copy(source, copy))
        return QString();
    QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    for (int pageSize : sizes) {
        if (size % pageSize != 0)
            continue;
        {
            QFile out(copy);
            if (!out.open(QIODevice::ReadWrite))
                break;
            out.write(FileHeader(pageSize, quint32(size / pageSize)));
        }
        if (SchemaReadable(copy))
            return copy;
    }
    QFile::remove(copy);
    return QString();
}

QString UniqueBackupName(const QString &dir)
{
    QString name = dir + QStringLiteral("vdr_data.DBK");
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = dir + QStringLiteral("vdr_data%1.DBK").arg(i);
    return name;
}

} // namespace

qint64 RepairReport::lost() const
{
    qint64 n = 0;
    for (const TableCount &t : tables)
        n += qMax<qint64>(0, t.found - t.recovered);
    return n;
}

int Database::Repair(const QVector<TableDef> &defs, const DatabaseProgress &progress, RepairReport *report)
{
    if (m_folder.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot repair: the database is not open"), DbErrorNotOpen);
    const QVector<TableDef> use = defs.isEmpty() ? m_defs : defs;
    const QString folder = m_folder;
    OpenOptions options;
    options.exclusive = m_exclusive;
    Close();
    int lost = 0;
    try {
        lost = RepairFolder(folder, use, progress, report);
    } catch (...) {
        // Leave the database as open as it was, when it still opens.
        try {
            Open(folder, options);
            for (const TableDef &def : use)
                RegisterTableDef(def);
        } catch (...) {
        }
        throw;
    }
    Open(folder, options);
    for (const TableDef &def : use)
        RegisterTableDef(def);
    return lost;
}

int Database::RepairFolder(const QString &folder, const QVector<TableDef> &defs, const DatabaseProgress &progress,
                           RepairReport *report)
{
    RepairReport own;
    RepairReport &result = report ? *report : own;
    result = RepairReport();
    if (defs.isEmpty())
        throw EDatabaseError(QStringLiteral("Cannot repair the database: no table definitions were given"), DbErrorGeneral);
    QString dir = QDir::fromNativeSeparators(folder);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    const QString source = dir + DatabaseFileName;
    const QString target = dir + QStringLiteral("vdr_data.repair.db");

    // Exclusive use while the files are exchanged.
    Database lockHolder;
    {
        // Only the lock is wanted: take it without opening the (damaged) file.
        if (!QFileInfo(dir).isDir())
            throw EDatabaseError(QStringLiteral("The database folder %1 does not exist").arg(QDir::toNativeSeparators(dir)), DbErrorGeneral);
        const QByteArray lockPath = QFile::encodeName(dir + LockFileName);
        int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0664);
        if (fd < 0)
            throw EDatabaseError(QStringLiteral("Cannot repair the database in %1: the folder cannot be written").arg(QDir::toNativeSeparators(dir)), DbErrorReadOnly);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            throw EDatabaseError(QStringLiteral("Cannot repair the database in %1: it is in use by another program").arg(QDir::toNativeSeparators(dir)), DbErrorLocked);
        }
        lockHolder.m_lockFd = fd;   // released when lockHolder goes
    }

    QFile::remove(target);
    QFile::remove(target + QStringLiteral("-journal"));
    const QString salvage = dir + QStringLiteral("vdr_data.salvage.db");
    const auto removeSalvage = qScopeGuard([&] {
        QFile::remove(salvage);
        QFile::remove(salvage + QStringLiteral("-journal"));
    });
    int lost = 0;
    try {
        Database out;
        out.openConnection(target);
        out.CreateOrRestructure(defs);

        const bool haveSource = QFileInfo::exists(source);
        // A damaged header hides every page behind it: read a copy with a
        // rebuilt header instead.
        QString readFrom = source;
        if (haveSource && !SchemaReadable(source)) {
            const QString copy = CopyWithRebuiltHeader(source, salvage);
            if (!copy.isEmpty()) {
                readFrom = copy;
                result.headerRebuilt = true;
            }
        }
        SourceDb in(readFrom);
        bool anyReadable = false;
        for (int t = 0; haveSource && t < defs.size(); ++t) {
            const TableDef &def = defs.at(t);
            if (progress && !progress(def.name, t * 100 / defs.size()))
                throw EDatabaseError(QStringLiteral("Repairing the database was cancelled"), DbErrorAborted);
            result.tables.append(RepairReport::TableCount{def.name, 0, 0});
            RepairReport::TableCount &counts = result.tables.last();
            // The columns the damaged table still has.
            QStringList cols;
            {
                Stmt info(in.db(), QStringLiteral("SELECT name FROM pragma_table_info(?)"));
                if (!info.ok())
                    continue;
                const QByteArray n = def.name.toUtf8();
                sqlite3_bind_text(info.get(), 1, n.constData(), n.size(), SQLITE_TRANSIENT);
                QStringList stored;
                while (sqlite3_step(info.get()) == SQLITE_ROW)
                    stored << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 0)));
                for (const FieldDef &f : def.fields)
                    for (const QString &s : stored)
                        if (SameText(s, f.name)) {
                            cols << f.name;
                            break;
                        }
            }
            if (!cols.contains(QStringLiteral("Index")))
                continue;
            anyReadable = true;
            QStringList quoted, marks;
            for (const QString &c : cols) {
                quoted << QuoteName(c);
                marks << QStringLiteral("?");
            }
            const std::set<qint64> keys = CollectKeys(in.db(), def.name);
            counts.found = qint64(keys.size());
            Stmt read(in.db(), QStringLiteral("SELECT %1 FROM %2 WHERE \"Index\" = ?").arg(quoted.join(QStringLiteral(", ")), QuoteName(def.name)));
            out.StartTransaction();
            QSqlQuery &ins = out.PreparedQuery(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                   .arg(QuoteName(def.name), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            qint64 maxKey = 0;
            for (qint64 key : keys) {
                if (!read.ok()) {
                    ++lost;
                    continue;
                }
                sqlite3_reset(read.get());
                sqlite3_bind_int64(read.get(), 1, key);
                if (sqlite3_step(read.get()) != SQLITE_ROW) {
                    ++lost;
                    continue;
                }
                // The program stores only valid UTF-8: text that is not is
                // a damaged page read as data, and the record is left out.
                bool whole = true;
                for (int c = 0; c < cols.size() && whole; ++c)
                    if (sqlite3_column_type(read.get(), c) == SQLITE_TEXT && !ValidUtf8(read.get(), c))
                        whole = false;
                if (!whole) {
                    ++lost;
                    continue;
                }
                for (int c = 0; c < cols.size(); ++c)
                    ins.bindValue(c, ColumnValue(read.get(), c));
                if (!ins.exec())
                    out.RaiseQueryError(ins, QStringLiteral("Cannot repair the table %1").arg(def.name));
                ++counts.recovered;
                maxKey = qMax(maxKey, key);
            }
            // Keep the auto-increment counter of the damaged table where it can be read.
            qint64 seq = maxKey;
            {
                Stmt s(in.db(), QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=? COLLATE NOCASE"));
                if (s.ok()) {
                    const QByteArray n = def.name.toUtf8();
                    sqlite3_bind_text(s.get(), 1, n.constData(), n.size(), SQLITE_TRANSIENT);
                    if (sqlite3_step(s.get()) == SQLITE_ROW)
                        seq = qMax(seq, qint64(sqlite3_column_int64(s.get(), 0)));
                }
            }
            seq = qMax(seq, qint64(def.firstAutoInc) - 1);
            out.ExecSql(QStringLiteral("DELETE FROM sqlite_sequence WHERE name=?"), {def.name});
            if (seq > 0)
                out.ExecSql(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES (?, ?)"), {def.name, seq});
            out.Commit();
        }
        if (haveSource && !anyReadable) {
            lost = -1;
            result.unreadable = true;
        }
        out.Close();
    } catch (...) {
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        throw;
    }

    // Keep the damaged file beside the new one.
    if (QFileInfo::exists(source)) {
        const QString backup = UniqueBackupName(dir);
        result.keptCopy = backup;
        if (!QFile::rename(source, backup)) {
            QFile::remove(target);
            throw EDatabaseError(QStringLiteral("Cannot repair the database: %1 cannot be renamed").arg(QDir::toNativeSeparators(source)), DbErrorReadOnly);
        }
        const QString journal = source + QStringLiteral("-journal");
        if (QFileInfo::exists(journal))
            QFile::rename(journal, backup + QStringLiteral("-journal"));
    }
    if (!QFile::rename(target, source))
        throw EDatabaseError(QStringLiteral("Cannot repair the database: %1 cannot be written").arg(QDir::toNativeSeparators(source)), DbErrorReadOnly);
    if (progress)
        progress(QString(), 100);
    return lost;
}
