#include "mail/SendingModule.h"
#include "data/AttachmentSets.h"
#include "mail/SendingTexts.h"
#include "mail/ServedRecipients.h"
#include "mail/MailAccount.h"
#include "mail/LocalMailProgram.h"
#include "mail/SendMethodLack.h"
#include "maildelivery/DeliveryRun.h"
#include "data/TableHelpers.h"
#include "data/DatabaseTables.h"
#include "data/MessageRecords.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/MimeComposer.h"
#include "platform/Pop3Client.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/SmtpClient.h"
#include "platform/Table.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include "shared/SmtpAccount.h"
#include "settings/LiveSettings.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSslCertificate>
#include "settings/WindowPlaces.h"

SendingModule *theSendingModule = nullptr;

namespace {

const QString kSendLog = QStringLiteral("SEND LOG");
const QString kChangeMethod =
    QStringLiteral("You can change your sending method under ") + WindowPlaces::OptionsSending + QLatin1Char('.');
const QString CRLF2 = QStringLiteral("\r\n\r\n");

// The content transfer encoding of the Options: "-" none, empty the default
// of the body kind, any other text as it is.
QString TransferEncodingSetting(bool html)
{
    const QString setting = Options().OverrideContentTransferEncoding;
    if (setting.isEmpty())
        return html ? QStringLiteral("quoted-printable") : QStringLiteral("7bit");
    if (setting == QLatin1String("-"))
        return QString();
    return setting;
}

// The headers a mail agent naming Outlook adds to every message it sends.
QList<QPair<QString, QString>> MailAgentHeaders(const QString &mailAgent, bool urgent)
{
    QList<QPair<QString, QString>> headers;
    if (UpperCase(mailAgent).contains(QLatin1String("OUTLOOK"))) {
        headers << qMakePair(QStringLiteral("X-MSMail-Priority"),
                             urgent ? QStringLiteral("High") : QStringLiteral("Normal"));
        if (!urgent)
            headers << qMakePair(QStringLiteral("X-Priority"), QStringLiteral("3"));
        headers << qMakePair(QStringLiteral("X-MimeOLE"), QStringLiteral("Produced By Microsoft MimeOLE V6.00.2800.1409"));
    }
    return headers;
}

QString FirstServer(const QString &list) { return Trim(list.section(QLatin1Char(','), 0, 0)); }

// The SMTP road's key: the address as that road reads it (ExtractAddressPart).
QString BareAddressKey(const QString &entry) { return LowerCase(Trim(ExtractAddressPart(entry))); }

// A delivery's send log, last error and error messages go to the module.
DeliverySendHost HostReportingTo(SendingModule &m)
{
    SendingModule *module = &m;
    DeliverySendHost host;
    host.AddToSendLog = [module](const QString &text) { module->AddToSendLog(text); };
    host.SetLastError = [module](const QString &text) { module->SetLastError(text); };
    host.ShowSendError = [module](const QString &text) { module->ShowSendError(text); };
    host.RefusedForGood = [module] { module->LastFailure = SendFailure::Permanent; };
    host.Aborted = [module] { module->LastFailure = SendFailure::Aborted; };
    return host;
}

} // namespace

// ---------------------------------------------------------------------------
// The module

SendingModule::SendingModule(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("dmMailSend"));
    SMTP = new SmtpClient(this);
    // Cancel on the progress display ends a wait for the server at once.
    SMTP->CancelRequested = [] { return Services().appServices->ProcessingCancelled() == AppServices::Cancelled; };
    SMTP->setObjectName(QStringLiteral("SMTP"));
    MailAgent = Services().appServices->XMailerText();
    ConnectEmailServerRoad(*this);
    MailAccountSendHandler = SendThroughMailAccount;
}

SendingModule::~SendingModule()
{
    if (SMTP)
        SMTP->Disconnect();
}

void ConnectEmailServerRoad(SendingModule &Module)
{
    Module.EmailServerSendHandler = [](SendingModule &m, const SendRequest &r) {
        DeliverySendOptions options = EmailServerSendOptionsFromSettings(r.ShowErrors, m.MailAgent);
        options.MessageIdLocalPart = r.MessageIdLocalPart;
        // One message to its recipients: sent (and filed) only when every
        // recipient's exchanger accepted it. A recipient that an earlier try
        // served does not get it again.
        options.EveryRecipient = true;
        options.Served = r.Served;
        options.RunDone = m.RunDone;
        options.RunTotal = m.RunTotal;
        // Each recipient's copy shows the To and Cc lines as written; only
        // the envelope names the one it goes to.
        options.WrittenHeaders = true;
        options.HeaderTo = r.To;
        options.HeaderCc = r.Cc;
        DeliverySendHost host = HostReportingTo(m);
        host.RecipientServed = r.OnServed;
        return EmailServerSend(r.To + r.Cc + r.Bcc, r.Sender, r.Msg, r.Attachments, options, host);
    };
    Module.MultiThreadSMTPSendHandler = [](SendingModule &m, const SendRequest &r) {
        DeliverySendOptions options = MultiThreadSMTPSendOptionsFromSettings(r.ShowErrors, m.MailAgent);
        options.MessageIdLocalPart = r.MessageIdLocalPart;
        QStringList queue;
        if (r.BulkList || r.BuiltFromDB) {
            // A bulk send: the list's recipients, so many to a message, and
            // the To, Cc and Bcc lists added to every message.
            if (r.BulkList)
                queue = *r.BulkList;
            options.RecipientsPerMessage = r.RecipientsPerMessage;
            options.HeaderMode = r.HeaderMode;
            options.CustomTo = r.To;
            options.CustomCc = r.Cc;
            options.CustomBcc = r.Bcc;
        } else {
            // One message to all its recipients, each mailbox once in the
            // envelope, the headers showing To and Cc as written. It counts
            // as sent only when every recipient was accepted. A server may
            // take it for some and refuse the others: those it took are
            // served, and a later try sends it to the others only.
            QSet<QString> seen;
            for (const QStringList *list : {&r.To, &r.Cc, &r.Bcc})
                for (const QString &entry : *list) {
                    const QString key = RecipientKey(entry);
                    if (key.isEmpty() || seen.contains(key))
                        continue;
                    seen.insert(key);
                    queue << entry;
                }
            options.HeaderMode = 2;
            options.WrittenHeaders = true;
            options.HeaderTo = r.To;
            options.HeaderCc = r.Cc;
            options.RecipientsPerMessage = qMax(1, int(queue.size()));
            options.EveryRecipient = true;
            options.Served = r.Served;
            options.RunDone = m.RunDone;
            options.RunTotal = m.RunTotal;
        }
        DeliverySendHost host = HostReportingTo(m);
        if (options.EveryRecipient)
            host.RecipientServed = r.OnServed;
        return EmailServerSend(queue, r.Sender, r.Msg, r.Attachments, options, host);
    };
}

void CreateMailSendModule()
{
    if (!theSendingModule)
        theSendingModule = new SendingModule;
}

bool MailSendModuleExists() { return theSendingModule != nullptr; }

void FreeMailSendModule()
{
    delete theSendingModule;
    theSendingModule = nullptr;
}

void SendingModule::SetLastError(const QString &Text) { LastError = Text; }

void SendingModule::AddToSendLog(const QString &Text) { Log(Routine(kSendLog), Text); }

void SendingModule::DelaySendingOfNextMessage()
{
    Services().appServices->SetProcessingCancelled(AppServices::Running);
    Log(Routine("DelaySendingOfNextMessage"), QStringLiteral("SET SkipAllStaggering to FALSE"));
}

int SendingModule::GetRandomNumber() { return int(QRandomGenerator::global()->bounded(2147483637)) + 3; }

bool SendingModule::ShowSendError(const QString &Text, const QString &Heading)
{
    const bool shown = Options().AlwaysShowSendingErrors;
    if (!shown)
        return false;
    const ISendErrorWindow::Answer answer = Services().sendErrorWindow->Show(Text, shown, Heading);
    if (answer.Added)
        return true;
    if (answer.Abort)
        Services().appServices->SetProcessingCancelled(AppServices::Cancelled);
    // Only what the user changed in the box is stored.
    if (answer.ShowErrors != shown)
        Options().AlwaysShowSendingErrors = answer.ShowErrors;
    return true;
}

bool SendingModule::RefuseLackingSend(const QString &LackText, bool ShowErrors)
{
    SetLastError(LackText);
    AddToSendLog(QStringLiteral("SEND FAILURE: ") + LackText);
    if (ShowErrors)
        ShowSendError(LackText);
    return false;
}

// ---------------------------------------------------------------------------
// The dispatcher

bool SendingModule::SendMessage(const QStringList &ToRecipients, const QStringList &CcRecipients,
                              const QStringList &BccRecipients, const OutgoingMessage &Msg, const QStringList &Attachments,
                              const SmtpAddress &Sender, bool ShowErrors, int SendMethod, bool ConnectEach)
{
    return SendMail({.To = ToRecipients,
                     .Cc = CcRecipients,
                     .Bcc = BccRecipients,
                     .Msg = Msg,
                     .Attachments = Attachments,
                     .Sender = Sender,
                     .ShowErrors = ShowErrors,
                     .SendMethod = SendMethod,
                     .UseEngine = Options().AlwaysUseMultiThreadSMTPEngine,
                     .ConnectEach = ConnectEach,
                     .HeaderMode = 0,
                     .RecipientsPerMessage = 1,
                     .BuiltFromDB = false,
                     .BulkList = nullptr,
                     .RecipientCount = 0,
                     .RecipientLimit = -1,
                     .Display = false});
}

bool SendingModule::SendMail(const SendMailInputs &Mail)
{
    const Routine routine("dmMailSend.SendMail");
    m_messageIdLocalPart = MessageIdLocalPart;
    MessageIdLocalPart.clear();
    m_recipientsServed = std::exchange(RecipientsServed, {});
    m_prepared = std::exchange(Prepared, std::nullopt);
    const auto dropPrepared = qScopeGuard([this] { m_prepared.reset(); });
    LastFailure = SendFailure::Temporary;
    LastWarning.clear();
    SMTP->OnProtocolLine = nullptr;
    if (Options().DebugLogging) {
        SMTP->OnProtocolLine = [](const QString &direction, const QString &text) {
            if (direction == QLatin1String("Sent"))
                Log(Routine("LogEventSent"), QStringLiteral("Text:") + text);
            else if (direction == QLatin1String("Received"))
                Log(Routine("LogEventReceived"), QStringLiteral("Text:") + text);
            else
                Log(Routine("LogEventStatus"), text);
        };
    }

    if (NoSmtpAddress(Mail.Sender) && (Mail.SendMethod == smSMTP || Mail.SendMethod == smDirect)) {
        Log(routine, QStringLiteral("NO SENDER"));
        // Automated sending asks for no windows; the record keeps the text.
        if (Mail.ShowErrors)
            Services().prompter->Message(QStringLiteral("You have not specified your sender (reply) address.  You "
                                                        "can do this under ") +
                                             WindowPlaces::OptionsProfiles + QLatin1Char('.'),
                                         MsgKind::Error, mbOK);
        SetLastError(QStringLiteral("No Sender Address"));
        return false;
    }
    if ((Mail.SendMethod == smSMTP || Mail.SendMethod == smDirect) && !IsMailboxAddress(Trim(Mail.Sender.Address))) {
        const QString text = QStringLiteral("The sender address \"") + SanitizeHeaderText(Trim(Mail.Sender.Address)) +
                             QStringLiteral("\" is not one valid e-mail address");
        Log(routine, QStringLiteral("INVALID SENDER"));
        SetLastError(text);
        AddToSendLog(QStringLiteral("SEND FAILURE: ") + text);
        if (Mail.ShowErrors)
            ShowSendError(text);
        return false;
    }

    Log(routine, QStringLiteral("Start, Send Method=") + SendMethodToName(Mail.SendMethod, QStringLiteral("Unknown")));
    Log(routine, QStringLiteral("BCCRecipients=") + QString::number(Mail.Bcc.size()));
    Log(routine, QStringLiteral("SendCancelled=") + QString::number(Services().appServices->ProcessingCancelled()));
    if (Mail.To.size() == 1 && Mail.Cc.isEmpty() && Mail.Bcc.isEmpty()) {
        AddToSendLog(QStringLiteral("Recipient: ") + Mail.To.first());
    } else {
        AddToSendLog(QStringLiteral("To Recipient Count: ") + QString::number(Mail.To.size()));
        AddToSendLog(QStringLiteral("CC Recipient Count: ") + QString::number(Mail.Cc.size()));
        AddToSendLog(QStringLiteral("BCC Recipient Count: ") + QString::number(Mail.Bcc.size()));
        AddToSendLog(QStringLiteral("Recipients per Message: ") + QString::number(Mail.RecipientsPerMessage));
    }
    Log(Routine("SendMessage"),
        QStringLiteral("Sending Method: ") + SendMethodToName(Mail.SendMethod, QStringLiteral("Unknown")));
    // Each entry is one mailbox: the header and the envelope must agree on
    // who receives the message.
    if (!checkRecipients({&Mail.To, &Mail.Cc, &Mail.Bcc, Mail.BulkList}, Mail.ShowErrors)) {
        Log(routine, QStringLiteral("End, Result=") + BooleanToStr(false));
        return false;
    }

    Services().appServices->SetProcessingCancelled(AppServices::Running);
    CreateMailSendModule();

    SendRequest request{Mail};
    request.MessageIdLocalPart = m_messageIdLocalPart;
    request.Served = m_recipientsServed;
    request.OnServed = RecipientServed;

    bool result = false;
    try {
        switch (Mail.SendMethod) {
        case smMailAccount:
            result = sendRequestThroughHandler(MailAccountSendHandler, request, QStringLiteral("your mail account"));
            break;
        case smSMTP:
            if (const SendingLack lack = SendMethodLack(smSMTP); lack != SendingLack::None) {
                result = RefuseLackingSend(SendingLackText(lack), Mail.ShowErrors);
            } else if (Mail.UseEngine && Options().SmtpServer.UseSSL) {
                // The built-in mail server speaks no TLS: an account that
                // asks for a secure connection is served by the SMTP client,
                // so that no password or message crosses the network in clear.
                AddToSendLog(QStringLiteral("The SMTP account asks for a secure connection: sending with the "
                                            "SMTP client"));
                if (Mail.ConnectEach && !POPBeforeSMTP())
                    return false;
                const bool wasOpen = SMTP->Connected();
                result = SMTPSend(Mail.To, Mail.Cc, Mail.Bcc, Mail.Msg, Mail.Attachments, Mail.Sender, Mail.ShowErrors,
                                  false);
                if (!wasOpen)
                    SMTPDisconnect();
            } else if (Mail.UseEngine) {
                // Relay through the user's server by the built-in mail server.
                AddToSendLog(QStringLiteral("BuiltBulkRecipients: ") +
                             BooleanToStr(Mail.BulkList == nullptr && !Mail.BuiltFromDB));
                if (Mail.ConnectEach && !POPBeforeSMTP())
                    return false;
                result = sendRequestThroughHandler(MultiThreadSMTPSendHandler, request,
                                                   QStringLiteral("Multi-threaded SMTP"));
            } else {
                result = SMTPSend(Mail.To, Mail.Cc, Mail.Bcc, Mail.Msg, Mail.Attachments, Mail.Sender, Mail.ShowErrors,
                                  Mail.ConnectEach);
            }
            break;
        case smDirect:
            result = sendRequestThroughHandler(EmailServerSendHandler, request, QStringLiteral("SMTP Server"));
            break;
        default:
            result = LocalMailProgramSend(Mail.Display, Mail.To, Mail.Cc, Mail.Bcc, Mail.Msg, Mail.Attachments,
                                          Mail.Sender, Mail.ShowErrors);
            break;
        }
    } catch (const std::exception &e) {
        Log(routine, QStringLiteral("Error: ") + ErrorText(e));
        if (LastError.isEmpty())
            SetLastError(ErrorText(e));
        result = false;
    } catch (...) {
        Log(routine, QStringLiteral("Error: unknown"));
        if (LastError.isEmpty())
            SetLastError(QStringLiteral("Unknown error encountered"));
        result = false;
    }
    Log(routine, QStringLiteral("End, Result=") + BooleanToStr(result));
    return result;
}

bool SendingModule::checkRecipients(const QList<const QStringList *> &lists, bool ShowErrors)
{
    for (const QStringList *list : lists) {
        if (!list)
            continue;
        for (const QString &item : *list) {
            const QString address = Trim(ExtractAddressPart(item));
            if (address.isEmpty() || IsMailboxAddress(address))
                continue;
            const QString text = QStringLiteral("The recipient \"") + SanitizeHeaderText(Trim(item)) +
                                 QStringLiteral("\" is not one valid e-mail address; nothing was sent");
            SetLastError(text);
            LastFailure = SendFailure::Permanent;
            AddToSendLog(QStringLiteral("SEND FAILURE: ") + text);
            if (ShowErrors)
                ShowSendError(text);
            return false;
        }
    }
    return true;
}

bool SendingModule::sendRequestThroughHandler(const std::function<bool(SendingModule &, const SendRequest &)> &handler,
                                            const SendRequest &request, const QString &methodName)
{
    if (handler)
        return handler(*this, request);
    const QString text = QStringLiteral("Sending through ") + methodName +
                         QStringLiteral(" is not available on this computer.  ") + kChangeMethod;
    SetLastError(text);
    AddToSendLog(QStringLiteral("SEND FAILURE: ") + text);
    if (request.ShowErrors)
        ShowSendError(text);
    return false;
}

bool SendingModule::SendLocalMailProgramText(bool ShowDialog, const QString &Recipient, const QString &Subject,
                               const QString &Body, const QStringList &Attachments, bool ShowErrors)
{
    CreateMailSendModule();
    return LocalMailProgramSend(ShowDialog, QStringList{Recipient}, QStringList(), QStringList(),
                                MakePlainOutgoingMessage(Subject, Body, false), Attachments, SmtpAddress(), ShowErrors);
}

// ---------------------------------------------------------------------------
// The mail software

bool SendingModule::LocalMailProgramSend(bool ShowDialog, const QStringList &To, const QStringList &Cc,
                                         const QStringList &Bcc, const OutgoingMessage &Msg,
                                         const QStringList &Attachments, const SmtpAddress &Sender, bool ShowErrors)
{
    const Routine routine("MAPISend");
    LocalMailProgram mailProgram(this);
    try {
        AddToSendLog(QString());
        AddToSendLog(QStringLiteral("Sending message with the local mail program"));
        mailProgram.Reset();
        mailProgram.Subject = Msg.Subject;
        mailProgram.Body = OutgoingMessagePlainText(Msg);
        // The reply's sender, character set and urgency, as on the SMTP road.
        mailProgram.FromName = Sender.Name;
        mailProgram.FromAdress = Trim(Sender.Address);
        mailProgram.ReplyTo = MimeMailbox{Msg.ReplyTo.Name, Msg.ReplyTo.Address};
        mailProgram.CharSet = Msg.CharSet;
        mailProgram.Urgent = Msg.Urgent;
        // The recipients keep their names: the headers are the SMTP road's.
        const auto addRecipients = [this](const QStringList &list, QStringList &entries, const QString &logText) {
            for (const QString &item : list) {
                AddToSendLog(logText + ExtractAddressPart(item));
                entries << item;
            }
        };
        addRecipients(To, mailProgram.Recipients, QStringLiteral("Adding Recipient: "));
        addRecipients(Cc, mailProgram.CopyTo, QStringLiteral("Adding CC Recipient: "));
        addRecipients(Bcc, mailProgram.BlindCopyTo, QStringLiteral("Adding BCC Recipient: "));
        mailProgram.Mailer = MailAgent;
        mailProgram.ExtraHeaders = MailAgentHeaders(MailAgent, Msg.Urgent);
        if (Options().ReadReceipt)
            mailProgram.ReadReceiptTo = MimeMailbox{Sender.Name, Sender.Address};
        mailProgram.TransferEncoding = Options().OverrideContentTransferEncoding;
        mailProgram.ShowDialog = ShowDialog;
        // The same Message-ID as any earlier send of the same Outbox record.
        mailProgram.MessageIdLocalPart = m_messageIdLocalPart;
        mailProgram.InReplyTo = Msg.Threading.InReplyTo;
        mailProgram.References = Msg.Threading.References;
        // Entries of embedded images carry their file behind a reference.
        QStringList files;
        for (const QString &entry : Attachments)
            files << CidReferenceFileName(entry);
        mailProgram.AttachedFiles = files;

        const LocalMailProgramResult code = mailProgram.SendMail();
        if (code != LocalMailProgramResult::Sent) {
            const QString text = mailProgram.LastErrorText().isEmpty()
                                     ? QStringLiteral("The e-mail software reported the error ") +
                                           QString::number(static_cast<int>(code))
                                     : mailProgram.LastErrorText();
            Log(routine, QStringLiteral("Send Error:") + text);
            SetLastError(text);
            if (code == LocalMailProgramResult::Refused)
                LastFailure = SendFailure::Permanent;
            else if (code == LocalMailProgramResult::UserAborted)
                LastFailure = SendFailure::Aborted;
            AddToSendLog(QStringLiteral("SEND FAILURE: ") + text);
            if (ShowErrors)
                ShowSendError(QStringLiteral("Sending of message with sendmail failed with the error: ") + CRLF2 + text);
            return false;
        }
        AddToSendLog(QStringLiteral("SEND OK"));
        return true;
    } catch (const std::exception &e) {
        const QString text = ErrorText(e);
        SetLastError(text);
        Log(routine, QStringLiteral("Local mail program error: ") + text);
        if (ShowErrors)
            Services().prompter->Message(QStringLiteral("Error encountered sending via your default e-mail software: ") +
                                             CRLF2 + text + CRLF2 + kChangeMethod,
                                         MsgKind::Error, mbOK);
        return false;
    }
}

// ---------------------------------------------------------------------------
// SMTP through the user's server

void SendingModule::configureSmtp()
{
    SmtpClient::Account a = SmtpClientAccount(OutgoingServer ? *OutgoingServer : Options().SmtpServer,
                                              Options().SMTPTimeOut, Options().SMTPServerHELOName);
    a.CaCertificatesFile = CaCertificatesFile;
    SMTP->SetAccount(a);
}

void SendingModule::SMTPConnect()
{
    const Routine routine("SMTPConnect");
    configureSmtp();
    AddToSendLog(QStringLiteral("MailAgent: ") + MailAgent);
    const SmtpClient::Account &a = SMTP->GetAccount();
    if (a.Tls != SmtpClient::Security::None)
        AddToSendLog(QStringLiteral("Enabling SSL"));
    AddToSendLog(QStringLiteral("Connecting to SMTP Server: ") + a.Host);
    if (!SMTP->Connect()) {
        const QString text = SMTP->LastError();
        if (SMTP->LastFailure() == SmtpClient::Failure::Silent)
            LastFailure = SendFailure::ServerSilent;
        else if (SMTP->LastFailure() == SmtpClient::Failure::Cancelled)
            LastFailure = SendFailure::Aborted;
        Log(routine, QStringLiteral("SMTP Connection Error: ") + text);
        throw EVandorError(text);
    }
}

void SendingModule::SMTPDisconnect()
{
    try {
        AddToSendLog(QStringLiteral("Disconnecting from SMTP Server"));
        SMTP->Disconnect();
    } catch (const std::exception &e) {
        Log(Routine("SMTPDisconnect"), QStringLiteral("SMTP Disconnect Error: ") + ErrorText(e));
    }
}

bool SendingModule::PrepareSmtpMessage(const QStringList &To, const QStringList &Cc, const QStringList &Bcc,
                                       const OutgoingMessage &Msg, const QStringList &Attachments,
                                       const SmtpAddress &Sender, const QString &IdLocalPart, PreparedSmtpMessage &Out)
{
    try {
        QString error;
        return buildSmtpMessage(To, Cc, Bcc, Msg, Attachments, Sender, IdLocalPart, Out, error);
    } catch (const std::exception &) {
        return false;
    }
}

bool SendingModule::buildSmtpMessage(const QStringList &To, const QStringList &Cc, const QStringList &Bcc,
                                     const OutgoingMessage &Msg, const QStringList &Attachments,
                                     const SmtpAddress &Sender, const QString &IdLocalPart, PreparedSmtpMessage &Out,
                                     QString &Error)
{
    Out = PreparedSmtpMessage();
    MimeMessageSpec spec;
    spec.TransferEncoding = Options().OverrideContentTransferEncoding;
    spec.Html = Msg.HTMLFormat;
    spec.Body = Msg.Body;
    spec.PlainTextBody = Msg.PlainTextBody;
    spec.Charset = Msg.CharSet;
    spec.AlwaysMultipartHtml = Options().AlwaysSendMultipartHTML;
    spec.From = MimeMailbox{Sender.Name, Sender.Address};
    spec.ReplyTo = MimeMailbox{Msg.ReplyTo.Name, Msg.ReplyTo.Address};

    QSet<QString> seen;
    auto addRecipients = [&](const QStringList &list, QList<MimeMailbox> &boxes, const QString &logText) {
        for (const QString &item : list) {
            const QString address = Trim(ExtractAddressPart(item));
            if (address.isEmpty())
                continue;
            Out.RecipientLog << logText + address;
            boxes << MimeMailbox{ExtractDisplayNamePart(item), address};
            const QString key = BareAddressKey(item);
            if (!seen.contains(key)) {
                seen.insert(key);
                Out.Envelope << address;
            }
        }
    };
    addRecipients(To, spec.To, QStringLiteral("Adding Recipient: "));
    addRecipients(Cc, spec.Cc, QStringLiteral("Adding CC Recipient: "));
    addRecipients(Bcc, spec.Bcc, QStringLiteral("Adding BCC Recipient: "));

    spec.ExtraHeaders = MailAgentHeaders(MailAgent, Msg.Urgent);
    spec.Mailer = MailAgent;
    spec.Subject = Msg.Subject;
    spec.InReplyTo = Msg.Threading.InReplyTo;
    spec.References = Msg.Threading.References;
    spec.Urgent = Msg.Urgent;
    if (Options().ReadReceipt)
        spec.ReadReceiptTo = MimeMailbox{Sender.Name, Sender.Address};
    spec.MessageIdLocalPart = IdLocalPart;
    Out.MessageIdLocalPart = IdLocalPart;
    // The Date header is the clock's time of the building.
    spec.Date = Now();
    Out.DateSecond = DateTimeToQDateTime(spec.Date).toSecsSinceEpoch();

    for (const QString &entry : Attachments) {
        QString file;
        bool embedded = false;
        QString contentId;
        ParseAttachmentReference(entry, file, embedded, contentId);
        if (file.isEmpty())
            continue;
        spec.Attachments << MimeAttachment{file, embedded, contentId, AttachmentSentName(file)};
    }
    return ComposeMimeMessage(spec, Out.Data, Error);
}

bool SendingModule::SMTPSend(const QStringList &To, const QStringList &Cc, const QStringList &Bcc, const OutgoingMessage &Msg,
                           const QStringList &Attachments, const SmtpAddress &Sender, bool ShowErrors,
                           bool ConnectEach)
{
    const Routine routine("SMTPSend");
    // Building the message (unless it was built ahead, for this second).
    PreparedSmtpMessage built;
    try {
        const QString encoding = TransferEncodingSetting(Msg.HTMLFormat);
        Log(routine, QStringLiteral("ContentTransferEncoding: ") + encoding);
        AddToSendLog(QString());
        AddToSendLog(QStringLiteral("Sending Message with SMTP"));
        LastMessage.clear();
        QString error;
        bool ok = true;
        if (m_prepared && m_prepared->MessageIdLocalPart == m_messageIdLocalPart &&
            m_prepared->DateSecond == DateTimeToQDateTime(Now()).toSecsSinceEpoch())
            built = std::move(*m_prepared);
        else
            ok = buildSmtpMessage(To, Cc, Bcc, Msg, Attachments, Sender, m_messageIdLocalPart, built, error);
        m_prepared.reset();
        for (const QString &line : std::as_const(built.RecipientLog))
            AddToSendLog(line);
        if (!ok)
            throw EVandorError(error);
        LastMessage = built.Data;
    } catch (const std::exception &e) {
        // The message cannot be built as it is (an attachment gone, say).
        const QString text = ErrorText(e);
        SetLastError(text);
        LastFailure = SendFailure::Permanent;
        AddToSendLog(QStringLiteral("SMTP Sending Error: ") + text);
        if (ShowErrors)
            Services().prompter->Message(QStringLiteral("SMTP Sending Error: ") + text + CRLF2 + kChangeMethod,
                                         MsgKind::Error, mbOK);
        return false;
    }
    const QByteArray &data = built.Data;
    // Recipients that an earlier try (by direct delivery or the built-in
    // relay) served have the message: this road sends it to the others,
    // all of them or none.
    QSet<QString> served;
    for (const QString &entry : std::as_const(m_recipientsServed))
        served.insert(RecipientKey(entry));
    QStringList envelope;
    for (const QString &address : std::as_const(built.Envelope))
        if (!served.contains(RecipientKey(address)))
            envelope << address;
    if (envelope.isEmpty() && !built.Envelope.isEmpty()) {
        AddToSendLog(QStringLiteral("Every recipient has the message already"));
        return true;
    }

    // Sending it.
    bool ok = false;
    QString failure;
    try {
        if (ConnectEach) {
            if (!POPBeforeSMTP()) {
                SMTPDisconnect();
                return false;
            }
            SMTPConnect();
        }
        configureSmtp();
        if (Options().AlwaysCheckForDisconnect && SMTP->Connected()) {
            Log(routine, QStringLiteral("CheckForDisconnect "));
            if (!SMTP->Connect()) {
                Log(routine, QStringLiteral("Not connected, connect now"));
                SMTPConnect();
            }
        }
        Log(routine, QStringLiteral("Connected=") + BooleanToStr(SMTP->Connected()));
        Log(routine, QStringLiteral("Send"));
        SMTP->WhileAwaitingVerdict = WhileAwaitingVerdict;
        const auto noWork = qScopeGuard([this] { SMTP->WhileAwaitingVerdict = nullptr; });
        ok = SMTP->Send(Sender.Address, envelope, data);
        if (!ok) {
            failure = SMTP->LastError();
            switch (SMTP->LastFailure()) {
            case SmtpClient::Failure::Permanent: LastFailure = SendFailure::Permanent; break;
            case SmtpClient::Failure::Silent: LastFailure = SendFailure::ServerSilent; break;
            case SmtpClient::Failure::Cancelled: LastFailure = SendFailure::Aborted; break;
            default: break;
            }
        }
    } catch (const std::exception &e) {
        ok = false;
        failure = ErrorText(e);
    }
    if (ok) {
        AddToSendLog(QStringLiteral("SEND OK"));
    } else {
        Services().appServices->HideProgress();
        SetLastError(failure);
        AddToSendLog(QStringLiteral("SEND FAILURE: ") + failure);
        const QString shown = failure.contains(QLatin1String("Socket Error"), Qt::CaseInsensitive)
                                  ? QStringLiteral("Error connecting to the Internet (or Server)")
                                  : failure;
        if (ShowErrors)
            ShowSendError(QStringLiteral("Sending of message with SMTP failed with the error: ") + CRLF2 + shown);
    }
    if (ConnectEach)
        SMTPDisconnect();
    return ok;
}

// ---------------------------------------------------------------------------
// POP before SMTP

bool SendingModule::popLogin(const PopServerSettings &account, QString &error)
{
    Pop3Client pop;
    pop.Settings.Host = FirstServer(account.Server);
    pop.Settings.Port = quint16(account.Port > 0 ? account.Port : 110);
    pop.Settings.UserName = account.UserName;
    pop.Settings.Password = account.Password;
    pop.Settings.UseTls = account.UseSSL;
    if (!CaCertificatesFile.isEmpty())
        pop.Settings.AdditionalCaCertificates = QSslCertificate::fromPath(CaCertificatesFile);
    const int timeoutMs = (Options().SMTPTimeOut > 0 ? Options().SMTPTimeOut : 60) * 1000;
    pop.Settings.ConnectTimeoutMs = timeoutMs;
    pop.Settings.ReplyTimeoutMs = timeoutMs;
    try {
        pop.Connect();
        pop.Quit();
        return true;
    } catch (const std::exception &e) {
        pop.Abort();
        error = ErrorText(e);
        return false;
    }
}

bool SendingModule::POPBeforeSMTP()
{
    const PopServerSettings &account = Options().AuthenticatePopServer;
    if (!Options().AuthenticateSMTPViaPOP || Trim(account.Server).isEmpty())
        return true;
    QString error;
    if (popLogin(account, error)) {
        AddToSendLog(QStringLiteral("Authenticated SMTP sending via POP account: ") + account.Server);
        return true;
    }
    AddToSendLog(QStringLiteral("Error encountered authenticating sending via POP: ") + error);
    QString shown = error;
    if (shown.contains(QLatin1String("GRACEFULLY"), Qt::CaseInsensitive))
        shown = QStringLiteral("Unknown connection error");
    if (!Options().POPShowConnectionErrors)
        return true;
    const ModalResult answer = Services().prompter->Message(
        QStringLiteral("An error was encountered connecting to your POP Server to authenticate sending via SMTP: ") +
            CRLF2 + shown + CRLF2 + QStringLiteral("Do you still want to commence delivery of your messages?"),
        MsgKind::Error, mbYesNo);
    return answer == mrYes;
}

// ---------------------------------------------------------------------------
// What the sending run keeps beside the database

const QString OutboxSendState::FileName = QStringLiteral("vdr_send.ini");
const QString OutboxSendState::SentListFileName = QStringLiteral("vdr_sent.txt");

namespace {

const QString kDatabaseSection = QStringLiteral("Database");
const QString kHeldBackSection = QStringLiteral("Held back");
const QString kRetrySection = QStringLiteral("Retry");
const QString kServedSection = QStringLiteral("Served");

// A queue date as text that reads back to the same value.
QString DateText(SerialDateTime date) { return QString::number(date, 'g', 17); }

bool IsDatabaseId(const QString &id)
{
    if (id.size() != 32)
        return false;
    for (QChar c : id)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

QString HashHex(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

// The queue date of the Outbox record with that key; false when there is none.
bool StoredQueueDate(Database &db, const QString &table, qint64 key, SerialDateTime &date)
{
    const SqlResult rows = db.Select(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                         .arg(Database::QuoteName(FieldNames::Outbox::Date), Database::QuoteName(table),
                                              Database::QuoteName(FieldNames::Outbox::Index)),
                                     {key});
    if (rows.rows.isEmpty())
        return false;
    date = rows.value(0, 0).toDouble();
    return true;
}

} // namespace

OutboxSendState::OutboxSendState(Table &Outbox, FileInHistory File) : m_file(std::move(File))
{
    const Routine routine("TOutboxSendState");
    Database *db = Outbox.GetDatabase();
    if (!db || !db->IsOpen())
        return;
    m_fileName = db->Folder() + FileName;
    m_sentListName = db->Folder() + SentListFileName;
    try {
        IniFile ini(m_fileName);
        bool changed = false;
        for (const QString &keyText : ini.ReadSection(kHeldBackSection)) {
            const QString dateText = ini.ReadString(kHeldBackSection, keyText, QString());
            bool ok = false;
            const qint64 key = keyText.toLongLong(&ok);
            SerialDateTime date = 0;
            if (ok && StoredQueueDate(*db, Outbox.TableName(), key, date) && DateText(date) == dateText) {
                m_heldBack.insert(key, dateText);
            } else {
                ini.DeleteKey(kHeldBackSection, keyText);
                changed = true;
            }
        }
        // "queue date;due;road" (due 0: until the record is edited; road:
        // SendingRoadMark, none in a file of an earlier version).
        for (const QString &keyText : ini.ReadSection(kRetrySection)) {
            const QStringList parts = ini.ReadString(kRetrySection, keyText, QString()).split(QLatin1Char(';'));
            bool keyOk = false;
            bool dueOk = false;
            const qint64 key = keyText.toLongLong(&keyOk);
            const SerialDateTime due = parts.value(1).toDouble(&dueOk);
            SerialDateTime date = 0;
            if (keyOk && dueOk && (parts.size() == 2 || parts.size() == 3) &&
                StoredQueueDate(*db, Outbox.TableName(), key, date) && DateText(date) == parts[0]) {
                m_retries.insert(key, Retry{parts[0], due, parts.value(2)});
            } else {
                ini.DeleteKey(kRetrySection, keyText);
                changed = true;
            }
        }
        // "queue date;Message-ID date;address,address,..." (ServedRecipients).
        for (const QString &keyText : ini.ReadSection(kServedSection)) {
            const QString value = ini.ReadString(kServedSection, keyText, QString());
            ServedRecipients served = ServedRecipients::FromText(value);
            bool keyOk = false;
            const qint64 key = keyText.toLongLong(&keyOk);
            SerialDateTime date = 0;
            if (keyOk && StoredQueueDate(*db, Outbox.TableName(), key, date))
                served.Resume(DateText(date));
            if (keyOk && !served.Addresses(DateText(date)).isEmpty()) {
                m_servedKeys.insert(key);
                if (served.ToText() != value) {
                    ini.WriteString(kServedSection, keyText, served.ToText());
                    changed = true;
                }
            } else {
                ini.DeleteKey(kServedSection, keyText);
                changed = true;
            }
        }
        if (changed && !ini.UpdateFile())
            LogError(routine, QStringLiteral("Cannot write ") + m_fileName);
        finishSentList(Outbox);
    } catch (const std::exception &e) {
        LogError(routine, e);
    }
}

OutboxSendState::~OutboxSendState()
{
    saveRetries();
    // Records still waiting are filed by the next run.
    if (!m_waiting.isEmpty())
        return;
    m_sentList.close();
    emptySentList();
}

void OutboxSendState::finishSentList(Table &Outbox)
{
    const Routine routine("TOutboxSendState");
    QFile file(m_sentListName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        LogError(routine, QStringLiteral("Cannot read ") + m_sentListName);
        return;
    }
    const QByteArray data = file.readAll();
    file.close();
    // The last line of a record tells how far its send came. A line cut
    // short names no queue date of a record and is passed over.
    QList<qint64> order;
    QHash<qint64, SentRecord> last;
    QHash<qint64, char> kinds;
    for (const QByteArray &line : data.split('\n')) {
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() != 3 || parts[0].size() != 1)
            continue;
        bool ok = false;
        const qint64 key = parts[1].toLongLong(&ok);
        if (!ok)
            continue;
        if (!last.contains(key))
            order << key;
        last.insert(key, SentRecord{key, QString::fromLatin1(parts[2])});
        kinds.insert(key, parts[0].at(0));
    }
    Database &db = *Outbox.GetDatabase();
    for (const qint64 key : order) {
        SerialDateTime stored = 0;
        if (!StoredQueueDate(db, Outbox.TableName(), key, stored) || DateText(stored) != last.value(key).queueDate)
            continue;
        switch (kinds.value(key)) {
        case 'D':
            Log(routine, QStringLiteral("Sent before the last run ended, filed now: ") + QString::number(key));
            m_waiting << last.value(key);
            break;
        case 'S':
            // What marking the record in advance leaves after a crash.
            Log(routine, QStringLiteral("The last run ended while sending: ") + QString::number(key));
            if (Outbox.GotoKey(key))
                SetOutboxSendError(QString(), false);
            break;
        default:
            break;
        }
    }
    if (!m_waiting.isEmpty())
        FileSent(Outbox);
    else
        emptySentList();
}

void OutboxSendState::emptySentList()
{
    if (m_sentList.isOpen()) {
        if (!m_sentList.resize(0))
            LogError(Routine("TOutboxSendState"), QStringLiteral("Cannot empty ") + m_sentListName);
    } else if (!m_sentListName.isEmpty() && QFileInfo::exists(m_sentListName) && !QFile::remove(m_sentListName)) {
        LogError(Routine("TOutboxSendState"), QStringLiteral("Cannot remove ") + m_sentListName);
    }
}

bool OutboxSendState::note(char Kind, Table &Outbox)
{
    if (m_sentListName.isEmpty())
        return false;
    if (!m_sentList.isOpen()) {
        m_sentList.setFileName(m_sentListName);
        if (!m_sentList.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            LogError(Routine("TOutboxSendState"),
                     QStringLiteral("Cannot write ") + m_sentListName + QStringLiteral(": ") + m_sentList.errorString());
            m_sentListName.clear();
            return false;
        }
    }
    const QByteArray line = QByteArray(1, Kind) + '\t' + QByteArray::number(Outbox.CurrentKey()) + '\t' +
                            DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime()).toLatin1() + '\n';
    return m_sentList.write(line) == line.size();
}

QString OutboxSendState::databaseId()
{
    if (!m_databaseId.isEmpty())
        return m_databaseId;
    IniFile ini(m_fileName);
    QString id = ini.ReadString(kDatabaseSection, QStringLiteral("ID"), QString());
    if (!IsDatabaseId(id)) {
        const quint64 high = QRandomGenerator::system()->generate64();
        const quint64 low = QRandomGenerator::system()->generate64();
        id = QStringLiteral("%1%2").arg(high, 16, 16, QLatin1Char('0')).arg(low, 16, 16, QLatin1Char('0'));
        ini.WriteString(kDatabaseSection, QStringLiteral("ID"), id);
        if (!ini.UpdateFile()) {
            // Stable as long as the database stays where it is.
            LogError(Routine("TOutboxSendState"), QStringLiteral("Cannot write ") + m_fileName);
            id = HashHex(m_fileName);
        }
    }
    m_databaseId = id;
    return id;
}

QString OutboxSendState::MessageIdLocalPart(Table &Outbox)
{
    const qint64 key = Outbox.CurrentKey();
    const SerialDateTime date = Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime();
    // A message some recipients have keeps their copies' Message-ID when it
    // is queued anew.
    return HashHex(databaseId() + QLatin1Char('/') + QString::number(key) + QLatin1Char('/') +
                   servedOf(key).MessageIdDate(DateText(date)));
}

int OutboxSendState::SendableCount(Table &Outbox)
{
    Database *db = Outbox.GetDatabase();
    if (!db || !db->IsOpen())
        return 0;
    const SqlResult rows = db->Select(QStringLiteral("SELECT %1, %2, %3 FROM %4")
                                          .arg(Database::QuoteName(FieldNames::Outbox::Index),
                                               Database::QuoteName(FieldNames::Outbox::Date),
                                               Database::QuoteName(FieldNames::Outbox::Status),
                                               Database::QuoteName(Outbox.TableName())));
    IniFile ini(db->Folder() + FileName);
    const QString road = SendingRoadMark();
    int count = 0;
    for (int row = 0; row < rows.rows.size(); ++row) {
        const QString key = QString::number(rows.value(row, 0).toLongLong());
        const QString queued = DateText(rows.value(row, 1).toDouble());
        if (ini.ReadString(kHeldBackSection, key, QString()) == queued)
            continue;
        // "queue date;due;road", due 0: until the record is edited (or
        // sent by another road).
        const QStringList retry = ini.ReadString(kRetrySection, key, QString()).split(QLatin1Char(';'));
        if (rows.value(row, 2).toInt() == 9 && retry.size() == 3 && retry[0] == queued && retry[1].toDouble() == 0 &&
            retry[2] == road)
            continue;
        ++count;
    }
    return count;
}

bool OutboxSendState::HeldBack(Table &Outbox) const
{
    const auto it = m_heldBack.constFind(Outbox.CurrentKey());
    return it != m_heldBack.constEnd() && *it == DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime());
}

void OutboxSendState::holdBack(qint64 Key, const QString &QueueDate)
{
    m_heldBack.insert(Key, QueueDate);
    IniFile ini(m_fileName);
    ini.WriteString(kHeldBackSection, QString::number(Key), QueueDate);
    if (!ini.UpdateFile())
        LogError(Routine("TOutboxSendState"), QStringLiteral("Cannot write ") + m_fileName);
}

int OutboxSendState::RetryDelayMinutes(int Attempts)
{
    static const int minutes[] = {1, 2, 5, 10};
    return minutes[qBound(1, Attempts, 4) - 1];
}

SerialDateTime OutboxSendState::NoteRetry(Table &Outbox, int Attempts, bool Permanent)
{
    const SerialDateTime due = Permanent ? 0 : Now() + RetryDelayMinutes(Attempts) / 1440.0;
    m_retries.insert(Outbox.CurrentKey(),
                     Retry{DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime()), due, SendingRoadMark()});
    m_retriesChanged = true;
    return due;
}

bool OutboxSendState::Waiting(Table &Outbox, SerialDateTime &Due) const
{
    const auto it = m_retries.constFind(Outbox.CurrentKey());
    // A wait holds for the road it was noted for: another sending method,
    // or other settings of it, may well send the message.
    if (it == m_retries.constEnd() ||
        it->queueDate != DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime()) ||
        Outbox.FieldByName(FieldNames::Outbox::Status).AsInteger() != 9 || it->road != SendingRoadMark())
        return false;
    Due = it->due;
    // A clock set back by more than the longest wait makes the record due.
    const SerialDateTime now = Now();
    return it->due == 0 || (it->due > now && it->due - now <= RetryDelayMinutes(4) / 1440.0);
}

void OutboxSendState::saveRetries()
{
    if (!m_retriesChanged || m_fileName.isEmpty())
        return;
    m_retriesChanged = false;
    try {
        IniFile ini(m_fileName);
        ini.EraseSection(kRetrySection);
        for (auto it = m_retries.constBegin(); it != m_retries.constEnd(); ++it)
            ini.WriteString(kRetrySection, QString::number(it.key()),
                            it->queueDate + QLatin1Char(';') + QString::number(it->due, 'g', 17) +
                                QLatin1Char(';') + it->road);
        if (!ini.UpdateFile())
            LogError(Routine("TOutboxSendState"), QStringLiteral("Cannot write ") + m_fileName);
    } catch (const std::exception &e) {
        LogError(Routine("TOutboxSendState"), e);
    }
}

ServedRecipients OutboxSendState::servedOf(qint64 Key) const
{
    if (m_fileName.isEmpty() || !m_servedKeys.contains(Key))
        return ServedRecipients();
    return ServedRecipients::FromText(IniFile(m_fileName).ReadString(kServedSection, QString::number(Key), QString()));
}

QStringList OutboxSendState::Served(Table &Outbox) const
{
    return servedOf(Outbox.CurrentKey()).Addresses(DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime()));
}

QStringList OutboxSendState::Have(Table &Outbox, const QStringList &Recipients) const
{
    return servedOf(Outbox.CurrentKey())
        .Have(DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime()), Recipients);
}

void OutboxSendState::NoteServed(qint64 Key, SerialDateTime QueueDate, const QString &Recipient)
{
    if (RecipientKey(Recipient).isEmpty() || m_fileName.isEmpty())
        return;
    try {
        // Read afresh: the user may have queued the message anew meanwhile.
        IniFile ini(m_fileName);
        ServedRecipients served = ServedRecipients::FromText(ini.ReadString(kServedSection, QString::number(Key), QString()));
        if (!served.Note(DateText(QueueDate), Recipient))
            return;
        m_servedKeys.insert(Key);
        ini.WriteString(kServedSection, QString::number(Key), served.ToText());
        if (!ini.UpdateFile())
            LogError(Routine("TOutboxSendState"), QStringLiteral("Cannot write ") + m_fileName);
    } catch (const std::exception &e) {
        LogError(Routine("TOutboxSendState"), e);
    }
}

namespace {
// Where the send state of the Outbox's database is kept; empty when no
// database is open.
QString SendStateFile(Table &Outbox)
{
    Database *db = Outbox.GetDatabase();
    return db && db->IsOpen() ? db->Folder() + OutboxSendState::FileName : QString();
}
} // namespace

OutboxRequeue OutboxSendState::BeforeRequeue(Table &Outbox, const QStringList &Recipients)
{
    OutboxRequeue r;
    const QString fileName = SendStateFile(Outbox);
    if (fileName.isEmpty())
        return r;
    r.Key = Outbox.CurrentKey();
    r.QueueDate = DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime());
    try {
        ServedRecipients served =
            ServedRecipients::FromText(IniFile(fileName).ReadString(kServedSection, QString::number(r.Key), QString()));
        served.Resume(r.QueueDate);
        r.Have = served.Have(r.QueueDate, Recipients);
    } catch (const std::exception &e) {
        LogError(Routine("TOutboxSendState"), e);
    }
    return r;
}

bool OutboxSendState::ConfirmRequeue(Table &Outbox, OutboxRequeue &Requeue)
{
    if (Requeue.Have.isEmpty())
        return true;
    const ModalResult answer = Services().prompter->Message(
        QStringLiteral("This message was already delivered to:") + CRLF2 + Requeue.Have.join(CRLF) + CRLF2 +
            QStringLiteral("Do you want to send it to them again?  Answer No to send it only to the recipients who "
                           "do not have it yet."),
        MsgKind::Confirmation, mbYesNoCancel, QString(), mbNo);
    if (answer == mrCancel || answer == mrNone)
        return false;
    Requeue.SendAgain = answer == mrYes;
    if (!Requeue.SendAgain)
        changeServed(Outbox, Requeue, [&Requeue](ServedRecipients &served, const QString &) {
            served.RequeueStarting(Requeue.QueueDate);
        });
    return true;
}

void OutboxSendState::changeServed(Table &Outbox, const OutboxRequeue &Requeue,
                                   const std::function<void(ServedRecipients &, const QString &)> &Change)
{
    const QString fileName = SendStateFile(Outbox);
    if (fileName.isEmpty() || Requeue.Key < 0)
        return;
    try {
        SerialDateTime date = 0;
        if (!StoredQueueDate(*Outbox.GetDatabase(), Outbox.TableName(), Requeue.Key, date))
            return;
        IniFile ini(fileName);
        const QString keyText = QString::number(Requeue.Key);
        ServedRecipients served = ServedRecipients::FromText(ini.ReadString(kServedSection, keyText, QString()));
        if (served.Addresses(Requeue.QueueDate).isEmpty())
            return;
        Change(served, DateText(date));
        if (served.IsEmpty())
            ini.DeleteKey(kServedSection, keyText);
        else
            ini.WriteString(kServedSection, keyText, served.ToText());
        if (!ini.UpdateFile())
            LogError(Routine("TOutboxSendState"), QStringLiteral("Cannot write ") + fileName);
    } catch (const std::exception &e) {
        LogError(Routine("TOutboxSendState"), e);
    }
}

void OutboxSendState::Requeued(Table &Outbox, const OutboxRequeue &Requeue)
{
    changeServed(Outbox, Requeue, [&Requeue](ServedRecipients &served, const QString &date) {
        served.Requeued(Requeue.QueueDate, date, Requeue.SendAgain);
    });
}

bool OutboxSendState::NoteSending(Table &Outbox) { return note('S', Outbox); }

void OutboxSendState::NoteFailed(Table &Outbox) { note('F', Outbox); }

void OutboxSendState::NoteAborted(Table &Outbox) { note('A', Outbox); }

bool OutboxSendState::NoteSent(Table &Outbox)
{
    if (m_retries.remove(Outbox.CurrentKey()) > 0)
        m_retriesChanged = true;
    // Sent to all its recipients: nobody is owed it any more.
    if (m_servedKeys.remove(Outbox.CurrentKey()) > 0) {
        try {
            IniFile ini(m_fileName);
            const QString keyText = QString::number(Outbox.CurrentKey());
            const QString date = DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime());
            if (!ServedRecipients::FromText(ini.ReadString(kServedSection, keyText, QString())).Addresses(date).isEmpty()) {
                ini.DeleteKey(kServedSection, keyText);
                if (!ini.UpdateFile())
                    LogError(Routine("TOutboxSendState"), QStringLiteral("Cannot write ") + m_fileName);
            }
        } catch (const std::exception &e) {
            LogError(Routine("TOutboxSendState"), e);
        }
    }
    const bool noted = note('D', Outbox);
    if (m_waiting.isEmpty())
        m_waitingSince = Now();
    m_waiting << SentRecord{Outbox.CurrentKey(), DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime())};
    return noted;
}

bool OutboxSendState::FilingDue() const
{
    if (m_waiting.isEmpty())
        return false;
    // A clock set back files at once.
    const double waited = (Now() - m_waitingSince) * MSecsPerDay;
    return m_waiting.size() >= FilingGroupSize || waited >= FilingGroupMilliseconds || waited < 0;
}

void OutboxSendState::FileSent(Table &Outbox)
{
    const Routine routine("MoveSentOutboxRecord");
    if (m_waiting.isEmpty()) {
        emptySentList();
        return;
    }
    // Until they are filed, the records stay in the sent list (a failure
    // here leaves them to the next run; filing them twice finds them gone).
    Database *db = Outbox.GetDatabase();
    if (!db || !db->IsOpen())
        return;
    const QList<SentRecord> group = m_waiting;
    const bool atEnd = Outbox.Eof();
    const qint64 current = Outbox.CurrentKey();
    QList<SentRecord> present;
    for (const SentRecord &r : group) {
        if (Outbox.GotoKey(r.key) &&
            DateText(Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime()) == r.queueDate)
            present << r;
        else
            Log(routine, QStringLiteral("Sent, then deleted or queued anew before it was filed: ") +
                             QString::number(r.key));
    }
    // A record the History or the Outbox refuses: its error box has been
    // shown once, and it is held back without a second try.
    qint64 refused = -1;
    bool filed = present.isEmpty();
    if (!filed) {
        try {
            LocalTransaction transaction(*db);
            if (transaction.Own()) {
                const qint64 lastHistory = db->LastAutoIncValue(TableNames::History);
                bool whole = true;
                for (const SentRecord &r : present) {
                    if (!Outbox.GotoKey(r.key)) {
                        whole = false;
                        break;
                    }
                    m_file(Outbox);
                    // It left the Outbox.
                    if (Outbox.GotoKey(r.key)) {
                        refused = r.key;
                        whole = false;
                        break;
                    }
                }
                // And each has its History record.
                if (whole && db->LastAutoIncValue(TableNames::History) - lastHistory == present.size()) {
                    transaction.Commit();
                    filed = true;
                }
            }
        } catch (const std::exception &e) {
            LogError(routine, e);
        }
    }
    if (!filed) {
        // One record at a time, so that one that cannot leave the Outbox is
        // held back alone.
        for (const SentRecord &r : present) {
            if (!Outbox.GotoKey(r.key))
                continue;
            if (r.key == refused) {
                Outbox.Refresh();
                Outbox.GotoKey(r.key);
                Log(routine, QStringLiteral("Held back from sending: ") + QString::number(r.key));
                holdBack(r.key, r.queueDate);
            } else if (MoveToHistory(Outbox)) {
                continue;
            }
            Log(routine, QStringLiteral("Sent message could not be moved to the History: ") + QString::number(r.key));
            try {
                SetOutboxSendError(QStringLiteral("The message was sent, but it could not be moved to the History.  "
                                                  "It will not be sent again: delete it, or edit it to send it once "
                                                  "more."),
                                   false);
            } catch (const std::exception &e) {
                LogError(routine, e);
            }
        }
    }
    m_waiting.clear();
    emptySentList();
    // Back on the record the cursor stood on, when it is still there.
    if (!atEnd)
        Outbox.GotoKey(current);
}

bool OutboxSendState::MoveToHistory(Table &Outbox)
{
    const Routine routine("MoveSentOutboxRecord");
    Database *db = Outbox.GetDatabase();
    const qint64 key = Outbox.CurrentKey();
    const SerialDateTime date = Outbox.FieldByName(FieldNames::Outbox::Date).AsDateTime();
    bool moved = false;
    try {
        LocalTransaction transaction(*db);
        const qint64 lastHistory = db->LastAutoIncValue(TableNames::History);
        m_file(Outbox);
        SerialDateTime stored = 0;
        const bool left = !StoredQueueDate(*db, Outbox.TableName(), key, stored);
        const bool filed = db->LastAutoIncValue(TableNames::History) > lastHistory;
        if (left && filed) {
            transaction.Commit();
            moved = true;
        } else if (!transaction.Own()) {
            // Inside the caller's transaction nothing can be undone here.
            moved = left;
        }
    } catch (const std::exception &e) {
        LogError(routine, e);
    }
    if (moved)
        return true;
    SerialDateTime stored = 0;
    if (db->IsOpen() && !StoredQueueDate(*db, Outbox.TableName(), key, stored))
        return true;
    Outbox.Refresh();
    Outbox.GotoKey(key);
    Log(routine, QStringLiteral("Held back from sending: ") + QString::number(key));
    holdBack(key, DateText(date));
    return false;
}

QString SendingRoadMark()
{
    const LiveSettings &o = Options();
    QStringList parts{QString::number(o.SendMethod)};
    const auto server = [&parts](const SmtpServerSettings &s) {
        parts << LowerCase(Trim(s.Server)) << QString::number(s.Port) << BooleanToStr(s.UseSSL)
              << BooleanToStr(s.UseAuth) << s.UserName << s.Password;
    };
    switch (o.SendMethod) {
    case smSMTP:
        server(o.SmtpServer);
        parts << BooleanToStr(o.AlwaysUseMultiThreadSMTPEngine);
        break;
    case smMailAccount: server(MailAccountOutgoingServer(o.ImapServer)); break;
    case smDirect: parts << Trim(o.DNSHost) << Trim(o.SMTPServerHELOName); break;
    default: break;
    }
    // A digest: the file beside the database keeps no password.
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(QChar(0x1F)).toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// ---------------------------------------------------------------------------
// Duration texts

QString FormatSecondsShort(double X) { return FormatFloatDecimals(X, 3, true) + QStringLiteral(" sec."); }

QString FormatDuration(int Seconds, bool Short)
{
    try {
        const int h = Seconds / 3600;
        const int m = (Seconds / 60) % 60;
        const int s = Seconds % 60;
        const QString minutes = Short ? QStringLiteral("%1 min.").arg(m)
                                      : (m == 1 ? QStringLiteral("1 minute") : QStringLiteral("%1 minutes").arg(m));
        const QString seconds = Short ? QStringLiteral("%1 sec.").arg(s)
                                      : (s == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s));
        if (h >= 2)
            return QString::number(h) + QStringLiteral(" hours, ") + minutes;
        if (h == 1)
            return QString::number(h) + QStringLiteral(" hour, ") + minutes;
        if (m >= 10)
            return minutes;
        if (m == 0)
            return seconds;
        return minutes + QStringLiteral(", ") + seconds;
    } catch (...) {
        return QString();
    }
}
