#include "DbTestUtil.h"
#include "platform/TableRowWriter.h"

using namespace dbtest;

namespace {

class TableRowWriterTest : public DbFixture {
protected:
    // Every column of the record as SQLite holds it, with its type.
    QStringList Stored(qint64 key)
    {
        const SqlResult r = db.Select(QStringLiteral("SELECT * FROM Msg WHERE \"Index\" = ?"), {key});
        QStringList values;
        for (const QVariant &v : r.rows.value(0))
            values << (v.isNull() ? QStringLiteral("NULL")
                                  : QString::fromLatin1(v.typeName()) + QLatin1Char(':') + v.toString());
        values.removeFirst();   // the Index
        return values;
    }
};

// A record written by the writer is stored as the same values written
// through a cursor's fields: text cut to the field's size, numbers clamped,
// a date without its time, a Boolean given as text, the fields not written
// NULL; an update writes only the fields it sets.
TEST_F(TableRowWriterTest, StoresWhatACursorStores)
{
    const QVector<QPair<QString, QVariant>> values = {
        {QStringLiteral("Subject"), QString(40, QLatin1Char('s'))},
        {QStringLiteral("SenderEmail"), QString()},
        {QStringLiteral("Status"), qint64(99999)},
        {QStringLiteral("Flag"), 2.5},
        {QStringLiteral("Urgent"), QStringLiteral("True")},
        {QStringLiteral("Due"), 45000.75},
        {QStringLiteral("Date"), 45000.75},
        {QStringLiteral("Body"), QStringLiteral("line\r\nline")},
    };
    Table cursor(&db, QStringLiteral("Msg"));
    cursor.Open();
    cursor.Append();
    for (const auto &v : values)
        cursor.FieldByName(v.first).SetValue(v.second);
    cursor.Post();
    const qint64 byCursor = cursor.CurrentKey();

    TableRowWriter writer(db, QStringLiteral("Msg"));
    TableRowWriter::Row row = writer.NewRow();
    for (const auto &v : values)
        row.Set(writer.FieldIndex(v.first), v.second);
    const qint64 byWriter = writer.Insert(row);
    EXPECT_EQ(byWriter, byCursor + 1);
    EXPECT_EQ(Stored(byWriter), Stored(byCursor));

    TableRowWriter::Row change = writer.NewRow();
    change.Set(writer.FieldIndex(QStringLiteral("Status")), qint64(-2));
    writer.Update(byWriter, change);
    cursor.Edit();
    cursor.FieldByName(QStringLiteral("Status")).SetValue(qint64(-2));
    cursor.Post();
    EXPECT_EQ(Stored(byWriter), Stored(byCursor));

    // The cursor sees the writer's record once it reads anew.
    cursor.Refresh();
    EXPECT_TRUE(cursor.GotoKey(byWriter));
    EXPECT_EQ(cursor.FieldByName(QStringLiteral("Status")).AsInteger(), -2);
}

TEST_F(TableRowWriterTest, RefusesWhatItCannotWrite)
{
    EXPECT_EQ(DbErrorCodeOf([&] { TableRowWriter missing(db, QStringLiteral("Nosuch")); }), DbErrorNoTable);
    TableRowWriter writer(db, QStringLiteral("Msg"));
    EXPECT_EQ(DbErrorCodeOf([&] { writer.FieldIndex(QStringLiteral("Nosuch")); }), DbErrorField);
    TableRowWriter::Row row = writer.NewRow();
    EXPECT_THROW(row.Set(writer.FieldIndex(QStringLiteral("Status")), QStringLiteral("many")), EConvertError);
    row.Set(writer.FieldIndex(QStringLiteral("Status")), qint64(1));
    // A record that is not there is an error, not an update of nothing.
    EXPECT_EQ(DbErrorCodeOf([&] { writer.Update(4711, row); }), DbErrorState);
}

} // namespace
