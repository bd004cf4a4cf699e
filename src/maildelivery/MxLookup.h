#pragma once
// The DNS MX query of the direct-delivery engine and the discovery of this
// machine's DNS servers.
//
// MxLookup sends one MX query over UDP to the server Addr:Port and parses
// the answer itself, so that the order of the answer section is kept (the
// delivery slots try the mail exchangers in that order). The answer arrives
// through RequestDone, always from the event loop. Every wait is bounded:
// without an answer the query ends with DeliverySocketFailure::TimedOut after TimeoutMs.
//
// The parser never reads outside the datagram, follows at most a bounded
// number of compression pointers (a loop ends as a malformed answer) and
// keeps at most 50 answers, 50 MX, 50 A and 10 PTR entries. Each query has a
// random ID and goes out from a random port. A datagram that is not the
// answer to the running query (too short, not a response, another ID,
// another sender, a question other than the one asked) is ignored and the
// query keeps waiting.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QTimer;
class QUdpSocket;

// One parsed DNS response.
struct DnsAnswer {
    static constexpr int MaxAnswers = 50;
    static constexpr int MaxMx = 50;
    static constexpr int MaxA = 50;
    static constexpr int MaxPtr = 10;

    quint16 ID = 0;
    int ResponseCode = 0;
    int OpCode = 0;
    bool Authoritative = false;
    bool Truncated = false;
    bool RecursionAvailable = false;
    int QuestionCount = 0;
    int AnswerCount = 0;
    int AuthorityCount = 0;
    int AdditionalCount = 0;

    QString QuestionName;
    int QuestionType = 0;
    int QuestionClass = 0;

    struct Record {
        QString Name;
        int Type = 0;
        int Class = 0;
        quint32 TTL = 0;
        int Tag = -1;   // index in the list of its type; -1 for types not kept
    };
    QList<Record> Answers;
    QList<quint16> MxPreference;
    QStringList MxExchange;
    QList<quint32> Address;   // A records, host order
    QStringList Ptr;
    QByteArray Loc = QByteArray(16, '\0');
};

// Parses a DNS response. False when it is too short, not a response, or
// malformed (a name or record running outside the data, a pointer loop);
// Answer then holds what was read before the fault.
bool ParseDnsResponse(const QByteArray &Data, DnsAnswer &Answer);
// Builds the MX query for Domain with the given ID; empty when Domain is no
// name DNS can carry (a label over 63 octets, more than 255 in all, none).
QByteArray BuildMxQuery(quint16 ID, const QString &Domain);

class MxLookup : public QObject {
    Q_OBJECT
public:
    explicit MxLookup(QObject *parent = nullptr);
    ~MxLookup() override;

    QString Port = QStringLiteral("53");
    // The server: an IPv4 or IPv6 address (an IPv6 one may name its
    // interface after a '%', as resolv.conf does).
    QString Addr;
    // The longest wait for an answer.
    int TimeoutMs = 5000;

    // Starts an MX query for Domain and returns its ID; the result arrives
    // through RequestDone (10022 for a domain DNS cannot carry). A running
    // query is dropped.
    quint16 StartMxQuery(const QString &Domain);
    // Drops a running query without a report.
    void Cancel();

    const DnsAnswer &Answer() const { return m_answer; }
    int AnswerCount() const;
    int AnswerType(int i) const;
    int AnswerTag(int i) const;
    QString MXExchange(int k) const;
    int MXPreference(int k) const;
    quint32 Address(int k) const;
    QString Ptr(int k) const;
    int ResponseLen() const { return m_responseLen; }

Q_SIGNALS:
    // 0 for an answer, else a socket failure's status code (TimedOut without an answer).
    void RequestDone(int Error);

private:
    // Opens the socket on a random port and sends the query: 0, or the
    // error number of the call that failed.
    int sendQuery(const QByteArray &query);
    void onReadyRead();
    void done(int error);
    // Reports a query that could not be sent, from the event loop.
    void fail(int error);
    void closeSocket();

    QUdpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    quint16 m_id = 0;
    quint64 m_query = 0;   // counts the queries, so that a late report finds its own
    QString m_question;    // the name asked for, without a final dot
    bool m_running = false;
    QHostAddress m_server;   // null when Addr is no address
    quint16 m_port = 53;
    DnsAnswer m_answer;
    int m_responseLen = -1;
};

// Fills List with the DNS servers of this machine, in the order of the
// resolver configuration ResolvConf ("nameserver" lines). On failure List
// holds one line, the reason. Nothing is done when List is nullptr.
void GetDnsServerList(QStringList *List, const QString &ResolvConf = QStringLiteral("/etc/resolv.conf"));
