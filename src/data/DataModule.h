#pragma once
#include "data/RecordRoutines.h"   // Record services
#include "data/FieldNames.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>

class IniFile;
class Routine;

// The data module: the one database of the program and its twelve tables.

// The [Database] switches of Settings.ini.
struct DatabaseSwitches {
    bool StrictChangeDetection = false;  // several copies share the database
    bool DBIsExclusive = false;          // open the database for exclusive use
    bool CompressDBIndexes = false;      // index compression on create/restructure
    bool UseDBTransactions = false;      // the transaction operations do anything
};

// Reads "StrictChangeDetection", "DBIsExclusive" and "CompressDBIndexes" of
// section "Database" (Boolean texts, each default false). UseDBTransactions is
// left as it is: the settings loader owns it.
void ReadDatabaseSwitches(const IniFile &ini, DatabaseSwitches &switches);

// What the data module needs of the application, its main window and the
// Options dialog (Services().dataModuleHost). The application host
// (shell/ApplicationHost) implements it; tests install a double.
class DataModuleHost {
public:
    virtual ~DataModuleHost() = default;

    // The default database folder (ends with "/").
    virtual QString DefaultDatabasePath() = 0;
    // The cached settings folder is forgotten (it lies in the database folder).
    virtual void ClearSettingsFolderCache() = 0;
    // Enables or disables the database commands by the database-open flag.
    virtual void EnableDatabaseCommands(bool databaseOpen) = 0;
    // The Options dialog's profile list is emptied (refilled when Profiles opens).
    virtual void ClearProfileList() = 0;
    // Contact custom fields shown as grid columns.
    virtual QStringList CustomFieldColumns() const = 0;
    virtual void SetCustomFieldColumns(const QStringList &names) = 0;
    virtual void UpdateCustomFieldColumns() = 0;
    // The main window's caption (restructure progress while a database is opened).
    virtual void SetMainWindowCaption(const QString &caption) = 0;
    // The back-up setting of the Options dialog (1 = back up on closure) and the back-up itself.
    virtual int GetAutoBackUp() const = 0;
    virtual void BackUpDatabase() = 0;

    // Grids and the after-delete repositioning.
    enum class Grid { Messages, Contacts };
    struct GridPlace {
        int row = -1;       // focused row number; -1 when none
        qint64 key = -1;    // key of the row after the focused one (or before it at the end)
        qint64 focused = -1;   // key of the focused row: kept when it is still there
    };
    // Whether the grid currently shows this table.
    virtual bool GridShowsTable(Grid grid, const Table *table) const = 0;
    // The grid's focused row and the key to land on after it is deleted.
    virtual GridPlace GridRememberPlace(Grid grid) = 0;
    // Scrolls to place.row and focuses the node with place.key; when that node
    // is gone, focuses the first row (when there is one).
    virtual void GridRestorePlace(Grid grid, const GridPlace &place) = 0;
    // The respond window is sending and moving on (its state 2).
    virtual bool RespondWindowBusy() const = 0;

    // The main window's weekly activity counters: one more event of that
    // statistics kind (StatisticsEvent), and the counters shown again.
    virtual void AddToActivityCounter(int Event) = 0;
    virtual void UpdateWeeklyStatsDisplay() = 0;
    // The main window is filtering its contacts (a query's progress then
    // shows in the progress display).
    virtual bool FilteringContacts() const = 0;
    // The status bar's search progress (PercentDone of Total) and text; the
    // progress is hidden after every SQL statement.
    virtual void ShowStatusProgress(int PercentDone, int Total) = 0;
    virtual void HideStatusProgress() = 0;
    virtual void SetStatusText(const QString &Text) = 0;
    // Lets the application handle pending events during a long query (so
    // that the Stop command is seen).
    virtual void ProcessMessages() = 0;
};

// Work that waits in nested event loops while it uses the database (a
// retrieval pass waiting for its server) must not have the database closed or
// replaced underneath it. The layer that runs such work implements this check
// (Services().databaseUseCheck); the data module asks it first and refuses
// while it answers.
class DatabaseUseCheck {
public:
    virtual ~DatabaseUseCheck() = default;
    // What uses the database now ("Messages are being retrieved"); empty
    // when nothing does.
    virtual QString CurrentUse() const = 0;
};

// Program-wide: set while a main-window command works on several selected
// rows. The after-delete handlers of the message and contact tables then do
// nothing; the command calls the handler once itself when it ends.
extern bool BulkOperationRunning;

// The configured database folder as given: a path, or "%DB%" for the default.
extern QString DatabasePath;

// Adds a trailing "/" (a stored "\" is accepted); "%DB%", "%DB%\", "\", "/"
// and the empty path stand for the default database folder. Paths come back
// with "/" separators.
QString ResolveDatabasePath(const QString &Path);
// The resolved DatabasePath, with a trailing "/".
QString GetDatabaseFolder();

class DataModule : public QObject {
    Q_OBJECT
public:
    // Action numbers of _PerformActionOnAllTables.
    enum TableAction {
        taOpen = 1, taClose = 2, taSetExclusive = 3, taRepair = 4,
        taOptimize = 5, taFlush = 6, taLock = 7, taUnlock = 8
    };

    explicit DataModule(QObject *parent = nullptr);
    ~DataModule() override;

    // The module's start: finds and opens (or creates) the database from the
    // registry's "DatabasePath" and the Settings.ini switches. False when no
    // database could be opened: the error has been shown and logged, and the
    // caller ends the program at once.
    bool OpenAtStart();
    void DataModuleDestroy();

    void OpenDatabase(const QString &Folder, bool AskWhenMissing);
    bool CreateDatabase(const QString &Folder);
    // Saves the database and backs it up when the settings ask for it. False,
    // with nothing done, while something uses the database (a retrieval pass):
    // the user is told and the database stays as it is.
    bool CloseDatabase();
    void SaveDatabase();
    void RepairDatabase(bool Ask);
    // False when it did not do all of its work (the database in use, an
    // error, a repair cancelled); the user was told why.
    bool RepairAndOptimizeTables(bool Repair, bool Optimize);

    void _PerformActionOnAllTables(int Action, bool Value = false);
    void OpenAllTables() { _PerformActionOnAllTables(taOpen); }
    void CloseAllTables() { _PerformActionOnAllTables(taClose); }
    void SetAllTablesExclusive(bool Value) { _PerformActionOnAllTables(taSetExclusive, Value); }
    void RepairAllTables() { _PerformActionOnAllTables(taRepair); }
    void OptimizeAllTables() { _PerformActionOnAllTables(taOptimize); }
    void FlushAllTables() { _PerformActionOnAllTables(taFlush); }
    void LockAllTables() { _PerformActionOnAllTables(taLock); }
    void UnlockAllTables() { _PerformActionOnAllTables(taUnlock); }

    // Opens one table; a damaged database is repaired once (with a progress
    // display) and the table opened again.
    void OpenTableWithRepair(Table *table);
    // Overall progress 0..100 of an all-tables action at PercentDone of Table.
    int GetTableProgress(const Table *table, int PercentDone) const;
    void QVTableOptimizeProgress(Table *Sender, int PercentDone);
    void QVTableRepairProgress(Table *Sender, const QString &Step, int PercentDone);
    // While an older database is brought to the current tables on open.
    void QVTableRestructureProgress(Table *Sender, int PercentDone);

    bool FolderContainsDatabase(const QString &Folder);
    // Lets the user pick a folder that holds a database; empty when cancelled.
    QString BrowseForDatabaseFolder(const QString &StartFolder);

    // The table data sources around bulk work: while off, the views of the
    // ten tables with views (all but Attachments and Bayes) are not updated
    // (their controls are disabled; one refresh follows when switched on).
    void SetDataSourcesEnabled(bool Value);
    void EnableDataSources() { SetDataSourcesEnabled(true); }
    void DisableDataSources() { SetDataSourcesEnabled(false); }
    bool DataSourcesEnabled() const { return !m_dataSourcesDisabled; }

    // Transactions: nothing unless the transactions switch is on.
    void StartTransaction();
    void CommitAndRestartTransaction();
    void CommitTransaction();
    void RollbackTransaction();

    // After-delete handlers of the message tables and the contacts.
    void MessageTableBeforeDelete(Table &table);
    void MessageTableAfterDelete(Table &table);
    void tblContactsBeforeDelete(Table &table);
    void tblContactsAfterDelete(Table &table);

    bool DatabaseOpen() const { return m_databaseOpen; }
    // The folder of the last open (resolved, ending with "/").
    QString Folder() const { return m_folder; }
    Database &DBVdr() { return m_db; }
    // The twelve tables in creation order.
    const QVector<Table *> &AllTables() const { return m_tables; }
    // The tables in the fixed order of the all-tables actions.
    QVector<Table *> ActionOrder() const;
    Table *TableByName(const QString &tableName) const;

    DatabaseSwitches Switches;
    // Set by every Inbox open, post and delete: the counts need a recount.
    bool InboxChanged = false;

    // The twelve tables, all on DBVdr. The module binds these handlers of
    // theirs: BeforeDelete/AfterDelete of History, Inbox, Outbox and
    // Contacts, and AfterOpen/AfterPost of Inbox (they set InboxChanged).
    Table *tblHistory = nullptr;
    Table *tblInbox = nullptr;
    Table *tblResponses = nullptr;
    Table *tblContacts = nullptr;
    Table *tblStats = nullptr;
    Table *tblOutbox = nullptr;
    Table *tblProducts = nullptr;
    Table *tblIssues = nullptr;
    Table *tblQuickText = nullptr;
    Table *tblProfiles = nullptr;
    Table *tblAttachments = nullptr;
    Table *tblBayes = nullptr;

    // ==== Record services (RecordRoutines.cpp) ====
    // One statistics counter: the events of one day and one ID, written to
    // the Statistics table as one addition.
    struct StatisticsCounters {
        SerialDateTime Day = -1.0;   // -1: empty
        int ID = 0;
        int Replied = 0;
        int Forwarded = 0;
        int Archived = 0;
        int Deleted = 0;
    };
    // Counter types: the Type field of the Statistics table.
    enum StatisticsType { stOverall = 0, stProfile = 1, stResponse = 2, stProduct = 3 };

    // The rows of the last PerformSQLOpen; the caller reads and closes them.
    struct OpenQuery {
        bool Active = false;
        SqlResult Rows;
        int RecordCount() const { return Rows.rowCount(); }
        void Close() { Active = false; Rows = SqlResult(); }
    };

    // -- counts and SQL --
    // Statements are SQLite statements on the tables' names with their values
    // bound to "?" placeholders (Params); no user text goes into the SQL text.
    void UpdateDBRecordsCount(bool FlushStatistics);
    bool PerformSQLOpen(const QString &SQL, bool WithProgress, const QVariantList &Params = QVariantList());
    int GetSQLRecordCount(const QString &SQL, int Default, const QVariantList &Params = QVariantList());
    bool ExecuteSQL(Table *Table, const QString &SQL, const QVariantList &Params = QVariantList());
    // Where is a filter text of the tables' filter dialect ("" deletes all).
    bool DeleteRecords(Table *Table, const QString &Where, bool ShowError);
    void LogFilterOptimization(Table *Table);
    // Progress of a query: Sender is the query's name, Tag its tag.
    void qrySearchQueryProgress(const QString &Sender, int Tag, int PercentDone, bool &Abort);
    OpenQuery qryOtherOpen;
    bool SearchAbort = false;   // set by the main window's Stop command

    // -- statistics --
    void RecordStatisticsEvent(int Profile, int Response, int Event, const QStringList *Products = nullptr);
    void FlushStatisticsCounters();
    void ClearStatisticsCounters();
    void ResetStatisticsCounter(StatisticsCounters &Counter);
    void FlushStatisticsCounter(StatisticsCounters &Counter, int Type);
    void AddToStatisticsCounter(int Type, int ID, StatisticsCounters &Counter, int Event);
    StatisticsCounters &StatisticsCounter(int Type) { return m_statCounters[qBound(0, Type, 3)]; }
    void ResetStatisticsOrder();
    QString FormatCountAndLastDate(int Count, SerialDateTime Date) const;

    // -- locating (true when found) --
    bool LocateMessageByIndex(Table *Table, qint64 Index, bool RetryUnfiltered, bool ShowError);
    // Raises "Invalid Node" without a node and "Cannot locate node" when its record is missing.
    void LocateNodeRecord(Table *Dataset, GridNode *Node);
    bool LocateResponseByIndex(qint64 Index);
    bool LocateQuickTextByIndex(qint64 Index);
    bool LocateProfileByIndex(qint64 Index);
    bool LocateProductByIndex(qint64 Index);
    bool LocateProfileByName(const QString &Name);
    bool LocateProductByName(const QString &Name);
    bool LocateResponseByShortcut(int Shortcut);
    bool LocateQuickTextByShortcut(int Shortcut);

    // -- readers of the current records --
    void GetHistorySender(SmtpAddress &Sender);
    void GetInboxSender(SmtpAddress &Sender);
    void GetOutboxSender(SmtpAddress &Sender);
    void GetCurrentContactEmailAddress(SmtpAddress &Address);
    void GetCurrentContactPostalAddress(PostalAddress &Address);
    // A response body record: BodyType, Body, Subject.
    template <class TResponseBody> void GetResponsePlainBody(TResponseBody &Rec)
    {
        Rec.BodyType = tblResponses->FieldByName(FieldNames::Responses::PlainBodyType).AsInteger();
        Rec.Body = tblResponses->FieldByName(FieldNames::Responses::PlainBody).AsString();
        Rec.Subject = tblResponses->FieldByName(FieldNames::Responses::PlainBodySubject).AsString();
    }
    template <class TResponseBody> void GetResponseHTMLBody(TResponseBody &Rec)
    {
        Rec.BodyType = tblResponses->FieldByName(FieldNames::Responses::HTMLBodyType).AsInteger();
        Rec.Body = tblResponses->FieldByName(FieldNames::Responses::HTMLBody).AsString();
        Rec.Subject = tblResponses->FieldByName(FieldNames::Responses::HTMLBodySubject).AsString();
    }
    // A quick-text body record: BodyType, Body. A file quick text (Type not
    // 0) keeps the cleared body types: plain 0, HTML 1.
    template <class TQuickTextBody> void GetQuickTextPlainBody(TQuickTextBody &Rec)
    {
        Rec = TQuickTextBody();
        Rec.BodyType = 0;
        if (tblQuickText->FieldByName(FieldNames::QuickText::Type).AsInteger() == 0)
            Rec.BodyType = tblQuickText->FieldByName(FieldNames::QuickText::PlainBodyType).AsInteger();
        Rec.Body = tblQuickText->FieldByName(FieldNames::QuickText::PlainBody).AsString();
    }
    template <class TQuickTextBody> void GetQuickTextHTMLBody(TQuickTextBody &Rec)
    {
        Rec = TQuickTextBody();
        Rec.BodyType = 1;
        if (tblQuickText->FieldByName(FieldNames::QuickText::Type).AsInteger() == 0)
            Rec.BodyType = tblQuickText->FieldByName(FieldNames::QuickText::HTMLBodyType).AsInteger();
        Rec.Body = tblQuickText->FieldByName(FieldNames::QuickText::HTMLBody).AsString();
    }

    // -- statistics and contact records --
    // Finds the Statistics row of Day, Type and IDForType (adding it with the
    // day's week, month, quarter and year and no counts when missing) and
    // stores the four counts, added to the row's counts when Add is set and
    // the row existed. False on any error (logged).
    bool UpdateStatisticsRecord(int Type, int IDForType, int Replied, int Forwarded, int Archived, int Deleted,
                                SerialDateTime Day, bool Add);
    // Locates the contact; when not found and RetryUnfiltered, the contacts'
    // filter is switched off and the search repeated.
    bool LocateContactByIndex(qint64 Index, bool RetryUnfiltered);
    // Grow with every open, post and delete of the Products and Profiles
    // tables and every open and post of Responses: a name cache over them
    // holds only while its stamp is unchanged.
    quint64 ResponsesStamp() const { return m_responsesStamp; }
    quint64 ProductsStamp() const { return m_productsStamp; }
    quint64 ProfilesStamp() const { return m_profilesStamp; }

    // -- issue references ("VRID" + number) --
    int GetIssueContactIndex(const QString &Text);
    void GetIssueContactAddress(const QString &Text, SmtpAddress &Address);

    // -- the default response --
    int FindDefaultResponse();
    int GetDefaultResponseIndex();
    void UpdateDefaultResponseName();
    bool DeleteResponse(qint64 Index, bool Interactive);
    QString DefaultResponseName;

    // -- Inbox state and flags --
    int GetMessageFlag(Table *Table);
    void SetMessageFlag(Table *Table, int Flag);
    bool IsInboxMessagePending();
    void GetInboxPendingSettings(PendingMessageRecord &Settings);
    // On the Inbox record being edited.
    void SetInboxMessagePendingState(bool Pending);
    void SetInboxViewFilter(int PendingMode, bool ShowRead);
    void SetPendingOnlyFilter(bool All);

    // -- handlers of the Responses, Products and Profiles tables --
    void tblResponsesAfterOpen(Table &table);
    void tblResponsesAfterPost(Table &table);
    void tblProductsAfterPost(Table &table);
    void tblProfilesAfterPost(Table &table);

private:
    // Binds the handlers of the Responses, Products and Profiles tables.
    void bindRecordHandlers();
    // The Index of the response of that name (without case; the table's
    // filter is switched off when the response lies outside it); -1 when none.
    int responseIndexByName(const QString &Name);

    StatisticsCounters m_statCounters[4];
    int m_lastProgressStep = -1;
    quint64 m_responsesStamp = 0;
    quint64 m_productsStamp = 0;
    quint64 m_profilesStamp = 0;
    // ==== End of record services ====

private:
    void openDatabase(const QString &folderArg, bool askWhenMissing, bool mayRepair);
    void connectDatabase(const QString &folder);
    void applyDefaultOrders();
    void repairAll();
    void optimizeAll();
    void lockAll();
    void unlockAll();
    void loadCustomFieldColumns(const QString &folder);
    void saveCustomFieldColumns(const QString &folder);
    void showProgress(const QString &caption, int position, const QString &text, bool cancellable = true);
    void hideProgress();
    bool cancelled() const;
    // Tells the user what the last repair brought back (or that it was cancelled).
    void reportRepair(bool showCompleted);
    // True (the user told, the routine's log line written) while the
    // database must stay open for work that is using it.
    bool refusedWhileInUse(const Routine &routine);

    // The outcome of the last repair run by this module.
    struct RepairOutcome {
        bool rebuilt = false;     // a new file was built from the damaged one
        bool cancelled = false;   // the user cancelled before anything changed
        RepairReport report;
    };
    RepairOutcome m_lastRepair;
    // Set while an open runs: the user declined the repair of a damaged
    // table, or the database was reported as read-only. Neither is asked
    // about or reported again by the same open.
    bool m_repairDeclined = false;
    bool m_readOnlyReported = false;

    Database m_db;
    QVector<Table *> m_tables;
    bool m_databaseOpen = false;
    bool m_exclusive = false;
    QString m_folder;
    int m_lockDepth = 0;
    QString m_progressCaption;   // the progress display shown by this module
    bool m_dataSourcesDisabled = false;
    DataModuleHost::GridPlace m_messagePlace;
    DataModuleHost::GridPlace m_contactPlace;
};

// The one instance, created by the main block.
extern DataModule *theDataModule;
