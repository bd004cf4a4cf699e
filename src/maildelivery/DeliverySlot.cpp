/*
 * Carries recipients one at a time from the engine's shared queue through mail exchanger look-up,
 * connection and SMTP dialogue, and reports each stage as a numeric code through the engine's
 * events. Work moves by callbacks: StartNext takes a recipient, startDelivery finds its host,
 * connectClient opens or reuses a connection, and smtpRequestDone issues the next command as each
 * answer comes in. In Progressive style the slot goes on to the next recipient by itself; in
 * Selective style it stops after its report and waits for a call to StartNext, RetryRecipient or
 * NextMX. Look-up answers are cached in the engine, so its slots share them. An event handler may
 * release the slot in the middle of a step, so code that goes on after an event has to test
 * m_released first.
 */
#include "maildelivery/DeliverySlot.h"
#include "maildelivery/MxLookup.h"
#include "maildelivery/DeliverySocketErrors.h"

#include <algorithm>
#include <utility>

DeliverySlot::DeliverySlot(DeliveryEngine *Owner, const DeliveryEngineEvents &Events)
    : QObject(Owner), m_owner(Owner), m_events(Events)
{
    // Counted from construction; Release gives the other half of the bookkeeping through slotGone.
    ++m_owner->m_liveSlots;
    m_client = new DeliverySmtpClient(this);
    m_dns = new MxLookup(this);
    connect(m_client, &DeliverySmtpClient::RequestDone, this, &DeliverySlot::smtpRequestDone);
    // The server's own text goes out as it came, without the "[index]" prefix that display puts
    // before the slot's messages.
    connect(m_client, &DeliverySmtpClient::Response, this, [this](const QString &msg) {
        if (!m_released && m_events.OnDisplayMsg)
            m_events.OnDisplayMsg(m_owner, m_mailIndex, msg);
    });
    connect(m_dns, &MxLookup::RequestDone, this, &DeliverySlot::dnsRequestDone);
    // Direct delivery asks the run's DNS server for every name of the run:
    // the exchangers' addresses too, not only the domains' MX records.
    if (m_owner->HostType() == htInternal) {
        m_addressQuery = new AddressLookup(this);
        connect(m_addressQuery, &AddressLookup::Done, this, &DeliverySlot::addressKnown);
        m_client->ResolveHost = [this](const QString &host, std::function<void(const QString &)> found) {
            resolveHost(host, std::move(found));
        };
        // Raising the counter makes a cached answer that is already queued stale, and dropping the
        // callback keeps a late answer from reaching a connection attempt that was given up.
        m_client->CancelResolve = [this] {
            ++m_addressLookup;
            m_addressQuery->Cancel();
            m_addressFound = nullptr;
        };
    }
    // The client asks for body lines counted from 1. With a body of three lines, requests 1 to 3
    // are answered from indexes 0 to 2, and request 4 ends the message by clearing the flag.
    m_client->OnGetData = [this](int lineNum, QString &line, bool &more) {
        if (lineNum >= 1 && lineNum <= m_body.size())
            line = m_body.at(lineNum - 1);
        else
            more = false;
    };
    switch (m_owner->ContentType) {
    case ctHTML: m_client->SetContentType(smtpHtml); break;
    case ctPlainText: m_client->SetContentType(smtpPlainText); break;
    case ctMultiPart: m_client->SetContentType(smtpMultiPart); break;
    }
    switch (m_owner->Priority()) {
    case ptHigh: m_client->HdrPriority = smtpPriorityHigh; break;
    case ptNormal: m_client->HdrPriority = smtpPriorityNormal; break;
    case ptLow: m_client->HdrPriority = smtpPriorityLow; break;
    }
    m_client->AuthType = SmtpAuthType(m_owner->AuthType());
    m_client->Host.clear();
    if (m_client->Port.isEmpty())
        m_client->Port = QStringLiteral("smtp");
}

DeliverySlot::~DeliverySlot() = default;

qint64 DeliverySlot::now() const { return m_owner->TickCount(); }

// Prefixes the text with the recipient's queue index, as in "[3] Action Connecting". The handler
// may release the slot, which is why every caller tests m_released straight afterwards.
void DeliverySlot::display(const QString &Text)
{
    if (m_events.OnDisplayMsg)
        m_events.OnDisplayMsg(m_owner, m_mailIndex, QLatin1Char('[') + QString::number(m_mailIndex) +
                                                        QStringLiteral("] ") + Text);
}

// Sends the code to OnEMailProcessed first, together with the current exchanger index, try count
// and host, then to the one event that belongs to that stage, if there is one. Those values are
// read at the moment of the call, so a caller that resets them before or after reporting changes
// what the listener sees.
void DeliverySlot::report(int Code)
{
    if (m_released)
        return;
    if (m_events.OnEMailProcessed)
        m_events.OnEMailProcessed(m_owner, m_mailIndex, m_address, Code, m_mxIndex, m_tryCount, m_client->Host);
    // The first handler may have released the slot; the stage event must not follow then.
    if (m_released)
        return;
    std::function<void(DeliveryEngine *, int)> event;
    switch (Code) {
    case -100:
    case -110: event = m_events.OnEmailConnected; break;
    case -120: event = m_events.OnEmailMailFrom; break;
    case -130: event = m_events.OnEMailValid; break;
    case -140: event = m_events.OnEmailSent; break;
    case -150: event = m_events.OnEmailQuit; break;
    default: break;
    }
    if (event)
        event(m_owner, m_mailIndex);
}

bool DeliverySlot::GetDomain(const QString &Address, QString &Domain)
{
    QString bare = Address;
    if (bare.contains(QLatin1Char('<'))) {
        bare.remove(QLatin1Char('>'));
        bare = bare.mid(bare.indexOf(QLatin1Char('<')) + 1).trimmed();
    }
    const int at = bare.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    Domain = bare.mid(at + 1);
    return true;
}

// Cuts body lines down to MaxBodyLine characters. The remainder is inserted as the following line
// and the loop reads the size afresh, so it is checked in its turn: a line of twice MaxBodyLine
// plus 5 characters ends as three lines, the last of 5.
void DeliverySlot::SplitLongLines(QStringList &Lines)
{
    for (int j = 0; j < Lines.size(); ++j) {
        if (Lines.at(j).size() > MaxBodyLine) {
            // The remainder has to be copied out before the truncation below discards it.
            Lines.insert(j + 1, Lines.at(j).mid(MaxBodyLine));
            Lines[j].truncate(MaxBodyLine);
        }
    }
}

// Lets the listener adapt the message to the current recipient. The header values and content type
// travel in local variables and are written back to the client afterwards, with the type
// translated between the engine's and the client's enumerations; a client type that is neither
// HTML nor multipart is passed as plain text.
void DeliverySlot::prepareData()
{
    if (!m_events.OnPrepareData)
        return;
    QString to = m_client->HdrTo, cc = m_client->HdrCc, subject = m_client->HdrSubject;
    QString multi = m_client->MultiPartHeader, extra = m_client->ExtraHeader;
    DeliveryContentType type = m_client->ContentType() == smtpHtml        ? ctHTML
                        : m_client->ContentType() == smtpMultiPart ? ctMultiPart
                                                                   : ctPlainText;
    m_events.OnPrepareData(m_owner, m_mailIndex, to, cc, subject, multi, extra, m_body, type, m_cc, m_bcc);
    m_client->HdrSubject = subject;
    m_client->HdrTo = to;
    m_client->ExtraHeader = extra;
    m_client->HdrCc = cc;
    m_client->MultiPartHeader = multi;
    m_client->SetContentType(type == ctHTML ? smtpHtml : type == ctMultiPart ? smtpMultiPart : smtpPlainText);
}

// Takes the next index from the counter that all slots of the engine share, so no two slots get
// the same recipient. Returns false once the queue is used up.
bool DeliverySlot::getNextRecipient()
{
    const int n = m_owner->m_recipients.size();
    const int k = m_owner->m_nextRecipient;
    // Set when the last recipient is taken, not when it is delivered: with three recipients,
    // taking index 2 already marks a Progressive slot as finished.
    if (k >= n - 1 && SendStyle == Progressive)
        Finished = true;
    if (k < n) {
        m_mailIndex = k;
        m_address = m_owner->m_recipients.at(k);
        // A fresh copy of the engine's body for each recipient, so that what prepareData changed
        // for the one before does not carry over.
        m_body = m_owner->m_body;
        m_client->HdrSubject = Subject;
        m_client->HdrTo = m_address;
        prepareData();
        // Comes after prepareData, because the listener may have put long lines into the body.
        SplitLongLines(m_body);
    }
    ++m_owner->m_nextRecipient;
    return k < n;
}

void DeliverySlot::StartNext()
{
    // A loop, not a recursion: a long run of bad addresses ends in one call.
    while (!m_released) {
        // With the queue empty, a Progressive slot closes its kept connection through Finish,
        // while a Selective one reports 609 and leaves the rest to its listener.
        if (!getNextRecipient()) {
            if (SendStyle == Progressive)
                Finish();
            else
                report(609);
            return;
        }
        // The time spent on a recipient is measured from here; RetryRecipient starts it again,
        // NextMX does not.
        m_startTick = now();
        if (!GetDomain(m_address, m_domain)) {
            report(615);
            if (SendStyle == Progressive)
                continue;
            return;
        }
        startDelivery();
        return;
    }
}

void DeliverySlot::startDelivery()
{
    if (m_domain.isEmpty())
        return;
    try {
        // An empty server list gives an empty address here rather than an out-of-range access.
        m_dns->Addr = m_owner->m_dnsList.value(0);
        m_dns->Port = m_owner->DnsPort;
        m_dns->TimeoutMs = m_owner->DnsTimeoutMs;
        m_mxIndex = 0;
        m_dnsFailure = DeliveryDnsFailure();
        m_noMx = false;
        if (HostType == htExternal) {
            if (m_client->Host.isEmpty())
                return;   // nothing to connect to: the time-out releases the slot
            connectToHost();
            return;
        }
        // A new number makes any cached answer still queued for an earlier recipient stale,
        // whichever way this look-up goes.
        const quint64 lookup = ++m_lookup;
        // A domain that is an address needs no look-up.
        const QString literal = DomainAddressLiteral(m_domain);
        const auto cached = m_owner->m_mxCache.constFind(m_domain.toLower());
        if (literal.isEmpty() && cached == m_owner->m_mxCache.constEnd()) {
            m_dns->StartMxQuery(m_domain);
            return;
        }
        // A domain that does not exist is cached with an empty host list, just like one without
        // exchangers. This second set tells them apart; without it the slot would try to connect
        // to the missing domain itself.
        const bool noSuchDomain = literal.isEmpty() && m_owner->m_noSuchDomain.contains(m_domain.toLower());
        // The domain was asked for earlier in the run: its answer comes as
        // the server's would, after the current handler.
        m_dns->Cancel();
        const QStringList hosts = literal.isEmpty() ? cached.value() : QStringList{literal};
        // Everything the answer needs is captured by value, since the cache may change before the
        // event loop runs it. With the slot as context object, Qt drops the call if the slot is
        // destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, lookup, hosts, noSuchDomain] {
                if (m_released || lookup != m_lookup)
                    return;
                if (noSuchDomain)
                    mxLookupFailed(DeliveryDnsVerdict::NoSuchDomain, 3);
                else
                    mxHostsKnown(hosts);
            },
            Qt::QueuedConnection);
    } catch (const std::exception &) {
        // Dropped: the time-out releases the slot.
    }
}

// Sends the current recipient again, under an address that may have been corrected. The count is
// raised before the test: with a TryLimit of 3 and a count of 0, the first two calls go ahead and
// the third reports -613.
void DeliverySlot::RetryRecipient(const QString &Address)
{
    m_startTick = now();
    if (++m_tryCount >= TryLimit) {
        // Set before the report, so the listener receives -1 as the try count.
        m_tryCount = -1;
        report(-613);
        return;
    }
    m_address = Address.trimmed();
    // The queue takes over the address too, so that it agrees with the one really used.
    if (m_mailIndex >= 0 && m_mailIndex < m_owner->m_recipients.size())
        m_owner->m_recipients[m_mailIndex] = m_address;
    if (!GetDomain(m_address, m_domain)) {
        report(615);
        return;
    }
    m_client->HdrTo = m_address;
    if (m_events.OnSendRetry)
        m_events.OnSendRetry(m_owner, m_mailIndex, QStringLiteral("Normal"));
    if (m_released)
        return;
    prepareData();
    startDelivery();
}

// Moves the same recipient on to the next host of the list already found, without a new look-up.
// With two hosts, the first call goes from index 0 to 1 and connects; the second reaches 2, past
// the end, turns the index into -1 and reports -612. An index that is already -1 stays there and
// ends at once.
void DeliverySlot::NextMX()
{
    ++m_tryCount;
    if (m_mxIndex != -1 && ++m_mxIndex > m_mxHosts.size() - 1)
        m_mxIndex = -1;
    if (m_mxIndex == -1) {
        AbortSmtp();
        report(-612);
        return;
    }
    if (m_events.OnSendRetry)
        m_events.OnSendRetry(m_owner, m_mailIndex, QStringLiteral("MX"));
    if (m_released)
        return;
    m_client->Host = m_mxHosts.at(m_mxIndex).trimmed();
    m_client->RcptName = QStringList{m_address};
    connectClient();
}

void DeliverySlot::dnsRequestDone(int Error)
{
    if (m_released)
        return;
    if (Error != 0) {
        mxLookupFailed(DeliveryDnsVerdict::NoAnswer, 0);
        return;
    }
    // Lowest preference first, as mail exchangers are meant to be tried;
    // equal preferences keep the order of the answer section.
    QList<QPair<int, QString>> found;
    // Answers of other types are passed over, and so are those with a negative tag, which could
    // not serve as an index for the preference and exchange.
    for (int i = 0; i < m_dns->AnswerCount(); ++i)
        if (m_dns->AnswerType(i) == DnsTypeMX && m_dns->AnswerTag(i) >= 0)
            found << qMakePair(m_dns->MXPreference(m_dns->AnswerTag(i)), m_dns->MXExchange(m_dns->AnswerTag(i)));
    // Preferences 20, 10, 10 for hosts a, b, c give the order b, c, a.
    std::stable_sort(found.begin(), found.end(),
                     [](const QPair<int, QString> &a, const QPair<int, QString> &b) { return a.first < b.first; });
    QStringList hosts;
    for (const auto &mx : std::as_const(found))
        hosts << mx.second;
    // A whole answer (the exchangers, or that the domain has none or does
    // not exist) serves the domain's other recipients for the rest of the
    // run; a failed query, a server failure or a truncated answer is asked
    // again.
    const DnsAnswer &answer = m_dns->Answer();
    if ((answer.ResponseCode == 0 || answer.ResponseCode == 3) && !answer.Truncated) {
        m_owner->m_mxCache.insert(m_domain.toLower(), hosts);
        if (answer.ResponseCode == 3)
            m_owner->m_noSuchDomain.insert(m_domain.toLower());
    }
    // A name error (3) is the DNS's word that the domain does not exist;
    // any other failing code is the server's own trouble, and says nothing
    // of the domain's mail servers.
    if (answer.ResponseCode == 3)
        mxLookupFailed(DeliveryDnsVerdict::NoSuchDomain, 3);
    else if (answer.ResponseCode != 0)
        mxLookupFailed(DeliveryDnsVerdict::ServerFailure, answer.ResponseCode);
    else
        mxHostsKnown(hosts);
}

// Takes the ordered hosts, from the server or the cache, and starts with the first. A blank first
// host counts as having no exchanger.
void DeliverySlot::mxHostsKnown(const QStringList &Hosts)
{
    m_mxHosts = Hosts;
    m_client->Host = m_mxHosts.isEmpty() ? QString() : m_mxHosts.first().trimmed();
    if (m_client->Host.isEmpty()) {
        // No exchanger: the domain's own address takes its mail.
        m_noMx = true;
        m_mxHosts = QStringList{m_domain};
        m_client->Host = m_domain;
        // There is no second host to go to, so -1 makes NextMX give up at once instead of trying
        // the domain again.
        m_mxIndex = -1;
    }
    connectToHost();
}

// Records why no exchanger was found and reports the recipient as failed. The details and the host
// are filled in before the report, so that a handler can read them and sees the domain as the host
// that failed.
void DeliverySlot::mxLookupFailed(DeliveryDnsVerdict Verdict, int ResponseCode)
{
    m_dnsFailure = DeliveryDnsFailure();
    m_dnsFailure.step = DeliveryDnsFailure::Step::MailExchanger;
    m_dnsFailure.Verdict = Verdict;
    m_dnsFailure.ResponseCode = ResponseCode;
    m_dnsFailure.Server = m_dns->Addr;
    m_mxHosts.clear();
    m_mxIndex = -1;
    m_client->Host = m_domain;
    report(StatusCode(DeliverySocketFailure::HostNotFound));
    if (!m_released && SendStyle == Progressive)
        StartNext();
}

// Finds the address of the host the client wants to connect to, from the engine's cache or the
// run's DNS server. The callback is kept in m_addressFound until the answer comes or CancelResolve
// drops it.
void DeliverySlot::resolveHost(const QString &Host, std::function<void(const QString &)> Found)
{
    m_dnsFailure = DeliveryDnsFailure();
    const quint64 lookup = ++m_addressLookup;
    m_addressFound = std::move(Found);
    const auto cached = m_owner->m_addressCache.constFind(Host.toLower());
    if (cached != m_owner->m_addressCache.constEnd()) {
        // Found earlier in the run: given as the server's answer would be.
        const QString address = cached.value();
        QMetaObject::invokeMethod(
            this,
            [this, lookup, address] {
                if (m_released || lookup != m_addressLookup)
                    return;
                // The member is emptied before the call, because the callback may lead to another
                // look-up that stores its own callback there.
                if (auto found = std::exchange(m_addressFound, nullptr))
                    found(address);
            },
            Qt::QueuedConnection);
        return;
    }
    m_addressQuery->Addr = m_owner->m_dnsList.value(0);
    m_addressQuery->Port = m_owner->DnsPort;
    m_addressQuery->TimeoutMs = m_owner->DnsTimeoutMs;
    m_addressQuery->Start(Host);
}

// Hands the address to the waiting client. An empty one is passed on as well, so the client is not
// left waiting. Only addresses that were found are cached; after a failure the next recipient asks
// again.
void DeliverySlot::addressKnown(const QString &Address)
{
    if (m_released)
        return;
    if (Address.isEmpty()) {
        m_dnsFailure = DeliveryDnsFailure();
        m_dnsFailure.step = DeliveryDnsFailure::Step::Address;
        m_dnsFailure.Verdict = m_addressQuery->Verdict();
        m_dnsFailure.ResponseCode = m_addressQuery->ResponseCode();
        m_dnsFailure.Host = m_addressQuery->Host();
        // Tells a domain that has no exchanger and no address of its own from an exchanger whose
        // address is missing.
        m_dnsFailure.DomainItself = m_noMx && m_addressQuery->Host().compare(m_domain.trimmed(), Qt::CaseInsensitive) == 0;
        m_dnsFailure.Server = m_addressQuery->Addr;
    } else {
        m_owner->m_addressCache.insert(m_addressQuery->Host().toLower(), Address);
    }
    if (auto found = std::exchange(m_addressFound, nullptr))
        found(Address);
}

// Sets the envelope for the chosen host, the recipient first and then the cc and bcc entries that
// are not blank, before the connection is made.
void DeliverySlot::connectToHost()
{
    if (m_client->Host.isEmpty()) {
        report(609);
        if (SendStyle == Progressive)
            StartNext();
        return;
    }
    m_client->RcptName = QStringList{m_address};
    if (m_events.OnPrepareData) {
        // Scratch values: header changes made by the listener in this second call are dropped, as
        // prepareData has already set the headers. The cc and bcc lists are read right below.
        QString a, b, c, d, e;
        DeliveryContentType type = ctHTML;
        m_events.OnPrepareData(m_owner, m_mailIndex, a, b, c, d, e, m_body, type, m_cc, m_bcc);
        if (m_released)
            return;
    }
    for (const QString &entry : std::as_const(m_cc))
        if (!entry.trimmed().isEmpty())
            m_client->RcptName << entry.trimmed();
    for (const QString &entry : std::as_const(m_bcc))
        if (!entry.trimmed().isEmpty())
            m_client->RcptName << entry.trimmed();
    connectClient();
}

// Reaches the current host by the cheapest road: the relay's open connection, then a kept
// connection to the same exchanger, and only then a new one.
void DeliverySlot::connectClient()
{
    display(QStringLiteral("Action Connecting"));
    if (m_released)
        return;
    if (HostType == htExternal && m_client->Connected() && OnlyConnectOnce) {
        DoMailFrom();
        return;
    }
    if (reuseKeptConnection())
        return;
    dropKeptConnection();
    try {
        m_client->Connect();
    } catch (const std::exception &) {
        commandFailed(610);
    }
}

// Takes over the idle connection if it leads to the wanted host, compared without regard to case,
// and is still usable. Otherwise it changes nothing and returns false.
bool DeliverySlot::reuseKeptConnection()
{
    if (m_keptHost.isEmpty() || m_keptHost.compare(m_client->Host.trimmed(), Qt::CaseInsensitive) != 0 ||
        !m_client->Connected() || m_client->Busy())
        return false;
    // The connection is in use from now on. A host left here would make it look idle, and
    // AbortSmtp could then spare it.
    m_keptHost.clear();
    // Stays set until MAIL FROM is answered, so that a failure up to then costs the recipient
    // nothing but a new connection.
    m_onKept = true;
    if (m_keptNeedsReset)
        doRset();
    else
        DoMailFrom();
    return true;
}

// Marks the open connection as free for the next recipient, in direct delivery of mail only.
// NeedsReset is true after a refusal, when the server may still hold the unfinished transaction
// and needs RSET before a new MAIL FROM.
void DeliverySlot::keepConnection(bool NeedsReset)
{
    m_keptHost.clear();
    if (HostType != htInternal || ServerAction != SendMail || !m_client->Connected() || m_client->Busy())
        return;
    m_keptHost = m_client->Host.trimmed();
    m_keptNeedsReset = NeedsReset;
}

void DeliverySlot::dropKeptConnection()
{
    m_onKept = false;
    // A kept connection to another exchanger, or one still saying QUIT.
    if (m_keptHost.isEmpty() && m_closingQuits == 0)
        return;
    m_keptHost.clear();
    m_client->Abort();
}

// Ends a Progressive slot's work and says QUIT on a connection that is still kept. The
// m_closingQuits count lets smtpRequestDone recognise that answer as nobody's, so no recipient is
// reported twice.
void DeliverySlot::Finish()
{
    Finished = true;
    if (m_keptHost.isEmpty())
        return;
    m_keptHost.clear();
    display(QStringLiteral("Action Quit"));
    if (m_released)
        return;
    try {
        m_client->Quit();
        ++m_closingQuits;
    } catch (const std::exception &) {
        m_client->Abort();
    }
}

void DeliverySlot::doHelo()
{
    try {
        m_client->Helo();
    } catch (const std::exception &) {
        commandFailed(611);
    }
}

void DeliverySlot::doEhlo()
{
    try {
        m_client->Ehlo();
    } catch (const std::exception &) {
        commandFailed(612);
    }
}

// Reports 612 on failure, the same code as doEhlo, so a listener cannot tell the two steps apart
// by it.
void DeliverySlot::doAuth()
{
    try {
        m_client->Auth();
    } catch (const std::exception &) {
        commandFailed(612);
    }
}

void DeliverySlot::DoMailFrom()
{
    display(QStringLiteral("Action MailFrom : ") + m_client->HdrFrom);
    if (m_released)
        return;
    try {
        m_client->MailFrom();
    } catch (const std::exception &) {
        commandFailed(605);
    }
}

void DeliverySlot::DoRcptTo()
{
    display(QStringLiteral("Action RCPT : ") + m_client->HdrTo);
    if (m_released)
        return;
    try {
        m_client->RcptTo();
    } catch (const std::exception &) {
        commandFailed(604);
    }
}

void DeliverySlot::doData()
{
    display(QStringLiteral("Action Sending Mail ......."));
    if (m_released)
        return;
    try {
        m_client->Data();
    } catch (const std::exception &) {
        commandFailed(607);
    }
}

void DeliverySlot::doRset()
{
    try {
        m_client->Rset();
    } catch (const std::exception &) {
        // The kept connection cannot take it: a new one carries the recipient.
        m_onKept = false;
        // m_keptHost is already empty here, so connectClient cannot pick the same connection again
        // and opens a new one.
        m_client->Abort();
        connectClient();
    }
}

void DeliverySlot::doQuit()
{
    display(QStringLiteral("Action Quit"));
    if (m_released)
        return;
    try {
        m_client->Quit();
    } catch (const std::exception &) {
        commandFailed(606);
    }
}

// Handles a command that could not even be started, under a code of its own for the step. A
// Selective slot only reports it.
void DeliverySlot::commandFailed(int Code)
{
    report(Code);
    // On its own, a slot goes on with its next recipient as after a refusal.
    if (!m_released && SendStyle == Progressive) {
        m_client->Abort();
        StartNext();
    }
}

void DeliverySlot::AbortSmtp()
{
    // An idle connection kept for the next recipient has nothing to abort.
    if (!m_keptHost.isEmpty() && m_client->Connected() && !m_client->Busy())
        return;
    m_keptHost.clear();
    m_onKept = false;
    m_client->Abort();
}

// Drives the dialogue: each finished request starts the next, in the order connect, HELO, EHLO and
// AUTH if a login is wanted, MAIL FROM, RCPT TO, DATA. Then direct delivery keeps the connection,
// and relay says QUIT unless it connects only once.
void DeliverySlot::smtpRequestDone(SmtpRequest RqType, int ErrorCode)
{
    if (m_released)
        return;
    // Tested before the error code, so that a QUIT that fails on a kept connection is not charged
    // to a recipient either.
    if (RqType == smtpQuit && m_closingQuits > 0) {
        // The end of a kept connection: nothing of a recipient.
        --m_closingQuits;
        return;
    }
    if (ErrorCode != 0) {
        if (m_onKept) {
            // The kept connection failed before it carried anything of this
            // recipient (the server closed it, or ends its service): a new
            // connection takes the recipient, as it would have without it.
            m_onKept = false;
            m_client->Abort();
            connectClient();
            return;
        }
        // A server that refused with a reply is still there for the next
        // recipient, after RSET.
        const bool refusal = (RqType == smtpMailFrom || RqType == smtpRcptTo || RqType == smtpData) &&
                             ErrorCode >= 400 && ErrorCode < 600 && ErrorCode != 421;
        // Done before the report, so a handler that goes on with a recipient from within it can
        // already use the connection.
        if (refusal)
            keepConnection(true);
        report(ErrorCode);
        if (m_released)
            return;
        if (SendStyle == Selective)
            return;
        // After a refusal the connection has just been marked as kept and AbortSmtp leaves it
        // open; after other errors it is closed.
        AbortSmtp();
        StartNext();
        return;
    }
    switch (RqType) {
    case smtpConnect:
        doHelo();
        break;
    case smtpHelo:
        report(-110);
        if (m_released)
            return;
        if (AuthType != atAuthNone)
            doEhlo();
        else
            DoMailFrom();
        break;
    case smtpEhlo:
        doAuth();
        break;
    case smtpAuth:
        DoMailFrom();
        break;
    case smtpRset:
        DoMailFrom();
        break;
    case smtpMailFrom:
        if (m_onKept) {
            // The kept connection took the new transaction: the recipient's
            // exchanger is ready for it, as after a new greeting.
            m_onKept = false;
            report(-110);
            if (m_released)
                return;
        }
        report(-120);
        // Any other ServerAction ends here, with the sender accepted and no recipient named.
        if (!m_released && (ServerAction == SendMail || ServerAction == ValidateMail))
            DoRcptTo();
        break;
    case smtpRcptTo:
        report(-130);
        if (m_released)
            return;
        if (ServerAction == SendMail)
            doData();
        else if (ServerAction == ValidateMail)
            doQuit();
        break;
    case smtpData:
        report(-140);
        if (m_released || ServerAction != SendMail)
            return;
        if (HostType == htInternal) {
            // The connection stays open for the slot's next recipient; the
            // recipient is done as after QUIT.
            m_mxIndex = 0;
            m_tryCount = 0;
            keepConnection(false);
            report(-150);
            if (!m_released && SendStyle == Progressive)
                StartNext();
            return;
        }
        // The relay connection stays open for the next message, so no QUIT answer will come and
        // the recipient's end is reported here instead.
        if (HostType == htExternal && OnlyConnectOnce)
            report(-150);
        else
            doQuit();
        m_mxIndex = 0;
        m_tryCount = 0;
        break;
    case smtpQuit:
        report(-150);
        if (!m_released && SendStyle == Progressive)
            StartNext();
        break;
    default:
        break;
    }
}

// Whole seconds, rounded down: 4700 ms give 4. Now must come from the same clock as the engine's
// TickCount, which set the start.
void DeliverySlot::UpdateSeconds(qint64 Now) { m_seconds = int((Now - m_startTick) / 1000); }

// Gives RetryRecipient its full number of tries again and lets NextMX move on from the first host,
// also after either had run out at -1.
void DeliverySlot::ResetRetries()
{
    m_mxIndex = 0;
    m_tryCount = 0;
}

// Takes the slot out of the engine for good; a second call does nothing. The flag is set first and
// the signals are disconnected before anything is cancelled, so that stopping the requests cannot
// call back into the slot.
void DeliverySlot::Release()
{
    if (m_released)
        return;
    m_released = true;
    m_seconds = 0;
    for (auto &entry : m_owner->m_slots)
        if (entry == this) {
            // The entry is emptied, not removed, so the other slots keep their indexes.
            entry = nullptr;
            break;
        }
    m_client->disconnect(this);
    m_dns->disconnect(this);
    m_dns->Cancel();
    // Exists only in direct delivery; a relay slot never creates it.
    if (m_addressQuery) {
        m_addressQuery->disconnect(this);
        m_addressQuery->Cancel();
    }
    m_client->Abort();
    m_owner->slotGone();
    // Release may be called from a handler of one of the slot's own events, with its methods still
    // on the stack, so the object must outlive the current call.
    deleteLater();
}
