#pragma once
// The main window's automation: the retrieval and sending timers, the tests a
// timer makes before it acts, the retrieval drive, the once-a-day tasks, the
// bracket around the main window's modal dialogs, and the automated sending
// of the Outbox. The main window owns one AutomationTimers and reaches its
// windows, grids and progress display through an AutomationHost.

#include "platform/DateTime.h"
#include "shell/SendingRun.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class Table;

// What the automation needs of the main window.
class AutomationHost {
public:
    virtual ~AutomationHost() = default;

    // ---- timers ----
    virtual void StartRetrievalTimer(int Interval) = 0;
    virtual void StartSendingTimer(int Interval) = 0;
    virtual void StopRetrievalTimer() = 0;
    virtual void StopUpdateFilterTimer() = 0;
    virtual bool SendingTimerActive() = 0;
    // Stops the sending timer, then the retrieval timer.
    virtual void DisableTimers() = 0;
    // True when the Outbox holds records (keeps the program-wide count).
    virtual bool PendingMessagesInOutbox() = 0;

    // ---- windows ----
    // The program's active window is the main window, or none of its windows is active.
    virtual bool MainFormActive() = 0;
    // No modal window is open, and the active window (when one of the
    // program's is) is the main window or a window that shows a message
    // (where messages are replied to and forwarded as in the main window).
    virtual bool MainOrMessageWindowActive() = 0;
    // The main window is hidden in the tray.
    virtual bool TrayIconVisible() = 0;

    // ---- progress and display ----
    // False once the user cancelled.
    virtual bool ShowCancellableProgress(const QString &Caption, const QString &Text, int Position, int Total,
                                         int Animation, bool ProcessNow) = 0;
    virtual void HideProgress(bool Beep) = 0;
    // The data set behind the message grid; nullptr when none.
    virtual Table *MessageGridDataSet() = 0;
    virtual void RefreshCountsAndStatus() = 0;
    virtual void UpdateDisplay() = 0;
    virtual void RefreshInformation() = 0;
    virtual void RefreshToolbarButtons() = 0;
    virtual void RefreshReadingPane() = 0;
    virtual void RepaintMessageGrid() = 0;

    // ---- services ----
    virtual void BackUpDatabase(bool ShowDone, bool ShowErrors) = 0;
    virtual bool IsInternetConnected() = 0;
    // Closes the main window again, after a close that had to wait.
    virtual void CloseMainWindow() = 0;
};

// Creates the sending module unless it exists.
void EnsureSendingModule();

// When the sending timer, armed now, tries a message that waits until Due:
// not before its next run (at once when replies are sent immediately, else
// one sending interval from now), and not inside the sending's "Except
// between" window, whose end it then waits for.
SerialDateTime TimedSendingAttempt(SerialDateTime Due);

// The retrieval window as the retrieval drive uses it.
class IRetrievalWindow {
public:
    virtual ~IRetrievalWindow() = default;
    virtual void SetRetrieveInbox(bool Value) = 0;
    // Lengthens the window's start timer by Milliseconds.
    virtual void LengthenStartTimer(int Milliseconds) = 0;
    virtual void SetStartOnShow(bool Value) = 0;
    // Runs the retrieval at once without showing the window.
    virtual void Start() = 0;
    // Shows the window modally; it starts itself and closes when done.
    virtual void ShowModal() = 0;
};

class AutomationTimers : public QObject {
    Q_OBJECT
public:
    explicit AutomationTimers(AutomationHost &Host, QObject *parent = nullptr);

    // Builds the retrieval window (by default the mail subsystem's).
    std::function<std::unique_ptr<IRetrievalWindow>()> MakeRetrievalWindow;

    // Stops both timers and arms them afresh from the Options. With
    // "Automatically send messages every" off the sending timer is armed
    // only for a message just processed that is to go at once.
    void CommenceTimer(bool Delayed);
    void tmrRetrieveMessagesTimer();
    void tmrSendMessagesTimer();
    // Raises the display-refresh flag that the idle handler consumes.
    void tmrUpdateFilterTimer();
    bool ConfirmAutomatedAction(const QString &Text);
    // One retrieval run with the configured method.
    void CheckForNewEntries(bool Bracket);
    void ProcessFolder(bool RetrieveInbox);
    void PerformDailyTasks();
    // The bracket around a modal dialog of the main window.
    void newformpreparation();
    void AfterDialogDisplay(bool UpdateInfo, bool ForceRefresh);
    // One sending run over the Outbox (a SendingRun), each record of it
    // tried at most once. A record whose send failed waits for its next try;
    // the sending timer's runs (Timed) leave it waiting, a user's command
    // tries it at once unless the server refused it for good.
    void SendAutomatedMessages(bool Rearm, bool Timed = false);
    // A message was processed (a reply or forward queued in the Outbox).
    // With "Send messages immediately after processing" on, the Outbox is
    // sent at once: the sending timer fires after 100 ms, or, while a dialog
    // is open or a run is going, when that dialog or run ends; a window that
    // shows a message being active does not hold it back. Off, the sending
    // timer is armed with the sending interval unless it already runs, or
    // not at all while automatic sending is off.
    void SendAfterProcessing();
    // A processed message waits to be sent at once.
    bool SendAfterProcessingDue() const { return m_sendSoon; }
    // "Pause Message Delivery".
    void tbiPauseSendingClick();
    // Whether the main window may close now. Not while a retrieval pass
    // waits for its server (closing would close the database underneath
    // it): the pass is cancelled instead, and the host's CloseMainWindow is
    // called once it has ended.
    bool CloseQuery();

    // Set while a retrieval runs without its window (main window in the tray).
    bool RetrievalInTray() const { return m_retrievalInTray; }
    // The display-refresh flag; the idle handler clears it.
    bool FilterRefreshRequested = false;

private:
    struct FilterState {
        bool valid = false;
        Table *table = nullptr;
        bool filtered = false;
        QString filter;
    };
    static FilterState SaveState(Table *table);
    static bool SameState(const FilterState &saved, Table *table);

    AutomationHost &m_host;
    bool m_retrievalInTray = false;
    bool m_bracketOpen = false;
    bool m_sendingRun = false;   // a run waits on the server: a second one does not start
    bool m_sendSoon = false;     // a processed message waits to be sent at once
    // What the last sending run left waiting: its records still in the
    // Outbox, by key with their queue date, the earliest of their next tries
    // at m_nextSendDue (0 when none is timed). While the Outbox holds these
    // and no other, no record is due before.
    QHash<qint64, SerialDateTime> m_waiting;
    SerialDateTime m_nextSendDue = 0;
    QString m_waitingRoad;   // the sending road (SendingRoadMark) they wait on
    void noteWaiting(Table &Outbox, const QList<qint64> &Keys, SerialDateTime Due);
    // Milliseconds the sending timer waits because every record waits; 0
    // when a record may be due.
    int waitingInterval();
    // The error last told of each record's failure, for this session.
    ToldSendErrors m_toldSendErrors;
    bool m_closeDeferred = false;
    FilterState m_contactState;
    FilterState m_messageState;
};

