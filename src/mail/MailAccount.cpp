#include "mail/MailAccount.h"

#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "data/AttachmentSets.h"
#include "mail/MailStore.h"
#include "mail/PendingDelays.h"
#include "mail/SendMethodLack.h"
#include "mail/SendingModule.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/MimeMessage.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "shared/GeneralRoutines.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

namespace {

const QString kTwoBreaks = QStringLiteral("\r\n\r\n");
// Bodies are asked for in batches of at most this many messages and bytes.
const int kBatchMessages = 50;
const qint64 kBatchBytes = 8 * 1024 * 1024;
// The largest message a pass reads.
const qint64 kMaxMessageBytes = 200 * 1024 * 1024;


bool Cancelled() { return Services().appServices->ProcessingCancelled() == AppServices::Cancelled; }


void ConnectLog(ImapClient *client)
{
    if (!Options().DebugLogging)
        return;
    QObject::connect(client, &ImapClient::LogSent, client,
                     [](const QString &text) { Log(Routine("LogEventSent"), QStringLiteral("Text:") + text); });
    QObject::connect(client, &ImapClient::LogStatus, client,
                     [](const QString &text) { Log(Routine("LogEventStatus"), text); });
}

// The Inbox records whose originals are in the IMAP account: by entry ID
// (compared without case, as the look-up of a run does), and by mailbox and
// Message-ID for finding them again after the server renumbered a mailbox.
// Different messages may share a Message-ID, so every record of one is kept
// as a candidate, in the order of their old UIDs.
struct InboxOriginals {
    QHash<QString, qint64> byId;
    QHash<QString, QList<QPair<qint64, ImapEntryId>>> byMessageId;   // mailbox + "\n" + Message-ID

    void load(Table &inbox)
    {
        inbox.SetFiltered(false);
        const int field = inbox.FieldByName(FieldNames::Inbox::MessageID).Index();
        const int count = inbox.RecordCount();
        for (int rec = 1; rec <= count; ++rec) {
            const QString text = inbox.ValueAt(rec, field).toString();
            ImapEntryId id;
            if (!ImapEntryId::Parse(text, id))
                continue;
            const qint64 key = inbox.KeyAt(rec);
            byId.insert(text.toLower(), key);
            if (!id.MessageId.isEmpty())
                byMessageId[id.Mailbox + QLatin1Char('\n') + id.MessageId] << qMakePair(key, id);
        }
        for (auto &candidates : byMessageId)
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const auto &a, const auto &b) { return a.second.Uid < b.second.Uid; });
    }
};

// The header fields that tell apart two messages with one Message-ID.
const QList<QByteArray> kTwinFields = {"Date", "Subject", "From"};

// How many of those fields two header blocks share.
int TwinLikeness(const QByteArray &a, const QByteArray &b)
{
    int same = 0;
    for (const QByteArray &name : kTwinFields) {
        const QByteArray value = HeaderField(a, name);
        same += !value.isEmpty() && value == HeaderField(b, name) ? 1 : 0;
    }
    return same;
}

// The sweep after a pass removes the Inbox records whose originals were not
// seen again. Records this source cannot have visited (messages from a POP3
// account, which carry no ID, or from the other mail store) are marked seen
// first, so that they are never removed for not being found.
void KeepRecordsOfOtherSources(const QString &Prefix)
{
    Table *inbox = theDataModule ? theDataModule->tblInbox : nullptr;
    if (!inbox)
        return;
    const QString sql = QStringLiteral("UPDATE \"%1\" SET \"%2\"=1 WHERE \"%3\" IS NULL OR \"%3\" NOT LIKE ?")
                            .arg(inbox->TableName(), FieldNames::Inbox::Found, FieldNames::Inbox::MessageID);
    if (!theDataModule->ExecuteSQL(inbox, sql, {Prefix + QLatin1Char('%')}))
        throw EDatabaseError(QStringLiteral("Unable to update database"));
}

// Stores what a pass that ended early queued; a failure there is logged (the
// pass has its error already).
void StoreWhatIsQueued(RetrievalRun &Run, const Routine &routine)
{
    try {
        Run.EndStoreGroups();
    } catch (const std::exception &e) {
        Log(routine, QStringLiteral("Error: ") + ErrorText(e));
    }
}

// The program's flag for a message the mail program shows flagged: the one a
// click on the Flag column gives an unflagged message.
int FlagOfFlaggedMessage(bool Flagged)
{
    int flag = 0;
    if (Flagged)
        CycleFollowUpFlag(flag, Options().PendingMessageDefaultGlyph);
    return flag;
}

} // namespace

// ---- reading one message ------------------------------------------------------------------------

void ReadMessageIntoRun(RetrievalRun &Run, const QByteArray &Raw, QStringList &To, QStringList &Cc,
                        QStringList &Attachments, QString &FromAddress, QString &FromName, SerialDateTime &Date)
{
    Run.Subject.clear();
    Run.HTMLFormat = false;
    Run.Body.clear();
    Run.HTMLBody.clear();
    Run.Header.clear();
    MimeMessage message;
    // A large message takes a while to decode: the window repaints (and
    // takes a Cancel) between the steps.
    DecodeMimeMessage(Raw, message, [] { QCoreApplication::processEvents(); });
    To = message.To;
    Cc = message.Cc;
    Run.AddBody(message.Body, message.ContentType, true);
    Run.Header = message.Header;
    for (MimePart &part : message.Parts) {
        if (part.IsAttachment) {
            Attachments << SaveAttachmentPart(part);
        } else if (!part.ContentType.contains(QLatin1String("/delivery-status"), Qt::CaseInsensitive) &&
                   !part.ContentType.contains(QLatin1String("/rfc822-headers"), Qt::CaseInsensitive)) {
            Run.AddBody(part.Text, part.ContentType, false);
        }
    }
    Run.Subject = message.Subject;
    Run.CharSet = message.CharSet;
    Run.Urgent = message.Urgent;
    FromAddress = message.FromAddress;
    FromName = message.FromName;
    Date = message.Date;
}

// ---- the IMAP pass --------------------------------------------------------------------------------

bool MailSoftwareSources::ProcessMailAccount(RetrievalRun &Run, const QString &Folder, bool PendingFolder)
{
    const Routine routine("ProcessOLE");
    Log(routine, QStringLiteral("Commence"));
    const QString prefix = PendingFolder ? QStringLiteral("Error encountered opening your Pending message folder:")
                                         : QStringLiteral("Error encountered processing your messages:");
    ImapStore store;
    store.Client->CancelRequested = [] { return Cancelled(); };
    ConnectLog(store.Client);
    bool result = false;
    QStringList to;
    QStringList cc;
    QStringList attachments;
    try {
        if (!PendingFolder && !Run.RetrieveInbox)
            throw EError(QStringLiteral("No Action specified!"));
        KeepRecordsOfOtherSources(QStringLiteral("imap/"));
        Log(routine, QStringLiteral("Connecting to ") + Options().ImapServer.Server);
        store.Open();
        QString mailbox;
        ImapSelected selected;
        try {
            mailbox = store.ResolveFolder(Folder);
            selected = store.Client->Select(mailbox);
        } catch (const EImapError &e) {
            if (e.SessionLost())
                throw;
            Log(routine, QStringLiteral("The folder, ") + Folder + QStringLiteral(", could not be opened: ") +
                             e.message());
            ShowError(prefix + kTwoBreaks + QStringLiteral("Unable to navigate to the folder, ") +
                      (Folder.isEmpty() ? QStringLiteral("Inbox") : Folder) + QStringLiteral("."));
            store.Close();
            return false;
        }
        Log(routine, QStringLiteral("Navigated to ") + mailbox);
        Run.UpdateProgressDisplay(0, 0);

        const QList<quint32> uids =
            selected.Exists > 0 ? store.Client->UidSearch("ALL") : QList<quint32>();
        const QList<ImapFetched> items =
            store.Client->UidFetch(uids, "(UID FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])");
        const bool unreadOnly = Options().UnreadMessagesOnly;
        int unread = 0;
        for (const ImapFetched &f : items)
            unread += f.HasFlag(QStringLiteral("\\Seen")) ? 0 : 1;
        const int total = unreadOnly ? unread : int(items.size());
        int count = int(items.size());
        const int choke = Options().ChokeDownload;
        if (choke > 1 && choke < count)
            count = choke;
        Log(routine, QStringLiteral("Items in Folder: ") + QString::number(count) +
                         QStringLiteral("  (Unread Only: ") + BooleanToStr(unreadOnly) + QStringLiteral(")"));

        Table *inbox = theDataModule ? theDataModule->tblInbox : nullptr;
        if (!inbox)
            throw EDatabaseError(QStringLiteral("The database is not open"));
        InboxOriginals originals;
        originals.load(*inbox);
        // New messages are stored in groups; the records of those seen
        // again are marked with them.
        Run.BeginStoreGroups(QStringLiteral("imap/"));

        QList<ImapEntryId> ids;
        for (const ImapFetched &f : items)
            ids << ImapEntryId{mailbox, selected.UidValidity, f.Uid, HeaderMessageId(f.Header)};
        // Each message's record, decided before any is read: by its ID or,
        // after the mailbox was renumbered, by its Message-ID. A record
        // belongs to one message at most, so messages that share a
        // Message-ID each keep their own record (told apart by their
        // headers, else by their order).
        QVector<qint64> recordOf(items.size(), 0);
        QVector<bool> renumbered(items.size(), false);
        {
            QSet<qint64> claimed;
            QHash<QString, QList<int>> unmatched;
            QStringList order;
            for (int n = 0; n < ids.size(); ++n) {
                const qint64 key = originals.byId.value(ids.at(n).ToString().toLower(), 0);
                if (key && !claimed.contains(key)) {
                    recordOf[n] = key;
                    claimed.insert(key);
                } else if (!ids.at(n).MessageId.isEmpty()) {
                    const QString group = mailbox + QLatin1Char('\n') + ids.at(n).MessageId;
                    if (!unmatched.contains(group))
                        order << group;
                    unmatched[group] << n;
                }
            }
            // The candidates of a renumbered message: records of the same
            // Message-ID from before the renumbering, not claimed already.
            const auto candidatesOf = [&](const QString &group) {
                QList<QPair<qint64, ImapEntryId>> out;
                for (const auto &c : originals.byMessageId.value(group))
                    if (c.second.UidValidity != selected.UidValidity && !claimed.contains(c.first))
                        out << c;
                return out;
            };
            // Where several messages or records share a Message-ID, their
            // headers are compared.
            QList<quint32> twinUids;
            for (const QString &group : std::as_const(order)) {
                const QList<int> &messages = unmatched[group];
                const int candidates = int(candidatesOf(group).size());
                if (candidates > 0 && (messages.size() > 1 || candidates > 1))
                    for (int n : messages)
                        twinUids << items.at(n).Uid;
            }
            QHash<quint32, QByteArray> twinHeaders;
            if (!twinUids.isEmpty())
                for (const ImapFetched &f : store.Client->UidFetch(
                         twinUids, "(UID BODY.PEEK[HEADER.FIELDS (" + kTwinFields.join(' ').toUpper() + ")])"))
                    twinHeaders.insert(f.Uid, f.Header);
            for (const QString &group : std::as_const(order)) {
                QList<QPair<qint64, ImapEntryId>> candidates = candidatesOf(group);
                QHash<qint64, QByteArray> recordHeaders;
                if (candidates.size() > 1 || unmatched[group].size() > 1)
                    for (const auto &c : std::as_const(candidates))
                        if (inbox->GotoKey(c.first))
                            recordHeaders.insert(c.first,
                                                 inbox->FieldByName(FieldNames::Inbox::Header).AsString().toUtf8());
                for (int n : unmatched[group]) {
                    if (candidates.isEmpty())
                        break;
                    int best = 0;
                    int bestLikeness = -1;
                    for (int c = 0; c < candidates.size(); ++c) {
                        const int likeness =
                            TwinLikeness(twinHeaders.value(items.at(n).Uid), recordHeaders.value(candidates.at(c).first));
                        if (likeness > bestLikeness) {
                            best = c;
                            bestLikeness = likeness;
                        }
                    }
                    recordOf[n] = candidates.at(best).first;
                    renumbered[n] = true;
                    claimed.insert(recordOf[n]);
                    candidates.removeAt(best);
                }
            }
        }
        // The record of a message; when the mailbox was renumbered, its ID
        // is rewritten the first time it is asked for with Remap.
        const auto findRecord = [&](int n, bool remap) -> qint64 {
            const qint64 key = recordOf.at(n);
            if (remap && renumbered.at(n) && inbox->GotoKey(key)) {
                renumbered[n] = false;
                const ImapEntryId &id = ids.at(n);
                Log(routine, QStringLiteral("Renumbered by the server: ") +
                                 inbox->FieldByName(FieldNames::Inbox::MessageID).AsString() +
                                 QStringLiteral(" is now ") + id.ToString());
                inbox->Edit();
                inbox->FieldByName(FieldNames::Inbox::MessageID).SetAsString(id.ToString());
                inbox->Post();
            }
            return key;
        };
        // The bodies to read, in batches of messages and bytes, decided
        // before any is read; the next batch comes in while one is worked on.
        QList<QList<quint32>> batches;
        QVector<int> batchOf(count, -1);
        {
            qint64 bytes = 0;
            for (int n = 0; n < count; ++n) {
                const ImapFetched &item = items.at(n);
                if ((unreadOnly && item.HasFlag(QStringLiteral("\\Seen"))) || (Run.RetrieveInbox && recordOf.at(n)))
                    continue;
                const qint64 size = qMax<qint64>(0, item.Size);
                if (size > kMaxMessageBytes)
                    continue;
                if (batches.isEmpty() || batches.last().size() >= kBatchMessages || bytes + size > kBatchBytes) {
                    batches.append(QList<quint32>());
                    bytes = 0;
                }
                batches.last() << item.Uid;
                bytes += size;
                batchOf[n] = int(batches.size()) - 1;
            }
        }
        // One batch is under way at a time; its messages are taken one by
        // one as they come whole, so that what came before a connection
        // broke is stored. Once all of a batch has come, the next one is
        // asked for while the program works on the messages it has.
        int batchesBegun = 0;
        QHash<quint32, QByteArray> bodies;   // of batches that have all come
        const auto beginNextBatch = [&] {
            if (batchesBegun < batches.size())
                store.Client->BeginUidFetch(batches.at(batchesBegun++), "(UID BODY.PEEK[])");
        };
        const auto askAheadWhenAllCame = [&] {
            if (!store.Client->FetchAnswered())
                return;
            // A message removed while the fetch ran comes with its flags only.
            for (const ImapFetched &f : store.Client->EndUidFetch())
                if (f.HasMessage)
                    bodies.insert(f.Uid, f.Message);
            beginNextBatch();
        };
        // The body of message n; false when the server no longer has it.
        const auto takeBody = [&](int n, QByteArray &body) {
            const int batch = batchOf.at(n);
            if (batch < 0)
                return false;
            // What is left of earlier batches was not needed.
            while (batchesBegun <= batch) {
                if (store.Client->FetchUnderWay())
                    store.Client->EndUidFetch();
                bodies.clear();
                beginNextBatch();
            }
            const quint32 uid = items.at(n).Uid;
            bool got = false;
            if (bodies.contains(uid)) {
                body = bodies.take(uid);
                got = true;
            } else if (store.Client->FetchUnderWay() && batch == batchesBegun - 1) {
                ImapFetched fetched;
                got = store.Client->NextUidFetched(uid, fetched);
                body = fetched.Message;
            }
            askAheadWhenAllCame();
            return got;
        };
        beginNextBatch();

        int processed = 0;
        bool aborted = false;
        for (int n = 0; n < count; ++n) {
            Log(routine, QStringLiteral("Process Message #") + QString::number(n + 1));
            QCoreApplication::processEvents();
            if (Cancelled()) {
                Log(routine, QStringLiteral("ABORTED"));
                aborted = true;
                break;
            }
            const ImapFetched &item = items.at(n);
            const bool isRead = item.HasFlag(QStringLiteral("\\Seen"));
            if (unreadOnly && isRead)
                continue;
            ++processed;
            Run.SetProgressText((PendingFolder ? QStringLiteral("Retrieving Message %1 of %2 from Pending")
                                               : QStringLiteral("Retrieving Message %1 of %2"))
                                    .arg(processed)
                                    .arg(total));
            Run.UpdateProgressDisplay(processed, total);
            const QString id = ids.at(n).ToString();
            if (Run.RetrieveInbox) {
                const qint64 key = findRecord(n, true);
                if (key) {
                    Run.MarkRecordFound(key, isRead, PendingFolder);
                    Run.StoreGroupIfDue();
                    continue;
                }
            }
            QByteArray body;
            if (!takeBody(n, body)) {
                Log(routine, QStringLiteral("Skipping deleted message"));
                continue;
            }
            to.clear();
            cc.clear();
            attachments.clear();
            QString fromAddress;
            QString fromName;
            SerialDateTime date = 0;
            ReadMessageIntoRun(Run, body, to, cc, attachments, fromAddress, fromName, date);
            Run.Flag = FlagOfFlaggedMessage(item.HasFlag(QStringLiteral("\\Flagged")));
            body = QByteArray();
            Run.DateText = DateTimeToStr(date != 0 ? date : Now());
            Run.Sender = MakeSmtpAddress(fromAddress, fromName);
            Run.FirstTo = to.isEmpty() ? EmptySmtpAddress() : MakeSmtpAddress(to.first(), QString());
            const bool handled = Run.RetrieveInbox &&
                                 Run.ProcessEntry(id, PendingFolder, isRead, true, attachments, cc, to);
            Log(routine, handled ? QStringLiteral("Message Processed") : QStringLiteral("Message NOT Processed"));
            for (const QString &entry : std::as_const(attachments))
                Run.ScheduleTempFileDeletion(entry);
            attachments.clear();
            Run.StoreGroupIfDue();
        }
        if (!aborted) {
            // Messages past the per-pass limit are not read, but their
            // records stay: they are still in the folder.
            for (int n = count; n < items.size() && Run.RetrieveInbox; ++n) {
                if (unreadOnly && items.at(n).HasFlag(QStringLiteral("\\Seen")))
                    continue;
                const qint64 key = findRecord(n, true);
                if (key)
                    Run.MarkRecordFound(key, false, PendingFolder);
                Run.StoreGroupIfDue();
            }
            // Only a pass that stored all it queued may have its sweep.
            result = Run.EndStoreGroups();
            Log(routine, QStringLiteral("End"));
        }
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        Log(routine, QStringLiteral("Error: ") + text);
        for (const QString &entry : std::as_const(attachments))
            Run.ScheduleTempFileDeletion(entry);
        // What was read before the failure is kept, before anything is shown.
        StoreWhatIsQueued(Run, routine);
        if (!Cancelled() && !Run.Abandoned())
            Services().retrievalShell->ShowMailAccountConnectionError(text);
    }
    // And what was read before the pass was cancelled.
    StoreWhatIsQueued(Run, routine);
    store.Close();
    return result;
}

// ---- the Maildir pass -----------------------------------------------------------------------------

bool MailSoftwareSources::RetrieveLocalMaildir(RetrievalRun &Run)
{
    const Routine routine("RetrieveSMAPIMessages");
    Run.HTMLBody.clear();
    Run.HTMLFormat = false;
    Run.Header.clear();
    Run.CharSet.clear();
    Run.Urgent = false;
    Hourglass hourglass = ShowHourglass();
    bool result = false;
    try {
        const MaildirStore store;
        Log(routine, QStringLiteral("Commence, folder: ") + store.Root());
        store.CheckExists();
        KeepRecordsOfOtherSources(QStringLiteral("maildir/"));
        Run.BeginStoreGroups(QStringLiteral("maildir/"));
        const bool unreadOnly = Options().UnreadMessagesOnly;
        const QList<MaildirMessage> messages = store.Messages();
        int count = 0;
        bool cancelled = false;
        for (const MaildirMessage &message : messages) {
            Log(routine, QStringLiteral("Do Progress: ") + QString::number(count));
            Run.SetProgressText(QStringLiteral("Retrieving Message %1").arg(count));
            Run.UpdateProgressDisplay(1, 2);
            QCoreApplication::processEvents();
            if (Cancelled()) {
                cancelled = true;
                break;
            }
            ++count;
            if (unreadOnly && message.Seen)
                continue;
            QStringList to;
            QStringList cc;
            QStringList attachments;
            QString fromAddress;
            QString fromName;
            SerialDateTime date = 0;
            try {
                const QByteArray raw = store.Read(message, kMaxMessageBytes);
                ReadMessageIntoRun(Run, raw, to, cc, attachments, fromAddress, fromName, date);
            } catch (const std::exception &e) {
                // Gone since it was listed, or unreadable: this message only.
                Log(routine, QStringLiteral("Read error: ") + ErrorText(e));
                for (const QString &entry : std::as_const(attachments))
                    Run.ScheduleTempFileDeletion(entry);
                continue;
            }
            const bool isRead = unreadOnly ? false : message.Seen;
            Run.Flag = FlagOfFlaggedMessage(message.Flagged);
            bool remove = false;
            Log(routine, QStringLiteral("process OnMessageFound"));
            Run.MessageFound(MaildirEntryId(message.UniqueName), Run.Subject, remove, QString(), isRead, attachments,
                             cc, to, fromAddress, fromName, date != 0 ? date : Now());
            // The message stays as it is in the mail program: new, unread
            // and flagged as it was.
            Run.StoreGroupIfDue();
        }
        result = Run.EndStoreGroups() && !cancelled;
        if (result)
            Log(routine, QStringLiteral("End"));
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        Log(routine, QStringLiteral("Error: ") + text);
        StoreWhatIsQueued(Run, routine);
        Services().prompter->Message(QStringLiteral("An error was encountered accessing your Mail Software: ") + text,
                                     MsgKind::Warning, mbOK);
        result = false;
    }
    Services().retrievalShell->HideProgress();
    return result;
}

// ---- acting on originals --------------------------------------------------------------------------

bool PerformActionOnMailAccountMessage(int Action, QString &EntryID, const QString &Folder)
{
    const Routine routine("PerformActionOnOutlookMessage");
    Log(routine, QStringLiteral("Start %1, EntryID: %2").arg(Action).arg(EntryID));
    ImapStore store;
    ConnectLog(store.Client);
    bool result = false;
    try {
        store.Open();
        switch (Action) {
        case 0:
            if (Folder.trimmed().isEmpty())
                throw EError(QStringLiteral("Unable to locate the folder you have specified to move messages to "
                                           "after processing"));
            try {
                store.ResolveFolder(Folder);
            } catch (const EImapError &e) {
                if (e.SessionLost())
                    throw;
                throw EError(QStringLiteral("Unable to locate the folder you have specified to move messages to "
                                           "after processing"));
            }
            {
                const QString moved = store.Move(EntryID, Folder);
                Log(routine, QStringLiteral("Changed? %1 (%2)").arg(BooleanToStr(moved != EntryID), moved));
                EntryID = moved;
            }
            break;
        case 1:
            if (Options().MarkAsReadBeforeDelete) {
                Log(Routine("MarkMessage"), QStringLiteral("Marking as Read, before delete"));
                store.SetRead(EntryID, true);
            }
            store.Delete(EntryID);
            break;
        case 2:
        case 3:
            store.SetRead(EntryID, Action == 2);
            break;
        default:
            throw EError(QStringLiteral("Unknown action"));
        }
        result = true;
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        Log(routine, QStringLiteral("ERROR: ") + text);
        static const char *const texts[] = {
            "Vandor Relay was unable to move the current message in your mail account",
            "Vandor Relay was unable to delete the current message from your mail account",
            "Vandor Relay was unable to mark the current message in your mail account as read",
            "Vandor Relay was unable to mark the current message in your mail account as unread"};
        if (Action >= 0 && Action <= 3)
            ShowError(QString::fromLatin1(texts[Action]) + kTwoBreaks + text);
    }
    store.Close();
    return result;
}

bool DeleteMailAccountMessage(const QString &EntryID)
{
    QString id = EntryID;
    return PerformActionOnMailAccountMessage(1, id, QString());
}

bool MoveMailAccountMessage(QString &EntryID, const QString &Folder)
{
    if (Folder.isEmpty())
        throw EError(QStringLiteral("Destination folder unspecified"));
    return PerformActionOnMailAccountMessage(0, EntryID, Folder);
}

bool MarkMailAccountMessage(const QString &EntryID, bool Read)
{
    if (EntryID.isEmpty())
        return false;
    QString id = EntryID;
    return PerformActionOnMailAccountMessage(Read ? 2 : 3, id, QString());
}

bool DeleteOriginalMaildirMessage(const QString &MessageID)
{
    const Routine routine("DeleteSMAPIMessage");
    bool result = false;
    try {
        const MaildirStore store;
        Log(routine, QStringLiteral("Commence, folder: ") + store.Root());
        QString unique;
        MaildirMessage message;
        if (ParseMaildirEntryId(MessageID, unique) && store.Find(unique, message)) {
            store.Delete(message);
            result = true;
        }
    } catch (const std::exception &e) {
        Log(routine, QStringLiteral("Error: ") + ErrorText(e));
    }
    Log(routine, QStringLiteral("End: ") + BooleanToStr(result));
    if (!result)
        ShowError(QStringLiteral("Vandor Relay was unable to delete the current message from your email software") +
                  kTwoBreaks + QStringLiteral("It may no longer be available"));
    return result;
}

QString SelectOriginalMessageMoveFolder()
{
    LiveSettings &options = Options();
    // Only messages read from the mail account have an original that can be
    // moved: POP3 messages left the server at download and the local Maildir
    // deletes its original whatever the action, so nothing is asked for them.
    if (options.RetrieveMethod != RetrievalMethod::ImapAccount)
        return QString();
    QString folder = options.edtARAMoveProcessed;
    if (!Services().mailFolderPicker->SelectFolder(
            QStringLiteral("Select a mail account folder to move the original message"), folder,
            !options.RetrievalFolderIsInbox()))
        return QString();
    options.edtARAMoveProcessed = folder;
    return folder;
}

const QString MailAccountRootFolder = QStringLiteral("OUTLOOK_ROOT");

QString CreateMailAccountFolder(const QString &ParentFolderText, const QString &Name, bool ShowErrors)
{
    return CreateMailAccountFolder(Options().ImapServer, ParentFolderText, Name, false, ShowErrors);
}

QString CreateMailAccountFolder(const ImapServerSettings &Account, const QString &ParentFolderText, const QString &Name,
                            bool FindExisting, bool ShowErrors)
{
    Hourglass hourglass = ShowHourglass();
    const QString parent = ParentFolderText == MailAccountRootFolder ? QString() : ParentFolderText;
    ImapStore store;
    ConnectLog(store.Client);
    QString result;
    try {
        store.Open(Account);
        if (FindExisting) {
            result = store.ExistingFolder(parent, Name);
            if (result.isEmpty()) {
                hourglass.reset();
                if (Services().prompter->Message(QStringLiteral("The mail account folder, %1, does not exist.  Do you want "
                                                                "Vandor Relay to create it?")
                                                     .arg(Name),
                                                 MsgKind::Confirmation, mbYesNo) != mrYes) {
                    store.Close();
                    return QString();
                }
                hourglass = ShowHourglass();
            }
        }
        if (result.isEmpty())
            result = store.CreateFolder(parent, Name);
    } catch (const std::exception &e) {
        result.clear();
        Log(Routine("CreateOutlookFolder"), QStringLiteral("ERROR: ") + ErrorText(e));
        hourglass.reset();
        if (ShowErrors)
            Services().prompter->Message(QStringLiteral("An error was encountered creating the mail account folder, ") +
                                             Name + QStringLiteral(": ") + ErrorText(e),
                                         MsgKind::Warning, mbOK);
    }
    store.Close();
    return result;
}

// ---- sending -------------------------------------------------------------------------------------

SmtpServerSettings MailAccountOutgoingServer(const ImapServerSettings &Account)
{
    SmtpServerSettings server = Account.Outgoing;
    server.UserName = Account.UserName;
    server.Password = Account.Password;
    return server;
}

bool SendThroughMailAccount(SendingModule &Module, const SendRequest &Request)
{
    const ImapServerSettings &account = Options().ImapServer;
    if (const SendingLack lack = SendMethodLack(smMailAccount, account, SmtpServerSettings()); lack != SendingLack::None)
        return Module.RefuseLackingSend(SendingLackText(lack), Request.ShowErrors);
    {
        Module.OutgoingServer = MailAccountOutgoingServer(account);
        const auto back = qScopeGuard([&Module] { Module.OutgoingServer.reset(); });
        // The account's own server: no log-on to the SMTP account's POP server.
        const bool sent = Module.SMTPSend(Request.To, Request.Cc, Request.Bcc, Request.Msg, Request.Attachments,
                                          Request.Sender, Request.ShowErrors, false);
        if (Request.ConnectEach)
            Module.SMTPDisconnect();
        if (!sent)
            return false;
    }
    const bool deleteSent = Options().OutlookDeleteMessageAfterSend;
    if (!account.ServerFilesSent && deleteSent) {
        Module.AddToSendLog(QStringLiteral("No copy filed in the Sent folder (messages sent are deleted)"));
        return true;
    }
    if (account.ServerFilesSent && !deleteSent)
        return true;
    // The message has gone: a failure to file the copy, or to delete the
    // server's copy, is reported but does not make the send a failure (it
    // would be sent again).
    try {
        ImapStore store;
        ConnectLog(store.Client);
        store.Open();
        if (deleteSent) {
            // The server's copy, found in the Sent folder by its Message-ID,
            // goes to the Trash as every deleted message does.
            ImapEntryId copy;
            copy.Mailbox = store.SpecialFolder(QStringLiteral("\\Sent"));
            copy.MessageId = HeaderMessageId(Module.LastMessage.left(Module.LastMessage.indexOf("\r\n\r\n")));
            if (copy.Mailbox.isEmpty() || store.Locate(copy) == 0)
                throw EImapError(EImapError::ServerRefused, QStringLiteral("it was not found there"));
            store.DeleteLocated(copy);
            Module.AddToSendLog(QStringLiteral("The server's copy in the Sent folder moved to the Trash"));
        } else {
            store.FileSentMessage(Module.LastMessage);
            Module.AddToSendLog(QStringLiteral("Filed in the Sent folder"));
        }
        store.Close();
    } catch (const std::exception &e) {
        const QString text = (deleteSent ? QStringLiteral("The message was sent, but its copy in your Sent folder could "
                                                          "not be deleted: ")
                                         : QStringLiteral("The message was sent, but could not be filed in your Sent "
                                                          "folder: ")) +
                             ErrorText(e);
        Module.AddToSendLog(text);
        if (Request.ShowErrors)
            Module.ShowSendError(text);
    }
    return true;
}
