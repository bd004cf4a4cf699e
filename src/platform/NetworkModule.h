#pragma once
// What the program and its network module share. The module holds the
// sockets of the mail clients over Qt Network and OpenSSL; the program loads
// it with the first connection (TlsSocket), so that it starts without Qt
// Network and the libraries under it. Nothing but this header passes between
// the two: plain interfaces, Qt Core types and callbacks, no symbol of either
// side that the other would have to find.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QObject;

// A certificate as the program shows and judges it.
struct TlsCertificateInfo {
    bool Null = true;
    QByteArray Sha256;   // the digest of its DER encoding
    // "CN=..., O=..., OU=..., L=..., C=...", as the certificate has them.
    QString Subject;
    QString Issuer;
    QDateTime EffectiveDate;
    QDateTime ExpiryDate;
};

// The socket's signals, called as the socket sends them.
struct NetworkSocketEvents {
    std::function<void()> Connected;
    std::function<void()> Encrypted;
    std::function<void()> Disconnected;
    std::function<void()> ReadyRead;
    std::function<void(qint64)> BytesWritten;
    std::function<void(qint64)> EncryptedBytesWritten;
    // A QAbstractSocket::SocketError value.
    std::function<void(int)> ErrorOccurred;
    // The texts of the certificate errors of a handshake.
    std::function<void(const QStringList &)> SslErrors;
};

// One TCP connection, plain or TLS (a QSslSocket in the module).
class NetworkSocket {
public:
    virtual ~NetworkSocket() = default;
    // No event is called after this.
    virtual void DetachEvents() = 0;
    // TLS 1.2 or later with the server's certificate verified for the name
    // Host against the system's store plus Certificates (PEM or DER), or
    // against Certificates alone when ReplaceSystemStore is set and they are
    // not empty.
    virtual void PrepareClient(const QString &Host, const QList<QByteArray> &Certificates, bool ReplaceSystemStore) = 0;
    virtual void ConnectToHost(const QString &Host, quint16 Port) = 0;
    virtual void ConnectToHostEncrypted(const QString &Host, quint16 Port) = 0;
    virtual void StartClientEncryption() = 0;
    virtual void IgnoreSslErrors() = 0;
    virtual void SetLowDelay() = 0;
    virtual qint64 Write(const QByteArray &Data) = 0;
    virtual QByteArray ReadAll() = 0;
    virtual qint64 BytesAvailable() const = 0;
    // Written but not yet handed to the system.
    virtual qint64 BytesToWrite() const = 0;
    virtual bool LowDelay() const = 0;
    virtual bool Flush() = 0;
    virtual void Abort() = 0;
    virtual void DisconnectFromHost() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsEncrypted() const = 0;
    // QAbstractSocket::SocketState and SocketError values.
    virtual int State() const = 0;
    virtual int Error() const = 0;
    virtual QString ErrorString() const = 0;
    // "TLSv1.3" and the like; empty without TLS.
    virtual QString SessionProtocol() const = 0;
    virtual TlsCertificateInfo PeerCertificate() const = 0;
};

class NetworkModule {
public:
    virtual ~NetworkModule() = default;
    // A new socket; the caller owns it.
    virtual NetworkSocket *NewSocket(const NetworkSocketEvents &Events) = 0;
    // Whether TLS connections can be made (OpenSSL is there).
    virtual bool SupportsSsl() = 0;
    // The certificates of a PEM file, each as PEM; empty when the file
    // cannot be read or holds none.
    virtual QList<QByteArray> CertificatesFromPath(const QString &Path) = 0;
    // The address as the sockets write it when Text is an IP address; empty
    // when it is not one.
    virtual QString AddressText(const QString &Text) = 0;
    // Looks Host up in the system's resolver and calls Done, on Context's
    // thread and only while Context lives, with the address to connect to
    // (its first IPv4 address, else its first address), empty when it has
    // none. Returns the look-up's ID for AbortHostLookup.
    virtual int LookupHost(const QString &Host, QObject *Context, const std::function<void(const QString &)> &Done) = 0;
    virtual void AbortHostLookup(int Id) = 0;
};

// The module's entry: returns its one NetworkModule, which lives as long as
// the program.
using NetworkModuleEntry = NetworkModule *(*)();
#define VR_NETWORK_MODULE_ENTRY "VandorRelayNetworkModule"
#define VR_NETWORK_MODULE_FILE "vandor-relay-network.so"
