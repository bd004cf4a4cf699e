#pragma once
// What the statistics window shows, without the window: the time window of
// its charts and how the period buttons move it, the first day counted, and
// the grouped rows of its activity grid.

#include "platform/DateTime.h"
#include "records/Statistics.h"

#include <QString>
#include <QVariantList>
#include <QVector>

// Days a chart spans at a time scale (StatisticsGrouping): 30, 182, 730,
// 1825 or 7300.
int StatsTimeWindowDays(int Scale);

// The time window of the statistics charts: it ends at EndDate (never later
// than now) and starts the scale's days earlier.
struct StatsPeriod {
    SerialDateTime EndDate = 0;
    int Scale = sgWeekly;

    SerialDateTime StartDate() const { return EndDate - StatsTimeWindowDays(Scale); }
    // The first day a chart of the window counts: the first day of the
    // period (day, ISO week, month, quarter or year) the window starts in,
    // so that every bar sums its whole period.
    SerialDateTime FirstDayShown() const;
    // Puts an end in the future back to Now.
    void ClampToNow(SerialDateTime Now);
    // Moves the end back (Direction -1) or forward (+1) by half the window,
    // in whole days.
    void Move(int Direction);
    // The later period exists while the window ends before the start of today.
    bool CanMoveNewer(SerialDateTime Now) const;
    // The earlier period exists while the window starts after the first day counted.
    bool CanMoveOlder(SerialDateTime FirstStatisticsDate) const;
};

// The Date of the first statistics record in date order; 0 when there is
// none or the table cannot be read.
SerialDateTime FirstStatisticsDate();

// The statistics records a group's activity is read from: for the group
// "ALL" (Key -1) the overall counts of every message, else the response's.
struct GroupStatisticsKey {
    int Type = sttAllMessages;
    int Key = 0;
};
GroupStatisticsKey StatisticsOfGroup(int Key);

// One row of the activity grid.
struct GroupActivityRow {
    qint64 Index = 0;
    SerialDateTime Date = 0;
    int Week = 0, Month = 0, Quarter = 0, Year = 0;
    int Replied = 0, Forwarded = 0, Archived = 0, Deleted = 0;
};
// The statistics of a group (StatisticsOfGroup) summed per period of the
// scale, in date order (values bound to the "?" placeholders).
StatisticsQuery BuildGroupActivityQuery(int Key, int Scale);
// Runs it; raises on a database error.
QVector<GroupActivityRow> GroupActivityRows(int Key, int Scale);

// The groups of the window are the responses used, whose statistics (type
// sttResponse) the activity pages show: a group's members are the replies
// counted for its response (also the replies sent with it), the last joined
// day the last day one was. The group grid, the membership pie, the activity
// graph and a group's activity grid all read these same records.
struct StatisticsGroup {
    int Index = 0;
    QString Name;
    SerialDateTime Created = 0;
    int Members = 0;
    SerialDateTime LastJoined = 0;
};
// Every response, in Index order; raises on a database error.
QVector<StatisticsGroup> StatisticsGroups();

// The choices of the membership pie, in the order of its combo box.
enum MembershipPieChoice {
    mpcAllGroupsSummarized,   // the ten largest groups and "Other" for the rest
    mpcGroupsInOther,         // the groups summarized as "Other"
    mpcAllGroups,
    mpcTopTen,
    mpcBottomTen,
};
struct MembershipSlice {
    QString Label;
    int Members = 0;
};
// The slices of the membership pie: one per group with members (largest
// first, groups of equal size in the groups' order), chosen as the choice
// says; a group without members has no slice.
QVector<MembershipSlice> MembershipPieSlices(const QVector<StatisticsGroup> &Groups, int Choice);
// The slice that stands for the groups beyond the ten largest.
extern const QString OtherGroupsText;   // "Other"
// The group of the group combos that stands for all of them.
extern const QString AllGroupsText;   // "ALL"

// The captions of the window on each page, in page order.
QString StatsPageCaption(int Page);
// The title of the membership chart for the choice's text.
QString MembershipChartTitle(const QString &Choice);
