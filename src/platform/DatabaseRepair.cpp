// Rebuilding a damaged database from what can still be read of it.
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/FullTextIndex.h"
#include "platform/SqlStatement.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <fcntl.h>
#include <map>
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

// Whether a column holds text that is not valid UTF-8 (or holds a NUL): a
// damaged page read as data. Asked of the stored type, before any read of
// the value converts it.
bool BrokenText(const SqlStatement &st, int column)
{
    if (sqlite3_column_type(st.Handle(), column) != SQLITE_TEXT)
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(st.ColumnBytes(column));
    return decoder.hasError() || text.contains(QChar(0));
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
        SqlStatement scan = SqlStatement::TryPrepare(db, QStringLiteral("SELECT \"Index\" FROM %1 WHERE \"Index\" > ? ORDER BY \"Index\"").arg(quoted));
        if (!scan.IsValid())
            break;
        scan.BindInt64(1, last);
        int rc;
        while ((rc = scan.TryStep()) == SQLITE_ROW) {
            last = scan.ColumnInt64(0);
            keys.insert(last);
        }
        if (rc == SQLITE_DONE || ++failures > 1000)
            break;
        // Probe further and further ahead for a readable key.
        bool found = false, end = false;
        for (qint64 step = 1; step > 0 && step < (qint64(1) << 40) && !found && !end; step *= 2) {
            SqlStatement probe = SqlStatement::TryPrepare(db, QStringLiteral("SELECT \"Index\" FROM %1 WHERE \"Index\" >= ? ORDER BY \"Index\" LIMIT 1").arg(quoted));
            if (!probe.IsValid())
                break;
            probe.BindInt64(1, last + step);
            const int prc = probe.TryStep();
            if (prc == SQLITE_ROW) {
                last = probe.ColumnInt64(0) - 1;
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
        SqlStatement list = SqlStatement::TryPrepare(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? COLLATE NOCASE"));
        if (list.IsValid()) {
            list.BindText(1, table);
            while (list.TryStep() == SQLITE_ROW)
                indexes << list.ColumnText(0);
        }
    }
    for (const QString &ix : indexes) {
        SqlStatement s = SqlStatement::TryPrepare(db, QStringLiteral("SELECT \"Index\" FROM %1 INDEXED BY %2").arg(quoted, Database::QuoteName(ix)));
        if (!s.IsValid())
            continue;
        while (s.TryStep() == SQLITE_ROW)
            keys.insert(s.ColumnInt64(0));
    }
    return keys;
}

// Whether the file opens as a database whose schema can be read.
bool SchemaReadable(const QString &path)
{
    SourceDb db(path);
    if (!db.db())
        return false;
    SqlStatement s = SqlStatement::TryPrepare(db.db(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='table'"));
    return s.IsValid() && s.TryStep() == SQLITE_ROW && s.ColumnInt64(0) > 0;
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

// Records read straight from the table-leaf pages of a database file, for
// the rows whose table can no longer be walked from its root (a damaged root
// or interior page leaves its leaf pages intact). The file is read, never
// written; every length is checked against the page and the file, so
// damaged pages give no record rather than a wrong one.
class LeafPages {
public:
    explicit LeafPages(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::ReadOnly) || m_file.size() < 512)
            return;
        m_size = m_file.size();
        m_data = m_file.map(0, m_size);
        if (!m_data)
            return;
        const int stored = (m_data[16] << 8) | m_data[17];
        m_pageSize = stored == 1 ? 65536 : stored;
        if (m_pageSize < 512 || (m_pageSize & (m_pageSize - 1)) != 0 || m_size % m_pageSize != 0) {
            m_data = nullptr;
            return;
        }
        m_usable = m_pageSize - m_data[20];
    }
    bool ok() const { return m_data != nullptr && m_usable >= 480; }

    // Every record of a table-leaf page whose rowid is one of Wanted.
    template <typename Found>
    void forEachRecord(const std::set<qint64> &wanted, Found found) const
    {
        if (!ok() || wanted.empty())
            return;
        const qint64 pages = m_size / m_pageSize;
        for (qint64 page = 1; page <= pages; ++page) {
            const qint64 base = (page - 1) * m_pageSize;
            const qint64 header = base + (page == 1 ? 100 : 0);
            if (m_data[header] != 0x0D)
                continue;
            const int cells = (m_data[header + 3] << 8) | m_data[header + 4];
            for (int c = 0; c < cells; ++c) {
                const qint64 pointerAt = header + 8 + 2 * c;
                if (pointerAt + 2 > base + m_pageSize)
                    break;
                const qint64 cell = base + ((m_data[pointerAt] << 8) | m_data[pointerAt + 1]);
                qint64 at = cell, payloadSize = 0, rowid = 0;
                if (cell < header + 8 || !varint(at, base + m_usable, payloadSize) || !varint(at, base + m_usable, rowid))
                    continue;
                if (wanted.find(rowid) == wanted.end())
                    continue;
                QByteArray payload;
                QVariantList values;
                if (readPayload(base, at, payloadSize, payload) && decodeRecord(payload, values))
                    found(rowid, values);
            }
        }
    }

private:
    // A big-endian variable-length integer at At (moved past it), not beyond End.
    bool varint(qint64 &at, qint64 end, qint64 &value) const
    {
        quint64 v = 0;
        for (int i = 0; i < 9; ++i) {
            if (at >= end || at >= m_size)
                return false;
            const uchar b = m_data[at++];
            if (i == 8) {
                v = (v << 8) | b;
                value = qint64(v);
                return true;
            }
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                value = qint64(v);
                return true;
            }
        }
        return false;
    }

    // The payload of a cell, its overflow pages followed.
    bool readPayload(qint64 base, qint64 at, qint64 size, QByteArray &payload) const
    {
        if (size < 0 || size > (qint64(1) << 30))
            return false;
        const qint64 maxLocal = m_usable - 35;
        const qint64 minLocal = (m_usable - 12) * 32 / 255 - 23;
        qint64 local = size;
        if (size > maxLocal) {
            const qint64 k = minLocal + (size - minLocal) % (m_usable - 4);
            local = k <= maxLocal ? k : minLocal;
        }
        if (at + local > base + m_usable)
            return false;
        payload = QByteArray(reinterpret_cast<const char *>(m_data + at), int(local));
        if (local == size)
            return true;
        if (at + local + 4 > base + m_usable)
            return false;
        const uchar *p = m_data + at + local;
        quint32 next = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
        const qint64 pages = m_size / m_pageSize;
        for (qint64 hops = 0; payload.size() < size; ++hops) {
            if (next < 1 || next > pages || hops > pages)
                return false;
            const uchar *page = m_data + qint64(next - 1) * m_pageSize;
            const qint64 take = qMin<qint64>(size - payload.size(), m_usable - 4);
            payload.append(reinterpret_cast<const char *>(page + 4), int(take));
            next = (quint32(page[0]) << 24) | (quint32(page[1]) << 16) | (quint32(page[2]) << 8) | page[3];
        }
        return true;
    }

    // The values of a record; false when its header does not fit it or its
    // text is not UTF-8 (the program stores nothing else).
    bool decodeRecord(const QByteArray &payload, QVariantList &values) const
    {
        const auto *d = reinterpret_cast<const uchar *>(payload.constData());
        const qint64 n = payload.size();
        auto readVarint = [&](qint64 &at, qint64 end, qint64 &v) {
            quint64 r = 0;
            for (int i = 0; i < 9; ++i) {
                if (at >= end)
                    return false;
                const uchar b = d[at++];
                if (i == 8) {
                    v = qint64((r << 8) | b);
                    return true;
                }
                r = (r << 7) | (b & 0x7F);
                if (!(b & 0x80)) {
                    v = qint64(r);
                    return true;
                }
            }
            return false;
        };
        qint64 at = 0, headerSize = 0;
        if (!readVarint(at, n, headerSize) || headerSize < 1 || headerSize > n)
            return false;
        QVector<qint64> types;
        while (at < headerSize) {
            qint64 t = 0;
            if (!readVarint(at, headerSize, t) || t == 10 || t == 11 || t < 0)
                return false;
            types << t;
        }
        qint64 body = headerSize;
        for (qint64 t : types) {
            static const int intSizes[] = {0, 1, 2, 3, 4, 6, 8};
            if (t == 0) {
                values << QVariant();
            } else if (t >= 1 && t <= 6) {
                const int len = intSizes[t];
                if (body + len > n)
                    return false;
                qint64 v = (d[body] & 0x80) ? -1 : 0;
                for (int i = 0; i < len; ++i)
                    v = qint64((quint64(v) << 8) | d[body + i]);
                values << v;
                body += len;
            } else if (t == 7) {
                if (body + 8 > n)
                    return false;
                quint64 bits = 0;
                for (int i = 0; i < 8; ++i)
                    bits = (bits << 8) | d[body + i];
                double v;
                memcpy(&v, &bits, sizeof v);
                values << v;
                body += 8;
            } else if (t == 8 || t == 9) {
                values << qint64(t == 9 ? 1 : 0);
            } else {
                const qint64 len = (t - (t % 2 == 0 ? 12 : 13)) / 2;
                if (body + len > n)
                    return false;
                const QByteArray bytes(reinterpret_cast<const char *>(d + body), int(len));
                if (t % 2 == 0) {
                    values << bytes;
                } else {
                    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
                    const QString text = decoder(bytes);
                    if (decoder.hasError() || text.contains(QChar(0)))
                        return false;
                    values << text;
                }
                body += len;
            }
        }
        return body == n;
    }

    QFile m_file;
    const uchar *m_data = nullptr;
    qint64 m_size = 0;
    int m_pageSize = 0;
    int m_usable = 0;
};

bool SameStoredValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const auto numeric = [](const QVariant &v) {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double;
    };
    if (numeric(a) && numeric(b))
        return a.toDouble() == b.toDouble();
    return a == b;
}

// What the indexes of a table still say about its records: for each key,
// the table's column positions and values its index entries hold.
std::map<qint64, QVector<QPair<int, QVariant>>> IndexedValues(sqlite3 *db, const QString &table)
{
    std::map<qint64, QVector<QPair<int, QVariant>>> out;
    QStringList indexes;
    {
        SqlStatement list = SqlStatement::TryPrepare(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? COLLATE NOCASE"));
        if (!list.IsValid())
            return out;
        list.BindText(1, table);
        while (list.TryStep() == SQLITE_ROW)
            indexes << list.ColumnText(0);
    }
    for (const QString &ix : indexes) {
        QVector<int> positions;
        QStringList names;
        {
            SqlStatement info = SqlStatement::TryPrepare(db, QStringLiteral("SELECT cid, name FROM pragma_index_info(?)"));
            if (!info.IsValid())
                continue;
            info.BindText(1, ix);
            while (info.TryStep() == SQLITE_ROW) {
                positions << int(info.ColumnInt64(0));
                names << Database::QuoteName(info.ColumnText(1));
            }
        }
        if (positions.isEmpty() || positions.contains(-1))
            continue;
        SqlStatement s = SqlStatement::TryPrepare(db, QStringLiteral("SELECT %1, \"Index\" FROM %2 INDEXED BY %3")
                       .arg(names.join(QStringLiteral(", ")), Database::QuoteName(table), Database::QuoteName(ix)));
        if (!s.IsValid())
            continue;
        while (s.TryStep() == SQLITE_ROW) {
            auto &entry = out[s.ColumnInt64(int(positions.size()))];
            for (int i = 0; i < positions.size(); ++i)
                entry << qMakePair(positions.at(i), s.Column(i));
        }
    }
    return out;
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
        } catch (const std::exception &e) {
            // The repair's own error, raised below, is the one the caller hears of.
            LogError(Routine("Database.Repair"), e);
        } catch (...) {
            LogError(Routine("Database.Repair"), QStringLiteral("Unknown error"));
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
            QStringList storedColumns;
            {
                SqlStatement info = SqlStatement::TryPrepare(in.db(), QStringLiteral("SELECT name FROM pragma_table_info(?)"));
                if (!info.IsValid())
                    continue;
                info.BindText(1, def.name);
                QStringList &stored = storedColumns;
                while (info.TryStep() == SQLITE_ROW)
                    stored << info.ColumnText(0);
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
            SqlStatement read = SqlStatement::TryPrepare(in.db(), QStringLiteral("SELECT %1 FROM %2 WHERE \"Index\" = ?").arg(quoted.join(QStringLiteral(", ")), QuoteName(def.name)));
            out.StartTransaction();
            QSqlQuery &ins = out.PreparedQuery(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                                   .arg(QuoteName(def.name), quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
            qint64 maxKey = 0;
            std::set<qint64> unread;
            for (qint64 key : keys) {
                if (!read.IsValid()) {
                    unread.insert(key);
                    continue;
                }
                read.Reset();
                read.BindInt64(1, key);
                if (read.TryStep() != SQLITE_ROW) {
                    unread.insert(key);
                    continue;
                }
                // The program stores only valid UTF-8: text that is not is
                // a damaged page read as data, and the record is left out.
                bool whole = true;
                for (int c = 0; c < cols.size() && whole; ++c)
                    if (BrokenText(read, c))
                        whole = false;
                if (!whole) {
                    ++lost;
                    continue;
                }
                for (int c = 0; c < cols.size(); ++c)
                    ins.bindValue(c, read.Column(c));
                if (!ins.exec())
                    out.RaiseQueryError(ins, QStringLiteral("Cannot repair the table %1").arg(def.name));
                ++counts.recovered;
                maxKey = qMax(maxKey, key);
            }
            // Keys the table's own pages no longer lead to: their records may
            // still lie whole in a leaf page. One is taken only when every
            // index entry of its key agrees with it, so that a record of
            // another table with the same key is never mistaken for one.
            if (!unread.empty()) {
                const auto indexed = IndexedValues(in.db(), def.name);
                QVector<int> positions;
                for (const QString &c : cols) {
                    int at = -1;
                    for (int i = 0; i < storedColumns.size(); ++i)
                        if (SameText(storedColumns.at(i), c))
                            at = i;
                    positions << at;
                }
                std::set<qint64> salvaged;
                LeafPages(readFrom).forEachRecord(unread, [&](qint64 key, const QVariantList &values) {
                    const auto evidence = indexed.find(key);
                    if (salvaged.count(key) || evidence == indexed.end() || values.size() > storedColumns.size())
                        return;
                    // A record as long as the table, or one an index names by a
                    // value, not only by empty ones.
                    bool strong = values.size() == storedColumns.size();
                    for (const auto &check : evidence->second) {
                        if (!SameStoredValue(check.first < values.size() ? values.at(check.first) : QVariant(), check.second))
                            return;
                        strong = strong || !check.second.isNull();
                    }
                    if (!strong)
                        return;
                    for (int c = 0; c < cols.size(); ++c) {
                        const int at = positions.at(c);
                        if (SameText(cols.at(c), QStringLiteral("Index")))
                            ins.bindValue(c, key);
                        else
                            ins.bindValue(c, at >= 0 && at < values.size() ? values.at(at) : QVariant());
                    }
                    if (!ins.exec())
                        out.RaiseQueryError(ins, QStringLiteral("Cannot repair the table %1").arg(def.name));
                    salvaged.insert(key);
                    ++counts.recovered;
                    maxKey = qMax(maxKey, key);
                });
                lost += int(unread.size() - salvaged.size());
            }
            // Keep the auto-increment counter of the damaged table where it can be read.
            qint64 seq = maxKey;
            {
                SqlStatement s = SqlStatement::TryPrepare(in.db(), QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name=? COLLATE NOCASE"));
                if (s.IsValid()) {
                    s.BindText(1, def.name);
                    if (s.TryStep() == SQLITE_ROW)
                        seq = qMax(seq, s.ColumnInt64(0));
                }
            }
            seq = qMax(seq, qint64(def.firstAutoInc) - 1);
            out.ExecSql(QStringLiteral("DELETE FROM sqlite_sequence WHERE name=?"), {def.name});
            if (seq > 0)
                out.ExecSql(QStringLiteral("INSERT INTO sqlite_sequence(name, seq) VALUES (?, ?)"), {def.name, seq});
            // The rows were copied by SQL: their full-text index is made from them at once.
            if (!def.textIndex.fields.isEmpty() && out.HasFts5())
                out.ExecSql(FullText::RebuildSql(def));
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
