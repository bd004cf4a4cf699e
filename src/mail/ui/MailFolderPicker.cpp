/*
 * Passes both picker calls on to the modal folder dialog and drops the node text it also returns;
 * only the second call names an account, so the first shows the one from the Options.
 */
#include "mail/ui/MailFolderPicker.h"
#include "mail/ui/MailFolderPickerDialog.h"

#include <QApplication>

bool MailFolderPicker::SelectFolder(const QString &Heading, QString &FolderText, bool AllowInbox)
{
    QString name;
    return SelectMailAccountFolderDialog(Heading, FolderText, name, AllowInbox, QApplication::activeWindow());
}

bool MailFolderPicker::SelectAccountFolder(const QString &Heading, QString &FolderText, bool AllowInbox,
                                           const ImapServerSettings &Account)
{
    QString name;
    return SelectMailAccountFolderDialog(Heading, FolderText, name, AllowInbox, QApplication::activeWindow(), &Account);
}
