#pragma once
// The frame of the retrieval benchmarks: one hidden retrieval pass from a
// server on 127.0.0.1 into the Inbox of a new database, timed.
//
//   <program> <port> <user> <password> <database folder>
//
// Prints "stored=<n> seconds=<s>"; returns 0 when no message box was shown,
// 1 when one was or the database did not open, 2 for wrong arguments.
#include "BenchSupport.h"
#include "TestDataModuleHost.h"
#include "data/DataModule.h"
#include "mail/RetrievalShell.h"
#include "platform/AppServices.h"
#include "platform/FormatSettings.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "shell/ui/ProgramComposition.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>

// The pass without a main window: no title or progress to show.
class UntitledRetrievalShell : public RetrievalShell {
public:
    void SetApplicationTitle(const QString &) override {}
    void ResetApplicationTitle() override {}
    void HideProgress() override {}
};

// Configure sets the account up for the port, user and password; Finish runs
// after the pass, while the database is still open.
inline int RunRetrievalBench(int argc, char **argv,
                             const std::function<void(int Port, const QString &User, const QString &Password)> &Configure,
                             const std::function<void()> &Finish = {})
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <port> <user> <password> <database folder>\n", argv[0]);
        return 2;
    }
    SetGlobalFormatSettings(FormatSettings::UsEnglish());
    const QString folder = QDir(QString::fromLocal8Bit(argv[4])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(folder);

    ProgramComposition composition;
    composition.Install(Services());
    UntitledRetrievalShell shell;
    ScopedService<RetrievalShellHooks> shellScope(&ProgramServices::retrievalShell, &shell);
    QuietServices services(folder);
    ScopedService<AppServices> servicesScope(&ProgramServices::appServices, &services);
    PrintingPrompter prompter;
    ScopedService<Prompter> prompterScope(&ProgramServices::prompter, &prompter);
    TestDataModuleHost host;
    host.defaultPath = folder;

    DataModule dm;
    dm.OpenDatabase(folder, false);
    if (!dm.DatabaseOpen()) {
        std::fprintf(stderr, "cannot open a database in %s\n", qPrintable(folder));
        return 1;
    }

    Configure(QString::fromLocal8Bit(argv[1]).toInt(), QString::fromLocal8Bit(argv[2]),
              QString::fromLocal8Bit(argv[3]));

    QElapsedTimer timer;
    timer.start();
    RunHiddenRetrieval(true);
    const double seconds = timer.nsecsElapsed() / 1e9;

    const int stored = dm.DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox"), {}, -1).toInt();
    std::printf("stored=%d seconds=%.3f\n", stored, seconds);
    if (Finish)
        Finish();
    return prompter.shown == 0 ? 0 : 1;
}
