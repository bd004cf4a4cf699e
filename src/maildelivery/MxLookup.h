#pragma once
// The DNS queries of the direct-delivery engine and the discovery of this
// machine's DNS servers.
//
// MxLookup sends one query (MX, or the A or AAAA of a name) over UDP to the
// server Addr:Port and parses the answer itself, so that the order of the
// answer section is kept (the delivery slots try the mail exchangers in that
// order). AddressLookup finds a host's address at the same kind of server:
// its A records, or, when it has none, its AAAA records. The answer arrives
// through RequestDone, always from the event loop. Every wait is bounded:
// without an answer the query ends with DeliverySocketFailure::TimedOut after TimeoutMs.
//
// The parser never reads outside the datagram, follows at most a bounded
// number of compression pointers (a loop ends as a malformed answer) and
// keeps at most 50 answers, 50 MX, 50 A, 50 AAAA and 10 PTR entries. Each query has a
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
    static constexpr int MaxAaaa = 50;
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
    QList<QByteArray> Address6;   // AAAA records, 16 bytes each
    QStringList Ptr;
    QByteArray Loc = QByteArray(16, '\0');
};

// Parses a DNS response. False when it is too short, not a response, or
// malformed (a name or record running outside the data, a pointer loop);
// Answer then holds what was read before the fault.
bool ParseDnsResponse(const QByteArray &Data, DnsAnswer &Answer);
// The record types the engine asks for.
enum DnsType : quint16 { DnsTypeA = 1, DnsTypeMX = 15, DnsTypeAAAA = 28 };

// What a DNS look-up came to.
enum class DeliveryDnsVerdict {
    Answered,        // an answer (with records or none)
    NoSuchDomain,    // the DNS server said the name does not exist
    NoAnswer,        // no answer (time-out, or the query could not be sent)
    ServerFailure,   // the DNS server answered with a failure of its own (SERVFAIL, REFUSED, ...)
    NoAddress,       // an address look-up found no A or AAAA record (or no such name)
};
// A DNS response code in the words DNS servers use ("SERVFAIL", "REFUSED",
// ...; "response code 9" for one without a common name).
QString DnsResponseCodeName(int Code);

// Builds the query of Type for Name with the given ID; empty when Name is
// no name DNS can carry (a label over 63 octets, more than 255 in all, none).
QByteArray BuildDnsQuery(quint16 ID, const QString &Name, quint16 Type);
// The MX query for Domain (BuildDnsQuery with DnsTypeMX).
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

    // Starts a query of Type for Name and returns its ID; the result arrives
    // through RequestDone (10022 for a name DNS cannot carry). A running
    // query is dropped.
    quint16 StartQuery(const QString &Name, quint16 Type);
    quint16 StartMxQuery(const QString &Domain) { return StartQuery(Domain, DnsTypeMX); }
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
    quint16 m_type = DnsTypeMX;
    bool m_running = false;
    QHostAddress m_server;   // null when Addr is no address
    quint16 m_port = 53;
    DnsAnswer m_answer;
    int m_responseLen = -1;
};

// Finds the address of a host name at the DNS server Addr:Port: the first
// of its A records, or, when it has none, of its AAAA records. Done comes
// once a look-up, always from the event loop, with the address as text, or
// empty when there is none (Verdict and ResponseCode then say why).
class AddressLookup : public QObject {
    Q_OBJECT
public:
    explicit AddressLookup(QObject *parent = nullptr);

    QString Port = QStringLiteral("53");
    QString Addr;
    int TimeoutMs = 5000;   // a bound for each of the two queries

    // Starts the look-up of Host; a running one is dropped.
    void Start(const QString &Host);
    // Drops a running look-up without a report.
    void Cancel();

    QString Host() const { return m_host; }
    // Why the last look-up found no address (Answered when it found one).
    DeliveryDnsVerdict Verdict() const { return m_verdict; }
    // The DNS server's response code, for ServerFailure.
    int ResponseCode() const { return m_responseCode; }

Q_SIGNALS:
    void Done(const QString &Address);

private:
    void onAnswer(int Error);
    void finish(const QString &Address, DeliveryDnsVerdict Verdict, int ResponseCode = 0);

    MxLookup *m_query = nullptr;
    QString m_host;
    quint16 m_type = DnsTypeA;
    DeliveryDnsVerdict m_verdict = DeliveryDnsVerdict::Answered;
    int m_responseCode = 0;
};

// The address a mail domain names itself, as an address literal
// ("[192.0.2.1]", "[IPv6:2001:db8::1]") or a bare IP address: mail for it
// goes there without a DNS look-up. Empty for a domain name.
QString DomainAddressLiteral(const QString &Domain);

// Fills List with the DNS servers of this machine, in the order of the
// resolver configuration ResolvConf ("nameserver" lines). On failure List
// holds one line, the reason. Nothing is done when List is nullptr.
void GetDnsServerList(QStringList *List, const QString &ResolvConf = QStringLiteral("/etc/resolv.conf"));
