// One hidden retrieval pass from a POP3 server on 127.0.0.1 into the Inbox
// of a new database, timed. Driven by pop3_vs_fetchmail.sh.
//
//   pop3_retrieve_bench <port> <user> <password> <database folder>
//
// Prints "stored=<n> seconds=<s>" on success.
#include "BenchSupport.h"
#include "data/QVdata.h"
#include "mail/RetrievalRun.h"
#include "platform/AppServices.h"
#include "platform/FormatSettings.h"
#include "platform/Prompter.h"
#include "settings/LiveSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

namespace {

// Any message box of the pass is a failure of the run: print it.
class BenchHost : public DataModuleHost {
public:
    explicit BenchHost(const QString &folder) : m_folder(folder) {}
    QString DefaultDatabasePath() override { return m_folder; }

private:
    QString m_folder;
};

} // namespace

int main(int argc, char **argv)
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

    QuietServices services(folder);
    AppServices::setInstance(&services);
    PrintingPrompter prompter;
    Prompter::setInstance(&prompter);
    BenchHost host(folder);
    DataModuleHost::setInstance(&host);

    TdmQV dm;
    dm.OpenDatabase(folder, false);
    if (!dm.DatabaseOpen()) {
        std::fprintf(stderr, "cannot open a database in %s\n", qPrintable(folder));
        return 1;
    }

    Options().RetrieveMethod = rmPOP;
    Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), QString::fromLocal8Bit(argv[2]),
                                                QString::fromLocal8Bit(argv[3]), false,
                                                QString::fromLocal8Bit(argv[1]).toInt());
    RetrievalShellHooks::instance().SetApplicationTitle = [](const QString &) {};
    RetrievalShellHooks::instance().ResetApplicationTitle = [] {};
    RetrievalShellHooks::instance().HideProgress = [] {};

    QElapsedTimer timer;
    timer.start();
    RunHiddenRetrieval(true);
    const double seconds = timer.nsecsElapsed() / 1e9;

    const int stored = dm.DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox"), {}, -1).toInt();
    std::printf("stored=%d seconds=%.3f\n", stored, seconds);
    Prompter::setInstance(nullptr);
    AppServices::setInstance(nullptr);
    DataModuleHost::setInstance(nullptr);
    return prompter.shown == 0 ? 0 : 1;
}
