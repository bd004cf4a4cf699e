#pragma once
// Loading and saving a settings folder with nothing of the program around
// it: no command line, no database open (its path is kept), no toolbars to
// restore, no debug log, no wizard and no profile made on a first run. For
// tests that only read back or write the files.
#include "settings/SettingsFile.h"

class BareSettingsHost : public SettingsHost {
public:
    QString FirstParameter() const override { return QString(); }
    void RestoreToolbarPositions() override {}
    QString DatabasePath() const override { return databasePath; }
    void SetDatabasePath(const QString &path) override { databasePath = path; }
    void UpdateDefaultResponseName(const QString &) override {}
    void SetDebugLogging(bool, const QString &) override {}
    bool DatabaseOpen() const override { return false; }
    bool ProfilesTableEmpty() const override { return false; }
    void RunSetUpWizard(bool) override {}
    void CreateDefaultProfile(const SmtpAddress &, const QString &) override {}

    QString databasePath;
};
