/*
 * Carries the shell's message commands to the program's own functions, asking for a move folder
 * only with an IMAP account.
 */
#include "respond/ui/RespondWindowServices.h"
#include "mail/MailAccount.h"
#include "respond/ui/RespondWindow.h"
#include "settings/LiveSettings.h"

int RespondWindowServices::RunRespondWindow(const RespondRequest &Request) { return ::RunRespondWindow(Request); }

bool RespondWindowServices::SelectOriginalMessageMoveFolder(QString &Folder)
{
    Folder.clear();
    if (Options().RetrieveMethod != RetrievalMethod::ImapAccount)
        return true;
    Folder = ::SelectOriginalMessageMoveFolder();
    // An empty name means no folder was chosen, and the caller gets false.
    return !Folder.isEmpty();
}

bool RespondWindowServices::MarkMailAccountMessage(const QString &MessageID, bool Read)
{
    return MarkOriginalMessage(MessageID, Read);
}
