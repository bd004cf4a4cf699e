// One hidden retrieval pass from an IMAP account on 127.0.0.1 (plain
// connection) into the Inbox of a new database, timed. Driven by
// imap_vs_pop3.sh.
//
//   imap_retrieve_bench <port> <user> <password> <database folder>
//
// Prints "stored=<n> seconds=<s>" on success.
#include "RetrievalBench.h"
#include "mail/MailAccount.h"
#include "settings/LiveSettings.h"

int main(int argc, char **argv)
{
    return RunRetrievalBench(
        argc, argv,
        [](int Port, const QString &User, const QString &Password) {
            Options().RetrieveMethod = RetrievalMethod::ImapAccount;
            ImapServerSettings &account = Options().ImapServer;
            account.Server = QStringLiteral("127.0.0.1");
            account.Port = Port;
            account.UserName = User;
            account.Password = Password;
            account.UseSSL = false;
            account.UseStartTLS = false;
        });
}
