#include "mail/RetrievalRun.h"

#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/FieldNames.h"
#include "data/AttachmentSets.h"
#include "data/MessageRecords.h"
#include "mail/MailAccountChange.h"
#include "mail/MailStore.h"
#include "mail/RuleRecords.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Hourglass.h"
#include "platform/MimeMessage.h"
#include "platform/Pop3Client.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlPlainText.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"
#include "settings/SubsystemServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>
#include <QTextBoundaryFinder>
#include <QScopeGuard>
#include <limits>
#include <optional>

namespace {

const QString kAppTitle = QStringLiteral("Vandor Relay");
const QString kDisconnectedText = QStringLiteral("You were disconnected from the POP server");
const QString kTempFolderPrefix = QStringLiteral("~vdr");
const int kMaxAttachmentNameLength = 60;
const int kMaxAttachmentExtensionLength = 16;
const QString kJournalTable = QStringLiteral("Pop3Stored");
const QString kJournalAccount = QStringLiteral("Account");
const QString kJournalUid = QStringLiteral("Uid");

// Messages read from a POP3 server are stored in groups, one transaction
// each, of at most this many messages or this many milliseconds of reading.
int g_groupMessages = RetrievalRun::DefaultGroupMessages;
int g_groupMs = RetrievalRun::DefaultGroupMs;
// With a server that takes commands ahead, the most messages (and announced
// bytes, beyond the first message) asked for before the one being read.
// Asking ahead took bench/pop3_vs_fetchmail.sh's pass from a median of 0.96 s
// to 0.58 s (1.43x to 0.79x fetchmail's time, ten alternated runs); two or
// eight ahead did no better than four.
const int kAheadMessages = 4;
const qint64 kAheadBytes = 1024 * 1024;

QString LinesText(const QStringList &lines) { return lines.join(QLatin1Char(',')); }

// The longest start of S of at most Max UTF-16 units that ends between two
// characters as a reader sees them: never inside a surrogate pair, an emoji
// sequence or a letter with its combining marks.
QString CutAtCharacter(const QString &S, int Max)
{
    if (S.size() <= Max)
        return S;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, S);
    finder.setPosition(Max);
    if (!finder.isAtBoundary())
        finder.toPreviousBoundary();
    return S.left(qMax(0, int(finder.position())));
}

// Whether an error came from a full disk: the database says so, or the
// database's disk has no room left.
bool IsDiskFull(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const EDatabaseError *>(&e))
        if (db->code() == DbErrorDiskFull)
            return true;
    const QStorageInfo storage(GetDatabaseFolder());
    return storage.isValid() && storage.bytesAvailable() >= 0 && storage.bytesAvailable() < 1024 * 1024;
}

// How much a message may take beyond the size the server announced for it
// before it counts as endless. The sizes come bounded from the client, so
// neither this nor the look ahead's sum of a few sizes can overflow.
static_assert(MaxAnnouncedSize < std::numeric_limits<qint64>::max() / 64);
static_assert(kAheadMessages < 32);
qint64 MessageLimit(qint64 Announced)
{
    return Announced < 0 ? -1 : Announced + Announced / 16 + 64 * 1024;
}

} // namespace

// The messages of a POP3 account that are stored in the Inbox but whose
// deletion the server has not confirmed (by answering QUIT): after a crash or
// a dropped connection they are still on the server, and a later pass must
// delete them instead of storing them again. A message's unique id is written
// in the same transaction as the message itself, so that a crash at any
// moment leaves either both or neither; it leaves once a confirmed QUIT has
// deleted the message. The ids live in a small table of their own beside the
// Inbox.
class RetrievalRun::StoredMessageJournal {
public:
    explicit StoredMessageJournal(const QString &Account) : m_account(Account)
    {
        Database &db = theDataModule->DBVdr();
        db.ExecSql(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 TEXT NOT NULL, %3 TEXT NOT NULL, PRIMARY KEY (%2, %3))")
                       .arg(Database::QuoteName(kJournalTable), Database::QuoteName(kJournalAccount),
                            Database::QuoteName(kJournalUid)));
        const SqlResult rows = db.Select(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                             .arg(Database::QuoteName(kJournalUid), Database::QuoteName(kJournalTable),
                                                  Database::QuoteName(kJournalAccount)),
                                         {m_account});
        for (const QVariantList &row : rows.rows)
            m_uids.insert(row.value(0).toString());
    }

    bool Contains(const QString &Uid) const { return !Uid.isEmpty() && m_uids.contains(Uid); }

    // Inside the transaction that stores the message; Remember once it is
    // committed.
    void Add(const QString &Uid)
    {
        if (Uid.isEmpty())
            return;
        theDataModule->DBVdr().ExecSql(QStringLiteral("INSERT OR IGNORE INTO %1 (%2, %3) VALUES (?, ?)")
                                  .arg(Database::QuoteName(kJournalTable), Database::QuoteName(kJournalAccount),
                                       Database::QuoteName(kJournalUid)),
                              {m_account, Uid});
    }
    void Remember(const QString &Uid)
    {
        if (!Uid.isEmpty())
            m_uids.insert(Uid);
    }

    // After a confirmed QUIT: the messages deleted in that session, and those
    // the server no longer holds, need no guard.
    void Forget(const QSet<QString> &Deleted, const QSet<QString> &OnServer)
    {
        QStringList gone;
        for (const QString &uid : std::as_const(m_uids))
            if (Deleted.contains(uid) || !OnServer.contains(uid))
                gone << uid;
        if (gone.isEmpty())
            return;
        Database &db = theDataModule->DBVdr();
        LocalTransaction transaction(db);
        const QString sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                                .arg(Database::QuoteName(kJournalTable), Database::QuoteName(kJournalAccount),
                                     Database::QuoteName(kJournalUid));
        for (const QString &uid : std::as_const(gone))
            db.ExecSql(sql, {m_account, uid});
        transaction.Commit();
        for (const QString &uid : std::as_const(gone))
            m_uids.remove(uid);
    }

private:
    QString m_account;
    QSet<QString> m_uids;
};

// ---- seams ---------------------------------------------------------------------------


QString MailAccountErrorText(const QString &ErrorText)
{
    return QStringLiteral("An error was encountered connecting to your mail account: ") + ErrorText;
}

void TellCertificateNotTrusted(const QString &Server)
{
    Log(Routine("StartRetrieval"), QStringLiteral("The certificate was not trusted: nothing retrieved"));
    Services().prompter->Message(
        QStringLiteral("Nothing was retrieved: you did not trust the certificate of ") + Server + QStringLiteral("."),
        MsgKind::Information, mbOK);
}

// ---- temporary attachment copies ---------------------------------------------------------

QString MakeTempAttachmentFileName(const QString &Name, const QString &Folder)
{
    // Only the last path component of what the sender wrote.
    QString name = Name;
    const int slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    name = RemoveInvalidFileNameChars(name, false);
    QString clean;
    clean.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            clean += c;
            clean += name.at(++i);
            continue;
        }
        // Half a character cannot become part of a file name.
        if (c.isSurrogate() || c.unicode() < 32 || c.unicode() == 127 || c.category() == QChar::Other_Control)
            continue;
        if (c == QLatin1Char('.') && clean.endsWith(QLatin1Char('.')))
            continue;
        clean += c;
    }
    name = clean.trimmed();
    while (name.startsWith(QLatin1Char('.')))
        name = name.mid(1).trimmed();

    if (name.size() > kMaxAttachmentNameLength) {
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        QString ext = dot > 0 ? name.mid(dot) : QString();
        QString base = dot > 0 ? name.left(dot) : name;
        ext = CutAtCharacter(ext, kMaxAttachmentExtensionLength);
        base = CutAtCharacter(base, kMaxAttachmentNameLength).trimmed();
        name = base + ext;
    }
    if (name.isEmpty())
        name = QStringLiteral("att") + FormatDateTime(QStringLiteral("yymmdd"), Now());

    QString folder = Folder;
    if (folder.isEmpty())
        folder = CreateDatedTempFolder(kTempFolderPrefix, false);
    if (folder.isEmpty())
        folder = GetTempFolder();
    return MakeUniqueFileName(AddTrailingBackslash(folder) + name, QStringLiteral("["), 0);
}

QString CopyAttachmentToTempFile(const QString &SourceFile, const QString &Name)
{
    try {
        const QString path = MakeTempAttachmentFileName(Name, QString());
        return CopyFileChecked(SourceFile, path, false) ? path : SourceFile;
    } catch (const std::exception &e) {
        LogError(Routine("CopyAttachmentToTempFile"), e);
        return QString();
    } catch (...) {
        Log(Routine("CopyAttachmentToTempFile"), QStringLiteral("Unable to copy ") + SourceFile);
        return QString();
    }
}

QString SaveAttachmentToTempFile(const QByteArray &Data, const QString &Name)
{
    const QString path = MakeTempAttachmentFileName(Name, QString());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(Data) != Data.size() || !file.flush()) {
        file.close();
        QFile::remove(path);
        throw EFileError(QStringLiteral("Unable to save the attachment ") + Name + QStringLiteral(" to ") + path);
    }
    file.close();
    return path;
}

QString AttachmentPartName(const MimePart &Part)
{
    if (Part.FileName.isEmpty() && SameText(Part.ContentType, QStringLiteral("message/rfc822")))
        return QStringLiteral("message.eml");
    return Part.FileName;
}

QString SaveAttachmentPart(MimePart &Part, QString &Path)
{
    Path = SaveAttachmentToTempFile(Part.Data, AttachmentPartName(Part));
    Part.Data = QByteArray();
    return MakeAttachmentReference(Path, !Part.ContentId.isEmpty(), Part.ContentId);
}

QString SaveAttachmentPart(MimePart &Part)
{
    QString path;
    return SaveAttachmentPart(Part, path);
}

// ---- the run ------------------------------------------------------------------------------------

namespace {
RetrievalRun *g_current = nullptr;
}

RetrievalRun::RetrievalRun(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("RetrievalRun"));
    POP = new Pop3Client(this);
    POP->setObjectName(QStringLiteral("POP"));
    POP->CancelRequested = [this]() { return Cancelled() || m_abandoned; };
    if (Options().DebugLogging && Options().RetrieveMethod == RetrievalMethod::Pop3) {
        connect(POP, &Pop3Client::LogConnected, this, &RetrievalRun::LogEventConnect);
        connect(POP, &Pop3Client::LogDisconnected, this, &RetrievalRun::LogEventDisconnect);
        connect(POP, &Pop3Client::LogSent, this, [this](const QString &text) {
            LogEventSend();
            LogEventSent(text, text);
        });
        connect(POP, &Pop3Client::LogStatus, this, &RetrievalRun::LogEventStatus);
    }
    ClearCurrentMessage();
}

RetrievalRun::~RetrievalRun()
{
    if (g_current == this)
        g_current = nullptr;
}

RetrievalRun *RetrievalRun::Current() { return g_current; }

void RetrievalRun::SetStoreGroup(int Messages, int Milliseconds)
{
    g_groupMessages = qMax(1, Messages);
    g_groupMs = qMax(0, Milliseconds);
}

bool RetrievalRun::Cancelled() const
{
    return Services().appServices->ProcessingCancelled() == AppServices::Cancelled;
}

void RetrievalRun::ClearCurrentMessage()
{
    Subject.clear();
    Sender = EmptySmtpAddress();
    FirstTo = EmptySmtpAddress();
    DateText.clear();
    CharSet.clear();
    Urgent = false;
    Flag = 0;
    HTMLFormat = false;
    Body.clear();
    HTMLBody.clear();
    Header.clear();
}

void RetrievalRun::Cancel() { Services().appServices->SetProcessingCancelled(AppServices::Cancelled); }

void RetrievalRun::Abandon()
{
    m_abandoned = true;
    Cancel();
    POP->Abandon();
}

void RetrievalRun::Finish()
{
    // A run that was refused leaves the database and the title to the pass
    // that is running.
    if (m_finished || m_refused)
        return;
    m_finished = true;
    try {
        if (theDataModule && theDataModule->DatabaseOpen())
            theDataModule->SaveDatabase();
    } catch (const std::exception &e) {
        LogError(Routine("FormClose"), e);
    }
    DeleteTempFiles();
    Services().retrievalShell->ResetApplicationTitle();
}

// ---- the protocol log ----------------------------------------------------------------------------

void RetrievalRun::LogEventConnect() { Log(Routine("LogEventConnect"), QStringLiteral("Connected")); }

void RetrievalRun::LogEventDisconnect() { Log(Routine("LogEventDisconnect"), QStringLiteral("Disconnected")); }

void RetrievalRun::LogEventSend() { Log(Routine("LogEventSend"), QStringLiteral("Send")); }

void RetrievalRun::LogEventSent(const QString &Text, const QString &Data)
{
    Log(Routine("LogEventSent"), QStringLiteral("Text:") + Text);
    Log(Routine("LogEventSent"), QStringLiteral("Data:") + Data);
}

void RetrievalRun::LogEventStatus(const QString &Text) { Log(Routine("LogEventStatus"), Text); }

void RetrievalRun::UpdateProgressDisplay(int Position, int Total)
{
    if (Position < 0)
        return;
    const int percent = qBound(0, Percentage(Position, Total), 100);
    Q_EMIT ProgressChanged(percent);
    Services().retrievalShell->SetApplicationTitle(kAppTitle + QStringLiteral(" (Retrieving Messages - ") +
                                                        QString::number(percent) + QStringLiteral("%)"));
}

void RetrievalRun::SetProgressText(const QString &Text) { Q_EMIT ProgressTextChanged(Text); }

void RetrievalRun::ScheduleTempFileDeletion(const QString &Entry)
{
    const QString file = CidReferenceFileName(Entry);
    if (!file.isEmpty() && !TempFiles.contains(file))
        TempFiles << file;
}

void RetrievalRun::DeleteTempFiles()
{
    const QString tempRoot = QDir(GetTempFolder()).canonicalPath();
    for (const QString &file : std::as_const(TempFiles)) {
        const QFileInfo info(file);
        QFile::remove(file);
        // The dated folder made for the copy goes once it is empty.
        const QDir folder = info.absoluteDir();
        if (folder.dirName().startsWith(kTempFolderPrefix)) {
            QDir parent = folder;
            if (parent.cdUp() && parent.canonicalPath() == tempRoot)
                parent.rmdir(folder.dirName());
        }
    }
    TempFiles.clear();
}

namespace {

// A pass works on the whole Inbox: it looks its records up by key and sweeps
// those it did not find, so a record the view's filter hides (a pending one
// in the Inbox view, a read one in the Pending view) must be found as well.
// The view gets its filter and current record back afterwards.
class WholeInboxDuringPass {
public:
    WholeInboxDuringPass()
    {
        Table *inbox = theDataModule ? theDataModule->tblInbox : nullptr;
        if (!inbox || !inbox->Active())
            return;
        m_inbox = inbox;
        m_filter = inbox->Filter();
        m_filtered = inbox->Filtered();
        m_key = inbox->CurrentKey();
        if (m_filtered)
            inbox->SetFiltered(false);
    }
    ~WholeInboxDuringPass()
    {
        // A view that filtered the Inbox while the pass waited keeps its own
        // filter (the pass leaves it unfiltered).
        if (!m_inbox || !m_inbox->Active() || m_inbox->Filtered())
            return;
        try {
            m_inbox->SetFilter(m_filter);
            m_inbox->SetFiltered(m_filtered);
            if (m_key >= 0)
                m_inbox->GotoKey(m_key);
        } catch (const std::exception &e) {
            LogError(Routine("StartRetrieval"), e);
        }
    }
    WholeInboxDuringPass(const WholeInboxDuringPass &) = delete;
    WholeInboxDuringPass &operator=(const WholeInboxDuringPass &) = delete;

private:
    Table *m_inbox = nullptr;
    QString m_filter;
    bool m_filtered = false;
    qint64 m_key = -1;
};

} // namespace

void RunHiddenRetrieval(bool RetrieveInbox)
{
    RetrievalRun run;
    run.RetrieveInbox = RetrieveInbox;
    try {
        run.Start();
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        LogError(Routine("StartRetrieval"), text);
        Services().prompter->Message(text, MsgKind::Error, mbOK);
    }
    run.Finish();
}

// ---- one pass -----------------------------------------------------------------------------------

bool RetrievalRun::Start()
{
    // A pass waits in nested event loops: a timer or a command that comes in
    // meanwhile must not start a second one on the same database.
    if (g_current) {
        Log(Routine("StartRetrieval"), QStringLiteral("A retrieval is running already: not started"));
        m_refused = true;
        return false;
    }
    Log(Routine("StartRetrieval"), QStringLiteral("begin"));
    Services().appServices->SetProcessingCancelled(AppServices::Running);
    m_busy = true;
    m_abandoned = false;
    g_current = this;
    const auto endPass = qScopeGuard([this] {
        m_busy = false;
        if (g_current == this)
            g_current = nullptr;
        Q_EMIT PassEnded();
    });
    // Records of another account than the one the settings name now would
    // be swept (or acted on in the wrong account): that change is asked
    // about first.
    if (!ConfirmMailAccountChange(Options(), AccountChangeMoment::Retrieval)) {
        Log(Routine("StartRetrieval"), QStringLiteral("The mail account changed; nothing retrieved"));
        return true;
    }
    // What this run stores notes the account it came from, however it ends.
    const qint64 lastBefore = LastInboxRecordKey();
    const auto noteAccount =
        qScopeGuard([lastBefore] { NoteInboxRecordsAccount(lastBefore, Options().InboxAccount); });
    Hourglass hourglass = ShowHourglass();
    const WholeInboxDuringPass wholeInbox;
    const RetrievalMethod method = Options().RetrieveMethod;
    Log(Routine("StartRetrieval"), QStringLiteral("RetrievalMethod=%1").arg(StoredRetrievalMethod(method)));

    if (method != RetrievalMethod::Pop3)
        ClearInboxFoundFlags();

    IRetrievalSources &sources = *Services().retrievalSources;
    if (method == RetrievalMethod::LocalMaildir) {
        if (sources.RetrieveLocalMaildir(*this))
            RemoveUnfoundInboxMessages();
    } else if (method == RetrievalMethod::Pop3) {
        POPRetrieve();
    } else {
        if (!sources.ProcessMailAccount(*this, Options().MessageRetrievalFolder, false))
            return true;
        if (!Options().PendingMessageFolder.isEmpty() &&
            !sources.ProcessMailAccount(*this, Options().PendingMessageFolder, true))
            return true;
        RemoveUnfoundInboxMessages();
    }
    Log(Routine("StartRetrieval"), QStringLiteral("end"));
    return true;
}

void RetrievalRun::MessageFound(const QString &ID, const QString &Subject, bool &Delete, const QString &SavedFile,
                                   bool IsRead, const QStringList &Attachments, const QStringList &Cc,
                                   const QStringList &To, const QString &SenderAddress, const QString &SenderName,
                                   SerialDateTime Date)
{
    const Routine routine("MessageFound");
    Log(routine, QStringLiteral("Start.  Sender=") + SenderAddress + QStringLiteral(" , Subject=") + Subject);
    try {
        // A message without a date is stored with the time it arrived.
        DateText = Date != 0 ? DateTimeToStr(Date) : QString();
        this->Subject = Subject;
        Sender = MakeSmtpAddress(SenderAddress, SenderName);
        FirstTo = EmptySmtpAddress();
        if (!To.isEmpty())
            FirstTo = MakeSmtpAddress(To.first(), QString());
        if (RetrieveInbox && ProcessEntry(ID, false, IsRead, true, Attachments, Cc, To) &&
            Options().RetrieveMethod == RetrievalMethod::Pop3)
            Delete = true;
    } catch (const std::exception &e) {
        const QString reason = ErrorText(e);
        Log(routine, QStringLiteral("Error: ") + reason);
        AskToContinue(SenderAddress, reason, IsDiskFull(e));
    }
    Log(routine, QStringLiteral("End"));
    // The temporary copies are not needed once the message is stored (the
    // store keeps its own copies) nor when it was not.
    for (const QString &entry : Attachments)
        ScheduleTempFileDeletion(entry);
    if (!SavedFile.isEmpty())
        ScheduleTempFileDeletion(SavedFile);
}

void RetrievalRun::AskToContinue(const QString &SenderAddress, const QString &Reason, bool DiskFull)
{
    const ModalResult answer = Services().prompter->Message(
        QStringLiteral("Error processing the entry, ") + SenderAddress +
            QStringLiteral(".  Do you want to continue processing?\r\n\r\n") + Reason,
        MsgKind::Confirmation, mbYesNo);
    // Nothing more can be stored on a full disk, whatever the answer.
    if (DiskFull)
        Log(Routine("MessageFound"), QStringLiteral("The disk is full: the pass ends"));
    if (answer != mrYes || DiskFull)
        Services().appServices->SetProcessingCancelled(AppServices::Cancelled);
}

bool RetrievalRun::ProcessEntry(const QString &ID, bool Pending, bool IsRead, bool CopyAttachments,
                                   const QStringList &Attachments, const QStringList &Cc, const QStringList &To)
{
    const Routine routine("ProcessEntry");
    Log(routine, QStringLiteral("Start, Message of subject: ") + Subject);
    try {
        if (!theDataModule || !theDataModule->DatabaseOpen())
            throw EDatabaseError(QStringLiteral("The database is not open"));
        bool found = false;
        qint64 foundKey = -1;
        if (Options().RetrieveMethod != RetrievalMethod::Pop3) {
            if (ID.isEmpty())
                throw EError(QStringLiteral("Invalid Message ID"));
            if (m_inboxIds) {
                const auto it = m_inboxIds->constFind(LowerCase(ID));
                found = it != m_inboxIds->cend();
                if (found)
                    foundKey = it.value();
            } else {
                found = LocateInboxMessageByID(ID);
            }
        }
        const qint64 keptCopy = found || !m_inboxIds ? 0 : TakeKeptCopy();
        if (keptCopy > 0) {
            // The user came back to the account: its kept copy is the
            // message's record again, with all that was done to it.
            m_inboxIds->insert(LowerCase(ID), keptCopy);
            QueueRecordStep(keptCopy, ID, [this, ID, IsRead, Pending] {
                Table *inbox = theDataModule->tblInbox;
                inbox->Edit();
                try {
                    inbox->FieldByName(FieldNames::Inbox::MessageID).SetAsString(ID);
                    inbox->Post();
                } catch (...) {
                    inbox->Cancel();
                    throw;
                }
                MarkInboxMessageFound(IsRead, Pending);
            });
        } else if (found) {
            // Key 0: the message came twice in this pass and is queued
            // already.
            if (foundKey > 0)
                MarkRecordFound(foundKey, IsRead, false);
            else if (foundKey < 0)
                MarkInboxMessageFound(IsRead, false);
        } else {
            const int profile = ProfileForCurrentMessage(To, Cc);
            // An HTML message without a plain-text part gets the plain text
            // its HTML reads as (paragraphs, list items, links' addresses,
            // images' texts): its preview line, searches and plain quotes
            // use it.
            const QString plain = HTMLFormat && Body.trimmed().isEmpty() ? HtmlMessagePlainText(HTMLBody) : Body;
            const OutgoingMessage message =
                MakeOutgoingMessage(Subject, HTMLFormat ? HTMLBody : Body, plain, HTMLFormat, CharSet, Urgent);
            // A POP3 message is deleted from the server once stored, so it is
            // stored whole or not at all.
            auto store = [entry = InboxEntry{.DateText = DateText,
                                             .To = To,
                                             .Cc = Cc,
                                             .Header = Header,
                                             .Profile = profile,
                                             .Read = IsRead,
                                             .Pending = Pending,
                                             .Flag = Flag,
                                             .MessageID = ID,
                                             .CopyAttachments = CopyAttachments,
                                             .Attachments = Attachments,
                                             .Message = message,
                                             .Sender = Sender},
                          all = Options().RetrieveMethod == RetrievalMethod::Pop3] {
                const QString failed = QStringLiteral("Add to Inbox error: ");
                try {
                    AddMessageToInboxOrRaise(entry, all);
                } catch (const EDatabaseError &e) {
                    throw EDatabaseError(failed + e.message(), e.code());
                } catch (const std::exception &e) {
                    throw EError(failed + ErrorText(e));
                }
            };
            if (m_deferStore) {
                // Stored with its group, after the read.
                if (m_pending.isEmpty())
                    m_groupAge.start();
                PendingMessage pending;
                pending.Store = store;
                pending.EntryId = ID;
                pending.SenderAddress = Sender.Address;
                m_pending << pending;
                if (m_inboxIds)
                    m_inboxIds->insert(LowerCase(ID), 0);
            } else {
                store();
            }
        }
    } catch (const std::exception &e) {
        Log(routine, QStringLiteral("Error") + QString::fromUtf8(e.what()));
        throw;
    }
    Log(routine, QStringLiteral("End"));
    return true;
}

// ---- grouped storing ---------------------------------------------------------------------------------

void RetrievalRun::BeginStoreGroups(const QString &IdPrefix)
{
    m_pending.clear();
    m_deferStore = true;
    m_groupFailed = false;
    QHash<QString, qint64> ids;
    Table *inbox = theDataModule ? theDataModule->tblInbox : nullptr;
    if (!inbox)
        throw EDatabaseError(QStringLiteral("The database is not open"));
    const SqlResult rows = theDataModule->DBVdr().Select(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 LIKE ? ORDER BY %1")
            .arg(Database::QuoteName(FieldNames::Inbox::Index), Database::QuoteName(FieldNames::Inbox::MessageID),
                 Database::QuoteName(inbox->TableName())),
        {IdPrefix + QLatin1Char('%')});
    ids.reserve(int(rows.rows.size()));
    // The first record of an ID is the one a look-up finds.
    for (const QVariantList &row : rows.rows) {
        const QString id = LowerCase(row.value(1).toString());
        if (!ids.contains(id))
            ids.insert(id, row.value(0).toLongLong());
    }
    m_inboxIds = std::move(ids);

    m_keptCopies.clear();
    const QString account = Options().InboxAccount;
    if (account.isEmpty())
        return;
    const SqlResult kept = theDataModule->DBVdr().Select(
        QStringLiteral("SELECT %1, %2 FROM %3 WHERE (%4 IS NULL OR %4='') AND %5=? ORDER BY %1")
            .arg(Database::QuoteName(FieldNames::Inbox::Index), Database::QuoteName(FieldNames::Inbox::Header),
                 Database::QuoteName(inbox->TableName()), Database::QuoteName(FieldNames::Inbox::MessageID),
                 Database::QuoteName(FieldNames::Inbox::Account)),
        {account});
    for (const QVariantList &row : kept.rows) {
        const QString id = LowerCase(HeaderMessageId(row.value(1).toString().toUtf8()));
        if (!id.isEmpty() && !m_keptCopies.contains(id))
            m_keptCopies.insert(id, row.value(0).toLongLong());
    }
}

qint64 RetrievalRun::TakeKeptCopy()
{
    const QString id = LowerCase(HeaderMessageId(Header.toUtf8()));
    return id.isEmpty() ? 0 : m_keptCopies.take(id);
}

void RetrievalRun::StoreGroupIfDue()
{
    if (!m_deferStore || m_pending.isEmpty())
        return;
    if (m_pending.size() >= g_groupMessages || m_groupAge.elapsed() >= g_groupMs)
        StoreGroupNow();
}

bool RetrievalRun::EndStoreGroups()
{
    const auto end = qScopeGuard([this] {
        m_deferStore = false;
        m_pending.clear();
        m_inboxIds.reset();
        m_keptCopies.clear();
    });
    if (m_deferStore)
        StoreGroupNow();
    return !m_groupFailed;
}

void RetrievalRun::MarkRecordFound(qint64 Key, bool IsRead, bool Pending)
{
    QueueRecordStep(Key, QString(), [this, IsRead, Pending] { MarkInboxMessageFound(IsRead, Pending); });
}

void RetrievalRun::QueueRecordStep(qint64 Key, const QString &EntryId, const std::function<void()> &Step)
{
    auto onRecord = [Key, Step] {
        // A view filtered the Inbox again while the pass waited: the record
        // is one of the pass's all the same.
        Table *inbox = theDataModule->tblInbox;
        if (inbox->Filtered())
            inbox->SetFiltered(false);
        // Deleted while the pass ran: the next pass stores the message again.
        if (!inbox->GotoKey(Key)) {
            Log(Routine("MarkInboxMessageFound"), QStringLiteral("The record has gone: ") + QString::number(Key));
            return;
        }
        Step();
    };
    if (!m_deferStore) {
        onRecord();
        return;
    }
    if (m_pending.isEmpty())
        m_groupAge.start();
    PendingMessage pending;
    pending.Store = onRecord;
    pending.EntryId = EntryId;
    pending.SenderAddress = Sender.Address;
    m_pending << pending;
}

qint64 RetrievalRun::GroupedInboxRecord(const QString &ID) const
{
    return m_inboxIds ? qMax<qint64>(m_inboxIds->value(LowerCase(ID), 0), 0) : 0;
}

bool RetrievalRun::InboxRecordReadHere(qint64 Key) const
{
    Table *inbox = theDataModule ? theDataModule->tblInbox : nullptr;
    if (!inbox || Key <= 0)
        return false;
    const QVariant status = theDataModule->DBVdr().SelectValue(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
            .arg(Database::QuoteName(FieldNames::Inbox::Status), Database::QuoteName(inbox->TableName()),
                 Database::QuoteName(FieldNames::Inbox::Index)),
        {Key});
    return status.isValid() && status.toInt() != 0;
}

QList<int> RetrievalRun::StoreQueuedGroup(QList<PendingMessage> &Group,
                                          const std::function<void(const PendingMessage &)> &InTransaction,
                                          QList<GroupFailure> &Failures)
{
    const Routine routine("StoreGroup");
    const auto removeCopies = qScopeGuard([&] {
        for (const PendingMessage &pending : std::as_const(Group))
            TempFiles << pending.TempFiles;
        DeleteTempFiles();
    });
    QList<int> stored;
    int current = 0;
    try {
        LocalTransaction transaction(theDataModule->DBVdr());
        for (int i = 0; i < Group.size(); ++i) {
            current = i;
            try {
                Group[i].Store();
            } catch (const std::exception &e) {
                // A failure that ended the transaction (a full disk can)
                // took the group with it.
                if (!theDataModule->DBVdr().InTransaction())
                    throw;
                const QString reason = ErrorText(e);
                Log(Routine("MessageFound"), QStringLiteral("Error: ") + reason);
                Failures << GroupFailure{Group[i].SenderAddress, reason, IsDiskFull(e)};
                continue;
            }
            if (InTransaction)
                InTransaction(Group[i]);
            stored << i;
        }
        transaction.Commit();
    } catch (const std::exception &e) {
        // Nothing of the group was stored.
        const QString reason = ErrorText(e);
        Log(routine, QStringLiteral("ERROR: ") + reason);
        if (!stored.isEmpty() || Failures.isEmpty())
            Failures.prepend(GroupFailure{Group.value(current).SenderAddress, reason, IsDiskFull(e)});
        stored.clear();
    }
    Log(routine, QStringLiteral("Stored %1 messages").arg(stored.size()));
    return stored;
}

void RetrievalRun::AskAboutFailures(const QList<GroupFailure> &Failures)
{
    for (const GroupFailure &failure : Failures) {
        if (Cancelled())
            break;
        AskToContinue(failure.Sender, failure.Reason, failure.DiskFull);
    }
}

void RetrievalRun::StoreGroupNow()
{
    if (m_pending.isEmpty())
        return;
    QList<PendingMessage> group;
    group.swap(m_pending);
    QList<GroupFailure> failures;
    const QList<int> stored = StoreQueuedGroup(group, {}, failures);
    if (stored.size() < group.size())
        m_groupFailed = true;
    // A message that was not stored has no record to be found by.
    if (stored.size() < group.size() && m_inboxIds)
        for (int i = 0; i < group.size(); ++i)
            if (!stored.contains(i) && !group.at(i).EntryId.isEmpty())
                m_inboxIds->remove(LowerCase(group.at(i).EntryId));
    AskAboutFailures(failures);
}

int RetrievalRun::ProfileForCurrentMessage(const QStringList &To, const QStringList &Cc)
{
    Table *profiles = theDataModule->tblProfiles;
    profiles->SetFiltered(false);
    profiles->First();
    while (!profiles->Eof()) {
        if (profiles->FieldByName(QStringLiteral("Active")).AsBoolean()) {
            MsgFieldsForRuleEval fields;
            SetMsgFieldsForRuleEval(Subject, Body, Header, Sender, FirstTo, &To, &Cc, fields);
            const QString rules = profiles->FieldByName(QStringLiteral("Rules")).AsString();
            if (MessageMatchesRules(rules, fields)) {
                const int index = profiles->FieldByName(QStringLiteral("Index")).AsInteger();
                Log(Routine("ProfileForCurrentMessage"),
                    QStringLiteral("Rule (") + rules + QStringLiteral("): ") + QString::number(index));
                return index;
            }
        }
        profiles->Next();
    }
    return -1;
}

// ---- the Found-flag sweep ------------------------------------------------------------------------

void RetrievalRun::ClearInboxFoundFlags()
{
    Table *inbox = theDataModule ? theDataModule->tblInbox : nullptr;
    const QString sql = inbox ? QStringLiteral("UPDATE \"%1\" SET \"%2\"=0").arg(inbox->TableName(), QStringLiteral("Found"))
                              : QString();
    if (!inbox || !theDataModule->ExecuteSQL(inbox, sql))
        throw EDatabaseError(QStringLiteral("Unable to update database"));
}

void RetrievalRun::RemoveUnfoundInboxMessages()
{
    RemoveOldInboxMessages(QStringLiteral("(%1=FALSE)").arg(QStringLiteral("Found")), true);
}

bool RetrievalRun::LocateInboxMessageByID(const QString &ID)
{
    Table *inbox = theDataModule->tblInbox;
    if (LocateFieldString(*inbox, QStringLiteral("MessageID"), ID, true))
        return true;
    if (!inbox->Filtered())
        return false;
    inbox->SetFiltered(false);
    return LocateFieldString(*inbox, QStringLiteral("MessageID"), ID, true);
}

void RetrievalRun::MarkInboxMessageFound(bool IsRead, bool Pending)
{
    Table *inbox = theDataModule->tblInbox;
    inbox->Edit();
    try {
        inbox->FieldByName(FieldNames::Inbox::Found).SetAsBoolean(true);
        if (!Options().PendingMessageFolder.isEmpty() && theDataModule->IsInboxMessagePending() != Pending)
            theDataModule->SetInboxMessagePendingState(Pending);
        // The Inbox's status 1: read.
        if (!theDataModule->IsInboxMessagePending() && IsRead)
            inbox->FieldByName(FieldNames::Inbox::Status).SetAsInteger(1);
        inbox->Post();
    } catch (...) {
        inbox->Cancel();
        throw;
    }
}

// ---- POP3 ------------------------------------------------------------------------------------------

Pop3LookAhead::Pop3LookAhead(int Messages, qint64 Bytes) : m_messages(Messages), m_bytes(Bytes) {}

void Pop3LookAhead::Reset()
{
    m_ahead.clear();
    m_lookedAhead = 0;
}

QList<int> Pop3LookAhead::Next(int From, int Count, const QMap<int, qint64> &Sizes,
                               const std::function<bool(int, qint64)> &Skip)
{
    while (!m_ahead.isEmpty() && m_ahead.first() < From)
        m_ahead.removeFirst();
    qint64 bytes = 0;
    for (const int m : std::as_const(m_ahead))
        bytes += Sizes.value(m);
    QList<int> now;
    for (int m = qMax(From, m_lookedAhead + 1); m <= Count && m_ahead.size() < m_messages; ++m) {
        const qint64 size = Sizes.value(m, -1);
        if (size < 0)
            break;
        if (!Skip(m, size)) {
            if (!m_ahead.isEmpty() && bytes + size > m_bytes)
                break;
            now << m;
            m_ahead << m;
            bytes += size;
        }
        m_lookedAhead = m;
    }
    return now;
}

// One POP3 pass: its session, the listing of the mailbox, the messages read
// and stored in groups, and the record of stored messages whose deletion the
// server has not confirmed yet.
class RetrievalRun::Pop3Pass {
public:
    Pop3Pass(RetrievalRun &Run, const Routine &Routine, const PopServerSettings &Account)
        : m_run(Run), m_pop(*Run.POP), m_routine(Routine), m_account(Account)
    {
    }

    // Reads which messages earlier sessions stored.
    void OpenJournal();
    // Connects, logs on and lists the mailbox; messages stored by a session
    // whose end was never confirmed are deleted instead of read again.
    void OpenSession();
    // Reads every message up to the per-pass limit; false when the pass was
    // cancelled or given up.
    bool ReadMessages();
    // Stores the messages read since the last group in one transaction, each
    // with its unique id, and then (OnServer) marks them for deletion. A
    // message that could not be stored stays on the server; the question for
    // it comes once the others are safe.
    void StoreGroup(bool OnServer);
    // After an error: what was read is stored (the server deletes it in a
    // later session), and the error logged and shown.
    void Fail(const std::exception &e);
    // Ends the session with QUIT, which has the server delete what was
    // marked; the record of stored messages then forgets them.
    void EndSession();

private:
    void ReadMessage(int n);
    // The announced size of message n; -1 when the server does not tell.
    qint64 MessageSize(int n);
    // With a server that offers PIPELINING, the RETRs of the next few
    // messages go out before message From is read, so that the server sends
    // them while it is decoded and stored.
    void AskAhead(int From);
    // A message that goes on past its announced size stays on the server;
    // the session it cost is opened again.
    void LeaveEndlessMessage(int n, qint64 Size, const QString &Uid);
    // The messages a pass does not read: stored by an earlier session, left
    // on the server after a fault, or larger than allowed.
    bool PassedOver(const QString &Uid) const { return m_journal->Contains(Uid) || m_leftAlone.contains(Uid); }
    bool TooLarge(qint64 Size) const { return m_maxKB > 0 && Size > qint64(m_maxKB) * 1024; }
    void DeleteStoredEarlier();

    RetrievalRun &m_run;
    Pop3Client &m_pop;
    const Routine &m_routine;
    const PopServerSettings m_account;
    const int m_maxKB = Options().POPMaxMessageSize;
    std::optional<StoredMessageJournal> m_journal;
    int m_count = 0;
    QMap<int, QString> m_uids;     // the session's unique ids, by number; empty without UIDL
    QMap<int, qint64> m_sizes;     // the announced sizes, by number
    QSet<QString> m_leftAlone;     // not to be read again in this pass
    bool m_listed = false;         // the session's mailbox was listed
    QElapsedTimer m_groupAge;      // since the first message of the group was read
    Pop3LookAhead m_lookAhead{kAheadMessages, kAheadBytes};
};

void RetrievalRun::Pop3Pass::OpenJournal()
{
    m_journal.emplace(m_account.UserName + QLatin1Char('@') + LowerCase(m_account.Server.trimmed()) +
                      QLatin1Char(':') + QString::number(m_account.Port));
}

void RetrievalRun::Pop3Pass::OpenSession()
{
    Log(m_routine, QStringLiteral("Disconnect"));
    m_pop.Abort();
    m_pop.Settings.Host = m_account.Server.trimmed();
    m_pop.Settings.Port = static_cast<quint16>(m_account.Port);
    m_pop.Settings.UserName = m_account.UserName;
    m_pop.Settings.Password = m_account.Password;
    m_pop.Settings.UseTls = m_account.UseSSL;
    Log(m_routine, QStringLiteral("Connecting to Pop Server: ") + m_account.Server + QStringLiteral(" (") +
                       m_account.UserName + QStringLiteral(")"));
    m_pop.Connect();

    m_run.SetProgressText(QStringLiteral("Connected to Mail Server..."));
    // Whether the server takes commands ahead (a server without CAPA does not).
    try {
        m_pop.Capabilities();
    } catch (const EPop3Error &e) {
        if (e.kind() != EPop3Error::ServerRefused)
            throw;
    }
    qint64 mailboxSize = 0;
    m_pop.Stat(m_count, mailboxSize);
    const int choke = Options().ChokeDownload;
    if (choke > 1 && choke < m_count)
        m_count = choke;
    Log(m_routine, QStringLiteral("Message Count: ") + QString::number(m_count));
    Log(m_routine, QStringLiteral("Mailbox Size: ") + QString::number(mailboxSize / 1024) + QStringLiteral("KB"));
    m_uids.clear();
    m_sizes.clear();
    m_lookAhead.Reset();
    m_listed = false;
    if (m_count == 0) {
        m_listed = true;
        return;
    }
    try {
        m_uids = m_pop.UniqueIds();
    } catch (const EPop3Error &e) {
        if (e.kind() != EPop3Error::ServerRefused)
            throw;
        Log(m_routine, QStringLiteral("No unique ids: ") + e.message());
    }
    try {
        m_sizes = m_pop.MessageSizes();
    } catch (const EPop3Error &e) {
        if (e.kind() != EPop3Error::ServerRefused)
            throw;
        // Each message's size is then asked for as it is read.
        Log(m_routine, QStringLiteral("No sizes listed: ") + e.message());
    }
    DeleteStoredEarlier();
    m_listed = true;
}

void RetrievalRun::Pop3Pass::DeleteStoredEarlier()
{
    for (auto it = m_uids.cbegin(); it != m_uids.cend(); ++it) {
        if (it.key() > m_count || !m_journal->Contains(it.value()))
            continue;
        Log(m_routine, QStringLiteral("Message #") + QString::number(it.key()) +
                           QStringLiteral(" was stored by an earlier pass"));
        if (m_run.RetrieveInbox) {
            m_pop.Delete(it.key());
            Log(m_routine, QStringLiteral("Delete Message #") + QString::number(it.key()));
        }
    }
}

bool RetrievalRun::Pop3Pass::ReadMessages()
{
    for (int n = 1; n <= m_count; ++n) {
        Log(m_routine, QStringLiteral("Process message #") + QString::number(n));
        m_run.UpdateProgressDisplay(n, m_count);
        Log(m_routine, QStringLiteral("Application.ProcessMessages"));
        QCoreApplication::processEvents();
        Log(m_routine, QStringLiteral("Check Canceled status"));
        if (m_run.Cancelled() || m_run.m_abandoned) {
            Log(m_routine, QStringLiteral("ABORTED"));
            return false;
        }
        ReadMessage(n);
    }
    return true;
}

qint64 RetrievalRun::Pop3Pass::MessageSize(int n)
{
    qint64 size = m_sizes.value(n, -1);
    if (size >= 0)
        return size;
    try {
        size = m_pop.MessageSize(n);
    } catch (const EPop3Error &e) {
        if (e.kind() != EPop3Error::ServerRefused)
            throw;
        Log(m_routine, QStringLiteral("Size unknown: ") + e.message());
    }
    return size;
}

void RetrievalRun::Pop3Pass::ReadMessage(int n)
{
    const QString uid = m_uids.value(n);
    if (PassedOver(uid))
        return;
    Log(m_routine, QStringLiteral("check message size"));
    const qint64 size = MessageSize(n);
    if (TooLarge(size)) {
        Log(m_routine, QStringLiteral("Skipping message that is larger than: ") + QString::number(m_maxKB) +
                           QStringLiteral("KB"));
        return;
    }
    m_run.SetProgressText(QStringLiteral("Retrieving message %1 of %2").arg(n).arg(m_count));
    Log(m_routine, QStringLiteral("Retrieve Message"));
    m_run.m_messageLimit = MessageLimit(size);
    AskAhead(n);
    QList<PendingMessage> &pending = m_run.m_pending;
    try {
        if (pending.isEmpty())
            m_groupAge.start();
        if (m_run.RetrieveAPopMessage(n, true) && !pending.isEmpty() && pending.last().Number == n)
            pending.last().Uid = uid;
        if (pending.size() >= g_groupMessages || (!pending.isEmpty() && m_groupAge.elapsed() >= g_groupMs))
            StoreGroup(true);
    } catch (const EPop3Error &e) {
        // Without unique ids the pass cannot go on safely.
        if (e.kind() != EPop3Error::TooLarge || uid.isEmpty())
            throw;
        Log(m_routine, QStringLiteral("ERROR: ") + e.message());
        LeaveEndlessMessage(n, size, uid);
    }
}

void RetrievalRun::Pop3Pass::AskAhead(int From)
{
    if (!m_pop.Pipelining())
        return;
    const auto skip = [this](int m, qint64 size) { return PassedOver(m_uids.value(m)) || TooLarge(size); };
    for (const int m : m_lookAhead.Next(From, m_count, m_sizes, skip))
        m_pop.RetrieveAhead(m, MessageLimit(m_sizes.value(m)));
}

void RetrievalRun::Pop3Pass::LeaveEndlessMessage(int n, qint64 Size, const QString &Uid)
{
    if (Options().POPShowConnectionErrors)
        Services().prompter->Message(QStringLiteral("Message %1 on your POP Server is larger than the %2 bytes the "
                                                    "server announced for it.  It was left on the server.")
                                         .arg(n)
                                         .arg(Size),
                                     MsgKind::Error, mbOK);
    m_leftAlone.insert(Uid);
    // The session is gone: what was read in it is stored, and the new
    // session deletes it as stored by an earlier one (the messages stored so
    // far are guarded by their unique ids).
    StoreGroup(false);
    OpenSession();
}

void RetrievalRun::Pop3Pass::StoreGroup(bool OnServer)
{
    if (m_run.m_pending.isEmpty())
        return;
    QList<PendingMessage> group;
    group.swap(m_run.m_pending);
    QList<GroupFailure> failures;
    const QList<int> stored = m_run.StoreQueuedGroup(
        group, [this](const PendingMessage &pending) { m_journal->Add(pending.Uid); }, failures);
    for (const int i : std::as_const(stored))
        m_journal->Remember(group[i].Uid);
    if (OnServer) {
        for (const int i : std::as_const(stored)) {
            m_pop.Delete(group[i].Number);
            Log(m_routine, QStringLiteral("Delete Message #") + QString::number(group[i].Number));
        }
    }
    m_run.AskAboutFailures(failures);
}

void RetrievalRun::Pop3Pass::Fail(const std::exception &e)
{
    try {
        StoreGroup(false);
    } catch (const std::exception &inner) {
        Log(m_routine, QStringLiteral("ERROR: ") + ErrorText(inner));
    }
    const QString message = QString::fromUtf8(e.what());
    Log(m_routine, QStringLiteral("ERROR: ") + message);
    if (m_run.m_abandoned)
        return;
    const auto *pop = dynamic_cast<const EPop3Error *>(&e);
    if (pop && pop->kind() == EPop3Error::CertificateDeclined) {
        TellCertificateNotTrusted(QStringLiteral("your POP server"));
        return;
    }
    // A connection that broke in the middle of the pass is told as well
    // (kDisconnectedText): what came before it is stored, the rest comes
    // with a later pass.
    if (!Options().POPShowConnectionErrors)
        return;
    if (UpperCase(message).contains(QLatin1String("GRACEFULLY")))
        Services().prompter->Message(QStringLiteral("An error was encountered connecting to your POP Server: ") +
                                         m_account.Server,
                                     MsgKind::Error, mbOK);
    else
        Services().prompter->Message(QStringLiteral("An error was encountered accessing your POP Server: ") + message,
                                     MsgKind::Error, mbOK);
}

void RetrievalRun::Pop3Pass::EndSession()
{
    // A session that was lost is only closed, and then nothing is deleted,
    // so the messages stored in it stay guarded.
    bool confirmed = false;
    try {
        confirmed = m_pop.Quit();
    } catch (const std::exception &e) {
        Log(m_routine, QStringLiteral("Disconnect: ") + QString::fromUtf8(e.what()));
    }
    if (!m_journal || !confirmed || !m_listed)
        return;
    const QList<QString> present = m_uids.values();
    // Marked for deletion in the session whose end the server confirmed.
    QSet<QString> deleted;
    for (const int n : m_pop.Deletions())
        deleted.insert(m_uids.value(n));
    try {
        m_journal->Forget(deleted, QSet<QString>(present.cbegin(), present.cend()));
    } catch (const std::exception &e) {
        Log(m_routine, QStringLiteral("ERROR: Unable to update the record of stored messages: ") + ErrorText(e));
    }
}

void RetrievalRun::POPRetrieve()
{
    const Routine routine("POPRetrieve");
    Log(routine, QStringLiteral("Start"));
    Hourglass hourglass = ShowHourglass();
    m_pending.clear();
    m_deferStore = true;
    const auto storeAtOnce = qScopeGuard([this] {
        m_deferStore = false;
        m_pending.clear();
    });
    Pop3Pass pass(*this, routine, Options().PopServer);
    bool aborted = false;
    try {
        pass.OpenJournal();
        pass.OpenSession();
        aborted = !pass.ReadMessages();
        pass.StoreGroup(true);
        // A DELE that went out without waiting is answered by now.
        POP->AwaitDeletions();
        if (!aborted)
            Log(routine, QStringLiteral("All messages processed"));
    } catch (const std::exception &e) {
        pass.Fail(e);
    }
    m_messageLimit = -1;
    pass.EndSession();
    Services().retrievalShell->HideProgress();
    hourglass.reset();
    if (!aborted)
        Log(routine, QStringLiteral("End"));
}

bool RetrievalRun::RetrieveAPopMessage(int Number, bool WithAttachments)
{
    const Routine routine("RetrieveAPopMessage");
    const QString number = QString::number(Number);
    Log(routine, QStringLiteral("Start, Message #") + number);
    QStringList to;
    QStringList cc;
    QStringList attachments;
    bool result = false;
    try {
        Log(routine, QStringLiteral("Initialise"));
        ClearCurrentMessage();
        Log(routine, QStringLiteral("Retrieving message #") + number);
        QByteArray raw;
        try {
            raw = POP->Retrieve(Number, m_messageLimit);
        } catch (const EPop3Error &e) {
            if (e.kind() != EPop3Error::ServerRefused)
                throw;
            Log(routine, e.message());
            throw EError(QStringLiteral("Retrieve Error"));
        }
        MimeMessage message;
        // A large message takes a while to decode: the window repaints
        // (and takes a Cancel) between the steps.
        DecodeMimeMessage(raw, message, [] { QCoreApplication::processEvents(); });
        raw = QByteArray();

        to = message.To;
        cc = message.Cc;
        Log(routine, QStringLiteral("Get Recipients"));
        Log(routine, QStringLiteral("To Recipients: ") + LinesText(to));
        Log(routine, QStringLiteral("To Recipients Count: ") + QString::number(to.size()));
        Log(routine, QStringLiteral("Cc Recipients: ") + LinesText(cc));
        Log(routine, QStringLiteral("Cc Recipients Count: ") + QString::number(cc.size()));

        Log(routine, QStringLiteral("Get Body"));
        AddBody(message.Body, message.ContentType, true);
        Header = message.Header;

        Log(routine, QStringLiteral("Get message parts: ") + QString::number(message.Parts.size()));
        for (int i = 0; i < message.Parts.size(); ++i) {
            MimePart &part = message.Parts[i];
            const QString item = QStringLiteral("Item#") + QString::number(i);
            Log(routine, item + QStringLiteral(" Content Type: ") + part.ContentType + QStringLiteral(" (") +
                             part.FileName + QStringLiteral(")"));
            if (part.IsAttachment) {
                Log(routine, item + QStringLiteral(" is an attachment"));
                if (!WithAttachments)
                    continue;
                Log(routine, QStringLiteral("Processing Attachment: ") + AttachmentPartName(part));
                QString path;
                const QString reference = SaveAttachmentPart(part, path);
                Log(routine, QStringLiteral("Content-ID for ") + QFileInfo(path).fileName() + QStringLiteral(": ") +
                                 part.ContentId);
                attachments << reference;
            } else if (part.ContentType.contains(QLatin1String("/delivery-status"), Qt::CaseInsensitive) ||
                       part.ContentType.contains(QLatin1String("/rfc822-headers"), Qt::CaseInsensitive)) {
                Log(routine, item + QStringLiteral(" is ") + part.ContentType);
            } else {
                Log(routine, item + QStringLiteral(" is text"));
                AddBody(part.Text, part.ContentType, false);
            }
        }

        Log(routine, QStringLiteral("Call MessageFound"));
        CharSet = message.CharSet;
        Urgent = message.Urgent;
        bool remove = false;
        MessageFound(QString(), message.Subject, remove, QString(), false, attachments, cc, to, message.FromAddress,
                     message.FromName, message.Date);
        if (remove && m_deferStore && !m_pending.isEmpty() && m_pending.last().Number == 0) {
            // Its temporary copies are needed until its group is stored.
            PendingMessage &pending = m_pending.last();
            pending.Number = Number;
            pending.SenderAddress = message.FromAddress;
            pending.TempFiles = TempFiles;
            TempFiles.clear();
        }
        Log(routine, QStringLiteral("MessageFound done"));
        result = remove;
    } catch (const std::exception &e) {
        const QString text = QString::fromUtf8(e.what());
        Log(routine, QStringLiteral("Error: ") + text);
        for (const QString &entry : std::as_const(attachments))
            ScheduleTempFileDeletion(entry);
        DeleteTempFiles();
        if (LowerCase(text).contains(QLatin1String("gracefully")))
            throw EError(kDisconnectedText);
        // Without a connection the rest of the pass cannot go on.
        const auto *pop = dynamic_cast<const EPop3Error *>(&e);
        if (pop && pop->SessionLost())
            throw;
        result = false;
    }
    DeleteTempFiles();
    Log(routine, QStringLiteral("End, result: ") + BooleanToStr(result));
    return result;
}

void RetrievalRun::AddBody(const QString &Text, const QString &ContentType, bool IsMain)
{
    const Routine routine("AddBody");
    Log(routine, QStringLiteral("Content type: ") + ContentType);
    Log(routine, QStringLiteral("Body: ") + Text);
    if (Text.isEmpty())
        return;
    if (!UpperCase(ContentType).contains(QLatin1String("HTM"))) {
        Body = Text;
    } else {
        if (Text.size() < 5)
            return;
        HTMLFormat = true;
        HTMLBody = Text;
    }
    if (IsMain && Body.contains(QLatin1String("=0D=0A"))) {
        // Quoted-printable text that was never decoded.
        Body.remove(QStringLiteral("=\r\n"));
        Body.replace(QStringLiteral("=0D=0A"), QStringLiteral("\r\n"));
    }
}

