#pragma once
// Which Inbox record belongs to which message of one mailbox of the IMAP
// account. A record names its message by entry ID (mailbox, UIDVALIDITY,
// UID); after the server renumbered the mailbox (a new UIDVALIDITY) the
// record is found again by its Message-ID. Different messages may share a
// Message-ID (a sender's program that reuses IDs): each keeps its own record,
// told apart by their headers, else by their order.

#include "mail/MailStore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVector>
#include <functional>

class Table;

// The Inbox records whose originals are in the IMAP account: by entry ID
// (compared without case, as the look-up of a run does), and by mailbox and
// Message-ID, every record of one Message-ID as a candidate, in the order of
// their old UIDs.
struct InboxOriginals {
    QHash<QString, qint64> byId;
    QHash<QString, QList<QPair<qint64, ImapEntryId>>> byMessageId;   // mailbox + "\n" + Message-ID

    // Every record of the Inbox (its filter is switched off).
    void Load(Table &Inbox);
    // The record Key with the stored ID Text; a text that is no entry ID of
    // the account is left out. A later record of the same ID takes its place.
    void Add(qint64 Key, const QString &Text);
};

// The header fields that tell apart two messages with one Message-ID.
extern const QList<QByteArray> TwinHeaderFields;

// The record of each message of a mailbox, decided before any is read.
struct MailboxMatch {
    QVector<qint64> RecordOf;   // by message; 0: none (a new message)
    QVector<bool> Renumbered;   // found by Message-ID: the record's ID names the message as it was
};

// Messages are the mailbox's messages as they are now (one mailbox and
// UIDVALIDITY). A record belongs to one message at most: the one of its
// entry ID, else a message of the same mailbox and Message-ID when the record
// is from before a renumbering. Where several messages or candidates share a
// Message-ID, the message whose TwinHeaderFields are most like a record's
// takes it (ties by order). MessageHeaders gives those fields of the
// messages of some UIDs (asked once, only when twins are found);
// RecordHeader the stored header of a record (empty when it has gone).
MailboxMatch MatchMailboxToRecords(const QList<ImapEntryId> &Messages, const InboxOriginals &Records,
                                   const std::function<QHash<quint32, QByteArray>(const QList<quint32> &)> &MessageHeaders,
                                   const std::function<QByteArray(qint64)> &RecordHeader);
