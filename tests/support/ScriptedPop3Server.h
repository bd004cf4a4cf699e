#pragma once
// An in-process POP3 server on 127.0.0.1 with injectable faults, for the
// retrieval tests and for the POP login before SMTP.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTcpServer>
#include <functional>

// An in-process POP3 server over one mailbox. Deletions take effect only
// when a session ends with QUIT. Commands received are kept in Commands
// (PASS with its argument). Commands are answered in turn: one that comes
// while the reply to an earlier one is still going out waits for it.
class ScriptedPop3Server : public QTcpServer {
    Q_OBJECT
public:
    // Listens on 127.0.0.1 at once, on a free port.
    explicit ScriptedPop3Server(QObject *parent = nullptr);
    bool Start() { return isListening(); }
    quint16 Port() const { return serverPort(); }

    QList<QByteArray> Messages;   // message n is Messages[n - 1]
    QString Password = QStringLiteral("secret");
    // The lines CAPA answers with; none: CAPA is refused, as by a server
    // without it.
    QList<QByteArray> Capabilities;
    // CAPA names PIPELINING (and USER and UIDL), or CAPA is refused.
    void OfferPipelining(bool On);
    // Faults, by message number (0: none).
    int ErrOnRetr = 0;            // RETR n answers -ERR
    int DropDuringRetr = 0;       // the connection drops halfway through RETR n
    int StallDuringRetr = 0;      // RETR n sends half and then nothing more
    int SlowRetr = 0;             // RETR n is sent in small pieces over time
    int SlowRetrChunk = 4096;
    int SlowRetrIntervalMs = 20;
    bool StallGreeting = false;   // no greeting at all
    bool DropAtUser = false;      // the connection is closed on USER, without a reply
    int ErrOnDele = 0;            // DELE n answers -ERR
    bool NoUidl = false;          // UIDL answers -ERR
    bool DropAtQuit = false;      // QUIT closes the connection without reply and deletes nothing
    int DropAfterRetrs = 0;       // a session is closed right after its Nth whole message (0: never)
    // RETR n starts a message that never ends (in practice: 32 MB, then
    // silence): lines of text, or one line without end. EndlessBytes counts
    // what was sent of it.
    int EndlessRetr = 0;
    bool EndlessOneLine = false;
    qint64 EndlessBytes = 0;
    // Called with every command line before it is answered.
    std::function<void(const QString &)> OnCommand;

    QStringList Commands;
    // The commands that came while the reply to an earlier one was still
    // going out (sent without waiting for it).
    QStringList Queued;
    // Messages deleted by a QUIT, by number.
    QSet<int> Deleted;
    int Sessions = 0;
    // Sizes of messages.
    qint64 SizeOf(int n) const { return Messages.value(n - 1).size(); }
    // What LIST says of message n where it should not be its size (any
    // text), and what STAT says of the mailbox instead of the sum.
    QMap<int, QByteArray> ListedSizes;
    QByteArray StatSize;
    // The unique id of message n (from its content).
    QByteArray UidOf(int n) const;
    // What the mailbox holds after the deletions: the deleted messages go
    // and the others are numbered anew.
    void Expunge();

protected:
    void incomingConnection(qintptr handle) override;

private:
    struct Session;
    QByteArray listedSize(int n) const;
    void onLine(Session *s, const QByteArray &line);
    // Answers the commands received, in turn; Waited: they came while a
    // reply was going out.
    void answer(Session *s, bool waited);
    void sendRetr(Session *s, int n);
    static QByteArray Stuffed(const QByteArray &message);
};
