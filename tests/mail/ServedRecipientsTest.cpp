// Who already has a message of the Outbox: the rules across the tries of a
// message, the user's edit and re-queue, and the value kept in the send
// state. No server: the steps of each case are what the sending run and the
// respond window do.

#include "mail/ServedRecipients.h"

#include <gtest/gtest.h>

namespace {

// One step of a case: "note <queue date> <recipient>" (a try served him),
// "requeue <old> <new>" and "again <old> <new>" (the user queued the message
// anew, keeping the note or asking to send it to everybody again), "reload"
// (the program ended, however, and read its state back), "mark <date>" (a
// re-queue keeping the note is about to write the record), "resume <date>"
// (the note read against the queue date the record holds).
void Apply(ServedRecipients &served, const QString &step)
{
    const QStringList w = step.split(QLatin1Char(' '));
    if (w.at(0) == QLatin1String("mark"))
        served.RequeueStarting(w.at(1));
    else if (w.at(0) == QLatin1String("resume"))
        served.Resume(w.at(1));
    else if (w.at(0) == QLatin1String("note"))
        served.Note(w.at(1), w.at(2));
    else if (w.at(0) == QLatin1String("requeue"))
        served.Requeued(w.at(1), w.at(2), false);
    else if (w.at(0) == QLatin1String("again"))
        served.Requeued(w.at(1), w.at(2), true);
    else if (w.at(0) == QLatin1String("reload"))
        served = ServedRecipients::FromText(served.ToText());
    else
        FAIL() << step.toStdString();
}

} // namespace

TEST(ServedRecipientsTest, WhoHasTheMessageAcrossTriesKillsAndRequeues)
{
    const QStringList reply{QStringLiteral("More Three <more3@example.org>"), QStringLiteral("refuse5@example.org")};
    const QStringList corrected{QStringLiteral("More Three <more3@example.org>"),
                                QStringLiteral("fixed5@example.org")};
    const struct {
        const char *name;
        QStringList steps;
        QString date;           // the message's queue date after the steps
        QStringList recipients; // its recipients then
        QStringList have;
        QStringList owed;
        QString idDate;         // the queue date its Message-ID is made from
    } cases[] = {
        {"never tried", {}, QStringLiteral("1"), reply, {}, reply, QStringLiteral("1")},
        {"one served, one refused or deferred",
         {QStringLiteral("note 1 more3@example.org")},
         QStringLiteral("1"), reply, {reply.at(0)}, {reply.at(1)}, QStringLiteral("1")},
        {"the program killed after the first was served",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("reload")},
         QStringLiteral("1"), reply, {reply.at(0)}, {reply.at(1)}, QStringLiteral("1")},
        {"served in other letter case",
         {QStringLiteral("note 1 MORE3@Example.ORG")},
         QStringLiteral("1"), reply, {reply.at(0)}, {reply.at(1)}, QStringLiteral("1")},
        {"served over two tries",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("note 1 refuse5@example.org")},
         QStringLiteral("1"), reply, reply, {}, QStringLiteral("1")},
        {"edited and queued anew: the refused address corrected",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("requeue 1 2")},
         QStringLiteral("2"), corrected, {corrected.at(0)}, {corrected.at(1)}, QStringLiteral("1")},
        {"queued anew twice, killed in between",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("requeue 1 2"), QStringLiteral("reload"),
          QStringLiteral("requeue 2 3")},
         QStringLiteral("3"), corrected, {corrected.at(0)}, {corrected.at(1)}, QStringLiteral("1")},
        {"queued anew as the respond window does it",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("mark 1"), QStringLiteral("requeue 1 2"),
          QStringLiteral("reload"), QStringLiteral("resume 2")},
         QStringLiteral("2"), corrected, {corrected.at(0)}, {corrected.at(1)}, QStringLiteral("1")},
        {"the program ended between the record's write and the note's",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("mark 1"), QStringLiteral("reload"),
          QStringLiteral("resume 2")},
         QStringLiteral("2"), corrected, {corrected.at(0)}, {corrected.at(1)}, QStringLiteral("1")},
        {"the record's write failed after the mark",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("mark 1"), QStringLiteral("reload"),
          QStringLiteral("resume 1"), QStringLiteral("resume 3")},
         QStringLiteral("1"), reply, {reply.at(0)}, {reply.at(1)}, QStringLiteral("1")},
        {"a mark of another queue date changes nothing",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("mark 7"), QStringLiteral("resume 2")},
         QStringLiteral("1"), reply, {reply.at(0)}, {reply.at(1)}, QStringLiteral("1")},
        {"queued anew, the user sends it to everybody again",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("again 1 2")},
         QStringLiteral("2"), corrected, {}, corrected, QStringLiteral("2")},
        {"the served recipient removed by the edit",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("requeue 1 2")},
         QStringLiteral("2"), {QStringLiteral("fixed5@example.org")}, {}, {QStringLiteral("fixed5@example.org")},
         QStringLiteral("1")},
        {"removed, then added back in other case",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("requeue 1 2"), QStringLiteral("requeue 2 3")},
         QStringLiteral("3"), {QStringLiteral("MORE3@example.org"), QStringLiteral("new@example.org")},
         {QStringLiteral("MORE3@example.org")}, {QStringLiteral("new@example.org")}, QStringLiteral("1")},
        {"a recipient added by the edit",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("requeue 1 2")},
         QStringLiteral("2"), reply + QStringList{QStringLiteral("added@example.org")}, {reply.at(0)},
         {reply.at(1), QStringLiteral("added@example.org")}, QStringLiteral("1")},
        // Another message under the record (queued anew without the note
        // being carried): nobody has it.
        {"a queue date the note does not know",
         {QStringLiteral("note 1 more3@example.org")},
         QStringLiteral("2"), reply, {}, reply, QStringLiteral("2")},
        {"a re-queue of another queue date changes nothing",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("requeue 5 6")},
         QStringLiteral("1"), reply, {reply.at(0)}, {reply.at(1)}, QStringLiteral("1")},
        {"a try of another queue date starts anew",
         {QStringLiteral("note 1 more3@example.org"), QStringLiteral("note 2 refuse5@example.org")},
         QStringLiteral("2"), reply, {reply.at(1)}, {reply.at(0)}, QStringLiteral("2")},
        {"one mailbox named twice",
         {QStringLiteral("note 1 more3@example.org")},
         QStringLiteral("1"), reply + QStringList{QStringLiteral("More3@example.org")}, {reply.at(0)},
         {reply.at(1)}, QStringLiteral("1")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ServedRecipients served;
        for (const QString &step : c.steps)
            Apply(served, step);
        EXPECT_EQ(served.Have(c.date, c.recipients), c.have);
        EXPECT_EQ(served.Owed(c.date, c.recipients), c.owed);
        EXPECT_EQ(served.MessageIdDate(c.date), c.idDate);
    }
}

TEST(ServedRecipientsTest, TheKeptValueReadsBack)
{
    ServedRecipients served;
    EXPECT_TRUE(served.Note(QStringLiteral("45000.5"), QStringLiteral("Bob <Bob@Example.org>")));
    EXPECT_FALSE(served.Note(QStringLiteral("45000.5"), QStringLiteral("bob@example.org"))) << "noted already";
    EXPECT_TRUE(served.Note(QStringLiteral("45000.5"), QStringLiteral("cyd@example.org")));
    served.Requeued(QStringLiteral("45000.5"), QStringLiteral("45001.25"), false);
    EXPECT_EQ(served.ToText(), QStringLiteral("45001.25;45000.5;bob@example.org,cyd@example.org"));
    const ServedRecipients back = ServedRecipients::FromText(served.ToText());
    EXPECT_EQ(back.Addresses(QStringLiteral("45001.25")),
              (QStringList{QStringLiteral("bob@example.org"), QStringLiteral("cyd@example.org")}));
    EXPECT_EQ(back.MessageIdDate(QStringLiteral("45001.25")), QStringLiteral("45000.5"));
    // The value an earlier version kept: the queue date and the addresses.
    const ServedRecipients earlier = ServedRecipients::FromText(QStringLiteral("45000.5;bob@example.org,cyd@example.org"));
    EXPECT_EQ(earlier.Addresses(QStringLiteral("45000.5")),
              (QStringList{QStringLiteral("bob@example.org"), QStringLiteral("cyd@example.org")}));
    EXPECT_EQ(earlier.MessageIdDate(QStringLiteral("45000.5")), QStringLiteral("45000.5"));
    ServedRecipients marked = ServedRecipients::FromText(QStringLiteral("45001.25;45000.5;bob@example.org"));
    marked.RequeueStarting(QStringLiteral("45001.25"));
    EXPECT_EQ(marked.ToText(), QStringLiteral("45001.25;45000.5;bob@example.org;requeue"));
    EXPECT_EQ(ServedRecipients::FromText(marked.ToText()).ToText(), marked.ToText());
    for (const char *bad : {"", "no separator", "1;2;3;4", "1;2;3;4;requeue"})
        EXPECT_TRUE(ServedRecipients::FromText(QString::fromLatin1(bad)).IsEmpty()) << bad;
    // Dropped when the user sends it to everybody again.
    served.Requeued(QStringLiteral("45001.25"), QStringLiteral("45002"), true);
    EXPECT_TRUE(served.IsEmpty());
}
