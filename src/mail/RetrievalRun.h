#pragma once
// One retrieval pass over the configured mail source, without a window: it
// adds every new message to the Inbox with the first active profile whose
// rules match, marks the messages seen again, and removes the Inbox records
// whose originals have gone (only after a pass that read everything it
// meant to). It reports its progress by signals and through the application
// title; the retrieval window only shows it.
//
// Every pass stores in groups, one transaction per group of at most
// SetStoreGroup's messages or milliseconds of reading. A message whose group
// was not committed is still unread at its source and comes in with the next
// pass; a stored one carries its ID (or its POP3 unique id) in the same
// transaction, so no pass stores it twice. The IMAP and Maildir passes look
// the Inbox's records up once per pass, not once per message.
//
// POP3 messages are deleted from the server once they are stored; they carry
// no message ID, so there is no sweep for them. They are marked for deletion on
// the server only after their group is committed; no transaction stays open
// while the pass waits for the server. Deletions take effect only when the
// server confirms the session's end, so the unique ids of messages stored in
// a session that ended otherwise (a crash, a dropped connection) are kept in
// the database, written in the same transaction as the messages, and the
// next pass deletes those messages instead of storing them again. With a
// server that offers PIPELINING, the pass asks for the next few messages
// before it reads one, and sends a committed group's DELEs without waiting
// for each reply; only the deletions the server accepted count as made.
//
// A pass waits for the server in nested event loops, so timers and other
// commands go on meanwhile. Only one pass runs at a time: Start refuses
// while another pass (or this one) is running, and Current() tells the
// program's other commands that one is.

#include "platform/DateTime.h"
#include "shared/MailRecords.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Pop3Client;
struct MimePart;
class RetrievalRun;

// The passes over the local mail program's Maildir and the IMAP account
// (ProgramServices::retrievalSources).
class IRetrievalSources {
public:
    virtual ~IRetrievalSources() = default;
    // True when the pass went through every message it meant to read.
    virtual bool RetrieveLocalMaildir(RetrievalRun &Run) = 0;
    virtual bool ProcessMailAccount(RetrievalRun &Run, const QString &Folder, bool PendingFolder) = 0;
};

// What a pass asks of the main window besides the debug log
// (ProgramServices::retrievalShell).
class RetrievalShellHooks {
public:
    virtual ~RetrievalShellHooks() = default;
    virtual void SetApplicationTitle(const QString &title) = 0;
    virtual void ResetApplicationTitle() = 0;
    virtual void HideProgress() = 0;
    // Explains an error of the connection to the mail account: logs it and
    // shows MailAccountErrorText.
    virtual void ShowMailAccountConnectionError(const QString &ErrorText) = 0;
};

class RetrievalRun : public QObject {
    Q_OBJECT
public:
    explicit RetrievalRun(QObject *parent = nullptr);
    ~RetrievalRun() override;

    // Set by the opener.
    bool RetrieveInbox = false;

    // The current message, filled by the source passes.
    QString Subject;
    SmtpAddress Sender;
    SmtpAddress FirstTo;
    QString DateText;
    QString CharSet;
    bool Urgent = false;
    // The follow-up flag a new Inbox record gets (0 none): the mail
    // program's own flag on the message shows as the program's.
    int Flag = 0;
    bool HTMLFormat = false;
    QString Body;
    QString HTMLBody;
    QString Header;
    // Temporary files deleted when the run finishes (and after each POP3
    // message).
    QStringList TempFiles;

    // ---- one pass ----
    // Runs one pass. False, with nothing done, when a pass is running already
    // (this one or another). Errors of the Found-flag steps raise to the
    // caller.
    bool Start();
    void MessageFound(const QString &ID, const QString &Subject, bool &Delete, const QString &SavedFile, bool IsRead,
                      const QStringList &Attachments, const QStringList &Cc, const QStringList &To,
                      const QString &SenderAddress, const QString &SenderName, SerialDateTime Date);
    bool ProcessEntry(const QString &ID, bool Pending, bool IsRead, bool CopyAttachments,
                      const QStringList &Attachments, const QStringList &Cc, const QStringList &To);

    // ---- grouped storing (the IMAP and Maildir passes) ----
    // From BeginStoreGroups on, ProcessEntry queues what it would write, and
    // the Inbox records whose IDs start with IdPrefix are looked up in memory
    // (read once here). StoreGroupIfDue stores the queue once it is full or
    // old enough, EndStoreGroups stores what is left and ends the grouping;
    // it is true when everything queued since BeginStoreGroups was stored
    // (so that the sweep may run). A message that could not be stored is
    // asked about (as MessageFound does) once the rest of its group is
    // committed. The records the Inbox kept as the program's own copies
    // when the user left the account the settings name now are read here
    // too: a new message whose Message-ID one of them has takes that record
    // back (its entry ID written back, marked found) instead of a new one.
    void BeginStoreGroups(const QString &IdPrefix);
    void StoreGroupIfDue();
    bool EndStoreGroups();
    // Marks the Inbox record Key found (as MarkInboxMessageFound), with the
    // next group when groups are on; a record deleted meanwhile is left.
    void MarkRecordFound(qint64 Key, bool IsRead, bool Pending);
    // While groups are on: the key of the Inbox record of that ID (0 when
    // none is stored yet).
    qint64 GroupedInboxRecord(const QString &ID) const;
    // Whether the Inbox record Key is no longer unread here: opened (which
    // marks its message read in the mailbox too) or pending. With "only
    // unread messages", such a record keeps its place when its message reads
    // as read; one still unread here whose message was read elsewhere goes.
    bool InboxRecordReadHere(qint64 Key) const;
    int ProfileForCurrentMessage(const QStringList &To, const QStringList &Cc);
    void UpdateProgressDisplay(int Position, int Total);
    void SetProgressText(const QString &Text);
    void ScheduleTempFileDeletion(const QString &Entry);

    // ---- the Found-flag sweep ----
    void ClearInboxFoundFlags();
    void RemoveUnfoundInboxMessages();
    bool LocateInboxMessageByID(const QString &ID);
    void MarkInboxMessageFound(bool IsRead, bool Pending);

    // ---- POP3 ----
    void POPRetrieve();
    bool RetrieveAPopMessage(int Number, bool WithAttachments);
    void AddBody(const QString &Text, const QString &ContentType, bool IsMain);

    // ---- the protocol log ----
    void LogEventConnect();
    void LogEventDisconnect();
    void LogEventSend();
    void LogEventSent(const QString &Text, const QString &Data);
    void LogEventStatus(const QString &Text);

    // ---- the end ----
    // Asks the pass to stop after the message under way (the processing-
    // cancelled flag, which the waits poll).
    void Cancel();
    // Gives up waiting: the connection is dropped without QUIT (so the
    // server deletes nothing) and the pass ends as soon as its wait returns.
    void Abandon();
    // Saves the database, deletes the temporary files and restores the
    // application title; runs once, and not at all after Start refused.
    void Finish();

    // Whether a pass is running, and whether it was given up.
    bool Busy() const { return m_busy; }
    bool Abandoned() const { return m_abandoned; }
    // The pass running now, in any run object; nullptr when none.
    static RetrievalRun *Current();
    // The most POP3 messages one transaction stores, and the longest time
    // (in milliseconds) a read message waits for its group to be stored.
    static void SetStoreGroup(int Messages, int Milliseconds);
    static constexpr int DefaultGroupMessages = 100;
    static constexpr int DefaultGroupMs = 500;

    Pop3Client *POP = nullptr;

Q_SIGNALS:
    // The percentage of the messages gone through.
    void ProgressChanged(int Percent);
    // What the pass does now ("Retrieving message 2 of 5").
    void ProgressTextChanged(const QString &Text);
    // The pass has ended (also when it failed or was given up).
    void PassEnded();

private:
    class Pop3Pass;
    class StoredMessageJournal;
    // A POP3 message that was read and waits to be stored with its group.
    struct PendingMessage {
        int Number = 0;
        QString Uid;
        QString EntryId;   // the message's ID in the IMAP account or the Maildir
        QString SenderAddress;
        std::function<void()> Store;
        QStringList TempFiles;
    };
    struct GroupFailure {
        QString Sender;
        QString Reason;
        bool DiskFull = false;
    };
    // Stores the queued messages in one transaction; InTransaction runs
    // inside it for each message stored. Returns the positions in Group of
    // the stored messages; Failures gets why the others were not. The
    // temporary copies of the group are deleted afterwards.
    QList<int> StoreQueuedGroup(QList<PendingMessage> &Group,
                                const std::function<void(const PendingMessage &)> &InTransaction,
                                QList<GroupFailure> &Failures);
    void AskAboutFailures(const QList<GroupFailure> &Failures);
    void StoreGroupNow();
    // Asks whether to go on after a message could not be stored; cancels the
    // pass on No, and always on a full disk.
    void AskToContinue(const QString &SenderAddress, const QString &Reason, bool DiskFull);
    // Queues Step (or runs it when groups are off) on the Inbox record Key;
    // a record deleted meanwhile is left. EntryId: the ID the step stores.
    void QueueRecordStep(qint64 Key, const QString &EntryId, const std::function<void()> &Step);
    // The kept copy of this account that has the current message's
    // Message-ID, taken from those still free; 0 when none.
    qint64 TakeKeptCopy();
    void DeleteTempFiles();
    bool Cancelled() const;
    void ClearCurrentMessage();

    bool m_busy = false;
    bool m_finished = false;
    bool m_refused = false;   // Start found another pass running
    bool m_abandoned = false;
    qint64 m_messageLimit = -1;   // most the message being read may take; -1: no limit
    bool m_deferStore = false;    // ProcessEntry queues the message in m_pending
    QList<PendingMessage> m_pending;
    QElapsedTimer m_groupAge;     // since the first message of the group was queued
    bool m_groupFailed = false;   // something queued since BeginStoreGroups was not stored
    // With BeginStoreGroups: the Inbox's keys by ID (ASCII lower case); 0 for
    // an ID queued in this pass.
    std::optional<QHash<QString, qint64>> m_inboxIds;
    // With BeginStoreGroups: the keys of the account's kept copies by their
    // Message-ID (ASCII lower case); each is taken back once at most.
    QHash<QString, qint64> m_keptCopies;
};

// Which messages a POP3 pass asks for ahead of the one it reads, with a
// server that takes commands ahead: the next few, at most Messages of them
// and, beyond the first, at most Bytes of announced sizes. A message whose
// size was not listed ends the look ahead (its LIST must come first).
class Pop3LookAhead {
public:
    Pop3LookAhead(int Messages, qint64 Bytes);
    // A new session: nothing is under way.
    void Reset();
    // Before message From (of Count) is read: the messages to ask for now.
    // Sizes are the announced sizes by number; Skip tells a message that is
    // not read at all.
    QList<int> Next(int From, int Count, const QMap<int, qint64> &Sizes,
                    const std::function<bool(int Number, qint64 Size)> &Skip);

private:
    int m_messages;
    qint64 m_bytes;
    QList<int> m_ahead;      // asked for in this session, from the one being read on
    int m_lookedAhead = 0;   // the messages considered so far
};

// What the user reads when the mail account could not be reached or failed
// during a pass: "An error was encountered connecting to your mail account: "
// and the error.
QString MailAccountErrorText(const QString &ErrorText);

// What a pass tells, plainly and once, when the user did not trust the
// certificate of Server ("your POP server"): the user's choice ended it, so
// it is no error. Logged and shown as information.
void TellCertificateNotTrusted(const QString &Server);

// One pass without a window (the main window in the tray, or a hidden
// retrieval): runs it and then its closing steps. Never raises: an error that
// ends the run is logged and shown.
void RunHiddenRetrieval(bool RetrieveInbox);

// ---- temporary attachment copies ----

// A unique path for an attachment name received from a server: only the
// file-name part, without characters that are not allowed in file names,
// control characters, leading dots or runs of dots; a name of more than 60
// characters is cut to 60 plus its extension (itself at most 16); an empty
// name becomes "att" + the date as "yymmdd". Folder empty: a new dated
// temporary folder ("~vdr...").
QString MakeTempAttachmentFileName(const QString &Name, const QString &Folder);
// Copies SourceFile to such a path; SourceFile itself when the copy fails,
// empty on an unexpected error.
QString CopyAttachmentToTempFile(const QString &SourceFile, const QString &Name);
// Writes Data to such a path; raises EFileError when it cannot be written.
QString SaveAttachmentToTempFile(const QByteArray &Data, const QString &Name);
// The name an attachment part is saved under: its own file name, or
// "message.eml" for a nameless enclosed message.
QString AttachmentPartName(const MimePart &Part);
// Saves an attachment part to such a path (Path), frees its data and returns
// the attachment's reference (by content id when it has one); raises
// EFileError when it cannot be written.
QString SaveAttachmentPart(MimePart &Part, QString &Path);
QString SaveAttachmentPart(MimePart &Part);
