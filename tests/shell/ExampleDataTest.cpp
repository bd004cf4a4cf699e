#include "DataModuleFixture.h"
#include "data/uCreateTables.h"
#include "settings/LiveSettings.h"
#include "shell/ExampleData.h"
#include "shared/KMailRoutine.h"
#include <gtest/gtest.h>

class ExampleDataTest : public DataModuleFixture {
protected:
    QString Value(const QString &sql)
    {
        return dm->DBVdr().SelectValue(sql).toString();
    }
};

TEST_F(ExampleDataTest, ANewDatabaseGetsTheContactTheWelcomeMessageAndOneWidget)
{
    Options().DefaultEmailAddress = MakeSmtpAddress(QStringLiteral("me@example.org"), QString());
    CreateExampleRecords(false);
    EXPECT_EQ(RowCount(TableNames::Contacts), 1);
    EXPECT_TRUE(Value(QStringLiteral("SELECT CustomFields FROM Contacts")).contains(QStringLiteral("Gender=Male")));
    EXPECT_EQ(Value(QStringLiteral("SELECT Company FROM Contacts")), QStringLiteral("Orvelt Software"));

    EXPECT_EQ(RowCount(TableNames::Inbox, QStringLiteral("Subject='Welcome to Vandor Relay'")), 1);
    EXPECT_EQ(Value(QStringLiteral("SELECT SenderEmail FROM Inbox")), QStringLiteral("sales@orvelt.com"));
    EXPECT_TRUE(Value(QStringLiteral("SELECT ToRecipients FROM Inbox")).contains(QStringLiteral("me@example.org")));
    EXPECT_FALSE(Value(QStringLiteral("SELECT Body FROM Inbox")).isEmpty());

    EXPECT_EQ(RowCount(TableNames::Products, QStringLiteral("Name='Widget'")), 1);
    EXPECT_TRUE(Value(QStringLiteral("SELECT SearchAs FROM Products")).contains(QStringLiteral("wdg (our product code)")));
    EXPECT_TRUE(Value(QStringLiteral("SELECT CustomFields FROM Products")).contains(QStringLiteral("Price=$1.99")));

    // Again, without the welcome message: the product is not made twice.
    CreateExampleRecords(true);
    EXPECT_EQ(RowCount(TableNames::Products, QStringLiteral("Name='Widget'")), 1);
    EXPECT_EQ(RowCount(TableNames::Inbox), 1);
}
