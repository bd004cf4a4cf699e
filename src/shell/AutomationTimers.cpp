#include "shell/AutomationTimers.h"
#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "data/AttachmentSets.h"
#include "data/DatabaseTables.h"
#include "data/MessageRecords.h"
#include "mail/RetrievalRun.h"
#include "mail/SendingModule.h"
#include "messages/MessageWorkflows.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/SmtpClient.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"

#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <cmath>
#include <memory>
#include <optional>
#include "platform/ProgramServices.h"
#include "settings/WindowPlaces.h"

namespace {

// The lines of a recipients memo, empty lines left out.
QStringList RecipientLines(const QString &memo)
{
    QStringList result;
    for (const QString &line : SplitLines(memo)) {
        const QString item = Trim(line);
        if (!item.isEmpty())
            result << item;
    }
    return result;
}

// The shared record counts, refreshed around a modal dialog.
void RefreshRecordCounts()
{
    if (theDataModule && theDataModule->DatabaseOpen())
        theDataModule->UpdateDBRecordsCount(false);
}

Table *ContactTable() { return theDataModule ? theDataModule->tblContacts : nullptr; }

} // namespace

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

// ---------------------------------------------------------------------------
// Timers

AutomationTimers::AutomationTimers(AutomationHost &Host, QObject *parent) : QObject(parent), m_host(Host)
{
    // The windows layer sets MakeRetrievalWindow.
}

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
    if (m_host.PendingMessagesInOutbox()) {
        sending = true;
        sendInterval = o.chkSendMailImmediately ? 100 : offset + o.GetSendInterval();
        // Records that failed wait for their next try: no run before.
        const int waiting = waitingInterval();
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

int AutomationTimers::waitingInterval()
{
    // A record queued since then is due at once; one the user edited is
    // found by the next look, at most a minute away.
    const int recheckMs = 60000;
    Table *outbox = theDataModule ? theDataModule->tblOutbox : nullptr;
    if (!m_outboxWaiting || !outbox || !outbox->Active() || outbox->RecordCount() != m_waitingCount) {
        m_outboxWaiting = false;
        return 0;
    }
    if (m_nextSendDue == 0)
        return recheckMs;
    const double ms = (m_nextSendDue - Now()) * 86400000.0;
    if (ms <= 0)
        return 0;
    return int(qMin<double>(recheckMs, std::ceil(ms - 0.001)));
}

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
    QString reason;
    if (Options().PauseMessageSending)
        reason = QStringLiteral("Sending Paused");
    else if (Options().InSendIgnorePeriod())
        reason = QStringLiteral("In Ignore Processing Period");
    else if (!m_host.MainFormActive())
        reason = QStringLiteral("frmmain not active");
    if (reason.isEmpty()) {
        SendAutomatedMessages(true, true);
        return;
    }
    Log(Routine(routine), reason);
    m_host.StartSendingTimer(Options().GetSendInterval());
}

void AutomationTimers::tmrUpdateFilterTimer()
{
    m_host.StopUpdateFilterTimer();
    FilterRefreshRequested = true;
}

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
        Services().appServices->SetProcessingCancelled(AppServices::Running);
        if (Bracket)
            newformpreparation();
        m_host.StopRetrievalTimer();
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

bool AutomationTimers::CloseQuery()
{
    RetrievalRun *run = RetrievalRun::Current();
    if (!run)
        return true;
    Log(Routine("CloseQuery"), QStringLiteral("A retrieval is running: it is cancelled and the window closes after it"));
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
    const int today = int(std::floor(Now()));
    if (today == Options().LastDailyTaskProcessing)
        return;
    Options().LastDailyTaskProcessing = today;
    if (Options().GetAutoBackUp() == abuDailyOrOnClosure)
        m_host.BackUpDatabase(false, true);
    Log(Routine(routine), QStringLiteral("End"));
}

// ---------------------------------------------------------------------------
// The modal-dialog bracket

AutomationTimers::FilterState AutomationTimers::SaveState(Table *table)
{
    FilterState state;
    state.table = table;
    if (table) {
        state.valid = true;
        state.filtered = table->Filtered();
        state.filter = table->Filter();
    }
    return state;
}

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
            Table *messages = m_host.MessageGridDataSet();
            m_messageState = SaveState(messages);
            if (messages)
                messages->DisableControls();
        } catch (...) {
        }
        m_bracketOpen = true;
    }
    m_host.DisableTimers();
    Log(Routine(routine), QStringLiteral("End"));
}

void AutomationTimers::AfterDialogDisplay(bool UpdateInfo, bool ForceRefresh)
{
    const QString routine = QStringLiteral("AfterDialogDisplay");
    Log(Routine(routine), QStringLiteral("Commence"));
    RefreshRecordCounts();
    Log(Routine(routine), QStringLiteral("Enabling Controls"));
    if (m_bracketOpen) {
        try {
            if (m_contactState.table)
                m_contactState.table->EnableControls();
        } catch (...) {
        }
        try {
            if (m_messageState.table)
                m_messageState.table->EnableControls();
        } catch (...) {
        }
    }
    try {
        const bool unchanged = m_bracketOpen && SameState(m_contactState, ContactTable()) &&
                               SameState(m_messageState, m_host.MessageGridDataSet());
        if (!ForceRefresh && unchanged) {
            m_host.RefreshCountsAndStatus();
        } else {
            Log(Routine(routine), QStringLiteral("UpdateDisplay"));
            m_host.UpdateDisplay();
        }
    } catch (...) {
    }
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
    if (!Options().PauseMessageSending && m_host.PendingMessagesInOutbox())
        SendAutomatedMessages(true);
}

void AutomationTimers::SendAutomatedMessages(bool Rearm, bool Timed)
{
    const QString routine = QStringLiteral("SendAutomatedMessages");
    Log(Routine(routine), QStringLiteral("Start"));
    // A command or timer that comes in while a run waits on the server
    // leaves the Outbox to that run.
    if (m_sendingRun) {
        Log(Routine(routine), QStringLiteral("A sending run is in progress"));
        return;
    }
    m_sendingRun = true;
    const auto runEnds = qScopeGuard([this] { m_sendingRun = false; });
    m_host.DisableTimers();
    m_outboxWaiting = false;

    Table *outbox = theDataModule ? theDataModule->tblOutbox : nullptr;
    bool runStarted = false;
    bool connected = false;
    int method = 0;
    QString failure;
    // What the user is told at the end of a run the user asked for: the
    // failures no "Sending Error" window showed ("Sending to ... failed with
    // the error: ..."), and when nothing was tried, the records on hold.
    QStringList untold;
    QStringList notTried;
    bool tried = false;
    bool wentThrough = false;
    Hourglass hourglass;
    try {
        if (!outbox || !outbox->Active())
            throw EVandorError(QStringLiteral("The Outbox is not open"));
        if (outbox->Filtered())
            outbox->SetFiltered(false);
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

        runStarted = true;
        EnsureSendingModule();
        if (!theSendingModule)
            throw EVandorError(QStringLiteral("The sending module could not be created"));
        method = Options().SendMethod;
        bool connectionOK = true;
        if ((method == smSMTP || method == smDirect) && Options().CheckForInternetConnection)
            connectionOK = m_host.IsInternetConnected();
        const int total = outbox->RecordCount();
        theSendingModule->PauseAllowed = false;
        int position = -1;
        // Records sent in this run: a record that could not leave the Outbox
        // after its send is never sent again by the same run, nor by a later
        // one (the send state holds it back).
        QSet<qint64> sent;
        OutboxSendState sendState(*outbox, [](Table &t) { MarkOutboxMessageAsSent(&t); });
        // Sent records are filed in groups; whatever waits is filed when the
        // run ends, however it ends.
        auto fileSent = qScopeGuard([&] {
            try {
                sendState.FileSent(*outbox);
            } catch (const std::exception &e) {
                // What waits stays in the sent list for the next run.
                Log(Routine(routine), QStringLiteral("Error: ") + ErrorText(e));
            }
        });
        // A record whose send failed waits before its next try (a refusal
        // for good until the user edits it); the earliest of those waits
        // arms the next run.
        SerialDateTime nextDue = 0;
        const auto noteDue = [&] {
            SerialDateTime due = 0;
            if (sendState.Waiting(*outbox, due) && due > 0 && (nextDue == 0 || due < nextDue))
                nextDue = due;
        };
        // Once the server could not be reached or fell silent, the rest of
        // the run's records fail with the same reason at once: each would
        // only wait for the same time-out.
        QString serverDown;
        // Each error is shown once a run, as the Options ask.
        QSet<QString> shownErrors;
        const auto recipientsOf = [&] {
            return RecipientLines(outbox->FieldByName(FieldNames::Outbox::ToRecipients).AsString())
                .join(QStringLiteral(", "));
        };
        const auto failRecord = [&](const QString &error, bool permanent, bool show) {
            tried = true;
            const QString text = error.isEmpty() ? QStringLiteral("Unknown error encountered") : error;
            const int attempts = outbox->FieldByName(FieldNames::Outbox::SendAttempts).AsInteger() + 1;
            const QString wait = sendState.NoteRetry(*outbox, attempts, permanent);
            const QString to = recipientsOf();
            SetOutboxSendError(text + wait, true);
            noteDue();
            bool told = shownErrors.contains(text);
            if (show && !told && theSendingModule->ShowSendError(QStringLiteral("Sending to ") + to +
                                                           QStringLiteral(" failed with the error: ") + CRLF + CRLF +
                                                           text + wait)) {
                shownErrors.insert(text);
                told = true;
            }
            if (!told)
                untold << QStringLiteral("Sending to ") + to + QStringLiteral(" failed with the error: ") + text + wait;
        };
        // A record on hold until it is edited; when the run tries none, the
        // user who asked for it is told why.
        const auto passOver = [&] {
            notTried << QStringLiteral("To ") + recipientsOf() + QStringLiteral(": ") +
                            outbox->FieldByName(FieldNames::Outbox::LastError).AsString();
        };
        // What the send of a record is made of, read from a cursor on it.
        struct SendInputs {
            qint64 key = -1;
            SerialDateTime queued = 0;
            QStringList to, cc, bcc, attachments;
            OutgoingMessage message;
            SmtpAddress sender;
            PreparedSmtpMessage prepared;
        };
        const auto readInputs = [](Table &t, SendInputs &in) {
            in.key = t.CurrentKey();
            in.queued = t.FieldByName(FieldNames::Outbox::Date).AsFloat();
            GetAttachmentSetEntries(t.FieldByName(FieldNames::Outbox::AttachmentSetIndex).AsInteger(),
                                    in.attachments);
            in.to = RecipientLines(t.FieldByName(FieldNames::Outbox::ToRecipients).AsString());
            in.cc = RecipientLines(t.FieldByName(FieldNames::Outbox::CCRecipients).AsString());
            in.bcc = RecipientLines(t.FieldByName(FieldNames::Outbox::BCCRecipients).AsString());
            const SmtpAddress &always = Options().CCMessagesAddress;
            if (HasSmtpAddress(always)) {
                const QString formatted = FormatSmtpAddress(always);
                switch (Options().CCMessagesField) {
                case 0: in.to << formatted; break;
                case 1: in.cc << formatted; break;
                case 2: in.bcc << formatted; break;
                default: break;
                }
            }
            ReadMessageContent(t, in.message);
            // The threading lines the reply was queued with.
            in.message.Threading = ThreadingOfHeaderText(t.FieldByName(FieldNames::Message::Header).AsString());
            in.sender = MakeSmtpAddress(t.FieldByName(FieldNames::Outbox::SenderEmail).AsString(),
                                        t.FieldByName(FieldNames::Outbox::SenderFullName).AsString());
        };
        // While the server judges a message sent through the SMTP client, the
        // next record is read and its message built, so that only its send
        // remains once the verdict comes. Nothing is written ahead: a record
        // read ahead that the run does not reach stays in the Outbox as it was.
        std::optional<SendInputs> ahead;
        std::unique_ptr<Table> aheadCursor;
        const auto readAhead = [&] {
            ahead.reset();
            try {
                if (!serverDown.isEmpty() || !connectionOK ||
                    Services().appServices->ProcessingCancelled() == AppServices::Cancelled)
                    return;
                if (!aheadCursor) {
                    aheadCursor = std::make_unique<Table>(outbox->GetDatabase(), outbox->TableName());
                    if (!outbox->IndexName().isEmpty())
                        aheadCursor->SetIndexName(outbox->IndexName());
                    else if (!outbox->IndexFieldNames().isEmpty())
                        aheadCursor->SetIndexFieldNames(outbox->IndexFieldNames());
                    aheadCursor->Open();
                }
                Table &t = *aheadCursor;
                if (!t.GotoKey(outbox->CurrentKey()))
                    return;
                t.Next();
                SerialDateTime due = 0;
                if (t.Eof() || sent.contains(t.CurrentKey()) || sendState.HeldBack(t) || sendState.Waiting(t, due))
                    return;
                SendInputs in;
                readInputs(t, in);
                if (!theSendingModule->PrepareSmtpMessage(in.to, in.cc, in.bcc, in.message, in.attachments, in.sender,
                                                    sendState.MessageIdLocalPart(t), in.prepared))
                    return;
                ahead = std::move(in);
                Log(Routine(routine), QStringLiteral("Next message prepared"));
            } catch (...) {
                // The record is read again at its turn, and what fails is
                // reported then.
                ahead.reset();
            }
        };
        if (method == smSMTP && !Options().AlwaysUseMultiThreadSMTPEngine)
            theSendingModule->WhileAwaitingVerdict = readAhead;
        const auto noReadAhead = qScopeGuard([] {
            if (theSendingModule) {
                theSendingModule->WhileAwaitingVerdict = nullptr;
                theSendingModule->Prepared.reset();
            }
        });
        outbox->First();
        while (!outbox->Eof()) {
            // A Cancel in the progress display or an Abort in the "Sending
            // Error" window during the last send ends the run here.
            if (position >= 0 && Services().appServices->ProcessingCancelled() == AppServices::Cancelled) {
                Log(Routine(routine), QStringLiteral("Cancelled"));
                break;
            }
            hourglass = ShowHourglass();
            Services().appServices->SetProcessingCancelled(AppServices::Running);
            ++position;
            const qint64 key = outbox->CurrentKey();
            if (sent.contains(key) || sendState.HeldBack(*outbox)) {
                outbox->Next();
                continue;
            }
            SerialDateTime due = 0;
            if (sendState.Waiting(*outbox, due) && (Timed || due == 0)) {
                noteDue();
                passOver();
                outbox->Next();
                continue;
            }
            if (!serverDown.isEmpty()) {
                failRecord(serverDown, false, false);
                outbox->Next();
                continue;
            }
            if (!m_host.ShowCancellableProgress(QStringLiteral("Sending Messages"),
                                                QStringLiteral("Sending to ") +
                                                    outbox->FieldByName(FieldNames::Outbox::ToRecipients).AsString(),
                                                position, total, 1004, true)) {
                Log(Routine(routine), QStringLiteral("Cancelled"));
                break;
            }
            if (!connectionOK) {
                failRecord(QStringLiteral("Not connected to the Internet"), false, true);
                outbox->Next();
                continue;
            }
            // The record as read ahead, unless it changed since.
            SendInputs inputs;
            if (ahead && ahead->key == key &&
                ahead->queued == outbox->FieldByName(FieldNames::Outbox::Date).AsFloat())
                inputs = std::move(*ahead);
            else
                readInputs(*outbox, inputs);
            ahead.reset();
            tried = true;
            // Marked as failed in advance: a crash during the send leaves
            // the record marked (by the next run, from the sent list; in the
            // database when the list cannot be written).
            if (!sendState.NoteSending(*outbox))
                SetOutboxSendError(QString(), false);
            theSendingModule->SetLastError(QString());
            if (!connected && method == smSMTP && !Options().AlwaysUseMultiThreadSMTPEngine) {
                // The connection of the run logs in to the POP server first
                // when the account asks for it, as a connection per message does.
                if (!theSendingModule->POPBeforeSMTP()) {
                    SetOutboxSendError(QStringLiteral("Delivery was stopped: the login to the POP server failed"),
                                       false);
                    Log(Routine(routine), QStringLiteral("POPBeforeSMTP declined"));
                    break;
                }
                try {
                    theSendingModule->SMTPConnect();
                    connected = true;
                } catch (const std::exception &e) {
                    Log(Routine("_SMTPConnect"), QStringLiteral("Error: ") + ErrorText(e));
                    // A send would only connect again and fail the same way.
                    serverDown = ErrorText(e);
                    sendState.NoteFailed(*outbox);
                    failRecord(serverDown, false, true);
                    outbox->Next();
                    continue;
                }
            }
            const SmtpAddress &sender = inputs.sender;
            // The same Message-ID for every send of the record: a copy sent
            // again after a crash is known as the same message.
            theSendingModule->MessageIdLocalPart = sendState.MessageIdLocalPart(*outbox);
            if (!inputs.prepared.Data.isEmpty())
                theSendingModule->Prepared = std::move(inputs.prepared);
            // Direct delivery, and the relay by the built-in mail server,
            // serve recipients one by one or some of them: the ones an
            // earlier try served are not sent to again, and each served now
            // is noted at once (a record of one recipient is sent or not).
            // The SMTP client sends a record to all its recipients or none.
            theSendingModule->RecipientsServed = sendState.Served(*outbox);
            if (inputs.to.size() + inputs.cc.size() + inputs.bcc.size() > 1)
                theSendingModule->RecipientServed = [&sendState, key, queued = inputs.queued](const QString &recipient) {
                    sendState.NoteServed(key, queued, recipient);
                };
            const auto notServing = qScopeGuard([] { theSendingModule->RecipientServed = nullptr; });
            const bool result = theSendingModule->SendMessage(inputs.to, inputs.cc, inputs.bcc, inputs.message,
                                                        inputs.attachments, sender, false, method, false);
            theSendingModule->Prepared.reset();
            if (result) {
                sent.insert(key);
                const bool noted = sendState.NoteSent(*outbox);
                outbox->Next();
                if (!noted || sendState.FilingDue())
                    sendState.FileSent(*outbox);
            } else {
                connected = false;
                sendState.NoteFailed(*outbox);
                const SendFailure kind = theSendingModule->LastFailure;
                failRecord(theSendingModule->LastError, kind == SendFailure::Permanent, true);
                if (kind == SendFailure::ServerSilent)
                    serverDown = theSendingModule->LastError.isEmpty() ? QStringLiteral("Unknown error encountered")
                                                                 : theSendingModule->LastError;
                if (!outbox->Eof() && outbox->CurrentKey() == key)
                    outbox->Next();
            }
        }
        // A run that went through every record (none cut it short).
        wentThrough = outbox->Eof();
        if (outbox->Eof()) {
            // Every record left waits (sent ones may still wait for their
            // filing, which the guard below does).
            m_outboxWaiting = true;
            m_nextSendDue = nextDue;
        }
    } catch (const std::exception &e) {
        // The closing steps run after an error as well.
        failure = ErrorText(e);
        runStarted = true;
    }

    if (runStarted) {
        // Sent records have left by now (the filing guard has run).
        if (m_outboxWaiting) {
            try {
                m_waitingCount = outbox->RecordCount();
            } catch (const std::exception &) {
                m_outboxWaiting = false;
            }
        }
        // A connection the client kept after a refused message is closed
        // too: the next run may be minutes away.
        if (theSendingModule && (connected || (theSendingModule->SMTP && theSendingModule->SMTP->Connected()))) {
            try {
                theSendingModule->SMTPDisconnect();
            } catch (const std::exception &e) {
                Log(Routine("_SMTPDisconnect"), QStringLiteral("Error: ") + ErrorText(e));
            }
            connected = false;
        }
        m_host.HideProgress(false);
        hourglass.reset();
        Log(Routine(routine), QStringLiteral("Freeing resources"));
        if (theSendingModule)
            theSendingModule->PauseAllowed = true;
        m_host.RefreshCountsAndStatus();
        m_host.RefreshToolbarButtons();
        if (Rearm)
            CommenceTimer(false);
    }
    // A failure of a run the user asked for is never shown only as the
    // record's mark in the Outbox; nor is a run that had nothing to try.
    const auto listed = [](const QString &head, const QStringList &lines, const QString &more) {
        constexpr int shown = 10;
        QString text = head + CRLF + CRLF + QStringList(lines.mid(0, shown)).join(CRLF + CRLF);
        if (lines.size() > shown)
            text += CRLF + CRLF + more.arg(lines.size() - shown);
        return text;
    };
    if (!Timed && !untold.isEmpty()) {
        Services().prompter->Message(
            listed(untold.size() == 1 ? QStringLiteral("1 message could not be sent:")
                                      : QStringLiteral("%1 messages could not be sent:").arg(untold.size()),
                   untold, QStringLiteral("... and %1 more (the Outbox keeps each message's error).")),
            MsgKind::Warning, mbOK);
    } else if (!Timed && wentThrough && !tried && !notTried.isEmpty() && failure.isEmpty()) {
        Services().prompter->Message(
            listed(notTried.size() == 1
                       ? QStringLiteral("Nothing was sent: the message below waits until it is edited or queued anew.")
                       : QStringLiteral("Nothing was sent: the messages below wait until they are edited or queued "
                                        "anew."),
                   notTried,
                   QStringLiteral("... and %1 more.")),
            MsgKind::Information, mbOK);
    }
    if (!failure.isEmpty()) {
        Log(Routine(routine), QStringLiteral("Error: ") + failure);
        Services().prompter->Message(QStringLiteral("An error was encountered delivering your automated messages: ") +
                                         CRLF + failure,
                                     MsgKind::Warning, mbOK);
    }
    Log(Routine(routine), QStringLiteral("End"));
}
