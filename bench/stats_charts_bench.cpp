// The statistics window over two years of daily counts (overall, one
// profile and three responses a day): the time to draw the activity graph
// and the membership chart at each time scale, from the grouped query to
// the painted chart, and the weekly main-window figure of a year of days
// (FillActivityChart over 52 weeks). The goal is under 300 ms a chart.
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-rel --target stats_charts_bench && build-rel/bench/stats_charts_bench [repetitions]

#include "BenchSupport.h"
#include "data/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/RegistryStore.h"
#include "records/Statistics.h"
#include "records/ui/StatisticsDialog.h"
#include "settings/LiveSettings.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramComposition.h"

#include <QApplication>
#include <QChartView>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int Days = 730;
constexpr double GoalMs = 300;

// A message box during the run is a failure of the run: printed and counted.
class CountingPrompter : public PrintingPrompter {
public:
    bool TrustCertificate(const CertificateDetails &) override { return false; }
};

// Two years of days up to today: type 0, profile 1 and responses 1..3.
void FillStatistics()
{
    Database &db = theDataModule->DBVdr();
    const SerialDateTime today = Date();
    db.StartTransaction();
    for (int d = 0; d < Days; ++d) {
        const SerialDateTime day = today - d;
        UpdateStatisticsRecord(0, 0, 20 + d % 7, d % 5, d % 3, d % 2, day, false);
        UpdateStatisticsRecord(1, 1, 10 + d % 5, d % 3, 0, 0, day, false);
        for (int response = 1; response <= 3; ++response)
            UpdateStatisticsRecord(2, response, 3 + (d + response) % 4, (d * response) % 3, 0, 0, day, false);
    }
    db.Commit();
}

template <class Draw> double Time(int repetitions, Draw draw)
{
    std::vector<double> runs;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer t;
        t.start();
        draw();
        runs.push_back(Ms(t));
        QApplication::processEvents();
    }
    return Median(runs);
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    ProgramComposition composition;
    composition.Install(Services());
    CountingPrompter prompter;
    Services().prompter = &prompter;
    RegistryStore::SetFolder(dir.path() + QStringLiteral("/registry"));
    StartUpObjects objects = StartUp({QStringLiteral("/NEW")});
    if (!objects.ok || !theDataModule || !theDataModule->DatabaseOpen()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    std::fprintf(stderr, "writing %d days of statistics ...\n", Days);
    FillStatistics();
    Options().DisableStatistics = false;

    std::printf("Statistics window over %d days of daily counts (%d records), median of %d\n", Days, Days * 5,
                repetitions);
    bool met = true;
    const char *scales[5] = {"daily", "weekly", "monthly", "quarterly", "yearly"};
    StatisticsDialog w;
    w.resize(900, 600);
    w.show();
    QApplication::processEvents();
    for (int scale = 0; scale < 5; ++scale) {
        Options().StatsChartsTimeScale = scale;
        w.Period.Scale = scale;
        w.pgcStats->setCurrentIndex(3);
        const double activity = Time(repetitions, [&] {
            w.DrawActivityGraph();
            w.chtActivity->grab();
        });
        w.pgcStats->setCurrentIndex(4);
        const double membership = Time(repetitions, [&] {
            w.DrawMembershipChart();
            w.chtMembership->grab();
        });
        met = met && activity < GoalMs && membership < GoalMs;
        std::printf("  %-9s activity graph %7.1f ms, membership chart %7.1f ms\n", scales[scale], activity, membership);
    }
    // The main window's weekly chart over a year of days.
    const double weekly = Time(repetitions, [] {
        StatisticsChart chart;
        ChartSeries replied, forwarded, archived, deleted;
        FillActivityChart(chart, &replied, &forwarded, &archived, &deleted, 0, sgWeekly, 0, Date() - 364, Now());
    });
    met = met && weekly < GoalMs;
    std::printf("  a year of days as 52 weekly bars (the query and the points): %.1f ms\n", weekly);
    std::printf("goal: every chart under %.0f ms: %s\n", GoalMs, met ? "met" : "NOT met");
    w.close();
    ShutDown(objects);
    return prompter.shown == 0 ? 0 : 2;
}
