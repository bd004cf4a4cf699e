// Which Inbox record belongs to which message of a mailbox, without a
// server: the records' IDs and headers and the mailbox's messages as a table.

#include "mail/MailboxRecords.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// An Inbox record: its key, where its message was (mailbox, UIDVALIDITY,
// UID, Message-ID) and its stored header; Text replaces the ID when set.
struct Record {
    // Kept non-zero, because recordOf uses 0 for a message that has no record.
    qint64 key;
    const char *mailbox;
    quint32 uidValidity;
    quint32 uid;
    const char *messageId;
    // A null pointer stands for a header that is gone, an empty string for one that is there but
    // says nothing; the lookup in the test returns an empty QByteArray for both.
    const char *header;
    const char *text = nullptr;
};

// A message of INBOX as it is now (UIDVALIDITY 8).
struct Message {
    quint32 uid;
    const char *messageId;
    const char *header;
};

// Records of INBOX made under this value can be matched by their entry ID alone; those made under
// kValidityBefore have UIDs that no longer count, and need the Message-ID.
constexpr quint32 kValidityNow = 8;
constexpr quint32 kValidityBefore = 7;

// The sender is the same in each header built here, so two of them agree in at least one of the
// three fields; subject and date decide how close they are.
QByteArray Header(const char *subject, const char *date)
{
    return QByteArray("From: Ann <ann@example.com>\r\nSubject: ") + subject + "\r\nDate: " + date + "\r\n";
}

// The case table holds constData() pointers into these arrays, so they have to outlive it and stay
// unchanged.
const QByteArray kTwinA = Header("Twin A", "Mon, 04 Mar 2024 10:00:00 +0000");
const QByteArray kTwinB = Header("Twin B", "Tue, 05 Mar 2024 11:00:00 +0000");
// Only its date tells it from Twin A.
const QByteArray kTwinALater = Header("Twin A", "Wed, 06 Mar 2024 12:00:00 +0000");

struct Case {
    const char *name;
    QList<Record> records;
    QList<Message> messages;
    QList<qint64> recordOf;            // by message
    // True just for a message whose record was found by Message-ID; one matched by entry ID, or
    // not at all, has false.
    QList<bool> renumbered;            // by message
    // Empty means the server must not be asked at all, not that it is asked for nothing.
    QList<quint32> headersAskedFor;    // the UIDs whose headers the server is asked for
};

} // namespace

// Runs MatchMailboxToRecords on each row with two lambdas in place of the server and the record
// store, then compares both the match and the header requests it made.
TEST(MailboxRecords, EachMessageFindsItsOwnRecordAfterTheMailboxIsRenumbered)
{
    const char *inbox = "INBOX";
    // In the closest-header row message 1 is Twin A with a later date: it shares sender and
    // subject with record 11 but only the sender with record 10, so 11 wins by two fields to one.
    // Where the headers are all alike, the old UIDs give the order: record 21 had UID 3 and record
    // 20 had UID 5, so message 1 gets 21 and message 2 gets 20.
    const Case cases[] = {
        {"an unchanged mailbox: every message by its entry ID",
         {{10, inbox, kValidityNow, 1, "a@x", ""}, {11, inbox, kValidityNow, 2, "b@x", ""}},
         {{1, "a@x", ""}, {2, "b@x", ""}, {3, "c@x", ""}},
         {10, 11, 0},
         {false, false, false},
         {}},
        {"the entry ID is compared without case",
         {{10, nullptr, 0, 0, nullptr, "", "imap/8/1/inbox/A%40X"}},
         {{1, "a@x", ""}},
         {10},
         {false},
         {}},
        {"renumbered: each record by its Message-ID, whatever the new order",
         {{10, inbox, kValidityBefore, 1, "a@x", ""}, {11, inbox, kValidityBefore, 2, "b@x", ""}},
         {{1, "b@x", ""}, {2, "a@x", ""}, {3, "c@x", ""}},
         {11, 10, 0},
         {true, true, false},
         {}},
        {"a message without Message-ID cannot be found again",
         {{10, inbox, kValidityBefore, 1, "", ""}},
         {{1, "", ""}},
         {0},
         {false},
         {}},
        {"records of another mailbox, another source or the same numbering are no candidates",
         {{10, "Orders", kValidityBefore, 1, "a@x", ""},
          {11, inbox, kValidityNow, 5, "a@x", ""},
          {12, nullptr, 0, 0, nullptr, "", "maildir/1700.M1.host"}},
         {{1, "a@x", ""}},
         {0},
         {false},
         {}},
        {"a record claimed by its entry ID is not taken again by Message-ID",
         {{10, inbox, kValidityNow, 1, "a@x", ""}, {11, inbox, kValidityBefore, 9, "a@x", ""}},
         {{1, "a@x", ""}, {2, "a@x", ""}},
         {10, 11},
         {false, true},
         {}},
        {"twins are told apart by their headers",
         {{10, inbox, kValidityBefore, 2, "t@x", kTwinA.constData()}, {11, inbox, kValidityBefore, 3, "t@x", kTwinB.constData()}},
         {{1, "t@x", kTwinB.constData()}, {2, "t@x", kTwinA.constData()}},
         {11, 10},
         {true, true},
         {1, 2}},
        {"the closest header wins: two of three fields beat one",
         {{10, inbox, kValidityBefore, 2, "t@x", kTwinB.constData()}, {11, inbox, kValidityBefore, 3, "t@x", kTwinA.constData()}},
         {{1, "t@x", kTwinALater.constData()}, {2, "t@x", kTwinB.constData()}},
         {11, 10},
         {true, true},
         {1, 2}},
        {"twins alike in every field go by their old UIDs",
         {{20, inbox, kValidityBefore, 5, "t@x", kTwinA.constData()}, {21, inbox, kValidityBefore, 3, "t@x", kTwinA.constData()}},
         {{1, "t@x", kTwinA.constData()}, {2, "t@x", kTwinA.constData()}},
         {21, 20},
         {true, true},
         {1, 2}},
        {"a record whose header has gone is taken last",
         {{10, inbox, kValidityBefore, 1, "t@x", nullptr}, {11, inbox, kValidityBefore, 2, "t@x", kTwinB.constData()}},
         {{1, "t@x", kTwinB.constData()}},
         {11},
         {true},
         {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        InboxOriginals records;
        QHash<qint64, QByteArray> recordHeaders;
        for (const Record &r : c.records) {
            // Without a text of its own a record gets the ID that ImapEntryId::ToString() writes,
            // so the matcher has to understand that same form. The rows with a null mailbox all
            // set text and do not reach the second branch.
            const QString text =
                r.text ? QString::fromLatin1(r.text)
                       : ImapEntryId{QString::fromLatin1(r.mailbox), r.uidValidity, r.uid, QString::fromLatin1(r.messageId)}
                             .ToString();
            records.Add(r.key, text);
            if (r.header)
                recordHeaders.insert(r.key, r.header);
        }
        QList<ImapEntryId> messages;
        QHash<quint32, QByteArray> messageHeaders;
        for (const Message &m : c.messages) {
            messages << ImapEntryId{QStringLiteral("INBOX"), kValidityNow, m.uid, QString::fromLatin1(m.messageId)};
            messageHeaders.insert(m.uid, m.header);
        }
        QList<QList<quint32>> asked;
        const MailboxMatch match = MatchMailboxToRecords(
            messages, records,
            [&](const QList<quint32> &uids) {
                // Each call adds one list, so asking for UIDs 1 and 2 in two calls would give
                // {{1}, {2}} and fail against {{1, 2}}.
                asked << uids;
                QHash<quint32, QByteArray> headers;
                for (const quint32 uid : uids)
                    headers.insert(uid, messageHeaders.value(uid));
                return headers;
            },
            [&](qint64 key) { return recordHeaders.value(key); });
        EXPECT_EQ(QList<qint64>(match.RecordOf.cbegin(), match.RecordOf.cend()), c.recordOf);
        EXPECT_EQ(QList<bool>(match.Renumbered.cbegin(), match.Renumbered.cend()), c.renumbered);
        // The server is asked once, and only about twins.
        EXPECT_EQ(asked, c.headersAskedFor.isEmpty() ? QList<QList<quint32>>() : QList<QList<quint32>>{c.headersAskedFor});
    }
}
