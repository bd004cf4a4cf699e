#pragma once
// Small value records passed around by everything that handles mail (an
// address with its display name, one outgoing message, the POP3 and SMTP
// account settings) and the text rules for mail addresses, person names,
// inline-attachment references and reply/forward subject prefixes.
// Every routine is a pure function of its arguments and never raises.

#include "platform/MessageThreading.h"
#include "shared/PostalAddress.h"
#include <QString>
#include <QStringList>

// One mail address: display name first, then (normally) the bare address.
struct SmtpAddress {
    QString Name;
    QString Address;
};

// One message to send; Body holds HTML when HTMLFormat is set.
struct OutgoingMessage {
    QString Subject;
    QString Body;
    QString PlainTextBody;
    bool HTMLFormat = false;
    QString CharSet;
    bool Urgent = false;
    // Where the message stands in a conversation: the headers a reply or a
    // forward carries (empty for a new message).
    MessageThreading Threading;
    // Where answers to the message go when not to its sender (the Reply-To
    // header); no address: to the sender.
    SmtpAddress ReplyTo{};
};

// One POP3 account. The password is held in plain text in memory.
struct PopServerSettings {
    QString Server;
    QString UserName;
    QString Password;
    bool UseSSL = false;
    int Port = 110;
};

// One SMTP account.
struct SmtpServerSettings {
    QString Server;
    bool UseAuth = false;
    QString UserName;
    QString Password;
    bool UseSSL = false;
    int Port = 25;
};

// The user's IMAP account: where the mail program's messages live, so that a
// message marked, moved or deleted here is marked, moved or deleted in every
// client of the account. UseSSL = TLS from the first byte; UseStartTLS
// upgrades a plain connection (ignored when UseSSL is on). ServerFilesSent:
// the server files sent mail itself, so no copy is appended to Sent.
// Outgoing: the account's outgoing (submission) server, through which the
// sending method "Via your mail account (IMAP)" sends; of it only Server,
// Port, UseSSL and UseAuth are the account's own: it logs on with the
// account's user name and password. No server: none is set.
struct ImapServerSettings {
    QString Server;
    QString UserName;
    QString Password;
    bool UseSSL = true;
    bool UseStartTLS = false;
    int Port = 993;
    bool ServerFilesSent = false;
    SmtpServerSettings Outgoing{QString(), true, QString(), QString(), true, 587};
};

// ---- Records ---------------------------------------------------------------

// Stores both texts and applies NormalizeSmtpAddress.
SmtpAddress MakeSmtpAddress(const QString &Address, const QString &Name);
void SetSmtpAddress(SmtpAddress &Rec, const QString &Address, const QString &Name);
// Address := Text trimmed (Name kept), then NormalizeSmtpAddress: a free text
// "Name <address>" fills an empty name and leaves the bare address.
void SetSmtpAddressFromText(SmtpAddress &Rec, const QString &Text);
void ClearSmtpAddress(SmtpAddress &Rec);
SmtpAddress EmptySmtpAddress();
// FormatNameAddress (Rec.Address, Rec.Name).
QString FormatSmtpAddress(const SmtpAddress &Rec);
// The first "@" of the address stands after its first character.
bool HasSmtpAddress(const SmtpAddress &Rec);
// The address holds no "@" at all.
bool NoSmtpAddress(const SmtpAddress &Rec);

// Copies the arguments; a plain message without a plain-text body gets Body.
OutgoingMessage MakeOutgoingMessage(const QString &Subject, const QString &Body, const QString &PlainTextBody, bool HTMLFormat,
                       const QString &CharSet, bool Urgent);
OutgoingMessage MakePlainOutgoingMessage(const QString &Subject, const QString &Body, bool Urgent);
void ClearOutgoingMessage(OutgoingMessage &Msg);
// PlainTextBody for an HTML message, otherwise Body.
QString OutgoingMessagePlainText(const OutgoingMessage &Msg);

PopServerSettings DefaultPopServerSettings();
SmtpServerSettings DefaultSmtpServerSettings();
PopServerSettings MakePopServerSettings(const QString &Server, const QString &UserName, const QString &Password,
                                         bool UseSSL, int Port);
SmtpServerSettings MakeSmtpServerSettings(const QString &Server, bool UseAuth, const QString &UserName,
                                           const QString &Password, bool UseSSL, int Port);

// ---- Ports -------------------------------------------------------------------

// The kinds of server whose port follows the choice of encryption.
enum class MailServerKind { Pop3, Imap, Smtp };
// The port a server's box shows once its encryption is turned on (Encrypted)
// or off: the usual port of the new choice when Port is the usual one of the
// other (POP3 995 and 110, IMAP 993 and 143, SMTP 465 and 25) or none;
// otherwise Port as it is: a port of the user's own, or SMTP's submission
// port 587, which serves either way (made secure with STARTTLS when
// encrypted).
int PortForEncryption(MailServerKind Kind, bool Encrypted, int Port);

// ---- Address texts -----------------------------------------------------------

// Cleans Name (or takes it from Address when empty), turns "Last, First" round
// and reduces Address to the bare address.
void NormalizeSmtpAddress(QString &Address, QString &Name);
// Trimmed text without its enclosing double quotes; empty when it holds "@".
// A name written in quotes by FormatNameAddress loses its escapes as well.
QString CleanDisplayName(const QString &Text);
// The display-name part of "Name <address>" or "Name [address]".
QString ExtractNamePart(const QString &Text);
// The address between "<" ">" or "[" "]" without a "MAILTO:" prefix; a text
// without brackets comes back unchanged.
QString ExtractBareAddress(const QString &Text);
// The bare address of a recipient entry, trimmed and in lower case: the key
// that tells whether two entries name one recipient.
QString RecipientKey(const QString &Entry);
// "<" or "[" anywhere, and ">" or "]" after the first character.
bool HasAddressBrackets(const QString &Text);
// "Name <address>", or the trimmed address alone when the name is empty,
// equals the address or the address already holds "<". A name with "," or a
// double quote is written in double quotes (inner quotes and backslashes
// escaped) so that comma-separated lists keep it whole.
QString FormatNameAddress(const QString &Address, const QString &Name);

// The text after the first "@"; only up to its first "." unless WholeDomain;
// Capitalize lower-cases it with an upper-case first letter.
QString ExtractEmailDomain(const QString &Address, bool WholeDomain, bool Capitalize);
// The text after the last "." (the whole text without one).
QString ExtractLastDotPart(const QString &Text);
// "*@" + the whole, capitalised domain.
QString DomainWildcard(const QString &Address);
// True when List (compared without case) holds the address (ByAddress) or its
// "*@domain" wildcard (ByDomain).
bool AddressInList(const SmtpAddress &Rec, const QStringList &List, bool ByAddress, bool ByDomain);
// An Exchange-style address: holds "/CN" (any case) and no "@".
bool IsExchangeAddress(const QString &Text);

// ---- Person names -------------------------------------------------------------

// Splits a full name into first and last name: one honorific dropped,
// "Last, First" turned round, glued initials parted, surname particles kept
// with the last name, middle words dropped.
void SplitPersonName(const QString &FullName, QString &FirstName, QString &LastName);
QString GetFirstName(const QString &FullName);
QString GetLastName(const QString &FullName);
// "Lee, Ann" gives "Ann Lee"; a name without a comma (or starting with one) is
// returned unchanged.
QString ReverseCommaName(const QString &Name);
// Both parts with an upper-case first letter, joined by one blank, trimmed.
QString JoinPersonName(const QString &FirstName, const QString &LastName);
// At least 7 characters after trimming, a blank, and no "@".
bool LooksLikePersonName(const QString &Text);

// ---- Inline-attachment references ----------------------------------------------

// "CID//" + content id + "///" + file name, "CID//" + file name without a
// content id, or the plain file name when IsCid is false. Angle brackets
// around the content id are dropped.
QString MakeCidReference(const QString &FileName, bool IsCid, const QString &ContentId);
void ParseCidReference(const QString &Ref, QString &FileName, bool &IsCid, QString &ContentId);
QString CidReferenceFileName(const QString &Ref);
QString CidReferenceId(const QString &Ref);
bool IsCidReference(const QString &Ref);

// ---- Subjects --------------------------------------------------------------------

// The subject without any chain of "RE:", "FW:" and "FWD:" prefixes.
QString StripSubjectPrefixes(const QString &Subject);
// "RE:" or "FW:" (when the subject starts with one) + " " + the stripped subject.
QString NormalizeSubjectPrefix(const QString &Subject);
