/*
 * Works out what the statistics window displays, as plain data for a view to draw. A StatsPeriod
 * turns a scale and an end date into the days a chart covers. For the activity grid, a group's key
 * becomes a record type and key, a query built from these sums the counts per period, and the
 * resulting rows are copied into structs. Membership is read from the same table as the replies
 * counted per response, and the pie slices are picked from that list without another query.
 */
#include "records/StatisticsWindow.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "platform/Database.h"
#include "platform/SqlStatement.h"
#include "records/RecordsCommon.h"
#include "shared/GeneralRoutines.h"

#include <algorithm>
#include <cmath>

using namespace records;

int StatsTimeWindowDays(int Scale)
{
    // Weekly has no case of its own: it shares the 182 days of the default with unlisted scales.
    switch (Scale) {
    case sgDaily: return 30;
    case sgMonthly: return 730;
    case sgQuarterly: return 1825;
    case sgYearly: return 7300;
    default: return 182;
    }
}

void StatsPeriod::ClampToNow(SerialDateTime Now)
{
    // An EndDate of 0 means not set yet, so a new StatsPeriod ends now.
    if (EndDate > Now || EndDate == 0)
        EndDate = Now;
}

void StatsPeriod::Move(int Direction)
{
    // Integer division keeps the move to whole days: 1825 / 2 gives 912 for the quarterly scale.
    // The new end may lie in the future until ClampToNow is called.
    EndDate += Direction * (StatsTimeWindowDays(Scale) / 2);
}

SerialDateTime StatsPeriod::FirstDayShown() const
{
    // The time of day is dropped first, so that the weekly and default cases also return a whole
    // day.
    const SerialDateTime start = DateOf(StartDate());
    int year = 0, month = 0, day = 0;
    DecodeDate(start, year, month, day);
    switch (Scale) {
    // Monday is day 1, so a window starting on a Wednesday goes back 3 - 1 = 2 days.
    case sgWeekly: return start - (DayOfTheWeek(start) - 1);
    case sgMonthly: return EncodeDate(year, month, 1);
    // The division rounds down to the quarter's first month: August gives (8 - 1) / 3 * 3 + 1 = 7.
    case sgQuarterly: return EncodeDate(year, (month - 1) / 3 * 3 + 1, 1);
    case sgYearly: return EncodeDate(year, 1, 1);
    default: return start;
    }
}

// The floor removes the time of day from Now, so a window ending at any time today already counts
// as the newest.
bool StatsPeriod::CanMoveNewer(SerialDateTime Now) const { return EndDate < std::floor(Now); }

bool StatsPeriod::CanMoveOlder(SerialDateTime FirstStatisticsDate) const { return StartDate() > FirstStatisticsDate; }

SerialDateTime FirstStatisticsDate()
{
    // A failure gives the same 0 as an empty table, so callers need no error handling of their
    // own.
    try {
        if (!theDataModule || !theDataModule->DatabaseOpen())
            return 0;
        const QVariant first = theDataModule->DBVdr().SelectValue(
            QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 LIMIT 1")
                .arg(Database::QuoteName(FieldNames::Stats::Date), TableNames::Stats),
            {}, QVariant());
        return first.isNull() ? 0 : first.toDouble();
    } catch (...) {
        return 0;
    }
}

namespace {
QString ScaleField(int Scale)
{
    // The grouping column has to match the period FirstDayShown aligns to, or the first bar would
    // sum only part of its period.
    switch (Scale) {
    case sgWeekly: return FieldNames::Stats::Week;
    case sgMonthly: return FieldNames::Stats::Month;
    case sgQuarterly: return FieldNames::Stats::Quarter;
    case sgYearly: return FieldNames::Stats::Year;
    default: return FieldNames::Stats::Date;
    }
}
} // namespace

GroupStatisticsKey StatisticsOfGroup(int Key)
{
    // All groups are every message the program handled: the overall counts,
    // which also hold the archives, deletes and forwards that belong to no
    // response (the Message Center shows the same counts).
    if (Key < 0)
        return {sttAllMessages, 0};
    return {sttResponse, Key};
}

StatisticsQuery BuildGroupActivityQuery(int Key, int Scale)
{
    namespace S = FieldNames::Stats;
    StatisticsQuery q;
    // The first arg call fills %1 to %9, the second %10 to %14. GroupActivityRows reads the ten
    // columns by position, so a change of their order must be made there too.
    q.SQL = QStringLiteral("SELECT MIN(%1), MIN(%2), MIN(%3), MIN(%4), MIN(%5), MIN(%6), SUM(%7), SUM(%8), SUM(%9), "
                           "SUM(%10) FROM %11 WHERE (%12=?) AND (%13=?) GROUP BY %14 ORDER BY MIN(%2)")
                .arg(Database::QuoteName(S::Index), Database::QuoteName(S::Date), S::Week, S::Month, S::Quarter, S::Year,
                     S::Replied, S::Forwarded, S::Archived)
                .arg(S::Deleted, TableNames::Stats, S::Type, S::IDForType, Database::QuoteName(ScaleField(Scale)));
    const GroupStatisticsKey group = StatisticsOfGroup(Key);
    // The order follows the placeholders: Type first, then IDForType.
    q.Params << group.Type << group.Key;
    return q;
}

const QString AllGroupsText = QStringLiteral("ALL");

QVector<StatisticsGroup> StatisticsGroups()
{
    namespace S = FieldNames::Stats;
    namespace R = FieldNames::Responses;
    const QString index = Database::QuoteName(R::Index);
    // Subqueries keep responses without statistics in the list; their NULL results become 0 when
    // the rows are read. The last joined day looks only at records with replies, so a day with
    // nothing but forwards does not count.
    const QString sql =
        QStringLiteral("SELECT r.%1, r.%2, r.%3, (SELECT SUM(s.%4) FROM %5 s WHERE s.%6=? AND s.%7=r.%1), "
                       "(SELECT MAX(s.%8) FROM %5 s WHERE s.%6=? AND s.%7=r.%1 AND s.%4>0) FROM %9 r ORDER BY r.%1")
            .arg(index, R::Name, R::CreationDate, S::Replied, TableNames::Stats, S::Type, S::IDForType,
                 Database::QuoteName(S::Date), TableNames::Responses);
    QVector<StatisticsGroup> groups;
    // The type is bound twice, once for each subquery.
    const SqlResult rows = DM().DBVdr().Select(sql, {int(sttResponse), int(sttResponse)});
    for (int i = 0; i < rows.rowCount(); ++i) {
        StatisticsGroup g;
        g.Index = rows.value(i, 0).toInt();
        g.Name = rows.value(i, 1).toString();
        g.Created = rows.value(i, 2).toDouble();
        g.Members = rows.value(i, 3).toInt();
        g.LastJoined = rows.value(i, 4).toDouble();
        groups << g;
    }
    return groups;
}

const QString OtherGroupsText = QStringLiteral("Other");

QVector<MembershipSlice> MembershipPieSlices(const QVector<StatisticsGroup> &Groups, int Choice)
{
    constexpr int ShownGroups = 10;
    QVector<MembershipSlice> largest;
    for (const StatisticsGroup &g : Groups)
        if (g.Members > 0)
            largest << MembershipSlice{g.Name, g.Members};
    // The stable sort keeps groups of equal size in the order they came in.
    std::stable_sort(largest.begin(), largest.end(),
                     [](const MembershipSlice &a, const MembershipSlice &b) { return a.Members > b.Members; });
    // Empty for ten groups or fewer; with 13 groups it holds the three smallest, which the summary
    // adds up into one slice.
    const QVector<MembershipSlice> others = largest.mid(ShownGroups);
    switch (Choice) {
    case mpcAllGroupsSummarized: {
        QVector<MembershipSlice> slices = largest.mid(0, ShownGroups);
        if (!others.isEmpty()) {
            MembershipSlice other{OtherGroupsText, 0};
            for (const MembershipSlice &s : others)
                other.Members += s.Members;
            slices << other;
        }
        return slices;
    }
    case mpcGroupsInOther: return others;
    case mpcTopTen: return largest.mid(0, ShownGroups);
    // With 13 groups this starts at position 3, with 8 at position 0, which returns them all. The
    // slices stay largest first.
    case mpcBottomTen: return largest.mid(qMax(0, int(largest.size()) - ShownGroups));
    default: return largest;
    }
}

QVector<GroupActivityRow> GroupActivityRows(int Key, int Scale)
{
    QVector<GroupActivityRow> rows;
    DataModule &dm = DM();
    const StatisticsQuery q = BuildGroupActivityQuery(Key, Scale);
    if (!dm.PerformSQLOpen(q.SQL, false, q.Params))
        return rows;
    // A reference to the data module's own result, not a copy, so no other query may use
    // qryOtherOpen before the loop ends.
    const SqlResult &r = dm.qryOtherOpen.Rows;
    for (int i = 0; i < r.rowCount(); ++i) {
        GroupActivityRow row;
        row.Index = r.value(i, 0).toLongLong();
        row.Date = r.value(i, 1).toDouble();
        row.Week = r.value(i, 2).toInt();
        row.Month = r.value(i, 3).toInt();
        row.Quarter = r.value(i, 4).toInt();
        row.Year = r.value(i, 5).toInt();
        row.Replied = r.value(i, 6).toInt();
        row.Forwarded = r.value(i, 7).toInt();
        row.Archived = r.value(i, 8).toInt();
        row.Deleted = r.value(i, 9).toInt();
        rows << row;
    }
    return rows;
}

QString StatsPageCaption(int Page)
{
    switch (Page) {
    case 0: return QStringLiteral("Group Statistics");
    case 1: return QStringLiteral("Group Membership as a Percentage of All Responses Used");
    case 2: return QStringLiteral("Activity Statistics");
    case 3: return QStringLiteral("Group Activity Graph");
    default: return QStringLiteral("Group Membership over Time");
    }
}

QString MembershipChartTitle(const QString &Choice)
{
    // A choice of spaces only counts as empty and gets the general title.
    const QString text = Choice.trimmed();
    return text.isEmpty() ? QStringLiteral("Group Subscription by Date") : QStringLiteral("Membership of %1 by Date").arg(text);
}
