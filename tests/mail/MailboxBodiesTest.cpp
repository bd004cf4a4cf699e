// Which bodies a pass over the IMAP account reads, in which batches, and how
// they are taken as they come from a scripted server.

#include "ScriptedImapServer.h"
#include "mail/MailboxBodies.h"

#include <gtest/gtest.h>

TEST(MailboxBodies, BatchesKeepToTheirLimitsAndLeaveOutWhatIsNotRead)
{
    // At most 2 messages and 100 bytes a batch; nothing over 1000 bytes.
    const BodyBatchLimits limits{2, 100, 1000};
    struct Case {
        const char *name;
        QList<qint64> sizes;            // messages with UIDs 11, 12, ...
        QList<bool> wanted;             // empty: all of them
        QList<QList<quint32>> batches;
    } cases[] = {
        {"by count", {10, 10, 10, 10, 10}, {}, {{11, 12}, {13, 14}, {15}}},
        {"by bytes", {60, 50, 30}, {}, {{11}, {12, 13}}},
        {"a message over the batch bytes goes alone", {10, 500, 10}, {}, {{11}, {12}, {13}}},
        {"a message over the largest is never read", {10, 2000, 10}, {}, {{11, 13}}},
        {"an unknown size counts as nothing", {-1, 100}, {}, {{11, 12}}},
        {"only the wanted", {10, 10, 10, 10}, {false, true, false, true}, {{12, 14}}},
        {"the per-pass limit: the messages past it are not planned", {10, 10, 10, 10}, {true, true, true}, {{11, 12}, {13}}},
        {"nothing wanted", {10, 10}, {false, false}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<ImapFetched> messages;
        for (int n = 0; n < c.sizes.size(); ++n) {
            ImapFetched f;
            f.Uid = quint32(11 + n);
            f.Size = c.sizes.at(n);
            messages << f;
        }
        const QVector<bool> wanted = c.wanted.isEmpty() ? QVector<bool>(c.sizes.size(), true)
                                                        : QVector<bool>(c.wanted.cbegin(), c.wanted.cend());
        const BodyBatches plan = PlanBodyBatches(messages, wanted, limits);
        EXPECT_EQ(plan.Uids, c.batches);
        // Each message knows its batch; the others have none.
        ASSERT_EQ(plan.BatchOf.size(), wanted.size());
        for (int n = 0; n < wanted.size(); ++n) {
            int batch = -1;
            for (int b = 0; b < c.batches.size(); ++b)
                if (c.batches.at(b).contains(messages.at(n).Uid))
                    batch = b;
            EXPECT_EQ(plan.BatchOf.at(n), batch) << "message " << n;
        }
    }
}

namespace {

QByteArray BodyOf(qint64 Uid) { return "Subject: message " + QByteArray::number(Uid) + "\r\n\r\nbody\r\n"; }

} // namespace

// A mailbox of messages with UIDs 11, 12, ... on a scripted server, which
// records the UID sets it is asked to fetch. A message in Removed was
// expunged by another program while the pass ran: its FETCH gives its flags
// only.
class MailboxBodyReading : public ::testing::Test {
protected:
    ScriptedImapServer server;
    ImapClient client;
    QList<QByteArray> fetches;
    QList<int> removed;

    void SetUp() override
    {
        server.Reply = [this](const QByteArray &tag, const QByteArray &command) -> QList<QByteArray> {
            const QList<QByteArray> words = command.split(' ');
            if (words.value(0) == "SELECT")
                return {"* OK [UIDVALIDITY 3] ok\r\n" + tag + " OK [READ-WRITE] done\r\n"};
            if (words.value(0) == "LOGIN" || words.value(0) == "AUTHENTICATE" || words.value(0) == "LOGOUT")
                return ScriptedImapServer::Ok(tag);
            if (words.value(0) == "CAPABILITY")
                return {"* CAPABILITY IMAP4rev1 AUTH=PLAIN SASL-IR\r\n" + tag + " OK done\r\n"};
            if (words.value(1) != "FETCH")
                return {tag + " BAD what\r\n"};
            fetches << words.value(2);
            QList<QByteArray> reply;
            for (const int uid : ScriptedImapServer::UidsOfSet(words.value(2))) {
                const QByteArray head = "* " + QByteArray::number(uid - 10) + " FETCH (UID " + QByteArray::number(uid);
                if (removed.contains(uid))
                    reply << head + " FLAGS (\\Deleted))\r\n";
                else
                    reply << head + " BODY[] {" + QByteArray::number(BodyOf(uid).size()) + "}\r\n" + BodyOf(uid) +
                                 ")\r\n";
            }
            reply << tag + " OK done\r\n";
            return reply;
        };
        client.Settings.Host = QStringLiteral("127.0.0.1");
        client.Settings.Port = server.Port();
        client.Settings.Tls = ImapConnectionSettings::Security::None;
        client.Settings.UserName = QStringLiteral("alice");
        client.Settings.Password = QStringLiteral("secret");
        client.Connect();
        client.Select(QStringLiteral("INBOX"));
    }

    // The mailbox's messages with these announced sizes.
    static QList<ImapFetched> Messages(const QList<qint64> &Sizes)
    {
        QList<ImapFetched> messages;
        for (int n = 0; n < Sizes.size(); ++n) {
            ImapFetched f;
            f.Uid = quint32(11 + n);
            f.Size = Sizes.at(n);
            messages << f;
        }
        return messages;
    }
};

TEST_F(MailboxBodyReading, EachBodyIsTakenFromItsBatchWhateverIsPassedOver)
{
    // Message 2 is not read, message 5 is too large for any batch, and the
    // one of UID 12 went while the pass ran.
    removed = {12};
    const QList<ImapFetched> messages = Messages({10, 10, 10, 10, 10, 5000});
    MailboxBodyReader reader(client);
    reader.Start(PlanBodyBatches(messages, {true, true, false, true, true, true}, {2, 100, 1000}));
    struct Step {
        const char *name;
        int message;
        bool got;
    };
    const Step steps[] = {
        {"the first of a batch", 0, true},
        {"removed meanwhile", 1, false},
        {"not planned", 2, false},
        {"the next batch", 3, true},
        {"the last of it", 4, true},
        {"too large", 5, false},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        QByteArray body;
        EXPECT_EQ(reader.Take(step.message, messages.at(step.message).Uid, body), step.got);
        EXPECT_EQ(body, step.got ? BodyOf(messages.at(step.message).Uid) : QByteArray());
    }
    // Each batch was asked for once, in order.
    EXPECT_EQ(fetches, (QList<QByteArray>{"11:12", "14:15"}));
    EXPECT_FALSE(client.FetchUnderWay());
    EXPECT_TRUE(client.Connected());
}

TEST_F(MailboxBodyReading, AnEarlierBatchNotAllTakenGivesWayToTheOneAsked)
{
    // One message a batch; only the last is taken: the two before are ended
    // unread, and no batch is asked for twice.
    const QList<ImapFetched> messages = Messages({60, 60, 60});
    MailboxBodyReader reader(client);
    reader.Start(PlanBodyBatches(messages, {true, true, true}, {2, 100, 1000}));
    QByteArray body;
    ASSERT_TRUE(reader.Take(2, 13, body));
    EXPECT_EQ(body, BodyOf(13));
    // A message of a batch already passed is not asked for again.
    EXPECT_FALSE(reader.Take(0, 11, body));
    EXPECT_EQ(fetches, (QList<QByteArray>{"11", "12", "13"}));
    EXPECT_TRUE(client.Connected());
}
