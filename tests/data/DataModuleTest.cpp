/*
 * Runs the data module against real database files in a temporary folder and checks how it opens,
 * creates, repairs, optimizes, saves and closes them. The surroundings are scripted: the host
 * records what the main window would be told, the prompter gives answers queued beforehand and
 * records the messages, and the lifecycle object lets a test step into loading and saving. A test
 * typically queues its answers, calls an operation and compares messages, log and files with what
 * is expected. The database path, the bulk flag and the registry folder are shared between tests,
 * so the fixture sets them anew each time.
 */
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "DataModuleTestUtil.h"
#include "FailingFileLayer.h"
#include "ScopedService.h"
#include "ScriptedDatabaseLifecycle.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestDataModuleHost.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "platform/Text.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Tests put a DatabasePath under this key before the start. With no value there, the start counts
// as the first one and asks nothing.
const QString kRegKey = QStringLiteral("SOFTWARE\\Orvelt\\Vandor Relay");
// A line end and an empty line, as they stand between the paragraphs of the messages.
const QString CRLF2 = QStringLiteral("\r\n\r\n");
const QString kLockedText = QStringLiteral(
    "Cannot open your database, another user already has the database open exclusively.  If you want to be able to "
    "share your database, check the Database Sharing setting in Options on all your copies of Vandor Relay.");

// The main window as the data module sees it.
class TestHost : public TestDataModuleHost {
public:
    // The names last handed over by the data module. They are kept apart from columns, which holds
    // what the module is given to save.
    QStringList columnsLoaded;
    int updateColumnsCalls = 0;
    // Returned by GetAutoBackUp; with 1, closing the database calls BackUpDatabase.
    int autoBackUp = 0;
    int backUps = 0;
    bool commandsEnabled = false;
    // The one table the grids claim to show; no table matches until a test sets it.
    const Table *gridTable = nullptr;
    // The place reported as remembered. A row and key of -1 stand for no focused row.
    GridPlace place;
    QVector<GridPlace> restored;


    void EnableDatabaseCommands(bool open) override { commandsEnabled = open; }
    QStringList CustomFieldColumns() const override { return columns; }
    void SetCustomFieldColumns(const QStringList &names) override { columnsLoaded = names; }
    void UpdateCustomFieldColumns() override { ++updateColumnsCalls; }
    int GetAutoBackUp() const override { return autoBackUp; }
    void BackUpDatabase() override { ++backUps; }
    // Ignores which grid is asked about, so one setting answers for each of them.
    bool GridShowsTable(Grid, const Table *table) const override { return table == gridTable; }
    GridPlace GridRememberPlace(Grid) override { return place; }
    void GridRestorePlace(Grid, const GridPlace &p) override { restored << p; }
    QStringList captions;
    void SetMainWindowCaption(const QString &caption) override { captions << caption; }
};


// Members are destroyed in reverse order, so dir, which holds the settings, the registry and the
// databases, has to come first. Each test makes its DataModule as a local variable, which is
// therefore gone before the host and the prompter are.
class DataModuleTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestAppServices services{FolderOf(dir, QStringLiteral("settings"))};
    ScriptedPrompter prompter;
    TestHost host;
    // The open, save and close steps of the subsystems above the data module.
    ScriptedDatabaseLifecycle lifecycle;
    // Takes the address of lifecycle and so has to be declared after it.
    ScopedService<DatabaseLifecycle> lifecycleService{&ProgramServices::databaseLifecycle, &lifecycle};

    void SetUp() override
    {
        // Set before a test makes its DataModule, so that a DatabasePath it reads or writes stays
        // inside the test's own folder.
        RegistryStore::SetFolder(FolderOf(dir, QStringLiteral("registry")));
        host.defaultPath = FolderOf(dir, QStringLiteral("default"));
        // Both are globals and would carry the last test's value over; a bulk flag left on, for
        // instance, would keep the grid's place from being restored.
        BulkOperationRunning = false;
        DatabasePath.clear();
    }
    // The registry folder lies inside dir, which is deleted with the fixture, so it must not stay
    // set for the next test.
    void TearDown() override { RegistryStore::SetFolder(QString()); }

    QString folder(const QString &sub) const { return FolderOf(dir, sub); }

    // Goes through the table object and not through SQL, so that the table's own events take part.
    // In a new database the first contact gets key 10001.
    static void AddContact(Table *t, const QString &email)
    {
        t->Append();
        t->FieldByName(QStringLiteral("Email")).SetAsString(email);
        t->Post();
    }
};

TEST(DatabasePathTest, ResolvesToAFolderOrTheDefault)
{
    // There is no fixture here, so the test brings its own host, from which the default folder is
    // taken.
    TestHost host;
    host.defaultPath = QStringLiteral("/home/u/.local/share/Orvelt/Vandor Relay/");
    // Blank text, a lone backslash and "%DB%" with or without a closing separator mean the default
    // folder. Other texts are trimmed and get forward slashes and one closing slash, so " /data/vr
    // " becomes "/data/vr/". Further inside a path "%DB%" is no placeholder and stays.
    const struct {
        const char *in, *out;
    } cases[] = {
        {"%DB%", "/home/u/.local/share/Orvelt/Vandor Relay/"},
        {"%DB%\\", "/home/u/.local/share/Orvelt/Vandor Relay/"},
        {"%DB%/", "/home/u/.local/share/Orvelt/Vandor Relay/"},
        {"\\", "/home/u/.local/share/Orvelt/Vandor Relay/"},
        {"", "/home/u/.local/share/Orvelt/Vandor Relay/"},
        {"  ", "/home/u/.local/share/Orvelt/Vandor Relay/"},
        {"/data/vr", "/data/vr/"},
        {"/data/vr/", "/data/vr/"},
        {" /data/vr ", "/data/vr/"},
        {"\\\\server\\share\\vr", "//server/share/vr/"},
        {"/data/%DB%", "/data/%DB%/"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolveDatabasePath(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;

    // The global path goes through the same resolving when the folder is asked for.
    DatabasePath = QStringLiteral("%DB%");
    EXPECT_EQ(GetDatabaseFolder(), host.defaultPath);
    DatabasePath.clear();
}

TEST(DatabaseSwitchesTest, BooleanTextsOfTheDatabaseSection)
{
    // The words and -1 count as true, but "1" does not, and neither does an empty value.
    const struct {
        const char *value;
        bool expected;
    } cases[] = {{"TRUE", true}, {"yes", true}, {"-1", true}, {"False", false},
                 {"no", false},  {"0", false},  {"1", false},  {"", false}};
    for (const auto &c : cases) {
        IniFile ini;
        // One arg call fills both "%1" places, so both keys get the same text. The section is in
        // small letters here and written "Database" in the Settings.ini test; both must be found.
        ini.SetText(QStringLiteral("[database]\r\nDBIsExclusive=%1\r\nStrictChangeDetection=%1\r\n")
                        .arg(QString::fromLatin1(c.value)));
        DatabaseSwitches s;
        // Set beforehand to show that the reader leaves it alone, while CompressDBIndexes, which
        // has no entry in the text, comes out false.
        s.UseDBTransactions = true;
        ReadDatabaseSwitches(ini, s);
        EXPECT_EQ(s.DBIsExclusive, c.expected) << c.value;
        EXPECT_EQ(s.StrictChangeDetection, c.expected) << c.value;
        EXPECT_FALSE(s.CompressDBIndexes);
        EXPECT_TRUE(s.UseDBTransactions);   // not this reader's key
    }
}

TEST_F(DataModuleTest, FirstStartCreatesTheDatabaseInTheDefaultFolderWithoutAsking)
{
    DataModule dm;
    int examples = 0;
    // Counts the requests for example data; there must be one, for the new database only.
    lifecycle.ExampleData = [&] { ++examples; };
    EXPECT_TRUE(dm.OpenAtStart());

    EXPECT_TRUE(dm.DatabaseOpen());
    EXPECT_TRUE(host.commandsEnabled);
    EXPECT_TRUE(prompter.calls().isEmpty());
    // The resolved folder is stored here, whereas a configured "%DB%" is kept as text.
    EXPECT_EQ(DatabasePath, host.defaultPath);
    EXPECT_EQ(dm.Folder(), host.defaultPath);
    EXPECT_TRUE(QFile::exists(host.defaultPath + Database::DatabaseFileName));
    EXPECT_EQ(examples, 1);
    for (Table *t : dm.AllTables())
        EXPECT_TRUE(t->Active()) << t->objectName().toStdString();
    EXPECT_EQ(dm.tblContacts->objectName(), QStringLiteral("tblContacts"));
    EXPECT_EQ(dm.tblProfiles->IndexName(), QStringLiteral("ByPriority"));
    EXPECT_TRUE(services.logContains(QStringLiteral("[dmQVCreate] DBPath2= ") + host.defaultPath));
    EXPECT_TRUE(services.logContains(QStringLiteral("[CreateDatabase] End, result: True")));

    // A database with records gets no example data on the next open.
    AddContact(dm.tblContacts, QStringLiteral("ann@example.com"));
    dm.tblQuickText->Append();
    dm.tblQuickText->Post();
    dm.OpenDatabase(DatabasePath, false);
    EXPECT_EQ(examples, 1);
}

TEST_F(DataModuleTest, SettingsIniSwitchesAreRead)
{
    // Has to be on disk before OpenAtStart, which reads the switches and opens the database with
    // them.
    IniFile ini(services.SettingsFolder(QStringLiteral("Settings.ini")));
    ini.WriteString(QStringLiteral("Database"), QStringLiteral("DBIsExclusive"), QStringLiteral("True"));
    ASSERT_TRUE(ini.UpdateFile());
    DataModule dm;
    ASSERT_TRUE(dm.OpenAtStart());
    EXPECT_TRUE(dm.Switches.DBIsExclusive);
    EXPECT_TRUE(dm.DBVdr().IsExclusive());
}

// The configured "%DB%" with no database there asks; each answer's road.
TEST_F(DataModuleTest, ConfiguredFolderWithoutDatabaseAsks)
{
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kRegKey, QStringLiteral("DatabasePath"), QStringLiteral("%DB%"));
    // The message names the resolved folder, though the registry holds only "%DB%".
    const QString question = QStringLiteral("Your database and settings could not be found in the folder: \r\n")
        + host.defaultPath + CRLF2 + QStringLiteral("Do you want to create a new database?") + CRLF2
        + QStringLiteral("YES: A database will be created in the default folder\r\n"
                         "NO: You will need to browse to the folder containing your database and settings");
    const QString fatal = QStringLiteral("An error was encountered opening your database: ") + CRLF2
        + QStringLiteral("Unexpected database creation error");

    {   // Yes: created in the default folder.
        prompter.clear();
        // Answers are used in the order in which they were queued, so they must match the order of
        // the prompts.
        prompter.answer(mrYes);
        DataModule dm;
        EXPECT_TRUE(dm.OpenAtStart());
        ASSERT_EQ(prompter.messages(), QStringList{question});
        EXPECT_EQ(prompter.calls().first().kind, MsgKind::Error);
        EXPECT_EQ(prompter.calls().first().buttons, MsgButtons(mbYesNoCancel));
        EXPECT_TRUE(dm.DatabaseOpen());
        // The configured text is kept, not the folder it stands for.
        EXPECT_EQ(DatabasePath, QStringLiteral("%DB%"));
    }
    // The module in the block above is gone, so the file is no longer in use. If it stayed, the
    // next start would find a database and ask nothing.
    QFile::remove(host.defaultPath + Database::DatabaseFileName);
    {   // No, then the browser is cancelled: the start fails.
        prompter.clear();
        prompter.answer(mrNo);
        // For the folder browser, which comes up after No.
        prompter.answerCancel();
        DataModule dm;
        EXPECT_FALSE(dm.OpenAtStart());
        EXPECT_EQ(prompter.messages(), (QStringList{question, fatal}));
        // The question is shown as an Error and the final report as a Warning; the log gets the
        // same reason.
        EXPECT_EQ(prompter.calls().last().kind, MsgKind::Warning);
        EXPECT_FALSE(dm.DatabaseOpen());
        EXPECT_FALSE(host.commandsEnabled);
        EXPECT_TRUE(services.logContains(QStringLiteral("[dmQVCreate] Error: Unexpected database creation error")));
    }
    {   // Cancel: the same.
        prompter.clear();
        // Cancel does not lead to the browser, so a single answer is enough.
        prompter.answer(mrCancel);
        DataModule dm;
        EXPECT_FALSE(dm.OpenAtStart());
        EXPECT_EQ(prompter.messages(), (QStringList{question, fatal}));
    }
}

TEST_F(DataModuleTest, BrowsingInsistsOnAFolderWithADatabase)
{
    const QString good = folder(QStringLiteral("good"));
    const QString empty = folder(QStringLiteral("empty"));
    // Of the three folders only this one gets a database.
    CreateOrRestructureTables(good, false, false);
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER, kRegKey, QStringLiteral("DatabasePath"),
                               folder(QStringLiteral("missing")));
    // The answers in turn: No to creating a database, the empty folder in the browser, OK to the
    // message that none is there, then the good folder. What the browser asks is not among
    // messages(), hence the two texts below.
    prompter.answer(mrNo);
    prompter.answerText(empty);
    prompter.answer(mrOK);
    prompter.answerText(good);

    DataModule dm;
    EXPECT_TRUE(dm.OpenAtStart());
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages().at(1),
              QStringLiteral("A Vandor Relay database could not be located in the folder:") + CRLF2 + empty);
    EXPECT_TRUE(dm.DatabaseOpen());
    EXPECT_EQ(dm.Folder(), good);
    // Choosing a folder in the browser must not create a database in it.
    EXPECT_FALSE(QFile::exists(empty + Database::DatabaseFileName));
}

// An older database opens: it is restructured on open, its rows kept.
TEST_F(DataModuleTest, OlderDatabaseOpensAndKeepsItsRows)
{
    const QString old = folder(QStringLiteral("old"));
    // Two tables with a few columns each stand for an earlier layout; the other tables are missing
    // altogether and have to be added by the open.
    RunRawSql(old + Database::DatabaseFileName,
              {QStringLiteral("CREATE TABLE Inbox (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Date\" REAL, "
                              "SenderEmail TEXT, Subject TEXT, Status INTEGER)"),
               QStringLiteral("INSERT INTO Inbox (\"Date\", SenderEmail, Subject, Status) "
                              "VALUES (45100.25, 'ann@example.com', 'Where is my order?', 1)"),
               QStringLiteral("CREATE TABLE Contacts (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, Email TEXT)"),
               QStringLiteral("INSERT INTO Contacts (\"Index\", Email) VALUES (10003, 'ann@example.com')")});
    DataModule dm;
    dm.OpenDatabase(old, true);
    ASSERT_TRUE(dm.DatabaseOpen());
    EXPECT_TRUE(prompter.calls().isEmpty());
    ASSERT_EQ(dm.tblInbox->RecordCount(), 1);
    EXPECT_EQ(dm.tblInbox->FieldByName(QStringLiteral("Subject")).AsString(), QStringLiteral("Where is my order?"));
    EXPECT_EQ(dm.tblInbox->FieldByName(QStringLiteral("Status")).AsInteger(), 1);
    // A column the old table lacked reads as 0 or as empty text in the rows kept. The contact
    // keeps its key 10003 and is not renumbered, since other records may refer to it.
    EXPECT_EQ(dm.tblInbox->FieldByName(QStringLiteral("CheckSum")).AsInteger(), 0);
    EXPECT_EQ(dm.tblContacts->FieldByName(QStringLiteral("Index")).AsInteger(), 10003);
    EXPECT_EQ(dm.tblInbox->FieldByName(QStringLiteral("Account")).AsString(), QString()) << "of no account known";
    EXPECT_EQ(dm.DBVdr().StoredColumns(QStringLiteral("Inbox")).size(), 30);
    // The restructure showed its progress in the caption, table by table.
    ASSERT_EQ(host.captions.size(), 12);
    // One caption for each of the twelve tables, giving the share done before it: none is 0, and
    // one of twelve is 8.3, shown as 8.
    EXPECT_EQ(host.captions.first(), QStringLiteral("0% of vdr_hist.dat Restructured "));
    EXPECT_EQ(host.captions.at(1), QStringLiteral("8% of vdr_inbx.dat Restructured "));

    // A database that is up to date opens without any.
    dm.OpenDatabase(old, true);
    ASSERT_TRUE(dm.DatabaseOpen());
    // The count has not moved, so the second open restructured nothing.
    EXPECT_EQ(host.captions.size(), 12);
}

// The word index of the Bayes table carries the response and the count, so
// that the counts of a word come from the index alone. A database with the
// earlier one-field index gets the wider one when it is opened; the order by
// ByWord stays the order of the words, without case.
TEST_F(DataModuleTest, BayesWordIndexIsWidenedOnOpenAndStillOrdersByWord)
{
    const QString db = folder(QStringLiteral("bayes"));
    CreateOrRestructureTables(db, false, false);
    // Puts the one-field index in place of the wider one that CreateOrRestructureTables made, and
    // adds words that differ only in case.
    RunRawSql(db + Database::DatabaseFileName,
              {QStringLiteral("DROP INDEX Bayes_ByWord"),
               QStringLiteral("CREATE INDEX \"Bayes_ByWord\" ON \"Bayes\" (\"Word\" COLLATE NOCASE)"),
               QStringLiteral("INSERT INTO Bayes (ResponseIndex, Word, \"Count\") VALUES (2, 'delta', 5), "
                              "(1, 'Alpha', 3), (1, 'charlie', 1), (2, 'alpha', 9), (1, 'Bravo', 2)"),
               // not a new database: no example data
               QStringLiteral("INSERT INTO Inbox (Subject) VALUES ('waiting')")});
    DataModule dm;
    dm.OpenDatabase(db, true);
    ASSERT_TRUE(dm.DatabaseOpen());

    // SQLite calls an index covering only when the query needs nothing from the table itself. Both
    // columns selected here must therefore be in the index, or the check on the plan fails.
    const QString lookup = QStringLiteral("SELECT \"ResponseIndex\", \"Count\" FROM Bayes WHERE \"Word\" = ? COLLATE NOCASE");
    const SqlResult plan = dm.DBVdr().Select(QStringLiteral("EXPLAIN QUERY PLAN ") + lookup, {QStringLiteral("x")});
    ASSERT_EQ(plan.rowCount(), 1);
    EXPECT_TRUE(plan.value(0, QStringLiteral("detail")).toString().contains(QStringLiteral("COVERING INDEX Bayes_ByWord")))
        << plan.value(0, QStringLiteral("detail")).toString().toStdString();
    // Sorted by response, so that the counts come in a known order: 3 for response 1, then 9 for
    // response 2. The word in capitals must find both spellings.
    const SqlResult alpha = dm.DBVdr().Select(lookup + QStringLiteral(" ORDER BY 1"), {QStringLiteral("ALPHA")});
    ASSERT_EQ(alpha.rowCount(), 2);
    EXPECT_EQ(alpha.value(0, 1).toInt(), 3);
    EXPECT_EQ(alpha.value(1, 1).toInt(), 9);

    // The order can be asked for by index name or by a list of fields, and both ways must give the
    // same result.
    for (const QString &order : {QStringLiteral("index ByWord"), QStringLiteral("fields Word")}) {
        SCOPED_TRACE(order.toStdString());
        Table *t = dm.tblBayes;
        if (order.startsWith(QLatin1String("index")))
            t->SetIndexName(QStringLiteral("ByWord"));
        else
            t->SetIndexFieldNames(QStringLiteral("Word"));
        QStringList words;
        for (t->First(); !t->Eof(); t->Next())
            words << t->FieldByName(QStringLiteral("Word")).AsString();
        // By plain character codes "Bravo" would come before "alpha". Of the two equal words the
        // one with response 1 comes first, and it was also inserted first.
        EXPECT_EQ(words.join(QLatin1Char(' ')), QStringLiteral("Alpha alpha Bravo charlie delta"));
        EXPECT_TRUE(t->Locate(QStringLiteral("Word"), QStringLiteral("CHARLIE"), LocateOption::CaseInsensitive));
        // Record numbers start at 1: Alpha, alpha, Bravo, charlie.
        EXPECT_EQ(t->RecNo(), 4);
    }
}

TEST_F(DataModuleTest, CloseSavesAndReopenRestoresDataAndColumns)
{
    const QString db = folder(QStringLiteral("db"));
    {
        DataModule dm;
        dm.OpenDatabase(db, false);
        ASSERT_TRUE(dm.DatabaseOpen());
        AddContact(dm.tblContacts, QStringLiteral("ann@example.com"));
        // Closing takes these names from the host and writes them one to a line, each line ended
        // by CR LF.
        host.columns = QStringList{QStringLiteral("Shoe size"), QStringLiteral("Licence")};
        host.autoBackUp = 1;
        QString savedTo;
        lifecycle.SaveLists = [&](const QString &f) { savedTo = f; };
        dm.CloseDatabase();
        EXPECT_EQ(savedTo, db);
        EXPECT_EQ(host.backUps, 1);
        QString text;
        ASSERT_TRUE(ReadTextFile(db + QStringLiteral("vdr_vizc.ddt"), text));
        EXPECT_EQ(text, QStringLiteral("Shoe size\r\nLicence\r\n"));
    }
    // Cleared, so that names found afterwards can only have come from the second open.
    host.columnsLoaded.clear();
    DataModule dm;
    QString loadedFrom;
    lifecycle.LoadLists = [&](const QString &f) { loadedFrom = f; };
    dm.OpenDatabase(db, true);
    ASSERT_TRUE(dm.DatabaseOpen());
    EXPECT_EQ(loadedFrom, db);
    EXPECT_EQ(host.columnsLoaded, (QStringList{QStringLiteral("Shoe size"), QStringLiteral("Licence")}));
    EXPECT_GE(host.updateColumnsCalls, 1);
    ASSERT_EQ(dm.tblContacts->RecordCount(), 1);
    // The contact kept the key it was given before the close.
    EXPECT_EQ(dm.tblContacts->FieldByName(QStringLiteral("Index")).AsInteger(), 10001);
}

TEST_F(DataModuleTest, SaveErrorsAreShownOnlyWhileTheTablesAreOpen)
{
    DataModule dm;
    dm.OpenDatabase(folder(QStringLiteral("db")), false);
    ASSERT_TRUE(dm.DatabaseOpen());
    // Set only after the open, so that nothing but the saving fails.
    lifecycle.SaveLists = [](const QString &) { throw EFileError(QStringLiteral("disk gone")); };
    dm.SaveDatabase();
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("An error was encountered while saving your database: disk gone")});
    prompter.clear();
    // The hook is still set, yet with the tables closed no message may come up.
    dm.CloseAllTables();
    dm.SaveDatabase();
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(DataModuleTest, ExclusiveUseRefusesOtherCopies)
{
    const QString db = folder(QStringLiteral("shared"));
    // Two modules in one program stand for two copies, each with a connection of its own.
    DataModule first;
    first.Switches.DBIsExclusive = true;
    first.OpenDatabase(db, false);
    ASSERT_TRUE(first.DatabaseOpen());

    DataModule second;
    second.OpenDatabase(db, true);
    EXPECT_FALSE(second.DatabaseOpen());
    EXPECT_FALSE(host.commandsEnabled);
    EXPECT_EQ(prompter.messages(), QStringList{kLockedText});
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Warning);

    // A copy that wants exclusive use while another shares the database is refused too.
    first.Switches.DBIsExclusive = false;
    // A switch takes effect when the database is opened, so the change needs a new open. From here
    // on first shares the database and second is the one that wants it alone.
    first.OpenDatabase(db, false);
    ASSERT_TRUE(first.DatabaseOpen());
    prompter.clear();
    second.Switches.DBIsExclusive = true;
    second.OpenDatabase(db, true);
    EXPECT_FALSE(second.DatabaseOpen());
    EXPECT_EQ(prompter.messages(), QStringList{kLockedText});

    // Two sharing copies both open.
    prompter.clear();
    // Now neither side asks for exclusive use. second was refused twice before, and that must not
    // keep it from opening.
    second.Switches.DBIsExclusive = false;
    second.OpenDatabase(db, true);
    EXPECT_TRUE(second.DatabaseOpen());
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(DataModuleTest, DamagedFileIsRepairedOnRequestAndReopened)
{
    const QString db = folder(QStringLiteral("damaged"));
    QFile f(db + Database::DatabaseFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes are no database at all, so there is not a single record to recover.
    f.write(QByteArray(4096, 'x'));
    f.close();

    const QString questionStart =
        QStringLiteral("An error was encountered while loading the database in the folder, ") + db + QStringLiteral(":");
    {   // Declined: stays closed.
        DataModule dm;
        prompter.answer(mrNo);
        dm.OpenDatabase(db, true);
        EXPECT_FALSE(dm.DatabaseOpen());
        ASSERT_EQ(prompter.messages().size(), 1);
        // Between this beginning and the closing question stands the database error itself, which
        // the test leaves open.
        EXPECT_TRUE(prompter.messages().first().startsWith(questionStart));
        EXPECT_TRUE(prompter.messages().first().endsWith(CRLF2 + QStringLiteral("Do you want Vandor Relay to attempt to repair it?")));
        EXPECT_EQ(prompter.calls().first().kind, MsgKind::Confirmation);
    }
    prompter.clear();
    DataModule dm;
    prompter.answer(mrYes);
    dm.OpenDatabase(db, true);
    EXPECT_TRUE(dm.DatabaseOpen());
    ASSERT_EQ(prompter.messages().size(), 2);
    // Nothing could be read: the user is told so, and where the damaged file is.
    EXPECT_EQ(prompter.messages().at(1),
              QStringLiteral("Repair of your database has been completed!") + CRLF2
                  + QStringLiteral("No records could be read from the damaged database; a new, empty database was created.")
                  + CRLF2 + QStringLiteral("The damaged database was kept as:\r\n") + db + QStringLiteral("vdr_data.DBK"));
    EXPECT_EQ(prompter.calls().at(1).kind, MsgKind::Warning);
    EXPECT_TRUE(QFile::exists(db + QStringLiteral("vdr_data.DBK")));   // the damaged file is kept
    // The new database must take records, not just open.
    AddContact(dm.tblContacts, QStringLiteral("new@example.com"));
    EXPECT_EQ(dm.tblContacts->RecordCount(), 1);
}

// An open that keeps failing is repaired once; the second failure is reported
// and the database stays closed (no endless repair loop).
TEST_F(DataModuleTest, AtMostOneRepairPerOpen)
{
    const QString db = folder(QStringLiteral("db"));
    CreateOrRestructureTables(db, false, false);
    DataModule dm;
    int failures = 0;
    // The file is sound and it is this step that fails, so a repair cannot help and the reopened
    // database fails again: two failures, one from each open.
    lifecycle.LoadLists = [&](const QString &) {
        ++failures;
        throw EDatabaseError(QStringLiteral("count failed"));
    };
    // One answer is enough, because repair is offered once; the last message is a report and no
    // longer a question.
    prompter.answer(mrYes);
    dm.OpenDatabase(db, true);

    EXPECT_FALSE(dm.DatabaseOpen());
    EXPECT_EQ(failures, 2);
    const QStringList shown = prompter.messages();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("count failed") + CRLF2
                                  + QStringLiteral("Do you want Vandor Relay to attempt to repair it?")));
    EXPECT_EQ(shown[1], QStringLiteral("Repair of your database has been completed!"));
    EXPECT_EQ(shown[2], QStringLiteral("An error was encountered while loading the database in the folder, ") + db
                            + QStringLiteral(":") + CRLF2 + QStringLiteral("count failed"));
    EXPECT_EQ(prompter.calls()[2].kind, MsgKind::Warning);
    EXPECT_FALSE(host.commandsEnabled);
}

// A database of 500 Inbox records and three contacts whose Inbox table has
// its first page destroyed; returns the file's bytes after the damage.
QByteArray DatabaseWithADamagedInbox(const QString &db)
{
    {
        DataModule dm;
        dm.OpenDatabase(db, false);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that has to return one.
        EXPECT_TRUE(dm.DatabaseOpen());
        for (const char *email : {"a@example.com", "b@example.com", "c@example.com"}) {
            dm.tblContacts->Append();
            dm.tblContacts->FieldByName(QStringLiteral("Email")).SetAsString(QString::fromUtf8(email));
            dm.tblContacts->Post();
        }
        dm.StartTransaction();
        for (int i = 0; i < 500; ++i) {
            dm.tblInbox->Append();
            dm.tblInbox->FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("message %1").arg(i));
            // 500 bodies of 500 characters, 250,000 in all, are far more than one page holds. The
            // table's first page then only points to others, and the records themselves lie
            // outside the page destroyed below.
            dm.tblInbox->FieldByName(QStringLiteral("Body")).SetAsString(QStringLiteral("text ").repeated(100));
            dm.tblInbox->Post();
        }
        dm.CommitTransaction();
    }
    qint64 root = 0, pageSize = 0;
    {
        // SQLite itself tells where the table starts. The block closes the connection before the
        // file is written to directly.
        Database probe;
        probe.Open(db);
        root = probe.SelectValue(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Inbox'")).toLongLong();
        pageSize = probe.SelectValue(QStringLiteral("PRAGMA page_size")).toLongLong();
    }
    QFile f(db + Database::DatabaseFileName);
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    // SQLite numbers pages from 1, so page p starts at (p - 1) * pageSize; page 5 with 4096 bytes
    // a page, for example, starts at 16384.
    f.seek((root - 1) * pageSize);
    QByteArray junk(int(pageSize), '\0');
    // A formula instead of random bytes, so that each run does the same damage: byte 0 is 13, and
    // byte 1 is 7932 & 0xFF = 252.
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 7919 + 13) & 0xFF);
    f.write(junk);
    // Back to the start, so that the bytes returned are the whole file with the damage in it.
    f.seek(0);
    return f.readAll();
}

// A file that cannot be opened gives empty bytes, which differ from the non-empty contents the
// tests compare with, so a missing file fails the check.
QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A damaged table is never repaired without the user's word: declined,
// the file stays exactly as it was; accepted, the user learns how many
// records of each table came back and where the damaged file was kept.
TEST_F(DataModuleTest, ADamagedTableIsRepairedOnlyWhenTheUserAgreesAndTheOutcomeIsReported)
{
    const QString db = folder(QStringLiteral("db"));
    const QByteArray damaged = DatabaseWithADamagedInbox(db);
    const QString ask = QStringLiteral("Do you want Vandor Relay to attempt to repair it?");
    {
        DataModule dm;
        prompter.answer(mrNo);
        dm.OpenDatabase(db, true);
        EXPECT_FALSE(dm.DatabaseOpen());
        ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(prompter.messages().first().endsWith(ask));
        EXPECT_EQ(prompter.calls().first().kind, MsgKind::Confirmation);
        // The open has already tried to read and restructure the database by now, and even that
        // may not have changed a byte.
        EXPECT_EQ(FileBytes(db + Database::DatabaseFileName), damaged);
        EXPECT_FALSE(QFile::exists(db + QStringLiteral("vdr_data.DBK")));
    }
    prompter.clear();
    DataModule dm;
    prompter.answer(mrYes);
    dm.OpenDatabase(db, true);
    EXPECT_TRUE(dm.DatabaseOpen());
    const QStringList shown = prompter.messages();
    ASSERT_EQ(shown.size(), 2) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown.at(0).endsWith(ask));
    // Each line of the report gives the records brought back out of those there were. The whole of
    // Inbox must return although the table's first page is lost.
    const QString report = shown.at(1);
    EXPECT_TRUE(report.startsWith(QStringLiteral("Repair of your database has been completed!") + CRLF2)) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\r\nContacts: 3 of 3"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("\r\nInbox: 500 of 500"))) << report.toStdString();
    EXPECT_TRUE(report.endsWith(QStringLiteral("The damaged database was kept as:\r\n") + db + QStringLiteral("vdr_data.DBK")))
        << report.toStdString();
    // What is kept is the damaged file byte for byte, so a further attempt to recover records can
    // start from it.
    EXPECT_EQ(FileBytes(db + QStringLiteral("vdr_data.DBK")), damaged);
    EXPECT_EQ(dm.tblContacts->RecordCount(), 3);
    EXPECT_EQ(dm.tblInbox->RecordCount(), 500);
}

// A database that cannot be written is reported once, plainly, and never
// offered for repair, whatever the answers would be; at start-up the
// program does not try to create a database there either.
TEST_F(DataModuleTest, AReadOnlyDatabaseIsReportedOnceAndNeverOfferedForRepair)
{
    const QString db = folder(QStringLiteral("db"));
    CreateOrRestructureTables(db, false, false);
    const QByteArray before = FileBytes(db + Database::DatabaseFileName);
    FailingFileLayer files;
    // Set after the tables are created, because creating them has to write to this folder.
    files.ReadOnlyFolders << db;
    for (const ModalResult answer : {mrYes, mrNo}) {
        prompter.clear();
        // More answers than the one report needs: an offer of repair would be answered too, and
        // would show up as a further call.
        for (int i = 0; i < 5; ++i)
            prompter.answer(answer);
        DataModule dm;
        dm.OpenDatabase(db, true);
        EXPECT_FALSE(dm.DatabaseOpen());
        ASSERT_EQ(prompter.calls().size(), 1) << prompter.messages().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(prompter.calls().first().kind, MsgKind::Warning);
        EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("read-only")));
        EXPECT_FALSE(prompter.messages().first().contains(QStringLiteral("repair")));
    }
    EXPECT_EQ(FileBytes(db + Database::DatabaseFileName), before);
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("vdr_data.DBK")));

    // Start-up with the default folder read-only: one report, and the program ends.
    prompter.clear();
    // The registry has no DatabasePath, so the start goes to the default folder, here the
    // read-only one.
    host.defaultPath = db;
    DataModule dm;
    EXPECT_FALSE(dm.OpenAtStart());
    ASSERT_EQ(prompter.calls().size(), 1) << prompter.messages().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(prompter.messages().first().contains(QStringLiteral("read-only")));
}

// Cancelling a repair says that it was cancelled, and leaves the damaged
// file where it was.
TEST_F(DataModuleTest, CancellingARepairSaysSo)
{
    const QString db = folder(QStringLiteral("damaged"));
    QFile f(db + Database::DatabaseFileName);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    DataModule dm;
    prompter.answer(mrYes);
    // Cancels as soon as the progress stands at 0, which is at the start of the repair.
    services.cancelAtPosition = 0;
    dm.OpenDatabase(db, true);
    EXPECT_FALSE(dm.DatabaseOpen());
    const QStringList shown = prompter.messages();
    // Only the second message is laid down. Others may follow, but none may present the cancelling
    // as an error.
    ASSERT_GE(shown.size(), 2) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shown.at(1), QStringLiteral("The repair of your database was cancelled; your database was left as it was."));
    for (const QString &text : shown)
        EXPECT_FALSE(text.contains(QStringLiteral("An error was encountered whilst repairing"))) << text.toStdString();
    EXPECT_EQ(FileBytes(db + Database::DatabaseFileName), QByteArray(8192, 'x'));
    EXPECT_FALSE(QFile::exists(db + QStringLiteral("vdr_data.DBK")));
}

TEST_F(DataModuleTest, RepairDatabaseAsksFirst)
{
    DataModule dm;
    dm.OpenDatabase(folder(QStringLiteral("db")), false);
    dm.CloseAllTables();
    const QString ask = QStringLiteral(
        "Do you want to repair your database to fix any corruption caused by an incomplete system shutdown?");
    prompter.answer(mrNo);
    dm.RepairDatabase(true);
    EXPECT_EQ(prompter.messages(), QStringList{ask});
    // No caption was set, so the answer No ended the command before any progress was shown.
    EXPECT_TRUE(services.progressCaptions.isEmpty());

    prompter.clear();
    prompter.answer(mrYes);
    dm.RepairDatabase(true);
    // A sound, empty database gets the short sentence, without record counts or the name of a kept
    // file, and as Information instead of a Warning.
    EXPECT_EQ(prompter.messages(), (QStringList{ask, QStringLiteral("Repair of your database has been completed!")}));
    EXPECT_EQ(prompter.calls().last().kind, MsgKind::Information);
    EXPECT_TRUE(services.progressCaptions.contains(QStringLiteral("Repairing Database")));
    EXPECT_FALSE(services.m_progressVisible);
}

TEST_F(DataModuleTest, RepairAndOptimizeShowProgressAndReopen)
{
    DataModule dm;
    dm.OpenDatabase(folder(QStringLiteral("db")), false);
    AddContact(dm.tblContacts, QStringLiteral("ann@example.com"));

    // With neither step chosen, nothing may run and no progress may appear.
    dm.RepairAndOptimizeTables(false, false);
    EXPECT_TRUE(services.progressCaptions.isEmpty());

    dm.RepairAndOptimizeTables(true, true);
    // Unlike RepairDatabase, this call neither asks beforehand nor reports afterwards.
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_TRUE(services.progressCaptions.contains(QStringLiteral("Optimizing Database")));
    // Optimizing runs in the fixed order, contacts first and Bayes last.
    QStringList optimized;
    // The same text can be reported several times while a table is worked on, so repeats are left
    // out. What remains is one entry for each table, in running order.
    for (const QString &t : services.progressTexts)
        if (t.startsWith(QStringLiteral("Optimizing ")) && !optimized.contains(t))
            optimized << t;
    ASSERT_EQ(optimized.size(), 12);
    EXPECT_EQ(optimized.first(), QStringLiteral("Optimizing vdr_user.dat"));
    EXPECT_EQ(optimized.at(1), QStringLiteral("Optimizing vdr_outb.dat"));
    EXPECT_EQ(optimized.last(), QStringLiteral("Optimizing vdr_bayz.dat"));
    EXPECT_EQ(services.progressPos, 100);
    EXPECT_FALSE(services.m_progressVisible);
    for (Table *t : dm.AllTables())
        EXPECT_TRUE(t->Active()) << t->objectName().toStdString();
    EXPECT_TRUE(dm.DataSourcesEnabled());
    EXPECT_EQ(dm.tblContacts->RecordCount(), 1);
}

TEST_F(DataModuleTest, CancelStopsOptimizingAndTheTablesReopen)
{
    DataModule dm;
    dm.OpenDatabase(folder(QStringLiteral("db")), false);
    // Cancel while the fourth table in the order (Quick Text) is optimized.
    services.cancelAtPosition = dm.GetTableProgress(dm.tblQuickText, 40);
    // Three tables are done and the fourth stands at 40 percent, so the position is (3 * 100 + 40)
    // / 12 = 28.3, rounded to 28; the run is cancelled there.
    dm.RepairAndOptimizeTables(false, true);

    EXPECT_TRUE(prompter.calls().isEmpty());
    // Quick Text was begun, but the tables still waiting must not get their turn.
    EXPECT_TRUE(services.progressTexts.contains(QStringLiteral("Optimizing vdr_text.dat")));
    EXPECT_FALSE(services.progressTexts.contains(QStringLiteral("Optimizing vdr_stat.dat")));
    EXPECT_FALSE(services.progressTexts.contains(QStringLiteral("Optimizing vdr_bayz.dat")));
    EXPECT_FALSE(services.m_progressVisible);
    for (Table *t : dm.AllTables())
        EXPECT_TRUE(t->Active()) << t->objectName().toStdString();
}

TEST_F(DataModuleTest, OverallProgressOfAllTablesActions)
{
    DataModule dm;
    // Each of the twelve tables has an equal share, and the result is rounded. Inbox has five
    // tables before it, so 500 / 12 = 41.7 gives 42; Attachments has ten, so at half (1000 + 50) /
    // 12 = 87.5 gives 88. A table that is not in the order is placed like the last one, 1100 / 12
    // = 91.7, which gives 92.
    const struct {
        Table *table;
        int percent, expected;
    } cases[] = {
        {dm.tblContacts, 0, 0},       {dm.tblContacts, 100, 8},    {dm.tblOutbox, 0, 8},
        {dm.tblInbox, 0, 42},         {dm.tblAttachments, 50, 88}, {dm.tblBayes, 100, 100},
        {nullptr, 0, 92},
    };
    for (const auto &c : cases)
        EXPECT_EQ(dm.GetTableProgress(c.table, c.percent), c.expected)
            << (c.table ? c.table->objectName().toStdString() : "other") << " " << c.percent;
}

TEST_F(DataModuleTest, TransactionsOnlyWhenSwitchedOn)
{
    DataModule dm;
    dm.OpenDatabase(folder(QStringLiteral("db")), false);
    // UseDBTransactions is off unless set, and then this call does nothing.
    dm.StartTransaction();
    EXPECT_FALSE(dm.DBVdr().InTransaction());

    dm.Switches.UseDBTransactions = true;
    dm.StartTransaction();
    AddContact(dm.tblContacts, QStringLiteral("gone@example.com"));
    dm.RollbackTransaction();
    EXPECT_FALSE(dm.DBVdr().InTransaction());
    // The rollback works on the database; the table has to read its rows again before its count
    // can be relied on.
    dm.tblContacts->Refresh();
    EXPECT_EQ(dm.tblContacts->RecordCount(), 0);

    dm.StartTransaction();
    AddContact(dm.tblContacts, QStringLiteral("a@example.com"));
    // Makes the first contact permanent and goes straight on in a new transaction, into which the
    // second contact falls.
    dm.CommitAndRestartTransaction();
    EXPECT_TRUE(dm.DBVdr().InTransaction());
    AddContact(dm.tblContacts, QStringLiteral("b@example.com"));
    // The statistics counted so far are written with the commit.
    dm.RecordStatisticsEvent(-1, -1, seReplied, nullptr);
    // A connection sees its own uncommitted rows, so 0 here means that the event has not been
    // written at all yet, not merely that it is uncommitted.
    EXPECT_EQ(dm.DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM Stats"), {}, -1).toInt(), 0);
    dm.CommitTransaction();
    EXPECT_EQ(dm.DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM Stats"), {}, -1).toInt(), 1);
    EXPECT_FALSE(dm.DBVdr().InTransaction());
    dm.CommitTransaction();   // nothing running: nothing happens
    dm.tblContacts->Refresh();
    EXPECT_EQ(dm.tblContacts->RecordCount(), 2);
}

TEST_F(DataModuleTest, AfterDeleteRestoresTheGridUnlessABulkCommandRuns)
{
    DataModule dm;
    dm.OpenDatabase(folder(QStringLiteral("db")), false);
    // Three rows, one for each of the three Inbox deletes below.
    for (int i = 0; i < 3; ++i) {
        dm.tblInbox->Append();
        dm.tblInbox->FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("m%1").arg(i));
        dm.tblInbox->Post();
    }
    host.gridTable = dm.tblInbox;
    // The module must hand this place back unchanged, so row 1 and key 3 are what the restore is
    // checked against.
    host.place = {1, 3};
    dm.InboxChanged = false;
    dm.tblInbox->First();
    dm.tblInbox->Delete();
    EXPECT_TRUE(dm.InboxChanged);
    ASSERT_EQ(host.restored.size(), 1);
    EXPECT_EQ(host.restored[0].row, 1);
    EXPECT_EQ(host.restored[0].key, 3);

    BulkOperationRunning = true;
    dm.tblInbox->Delete();
    EXPECT_EQ(host.restored.size(), 1);
    BulkOperationRunning = false;
    // The command calls the handler once itself when it ends.
    dm.MessageTableAfterDelete(*dm.tblInbox);
    // One restore for the whole command, however many rows it deleted.
    EXPECT_EQ(host.restored.size(), 2);

    // A grid showing another table, or no focused row: nothing to restore.
    host.gridTable = dm.tblHistory;
    dm.tblInbox->Delete();
    // This time the table matches, and only the missing focused row prevents the restore.
    host.gridTable = dm.tblContacts;
    host.place = {-1, -1};
    AddContact(dm.tblContacts, QStringLiteral("a@example.com"));
    dm.tblContacts->Delete();
    EXPECT_EQ(host.restored.size(), 2);

    // Contacts: skipped while a transaction runs.
    host.place = {0, 10002};
    AddContact(dm.tblContacts, QStringLiteral("b@example.com"));
    AddContact(dm.tblContacts, QStringLiteral("c@example.com"));
    // Started on the connection itself, since dm.StartTransaction does nothing while its switch is
    // off.
    dm.DBVdr().StartTransaction();
    dm.tblContacts->Delete();
    dm.DBVdr().Commit();
    EXPECT_EQ(host.restored.size(), 2);
    // The other contact is deleted outside a transaction, so the count rises from 2 to 3.
    dm.tblContacts->Delete();
    EXPECT_EQ(host.restored.size(), 3);
}

TEST_F(DataModuleTest, DataSourcesHoldBackViewUpdatesDuringBulkWork)
{
    DataModule dm;
    dm.OpenDatabase(folder(QStringLiteral("db")), false);
    int changes = 0;
    // Counts what a view attached to the table would be told.
    QObject::connect(dm.tblContacts, &Table::DataSetChanged, [&] { ++changes; });
    dm.DisableDataSources();
    dm.DisableDataSources();   // switching off twice needs one switch on
    AddContact(dm.tblContacts, QStringLiteral("a@example.com"));
    AddContact(dm.tblContacts, QStringLiteral("b@example.com"));
    EXPECT_EQ(changes, 0);
    // The two posts were held back, and switching on sends a single change for both. If the
    // disabling calls were counted, one enabling would not be enough here.
    dm.EnableDataSources();
    EXPECT_EQ(changes, 1);
    // Contacts and Bayes are the first and last tables in the optimizing order, so tables from
    // both ends are looked at.
    EXPECT_FALSE(dm.tblContacts->ControlsDisabled());
    EXPECT_FALSE(dm.tblBayes->ControlsDisabled());
}

} // namespace
