#pragma once
// The certificates a TLS client of this program trusts.
//
// Reading the system's certificate store takes a noticeable fraction of a
// second, so it is read once per run, on first use, and every connection
// after that shares the list.

#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>

class QSslSocket;

namespace TlsTrust {

// The system's CA certificates, read on the first call only.
const QList<QSslCertificate> &SystemCaCertificates();

// Sets a client socket up for TLS 1.2 or later with the server's certificate
// verified against the system's store plus Additional, for the name Host.
void PrepareClientSocket(QSslSocket &Socket, const QString &Host, const QList<QSslCertificate> &Additional);

// Certificate errors as one text, each named once ("a; b").
QString ErrorsText(const QList<QSslError> &Errors);

// Whether a socket error is a failure of the secure connection itself.
bool IsTlsFailure(int SocketError);

} // namespace TlsTrust
