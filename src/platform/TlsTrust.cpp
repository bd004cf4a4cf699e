#include "platform/TlsTrust.h"

#include <QSslConfiguration>
#include <QSslSocket>
#include <QStringList>

namespace TlsTrust {

const QList<QSslCertificate> &SystemCaCertificates()
{
    static const QList<QSslCertificate> certificates = QSslConfiguration::systemCaCertificates();
    return certificates;
}

void PrepareClientSocket(QSslSocket &Socket, const QString &Host, const QList<QSslCertificate> &Additional)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setCaCertificates(SystemCaCertificates() + Additional);
    Socket.setSslConfiguration(config);
    Socket.setPeerVerifyName(Host);
}

QString ErrorsText(const QList<QSslError> &Errors)
{
    QStringList texts;
    for (const QSslError &e : Errors)
        texts << e.errorString();
    texts.removeDuplicates();
    return texts.join(QStringLiteral("; "));
}

bool IsTlsFailure(int SocketError)
{
    return SocketError == QAbstractSocket::SslHandshakeFailedError || SocketError == QAbstractSocket::SslInternalError ||
           SocketError == QAbstractSocket::SslInvalidUserDataError;
}

SocketFailure DescribeSocketError(const QAbstractSocket &Socket, const QList<QSslError> &SslErrors,
                                  const QString &Server)
{
    const QAbstractSocket::SocketError error = Socket.error();
    if (error == QAbstractSocket::RemoteHostClosedError)
        return {};
    if (!SslErrors.isEmpty())
        return {SocketFailure::Certificate, QStringLiteral("The certificate of the ") + Server +
                                                QStringLiteral(" could not be verified: ") + ErrorsText(SslErrors)};
    if (IsTlsFailure(error))
        return {SocketFailure::Certificate, QStringLiteral("The secure connection to the ") + Server +
                                                QStringLiteral(" failed: ") + Socket.errorString()};
    return {SocketFailure::Network,
            QStringLiteral("Unable to reach the ") + Server + QStringLiteral(": ") + Socket.errorString()};
}

} // namespace TlsTrust
