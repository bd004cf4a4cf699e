/*
 * Finds out what a sending method still needs before it can send, and words the result as a
 * statement or as a question. SendMethodLack yields one SendingLack value, which the other
 * functions turn into text or into whether settings can mend it. Only the presence of a server
 * name or a sendmail program is checked, not whether sending works.
 */
#include "mail/SendMethodLack.h"
#include "mail/LocalMailProgram.h"
#include "settings/LiveSettings.h"
#include "settings/WindowPlaces.h"

SendingLack SendMethodLack(int Method, const ImapServerSettings &Account, const SmtpServerSettings &Smtp)
{
    switch (Method) {
    case smMailAccount:
        // The IMAP server comes first, so with both servers missing the result is MailAccount, and
        // OutgoingServer shows up only once the first is filled in. A name of blanks counts as
        // missing.
        if (Account.Server.trimmed().isEmpty())
            return SendingLack::MailAccount;
        if (Account.Outgoing.Server.trimmed().isEmpty())
            return SendingLack::OutgoingServer;
        return SendingLack::None;
    case smSMTP: return Smtp.Server.trimmed().isEmpty() ? SendingLack::SmtpServer : SendingLack::None;
    case smLocalMailProgram: return FindSendmail().isEmpty() ? SendingLack::Sendmail : SendingLack::None;
    // A method not listed here is reported as lacking nothing.
    default: return SendingLack::None;
    }
}

SendingLack SendMethodLack(int Method)
{
    // Reads the options at each call, so a changed setting counts at once.
    return SendMethodLack(Method, Options().ImapServer, Options().SmtpServer);
}

QString SendingLackText(SendingLack Lack)
{
    switch (Lack) {
    case SendingLack::MailAccount:
        return QStringLiteral("No IMAP server is set for your mail account (") + WindowPlaces::OptionsInbox +
               QStringLiteral(").");
    case SendingLack::OutgoingServer:
        return QStringLiteral("No outgoing (SMTP) server is set for your mail account (") +
               WindowPlaces::OptionsSendingSettings + QStringLiteral(").");
    case SendingLack::SmtpServer:
        return QStringLiteral("No SMTP server is set for sending (") + WindowPlaces::OptionsSendingSettings +
               QStringLiteral(").");
    case SendingLack::Sendmail:
        return QStringLiteral("No sendmail program was found on this computer.  Install a mail transfer agent (for "
                              "example the package \"msmtp-mta\").");
    case SendingLack::None: break;
    }
    return QString();
}

// A missing sendmail needs a program installed, which no setting can supply.
bool SendingLackMendable(SendingLack Lack) { return Lack != SendingLack::None && Lack != SendingLack::Sendmail; }

QString SendingLackQuestion(SendingLack Lack, const QString &AccountPlace)
{
    // The cases below fill %1; AccountPlace is used only when the IMAP server is missing.
    const QString account = QStringLiteral("You have selected your mail account (IMAP) as your sending method but have "
                                           "not specified %1.  Do you want to do this now?");
    switch (Lack) {
    case SendingLack::MailAccount:
        return account.arg(QStringLiteral("the mail account (IMAP server) ") + AccountPlace);
    case SendingLack::OutgoingServer: return account.arg(QStringLiteral("its outgoing (SMTP) server"));
    case SendingLack::SmtpServer:
        return QStringLiteral("You have selected SMTP as your sending method but have not specified an SMTP Server to "
                              "use to.  Do you want to do this now?");
    case SendingLack::Sendmail:
    // These are the two values SendingLackMendable refuses, so a caller that asks it first never
    // gets an empty question.
    case SendingLack::None: break;
    }
    return QString();
}
