#include "mail/RetrievalShell.h"

#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"

void RetrievalShell::SetApplicationTitle(const QString &title) { AppServices::instance().SetApplicationTitle(title); }

void RetrievalShell::ResetApplicationTitle() { AppServices::instance().ResetApplicationTitle(); }

void RetrievalShell::HideProgress() { AppServices::instance().HideProgress(); }

void RetrievalShell::ShowOutlookConnectionError(const QString &ErrorText)
{
    Log(Routine("ShowOutlookConnectionError"), QStringLiteral("Error: ") + ErrorText);
    ShowError(MailAccountErrorText(ErrorText));
}
