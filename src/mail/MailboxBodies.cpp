/*
 * Splits the wanted messages into fetch batches, then hands out their bodies one by one while a
 * later batch may already be coming in. BatchOf leads from a message's index to its batch, and
 * m_begun counts the batches asked for, so the newest is m_begun - 1. Take calls must follow
 * message order after Start, since reaching a later batch drops earlier bodies.
 */
#include "mail/MailboxBodies.h"

BodyBatches PlanBodyBatches(const QList<ImapFetched> &Messages, const QVector<bool> &Wanted,
                            const BodyBatchLimits &Limits)
{
    BodyBatches plan;
    plan.BatchOf.fill(-1, Wanted.size());
    qint64 bytes = 0;
    for (int n = 0; n < Wanted.size(); ++n) {
        if (!Wanted.at(n))
            continue;
        const ImapFetched &message = Messages.at(n);
        const qint64 size = qMax<qint64>(0, message.Size);
        if (size > Limits.MessageBytes)
            continue;
        // With Bytes 100, sizes 60, 50 and 30 give batches of 60 and 80; a message above Bytes
        // still gets a batch, alone.
        if (plan.Uids.isEmpty() || plan.Uids.last().size() >= Limits.Messages || bytes + size > Limits.Bytes) {
            plan.Uids.append(QList<quint32>());
            bytes = 0;
        }
        plan.Uids.last() << message.Uid;
        bytes += size;
        plan.BatchOf[n] = int(plan.Uids.size()) - 1;
    }
    return plan;
}

MailboxBodyReader::MailboxBodyReader(ImapClient &Client) : m_client(Client) {}

void MailboxBodyReader::Start(const BodyBatches &Batches)
{
    m_batches = Batches;
    m_begun = 0;
    m_bodies.clear();
    BeginNextBatch();
}

void MailboxBodyReader::BeginNextBatch()
{
    if (m_begun < m_batches.Uids.size())
        m_client.BeginUidFetch(m_batches.Uids.at(m_begun++), "(UID BODY.PEEK[])");
}

void MailboxBodyReader::AskAheadWhenAllCame()
{
    if (!m_client.FetchAnswered())
        return;
    // A message removed while the fetch ran comes with its flags only.
    for (const ImapFetched &f : m_client.EndUidFetch())
        if (f.HasMessage)
            m_bodies.insert(f.Uid, f.Message);
    BeginNextBatch();
}

bool MailboxBodyReader::Take(int N, quint32 Uid, QByteArray &Body)
{
    const int batch = m_batches.BatchOf.value(N, -1);
    if (batch < 0)
        return false;
    // What is left of earlier batches was not needed.
    while (m_begun <= batch) {
        if (m_client.FetchUnderWay())
            m_client.EndUidFetch();
        m_bodies.clear();
        BeginNextBatch();
    }
    bool got = false;
    if (m_bodies.contains(Uid)) {
        Body = m_bodies.take(Uid);
        // Once a later batch is under way, a UID absent from m_bodies was not delivered, and
        // waiting for it would read the wrong fetch.
        got = true;
    } else if (m_client.FetchUnderWay() && batch == m_begun - 1) {
        ImapFetched fetched;
        got = m_client.NextUidFetched(Uid, fetched);
        Body = fetched.Message;
    }
    AskAheadWhenAllCame();
    return got;
}
