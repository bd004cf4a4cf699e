#include "maildelivery/DeliveryRun.h"
#include "maildelivery/DeliveryEngine.h"
#include "maildelivery/DeliverySlot.h"
#include "maildelivery/DeliverySocketErrors.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "data/AttachmentSets.h"
#include "platform/MimeComposer.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "settings/LiveSettings.h"
#include "settings/WindowPlaces.h"

#include <QDateTime>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QTimer>
#include <algorithm>

namespace {

const Routine kRoutine("EmailServerSend");

constexpr int ImageConnecting = 140;
constexpr int ImageSending = 141;
constexpr int ImageSent = 142;
constexpr int ImageFailed = 79;

QString NewRecordID() { return QString::number(QRandomGenerator::global()->bounded(1, 1000000000)); }

// A recipient's entry in the list of those not delivered to, "address
// (code text...)": refused for good when the code is a 5xx reply (a 4xx
// reply, a socket error or a recipient never tried may go through later).
bool RefusedForGoodEntry(const QString &entry)
{
    const int open = entry.indexOf(QStringLiteral(" ("));
    if (open < 0)
        return false;
    bool ok = false;
    const int code = QStringView(entry).mid(open + 2, 3).toInt(&ok);
    return ok && code >= 500 && code <= 599 && entry.size() > open + 5 && !entry.at(open + 5).isDigit();
}

// Used in relay mode when the machine names no DNS server: the relay road
// looks nothing up, but the component wants a server to start.
const QString kFallbackDnsServer = QStringLiteral("9.9.9.9");

// A failure reported for a recipient: its status code, the refusing
// server's reply (for an SMTP reply code) and the mail server it came from.
struct RecipientFailure {
    int Code = 0;
    QString Reply;
    QString Server;
    // A mail server not found: which step of the look-up failed, and how.
    DeliveryDnsFailure Dns{};
    // Timed out while connected to Server: the server did not answer
    // within SilentSeconds (its greeting or a reply).
    int SilentSeconds = 0;
    // No such domain: no later try can deliver.
    bool Final() const
    {
        return Code == StatusCode(DeliverySocketFailure::HostNotFound) &&
               Dns.step == DeliveryDnsFailure::Step::MailExchanger &&
               Dns.Verdict == DeliveryDnsVerdict::NoSuchDomain;
    }
};

// One row of the progress list: one delivery slot.
struct Row {
    QString Caption;   // the recipient or "Message #n"; empty once the slot is done
    QString Status;
    int Image = -1;
    QString RecordID;
    RecipientFailure LastFailure;  // the last failure reported for the recipient
    // The queued recipients the slot's message carries (a message slot's
    // are known once its data is prepared).
    QStringList Recipients;

    static Row Connecting(const QString &Caption)
    {
        return Row{Caption, QStringLiteral("Connecting..."), ImageConnecting, NewRecordID(), {}, {}};
    }
};

class DeliveryRun : public IDeliveryRunControl {
public:
    DeliveryRun(const DeliverySendOptions &options, const DeliverySendHost &host) : m_opt(options), m_host(host)
    {
        if (!m_host.ShowError)
            m_host.ShowError = [](const QString &text) { ::ShowError(text); };
        if (!m_host.Cancelled)
            m_host.Cancelled = [] { return Services().appServices->ProcessingCancelled() == AppServices::Cancelled; };
        if (!m_host.AddToSendLog)
            m_host.AddToSendLog = [](const QString &) {};
        if (!m_host.SetLastError)
            m_host.SetLastError = [](const QString &) {};
        if (!m_host.ShowSendError)
            m_host.ShowSendError = [](const QString &) {};
        if (!m_host.RecipientServed)
            m_host.RecipientServed = [](const QString &) {};
        if (!m_host.RefusedForGood)
            m_host.RefusedForGood = [] {};
        if (!m_host.Aborted)
            m_host.Aborted = [] {};
    }

    bool Run(const QStringList &recipients, const SmtpAddress &sender, const OutgoingMessage &msg,
             const QStringList &attachments);

    void Abort() override
    {
        Log(Routine("dlgEmailServer.btnCancelClick"), QStringLiteral("New State=%1").arg(int(AppServices::Cancelled)));
        Services().appServices->SetProcessingCancelled(AppServices::Cancelled);
        m_aborted = true;
        m_server.Abort();
    }
    void TerminateSlot(int Index) override
    {
        if (Index < 0 || Index >= m_rows.size() || m_rows.at(Index).Caption.isEmpty())
            return;
        Log(kRoutine, QStringLiteral("Time out Thread: %1").arg(m_rows.at(Index).Caption));
        reportSendError(Index, timedOut(Index));
        finishSlot(Index);
        notify();
    }
    int TimeOut() const override { return m_opt.TimeOut; }
    void SetTimeOut(int Seconds) override { m_opt.TimeOut = Seconds; }

private:
    // The steps of the run, in order.
    enum class Recipients { Some, None, AllServed };
    Recipients takeRecipients(const QStringList &recipients);
    bool noRecipients();
    void logStart();
    bool buildBody(const QStringList &recipients, const SmtpAddress &sender, const OutgoingMessage &msg,
                   const QStringList &attachments, QStringList &body, QString &header, QString &error);
    void chooseServers();
    void setUpEngine(const SmtpAddress &sender, const OutgoingMessage &msg, const QStringList &body,
                     const QString &header);
    void openConnections();
    void waitForEnd();
    bool tellOutcome();

    // The engine's events, as the slots report them.
    void connectEvents();
    void onConnected(int index);
    void onSent(int index);
    // A slot's message was accepted: its recipients that the server did not
    // refuse are served.
    void noteServed(int index);
    void onRetry(int index, const QString &type);
    void onProcessed(int index, int code, int mx, int rc, const QString &host);
    void onDisplayTimer();
    void endWhenEverySlotIsDone();
    // The recipients that did not get the message, each with the reason.
    QStringList missingRecipients() const;

    bool hasRow(int index) const { return index >= 0 && index < m_rows.size(); }
    DeliveryProgress progress();
    void notify()
    {
        if (m_window)
            m_window->Update(progress());
    }
    bool takeRecipient(QString &recipient);
    bool recipientLeft() const { return !m_queue.isEmpty() && !m_host.Cancelled(); }
    int recipientsPerMessage() const
    {
        return m_opt.Direct ? 1 : qMax(1, m_opt.RecipientsPerMessage);
    }
    // The next slot's recipient and caption: the next queued recipient, or a
    // message slot whose recipients OnPrepareData fills in.
    bool nextSlot(QString &recipient, QString &caption);
    void prepareData(int index, QString &headerTo, QString &headerCC, QStringList &cc, QStringList &bcc);
    void finishSlot(int index);
    void reportSendError(int index, const RecipientFailure &failure);
    // What a failure means for the row's recipient: the server's reply
    // without its code, or the code's text (a mail server that could not be
    // found is named by the recipient's domain).
    QString failureText(int index, const RecipientFailure &failure) const;
    void fail(const QString &text);
    // The failure of a slot ended for taking too long: a mail server that
    // took the connection and then did not answer is named as silent; a
    // slot still connecting timed out connecting.
    RecipientFailure timedOut(int index) const
    {
        RecipientFailure failure{StatusCode(DeliverySocketFailure::TimedOut), QString(), QString()};
        failure.Server = m_server.ConnectedServer(index);
        if (!failure.Server.isEmpty())
            failure.SilentSeconds = qMax(1, m_opt.TimeOut);
        return failure;
    }

    DeliverySendOptions m_opt;
    DeliverySendHost m_host;
    DeliveryEngine m_server;
    QStringList m_queue;
    QList<Row> m_rows;
    QString m_subject;
    int m_count = 0;
    int m_messages = 0;
    int m_captions = 0;
    int m_processed = 0;
    int m_successes = 0;
    int m_failures = 0;
    // Recipients whose message an exchanger accepted, and the others with
    // the reason ("a@b.test (Send Error: ... (451))").
    QStringList m_delivered;
    QStringList m_notDelivered;
    QSet<QString> m_failedForGood;   // RecipientKey of the ones no later try can serve
    QStringList m_all;
    QString m_notDeliveredText;    // for the send log: whom, and why
    QString m_notDeliveredError;   // the message's error (NotDeliveredError)
    qint64 m_started = 0;
    bool m_finished = false;
    bool m_aborted = false;
    IDeliveryProgressWindow *m_window = nullptr;
};

DeliveryProgress DeliveryRun::progress()
{
    DeliveryProgress p;
    p.Direct = m_opt.Direct;
    p.RecipientsPerMessage = recipientsPerMessage();
    p.Subject = m_subject;
    p.RecipientCount = m_count;
    p.MessagesToSend = m_messages;
    p.Processed = m_processed;
    p.Successes = m_successes;
    p.Failures = m_failures;
    p.RunDone = m_opt.RunDone;
    p.RunTotal = m_opt.RunTotal;
    p.ElapsedSeconds = m_started ? (QDateTime::currentMSecsSinceEpoch() - m_started) / 1000 : 0;
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        DeliverySlotView v{r.Caption, r.Status, r.Image, 0, r.RecordID};
        if (!r.Caption.isEmpty())
            v.Seconds = m_server.GetThreadSeconds(i);
        p.Rows << v;
    }
    return p;
}

void DeliveryRun::fail(const QString &text)
{
    m_host.AddToSendLog(QStringLiteral("EMS Error: ") + text);
    m_host.SetLastError(text);
    if (m_opt.ShowErrors)
        m_host.ShowError(QStringLiteral("Sending Error (") + text +
                         QStringLiteral(").  You can change your sending method under ") + WindowPlaces::OptionsSending +
                         QLatin1Char('.'));
}

bool DeliveryRun::buildBody(const QStringList &recipients, const SmtpAddress &sender, const OutgoingMessage &msg,
                        const QStringList &attachments, QStringList &body, QString &header, QString &error)
{
    MimeMessageSpec spec;
    spec.From = MimeMailbox{sender.Name, sender.Address};
    spec.ReplyTo = MimeMailbox{msg.ReplyTo.Name, msg.ReplyTo.Address};
    spec.To << MimeMailbox{QString(), ExtractBareAddress(recipients.value(0))};
    spec.Subject = msg.Subject;
    spec.Html = msg.HTMLFormat;
    spec.Body = msg.Body;
    spec.PlainTextBody = msg.PlainTextBody;
    spec.Charset = msg.CharSet;
    spec.TransferEncoding = m_opt.TransferEncoding;
    spec.AlwaysMultipartHtml = true;
    spec.Urgent = msg.Urgent;
    spec.MessageIdLocalPart = m_opt.MessageIdLocalPart;
    spec.InReplyTo = msg.Threading.InReplyTo;
    spec.References = msg.Threading.References;
    for (const QString &ref : attachments) {
        QString file, cid;
        bool isCid = false;
        ParseCidReference(ref, file, isCid, cid);
        if (file.trimmed().isEmpty())
            continue;
        // Embedded images belong to an HTML body only.
        if (isCid && !msg.HTMLFormat)
            continue;
        spec.Attachments << MimeAttachment{file, isCid, cid, AttachmentSentName(file)};
    }
    QByteArray bytes;
    if (!ComposeMimeMessage(spec, bytes, error))
        return false;
    // The composed header gives the content header lines, the Message-ID,
    // the threading headers and the Reply-To; the component writes the rest
    // itself.
    const int end = bytes.indexOf("\r\n\r\n");
    const QString head = QString::fromLatin1(bytes.left(end < 0 ? 0 : end));
    const QString text = QString::fromLatin1(bytes.mid(end < 0 ? 0 : end + 4));
    bool take = false;
    for (const QString &line : head.split(QStringLiteral("\r\n"))) {
        const bool continuation = line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'));
        if (!continuation) {
            const QString name = line.section(QLatin1Char(':'), 0, 0).toLower();
            take = name.startsWith(QLatin1String("content-")) ||
                   (name == QLatin1String("message-id") && !m_opt.ReadReceipt) ||
                   name == QLatin1String("in-reply-to") || name == QLatin1String("references") ||
                   name == QLatin1String("reply-to");
        }
        if (take)
            header += line + QStringLiteral("\r\n");
    }
    body = text.split(QStringLiteral("\r\n"));
    if (!body.isEmpty() && body.last().isEmpty())
        body.removeLast();
    return true;
}

bool DeliveryRun::takeRecipient(QString &recipient)
{
    if (!recipientLeft())
        return false;
    recipient = m_queue.takeFirst();
    return true;
}

bool DeliveryRun::nextSlot(QString &recipient, QString &caption)
{
    if (recipientsPerMessage() < 2) {
        if (!takeRecipient(recipient))
            return false;
        caption = recipient;
        m_host.AddToSendLog(QStringLiteral("Adding recipient: ") + recipient);
        return true;
    }
    if (!recipientLeft())
        return false;
    recipient = PlaceholderRecipient;
    caption = NextMessageCaption(m_captions);
    m_host.AddToSendLog(QStringLiteral("Preparing message thread: ") + caption);
    return true;
}

void DeliveryRun::prepareData(int index, QString &headerTo, QString &headerCC, QStringList &cc, QStringList &bcc)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // The envelope names each mailbox once: a recipient in the queue and in
    // a custom list gets one copy, not two.
    auto addToEnvelope = [&bcc](const QString &entry) {
        const QString key = RecipientKey(entry);
        if (key.isEmpty())
            return;
        for (const QString &e : std::as_const(bcc))
            if (RecipientKey(e) == key)
                return;
        bcc << entry.trimmed();
    };
    auto append = [](QString &header, const QString &entry) {
        if (!header.isEmpty())
            header += QStringLiteral(", ");
        header += entry.trimmed();
    };
    auto addCustomLists = [&](const QString &own) {
        m_host.AddToSendLog(QStringLiteral("Adding Custom Recipients to: ") + headerTo);
        for (const QString &entry : std::as_const(m_opt.CustomTo)) {
            append(headerTo, entry);
            if (RecipientKey(entry) != own)
                addToEnvelope(entry);
        }
        for (const QString &entry : std::as_const(m_opt.CustomCc)) {
            append(headerCC, entry);
            if (RecipientKey(entry) != own)
                addToEnvelope(entry);
        }
        for (const QString &entry : std::as_const(m_opt.CustomBcc))
            if (RecipientKey(entry) != own)
                addToEnvelope(entry);
    };
    if (headerTo == PlaceholderRecipient) {
        cc.clear();
        bcc.clear();
        headerTo.clear();
        headerCC.clear();
        QString r;
        m_rows[index].Recipients.clear();
        for (int i = 0; i < recipientsPerMessage() && takeRecipient(r); ++i) {
            m_rows[index].Recipients << r;
            if (m_opt.HeaderMode == 0)
                append(headerTo, r);
            else if (m_opt.HeaderMode == 1)
                append(headerCC, r);
            addToEnvelope(r);
        }
        addCustomLists(QString());
    } else if (!m_opt.Direct && !headerTo.isEmpty()) {
        cc.clear();
        bcc.clear();
        headerCC.clear();
        addCustomLists(RecipientKey(headerTo));
    }
    if (m_opt.WrittenHeaders) {
        headerTo.clear();
        headerCC.clear();
        for (const QString &entry : std::as_const(m_opt.HeaderTo))
            append(headerTo, entry);
        for (const QString &entry : std::as_const(m_opt.HeaderCc))
            append(headerCC, entry);
    }
}

void DeliveryRun::finishSlot(int index)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_server.AbortThread(index);
    m_server.ResetRetries(index);
    QString next, caption;
    if (nextSlot(next, caption)) {
        m_rows[index] = Row::Connecting(caption);
        if (recipientsPerMessage() < 2)
            m_rows[index].Recipients = QStringList{next};
        m_server.ReplaceRecipient(index, next);
        m_server.SendToRecipient(index, true);
    } else {
        Log(Routine("FinishSlot"), QStringLiteral("Calling finish (%1)").arg(m_rows.at(index).Caption));
        m_server.SetThreadFinished(index, true);
        m_rows[index] = Row();
    }
}

QString DeliveryRun::failureText(int index, const RecipientFailure &failure) const
{
    int code = failure.Code;
    if (failure.SilentSeconds > 0 && !failure.Server.isEmpty())
        return QStringLiteral("The mail server ") + failure.Server + QStringLiteral(" did not answer within ") +
               QString::number(failure.SilentSeconds) +
               (failure.SilentSeconds == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
    const QString prefix = QString::number(code) + QLatin1Char(' ');
    if (code < 1000 && failure.Reply.startsWith(prefix) && failure.Reply.size() > prefix.size())
        return failure.Reply.mid(prefix.size());
    if (code == StatusCode(DeliverySocketFailure::HostNotFound)) {
        if (!m_opt.Direct && !failure.Server.isEmpty())
            return QStringLiteral("The SMTP server ") + failure.Server + QStringLiteral(" could not be found");
        QString domain;
        if (m_opt.Direct && DeliverySlot::GetDomain(m_rows.at(index).Recipients.value(0), domain) &&
            !domain.trimmed().isEmpty())
            return MailServerNotFoundText(domain.trimmed(), failure.Dns);
    }
    // A connection that ended before the server answered a request: the
    // server's words when it refused the connection in its greeting.
    if (code == StatusCode(DeliverySocketFailure::Interrupted))
        return failure.Reply.trimmed().isEmpty()
                   ? QStringLiteral("The connection to the mail server was closed before the message was sent")
                   : failure.Reply.trimmed();
    return DeliveryFailureWords(code);
}

void DeliveryRun::reportSendError(int index, const RecipientFailure &failure)
{
    if (index < 0 || index >= m_rows.size() || m_rows.at(index).Caption.isEmpty())
        return;
    int code = failure.Code;
    const QString name = failureText(index, failure);
    // An SMTP server's reply code stays with its words, as mail servers
    // write them; the numbers of the engine's and the socket's failures
    // mean nothing to a user and go to the send log only.
    const bool serverReply = code >= 200 && code < 600;
    const QString logged = QStringLiteral("Send Error: %1 (%2)").arg(name).arg(code);
    const QString text = serverReply ? logged : QStringLiteral("Send Error: ") + name;
    const QString caption = m_rows.at(index).Caption;
    m_rows[index].Status = text;
    m_rows[index].Image = ImageFailed;
    // The recipient's entry names the mail server that failed it, unless
    // the text names it already.
    QString entry = serverReply ? QString::number(code) + QLatin1Char(' ') + name : name;
    if (!failure.Server.isEmpty() && code != StatusCode(DeliverySocketFailure::HostNotFound) &&
        failure.SilentSeconds == 0)
        entry += QStringLiteral("; mail server ") + failure.Server;
    for (const QString &r : std::as_const(m_rows.at(index).Recipients)) {
        m_notDelivered << QStringLiteral("%1 (%2)").arg(r.trimmed(), entry);
        if (failure.Final())
            m_failedForGood.insert(RecipientKey(r));
    }
    ++m_processed;
    if (DeliveryEngine::IsMajorSendingError(code)) {
        if (m_opt.ShowErrors)
            m_host.ShowSendError(QStringLiteral("Sending of message failed with the error: \r\n\r\n") + text);
        m_host.AddToSendLog(QStringLiteral("Major Sending Error for %1: %2").arg(caption, logged));
        m_host.SetLastError(text);
    } else if (DeliveryEngine::IsMailDeliveryError(code, false)) {
        m_host.AddToSendLog(QStringLiteral("Mail Delivery Error for %1: %2").arg(caption, logged));
    } else {
        m_host.AddToSendLog(QStringLiteral("Delivery Error for %1: %2").arg(caption, logged));
    }
    ++m_failures;
    m_host.AddToSendLog(QStringLiteral("Failed send for ") + caption);
}

void DeliveryRun::onProcessed(int index, int code, int mx, int rc, const QString &host)
{
    if (index < 0 || index >= m_rows.size())
        return;
    const QString caption = m_rows.at(index).Caption;
    if (!caption.isEmpty() && code == -110)
        m_host.AddToSendLog(QStringLiteral("Connected to server for delivery of %1").arg(caption));
    if (caption.isEmpty() || code == 608)
        return;
    if (code == -612 || code == -613) {
        // No exchanger or no try left: the recipient has failed, with the
        // failure that led here.
        const RecipientFailure &last = m_rows.at(index).LastFailure;
        reportSendError(index, last.Code ? last : RecipientFailure{code, QString(), QString()});
        finishSlot(index);
        return;
    }
    if (code <= 0)
        return;
    RecipientFailure failure{code, m_server.ErrorMessage(index), host.trimmed()};
    if (m_opt.Direct && code == StatusCode(DeliverySocketFailure::HostNotFound)) {
        failure.Dns = m_server.DnsFailure(index);
    }
    m_rows[index].LastFailure = failure;
    // Only direct delivery retries: a relay has no further exchanger; a
    // domain that does not exist has none at all.
    if (m_opt.Direct && rc < 2 && !failure.Final()) {
        // An exchanger that cannot be reached is passed over for the next
        // one while there is one; trying the same one again comes after.
        const bool nextExchanger = m_opt.MXRetry && mx >= 0 && mx + 1 < m_server.MXHostCount(index);
        if (m_opt.ConnectRetry && code > 10000 && !nextExchanger) {
            m_server.SendToRecipient(index, true);
            return;
        }
        if (m_opt.MXRetry && mx >= 0) {
            m_server.RetryNextMX(index);
            return;
        }
    }
    reportSendError(index, m_rows.at(index).LastFailure);
    finishSlot(index);
}

void DeliveryRun::onDisplayTimer()
{
    if (m_host.Cancelled()) {
        Log(kRoutine, QStringLiteral("Aborting..."));
        m_aborted = true;
        m_server.Abort();
        return;
    }
    bool anyCaption = false;
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).Caption.isEmpty())
            continue;
        if (m_server.GetThreadSeconds(i) > m_opt.TimeOut) {
            Log(kRoutine, QStringLiteral("Time out Thread: %1").arg(m_rows.at(i).Caption));
            reportSendError(i, timedOut(i));
            finishSlot(i);
        }
        anyCaption = anyCaption || !m_rows.at(i).Caption.isEmpty();
    }
    if (!anyCaption && m_server.Busy()) {
        Log(kRoutine, QStringLiteral("Aborting..."));
        m_server.Abort();
    }
    notify();
}

bool DeliveryRun::Run(const QStringList &recipients, const SmtpAddress &sender, const OutgoingMessage &msg,
                      const QStringList &attachments)
{
    m_subject = msg.Subject;
    // 1. Who gets the message.
    switch (takeRecipients(recipients)) {
    case Recipients::AllServed: return true;
    case Recipients::None: return noRecipients();
    case Recipients::Some: break;
    }
    logStart();
    // 2. The message, built once for every copy.
    QStringList body;
    QString header, error;
    if (!buildBody(m_queue, sender, msg, attachments, body, header, error)) {
        fail(error);
        return false;
    }
    try {
        // 3. Where the recipients' exchangers are found (direct delivery's
        //    DNS server), or the user's own servers that take every message.
        chooseServers();
        // 4. The first connections opened, one a slot.
        setUpEngine(sender, msg, body, header);
        openConnections();
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
        return false;
    }
    // 5. Each recipient is handed over as a slot gets free (the engine's
    //    events), what was served noted, until the run ends.
    waitForEnd();
    // 6. The outcome.
    return tellOutcome();
}

DeliveryRun::Recipients DeliveryRun::takeRecipients(const QStringList &recipients)
{
    Log(kRoutine, QStringLiteral("Recipient Count: ") + QString::number(recipients.size()));
    QSet<QString> served;
    for (const QString &r : std::as_const(m_opt.Served))
        served.insert(RecipientKey(r));
    // Each mailbox once: one named in two lists, or twice in other letter
    // case, gets one copy.
    QSet<QString> named;
    for (const QString &r : recipients) {
        if (r.trimmed().isEmpty() || named.contains(RecipientKey(r)))
            continue;
        named.insert(RecipientKey(r));
        m_all << r.trimmed();
        if (served.contains(RecipientKey(r))) {
            // Accepted by an earlier try: it has the message.
            m_host.AddToSendLog(QStringLiteral("Delivered before: ") + r.trimmed());
            m_delivered << r.trimmed();
            continue;
        }
        m_queue << r.trimmed();
    }
    m_count = int(m_queue.size());
    if (m_queue.isEmpty() && !m_delivered.isEmpty()) {
        Log(kRoutine, QStringLiteral("Every recipient has the message already"));
        return Recipients::AllServed;
    }
    const int perMessage = recipientsPerMessage();
    m_messages = perMessage < 2 ? m_count : (m_count + perMessage - 1) / perMessage;
    return m_queue.isEmpty() ? Recipients::None : Recipients::Some;
}

bool DeliveryRun::noRecipients()
{
    m_host.AddToSendLog(QStringLiteral("Commence Sending Error: No message recipients"));
    m_host.SetLastError(QStringLiteral("No message recipients"));
    if (m_opt.ShowErrors)
        m_host.ShowError(QStringLiteral("SENDING ERROR: no recipients specified for message"));
    return false;
}

void DeliveryRun::logStart()
{
    if (m_opt.Direct) {
        m_host.AddToSendLog(QStringLiteral("Starting send with SMTP Server"));
        m_host.AddToSendLog(QStringLiteral("DNS Server: ") + m_opt.DnsHost);
        m_host.AddToSendLog(QStringLiteral("HELO Name: ") + m_opt.HeloName);
    } else {
        m_host.AddToSendLog(QStringLiteral("Starting send with Multi-threaded SMTP"));
        m_host.AddToSendLog(QStringLiteral("SMTP Server: ") + m_opt.SmtpServers);
    }
    m_host.AddToSendLog(QStringLiteral("Thread Count: ") + QString::number(m_opt.Threads));
    m_host.AddToSendLog(QStringLiteral("Time Out: ") + QString::number(m_opt.TimeOut));
}

void DeliveryRun::chooseServers()
{
    m_server.ResolvConf = m_opt.ResolvConf;
    m_server.DnsPort = m_opt.DnsPort;
    m_server.Port = m_opt.SmtpPort;
    QString dns = m_opt.Direct ? m_opt.DnsHost.trimmed() : QString();
    if (dns.isEmpty())
        m_server.GetDnsServer(1, dns);
    if (dns.isEmpty())
        m_server.GetDnsServer(2, dns);
    if (m_opt.Direct) {
        // Every look-up of the run goes to this one server.
        m_server.SetHostType(htInternal);
        if (dns.isEmpty())
            throw DeliveryEngineError(QStringLiteral("Your DNS server could not be determined/accessed.  "
                                                     "Ensure that your firewall does not prevent Vandor Relay "
                                                     "from accessing the Internet."));
        m_server.SetDns(dns);
        m_host.AddToSendLog(QStringLiteral("DNS Server: ") + dns);
        m_host.AddToSendLog(QStringLiteral("Commencing Send via Internal Server"));
        m_server.Signon = m_opt.HeloName;
    } else {
        m_server.SetHostType(htExternal);
        m_server.SetDns(dns.isEmpty() ? kFallbackDnsServer : dns);
        m_server.Host = m_opt.SmtpServers.trimmed();
        m_host.AddToSendLog(QStringLiteral("Commencing Send via server: ") + m_server.Host);
        if (m_server.Host.isEmpty())
            throw DeliveryEngineError(QStringLiteral("You have not specified an SMTP server to connect to."));
        if (m_opt.Authenticate) {
            m_server.Username = m_opt.UserName;
            m_server.Password = m_opt.Password;
            m_server.SetAuthType(atAuthLogin);
        } else {
            m_server.SetAuthType(atAuthNone);
        }
        m_server.Signon.clear();
    }
}

void DeliveryRun::setUpEngine(const SmtpAddress &sender, const OutgoingMessage &msg, const QStringList &body,
                              const QString &header)
{
    m_server.OnlyConnectOnce = m_opt.PersistentConnection;
    Log(Routine("InitializeSettings"), QStringLiteral("EmailServer.PersistentMultiSMTPSend=") +
                                           (m_opt.PersistentConnection ? QStringLiteral("True")
                                                                       : QStringLiteral("False")));
    const int perMessage = recipientsPerMessage();
    if (perMessage < 2)
        Log(Routine("StartSending"), QStringLiteral("TotalMessagesToSend: %1").arg(m_messages));
    else
        Log(Routine("StartSending"),
            QStringLiteral("TotalMessagesToSend: %1 (%2,%3)").arg(m_messages).arg(m_count).arg(perMessage));
    m_server.From = ExtractBareAddress(sender.Address).trimmed();
    m_server.HeaderFrom = FormatNameAddress(sender.Address, sender.Name);
    m_server.RequestReadReceipt = m_opt.ReadReceipt;
    m_server.XMailer = m_opt.XMailer;
    m_server.CharSet = msg.CharSet == QLatin1String("-") ? QString() : msg.CharSet;
    m_server.SetConnections(qMax(1, m_opt.Threads));
    m_server.SetTimeOut(qMax(200, 2 * m_opt.TimeOut));
    m_server.SetSubject(msg.Subject);
    m_server.SetBody(body);
    m_server.SetMultiPartHeader(header);
    m_server.ContentType = ctMultiPart;
    m_server.SetPriorityType(msg.Urgent ? ptHigh : ptNormal);
    m_server.SetSendStyle(Selective);
    m_server.SetServerAction(SendMail);
    connectEvents();
}

void DeliveryRun::openConnections()
{
    QStringList first;
    const int n = qMin(m_server.Connections(), m_messages);
    Log(kRoutine, QStringLiteral("Call FillListView (%1,%2)").arg(m_server.Connections()).arg(m_messages));
    for (int i = 0; i < n; ++i) {
        QString r, caption;
        if (!nextSlot(r, caption)) {
            Log(Routine("FillListView"), QStringLiteral("No recipients remaining"));
            break;
        }
        first << r;
        m_rows << Row::Connecting(caption);
        if (recipientsPerMessage() < 2)
            m_rows.last().Recipients = QStringList{r};
    }
    if (first.isEmpty())
        throw DeliveryEngineError(QStringLiteral("There are no recipients for this message."));
    m_server.SetRecipients(first);
    m_host.AddToSendLog(QStringLiteral("Connecting..."));
    m_started = QDateTime::currentMSecsSinceEpoch();
    m_server.Start();
}

void DeliveryRun::connectEvents()
{
    DeliveryEngineEvents &ev = m_server.Events;
    ev.OnEMailProcessed = [this](DeliveryEngine *, int index, const QString &, int code, int mx, int rc,
                                 const QString &host) { onProcessed(index, code, mx, rc, host); };
    ev.OnEmailConnected = [this](DeliveryEngine *, int index) { onConnected(index); };
    ev.OnEmailSent = [this](DeliveryEngine *, int index) { onSent(index); };
    ev.OnSendRetry = [this](DeliveryEngine *, int index, const QString &type) { onRetry(index, type); };
    ev.OnEMailValid = [this](DeliveryEngine *, int index) {
        if (!hasRow(index))
            return;
        Log(kRoutine, QStringLiteral("Thread Valid: %1").arg(m_rows.at(index).Caption));
        if (!m_rows.at(index).Caption.isEmpty())
            m_rows[index].Image = ImageSent;
    };
    ev.OnEmailQuit = [this](DeliveryEngine *, int index) {
        if (hasRow(index))
            Log(kRoutine, QStringLiteral("Thread Quit: %1").arg(m_rows.at(index).Caption));
        finishSlot(index);
        notify();
    };
    ev.OnDisplayMsg = [](DeliveryEngine *, int, const QString &msg) { Log(Routine("LogEventStatus"), msg); };
    ev.OnPrepareData = [this](DeliveryEngine *, int index, QString &headerTo, QString &headerCC, QString &, QString &,
                              QString &, QStringList &, DeliveryContentType &, QStringList &cc, QStringList &bcc) {
        try {
            prepareData(index, headerTo, headerCC, cc, bcc);
        } catch (const std::exception &e) {
            ::ShowError(QStringLiteral("Prepare data error: ") + ErrorText(e));
        }
    };
    ev.OnFinished = [this](QObject *, bool) {
        m_host.AddToSendLog(QStringLiteral("Completed sending"));
        m_host.AddToSendLog(QStringLiteral("Success Count: ") + QString::number(m_successes));
        m_host.AddToSendLog(QStringLiteral("Failure Count: ") + QString::number(m_failures));
        m_finished = true;
    };
}

void DeliveryRun::onConnected(int index)
{
    if (!hasRow(index))
        return;
    Log(kRoutine, QStringLiteral("Thread Connected: %1").arg(m_rows.at(index).Caption));
    m_rows[index].Status = QStringLiteral("Sending Message");
    m_rows[index].Image = ImageSending;
    notify();
}

void DeliveryRun::onSent(int index)
{
    if (!hasRow(index))
        return;
    Log(kRoutine, QStringLiteral("Thread Sent: %1").arg(m_rows.at(index).Caption));
    m_rows[index].Status = QStringLiteral("Message Sent");
    m_rows[index].Image = ImageSent;
    noteServed(index);
    ++m_successes;
    ++m_processed;
    m_host.AddToSendLog(QStringLiteral("Successful send for ") + m_rows.at(index).Caption);
    notify();
}

void DeliveryRun::noteServed(int index)
{
    // A server may take a message for some of its recipients and refuse the
    // others: those are not delivered.
    const QStringList refused = m_server.RefusedRecipients(index);
    QSet<QString> refusedKeys;
    for (const QString &r : refused)
        refusedKeys.insert(RecipientKey(r.section(QStringLiteral(" ("), 0, 0)));
    for (const QString &r : std::as_const(m_rows.at(index).Recipients))
        if (!refusedKeys.contains(RecipientKey(r))) {
            m_delivered << r;
            m_host.RecipientServed(r);
        }
    m_notDelivered += refused;
}

void DeliveryRun::onRetry(int index, const QString &type)
{
    if (!hasRow(index))
        return;
    Log(kRoutine, QStringLiteral("Thread Retry: %1").arg(m_rows.at(index).Caption));
    if (type == QLatin1String("MX") && !m_rows.at(index).Caption.isEmpty()) {
        m_rows[index].Status = QStringLiteral("Retrying Next MX");
        m_rows[index].Image = ImageConnecting;
        notify();
    }
}

void DeliveryRun::waitForEnd()
{
    // The run ends with OnFinished; the waits of the slots are bounded by the
    // time-out, so this wait is too.
    m_window = Services().emailServerProgressWindow;
    m_window->Begin(*this, progress());
    QEventLoop loop;
    QTimer display;
    QObject::connect(&display, &QTimer::timeout, &loop, [this, &loop] {
        onDisplayTimer();
        if (m_finished || m_aborted)
            loop.quit();
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        endWhenEverySlotIsDone();
        if (m_finished || m_aborted)
            loop.quit();
    });
    display.start(1000);
    poll.start(20);
    if (!m_finished && !m_aborted)
        loop.exec();
}

void DeliveryRun::endWhenEverySlotIsDone()
{
    // Once every slot is done and has closed its connection, the run ends as
    // the display's next second would end it, without the wait.
    if (m_finished || m_aborted || !m_server.Busy() || m_server.ClosingConnections())
        return;
    for (const Row &r : std::as_const(m_rows))
        if (!r.Caption.isEmpty())
            return;
    Log(kRoutine, QStringLiteral("Aborting..."));
    m_server.Abort();
}

QStringList DeliveryRun::missingRecipients() const
{
    // Every recipient is accounted for: one not accepted by an exchanger,
    // for whatever reason (also one never tried because the run ended
    // first), did not get the message.
    QStringList missing = m_notDelivered;
    QSet<QString> named;
    for (const QString &r : std::as_const(m_delivered))
        named.insert(RecipientKey(r));
    for (const QString &entry : std::as_const(m_notDelivered))
        named.insert(RecipientKey(entry.section(QStringLiteral(" ("), 0, 0)));
    for (const QString &r : std::as_const(m_all))
        if (!named.contains(RecipientKey(r))) {
            missing << r + QStringLiteral(" (not sent)");
            named.insert(RecipientKey(r));
        }
    return missing;
}

bool DeliveryRun::tellOutcome()
{
    bool result = m_successes > 0;
    if (m_opt.EveryRecipient) {
        const QStringList missing = missingRecipients();
        result = missing.isEmpty() && !m_aborted;
        if (!missing.isEmpty()) {
            m_notDeliveredText = QStringLiteral("The message was not delivered to: ") + missing.join(QStringLiteral(", "));
            m_notDeliveredError = NotDeliveredError(missing);
        }
        if (!result && !m_aborted && !missing.isEmpty() &&
            std::all_of(missing.cbegin(), missing.cend(), [this](const QString &entry) {
                return RefusedForGoodEntry(entry) ||
                       m_failedForGood.contains(RecipientKey(entry.section(QStringLiteral(" ("), 0, 0)));
            }))
            m_host.RefusedForGood();
    }
    if (m_window) {
        m_window->Update(progress());
        m_window->End(result);
        m_window = nullptr;
    }
    Log(kRoutine, QStringLiteral("Result: ") + (result ? QStringLiteral("True") : QStringLiteral("False")));
    if (m_aborted && !result)
        m_host.Aborted();
    if (!m_notDeliveredText.isEmpty()) {
        m_host.AddToSendLog(m_notDeliveredText);
        m_host.SetLastError(m_notDeliveredError);
    } else if (!result && m_failures > 0) {
        m_host.SetLastError(QStringLiteral("The message could not be delivered to any recipient"));
    }
    return result;
}

} // namespace

QString NotDeliveredError(const QStringList &Missing)
{
    // Whoever tells the error names the message's recipients beside it:
    // one recipient's entry gives its reason alone, several keep their
    // names, each beside its own reason.
    if (Missing.size() != 1)
        return Missing.join(QStringLiteral(", "));
    const QString &entry = Missing.constFirst();
    const int open = entry.indexOf(QStringLiteral(" ("));
    if (open < 0 || !entry.endsWith(QLatin1Char(')')))
        return entry;
    QString reason = entry.mid(open + 2, entry.size() - open - 3);
    if (reason.isEmpty())
        return entry;
    reason[0] = reason.at(0).toUpper();
    return reason;
}

QString DeliveryFailureWords(int Code)
{
    QString name;
    DeliveryEngine::GetErrorText(Code, name);
    if (name == QStringLiteral("Error #") + QString::number(Code) && Code > 10000 &&
        SocketFailureText(Code) != QLatin1String("Not a socket error"))
        name = SocketFailureText(Code);
    return name;
}

QString MailServerNotFoundText(const QString &Domain, const DeliveryDnsFailure &Failure)
{
    const QString head = QStringLiteral("The mail server of ") + Domain + QStringLiteral(" could not be found");
    const QString server = QStringLiteral("the DNS server ") + Failure.Server;
    const bool atAddress = Failure.step == DeliveryDnsFailure::Step::Address;
    const QString ofHost = atAddress ? QStringLiteral(" for the address of ") + Failure.Host : QString();
    if (Failure.step == DeliveryDnsFailure::Step::None || Failure.Server.isEmpty())
        return head;
    switch (Failure.Verdict) {
    case DeliveryDnsVerdict::NoSuchDomain:
        if (!atAddress)
            return QStringLiteral("The domain ") + Domain + QStringLiteral(" does not exist");
        break;
    case DeliveryDnsVerdict::NoAnswer:
        return head + QStringLiteral(": no answer from ") + server + ofHost;
    case DeliveryDnsVerdict::ServerFailure:
        return head + QStringLiteral(": ") + server + QStringLiteral(" answered ") +
               DnsResponseCodeName(Failure.ResponseCode) + ofHost;
    case DeliveryDnsVerdict::NoAddress:
        if (Failure.DomainItself)
            return head + QStringLiteral(": the domain has no MX record and no address (") + server +
                   QLatin1Char(')');
        return head + QStringLiteral(": its exchanger ") + Failure.Host + QStringLiteral(" has no address (") +
               server + QLatin1Char(')');
    case DeliveryDnsVerdict::Answered:
        break;
    }
    return head;
}

QString NextMessageCaption(int &Counter) { return QStringLiteral("Message #%1").arg(++Counter); }

DeliverySendOptions MultiThreadSMTPSendOptionsFromSettings(bool ShowErrors, const QString &XMailer)
{
    DeliverySendOptions o = EmailServerSendOptionsFromSettings(ShowErrors, XMailer);
    const auto &s = Options();
    o.Direct = false;
    o.Threads = 1;
    o.TimeOut = s.SMTPTimeOut;
    o.DnsHost.clear();
    o.HeloName.clear();
    o.SmtpServers = s.SmtpServer.Server;
    o.SmtpPort = QString::number(s.SmtpServer.Port > 0 ? s.SmtpServer.Port : 25);
    o.Authenticate = s.SmtpServer.UseAuth;
    o.UserName = s.SmtpServer.UserName;
    o.Password = s.SmtpServer.Password;
    o.PersistentConnection = s.PersistentMultiSMTPSend;
    return o;
}

namespace {
QString g_directDnsPort = QStringLiteral("53");
QString g_directSmtpPort = QStringLiteral("25");
} // namespace

void SetDirectDeliveryPorts(const QString &DnsPort, const QString &SmtpPort)
{
    g_directDnsPort = DnsPort;
    g_directSmtpPort = SmtpPort;
}

DeliverySendOptions EmailServerSendOptionsFromSettings(bool ShowErrors, const QString &XMailer)
{
    DeliverySendOptions o;
    o.DnsPort = g_directDnsPort;
    o.SmtpPort = g_directSmtpPort;
    const auto &s = Options();
    o.ShowErrors = ShowErrors;
    o.DnsHost = s.DNSHost;
    o.HeloName = s.SMTPServerHELOName;
    o.Threads = s.SMTPServerThreadCount;
    // Direct delivery's own time-out (the relay sets the SMTP account's).
    o.TimeOut = s.SMTPServerTimeOut;
    o.ReadReceipt = s.ReadReceipt;
    o.MXRetry = s.SMTPServerMXRetry;
    o.ConnectRetry = s.SMTPServerConnectRetry;
    o.TransferEncoding = s.OverrideContentTransferEncoding;
    o.XMailer = XMailer;
    return o;
}

bool EmailServerSend(const QStringList &Recipients, const SmtpAddress &Sender, const OutgoingMessage &Msg,
                     const QStringList &Attachments, const DeliverySendOptions &Options,
                     const DeliverySendHost &Host)
{
    // The wait below runs the event loop: a second send started from it
    // (a timer, say) must not start a run inside this one.
    static bool running = false;
    if (running) {
        if (Host.SetLastError)
            Host.SetLastError(QStringLiteral("Another message is being sent"));
        return false;
    }
    running = true;
    const auto done = qScopeGuard([] { running = false; });
    try {
        DeliveryRun run(Options, Host);
        return run.Run(Recipients, Sender, Msg, Attachments);
    } catch (const std::exception &e) {
        LogError(kRoutine, e);
        if (Host.SetLastError)
            Host.SetLastError(QString::fromUtf8(e.what()));
        return false;
    }
}
