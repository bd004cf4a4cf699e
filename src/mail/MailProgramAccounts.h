#pragma once
// The mail accounts of the mail programs a Linux user has set up already:
// Thunderbird's profiles (profiles.ini and each profile's prefs.js) and
// Evolution's account sources (~/.config/evolution/sources/*.source). They
// are read, never written, and never with their passwords (those stay in
// the programs' own stores). Their settings fill the POP, SMTP and IMAP
// account boxes of the set-up wizard and the account dialogs.
//
// Reading is tolerant and bounded: a missing, unreadable, oversized or
// damaged file gives no account (or the accounts it still describes
// completely) and never an error.

#include "shared/MailRecords.h"

#include <QList>
#include <QString>
#include <QStringList>

enum class MailSecurity { None, StartTls, Tls };

// One server of an account, as the mail program wrote it. Port 0: the
// program's default for the protocol and security.
struct MailProgramServer {
    QString Host;
    int Port = 0;
    MailSecurity Security = MailSecurity::None;
    QString UserName;
    bool UseAuth = false; // the outgoing server asks for a log-in
};

struct MailProgramAccount {
    QString Name;        // unique among the accounts found
    QString Program;     // "Thunderbird" or "Evolution"
    QString Protocol;    // "pop3" or "imap"
    MailProgramServer Incoming;
    MailProgramServer Smtp; // Host empty: no outgoing server
    SmtpAddress Sender;
    QString Organization;
};

// Where the mail programs keep their settings: the user's home folder and
// the configuration folder (XDG_CONFIG_HOME; empty: Home + "/.config").
struct MailProgramPlaces {
    QString Home;
    QString ConfigHome;
    // From the environment (HOME and XDG_CONFIG_HOME).
    static MailProgramPlaces Current();
};

// The POP3 and IMAP accounts of the Thunderbird profiles listed in the
// profiles.ini of ProfilesFolder (the default profile first, each profile's
// default account first).
QList<MailProgramAccount> ReadThunderbirdAccounts(const QString &ProfilesFolder);
// The POP3 and IMAP accounts among Evolution's sources in SourcesFolder.
QList<MailProgramAccount> ReadEvolutionAccounts(const QString &SourcesFolder);
// Every account of both programs at their usual places (also those of the
// snap and flatpak packages), Thunderbird first; names made unique.
QList<MailProgramAccount> ReadMailProgramAccounts(const MailProgramPlaces &Places);

// The account's servers as the program's account records. The password is
// always empty; a port of 0 becomes the protocol's default. POP3 has no
// STARTTLS here: an account that asks for it is read as TLS, on port 995
// when it was on the standard port 110.
PopServerSettings PopSettingsOf(const MailProgramAccount &Account);
SmtpServerSettings SmtpSettingsOf(const MailProgramAccount &Account);
ImapServerSettings ImapSettingsOf(const MailProgramAccount &Account);

// The outgoing server proposed for an IMAP account that has none: the
// outgoing server of the mail program's account on the same IMAP server
// (Source: the program's name), else the account's own server ("imap."
// names become "smtp.") on the submission port 587 with STARTTLS and a
// log-on (Source empty). No server when the account has none.
SmtpServerSettings ProposedOutgoingServer(const ImapServerSettings &Account, QString *Source = nullptr);

// The places the routines below read; tests point them at fixtures.
// nullptr: the environment's.
void SetMailProgramPlaces(const MailProgramPlaces *Places);

// The accounts of the user's mail programs, as the account routines see
// them (read afresh on each call).
QList<MailProgramAccount> MailProgramAccounts();
// "Thunderbird", "Evolution", or "Thunderbird or Evolution" for the
// programs of Accounts, in the order found; empty without accounts.
QString MailProgramsText(const QList<MailProgramAccount> &Accounts);

// The names of the mail program's accounts (POP3 and IMAP); true when there
// is one. Errors are ignored.
bool GetMailProgramAccountNames(QStringList &List);
// The POP and SMTP settings of the account (the default account when
// AccountName is empty), its organisation and its sender address. Pop and
// Smtp start as the defaults; no account keeps them. An unknown account is
// an error, shown when ShowErrors; false then.
bool GetMailProgramAccountSettings(const QString &AccountName, PopServerSettings &Pop, SmtpServerSettings &Smtp,
                               bool ShowErrors, QString &Organization, SmtpAddress &Sender);
// One half of the above for a named account, errors shown. An account that
// is not a POP3 account has no POP settings (false, the defaults).
bool GetMailProgramAccountPOPSettings(const QString &AccountName, PopServerSettings &Pop);
bool GetMailProgramAccountSMTPSettings(const QString &AccountName, SmtpServerSettings &Smtp);
// The IMAP settings of a named IMAP account; false for any other.
bool GetMailProgramAccountIMAPSettings(const QString &AccountName, ImapServerSettings &Imap);
// The same for the default account of each kind (the first POP3 account,
// the first with an outgoing server, the first IMAP account, the first with
// a sender address), errors not shown; false when there is none.
bool GetDefaultMailProgramAccountPOPSettings(PopServerSettings &Pop);
bool GetDefaultMailProgramAccountSMTPSettings(SmtpServerSettings &Smtp);
bool GetDefaultMailProgramAccountIMAPSettings(ImapServerSettings &Imap);
bool GetDefaultMailProgramAccountSender(SmtpAddress &Sender, QString &Organization);
