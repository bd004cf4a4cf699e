#include "shell/SingleInstance.h"
#include <QCoreApplication>
#include <QDataStream>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QtEndian>
#include <atomic>
#include <cstring>
#include <thread>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {
QString TestServerName() { return QStringLiteral("vr-test-%1").arg(QCoreApplication::applicationPid()); }

// Where a name that is not a path lies.
QByteArray SocketPath(const QString &name) { return QFile::encodeName(QDir::tempPath() + QLatin1Char('/') + name); }

sockaddr_un Address(const QByteArray &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

// What a copy that crashed leaves behind: a socket file nobody listens on.
void LeaveStaleSocket(const QByteArray &path)
{
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const sockaddr_un address = Address(path);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
}

// The second start waits for the running copy's answer; it runs on a thread
// of its own here, so that this one keeps its event loop turning as the
// running copy does.
bool HandOverWhileRunning(const QString &name, const QStringList &params)
{
    std::atomic<int> handed{-1};
    std::thread second([&handed, &name, &params] { handed = SingleInstance::HandOver(name, params, 5000) ? 1 : 0; });
    while (handed < 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    second.join();
    return handed == 1;
}

QByteArray BigEndian(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray FrameOf(const QStringList &params)
{
    QByteArray body;
    QDataStream out(&body, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << params;
    return BigEndian(quint32(body.size())) + body;
}

// A peer that sends whatever a test wants, not only what a starting copy would.
class RawPeer {
public:
    explicit RawPeer(const QByteArray &path) : m_fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        const sockaddr_un address = Address(path);
        m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawPeer()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RawPeer(const RawPeer &) = delete;
    RawPeer &operator=(const RawPeer &) = delete;
    bool Connected() const { return m_connected; }
    // Sends bytes, then lets the running copy read them before the next.
    void Send(const QByteArray &bytes)
    {
        EXPECT_EQ(::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), ssize_t(bytes.size()));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    // What the running copy answers before it closes the connection. The
    // time-out only bounds a hang.
    QByteArray AnswerUntilClosed()
    {
        QByteArray answer;
        const QDeadlineTimer limit(60000);
        while (!limit.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) <= 0)
                continue;
            char buffer[64];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return answer;
            answer.append(buffer, n);
        }
        ADD_FAILURE() << "the running copy kept the connection open";
        return answer;
    }

private:
    int m_fd;
    bool m_connected = false;
};
} // namespace

TEST(SingleInstanceTest, ASecondStartHandsItsParametersToTheRunningCopy)
{
    SingleInstance running(TestServerName());
    ASSERT_TRUE(running.Listen());
    QSignalSpy started(&running, &SingleInstance::InstanceStarted);

    EXPECT_TRUE(HandOverWhileRunning(TestServerName(),
                                     {QStringLiteral("C:\\data\\list.CSV"), QStringLiteral("/TRAY")}));
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().first().toStringList(),
              (QStringList{QStringLiteral("C:\\data\\list.CSV"), QStringLiteral("/TRAY")}));
}

TEST(SingleInstanceTest, NobodyListeningMeansRunAloneAndAStaleNameIsTakenOver)
{
    const QString name = TestServerName() + QStringLiteral("-alone");
    const QByteArray path = SocketPath(name);
    ::unlink(path.constData());
    EXPECT_FALSE(SingleInstance::HandOver(name, {QStringLiteral("/C")}, 500));
    LeaveStaleSocket(path);
    EXPECT_FALSE(SingleInstance::HandOver(name, {QStringLiteral("/C")}, 500));
    // The lock file of a copy that has gone: its process no longer runs.
    const QString lockPath = QFile::decodeName(path) + QStringLiteral(".lock");
    {
        QFile lock(lockPath);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
        lock.write("2147483000\n");
    }
    struct stat st;
    {
        SingleInstance first(name);
        ASSERT_TRUE(first.Listen());
        EXPECT_TRUE(first.Listen());
        // No other user may connect.
        ASSERT_EQ(::lstat(path.constData(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
        EXPECT_EQ(st.st_mode & 077, 0u);
        {
            // A second copy in the same name while the first listens is
            // refused, however long the first has run, and leaves the first's
            // socket alone when it ends.
            QFile lock(lockPath);
            ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
            ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
            SingleInstance second(name);
            EXPECT_FALSE(second.Listen());
        }
        ASSERT_EQ(::lstat(path.constData(), &st), 0);
        // A copy that does not answer (this thread is the one that would) is
        // given up on; the running copy later answers a peer that has gone.
        EXPECT_FALSE(SingleInstance::HandOver(name, {QStringLiteral("/C")}, 200));
        EXPECT_TRUE(HandOverWhileRunning(name, {QStringLiteral("/C")}));
    }
    // The copy that listened takes its socket and its lock with it.
    EXPECT_NE(::lstat(path.constData(), &st), 0);
    EXPECT_FALSE(QFile::exists(lockPath));
}

TEST(SingleInstanceTest, FramesInPiecesAndPeersThatAreNoStartingCopy)
{
    const QString name = TestServerName() + QStringLiteral("-peers");
    SingleInstance running(name);
    ASSERT_TRUE(running.Listen());
    QSignalSpy started(&running, &SingleInstance::InstanceStarted);

    // One that connects and says nothing stays connected throughout.
    RawPeer silent(SocketPath(name));
    ASSERT_TRUE(silent.Connected());

    const QStringList params{QStringLiteral("list.csv"), QStringLiteral("/TRAY")};
    const QByteArray frame = FrameOf(params);
    // A text of an odd number of bytes is no UTF-16.
    const QByteArray undecodable = BigEndian(1) + BigEndian(3) + QByteArrayLiteral("abc");
    const struct {
        const char *what;
        QList<QByteArray> sends;
        QByteArray answer;
    } cases[] = {
        {"a frame in three writes, the length split", {frame.left(3), frame.mid(3, 7), frame.mid(10)}, "OK"},
        {"a length over 1 MB", {BigEndian(1024 * 1024 + 1) + QByteArrayLiteral("xxxx")}, ""},
        {"a body that is no list of texts", {BigEndian(quint32(undecodable.size())) + undecodable}, ""},
    };
    for (const auto &c : cases) {
        RawPeer peer(SocketPath(name));
        ASSERT_TRUE(peer.Connected()) << c.what;
        for (const QByteArray &bytes : c.sends)
            peer.Send(bytes);
        EXPECT_EQ(peer.AnswerUntilClosed(), c.answer) << c.what;
    }
    ASSERT_EQ(started.size(), 1);
    EXPECT_EQ(started.first().first().toStringList(), params);

    // A real start is still taken while the silent peer waits.
    EXPECT_TRUE(HandOverWhileRunning(name, {QStringLiteral("/C")}));
    ASSERT_EQ(started.size(), 2);
    EXPECT_EQ(started.last().first().toStringList(), QStringList{QStringLiteral("/C")});
}

TEST(SingleInstanceTest, ANameTooLongForASocketFailsCleanly)
{
    // sun_path holds 108 bytes; a name that is no path gets the temporary
    // folder in front.
    const QString names[] = {QStringLiteral("/tmp/") + QString(200, QLatin1Char('x')), QString(120, QLatin1Char('y'))};
    for (const QString &name : names) {
        SingleInstance instance(name);
        EXPECT_FALSE(instance.Listen()) << qPrintable(name);
        EXPECT_FALSE(instance.Listening());
        EXPECT_FALSE(SingleInstance::HandOver(name, {QStringLiteral("/C")}, 500)) << qPrintable(name);
    }
}

TEST(SingleInstanceTest, NewSwitchAndTheFiveSecondRule)
{
    EXPECT_TRUE(SingleInstance::IgnoreInstance({QStringLiteral("x.csv"), QStringLiteral("a"), QStringLiteral("/new")}));
    EXPECT_FALSE(SingleInstance::IgnoreInstance(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("/NEW")}));
    EXPECT_FALSE(SingleInstance::IgnoreInstance({}));

    InstanceStartGate gate;
    EXPECT_TRUE(gate.Accept(100000));
    EXPECT_FALSE(gate.Accept(104999));
    EXPECT_TRUE(gate.Accept(105000));
    EXPECT_FALSE(gate.Accept(105001));
    // Near the top of the counter the window wraps round.
    InstanceStartGate wrap;
    EXPECT_TRUE(wrap.Accept(0xFFFFF000u));
    EXPECT_FALSE(wrap.Accept(100));
    EXPECT_TRUE(wrap.Accept(0xFFFFF000u + 5000u));
    // A counter that went backwards does not block starts.
    InstanceStartGate back;
    EXPECT_TRUE(back.Accept(900000));
    EXPECT_TRUE(back.Accept(1000));
}

TEST(SingleInstanceTest, WhatTheRunningCopyDoesWithParameters)
{
    const struct {
        const char *p1, *p2, *p3;
        bool closeToTray, inTray;
        ParamAction action;
    } cases[] = {
        {"/c", "", "", false, false, ParamAction::ProcessMessages},
        {"list.csv", "", "", false, false, ParamAction::OpenFile},
        {"LIST.Xls", "", "", true, true, ParamAction::OpenFile},
        {"notes.txt", "", "", false, false, ParamAction::None},
        {"/TRAY", "", "", false, false, ParamAction::None},          // tray switch without close-to-tray
        {"/TRAY", "", "", true, true, ParamAction::None},            // already in the tray
        {"list.csv", "x", "/tray", true, false, ParamAction::ToTray},// third parameter counts
        {"list.csv", "", "", true, false, ParamAction::OpenFile},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParamsAction(QString::fromLatin1(c.p1), QString::fromLatin1(c.p2), QString::fromLatin1(c.p3),
                               c.closeToTray, c.inTray),
                  c.action)
            << c.p1 << " " << c.p2 << " " << c.p3;
}
