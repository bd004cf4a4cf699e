// The loopback peers the delivery tests count on: what each one records must
// be what each connection sent, also when connections overlap as the
// parallel slots of direct delivery make them.

#include "SendTestSupport.h"
#include "WaitFor.h"

#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A client connection that says one line at a time and waits for the answer.
struct Talker {
    QTcpSocket socket;
    QByteArray received;

    explicit Talker(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
    // Waits for a reply line beginning with Code after what was read so far.
    bool Expect(const QByteArray &code)
    {
        const bool got = WaitFor([&] { return received.contains("\r\n") && received.startsWith(code); }, 20000);
        received.clear();
        return got;
    }
    bool Say(const QByteArray &line, const QByteArray &code)
    {
        socket.write(line + "\r\n");
        return Expect(code);
    }
    void Send(const QByteArray &lines) { socket.write(lines); }
};

} // namespace

// Two connections whose messages overlap: each message holds its own
// connection's lines, in the order the messages began, and both are counted
// as delivered.
TEST(LoopbackPeersTest, TheScriptedSmtpServerKeepsEachConnectionsMessageApart)
{
    for (bool ownThread : {true, false}) {
        SCOPED_TRACE(ownThread);
        ScriptedSmtpServer::Script script;
        script.ownThread = ownThread;
        ScriptedSmtpServer server(script);
        ASSERT_TRUE(server.Listening());
        Talker first(server.Port());
        Talker second(server.Port());
        for (Talker *t : {&first, &second}) {
            ASSERT_TRUE(t->Expect("220"));
            ASSERT_TRUE(t->Say("HELO client.test", "250"));
            ASSERT_TRUE(t->Say("MAIL FROM:<ann@origin.test>", "250"));
        }
        ASSERT_TRUE(first.Say("RCPT TO:<bob@one.test>", "250"));
        ASSERT_TRUE(second.Say("RCPT TO:<cyd@two.test>", "250"));
        ASSERT_TRUE(first.Say("DATA", "354"));
        ASSERT_TRUE(second.Say("DATA", "354"));
        // The first message's lines, then the second's, then the first's end.
        first.Send("To: bob@one.test\r\n\r\n");
        ASSERT_TRUE(WaitFor([&] { return server.Messages().value(0).size() > 0; }, 20000));
        second.Send("To: cyd@two.test\r\n\r\nFor Cyd\r\n");
        ASSERT_TRUE(WaitFor([&] { return server.Messages().value(1).size() > 0; }, 20000));
        first.Send("For Bob\r\n.\r\n");
        ASSERT_TRUE(first.Expect("250"));
        second.Send(".\r\n");
        ASSERT_TRUE(second.Expect("250"));

        const QList<QByteArray> messages = server.Messages();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_EQ(messages.at(0), QByteArray("To: bob@one.test\r\n\r\nFor Bob\r\n.\r\n"));
        EXPECT_EQ(messages.at(1), QByteArray("To: cyd@two.test\r\n\r\nFor Cyd\r\n.\r\n"));
        EXPECT_EQ(server.Delivered(), 2);
    }
}

// A stall at the end of the second message (counted in the order the
// messages began) holds that message only, whichever connection ends first.
TEST(LoopbackPeersTest, TheStallAtAMessagesEndCountsMessagesInTheOrderTheyBegan)
{
    ScriptedSmtpServer::Script script;
    script.stallAt = "end";
    script.stallFromMessage = 2;
    ScriptedSmtpServer server(script);
    ASSERT_TRUE(server.Listening());
    Talker first(server.Port());
    Talker second(server.Port());
    for (Talker *t : {&first, &second}) {
        ASSERT_TRUE(t->Expect("220"));
        ASSERT_TRUE(t->Say("HELO client.test", "250"));
        ASSERT_TRUE(t->Say("MAIL FROM:<ann@origin.test>", "250"));
        ASSERT_TRUE(t->Say("RCPT TO:<bob@one.test>", "250"));
        ASSERT_TRUE(t->Say("DATA", "354"));
    }
    // The second message ends first: it is the one held.
    second.Send("Second\r\n.\r\n");
    ASSERT_TRUE(WaitFor([&] { return server.Stalled(); }, 20000));
    first.Send("First\r\n.\r\n");
    ASSERT_TRUE(first.Expect("250"));
    EXPECT_EQ(server.Delivered(), 1);
    EXPECT_TRUE(second.received.isEmpty());
    server.AnswerStalledMessage("250 2.0.0 late");
    ASSERT_TRUE(second.Expect("250"));
    EXPECT_EQ(server.Delivered(), 2);
    EXPECT_EQ(server.Messages(), (QList<QByteArray>{"First\r\n.\r\n", "Second\r\n.\r\n"}));
}
