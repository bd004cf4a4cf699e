#include "mail/MailAccount.h"

#include "data/FieldNames.h"
#include "data/DataModule.h"
#include "data/AttachmentSets.h"
#include "mail/MailStore.h"
#include "mail/MailboxBodies.h"
#include "mail/MailboxRecords.h"
#include "mail/PendingDelays.h"
#include "mail/SendMethodLack.h"
#include "mail/SendingModule.h"
#include "mail/SendingTexts.h"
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
#include <functional>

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

// What New Folder... and the folders the Options name ask when the account
// has no folder of that name.
QString MissingFolderQuestion(const QString &Name)
{
    return QStringLiteral("The mail account folder, %1, does not exist.  Do you want Vandor Relay to create it?")
        .arg(Name);
}

// The mailbox of a folder the Options name to put messages in: the pending
// folder, the one originals move to. A folder the account does not have
// (another account than the one it was chosen in, or one deleted in another
// mail program) is named and offered to be created, as New Folder... makes
// one; declined, the result is empty: the user said no, and the caller
// leaves undone what needed the folder without a word of error.
QString ResolveOptionsFolder(ImapStore &Store, const QString &FolderText)
{
    const QString found = Store.FindFolder(FolderText);
    if (!found.isEmpty())
        return found;
    const QString name = FolderText.trimmed();
    Log(Routine("ResolveOptionsFolder"), QStringLiteral("The account has no folder ") + name);
    if (Services().prompter->Message(MissingFolderQuestion(name), MsgKind::Confirmation, mbYesNo) != mrYes) {
        Log(Routine("ResolveOptionsFolder"), QStringLiteral("Not created: the user declined"));
        return QString();
    }
    const QString made = Store.CreateNamedFolder(name);
    Log(Routine("ResolveOptionsFolder"), QStringLiteral("Created ") + made);
    return made;
}

// Whether an Inbox record of the IMAP account is pending (its original
// belongs in the pending folder); true when that cannot be told.
bool InboxHoldsPendingAccountMessages()
{
    Table *inbox = theDataModule ? theDataModule->tblInbox : nullptr;
    if (!inbox)
        return true;
    const QString sql = QStringLiteral("SELECT \"Index\" FROM \"%1\" WHERE \"%2\"=3 AND \"%3\" LIKE ? LIMIT 1")
                            .arg(inbox->TableName(), FieldNames::Inbox::Status, FieldNames::Inbox::MessageID);
    return theDataModule->GetSQLRecordCount(sql, 1, {QStringLiteral("imap/%")}) != 0;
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

namespace {

const Routine kImapPassRoutine("ProcessOLE");

// One pass over a folder of the IMAP account: the folder's messages are
// listed and matched to their Inbox records before any is read; the records
// of those seen again are marked found, the new ones are read (in batches of
// bodies) and stored in groups.
class MailAccountPass {
public:
    MailAccountPass(RetrievalRun &Run, const QString &Folder, bool PendingFolder)
        : m_run(Run), m_folder(Folder), m_pendingFolder(PendingFolder), m_bodies(*m_store.Client)
    {
        m_store.Client->CancelRequested = [] { return Cancelled(); };
        ConnectLog(m_store.Client);
    }

    // Connects and selects the folder; false, with the failure shown, when
    // the account has no such folder.
    bool OpenFolder();
    // The folder's messages with their flags, sizes and Message-IDs, and the
    // counts the progress shows.
    void ListMessages();
    // Each message's record, and then which bodies are read.
    void MatchRecords();
    void StartReadingBodies();
    // Goes through the messages up to the per-pass limit; false when the
    // user cancelled.
    bool VisitMessages();
    // Messages past the per-pass limit are not read, but their records stay:
    // they are still in the folder.
    void KeepRecordsPastLimit();
    // After an error: logged and shown (unless the user ended the pass);
    // what was read before it is stored first.
    void Fail(const std::exception &e);
    void Close() { m_store.Close(); }
    // OpenFolder found no pending folder and no pending message needing it.
    bool NothingPending() const { return m_nothingPending; }

private:
    void VisitMessage(int n);
    void StoreNewMessage(int n, QByteArray &Body, bool IsRead);
    void ShowProgress();
    // The record of message n; when the mailbox was renumbered, its ID is
    // rewritten the first time it is asked for.
    qint64 RecordOf(int n);
    bool Wanted(int n) const;

    const Routine &m_routine = kImapPassRoutine;
    RetrievalRun &m_run;
    const QString m_folder;
    const bool m_pendingFolder;
    const bool m_unreadOnly = Options().UnreadMessagesOnly;
    ImapStore m_store;
    MailboxBodyReader m_bodies;
    QString m_mailbox;
    ImapSelected m_selected;
    QList<ImapFetched> m_items;   // the folder's messages, in UID order
    QList<ImapEntryId> m_ids;     // their entry IDs
    MailboxMatch m_match;
    Table *m_inbox = nullptr;
    int m_total = 0;              // what the progress counts to
    int m_count = 0;              // the messages gone through, at most the per-pass limit
    int m_processed = 0;
    QStringList m_attachments;    // of the message being read
    bool m_nothingPending = false;
};

bool MailAccountPass::OpenFolder()
{
    if (!m_pendingFolder && !m_run.RetrieveInbox)
        throw EError(QStringLiteral("No Action specified!"));
    KeepRecordsOfOtherSources(QStringLiteral("imap/"));
    Log(m_routine, QStringLiteral("Connecting to ") + Options().ImapServer.Server);
    m_store.Open();
    try {
        // A missing pending folder (one of another account) is offered to be
        // created; a missing retrieval folder is reported: made empty, it
        // would have the sweep remove every record.
        if (m_pendingFolder) {
            m_mailbox = m_store.FindFolder(m_folder);
            // Only a pending record of this account needs the folder: without
            // one, a missing folder is no question and no failure.
            if (m_mailbox.isEmpty() && !InboxHoldsPendingAccountMessages()) {
                Log(m_routine, QStringLiteral("The pending folder, ") + m_folder +
                                   QStringLiteral(", does not exist; no message is pending: nothing to check"));
                m_nothingPending = true;
                return false;
            }
            if (m_mailbox.isEmpty())
                m_mailbox = ResolveOptionsFolder(m_store, m_folder);
        } else {
            m_mailbox = m_store.ResolveFolder(m_folder);
        }
        if (m_mailbox.isEmpty()) {
            // The user chose not to create the pending folder: its pass (and
            // the sweep after it) is left out, and nothing is removed.
            Log(m_routine, QStringLiteral("The pending folder, ") + m_folder +
                               QStringLiteral(", does not exist: pending messages not checked"));
            return false;
        }
        m_selected = m_store.Client->Select(m_mailbox);
    } catch (const EImapError &e) {
        if (e.SessionLost())
            throw;
        Log(m_routine, QStringLiteral("The folder, ") + m_folder + QStringLiteral(", could not be opened: ") +
                           e.message());
        const QString prefix = m_pendingFolder ? QStringLiteral("Error encountered opening your Pending message folder:")
                                               : QStringLiteral("Error encountered processing your messages:");
        ShowError(prefix + kTwoBreaks + QStringLiteral("Unable to navigate to the folder, ") +
                  (m_folder.isEmpty() ? QStringLiteral("Inbox") : m_folder) + QStringLiteral("."));
        return false;
    }
    Log(m_routine, QStringLiteral("Navigated to ") + m_mailbox);
    m_run.UpdateProgressDisplay(0, 0);
    return true;
}

void MailAccountPass::ListMessages()
{
    const QList<quint32> uids = m_selected.Exists > 0 ? m_store.Client->UidSearch("ALL") : QList<quint32>();
    m_items = m_store.Client->UidFetch(uids, "(UID FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])");
    int unread = 0;
    for (const ImapFetched &f : std::as_const(m_items))
        unread += f.HasFlag(QStringLiteral("\\Seen")) ? 0 : 1;
    m_total = m_unreadOnly ? unread : int(m_items.size());
    m_count = int(m_items.size());
    const int choke = Options().ChokeDownload;
    if (choke > 1 && choke < m_count)
        m_count = choke;
    Log(m_routine, QStringLiteral("Items in Folder: ") + QString::number(m_count) +
                       QStringLiteral("  (Unread Only: ") + BooleanToStr(m_unreadOnly) + QStringLiteral(")"));
}

void MailAccountPass::MatchRecords()
{
    m_inbox = theDataModule ? theDataModule->tblInbox : nullptr;
    if (!m_inbox)
        throw EDatabaseError(QStringLiteral("The database is not open"));
    InboxOriginals originals;
    originals.Load(*m_inbox);
    // New messages are stored in groups; the records of those seen again
    // are marked with them.
    m_run.BeginStoreGroups(QStringLiteral("imap/"));
    for (const ImapFetched &f : std::as_const(m_items))
        m_ids << ImapEntryId{m_mailbox, m_selected.UidValidity, f.Uid, HeaderMessageId(f.Header)};
    const auto messageHeaders = [this](const QList<quint32> &Uids) {
        QHash<quint32, QByteArray> headers;
        for (const ImapFetched &f : m_store.Client->UidFetch(
                 Uids, "(UID BODY.PEEK[HEADER.FIELDS (" + TwinHeaderFields.join(' ').toUpper() + ")])"))
            headers.insert(f.Uid, f.Header);
        return headers;
    };
    const auto recordHeader = [this](qint64 Key) {
        return m_inbox->GotoKey(Key) ? m_inbox->FieldByName(FieldNames::Inbox::Header).AsString().toUtf8()
                                     : QByteArray();
    };
    m_match = MatchMailboxToRecords(m_ids, originals, messageHeaders, recordHeader);
}

bool MailAccountPass::Wanted(int n) const
{
    return !(m_unreadOnly && m_items.at(n).HasFlag(QStringLiteral("\\Seen"))) &&
           !(m_run.RetrieveInbox && m_match.RecordOf.at(n));
}

void MailAccountPass::StartReadingBodies()
{
    QVector<bool> wanted(m_count);
    for (int n = 0; n < m_count; ++n)
        wanted[n] = Wanted(n);
    m_bodies.Start(PlanBodyBatches(m_items, wanted, {kBatchMessages, kBatchBytes, kMaxMessageBytes}));
}

qint64 MailAccountPass::RecordOf(int n)
{
    const qint64 key = m_match.RecordOf.at(n);
    if (m_match.Renumbered.at(n) && m_inbox->GotoKey(key)) {
        m_match.Renumbered[n] = false;
        const QString id = m_ids.at(n).ToString();
        Log(m_routine, QStringLiteral("Renumbered by the server: ") +
                           m_inbox->FieldByName(FieldNames::Inbox::MessageID).AsString() + QStringLiteral(" is now ") +
                           id);
        m_inbox->Edit();
        m_inbox->FieldByName(FieldNames::Inbox::MessageID).SetAsString(id);
        m_inbox->Post();
    }
    return key;
}

bool MailAccountPass::VisitMessages()
{
    for (int n = 0; n < m_count; ++n) {
        Log(m_routine, QStringLiteral("Process Message #") + QString::number(n + 1));
        QCoreApplication::processEvents();
        if (Cancelled()) {
            Log(m_routine, QStringLiteral("ABORTED"));
            return false;
        }
        VisitMessage(n);
    }
    return true;
}

void MailAccountPass::ShowProgress()
{
    m_run.SetProgressText((m_pendingFolder ? QStringLiteral("Retrieving Message %1 of %2 from Pending")
                                           : QStringLiteral("Retrieving Message %1 of %2"))
                              .arg(m_processed)
                              .arg(m_total));
    m_run.UpdateProgressDisplay(m_processed, m_total);
}

void MailAccountPass::VisitMessage(int n)
{
    const ImapFetched &item = m_items.at(n);
    const bool isRead = item.HasFlag(QStringLiteral("\\Seen"));
    if (m_unreadOnly && isRead) {
        // Only unread messages come in; one whose record was opened here
        // (which marked it read) or made pending keeps it.
        if (m_run.RetrieveInbox)
            if (const qint64 key = RecordOf(n); key && m_run.InboxRecordReadHere(key)) {
                m_run.MarkRecordFound(key, isRead, m_pendingFolder);
                m_run.StoreGroupIfDue();
            }
        return;
    }
    ++m_processed;
    ShowProgress();
    if (m_run.RetrieveInbox) {
        if (const qint64 key = RecordOf(n)) {
            m_run.MarkRecordFound(key, isRead, m_pendingFolder);
            m_run.StoreGroupIfDue();
            return;
        }
    }
    QByteArray body;
    if (!m_bodies.Take(n, item.Uid, body)) {
        Log(m_routine, QStringLiteral("Skipping deleted message"));
        return;
    }
    StoreNewMessage(n, body, isRead);
}

void MailAccountPass::StoreNewMessage(int n, QByteArray &Body, bool IsRead)
{
    QStringList to;
    QStringList cc;
    QString fromAddress;
    QString fromName;
    SerialDateTime date = 0;
    m_attachments.clear();
    ReadMessageIntoRun(m_run, Body, to, cc, m_attachments, fromAddress, fromName, date);
    m_run.Flag = FlagOfFlaggedMessage(m_items.at(n).HasFlag(QStringLiteral("\\Flagged")));
    Body = QByteArray();
    m_run.DateText = DateTimeToStr(date != 0 ? date : Now());
    m_run.Sender = MakeSmtpAddress(fromAddress, fromName);
    m_run.FirstTo = to.isEmpty() ? EmptySmtpAddress() : MakeSmtpAddress(to.first(), QString());
    const bool handled = m_run.RetrieveInbox && m_run.ProcessEntry(m_ids.at(n).ToString(), m_pendingFolder, IsRead,
                                                                   true, m_attachments, cc, to);
    Log(m_routine, handled ? QStringLiteral("Message Processed") : QStringLiteral("Message NOT Processed"));
    for (const QString &entry : std::as_const(m_attachments))
        m_run.ScheduleTempFileDeletion(entry);
    m_attachments.clear();
    m_run.StoreGroupIfDue();
}

void MailAccountPass::KeepRecordsPastLimit()
{
    for (int n = m_count; n < m_items.size() && m_run.RetrieveInbox; ++n) {
        const qint64 key = RecordOf(n);
        const bool readElsewhere = m_unreadOnly && m_items.at(n).HasFlag(QStringLiteral("\\Seen")) &&
                                   !m_run.InboxRecordReadHere(key);
        if (key && !readElsewhere)
            m_run.MarkRecordFound(key, false, m_pendingFolder);
        m_run.StoreGroupIfDue();
    }
}

void MailAccountPass::Fail(const std::exception &e)
{
    const QString text = ErrorText(e);
    Log(m_routine, QStringLiteral("Error: ") + text);
    for (const QString &entry : std::as_const(m_attachments))
        m_run.ScheduleTempFileDeletion(entry);
    // What was read before the failure is kept, before anything is shown.
    StoreWhatIsQueued(m_run, m_routine);
    if (Cancelled() || m_run.Abandoned())
        return;
    const auto *imap = dynamic_cast<const EImapError *>(&e);
    if (imap && imap->kind() == EImapError::CertificateDeclined)
        TellCertificateNotTrusted(QStringLiteral("your mail account's IMAP server"));
    else
        Services().retrievalShell->ShowMailAccountConnectionError(text);
}

} // namespace

bool MailSoftwareSources::ProcessMailAccount(RetrievalRun &Run, const QString &Folder, bool PendingFolder)
{
    const Routine &routine = kImapPassRoutine;
    Log(routine, QStringLiteral("Commence"));
    MailAccountPass pass(Run, Folder, PendingFolder);
    bool result = false;
    try {
        if (!pass.OpenFolder()) {
            pass.Close();
            return pass.NothingPending();
        }
        pass.ListMessages();
        pass.MatchRecords();
        pass.StartReadingBodies();
        if (pass.VisitMessages()) {
            pass.KeepRecordsPastLimit();
            // Only a pass that stored all it queued may have its sweep.
            result = Run.EndStoreGroups();
            Log(routine, QStringLiteral("End"));
        }
    } catch (const std::exception &e) {
        pass.Fail(e);
    }
    // And what was read before the pass was cancelled.
    StoreWhatIsQueued(Run, routine);
    pass.Close();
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
            if (unreadOnly && message.Seen) {
                // Only unread messages come in; one whose record was opened
                // here (which marked it read) or made pending keeps it.
                const qint64 key = Run.GroupedInboxRecord(MaildirEntryId(message.UniqueName));
                if (key && Run.InboxRecordReadHere(key)) {
                    Run.MarkRecordFound(key, true, false);
                    Run.StoreGroupIfDue();
                }
                continue;
            }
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

namespace {

// The marks of an original that is deleted: read as well when the Options
// say so.
MessageMarks MarksBeforeDelete(MessageMarks Marks)
{
    if (Options().MarkAsReadBeforeDelete) {
        Log(Routine("MarkMessage"), QStringLiteral("Marking as Read, before delete"));
        Marks.Seen = true;
    }
    return Marks;
}

// What the user reads when an action on an original failed.
QString ActionFailureText(MailAccountAction Action)
{
    switch (Action) {
    case MailAccountAction::Move:
        return QStringLiteral("Vandor Relay was unable to move the current message in your mail account.");
    case MailAccountAction::Delete:
        return QStringLiteral("Vandor Relay was unable to delete the current message from your mail account.");
    case MailAccountAction::MarkRead:
        return QStringLiteral("Vandor Relay was unable to mark the current message in your mail account as read.");
    case MailAccountAction::MarkUnread:
        return QStringLiteral("Vandor Relay was unable to mark the current message in your mail account as unread.");
    }
    return QString();
}

// Moves the original to Folder with Marks; EntryID becomes the moved
// message's. False (nothing moved) when the account has no such folder and
// the user chose not to create it.
bool MoveOriginal(ImapStore &Store, QString &EntryID, const QString &Folder, const MessageMarks &Marks)
{
    const QString missing =
        QStringLiteral("Unable to locate the folder you have specified to move messages to after processing");
    if (Folder.trimmed().isEmpty())
        throw EError(missing);
    try {
        if (ResolveOptionsFolder(Store, Folder).isEmpty())
            return false;
    } catch (const EImapError &e) {
        if (e.SessionLost())
            throw;
        throw EError(missing + QStringLiteral(": ") + e.message());
    }
    const QString moved = Store.Move(EntryID, Folder, Marks);
    Log(Routine("PerformActionOnOutlookMessage"),
        QStringLiteral("Changed? %1 (%2)").arg(BooleanToStr(moved != EntryID), moved));
    EntryID = moved;
    return true;
}

// What the user reads about an original that stays where it was: where,
// marked how, and that a retrieval brings it back unless it is read and
// only unread messages are retrieved.
QString OriginalLeftText(MailAccountAction Action, const QString &EntryID, const MessageMarks &Marks)
{
    ImapEntryId id;
    ImapEntryId::Parse(EntryID, id);
    QString text = (Action == MailAccountAction::Delete
                        ? QStringLiteral("The original message was not deleted: it stays in its folder, %1")
                        : QStringLiteral("The original message was not moved: it stays in its folder, %1"))
                       .arg(id.Mailbox);
    if (Marks.Answered && Marks.Seen)
        text += QStringLiteral(", marked as answered and read");
    else if (Marks.Answered)
        text += QStringLiteral(", marked as answered");
    else if (Marks.Seen)
        text += QStringLiteral(", marked as read");
    text += QLatin1Char('.');
    if (!(Options().UnreadMessagesOnly && Marks.Seen))
        text += QStringLiteral("  Unless you move or delete it in your mail account, the next retrieval brings it "
                               "into the Inbox again.");
    return text;
}

// A message whose original could not go to the pending folder stays as it
// was: not pending (the next retrieval would find its original in the
// Inbox and take its pending state away).
QString NotMadePendingText(const QString &Folder)
{
    return QStringLiteral("The message was not moved to Pending: its original could not be moved to the mail account "
                          "folder, %1.")
        .arg(Folder.trimmed());
}

} // namespace

bool PerformActionOnMailAccountMessage(MailAccountAction Action, QString &EntryID, const QString &Folder,
                                       const MessageMarks &Marks, NotMovedNote Note)
{
    const Routine routine("PerformActionOnOutlookMessage");
    Log(routine, QStringLiteral("Start %1, EntryID: %2").arg(static_cast<int>(Action)).arg(EntryID));
    ImapStore store;
    ConnectLog(store.Client);
    bool result = false;
    bool done = true;
    try {
        store.Open();
        switch (Action) {
        case MailAccountAction::Move:
            // Declined, the folder's creation leaves the message where it is.
            done = MoveOriginal(store, EntryID, Folder, Marks);
            if (!done) {
                Log(routine, QStringLiteral("Not moved: the folder, ") + Folder.trimmed() +
                                 QStringLiteral(", does not exist"));
                if (store.Mark(EntryID, Marks) && Note == NotMovedNote::Tell)
                    Services().prompter->Message(OriginalLeftText(Action, EntryID, Marks), MsgKind::Information,
                                                 mbOK);
                else if (Note == NotMovedNote::ToPending)
                    Services().prompter->Message(NotMadePendingText(Folder), MsgKind::Information, mbOK);
            }
            break;
        case MailAccountAction::Delete:
            store.Delete(EntryID, MarksBeforeDelete(Marks));
            break;
        case MailAccountAction::MarkRead:
        case MailAccountAction::MarkUnread:
            store.SetRead(EntryID, Action == MailAccountAction::MarkRead);
            break;
        }
        result = done;
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        Log(routine, QStringLiteral("ERROR: ") + text);
        // An original the move or deletion failed for is still marked where
        // it stays when the account can still be reached. Marked or not (the
        // server refused, or was never reached: its certificate declined,
        // the connection refused), the one box says that it stays and comes
        // back with the next retrieval; one that is not there any more
        // (gone from its folder) is not said to stay.
        QString left;
        if (Action == MailAccountAction::Move || Action == MailAccountAction::Delete) {
            MessageMarks marked;
            bool stays = true;
            try {
                const MessageMarks marks = Action == MailAccountAction::Delete ? MarksBeforeDelete(Marks) : Marks;
                if (store.IsOpen()) {
                    stays = store.Mark(EntryID, marks);
                    if (stays)
                        marked = marks;
                }
            } catch (const std::exception &again) {
                Log(routine, QStringLiteral("Not marked where it stays: ") + ErrorText(again));
            }
            if (Note == NotMovedNote::Tell && stays)
                left = kTwoBreaks + OriginalLeftText(Action, EntryID, marked);
        }
        if (Note == NotMovedNote::ToPending)
            left = kTwoBreaks + NotMadePendingText(Folder);
        ShowError(ActionFailureText(Action) + kTwoBreaks + text + left);
    }
    store.Close();
    return result;
}

bool DeleteMailAccountMessage(const QString &EntryID, const MessageMarks &Marks, NotMovedNote Note)
{
    QString id = EntryID;
    return PerformActionOnMailAccountMessage(MailAccountAction::Delete, id, QString(), Marks, Note);
}

bool MoveMailAccountMessage(QString &EntryID, const QString &Folder, const MessageMarks &Marks, NotMovedNote Note)
{
    if (Folder.isEmpty())
        throw EError(QStringLiteral("Destination folder unspecified"));
    return PerformActionOnMailAccountMessage(MailAccountAction::Move, EntryID, Folder, Marks, Note);
}

bool MarkMailAccountMessage(const QString &EntryID, bool Read)
{
    if (EntryID.isEmpty())
        return false;
    QString id = EntryID;
    return PerformActionOnMailAccountMessage(Read ? MailAccountAction::MarkRead : MailAccountAction::MarkUnread, id,
                                             QString());
}

namespace {

// Acts on the Maildir message of an entry ID; false, with the failure
// logged, when the message is gone or the action failed.
bool ActOnMaildirMessage(const Routine &routine, const QString &MessageID,
                         const std::function<void(const MaildirStore &, MaildirMessage &)> &Action)
{
    bool result = false;
    try {
        const MaildirStore store;
        Log(routine, QStringLiteral("Commence, folder: ") + store.Root());
        QString unique;
        MaildirMessage message;
        if (ParseMaildirEntryId(MessageID, unique) && store.Find(unique, message)) {
            Action(store, message);
            result = true;
        }
    } catch (const std::exception &e) {
        Log(routine, QStringLiteral("Error: ") + ErrorText(e));
    }
    Log(routine, QStringLiteral("End: ") + BooleanToStr(result));
    return result;
}

} // namespace

bool DeleteOriginalMaildirMessage(const QString &MessageID, const MessageMarks &Marks)
{
    const MessageMarks marks = MarksBeforeDelete(Marks);
    const bool result = ActOnMaildirMessage(Routine("DeleteSMAPIMessage"), MessageID,
                                            [&marks](const MaildirStore &Store, MaildirMessage &Message) {
                                                Store.Delete(Message, marks);
                                            });
    if (!result)
        ShowError(QStringLiteral("Vandor Relay was unable to delete the current message from your email software") +
                  kTwoBreaks + QStringLiteral("It may no longer be available"));
    return result;
}

bool MarkMaildirMessage(const QString &MessageID, bool Read)
{
    const QString seen = QStringLiteral("S");
    const bool result = ActOnMaildirMessage(Routine("MarkSMAPIMessage"), MessageID,
                                            [&](const MaildirStore &Store, MaildirMessage &Message) {
                                                Store.SetFlags(Message, Read ? seen : QString(),
                                                               Read ? QString() : seen);
                                            });
    if (!result)
        ShowError((Read ? QStringLiteral("Vandor Relay was unable to mark the current message in your email software "
                                         "as read")
                        : QStringLiteral("Vandor Relay was unable to mark the current message in your email software "
                                         "as unread")) +
                  kTwoBreaks + QStringLiteral("It may no longer be available"));
    return result;
}

bool MarkOriginalMessage(const QString &EntryID, bool Read)
{
    QString unique;
    if (ParseMaildirEntryId(EntryID, unique))
        return MarkMaildirMessage(EntryID, Read);
    return MarkMailAccountMessage(EntryID, Read);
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
                if (Services().prompter->Message(MissingFolderQuestion(Name), MsgKind::Confirmation, mbYesNo) !=
                    mrYes) {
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
        // The caller tells it with the message's outcome (the sending run in
        // its summary); a caller that shows its errors shows it now.
        Module.LastWarning = text;
        if (Request.ShowErrors)
            Module.ShowSendError(text, SentWithWarningHeading());
    }
    return true;
}
