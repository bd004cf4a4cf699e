/*
 * Runs POP3 sessions over one socket, one reply at a time. send writes a command and queues a Sent
 * entry for it; readReply takes the oldest entry and has processBuffer parse the matching reply
 * out of m_buffer. Socket handlers add bytes to that buffer and record a result in m_outcome,
 * while the operation waits in a nested event loop for m_outcome to leave Pending. Handlers do not
 * throw: loseSession stores the kind and text of a failure, and the operation raises them as an
 * EPop3Error. Connect comes first and resets everything a former session left behind.
 */
#include "platform/Pop3Client.h"
#include "platform/TlsTrust.h"
#include "platform/NestedWait.h"
#include "platform/Text.h"

#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

namespace {

// Texts sent on the wire never carry a line break of their own.
QString OneLine(const QString &s)
{
    // A break inside a user name would end the USER line early and send the rest as a command of
    // its own: "a", CR, LF, "DELE 1" goes out as "aDELE 1" on one line.
    QString t = s;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    return t;
}

// Bytes already parsed stay at the front of m_buffer until they pass 1048576, as removing them
// moves everything behind them.
const int kCompactAt = 1 << 20;
// A status line is short; a server that sends more before its line end is
// not speaking POP3.
const int kMaxStatusLine = 64 * 1024;
// The listings (LIST, UIDL) take a few dozen bytes per message.
const qint64 kMaxListing = 64 * 1024 * 1024;
const qint64 kMaxCapabilities = 64 * 1024;
// What the socket takes in while no reply is being read: the replies a
// server sends ahead wait there, and then in the server's own buffers.
const qint64 kReadBufferSize = 1024 * 1024;

// "n value" lines of a listing.
template <class T, class F> QMap<int, T> ParseListing(const QByteArray &data, F convert)
{
    // Lines were stored with CR LF, so splitting at LF leaves a CR that trimmed() takes off. "3
    // 1200" gives key 3 with convert("1200"). Lines with fewer than two parts, or whose number is
    // unreadable or below 1, are skipped; when a number comes twice the later line wins.
    QMap<int, T> result;
    for (const QByteArray &line : data.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const int n = parts.at(0).toInt(&ok);
        if (ok && n > 0)
            result.insert(n, convert(parts.at(1)));
    }
    return result;
}

} // namespace

Pop3Client::Pop3Client(QObject *parent) : MailProtocolClient(parent)
{
    ApplyDefaults(Settings);
}

Pop3Client::~Pop3Client()
{
    // Disconnecting first keeps the signals that abort sends from reaching a client that is being
    // destroyed. The socket itself is a child object and is deleted by QObject.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QString Pop3Client::describeServer() const
{
    return Settings.Host + QLatin1Char(':') + QString::number(Settings.Port);
}

bool Pop3Client::Connected() const
{
    // m_loggedIn is set once PASS is accepted, so this is false during the log-on. It also turns
    // false when the server has closed but replies in the buffer can still be read.
    return m_socket && !m_sessionLost && m_loggedIn && m_socket->state() == QAbstractSocket::ConnectedState;
}

void Pop3Client::Connect()
{
    // The old socket is cut off before it is aborted, so that its late signals cannot change the
    // state of the new session. deleteLater allows for a call from inside one of its own signals.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // The flags matter as much as the buffers: with m_sessionLost still set, loseSession would
    // return at once and a time-out could not end the wait below, and an old entry in m_sent would
    // be paired with a reply of the new server.
    m_buffer.clear();
    m_bufferPos = 0;
    m_scanPos = 0;
    m_charged = 0;
    m_limit = -1;
    m_data.clear();
    m_discardReply = false;
    m_sent.clear();
    m_pipelining = false;
    m_closedAhead = false;
    m_deletions.clear();
    m_deletionRefused.clear();
    m_sessionLost = false;
    m_loggedIn = false;
    m_sslErrors.clear();
    m_trustRefusal.clear();
    m_trustDeclined = false;
    m_errorText.clear();

    if (Settings.UseTls && !QSslSocket::supportsSsl())
        throw EPop3Error(EPop3Error::ConnectFailed,
                         QStringLiteral("Secure connections are not available on this system; cannot connect to ") +
                             describeServer());

    m_socket = new QSslSocket(this);
    m_socket->setReadBufferSize(kReadBufferSize);
    connect(m_socket, &QSslSocket::readyRead, this, &Pop3Client::onReadyRead);
    connect(m_socket, &QSslSocket::connected, this, &Pop3Client::onConnected);
    connect(m_socket, &QSslSocket::encrypted, this, &Pop3Client::onEncrypted);
    connect(m_socket, &QSslSocket::disconnected, this, &Pop3Client::onDisconnected);
    connect(m_socket, &QSslSocket::errorOccurred, this, &Pop3Client::onSocketError);
    connect(m_socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this, &Pop3Client::onSslErrors);

    // The greeting answers no command and has no entry in m_sent, so the parser is set up by hand
    // here instead of in readReply. This comes before connecting, so that the handlers find a
    // reply expected.
    m_statusRead = false;
    m_statusOk = false;
    m_statusLine.clear();
    m_expect = Expect::Greeting;
    m_outcome = Outcome::Pending;

    Q_EMIT LogStatus(QStringLiteral("Connecting to ") + describeServer());
    if (Settings.UseTls) {
        TlsTrust::PrepareClientSocket(*m_socket, Settings.Host, Settings.AdditionalCaCertificates);
        m_socket->connectToHostEncrypted(Settings.Host, Settings.Port);
    } else {
        m_socket->connectToHost(Settings.Host, Settings.Port);
    }

    // One time-out covers the connection, the TLS handshake and the greeting together: the silence
    // timer is restarted by bytes taken from the socket or after a question about the certificate,
    // not by the handshake's progress.
    waitForReply(Settings.ConnectTimeoutMs, true);
    if (m_outcome == Outcome::Failed) {
        Abort();
        throw EPop3Error(m_errorKind, m_errorText);
    }
    if (!m_statusOk) {
        const QString text = QStringLiteral("The POP server ") + describeServer() +
                             QStringLiteral(" refused the connection: ") + m_statusLine;
        Abort();
        throw EPop3Error(EPop3Error::ConnectFailed, text);
    }

    try {
        command(QStringLiteral("USER ") + OneLine(Settings.UserName), Expect::SingleLine, true);
        command(QStringLiteral("PASS ") + OneLine(Settings.Password), Expect::SingleLine, true);
    } catch (const EPop3Error &e) {
        Abort();
        // A refusal of USER or PASS is raised as ConnectFailed, because ServerRefused tells the
        // caller that the session goes on, and it has just been aborted.
        if (e.kind() != EPop3Error::ServerRefused)
            throw;
        throw EPop3Error(EPop3Error::ConnectFailed,
                         QStringLiteral("The POP server ") + describeServer() +
                             QStringLiteral(" refused the log-on: ") + e.message());
    }
    m_loggedIn = true;
}

QStringList Pop3Client::Capabilities()
{
    // Cleared before the command, so that a refused or failed CAPA, which throws past the loop
    // below, leaves pipelining off.
    m_pipelining = false;
    command(QStringLiteral("CAPA"), Expect::MultiLine, false, kMaxCapabilities,
            QStringLiteral("The POP server ") + describeServer() + QStringLiteral(" sent an endless CAPA reply"));
    // The swap takes the reply without copying it and leaves m_data empty, so the memory is freed
    // with the local variable and not held until the next reply.
    QByteArray data;
    data.swap(m_data);
    QStringList capabilities;
    for (const QByteArray &line : data.split('\n')) {
        const QString capability = QString::fromUtf8(line).trimmed();
        if (capability.isEmpty())
            continue;
        capabilities << capability;
        if (SameText(capability.section(QLatin1Char(' '), 0, 0), QStringLiteral("PIPELINING")))
            m_pipelining = true;
    }
    return capabilities;
}

void Pop3Client::Stat(int &Count, qint64 &Size)
{
    const QString reply = command(QStringLiteral("STAT"), Expect::SingleLine, false);
    // "2 320" gives Count 2 and Size 320. A missing size becomes -1 and is raised like an
    // unreadable one. The kind is ServerRefused since the reply was read whole and the session can
    // go on.
    const QStringList parts = reply.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    bool okCount = false;
    Count = parts.size() > 0 ? parts.at(0).toInt(&okCount) : 0;
    Size = parts.size() > 1 ? AnnouncedSize(parts.at(1).toLatin1()) : -1;
    if (!okCount || Size < 0 || Count < 0)
        throw EPop3Error(EPop3Error::ServerRefused,
                         QStringLiteral("The POP server sent an unreadable STAT reply: ") + reply);
}

qint64 Pop3Client::MessageSize(int Number)
{
    const QString reply = command(QStringLiteral("LIST ") + QString::number(Number), Expect::SingleLine, false);
    const QStringList parts = reply.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qint64 size = parts.size() > 1 ? AnnouncedSize(parts.at(1).toLatin1()) : -1;
    if (size < 0)
        throw EPop3Error(EPop3Error::ServerRefused,
                         QStringLiteral("The POP server sent an unreadable LIST reply: ") + reply);
    return size;
}

QMap<int, qint64> Pop3Client::MessageSizes()
{
    command(QStringLiteral("LIST"), Expect::MultiLine, false, kMaxListing,
            QStringLiteral("The POP server ") + describeServer() + QStringLiteral(" sent an endless LIST reply"));
    QByteArray data;
    data.swap(m_data);
    // An unreadable size is no size (-1): the message's own LIST asks again.
    return ParseListing<qint64>(data, [](const QByteArray &v) { return AnnouncedSize(v); });
}

QMap<int, QString> Pop3Client::UniqueIds()
{
    command(QStringLiteral("UIDL"), Expect::MultiLine, false, kMaxListing,
            QStringLiteral("The POP server ") + describeServer() + QStringLiteral(" sent an endless UIDL reply"));
    QByteArray data;
    data.swap(m_data);
    // Latin-1 maps each byte to one character, so two ids that differ in any byte stay different.
    return ParseListing<QString>(data, [](const QByteArray &v) { return QString::fromLatin1(v); });
}

QString Pop3Client::tooLargeText(int Number, qint64 MaxBytes) const
{
    // Made before the reply is read, because overflow knows only m_limitText and not the message
    // number. With MaxBytes -1 the text goes unused, as a negative limit is not checked.
    return QStringLiteral("Message %1 on the POP server %2 is larger than the %3 bytes it may take")
        .arg(Number)
        .arg(describeServer())
        .arg(MaxBytes);
}

QByteArray Pop3Client::Retrieve(int Number, qint64 MaxBytes)
{
    // With DELE 1, RETR 2 and RETR 3 outstanding, Retrieve(3) stops at ahead = 2: the result of
    // DELE 1 is recorded, message 2 is dropped, and the next reply is message 3. When no entry
    // matches, ahead reaches the size of m_sent and the command is sent now.
    int ahead = 0;
    while (ahead < m_sent.size() && (m_sent.at(ahead).verb != Sent::Retr || m_sent.at(ahead).number != Number))
        ++ahead;
    if (ahead < m_sent.size()) {
        readEarlierReplies(ahead);
        // The limit of this call applies. The one kept in the Sent entry serves when
        // readEarlierReplies drops the message.
        readReply(Expect::MultiLine, true, MaxBytes, tooLargeText(Number, MaxBytes));
    } else {
        command(QStringLiteral("RETR ") + QString::number(Number), Expect::MultiLine, true, MaxBytes,
                tooLargeText(Number, MaxBytes));
    }
    QByteArray data;
    data.swap(m_data);
    return data;
}

void Pop3Client::RetrieveAhead(int Number, qint64 MaxBytes)
{
    // Doing nothing is enough here: Retrieve then finds no entry in m_sent, sends the RETR itself
    // and raises whatever is wrong with the session.
    if (!m_pipelining || !Connected() || m_discardReply)
        return;
    send(QStringLiteral("RETR ") + QString::number(Number), Sent{Sent::Retr, Number, MaxBytes});
}

void Pop3Client::Delete(int Number)
{
    const QString text = QStringLiteral("DELE ") + QString::number(Number);
    if (!m_pipelining) {
        command(text, Expect::SingleLine, false);
        m_deletions << Number;
        return;
    }
    // Once the server has closed the connection no QUIT can follow, so the
    // deletion could never take effect; the replies still to be read tell
    // of the close.
    if (m_closedAhead)
        return;
    // The number travels in the Sent entry; it joins m_deletions when readEarlierReplies finds the
    // reply to be +OK.
    send(text, Sent{Sent::Dele, Number});
}

void Pop3Client::AwaitDeletions()
{
    readEarlierReplies(int(m_sent.size()));
    if (m_deletionRefused.isEmpty())
        return;
    // The swap empties the stored refusal, so it is raised once and a second call without a new
    // refusal returns quietly.
    QString refusal;
    refusal.swap(m_deletionRefused);
    throw EPop3Error(EPop3Error::ServerRefused, refusal);
}

bool Pop3Client::Quit()
{
    if (!m_socket)
        return false;
    if (m_sessionLost || m_socket->state() != QAbstractSocket::ConnectedState) {
        Abort();
        return false;
    }
    try {
        // command reads all outstanding replies before QUIT goes out. A DELE refused among them
        // does not raise here but stays in m_deletionRefused, so a caller that must know calls
        // AwaitDeletions first.
        command(QStringLiteral("QUIT"), Expect::SingleLine, false);
    } catch (...) {
        Abort();
        throw;
    }
    m_loggedIn = false;
    m_sessionLost = true;   // nothing more goes over this connection
    // An earlier "Cancelled" may still be stored; left there, send would raise it for a command
    // after QUIT instead of NotConnected.
    m_errorText.clear();
    m_socket->disconnectFromHost();
    // The server has confirmed the QUIT, so there is nothing left to wait for if the orderly close
    // is not finished at once.
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort();
    return true;
}

void Pop3Client::Abort()
{
    if (!m_socket)
        return;
    // Set before the abort below, whose disconnected signal would otherwise be taken by
    // onDisconnected for a close by the server. m_outcome is left alone, so this does not complete
    // a wait under way as Abandon does.
    m_sessionLost = true;
    m_loggedIn = false;
    m_discardReply = false;
    m_sent.clear();
    m_socket->abort();
}

void Pop3Client::Abandon()
{
    // With no operation waiting, the error is only stored, and the next command raises it.
    loseSession(EPop3Error::Disconnected,
                QStringLiteral("The connection to the POP server ") + describeServer() +
                    QStringLiteral(" was closed before the operation ended"));
}

// ---- socket events -------------------------------------------------------------

void Pop3Client::onConnected()
{
    Q_EMIT LogConnected();
    Q_EMIT LogStatus(QStringLiteral("Connected to ") + describeServer());
}

void Pop3Client::onEncrypted()
{
    Q_EMIT LogStatus(QStringLiteral("Secure connection established (") +
                     m_socket->sessionCipher().protocolString() + QLatin1Char(')'));
}

void Pop3Client::onDisconnected()
{
    // Whatever arrived before the close is still a reply (or several).
    readSocket();
    Q_EMIT LogDisconnected();
    if (m_sessionLost)
        return;
    // If readSocket has just completed the reply, m_expect is Nothing and m_outcome is Done, so a
    // close right after a whole reply is not charged to that reply.
    if (m_expect != Expect::Nothing || m_discardReply || m_outcome == Outcome::Pending) {
        closedDuringReply();
    } else if (!m_sent.isEmpty()) {
        // Replies to commands sent ahead that came whole before the close
        // are still read; the first one missing tells of the close.
        m_closedAhead = true;
        // This makes Connected() false, so nothing more is sent ahead, while m_sessionLost stays
        // false because readReply must still hand out the buffered replies.
        m_loggedIn = false;
    } else {
        // Closed between two commands: the next one reports it.
        m_sessionLost = true;
        m_loggedIn = false;
        m_errorKind = EPop3Error::Disconnected;
        m_errorText = QStringLiteral("Connection closed gracefully by the POP server ") + describeServer();
    }
}

void Pop3Client::closedDuringReply()
{
    if ((m_expect == Expect::MultiLine && m_statusRead && m_statusOk) || m_discardReply) {
        // Closed in the middle of a message (or a listing): part of it was
        // read, the rest will never come.
        loseSession(EPop3Error::Disconnected, QStringLiteral("The POP server ") + describeServer() +
                                                  QStringLiteral(" closed the connection in the middle of its reply"));
    } else {
        loseSession(EPop3Error::Disconnected,
                    QStringLiteral("Connection closed gracefully by the POP server ") + describeServer());
    }
}

void Pop3Client::onSslErrors(const QList<QSslError> &errors)
{
    // The silence timer stands still while the user is asked, or a slow answer would time the
    // session out. Errors that are not accepted are only noted here; the handshake then fails and
    // onSocketError reports them.
    const TlsTrust::Verdict verdict = TlsTrust::HandleSslErrors(
        *m_socket, QStringLiteral("POP3"), Settings.Host, Settings.Port, QStringLiteral("POP server ") + describeServer(),
        errors, [this] { m_wait.Pause(); }, [this] { m_wait.Heard(); });
    if (verdict.Accept)
        return;
    m_sslErrors += errors;
    m_trustRefusal = verdict.Refusal;
    m_trustDeclined = verdict.Declined;
}

void Pop3Client::onSocketError()
{
    if (m_sessionLost || !m_socket)
        return;
    const TlsTrust::SocketFailure failure =
        TlsTrust::DescribeSocketError(*m_socket, m_sslErrors, QStringLiteral("POP server ") + describeServer(),
                                      m_trustRefusal);
    // m_statusRead belongs to the reply now expected. A reset while the answer to USER is awaited
    // is therefore ConnectFailed, and one during STAT, after the log-on, is Disconnected.
    const EPop3Error::Kind lost = m_loggedIn || m_statusRead ? EPop3Error::Disconnected : EPop3Error::ConnectFailed;
    if (failure.What != TlsTrust::SocketFailure::None)
        loseSession(failure.What != TlsTrust::SocketFailure::Certificate ? lost
                    : m_trustDeclined                                   ? EPop3Error::CertificateDeclined
                                                                        : EPop3Error::CertificateFailed,
                    failure.Message);
}

void Pop3Client::onReadyRead()
{
    // Between replies nothing is read (see the header).
    if (m_expect == Expect::Nothing && !m_discardReply)
        return;
    readSocket();
}

void Pop3Client::readSocket()
{
    if (!m_socket || !m_socket->isOpen())
        return;
    const QByteArray chunk = m_socket->readAll();
    if (chunk.isEmpty())
        return;
    m_buffer.append(chunk);
    processBuffer();
    // The silence is the server's, counted from when what it sent was
    // handled: the time taken to read a large reply is never silence.
    m_wait.Heard();
}

void Pop3Client::processBuffer()
{
    // The first line of a reply is its status, any others its body. The loop stops at the end of
    // one reply, so replies sent ahead stay in m_buffer until readReply asks for them.
    while (m_expect != Expect::Nothing || m_discardReply) {
        // Only the bytes that arrived since the last search are searched.
        const int eol = m_buffer.indexOf('\n', qMax(m_bufferPos, m_scanPos));
        if (eol < 0) {
            m_scanPos = m_buffer.size();
            const qint64 pending = m_buffer.size() - m_bufferPos;
            if (!m_statusRead && pending > kMaxStatusLine) {
                loseSession(EPop3Error::Disconnected, QStringLiteral("The POP server ") + describeServer() +
                                                          QStringLiteral(" sent a reply that is not POP3"));
                return;
            }
            // A line without end counts against the limit as it grows.
            if (m_statusRead && m_limit >= 0 && m_charged + pending > m_limit) {
                overflow();
                return;
            }
            break;
        }
        const char *line = m_buffer.constData() + m_bufferPos;
        // The line end is LF with or without a CR before it: for "+OK", CR, LF at the start of the
        // buffer, eol is 4 and len goes from 4 to 3.
        int len = eol - m_bufferPos;
        if (len > 0 && line[len - 1] == '\r')
            --len;
        // The positions may move while line is in use, but the buffer's contents may not, since
        // line points into them. overflow, which drops the buffer, is therefore followed by a
        // return.
        m_bufferPos = eol + 1;
        m_scanPos = m_bufferPos;

        if (!m_statusRead) {
            m_statusRead = true;
            const QByteArray status(line, len);
            // "+OK 2 320" leaves "2 320". Whatever does not begin with "+OK" counts as a refusal,
            // even without "-ERR": "busy" becomes "-ERR busy".
            m_statusOk = status.startsWith("+OK");
            QByteArray rest = status;
            if (m_statusOk)
                rest = status.mid(3);
            else if (status.startsWith("-ERR"))
                rest = status.mid(4);
            m_statusLine = QString::fromUtf8(rest).trimmed();
            if (!m_statusOk)
                m_statusLine = QStringLiteral("-ERR ") + m_statusLine;
            // A cancelled RETR that the server refuses has no body, so the dropping ends with its
            // status line. m_outcome already says Failed for the cancelled operation, so only the
            // wait is woken and finish is not called.
            if (m_discardReply && !m_statusOk) {
                m_discardReply = false;
                m_expect = Expect::Nothing;
                m_wait.Quit();
                break;
            }
            if (!m_statusOk || m_expect != Expect::MultiLine) {
                finish(Outcome::Done);
                break;
            }
            continue;
        }

        // A line of a multi-line reply.
        if (len == 1 && line[0] == '.') {
            if (m_discardReply) {
                m_discardReply = false;
                m_expect = Expect::Nothing;
                m_wait.Quit();
            } else {
                finish(Outcome::Done);
            }
            break;
        }
        // Each line costs its length plus one: with a limit of 10, lines of 4 and 5 bytes come to
        // 5 + 6 = 11 and overflow. Lines being dropped count too, so a cancelled reply keeps its
        // bound.
        m_charged += len + 1;
        if (m_limit >= 0 && m_charged > m_limit) {
            overflow();
            return;
        }
        if (m_discardReply)
            continue;
        // A lone dot has ended the reply above, so a dot here was added by the server: "..a" is
        // stored as ".a".
        if (len > 0 && line[0] == '.') {
            ++line;
            --len;
        }
        m_data.append(line, len);
        // Every line is stored with CR LF whatever its end was, so m_data can exceed the limit by
        // one byte for each line.
        m_data.append("\r\n", 2);
    }
    if (m_bufferPos >= m_buffer.size()) {
        m_buffer.clear();
        m_bufferPos = 0;
        m_scanPos = 0;
    } else if (m_bufferPos > kCompactAt) {
        m_buffer.remove(0, m_bufferPos);
        // Both positions count from the buffer's start and must shift together: with m_bufferPos
        // 1100000 and m_scanPos 1100400, they become 0 and 400.
        m_scanPos -= m_bufferPos;
        m_bufferPos = 0;
    }
}

void Pop3Client::overflow()
{
    // The rest of the reply could only be read to its end, which may never
    // come: the connection goes, and with it what was read.
    m_data = QByteArray();
    m_buffer = QByteArray();
    m_bufferPos = 0;
    m_scanPos = 0;
    loseSession(EPop3Error::TooLarge, m_limitText);
}

// ---- waiting -----------------------------------------------------------------------

void Pop3Client::finish(Outcome outcome)
{
    m_outcome = outcome;
    // After a cancelled RETR m_expect must stay MultiLine: if the status line has yet to come,
    // processBuffer needs it to know that a body follows +OK and has to be dropped.
    if (outcome == Outcome::Done)
        m_expect = Expect::Nothing;
    m_wait.Quit();
}

void Pop3Client::fail(EPop3Error::Kind kind, const QString &message)
{
    m_errorKind = kind;
    m_errorText = message;
    finish(Outcome::Failed);
}

void Pop3Client::loseSession(EPop3Error::Kind kind, const QString &message)
{
    // The first reason stands. The abort at the end can send further signals, and their handlers
    // must not replace the error already stored.
    if (m_sessionLost)
        return;
    m_sessionLost = true;
    m_loggedIn = false;
    m_discardReply = false;
    m_expect = Expect::Nothing;
    m_sent.clear();
    Q_EMIT LogStatus(message);
    fail(kind, message);
    if (m_socket)
        m_socket->abort();
}

void Pop3Client::waitForReply(int timeoutMs, bool cancellable)
{
    if (m_outcome != Outcome::Pending)
        return;
    std::function<void()> poll;
    if (cancellable && CancelRequested) {
        poll = [this]() {
            if (m_outcome != Outcome::Pending || !CancelRequested || !CancelRequested())
                return;
            // A multi-line reply under way is read to its end and dropped
            // before the next command.
            if (m_expect == Expect::MultiLine && m_socket &&
                m_socket->state() == QAbstractSocket::ConnectedState) {
                // Not a loss of the session: fail below leaves m_sessionLost unset, and
                // onReadyRead keeps reading because of this flag.
                m_discardReply = true;
                m_data.clear();
            }
            fail(EPop3Error::Cancelled, QStringLiteral("Cancelled"));
        };
    }
    RunNestedWait(m_wait, timeoutMs, [this]() { return m_outcome != Outcome::Pending; },
                  [this]() { timedOut(); }, poll);
}

void Pop3Client::drainDiscardedReply()
{
    // m_outcome cannot end this wait, as it already holds the cancelled operation's failure. No
    // poll is given, so the drain cannot be cancelled itself; it is bounded by the silence
    // time-out, after which the caller finds m_sessionLost set.
    RunNestedWait(m_wait, Settings.ReplyTimeoutMs, [this]() { return !m_discardReply || m_sessionLost; },
                  [this]() { timedOut(); });
}

void Pop3Client::timedOut()
{
    loseSession(EPop3Error::TimedOut, QStringLiteral("Timed out waiting for a reply from the POP server ") +
                                          describeServer());
}

void Pop3Client::throwIfFailed()
{
    if (m_outcome == Outcome::Failed)
        throw EPop3Error(m_errorKind, m_errorText);
}

QString Pop3Client::command(const QString &Command, Expect expect, bool cancellable, qint64 maxBytes,
                            const QString &tooLargeText)
{
    // Only with pipelining can replies to earlier commands be outstanding.
    readEarlierReplies(int(m_sent.size()));
    // Had commands been outstanding, readReply would have drained this already; it is left for a
    // cancelled reply with nothing sent after it.
    if (m_discardReply && !m_sessionLost)
        drainDiscardedReply();
    send(Command, Sent{});
    return readReply(expect, cancellable, maxBytes, tooLargeText);
}

void Pop3Client::send(const QString &Command, const Sent &sent)
{
    // command has read all earlier replies by now, so the close falls on this command.
    // closedDuringReply stores the error and the next test raises it.
    if (m_closedAhead && !m_sessionLost)
        closedDuringReply();
    if (m_sessionLost && !m_errorText.isEmpty())
        throw EPop3Error(m_errorKind, m_errorText);
    if (!m_socket || m_sessionLost || m_socket->state() != QAbstractSocket::ConnectedState)
        throw EPop3Error(EPop3Error::NotConnected,
                         QStringLiteral("Not connected to the POP server ") + describeServer());
    const bool password = Command.startsWith(QLatin1String("PASS "));
    Q_EMIT LogSent(password ? QStringLiteral("PASS ****") : Command);
    // Replies carry nothing that names their command, so they are matched by position alone: each
    // write needs exactly one entry in m_sent, in the same order.
    m_socket->write(Command.toUtf8() + "\r\n");
    m_sent << sent;
}

QString Pop3Client::readReply(Expect expect, bool cancellable, qint64 maxBytes, const QString &tooLargeText)
{
    // A cancelled reply still arriving comes before it.
    if (m_discardReply && !m_sessionLost)
        drainDiscardedReply();
    if (m_sessionLost || m_sent.isEmpty()) {
        if (!m_errorText.isEmpty())
            throw EPop3Error(m_errorKind, m_errorText);
        throw EPop3Error(EPop3Error::NotConnected,
                         QStringLiteral("Not connected to the POP server ") + describeServer());
    }
    // Removed before reading, so a reply that is refused or cancelled is not matched a second
    // time, and onDisconnected sees in m_sent only the commands after this one.
    m_sent.removeFirst();
    m_statusRead = false;
    m_statusOk = false;
    m_statusLine.clear();
    m_data.clear();
    m_expect = expect;
    m_outcome = Outcome::Pending;
    m_charged = 0;
    m_limit = maxBytes;
    m_limitText = tooLargeText;

    // A reply that was already buffered is read now.
    processBuffer();
    if (m_outcome == Outcome::Pending) {
        // onDisconnected has moved what the socket still held into m_buffer, so a reply that is
        // incomplete now can never be completed by waiting.
        if (m_closedAhead) {
            closedDuringReply();
        } else {
            // Bytes that came between replies were left in the socket and their readyRead has
            // passed; without this read the wait could time out with the reply already there.
            readSocket();
            waitForReply(Settings.ReplyTimeoutMs, cancellable);
        }
    }
    throwIfFailed();
    if (!m_statusOk)
        throw EPop3Error(EPop3Error::ServerRefused, m_statusLine);
    return m_statusLine;
}

void Pop3Client::readEarlierReplies(int Count)
{
    for (int i = 0; i < Count && !m_sent.isEmpty(); ++i) {
        // A copy, because readReply removes the entry from m_sent.
        const Sent sent = m_sent.first();
        try {
            if (sent.verb == Sent::Retr) {
                // Sent ahead and not retrieved after all.
                readReply(Expect::MultiLine, false, sent.maxBytes, tooLargeText(sent.number, sent.maxBytes));
                m_data = QByteArray();
            } else {
                readReply(Expect::SingleLine, false);
                if (sent.verb == Sent::Dele)
                    m_deletions << sent.number;
            }
        } catch (const EPop3Error &e) {
            // A refusal concerns one command, so the loop goes on to the next reply; other kinds
            // end the reading. If DELE 2 and DELE 5 are both refused, the text for 2 is kept, and
            // a refused RETR is passed over.
            if (e.kind() != EPop3Error::ServerRefused)
                throw;
            if (sent.verb == Sent::Dele && m_deletionRefused.isEmpty())
                m_deletionRefused = e.message();
        }
    }
}
