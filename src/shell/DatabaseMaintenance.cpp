/*
 * Loads and saves the maintenance choices in an ini file and runs the chosen steps in a fixed
 * order. PerformMaintenance does not know how a step works: it calls the functions of a
 * MaintenanceSteps, which DefaultMaintenanceSteps fills with the real work, and turns their
 * results into one MaintenanceEnd. MaintenanceEndText puts that end into words for the user.
 */
#include "shell/DatabaseMaintenance.h"
#include "data/DataModule.h"
#include "fields/ResponseSuggestion.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "records/Statistics.h"
#include "shared/GeneralRoutines.h"
#include "shell/DatabaseBackUp.h"
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include "platform/ProgramServices.h"

namespace {
const QString Section = QStringLiteral("Optimize_Settings");

// Applied to both month counts on reading, so that an ini file edited by hand cannot give a period
// outside the limits.
int ClampMonths(int months) { return qBound(MinMaintenanceMonths, months, MaxMaintenanceMonths); }
} // namespace

OptimizeSettings ReadOptimizeSettings(const QString &IniFileName, const OptimizeSettings &Current)
{
    IniFile ini(IniFileName);
    // A missing file is no error and leads to the defaults below. A file that exists but cannot be
    // loaded raises, so it is not mistaken for a first run.
    if (QFile::exists(IniFileName) && !ini.Load())
        throw EFileError(QStringLiteral("Unable to read ") + IniFileName);
    // Starting from a copy keeps the value of any setting that is not read below.
    OptimizeSettings s = Current;
    auto boolean = [&ini](const char *key, bool def) {
        return StringToBooleanDef(ini.ReadString(Section, QString::fromLatin1(key), QString()), def);
    };
    s.LastUpdate = ini.ReadString(Section, QStringLiteral("LastUpdate"), QStringLiteral("Never"));
    s.Optimize = boolean("Optimize", true);
    s.Repair = boolean("Repair", true);
    s.OptimizeBayesDB = boolean("OptimizeBayesDB", true);
    // The two steps that remove records, this one and DBLogs, are off unless the file turns them
    // on; the other three default to on.
    s.Statistics = boolean("Statistics", false);
    s.DBLogs = boolean("DBLogs", false);
    s.StatisticsMonths = ClampMonths(ini.ReadInteger(Section, QStringLiteral("Statistics_Months"), 36));
    s.DBLogsMonths = ClampMonths(ini.ReadInteger(Section, QStringLiteral("DBLogs_Months"), 36));
    return s;
}

// Raises EFileError when the file cannot be written. Settings is changed only in its LastUpdate,
// and the month counts are written as they are, without clamping.
void WriteOptimizeSettings(const QString &IniFileName, OptimizeSettings &Settings, SerialDateTime Now)
{
    IniFile ini(IniFileName);
    auto boolean = [&ini](const char *key, bool value) {
        ini.WriteString(Section, QString::fromLatin1(key), value ? QStringLiteral("True") : QStringLiteral("False"));
    };
    boolean("Optimize", Settings.Optimize);
    boolean("Repair", Settings.Repair);
    boolean("OptimizeBayesDB", Settings.OptimizeBayesDB);
    boolean("Statistics", Settings.Statistics);
    boolean("DBLogs", Settings.DBLogs);
    ini.WriteString(Section, QStringLiteral("Statistics_Months"), QString::number(Settings.StatisticsMonths));
    ini.WriteString(Section, QStringLiteral("DBLogs_Months"), QString::number(Settings.DBLogsMonths));
    const QString stamp = DateTimeToStr(Now);
    ini.WriteString(Section, QStringLiteral("LastUpdate"), stamp);
    if (!ini.UpdateFile())
        throw EFileError(QStringLiteral("Unable to write ") + IniFileName);
    // Set only after the file was written, so a failed save does not leave a new date in memory.
    Settings.LastUpdate = stamp;
}

void DeleteDatabaseBackupFiles(const QString &Folder)
{
    // The back-up copies an engine leaves beside its table files. Nothing is
    // reported: a file that stays does no harm.
    static const QRegularExpression pattern(QStringLiteral("^vdr_.*\\..BK$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QDir dir(Folder);
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden)) {
        // The extension must be one character followed by BK: vdr_items.DBK goes, vdr_items.BK and
        // items.DBK stay. Upper and lower case do not matter.
        if (pattern.match(name).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

MaintenanceSteps DefaultMaintenanceSteps()
{
    MaintenanceSteps steps;
    steps.DeleteOldStatistics = [](int months) { return ::DeleteOldStatistics(months); };
    steps.ArchiveOldHistory = [](int months) {
        // Without a data module this counts as Stopped, which ends the whole maintenance. The
        // table step below returns false instead, which only makes it Incomplete.
        return theDataModule ? ::ArchiveOldHistory(*theDataModule, months) : MaintenanceStep::Stopped;
    };
    steps.RepairAndOptimizeTables = [](bool repair, bool optimize) {
        return theDataModule && theDataModule->RepairAndOptimizeTables(repair, optimize);
    };
    steps.OptimizeBayes = [] {
        AppServices &app = *Services().appServices;
        OptimizeAllBayesDBs([&app](BayesDB &, int, bool &Cancel, int Count, int Done) {
            app.ShowProgress(QStringLiteral("Optimizing Bayes Databases"), Count, true);
            app.UpdateProgress(Done, QStringLiteral("Optimizing Bayes database %1").arg(Done));
            // The cancel is passed on through the callback's Cancel argument, as this step has no
            // result of its own.
            if (app.ProcessingCancelled() == AppServices::Cancelled)
                Cancel = true;
        });
        FreeAllBayesDBs();
        app.HideProgress();
    };
    return steps;
}

QString MaintenanceEndText(MaintenanceEnd End)
{
    switch (End) {
    case MaintenanceEnd::Finished: return QStringLiteral("Database maintenance is complete.");
    case MaintenanceEnd::Incomplete:
        return QStringLiteral("Database maintenance has finished, but not every step was completed.");
    // Stopped shares the text after the switch, which also keeps a return for a value outside the
    // enumeration.
    case MaintenanceEnd::Stopped: break;
    }
    return QStringLiteral("Database maintenance was stopped before all of the chosen steps were done.");
}

// Each step runs only when it is chosen and its function is set, so a caller can leave functions
// empty. Stopped ends the run at once; an incomplete step is remembered and the later ones still
// run.
MaintenanceEnd PerformMaintenance(const OptimizeSettings &Settings, const QString &DatabaseFolder,
                                  const MaintenanceSteps &Steps)
{
    bool complete = true;
    if (Settings.Optimize && Steps.DeleteBackupFiles)
        Steps.DeleteBackupFiles(DatabaseFolder);
    // False counts as stopped, so neither the archiving nor the table repair follows.
    if (Settings.Statistics && Steps.DeleteOldStatistics && !Steps.DeleteOldStatistics(Settings.StatisticsMonths))
        return MaintenanceEnd::Stopped;
    if (Settings.DBLogs && Steps.ArchiveOldHistory) {
        const MaintenanceStep archived = Steps.ArchiveOldHistory(Settings.DBLogsMonths);
        if (archived == MaintenanceStep::Stopped)
            return MaintenanceEnd::Stopped;
        complete = archived == MaintenanceStep::Done;
    }
    // One call covers both choices, and either is enough to make it. It can only turn complete to
    // false: after an Incomplete archiving, a successful repair still ends as Incomplete.
    if ((Settings.Repair || Settings.Optimize) && Steps.RepairAndOptimizeTables &&
        !Steps.RepairAndOptimizeTables(Settings.Repair, Settings.Optimize))
        complete = false;
    if (Settings.OptimizeBayesDB && Steps.OptimizeBayes)
        Steps.OptimizeBayes();
    return complete ? MaintenanceEnd::Finished : MaintenanceEnd::Incomplete;
}
