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
    EXPECT_EQ(select.Column(3), QVariant(qint64(1)));
    ASSERT_TRUE(select.Step());
    EXPECT_TRUE(select.ColumnIsNull(0));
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
    EXPECT_FALSE(SqlStatement::TryPrepare(raw, QStringLiteral("SELECT FROM WHERE")).IsValid());
    SqlStatement tried = SqlStatement::TryPrepare(raw, QStringLiteral("SELECT count(*) FROM \"Msg\""));
    ASSERT_TRUE(tried.IsValid());
    ASSERT_EQ(tried.TryStep(), SQLITE_ROW);
    EXPECT_EQ(tried.ColumnInt64(0), 2);
    EXPECT_THROW(SqlStatement(raw, QStringLiteral("SELECT FROM WHERE"), QStringLiteral("raw")), EDatabaseError);
}


TEST_F(SqlStatementTest, BoundTextAndBytesOutliveTheValuesTheyCameFrom)
{
    // The statement keeps what it binds: the caller's values are gone (and
    // their memory used again) before the step, a parameter is bound twice,
    // and the statement moves to another owner before it runs.
    SqlStatement moved(db, QStringLiteral("SELECT 1"), QStringLiteral("placeholder"));
    {
        SqlStatement insert(db, QStringLiteral("INSERT INTO \"Msg\" (\"Subject\", \"Data\", \"Status\") VALUES (?, ?, 1)"),
                            QStringLiteral("insert"));
        {
            const QString first = QStringLiteral("first %1").arg(QString(300, QLatin1Char('a')));
            insert.Bind(1, first);
            insert.Bind(1, QVariant(QStringLiteral("second \u00e9 %1").arg(QString(300, QLatin1Char('b')))));
            insert.Bind(2, QVariant(QByteArray(500, 'd')));
        }
        QList<QByteArray> filler;
        for (int size = 280; size < 560; ++size)
            filler << QByteArray(size, 'x');
        moved = std::move(insert);
    }
    EXPECT_FALSE(moved.Step());
    // Bound again before a Reset: refused, and nothing of it is stored.
    EXPECT_THROW(moved.BindText(1, QString(2000, QLatin1Char('z'))), EDatabaseError);
    // Empty text stays text and an empty blob stays a blob, after a Reset.
    moved.Reset();
    moved.BindText(1, QString());
    moved.Bind(2, QVariant(QByteArray("")));
    EXPECT_FALSE(moved.Step());

    SqlStatement select(db, QStringLiteral("SELECT \"Subject\", \"Data\", typeof(\"Subject\"), typeof(\"Data\") FROM \"Msg\" ORDER BY \"Index\""),
                        QStringLiteral("select"));
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnText(0), QStringLiteral("second \u00e9 %1").arg(QString(300, QLatin1Char('b'))));
    EXPECT_EQ(select.ColumnBytes(1), QByteArray(500, 'd'));
    ASSERT_TRUE(select.Step());
    EXPECT_EQ(select.ColumnText(2), QStringLiteral("text"));
    EXPECT_EQ(select.ColumnText(3), QStringLiteral("blob"));
    EXPECT_FALSE(select.Step());
}


TEST_F(SqlStatementTest, TextIsStoredAsItsUtf8WhateverWasBoundBefore)
{
    // One statement used again and again: each text is stored as toUtf8 has
    // it (a lone half of a surrogate pair as '?'), longer or shorter than the
    // one before, large or empty.
    const QStringList texts{
        QStringLiteral("a longer text than the next one"),
        QStringLiteral("short"),
        QStringLiteral("caf\u00e9 \u20ac ") + QString::fromUcs4(U"\U0001F600"),
        QStringLiteral("half ") + QChar(0xD83D) + QStringLiteral(" pair"),
        QStringLiteral("ends with half ") + QChar(0xDE00),
        QStringLiteral("ends with the first half ") + QChar(0xD83D),
        QString(100000, QChar(0x00e9)),
        QString(),
        QStringLiteral("after the large one"),
    };
    SqlStatement insert(db, QStringLiteral("INSERT INTO \"Msg\" (\"Subject\") VALUES (?)"), QStringLiteral("insert"), true);
    for (const QString &text : texts) {
        insert.Reset();
        insert.Bind(1, QVariant(text));
        EXPECT_FALSE(insert.Step());
    }
    SqlStatement select(db, QStringLiteral("SELECT CAST(\"Subject\" AS BLOB), typeof(\"Subject\") FROM \"Msg\" ORDER BY \"Index\""),
                        QStringLiteral("select"));
    for (const QString &text : texts) {
        ASSERT_TRUE(select.Step());
        EXPECT_EQ(select.ColumnBytes(0), text.toUtf8()) << text.left(40).toStdString();
        EXPECT_EQ(select.ColumnText(1), QStringLiteral("text"));
    }
    EXPECT_FALSE(select.Step());
}

} // namespace
