#pragma once
#include "platform/Database.h"
#include "platform/Table.h"
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>

class IniFile;

// The data module: the one database of the program and its twelve tables.

// The [Database] switches of Settings.ini.
struct TDatabaseSwitches {
    bool StrictChangeDetection = false;  // several copies share the database
    bool DBIsExclusive = false;          // open the database for exclusive use
    bool CompressDBIndexes = false;      // index compression on create/restructure
    bool UseDBTransactions = false;      // the transaction operations do anything
};

// Reads "StrictChangeDetection", "DBIsExclusive" and "CompressDBIndexes" of
// section "Database" (Boolean texts, each default false). UseDBTransactions is
// left as it is: the settings loader owns it.
void ReadDatabaseSwitches(const IniFile &ini, TDatabaseSwitches &switches);

// What the data module needs of the main window and the Options dialog. The
// main window implements it; until one is installed a quiet default serves
// (default folder = the per-user data folder).
class DataModuleHost {
public:
    virtual ~DataModuleHost() = default;

    // The default database folder (ends with "/").
    virtual QString DefaultDatabasePath();
    // The main window forgets its cached settings folder (it lies in the database folder).
    virtual void ClearSettingsFolderCache() {}
    // Enables or disables the database commands by the database-open flag.
    virtual void EnableDatabaseCommands(bool databaseOpen) { Q_UNUSED(databaseOpen) }
    // The Options dialog's profile list is emptied (refilled when Profiles opens).
    virtual void ClearProfileList() {}
    // Contact custom fields shown as grid columns.
    virtual QStringList CustomFieldColumns() const { return QStringList(); }
    virtual void SetCustomFieldColumns(const QStringList &names) { Q_UNUSED(names) }
    virtual void UpdateCustomFieldColumns() {}
    // The back-up setting of the Options dialog (1 = back up on closure) and the back-up itself.
    virtual int GetAutoBackUp() const { return 0; }
    virtual void BackUpDatabase() {}

    // Grids and the after-delete repositioning.
    enum class Grid { Messages, Contacts };
    struct GridPlace {
        int row = -1;       // focused row number; -1 when none
        qint64 key = -1;    // key of the row after the focused one (or before it at the end)
    };
    // Whether the grid currently shows this table.
    virtual bool GridShowsTable(Grid grid, const Table *table) const { Q_UNUSED(grid) Q_UNUSED(table) return false; }
    // The grid's focused row and the key to land on after it is deleted.
    virtual GridPlace GridRememberPlace(Grid grid) { Q_UNUSED(grid) return GridPlace(); }
    // Scrolls to place.row and focuses the node with place.key; when that node
    // is gone, focuses the first row (when there is one).
    virtual void GridRestorePlace(Grid grid, const GridPlace &place) { Q_UNUSED(grid) Q_UNUSED(place) }
    // The respond window is sending and moving on (its state 2).
    virtual bool RespondWindowBusy() const { return false; }

    static DataModuleHost &instance();
    // Installs a host (not owned); nullptr restores the default.
    static void setInstance(DataModuleHost *host);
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

class TdmQV : public QObject {
    Q_OBJECT
public:
    // Action numbers of _PerformActionOnAllTables.
    enum TableAction {
        taOpen = 1, taClose = 2, taSetExclusive = 3, taRepair = 4,
        taOptimize = 5, taFlush = 6, taLock = 7, taUnlock = 8
    };

    explicit TdmQV(QObject *parent = nullptr);
    ~TdmQV() override;

    // The module's start: finds and opens (or creates) the database from the
    // registry's "DatabasePath" and the Settings.ini switches. False when no
    // database could be opened: the error has been shown and logged, and the
    // caller ends the program at once.
    bool dmQVCreate();
    void DataModuleDestroy();

    void OpenDatabase(const QString &Folder, bool AskWhenMissing);
    bool CreateDatabase(const QString &Folder);
    void CloseDatabase();
    void SaveDatabase();
    void RepairDatabase(bool Ask);
    void RepairAndOptimizeTables(bool Repair, bool Optimize);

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

    TDatabaseSwitches Switches;
    // Set by every Inbox open, post and delete: the counts need a recount.
    bool InboxChanged = false;

    // Seams for the record services, the Bayes unit and the custom fields;
    // each may be left empty.
    struct Hooks {
        std::function<void()> ClearStatisticsCounters;
        std::function<void()> FlushStatisticsCounters;
        std::function<void(bool flush)> UpdateDBRecordsCount;
        std::function<void()> CreateExampleData;   // responses, quick texts, records with the welcome message
        std::function<void(const QString &folder)> LoadCustomFieldLists;
        std::function<void(const QString &folder)> SaveCustomFieldLists;
        std::function<void()> FreeAllBayesDBs;
    } hooks;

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
    void showProgress(const QString &caption, int position, const QString &text);
    void hideProgress();
    bool cancelled() const;
    void logMessage(const QString &text, const QString &routine) const;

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
extern TdmQV *dmQV;
