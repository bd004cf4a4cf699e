#include "mail/MailboxRecords.h"

#include "data/FieldNames.h"
#include "platform/Database.h"
#include "platform/Table.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

const QList<QByteArray> TwinHeaderFields = {"Date", "Subject", "From"};

void InboxOriginals::Load(Table &Inbox)
{
    Inbox.SetFiltered(false);
    const int field = Inbox.FieldByName(FieldNames::Inbox::MessageID).Index();
    const int count = Inbox.RecordCount();
    for (int rec = 1; rec <= count; ++rec)
        Add(Inbox.KeyAt(rec), Inbox.ValueAt(rec, field).toString());
}

void InboxOriginals::Add(qint64 Key, const QString &Text)
{
    ImapEntryId id;
    if (!ImapEntryId::Parse(Text, id))
        return;
    byId.insert(Text.toLower(), Key);
    if (id.MessageId.isEmpty())
        return;
    // After the records of a lower or the same old UID.
    auto &candidates = byMessageId[id.Mailbox + QLatin1Char('\n') + id.MessageId];
    const auto at = std::upper_bound(candidates.begin(), candidates.end(), id.Uid,
                                     [](quint32 uid, const QPair<qint64, ImapEntryId> &c) { return uid < c.second.Uid; });
    candidates.insert(at, qMakePair(Key, id));
}

namespace {

using RecordCandidate = QPair<qint64, ImapEntryId>;

// How many of the twin fields two header blocks share.
int TwinLikeness(const QByteArray &a, const QByteArray &b)
{
    int same = 0;
    for (const QByteArray &name : TwinHeaderFields) {
        const QByteArray value = HeaderField(a, name);
        same += !value.isEmpty() && value == HeaderField(b, name) ? 1 : 0;
    }
    return same;
}

// The matching of one mailbox: the messages that were not found by their
// entry ID, in groups by Message-ID, and the records claimed so far.
class RecordMatcher {
public:
    RecordMatcher(const QList<ImapEntryId> &Messages, const InboxOriginals &Records)
        : m_messages(Messages), m_records(Records)
    {
        m_match.RecordOf.fill(0, Messages.size());
        m_match.Renumbered.fill(false, Messages.size());
    }

    // Each message to the record of its entry ID; the others wait in the
    // group of their Message-ID.
    void MatchByEntryId()
    {
        for (int n = 0; n < m_messages.size(); ++n) {
            const ImapEntryId &id = m_messages.at(n);
            const qint64 key = m_records.byId.value(id.ToString().toLower(), 0);
            if (key && !m_claimed.contains(key)) {
                m_match.RecordOf[n] = key;
                m_claimed.insert(key);
            } else if (!id.MessageId.isEmpty()) {
                const QString group = GroupOf(id);
                if (!m_unmatched.contains(group))
                    m_groups << group;
                m_unmatched[group] << n;
            }
        }
    }

    // The messages whose headers must be compared: those of a group where
    // several messages or candidates share the Message-ID.
    QList<quint32> Twins() const
    {
        QList<quint32> uids;
        for (const QString &group : m_groups) {
            const QList<int> messages = m_unmatched.value(group);
            const int candidates = int(CandidatesOf(group).size());
            if (candidates > 0 && (messages.size() > 1 || candidates > 1))
                for (int n : messages)
                    uids << m_messages.at(n).Uid;
        }
        return uids;
    }

    // Each waiting message to the candidate most like it.
    void MatchByMessageId(const QHash<quint32, QByteArray> &TwinHeaders,
                          const std::function<QByteArray(qint64)> &RecordHeader)
    {
        for (const QString &group : std::as_const(m_groups)) {
            QList<RecordCandidate> candidates = CandidatesOf(group);
            const QList<int> &messages = m_unmatched[group];
            QHash<qint64, QByteArray> recordHeaders;
            if (candidates.size() > 1 || messages.size() > 1)
                for (const RecordCandidate &c : std::as_const(candidates))
                    recordHeaders.insert(c.first, RecordHeader(c.first));
            for (int n : messages) {
                if (candidates.isEmpty())
                    break;
                const QByteArray header = TwinHeaders.value(m_messages.at(n).Uid);
                int best = 0;
                int bestLikeness = -1;
                for (int c = 0; c < candidates.size(); ++c) {
                    const int likeness = TwinLikeness(header, recordHeaders.value(candidates.at(c).first));
                    if (likeness > bestLikeness) {
                        best = c;
                        bestLikeness = likeness;
                    }
                }
                m_match.RecordOf[n] = candidates.at(best).first;
                m_match.Renumbered[n] = true;
                m_claimed.insert(m_match.RecordOf[n]);
                candidates.removeAt(best);
            }
        }
    }

    MailboxMatch Result() const { return m_match; }

private:
    static QString GroupOf(const ImapEntryId &Id) { return Id.Mailbox + QLatin1Char('\n') + Id.MessageId; }

    // The records of a group's Message-ID from before the renumbering, not
    // claimed already.
    QList<RecordCandidate> CandidatesOf(const QString &Group) const
    {
        const quint32 now = m_messages.at(m_unmatched.value(Group).first()).UidValidity;
        QList<RecordCandidate> out;
        for (const RecordCandidate &c : m_records.byMessageId.value(Group))
            if (c.second.UidValidity != now && !m_claimed.contains(c.first))
                out << c;
        return out;
    }

    const QList<ImapEntryId> &m_messages;
    const InboxOriginals &m_records;
    MailboxMatch m_match;
    QSet<qint64> m_claimed;
    QHash<QString, QList<int>> m_unmatched;
    QStringList m_groups;   // in the order of their first message
};

} // namespace

MailboxMatch MatchMailboxToRecords(const QList<ImapEntryId> &Messages, const InboxOriginals &Records,
                                   const std::function<QHash<quint32, QByteArray>(const QList<quint32> &)> &MessageHeaders,
                                   const std::function<QByteArray(qint64)> &RecordHeader)
{
    RecordMatcher matcher(Messages, Records);
    matcher.MatchByEntryId();
    const QList<quint32> twins = matcher.Twins();
    matcher.MatchByMessageId(twins.isEmpty() ? QHash<quint32, QByteArray>() : MessageHeaders(twins), RecordHeader);
    return matcher.Result();
}
