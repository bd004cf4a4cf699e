#pragma once
// The statistics routines: the per-day records of the Statistics table
// (tblStats), the chart series read back from them, the recent totals of
// the main window, the pruning of old records and the import of counts from
// a CSV file.
//
// Charts are produced as plain data (a chart's axis and 3-D settings and up
// to four series of labelled values) so that a chart view can show them.

#include "data/RecordRoutines.h"   // StatisticsEvent
#include "platform/DateTime.h"

#include <QString>
#include <QVector>

// What a statistics record counts (its Type); IDForType is the key.
enum StatisticsType : int {
    sttAllMessages = 0,   // key 0
    sttProfile = 1,       // the profile's Index
    sttResponse = 2,      // the response's Index
    sttProduct = 3,       // the product's Index
};

// Grouping of chart rows.
enum StatisticsGrouping : int {
    sgDaily = 0,       // by Date
    sgWeekly = 1,      // by Week
    sgMonthly = 2,     // by Month
    sgQuarterly = 3,   // by Quarter
    sgYearly = 4,      // by Year
};

// Chart styles.
enum StatisticsChartStyle : int {
    csStandard2D = 0,   // "Standard 2D"
    csStandard3D = 1,   // "Standard 3D"
    csEnhanced3D = 2,   // "Enhanced 3D"
};

// One bar of a series. Period places it among the points of other series
// of the same grouping: the group's number (Week, Month, Quarter, Year) or,
// grouped by day, the whole-day number; Day is the first day of the
// period's records.
struct ChartPoint {
    QString Label;
    double Value = 0;
    qint64 Period = 0;
    SerialDateTime Day = 0;
    // The bar as shown: label and value.
    bool operator==(const ChartPoint &o) const { return Label == o.Label && Value == o.Value; }
};

// The points of one series, in order.
struct ChartSeries {
    QVector<ChartPoint> Points;
    void Clear() { Points.clear(); }
};

// The settings of a chart that the statistics routines change.
struct StatisticsChart {
    // Left axis: each end automatic or fixed at its value.
    bool LeftAxisAutomaticMinimum = true;
    double LeftAxisMinimum = 0;
    bool LeftAxisAutomaticMaximum = true;
    double LeftAxisMaximum = 0;
    // 3-D view.
    bool View3D = false;
    bool View3DOrthogonal = true;
    int Chart3DPercent = 17;
};

// Finds the record of (Date, Type, IDForType), adding it with the day's
// week, month, quarter and year and zero counts when missing, and stores the
// four counts: added to the stored ones when Add is set and the record
// existed, else replacing them. The table's filter is switched off first.
// False on any error (nothing shown).
bool UpdateStatisticsRecord(int Type, int IDForType, int Replied, int Forwarded, int Archived, int Deleted,
                            SerialDateTime Date, bool Add);

// The grouped chart query over the records of the type (and of the key when
// Key >= 0 and the type is not 0) from FirstDate to LastDate (whole days):
// per group the first date, the group's number and the four sums, in date
// order. Values are bound to the "?" placeholders, in order.
struct StatisticsQuery {
    QString SQL;
    QVariantList Params;
};
StatisticsQuery BuildStatisticsChartQuery(int Type, int Key, int Grouping, SerialDateTime FirstDate, SerialDateTime LastDate);

// Fills the series (Replied required; the others may be nullptr) from the
// grouped query. Rows whose four sums are all 0 are left out while they lead
// the data or follow another such row. Without rows the left axis is fixed
// at 0..100 and the first series gets one point of 0 labelled with the last
// date.
void FillStatisticsChart(int Type, int Key, StatisticsChart &Chart, double LeftAxisMinimum, int Grouping,
                         int ChartStyle, SerialDateTime FirstDate, SerialDateTime LastDate, ChartSeries *Replied,
                         ChartSeries *Forwarded = nullptr, ChartSeries *Archived = nullptr,
                         ChartSeries *Deleted = nullptr);
// Type 0, all keys: the main window's chart.
void FillActivityChart(StatisticsChart &Chart, ChartSeries *Replied, ChartSeries *Forwarded,
                       ChartSeries *Archived, ChartSeries *Deleted, double LeftAxisMinimum, int Grouping,
                       int ChartStyle, SerialDateTime FirstDate, SerialDateTime LastDate);
void FillProfileStatisticsChart(int Key, StatisticsChart &Chart, ChartSeries *Replied, ChartSeries *Forwarded,
                                ChartSeries *Archived, ChartSeries *Deleted, double LeftAxisMinimum, int Grouping,
                                int ChartStyle, SerialDateTime FirstDate, SerialDateTime LastDate);
void FillResponseStatisticsChart(int Key, StatisticsChart &Chart, ChartSeries *Replied, ChartSeries *Forwarded,
                                 ChartSeries *Archived, ChartSeries *Deleted, double LeftAxisMinimum, int Grouping,
                                 int ChartStyle, SerialDateTime FirstDate, SerialDateTime LastDate);
// 3-D on for styles 1 and 2; orthogonal unless style 2; depth 38 percent for
// style 2, else 17.
void SetChartStyle(StatisticsChart &Chart, int ChartStyle);

// The sums of the overall records of today and the Days - 1 days before it.
void GetRecentStatisticsTotals(int Days, int &Replied, int &Forwarded, int &Archived, int &Deleted);

// Deletes the records older than Months * 30 days (with a cancellable
// progress display); false when the user cancelled or an error occurred
// (the error is shown).
bool DeleteOldStatistics(int Months);

// Imports lines "DATE,REPLIED_COUNT,FORWARDED_COUNT,ARCHIVED_COUNT,DELETED_COUNT"
// (the date in the short date format) as the counts of (date, Type, Key),
// replacing stored counts. A bad line is reported (OK goes on, All goes on
// without further reports, Cancel ends the import) and changes nothing.
void ImportStatistics(const QString &FileName, int Type, int Key);
