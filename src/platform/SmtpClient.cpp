#include "platform/SmtpClient.h"

#include <QEventLoop>
#include <QSysInfo>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QTimer>

namespace {

const int kCancelPollMs = 50;

// The bare address for an SMTP command: the text itself or the part between
// its one pair of angle brackets. Empty when the text cannot be an address
// (control characters, blanks, stray brackets): nothing of it may reach the
// server as a command.
QString EnvelopeAddress(const QString &text)
{
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            return QString();
    QString s = text.trimmed();
    const int open = s.indexOf(QLatin1Char('<'));
    if (open >= 0) {
        const int close = s.indexOf(QLatin1Char('>'), open);
        if (close < 0 || s.indexOf(QLatin1Char('<'), open + 1) >= 0 || s.indexOf(QLatin1Char('>'), close + 1) >= 0)
            return QString();
        s = s.mid(open + 1, close - open - 1).trimmed();
    }
    for (QChar c : s)
        if (c == QLatin1Char(' ') || c == QLatin1Char('<') || c == QLatin1Char('>'))
            return QString();
    return s;
}

SmtpProtocol::Mechanism CoreMechanism(SmtpClient::AuthMechanism mechanism)
{
    switch (mechanism) {
    case SmtpClient::AuthMechanism::Login: return SmtpProtocol::Mechanism::Login;
    case SmtpClient::AuthMechanism::CramMd5: return SmtpProtocol::Mechanism::CramMd5;
    case SmtpClient::AuthMechanism::Plain:
    case SmtpClient::AuthMechanism::Any: break;
    }
    return SmtpProtocol::Mechanism::Plain;
}

} // namespace

SmtpClient::SmtpClient(QObject *parent) : QObject(parent)
{
    m_protocol = new SmtpProtocol(this);
    connect(m_protocol, &SmtpProtocol::Finished, this,
            [this](SmtpProtocol::Request, SmtpProtocol::Outcome outcome) { onFinished(outcome); });
    connect(m_protocol, &SmtpProtocol::MessageWritten, this, [this] {
        if (m_verdictWork)
            m_verdictWork->start();
    });
    connect(m_protocol, &SmtpProtocol::ProtocolLine, this, [this](const QString &direction, const QString &text) {
        if (OnProtocolLine)
            OnProtocolLine(direction, text);
    });
}

SmtpClient::~SmtpClient()
{
    // The owner's callbacks may already be gone.
    OnProtocolLine = nullptr;
    CancelRequested = nullptr;
    WhileAwaitingVerdict = nullptr;
    if (m_busy)
        m_protocol->Cancel();
    else
        Disconnect();
}

QString SmtpClient::ServerName() const
{
    if (m_account.Port == 25 || m_account.Port <= 0)
        return m_account.Host;
    return m_account.Host + QLatin1Char(':') + QString::number(m_account.Port);
}

void SmtpClient::SetAccount(const Account &account)
{
    if (m_busy)
        return;
    const bool same = account.Host == m_account.Host && account.Port == m_account.Port &&
                      account.Tls == m_account.Tls && account.UseAuth == m_account.UseAuth &&
                      account.UserName == m_account.UserName && account.Password == m_account.Password &&
                      account.Mechanism == m_account.Mechanism &&
                      account.CaCertificatesFile == m_account.CaCertificatesFile &&
                      account.HeloName == m_account.HeloName;
    if (!same)
        Disconnect();
    m_account = account;
}

bool SmtpClient::Connected() const { return m_sessionReady && m_protocol->IsConnected(); }

void SmtpClient::Cancel()
{
    if (!m_busy)
        return;
    m_cancelled = true;
    m_protocol->Cancel();
}

QString SmtpClient::busyText() const
{
    return QStringLiteral("The SMTP connection to ") + ServerName() +
           QStringLiteral(" is busy with another call");
}

// ---- waiting -------------------------------------------------------------------------

void SmtpClient::onFinished(SmtpProtocol::Outcome outcome)
{
    m_finished = true;
    m_outcome = outcome;
    if (m_loop)
        m_loop->quit();
}

bool SmtpClient::run(const std::function<bool()> &start, bool verdictWork)
{
    m_outcome = SmtpProtocol::Outcome::Cancelled;
    if (m_cancelled)
        return false;
    m_finished = false;
    m_protocol->SetTimeoutMs(qMax(1, m_account.TimeoutSeconds) * 1000);
    if (!start())
        return false;   // the core is busy: calls never nest, so this does not happen
    if (!m_finished) {
        QEventLoop loop;
        QTimer poll;
        if (CancelRequested) {
            poll.setInterval(kCancelPollMs);
            connect(&poll, &QTimer::timeout, this, [this] {
                if (CancelRequested && CancelRequested())
                    Cancel();
            });
            poll.start();
        }
        // The caller's work while the server judges the message, once it
        // has been written: from the loop, not from the socket's handler.
        QTimer work;
        if (verdictWork && WhileAwaitingVerdict) {
            work.setSingleShot(true);
            work.setInterval(0);
            connect(&work, &QTimer::timeout, this, [this] {
                if (!m_finished && !m_cancelled && WhileAwaitingVerdict)
                    WhileAwaitingVerdict();
            });
            m_verdictWork = &work;
        }
        m_loop = &loop;
        // User input is let through, so that a progress window's Cancel is
        // taken during the wait; the busy guard refuses any second call.
        loop.exec();
        m_loop = nullptr;
        m_verdictWork = nullptr;
    }
    if (m_protocol->ReplyCode() != 0) {
        m_lastCode = m_protocol->ReplyCode();
        m_lastReply = m_protocol->Reply();
    }
    return m_outcome == SmtpProtocol::Outcome::Success;
}

SmtpClient::Failure SmtpClient::sessionFailure() const
{
    if (m_cancelled || m_outcome == SmtpProtocol::Outcome::Cancelled)
        return Failure::Cancelled;
    return m_outcome == SmtpProtocol::Outcome::TimedOut ? Failure::Silent : Failure::Temporary;
}

QString SmtpClient::failureText(const QString &stage) const
{
    using Outcome = SmtpProtocol::Outcome;
    const QString server = ServerName();
    const QString detail = m_protocol->Detail();
    const QString inBrackets = detail.isEmpty() ? QString() : QStringLiteral(" (") + detail + QLatin1Char(')');
    switch (m_outcome) {
    case Outcome::Success:
        return QString();
    case Outcome::Refused:
        return QStringLiteral("The SMTP server ") + server + QStringLiteral(" refused the ") + stage +
               QStringLiteral(": ") + m_protocol->Reply();
    case Outcome::HostNotFound:
        return QStringLiteral("The SMTP server ") + server + QStringLiteral(" could not be found") + inBrackets;
    case Outcome::ConnectFailed:
        return QStringLiteral("Could not connect to the SMTP server ") + server + inBrackets;
    case Outcome::CertificateFailed:
        if (!m_protocol->TrustRefusal().isEmpty())
            return m_protocol->TrustRefusal();
        return QStringLiteral("The certificate of the SMTP server ") + server +
               QStringLiteral(" could not be verified: ") + detail;
    case Outcome::TlsFailed:
        return QStringLiteral("No secure (TLS) connection could be made to the SMTP server ") + server + inBrackets;
    case Outcome::ConnectionLost:
        return QStringLiteral("The connection to the SMTP server ") + server + QStringLiteral(" was lost") +
               inBrackets;
    case Outcome::TimedOut: {
        const int seconds = qMax(1, m_account.TimeoutSeconds);
        return QStringLiteral("The SMTP server ") + server + QStringLiteral(" did not answer within ") +
               QString::number(seconds) + (seconds == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
    }
    case Outcome::Cancelled:
        return QStringLiteral("Sending through the SMTP server ") + server + QStringLiteral(" was cancelled");
    case Outcome::BadReply:
        return QStringLiteral("The SMTP server ") + server + QStringLiteral(" sent an unreadable reply: ") + detail;
    case Outcome::BadChallenge:
        return QStringLiteral("The login to the SMTP server ") + server + QStringLiteral(" failed: ") + detail;
    case Outcome::InvalidMessage:
        return QStringLiteral("The message cannot be sent through the SMTP server ") + server +
               QStringLiteral(": ") + detail;
    }
    return QString();
}

// ---- the session ---------------------------------------------------------------------

void SmtpClient::closeSession()
{
    m_protocol->Cancel();
    m_sessionReady = false;
    m_transactionUsed = false;
}

bool SmtpClient::greet(QString &error)
{
    QString name = m_account.HeloName.trimmed();
    if (name.isEmpty())
        name = QSysInfo::machineHostName();
    if (run([&] { return m_protocol->Ehlo(name); }))
        return true;
    // A server that does not know EHLO gets HELO, without extensions.
    if (m_outcome == SmtpProtocol::Outcome::Refused && m_protocol->ReplyCode() >= 500 &&
        run([&] { return m_protocol->Helo(name); }))
        return true;
    error = failureText(QStringLiteral("greeting"));
    closeSession();
    return false;
}

bool SmtpClient::openSession(QString &error)
{
    closeSession();
    const QString server = ServerName();
    QList<QSslCertificate> trusted;
    if (m_account.Tls != Security::None && !m_account.CaCertificatesFile.isEmpty()) {
        trusted = QSslCertificate::fromPath(m_account.CaCertificatesFile);
        if (trusted.isEmpty()) {
            error = QStringLiteral("The certificates to trust for the SMTP server ") + server +
                    QStringLiteral(" could not be read from ") + m_account.CaCertificatesFile;
            return false;
        }
    }
    m_protocol->SetCaCertificates(trusted);

    const QString host = m_account.Host.trimmed();
    const quint16 port = quint16(m_account.Port > 0 ? m_account.Port : 25);
    const bool implicitTls = m_account.Tls == Security::ImplicitTls;
    if (!run([&] { return m_protocol->ConnectToHost(host, port, implicitTls); })) {
        error = failureText(QStringLiteral("connection"));
        closeSession();
        return false;
    }
    if (!greet(error))
        return false;

    if (m_account.Tls == Security::StartTls) {
        if (!m_protocol->HasExtension(QStringLiteral("STARTTLS"))) {
            error = QStringLiteral("The SMTP server ") + server +
                    QStringLiteral(" does not offer a secure connection (STARTTLS)");
            closeSession();
            return false;
        }
        if (!run([&] { return m_protocol->StartTls(); })) {
            error = failureText(QStringLiteral("secure connection"));
            closeSession();
            return false;
        }
        // The extensions announced in clear text are not to be trusted.
        if (!greet(error))
            return false;
    }

    if (m_account.UseAuth && !m_account.UserName.isEmpty()) {
        const QStringList offered = m_protocol->AuthMechanisms();
        SmtpProtocol::Mechanism mechanism = CoreMechanism(m_account.Mechanism);
        if (offered.isEmpty()) {
            error = QStringLiteral("The SMTP server ") + server + QStringLiteral(" does not offer a login (AUTH)");
        } else if (m_account.Mechanism == AuthMechanism::Any) {
            if (!SmtpProtocol::ChooseMechanism(offered, mechanism))
                error = QStringLiteral("The SMTP server ") + server +
                        QStringLiteral(" offers no login method known here (") +
                        offered.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else if (!offered.contains(SmtpProtocol::MechanismName(mechanism))) {
            error = QStringLiteral("The SMTP server ") + server + QStringLiteral(" does not offer the login method ") +
                    SmtpProtocol::MechanismName(mechanism) + QStringLiteral(" (it offers ") +
                    offered.join(QStringLiteral(", ")) + QLatin1Char(')');
        }
        if (!error.isEmpty()) {
            closeSession();
            return false;
        }
        const QString user = m_account.UserName;
        const QString password = m_account.Password;
        if (!run([&] { return m_protocol->Authenticate(mechanism, user, password); })) {
            error = failureText(QStringLiteral("login of ") + user);
            closeSession();
            return false;
        }
    }
    m_sessionReady = true;
    m_transactionUsed = false;
    return true;
}

bool SmtpClient::readyForMessage(QString &error)
{
    if (m_sessionReady && m_protocol->IsConnected()) {
        if (!m_transactionUsed)
            return true;
        if (run([this] { return m_protocol->Rset(); })) {
            m_transactionUsed = false;
            return true;
        }
        // A kept connection that the server has closed or will no longer
        // serve is opened again; any other failure ends the call.
        if (m_outcome != SmtpProtocol::Outcome::ConnectionLost && m_outcome != SmtpProtocol::Outcome::Refused) {
            error = failureText(QStringLiteral("reset"));
            closeSession();
            return false;
        }
    }
    return openSession(error);
}

// ---- the calls -------------------------------------------------------------------------

bool SmtpClient::beginCall()
{
    if (m_busy) {
        m_lastError = busyText();
        return false;
    }
    m_busy = true;
    m_cancelled = false;
    m_refused.clear();
    m_failure = Failure::None;
    m_outcome = SmtpProtocol::Outcome::Success;
    m_lastCode = 0;
    m_lastReply.clear();
    return true;
}

void SmtpClient::endCall()
{
    m_busy = false;
    m_cancelled = false;
}

bool SmtpClient::Connect()
{
    if (!beginCall())
        return false;
    const auto done = qScopeGuard([this] { endCall(); });

    QString error;
    bool ok = false;
    if (m_account.Host.trimmed().isEmpty()) {
        error = QStringLiteral("No SMTP server has been specified");
    } else if (Connected()) {
        ok = run([this] { return m_protocol->Noop(); });
        if (!ok && (m_outcome == SmtpProtocol::Outcome::ConnectionLost ||
                    m_outcome == SmtpProtocol::Outcome::Refused)) {
            ok = openSession(error);
        } else if (!ok) {
            error = failureText(QStringLiteral("connection check"));
            closeSession();
        }
    } else {
        ok = openSession(error);
    }
    m_lastError = ok ? QString() : error;
    m_failure = ok ? Failure::None : sessionFailure();
    return ok;
}

bool SmtpClient::Send(const QString &from, const QStringList &recipients, const QByteArray &message)
{
    if (!beginCall())
        return false;
    const auto done = qScopeGuard([this] { endCall(); });

    QString error;
    // Unless a step below says otherwise, a failure is one of the session.
    const auto failed = [&](const QString &text) {
        m_lastError = text;
        if (m_failure == Failure::None)
            m_failure = sessionFailure();
        return false;
    };
    // The server's verdict on this message, or the message itself.
    const auto refused = [&](const QString &text, int code) {
        m_failure = code >= 500 ? Failure::Permanent : Failure::Temporary;
        return failed(text);
    };
    if (m_account.Host.trimmed().isEmpty())
        return failed(QStringLiteral("No SMTP server has been specified"));
    const QString sender = EnvelopeAddress(from);
    if (!from.trimmed().isEmpty() && sender.isEmpty())
        return refused(QStringLiteral("The sender address is not valid: ") + from.simplified(), 501);
    QStringList envelope;
    for (const QString &r : recipients) {
        const QString address = EnvelopeAddress(r);
        if (address.isEmpty() || !address.contains(QLatin1Char('@')))
            return refused(QStringLiteral("The recipient address is not valid: ") + r.simplified(), 501);
        envelope << address;
    }
    if (envelope.isEmpty())
        return refused(QStringLiteral("The message has no recipients"), 501);
    QByteArray wire;
    int longLine = 0;
    if (!SmtpProtocol::ToWireData(message, wire, longLine))
        return refused(QStringLiteral("The message cannot be sent through the SMTP server ") + ServerName() +
                           QStringLiteral(": line %1 is longer than %2 characters")
                               .arg(longLine)
                               .arg(SmtpProtocol::kMaxLineLength),
                       554);
    wire.clear();

    // A kept connection whose last message went through carries the next
    // one without a RSET; should the server have closed it meanwhile, or
    // close it now (421), it is opened again once.
    const bool kept = m_sessionReady && m_protocol->IsConnected() && !m_transactionUsed;
    if (!readyForMessage(error))
        return failed(error);

    // From here until the server accepts the message, the next one starts
    // with RSET.
    m_transactionUsed = true;
    const auto endOfStep = [&](const QString &stage) {
        error = failureText(stage);
        if (m_outcome == SmtpProtocol::Outcome::Refused && m_protocol->ReplyCode() != 421)
            return refused(error, m_protocol->ReplyCode());
        if (m_outcome == SmtpProtocol::Outcome::InvalidMessage)
            return refused(error, 554);
        if (m_outcome != SmtpProtocol::Outcome::Refused)
            closeSession();
        return failed(error);
    };
    bool mailFrom = run([&] { return m_protocol->MailFrom(sender); });
    if (!mailFrom && kept && !m_cancelled &&
        (m_outcome == SmtpProtocol::Outcome::ConnectionLost ||
         (m_outcome == SmtpProtocol::Outcome::Refused && m_protocol->ReplyCode() == 421))) {
        if (!openSession(error))
            return failed(error);
        m_transactionUsed = true;
        mailFrom = run([&] { return m_protocol->MailFrom(sender); });
    }
    if (!mailFrom)
        return endOfStep(QStringLiteral("sender"));
    int refusalCode = 0;
    // A 5xx reply refuses the recipient; a 4xx reply only puts it off, and
    // a later try may deliver.
    QStringList forGood, deferred;
    for (const QString &address : std::as_const(envelope)) {
        if (run([&] { return m_protocol->RcptTo(address); }))
            continue;
        if (m_outcome != SmtpProtocol::Outcome::Refused)
            return endOfStep(QStringLiteral("recipient ") + address);
        // Every recipient is tried, so that all refusals are named at once.
        const QString entry = address + QStringLiteral(" (") + m_protocol->Reply() + QLatin1Char(')');
        m_refused << entry;
        (m_protocol->ReplyCode() >= 500 ? forGood : deferred) << entry;
        // Refused for good only when every refusal is for good.
        refusalCode = refusalCode == 0 ? m_protocol->ReplyCode() : qMin(refusalCode, m_protocol->ReplyCode());
    }
    if (!m_refused.isEmpty()) {
        auto named = [](const QString &verb, const QStringList &entries) {
            return verb + (entries.size() == 1 ? QStringLiteral(" the recipient ") : QStringLiteral(" the recipients ")) +
                   entries.join(QStringLiteral(", "));
        };
        QStringList parts;
        if (!forGood.isEmpty())
            parts << named(QStringLiteral(" refused"), forGood);
        if (!deferred.isEmpty())
            parts << named(QStringLiteral(" temporarily deferred"), deferred);
        // The message went to none of its recipients: whoever shows the
        // error says so once, beside whom it was for.
        return refused(QStringLiteral("The SMTP server ") + ServerName() + parts.join(QStringLiteral(" and")),
                       refusalCode);
    }
    if (!run([&] { return m_protocol->Data(message); }, true))
        return endOfStep(QStringLiteral("message"));
    m_transactionUsed = false;
    m_lastError.clear();
    return true;
}

void SmtpClient::Disconnect()
{
    if (m_busy) {
        Cancel();
        return;
    }
    if (!m_protocol->IsConnected()) {
        closeSession();
        return;
    }
    m_busy = true;
    m_cancelled = false;
    const auto done = qScopeGuard([this] {
        m_busy = false;
        m_cancelled = false;
    });
    run([this] { return m_protocol->Quit(); });
    closeSession();
}
