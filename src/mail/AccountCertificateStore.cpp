/*
 * Finds and records which certificate each mail account trusts, with Settings.ini as the shared
 * store. A protocol name becomes a list of accounts, each is compared with the host and port of
 * the connection, and the match's prefix selects the keys to read or write. A snapshot copies
 * those keys at one moment and can later roll the file back to them.
 */
#include "mail/AccountCertificateStore.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "platform/TlsTrust.h"
#include "settings/LiveSettings.h"
#include "shared/MailRecords.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include "platform/ProgramServices.h"

namespace {

const QString kSection = QStringLiteral("Servers");
const QString ImapPrefix = QStringLiteral("IMAPServer");

// One account of the settings: its key prefix, server and port.
struct AccountRef {
    QString Prefix;
    QString Host;
    int Port = 0;
};

// Order matters: FindAccount stops at the first match, while Trust writes to every match.
QList<AccountRef> Accounts(const QString &Protocol)
{
    const LiveSettings &o = Options();
    QList<AccountRef> list;
    // An account tried out in its dialog before it is saved comes first.
    if (const TlsTrust::AccountUnderTest *t = TlsTrust::CurrentAccountUnderTest())
        if (t->Protocol == Protocol)
            list << AccountRef{t->Prefix, t->Host, t->Port};
    if (Protocol == QLatin1String("POP3")) {
        // A port of zero or less becomes 110, so an account without a port still matches a
        // connection to 110.
        list << AccountRef{QStringLiteral("POPServer"), o.PopServer.Server, o.PopServer.Port > 0 ? o.PopServer.Port : 110};
        list << AccountRef{QStringLiteral("AuthenticatePOPServer"), o.AuthenticatePopServer.Server,
                           o.AuthenticatePopServer.Port > 0 ? o.AuthenticatePopServer.Port : 110};
    } else if (Protocol == QLatin1String("IMAP")) {
        list << AccountRef{ImapPrefix, o.ImapServer.Server, ImapAccountPort(o.ImapServer)};
    } else if (Protocol == QLatin1String("SMTP")) {
        const SmtpServerSettings &a = o.SmtpServer;
        // Only the first entry of a comma-separated server setting counts: "a.example,b.example"
        // gives "a.example".
        list << AccountRef{QStringLiteral("SmtpServer"), a.Server.section(QLatin1Char(','), 0, 0),
                           a.Port > 0 ? a.Port : 25};
    }
    return list;
}

// The form stored and compared: " Mail.Example.org " with port 995 becomes "mail.example.org:995".
QString ServerText(const QString &Host, int Port) { return LowerCase(Trim(Host)) + QLatin1Char(':') + QString::number(Port); }

// A blank account host matches nothing, not even a blank Host. The ports are compared as int, so a
// configured 70000 is not cut down to 4464 and matched by mistake.
bool Matches(const AccountRef &a, const QString &Host, quint16 Port)
{
    return !Trim(a.Host).isEmpty() && SameText(Trim(a.Host), Trim(Host)) && a.Port == int(Port);
}

QString SettingsFile() { return Services().appServices->SettingsFolder(QStringLiteral("Settings.ini")); }

bool IsTrustKey(const QString &Key)
{
    return Key.endsWith(QLatin1String("CertificateSHA256"), Qt::CaseInsensitive) ||
           Key.endsWith(QLatin1String("CertificateServer"), Qt::CaseInsensitive);
}

} // namespace

// IsTrustKey recognises keys by these two endings, so a changed ending must be changed there too.
QString TrustedCertificateKey(const QString &Prefix) { return Prefix + QStringLiteral("CertificateSHA256"); }
QString TrustedCertificateServerKey(const QString &Prefix) { return Prefix + QStringLiteral("CertificateServer"); }

// True with an empty Stored means the account is known but has no fingerprint for this server. On
// false, Stored is left untouched.
bool AccountCertificateStore::FindAccount(const QString &Protocol, const QString &Host, quint16 Port, QString &Stored)
{
    for (const AccountRef &a : Accounts(Protocol)) {
        if (!Matches(a, Host, Port))
            continue;
        const IniFile ini(SettingsFile());
        const QString server = ini.ReadString(kSection, TrustedCertificateServerKey(a.Prefix), QString());
        // A fingerprint saved for "old.example:995" is ignored once the account names another host
        // or port.
        Stored = SameText(Trim(server), ServerText(Host, Port))
                     ? Trim(ini.ReadString(kSection, TrustedCertificateKey(a.Prefix), QString()))
                     : QString();
        return true;
    }
    return false;
}

// Two accounts on the same server and port both receive the fingerprint. A failed write is only
// logged; the caller gets no result.
void AccountCertificateStore::Trust(const QString &Protocol, const QString &Host, quint16 Port, const QString &Fingerprint)
{
    const Routine routine("TrustCertificate");
    QDir().mkpath(QFileInfo(SettingsFile()).absolutePath());
    IniFile ini(SettingsFile());
    for (const AccountRef &a : Accounts(Protocol)) {
        if (!Matches(a, Host, Port))
            continue;
        ini.WriteString(kSection, TrustedCertificateKey(a.Prefix), Fingerprint);
        // Must be written along with the fingerprint, since FindAccount ignores a fingerprint
        // whose server text does not match.
        ini.WriteString(kSection, TrustedCertificateServerKey(a.Prefix), ServerText(Host, Port));
        Log(routine, QStringLiteral("%1 server %2 trusted, SHA-256 %3").arg(Protocol, ServerText(Host, Port), Fingerprint));
    }
    if (!ini.UpdateFile())
        Log(routine, QStringLiteral("ERROR: the trusted certificate could not be written to ") + ini.FileName());
}

TrustedCertificatesSnapshot::TrustedCertificatesSnapshot()
{
    const IniFile ini(SettingsFile());
    // The list keeps the order ReadSection gives, and operator== compares position by position.
    for (const QString &key : ini.ReadSection(kSection))
        if (IsTrustKey(key))
            m_keys.append({key, ini.ReadString(kSection, key, QString())});
}

// Removes trust keys missing from the snapshot, then writes back the lost or altered ones. Other
// keys of the section stay as they are.
void TrustedCertificatesSnapshot::Restore() const
{
    const Routine routine("TrustCertificate");
    IniFile ini(SettingsFile());
    bool changed = false;
    for (const QString &key : ini.ReadSection(kSection)) {
        if (!IsTrustKey(key))
            continue;
        const auto kept = std::find_if(m_keys.begin(), m_keys.end(),
                                       [&key](const QPair<QString, QString> &k) { return SameText(k.first, key); });
        if (kept == m_keys.end()) {
            ini.DeleteKey(kSection, key);
            changed = true;
        }
    }
    for (const QPair<QString, QString> &k : m_keys) {
        // Existence is tested separately because a missing key and a key kept with an empty value
        // both read as an empty string.
        if (!ini.ValueExists(kSection, k.first) || ini.ReadString(kSection, k.first, QString()) != k.second) {
            ini.WriteString(kSection, k.first, k.second);
            changed = true;
        }
    }
    if (!changed)
        return;
    Log(routine, QStringLiteral("The certificates trusted since are dropped"));
    if (!ini.UpdateFile())
        Log(routine, QStringLiteral("ERROR: the trusted certificates could not be written to ") + ini.FileName());
}

// Ports outside 1 to 65535 fall back to the default, so the cast cannot truncate: 70000 with
// UseSSL gives 993.
quint16 ImapAccountPort(const ImapServerSettings &Account)
{
    return quint16(Account.Port > 0 && Account.Port < 65536 ? Account.Port : (Account.UseSSL ? 993 : 143));
}

// Passing ImapPrefix makes the account share the saved IMAP account's keys.
ScopedImapAccountUnderTest::ScopedImapAccountUnderTest(const ImapServerSettings &Account)
    : m_scope(QStringLiteral("IMAP"), ImapPrefix, Trim(Account.Server), ImapAccountPort(Account))
{
}
