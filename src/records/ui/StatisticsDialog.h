#pragma once
// The statistics window (per-day counts as bar and line charts over a
// movable time window, with chart options, export, printing and the import
// of counts) and the settings of the main window's weekly chart.

#include "records/StatisticsWindow.h"
#include "shared/ui/DialogBase.h"
#include <functional>

class QAbstractItemView;
class QAction;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QPrinter;
class QStandardItemModel;
class QTabWidget;
class QTimer;
class QToolButton;
class QTreeView;
class ColorComboBox;
class SpinEdit;
class GlyphButton;

class StatisticsDialog : public DialogBase {
    Q_OBJECT
public:
    explicit StatisticsDialog(QWidget *parent = nullptr);

    // Saves a grid to a file the user chooses (the main window's grid export).
    std::function<bool(QAbstractItemView *Grid)> ExportGrid;
    // Asks before an existing file is replaced (the main window's question);
    // false keeps it.
    std::function<bool(const QString &FileName)> CheckOverwriteFile;
    // Shows the print dialog for Printer; false when cancelled.
    std::function<bool(QPrinter &Printer)> RunPrintDialog;
    // The file the grids are written to for printing.
    QString PrintFileName() const;

    StatsPeriod Period;
    SerialDateTime FirstDate = 0;

    // Handlers.
    void FormShow();
    void pgcStatsChange();
    void btnExportClick();
    void btnPrintClick();
    void btnImportStatsClick();
    void lnkChartOptionsClick();
    void popChartOptionsPopup();
    void tbiTimeDaysClick(int Scale);
    void tbiChart2DClick(int Style);
    void tbiStackColumnsClick();
    void tbiRotateLabelsClick();
    void tbiShowLegendClick();
    // Direction -1 the earlier period, +1 the later one.
    void tbiMembershipOlderClick(int Direction);
    void tmrUpdateChartsTimer();
    void cmbGroupActivityChange();
    void cmbActivityGroupsChange();
    void cmbShowGroupFieldsChange();
    void cmbMembershipDisplayChange();
    void cmbGroupPieGroupsChange();

    // Draws the page when it is not drawn yet.
    void ShowPage(int Page);
    void MarkAllUndrawn();
    void DrawActivityGraph();
    void DrawMembershipChart();
    void DrawGroupActivity();
    void DrawMembershipPie();
    // The groups into the group grid and the group combos.
    void FillGroups();
    QChartView *CurrentChart() const;

    QTabWidget *pgcStats;
    // Page 0
    QComboBox *cmbShowGroupFields;
    QTreeView *dxGroups;
    QStandardItemModel *m_groups;
    // Page 1
    QComboBox *cmbGroupPieGroups;
    QChartView *chtGroupPie;
    // Page 2
    QComboBox *cmbGroupActivity, *cmbGroupActivityTime;
    GlyphButton *btnImportStats;
    QTreeView *dxGrpActivity;
    QStandardItemModel *m_activity;
    // Page 3
    QComboBox *cmbActivityGroups;
    QChartView *chtActivity;
    QToolButton *tbiActivityOlder, *tbiActivityNewer;
    // Page 4
    QComboBox *cmbMembershipDisplay;
    QChartView *chtMembership;
    QToolButton *tbiMembershipOlder, *tbiMembershipNewer;
    // Bottom
    QLabel *lnkChartOptions;
    GlyphButton *btnExport, *btnPrint, *btnHelp, *btnClose;
    QMenu *popChartOptions;
    QAction *tbiTime[5];
    QAction *tbiStyle[3];
    QAction *tbiStackColumns, *tbiRotateLabels, *tbiShowLegend;
    QTimer *tmrUpdateCharts;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool FormCloseQuery(int result) override;

private:
    // The grids' column layouts in "GridLayouts.ddt" of the settings folder.
    QString GridLayoutsFileName() const;
    void LoadGridLayouts();
    void SaveGridLayouts();
    static QString GridLayoutSection(QTreeView *Grid, int Column);
    void UpdatePeriodButtons(QToolButton *older, QToolButton *newer);
    void ApplyLegends();
    // The pie's largest slice stands out with the "Enhanced 3D" style.
    void ApplyPieStyle(int Style);
    // The groups as FillGroups read them: the grid's rows and the pie's slices.
    QVector<StatisticsGroup> m_groupList;
    bool m_drawn[5] = {};
    bool m_shown = false;
};

// Where the main window's chart settings live while the dialog edits them.
struct GraphSettings {
    int Style = 1;
    int WeekCount = 52;
    int GradientColor = 0xD7FFFF;
    bool ShowLegend = true;
    bool StackBars = true;
    QString VisibleBars = QStringLiteral("1110");   // "1"/"0" per bar
};

class GraphSettingsDialog : public DialogBase {
    Q_OBJECT
public:
    explicit GraphSettingsDialog(QWidget *parent = nullptr);
    void FormShow(const GraphSettings &Settings);
    GraphSettings Settings() const;

    QComboBox *cmbStyle;
    SpinEdit *spnWeekCount;
    ColorComboBox *cmbGradientEndColor;
    QCheckBox *chkShowLegend, *chkStackBars;
    QListWidget *cbxFields;
    GlyphButton *btnOK, *btnCancel;

protected:
    bool FormCloseQuery(int result) override;
};

// Shows the statistics window modally.
void ShowStatisticsWindow(QWidget *Parent, const std::function<bool(QAbstractItemView *)> &ExportGrid,
                          const std::function<bool(const QString &)> &CheckOverwriteFile);
// Shows the graph settings; true with the new settings after OK.
bool ShowGraphSettings(QWidget *Parent, GraphSettings &Settings);
// Takes every series and axis off a chart (the axes are deleted).
void ClearChart(QChart *chart);
