#pragma once
// A change of the account the Inbox's messages come from.
//
// The Inbox mirrors the IMAP account's retrieval and pending folders, or the
// local Maildir: those records name their originals there (MessageID
// "imap/..." or "maildir/..."), a retrieval removes the ones whose originals
// it does not see again, and answering or deleting one acts on its original.
// The messages of a POP3 account are the program's own copies (the server
// deleted them when they came): nothing but the user removes them.
//
// The settings keep which account the records came from (InboxAccount, a
// MailAccountKey). When they name another one (another IMAP user or server,
// another Maildir, another way of retrieving), the change is told before it
// is made, with what becomes of the old account's records, and the user
// decides: they stay as the program's own copies (no longer tied to the old
// account; pending ones keep their due dates and comments), they are removed
// (their messages stay in the old account), or the change is not made. The
// Options dialog asks when OK applies the settings; a retrieval asks before
// it starts, so that a change made in any other way removes nothing unasked.

#include <QString>

class LiveSettings;

// The account a retrieval method and its settings name: "imap:" or "pop3:"
// with the user name, "@", the server, ":" and the port the retrieval
// connects to ("imap:alice@mail.example.com:993"), or "maildir:" with the
// folder; empty when no method is set. Another port is another server, so
// another account; the server's case, the security on the same port and the
// password are not. Keys kept from before they held the port
// ("imap:alice@mail.example.com") are taken as the account of the same kind,
// user name and server, on whatever port.
QString MailAccountKey(const LiveSettings &Settings);
// The account of a key in words: "the IMAP account alice on
// mail.example.com, port 993".
QString MailAccountDescription(const QString &Key);

// Where the change is met: at OK in the Options, or before a retrieval.
enum class AccountChangeMoment { OptionsOK, Retrieval };

// A change from the account the records came from to the one the settings
// name, with the old account's records in the Inbox.
struct MailAccountChange {
    QString OldKey;
    QString NewKey;
    int Records = 0;   // the old account's records
    int Pending = 0;   // of them pending

    // The records name their originals in the old account (it is an IMAP
    // account or a Maildir), so they cannot stay as they are.
    bool OldRecordsMirror() const;
    // What the user is told (and asked, for records that mirror the old
    // account). New is the settings the change leads to: with the IMAP
    // account and a pending folder, the text says where pending messages go.
    QString Text(AccountChangeMoment Moment, const LiveSettings &New) const;
};

// The change Settings make to the account of Settings.InboxAccount, counted
// in the open database's Inbox (no records without one).
MailAccountChange PendingMailAccountChange(const LiveSettings &Settings);

// Tells and asks about a change of account before it is made, and does what
// the user chose with the old account's records. True when the settings
// may be used (Settings.InboxAccount then names their account); false when
// the user keeps the old account (or the records could not be dealt with,
// which is shown). Settings.InboxAccount empty: the records are taken to be
// of the account the settings name.
bool ConfirmMailAccountChange(LiveSettings &Settings, AccountChangeMoment Moment);

// Each record a retrieval stores notes the account it came from, so that a
// change of account counts and deals with that account's records only. The
// run takes the key of the last Inbox record before it stores anything
// (0 without records or database), and when it ends the records stored
// since note Key. Neither raises: a failure is logged.
qint64 LastInboxRecordKey();
void NoteInboxRecordsAccount(qint64 After, const QString &Key);

// When the settings do not know yet which account the records came from
// (settings written before they kept it): the one they name. A key kept
// without the port that names their account is written anew with it.
void AdoptInboxMailAccount(LiveSettings &Settings);
