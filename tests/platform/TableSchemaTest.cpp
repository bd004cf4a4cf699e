#include "DbTestUtil.h"

#include <QFile>

using namespace dbtest;

namespace {

class SchemaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        db.Open(folder);
    }

    QString sqlOf(const QString &name)
    {
        return db.SelectValue(QStringLiteral("SELECT sql FROM sqlite_master WHERE name=?"), {name}).toString();
    }

    QTemporaryDir dir;
    QString folder;
    Database db;
};

TEST_F(SchemaTest, CreatesTablesIndexesAndCounters)
{
    db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()});
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("vdr_data.db")));
    EXPECT_EQ(db.StoredColumns("Msg"),
              (QStringList{"Index", "Date", "SenderEmail", "Subject", "Body", "Status", "Flag", "Urgent", "Due", "Amount", "Data"}));
    EXPECT_TRUE(sqlOf("Msg").contains("\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT"));
    EXPECT_TRUE(sqlOf("Msg").contains("\"Date\" REAL"));
    EXPECT_TRUE(sqlOf("Msg").contains("\"Urgent\" INTEGER"));
    EXPECT_TRUE(sqlOf("Msg").contains("\"Data\" BLOB"));
    EXPECT_TRUE(sqlOf("Msg_BySubject").contains("\"Subject\" COLLATE NOCASE"));
    EXPECT_TRUE(sqlOf("Msg_ByDateReversed").contains("\"Date\" DESC"));
    EXPECT_TRUE(sqlOf("People_ByEmail").contains("COLLATE NOCASE"));
    EXPECT_EQ(db.LastAutoIncValue("People"), 10000);
    EXPECT_EQ(db.LastAutoIncValue("Msg"), 0);
    EXPECT_NE(db.TableDefinition("msg"), nullptr);
    // The journal is the classic rollback journal, never WAL.
    EXPECT_EQ(db.SelectValue("PRAGMA journal_mode").toString(), QStringLiteral("delete"));
}

TEST_F(SchemaTest, ProgressIsToldOfEveryTableOnlyWhenOneIsRewritten)
{
    QStringList steps;
    const DatabaseProgress note = [&steps](const QString &step, int) {
        steps << step;
        return true;
    };
    // New tables are created: every table in turn, then the end (no step).
    db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()}, note);
    EXPECT_EQ(steps, (QStringList{"Msg", "People", ""}));
    // All stored as defined (every later start): no progress at all.
    steps.clear();
    db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()}, note);
    EXPECT_TRUE(steps.isEmpty()) << steps.join(',').toStdString();
    // One table gains a column: every table in turn again.
    TableDef people = PeopleDef();
    people.fields.append(FieldDef{QStringLiteral("Nickname"), FieldType::String, 0, QString()});
    db.CreateOrRestructure(QVector<TableDef>{MsgDef(), people}, note);
    EXPECT_EQ(steps, (QStringList{"Msg", "People", ""}));
    EXPECT_TRUE(db.StoredColumns("People").contains(QStringLiteral("Nickname")));
}

TEST_F(SchemaTest, OlderTableGainsItsMissingColumnsAndKeepsRowsAndCounter)
{
    db.ExecSql("CREATE TABLE \"Msg\" (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Date\" REAL, \"SenderEmail\" TEXT, \"Subject\" TEXT)");
    db.ExecSql("INSERT INTO \"Msg\" (\"Date\", \"SenderEmail\", \"Subject\") VALUES (45000.5, 'a@x.com', 'old one'), (45001, 'b@x.com', 'old two'), (1, '', 'gone')");
    db.ExecSql("DELETE FROM \"Msg\" WHERE \"Subject\" = 'gone'");
    db.CreateOrRestructure(MsgDef());

    EXPECT_EQ(db.StoredColumns("Msg").size(), MsgDef().fields.size());
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.FieldByName("Subject").AsString(), QStringLiteral("old one"));
    EXPECT_EQ(t.FieldByName("Date").AsDateTime(), 45000.5);
    EXPECT_TRUE(t.FieldByName("Body").IsNull());
    EXPECT_EQ(t.FieldByName("Status").AsInteger(), 0);
    // The counter goes on after the deleted record, and the new columns are indexed.
    EXPECT_EQ(AddMsgKey(t), 4);
    EXPECT_FALSE(sqlOf("Msg_ByStatusDate").isEmpty());
    // The full-text index holds the old rows.
    t.SetFilter("TEXTSEARCH('two' in Subject)");
    t.SetFiltered(true);
    EXPECT_EQ(KeysInOrder(t), QVector<qint64>{2});
}

TEST_F(SchemaTest, DifferentStructureIsRebuiltWithoutLosingRows)
{
    // Columns out of order, a column no longer wanted, a string longer than
    // its field allows, and a key that is not AUTOINCREMENT.
    db.ExecSql("CREATE TABLE Msg (\"Index\" INTEGER PRIMARY KEY, Subject TEXT, Obsolete TEXT, Status TEXT, SenderEmail TEXT)");
    db.ExecSql("INSERT INTO Msg (\"Index\", Subject, Obsolete, Status, SenderEmail) VALUES (5, 'first', 'x', '3', 'abcdefghijklmnopqrstuvwxyz'), (9, 'second', 'y', NULL, NULL)");
    db.ExecSql("CREATE INDEX Msg_Old ON Msg (Obsolete)");
    db.CreateOrRestructure(MsgDef());

    EXPECT_EQ(db.StoredColumns("Msg").first(), QStringLiteral("Index"));
    EXPECT_FALSE(db.StoredColumns("Msg").contains("Obsolete"));
    EXPECT_TRUE(sqlOf("Msg").contains("AUTOINCREMENT"));
    EXPECT_TRUE(sqlOf("Msg_Old").isEmpty());
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    EXPECT_EQ(KeysInOrder(t), (QVector<qint64>{5, 9}));
    t.First();
    EXPECT_EQ(t.FieldByName("Subject").AsString(), QStringLiteral("first"));
    EXPECT_EQ(t.FieldByName("Status").AsInteger(), 3);
    EXPECT_EQ(t.FieldByName("SenderEmail").AsString(), QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_EQ(AddMsgKey(t), 10);
    EXPECT_TRUE(db.CheckIntegrity().isEmpty());
}

TEST_F(SchemaTest, RunningTwiceChangesNothing)
{
    db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()});
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    AddMsgKey(t);
    t.Close();
    const SqlResult before = db.Select("SELECT name, sql FROM sqlite_master ORDER BY name");
    db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()});
    const SqlResult after = db.Select("SELECT name, sql FROM sqlite_master ORDER BY name");
    EXPECT_EQ(before.rows, after.rows);
    EXPECT_EQ(db.LastAutoIncValue("People"), 10000);   // an existing table keeps its counter

    // A changed index definition is rebuilt; a dropped one goes.
    TableDef def = MsgDef();
    def.indexes[2].caseInsensitive = false;
    def.indexes.removeLast();
    db.CreateOrRestructure(def);
    EXPECT_FALSE(sqlOf("Msg_BySubject").contains("NOCASE"));
    EXPECT_TRUE(sqlOf("Msg_ByStatusDate").isEmpty());
    EXPECT_EQ(db.Select("SELECT * FROM \"Msg\"").rowCount(), 1);
}

TEST_F(SchemaTest, StoredColumnsAreKnownWithoutCaseAndAfterAnotherCopyChangesTheSchema)
{
    db.CreateOrRestructure(MsgDef());
    struct Case {
        const char *table;
        const char *column;
        bool stored;
    } cases[] = {{"Msg", "", true},          {"msg", "", true},          {"Msg", "Subject", true},
                 {"MSG", "subject", true},   {"Msg", "Nosuch", false},   {"Nosuch", "", false},
                 {"Nosuch", "Subject", false}};
    for (const Case &c : cases)
        EXPECT_EQ(db.HasStoredColumn(QString::fromLatin1(c.table), QString::fromLatin1(c.column)), c.stored)
            << c.table << "." << c.column;

    // A second copy adds a column and a table after this one read the schema.
    Database other;
    other.Open(folder);
    other.ExecSql("ALTER TABLE \"Msg\" ADD COLUMN \"Later\" TEXT");
    other.ExecSql("CREATE TABLE \"Added\" (\"Index\" INTEGER PRIMARY KEY)");
    EXPECT_TRUE(db.HasStoredColumn(QStringLiteral("Msg"), QStringLiteral("Later")));
    EXPECT_TRUE(db.HasStoredColumn(QStringLiteral("Added")));
    TableDef later = MsgDef();
    later.fields.append(FieldDef{QStringLiteral("Later"), FieldType::String, 0, QString()});
    db.RegisterTableDef(later);
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    EXPECT_TRUE(t.Active());

    Database closed;
    EXPECT_FALSE(closed.HasStoredColumn(QStringLiteral("Msg")));
}

TEST_F(SchemaTest, TableWithoutItsFieldsDoesNotOpenUntilRestructured)
{
    db.ExecSql("CREATE TABLE \"Msg\" (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Subject\" TEXT)");
    db.RegisterTableDef(MsgDef());
    Table t(&db, QStringLiteral("Msg"));
    QString message;
    EXPECT_EQ(DbErrorCodeOf([&] { t.Open(); }, &message), DbErrorField);
    EXPECT_TRUE(message.contains("Date")) << message.toStdString();
    db.CreateOrRestructure(MsgDef());
    t.Open();
    EXPECT_TRUE(t.Active());
}

// A stored table is taken as stored as defined without reading its columns
// only when its CREATE text is the very text the definition makes; any other
// text has its columns compared one by one. Tables rewritten here get the
// defined text back.
TEST_F(SchemaTest, TableWhoseStoredTextDiffersIsJudgedByItsColumns)
{
    db.CreateOrRestructure(PeopleDef());
    const QString defined = sqlOf("People");
    const QString index = sqlOf("People_ByEmail");
    ASSERT_FALSE(index.isEmpty());
    const struct {
        const char *create;
        bool rewritten;
    } cases[] = {
        {"CREATE TABLE \"People\" (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, \"email\" TEXT, \"FullName\" TEXT)", true},
        {"CREATE TABLE \"People\" (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Email\" TEXT, \"FullName\" INTEGER)", true},
        {"CREATE TABLE \"People\" (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, \"FullName\" TEXT, \"Email\" TEXT)", true},
        {"CREATE TABLE \"People\" (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Email\" TEXT, \"FullName\" TEXT, \"Extra\" TEXT)", true},
        {"CREATE TABLE \"People\" (\"Index\" INTEGER PRIMARY KEY AUTOINCREMENT, \"Email\" TEXT)", true},
        {"CREATE TABLE \"People\" (\"Index\" INTEGER PRIMARY KEY, \"Email\" TEXT, \"FullName\" TEXT)", true},
        {"CREATE TABLE \"People\" (\"Index\" TEXT PRIMARY KEY, \"Email\" TEXT, \"FullName\" TEXT, \"AUTOINCREMENT\" TEXT)", true},
        // The same columns written otherwise: left as it is.
        {"CREATE TABLE People (  \"Index\" INTEGER PRIMARY KEY AUTOINCREMENT,Email text, FullName TEXT )", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.create);
        db.ExecSql(QStringLiteral("DROP TABLE \"People\""));
        db.ExecSql(QString::fromLatin1(c.create));
        db.ExecSql(index);
        db.ExecSql(QStringLiteral("INSERT INTO \"People\" (\"Index\", \"Email\") VALUES (10001, 'a@x.com')"));
        QStringList steps;
        db.CreateOrRestructure(QVector<TableDef>{PeopleDef()}, [&steps](const QString &step, int) {
            steps << step;
            return true;
        });
        EXPECT_EQ(!steps.isEmpty(), c.rewritten);
        if (c.rewritten) {
            EXPECT_EQ(sqlOf("People"), defined);
            EXPECT_EQ(sqlOf("People_ByEmail"), index);
        } else {
            EXPECT_EQ(sqlOf("People"), QString::fromLatin1(c.create));
        }
        EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT group_concat(name || ' ' || upper(type) || ' ' || pk, ', ') "
                                                "FROM pragma_table_info('People')"))
                      .toString(),
                  QStringLiteral("Index INTEGER 1, Email TEXT 0, FullName TEXT 0"));
        EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT \"Email\" FROM \"People\" WHERE \"Index\" = 10001")).toString(),
                  QStringLiteral("a@x.com"));
    }
}

TEST_F(SchemaTest, RefusesDefinitionsItCannotStoreSafely)
{
    TableDef bad = PeopleDef();
    bad.name = QStringLiteral("People\"; DROP TABLE x; --");
    EXPECT_EQ(DbErrorCodeOf([&] { db.CreateOrRestructure(bad); }), DbErrorGeneral);
    bad = PeopleDef();
    bad.fields.removeFirst();
    EXPECT_EQ(DbErrorCodeOf([&] { db.CreateOrRestructure(bad); }), DbErrorGeneral);
    bad = PeopleDef();
    bad.indexes[0].fields = QStringList{QStringLiteral("Nosuch")};
    EXPECT_EQ(DbErrorCodeOf([&] { db.CreateOrRestructure(bad); }), DbErrorGeneral);
    EXPECT_FALSE(db.TableExists("People"));
}

// Opening a database whose tables are stored as defined writes nothing, so
// that it opens while another copy of the program is in the middle of a write.
TEST_F(SchemaTest, MatchingTablesOpenWhileAnotherConnectionWrites)
{
    db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()});
    const SqlResult before = db.Select("SELECT name, sql FROM sqlite_master ORDER BY name");
    Database other;
    other.Open(folder);
    other.StartTransaction();
    other.ExecSql(QStringLiteral("INSERT INTO \"Msg\" (\"Subject\") VALUES (?)"), {QStringLiteral("held")});
    EXPECT_NO_THROW(db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()}));
    EXPECT_NE(db.TableDefinition("people"), nullptr);
    other.Rollback();
    EXPECT_EQ(db.Select("SELECT name, sql FROM sqlite_master ORDER BY name").rows, before.rows);
}

} // namespace
