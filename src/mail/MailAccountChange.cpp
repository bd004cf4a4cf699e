#include "mail/MailAccountChange.h"

#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "data/FieldNames.h"
#include "data/MessageRecords.h"
#include "mail/AccountCertificateStore.h"
#include "mail/MailStore.h"
#include "platform/Database.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "settings/LiveSettings.h"
#include "settings/WindowPlaces.h"
#include "shared/GeneralRoutines.h"

#include <QDir>

namespace {

const QString kImapKey = QStringLiteral("imap:");
const QString kPop3Key = QStringLiteral("pop3:");
const QString kMaildirKey = QStringLiteral("maildir:");
const QString kParagraph = QStringLiteral("\r\n\r\n");
const Routine kChangeRoutine("ConfirmMailAccountChange");

// A server account's key: the kind, the user name, "@", the server and
// ":" with the port the retrieval connects to; a server that holds colons
// (an IPv6 address) in brackets: "imap:alice@[::1]:993".
QString ServerKey(const QString &Kind, const QString &UserName, const QString &Server, int Port)
{
    QString host = Server.trimmed().toLower();
    if (host.contains(QLatin1Char(':')))
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return Kind + UserName.trimmed() + QLatin1Char('@') + host + QLatin1Char(':') + QString::number(Port);
}

// A server account's key taken apart. Keys written before they held the
// port ("imap:alice@mail.example.com") have none: Port 0.
struct ServerKeyParts {
    QString Kind;   // kImapKey or kPop3Key; empty: no server account's key
    QString UserName;
    QString Server;
    int Port = 0;
};

ServerKeyParts SplitServerKey(const QString &Key)
{
    ServerKeyParts parts;
    for (const QString &kind : {kImapKey, kPop3Key})
        if (Key.startsWith(kind))
            parts.Kind = kind;
    if (parts.Kind.isEmpty())
        return parts;
    const QString rest = Key.mid(parts.Kind.size());
    const int at = int(rest.lastIndexOf(QLatin1Char('@')));
    parts.UserName = rest.left(at);
    QString host = rest.mid(at + 1);
    QString port;
    if (host.startsWith(QLatin1Char('['))) {
        const int close = int(host.indexOf(QStringLiteral("]:")));
        if (close > 0) {
            port = host.mid(close + 2);
            host = host.mid(1, close - 1);
        }
    } else if (host.count(QLatin1Char(':')) == 1) {
        const int colon = int(host.indexOf(QLatin1Char(':')));
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    bool number = false;
    const int value = port.toInt(&number);
    if (!port.isEmpty() && (!number || value <= 0)) {
        // Not a port: an old key whose server held a colon.
        host = rest.mid(at + 1);
    } else if (number) {
        parts.Port = value;
    }
    parts.Server = host;
    return parts;
}

// The key a server account had before keys held the port; for other keys
// the key itself.
QString OldFormOf(const QString &Key)
{
    const ServerKeyParts parts = SplitServerKey(Key);
    if (parts.Kind.isEmpty())
        return Key;
    return parts.Kind + parts.UserName + QLatin1Char('@') + parts.Server;
}

// The kept key names the account of the current key: the same, or the
// same kind, user name and server written before keys held the port.
bool SameAccount(const QString &Kept, const QString &Current)
{
    if (Kept == Current)
        return true;
    const ServerKeyParts kept = SplitServerKey(Kept);
    return !kept.Kind.isEmpty() && kept.Port == 0 && Kept == OldFormOf(Current);
}

// The start of the entry IDs of the records an account's key mirrors; empty
// for an account whose records are the program's own copies.
QString IdPrefixOf(const QString &Key)
{
    if (Key.startsWith(kImapKey))
        return QStringLiteral("imap/");
    if (Key.startsWith(kMaildirKey))
        return QStringLiteral("maildir/");
    return QString();
}

// The records of an account's key, by the account each record notes it
// came from. For an IMAP account or a Maildir: those that name an original
// there; a record stored before records noted their account is taken to be
// of the account the settings kept, as only its records ever named
// originals; one that notes the account's key as written before keys held
// the port is the account's too. For a POP3 account: the program's own copies that it brought
// (the welcome message is none of them), not the copies kept from other
// accounts nor messages of no account.
QString RecordsWhere(const QString &Key)
{
    const QString id = QLatin1Char('"') + FieldNames::Inbox::MessageID + QLatin1Char('"');
    const QString account = QLatin1Char('"') + FieldNames::Inbox::Account + QLatin1Char('"');
    return IdPrefixOf(Key).isEmpty()
               ? QStringLiteral("(%1 IS NULL OR %1='') AND \"%2\"<>? AND %3 IN (?,?)")
                     .arg(id, FieldNames::Message::Subject, account)
               : QStringLiteral("%1 LIKE ? AND (%2 IS NULL OR %2='' OR %2 IN (?,?))").arg(id, account);
}

QVariantList RecordsParams(const QString &Key)
{
    const QString prefix = IdPrefixOf(Key);
    if (prefix.isEmpty())
        return {WelcomeMessageSubject, Key, OldFormOf(Key)};
    return {prefix + QLatin1Char('%'), Key, OldFormOf(Key)};
}

bool InboxOpen() { return theDataModule && theDataModule->DatabaseOpen() && theDataModule->tblInbox; }

// The old account's records stay in the Inbox, tied to no account: the
// program's own copies, as a POP3 account's messages are.
void KeepRecordsAsCopies(const QString &Key)
{
    Table *inbox = theDataModule->tblInbox;
    const QString sql = QStringLiteral("UPDATE \"%1\" SET \"%2\"='' WHERE ")
                            .arg(inbox->TableName(), FieldNames::Inbox::MessageID) +
                        RecordsWhere(Key);
    if (!theDataModule->ExecuteSQL(inbox, sql, RecordsParams(Key)))
        throw EDatabaseError(QStringLiteral("Unable to update database"));
}

// The old account's records leave the Inbox with their attachments; their
// messages stay in the old account.
void RemoveRecords(const QString &Key)
{
    const SqlResult rows = theDataModule->DBVdr().Select(
        QStringLiteral("SELECT \"%1\" FROM \"%2\" WHERE ").arg(FieldNames::Index, TableNames::Inbox) +
            RecordsWhere(Key),
        RecordsParams(Key));
    QStringList keys;
    for (const QVariantList &row : rows.rows)
        keys << QString::number(row.value(0).toLongLong());
    if (!keys.isEmpty())
        RemoveOldInboxMessages(QStringLiteral("%1 IN (%2)").arg(FieldNames::Index, keys.join(QLatin1Char(','))),
                               false);
}

// "2 messages of the IMAP account ... (1 of them pending)".
QString RecordsText(int Records, int Pending, const QString &Of)
{
    QString text = CountOf(Records, QStringLiteral("message"), QStringLiteral("messages")) + Of;
    if (Pending > 0)
        text += QStringLiteral(" (%1 of them pending)").arg(Pending);
    return text;
}

} // namespace

QString MailAccountKey(const LiveSettings &Settings)
{
    switch (Settings.RetrieveMethod) {
    case RetrievalMethod::ImapAccount:
        return ServerKey(kImapKey, Settings.ImapServer.UserName, Settings.ImapServer.Server,
                         ImapAccountPort(Settings.ImapServer));
    case RetrievalMethod::Pop3:
        return ServerKey(kPop3Key, Settings.PopServer.UserName, Settings.PopServer.Server,
                         Settings.PopServer.Port > 0 ? Settings.PopServer.Port : 110);
    case RetrievalMethod::LocalMaildir:
        return kMaildirKey + QDir::cleanPath(MaildirStore::RootFor(Settings.MaildirPath));
    default:
        return QString();
    }
}

QString MailAccountDescription(const QString &Key)
{
    const ServerKeyParts parts = SplitServerKey(Key);
    if (!parts.Kind.isEmpty())
        return QStringLiteral("the %1 account %2 on %3")
                   .arg(parts.Kind == kImapKey ? QStringLiteral("IMAP") : QStringLiteral("POP3"), parts.UserName,
                        parts.Server) +
               (parts.Port > 0 ? QStringLiteral(", port %1").arg(parts.Port) : QString());
    if (Key.startsWith(kMaildirKey))
        return QStringLiteral("the local Maildir ") + Key.mid(kMaildirKey.size());
    return QStringLiteral("no mail account");
}

bool MailAccountChange::OldRecordsMirror() const { return !IdPrefixOf(OldKey).isEmpty(); }

QString MailAccountChange::Text(AccountChangeMoment Moment, const LiveSettings &New) const
{
    const QString from = MailAccountDescription(OldKey);
    QString text = QStringLiteral("You are changing the mail account Vandor Relay retrieves your messages from:") +
                   kParagraph + QStringLiteral("Old: ") + from + QStringLiteral("\r\nNew: ") +
                   MailAccountDescription(NewKey) + kParagraph;
    if (OldRecordsMirror()) {
        text += QStringLiteral("Your Inbox holds ") + RecordsText(Records, Pending, QStringLiteral(" of ") + from) +
                QStringLiteral(".  The messages themselves stay in that account.") + kParagraph +
                QStringLiteral("Yes: keep them in your Inbox as Vandor Relay's own copies, pending ones with their due "
                               "dates and comments; answering or deleting one then leaves the old account as it is.") +
                QStringLiteral("\r\nNo: remove them from your Inbox; they come back as new messages if you change back "
                               "to the old account, pending ones without their due dates and comments.") +
                (Moment == AccountChangeMoment::OptionsOK
                     ? QStringLiteral("\r\nCancel: keep the old account.")
                     : QStringLiteral("\r\nCancel: retrieve nothing now (the account can be changed back under ") +
                           WindowPlaces::OptionsInbox + QStringLiteral(")."));
    } else {
        text += QStringLiteral("The ") + RecordsText(Records, Pending, QStringLiteral(" retrieved from ") + from) +
                (Records == 1 ? QStringLiteral(" stays in your Inbox: it is Vandor Relay's own copy, kept until you "
                                               "answer or delete it.")
                              : QStringLiteral(" stay in your Inbox: they are Vandor Relay's own copies, kept until "
                                               "you answer or delete them."));
    }
    if (New.RetrieveMethod == RetrievalMethod::ImapAccount && !New.PendingMessageFolder.trimmed().isEmpty())
        text += kParagraph + QStringLiteral("Messages you move to Pending go to the folder, ") +
                New.PendingMessageFolder.trimmed() +
                QStringLiteral(", of the new account; when it has no such folder, Vandor Relay offers to create it.");
    return text;
}

MailAccountChange PendingMailAccountChange(const LiveSettings &Settings)
{
    MailAccountChange change;
    change.OldKey = Settings.InboxAccount;
    change.NewKey = MailAccountKey(Settings);
    if (SameAccount(change.OldKey, change.NewKey) || change.OldKey.isEmpty() || !InboxOpen())
        return change;
    Database &db = theDataModule->DBVdr();
    const QString from = QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE ").arg(TableNames::Inbox) +
                         RecordsWhere(change.OldKey);
    change.Records = db.SelectValue(from, RecordsParams(change.OldKey), 0).toInt();
    change.Pending = db.SelectValue(from + QStringLiteral(" AND \"%1\"=3").arg(FieldNames::Inbox::Status),
                                    RecordsParams(change.OldKey), 0)
                         .toInt();
    return change;
}

bool ConfirmMailAccountChange(LiveSettings &Settings, AccountChangeMoment Moment)
{
    const MailAccountChange change = PendingMailAccountChange(Settings);
    if (change.OldKey == change.NewKey)
        return true;
    const auto adopt = [&Settings, &change] {
        Settings.InboxAccount = change.NewKey;
        return true;
    };
    if (change.OldKey.isEmpty() || SameAccount(change.OldKey, change.NewKey))
        return adopt();
    Log(kChangeRoutine, QStringLiteral("From %1 to %2: %3 records, %4 pending")
                      .arg(change.OldKey, change.NewKey)
                      .arg(change.Records)
                      .arg(change.Pending));
    // Nothing of the old account to tell about; and a retrieval leaves the
    // program's own copies as they are without a word.
    if (change.Records == 0 || (!change.OldRecordsMirror() && Moment == AccountChangeMoment::Retrieval))
        return adopt();
    Prompter &prompter = *Services().prompter;
    const QString text = change.Text(Moment, Settings);
    if (!change.OldRecordsMirror()) {
        if (prompter.Message(text, MsgKind::Information, mbOKCancel) != mrOK)
            return false;
        return adopt();
    }
    // Yes, the answer that loses nothing, is the default.
    const ModalResult answer = prompter.Message(text, MsgKind::Warning, mbYesNoCancel, QString(), mbYes);
    if (answer != mrYes && answer != mrNo) {
        Log(kChangeRoutine, QStringLiteral("The account stays as it was"));
        return false;
    }
    try {
        if (answer == mrYes)
            KeepRecordsAsCopies(change.OldKey);
        else
            RemoveRecords(change.OldKey);
    } catch (const std::exception &e) {
        LogError(kChangeRoutine, e);
        ShowError(QStringLiteral("The messages of ") + MailAccountDescription(change.OldKey) +
                  QStringLiteral(" could not be dealt with: ") + ErrorText(e));
        return false;
    }
    Log(kChangeRoutine, answer == mrYes ? QStringLiteral("Kept as copies") : QStringLiteral("Removed"));
    return adopt();
}

qint64 LastInboxRecordKey()
{
    if (!InboxOpen())
        return 0;
    try {
        return theDataModule->DBVdr()
            .SelectValue(QStringLiteral("SELECT MAX(\"%1\") FROM \"%2\"").arg(FieldNames::Index, TableNames::Inbox),
                         {}, 0)
            .toLongLong();
    } catch (const std::exception &e) {
        LogError(Routine("LastInboxRecordKey"), e);
        return 0;
    }
}

void NoteInboxRecordsAccount(qint64 After, const QString &Key)
{
    if (Key.isEmpty() || !InboxOpen())
        return;
    Table *inbox = theDataModule->tblInbox;
    const QString account = QLatin1Char('"') + FieldNames::Inbox::Account + QLatin1Char('"');
    const QString sql = QStringLiteral("UPDATE \"%1\" SET %2=? WHERE \"%3\">? AND (%2 IS NULL OR %2='')")
                            .arg(inbox->TableName(), account, FieldNames::Index);
    try {
        if (!theDataModule->ExecuteSQL(inbox, sql, {Key, After}))
            Log(Routine("NoteInboxRecordsAccount"), QStringLiteral("ERROR: Unable to update database"));
    } catch (const std::exception &e) {
        LogError(Routine("NoteInboxRecordsAccount"), e);
    }
}

void AdoptInboxMailAccount(LiveSettings &Settings)
{
    const QString key = MailAccountKey(Settings);
    if (Settings.InboxAccount.isEmpty() || SameAccount(Settings.InboxAccount, key))
        Settings.InboxAccount = key;
}
