#pragma once
// The automation's host over the main window's own operations, and the
// retrieval window it opens.
#include "shell/AutomationTimers.h"

class MainWindow;

// The host over the main window's own operations: its timers, progress
// display and the refreshes of its tree, status bar, grids and panes.
class MainWindowAutomationHost : public AutomationHost {
public:
    explicit MainWindowAutomationHost(MainWindow &Main) : m_main(Main) {}
    void StartRetrievalTimer(int Interval) override;
    void StartSendingTimer(int Interval) override;
    void StopRetrievalTimer() override;
    void StopUpdateFilterTimer() override;
    bool SendingTimerActive() override;
    void DisableTimers() override;
    bool PendingMessagesInOutbox() override;
    bool MainFormActive() override;
    bool MainOrMessageWindowActive() override;
    bool TrayIconVisible() override;
    bool ShowCancellableProgress(const QString &Caption, const QString &Text, int Position, int Total, int Animation,
                                 bool ProcessNow) override;
    void HideProgress(bool Beep) override;
    // The display refreshes after a dialog, a retrieval run and a sending run.
    Table *MessageGridDataSet() override;
    void RefreshCountsAndStatus() override;
    void UpdateDisplay() override;
    void RefreshInformation() override;
    void RefreshToolbarButtons() override;
    void RefreshReadingPane() override;
    void RepaintMessageGrid() override;
    void BackUpDatabase(bool ShowDone, bool ShowErrors) override;
    bool IsInternetConnected() override;
    void CloseMainWindow() override;

private:
    MainWindow &m_main;
};

// Makes the retrieval window of the mail subsystem.
std::unique_ptr<IRetrievalWindow> MakeGetMessagesWindow();
