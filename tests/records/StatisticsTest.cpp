/*
 * Checks how statistics counts are written, charted, totalled, deleted and imported, using the
 * Stats table itself. Tests store counts with Put, UpdateStatisticsRecord or the data module's
 * events, then read them back through Stored and Count or compare the points a chart function
 * filled in. A record belongs to a day, a type and a key: type 0 with key 0 holds the overall
 * counts, type 1 those of a profile, type 2 of a response and type 3 of a product. Today is the
 * fixture's 12 March 2024 unless a test sets a clock of its own, and user messages are read from
 * the scripted prompter.
 */
#include "RecordsFixture.h"
#include "FixedClock.h"
#include "platform/Text.h"
#include "records/Statistics.h"

#include <QFile>

namespace {

class StatisticsTest : public RecordsTest {
protected:
    struct Counts {
        int replied = 0, forwarded = 0, archived = 0, deleted = 0;
        // Lets EXPECT_EQ compare the four counts of a record in one go.
        bool operator==(const Counts &o) const
        {
            return replied == o.replied && forwarded == o.forwarded && archived == o.archived && deleted == o.deleted;
        }
    };
    // The counts of the one record of (day, type, key); -1s when there is none.
    Counts Stored(SerialDateTime day, int type, int key)
    {
        // The date is matched exactly, so day must come without a time of day.
        const SqlResult r = dm->DBVdr().Select(
            QStringLiteral("SELECT Replied, Forwarded, Archived, Deleted FROM Stats WHERE \"Date\"=? AND Type=? AND "
                           "IDForType=?"),
            {day, type, key});
        // Two rows for the same day, type and key would mean that a write added a record instead
        // of updating the existing one.
        EXPECT_LE(r.rowCount(), 1);
        if (r.rowCount() == 0)
            return Counts{-1, -1, -1, -1};
        return Counts{r.value(0, 0).toInt(), r.value(0, 1).toInt(), r.value(0, 2).toInt(), r.value(0, 3).toInt()};
    }
    // Stores the counts with the last argument false, so a second Put for the same day, type and
    // key replaces the first. Type and key come last here but first in UpdateStatisticsRecord. A
    // failing ASSERT leaves only this helper; the calling test goes on.
    void Put(int y, int m, int d, int replied, int forwarded = 0, int archived = 0, int deleted = 0, int type = 0,
             int key = 0)
    {
        ASSERT_TRUE(UpdateStatisticsRecord(type, key, replied, forwarded, archived, deleted, EncodeDate(y, m, d), false));
    }
    QString WriteFile(const QString &name, const QString &text)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(WriteTextFile(path, text));
        return path;
    }
    static QStringList Labels(const ChartSeries &s)
    {
        QStringList labels;
        for (const ChartPoint &p : s.Points)
            labels << p.Label;
        return labels;
    }
    static QList<double> Values(const ChartSeries &s)
    {
        QList<double> values;
        for (const ChartPoint &p : s.Points)
            values << p.Value;
        return values;
    }
};


TEST_F(StatisticsTest, PeriodNumbersOfTheDayAroundYearEnds)
{
    // The week number carries the ISO year, which can differ from the calendar year of the other
    // columns. 30 December 2019 is a Monday whose week has its Thursday on 2 January 2020, so its
    // week is 202001 while its month stays 201912.
    const struct {
        int y, m, d;
        int week, month, quarter, year;
    } cases[] = {
        {2019, 12, 29, 201952, 201912, 201904, 2019},
        {2019, 12, 30, 202001, 201912, 201904, 2019},   // ISO week 1 of the next year
        {2020, 12, 31, 202053, 202012, 202004, 2020},
        {2021, 1, 1, 202053, 202101, 202101, 2021},     // still week 53 of the year before
        {2021, 1, 4, 202101, 202101, 202101, 2021},
        {2024, 3, 31, 202413, 202403, 202401, 2024},
        {2024, 4, 1, 202414, 202404, 202402, 2024},
        {2024, 12, 30, 202501, 202412, 202404, 2024},
        {2027, 1, 3, 202653, 202701, 202701, 2027},
    };
    for (const auto &c : cases) {
        const SerialDateTime day = EncodeDate(c.y, c.m, c.d);
        // The added 0.75 is 18:00 on that day; the lookup below finds the row only if the time was
        // dropped on writing.
        ASSERT_TRUE(UpdateStatisticsRecord(0, 0, 1, 0, 0, 0, day + 0.75, false));
        const SqlResult r = dm->DBVdr().Select(
            QStringLiteral("SELECT \"Date\", Week, Month, Quarter, Year FROM Stats WHERE \"Date\"=?"), {day});
        ASSERT_EQ(r.rowCount(), 1) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(r.value(0, 0).toDouble(), day);   // stored without the time of day
        EXPECT_EQ(r.value(0, 1).toInt(), c.week) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(r.value(0, 2).toInt(), c.month);
        EXPECT_EQ(r.value(0, 3).toInt(), c.quarter);
        EXPECT_EQ(r.value(0, 4).toInt(), c.year);
    }
}

TEST_F(StatisticsTest, OneRecordPerDayTypeAndKeyWithAddedOrReplacedCounts)
{
    const SerialDateTime day = EncodeDate(2024, 3, 12);
    // A filter that hides the type 1 records must not keep the update from finding them; the call
    // is expected to leave it switched off.
    dm->tblStats->SetFilter(QStringLiteral("Type = 3"));
    dm->tblStats->SetFiltered(true);
    ASSERT_TRUE(UpdateStatisticsRecord(1, 7, 1, 2, 3, 4, day + 0.2, true));
    EXPECT_FALSE(dm->tblStats->Filtered());
    // The times 0.2 and 0.9 fall on the same day, and true adds: 1+1, 2+1, 3+1 and 4+1 give 2, 3,
    // 4 and 5.
    ASSERT_TRUE(UpdateStatisticsRecord(1, 7, 1, 1, 1, 1, day + 0.9, true));
    EXPECT_EQ(Stored(day, 1, 7), (Counts{2, 3, 4, 5}));
    // With false the counts are replaced, and the zeros overwrite the old values too.
    ASSERT_TRUE(UpdateStatisticsRecord(1, 7, 9, 0, 0, 0, day, false));
    EXPECT_EQ(Stored(day, 1, 7), (Counts{9, 0, 0, 0}));
    ASSERT_TRUE(UpdateStatisticsRecord(1, 8, 1, 0, 0, 0, day, true));
    ASSERT_TRUE(UpdateStatisticsRecord(2, 7, 1, 0, 0, 0, day, true));
    // One record each for type 1 key 7, type 1 key 8 and type 2 key 7: the same key under another
    // type is a separate record.
    EXPECT_EQ(Count(QStringLiteral("Stats")), 3);
}

TEST_F(StatisticsTest, DataModuleCountsRepliesUnderEveryTypeAndForwardsUnderTheirProfile)
{
    // Product keys are passed as texts; "5" is found below as key 5 of type 3.
    const QStringList products{QStringLiteral("5")};
    dm->RecordStatisticsEvent(3, 4, seReplied, &products);
    dm->RecordStatisticsEvent(3, 4, seReplied, &products);
    // With -1 for profile and response and no products, the event counts in the overall record
    // only.
    dm->RecordStatisticsEvent(-1, -1, seForwarded, nullptr);
    // Has to come before the checks, because Stored looks only at the table.
    dm->FlushStatisticsCounters();
    const SerialDateTime today = EncodeDate(2024, 3, 12);
    EXPECT_EQ(Stored(today, 0, 0), (Counts{2, 1, 0, 0}));
    EXPECT_EQ(Stored(today, 1, 3), (Counts{2, 0, 0, 0}));
    EXPECT_EQ(Stored(today, 2, 4), (Counts{2, 0, 0, 0}));
    EXPECT_EQ(Stored(today, 3, 5), (Counts{2, 0, 0, 0}));
    // One record per type: the two replies went into the same four records, and the forward added
    // none.
    EXPECT_EQ(Count(QStringLiteral("Stats")), 4);
}

TEST_F(StatisticsTest, ChartRowsAreGroupedLabelledAndLeadingEmptyRowsDropped)
{
    Put(2023, 10, 31, 50);                 // before the range
    Put(2023, 11, 15, 0);                  // empty, leading: left out
    Put(2023, 12, 5, 1, 1);
    Put(2023, 12, 20, 2);
    Put(2024, 1, 10, 0, 0, 3);
    Put(2024, 2, 1, 0);                    // empty after data: shown
    Put(2024, 3, 1, 0);                    // empty after empty: left out
    Put(2024, 4, 30, 0, 0, 0, 4);          // on the last day: included
    Put(2024, 5, 1, 60);                   // after the range
    Put(2024, 1, 10, 70, 0, 0, 0, 1, 7);   // another type

    StatisticsChart chart;
    ChartSeries replied, forwarded, archived, deleted;
    const SerialDateTime first = EncodeDate(2023, 11, 1), last = EncodeDate(2024, 4, 30);
    // December's 3 is 1 from the 5th plus 2 from the 20th. April appears with 0 replies because
    // its 4 deletes make the period non-empty.
    FillActivityChart(chart, &replied, &forwarded, &archived, &deleted, 0, sgMonthly, csStandard2D, first, last);
    EXPECT_EQ(Labels(replied), (QStringList{"Dec 2023", "Jan 2024", "Feb 2024", "Apr 2024"}));
    EXPECT_EQ(Values(replied), (QList<double>{3, 0, 0, 0}));
    EXPECT_EQ(Values(forwarded), (QList<double>{1, 0, 0, 0}));
    EXPECT_EQ(Values(archived), (QList<double>{0, 3, 0, 0}));
    EXPECT_EQ(Values(deleted), (QList<double>{0, 0, 0, 4}));
    EXPECT_TRUE(chart.LeftAxisAutomaticMaximum);

    // A null pointer leaves out that series, but its counts still decide whether a period is
    // empty: only replied is asked for, yet Q2 2024 is shown because of its 4 deletes.
    FillActivityChart(chart, &replied, nullptr, nullptr, nullptr, 0, sgQuarterly, csStandard2D, first, last);
    EXPECT_EQ(Labels(replied), (QStringList{"Q4 2023", "Q1 2024", "Q2 2024"}));
    EXPECT_EQ(Values(replied), (QList<double>{3, 0, 0}));
    FillActivityChart(chart, &replied, nullptr, nullptr, nullptr, 0, sgYearly, csStandard2D, first, last);
    EXPECT_EQ(Labels(replied), (QStringList{"2023", "2024"}));
    // Grouped by day, 15 November is dropped as a leading empty row, and 10 January stays for its
    // 3 archived messages although its replied value is 0.
    FillActivityChart(chart, &replied, nullptr, nullptr, nullptr, 0, sgDaily, csStandard2D, first,
                      EncodeDate(2024, 1, 31));
    EXPECT_EQ(Labels(replied), (QStringList{"12/5/2023", "12/20/2023", "1/10/2024"}));
    // Weekly points carry the first date of the week's records.
    Put(2023, 12, 6, 1);
    // 5 and 6 December 2023 are the Tuesday and Wednesday of one week, so they make one point of
    // 1+1=2. Its label is 12/5, the first day with a record, not Monday 12/4.
    FillActivityChart(chart, &replied, nullptr, nullptr, nullptr, 0, sgWeekly, csStandard2D, first,
                      EncodeDate(2023, 12, 31));
    EXPECT_EQ(Labels(replied), (QStringList{"12/5/2023", "12/20/2023"}));
    EXPECT_EQ(Values(replied), (QList<double>{2, 2}));
}

TEST_F(StatisticsTest, ChartOfOneKeyOrOfAllKeys)
{
    // Keys 7 and 8 are of type 1, and key 7 exists under type 2 as well, so a chart that ignored
    // the type would mix the counts.
    Put(2024, 3, 1, 1, 0, 0, 0, 1, 7);
    Put(2024, 3, 1, 2, 0, 0, 0, 1, 8);
    Put(2024, 3, 1, 4, 0, 0, 0, 2, 7);
    StatisticsChart chart;
    ChartSeries replied;
    const SerialDateTime first = EncodeDate(2024, 3, 1), last = EncodeDate(2024, 3, 31);
    FillProfileStatisticsChart(7, chart, &replied, nullptr, nullptr, nullptr, 0, sgMonthly, 0, first, last);
    EXPECT_EQ(Values(replied), QList<double>{1});
    // Key -1 takes all keys of the type: 1+2=3, without the 4 stored under type 2.
    FillProfileStatisticsChart(-1, chart, &replied, nullptr, nullptr, nullptr, 0, sgMonthly, 0, first, last);
    EXPECT_EQ(Values(replied), QList<double>{3});
    FillResponseStatisticsChart(7, chart, &replied, nullptr, nullptr, nullptr, 0, sgMonthly, 0, first, last);
    EXPECT_EQ(Values(replied), QList<double>{4});
}

TEST_F(StatisticsTest, EmptyRangeGivesOneZeroPointAndAFixedAxis)
{
    Put(2024, 1, 1, 5);
    StatisticsChart chart;
    ChartSeries replied, forwarded;
    // A point left from an earlier fill, to show that the series is emptied even when the range
    // has no data.
    forwarded.Points.append(ChartPoint{QStringLiteral("stale"), 9});
    FillActivityChart(chart, &replied, &forwarded, nullptr, nullptr, 0, sgWeekly, csEnhanced3D, EncodeDate(2024, 2, 1),
                      EncodeDate(2024, 3, 12));
    // Only the first series gets the zero point, labelled with the last day of the range; the 5
    // replies of 1 January lie before it.
    EXPECT_EQ(replied.Points, (QVector<ChartPoint>{ChartPoint{QStringLiteral("3/12/2024"), 0}}));
    EXPECT_TRUE(forwarded.Points.isEmpty());
    EXPECT_FALSE(chart.LeftAxisAutomaticMinimum);
    EXPECT_FALSE(chart.LeftAxisAutomaticMaximum);
    EXPECT_EQ(chart.LeftAxisMinimum, 0);
    EXPECT_EQ(chart.LeftAxisMaximum, 100);

    // With data again the maximum follows it; a new minimum is fixed.
    FillActivityChart(chart, &replied, nullptr, nullptr, nullptr, 2, sgWeekly, csStandard2D, EncodeDate(2024, 1, 1),
                      EncodeDate(2024, 3, 12));
    // The same chart object is filled again, so the fixed maximum of the empty range has to be
    // undone by this call.
    EXPECT_TRUE(chart.LeftAxisAutomaticMaximum);
    EXPECT_FALSE(chart.LeftAxisAutomaticMinimum);
    EXPECT_EQ(chart.LeftAxisMinimum, 2);
}

// Every point names its period (the group's number, or the whole day when
// grouped by day) and the first day of its records, so that the lines of
// several keys meet on one axis; the single point of an empty range names
// the period of the last day.
TEST_F(StatisticsTest, PointsNameTheirPeriodAndFirstDay)
{
    Put(2024, 1, 3, 1, 0, 0, 0, 2, 7);   // Wednesday of week 1
    Put(2024, 1, 5, 2, 0, 0, 0, 2, 7);   // Friday of week 1
    // The time of day must not show up in the daily period or in Day, which are both compared with
    // the whole day below.
    const SerialDateTime last = EncodeDate(2024, 3, 12) + 0.5;   // noon
    const struct {
        int grouping;
        qint64 period;
        qint64 emptyPeriod;
    } cases[] = {
        {sgDaily, qint64(EncodeDate(2024, 1, 3)), qint64(EncodeDate(2024, 3, 12))},
        {sgWeekly, 202401, 202411},
        {sgMonthly, 202401, 202403},
        {sgQuarterly, 202401, 202401},
        {sgYearly, 2024, 2024},
    };
    // Key 7 has both records, in one week, so each non-daily grouping gives one period whose first
    // day is the 3rd. Key 8 has none and takes the path of the empty range.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.grouping);
        StatisticsChart chart;
        ChartSeries replied;
        FillResponseStatisticsChart(7, chart, &replied, nullptr, nullptr, nullptr, 0, c.grouping, 0,
                                    EncodeDate(2024, 1, 1), last);
        ASSERT_FALSE(replied.Points.isEmpty());
        EXPECT_EQ(replied.Points[0].Period, c.period);
        EXPECT_EQ(replied.Points[0].Day, EncodeDate(2024, 1, 3));
        FillResponseStatisticsChart(8, chart, &replied, nullptr, nullptr, nullptr, 0, c.grouping, 0,
                                    EncodeDate(2024, 1, 1), last);
        // Checked with ASSERT because the lines below index the first point.
        ASSERT_EQ(replied.Points.size(), 1);
        EXPECT_EQ(replied.Points[0].Period, c.emptyPeriod);
        EXPECT_EQ(replied.Points[0].Day, EncodeDate(2024, 3, 12));
    }
}

TEST_F(StatisticsTest, ChartStyles)
{
    // Standard 3D differs from the 2-D style only in View3D; the enhanced style also drops the
    // orthogonal view and uses a greater depth.
    const struct {
        int style;
        bool view3D, orthogonal;
        int depth;
    } cases[] = {{csStandard2D, false, true, 17}, {csStandard3D, true, true, 17}, {csEnhanced3D, true, false, 38}};
    for (const auto &c : cases) {
        StatisticsChart chart;
        SetChartStyle(chart, c.style);
        EXPECT_EQ(chart.View3D, c.view3D) << c.style;
        EXPECT_EQ(chart.View3DOrthogonal, c.orthogonal) << c.style;
        EXPECT_EQ(chart.Chart3DPercent, c.depth) << c.style;
    }
}

TEST_F(StatisticsTest, RecentTotalsCoverTodayAndTheDaysBefore)
{
    Put(2024, 3, 12, 1, 2, 3, 4);
    Put(2024, 3, 6, 10, 20, 30, 40);
    Put(2024, 3, 5, 100, 100, 100, 100);     // seven days before today: outside
    Put(2024, 3, 12, 1000, 0, 0, 0, 1, 3);   // a profile's record
    // Starting at -1 shows that the totals are assigned and not added to what the variables held,
    // which would give 10 instead of 11.
    int r = -1, f = -1, a = -1, d = -1;
    // Seven days ending today are 6 to 12 March, so replied is 1+10=11. The 1000 belongs to a
    // profile record, and only overall records are summed.
    GetRecentStatisticsTotals(7, r, f, a, d);
    EXPECT_EQ((Counts{r, f, a, d}), (Counts{11, 22, 33, 44}));
    EXPECT_FALSE(dm->tblStats->Filtered());
    GetRecentStatisticsTotals(1, r, f, a, d);
    EXPECT_EQ((Counts{r, f, a, d}), (Counts{1, 2, 3, 4}));
    // Replaces the 100s of 5 March with zeros. Thirty days reach back past that date, so without
    // this the total would be 111.
    Put(2024, 3, 5, 0);
    dm->tblStats->First();
    GetRecentStatisticsTotals(30, r, f, a, d);
    EXPECT_EQ(r, 11);
}

TEST_F(StatisticsTest, OldRecordsGoAfterThreeHundredSixtyDaysUnlessCancelled)
{
    // Records the progress calls so that the captions, texts and hides can be checked.
    TestAppServices progress(dir.path() + QStringLiteral("/settings"));
    Put(2022, 6, 1, 1);
    Put(2023, 3, 17, 1);
    Put(2023, 3, 19, 1);
    Put(2024, 3, 12, 1);
    // Twelve months count as 360 days: from 12 March 2024 that reaches back to 18 March 2023, so
    // the record of the 17th goes and that of the 19th stays.
    EXPECT_TRUE(DeleteOldStatistics(12));
    const SqlResult left = dm->DBVdr().Select(QStringLiteral("SELECT \"Date\" FROM Stats ORDER BY \"Date\""));
    ASSERT_EQ(left.rowCount(), 2);
    EXPECT_EQ(left.value(0, 0).toDouble(), EncodeDate(2023, 3, 19));
    EXPECT_EQ(progress.progressCaptions, QStringList{QStringLiteral("Deleting Statistics Records")});
    EXPECT_EQ(progress.progressTexts.first(), QStringLiteral("Deleting old statistics record 1"));
    // The maximum is the number of records in the table, not the number deleted.
    EXPECT_EQ(progress.progressMax, 4);
    EXPECT_EQ(progress.progressHides, 1);

    Put(2020, 1, 1, 1);
    Put(2020, 1, 2, 1);
    // Four records are in the table again; cancelling at the second leaves three.
    progress.cancelAtPosition = 2;
    EXPECT_FALSE(DeleteOldStatistics(1));
    EXPECT_EQ(Count(QStringLiteral("Stats")), 3);   // the first went, then the user cancelled
    // The count runs over both calls: the cancelled run hides its progress as well.
    EXPECT_EQ(progress.progressHides, 2);
}

TEST_F(StatisticsTest, ImportSetsTheCountsOfEachGoodLine)
{
    // Holds tens beforehand, so the result below shows that an import replaces counts instead of
    // adding to them.
    Put(2024, 3, 5, 10, 10, 10, 10);
    const QString file = WriteFile(QStringLiteral("stats.csv"),
                                   QStringLiteral("3/5/2024,3,1,0,2\r\n\r\n3/6/2024,4\r\n\"3/7/2024\",\"5\",x\r\n"));
    // The empty line is passed over without a message. Counts missing from a line become 0, as
    // does the "x", and quotes around a field are removed.
    ImportStatistics(file, 0, 0);
    EXPECT_EQ(Stored(EncodeDate(2024, 3, 5), 0, 0), (Counts{3, 1, 0, 2}));
    EXPECT_EQ(Stored(EncodeDate(2024, 3, 6), 0, 0), (Counts{4, 0, 0, 0}));
    EXPECT_EQ(Stored(EncodeDate(2024, 3, 7), 0, 0), (Counts{5, 0, 0, 0}));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Imported 3 statistics records")});
}

// Dates are read in the short date format or year first, as spreadsheets
// write them; a line with neither is refused with both spellings named.
TEST_F(StatisticsTest, ImportReadsShortAndYearFirstDates)
{
    // Hides the fixture's clock within this test. The sample dates in the refusal messages follow
    // it, hence 6/20/2026 below.
    const FixedClock clock(2026, 6, 20, 9, 30);
    const QString file = WriteFile(QStringLiteral("iso.csv"),
                                   QStringLiteral("2026-06-15,3,1,0,2\r\n2026-6-1,4\r\n 6/16/2026 ,5\r\n"
                                                  "\"2026-06-17\",6\r\n2026-02-30,9\r\n2026/06/18,9\r\n"
                                                  "15.06.2026,9\r\n"));
    // Four of the seven lines are good: month and day may lack a leading zero, and spaces or
    // quotes around the date are accepted. 2026-02-30 has the right form but is no real day, so it
    // is refused like the two unknown spellings.
    ImportStatistics(file, 0, 0);
    EXPECT_EQ(Stored(EncodeDate(2026, 6, 15), 0, 0), (Counts{3, 1, 0, 2}));
    EXPECT_EQ(Stored(EncodeDate(2026, 6, 1), 0, 0), (Counts{4, 0, 0, 0}));
    EXPECT_EQ(Stored(EncodeDate(2026, 6, 16), 0, 0), (Counts{5, 0, 0, 0}));
    EXPECT_EQ(Stored(EncodeDate(2026, 6, 17), 0, 0), (Counts{6, 0, 0, 0}));
    const QString formats = QStringLiteral(" (dates are written as 6/20/2026 or 2026-06-20)");
    EXPECT_EQ(prompter.messages(),
              (QStringList{QStringLiteral("Error encountered importing line: Invalid date structure: 2026-02-30") + formats,
                           QStringLiteral("Error encountered importing line: Invalid date structure: 2026/06/18") + formats,
                           QStringLiteral("Error encountered importing line: Invalid date structure: 15.06.2026") + formats,
                           QStringLiteral("Imported 4 statistics records")}));
    EXPECT_EQ(Count(QStringLiteral("Stats")), 4);
}

TEST_F(StatisticsTest, BadImportLinesAreReportedAndSkipped)
{
    const FixedClock clock(2024, 3, 12);
    const QString formats = QStringLiteral(" (dates are written as 3/12/2024 or 2024-03-12)");
    // Both kinds of error come before the first good line; the cancelled import further down
    // relies on this order.
    const QString file = WriteFile(QStringLiteral("bad.csv"), QStringLiteral("garbage\n13/45/2024,1\n3/8/2024,2\n"
                                                                            "0/0/0,1\n3/9/2024,7\n"));
    const QString invalidLine = QStringLiteral("Error encountered importing line: Invalid Line");
    const QString invalidDate = QStringLiteral("Error encountered importing line: Invalid date structure: 13/45/2024") + formats;

    ImportStatistics(file, 1, 7);   // OK to every report
    EXPECT_EQ(prompter.messages(),
              (QStringList{invalidLine, invalidDate,
                           QStringLiteral("Error encountered importing line: Invalid date structure: 0/0/0") + formats,
                           QStringLiteral("Imported 2 statistics records")}));
    // The report offers Cancel and All besides OK, the two answers tried below.
    EXPECT_EQ(prompter.calls().at(0).buttons, mbOK | mbCancel | mbAll);
    EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Error);
    EXPECT_EQ(Count(QStringLiteral("Stats")), 2);
    EXPECT_EQ(Stored(EncodeDate(2024, 3, 9), 1, 7), (Counts{7, 0, 0, 0}));

    prompter.clear();
    // One answer covers all later errors: the two bad dates are skipped silently, and the good
    // lines are still imported.
    prompter.answer(mrAll);   // no further reports
    ImportStatistics(file, 1, 7);
    EXPECT_EQ(prompter.messages(), (QStringList{invalidLine, QStringLiteral("Imported 2 statistics records")}));

    prompter.clear();
    // Empties the table so that the count after the cancelled import shows only what that import
    // wrote.
    dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Stats"));
    prompter.answer(mrOK);
    prompter.answer(mrCancel);   // ends the import at once, without the closing message
    ImportStatistics(file, 1, 7);
    EXPECT_EQ(prompter.messages(), (QStringList{invalidLine, invalidDate}));
    // Cancelled at the second bad line, before the first good one was reached, so nothing has been
    // written.
    EXPECT_EQ(Count(QStringLiteral("Stats")), 0);

    prompter.clear();
    ImportStatistics(dir.path() + QStringLiteral("/missing.csv"), 0, 0);
    ASSERT_EQ(prompter.messages().size(), 1);
    // Only the start is compared, as the reason after the colon comes from the failed file access.
    EXPECT_TRUE(prompter.messages().at(0).startsWith(QStringLiteral("An error was encountered importing from missing.csv: ")))
        << prompter.messages().at(0).toStdString();
}

TEST_F(StatisticsTest, UnwritableTableGivesTheWriteAndDeleteMessages)
{
    TestAppServices progress(dir.path() + QStringLiteral("/settings"));
    const QString file = WriteFile(QStringLiteral("one.csv"), QStringLiteral("3/5/2024,3\r\n"));
    // With the table closed, every write and delete through it fails, which is how this test gets
    // its errors.
    dm->tblStats->Close();

    // The failed write is reported for its line, and the import still ends with its closing
    // message, counting 0.
    ImportStatistics(file, 0, 0);
    EXPECT_EQ(prompter.messages(), (QStringList{QStringLiteral("Error encountered importing line: DB write error"),
                                                QStringLiteral("Imported 0 statistics records")}));

    prompter.clear();
    EXPECT_FALSE(DeleteOldStatistics(12));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().at(0).startsWith(
        QStringLiteral("An error was encountered deleting your old statistics records: ")))
        << prompter.messages().at(0).toStdString();
    EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Error);
    // Compares hides with shows instead of a fixed number, so it holds whether or not the progress
    // was opened before the failure.
    EXPECT_EQ(progress.progressHides, progress.progressCaptions.size());   // no progress left open
}

} // namespace
