#pragma once
// The mail clients' connection, plain or TLS: the part of QSslSocket's
// interface they use, over a socket of the network module (NetworkModule.h),
// which is loaded with the first socket made. Where the module cannot be
// loaded, a connection fails as soon as it is asked for, with an error that
// says why.

#include "platform/NetworkModule.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class TlsSocket : public QObject {
    Q_OBJECT
public:
    // The values of QAbstractSocket's: the delivery engine's status codes are
    // derived from them.
    enum SocketState { UnconnectedState, HostLookupState, ConnectingState, ConnectedState, BoundState, ListeningState, ClosingState };
    enum SocketError {
        UnknownSocketError = -1,
        ConnectionRefusedError,
        RemoteHostClosedError,
        HostNotFoundError,
        SocketAccessError,
        SocketResourceError,
        SocketTimeoutError,
        DatagramTooLargeError,
        NetworkError,
        AddressInUseError,
        SocketAddressNotAvailableError,
        UnsupportedSocketOperationError,
        UnfinishedSocketOperationError,
        ProxyAuthenticationRequiredError,
        SslHandshakeFailedError,
        ProxyConnectionRefusedError,
        ProxyConnectionClosedError,
        ProxyConnectionTimeoutError,
        ProxyNotFoundError,
        ProxyProtocolError,
        OperationError,
        SslInternalError,
        SslInvalidUserDataError,
        TemporaryError
    };

    explicit TlsSocket(QObject *parent = nullptr);
    ~TlsSocket() override;

    // Whether TLS connections can be made: the network module and OpenSSL load.
    static bool supportsSsl();
    // The certificates of a PEM file, each as PEM; empty when the file cannot
    // be read, holds none or the network module cannot be loaded.
    static QList<QByteArray> certificatesFromPath(const QString &path);

    // TLS 1.2 or later, the server's certificate verified for the name Host
    // against the system's store plus Certificates (PEM or DER), or against
    // Certificates alone with ReplaceSystemStore (when there are any).
    void prepareClient(const QString &host, const QList<QByteArray> &certificates, bool replaceSystemStore = false);
    void connectToHost(const QString &host, quint16 port);
    void connectToHostEncrypted(const QString &host, quint16 port);
    void startClientEncryption();
    // Only from a handler of sslErrors: the handshake goes on despite them.
    void ignoreSslErrors();
    // Small writes go out at once (TCP_NODELAY).
    void setLowDelay();
    qint64 write(const QByteArray &data);
    QByteArray readAll();
    qint64 bytesAvailable() const;
    // Written but not yet handed to the system.
    qint64 bytesToWrite() const;
    bool lowDelay() const;
    bool flush();
    void abort();
    void disconnectFromHost();
    bool isOpen() const;
    bool isEncrypted() const;
    SocketState state() const;
    SocketError error() const;
    QString errorString() const;
    // "TLSv1.3" and the like; empty without TLS.
    QString sessionProtocol() const;
    TlsCertificateInfo peerCertificate() const;

Q_SIGNALS:
    void connected();
    void encrypted();
    void disconnected();
    void readyRead();
    void bytesWritten(qint64 bytes);
    void encryptedBytesWritten(qint64 bytes);
    void errorOccurred(TlsSocket::SocketError error);
    // The texts of the certificate errors of the handshake under way.
    void sslErrors(const QStringList &errors);

private:
    // The module could not be loaded: the connection fails (reported from
    // the event loop, as the socket reports its failures).
    void failUnavailable();

    std::unique_ptr<NetworkSocket> m_socket;
    QString m_unavailable;   // why there is no socket
    bool m_failed = false;
};

namespace NetworkModuleLoader {
// The loaded module; nullptr when it cannot be loaded (Error says why). It
// is loaded on the first call.
NetworkModule *Module();
QString Error();
} // namespace NetworkModuleLoader
