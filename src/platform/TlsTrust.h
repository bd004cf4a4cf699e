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

class QAbstractSocket;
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

// What an error of a client's socket means for its session.
struct SocketFailure {
    enum Kind {
        None,        // the server closed the connection: the disconnected signal reports it
        Certificate, // the certificate was refused or the secure connection failed
        Network      // the server could not be reached or the connection broke
    };
    Kind What = None;
    QString Message;
};

// Describes the socket's current error for a client of Server (the kind and
// name of the server, "IMAP server mail.example.com"); SslErrors are the
// certificate errors the socket reported.
SocketFailure DescribeSocketError(const QAbstractSocket &Socket, const QList<QSslError> &SslErrors,
                                  const QString &Server);

} // namespace TlsTrust
