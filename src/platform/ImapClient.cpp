#include "platform/ImapClient.h"
#include "platform/TlsTrust.h"
#include "platform/NestedWait.h"

#include <QScopeGuard>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

#include <algorithm>

namespace {

// Sets larger than this many UIDs go in several commands.
const int kUidsPerCommand = 500;

QList<QList<quint32>> Batches(const QList<quint32> &uids)
{
    QList<QList<quint32>> out;
    for (int i = 0; i < uids.size(); i += kUidsPerCommand)
        out << uids.mid(i, kUidsPerCommand);
    return out;
}

quint32 ToUid(const QByteArray &text, bool *ok = nullptr)
{
    bool good = false;
    const qulonglong v = text.toULongLong(&good);
    good = good && v > 0 && v <= 0xffffffffULL;
    if (ok)
        *ok = good;
    return good ? quint32(v) : 0;
}

// "1:3,7" into its UIDs; at most Limit of them.
QList<quint32> ParseUidSet(const QByteArray &set, int limit)
{
    QList<quint32> out;
    for (const QByteArray &part : set.split(',')) {
        const int colon = part.indexOf(':');
        bool ok1 = false;
        bool ok2 = false;
        if (colon < 0) {
            const quint32 v = ToUid(part, &ok1);
            if (!ok1)
                return {};
            out << v;
        } else {
            quint32 a = ToUid(part.left(colon), &ok1);
            quint32 b = ToUid(part.mid(colon + 1), &ok2);
            if (!ok1 || !ok2)
                return {};
            if (a > b)
                std::swap(a, b);
            if (qint64(b) - a + out.size() >= limit)
                return {};
            for (quint32 v = a;; ++v) {
                out << v;
                if (v == b)
                    break;
            }
        }
        if (out.size() > limit)
            return {};
    }
    return out;
}

// Adds one FETCH response for a UID wanted to ByUid; an unsolicited FETCH
// (a flag change) adds to what was fetched.
void AddFetched(const ImapResponse &r, const QSet<quint32> &Wanted, QMap<quint32, ImapFetched> &ByUid)
{
    if (r.name != "FETCH" || r.values.isEmpty() || !r.values.at(0).isList())
        return;
    const QList<ImapValue> &items = r.values.at(0).items;
    ImapFetched f;
    for (int i = 0; i + 1 < items.size(); i += 2) {
        const QByteArray key = items.at(i).upperAtom();
        const ImapValue &value = items.at(i + 1);
        if (key == "UID") {
            f.Uid = ToUid(value.text);
        } else if (key == "FLAGS" && value.isList()) {
            for (const ImapValue &flag : value.items)
                f.Flags << QString::fromUtf8(flag.text);
        } else if (key == "RFC822.SIZE") {
            f.Size = AnnouncedSize(value.text);
        } else if (key == "BODY[]" || key == "RFC822") {
            f.Message = value.text;
            f.HasMessage = true;
        } else if (key.startsWith("BODY[HEADER")) {
            f.Header = value.text;
        }
    }
    if (f.Uid == 0 || !Wanted.contains(f.Uid))
        return;
    auto it = ByUid.find(f.Uid);
    if (it == ByUid.end()) {
        ByUid.insert(f.Uid, f);
        return;
    }
    if (!f.Flags.isEmpty())
        it->Flags = f.Flags;
    if (f.Size >= 0)
        it->Size = f.Size;
    if (f.HasMessage) {
        it->Message = f.Message;
        it->HasMessage = true;
    }
    if (!f.Header.isEmpty())
        it->Header = f.Header;
}

void CollectFetched(const QList<ImapResponse> &Responses, const QSet<quint32> &Wanted,
                    QMap<quint32, ImapFetched> &ByUid)
{
    for (const ImapResponse &r : Responses)
        AddFetched(r, Wanted, ByUid);
}

// What was fetched, in the order of Uids.
QList<ImapFetched> InOrder(const QList<quint32> &Uids, const QMap<quint32, ImapFetched> &ByUid)
{
    QList<ImapFetched> result;
    for (quint32 uid : Uids) {
        auto it = ByUid.find(uid);
        if (it != ByUid.end())
            result << *it;
    }
    return result;
}

} // namespace

bool ImapMailbox::Selectable() const
{
    return !Flags.contains(QStringLiteral("\\Noselect"), Qt::CaseInsensitive) &&
           !Flags.contains(QStringLiteral("\\NonExistent"), Qt::CaseInsensitive);
}

QString ImapMailbox::SpecialUse() const
{
    static const QStringList uses = {QStringLiteral("\\Sent"),  QStringLiteral("\\Trash"),
                                     QStringLiteral("\\Drafts"), QStringLiteral("\\Junk"),
                                     QStringLiteral("\\Archive"), QStringLiteral("\\All"),
                                     QStringLiteral("\\Flagged")};
    for (const QString &flag : Flags)
        for (const QString &use : uses)
            if (flag.compare(use, Qt::CaseInsensitive) == 0)
                return use;
    return QString();
}

ImapClient::ImapClient(QObject *parent) : MailProtocolClient(parent)
{
    ApplyDefaults(Settings);
}

ImapClient::~ImapClient()
{
    CancelRequested = nullptr;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

QString ImapClient::ServerName() const { return Settings.Host + QLatin1Char(':') + QString::number(Settings.Port); }

bool ImapClient::Connected() const
{
    return m_socket && !m_lost && m_loggedIn && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool ImapClient::HasCapability(const QString &Name) const { return m_capabilities.contains(Name.toUpper()); }

QByteArray ImapClient::UidSet(QList<quint32> Uids)
{
    std::sort(Uids.begin(), Uids.end());
    Uids.erase(std::unique(Uids.begin(), Uids.end()), Uids.end());
    QByteArray out;
    for (int i = 0; i < Uids.size();) {
        int j = i;
        while (j + 1 < Uids.size() && Uids.at(j + 1) == Uids.at(j) + 1)
            ++j;
        if (!out.isEmpty())
            out += ',';
        out += QByteArray::number(Uids.at(i));
        if (j > i)
            out += ':' + QByteArray::number(Uids.at(j));
        i = j + 1;
    }
    return out;
}

// ---- connection -----------------------------------------------------------------------------------

void ImapClient::resetConnection()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_reader = ImapResponseReader(Settings.MaxResponseBytes);
    m_capabilities.clear();
    m_selected = ImapSelected();
    m_untagged.clear();
    m_untaggedBytes = 0;
    m_fetch = PendingFetch();
    m_gotTagged = false;
    m_gotContinuation = false;
    m_greeted = false;
    m_preauth = false;
    m_encrypted = false;
    m_loggingOut = false;
    m_startTls = false;
    m_lost = false;
    m_loggedIn = false;
    m_errorText.clear();
    m_sslErrors.clear();
    m_trustRefusal.clear();
    m_trustDeclined = false;
}

void ImapClient::Connect()
{
    if (m_busy)
        throw EImapError(EImapError::Busy, QStringLiteral("The IMAP client is busy with another command for ") +
                                               ServerName());
    // The waits of Connect that are not commands still refuse other calls.
    const auto waitBusy = [this](const std::function<bool()> &done, int ms) {
        m_busy = true;
        const auto end = qScopeGuard([this] { m_busy = false; });
        waitUntil(done, ms);
    };
    resetConnection();
    const bool implicitTls = Settings.Tls == ImapConnectionSettings::Security::ImplicitTls;
    if (Settings.Tls != ImapConnectionSettings::Security::None && !QSslSocket::supportsSsl())
        throw EImapError(EImapError::ConnectFailed,
                         QStringLiteral("Secure connections are not available on this system; cannot connect to ") +
                             ServerName());

    m_socket = new QSslSocket(this);
    connect(m_socket, &QSslSocket::readyRead, this, &ImapClient::onReadyRead);
    connect(m_socket, &QSslSocket::connected, this, [this] {
        Q_EMIT LogConnected();
        Q_EMIT LogStatus(QStringLiteral("Connected to ") + ServerName());
    });
    connect(m_socket, &QSslSocket::encrypted, this, [this] {
        m_encrypted = true;
        Q_EMIT LogStatus(QStringLiteral("Secure connection established (") +
                         m_socket->sessionCipher().protocolString() + QLatin1Char(')'));
        m_wait.Quit();
    });
    connect(m_socket, &QSslSocket::disconnected, this, &ImapClient::onDisconnected);
    connect(m_socket, &QSslSocket::errorOccurred, this, &ImapClient::onSocketError);
    connect(m_socket, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), this,
            [this](const QList<QSslError> &errors) {
                const TlsTrust::Verdict verdict = TlsTrust::HandleSslErrors(
                    *m_socket, QStringLiteral("IMAP"), Settings.Host, Settings.Port,
                    QStringLiteral("IMAP server ") + ServerName(), errors, [this] { m_wait.Pause(); },
                    [this] { m_wait.Heard(); });
                if (verdict.Accept)
                    return;
                m_sslErrors += errors;
                m_trustRefusal = verdict.Refusal;
                m_trustDeclined = verdict.Declined;
            });

    if (Settings.Tls != ImapConnectionSettings::Security::None) {
        TlsTrust::PrepareClientSocket(*m_socket, Settings.Host, Settings.AdditionalCaCertificates);
    }
    Q_EMIT LogStatus(QStringLiteral("Connecting to ") + ServerName());
    if (implicitTls)
        m_socket->connectToHostEncrypted(Settings.Host, Settings.Port);
    else
        m_socket->connectToHost(Settings.Host, Settings.Port);

    try {
        waitBusy([this] { return m_greeted; }, Settings.ConnectTimeoutMs);
        if (Settings.Tls == ImapConnectionSettings::Security::StartTls) {
            if (m_capabilities.isEmpty())
                run("CAPABILITY");
            if (!HasCapability(QStringLiteral("STARTTLS")))
                throw EImapError(EImapError::ConnectFailed, QStringLiteral("The IMAP server ") + ServerName() +
                                                                QStringLiteral(" does not offer STARTTLS"));
            m_startTls = true;
            run("STARTTLS");
            // Nothing the server sent before the upgrade may count after it.
            if (m_reader.Pending() > 0 || m_socket->bytesAvailable() > 0)
                throw EImapError(EImapError::ProtocolError, QStringLiteral("The IMAP server ") + ServerName() +
                                                                QStringLiteral(" sent data before the secure "
                                                                               "connection began"));
            m_capabilities.clear();
            m_socket->startClientEncryption();
            waitBusy([this] { return m_encrypted; }, Settings.ConnectTimeoutMs);
            m_startTls = false;
        }
        if (!m_preauth) {
            if (m_capabilities.isEmpty())
                run("CAPABILITY");
            const QByteArray user = Settings.UserName.toUtf8();
            const QByteArray password = Settings.Password.toUtf8();
            ImapResponse ok;
            try {
                if (HasCapability(QStringLiteral("AUTH=PLAIN")) && HasCapability(QStringLiteral("SASL-IR"))) {
                    const QByteArray plain = QByteArray() + '\0' + user + '\0' + password;
                    ok = run({Piece{"AUTHENTICATE PLAIN " + plain.toBase64(), false}},
                             QStringLiteral("AUTHENTICATE PLAIN ****"));
                } else if (HasCapability(QStringLiteral("LOGINDISABLED"))) {
                    throw EImapError(EImapError::ConnectFailed,
                                     QStringLiteral("The IMAP server ") + ServerName() +
                                         QStringLiteral(" does not allow a log-on over this connection"));
                } else {
                    QList<Piece> pieces;
                    bool literal = false;
                    const QByteArray u = ImapQuote(user, literal);
                    pieces << Piece{"LOGIN ", false} << Piece{u, literal};
                    const QByteArray p = ImapQuote(password, literal);
                    pieces << Piece{" ", false} << Piece{p, literal};
                    ok = run(pieces, QStringLiteral("LOGIN ") + Settings.UserName + QStringLiteral(" ****"));
                }
            } catch (const EImapError &e) {
                if (e.SessionLost())
                    throw;
                throw EImapError(EImapError::ConnectFailed, QStringLiteral("The IMAP server ") + ServerName() +
                                                                QStringLiteral(" refused the log-on: ") + e.message());
            }
            if (ok.code == "CAPABILITY")
                readCapabilities(ok.codeArguments);
            else
                m_capabilities.clear();
        }
        if (m_capabilities.isEmpty())
            run("CAPABILITY");
        m_loggedIn = true;
    } catch (...) {
        m_startTls = false;
        Abort();
        throw;
    }
}

void ImapClient::readCapabilities(const QByteArray &text)
{
    m_capabilities.clear();
    for (const QByteArray &c : text.split(' '))
        if (!c.isEmpty())
            m_capabilities.insert(QString::fromLatin1(c).toUpper());
}

void ImapClient::Logout()
{
    if (!m_socket)
        return;
    if (m_busy) {
        Abandon();
        return;
    }
    if (!m_lost && m_socket->state() == QAbstractSocket::ConnectedState) {
        m_loggingOut = true;
        try {
            run("LOGOUT");
        } catch (const std::exception &) {
            // The connection is dropped below whether LOGOUT was answered or not.
        }
    }
    Abort();
}

void ImapClient::Abort()
{
    if (!m_socket)
        return;
    m_lost = true;
    m_loggedIn = false;
    if (m_errorText.isEmpty()) {
        m_errorKind = EImapError::NotConnected;
        m_errorText = QStringLiteral("Not connected to the IMAP server ") + ServerName();
    }
    m_socket->abort();
}

void ImapClient::Abandon()
{
    loseSession(EImapError::Disconnected, QStringLiteral("The connection to the IMAP server ") + ServerName() +
                                              QStringLiteral(" was closed before the operation ended"));
}

// ---- socket events ---------------------------------------------------------------------------

void ImapClient::onReadyRead()
{
    if (!m_socket || m_lost)
        return;
    const QByteArray chunk = m_socket->readAll();
    if (chunk.isEmpty())
        return;
    m_replyStarted = true;
    m_reader.Feed(chunk);
    while (!m_lost) {
        ImapResponse r;
        QString error;
        const ImapResponseReader::Result result = m_reader.Next(r, error);
        if (result == ImapResponseReader::NeedMore)
            break;
        if (result == ImapResponseReader::Failed) {
            loseSession(EImapError::ProtocolError, QStringLiteral("The IMAP server ") + ServerName() +
                                                       QStringLiteral(" sent a malformed response: ") + error);
            break;
        }
        handle(r);
        // After the STARTTLS answer nothing more is read in plain text.
        if (m_startTls && m_gotTagged)
            break;
    }
    // The silence is the server's, counted from when what it sent was
    // handled: the time taken to parse a large response is never silence.
    m_wait.Heard();
    m_wait.Quit();
}

void ImapClient::handle(const ImapResponse &r)
{
    if (r.kind == ImapResponse::Continuation) {
        m_gotContinuation = true;
        return;
    }
    if (r.kind == ImapResponse::Tagged) {
        if (m_fetch.active && !m_fetch.complete && m_fetch.answered < m_fetch.tags.size() &&
            r.tag == m_fetch.tags.at(m_fetch.answered)) {
            if (r.name != "OK" && !m_fetch.refused) {
                m_fetch.refusal = r;
                m_fetch.refused = true;
            }
            ++m_fetch.answered;
            // Each command of the fetch may send as much as one command may.
            m_untaggedBytes = 0;
            return;
        }
        if (!m_tag.isEmpty() && r.tag == m_tag) {
            m_tagged = r;
            m_gotTagged = true;
        }
        return;
    }
    // Untagged.
    if (!m_greeted) {
        if (r.name == "OK" || r.name == "PREAUTH") {
            m_greeted = true;
            m_preauth = r.name == "PREAUTH";
            if (r.code == "CAPABILITY")
                readCapabilities(r.codeArguments);
            return;
        }
        loseSession(EImapError::ConnectFailed, QStringLiteral("The IMAP server ") + ServerName() +
                                                   QStringLiteral(" refused the connection: ") + userText(r.text));
        return;
    }
    if (r.name == "BYE") {
        if (m_loggingOut)
            return;
        loseSession(EImapError::Disconnected, QStringLiteral("The IMAP server ") + ServerName() +
                                                  QStringLiteral(" closed the connection: ") + userText(r.text));
        return;
    }
    if (r.name == "CAPABILITY") {
        QByteArray text;
        for (const ImapValue &v : r.values)
            text += v.text + ' ';
        readCapabilities(text);
        return;
    }
    if (r.code == "CAPABILITY") {
        readCapabilities(r.codeArguments);
        return;
    }
    if (r.name == "OK" && r.code == "UIDVALIDITY") {
        m_selected.UidValidity = ToUid(r.codeArguments.trimmed());
        return;
    }
    if (r.name == "OK" && r.code == "UIDNEXT") {
        m_selected.UidNext = ToUid(r.codeArguments.trimmed());
        return;
    }
    if (r.name == "EXISTS" && r.number >= 0) {
        m_selected.Exists = r.number;
        return;
    }
    // MOVE tells the new UIDs in an untagged OK.
    if (r.name == "OK" && r.code == "COPYUID") {
        m_untagged << r;
        return;
    }
    if (r.name == "OK" || r.name == "NO" || r.name == "BAD" || r.name == "RECENT" || r.name == "FLAGS")
        return;
    // What the command asked for (and unsolicited FETCH and EXPUNGE).
    m_untaggedBytes += m_reader.LastResponseSize();
    if (m_untaggedBytes > Settings.MaxResponseBytes * 2) {
        loseSession(EImapError::ProtocolError, QStringLiteral("The IMAP server ") + ServerName() +
                                                   QStringLiteral(" sent more than a command may take"));
        return;
    }
    // A message of the fetch under way can be taken as soon as it is whole.
    if (m_fetch.active && !m_fetch.complete && r.name == "FETCH") {
        AddFetched(r, m_fetch.wanted, m_fetch.byUid);
        return;
    }
    m_untagged << r;
}

void ImapClient::onDisconnected()
{
    if (m_socket && m_socket->bytesAvailable() > 0)
        onReadyRead();
    Q_EMIT LogDisconnected();
    if (m_lost)
        return;
    // Whether a command (or a fetch) was still waiting for the server's
    // answer, and whether part of that answer had come: the rest never will.
    const bool awaiting =
        (!m_tag.isEmpty() && !m_gotTagged) || (m_fetch.active && m_fetch.answered < m_fetch.tags.size());
    QString what = QStringLiteral(" closed the connection");
    if (m_reader.Pending() > 0 || (awaiting && m_replyStarted))
        what += QStringLiteral(" in the middle of its reply");
    else if (awaiting)
        what += QStringLiteral(" before it answered");
    loseSession(EImapError::Disconnected, QStringLiteral("The IMAP server ") + ServerName() + what);
}

void ImapClient::onSocketError()
{
    if (m_lost || !m_socket)
        return;
    const TlsTrust::SocketFailure failure =
        TlsTrust::DescribeSocketError(*m_socket, m_sslErrors, QStringLiteral("IMAP server ") + ServerName(),
                                      m_trustRefusal);
    const EImapError::Kind lost = m_greeted ? EImapError::Disconnected : EImapError::ConnectFailed;
    if (failure.What != TlsTrust::SocketFailure::None)
        loseSession(failure.What != TlsTrust::SocketFailure::Certificate ? lost
                    : m_trustDeclined                                   ? EImapError::CertificateDeclined
                                                                        : EImapError::CertificateFailed,
                    failure.Message);
}

void ImapClient::loseSession(EImapError::Kind kind, const QString &message)
{
    if (m_lost)
        return;
    m_lost = true;
    m_loggedIn = false;
    m_errorKind = kind;
    m_errorText = message;
    Q_EMIT LogStatus(message);
    if (m_socket)
        m_socket->abort();
    m_wait.Quit();
}

void ImapClient::throwIfLost()
{
    if (m_lost)
        throw EImapError(m_errorKind, m_errorText.isEmpty() ? QStringLiteral("Not connected to the IMAP server ") +
                                                                  ServerName()
                                                            : m_errorText);
}

// ---- waiting -----------------------------------------------------------------------------------

void ImapClient::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    if (!done() && !m_lost) {
        RunNestedWait(
            m_wait, timeoutMs, [&] { return done() || m_lost; },
            [this] {
                loseSession(EImapError::TimedOut,
                            QStringLiteral("Timed out waiting for a reply from the IMAP server ") + ServerName());
            },
            [this] {
                if (CancelRequested && CancelRequested())
                    loseSession(EImapError::Cancelled, QStringLiteral("Cancelled"));
            });
    }
    throwIfLost();
}

void ImapClient::beginCall()
{
    if (m_busy)
        throw EImapError(EImapError::Busy, QStringLiteral("The IMAP client is busy with another command for ") +
                                               ServerName());
    m_busy = true;
}

void ImapClient::send(const QByteArray &data)
{
    if (!m_socket)
        return;
    m_replyStarted = false;
    m_socket->write(data);
}

ImapResponse ImapClient::run(const QList<Piece> &pieces, const QString &logText)
{
    beginCall();
    const auto end = qScopeGuard([this] {
        m_busy = false;
        m_tag.clear();
    });
    throwIfLost();
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        throw EImapError(EImapError::NotConnected, QStringLiteral("Not connected to the IMAP server ") + ServerName());
    completeFetch();
    m_untagged.clear();
    m_untaggedBytes = 0;
    m_gotTagged = false;
    m_tag = "V" + QByteArray::number(++m_tagCounter);
    const bool nonSync = HasCapability(QStringLiteral("LITERAL+"));

    QString log = logText;
    QByteArray line = m_tag + ' ';
    for (const Piece &piece : pieces) {
        if (!piece.literal) {
            line += piece.text;
            if (logText.isEmpty())
                log += QString::fromUtf8(piece.text);
            continue;
        }
        if (logText.isEmpty())
            log += QStringLiteral("{%1}").arg(piece.text.size());
        line += '{' + QByteArray::number(piece.text.size()) + (nonSync ? "+" : "") + "}\r\n";
        send(line);
        line.clear();
        if (!nonSync) {
            m_gotContinuation = false;
            waitUntil([this] { return m_gotContinuation || m_gotTagged; }, Settings.ReplyTimeoutMs);
            if (m_gotTagged)
                break;   // refused before the literal
        }
        send(piece.text);
    }
    Q_EMIT LogSent(QString::fromUtf8(m_tag) + QLatin1Char(' ') + log);
    if (!m_gotTagged) {
        line += "\r\n";
        send(line);
        waitUntil([this] { return m_gotTagged; }, Settings.ReplyTimeoutMs);
    }
    const ImapResponse result = m_tagged;
    if (result.name == "OK")
        return result;
    throwRefusal(result);
}

QString ImapClient::userText(const QByteArray &Text)
{
    const QString full = QString::fromUtf8(Text);
    const QString text = ImapTextForUser(Text);
    if (text != full)
        Q_EMIT LogStatus(QStringLiteral("The IMAP server ") + ServerName() + QStringLiteral(" answered: ") + full);
    return text;
}

void ImapClient::throwRefusal(const ImapResponse &Tagged)
{
    const QString text = userText(Tagged.text);
    if (Tagged.name == "NO")
        throw EImapError(EImapError::ServerRefused,
                         QStringLiteral("The IMAP server ") + ServerName() + QStringLiteral(" refused: ") + text,
                         Tagged.code);
    throw EImapError(EImapError::BadCommand, QStringLiteral("The IMAP server ") + ServerName() +
                                                 QStringLiteral(" did not accept a command: ") + text,
                     Tagged.code);
}

void ImapClient::completeFetch()
{
    if (!m_fetch.active || m_fetch.complete)
        return;
    waitUntil([this] { return FetchAnswered(); }, Settings.ReplyTimeoutMs);
    m_untagged.clear();
    m_untaggedBytes = 0;
    m_fetch.complete = true;
}

void ImapClient::mailboxPiece(QList<Piece> &pieces, const QString &name, const QByteArray &before)
{
    bool literal = false;
    const QByteArray quoted = ImapQuote(EncodeMailboxName(name), literal);
    pieces << Piece{before, false} << Piece{quoted, literal};
}

// ---- commands ------------------------------------------------------------------------------

QList<ImapMailbox> ImapClient::List()
{
    const QByteArray command = HasCapability(QStringLiteral("SPECIAL-USE")) ? "LIST \"\" \"*\" RETURN (SPECIAL-USE)"
                                                                             : "LIST \"\" \"*\"";
    run(command);
    QList<ImapMailbox> result;
    for (const ImapResponse &r : std::as_const(m_untagged)) {
        if (r.name != "LIST" || r.values.size() < 3 || !r.values.at(0).isList())
            continue;
        ImapMailbox box;
        for (const ImapValue &flag : r.values.at(0).items)
            box.Flags << QString::fromUtf8(flag.text);
        const ImapValue &delimiter = r.values.at(1);
        if (delimiter.type != ImapValue::Nil && delimiter.text.size() == 1)
            box.Delimiter = QLatin1Char(delimiter.text.at(0));
        const ImapValue &name = r.values.at(2);
        if (!name.isString() || name.text.isEmpty())
            continue;
        box.WireName = name.text;
        box.Name = DecodeMailboxName(name.text);
        if (box.Name.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) == 0)
            box.Name = QStringLiteral("INBOX");
        result << box;
    }
    return result;
}

ImapSelected ImapClient::Select(const QString &Mailbox)
{
    m_selected = ImapSelected();
    QList<Piece> pieces;
    mailboxPiece(pieces, Mailbox, "SELECT ");
    const ImapResponse ok = run(pieces);
    m_selected.Mailbox = Mailbox;
    m_selected.ReadOnly = ok.code == "READ-ONLY";
    if (m_selected.UidValidity == 0) {
        // Without it no message of the mailbox can be named safely: the
        // session is not used any further.
        loseSession(EImapError::ProtocolError, QStringLiteral("The IMAP server ") + ServerName() +
                                                   QStringLiteral(" gave no UIDVALIDITY for ") + Mailbox);
        throwIfLost();
    }
    return m_selected;
}

void ImapClient::Create(const QString &Mailbox)
{
    QList<Piece> pieces;
    mailboxPiece(pieces, Mailbox, "CREATE ");
    run(pieces);
}

void ImapClient::Subscribe(const QString &Mailbox)
{
    QList<Piece> pieces;
    mailboxPiece(pieces, Mailbox, "SUBSCRIBE ");
    run(pieces);
}

bool ImapClient::PersonalNamespace(QString &Prefix, QChar &Delimiter)
{
    if (!HasCapability(QStringLiteral("NAMESPACE")))
        return false;
    run("NAMESPACE");
    // * NAMESPACE (("" "/")) NIL NIL: the personal ones come first.
    for (const ImapResponse &r : std::as_const(m_untagged)) {
        if (r.name != "NAMESPACE" || r.values.isEmpty() || !r.values.at(0).isList())
            continue;
        const QList<ImapValue> &personal = r.values.at(0).items;
        if (personal.isEmpty() || !personal.first().isList() || personal.first().items.size() < 2)
            return false;
        const ImapValue &prefix = personal.first().items.at(0);
        const ImapValue &delimiter = personal.first().items.at(1);
        if (!prefix.isString())
            return false;
        Prefix = DecodeMailboxName(prefix.text);
        Delimiter = delimiter.isString() && delimiter.text.size() == 1 ? QLatin1Char(delimiter.text.at(0)) : QChar();
        return true;
    }
    return false;
}

QList<quint32> ImapClient::UidSearch(const QByteArray &Criteria)
{
    run("UID SEARCH " + Criteria);
    QList<quint32> result;
    for (const ImapResponse &r : std::as_const(m_untagged)) {
        if (r.name != "SEARCH")
            continue;
        for (const ImapValue &v : r.values) {
            bool ok = false;
            const quint32 uid = ToUid(v.text, &ok);
            if (ok)
                result << uid;
        }
    }
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}


QList<ImapFetched> ImapClient::UidFetch(const QList<quint32> &Uids, const QByteArray &Items)
{
    QMap<quint32, ImapFetched> byUid;
    const QSet<quint32> wanted(Uids.cbegin(), Uids.cend());
    for (const QList<quint32> &batch : Batches(Uids)) {
        run("UID FETCH " + UidSet(batch) + ' ' + Items);
        CollectFetched(m_untagged, wanted, byUid);
        m_untagged.clear();
    }
    return InOrder(Uids, byUid);
}

void ImapClient::BeginUidFetch(const QList<quint32> &Uids, const QByteArray &Items)
{
    if (m_busy || m_fetch.active)
        throw EImapError(EImapError::Busy, QStringLiteral("The IMAP client is busy with another command for ") +
                                               ServerName());
    throwIfLost();
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        throw EImapError(EImapError::NotConnected, QStringLiteral("Not connected to the IMAP server ") + ServerName());
    m_untagged.clear();
    m_untaggedBytes = 0;
    m_fetch = PendingFetch();
    m_fetch.active = true;
    m_fetch.uids = Uids;
    m_fetch.wanted = QSet<quint32>(Uids.cbegin(), Uids.cend());
    QByteArray lines;
    for (const QList<quint32> &batch : Batches(Uids)) {
        const QByteArray tag = "V" + QByteArray::number(++m_tagCounter);
        const QByteArray command = "UID FETCH " + UidSet(batch) + ' ' + Items;
        Q_EMIT LogSent(QString::fromUtf8(tag + ' ' + command));
        lines += tag + ' ' + command + "\r\n";
        m_fetch.tags << tag;
    }
    send(lines);
}

QList<ImapFetched> ImapClient::EndUidFetch()
{
    beginCall();
    const auto end = qScopeGuard([this] {
        m_busy = false;
        m_fetch = PendingFetch();
    });
    if (!m_fetch.active)
        return {};
    completeFetch();
    if (m_fetch.refused)
        throwRefusal(m_fetch.refusal);
    return InOrder(m_fetch.uids, m_fetch.byUid);
}

bool ImapClient::NextUidFetched(quint32 Uid, ImapFetched &Fetched)
{
    beginCall();
    const auto end = qScopeGuard([this] { m_busy = false; });
    if (!m_fetch.active || !m_fetch.wanted.contains(Uid))
        return false;
    const auto arrived = [this, Uid] {
        const auto it = m_fetch.byUid.constFind(Uid);
        return it != m_fetch.byUid.cend() && it->HasMessage;
    };
    if (!arrived() && !m_fetch.complete) {
        try {
            waitUntil([&] { return arrived() || FetchAnswered(); }, Settings.ReplyTimeoutMs);
        } catch (const EImapError &) {
            // What came whole before the connection was lost is still given.
            if (!arrived())
                throw;
        }
    }
    if (arrived()) {
        Fetched = m_fetch.byUid.take(Uid);
        m_fetch.wanted.remove(Uid);
        return true;
    }
    if (m_fetch.refused)
        throwRefusal(m_fetch.refusal);
    return false;
}

void ImapClient::UidStoreFlags(const QList<quint32> &Uids, const QStringList &Flags, bool Add)
{
    for (const QList<quint32> &batch : Batches(Uids))
        run("UID STORE " + UidSet(batch) + (Add ? " +FLAGS.SILENT (" : " -FLAGS.SILENT (") +
            Flags.join(QLatin1Char(' ')).toLatin1() + ')');
}

quint32 ImapClient::Append(const QString &Mailbox, const QStringList &Flags, const QByteArray &Message)
{
    QList<Piece> pieces;
    mailboxPiece(pieces, Mailbox, "APPEND ");
    pieces << Piece{" (" + Flags.join(QLatin1Char(' ')).toLatin1() + ") ", false} << Piece{Message, true};
    const ImapResponse ok = run(pieces);
    if (ok.code == "APPENDUID") {
        const QList<QByteArray> parts = ok.codeArguments.trimmed().split(' ');
        if (parts.size() == 2)
            return ToUid(parts.at(1));
    }
    return 0;
}

QMap<quint32, quint32> ImapClient::UidMove(const QList<quint32> &Uids, const QString &Target)
{
    QMap<quint32, quint32> moved;
    const bool hasMove = HasCapability(QStringLiteral("MOVE"));
    const bool hasUidPlus = HasCapability(QStringLiteral("UIDPLUS"));
    for (const QList<quint32> &batch : Batches(Uids)) {
        const QByteArray set = UidSet(batch);
        QList<Piece> pieces;
        mailboxPiece(pieces, Target, "UID " + QByteArray(hasMove ? "MOVE " : "COPY ") + set + ' ');
        const ImapResponse ok = run(pieces);
        // COPYUID comes in the tagged OK, or (MOVE) in an untagged OK before it.
        QByteArray copyUid = ok.code == "COPYUID" ? ok.codeArguments : QByteArray();
        for (const ImapResponse &r : std::as_const(m_untagged))
            if (r.code == "COPYUID")
                copyUid = r.codeArguments;
        const QList<QByteArray> parts = copyUid.trimmed().split(' ');
        if (parts.size() == 3) {
            const QList<quint32> from = ParseUidSet(parts.at(1), kUidsPerCommand);
            const QList<quint32> to = ParseUidSet(parts.at(2), kUidsPerCommand);
            if (from.size() == to.size())
                for (int i = 0; i < from.size(); ++i)
                    moved.insert(from.at(i), to.at(i));
        }
        if (!hasMove) {
            UidStoreFlags(batch, {QStringLiteral("\\Deleted")}, true);
            if (hasUidPlus)
                UidExpunge(batch);
        }
    }
    return moved;
}

void ImapClient::UidExpunge(const QList<quint32> &Uids)
{
    for (const QList<quint32> &batch : Batches(Uids))
        run("UID EXPUNGE " + UidSet(batch));
}
