/*
 * Records log lines and progress calls in plain fields that a test reads back, and can raise the
 * cancel flag mid-run.
 */
#include "TestAppServices.h"
#include "platform/Folders.h"

TestAppServices::TestAppServices(const QString &folder)
    : settingsFolder(Folders::WithTrailingSlash(folder)), m_scope(&ProgramServices::appServices, this)
{
}

void TestAppServices::AddToDebugLog(const QString &text, const QString &routine)
{
    // The two-argument arg fills both places in one pass, so a "%1" inside routine stays as it is.
    log << QStringLiteral("[%1] %2").arg(routine, text);
}

QString TestAppServices::SettingsFolder(const QString &fileName) const
{
    // The name is appended directly, so a test that sets settingsFolder itself must end it with a
    // slash.
    return (settingsFolder.isEmpty() ? Folders::GetUserAppDataFolder() : settingsFolder) + fileName;
}

void TestAppServices::ShowProgress(const QString &caption, int maximum, bool cancellable)
{
    progressCancellable = cancellable;
    progressCaptions << caption;
    m_progressVisible = true;
    progressMax = maximum;
    progressPos = 0;
}

void TestAppServices::UpdateProgress(int position, const QString &text)
{
    progressTexts << text;
    progressPos = position;
    // With 3, positions 0 to 2 change nothing and 3 cancels; ShowProgress does not clear the flag.
    if (cancelAtPosition >= 0 && position >= cancelAtPosition)
        m_cancelled = Cancelled;
}

bool TestAppServices::logContains(const QString &text) const
{
    for (const QString &l : log)
        if (l.contains(text))
            return true;
    return false;
}
