/*
 * Decides when mail is retrieved and sent without the user, and keeps the grids still while a
 * dialog or a pass is up. CommenceTimer arms the timers from the Options; a timer that fires
 * either arms itself again because something holds it back, or goes on to CheckForNewEntries or
 * SendAutomatedMessages, whose closing steps lead back to CommenceTimer. newformpreparation and
 * AfterDialogDisplay form a pair around modal work. The parts share flags for an open bracket, a
 * sending run and a message to send soon, plus the records that wait for their next attempt.
 */
#include "shell/AutomationTimers.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "mail/RetrievalRun.h"
#include "mail/SendingModule.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/Prompter.h"
#include "platform/ProgramServices.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"
#include "shell/SendingRun.h"

#include <QScopeGuard>
#include <QTimer>
#include <cmath>
#include <memory>
#include "settings/WindowPlaces.h"

namespace {

// The shared record counts, refreshed around a modal dialog.
void RefreshRecordCounts()
{
    if (theDataModule && theDataModule->DatabaseOpen())
        theDataModule->UpdateDBRecordsCount(false);
}

// Null until the data module exists, so callers test the result; SaveState and SameState accept
// null.
Table *ContactTable() { return theDataModule ? theDataModule->tblContacts : nullptr; }

} // namespace

// Creates the sending module only when there is none, so it can be called before each use.
void EnsureSendingModule()
{
    const Routine routine("CreatedmMailSend");
    Log(routine, QStringLiteral("start"));
    if (!MailSendModuleExists()) {
        CreateMailSendModule();
        Log(routine, QStringLiteral("Created dmMailSend"));
        Log(routine, QStringLiteral("end"));
    }
}

// Gives the later of Due and the next possible run, and then lets SendIgnorePeriodEnd adjust it.
// When messages are sent immediately the interval counts as 0: at 10:00 a Due of 9:50 gives 10:00,
// and a Due of 10:05 stays 10:05.
SerialDateTime TimedSendingAttempt(SerialDateTime Due)
{
    const LiveSettings &o = Options();
    const SerialDateTime nextRun = Now() + (o.chkSendMailImmediately ? 0 : o.GetSendInterval() / MSecsPerDay);
    return o.SendIgnorePeriodEnd(qMax(Due, nextRun));
}

// ---------------------------------------------------------------------------
// Timers

AutomationTimers::AutomationTimers(AutomationHost &Host, QObject *parent) : QObject(parent), m_host(Host)
{
    // The windows layer sets MakeRetrievalWindow.
}

// Calls DisableTimers and then arms from the current Options, so a repeated call replaces the
// earlier schedule. Delayed adds 5000 ms to the ordinary intervals: a retrieval interval of 300000
// becomes 305000. The 100 ms of immediate sending gets no such delay.
void AutomationTimers::CommenceTimer(bool Delayed)
{
    const QString routine = QStringLiteral("CommenceTimer");
    Log(Routine(routine), QStringLiteral("Commence"));
    m_host.DisableTimers();
    const LiveSettings &o = Options();
    const int offset = Delayed ? 5000 : 0;
    int retrieveInterval = 0;
    if (o.chkAutoRetrieve) {
        retrieveInterval = offset + o.GetRetrieveInterval();
        m_host.StartRetrievalTimer(retrieveInterval);
    }
    Log(Routine(routine), QStringLiteral("tmrRetrieveMessages.Enabled=") + BooleanToStr(o.chkAutoRetrieve));
    Log(Routine(routine), QStringLiteral("tmrRetrieveMessages.interval=") + QString::number(retrieveInterval));
    Log(Routine(routine), QStringLiteral("Get Scheduled Send Delta"));
    bool sending = false;
    int sendInterval = 0;
    if (!o.chkAutoSend) {
        // Without automatic sending the Outbox waits for Send Messages; only
        // a message just processed goes at once, when the Options say so.
        if (m_sendSoon && o.chkSendMailImmediately) {
            sending = true;
            sendInterval = 100;
            m_host.StartSendingTimer(sendInterval);
        }
    } else if (m_host.PendingMessagesInOutbox()) {
        sending = true;
        sendInterval = o.chkSendMailImmediately ? 100 : offset + o.GetSendInterval();
        // Records that failed wait for their next try: no run before.
        const int waiting = waitingInterval();
        // The wait only lengthens the interval. With 100 ms from immediate sending and a wait of
        // 60000 the timer gets 60000; a sending interval of 600000 stays as it is.
        if (waiting > sendInterval) {
            Log(Routine(routine), QStringLiteral("Every Outbox message waits for its next attempt"));
            sendInterval = waiting;
        }
        m_host.StartSendingTimer(sendInterval);
    }
    Log(Routine(routine), QStringLiteral("tmrSendMessages.Enabled=") + BooleanToStr(sending));
    Log(Routine(routine), QStringLiteral("tmrSendMessages.interval=") + QString::number(sendInterval));
    Log(Routine(routine), QStringLiteral("End"));
}

namespace {

// The queue date of every record of the Outbox, by key.
QHash<qint64, SerialDateTime> OutboxQueueDates(Table &Outbox)
{
    QHash<qint64, SerialDateTime> dates;
    // The query has no condition, so it returns the whole Outbox table even while a filter is set
    // on the table object.
    const SqlResult rows = Outbox.GetDatabase()->Select(
        QStringLiteral("SELECT %1, %2 FROM %3")
            .arg(Database::QuoteName(FieldNames::Outbox::Index), Database::QuoteName(FieldNames::Outbox::Date),
                 Database::QuoteName(Outbox.TableName())));
    for (int row = 0; row < rows.rowCount(); ++row)
        dates.insert(rows.value(row, 0).toLongLong(), rows.value(row, 1).toDouble());
    return dates;
}

} // namespace

// Remembers the queue date of each key left in the Outbox, for waitingInterval to compare later.
// Keys that are no longer in the table are skipped. When the dates can't be read nothing is
// remembered, so the next check finds no reason to wait and the records count as due.
void AutomationTimers::noteWaiting(Table &Outbox, const QList<qint64> &Keys, SerialDateTime Due)
{
    m_waiting.clear();
    try {
        const QHash<qint64, SerialDateTime> dates = OutboxQueueDates(Outbox);
        for (const qint64 key : Keys)
            if (dates.contains(key))
                m_waiting.insert(key, dates.value(key));
    } catch (const std::exception &e) {
        LogError(Routine("SendAutomatedMessages"), e);
        m_waiting.clear();
    }
    m_nextSendDue = Due;
    m_waitingRoad = SendingRoadMark();
}

// Returns the milliseconds the Outbox still has to wait, or 0 when a run may start now. A wait
// needs every record in the table to be a remembered one with an unchanged queue date; a single
// other record ends the wait for all of them, because a run takes on the Outbox as a whole.
int AutomationTimers::waitingInterval()
{
    // A record that the last run did not leave waiting is due at once: one
    // queued since, and one the user edited and queued again.
    const int recheckMs = 60000;
    Table *outbox = theDataModule ? theDataModule->tblOutbox : nullptr;
    if (m_waiting.isEmpty() || !outbox || !outbox->Active())
        return 0;
    // Another sending road (the Options changed) may send what waited.
    if (SendingRoadMark() != m_waitingRoad) {
        m_waiting.clear();
        return 0;
    }
    try {
        const QHash<qint64, SerialDateTime> dates = OutboxQueueDates(*outbox);
        if (dates.isEmpty()) {
            m_waiting.clear();
            return 0;
        }
        // The loop goes through the table and not through m_waiting, so a remembered record that
        // was deleted since does no harm. If record 7 was remembered with date 45000.5 and the
        // table now holds 7 and 9, record 9 isn't found and the result is 0; the same happens when
        // 7 has a new date.
        for (auto it = dates.constBegin(); it != dates.constEnd(); ++it) {
            const auto waiting = m_waiting.constFind(it.key());
            if (waiting == m_waiting.constEnd() || *waiting != it.value()) {
                m_waiting.clear();
                return 0;
            }
        }
    } catch (const std::exception &e) {
        LogError(Routine("CommenceTimer"), e);
        m_waiting.clear();
        return 0;
    }
    // A due time of 0 means that none is known: the records go on waiting and the timer looks
    // again every minute.
    if (m_nextSendDue == 0)
        return recheckMs;
    // Serial dates count days, so the difference is multiplied by the milliseconds of a day.
    const double ms = (m_nextSendDue - Now()) * 86400000.0;
    if (ms <= 0)
        return 0;
    // The cap of one minute lets a changed Outbox or sending road be noticed long before a distant
    // due time, and keeps the value within an int. Rounding up avoids firing just before the due
    // time; the 0.001 absorbs floating-point noise, so 1500.0004 gives 1500 and not 1501, while
    // 1500.2 gives 1501.
    return int(qMin<double>(recheckMs, std::ceil(ms - 0.001)));
}

// Each obstacle (a running pass, the ignore period, an inactive main window) starts the timer
// again for a whole retrieval interval, so the check is put off and not dropped.
void AutomationTimers::tmrRetrieveMessagesTimer()
{
    const QString routine = QStringLiteral("tmrCheckForMessagesTimer");
    Log(Routine(routine), QStringLiteral("Start"));
    // The timer can fire while a pass waits for its server: try again later.
    if (RetrievalRun::Current()) {
        Log(Routine(routine), QStringLiteral("A retrieval is running"));
        m_host.StartRetrievalTimer(Options().GetRetrieveInterval());
        return;
    }
    if (Options().InRetrieveIgnorePeriod()) {
        Log(Routine(routine), QStringLiteral("In Ignore Processing Period"));
        m_host.StartRetrievalTimer(Options().GetRetrieveInterval());
        Log(Routine(routine), QStringLiteral("End"));
        return;
    }
    if (!m_host.MainFormActive()) {
        Log(Routine(routine), QStringLiteral("frmmain not active"));
        m_host.StartRetrievalTimer(Options().GetRetrieveInterval());
        Log(Routine(routine), QStringLiteral("End"));
        return;
    }
    // The timers are off before the question is asked, so neither fires while it waits for an
    // answer. Once a pass has begun, the closing AfterDialogDisplay arms them again.
    m_host.DisableTimers();
    if (ConfirmAutomatedAction(
            QStringLiteral("Vandor Relay is attempting to access your e-mail software to check for messages."))) {
        CheckForNewEntries(true);
        Log(Routine(routine), QStringLiteral("End"));
    }
}

void AutomationTimers::tmrSendMessagesTimer()
{
    const QString routine = QStringLiteral("tmrSendMessagesTimer");
    Log(Routine(routine), QStringLiteral("Start"));
    // A message just processed goes out although the window it was
    // processed in (a View Message window) is active; a dialog, or a command
    // working through selected rows, still holds it back.
    const bool sendSoon = m_sendSoon && Options().chkSendMailImmediately;
    // Automatic sending off: the Outbox waits for Send Messages, and the
    // timer stays stopped until something arms it again.
    if (!Options().chkAutoSend && !sendSoon) {
        Log(Routine(routine), QStringLiteral("Automatic sending is off"));
        return;
    }
    // The first obstacle found gives the reason, in the order pause, ignore period, window. An
    // empty reason means that sending may go ahead, so a new obstacle has to set a text here.
    QString reason;
    if (Options().PauseMessageSending)
        reason = QStringLiteral("Sending Paused");
    else if (Options().InSendIgnorePeriod())
        reason = QStringLiteral("In Ignore Processing Period");
    else if (sendSoon ? (BulkOperationRunning || !m_host.MainOrMessageWindowActive()) : !m_host.MainFormActive())
        reason = QStringLiteral("frmmain not active");
    if (reason.isEmpty()) {
        // Every record waits (for its next try, or after a run the user
        // stopped): the timer only looks again.
        if (const int waiting = waitingInterval(); waiting > 0) {
            Log(Routine(routine), QStringLiteral("Every Outbox message waits for its next attempt"));
            m_host.StartSendingTimer(waiting);
            return;
        }
        SendAutomatedMessages(true, true);
        return;
    }
    Log(Routine(routine), reason);
    // Held back by a window: a processed message looks again shortly, not
    // after a whole sending interval.
    const int heldBackMs = 1000;
    // The reason is compared by its text, so the wording set above and the one tested here have to
    // change together. A processed message held back by a window looks again after 1000 ms; one
    // held back by a pause or the ignore period waits for the whole sending interval.
    m_host.StartSendingTimer(sendSoon && reason == QStringLiteral("frmmain not active") ? heldBackMs
                                                                                       : Options().GetSendInterval());
}

// Called after a message was queued. It either leaves the message to the timed run or asks for a
// run 100 ms later; it doesn't send anything itself, so the calling command can finish first.
void AutomationTimers::SendAfterProcessing()
{
    const Routine routine("SendAfterProcessing");
    if (!Options().chkSendMailImmediately) {
        // The next timed run sends it with the rest of the Outbox; without
        // automatic sending, Send Messages does.
        if (Options().chkAutoSend && !m_bracketOpen && !m_sendingRun && !m_host.SendingTimerActive())
            m_host.StartSendingTimer(Options().GetSendInterval());
        return;
    }
    Log(routine, QStringLiteral("Send immediately"));
    // Set before the test below, because CommenceTimer reads it when the dialog or the run ends.
    // Without it a message queued in that time would wait for the ordinary interval, or stay in
    // the Outbox when automatic sending is off.
    m_sendSoon = true;
    // The dialog's end, or the run's, arms the sending timer again.
    if (m_bracketOpen || m_sendingRun)
        return;
    m_host.StartSendingTimer(100);
}

// Fires once for each start: the timer is stopped and the refresh is only requested through the
// flag, for other code to carry out.
void AutomationTimers::tmrUpdateFilterTimer()
{
    m_host.StopUpdateFilterTimer();
    FilterRefreshRequested = true;
}

// True lets the action go ahead. Answering All also switches the option off, so later actions pass
// without a question. Any answer other than Yes or All refuses, including a box closed without a
// choice.
bool AutomationTimers::ConfirmAutomatedAction(const QString &Text)
{
    if (!Options().ConfirmAllAutomatedActions)
        return true;
    const ModalResult answer = Services().prompter->Message(
        Text + CRLF + CRLF + QStringLiteral("Do you want to allow this?"), MsgKind::Confirmation, mbYes | mbNo | mbAll);
    if (answer == mrAll) {
        Options().ConfirmAllAutomatedActions = false;
        return true;
    }
    return answer == mrYes;
}

// ---------------------------------------------------------------------------
// Retrieval drive

void AutomationTimers::CheckForNewEntries(bool Bracket)
{
    const QString routine = QStringLiteral("CheckForNewEntries");
    if (RetrievalRun::Current()) {
        Log(Routine(routine), QStringLiteral("A retrieval is running: not started"));
        return;
    }
    const RetrievalMethod method = Options().RetrieveMethod;
    if (method == RetrievalMethod::NotSpecified) {
        Services().prompter->Message(QStringLiteral("You have not specified a retrieval method.  You can enable "
                                                    "this under ") +
                                         WindowPlaces::OptionsInbox + QLatin1Char('.'),
                                     MsgKind::Information, mbOK);
        return;
    }
    bool reachedEnd = false;
    try {
        Log(Routine(routine), QStringLiteral("Commence"));
        // The flag may still hold the cancellation of an earlier pass. It is cleared before the
        // work starts, because its value after ProcessFolder decides whether the daily tasks run.
        Services().appServices->SetProcessingCancelled(AppServices::Running);
        if (Bracket)
            newformpreparation();
        // Needed when Bracket is false, since only newformpreparation stops the timers otherwise.
        m_host.StopRetrievalTimer();
        // A server name of nothing but spaces counts as missing.
        if (method == RetrievalMethod::Pop3 && Trim(Options().PopServer.Server).isEmpty()) {
            Services().prompter->Message(
                QStringLiteral("You have specified that messages should be retrieved directly from a mail server, "
                               "but you have not specified the POP server settings.  You can do this under ") +
                    WindowPlaces::OptionsInboxSettings,
                MsgKind::Information, mbOK);
        } else {
            Log(Routine(routine), QStringLiteral("RetrievalMethod: ") + QString::number(StoredRetrievalMethod(method)));
            ProcessFolder(true);
            const bool cancelled = Services().appServices->ProcessingCancelled() == AppServices::Cancelled;
            Log(Routine(routine), QStringLiteral("ProcessingCancelled: ") + BooleanToStr(cancelled));
            if (!cancelled)
                PerformDailyTasks();
            reachedEnd = true;
        }
    } catch (...) {
        // The bracket is closed before the error travels on; otherwise the tables' controls would
        // stay disabled and the timers stopped.
        if (Bracket)
            AfterDialogDisplay(true, false);
        throw;
    }
    Log(Routine(routine), QStringLiteral("AfterDialogDisplay"));
    if (Bracket)
        AfterDialogDisplay(true, false);
    if (reachedEnd)
        Log(Routine(routine), QStringLiteral("End"));
}

// Creates the retrieval window and runs one pass in it. Errors while preparing are shown to the
// user and end here, whereas errors during the pass reach CheckForNewEntries. Nothing is returned:
// the caller learns of a cancellation from the ProcessingCancelled flag.
void AutomationTimers::ProcessFolder(bool RetrieveInbox)
{
    const QString routine = QStringLiteral("ProcessFolder");
    Log(Routine(routine), QStringLiteral("bRetrieveInbox: ") + BooleanToStr(RetrieveInbox));
    std::unique_ptr<IRetrievalWindow> window;
    try {
        if (!MakeRetrievalWindow)
            throw EVandorError(QStringLiteral("Message retrieval is not available."));
        window = MakeRetrievalWindow();
        if (!window)
            throw EVandorError(QStringLiteral("The retrieval window could not be created."));
        // Read once here, so the choice between a hidden and a modal pass below rests on the state
        // at the start, even if the tray icon changes later.
        m_retrievalInTray = m_host.TrayIconVisible();
        window->SetRetrieveInbox(RetrieveInbox);
        window->LengthenStartTimer(20);
    } catch (const std::exception &e) {
        Log(Routine(routine), QStringLiteral("Error: ") + ErrorText(e));
        Services().prompter->Message(QStringLiteral("An error was encountered preparing to retrieve your messages: ") +
                                         CRLF + CRLF + ErrorText(e),
                                     MsgKind::Error, mbOK);
        window.reset();
        m_retrievalInTray = false;
        return;
    }
    try {
        // With the tray icon visible the pass is started directly and no window is shown;
        // otherwise the window is shown modally and starts the pass itself.
        window->SetStartOnShow(true);
        if (m_retrievalInTray)
            window->Start();
        else
            window->ShowModal();
    } catch (...) {
        m_retrievalInTray = false;
        throw;
    }
    m_retrievalInTray = false;
    window.reset();
    Log(Routine(routine), QStringLiteral("End"));
}

// False keeps the main window open. While a pass runs it is cancelled, and the close is asked for
// again when PassEnded arrives.
bool AutomationTimers::CloseQuery()
{
    RetrievalRun *run = RetrievalRun::Current();
    if (!run)
        return true;
    Log(Routine("CloseQuery"), QStringLiteral("A retrieval is running: it is cancelled and the window closes after it"));
    // A user who closes the window several times during one pass gets a single connection, and so
    // a single later close. The queued connection lets the run return from its signal before
    // CloseMainWindow is called, and the connection is made before Cancel so that an immediate
    // PassEnded isn't missed.
    if (!m_closeDeferred) {
        m_closeDeferred = true;
        connect(
            run, &RetrievalRun::PassEnded, this,
            [this] {
                m_closeDeferred = false;
                m_host.CloseMainWindow();
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    run->Cancel();
    return false;
}

void AutomationTimers::PerformDailyTasks()
{
    const QString routine = QStringLiteral("PerformDailyTasks");
    Log(Routine(routine), QStringLiteral("Start"));
    // The whole part of the serial date is the day number: 45000.75 gives 45000 until midnight.
    // Comparing it with the stored day limits the tasks to one time a day, however often messages
    // are retrieved.
    const int today = int(std::floor(Now()));
    if (today == Options().LastDailyTaskProcessing)
        return;
    // The day is noted before the backup starts, so a backup that throws isn't tried again with
    // each retrieval of that day.
    Options().LastDailyTaskProcessing = today;
    if (Options().GetAutoBackUp() == abuDailyOrOnClosure)
        m_host.BackUpDatabase(false, true);
    Log(Routine(routine), QStringLiteral("End"));
}

// ---------------------------------------------------------------------------
// The modal-dialog bracket

AutomationTimers::FilterState AutomationTimers::SaveState(Table *table)
{
    // For a null table the state keeps its defaults and a null pointer, which SameState matches
    // with a table that is still null.
    FilterState state;
    state.table = table;
    if (table) {
        state.valid = true;
        state.filtered = table->Filtered();
        state.filter = table->Filter();
    }
    return state;
}

// Tells whether the grid still shows the same table with the same effective filter. The filter
// text counts only while filtering is on: two different texts are the same state when both are
// switched off.
bool AutomationTimers::SameState(const FilterState &saved, Table *table)
{
    if (saved.table != table)
        return false;
    if (!table)
        return true;
    if (table->Filtered() != saved.filtered)
        return false;
    return !table->Filtered() || table->Filter() == saved.filter;
}

// Opens the bracket around modal work; AfterDialogDisplay has to follow, on failures too. A second
// call while the bracket is open leaves the saved states and the controls alone, so each table is
// disabled once and a single AfterDialogDisplay undoes it.
void AutomationTimers::newformpreparation()
{
    const QString routine = QStringLiteral("newformpreparation");
    Log(Routine(routine), QStringLiteral("Commence"));
    RefreshRecordCounts();
    // The grids hold still while their tables' controls are disabled.
    if (!m_bracketOpen) {
        Table *contacts = ContactTable();
        m_contactState = SaveState(contacts);
        if (contacts)
            contacts->DisableControls();
        try {
            // An error with the message grid is only logged, so the bracket still opens and the
            // contacts' controls, already disabled, are enabled again at its end.
            Table *messages = m_host.MessageGridDataSet();
            m_messageState = SaveState(messages);
            if (messages)
                messages->DisableControls();
        } catch (const std::exception &e) {
            LogError(Routine(routine), e);
        } catch (...) {
            LogError(Routine(routine), QStringLiteral("Unknown error"));
        }
        m_bracketOpen = true;
    }
    m_host.DisableTimers();
    Log(Routine(routine), QStringLiteral("End"));
}

// Closes the bracket, brings the display up to date and arms the timers. The steps on the tables
// and the grids catch their own errors, so a failure in one of them doesn't keep the later ones,
// above all CommenceTimer, from running.
void AutomationTimers::AfterDialogDisplay(bool UpdateInfo, bool ForceRefresh)
{
    const QString routine = QStringLiteral("AfterDialogDisplay");
    Log(Routine(routine), QStringLiteral("Commence"));
    RefreshRecordCounts();
    Log(Routine(routine), QStringLiteral("Enabling Controls"));
    if (m_bracketOpen) {
        try {
            // The saved pointer is used and not the current table, because the controls have to be
            // enabled on the table where they were disabled.
            if (m_contactState.table)
                m_contactState.table->EnableControls();
        } catch (const std::exception &e) {
            LogError(Routine(routine), e);
        } catch (...) {
            LogError(Routine(routine), QStringLiteral("Unknown error"));
        }
        try {
            if (m_messageState.table)
                m_messageState.table->EnableControls();
        } catch (const std::exception &e) {
            LogError(Routine(routine), e);
        } catch (...) {
            LogError(Routine(routine), QStringLiteral("Unknown error"));
        }
    }
    try {
        // When neither table nor filter changed, refreshing the counts is enough and the grids
        // aren't rebuilt. Without an open bracket there is no saved state to compare, so the full
        // update runs.
        const bool unchanged = m_bracketOpen && SameState(m_contactState, ContactTable()) &&
                               SameState(m_messageState, m_host.MessageGridDataSet());
        if (!ForceRefresh && unchanged) {
            m_host.RefreshCountsAndStatus();
        } else {
            Log(Routine(routine), QStringLiteral("UpdateDisplay"));
            m_host.UpdateDisplay();
        }
    } catch (const std::exception &e) {
        LogError(Routine(routine), e);
    } catch (...) {
        LogError(Routine(routine), QStringLiteral("Unknown error"));
    }
    // Cleared only after the comparison above has read it, and before the timers are armed, so
    // that SendAfterProcessing may start the sending timer itself again.
    m_bracketOpen = false;
    if (UpdateInfo)
        m_host.RefreshInformation();
    else
        m_host.RefreshToolbarButtons();
    m_host.RefreshReadingPane();
    Log(Routine(routine), QStringLiteral("Commencing Timer"));
    CommenceTimer(false);
    Log(Routine(routine), QStringLiteral("End"));
}

// ---------------------------------------------------------------------------
// Automated sending

void AutomationTimers::tbiPauseSendingClick()
{
    Options().PauseMessageSending = !Options().PauseMessageSending;
    m_host.RepaintMessageGrid();
    // Lifting the pause sends at once when messages are pending. The option is already off at this
    // point, so the run doesn't ask whether to recommence delivery.
    if (!Options().PauseMessageSending && m_host.PendingMessagesInOutbox())
        SendAutomatedMessages(true);
}

// Carries out one sending run over the Outbox. Rearm arms the timers when it is done; Timed tells
// the run whether the timer started it or the user asked for it. Errors in the run are caught, the
// closing steps follow, and the user is told at the end.
void AutomationTimers::SendAutomatedMessages(bool Rearm, bool Timed)
{
    const Routine routine("SendAutomatedMessages");
    Log(routine, QStringLiteral("Start"));
    // A command or timer that comes in while a run waits on the server
    // leaves the Outbox to that run.
    if (m_sendingRun) {
        Log(routine, QStringLiteral("A sending run is in progress"));
        return;
    }
    m_sendingRun = true;
    // The guard clears the flag on every way out, including the early returns inside the try
    // block; a flag left set would block all later runs.
    const auto runEnds = qScopeGuard([this] { m_sendingRun = false; });
    // This run sends what waits now; a message processed during it is sent
    // by the run the end of this one arms.
    m_sendSoon = false;
    m_host.DisableTimers();
    // A run asked for by the user doesn't observe the waiting times, so what was noted before is
    // void; the end of the run notes it anew.
    m_waiting.clear();

    Table *outbox = theDataModule ? theDataModule->tblOutbox : nullptr;
    std::unique_ptr<SendingRun> run;
    bool runStarted = false;
    QString failure;
    try {
        // Thrown inside the try block so that a closed Outbox is reported in the same way as a
        // failed run.
        if (!outbox || !outbox->Active())
            throw EVandorError(QStringLiteral("The Outbox is not open"));
        if (outbox->Filtered())
            outbox->SetFiltered(false);
        // The timer handler checks the pause before it calls, so this question concerns runs
        // started in other ways. Any answer but Yes leaves the pause on.
        if (Options().PauseMessageSending) {
            const ModalResult answer = Services().prompter->Message(
                QStringLiteral("Message sending is paused.  Do you want to recommence delivery?"),
                MsgKind::Confirmation, mbYesNo);
            if (answer != mrYes)
                return;
        }
        Options().PauseMessageSending = false;
        if (outbox->RecordCount() == 0)
            return;

        // Set before the run is created, so the closing steps follow even when its constructor
        // throws. In that case run is null, which is why it is tested separately below.
        runStarted = true;
        run = std::make_unique<SendingRun>(m_host, *outbox, Timed ? SendingRun::Kind::Timed : SendingRun::Kind::Asked,
                                           m_toldSendErrors);
        run->ChooseRecords();
        run->SendAll();
    } catch (const std::exception &e) {
        // The closing steps run after an error as well.
        failure = ErrorText(e);
        runStarted = true;
    }

    if (runStarted) {
        if (run) {
            run->Finish();
            // What the run left waits: the records it went through for their
            // next try; those the user stopped it before, for the sending
            // interval. A record queued meanwhile does not wait.
            if (run->WentThrough() || run->Stopped()) {
                SerialDateTime due = run->NextDue();
                if (run->Stopped()) {
                    // A stopped run may leave records that it never reached, so the wait ends at
                    // the earlier of the two times. With later at 10:10, a NextDue of 10:03 is
                    // kept, while 10:30 or 0 (no time known) becomes 10:10.
                    const SerialDateTime later = Now() + Options().GetSendInterval() / MSecsPerDay;
                    if (due == 0 || later < due)
                        due = later;
                }
                // Has to come before CommenceTimer below, which reads these records through
                // waitingInterval; otherwise the records just tried would be sent again after the
                // short interval.
                noteWaiting(*outbox, run->Keys(), due);
            }
        }
        m_host.HideProgress(false);
        Log(routine, QStringLiteral("Freeing resources"));
        m_host.RefreshCountsAndStatus();
        m_host.RefreshToolbarButtons();
        if (Rearm)
            CommenceTimer(false);
    }
    // What failed is told once, as the run's kind and the Options say; a
    // run the user asked for that had nothing to try says why.
    if (run)
        run->TellUser(!failure.isEmpty());
    // Shown after the progress display is closed. The sending flag is still set while the box is
    // open, so a timer that fires meanwhile can't start a second run.
    if (!failure.isEmpty()) {
        Log(routine, QStringLiteral("Error: ") + failure);
        Services().prompter->Message(QStringLiteral("An error was encountered delivering your automated messages: ") +
                                         CRLF + failure,
                                     MsgKind::Warning, mbOK);
    }
    Log(routine, QStringLiteral("End"));
}
