#pragma once
// The sending data module: sends one message by the user's sending method,
// through the user's SMTP server or through the mail software, and keeps the
// send log, the last error and the "Sending Error" window of a run.
//
// Sending never lets an exception escape: a failure gives false and leaves
// its text in LastError; windows show only when the caller asks for them.

#include "mail/ServedRecipients.h"
#include "platform/DateTime.h"
#include "shared/MailRecords.h"
#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class SmtpClient;
class Table;

// A message built for the SMTP road before its turn (SendingModule::
// PrepareSmtpMessage): what SMTPSend would build for the same arguments.
struct PreparedSmtpMessage {
    QByteArray Data;
    QStringList Envelope;
    QStringList RecipientLog;     // the send log's lines naming the recipients
    QString MessageIdLocalPart;   // the one it was built with
    qint64 DateSecond = 0;        // its Date header, seconds since 1970
};

// What SendMail is given: the message with its recipients and sender, the
// sending method and how the message goes.
struct SendMailInputs {
    QStringList To{};
    QStringList Cc{};
    QStringList Bcc{};
    OutgoingMessage Msg{};
    QStringList Attachments{};   // plain paths and "CID//" references
    SmtpAddress Sender{};
    bool ShowErrors = false;
    int SendMethod = 0;
    bool UseEngine = false;
    bool ConnectEach = false;
    int HeaderMode = 0;        // 0 To, 1 Cc, 2 Bcc
    int RecipientsPerMessage = 1;
    bool BuiltFromDB = false;
    QStringList *BulkList = nullptr;
    int RecipientCount = 0;
    int RecipientLimit = -1;
    bool Display = false;
};

// Everything a sending road is given: SendMail's inputs and what the module
// holds for the message.
struct SendRequest : SendMailInputs {
    // The part of the Message-ID before the "@"; empty: a new one.
    QString MessageIdLocalPart{};
    // Direct delivery: the recipients that have the message already, and
    // what is told as each further one's mail server accepts it.
    QStringList Served{};
    std::function<void(const QString &)> OnServed{};
};

// The "Sending Error" window (ProgramServices::sendErrorWindow).
class ISendErrorWindow {
public:
    struct Answer {
        bool Added = false;        // the text went into the window already open
        bool Abort = false;        // the user stopped the run
        bool ShowErrors = false;   // "Always show sending errors" as the user left it
    };
    virtual ~ISendErrorWindow() = default;
    // Shows Text under Heading ("Send Error!" when empty), with "Always
    // show sending errors" as ShowErrors says (the stored setting), and
    // waits for the user; while the window is open already, adds Text to it
    // and returns at once with Added set.
    virtual Answer Show(const QString &Text, bool ShowErrors, const QString &Heading) = 0;
};

// How the last failed send failed, for the sending run's retries.
enum class SendFailure {
    Temporary,      // may go through later (the default of every road)
    Permanent,      // refused for good (5xx) or not sendable as it is: waits until the user edits it
    ServerSilent,   // the server did not answer within the time-out
    Aborted,        // the user stopped the send: not a failure of the message, nothing to retry
};

class SendingModule : public QObject {
    Q_OBJECT
public:
    explicit SendingModule(QObject *parent = nullptr);
    ~SendingModule() override;

    // The text of the last failure.
    QString LastError;
    // How the last failed SendMail failed; set back to Temporary by each.
    SendFailure LastFailure = SendFailure::Temporary;
    // What went wrong with a message that was sent all the same (its copy
    // could not be filed in the Sent folder); cleared by each SendMail.
    QString LastWarning;
    // Cleared by the main window for the length of an automated run.
    bool PauseAllowed = true;
    // The X-Mailer text; taken from the main window at creation.
    QString MailAgent;
    // Certificates to trust instead of the system's store (a PEM file);
    // empty for the system's store.
    QString CaCertificatesFile;
    // The kept SMTP connection of a run.
    SmtpClient *SMTP = nullptr;
    // The part before the "@" of the Message-ID of the message the next
    // SendMail hands over; empty: a new one. SendMail takes it and clears it.
    // Automated sending sets it from the Outbox record, so that a record sent
    // again after a crash carries the Message-ID of its first copy.
    QString MessageIdLocalPart;
    // The recipients of the message the next SendMail hands over that have
    // it already (an earlier try of the same Outbox record delivered it to
    // them): direct delivery does not send it to them again. SendMail takes
    // it and clears it.
    QStringList RecipientsServed;
    // Told the recipient (as given to SendMail) whenever direct delivery's
    // mail exchanger for it accepts the message; the sending run notes it
    // with the record at once.
    std::function<void(const QString &)> RecipientServed;
    // The sending run the next messages belong to: how many of its
    // messages it went past before the next one, and how many it has (0:
    // a message on its own). The sending progress window's title counts
    // the run's progress with them. The run sets them and clears them.
    int RunDone = 0;
    int RunTotal = 0;
    // Work for the wait for the server's verdict on a message sent through
    // the SMTP client (SmtpClient::WhileAwaitingVerdict); must not raise.
    std::function<void()> WhileAwaitingVerdict;
    // A message built ahead by PrepareSmtpMessage for the next SendMail,
    // which takes it and clears it. The SMTP road sends it instead of
    // building the message again when it was built with the same Message-ID
    // and its Date is still the clock's second; the caller hands it over
    // only with the arguments it was built from.
    std::optional<PreparedSmtpMessage> Prepared;
    // Builds the message the SMTP road would send for these arguments, with
    // that Message-ID local part, logging nothing. False when it cannot be
    // built (the send then builds it again and reports why).
    bool PrepareSmtpMessage(const QStringList &To, const QStringList &Cc, const QStringList &Bcc,
                            const OutgoingMessage &Msg, const QStringList &Attachments, const SmtpAddress &Sender,
                            const QString &IdLocalPart, PreparedSmtpMessage &Out);

    // The message the last SMTPSend built, as it went to the server (the
    // mail-account road files a copy of it in the Sent folder).
    QByteArray LastMessage;
    // The server SMTPSend sends through instead of the Options' SMTP
    // account, while set (the mail account's road sets its own).
    std::optional<SmtpServerSettings> OutgoingServer;

    // The roads of the mail account (method 3, SendThroughMailAccount),
    // direct delivery and relay by the built-in mail server (methods 5 and 4
    // with the engine), all set when the module is created. A test may
    // replace one or clear it; without one, the send fails with a text that
    // names the method.
    std::function<bool(SendingModule &, const SendRequest &)> MailAccountSendHandler;
    std::function<bool(SendingModule &, const SendRequest &)> EmailServerSendHandler;
    // Relay through the user's server by the built-in mail server (method 4
    // with AlwaysUseMultiThreadSMTPEngine).
    std::function<bool(SendingModule &, const SendRequest &)> MultiThreadSMTPSendHandler;

    // The call of automated sending: SendMail with the engine setting, header
    // mode 0, one recipient per message and no bulk list.
    bool SendMessage(const QStringList &ToRecipients, const QStringList &CcRecipients,
                     const QStringList &BccRecipients, const OutgoingMessage &Msg, const QStringList &Attachments,
                     const SmtpAddress &Sender, bool ShowErrors, int SendMethod, bool ConnectEach);
    // The dispatcher. True when the message was handed over.
    bool SendMail(const SendMailInputs &Mail);
    // One plain message through the mail software (the problem report).
    bool SendLocalMailProgramText(bool ShowDialog, const QString &Recipient, const QString &Subject, const QString &Body,
                      const QStringList &Attachments, bool ShowErrors);

    // The message goes out from Sender (no From line when it has no
    // address: the mail program then names the user it runs for).
    bool LocalMailProgramSend(bool ShowDialog, const QStringList &To, const QStringList &Cc, const QStringList &Bcc,
                              const OutgoingMessage &Msg, const QStringList &Attachments, const SmtpAddress &Sender,
                              bool ShowErrors);
    bool SMTPSend(const QStringList &To, const QStringList &Cc, const QStringList &Bcc, const OutgoingMessage &Msg,
                  const QStringList &Attachments, const SmtpAddress &Sender, bool ShowErrors, bool ConnectEach);

    // Opens the kept SMTP connection (greeting, TLS, login); raises
    // EVandorError with a text that names the server on failure.
    void SMTPConnect();
    void SMTPDisconnect();
    // POP-before-SMTP when the Options ask for it; false stops the message.
    bool POPBeforeSMTP();

    void SetLastError(const QString &Text);
    // One line of the send log (the debug log under "SEND LOG").
    void AddToSendLog(const QString &Text);
    // The "Sending Error" window, when sending errors are to be shown; true
    // when Text was shown (or added to the window already open). Heading:
    // the window's own, "Send Error!" when empty (SentWithWarningHeading
    // for a message that went).
    bool ShowSendError(const QString &Text, const QString &Heading = QString());
    // A send refused before it starts because its method lacks something
    // (SendMethodLack): the error, the send log and the "Sending Error"
    // window say what. Always false.
    bool RefuseLackingSend(const QString &LackText, bool ShowErrors);
    // Clears the processing-cancelled state before a batch.
    void DelaySendingOfNextMessage();
    // 3 .. 2147483639.
    int GetRandomNumber();

private:
    // False, with LastError set, when an entry of the lists is not one mailbox.
    bool checkRecipients(const QList<const QStringList *> &lists, bool ShowErrors);
    void configureSmtp();
    bool sendRequestThroughHandler(const std::function<bool(SendingModule &, const SendRequest &)> &handler,
                                   const SendRequest &request, const QString &methodName);
    bool popLogin(const PopServerSettings &account, QString &error);
    // The message and its envelope for the SMTP road (the recipients' log
    // lines also when it fails); false, with Error, when it cannot be built.
    bool buildSmtpMessage(const QStringList &To, const QStringList &Cc, const QStringList &Bcc,
                          const OutgoingMessage &Msg, const QStringList &Attachments, const SmtpAddress &Sender,
                          const QString &IdLocalPart, PreparedSmtpMessage &Out, QString &Error);

    QString m_messageIdLocalPart;   // of the message being sent
    QStringList m_recipientsServed; // of the message being sent
    std::optional<PreparedSmtpMessage> m_prepared;   // of the message being sent
};

// The module; nullptr until CreateMailSendModule.
extern SendingModule *theSendingModule;
// Creates theSendingModule once (it lives to the end of the run).
void CreateMailSendModule();
bool MailSendModuleExists();
// Gives the module the roads of the built-in mail server: direct delivery
// (method 5) and relay (method 4 with the engine). The module's constructor
// calls it.
void ConnectEmailServerRoad(SendingModule &Module);
// Frees theSendingModule (the end of the run, and tests).
void FreeMailSendModule();

// What the sending run keeps of the Outbox beside the database, in the file
// "vdr_send.ini": an identifier of the database, drawn once, that makes the
// Message-IDs of its Outbox records its own; and the records that were sent
// but could not leave the Outbox, which no later run sends again. A record is
// known by its key and queue date, so once the user deletes it or edits it
// (which queues it anew) it is no longer held back.
//
// Sent records are filed in the History in groups, one commit for several
// messages, and the sent list "vdr_sent.txt" beside the database bridges the
// time until their commit: a line before each send and a line with its
// outcome, written straight to the file (no disk sync: a killed program
// loses nothing the system has been handed). The next run reads what a run
// that ended before its commit left there: a record the server accepted is
// filed without being sent again; a record whose send had no outcome is
// marked as failed, as a crash during the send leaves it.
// An edited message of the Outbox being queued anew: the record, its queue
// date before, who of its recipients has it already, and whether the user
// wants it sent to them again.
struct OutboxRequeue {
    qint64 Key = -1;
    QString QueueDate;
    QStringList Have;
    bool SendAgain = false;
};

class OutboxSendState {
public:
    // Files the current Outbox record, sent, in the History and removes it
    // from the Outbox (the message workflows' filing, handed in by the caller).
    using FileInHistory = std::function<void(Table &Outbox)>;

    // Reads the files beside the Outbox's database, forgets held-back
    // records that are gone or were queued anew, and finishes what the sent
    // list holds of an earlier run, filing through File. Never raises.
    OutboxSendState(Table &Outbox, FileInHistory File);
    ~OutboxSendState();
    OutboxSendState(const OutboxSendState &) = delete;
    OutboxSendState &operator=(const OutboxSendState &) = delete;

    static const QString FileName;           // "vdr_send.ini"
    static const QString SentListFileName;   // "vdr_sent.txt"
    // Sent records wait for their commit until there are this many of them
    // or the first of them has waited this long (each commit waits for the
    // disk several times; a fast server fills a group well within the time).
    static constexpr int FilingGroupSize = 100;
    static constexpr int FilingGroupMilliseconds = 500;

    // The part before the "@" of the current record's Message-ID: the same
    // for every send of the record, different for every other record and
    // every other database.
    QString MessageIdLocalPart(Table &Outbox);
    // The current record was sent but could not leave the Outbox.
    bool HeldBack(Table &Outbox) const;
    // How many records of the Outbox a run the user asks for would try: all
    // but the ones refused for good (they wait for the user's edit) and the
    // ones sent that could not leave the Outbox. Reads the files beside the
    // database and changes nothing.
    static int SendableCount(Table &Outbox);

    // The current record is about to be sent. False when the sent list
    // cannot be written: the caller then marks the record as failed in the
    // database before the send.
    bool NoteSending(Table &Outbox);
    // The current record's send failed (its error is on the record).
    void NoteFailed(Table &Outbox);
    // The user stopped the current record's send: it has no outcome to
    // finish, and stays as it was.
    void NoteAborted(Table &Outbox);
    // The server accepted the current record: it waits for FileSent. The
    // cursor does not move. False when the sent list cannot be written: the
    // caller then files it at once.
    bool NoteSent(Table &Outbox);
    // Sent records wait for their commit, and enough of them or for long
    // enough that it is due.
    bool FilingDue() const;
    // Files every sent record that waits in the History and removes it from
    // the Outbox, all in one transaction; when that fails, one transaction a
    // record, and a record that cannot leave the Outbox is held back from
    // every later run. A record the user deleted or queued anew meanwhile is
    // left as it is. Then the sent list is emptied. The cursor goes back to
    // the record it stood on when that one is still there.
    void FileSent(Table &Outbox);
    // Files the current record, just sent, in the History and removes it from
    // the Outbox in one transaction, so that it ends in exactly one of them.
    // True when it left the Outbox (the cursor stands on the record after it).
    // Otherwise nothing of the move stays, the record is held back from every
    // later run and the cursor stands on it.
    bool MoveToHistory(Table &Outbox);

    // Retries, kept in the section "Retry" by key and queue date. A record
    // whose send failed waits before its next try, the longer the more of
    // its attempts failed (RetryDelayMinutes); one refused for good waits
    // until the user edits it or queues it anew. Either wait holds only
    // while the sending road is the one it failed on (SendingRoadMark): a
    // change of sending method or of its settings makes the record due.
    // The current record failed now, Attempts times in all: notes when it is
    // due again and gives that time (0: refused for good, until edited).
    SerialDateTime NoteRetry(Table &Outbox, int Attempts, bool Permanent);
    // The current record waits: true, with Due its next try (0: until the
    // user edits it).
    bool Waiting(Table &Outbox, SerialDateTime &Due) const;
    // Minutes a record waits after its Attempts-th failed attempt.
    static int RetryDelayMinutes(int Attempts);

    // Recipients served, kept in the section "Served" by key and queue date
    // (as the retries): a try that reached some recipients of a record and
    // not others leaves the ones served noted, so that the next try sends
    // only to those still owed. Each is written at once, so that it survives
    // the program's end however it ends.
    // The rules are ServedRecipients'.
    // The recipients of the current record that earlier tries served (bare
    // addresses, lower case).
    QStringList Served(Table &Outbox) const;
    // Of Recipients (entries as written), those that have the current record.
    QStringList Have(Table &Outbox, const QStringList &Recipients) const;
    // The record Key, queued at QueueDate, was accepted for Recipient.
    void NoteServed(qint64 Key, SerialDateTime QueueDate, const QString &Recipient);

    // Queuing an edited message of the Outbox anew. Before the current record
    // is written: who of its new Recipients has it already. Then the question
    // that names them and asks whether to send it to them again (false: the
    // user cancelled the queuing); their note is marked to go on with the
    // record's next queue date, unless it is sent to them again. Once the
    // record holds its new queue date: their note goes on with it, or, to
    // send it to them again, is dropped.
    static OutboxRequeue BeforeRequeue(Table &Outbox, const QStringList &Recipients);
    static bool ConfirmRequeue(Table &Outbox, OutboxRequeue &Requeue);
    static void Requeued(Table &Outbox, const OutboxRequeue &Requeue);

private:
    ServedRecipients servedOf(qint64 Key) const;
    // Changes the note of the record a re-queue is about, as its file holds
    // it, given the queue date the record holds.
    static void changeServed(Table &Outbox, const OutboxRequeue &Requeue,
                             const std::function<void(ServedRecipients &, const QString &)> &Change);
    struct SentRecord {
        qint64 key;
        QString queueDate;
    };
    QString databaseId();
    void holdBack(qint64 Key, const QString &QueueDate);
    FileInHistory m_file;
    bool note(char Kind, Table &Outbox);
    void finishSentList(Table &Outbox);
    void emptySentList();
    void saveRetries();

    QString m_fileName;
    QString m_sentListName;
    QString m_databaseId;
    QHash<qint64, QString> m_heldBack;   // key -> queue date
    struct Retry {
        QString queueDate;
        SerialDateTime due = 0;   // 0: until edited
        QString road;             // SendingRoadMark when it was noted
    };
    QHash<qint64, Retry> m_retries;
    bool m_retriesChanged = false;
    // The records with recipients served, as the file holds them when the
    // run starts or the run noted them; their notes are read from the file.
    QSet<qint64> m_servedKeys;
    QFile m_sentList;
    QList<SentRecord> m_waiting;          // sent, not yet filed
    SerialDateTime m_waitingSince = 0;
};

// The sending road the Options choose: the sending method with the settings
// it sends by (its server, port, security and login; direct delivery's DNS
// server and HELO name), as a short digest.
QString SendingRoadMark();

// Duration texts: X with at most three decimals + " sec."; and hours,
// minutes and seconds in words ("2 minutes, 5 seconds"; short: "2 min., 5 sec.").
QString FormatSecondsShort(double X);
QString FormatDuration(int Seconds, bool Short);

