// The HTML editor's load times: ready for typing after the control is created
// (goal < 500 ms for the first control of the program, the engine's start
// included), a later document load (< 100 ms) and a 1 MB message (< 1 s).
#include "htmledit/ui/ProfDHTMLEdit2.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <unistd.h>

namespace {

void WaitReady(TProfDHTMLEdit2 &editor)
{
    while (!editor.IsReady()) {
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

QString Message(int bytes)
{
    QString html = QStringLiteral("<html><body>");
    const QString paragraph =
        QStringLiteral("<p>Thank you for your message. We will look into the matter and answer soon.</p>");
    while (html.size() < bytes)
        html += paragraph;
    return html + QStringLiteral("</body></html>");
}

// The first control of the program pays for the engine's start; measured once.
double FirstReadyMs = -1;

void BM_FirstControlReady(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(FirstReadyMs);
    state.counters["first_ready_ms"] = FirstReadyMs;
}
BENCHMARK(BM_FirstControlReady)->Iterations(1);

void BM_ControlReady(benchmark::State &state)
{
    for (auto _ : state) {
        TProfDHTMLEdit2 editor;
        editor.resize(800, 600);
        editor.show();
        WaitReady(editor);
    }
}
BENCHMARK(BM_ControlReady)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_LoadDocument(benchmark::State &state)
{
    TProfDHTMLEdit2 editor;
    editor.resize(800, 600);
    editor.show();
    WaitReady(editor);
    const QString html = Message(int(state.range(0)));
    for (auto _ : state) {
        if (!editor.WriteDocumentSource(html))
            state.SkipWithError("the document did not load");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * html.size());
}
BENCHMARK(BM_LoadDocument)->Arg(4 * 1024)->Arg(1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (qgetenv("QT_QPA_PLATFORM").isEmpty())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The engine's sandbox refuses to run as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);
    {
        QElapsedTimer t;
        t.start();
        TProfDHTMLEdit2 editor;
        editor.resize(800, 600);
        editor.show();
        WaitReady(editor);
        FirstReadyMs = double(t.nsecsElapsed()) / 1e6;
        std::fprintf(stderr, "first control ready after %.1f ms\n", FirstReadyMs);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
