/*
 * Finds the mail accounts that Thunderbird and Evolution have set up on this computer and turns
 * them into this program's POP3, SMTP and IMAP settings. One reader per program parses its files
 * into MailProgramAccount records; ReadMailProgramAccounts joins them in a fixed order and makes
 * their names unique. The Get... functions then pick a record by name, or the first that fits, and
 * the ...SettingsOf functions convert it, filling in a missing port. Nothing is cached: each call
 * of MailProgramAccounts reads the files again, from the places set by SetMailProgramPlaces or
 * else the user's own. Passwords are not read, so the settings leave here with an empty one.
 */
#include "mail/MailProgramAccounts.h"
#include "platform/Errors.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include "platform/ProgramServices.h"

namespace {

// Bounds: a settings file larger than this is not a settings file.
constexpr qint64 MaxPrefsBytes = 16 * 1024 * 1024;
// For profiles.ini and for each of Evolution's .source files.
constexpr qint64 MaxKeyFileBytes = 256 * 1024;
// This and the next two caps keep a damaged or huge configuration from making the reading endless;
// entries past a cap are left out without an error.
constexpr int MaxProfiles = 64;
constexpr int MaxSources = 2000;
constexpr int MaxAccountsPerProfile = 500;

// These names are shown to the user, tell accounts of the same name apart and are what
// ProposedOutgoingServer reports as its source.
const QString Thunderbird = QStringLiteral("Thunderbird");
const QString Evolution = QStringLiteral("Evolution");

// The file's text, or nothing when it is missing, unreadable or too large.
QString ReadBounded(const QString &path, qint64 limit)
{
    // An empty result can also mean an empty file. The callers need no difference: without text
    // they find no preferences or sections, and so no accounts.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > limit)
        return QString();
    // The size was checked above, but the file may grow before it is read; the cut keeps the bound
    // even then.
    return DecodeText(f.read(limit + 1).left(limit));
}

// Gives 0 for text that is no usable port: "993" gives 993, while "", "abc", "0" and "70000" all
// give 0. The ...SettingsOf functions take 0 as "not set" and put the protocol's usual port in its
// place.
int ToPort(const QString &text)
{
    bool ok = false;
    const int port = text.trimmed().toInt(&ok);
    return ok && port > 0 && port < 65536 ? port : 0;
}

// ---- Thunderbird --------------------------------------------------------------------------

// The preferences of a prefs.js: user_pref("name", value); with value a
// string in double quotes (backslash escapes as JavaScript writes them), a
// number or true/false. Lines that are not whole preferences are skipped.
class Prefs {
public:
    // Each preference must stand whole on one line. A line that fails to parse is dropped by
    // itself and the rest still count.
    explicit Prefs(const QString &text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString &line : lines)
            ParseLine(line.trimmed());
    }
    // Empty for a missing preference as well as for an empty one; where that matters, ask Has.
    QString Get(const QString &name) const { return m_values.value(name); }
    bool Has(const QString &name) const { return m_values.contains(name); }
    // The names that start with prefix and end with suffix, in file order.
    QStringList Middles(const QString &prefix, const QString &suffix) const
    {
        QStringList out;
        // The size test keeps prefix and suffix from overlapping. "mail.account.account1.server"
        // gives "account1", but "mail.account.server" has 19 characters against 13 + 7 and is
        // passed over, though it starts and ends as asked.
        for (const QString &name : m_order)
            if (name.startsWith(prefix) && name.endsWith(suffix) && name.size() > prefix.size() + suffix.size())
                out << name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
        return out;
    }

private:
    // Expects i at the opening quote and leaves it just past the closing one. On false, i and out
    // may be half changed, so the caller must drop the line.
    static bool ReadString(const QString &s, int &i, QString &out)
    {
        if (i >= s.size() || s.at(i) != QLatin1Char('"'))
            return false;
        ++i;
        out.clear();
        while (i < s.size()) {
            const QChar c = s.at(i++);
            if (c == QLatin1Char('"'))
                return true;
            if (c != QLatin1Char('\\')) {
                out += c;
                continue;
            }
            // A backslash as the last character has nothing to escape, so the string is broken.
            if (i >= s.size())
                return false;
            const QChar e = s.at(i++);
            switch (e.unicode()) {
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'u':
            case 'x': {
                const int digits = e == QLatin1Char('u') ? 4 : 2;
                bool ok = false;
                const uint code = s.mid(i, digits).toUInt(&ok, 16);
                if (!ok || s.mid(i, digits).size() != digits)
                    return false;
                out += QChar(char16_t(code));
                i += digits;
                break;
            }
            // Covers \" and \\, and any other escaped character, which stands for itself.
            default: out += e; break;
            }
        }
        return false; // the string never ended
    }
    static void SkipBlanks(const QString &s, int &i)
    {
        while (i < s.size() && s.at(i).isSpace())
            ++i;
    }
    // Takes a line such as user_pref("mail.server.server1.port", 993); and stores "993" under the
    // name. Strings, numbers and true/false are all kept as text, and the readers convert them.
    void ParseLine(const QString &s)
    {
        static const QString head = QStringLiteral("user_pref(");
        if (!s.startsWith(head))
            return;
        int i = head.size();
        SkipBlanks(s, i);
        QString name, value;
        if (!ReadString(s, i, name))
            return;
        SkipBlanks(s, i);
        if (i >= s.size() || s.at(i) != QLatin1Char(','))
            return;
        ++i;
        SkipBlanks(s, i);
        if (i < s.size() && s.at(i) == QLatin1Char('"')) {
            if (!ReadString(s, i, value))
                return;
        } else {
            // A bare value runs to the next blank or closing parenthesis. It has no quotes, so
            // neither character can belong to it.
            const int start = i;
            while (i < s.size() && s.at(i) != QLatin1Char(')') && !s.at(i).isSpace())
                ++i;
            value = s.mid(start, i - start);
            if (value.isEmpty())
                return;
        }
        SkipBlanks(s, i);
        // Anything after ");" is ignored, while a line cut off before it is not stored.
        if (!s.mid(i).startsWith(QLatin1String(");")))
            return;
        // A name set twice keeps its first place in the order, but the later value wins.
        if (!m_values.contains(name))
            m_order << name;
        m_values.insert(name, value);
    }

    QHash<QString, QString> m_values;
    QStringList m_order;
};

// Reads both an incoming server's socketType and an outgoing server's try_ssl. A missing or
// unreadable value becomes 0 and so means no encryption.
MailSecurity SecurityOfSocketType(const QString &value)
{
    switch (value.trimmed().toInt()) {
    case 1: // "try STARTTLS" of old versions
    case 2: return MailSecurity::StartTls;
    case 3: return MailSecurity::Tls;
    default: return MailSecurity::None;
    }
}

// Follows the references between preferences: an account names its server and its identities, and
// the identity names its outgoing server. An account without a POP3 or IMAP server, or without a
// host, is left out. A missing prefs.js gives an empty list.
QList<MailProgramAccount> ReadPrefsAccounts(const QString &prefsFile)
{
    QList<MailProgramAccount> out;
    const Prefs prefs(ReadBounded(prefsFile, MaxPrefsBytes));

    QStringList accounts =
        prefs.Get(QStringLiteral("mail.accountmanager.accounts")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &a : accounts)
        a = a.trimmed();
    // Without the list, the accounts are gathered from the preferences that give each one a
    // server.
    if (accounts.isEmpty())
        accounts = prefs.Middles(QStringLiteral("mail.account."), QStringLiteral(".server"));
    const QString defaultAccount = prefs.Get(QStringLiteral("mail.accountmanager.defaultaccount")).trimmed();
    // The default account goes first because the callers take the first account that fits. It is
    // moved, not added: a default that the list does not name stays out.
    if (accounts.removeAll(defaultAccount) > 0)
        accounts.prepend(defaultAccount);

    QStringList smtpServers = prefs.Get(QStringLiteral("mail.smtpservers")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString &s : smtpServers)
        s = s.trimmed();
    // The outgoing server for identities that name none: the stated default, or else the first one
    // listed.
    QString defaultSmtp = prefs.Get(QStringLiteral("mail.smtp.defaultserver")).trimmed();
    if (defaultSmtp.isEmpty() && !smtpServers.isEmpty())
        defaultSmtp = smtpServers.first();

    for (const QString &account : accounts) {
        if (out.size() >= MaxAccountsPerProfile)
            break;
        const QString server = prefs.Get(QStringLiteral("mail.account.%1.server").arg(account)).trimmed();
        if (server.isEmpty())
            continue;
        const auto serverPref = [&](const char *key) {
            return prefs.Get(QStringLiteral("mail.server.%1.%2").arg(server, QLatin1String(key)));
        };
        const QString type = serverPref("type").trimmed().toLower();
        if (type != QLatin1String("pop3") && type != QLatin1String("imap"))
            continue; // local folders, news, feeds
        MailProgramAccount a;
        a.Program = Thunderbird;
        a.Protocol = type;
        // A server renamed in the account settings keeps its first name in
        // hostname and userName; the real ones are the "real" prefs.
        a.Incoming.Host = serverPref("realhostname").trimmed();
        if (a.Incoming.Host.isEmpty())
            a.Incoming.Host = serverPref("hostname").trimmed();
        if (a.Incoming.Host.isEmpty())
            continue;
        a.Incoming.UserName = serverPref("realuserName");
        if (a.Incoming.UserName.isEmpty())
            a.Incoming.UserName = serverPref("userName");
        a.Incoming.Port = ToPort(serverPref("port"));
        a.Incoming.Security = SecurityOfSocketType(serverPref("socketType"));
        // The older isSecure counts only where socketType is absent. A socketType that is present
        // decides even when it is 0.
        if (!prefs.Has(QStringLiteral("mail.server.%1.socketType").arg(server)) &&
            serverPref("isSecure") == QLatin1String("true"))
            a.Incoming.Security = MailSecurity::Tls;
        a.Name = serverPref("name").trimmed();

        QString smtp;
        // Only the first identity is used: "id1,id2" gives "id1". Its address becomes the sender.
        const QString identity = prefs.Get(QStringLiteral("mail.account.%1.identities").arg(account))
                                     .section(QLatin1Char(','), 0, 0)
                                     .trimmed();
        if (!identity.isEmpty()) {
            const auto idPref = [&](const char *key) {
                return prefs.Get(QStringLiteral("mail.identity.%1.%2").arg(identity, QLatin1String(key)));
            };
            a.Sender = MakeSmtpAddress(idPref("useremail").trimmed(), idPref("fullName").trimmed());
            a.Organization = idPref("organization").trimmed();
            smtp = idPref("smtpServer").trimmed();
        }
        // Also reached by an account without an identity, which then sends through the default
        // server.
        if (smtp.isEmpty())
            smtp = defaultSmtp;
        if (!smtp.isEmpty()) {
            const auto smtpPref = [&](const char *key) {
                return prefs.Get(QStringLiteral("mail.smtpserver.%1.%2").arg(smtp, QLatin1String(key)));
            };
            a.Smtp.Host = smtpPref("hostname").trimmed();
            a.Smtp.Port = ToPort(smtpPref("port"));
            a.Smtp.Security = SecurityOfSocketType(smtpPref("try_ssl"));
            a.Smtp.UserName = smtpPref("username");
            // Method 1 is "no authentication" (0 in the oldest versions'
            // auth_method); the others log in with the user name.
            const QString method = smtpPref("authMethod").trimmed();
            // Missing preferences read as empty and so do not forbid the log-on: a user name alone
            // is enough to turn it on.
            a.Smtp.UseAuth = !a.Smtp.UserName.isEmpty() && method != QLatin1String("1") &&
                             smtpPref("auth_method").trimmed() != QLatin1String("0");
        }
        // The name is what the user picks from and what FindAccount looks up, so it must not stay
        // empty. The sender's address comes first, then "user@host".
        if (a.Name.isEmpty())
            a.Name = a.Sender.Address.isEmpty() ? a.Incoming.UserName + QLatin1Char('@') + a.Incoming.Host
                                                : a.Sender.Address;
        out << a;
    }
    return out;
}

// ---- Evolution ----------------------------------------------------------------------------

// A key file value with the escapes GLib writes (\s \n \t \r \\).
QString KeyFileValue(const IniFile &file, const QString &group, const QString &key)
{
    const QString raw = file.ReadString(group, key, QString());
    if (!raw.contains(QLatin1Char('\\')))
        return raw.trimmed();
    QString out;
    for (int i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        // A lone backslash at the end of the value is kept as it is.
        if (c != QLatin1Char('\\') || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const QChar e = raw.at(++i);
        switch (e.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        default: out += e; break;
        }
    }
    return out.trimmed();
}

// An unknown or missing method counts as no encryption.
MailSecurity SecurityOfMethod(const QString &method)
{
    if (method.compare(QLatin1String("ssl-on-alternate-port"), Qt::CaseInsensitive) == 0)
        return MailSecurity::Tls;
    if (method.compare(QLatin1String("starttls-on-standard-port"), Qt::CaseInsensitive) == 0)
        return MailSecurity::StartTls;
    return MailSecurity::None;
}

// Fills a server from one source, for the incoming side and for the transport alike, since both
// keep the same groups. Every field is overwritten.
void ReadServer(const IniFile &source, MailProgramServer &server)
{
    const QString auth = QStringLiteral("Authentication");
    server.Host = KeyFileValue(source, auth, QStringLiteral("Host"));
    server.Port = ToPort(KeyFileValue(source, auth, QStringLiteral("Port")));
    server.UserName = KeyFileValue(source, auth, QStringLiteral("User"));
    server.Security = SecurityOfMethod(KeyFileValue(source, QStringLiteral("Security"), QStringLiteral("Method")));
    const QString method = KeyFileValue(source, auth, QStringLiteral("Method"));
    // A log-on needs a user name and a method other than "none". PopSettingsOf and ImapSettingsOf
    // do not look at this flag; it matters for sending.
    server.UseAuth = !server.UserName.isEmpty() && !method.isEmpty() &&
                     method.compare(QLatin1String("none"), Qt::CaseInsensitive) != 0;
}

// A source without the key counts as enabled, since only the word "false" turns it off.
bool Disabled(const IniFile &source)
{
    return KeyFileValue(source, QStringLiteral("Data Source"), QStringLiteral("Enabled"))
               .compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

// ---- Names and defaults -------------------------------------------------------------------

int DefaultPort(const QString &protocol, MailSecurity security)
{
    const bool tls = security == MailSecurity::Tls;
    if (protocol == QLatin1String("imap"))
        return tls ? 993 : 143;
    if (protocol == QLatin1String("pop3"))
        return tls ? 995 : 110;
    return tls ? 465 : 25;
}

// Null means the user's own places, worked out anew on each call.
const MailProgramPlaces *g_places = nullptr;

// Returns a pointer into the given list, so the list must outlive its use; callers keep it in a
// local variable for that reason. The comparison is exact, including case.
const MailProgramAccount *FindAccount(const QList<MailProgramAccount> &accounts, const QString &name)
{
    for (const MailProgramAccount &a : accounts)
        if (a.Name == name)
            return &a;
    return nullptr;
}

void ShowAccountError(const QString &name, const QString &program, const QString &error)
{
    // One arg call fills all three places in a single pass, so a "%1" inside an account name is
    // not replaced in turn. The program is empty when no accounts were found at all.
    Services().prompter->Message(QStringLiteral("An error was encountered retrieving the %1 Account, %2: %3")
                                     .arg(program.isEmpty() ? QStringLiteral("mail program's") : program, name, error),
                                 MsgKind::Error, mbOK);
}

} // namespace

MailProgramPlaces MailProgramPlaces::Current()
{
    MailProgramPlaces p;
    p.Home = QDir::homePath();
    p.ConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    return p;
}

// Reads every listed profile, not just the one in use; the order only decides whose accounts come
// first.
QList<MailProgramAccount> ReadThunderbirdAccounts(const QString &ProfilesFolder)
{
    QList<MailProgramAccount> out;
    const QString ini = QDir(ProfilesFolder).filePath(QStringLiteral("profiles.ini"));
    if (!QFileInfo(ini).isFile())
        return out;
    IniFile profiles;
    profiles.SetText(ReadBounded(ini, MaxKeyFileBytes));

    // The profile in use first: the install's default, else the one marked
    // Default=1, else the first listed.
    struct Profile {
        QString path;
        bool relative = true;
        bool marked = false;
    };
    QList<Profile> list;
    QString inUse;
    for (const QString &section : profiles.ReadSections()) {
        // The first Install section with a Default wins; later ones are ignored.
        if (section.startsWith(QLatin1String("Install"), Qt::CaseInsensitive) && inUse.isEmpty())
            inUse = profiles.ReadString(section, QStringLiteral("Default"), QString()).trimmed();
        if (!section.startsWith(QLatin1String("Profile"), Qt::CaseInsensitive) || list.size() >= MaxProfiles)
            continue;
        Profile p;
        p.path = profiles.ReadString(section, QStringLiteral("Path"), QString()).trimmed();
        // A missing IsRelative counts as relative.
        p.relative = profiles.ReadString(section, QStringLiteral("IsRelative"), QStringLiteral("1")).trimmed() !=
                     QLatin1String("0");
        p.marked = profiles.ReadString(section, QStringLiteral("Default"), QString()).trimmed() == QLatin1String("1");
        if (!p.path.isEmpty())
            list << p;
    }
    int first = -1;
    // The install's default is compared with the profile's Path as written in the file, before
    // either is made into a full path.
    for (int i = 0; i < list.size() && first < 0; ++i)
        if (!inUse.isEmpty() && list[i].path == inUse)
            first = i;
    for (int i = 0; i < list.size() && first < 0; ++i)
        if (list[i].marked)
            first = i;
    // At 0 the profile is already in front, and -1 means that none was chosen. The other profiles
    // keep their order.
    if (first > 0)
        list.move(first, 0);

    for (const Profile &p : list) {
        // A relative path lies beside profiles.ini.
        const QString folder = p.relative ? QDir(ProfilesFolder).filePath(p.path) : p.path;
        out += ReadPrefsAccounts(QDir(folder).filePath(QStringLiteral("prefs.js")));
    }
    return out;
}

// Evolution spreads an account over several sources, one file each: the account itself, its
// identity and its transport. All are loaded first, because an account may refer to a file that
// sorts after it.
QList<MailProgramAccount> ReadEvolutionAccounts(const QString &SourcesFolder)
{
    QList<MailProgramAccount> out;
    const QDir dir(SourcesFolder);
    if (!dir.exists())
        return out;
    QHash<QString, IniFile> sources; // by UID (the file name without ".source")
    QStringList order;
    // Sorting by name keeps the account order, and the choice of the first matching child below,
    // the same from run to run.
    const QStringList files = dir.entryList({QStringLiteral("*.source")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &file : files) {
        if (order.size() >= MaxSources)
            break;
        IniFile source;
        source.SetText(ReadBounded(dir.filePath(file), MaxKeyFileBytes));
        // The UID is how sources refer to one another: "abc.source" is found as "abc".
        const QString uid = file.chopped(int(qstrlen(".source")));
        sources.insert(uid, source);
        order << uid;
    }
    // The source of a kind that belongs to an account: named by the account,
    // or else the first whose parent is the account.
    const auto childOf = [&](const QString &uid, const QString &named, const QString &group) -> const IniFile * {
        if (!named.isEmpty()) {
            const auto it = sources.constFind(named);
            if (it != sources.constEnd() && it->SectionExists(group))
                return &*it;
        }
        for (const QString &other : order) {
            const IniFile &s = sources[other];
            if (s.SectionExists(group) && KeyFileValue(s, QStringLiteral("Data Source"), QStringLiteral("Parent")) == uid)
                return &s;
        }
        return nullptr;
    };

    const QString accountGroup = QStringLiteral("Mail Account");
    for (const QString &uid : order) {
        const IniFile &source = sources[uid];
        // Identities, transports and other kinds of source lack this group and are reached through
        // their account instead.
        if (!source.SectionExists(accountGroup) || Disabled(source))
            continue;
        const QString backend = KeyFileValue(source, accountGroup, QStringLiteral("BackendName")).toLower();
        MailProgramAccount a;
        a.Program = Evolution;
        // The backend names are mapped to the words used for Thunderbird's accounts, so that later
        // code compares one spelling.
        if (backend == QLatin1String("imapx") || backend == QLatin1String("imap"))
            a.Protocol = QStringLiteral("imap");
        else if (backend == QLatin1String("pop"))
            a.Protocol = QStringLiteral("pop3");
        else
            continue; // local folders, other kinds of store
        ReadServer(source, a.Incoming);
        if (a.Incoming.Host.isEmpty())
            continue;
        a.Name = KeyFileValue(source, QStringLiteral("Data Source"), QStringLiteral("DisplayName"));

        const QString identityGroup = QStringLiteral("Mail Identity");
        const IniFile *identity =
            childOf(uid, KeyFileValue(source, accountGroup, QStringLiteral("IdentityUid")), identityGroup);
        // Stays empty without an identity, and childOf then looks for a transport whose parent is
        // the account.
        QString transportUid;
        if (identity) {
            a.Sender = MakeSmtpAddress(KeyFileValue(*identity, identityGroup, QStringLiteral("Address")),
                                       KeyFileValue(*identity, identityGroup, QStringLiteral("Name")));
            a.Organization = KeyFileValue(*identity, identityGroup, QStringLiteral("Organization"));
            transportUid = KeyFileValue(*identity, QStringLiteral("Mail Submission"), QStringLiteral("TransportUid"));
        }
        const QString transportGroup = QStringLiteral("Mail Transport");
        const IniFile *transport = childOf(uid, transportUid, transportGroup);
        // With any other kind of transport the outgoing host stays empty, and the functions that
        // look for an SMTP server pass the account by.
        if (transport && KeyFileValue(*transport, transportGroup, QStringLiteral("BackendName"))
                                 .compare(QLatin1String("smtp"), Qt::CaseInsensitive) == 0)
            ReadServer(*transport, a.Smtp);
        if (a.Name.isEmpty())
            a.Name = a.Sender.Address.isEmpty() ? a.Incoming.UserName + QLatin1Char('@') + a.Incoming.Host
                                                : a.Sender.Address;
        out << a;
    }
    return out;
}

// The order of the folders is the order of preference: Thunderbird before Evolution. It decides
// which account is the default and which keeps its plain name when two share one. A folder that
// does not exist adds nothing.
QList<MailProgramAccount> ReadMailProgramAccounts(const MailProgramPlaces &Places)
{
    QList<MailProgramAccount> found;
    if (!Places.Home.isEmpty()) {
        const QDir home(Places.Home);
        for (const char *folder : {".thunderbird", ".mozilla-thunderbird", "snap/thunderbird/common/.thunderbird",
                                   ".var/app/org.mozilla.Thunderbird/.thunderbird"})
            found += ReadThunderbirdAccounts(home.filePath(QLatin1String(folder)));
    }
    // A ConfigHome that is set replaces the home folder's .config and is not searched in addition
    // to it.
    const QString config =
        !Places.ConfigHome.isEmpty() ? Places.ConfigHome
                                     : (Places.Home.isEmpty() ? QString() : QDir(Places.Home).filePath(QStringLiteral(".config")));
    if (!config.isEmpty())
        found += ReadEvolutionAccounts(QDir(config).filePath(QStringLiteral("evolution/sources")));
    if (!Places.Home.isEmpty())
        found += ReadEvolutionAccounts(
            QDir(Places.Home).filePath(QStringLiteral(".var/app/org.gnome.Evolution/config/evolution/sources")));

    // One name, one account: a name met again gets its program, then a number.
    QSet<QString> names;
    QList<MailProgramAccount> out;
    // Three accounts called "Work", the first from Thunderbird and two from Evolution, become
    // "Work", "Work (Evolution)" and "Work (Evolution 2)". The names must differ because the
    // lookup by name stops at the first match.
    for (MailProgramAccount a : found) {
        QString name = a.Name;
        if (names.contains(name))
            name = a.Name + QStringLiteral(" (%1)").arg(a.Program);
        for (int n = 2; names.contains(name); ++n)
            name = a.Name + QStringLiteral(" (%1 %2)").arg(a.Program).arg(n);
        a.Name = name;
        names.insert(name);
        out << a;
    }
    return out;
}

PopServerSettings PopSettingsOf(const MailProgramAccount &Account)
{
    PopServerSettings pop = DefaultPopServerSettings();
    pop.Server = Account.Incoming.Host;
    pop.UserName = Account.Incoming.UserName;
    pop.Password.clear();
    // STARTTLS also sets UseSSL, so an encrypted account does not turn into a plain one here.
    pop.UseSSL = Account.Incoming.Security != MailSecurity::None;
    pop.Port = Account.Incoming.Port > 0 ? Account.Incoming.Port : DefaultPort(Account.Protocol, Account.Incoming.Security);
    // Our POP3 connection is TLS from the first byte or plain: an account
    // that upgrades with STARTTLS on the standard port is served on the TLS
    // port, so that its password never travels in the clear.
    if (Account.Incoming.Security == MailSecurity::StartTls && pop.Port == 110)
        pop.Port = 995;
    return pop;
}

SmtpServerSettings SmtpSettingsOf(const MailProgramAccount &Account)
{
    SmtpServerSettings smtp = DefaultSmtpServerSettings();
    smtp.Server = Account.Smtp.Host;
    smtp.UseAuth = Account.Smtp.UseAuth;
    smtp.UserName = Account.Smtp.UserName;
    smtp.Password.clear();
    // The SMTP connection speaks TLS from the first byte on port 465 and
    // upgrades with STARTTLS on any other.
    smtp.UseSSL = Account.Smtp.Security != MailSecurity::None;
    // An account without a port gets 465 for Tls and 25 otherwise, which fits the rule above: with
    // STARTTLS, port 25 begins plain and upgrades.
    smtp.Port = Account.Smtp.Port > 0 ? Account.Smtp.Port : DefaultPort(QStringLiteral("smtp"), Account.Smtp.Security);
    return smtp;
}

ImapServerSettings ImapSettingsOf(const MailProgramAccount &Account)
{
    ImapServerSettings imap;
    imap.Server = Account.Incoming.Host;
    imap.UserName = Account.Incoming.UserName;
    imap.Password.clear();
    // Unlike the POP3 and SMTP settings, these have a flag for each kind of encryption. At most
    // one is set, and neither means a plain connection.
    imap.UseSSL = Account.Incoming.Security == MailSecurity::Tls;
    imap.UseStartTLS = Account.Incoming.Security == MailSecurity::StartTls;
    imap.Port = Account.Incoming.Port > 0 ? Account.Incoming.Port : DefaultPort(QStringLiteral("imap"), Account.Incoming.Security);
    return imap;
}

// Keeps the pointer and not a copy, so the places must live until another call replaces them. Null
// returns to the user's own places.
void SetMailProgramPlaces(const MailProgramPlaces *Places) { g_places = Places; }

QList<MailProgramAccount> MailProgramAccounts()
{
    return ReadMailProgramAccounts(g_places ? *g_places : MailProgramPlaces::Current());
}

// Each program once, in the order met: "Thunderbird or Evolution". Empty for an empty list, which
// ShowAccountError replaces with a general wording.
QString MailProgramsText(const QList<MailProgramAccount> &Accounts)
{
    QStringList programs;
    for (const MailProgramAccount &a : Accounts)
        if (!programs.contains(a.Program))
            programs << a.Program;
    return programs.join(QStringLiteral(" or "));
}

SmtpServerSettings ProposedOutgoingServer(const ImapServerSettings &Account, QString *Source)
{
    SmtpServerSettings smtp = DefaultSmtpServerSettings();
    // Cleared before any return, so that an empty Source tells the caller the proposal did not
    // come from a mail program.
    if (Source)
        Source->clear();
    const QString host = Account.Server.trimmed();
    if (host.isEmpty())
        return smtp;
    // The mail program's own account on that server (the same user first).
    const MailProgramAccount *found = nullptr;
    const QList<MailProgramAccount> accounts = MailProgramAccounts();
    for (const MailProgramAccount &a : accounts) {
        if (a.Protocol != QLatin1String("imap") || a.Smtp.Host.isEmpty() ||
            a.Incoming.Host.compare(host, Qt::CaseInsensitive) != 0)
            continue;
        // The first account on the server is taken, and one with the same user name replaces it
        // once. With bob and then alice on the server, a search for alice first finds bob and then
        // moves on to alice; without her, bob's outgoing server is proposed.
        if (!found || (a.Incoming.UserName == Account.UserName && found->Incoming.UserName != Account.UserName))
            found = &a;
    }
    if (found) {
        smtp = SmtpSettingsOf(*found);
        if (Source)
            *Source = found->Program;
        return smtp;
    }
    // The account's server on the submission port, with STARTTLS and a
    // log-on; "imap.example.com" sends as "smtp.example.com".
    smtp.Server = host.startsWith(QLatin1String("imap."), Qt::CaseInsensitive)
                      ? QStringLiteral("smtp.") + host.mid(5)
                      : host;
    smtp.Port = 587;
    smtp.UseSSL = true;
    smtp.UseAuth = true;
    return smtp;
}

// False when there are no accounts; the list is emptied in either case.
bool GetMailProgramAccountNames(QStringList &List)
{
    List.clear();
    for (const MailProgramAccount &a : MailProgramAccounts())
        List << a.Name;
    return !List.isEmpty();
}

bool GetMailProgramAccountSettings(const QString &AccountName, PopServerSettings &Pop, SmtpServerSettings &Smtp,
                               bool ShowErrors, QString &Organization, SmtpAddress &Sender)
{
    // Pop and Smtp are reset even when the call fails, whereas Organization and Sender change only
    // on success.
    Pop = DefaultPopServerSettings();
    Smtp = DefaultSmtpServerSettings();
    const QList<MailProgramAccount> accounts = MailProgramAccounts();
    // An empty name asks for the first account. If there is none, the call returns false without a
    // log entry or message, as no particular account was missed.
    const MailProgramAccount *account =
        AccountName.isEmpty() ? (accounts.isEmpty() ? nullptr : &accounts.first()) : FindAccount(accounts, AccountName);
    if (!account) {
        if (AccountName.isEmpty())
            return false;
        const QString error = QStringLiteral("The account was not found.");
        LogError(Routine("GetOutlookAccountSettings"), AccountName + QStringLiteral(": ") + error);
        if (ShowErrors)
            ShowAccountError(AccountName, MailProgramsText(accounts), error);
        return false;
    }
    // For an IMAP account Pop keeps the defaults and the call still succeeds, so a caller that
    // needs a POP3 server must check for one itself.
    if (account->Protocol == QLatin1String("pop3"))
        Pop = PopSettingsOf(*account);
    if (!account->Smtp.Host.isEmpty())
        Smtp = SmtpSettingsOf(*account);
    Organization = account->Organization;
    Sender = account->Sender;
    return true;
}

bool GetMailProgramAccountPOPSettings(const QString &AccountName, PopServerSettings &Pop)
{
    SmtpServerSettings smtp;
    QString organization;
    SmtpAddress sender;
    // Read into a local, so that the caller's settings stay untouched on failure. The Server check
    // turns down an account that was found but gave no server.
    PopServerSettings pop;
    if (!GetMailProgramAccountSettings(AccountName, pop, smtp, true, organization, sender) || pop.Server.isEmpty())
        return false;
    Pop = pop;
    return true;
}

bool GetMailProgramAccountSMTPSettings(const QString &AccountName, SmtpServerSettings &Smtp)
{
    PopServerSettings pop;
    QString organization;
    SmtpAddress sender;
    SmtpServerSettings smtp;
    // An account that only receives is found but may have no outgoing server; then Smtp is left as
    // it was.
    if (!GetMailProgramAccountSettings(AccountName, pop, smtp, true, organization, sender) || smtp.Server.isEmpty())
        return false;
    Smtp = smtp;
    return true;
}

// Stays silent when the account is missing or is not IMAP, while the POP and SMTP versions show a
// message for an unknown name. An empty name finds nothing here, because every account has been
// given a name.
bool GetMailProgramAccountIMAPSettings(const QString &AccountName, ImapServerSettings &Imap)
{
    const QList<MailProgramAccount> accounts = MailProgramAccounts();
    const MailProgramAccount *account = FindAccount(accounts, AccountName);
    if (!account || account->Protocol != QLatin1String("imap"))
        return false;
    Imap = ImapSettingsOf(*account);
    return true;
}

// The four default functions each search on their own for the first account that fits, so their
// answers may come from different accounts. On false the arguments are unchanged.
bool GetDefaultMailProgramAccountPOPSettings(PopServerSettings &Pop)
{
    for (const MailProgramAccount &a : MailProgramAccounts())
        if (a.Protocol == QLatin1String("pop3")) {
            Pop = PopSettingsOf(a);
            return true;
        }
    return false;
}

bool GetDefaultMailProgramAccountSMTPSettings(SmtpServerSettings &Smtp)
{
    // The account's own protocol does not matter here: an IMAP account can supply the outgoing
    // server too.
    for (const MailProgramAccount &a : MailProgramAccounts())
        if (!a.Smtp.Host.isEmpty()) {
            Smtp = SmtpSettingsOf(a);
            return true;
        }
    return false;
}

bool GetDefaultMailProgramAccountIMAPSettings(ImapServerSettings &Imap)
{
    for (const MailProgramAccount &a : MailProgramAccounts())
        if (a.Protocol == QLatin1String("imap")) {
            Imap = ImapSettingsOf(a);
            return true;
        }
    return false;
}

// Sender and Organization are taken from the same account, so Organization may come back empty
// even if a later account has one.
bool GetDefaultMailProgramAccountSender(SmtpAddress &Sender, QString &Organization)
{
    for (const MailProgramAccount &a : MailProgramAccounts())
        if (!a.Sender.Address.isEmpty()) {
            Sender = a.Sender;
            Organization = a.Organization;
            return true;
        }
    return false;
}
