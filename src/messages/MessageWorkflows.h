#pragma once
// The message workflows: filing an answered, forwarded or archived Inbox
// message or a sent Outbox message in the History, deleting a message, moving a message to and from
// pending, forwarding a message through the Outbox and disposing of an
// answered or deleted message's original in the mail software. They sit
// above the data module's records, the mail roads, the field engine and the
// contact and profile records, and call them directly.

#include "data/MessageRecords.h"
#include "mail/MailStore.h"

#include <QString>
#include <QStringList>
#include <initializer_list>

class Table;

// ---- Filing and deleting ------------------------------------------------------

// The contact a sent message belongs to: the first of its recipients who is
// a contact, else the one its answers go to (the Reply-To of Header: a
// forward's original sender), else its sender; -1 when none is.
int ContactOfSentMessage(std::initializer_list<const QStringList *> Recipients, const QString &Header,
                         const SmtpAddress &Sender);

// Table is the Inbox or the Outbox; the current record moves to the History
// with HistoryCode. ContactIndex -1: the contact the message belongs to: of
// a received message its sender's; of a sent one the first recipient's that
// is a contact, else its Reply-To's, else its sender's.
// A message that cannot be filed stays in the Inbox; a sent one leaves the
// Outbox all the same (the log keeps what it was).
bool MoveMessageToHistory(Table &Table, int HistoryCode, int ContactIndex, int ResponseID);
// The current Outbox record was sent: it moves to the History (code "sent").
bool MarkOutboxMessageAsSent(Table *Table);

// An answered Inbox message: its original is disposed of, the record moves
// to the History (code "replied") and the reply is counted for the profile,
// the response and Products. A History record is recoded and the reply
// counted the same way.
bool MarkMessageAsReplied(Table *Table, int Profile, int ResponseID, const QString &Folder,
                          const QStringList *Products);
// A forwarded message: from the Inbox as a reply is (code "forwarded"); a
// History record is recoded unless it was replied; a queued Outbox message
// stays. Every forward is counted for the record's profile.
bool MarkMessageAsForwarded(Table *Table, const QString &Folder);
bool MarkMessageAsArchived(Table *Table, const QString &Folder);
// Deletes the current record of Table with its attachment set; an Inbox
// message's original is disposed of and the deletion counted (the welcome
// message is archived instead). A message whose original could not be dealt
// with (it is still where it was) keeps its record: false.
bool DeleteMessage(Table *Table);

// ---- Pending ------------------------------------------------------------------

// Sets the pending state of the current Inbox message; a message read from
// the mail account moves to the pending folder and back.
bool SetMessagePending(const PendingMessageRecord &Settings, bool Pending);

// ---- The original in the mail software ------------------------------------------

// What became of the Inbox message whose original is disposed of.
enum class MessageFate { Replied, Forwarded, Archived, Deleted };

// What the disposal did.
enum class OriginalDisposal {
    Done,         // the original was acted on as the Options say
    NoOriginal,   // the message has none: a POP3 message, or one kept from an account no longer used
    NotDone,      // the original is as it was: the action failed (and said so) or was cancelled
};

// After the current Inbox record was answered, forwarded, archived or
// deleted: acts on its original as the Options say (forward it, move it,
// delete it). Folder is a folder chosen in advance for the prompting action.
// The original goes marked as what became of it (answered; read when the
// user opened it). May write a new MessageID into the record.
OriginalDisposal DisposeOfOriginalMessage(Table &Inbox, MessageFate Fate, const QString &Folder);
// The marks the original of the current Inbox record goes with: an answered
// message is answered and read (it was read to be answered), any other one
// read when its record is.
MessageMarks MarksForOriginal(Table &Inbox, MessageFate Fate);

// ---- Forwarding -----------------------------------------------------------------

// Queues a forward of the current record of Table (Inbox or History) to
// Addresses in the Outbox, with the reply header filled for the message.
bool ForwardCurrentMessageInMessageTable(Table &Table, const QStringList &Addresses);
