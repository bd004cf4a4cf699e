// Importing a CSV file of contacts the way the import wizard does: the file
// loaded, its columns mapped from the headings, every row handed to the
// contact importer in one transaction with the progress display of the
// program (started offscreen on a new database). Prints the time of the
// load and of the import, and how many contacts the table then holds.
// bench/import_vs_python_csv.sh runs it beside Python's csv module reading
// the same file into SQLite.
//
//   bench_import FILE.csv
#include "BenchProgram.h"
#include "data/DataModule.h"
#include "exchange/ImportFieldMapping.h"
#include "exchange/MultiColumnImport.h"
#include "platform/FormatSettings.h"
#include "platform/Table.h"
#include "platform/ui/VandorApplication.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_import FILE.csv\n");
        return 2;
    }
    QTemporaryDir dir;
    PrepareOffscreenRun(dir);
    qputenv("XDG_CONFIG_HOME", (dir.path() + QStringLiteral("/config")).toUtf8());
    VandorApplication app(argc, argv);
    const QString file = QString::fromLocal8Bit(argv[1]);
    SetGlobalFormatSettings(FormatSettings::FromSystemLocale());
    ProgramComposition composition;
    PrintingPrompter prompter;
    StartUpObjects objects;
    if (!StartBenchProgram(dir, composition, prompter, objects))
        return 1;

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
    return clean ? 0 : 1;
}
