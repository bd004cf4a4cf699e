#include "ChartLabels.h"
#include "KeptScreenshot.h"
#include "RecordsFixture.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "records/StatisticsWindow.h"
#include "records/ui/StatisticsDialog.h"
#include "fields/ui/ResponseListEditor.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/GlyphButton.h"

#include <QAbstractItemView>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QBarSeries>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QTimer>
#include <QComboBox>
#include <QPointer>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QProcess>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QPieSeries>
#include <cmath>
#include <QPrinter>
#include <QStandardItemModel>
#include <QStackedBarSeries>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QValueAxis>

namespace {
class StatisticsWindowTest : public RecordsTest {
protected:
    LiveSettings keep = Options();
    void TearDown() override
    {
        Options() = keep;
        RecordsTest::TearDown();
    }
    // A response (a group of the window); its Index.
    int AddResponse(const QString &name, SerialDateTime created = 0)
    {
        Table &t = *dm->tblResponses;
        t.Append();
        t.FieldByName(QStringLiteral("Name")).SetAsString(name);
        if (created)
            t.FieldByName(QStringLiteral("CreationDate")).SetAsDateTime(created);
        t.Post();
        return int(t.CurrentKey());
    }
    void Put(SerialDateTime day, int replied, int forwarded, int type, int key)
    {
        ASSERT_TRUE(UpdateStatisticsRecord(type, key, replied, forwarded, 0, 0, day, false));
    }
    // Renders the window; VR_SCREENSHOTS keeps the pictures for a look.
    void Look(QWidget &w, const QString &name)
    {
        QTest::qWait(20);   // the charts lay themselves out on the event loop
        KeepScreenshot(w.grab().toImage(), name);
    }
    static QStringList ComboTexts(const QComboBox *combo)
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i);
        return texts;
    }
    static QBarSet *Set(QChartView *view, int index)
    {
        for (QAbstractSeries *s : view->chart()->series())
            if (auto *bars = qobject_cast<QAbstractBarSeries *>(s))
                return bars->barSets().value(index);
        return nullptr;
    }
};

TEST_F(StatisticsWindowTest, TheTimeWindowMovesByHalfItsLengthAndStopsAtTodayAndTheFirstDay)
{
    EXPECT_EQ(StatsTimeWindowDays(sgDaily), 30);
    EXPECT_EQ(StatsTimeWindowDays(sgWeekly), 182);
    EXPECT_EQ(StatsTimeWindowDays(sgMonthly), 730);
    EXPECT_EQ(StatsTimeWindowDays(sgQuarterly), 1825);
    EXPECT_EQ(StatsTimeWindowDays(sgYearly), 7300);

    const SerialDateTime now = Now();
    StatsPeriod p;
    p.Scale = sgWeekly;
    p.EndDate = now + 5;
    p.ClampToNow(now);
    EXPECT_EQ(p.EndDate, now);
    EXPECT_FALSE(p.CanMoveNewer(now));   // the window ends today
    p.Move(-1);
    EXPECT_EQ(p.EndDate, now - 91);
    EXPECT_TRUE(p.CanMoveNewer(now));
    // With a first day inside the window there is nothing older.
    EXPECT_FALSE(p.CanMoveOlder(p.StartDate() + 1));
    EXPECT_TRUE(p.CanMoveOlder(p.StartDate() - 1));
    p.Scale = sgDaily;
    p.Move(+1);
    EXPECT_EQ(p.EndDate, now - 76);

    EXPECT_EQ(FirstStatisticsDate(), 0);
    Put(EncodeDate(2023, 5, 1), 1, 0, 0, 0);
    Put(EncodeDate(2022, 7, 9), 1, 0, 2, 4);
    EXPECT_EQ(FirstStatisticsDate(), EncodeDate(2022, 7, 9));

    EXPECT_EQ(MembershipChartTitle(QStringLiteral(" All Groups Combined ")),
              QStringLiteral("Membership of All Groups Combined by Date"));
    EXPECT_EQ(MembershipChartTitle(QStringLiteral(" ")), QStringLiteral("Group Subscription by Date"));
}

// A chart counts every period it shows whole: it starts at the first day of
// the day, ISO week, month, quarter or year its time window starts in.
TEST_F(StatisticsWindowTest, AChartStartsAtTheFirstDayOfItsFirstPeriod)
{
    StatsPeriod p;
    p.EndDate = EncodeDateTime(2024, 3, 12, 14, 7, 9);   // a Tuesday
    const struct {
        int scale;
        SerialDateTime start, first;
    } cases[] = {
        {sgDaily, EncodeDate(2024, 2, 11), EncodeDate(2024, 2, 11)},
        {sgWeekly, EncodeDate(2023, 9, 12), EncodeDate(2023, 9, 11)},    // its Monday
        {sgMonthly, EncodeDate(2022, 3, 13), EncodeDate(2022, 3, 1)},
        {sgQuarterly, EncodeDate(2019, 3, 14), EncodeDate(2019, 1, 1)},
        {sgYearly, EncodeDate(2004, 3, 17), EncodeDate(2004, 1, 1)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scale);
        p.Scale = c.scale;
        EXPECT_EQ(DateOf(p.StartDate()), c.start);
        EXPECT_EQ(p.FirstDayShown(), c.first);
    }
    // A window that starts on a Monday or a first of the month starts there.
    p.Scale = sgWeekly;
    p.EndDate = EncodeDate(2023, 9, 11) + 182;
    EXPECT_EQ(p.FirstDayShown(), EncodeDate(2023, 9, 11));
    p.Scale = sgMonthly;
    p.EndDate = EncodeDate(2022, 3, 1) + 730;
    EXPECT_EQ(p.FirstDayShown(), EncodeDate(2022, 3, 1));
}

// The activity graph draws what the activity table beside it counts: for
// every group and time scale one bar per period the table lists (the
// counts imported included), each of its four counts a series named for
// what it counts; the first bar sums its whole period as the table's row
// does.
TEST_F(StatisticsWindowTest, TheActivityGraphDrawsWhatTheActivityTableCounts)
{
    Options().DisableStatistics = false;
    Options().StatsChartsStackColumns = false;
    Options().StatsChartsShowLegends = true;
    const int orders = AddResponse(QStringLiteral("Orders"));
    const SerialDateTime now = Now();
    // What the user did, day by day, counted as the program counts it.
    const struct {
        SerialDateTime day;
        int replied, forwarded, archived, deleted;
        int withOrders;   // of the replies
    } days[] = {
        {EncodeDate(2022, 3, 2), 2, 0, 0, 0, 0},    // before a two-year window, in its first month
        {EncodeDate(2022, 3, 20), 1, 1, 0, 0, 1},
        {EncodeDate(2023, 9, 11), 1, 0, 1, 0, 1},   // before a half-year window, in its first week
        {EncodeDate(2023, 9, 13), 0, 2, 0, 1, 0},
        {EncodeDate(2024, 3, 11), 2, 0, 0, 1, 2},
        {DateOf(now), 2, 1, 0, 1, 2},
    };
    for (const auto &d : days) {
        clock.set(d.day + 0.4);
        for (int i = 0; i < d.replied; ++i)
            dm->RecordStatisticsEvent(1, i < d.withOrders ? orders : -1, seReplied);
        for (int i = 0; i < d.forwarded; ++i)
            dm->RecordStatisticsEvent(1, -1, seForwarded);
        for (int i = 0; i < d.archived; ++i)
            dm->RecordStatisticsEvent(1, -1, seArchived);
        for (int i = 0; i < d.deleted; ++i)
            dm->RecordStatisticsEvent(1, -1, seDeleted);
    }
    clock.set(now);
    dm->FlushStatisticsCounters();

    StatisticsDialog w;
    w.resize(760, 520);
    w.pgcStats->setCurrentIndex(2);
    w.show();
    // November's counts imported from a file.
    const QString csv = dir.path() + QStringLiteral("/november.csv");
    ASSERT_TRUE(WriteTextFile(csv, QStringLiteral("11/15/2023,4,2,1,0\r\n")));
    prompter.answer(mrYes);
    prompter.answerText(csv);
    w.btnImportStats->click();
    EXPECT_EQ(prompter.messages().value(1), QStringLiteral("Imported 1 statistics record"));

    // The table's rows and the graph's bars as "label r/f/a/d".
    const auto tableRows = [&w](int scale) {
        QStringList rows;
        QAbstractItemModel *grid = w.dxGrpActivity->model();
        const int labelColumn = scale <= sgWeekly ? 0 : scale - 1;   // Date, Month, Quarter, Year
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList counts;
            for (int c = 4; c <= 7; ++c)
                counts << grid->index(r, c).data().toString();
            rows << grid->index(r, labelColumn).data().toString() + QLatin1Char(' ') + counts.join(QLatin1Char('/'));
        }
        return rows;
    };
    const auto graphBars = [&w] {
        QStringList bars;
        auto *axis = qobject_cast<QBarCategoryAxis *>(w.chtActivity->chart()->axes(Qt::Horizontal).value(0));
        if (!axis)
            return bars;
        for (int i = 0; i < axis->count(); ++i) {
            QStringList counts;
            for (int set = 0; set < 4; ++set)
                counts << QString::number(Set(w.chtActivity, set) ? Set(w.chtActivity, set)->at(i) : -1);
            bars << axis->categories().at(i) + QLatin1Char(' ') + counts.join(QLatin1Char('/'));
        }
        return bars;
    };
    const char *const timeActions[5] = {"tbiTimeDays", "tbiTimeWeeks", "tbiTimeMonths", "tbiTimeQuarters",
                                        "tbiTimeYears"};
    for (const QString &group : {QStringLiteral("ALL"), QStringLiteral("Orders")}) {
        for (int scale = sgDaily; scale <= sgYearly; ++scale) {
            SCOPED_TRACE(group.toStdString() + ", scale " + std::to_string(scale));
            w.pgcStats->setCurrentIndex(2);
            w.cmbGroupActivity->setCurrentIndex(w.cmbGroupActivity->findText(group));
            w.cmbGroupActivityTime->setCurrentIndex(scale);
            QStringList expected;
            // The table's rows of the periods the graph's window reaches.
            const QVector<GroupActivityRow> rows = GroupActivityRows(group == QLatin1String("ALL") ? -1 : orders, scale);
            const QStringList all = tableRows(scale);
            ASSERT_EQ(all.size(), rows.size());
            w.pgcStats->setCurrentIndex(3);
            w.cmbActivityGroups->setCurrentIndex(w.cmbActivityGroups->findText(group));
            w.findChild<QAction *>(QLatin1String(timeActions[scale]))->trigger();
            for (int r = 0; r < rows.size(); ++r)
                if (rows[r].Date >= w.Period.FirstDayShown())
                    expected << all[r];
            ASSERT_FALSE(expected.isEmpty());
            EXPECT_EQ(graphBars(), expected);
            if (group == QLatin1String("ALL") && scale == sgMonthly)
                Look(w, QStringLiteral("stats_activity_as_table"));
        }
    }
    // Each series says what it counts, in its legend too.
    const char *const names[4] = {"srsSubscribes", "srsUnsubscribes", "srsArchived", "srsDeleted"};
    const QStringList titles{QStringLiteral("Replied"), QStringLiteral("Forwarded"), QStringLiteral("Archived"),
                             QStringLiteral("Deleted")};
    QStringList legend;
    for (QLegendMarker *marker : w.chtActivity->chart()->legend()->markers())
        legend << marker->label();
    EXPECT_EQ(legend, titles);
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(Set(w.chtActivity, i));
        EXPECT_EQ(Set(w.chtActivity, i)->objectName(), QLatin1String(names[i]));
        EXPECT_EQ(Set(w.chtActivity, i)->label(), titles[i]);
    }
    // Earlier counts lie before a two-year window: the earlier period can be shown.
    w.cmbActivityGroups->setCurrentIndex(0);
    w.findChild<QAction *>(QStringLiteral("tbiTimeMonths"))->trigger();
    EXPECT_TRUE(w.tbiActivityOlder->isEnabled());
    EXPECT_FALSE(w.tbiActivityNewer->isEnabled());
}

// "Membership by Date" draws each period with counts as a point a user can
// see, in every chart style, also the single point of a single period.
TEST_F(StatisticsWindowTest, MembershipByDateDrawsAPointAUserCanSee)
{
    Options().DisableStatistics = false;
    Options().StatsChartsTimeScale = sgMonthly;
    Options().StatsChartsShowLegends = false;
    Put(EncodeDate(2024, 2, 12), 3, 0, sttProfile, 1);
    StatisticsDialog w;
    w.resize(700, 500);
    w.pgcStats->setCurrentIndex(4);
    w.show();
    for (int style : {csStandard2D, csStandard3D, csEnhanced3D}) {
        SCOPED_TRACE(style);
        w.tbiChart2DClick(style);
        auto *line = qobject_cast<QLineSeries *>(w.chtMembership->chart()->series().value(0));
        ASSERT_TRUE(line);
        ASSERT_EQ(line->count(), 1);
        EXPECT_TRUE(line->pointsVisible());
        QTest::qWait(20);
        const QImage image = w.chtMembership->grab().toImage();
        const QColor colour = line->color();
        int pixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) + qAbs(c.blue() - colour.blue()) < 60)
                    ++pixels;
            }
        // A dot of some six pixels across at least.
        EXPECT_GE(pixels, 28);
        Look(w, QStringLiteral("stats_membership_point_%1").arg(style));
    }
}

// "Top 10 Groups" and "Bottom 10 Groups" draw one line per response with
// the replies sent with it; the lines share one time axis in date order,
// also where the responses were used on different days of one week.
TEST_F(StatisticsWindowTest, MembershipByDateDrawsTheRepliesOfEachResponse)
{
    Options().DisableStatistics = false;
    Options().StatsChartsShowLegends = true;
    const int first = AddResponse(QStringLiteral("Default Response"));
    const int second = AddResponse(QStringLiteral("Example HTML Response"));
    const int third = AddResponse(QStringLiteral("Third Response"));
    // Today is Tuesday 12 March 2024; its week began on Monday the 11th.
    Put(EncodeDate(2024, 3, 5), 2, 0, sttResponse, first);
    Put(EncodeDate(2024, 3, 12), 3, 1, sttResponse, first);
    Put(EncodeDate(2024, 3, 11), 2, 0, sttResponse, second);
    Put(EncodeDate(2024, 3, 4), 1, 0, sttResponse, third);
    Put(EncodeDate(2024, 3, 6), 4, 0, sttResponse, third);
    // The profile counts of the same days, under the same numbers.
    Put(EncodeDate(2024, 3, 5), 2, 0, sttProfile, first);
    Put(EncodeDate(2024, 3, 12), 7, 0, sttProfile, first);
    Put(EncodeDate(2024, 3, 4), 5, 0, sttProfile, third);

    // Each line as "title: label=value ...", read from the series' points
    // and the labels of the bottom axis.
    auto lines = [](QChartView *view) {
        auto *axis = qobject_cast<QBarCategoryAxis *>(view->chart()->axes(Qt::Horizontal).value(0));
        const QStringList labels = axis ? axis->categories() : QStringList();
        QStringList texts;
        for (QAbstractSeries *s : view->chart()->series()) {
            auto *line = qobject_cast<QLineSeries *>(s);
            if (!line)
                continue;
            QString text = line->name() + QLatin1Char(':');
            for (const QPointF &p : line->points())
                text += QStringLiteral(" %1=%2").arg(labels.value(int(p.x()), QStringLiteral("?"))).arg(p.y());
            texts << text;
        }
        return texts;
    };
    const struct {
        int scale;
        int choice;
        QStringList lines;
    } cases[] = {
        {sgDaily, 1,
         {"Default Response: 3/5/2024=2 3/12/2024=3", "Example HTML Response: 3/11/2024=2",
          "Third Response: 3/4/2024=1 3/6/2024=4"}},
        {sgDaily, 2,
         {"Default Response: 3/5/2024=2 3/12/2024=3", "Example HTML Response: 3/11/2024=2",
          "Third Response: 3/4/2024=1 3/6/2024=4"}},
        // A week is labelled with its first day of replies of any response.
        {sgWeekly, 1,
         {"Default Response: 3/4/2024=2 3/11/2024=3", "Example HTML Response: 3/11/2024=2",
          "Third Response: 3/4/2024=5"}},
        {sgMonthly, 2,
         {"Default Response: Mar 2024=5", "Example HTML Response: Mar 2024=2", "Third Response: Mar 2024=5"}},
        // All groups together: the replies of all profiles.
        {sgWeekly, 0, {"ALL_GROUPS: 3/4/2024=7 3/12/2024=7"}},
    };
    StatisticsDialog w;
    w.resize(700, 500);
    w.pgcStats->setCurrentIndex(4);
    w.show();
    const char *scaleActions[] = {"tbiTimeDays", "tbiTimeWeeks", "tbiTimeMonths"};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << ", choice " << c.choice);
        w.cmbMembershipDisplay->setCurrentIndex(c.choice);
        w.findChild<QAction *>(QLatin1String(scaleActions[c.scale]))->trigger();
        EXPECT_EQ(lines(w.chtMembership), c.lines);
    }
    w.cmbMembershipDisplay->setCurrentIndex(1);
    w.findChild<QAction *>(QStringLiteral("tbiTimeDays"))->trigger();
    // One axis in date order for all lines.
    auto *x = qobject_cast<QBarCategoryAxis *>(w.chtMembership->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->categories(), (QStringList{"3/4/2024", "3/5/2024", "3/6/2024", "3/11/2024", "3/12/2024"}));
    // The highest point (4) lies below the top edge, where its marker shows whole.
    auto *y = qobject_cast<QValueAxis *>(w.chtMembership->chart()->axes(Qt::Vertical).value(0));
    ASSERT_TRUE(y);
    EXPECT_GT(y->max(), 4);
    Look(w, QStringLiteral("stats_membership_responses"));
}

// The printed page says what it shows and when it was printed: the page's
// caption and the date, above a chart and above a table.
TEST_F(StatisticsWindowTest, APrintedPageCarriesItsCaptionAndTheDate)
{
    Options().DisableStatistics = false;
    Put(EncodeDate(2024, 3, 1), 4, 2, sttAllMessages, 0);
    StatisticsDialog w;
    const QString pdf = dir.path() + QStringLiteral("/printed.pdf");
    w.RunPrintDialog = [&pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    const auto printedText = [&pdf] {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        EXPECT_TRUE(p.waitForFinished(60000));
        return QString::fromUtf8(p.readAllStandardOutput()).simplified();
    };
    w.show();
    for (int page : {0, 2, 3, 4}) {
        SCOPED_TRACE(page);
        w.pgcStats->setCurrentIndex(page);
        QTest::qWait(20);   // the charts lay themselves out on the event loop
        QFile::remove(pdf);
        w.btnPrint->click();
        ASSERT_TRUE(QFileInfo::exists(pdf));
        const QString text = printedText();
        EXPECT_TRUE(text.contains(StatsPageCaption(page))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Printed 3/12/2024 2:07:09 PM"))) << text.toStdString();
    }
    // The grid's print file says the same.
    QString html;
    ASSERT_TRUE(ReadTextFile(w.PrintFileName(), html));
    EXPECT_TRUE(html.contains(QStringLiteral("<h2>Activity Statistics</h2>"))) << html.toStdString();
}

// The window and its pages speak of what they show: the responses used.
TEST_F(StatisticsWindowTest, TheCaptionsNameTheResponsesUsed)
{
    StatisticsDialog w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Statistics of Responses Used"));
    QStringList captions;
    for (int page = 0; page < 5; ++page)
        captions << StatsPageCaption(page);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Group Statistics"),
                                     QStringLiteral("Group Membership as a Percentage of All Responses Used"),
                                     QStringLiteral("Activity Statistics"), QStringLiteral("Group Activity Graph"),
                                     QStringLiteral("Group Membership over Time")}));
    for (const QString &caption : captions)
        EXPECT_FALSE(caption.contains(QStringLiteral("Mailing List"))) << caption.toStdString();
}

TEST_F(StatisticsWindowTest, ActivityRowsAreSummedPerPeriodOfOneKey)
{
    Put(EncodeDate(2024, 1, 3), 2, 1, 2, 7);
    Put(EncodeDate(2024, 1, 20), 3, 0, 2, 7);
    Put(EncodeDate(2024, 2, 2), 5, 4, 2, 7);
    Put(EncodeDate(2024, 2, 2), 100, 100, 2, 8);   // another key
    Put(EncodeDate(2024, 2, 2), 1000, 0, sttProfile, 7);   // a profile's counts, not a response's
    const QVector<GroupActivityRow> months = GroupActivityRows(7, sgMonthly);
    ASSERT_EQ(months.size(), 2);
    EXPECT_EQ(months[0].Month, 202401);
    EXPECT_EQ(months[0].Replied, 5);
    EXPECT_EQ(months[0].Forwarded, 1);
    EXPECT_EQ(months[0].Date, EncodeDate(2024, 1, 3));
    EXPECT_EQ(months[1].Replied, 5);
    EXPECT_EQ(GroupActivityRows(7, sgDaily).size(), 3);
    EXPECT_EQ(GroupActivityRows(7, sgYearly).value(0).Replied, 10);
    EXPECT_TRUE(GroupActivityRows(9, sgWeekly).isEmpty());
    // -1, the group "ALL": the overall counts, not a sum of the responses'.
    EXPECT_TRUE(GroupActivityRows(-1, sgYearly).isEmpty());
    Put(EncodeDate(2024, 2, 3), 7, 2, sttAllMessages, 0);
    const QVector<GroupActivityRow> all = GroupActivityRows(-1, sgYearly);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].Replied, 7);
    EXPECT_EQ(all[0].Forwarded, 2);
}

// The groups of the window are the responses: the group grid lists them with
// the replies counted for each, the group combos offer them after "ALL", and
// the activity pages show the chosen one's counts or all of them.
TEST_F(StatisticsWindowTest, TheGroupsAreTheResponsesOnEveryPage)
{
    Options().DisableStatistics = false;
    Options().StatsChartsTimeScale = sgMonthly;
    Options().StatsChartsStackColumns = false;
    const auto addResponse = [this](const QString &name) { return AddResponse(name, EncodeDate(2023, 12, 1)); };
    const int orders = addResponse(QStringLiteral("Orders"));
    const int returns = addResponse(QStringLiteral("Returns"));
    Put(EncodeDate(2024, 1, 10), 4, 2, sttResponse, orders);
    Put(EncodeDate(2024, 2, 10), 6, 1, sttResponse, returns);
    Put(EncodeDate(2024, 2, 11), 9, 9, sttAllMessages, 0);

    StatisticsDialog w;
    w.pgcStats->setCurrentIndex(0);
    w.show();
    w.cmbShowGroupFields->setCurrentIndex(0);   // "All Columns"
    QAbstractItemModel *groups = w.dxGroups->model();
    ASSERT_EQ(groups->rowCount(), 2);
    EXPECT_EQ(groups->index(0, 0).data().toString(), QStringLiteral("Orders"));
    EXPECT_EQ(groups->index(1, 0).data().toString(), QStringLiteral("Returns"));
    EXPECT_EQ(groups->index(0, 2).data().toString(), DateToStr(EncodeDate(2023, 12, 1)));
    EXPECT_EQ(groups->index(0, 4).data().toString(), QStringLiteral("4"));
    EXPECT_EQ(groups->index(1, 5).data().toString(), DateToStr(EncodeDate(2024, 2, 10)));
    Look(w, QStringLiteral("stats_groups_listed"));

    // The activity graph: all groups (every message's counts, as the
    // activity grid has them), then one of them.
    w.pgcStats->setCurrentIndex(3);
    EXPECT_EQ(ComboTexts(w.cmbActivityGroups),
              (QStringList{QStringLiteral("ALL"), QStringLiteral("Orders"), QStringLiteral("Returns")}));
    EXPECT_EQ(w.cmbActivityGroups->currentText(), QStringLiteral("ALL"));
    EXPECT_EQ(w.chtActivity->chart()->title(), QStringLiteral("Activity for All Groups"));
    ASSERT_TRUE(Set(w.chtActivity, 0));
    EXPECT_EQ(Set(w.chtActivity, 0)->sum(), 9);
    w.cmbActivityGroups->setCurrentIndex(w.cmbActivityGroups->findText(QStringLiteral("Returns")));
    EXPECT_EQ(w.chtActivity->chart()->title(), QStringLiteral("Group Activity for Returns"));
    ASSERT_TRUE(Set(w.chtActivity, 0));
    EXPECT_EQ(Set(w.chtActivity, 0)->sum(), 6);
    Look(w, QStringLiteral("stats_activity_group"));

    // The activity grid: all messages' counts per month, then one group's.
    w.pgcStats->setCurrentIndex(2);
    w.cmbGroupActivityTime->setCurrentIndex(sgMonthly);
    EXPECT_EQ(w.cmbGroupActivity->currentText(), QStringLiteral("ALL"));
    QAbstractItemModel *grid = w.dxGrpActivity->model();
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->index(0, 4).data().toString(), QStringLiteral("9"));
    w.cmbGroupActivity->setCurrentIndex(w.cmbGroupActivity->findText(QStringLiteral("Orders")));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->index(0, 4).data().toString(), QStringLiteral("4"));
}

// The activity grid's "ALL" counts what the program did with every message,
// as the Message Center does: replies with a response, and the deletes,
// archives and forwards that belong to no response (a delete in the respond
// window is recorded as one in the main window is).
TEST_F(StatisticsWindowTest, TheActivityOfAllGroupsCountsDeletesArchivesAndForwards)
{
    Options().DisableStatistics = false;
    const int orders = AddResponse(QStringLiteral("Orders"));
    const int returns = AddResponse(QStringLiteral("Returns"));
    const int profile = 1;
    for (int i = 0; i < 4; ++i)
        dm->RecordStatisticsEvent(profile, orders, seReplied);
    for (int i = 0; i < 3; ++i)
        dm->RecordStatisticsEvent(profile, returns, seReplied);
    dm->RecordStatisticsEvent(profile, -1, seArchived);
    for (int i = 0; i < 3; ++i)
        dm->RecordStatisticsEvent(profile, -1, seDeleted);
    dm->RecordStatisticsEvent(profile, -1, seForwarded);
    dm->FlushStatisticsCounters();

    StatisticsDialog w;
    w.pgcStats->setCurrentIndex(2);
    w.show();
    w.cmbGroupActivityTime->setCurrentIndex(sgYearly);
    QAbstractItemModel *grid = w.dxGrpActivity->model();
    const auto counts = [grid] {
        QStringList texts;
        for (int c = 4; c <= 7; ++c)   // Replied, Forwarded, Archived, Deleted
            texts << grid->index(0, c).data().toString();
        return texts.join(QLatin1Char('/'));
    };
    EXPECT_EQ(w.cmbGroupActivity->currentText(), QStringLiteral("ALL"));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(counts(), QStringLiteral("7/1/1/3"));
    Look(w, QStringLiteral("stats_activity_all"));
    // One group: its replies only.
    w.cmbGroupActivity->setCurrentIndex(w.cmbGroupActivity->findText(QStringLiteral("Returns")));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(counts(), QStringLiteral("3/0/0/0"));
    w.cmbGroupActivity->setCurrentIndex(0);
    EXPECT_EQ(counts(), QStringLiteral("7/1/1/3"));
}

// The group grid, the membership pie and the activity graph read the same
// records: a group's members are the replies counted for its response (the
// activity graph's "Replied" for the group), its last joined day the last of
// them, and the pie cuts the same members into slices.
TEST_F(StatisticsWindowTest, TheGroupGridThePieAndTheActivityGraphAgree)
{
    Options().DisableStatistics = false;
    Options().StatsChartsTimeScale = sgWeekly;
    Options().StatsChartsShowLegends = true;
    const auto addResponse = [this](const QString &name) { return AddResponse(name); };
    const int orders = addResponse(QStringLiteral("Orders"));
    const int returns = addResponse(QStringLiteral("Returns"));
    addResponse(QStringLiteral("Unused"));
    const SerialDateTime today = std::floor(Now());
    Put(today - 20, 4, 0, sttResponse, orders);
    Put(today - 3, 3, 1, sttResponse, orders);
    Put(today - 10, 4, 0, sttResponse, returns);
    Put(today - 2, 9, 9, sttAllMessages, 0);   // the overall counts: no group's
    Put(today - 2, 5, 0, sttProfile, orders);   // a profile's counts: no group's

    StatisticsDialog w;
    w.pgcStats->setCurrentIndex(0);
    w.show();
    EXPECT_EQ(w.cmbShowGroupFields->currentText(), QStringLiteral("Membership Columns"));
    QAbstractItemModel *grid = w.dxGroups->model();
    const struct {
        const char *group;
        const char *members;
        SerialDateTime lastJoined;
    } rows[] = {{"Orders", "7", today - 3}, {"Returns", "4", today - 10}, {"Unused", "0", 0}};
    ASSERT_EQ(grid->rowCount(), 3);
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(rows[r].group);
        EXPECT_EQ(grid->index(r, 0).data().toString(), QString::fromLatin1(rows[r].group));
        EXPECT_EQ(grid->index(r, 1).data().toString(), QString::fromLatin1(rows[r].members));   // Members
        EXPECT_EQ(grid->index(r, 3).data().toString(),                                           // Last Joined
                  rows[r].lastJoined ? DateToStr(rows[r].lastJoined) : QString());
        EXPECT_EQ(grid->index(r, 4).data().toString(), QString::fromLatin1(rows[r].members));   // Sent
        EXPECT_FALSE(w.dxGroups->isColumnHidden(1) || w.dxGroups->isColumnHidden(3));
    }
    Look(w, QStringLiteral("stats_agree_groups"));

    w.pgcStats->setCurrentIndex(3);
    ASSERT_TRUE(Set(w.chtActivity, 0));
    EXPECT_EQ(Set(w.chtActivity, 0)->label(), QStringLiteral("Replied"));
    EXPECT_EQ(Set(w.chtActivity, 0)->sum(), 9);   // every message's
    w.cmbActivityGroups->setCurrentIndex(w.cmbActivityGroups->findText(QStringLiteral("Orders")));
    EXPECT_EQ(Set(w.chtActivity, 0)->sum(), 7);
    Look(w, QStringLiteral("stats_agree_activity"));

    w.pgcStats->setCurrentIndex(1);
    EXPECT_EQ(w.cmbGroupPieGroups->currentText(), QStringLiteral("All Groups Summarized"));
    EXPECT_EQ(w.chtGroupPie->chart()->title(), QStringLiteral("Membership of All Groups Summarized"));
    auto *pie = qobject_cast<QPieSeries *>(w.chtGroupPie->chart()->series().value(0));
    ASSERT_TRUE(pie);
    QStringList slices;
    for (QPieSlice *slice : pie->slices())
        slices << QStringLiteral("%1 %2").arg(slice->label()).arg(slice->value());
    EXPECT_EQ(slices, (QStringList{QStringLiteral("Orders 7"), QStringLiteral("Returns 4")}));
    EXPECT_EQ(pie->sum(), 11);
    Look(w, QStringLiteral("stats_agree_pie"));
}

// The pie's choices: the ten largest groups are shown by name and the rest
// summarized as "Other"; a group without members has no slice.
TEST(MembershipPieTest, TheChoicesCutTheGroupsIntoSlices)
{
    QVector<StatisticsGroup> groups;
    for (int i = 1; i <= 12; ++i) {
        StatisticsGroup g;
        g.Index = i;
        g.Name = QStringLiteral("G%1").arg(i);
        g.Members = i;   // G12 is the largest
        groups << g;
    }
    StatisticsGroup empty;
    empty.Name = QStringLiteral("None");
    groups.insert(3, empty);
    StatisticsGroup tie;   // as large as G5: after it, as in the groups' order
    tie.Name = QStringLiteral("Tie");
    tie.Members = 5;
    groups << tie;
    auto text = [](const QVector<MembershipSlice> &slices) {
        QStringList out;
        for (const MembershipSlice &s : slices)
            out << QStringLiteral("%1:%2").arg(s.Label).arg(s.Members);
        return out.join(QLatin1Char(' '));
    };
    const struct {
        int choice;
        const char *slices;
    } cases[] = {
        {mpcAllGroupsSummarized, "G12:12 G11:11 G10:10 G9:9 G8:8 G7:7 G6:6 G5:5 Tie:5 G4:4 Other:6"},
        {mpcGroupsInOther, "G3:3 G2:2 G1:1"},
        {mpcAllGroups, "G12:12 G11:11 G10:10 G9:9 G8:8 G7:7 G6:6 G5:5 Tie:5 G4:4 G3:3 G2:2 G1:1"},
        {mpcTopTen, "G12:12 G11:11 G10:10 G9:9 G8:8 G7:7 G6:6 G5:5 Tie:5 G4:4"},
        {mpcBottomTen, "G9:9 G8:8 G7:7 G6:6 G5:5 Tie:5 G4:4 G3:3 G2:2 G1:1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text(MembershipPieSlices(groups, c.choice)).toStdString(), c.slices) << c.choice;
    // Ten groups or fewer: nothing is summarized.
    const QVector<StatisticsGroup> few = groups.mid(0, 4);
    EXPECT_EQ(text(MembershipPieSlices(few, mpcAllGroupsSummarized)).toStdString(), "G3:3 G2:2 G1:1");
    EXPECT_TRUE(MembershipPieSlices(few, mpcGroupsInOther).isEmpty());
}

TEST_F(StatisticsWindowTest, TheWindowDrawsTheCountsAndTheChartOptionsRedrawIt)
{
    Options().DisableStatistics = false;
    Options().StatsChartsTimeScale = sgMonthly;
    Options().StatsChartsStackColumns = false;
    Put(EncodeDate(2024, 1, 10), 4, 2, sttAllMessages, 0);
    Put(EncodeDate(2024, 2, 10), 6, 1, sttAllMessages, 0);
    Put(EncodeDate(2024, 2, 11), 9, 9, sttResponse, 3);   // within the counts of every message
    Put(EncodeDate(2024, 2, 12), 3, 0, sttProfile, 1);

    StatisticsDialog w;
    w.pgcStats->setCurrentIndex(3);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Group Activity Graph"));
    EXPECT_TRUE(w.lnkChartOptions->isVisible());
    EXPECT_EQ(w.chtActivity->chart()->title(), QStringLiteral("Activity for All Groups"));
    QBarSet *subscribes = Set(w.chtActivity, 0);
    QBarSet *unsubscribes = Set(w.chtActivity, 1);
    ASSERT_TRUE(subscribes && unsubscribes);
    EXPECT_EQ(subscribes->label(), QStringLiteral("Replied"));
    EXPECT_EQ(unsubscribes->label(), QStringLiteral("Forwarded"));
    ASSERT_EQ(subscribes->count(), 2);
    EXPECT_EQ(subscribes->at(0), 4);
    EXPECT_EQ(subscribes->at(1), 6);
    EXPECT_EQ(unsubscribes->at(0), 2);
    auto *axis = qobject_cast<QBarCategoryAxis *>(w.chtActivity->chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(axis);
    EXPECT_EQ(axis->categories(), (QStringList{QStringLiteral("Jan 2024"), QStringLiteral("Feb 2024")}));
    // The window ends today: no later period; it starts after the first day: an earlier one.
    EXPECT_FALSE(w.tbiActivityNewer->isEnabled());
    EXPECT_FALSE(w.tbiActivityOlder->isEnabled());
    Look(w, QStringLiteral("stats_activity"));

    // "Annually" and stacked columns through the chart options.
    w.popChartOptionsPopup();
    EXPECT_TRUE(w.tbiTime[sgMonthly]->isChecked());
    EXPECT_TRUE(w.tbiStackColumns->isEnabled());
    w.findChild<QAction *>(QStringLiteral("tbiTimeYears"))->trigger();
    EXPECT_EQ(Options().StatsChartsTimeScale, sgYearly);
    EXPECT_EQ(w.Period.StartDate(), w.Period.EndDate - 7300);
    EXPECT_EQ(qobject_cast<QBarCategoryAxis *>(w.chtActivity->chart()->axes(Qt::Horizontal).value(0))->categories(),
              QStringList{QStringLiteral("2024")});
    w.findChild<QAction *>(QStringLiteral("tbiStackColumns"))->trigger();
    EXPECT_TRUE(Options().StatsChartsStackColumns);
    EXPECT_TRUE(qobject_cast<QStackedBarSeries *>(w.chtActivity->chart()->series().value(0)));
    w.findChild<QAction *>(QStringLiteral("tbiShowLegend"))->trigger();
    EXPECT_FALSE(w.chtActivity->chart()->legend()->isVisible());

    // An earlier period: the later one can be reached again once the timer redraws.
    w.findChild<QAction *>(QStringLiteral("tbiTimeDays"))->trigger();
    const SerialDateTime end = w.Period.EndDate;
    w.tbiActivityOlder->setEnabled(true);
    w.tbiActivityOlder->click();
    EXPECT_EQ(w.Period.EndDate, end - 15);
    EXPECT_TRUE(w.tmrUpdateCharts->isActive());
    w.tmrUpdateChartsTimer();
    EXPECT_TRUE(w.tbiActivityNewer->isEnabled());

    // The membership chart sums the profile counts into one line.
    w.pgcStats->setCurrentIndex(4);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Group Membership over Time"));
    EXPECT_EQ(w.chtMembership->chart()->title(), QStringLiteral("Membership of All Groups Combined by Date"));
    auto *line = qobject_cast<QLineSeries *>(w.chtMembership->chart()->series().value(0));
    ASSERT_TRUE(line);
    EXPECT_EQ(line->name(), QStringLiteral("ALL_GROUPS"));
    Look(w, QStringLiteral("stats_membership"));
    w.pgcStats->setCurrentIndex(0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Group Statistics"));
    EXPECT_FALSE(w.lnkChartOptions->isVisible());
    Look(w, QStringLiteral("stats_groups"));
    w.pgcStats->setCurrentIndex(1);
    Look(w, QStringLiteral("stats_pie"));
    w.pgcStats->setCurrentIndex(2);
    EXPECT_EQ(w.cmbGroupActivityTime->currentText(), QStringLiteral("Weekly"));
    Look(w, QStringLiteral("stats_grid"));
}

TEST_F(StatisticsWindowTest, ExportImportAndTheSwitchedOffStatistics)
{
    Options().DisableStatistics = true;
    {
        StatisticsDialog w;
        w.show();
        EXPECT_FALSE(w.pgcStats->isTabVisible(2));
        EXPECT_FALSE(w.pgcStats->isTabVisible(4));
        EXPECT_TRUE(w.pgcStats->isTabVisible(1));
    }
    Options().DisableStatistics = false;
    StatisticsDialog w;
    QList<QAbstractItemView *> exported;
    w.ExportGrid = [&exported](QAbstractItemView *grid) {
        exported << grid;
        return true;
    };
    w.pgcStats->setCurrentIndex(2);
    w.show();
    w.btnExport->click();
    EXPECT_EQ(exported, QList<QAbstractItemView *>{w.dxGrpActivity});

    // A chart without an extension becomes a bitmap; a metafile cannot be made.
    QStringList asked;
    bool overwrite = false;
    w.CheckOverwriteFile = [&](const QString &file) {
        asked << file;
        return overwrite;
    };
    w.pgcStats->setCurrentIndex(3);
    const QString bmp = dir.path() + QStringLiteral("/chart");
    prompter.answerText(bmp);
    w.btnExport->click();
    EXPECT_EQ(prompter.calls().value(0).what, QStringLiteral("save"));
    QFile f(bmp + QStringLiteral(".bmp"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == "BM");
    f.close();
    // An existing file stays unless the user agrees.
    QFile::resize(bmp + QStringLiteral(".bmp"), 2);
    prompter.answerText(bmp + QStringLiteral(".bmp"));
    w.btnExport->click();
    EXPECT_EQ(asked, QStringList{bmp + QStringLiteral(".bmp")});
    EXPECT_EQ(QFileInfo(bmp + QStringLiteral(".bmp")).size(), 2);
    overwrite = true;
    prompter.answerText(bmp + QStringLiteral(".bmp"));
    w.btnExport->click();
    EXPECT_GT(QFileInfo(bmp + QStringLiteral(".bmp")).size(), 2);
    // PNG works; Windows metafiles are refused with the reason, and no file
    // appears under their names; other names are not supported.
    prompter.clear();
    prompter.answerText(dir.path() + QStringLiteral("/chart.PNG"));
    w.btnExport->click();
    EXPECT_EQ(prompter.messages(), QStringList());
    QFile png(dir.path() + QStringLiteral("/chart.PNG"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_TRUE(png.read(4) == "\x89PNG");
    png.close();
    const QString refusal = QStringLiteral("Charts cannot be saved as Windows metafiles (.wmf or .emf) on this system.  "
                                           "Please save the chart as a bitmap (.bmp) or a PNG image (.png).");
    for (const char *name : {"/chart.wmf", "/chart.EMF"}) {
        prompter.clear();
        prompter.answerText(dir.path() + QLatin1String(name));
        w.btnExport->click();
        EXPECT_EQ(prompter.messages(), QStringList{refusal}) << name;
        EXPECT_FALSE(QFileInfo::exists(dir.path() + QLatin1String(name))) << name;
    }
    prompter.clear();
    prompter.answerText(dir.path() + QStringLiteral("/chart.gif"));
    w.btnExport->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("The format that you specified is not supported.")});

    // Printing the chart into a PDF.
    const QString pdf = dir.path() + QStringLiteral("/chart.pdf");
    w.RunPrintDialog = [&pdf](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return true;
    };
    w.btnPrint->click();
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    // A grid is printed from an HTML file of its shown columns.
    w.pgcStats->setCurrentIndex(0);
    QFile::remove(pdf);
    w.btnPrint->click();
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    QString html;
    ASSERT_TRUE(ReadTextFile(w.PrintFileName(), html));
    EXPECT_TRUE(w.PrintFileName().endsWith(QStringLiteral("/~vdrprint.htm")));
    EXPECT_TRUE(html.contains(QStringLiteral("<th>Members</th>")));
    EXPECT_FALSE(html.contains(QStringLiteral("<th>Sent</th>")));   // hidden by "Membership Columns"

    // The import asks first and sets the day's overall counts.
    const QString csv = dir.path() + QStringLiteral("/stats.csv");
    ASSERT_TRUE(WriteTextFile(csv, QStringLiteral("3/1/2024,3,1,0,2\r\n")));
    prompter.clear();
    prompter.answer(mrYes);
    prompter.answerText(csv);
    w.pgcStats->setCurrentIndex(2);
    w.btnImportStats->click();
    ASSERT_GE(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages()[0],
              QStringLiteral("This will import records into your statistics table.  Note the import file must be in "
                             "CSV format with the following field order:\r\n\r\nDATE,REPLIED_COUNT,FORWARDED_COUNT,"
                             "ARCHIVED_COUNT,DELETED_COUNT"));
    EXPECT_EQ(prompter.calls()[1].caption, QStringLiteral("Select a File to Import"));
    EXPECT_EQ(prompter.messages().last(), QStringLiteral("Imported 1 statistics record"));
    EXPECT_EQ(w.FirstDate, EncodeDate(2024, 3, 1));
}

// The window keeps its place and size as the main and respond windows do,
// under its own section, and has them again at the next start of the
// program; the response list editor keeps its own.
TEST_F(StatisticsWindowTest, TheWindowKeepsItsPlaceAndSize)
{
    const QString key = QStringLiteral("Software\\Orvelt\\Vandor Relay\\FormPos\\Statistics");
    const auto normPos = [&key] {
        return RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, key, QStringLiteral("NormPos"));
    };
    ASSERT_TRUE(normPos().isEmpty());
    {
        StatisticsDialog w;
        w.show();
        w.resize(900, 610);
        w.btnClose->click();
        EXPECT_FALSE(w.isVisible());
    }
    const QStringList stored = normPos().split(QLatin1Char(','));
    ASSERT_EQ(stored.size(), 4) << normPos().toStdString();
    EXPECT_EQ(stored[2].toInt() - stored[0].toInt(), 900);
    EXPECT_EQ(stored[3].toInt() - stored[1].toInt(), 610);
    // In the registry file, where the next start of the program reads it.
    EXPECT_TRUE(IniFile(RegistryStore::FileName(RegRoot::HKEY_CURRENT_USER)).SectionExists(key));

    // The response list editor's place is not the statistics window's.
    {
        ResponseListEditor editor;
        editor.show();
        EXPECT_NE(editor.size(), QSize(900, 610));
        editor.resize(500, 400);
        editor.close();
    }
    EXPECT_EQ(normPos(), stored.join(QLatin1Char(',')));

    StatisticsDialog again;
    again.show();
    EXPECT_EQ(again.size(), QSize(900, 610));
    Look(again, QStringLiteral("statistics_window_placed"));
    again.btnClose->click();
}

TEST_F(StatisticsWindowTest, GraphSettingsNeedABarAndHandBackWhatWasChosen)
{
    GraphSettingsDialog w;
    GraphSettings s;
    s.Style = 2;
    s.WeekCount = 26;
    s.VisibleBars = QStringLiteral("1010");
    s.StackBars = false;
    w.FormShow(s);
    w.show();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Main Graph Settings"));
    EXPECT_EQ(w.cmbStyle->currentText(), QStringLiteral("Enhanced 3D"));
    EXPECT_EQ(w.spnWeekCount->Value(), 26);
    EXPECT_EQ(w.cbxFields->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(w.cbxFields->item(1)->checkState(), Qt::Unchecked);
    Look(w, QStringLiteral("graph_settings"));
    for (int i = 0; i < 4; ++i)
        w.cbxFields->item(i)->setCheckState(Qt::Unchecked);
    w.btnOK->click();
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not chosen any bars to display")});
    EXPECT_TRUE(w.isVisible());
    w.cbxFields->item(3)->setCheckState(Qt::Checked);
    w.chkStackBars->setChecked(true);
    w.btnOK->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.ModalResult(), int(mrOK));
    const GraphSettings back = w.Settings();
    EXPECT_EQ(back.VisibleBars, QStringLiteral("0001"));
    EXPECT_TRUE(back.StackBars);
    EXPECT_EQ(back.Style, 2);
}

TEST_F(StatisticsWindowTest, TheGridsKeepTheirColumnLayoutsAndThreeDStylesDrawFlat)
{
    Options().DisableStatistics = false;
    QDir().mkpath(services.SettingsFolder());
    {
        StatisticsDialog w;
        w.pgcStats->setCurrentIndex(2);
        w.show();
        QHeaderView *activity = w.dxGrpActivity->header();
        activity->resizeSection(4, 133);
        activity->moveSection(activity->visualIndex(5), 1);
        // The group grid fits its columns to the window: only their places count.
        w.dxGroups->header()->moveSection(w.dxGroups->header()->visualIndex(2), 0);
        w.btnClose->click();
        EXPECT_FALSE(w.isVisible());
    }
    ASSERT_TRUE(QFileInfo::exists(services.SettingsFolder(QStringLiteral("GridLayouts.ddt"))));
    StatisticsDialog w;
    w.show();
    EXPECT_EQ(w.pgcStats->currentIndex(), 2);
    EXPECT_EQ(w.dxGrpActivity->header()->sectionSize(4), 133);
    EXPECT_EQ(w.dxGrpActivity->header()->visualIndex(5), 1);
    EXPECT_EQ(w.dxGroups->header()->visualIndex(2), 0);

    // The 3-D styles draw the same flat bars as the 2-D one.
    Put(EncodeDate(2024, 3, 1), 4, 2, sttAllMessages, 0);
    Options().StatsChartsTimeScale = sgWeekly;
    QVector<QPair<qreal, qreal>> drawn;
    for (int style : {csStandard2D, csStandard3D, csEnhanced3D}) {
        w.pgcStats->setCurrentIndex(3);
        w.tbiChart2DClick(style);
        QBarSet *replied = Set(w.chtActivity, 0);
        QBarSet *forwarded = Set(w.chtActivity, 1);
        ASSERT_TRUE(replied && forwarded);
        ASSERT_EQ(replied->count(), 1) << style;
        drawn.append({replied->at(0), forwarded->at(0)});
        Look(w, QStringLiteral("stats_style%1").arg(style));
    }
    EXPECT_EQ(drawn, (QVector<QPair<qreal, qreal>>(3, {4, 2})));
}

// Every redraw takes the chart's axes away: the old ones are deleted, not
// left behind (each redraw of a chart made two new ones).
// The counts' axis of the charts names whole numbers, each once, from 0 up
// to the highest count or just past it: a single message is not drawn
// against "0, 0, 0, 0, 0, 1".
TEST_F(StatisticsWindowTest, TheCountAxisNamesEachWholeCountOnce)
{
    Options().DisableStatistics = false;
    Options().StatsChartsTimeScale = sgMonthly;
    Options().StatsChartsStackColumns = false;
    const struct {
        int highest;
        QStringList labels;
    } cases[] = {
        {1, {"0", "1"}},
        {3, {"0", "1", "2", "3"}},
        {7, {"0", "1", "2", "3", "4", "5", "6", "7"}},
        {100, {"0", "20", "40", "60", "80", "100"}},
        {1234, {"0", "200", "400", "600", "800", "1000", "1200", "1400"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.highest);
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Stats"));
        Put(EncodeDate(2024, 1, 10), c.highest, 0, sttResponse, 3);
        Put(EncodeDate(2024, 2, 10), c.highest > 1 ? 1 : 0, 0, sttResponse, 3);
        Put(EncodeDate(2024, 2, 12), c.highest, 0, sttAllMessages, 0);
        StatisticsDialog w;
        w.resize(700, 500);
        w.show();
        w.pgcStats->setCurrentIndex(3);
        Look(w, QStringLiteral("stats_axis_activity_%1").arg(c.highest));
        EXPECT_EQ(LeftAxisLabels(w.chtActivity), c.labels);
        // The line chart's counts too: whole numbers going up, each once.
        w.pgcStats->setCurrentIndex(4);
        Look(w, QStringLiteral("stats_axis_membership_%1").arg(c.highest));
        const QStringList labels = LeftAxisLabels(w.chtMembership);
        ASSERT_GE(labels.size(), 2) << labels.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(labels.first(), QStringLiteral("0"));
        for (int i = 1; i < labels.size(); ++i) {
            bool whole = false;
            EXPECT_GT(labels[i].toInt(&whole), labels[i - 1].toInt()) << labels.join(QLatin1Char(',')).toStdString();
            EXPECT_TRUE(whole) << labels[i].toStdString();
        }
    }
}

TEST_F(StatisticsWindowTest, RedrawsDeleteTheAxesTheyReplace)
{
    Options().DisableStatistics = false;
    Options().StatsChartsTimeScale = sgMonthly;
    Put(EncodeDate(2024, 1, 10), 4, 2, sttResponse, 3);
    Put(EncodeDate(2024, 2, 12), 3, 0, sttProfile, 1);
    StatisticsDialog w;
    w.show();
    for (int page : {3, 4}) {
        w.pgcStats->setCurrentIndex(page);
        QChart *chart = (page == 3 ? w.chtActivity : w.chtMembership)->chart();
        for (int redraw = 0; redraw < 3; ++redraw) {
            QList<QPointer<QAbstractAxis>> before;
            for (QAbstractAxis *axis : chart->axes())
                before << axis;
            ASSERT_EQ(before.size(), 2) << page;
            w.tmrUpdateChartsTimer();
            ASSERT_EQ(chart->axes().size(), 2) << page;
            for (const QPointer<QAbstractAxis> &axis : before)
                EXPECT_TRUE(axis.isNull()) << "page " << page << ", redraw " << redraw;
        }
    }
}

} // namespace
