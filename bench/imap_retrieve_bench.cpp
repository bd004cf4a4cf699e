// One hidden retrieval pass from an IMAP account on 127.0.0.1 (plain
// connection) into the Inbox of a new database, timed. Driven by
// imap_vs_pop3.sh.
//
//   imap_retrieve_bench <port> <user> <password> <database folder>
//
// Prints "stored=<n> seconds=<s>" on success.
#include "BenchSupport.h"
#include "data/QVdata.h"
#include "mail/MailSoftware.h"
#include "platform/AppServices.h"
#include "platform/FormatSettings.h"
#include "platform/Prompter.h"
#include "settings/LiveSettings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>

namespace {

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

    InstallMailSoftwareRoads();
    Options().RetrieveMethod = rmOutlook;
    TImapServerSettings &account = Options().ImapServer;
    account.Server = QStringLiteral("127.0.0.1");
    account.Port = QString::fromLocal8Bit(argv[1]).toInt();
    account.UserName = QString::fromLocal8Bit(argv[2]);
    account.Password = QString::fromLocal8Bit(argv[3]);
    account.UseSSL = false;
    account.UseStartTLS = false;
    RetrievalShellHooks::instance().SetApplicationTitle = [](const QString &) {};
    RetrievalShellHooks::instance().ResetApplicationTitle = [] {};
    RetrievalShellHooks::instance().HideProgress = [] {};

    QElapsedTimer timer;
    timer.start();
    RunHiddenRetrieval(true);
    const double seconds = timer.nsecsElapsed() / 1e9;

    const int stored = dm.DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM Inbox"), {}, -1).toInt();
    std::printf("stored=%d seconds=%.3f\n", stored, seconds);
    UninstallMailSoftwareRoads();
    Prompter::setInstance(nullptr);
    AppServices::setInstance(nullptr);
    DataModuleHost::setInstance(nullptr);
    return prompter.shown == 0 ? 0 : 1;
}
