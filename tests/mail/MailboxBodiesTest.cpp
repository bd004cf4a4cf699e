// Which bodies a pass over the IMAP account reads, in which batches.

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
