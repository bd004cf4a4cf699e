#include "platform/TlsTrust.h"
#include "platform/ProgramServices.h"

#include <QCryptographicHash>
#include <QDateTime>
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
    PrepareClientSocketTrusting(Socket, Host, SystemCaCertificates() + Additional);
}

void PrepareClientSocketTrusting(QSslSocket &Socket, const QString &Host, const QList<QSslCertificate> &Trusted)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    config.setCaCertificates(Trusted);
    Socket.setSslConfiguration(config);
    Socket.setPeerVerifyName(Host);
}

QString ErrorsText(const QList<QSslError> &Errors)
{
    QStringList texts;
    for (const QSslError &e : Errors) {
        QString text = e.errorString().trimmed();
        if (text.isEmpty())
            continue;
        text[0] = text[0].toUpper();
        if (!text.endsWith(QLatin1Char('.')))
            text += QLatin1Char('.');
        texts << text;
    }
    texts.removeDuplicates();
    return texts.join(QLatin1Char(' '));
}

bool IsTlsFailure(int SocketError)
{
    return SocketError == QAbstractSocket::SslHandshakeFailedError || SocketError == QAbstractSocket::SslInternalError ||
           SocketError == QAbstractSocket::SslInvalidUserDataError;
}

SocketFailure DescribeSocketError(const QAbstractSocket &Socket, const QList<QSslError> &SslErrors,
                                  const QString &Server, const QString &Refusal)
{
    const QAbstractSocket::SocketError error = Socket.error();
    if (!Refusal.isEmpty())
        return {SocketFailure::Certificate, Refusal};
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

// ---- certificates the user trusts -------------------------------------------

namespace {
QString CertificateTime(const QDateTime &time)
{
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss 'UTC'")) : QString();
}

QString Names(const QStringList &parts) { return parts.join(QStringLiteral(", ")); }

QString DistinguishedName(const QSslCertificate &c, bool issuer)
{
    const auto info = [&](QSslCertificate::SubjectInfo what) {
        return issuer ? c.issuerInfo(what) : c.subjectInfo(what);
    };
    QStringList parts;
    for (const auto &[what, label] :
         {std::pair{QSslCertificate::CommonName, "CN"}, std::pair{QSslCertificate::Organization, "O"},
          std::pair{QSslCertificate::OrganizationalUnitName, "OU"}, std::pair{QSslCertificate::LocalityName, "L"},
          std::pair{QSslCertificate::CountryName, "C"}}) {
        const QString value = Names(info(what));
        if (!value.isEmpty())
            parts << QLatin1String(label) + QLatin1Char('=') + value;
    }
    return parts.join(QStringLiteral(", "));
}

// Control characters of a certificate's texts are shown as blanks.
QString Printable(QString text)
{
    for (QChar &c : text)
        if (c.unicode() < 32 || c.unicode() == 127)
            c = QLatin1Char(' ');
    return text;
}
} // namespace

QString Sha256Fingerprint(const QSslCertificate &Certificate)
{
    const QByteArray hex = Certificate.digest(QCryptographicHash::Sha256).toHex().toUpper();
    QStringList pairs;
    for (int i = 0; i + 1 < hex.size(); i += 2)
        pairs << QString::fromLatin1(hex.mid(i, 2));
    return pairs.join(QLatin1Char(':'));
}

CertificateDetails Describe(const QSslCertificate &Certificate, const QString &Server, const QList<QSslError> &Errors)
{
    CertificateDetails d;
    d.Server = Server;
    d.Subject = Printable(DistinguishedName(Certificate, false));
    d.Issuer = Printable(DistinguishedName(Certificate, true));
    d.ValidFrom = CertificateTime(Certificate.effectiveDate());
    d.ValidUntil = CertificateTime(Certificate.expiryDate());
    d.Sha256 = Sha256Fingerprint(Certificate);
    d.Problems = Printable(ErrorsText(Errors));
    return d;
}

namespace {
const AccountUnderTest *g_underTest = nullptr;
}

ScopedAccountUnderTest::ScopedAccountUnderTest(const QString &Protocol, const QString &Prefix, const QString &Host,
                                               int Port)
    : m_account{Protocol, Prefix, Host, Port}, m_outer(g_underTest)
{
    g_underTest = &m_account;
}

ScopedAccountUnderTest::~ScopedAccountUnderTest() { g_underTest = m_outer; }

const AccountUnderTest *CurrentAccountUnderTest() { return g_underTest; }

Verdict JudgeCertificate(const QString &Protocol, const QString &Host, quint16 Port, const QString &Server,
                         const QSslCertificate &Peer, const QList<QSslError> &Errors,
                         const std::function<void()> &BeforeQuestion, const std::function<void()> &AfterQuestion)
{
    QString stored;
    ICertificateStore &store = *Services().certificateStore;
    if (Peer.isNull() || !store.FindAccount(Protocol, Host, Port, stored))
        return {};
    const QString presented = Sha256Fingerprint(Peer);
    const QString trusted = stored.trimmed();
    if (!trusted.isEmpty() && trusted.compare(presented, Qt::CaseInsensitive) == 0)
        return {true, QString()};
    // A server that trusts none yet, or one that presents another certificate
    // than the trusted one: the user sees it (beside the trusted one) and
    // decides. Only the caller tells a refusal.
    CertificateDetails details = Describe(Peer, Server, Errors);
    details.TrustedSha256 = trusted;
    if (BeforeQuestion)
        BeforeQuestion();
    const bool trust = Services().prompter->TrustCertificate(details);
    if (AfterQuestion)
        AfterQuestion();
    if (!trust) {
        if (!trusted.isEmpty())
            return {false, QStringLiteral("The ") + Server +
                               QStringLiteral(" presented a different certificate than the one you trusted for it, "
                                              "and you did not trust the new one.  Trusted certificate (SHA-256): ") +
                               trusted + QStringLiteral("; certificate presented now (SHA-256): ") + presented,
                    true};
        return {false, QStringLiteral("The certificate of the ") + Server +
                           QStringLiteral(" could not be verified, and you did not trust it (SHA-256 fingerprint ") +
                           presented + QStringLiteral("): ") + ErrorsText(Errors),
                true};
    }
    store.Trust(Protocol, Host, Port, presented);
    return {true, QString()};
}

Verdict HandleSslErrors(QSslSocket &Socket, const QString &Protocol, const QString &Host, quint16 Port,
                        const QString &Server, const QList<QSslError> &Errors,
                        const std::function<void()> &BeforeQuestion, const std::function<void()> &AfterQuestion)
{
    const Verdict verdict =
        JudgeCertificate(Protocol, Host, Port, Server, Socket.peerCertificate(), Errors, BeforeQuestion, AfterQuestion);
    if (verdict.Accept)
        Socket.ignoreSslErrors();
    return verdict;
}

} // namespace TlsTrust
