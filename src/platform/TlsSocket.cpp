#include "platform/TlsSocket.h"
#include "platform/ModuleLoader.h"

#include <QMetaObject>

namespace NetworkModuleLoader {

namespace {
struct Loaded {
    ModuleLoader loader{ModuleLoader::ProgramFolders(), QStringLiteral(VR_NETWORK_MODULE_FILE), VR_NETWORK_MODULE_ENTRY,
                        QStringLiteral("the program's network module")};
    NetworkModule *module = nullptr;
    bool tried = false;
};

Loaded &State()
{
    static Loaded loaded;
    return loaded;
}
} // namespace

NetworkModule *Module()
{
    Loaded &s = State();
    if (!s.tried) {
        s.tried = true;
        if (auto entry = reinterpret_cast<NetworkModuleEntry>(s.loader.Entry()))
            s.module = entry();
    }
    return s.module;
}

QString Error()
{
    Module();
    return State().loader.Error();
}

} // namespace NetworkModuleLoader

TlsSocket::TlsSocket(QObject *parent) : QObject(parent)
{
    NetworkModule *module = NetworkModuleLoader::Module();
    if (!module) {
        m_unavailable = QStringLiteral("The program's network module could not be loaded: ") + NetworkModuleLoader::Error();
        return;
    }
    NetworkSocketEvents events;
    events.Connected = [this] { Q_EMIT connected(); };
    events.Encrypted = [this] { Q_EMIT encrypted(); };
    events.Disconnected = [this] { Q_EMIT disconnected(); };
    events.ReadyRead = [this] { Q_EMIT readyRead(); };
    events.BytesWritten = [this](qint64 bytes) { Q_EMIT bytesWritten(bytes); };
    events.EncryptedBytesWritten = [this](qint64 bytes) { Q_EMIT encryptedBytesWritten(bytes); };
    events.ErrorOccurred = [this](int error) { Q_EMIT errorOccurred(SocketError(error)); };
    events.SslErrors = [this](const QStringList &errors) { Q_EMIT sslErrors(errors); };
    m_socket.reset(module->NewSocket(events));
}

TlsSocket::~TlsSocket()
{
    // Closing the socket may still report; nobody is left to hear it.
    if (m_socket)
        m_socket->DetachEvents();
}

bool TlsSocket::supportsSsl()
{
    NetworkModule *module = NetworkModuleLoader::Module();
    return module && module->SupportsSsl();
}

QList<QByteArray> TlsSocket::certificatesFromPath(const QString &path)
{
    NetworkModule *module = NetworkModuleLoader::Module();
    return module ? module->CertificatesFromPath(path) : QList<QByteArray>();
}

void TlsSocket::failUnavailable()
{
    if (m_failed)
        return;
    m_failed = true;
    QMetaObject::invokeMethod(this, [this] { Q_EMIT errorOccurred(UnsupportedSocketOperationError); }, Qt::QueuedConnection);
}

void TlsSocket::prepareClient(const QString &host, const QList<QByteArray> &certificates, bool replaceSystemStore)
{
    if (m_socket)
        m_socket->PrepareClient(host, certificates, replaceSystemStore);
}

void TlsSocket::connectToHost(const QString &host, quint16 port)
{
    if (m_socket)
        m_socket->ConnectToHost(host, port);
    else
        failUnavailable();
}

void TlsSocket::connectToHostEncrypted(const QString &host, quint16 port)
{
    if (m_socket)
        m_socket->ConnectToHostEncrypted(host, port);
    else
        failUnavailable();
}

void TlsSocket::startClientEncryption()
{
    if (m_socket)
        m_socket->StartClientEncryption();
}

void TlsSocket::ignoreSslErrors()
{
    if (m_socket)
        m_socket->IgnoreSslErrors();
}

void TlsSocket::setLowDelay()
{
    if (m_socket)
        m_socket->SetLowDelay();
}

qint64 TlsSocket::write(const QByteArray &data) { return m_socket ? m_socket->Write(data) : -1; }

QByteArray TlsSocket::readAll() { return m_socket ? m_socket->ReadAll() : QByteArray(); }

qint64 TlsSocket::bytesAvailable() const { return m_socket ? m_socket->BytesAvailable() : 0; }

qint64 TlsSocket::bytesToWrite() const { return m_socket ? m_socket->BytesToWrite() : 0; }

bool TlsSocket::lowDelay() const { return m_socket && m_socket->LowDelay(); }

bool TlsSocket::flush() { return m_socket && m_socket->Flush(); }

void TlsSocket::abort()
{
    if (m_socket)
        m_socket->Abort();
}

void TlsSocket::disconnectFromHost()
{
    if (m_socket)
        m_socket->DisconnectFromHost();
}

bool TlsSocket::isOpen() const { return m_socket && m_socket->IsOpen(); }

bool TlsSocket::isEncrypted() const { return m_socket && m_socket->IsEncrypted(); }

TlsSocket::SocketState TlsSocket::state() const { return m_socket ? SocketState(m_socket->State()) : UnconnectedState; }

TlsSocket::SocketError TlsSocket::error() const
{
    if (!m_socket)
        return m_failed ? UnsupportedSocketOperationError : UnknownSocketError;
    return SocketError(m_socket->Error());
}

QString TlsSocket::errorString() const { return m_socket ? m_socket->ErrorString() : m_unavailable; }

QString TlsSocket::sessionProtocol() const { return m_socket ? m_socket->SessionProtocol() : QString(); }

TlsCertificateInfo TlsSocket::peerCertificate() const
{
    return m_socket ? m_socket->PeerCertificate() : TlsCertificateInfo();
}
