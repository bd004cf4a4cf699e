#pragma once
// The message tables' records: quoting a message for a reply, showing its
// embedded images, writing the common message record into the Inbox, Outbox
// or History, deleting a record with its attachments, marking
// messages read or flagged and recording send failures. They work on the
// current record of the data module's tables. The workflows over them
// (filing in the History, forwarding, disposing of the original, pending)
// live in messages/.

#include "data/RecordRoutines.h"
#include "platform/DateTime.h"
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>

class Table;
class DataModule;

// The subject of the welcome message that a new database starts with.
extern const QString WelcomeMessageSubject;   // "Welcome to Vandor Relay"

// History codes.
enum HistoryEntryCode { hcReplied = 1, hcForwarded = 2, hcArchived = 3, hcSent = 4, hcImported = 5 };

// A temporary folder for a message's attachment files.
struct TempAttachmentFolder {
    QString Folder;      // the folder, ending in "/"; empty when none yet
    bool Owned = true;   // created for this message: emptied and removed with it
};

// The program's data module; raises EDatabaseError "The database is not
// open" when there is none.
DataModule &MessageDataModule();
// The current record of Inbox is the welcome message of a new database.
bool IsWelcomeMessage(Table &Inbox);

// ---- Quoting and display ----------------------------------------------------

// The original below a plain reply: Body's lines wrapped at column 70 (a
// piece keeps the quote marks its line starts with; blanks at the ends of
// lines dropped), Header's lines above them and one empty line between,
// every line prefixed "> ", two empty lines on top; each line ends with CR LF.
QString QuotePlainMessage(const QString &Body, const QString &Header);
// A plain text with a header block on top (a forward, an exported message):
// Header's lines, one blank line, then Body as it is. The header's own final
// line break is the end of its last line, not a second blank line.
QString PlainTextWithHeader(const QString &Header, const QString &Body);
// The original below an HTML reply, in a blue-ruled block quote.
QString QuoteHTMLMessage(const QString &Body, const QString &Header);
// HTML: length of both texts + 400; plain: length of First + 300.
int EstimateMessageSize(const QString &First, const QString &Second, bool IsHTML);
// Copies the set's embedded images into TempFolder and points their "cid:"
// references in HTML at the copies (as file:// URLs).
QString ResolveCIDImagesToFiles(const QString &HTML, int AttachmentSetIndex, TempAttachmentFolder &TempFolder);
void PrepareTempAttachmentFolder(TempAttachmentFolder &TempFolder);
void RemoveTempAttachmentFolder(TempAttachmentFolder &TempFolder);
void ResetTempAttachmentFolder(TempAttachmentFolder &TempFolder);

// ---- Writing records ---------------------------------------------------------

// The common message record (the fields the Inbox, Outbox and History
// share) as WriteMessageFields writes it. A recipient list that is not given
// (null) clears its field.
struct MessageFieldValues {
    bool Append = true;   // into a new record; false: into the table's current record
    bool Post = false;    // post the record (callers that write more fields post it themselves)
    SerialDateTime Date = 0;
    const QStringList *To = nullptr;
    const QStringList *Cc = nullptr;
    const QStringList *Bcc = nullptr;
    SmtpAddress Sender{};
    OutgoingMessage Message{};
    QString Header{};
    int AttachmentSetIndex = 0;
    int AttachmentCount = 0;
    qint64 MessageSize = 0;
    int Profile = 0;
    int Flag = 0;
    int InternalMessageID = 0;
};

// Writes the common message record into a new or the current record of
// Table.
void WriteMessageFields(Table &Table, const MessageFieldValues &Values);

// A message received into the Inbox.
struct InboxEntry {
    QString DateText{};   // the date as received; one that does not read gives the time of storing
    QStringList To{};
    QStringList Cc{};
    QString Header{};
    int Profile = 0;
    bool Read = false;
    bool Pending = false;   // the message is marked pending
    int Flag = 0;           // the new record's follow-up flag
    QString MessageID{};
    bool CopyAttachments = false;   // copy the files into the attachment folder; else recorded where they lie
    QStringList Attachments{};
    OutgoingMessage Message{};
    SmtpAddress Sender{};
};

// As AddMessageToInbox, but the error that kept the message out is raised,
// and with AllAttachments a message is stored only with every one of its
// attachments (else nothing of it is stored and no copy is left behind).
void AddMessageToInboxOrRaise(const InboxEntry &Entry, bool AllAttachments);
// A new Inbox message. Attachments that cannot be stored (a missing file, an
// attachment folder that cannot be written) are logged and left out; the
// message itself is stored all the same. False (nothing stored) on a
// database error.
bool AddMessageToInbox(const InboxEntry &Entry);

// A reply or forward queued in the Outbox.
struct OutboxEntry {
    QStringList To{};
    QStringList Cc{};
    QStringList Bcc{};
    bool NewRecord = true;   // false: replaces the Outbox's current record
    int InternalMessageID = 0;
    int Flag = 0;
    int ResponseID = 0;
    int Profile = 0;
    bool CopyAttachments = false;   // copy the files into the attachment folder; else recorded where they lie
    QStringList Attachments{};
    OutgoingMessage Message{};
    SmtpAddress Sender{};
};

// A reply or forward queued in the Outbox, new or replacing the current
// Outbox record. Attachments that cannot be stored show "An error was
// encountered saving your attachments" and give false with nothing changed.
bool AddMessageToOutbox(const OutboxEntry &Entry);

// A message filed in the History.
struct HistoryEntry {
    QStringList To{};
    QStringList Cc{};
    QStringList Bcc{};
    int InternalMessageID = 0;
    int Flag = 0;
    QString Header{};
    int Profile = 0;
    int ResponseID = 0;
    int UserID = 0;        // the Index of the sender's contact
    int HistoryCode = 0;   // HistoryEntryCode
    qint64 MessageSize = 0;
    int AttachmentCount = 0;
    int AttachmentSetIndex = 0;   // the set of the message's files, which the record takes over
    OutgoingMessage Message{};
    SmtpAddress Sender{};
    SerialDateTime Date = 0;
    SerialDateTime HistoryDate = 0;   // when it was filed; 0: now
};

// A new History record; on a database error the user is told and the result
// is false.
bool AddMessageToHistory(const HistoryEntry &Entry);
// Copies Attachments into a new attachment set and files the message with
// it: the record's AttachmentSetIndex, AttachmentCount and MessageSize are
// the new set's (Entry's are not read). False, with nothing stored, for a
// message without sender address, subject and body, and when the record
// cannot be written.
bool AddMessageToHistoryWithAttachments(const HistoryEntry &Entry, const QStringList &Attachments);

// ---- Moving and marking ---------------------------------------------------------

bool DeleteMessageRecord(Table *Table);
// IndexList: Index values separated by commas ("12,15,16"). All records
// change or none: false (logged) for a list that is not one of numbers and
// for a failed update.
bool SetInboxMessagesRead(const QString &IndexList, bool Read);
bool SetFlagForMessages(Table *Table, const QString &IndexList, int Flag);
void SetOutboxSendError(const QString &ErrorText, bool CountAttempt);
// Raises "Error encountered removing old messages" when a record cannot be deleted.
void RemoveOldInboxMessages(const QString &Filter, bool KeepFound);

// ---- The header of a queued message ----------------------------------------------

// The header lines a queued message keeps in its Header field: its threading
// (In-Reply-To, References) and, when answers are to go elsewhere than to
// its sender, its Reply-To. Empty when there is nothing to keep.
QString QueuedMessageHeaderText(const OutgoingMessage &Message);
// Message's threading and Reply-To as QueuedMessageHeaderText wrote them.
void ReadQueuedMessageHeader(const QString &HeaderText, OutgoingMessage &Message);

// ---- Reading ---------------------------------------------------------------------

void ReadMessageContent(Table &Table, OutgoingMessage &Message);
void ReadMessageSender(Table &Table, SmtpAddress &Sender);
