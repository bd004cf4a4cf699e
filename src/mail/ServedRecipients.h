#pragma once
// Who already has a message of the Outbox. Direct delivery and the built-in
// relay serve a message's recipients one by one, so a try may reach some of
// them and not the others. The ones reached are noted with the message as it
// was queued (its queue date), and no later try sends it to them again,
// whatever happened in between:
// - the program was killed: each one was noted as its server accepted it;
// - others were deferred or refused: the next try goes to those still owed;
// - the user edited the message and queued it anew: the note goes on with
//   the new queue date, unless the user asked to send it to them again
//   (the note is marked before the record is written, so that a program
//   ended between the two still carries it over);
//   a recipient the edit removed stays noted (added back later, he still has
//   the message), one the edit added is owed;
// - an address in other letter case is the same mailbox.
// The copies of one message carry one Message-ID: the note keeps the queue
// date the first copies' Message-ID was made from, also across a re-queue.
// A message sent to all its recipients leaves the Outbox, and its note with it.
//
// The rules only: OutboxSendState keeps the notes in its file.

#include <QString>
#include <QStringList>

class ServedRecipients {
public:
    // The value kept in the send state: "queue date;Message-ID date;address,..."
    // with ";requeue" after it while a re-queue is under way (a value without
    // the Message-ID date, "queue date;address,...", is read with the queue
    // date in its place).
    static ServedRecipients FromText(const QString &Text);
    QString ToText() const;

    bool IsEmpty() const { return m_addresses.isEmpty(); }
    // The addresses (bare, lower case) that have the message queued at QueueDate.
    QStringList Addresses(const QString &QueueDate) const;
    // Of Recipients (entries as written), those that have the message queued
    // at QueueDate, and those still owed it; each mailbox once, in order.
    QStringList Have(const QString &QueueDate, const QStringList &Recipients) const;
    QStringList Owed(const QString &QueueDate, const QStringList &Recipients) const;

    // A try of the message queued at QueueDate served Recipient; a note of
    // another queue date (another message) is dropped first. False when
    // Recipient was noted already.
    bool Note(const QString &QueueDate, const QString &Recipient);
    // The user queued the message of OldDate anew at NewDate: the note goes
    // on with NewDate, or, with SendAgain, is dropped (everybody gets the
    // message anew, as a new one).
    void Requeued(const QString &OldDate, const QString &NewDate, bool SendAgain);
    // The message of QueueDate is about to be queued anew, its note going on
    // with it: Resume then carries the note over to whatever queue date the
    // record holds, should the program end before Requeued.
    void RequeueStarting(const QString &QueueDate);
    // Reads the note against the queue date the record holds: a re-queue
    // that was under way carries the note over to it.
    void Resume(const QString &StoredDate);
    // The queue date that the Message-ID of the message queued at QueueDate
    // is made from.
    QString MessageIdDate(const QString &QueueDate) const;

private:
    // Recipients, each mailbox once, that have the message (Served) or not.
    QStringList pick(const QString &QueueDate, const QStringList &Recipients, bool Served) const;
    bool applies(const QString &QueueDate) const { return !m_queueDate.isEmpty() && m_queueDate == QueueDate; }

    QString m_queueDate;
    QString m_idDate;
    QStringList m_addresses;   // bare, lower case
    bool m_requeuing = false;
};
