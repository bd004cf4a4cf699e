#include "DbTestUtil.h"


using namespace dbtest;

namespace {

class TableTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        msg = std::make_unique<Table>(&db, QStringLiteral("Msg"));
        msg->Open();
    }
    std::unique_ptr<Table> msg;
};

// ---- where the cursor lands ----

TEST_F(TableTest, PostedRecordKeepsTheCursorWhereverTheOrderPutsIt)
{
    for (const char *s : {"apple", "cherry", "elder"})
        AddMsg(*msg, QString::fromLatin1(s));
    msg->SetIndexName(QStringLiteral("BySubject"));
    ASSERT_TRUE(msg->Locate(QStringLiteral("Subject"), QStringLiteral("apple")));
    const qint64 key = msg->CurrentKey();

    msg->Edit();
    msg->FieldByName("Subject").SetAsString(QStringLiteral("damson"));
    msg->Post();
    EXPECT_EQ(msg->CurrentKey(), key);
    EXPECT_EQ(msg->RecNo(), 2);
    EXPECT_FALSE(msg->Eof());

    // A new record lands in its place by the order, and the cursor with it.
    const qint64 added = AddMsg(*msg, QStringLiteral("Banana"));
    EXPECT_EQ(msg->CurrentKey(), added);
    EXPECT_EQ(msg->RecNo(), 1);
    EXPECT_EQ(FieldInOrder(*msg, "Subject"), (QStringList{"Banana", "cherry", "damson", "elder"}));
}

TEST_F(TableTest, PostedRecordThatLeavesTheFilterMovesTheCursorToItsNeighbour)
{
    QVector<qint64> k;
    for (int i = 0; i < 4; ++i)
        k << AddMsg(*msg, QStringLiteral("m%1").arg(i), 0);
    msg->SetFilter(QStringLiteral("Status=0"));
    msg->SetFiltered(true);

    // An edited record that no longer passes: the record after it.
    ASSERT_TRUE(msg->GotoKey(k[1]));
    msg->Edit();
    msg->FieldByName("Status").SetAsInteger(1);
    msg->Post();
    EXPECT_EQ(msg->CurrentKey(), k[2]);
    EXPECT_EQ(msg->RecordCount(), 3);

    // The last one: the new last record.
    msg->Last();
    msg->Edit();
    msg->FieldByName("Status").SetAsInteger(1);
    msg->Post();
    EXPECT_EQ(msg->CurrentKey(), k[2]);
    EXPECT_EQ(msg->RecordCount(), 2);

    // A new record that does not pass: the record at its place (the end here).
    msg->First();
    AddMsg(*msg, QStringLiteral("hidden"), 1);
    EXPECT_EQ(msg->CurrentKey(), k[2]);
    EXPECT_EQ(KeysInOrder(*msg), (QVector<qint64>{k[0], k[2]}));

    // The record that left the view is still stored.
    msg->SetFiltered(false);
    EXPECT_EQ(msg->RecordCount(), 5);
}

TEST_F(TableTest, DeleteMovesToTheNextRecordOrTheNewLast)
{
    QVector<qint64> k;
    for (int i = 0; i < 4; ++i)
        k << AddMsg(*msg, QStringLiteral("m%1").arg(i));
    ASSERT_TRUE(msg->GotoKey(k[1]));
    msg->Delete();
    EXPECT_EQ(msg->CurrentKey(), k[2]);
    EXPECT_FALSE(msg->Eof());

    msg->Last();
    msg->Delete();
    EXPECT_EQ(msg->CurrentKey(), k[2]);
    EXPECT_TRUE(msg->Eof());

    msg->Delete();
    msg->Delete();
    EXPECT_TRUE(msg->IsEmpty());
    EXPECT_TRUE(msg->Eof());
    EXPECT_TRUE(msg->Bof());
    EXPECT_EQ(msg->CurrentKey(), -1);
    EXPECT_EQ(DbErrorCodeOf([&] { msg->Delete(); }), DbErrorState);
}

TEST_F(TableTest, DeleteOrNextLoopVisitsEveryRecordOnce)
{
    // Delete the odd-numbered subjects, including the last record.
    for (int i = 0; i < 7; ++i)
        AddMsg(*msg, QStringLiteral("%1").arg(i), i % 2);
    int visits = 0;
    msg->First();
    while (!msg->Eof()) {
        ++visits;
        if (msg->FieldByName("Status").AsInteger() == 1)
            msg->Delete();
        else
            msg->Next();
    }
    EXPECT_EQ(visits, 7);
    EXPECT_EQ(FieldInOrder(*msg, "Subject"), (QStringList{"0", "2", "4", "6"}));

    for (int i = 0; i < 3; ++i)
        AddMsg(*msg, QStringLiteral("tail%1").arg(i), 1);
    visits = 0;
    for (msg->First(); !msg->Eof();) {
        ++visits;
        msg->FieldByName("Status").AsInteger() == 1 ? msg->Delete() : msg->Next();
    }
    EXPECT_EQ(visits, 7);
    EXPECT_EQ(msg->RecordCount(), 4);
}

TEST_F(TableTest, CancelReturnsToTheRecordBefore)
{
    const qint64 a = AddMsg(*msg, "a");
    AddMsg(*msg, "b");
    ASSERT_TRUE(msg->GotoKey(a));
    msg->Append();
    msg->FieldByName("Subject").SetAsString("never");
    EXPECT_EQ(msg->State(), DataSetState::Insert);
    EXPECT_EQ(msg->RecNo(), 0);
    msg->Cancel();
    EXPECT_EQ(msg->CurrentKey(), a);
    EXPECT_EQ(msg->RecordCount(), 2);

    msg->Edit();
    msg->FieldByName("Subject").SetAsString("changed");
    msg->Cancel();
    EXPECT_EQ(msg->FieldByName("Subject").AsString(), QStringLiteral("a"));
}

TEST_F(TableTest, NavigationFlags)
{
    msg->First();
    EXPECT_TRUE(msg->Eof());
    EXPECT_TRUE(msg->Bof());
    EXPECT_EQ(msg->RecNo(), 0);

    AddMsg(*msg, "a");
    AddMsg(*msg, "b");
    msg->First();
    EXPECT_TRUE(msg->Bof());
    EXPECT_FALSE(msg->Eof());
    msg->Next();
    EXPECT_FALSE(msg->Eof());
    EXPECT_EQ(msg->RecNo(), 2);
    msg->Next();   // past the last: Eof, still on the last record
    EXPECT_TRUE(msg->Eof());
    EXPECT_EQ(msg->RecNo(), 2);
    msg->Prior();
    EXPECT_FALSE(msg->Eof());
    msg->Prior();
    EXPECT_TRUE(msg->Bof());
    EXPECT_EQ(msg->RecNo(), 1);
    EXPECT_EQ(msg->MoveBy(5), 1);
    msg->SetRecNo(1);
    EXPECT_EQ(msg->FieldByName("Subject").AsString(), QStringLiteral("a"));
}

TEST_F(TableTest, EditOnAnEmptySetStartsANewRecord)
{
    msg->Edit();
    EXPECT_EQ(msg->State(), DataSetState::Insert);
    msg->FieldByName("Subject").SetAsString("first");
    msg->Post();
    EXPECT_EQ(msg->RecordCount(), 1);
}

TEST_F(TableTest, MovingPostsAPendingEdit)
{
    const qint64 a = AddMsg(*msg, "a");
    AddMsg(*msg, "b");
    ASSERT_TRUE(msg->GotoKey(a));
    msg->Edit();
    msg->FieldByName("Subject").SetAsString("a2");
    msg->Next();
    EXPECT_EQ(msg->State(), DataSetState::Browse);
    ASSERT_TRUE(msg->GotoKey(a));
    EXPECT_EQ(msg->FieldByName("Subject").AsString(), QStringLiteral("a2"));
}

// ---- locate ----

TEST_F(TableTest, LocateExactCaseInsensitivePartialAndMultiField)
{
    auto add = [&](const char *sender, const char *subject, int status) {
        msg->Append();
        msg->FieldByName("SenderEmail").SetAsString(QString::fromLatin1(sender));
        msg->FieldByName("Subject").SetAsString(QString::fromLatin1(subject));
        msg->FieldByName("Status").SetAsInteger(status);
        msg->Post();
        return msg->CurrentKey();
    };
    const qint64 k1 = add("Ann@x.com", "Order 17", 0);
    const qint64 k2 = add("bob@x.com", "order 18", 1);
    const qint64 k3 = add("ann@x.com", "Order 19", 1);
    msg->Append();   // a record with NULL fields
    msg->Post();
    const qint64 k4 = msg->CurrentKey();

    struct Case {
        const char *fields;
        QVariant values;
        LocateOptions options;
        qint64 key;   // -1: not found
    };
    const QVector<Case> cases = {
        {"SenderEmail", QStringLiteral("ann@x.com"), {}, k3},
        {"SenderEmail", QStringLiteral("ANN@X.COM"), {}, -1},
        {"SenderEmail", QStringLiteral("ANN@X.COM"), LocateOption::CaseInsensitive, k1},
        {"Subject", QStringLiteral("order"), LocateOption::PartialKey, k2},
        {"Subject", QStringLiteral("order"), LocateOption::PartialKey | LocateOption::CaseInsensitive, k1},
        {"Subject", QStringLiteral("order 1"), {}, -1},
        {"SenderEmail;Status", QVariantList{QStringLiteral("ann@x.com"), 1}, LocateOption::CaseInsensitive, k3},
        {"SenderEmail;Status", QVariantList{QStringLiteral("bob@x.com"), 0}, {}, -1},
        {"Status", 1, {}, k2},
        {"Status", QStringLiteral("1"), {}, k2},
        {"Index", k3, {}, k3},
        {"SenderEmail", QString(""), {}, k4},   // NULL counts as empty
        {"Flag", 0, {}, k1},
        {"Status", QStringLiteral("x"), {}, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fields) + " = " + c.values.toString().toStdString());
        ASSERT_TRUE(msg->GotoKey(k4));
        // FindKey names the record without moving to it.
        EXPECT_EQ(msg->FindKey(QString::fromLatin1(c.fields), c.values, c.options), c.key);
        EXPECT_EQ(msg->CurrentKey(), k4);
        const bool found = msg->Locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.key >= 0);
        EXPECT_EQ(msg->CurrentKey(), c.key >= 0 ? c.key : k4);   // unchanged when not found
    }

    // Locate keeps to the filter and finds the first record in the current order.
    msg->SetFilter("Status=1");
    msg->SetFiltered(true);
    EXPECT_FALSE(msg->Locate("Subject", QStringLiteral("Order 17")));
    msg->SetIndexName("ByDateReversed");
    EXPECT_EQ(msg->FindKey("SenderEmail", QStringLiteral("ANN@x.com"), LocateOption::CaseInsensitive), k3);
    EXPECT_TRUE(msg->Locate("SenderEmail", QStringLiteral("ANN@x.com"), LocateOption::CaseInsensitive));
    EXPECT_EQ(msg->CurrentKey(), k3);
    EXPECT_EQ(DbErrorCodeOf([&] { msg->Locate("Nosuch", 1); }), DbErrorField);
    EXPECT_EQ(DbErrorCodeOf([&] { msg->Locate("Subject;Status", 1); }), DbErrorField);
}

// ---- order ----

TEST_F(TableTest, IndexOrdersHonourDescendingAndCaseOptions)
{
    auto add = [&](const char *subject, const char *sender, SerialDateTime date) {
        msg->Append();
        msg->FieldByName("Subject").SetAsString(QString::fromLatin1(subject));
        msg->FieldByName("SenderEmail").SetAsString(QString::fromLatin1(sender));
        msg->FieldByName("Date").SetAsDateTime(date);
        msg->Post();
    };
    add("cherry", "b", EncodeDate(2024, 1, 2));
    add("Banana", "B", EncodeDate(2024, 1, 3));
    add("apple", "a", EncodeDate(2024, 1, 1));
    add("banana", "A", EncodeDate(2024, 1, 3));

    msg->SetIndexName("BySubject");   // case-insensitive, ties by Index
    EXPECT_EQ(FieldInOrder(*msg, "Subject"), (QStringList{"apple", "Banana", "banana", "cherry"}));
    msg->SetIndexName("BySender");    // case-sensitive
    EXPECT_EQ(FieldInOrder(*msg, "SenderEmail"), (QStringList{"A", "B", "a", "b"}));
    msg->SetIndexName("ByDateReversed");
    EXPECT_EQ(FieldInOrder(*msg, "Subject"), (QStringList{"Banana", "banana", "cherry", "apple"}));
    msg->SetIndexFieldNames("Date");
    EXPECT_EQ(FieldInOrder(*msg, "Subject"), (QStringList{"apple", "cherry", "Banana", "banana"}));
    msg->SetIndexName(QString());
    EXPECT_EQ(KeysInOrder(*msg), (QVector<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(DbErrorCodeOf([&] { msg->SetIndexName("ByNothing"); }), DbErrorField);

    // Changing the order keeps the current record.
    ASSERT_TRUE(msg->GotoKey(3));
    msg->SetIndexName("ByDateReversed");
    EXPECT_EQ(msg->CurrentKey(), 3);
    EXPECT_EQ(msg->RecNo(), 4);
}

// ---- fields ----

TEST_F(TableTest, FieldWritesKeepToTheFieldLimits)
{
    msg->Append();
    msg->FieldByName("SenderEmail").SetAsString(QString(25, QLatin1Char('x')));
    msg->FieldByName("Status").SetAsInteger(40000);
    msg->FieldByName("Flag").SetAsInteger(qint64(1) << 40);
    msg->FieldByName("Due").SetAsDateTime(EncodeDateTime(2024, 5, 6, 13, 30, 0));
    msg->FieldByName("Data").SetAsBytes(QByteArray("\x00\x01\xff", 3));
    msg->Post();
    EXPECT_EQ(msg->FieldByName("SenderEmail").AsString(), QString(20, QLatin1Char('x')));
    EXPECT_EQ(msg->FieldByName("Status").AsInteger(), 32767);
    EXPECT_EQ(msg->FieldByName("Flag").AsInteger(), 2147483647);
    EXPECT_EQ(msg->FieldByName("Due").AsDateTime(), EncodeDate(2024, 5, 6));
    EXPECT_EQ(msg->FieldByName("Data").AsBytes(), QByteArray("\x00\x01\xff", 3));
    msg->Edit();
    msg->FieldByName("Status").SetAsInteger(-40000);
    msg->Post();
    EXPECT_EQ(msg->FieldByName("Status").AsInteger(), -32768);

    // Stored as written, read again from the file.
    Table again(&db, QStringLiteral("Msg"));
    again.Open();
    EXPECT_EQ(again.FieldByName("SenderEmail").AsString().size(), 20);
    EXPECT_EQ(again.FieldByName("Status").AsInteger(), -32768);
}

// The record just posted is read from what the cursor wrote, as SQLite
// keeps it: text that is no valid UTF-16 as its UTF-8 makes it.
TEST_F(TableTest, TextReadsBackAsStoredRightAfterItsPost)
{
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80");   // one character, two halves
    const QVector<QString> texts = {
        QStringLiteral("plain text"),
        QStringLiteral("a pair ") + pair + QStringLiteral(" in words"),
        QStringLiteral("a lone half ") + QChar(0xD83D) + QStringLiteral(" in words"),
        QString(5000, QLatin1Char('x')) + QChar(0xDE00),
        QString(),
    };
    for (const QString &text : texts) {
        SCOPED_TRACE(text.left(40).toStdString());
        db.StartTransaction();
        msg->Append();
        msg->FieldByName(QStringLiteral("Body")).SetAsString(text);
        msg->Post();
        const QString stored = db.SelectValue(QStringLiteral("SELECT Body FROM Msg WHERE \"Index\" = ?"), {msg->CurrentKey()}).toString();
        EXPECT_EQ(msg->FieldByName(QStringLiteral("Body")).AsString(), stored);
        if (text.isValidUtf16())
            EXPECT_EQ(stored, text);
        else
            EXPECT_NE(stored, text);
        db.Commit();
    }
}

TEST_F(TableTest, NullReadsAsEmptyAndConversions)
{
    msg->Append();
    msg->Post();
    EXPECT_TRUE(msg->FieldByName("Subject").IsNull());
    EXPECT_EQ(msg->FieldByName("Subject").AsString(), QString());
    EXPECT_EQ(msg->FieldByName("Status").AsInteger(), 0);
    EXPECT_FALSE(msg->FieldByName("Urgent").AsBoolean());
    EXPECT_EQ(msg->FieldByName("Date").AsDateTime(), 0.0);
    EXPECT_EQ(msg->FieldByName("Amount").AsFloat(), 0.0);
    EXPECT_TRUE(msg->FieldByName("Data").AsBytes().isEmpty());

    msg->Edit();
    msg->FieldByName("Urgent").SetAsBoolean(true);
    msg->FieldByName("Status").SetAsString(" 12 ");
    msg->FieldByName("Subject").SetAsInteger(42);
    msg->FieldByName("Date").SetAsString("3/5/2024 2:07:09 PM");
    msg->Post();
    EXPECT_EQ(msg->FieldByName("Urgent").AsString(), QStringLiteral("True"));
    EXPECT_EQ(msg->FieldByName("Status").AsString(), QStringLiteral("12"));
    EXPECT_EQ(msg->FieldByName("Subject").AsInteger(), 42);
    EXPECT_EQ(msg->FieldByName("Date").AsDateTime(), EncodeDateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_EQ(msg->FieldByName("Date").DisplayLabel(), QStringLiteral("Received"));

    msg->Edit();
    EXPECT_THROW(msg->FieldByName("Status").SetAsString("abc"), EConvertError);
    msg->FieldByName("Status").SetAsString("");   // an empty text clears a number field
    msg->Post();
    EXPECT_TRUE(msg->FieldByName("Status").IsNull());

    EXPECT_EQ(DbErrorCodeOf([&] { msg->FieldByName("Status").SetAsInteger(1); }), DbErrorState);
    EXPECT_EQ(DbErrorCodeOf([&] { msg->FieldByName("Nosuch"); }), DbErrorField);
    EXPECT_FALSE(msg->FindField("Nosuch").IsValid());
    msg->Edit();
    EXPECT_EQ(DbErrorCodeOf([&] { msg->FieldByName("Index").SetAsInteger(5); }), DbErrorState);
    msg->Cancel();
}

// ---- numbering ----

TEST_F(TableTest, AutoIncStartsWhereTheDefinitionSaysAndNeverReusesKeys)
{
    Table people(&db, QStringLiteral("People"));
    people.Open();
    people.Append();
    people.FieldByName("Email").SetAsString("a@x.com");
    people.Post();
    EXPECT_EQ(people.CurrentKey(), 10001);
    EXPECT_EQ(people.FieldByName("Index").AsInteger(), 10001);
    people.Append();
    people.Post();
    EXPECT_EQ(db.LastAutoIncValue("People"), 10002);
    people.Delete();
    people.Append();
    people.Post();
    EXPECT_EQ(people.CurrentKey(), 10003);
    EXPECT_EQ(AddMsg(*msg, "x"), 1);
}

// ---- notifications ----

TEST_F(TableTest, EventsAndControlNotifications)
{
    QStringList events;
    msg->AfterPost = [&](Table &t) { events << QStringLiteral("post %1").arg(t.CurrentKey()); };
    msg->BeforeDelete = [&](Table &t) { events << QStringLiteral("before delete %1").arg(t.CurrentKey()); };
    msg->AfterDelete = [&](Table &) { events << QStringLiteral("delete"); };
    AddMsg(*msg, "a");
    AddMsg(*msg, "b");
    msg->Delete();
    EXPECT_EQ(events, (QStringList{"post 1", "post 2", "before delete 2", "delete"}));

    // A BeforeDelete handler that raises stops the delete.
    msg->BeforeDelete = [](Table &) { throw EError(QStringLiteral("not this one")); };
    EXPECT_THROW(msg->Delete(), EError);
    EXPECT_EQ(msg->RecordCount(), 1);
    msg->BeforeDelete = nullptr;

    struct {
        int n = 0;
        int count() const { return n; }
    } changed;
    QObject::connect(msg.get(), &Table::DataSetChanged, msg.get(), [&changed] { ++changed.n; });
    msg->DisableControls();
    msg->DisableControls();
    for (int i = 0; i < 5; ++i)
        AddMsg(*msg, QStringLiteral("bulk%1").arg(i));
    msg->EnableControls();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(msg->ControlsDisabled());
    msg->EnableControls();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(msg->ControlsDisabled());
    AddMsg(*msg, "one more");
    EXPECT_GE(changed.count(), 2);
}

// A new record that names itself: its key written into one of its fields,
// wherever the cursor's order and filter put it, and whoever listens.
TEST_F(TableTest, WriteKeyIntoGivesARecordItsOwnNumber)
{
    struct Case {
        const char *what;
        std::function<void(Table &)> setUp;
        QVector<qint64> order;   // the keys in the cursor's order afterwards
    };
    int beforePosts = 0;
    const QVector<Case> cases = {
        {"a cursor in key order", [](Table &) {}, {1, 2, 3, 4}},
        {"a cursor ordered by the field", [](Table &t) { t.SetIndexFieldNames(QStringLiteral("Flag")); }, {1, 2, 4, 3}},
        {"a filtered cursor",
         [](Table &t) {
             t.SetFilter(QStringLiteral("Status=0"));
             t.SetFiltered(true);
         },
         {1, 2, 3, 4}},
        {"a cursor with a BeforePost handler", [&](Table &t) { t.BeforePost = [&](Table &) { ++beforePosts; }; }, {1, 2, 3, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        db.ExecSql(QStringLiteral("DELETE FROM Msg"));
        db.ExecSql(QStringLiteral("DELETE FROM sqlite_sequence WHERE name = 'Msg'"));
        Table t(&db, QStringLiteral("Msg"));
        c.setUp(t);
        t.Open();
        for (int flag : {1, 2, 100}) {
            t.Append();
            t.FieldByName(QStringLiteral("Flag")).SetAsInteger(flag);
            t.FieldByName(QStringLiteral("Status")).SetAsInteger(0);
            t.Post();
        }
        int afterPosts = 0;
        t.AfterPost = [&](Table &) { ++afterPosts; };
        beforePosts = 0;
        db.StartTransaction();
        AddMsg(t, QStringLiteral("names itself"), 0);
        t.WriteKeyInto(QStringLiteral("Flag"));
        EXPECT_EQ(t.CurrentKey(), 4);
        EXPECT_EQ(t.FieldByName(QStringLiteral("Flag")).AsInteger(), 4);
        EXPECT_EQ(afterPosts, 2);
        EXPECT_EQ(beforePosts, c.what == std::string("a cursor with a BeforePost handler") ? 2 : 0);
        // Edited again in the same transaction, it keeps the number.
        t.Edit();
        EXPECT_EQ(t.FieldByName(QStringLiteral("Flag")).AsInteger(), 4);
        t.FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("still itself"));
        t.Post();
        EXPECT_EQ(t.FieldByName(QStringLiteral("Flag")).AsInteger(), 4);
        db.Commit();
        EXPECT_EQ(KeysInOrder(t), c.order);
        EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT Flag FROM Msg WHERE \"Index\" = 4")).toInt(), 4);
    }
}

TEST_F(TableTest, WriteKeyIntoNeedsAStoredCurrentRecord)
{
    EXPECT_EQ(DbErrorCodeOf([&] { msg->WriteKeyInto(QStringLiteral("Flag")); }), DbErrorState);
    AddMsg(*msg, QStringLiteral("one"));
    EXPECT_EQ(DbErrorCodeOf([&] { msg->WriteKeyInto(QStringLiteral("Nosuch")); }), DbErrorField);
    msg->Edit();
    EXPECT_EQ(DbErrorCodeOf([&] { msg->WriteKeyInto(QStringLiteral("Flag")); }), DbErrorState);
    msg->Cancel();
    db.ExecSql(QStringLiteral("DELETE FROM Msg"));
    EXPECT_EQ(DbErrorCodeOf([&] { msg->WriteKeyInto(QStringLiteral("Flag")); }), DbErrorState);
}

// ---- refresh and other writers ----

TEST_F(TableTest, RefreshSeesOtherWritersAndKeepsTheRecord)
{
    AddMsg(*msg, "a");
    const qint64 b = AddMsg(*msg, "b");
    db.ExecSql(QStringLiteral("INSERT INTO \"Msg\" (\"Subject\") VALUES (?)"), {QStringLiteral("from sql")});
    EXPECT_EQ(msg->RecordCount(), 2);
    msg->Refresh();
    EXPECT_EQ(msg->RecordCount(), 3);
    EXPECT_EQ(msg->CurrentKey(), b);

    // Values changed by a statement are read anew.
    db.ExecSql(QStringLiteral("UPDATE \"Msg\" SET \"Subject\" = ? WHERE \"Index\" = ?"), {QStringLiteral("b2"), b});
    EXPECT_EQ(msg->FieldByName("Subject").AsString(), QStringLiteral("b2"));

    // The current record deleted elsewhere: Refresh moves to the record at its place.
    Table other(&db, QStringLiteral("Msg"));
    other.Open();
    ASSERT_TRUE(other.GotoKey(b));
    other.Delete();
    msg->Refresh();
    EXPECT_EQ(msg->CurrentKey(), 3);
    EXPECT_EQ(msg->RecordCount(), 2);
}

TEST_F(TableTest, ReadsAnyRecordWithoutMovingForViews)
{
    db.StartTransaction();
    for (int i = 0; i < 300; ++i)
        AddMsg(*msg, QStringLiteral("s%1").arg(i));
    db.Commit();
    msg->First();
    const int subject = msg->Def().fieldIndex("Subject");
    EXPECT_EQ(msg->ValueAt(300, subject).toString(), QStringLiteral("s299"));
    EXPECT_EQ(msg->ValueAt(150, subject).toString(), QStringLiteral("s149"));
    EXPECT_FALSE(msg->ValueAt(301, subject).isValid());
    EXPECT_EQ(msg->RecNoOfKey(msg->KeyAt(42)), 42);
    EXPECT_EQ(msg->RecNo(), 1);
}

TEST_F(TableTest, OpeningNeedsAnOpenDatabaseAndAKnownTable)
{
    Database closed;
    Table t(&closed, MsgDef());
    EXPECT_EQ(DbErrorCodeOf([&] { t.Open(); }), DbErrorNotOpen);
    EXPECT_EQ(DbErrorCodeOf([&] { Table(&db, QStringLiteral("Nosuch")); }), DbErrorNoTable);
    TableDef missing = PeopleDef();
    missing.name = QStringLiteral("NotCreated");
    Table n(&db, missing);
    EXPECT_EQ(DbErrorCodeOf([&] { n.Open(); }), DbErrorNoTable);
    EXPECT_FALSE(n.Active());

    // Closing the database closes its cursors.
    db.Close();
    EXPECT_FALSE(msg->Active());
}

} // namespace
