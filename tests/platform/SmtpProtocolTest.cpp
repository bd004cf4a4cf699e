// The SMTP protocol core driven from its own ends, as the delivery engine
// drives it: each command is on the wire when its call returns, over a
// connection that sends small segments at once, and each request ends once,
// in order, never inside the call that started it.

#include "SendTestSupport.h"
#include "platform/SmtpProtocol.h"

#include <QEventLoop>
#include <QSslSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Request = SmtpProtocol::Request;
using Outcome = SmtpProtocol::Outcome;

struct End {
    Request request;
    Outcome outcome;
    bool insideCall;
};

// Runs a chain of requests: `next` starts the request after the given end
// (false: the chain is over). Each start is marked, so that an end that
// comes inside it is seen.
class Driver {
public:
    explicit Driver(SmtpProtocol &core) : m_core(core)
    {
        QObject::connect(&m_core, &SmtpProtocol::Finished, [this](Request r, Outcome o) {
            m_ends.push_back({r, o, m_inCall});
            if (!next || !start([&] { return next(r, o); }))
                m_loop.quit();
        });
    }

    // Starts the first request and runs the loop until the chain is over;
    // false when it hung (the watchdog ended it).
    bool Run(const std::function<bool()> &first)
    {
        QTimer watchdog;
        watchdog.setSingleShot(true);
        bool fired = false;
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            fired = true;
            m_loop.quit();
        });
        watchdog.start(30000);
        if (start(first))
            m_loop.exec();
        return !fired;
    }

    // Starts a request as a caller would, marking the call.
    bool start(const std::function<bool()> &call)
    {
        m_inCall = true;
        const bool started = call();
        m_inCall = false;
        return started;
    }

    std::function<bool(Request, Outcome)> next;
    const std::vector<End> &Ends() const { return m_ends; }

private:
    SmtpProtocol &m_core;
    QEventLoop m_loop;
    bool m_inCall = false;
    std::vector<End> m_ends;
};

QSslSocket *SocketOf(SmtpProtocol &core)
{
    const QList<QSslSocket *> sockets = core.findChildren<QSslSocket *>(Qt::FindDirectChildrenOnly);
    return sockets.isEmpty() ? nullptr : sockets.last();
}

} // namespace

TEST(SmtpProtocolTest, EachCommandIsOnTheWireWhenItsCallReturnsOverAConnectionWithoutDelay)
{
    ScriptedSmtpServer::Script script;
    script.ownThread = false;
    ScriptedSmtpServer server(script);
    ASSERT_TRUE(server.Listening());
    SmtpProtocol core;
    Driver driver(core);
    // Bytes a command left in the socket's buffer after its call.
    QStringList unsent;
    bool lowDelay = true;
    const auto check = [&](const char *what, bool started) {
        QSslSocket *socket = SocketOf(core);
        if (!socket || socket->bytesToWrite() > 0)
            unsent << QString::fromLatin1(what);
        if (socket && socket->socketOption(QAbstractSocket::LowDelayOption).toInt() != 1)
            lowDelay = false;
        return started;
    };
    driver.next = [&](Request r, Outcome o) {
        if (o != Outcome::Success)
            return false;
        switch (r) {
        case Request::Connect: return check("EHLO", core.Ehlo(QStringLiteral("client.test")));
        case Request::Ehlo: return check("MAIL", core.MailFrom(QStringLiteral("ann@example.com")));
        case Request::MailFrom: return check("RCPT", core.RcptTo(QStringLiteral("bob@example.org")));
        case Request::RcptTo: return check("DATA", core.Data("Subject: t\r\n\r\nHello\r\n"));
        case Request::Data: return check("QUIT", core.Quit());
        default: return false;
        }
    };
    ASSERT_TRUE(driver.Run([&] { return core.ConnectToHost(server.Address().toString(), server.Port(), false); }));

    EXPECT_TRUE(unsent.isEmpty()) << unsent.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(lowDelay);
    ASSERT_EQ(driver.Ends().size(), 6u);
    EXPECT_EQ(driver.Ends().back().request, Request::Quit);
    EXPECT_EQ(server.Delivered(), 1);
    EXPECT_EQ(server.Commands(), (QStringList{QStringLiteral("EHLO client.test"),
                                              QStringLiteral("MAIL FROM:<ann@example.com>"),
                                              QStringLiteral("RCPT TO:<bob@example.org>"), QStringLiteral("DATA"),
                                              QStringLiteral("QUIT")}));
}

TEST(SmtpProtocolTest, RequestsEndOnceInOrderAndNeverInsideTheirCalls)
{
    // Ends of every kind: on a reply, on a refusal, inside the call (a line
    // too long; no connection) with a request on the wire right behind it,
    // and on a closed connection.
    ScriptedSmtpServer::Script script;
    script.ownThread = false;
    script.refuseRecipients << QStringLiteral("nobody@example.org");
    ScriptedSmtpServer server(script);
    ASSERT_TRUE(server.Listening());
    SmtpProtocol core;
    Driver driver(core);
    const QByteArray tooLong = "Subject: t\r\n\r\n" + QByteArray(1200, 'x') + "\r\n";
    int step = 0;
    driver.next = [&](Request, Outcome) {
        switch (++step) {
        case 1: return core.Ehlo(QStringLiteral("client.test"));
        case 2: return core.MailFrom(QStringLiteral("ann@example.com"));
        case 3: return core.RcptTo(QStringLiteral("nobody@example.org"));
        case 4:
            // Ends inside the call; RSET goes out behind it at once and
            // ends on the server's reply.
            return core.Data(tooLong) && core.Rset();
        case 5: return true;   // the end of RSET follows
        case 6: return core.Quit();
        case 7: return core.Noop();   // no connection any more
        default: return false;
        }
    };
    ASSERT_TRUE(driver.Run([&] { return core.ConnectToHost(server.Address().toString(), server.Port(), false); }));

    const std::vector<std::pair<Request, Outcome>> expected = {
        {Request::Connect, Outcome::Success},     {Request::Ehlo, Outcome::Success},
        {Request::MailFrom, Outcome::Success},    {Request::RcptTo, Outcome::Refused},
        {Request::Data, Outcome::InvalidMessage}, {Request::Rset, Outcome::Success},
        {Request::Quit, Outcome::Success},        {Request::Noop, Outcome::ConnectionLost},
    };
    ASSERT_EQ(driver.Ends().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(driver.Ends().at(i).request, expected.at(i).first);
        EXPECT_EQ(driver.Ends().at(i).outcome, expected.at(i).second);
        EXPECT_FALSE(driver.Ends().at(i).insideCall);
    }
    EXPECT_EQ(server.Delivered(), 0);
}
