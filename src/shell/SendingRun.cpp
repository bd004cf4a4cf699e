#include "shell/SendingRun.h"
#include "data/AttachmentSets.h"
#include "data/FieldNames.h"
#include "data/MessageRecords.h"
#include "mail/SendingTexts.h"
#include "messages/MessageWorkflows.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/SmtpClient.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "shell/AutomationTimers.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QScopeGuard>
#include <algorithm>

namespace {

const Routine kRoutine("SendAutomatedMessages");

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

// A server on this computer: a loopback address or name, one of the
// computer's own addresses, or its own name. Nothing is looked up: a name
// that is none of these counts as another computer's.
bool ServerOnThisComputer(const QString &Server)
{
    QString host = Server.trimmed();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);
    if (host.isEmpty())
        return false;
    const QHostAddress address(host);
    if (!address.isNull()) {
        if (address.isLoopback())
            return true;
        const QList<QHostAddress> own = QNetworkInterface::allAddresses();
        return std::any_of(own.cbegin(), own.cend(),
                           [&address](const QHostAddress &a) { return a.isEqual(address, QHostAddress::TolerantConversion); });
    }
    const QString name = host.toLower();
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return true;
    const QString computer = QHostInfo::localHostName().toLower();
    const QString domain = QHostInfo::localDomainName().toLower();
    return !computer.isEmpty() &&
           (name == computer || (!domain.isEmpty() && name == computer + QLatin1Char('.') + domain));
}

SerialDateTime QueueDate(Table &Outbox) { return Outbox.FieldByName(FieldNames::Outbox::Date).AsFloat(); }

// The recipients of the Outbox record the cursor stands on, with the
// always-copy address of the Options where they put it.
void RecipientListsOf(Table &t, QStringList &To, QStringList &Cc, QStringList &Bcc)
{
    To = RecipientLines(t.FieldByName(FieldNames::Outbox::ToRecipients).AsString());
    Cc = RecipientLines(t.FieldByName(FieldNames::Outbox::CCRecipients).AsString());
    Bcc = RecipientLines(t.FieldByName(FieldNames::Outbox::BCCRecipients).AsString());
    const SmtpAddress &always = Options().CCMessagesAddress;
    if (HasSmtpAddress(always)) {
        const QString formatted = FormatSmtpAddress(always);
        switch (Options().CCMessagesField) {
        case 0: To << formatted; break;
        case 1: Cc << formatted; break;
        case 2: Bcc << formatted; break;
        default: break;
        }
    }
}

// A list for a message box: at most ten entries, then how many more.
QString Listed(const QString &head, const QStringList &lines, const QString &more)
{
    constexpr int shown = 10;
    QString text = head + CRLF + CRLF + QStringList(lines.mid(0, shown)).join(CRLF + CRLF);
    if (lines.size() > shown)
        text += CRLF + CRLF + more.arg(lines.size() - shown);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// What the user was told

QString ToldSendErrors::LastTold(qint64 Key, SerialDateTime Queued) const
{
    const auto it = m_told.constFind(Key);
    return it != m_told.constEnd() && it->queued == Queued ? it->error : QString();
}

void ToldSendErrors::Note(qint64 Key, SerialDateTime Queued, const QString &Error)
{
    m_told.insert(Key, Told{Queued, Error});
}

// ---------------------------------------------------------------------------
// The run

SendingRun::SendingRun(AutomationHost &Host, Table &Outbox, Kind RunKind, ToldSendErrors &Told)
    : m_host(Host), m_outbox(Outbox), m_kind(RunKind), m_told(Told)
{
    EnsureSendingModule();
    if (!theSendingModule)
        throw EVandorError(QStringLiteral("The sending module could not be created"));
    m_method = Options().SendMethod;
    // A server on this computer needs no Internet: only a send to another
    // computer waits for a connection.
    if ((m_method == smSMTP || m_method == smDirect) && Options().CheckForInternetConnection &&
        !(m_method == smSMTP && ServerOnThisComputer(Options().SmtpServer.Server)))
        m_connectionOK = m_host.IsInternetConnected();
    m_sendState = std::make_unique<OutboxSendState>(m_outbox, [](Table &t) { MarkOutboxMessageAsSent(&t); });
    theSendingModule->PauseAllowed = false;
}

SendingRun::~SendingRun()
{
    // However the run ended, the sent records that wait are filed.
    Finish();
}

void SendingRun::ChooseRecords()
{
    m_keys.clear();
    const int count = m_outbox.RecordCount();
    m_keys.reserve(count);
    for (int recNo = 1; recNo <= count; ++recNo) {
        const qint64 key = m_outbox.KeyAt(recNo);
        if (key >= 0)
            m_keys << key;
    }
}

QString SendingRun::recipientsOfCurrent()
{
    // Every recipient, To, Cc and Bcc, each named once; of a message some
    // have already, only the others.
    QStringList to, cc, bcc;
    RecipientListsOf(m_outbox, to, cc, bcc);
    const QStringList all = to + cc + bcc;
    QSet<QString> have;
    if (m_sendState)
        for (const QString &r : m_sendState->Have(m_outbox, all))
            have.insert(RecipientKey(r));
    const auto named = [&all](const QSet<QString> &leftOut) {
        QStringList names;
        QSet<QString> seen = leftOut;
        for (const QString &r : all) {
            const QString key = RecipientKey(r);
            if (key.isEmpty() || seen.contains(key))
                continue;
            seen.insert(key);
            names << r;
        }
        return names;
    };
    QStringList names = named(have);
    if (names.isEmpty())
        names = named({});
    return names.join(QStringLiteral(", "));
}

void SendingRun::noteDue(SerialDateTime Due)
{
    if (Due > 0 && (m_nextDue == 0 || Due < m_nextDue))
        m_nextDue = Due;
}

SendingRun::Turn SendingRun::Consider(qint64 Key)
{
    if (!m_outbox.GotoKey(Key))
        return Turn::Gone;
    if (m_sendState->HeldBack(m_outbox))
        return Turn::HeldBack;
    SerialDateTime due = 0;
    // The sending timer's runs leave a record to its next try; the user's
    // try it at once unless it was refused for good.
    if (m_sendState->Waiting(m_outbox, due) && (m_kind == Kind::Timed || due == 0)) {
        noteDue(due);
        m_waitingDues << due;
        m_notTried << QStringLiteral("To ") + recipientsOfCurrent() + QStringLiteral(": ") +
                          m_outbox.FieldByName(FieldNames::Outbox::LastError).AsString();
        return Turn::Waiting;
    }
    if (!m_serverDown.isEmpty())
        return Turn::FailAtOnce;
    return Turn::Send;
}

void SendingRun::ReadInputs(Table &t, OutboxSendInputs &In)
{
    In.Key = t.CurrentKey();
    In.Queued = QueueDate(t);
    GetAttachmentSetEntries(t.FieldByName(FieldNames::Outbox::AttachmentSetIndex).AsInteger(), In.Attachments);
    RecipientListsOf(t, In.To, In.Cc, In.Bcc);
    ReadMessageContent(t, In.Message);
    // The threading lines and the Reply-To the message was queued with.
    ReadQueuedMessageHeader(t.FieldByName(FieldNames::Message::Header).AsString(), In.Message);
    In.Sender = MakeSmtpAddress(t.FieldByName(FieldNames::Outbox::SenderEmail).AsString(),
                                t.FieldByName(FieldNames::Outbox::SenderFullName).AsString());
}

// While the server judges a message sent through the SMTP client, the next
// record of the run is read and its message built, so that only its send
// remains once the verdict comes. Nothing is written ahead: a record read
// ahead that the run does not reach stays in the Outbox as it was.
void SendingRun::readAhead()
{
    m_ahead.reset();
    try {
        if (!m_serverDown.isEmpty() || !m_connectionOK ||
            Services().appServices->ProcessingCancelled() == AppServices::Cancelled ||
            m_position + 1 >= m_keys.size())
            return;
        if (!m_aheadCursor) {
            m_aheadCursor = std::make_unique<Table>(m_outbox.GetDatabase(), m_outbox.TableName());
            m_aheadCursor->Open();
        }
        Table &t = *m_aheadCursor;
        SerialDateTime due = 0;
        if (!t.GotoKey(m_keys.at(m_position + 1)) || m_sendState->HeldBack(t) || m_sendState->Waiting(t, due))
            return;
        OutboxSendInputs in;
        ReadInputs(t, in);
        if (!theSendingModule->PrepareSmtpMessage(in.To, in.Cc, in.Bcc, in.Message, in.Attachments, in.Sender,
                                                  m_sendState->MessageIdLocalPart(t), in.Prepared))
            return;
        m_ahead = std::move(in);
        Log(kRoutine, QStringLiteral("Next message prepared"));
    } catch (...) {
        // The record is read again at its turn, and what fails is reported then.
        m_ahead.reset();
    }
}

OutboxSendInputs SendingRun::inputsFor(qint64 Key)
{
    OutboxSendInputs in;
    // The record as read ahead, unless it changed since.
    if (m_ahead && m_ahead->Key == Key && m_ahead->Queued == QueueDate(m_outbox))
        in = std::move(*m_ahead);
    else
        ReadInputs(m_outbox, in);
    m_ahead.reset();
    return in;
}

SendingRun::Outcome SendingRun::Send(OutboxSendInputs &In)
{
    if (!m_outbox.GotoKey(In.Key))
        throw EVandorError(QStringLiteral("The message to send is no longer in the Outbox"));
    m_tried = true;
    // Marked as failed in advance: a crash during the send leaves the
    // record marked (by the next run, from the sent list; in the database
    // when the list cannot be written).
    const int statusBefore = m_outbox.FieldByName(FieldNames::Outbox::Status).AsInteger();
    const QString errorBefore = m_outbox.FieldByName(FieldNames::Outbox::LastError).AsString();
    const bool markedInDatabase = !m_sendState->NoteSending(m_outbox);
    if (markedInDatabase)
        SetOutboxSendError(QString(), false);
    theSendingModule->SetLastError(QString());
    // Every step below reads the record afresh: a write, or a window showing
    // the Outbox, may have moved the cursor.
    const auto onRecord = [this, &In] {
        if (m_outbox.GotoKey(In.Key))
            return true;
        theSendingModule->SetLastError(QStringLiteral("The message left the Outbox while it was being sent"));
        return false;
    };
    // Stopped by the user: no failure of the message. It stays queued as it
    // was, without an error, an attempt or a next try of this run's.
    const auto aborted = [&] {
        Log(kRoutine, QStringLiteral("Send aborted by the user"));
        if (!m_outbox.GotoKey(In.Key))
            return Outcome::Aborted;
        m_sendState->NoteAborted(m_outbox);
        if (markedInDatabase) {
            try {
                m_outbox.Edit();
                m_outbox.FieldByName(FieldNames::Outbox::Status).SetAsInteger(statusBefore);
                m_outbox.FieldByName(FieldNames::Outbox::LastError).SetAsString(errorBefore);
                m_outbox.Post();
            } catch (const std::exception &e) {
                LogError(kRoutine, e);
                m_outbox.Cancel();
            }
        }
        return Outcome::Aborted;
    };
    if (!m_connected && m_method == smSMTP && !Options().AlwaysUseMultiThreadSMTPEngine) {
        // The connection of the run logs in to the POP server first when
        // the account asks for it, as a connection per message does.
        if (!theSendingModule->POPBeforeSMTP()) {
            if (onRecord())
                SetOutboxSendError(QStringLiteral("Delivery was stopped: the login to the POP server failed"), false);
            Log(kRoutine, QStringLiteral("POPBeforeSMTP declined"));
            return Outcome::Stopped;
        }
        try {
            theSendingModule->SMTPConnect();
            m_connected = true;
        } catch (const std::exception &e) {
            Log(Routine("_SMTPConnect"), QStringLiteral("Error: ") + ErrorText(e));
            if (theSendingModule->LastFailure == SendFailure::Aborted)
                return aborted();
            // A send would only connect again and fail the same way.
            m_serverDown = ErrorText(e);
            if (onRecord())
                m_sendState->NoteFailed(m_outbox);
            return Outcome::NotConnected;
        }
    }
    if (!onRecord())
        return Outcome::Failed;
    // The same Message-ID for every send of the record: a copy sent again
    // after a crash is known as the same message.
    theSendingModule->MessageIdLocalPart = m_sendState->MessageIdLocalPart(m_outbox);
    if (!In.Prepared.Data.isEmpty())
        theSendingModule->Prepared = std::move(In.Prepared);
    // Direct delivery, and the relay by the built-in mail server, serve
    // recipients one by one or some of them: the ones an earlier try served
    // are not sent to again, and each served now is noted at once (a record
    // of one recipient is sent or not). The SMTP client sends a record to
    // all its recipients or none.
    theSendingModule->RecipientsServed = m_sendState->Served(m_outbox);
    if (In.To.size() + In.Cc.size() + In.Bcc.size() > 1)
        theSendingModule->RecipientServed = [state = m_sendState.get(), key = In.Key,
                                             queued = In.Queued](const QString &recipient) {
            state->NoteServed(key, queued, recipient);
        };
    const auto notServing = qScopeGuard([] { theSendingModule->RecipientServed = nullptr; });
    const bool sent = theSendingModule->SendMessage(In.To, In.Cc, In.Bcc, In.Message, In.Attachments, In.Sender,
                                                    false, m_method, false);
    theSendingModule->Prepared.reset();
    if (sent)
        return Outcome::Sent;
    // The next record connects again.
    m_connected = false;
    if (theSendingModule->LastFailure == SendFailure::Aborted)
        return aborted();
    if (theSendingModule->LastFailure == SendFailure::ServerSilent)
        m_serverDown = theSendingModule->LastError.isEmpty() ? QStringLiteral("Unknown error encountered")
                                                             : theSendingModule->LastError;
    if (onRecord())
        m_sendState->NoteFailed(m_outbox);
    return Outcome::Failed;
}

void SendingRun::NoteSent(qint64 Key)
{
    // Sent: it is filed with the others that wait, or at once when the sent
    // list cannot hold it. A record the user deleted meanwhile is not.
    if (!m_outbox.GotoKey(Key))
        return;
    const bool noted = m_sendState->NoteSent(m_outbox);
    if (!noted || m_sendState->FilingDue())
        m_sendState->FileSent(m_outbox);
}

void SendingRun::NoteFailed(qint64 Key, const QString &Error, bool Permanent, bool ShowWindow)
{
    if (!m_outbox.GotoKey(Key))
        return;
    m_tried = true;
    const QString error = Error.isEmpty() ? QStringLiteral("Unknown error encountered") : Error;
    const SerialDateTime queued = QueueDate(m_outbox);
    const int attempts = m_outbox.FieldByName(FieldNames::Outbox::SendAttempts).AsInteger() + 1;
    const SerialDateTime due = m_sendState->NoteRetry(m_outbox, attempts, Permanent);
    // When it is tried again: the time the sending timer tries it, which
    // may be later than the record is due.
    const QString wait = Permanent ? RefusedForGoodNote() : NextAttemptNote(TimedSendingAttempt(due));
    QString text = error;
    // Recipients an earlier try or this one served have the message: no
    // later try sends it to them again, and the Outbox says who they are.
    QStringList toList, ccList, bccList;
    RecipientListsOf(m_outbox, toList, ccList, bccList);
    const QStringList haveEntries = m_sendState->Have(m_outbox, toList + ccList + bccList);
    QStringList have;
    for (const QString &r : haveEntries)
        have << ExtractBareAddress(r);
    if (!have.isEmpty()) {
        if (text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1String("..")))
            text.chop(1);
        text += AlreadyDeliveredNote(have);
    }
    // The wait in brackets ends the error's sentence: an error that ends with
    // a full stop gives it up.
    if (!wait.isEmpty() && text.endsWith(QLatin1Char('.')) && !text.endsWith(QLatin1String("..")))
        text.chop(1);
    // Who did not get it.
    const QString to = recipientsOfCurrent();
    SetOutboxSendError(text + wait, true);
    noteDue(due);
    if (!Permanent)
        m_retried << Retried{Key, queued, attempts, text, due, TimedSendingAttempt(due), nullptr, -1, QString()};

    // Told once a run, and not again by the timer's later runs while the
    // same error repeats; a run the user asked for tells every failure.
    if (m_kind != Kind::Asked && m_told.LastTold(Key, queued) == text)
        return;
    m_told.Note(Key, queued, text);
    const QString head = QStringLiteral("Sending to ") + to + QStringLiteral(" failed with the error: ");
    Told &kind = have.isEmpty() ? m_notSent : m_partlySent;
    // Told as the Outbox shows it: without a next attempt no timer makes.
    const QString shown = OutboxErrorShown(text + wait);
    // Each failed message has a window of its own, however like another's
    // its error reads.
    const bool inSummary = tell(kind, head + shown, ShowWindow && !m_shownMessages.contains(Key),
                                head + CRLF + CRLF + shown, QString());
    if (!inSummary)
        m_shownMessages.insert(Key);
    if (!Permanent && inSummary) {
        Retried &retried = m_retried.last();
        retried.summary = &kind;
        retried.line = int(kind.untold.size()) - 1;
        retried.head = head;
    }
}

void SendingRun::noteAttemptsAfterTheRun()
{
    // A run held up by slow servers may end after the next attempt it noted
    // for a record that failed early: that record's next attempt counts
    // from the end of the run, so that it lies after the time the user is
    // told, and no new run starts at once.
    const SerialDateTime now = Now();
    m_nextDue = 0;
    for (const SerialDateTime due : std::as_const(m_waitingDues))
        noteDue(due);
    for (Retried &r : m_retried) {
        if (r.attempt <= now && m_outbox.GotoKey(r.key) && QueueDate(m_outbox) == r.queued &&
            m_outbox.FieldByName(FieldNames::Outbox::Status).AsInteger() == 9) {
            r.due = m_sendState->NoteRetry(m_outbox, r.attempts, false);
            r.attempt = TimedSendingAttempt(r.due);
            const QString wait = NextAttemptNote(r.attempt);
            SetOutboxSendError(r.text + wait, false);
            if (r.summary && r.line >= 0 && r.line < r.summary->untold.size())
                r.summary->untold[r.line] = r.head + OutboxErrorShown(r.text + wait);
        }
        noteDue(r.due);
    }
}



void SendingRun::NoteWarning(qint64 Key, const QString &Warning, bool ShowWindow)
{
    if (Warning.isEmpty() || !m_outbox.GotoKey(Key))
        return;
    const QString line = QStringLiteral("To ") + recipientsOfCurrent() + QStringLiteral(": ") + Warning;
    // A warning is shown once a run: the next message sent meets the same
    // trouble (a Sent folder that cannot be reached), and went all the same.
    if (!tell(m_sentWithWarning, line, ShowWindow && !m_shownWarnings.contains(Warning), line,
              SentWithWarningHeading()))
        m_shownWarnings.insert(Warning);
}

bool SendingRun::tell(Told &Kind, const QString &Line, bool ShowWindow, const QString &WindowText,
                      const QString &Heading)
{
    // Told in the window when the caller wants it there and the Options
    // show errors; otherwise in the run's summary, and only there.
    if (ShowWindow && Options().AlwaysShowSendingErrors)
        showRunSoFar();
    if (ShowWindow && theSendingModule->ShowSendError(WindowText, Heading)) {
        Kind.inWindow = true;
        return false;
    }
    Kind.untold << Line;
    return true;
}

void SendingRun::showRunSoFar()
{
    // The window waits for the user: the Outbox behind it shows the run so
    // far, the messages sent gone from it and its count up to date.
    if (m_sendState) {
        try {
            m_sendState->FileSent(m_outbox);
        } catch (const std::exception &e) {
            // What waits stays in the sent list for the run's end.
            Log(kRoutine, QStringLiteral("Error: ") + ErrorText(e));
        }
    }
    m_host.RefreshCountsAndStatus();
}

void SendingRun::SendAll()
{
    if (m_method == smSMTP && !Options().AlwaysUseMultiThreadSMTPEngine)
        theSendingModule->WhileAwaitingVerdict = [this] { readAhead(); };
    const auto noReadAhead = qScopeGuard([] {
        if (theSendingModule) {
            theSendingModule->WhileAwaitingVerdict = nullptr;
            theSendingModule->Prepared.reset();
        }
    });
    for (m_position = 0; m_position < m_keys.size(); ++m_position) {
        // A Cancel in the progress display or an Abort in the "Sending
        // Error" window during the last send ends the run here.
        if (m_position > 0 && Services().appServices->ProcessingCancelled() == AppServices::Cancelled) {
            Log(kRoutine, QStringLiteral("Cancelled"));
            m_stopped = true;
            m_untriedFrom = m_position;
            return;
        }
        m_hourglass = ShowHourglass();
        Services().appServices->SetProcessingCancelled(AppServices::Running);
        const qint64 key = m_keys.at(m_position);
        switch (Consider(key)) {
        case Turn::Gone:
        case Turn::HeldBack:
        case Turn::Waiting: continue;
        case Turn::FailAtOnce: NoteFailed(key, m_serverDown, false, false); continue;
        case Turn::Send: break;
        }
        if (!m_host.ShowCancellableProgress(QStringLiteral("Sending Messages"),
                                            QStringLiteral("Sending to ") + recipientsOfCurrent(),
                                            m_position, int(m_keys.size()), 1004, true)) {
            Log(kRoutine, QStringLiteral("Cancelled"));
            m_stopped = true;
            m_untriedFrom = m_position;
            return;
        }
        if (!m_connectionOK) {
            // Not tried: as with a server that cannot be reached, the
            // window tells the first, the summary the others.
            NoteFailed(key, QStringLiteral("Not connected to the Internet"), false, !m_toldNotConnected);
            m_toldNotConnected = true;
            continue;
        }
        if (!m_outbox.GotoKey(key))
            continue;
        OutboxSendInputs inputs = inputsFor(key);
        theSendingModule->RunDone = m_position;
        theSendingModule->RunTotal = int(m_keys.size());
        switch (Send(inputs)) {
        case Outcome::Sent:
            NoteWarning(key, theSendingModule->LastWarning, true);
            NoteSent(key);
            break;
        case Outcome::Failed:
            NoteFailed(key, theSendingModule->LastError, theSendingModule->LastFailure == SendFailure::Permanent,
                       true);
            break;
        case Outcome::NotConnected: NoteFailed(key, m_serverDown, false, true); break;
        case Outcome::Stopped:
            // The record carries why it was not sent.
            m_stopped = true;
            m_untriedFrom = m_position + 1;
            return;
        case Outcome::Aborted:
            m_stopped = true;
            m_untriedFrom = m_position;
            return;
        }
    }
    m_wentThrough = true;
}

void SendingRun::Finish()
{
    if (theSendingModule) {
        theSendingModule->WhileAwaitingVerdict = nullptr;
        theSendingModule->Prepared.reset();
        theSendingModule->RunDone = theSendingModule->RunTotal = 0;
    }
    m_ahead.reset();
    m_aheadCursor.reset();
    if (m_sendState) {
        try {
            m_sendState->FileSent(m_outbox);
        } catch (const std::exception &e) {
            // What waits stays in the sent list for the next run.
            Log(kRoutine, QStringLiteral("Error: ") + ErrorText(e));
        }
        try {
            noteAttemptsAfterTheRun();
        } catch (const std::exception &e) {
            Log(kRoutine, QStringLiteral("Error: ") + ErrorText(e));
        }
        // Saves the retries.
        m_sendState.reset();
    }
    // A connection the client kept after a refused message is closed too:
    // the next run may be minutes away.
    if (theSendingModule && (m_connected || (theSendingModule->SMTP && theSendingModule->SMTP->Connected()))) {
        try {
            theSendingModule->SMTPDisconnect();
        } catch (const std::exception &e) {
            Log(Routine("_SMTPDisconnect"), QStringLiteral("Error: ") + ErrorText(e));
        }
    }
    m_connected = false;
    m_hourglass.reset();
    if (theSendingModule)
        theSendingModule->PauseAllowed = true;
}

void SendingRun::TellUser(bool RunFailed)
{
    // What no window showed, counted by message: a kind the window told of
    // already counts the ones more.
    QStringList parts;
    // Stopped by the user: the records it did not reach stay in the Outbox
    // as they were.
    if (m_stopped) {
        int untried = 0;
        for (int i = qMax(0, m_untriedFrom); i < m_keys.size(); ++i)
            untried += m_outbox.GotoKey(m_keys.at(i)) ? 1 : 0;
        if (untried == 1)
            parts << QStringLiteral("Sending was stopped: 1 message was not tried. It stays in the Outbox.");
        else if (untried > 1)
            parts << QStringLiteral("Sending was stopped: %1 messages were not tried. They stay in the Outbox.")
                         .arg(untried);
    }
    const qsizetype failuresFrom = parts.size();
    const auto add = [&parts](const Told &kind, const QString &one, const QString &several, const QString &more) {
        if (kind.untold.isEmpty())
            return;
        const int n = int(kind.untold.size());
        const QString count = kind.inWindow ? QString::number(n) + QStringLiteral(" more") : QString::number(n);
        parts << Listed((n == 1 ? one : several).arg(count), kind.untold, more);
    };
    add(m_notSent, QStringLiteral("%1 message could not be sent:"), QStringLiteral("%1 messages could not be sent:"),
        QStringLiteral("... and %1 more (the Outbox keeps each message's error)."));
    add(m_partlySent, QStringLiteral("%1 message could not be sent to all its recipients:"),
        QStringLiteral("%1 messages could not be sent to all their recipients:"),
        QStringLiteral("... and %1 more (the Outbox keeps each message's error)."));
    add(m_sentWithWarning, QStringLiteral("%1 message was sent with a warning:"),
        QStringLiteral("%1 messages were sent with a warning:"), QStringLiteral("... and %1 more."));
    const bool warn = parts.size() > failuresFrom;
    // The user asked, and records wait for an edit: they were not tried.
    if (m_kind == Kind::Asked && m_wentThrough && !m_notTried.isEmpty() && !RunFailed) {
        const bool one = m_notTried.size() == 1;
        const QString until = one ? QStringLiteral("waits until it is edited or queued anew, or the sending settings are "
                                                   "changed.")
                                  : QStringLiteral("wait until they are edited or queued anew, or the sending settings "
                                                   "are changed.");
        const QString head = (m_tried ? QStringLiteral("Not sent: ") : QStringLiteral("Nothing was sent: ")) +
                             (one ? QStringLiteral("the message below ") : QStringLiteral("the messages below ")) + until;
        // A run that tried nothing has nothing else to tell.
        if (m_tried || parts.isEmpty()) {
            // The heading says how they wait: the entries do not say it again.
            QStringList entries;
            for (const QString &entry : m_notTried)
                entries << WithoutRefusedForGoodNote(entry);
            parts << Listed(head, entries, QStringLiteral("... and %1 more."));
        }
    }
    if (!parts.isEmpty())
        Services().prompter->Message(parts.join(CRLF + CRLF), warn ? MsgKind::Warning : MsgKind::Information, mbOK);
}
