/*
 * Passes the title and progress calls straight to AppServices, looked up at each call, and reports
 * account connection errors itself.
 */
#include "platform/ProgramServices.h"
#include "mail/RetrievalShell.h"

#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"

void RetrievalShell::SetApplicationTitle(const QString &title) { Services().appServices->SetApplicationTitle(title); }

void RetrievalShell::ResetApplicationTitle() { Services().appServices->ResetApplicationTitle(); }

void RetrievalShell::HideProgress() { Services().appServices->HideProgress(); }

void RetrievalShell::ShowMailAccountConnectionError(const QString &ErrorText)
{
    // The log gets the bare error under this routine name, while the user reads the
    // MailAccountErrorText wording.
    Log(Routine("ShowOutlookConnectionError"), QStringLiteral("Error: ") + ErrorText);
    ShowError(MailAccountErrorText(ErrorText));
}
