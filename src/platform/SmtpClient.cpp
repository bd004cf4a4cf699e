#include "platform/SmtpClient.h"

#include <QEventLoop>
#include <QHostInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <curl/curl.h>

#ifndef CURLOPT_MAIL_RCPT_ALLOWFAILS
// The option's first spelling (libcurl before 8.2).
#define CURLOPT_MAIL_RCPT_ALLOWFAILS CURLOPT_MAIL_RCPT_ALLLOWFAILS
#endif

namespace {

void GlobalInit()
{
    static bool done = false;
    if (!done) {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        done = true;
    }
}

CURL *Easy(void *p) { return static_cast<CURL *>(p); }
CURLM *Multi(void *p) { return static_cast<CURLM *>(p); }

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

QString StageOf(const QString &command)
{
    if (command.isEmpty())
        return QStringLiteral("connection");
    if (command == QLatin1String("EHLO") || command == QLatin1String("HELO"))
        return QStringLiteral("greeting");
    if (command == QLatin1String("STARTTLS"))
        return QStringLiteral("secure connection");
    if (command == QLatin1String("AUTH"))
        return QStringLiteral("login");
    if (command == QLatin1String("MAIL"))
        return QStringLiteral("sender");
    if (command == QLatin1String("RCPT"))
        return QStringLiteral("recipient");
    if (command == QLatin1String("DATA"))
        return QStringLiteral("message");
    if (command == QLatin1String("NOOP"))
        return QStringLiteral("connection check");
    return QStringLiteral("command ") + command;
}

} // namespace

struct SmtpClientCallbacks {
    static int Socket(CURL *, curl_socket_t fd, int what, void *userp, void *)
    {
        static_cast<SmtpClient *>(userp)->socketChange(int(fd), what);
        return 0;
    }
    static int Timer(CURLM *, long timeoutMs, void *userp)
    {
        static_cast<SmtpClient *>(userp)->timerChange(timeoutMs);
        return 0;
    }
    static size_t Read(char *buffer, size_t size, size_t count, void *userp)
    {
        return static_cast<SmtpClient *>(userp)->readUpload(buffer, size * count);
    }
    static size_t Write(char *, size_t size, size_t count, void *) { return size * count; }
    static int Debug(CURL *, curl_infotype type, char *data, size_t size, void *userp)
    {
        static_cast<SmtpClient *>(userp)->debugLine(int(type), QByteArray(data, int(size)));
        return 0;
    }
};

SmtpClient::SmtpClient(QObject *parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { timerExpired(); });
}

SmtpClient::~SmtpClient()
{
    // The owner's callback may already be gone.
    OnProtocolLine = nullptr;
    Disconnect();
    closeHandles();
}

QString SmtpClient::ServerName() const
{
    if (m_account.Port == 25 || m_account.Port <= 0)
        return m_account.Host;
    return m_account.Host + QLatin1Char(':') + QString::number(m_account.Port);
}

void SmtpClient::SetAccount(const Account &account)
{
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

void SmtpClient::ensureHandles()
{
    GlobalInit();
    if (!m_multi) {
        CURLM *multi = curl_multi_init();
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &SmtpClientCallbacks::Socket);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &SmtpClientCallbacks::Timer);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
        m_multi = multi;
    }
    if (!m_easy)
        m_easy = curl_easy_init();
}

void SmtpClient::closeHandles()
{
    if (m_easy) {
        curl_easy_cleanup(Easy(m_easy));
        m_easy = nullptr;
    }
    if (m_multi) {
        curl_multi_cleanup(Multi(m_multi));
        m_multi = nullptr;
    }
    for (int fd : m_watches.keys())
        removeWatch(fd);
    m_timer->stop();
    m_connected = false;
}

void SmtpClient::setCommonOptions()
{
    CURL *easy = Easy(m_easy);
    curl_easy_reset(easy);
    QUrl url;
    url.setScheme(m_account.Tls == Security::ImplicitTls ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(m_account.Host.trimmed());
    url.setPort(m_account.Port > 0 ? m_account.Port : 25);
    QString helo = m_account.HeloName.trimmed();
    if (helo.isEmpty())
        helo = QHostInfo::localHostName();
    if (helo.isEmpty())
        helo = QStringLiteral("localhost");
    url.setPath(QLatin1Char('/') + helo);
    const QByteArray urlText = url.toEncoded();
    const long timeout = qMax(1, m_account.TimeoutSeconds);

    curl_easy_setopt(easy, CURLOPT_URL, urlText.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
    curl_easy_setopt(easy, CURLOPT_USE_SSL,
                     m_account.Tls == Security::StartTls ? long(CURLUSESSL_ALL) : long(CURLUSESSL_NONE));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray caFile = m_account.CaCertificatesFile.toLocal8Bit();
    if (!caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());   // copied by libcurl
    if (m_account.UseAuth && !m_account.UserName.isEmpty()) {
        const QByteArray user = m_account.UserName.toUtf8();
        const QByteArray password = m_account.Password.toUtf8();
        curl_easy_setopt(easy, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, password.constData());
        const char *mechanism = "AUTH=*";
        switch (m_account.Mechanism) {
        case AuthMechanism::Plain: mechanism = "AUTH=PLAIN"; break;
        case AuthMechanism::Login: mechanism = "AUTH=LOGIN"; break;
        case AuthMechanism::CramMd5: mechanism = "AUTH=CRAM-MD5"; break;
        case AuthMechanism::Any: break;
        }
        curl_easy_setopt(easy, CURLOPT_LOGIN_OPTIONS, mechanism);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &SmtpClientCallbacks::Write);
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &SmtpClientCallbacks::Debug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
}

bool SmtpClient::perform(const QString &stage)
{
    Q_UNUSED(stage)
    if (m_loop) {
        m_lastError = QStringLiteral("The SMTP connection to ") + ServerName() + QStringLiteral(" is busy");
        return false;
    }
    m_done = false;
    m_result = CURLE_OK;
    m_errorBuffer[0] = '\0';
    m_lastCode = 0;
    m_lastReply.clear();
    m_lastCommand.clear();
    m_failCode = 0;
    m_failReply.clear();
    m_failCommand.clear();
    m_pendingRecipient.clear();
    m_inAuth = false;

    QEventLoop loop;
    m_loop = &loop;
    // A guard over libcurl's own limits: a transfer that shows no progress
    // for longer than the time-out is ended here.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    const int guardMs = (qMax(1, m_account.TimeoutSeconds) + 5) * 1000;
    connect(&watchdog, &QTimer::timeout, &loop, [this] {
        if (!m_done) {
            m_done = true;
            m_result = CURLE_OPERATION_TIMEDOUT;
            if (m_loop)
                m_loop->quit();
        }
    });
    m_lastActivity = &watchdog;
    watchdog.start(guardMs);

    curl_multi_add_handle(Multi(m_multi), Easy(m_easy));
    int running = 0;
    curl_multi_socket_action(Multi(m_multi), CURL_SOCKET_TIMEOUT, 0, &running);
    checkFinished();
    if (!m_done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_lastActivity = nullptr;
    m_loop = nullptr;
    curl_multi_remove_handle(Multi(m_multi), Easy(m_easy));
    return m_result == CURLE_OK;
}

void SmtpClient::checkFinished()
{
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(Multi(m_multi), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == Easy(m_easy)) {
            m_result = message->data.result;
            m_done = true;
        }
    }
    if (m_done && m_loop)
        m_loop->quit();
}

void SmtpClient::socketChange(int fd, int what)
{
    if (what == CURL_POLL_REMOVE) {
        removeWatch(fd);
        return;
    }
    Watch &watch = m_watches[fd];
    const bool wantRead = what & CURL_POLL_IN;
    const bool wantWrite = what & CURL_POLL_OUT;
    if (wantRead && !watch.read) {
        watch.read = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(watch.read, &QSocketNotifier::activated, this, [this, fd] { socketActivity(fd, CURL_CSELECT_IN); });
    }
    if (wantWrite && !watch.write) {
        watch.write = new QSocketNotifier(qintptr(fd), QSocketNotifier::Write, this);
        connect(watch.write, &QSocketNotifier::activated, this,
                [this, fd] { socketActivity(fd, CURL_CSELECT_OUT); });
    }
    if (watch.read)
        watch.read->setEnabled(wantRead);
    if (watch.write)
        watch.write->setEnabled(wantWrite);
}

void SmtpClient::removeWatch(int fd)
{
    const Watch watch = m_watches.take(fd);
    for (QSocketNotifier *n : {watch.read, watch.write}) {
        if (!n)
            continue;
        n->setEnabled(false);
        n->disconnect(this);
        n->deleteLater();
    }
}

void SmtpClient::socketActivity(int fd, int flags)
{
    if (!m_multi)
        return;
    if (m_lastActivity)
        m_lastActivity->start();
    int running = 0;
    curl_multi_socket_action(Multi(m_multi), curl_socket_t(fd), flags, &running);
    checkFinished();
}

void SmtpClient::timerChange(long timeoutMs)
{
    if (timeoutMs < 0)
        m_timer->stop();
    else
        m_timer->start(int(qMin<long>(timeoutMs, 24L * 3600 * 1000)));
}

void SmtpClient::timerExpired()
{
    if (!m_multi)
        return;
    int running = 0;
    curl_multi_socket_action(Multi(m_multi), CURL_SOCKET_TIMEOUT, 0, &running);
    checkFinished();
}

size_t SmtpClient::readUpload(char *buffer, size_t length)
{
    // A refused recipient stops the message before its end: the server
    // delivers nothing, so no recipient gets it while another is missing.
    if (!m_refused.isEmpty()) {
        m_abortUpload = true;
        return CURL_READFUNC_ABORT;
    }
    const qint64 left = m_upload.size() - m_uploadPos;
    const size_t n = size_t(qMin<qint64>(left, qint64(length)));
    if (n > 0) {
        memcpy(buffer, m_upload.constData() + m_uploadPos, n);
        m_uploadPos += qint64(n);
    }
    return n;
}

void SmtpClient::debugLine(int type, const QByteArray &data)
{
    switch (type) {
    case CURLINFO_TEXT:
        if (OnProtocolLine)
            OnProtocolLine(QStringLiteral("Status"), QString::fromUtf8(data).trimmed());
        break;
    case CURLINFO_HEADER_OUT: {
        const QString text = QString::fromUtf8(data).trimmed();
        const QString command = text.section(QLatin1Char(' '), 0, 0).toUpper();
        QString shown = text;
        if (m_inAuth) {
            shown = QStringLiteral("****");
        } else if (command == QLatin1String("AUTH")) {
            m_inAuth = true;
            shown = QStringLiteral("AUTH ") + text.section(QLatin1Char(' '), 1, 1) +
                    (text.section(QLatin1Char(' '), 2).isEmpty() ? QString() : QStringLiteral(" ****"));
        }
        if (!m_inAuth || command == QLatin1String("AUTH"))
            m_lastCommand = command;
        if (command == QLatin1String("RCPT"))
            m_pendingRecipient = EnvelopeAddress(text.section(QLatin1Char(':'), 1));
        if (OnProtocolLine)
            OnProtocolLine(QStringLiteral("Sent"), shown);
        break;
    }
    case CURLINFO_HEADER_IN: {
        const QStringList lines = QString::fromUtf8(data).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (QString line : lines) {
            line = line.trimmed();
            if (!line.isEmpty())
                receivedLine(line);
        }
        break;
    }
    default:
        break;
    }
}

void SmtpClient::receivedLine(const QString &line)
{
    if (OnProtocolLine)
        OnProtocolLine(QStringLiteral("Received"), line);
    if (line.size() < 3)
        return;
    bool ok = false;
    const int code = line.left(3).toInt(&ok);
    if (!ok)
        return;
    const bool final = line.size() == 3 || line.at(3) == QLatin1Char(' ');
    if (!final)
        return;
    m_lastCode = code;
    m_lastReply = line;
    // The first refusal of a call is the one that counts: libcurl may still
    // say QUIT afterwards.
    if (code >= 400 && m_failCode == 0) {
        m_failCode = code;
        m_failReply = line;
        m_failCommand = m_lastCommand;
    }
    if (!m_pendingRecipient.isEmpty()) {
        if (code >= 400)
            m_refused << m_pendingRecipient + QStringLiteral(" (") + line + QLatin1Char(')');
        m_pendingRecipient.clear();
    }
    if (m_inAuth && code != 334)
        m_inAuth = false;
}

QString SmtpClient::describeFailure(int code, const QString &curlText) const
{
    const QString server = ServerName();
    if (!m_refused.isEmpty()) {
        return QStringLiteral("The SMTP server ") + server +
               (m_refused.size() == 1 ? QStringLiteral(" refused the recipient ")
                                      : QStringLiteral(" refused the recipients ")) +
               m_refused.join(QStringLiteral(", ")) + QStringLiteral("; the message was not sent");
    }
    const QString detail = curlText.isEmpty() ? QString() : QStringLiteral(" (") + curlText + QLatin1Char(')');
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return QStringLiteral("The SMTP server ") + server + QStringLiteral(" could not be found") + detail;
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Could not connect to the SMTP server ") + server + detail;
    case CURLE_OPERATION_TIMEDOUT:
    {
        const int seconds = qMax(1, m_account.TimeoutSeconds);
        return QStringLiteral("The SMTP server ") + server + QStringLiteral(" did not answer within ") +
               QString::number(seconds) + (seconds == 1 ? QStringLiteral(" second") : QStringLiteral(" seconds"));
    }
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return QStringLiteral("The certificate of the SMTP server ") + server +
               QStringLiteral(" could not be verified") + detail;
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("No secure (TLS) connection could be made to the SMTP server ") + server + detail;
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("The SMTP server ") + server +
               QStringLiteral(" does not offer a secure connection (STARTTLS)");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("The SMTP server ") + server + QStringLiteral(" refused the login of ") +
               m_account.UserName + (m_failReply.isEmpty() ? QString() : QStringLiteral(": ") + m_failReply);
    default:
        break;
    }
    if (m_failCode >= 400)
        return QStringLiteral("The SMTP server ") + server + QStringLiteral(" refused the ") + StageOf(m_failCommand) +
               QStringLiteral(": ") + m_failReply;
    if (code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR || code == CURLE_GOT_NOTHING ||
        code == CURLE_WEIRD_SERVER_REPLY || code == CURLE_PARTIAL_FILE || code == CURLE_UPLOAD_FAILED)
        return QStringLiteral("The connection to the SMTP server ") + server + QStringLiteral(" was lost") + detail;
    return QStringLiteral("Sending through the SMTP server ") + server + QStringLiteral(" failed") + detail;
}

bool SmtpClient::Connect()
{
    m_lastError.clear();
    m_refused.clear();
    if (m_account.Host.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("No SMTP server has been specified");
        return false;
    }
    ensureHandles();
    setCommonOptions();
    curl_easy_setopt(Easy(m_easy), CURLOPT_CUSTOMREQUEST, "NOOP");
    const bool ok = perform(QStringLiteral("connect"));
    m_connected = ok;
    if (!ok)
        m_lastError = describeFailure(m_result, QString::fromUtf8(m_errorBuffer));
    return ok;
}

bool SmtpClient::Send(const QString &from, const QStringList &recipients, const QByteArray &message)
{
    m_lastError.clear();
    m_refused.clear();
    if (m_account.Host.trimmed().isEmpty()) {
        m_lastError = QStringLiteral("No SMTP server has been specified");
        return false;
    }
    const QString sender = EnvelopeAddress(from);
    if (!from.trimmed().isEmpty() && sender.isEmpty()) {
        m_lastError = QStringLiteral("The sender address is not valid: ") + from.simplified();
        return false;
    }
    QStringList envelope;
    for (const QString &r : recipients) {
        const QString address = EnvelopeAddress(r);
        if (address.isEmpty() || !address.contains(QLatin1Char('@'))) {
            m_lastError = QStringLiteral("The recipient address is not valid: ") + r.simplified();
            return false;
        }
        envelope << address;
    }
    if (envelope.isEmpty()) {
        m_lastError = QStringLiteral("The message has no recipients");
        return false;
    }

    ensureHandles();
    setCommonOptions();
    CURL *easy = Easy(m_easy);
    const QByteArray mailFrom = (QLatin1Char('<') + sender + QLatin1Char('>')).toUtf8();
    curl_easy_setopt(easy, CURLOPT_MAIL_FROM, mailFrom.constData());
    curl_slist *list = nullptr;
    for (const QString &address : envelope)
        list = curl_slist_append(list, (QLatin1Char('<') + address + QLatin1Char('>')).toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, list);
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT_ALLOWFAILS, 1L);
    curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &SmtpClientCallbacks::Read);
    curl_easy_setopt(easy, CURLOPT_READDATA, this);
    curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    m_upload = message;
    m_uploadPos = 0;
    m_abortUpload = false;

    bool ok = perform(QStringLiteral("send"));
    curl_easy_setopt(easy, CURLOPT_MAIL_RCPT, nullptr);
    curl_slist_free_all(list);
    m_upload.clear();
    if (ok && !m_refused.isEmpty())
        ok = false;   // cannot happen after an aborted upload, but a refusal is never a success
    m_connected = ok;
    if (!ok)
        m_lastError = describeFailure(m_result, QString::fromUtf8(m_errorBuffer));
    return ok;
}

void SmtpClient::Disconnect()
{
    if (!m_multi)
        return;
    if (m_connected && !m_loop && m_easy) {
        // QUIT through the event loop, so that a silent server cannot hold
        // the program; the handles are then closed on a finished connection.
        setCommonOptions();
        curl_easy_setopt(Easy(m_easy), CURLOPT_CUSTOMREQUEST, "QUIT");
        perform(QStringLiteral("quit"));
    }
    if (!m_loop)
        closeHandles();
    m_connected = false;
}
