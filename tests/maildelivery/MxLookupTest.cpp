// The DNS MX query: the query on the wire, the parser against well-formed,
// truncated and hostile answers, the bounded wait, and the discovery of the
// machine's DNS servers from an injected resolver configuration.

#include "DnsTestServer.h"
#include "TestUtil.h"
#include "maildelivery/DeliverySocketErrors.h"
#include "maildelivery/MxLookup.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUdpSocket>
#include <QSet>
#include <gtest/gtest.h>

namespace {

QByteArray Question(const QByteArray &domain) { return DnsName(domain) + U16(15) + U16(1); }

// Runs one query against the server; the result of RequestDone, or -1 when
// none came within the test's own bound. Counts the ticks of a 10 ms timer
// while the query waits.
int RunQuery(MxLookup &q, const DnsTestServer &server, const QString &domain, int *ticks = nullptr)
{
    q.Addr = QStringLiteral("127.0.0.1");
    q.Port = QString::number(server.Port());
    QSignalSpy spy(&q, &MxLookup::RequestDone);
    QTimer ticker;
    int count = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&count] { ++count; });
    ticker.start(10);
    q.StartMxQuery(domain);
    if (!spy.wait(10000))
        return -1;
    if (ticks)
        *ticks = count;
    return spy.first().first().toInt();
}

// Serves MX queries on Server: each is answered first by every forger, from
// wherever the forger is bound ("forged<i>.test"), then by the server itself
// ("127.0.0.3"). Datagrams on the loopback arrive in the order sent, so a
// query that believed a forger would end with the forger's answer.
void ServeWithForgers(QUdpSocket &server, const QList<QUdpSocket *> &forgers)
{
    QObject::connect(&server, &QUdpSocket::readyRead, &server, [&server, forgers] {
        while (server.hasPendingDatagrams()) {
            const QNetworkDatagram d = server.receiveDatagram();
            const QByteArray query = d.data();
            auto answer = [&query](const QByteArray &exchange) {
                return DnsResponse(IdOf(query), QuestionOf(query),
                                   {{DnsPointer(12), 15, 1, 60, MxData(5, DnsName(exchange))}});
            };
            for (int i = 0; i < forgers.size(); ++i)
                forgers.at(i)->writeDatagram(answer("forged" + QByteArray::number(i) + ".test"), d.senderAddress(),
                                             d.senderPort());
            server.writeDatagram(answer("127.0.0.3"), d.senderAddress(), d.senderPort());
        }
    });
}

// The result of one query to Addr:Port, or -1 when none came within the
// test's own bound.
int Query(MxLookup &q, const QString &addr, quint16 port)
{
    q.Addr = addr;
    q.Port = QString::number(port);
    QSignalSpy spy(&q, &MxLookup::RequestDone);
    q.StartMxQuery(QStringLiteral("example.test"));
    return spy.wait(10000) ? spy.first().first().toInt() : -1;
}

// The process's open files; sockets are listed too (as links to nothing).
int OpenFileCount()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    return int(fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

} // namespace

TEST(DnsQueryTest, TheQueryOnTheWireIsOneStandardRecursiveMxQuestion)
{
    DnsTestServer server(AnswerMx({{10, "127.0.0.1"}}));
    MxLookup q;
    ASSERT_EQ(RunQuery(q, server, QStringLiteral("example.test.")), 0);
    ASSERT_EQ(RunQuery(q, server, QStringLiteral("mail.example.test")), 0);
    ASSERT_EQ(server.queries.size(), 2);
    const QByteArray first = server.queries.at(0);
    // The query's ID, flags 0x0100, one question, no other records.
    EXPECT_EQ(first.left(12), U16(IdOf(first)) + U16(0x0100) + U16(1) + U16(0) + U16(0) + U16(0));
    // A dot at the end adds no empty label.
    EXPECT_EQ(first.mid(12), Question("example.test"));
    EXPECT_EQ(server.queries.at(1).mid(12), Question("mail.example.test"));
}

TEST(DnsQueryTest, IdsAndSourcePortsCannotBeGuessedFromThePreviousQuery)
{
    QList<quint16> ports;
    QUdpSocket udp;
    ASSERT_TRUE(udp.bind(QHostAddress::LocalHost, 0));
    QObject::connect(&udp, &QUdpSocket::readyRead, [&] {
        while (udp.hasPendingDatagrams()) {
            QHostAddress from;
            quint16 port = 0;
            QByteArray d(512, '\0');
            d.truncate(int(udp.readDatagram(d.data(), d.size(), &from, &port)));
            ports << port;
            udp.writeDatagram(DnsResponse(IdOf(d), QuestionOf(d), {}), from, port);
        }
    });
    MxLookup q;
    q.Addr = QStringLiteral("127.0.0.1");
    q.Port = QString::number(udp.localPort());
    QList<quint16> ids;
    for (int i = 0; i < 16; ++i) {
        QSignalSpy spy(&q, &MxLookup::RequestDone);
        ids << q.StartMxQuery(QStringLiteral("example.test"));
        ASSERT_TRUE(spy.wait(10000));
        EXPECT_EQ(spy.first().first().toInt(), 0);
    }
    ASSERT_EQ(ports.size(), 16);
    // Counting up (by one, or from the query object's start) would let an
    // attacker who saw one query answer the next.
    int steps = 0;
    int portSteps = 0;
    for (int i = 1; i < ids.size(); ++i) {
        steps += quint16(ids.at(i) - ids.at(i - 1)) <= 2 ? 1 : 0;
        portSteps += quint16(ports.at(i) - ports.at(i - 1)) <= 2 ? 1 : 0;
    }
    EXPECT_LE(steps, 2) << "IDs follow one another";
    EXPECT_LE(portSteps, 2) << "source ports follow one another";
    EXPECT_GE(QSet<quint16>(ids.cbegin(), ids.cend()).size(), 12);
}

TEST(DnsQueryTest, OnlyTheAnswerToTheQuestionAskedIsTaken)
{
    // Forgeries that carry the right ID from the right address but answer
    // another question: another name, type or class, no question, two
    // questions. The query waits for the true answer.
    DnsTestServer server([](const QByteArray &query) {
        const quint16 id = IdOf(query);
        const DnsRecord evil{DnsPointer(12), 15, 1, 60, MxData(1, DnsName("evil.test"))};
        const QByteArray good =
            DnsResponse(id, QuestionOf(query), {{DnsPointer(12), 15, 1, 60, MxData(5, DnsName("127.0.0.3"))}});
        QByteArray twoQuestions = DnsResponse(id, Question("example.test"), {});
        twoQuestions[5] = 2;
        twoQuestions += Question("example.test");
        return QList<QByteArray>{
            DnsResponse(id, Question("other.test"), {evil}),
            DnsResponse(id, Question("example.test.evil"), {evil}),
            DnsResponse(id, DnsName("example.test") + U16(1) + U16(1), {evil}),
            DnsResponse(id, DnsName("example.test") + U16(15) + U16(3), {evil}),
            DnsResponse(id, QByteArray(), {evil}),
            twoQuestions,
            good,
        };
    });
    MxLookup q;
    ASSERT_EQ(RunQuery(q, server, QStringLiteral("Example.TEST")), 0);
    EXPECT_EQ(q.Answer().MxExchange, QStringList{QStringLiteral("127.0.0.3")});
}

TEST(DnsQueryTest, NamesLongerThanTheWireAllowsAreRefused)
{
    // 255 octets with the root's zero is the most a name may have.
    const QByteArray longest = QByteArray(63, 'a') + '.' + QByteArray(63, 'b') + '.' + QByteArray(63, 'c') + '.' +
                               QByteArray(61, 'd');
    const QByteArray tooLong = longest + 'd';
    ASSERT_EQ(DnsName(longest).size(), 255);
    ASSERT_EQ(DnsName(tooLong).size(), 256);
    for (const auto &c : {qMakePair(longest, true), qMakePair(tooLong, false)}) {
        SCOPED_TRACE(c.first.size());
        // In an answer, as the question and as a record's name.
        DnsAnswer answer;
        EXPECT_EQ(ParseDnsResponse(DnsResponse(1, DnsName(c.first) + U16(15) + U16(1), {}), answer), c.second);
        EXPECT_EQ(ParseDnsResponse(DnsResponse(1, Question("x.test"),
                                               {{DnsName(c.first), 1, 1, 60, QByteArray(4, '\x01')}}),
                                   answer),
                  c.second);
        // In a query: never sent shortened.
        EXPECT_EQ(BuildMxQuery(1, QString::fromLatin1(c.first)).isEmpty(), !c.second);
    }
    EXPECT_TRUE(BuildMxQuery(1, QString(64, QLatin1Char('x')) + QStringLiteral(".test")).isEmpty());

    DnsTestServer server(AnswerMx({{10, "127.0.0.1"}}));
    MxLookup q;
    EXPECT_EQ(RunQuery(q, server, QString::fromLatin1(tooLong)), 10022);
    EXPECT_TRUE(server.queries.isEmpty());
}

TEST(DnsQueryTest, AnswersKeepTheirOrderAndOnlyKeptTypesGetTags)
{
    // A CNAME, then two MX answers whose preferences say the opposite of
    // their order; the second exchange name is compressed onto the question.
    DnsTestServer server([](const QByteArray &query) {
        const QList<DnsRecord> answers{
            {DnsPointer(12), 5, 1, 60, DnsName("alias.example.test")},
            {DnsPointer(12), 15, 1, 60, MxData(20, DnsName("mx2.example.test"))},
            {DnsPointer(12), 15, 1, 60, MxData(10, U16(0x0200 | 3).right(1) + "mx1" + DnsPointer(12))},
            {DnsName("mx1.example.test"), 1, 1, 60, QByteArray("\x7f\x00\x00\x02", 4)},
        };
        return QList<QByteArray>{DnsResponse(IdOf(query), QuestionOf(query), answers)};
    });
    MxLookup q;
    ASSERT_EQ(RunQuery(q, server, QStringLiteral("example.test")), 0);
    ASSERT_EQ(q.AnswerCount(), 4);
    EXPECT_EQ(q.AnswerType(0), 5);
    EXPECT_EQ(q.AnswerTag(0), -1);
    EXPECT_EQ(q.AnswerTag(1), 0);
    EXPECT_EQ(q.AnswerTag(2), 1);
    EXPECT_EQ(q.MXExchange(0), QStringLiteral("mx2.example.test"));
    EXPECT_EQ(q.MXExchange(1), QStringLiteral("mx1.example.test"));
    EXPECT_EQ(q.MXPreference(0), 20);
    EXPECT_EQ(q.Address(0), 0x7f000002u);
    EXPECT_EQ(q.Answer().QuestionName, QStringLiteral("example.test"));
    EXPECT_EQ(q.MXExchange(50), QString());
    EXPECT_EQ(q.AnswerType(-1), 0);
}

TEST(DnsQueryTest, DatagramsThatAreNotTheAnswerAreIgnoredAndTheQueryKeepsWaiting)
{
    // Before the real answer: 11 bytes, a query (no response flag), an answer
    // with another ID. Each of them alone must not end the query.
    DnsTestServer server([](const QByteArray &query) {
        const QByteArray good = DnsResponse(IdOf(query), QuestionOf(query),
                                            {{DnsPointer(12), 15, 1, 60, MxData(5, DnsName("127.0.0.3"))}});
        QByteArray notResponse = good;
        notResponse[2] = char(notResponse.at(2) & 0x7f);
        const QByteArray wrongId = DnsResponse(quint16(IdOf(query) + 7), QuestionOf(query),
                                               {{DnsPointer(12), 15, 1, 60, MxData(5, DnsName("evil.test"))}});
        return QList<QByteArray>{good.left(11), notResponse, wrongId, good};
    });
    MxLookup q;
    ASSERT_EQ(RunQuery(q, server, QStringLiteral("example.test")), 0);
    EXPECT_EQ(q.MXExchange(0), QStringLiteral("127.0.0.3"));
    EXPECT_EQ(q.Answer().MxExchange.size(), 1);
}

TEST(DnsQueryTest, ErrorAnswersCompleteWithoutExchangesAndSilenceEndsWithTimedOut)
{
    struct Case {
        const char *name;
        int rcode;
        bool answer;
        int expected;
    } cases[] = {
        {"NXDOMAIN", 3, true, 0},
        {"SERVFAIL", 2, true, 0},
        {"no answer at all", 0, false, 10060},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DnsTestServer server([&c](const QByteArray &query) {
            if (!c.answer)
                return QList<QByteArray>();
            return QList<QByteArray>{DnsResponse(IdOf(query), QuestionOf(query), {}, c.rcode)};
        });
        MxLookup q;
        q.TimeoutMs = 300;
        int ticks = 0;
        EXPECT_EQ(RunQuery(q, server, QStringLiteral("nowhere.test"), &ticks), c.expected);
        EXPECT_EQ(q.Answer().MxExchange.size(), 0);
        if (!c.answer) {
            EXPECT_GT(ticks, 3) << "the event loop must keep running while the query waits";
        } else {
            EXPECT_EQ(q.Answer().ResponseCode, c.rcode);
        }
    }
}

TEST(DnsQueryTest, ATruncatedAnswerIsUsedAsFarAsItIsWholeAndADamagedOneNotAtAll)
{
    struct Case {
        const char *name;
        bool cutInRecord;
        QStringList expected;
    } cases[] = {
        // The server dropped the records that did not fit and said so.
        {"truncation flag, whole records", false, {QStringLiteral("127.0.0.2")}},
        // The datagram ends inside a record: nothing of it can be trusted.
        {"cut inside a record", true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DnsTestServer server([&c](const QByteArray &query) {
            QList<DnsRecord> answers{{DnsPointer(12), 15, 1, 60, MxData(10, DnsName("127.0.0.2"))}};
            if (c.cutInRecord)
                answers << DnsRecord{DnsPointer(12), 15, 1, 60, MxData(20, DnsName("127.0.0.3"))};
            QByteArray r = DnsResponse(IdOf(query), QuestionOf(query), answers, 0, true);
            if (c.cutInRecord)
                r.chop(5);
            return QList<QByteArray>{r};
        });
        MxLookup q;
        ASSERT_EQ(RunQuery(q, server, QStringLiteral("example.test")), 0);
        EXPECT_EQ(q.Answer().MxExchange, c.expected);
    }
}

TEST(DnsParserTest, HostileAnswersEndWithoutReadingOutsideTheData)
{
    const QByteArray question = Question("example.test");
    const QByteArray head = U16(1) + U16(0x8180) + U16(1) + U16(1) + U16(0) + U16(0) + question;
    auto record = [&](const QByteArray &name, quint16 type, const QByteArray &rdata, int rdlength = -1) {
        return name + U16(type) + U16(1) + U16(0) + U16(60) +
               U16(quint16(rdlength < 0 ? rdata.size() : rdlength)) + rdata;
    };
    struct Case {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"a pointer to itself", head + record(DnsPointer(head.size()), 15, MxData(1, DnsName("a.test")))},
        {"two pointers pointing at each other",
         head + record(DnsPointer(head.size() + 2) + DnsPointer(head.size()), 15, MxData(1, DnsName("a.test")))},
        {"a pointer past the end", head + record(DnsPointer(4000), 15, MxData(1, DnsName("a.test")))},
        {"a label longer than the data", head + record(QByteArray("\x3f" "abc", 4), 15, QByteArray())},
        {"a data length past the end", head + record(DnsPointer(12), 15, MxData(1, DnsName("a.test")), 900)},
        {"an MX name running past its data",
         head + record(DnsPointer(12), 15, MxData(1, DnsName("aaaaaaaa.test")), 4)},
        {"a record cut in its fixed part", head + DnsPointer(12) + U16(15)},
        {"a question without its end", U16(1) + U16(0x8180) + U16(1) + U16(0) + U16(0) + U16(0) + "\x05" "exa"},
        {"a name over 255 octets",
         head + record(QByteArray(5, '\x3f') + QByteArray(63 * 5, 'a') + '\0', 1, QByteArray(4, '\x01'))},
        {"a label of 64 to 191 octets (reserved)", head + record(QByteArray("\x50", 1) + QByteArray(80, 'x') + '\0', 1,
                                                                QByteArray(4, '\x01'))},
        {"65535 answers announced, none sent",
         U16(1) + U16(0x8180) + U16(1) + U16(0xFFFF) + U16(0) + U16(0) + question},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DnsAnswer answer;
        EXPECT_FALSE(ParseDnsResponse(c.data, answer));
        EXPECT_LE(answer.Answers.size(), DnsAnswer::MaxAnswers);
    }
}

TEST(DnsParserTest, AtMostFiftyAnswersAndTenPtrNamesAreKept)
{
    QList<DnsRecord> answers;
    for (int i = 0; i < 60; ++i)
        answers << DnsRecord{DnsPointer(12), 12, 1, 60, DnsName("p.test")};
    const QByteArray data = DnsResponse(9, Question("example.test"), answers);
    DnsAnswer answer;
    ASSERT_TRUE(ParseDnsResponse(data, answer));
    EXPECT_EQ(answer.AnswerCount, 60);
    EXPECT_EQ(answer.Answers.size(), 50);
    EXPECT_EQ(answer.Ptr.size(), 10);
    EXPECT_EQ(answer.Answers.at(10).Tag, -1);
}

TEST(DnsParserTest, RandomlyDamagedAnswersNeverCrashTheParser)
{
    // Deterministic: the same damage on every run.
    QRandomGenerator rng(20261212);
    const QByteArray good =
        DnsResponse(3, Question("example.test"),
                    {{DnsPointer(12), 15, 1, 60, MxData(10, QByteArray("\x03mx1", 4) + DnsPointer(12))},
                     {DnsPointer(12), 1, 1, 60, QByteArray("\x7f\x00\x00\x01", 4)},
                     {DnsPointer(12), 29, 1, 60, QByteArray(16, '\x02')}});
    DnsAnswer answer;
    ASSERT_TRUE(ParseDnsResponse(good, answer));
    EXPECT_EQ(answer.MxExchange.value(0), QStringLiteral("mx1.example.test"));
    EXPECT_EQ(answer.Loc, QByteArray(16, '\x02'));
    for (int round = 0; round < 20000; ++round) {
        QByteArray data = good;
        const int edits = 1 + int(rng.bounded(4));
        for (int e = 0; e < edits; ++e)
            data[int(rng.bounded(data.size()))] = char(rng.bounded(256));
        if (rng.bounded(4) == 0)
            data.truncate(int(rng.bounded(data.size())));
        ParseDnsResponse(data, answer);
        ASSERT_LE(answer.Answers.size(), DnsAnswer::MaxAnswers);
        ASSERT_LE(answer.MxExchange.size(), DnsAnswer::MaxMx);
        for (const QString &name : std::as_const(answer.MxExchange))
            ASSERT_LE(name.size(), 255);
    }
}

TEST(DnsServerListTest, TheResolverConfigurationGivesTheServersInOrder)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("resolv.conf"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# generated\nsearch example.test\nnameserver 127.0.0.53\n  nameserver\t127.0.0.54  # second\n"
            "nameserver not-an-address\noptions edns0\n");
    f.close();
    QStringList list{QStringLiteral("old")};
    GetDnsServerList(&list, path);
    EXPECT_EQ(list, (QStringList{QStringLiteral("127.0.0.53"), QStringLiteral("127.0.0.54")}));

    GetDnsServerList(&list, dir.filePath(QStringLiteral("missing.conf")));
    ASSERT_EQ(list.size(), 1);
    EXPECT_TRUE(list.first().contains(QStringLiteral("cannot be read")));
    GetDnsServerList(nullptr, path);   // nothing happens
}

// Only what the system's resolver takes as an address: the strict forms of
// inet_pton, an IPv6 address with an interface's scope.
TEST(DnsServerListTest, AddressesAreReadAsTheResolverReadsThem)
{
    const struct {
        QByteArray word;
        bool taken;
    } cases[] = {
        {"192.0.2.1", true},
        {"::1", true},
        {"2001:db8::53", true},
        {"fe80::1%eth0", true},
        {"fe80::1%2", true},
        {"::ffff:192.0.2.1", true},
        {"+192.0.2.1", false},
        {"0B1", false},
        {"127.1", false},
        {"0x7f.0.0.1", false},
        {"192.0.2.1%eth0", false},
        {"::0x1", false},
        {"fe80::1%", false},
        {"fe80::1%eth0/x", false},
        {QByteArray("fe80::1%et\0h0", 13), false},
        {QByteArray("192.0.2.1\0junk", 14), false},
        {"192.0.2.256", false},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("resolv.conf"));
    for (const auto &c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("nameserver " + c.word + "\nnameserver 127.0.0.53\n");
        f.close();
        QStringList list;
        GetDnsServerList(&list, path);
        const QStringList expected = c.taken ? QStringList{QString::fromLatin1(c.word), QStringLiteral("127.0.0.53")}
                                             : QStringList{QStringLiteral("127.0.0.53")};
        EXPECT_EQ(list, expected) << c.word.toPercentEncoding().constData();
    }
}

TEST(DnsQueryTest, OnlyTheServersAddressAndPortAreBelieved)
{
    // Forged answers with the right ID and question, sent to the query's own
    // port: from another port of the server's address, and from another
    // address on the server's port. The server named by its IPv4-mapped IPv6
    // address answers from its IPv4 address, and is believed.
    for (const char *addr : {"127.0.0.1", "::ffff:127.0.0.1"}) {
        SCOPED_TRACE(addr);
        QUdpSocket server, otherPort, otherAddress;
        ASSERT_TRUE(server.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        ASSERT_TRUE(otherPort.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        ASSERT_TRUE(otherAddress.bind(QHostAddress(QStringLiteral("127.0.0.2")), server.localPort()));
        ServeWithForgers(server, {&otherPort, &otherAddress});
        MxLookup q;
        ASSERT_EQ(Query(q, QString::fromLatin1(addr), server.localPort()), 0);
        EXPECT_EQ(q.Answer().MxExchange, QStringList{QStringLiteral("127.0.0.3")});
    }
}

TEST(DnsQueryTest, AServerOnTheIPv6LoopbackIsAsked)
{
    QUdpSocket server, otherPort;
    if (!server.bind(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "this machine has no IPv6 loopback: " << server.errorString().toStdString();
    ASSERT_TRUE(otherPort.bind(QHostAddress::LocalHostIPv6, 0));
    ServeWithForgers(server, {&otherPort});
    MxLookup q;
    ASSERT_EQ(Query(q, QStringLiteral("::1"), server.localPort()), 0);
    EXPECT_EQ(q.Answer().MxExchange, QStringList{QStringLiteral("127.0.0.3")});
}

TEST(DnsQueryTest, AFailedStartIsReportedFromTheEventLoopAndOnlyForItsOwnQuery)
{
    const struct {
        const char *name;
        const char *addr;
        const char *port;
    } cases[] = {
        {"a name, not an address", "dns.example.test", "53"},
        {"an interface that does not exist", "fe80::1%no-such-if", "53"},
        {"a send the system refuses (port 0)", "127.0.0.1", "0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        MxLookup q;
        q.Addr = QString::fromLatin1(c.addr);
        q.Port = QString::fromLatin1(c.port);
        QSignalSpy spy(&q, &MxLookup::RequestDone);
        q.StartMxQuery(QStringLiteral("example.test"));
        EXPECT_EQ(spy.count(), 0) << "reported inside StartMxQuery";
        ASSERT_TRUE(spy.wait(10000));
        EXPECT_EQ(spy.first().first().toInt(), StatusCode(DeliverySocketFailure::InvalidArgument));
    }

    // A failure still to be reported when the next query starts is not that
    // query's.
    DnsTestServer server(AnswerMx({{10, "127.0.0.2"}}));
    MxLookup q;
    QSignalSpy spy(&q, &MxLookup::RequestDone);
    q.Addr = QStringLiteral("dns.example.test");
    q.StartMxQuery(QStringLiteral("example.test"));
    q.Addr = QStringLiteral("127.0.0.1");
    q.Port = QString::number(server.Port());
    q.StartMxQuery(QStringLiteral("example.test"));
    ASSERT_TRUE(spy.wait(10000));
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.first().first().toInt(), 0);
}

TEST(DnsQueryTest, NoSocketIsLeftOpen)
{
    DnsTestServer answering(AnswerMx({{10, "127.0.0.2"}}));
    DnsTestServer silent([](const QByteArray &) { return QList<QByteArray>(); });
    {
        MxLookup warmUp;   // whatever the event loop opens once
        ASSERT_EQ(Query(warmUp, QStringLiteral("127.0.0.1"), answering.Port()), 0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before = OpenFileCount();
    {
        MxLookup q;
        EXPECT_EQ(Query(q, QStringLiteral("127.0.0.1"), answering.Port()), 0);
        q.TimeoutMs = 100;
        EXPECT_EQ(Query(q, QStringLiteral("127.0.0.1"), silent.Port()), StatusCode(DeliverySocketFailure::TimedOut));
        EXPECT_EQ(Query(q, QStringLiteral("127.0.0.1"), 0), StatusCode(DeliverySocketFailure::InvalidArgument));
        q.Port = QString::number(silent.Port());
        q.StartMxQuery(QStringLiteral("example.test"));
        EXPECT_EQ(OpenFileCount(), before + 1) << "the count must see the query's socket";
        q.Cancel();
        EXPECT_EQ(OpenFileCount(), before);
        q.StartMxQuery(QStringLiteral("example.test"));   // destroyed while it waits
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(OpenFileCount(), before);
}

// The address of a host at the DNS server: its A record; without one its
// AAAA record (asked only then); no address when it has neither or does not
// exist; the server's failure and its silence are told apart.
TEST(DnsQueryTest, AnAddressLookUpAsksForAThenAaaaAndSaysWhyItFoundNone)
{
    using V = DeliveryDnsVerdict;
    const struct {
        const char *name;
        QList<QByteArray> a;      // the A answer's addresses; "rcode N" for a failure, "silent" for none
        QList<QByteArray> aaaa;
        QString address;
        V verdict;
        int responseCode;
        QList<quint16> asked;     // the types asked for, in order
    } cases[] = {
        {"an A record", {"127.0.0.7", "127.0.0.8"}, {"::1"}, QStringLiteral("127.0.0.7"), V::Answered, 0, {1}},
        {"only an AAAA record", {}, {"2001:db8::7"}, QStringLiteral("2001:db8::7"), V::Answered, 0, {1, 28}},
        {"neither", {}, {}, QString(), V::NoAddress, 0, {1, 28}},
        {"no such name", {"rcode 3"}, {"::1"}, QString(), V::NoAddress, 0, {1}},
        {"SERVFAIL", {"rcode 2"}, {"::1"}, QString(), V::ServerFailure, 2, {1}},
        {"REFUSED for the AAAA", {}, {"rcode 5"}, QString(), V::ServerFailure, 5, {1, 28}},
        {"a silent server", {"silent"}, {}, QString(), V::NoAnswer, 0, {1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DnsTestServer server([&c](const QByteArray &query) {
            const QList<QByteArray> &records = QuestionTypeOf(query) == 1 ? c.a : c.aaaa;
            if (records.value(0) == "silent")
                return QList<QByteArray>();
            if (records.value(0).startsWith("rcode "))
                return QList<QByteArray>{DnsResponse(IdOf(query), QuestionOf(query), {}, records.value(0).mid(6).toInt())};
            QList<DnsRecord> answers;
            for (const QByteArray &a : records)
                answers << DnsRecord{DnsPointer(12), QuestionTypeOf(query), 1, 60,
                                     AddressData(QHostAddress(QString::fromLatin1(a)))};
            return QList<QByteArray>{DnsResponse(IdOf(query), QuestionOf(query), answers)};
        });
        AddressLookup lookup;
        lookup.Addr = QStringLiteral("127.0.0.1");
        lookup.Port = QString::number(server.Port());
        lookup.TimeoutMs = 300;
        QSignalSpy spy(&lookup, &AddressLookup::Done);
        lookup.Start(QStringLiteral("mx.example.test"));
        EXPECT_EQ(spy.count(), 0) << "reported inside Start";
        ASSERT_TRUE(spy.wait(10000));
        EXPECT_EQ(spy.first().first().toString(), c.address);
        EXPECT_EQ(lookup.Verdict(), c.verdict);
        EXPECT_EQ(lookup.ResponseCode(), c.responseCode);
        EXPECT_EQ(lookup.Host(), QStringLiteral("mx.example.test"));
        QList<quint16> asked;
        for (const QByteArray &query : server.queries) {
            asked << QuestionTypeOf(query);
            EXPECT_EQ(QuestionNameOf(query), QByteArray("mx.example.test"));
        }
        EXPECT_EQ(asked, c.asked);
    }
}

TEST(DnsQueryTest, ADomainThatIsAnAddressNeedsNoLookUp)
{
    const struct {
        const char *domain;
        const char *address;
    } cases[] = {
        {"[192.0.2.1]", "192.0.2.1"},   {"192.0.2.1", "192.0.2.1"},     {"[IPv6:2001:db8::1]", "2001:db8::1"},
        {"[ipv6:::1]", "::1"},          {"example.test", ""},           {"[example.test]", ""},
        {"192.0.2", ""},                {"1", ""},                      {"[fe80::1%eth0]", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DomainAddressLiteral(QString::fromLatin1(c.domain)), QString::fromLatin1(c.address)) << c.domain;
}
