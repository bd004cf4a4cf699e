#include "shared/SmtpAccount.h"
#include "platform/Text.h"

SmtpClient::Account SmtpClientAccount(const SmtpServerSettings &Server, int TimeoutSeconds, const QString &HeloName)
{
    SmtpClient::Account a;
    a.Host = Trim(Server.Server.section(QLatin1Char(','), 0, 0));
    a.Port = Server.Port > 0 ? Server.Port : 25;
    a.Tls = !Server.UseSSL ? SmtpClient::Security::None
                           : (a.Port == 465 ? SmtpClient::Security::ImplicitTls : SmtpClient::Security::StartTls);
    a.UseAuth = Server.UseAuth;
    a.UserName = Server.UserName;
    a.Password = Server.Password;
    a.Mechanism = SmtpClient::AuthMechanism::Any;
    a.TimeoutSeconds = TimeoutSeconds > 0 ? TimeoutSeconds : 60;
    a.HeloName = HeloName;
    return a;
}
