#include "shell/SingleInstance.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include <QCryptographicHash>
#include <QDataStream>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {
const QByteArray Accepted = QByteArrayLiteral("OK");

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

OneInstance::~OneInstance() = default;

bool OneInstance::Listening() const { return m_server && m_server->isListening(); }

bool OneInstance::Listen()
{
    if (Listening())
        return true;
    // A copy that listens answers; a name without one was left by a crash
    // and is taken over.
    {
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(500))
            return false;
    }
    if (!m_server) {
        m_server = new QLocalServer(this);
        connect(m_server, &QLocalServer::newConnection, this, &OneInstance::onNewConnection);
    }
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void OneInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            if (buffer->size() < 4)
                return;
            quint32 size = 0;
            {
                QDataStream in(*buffer);
                in >> size;
            }
            if (size > 1024 * 1024) {   // not one of ours
                socket->abort();
                return;
            }
            if (quint32(buffer->size()) < 4 + size)
                return;
            QStringList params;
            QDataStream in(buffer->mid(4, size));
            in.setVersion(QDataStream::Qt_6_0);
            in >> params;
            buffer->clear();
            if (in.status() != QDataStream::Ok) {
                socket->abort();
                return;
            }
            socket->write(Accepted);
            socket->flush();
            // The starting copy waits only for the answer; the parameters are
            // handled once control is back in the event loop.
            Q_EMIT InstanceStarted(params);
        });
    }
}

bool OneInstance::HandOver(const QString &ServerName, const QStringList &Params, int TimeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName);
    if (!socket.waitForConnected(TimeoutMs))
        return false;
    socket.write(Frame(Params));
    if (!socket.waitForBytesWritten(TimeoutMs))
        return false;
    QByteArray answer;
    while (answer.size() < Accepted.size()) {
        if (!socket.waitForReadyRead(TimeoutMs))
            break;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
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
