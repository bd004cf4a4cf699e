// The network module: the mail clients' sockets over QSslSocket. The program
// loads it with its first connection (TlsSocket), so that it starts without
// Qt Network, OpenSSL's loader and the Kerberos and proxy libraries under it.

#include "platform/NetworkModule.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <memory>

namespace {

// Reading the system's certificate store takes a noticeable fraction of a
// second: it is read once, on first use, and every connection shares it.
const QList<QSslCertificate> &SystemCaCertificates()
{
    static const QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    return certificates;
}

QList<QSslCertificate> ParsedCertificates(const QList<QByteArray> &encoded)
{
    QList<QSslCertificate> out;
    for (const QByteArray &data : encoded) {
        const QSsl::EncodingFormat format = data.contains("-----BEGIN") ? QSsl::Pem : QSsl::Der;
        out += QSslCertificate::fromData(data, format);
    }
    return out;
}

QString DistinguishedName(const QSslCertificate &c, bool issuer)
{
    const auto info = [&](QSslCertificate::SubjectInfo what) {
        return (issuer ? c.issuerInfo(what) : c.subjectInfo(what)).join(QStringLiteral(", "));
    };
    QStringList parts;
    for (const auto &[what, label] :
         {std::pair{QSslCertificate::CommonName, "CN"}, std::pair{QSslCertificate::Organization, "O"},
          std::pair{QSslCertificate::OrganizationalUnitName, "OU"}, std::pair{QSslCertificate::LocalityName, "L"},
          std::pair{QSslCertificate::CountryName, "C"}}) {
        const QString value = info(what);
        if (!value.isEmpty())
            parts << QLatin1String(label) + QLatin1Char('=') + value;
    }
    return parts.join(QStringLiteral(", "));
}

class QtSocket final : public NetworkSocket {
public:
    explicit QtSocket(const NetworkSocketEvents &events) : m_events(events)
    {
        QSslSocket *s = &m_socket;
        QObject::connect(s, &QSslSocket::connected, s, [this] { call(m_events.Connected); });
        QObject::connect(s, &QSslSocket::encrypted, s, [this] { call(m_events.Encrypted); });
        QObject::connect(s, &QSslSocket::disconnected, s, [this] { call(m_events.Disconnected); });
        QObject::connect(s, &QSslSocket::readyRead, s, [this] { call(m_events.ReadyRead); });
        QObject::connect(s, &QSslSocket::bytesWritten, s, [this](qint64 n) {
            if (const auto event = m_events.BytesWritten)
                event(n);
        });
        QObject::connect(s, &QSslSocket::encryptedBytesWritten, s, [this](qint64 n) {
            if (const auto event = m_events.EncryptedBytesWritten)
                event(n);
        });
        QObject::connect(s, &QSslSocket::errorOccurred, s, [this](QAbstractSocket::SocketError e) {
            if (const auto event = m_events.ErrorOccurred)
                event(int(e));
        });
        QObject::connect(s, qOverload<const QList<QSslError> &>(&QSslSocket::sslErrors), s,
                         [this](const QList<QSslError> &errors) {
                             QStringList texts;
                             for (const QSslError &e : errors)
                                 texts << e.errorString();
                             if (const auto event = m_events.SslErrors)
                                 event(texts);
                         });
    }
    ~QtSocket() override { DetachEvents(); }

    void DetachEvents() override
    {
        m_socket.disconnect();
        m_events = NetworkSocketEvents();
    }

    void PrepareClient(const QString &Host, const QList<QByteArray> &Certificates, bool ReplaceSystemStore) override
    {
        const QList<QSslCertificate> given = ParsedCertificates(Certificates);
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setProtocol(QSsl::TlsV1_2OrLater);
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        config.setCaCertificates(ReplaceSystemStore && !given.isEmpty() ? given : SystemCaCertificates() + given);
        m_socket.setSslConfiguration(config);
        m_socket.setPeerVerifyName(Host);
    }
    void ConnectToHost(const QString &Host, quint16 Port) override { m_socket.connectToHost(Host, Port); }
    void ConnectToHostEncrypted(const QString &Host, quint16 Port) override
    {
        m_socket.connectToHostEncrypted(Host, Port);
    }
    void StartClientEncryption() override { m_socket.startClientEncryption(); }
    void IgnoreSslErrors() override { m_socket.ignoreSslErrors(); }
    void SetLowDelay() override { m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1); }
    qint64 Write(const QByteArray &Data) override { return m_socket.write(Data); }
    QByteArray ReadAll() override { return m_socket.readAll(); }
    qint64 BytesAvailable() const override { return m_socket.bytesAvailable(); }
    qint64 BytesToWrite() const override { return m_socket.bytesToWrite(); }
    bool LowDelay() const override
    {
        return const_cast<QSslSocket &>(m_socket).socketOption(QAbstractSocket::LowDelayOption).toInt() == 1;
    }
    bool Flush() override { return m_socket.flush(); }
    void Abort() override { m_socket.abort(); }
    void DisconnectFromHost() override { m_socket.disconnectFromHost(); }
    bool IsOpen() const override { return m_socket.isOpen(); }
    bool IsEncrypted() const override { return m_socket.isEncrypted(); }
    int State() const override { return int(m_socket.state()); }
    int Error() const override { return int(m_socket.error()); }
    QString ErrorString() const override { return m_socket.errorString(); }
    QString SessionProtocol() const override
    {
        return m_socket.isEncrypted() ? m_socket.sessionCipher().protocolString() : QString();
    }
    TlsCertificateInfo PeerCertificate() const override
    {
        const QSslCertificate c = m_socket.peerCertificate();
        TlsCertificateInfo info;
        info.Null = c.isNull();
        if (info.Null)
            return info;
        info.Sha256 = c.digest(QCryptographicHash::Sha256);
        info.Subject = DistinguishedName(c, false);
        info.Issuer = DistinguishedName(c, true);
        info.EffectiveDate = c.effectiveDate();
        info.ExpiryDate = c.expiryDate();
        return info;
    }

private:
    // A copy is called: the handler may detach the events.
    static void call(std::function<void()> event)
    {
        if (event)
            event();
    }

    NetworkSocketEvents m_events;
    QSslSocket m_socket;
};

class QtNetworkModule final : public NetworkModule {
public:
    NetworkSocket *NewSocket(const NetworkSocketEvents &Events) override { return new QtSocket(Events); }
    bool SupportsSsl() override { return QSslSocket::supportsSsl(); }
    QList<QByteArray> CertificatesFromPath(const QString &Path) override
    {
        QList<QByteArray> out;
        for (const QSslCertificate &c : QSslCertificate::fromPath(Path))
            out << c.toPem();
        return out;
    }
    QString AddressText(const QString &Text) override
    {
        QHostAddress address;
        return address.setAddress(Text) ? address.toString() : QString();
    }
    int LookupHost(const QString &Host, QObject *Context, const std::function<void(const QString &)> &Done) override
    {
        return QHostInfo::lookupHost(Host, Context, [Done](const QHostInfo &info) {
            QString found;
            if (info.error() == QHostInfo::NoError) {
                for (const QHostAddress &a : info.addresses())
                    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                        found = a.toString();
                        break;
                    }
                if (found.isEmpty() && !info.addresses().isEmpty())
                    found = info.addresses().first().toString();
            }
            Done(found);
        });
    }
    void AbortHostLookup(int Id) override { QHostInfo::abortHostLookup(Id); }
};

} // namespace

extern "C" Q_DECL_EXPORT NetworkModule *VandorRelayNetworkModule()
{
    static QtNetworkModule module;
    return &module;
}
