// The respond window's Search panel over a History of 100,000 records of
// English-like text (1 KB bodies, 5,000 senders, support words among the
// common ones): the time until its first screen of matches (the newest 200)
// is there, for each kind of search, beside raw FTS5 answering the same
// words, and the count of the matches that follows. The goal: the first
// results within 100 ms.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-rel --target bench_history_search && build-rel/bench/bench_history_search

#include "BenchSupport.h"
#include "BenchText.h"
#include "data/DatabaseTables.h"
#include "platform/Database.h"
#include "platform/FullTextIndex.h"
#include "respond/HistorySearch.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int HistoryRecords = 100000;
constexpr int Senders = 5000;
constexpr int FirstScreen = 200;

Database *TheDatabase = nullptr;

void FillHistory(Database &db)
{
    benchtext::Generator g(4321);
    // A word in a few hundred messages only.
    const QStringList topic = {QStringLiteral("refund"), QStringLiteral("invoice"), QStringLiteral("delivery"),
                               QStringLiteral("password")};
    sqlite3 *h = db.NativeHandle();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO \"History\" (\"Date\", \"ToRecipients\", \"SenderEmail\", \"SenderFullName\", "
                       "\"Subject\", \"Body\", \"PlainTextBody\", \"UserID\", \"ResponseID\", \"HistoryCode\") "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    db.StartTransaction();
    for (int i = 0; i < HistoryRecords; ++i) {
        const QByteArray sender = QStringLiteral("customer%1@example.org").arg(i % Senders).toUtf8();
        const QByteArray subject = g.Text(50, i % 3 == 0 ? topic : QStringList()).left(80).trimmed().toUtf8();
        QString bodyText = g.Text(1024, i % 2 == 0 ? topic : QStringList());
        if (i % 400 == 7)
            bodyText += QStringLiteral(" The zanzibar shipment.");
        const QByteArray body = bodyText.toUtf8();
        sqlite3_bind_double(st, 1, 44000.0 + 400.0 * i / HistoryRecords);
        sqlite3_bind_text(st, 2, "support@example.com", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, subject.constData(), int(subject.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 8, i % Senders);
        sqlite3_bind_int(st, 9, i % 40);
        sqlite3_bind_int(st, 10, 1 + i % 4);
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("insert failed: %s", sqlite3_errmsg(h));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    IndexRowsWrittenBySql(db, TableNames::History);
    db.Commit();
    db.ExecSql(QStringLiteral("ANALYZE"));
}

// The panel's query: the newest screenful.
void FirstScreenOf(benchmark::State &state, int type, const QString &text)
{
    const HistorySearch search = MakeHistorySearch(type, text, 37, 3);
    qint64 rows = 0;
    for (auto _ : state) {
        rows = FindNewestHistory(*TheDatabase, search, FirstScreen).size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

// The number of matches, counted after the first screen shows.
void CountOf(benchmark::State &state, int type, const QString &text)
{
    const HistorySearch search = MakeHistorySearch(type, text, 37, 3);
    qint64 count = 0;
    for (auto _ : state) {
        count = CountHistory(*TheDatabase, search);
        benchmark::DoNotOptimize(count);
    }
    state.counters["matches"] = double(count);
}

// Raw FTS5: the newest 200 row ids whose body, subject, sender or recipients
// hold every word (prefixes as the panel searches them).
void RawFts5(benchmark::State &state, const QString &text)
{
    const TableDef *def = TheDatabase->TableDefinition(QStringLiteral("History"));
    const FullTextRules rules = FullTextRules::FromDef(def->textIndex);
    QString words = text;
    words.replace(QLatin1Char(' '), QStringLiteral("* "));
    words += QLatin1Char('*');
    const QVector<SearchWord> search = FullText::SearchWords(rules, words);
    QStringList perColumn;
    for (const QString &column : {QStringLiteral("PlainTextBody"), QStringLiteral("Subject"), QStringLiteral("SenderEmail"),
                                  QStringLiteral("ToRecipients")})
        perColumn << QLatin1Char('(') + FullText::Fts5Query(search, {column}) + QLatin1Char(')');
    const QString fts = Database::QuoteName(FullText::FtsTableName(QStringLiteral("History")));
    const QString sql = QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ? ORDER BY rowid DESC LIMIT %2").arg(fts).arg(FirstScreen);
    const QString match = perColumn.join(QStringLiteral(" OR "));
    qint64 rows = 0;
    for (auto _ : state) {
        rows = TheDatabase->Select(sql, {match}).rowCount();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}

} // namespace

BENCHMARK_CAPTURE(FirstScreenOf, ThisContact, 5, QString())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstScreenOf, ThisResponse, 3, QString())->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstScreenOf, TextRareWord, 4, QStringLiteral("zanzibar"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawFts5, TextRareWord, QStringLiteral("zanzibar"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstScreenOf, TextTopicWord, 4, QStringLiteral("refund"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawFts5, TextTopicWord, QStringLiteral("refund"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstScreenOf, TextTwoWords, 4, QStringLiteral("refund invoice"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawFts5, TextTwoWords, QStringLiteral("refund invoice"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstScreenOf, TextCommonWord, 4, QStringLiteral("water"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawFts5, TextCommonWord, QStringLiteral("water"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FirstScreenOf, TextSender, 4, QStringLiteral("customer37"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawFts5, TextSender, QStringLiteral("customer37"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountOf, TextTopicWord, 4, QStringLiteral("refund"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountOf, TextCommonWord, 4, QStringLiteral("water"))->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Database db;
    db.Open(dir.path());
    db.CreateOrRestructure(AllTableDefs());
    if (!db.HasFts5())
        std::fprintf(stderr, "SQLite has no FTS5 here: text searches run without the index\n");
    std::fprintf(stderr, "building a History of %d records ...\n", HistoryRecords);
    FillHistory(db);
    TheDatabase = &db;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    TheDatabase = nullptr;
    return 0;
}
