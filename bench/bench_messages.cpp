// Storing received messages: AddMessageToInbox of 10,000 messages with a
// 2 KB body and one attachment each, into a new database. Reported as
// messages per second ("msgs/s").
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-bench --target bench_messages && build-bench/bench/bench_messages

#include "data/QVdata.h"
#include "data/QVdataServices.h"
#include "data/uMessageGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

class BenchHost : public DataModuleHost {
public:
    QString folder;
    QString DefaultDatabasePath() override { return folder; }
};

// Args: the number of messages; whether they are stored inside one
// transaction (as a retrieval run with transactions on does); whether every
// attachment has the same name (as mail with "image001.png" has).
void BM_AddMessageToInbox(benchmark::State &state)
{
    const int messages = int(state.range(0));
    const bool inTransaction = state.range(1) != 0;
    const bool sameName = state.range(2) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        BenchHost host;
        host.folder = dir.path() + QStringLiteral("/db/");
        QDir().mkpath(host.folder);
        DataModuleHost::setInstance(&host);
        const QString source = dir.path() + QStringLiteral("/in/");
        QDir().mkpath(source);
        QStringList files;
        for (int i = 0; i < (sameName ? 1 : messages); ++i) {
            const QString name = source + (sameName ? QStringLiteral("image001.png") : QStringLiteral("file%1.pdf").arg(i));
            QFile f(name);
            if (!f.open(QIODevice::WriteOnly))
                state.SkipWithError("cannot write the attachment");
            f.write(QByteArray(4096, 'a'));
            files << name;
        }
        const QString body = QString(2048, QLatin1Char('x'));
        {
            TdmQV dm;
            InstallRecordServices(dm);
            dm.OpenDatabase(host.folder, false);
            if (!dm.DatabaseOpen())
                state.SkipWithError("no database");
            dm.Switches.UseDBTransactions = inTransaction;
            state.ResumeTiming();

            dm.StartTransaction();
            for (int i = 0; i < messages; ++i) {
                const TKMessage msg = MakeKMessage(QStringLiteral("Message %1").arg(i), body, QString(), false,
                                                   QStringLiteral("utf-8"), false);
                if (!AddMessageToInbox(QString(), {QStringLiteral("me@example.com")}, {}, QStringLiteral("Header"), 1,
                                       false, false, QStringLiteral("id%1").arg(i), true,
                                       {files.at(sameName ? 0 : i)}, msg,
                                       MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann")))) {
                    state.SkipWithError("AddMessageToInbox failed");
                    break;
                }
            }
            dm.CommitTransaction();

            state.PauseTiming();
        }
        DataModuleHost::setInstance(nullptr);
        state.ResumeTiming();
    }
    state.counters["msgs/s"] = benchmark::Counter(double(messages) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_AddMessageToInbox)
    ->ArgNames({"messages", "transaction", "samename"})
    ->Args({10000, 1, 0})
    ->Args({10000, 0, 0})
    ->Args({10000, 1, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
