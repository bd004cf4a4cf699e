#pragma once
// Sending through the built-in mail server, by direct delivery to each
// recipient's mail exchanger or by relay through the user's own server: the
// run that the send-progress dialog carries out, without the window. It
// builds the message body once, hands the recipients to the component's
// delivery slots, retries a recipient on a socket error or on its next mail
// exchanger as the settings say, ends a slot that stays silent longer than
// the time-out, and waits (without stopping the event loop) until the run is
// over. By direct delivery each recipient gets a copy of its own (only the
// envelope names the one it goes to); by relay a message may carry several
// recipients (a "Message #n" slot).
//
// The run goes in steps: who gets the message (each mailbox once, the ones
// an earlier try served left out), the message built once, where the
// recipients' exchangers are found (the DNS server every look-up of the run
// goes to) or the relay servers, the first connections opened, each
// recipient handed over as a slot gets free and what was served noted, then
// the outcome told.
//
// The sending module above provides the send log, its last error and its
// "Sending Error" window through DeliverySendHost; nothing here raises to
// the caller.

#include "maildelivery/DeliveryEngine.h"
#include "shared/MailRecords.h"

#include <QString>
#include <QStringList>
#include <functional>

struct DeliverySendHost {
    std::function<void(const QString &)> AddToSendLog;
    std::function<void(const QString &)> SetLastError;
    // The "Sending Error" window (major sending errors, with ShowErrors).
    std::function<void(const QString &)> ShowSendError;
    // A plain error box (start failures, with ShowErrors); default: the Prompter.
    std::function<void(const QString &)> ShowError;
    // True when the user asked to stop; default: the main window's cancelled state.
    std::function<bool()> Cancelled;
    // A recipient's mail server accepted the message (the recipient as
    // queued); default: nothing.
    std::function<void(const QString &)> RecipientServed;
    // With EveryRecipient, a message not sent because every recipient
    // that did not get it was refused for good (a 5xx reply): trying again
    // would change nothing. Default: nothing.
    std::function<void()> RefusedForGood;
    // The user stopped the run (Abort Sending, Cancel): whatever was not
    // delivered was not refused. Default: nothing.
    std::function<void()> Aborted;
};

struct DeliverySendOptions {
    bool ShowErrors = false;
    QString DnsHost;          // empty: the machine's DNS servers
    QString HeloName;         // empty: this computer's name
    int Threads = 5;
    int TimeOut = 120;        // seconds a slot may spend on one recipient
    bool ReadReceipt = false;
    bool MXRetry = true;
    bool ConnectRetry = true;
    QString TransferEncoding; // the Options' override: "-" none, empty the default
    QString XMailer;
    QString MessageIdLocalPart;
    // Where the machine's DNS servers are listed, and the ports used.
    QString ResolvConf = QStringLiteral("/etc/resolv.conf");
    QString DnsPort = QStringLiteral("53");
    QString SmtpPort = QStringLiteral("25");

    // One message to its recipients (a reply, not a bulk send): it counts as
    // sent only when every recipient was accepted, and the last error names
    // each recipient that was not.
    bool EveryRecipient = false;
    // Recipients that have the message already (an earlier try accepted it
    // for them): not sent to again, and counted as delivered.
    QStringList Served;
    // The sending run this message is one of: the messages it went past
    // before this one, and all of them (0: a message on its own).
    int RunDone = 0;
    int RunTotal = 0;

    // Relay through the user's own server instead of direct delivery.
    bool Direct = true;
    QString SmtpServers;      // one server or a comma-separated list, used in turn
    bool Authenticate = false;
    QString UserName;
    QString Password;
    bool PersistentConnection = false;
    // Relay: the recipients one message carries (the queue's order), the
    // header they are written in (0 To, 1 Cc, 2 Bcc: only the envelope), and
    // the lists that every message carries besides.
    int RecipientsPerMessage = 1;
    int HeaderMode = 0;
    QStringList CustomTo;
    QStringList CustomCc;
    QStringList CustomBcc;
    // One message to its recipients (a reply), by either road: every copy,
    // whatever its envelope holds, carries the To and Cc lines as the user
    // wrote them (HeaderTo and HeaderCc; a line with nobody is left out),
    // also a copy of direct delivery that goes to one recipient only, and a
    // try that sends it to some of them only. Otherwise a copy names its
    // own recipients (and the custom lists).
    bool WrittenHeaders = false;
    QStringList HeaderTo;
    QStringList HeaderCc;
};

// What the send-progress window shows of a run: one row per delivery slot
// and the run's counters.
struct DeliverySlotView {
    QString Caption;   // the recipient; empty once the slot is done
    QString Status;    // "Connecting...", "Sending Message", "Message Sent", "Send Error: ..."
    int Image = -1;    // 140 connecting or retrying, 141 sending, 142 sent, 79 failed
    int Seconds = 0;   // spent on the current recipient
    QString RecordID;
};

struct DeliveryProgress {
    bool Direct = true;
    int RecipientsPerMessage = 1;
    QString Subject;
    int RecipientCount = 0;   // all recipients of the run
    int MessagesToSend = 0;
    int Processed = 0;        // sent or failed
    int Successes = 0;
    int Failures = 0;
    qint64 ElapsedSeconds = 0;
    int RunDone = 0;    // DeliverySendOptions::RunDone and RunTotal
    int RunTotal = 0;
    QList<DeliverySlotView> Rows;
};

// What the window may do to the run it shows.
class IDeliveryRunControl {
public:
    virtual ~IDeliveryRunControl() = default;
    // Stops the run: the main window's processing-cancelled state becomes
    // Cancelled, every slot is aborted and the run ends without waiting.
    virtual void Abort() = 0;
    // Ends the slot's current recipient as timed out and goes on with the next.
    virtual void TerminateSlot(int Index) = 0;
    // The seconds a slot may spend on one recipient.
    virtual int TimeOut() const = 0;
    virtual void SetTimeOut(int Seconds) = 0;
};

// The "Message Sending Progress" window
// (ProgramServices::emailServerProgressWindow). The run calls Begin when it starts (the window shows and returns
// at once), Update whenever something changed and once a second, and End
// when it is over (the window closes).
class IDeliveryProgressWindow {
public:
    virtual ~IDeliveryProgressWindow() = default;
    virtual void Begin(IDeliveryRunControl &Run, const DeliveryProgress &Progress) = 0;
    virtual void Update(const DeliveryProgress &Progress) = 0;
    virtual void End(bool Sent) = 0;
};

// The ports direct delivery uses: "53" for DNS and "25" for SMTP unless set
// (tests point them at loopback servers).
void SetDirectDeliveryPorts(const QString &DnsPort, const QString &SmtpPort);

// The options of direct delivery from the live settings.
DeliverySendOptions EmailServerSendOptionsFromSettings(bool ShowErrors, const QString &XMailer);
// The options of relay through the user's server from the live settings:
// one connection, the SMTP time-out, the account's servers, port and
// credentials.
DeliverySendOptions MultiThreadSMTPSendOptionsFromSettings(bool ShowErrors, const QString &XMailer);

// Why a recipient's mail server could not be found by direct delivery, in
// words that name the step that failed: the domain does not exist, the DNS
// server did not answer or failed (for the MX record, or for the address of
// the exchanger), or the exchanger (or the domain without one) has no
// address.
QString MailServerNotFoundText(const QString &Domain, const DeliveryDnsFailure &Failure);

// A message's error from the entries, "address (reason)", of the recipients
// it did not reach. Who tells it names the recipients already ("Sending to
// bob@example.test failed with the error: ..."): one entry gives its reason
// alone, several stay as they are, each name beside its reason.
QString NotDeliveredError(const QStringList &Missing);

// The caption of the n-th message slot (from 1): "Message #n".
QString NextMessageCaption(int &Counter);
// A failure's code in words: the engine's text for it, or the socket layer's
// for a socket failure the engine has no text of its own for ("Connection
// reset by peer", never "Error #10054").
QString DeliveryFailureWords(int Code);

// True when at least one recipient got the message (with EveryRecipient:
// when every recipient got it).
bool EmailServerSend(const QStringList &Recipients, const SmtpAddress &Sender, const OutgoingMessage &Msg,
                     const QStringList &Attachments, const DeliverySendOptions &Options,
                     const DeliverySendHost &Host);
