// Spelling a long reply: the live marks over a 20 KB reply (a reply of
// English-like text with field tokens and a misspelling every few sentences,
// above a quoted original), with Hunspell's American English dictionary, the
// words split afresh each time as after an edit. The goal: under 200 ms.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-rel --target bench_spelling && build-rel/bench/bench_spelling

#include "BenchText.h"
#include "htmledit/SpellChecker.h"
#include "htmledit/TextSpellTarget.h"
#include "respond/EditorSpelling.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// A reply of about Bytes characters: two thirds new text, one third the
// quoted original.
QString Reply(int bytes)
{
    benchtext::Generator gen(20261213);
    static const QStringList misspellings = {QStringLiteral("recieve"), QStringLiteral("teh"), QStringLiteral("adress"),
                                             QStringLiteral("definately"), QStringLiteral("seperate"),
                                             QStringLiteral("occured"), QStringLiteral("untill"), QStringLiteral("wich")};
    QString text = QStringLiteral("Dear %MESSAGE_SENDER_FIRST_NAME%,\r\n\r\n");
    int n = 0;
    while (text.size() < bytes * 2 / 3) {
        QString sentence = gen.Text(90);
        if (++n % 3 == 0)
            sentence += misspellings.at(n / 3 % misspellings.size()) + QStringLiteral(" %ORDER_NUMBER:Ref% ");
        text += sentence;
    }
    text += QStringLiteral("\r\n\r\n%PROFILE_SIGNATURE%\r\n\r\nOn 3/10/2024 Ann wrote:\r\n");
    while (text.size() < bytes) {
        const QString line = gen.Text(70).trimmed();
        text += QStringLiteral("> ") + line + QStringLiteral("\r\n");
    }
    return text;
}

HunspellChecker &Checker()
{
    static QTemporaryDir dir;
    static HunspellChecker checker(QStringLiteral("/usr/share/hunspell"), QStringLiteral("en_US"),
                                   dir.filePath(QStringLiteral("user_sp.adl")));
    return checker;
}

void BM_LiveMarksOnA20KBReply(benchmark::State &state)
{
    const QString text = Reply(20 * 1024);
    HunspellChecker &checker = Checker();
    if (!checker.IsLoaded()) {
        state.SkipWithError("no en_US dictionary in /usr/share/hunspell (package hunspell-en-us)");
        return;
    }
    int marks = 0;
    for (auto _ : state) {
        TextSpellTarget target;
        target.Text = [&text] { return text; };
        marks = MarkMisspelledWords(target, text, checker, {}, DefaultSpellOptions);
        benchmark::DoNotOptimize(marks);
    }
    if (qEnvironmentVariableIsSet("VR_BENCH_SHOW_MARKS")) {
        TextSpellTarget target;
        target.Text = [&text] { return text; };
        MarkMisspelledWords(target, text, checker, {}, DefaultSpellOptions);
        QStringList words;
        for (const auto &m : target.Marks())
            words << text.mid(m.first, m.second - m.first);
        words.removeDuplicates();
        std::fprintf(stderr, "%s\n", qPrintable(words.join(QLatin1Char(' '))));
    }
    state.counters["chars"] = double(text.size());
    state.counters["marks"] = marks;
}
BENCHMARK(BM_LiveMarksOnA20KBReply)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
