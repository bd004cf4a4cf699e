#pragma once
// What a sending method lacks before it can send: the same finding is told
// when the user chooses the method (the Options and the set-up wizard ask
// to mend it) and when a send tries it (its error).

#include "shared/MailRecords.h"
#include <QString>

enum class SendingLack {
    None,
    MailAccount,      // through the mail account (IMAP): no IMAP server
    OutgoingServer,   // through the mail account (IMAP): no outgoing server
    SmtpServer,       // SMTP: no server
    Sendmail,         // the local mail program: no sendmail program found
};

// What the sending method (SendingMethod) lacks with the mail account
// Account and the SMTP account Smtp; the local mail program needs a
// sendmail program (FindSendmail). None for the built-in server and for a
// method that is not set.
SendingLack SendMethodLack(int Method, const ImapServerSettings &Account, const SmtpServerSettings &Smtp);
// The same with the Options' accounts.
SendingLack SendMethodLack(int Method);

// The error of a send that lacks it; empty for None.
QString SendingLackText(SendingLack Lack);
// Whether the user can mend it in the program's settings (every lack but a
// missing sendmail program).
bool SendingLackMendable(SendingLack Lack);
// The question asked when the user chooses a method that lacks what the
// program can set ("... Do you want to do this now?"); AccountPlace says
// where the mail account is set. Empty for a lack that is not mendable.
QString SendingLackQuestion(SendingLack Lack, const QString &AccountPlace);
