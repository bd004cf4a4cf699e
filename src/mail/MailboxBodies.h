#pragma once
// Reading the bodies of a mailbox's new messages during a pass over the IMAP
// account: in batches of messages and bytes, decided before any is read, the
// next batch coming in while the program works on the one before.

#include "platform/ImapClient.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVector>

struct BodyBatchLimits {
    int Messages = 0;           // the most messages a batch asks for
    qint64 Bytes = 0;           // the most announced bytes of a batch of more than one message
    qint64 MessageBytes = 0;    // the largest message read at all
};

// The bodies a pass reads.
struct BodyBatches {
    QList<QList<quint32>> Uids;   // the UIDs of each batch
    QVector<int> BatchOf;         // by message: its batch; -1 when its body is not read
};

// Messages: the mailbox's messages with their UIDs and announced sizes (an
// unknown size counts as 0); Wanted: by message, whether its body is needed.
// The batches follow the order of the messages.
BodyBatches PlanBodyBatches(const QList<ImapFetched> &Messages, const QVector<bool> &Wanted,
                            const BodyBatchLimits &Limits);

// Reads the planned bodies from the mailbox selected on Client. One batch is
// under way at a time; its messages are taken one by one as they come whole,
// so that what came before a connection broke is stored. Once all of a batch
// has come, the next one is asked for.
class MailboxBodyReader {
public:
    explicit MailboxBodyReader(ImapClient &Client);
    // Takes the plan and asks for its first batch.
    void Start(const BodyBatches &Batches);
    // The body of message N (of that UID); false when the server no longer
    // has it, or when it was not planned.
    bool Take(int N, quint32 Uid, QByteArray &Body);

private:
    void BeginNextBatch();
    void AskAheadWhenAllCame();

    ImapClient &m_client;
    BodyBatches m_batches;
    int m_begun = 0;
    QHash<quint32, QByteArray> m_bodies;   // of batches that have all come
};
