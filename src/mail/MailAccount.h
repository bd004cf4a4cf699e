#pragma once
// The roads through the user's mail program:
// - retrieval: the IMAP account's folders (RetrievalMethod::ImapAccount) and
//   the local Maildir (RetrievalMethod::LocalMaildir), as the passes of a
//   retrieval run;
// - acting on an original in the account or the Maildir (moving, deleting,
//   marking);
// - sending through the mail program (smMailAccount): the account's outgoing
//   server, then a copy in the account's Sent folder unless the server files
//   sent mail itself.
// The composition installs the retrieval passes (MailSoftwareSources); the
// sending module connects the sending road when it is created.

#include "data/MessageRecords.h"
#include "mail/MailStore.h"
#include "mail/RetrievalRun.h"

#include <QString>
#include <QStringList>

class SendingModule;
struct ImapServerSettings;
struct SendRequest;

// The folder picker (ProgramServices::mailFolderPicker), a window.
class IMailFolderPicker {
public:
    virtual ~IMailFolderPicker() = default;
    // Shows the account's folders with Heading; FolderText is the folder to
    // start from and receives the choice. True on OK.
    virtual bool SelectFolder(const QString &Heading, QString &FolderText, bool AllowInbox) = 0;
    // The same for an account that is not stored in the Options yet.
    virtual bool SelectAccountFolder(const QString &Heading, QString &FolderText, bool AllowInbox,
                                     const ImapServerSettings &Account) = 0;
};

class MailSoftwareSources : public IRetrievalSources {
public:
    // The Maildir pass: every message (only the unread ones when asked) is
    // read and handed to MessageFound; the Maildir is left as it was.
    bool RetrieveLocalMaildir(RetrievalRun &Run) override;
    // The pass over one folder of the IMAP account.
    bool ProcessMailAccount(RetrievalRun &Run, const QString &Folder, bool PendingFolder) override;
};

// The actions on one original in the IMAP account (the numbers are the ones
// the debug log shows).
enum class MailAccountAction : int { Move = 0, Delete = 1, MarkRead = 2, MarkUnread = 3 };
// Whether the user is told where an original stays that was not moved (the
// folder declined, or the move failed): an original the program is done
// with, whose record leaves the Inbox, would otherwise be back at the next
// retrieval without a word.
// ToPending: the original of a message the user moves to Pending; when it
// cannot go to the pending folder, the user is told the message was not
// made pending.
enum class NotMovedNote { Quiet, Tell, ToPending };
// A failure is shown with the action's text and gives false; a move gives the
// message's new entry ID. A folder to move to that the account does not have
// is offered to be created. Marks go with a moved or deleted message (a
// deleted one is marked read as well when the Options say so); an original
// that is not moved, declined or failed, is given them where it stays.
bool PerformActionOnMailAccountMessage(MailAccountAction Action, QString &EntryID, const QString &Folder,
                                       const MessageMarks &Marks = MessageMarks(),
                                       NotMovedNote Note = NotMovedNote::Quiet);
bool DeleteMailAccountMessage(const QString &EntryID, const MessageMarks &Marks = MessageMarks(),
                              NotMovedNote Note = NotMovedNote::Quiet);
bool MoveMailAccountMessage(QString &EntryID, const QString &Folder, const MessageMarks &Marks = MessageMarks(),
                            NotMovedNote Note = NotMovedNote::Quiet);
bool MarkMailAccountMessage(const QString &EntryID, bool Read);
// Deletes an original in the Maildir with Marks (read as well when the
// Options say so); shows the failure.
bool DeleteOriginalMaildirMessage(const QString &MessageID, const MessageMarks &Marks = MessageMarks());
// Marks an original in the Maildir read ("S") or unread; shows the failure.
bool MarkMaildirMessage(const QString &MessageID, bool Read);
// Marks an original read or unread where its entry ID says it is: in the
// Maildir or in the IMAP account. False (and nothing shown) for a message
// without an original.
bool MarkOriginalMessage(const QString &EntryID, bool Read);
// Asks for the folder to move the original to (the after-replying action
// omaPromptForFolder); empty on Cancel.
QString SelectOriginalMessageMoveFolder();

// The parent folder text of a folder made beside the Inbox, at the top of
// the account.
extern const QString MailAccountRootFolder; // "OUTLOOK_ROOT"

// Creates a folder through the account; the new folder's name, empty when it
// failed (the failure shown when ShowErrors).
QString CreateMailAccountFolder(const QString &ParentFolderText, const QString &Name, bool ShowErrors);
// The same through Account. With FindExisting a folder of that name is
// taken as it is, and a missing one is created only when the user confirms
// (empty on No).
QString CreateMailAccountFolder(const ImapServerSettings &Account, const QString &ParentFolderText, const QString &Name,
                            bool FindExisting, bool ShowErrors);

// The sending road of smMailAccount: the account's outgoing server, then a copy
// in its Sent folder. A send that cannot start says what is missing
// (SendMethodLack).
bool SendThroughMailAccount(SendingModule &Module, const SendRequest &Request);
// The account's outgoing server with the account's log-on.
SmtpServerSettings MailAccountOutgoingServer(const ImapServerSettings &Account);

// Fills the run's current message and the lists from a message's bytes;
// attachments are saved to temporary files.
void ReadMessageIntoRun(RetrievalRun &Run, const QByteArray &Raw, QStringList &To, QStringList &Cc,
                        QStringList &Attachments, QString &FromAddress, QString &FromName, SerialDateTime &Date);
