// Database benchmarks: full-text search over a large history and bulk appends.
//
//   bench_database [--benchmark_filter=...]
//
// The 100,000-record history is built once in $VR_BENCH_DIR (default
// /tmp/vr_bench_database) and reused by later runs.
#include "platform/Database.h"
#include "platform/Table.h"
#include "platform/TableSchema.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int HistoryRecords = 100000;

QStringList StopWords()
{
    return {"A", "AN", "AND", "BE", "FOR", "HOW", "IN", "IS", "IT", "OF", "ON",
            "OR", "THAT", "THE", "THIS", "TO", "WAS", "WHAT", "WHEN", "WHICH", "WHY", "WILL"};
}

QString SpaceChars()
{
    QString s;
    for (int c = 1; c <= 31; ++c)
        s += QChar(c);
    return s + QStringLiteral(" *+,-./:;<=>\\`");
}

QString IncludeChars()
{
    QString s = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
    for (int c = 128; c <= 254; ++c)
        s += QChar(c);
    return s;
}

// A message table shaped like the program's History (or Inbox without the full-text index).
TableDef MessageDef(const QString &name, bool fullText)
{
    TableDef d;
    d.name = name;
    auto f = [&](const char *n, FieldType t, int size = 0) { d.fields.append({QString::fromLatin1(n), t, size, {}}); };
    f("Index", FieldType::AutoInc);
    f("Date", FieldType::DateTime);
    f("ToRecipients", FieldType::Memo);
    f("CCRecipients", FieldType::Memo);
    f("BCCRecipients", FieldType::Memo);
    f("SenderEmail", FieldType::String, 80);
    f("SenderFullName", FieldType::Memo);
    f("Subject", FieldType::String, 250);
    f("Body", FieldType::Memo);
    f("PlainTextBody", FieldType::Memo);
    f("HTMLFormat", FieldType::Boolean);
    f("HTMLBasePath", FieldType::Memo);
    f("CharSet", FieldType::Memo);
    f("AttachmentSetIndex", FieldType::Integer);
    f("AttachmentCount", FieldType::Smallint);
    f("MessageSize", FieldType::Integer);
    f("Urgent", FieldType::Boolean);
    f("Profile", FieldType::Integer);
    f("Header", FieldType::Memo);
    f("Flag", FieldType::Smallint);
    f("OriginalMessage", FieldType::Blob);
    f("InternalMessageID", FieldType::Integer);
    f("UserID", FieldType::Integer);
    f("ResponseID", FieldType::Integer);
    f("HistoryCode", FieldType::Smallint);
    f("SearchHit", FieldType::Integer);
    d.indexes = {{QStringLiteral("ByDate"), {QStringLiteral("Date")}, false, false, false},
                 {QStringLiteral("ByUserID"), {QStringLiteral("UserID")}, false, false, false},
                 {QStringLiteral("BySenderEmail"), {QStringLiteral("SenderEmail")}, true, false, false},
                 {QStringLiteral("BySubject"), {QStringLiteral("Subject")}, true, false, false}};
    if (fullText) {
        d.textIndex.fields = {QStringLiteral("PlainTextBody"), QStringLiteral("Subject"), QStringLiteral("SenderEmail"),
                              QStringLiteral("SenderFullName"), QStringLiteral("ToRecipients")};
        d.textIndex.stopWords = StopWords();
        d.textIndex.spaceChars = SpaceChars();
        d.textIndex.includeChars = IncludeChars();
    }
    return d;
}

// A vocabulary of made-up words; "word" + number keeps prefixes distinct.
QStringList Vocabulary()
{
    static const char *syllables[] = {"ka", "lo", "mi", "ne", "ru", "sa", "te", "vo", "zi", "ba", "de", "fu", "go", "hi", "ju"};
    QStringList words;
    for (int a = 0; a < 15; ++a)
        for (int b = 0; b < 15; ++b)
            for (int c = 0; c < 15; ++c)
                words << QString::fromLatin1(syllables[a]) + QString::fromLatin1(syllables[b]) + QString::fromLatin1(syllables[c]);
    return words;   // 3375 words
}

QString Body(QRandomGenerator &rng, const QStringList &vocab, int bytes)
{
    QString s;
    s.reserve(bytes + 16);
    while (s.size() < bytes) {
        s += vocab.at(int(rng.bounded(vocab.size())));
        s += rng.bounded(12) == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
    }
    return s;
}

struct MessageText {
    QString subject, body;
};

MessageText MakeText(QRandomGenerator &rng, const QStringList &vocab)
{
    return {Body(rng, vocab, 40), Body(rng, vocab, 2048)};
}

void FillMessage(Table &t, const MessageText &text, int i)
{
    t.Append();
    t.FieldByName(QStringLiteral("Date")).SetAsFloat(45000.0 + i / 100.0);
    t.FieldByName(QStringLiteral("ToRecipients")).SetAsString(QStringLiteral("support@example.com"));
    t.FieldByName(QStringLiteral("SenderEmail")).SetAsString(QStringLiteral("user%1@example.org").arg(i % 5000));
    t.FieldByName(QStringLiteral("SenderFullName")).SetAsString(QStringLiteral("User %1").arg(i % 5000));
    t.FieldByName(QStringLiteral("Subject")).SetAsString(text.subject);
    t.FieldByName(QStringLiteral("Body")).SetAsString(text.body);
    t.FieldByName(QStringLiteral("PlainTextBody")).SetAsString(text.body);
    t.FieldByName(QStringLiteral("UserID")).SetAsInteger(i % 5000);
    t.FieldByName(QStringLiteral("HistoryCode")).SetAsInteger(1);
    t.Post();
}

struct HistoryDb {
    Database db;
    bool ok = false;
};

HistoryDb *g_history = nullptr;   // closed before the application object goes

HistoryDb &History()
{
    if (!g_history)
        g_history = new HistoryDb;
    HistoryDb &h = *g_history;
    if (h.ok)
        return h;
    QString folder = QString::fromLocal8Bit(qgetenv("VR_BENCH_DIR"));
    if (folder.isEmpty())
        folder = QStringLiteral("/tmp/vr_bench_database");
    QDir().mkpath(folder);
    h.db.Open(folder);
    h.db.CreateOrRestructure(MessageDef(QStringLiteral("History"), true));
    const int have = h.db.SelectValue(QStringLiteral("SELECT count(*) FROM \"History\"")).toInt();
    if (have != HistoryRecords) {
        h.db.ExecSql(QStringLiteral("DELETE FROM \"History\""));
        QRandomGenerator rng(42);
        const QStringList vocab = Vocabulary();
        Table t(&h.db, QStringLiteral("History"));
        t.Open();
        h.db.StartTransaction();
        for (int i = 0; i < HistoryRecords; ++i)
            FillMessage(t, MakeText(rng, vocab), i);
        h.db.Commit();
        h.db.Optimize();
    }
    h.ok = true;
    return h;
}

// Two words over the body, as the history search filter does it.
void BM_TextSearchTwoWords(benchmark::State &state)
{
    Database &db = History().db;
    int count = 0;
    for (auto _ : state) {
        Table t(&db, QStringLiteral("History"));
        t.SetIndexName(QStringLiteral("ByDate"));
        t.SetFilter(QStringLiteral("TEXTSEARCH(\"kaloru* sateba*\" in PlainTextBody)"));
        t.SetFiltered(true);
        t.Open();
        count = t.RecordCount();
        benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("Subject")).AsString());
    }
    state.counters["matches"] = count;
}
BENCHMARK(BM_TextSearchTwoWords)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same over the four fields of the history search bar, joined with OR.
void BM_TextSearchFourFields(benchmark::State &state)
{
    Database &db = History().db;
    int count = 0;
    const QString words = QStringLiteral("kaloru* sateba*");
    QStringList parts;
    for (const char *f : {"PlainTextBody", "Subject", "SenderEmail", "ToRecipients"})
        parts << QStringLiteral("TEXTSEARCH(\"%1\" in %2)").arg(words, QString::fromLatin1(f));
    const QString filter = parts.join(QStringLiteral(" OR "));
    for (auto _ : state) {
        Table t(&db, QStringLiteral("History"));
        t.SetIndexName(QStringLiteral("ByDate"));
        t.SetFilter(filter);
        t.SetFiltered(true);
        t.Open();
        count = t.RecordCount();
    }
    state.counters["matches"] = count;
}
BENCHMARK(BM_TextSearchFourFields)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Opening an unfiltered cursor over the whole history in date order.
void BM_OpenWholeHistory(benchmark::State &state)
{
    Database &db = History().db;
    for (auto _ : state) {
        Table t(&db, QStringLiteral("History"));
        t.SetIndexName(QStringLiteral("ByDate"));
        t.Open();
        t.Last();
        benchmark::DoNotOptimize(t.FieldByName(QStringLiteral("Subject")).AsString());
    }
}
BENCHMARK(BM_OpenWholeHistory)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 10,000 messages with 2 KB bodies appended in one transaction.
void AppendMessages(benchmark::State &state, bool fullText)
{
    const QStringList vocab = Vocabulary();
    QRandomGenerator rng(7);
    // The texts are made before the clock runs.
    QVector<MessageText> texts;
    for (int i = 0; i < 10000; ++i)
        texts.append(MakeText(rng, vocab));
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = std::make_unique<Database>();
        db->Open(dir.path());
        db->CreateOrRestructure(MessageDef(fullText ? QStringLiteral("History") : QStringLiteral("Inbox"), fullText));
        Table t(db.get(), fullText ? QStringLiteral("History") : QStringLiteral("Inbox"));
        t.Open();
        state.ResumeTiming();
        db->StartTransaction();
        for (int i = 0; i < texts.size(); ++i)
            FillMessage(t, texts.at(i), i);
        db->Commit();
        state.PauseTiming();
        t.Close();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_Append10000Messages(benchmark::State &state)
{
    AppendMessages(state, false);
}
BENCHMARK(BM_Append10000Messages)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_Append10000MessagesWithFullText(benchmark::State &state)
{
    AppendMessages(state, true);
}
BENCHMARK(BM_Append10000MessagesWithFullText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete g_history;
    return 0;
}
