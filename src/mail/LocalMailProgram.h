#pragma once
// Hands one message to the user's mail software. The message goes to the
// system's sendmail interface ("sendmail -i -t", which takes the recipients
// from the To, Cc and Bcc headers); when the mail program's own window is to
// show, to "xdg-email", which opens its compose window filled in. A program
// that ends with a non-zero exit code is a failed send.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

// Result codes of SendMail.
enum LocalMailProgramResult : int {
    SUCCESS_SUCCESS = 0,
    MAPI_USER_ABORT = 1,
    MAPI_E_FAILURE = 2,
    MAPI_E_ATTACHMENT_NOT_FOUND = 11,
    MAPI_E_ATTACHMENT_OPEN_FAILURE = 12,
};

class LocalMailProgram : public QObject {
    Q_OBJECT
public:
    explicit LocalMailProgram(QObject *owner = nullptr);

    QString Subject;
    QString Body;          // plain text
    QString FromName;
    QString FromAdress;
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
    // Seconds a mail program may take before it is stopped.
    int TimeoutSeconds = 120;

    // The attachments' file names, added to by every SendMail until Reset.
    const QStringList &DisplayFileName() const { return m_displayFileName; }

    std::function<void(LocalMailProgram *)> OnUserAbort;
    std::function<void(LocalMailProgram *, int code)> OnMapiError;
    std::function<void(LocalMailProgram *)> OnSuccess;

    // Empties the texts, the Message-ID part and all five lists.
    void Reset();
    // Hands the message over; the result code (SUCCESS_SUCCESS when done).
    int SendMail();
    // SendMail, then OnSuccess (0), OnUserAbort (1) or OnMapiError (other).
    void Send();

    int LastResult() const { return m_lastResult; }
    // What went wrong in the last SendMail, in words; empty after success.
    QString LastErrorText() const { return m_lastErrorText; }

private:
    int fail(int code, const QString &text);
    int sendThroughSendmail();
    int openComposeWindow();

    QStringList m_displayFileName;
    int m_lastResult = SUCCESS_SUCCESS;
    QString m_lastErrorText;
};
