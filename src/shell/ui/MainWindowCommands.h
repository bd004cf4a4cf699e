#pragma once
// The main window's commands: its File, Edit and Help menus, the main
// toolbar, the grid menu, the keyboard table, the message commands over the
// selected rows, the tray icon and the hand-over from a second start. The
// work is done by the widget-free logic of the shell; this only connects it
// to the window.

#include "data/RecordRoutines.h"
#include "platform/Hourglass.h"
#include "records/ContactFields.h"
#include "shared/MailRecords.h"
#include "shell/BulkOperation.h"
#include "shell/SingleInstance.h"
#include "shared/ui/WindowKeyPresses.h"
#include <QKeySequence>
#include <QObject>
#include <QStringList>
#include <QVector>
#include <functional>

class QAbstractItemView;
class QAction;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class Table;
class MainWindow;

class MainWindowCommands : public QObject {
    Q_OBJECT
public:
    explicit MainWindowCommands(MainWindow &Main);
    ~MainWindowCommands() override;

    // ---- Menus, toolbar, keyboard ----
    QMenu *mnuFile = nullptr;
    QMenu *mnuEdit = nullptr;
    QMenu *mnuHelp = nullptr;
    QMenu *mnuProcess = nullptr;
    QToolBar *tbrMain = nullptr;
    QMenu *popRightClick = nullptr;
    QMenu *popFollowUp = nullptr;
    QMenu *popTray = nullptr;
    QSystemTrayIcon *TrayIcon = nullptr;
    // Applies the visible, enabled and checked rules to every item.
    void UpdateToolbarButtons();
    // The window's key-release handler; true when the key ran a command.
    bool FormKeyUp(int Key, Qt::KeyboardModifiers Modifiers);

    // ---- Message commands ----
    void tbitReplyClick();
    void tbimNewMessageClick();
    void tbitEmailContactClick();
    void tbimCreateContactClick();
    void tbiViewItemClick();
    void ProcessMessages(int Profile, bool PendingOnly);
    void tbitForwardClick();
    // Item: the clicked quick-forward item (its hint holds the recipients),
    // or nullptr to ask for them.
    void tbitForwardClick(QAction *Item);
    void tbiSkipReply();
    void mkDeleteClick();
    // Hint: "1 hour" ... "2 weeks", or empty for the pending dialog.
    void tbitPendingClick(const QString &Hint);
    void tbitClearPendingClick();
    void SetFlagOfSelected(int Flag);
    void tbiReadStatusClick(bool Read);
    void CopyRecordsToClipboard();
    void SelectAll();
    void FixNameCapitalization(bool Ask);
    // "Find Contact...": the find dialog, then the found contact's record dialog.
    void FindEntry1Click();
    // "Set Field of Selected Contacts...": the field dialog, then the change
    // of every selected contact.
    void tbiSetFieldClick();
    // The bulk engine over the selected rows of the current grid.
    BulkResult OperationOnSelectedRows(int Code, bool CheckSelection, const QStringList &AddressList,
                                        const QString &Text);
    // The same over the rows of these Index values.
    BulkResult OperationOnRows(int Code, const QVector<qint64> &Keys, const QStringList &AddressList,
                                const QString &Text);
    // The Index values of the selected rows, in selection order.
    QVector<qint64> SelectedKeys() const;

    // ---- Other commands ----
    // "Import...": the import wizard (preset to a file or folder when one is
    // given), then the list editor of what it imported; its result.
    int ShowImportWizard(const QString &SourceFile, const QString &SourceFolder, bool IncludeSubfolders,
                         bool FromSetupWizard = false);
    void tbiTBSendNowClick();
    // "Options...": the Options dialog, bracketed as the window's dialogs are.
    void mkOptionsClick();
    void tbitDownloadMessagesClick();
    void OptimizeDatabase1Click();
    void SaveBackUpFile1Click();
    // "Export..." and "Print...": the export wizard, with its print flag for Print.
    void ExportMailingListEntries1Click();
    void mkPrintClick();
    // The statistics window (its menu item is hidden) and the main chart's settings.
    void mkDisplayStatsClick();
    void tbiGraphSettingsClick();
    void tbiWebsiteClick(const QString &Address);
    void ShowSettingsFolderNotice();
    bool PromptToModifyAddress(const QString &OldAddress, const QString &NewAddress);
    void mkUpdateEmailClick();
    // Saves the grid's rows as comma-separated text, a workbook or an HTML
    // table by the chosen name; false when cancelled or not written.
    bool ExportGridToFile(QAbstractItemView *Grid);

    // Windows of other parts of the program and what the desktop tells; the
    // constructor sets each, tests replace them.
    // The "Update E-mail Address" dialog; false on Cancel.
    std::function<bool(QString &OldAddress, QString &NewAddress)> RunChangeAddressDialog;
    // The maintenance steps the Optimize Database command runs.
    std::function<void(class OptimizeDatabaseDialog &Dialog)> RunMaintenance;
    // The Options dialog on all its pages.
    std::function<void()> ShowOptionsDialog;
    // Shows the export wizard (PrintMode: the print wizard) for the main
    // window's mode; its modal result.
    std::function<int(bool PrintMode, int MainMode)> RunExportWizard;
    std::function<void()> RunStatisticsWindow;
    // Shows the graph settings over Settings; true after OK.
    std::function<bool(struct GraphSettings &Settings)> RunGraphSettings;
    // A millisecond tick count for the rule on quick second starts.
    std::function<quint32()> TickCount;
    // Whether the desktop has a system tray.
    std::function<bool()> TrayAvailable;

    // ---- Tray and second starts ----
    void SendToSystemTray(bool ToTray);
    bool InTray() const { return m_inTray; }
    void pukOpenQVMClick();
    void mkSystemtrayClick();
    void AnotherInstanceStarted(const QStringList &Params);
    void DelayedProcessParams(const QString &P1, const QString &P2, const QString &P3);
    void WMProcessStartUpParams();
    void ProcessParams(const QString &P1, const QString &P2, const QString &P3);
    void OpenFileParam(const QString &FileName);
    bool ParamsPending() const { return m_paramsPending; }

    PendingMessageRecord CurrentPendingRecord;
    // What the field dialog was closed with, while its change runs.
    ContactFieldSetRequest CurrentFieldSetRequest;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowExportWizard(bool PrintMode);
    QAction *addItem(QMenu *menu, const char *name, const char *caption, int image,
                     const std::function<void()> &handler, const QKeySequence &shortcut = QKeySequence());
    QAction *addButton(const char *name, const char *caption, const char *hint, int image,
                       const std::function<void()> &handler);
    void BuildMenus();
    void BuildToolbar();
    void BuildGridMenu();
    void BuildTray();
    void BuildProcessMenu(QMenu *menu);
    void BuildFollowUpMenu(QMenu *menu);
    // The frame around archive, delete, forward and the pending commands.
    void CommandFrame(int Code, const std::function<void(Table *)> &Single, const QStringList &AddressList,
                      bool SkipAfterDelete = false);
    bool SearchBoxHasFocus() const;
    // The message grid shows its Flag column.
    bool FlagColumnShown() const;
    void QueueToolbarUpdate();
    bool m_toolbarUpdateQueued = false;

    MainWindow &m;
    // The window's keys act on their release only when it received the press.
    WindowKeyPresses m_keyPresses;
    bool m_inTray = false;
    InstanceStartGate m_startGate;
    bool m_paramsPending = false;
    QString m_p1, m_p2, m_p3;
    Hourglass m_paramsHourglass;
};
