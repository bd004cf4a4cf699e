#pragma once
// Sending through the built-in mail server by direct delivery: the run that
// the send-progress dialog carries out, without the window. It builds the
// message body once, hands the recipients to the component's delivery slots
// one at a time, retries a recipient on a socket error or on its next mail
// exchanger as the settings say, ends a slot that stays silent longer than
// the time-out, and waits (without stopping the event loop) until the run is
// over. Each recipient gets a message of its own.
//
// The sending module above provides the send log, its last error and its
// "Sending Error" window through TEmailServerSendHost; nothing here raises to
// the caller.

#include "shared/KMailRoutine.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TEmailServerSendHost {
    std::function<void(const QString &)> AddToSendLog;
    std::function<void(const QString &)> SetLastError;
    // The "Sending Error" window (major sending errors, with ShowErrors).
    std::function<void(const QString &)> ShowSendError;
    // A plain error box (start failures, with ShowErrors); default: the Prompter.
    std::function<void(const QString &)> ShowError;
    // True when the user asked to stop; default: the main window's cancelled state.
    std::function<bool()> Cancelled;
};

struct TEmailServerSendOptions {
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
};

// The options from the live settings.
TEmailServerSendOptions EmailServerSendOptionsFromSettings(bool ShowErrors, const QString &XMailer);

// True when at least one recipient got the message.
bool EmailServerSend(const QStringList &Recipients, const TSmtpAddress &Sender, const TKMessage &Msg,
                     const QStringList &Attachments, const TEmailServerSendOptions &Options,
                     const TEmailServerSendHost &Host);
