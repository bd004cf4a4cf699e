#pragma once
// The retrieval window: one pass over the configured mail source that adds
// every new message to the Inbox with the first active profile whose rules
// match, marks the messages seen again, and removes the Inbox records whose
// originals have gone (only after a pass that read everything it meant to).
//
// POP3 messages are deleted from the server once they are stored; they carry
// no message ID, so there is no sweep for them. Deletions take effect only
// when the server confirms the session's end, so the unique ids of messages
// stored in a session that ended otherwise (a crash, a dropped connection)
// are kept beside the database, and the next pass deletes those messages
// instead of storing them again.

#include "platform/DateTime.h"
#include "shared/KMailRoutine.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class Pop3Client;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class TdlgGetMessages;

// The passes over the mail software (Simple MAPI) and Outlook, installed by
// the units that provide them. The default reports that they are not
// available on this system.
class IRetrievalSources {
public:
    virtual ~IRetrievalSources() = default;
    // True when the pass went through every message it meant to read.
    virtual bool RetrieveSMAPI(TdlgGetMessages &Window);
    virtual bool ProcessOLE(TdlgGetMessages &Window, const QString &Folder, bool PendingFolder);
    // The Outlook sender-address reader starts each run afresh.
    virtual void ResetSenderAddressFailures() {}

    static IRetrievalSources &instance();
    // Installs sources (not owned); nullptr restores the default.
    static void setInstance(IRetrievalSources *sources);
};

// What the window asks of the main window besides AppServices. The defaults
// work on the main window when there is one.
struct RetrievalShellHooks {
    std::function<void(const QString &title)> SetApplicationTitle;
    std::function<void()> ResetApplicationTitle;
    std::function<void()> HideProgress;
    static RetrievalShellHooks &instance();
    // Back to the defaults.
    static void Reset();
};

class TdlgGetMessages : public QDialog {
    Q_OBJECT
public:
    explicit TdlgGetMessages(QWidget *parent = nullptr);
    ~TdlgGetMessages() override;

    // Set by the opener.
    bool RetrieveInbox = false;
    bool StartOnShow = false;

    // The current message, filled by the source passes.
    QString Subject;
    TSmtpAddress Sender;
    TSmtpAddress FirstTo;
    QString DateText;
    QString CharSet;
    bool Urgent = false;
    bool HTMLFormat = false;
    QString Body;
    QString HTMLBody;
    QString Header;
    // Temporary files deleted when the window closes (and after each POP3
    // message).
    QStringList TempFiles;

    // ---- one pass ----
    // Runs one pass (the start timer's handler). Errors of the Found-flag
    // steps raise to the caller.
    void Start();
    void MessageFound(const QString &ID, const QString &Subject, bool &Delete, const QString &SavedFile, bool IsRead,
                      const QStringList &Attachments, const QStringList &Cc, const QStringList &To,
                      const QString &SenderAddress, const QString &SenderName, TDateTime Date);
    bool ProcessEntry(const QString &ID, bool Pending, bool IsRead, bool CopyAttachments,
                      const QStringList &Attachments, const QStringList &Cc, const QStringList &To);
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

    // ---- events ----
    void FormCreate();
    void FormShow();
    // Saves the database, deletes the temporary files and restores the
    // application title; runs once.
    void FormClose();
    void FormDestroy();
    bool FormCloseQuery();
    void btnCancelClick();
    void tmrCancelTimer();
    void LogEventConnect();
    void LogEventDisconnect();
    void LogEventSend();
    void LogEventSent(const QString &Text, const QString &Data);
    void LogEventStatus(const QString &Text);

    // Whether a pass is running.
    bool Busy() const { return m_busy; }

    QLabel *Animate1 = nullptr;
    QLabel *lblProgress = nullptr;
    QProgressBar *pbrProgress = nullptr;
    QPushButton *btnCancel = nullptr;
    QTimer *tmrStart = nullptr;
    QTimer *tmrCancel = nullptr;
    Pop3Client *POP = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
    void done(int result) override;

private:
    void StartFromTimer();
    void EndPass();
    void DeleteTempFiles();
    bool Cancelled() const;
    void Log(const QString &Routine, const QString &Text) const;
    void ClearCurrentMessage();

    bool m_busy = false;
    bool m_closed = false;
    bool m_abandoned = false;
    qint64 m_messageLimit = -1;   // most the message being read may take; -1: no limit
};

// Opens the retrieval window for one pass, as the main window does: hidden
// (the pass runs at once and the window never shows) or modal. Never
// raises: an error that ends the run is logged and shown.
void RunMessageRetrieval(bool RetrieveInbox, bool Hidden, QWidget *Owner = nullptr);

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
