// Rebuilding a damaged database from what can still be read of it.
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/FullTextIndex.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

QString UniqueBackupName(const QString &dir)
{
    QString name = dir + QStringLiteral("vdr_data.DBK");
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = dir + QStringLiteral("vdr_data%1.DBK").arg(i);
    return name;
}

} // namespace

int Database::Repair(const QVector<TableDef> &defs, const DatabaseProgress &progress)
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
        lost = RepairFolder(folder, use, progress);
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

int Database::RepairFolder(const QString &folder, const QVector<TableDef> &defs, const DatabaseProgress &progress)
{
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
    int lost = 0;
    try {
        Database out;
        out.openConnection(target);
        out.CreateOrRestructure(defs);

        const bool haveSource = QFileInfo::exists(source);
        SourceDb in(source);
        bool anyReadable = false;
        for (int t = 0; haveSource && t < defs.size(); ++t) {
            const TableDef &def = defs.at(t);
            if (progress && !progress(def.name, t * 100 / defs.size()))
                throw EDatabaseError(QStringLiteral("Repairing the database was cancelled"), DbErrorAborted);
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
        if (haveSource && !anyReadable)
            lost = -1;
        out.Close();
    } catch (...) {
        QFile::remove(target);
        QFile::remove(target + QStringLiteral("-journal"));
        throw;
    }

    // Keep the damaged file beside the new one.
    if (QFileInfo::exists(source)) {
        const QString backup = UniqueBackupName(dir);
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
