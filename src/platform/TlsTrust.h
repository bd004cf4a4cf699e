#pragma once
// The certificates a TLS client of this program trusts.
//
// Reading the system's certificate store takes a noticeable fraction of a
// second, so it is read once per run, on first use, and every connection
// after that shares the list.

#include "platform/Prompter.h"
#include <QList>
#include <QSslCertificate>
#include <QSslError>
#include <QString>
#include <functional>

class QAbstractSocket;
class QSslSocket;

namespace TlsTrust {

// The system's CA certificates, read on the first call only.
const QList<QSslCertificate> &SystemCaCertificates();

// Sets a client socket up for TLS 1.2 or later with the server's certificate
// verified against the system's store plus Additional, for the name Host.
void PrepareClientSocket(QSslSocket &Socket, const QString &Host, const QList<QSslCertificate> &Additional);
// The same with Trusted as the only certificates trusted.
void PrepareClientSocketTrusting(QSslSocket &Socket, const QString &Host, const QList<QSslCertificate> &Trusted);

// Certificate errors as one text, each named once as a sentence of its own
// ("The host name did not match ... certificate. The certificate is
// self-signed, and untrusted.").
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
// certificate errors the socket reported, Refusal the reason a certificate
// was refused beyond them (see JudgeCertificate).
SocketFailure DescribeSocketError(const QAbstractSocket &Socket, const QList<QSslError> &SslErrors,
                                  const QString &Server, const QString &Refusal = QString());

// ---- certificates the user trusts -------------------------------------------
//
// A server of the user's own accounts may present a certificate that the
// system's store does not vouch for (self-signed, or from a private
// authority). The user can trust that one certificate for that server: its
// SHA-256 fingerprint is stored with the account, and later connections
// accept exactly that certificate. Another one is shown beside the trusted
// fingerprint and taken only when the user trusts it in its place.
// The connection is never made without TLS instead.

// The SHA-256 fingerprint as "AB:CD:...".
QString Sha256Fingerprint(const QSslCertificate &Certificate);
// What the user is shown of a certificate; Server as in the messages.
CertificateDetails Describe(const QSslCertificate &Certificate, const QString &Server,
                             const QList<QSslError> &Errors);

// Where the accounts keep the fingerprints they trust
// (ProgramServices::certificateStore). The mail logic implements it over its
// account settings.
class ICertificateStore {
public:
    virtual ~ICertificateStore() = default;
    // Protocol: "POP3", "IMAP" or "SMTP". False when no account of the
    // program uses this server (nothing may then be trusted); else Stored is
    // the fingerprint the account trusts, empty when none.
    virtual bool FindAccount(const QString &Protocol, const QString &Host, quint16 Port, QString &Stored) = 0;
    // Stores the fingerprint with the account(s) using this server.
    virtual void Trust(const QString &Protocol, const QString &Host, quint16 Port, const QString &Fingerprint) = 0;
};
// An account's server tried out before the account is saved (the Test
// button of an account dialog): while the scope lives, the store treats
// Host:Port of Protocol as the account whose keys begin with Prefix.
struct AccountUnderTest {
    QString Protocol;
    QString Prefix;
    QString Host;
    int Port = 0;
};
class ScopedAccountUnderTest {
public:
    ScopedAccountUnderTest(const QString &Protocol, const QString &Prefix, const QString &Host, int Port);
    ~ScopedAccountUnderTest();
    ScopedAccountUnderTest(const ScopedAccountUnderTest &) = delete;
    ScopedAccountUnderTest &operator=(const ScopedAccountUnderTest &) = delete;

private:
    AccountUnderTest m_account;
    const AccountUnderTest *m_outer;
};
// The account being tried out; nullptr when none.
const AccountUnderTest *CurrentAccountUnderTest();

// The decision about a certificate the system's store did not vouch for.
struct Verdict {
    bool Accept = false;
    // Why it was refused, when the reason is more than the errors: another
    // certificate than the trusted one (naming both fingerprints), or the
    // user's refusal.
    QString Refusal;
    // The user was asked and did not trust it: a choice, not a failure.
    bool Declined = false;
};
// Accepts the certificate the account trusts. About any other one the user
// is asked once through the Prompter (showing the fingerprint trusted until
// now when there is one): trusted, it is stored in the trusted one's place;
// refused, the verdict gives the reason for the caller to tell (nothing is
// shown here). Server is the text of the messages ("IMAP server
// mail.example.com:993"). BeforeQuestion and AfterQuestion, when set,
// run around a question (a client stops its time-out while the user reads).
Verdict JudgeCertificate(const QString &Protocol, const QString &Host, quint16 Port, const QString &Server,
                         const QSslCertificate &Peer, const QList<QSslError> &Errors,
                         const std::function<void()> &BeforeQuestion = {},
                         const std::function<void()> &AfterQuestion = {});

// For a client's sslErrors handler: judges the socket's peer certificate and,
// when it is accepted, tells the socket to go on despite Errors. Returns the
// verdict; a refusal leaves the socket to fail the handshake.
Verdict HandleSslErrors(QSslSocket &Socket, const QString &Protocol, const QString &Host, quint16 Port,
                        const QString &Server, const QList<QSslError> &Errors,
                        const std::function<void()> &BeforeQuestion = {},
                        const std::function<void()> &AfterQuestion = {});

} // namespace TlsTrust
