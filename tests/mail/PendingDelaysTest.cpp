// Delay texts and the follow-up flag cycle of pending messages.

#include "TestUtil.h"
#include "mail/PendingDelays.h"
#include "platform/Errors.h"

#include <gtest/gtest.h>

TEST(PendingDelays, DelayTextsToDaysAndBack)
{
    const struct {
        const char *text;
        double days;
    } valid[] = {
        {"90 minutes", 90.0 / 1440.0}, {"3 Weeks", 21.0}, {"1 hourly", 1.0 / 24.0},
        {"2 months", 60.0},            {"1 year", 365.0}, {"12 hours", 0.5},
    };
    for (const auto &c : valid)
        EXPECT_DOUBLE_EQ(PendingDelayToDays(QString::fromLatin1(c.text)), c.days) << c.text;
    for (const char *bad : {"2hours", "10 decades", "", "many days"}) {
        try {
            PendingDelayToDays(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid Delay String: \"%1\"").arg(QString::fromLatin1(bad)));
        }
    }
    // Every offered delay reads back.
    for (const QString &d : PendingDelays())
        EXPECT_GT(PendingDelayToDays(d), 0.0) << d.toStdString();

    const struct {
        double days;
        const char *text;
    } texts[] = {{1.5, "2 days"}, {2.5, "2 days"}, {1.0, "1 day"}, {0.5, "12 hours"},
                 {1.0 / 24, "1 hour"}, {0.01, "1 hour"}, {7.0, "7 days"}};
    for (const auto &c : texts)
        EXPECT_EQ(PendingDelayToText(c.days), QString::fromLatin1(c.text)) << c.days;
}

TEST(PendingDelays, FollowUpFlagCycle)
{
    const struct {
        int flag;
        int defaultFlag;
        int next;
    } cases[] = {{0, 3, 3}, {0, 0, 1}, {0, -1, 1}, {3, 3, 7}, {5, 3, 7}, {7, 3, 0}};
    for (const auto &c : cases) {
        int flag = c.flag;
        CycleFollowUpFlag(flag, c.defaultFlag);
        EXPECT_EQ(flag, c.next) << c.flag << " " << c.defaultFlag;
    }
    PendingMessageRecord r;
    SetPendingMessageRecord(80000.0, 2, QStringLiteral("call back"), r);
    EXPECT_EQ(r.Flag, 2);
    ClearPendingMessageRecord(r);
    EXPECT_EQ(r.DueDate, 0.0);
    EXPECT_EQ(r.Flag, -1);
    EXPECT_TRUE(r.Comments.isEmpty());
}
