#pragma once
// An in-process IMAP peer on 127.0.0.1 for fault cases: it greets, reads
// commands (answering "+" to a synchronising literal and reading it) and
// answers each with what Reply returns, written in the given pieces, one
// event-loop turn apart (so a reply arrives in several reads). An empty list
// of pieces is a stall: nothing is sent; a piece that is Hangup closes the
// connection there. Every command line is recorded.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <functional>

class QTcpSocket;
struct ImapServerSettings;

class ScriptedImapServer : public QObject {
    Q_OBJECT
public:
    explicit ScriptedImapServer(QObject *parent = nullptr);
    quint16 Port() const { return m_server.serverPort(); }

    QByteArray Greeting = "* OK [CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR UIDPLUS MOVE] ready\r\n";
    // tag and the command without it ("SELECT INBOX"); literals are appended
    // to the line as they came. The default answers LOGIN, AUTHENTICATE,
    // CAPABILITY, LOGOUT and NOOP with OK, and everything else with BAD.
    std::function<QList<QByteArray>(const QByteArray &tag, const QByteArray &command)> Reply;
    QList<QByteArray> Commands;
    // Closes the connection at once (after what was written).
    void Drop();
    // Points Account at this peer: a plain connection, user "alice".
    void ServeAccount(ImapServerSettings &Account) const;

    static QList<QByteArray> Ok(const QByteArray &tag, const QByteArray &text = "done");
    // The UIDs of a UID set as a client sends it ("1:3,7").
    static QList<int> UidsOfSet(const QByteArray &Set);
    // A piece that closes the connection once what came before it is sent.
    static const QByteArray Hangup;

private:
    void onConnection();
    void onReadyRead();
    void sendPieces(QList<QByteArray> pieces);

    QTcpServer m_server;
    QTcpSocket *m_client = nullptr;
    QByteArray m_buffer;
    QByteArray m_line;           // the command under way, literals included
    qint64 m_literalLeft = -1;   // bytes of a literal still to come
};
