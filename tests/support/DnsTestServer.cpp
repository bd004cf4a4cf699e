#include "DnsTestServer.h"

#include <QNetworkDatagram>

QByteArray U16(quint16 v)
{
    QByteArray b;
    b += char(v >> 8);
    b += char(v & 0xFF);
    return b;
}

QByteArray DnsName(const QByteArray &dotted)
{
    QByteArray out;
    for (const QByteArray &label : dotted.split('.'))
        if (!label.isEmpty())
            out += char(label.size()) + label;
    return out + '\0';
}

QByteArray DnsPointer(int offset) { return U16(quint16(0xC000 | offset)); }

QByteArray MxData(quint16 preference, const QByteArray &exchange) { return U16(preference) + exchange; }

quint16 IdOf(const QByteArray &query)
{
    return query.size() < 2 ? 0 : quint16((quint8(query.at(0)) << 8) | quint8(query.at(1)));
}

QByteArray QuestionOf(const QByteArray &query) { return query.mid(12); }

QByteArray QuestionNameOf(const QByteArray &query)
{
    QList<QByteArray> labels;
    int pos = 12;
    while (pos < query.size() && quint8(query.at(pos)) != 0 && quint8(query.at(pos)) < 64) {
        const int len = quint8(query.at(pos));
        labels << query.mid(pos + 1, len);
        pos += 1 + len;
    }
    return labels.join('.');
}

quint16 QuestionTypeOf(const QByteArray &query)
{
    const QByteArray name = DnsName(QuestionNameOf(query));
    const QByteArray type = query.mid(12 + name.size(), 2);
    return type.size() < 2 ? 0 : quint16((quint8(type.at(0)) << 8) | quint8(type.at(1)));
}

QByteArray AddressData(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    if (v4 && address.protocol() == QAbstractSocket::IPv4Protocol)
        return U16(quint16(ipv4 >> 16)) + U16(quint16(ipv4 & 0xFFFF));
    const Q_IPV6ADDR ipv6 = address.toIPv6Address();
    return QByteArray(reinterpret_cast<const char *>(ipv6.c), 16);
}

QByteArray DnsResponse(quint16 id, const QByteArray &question, const QList<DnsRecord> &answers, int rcode,
                       bool truncated)
{
    QByteArray r = U16(id) + U16(quint16(0x8180 | (truncated ? 0x0200 : 0) | (rcode & 15)));
    r += U16(question.isEmpty() ? 0 : 1) + U16(quint16(answers.size())) + U16(0) + U16(0);
    r += question;
    for (const DnsRecord &a : answers) {
        r += a.name + U16(a.type) + U16(a.cls);
        r += U16(quint16(a.ttl >> 16)) + U16(quint16(a.ttl & 0xFFFF));
        r += U16(quint16(a.rdata.size())) + a.rdata;
    }
    return r;
}

DnsTestServer::DnsTestServer(Script script) : m_script(std::move(script))
{
    m_socket.bind(QHostAddress::LocalHost, 0);
    connect(&m_socket, &QUdpSocket::readyRead, this, [this] {
        while (m_socket.hasPendingDatagrams()) {
            const QNetworkDatagram d = m_socket.receiveDatagram();
            queries << d.data();
            for (const QByteArray &answer : m_script(d.data()))
                m_socket.writeDatagram(answer, d.senderAddress(), d.senderPort());
        }
    });
}

DnsTestServer::Script AnswerMx(const QList<QPair<quint16, QByteArray>> &exchanges)
{
    return [exchanges](const QByteArray &query) {
        QList<DnsRecord> answers;
        for (const auto &e : exchanges)
            // The owner name points back at the question's name (offset 12).
            answers << DnsRecord{DnsPointer(12), 15, 1, 300, MxData(e.first, DnsName(e.second))};
        return QList<QByteArray>{DnsResponse(IdOf(query), QuestionOf(query), answers)};
    };
}
