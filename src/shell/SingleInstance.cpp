#include "shell/SingleInstance.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtEndian>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray Accepted = QByteArrayLiteral("OK");
// A larger frame is not one of ours.
constexpr quint32 MaxFrame = 1024 * 1024;

// The parameters as one frame: a 32-bit length, then a QDataStream list.
QByteArray Frame(const QStringList &params)
{
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << params;
    }
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    out << quint32(body.size());
    frame += body;
    return frame;
}

// Closes a descriptor on every way out.
class FdGuard {
public:
    explicit FdGuard(int fd) : m_fd(fd) {}
    ~FdGuard()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FdGuard(const FdGuard &) = delete;
    FdGuard &operator=(const FdGuard &) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

// The socket file of a name: a name that is not an absolute path lies in
// the temporary folder, where Qt's local sockets put it. False when the path
// does not fit a socket address.
bool SocketAddress(const QString &name, sockaddr_un &address, QByteArray &path)
{
    if (name.isEmpty())
        return false;
    path = QFile::encodeName(name.startsWith(QLatin1Char('/')) ? name : QDir::tempPath() + QLatin1Char('/') + name);
    // The kernel ends the path at the first NUL: it would name another file.
    if (path.contains('\0') || size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return true;
}

int RemainingMs(const QDeadlineTimer &deadline)
{
    return int(qMin<qint64>(deadline.remainingTime(), INT_MAX));
}

bool SetNonBlocking(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Waits until fd is ready for events, or has failed (which the next call
// reports); false when the deadline passes first.
bool WaitFor(int fd, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, RemainingMs(deadline));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}

// A non-blocking connection to the socket at address; -1 when nobody takes
// it within timeoutMs.
int ConnectTo(const sockaddr_un &address, int timeoutMs)
{
    const QDeadlineTimer deadline(qMax(timeoutMs, 0));
    FdGuard fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0)
        return -1;
    // A local connect never completes in the background (a non-blocking one
    // fails at once when the listener's queue is full), so the wait is left
    // to the kernel, bounded by the send time-out.
    for (;;) {
        const int left = RemainingMs(deadline);
        if (left <= 0) {
            // A zero send time-out would mean no limit at all.
            if (!SetNonBlocking(fd.get()))
                return -1;
        } else {
            const timeval limit{left / 1000, (left % 1000) * 1000};
            if (::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) != 0)
                return -1;
        }
        if (::connect(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 || errno == EISCONN)
            break;
        if (errno != EINTR)
            return -1;
    }
    if (!SetNonBlocking(fd.get()))
        return -1;
    return fd.release();
}

// Whether the listener at the other end runs as this user: a socket of
// another user's in the shared temporary folder is not given our parameters.
bool PeerIsThisUser(int fd)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// Writes all of data; false on an error or when the deadline passes.
bool SendAll(int fd, const QByteArray &data, const QDeadlineTimer &deadline)
{
    qsizetype done = 0;
    while (done < data.size()) {
        // No SIGPIPE when the other end has gone: that would end this copy.
        const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
        if (n > 0)
            done += n;
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd, POLLOUT, deadline))
            continue;
        else
            return false;
    }
    return true;
}
} // namespace

QString SingleInstanceServerName()
{
    // In the user's own runtime folder where there is one (no other user can
    // reach it); otherwise a name made from the home folder.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir())
        return runtime + QStringLiteral("/VandorRelay.instance");
    const QString home = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    const QByteArray hash = QCryptographicHash::hash(home.toUtf8(), QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("VandorRelay-") + QString::fromLatin1(hash);
}

OneInstance::OneInstance(const QString &ServerName, QObject *parent) : QObject(parent), m_name(ServerName) {}

OneInstance::~OneInstance()
{
    for (const Peer &peer : std::as_const(m_peers)) {
        delete peer.notifier;
        ::close(peer.fd);
    }
    m_peers.clear();
    if (m_fd < 0)
        return;
    delete m_server;
    ::close(m_fd);
    // Only the file this copy made: another copy may have taken the name over.
    struct stat st;
    if (::lstat(m_path.constData(), &st) == 0 && quint64(st.st_dev) == m_device && quint64(st.st_ino) == m_inode)
        ::unlink(m_path.constData());
}

bool OneInstance::Listening() const { return m_fd >= 0; }

bool OneInstance::Listen()
{
    if (Listening())
        return true;
    sockaddr_un address;
    QByteArray path;
    if (!SocketAddress(m_name, address, path))
        return false;
    // A copy that listens answers; a socket without one was left by a crash
    // and is taken over.
    {
        const FdGuard probe(ConnectTo(address, 500));
        if (probe.get() >= 0)
            return false;
    }
    struct stat st;
    if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.constData());
    FdGuard fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return false;
    if (::bind(fd.get(), reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return false;
    // Nobody can connect before listen(), so the file is the user's alone
    // from the first moment it answers. chmod rather than umask: umask is the
    // whole process's and other threads may be creating files.
    if (::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::lstat(path.constData(), &st) != 0
        || ::listen(fd.get(), SOMAXCONN) != 0) {
        ::unlink(path.constData());
        return false;
    }
    m_fd = fd.release();
    m_path = path;
    m_device = quint64(st.st_dev);
    m_inode = quint64(st.st_ino);
    m_server = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_server, &QSocketNotifier::activated, this, &OneInstance::onNewConnection);
    return true;
}

void OneInstance::onNewConnection()
{
    for (;;) {
        // Non-blocking: a peer that sends nothing, or garbage, never holds
        // up this copy.
        const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier] { onPeerReadable(notifier); });
        m_peers.append(Peer{fd, notifier, {}});
    }
}

void OneInstance::onPeerReadable(QSocketNotifier *notifier)
{
    qsizetype index = 0;
    while (index < m_peers.size() && m_peers.at(index).notifier != notifier)
        ++index;
    if (index == m_peers.size())
        return;
    Peer &peer = m_peers[index];
    // One read per wake-up, so that a peer that keeps sending cannot hold
    // the event loop; the frame may come in several.
    char chunk[16384];
    ssize_t n;
    do
        n = ::recv(peer.fd, chunk, sizeof chunk, 0);
    while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return;
    if (n <= 0) {   // gone before a whole frame came
        dropPeer(index);
        return;
    }
    peer.buffer.append(chunk, n);
    if (peer.buffer.size() < 4)
        return;
    const quint32 size = qFromBigEndian<quint32>(peer.buffer.constData());
    if (size > MaxFrame) {
        dropPeer(index);
        return;
    }
    if (quint32(peer.buffer.size() - 4) < size)
        return;
    QStringList params;
    QDataStream in(peer.buffer.mid(4, size));
    in.setVersion(QDataStream::Qt_6_0);
    in >> params;
    if (in.status() != QDataStream::Ok) {
        dropPeer(index);
        return;
    }
    // Two bytes into a socket nothing was written to yet always fit.
    ssize_t sent;
    do
        sent = ::send(peer.fd, Accepted.constData(), size_t(Accepted.size()), MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    dropPeer(index);
    // The starting copy waits only for the answer. Emitted last: a slot may
    // run an event loop of its own, in which this object is called again.
    Q_EMIT InstanceStarted(params);
}

void OneInstance::dropPeer(qsizetype index)
{
    const Peer peer = m_peers.takeAt(index);
    // Its signal may be the one being handled: silence it now, delete it
    // later.
    peer.notifier->setEnabled(false);
    peer.notifier->deleteLater();
    ::close(peer.fd);
}

bool OneInstance::HandOver(const QString &ServerName, const QStringList &Params, int TimeoutMs)
{
    sockaddr_un address;
    QByteArray path;
    if (!SocketAddress(ServerName, address, path))
        return false;
    const FdGuard fd(ConnectTo(address, TimeoutMs));
    if (fd.get() < 0 || !PeerIsThisUser(fd.get()))
        return false;
    if (!SendAll(fd.get(), Frame(Params), QDeadlineTimer(qMax(TimeoutMs, 0))))
        return false;
    const QDeadlineTimer deadline(qMax(TimeoutMs, 0));
    QByteArray answer;
    while (answer.size() < Accepted.size()) {
        char buffer[16];
        const ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n > 0)
            answer.append(buffer, n);
        else if (n < 0 && errno == EINTR)
            continue;
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitFor(fd.get(), POLLIN, deadline))
            continue;
        else
            break;
    }
    return answer.startsWith(Accepted);
}

bool OneInstance::IgnoreInstance(const QStringList &Params)
{
    for (int i = 0; i < 3 && i < Params.size(); ++i)
        if (UpperCase(Params.at(i)) == QLatin1String("/NEW"))
            return true;
    return false;
}

bool InstanceStartGate::Accept(quint32 Now)
{
    // The distance is taken modulo 2^32, so a counter that wrapped round
    // neither blocks starts for good nor lets a quick second start through.
    if (m_any && quint32(Now - m_last) < 5000u)
        return false;
    m_any = true;
    m_last = Now;
    return true;
}

bool HasTraySwitch(const QString &P1, const QString &P2, const QString &P3)
{
    for (const QString &p : {P1, P2, P3})
        if (UpperCase(p) == QLatin1String("/TRAY"))
            return true;
    return false;
}

bool IsImportableFile(const QString &FileName)
{
    return FileMatchesFilter(FileName, QStringLiteral("*.CSV;*.XLS;"));
}

ParamAction ParamsAction(const QString &P1, const QString &P2, const QString &P3, bool CloseToTray, bool InTray)
{
    if (UpperCase(P1) == QLatin1String("/C"))
        return ParamAction::ProcessMessages;
    if (!CloseToTray || InTray)
        return IsImportableFile(P1) ? ParamAction::OpenFile : ParamAction::None;
    if (HasTraySwitch(P1, P2, P3))
        return ParamAction::ToTray;
    return IsImportableFile(P1) ? ParamAction::OpenFile : ParamAction::None;
}
