/*
 * Owns the database connection and the table objects built from AllTableDefs(), and takes a
 * database through opening, creation, repair, optimising, saving and transactions. Opening runs
 * from OpenAtStart through OpenDatabase to openDatabase, which finds or creates the database,
 * connects, brings the tables to their definitions and opens them; a failure can lead to one
 * repair and a second open. _PerformActionOnAllTables dispatches actions on the whole set of
 * tables. m_databaseOpen, m_folder, m_lastRepair and the two flags m_repairDeclined and
 * m_readOnlyReported carry the outcome from step to step. Exclusive use must be chosen before
 * connecting, since connectDatabase takes m_exclusive as it finds it.
 */
#include "data/DataModule.h"
#include "data/DatabaseLifecycle.h"
#include "data/FieldNames.h"
#include "data/DatabaseTables.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/Hourglass.h"
#include "platform/IniFile.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/RegistryStore.h"
#include "platform/DateTime.h"
#include "platform/Text.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

// While this is true the delete handlers below do not put the grid's focused row back, so a run of
// many deletes does not move the grid at each row.
bool BulkOperationRunning = false;
// The folder as it was configured or asked for, not yet resolved: it may be empty or hold "%DB%".
// Code that needs a real folder goes through GetDatabaseFolder.
QString DatabasePath;
// The first DataModule constructed enters itself here and its destructor clears it again; a
// further instance does not replace it.
DataModule *theDataModule = nullptr;

namespace {

const QString CRLF2 = QStringLiteral("\r\n\r\n");
const QString kRegistryKey = QStringLiteral("SOFTWARE\\Orvelt\\Vandor Relay");
// A text file inside the database folder with one column name per line, so the choice of columns
// travels with the database.
const QString kVisibleColumnsFile = QStringLiteral("vdr_vizc.ddt");


QString BoolText(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// "TRUE", "YES", "-1" true; "FALSE", "NO", "0" false; anything else the default.
bool BooleanTextDef(const QString &text, bool def)
{
    // Trimming first lets a value such as " yes " from a hand-edited file count as true. Of the
    // numbers, "-1" and "0" are recognised; "1" falls through to the default.
    const QString s = Trim(text);
    if (SameText(s, QStringLiteral("TRUE")) || SameText(s, QStringLiteral("YES")) || s == QLatin1String("-1"))
        return true;
    if (SameText(s, QStringLiteral("FALSE")) || SameText(s, QStringLiteral("NO")) || s == QLatin1String("0"))
        return false;
    return def;
}

AppServices &App() { return *Services().appServices; }

} // namespace

// ---------------------------------------------------------------------------
// Host and switches


bool DataModule::refusedWhileInUse(const Routine &routine)
{
    // CurrentUse gives a description of what is using the database, and empty text means nobody
    // is. The description is also the start of the sentence shown to the user, so it must read as
    // one.
    const QString use = Services().databaseUseCheck->CurrentUse();
    if (use.isEmpty())
        return false;
    Log(routine, QStringLiteral("Refused: ") + use);
    MessageDlg(use + QStringLiteral(". Your database cannot be closed until this has finished; please try again "
                                    "afterwards."),
               MsgKind::Warning, mbOK);
    // True means the caller must give up at once; the user has already been told why.
    return true;
}

// A key that is missing from the file is read as empty text and so takes the default, false.
// UseDBTransactions is not read here and keeps the value it has.
void ReadDatabaseSwitches(const IniFile &ini, DatabaseSwitches &switches)
{
    const QString section = QStringLiteral("Database");
    switches.StrictChangeDetection =
        BooleanTextDef(ini.ReadString(section, QStringLiteral("StrictChangeDetection"), QString()), false);
    switches.DBIsExclusive = BooleanTextDef(ini.ReadString(section, QStringLiteral("DBIsExclusive"), QString()), false);
    switches.CompressDBIndexes =
        BooleanTextDef(ini.ReadString(section, QStringLiteral("CompressDBIndexes"), QString()), false);
}

// ---------------------------------------------------------------------------
// The database folder

QString ResolveDatabasePath(const QString &Path)
{
    const QString trimmed = Trim(Path);
    if (trimmed.isEmpty())
        return Folders::WithTrailingSlash(Folders::NormalizePath(Services().dataModuleHost->DefaultDatabasePath()));
    const QString withSlash = Folders::WithTrailingSlash(trimmed);
    // The slash was added before this test, so "%DB%" and "%DB%\" are both recognised. They and a
    // lone slash stand for the default folder, while something like "D:\Mail" goes on to be
    // normalised with its trailing slash. Callers append file names directly to the result and
    // rely on that slash.
    if (withSlash == QLatin1String("%DB%\\") || withSlash == QLatin1String("%DB%/") || withSlash == QLatin1String("\\")
        || withSlash == QLatin1String("/"))
        return Folders::WithTrailingSlash(Folders::NormalizePath(Services().dataModuleHost->DefaultDatabasePath()));
    return Folders::NormalizePath(withSlash);
}

// Resolved anew at each call, so it follows a change of DatabasePath.
QString GetDatabaseFolder() { return ResolveDatabasePath(DatabasePath); }

// ---------------------------------------------------------------------------
// Construction

DataModule::DataModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmQV"));
    m_db.setObjectName(QStringLiteral("DBVdr"));
    // The order must match AllTableDefs(): definition i is stored through members[i]. A definition
    // added or moved there needs its pointer at the same position here, otherwise a member would
    // point to another table.
    Table **members[] = {&tblHistory, &tblInbox,    &tblResponses, &tblContacts, &tblStats,       &tblOutbox,
                       &tblProducts, &tblIssues,  &tblQuickText, &tblProfiles, &tblAttachments, &tblBayes};
    const QVector<TableDef> &defs = AllTableDefs();
    for (int i = 0; i < defs.size(); ++i) {
        auto *t = new Table(&m_db, defs.at(i), this);
        // TableByName accepts this prefixed name as well as the plain table name.
        t->setObjectName(QStringLiteral("tbl") + defs.at(i).name);
        *members[i] = t;
        m_tables << t;
    }
    applyDefaultOrders();

    // The pair works together: the first handler notes the grid's place before the row goes, the
    // second returns to it afterwards.
    for (Table *t : {tblHistory, tblInbox, tblOutbox}) {
        t->BeforeDelete = [this](Table &table) { MessageTableBeforeDelete(table); };
        t->AfterDelete = [this](Table &table) { MessageTableAfterDelete(table); };
    }
    // Opening and posting mark the inbox as changed here; deletions do so in
    // MessageTableAfterDelete.
    tblInbox->AfterOpen = [this](Table &) { InboxChanged = true; };
    tblInbox->AfterPost = [this](Table &) { InboxChanged = true; };
    tblContacts->BeforeDelete = [this](Table &table) { tblContactsBeforeDelete(table); };
    tblContacts->AfterDelete = [this](Table &table) { tblContactsAfterDelete(table); };

    bindRecordHandlers();

    if (!theDataModule)
        theDataModule = this;
}

DataModule::~DataModule()
{
    // The tables use m_db, so they are closed before the connection.
    for (Table *t : m_tables)
        t->Close();
    m_db.Close();
    // A module that is not the registered one must leave the globals alone, as they belong to
    // another instance. With DatabasePath cleared, GetDatabaseFolder falls back to the default
    // folder.
    if (theDataModule == this) {
        theDataModule = nullptr;
        DatabasePath.clear();
    }
}

// Called from the constructor while the tables are still closed. Tables not named here keep the
// order they were created with.
void DataModule::applyDefaultOrders()
{
    tblContacts->SetIndexFieldNames(FieldNames::Contacts::Email);
    tblStats->SetIndexFieldNames(FieldNames::Stats::Date);
    tblHistory->SetIndexFieldNames(FieldNames::History::Date);
    tblInbox->SetIndexName(QString());
    tblResponses->SetIndexFieldNames(FieldNames::Responses::Name);
    tblProfiles->SetIndexName(QStringLiteral("ByPriority"));
}

// The order in which tables are opened, closed and optimised. GetTableProgress turns a table's
// position in this list into its share of the progress bar, so a table added or moved here shifts
// the percentages too.
QVector<Table *> DataModule::ActionOrder() const
{
    return {tblContacts, tblOutbox,  tblHistory,  tblQuickText, tblStats,       tblInbox,
            tblResponses, tblProfiles, tblProducts, tblIssues,  tblAttachments, tblBayes};
}

// Takes either name of a table, with or without the "tbl" prefix. The result is null for an
// unknown name, which callers must expect: progress steps need not name a table.
Table *DataModule::TableByName(const QString &tableName) const
{
    for (Table *t : m_tables)
        if (SameText(t->TableName(), tableName) || SameText(t->objectName(), tableName))
            return t;
    return nullptr;
}


// Any state other than Running counts as cancelled. Long operations set the state back to Running
// at their start, so that an earlier cancel does not stop them.
bool DataModule::cancelled() const { return App().ProcessingCancelled() != AppServices::Running; }

// ---------------------------------------------------------------------------
// Start and end of the module

bool DataModule::OpenAtStart()
{
    const Routine routine("dmQVCreate");
    // Tells whether the folder came from the registry. If so, a missing database leads to a
    // question; if not, it is created in the default folder without asking.
    bool configured = false;
    try {
        const QString value = RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, kRegistryKey,
                                                        QStringLiteral("DatabasePath"));
        Log(routine, QStringLiteral("DatabasePath= ") + value);
        DatabasePath = value;
        configured = !value.isEmpty();
        if (!configured)
            DatabasePath = Services().dataModuleHost->DefaultDatabasePath();
        Log(routine, QStringLiteral("DBPath2= ") + DatabasePath);
    } catch (const std::exception &e) {
        // A registry that cannot be read does not stop the start: an empty DatabasePath is
        // resolved to the default folder later on.
        LogError(routine, e);
    }
    // The switches have to be read before the database is opened, because exclusive use and index
    // compression are taken from them there. A failure is logged and the switches not yet read
    // keep their values.
    try {
        const QString iniPath = App().SettingsFolder(QStringLiteral("Settings.ini"));
        Log(routine, QStringLiteral("INI File: ") + iniPath);
        IniFile ini(iniPath);
        ReadDatabaseSwitches(ini, Switches);
    } catch (const std::exception &e) {
        LogError(routine, e);
    }

    try {
        // OpenDatabase reports its own errors and returns nothing; m_databaseOpen tells whether it
        // worked.
        OpenDatabase(DatabasePath, configured);
        // A database that cannot be written cannot be created there either;
        // the user has been told once.
        if (!m_databaseOpen && !configured && !m_readOnlyReported) {
            // The second attempt is made only for a folder that was not configured. The tables are
            // closed first so that they hold nothing open in the folder while it is built.
            CloseAllTables();
            CreateDatabase(DatabasePath);
            OpenDatabase(DatabasePath, configured);
        }
        if (!m_databaseOpen && m_readOnlyReported) {
            Log(routine, QStringLiteral("Error: the database cannot be written"));
            // No further message here, as openDatabase has already explained the read-only folder.
            return false;
        }
        // Thrown to the handler below, so this case shares its message, log entry and result. It
        // is also reached when the user turned down the question about a missing database.
        if (!m_databaseOpen)
            throw EDatabaseError(QStringLiteral("Unexpected database creation error"));
        return true;
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        App().HideSplash();
        MessageDlg(QStringLiteral("An error was encountered opening your database: ") + CRLF2 + text, MsgKind::Warning,
                   mbOK);
        Log(routine, QStringLiteral("Error: ") + text);
        return false;
    }
}

// Marks the database as closed without saving anything. CloseDatabase returns at once after this,
// so it has to be called before. The tables and the connection are closed by the destructor.
void DataModule::DataModuleDestroy()
{
    Services().databaseLifecycle->FreeAllBayesDBs();
    m_databaseOpen = false;
}

// ---------------------------------------------------------------------------
// Open, create, close, save

bool DataModule::FolderContainsDatabase(const QString &Folder)
{
    const Routine routine("FolderContainsDatabase");
    Log(routine, QStringLiteral("Check: ") + Folder);
    // The qualified name calls the check of the Database class rather than this method again. An
    // empty folder is answered with false before it could be normalised into some other path.
    const bool result = !Folder.isEmpty() && Database::FolderContainsDatabase(
                                                 Folders::WithTrailingSlash(Folders::NormalizePath(Folder)));
    Log(routine, QStringLiteral("result: ") + BoolText(result));
    return result;
}

// Asks until the user picks a folder that holds a database, or cancels, which gives an empty
// result. The folder is returned as picked; openDatabase resolves it.
QString DataModule::BrowseForDatabaseFolder(const QString &StartFolder)
{
    QString result;
    QString start = StartFolder;
    while (result.isEmpty()) {
        const QString folder = Services().prompter->ChooseFolder(QString(), start);
        if (folder.isEmpty())
            break;
        if (FolderContainsDatabase(folder)) {
            result = folder;
        } else {
            MessageDlg(QStringLiteral("A Vandor Relay database could not be located in the folder:") + CRLF2 + folder,
                       MsgKind::Error, mbOK);
            // The next dialog starts at the folder just refused, so the user can move on from
            // there.
            start = folder;
        }
    }
    return result;
}

// Errors are shown and logged here and come back as false, so callers need no handler of their
// own. Folder may be any form that ResolveDatabasePath accepts.
bool DataModule::CreateDatabase(const QString &Folder)
{
    const Routine routine("CreateDatabase");
    const QString folder = ResolveDatabasePath(Folder);
    bool result = false;
    Log(routine, QStringLiteral("Start, Create in folder: ") + folder);
    try {
        // mkpath also creates missing parent folders, so a nested path works in one step.
        if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
            throw EFileError(QStringLiteral("Folder creation error"));
        // The module's own connection must let go of a folder that is rebuilt.
        if (m_db.IsOpen() && QDir(m_db.Folder()) == QDir(folder)) {
            // This applies only when the connected folder is the one being built; QDir compares
            // the folders, so a different spelling such as a trailing slash does not matter. A
            // database open in another folder stays open.
            for (Table *t : m_tables)
                t->Close();
            m_db.Close();
            m_databaseOpen = false;
        }
        CreateOrRestructureTables(folder, Switches.CompressDBIndexes, false);
        result = true;
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        ShowMessage(QStringLiteral("Unexpected error encountered while creating your database: ") + text);
        Log(routine, QStringLiteral("Error: ") + text);
        result = false;
    }
    Log(routine, QStringLiteral("End, result: ") + BoolText(result));
    return result;
}

// The check for use applies only when a database is open, so the first open cannot be refused. The
// second open after a repair calls openDatabase directly and does not pass through here.
void DataModule::OpenDatabase(const QString &Folder, bool AskWhenMissing)
{
    if (m_databaseOpen && refusedWhileInUse(Routine("OpenDatabase")))
        return;
    openDatabase(Folder, AskWhenMissing, true);
}

// Does not create a missing database, so a wrong folder raises an error instead of leaving an
// empty database behind. m_exclusive must be set before the call.
void DataModule::connectDatabase(const QString &folder)
{
    Database::OpenOptions options;
    options.exclusive = m_exclusive;
    options.createIfMissing = false;
    m_db.Open(folder, options);
}

// A failed open may be repaired once; the open after the repair reports its
// error without offering another repair.
void DataModule::openDatabase(const QString &folderArg, bool askWhenMissing, bool mayRepair)
{
    const Routine routine("OpenDatabase");
    Hourglass hourglass = ShowHourglass();
    QString folder = ResolveDatabasePath(folderArg);
    bool repairNow = false;
    QString errorText;
    // Both flags describe this attempt alone. The handler below tests the first to avoid a second
    // question, and OpenAtStart reads the other once the open has returned.
    m_repairDeclined = false;
    m_readOnlyReported = false;
    try {
        Services().dataModuleHost->ClearSettingsFolderCache();
        // Word totals cached from the database that was open before must not
        // be served for this one (the name caches reset as their tables open).
        Services().databaseLifecycle->FreeAllBayesDBs();
        Log(routine, QStringLiteral("SetCurrentDirectory"));

        // Without askWhenMissing the whole question is passed over and the database is created in
        // the folder that was asked for.
        if (!FolderContainsDatabase(folder)) {
            App().HideSplash();
            Log(routine, QStringLiteral("Creating Database"));
            if (askWhenMissing) {
                const ModalResult answer = MessageDlg(
                    QStringLiteral("Your database and settings could not be found in the folder: \r\n") + folder + CRLF2
                        + QStringLiteral("Do you want to create a new database?") + CRLF2
                        + QStringLiteral("YES: A database will be created in the default folder\r\n"
                                         "NO: You will need to browse to the folder containing your database and "
                                         "settings"),
                    MsgKind::Error, mbYesNoCancel);
                if (answer == mrYes) {
                    // Yes leads to the default folder, not to the one that was searched in vain.
                    folder = ResolveDatabasePath(Services().dataModuleHost->DefaultDatabasePath());
                } else if (answer == mrNo) {
                    folder = BrowseForDatabaseFolder(folder);
                    if (folder.isEmpty()) {
                        // Nothing has been closed yet at this point, so a database that was open
                        // before stays open and its commands stay enabled.
                        Services().dataModuleHost->EnableDatabaseCommands(m_databaseOpen);
                        return;
                    }
                    folder = ResolveDatabasePath(folder);
                } else {
                    Services().dataModuleHost->EnableDatabaseCommands(m_databaseOpen);
                    return;
                }
            }
            // Checked again because folder may have changed: the default folder or the one browsed
            // to can already hold a database, which is then opened and not built anew.
            if (!FolderContainsDatabase(folder)) {
                if (!CreateDatabase(folder)) {
                    Services().dataModuleHost->EnableDatabaseCommands(m_databaseOpen);
                    return;
                }
                // A filter left from an earlier database would otherwise hide rows of the new one,
                // and the test for example entries further down would judge by what the filter
                // lets through.
                for (Table *t : {tblResponses, tblQuickText, tblOutbox, tblInbox})
                    t->SetFiltered(false);
            }
        }

        // From here on the previous database is given up. The flag drops before anything is
        // closed, so a failure in a later step leaves the module marked as closed.
        m_databaseOpen = false;
        CloseAllTables();
        // Counters still pending belong to the previous database and must not be added to the next
        // one. Whoever wants them kept has to save first, as CloseDatabase does.
        ClearStatisticsCounters();

        Log(routine, QStringLiteral("Set DbVdr properties"));
        m_db.Close();
        // Set before connecting because a repair works on m_folder, also when the connection
        // itself fails.
        m_folder = folder;
        Services().dataModuleHost->ClearProfileList();
        // Has to come before connectDatabase, which is where exclusive use takes effect.
        SetAllTablesExclusive(Switches.DBIsExclusive);
        Log(routine, QStringLiteral("Connect"));
        try {
            connectDatabase(folder);
        } catch (const EDatabaseError &e) {
            // A database locked by another user is not damaged, so it gets its own message and
            // ends the open here. Every other error goes on to the outer handler, which may offer
            // a repair.
            if (e.code() != DbErrorLocked)
                throw;
            Log(routine, QStringLiteral("ERROR: ") + e.message());
            App().HideSplash();
            MessageDlg(QStringLiteral("Cannot open your database, another user already has the database open "
                                      "exclusively.  If you want to be able to share your database, check the "
                                      "Database Sharing setting in Options on all your copies of Vandor Relay."),
                       MsgKind::Warning, mbOK);
            Services().dataModuleHost->EnableDatabaseCommands(m_databaseOpen);
            return;
        }
        Log(routine, QStringLiteral("ChDir"));

        // A database of an earlier version is brought to the current tables
        // (nothing is rewritten when they already match; the progress shows
        // only when a table is rewritten).
        Log(routine, QStringLiteral("Restructure"));
        // Steps that do not name a table are passed over. The callback returns true throughout, so
        // a restructure cannot be cancelled halfway.
        m_db.CreateOrRestructure(AllTableDefs(), DatabaseProgress([this](const QString &step, int pct) {
                                     if (Table *t = TableByName(step))
                                         QVTableRestructureProgress(t, pct);
                                     return true;
                                 }));

        Log(routine, QStringLiteral("OpenAllTables"));
        try {
            OpenAllTables();
        } catch (const EDatabaseError &e) {
            Log(routine, QStringLiteral("ERROR: ") + e.message());
            // The text is replaced but the code is kept, since the outer handler needs it to tell
            // a read-only database from others.
            throw EDatabaseError(QStringLiteral("Unknown or unexpected database engine error # ") + IntToStr(e.code()),
                                 e.code());
        }

        Log(routine, QStringLiteral("Have entries?"));
        // With a filter active, a table of responses could look empty although it holds rows, and
        // example entries would be added to a database in use. In that case the test is skipped.
        const bool responsesUnfiltered = !tblResponses->Filtered() || tblResponses->Filter().isEmpty();
        if (responsesUnfiltered && tblResponses->IsEmpty() && tblQuickText->IsEmpty() && tblInbox->IsEmpty()
            && tblHistory->IsEmpty()) {
            Log(routine, QStringLiteral("Create Example DB Entries"));
            Services().databaseLifecycle->CreateExampleData();
        }

        Log(routine, QStringLiteral("UpdateDBRecordsCount"));
        UpdateDBRecordsCount(false);
        Services().databaseLifecycle->LoadCustomFieldLists(folder);

        Log(routine, QStringLiteral("Load viz columns"));
        loadCustomFieldColumns(folder);

        Log(routine, QStringLiteral("set DB Open"));
        DatabasePath = folderArg;
        // Set last, so an exception in any step above leaves the database marked as closed.
        m_databaseOpen = true;
    } catch (const std::exception &e) {
        errorText = ErrorText(e);
        Log(routine, QStringLiteral("ERROR: ") + errorText);
        App().HideSplash();
        // Only EDatabaseError carries a code. For other exceptions the pointer is null and the
        // read-only case is passed over.
        const auto *dbError = dynamic_cast<const EDatabaseError *>(&e);
        const QString problem = QStringLiteral("An error was encountered while loading the database in the folder, ")
            + folder + QStringLiteral(":") + CRLF2 + errorText;
        if (dbError && dbError->code() == DbErrorReadOnly) {
            // Nothing can be repaired where nothing can be written: say so once.
            m_readOnlyReported = true;
            MessageDlg(problem + CRLF2
                           + QStringLiteral("Vandor Relay needs to write to its database. Make the folder and its "
                                            "files writable, or choose another database folder."),
                       MsgKind::Warning, mbOK);
        } else if (m_repairDeclined) {
            // The user has just declined the repair of the damaged table.
        } else if (FolderContainsDatabase(folder)) {
            if (mayRepair) {
                // Only the answer is noted here; the repair itself runs after the handler has
                // ended.
                repairNow = AskYesNo(problem + CRLF2 + QStringLiteral("Do you want Vandor Relay to attempt to repair it?"));
            } else {
                MessageDlg(problem, MsgKind::Warning, mbOK);
            }
        }
    }

    if (repairNow) {
        // Closing the connection makes repairAll connect afresh, which shows whether the file can
        // still be opened or must be rebuilt from outside.
        CloseAllTables();
        m_db.Close();
        // The error may have come before m_folder was assigned above. Without this line the repair
        // would then work on the previous database's folder.
        m_folder = folder;
        RepairDatabase(false);
        // Passing false for mayRepair limits this to one repair and one more open. The inner call
        // also updates the host's commands, hence the return.
        openDatabase(folderArg, askWhenMissing, false);
        return;
    }
    Services().dataModuleHost->EnableDatabaseCommands(m_databaseOpen);
}

void DataModule::loadCustomFieldColumns(const QString &folder)
{
    DataModuleHost &host = *Services().dataModuleHost;
    QStringList names;
    QString text;
    const QString path = folder + kVisibleColumnsFile;
    if (QFileInfo::exists(path) && ReadTextFile(path, text)) {
        for (const QString &line : SplitLines(text))
            if (!line.isEmpty())
                names << line;
    }
    // The list is handed over even when it is empty, so a missing or unreadable file clears the
    // columns of the previous database.
    host.SetCustomFieldColumns(names);
    host.UpdateCustomFieldColumns();
}

void DataModule::saveCustomFieldColumns(const QString &folder)
{
    const QString path = folder + kVisibleColumnsFile;
    // Raised so that SaveDatabase reports it together with its other errors. A failed write
    // therefore also skips the flush that follows there.
    if (!WriteTextFile(path, JoinLinesCRLF(Services().dataModuleHost->CustomFieldColumns())))
        throw EFileError(QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(path)));
}

// Prepares for leaving the database: it is saved and, if so set, backed up, but tables and
// connection stay open and m_databaseOpen is unchanged. False means that the database is in use. A
// failed save does not change the result, as SaveDatabase handles its own errors.
bool DataModule::CloseDatabase()
{
    if (!m_databaseOpen)
        return true;
    if (refusedWhileInUse(Routine("CloseDatabase")))
        return false;
    SaveDatabase();
    DataModuleHost &host = *Services().dataModuleHost;
    // The backup comes after the save, so that it includes the counters and lists just written.
    if (host.GetAutoBackUp() == 1)
        host.BackUpDatabase();
    return true;
}

void DataModule::SaveDatabase()
{
    Hourglass hourglass = ShowHourglass();
    try {
        // The order matters: the counters, counts and field lists are written first, and the flush
        // comes last so that it covers them.
        FlushStatisticsCounters();
        UpdateDBRecordsCount(true);
        const QString folder = GetDatabaseFolder();
        Services().databaseLifecycle->SaveCustomFieldLists(folder);
        saveCustomFieldColumns(folder);
        FlushAllTables();
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        LogError(Routine("SaveDatabase"), text);
        // The error is logged in any case, but shown only while the contacts table is open.
        if (tblContacts->Active())
            MessageDlg(QStringLiteral("An error was encountered while saving your database: ") + text, MsgKind::Warning,
                       mbOK);
    }
}

// ---------------------------------------------------------------------------
// Repair and optimise

void DataModule::RepairDatabase(bool Ask)
{
    // Called by the user's command with Ask, and by openDatabase without it, since the user has
    // agreed there already. Errors are reported here and do not reach the caller.
    App().HideSplash();
    if (refusedWhileInUse(Routine("RepairDatabase")))
        return;
    App().SetProcessingCancelled(AppServices::Running);
    if (Ask
        && !AskYesNo(QStringLiteral(
            "Do you want to repair your database to fix any corruption caused by an incomplete system shutdown?")))
        return;
    Hourglass hourglass = ShowHourglass();
    try {
        RepairAllTables();
        // With true, a database found to be sound is also reported as completed, so the user gets
        // an answer either way.
        reportRepair(true);
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        LogError(Routine("RepairDatabase"), text);
        MessageDlg(QStringLiteral("An error was encountered whilst repairing your database: ") + text, MsgKind::Warning,
                   mbOK);
    }
}

bool DataModule::RepairAndOptimizeTables(bool Repair, bool Optimize)
{
    if (!Repair && !Optimize)
        return true;
    // Asked before anything is closed, so a refusal leaves the tables as they are.
    if (refusedWhileInUse(Routine("RepairAndOptimizeTables")))
        return false;
    App().SetProcessingCancelled(AppServices::Running);
    Hourglass hourglass = ShowHourglass();
    // Both try blocks below handle their own errors, so the matching EnableDataSources near the
    // end is reached after a failure too.
    DisableDataSources();
    bool complete = true;
    try {
        CloseAllTables();
        if (Repair) {
            RepairAllTables();
            // With false a sound database gives no message, and the run goes straight on to
            // optimising.
            reportRepair(false);
            complete = !m_lastRepair.cancelled;
        }
        // Cancelling the repair also skips this step, because the cancel state is not reset in
        // between.
        if (Optimize && !cancelled())
            OptimizeAllTables();
    } catch (const std::exception &e) {
        complete = false;
        const QString text = ErrorText(e);
        LogError(Routine("RepairAndOptimizeTables"), text);
        MessageDlg(QStringLiteral("An error was encountered while optimizing your database: ") + text, MsgKind::Warning,
                   mbOK);
    }
    try {
        // A rebuild of a file that could not be opened leaves no connection behind, so it is made
        // again before the tables are opened. This has its own try block so that the tables come
        // back even after a failed repair or optimisation.
        if (!m_db.IsOpen() && !m_folder.isEmpty())
            connectDatabase(m_folder);
        OpenAllTables();
    } catch (const std::exception &e) {
        complete = false;
        const QString text = ErrorText(e);
        LogError(Routine("RepairAndOptimizeTables"), text);
        MessageDlg(QStringLiteral("An error was encountered while optimizing your database: ") + text, MsgKind::Warning,
                   mbOK);
    }
    EnableDataSources();
    hideProgress();
    return complete;
}

// Value is used by taSetExclusive; for the other actions it is merely logged.
void DataModule::_PerformActionOnAllTables(int Action, bool Value)
{
    Log(Routine("_PerformActionOnAllTables"), QStringLiteral("Action: %1/%2").arg(Action).arg(BoolText(Value)));
    switch (Action) {
    case taOpen:
        App().SetProcessingCancelled(AppServices::Running);
        // An exception from one table ends the loop, leaving the tables before it open and those
        // after it closed.
        for (Table *t : ActionOrder())
            OpenTableWithRepair(t);
        break;
    case taClose:
        Log(Routine("CloseAllTables"), QStringLiteral("Start"));
        App().SetProcessingCancelled(AppServices::Running);
        for (Table *t : ActionOrder())
            t->Close();
        Log(Routine("CloseAllTables"), QStringLiteral("End"));
        break;
    case taSetExclusive:
        // Exclusive use is a property of the connection: it takes effect when
        // the database is next connected.
        App().SetProcessingCancelled(AppServices::Running);
        m_exclusive = Value;
        break;
    case taRepair: {
        // The guard hides the progress window on an exception as well. The cancel state is not
        // reset here, because RepairAndOptimizeTables tests it after the repair to decide about
        // optimising.
        const auto hide = qScopeGuard([this] { hideProgress(); });
        repairAll();
        break;
    }
    case taOptimize: {
        const auto hide = qScopeGuard([this] { hideProgress(); });
        optimizeAll();
        break;
    }
    case taFlush:
        // Without a connection there is nothing to write, and the action quietly does nothing.
        if (m_db.IsOpen())
            m_db.Flush();
        break;
    case taLock:
        App().SetProcessingCancelled(AppServices::Running);
        lockAll();
        break;
    case taUnlock:
        App().SetProcessingCancelled(AppServices::Running);
        unlockAll();
        break;
    default:
        break;
    }
}

// Locking brackets the export runs: a transaction holds the database still
// for other copies until the run ends.
void DataModule::lockAll()
{
    if (!m_db.IsOpen())
        return;
    m_db.StartTransaction();
    // Counted only after the transaction has begun, so if that raises an error there is no lock to
    // undo.
    ++m_lockDepth;
}

void DataModule::unlockAll()
{
    // An unlock without a lock does nothing. It could otherwise commit a transaction that was
    // started elsewhere.
    if (m_lockDepth == 0)
        return;
    --m_lockDepth;
    // The connection may have been closed or the transaction ended since the lock, so both are
    // checked before the commit.
    if (m_db.IsOpen() && m_db.InTransaction())
        m_db.Commit();
}

void DataModule::showProgress(const QString &caption, int position, const QString &text, bool cancellable)
{
    // The window is set up only when the caption changes; further calls with the same caption just
    // move the bar. The value of cancellable therefore counts only in the first call of a run.
    if (m_progressCaption != caption) {
        m_progressCaption = caption;
        App().ShowProgress(caption, 100, cancellable);
    }
    App().UpdateProgress(qBound(0, position, 100), text);
}

void DataModule::hideProgress()
{
    // Without this, the next run with the same caption would skip ShowProgress and only update a
    // window that has been hidden.
    m_progressCaption.clear();
    App().HideProgress();
}

// Takes one of two ways. A file too damaged to connect to is rebuilt from its folder; one that
// still opens is checked and rebuilt only if problems are found. The result goes into m_lastRepair
// for reportRepair, while errors other than a cancel are raised to the caller.
void DataModule::repairAll()
{
    const Routine routine("RepairAllTables");
    const QString caption = QStringLiteral("Repairing Database");
    // The rebuild reports the table it copies and the overall percentage.
    auto progress = [this, caption](const QString &step, int pct) {
        // A step that names no table is shown under the name of the database file.
        const Table *table = TableByName(step);
        const QString fileName = table ? table->Def().fileName : Database::DatabaseFileName;
        showProgress(caption, pct, QStringLiteral("Repairing %1: %2").arg(fileName, QStringLiteral("Copying records")));
        // Returning false asks the rebuild to stop; the cancel then arrives in the handler below
        // as DbErrorAborted.
        return !cancelled();
    };
    // Cleared before anything can fail, so that an earlier repair's figures are not reported for
    // this one.
    m_lastRepair = RepairOutcome();
    if (m_folder.isEmpty())
        throw EDatabaseError(QStringLiteral("There is no database to repair"), DbErrorNotOpen);
    try {
        if (!m_db.IsOpen()) {
            try {
                connectDatabase(m_folder);
            } catch (const EDatabaseError &e) {
                // Only damage leads to a rebuild. A locked or read-only database, for example,
                // raises its error unchanged.
                if (e.code() != DbErrorDamaged)
                    throw;
                Log(routine, QStringLiteral("Rebuilding: ") + e.message());
                const int lost = Database::RepairFolder(m_folder, AllTableDefs(), progress, &m_lastRepair.report);
                m_lastRepair.rebuilt = true;
                Log(routine, QStringLiteral("Records lost: %1").arg(lost));
                // The connection is still closed here. RepairAndOptimizeTables and openDatabase
                // connect again afterwards.
                return;
            }
        }
        QStringList problems = m_db.CheckIntegrity();
        // A table missing altogether is added to the problems separately, so that it leads to a
        // rebuild even when the integrity check finds nothing.
        for (const TableDef &def : AllTableDefs())
            if (!m_db.TableExists(def.name))
                problems << QStringLiteral("The table %1 is missing").arg(def.name);
        for (const QString &p : problems)
            Log(routine, p);
        if (!problems.isEmpty()) {
            const int lost = m_db.Repair(AllTableDefs(), progress, &m_lastRepair.report);
            m_lastRepair.rebuilt = true;
            Log(routine, QStringLiteral("Records lost: %1").arg(lost));
        } else {
            showProgress(caption, 100,
                         QStringLiteral("Repairing %1: %2").arg(Database::DatabaseFileName, QStringLiteral("Checked")));
        }
    } catch (const EDatabaseError &e) {
        if (e.code() != DbErrorAborted)
            throw;
        // Cancelled: the database stays as it was, damaged or not, and is
        // connected again when it still opens.
        Log(routine, e.message());
        // A cancel counts as an outcome, not an error: reportRepair tells the user, and
        // RepairAndOptimizeTables returns false.
        m_lastRepair.cancelled = true;
        if (!m_db.IsOpen()) {
            try {
                connectDatabase(m_folder);
            } catch (const EDatabaseError &again) {
                // Logged only, since the cancel is what gets reported here.
                // RepairAndOptimizeTables tries to connect once more and shows the error if that
                // fails too.
                Log(routine, QStringLiteral("ERROR: ") + again.message());
            }
        }
    }
}

void DataModule::optimizeAll()
{
    if (!m_db.IsOpen())
        throw EDatabaseError(QStringLiteral("The database is not open"), DbErrorNotOpen);
    try {
        for (Table *t : ActionOrder()) {
            m_db.OptimizeTable(t->TableName(), [this, t](const QString &, int pct) {
                // The step name is ignored, as the captured table already says which part of the
                // bar to fill.
                QVTableOptimizeProgress(t, pct);
                return !cancelled();
            });
            // Checked after each table too, in case the cancel came after its last progress call.
            // Leaving here also skips the compaction of the file.
            if (cancelled())
                return;
        }
        // Compaction of the file; only with no statement running.
        if (!m_db.InTransaction())
            m_db.ExecSql(QStringLiteral("VACUUM"));
    } catch (const EDatabaseError &e) {
        // A cancelled optimisation is logged and ends normally; other errors go to the caller.
        if (e.code() != DbErrorAborted)
            throw;
        Log(Routine("OptimizeAllTables"), e.message());
    }
}

void DataModule::OpenTableWithRepair(Table *table)
{
    try {
        table->Open();
    } catch (const EDatabaseError &e) {
        if (e.code() != DbErrorDamaged)
            throw;
        Log(Routine("OpenTableWithRepair"), QStringLiteral("ERROR: ") + e.message());
        // A repair rebuilds the whole file: never without the user's word.
        App().HideSplash();
        if (!AskYesNo(QStringLiteral("The table %1 of your database is damaged:").arg(table->Def().fileName) + CRLF2
                      + e.message() + CRLF2 + QStringLiteral("Do you want Vandor Relay to attempt to repair it?"))) {
            // Tells openDatabase that the user has already said no, so that it does not ask about
            // a repair again. The error is still raised, because the table could not be opened.
            m_repairDeclined = true;
            throw;
        }
        m_lastRepair = RepairOutcome();
        showProgress(QStringLiteral("Repairing Table"), 0, QStringLiteral("Repairing table: ") + table->Def().fileName,
                     false);
        {
            // The inner block ends before reportRepair, so the progress window is gone when the
            // message appears.
            const auto hide = qScopeGuard([this] { hideProgress(); });
            // The repair rebuilds the file: the tables open so far are opened again.
            QVector<Table *> wereOpen;
            // Noted before the repair, since afterwards it could no longer be seen which tables
            // had been open. The damaged table is not among them and is opened separately.
            for (Table *t : m_tables)
                if (t->Active())
                    wereOpen << t;
            // The empty progress function matches the window shown above, which offers no cancel.
            m_db.Repair(AllTableDefs(), DatabaseProgress(), &m_lastRepair.report);
            m_lastRepair.rebuilt = true;
            for (Table *t : wereOpen)
                t->Open();
            table->Open();
        }
        reportRepair(true);
    }
}

// Reads m_lastRepair and shows one message: cancelled, nothing rebuilt (only with showCompleted),
// or rebuilt with the records recovered. The repair must have filled m_lastRepair before.
void DataModule::reportRepair(bool showCompleted)
{
    const QString completed = QStringLiteral("Repair of your database has been completed!");
    if (m_lastRepair.cancelled) {
        MessageDlg(QStringLiteral("The repair of your database was cancelled; your database was left as it was."),
                   MsgKind::Information, mbOK);
        return;
    }
    if (!m_lastRepair.rebuilt) {
        if (showCompleted)
            MessageDlg(completed, MsgKind::Information, mbOK);
        return;
    }
    const RepairReport &r = m_lastRepair.report;
    QString text = completed + CRLF2;
    QStringList counts;
    // Tables without records found or recovered are left out. A table with 120 records found and
    // 118 recovered is listed with "118 of 120".
    for (const RepairReport::TableCount &t : r.tables)
        if (t.found > 0 || t.recovered > 0)
            counts << QStringLiteral("%1: %2 of %3").arg(t.table).arg(t.recovered).arg(t.found);
    if (r.unreadable)
        text += QStringLiteral("No records could be read from the damaged database; a new, empty database was created.");
    else if (counts.isEmpty())
        text += QStringLiteral("The damaged database held no records that could be found.");
    else
        text += QStringLiteral("Records recovered of the records found, table by table:\r\n") + counts.join(QStringLiteral("\r\n"));
    if (!r.keptCopy.isEmpty())
        text += CRLF2 + QStringLiteral("The damaged database was kept as:\r\n") + QDir::toNativeSeparators(r.keptCopy);
    Log(Routine("RepairDatabase"), text);
    // Lost records or an unreadable file turn the message into a warning; a full recovery is plain
    // information.
    MessageDlg(text, r.lost() > 0 || r.unreadable ? MsgKind::Warning : MsgKind::Information, mbOK);
}

// Gives each table 1000 of 12000 units by its place in ActionOrder. The fourth table at 50 percent
// has 3000 + 500 = 3500 units, which is 29 percent overall. The loop stops before the twelfth
// entry, which keeps the starting base of 11000 and so reaches 12000, or 100 percent. A table not
// in the list, or null, is counted the same way.
int DataModule::GetTableProgress(const Table *table, int PercentDone) const
{
    const QVector<Table *> order = ActionOrder();
    int base = 11000;
    for (int i = 0; i < order.size() && i < 11; ++i)
        if (order.at(i) == table)
            base = i * 1000;
    const qint64 part = base + RoundHalfEven(PercentDone * 1000.0 / 100.0);
    return int(RoundHalfEven(double(part) * 100.0 / 12000.0));
}

void DataModule::QVTableOptimizeProgress(Table *Sender, int PercentDone)
{
    showProgress(QStringLiteral("Optimizing Database"), GetTableProgress(Sender, PercentDone),
                 QStringLiteral("Optimizing %1").arg(Sender ? Sender->Def().fileName : QString()));
}

// Uses the same caption as repairAll, so both write into one progress window.
void DataModule::QVTableRepairProgress(Table *Sender, const QString &Step, int PercentDone)
{
    showProgress(QStringLiteral("Repairing Database"), GetTableProgress(Sender, PercentDone),
                 QStringLiteral("Repairing %1: %2").arg(Sender ? Sender->Def().fileName : QString(), Step));
}

// Shown in the main window's caption rather than through showProgress, so no progress window has
// to be hidden afterwards.
void DataModule::QVTableRestructureProgress(Table *Sender, int PercentDone)
{
    Services().dataModuleHost->SetMainWindowCaption(
        QStringLiteral("%1% of %2 Restructured ").arg(PercentDone).arg(Sender ? Sender->Def().fileName : QString()));
}

// ---------------------------------------------------------------------------
// Data sources and transactions

void DataModule::SetDataSourcesEnabled(bool Value)
{
    // Nothing happens when the state is already as asked. Calls therefore do not nest: after two
    // calls to disable, one to enable is enough, and each table gets its DisableControls and
    // EnableControls in pairs.
    if (Value == !m_dataSourcesDisabled)
        return;
    m_dataSourcesDisabled = !Value;
    for (Table *t : m_tables) {
        // Skipped in both directions, so the pairing holds for these two tables as well.
        if (t == tblAttachments || t == tblBayes)
            continue;
        if (Value)
            t->EnableControls();
        else
            t->DisableControls();
    }
}

void DataModule::StartTransaction()
{
    // With the switch off, this and the three methods below do nothing, and callers can bracket
    // their work without testing the switch themselves.
    if (!Switches.UseDBTransactions)
        return;
    m_db.StartTransaction();
}

void DataModule::CommitAndRestartTransaction()
{
    if (!Switches.UseDBTransactions || !m_db.InTransaction())
        return;
    // Makes the work so far permanent and goes straight on in a new transaction. A later rollback
    // reaches back only to this point.
    m_db.Commit();
    m_db.StartTransaction();
}

void DataModule::CommitTransaction()
{
    if (!Switches.UseDBTransactions || !m_db.InTransaction())
        return;
    // Written before the commit, so that the statistics become permanent together with the records
    // they count.
    FlushStatisticsCounters();
    m_db.Commit();
}

void DataModule::RollbackTransaction()
{
    if (!Switches.UseDBTransactions || !m_db.InTransaction())
        return;
    m_db.Rollback();
}

// ---------------------------------------------------------------------------
// Keeping the grids' focused row across deletes

void DataModule::MessageTableBeforeDelete(Table &table)
{
    DataModuleHost &host = *Services().dataModuleHost;
    // Reset first, so that a place remembered for an earlier deletion is not restored after this
    // one.
    m_messagePlace = DataModuleHost::GridPlace();
    try {
        if (host.GridShowsTable(DataModuleHost::Grid::Messages, &table))
            m_messagePlace = host.GridRememberPlace(DataModuleHost::Grid::Messages);
    } catch (const std::exception &) {
        // Trouble in the grid must not stop the deletion; the focused row is simply not restored.
        m_messagePlace = DataModuleHost::GridPlace();
    }
}

void DataModule::MessageTableAfterDelete(Table &table)
{
    // Set before the early return, so bulk deletions are noticed too. It is set for the outbox and
    // history as well, since the three tables share this handler.
    InboxChanged = true;
    DataModuleHost &host = *Services().dataModuleHost;
    if (BulkOperationRunning || host.RespondWindowBusy())
        return;
    // A row below 0 means that no place was remembered. The grid is asked again because it may
    // show another table by now.
    if (m_messagePlace.row >= 0 && host.GridShowsTable(DataModuleHost::Grid::Messages, &table))
        host.GridRestorePlace(DataModuleHost::Grid::Messages, m_messagePlace);
}

void DataModule::tblContactsBeforeDelete(Table &table)
{
    // Leaves an older place in m_contactPlace, which does no harm as long as
    // tblContactsAfterDelete makes the same two tests. Change them together.
    if (m_db.InTransaction() || BulkOperationRunning)
        return;
    DataModuleHost &host = *Services().dataModuleHost;
    m_contactPlace = DataModuleHost::GridPlace();
    try {
        if (host.GridShowsTable(DataModuleHost::Grid::Contacts, &table))
            m_contactPlace = host.GridRememberPlace(DataModuleHost::Grid::Contacts);
    } catch (const std::exception &) {
        m_contactPlace = DataModuleHost::GridPlace();
    }
}

void DataModule::tblContactsAfterDelete(Table &table)
{
    DataModuleHost &host = *Services().dataModuleHost;
    // Unlike the message tables, contacts also skip the grid inside a transaction.
    if (m_db.InTransaction() || BulkOperationRunning || host.RespondWindowBusy())
        return;
    if (m_contactPlace.row >= 0 && host.GridShowsTable(DataModuleHost::Grid::Contacts, &table))
        host.GridRestorePlace(DataModuleHost::Grid::Contacts, m_contactPlace);
}
