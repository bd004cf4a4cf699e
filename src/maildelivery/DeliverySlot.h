#pragma once
// One delivery slot of the mail server component: one parallel connection
// that carries one recipient at a time through the MX lookup, the connection,
// the SMTP dialogue and the reports. No thread: a state machine driven by
// the completions of its own SMTP client and DNS query.
//
// By direct delivery a slot keeps its connection open after a message (or
// after the server refused one with a reply) and carries its next
// recipient's message over it when that recipient has the same exchanger:
// MAIL FROM follows at once, after RSET when the last transaction did not
// end with a delivered message. The reports of a recipient are the same
// either way (-110 when its exchanger is ready for it, -150 when its message
// is done). A kept connection that the server closed, or that fails its
// first command, is replaced by a new one without a report. The connection
// is closed with QUIT once the slot is finished.

#include "maildelivery/DeliveryEngine.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class AddressLookup;
class MxLookup;

class DeliverySlot : public QObject {
    Q_OBJECT
public:
    // The longest body line that the slot hands on; longer lines are split.
    static constexpr int MaxBodyLine = 998;
    static constexpr int TryLimit = 10;

    DeliverySlot(DeliveryEngine *Owner, const DeliveryEngineEvents &Events);
    ~DeliverySlot() override;

    DeliverySmtpClient *Client() const { return m_client; }
    MxLookup *Query() const { return m_dns; }

    DeliveryServerAction ServerAction = SendMail;
    DeliverySendStyle SendStyle = Progressive;
    DeliveryHostType HostType = htInternal;
    DeliveryAuthType AuthType = atAuthNone;
    bool OnlyConnectOnce = false;
    QString Subject;
    bool Finished = false;

    int MailIndex() const { return m_mailIndex; }
    QString Address() const { return m_address; }
    int MXIndex() const { return m_mxIndex; }
    int TryCount() const { return m_tryCount; }
    const QStringList &MXHosts() const { return m_mxHosts; }
    // Why the mail server of the current recipient could not be found.
    const DeliveryDnsFailure &DnsFailure() const { return m_dnsFailure; }
    const QStringList &BodyLines() const { return m_body; }
    int Seconds() const { return m_seconds; }
    qint64 StartTick() const { return m_startTick; }
    void SetStartTick(qint64 Tick) { m_startTick = Tick; }

    void StartNext();
    void RetryRecipient(const QString &Address);
    void NextMX();
    void DoMailFrom();
    void DoRcptTo();
    // Aborts the client's running command and closes its connection; an idle
    // connection kept for the next recipient stays open.
    void AbortSmtp();
    // The slot takes no further recipient: a kept connection is closed with QUIT.
    void Finish();
    // The exchanger of the connection kept open for the next recipient (empty: none).
    QString KeptHost() const { return m_keptHost; }
    // A kept connection is being closed: its QUIT is not answered yet.
    bool Closing() const { return m_closingQuits > 0; }
    void UpdateSeconds(qint64 Now);
    void ResetRetries();
    // Leaves the owner's slot list and frees the slot (after the current
    // handler has returned).
    void Release();

    // The domain of an address text ("Name <a@b>" or "a@b"); false without "@".
    static bool GetDomain(const QString &Address, QString &Domain);
    // Lines longer than MaxBodyLine become lines of their own.
    static void SplitLongLines(QStringList &Lines);

private:
    bool getNextRecipient();
    void prepareData();
    void startDelivery();
    void connectToHost();
    void connectClient();
    void report(int Code);
    void commandFailed(int Code);
    void display(const QString &Text);
    void doHelo();
    void doEhlo();
    void doAuth();
    void doData();
    void doQuit();
    void smtpRequestDone(SmtpRequest RqType, int ErrorCode);
    void dnsRequestDone(int Error);
    void mxHostsKnown(const QStringList &Hosts);
    // The MX look-up failed: the recipient's mail server cannot be found.
    void mxLookupFailed(DeliveryDnsVerdict Verdict, int ResponseCode);
    // The client's way to an exchanger's address: the run's DNS server.
    void resolveHost(const QString &Host, std::function<void(const QString &)> Found);
    void addressKnown(const QString &Address);
    bool reuseKeptConnection();
    void keepConnection(bool NeedsReset);
    void dropKeptConnection();
    void doRset();
    qint64 now() const;

    DeliveryEngine *m_owner;
    DeliveryEngineEvents m_events;
    DeliverySmtpClient *m_client = nullptr;
    MxLookup *m_dns = nullptr;
    AddressLookup *m_addressQuery = nullptr;
    std::function<void(const QString &)> m_addressFound;
    QStringList m_body;
    QStringList m_mxHosts;
    QStringList m_cc;
    QStringList m_bcc;
    int m_mailIndex = -1;
    QString m_address;
    QString m_domain;
    int m_mxIndex = 0;
    int m_tryCount = 0;
    qint64 m_startTick = 0;
    int m_seconds = 0;
    bool m_released = false;
    // The connection kept open after the last recipient, to this exchanger.
    QString m_keptHost;
    bool m_keptNeedsReset = false;
    // The current recipient's first commands run over a kept connection.
    bool m_onKept = false;
    // QUITs of kept connections whose answers are still to come.
    int m_closingQuits = 0;
    // Counts the MX and address look-ups, so that a cached answer for an
    // earlier one is dropped.
    quint64 m_lookup = 0;
    quint64 m_addressLookup = 0;
    // The domain has no MX record: its own address is asked for.
    bool m_noMx = false;
    DeliveryDnsFailure m_dnsFailure;
};
