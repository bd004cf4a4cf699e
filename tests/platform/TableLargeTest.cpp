// The cursor over sets larger than the window of keys it holds: every move,
// count, position and placement must agree with what SQLite's own ORDER BY
// gives for the whole set.
#include "DbTestUtil.h"
#include "platform/FilterParser.h"

#include <sqlite3.h>

using namespace dbtest;

namespace {

constexpr int Records = 2600;   // several times the cursor's window

class LargeTableTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        t = std::make_unique<Table>(&db, QStringLiteral("Msg"));
        t->Open();
        // Subjects with case twins, duplicates and NULLs; dates with NULLs
        // and ties; statuses 0/1.
        db.StartTransaction();
        for (int i = 0; i < Records; ++i) {
            t->Append();
            if (i % 17 != 0)
                t->FieldByName("Subject").SetAsString(QStringLiteral("%1subj%2").arg(i % 2 ? "S" : "s").arg(i % 300, 3, 10, QLatin1Char('0')));
            if (i % 23 != 0)
                t->FieldByName("Date").SetAsFloat(45000 + (i * 7919) % 1000 / 4.0);
            t->FieldByName("Status").SetAsInteger(i % 3 == 0 ? 1 : 0);
            t->Post();
        }
        db.Commit();
    }

    // The set's keys in the cursor's order, as SQLite orders the whole set.
    QVector<qint64> Expected(const QString &orderBy, const QString &where = QString())
    {
        const SqlResult r = db.Select(QStringLiteral("SELECT \"Index\" FROM \"Msg\"%1 ORDER BY %2")
                                          .arg(where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, orderBy));
        QVector<qint64> keys;
        for (int i = 0; i < r.rowCount(); ++i)
            keys << r.value(i, 0).toLongLong();
        return keys;
    }

    // Filters the table and reads its first 30 keys by position, as a grid's
    // first screen does.
    QVector<qint64> FilterAndReadFirstScreen(const QString &filter)
    {
        t->SetFilter(filter);
        t->SetFiltered(true);
        QVector<qint64> screen;
        for (int recNo = 1; recNo <= 30; ++recNo)
            screen << t->KeyAt(recNo);
        return screen;
    }

    QVector<qint64> Backwards()
    {
        QVector<qint64> keys;
        for (t->Last(); !t->Bof(); t->Prior())
            keys.prepend(t->CurrentKey());
        return keys;
    }

    std::unique_ptr<Table> t;
};

struct OrderCase {
    const char *name;       // index name, or "" for the primary order
    const char *fields;     // or fields for SetIndexFieldNames
    const char *orderBy;    // the same order in SQL
    const char *filter;
    const char *where;
};

const OrderCase Orders[] = {
    {"", nullptr, "\"Index\"", nullptr, nullptr},
    {"BySubject", nullptr, "Subject COLLATE NOCASE, \"Index\"", nullptr, nullptr},
    {"ByDateReversed", nullptr, "Date DESC, \"Index\"", nullptr, nullptr},
    {"", "Status;Date", "Status, Date, \"Index\"", nullptr, nullptr},
    // A grid's sort: each field's own direction, text without case.
    {"", "Status DESC;Subject NOCASE", "Status DESC, Subject COLLATE NOCASE, \"Index\"", nullptr, nullptr},
    {"", "Date ASC", "Date, \"Index\"", nullptr, nullptr},
    {"", "Subject DESC NOCASE;Date ASC", "Subject COLLATE NOCASE DESC, Date, \"Index\"", "Status=0", "Status = 0"},
    {"BySubject", nullptr, "Subject COLLATE NOCASE, \"Index\"", "Status=0", "Status = 0"},
    {"ByDateReversed", nullptr, "Date DESC, \"Index\"", "Status=1 or Date=null", "Status = 1 OR Date IS NULL"},
};

void ApplyOrder(Table &t, const OrderCase &c)
{
    if (c.fields)
        t.SetIndexFieldNames(QString::fromLatin1(c.fields));
    else
        t.SetIndexName(QString::fromLatin1(c.name));
    if (c.filter) {
        t.SetFilter(QString::fromLatin1(c.filter));
        t.SetFiltered(true);
    }
}

TEST_F(LargeTableTest, WalkingBothWaysCountingAndPositionsAgreeWithTheWholeOrder)
{
    for (const OrderCase &c : Orders) {
        SCOPED_TRACE(std::string(c.orderBy) + (c.filter ? std::string(" / ") + c.filter : std::string()));
        ApplyOrder(*t, c);
        const QVector<qint64> expected = Expected(QString::fromLatin1(c.orderBy), QString::fromLatin1(c.where));
        ASSERT_GT(expected.size(), 500);
        EXPECT_EQ(KeysInOrder(*t), expected);
        EXPECT_EQ(Backwards(), expected);
        EXPECT_EQ(t->RecordCount(), expected.size());

        // Positions: by key far from the cursor, by number, and both ways.
        for (int at : {0, 1, 700, int(expected.size()) / 2, int(expected.size()) - 2, int(expected.size()) - 1}) {
            t->First();
            ASSERT_TRUE(t->GotoKey(expected.at(at)));
            EXPECT_EQ(t->RecNo(), at + 1);
            EXPECT_EQ(t->RecNoOfKey(expected.at(at)), at + 1);
            EXPECT_EQ(t->KeyAt(at + 1), expected.at(at));
            t->Last();
            t->SetRecNo(at + 1);
            EXPECT_EQ(t->CurrentKey(), expected.at(at));
            t->Next();
            if (at + 1 < expected.size())
                EXPECT_EQ(t->CurrentKey(), expected.at(at + 1));
            else
                EXPECT_TRUE(t->Eof());
        }
        t->SetFiltered(false);
    }
}

// Records appended one after another, as an import writes them, leave the
// cursor with a window of bounded size (the walks of the other tests then
// check that nothing was lost by trimming it).
TEST_F(LargeTableTest, AppendingManyRecordsKeepsTheWindowBounded)
{
    EXPECT_LE(t->WindowSize(), 1024);
    EXPECT_EQ(t->RecordCount(), Records);
    t->SetIndexName(QStringLiteral("BySubject"));
    t->First();
    for (int i = 0; i < 1500; ++i)
        AddMsg(*t, QStringLiteral("more %1").arg(i % 97), 0, 45000 + i);
    EXPECT_LE(t->WindowSize(), 1024);
    EXPECT_EQ(KeysInOrder(*t), Expected(QStringLiteral("Subject COLLATE NOCASE, \"Index\"")));
}

TEST_F(LargeTableTest, PostedRecordsTakeTheirPlaceWhereverTheWindowStands)
{
    t->SetIndexName(QStringLiteral("BySubject"));
    const QString orderBy = QStringLiteral("Subject COLLATE NOCASE, \"Index\"");
    // New records land before, inside and after the window at the start,
    // with NULL, case twins and ties, and the cursor follows each one.
    const QVariant subjects[] = {QVariant(), QStringLiteral("a"), QStringLiteral("SSUBJ150"), QStringLiteral("ssubj150"),
                                 QStringLiteral("zzz"), QStringLiteral("ssubj000")};
    int count = t->RecordCount();
    for (const QVariant &s : subjects) {
        t->First();
        t->Append();
        t->FieldByName("Subject").SetValue(s);
        t->Post();
        ++count;
        const QVector<qint64> expected = Expected(orderBy);
        const qint64 key = t->CurrentKey();
        EXPECT_EQ(t->RecNo(), expected.indexOf(key) + 1) << s.toString().toStdString();
        EXPECT_EQ(t->RecordCount(), count);
        t->Next();
        const int next = int(expected.indexOf(key)) + 1;
        if (next < expected.size()) {
            EXPECT_EQ(t->CurrentKey(), expected.at(next));
        }
    }

    // The same in a descending order, the window standing at the end.
    t->SetIndexName(QStringLiteral("ByDateReversed"));
    const QString byDate = QStringLiteral("Date DESC, \"Index\"");
    for (double date : {45249.6, 44000.0, 45100.25, 45000.0}) {
        t->Last();
        AddMsg(*t, QStringLiteral("dated"), 0, date);
        const QVector<qint64> expected = Expected(byDate);
        const int at = int(expected.indexOf(t->CurrentKey()));
        EXPECT_EQ(t->RecNo(), at + 1) << date;
        ASSERT_GT(at, 0) << date;
        t->Prior();
        EXPECT_EQ(t->CurrentKey(), expected.at(at - 1)) << date;
    }
    t->SetIndexName(QStringLiteral("BySubject"));

    // An edit that moves a record from the end to the start.
    t->Last();
    const qint64 moved = t->CurrentKey();
    t->Edit();
    t->FieldByName("Subject").SetAsString(QStringLiteral("AAA first"));
    t->Post();
    EXPECT_EQ(t->CurrentKey(), moved);
    EXPECT_EQ(t->RecNo(), 1 + Expected(orderBy).indexOf(moved));
    EXPECT_EQ(KeysInOrder(*t), Expected(orderBy));
    EXPECT_EQ(Backwards(), Expected(orderBy));
}

TEST_F(LargeTableTest, LeavingTheFilterAndDeletingFarFromTheStartMoveToTheFollowingRecord)
{
    t->SetIndexName(QStringLiteral("ByDateReversed"));
    t->SetFilter(QStringLiteral("Status=0"));
    t->SetFiltered(true);
    const QString orderBy = QStringLiteral("Date DESC, \"Index\"");
    const QString where = QStringLiteral("Status = 0");
    QVector<qint64> expected = Expected(orderBy, where);

    // A record in the middle leaves the filter: the one after it follows.
    const int mid = int(expected.size()) / 2;
    ASSERT_TRUE(t->GotoKey(expected.at(mid)));
    t->Edit();
    t->FieldByName("Status").SetAsInteger(1);
    t->Post();
    EXPECT_EQ(t->CurrentKey(), expected.at(mid + 1));
    EXPECT_EQ(t->RecordCount(), expected.size() - 1);
    expected.removeAt(mid);

    // A new record that does not pass: the cursor stays in step with the set.
    t->First();
    AddMsg(*t, QStringLiteral("hidden"), 1, 45100);
    EXPECT_EQ(t->RecordCount(), expected.size());

    // Deleting the window's edge records one after another, far from the start.
    ASSERT_TRUE(t->GotoKey(expected.at(mid)));
    for (int i = 0; i < 150; ++i) {
        ASSERT_EQ(t->CurrentKey(), expected.at(mid)) << i;
        t->Delete();
        expected.removeAt(mid);
    }
    EXPECT_EQ(t->CurrentKey(), expected.at(mid));
    EXPECT_EQ(t->RecNo(), mid + 1);
    EXPECT_EQ(KeysInOrder(*t), expected);

    // Deleting at the end: the new last record, with Eof.
    t->Last();
    t->Delete();
    expected.removeLast();
    EXPECT_TRUE(t->Eof());
    EXPECT_EQ(t->CurrentKey(), expected.constLast());
}

TEST_F(LargeTableTest, RefreshKeepsTheRecordOrTakesTheOneAtItsPlace)
{
    t->SetIndexName(QStringLiteral("BySubject"));
    const QString orderBy = QStringLiteral("Subject COLLATE NOCASE, \"Index\"");
    QVector<qint64> expected = Expected(orderBy);
    const int at = 1500;
    ASSERT_TRUE(t->GotoKey(expected.at(at)));
    // Other writers: records added before it, and then it deleted.
    db.ExecSql(QStringLiteral("INSERT INTO \"Msg\" (\"Subject\") VALUES ('a'), ('b'), ('c')"));
    t->Refresh();
    EXPECT_EQ(t->CurrentKey(), expected.at(at));
    EXPECT_EQ(t->RecNo(), at + 4);
    db.ExecSql(QStringLiteral("DELETE FROM \"Msg\" WHERE \"Index\" = ?"), {expected.at(at)});
    t->Refresh();
    EXPECT_EQ(t->CurrentKey(), expected.at(at + 1));
    EXPECT_EQ(t->RecordCount(), expected.size() + 2);
}

TEST_F(LargeTableTest, LocateFindsRecordsBeyondTheWindow)
{
    t->SetIndexName(QStringLiteral("BySubject"));
    const QVector<qint64> expected = Expected(QStringLiteral("Subject COLLATE NOCASE, \"Index\""));
    ASSERT_TRUE(t->Locate(QStringLiteral("Subject"), QStringLiteral("SSUBJ299"), LocateOption::CaseInsensitive));
    const SqlResult first = db.Select(QStringLiteral("SELECT \"Index\" FROM \"Msg\" WHERE Subject = 'Ssubj299' COLLATE NOCASE "
                                                     "ORDER BY \"Index\" LIMIT 1"));
    EXPECT_EQ(t->CurrentKey(), first.value(0, 0).toLongLong());
    EXPECT_EQ(t->RecNo(), expected.indexOf(t->CurrentKey()) + 1);
    t->Prior();
    EXPECT_EQ(t->CurrentKey(), expected.at(expected.indexOf(first.value(0, 0).toLongLong()) - 1));
}

// A full-text search alone is counted in its index; the count follows the
// records' edits and deletes, and a search with another condition is counted
// over the records as before.
TEST_F(LargeTableTest, CountsOfFullTextSearchesAgreeWithTheRecordsTheyFind)
{
    t->SetIndexName(QStringLiteral("ByDateReversed"));
    const QString orderBy = QStringLiteral("Date DESC, \"Index\"");
    const struct {
        const char *filter;
        const char *where;
        bool fromIndex;
    } cases[] = {
        {"TEXTSEARCH('ssubj1*' in Subject)", "Subject LIKE 'ssubj1%'", true},
        {"(TEXTSEARCH('ssubj1*' in Subject))", "Subject LIKE 'ssubj1%'", true},
        {"TEXTSEARCH('ssubj1*' in Subject) AND Status=1", "Subject LIKE 'ssubj1%' AND Status = 1", false},
        {"TEXTSEARCH('ssubj1*' in Subject) OR TEXTSEARCH('ssubj2*' in Subject)",
         "Subject LIKE 'ssubj1%' OR Subject LIKE 'ssubj2%'", true},
        {"(TEXTSEARCH('ssubj1*' in Subject) OR TEXTSEARCH('ssubj2*' in Body)) AND Status=0",
         "Subject LIKE 'ssubj1%' AND Status = 0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(FilterParser::Parse(MsgDef(), QString::fromLatin1(c.filter)).countSql.isEmpty(), !c.fromIndex);
        t->SetFilter(QString::fromLatin1(c.filter));
        t->SetFiltered(true);
        const QVector<qint64> expected = Expected(orderBy, QString::fromLatin1(c.where));
        ASSERT_GT(expected.size(), 200);
        EXPECT_EQ(t->RecordCount(), expected.size());
        EXPECT_EQ(KeysInOrder(*t), expected);
        t->SetFiltered(false);
    }

    // Edits and deletes through the cursor and in SQL.
    t->SetFilter(QStringLiteral("TEXTSEARCH('ssubj1*' in Subject)"));
    t->SetFiltered(true);
    t->Last();
    t->Edit();
    t->FieldByName("Subject").SetAsString(QStringLiteral("elsewhere"));
    t->Post();
    t->First();
    t->Delete();
    db.ExecSql(QStringLiteral("DELETE FROM Msg WHERE Subject = 'Ssubj150'"));
    db.ExecSql(QStringLiteral("UPDATE Msg SET Subject = 'ssubj100' WHERE \"Index\" IN (3, 5)"));
    t->Refresh();
    const QVector<qint64> expected = Expected(orderBy, QStringLiteral("Subject LIKE 'ssubj1%'"));
    EXPECT_EQ(t->RecordCount(), expected.size());
    EXPECT_EQ(KeysInOrder(*t), expected);
}

// Records the statements that read keys in order from a table.
class KeyReads {
public:
    explicit KeyReads(sqlite3 *db) : m_db(db) { sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &KeyReads::Traced, this); }
    ~KeyReads() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    QStringList sql;

private:
    static int Traced(unsigned, void *self, void *statement, void *)
    {
        const QString text = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (text.startsWith(QLatin1String("SELECT \"Index\"")) && text.contains(QLatin1String(" ORDER BY ")))
            static_cast<KeyReads *>(self)->sql << text;
        return 0;
    }
    sqlite3 *m_db;
};

// SQLite's plan of a statement, one step a line.
QString PlanOf(sqlite3 *db, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray text = (QStringLiteral("EXPLAIN QUERY PLAN ") + sql).toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), -1, &st, nullptr) != SQLITE_OK)
        return QString::fromUtf8(sqlite3_errmsg(db));
    QString steps;
    while (sqlite3_step(st) == SQLITE_ROW)
        steps += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 3))) + QLatin1Char('\n');
    sqlite3_finalize(st);
    return steps;
}

// A full-text search in an order whose dates are not those of the records'
// keys: the first screen is read before anything is counted, it is the
// start of the whole result in order, and in an order with an index it is
// read along that index (no sort of every match) so that it costs no more
// with many matches than the records before its last one.
TEST_F(LargeTableTest, AFullTextSearchShowsTheStartOfItsResultBeforeItIsCounted)
{
    const QString search = QStringLiteral("TEXTSEARCH('ssubj1*' in Subject) OR TEXTSEARCH('ssubj1*' in Body)");
    const QString where = QStringLiteral("Subject LIKE 'ssubj1%'");
    const struct {
        const char *index;
        const char *fields;
        const char *orderBy;
        bool alongIndex;
    } orders[] = {
        {"ByDate", nullptr, "Date, \"Index\"", true},
        {"ByDateReversed", nullptr, "Date DESC, \"Index\"", true},
        {"BySubject", nullptr, "Subject COLLATE NOCASE, \"Index\"", true},
        {nullptr, "Status;Date", "Status, Date, \"Index\"", true},
        {nullptr, "Status DESC;Date", "Status DESC, Date, \"Index\"", false},
        {nullptr, "Flag", "Flag, \"Index\"", false},
        {"", nullptr, "\"Index\"", false},   // by key: the index's own order
    };
    for (const auto &o : orders) {
        SCOPED_TRACE(o.orderBy);
        t->SetFiltered(false);
        if (o.fields)
            t->SetIndexFieldNames(QString::fromLatin1(o.fields));
        else
            t->SetIndexName(QString::fromLatin1(o.index));
        const QVector<qint64> expected = Expected(QString::fromLatin1(o.orderBy), where);
        ASSERT_GT(expected.size(), 200);
        KeyReads reads(db.NativeHandle());
        EXPECT_EQ(FilterAndReadFirstScreen(search), expected.mid(0, 30));
        EXPECT_EQ(t->KnownRecordCount(), -1);
        EXPECT_GE(t->LeadingRecords(), 30);
        // In the primary order the index lists the first screen's keys
        // itself; in any other (these dates do not follow the keys) one
        // statement reads them.
        const bool byKey = o.index && !*o.index;
        ASSERT_EQ(reads.sql.size(), byKey ? 0 : 1);
        const QString steps = byKey ? QString() : PlanOf(db.NativeHandle(), reads.sql.first());
        if (o.alongIndex) {
            EXPECT_FALSE(steps.contains(QLatin1String("TEMP B-TREE"))) << qPrintable(steps);
        }
        // The rest follows in order, and the count agrees.
        EXPECT_EQ(t->RecordCount(), expected.size());
        EXPECT_EQ(KeysInOrder(*t), expected);
        t->SetRecNo(expected.size() - 5);
        EXPECT_EQ(t->CurrentKey(), expected.at(expected.size() - 6));
        EXPECT_EQ(t->RecNoOfKey(expected.at(expected.size() / 2)), expected.size() / 2 + 1);
    }
}

// Records added in the order of their dates, as History's are: a full-text
// search in date order (either way) reads its first screen from the index by
// key, without reading every match. Wherever a record sorts before the edge
// of what was read although its key lies beyond it (an early date written
// late, an empty date, a tie broken the other way), or the index lists a key
// whose record is gone, the cursor reads the whole result instead: each
// case gives the same records, in the same order, both ways.
TEST_F(LargeTableTest, AFullTextSearchInDateOrderReadsItsFirstScreenByKeyWhenTheDatesFollowTheKeys)
{
    const QString search = QStringLiteral("TEXTSEARCH('ssubj1*' in Subject) OR TEXTSEARCH('ssubj1*' in Body)");
    const QString where = QStringLiteral("Subject LIKE 'ssubj1%'");
    const struct {
        const char *dates;   // how the records' dates are set
        bool byKey;          // whether the first screens are read by key
    } cases[] = {
        {"UPDATE Msg SET Date = 45000 + \"Index\" / 8.0", true},
        // Ties of three: in the reversed order a tie at the edge of the
        // screen is broken against the keys.
        {"UPDATE Msg SET Date = 45000 + (\"Index\" / 3)", false},
        {"UPDATE Msg SET Date = 45000 + \"Index\" / 8.0; UPDATE Msg SET Date = 44000 WHERE \"Index\" = 2000", false},
        {"UPDATE Msg SET Date = 45000 + \"Index\" / 8.0; UPDATE Msg SET Date = NULL WHERE \"Index\" = 2000", false},
        {"UPDATE Msg SET Date = 45000 + \"Index\" / 8.0; "
         "INSERT INTO Msg_fts(rowid, Subject) VALUES (99999, 'ssubj1stale')",
         false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dates);
        t->SetFiltered(false);
        for (const QString &statement : QString::fromLatin1(c.dates).split(QStringLiteral("; ")))
            db.ExecSql(statement);
        // The primary order is the index's own: read by key whatever the dates.
        const struct {
            const char *index;
            const char *orderBy;
        } orders[] = {{"ByDate", "Date, \"Index\""}, {"ByDateReversed", "Date DESC, \"Index\""}, {"", "\"Index\""}};
        for (const auto &o : orders) {
            SCOPED_TRACE(o.orderBy);
            t->SetFiltered(false);
            t->SetIndexName(QString::fromLatin1(o.index));
            const QVector<qint64> expected = Expected(QString::fromLatin1(o.orderBy), where);
            ASSERT_GT(expected.size(), 200);
            KeyReads reads(db.NativeHandle());
            EXPECT_EQ(FilterAndReadFirstScreen(search), expected.mid(0, 30));
            if (c.byKey || !*o.index) {
                EXPECT_TRUE(reads.sql.isEmpty()) << qPrintable(reads.sql.join(QLatin1Char('\n')));
            }
            EXPECT_EQ(t->KnownRecordCount(), -1);
            // The last screen, the whole result both ways, and the count.
            t->Last();
            EXPECT_EQ(t->CurrentKey(), expected.constLast());
            EXPECT_EQ(Backwards(), expected);
            EXPECT_EQ(KeysInOrder(*t), expected);
            // (The count is the index's own: it holds a row per record.)
            if (!QByteArray(c.dates).contains("stale")) {
                EXPECT_EQ(t->RecordCount(), expected.size());
            }
        }
    }
}

// A filter change reads no keys until the cursor is used: whatever comes
// first after it acts on the new set as if the set had been read at once.
TEST_F(LargeTableTest, WhateverComesFirstAfterAFilterChangeActsOnTheNewSet)
{
    t->SetIndexName(QStringLiteral("ByDateReversed"));
    const QString orderBy = QStringLiteral("Date DESC, \"Index\"");
    const QVector<qint64> all = Expected(orderBy, QStringLiteral("Status = 0"));
    const int n = int(all.size());
    ASSERT_GT(n, 1000);
    const struct {
        const char *name;
        std::function<void(Table &)> step;
        std::function<void(Table &)> check;
    } cases[] = {
        {"Eof, Bof, IsEmpty", [](Table &) {},
         [&](Table &c) {
             EXPECT_FALSE(c.Eof());
             EXPECT_TRUE(c.Bof());
             EXPECT_FALSE(c.IsEmpty());
             EXPECT_EQ(c.CurrentKey(), all.first());
         }},
        {"RecordCount and RecNo", [](Table &) {},
         [&](Table &c) {
             EXPECT_EQ(c.RecordCount(), n);
             EXPECT_EQ(c.RecNo(), 1);
         }},
        {"field read", [](Table &) {},
         [&](Table &c) {
             EXPECT_EQ(c.FieldByName("Date").AsFloat(),
                       db.SelectValue(QStringLiteral("SELECT Date FROM Msg WHERE \"Index\" = ?"), {all.first()}).toDouble());
         }},
        {"Last", [](Table &c) { c.Last(); },
         [&](Table &c) {
             EXPECT_TRUE(c.Eof());
             EXPECT_EQ(c.CurrentKey(), all.last());
             EXPECT_EQ(c.RecNo(), n);
             EXPECT_EQ(Backwards(), all);
         }},
        {"Next", [](Table &c) { c.Next(); }, [&](Table &c) { EXPECT_EQ(c.CurrentKey(), all.at(1)); }},
        {"Prior", [](Table &c) { c.Prior(); },
         [&](Table &c) {
             EXPECT_TRUE(c.Bof());
             EXPECT_EQ(c.CurrentKey(), all.first());
         }},
        {"MoveBy", [](Table &c) { c.MoveBy(700); }, [&](Table &c) { EXPECT_EQ(c.CurrentKey(), all.at(700)); }},
        {"GotoKey", [&](Table &c) { EXPECT_TRUE(c.GotoKey(all.at(n / 2))); },
         [&](Table &c) { EXPECT_EQ(c.RecNo(), n / 2 + 1); }},
        {"KeyAt", [](Table &) {}, [&](Table &c) { EXPECT_EQ(c.KeyAt(n), all.last()); }},
        {"Refresh", [](Table &c) { c.Refresh(); }, [&](Table &c) { EXPECT_EQ(c.CurrentKey(), all.first()); }},
        {"Delete", [](Table &c) { c.Delete(); },
         [&](Table &c) {
             EXPECT_EQ(c.CurrentKey(), all.at(1));
             EXPECT_EQ(c.RecordCount(), n - 1);
         }},
        {"Append", [&](Table &c) { AddMsg(c, QStringLiteral("new"), 0, 44000); },
         [&](Table &c) {
             const QVector<qint64> now = Expected(orderBy, QStringLiteral("Status = 0"));
             EXPECT_EQ(c.RecNo(), now.indexOf(c.CurrentKey()) + 1);
             EXPECT_EQ(c.RecordCount(), n + 1);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        db.StartTransaction();
        t->SetFiltered(false);
        t->Last();
        t->SetFilter(QStringLiteral("Status=0"));
        t->SetFiltered(true);
        c.step(*t);
        c.check(*t);
        db.Rollback();
    }

    // A set that turns out empty, and a handler that reads the first record
    // at once.
    t->SetFilter(QStringLiteral("Status=7"));
    EXPECT_TRUE(t->Eof());
    EXPECT_TRUE(t->IsEmpty());
    t->Last();
    EXPECT_TRUE(t->Bof());
    EXPECT_EQ(t->CurrentKey(), -1);
    QList<qint64> scrolled;
    t->AfterScroll = [&](Table &c) { scrolled << c.CurrentKey(); };
    t->SetFilter(QStringLiteral("Status=0"));
    EXPECT_EQ(scrolled, QList<qint64>{all.first()});
}

// Counts the statements that read whole records by key.
class RecordReads {
public:
    explicit RecordReads(sqlite3 *db) : m_db(db) { sqlite3_trace_v2(m_db, SQLITE_TRACE_STMT, &RecordReads::Traced, this); }
    ~RecordReads() { sqlite3_trace_v2(m_db, 0, nullptr, nullptr); }
    int count = 0;

private:
    static int Traced(unsigned, void *self, void *statement, void *)
    {
        const QString text = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt *>(statement)));
        if (text.contains(QLatin1String("WHERE \"Index\" = ?")) || text.contains(QLatin1String("WHERE \"Index\" IN (")))
            ++static_cast<RecordReads *>(self)->count;
        return 0;
    }
    sqlite3 *m_db;
};

// A view reads a screen of records by position, one field after another:
// the records come in one statement (not one each), every value is that of
// its own record, at the start of the set, away from the cursor's window and
// where the window ends; a record just changed through the table shows its
// new value, and a change made beside the table is read anew.
TEST_F(LargeTableTest, AScreenOfRecordsByPositionIsReadInOneStatementWithEachRecordsValues)
{
    t->SetIndexName(QStringLiteral("ByDate"));
    const QString orderBy = QStringLiteral("Date, \"Index\"");
    const QVector<qint64> keys = Expected(orderBy);
    const int subject = t->FieldByName("Subject").Index();
    const int status = t->FieldByName("Status").Index();
    auto stored = [&](qint64 key, const char *field) {
        return db.Select(QStringLiteral("SELECT %1 FROM \"Msg\" WHERE \"Index\" = %2").arg(QLatin1String(field)).arg(key))
            .value(0, 0);
    };
    const struct {
        int first;        // record number of the screen's first row
        int maxStatements;
    } screens[] = {
        {1, 1},
        {1500, 1},
        {50, 2},   // across the end of the window read at first
        {Records - 20, 1},
    };
    for (const auto &s : screens) {
        SCOPED_TRACE(s.first);
        t->Refresh();
        RecordReads reads(db.NativeHandle());
        const int last = qMin(s.first + 29, Records);
        for (int recNo = s.first; recNo <= last; ++recNo) {
            const qint64 key = keys.at(recNo - 1);
            EXPECT_EQ(t->KeyAt(recNo), key);
            EXPECT_EQ(t->ValueAt(recNo, subject).toString(), stored(key, "Subject").toString()) << recNo;
            EXPECT_EQ(t->ValueAt(recNo, status).toInt(), stored(key, "Status").toInt()) << recNo;
        }
        EXPECT_LE(reads.count, s.maxStatements);
    }

    // A screen already read; one record changed through the table, one beside it.
    t->Refresh();
    for (int recNo = 1; recNo <= 30; ++recNo)
        t->ValueAt(recNo, subject);
    t->SetRecNo(5);
    t->Edit();
    t->FieldByName("Subject").SetAsString(QStringLiteral("posted"));
    t->Post();
    const qint64 posted = t->CurrentKey();
    const qint64 beside = keys.at(9);
    db.ExecSql(QStringLiteral("UPDATE \"Msg\" SET Subject = 'beside' WHERE \"Index\" = %1").arg(beside));
    for (int recNo = 1; recNo <= 30; ++recNo) {
        const qint64 key = t->KeyAt(recNo);
        const QString expected = key == posted ? QStringLiteral("posted")
                                 : key == beside ? QStringLiteral("beside")
                                                 : stored(key, "Subject").toString();
        EXPECT_EQ(t->ValueAt(recNo, subject).toString(), expected) << recNo;
    }
}

} // namespace
