// The History table at scale, each figure beside raw SQLite doing the same
// work on the same rows in the same run:
//
// - appending one record to a History of 1,000 and of 100,000 records: our
//   cursor ordered by Date (as the data module opens it, standing at its
//   first record) against prepared statements through the sqlite3 API: the
//   record's INSERT and its full-text index row's (both write the index row,
//   the cursor as the program does);
// - the first screen of a TEXTSEARCH of two prefix words over the message
//   text: the cursor's first 20 records and the newest 20, against FTS5
//   returning the same 20 rows (Index, Date, Subject, SenderEmail); and the
//   newest 20 with the count of the matches (what a grid needs for its scroll
//   range) against the same FTS5 newest 20.
//
// The texts are English sentences of common words with natural frequencies,
// about 2 KB a record. The two histories are built once into
// bench-data/ beside the executable (or $VR_BENCH_DIR) and reused.
//
//   bench_database [repetitions]
#include "BenchSupport.h"
#include "BenchText.h"
#include "data/DatabaseTables.h"
#include "platform/Database.h"
#include "platform/SqlStatement.h"
#include "platform/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <sqlite3.h>

namespace {

const QString History = QStringLiteral("History");
const QString Search = QStringLiteral("deliv* pack*");
// What the filter hands to FTS5 for it.
const QString SearchFts = QStringLiteral("{PlainTextBody} : (\"DELIV\" * AND \"PACK\" *)");

struct Message {
    double date;
    QString sender, subject, body;
};

Message MakeMessage(benchtext::Generator &g, int i)
{
    return {45000.0 + i / 100.0, QStringLiteral("customer%1@example.org").arg(i % 7000), g.Text(50).left(250).trimmed(),
            g.Text(2048)};
}

const char *InsertSql = "INSERT INTO \"History\" (\"Date\", \"ToRecipients\", \"SenderEmail\", \"SenderFullName\", \"Subject\", "
                        "\"Body\", \"PlainTextBody\", \"UserID\", \"HistoryCode\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// The record's words in the full-text index (the index's fields in its order).
const char *IndexRowSql = "INSERT INTO \"History_fts\" (rowid, \"PlainTextBody\", \"Subject\", \"SenderEmail\", "
                          "\"SenderFullName\", \"ToRecipients\") VALUES (?, ?, ?, ?, ?, ?)";

// The peer's insert: the sqlite3 API with two prepared statements, the
// record's and its index row's.
class RawInsert {
public:
    explicit RawInsert(Database &db) : m_h(db.NativeHandle())
    {
        if (sqlite3_prepare_v2(m_h, InsertSql, -1, &m_st, nullptr) != SQLITE_OK
            || sqlite3_prepare_v2(m_h, IndexRowSql, -1, &m_index, nullptr) != SQLITE_OK)
            qFatal("prepare failed: %s", sqlite3_errmsg(m_h));
    }
    ~RawInsert()
    {
        sqlite3_finalize(m_st);
        sqlite3_finalize(m_index);
    }
    void Insert(const Message &m, int i)
    {
        const QByteArray sender = m.sender.toUtf8(), subject = m.subject.toUtf8(), body = m.body.toUtf8();
        sqlite3_bind_double(m_st, 1, m.date);
        sqlite3_bind_text(m_st, 2, "support@example.com", -1, SQLITE_STATIC);
        sqlite3_bind_text(m_st, 3, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_st, 4, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_st, 5, subject.constData(), int(subject.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_st, 6, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_st, 7, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(m_st, 8, i % 7000);
        sqlite3_bind_int(m_st, 9, 1);
        if (sqlite3_step(m_st) != SQLITE_DONE)
            qFatal("insert failed: %s", sqlite3_errmsg(m_h));
        sqlite3_reset(m_st);
        sqlite3_bind_int64(m_index, 1, sqlite3_last_insert_rowid(m_h));
        sqlite3_bind_text(m_index, 2, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_index, 3, subject.constData(), int(subject.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_index, 4, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_index, 5, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(m_index, 6, "support@example.com", -1, SQLITE_STATIC);
        if (sqlite3_step(m_index) != SQLITE_DONE)
            qFatal("index row failed: %s", sqlite3_errmsg(m_h));
        sqlite3_reset(m_index);
    }

private:
    sqlite3 *m_h;
    sqlite3_stmt *m_st = nullptr;
    sqlite3_stmt *m_index = nullptr;
};

void CursorInsert(Table &t, const Message &m, int i)
{
    t.Append();
    t.FieldByName(QStringLiteral("Date")).SetAsFloat(m.date);
    t.FieldByName(QStringLiteral("ToRecipients")).SetAsString(QStringLiteral("support@example.com"));
    t.FieldByName(QStringLiteral("SenderEmail")).SetAsString(m.sender);
    t.FieldByName(QStringLiteral("SenderFullName")).SetAsString(m.sender);
    t.FieldByName(QStringLiteral("Subject")).SetAsString(m.subject);
    t.FieldByName(QStringLiteral("Body")).SetAsString(m.body);
    t.FieldByName(QStringLiteral("PlainTextBody")).SetAsString(m.body);
    t.FieldByName(QStringLiteral("UserID")).SetAsInteger(i % 7000);
    t.FieldByName(QStringLiteral("HistoryCode")).SetAsInteger(1);
    t.Post();
}

QString DataFolder(int records)
{
    QString base = QString::fromLocal8Bit(qgetenv("VR_BENCH_DIR"));
    if (base.isEmpty())
        base = QCoreApplication::applicationDirPath() + QStringLiteral("/bench-data");
    const QString folder = base + QStringLiteral("/history-%1/").arg(records);
    QDir().mkpath(folder);
    return folder;
}

// A database whose History holds Records messages, built on first use.
std::unique_ptr<Database> OpenHistory(int records)
{
    auto db = std::make_unique<Database>();
    db->Open(DataFolder(records));
    db->CreateOrRestructure(*FindTableDef(History));
    if (db->SelectValue(QStringLiteral("SELECT count(*) FROM \"History\"")).toInt() != records) {
        std::fprintf(stderr, "building a History of %d records in %s ...\n", records, qPrintable(db->Folder()));
        db->ExecSql(QStringLiteral("DELETE FROM \"History\""));
        benchtext::Generator g(1234);
        RawInsert raw(*db);
        db->StartTransaction();
        for (int i = 0; i < records; ++i)
            raw.Insert(MakeMessage(g, i), i);
        db->Commit();
        db->Optimize();
    }
    return db;
}

// Microseconds per call of Step, median of Repetitions runs of Count calls.
double Time(int repetitions, int count, const std::function<void()> &before, const std::function<void(int)> &step,
            const std::function<void()> &after)
{
    std::vector<double> runs;
    for (int r = 0; r < repetitions; ++r) {
        before();
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < count; ++i)
            step(i);
        runs.push_back(double(timer.nsecsElapsed()) / 1000.0 / count);
        after();
    }
    return Median(runs);
}

struct AppendFigures {
    double cursor, raw;
};

// Appends inside a transaction that is rolled back, so the file stays as built.
AppendFigures MeasureAppend(int records, int repetitions)
{
    auto db = OpenHistory(records);
    constexpr int Count = 200;
    benchtext::Generator g(99);
    std::vector<Message> messages;
    for (int i = 0; i < Count; ++i)
        messages.push_back(MakeMessage(g, records + i));
    Table t(db.get(), History);
    t.SetIndexFieldNames(QStringLiteral("Date"));
    t.Open();
    RawInsert raw(*db);
    // The two take turns, so that both meet the same state of the machine.
    std::vector<double> cursorRuns, rawRuns;
    for (int r = 0; r < repetitions; ++r) {
        cursorRuns.push_back(Time(
            1, Count,
            [&] {
                t.First();
                db->StartTransaction();
            },
            [&](int i) { CursorInsert(t, messages.at(size_t(i)), records + i); }, [&] { db->Rollback(); }));
        rawRuns.push_back(Time(
            1, Count, [&] { db->StartTransaction(); }, [&](int i) { raw.Insert(messages.at(size_t(i)), records + i); },
            [&] { db->Rollback(); }));
    }
    AppendFigures f{Median(cursorRuns), Median(rawRuns)};
    return f;
}

struct SearchFigures {
    double cursorFirst, rawFirst, cursorNewest, rawNewest, cursorCounted;
    int matches;
};

SearchFigures MeasureSearch(int repetitions)
{
    auto db = OpenHistory(100000);
    SearchFigures f{};
    f.matches = db->SelectValue(QStringLiteral("SELECT count(*) FROM \"History_fts\" WHERE \"History_fts\" MATCH ?"), {SearchFts})
                    .toInt();
    const QString filter = QStringLiteral("TEXTSEARCH(\"%1\" in PlainTextBody)").arg(Search);
    qint64 sink = 0;
    auto readRow = [&](Table &t) {
        sink += t.FieldByName(QStringLiteral("Date")).AsFloat() > 0;
        sink += t.FieldByName(QStringLiteral("Subject")).AsString().size();
        sink += t.FieldByName(QStringLiteral("SenderEmail")).AsString().size();
    };
    auto cursorScreen = [&](bool newest, bool count = false) {
        Table t(db.get(), History);
        t.SetIndexFieldNames(QStringLiteral("Date"));
        t.Open();
        t.SetFilter(filter);
        t.SetFiltered(true);
        if (count)
            sink += t.RecordCount();
        if (newest)
            t.Last();
        for (int i = 0; i < 20 && !(newest ? t.Bof() : t.Eof()); ++i) {
            readRow(t);
            newest ? t.Prior() : t.Next();
        }
    };
    auto rawScreen = [&](bool newest) {
        sqlite3 *h = db->NativeHandle();
        const QByteArray sql = QStringLiteral("SELECT \"Index\", \"Date\", \"Subject\", \"SenderEmail\" FROM \"History\" WHERE \"Index\" IN "
                                              "(SELECT rowid FROM \"History_fts\" WHERE \"History_fts\" MATCH ?) "
                                              "ORDER BY \"Date\"%1, \"Index\"%1 LIMIT 20")
                                   .arg(newest ? QStringLiteral(" DESC") : QString())
                                   .toUtf8();
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
        const QByteArray match = SearchFts.toUtf8();
        sqlite3_bind_text(st, 1, match.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            sink += sqlite3_column_double(st, 1) > 0;
            sink += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 2))).size();
            sink += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))).size();
        }
        sqlite3_finalize(st);
    };
    auto none = [] {};
    f.cursorFirst = Time(repetitions, 1, none, [&](int) { cursorScreen(false); }, none);
    f.rawFirst = Time(repetitions, 1, none, [&](int) { rawScreen(false); }, none);
    f.cursorNewest = Time(repetitions, 1, none, [&](int) { cursorScreen(true); }, none);
    f.rawNewest = Time(repetitions, 1, none, [&](int) { rawScreen(true); }, none);
    f.cursorCounted = Time(repetitions, 1, none, [&](int) { cursorScreen(true, true); }, none);
    if (sink == 42)
        std::printf(" ");
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int repetitions = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;

    const AppendFigures small = MeasureAppend(1000, repetitions);
    const AppendFigures large = MeasureAppend(100000, repetitions);
    std::printf("History append (one ~2 KB record, in a transaction), microseconds per record, median of %d runs of 200\n",
                repetitions);
    std::printf("  %-18s %10s %10s %8s\n", "records", "cursor", "raw", "ratio");
    std::printf("  %-18s %10.1f %10.1f %7.2fx\n", "1,000", small.cursor, small.raw, small.cursor / small.raw);
    std::printf("  %-18s %10.1f %10.1f %7.2fx\n", "100,000", large.cursor, large.raw, large.cursor / large.raw);
    std::printf("  cursor at 100,000 / cursor at 1,000: %.2fx (raw: %.2fx)\n", large.cursor / small.cursor, large.raw / small.raw);
    std::printf("  cursor's own cost above raw: %.1f at 1,000, %.1f at 100,000\n\n", small.cursor - small.raw,
                large.cursor - large.raw);

    const SearchFigures s = MeasureSearch(repetitions);
    std::printf("TEXTSEARCH \"%s\" in PlainTextBody over 100,000 records (%d matches), 20 rows, milliseconds, median of %d\n",
                qPrintable(Search), s.matches, repetitions);
    std::printf("  %-18s %10s %10s %8s\n", "screen", "cursor", "FTS5", "ratio");
    std::printf("  %-18s %10.2f %10.2f %7.2fx\n", "first 20 by date", s.cursorFirst / 1000, s.rawFirst / 1000, s.cursorFirst / s.rawFirst);
    std::printf("  %-18s %10.2f %10.2f %7.2fx\n", "newest 20", s.cursorNewest / 1000, s.rawNewest / 1000, s.cursorNewest / s.rawNewest);
    std::printf("  %-18s %10.2f %10.2f %7.2fx\n", "count, newest 20", s.cursorCounted / 1000, s.rawNewest / 1000,
                s.cursorCounted / s.rawNewest);
    return 0;
}
