#pragma once
#include "data/DataModule.h"
#include "platform/Table.h"
#include "shell/AutomationTimers.h"
#include <QStringList>

// The main window as the automation sees it: records the timers it is asked
// to start and stop and counts the refreshes, shows nothing, and answers
// with what the test sets.
class TestAutomationHost : public AutomationHost {
public:
    QStringList events;   // "retrieve 1200000", "send 100", "disable", "stop retrieve"
    bool active = true;
    bool messageWindowActive = true;   // the main window, none or a View Message window
    bool sendingTimer = false;
    bool tray = false;
    bool internet = true;
    int backUps = 0;
    int updateDisplays = 0;
    int countRefreshes = 0;
    int hides = 0;
    int closeRequests = 0;
    Table *messageDataSet = nullptr;

    void StartRetrievalTimer(int Interval) override { events << QStringLiteral("retrieve %1").arg(Interval); }
    void StartSendingTimer(int Interval) override
    {
        sendingTimer = true;
        events << QStringLiteral("send %1").arg(Interval);
    }
    bool SendingTimerActive() override { return sendingTimer; }
    void StopRetrievalTimer() override { events << QStringLiteral("stop retrieve"); }
    void StopUpdateFilterTimer() override {}
    void DisableTimers() override
    {
        sendingTimer = false;
        events << QStringLiteral("disable");
    }
    bool PendingMessagesInOutbox() override { return theDataModule && theDataModule->tblOutbox->RecordCount() > 0; }
    bool MainFormActive() override { return active; }
    bool MainOrMessageWindowActive() override { return messageWindowActive; }
    bool TrayIconVisible() override { return tray; }
    bool ShowCancellableProgress(const QString &, const QString &, int, int, int, bool) override { return true; }
    void HideProgress(bool) override { ++hides; }
    Table *MessageGridDataSet() override { return messageDataSet; }
    void RefreshCountsAndStatus() override { ++countRefreshes; }
    void UpdateDisplay() override { ++updateDisplays; }
    void RefreshInformation() override {}
    void RefreshToolbarButtons() override {}
    void RefreshReadingPane() override {}
    void RepaintMessageGrid() override {}
    void BackUpDatabase(bool, bool) override { ++backUps; }
    bool IsInternetConnected() override { return internet; }
    void CloseMainWindow() override { ++closeRequests; }
};
