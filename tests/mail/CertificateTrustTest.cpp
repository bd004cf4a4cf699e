// A server whose certificate the system's store does not vouch for (the
// private dovecot's self-signed one): the user is shown the certificate and
// may trust that one certificate for that account; it is stored with the
// account's settings. A different certificate later is asked about once,
// beside the trusted fingerprint: refused, the connection is not made and
// the refusal is told once; trusted, it takes the trusted one's place.
#include "MailTestServers.h"
#include "RetrievalTestUtil.h"
#include "mail/AccountCertificateStore.h"
#include "mail/MailStore.h"
#include "platform/Errors.h"
#include "platform/ImapClient.h"
#include "platform/IniFile.h"
#include "platform/Pop3Client.h"
#include "platform/TlsTrust.h"
#include "settings/ui/MailAccountDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <functional>

namespace {

class CertificateTrustTest : public RetrievalTest {
protected:
    std::unique_ptr<DovecotServer> dovecot;
    QString fingerprint;   // of dovecot's certificate

    void SetUp() override
    {
        RetrievalTest::SetUp();
        if (HasFatalFailure())
            return;
        // Only the system's store: dovecot's certificate is not vouched for.
        ImapClient::SetDefaultAdditionalCaCertificates({});
        Pop3Client::SetDefaultAdditionalCaCertificates({});
        ImapClient::SetDefaultTimeouts(30000, 60000);
    }
    void TearDown() override
    {
        ImapClient::SetDefaultTimeouts(30000, 60000);
        RetrievalTest::TearDown();
    }

    bool StartServer()
    {
        dovecot = std::make_unique<DovecotServer>();
        QString error;
        const bool ok = dovecot->Start(error);
        EXPECT_TRUE(ok) << error.toStdString();
        if (!ok || dovecot->Certificate().isEmpty())
            return false;
        fingerprint = TlsTrust::Sha256Fingerprint(dovecot->Certificate().first());
        return true;
    }

    void ConfigurePop3s(Pop3Client &pop) const
    {
        pop.Settings.Host = QStringLiteral("127.0.0.1");
        pop.Settings.Port = dovecot->Pop3sPort();
        pop.Settings.UserName = dovecot->UserName();
        pop.Settings.Password = dovecot->Password();
        pop.Settings.UseTls = true;
    }

    QString SettingsPath() const { return services.SettingsFolder(QStringLiteral("Settings.ini")); }
    QString StoredKey(const QString &key) const
    {
        return IniFile(SettingsPath()).ReadString(QStringLiteral("Servers"), key, QString());
    }
    void StoreKey(const QString &key, const QString &value)
    {
        QDir().mkpath(QFileInfo(SettingsPath()).absolutePath());
        IniFile ini(SettingsPath());
        ini.WriteString(QStringLiteral("Servers"), key, value);
        ASSERT_TRUE(ini.UpdateFile());
    }

    // Connects once; the error text, empty on success.
    static QString Attempt(const std::function<void()> &connect)
    {
        try {
            connect();
            return QString();
        } catch (const std::exception &e) {
            return ErrorText(e);
        }
    }

    // The same course for each protocol: refused, trusted, remembered, and a
    // different certificate asked about again.
    void RunCourse(const QString &server, const QString &prefix, const std::function<void()> &connect)
    {
        SCOPED_TRACE(prefix.toStdString());
        const QString key = TrustedCertificateKey(prefix);
        const QString serverKey = TrustedCertificateServerKey(prefix);
        const QString hostAndPort = server.section(QLatin1Char(' '), -1);
        // 1. The user is shown the certificate and declines: no connection.
        prompter.clear();
        prompter.answer(mrNo);
        QString error = Attempt(connect);
        ASSERT_EQ(prompter.certificates().size(), 1);
        const CertificateDetails shown = prompter.certificates().first();
        EXPECT_EQ(shown.Server, server);
        EXPECT_EQ(shown.Sha256, fingerprint);
        EXPECT_EQ(shown.Sha256.size(), 32 * 3 - 1);
        EXPECT_FALSE(shown.Subject.isEmpty());
        EXPECT_FALSE(shown.Issuer.isEmpty());
        EXPECT_TRUE(shown.ValidFrom.endsWith(QStringLiteral("UTC"))) << shown.ValidFrom.toStdString();
        EXPECT_TRUE(shown.ValidUntil.endsWith(QStringLiteral("UTC"))) << shown.ValidUntil.toStdString();
        EXPECT_FALSE(shown.Problems.isEmpty());
        EXPECT_TRUE(error.contains(QStringLiteral("you did not trust it"))) << error.toStdString();
        EXPECT_TRUE(error.contains(fingerprint)) << error.toStdString();
        EXPECT_NE(StoredKey(serverKey), hostAndPort);

        // 2. Trusted: the connection is made and the fingerprint kept with the account.
        prompter.clear();
        prompter.answer(mrYes);
        error = Attempt(connect);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(prompter.certificates().size(), 1);
        EXPECT_EQ(StoredKey(key), fingerprint);
        EXPECT_EQ(StoredKey(serverKey), hostAndPort);

        // 3. Later connections accept that certificate without a question.
        prompter.clear();
        error = Attempt(connect);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_TRUE(prompter.calls().isEmpty());

        // 4. Another certificate than the trusted one (the server's was
        // replaced): one question, showing both fingerprints. Refused: no
        // connection, the trusted one stays, and the error names both.
        const QString other = QStringLiteral("00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF:"
                                             "00:11:22:33:44:55:66:77:88:99:AA:BB:CC:DD:EE:FF");
        StoreKey(key, other);
        prompter.clear();
        prompter.answer(mrNo);
        error = Attempt(connect);
        ASSERT_EQ(prompter.calls().size(), 1) << "one question, no message beside it";
        ASSERT_EQ(prompter.certificates().size(), 1);
        EXPECT_EQ(prompter.certificates().first().TrustedSha256, other);
        EXPECT_EQ(prompter.certificates().first().Sha256, fingerprint);
        EXPECT_EQ(prompter.certificates().first().Server, server);
        EXPECT_TRUE(error.contains(other) && error.contains(fingerprint)) << error.toStdString();
        EXPECT_EQ(StoredKey(key), other);

        // 5. Trusted: the connection is made and the new one replaces it.
        prompter.clear();
        prompter.answer(mrYes);
        error = Attempt(connect);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(prompter.certificates().size(), 1);
        EXPECT_EQ(prompter.calls().size(), 1);
        EXPECT_EQ(StoredKey(key), fingerprint);
        prompter.clear();
        EXPECT_TRUE(Attempt(connect).isEmpty());
        EXPECT_TRUE(prompter.calls().isEmpty());
    }
};

TEST_F(CertificateTrustTest, ImapsAndStartTlsAskOnceThenAcceptOnlyTheTrustedCertificate)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    ASSERT_TRUE(StartServer());
    ImapServerSettings &account = Options().ImapServer;
    account.Server = QStringLiteral("127.0.0.1");
    account.UserName = dovecot->UserName();
    account.Password = dovecot->Password();
    account.UseSSL = true;
    account.Port = dovecot->ImapsPort();
    const auto open = [] {
        ImapStore store;
        store.Open();
        store.Folders();
        store.Close();
    };
    RunCourse(QStringLiteral("IMAP server 127.0.0.1:%1").arg(dovecot->ImapsPort()), QStringLiteral("IMAPServer"), open);

    // STARTTLS on the plain port: the same certificate, and no way round it
    // in clear text when it is refused.
    account.UseSSL = false;
    account.UseStartTLS = true;
    account.Port = dovecot->ImapPort();
    // The fingerprint was trusted for the other port: this server is asked about afresh.
    RunCourse(QStringLiteral("IMAP server 127.0.0.1:%1").arg(dovecot->ImapPort()), QStringLiteral("IMAPServer"), open);
}

TEST_F(CertificateTrustTest, Pop3sAsksOnceThenAcceptsOnlyTheTrustedCertificate)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    ASSERT_TRUE(StartServer());
    Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), dovecot->UserName(),
                                                dovecot->Password(), true, dovecot->Pop3sPort());
    const auto connect = [this] {
        Pop3Client pop;
        ConfigurePop3s(pop);
        pop.Connect();
        pop.Quit();
    };
    RunCourse(QStringLiteral("POP server 127.0.0.1:%1").arg(dovecot->Pop3sPort()), QStringLiteral("POPServer"), connect);
}

// The server's certificate is renewed (dovecot takes a new self-signed one)
// while the account trusts the old one: a retrieval run asks once, showing
// both fingerprints; No ends the run with one plain line, Yes
// trusts the new certificate and the run goes on; the next run asks nothing.
TEST_F(CertificateTrustTest, ARenewedCertificateIsAskedAboutOnceInARetrievalRun)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    ASSERT_TRUE(StartServer());
    struct Road {
        const char *name;
        RetrievalMethod method;
        QString prefix;
        quint16 port;
    };
    const Road roads[] = {{"IMAPS", RetrievalMethod::ImapAccount, QStringLiteral("IMAPServer"), dovecot->ImapsPort()},
                          {"POP3S", RetrievalMethod::Pop3, QStringLiteral("POPServer"), dovecot->Pop3sPort()}};
    Options().ImapServer.Server = QStringLiteral("127.0.0.1");
    Options().ImapServer.UserName = dovecot->UserName();
    Options().ImapServer.Password = dovecot->Password();
    Options().ImapServer.UseSSL = true;
    Options().ImapServer.Port = dovecot->ImapsPort();
    Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), dovecot->UserName(),
                                                dovecot->Password(), true, dovecot->Pop3sPort());
    Options().UnreadMessagesOnly = false;
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        const QString key = TrustedCertificateKey(road.prefix);
        const QString hostAndPort = QStringLiteral("127.0.0.1:%1").arg(road.port);
        // The account trusts the certificate the server has now.
        StoreKey(key, fingerprint);
        StoreKey(TrustedCertificateServerKey(road.prefix), hostAndPort);
        QString error;
        ASSERT_TRUE(dovecot->RenewCertificate(error)) << error.toStdString();
        const QString renewed = TlsTrust::Sha256Fingerprint(dovecot->Certificate().first());
        ASSERT_NE(renewed, fingerprint);
        dovecot->Deliver("From: ann@example.com\r\nSubject: Order\r\nMessage-ID: <" + QByteArray(road.name) +
                         "@example.com>\r\n\r\nHello\r\n");
        Options().RetrieveMethod = road.method;

        prompter.clear();
        prompter.answer(mrNo);
        RunHiddenRetrieval(true);
        ASSERT_EQ(prompter.certificates().size(), 1);
        EXPECT_EQ(prompter.certificates().first().TrustedSha256, fingerprint);
        EXPECT_EQ(prompter.certificates().first().Sha256, renewed);
        ASSERT_EQ(prompter.messages().size(), 1) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(prompter.calls().size(), 2);
        EXPECT_EQ(prompter.calls().at(1).kind, MsgKind::Information) << "the user's choice, not an error";
        EXPECT_TRUE(prompter.messages().first().startsWith(
            QStringLiteral("Nothing was retrieved: you did not trust the certificate of your ")))
            << prompter.messages().first().toStdString();
        EXPECT_EQ(StoredKey(key), fingerprint);
        EXPECT_EQ(inboxCount(), 0);

        const int waiting = dovecot->MessageCount();
        prompter.clear();
        prompter.answer(mrYes);
        RunHiddenRetrieval(true);
        EXPECT_EQ(prompter.certificates().size(), 1);
        EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(StoredKey(key), renewed);
        EXPECT_EQ(inboxCount(), waiting);

        prompter.clear();
        RunHiddenRetrieval(true);
        EXPECT_TRUE(prompter.calls().isEmpty());
        fingerprint = renewed;
        dm->DBVdr().ExecSql(QStringLiteral("DELETE FROM Inbox"), {});
    }
}

// The first retrieval from a server with a self-signed certificate asks
// whether to trust it. Declined (the question's Cancel), the run stops
// with one plain line of information saying so, never an error box, also
// where the POP3 account shows no connection errors; nothing is stored and
// the next run asks again.
TEST_F(CertificateTrustTest, ACertificateNotTrustedEndsTheRunWithOnePlainLine)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    ASSERT_TRUE(StartServer());
    Options().ImapServer.Server = QStringLiteral("127.0.0.1");
    Options().ImapServer.UserName = dovecot->UserName();
    Options().ImapServer.Password = dovecot->Password();
    Options().ImapServer.UseSSL = true;
    Options().ImapServer.Port = dovecot->ImapsPort();
    Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), dovecot->UserName(),
                                                dovecot->Password(), true, dovecot->Pop3sPort());
    Options().UnreadMessagesOnly = false;
    dovecot->Deliver("From: ann@example.com\r\nSubject: Order\r\nMessage-ID: <order@example.com>\r\n\r\nHello\r\n");
    struct Road {
        const char *name;
        RetrievalMethod method;
        bool showConnectionErrors;
        QString prefix;
        QString told;
    };
    const Road roads[] = {
        {"IMAPS", RetrievalMethod::ImapAccount, true, QStringLiteral("IMAPServer"),
         QStringLiteral("Nothing was retrieved: you did not trust the certificate of your mail account's IMAP server.")},
        {"POP3S", RetrievalMethod::Pop3, true, QStringLiteral("POPServer"),
         QStringLiteral("Nothing was retrieved: you did not trust the certificate of your POP server.")},
        {"POP3S, connection errors not shown", RetrievalMethod::Pop3, false, QStringLiteral("POPServer"),
         QStringLiteral("Nothing was retrieved: you did not trust the certificate of your POP server.")},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.name);
        Options().RetrieveMethod = road.method;
        Options().POPShowConnectionErrors = road.showConnectionErrors;
        for (int run = 1; run <= 2; ++run) {
            prompter.clear();
            prompter.answer(mrCancel);
            RunHiddenRetrieval(true);
            ASSERT_EQ(prompter.certificates().size(), 1);
            ASSERT_EQ(prompter.calls().size(), 2) << prompter.messages().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(prompter.calls().at(1).kind, MsgKind::Information);
            EXPECT_EQ(prompter.messages(), QStringList{road.told});
            EXPECT_TRUE(StoredKey(TrustedCertificateKey(road.prefix)).isEmpty());
            EXPECT_EQ(inboxCount(), 0);
        }
    }
}

TEST_F(CertificateTrustTest, AServerOfNoAccountIsNeverTrusted)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    ASSERT_TRUE(StartServer());
    Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), dovecot->UserName(),
                                                dovecot->Password(), true, dovecot->Pop3sPort() + 1);
    Pop3Client pop;
    ConfigurePop3s(pop);
    prompter.answer(mrYes);
    try {
        pop.Connect();
        ADD_FAILURE() << "connected";
    } catch (const EPop3Error &e) {
        EXPECT_EQ(e.kind(), EPop3Error::CertificateFailed);
    }
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_TRUE(StoredKey(TrustedCertificateKey(QStringLiteral("POPServer"))).isEmpty());
}

// The Test button of the POP account dialog tries the server before the
// account is saved: its certificate can be trusted there, and holds for the
// account once it is saved with that server.
TEST_F(CertificateTrustTest, AnAccountTriedOutInItsDialogCanBeTrusted)
{
    if (!DovecotServer::Available())
        GTEST_SKIP() << DovecotServer::SkipReason();
    ASSERT_TRUE(StartServer());
    Options().PopServer = PopServerSettings();
    const PopServerSettings entered = MakePopServerSettings(QStringLiteral("127.0.0.1"), dovecot->UserName(),
                                                             dovecot->Password(), true, dovecot->Pop3sPort());
    prompter.answer(mrYes);
    QString error;
    ASSERT_TRUE(TestPopAccount(entered, error)) << error.toStdString();
    ASSERT_EQ(prompter.certificates().size(), 1);
    EXPECT_EQ(StoredKey(TrustedCertificateKey(QStringLiteral("POPServer"))), fingerprint);
    EXPECT_EQ(TlsTrust::CurrentAccountUnderTest(), nullptr);

    // Saved: the account's connections take the certificate without a question.
    Options().PopServer = entered;
    prompter.clear();
    Pop3Client pop;
    ConfigurePop3s(pop);
    pop.Connect();
    pop.Quit();
    EXPECT_TRUE(prompter.calls().isEmpty());
}

} // namespace
