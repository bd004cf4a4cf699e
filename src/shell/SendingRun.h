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
    //    user as the run's kind and the Options say (ShowWindow: in the
    //    "Sending Error" window, when the Options show errors).
    void NoteSent(qint64 Key);
    void NoteFailed(qint64 Key, const QString &Error, bool Permanent, bool ShowWindow);
    //    A message sent with a warning (its copy could not be filed in the
    //    Sent folder): told as a failure is, before the record is filed.
    void NoteWarning(qint64 Key, const QString &Warning, bool ShowWindow);

    // After the last record: the sent records that wait are filed, the
    // record of retries is saved, the connection is closed.
    void Finish();
    // 5. When a failure or warning was not shown in a window, tells the
    //    user every failure and warning of the run, counted by message; and,
    //    for the user's run, which records wait for an edit and were not
    //    tried. RunFailed: an error ended the run (it is told apart).
    void TellUser(bool RunFailed);

    // The run visited every chosen record.
    bool WentThrough() const { return m_wentThrough; }
    // The user stopped it before the end.
    bool Stopped() const { return m_stopped; }
    // The earliest next try of a record the run left waiting; 0 when none.
    SerialDateTime NextDue() const { return m_nextDue; }
    // The failures to tell that no window showed, one line a record, in the
    // run's order.
    const QStringList &Untold() const { return m_untold; }
    // Once the server could not be reached or fell silent: the reason every
    // further record fails with.
    const QString &ServerDown() const { return m_serverDown; }

private:
    QString recipientsOfCurrent();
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
    SerialDateTime m_nextDue = 0;
    QString m_serverDown;
    // Each error is shown in a window once a run.
    QSet<QString> m_shownErrors;
    QStringList m_untold;
    QStringList m_failures;   // every failure told, one line a record, shown in a window or not
    QStringList m_warnings;   // every warning told, one line a record
    bool m_warningUntold = false;
    QStringList m_notTried;   // records on hold, for a run that tried none
    Hourglass m_hourglass;

    // The next record, read and built while the server judges the current
    // one (the SMTP road); its own cursor leaves the Outbox's alone.
    std::optional<OutboxSendInputs> m_ahead;
    std::unique_ptr<Table> m_aheadCursor;
};
