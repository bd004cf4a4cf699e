#pragma once
// The SMTP client of the direct-delivery engine. It stands on the shared
// protocol core (platform/SmtpProtocol): each command starts and returns at
// once, and its end arrives through RequestDone (always from the event loop,
// never from inside the call that started it; in order) with 0 or a status code: the server's failing reply code, a socket
// failure's code (DeliverySocketFailure: HostNotFound, ConnectionRefused,
// TimedOut, or Interrupted when the connection closed before the command
// completed), or 500 for AUTH problems (a malformed CRAM-MD5 challenge ends
// with LastResponse "500 Malformed MD5 Challenge: " and the server's reply).
//
// The message of DATA is composed here: header lines from the Hdr texts, the
// body lines from GetData, attachments from EmailFiles in Base64. Header
// values never carry CR or LF, header lines longer than 998 octets are
// folded and no data line exceeds 998 octets. When an attachment cannot be
// read, DATA is not started: the connection is closed and Data raises, so no
// truncated message can be accepted.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

#include "platform/Errors.h"

class SmtpProtocol;

enum SmtpRequest { smtpConnect, smtpHelo, smtpMailFrom, smtpVrfy, smtpRcptTo, smtpData, smtpQuit, smtpRset,
                    smtpOpen, smtpMail, smtpEhlo, smtpAuth, smtpCustom };
enum SmtpContentType { smtpHtml, smtpPlainText, smtpMultiPart };
enum SmtpAuthType { smtpAuthNone, smtpAuthPlain, smtpAuthLogin, smtpAuthCramMD5, smtpAuthAutoSelect };
enum SmtpPriority { smtpPriorityNone, smtpPriorityHighest, smtpPriorityHigh, smtpPriorityNormal, smtpPriorityLow,
                     smtpPriorityLowest };

class SmtpException : public EVandorError {
public:
    using EVandorError::EVandorError;
};

// A fixed address-shaped text that stands where a slot carries several
// recipients; it is never sent as a recipient.
extern const QString PlaceholderRecipient;

// The name and address parts of an address text ("Name <a@b>", "\"N\" <a@b>",
// "a@b").
void ParseAddress(const QString &Text, QString &Name, QString &Address);
// Base64 lines of a file's bytes: 72 characters (54 bytes) a line; a size
// that is a multiple of 54 ends with an empty line, an empty file is one
// empty line.
QStringList Base64FileLines(const QByteArray &Bytes);

class DeliverySmtpClient : public QObject {
    Q_OBJECT
public:
    explicit DeliverySmtpClient(QObject *parent = nullptr);
    ~DeliverySmtpClient() override;

    // The longest reply line accepted; a longer one is an error and closes
    // the connection.
    static constexpr int MaxReplyLine = 4095;

    QString Host;
    QString LocalAddr = QStringLiteral("0.0.0.0");
    QString Port = QStringLiteral("smtp");
    QString SignOn;
    QString Username;
    QString Password;
    SmtpAuthType AuthType = smtpAuthNone;
    QString FromName;
    QStringList RcptName;
    // The recipients of the last RcptTo that the server refused, each with
    // the server's reply ("dee@example.org (550 no such user)").
    QStringList RefusedRecipients;
    QStringList MailMessage;
    QString HdrFrom, HdrTo, HdrCc, HdrReplyTo, HdrReturnPath, HdrSubject, HdrSender;
    SmtpPriority HdrPriority = smtpPriorityNone;
    QString CharSet = QStringLiteral("iso-8859-1");
    QString MultiPartHeader;
    QString XMailer;
    QString ExtraHeader;
    bool RRR = false;
    bool OwnHeaders = false;
    int Tag = 0;
    // The longest wait for the connection and for each reply, in ms.
    int TimeoutMs = 60000;

    void SetContentType(SmtpContentType Type) { m_contentType = Type; }
    SmtpContentType ContentType() const { return m_contentType; }
    // Raises SmtpException "File not found '<name>'" for a missing file.
    void SetEmailFiles(const QStringList &Files);
    QStringList EmailFiles() const { return m_emailFiles; }

    // The first error of the last command: a refusing server's reply
    // (printable and cut as SMTP errors are shown), or the client's own text.
    QString ErrorMessage() const { return m_errorMessage; }
    QString LastResponse() const { return m_lastResponse; }
    bool Connected() const;
    bool Busy() const { return m_request >= 0; }
    QStringList AuthMechanisms() const { return m_mechanisms; }

    // How Connect finds the address of a Host that is a name: when set, it
    // is asked instead of the system's resolver (direct delivery asks the
    // run's DNS server). It calls Found once, from the event loop, with the
    // address, or with an empty text when there is none: Connect then ends
    // with DeliverySocketFailure::HostNotFound. CancelResolve drops a
    // resolution that Abort cuts short.
    std::function<void(const QString &Host, std::function<void(const QString &Address)> Found)> ResolveHost;
    std::function<void()> CancelResolve;

    // Body line LineNum (from 1) into Line; set More to false when there is
    // no such line. Without it the body is empty.
    std::function<void(int LineNum, QString &Line, bool &More)> OnGetData;

    // Each raises SmtpException when the client is busy ("SMTP component not
    // ready") or, except Connect, not connected ("SMTP component not
    // connected").
    void Connect();
    void Helo();
    void Ehlo();
    void Auth();
    void MailFrom();
    void RcptTo();
    void Data();
    // Ends the mail transaction in progress, so that the connection can carry
    // the next message.
    void Rset();
    void Quit();
    // Closes the connection at once; a running command completes with 10004.
    void Abort();

    // The lines between DATA and the final dot (without dot-stuffing).
    QStringList ComposeMessage();
    // The header lines that ComposeMessage begins with, folded.
    QStringList ComposeHeader(const QString &Boundary);

Q_SIGNALS:
    void RequestDone(SmtpRequest RqType, int ErrorCode);
    // Every line the server sends.
    void Response(const QString &Msg);
    // Trace lines: "> " + command, "< " + reply.
    void Display(const QString &Msg);

private:
    void begin(SmtpRequest request, bool needConnection);
    void complete(int code);
    void onFinished(int request, int outcome);
    void onLine(const QString &direction, const QString &text);
    void startConnection(const QString &address);
    void hostNotFound();
    void nextRecipient();
    int failureCode(int outcome);
    void track(bool started);

    SmtpProtocol *m_core = nullptr;
    int m_request = -1;
    SmtpContentType m_contentType = smtpPlainText;
    QStringList m_emailFiles;
    QString m_errorMessage;
    QString m_lastResponse;
    QStringList m_mechanisms;
    int m_lookupId = -1;
    // Counts the resolutions through ResolveHost, so that a late answer to
    // one that was cut short is dropped.
    quint64 m_resolution = 0;
    bool m_resolving = false;
    int m_rcptPos = 0;
    int m_rcptAccepted = 0;
    int m_rcptLastCode = 0;
    int m_authStep = 0;
    bool m_overlong = false;
    qint64 m_coreStarted = 0;
    qint64 m_coreFinished = 0;
    qint64 m_staleUpTo = 0;
    // Inside the core's end of a request (from the event loop).
    bool m_inCoreEnd = false;
    // Ends posted and not yet delivered.
    int m_postedDone = 0;
};
