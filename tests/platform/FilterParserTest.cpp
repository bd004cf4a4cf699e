#include "DbTestUtil.h"
#include "platform/FilterParser.h"

#include <algorithm>

using namespace dbtest;

namespace {

// Five records covering text, dates, NULLs, quotes and non-ASCII words.
class FilterTest : public DbFixture {
protected:
    void SetUp() override
    {
        DbFixture::SetUp();
        Table t(&db, QStringLiteral("Msg"));
        t.Open();
        add(t, "Big Red Dog", 0, EncodeDateTime(2023, 12, 1, 10, 0, 0), "a@x.com", true, "the quick brown fox", 2.5, 7);
        add(t, "small red car", 1, EncodeDateTime(2023, 11, 30, 23, 59, 59), "B@x.com", false, "an e-mail about cars", 1.0, -1);
        add(t, "O'Brien's note", 3, EncodeDateTime(2024, 3, 5, 14, 7, 9), QVariant(), QVariant(), QVariant(), QVariant(), QVariant());
        t.Append();   // record 4: every field NULL
        t.Post();
        add(t, "bigger RED things", 3, EncodeDateTime(2024, 3, 5, 14, 7, 10), "c@y.org", false, QStringLiteral("caf\u00e9 cr\u00e8me"), 0.5, 0);
    }

    void add(Table &t, const char *subject, int status, SerialDateTime date, QVariant sender, QVariant urgent, QVariant body,
             QVariant amount, QVariant flag)
    {
        t.Append();
        t.FieldByName("Subject").SetAsString(QString::fromUtf8(subject));
        t.FieldByName("Status").SetAsInteger(status);
        t.FieldByName("Date").SetAsDateTime(date);
        t.FieldByName("SenderEmail").SetValue(sender);
        t.FieldByName("Urgent").SetValue(urgent);
        t.FieldByName("Body").SetValue(body);
        t.FieldByName("Amount").SetValue(amount);
        t.FieldByName("Flag").SetValue(flag);
        t.Post();
    }

    // The keys a filter selects through a cursor.
    QVector<qint64> viaTable(const QString &filter, const QString &table = QStringLiteral("Msg"))
    {
        Table t(&db, table);
        t.SetFilter(filter);
        t.SetFiltered(true);
        t.Open();
        return KeysInOrder(t);
    }

    // The keys a filter selects as a WHERE condition, with or without the
    // FTS5 index (and with or without one MATCH for several fields).
    QVector<qint64> viaSql(const QString &filter, bool useFts5, bool oneMatch = false, const TableDef &def = MsgDef())
    {
        FilterParser::Options o;
        o.useFts5 = useFts5;
        o.oneMatchForFields = oneMatch;
        const FilterParser::Result r = FilterParser::Parse(def, filter, o);
        const SqlResult rows = db.Select(QStringLiteral("SELECT \"Index\" FROM %1 WHERE ").arg(Database::QuoteName(def.name)) + r.sql +
                                             QStringLiteral(" ORDER BY \"Index\""),
                                         r.params);
        QVector<qint64> keys;
        for (const QVariantList &row : rows.rows)
            keys << row.first().toLongLong();
        return keys;
    }
};

struct FilterCase {
    const char *filter;
    QVector<qint64> keys;
};

TEST_F(FilterTest, FilterTextsSelectTheExpectedRecords)
{
    const QVector<FilterCase> cases = {
        // NULL compares as the empty value of its field
        {"Status=0", {1, 4}},
        {"Status<>3", {1, 2, 4}},
        {"Status=3", {3, 5}},
        {"NOT (Status = 3)", {1, 2, 4}},
        {"Status > 0", {2, 3, 5}},
        {"Status IN (1, 3)", {2, 3, 5}},
        {"Status NOT IN (1,3)", {1, 4}},
        {"Flag = -1", {2}},
        {"Amount > 1.5", {1}},
        {"Amount <= 0", {3, 4}},
        // the Inbox view filters, as the program builds them
        {"(Status<>3) OR (Date<='2024-03-05 02:07:09 pm')", {1, 2, 3, 4}},
        {"(Status=0) or ((Status=3) AND (Date<='2024-03-05 02:07:09 pm'))", {1, 3, 4}},
        {"(Status=0) or ((Status=3) AND (Date<='2024-03-05 02:07:10 PM'))", {1, 3, 4, 5}},
        // month filters and dates
        {"(Date >= '2023-12-01') AND (Date < '2024-01-01')", {1}},
        {"Date < '2023-12-01'", {2, 4}},
        {"Date >= '2023-11-30 11:59:59 pm'", {1, 2, 3, 5}},
        {"Date = '2024-03-05 14:07:09'", {3}},
        // text comparisons ignore case; quotes are doubled inside strings
        {"Subject = 'big red dog'", {1}},
        {"UPPER(Subject) = 'BIG RED DOG'", {1}},
        {"Subject = 'O''Brien''s note'", {3}},
        {"Subject = 'x'' OR ''1''=''1'", {}},
        {"SenderEmail <> ''", {1, 2, 5}},
        {"SenderEmail = ''", {3, 4}},
        {"SenderEmail IS NULL", {3, 4}},
        {"SenderEmail IS NOT NULL", {1, 2, 5}},
        {"Subject LIKE 'big%'", {1, 5}},
        {"Subject NOT LIKE 'big%'", {2, 3, 4}},
        // quoted and bracketed names; Booleans
        {"\"Status\" = 1", {2}},
        {"[Status] = 1", {2}},
        {"Urgent", {1}},
        {"Urgent = TRUE", {1}},
        {"Urgent = FALSE", {2, 3, 4, 5}},
        {"NOT Urgent AND Status = 3", {3, 5}},
        // full-text search
        {"TEXTSEARCH(\"big* red*\" in Subject)", {1, 5}},
        {"TEXTSEARCH('big red' IN Subject)", {1}},
        {"TEXTSEARCH('RED* BIG*' in Subject) AND Status=3", {5}},
        {"TEXTSEARCH(\"big* red*\" in Subject) OR TEXTSEARCH(\"brown*\" in Body)", {1, 5}},
        {"", {1, 2, 3, 4, 5}},
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(viaTable(QString::fromUtf8(c.filter)), c.keys);
    }
}

// One search in several fields (the History search's form) asks the index
// once; a record matches when one field holds all the words, never when the
// words are spread over fields. Whether through the index or without it, with
// the index asked for the words in any of the fields and one field tested in
// the statement or not, the same records; counted from the index only when
// nothing else is joined to it.
TEST_F(FilterTest, ASearchInSeveralFieldsFindsWhatOneFieldHoldsWhole)
{
    const struct {
        const char *filter;
        QVector<qint64> keys;
        bool countedInIndex;
    } cases[] = {
        {"TEXTSEARCH('red* brown*' in Subject) OR TEXTSEARCH('red* brown*' in Body)", {}, true},
        {"TEXTSEARCH('red*' in Subject) OR TEXTSEARCH('red*' in Body)", {1, 2, 5}, true},
        {"TEXTSEARCH('big* red*' in Subject) OR TEXTSEARCH('big* red*' in Body)", {1, 5}, true},
        {"TEXTSEARCH('big red' in Subject) OR TEXTSEARCH('big red' in Body)", {1}, true},
        {"TEXTSEARCH('purple*' in Subject) OR TEXTSEARCH('purple*' in Body)", {}, true},
        {"TEXTSEARCH('quick fox' in Subject) OR TEXTSEARCH('quick fox' in Body)", {1}, true},
        {"TEXTSEARCH('quick the' in Subject) OR TEXTSEARCH('quick the' in Body)", {}, true},
        {"TEXTSEARCH('red* quick' in Subject) OR TEXTSEARCH('red* quick' in Body)", {}, true},
        {"(TEXTSEARCH('big*' in Subject) OR TEXTSEARCH('big*' in Body)) OR TEXTSEARCH('big*' in Subject)", {1, 5}, true},
        {"TEXTSEARCH('red*' in Subject) OR TEXTSEARCH('brown*' in Body) OR TEXTSEARCH('mail' in Body)", {1, 2, 5}, true},
        {"TEXTSEARCH('big*' in Subject) OR (TEXTSEARCH('cars' in Body) OR TEXTSEARCH('cafe' in Body))", {1, 2, 5}, true},
        {"(TEXTSEARCH('red*' in Subject) OR TEXTSEARCH('red*' in Body)) AND Status=3", {5}, false},
        {"TEXTSEARCH('red*' in Subject) OR Status=3", {1, 2, 3, 5}, false},
        {"TEXTSEARCH('the' in Subject) OR TEXTSEARCH('fox' in Body)", {1}, true},
        {"TEXTSEARCH('' in Subject) OR TEXTSEARCH('fox' in Body)", {1}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        const QString filter = QString::fromUtf8(c.filter);
        EXPECT_EQ(viaSql(filter, true), c.keys);
        EXPECT_EQ(viaSql(filter, true, true), c.keys);
        EXPECT_EQ(viaSql(filter, false), c.keys);
        EXPECT_EQ(viaTable(filter), c.keys);
        for (const bool oneMatch : {false, true}) {
            FilterParser::Options o;
            o.useFts5 = true;
            o.oneMatchForFields = oneMatch;
            const FilterParser::Result r = FilterParser::Parse(MsgDef(), filter, o);
            EXPECT_EQ(!r.countSql.isEmpty(), c.countedInIndex);
            EXPECT_EQ(!r.scanSql.isEmpty(), c.countedInIndex);
            if (c.countedInIndex) {
                EXPECT_EQ(r.sql.count(QStringLiteral("MATCH")), 1) << qPrintable(r.sql);
                const SqlResult counted = db.Select(r.countSql, r.params);
                EXPECT_EQ(counted.value(0, 0).toInt(), c.keys.size());
                const SqlResult scanned =
                    db.Select(QStringLiteral("SELECT \"Index\" FROM \"Msg\" WHERE %1 ORDER BY \"Date\"").arg(r.scanSql), r.params);
                QVector<qint64> keys;
                for (const QVariantList &row : scanned.rows)
                    keys << row.first().toLongLong();
                std::sort(keys.begin(), keys.end());
                EXPECT_EQ(keys, c.keys);
            }
            // Without the one MATCH for several fields the bound value is
            // the search alone, as callers that put it to the index take it.
            if (c.countedInIndex && !oneMatch) {
                const QString fts = Database::QuoteName(QStringLiteral("Msg_fts"));
                const SqlResult counted =
                    db.Select(QStringLiteral("SELECT count(*) FROM %1 WHERE %1 MATCH ?").arg(fts), {r.params.value(0)});
                EXPECT_EQ(counted.value(0, 0).toInt(), c.keys.size());
            }
        }
    }
}

// A search in some of the fields of the full-text index finds nothing in the
// others, also when the index is asked for the words in any of the searched
// fields at once.
TEST_F(FilterTest, ASearchInSomeIndexedFieldsLeavesTheOthersOut)
{
    TableDef notes = MsgDef();
    notes.name = QStringLiteral("Notes");
    notes.textIndex.fields = {QStringLiteral("SenderEmail"), QStringLiteral("Subject"), QStringLiteral("Body")};
    db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef(), notes});
    Table t(&db, QStringLiteral("Notes"));
    t.Open();
    const char *records[][3] = {
        {"red@x.com", "brown", ""},     // 1: red only in the field left out
        {"a@x.com", "red brown", ""},   // 2
        {"b@x.com", "brown", "red fox"},    // 3: the words in two fields
        {"red@y.com", "", "red brown"},   // 4
        {"red.brown@z.com", "red", "brown"},   // 5: the words whole only in the field left out
    };
    for (const auto &r : records) {
        t.Append();
        t.FieldByName("SenderEmail").SetAsString(QString::fromLatin1(r[0]));
        t.FieldByName("Subject").SetAsString(QString::fromLatin1(r[1]));
        t.FieldByName("Body").SetAsString(QString::fromLatin1(r[2]));
        t.Post();
    }
    const struct {
        const char *filter;
        QVector<qint64> keys;
        bool countedInIndex = true;
    } cases[] = {
        {"TEXTSEARCH('red* brown' in Subject) OR TEXTSEARCH('red* brown' in Body)", {2, 4}},
        {"TEXTSEARCH('red*' in Subject) OR TEXTSEARCH('red*' in Body)", {2, 3, 4, 5}},
        {"TEXTSEARCH('red' in SenderEmail) OR TEXTSEARCH('red' in Body)", {1, 3, 4, 5}},
        {"TEXTSEARCH('red brown' in SenderEmail) OR TEXTSEARCH('red brown' in Subject)", {2, 5}},
        {"TEXTSEARCH('x*' in Subject) OR TEXTSEARCH('x*' in Body)", {}},
        // the first and the last field, not the one between them
        {"TEXTSEARCH('red brown' in SenderEmail) OR TEXTSEARCH('red brown' in Body)", {4, 5}},
        {"TEXTSEARCH('brown' in Body) OR TEXTSEARCH('brown' in SenderEmail)", {4, 5}},
        // every field of the index: the words whole in any one of them
        {"TEXTSEARCH('red brown' in Body) OR TEXTSEARCH('red brown' in SenderEmail) OR "
         "TEXTSEARCH('red brown' in Subject)", {2, 4, 5}},
        {"TEXTSEARCH('fox brown' in Body) OR TEXTSEARCH('fox brown' in SenderEmail) OR "
         "TEXTSEARCH('fox brown' in Subject)", {}},
        // a field named twice is searched once
        {"TEXTSEARCH('red*' in Subject) OR TEXTSEARCH('red*' in subject)", {2, 5}},
        // the search turned round and joined to other conditions
        {"NOT (TEXTSEARCH('red* brown' in Subject) OR TEXTSEARCH('red* brown' in Body))", {1, 3, 5}, false},
        {"(TEXTSEARCH('red' in SenderEmail) OR TEXTSEARCH('red' in Body)) AND NOT "
         "(TEXTSEARCH('fox' in Subject) OR TEXTSEARCH('fox' in Body))", {1, 4, 5}, false},
        {"(TEXTSEARCH('fox' in Subject) OR TEXTSEARCH('fox' in Body)) OR SenderEmail = 'a@x.com'", {2, 3}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        const QString filter = QString::fromUtf8(c.filter);
        EXPECT_EQ(viaSql(filter, false, false, notes), c.keys);
        EXPECT_EQ(viaSql(filter, true, false, notes), c.keys);
        EXPECT_EQ(viaSql(filter, true, true, notes), c.keys);
        EXPECT_EQ(viaTable(filter, notes.name), c.keys);
        FilterParser::Options o;
        o.oneMatchForFields = true;
        const FilterParser::Result r = FilterParser::Parse(notes, filter, o);
        EXPECT_EQ(!r.countSql.isEmpty(), c.countedInIndex);
        if (c.countedInIndex) {
            EXPECT_EQ(db.Select(r.countSql, r.params).value(0, 0).toInt(), c.keys.size());
        }
    }
}

TEST_F(FilterTest, TextSearchFollowsTheWordRules)
{
    const QVector<FilterCase> cases = {
        {"TEXTSEARCH('the' in Body)", {}},              // a stop word is never indexed
        {"TEXTSEARCH('quick the' in Body)", {}},        // all words must match
        {"TEXTSEARCH('quick fox' in Body)", {1}},
        {"TEXTSEARCH('QUICK' in Body)", {1}},           // case does not matter
        {"TEXTSEARCH('qui' in Body)", {}},              // without * a word matches whole
        {"TEXTSEARCH('qui*' in Body)", {1}},
        {"TEXTSEARCH('the*' in Body)", {}},             // a prefix still never finds the stop word itself
        {"TEXTSEARCH('mail' in Body)", {2}},            // a hyphenated word is two words
        {"TEXTSEARCH('e-mail' in Body)", {2}},
        {"TEXTSEARCH('email' in Body)", {}},
        {"TEXTSEARCH('CAF\u00c9' in Body)", {5}},       // letters of the upper code page, any case
        {"TEXTSEARCH('cafe' in Body)", {}},
        {"TEXTSEARCH('cr\u00e8me' in Body)", {5}},
        {"TEXTSEARCH('' in Body)", {}},                 // no words: nothing
        {"TEXTSEARCH('N0_T&*T' in Body)", {}},
        {"TEXTSEARCH('big' in Body)", {}},              // only the named field is searched
    };
    for (const FilterCase &c : cases) {
        SCOPED_TRACE(c.filter);
        const QString f = QString::fromUtf8(c.filter);
        EXPECT_EQ(viaTable(f), c.keys);
        // The slow path without the index gives the same answers.
        EXPECT_EQ(viaSql(f, false), c.keys);
    }
}

TEST_F(FilterTest, TextSearchIndexFollowsEditsAndDeletes)
{
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    ASSERT_TRUE(t.GotoKey(1));
    t.Edit();
    t.FieldByName("Body").SetAsString(QStringLiteral("lazy dog"));
    t.Post();
    ASSERT_TRUE(t.GotoKey(2));
    t.Delete();
    EXPECT_EQ(viaTable("TEXTSEARCH('quick' in Body)"), QVector<qint64>{});
    EXPECT_EQ(viaTable("TEXTSEARCH('lazy' in Body)"), QVector<qint64>{1});
    EXPECT_EQ(viaTable("TEXTSEARCH('mail' in Body)"), QVector<qint64>{});
    EXPECT_TRUE(db.CheckIntegrity().isEmpty());
}

struct BadFilter {
    const char *filter;
    int code;
};

TEST_F(FilterTest, RefusesWhatItDoesNotUnderstand)
{
    const QVector<BadFilter> cases = {
        {"Status = 1; DROP TABLE Msg", DbErrorFilter},
        {"Status = 1 -- comment", DbErrorFilter},
        {"Status = 1 UNION SELECT 1", DbErrorFilter},
        {"Status = 1 /* x */", DbErrorFilter},
        {"Nosuch = 1", DbErrorField},
        {"\"Nosuch\" = 1", DbErrorField},
        {"[Status; DROP TABLE Msg] = 1", DbErrorField},
        {"Subject = \"x\"", DbErrorField},
        {"(Status = 1", DbErrorFilter},
        {"Status = 1)", DbErrorFilter},
        {"((Status = 1)", DbErrorFilter},
        {"Subject = 'abc", DbErrorFilter},
        {"Status = 'abc'", DbErrorFilter},
        {"Date >= '2023-13-45'", DbErrorFilter},
        {"Date >= '2023-12-01 13:00 pm'", DbErrorFilter},
        {"Date >= 'yesterday'", DbErrorFilter},
        {"1 = 1", DbErrorFilter},
        {"Status =", DbErrorFilter},
        {"Status == 1", DbErrorFilter},
        {"Status = 1 AND", DbErrorFilter},
        {"Status", DbErrorFilter},
        {"Status = 1e999", DbErrorFilter},
        {"Urgent = 'maybe'", DbErrorFilter},
        {"Data = 'x'", DbErrorFilter},
        {"TEXTSEARCH(Subject)", DbErrorFilter},
        {"TEXTSEARCH('x' in Status)", DbErrorFilter},
        {"TEXTSEARCH('x' in Nosuch)", DbErrorField},
        {"Status = NULL + 1", DbErrorFilter},
        {"Status > NULL", DbErrorFilter},
        {"Subject LIKE Subject", DbErrorFilter},
    };
    for (const BadFilter &c : cases) {
        SCOPED_TRACE(c.filter);
        const QString text = QString::fromUtf8(c.filter);
        QString message;
        EXPECT_EQ(DbErrorCodeOf([&] { FilterParser::Parse(MsgDef(), text); }, &message), c.code);
        EXPECT_TRUE(message.contains(text)) << message.toStdString();
    }
    // Nothing reached the database.
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    EXPECT_EQ(t.RecordCount(), 5);
}

// Nesting of every kind is bounded by the parser itself: a hostile text gets
// the parser's error, never a stack overflow or an SQL failure, while the
// nesting people write still works.
TEST_F(FilterTest, DeepNestingIsRefusedByTheParser)
{
    const auto repeat = [](const char *piece, int n) {
        QString out;
        for (int i = 0; i < n; ++i)
            out += QString::fromUtf8(piece);
        return out;
    };
    const QStringList hostile = {
        repeat("NOT ", 10000) + QStringLiteral("Status = 1"),
        repeat("NOT ", 200000) + QStringLiteral("Status = 1"),
        repeat("(", 10000) + QStringLiteral("Status = 1") + repeat(")", 10000),
        repeat("NOT (", 5000) + QStringLiteral("Status = 1") + repeat(")", 5000),
        repeat("UPPER(", 10000) + QStringLiteral("Subject") + repeat(")", 10000) + QStringLiteral(" = 'X'"),
        QStringLiteral("Subject = ") + repeat("LOWER(", 10000) + QStringLiteral("'x'") + repeat(")", 10000),
    };
    for (const QString &text : hostile) {
        SCOPED_TRACE(text.left(40).toStdString());
        QString message;
        EXPECT_EQ(DbErrorCodeOf([&] { FilterParser::Parse(MsgDef(), text); }, &message), DbErrorFilter);
        EXPECT_TRUE(message.contains(QStringLiteral("too deeply nested"))) << message.left(200).toStdString();
    }
    // What people and the program write stays well inside the bound, and
    // SQLite takes the SQL it becomes.
    EXPECT_EQ(viaTable(repeat("NOT ", 20) + QStringLiteral("Status = 1")), QVector<qint64>({2}));
    EXPECT_EQ(viaTable(repeat("NOT (", 15) + QStringLiteral("Status = 1") + repeat(")", 15)), QVector<qint64>({1, 3, 4, 5}));
    EXPECT_EQ(viaTable(repeat("(", 50) + QStringLiteral("Status = 1") + repeat(")", 50)), QVector<qint64>({2}));
    EXPECT_EQ(viaSql(repeat("UPPER(", 15) + QStringLiteral("Subject") + repeat(")", 15) + QStringLiteral(" = 'BIG RED DOG'"), false),
              QVector<qint64>({1}));
}

// Long runs of OR and AND are not nesting: a filter of a thousand terms
// reaches SQLite as flat lists it can parse.
TEST_F(FilterTest, LongRunsOfOrAndAndAreFlat)
{
    QStringList orTerms, andTerms;
    for (int i = 0; i < 1000; ++i) {
        orTerms << QStringLiteral("(Status = %1)").arg(i == 500 ? 1 : 100 + i);
        andTerms << QStringLiteral("Status <> %1").arg(100 + i);
    }
    EXPECT_EQ(viaTable(orTerms.join(QStringLiteral(" OR "))), QVector<qint64>({2}));
    EXPECT_EQ(viaTable(andTerms.join(QStringLiteral(" and ")) + QStringLiteral(" AND Status = 3")), QVector<qint64>({3, 5}));
    EXPECT_EQ(viaTable(QStringLiteral("Status = 0 OR ") + andTerms.join(QStringLiteral(" AND ")) + QStringLiteral(" AND Status = 1")),
              QVector<qint64>({1, 2, 4}));
}

TEST_F(FilterTest, RefusedFilterKeepsTheActiveOne)
{
    Table t(&db, QStringLiteral("Msg"));
    t.SetFilter(QStringLiteral("Status=3"));
    t.SetFiltered(true);
    t.Open();
    EXPECT_EQ(DbErrorCodeOf([&] { t.SetFilter(QStringLiteral("Status=3 OR")); }), DbErrorFilter);
    EXPECT_EQ(t.Filter(), QStringLiteral("Status=3"));
    EXPECT_EQ(KeysInOrder(t), (QVector<qint64>{3, 5}));
    t.SetFiltered(false);
    EXPECT_EQ(t.RecordCount(), 5);
}

TEST_F(FilterTest, SettingTheSameFilterAgainAppliesItAnew)
{
    Table t(&db, QStringLiteral("Msg"));
    t.SetFilter(QStringLiteral("Status=3"));
    t.SetFiltered(true);
    t.Open();
    t.Last();
    db.ExecSql(QStringLiteral("UPDATE \"Msg\" SET \"Status\" = 3 WHERE \"Index\" = 1"));
    t.SetFilter(QStringLiteral("Status=3"));
    EXPECT_EQ(t.RecNo(), 1);
    EXPECT_EQ(KeysInOrder(t), (QVector<qint64>{1, 3, 5}));
}

TEST_F(FilterTest, CaseSensitiveFilteringWhenAsked)
{
    Table t(&db, QStringLiteral("Msg"));
    t.SetFilterCaseInsensitive(false);
    t.SetFilter(QStringLiteral("Subject = 'big red dog'"));
    t.SetFiltered(true);
    t.Open();
    EXPECT_EQ(t.RecordCount(), 0);
    t.SetFilterCaseInsensitive(true);
    EXPECT_EQ(KeysInOrder(t), QVector<qint64>{1});
}

TEST_F(FilterTest, FilterToSqlServesStatements)
{
    QVariantList params;
    const QString where = db.FilterToSql(QStringLiteral("Msg"), QStringLiteral("Status=3"), params);
    params.prepend(9);
    EXPECT_EQ(db.ExecSql(QStringLiteral("UPDATE \"Msg\" SET \"Flag\" = ? WHERE ") + where, params), 2);
    EXPECT_EQ(viaTable("Flag = 9"), (QVector<qint64>{3, 5}));
    QVariantList none;
    EXPECT_EQ(DbErrorCodeOf([&] { db.FilterToSql(QStringLiteral("Nosuch"), QStringLiteral("Status=3"), none); }), DbErrorNoTable);
}

} // namespace
