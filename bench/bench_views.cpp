// The main window over a large History: with 100,000 History records (all in
// the current month, so that the Mail History view's first filter shows them
// all), the time from choosing Mail History to the first screen of rows
// painted, the time to page through the grid from the first row to the last,
// and the memory the program holds before and after that scroll.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-rel --target bench_views && QT_QPA_PLATFORM=offscreen build-rel/bench/bench_views

#include "BenchSupport.h"
#include "BenchText.h"
#include "data/QVdata.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/RegistryStore.h"
#include "platform/Table.h"
#include "settings/LiveSettings.h"
#include "shared/KDateUtils.h"
#include "shell/ui/MessageGridModel.h"
#include "shell/ui/OLQVmain.h"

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
    const double span = qMax(now - start, 0.5);
    benchtext::Generator g(4321);
    sqlite3 *h = db.NativeHandle();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO \"History\" (\"Date\", \"ToRecipients\", \"SenderEmail\", \"SenderFullName\", "
                       "\"Subject\", \"Body\", \"PlainTextBody\", \"UserID\", \"HistoryCode\") "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    db.StartTransaction();
    for (int i = 0; i < Records; ++i) {
        const QByteArray sender = QStringLiteral("customer%1@example.org").arg(i % 7000).toUtf8();
        const QByteArray subject = g.Text(50).left(80).trimmed().toUtf8();
        const QByteArray body = g.Text(1024).toUtf8();
        sqlite3_bind_double(st, 1, start + span * i / Records);
        sqlite3_bind_text(st, 2, "support@example.com", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, subject.constData(), int(subject.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 8, i % 7000);
        sqlite3_bind_int(st, 9, 1 + i % 4);
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("insert failed: %s", sqlite3_errmsg(h));
        sqlite3_reset(st);
    }
    db.Commit();
    sqlite3_finalize(st);
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    RegistryStore::SetFolder(dir.path() + QStringLiteral("/registry"));
    PrintingPrompter prompter;
    Prompter::setInstance(&prompter);

    StartUpObjects objects = StartUp({QStringLiteral("/NEW")});
    if (!objects.ok || !dmQV || !dmQV->DatabaseOpen()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    Tfrmmain &w = *objects.frmmain;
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
