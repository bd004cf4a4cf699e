#pragma once
// The certificates the user trusted for the servers of the mail accounts
// (POP3, the IMAP account, SMTP). Each account keeps, beside its other keys
// in Settings.ini, the SHA-256 fingerprint of the certificate it trusts and
// the server it was trusted for:
//   POPServerCertificateSHA256 / POPServerCertificateServer ("host:port"),
//   AuthenticatePOPServer..., IMAPServer..., SmtpServer...
// A fingerprint counts only while the account still names that server, so
// a changed server is asked about afresh. The settings' own records never
// carry these keys, so saving the Options keeps them.
// An account tried out in its dialog before it is saved counts as well
// (TlsTrust::ScopedAccountUnderTest). The TLS clients reach the store
// through ProgramServices::certificateStore.
#include "platform/TlsTrust.h"
#include <QList>
#include <QPair>
#include <QString>

struct ImapServerSettings;

// The store over the program's accounts.
class AccountCertificateStore : public TlsTrust::ICertificateStore {
public:
    bool FindAccount(const QString &Protocol, const QString &Host, quint16 Port, QString &Stored) override;
    void Trust(const QString &Protocol, const QString &Host, quint16 Port, const QString &Fingerprint) override;
};

// The keys of an account (Prefix "POPServer", "AuthenticatePOPServer",
// "IMAPServer" or "SmtpServer").
QString TrustedCertificateKey(const QString &Prefix);
QString TrustedCertificateServerKey(const QString &Prefix);

// The port an IMAP account connects to (993 with SSL, else 143, when it
// names none).
quint16 ImapAccountPort(const ImapServerSettings &Account);

// The certificates the accounts trust at one moment (the fingerprint and
// server keys of Settings.ini), to be put back when what was done since is
// abandoned: a set-up wizard that is cancelled keeps no trust the user gave
// while it was open.
class TrustedCertificatesSnapshot {
public:
    TrustedCertificatesSnapshot();
    // Writes the keys back as they were, and removes those added since.
    void Restore() const;
    // Both hold the same keys with the same values.
    bool operator==(const TrustedCertificatesSnapshot &Other) const { return m_keys == Other.m_keys; }

private:
    QList<QPair<QString, QString>> m_keys;
};

// An IMAP account shown in a window before it is stored (the set-up
// wizard's): while the scope lives, a certificate the user trusts for its
// server is kept as the IMAP account's, as the Options dialog's account.
class ScopedImapAccountUnderTest {
public:
    explicit ScopedImapAccountUnderTest(const ImapServerSettings &Account);

private:
    TlsTrust::ScopedAccountUnderTest m_scope;
};
