/*
 * Connects loading and saving of the settings with the running program. LoadEntries and
 * SaveEntries hand the work to free functions and pass this object along as the SettingsHost,
 * through which those can call the overrides below. The overrides reach the window through the
 * host's view and the response and profile data through theDataModule; both are checked for null
 * first, so a call without them does nothing or returns an empty or false result.
 */
#include "shell/ProgramSettings.h"
#include "data/DataModule.h"
#include "mail/MailAccountChange.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "settings/SubsystemServices.h"
#include "shared/LogFile.h"
#include "shell/ApplicationHost.h"
#include "shell/MainWindowView.h"

void ProgramSettings::LoadEntries(bool FirstLoad)
{
    ::LoadEntries(m_host.SettingsFolder(), Options(), m_state, FirstLoad, *this);
    // Settings written before they kept the account of the Inbox's records
    // name that account themselves.
    AdoptInboxMailAccount(Options());
}

void ProgramSettings::SaveEntries()
{
    // The default response may have changed in the data module since loading.
    if (theDataModule && m_state.SettingsSaveable)
        Options().DefaultResponse = theDataModule->DefaultResponseName;
    ::SaveEntries(m_host.SettingsFolder(), Options(), m_state, *this);
}

QString ProgramSettings::FirstParameter() const
{
    return m_host.View() ? m_host.View()->FirstParameter() : QString();
}

void ProgramSettings::RestoreToolbarPositions()
{
    if (m_host.View())
        m_host.View()->RestoreToolbarPositions();
}

// The :: selects the global variable; the plain name would mean this method.
QString ProgramSettings::DatabasePath() const { return ::DatabasePath; }

void ProgramSettings::SetDatabasePath(const QString &path) { ::DatabasePath = path; }

QString ProgramSettings::DefaultDatabasePath() const { return m_host.DefaultDatabasePath(); }

void ProgramSettings::UpdateDefaultResponseName(const QString &name)
{
    // The data module holds the name and checks it against its responses.
    if (!theDataModule)
        return;
    // The name makes a round trip: it is handed to the module, checked there, and read back, so
    // the Options hold what the module settled on rather than the name passed in.
    theDataModule->DefaultResponseName = name;
    theDataModule->UpdateDefaultResponseName();
    Options().DefaultResponse = theDataModule->DefaultResponseName;
}

void ProgramSettings::SetDebugLogging(bool enabled, const QString &heading)
{
    LogFile &log = m_host.DebugLog();
    if (!enabled) {
        log.SetEnabled(false);
        return;
    }
    log.SetEnabled(true);
    if (!heading.isEmpty())
        log.AddHeading(heading);
    else
        log.OpenLog(false, false);
    // Tested only after the heading or OpenLog above has used the log, as enabling it alone does
    // not show whether the file can be written.
    if (log.Active())
        return;
    // A log that cannot be written would cost a failed open on every line.
    log.SetEnabled(false);
    // The flag lasts as long as this object, so a later failed attempt switches logging off again
    // without a message.
    if (!m_logWarningShown) {
        m_logWarningShown = true;
        m_host.HideSplash();
        Services().prompter->Message(QStringLiteral("The debug log file, ") + log.Filename() +
                                         QStringLiteral(", cannot be written.  Check that its folder exists and "
                                                        "that you may write to it.  Debug logging has been "
                                                        "switched off."),
                                     MsgKind::Warning, mbOK);
    }
}

bool ProgramSettings::DatabaseOpen() const { return theDataModule && theDataModule->DatabaseOpen(); }

bool ProgramSettings::ProfilesTableEmpty() const
{
    // False also covers a table that is missing or closed: true is returned only when the table
    // could really be counted.
    if (!theDataModule || !theDataModule->tblProfiles || !theDataModule->tblProfiles->Active())
        return false;
    // Under a filter a count of 0 may only mean that no profile matches, so a filtered table is
    // not reported as empty.
    return !theDataModule->tblProfiles->Filtered() && theDataModule->tblProfiles->RecordCount() == 0;
}

void ProgramSettings::RunSetUpWizard(bool firstRun)
{
    if (m_host.View())
        m_host.View()->RunSetUpWizard(firstRun);
}

void ProgramSettings::CreateDefaultProfile(const SmtpAddress &sender, const QString &signature)
{
    Services().profileServices->CreateDefaultProfile(sender, signature);
}
