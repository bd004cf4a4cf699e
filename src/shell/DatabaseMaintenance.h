#pragma once
// The maintenance the Optimize Database dialog offers: its remembered
// choices (section "Optimize_Settings" of Settings.ini) and the run of the
// chosen steps in their fixed order.

#include "platform/DateTime.h"
#include <QString>
#include <functional>

struct OptimizeSettings {
    QString LastUpdate = QStringLiteral("Never");
    bool Optimize = true;
    bool Repair = true;
    bool OptimizeBayesDB = true;
    bool Statistics = false;
    bool DBLogs = false;
    int StatisticsMonths = 36;
    int DBLogsMonths = 36;
};

// The month counts lie in 12..1000.
constexpr int MinMaintenanceMonths = 12;
constexpr int MaxMaintenanceMonths = 1000;

// Reads the settings from the file; raises when it cannot be read.
OptimizeSettings ReadOptimizeSettings(const QString &IniFileName, const OptimizeSettings &Current);
// Writes them with "LastUpdate" := Now in the default format; raises when the
// file cannot be written. Settings.LastUpdate takes the new text.
void WriteOptimizeSettings(const QString &IniFileName, OptimizeSettings &Settings, SerialDateTime Now);

// Deletes the engine's back-up copies of table files ("vdr_*.?BK") in Folder.
void DeleteDatabaseBackupFiles(const QString &Folder);

// How a step of a maintenance run ended: done; not done in full, the user
// told why (an error, or the database in use), and the run goes on; or
// stopped (the user cancelled, or it failed), and the run ends with it.
enum class MaintenanceStep { Done, Incomplete, Stopped };

// The steps of a maintenance run; tests replace them.
struct MaintenanceSteps {
    std::function<void(const QString &folder)> DeleteBackupFiles = DeleteDatabaseBackupFiles;
    // False when the step failed or the user cancelled: the run stops.
    std::function<bool(int months)> DeleteOldStatistics;
    std::function<MaintenanceStep(int months)> ArchiveOldHistory;
    // False when the step did not do all of its work; it told the user why.
    std::function<bool(bool repair, bool optimize)> RepairAndOptimizeTables;
    std::function<void()> OptimizeBayes;
};
// The data module's, the statistics' and the Bayes unit's steps.
MaintenanceSteps DefaultMaintenanceSteps();

// How a whole run ended, and what the user is told of it.
enum class MaintenanceEnd { Finished, Incomplete, Stopped };
QString MaintenanceEndText(MaintenanceEnd End);

// Runs the checked steps: back-up files, statistics, archive, repair and
// optimise, Bayes tables.
MaintenanceEnd PerformMaintenance(const OptimizeSettings &Settings, const QString &DatabaseFolder,
                                  const MaintenanceSteps &Steps = DefaultMaintenanceSteps());
