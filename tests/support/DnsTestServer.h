#pragma once
// A scripted DNS server on a free UDP port of 127.0.0.1. Each query is
// recorded and answered by the script, which returns the datagrams to send
// back (none: the query goes unanswered). Builders make answers by hand so
// that tests can shape every byte, hostile ones included.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QUdpSocket>
#include <functional>

struct DnsRecord {
    QByteArray name;    // wire form (see DnsName) or raw bytes
    quint16 type = 15;
    quint16 cls = 1;
    quint32 ttl = 300;
    QByteArray rdata;
};

// "mx.example.test" in wire form.
QByteArray DnsName(const QByteArray &dotted);
// A compression pointer to an offset.
QByteArray DnsPointer(int offset);
QByteArray U16(quint16 v);
// MX record data: preference and exchange name in wire form.
QByteArray MxData(quint16 preference, const QByteArray &exchange);

// A response: the header with the given ID, flags, the question copied from
// the query and the answers. rcode and tc go into the flags.
QByteArray DnsResponse(quint16 id, const QByteArray &question, const QList<DnsRecord> &answers, int rcode = 0,
                       bool truncated = false);
// The question section of a query (after the 12-byte header).
QByteArray QuestionOf(const QByteArray &query);
quint16 IdOf(const QByteArray &query);
// The name a query asks for, dotted ("mx.example.test"), and the record type
// it asks for (1 A, 15 MX, 28 AAAA).
QByteArray QuestionNameOf(const QByteArray &query);
quint16 QuestionTypeOf(const QByteArray &query);
// Address record data: the four or sixteen bytes of the address.
QByteArray AddressData(const QHostAddress &address);

class DnsTestServer : public QObject {
public:
    using Script = std::function<QList<QByteArray>(const QByteArray &query)>;
    explicit DnsTestServer(Script script);
    quint16 Port() const { return m_socket.localPort(); }
    QList<QByteArray> queries;

private:
    QUdpSocket m_socket;
    Script m_script;
};

// A script that answers every MX query with these exchanges, in this order.
DnsTestServer::Script AnswerMx(const QList<QPair<quint16, QByteArray>> &exchanges);
