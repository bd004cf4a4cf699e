#include "platform/SmtpProtocol.h"
#include "platform/TlsTrust.h"

#include <QMessageAuthenticationCode>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <exception>
#include <utility>

namespace {

// Text for a command line: no line break or other control character of its
// own can reach the server.
QByteArray CommandText(const QString &text)
{
    QString t;
    t.reserve(text.size());
    for (QChar c : text)
        if (c.unicode() >= 32 && c.unicode() != 127)
            t += c;
    return t.toUtf8();
}

// The name announced with EHLO or HELO: one word.
QString GreetingName(const QString &name)
{
    QString n = QString::fromUtf8(CommandText(name)).trimmed();
    n.replace(QLatin1Char(' '), QLatin1Char('_'));
    return n.isEmpty() ? QStringLiteral("localhost") : n;
}

bool Positive(int code) { return code >= 200 && code < 300; }

} // namespace

SmtpProtocol::SmtpProtocol(QObject *parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(m_timeoutMs);
    connect(m_timer, &QTimer::timeout, this, &SmtpProtocol::onTimeout);
}

SmtpProtocol::~SmtpProtocol()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void SmtpProtocol::SetTimeoutMs(int ms)
{
    m_timeoutMs = qMax(1, ms);
    m_timer->setInterval(m_timeoutMs);
}

void SmtpProtocol::SetCaCertificates(const QList<QSslCertificate> &certificates) { m_caCertificates = certificates; }

// The trust settings, given just before the handshake: a plain connection
// never reads the system's certificate store.
void SmtpProtocol::prepareTls()
{
    // The account's own certificates, when it names any, replace the system's.
    TlsTrust::PrepareClientSocketTrusting(*m_socket, m_host,
                                          m_caCertificates.isEmpty() ? TlsTrust::SystemCaCertificates() : m_caCertificates);
}

bool SmtpProtocol::IsConnected() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SmtpProtocol::IsEncrypted() const { return m_socket && m_socket->isEncrypted(); }

bool SmtpProtocol::HasExtension(const QString &keyword) const { return m_extensions.contains(keyword.toUpper()); }

bool SmtpProtocol::ChooseMechanism(const QStringList &offered, Mechanism &chosen)
{
    for (Mechanism m : {Mechanism::CramMd5, Mechanism::Login, Mechanism::Plain}) {
        if (offered.contains(MechanismName(m), Qt::CaseInsensitive)) {
            chosen = m;
            return true;
        }
    }
    return false;
}

QString SmtpProtocol::MechanismName(Mechanism mechanism)
{
    switch (mechanism) {
    case Mechanism::Plain: return QStringLiteral("PLAIN");
    case Mechanism::Login: return QStringLiteral("LOGIN");
    case Mechanism::CramMd5: return QStringLiteral("CRAM-MD5");
    }
    return QString();
}

bool SmtpProtocol::ToWireData(const QByteArray &message, QByteArray &wire, int &longLine)
{
    wire.clear();
    wire.reserve(message.size() + message.size() / 50 + 8);
    longLine = 0;
    int line = 1;
    int start = 0;
    const int n = message.size();
    while (start < n) {
        // A line ends at CR LF, a lone LF or a lone CR.
        int end = start;
        while (end < n && message.at(end) != '\r' && message.at(end) != '\n')
            ++end;
        if (end - start > kMaxLineLength) {
            wire.clear();
            longLine = line;
            return false;
        }
        if (end > start && message.at(start) == '.')
            wire += '.';
        wire.append(message.constData() + start, end - start);
        wire += "\r\n";
        if (end < n && message.at(end) == '\r' && end + 1 < n && message.at(end + 1) == '\n')
            ++end;
        start = end + 1;
        ++line;
    }
    wire += ".\r\n";
    return true;
}

// ---- frames ------------------------------------------------------------------------

SmtpProtocol::Frame::Frame(SmtpProtocol &protocol, bool event) : m_protocol(protocol)
{
    if (m_protocol.m_depth++ == 0)
        m_protocol.m_outerEvent = event;
}

SmtpProtocol::Frame::~Frame() noexcept(false)
{
    SmtpProtocol &p = m_protocol;
    if (--p.m_depth > 0 || !p.m_finishPending)
        return;
    p.m_finishPending = false;
    const Request request = p.m_pendingRequest;
    const Outcome outcome = p.m_pendingOutcome;
    if (std::uncaught_exceptions() > 0) {
        // Unwinding: the end goes out from the event loop instead.
        p.postFinished(request, outcome);
        return;
    }
    Q_EMIT p.Finished(request, outcome);
}

void SmtpProtocol::postFinished(Request request, Outcome outcome)
{
    ++m_postedFinishes;
    QMetaObject::invokeMethod(
        this,
        [this, request, outcome] {
            --m_postedFinishes;
            Q_EMIT Finished(request, outcome);
        },
        Qt::QueuedConnection);
}

// ---- requests ------------------------------------------------------------------

bool SmtpProtocol::begin(Request request)
{
    if (m_request != Request::None)
        return false;
    m_request = request;
    m_step = 0;
    m_outcome = Outcome::Success;
    m_replyCode = 0;
    m_reply.clear();
    m_rawReply.clear();
    m_detail.clear();
    m_replyLines.clear();
    m_socketFailed = false;
    m_socketError = QAbstractSocket::UnknownSocketError;
    m_timer->start();
    return true;
}

void SmtpProtocol::sendLine(const QByteArray &line, const QString &shown)
{
    Q_EMIT ProtocolLine(QStringLiteral("Sent"), shown);
    // The reply is awaited from this command on.
    m_timer->start();
    writeNow(line + "\r\n");
}

// Into the socket now, not on the next turn of the event loop. A failure
// of the socket on the way ends the request through onSocketError.
void SmtpProtocol::writeNow(const QByteArray &bytes)
{
    if (!m_socket)
        return;
    m_socket->write(bytes);
    if (m_socket)
        m_socket->flush();
}

// Why a request found no connection: the reason it was closed, if known.
QString SmtpProtocol::notConnectedText() const
{
    return m_lostReason.isEmpty() ? QStringLiteral("not connected") : m_lostReason;
}

bool SmtpProtocol::ConnectToHost(const QString &host, quint16 port, bool implicitTls)
{
    const Frame frame(*this, false);
    if (m_request != Request::None)
        return false;
    closeSocket();
    m_lostReason.clear();
    m_host = host;
    m_port = port;
    m_reader.Clear();
    m_sslErrors.clear();
    m_trustRefusal.clear();
    begin(Request::Connect);
    if (implicitTls && !QSslSocket::supportsSsl()) {
        finish(Outcome::TlsFailed, QStringLiteral("secure connections are not available on this system"));
        return true;
    }

    m_socket = new QSslSocket(this);
    connect(m_socket, &QSslSocket::readyRead, this, &SmtpProtocol::onReadyRead);
    connect(m_socket, &QSslSocket::connected, this, &SmtpProtocol::onConnected);
    connect(m_socket, &QSslSocket::encrypted, this, &SmtpProtocol::onEncrypted);
    connect(m_socket, &QSslSocket::disconnected, this, &SmtpProtocol::onDisconnected);
    connect(m_socket, &QSslSocket::errorOccurred, this, &SmtpProtocol::onSocketError);
    connect(m_socket, &QSslSocket::bytesWritten, this, &SmtpProtocol::progress);
    connect(m_socket, &QSslSocket::encryptedBytesWritten, this, &SmtpProtocol::progress);
    connect(m_socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
            [this](const QList<QSslError> &errors) {
                // The timer stops while the user is asked about the certificate.
                const bool timing = m_timer->isActive();
                const TlsTrust::Verdict verdict = TlsTrust::HandleSslErrors(
                    *m_socket, QStringLiteral("SMTP"), m_host, m_port,
                    QStringLiteral("SMTP server ") + m_host + QLatin1Char(':') + QString::number(m_port), errors,
                    [this] { m_timer->stop(); },
                    [this, timing] {
                        if (timing)
                            m_timer->start();
                    });
                if (verdict.Accept)
                    return;
                m_sslErrors += errors;
                m_trustRefusal = verdict.Refusal;
            });

    Q_EMIT ProtocolLine(QStringLiteral("Status"),
                        QStringLiteral("Connecting to ") + host + QLatin1Char(':') + QString::number(port));
    if (implicitTls) {
        prepareTls();
        m_socket->connectToHostEncrypted(host, port);
    }
    else
        m_socket->connectToHost(host, port);
    return true;
}

bool SmtpProtocol::Ehlo(const QString &name)
{
    const Frame frame(*this, false);
    if (!begin(Request::Ehlo))
        return false;
    if (!IsConnected())
        finish(Outcome::ConnectionLost, notConnectedText());
    else {
        const QByteArray line = "EHLO " + GreetingName(name).toUtf8();
        sendLine(line, QString::fromUtf8(line));
    }
    return true;
}

bool SmtpProtocol::Helo(const QString &name)
{
    const Frame frame(*this, false);
    if (!begin(Request::Helo))
        return false;
    if (!IsConnected())
        finish(Outcome::ConnectionLost, notConnectedText());
    else {
        const QByteArray line = "HELO " + GreetingName(name).toUtf8();
        sendLine(line, QString::fromUtf8(line));
    }
    return true;
}

bool SmtpProtocol::StartTls()
{
    const Frame frame(*this, false);
    if (!begin(Request::StartTls))
        return false;
    if (!IsConnected())
        finish(Outcome::ConnectionLost, notConnectedText());
    else if (!QSslSocket::supportsSsl())
        finish(Outcome::TlsFailed, QStringLiteral("secure connections are not available on this system"));
    else
        sendLine("STARTTLS", QStringLiteral("STARTTLS"));
    return true;
}

bool SmtpProtocol::Authenticate(Mechanism mechanism, const QString &userName, const QString &password)
{
    const Frame frame(*this, false);
    if (!begin(Request::Auth))
        return false;
    m_mechanism = mechanism;
    m_userName = userName;
    m_password = password;
    if (!IsConnected()) {
        finish(Outcome::ConnectionLost, notConnectedText());
        return true;
    }
    switch (mechanism) {
    case Mechanism::Plain: {
        const QByteArray credentials = '\0' + userName.toUtf8() + '\0' + password.toUtf8();
        sendLine("AUTH PLAIN " + credentials.toBase64(), QStringLiteral("AUTH PLAIN ****"));
        break;
    }
    case Mechanism::Login:
        sendLine("AUTH LOGIN", QStringLiteral("AUTH LOGIN"));
        break;
    case Mechanism::CramMd5:
        sendLine("AUTH CRAM-MD5", QStringLiteral("AUTH CRAM-MD5"));
        break;
    }
    return true;
}

bool SmtpProtocol::MailFrom(const QString &address)
{
    const Frame frame(*this, false);
    if (!begin(Request::MailFrom))
        return false;
    if (!IsConnected())
        finish(Outcome::ConnectionLost, notConnectedText());
    else {
        const QByteArray line = "MAIL FROM:<" + CommandText(address) + '>';
        sendLine(line, QString::fromUtf8(line));
    }
    return true;
}

bool SmtpProtocol::RcptTo(const QString &address)
{
    const Frame frame(*this, false);
    if (!begin(Request::RcptTo))
        return false;
    if (!IsConnected())
        finish(Outcome::ConnectionLost, notConnectedText());
    else {
        const QByteArray line = "RCPT TO:<" + CommandText(address) + '>';
        sendLine(line, QString::fromUtf8(line));
    }
    return true;
}

bool SmtpProtocol::Data(const QByteArray &message)
{
    const Frame frame(*this, false);
    if (!begin(Request::Data))
        return false;
    int longLine = 0;
    if (!ToWireData(message, m_wire, longLine))
        finish(Outcome::InvalidMessage, QStringLiteral("line %1 of the message is longer than %2 characters")
                                            .arg(longLine)
                                            .arg(kMaxLineLength));
    else if (!IsConnected())
        finish(Outcome::ConnectionLost, notConnectedText());
    else
        sendLine("DATA", QStringLiteral("DATA"));
    return true;
}

bool SmtpProtocol::Rset()
{
    const Frame frame(*this, false);
    if (!begin(Request::Rset))
        return false;
    if (!IsConnected())
        finish(Outcome::ConnectionLost, notConnectedText());
    else
        sendLine("RSET", QStringLiteral("RSET"));
    return true;
}

bool SmtpProtocol::Noop()
{
    const Frame frame(*this, false);
    if (!begin(Request::Noop))
        return false;
    if (!IsConnected())
        finish(Outcome::ConnectionLost, notConnectedText());
    else
        sendLine("NOOP", QStringLiteral("NOOP"));
    return true;
}

bool SmtpProtocol::Quit()
{
    const Frame frame(*this, false);
    if (!begin(Request::Quit))
        return false;
    if (!IsConnected()) {
        closeSocket();
        finish(Outcome::Success);
    } else {
        sendLine("QUIT", QStringLiteral("QUIT"));
    }
    return true;
}

void SmtpProtocol::Cancel()
{
    const Frame frame(*this, false);
    if (m_request != Request::None) {
        Q_EMIT ProtocolLine(QStringLiteral("Status"), QStringLiteral("Cancelled"));
        finish(Outcome::Cancelled);
    }
    closeSocket();
}

// ---- ending a request ------------------------------------------------------------

void SmtpProtocol::finish(Outcome outcome, const QString &detail)
{
    if (m_request == Request::None)
        return;
    const Request request = m_request;
    m_request = Request::None;
    m_outcome = outcome;
    if (!detail.isEmpty())
        m_detail = detail;
    m_timer->stop();
    m_wire.clear();
    m_password.clear();
    if (m_depth > 0 && m_outerEvent && m_postedFinishes == 0) {
        // When the socket event's handler returns.
        m_finishPending = true;
        m_pendingRequest = request;
        m_pendingOutcome = outcome;
        return;
    }
    // After the current call has returned, and after any end posted before.
    postFinished(request, outcome);
}

void SmtpProtocol::closeSocket()
{
    m_esmtp = false;
    m_extensions.clear();
    m_authMechanisms.clear();
    if (!m_socket)
        return;
    QSslSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

// A step of our own (connected, handshake, bytes of ours written): the reply
// is awaited from here. The server's bytes never count, so that a server
// that keeps talking cannot hold a request.
void SmtpProtocol::progress()
{
    if (m_request != Request::None)
        m_timer->start();
}

void SmtpProtocol::onTimeout()
{
    const Frame frame(*this, true);
    if (m_request == Request::None)
        return;
    Q_EMIT ProtocolLine(QStringLiteral("Status"), QStringLiteral("Timed out"));
    finish(Outcome::TimedOut);
    closeSocket();
}

// ---- socket events -----------------------------------------------------------------

void SmtpProtocol::onConnected()
{
    const Frame frame(*this, true);
    // Each command waits for its reply: nothing to gather into bigger segments.
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    progress();
    if (m_request == Request::Connect)
        m_step = 1;
    Q_EMIT ProtocolLine(QStringLiteral("Status"),
                        QStringLiteral("Connected to ") + m_host + QLatin1Char(':') + QString::number(m_port));
}

void SmtpProtocol::onEncrypted()
{
    const Frame frame(*this, true);
    progress();
    Q_EMIT ProtocolLine(QStringLiteral("Status"), QStringLiteral("Secure connection established (") +
                                                      m_socket->sessionCipher().protocolString() +
                                                      QLatin1Char(')'));
    if (m_request == Request::StartTls && m_step == 1)
        finish(Outcome::Success);
}

void SmtpProtocol::onDisconnected()
{
    const Frame frame(*this, true);
    // Whatever arrived before the close is still a reply.
    onReadyRead();
    if (!m_socket)
        return;
    Q_EMIT ProtocolLine(QStringLiteral("Status"), QStringLiteral("Disconnected"));
    if (m_request == Request::Quit)
        finish(Outcome::Success);
    else if (m_request != Request::None)
        finish(Outcome::ConnectionLost, QStringLiteral("closed by the server"));
    closeSocket();
}

void SmtpProtocol::onSocketError()
{
    const Frame frame(*this, true);
    if (!m_socket)
        return;
    const QAbstractSocket::SocketError error = m_socket->error();
    m_socketFailed = true;
    m_socketError = error;
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;   // the disconnected signal reports it
    const QString text = m_socket->errorString();
    if (m_request == Request::Quit) {
        finish(Outcome::Success);
    } else if (!m_trustRefusal.isEmpty()) {
        finish(Outcome::CertificateFailed, m_trustRefusal);
    } else if (!m_sslErrors.isEmpty()) {
        finish(Outcome::CertificateFailed, TlsTrust::ErrorsText(m_sslErrors));
    } else if (TlsTrust::IsTlsFailure(error)) {
        finish(Outcome::TlsFailed, text);
    } else if (error == QAbstractSocket::HostNotFoundError) {
        finish(Outcome::HostNotFound, text);
    } else if (m_request == Request::Connect && m_step == 0) {
        finish(Outcome::ConnectFailed, text);
    } else {
        finish(Outcome::ConnectionLost, text);
    }
    Q_EMIT ProtocolLine(QStringLiteral("Status"), text);
    closeSocket();
}

void SmtpProtocol::onReadyRead()
{
    const Frame frame(*this, true);
    if (!m_socket)
        return;
    const QByteArray chunk = m_socket->readAll();
    if (chunk.isEmpty())
        return;
    m_reader.Feed(chunk);
    processBuffer();
}

void SmtpReplyReader::Feed(const QByteArray &bytes)
{
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer += bytes;
}

bool SmtpReplyReader::NextLine(QByteArray &line)
{
    const qsizetype eol = m_buffer.indexOf('\n', m_pos);
    if (eol < 0)
        return false;
    line = m_buffer.mid(m_pos, eol - m_pos);
    m_pos = int(eol + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    if (m_pos == m_buffer.size()) {
        m_buffer.clear();
        m_pos = 0;
    }
    return true;
}

void SmtpReplyReader::Clear()
{
    m_buffer.clear();
    m_pos = 0;
    m_replyLines.clear();
    m_replyBytes = 0;
}

SmtpReplyReader::Result SmtpReplyReader::NextReply(SmtpReply &Reply, QString &Error)
{
    QByteArray line;
    while (NextLine(line)) {
        m_replyBytes += int(line.size()) + 2;
        m_replyLines << line;
        if (m_replyBytes > kMaxReplyBytes)
            break;
        int code = 0;
        bool more = false;
        if (!ParseLine(line, code, more)) {
            Reply.Code = 0;
            Reply.Lines = std::exchange(m_replyLines, {});
            m_replyBytes = 0;
            Error = Printable(line);
            return Result::Bad;
        }
        if (!more) {
            Reply.Code = code;
            Reply.Lines = std::exchange(m_replyLines, {});
            m_replyBytes = 0;
            return Result::Complete;
        }
        if (m_replyLines.size() >= kMaxReplyLines || m_replyBytes > kMaxReplyBytes)
            break;
    }
    const qsizetype pending = m_buffer.size() - m_pos;
    if (m_replyLines.size() >= kMaxReplyLines || m_replyBytes + pending > kMaxReplyBytes || Overflow()) {
        Reply.Code = 0;
        Reply.Lines = std::exchange(m_replyLines, {});
        Error = Reply.Lines.size() >= kMaxReplyLines
                    ? QStringLiteral("a reply of more than %1 lines").arg(kMaxReplyLines - 1)
                    : QStringLiteral("a reply of more than %1 bytes").arg(kMaxReplyBytes);
        m_replyBytes = 0;
        Clear();
        return Result::Bad;
    }
    return Result::Incomplete;
}

QString SmtpReplyReader::Printable(const QByteArray &raw, int MaxChars)
{
    QString out;
    out.reserve(qMin<qsizetype>(raw.size(), MaxChars > 0 ? MaxChars + 4 : raw.size()));
    const auto escape = [&out](uchar b) { out += QStringLiteral("\\x%1").arg(uint(b), 2, 16, QLatin1Char('0')); };
    const int n = int(raw.size());
    int i = 0;
    while (i < n && (MaxChars <= 0 || out.size() < MaxChars)) {
        const uchar b = uchar(raw.at(i));
        if (b < 0x80) {
            if (b < 32 || b == 127)
                escape(b);
            else
                out += QLatin1Char(char(b));
            ++i;
            continue;
        }
        // One UTF-8 sequence, or else one byte escaped.
        int length = 0;
        char32_t code = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        }
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            const uchar c = uchar(raw.at(i + k));
            if ((c & 0xC0) != 0x80)
                valid = false;
            else
                code = (code << 6) | (c & 0x3F);
        }
        // No overlong forms, surrogates or code points past U+10FFFF; no C1
        // control characters either.
        if (valid && ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
                      (code >= 0xD800 && code <= 0xDFFF) || (code >= 0x80 && code < 0xA0)))
            valid = false;
        if (!valid) {
            escape(b);
            ++i;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        i += length;
    }
    if (i < n)
        out += QStringLiteral("...");
    return out;
}

bool SmtpReplyReader::ParseLine(const QByteArray &line, int &code, bool &more)
{
    // A reply code is three digits: the first 1 to 5, the second 0 to 5.
    if (line.size() < 3)
        return false;
    if (line.at(0) < '1' || line.at(0) > '5' || line.at(1) < '0' || line.at(1) > '5' || line.at(2) < '0' ||
        line.at(2) > '9')
        return false;
    if (line.size() > 3 && line.at(3) != ' ' && line.at(3) != '-')
        return false;
    code = (line.at(0) - '0') * 100 + (line.at(1) - '0') * 10 + (line.at(2) - '0');
    more = line.size() > 3 && line.at(3) == '-';
    return true;
}

void SmtpReplyReader::ReadExtensions(const QStringList &replyLines, QMap<QString, QString> &extensions,
                                     QStringList &authMechanisms)
{
    extensions.clear();
    authMechanisms.clear();
    for (int i = 1; i < replyLines.size(); ++i) {
        QString text = replyLines.at(i).mid(4).trimmed().toUpper();
        // The early form "AUTH=LOGIN PLAIN" counts as AUTH too.
        if (text.startsWith(QLatin1String("AUTH=")))
            text[4] = QLatin1Char(' ');
        const QString keyword = text.section(QLatin1Char(' '), 0, 0);
        const QString params = text.section(QLatin1Char(' '), 1).trimmed();
        if (keyword.isEmpty())
            continue;
        extensions.insert(keyword, params);
        if (keyword == QLatin1String("AUTH")) {
            for (const QString &m : params.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                if (!authMechanisms.contains(m))
                    authMechanisms << m;
        }
    }
}

void SmtpProtocol::processBuffer()
{
    while (m_socket) {
        SmtpReply reply;
        QString error;
        const SmtpReplyReader::Result result = m_reader.NextReply(reply, error);
        if (result == SmtpReplyReader::Result::Incomplete)
            return;
        QStringList lines;
        for (const QByteArray &raw : std::as_const(reply.Lines)) {
            lines << SmtpReplyReader::Printable(raw, SmtpReplyReader::kMaxLine);
            Q_EMIT ProtocolLine(QStringLiteral("Received"), lines.last());
        }
        if (result == SmtpReplyReader::Result::Bad) {
            Q_EMIT ProtocolLine(QStringLiteral("Status"), QStringLiteral("Unreadable reply: ") + error);
            if (m_request == Request::None)
                m_lostReason = QStringLiteral("the server sent an unreadable reply: ") + error;
            finish(Outcome::BadReply, error);
            closeSocket();
            return;
        }
        if (m_request == Request::None) {
            // Nothing asked. A server may say 421 before it closes; any
            // other reply would be taken for the answer to the next command.
            if (reply.Code == 421)
                continue;
            m_lostReason = QStringLiteral("the server sent a reply to no command: ") +
                           SmtpReplyReader::Printable(reply.Lines.last());
            Q_EMIT ProtocolLine(QStringLiteral("Status"), QStringLiteral("Out of step: ") + m_lostReason);
            closeSocket();
            return;
        }
        m_replyLines = lines;
        m_replyCode = reply.Code;
        m_rawReply = reply.Lines.last();
        m_reply = SmtpReplyReader::Printable(m_rawReply);
        // Whatever came behind this reply was sent before our next command.
        if (m_reader.HasPending() && m_request != Request::Quit && m_request != Request::StartTls) {
            const QString early = QStringLiteral("a reply came before its command was sent");
            if (m_request == Request::Data && m_step == 1) {
                // The verdict on the message stands; what follows it is
                // out of step, and so is the connection.
                onReply();
                m_lostReason = early;
                Q_EMIT ProtocolLine(QStringLiteral("Status"), QStringLiteral("Out of step: ") + early);
                closeSocket();
                return;
            }
            failEarlyReply(early);
            return;
        }
        onReply();
        m_replyLines.clear();
    }
}

void SmtpProtocol::failEarlyReply(const QString &what)
{
    // A reply glued to a positive intermediate answer (334 to AUTH, 354 to
    // DATA) would be taken for the verdict on what we send next.
    Q_EMIT ProtocolLine(QStringLiteral("Status"), QStringLiteral("Out of step: ") + what);
    finish(Outcome::BadReply, what);
    closeSocket();
}

void SmtpProtocol::onReply()
{
    const int code = m_replyCode;
    switch (m_request) {
    case Request::None:
        return;
    case Request::Connect:
        if (code == 220) {
            finish(Outcome::Success);
        } else {
            finish(Outcome::Refused);
            closeSocket();
        }
        return;
    case Request::Ehlo:
        if (Positive(code)) {
            SmtpReplyReader::ReadExtensions(m_replyLines, m_extensions, m_authMechanisms);
            m_esmtp = true;
            finish(Outcome::Success);
        } else {
            finish(Outcome::Refused);
        }
        return;
    case Request::Helo:
        if (Positive(code)) {
            m_esmtp = false;
            m_extensions.clear();
            m_authMechanisms.clear();
            finish(Outcome::Success);
        } else {
            finish(Outcome::Refused);
        }
        return;
    case Request::StartTls:
        if (m_step != 0)
            return;
        if (code != 220) {
            finish(Outcome::Refused);
            return;
        }
        if (m_reader.HasPending()) {
            // Anything sent before the handshake could pass for a reply
            // that came over the secure connection.
            finish(Outcome::TlsFailed, QStringLiteral("the server sent data before the secure connection began"));
            closeSocket();
            return;
        }
        m_step = 1;
        m_esmtp = false;
        m_extensions.clear();
        m_authMechanisms.clear();
        m_sslErrors.clear();
        prepareTls();
        m_socket->startClientEncryption();
        return;
    case Request::Auth:
        if (Positive(code)) {
            finish(Outcome::Success);
            return;
        }
        if (code != 334 || m_step == 9) {
            finish(Outcome::Refused);
            return;
        }
        if (m_mechanism == Mechanism::Plain && m_step == 0) {
            const QByteArray credentials = '\0' + m_userName.toUtf8() + '\0' + m_password.toUtf8();
            sendLine(credentials.toBase64(), QStringLiteral("****"));
            m_step = 1;
        } else if (m_mechanism == Mechanism::Login && m_step == 0) {
            sendLine(m_userName.toUtf8().toBase64(), QStringLiteral("****"));
            m_step = 1;
        } else if (m_mechanism == Mechanism::Login && m_step == 1) {
            sendLine(m_password.toUtf8().toBase64(), QStringLiteral("****"));
            m_step = 2;
        } else if (m_mechanism == Mechanism::CramMd5 && m_step == 0) {
            const QByteArray challenge = QByteArray::fromBase64(m_rawReply.mid(4).trimmed());
            if (challenge.isEmpty()) {
                // No challenge ("334" alone, blanks, padding only): a digest
                // of nothing proves nothing and tells the server a hash of
                // the password.
                const QString text = QStringLiteral("Malformed MD5 Challenge: ") + m_reply;
                Q_EMIT ProtocolLine(QStringLiteral("Status"), text);
                finish(Outcome::BadChallenge, text);
                closeSocket();
                return;
            }
            const QByteArray digest =
                QMessageAuthenticationCode::hash(challenge, m_password.toUtf8(), QCryptographicHash::Md5).toHex();
            sendLine((m_userName.toUtf8() + ' ' + digest).toBase64(), QStringLiteral("****"));
            m_step = 1;
        } else {
            // A challenge too many: end the exchange; the server's answer
            // to that ends the request.
            sendLine("*", QStringLiteral("*"));
            m_step = 9;
        }
        return;
    case Request::Data:
        if (m_step == 0) {
            if (code != 354) {
                finish(Outcome::Refused);
                return;
            }
            m_step = 1;
            Q_EMIT ProtocolLine(QStringLiteral("Status"),
                                QStringLiteral("Sending the message (%1 bytes)").arg(m_wire.size()));
            const QByteArray wire = std::exchange(m_wire, {});
            Q_EMIT ProtocolLine(QStringLiteral("Sent"), QStringLiteral("."));
            // The reply is awaited from the message's end on (bytesWritten).
            writeNow(wire);
            Q_EMIT MessageWritten();
            return;
        }
        finish(Positive(code) ? Outcome::Success : Outcome::Refused);
        return;
    case Request::MailFrom:
    case Request::RcptTo:
    case Request::Rset:
    case Request::Noop:
        finish(Positive(code) ? Outcome::Success : Outcome::Refused);
        return;
    case Request::Quit:
        finish(Outcome::Success);
        if (m_socket)
            m_socket->disconnectFromHost();
        return;
    }
}
