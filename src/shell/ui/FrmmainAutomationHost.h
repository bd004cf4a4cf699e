#pragma once
// The automation's host over the main window's own operations, and the
// retrieval window it opens.
#include "shell/uAutomation.h"

class Tfrmmain;

// The host over the main window's own operations; windows and grids it
// does not have yet answer quietly.
class TfrmmainAutomationHost : public AutomationHost {
public:
    explicit TfrmmainAutomationHost(Tfrmmain &Main) : m_main(Main) {}
    void StartRetrievalTimer(int Interval) override;
    void StartSendingTimer(int Interval) override;
    void StopRetrievalTimer() override;
    void StopUpdateFilterTimer() override;
    void DisableTimers() override;
    bool PendingMessagesInOutbox() override;
    bool MainFormActive() override;
    bool TrayIconVisible() override;
    bool ShowCancellableProgress(const QString &Caption, const QString &Text, int Position, int Total, int Animation,
                                 bool ProcessNow) override;
    void HideProgress(bool Beep) override;
    void CreatedmMailSend() override;
    void BackUpDatabase(bool ShowDone, bool ShowErrors) override;
    void CloseMainWindow() override;

private:
    Tfrmmain &m_main;
};

// Makes the retrieval window of the mail subsystem.
std::unique_ptr<IRetrievalWindow> MakeGetMessagesWindow();
