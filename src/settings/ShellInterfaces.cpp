#include "settings/ShellInterfaces.h"
#include "platform/Prompter.h"

namespace {
MailServices g_defaultMail;
MailServices *g_mail = &g_defaultMail;
ProfileServices g_defaultProfiles;
ProfileServices *g_profiles = &g_defaultProfiles;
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

void ProfileServices::CreateDefaultProfile(const TSmtpAddress &sender, const QString &signature)
{
    Q_UNUSED(sender) Q_UNUSED(signature)
}

ProfileServices &ProfileServices::instance() { return *g_profiles; }
void ProfileServices::setInstance(ProfileServices *services)
{
    g_profiles = services ? services : &g_defaultProfiles;
}
