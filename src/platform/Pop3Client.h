#pragma once
// A POP3 client over QSslSocket.
//
// The socket is driven by its signals; each operation below sends one
// command and then runs a local event loop until the reply is complete, the
// connection fails, the reply times out or the operation is cancelled, so
// the user interface keeps painting and its Cancel button keeps working.
// Every wait is bounded: connecting by ConnectTimeoutMs, each reply by
// ReplyTimeoutMs of silence.
//
// With a server that offers PIPELINING (RFC 2449; see Capabilities), RETR
// and DELE may go out before the replies to the commands before them have
// come: RetrieveAhead sends a RETR whose message a later Retrieve reads, and
// Delete does not wait for its reply. The replies are read in the order the
// commands were sent, each when an operation needs it or one after it;
// between operations nothing is read, so what the server sends ahead waits in
// the socket's bounded buffer (and then in the server's). Without PIPELINING
// every command waits for its reply before the next one goes out.
//
// Deletions (DELE) are carried out by the server only when the session ends
// with QUIT. A session that ends any other way (a dropped connection, a
// time-out, Abort) deletes nothing.
//
// A reply takes memory in proportion to what it may hold: a message is read
// up to the size its caller allows and no further (the connection is dropped
// then, as the rest of such a reply can only be read to its end), and a
// single line is never searched twice for its end.
//
// With UseTls the connection is TLS from the start (TLS 1.2 or later) and
// the server's certificate must verify against the system's store (plus any
// additional certificates given) and match the host name; otherwise nothing
// is sent and the operation fails with an error that names the server.

#include "platform/Errors.h"
#include "platform/MailProtocolClient.h"
#include "platform/NestedWait.h"
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <functional>

class QSslSocket;

// A failed POP3 operation. Kind tells whether the session may go on.
class EPop3Error : public EVandorError {
public:
    enum Kind {
        ServerRefused,   // the server answered -ERR; the session goes on
        ConnectFailed,   // no connection could be made
        CertificateFailed,
        CertificateDeclined,   // the user did not trust the server's certificate
        Disconnected,    // the server closed the connection
        TimedOut,
        Cancelled,       // the operation was cancelled; see Pop3Client::Retrieve
        NotConnected,
        TooLarge,        // a message went on past the size allowed; the connection was dropped
    };
    EPop3Error(Kind kind, const QString &message) : EVandorError(message), m_kind(kind) {}
    Kind kind() const { return m_kind; }
    // The session can no longer be used.
    bool SessionLost() const { return m_kind != ServerRefused && m_kind != Cancelled; }

private:
    Kind m_kind;
};

struct Pop3ConnectionSettings {
    QString Host;
    quint16 Port = 110;
    QString UserName;
    QString Password;
    bool UseTls = false;
    // Trusted besides the system's certificate store.
    QList<QSslCertificate> AdditionalCaCertificates;
    int ConnectTimeoutMs = 30000;
    int ReplyTimeoutMs = 60000;
};

class Pop3Client : public MailProtocolClient, public MailClientDefaults<Pop3Client> {
    Q_OBJECT
public:
    explicit Pop3Client(QObject *parent = nullptr);
    ~Pop3Client() override;

    Pop3ConnectionSettings Settings;

    // A wait ended by CancelRequested raises EPop3Error::Cancelled. A
    // cancelled RETR leaves the session usable: the rest of that reply is
    // read and dropped before the next command.

    // Connects, reads the greeting and logs on with USER and PASS.
    void Connect();
    bool Connected() const;
    // CAPA: the capabilities the server names, one line each. A server
    // without CAPA refuses it (EPop3Error::ServerRefused) and the session goes
    // on without pipelining.
    QStringList Capabilities();
    // The server named PIPELINING in its capabilities (in this session).
    bool Pipelining() const { return m_pipelining; }
    // The sizes are the server's word, read as AnnouncedSize reads them: at
    // most MaxAnnouncedSize.
    // STAT: the number of messages and the mailbox size in bytes.
    void Stat(int &Count, qint64 &Size);
    // LIST n: the size of message n in bytes.
    qint64 MessageSize(int Number);
    // LIST: the size of every message, by number (-1 where unreadable).
    QMap<int, qint64> MessageSizes();
    // UIDL: the unique id of every message, by number. A server without
    // UIDL refuses it (EPop3Error::ServerRefused) and the session goes on.
    QMap<int, QString> UniqueIds();
    // RETR n: the message as sent, with the dot-stuffing removed. With
    // MaxBytes >= 0 a message that goes on past MaxBytes (counting each line
    // end as one byte) ends the session with EPop3Error::TooLarge. A message
    // sent ahead is read from its reply, after the replies to the commands
    // sent before it (the messages of other RETRs among them are dropped).
    QByteArray Retrieve(int Number, qint64 MaxBytes = -1);
    // With pipelining, sends RETR n now; a later Retrieve(n) reads the reply
    // (MaxBytes as there; it also bounds the reply when it is dropped).
    // Without pipelining, or when the session cannot take a command, it does
    // nothing and Retrieve sends the command itself.
    void RetrieveAhead(int Number, qint64 MaxBytes = -1);
    // DELE n. Without pipelining it waits for the reply and a refusal raises
    // EPop3Error::ServerRefused; with pipelining it returns at once, and the
    // reply is read with those of the commands after it.
    void Delete(int Number);
    // Reads the replies to every command sent so far (the messages of RETRs
    // sent ahead and not retrieved are dropped) and raises the first refusal
    // of a DELE that went out without waiting (EPop3Error::ServerRefused; the
    // session goes on).
    void AwaitDeletions();
    // The messages whose DELE the server accepted in this session.
    QList<int> Deletions() const { return m_deletions; }
    // QUIT, which has the server carry out the deletions, then closes. True
    // when the server confirmed the QUIT (and so the deletions); when the
    // session is already lost it only closes and returns false; a QUIT that
    // fails raises.
    bool Quit();
    // Closes at once without QUIT; nothing marked for deletion is deleted.
    void Abort();
    // Abort while an operation waits: the waiting operation ends at once with
    // EPop3Error::Disconnected.
    void Abandon();

private:
    enum class Expect { Nothing, Greeting, SingleLine, MultiLine };
    enum class Outcome { Pending, Done, Failed };
    // A command sent whose reply has not been read.
    struct Sent {
        enum Verb { Other, Retr, Dele };
        Verb verb = Other;
        int number = 0;
        qint64 maxBytes = -1;   // RETR
    };

    void onReadyRead();
    // Takes what the socket holds into the buffer and reads replies from it.
    void readSocket();
    void onEncrypted();
    void onConnected();
    void onDisconnected();
    void onSslErrors(const QList<QSslError> &errors);
    void onSocketError();
    void processBuffer();
    void finish(Outcome outcome);
    void fail(EPop3Error::Kind kind, const QString &message);
    void loseSession(EPop3Error::Kind kind, const QString &message);

    // Reads the replies to the commands sent so far, sends Command and waits
    // for a reply of that kind. Returns the status line without "+OK";
    // raises on -ERR and failures.
    QString command(const QString &Command, Expect expect, bool cancellable, qint64 maxBytes = -1,
                    const QString &tooLargeText = QString());
    // Writes Command, whose reply is read later; raises when the session
    // cannot take it.
    void send(const QString &Command, const Sent &sent);
    // Reads the reply to the oldest command sent, as command() does.
    QString readReply(Expect expect, bool cancellable, qint64 maxBytes = -1, const QString &tooLargeText = QString());
    // Reads the replies to the Count oldest commands sent: a DELE's outcome
    // is kept, a RETR's message dropped.
    void readEarlierReplies(int Count);
    QString tooLargeText(int Number, qint64 MaxBytes) const;
    // The server's close was found while a reply was still incomplete.
    void closedDuringReply();
    // The limit of the reply under way was passed.
    void overflow();
    void waitForReply(int timeoutMs, bool cancellable);
    void drainDiscardedReply();
    void timedOut();
    QString describeServer() const;
    void throwIfFailed();

    QSslSocket *m_socket = nullptr;
    NestedWaitSlot m_wait;
    QByteArray m_buffer;
    int m_bufferPos = 0;
    int m_scanPos = 0;        // where the search for the next line end goes on
    qint64 m_charged = 0;     // bytes of the multi-line reply under way
    qint64 m_limit = -1;      // most that reply may take; -1: no limit
    QString m_limitText;      // the error when it takes more
    Expect m_expect = Expect::Nothing;
    Outcome m_outcome = Outcome::Pending;
    bool m_statusRead = false;
    bool m_statusOk = false;
    QString m_statusLine;
    QByteArray m_data;
    bool m_discardReply = false;   // a cancelled multi-line reply still arriving
    QList<Sent> m_sent;            // oldest first
    bool m_pipelining = false;
    // The server closed the connection while replies to commands sent ahead
    // were outstanding: those that came whole before the close are read.
    bool m_closedAhead = false;
    QList<int> m_deletions;        // accepted DELEs
    QString m_deletionRefused;     // the first refused DELE sent ahead, until raised
    bool m_sessionLost = false;
    bool m_loggedIn = false;
    EPop3Error::Kind m_errorKind = EPop3Error::ConnectFailed;
    QString m_errorText;
    QList<QSslError> m_sslErrors;
    QString m_trustRefusal;   // why the certificate was refused beyond the errors
    bool m_trustDeclined = false;   // by the user, asked about it
};
