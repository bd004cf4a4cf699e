#pragma once
// The logic of the main window's message commands: the single-message
// routines that the commands, the respond window and the message view share,
// the questions the commands ask, and the way into the respond window. No
// windows here; the main window's handlers call these.

#include "shared/MailRecords.h"
#include "data/RecordRoutines.h"
#include "settings/LiveSettings.h"
#include <QString>
#include <QStringList>
#include <functional>

class Table;

// Respond modes of the respond window.
enum RespondMode : int { rmNewMessage = 0, rmReply = 1, rmProcessAll = 2, rmEditOutbox = 3 };

// What the respond window is opened on.
struct RespondRequest {
    Table *SourceTable = nullptr;   // the History table when editing an Outbox message
    qint64 MessageIndex = -1;       // -1: the source table's current record
    qint64 OutboxIndex = -1;        // the Outbox record being edited, else -1
    int ProfileFilter = -1;
    bool ShowOriginal = false;
    int Mode = rmNewMessage;
    SmtpAddress Sender;
    bool PendingOnly = false;       // a run over the pending messages only
};

// What the message commands need of the respond window and of the user's mail
// account. The composition installs the program's one (Services().messageCommands).
class MessageCommandServices {
public:
    virtual ~MessageCommandServices() = default;
    // Shows the respond window modally; the number of messages it processed.
    virtual int RunRespondWindow(const RespondRequest &Request) = 0;
    // Asks for the mail account's folder to move an original to; false when
    // cancelled. Folder is empty when there is nothing to ask for.
    virtual bool SelectOriginalMessageMoveFolder(QString &Folder) = 0;
    // Marks the original of an Inbox message read or unread, in the IMAP
    // account or the Maildir, as its ID says.
    virtual bool MarkMailAccountMessage(const QString &MessageID, bool Read) = 0;
};

// The bracket the main window puts around its modal windows.
struct DialogBracket {
    std::function<void()> Open;    // newformpreparation
    std::function<void()> Close;   // AfterDialogDisplay (false, false)
};

// Steps 3 and 4 of opening the respond window: SMTP without a server, or no
// sending method at all, offers the mail software instead (in memory only).
// False when the user declines.
bool ConfirmSendingMethod();

// Opens the respond window; the number of messages it processed is the
// result (0 when it failed or was declined). When it processed any, the
// main window sends the Outbox as the Options say, after the bracket closed. Locate: the record with Index
// must be found in Table first ("Unable to locate the selected message" is
// raised otherwise). A failure to show the window is logged and reported.
// PendingOnly: a run (rmProcessAll) over the pending messages only.
int PrepareSendDialog(bool Locate, Table *Table, qint64 Index, bool ShowOriginal, int Mode, int ProfileFilter,
                      const SmtpAddress &Sender, const DialogBracket *Bracket, bool PendingOnly = false);

// ---- Single-message routines ----------------------------------------------------
// Index -1 is the table's current record; any other Index is located first
// and "Unable to locate the selected message" is raised when it is missing.

// A forwarded message is sent as the Options say (SendAfterProcessing).
bool ForwardMessage(Table *Table, qint64 Index, const QStringList &AddressList);
bool ArchiveMessage(Table *Table, qint64 Index);
// The view windows of the deleted message are closed through OnDeleted.
using MessageDeleted = std::function<void(Table *, qint64)>;
bool DeleteMessage(Table *Table, qint64 Index, const MessageDeleted &OnDeleted = MessageDeleted());
// Raises "Not Inbox Message!" for another table than the Inbox.
bool SetMessagePending(Table *Table, qint64 Index, bool Pending, const PendingMessageRecord &Record);

// ---- Questions ----------------------------------------------------------------

// The delete command's question for Count rows of a mode (1 Inbox, 2
// Pending, 3 Outbox, 4 History, 5 Contacts).
QString DeleteQuestion(int Count, int Mode, RetrievalMethod RetrieveMethod);
// Whether the delete command asks at all.
bool DeleteNeedsConfirmation(int Count, bool ConfirmSingleItemDeletion);

// The detail of a record in a bulk error question: the contact's address, or
// the message's subject and sender.
QString DescribeCurrentRecord(Table &Table);
