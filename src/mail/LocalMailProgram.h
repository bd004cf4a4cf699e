#pragma once
// Hands one message to the user's mail software. The message goes to the
// system's sendmail interface ("sendmail -i -f <sender> -t", which takes the
// recipients from the To, Cc and Bcc headers); when the mail program's own window is to
// show, to "xdg-email", which opens its compose window filled in. A program
// that ends with a non-zero exit code is a failed send: sendmail's 75
// (EX_TEMPFAIL) one to try again later, any other one a refusal for good.

#include "platform/MimeComposer.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// What became of a SendMail. The numbers are the ones an error text shows
// ("The e-mail software reported the error 2").
enum class LocalMailProgramResult : int {
    Sent = 0,
    UserAborted = 1,
    Failed = 2,     // may go through later
    Refused = 3,    // sendmail refused the message for good
    AttachmentNotFound = 11,
    AttachmentUnreadable = 12,
};

// The sendmail program a send hands its messages to: "sendmail" on PATH,
// else in /usr/sbin or /usr/lib, where mail transfer agents put it; empty
// when there is none.
QString FindSendmail();
// The folders searched after PATH; nullptr: /usr/sbin and /usr/lib. Tests
// point it at folders of their own.
void SetSendmailFolders(const QStringList *Folders);
// The arguments sendmail is started with for a message whose envelope sender
// is EnvelopeSender (left out when it is no plain address).
QStringList SendmailArguments(const QString &EnvelopeSender);

class LocalMailProgram : public QObject {
    Q_OBJECT
public:
    explicit LocalMailProgram(QObject *owner = nullptr);

    QString Subject;
    QString Body;          // plain text
    // The sender of the From line; no address: none (sendmail names the
    // user it runs for).
    QString FromName;
    QString FromAdress;
    // Where answers go when not to the sender (no address: no Reply-To).
    MimeMailbox ReplyTo;
    // The character set of the texts (empty: us-ascii when they allow it,
    // else utf-8) and whether the message is urgent.
    QString CharSet;
    bool Urgent = false;
    QStringList Recipients;   // To, one entry a line ("Name <address>" or an address)
    QStringList CopyTo;       // Cc
    QStringList BlindCopyTo;  // Bcc
    QStringList AttachedFiles; // full paths
    bool ShowDialog = true;
    // The part of the Message-ID before the "@" (see MimeMessageSpec); empty
    // for a new one.
    QString MessageIdLocalPart;
    // The message this one answers and the thread's identifiers (see
    // MimeMessageSpec); empty for a new message.
    QString InReplyTo;
    QStringList References;
    // What the message carries as the SMTP road's messages do (see
    // MimeMessageSpec): the X-Mailer (empty: none), further headers, where a
    // read receipt goes (no address: none) and the content transfer encoding.
    QString Mailer;
    QList<QPair<QString, QString>> ExtraHeaders;
    MimeMailbox ReadReceiptTo;
    QString TransferEncoding;
    // Seconds a mail program may take before it is stopped.
    int TimeoutSeconds = 120;

    // The attachments' file names, added to by every SendMail until Reset.
    const QStringList &DisplayFileName() const { return m_displayFileName; }

    std::function<void(LocalMailProgram *)> OnUserAbort;
    std::function<void(LocalMailProgram *, LocalMailProgramResult result)> OnFailure;
    std::function<void(LocalMailProgram *)> OnSuccess;

    // Empties the texts, the Message-ID part, the headers and all five lists,
    // and clears the urgency.
    void Reset();
    // Hands the message over; Sent when done.
    LocalMailProgramResult SendMail();
    // SendMail, then OnSuccess (Sent), OnUserAbort (UserAborted) or OnFailure.
    void Send();

    LocalMailProgramResult LastResult() const { return m_lastResult; }
    // What went wrong in the last SendMail, in words; empty after success.
    QString LastErrorText() const { return m_lastErrorText; }

private:
    LocalMailProgramResult fail(LocalMailProgramResult result, const QString &text);
    LocalMailProgramResult sendThroughSendmail();
    LocalMailProgramResult openComposeWindow();

    QStringList m_displayFileName;
    LocalMailProgramResult m_lastResult = LocalMailProgramResult::Sent;
    QString m_lastErrorText;
};
