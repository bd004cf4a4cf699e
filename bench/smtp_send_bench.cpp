// One automated sending run of the Outbox through an SMTP server on
// 127.0.0.1, timed. Driven by smtp_vs_smtplib.sh.
//
//   smtp_send_bench <port> <count> <database folder> <message folder> [history]
//
// Fills the History of the database in <database folder> up to <history>
// records of about 2 KB of English text (a database that holds them already
// is used as it is), queues <count> replies of about 10 KB in its Outbox,
// writes each one's wire form as <message folder>/NNNN.eml (for the
// comparison), then times the sending run. Prints "sent=<n> seconds=<s>
// cpu=<s>", the last the processor time the program spent in the run (user
// and system), which a busy machine disturbs less than the elapsed time.
#include "BenchSupport.h"
#include "BenchText.h"
#include "TestAutomationHost.h"
#include "TestDataModuleHost.h"
#include "data/DataModule.h"
#include "data/MessageRecords.h"
#include "mail/SendingModule.h"
#include "platform/AppServices.h"
#include "platform/FormatSettings.h"
#include "platform/MimeComposer.h"
#include "platform/Prompter.h"
#include "platform/SqlStatement.h"
#include "settings/LiveSettings.h"
#include "shell/AutomationTimers.h"
#include "shell/ui/ProgramComposition.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <sys/resource.h>

namespace {

// About 10 KB of reply text.
QString ReplyBody(int n)
{
    QString body = QStringLiteral("Dear customer,\r\n\r\nthank you for your message number %1.\r\n\r\n").arg(n);
    const QString line = QStringLiteral("Our support team has looked at your question and here is the answer. ");
    while (body.size() < 10000)
        body += line + QString::number(body.size()) + QStringLiteral("\r\n");
    return body + QStringLiteral("\r\nKind regards,\r\nAnn Lee\r\n");
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SetGlobalFormatSettings(FormatSettings::UsEnglish());
    if (argc < 5) {
        std::fprintf(stderr, "usage: smtp_send_bench <port> <count> <database folder> <message folder>\n");
        return 2;
    }
    const int port = QString::fromLocal8Bit(argv[1]).toInt();
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const QString dbFolder = QDir(QString::fromLocal8Bit(argv[3])).absolutePath() + QLatin1Char('/');
    const QString messageFolder = QDir(QString::fromLocal8Bit(argv[4])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(dbFolder);
    QDir().mkpath(messageFolder);

    ProgramComposition composition;
    composition.Install(Services());
    QuietServices services(dbFolder);
    ScopedService<AppServices> servicesScope(&ProgramServices::appServices, &services);
    PrintingPrompter prompter;
    ScopedService<Prompter> prompterScope(&ProgramServices::prompter, &prompter);
    TestDataModuleHost host;
    host.defaultPath = dbFolder;

    Options() = LiveSettings();
    Options().SendMethod = smSMTP;
    Options().CheckForInternetConnection = false;
    Options().AlwaysShowSendingErrors = false;
    Options().SmtpServer =
        MakeSmtpServerSettings(QStringLiteral("127.0.0.1"), false, QString(), QString(), false, port);

    DatabasePath = dbFolder;
    DataModule dm;
    dm.OpenDatabase(dbFolder, false);
    if (!dm.DatabaseOpen()) {
        std::fprintf(stderr, "the database could not be opened\n");
        return 1;
    }
    const int history = argc > 5 ? QString::fromLocal8Bit(argv[5]).toInt() : 0;
    const int have = dm.DBVdr().SelectValue(QStringLiteral("SELECT count(*) FROM \"History\"")).toInt();
    if (have < history) {
        std::fprintf(stderr, "filling the History up to %d records ...\n", history);
        benchtext::Generator g(1234);
        SqlStatement insert(dm.DBVdr(),
                            QStringLiteral("INSERT INTO \"History\" (\"Date\", \"ToRecipients\", \"SenderEmail\", "
                                           "\"SenderFullName\", \"Subject\", \"Body\", \"PlainTextBody\", \"UserID\", "
                                           "\"HistoryCode\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            QStringLiteral("filling the History"));
        dm.DBVdr().StartTransaction();
        for (int i = have; i < history; ++i) {
            const QString body = g.Text(2048);
            insert.Bind({45000.0 + i / 100.0, QStringLiteral("customer%1@example.org").arg(i % 7000),
                         QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"), g.Text(50).left(60).trimmed(),
                         body, body, 0, 1});
            insert.Exec();
            insert.Reset();
        }
        IndexRowsWrittenBySql(dm.DBVdr(), TableNames::History);
        dm.DBVdr().Commit();
        dm.tblHistory->Refresh();
    }

    const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"));
    for (int n = 1; n <= count; ++n) {
        const QString to = QStringLiteral("customer%1@example.org").arg(n);
        const OutgoingMessage msg = MakePlainOutgoingMessage(QStringLiteral("RE: Question %1").arg(n), ReplyBody(n), false);
        if (!AddMessageToOutbox({.To = {to},
                                 .Profile = -1,
                                 .Message = msg,
                                 .Sender = sender})) {
            std::fprintf(stderr, "queueing failed\n");
            return 1;
        }
        // The same reply as a file for the other sender.
        MimeMessageSpec spec;
        spec.From = MimeMailbox{sender.Name, sender.Address};
        spec.To << MimeMailbox{QString(), to};
        spec.Subject = msg.Subject;
        spec.Body = msg.Body;
        QByteArray data;
        QString error;
        ComposeMimeMessage(spec, data, error);
        QFile file(messageFolder + QStringLiteral("%1.eml").arg(n, 4, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()) {
            std::fprintf(stderr, "writing the message file failed\n");
            return 1;
        }
    }

    TestAutomationHost automationHost;
    AutomationTimers automation(automationHost);
    const auto cpuSeconds = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double cpuBefore = cpuSeconds();
    QElapsedTimer timer;
    timer.start();
    automation.SendAutomatedMessages(false);
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpu = cpuSeconds() - cpuBefore;
    const int left = dm.tblOutbox->RecordCount();
    const int filed = dm.DBVdr().SelectValue(QStringLiteral("SELECT count(*) FROM \"History\"")).toInt();
    std::printf("sent=%d seconds=%.3f cpu=%.3f history=%d\n", count - left, seconds, cpu, filed);
    FreeMailSendModule();
    dm.CloseDatabase();
    return left == 0 ? 0 : 1;
}
