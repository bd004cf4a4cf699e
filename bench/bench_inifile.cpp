// INI look-ups in a large section: reading every key of a section of 20,000
// keys, and writing that many new keys.
//
//   bench_inifile [--benchmark_filter=...]
#include "platform/IniFile.h"

#include <benchmark/benchmark.h>

namespace {

QString LargeSection(int keys)
{
    QString text = QStringLiteral("[Big]\r\n");
    for (int i = 0; i < keys; ++i)
        text += QStringLiteral("Key%1=value %1\r\n").arg(i);
    return text;
}

void BM_ReadEveryKey(benchmark::State &state)
{
    const int keys = int(state.range(0));
    IniFile ini;
    ini.SetText(LargeSection(keys));
    for (auto _ : state) {
        qint64 total = 0;
        for (const QString &key : ini.ReadSection(QStringLiteral("Big")))
            total += ini.ReadString(QStringLiteral("Big"), key, QString()).size();
        benchmark::DoNotOptimize(total);
    }
    state.SetComplexityN(keys);
}
BENCHMARK(BM_ReadEveryKey)->RangeMultiplier(4)->Range(1250, 20000)->Complexity();

void BM_WriteNewKeys(benchmark::State &state)
{
    const int keys = int(state.range(0));
    for (auto _ : state) {
        IniFile ini;
        for (int i = 0; i < keys; ++i)
            ini.WriteString(QStringLiteral("Big"), QStringLiteral("Key%1").arg(i), QStringLiteral("v"));
        benchmark::DoNotOptimize(ini.Modified());
    }
    state.SetComplexityN(keys);
}
BENCHMARK(BM_WriteNewKeys)->RangeMultiplier(4)->Range(1250, 20000)->Complexity();

} // namespace

BENCHMARK_MAIN();
