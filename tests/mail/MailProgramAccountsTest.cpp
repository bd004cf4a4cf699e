// The accounts of the user's mail programs, read from a fixture home: a
// Thunderbird profile with two POP3 accounts, one IMAP account, local
// folders and a feed account, and an Evolution set-up with one IMAP account
// (its identity and SMTP transport) beside a local store, an address book
// and a damaged source.

#include "ScriptedPrompter.h"
#include "TestUtil.h"
#include "MailProgramPlace.h"
#include "mail/MailProgramAccounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

QString Describe(const MailProgramServer &s)
{
    static const char *security[] = {"none", "starttls", "tls"};
    return QStringLiteral("%1:%2 %3 user=%4 auth=%5")
        .arg(s.Host)
        .arg(s.Port)
        .arg(QLatin1String(security[int(s.Security)]), s.UserName)
        .arg(s.UseAuth);
}

} // namespace

TEST(MailProgramAccountsTest, EveryServerPortSecurityAndUserNameIsReadAsWritten)
{
    const QList<MailProgramAccount> accounts = ReadMailProgramAccounts(MailProgramPlace::FixtureAccounts());
    struct Expected {
        const char *name, *program, *protocol, *incoming, *smtp, *address, *sender, *organization;
    } const expected[] = {
        // Thunderbird's default account first, then the account manager's
        // order; local folders and feeds are no mail accounts. A renamed
        // server is read under its real name.
        {"Support desk", "Thunderbird", "imap", "imap.example.net:143 starttls user=support auth=0",
         "smtp.example.net:587 starttls user=support auth=1", "support@example.net", "J\u00F6rg Support", ""},
        {"ann@example.com", "Thunderbird", "pop3", "pop.example.com:995 tls user=ann auth=0",
         "smtp.example.com:465 tls user=ann auth=0", "ann@example.com", "Ann Lee", "Lee \"Quality\" Widgets"},
        // No SMTP server of its own: the default one.
        {"Shop mail", "Thunderbird", "pop3", "mail.example.org:1110 none user=shop@example.org auth=0",
         "smtp.example.net:587 starttls user=support auth=1", "shop@example.org", "Ann Lee (Shop)", ""},
        {"Orders at Example", "Evolution", "imap", "imap.example.coop:993 tls user=orders auth=1",
         "smtp.example.coop:587 starttls user=orders@example.coop auth=1", "orders@example.coop", "Orders Desk",
         "Example Co-op"},
    };
    ASSERT_EQ(accounts.size(), int(std::size(expected)));
    for (int i = 0; i < accounts.size(); ++i) {
        const MailProgramAccount &a = accounts[i];
        const Expected &e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(a.Name, QString::fromUtf8(e.name));
        EXPECT_EQ(a.Program, QString::fromUtf8(e.program));
        EXPECT_EQ(a.Protocol, QString::fromUtf8(e.protocol));
        EXPECT_EQ(Describe(a.Incoming), QString::fromUtf8(e.incoming));
        EXPECT_EQ(Describe(a.Smtp), QString::fromUtf8(e.smtp));
        EXPECT_EQ(a.Sender.Address, QString::fromUtf8(e.address));
        EXPECT_EQ(a.Sender.Name, QString::fromUtf8(e.sender));
        EXPECT_EQ(a.Organization, QString::fromUtf8(e.organization));
    }
    EXPECT_EQ(MailProgramsText(accounts), QStringLiteral("Thunderbird or Evolution"));
    EXPECT_EQ(MailProgramsText(accounts.mid(3)), QStringLiteral("Evolution"));
}

TEST(MailProgramAccountsTest, TheAccountRoutinesFillTheProgramsAccountRecords)
{
    const MailProgramPlace places(true);
    ScriptedPrompter prompter;

    QStringList names;
    ASSERT_TRUE(GetMailProgramAccountNames(names));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Support desk"), QStringLiteral("ann@example.com"),
                                  QStringLiteral("Shop mail"), QStringLiteral("Orders at Example")}));

    // A POP3 account: both halves, never a password.
    PopServerSettings pop;
    pop.Password = QStringLiteral("typed");
    ASSERT_TRUE(GetMailProgramAccountPOPSettings(QStringLiteral("ann@example.com"), pop));
    EXPECT_EQ(pop.Server, QStringLiteral("pop.example.com"));
    EXPECT_EQ(pop.Port, 995);
    EXPECT_TRUE(pop.UseSSL);
    EXPECT_EQ(pop.UserName, QStringLiteral("ann"));
    EXPECT_TRUE(pop.Password.isEmpty());
    SmtpServerSettings smtp;
    ASSERT_TRUE(GetMailProgramAccountSMTPSettings(QStringLiteral("ann@example.com"), smtp));
    EXPECT_EQ(smtp.Server, QStringLiteral("smtp.example.com"));
    EXPECT_EQ(smtp.Port, 465);
    EXPECT_TRUE(smtp.UseSSL);
    EXPECT_FALSE(smtp.UseAuth);
    EXPECT_EQ(smtp.UserName, QStringLiteral("ann"));
    EXPECT_TRUE(smtp.Password.isEmpty());
    ASSERT_TRUE(GetMailProgramAccountPOPSettings(QStringLiteral("Shop mail"), pop));
    EXPECT_EQ(pop.Port, 1110);
    EXPECT_FALSE(pop.UseSSL);

    // An IMAP account has no POP half; it fills the IMAP account instead.
    pop = MakePopServerSettings(QStringLiteral("kept"), QString(), QString(), false, 110);
    EXPECT_FALSE(GetMailProgramAccountPOPSettings(QStringLiteral("Orders at Example"), pop));
    EXPECT_EQ(pop.Server, QStringLiteral("kept"));
    ImapServerSettings imap;
    ASSERT_TRUE(GetMailProgramAccountIMAPSettings(QStringLiteral("Support desk"), imap));
    EXPECT_EQ(imap.Server, QStringLiteral("imap.example.net"));
    EXPECT_EQ(imap.Port, 143);
    EXPECT_FALSE(imap.UseSSL);
    EXPECT_TRUE(imap.UseStartTLS);
    EXPECT_EQ(imap.UserName, QStringLiteral("support"));
    ASSERT_TRUE(GetMailProgramAccountIMAPSettings(QStringLiteral("Orders at Example"), imap));
    EXPECT_EQ(imap.Port, 993);
    EXPECT_TRUE(imap.UseSSL);
    EXPECT_FALSE(imap.UseStartTLS);
    EXPECT_FALSE(GetMailProgramAccountIMAPSettings(QStringLiteral("Shop mail"), imap));
    ASSERT_TRUE(GetMailProgramAccountSMTPSettings(QStringLiteral("Orders at Example"), smtp));
    EXPECT_EQ(smtp.Server, QStringLiteral("smtp.example.coop"));
    EXPECT_EQ(smtp.Port, 587);
    EXPECT_TRUE(smtp.UseSSL);
    EXPECT_TRUE(smtp.UseAuth);
    EXPECT_TRUE(prompter.messages().isEmpty());

    // The defaults: the first account of each kind.
    ASSERT_TRUE(GetDefaultMailProgramAccountPOPSettings(pop));
    EXPECT_EQ(pop.Server, QStringLiteral("pop.example.com"));
    ASSERT_TRUE(GetDefaultMailProgramAccountSMTPSettings(smtp));
    EXPECT_EQ(smtp.Server, QStringLiteral("smtp.example.net"));
    ASSERT_TRUE(GetDefaultMailProgramAccountIMAPSettings(imap));
    EXPECT_EQ(imap.Server, QStringLiteral("imap.example.net"));
    SmtpAddress sender;
    QString organization;
    ASSERT_TRUE(GetDefaultMailProgramAccountSender(sender, organization));
    EXPECT_EQ(sender.Address, QStringLiteral("support@example.net"));
    EXPECT_EQ(sender.Name, QStringLiteral("J\u00F6rg Support"));

    // An account that is not there: said, and the defaults kept.
    EXPECT_FALSE(GetMailProgramAccountSettings(QStringLiteral("Nobody"), pop, smtp, true, organization, sender));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("An error was encountered retrieving the Thunderbird or Evolution Account, "
                                         "Nobody: The account was not found.")});
    EXPECT_TRUE(pop.Server.isEmpty());
    EXPECT_EQ(pop.Port, 110);
    EXPECT_EQ(smtp.Port, 25);
    prompter.clear();
    EXPECT_FALSE(GetMailProgramAccountSettings(QStringLiteral("Nobody"), pop, smtp, false, organization, sender));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

// Nothing set up, and files that are damaged, truncated or point nowhere:
// no account and no error; a damaged file beside good ones costs only itself.
TEST(MailProgramAccountsTest, MissingAndDamagedFilesGiveNoAccount)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    MailProgramPlaces places;
    places.Home = dir.path() + QStringLiteral("/home");
    EXPECT_TRUE(ReadMailProgramAccounts(places).isEmpty());
    EXPECT_TRUE(ReadMailProgramAccounts(MailProgramPlaces()).isEmpty());

    const QString tb = places.Home + QStringLiteral("/.thunderbird/");
    const QString sources = places.Home + QStringLiteral("/.config/evolution/sources/");
    // A profiles.ini of junk.
    WriteTestFile(tb + QStringLiteral("profiles.ini"), QByteArray("\x00\xff\xfe[Profile0\nPath=\x01\x02", 16));
    EXPECT_TRUE(ReadMailProgramAccounts(places).isEmpty());
    // Profiles whose folder is missing, or whose prefs.js is junk or was cut
    // off in the middle of its accounts.
    WriteTestFile(tb + QStringLiteral("profiles.ini"),
                  "[Profile0]\nPath=missing\nIsRelative=1\n[Profile1]\nPath=junk\n[Profile2]\nPath=cut\n"
                  "[Profile3]\nPath=/nowhere/at/all\nIsRelative=0\n");
    QByteArray junk(4096, '\0');
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = char((i * 131) & 0xff);
    WriteTestFile(tb + QStringLiteral("junk/prefs.js"), junk);
    WriteTestFile(tb + QStringLiteral("cut/prefs.js"),
                  "user_pref(\"mail.accountmanager.accounts\", \"account1,account2\");\n"
                  "user_pref(\"mail.account.account1.server\", \"server1\");\n"
                  "user_pref(\"mail.server.server1.hostname\", \"pop.example.com\");\n"
                  "user_pref(\"mail.server.server1.type\", \"po");
    EXPECT_TRUE(ReadMailProgramAccounts(places).isEmpty());
    // Evolution sources without a server, of junk, or empty.
    WriteTestFile(sources + QStringLiteral("noserver.source"),
                  "[Data Source]\nDisplayName=No server\n[Mail Account]\nBackendName=imapx\n[Authentication]\nUser=ann\n");
    WriteTestFile(sources + QStringLiteral("junk.source"), junk);
    WriteTestFile(sources + QStringLiteral("empty.source"), QByteArray());
    EXPECT_TRUE(ReadMailProgramAccounts(places).isEmpty());

    // The same account in two profiles keeps both, under names of their own.
    const QString good = TestDataPath(QStringLiteral("mail/mailprograms/home/.thunderbird/x1y2z3.default-release"));
    WriteTestFile(tb + QStringLiteral("profiles.ini"),
                  QStringLiteral("[Profile0]\nPath=%1\nIsRelative=0\n[Profile1]\nPath=%1\nIsRelative=0\n[Profile2]\nPath=junk\n")
                      .arg(good)
                      .toUtf8());
    QStringList names;
    for (const MailProgramAccount &a : ReadMailProgramAccounts(places))
        names << a.Name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Support desk"), QStringLiteral("ann@example.com"),
                                  QStringLiteral("Shop mail"), QStringLiteral("Support desk (Thunderbird)"),
                                  QStringLiteral("ann@example.com (Thunderbird)"),
                                  QStringLiteral("Shop mail (Thunderbird)")}));
}
