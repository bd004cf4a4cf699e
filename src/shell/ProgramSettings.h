#pragma once
// Loading and saving the program's list files and Settings.ini for the
// application host: the run's flags, what loading asks of the program (the
// database path, the debug log, the default response, the first run's
// profile) and, through the host's view, the little that is window work (the
// toolbar layout, the set-up wizard). The host owns one per main window.
#include "settings/SettingsFile.h"
#include <QString>

class ApplicationHost;

class ProgramSettings : public SettingsHost {
public:
    explicit ProgramSettings(ApplicationHost &host) : m_host(host) {}

    // Loads the list files and Settings.ini from the settings folder into
    // the Options; FirstLoad runs the first-run steps.
    void LoadEntries(bool FirstLoad);
    // Saves them; nothing until they were loaded in this run.
    void SaveEntries();
    SettingsRunState &State() { return m_state; }
    const SettingsRunState &State() const { return m_state; }

    // ---- SettingsHost ----
    QString FirstParameter() const override;
    void RestoreToolbarPositions() override;
    QString DatabasePath() const override;
    void SetDatabasePath(const QString &path) override;
    QString DefaultDatabasePath() const override;
    void UpdateDefaultResponseName(const QString &name) override;
    // Switches the debug log on or off; a log that cannot be written is
    // switched off again and the user is told once.
    void SetDebugLogging(bool enabled, const QString &heading) override;
    bool DatabaseOpen() const override;
    bool ProfilesTableEmpty() const override;
    void RunSetUpWizard(bool firstRun) override;
    void CreateDefaultProfile(const SmtpAddress &sender, const QString &signature) override;

private:
    ApplicationHost &m_host;
    SettingsRunState m_state;
    bool m_logWarningShown = false;
};
