#pragma once
// The program's side of the main window, without widgets: the debug log, the
// settings folder, progress and the processing-cancelled flag, the
// application title, and what the data module asks of the application. The
// composition owns one and sets it as those services; the main window
// registers itself as the host's view while it exists and does the window
// work the host hands it.
#include "data/DataModule.h"
#include "platform/AppServices.h"
#include <QString>
#include <QStringList>
#include <memory>

class MainWindowView;
class LogFile;
class ProgramSettings;

// The one-line description that follows the program's name in the
// application title.
extern const QString ProductDescription;

class ApplicationHost : public AppServices, public DataModuleHost {
public:
    ApplicationHost();
    ~ApplicationHost() override;
    ApplicationHost(const ApplicationHost &) = delete;
    ApplicationHost &operator=(const ApplicationHost &) = delete;

    // The main window registers itself (a new window starts with the debug
    // log switched off and no cached settings folder) and unregisters when
    // it is destroyed; nullptr or another view leaves the host alone.
    void AttachView(MainWindowView *view);
    void DetachView(MainWindowView *view);
    MainWindowView *View() const { return m_view; }

    // ---- Debug log ----
    void AddToDebugLog(const QString &text, const QString &routine) override;
    LogFile &DebugLog() const { return *m_debugLog; }

    // ---- Folders ----
    QString SettingsFolder(const QString &fileName = QString()) const override;
    QString DefaultDatabasePath() override;
    void ClearSettingsFolderCache() override { m_settingsFolder.clear(); }

    // ---- Progress ----
    // The progress display of the main window: Show false closes it. A
    // Total of 1 shows nothing; a positive Total puts the percentage in the
    // application title.
    void UpdateProgress(bool Show, const QString &Caption, const QString &Message, int Position, int Total,
                        bool Cancellable, int Animation, bool ProcessNow);
    // Closes the display and puts the title back.
    void CloseProgress();
    // The display with Position of Total and its Cancel button; true to go
    // on (the user did not cancel).
    bool ShowCancellableProgress(const QString &Caption, const QString &Message, int Position, int Total,
                                 int Animation, bool ProcessNow);
    // Closes the display; Beep: the end of a slow operation, heard when the
    // Options ask for it.
    void HideProgress(bool Beep);
    void BeepIfConfigured();
    bool ProgressOpen() const { return m_progressOpen; }
    void ShowProgress(const QString &caption, int maximum, bool cancellable = true) override;
    void UpdateProgress(int position, const QString &text = QString()) override;
    void HideProgress() override { CloseProgress(); }
    int ProcessingCancelled() const override { return m_processingCancelled; }
    void SetProcessingCancelled(int value) override { m_processingCancelled = value; }
    void HideSplash() override;

    // ---- Titles ----
    // The window's own caption (the view's name); the task bar shows it while
    // no progress runs.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    QString ApplicationTitle() const { return m_applicationTitle; }
    // The application title's text, shown with the next progress step.
    void SetApplicationTitleText(const QString &title) { m_applicationTitle = title; }
    void SetApplicationTitle(const QString &title) override;
    void ResetApplicationTitle() override;
    QString XMailerText() const override;

    // ---- DataModuleHost ----
    void EnableDatabaseCommands(bool databaseOpen) override;
    void ClearProfileList() override;
    QStringList CustomFieldColumns() const override { return m_customFieldColumns; }
    void SetCustomFieldColumns(const QStringList &names) override { m_customFieldColumns = names; }
    void UpdateCustomFieldColumns() override;
    void SetMainWindowCaption(const QString &caption) override { SetCaption(caption); }
    int GetAutoBackUp() const override;
    void BackUpDatabase() override;
    bool GridShowsTable(Grid grid, const Table *table) const override;
    GridPlace GridRememberPlace(Grid grid) override;
    void GridRestorePlace(Grid grid, const GridPlace &place) override;
    bool RespondWindowBusy() const override;
    // A message was processed (a reply or forward queued in the Outbox): the
    // main window sends it as the Options say. Every command that queues a
    // message it processed calls this once it is done.
    void SendAfterProcessing();

    // ---- Settings, address checks and the Outbox at start and close ----
    // Loading and saving the settings; a new window starts with settings
    // that are not loaded yet.
    ProgramSettings &Settings() { return *m_settings; }
    // Set once the first showing of the main window has ended.
    bool StartUpComplete() const;
    // The text of an error code of the program's address checks (the syntax
    // codes, 101 and 107).
    QString GetEmailErrorCode(int Code) const;
    // The check of an address a user typed: an empty one is refused (with a
    // message when ShowMessages), a doubtful one accepted only when the user
    // does not answer No.
    bool ControlHasValidEmailAddress(const QString &Address, bool FullCheck, bool ShowMessages,
                                     bool CheckExceptions);
    // True when the Outbox table holds records (keeps the program-wide count).
    bool PendingMessagesInOutbox();
    // At close, while the Outbox holds messages, asks whether to send them
    // now: false when the user cancels the close; SendNow (with the sending
    // pause lifted) when the user answers Yes.
    bool OutboxLetsWindowClose(bool &SendNow);
    // The "/C" switch: retrieve at once when the window is first shown.
    bool RetrieveAtStart() const;
    // The delay of the first retrieval when the window is first shown; 0
    // when the timers are armed from the Options as usual.
    int StartUpRetrievalInterval() const;

private:
    void ApplyTitle();

    MainWindowView *m_view = nullptr;
    std::unique_ptr<LogFile> m_debugLog;
    mutable QString m_settingsFolder;
    int m_processingCancelled = Running;
    bool m_progressOpen = false;
    QString m_progressCaption;
    int m_progressTotal = 0;
    QString m_caption;
    QString m_applicationTitle;
    bool m_titleShowsProgress = false;
    QStringList m_customFieldColumns;

public:
    // ---- DataModuleHost: the status bar and the weekly activity ----
    void AddToActivityCounter(int Event) override;
    void UpdateWeeklyStatsDisplay() override;
    // The weekly counters as the information page reads them from the
    // statistics; shown at once.
    void SetWeeklyCounts(int replied, int forwarded, int archived, int deleted);
    struct WeeklyCounts {
        int replied = 0, forwarded = 0, archived = 0, deleted = 0;
    };
    WeeklyCounts Weekly() const { return m_weekly; }
    // Set by the main window while it applies its contacts' filter.
    bool FilteringContacts() const override { return m_filteringContacts; }
    void SetFilteringContacts(bool filtering) { m_filteringContacts = filtering; }
    void ShowStatusProgress(int PercentDone, int Total) override;
    void HideStatusProgress() override;
    void SetStatusText(const QString &Text) override;
    void ProcessMessages() override;

private:
    WeeklyCounts m_weekly;
    bool m_filteringContacts = false;
    std::unique_ptr<ProgramSettings> m_settings;
};

// Asks before an existing file is replaced; true when there is no such file
// or the user does not answer No.
bool CheckOverwriteFile(const QString &FileName);
