/*
 * Checks the program's twelve table definitions twice: as plain data from AllTableDefs and
 * FindTableDef, and as real tables that CreateOrRestructureTables builds in a SQLite file. The
 * TableDefs tests touch no disk and compare names, field positions, indexes and full-text settings
 * with literal values. The DatabaseTablesTest tests each work in a temporary folder, run
 * CreateOrRestructureTables first and only then open a Database on the result, because that call
 * fails while another connection holds the file. Several expectations depend on the order of the
 * definitions, so reordering tables or fields breaks them.
 */
#include "data/DatabaseTables.h"
#include "DataModuleTestUtil.h"
#include "TestAppServices.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/Table.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One expected field, kept as plain C strings that the test converts with QString::fromLatin1 when
// it compares. A wrong position fails just like a wrong name, since the lookup goes by number.
struct FieldCase {
    const char *table;
    int number;          // 1-based field number
    const char *name;
    FieldType type;
    // Length limit for String fields, such as 80 for SenderEmail; the rows of other types carry 0.
    int size;
    const char *label;   // "" = no label of its own
};

// Spot values across all twelve tables, including the labels that differ
// between the three message tables.
const FieldCase kFieldCases[] = {
    {"History", 2, "Date", FieldType::DateTime, 0, ""},
    {"Inbox", 2, "Date", FieldType::DateTime, 0, "Received"},
    {"Outbox", 2, "Date", FieldType::DateTime, 0, "Queued"},   // when the reply was queued
    {"Inbox", 6, "SenderEmail", FieldType::String, 80, "From"},
    {"Outbox", 8, "Subject", FieldType::String, 250, ""},
    {"History", 15, "AttachmentCount", FieldType::Smallint, 0, "Attachment Count"},
    {"History", 21, "OriginalMessage", FieldType::Blob, 0, "Original Message"},
    {"Inbox", 21, "OriginalMessage", FieldType::Blob, 0, ""},
    {"History", 22, "InternalMessageID", FieldType::Integer, 0, ""},
    {"History", 27, "HistoryDate", FieldType::DateTime, 0, "History Date"},
    {"History", 28, "SearchHit", FieldType::Integer, 0, ""},
    {"Inbox", 27, "PendingDueDate", FieldType::DateTime, 0, "Due Date"},
    {"Inbox", 29, "CheckSum", FieldType::Integer, 0, ""},
    {"Inbox", 30, "Account", FieldType::Memo, 0, ""},   // the mail account a record came from
    {"Responses", 15, "WebFormDelimiter", FieldType::String, 1, "Web Form Delimiter"},
    {"Responses", 20, "RelevantProducts", FieldType::String, 200, ""},
    {"Responses", 25, "LastUsedDate", FieldType::DateTime, 0, "Date Last Used"},
    {"Contacts", 10, "FullName", FieldType::String, 50, "Full Name"},
    {"Contacts", 20, "LastBounce", FieldType::Date, 0, "Last Bounce"},
    {"Contacts", 24, "UserSentCount", FieldType::Integer, 0, "Received Message Count"},
    {"Stats", 2, "Date", FieldType::Date, 0, ""},
    {"Stats", 12, "Deleted", FieldType::Integer, 0, ""},
    {"Outbox", 26, "LastError", FieldType::Memo, 0, "Last Error"},
    {"Products", 2, "Name", FieldType::String, 100, ""},
    {"Products", 7, "CustomFields", FieldType::Memo, 0, "Custom Fields"},
    {"Issues", 6, "Status", FieldType::Smallint, 0, ""},
    {"QuickText", 3, "Path", FieldType::Memo, 0, "Quick Text Folder"},
    {"QuickText", 16, "AutoText", FieldType::String, 40, ""},
    {"Profiles", 18, "AcknowlegeFile", FieldType::Memo, 0, ""},
    {"Attachments", 5, "SavedFilename", FieldType::Memo, 0, "Saved Filename"},
    {"Bayes", 3, "Word", FieldType::String, 40, ""},
};

} // namespace

// Order counts here: entry i of the expected list is compared with definition i, so a new table
// has to be added at the same place in both. The field count includes the leading Index field.
TEST(TableDefs, TwelveTablesInCreationOrderWithTheirFieldCounts)
{
    const struct {
        const char *name, *file, *caption;
        int fields;
    } expected[] = {
        {"History", "vdr_hist.dat", "History", 28},     {"Inbox", "vdr_inbx.dat", "Inbox", 30},
        {"Responses", "vdr_resp.dat", "Responses", 28}, {"Contacts", "vdr_user.dat", "Respondents", 26},
        {"Stats", "vdr_stat.dat", "Statistics", 12},    {"Outbox", "vdr_outb.dat", "Outbox", 26},
        {"Products", "vdr_prod.dat", "Products", 9},    {"Issues", "vdr_issu.dat", "Issues", 7},
        {"QuickText", "vdr_text.dat", "Quick Text", 19}, {"Profiles", "vdr_prof.dat", "Profiles", 19},
        {"Attachments", "vdr_atch.dat", "Attachments", 8}, {"Bayes", "vdr_bayz.dat", "Bayes", 4},
    };
    const QVector<TableDef> &defs = AllTableDefs();
    // Stops the test on a wrong size, because the loop below indexes both lists up to 11.
    ASSERT_EQ(defs.size(), 12);
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(defs[i].name, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(defs[i].fileName, QString::fromLatin1(expected[i].file));
        EXPECT_EQ(defs[i].caption, QString::fromLatin1(expected[i].caption));
        EXPECT_EQ(defs[i].fields.size(), expected[i].fields);
        EXPECT_EQ(defs[i].fields.first().name, QStringLiteral("Index"));
        EXPECT_EQ(defs[i].fields.first().type, FieldType::AutoInc);
        // Contacts, Products and Issues number their rows from 10001, the other nine tables from
        // 1. A later test confirms the same split on stored rows.
        const bool startsHigh = defs[i].name == QLatin1String("Contacts") || defs[i].name == QLatin1String("Products")
            || defs[i].name == QLatin1String("Issues");
        EXPECT_EQ(defs[i].firstAutoInc, startsHigh ? 10001 : 1);
        EXPECT_EQ(defs[i].primaryCaseInsensitive, defs[i].name == QLatin1String("Stats"));
    }
}

TEST(TableDefs, FieldsSitAtTheirNumbersWithTypeSizeAndLabel)
{
    for (const FieldCase &c : kFieldCases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.name);
        const TableDef *def = FindTableDef(QString::fromLatin1(c.table));
        ASSERT_NE(def, nullptr);
        // Guards the at() below: a case with number 28 reads element 27 and so needs at least 28
        // fields. ASSERT ends the test there instead of reading past the end.
        ASSERT_GE(def->fields.size(), c.number);
        const FieldDef &f = def->fields.at(c.number - 1);
        EXPECT_EQ(f.name, QString::fromLatin1(c.name));
        EXPECT_EQ(f.type, c.type);
        EXPECT_EQ(f.size, c.size);
        EXPECT_EQ(f.displayLabel, QString::fromLatin1(c.label));
    }
}

// Compares names and types only. Labels are left out because they differ on purpose: field 2,
// Date, has no label in History but is "Received" in Inbox and "Queued" in Outbox.
TEST(TableDefs, MessageTablesShareTheFirst22Fields)
{
    const TableDef *history = FindTableDef(QStringLiteral("History"));
    for (const char *other : {"Inbox", "Outbox"}) {
        const TableDef *def = FindTableDef(QString::fromLatin1(other));
        for (int i = 0; i < 22; ++i) {
            EXPECT_EQ(def->fields[i].name, history->fields[i].name) << other << " field " << i + 1;
            EXPECT_EQ(def->fields[i].type, history->fields[i].type) << other << " field " << i + 1;
        }
    }
}

TEST(TableDefs, IndexesWithTheirOptions)
{
    // Finds an index by table and name, or gives nullptr if the table has none of that name. The
    // loop variable must stay a reference: the returned address then points into the definition's
    // own list, while the address of a copy would dangle after the return.
    auto index = [](const char *table, const char *name) -> const IndexDef * {
        for (const IndexDef &i : FindTableDef(QString::fromLatin1(table))->indexes)
            if (i.name == QLatin1String(name))
                return &i;
        return nullptr;
    };
    const struct {
        const char *table, *index, *fields;   // fields "A;B"
        bool ci, desc;
    } cases[] = {
        {"History", "BySenderEmail", "SenderEmail", true, false},
        {"History", "ByHistoryCode", "HistoryCode", false, false},
        {"Inbox", "ByDateReversed", "Date", false, true},
        {"Inbox", "ByFlag", "Flag", false, false},
        {"Responses", "ByShortcut", "Shortcut", true, false},
        {"Contacts", "ByEmail5", "Email5", true, false},
        {"Profiles", "ByName", "Name", true, false},
        {"Profiles", "ByPriority", "Priority", false, false},
        {"Attachments", "ByAttachmentSetIndex", "AttachmentSetIndex", true, false},
        {"Bayes", "ByWord", "Word;ResponseIndex;Count", true, false},
        {"Bayes", "ByResponseIndex", "ResponseIndex", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.index);
        const IndexDef *i = index(c.table, c.index);
        ASSERT_NE(i, nullptr);
        // Splitting gives a list, so column order is checked too: "Word;ResponseIndex;Count" must
        // be exactly those three columns in that order.
        EXPECT_EQ(i->fields, QString::fromLatin1(c.fields).split(QLatin1Char(';')));
        EXPECT_EQ(i->caseInsensitive, c.ci);
        EXPECT_EQ(i->descending, c.desc);
    }
    // Number of indexes per table in definition order, from 8 for History to 2 for Bayes. This
    // catches an index that was added or dropped but is not among the cases above.
    const int counts[] = {8, 10, 6, 10, 7, 2, 2, 3, 7, 4, 3, 2};
    for (int t = 0; t < 12; ++t)
        EXPECT_EQ(AllTableDefs()[t].indexes.size(), counts[t]) << AllTableDefs()[t].name.toStdString();
}

TEST(TableDefs, FullTextSettings)
{
    // Collects the tables that have full-text fields in definition order, so the expected list
    // must follow that order as well.
    QStringList withText;
    for (const TableDef &d : AllTableDefs())
        if (!d.textIndex.fields.isEmpty())
            withText << d.name;
    EXPECT_EQ(withText, (QStringList{QStringLiteral("History"), QStringLiteral("Contacts"), QStringLiteral("QuickText")}));
    EXPECT_EQ(FindTableDef(QStringLiteral("History"))->textIndex.fields.join(QLatin1Char(';')),
              QStringLiteral("PlainTextBody;Subject;SenderEmail;SenderFullName;ToRecipients"));
    EXPECT_EQ(FindTableDef(QStringLiteral("QuickText"))->textIndex.fields.join(QLatin1Char(';')),
              QStringLiteral("Name;Description;PlainBody;Keywords"));
    EXPECT_EQ(FindTableDef(QStringLiteral("Contacts"))->textIndex.fields.size(), 12);

    const QStringList stop = FullTextStopWords();
    EXPECT_EQ(stop.size(), 22);
    EXPECT_EQ(stop.first(), QStringLiteral("A"));
    EXPECT_EQ(stop.last(), QStringLiteral("WILL"));
    EXPECT_TRUE(stop.contains(QStringLiteral("THE")));

    const QString space = FullTextSpaceChars();
    EXPECT_EQ(space.size(), 45);
    // A sample of 15 of the 45 characters; the doubled backslash in the literal is a single one.
    // On failure the numeric code is printed, since a blank or tab would not show in the message.
    for (QChar c : QStringLiteral("*+,-./:;<=>\\` \t"))
        EXPECT_TRUE(space.contains(c)) << c.unicode();
    EXPECT_FALSE(space.contains(QChar(0)));
    // The underscore belongs to words and is expected among the include characters below, so it
    // must not separate them.
    EXPECT_FALSE(space.contains(QLatin1Char('_')));

    const QString include = FullTextIncludeChars();
    EXPECT_EQ(include.size(), 190);
    // A set drops duplicates, so 190 here as well as above means that no character is listed
    // twice.
    EXPECT_EQ(QSet<QChar>(include.begin(), include.end()).size(), 190);
    EXPECT_TRUE(include.contains(QLatin1Char('_')));
    EXPECT_TRUE(include.contains(QChar(0xE9)));     // é (byte 233)
    // The characters are compared as Unicode values, not as bytes: byte 128 has to turn up as
    // 0x20AC. A list filled with the raw byte values would fail here, although é, which is 0xE9
    // either way, would still pass.
    EXPECT_TRUE(include.contains(QChar(0x20AC)));   // € (byte 128)
    EXPECT_FALSE(include.contains(QChar(0xFF)));    // ÿ (byte 255) is not a word character
    EXPECT_FALSE(include.contains(QLatin1Char('-')));
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty folder of its
// own. The folder is deleted with the fixture, after the Database objects local to the test body
// are gone.
class DatabaseTablesTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestAppServices services;
    QString folder() const { return FolderOf(dir); }
    // One file holds all twelve tables, even though each definition also carries a file name of
    // its own.
    QString dbFile() const { return folder() + Database::DatabaseFileName; }
};

TEST_F(DatabaseTablesTest, EmptyFolderGetsAllTablesColumnsAndIndexes)
{
    CreateOrRestructureTables(folder(), false, false);
    ASSERT_TRUE(QFile::exists(dbFile()));

    Database db;
    db.Open(folder());
    for (const TableDef &def : AllTableDefs()) {
        SCOPED_TRACE(def.name.toStdString());
        QStringList names;
        for (const FieldDef &f : def.fields)
            names << f.name;
        // Compares whole lists, so a missing, extra or misplaced column fails.
        EXPECT_EQ(db.StoredColumns(def.name), names);
        // The "sql IS NOT NULL" condition leaves out indexes that SQLite makes by itself for
        // constraints, which have no SQL text.
        const SqlResult indexes = db.Select(
            QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND tbl_name=? AND sql IS NOT NULL"),
            {def.name});
        QStringList stored;
        for (int r = 0; r < indexes.rowCount(); ++r)
            stored << indexes.value(r, 0).toString();
        // Stored index names carry the table name, as in History_BySenderEmail, because index
        // names must be unique across a SQLite database. Only missing indexes fail here; extra
        // ones pass.
        for (const IndexDef &ix : def.indexes)
            EXPECT_TRUE(stored.contains(def.name + QLatin1Char('_') + ix.name)) << ix.name.toStdString();
    }
}

TEST_F(DatabaseTablesTest, FirstContactProductAndIssueGet10001OthersGet1)
{
    CreateOrRestructureTables(folder(), false, false);
    Database db;
    db.Open(folder());
    for (const TableDef &def : AllTableDefs()) {
        // The Table below is given only a name, so its definition is registered with the database
        // first.
        db.RegisterTableDef(def);
        Table t(&db, def.name);
        t.Open();
        t.Append();
        // Stats is the one table that gets a value before Post; the others are posted with no
        // field set.
        if (def.name == QLatin1String("Stats"))
            t.FieldByName(QStringLiteral("Date")).SetAsDateTime(45000);
        t.Post();
        const bool startsHigh = def.name == QLatin1String("Contacts") || def.name == QLatin1String("Products")
            || def.name == QLatin1String("Issues");
        EXPECT_EQ(t.FieldByName(QStringLiteral("Index")).AsInteger(), startsHigh ? 10001 : 1) << def.name.toStdString();
    }
}

// An older database: History without HistoryDate and SearchHit, Contacts with
// a counter of its own and only a few columns, no Bayes table at all.
TEST_F(DatabaseTablesTest, OlderDatabaseIsBroughtUpToDateKeepingRowsAndCounters)
{
    // History is created with 26 of its 28 columns. Inserting contact 10040 sets SQLite's counter
    // to 10040, and the last statement raises it to 10055, as if contacts up to that number had
    // existed and been deleted. RunRawSql closes its connection before returning, so the update
    // below finds the file free.
    RunRawSql(dbFile(),
              {QStringLiteral("CREATE TABLE History (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Date\" REAL, "
                              "ToRecipients TEXT, CCRecipients TEXT, BCCRecipients TEXT, SenderEmail TEXT, "
                              "SenderFullName TEXT, Subject TEXT, Body TEXT, PlainTextBody TEXT, HTMLFormat INTEGER, "
                              "HTMLBasePath TEXT, CharSet TEXT, AttachmentSetIndex INTEGER, AttachmentCount INTEGER, "
                              "MessageSize INTEGER, Urgent INTEGER, Profile INTEGER, Header TEXT, Flag INTEGER, "
                              "OriginalMessage BLOB, InternalMessageID INTEGER, UserID INTEGER, ResponseID INTEGER, "
                              "IssueID INTEGER, HistoryCode INTEGER)"),
               QStringLiteral("INSERT INTO History (\"Date\", SenderEmail, Subject, HistoryCode, UserID) "
                              "VALUES (45000.5, 'ann@example.com', 'Old subject', 4, 10007)"),
               QStringLiteral("CREATE TABLE Contacts (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, Email VARCHAR(80), "
                              "FullName VARCHAR(50))"),
               QStringLiteral("INSERT INTO Contacts (\"Index\", Email, FullName) VALUES (10040, 'bo@example.com', 'Bo')"),
               QStringLiteral("UPDATE sqlite_sequence SET seq = 10055 WHERE name = 'Contacts'")});

    CreateOrRestructureTables(folder(), false, false);
    CreateOrRestructureTables(folder(), true, false);   // a second run changes nothing

    Database db;
    db.Open(folder());
    for (const TableDef &def : AllTableDefs())
        db.RegisterTableDef(def);
    // The 26 old columns plus the two added ones.
    EXPECT_EQ(db.StoredColumns(QStringLiteral("History")).size(), 28);
    EXPECT_TRUE(db.TableExists(QStringLiteral("Bayes")));

    Table history(&db, QStringLiteral("History"));
    history.Open();
    ASSERT_EQ(history.RecordCount(), 1);
    EXPECT_EQ(history.FieldByName(QStringLiteral("Subject")).AsString(), QStringLiteral("Old subject"));
    EXPECT_EQ(history.FieldByName(QStringLiteral("SenderEmail")).AsString(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(history.FieldByName(QStringLiteral("UserID")).AsInteger(), 10007);
    EXPECT_DOUBLE_EQ(history.FieldByName(QStringLiteral("Date")).AsDateTime(), 45000.5);
    // Columns added to an existing row stay null and are not filled with 0 or a date.
    EXPECT_TRUE(history.FieldByName(QStringLiteral("HistoryDate")).IsNull());
    EXPECT_TRUE(history.FieldByName(QStringLiteral("SearchHit")).IsNull());

    Table contacts(&db, QStringLiteral("Contacts"));
    contacts.Open();
    ASSERT_EQ(contacts.RecordCount(), 1);
    EXPECT_EQ(contacts.FieldByName(QStringLiteral("FullName")).AsString(), QStringLiteral("Bo"));
    EXPECT_EQ(contacts.FieldByName(QStringLiteral("Index")).AsInteger(), 10040);
    contacts.Append();
    contacts.FieldByName(QStringLiteral("Email")).SetAsString(QStringLiteral("cy@example.com"));
    contacts.Post();
    // 10055 + 1. A result of 10041 would mean the counter had been rebuilt from the highest
    // remaining row, and the numbers of deleted contacts would be given out again.
    EXPECT_EQ(contacts.FieldByName(QStringLiteral("Index")).AsInteger(), 10056);   // the counter was kept
}

// The first call creates the file so that there is something to hold open. The second Database
// stays in scope through the try block and keeps its connection during the second call.
TEST_F(DatabaseTablesTest, FailsWhileAnotherProgramHasTheDatabaseOpen)
{
    CreateOrRestructureTables(folder(), false, false);
    Database other;
    other.Open(folder());
    try {
        CreateOrRestructureTables(folder(), false, false);
        FAIL() << "no error raised";
    } catch (const EDatabaseError &e) {
        // The code is checked as well, so a database error with another cause does not pass as the
        // expected lock.
        EXPECT_EQ(e.code(), DbErrorLocked);
    }
}
