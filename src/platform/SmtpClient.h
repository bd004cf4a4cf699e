#pragma once
// An SMTP client for the user's own server: plain, STARTTLS or implicit TLS
// (certificates verified against the system's store or a given bundle), AUTH
// PLAIN, LOGIN or CRAM-MD5. It drives the protocol core (SmtpProtocol) and
// makes each call look synchronous to its caller without blocking the event
// loop: the call waits in a local event loop (user input goes on, so a Cancel
// button works), bounded by the account's time-out and ended at once by Cancel. A call made
// while another one waits (from a timer, say) fails at once as busy; calls
// never nest. Between calls the connection stays open, so a run of messages
// uses one connection (with RSET between messages) until Disconnect.

#include "platform/SmtpProtocol.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QEventLoop;
class QTimer;

class SmtpClient : public QObject {
    Q_OBJECT
public:
    enum class Security { None, StartTls, ImplicitTls };
    enum class AuthMechanism { Any, Plain, Login, CramMd5 };
    // What a failed call failed on.
    enum class Failure {
        None,
        Temporary,   // the server refused for now (4xx), or the connection or session failed
        Permanent,   // the server refused this message for good (5xx), or it cannot be sent as it is
        Silent,      // the server did not answer within the time-out
        Cancelled,   // the caller cancelled the call (Cancel, CancelRequested)
    };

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
        // The longest wait, in seconds without progress, for the connection,
        // each server answer and the sending of a message.
        int TimeoutSeconds = 60;
        // The name announced in EHLO; empty: this computer's name.
        QString HeloName;
    };

    explicit SmtpClient(QObject *parent = nullptr);
    ~SmtpClient() override;

    // A changed account closes the kept connection. Ignored while a call waits.
    void SetAccount(const Account &account);
    const Account &GetAccount() const { return m_account; }

    // Opens the connection (greeting with EHLO, or HELO where EHLO is
    // refused; TLS; login); an open connection is only checked with NOOP
    // (and opened again when it is gone).
    bool Connect();
    // Sends one message to the envelope recipients, opening the connection
    // when none is open. A recipient that the server refuses stops the
    // message for everyone (nothing is delivered), and every refused
    // recipient is named in LastError. Line breaks of the message go out as
    // CR LF and lines beginning with a dot are doubled; a message with a line
    // longer than 998 characters is refused before anything is sent.
    bool Send(const QString &from, const QStringList &recipients, const QByteArray &message);
    // Says QUIT and closes the connection; nothing when none is open. While a
    // call waits, it cancels that call instead.
    void Disconnect();
    // A connection is open and ready for the next message.
    bool Connected() const;

    // Ends the waiting call at once: it fails as cancelled and the connection
    // is closed (a message under way is not delivered unless the server had
    // already confirmed it). Nothing when no call waits.
    void Cancel();
    // Polled while a call waits; when it turns true the call is cancelled.
    std::function<bool()> CancelRequested;
    // A call is waiting.
    bool Busy() const { return m_busy; }

    // The failure of the last call, naming the server; empty after success.
    // A server's reply in it is printable and cut to a sensible length.
    QString LastError() const { return m_lastError; }
    Failure LastFailure() const { return m_failure; }
    // The last reply code of the server (0 when none came).
    int LastReplyCode() const { return m_lastCode; }
    QString LastReply() const { return m_lastReply; }
    // "address (reply)" for each recipient the server refused in the last Send.
    QStringList RefusedRecipients() const { return m_refused; }

    // The dialogue, one line at a time: direction "Sent", "Received" or
    // "Status", the text (credentials masked). Only called when set.
    std::function<void(const QString &direction, const QString &text)> OnProtocolLine;

    // Called at most once a Send, from the wait for the server's verdict on
    // the message once the message has been handed to the connection, so
    // that the caller's own work overlaps the server's. It must not call this
    // client (a call fails as busy) and must not raise. Not called when the
    // verdict comes first.
    std::function<void()> WhileAwaitingVerdict;

    // The server as named in messages: "host" or "host:port" for a port
    // other than 25.
    QString ServerName() const;

private:
    // Starts a public call: false, with the busy error, while another one
    // waits; endCall ends it.
    bool beginCall();
    void endCall();
    // Starts one request of the protocol core and waits for its end.
    // VerdictWork: the request is the message's; WhileAwaitingVerdict may be called.
    bool run(const std::function<bool()> &start, bool verdictWork = false);
    bool openSession(QString &error);
    bool greet(QString &error);
    bool readyForMessage(QString &error);
    void closeSession();
    void onFinished(SmtpProtocol::Outcome outcome);
    QString failureText(const QString &stage) const;
    Failure sessionFailure() const;
    QString busyText() const;

    Account m_account;
    SmtpProtocol *m_protocol = nullptr;
    QEventLoop *m_loop = nullptr;
    bool m_busy = false;
    bool m_finished = false;
    bool m_cancelled = false;
    SmtpProtocol::Outcome m_outcome = SmtpProtocol::Outcome::Success;
    bool m_sessionReady = false;      // greeted, secured and logged in
    bool m_transactionUsed = false;   // a transaction was begun and not completed: RSET before the next
    // Set while a Send's message request waits: started once the message
    // is written, it calls WhileAwaitingVerdict from the wait.
    QTimer *m_verdictWork = nullptr;

    QString m_lastError;
    Failure m_failure = Failure::None;
    int m_lastCode = 0;
    QString m_lastReply;
    QStringList m_refused;
};
