#pragma once
// An IMAP client over QSslSocket, for the user's mail account.
//
// Shaped as the POP3 client: each operation sends one command and waits in a
// local event loop until the server completes it, so the user interface keeps
// painting and a Cancel button keeps working. Every wait is bounded
// (ConnectTimeoutMs for the connection, ReplyTimeoutMs of silence for each
// reply) and ends at once when CancelRequested turns true. A call made while
// another one waits (from a timer, say) fails at once as busy: commands never
// nest. The one exception to "send and wait" is the pipelined fetch
// (BeginUidFetch), whose replies are read while the caller works.
//
// Security: with ImplicitTls the connection is TLS from the first byte; with
// StartTls the server must offer STARTTLS and the session goes on only once
// the upgrade succeeded (never in plain text instead). Certificates must
// verify against the system's store (plus any additional certificates given)
// and match the host name; otherwise nothing is sent and the operation fails
// with an error that names the server.
//
// What the server sends is read by ImapResponseReader: literals of any size
// split across reads, every response bounded by MaxResponseBytes.

#include "platform/Errors.h"
#include "platform/MailProtocolClient.h"
#include "platform/ImapResponse.h"
#include "platform/NestedWait.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <QStringList>
#include <functional>

class QSslSocket;

class EImapError : public EVandorError {
public:
    enum Kind {
        ServerRefused,   // NO: the session goes on
        BadCommand,      // BAD: the session goes on
        ConnectFailed,
        CertificateFailed,
        CertificateDeclined,   // the user did not trust the server's certificate
        Disconnected,    // the connection closed (BYE included)
        TimedOut,
        Cancelled,       // the connection was dropped
        NotConnected,
        Busy,            // another command is waiting; nothing was sent
        ProtocolError,   // the server sent something that is not IMAP, or too much
    };
    EImapError(Kind kind, const QString &message, const QByteArray &code = QByteArray())
        : EVandorError(message), m_kind(kind), m_code(code)
    {
    }
    Kind kind() const { return m_kind; }
    // The response code of a NO ("TRYCREATE", "NONEXISTENT", ...).
    QByteArray code() const { return m_code; }
    bool SessionLost() const { return m_kind != ServerRefused && m_kind != BadCommand && m_kind != Busy; }

private:
    Kind m_kind;
    QByteArray m_code;
};

struct ImapConnectionSettings {
    enum class Security { None, StartTls, ImplicitTls };
    QString Host;
    quint16 Port = 993;
    QString UserName;
    QString Password;
    Security Tls = Security::ImplicitTls;
    QList<QSslCertificate> AdditionalCaCertificates;
    int ConnectTimeoutMs = 30000;
    int ReplyTimeoutMs = 60000;
    qint64 MaxResponseBytes = 256 * 1024 * 1024;
};

struct ImapMailbox {
    QString Name;          // decoded
    QByteArray WireName;   // as the server spells it
    QChar Delimiter;       // null when the server has no hierarchy
    QStringList Flags;     // "\Noselect", "\HasChildren", "\Sent", "\Trash", ...
    bool Selectable() const;
    // "\Sent", "\Trash", "\Drafts", "\Junk", ... when the mailbox has that
    // special use (first one).
    QString SpecialUse() const;
};

struct ImapSelected {
    QString Mailbox;
    quint32 UidValidity = 0;
    quint32 UidNext = 0;
    qint64 Exists = 0;
    bool ReadOnly = false;
};

struct ImapFetched {
    quint32 Uid = 0;
    QStringList Flags;
    qint64 Size = -1;
    // BODY[] (the whole message) and BODY[HEADER...] parts, as sent.
    QByteArray Message;
    QByteArray Header;
    bool HasMessage = false;   // BODY[] came (Message may be empty)
    bool HasFlag(const QString &Flag) const { return Flags.contains(Flag, Qt::CaseInsensitive); }
};

class ImapClient : public MailProtocolClient, public MailClientDefaults<ImapClient> {
    Q_OBJECT
public:
    explicit ImapClient(QObject *parent = nullptr);
    ~ImapClient() override;

    ImapConnectionSettings Settings;

    // Connects, secures the connection as asked and logs on (AUTHENTICATE
    // PLAIN where offered, else LOGIN).
    void Connect();
    bool Connected() const;
    bool Busy() const { return m_busy; }
    bool HasCapability(const QString &Name) const;
    // "host:port", as errors name the server.
    QString ServerName() const;

    QList<ImapMailbox> List();
    ImapSelected Select(const QString &Mailbox);
    const ImapSelected &Selected() const { return m_selected; }
    void Create(const QString &Mailbox);
    // SUBSCRIBE: mail programs that show subscribed folders only show it.
    void Subscribe(const QString &Mailbox);
    // The first personal namespace the server names (NAMESPACE, where it has
    // the capability): the prefix of the user's top-level folders ("" or
    // "INBOX.", say) and their hierarchy delimiter (null for a flat one).
    // False when the server names none.
    bool PersonalNamespace(QString &Prefix, QChar &Delimiter);
    // UID SEARCH with the criteria as IMAP text ("ALL", "UNSEEN"); ascending.
    QList<quint32> UidSearch(const QByteArray &Criteria);
    // UID FETCH of the items (IMAP text, e.g. "(UID FLAGS BODY.PEEK[])") for
    // the UIDs, in the order of Uids; UIDs the server no longer has are left
    // out.
    QList<ImapFetched> UidFetch(const QList<quint32> &Uids, const QByteArray &Items);
    // The same fetch, pipelined: BeginUidFetch sends its commands at once and
    // returns; what the server sends for them is read whenever the event loop
    // runs, while the caller works on what it fetched before. EndUidFetch
    // waits for the rest and returns what UidFetch would (and raises as it
    // would). One fetch may be under way at a time: a second BeginUidFetch
    // raises Busy, sending nothing; any other command first waits until the
    // fetch under way has completed, keeping its results for EndUidFetch.
    void BeginUidFetch(const QList<quint32> &Uids, const QByteArray &Items);
    bool FetchUnderWay() const { return m_fetch.active; }
    // Every command of the fetch under way has its reply: EndUidFetch will
    // not wait.
    bool FetchAnswered() const { return m_fetch.active && m_fetch.answered == m_fetch.tags.size(); }
    // One message of the fetch under way (BODY[] asked for), as soon as it
    // has come whole, while the rest of the fetch is still coming: true with
    // the message in Fetched (taken: EndUidFetch no longer gives it), false
    // when the fetch ended without it (the server no longer has it). Raises
    // as EndUidFetch would; a message that came whole before the connection
    // was lost is given all the same.
    bool NextUidFetched(quint32 Uid, ImapFetched &Fetched);
    QList<ImapFetched> EndUidFetch();
    // UID STORE: Add true adds the flags, false removes them.
    void UidStoreFlags(const QList<quint32> &Uids, const QStringList &Flags, bool Add);
    // Appends a message; the new UID when the server tells it (UIDPLUS), else 0.
    quint32 Append(const QString &Mailbox, const QStringList &Flags, const QByteArray &Message);
    // Moves messages of the selected mailbox: UID MOVE, or COPY, \Deleted and
    // UID EXPUNGE where MOVE is missing; a server without UIDPLUS either gets
    // only COPY and \Deleted (an EXPUNGE would remove messages that others
    // marked deleted). The new UIDs by old UID when the server tells them.
    QMap<quint32, quint32> UidMove(const QList<quint32> &Uids, const QString &Target);
    void UidExpunge(const QList<quint32> &Uids);
    // LOGOUT and close; quiet when the session is gone already.
    void Logout();
    // Closes at once.
    void Abort();
    // Abort while an operation waits: it ends at once as Disconnected.
    void Abandon();

    // A UID set in IMAP's compact form ("1:3,7").
    static QByteArray UidSet(QList<quint32> Uids);

private:
    struct Piece {
        QByteArray text;
        bool literal = false;
    };
    // Runs one command; its untagged responses are collected in m_untagged.
    // Raises on NO, BAD and every failure.
    ImapResponse run(const QList<Piece> &pieces, const QString &logText = QString());
    ImapResponse run(const QByteArray &command) { return run({Piece{command, false}}); }
    void beginCall();
    void send(const QByteArray &data);
    void waitUntil(const std::function<bool()> &done, int timeoutMs);
    void onReadyRead();
    void onDisconnected();
    void onSocketError();
    void handle(const ImapResponse &r);
    void loseSession(EImapError::Kind kind, const QString &message);
    void throwIfLost();
    void readCapabilities(const QByteArray &text);
    void mailboxPiece(QList<Piece> &pieces, const QString &name, const QByteArray &before);
    void resetConnection();
    // Waits until every command of the fetch under way has its tagged reply.
    void completeFetch();
    [[noreturn]] void throwRefusal(const ImapResponse &Tagged);
    // The server's human text for a message to the user (ImapTextForUser);
    // the log keeps the text as the server sent it.
    QString userText(const QByteArray &Text);

    QSslSocket *m_socket = nullptr;
    NestedWaitSlot m_wait;
    ImapResponseReader m_reader;
    QSet<QString> m_capabilities;
    ImapSelected m_selected;
    QList<ImapResponse> m_untagged;
    // The pipelined fetch under way: its commands' tags in the order sent;
    // its FETCH responses gather in byUid as they come.
    struct PendingFetch {
        bool active = false;
        bool complete = false;
        QList<QByteArray> tags;
        int answered = 0;
        QList<quint32> uids;
        QSet<quint32> wanted;   // asked for and not taken yet
        ImapResponse refusal;   // the first tagged reply that was not OK
        bool refused = false;
        QMap<quint32, ImapFetched> byUid;   // what came, as it comes
    } m_fetch;
    qint64 m_untaggedBytes = 0;
    ImapResponse m_tagged;
    QByteArray m_tag;
    bool m_gotTagged = false;
    bool m_gotContinuation = false;
    bool m_replyStarted = false;   // the server sent something since what was sent last
    bool m_greeted = false;
    bool m_preauth = false;
    bool m_encrypted = false;
    bool m_loggingOut = false;
    bool m_startTls = false;   // STARTTLS sent, the upgrade not yet done
    bool m_busy = false;
    bool m_lost = true;
    bool m_loggedIn = false;
    int m_tagCounter = 0;
    EImapError::Kind m_errorKind = EImapError::NotConnected;
    QString m_errorText;
    QList<QSslError> m_sslErrors;
    QString m_trustRefusal;   // why the certificate was refused beyond the errors
    bool m_trustDeclined = false;   // by the user, asked about it
};
