// Response suggestion: the best response for a 2 KB message of English text
// among 200 trained responses (tokenizing the message, filtering the responses, scoring the
// candidates and building the list). The database is built in a temporary
// folder at start (each response trained with eight 2 KB messages) and
// opened again before measuring.
//
//   bench_suggest [--benchmark_filter=...]
#include "BenchText.h"
#include "ScriptedDatabaseLifecycle.h"
#include "ScopedService.h"
#include "TestDataModuleHost.h"
#include "data/DataModule.h"
#include "fields/Bayes.h"
#include "fields/ResponseSuggestion.h"
#include "platform/ProgramServices.h"
#include "settings/LiveSettings.h"
#include "shell/ui/ProgramComposition.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int Responses = 200;
constexpr int TrainingMessagesPerResponse = 8;

// Each response's topic: a dozen words of the common list that its messages
// use more often than English at large does.
QStringList Topic(int response)
{
    const QStringList &words = benchtext::CommonWords();
    QStringList topic;
    for (int k = 0; k < 12; ++k)
        topic << words.at(100 + (response * 7 + k * 13) % (words.size() - 100));
    return topic;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<DataModule> dm;
    QString subject;
    QString body;

    Fixture()
    {
        benchtext::Generator text(20240305);
        const QString folder = dir.path() + QStringLiteral("/db/");
        QDir().mkpath(folder);
        dm = std::make_unique<DataModule>();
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
                BayesTokenDocument doc;
                doc.AddMessage(text.Text(40, Topic(i)), text.Text(2048, Topic(i)));
                TrainResponseBayesDB(doc, indexes.at(i));
            }
        }
        FreeAllBayesDBs();
        // Measured as after a start of the program on this database.
        dm.reset();
        dm = std::make_unique<DataModule>();
        dm->OpenDatabase(folder, false);
        dm->DefaultResponseName = QStringLiteral("Response 000");
        subject = text.Text(40, Topic(42));
        body = text.Text(2048, Topic(42));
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
    MsgFieldsForRuleEval message;
    message.Subject = f.subject;
    message.Body = f.body;
    QStringList list;
    int best = -1;
    for (auto _ : state) {
        BayesTokenDocument doc;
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
    MsgFieldsForRuleEval message;
    message.Subject = f.subject;
    message.Body = f.body;
    BayesTokenDocument doc;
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
    BayesTokenDocument doc;
    doc.AddMessage(f.subject, f.body);
    QVector<BayesDB *> candidates;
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
        BayesTokenDocument doc;
        doc.AddMessage(f.subject, f.body);
        benchmark::DoNotOptimize(doc.Tokens.size());
    }
}
BENCHMARK(BM_TokenizeMessage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's services; the database is a new one without example data.
    ProgramComposition composition;
    composition.Install(Services());
    TestDataModuleHost host;
    ScriptedDatabaseLifecycle lifecycle;
    ScopedService<DatabaseLifecycle> lifecycleScope(&ProgramServices::databaseLifecycle, &lifecycle);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
