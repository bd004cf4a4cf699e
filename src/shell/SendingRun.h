#pragma once
// One sending run over the Outbox, in named steps. The run chooses its
// records when it starts (the Outbox's keys, in its order) and visits each
// once: what it writes to a record (its error, its attempts) may move that
// record in the Outbox's order, and a window showing the Outbox moves the
// cursor as it pleases, so the run never walks the cursor from one record to
// the next. For each record it considers whether to send it now, reads it
// and builds its message, hands it to the sending module, and notes the
// outcome on the record; at the end it tells the user what failed.
//
// AutomationTimers::SendAutomatedMessages drives a run; the pause question,
// the timers and the main window's display stay there.

#include "mail/SendingModule.h"
#include "platform/DateTime.h"
#include "platform/Hourglass.h"
#include "shared/MailRecords.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AutomationHost;
class Table;

// What the user was last told of each Outbox record's failure, for the
// program's session. A record is known by its key and queue date: queued
// anew, it is another message.
class ToldSendErrors {
public:
    // The error last told for the record; empty when none was.
    QString LastTold(qint64 Key, SerialDateTime Queued) const;
    void Note(qint64 Key, SerialDateTime Queued, const QString &Error);

private:
    struct Told {
        SerialDateTime queued = 0;
        QString error;
    };
    QHash<qint64, Told> m_told;
};

// What the send of one Outbox record is made of.
struct OutboxSendInputs {
    qint64 Key = -1;
    SerialDateTime Queued = 0;   // the record's Date; a record queued anew has another
    QStringList To, Cc, Bcc, Attachments;
    OutgoingMessage Message;
    SmtpAddress Sender;
    PreparedSmtpMessage Prepared;   // built ahead for the SMTP road; empty otherwise
};

class SendingRun {
public:
    // A run the user asked for (Send Messages, the pause toggle, the close
    // question) or one of the sending timer's.
    enum class Kind { Asked, Timed };
    // What the run does with a record.
    enum class Turn {
        Gone,         // it left the Outbox since the run started
        HeldBack,     // sent, but it could not leave the Outbox: never sent again
        Waiting,      // it waits for its next try, or (refused for good) for the user's edit
        FailAtOnce,   // the server could not be reached: it fails with that reason, untried
        Send,
    };
    // How the hand-over of a record went.
    enum class Outcome {
        Sent,
        Failed,         // the module's LastError and LastFailure say why
        NotConnected,   // the run's connection could not be opened (ServerDown says why)
        Stopped,        // the user would not go on without the POP log-in
        Aborted,        // the user stopped the send: the record stays as it was
    };

    // Creates the sending module unless it exists (raises when it cannot).
    SendingRun(AutomationHost &Host, Table &Outbox, Kind RunKind, ToldSendErrors &Told);
    ~SendingRun();
    SendingRun(const SendingRun &) = delete;
    SendingRun &operator=(const SendingRun &) = delete;

    // 1. The records of the run: the Outbox's keys as they stand, in its order.
    void ChooseRecords();
    const QList<qint64> &Keys() const { return m_keys; }

    // Visits every chosen record once (steps 2 to 4), until the user stops the run.
    void SendAll();

    // 2. What to do with the record at Key; the cursor stands on it unless
    //    it is Gone. A record that waits is noted for the user.
    Turn Consider(qint64 Key);
    //    The send of the record the cursor stands on, as the record holds it.
    static void ReadInputs(Table &Outbox, OutboxSendInputs &In);
    // 3. Marks the record at In.Key as failed in advance and hands its
    //    message to the sending module (opening the run's connection first).
    Outcome Send(OutboxSendInputs &In);
    // 4. The outcome, noted on the record at Key when it is still there: a
    //    sent one waits for its filing in the History; a failed one carries
    //    its error, one attempt more and its next try, and is told to the
    //    user (ShowWindow: in the "Sending Error" window, when the Options
    //    show errors) unless the timer's runs told this error of it before.
    //    The text names who did not get it, and who has it already.
    void NoteSent(qint64 Key);
    void NoteFailed(qint64 Key, const QString &Error, bool Permanent, bool ShowWindow);
    //    A message sent with a warning (its copy could not be filed in the
    //    Sent folder): told as a failure is, before the record is filed.
    void NoteWarning(qint64 Key, const QString &Warning, bool ShowWindow);

    // After the last record: the sent records that wait are filed, the
    // record of retries is saved, the connection is closed.
    void Finish();
    // 5. Tells the user, counted by message, every failure and warning of
    //    the run that no window showed (each message's outcome is told once
    //    a run, in a window or here); and, for the user's run, which records
    //    wait for an edit and were not tried. RunFailed: an error ended the
    //    run (it is told apart).
    void TellUser(bool RunFailed);

    // The run visited every chosen record.
    bool WentThrough() const { return m_wentThrough; }
    // The user stopped it before the end.
    bool Stopped() const { return m_stopped; }
    // The earliest next try of a record the run left waiting; 0 when none.
    SerialDateTime NextDue() const { return m_nextDue; }
    // The failures to tell that no window showed, one line a message, in
    // the run's order (the ones partly delivered apart).
    const QStringList &Untold() const { return m_notSent.untold; }
    const QStringList &UntoldPartlySent() const { return m_partlySent.untold; }
    // Once the server could not be reached or fell silent: the reason every
    // further record fails with.
    const QString &ServerDown() const { return m_serverDown; }

private:
    // The recipients of the record the cursor stands on, as every text
    // about it names them: To, Cc and Bcc (with the always-copy address),
    // each once; those who have it already left out unless all have.
    QString recipientsOfCurrent();
    // Files the records sent so far and refreshes the Outbox's display.
    void showRunSoFar();
    void noteDue(SerialDateTime Due);
    void readAhead();
    OutboxSendInputs inputsFor(qint64 Key);

    AutomationHost &m_host;
    Table &m_outbox;
    Kind m_kind;
    ToldSendErrors &m_told;
    int m_method = 0;
    bool m_connectionOK = true;
    bool m_connected = false;
    std::unique_ptr<OutboxSendState> m_sendState;

    QList<qint64> m_keys;
    int m_position = -1;
    bool m_tried = false;
    bool m_wentThrough = false;
    bool m_stopped = false;
    int m_untriedFrom = -1;   // stopped: the first of the records the run did not try
    SerialDateTime m_nextDue = 0;
    QString m_serverDown;
    // What the run tells of one kind of outcome: the lines no window
    // showed, and whether a window showed one.
    struct Told {
        QStringList untold;
        bool inWindow = false;
    };
    // Tells one message's outcome: in the "Sending Error" window
    // (ShowWindow, when the Options show errors), else in the run's summary.
    // True when it went into the summary.
    bool tell(Told &Kind, const QString &Line, bool ShowWindow, const QString &WindowText, const QString &Heading);
    // What a window showed this run: the failed messages, by key, and the
    // warnings, by text.
    QSet<qint64> m_shownMessages;
    QSet<QString> m_shownWarnings;
    bool m_toldNotConnected = false;
    Told m_notSent;           // failed, nobody has it
    Told m_partlySent;        // failed, some of its recipients have it
    Told m_sentWithWarning;   // sent, its copy could not be filed
    // A failure of the run that waits for its next attempt: what it was
    // noted with, and its line in the summary (none: a window told it, or
    // nothing did).
    struct Retried {
        qint64 key;
        SerialDateTime queued;
        int attempts;
        QString text;             // the error, without the next attempt
        SerialDateTime due;
        SerialDateTime attempt;   // the next attempt the text names
        Told *summary;
        int line;
        QString head;
    };
    QList<Retried> m_retried;
    QList<SerialDateTime> m_waitingDues;   // of the records left waiting, untried
    // After the last send: a next attempt noted that lies in the past by
    // now is noted anew from now, on the record and in the summary.
    void noteAttemptsAfterTheRun();
    QStringList m_notTried;   // records on hold, for a run that tried none
    Hourglass m_hourglass;

    // The next record, read and built while the server judges the current
    // one (the SMTP road); its own cursor leaves the Outbox's alone.
    std::optional<OutboxSendInputs> m_ahead;
    std::unique_ptr<Table> m_aheadCursor;
};
