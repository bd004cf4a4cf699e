#include "records/ui/StatisticsDialog.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/AppServices.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/DatePeriods.h"
#include "shared/FileRoutines.h"
#include "shared/ui/CountAxis.h"
#include "shared/ui/ColorComboBox.h"
#include "shared/ui/SpinEdit.h"
#include "shared/ui/CheckListRoutines.h"
#include "settings/ui/SettingsControls.h"
#include "shared/ui/GlyphButton.h"
#include "data/DataModule.h"
#include "platform/Table.h"
#include "platform/Text.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QPieSeries>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedBarSeries>
#include <QStandardItemModel>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QValueAxis>
#include "platform/ProgramServices.h"

namespace {
int RememberedPage = 0;

QString ChartMetafileRefusal()
{
    return QStringLiteral("Charts cannot be saved as Windows metafiles (.wmf or .emf) on this system.  Please save the "
                          "chart as a bitmap (.bmp) or a PNG image (.png).");
}

QToolButton *PeriodButton(Qt::ArrowType arrow, const char *name, const QString &hint, QWidget *parent)
{
    auto *b = Named(new QToolButton(parent), name);
    b->setArrowType(arrow);
    b->setToolTip(hint);
    return b;
}

QComboBox *Combo(const char *name, const QStringList &items, QWidget *parent)
{
    auto *c = Named(new QComboBox(parent), name);
    c->addItems(items);
    return c;
}

// A chart view with no series yet.
QChartView *ChartView(const char *name, QWidget *parent)
{
    auto *view = Named(new QChartView(parent), name);
    view->setRenderHint(QPainter::Antialiasing);
    view->chart()->setAnimationOptions(QChart::NoAnimation);
    view->setMinimumSize(420, 260);
    return view;
}

// The value axis of a chart as the statistics routines left it.
QValueAxis *ValueAxis(const StatisticsChart &settings)
{
    auto *y = new QValueAxis;
    y->setLabelFormat(QStringLiteral("%d"));
    if (!settings.LeftAxisAutomaticMaximum)
        SetCountAxisRange(y, settings.LeftAxisMinimum, settings.LeftAxisMaximum, false);
    return y;
}

void FitValueAxis(QValueAxis *y, const StatisticsChart &settings, double maximum)
{
    if (!settings.LeftAxisAutomaticMaximum)
        return;
    SetCountAxisRange(y, settings.LeftAxisAutomaticMinimum ? 0 : settings.LeftAxisMinimum, maximum, true);
}

// The diameter of a line chart's point markers, in pixels.
constexpr qreal PointMarkerSize = 8;

const char *const TimeCaptions[5] = {"Daily", "Weekly", "Monthly", "Quarterly", "Yearly"};
} // namespace

void ClearChart(QChart *chart)
{
    chart->removeAllSeries();
    // A removed axis is no longer the chart's: it is deleted here.
    for (QAbstractAxis *axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

StatisticsDialog::StatisticsDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgStats"));
    setWindowTitle(QStringLiteral("Statistics of Responses Used"));
    RunPrintDialog = [this](QPrinter &printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    auto *main = new QVBoxLayout(this);
    pgcStats = Named(new QTabWidget(this), "pgcStats");
    main->addWidget(pgcStats, 1);

    // Page 0: the groups.
    auto *groups = new QWidget(pgcStats);
    {
        auto *l = new QVBoxLayout(groups);
        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("Display:"), groups));
        cmbShowGroupFields = Combo("cmbShowGroupFields",
                                   {QStringLiteral("All Columns"), QStringLiteral("Membership Columns"),
                                    QStringLiteral("Sending Columns")},
                                   groups);
        top->addWidget(cmbShowGroupFields);
        top->addStretch(1);
        l->addLayout(top);
        dxGroups = Named(new QTreeView(groups), "dxGroups");
        m_groups = new QStandardItemModel(0, 10, this);
        m_groups->setHorizontalHeaderLabels({QStringLiteral("Group"), QStringLiteral("Members"), QStringLiteral("Created"),
                                             QStringLiteral("Last Joined"), QStringLiteral("Sent"),
                                             QStringLiteral("Last Sent"), QStringLiteral("Received"),
                                             QStringLiteral("Last Received"), QStringLiteral("Sending Permission"),
                                             QStringLiteral("Welcome Message")});
        dxGroups->setModel(m_groups);
        dxGroups->setRootIsDecorated(false);
        l->addWidget(dxGroups, 1);
        connect(cmbShowGroupFields, &QComboBox::currentIndexChanged, this, &StatisticsDialog::cmbShowGroupFieldsChange);
    }
    pgcStats->addTab(groups, QStringLiteral("Group Information"));

    // Page 1: the membership pie.
    auto *pie = new QWidget(pgcStats);
    {
        auto *l = new QVBoxLayout(pie);
        cmbGroupPieGroups = Combo("cmbGroupPieGroups",
                                  {QStringLiteral("All Groups Summarized"), QStringLiteral("Groups in \"Other\""),
                                   QStringLiteral("All Groups"), QStringLiteral("Top Ten Groups"),
                                   QStringLiteral("Bottom Ten Groups")},
                                  pie);
        auto *top = new QHBoxLayout;
        top->addWidget(cmbGroupPieGroups);
        top->addStretch(1);
        l->addLayout(top);
        chtGroupPie = ChartView("chtGroupPie", pie);
        l->addWidget(chtGroupPie, 1);
        connect(cmbGroupPieGroups, &QComboBox::currentIndexChanged, this, &StatisticsDialog::cmbGroupPieGroupsChange);
    }
    pgcStats->addTab(pie, QStringLiteral("Group Membership"));

    // Page 2: the activity grid.
    auto *activity = new QWidget(pgcStats);
    {
        auto *l = new QVBoxLayout(activity);
        auto *top = new QHBoxLayout;
        top->addWidget(new QLabel(QStringLiteral("Group:"), activity));
        cmbGroupActivity = Named(new QComboBox(activity), "cmbGroupActivity");
        cmbGroupActivity->setMinimumWidth(160);
        top->addWidget(cmbGroupActivity);
        top->addWidget(new QLabel(QStringLiteral("Time Scale:"), activity));
        QStringList scales;
        for (const char *c : TimeCaptions)
            scales << QString::fromLatin1(c);
        cmbGroupActivityTime = Combo("cmbGroupActivityTime", scales, activity);
        top->addWidget(cmbGroupActivityTime);
        top->addStretch(1);
        btnImportStats = NamedButton(QStringLiteral("Import..."), "btnImportStats", activity);
        top->addWidget(btnImportStats);
        l->addLayout(top);
        dxGrpActivity = Named(new QTreeView(activity), "dxGrpActivity");
        m_activity = new QStandardItemModel(0, 9, this);
        m_activity->setHorizontalHeaderLabels({QStringLiteral("Date"), QStringLiteral("Month"), QStringLiteral("Quarter"),
                                               QStringLiteral("Year"), QStringLiteral("Replied"),
                                               QStringLiteral("Forwarded"), QStringLiteral("Archived"),
                                               QStringLiteral("Deleted"), QStringLiteral("Index")});
        dxGrpActivity->setModel(m_activity);
        dxGrpActivity->setRootIsDecorated(false);
        dxGrpActivity->setColumnHidden(8, true);
        l->addWidget(dxGrpActivity, 1);
        connect(cmbGroupActivity, &QComboBox::currentIndexChanged, this, &StatisticsDialog::cmbGroupActivityChange);
        connect(cmbGroupActivityTime, &QComboBox::currentIndexChanged, this, &StatisticsDialog::cmbGroupActivityChange);
        connect(btnImportStats, &QPushButton::clicked, this, &StatisticsDialog::btnImportStatsClick);
    }
    pgcStats->addTab(activity, QStringLiteral("Group Activity"));

    // Page 3: the activity graph.
    auto *graph = new QWidget(pgcStats);
    {
        auto *l = new QVBoxLayout(graph);
        auto *top = new QHBoxLayout;
        cmbActivityGroups = Named(new QComboBox(graph), "cmbActivityGroups");
        cmbActivityGroups->setMinimumWidth(160);
        top->addWidget(cmbActivityGroups);
        top->addStretch(1);
        tbiActivityOlder = PeriodButton(Qt::LeftArrow, "tbiActivityOlder", QStringLiteral("Previous time period"), graph);
        tbiActivityNewer = PeriodButton(Qt::RightArrow, "tbiActivityNewer", QStringLiteral("Next time period"), graph);
        top->addWidget(tbiActivityOlder);
        top->addWidget(tbiActivityNewer);
        l->addLayout(top);
        chtActivity = ChartView("chtActivity", graph);
        l->addWidget(chtActivity, 1);
        connect(cmbActivityGroups, &QComboBox::currentIndexChanged, this, &StatisticsDialog::cmbActivityGroupsChange);
        connect(tbiActivityOlder, &QToolButton::clicked, this, [this] { tbiMembershipOlderClick(-1); });
        connect(tbiActivityNewer, &QToolButton::clicked, this, [this] { tbiMembershipOlderClick(+1); });
    }
    pgcStats->addTab(graph, QStringLiteral("Activity Graph"));

    // Page 4: membership over time.
    auto *membership = new QWidget(pgcStats);
    {
        auto *l = new QVBoxLayout(membership);
        auto *top = new QHBoxLayout;
        cmbMembershipDisplay = Named(new QComboBox(membership), "cmbMembershipDisplay");
        top->addWidget(cmbMembershipDisplay);
        top->addStretch(1);
        tbiMembershipOlder =
            PeriodButton(Qt::LeftArrow, "tbiMembershipOlder", QStringLiteral("Previous time period"), membership);
        tbiMembershipNewer =
            PeriodButton(Qt::RightArrow, "tbiMembershipNewer", QStringLiteral("Next time period"), membership);
        top->addWidget(tbiMembershipOlder);
        top->addWidget(tbiMembershipNewer);
        l->addLayout(top);
        chtMembership = ChartView("chtMembership", membership);
        l->addWidget(chtMembership, 1);
        connect(tbiMembershipOlder, &QToolButton::clicked, this, [this] { tbiMembershipOlderClick(-1); });
        connect(tbiMembershipNewer, &QToolButton::clicked, this, [this] { tbiMembershipOlderClick(+1); });
        connect(cmbMembershipDisplay, &QComboBox::currentIndexChanged, this, &StatisticsDialog::cmbMembershipDisplayChange);
    }
    pgcStats->addTab(membership, QStringLiteral("Membership by Date"));

    // The chart options and the buttons.
    auto *bottom = new QHBoxLayout;
    lnkChartOptions = Named(new QLabel(QStringLiteral("<a href=\"#\">Chart Options</a>"), this), "lnkChartOptions");
    connect(lnkChartOptions, &QLabel::linkActivated, this, &StatisticsDialog::lnkChartOptionsClick);
    bottom->addWidget(lnkChartOptions);
    bottom->addStretch(1);
    btnExport = NamedButton(QStringLiteral("Export..."), "btnExport", this);
    btnPrint = NamedButton(QStringLiteral("Print..."), "btnPrint", this);
    btnHelp = NamedButton(QStringLiteral("Help"), "btnHelp", this);
    btnClose = NamedButton(QStringLiteral("Close"), "btnClose", this);
    btnClose->SetCancel(true);
    for (GlyphButton *b : {btnExport, btnPrint, btnHelp, btnClose})
        bottom->addWidget(b);
    main->addLayout(bottom);
    connect(btnExport, &QPushButton::clicked, this, &StatisticsDialog::btnExportClick);
    connect(btnPrint, &QPushButton::clicked, this, &StatisticsDialog::btnPrintClick);
    connect(btnHelp, &QPushButton::clicked, this, [] { ShowHelpTopic(HelpTopics::Statistics); });
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });   // btnCloseClick

    popChartOptions = Named(new QMenu(this), "popChartOptions");
    QMenu *time = popChartOptions->addMenu(QStringLiteral("Time Scale"));
    time->menuAction()->setObjectName(QStringLiteral("tbiTimeScale"));
    const char *timeNames[5] = {"tbiTimeDays", "tbiTimeWeeks", "tbiTimeMonths", "tbiTimeQuarters", "tbiTimeYears"};
    const char *timeItems[5] = {"Daily", "Weekly", "Monthly", "Quarterly", "Annually"};
    for (int i = 0; i < 5; ++i) {
        tbiTime[i] = time->addAction(QString::fromLatin1(timeItems[i]));
        tbiTime[i]->setObjectName(QLatin1String(timeNames[i]));
        tbiTime[i]->setCheckable(true);
        connect(tbiTime[i], &QAction::triggered, this, [this, i] { tbiTimeDaysClick(i); });
    }
    QMenu *style = popChartOptions->addMenu(QStringLiteral("Chart Style"));
    const char *styleNames[3] = {"tbiChart2D", "tbiChart3D", "tbiChartEnhanced3D"};
    const char *styleItems[3] = {"Standard 2D", "Standard 3D", "Enhanced 3D"};
    for (int i = 0; i < 3; ++i) {
        tbiStyle[i] = style->addAction(QString::fromLatin1(styleItems[i]));
        tbiStyle[i]->setObjectName(QLatin1String(styleNames[i]));
        tbiStyle[i]->setCheckable(true);
        connect(tbiStyle[i], &QAction::triggered, this, [this, i] { tbiChart2DClick(i); });
    }
    tbiStackColumns = popChartOptions->addAction(QStringLiteral("Stack Columns"));
    tbiStackColumns->setObjectName(QStringLiteral("tbiStackColumns"));
    tbiRotateLabels = popChartOptions->addAction(QStringLiteral("Rotated Axis Labels"));
    tbiRotateLabels->setObjectName(QStringLiteral("tbiRotateLabels"));
    tbiShowLegend = popChartOptions->addAction(QStringLiteral("Show Legend"));
    tbiShowLegend->setObjectName(QStringLiteral("tbiShowLegend"));
    for (QAction *a : {tbiStackColumns, tbiRotateLabels, tbiShowLegend})
        a->setCheckable(true);
    connect(tbiStackColumns, &QAction::triggered, this, &StatisticsDialog::tbiStackColumnsClick);
    connect(tbiRotateLabels, &QAction::triggered, this, &StatisticsDialog::tbiRotateLabelsClick);
    connect(tbiShowLegend, &QAction::triggered, this, &StatisticsDialog::tbiShowLegendClick);
    connect(popChartOptions, &QMenu::aboutToShow, this, &StatisticsDialog::popChartOptionsPopup);

    tmrUpdateCharts = Named(new QTimer(this), "tmrUpdateCharts");
    tmrUpdateCharts->setSingleShot(true);
    tmrUpdateCharts->setInterval(250);
    connect(tmrUpdateCharts, &QTimer::timeout, this, &StatisticsDialog::tmrUpdateChartsTimer);

    // FormCreate.
    FirstDate = FirstStatisticsDate();
    if (theDataModule && theDataModule->tblResponses && theDataModule->tblResponses->Filtered())
        theDataModule->tblResponses->SetFiltered(false);
    cmbMembershipDisplay->addItems({QStringLiteral("All Groups Combined"), QStringLiteral("Top 10 Groups"),
                                    QStringLiteral("Bottom 10 Groups"), QStringLiteral(" "),
                                    QStringLiteral("Specific Group:")});
    cmbMembershipDisplay->setCurrentIndex(0);
    cmbGroupPieGroups->setCurrentIndex(0);
    FillGroups();
    {
        const QSignalBlocker block(cmbGroupActivityTime);
        cmbGroupActivityTime->setCurrentIndex(sgWeekly);
    }
    Period.EndDate = Now();
    Period.Scale = Options().StatsChartsTimeScale;
    {
        const QSignalBlocker block(cmbShowGroupFields);
        cmbShowGroupFields->setCurrentIndex(1);
    }
    pgcStats->setCurrentIndex(qBound(0, RememberedPage, pgcStats->count() - 1));
    connect(pgcStats, &QTabWidget::currentChanged, this, &StatisticsDialog::pgcStatsChange);
    resize(720, 520);
    UsePlacement(QStringLiteral("Software\\Orvelt\\Vandor Relay\\FormPos"), QStringLiteral("Statistics"));
}

QString StatisticsDialog::PrintFileName() const
{
    return AddTrailingBackslash(QStandardPaths::writableLocation(QStandardPaths::TempLocation)) +
           QStringLiteral("~vdrprint.htm");
}

void StatisticsDialog::showEvent(QShowEvent *event)
{
    DialogBase::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void StatisticsDialog::closeEvent(QCloseEvent *event)
{
    RememberedPage = pgcStats->currentIndex();
    DialogBase::closeEvent(event);
}

bool StatisticsDialog::FormCloseQuery(int result)
{
    // FormClose: the grids' layouts go back to their file, the page is remembered.
    RememberedPage = pgcStats->currentIndex();
    if (m_shown)
        SaveGridLayouts();
    return DialogBase::FormCloseQuery(result);
}

QString StatisticsDialog::GridLayoutsFileName() const
{
    return Services().appServices->SettingsFolder(QStringLiteral("GridLayouts.ddt"));
}

// Each column of the two grids keeps its width and its place among the
// others; which columns show follows the column display and the time scale.
void StatisticsDialog::SaveGridLayouts()
{
    try {
        IniFile ini(GridLayoutsFileName());
        ini.Load();
        for (QTreeView *grid : {dxGroups, dxGrpActivity}) {
            QHeaderView *header = grid->header();
            for (int c = 0; c < header->count(); ++c) {
                const QString section = GridLayoutSection(grid, c);
                ini.WriteInteger(section, QStringLiteral("Index"), header->visualIndex(c));
                if (!header->isSectionHidden(c))
                    ini.WriteInteger(section, QStringLiteral("Width"), header->sectionSize(c));
            }
        }
        ini.UpdateFile();
    } catch (const std::exception &e) {
        LogError(Routine("FormClose"), e);
    }
}

void StatisticsDialog::LoadGridLayouts()
{
    IniFile ini(GridLayoutsFileName());
    if (!ini.Load())
        return;
    for (QTreeView *grid : {dxGroups, dxGrpActivity}) {
        QHeaderView *header = grid->header();
        QVector<QPair<int, int>> places;
        for (int c = 0; c < header->count(); ++c) {
            const QString section = GridLayoutSection(grid, c);
            const int width = ini.ReadInteger(section, QStringLiteral("Width"), -1);
            if (width > 0)
                header->resizeSection(c, width);
            places.append({ini.ReadInteger(section, QStringLiteral("Index"), header->visualIndex(c)), c});
        }
        std::sort(places.begin(), places.end());
        for (const auto &place : places)
            header->moveSection(header->visualIndex(place.second), qBound(0, place.first, header->count() - 1));
    }
}

QString StatisticsDialog::GridLayoutSection(QTreeView *Grid, int Column)
{
    return QStringLiteral("dlgStats.") + Grid->objectName() + QLatin1Char('_') + QString::number(Column);
}

void StatisticsDialog::FormShow()
{
    try {
        LoadGridLayouts();
    } catch (const std::exception &e) {
        LogError(Routine("FormShow"), e);
    }
    cmbShowGroupFieldsChange();
    const bool hide = Options().DisableStatistics;
    for (int page = 2; page <= 4; ++page)
        pgcStats->setTabVisible(page, !hide);
    if (hide && pgcStats->currentIndex() >= 2)
        pgcStats->setCurrentIndex(0);
    ApplyLegends();
    pgcStatsChange();
}

void StatisticsDialog::MarkAllUndrawn()
{
    for (bool &d : m_drawn)
        d = false;
}

void StatisticsDialog::pgcStatsChange()
{
    const int page = pgcStats->currentIndex();
    RememberedPage = page;
    setWindowTitle(StatsPageCaption(page));
    lnkChartOptions->setVisible(page == 1 || page == 3 || page == 4);
    ShowPage(page);
}

void StatisticsDialog::ShowPage(int Page)
{
    if (Page < 0 || Page > 4 || m_drawn[Page])
        return;
    m_drawn[Page] = true;
    switch (Page) {
    case 1: DrawMembershipPie(); break;
    case 2: DrawGroupActivity(); break;
    case 3: DrawActivityGraph(); break;
    case 4: DrawMembershipChart(); break;
    default: break;
    }
}

void StatisticsDialog::DrawMembershipPie()
{
    QChart *chart = chtGroupPie->chart();
    ClearChart(chart);
    chart->setTitle(QStringLiteral("Membership of ") + cmbGroupPieGroups->currentText());
    // The members of the groups the grid lists.
    auto *pie = new QPieSeries;
    pie->setObjectName(QStringLiteral("srsGroupPie"));
    for (const MembershipSlice &s : MembershipPieSlices(m_groupList, cmbGroupPieGroups->currentIndex()))
        pie->append(s.Label, s.Members);
    chart->addSeries(pie);
    ApplyPieStyle(Options().StatsChartsStyle);
    ApplyLegends();
}

void StatisticsDialog::ApplyPieStyle(int Style)
{
    // Qt Charts draws flat: the style shows in the pie's exploded slice.
    auto *pieSeries = chtGroupPie->chart()->series().isEmpty()
                          ? nullptr
                          : qobject_cast<QPieSeries *>(chtGroupPie->chart()->series().first());
    if (!pieSeries)
        return;
    QPieSlice *biggest = nullptr;
    for (QPieSlice *slice : pieSeries->slices()) {
        slice->setExploded(false);
        if (!biggest || slice->value() > biggest->value())
            biggest = slice;
    }
    if (biggest && Style == csEnhanced3D) {
        biggest->setExploded(true);
        biggest->setExplodeDistanceFactor(0.15);
    }
}

void StatisticsDialog::UpdatePeriodButtons(QToolButton *older, QToolButton *newer)
{
    newer->setEnabled(Period.CanMoveNewer(Now()));
    older->setEnabled(Period.CanMoveOlder(FirstDate));
}

void StatisticsDialog::DrawActivityGraph()
{
    Hourglass hourglass = ShowHourglass();
    Period.ClampToNow(Now());
    Period.Scale = Options().StatsChartsTimeScale;
    StatisticsChart settings;
    // The graph counts what the group's activity table counts, every bar
    // its whole period.
    ChartSeries points[4];
    const QVariant key = cmbActivityGroups->currentData();
    const GroupStatisticsKey group = StatisticsOfGroup(key.isValid() ? key.toInt() : -1);
    FillStatisticsChart(group.Type, group.Key, settings, 0, Period.Scale, Options().StatsChartsStyle,
                        Period.FirstDayShown(), Period.EndDate, &points[0], &points[1], &points[2], &points[3]);
    QChart *chart = chtActivity->chart();
    ClearChart(chart);
    const QString groupName = cmbActivityGroups->currentText();
    chart->setTitle(groupName == AllGroupsText || groupName.isEmpty() ? QStringLiteral("Activity for All Groups")
                                                                       : QStringLiteral("Group Activity for ") + groupName);
    QAbstractBarSeries *series = Options().StatsChartsStackColumns
                                     ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                                     : static_cast<QAbstractBarSeries *>(new QBarSeries);
    series->setObjectName(QStringLiteral("srsActivity"));
    // The bars and their colours as the Message Center's chart has them.
    const struct {
        const char *title;
        const char *name;
        QColor colour;
    } bars[4] = {{"Replied", "srsSubscribes", Qt::blue},
                 {"Forwarded", "srsUnsubscribes", Qt::darkGreen},
                 {"Archived", "srsArchived", QColor(184, 134, 11)},
                 {"Deleted", "srsDeleted", QColor(255, 128, 128)}};
    QStringList categories;
    for (const ChartPoint &p : points[0].Points)
        categories << p.Label;
    QVector<double> heights(categories.size(), 0.0);
    for (int i = 0; i < 4; ++i) {
        auto *set = new QBarSet(QString::fromLatin1(bars[i].title));
        set->setObjectName(QLatin1String(bars[i].name));
        set->setColor(bars[i].colour);
        for (int p = 0; p < categories.size(); ++p) {
            const double value = p < points[i].Points.size() ? points[i].Points[p].Value : 0;
            set->append(value);
            heights[p] = Options().StatsChartsStackColumns ? heights[p] + value : qMax(heights[p], value);
        }
        series->append(set);
    }
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(categories);
    x->setLabelsAngle(Options().StatsChartsVerticalLabels ? -90 : 0);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    QValueAxis *y = ValueAxis(settings);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
    FitValueAxis(y, settings, heights.isEmpty() ? 0 : *std::max_element(heights.cbegin(), heights.cend()));
    ApplyLegends();
    UpdatePeriodButtons(tbiActivityOlder, tbiActivityNewer);
}

void StatisticsDialog::DrawMembershipChart()
{
    Hourglass hourglass = ShowHourglass();
    Period.ClampToNow(Now());
    Period.Scale = Options().StatsChartsTimeScale;
    QChart *chart = chtMembership->chart();
    ClearChart(chart);
    chart->setTitle(MembershipChartTitle(cmbMembershipDisplay->currentText()));
    const int style = Options().StatsChartsStyle;

    // The series to draw: the replies of all profiles together, or one line
    // per response with the replies sent with it.
    struct Line {
        QString title;
        int type;
        int key;
    };
    QVector<Line> lines;
    const int choice = cmbMembershipDisplay->currentIndex();
    if (choice == 0) {
        lines << Line{QStringLiteral("ALL_GROUPS"), sttProfile, -1};
    } else if (choice == 1 || choice == 2) {
        QVector<Line> responses;
        if (Table *r = theDataModule ? theDataModule->tblResponses : nullptr) {
            const qint64 keep = r->IsEmpty() ? -1 : r->CurrentKey();
            for (r->First(); !r->Eof(); r->Next())
                responses << Line{r->FieldByName(QStringLiteral("Name")).AsString(), sttResponse, int(r->CurrentKey())};
            if (keep >= 0)
                r->GotoKey(keep);
        }
        lines = choice == 1 ? responses.mid(0, 10) : responses.mid(qMax(0, int(responses.size()) - 10));
    } else if (choice == 4) {
        lines << Line{cmbMembershipDisplay->currentText(), sttResponse, 111};
    }
    StatisticsChart settings;
    QVector<ChartSeries> values;
    // The periods of all lines in time order, each labelled as its first
    // day's point labels it: lines of different responses share one axis.
    QMap<qint64, ChartPoint> periods;
    for (const Line &line : lines) {
        ChartSeries points;
        FillStatisticsChart(line.type, line.key, settings, 0, Period.Scale, style, Period.FirstDayShown(),
                            Period.EndDate, &points);
        values << points;
        for (const ChartPoint &p : points.Points) {
            const auto at = periods.constFind(p.Period);
            if (at == periods.cend() || p.Day < at->Day)
                periods.insert(p.Period, p);
        }
    }
    QStringList categories;
    for (const ChartPoint &p : std::as_const(periods))
        categories << p.Label;
    const QList<qint64> order = periods.keys();
    auto *x = new QBarCategoryAxis;
    x->append(categories.isEmpty() ? QStringList{QString()} : categories);
    x->setLabelsAngle(Options().StatsChartsVerticalLabels ? -90 : 0);
    chart->addAxis(x, Qt::AlignBottom);
    QValueAxis *y = ValueAxis(settings);
    chart->addAxis(y, Qt::AlignLeft);
    double maximum = 0;
    for (int i = 0; i < lines.size(); ++i) {
        auto *series = new QLineSeries;
        series->setName(lines[i].title);
        for (const ChartPoint &p : values[i].Points) {
            series->append(order.indexOf(p.Period), p.Value);
            maximum = qMax(maximum, p.Value);
        }
        // Round point markers in the 2-D style, large enough to be seen;
        // a line of one point draws nothing but its marker.
        if (style == csStandard2D || series->count() == 1) {
            series->setPointsVisible(true);
            series->setMarkerSize(PointMarkerSize);
        }
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
    // The left axis follows the data again.
    settings.LeftAxisAutomaticMaximum = true;
    settings.LeftAxisAutomaticMinimum = true;
    // Half a count of room above the highest point: its marker would be cut
    // in half at the top edge.
    FitValueAxis(y, settings, maximum > 0 ? maximum + 0.5 : maximum);
    ApplyLegends();
    UpdatePeriodButtons(tbiMembershipOlder, tbiMembershipNewer);
}

void StatisticsDialog::DrawGroupActivity()
{
    const int scale = cmbGroupActivityTime->currentIndex();
    m_activity->removeRows(0, m_activity->rowCount());
    // The date column serves the daily and weekly scales; the others show
    // their own period.
    m_activity->setHeaderData(0, Qt::Horizontal, scale == sgDaily ? QStringLiteral("Date") : QStringLiteral("Week"));
    dxGrpActivity->setColumnHidden(0, scale > sgWeekly);
    dxGrpActivity->setColumnHidden(1, scale != sgMonthly);
    dxGrpActivity->setColumnHidden(2, scale != sgQuarterly);
    dxGrpActivity->setColumnHidden(3, scale != sgYearly);
    // The response the group combo names; every message's counts for "ALL".
    const QVariant chosen = cmbGroupActivity->currentData();
    const int key = chosen.isValid() ? chosen.toInt() : -1;
    try {
        for (const GroupActivityRow &row : GroupActivityRows(key, scale)) {
            QList<QStandardItem *> items;
            items << new QStandardItem(DateToStr(row.Date)) << new QStandardItem(YearMonthToText(row.Month))
                  << new QStandardItem(YearQuarterToText(row.Quarter)) << new QStandardItem(QString::number(row.Year));
            for (int v : {row.Replied, row.Forwarded, row.Archived, row.Deleted})
                items << new QStandardItem(QString::number(v));
            items << new QStandardItem(QString::number(row.Index));
            m_activity->appendRow(items);
        }
    } catch (const std::exception &e) {
        LogError(Routine("cmbGroupActivityChange"), e);
        Services().prompter->Message(
            QStringLiteral("An error was encountered displaying your activity statistics: ") + ErrorText(e),
            MsgKind::Error, mbOK);
    }
}

void StatisticsDialog::cmbGroupActivityChange()
{
    m_drawn[2] = false;
    if (pgcStats->currentIndex() == 2)
        ShowPage(2);
}

void StatisticsDialog::cmbActivityGroupsChange()
{
    m_drawn[3] = false;
    if (pgcStats->currentIndex() == 3)
        ShowPage(3);
}

void StatisticsDialog::FillGroups()
{
    QVector<StatisticsGroup> &groups = m_groupList;
    groups.clear();
    try {
        groups = StatisticsGroups();
    } catch (const std::exception &e) {
        LogError(Routine("FormCreate"), e);
    }
    m_groups->removeRows(0, m_groups->rowCount());
    for (const StatisticsGroup &g : std::as_const(groups)) {
        QList<QStandardItem *> row;
        for (int c = 0; c < m_groups->columnCount(); ++c)
            row << new QStandardItem;
        // The replies counted for the response are its members and the
        // replies sent with it.
        const QString lastJoined = g.LastJoined > 0 ? DateToStr(g.LastJoined) : QString();
        row[0]->setText(g.Name);
        row[1]->setText(QString::number(g.Members));
        row[2]->setText(g.Created > 0 ? DateToStr(g.Created) : QString());
        row[3]->setText(lastJoined);
        row[4]->setText(QString::number(g.Members));
        row[5]->setText(lastJoined);
        m_groups->appendRow(row);
    }
    for (QComboBox *combo : {cmbGroupActivity, cmbActivityGroups}) {
        const QSignalBlocker block(combo);
        combo->clear();
        combo->addItem(AllGroupsText, -1);
        for (const StatisticsGroup &g : std::as_const(groups))
            combo->addItem(g.Name, g.Index);
        combo->setCurrentIndex(0);
    }
}

void StatisticsDialog::cmbShowGroupFieldsChange()
{
    // Columns: 0 group, 1 members, 2 created, 3 last joined, 4 sent, 5 last
    // sent, 6 received, 7 last received, 8 sending permission, 9 welcome message.
    const int choice = cmbShowGroupFields->currentIndex();
    QList<int> hidden;
    if (choice == 1)
        hidden = {4, 5, 6, 7, 8, 9};
    else if (choice == 2)
        hidden = {1, 2, 3, 9};
    for (int c = 0; c < m_groups->columnCount(); ++c)
        dxGroups->setColumnHidden(c, hidden.contains(c));
    dxGroups->header()->setSectionResizeMode(choice == 0 ? QHeaderView::Interactive : QHeaderView::Stretch);
}

void StatisticsDialog::cmbMembershipDisplayChange()
{
    m_drawn[4] = false;
    if (pgcStats->currentIndex() == 4)
        ShowPage(4);
}

void StatisticsDialog::cmbGroupPieGroupsChange()
{
    m_drawn[1] = false;
    if (pgcStats->currentIndex() == 1)
        ShowPage(1);
}

void StatisticsDialog::tbiMembershipOlderClick(int Direction)
{
    Period.Move(Direction);
    tmrUpdateCharts->start();
}

void StatisticsDialog::tmrUpdateChartsTimer()
{
    MarkAllUndrawn();
    ShowPage(pgcStats->currentIndex());
}

void StatisticsDialog::lnkChartOptionsClick()
{
    popChartOptions->popup(lnkChartOptions->mapToGlobal(QPoint(0, lnkChartOptions->height())));
}

void StatisticsDialog::popChartOptionsPopup()
{
    const int page = pgcStats->currentIndex();
    for (int i = 0; i < 5; ++i) {
        tbiTime[i]->setEnabled(page == 3 || page == 4);
        tbiTime[i]->setChecked(Options().StatsChartsTimeScale == i);
    }
    for (int i = 0; i < 3; ++i)
        tbiStyle[i]->setChecked(Options().StatsChartsStyle == i);
    tbiStackColumns->setEnabled(page == 3);
    tbiStackColumns->setChecked(Options().StatsChartsStackColumns);
    tbiRotateLabels->setChecked(Options().StatsChartsVerticalLabels);
    tbiShowLegend->setChecked(Options().StatsChartsShowLegends);
}

void StatisticsDialog::tbiTimeDaysClick(int Scale)
{
    Options().StatsChartsTimeScale = Scale;
    Period.Scale = Scale;
    MarkAllUndrawn();
    ShowPage(pgcStats->currentIndex());
}

void StatisticsDialog::tbiChart2DClick(int Style)
{
    Options().StatsChartsStyle = Style;
    // The line markers follow at the redraw.
    ApplyPieStyle(Style);
    MarkAllUndrawn();
    ShowPage(pgcStats->currentIndex());
}

void StatisticsDialog::tbiStackColumnsClick()
{
    Options().StatsChartsStackColumns = !Options().StatsChartsStackColumns;
    m_drawn[3] = false;
    ShowPage(pgcStats->currentIndex());
}

void StatisticsDialog::tbiRotateLabelsClick()
{
    Options().StatsChartsVerticalLabels = !Options().StatsChartsVerticalLabels;
    for (QChartView *view : {chtActivity, chtMembership})
        for (QAbstractAxis *axis : view->chart()->axes(Qt::Horizontal))
            axis->setLabelsAngle(Options().StatsChartsVerticalLabels ? -90 : 0);
}

void StatisticsDialog::tbiShowLegendClick()
{
    Options().StatsChartsShowLegends = !Options().StatsChartsShowLegends;
    ApplyLegends();
}

void StatisticsDialog::ApplyLegends()
{
    const bool show = Options().StatsChartsShowLegends;
    for (QChartView *view : {chtGroupPie, chtActivity, chtMembership})
        view->chart()->legend()->setVisible(show);
    for (QAbstractSeries *s : chtGroupPie->chart()->series())
        if (auto *pie = qobject_cast<QPieSeries *>(s))
            pie->setLabelsVisible(!show);
}

QChartView *StatisticsDialog::CurrentChart() const
{
    switch (pgcStats->currentIndex()) {
    case 1: return chtGroupPie;
    case 3: return chtActivity;
    case 4: return chtMembership;
    default: return nullptr;
    }
}

void StatisticsDialog::btnExportClick()
{
    const int page = pgcStats->currentIndex();
    if (page == 0 || page == 2) {
        if (ExportGrid)
            ExportGrid(page == 0 ? dxGroups : dxGrpActivity);
        return;
    }
    QChartView *chart = CurrentChart();
    if (!chart)
        return;
    QString file = Services().prompter->SaveFile(
        QString(), QString(), QStringLiteral("Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png"), QStringLiteral("Graph.bmp"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".bmp");
    if (QFileInfo::exists(file) && CheckOverwriteFile && !CheckOverwriteFile(file))
        return;
    const QString ext = QFileInfo(file).suffix().toUpper();
    if (ext == QLatin1String("WMF") || ext == QLatin1String("EMF")) {
        // Windows metafiles cannot be written here; say so instead of
        // writing a file under that name that no program reads as one.
        Services().prompter->Message(ChartMetafileRefusal(), MsgKind::Information, mbOK);
        return;
    }
    if (ext != QLatin1String("BMP") && ext != QLatin1String("PNG")) {
        Services().prompter->Message(QStringLiteral("The format that you specified is not supported."),
                                     MsgKind::Information, mbOK);
        return;
    }
    if (!chart->grab().save(file, ext == QLatin1String("PNG") ? "PNG" : "BMP"))
        Services().prompter->Message(QStringLiteral("An error was encountered saving your file"), MsgKind::Warning, mbOK);
}

namespace {
// A printed page says what it shows and when it was printed.
QString PrintedText() { return QStringLiteral("Printed ") + DateTimeToStr(Now()); }

QString GridHtml(QTreeView *grid, const QString &caption)
{
    QAbstractItemModel *model = grid->model();
    QString html = QStringLiteral("<html><head><title>%1</title></head><body><h2>%1</h2><p>%2</p>")
                       .arg(caption.toHtmlEscaped(), PrintedText().toHtmlEscaped());
    html += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\"><tr>");
    QVector<int> columns;
    for (int c = 0; c < model->columnCount(); ++c)
        if (!grid->isColumnHidden(c)) {
            columns << c;
            html += QStringLiteral("<th>%1</th>").arg(model->headerData(c, Qt::Horizontal).toString().toHtmlEscaped());
        }
    html += QStringLiteral("</tr>");
    for (int r = 0; r < model->rowCount(); ++r) {
        html += QStringLiteral("<tr>");
        for (int c : columns)
            html += QStringLiteral("<td>%1</td>").arg(model->index(r, c).data().toString().toHtmlEscaped());
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table></body></html>");
}
} // namespace

void StatisticsDialog::btnPrintClick()
{
    const int page = pgcStats->currentIndex();
    const QString caption = StatsPageCaption(page);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(caption);
    if (page == 0 || page == 2) {
        const QString html = GridHtml(page == 0 ? dxGroups : dxGrpActivity, caption);
        WriteTextFile(PrintFileName(), html);
        if (!RunPrintDialog || !RunPrintDialog(printer))
            return;
        QTextDocument document;
        document.setHtml(html);
        document.print(&printer);
        return;
    }
    QChartView *chart = CurrentChart();
    if (!chart || !RunPrintDialog || !RunPrintDialog(printer))
        return;
    const int copies = qMax(1, printer.copyCount());
    printer.setCopyCount(1);
    QPainter painter(&printer);
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0)
            printer.newPage();
        const QRect area = painter.viewport();
        // The caption and the date above the chart.
        QFont font = painter.font();
        font.setPointSizeF(14);
        font.setBold(true);
        painter.setFont(font);
        const QFontMetrics captionMetrics(font, &printer);
        painter.drawText(QRect(0, 0, area.width(), captionMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, caption);
        font.setPointSizeF(10);
        font.setBold(false);
        painter.setFont(font);
        const QFontMetrics dateMetrics(font, &printer);
        const int dateTop = captionMetrics.height() + dateMetrics.height() / 4;
        painter.drawText(QRect(0, dateTop, area.width(), dateMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         PrintedText());
        const int chartTop = dateTop + dateMetrics.height() * 2;
        const QSize size = chart->size().scaled(QSize(area.width(), qMax(1, area.height() - chartTop)),
                                                Qt::KeepAspectRatio);
        // The chart as the window shows it, drawn at three times its size so
        // that its labels stay sharp on paper.
        QImage picture(chart->size() * 3, QImage::Format_ARGB32);
        picture.setDevicePixelRatio(3);
        picture.fill(Qt::white);
        {
            QPainter chartPainter(&picture);
            chart->render(&chartPainter, QRectF(QPointF(0, 0), chart->size()), chart->viewport()->rect());
        }
        painter.drawImage(QRectF(QPointF(0, chartTop), size), picture);
    }
}

void StatisticsDialog::btnImportStatsClick()
{
    if (Services().prompter->Message(
            QStringLiteral("This will import records into your statistics table.  Note the import file must be in CSV "
                           "format with the following field order:") +
                QStringLiteral("\r\n\r\n") + QStringLiteral("DATE,REPLIED_COUNT,FORWARDED_COUNT,ARCHIVED_COUNT,DELETED_COUNT"),
            MsgKind::Confirmation, mbYesNo) != mrYes)
        return;
    const QString file = Services().prompter->OpenFile(
        QStringLiteral("Select a File to Import"), QString(),
        QStringLiteral("Comma Separated Files (*.csv, *.txt)|*.txt;*.csv|All Files (*.*)|*.*"));
    if (file.isEmpty())
        return;
    ImportStatistics(file, 0, 0);
    FirstDate = FirstStatisticsDate();
    MarkAllUndrawn();
    ShowPage(pgcStats->currentIndex());
}

void ShowStatisticsWindow(QWidget *Parent, const std::function<bool(QAbstractItemView *)> &ExportGrid,
                          const std::function<bool(const QString &)> &CheckOverwriteFile)
{
    StatisticsDialog dialog(Parent);
    dialog.ExportGrid = ExportGrid;
    dialog.CheckOverwriteFile = CheckOverwriteFile;
    dialog.exec();
}

// ---------------------------------------------------------------------------
// Graph settings

GraphSettingsDialog::GraphSettingsDialog(QWidget *parent) : DialogBase(parent)
{
    setObjectName(QStringLiteral("dlgGraphSettings"));
    setWindowTitle(QStringLiteral("Main Graph Settings"));
    auto *g = new QGridLayout(this);
    cmbStyle = Combo("cmbStyle",
                     {QStringLiteral("Standard 2D"), QStringLiteral("Standard 3D"), QStringLiteral("Enhanced 3D")}, this);
    spnWeekCount = Named(new SpinEdit(this), "spnWeekCount");
    spnWeekCount->SetMinValue(10);
    spnWeekCount->SetMaxValue(520);
    cmbGradientEndColor = Named(new ColorComboBox(this), "cmbGradientEndColor");
    chkShowLegend = Named(new QCheckBox(QStringLiteral("Show Legend"), this), "chkShowLegend");
    chkStackBars = Named(new QCheckBox(QStringLiteral("Stack Bars"), this), "chkStackBars");
    cbxFields = Named(new QListWidget(this), "cbxFields");
    for (const char *bar : {"Replied", "Forwarded", "Archived", "Deleted"}) {
        auto *item = new QListWidgetItem(QString::fromLatin1(bar), cbxFields);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    cbxFields->setMaximumHeight(90);
    g->addWidget(new QLabel(QStringLiteral("Graph Style:"), this), 0, 0);
    g->addWidget(cmbStyle, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("No. of Weeks Shown:"), this), 1, 0);
    g->addWidget(spnWeekCount, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Gradient Color:"), this), 2, 0);
    g->addWidget(cmbGradientEndColor, 2, 1);
    g->addWidget(chkShowLegend, 3, 1);
    g->addWidget(chkStackBars, 4, 1);
    g->addWidget(new QLabel(QStringLiteral("Display the Bars:"), this), 5, 0, Qt::AlignTop);
    g->addWidget(cbxFields, 5, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = Named(new GlyphButton(GlyphButton::bkOK, this), "btnOK");
    btnCancel = Named(new GlyphButton(GlyphButton::bkCancel, this), "btnCancel");
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    g->addLayout(buttons, 6, 0, 1, 2);
}

void GraphSettingsDialog::FormShow(const GraphSettings &Settings)
{
    cmbStyle->setCurrentIndex(qBound(0, Settings.Style, 2));
    spnWeekCount->SetValue(Settings.WeekCount);
    cmbGradientEndColor->SetColorValue(Settings.GradientColor);
    chkShowLegend->setChecked(Settings.ShowLegend);
    chkStackBars->setChecked(Settings.StackBars);
    CheckListSetStates(cbxFields, Settings.VisibleBars, false);
}

GraphSettings GraphSettingsDialog::Settings() const
{
    GraphSettings s;
    s.Style = cmbStyle->currentIndex();
    s.WeekCount = spnWeekCount->CheckValue(spnWeekCount->Value());
    s.GradientColor = cmbGradientEndColor->ColorValue();
    s.ShowLegend = chkShowLegend->isChecked();
    s.StackBars = chkStackBars->isChecked();
    CheckListGetStates(cbxFields, s.VisibleBars);
    return s;
}

bool GraphSettingsDialog::FormCloseQuery(int result)
{
    if (result == mrOK && !CheckListAnyChecked(cbxFields)) {
        Services().prompter->Message(QStringLiteral("You have not chosen any bars to display"), MsgKind::Error, mbOK);
        return false;
    }
    return true;
}

bool ShowGraphSettings(QWidget *Parent, GraphSettings &Settings)
{
    GraphSettingsDialog dialog(Parent);
    dialog.FormShow(Settings);
    if (dialog.exec() != mrOK)
        return false;
    Settings = dialog.Settings();
    return true;
}
