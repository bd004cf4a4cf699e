// Importing a CSV file of contacts the way the import wizard does: the file
// loaded, its columns mapped from the headings, every row handed to the
// contact importer in one transaction with the progress display of the
// program (started offscreen on a new database). Prints the time of the
// load and of the import, and how many contacts the table then holds.
// bench/import_vs_python_csv.sh runs it beside Python's csv module reading
// the same file into SQLite.
//
//   bench_import FILE.csv
#include "data/DataModule.h"
#include "exchange/ImportFieldMapping.h"
#include "exchange/MultiColumnImport.h"
#include "platform/FormatSettings.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/RegistryStore.h"
#include "platform/Table.h"
#include "platform/ui/VandorApplication.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramComposition.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// A message box during the run is a failure of the run: printed and answered No.
class PrintingPrompter : public Prompter {
public:
    int shown = 0;
    ModalResult Message(const QString &text, MsgKind, MsgButtons, const QString &, MsgButton) override
    {
        ++shown;
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return mrNo;
    }
    bool InputQuery(const QString &, const QString &, QString &, bool) override { return false; }
    QString OpenFile(const QString &, const QString &, const QString &) override { return QString(); }
    QStringList OpenFiles(const QString &, const QString &, const QString &) override { return {}; }
    QString SaveFile(const QString &, const QString &, const QString &, const QString &) override { return QString(); }
    QString ChooseFolder(const QString &, const QString &) override { return QString(); }
    bool TrustCertificate(const CertificateDetails &) override { return false; }
};

double Ms(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }
} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_import FILE.csv\n");
        return 2;
    }
    QTemporaryDir dir;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("XDG_DATA_HOME", (dir.path() + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    VandorApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[1]);
    ProgramComposition composition;
    composition.Install(Services());
    PrintingPrompter prompter;
    Prompter *installed = Services().prompter;
    Services().prompter = &prompter;
    SetGlobalFormatSettings(FormatSettings::FromSystemLocale());
    RegistryStore::SetFolder(dir.path() + QStringLiteral("/registry"));
    StartUpObjects objects = StartUp({QStringLiteral("/NEW")});
    if (!objects.ok || !theDataModule || !theDataModule->DatabaseOpen()) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    ImportFileContent content;
    LoadImportFile(file, content);
    ImportFieldMapping mapping;
    mapping.Kind = ikContacts;
    mapping.HeaderRow = content.HeaderRow;
    mapping.FirstRow = content.FirstRow;
    mapping.Build(false, true, true);
    const double load = Ms(timer);

    timer.restart();
    MultiColumnImport import;
    import.Kind = ikContacts;
    import.FileName = file;
    import.HasHeaderRow = mapping.HasHeaderRow();
    import.Delimiter = content.Delimiter;
    import.Mapping = mapping.MappingList();
    import.DuplicateAction = 1;
    const MultiColumnImportResult result = ImportMultiColumnFile(import);
    const double run = Ms(timer);
    const int contacts = theDataModule->tblContacts->RecordCount();
    std::printf("load+mapping %.1f ms, import %.1f ms (%.1f s), rows %d, imported %d, errors %lld, contacts %d\n",
                load, run, run / 1000.0, result.Handed, result.Imported, static_cast<long long>(result.Errors.size()),
                contacts);
    const bool clean = prompter.shown == 0 && result.Errors.isEmpty() && !result.Cancelled && !result.Failed;
    ShutDown(objects);
    Services().prompter = installed;
    return clean ? 0 : 1;
}
