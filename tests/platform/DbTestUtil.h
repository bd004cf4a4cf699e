#pragma once
#include "TestUtil.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Table.h"
#include "platform/TableSchema.h"
#include <QTemporaryDir>
#include <QVector>
#include <gtest/gtest.h>
#include <functional>

// Small table definitions and helpers shared by the database tests.
namespace dbtest {

inline QStringList StopWords()
{
    return {"A", "AN", "AND", "BE", "FOR", "HOW", "IN", "IS", "IT", "OF", "ON",
            "OR", "THAT", "THE", "THIS", "TO", "WAS", "WHAT", "WHEN", "WHICH", "WHY", "WILL"};
}

inline QString SpaceChars()
{
    QString s;
    for (int c = 1; c <= 31; ++c)
        s += QChar(c);
    s += QStringLiteral(" *+,-./:;<=>\\`");
    return s;
}

inline QString IncludeChars()
{
    QString s = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz");
    for (int c = 128; c <= 254; ++c)
        s += QChar(c);
    return s;
}

// A message-like table with every field type, the index options and a full-text index.
inline TableDef MsgDef()
{
    TableDef d;
    d.name = QStringLiteral("Msg");
    d.fields = {
        {QStringLiteral("Index"), FieldType::AutoInc, 0, {}},
        {QStringLiteral("Date"), FieldType::DateTime, 0, QStringLiteral("Received")},
        {QStringLiteral("SenderEmail"), FieldType::String, 20, {}},
        {QStringLiteral("Subject"), FieldType::String, 30, {}},
        {QStringLiteral("Body"), FieldType::Memo, 0, {}},
        {QStringLiteral("Status"), FieldType::Smallint, 0, {}},
        {QStringLiteral("Flag"), FieldType::Integer, 0, {}},
        {QStringLiteral("Urgent"), FieldType::Boolean, 0, {}},
        {QStringLiteral("Due"), FieldType::Date, 0, {}},
        {QStringLiteral("Amount"), FieldType::Float, 0, {}},
        {QStringLiteral("Data"), FieldType::Blob, 0, {}},
    };
    d.indexes = {
        {QStringLiteral("ByDate"), {QStringLiteral("Date")}, false, false, false},
        {QStringLiteral("ByDateReversed"), {QStringLiteral("Date")}, false, true, false},
        {QStringLiteral("BySubject"), {QStringLiteral("Subject")}, true, false, false},
        {QStringLiteral("BySender"), {QStringLiteral("SenderEmail")}, false, false, false},
        {QStringLiteral("ByStatusDate"), {QStringLiteral("Status"), QStringLiteral("Date")}, false, false, false},
    };
    d.textIndex.fields = {QStringLiteral("Subject"), QStringLiteral("Body")};
    d.textIndex.stopWords = StopWords();
    d.textIndex.spaceChars = SpaceChars();
    d.textIndex.includeChars = IncludeChars();
    return d;
}

// A contact-like table whose first record gets Index 10001.
inline TableDef PeopleDef()
{
    TableDef d;
    d.name = QStringLiteral("People");
    d.fields = {
        {QStringLiteral("Index"), FieldType::AutoInc, 0, {}},
        {QStringLiteral("Email"), FieldType::String, 80, {}},
        {QStringLiteral("FullName"), FieldType::String, 50, {}},
    };
    d.indexes = {{QStringLiteral("ByEmail"), {QStringLiteral("Email")}, true, false, false}};
    d.firstAutoInc = 10001;
    return d;
}

// A folder with an open database holding the given tables.
class DbFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + QLatin1Char('/');
        db.Open(folder);
        db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()});
    }

    // Appends a Msg record through a cursor; returns its Index.
    qint64 AddMsg(Table &t, const QString &subject, QVariant status = QVariant(), SerialDateTime date = 0)
    {
        t.Append();
        if (!subject.isNull())
            t.FieldByName(QStringLiteral("Subject")).SetAsString(subject);
        if (status.isValid())
            t.FieldByName(QStringLiteral("Status")).SetValue(status);
        if (date != 0)
            t.FieldByName(QStringLiteral("Date")).SetAsDateTime(date);
        t.Post();
        return t.CurrentKey();
    }

    QTemporaryDir dir;
    QString folder;
    Database db;
};

// The Index values of a cursor's records, in its order (the cursor ends at the last).
inline QVector<qint64> KeysInOrder(Table &t)
{
    QVector<qint64> keys;
    for (t.First(); !t.Eof(); t.Next())
        keys << t.CurrentKey();
    return keys;
}

// Appends an empty record; returns its Index.
inline qint64 AddMsgKey(Table &t)
{
    t.Append();
    t.Post();
    return t.CurrentKey();
}

inline QStringList FieldInOrder(Table &t, const QString &field)
{
    QStringList values;
    for (t.First(); !t.Eof(); t.Next())
        values << t.FieldByName(field).AsString();
    return values;
}

// Runs Fn and returns the EDatabaseError code it raised (0 when none).
inline int DbErrorCodeOf(const std::function<void()> &fn, QString *message = nullptr)
{
    try {
        fn();
    } catch (const EDatabaseError &e) {
        if (message)
            *message = e.message();
        return e.code();
    }
    return 0;
}

} // namespace dbtest
