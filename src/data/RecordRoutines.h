#pragma once
// Record routines of the data module that are not members of DataModule:
// the shared record counts, the full-text search filter, locating a record,
// and the records that go with them (grid nodes, pending-message settings).

#include "platform/DateTime.h"
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>

class Table;
class DataModule;

// ---- Shared record counts (read by the main window's counts and caption) ----
extern int ResponseCount;        // records of Responses (updated while unfiltered)
extern int QuickTextCount;       // records of Quick Text (same rule)
extern int OutboxCount;          // records of the Outbox (same rule)
extern int InboxCount;           // Inbox messages that are not pending
extern int UnreadInboxCount;     // Inbox messages with Status 0
extern int PendingInboxCount;    // Inbox messages with Status 3
extern int DuePendingInboxCount; // pending Inbox messages whose due date has come

// Statistics events.
enum StatisticsEvent { seReplied = 1, seForwarded = 2, seArchived = 3, seDeleted = 10 };

// The pending settings of one Inbox message.
struct PendingMessageRecord {
    SerialDateTime DueDate = 0;   // NoDueDate (80000) stands for "no due date"
    int Flag = -1;           // -1 leaves the message's flag unchanged
    QString Comments;
};

// A node of a grid over a table, as LocateNodeRecord needs it.
class GridNode {
public:
    virtual ~GridNode() = default;
    // The node's key: the record's Index.
    virtual qint64 KeyValue() const = 0;
    // Makes the node the grid's focused node.
    virtual void MakeFocused() = 0;
};

// A full-text filter over Fields: TEXTSEARCH("words" in Field) joined with
// " OR ". Words without "*" all become prefixes ("big red" -> "big* red*");
// double quotes are removed; an empty text searches for a word that matches
// nothing.
QString BuildTextSearchFilter(const QStringList &Fields, const QString &Words);

// Locates the record with that Index in any table (exact match).
bool LocateByIndex(Table &Dataset, qint64 Index);

// Image numbers of the history codes in the main window's image list.
int HistoryCodeImageIndex(int Code);

// The date-time format of the filters that compare with the clock:
// "2024-03-05 02:07:09 pm".
QString FilterDateTimeText(SerialDateTime Value);
