/*
 * Keeps, for one queue date, the mailboxes that a message has reached, and splits a recipient list
 * into served and owed. Queries compare the queue date first, so a note of another message counts
 * as no note. A re-queue runs through RequeueStarting, storing the ToText value, writing the
 * record and Requeued; after an interruption, Resume takes the place of Requeued.
 */
#include "mail/ServedRecipients.h"
#include "shared/MailRecords.h"

#include <QSet>

ServedRecipients ServedRecipients::FromText(const QString &Text)
{
    ServedRecipients s;
    QStringList parts = Text.split(QLatin1Char(';'));
    if (parts.size() == 4 && parts.last() == QLatin1String("requeue")) {
        s.m_requeuing = true;
        parts.removeLast();
    }
    // "d1;d0;a,b;requeue" has lost its mark by now and leaves three parts: queue date d1,
    // Message-ID date d0, addresses a and b. Any other count gives an empty note.
    if (parts.size() != 2 && parts.size() != 3)
        return ServedRecipients();
    s.m_queueDate = parts.first().trimmed();
    s.m_idDate = parts.size() == 3 ? parts.at(1).trimmed() : s.m_queueDate;
    if (s.m_idDate.isEmpty())
        s.m_idDate = s.m_queueDate;
    for (const QString &entry : parts.last().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString key = RecipientKey(entry);
        if (!key.isEmpty() && !s.m_addresses.contains(key))
            s.m_addresses << key;
    }
    return s;
}

QString ServedRecipients::ToText() const
{
    return m_queueDate + QLatin1Char(';') + m_idDate + QLatin1Char(';') + m_addresses.join(QLatin1Char(',')) +
           (m_requeuing ? QStringLiteral(";requeue") : QString());
}

QStringList ServedRecipients::Addresses(const QString &QueueDate) const
{
    return applies(QueueDate) ? m_addresses : QStringList();
}

QStringList ServedRecipients::pick(const QString &QueueDate, const QStringList &Recipients, bool Served) const
{
    QStringList result;
    QSet<QString> seen;
    for (const QString &r : Recipients) {
        const QString key = RecipientKey(r);
        if (key.isEmpty() || seen.contains(key))
            continue;
        seen.insert(key);
        // When the note is for another date the left side is false, so Have returns nothing and
        // Owed returns everyone with a usable key.
        if ((applies(QueueDate) && m_addresses.contains(key)) == Served)
            result << r.trimmed();
    }
    return result;
}

QStringList ServedRecipients::Have(const QString &QueueDate, const QStringList &Recipients) const
{
    return pick(QueueDate, Recipients, true);
}

QStringList ServedRecipients::Owed(const QString &QueueDate, const QStringList &Recipients) const
{
    return pick(QueueDate, Recipients, false);
}

bool ServedRecipients::Note(const QString &QueueDate, const QString &Recipient)
{
    const QString key = RecipientKey(Recipient);
    if (key.isEmpty() || QueueDate.isEmpty())
        return false;
    if (!applies(QueueDate)) {
        m_queueDate = QueueDate;
        m_idDate = QueueDate;
        m_addresses.clear();
    }
    if (m_addresses.contains(key))
        return false;
    m_addresses << key;
    return true;
}

void ServedRecipients::Requeued(const QString &OldDate, const QString &NewDate, bool SendAgain)
{
    if (!applies(OldDate))
        return;
    if (SendAgain || NewDate.isEmpty()) {
        *this = ServedRecipients();
        return;
    }
    // m_idDate stays as it was: after a re-queue from d0 to d1, MessageIdDate(d1) still gives d0.
    m_queueDate = NewDate;
    m_requeuing = false;
}

void ServedRecipients::RequeueStarting(const QString &QueueDate)
{
    if (applies(QueueDate))
        m_requeuing = true;
}

void ServedRecipients::Resume(const QString &StoredDate)
{
    // If the program ended before the record was written, StoredDate is still the old date, and
    // only the mark is cleared.
    if (!m_requeuing || StoredDate.isEmpty())
        return;
    m_queueDate = StoredDate;
    m_requeuing = false;
}

QString ServedRecipients::MessageIdDate(const QString &QueueDate) const
{
    // With nobody served no copy is noted as delivered, so the current queue date is used.
    return applies(QueueDate) && !m_addresses.isEmpty() ? m_idDate : QueueDate;
}
