// Response suggestion: the best response for a 2 KB message among 200 trained
// responses (tokenizing the message, filtering the responses, scoring the
// candidates and building the list). The database is built in a temporary
// folder at start (each response trained with eight 2 KB messages) and
// opened again before measuring.
//
//   bench_suggest [--benchmark_filter=...]
#include "data/QVdata.h"
#include "fields/Bayes.h"
#include "fields/uBayesGlobals.h"
#include "settings/LiveSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Responses = 200;
constexpr int TrainingMessagesPerResponse = 8;
constexpr int VocabularySize = 4000;

// Words of 3 to 10 letters; the earlier ones are used far more often.
QStringList MakeVocabulary(QRandomGenerator &rng)
{
    QStringList words;
    while (words.size() < VocabularySize) {
        QString w;
        const int length = 3 + int(rng.bounded(8));
        for (int i = 0; i < length; ++i)
            w += QChar('a' + int(rng.bounded(26)));
        words << w;
    }
    return words;
}

QString Pick(QRandomGenerator &rng, const QStringList &vocabulary, int topic)
{
    // Half the words from a topic of the response, half from the common pool.
    const double u = rng.generateDouble();
    if (rng.bounded(2) == 0)
        return vocabulary.at((topic * 37 + int(u * u * 60)) % VocabularySize);
    return vocabulary.at(int(u * u * u * VocabularySize));
}

QString MakeMessage(QRandomGenerator &rng, const QStringList &vocabulary, int topic, int bytes)
{
    QString text;
    while (text.size() < bytes) {
        text += Pick(rng, vocabulary, topic);
        text += rng.bounded(12) == 0 ? QStringLiteral(".\r\n") : QStringLiteral(" ");
    }
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<TdmQV> dm;
    QString subject;
    QString body;

    Fixture()
    {
        QRandomGenerator rng(20240305);
        const QStringList vocabulary = MakeVocabulary(rng);
        const QString folder = dir.path() + QStringLiteral("/db/");
        QDir().mkpath(folder);
        dm = std::make_unique<TdmQV>();
        dm->OpenDatabase(folder, false);
        if (!dm->DatabaseOpen())
            qFatal("cannot create the benchmark database");
        Table &t = *dm->tblResponses;
        QVector<int> indexes;
        for (int i = 0; i < Responses; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("Name")).SetAsString(QStringLiteral("Response %1").arg(i, 3, 10, QLatin1Char('0')));
            t.Post();
            indexes << int(t.CurrentKey());
        }
        dm->DefaultResponseName = QStringLiteral("Response 000");
        for (int i = 0; i < Responses; ++i) {
            for (int m = 0; m < TrainingMessagesPerResponse; ++m) {
                TBayesDocument doc;
                doc.AddMessage(MakeMessage(rng, vocabulary, i, 40), MakeMessage(rng, vocabulary, i, 2048));
                TrainResponseBayesDB(doc, indexes.at(i));
            }
        }
        FreeAllBayesDBs();
        // Measured as after a start of the program on this database.
        dm.reset();
        dm = std::make_unique<TdmQV>();
        dm->OpenDatabase(folder, false);
        dm->DefaultResponseName = QStringLiteral("Response 000");
        subject = MakeMessage(rng, vocabulary, 42, 40);
        body = MakeMessage(rng, vocabulary, 42, 2048);
        Options().chkBayesianDetection = true;
        Options().spnMinimumBayesianUsagePercent.SetValue(20);
    }
};

Fixture &Data()
{
    static Fixture fixture;
    return fixture;
}

void BM_SuggestResponse(benchmark::State &state)
{
    Fixture &f = Data();
    TMsgFieldsForRuleEval message;
    message.Subject = f.subject;
    message.Body = f.body;
    QStringList list;
    int best = -1;
    for (auto _ : state) {
        TBayesDocument doc;
        doc.AddMessage(f.subject, f.body);
        UpdateResponseList(-1, nullptr, message, doc, list, best);
        benchmark::DoNotOptimize(best);
    }
    state.counters["responses"] = Responses;
    state.counters["listed"] = list.size();
}
BENCHMARK(BM_SuggestResponse)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// The parts: building the list without the classifier, and scoring alone.
void BM_ListWithoutClassifier(benchmark::State &state)
{
    Fixture &f = Data();
    TMsgFieldsForRuleEval message;
    message.Subject = f.subject;
    message.Body = f.body;
    TBayesDocument doc;
    doc.AddMessage(f.subject, f.body);
    QStringList list;
    int best = -1;
    Options().chkBayesianDetection = false;
    for (auto _ : state) {
        UpdateResponseList(-1, nullptr, message, doc, list, best);
        benchmark::DoNotOptimize(best);
    }
    Options().chkBayesianDetection = true;
}
BENCHMARK(BM_ListWithoutClassifier)->Unit(benchmark::kMillisecond);

void BM_ScoreCandidates(benchmark::State &state)
{
    Fixture &f = Data();
    TBayesDocument doc;
    doc.AddMessage(f.subject, f.body);
    QVector<TBayesDB *> candidates;
    for (qint64 key = 1; key <= Responses; ++key)
        candidates << GetResponseBayesDB(int(key));
    for (auto _ : state) {
        ScoreResponses(doc, candidates);
        benchmark::DoNotOptimize(candidates.first()->Relevance);
    }
    state.counters["tokens"] = doc.Tokens.size();
}
BENCHMARK(BM_ScoreCandidates)->Unit(benchmark::kMillisecond);

void BM_TokenizeMessage(benchmark::State &state)
{
    Fixture &f = Data();
    for (auto _ : state) {
        TBayesDocument doc;
        doc.AddMessage(f.subject, f.body);
        benchmark::DoNotOptimize(doc.Tokens.size());
    }
}
BENCHMARK(BM_TokenizeMessage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
