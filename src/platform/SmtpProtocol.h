#pragma once
// The SMTP dialogue over one connection, as an asynchronous state machine.
//
// Each request (connect and greeting, EHLO, HELO, STARTTLS, AUTH, MAIL,
// RCPT, DATA, RSET, NOOP, QUIT) is started by a call that returns at once;
// its end is the signal Finished, emitted exactly once per request, in order,
// and always from the event loop, never from inside the call that started it.
// A request that ends on the server's reply (or another socket event) is
// finished at the end of that event's handler, so that the next command can
// go out in the same turn of the event loop (a handler of Finished may start
// the next request or Cancel, but frees this object only with deleteLater);
// one that ends inside the call that started it is finished from a posted
// call. Commands are written to
// the socket at once (no wait for a turn of the event loop), and the
// connection sends small segments without delay (TCP_NODELAY): every command
// waits for its reply, so there is nothing to gather. Nothing here waits:
// whoever drives it runs the event loop (a client that must look synchronous
// waits in a local loop; a delivery engine drives many at once).
//
// Every request is bounded: its reply must be complete within TimeoutMs of
// the command (of the last step of our own: a command line, the message
// written, a handshake step; never of the server's bytes, so a server that
// keeps talking cannot hold a request), or the request ends with TimedOut and
// the connection is closed. A reply is bounded in size as well (see
// SmtpReplyReader). Replies are matched to commands in order: a reply that
// comes before its command was sent (glued to the one before, or with no
// command waiting) leaves the dialogue out of step, so the request ends with
// BadReply and the connection is closed. Cancel ends the running request at
// once with Cancelled and closes the connection.
//
// TLS (implicit or after STARTTLS) is TLS 1.2 or later, and the server's
// certificate must verify against the trusted certificates (the system's
// store unless others are given) and match the host name; otherwise the
// request ends with CertificateFailed and nothing more is sent.

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>

class QSslSocket;
class QTimer;

// A server's reply as it was read: its code and its lines as they came
// (without line breaks).
struct SmtpReply {
    int Code = 0;
    QList<QByteArray> Lines;
};

// The reply side of an SMTP connection, without the connection: the bytes
// a server sends are fed in as they come, and come out as lines (ended by LF,
// a CR before it dropped) and as whole replies. A reply line is three
// digits, then nothing, a blank (the reply's last line) or "-" (more lines
// follow), then text. Nothing read is ever outside what was fed; an
// unfinished line longer than kMaxLine is an overflow, and a reply of more
// than kMaxReplyLines lines or kMaxReplyBytes bytes is unreadable.
class SmtpReplyReader {
public:
    static constexpr int kMaxLine = 64 * 1024;
    static constexpr int kMaxReplyLines = 500;
    static constexpr int kMaxReplyBytes = 64 * 1024;
    // The longest reply text that error messages quote.
    static constexpr int kMaxShownReply = 300;

    enum class Result { Incomplete, Complete, Bad };

    void Feed(const QByteArray &bytes);
    // Takes the next whole reply. Complete: Reply holds it. Bad: the bytes
    // are no reply (a line that is no reply line, or too much of one); Error
    // says what, Reply.Lines holds what was read of it, and nothing more
    // should be read. Incomplete: nothing yet (the lines read so far wait).
    Result NextReply(SmtpReply &Reply, QString &Error);
    // Takes the next complete line; false when none is complete.
    bool NextLine(QByteArray &line);
    // True when bytes of an unfinished line are waiting.
    bool HasPending() const { return m_pos < m_buffer.size(); }
    // The unfinished line is longer than kMaxLine.
    bool Overflow() const { return m_buffer.size() - m_pos > kMaxLine; }
    void Clear();

    // A server's text fit to be shown: valid UTF-8 as it is, control
    // characters and bytes that are no UTF-8 as \xNN, and with MaxChars > 0
    // cut to that many characters (then ended by "...").
    static QString Printable(const QByteArray &raw, int MaxChars = kMaxShownReply);

    // Reads one reply line: its code, and whether more lines follow. False
    // when the line is no reply line.
    static bool ParseLine(const QByteArray &line, int &code, bool &more);
    // The extensions of an EHLO reply (every line after the first): each
    // keyword upper case with its parameters, and the AUTH mechanisms in
    // the order offered, once each ("AUTH=" counts as "AUTH ").
    static void ReadExtensions(const QStringList &replyLines, QMap<QString, QString> &extensions,
                               QStringList &authMechanisms);

private:
    QByteArray m_buffer;
    int m_pos = 0;   // where the next line begins
    QList<QByteArray> m_replyLines;   // of the reply being read
    int m_replyBytes = 0;
};

class SmtpProtocol : public QObject {
    Q_OBJECT
public:
    enum class Request { None, Connect, Ehlo, Helo, StartTls, Auth, MailFrom, RcptTo, Data, Rset, Noop, Quit };
    enum class Outcome {
        Success,
        Refused,            // the server answered with a failing code; the session goes on
        HostNotFound,
        ConnectFailed,      // no connection could be made
        CertificateFailed,  // the server's certificate did not verify
        TlsFailed,          // the TLS handshake failed otherwise
        ConnectionLost,     // the connection closed or failed under way
        TimedOut,
        Cancelled,
        BadReply,           // the server sent something that is not an SMTP reply
        BadChallenge,       // AUTH: a login challenge that cannot be answered; the connection is closed
        InvalidMessage,     // DATA: a line of the message is too long; nothing was sent
    };
    enum class Mechanism { Plain, Login, CramMd5 };

    // The longest line a message may have, without its line break.
    static constexpr int kMaxLineLength = 998;

    explicit SmtpProtocol(QObject *parent = nullptr);
    ~SmtpProtocol() override;

    // The bound of every wait, in milliseconds from the command.
    void SetTimeoutMs(int ms);
    int TimeoutMs() const { return m_timeoutMs; }
    // The certificates trusted for TLS; an empty list means the system's store.
    void SetCaCertificates(const QList<QSslCertificate> &certificates);

    // Each starts a request and returns true; false (and nothing happens) while
    // another request runs.
    bool ConnectToHost(const QString &host, quint16 port, bool implicitTls);
    bool Ehlo(const QString &name);
    bool Helo(const QString &name);
    bool StartTls();
    bool Authenticate(Mechanism mechanism, const QString &userName, const QString &password);
    bool MailFrom(const QString &address);
    bool RcptTo(const QString &address);
    // DATA, then the message (line breaks made CR LF, dot-stuffed, ended
    // with a line break), then the final dot. A line longer than
    // kMaxLineLength ends the request with InvalidMessage before DATA is sent.
    bool Data(const QByteArray &message);
    bool Rset();
    bool Noop();
    // QUIT; the request succeeds when the server answers or closes.
    bool Quit();

    // Closes the connection at once; a running request ends with Cancelled.
    void Cancel();

    Request Running() const { return m_request; }
    bool IsConnected() const;
    bool IsEncrypted() const;
    // EHLO was accepted on this connection (since the last STARTTLS).
    bool Esmtp() const { return m_esmtp; }
    // A keyword of the EHLO reply ("STARTTLS", "8BITMIME", ...), any case.
    bool HasExtension(const QString &keyword) const;
    // The mechanisms the server announced with AUTH, upper case.
    QStringList AuthMechanisms() const { return m_authMechanisms; }
    // The strongest of the offered mechanisms this client knows; false when none.
    static bool ChooseMechanism(const QStringList &offered, Mechanism &chosen);
    static QString MechanismName(Mechanism mechanism);

    // The message as it goes on the wire after DATA, final dot included.
    // False when a line is longer than kMaxLineLength; longLine is then its
    // number (from 1).
    static bool ToWireData(const QByteArray &message, QByteArray &wire, int &longLine);

    // The last request's outcome, reply code (0 when no reply came), the
    // reply's last line, and for failures without a reply the socket's or the
    // TLS layer's own text. Reply and Detail show a server's text printable
    // and cut to a sensible length.
    Outcome LastOutcome() const { return m_outcome; }
    int ReplyCode() const { return m_replyCode; }
    QString Reply() const { return m_reply; }
    QString Detail() const { return m_detail; }
    // The socket's own error during the last request; false when there was none.
    bool SocketError(QAbstractSocket::SocketError &error) const
    {
        error = m_socketError;
        return m_socketFailed;
    }
    // Why the server's certificate was refused beyond its errors (another
    // certificate than the trusted one, the user's refusal); empty otherwise.
    QString TrustRefusal() const { return m_trustRefusal; }

Q_SIGNALS:
    void Finished(SmtpProtocol::Request request, SmtpProtocol::Outcome outcome);
    // The dialogue line by line: direction "Sent" (credentials masked),
    // "Received" or "Status".
    void ProtocolLine(const QString &direction, const QString &text);
    // The message of a Data request has been handed to the connection; its
    // verdict is awaited.
    void MessageWritten();

private:
    // Marks the code of this object on the stack: a socket event's handler
    // (event) or a request call. A request that ends while a socket event's
    // handler is the outermost frame is finished when that frame returns.
    class Frame {
    public:
        Frame(SmtpProtocol &protocol, bool event);
        ~Frame() noexcept(false);
        Frame(const Frame &) = delete;
        Frame &operator=(const Frame &) = delete;

    private:
        SmtpProtocol &m_protocol;
    };

    bool begin(Request request);
    void writeNow(const QByteArray &bytes);
    // Finished from a posted call, behind any posted before.
    void postFinished(Request request, Outcome outcome);
    void sendLine(const QByteArray &line, const QString &shown);
    void finish(Outcome outcome, const QString &detail = QString());
    void closeSocket();
    void prepareTls();
    void onReadyRead();
    void processBuffer();
    void onReply();
    void onConnected();
    void onEncrypted();
    void onDisconnected();
    void onSocketError();
    void onTimeout();
    void progress();
    void failEarlyReply(const QString &what);
    QString notConnectedText() const;

    QSslSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    int m_timeoutMs = 60000;
    QList<QSslCertificate> m_caCertificates;
    QString m_host;
    quint16 m_port = 25;

    Request m_request = Request::None;
    int m_step = 0;
    Outcome m_outcome = Outcome::Success;
    int m_replyCode = 0;
    QString m_reply;
    QByteArray m_rawReply;   // the reply's last line as it came
    QString m_detail;
    QString m_lostReason;    // why the connection was closed between requests
    bool m_socketFailed = false;
    QAbstractSocket::SocketError m_socketError = QAbstractSocket::UnknownSocketError;
    QStringList m_replyLines;
    SmtpReplyReader m_reader;
    QList<QSslError> m_sslErrors;
    QString m_trustRefusal;   // why the certificate was refused beyond the errors

    bool m_esmtp = false;
    QMap<QString, QString> m_extensions;
    QStringList m_authMechanisms;

    // The running request's pending parts.
    Mechanism m_mechanism = Mechanism::Plain;
    QString m_userName;
    QString m_password;
    QByteArray m_wire;

    // The frames of this object on the stack, and whether the outermost is a
    // socket event's handler.
    int m_depth = 0;
    bool m_outerEvent = false;
    // A request ended in the current socket event; Finished follows when its
    // handler returns.
    bool m_finishPending = false;
    Request m_pendingRequest = Request::None;
    Outcome m_pendingOutcome = Outcome::Success;
    // Posted ends not yet delivered: a later end waits behind them.
    int m_postedFinishes = 0;
};
