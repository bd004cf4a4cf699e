/*
 * Runs a mail delivery over several slots on the event loop. Start checks the settings, copies
 * them into new slots and starts these; after that the owner steers a slot by its index. A
 * periodic tick releases slots that are too old or all finished, and the last slot to go starts a
 * short timer that raises OnFinished. The list holds guarded pointers, which become null when a
 * slot is deleted, so each use must allow for a missing slot.
 */
#include "maildelivery/DeliveryEngine.h"
#include "maildelivery/MxLookup.h"
#include "maildelivery/DeliverySocketErrors.h"
#include "maildelivery/DeliverySlot.h"
#include "maildelivery/DeliverySmtpClient.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

DeliveryEngine::DeliveryEngine(QObject *parent) : QObject(parent)
{
    // The clock can be replaced from outside. Its static timer is shared by all engines and starts
    // at the first call, so only differences between readings have a meaning.
    TickCount = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
    m_finishTimer = new QTimer(this);
    m_finishTimer->setInterval(100);
    // A single shot: OnFinished is raised later from the event loop, not from inside slotGone
    // while the last slot's calls are still on the stack.
    m_finishTimer->setSingleShot(true);
    connect(m_finishTimer, &QTimer::timeout, this, &DeliveryEngine::onFinishTimer);
    m_timeOutTimer = new QTimer(this);
    m_timeOutTimer->setInterval(1000);
    connect(m_timeOutTimer, &QTimer::timeout, this, &DeliveryEngine::TimeOutTick);
}

DeliveryEngine::~DeliveryEngine()
{
    // Slots refer to this component: they go first, without events.
    Events = DeliveryEngineEvents();
    for (const QPointer<DeliverySlot> &s : std::as_const(m_slots))
        if (s)
            delete s.data();
}

void DeliveryEngine::guard() const
{
    // The setters call this before they assign, so a refused change leaves the old value. Public
    // fields such as Host and Port have no such check.
    if (m_busy)
        throw DeliveryEngineError(QStringLiteral("Component is still busy"));
}

void DeliveryEngine::SetConnections(int Value)
{
    guard();
    // Zero and negative values become 1, so that a run has at least one slot.
    m_connections = Value <= 0 ? 1 : Value;
}

void DeliveryEngine::SetTimeOut(int Value)
{
    guard();
    // Zero or less gives 60 seconds, not an endless wait; SetTimeOutEnable(false) is what turns
    // the limit off.
    m_timeOut = Value <= 0 ? 60 : Value;
}

void DeliveryEngine::SetTimeOutEnable(bool Value)
{
    guard();
    m_timeOutEnable = Value;
}

void DeliveryEngine::SetMultiPartHeader(const QString &Value)
{
    guard();
    m_multiPartHeader = Value;
}

void DeliveryEngine::SetSubject(const QString &Value)
{
    guard();
    m_subject = Value;
}

void DeliveryEngine::SetRecipients(const QStringList &Value)
{
    guard();
    m_recipients = Value;
}

void DeliveryEngine::ReplaceRecipient(int Index, const QString &Address)
{
    if (Index >= 0 && Index < m_recipients.size())
        m_recipients[Index] = Address;
}

void DeliveryEngine::SetBody(const QStringList &Value)
{
    guard();
    m_body = Value;
}

void DeliveryEngine::SetDns(const QString &Value)
{
    guard();
    // A text of blanks becomes empty here, and Start refuses an empty one.
    m_dns = Value.trimmed();
}

void DeliveryEngine::SetAttachments(const QStringList &Value)
{
    guard();
    m_attachments = Value;
}

void DeliveryEngine::SetHtmlGraphicFiles(const QStringList &Value)
{
    guard();
    m_htmlGraphicFiles = Value;
}

void DeliveryEngine::SetServerAction(DeliveryServerAction Value)
{
    guard();
    m_serverAction = Value;
}

void DeliveryEngine::SetSendStyle(DeliverySendStyle Value)
{
    guard();
    m_sendStyle = Value;
}

void DeliveryEngine::SetHostType(DeliveryHostType Value)
{
    guard();
    m_hostType = Value;
}

void DeliveryEngine::SetAuthType(DeliveryAuthType Value)
{
    guard();
    m_authType = Value;
}

void DeliveryEngine::SetPriorityType(DeliveryPriority Value)
{
    guard();
    m_priority = Value;
}

QString DeliveryEngine::nextHost()
{
    // Without a comma the host is returned as it stands, even when empty. A list takes turns: "a,
    // ,b" loses its blank entry, and successive calls give a, b, a.
    if (!Host.contains(QLatin1Char(',')))
        return Host;
    QStringList items;
    for (const QString &item : Host.split(QLatin1Char(',')))
        if (!item.trimmed().isEmpty())
            items << item.trimmed();
    if (items.isEmpty())
        throw DeliveryEngineError(QStringLiteral("The host list holds no server"));
    if (m_hostCounter >= items.size())
        m_hostCounter = 0;
    return items.at(m_hostCounter++);
}

int DeliveryEngine::Start()
{
    // These checks come before m_busy is set, so a refused start leaves a running or idle engine
    // as it was.
    if (m_busy)
        throw DeliveryEngineError(QStringLiteral("Component is still busy"));
    if (From.isEmpty())
        throw DeliveryEngineError(QStringLiteral("The email FROM property is empty"));
    if (m_recipients.isEmpty())
        throw DeliveryEngineError(QStringLiteral("No recipients"));
    // Whatever is thrown from here on is caught at the end, which clears the flag and passes the
    // exception on; otherwise the engine would stay busy for good.
    m_busy = true;
    m_aborted = false;
    try {
        m_timeOutTimer->setInterval(1000);
        if (m_timeOutEnable)
            m_timeOutTimer->start();
        m_liveSlots = 0;
        m_dnsList.clear();
        if (m_dns.isEmpty())
            throw DeliveryEngineError(QStringLiteral("No DNS SERVER Available"));
        for (const QString &entry : m_dns.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            m_dnsList << entry.trimmed();

        // What can fail while the slots are made is checked first, so that
        // no run starts half made.
        for (const QString &entry : std::as_const(m_attachments))
            if (!entry.trimmed().isEmpty() && !QFileInfo(entry.trimmed()).isFile())
                throw SmtpException(QStringLiteral("File not found '") + entry.trimmed() + QLatin1Char('\''));
        m_hostCounter = 0;
        // Called only for its exception: a list such as " , " fails here, before a slot exists.
        // The counter is reset below, so the first slot still gets the first host.
        nextHost();

        m_slots.clear();
        m_mxCache.clear();
        m_noSuchDomain.clear();
        m_addressCache.clear();
        m_nextRecipient = 0;
        m_hostCounter = 0;
        // No more slots than recipients: 5 connections and 3 recipients give 3 slots.
        const int count = qMin(m_connections, int(m_recipients.size()));
        // Plain pointers for the start loop below. That loop looks each one up in m_slots, where a
        // deleted slot has become null, and so skips a slot that is gone without touching it.
        QList<DeliverySlot *> created;
        // The live-slot count rises as slots are made.
        for (int i = 0; i < count; ++i) {
            auto *s = new DeliverySlot(this, Events);
            m_slots << s;
            created << s;
            s->ServerAction = m_serverAction;
            s->SendStyle = m_sendStyle;
            s->HostType = m_hostType;
            s->AuthType = m_authType;
            s->Subject = m_subject;
            DeliverySmtpClient *c = s->Client();
            c->Host = nextHost();
            c->Port = Port;
            c->TimeoutMs = qMax(1, m_timeOut) * 1000;
            s->OnlyConnectOnce = OnlyConnectOnce;
            s->SetStartTick(TickCount());
            s->Finished = false;
            c->SignOn = Signon;
            c->FromName = From;
            c->HdrFrom = HeaderFrom;
            c->MultiPartHeader = m_multiPartHeader;
            c->CharSet = CharSet;
            c->XMailer = XMailer;
            c->ExtraHeader = ExtraHeader;
            c->RRR = RequestReadReceipt;
            c->Username = Username;
            c->Password = Password;
            m_recipients << c->Host;
            c->SetEmailFiles(m_attachments);
        }
        m_allDone = false;
        // The slots start once all exist, so that a slot finishing at once
        // cannot end the run before the others are made.
        for (DeliverySlot *s : std::as_const(created))
            if (m_slots.contains(s))
                s->StartNext();
    } catch (...) {
        m_busy = false;
        throw;
    }
    return 0;
}

void DeliveryEngine::Abort()
{
    // Set first, because onFinishTimer passes it to OnFinished as the sign of an aborted run.
    m_aborted = true;
    // All reports go out before the first release, so that a handler can still query the slots by
    // index. Slots that are already gone are not reported.
    for (int i = 0; i < m_slots.size(); ++i)
        if (m_slots.at(i) && Events.OnEMailProcessed)
            Events.OnEMailProcessed(this, i, QStringLiteral("R"), 608, 0, 0, QString());
    for (int i = 0; i < m_slots.size(); ++i)
        if (DeliverySlot *s = m_slots.at(i))
            s->Release();
    m_busy = false;
}

void DeliveryEngine::slotGone()
{
    // Only the last slot ends the run: with two, the count goes from 2 to 1 to 0. Busy() is false
    // from then on, about 100 ms before OnFinished is raised.
    if (--m_liveSlots <= 0) {
        m_liveSlots = 0;
        m_busy = false;
        m_finishTimer->start();
    }
}

void DeliveryEngine::onFinishTimer()
{
    m_finishTimer->stop();
    // The tick must stop before the handler runs: a handler may call Start, and stopping the timer
    // afterwards would leave the new run without its time-out.
    m_timeOutTimer->stop();
    if (Events.OnFinished)
        Events.OnFinished(m_finishTimer, m_aborted);
}

void DeliveryEngine::TimeOutTick()
{
    // Start leaves the timer off when there is no limit, but the tick is public and can also be
    // called directly.
    if (!m_timeOutEnable)
        return;
    const qint64 now = TickCount();
    // The flag set at the end of one tick takes effect in the next, so finished slots have until
    // then to go by themselves.
    const bool allDone = m_allDone;
    for (int i = 0; i < m_slots.size(); ++i) {
        DeliverySlot *s = m_slots.at(i);
        if (!s)
            continue;
        s->UpdateSeconds(now);
        // The division is in floating point, so no part of a second is lost: with a limit of 60,
        // an age of 60000 ms stays and 60001 ms is released.
        if ((now - s->StartTick()) / 1000.0 > m_timeOut || allDone)
            s->Release();
    }
    // The counter ends at 0 only if some slot is older than a second, none is gone and each has
    // finished. Two finished slots, one of them 1500 ms old, give 0. If one of them is unfinished
    // the result is 1, a gone slot makes it at least 5, and two young slots leave it at 60 or
    // more.
    int counter = 60;
    for (const QPointer<DeliverySlot> &s : std::as_const(m_slots))
        if (s && now - s->StartTick() > 1000)
            counter = 0;
    for (const QPointer<DeliverySlot> &s : std::as_const(m_slots)) {
        if (!s)
            counter = 5;
        else if (!s->Finished)
            ++counter;
    }
    if (counter == 0)
        m_allDone = true;
}

bool DeliveryEngine::ClosingConnections() const
{
    for (const QPointer<DeliverySlot> &s : std::as_const(m_slots))
        if (s && s->Closing())
            return true;
    return false;
}

DeliverySlot *DeliveryEngine::slot(int Index) const
{
    // Null stands both for an index out of range and for a slot that is gone. The calls by index
    // then do nothing or return an empty value, so a late call from the owner does no harm.
    return Index >= 0 && Index < m_slots.size() ? m_slots.at(Index).data() : nullptr;
}

void DeliveryEngine::GetDnsServer(int Which, QString &Server)
{
    QStringList list;
    GetDnsServerList(&list, ResolvConf);
    // A failure leaves one line, its reason, which is no address.
    if (list.size() == 1 && list.first().contains(QLatin1Char(' ')))
        return;
    // Which counts from 1: 2 picks the second server, while 0 or a number past the end leaves
    // Server as the caller set it.
    if (Which >= 1 && Which <= list.size())
        Server = list.at(Which - 1);
}

void DeliveryEngine::SetThreadFinished(int Index, bool Flag)
{
    // A false Flag has no effect; a slot cannot be set back to unfinished here.
    if (DeliverySlot *s = slot(Index))
        if (Flag)
            s->Finish();
}

void DeliveryEngine::AbortThread(int Index)
{
    if (DeliverySlot *s = slot(Index))
        s->AbortSmtp();
}

void DeliveryEngine::SendMailFrom(int Index)
{
    if (DeliverySlot *s = slot(Index)) {
        // HeaderFrom can change during a run, so it is copied again here; the client otherwise
        // keeps the value from Start.
        s->Client()->HdrFrom = HeaderFrom;
        s->DoMailFrom();
    }
}

void DeliveryEngine::SendRcptTo(int Index)
{
    if (DeliverySlot *s = slot(Index)) {
        // Index selects both the slot and its entry in the recipient list. ReplaceRecipient on
        // entry 2 followed by SendRcptTo(2) therefore sends the new address over slot 2.
        const QString r = m_recipients.value(Index);
        s->Client()->HdrTo = r;
        s->Client()->RcptName = QStringList{r};
        s->DoRcptTo();
    }
}

void DeliveryEngine::SendToRecipient(int Index, bool AbortFirst)
{
    DeliverySlot *s = slot(Index);
    if (!s)
        return;
    // The abort comes before the client's header fields are replaced, so they are not changed
    // under an exchange that is to be dropped.
    if (AbortFirst)
        s->AbortSmtp();
    const QString r = m_recipients.value(Index);
    s->Client()->HdrTo = r;
    s->Client()->HdrFrom = HeaderFrom;
    s->Client()->HdrSubject = m_subject;
    s->Client()->MultiPartHeader = m_multiPartHeader;
    s->RetryRecipient(r);
}

void DeliveryEngine::RetryNextMX(int Index)
{
    if (DeliverySlot *s = slot(Index)) {
        s->AbortSmtp();
        s->NextMX();
    }
}

int DeliveryEngine::MXHostCount(int Index) const
{
    const DeliverySlot *s = slot(Index);
    return s ? int(s->MXHosts().size()) : 0;
}

QString DeliveryEngine::ConnectedServer(int Index) const
{
    const DeliverySlot *s = slot(Index);
    if (!s || !s->Client() || !s->Client()->Connected())
        return QString();
    const DeliverySmtpClient *c = s->Client();
    const QString port = c->Port.trimmed();
    // A blank port, 25 and "smtp" all count as the standard port and are left out; host a on port
    // 587 gives "a:587".
    return port.isEmpty() || port == QLatin1String("25") || port == QLatin1String("smtp")
               ? c->Host
               : c->Host + QLatin1Char(':') + port;
}

QStringList DeliveryEngine::RefusedRecipients(int Index) const
{
    const DeliverySlot *s = slot(Index);
    return s ? s->Client()->RefusedRecipients : QStringList();
}

DeliveryDnsFailure DeliveryEngine::DnsFailure(int Index) const
{
    const DeliverySlot *s = slot(Index);
    return s ? s->DnsFailure() : DeliveryDnsFailure();
}

QString DeliveryEngine::ErrorMessage(int Index) const
{
    const DeliverySlot *s = slot(Index);
    return s ? s->Client()->ErrorMessage() : QString();
}

void DeliveryEngine::ResetRetries(int Index)
{
    if (DeliverySlot *s = slot(Index))
        s->ResetRetries();
}

int DeliveryEngine::GetThreadSeconds(int Index)
{
    DeliverySlot *s = slot(Index);
    return s ? s->Seconds() : 0;
}

void DeliveryEngine::GetErrorText(int &Code, QString &Text)
{
    // Built once, at the first call. The negative codes name steps that succeeded.
    static const QHash<int, const char *> texts = {
        {-100, "Open OK"},
        {-110, "Connect OK"},
        {-120, "MailFrom OK"},
        {-130, "Rcpt OK"},
        {-140, "MailSent OK"},
        {-150, "Quit OK"},
        {-612, "MxRetry Complete"},
        {-613, "RCRetry Complete"},
        {421, "Too many concurrent SMTP connections from one IP address"},
        {426, "SMTP Aborted"},
        {500, "Invalid Email Address"},
        {501, "Syntax error (or Invalid Address)"},
        {502, "Command Not Implemented"},
        {503, "Bad sequence of commands"},
        {504, "Command parameter not implemented"},
        {550, "MailBox Unavailable"},
        {551, "User Not Local"},
        {552, "Mailbox FULL!"},
        {553, "Account Deactivated"},
        {554, "Transaction Failed"},
        {600, "Thread was aborted"},
        {601, "Invalid DNS"},
        {602, "Request timed out"},
        {603, "OPEN Command Failed"},
        {604, "RCPT Command Failed"},
        {605, "MAILFROM Command Failed"},
        {606, "QUIT Command Failed"},
        {607, "DATA Command Failed"},
        {608, "User Aborted"},
        {609, "Dns Server Not Responding"},
        {610, "CONNECT Command Failed"},
        {611, "HELO Command Failed"},
        {612, "AUTH Command Failed"},
        {614, "Thread released"},
        {615, "Email Address Error"},
        {10004, "Invalid Reference (SMTP Error)"},
        {10005, "Need a \"Host\" for use in the \"SMTP_Send\" command"},
        {10006, "Need a \"From\" for use in the \"SMTP_Send\" command"},
        {10007, "Need a recipient for use in the \"SMTP_Send\" command"},
        {10008, "Already logged in"},
        {10040, "Bad sequence of commands"},
        {10041, "Command parameter not implemented"},
        {10042, "Requested action not taken: Mailbox unavailable"},
        {10043, "User not local"},
        {10044, "Mailbox FULL!"},
        {10045, "Mailbox name not allowed"},
        {10046, "Transaction Failed"},
        {StatusCode(DeliverySocketFailure::TimedOut), "Connection attempt timed out"},
        {StatusCode(DeliverySocketFailure::ConnectionRefused), "Connection attempt was forcefully rejected"},
        {StatusCode(DeliverySocketFailure::HostNotFound), "Mail server not found"},
    };
    const auto it = texts.constFind(Code);
    // A code without an entry still gets a text: 999 gives "Error #999".
    Text = it == texts.constEnd() ? QStringLiteral("Error #") + QString::number(Code) : QString::fromLatin1(it.value());
}

bool DeliveryEngine::IsMailDeliveryError(int &Code, bool CountTimeOut)
{
    // 550 counts as a delivery error and 421 does not; a connection time-out counts only if the
    // caller asks for it. The StatusCode values are case labels here, so they must stay
    // compile-time constants that differ from each other and from the listed numbers.
    switch (Code) {
    case 500: case 501: case 550: case 551: case 552: case 553: case 554:
    case 10041: case 10042: case 10043: case 10044: case 10045:
    case StatusCode(DeliverySocketFailure::ConnectionRefused): case StatusCode(DeliverySocketFailure::HostNotFound):
        return true;
    case StatusCode(DeliverySocketFailure::TimedOut):
        return CountTimeOut;
    default:
        return false;
    }
}

// True for just these two codes; a refused mailbox such as 550 gives false.
bool DeliveryEngine::IsMajorSendingError(int &Code) { return Code == 421 || Code == 609; }
