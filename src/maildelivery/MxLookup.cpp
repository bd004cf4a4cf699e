#include "maildelivery/MxLookup.h"
#include "maildelivery/DeliverySocketErrors.h"

#include <QFile>
#include <QRegularExpression>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>
#include <cstring>
#include <arpa/inet.h>

namespace {

// The most compression pointers one name may follow; a longer chain is a loop.
const int kMaxPointers = 32;
// A name never has more than 255 octets on the wire, the root's zero
// octet included.
const int kMaxNameLength = 255;

class Reader {
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}
    bool Has(int pos, int count) const { return pos >= 0 && count >= 0 && pos + count <= m_data.size(); }
    quint8 U8(int pos) const { return static_cast<quint8>(m_data.at(pos)); }
    quint16 U16(int pos) const { return static_cast<quint16>((U8(pos) << 8) | U8(pos + 1)); }
    quint32 U32(int pos) const { return (quint32(U16(pos)) << 16) | U16(pos + 2); }

    // Decodes the name at pos; next is the position after it (after the
    // first pointer when it is compressed).
    bool Name(int pos, QString &name, int &next) const
    {
        QStringList labels;
        int length = 1;   // the root's zero octet
        int pointers = 0;
        next = -1;
        while (true) {
            if (!Has(pos, 1))
                return false;
            const int len = U8(pos);
            if (len == 0) {
                if (next < 0)
                    next = pos + 1;
                break;
            }
            if (len >= 192) {
                if (!Has(pos, 2) || ++pointers > kMaxPointers)
                    return false;
                if (next < 0)
                    next = pos + 2;
                pos = ((len & 63) << 8) | U8(pos + 1);
                continue;
            }
            if (len > 63 || !Has(pos + 1, len))
                return false;
            length += len + 1;
            if (length > kMaxNameLength)
                return false;
            labels << QString::fromLatin1(m_data.constData() + pos + 1, len);
            pos += 1 + len;
        }
        name = labels.join(QLatin1Char('.'));
        return true;
    }

private:
    const QByteArray &m_data;
};

// The datagrams read at one wake-up: a flood of stray ones cannot hold the
// event loop (the socket reports the rest again).
const int kDatagramsPerWakeUp = 64;

// The address the query goes to: Addr as an IP address, an IPv4-mapped IPv6
// address as the IPv4 address it carries. Null when Addr is no address, or
// names an interface that does not exist (nothing to send to).
QHostAddress ServerAddress(const QString &addr)
{
    QHostAddress address;
    if (!address.setAddress(addr.trimmed()))
        return QHostAddress();
    // An IPv4 address, or one that an IPv4-mapped IPv6 address carries.
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    if (isIPv4)
        return QHostAddress(ipv4);
    const QString scope = address.scopeId();
    bool numeric = false;
    scope.toUInt(&numeric);
    if (!scope.isEmpty() && !numeric && QNetworkInterface::interfaceIndexFromName(scope) == 0)
        return QHostAddress();
    return address;
}

} // namespace

QString DnsResponseCodeName(int Code)
{
    switch (Code) {
    case 1: return QStringLiteral("FORMERR");
    case 2: return QStringLiteral("SERVFAIL");
    case 3: return QStringLiteral("NXDOMAIN");
    case 4: return QStringLiteral("NOTIMP");
    case 5: return QStringLiteral("REFUSED");
    default: return QStringLiteral("response code ") + QString::number(Code);
    }
}

QByteArray BuildMxQuery(quint16 ID, const QString &Domain) { return BuildDnsQuery(ID, Domain, DnsTypeMX); }

QByteArray BuildDnsQuery(quint16 ID, const QString &Name, quint16 Type)
{
    QByteArray name;
    for (const QString &label : Name.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const QByteArray l = label.toLatin1();
        // A name the wire cannot carry is not shortened into another one.
        if (l.size() > 63 || label.size() != l.size())
            return QByteArray();
        name += char(l.size());
        name += l;
    }
    name += '\0';
    if (name.size() > kMaxNameLength || name.size() == 1)
        return QByteArray();
    QByteArray q;
    auto u16 = [&q](quint16 v) {
        q += char(v >> 8);
        q += char(v & 0xFF);
    };
    u16(ID);
    u16(0x0100);
    u16(1);
    u16(0);
    u16(0);
    u16(0);
    q += name;
    u16(Type);
    u16(1);
    return q;
}

bool ParseDnsResponse(const QByteArray &Data, DnsAnswer &Answer)
{
    Answer = DnsAnswer();
    Reader r(Data);
    if (Data.size() < 12 || !(r.U8(2) & 0x80))
        return false;
    const quint16 flags = r.U16(2);
    Answer.ID = r.U16(0);
    Answer.OpCode = (flags >> 11) & 15;
    Answer.Authoritative = flags & 0x0400;
    Answer.Truncated = flags & 0x0200;
    Answer.RecursionAvailable = flags & 0x0080;
    Answer.ResponseCode = flags & 15;
    Answer.QuestionCount = r.U16(4);
    Answer.AnswerCount = r.U16(6);
    Answer.AuthorityCount = r.U16(8);
    Answer.AdditionalCount = r.U16(10);

    int pos = 12;
    if (Answer.QuestionCount > 0) {
        int next;
        if (!r.Name(pos, Answer.QuestionName, next) || !r.Has(next, 4))
            return false;
        Answer.QuestionType = r.U16(next);
        Answer.QuestionClass = r.U16(next + 2);
        pos = next + 4;
        // Only one question is read; further ones are skipped.
        for (int i = 1; i < Answer.QuestionCount; ++i) {
            QString ignored;
            if (!r.Name(pos, ignored, next) || !r.Has(next, 4))
                return false;
            pos = next + 4;
        }
    }
    const int count = qMin(Answer.AnswerCount, DnsAnswer::MaxAnswers);
    for (int i = 0; i < count; ++i) {
        DnsAnswer::Record rec;
        int next;
        if (!r.Name(pos, rec.Name, next) || !r.Has(next, 10))
            return false;
        rec.Type = r.U16(next);
        rec.Class = r.U16(next + 2);
        rec.TTL = r.U32(next + 4);
        const int rdLength = r.U16(next + 8);
        const int rdata = next + 10;
        if (!r.Has(rdata, rdLength))
            return false;
        switch (rec.Type) {
        case 1:
            if (rdLength == 4 && Answer.Address.size() < DnsAnswer::MaxA) {
                rec.Tag = Answer.Address.size();
                Answer.Address << r.U32(rdata);
            }
            break;
        case 28:
            if (rdLength == 16 && Answer.Address6.size() < DnsAnswer::MaxAaaa) {
                rec.Tag = Answer.Address6.size();
                Answer.Address6 << Data.mid(rdata, 16);
            }
            break;
        case 12:
            if (Answer.Ptr.size() < DnsAnswer::MaxPtr) {
                QString name;
                int after;
                if (!r.Name(rdata, name, after) || after > rdata + rdLength)
                    return false;
                rec.Tag = Answer.Ptr.size();
                Answer.Ptr << name;
            }
            break;
        case 15:
            if (Answer.MxExchange.size() < DnsAnswer::MaxMx) {
                QString name;
                int after;
                if (rdLength < 3 || !r.Name(rdata + 2, name, after) || after > rdata + rdLength)
                    return false;
                rec.Tag = Answer.MxExchange.size();
                Answer.MxPreference << r.U16(rdata);
                Answer.MxExchange << name;
            }
            break;
        case 29:
            if (rdLength == 16)
                Answer.Loc = Data.mid(rdata, 16);
            rec.Tag = 0;
            break;
        default:
            break;
        }
        Answer.Answers << rec;
        pos = rdata + rdLength;
    }
    return true;
}

MxLookup::MxLookup(QObject *parent) : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { done(StatusCode(DeliverySocketFailure::TimedOut)); });
}

MxLookup::~MxLookup() { closeSocket(); }

quint16 MxLookup::StartQuery(const QString &Name, quint16 Type)
{
    Cancel();
    ++m_query;
    // A random ID and source port: a forged answer has to guess both.
    m_id = quint16(QRandomGenerator::system()->bounded(65536));
    m_question = Name.split(QLatin1Char('.'), Qt::SkipEmptyParts).join(QLatin1Char('.'));
    m_type = Type;
    m_responseLen = -1;
    m_answer = DnsAnswer();
    m_server = ServerAddress(Addr);
    bool ok = false;
    m_port = Port.trimmed().toUShort(&ok);
    if (!ok)
        m_port = 53;
    m_running = true;
    m_timer->start(qMax(1, TimeoutMs));
    const QByteArray query = BuildDnsQuery(m_id, Name, Type);
    // Port 0 is no server's: the system refuses to send there.
    const int error = m_server.isNull() || m_port == 0 || query.isEmpty()
                          ? StatusCode(DeliverySocketFailure::InvalidArgument)
                          : sendQuery(query);
    if (error != 0)
        fail(error);
    return m_id;
}

int MxLookup::sendQuery(const QByteArray &query)
{
    m_socket = new QUdpSocket(this);
    // An IPv6 socket takes answers from IPv6 addresses only, and its random
    // port need be free for IPv6 alone.
    const QHostAddress any(m_server.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::AnyIPv6
                                                                               : QHostAddress::AnyIPv4);
    bool bound = false;
    for (int attempt = 0; attempt < 8 && !bound; ++attempt)
        bound = m_socket->bind(any, quint16(1024 + QRandomGenerator::system()->bounded(65536 - 1024)));
    // The system's choice (also random) when every pick was taken.
    if (!bound && !m_socket->bind(any, 0))
        return SocketFailureFromQt(m_socket->error());
    connect(m_socket, &QUdpSocket::readyRead, this, &MxLookup::onReadyRead);
    const qint64 sent = m_socket->writeDatagram(query, m_server, m_port);
    if (sent < 0)
        return SocketFailureFromQt(m_socket->error());
    if (sent != query.size())
        return StatusCode(DeliverySocketFailure::MessageTooLong);
    return 0;
}

void MxLookup::fail(int error)
{
    closeSocket();
    // Reported from the event loop, as an answer is; a report left over from
    // a query that was cancelled or replaced is dropped.
    const quint64 query = m_query;
    QMetaObject::invokeMethod(
        this,
        [this, query, error] {
            if (query == m_query)
                done(error);
        },
        Qt::QueuedConnection);
}

void MxLookup::Cancel()
{
    m_running = false;
    m_timer->stop();
    closeSocket();
}

void MxLookup::closeSocket()
{
    if (!m_socket)
        return;
    // Its signal may be the one being handled: closed now, deleted later.
    m_socket->disconnect(this);
    m_socket->close();
    m_socket->deleteLater();
    m_socket = nullptr;
}

void MxLookup::onReadyRead()
{
    for (int i = 0; i < kDatagramsPerWakeUp && m_socket && m_running && m_socket->hasPendingDatagrams(); ++i) {
        QByteArray data(512, '\0');
        QHostAddress from;
        quint16 fromPort = 0;
        const qint64 n = m_socket->readDatagram(data.data(), data.size(), &from, &fromPort);
        if (n < 0)
            return;
        data.truncate(int(n));
        // Only the server's address (an IPv4-mapped one counting as the IPv4
        // address) and port are believed.
        if (fromPort != m_port || !from.isEqual(m_server, QHostAddress::TolerantConversion))
            continue;
        DnsAnswer answer;
        const bool parsed = ParseDnsResponse(data, answer);
        // Only the answer to this query's own question counts; anything else
        // (a stray or forged datagram) is dropped and the query keeps waiting.
        if (data.size() < 12 || !(static_cast<quint8>(data.at(2)) & 0x80) || answer.ID != m_id ||
            answer.QuestionCount != 1 || answer.QuestionType != m_type || answer.QuestionClass != 1 ||
            answer.QuestionName.compare(m_question, Qt::CaseInsensitive) != 0)
            continue;
        m_responseLen = data.size();
        if (!parsed) {
            // Keep nothing of a malformed answer: its records cannot be trusted.
            m_answer = DnsAnswer();
            m_answer.ID = answer.ID;
            m_answer.ResponseCode = answer.ResponseCode;
        } else {
            m_answer = answer;
        }
        done(0);
        return;
    }
}

void MxLookup::done(int error)
{
    if (!m_running)
        return;
    Cancel();
    Q_EMIT RequestDone(error);
}

int MxLookup::AnswerCount() const { return m_answer.Answers.size(); }
int MxLookup::AnswerType(int i) const { return i >= 0 && i < m_answer.Answers.size() ? m_answer.Answers.at(i).Type : 0; }
int MxLookup::AnswerTag(int i) const { return i >= 0 && i < m_answer.Answers.size() ? m_answer.Answers.at(i).Tag : 0; }
QString MxLookup::MXExchange(int k) const { return m_answer.MxExchange.value(k); }
int MxLookup::MXPreference(int k) const { return m_answer.MxPreference.value(k); }
quint32 MxLookup::Address(int k) const { return m_answer.Address.value(k); }
QString MxLookup::Ptr(int k) const { return m_answer.Ptr.value(k); }

AddressLookup::AddressLookup(QObject *parent) : QObject(parent)
{
    m_query = new MxLookup(this);
    connect(m_query, &MxLookup::RequestDone, this, &AddressLookup::onAnswer);
}

void AddressLookup::Start(const QString &Host)
{
    m_host = Host.trimmed();
    m_verdict = DeliveryDnsVerdict::Answered;
    m_responseCode = 0;
    m_type = DnsTypeA;
    m_query->Addr = Addr;
    m_query->Port = Port;
    m_query->TimeoutMs = TimeoutMs;
    m_query->StartQuery(m_host, m_type);
}

void AddressLookup::Cancel() { m_query->Cancel(); }

void AddressLookup::onAnswer(int Error)
{
    if (Error != 0) {
        finish(QString(), DeliveryDnsVerdict::NoAnswer);
        return;
    }
    const DnsAnswer &answer = m_query->Answer();
    // A name that does not exist has no address; any other failing code is
    // the server's own trouble.
    if (answer.ResponseCode == 3) {
        finish(QString(), DeliveryDnsVerdict::NoAddress);
        return;
    }
    if (answer.ResponseCode != 0) {
        finish(QString(), DeliveryDnsVerdict::ServerFailure, answer.ResponseCode);
        return;
    }
    if (m_type == DnsTypeA && !answer.Address.isEmpty()) {
        finish(QHostAddress(answer.Address.first()).toString(), DeliveryDnsVerdict::Answered);
        return;
    }
    if (m_type == DnsTypeAAAA && !answer.Address6.isEmpty()) {
        Q_IPV6ADDR bytes;
        memcpy(bytes.c, answer.Address6.first().constData(), 16);
        finish(QHostAddress(bytes).toString(), DeliveryDnsVerdict::Answered);
        return;
    }
    if (m_type == DnsTypeA) {
        m_type = DnsTypeAAAA;
        m_query->StartQuery(m_host, m_type);
        return;
    }
    finish(QString(), DeliveryDnsVerdict::NoAddress);
}

void AddressLookup::finish(const QString &Address, DeliveryDnsVerdict Verdict, int ResponseCode)
{
    m_verdict = Verdict;
    m_responseCode = ResponseCode;
    Q_EMIT Done(Address);
}

QString DomainAddressLiteral(const QString &Domain)
{
    QString text = Domain.trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']'))) {
        text = text.mid(1, text.size() - 2).trimmed();
        if (text.startsWith(QLatin1String("IPv6:"), Qt::CaseInsensitive))
            text = text.mid(5);
    }
    QHostAddress address;
    // Only a plain address: no scope, no shortened IPv4 forms.
    if (text.contains(QLatin1Char('%')) || !address.setAddress(text))
        return QString();
    const bool dotted = address.protocol() == QAbstractSocket::IPv4Protocol &&
                        text.count(QLatin1Char('.')) == 3;
    if (address.protocol() == QAbstractSocket::IPv4Protocol && !dotted)
        return QString();
    return address.toString();
}

namespace {

// A name server's address as the system's resolver reads it: a dotted IPv4
// address or an IPv6 address, each as inet_pton takes it (no sign, no
// shortened or hexadecimal IPv4 forms), the IPv6 one with an optional
// "%scope" (an interface's name or number).
bool IsResolverAddress(const QByteArray &word)
{
    in_addr v4;
    in6_addr v6;
    if (word.contains('\0'))
        return false;
    if (inet_pton(AF_INET, word.constData(), &v4) == 1)
        return true;
    const qsizetype percent = word.indexOf('%');
    const QByteArray address = percent < 0 ? word : word.left(percent);
    if (inet_pton(AF_INET6, address.constData(), &v6) != 1)
        return false;
    if (percent < 0)
        return true;
    const QByteArray scope = word.mid(percent + 1);
    static const QRegularExpression interfaceName(QStringLiteral("^[A-Za-z0-9_.:-]{1,15}$"));
    return interfaceName.match(QString::fromLatin1(scope)).hasMatch();
}

} // namespace

void GetDnsServerList(QStringList *List, const QString &ResolvConf)
{
    if (!List)
        return;
    List->clear();
    QFile file(ResolvConf);
    if (!file.open(QIODevice::ReadOnly)) {
        *List << QStringLiteral("The resolver configuration \"") + ResolvConf +
                     QStringLiteral("\" cannot be read: ") + file.errorString();
        return;
    }
    // Bounded: a resolver configuration is small.
    const QByteArray text = file.read(1 << 20);
    for (const QByteArray &raw : text.split('\n')) {
        const QList<QByteArray> words = raw.simplified().split(' ');
        if (words.size() >= 2 && words.at(0) == "nameserver" && List->size() < 10 &&
            IsResolverAddress(words.at(1)))
            *List << QString::fromLatin1(words.at(1));
    }
}
