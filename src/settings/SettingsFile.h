#pragma once
// The stored settings: Settings.ini and the list files in the settings folder,
// and a few registry values under HKEY_CURRENT_USER. LoadEntries fills
// LiveSettings from them when the main window is first shown; SaveEntries
// writes LiveSettings back at close and whenever the Options dialog is
// confirmed. Every key of Settings.ini is described by one table in
// SettingsFile.cpp (section, key, type, default, special rule); loading and
// saving walk that table.
//
// Sections and keys that the program does not know are kept: SaveEntries
// writes into the file's existing content. A value that cannot be read gives
// the key's default and a debug-log line, and the next save writes back what
// was read for every other key.

#include "settings/LiveSettings.h"
#include <QByteArray>
#include <QString>
#include <QStringList>

class IniFile;

extern const QString SettingsFileName;      // "Settings.ini"
extern const QString ProgramRegistryProduct; // "Vandor Relay"
extern const QString ToolbarsRegistryKey;   // "Software\Orvelt\Vandor Relay\Toolbars"
// The address the web-site reminder opens.
extern const QString MakerWebSite;
// The plain signature of the profile made from the default address on a
// first run, and the one a new profile starts with.
extern const QString DefaultProfileSignature;
// The list files, in loading order.
extern const QStringList SettingsListFiles;

// The flags of one run.
struct SettingsRunState {
    // Set by LoadEntries; until then SaveEntries writes nothing, so a run that
    // ends before its settings were loaded cannot overwrite them with defaults.
    bool SettingsSaveable = false;
    // Cleared while LoadEntries runs, set again when it ends.
    bool StartUpComplete = false;
    // List files that exist but could not be read; SaveEntries leaves them
    // alone instead of replacing them with what the program holds.
    QStringList UnreadListFiles;
};

// What loading and saving need from the main window and the data module.
// The program's one implementation is the application host's
// (ProgramSettings); tests use doubles.
class SettingsHost {
public:
    virtual ~SettingsHost() = default;

    // The first command-line parameter ("/DEBUG", "/SAFEMODE", ...).
    virtual QString FirstParameter() const = 0;
    // Restores the toolbar positions (LoadToolbarPositions); may raise.
    virtual void RestoreToolbarPositions() = 0;

    // The data module's database path setting, and the default folder for it.
    virtual QString DatabasePath() const = 0;
    virtual void SetDatabasePath(const QString &path) = 0;
    virtual QString DefaultDatabasePath() const;
    // The default response's name has been read.
    virtual void UpdateDefaultResponseName(const QString &name) = 0;

    // Switches the debug log on or off; Heading is written when it is on.
    virtual void SetDebugLogging(bool enabled, const QString &heading) = 0;
    // Opens the maker's web site in the browser.
    virtual void OpenWebSite(const QString &url);

    // First run.
    virtual bool DatabaseOpen() const = 0;
    // The Profiles table holds no record and is not filtered.
    virtual bool ProfilesTableEmpty() const = 0;
    virtual void RunSetUpWizard(bool firstRun) = 0;
    // Builds a profile from Sender with the given plain signature (no
    // company, web site or HTML signature) and stores it as the default.
    virtual void CreateDefaultProfile(const SmtpAddress &sender, const QString &signature) = 0;
};

// Loads the list files and Settings.ini from SettingsFolder into Settings.
// FirstLoad runs the first-run steps (set-up wizard or default profile).
// Errors are shown to the user and loading goes on.
void LoadEntries(const QString &settingsFolder, LiveSettings &settings, SettingsRunState &state, bool firstLoad,
                 SettingsHost &host);
// Saves the list files and Settings.ini; nothing when the settings were
// never loaded in this run.
void SaveEntries(const QString &settingsFolder, const LiveSettings &settings, SettingsRunState &state,
                 SettingsHost &host);

// Carries into Target each setting whose stored form differs between Before
// and After (a key of Settings.ini, as saving writes it, or a list file):
// what a window changed in a copy of the settings, without the copy's other
// changes. True when anything was carried.
bool CarryOverChangedSettings(const LiveSettings &Before, const LiveSettings &After, LiveSettings &Target);

// Loads one list file of the settings folder; true when the file existed and
// was loaded. A missing file gives the lines of DefaultText; a file that
// cannot be read shows "Error encountered loading " + FileName and leaves the
// list as it was.
bool LoadListFile(const QString &settingsFolder, QStringList &list, const QString &fileName,
                  const QString &defaultText);

// The system's program-files folder; with UseFallback "C:\Program Files\"
// when it is not known.
QString GetProgramFilesFolder(bool useFallback);

// The account records of section Section under the key prefix Prefix
// (Host, Authenticate, Username, PasswordX, UseSSL, Port).
void LoadServerSettingsPOP(const IniFile &ini, const QString &section, const QString &prefix,
                           PopServerSettings &record);
void LoadServerSettingsSMTP(const IniFile &ini, const QString &section, const QString &prefix,
                            SmtpServerSettings &record);
void SaveServerSettingsPOP(IniFile &ini, const QString &section, const QString &prefix,
                           const PopServerSettings &record);
void SaveServerSettingsSMTP(IniFile &ini, const QString &section, const QString &prefix,
                            const SmtpServerSettings &record);

// Toolbar positions in the registry: each window's saved layout under its
// own value name ("Layout" for the main window).
bool SaveToolbarPositions(const QByteArray &layout, const QString &window = QStringLiteral("Layout"));
QByteArray LoadToolbarPositions(const QString &window = QStringLiteral("Layout"));

// The values written when the program ends: DatabasePath, EXEPath, Version
// and, under the maker's shared key, the program folder. Raises EError when
// the registry cannot be written.
void WriteShutdownRegistryValues(const QString &databasePath);
