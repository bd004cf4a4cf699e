#include "DbTestUtil.h"
#include "platform/FullTextIndex.h"
#include "platform/TableRowWriter.h"
#include <QFile>

using namespace dbtest;

namespace {

FullTextRules Rules()
{
    return FullTextRules::FromDef(MsgDef().textIndex);
}

TEST(FullTextWords, TextIsSplitByTheWordRules)
{
    struct Case {
        QString text;
        QStringList words;
    };
    const QVector<Case> cases = {
        {QStringLiteral("The quick, brown fox."), {"QUICK", "BROWN", "FOX"}},
        {QStringLiteral("e-mail to: a.b@example.com"), {"E", "MAIL", "B", "EXAMPLE", "COM"}},   // A and TO are stop words
        {QStringLiteral("don't  stop"), {"DON", "T", "STOP"}},
        {QStringLiteral("foo_bar v2.0 x*y"), {"FOO_BAR", "V2", "0", "X", "Y"}},
        {QStringLiteral("na\u00efve Stra\u00dfe"), {QStringLiteral("NA\u00cfVE"), QStringLiteral("STRA\u00dfE")}},
        {QStringLiteral("ma\u00ffbe"), {"MA"}},                               // 255 is no word character; BE is a stop word
        {QStringLiteral("\u65e5\u672c\u8a9e text"), {QStringLiteral("\u65e5\u672c\u8a9e"), "TEXT"}},
        {QStringLiteral("\u20acuro"), {QStringLiteral("\u20acURO")}},          // the euro sign is in the upper code page
        {QStringLiteral("line1\r\nline2\ttab"), {"LINE1", "LINE2", "TAB"}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(FullText::IndexWords(Rules(), c.text), c.words);
    }
}

TEST(FullTextWords, SearchWordsMarkPrefixes)
{
    const FullTextRules rules = Rules();
    EXPECT_EQ(FullText::SearchWords(rules, QStringLiteral("big* red*")),
              (QVector<SearchWord>{{"BIG", true}, {"RED", true}}));
    EXPECT_EQ(FullText::SearchWords(rules, QStringLiteral("big *red")),
              (QVector<SearchWord>{{"BIG", false}, {"RED", false}}));
    EXPECT_EQ(FullText::SearchWords(rules, QStringLiteral("e-mail* the")),
              (QVector<SearchWord>{{"E", false}, {"MAIL", true}, {"THE", false}}));
    EXPECT_TRUE(FullText::SearchWords(rules, QStringLiteral(" * - ")).isEmpty());
    // Words never carry quotes into the index query.
    EXPECT_EQ(FullText::Fts5Query(FullText::SearchWords(rules, QStringLiteral("a\"b*")), {QStringLiteral("Subject")}),
              QStringLiteral("{Subject} : (\"A\" AND \"B\" *)"));
}

TEST(FullTextWords, RulesSurviveTheirTextForm)
{
    const FullTextRules rules = Rules();
    const FullTextRules back = FullTextRules::Decode(rules.Encode());
    EXPECT_EQ(back.spaceChars, rules.spaceChars);
    EXPECT_EQ(back.includeChars, rules.includeChars);
    EXPECT_EQ(back.stopWords, rules.stopWords);
    EXPECT_EQ(back.stopWords.size(), 22);
}

// ---- the index kept in step with the table ----

// A database whose Msg table holds "alpha", "bravo" and "charlie" (keys 1-3),
// each written by a cursor.
class IndexInStep : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        seed();
    }

    // A new database with the three records.
    void Renew()
    {
        msg.reset();
        db.Close();
        ASSERT_TRUE(QFile::remove(folder + Database::DatabaseFileName));
        DbFixture::SetUp();
        seed();
    }

    void seed()
    {
        msg = std::make_unique<Table>(&db, QStringLiteral("Msg"));
        msg->Open();
        for (const char *subject : {"alpha", "bravo", "charlie"})
            AddMsg(*msg, QString::fromLatin1(subject));
    }

    // The keys of the records whose Subject or Body holds the word, as the
    // index gives them.
    QVector<qint64> Found(const QString &word)
    {
        QVector<qint64> keys;
        const SqlResult r = db.Select(QStringLiteral("SELECT rowid FROM Msg_fts WHERE Msg_fts MATCH ? ORDER BY rowid"),
                                      {QStringLiteral("\"%1\"").arg(word.toUpper())});
        for (const QVariantList &row : r.rows)
            keys << row.value(0).toLongLong();
        return keys;
    }

    // The same through a cursor's filter.
    QVector<qint64> Filtered(const QString &word)
    {
        Table t(&db, QStringLiteral("Msg"));
        t.SetFilter(QStringLiteral("TEXTSEARCH('%1' in Subject)").arg(word));
        t.SetFiltered(true);
        t.Open();
        return KeysInOrder(t);
    }

    std::unique_ptr<Table> msg;
};

TEST_F(IndexInStep, TheIndexFollowsEveryKindOfWrite)
{
    struct Case {
        const char *what;
        std::function<void()> write;
        // What searches for these words find afterwards.
        QVector<QPair<QString, QVector<qint64>>> found;
    };
    const auto edit = [this](qint64 key, const char *field, const QVariant &value) {
        ASSERT_TRUE(msg->GotoKey(key));
        msg->Edit();
        msg->FieldByName(QString::fromLatin1(field)).SetValue(value);
        msg->Post();
    };
    const auto rowWriter = [this](const QString &subject) {
        TableRowWriter writer(db, QStringLiteral("Msg"));
        TableRowWriter::Row row = writer.NewRow();
        row.Set(writer.FieldIndex(QStringLiteral("Subject")), subject);
        row.Set(writer.FieldIndex(QStringLiteral("Status")), 2);
        return writer.Insert(row);
    };
    const QVector<Case> cases = {
        {"insert by a cursor", [&] { AddMsg(*msg, QStringLiteral("delta alpha")); }, {{"delta", {4}}, {"alpha", {1, 4}}}},
        {"inserts by a cursor in a transaction",
         [&] {
             db.StartTransaction();
             AddMsg(*msg, QStringLiteral("delta"));
             AddMsg(*msg, QStringLiteral("delta echo"));
             db.Commit();
         },
         {{"delta", {4, 5}}, {"echo", {5}}}},
        {"insert by a row writer", [&] { EXPECT_EQ(rowWriter(QStringLiteral("delta")), 4); }, {{"delta", {4}}}},
        {"insert by a row writer in a transaction",
         [&] {
             db.StartTransaction();
             rowWriter(QStringLiteral("delta"));
             db.Commit();
         },
         {{"delta", {4}}}},
        {"update of an indexed field", [&] { edit(2, "Subject", QStringLiteral("delta")); }, {{"delta", {2}}, {"bravo", {}}}},
        {"update of a field outside the index", [&] { edit(2, "Status", 7); }, {{"bravo", {2}}}},
        {"update of an indexed field by SQL",
         [&] { db.ExecSql(QStringLiteral("UPDATE Msg SET Subject = ? WHERE \"Index\" IN (1, 3)"), {QStringLiteral("delta")}); },
         {{"delta", {1, 3}}, {"alpha", {}}, {"charlie", {}}}},
        {"delete by a cursor",
         [&] {
             ASSERT_TRUE(msg->GotoKey(2));
             msg->Delete();
         },
         {{"bravo", {}}, {"alpha", {1}}}},
        {"delete by SQL", [&] { db.ExecSql(QStringLiteral("DELETE FROM Msg WHERE \"Index\" <> 3")); }, {{"alpha", {}}, {"charlie", {3}}}},
        {"rollback of an insert, an update and a delete",
         [&] {
             db.StartTransaction();
             AddMsg(*msg, QStringLiteral("delta"));
             edit(1, "Subject", QStringLiteral("echo"));
             ASSERT_TRUE(msg->GotoKey(2));
             msg->Delete();
             db.Rollback();
         },
         {{"delta", {}}, {"echo", {}}, {"alpha", {1}}, {"bravo", {2}}}},
        // A record written by SQL directly has no index row: it can still be
        // updated (and gets its row then) and deleted without harm to the index.
        {"a record without its index row, updated and deleted",
         [&] {
             db.ExecSql(QStringLiteral("INSERT INTO Msg (Subject) VALUES ('delta'), ('echo')"));
             db.ExecSql(QStringLiteral("UPDATE Msg SET Subject = 'delta foxtrot' WHERE \"Index\" = 4"));
             db.ExecSql(QStringLiteral("DELETE FROM Msg WHERE \"Index\" = 5"));
         },
         {{"foxtrot", {4}}, {"echo", {}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the three records.
        Renew();
        c.write();
        EXPECT_EQ(db.CheckIntegrity(), QStringList());
        for (const auto &f : c.found) {
            SCOPED_TRACE(f.first.toStdString());
            EXPECT_EQ(Found(f.first), f.second);
            EXPECT_EQ(Filtered(f.first), f.second);
        }
    }
}

TEST_F(IndexInStep, ARecordAndItsIndexRowAreWrittenTogetherOrNotAtAll)
{
    // The index row cannot be written once the index is gone: outside a
    // transaction the record goes with it, and the cursor keeps the record
    // it was posting.
    db.ExecSql(QStringLiteral("DROP TABLE Msg_fts"));
    msg->Append();
    msg->FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("delta"));
    EXPECT_NE(DbErrorCodeOf([&] { msg->Post(); }), 0);
    EXPECT_EQ(msg->State(), DataSetState::Insert);
    msg->Cancel();
    EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT count(*) FROM Msg")).toInt(), 3);
    EXPECT_FALSE(db.InTransaction());
}

TEST_F(IndexInStep, AnIndexRowThatFailsInATransactionRollsItBack)
{
    db.StartTransaction();
    AddMsg(*msg, QStringLiteral("delta"));
    db.ExecSql(QStringLiteral("DROP TABLE Msg_fts"));
    msg->Append();
    msg->FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("echo"));
    QString message;
    EXPECT_NE(DbErrorCodeOf([&] { msg->Post(); }, &message), 0);
    EXPECT_TRUE(message.endsWith(QStringLiteral("the transaction was rolled back"))) << message.toStdString();
    EXPECT_FALSE(db.InTransaction());
    // Neither record stayed, and the index is back as it was.
    EXPECT_EQ(KeysInOrder(*msg), (QVector<qint64>{1, 2, 3}));
    EXPECT_EQ(db.CheckIntegrity(), QStringList());
    EXPECT_EQ(Found(QStringLiteral("alpha")), QVector<qint64>{1});
    EXPECT_EQ(Found(QStringLiteral("delta")), QVector<qint64>());
}

TEST(FullTextIndexInStep, ARecordThatCannotBeWrittenLeavesTheTransactionRunning)
{
    QTemporaryDir dir;
    Database db;
    db.Open(dir.path());
    TableDef def = MsgDef();
    for (IndexDef &ix : def.indexes)
        ix.unique = ix.name == QLatin1String("BySender");
    db.CreateOrRestructure(def);
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    db.StartTransaction();
    const auto add = [&](const QString &subject) {
        t.Append();
        t.FieldByName(QStringLiteral("SenderEmail")).SetAsString(QStringLiteral("ann@example.com"));
        t.FieldByName(QStringLiteral("Subject")).SetAsString(subject);
        t.Post();
    };
    add(QStringLiteral("alpha"));
    EXPECT_EQ(DbErrorCodeOf([&] { add(QStringLiteral("bravo")); }), DbErrorConstraint);
    t.Cancel();
    ASSERT_TRUE(db.InTransaction());
    db.Commit();
    EXPECT_EQ(FieldInOrder(t, QStringLiteral("Subject")), QStringList{QStringLiteral("alpha")});
    EXPECT_EQ(db.CheckIntegrity(), QStringList());
}

// A database made by an older build kept its index in step with triggers
// for every write, an insert trigger among them: on opening, the triggers
// are replaced, the index rows kept, and every write after that keeps them
// right.
TEST(FullTextIndexInStep, AnOlderDatabaseIsUpgradedAndSearchedAsBefore)
{
    QTemporaryDir dir;
    {
        Database db;
        db.Open(dir.path());
        db.CreateOrRestructure(MsgDef());
        for (const QString &sql : FullText::DropSql(QStringLiteral("Msg")))
            if (sql.startsWith(QLatin1String("DROP TRIGGER")))
                db.ExecSql(sql);
        // The triggers as the older build made them.
        db.ExecSql(QStringLiteral("CREATE TRIGGER \"Msg_fts_ai\" AFTER INSERT ON \"Msg\" BEGIN INSERT INTO \"Msg_fts\"(rowid, Subject, Body) "
                                  "VALUES (new.\"Index\", new.\"Subject\", new.\"Body\"); END"));
        db.ExecSql(QStringLiteral("CREATE TRIGGER \"Msg_fts_ad\" AFTER DELETE ON \"Msg\" BEGIN INSERT INTO \"Msg_fts\"(\"Msg_fts\", rowid, Subject, Body) "
                                  "VALUES ('delete', old.\"Index\", old.\"Subject\", old.\"Body\"); END"));
        db.ExecSql(QStringLiteral("CREATE TRIGGER \"Msg_fts_au\" AFTER UPDATE OF \"Index\", \"Subject\", \"Body\" ON \"Msg\" BEGIN "
                                  "INSERT INTO \"Msg_fts\"(\"Msg_fts\", rowid, Subject, Body) VALUES ('delete', old.\"Index\", old.\"Subject\", old.\"Body\"); "
                                  "INSERT INTO \"Msg_fts\"(rowid, Subject, Body) VALUES (new.\"Index\", new.\"Subject\", new.\"Body\"); END"));
        db.ExecSql(QStringLiteral("INSERT INTO Msg (Subject, Body) VALUES ('alpha', 'old body'), ('bravo', 'old body'), ('charlie', NULL)"));
        ASSERT_EQ(db.CheckIntegrity(), QStringList());
    }
    Database db;
    db.Open(dir.path());
    db.CreateOrRestructure(MsgDef());
    const SqlResult triggers =
        db.Select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' AND tbl_name = 'Msg' ORDER BY name"));
    QStringList names;
    for (const QVariantList &row : triggers.rows)
        names << row.value(0).toString();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Msg_fts_ad"), QStringLiteral("Msg_fts_au")}));
    EXPECT_EQ(db.CheckIntegrity(), QStringList());

    Table t(&db, QStringLiteral("Msg"));
    t.SetFilter(QStringLiteral("TEXTSEARCH('old' in Body)"));
    t.SetFiltered(true);
    t.Open();
    EXPECT_EQ(KeysInOrder(t), (QVector<qint64>{1, 2}));
    // Each new record gets one index row, no more.
    t.SetFiltered(false);
    t.Append();
    t.FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("delta"));
    t.Post();
    db.ExecSql(QStringLiteral("UPDATE Msg SET Body = 'old again' WHERE \"Index\" = 3"));
    db.ExecSql(QStringLiteral("DELETE FROM Msg WHERE \"Index\" = 1"));
    EXPECT_EQ(db.CheckIntegrity(), QStringList());
    t.SetFilter(QStringLiteral("TEXTSEARCH('old' in Body)"));
    t.SetFiltered(true);
    EXPECT_EQ(KeysInOrder(t), (QVector<qint64>{2, 3}));
    t.SetFilter(QStringLiteral("TEXTSEARCH('delta' in Subject)"));
    EXPECT_EQ(KeysInOrder(t), (QVector<qint64>{4}));
}

} // namespace
