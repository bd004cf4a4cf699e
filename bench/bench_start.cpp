// Start and exit of the program beside a bare QMainWindow built and linked the
// same way but against Qt Widgets alone (bench_bare_window): the time from
// starting the process to the main window painted, over a database of 100,000
// History records, and the time from asking it to end to the process gone,
// also with the HTML engine started.
//
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-bench --target bench_start bench_bare_window && build-bench/bench/bench_start 7
//
// The driver prepares the data once ("prepare DIR"), then starts Runs times in
// turn bench_bare_window, this program as "program DIR" and as "program DIR
// warm". Each child prints the monotonic clock when its window has painted and
// when it was asked to end, the number of shared objects it has loaded and the
// size its window painted at; the driver reads the clock before it starts the
// child and after the child has ended. The bare window is given the size of
// the program's main window (a larger window costs more to paint).

#include "BenchProgram.h"
#include "BenchSupport.h"
#include "StartTiming.h"
#include "data/DataModule.h"
#include "htmledit/ui/HtmlEngineHost.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/ui/VandorApplication.h"
#include "shared/DatePeriods.h"

#include <QApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int Records = 100000;

void SetDataEnvironment(const QString &Dir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("XDG_DATA_HOME", (Dir + QStringLiteral("/data")).toUtf8());
}

int Prepare(int argc, char **argv, const QString &Dir)
{
    SetDataEnvironment(Dir);
    QApplication app(argc, argv);
    ProgramComposition composition;
    PrintingPrompter prompter;
    StartUpObjects objects;
    RegistryStore::SetFolder(Dir + QStringLiteral("/registry"));
    composition.Install(Services());
    Services().prompter = &prompter;
    objects = StartUp({QStringLiteral("/NEW")});
    if (!objects.ok || !theDataModule || !theDataModule->DatabaseOpen()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    objects.theMainWindow->RunSetUpWizardDialog = [](bool) { return SetUpWizardResult(); };
    const SerialDateTime now = Now();
    const SerialDateTime start = EncodeDate(CurrentYear(), CurrentMonth(), 1);
    FillBenchHistory(theDataModule->DBVdr(), Records, 7000, start, start + qMax(now - start, 0.5));
    // One showing, so that the first-start work is behind the measured runs.
    FirstPaint painted(objects.theMainWindow);
    QTimer::singleShot(0, objects.theMainWindow, [&] { objects.theMainWindow->show(); });
    app.exec();
    ShutDown(objects);
    return 0;
}

// As main() starts and ends the program (its own message boxes printed, its
// first-start set-up closed at once).
// Warm: the HTML engine is started after the window painted, as the program
// does half a second later, and the exit is asked for once it runs.
int Program(int argc, char **argv, const QString &Dir, bool Warm)
{
    SetDataEnvironment(Dir);
    VandorApplication app(argc, argv);
    ProgramComposition composition;
    PrintingPrompter prompter;
    RegistryStore::SetFolder(Dir + QStringLiteral("/registry"));
    composition.Install(Services());
    Services().prompter = &prompter;
    QApplication::setApplicationName(QStringLiteral("Vandor Relay"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vandor Relay"));
    SetGlobalFormatSettings(FormatSettings::FromSystemLocale());
    StartUpObjects objects = StartUp({QStringLiteral("/NEW")}, MainWindowFactory());
    if (!objects.ok)
        return 1;
    MainWindow *window = objects.theMainWindow;
    window->RunSetUpWizardDialog = [](bool) { return SetUpWizardResult(); };
    FirstPaint painted(window);
    QTimer::singleShot(0, window, [window] { window->show(); });
    app.exec();
    const double shown = painted.at;
    const int loaded = painted.objects;
    const QSize size = painted.size;
    if (Warm) {
        HtmlEngineHost::WarmUp();
        QTimer::singleShot(1500, &app, &QCoreApplication::quit);
        app.exec();
    }
    const double exitAsked = Warm ? MonotonicMs() : shown;
    ShutDown(objects);
    ReportStart(shown, exitAsked, loaded, size);
    return prompter.shown == 0 ? 0 : 2;
}

struct Run {
    double shown = 0; // start to the window painted
    double exit = 0;  // the exit asked for to the process gone
    int objects = 0;  // shared objects loaded when it painted
    int width = 0, height = 0; // the window's size when it painted
};

// Runs Program with Args (Args[0] its name) and reads its report.
bool Child(const std::string &Program, const std::vector<std::string> &Args, Run &Out)
{
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char *> argv;
    for (const std::string &a : Args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const double started = MonotonicMs();
    const int rc = posix_spawn(&pid, Program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        return false;
    }
    std::string text;
    char buffer[256];
    ssize_t n = 0;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const double ended = MonotonicMs();
    double shown = 0, exitAsked = 0;
    if (std::sscanf(text.c_str(), "%lf %lf %d %d %d", &shown, &exitAsked, &Out.objects, &Out.width, &Out.height) != 5 || shown <= 0 ||
        !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s did not run to its end (%s)\n", Program.c_str(), text.c_str());
        return false;
    }
    Out.shown = shown - started;
    Out.exit = ended - exitAsked;
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 2 && std::strcmp(argv[1], "prepare") == 0)
        return Prepare(argc, argv, QString::fromLocal8Bit(argv[2]));
    if (argc > 2 && std::strcmp(argv[1], "program") == 0)
        return Program(argc, argv, QString::fromLocal8Bit(argv[2]), argc > 3 && std::strcmp(argv[3], "warm") == 0);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    const std::string bareWindow =
        QFileInfo(QString::fromStdString(self)).absolutePath().toStdString() + "/bench_bare_window";
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString();
    std::fprintf(stderr, "building a History of %d records ...\n", Records);
    Run ignored;
    {
        const double started = MonotonicMs();
        pid_t pid = 0;
        std::vector<std::string> args = {"bench_start", "prepare", path};
        std::vector<char *> a;
        for (std::string &s : args)
            a.push_back(s.data());
        a.push_back(nullptr);
        int status = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, a.data(), environ) != 0 ||
            waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "the data could not be prepared\n");
            return 1;
        }
        std::fprintf(stderr, "prepared in %.0f ms\n", MonotonicMs() - started);
    }
    // A first start of each warms the file cache; the program's tells the
    // size its main window paints at, which the bare window is given.
    Run first;
    if (!Child(self, {"bench_start", "program", path}, first))
        return 1;
    const std::string width = std::to_string(first.width), height = std::to_string(first.height);
    if (!Child(bareWindow, {"bench_bare_window", width, height}, ignored))
        return 1;
    std::vector<double> bareShown, bareExit, shown, exits, warmExits, ratios;
    Run bare, program, warm;
    // The two starts take turns at going first, and the runs with the HTML
    // engine come after them all: a process started just after another has
    // freed much memory gets its pages cheaper (on a virtual machine, pages
    // the host has not taken back yet), so no timed start follows the
    // engine's exit and neither always follows the other.
    for (int r = 0; r < runs; ++r) {
        const auto runBare = [&] { return Child(bareWindow, {"bench_bare_window", width, height}, bare); };
        const auto runProgram = [&] { return Child(self, {"bench_start", "program", path}, program); };
        if (!(r % 2 == 0 ? runBare() && runProgram() : runProgram() && runBare()))
            return 1;
        bareShown.push_back(bare.shown);
        bareExit.push_back(bare.exit);
        shown.push_back(program.shown);
        exits.push_back(program.exit);
        ratios.push_back(program.shown / bare.shown);
    }
    for (int r = 0; r < runs; ++r) {
        if (!Child(self, {"bench_start", "program", path, "warm"}, warm))
            return 1;
        warmExits.push_back(warm.exit);
    }
    double load[3] = {0, 0, 0};
    if (FILE *f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &load[0], &load[1], &load[2]) != 3)
            load[0] = 0;
        std::fclose(f);
    }
    const QByteArray display = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? "offscreen" : qgetenv("QT_QPA_PLATFORM");
    std::printf("start to the main window painted, %d History records (median of %d, load average %.2f, display %s):\n",
                Records, runs, load[0], display.constData());
    // A round's two starts meet the same state of the machine: the median of
    // the rounds' ratios is steadier than the ratio of the medians.
    std::printf("  program %.1f ms, bare QMainWindow %.1f ms: %.2fx (median of the rounds' ratios; ratio of the medians %.2fx)\n",
                Median(shown), Median(bareShown), Median(ratios), Median(shown) / Median(bareShown));
    std::printf("  shared objects loaded: program %d, bare %d\n", program.objects, bare.objects);
    std::printf("  window painted at: program %d x %d, bare %d x %d\n", program.width, program.height, bare.width, bare.height);
    std::printf("  exit (painted to the process gone): program %.1f ms, bare %.1f ms\n", Median(exits),
                Median(bareExit));
    std::printf("  exit with the HTML engine running: program %.1f ms, slowest %.1f ms\n", Median(warmExits),
                *std::max_element(warmExits.begin(), warmExits.end()));
    return 0;
}
