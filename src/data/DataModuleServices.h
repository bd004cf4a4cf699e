#pragma once
// Record-level services of the data module that are not members of DataModule:
// the shared record counts, the full-text search filter, the grid-node and
// pending-message records, and the seam through which these services reach
// parts of the program that live above the data layer.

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
    TDateTime DueDate = 0;   // NoDueDate (80000) stands for "no due date"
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

// What the record services need of the main window and of the contact,
// profile, product, statistics and response routines. Those parts install
// their own host; until then this default serves, working straight on the
// data module's tables where a plain answer exists and doing nothing where
// only a window could act.
class RecordServicesHost {
public:
    virtual ~RecordServicesHost() = default;

    // ---- main window ----
    // One more event of that kind in the main window's activity counters.
    virtual void AddToActivityCounter(int Event) { Q_UNUSED(Event) }
    virtual void UpdateWeeklyStatsDisplay() {}
    // The main window is filtering its contacts (the progress display shows the search).
    virtual bool FilteringContacts() const { return false; }
    // The status bar's search progress and text; hidden after SQL statements.
    virtual void ShowStatusProgress(int PercentDone, int Total) { Q_UNUSED(PercentDone) Q_UNUSED(Total) }
    virtual void HideStatusProgress() {}
    virtual void SetStatusText(const QString &Text) { Q_UNUSED(Text) }
    // Lets the window handle pending events during a long query (so that Stop is seen).
    virtual void ProcessMessages();

    // ---- statistics ----
    // Finds the Statistics row of Day, Type and IDForType (adding it with the
    // day's week, month, quarter and year and no counts when missing) and
    // stores the four counts, added to the row's counts when Add is set and
    // the row existed. False on any error.
    virtual bool UpdateStatisticsRecord(DataModule &dm, int Type, int IDForType, int Replied, bool Add, int Deleted,
                                        int Archived, int Forwarded, TDateTime Day);

    // ---- contacts, profiles, products ----
    // Locates the contact; when not found and RetryUnfiltered, the contacts'
    // filter is switched off and the search repeated.
    virtual bool LocateContactByIndex(DataModule &dm, int Index, bool RetryUnfiltered);
    virtual void ResetProductCache() {}
    virtual void ResetProfileCache() {}

    // ---- responses ----
    // The Index of the response of that name (without case; the table's
    // filter is switched off when the response lies outside it); -1 when none.
    virtual int GetResponseIndexByName(DataModule &dm, const QString &Name);
    // The program's lists of responses are filled again.
    virtual void RefreshResponseLists() {}
    // The example responses of a new database.
    virtual void CreateExampleResponses(DataModule &dm) { Q_UNUSED(dm) }

    static RecordServicesHost &instance();
    // Installs a host (not owned); nullptr restores the default.
    static void setInstance(RecordServicesHost *host);
};

// Binds the handlers of the Responses, Products and Profiles tables to the
// module's record services. Called once after the module is constructed.
void InstallRecordServices(DataModule &dm);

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
QString FilterDateTimeText(TDateTime Value);
