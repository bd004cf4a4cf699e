/*
 * Runs prepared SQLite statements through their whole cycle: prepare in the constructor, bind,
 * step, read columns, reset and go round again. Step is true while it stands on a row and false
 * once the statement has finished, so an insert answers false at once. The failure test covers the
 * codes of the exceptions raised when preparing or stepping fails, and the Try calls, which report
 * failure by their result.
 */
#include "DbTestUtil.h"
#include "platform/SqlStatement.h"

#include <sqlite3.h>

using namespace dbtest;

namespace {

using SqlStatementTest = DbFixture;

TEST_F(SqlStatementTest, BindsStepsReadsTypedColumnsAndIsReusedAfterReset)
{
    SqlStatement insert(db, QStringLiteral("INSERT INTO \"Msg\" (\"Subject\", \"Amount\", \"Data\", \"Status\") VALUES (?, ?, ?, ?)"),
                        QStringLiteral("insert"), true);
    const struct {
        QVariant subject, amount, data, status;
    } rows[] = {
        {QStringLiteral("caf\u00e9"), 1.5, QByteArray("\x00\x01", 2), true},
        {QVariant(), QVariant(), QVariant(), qint64(-7)},
    };
    for (const auto &r : rows) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so Reset
        // must come before Bind in each round.
        insert.Reset();
        insert.Bind({r.subject, r.amount, r.data, r.status});
        EXPECT_FALSE(insert.Step());
    }
    SqlStatement select(db, QStringLiteral("SELECT \"Subject\", \"Amount\", \"Data\", \"Status\" FROM \"Msg\" ORDER BY \"Index\""),
                        QStringLiteral("select"));
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnText(0), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(select.ColumnDouble(1), 1.5);
    EXPECT_EQ(select.ColumnBytes(2), QByteArray("\x00\x01", 2));
    // SQLite has no boolean type: the true bound above comes back as the integer 1.
    EXPECT_EQ(select.Column(3), QVariant(qint64(1)));
    ASSERT_TRUE(select.Step());
    EXPECT_TRUE(select.ColumnIsNull(0));
    // NULL reads as an invalid QVariant, which keeps it apart from 0 and from empty text.
    EXPECT_FALSE(select.Column(1).isValid());
    EXPECT_EQ(select.ColumnInt64(3), -7);
    EXPECT_FALSE(select.Step());
    // Again from the start.
    select.Reset();
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnText(0), QStringLiteral("caf\u00e9"));
}

TEST_F(SqlStatementTest, FailuresRaiseDatabaseErrorsWithTheirCodes)
{
    db.ExecSql(QStringLiteral("CREATE UNIQUE INDEX \"Msg_Unique\" ON \"Msg\" (\"Subject\")"));
    db.ExecSql(QStringLiteral("INSERT INTO \"Msg\" (\"Subject\") VALUES ('one')"));
    EXPECT_EQ(DbErrorCodeOf([&] { SqlStatement(db, QStringLiteral("SELECT nonsense FROM"), QStringLiteral("bad")); }),
              DbErrorGeneral);
    SqlStatement dup(db, QStringLiteral("INSERT INTO \"Msg\" (\"Subject\") VALUES (?)"), QStringLiteral("dup"));
    // Parameters are numbered from 1, while the column reads above count from 0.
    dup.Bind(1, QStringLiteral("one"));
    EXPECT_EQ(DbErrorCodeOf([&] { dup.Step(); }), DbErrorConstraint);
    // Usable again after the failure.
    dup.Reset();
    dup.Bind(1, QStringLiteral("two"));
    EXPECT_FALSE(dup.Step());

    Database closed;
    EXPECT_EQ(DbErrorCodeOf([&] { SqlStatement(closed, QStringLiteral("SELECT 1"), QStringLiteral("closed")); }), DbErrorNotOpen);

    // On a raw connection: raised from its own message, or not at all when only tried.
    sqlite3 *raw = db.NativeHandle();
    // An invalid statement is the only sign of the failure here. The throwing constructor gets the
    // same text further down.
    EXPECT_FALSE(SqlStatement::TryPrepare(raw, QStringLiteral("SELECT FROM WHERE")).IsValid());
    SqlStatement tried = SqlStatement::TryPrepare(raw, QStringLiteral("SELECT count(*) FROM \"Msg\""));
    ASSERT_TRUE(tried.IsValid());
    // TryStep hands back SQLite's own result code, so a row is SQLITE_ROW and not true.
    ASSERT_EQ(tried.TryStep(), SQLITE_ROW);
    // Two rows, 'one' and 'two': the refused duplicate added nothing.
    EXPECT_EQ(tried.ColumnInt64(0), 2);
    EXPECT_THROW(SqlStatement(raw, QStringLiteral("SELECT FROM WHERE"), QStringLiteral("raw")), EDatabaseError);
}

} // namespace
