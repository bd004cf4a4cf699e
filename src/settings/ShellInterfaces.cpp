#include "settings/ShellInterfaces.h"
#include <QDesktopServices>

namespace {
MailServices g_defaultMail;
MailServices *g_mail = &g_defaultMail;
ImportExportServices g_defaultImport;
ProfileServices g_defaultProfiles;
ProfileServices *g_profiles = &g_defaultProfiles;
ImportExportServices *g_import = &g_defaultImport;
}

bool MailServices::CheckEmailAddressSyntax(const QString &address, int &errorCode, int &position)
{
    position = 0;
    if (address.isEmpty()) {
        errorCode = 2;
        return false;
    }
    errorCode = 0;
    return true;
}

QString MailServices::GetEmailAddressErrorText(int errorCode)
{
    if (errorCode < 0 || errorCode > 10)
        return QStringLiteral("Invalid error code!");
    if (errorCode == 0)
        return QString();
    return QStringLiteral("The e-mail address is not valid.");
}

MailServices &MailServices::instance() { return *g_mail; }
void MailServices::setInstance(MailServices *services) { g_mail = services ? services : &g_defaultMail; }

int ImportExportServices::RunImportWizard(const ImportPreset &preset)
{
    Q_UNUSED(preset)
    return 0;
}

ImportExportServices &ImportExportServices::instance() { return *g_import; }
void ImportExportServices::setInstance(ImportExportServices *services)
{
    g_import = services ? services : &g_defaultImport;
}

void ProfileServices::CreateDefaultProfile(const TSmtpAddress &sender, const QString &signature)
{
    Q_UNUSED(sender) Q_UNUSED(signature)
}

ProfileServices &ProfileServices::instance() { return *g_profiles; }
void ProfileServices::setInstance(ProfileServices *services)
{
    g_profiles = services ? services : &g_defaultProfiles;
}

namespace ShellHooks {
namespace {
bool DesktopOpenUrl(const QUrl &url) { return QDesktopServices::openUrl(url); }
void DesktopBeep(int)
{
    if (SystemBeep)
        SystemBeep();
}
}

std::function<bool(const QUrl &)> OpenUrl = DesktopOpenUrl;
std::function<void(int)> Beep = DesktopBeep;
std::function<void()> SystemBeep;

void Reset()
{
    OpenUrl = DesktopOpenUrl;
    Beep = DesktopBeep;
}
}
