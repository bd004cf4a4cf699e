// One hidden retrieval pass from a POP3 server on 127.0.0.1 into the Inbox
// of a new database, timed. Driven by pop3_vs_fetchmail.sh and
// imap_vs_pop3.sh.
//
//   pop3_retrieve_bench <port> <user> <password> <database folder>
//
// Prints "stored=<n> seconds=<s>" on success.
#include "RetrievalBench.h"
#include "settings/LiveSettings.h"

int main(int argc, char **argv)
{
    return RunRetrievalBench(argc, argv, [](int Port, const QString &User, const QString &Password) {
        Options().RetrieveMethod = RetrievalMethod::Pop3;
        Options().PopServer = MakePopServerSettings(QStringLiteral("127.0.0.1"), User, Password, false, Port);
    });
}
