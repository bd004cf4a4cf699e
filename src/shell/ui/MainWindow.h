#pragma once
#include "data/DataModule.h"
#include "platform/AppServices.h"
#include "shell/ApplicationHost.h"
#include "shell/MainWindowView.h"
#include "shell/ProgramSettings.h"
#include "platform/Hourglass.h"
#include "shared/MailRecords.h"
#include "settings/MainServices.h"
#include <memory>
#include <QMainWindow>
#include <QStringList>
#include <QVector>
#include <exception>
#include <functional>

class QAction;
class QAbstractItemView;
class QChartView;
class QComboBox;
class QFontMetrics;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class HelpPage;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class HeaderPanel;
class GroupStrip;
class GridColumnSelector;
class ReadOnlyMessageView;
class SpinEdit;
class TableGridModel;
struct GridColumn;
enum class GridViewKind;
class QMenu;
class QTabWidget;
class QStatusBar;
class QTimer;
class LogFile;
class FormPlacement;
class SplashScreen;

// ---- Program-wide state of the shell ------------------------------------------

// Set while the window is hidden to or restored from the tray; FormShow and
// FormClose then do nothing.
extern bool TrayTransition;
// Set by the Exit commands and a session end: closing then closes for real.
extern bool ExitRequested;

// Name of the debug log file in the debug log folder.
extern const QString DebugLogFileName; // "VandorRelayDebugLog.txt"


// ---- The main window --------------------------------------------------------------

// What the set-up wizard hands back.
struct SetUpWizardResult {
    enum { ImportQuickTextFile = 10001, ImportQuickTextFolder = 10002 };
    int modalResult = 0;
    QString edtImportQTFromFile;
    QString edtImportQTFromFolder;
    bool chkImportQTSubfolders = false;
};

class AutomationTimers;
class MainWindowAutomationHost;
class OptionsDialogHost;
class MainWindowCommands;
class InsertFieldMenu;

class MainWindow : public QMainWindow, public MainWindowView {
    Q_OBJECT
public:
    // Params: the command-line parameters without the program's name.
    explicit MainWindow(const QStringList &Params = QStringList(), QWidget *parent = nullptr);
    ~MainWindow() override;

    // ---- Start-up and shutdown ----
    // Both steps below, for a window without a database.
    void FormCreate();
    // Before the database opens: the debug log, the exception handler and
    // what the open reports to. Builds no widget.
    void PrepareForDatabase();
    // Once the database was opened (or failed to open): the pages, menus and
    // commands, then what the open told the window before it had them.
    void BuildAfterDatabase();
    void FormShow();
    // True when the window may close.
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();
    // Neither abandoned nor destroyed yet: ShutDown runs FormDestroy.
    bool ShutdownStepsDue() const { return !m_abandoned && !m_destroyed; }
    // A session end: closes for real (the Outbox question still comes).
    void WMQueryEndSession();
    // "Exit".
    void pukExitClick();
    // The application's exception handler.
    void AppException(const std::exception *E);
    // A start-up that failed ends without the shutdown steps.
    void AbandonShutdownSteps() { m_abandoned = true; }

    int ReadingPaneStatus() const { return m_readingPaneStatus; }
    // The application's side of the window: the debug log, folders,
    // progress, titles and settings.
    ApplicationHost &Host() const { return m_host; }


    // ---- MainWindowView ----
    bool ShowProgressDisplay(const QString &caption, const QString &message, int percent, bool cancellable,
                             int animation, bool processNow) override;
    void CloseProgressDisplay() override;
    void ShowTitle(const QString &title) override { setWindowTitle(title); }
    // Frees the splash window; safe to call any number of times.
    void CloseSplash() override;
    bool RespondWindowBusy() const override;
    void SendAfterProcessing() override;

    // ---- What the data module asks of the window (through the host) ----
    void EnableDatabaseCommands(bool databaseOpen) override;
    void UpdateCustomFieldColumns() override;

    // ---- MainWindowView: what loading the settings asks of the window ----
    QString FirstParameter() const override { return m_params.value(0); }
    void RestoreToolbarPositions() override;
    void RunSetUpWizard(bool firstRun) override;

    // The set-up wizard; the default reports that it is not available yet.
    std::function<SetUpWizardResult(bool firstRun)> RunSetUpWizardDialog;


    // ---- Views and mode tree ----
    enum MainWindowMode { mmMessageCenter = 0, mmInbox = 1, mmPending = 2, mmOutbox = 3, mmHistory = 4,
                     mmContacts = 5, mmHelp = 6 };
    int GetCurrentMode() const;
    void SetCurrentMode(int Mode);
    void ShowCurrentMode(bool Force);
    QString GetModeName() const;
    QAbstractItemView *GetCurrentGrid() const;
    Table *GetCurrentDataSet() const;
    int SelectedCount() const;
    bool HasSelection(bool ShowMessage);

    // ---- Refresh ----
    void UpdateDisplay(bool Refilter = true);
    void UpdateFolderCounts();
    // The message grid takes its table's records as they are now (also while
    // the table holds back its change signals for a modal window) and
    // focuses the table's current record.
    void ResyncMessageGrid();
    void DoIdle();
    // The status bar's text.
    QString StatusText() const;

    // ---- Information page ----
    void UpdateInfoDisplay();
    // The value of "Processed:" as the time since then is now.
    void UpdateLastProcessedDisplay();
    void UpdateWeeklyStatsDisplay();

    // ---- Reading pane ----
    void SetReadingPane(int Position);
    // Gives the reading pane its remembered width (right) or height (bottom).
    void ApplyReadingPaneSize();
    void RefreshPreview();
    QString PreviewKey() const { return m_previewKey; }

    // ---- Grids ----
    // The Inbox, Pending or Outbox view of the message grid.
    void SetupMessageView(int Mode);
    void SetupHistoryView();
    void SetupContactsView();
    void LoadGridPositions(QTreeView *Grid, const QString &LayoutName, const QList<int> &DefaultVisible);
    TableGridModel *MessagesModel() const { return m_messagesModel; }
    TableGridModel *ContactsModel() const { return m_contactsModel; }
    // Grid options: preview rows of the message grid, automatic column
    // widths and column grouping of both grids.
    bool GetAutoPreview() const;
    void SetAutoPreview(bool Value);
    void SetAutoSizeColumns(bool Value);
    bool GetShowGroupPanel() const;
    void SetShowGroupPanel(bool Show);
    // The View menu's "Columns" and "Sorting" submenus, rebuilt on opening.
    void tbiColumnsPopup(QMenu *Menu);
    void mkSortingPopup(QMenu *Menu);
    // The header menu and its items.
    // Mouse and keys of the grids.
    void GridKeyUp(QTreeView *Grid, int Key, Qt::KeyboardModifiers Shift, const QString &Text);
    void GridDblClick();
    using Grid = DataModuleHost::Grid;
    using GridPlace = DataModuleHost::GridPlace;
    bool GridShowsTable(Grid grid, const Table *table) const override;
    GridPlace GridRememberPlace(Grid grid) override;
    void GridRestorePlace(Grid grid, const GridPlace &place) override;

    // ---- History and contact filter bars ----
    void cmbHistoryFilterChange();
    void cmbHistorySearchChange();
    void btnHistorySearchClick();
    void tbiActivityOlderClick();
    void tbiActivityNewerClick();
    void ApplyHistoryViewFilter();
    void cmbContactsFilterChange();
    void cmbContactsSearchChange();
    void btnContactsSearchClick();
    void ApplyContactsViewFilter();


    // View components.
    QTreeWidget *trvMode = nullptr;
    HeaderPanel *hdrMain = nullptr;
    QStatusBar *StatusBar = nullptr;
    QProgressBar *pbrStatus = nullptr;
    QWidget *pnlInfo = nullptr;
    QLabel *lblInbox = nullptr;
    QLabel *lblPending = nullptr;
    QLabel *lblLastProcessed = nullptr;
    QLabel *lblReplied = nullptr;
    QLabel *lblForwarded = nullptr;
    QLabel *lblArchived = nullptr;
    QLabel *lblDeleted = nullptr;
    QChartView *chtMAIN = nullptr;
    QTreeView *dxgMessages = nullptr;
    QTreeView *dxgRespondents = nullptr;
    QWidget *pnlSentItemsFilter = nullptr;
    QComboBox *cmbHistoryFilter = nullptr;
    QComboBox *cmbHistoryMonth = nullptr;
    SpinEdit *spnHistoryYear = nullptr;
    QComboBox *cmbHistorySearch = nullptr;
    QPushButton *btnHistorySearch = nullptr;
    QToolButton *tbiActivityOlder = nullptr;
    QToolButton *tbiActivityNewer = nullptr;
    QWidget *pnlContactsFilter = nullptr;
    QComboBox *cmbContactsFilter = nullptr;
    QLabel *lblContactsLast = nullptr;
    SpinEdit *spnContactsRecentValue = nullptr;
    QComboBox *cmbContactsRecentPeriod = nullptr;
    QComboBox *cmbContactsSearch = nullptr;
    QPushButton *btnContactsSearch = nullptr;
    QWidget *pnlMessagePreview = nullptr;
    ReadOnlyMessageView *PreviewView = nullptr;
    QMenu *mnuView = nullptr;
    QMenu *pmHeader = nullptr;
    GroupStrip *dxgMessagesGroupPanel = nullptr;
    GroupStrip *dxgRespondentsGroupPanel = nullptr;
    GridColumnSelector *ColumnSelector = nullptr;
    HelpPage *fraHelp = nullptr;
    QSplitter *splMain = nullptr;
    QSplitter *splPreview = nullptr;

    // Components.
    QTimer *tmrRetrieveMessages = nullptr;
    QTimer *tmrSendMessages = nullptr;
    QTimer *tmrUpdateFilter = nullptr;
    // Keeps the information page's "Processed:" as old as it is.
    QTimer *tmrLastProcessed = nullptr;
    // The window's place and size; suspended while the window is in the tray.
    FormPlacement *FormPlacement1 = nullptr;
    QTabWidget *tbcDatabase = nullptr;
    QAction *pukExit = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Steps whose work belongs to the views, grids, commands, tray and
    // automation of the main window.
    virtual void BuildModeTree();
    virtual void InstallIdleHandler();
    virtual void UpdateCaption();
    virtual void SelectSavedMode();
    virtual void SaveGridPositions();
    virtual void PerformDailyTasks();

public:
    // The retrieval and sending timers' logic.
    AutomationTimers &Automation() { return *m_automation; }
    // The menus, toolbar, keyboard, message commands and tray.
    MainWindowCommands &Commands() { return *m_commands; }

private:
    void BuildViews();
    QTreeView *MakeGrid(QWidget *parent, const char *name);
    void BuildHistoryFilterBar(QWidget *parent);
    void BuildContactsFilterBar(QWidget *parent);
    // Fill the filter bars with their controls, once.
    void FillHistoryFilterBar();
    void FillContactsFilterBar();
    // Binds the message grid to a table; BeforeCount runs after the grid let
    // go of its old table and before it counts the new one.
    void BindMessageGrid(Table *table, GridViewKind view, const std::function<void()> &BeforeCount = {});
    // Shows a mode's table in the message grid with the mode's filter applied
    // once, before the grid reads the records.
    void ShowMessageTable(Table *table, GridViewKind view, int Mode);
    // The filter of a mode's view, as a refresh applies it.
    void ApplyModeFilter(int Mode);
    void ApplyColumnStates(QTreeView *grid);
    void BuildGridMenus();
    void ConnectGrid(QTreeView *grid);
    void GridLaidOut(QTreeView *grid);

    QStringList m_params;
    ApplicationHost &m_host;
    int m_readingPaneStatus = 0;
    bool m_databaseCommandsEnabled = false;
    // Told by the database's open before the views were built; shown once built.
    bool m_unshownDatabaseCommands = false;
    bool m_unshownCustomFieldColumns = false;
    bool m_abandoned = false;
    bool m_destroyed = false;
    Hourglass m_closingHourglass;
    int m_lastShownMode = 0;
    QString m_currentLayoutName;
    QTreeWidgetItem *m_modeNodes[7] = {};
    TableGridModel *m_messagesModel = nullptr;
    TableGridModel *m_contactsModel = nullptr;
    bool m_contactsBound = false;
    int m_headerColumn = -1;
    QTreeView *m_headerGrid = nullptr;
    QString m_previewKey;
    bool m_idleQueued = false;
    QLabel *m_statusText = nullptr;
    std::unique_ptr<MainWindowAutomationHost> m_automationHost;
    AutomationTimers *m_automation = nullptr;
    MainWindowCommands *m_commands = nullptr;

public:
    // ---- MainWindowView: the status bar and the weekly counters ----
    void ShowStatusBarProgress(bool Visible, int Position, int Total) override;
    void ShowStatusBarText(const QString &text) override;
    void ShowWeeklyCounts(int replied, int forwarded, int archived, int deleted) override;
};

// Set when a refresh was asked while the database was closed; the next
// idle moment with an open database performs it.
extern bool DeferredDisplayUpdate;

// The display text of a contact grid date column of the given width.
void GetDateFieldText(int ColumnWidth, const QFontMetrics &GridFont, QString &Text);

// The main window; nullptr until it is created and after it is freed.
extern MainWindow *theMainWindow;
// The main window registered with the application host (the one created
// last); nullptr when none is.
MainWindow *RegisteredMainWindow();

// ---- The program's start ----------------------------------------------------------

// The objects of a run, created in this order by StartUp.
struct StartUpObjects {
    MainWindow *theMainWindow = nullptr;
    SplashScreen *splash = nullptr;   // nullptr once the splash was freed
    LiveSettings *liveSettings = nullptr;
    DataModule *theDataModule = nullptr;
    // False when the database could not be opened: the program ends.
    bool ok = false;
};

// Creates the main window, the splash (shown unless the first parameter
// begins with "/"), the live settings and the data module, which opens the
// database. Params are the command-line parameters without the program's
// name. The main window is not shown yet.
// MakeMainWindow builds the main window (tests pass a derived one).
using MainWindowFactory = std::function<MainWindow *(const QStringList &Params)>;
// BeforeOpen runs on the data module before it opens the database (the
// program installs the example data of a new database there).
StartUpObjects StartUp(const QStringList &Params, const MainWindowFactory &MakeMainWindow = MainWindowFactory(),
                       const std::function<void(DataModule &)> &BeforeOpen = std::function<void(DataModule &)>());
// Frees the objects of a run: the main window (its destruction handler
// writes the registry values), then the data module. After a failed start-up
// nothing but freeing happens.
void ShutDown(StartUpObjects &objects);
