// Workbooks of 65,000 rows by 10 columns (the most a BIFF8 export sheet
// takes in one go): writing one with the workbook writer, and reading it back
// cell by cell with the workbook reader. Half the columns are numbers, half
// texts, of which some repeat (shared strings found again) and some do not.
// Goal: each under 2 s.
//
//   bench_xls [--benchmark_filter=...]
#include "BenchSupport.h"
#include "exchange/XLSReader.h"
#include "exchange/XLSWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Rows = 65000;
constexpr int Cols = 10;

void WriteWorkbook(const QString &path, XLSWriteVersion version)
{
    XLSWriter w;
    w.SetXLSVersion(version);
    w.FileName = path;
    w.Sheets = QStringList{QStringLiteral("Export")};
    w.OpenFile();
    for (int row = 0; row < Rows; ++row) {
        for (int col = 0; col < Cols; ++col) {
            if (col % 2 == 0)
                w.WriteNumber(col, row, -1, row * 10.0 + col + 0.25);
            else if (col == 1)
                w.WriteString(col, row, -1, QStringLiteral("customer%1@example.com").arg(row));
            else
                w.WriteString(col, row, -1, QStringLiteral("category %1").arg((row + col) % 50));
        }
    }
    w.CloseFile();
}

struct Counts {
    qint64 numbers = 0;
    qint64 strings = 0;
};

Counts ReadWorkbook(const QString &path)
{
    Counts counts;
    XLSReader r;
    r.FileName = path;
    r.OnNumberCell = [&](XLSReader &, int, int, int, double, bool) { ++counts.numbers; };
    r.OnStringCell = [&](XLSReader &, int, int, int, const QString &, bool) { ++counts.strings; };
    r.Read();
    return counts;
}

void BM_WriteWorkbook(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto version = XLSWriteVersion(state.range(0));
    const QString path = dir.path() + QStringLiteral("/big.xls");
    for (auto _ : state)
        WriteWorkbook(path, version);
    state.counters["cells"] = double(Rows) * Cols;
    state.counters["MB"] = double(QFile(path).size()) / (1024 * 1024);
}
BENCHMARK(BM_WriteWorkbook)->Arg(xls97)->Arg(xls50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadWorkbook(benchmark::State &state)
{
    QTemporaryDir dir;
    const auto version = XLSWriteVersion(state.range(0));
    const QString path = dir.path() + QStringLiteral("/big.xls");
    WriteWorkbook(path, version);
    Counts counts;
    for (auto _ : state)
        counts = ReadWorkbook(path);
    if (counts.numbers + counts.strings != qint64(Rows) * Cols)
        state.SkipWithError("the workbook did not read back whole");
    state.counters["cells"] = double(counts.numbers + counts.strings);
}
BENCHMARK(BM_ReadWorkbook)->Arg(xls97)->Arg(xls50)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    PrintingPrompter prompter;
    ScopedService<Prompter> prompterScope(&ProgramServices::prompter, &prompter);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return prompter.shown == 0 ? 0 : 1;
}
