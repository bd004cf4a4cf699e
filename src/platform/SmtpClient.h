#pragma once
// An SMTP client over libcurl: plain, STARTTLS or implicit TLS (certificates
// verified against the system's store or a given bundle), AUTH PLAIN, LOGIN
// or CRAM-MD5. Each call looks synchronous to its caller but never blocks the
// event loop: the transfer runs in libcurl's multi interface, driven by
// socket notifiers and a timer, while a local event loop (user input held
// back) waits for it with a bounded time. Between calls the connection stays
// open, so a run of messages uses one connection until Disconnect.

#include <QObject>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

class QSocketNotifier;
class QTimer;
class QEventLoop;

class SmtpClient : public QObject {
    Q_OBJECT
public:
    enum class Security { None, StartTls, ImplicitTls };
    enum class AuthMechanism { Any, Plain, Login, CramMd5 };

    struct Account {
        QString Host;
        int Port = 25;
        Security Tls = Security::None;
        bool UseAuth = false;
        QString UserName;
        QString Password;
        AuthMechanism Mechanism = AuthMechanism::Any;
        // Certificates to trust instead of the system's store (a PEM file).
        QString CaCertificatesFile;
        // Seconds for the connection, each server answer and one message.
        int TimeoutSeconds = 60;
        // The name announced in EHLO; empty: this computer's name.
        QString HeloName;
    };

    explicit SmtpClient(QObject *parent = nullptr);
    ~SmtpClient() override;

    // A changed account closes the kept connection.
    void SetAccount(const Account &account);
    const Account &GetAccount() const { return m_account; }

    // Opens the connection (greeting, TLS, login) and checks it with NOOP;
    // an open connection is only checked (and opened again when it is gone).
    bool Connect();
    // Sends one message to the envelope recipients. A recipient that the
    // server refuses stops the message for everyone (nothing is delivered),
    // and every refused recipient is named in LastError.
    bool Send(const QString &from, const QStringList &recipients, const QByteArray &message);
    // Says QUIT and closes the connection; nothing when none is open.
    void Disconnect();
    // A connection was left open by the last successful call.
    bool Connected() const { return m_connected; }

    // The failure of the last call, naming the server; empty after success.
    QString LastError() const { return m_lastError; }
    // The last reply code of the server (0 when none came).
    int LastReplyCode() const { return m_lastCode; }
    QString LastReply() const { return m_lastReply; }
    // "address (reply)" for each recipient the server refused in the last Send.
    QStringList RefusedRecipients() const { return m_refused; }

    // The dialogue, one line at a time: direction "Sent", "Received" or
    // "Status", the text (credentials masked). Only called when set.
    std::function<void(const QString &direction, const QString &text)> OnProtocolLine;

    // The server as named in messages: "host" or "host:port" for a port
    // other than 25.
    QString ServerName() const;

private:
    struct Watch {
        QSocketNotifier *read = nullptr;
        QSocketNotifier *write = nullptr;
    };

    void ensureHandles();
    void closeHandles();
    bool perform(const QString &stage);
    void setCommonOptions();
    void socketActivity(int fd, int flags);
    void timerExpired();
    void checkFinished();
    void removeWatch(int fd);
    QString describeFailure(int code, const QString &curlText) const;

    friend struct SmtpClientCallbacks;
    void socketChange(int fd, int what);
    void timerChange(long timeoutMs);
    size_t readUpload(char *buffer, size_t length);
    void debugLine(int type, const QByteArray &data);
    void receivedLine(const QString &line);

    Account m_account;
    void *m_multi = nullptr;
    void *m_easy = nullptr;
    QHash<int, Watch> m_watches;
    QTimer *m_timer = nullptr;
    QTimer *m_lastActivity = nullptr;   // the running call's progress guard
    QEventLoop *m_loop = nullptr;
    bool m_done = false;
    int m_result = 0;
    char m_errorBuffer[256] = {};

    QByteArray m_upload;
    qint64 m_uploadPos = 0;
    bool m_abortUpload = false;

    bool m_connected = false;
    QString m_lastError;
    int m_lastCode = 0;
    QString m_lastReply;
    QString m_lastCommand;
    int m_failCode = 0;   // the first refusal of the running call
    QString m_failReply;
    QString m_failCommand;
    QString m_pendingRecipient;
    QStringList m_refused;
    bool m_inAuth = false;
};
