#include "records/ui/SignatureDialogs.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"

namespace {
bool NotAvailable()
{
    Services().prompter->Message(QStringLiteral("The text editor is not available yet in this version."),
                                 MsgKind::Information, mbOK);
    return false;
}
} // namespace

bool EditProfileSignature(bool Html, const QString &Caption, QString &Text, const SmtpAddress &Sender,
                          const QString &Company, const QString &WebSite)
{
    Q_UNUSED(Html) Q_UNUSED(Caption) Q_UNUSED(Text) Q_UNUSED(Sender) Q_UNUSED(Company) Q_UNUSED(WebSite)
    return NotAvailable();
}

bool PreviewProfileSignature(bool Html, const QString &Text, const SmtpAddress &Sender, const QString &Company,
                             const QString &WebSite)
{
    Q_UNUSED(Html) Q_UNUSED(Text) Q_UNUSED(Sender) Q_UNUSED(Company) Q_UNUSED(WebSite)
    return NotAvailable();
}
