// The main window over a large History: with 100,000 History records (all in
// the current month, so that the Mail History view's first filter shows them
// all), the time from choosing Mail History to the first screen of rows
// painted, the time to page through the grid from the first row to the last,
// and the memory the program holds before and after that scroll.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-rel --target bench_views && QT_QPA_PLATFORM=offscreen build-rel/bench/bench_views

#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchText.h"
#include "data/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/RegistryStore.h"
#include "platform/Table.h"
#include "settings/LiveSettings.h"
#include "shared/DatePeriods.h"
#include "shell/ui/MessageGridModel.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int Records = 100000;

// Resident memory of the process in MB.
double ResidentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void FillHistory(Database &db)
{
    const TDateTime now = Now();
    const TDateTime start = EncodeDate(CurrentYear(), CurrentMonth(), 1);
    FillBenchHistory(db, Records, 7000, start, start + qMax(now - start, 0.5));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    PrepareOffscreenRun(dir);
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    ProgramComposition composition;
    PrintingPrompter prompter;
    StartUpObjects objects;
    if (!StartBenchProgram(dir, composition, prompter, objects))
        return 1;
    MainWindow &w = *objects.frmmain;
    std::fprintf(stderr, "building a History of %d records ...\n", Records);
    FillHistory(dmQV->DBVdr());
    dmQV->tblHistory->Refresh();
    w.resize(1200, 800);
    w.show();
    w.ShowCurrentMode(true);
    w.SetCurrentMode(1);
    QApplication::processEvents();
    QTreeView *grid = w.dxgMessages;

    // Choosing Mail History until its first screen is painted.
    std::vector<double> switches;
    double first = 0;
    for (int r = 0; r < repetitions + 1; ++r) {
        w.SetCurrentMode(1);
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        w.SetCurrentMode(4);
        grid->viewport()->repaint();
        const double ms = Ms(t);
        if (r == 0)
            first = ms;
        else
            switches.push_back(ms);
        QApplication::processEvents();
    }
    const int shown = w.MessagesModel()->RecordCount();

    // Paging from the first row to the last, painting every page.
    grid->setFocus();
    QScrollBar *bar = grid->verticalScrollBar();
    const double before = ResidentMB();
    QElapsedTimer t;
    t.start();
    int pages = 0;
    for (int value = 0;; value += bar->pageStep()) {
        bar->setValue(qMin(value, bar->maximum()));
        grid->viewport()->repaint();
        ++pages;
        if (value >= bar->maximum())
            break;
    }
    const double scroll = Ms(t);
    const double after = ResidentMB();
    // And back to the top in jumps, as a dragged scroll bar does.
    QElapsedTimer back;
    back.start();
    for (int step = 10; step >= 0; --step) {
        bar->setValue(bar->maximum() * step / 10);
        grid->viewport()->repaint();
    }
    const double jumps = Ms(back);
    const double end = ResidentMB();

    std::printf("Mail History over %d History records (%d shown by the month filter)\n", Records, shown);
    std::printf("  choosing Mail History until the first screen is painted: first %.1f ms, then median %.1f ms "
                "(of %d)\n",
                first, Median(switches), repetitions);
    std::printf("  paging end to end: %d pages in %.0f ms (%.2f ms a page)\n", pages, scroll, scroll / pages);
    std::printf("  11 jumps across the whole list: %.1f ms\n", jumps);
    std::printf("  resident memory: %.1f MB before the scroll, %.1f MB after it, %.1f MB after the jumps\n", before,
                after, end);
    ShutDown(objects);
    return prompter.shown == 0 ? 0 : 2;
}
