#include "DataModuleFixture.h"
#include "data/FieldNames.h"
#include "platform/Database.h"
#include "platform/Table.h"
#include "shell/ProcessOrder.h"
#include <gtest/gtest.h>

TEST(ProcessOrderTest, TheGridDecidesOnlyWhenItShowsTheInbox)
{
    const QString date = QStringLiteral("Date");
    const struct {
        int option;
        bool showsInbox, dontUseInboxOrder, grouped;
        QString sortField;
        bool descending;
        int expected;
    } cases[] = {
        {poSenderEmail, false, false, false, date, false, poSenderEmail},      // Inbox not on screen
        {poSenderEmail, true, true, false, QString(), false, poSenderEmail},   // the options keep their order
        {poSenderEmail, true, false, false, date, false, poOldestFirst},         // sorted by date
        {poSenderEmail, true, false, false, QStringLiteral("DATE"), true, poNewestFirst},
        {poOldestFirst, true, false, true, date, false, poGridOrder},         // grouped
        {poOldestFirst, true, false, false, QStringLiteral("Subject"), false, poGridOrder},
        {poOldestFirst, true, false, false, QString(), false, poGridOrder},   // unsorted
    };
    for (const auto &c : cases) {
        GridOrderState grid;
        grid.Grouped = c.grouped;
        grid.FirstSortField = c.sortField;
        grid.FirstSortDescending = c.descending;
        EXPECT_EQ(ChooseProcessOrder(c.option, c.showsInbox, c.dontUseInboxOrder, grid), c.expected)
            << c.option << c.showsInbox << c.dontUseInboxOrder << c.grouped << c.sortField.toStdString();
    }
    EXPECT_EQ(ProcessOrderIndexName(poFollowUpFlag), QStringLiteral("ByFlag"));
    for (int order : {int(poSubject), int(poSenderEmail), int(poToEmail), int(poGridOrder)})
        EXPECT_EQ(ProcessOrderIndexName(order), QStringLiteral("BySortOrder")) << order;
}

class ProcessOrderDbTest : public DataModuleFixture {
protected:
    qint64 Add(const QString &subject, const QString &sender)
    {
        Table *inbox = dm->tblInbox;
        inbox->Append();
        inbox->FieldByName(FieldNames::Inbox::Subject).SetAsString(subject);
        inbox->FieldByName(FieldNames::Inbox::SenderEmail).SetAsString(sender);
        inbox->Post();
        return inbox->CurrentKey();
    }
    // The subjects in the order the processing index reads them.
    QStringList Walk()
    {
        Table *inbox = dm->tblInbox;
        inbox->SetIndexName(QStringLiteral("BySortOrder"));
        QStringList subjects;
        for (inbox->First(); !inbox->Eof(); inbox->Next())
            subjects << inbox->FieldByName(FieldNames::Inbox::Subject).AsString();
        inbox->SetIndexName(QString());
        return subjects;
    }
};

TEST_F(ProcessOrderDbTest, SubjectOrderIgnoresPrefixesAndCaseAndKeepsEqualSubjectsInTheirOrder)
{
    Add(QStringLiteral("RE: fw: Zebra"), QStringLiteral("a@x.com"));
    Add(QStringLiteral("apple one"), QStringLiteral("c@x.com"));
    Add(QStringLiteral("FWD:  Mango"), QStringLiteral("b@x.com"));
    Add(QStringLiteral("Apple one"), QStringLiteral("d@x.com"));
    NumberInboxForOrder(*dm->tblInbox, poSubject);
    EXPECT_EQ(Walk(), (QStringList{"apple one", "Apple one", "FWD:  Mango", "RE: fw: Zebra"}));

    NumberInboxForOrder(*dm->tblInbox, poSenderEmail);
    EXPECT_EQ(Walk(), (QStringList{"RE: fw: Zebra", "FWD:  Mango", "apple one", "Apple one"}));
}

TEST_F(ProcessOrderDbTest, GridOrderNumbersTheRowsFromTheTopAndSkipsVanishedOnes)
{
    const qint64 a = Add(QStringLiteral("a"), QString());
    const qint64 b = Add(QStringLiteral("b"), QString());
    const qint64 c = Add(QStringLiteral("c"), QString());
    NumberInboxInGridOrder(*dm->tblInbox, {c, 999999, a, b});
    EXPECT_EQ(Walk(), (QStringList{"c", "a", "b"}));
}
