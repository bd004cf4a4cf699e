#include "shell/SingleInstance.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include <QCryptographicHash>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QtEndian>
#include <sys/socket.h>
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

// The socket file of a name, as QLocalServer places it: a name that is not
// an absolute path lies in the temporary folder.
QString SocketPath(const QString &name)
{
    return name.startsWith(QLatin1Char('/')) ? name : QDir::cleanPath(QDir::tempPath()) + QLatin1Char('/') + name;
}

// Whether the copy at the other end runs as this user: a socket of another
// user's in the shared temporary folder is not given our parameters.
bool PeerIsThisUser(const QLocalSocket &socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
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

SingleInstance::SingleInstance(const QString &ServerName, QObject *parent) : QObject(parent), m_name(ServerName) {}

SingleInstance::~SingleInstance()
{
    // The socket goes while the lock is still held: a copy that takes the
    // name over next finds neither.
    delete m_server;
}

bool SingleInstance::Listening() const { return m_server != nullptr; }

bool SingleInstance::Listen()
{
    if (Listening())
        return true;
    // The lock file lasts as long as the copy that made it: one left by a
    // copy that has gone (a crash) is taken over, together with its socket.
    auto lock = std::make_unique<QLockFile>(SocketPath(m_name) + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    auto *server = new QLocalServer(this);
    // The socket file is made where nobody else can reach it, then given
    // the name, so that it is the user's alone from its first moment.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(m_name);
    if (!server->listen(m_name)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    m_server = server;
    m_lock = std::move(lock);
    return true;
}

void SingleInstance::onNewConnection()
{
    // Each peer is read as its bytes come: one that sends nothing, or
    // garbage, never holds up this copy.
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer] { onPeerReadyRead(peer); });
    }
}

void SingleInstance::onPeerReadyRead(QLocalSocket *peer)
{
    const auto drop = [peer] {
        peer->abort();
        peer->deleteLater();
    };
    // The frame may come in several pieces; the socket keeps them.
    if (peer->bytesAvailable() < 4)
        return;
    const quint32 size = qFromBigEndian<quint32>(peer->peek(4).constData());
    if (size > MaxFrame) {
        drop();
        return;
    }
    if (peer->bytesAvailable() - 4 < qint64(size))
        return;
    peer->skip(4);
    QStringList params;
    QDataStream in(peer->read(size));
    in.setVersion(QDataStream::Qt_6_0);
    in >> params;
    if (in.status() != QDataStream::Ok) {
        drop();
        return;
    }
    peer->disconnect(this);
    peer->write(Accepted);
    // Closed once the answer is out.
    peer->disconnectFromServer();
    // The starting copy waits only for the answer. Emitted last: a slot may
    // run an event loop of its own, in which this object is called again.
    Q_EMIT InstanceStarted(params);
}

bool SingleInstance::HandOver(const QString &ServerName, const QStringList &Params, int TimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName);
    if (!socket.waitForConnected(TimeoutMs) || !PeerIsThisUser(socket))
        return false;
    socket.write(Frame(Params));
    if (!socket.waitForBytesWritten(TimeoutMs))
        return false;
    const QDeadlineTimer deadline(qMax(TimeoutMs, 0));
    QByteArray answer;
    while (answer.size() < Accepted.size() && socket.waitForReadyRead(int(deadline.remainingTime())))
        answer += socket.readAll();
    return answer.startsWith(Accepted);
}

bool SingleInstance::IgnoreInstance(const QStringList &Params)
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
