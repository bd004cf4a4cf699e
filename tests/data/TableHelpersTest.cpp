// The table helpers: the bulk update by lists of Index values (batches, one
// transaction), the parsing of index lists, memo fields as lists of lines,
// and fields found once per table.
#include "TestUtil.h"
#include "data/TableHelpers.h"
#include "data/DatabaseTables.h"
#include "platform/Database.h"
#include "platform/Errors.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Every test starts from a fresh database in a directory of its own, holding Records rows whose
// Path is 'Old'. The tests name rows by number (1, 1100, Records), so they count on Index running
// from 1 to 1203 in the order of the inserts below.
class IndexBatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        db.Open(dir.path());
        db.CreateOrRestructure(*FindTableDef(TableNames::QuickText));
        // SQLite commits every statement on its own when no transaction is open, so one
        // transaction around the loop spares 1203 separate commits.
        db.StartTransaction();
        for (int i = 1; i <= Records; ++i)
            db.ExecSql(QStringLiteral("INSERT INTO QuickText (Name, Path) VALUES (?, 'Old')"),
                       {QStringLiteral("item %1").arg(i)});
        db.Commit();
    }

    int CountPath(const QString &path)
    {
        return db.SelectValue(QStringLiteral("SELECT COUNT(*) FROM QuickText WHERE Path = ?"), {path}).toInt();
    }

    // Chosen to need more than two batches of 500: the full list splits into 500, 500 and 203,
    // which leaves the last batch partly filled.
    static constexpr int Records = 1203;
    // Members are destroyed in reverse order, so db goes first and the directory is removed only
    // after it. Swapping the two would delete the files under an open database.
    QTemporaryDir dir;
    Database db;
};

TEST_F(IndexBatchTest, AListLongerThanOneBatchIsUpdatedWhole)
{
    // Every record but the first and the last: three statements of at most 500.
    QVector<qint64> indexes;
    // Runs from 2 to 1202, which makes 1201 values. Rows 1 and 1203 stay out as witnesses that the
    // update touches nothing beyond the list.
    for (int i = 2; i < Records; ++i)
        indexes << i;
    EXPECT_EQ(UpdateWhereIndexIn(db, TableNames::QuickText, QStringLiteral("Path"), QStringLiteral("New"), indexes),
              Records - 2);
    EXPECT_EQ(CountPath(QStringLiteral("New")), Records - 2);
    // GROUP BY folds the two untouched rows into one group while both still hold 'Old'. A change
    // to either would add a second group.
    EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT Path FROM QuickText WHERE \"Index\" IN (1, ?) GROUP BY Path"),
                             {Records})
                  .toString(),
              QStringLiteral("Old"));
    EXPECT_FALSE(db.InTransaction());

    // Small batches, a list with repeats and an Index that names no record.
    EXPECT_EQ(UpdateWhereIndexIn(db, TableNames::QuickText, QStringLiteral("Path"), QStringLiteral("Small"),
                                 {1, 2, 3, 3, 4, 99999}, 2),
              4);
    // The table agrees with the returned count: rows 1, 2, 3 and 4 were changed. The repeated 3
    // counts once and 99999 matches no row.
    EXPECT_EQ(CountPath(QStringLiteral("Small")), 4);
}

TEST_F(IndexBatchTest, AFailedLaterBatchLeavesNothingApplied)
{
    // The third batch meets a record the database refuses to change.
    db.ExecSql(QStringLiteral("CREATE TRIGGER Refuse BEFORE UPDATE ON QuickText WHEN OLD.\"Index\" = 1100 "
                              "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    QVector<qint64> indexes;
    // With batches of 500, Index 1100 falls in the third (1001 to 1203), so a thousand rows have
    // already been updated when the trigger raises.
    for (int i = 1; i <= Records; ++i)
        indexes << i;
    EXPECT_THROW(UpdateWhereIndexIn(db, TableNames::QuickText, QStringLiteral("Path"), QStringLiteral("New"), indexes),
                 EDatabaseError);
    // RAISE(ABORT) undoes only the statement that hit the trigger. The two batches before it
    // return to 'Old' only because the whole transaction is rolled back.
    EXPECT_EQ(CountPath(QStringLiteral("New")), 0);
    EXPECT_EQ(CountPath(QStringLiteral("Old")), Records);
    EXPECT_FALSE(db.InTransaction());

    // The database is usable afterwards.
    EXPECT_EQ(UpdateWhereIndexIn(db, TableNames::QuickText, QStringLiteral("Path"), QStringLiteral("New"), {1, 2}), 2);
}

TEST(IndexListTest, ListsOfNumbersParseAndAnythingElseIsRefused)
{
    // Spaces around a number are ignored, and the order of the text is kept.
    EXPECT_EQ(ParseIndexList(QStringLiteral("12, 15,16")), (QVector<qint64>{12, 15, 16}));
    // Empty items are passed over, so stray commas do no harm as long as one number remains.
    EXPECT_EQ(ParseIndexList(QStringLiteral(",7,, 8 ,")), (QVector<qint64>{7, 8}));
    // A list without a single number is an error too, not an empty result. One bad item refuses
    // the whole list: "2,x" throws instead of giving 2.
    for (const char *bad : {"", " , ", "2,x", "1) OR (1=1", "1;DELETE FROM Inbox", "3.5"})
        EXPECT_THROW(ParseIndexList(QLatin1String(bad)), EError) << bad;
}

TEST(TableHelpersTest, MemoFieldsAsListsAndDelimitedText)
{
    QTemporaryDir dir;
    Database db;
    db.Open(dir.path());
    TableDef def;
    def.name = QStringLiteral("T");
    def.fields = {{QStringLiteral("Index"), FieldType::AutoInc, 0, QString()}, {QStringLiteral("M"), FieldType::Memo, 0, QString()}};
    db.CreateOrRestructure(def);
    Table t(&db, QStringLiteral("T"));
    t.Open();
    t.Append();
    // The field is fetched once and then written repeatedly while the same appended record is
    // being edited. Nothing is posted until the end of the memo checks.
    Field m = t.FieldByName(QStringLiteral("M"));

    // Lines are stored with CR LF between them. Only the complete separator splits, so with ", "
    // the text "a, b,c" gives "a" and "b,c". Letter case in the separator does not matter (" or "
    // splits like " OR "), blanks around a part are kept, and two separators in a row leave an
    // empty line.
    const struct {
        const char *separator;
        const char *text;
        const char *stored;
    } cases[] = {
        {", ", "a, b,c", "a\r\nb,c"},
        {" OR ", "x or y OR z", "x\r\ny\r\nz"},
        {";", "no separator here", "no separator here"},
        {";", " a ;; b ", " a \r\n\r\n b "},
    };
    for (const auto &c : cases) {
        SetMemoFromDelimitedText(m, QLatin1String(c.separator), QLatin1String(c.text));
        EXPECT_EQ(m.AsString(), QLatin1String(c.stored)) << c.text;
    }
    // Reads what the last case left in the memo, so that case must stay last: its three lines " a
    // ", "" and " b " are joined again with "|".
    EXPECT_EQ(GetMemoAsDelimitedText(m, QStringLiteral("|")), QStringLiteral(" a || b "));

    const QStringList lines{QStringLiteral("one"), QStringLiteral("two")};
    AssignMemoFromStrings(m, &lines);
    EXPECT_EQ(m.AsString(), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(GetMemoLines(m), lines);
    // A null list clears the field to NULL, which the delimited form then reads as empty text.
    AssignMemoFromStrings(m, nullptr);
    EXPECT_TRUE(m.IsNull());
    EXPECT_EQ(GetMemoAsDelimitedText(m, QStringLiteral(",")), QString());
    t.Post();

    // The first record was posted with a NULL memo, so this second one is the only record that
    // text can match.
    t.Append();
    t.FieldByName(QStringLiteral("M")).SetAsString(QStringLiteral("Mixed"));
    t.Post();
    t.First();
    // The last argument asks for a match that ignores letter case. With false, "mixed" no longer
    // finds "Mixed".
    EXPECT_TRUE(LocateFieldString(t, QStringLiteral("M"), QStringLiteral("mixed"), true));
    EXPECT_FALSE(LocateFieldString(t, QStringLiteral("M"), QStringLiteral("mixed"), false));
    EXPECT_TRUE(LocateFieldInteger(t, QStringLiteral("Index"), 1));
    // A field name the table does not have gives a plain false, not an exception.
    EXPECT_FALSE(LocateFieldInteger(t, QStringLiteral("NoSuchField"), 1));
}

} // namespace

namespace {

// The kind of struct FieldsOf works with: it is constructed from a Table and looks its fields up
// by name at that moment, so later uses need no lookup.
struct NameField {
    explicit NameField(Table &t) : Name(t.FieldByName(QStringLiteral("Name"))) {}
    Field Name;
};

// Index takes position 0 and the extra fields follow, so Name lands at fieldsBeforeName + 1: 2
// gives 3, 0 gives 1. A different number per table makes the position tell which table a field
// came from.
TableDef DefWithName(const QString &tableName, int fieldsBeforeName)
{
    TableDef def;
    def.name = tableName;
    def.fields << FieldDef{QStringLiteral("Index"), FieldType::AutoInc, 0, QString()};
    for (int i = 0; i < fieldsBeforeName; ++i)
        def.fields << FieldDef{QStringLiteral("Extra%1").arg(i), FieldType::Integer, 0, QString()};
    def.fields << FieldDef{QStringLiteral("Name"), FieldType::String, 40, QString()};
    return def;
}

} // namespace

TEST(TableHelpersTest, FieldsFoundOnceBelongToTheirOwnTable)
{
    // Two tables at once, then a table made where a destroyed one stood:
    // each is given its own fields, never those of the table before it.
    std::optional<Table> first(std::in_place, nullptr, DefWithName(QStringLiteral("One"), 2));
    Table second(nullptr, DefWithName(QStringLiteral("Two"), 0));
    EXPECT_EQ(FieldsOf<NameField>(*first).Name.Index(), 3);
    EXPECT_EQ(FieldsOf<NameField>(second).Name.Index(), 1);
    // Equal addresses show that the second call returns the stored struct and does not build
    // another.
    EXPECT_EQ(&FieldsOf<NameField>(*first), &FieldsOf<NameField>(*first));

    // Only the address is kept for the comparison below. The pointer is not followed once the
    // table is destroyed.
    Table *const place = &*first;
    first.reset();
    // An optional holds its value inside itself, so emplace builds the new table at the address of
    // the old one. Fields remembered by address alone would still answer 3 here, where 2 is right.
    first.emplace(nullptr, DefWithName(QStringLiteral("Three"), 1));
    ASSERT_EQ(&*first, place);
    const Field name = FieldsOf<NameField>(*first).Name;
    EXPECT_EQ(name.Index(), 2);
    EXPECT_EQ(name.FieldName(), QStringLiteral("Name"));
    // Replacing the first table leaves the fields found for the second one as they were.
    EXPECT_EQ(FieldsOf<NameField>(second).Name.Index(), 1);
}
