/*
 * Keeps the statistics table's charts, totals, pruning and import. Charts run one grouped query
 * and turn its rows into points for up to four series, while totals and pruning walk the table in
 * date order and stop at the first record outside their range. Import reads a text file line by
 * line and stores each line through UpdateStatisticsRecord. The table's filter, order and cursor
 * are shared with other users of the data module, so the totals routine removes its filter when it
 * ends.
 */
#include "records/Statistics.h"
#include "platform/Errors.h"
#include "data/FieldNames.h"

#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "records/RecordsCommon.h"
#include "shared/DatePeriods.h"
#include "shared/GeneralRoutines.h"
#include "shared/StringLists.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include "platform/ProgramServices.h"

using namespace records;

namespace {

QString GroupingField(int Grouping)
{
    switch (Grouping) {
    case sgWeekly:
        return FieldNames::Stats::Week;
    case sgMonthly:
        return FieldNames::Stats::Month;
    case sgQuarterly:
        return FieldNames::Stats::Quarter;
    case sgYearly:
        return FieldNames::Stats::Year;
    // Daily grouping lands here, as does an unknown value.
    default: return FieldNames::Stats::Date;
    }
}

QString PointLabel(int Grouping, SerialDateTime Day, qint64 GroupNumber)
{
    switch (Grouping) {
    case sgMonthly:
        return YearMonthToText(int(GroupNumber));
    case sgQuarterly:
        return YearQuarterToText(int(GroupNumber));
    case sgYearly:
        return IntToStr(GroupNumber);
    // Weeks are labelled with a date as well. It is the earliest recorded day of the group, which
    // need not be the first day of that week.
    default:
        return DateToStr(Day);
    }
}

// The number of the group that holds Day.
qint64 PeriodOfDay(int Grouping, SerialDateTime Day)
{
    switch (Grouping) {
    case sgWeekly: return YearWeek(Day);
    case sgMonthly: return YearMonth(Day);
    case sgQuarterly: return YearQuarter(Day);
    case sgYearly: return YearOfDate(Day);
    default: return qint64(DateOf(Day));
    }
}

// An error of one import line.
class EImportLineError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

} // namespace

// ---------------------------------------------------------------------------
// Records

bool UpdateStatisticsRecord(int Type, int IDForType, int Replied, int Forwarded, int Archived, int Deleted,
                            SerialDateTime Date, bool Add)
{
    // Gives false when there is no data module, which the import reports as a write error.
    return theDataModule && theDataModule->UpdateStatisticsRecord(Type, IDForType, Replied, Forwarded, Archived, Deleted, Date, Add);
}

// ---------------------------------------------------------------------------
// Charts

StatisticsQuery BuildStatisticsChartQuery(int Type, int Key, int Grouping, SerialDateTime FirstDate, SerialDateTime LastDate)
{
    // The day limits are bound as dates: Date holds whole days.
    const QString group = Database::QuoteName(GroupingField(Grouping));
    const QString date = Database::QuoteName(FieldNames::Stats::Date);
    StatisticsQuery q;
    // The column order is a contract with FillStatisticsChart: first day, group number, then
    // replied, forwarded, archived and deleted. MIN of the date gives each group a real day for
    // its label.
    q.SQL = QStringLiteral("SELECT MIN(%1), %2, SUM(%3), SUM(%4), SUM(%5), SUM(%6) FROM %7 ")
                .arg(date, group, FieldNames::Stats::Replied, FieldNames::Stats::Forwarded, FieldNames::Stats::Archived,
                     FieldNames::Stats::Deleted, TableNames::Stats);
    // IFNULL makes a record without a type count as type 0.
    q.SQL += QStringLiteral("WHERE (%1>=?) and (%1<=?) and (IFNULL(%2, 0)=?)")
                 .arg(date, Database::QuoteName(FieldNames::Stats::Type));
    // The values must be added in the order of the question marks in the text; a key, when used,
    // comes last in both.
    q.Params << DateOf(FirstDate) << DateOf(LastDate) << Type;
    // A negative key means all keys of the type. For all messages the key is ignored.
    if (Key >= 0 && Type != sttAllMessages) {
        q.SQL += QStringLiteral(" and (IFNULL(%1, 0)=?)").arg(FieldNames::Stats::IDForType);
        q.Params << Key;
    }
    // Sorting by the earliest day puts the groups in order of time, which the skipping of empty
    // groups relies on.
    q.SQL += QStringLiteral(" GROUP BY %1 ORDER BY MIN(%2)").arg(group, date);
    return q;
}

void SetChartStyle(StatisticsChart &Chart, int ChartStyle)
{
    Chart.View3D = ChartStyle == csStandard3D || ChartStyle == csEnhanced3D;
    // Only the enhanced style turns the orthogonal view off; it also gets the greater depth, 38
    // against 17 percent.
    Chart.View3DOrthogonal = ChartStyle != csEnhanced3D;
    Chart.Chart3DPercent = ChartStyle == csEnhanced3D ? 38 : 17;
}

void FillStatisticsChart(int Type, int Key, StatisticsChart &Chart, double LeftAxisMinimum, int Grouping,
                         int ChartStyle, SerialDateTime FirstDate, SerialDateTime LastDate, ChartSeries *Replied,
                         ChartSeries *Forwarded, ChartSeries *Archived, ChartSeries *Deleted)
{
    ChartSeries *series[4] = {Replied, Forwarded, Archived, Deleted};
    // A null series is one the caller does not want; it is passed over here and when points are
    // added.
    for (ChartSeries *s : series)
        if (s)
            s->Clear();
    Chart.LeftAxisAutomaticMaximum = true;
    if (Chart.LeftAxisMinimum != LeftAxisMinimum) {
        Chart.LeftAxisAutomaticMinimum = false;
        Chart.LeftAxisMinimum = LeftAxisMinimum;
    }
    SetChartStyle(Chart, ChartStyle);

    int rows = 0;
    try {
        DataModule &dm = DM();
        const StatisticsQuery q = BuildStatisticsChartQuery(Type, Key, Grouping, FirstDate, LastDate);
        if (dm.PerformSQLOpen(q.SQL, false, q.Params)) {
            const SqlResult &r = dm.qryOtherOpen.Rows;
            // Starts as true so that empty groups at the beginning are treated like repeated ones.
            bool previousAllZero = true;   // a leading empty row is left out too
            for (int row = 0; row < r.rowCount(); ++row) {
                ++rows;
                const SerialDateTime day = r.value(row, 0).toDouble();
                const qint64 number = r.value(row, 1).toLongLong();
                int sums[4];
                bool allZero = true;
                for (int i = 0; i < 4; ++i) {
                    sums[i] = r.value(row, 2 + i).toInt();
                    allZero = allZero && sums[i] == 0;
                }
                // Of a run of empty groups only the first is drawn. Totals of 0, 4, 0, 0, 3 give
                // points for 4, 0 and 3: the leading zero and the second of the pair are left out.
                const bool skip = allZero && previousAllZero;
                previousAllZero = allZero;
                if (skip)
                    continue;
                const QString label = PointLabel(Grouping, day, number);
                // Daily points are numbered by their whole day, the same number PeriodOfDay gives;
                // the other groupings use the number from the query.
                const qint64 period = Grouping == sgDaily ? qint64(DateOf(day)) : number;
                for (int i = 0; i < 4; ++i)
                    if (series[i])
                        series[i]->Points.append(ChartPoint{label, double(sums[i]), period, day});
            }
        }
        // The rows are used by reference above, so the query is closed only after the loop.
        dm.qryOtherOpen.Close();
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("FillStatisticsChart")), QStringLiteral("Error: ") + ErrorText(e));
    }
    // Also reached when the query failed before its first row. The axis is then fixed at 0 to 100
    // and Replied gets a single zero point on the last day, so the chart is not left without a
    // point. Rows skipped as empty still count as rows.
    if (rows == 0) {
        Chart.LeftAxisAutomaticMinimum = false;
        Chart.LeftAxisMinimum = 0;
        Chart.LeftAxisAutomaticMaximum = false;
        Chart.LeftAxisMaximum = 100;
        if (Replied)
            Replied->Points.append(
                ChartPoint{DateToStr(LastDate), 0, PeriodOfDay(Grouping, LastDate), DateOf(LastDate)});
    }
}

void FillActivityChart(StatisticsChart &Chart, ChartSeries *Replied, ChartSeries *Forwarded,
                       ChartSeries *Archived, ChartSeries *Deleted, double LeftAxisMinimum, int Grouping,
                       int ChartStyle, SerialDateTime FirstDate, SerialDateTime LastDate)
{
    // The key of -1 stands for no key; the type alone selects the records.
    FillStatisticsChart(sttAllMessages, -1, Chart, LeftAxisMinimum, Grouping, ChartStyle, FirstDate, LastDate,
                        Replied, Forwarded, Archived, Deleted);
}

void FillProfileStatisticsChart(int Key, StatisticsChart &Chart, ChartSeries *Replied, ChartSeries *Forwarded,
                                ChartSeries *Archived, ChartSeries *Deleted, double LeftAxisMinimum, int Grouping,
                                int ChartStyle, SerialDateTime FirstDate, SerialDateTime LastDate)
{
    FillStatisticsChart(sttProfile, Key, Chart, LeftAxisMinimum, Grouping, ChartStyle, FirstDate, LastDate, Replied,
                        Forwarded, Archived, Deleted);
}

void FillResponseStatisticsChart(int Key, StatisticsChart &Chart, ChartSeries *Replied, ChartSeries *Forwarded,
                                 ChartSeries *Archived, ChartSeries *Deleted, double LeftAxisMinimum, int Grouping,
                                 int ChartStyle, SerialDateTime FirstDate, SerialDateTime LastDate)
{
    FillStatisticsChart(sttResponse, Key, Chart, LeftAxisMinimum, Grouping, ChartStyle, FirstDate, LastDate, Replied,
                        Forwarded, Archived, Deleted);
}

// ---------------------------------------------------------------------------
// Totals and pruning

void GetRecentStatisticsTotals(int Days, int &Replied, int &Forwarded, int &Archived, int &Deleted)
{
    Replied = Forwarded = Archived = Deleted = 0;
    Table *t = nullptr;
    try {
        t = DM().tblStats;
        // Restricts the sums to the all-messages records; those kept for other types, such as
        // profiles, stay out.
        t->SetFilter(QStringLiteral("%1 = %2").arg(FieldNames::Stats::Type).arg(int(sttAllMessages)));
        t->SetFiltered(true);
        t->SetIndexFieldNames(FieldNames::Stats::Date);
        // Today counts as one of the days: with Days = 7 on the 10th, the first day is the 4th.
        const SerialDateTime first = DateOf(Now()) - (Days - 1);
        // The walk starts at the newest record and goes back, so it can end at the first record
        // that is too old instead of reading the whole table.
        t->Last();
        while (!t->IsEmpty()) {
            if (DateOf(t->FieldByName(FieldNames::Stats::Date).AsDateTime()) < first)
                break;
            Replied += t->FieldByName(FieldNames::Stats::Replied).AsInteger();
            Forwarded += t->FieldByName(FieldNames::Stats::Forwarded).AsInteger();
            Archived += t->FieldByName(FieldNames::Stats::Archived).AsInteger();
            Deleted += t->FieldByName(FieldNames::Stats::Deleted).AsInteger();
            t->Prior();
            // Prior cannot move before the first record, so without this check that record would
            // be added again.
            if (t->Bof())
                break;
        }
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("GetRecentStatisticsTotals")), QStringLiteral("Error: ") + ErrorText(e));
    }
    // Kept apart from the first try so that the filter is removed even after a failure in the
    // loop. The table pointer is still null when there was no data module.
    try {
        if (t) {
            t->SetFiltered(false);
            t->SetFilter(QString());
        }
    } catch (const std::exception &e) {
        LogError(Routine("GetRecentStatisticsTotals"), e);
    }
}

bool DeleteOldStatistics(int Months)
{
    AppServices &app = *Services().appServices;
    // Clears a cancel left from an earlier run, which would otherwise stop this one at its first
    // record.
    app.SetProcessingCancelled(AppServices::Running);
    // A month counts as 30 days, so 6 months reach back 180 days from the present moment.
    const SerialDateTime cutoff = Now() - Months * 30.0;
    bool result = true;
    bool progressShown = false;
    try {
        DataModule &dm = DM();
        dm.ResetStatisticsOrder();
        Table *t = dm.tblStats;
        // Date order is required: the loop ends at the first record that is new enough and would
        // otherwise miss older ones behind it.
        if (t->IndexFieldNames() != FieldNames::Stats::Date)
            t->SetIndexFieldNames(FieldNames::Stats::Date);
        t->First();
        // This counts all the records, not just the old ones, so the progress normally ends before
        // its total.
        const int total = t->RecordCount();
        app.ShowProgress(QStringLiteral("Deleting Statistics Records"), total);
        progressShown = true;
        int count = 0;
        while (!t->Eof() && !t->IsEmpty()) {
            ++count;
            app.UpdateProgress(count, QStringLiteral("Deleting old statistics record %1").arg(count));
            // Cancelling gives false, but the records deleted up to then stay deleted.
            if (app.ProcessingCancelled() == AppServices::Cancelled) {
                result = false;
                break;
            }
            if (t->FieldByName(FieldNames::Stats::Date).AsDateTime() >= cutoff)
                break;
            // Deleting moves the cursor to the following record, so the loop has no Next; adding
            // one would skip every second record.
            t->Delete();
        }
    } catch (const std::exception &e) {
        result = false;
        // The progress display is taken down before the message, and the flag keeps it from being
        // hidden twice.
        if (progressShown) {
            app.HideProgress();
            progressShown = false;
        }
        MessageDlg(QStringLiteral("An error was encountered deleting your old statistics records: ") + ErrorText(e),
                   MsgKind::Error, mbOK);
    }
    if (progressShown)
        app.HideProgress();
    return result;
}

// ---------------------------------------------------------------------------
// Import

namespace {
// The day of an import line: a date in the short date format, or written
// year first as "yyyy-mm-dd" (what spreadsheets and other programs write);
// 0 when it is neither.
SerialDateTime ImportedDay(const QString &Text)
{
    // The short date format is tried first, so a text that fits it is never read as year first.
    const SerialDateTime day = StringToDateDef(Trim(Text), 0);
    if (day >= 1)
        return day;
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"));
    const QRegularExpressionMatch m = iso.match(Trim(Text));
    SerialDateTime isoDay = 0;
    // The pattern checks only the digits, and the encoding rejects impossible days: "2024-2-5" is
    // accepted, while "2024-02-30" gives 0.
    if (!m.hasMatch() || !TryEncodeDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), isoDay))
        return 0;
    return isoDay;
}

// What a date of an import line may look like, for the line that has none:
// today in the short date format and year first.
QString ImportDateFormats()
{
    const SerialDateTime today = std::floor(Now());
    return QStringLiteral(" (dates are written as %1 or %2)")
        .arg(FormatDateTime(GlobalFormatSettings().ShortDateFormat, today),
             FormatDateTime(QStringLiteral("yyyy-mm-dd"), today));
}
} // namespace

// Reads the whole file first and then imports line by line. A file that cannot be read ends the
// import with a message, whereas a bad line only costs that line unless the user cancels. Lines
// stored before a cancel remain stored.
void ImportStatistics(const QString &FileName, int Type, int Key)
{
    Hourglass hourglass = ShowHourglass();
    QStringList lines;
    try {
        QFile file(FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EFileError(file.errorString());
        lines = SplitLines(DecodeText(file.readAll()));
    } catch (const std::exception &e) {
        // The busy cursor is released before the message waits for the user.
        hourglass.reset();
        MessageDlg(QStringLiteral("An error was encountered importing from %1: %2")
                       .arg(QFileInfo(FileName).fileName(), ErrorText(e)),
                   MsgKind::Error, mbOK);
        return;
    }

    int imported = 0;
    bool reportErrors = true;
    for (const QString &line : std::as_const(lines)) {
        if (Trim(line).isEmpty())
            continue;
        try {
            QStringList fields;
            SplitDelimitedText(fields, line, QLatin1Char(','), true, true, true);
            // A line needs a date and at least one count.
            if (fields.size() < 2)
                throw EImportLineError(QStringLiteral("Invalid Line"));
            const SerialDateTime day = ImportedDay(fields.at(0));
            // A heading line such as "Date,Replied" fails here and is reported like any other bad
            // line.
            if (day < 1)
                throw EImportLineError(QStringLiteral("Invalid date structure: ") + fields.at(0) + ImportDateFormats());
            int counts[4];
            // The counts are read in the order replied, forwarded, archived, deleted. One that is
            // not a number becomes 0, so "x" in the second column stores no replies.
            for (int i = 0; i < 4; ++i)
                counts[i] = StrToIntDef(SafeGetString(fields, i + 1), 0);
            if (!UpdateStatisticsRecord(Type, Key, counts[0], counts[1], counts[2], counts[3], day, false))
                throw EImportLineError(QStringLiteral("DB write error"));
            ++imported;
        } catch (const std::exception &e) {
            Log(Routine(QStringLiteral("ImportStatistics")), QStringLiteral("Error: ") + ErrorText(e) + QStringLiteral(" (") + line + QLatin1Char(')'));
            // After the answer All, later errors go only to the log and the import carries on.
            if (!reportErrors)
                continue;
            const ModalResult answer =
                MessageDlg(QStringLiteral("Error encountered importing line: %1").arg(ErrorText(e)), MsgKind::Error,
                           mbOK | mbCancel | mbAll);
            // Cancel leaves at once, without the closing message. The answer OK drops this line
            // and goes on with the next.
            if (answer == mrCancel)
                return;
            if (answer == mrAll)
                reportErrors = false;
        }
    }
    hourglass.reset();
    // The number covers only the lines that were stored, not the blank or failed ones.
    MessageDlg(QStringLiteral("Imported ") +
                   CountOf(imported, QStringLiteral("statistics record"), QStringLiteral("statistics records")),
               MsgKind::Information, mbOK);
}
