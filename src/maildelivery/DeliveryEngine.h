#pragma once
// The built-in mail server of the program: given a sender, a subject, a body
// and recipient addresses, it delivers one message per recipient straight to
// the recipient's mail exchanger (found by its own DNS MX query), or relays
// it through Host, over several parallel connections. Each connection is one
// delivery slot (DeliverySlot): no thread, a state machine on the event loop.
// Everything is asynchronous; the outcome of every step arrives through the
// events, as status codes that GetErrorText names.

#include "maildelivery/DeliverySmtpClient.h"
#include "maildelivery/MxLookup.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

class QTimer;
class DeliverySlot;

enum DeliveryContentType { ctHTML, ctPlainText, ctMultiPart };
enum DeliveryServerAction { Manual, SendMail, ValidateMail };
enum DeliverySendStyle { Progressive, Selective };
enum DeliveryHostType { htInternal, htExternal };
enum DeliveryAuthType { atAuthNone, atAuthPlain, atAuthLogin, atAuthCramMD5, atAuthAutoDetect };
enum DeliveryPriority { ptHigh, ptNormal, ptLow };
// Why the mail server of a recipient's domain could not be found: the step
// of the look-up that failed, what came of it, and the DNS server asked.
struct DeliveryDnsFailure {
    enum class Step {
        None,           // nothing failed
        MailExchanger,  // the MX look-up of the domain
        Address,        // the address look-up of the exchanger (or of the domain without one)
    };
    Step step = Step::None;
    DeliveryDnsVerdict Verdict = DeliveryDnsVerdict::Answered;
    QString Host;               // Address: the name whose address was asked
    bool DomainItself = false;  // Address: the domain has no MX record; its own address was asked
    int ResponseCode = 0;       // ServerFailure: the DNS server's code
    QString Server;             // the DNS server asked
};

class DeliveryEngineError : public EVandorError {
public:
    using EVandorError::EVandorError;
};

class DeliveryEngine;

// The events of the component; a slot copies them when it is created.
struct DeliveryEngineEvents {
    std::function<void(DeliveryEngine *Sender, int MaiLindex, const QString &Recipient, int Err, int MXIndex,
                       int RCIndex, const QString &SMTPHost)>
        OnEMailProcessed;
    std::function<void(QObject *Sender, bool Aborted)> OnFinished;
    std::function<void(DeliveryEngine *Sender, int MaiLindex, QString &HeaderTo, QString &HeaderCC, QString &Subject,
                       QString &MultiPartHeader, QString &ExtraHeader, QStringList &Body, DeliveryContentType &ContentType,
                       QStringList &Cc, QStringList &BCc)>
        OnPrepareData;
    std::function<void(DeliveryEngine *Sender, int MaiLindex, const QString &Msg)> OnDisplayMsg;
    std::function<void(DeliveryEngine *Sender, int MaiLindex)> OnEMailValid;
    std::function<void(DeliveryEngine *Sender, int MaiLindex)> OnEmailMailFrom;
    std::function<void(DeliveryEngine *Sender, int MaiLindex)> OnEmailConnected;
    std::function<void(DeliveryEngine *Sender, int MaiLindex)> OnEmailSent;
    std::function<void(DeliveryEngine *Sender, int MaiLindex)> OnEmailQuit;
    std::function<void(DeliveryEngine *Sender, int MaiLindex, const QString &ReSendType)> OnSendRetry;
};

class DeliveryEngine : public QObject {
    Q_OBJECT
public:
    explicit DeliveryEngine(QObject *parent = nullptr);
    ~DeliveryEngine() override;

    DeliveryEngineEvents Events;

    // Guarded properties: setting them during a run raises "Component is still busy".
    int Connections() const { return m_connections; }
    void SetConnections(int Value);
    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int Value);
    bool TimeOutEnable() const { return m_timeOutEnable; }
    void SetTimeOutEnable(bool Value);
    QString MultiPartHeader() const { return m_multiPartHeader; }
    void SetMultiPartHeader(const QString &Value);
    QString Subject() const { return m_subject; }
    void SetSubject(const QString &Value);
    const QStringList &Recipients() const { return m_recipients; }
    void SetRecipients(const QStringList &Value);
    // One entry of Recipients, also during a run (the owner hands a slot its
    // next recipient this way).
    void ReplaceRecipient(int Index, const QString &Address);
    const QStringList &Body() const { return m_body; }
    void SetBody(const QStringList &Value);
    QString Dns() const { return m_dns; }
    void SetDns(const QString &Value);
    const QStringList &Attachments() const { return m_attachments; }
    void SetAttachments(const QStringList &Value);
    const QStringList &HtmlGraphicFiles() const { return m_htmlGraphicFiles; }
    void SetHtmlGraphicFiles(const QStringList &Value);
    DeliveryServerAction ServerAction() const { return m_serverAction; }
    void SetServerAction(DeliveryServerAction Value);
    DeliverySendStyle SendStyle() const { return m_sendStyle; }
    void SetSendStyle(DeliverySendStyle Value);
    DeliveryHostType HostType() const { return m_hostType; }
    void SetHostType(DeliveryHostType Value);
    DeliveryAuthType AuthType() const { return m_authType; }
    void SetAuthType(DeliveryAuthType Value);
    DeliveryPriority Priority() const { return m_priority; }
    void SetPriorityType(DeliveryPriority Value);

    // Direct properties.
    QString Signon;
    QString From;
    QString HeaderFrom;
    QString Username;
    QString Password;
    bool RequestReadReceipt = false;
    QString CharSet = QStringLiteral("iso-8859-1");
    QString XMailer = QStringLiteral("Microsoft Outlook Express 6.00.2600.0000");
    QString ExtraHeader;
    DeliveryContentType ContentType = ctPlainText;
    QString Host;
    QString Port = QStringLiteral("smtp");
    bool OnlyConnectOnce = false;
    // The port of the DNS servers and the longest wait for an MX answer.
    QString DnsPort = QStringLiteral("53");
    int DnsTimeoutMs = 5000;
    // The resolver configuration that GetDnsServer reads.
    QString ResolvConf = QStringLiteral("/etc/resolv.conf");
    // Milliseconds of a monotonic clock; the time-out timer reads it.
    std::function<qint64()> TickCount;

    bool Busy() const { return m_busy; }
    bool Aborted() const { return m_aborted; }
    int LiveSlots() const { return m_liveSlots; }
    // A finished slot still closes its connection with QUIT.
    bool ClosingConnections() const;
    const QStringList &DnsServers() const { return m_dnsList; }

    // Starts a run; returns 0. Raises DeliveryEngineError "The email FROM
    // property is empty", "No DNS SERVER Available", and "No recipients" for
    // an empty Recipients list (a run without a slot would never finish).
    int Start();
    // Ends the run: 608 for every live slot, then OnFinished (Aborted).
    void Abort();
    void GetDnsServer(int Which, QString &Server);
    void SetThreadFinished(int Index, bool Flag);
    void AbortThread(int Index);
    void SendMailFrom(int Index);
    void SendRcptTo(int Index);
    void SendToRecipient(int Index, bool AbortFirst);
    void RetryNextMX(int Index);
    // The mail exchangers a slot found for its current recipient (0 before
    // the look-up or without a slot).
    int MXHostCount(int Index) const;
    // The mail server a slot holds an open connection to (its host, and the
    // port unless it is 25); empty while it connects or holds none.
    QString ConnectedServer(int Index) const;
    // Why the mail server of the current recipient at slot Index could not
    // be found (step None when no look-up failed).
    DeliveryDnsFailure DnsFailure(int Index) const;
    // The DNS server the slots ask (the first of the list).
    QString DnsServer() const { return m_dnsList.value(0); }
    // The recipients a slot's server refused while it took the message for
    // the others (see DeliverySmtpClient::RefusedRecipients).
    QStringList RefusedRecipients(int Index) const;
    // The text of the first error of a slot's last SMTP command: the
    // server's reply (printable, cut to a sensible length) when it refused,
    // else the client's own text (see DeliverySmtpClient::ErrorMessage).
    QString ErrorMessage(int Index) const;
    void ResetRetries(int Index);
    int GetThreadSeconds(int Index);
    // One timer tick (normally every second).
    void TimeOutTick();

    static void GetErrorText(int &Code, QString &Text);
    static bool IsMailDeliveryError(int &Code, bool CountTimeOut);
    static bool IsMajorSendingError(int &Code);

private:
    friend class DeliverySlot;
    void guard() const;
    QString nextHost();
    DeliverySlot *slot(int Index) const;
    void slotGone();
    void onFinishTimer();

    int m_connections = 1;
    int m_timeOut = 60;
    bool m_timeOutEnable = true;
    QString m_multiPartHeader;
    QString m_subject;
    QStringList m_recipients;
    QStringList m_body;
    QString m_dns;
    QStringList m_attachments;
    QStringList m_htmlGraphicFiles;
    DeliveryServerAction m_serverAction = SendMail;
    DeliverySendStyle m_sendStyle = Progressive;
    DeliveryHostType m_hostType = htInternal;
    DeliveryAuthType m_authType = atAuthNone;
    DeliveryPriority m_priority = ptNormal;

    bool m_busy = false;
    bool m_aborted = false;
    bool m_allDone = false;
    QList<QPointer<DeliverySlot>> m_slots;
    int m_liveSlots = 0;
    int m_nextRecipient = 0;
    int m_hostCounter = 0;
    QStringList m_dnsList;
    // The mail exchangers of each domain (lower case) asked for in the run.
    QHash<QString, QStringList> m_mxCache;
    // The domains of m_mxCache that the DNS said do not exist (lower case).
    QSet<QString> m_noSuchDomain;
    // The address of each host name (lower case) found in the run.
    QHash<QString, QString> m_addressCache;
    QTimer *m_finishTimer = nullptr;
    QTimer *m_timeOutTimer = nullptr;
};
