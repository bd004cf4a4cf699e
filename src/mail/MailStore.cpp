/*
 * Works on mail messages named by text entry ids, over two stores: an IMAP account reached through
 * one client connection, and a Maildir on disk. An IMAP id carries mailbox, UIDVALIDITY, UID and
 * Message-ID; it is parsed, then located on the server, which selects the mailbox that the flag
 * and move commands after it act on. The folder list and the namespace are kept for one session:
 * opening drops both, creating a folder drops the list. The Maildir side keeps nothing but its
 * root path and reads the folders afresh on each call, since flags are part of the file names and
 * change under it. In both stores deleting means marking the message and moving it to a Trash
 * folder, which is made when needed.
 */
#include "mail/MailStore.h"
#include "mail/AccountCertificateStore.h"

#include "platform/Errors.h"
#include "settings/LiveSettings.h"
#include "settings/WindowPlaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QUrl>

#include <algorithm>

namespace {

// The prefix tells the two kinds of entry id apart. Ids already handed out no longer parse when it
// changes.
const QString kImapPrefix = QStringLiteral("imap/");
const QString kMaildirPrefix = QStringLiteral("maildir/");

// The slash is escaped too, so "INBOX/Orders" becomes "INBOX%2FOrders" and cannot be mistaken for
// a separator of the entry id. The result is plain ASCII, so Latin-1 loses nothing.
QString Encode(const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); }

QString Decode(const QString &s) { return QUrl::fromPercentEncoding(s.toLatin1()); }

// Accepts 1 to 4294967295, the range IMAP gives UIDs and UIDVALIDITY; 0 is free to mean "not
// found" elsewhere. Leaves value untouched on failure.
bool ParseUid(const QString &text, quint32 &value)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    // toULongLong would take a leading plus sign, hence the test for it.
    if (!ok || v == 0 || v > 0xffffffffULL || text.startsWith(QLatin1Char('+')))
        return false;
    value = quint32(v);
    return true;
}

// A Message-ID fit for a SEARCH: printable ASCII without quotes or
// backslashes; anything else is not searched for.
bool SearchableMessageId(const QString &id)
{
    if (id.isEmpty() || id.size() > 900)
        return false;
    // The id is put between quotes in the SEARCH command as it stands, without escaping, so a
    // quote, backslash or line break in it would break the command.
    for (QChar c : id)
        if (c.unicode() <= 32 || c.unicode() >= 127 || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return false;
    return true;
}

} // namespace

QStringList MessageMarks::ImapFlags() const
{
    QStringList flags;
    if (Answered)
        flags << QStringLiteral("\\Answered");
    if (Seen)
        flags << QStringLiteral("\\Seen");
    return flags;
}

// Letters of the Maildir info suffix: R for replied, S for seen. Both marks give "RS".
QString MessageMarks::MaildirFlags() const
{
    return QString(Answered ? QStringLiteral("R") : QString()) + (Seen ? QStringLiteral("S") : QString());
}

// UIDVALIDITY 7, UID 42, mailbox "INBOX/Orders" and Message-ID "a@b" give
// "imap/7/42/INBOX%2FOrders/a%40b".
QString ImapEntryId::ToString() const
{
    return kImapPrefix + QString::number(UidValidity) + QLatin1Char('/') + QString::number(Uid) + QLatin1Char('/') +
           Encode(Mailbox) + QLatin1Char('/') + Encode(MessageId);
}

// Reads what ToString writes. Id is assigned only once the whole text has proved good, so a failed
// parse leaves the caller's value as it was.
bool ImapEntryId::Parse(const QString &Text, ImapEntryId &Id)
{
    if (!Text.startsWith(kImapPrefix))
        return false;
    const QStringList parts = Text.mid(kImapPrefix.size()).split(QLatin1Char('/'));
    // split keeps empty parts, so an id without a Message-ID still has four.
    if (parts.size() != 4)
        return false;
    ImapEntryId id;
    if (!ParseUid(parts.at(0), id.UidValidity) || !ParseUid(parts.at(1), id.Uid))
        return false;
    id.Mailbox = Decode(parts.at(2));
    id.MessageId = Decode(parts.at(3));
    // The mailbox is required, the Message-ID is not; without one the message cannot be found
    // again after the server has renumbered the mailbox.
    if (id.Mailbox.isEmpty())
        return false;
    Id = id;
    return true;
}

// Holds the name without its flags, so the id stays valid when the message is marked or goes from
// new to cur.
QString MaildirEntryId(const QString &UniqueName) { return kMaildirPrefix + UniqueName; }

bool ParseMaildirEntryId(const QString &Text, QString &UniqueName)
{
    if (!Text.startsWith(kMaildirPrefix))
        return false;
    const QString name = Text.mid(kMaildirPrefix.size());
    // The name must be a single visible file name: a slash would make it a path, and names with a
    // leading dot are not listed by Messages.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.startsWith(QLatin1Char('.')))
        return false;
    UniqueName = name;
    return true;
}

// Gives the id of the first Message-ID field without its angle brackets, or an empty string when
// there is none. Pass the header alone: the search does not stop at a blank line and would match a
// body line as well.
QString HeaderMessageId(const QByteArray &Header)
{
    const QList<QByteArray> lines = Header.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i);
        if (!line.toLower().startsWith("message-id:"))
            continue;
        QByteArray value = line.mid(11);
        // Folded onto the next lines.
        for (int k = i + 1; k < lines.size() && !lines.at(k).isEmpty() &&
                            (lines.at(k).at(0) == ' ' || lines.at(k).at(0) == '\t');
             ++k)
            value += lines.at(k);
        value = value.left(998).trimmed();
        const int open = value.indexOf('<');
        // Without '<' open is -1 and this search starts at 0. The brackets are cut only when both
        // are there in the right order; otherwise the whole value is used.
        const int close = value.indexOf('>', open + 1);
        if (open >= 0 && close > open)
            value = value.mid(open + 1, close - open - 1);
        QString id;
        // Drops the line ends and blanks that folding left inside: "<a", CR and " b@c>" on the
        // next line become "ab@c".
        for (char c : value)
            if (static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) < 127)
                id += QLatin1Char(c);
        return id;
    }
    return QString();
}

// Finds the first field of that name, in any case, and joins its folded lines: "Subject: a"
// followed by a line holding a tab and "b" gives "a b". A missing field and an empty one both give
// an empty array.
QByteArray HeaderField(const QByteArray &Header, const QByteArray &Name)
{
    const QByteArray wanted = Name.toLower() + ':';
    const QList<QByteArray> lines = Header.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).toLower().startsWith(wanted))
            continue;
        QByteArray value = lines.at(i).mid(wanted.size());
        for (int k = i + 1; k < lines.size() && !lines.at(k).isEmpty() &&
                            (lines.at(k).at(0) == ' ' || lines.at(k).at(0) == '\t');
             ++k)
            value += ' ' + lines.at(k);
        return value.simplified();
    }
    return QByteArray();
}

// ---- the IMAP account -----------------------------------------------------------------------------

ImapStore::ImapStore(QObject *parent) : QObject(parent)
{
    // Owned through its Qt parent, so it is not deleted by hand.
    Client = new ImapClient(this);
    Client->setObjectName(QStringLiteral("IMAP"));
}

// QObject deletes its children after this body has run, so the log-out still has a client to work
// with.
ImapStore::~ImapStore() { Close(); }

// With UseOptions the account comes from the options and the call returns here with false by way
// of the other overload. With false it connects with whatever Client->Settings already holds.
void ImapStore::Open(bool UseOptions)
{
    if (UseOptions) {
        if (Options().ImapServer.Server.trimmed().isEmpty())
            throw EImapError(EImapError::ConnectFailed,
                             QStringLiteral("No IMAP server is set for your mail account (") + WindowPlaces::OptionsInbox +
                                 QStringLiteral(")."));
        Open(Options().ImapServer);
        return;
    }
    // The lists belong to the previous session, perhaps to another account, so they go before the
    // new connection is made.
    m_folders.clear();
    m_listed = false;
    m_namespaceRead = false;
    Client->Connect();
}

void ImapStore::Open(const ImapServerSettings &Account)
{
    if (Account.Server.trimmed().isEmpty())
        throw EImapError(EImapError::ConnectFailed, QStringLiteral("No IMAP server is set for your mail account."));
    Client->Settings.Host = Account.Server.trimmed();
    Client->Settings.Port = ImapAccountPort(Account);
    Client->Settings.UserName = Account.UserName;
    Client->Settings.Password = Account.Password;
    // UseSSL wins when both switches are set.
    Client->Settings.Tls = Account.UseSSL        ? ImapConnectionSettings::Security::ImplicitTls
                           : Account.UseStartTLS ? ImapConnectionSettings::Security::StartTls
                                                 : ImapConnectionSettings::Security::None;
    Open(false);
}

void ImapStore::Close()
{
    if (Client)
        Client->Logout();
}

bool ImapStore::IsOpen() const { return Client && Client->Connected(); }

// Asks the server once per session. A separate flag, not an empty list, records this, so an
// account without folders is not listed again; when List raises, the flag stays false and the next
// call retries.
QList<ImapMailbox> ImapStore::Folders()
{
    if (!m_listed) {
        m_folders = Client->List();
        m_listed = true;
    }
    return m_folders;
}

// Turns typed text into the server's spelling of the name; empty when no folder matches. Empty
// text means the Inbox, whose name IMAP treats as case-insensitive.
QString FindFolderIn(const QList<ImapMailbox> &folders, const QString &FolderText)
{
    const QString text = FolderText.trimmed();
    if (text.isEmpty() || text.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("INBOX");
    for (const ImapMailbox &box : folders)
        if (box.Name == text)
            return box.Name;
    // "Inbox/Orders" for "INBOX/Orders".
    for (const ImapMailbox &box : folders) {
        if (box.Delimiter.isNull() || !box.Name.startsWith(QStringLiteral("INBOX") + box.Delimiter))
            continue;
        // Only the first five letters, "INBOX", may differ in case: "Inbox/Orders" finds
        // "INBOX/Orders", "Inbox/orders" does not.
        if (box.Name.compare(text, Qt::CaseInsensitive) == 0 &&
            box.Name.mid(5) == text.mid(5))
            return box.Name;
    }
    return QString();
}

QString ImapStore::FindFolder(const QString &FolderText)
{
    // The Inbox is settled before Folders() is called, so naming it costs no folder listing.
    const QString text = FolderText.trimmed();
    if (text.isEmpty() || text.compare(QStringLiteral("INBOX"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("INBOX");
    return FindFolderIn(Folders(), text);
}

// For callers that need an existing folder: FindFolder's empty answer becomes an error here.
QString ImapStore::ResolveFolder(const QString &FolderText)
{
    const QString found = FindFolder(FolderText);
    if (found.isEmpty())
        throw EImapError(EImapError::ServerRefused, QStringLiteral("The folder, ") + FolderText.trimmed() +
                                                        QStringLiteral(", does not exist in your mail account"));
    return found;
}

// Use is a special-use attribute such as "\Sent". A folder the server marks with it comes first;
// the usual names are tried only for Sent and Trash. Empty when nothing fits, and it is the caller
// who then makes a folder.
QString ImapStore::SpecialFolder(const QString &Use)
{
    const QList<ImapMailbox> folders = Folders();
    for (const ImapMailbox &box : folders)
        if (box.Selectable() && box.SpecialUse().compare(Use, Qt::CaseInsensitive) == 0)
            return box.Name;
    QStringList names;
    if (Use.compare(QStringLiteral("\\Sent"), Qt::CaseInsensitive) == 0)
        names = {QStringLiteral("Sent"), QStringLiteral("Sent Items"), QStringLiteral("Sent Messages"),
                 QStringLiteral("INBOX.Sent")};
    else if (Use.compare(QStringLiteral("\\Trash"), Qt::CaseInsensitive) == 0)
        names = {QStringLiteral("Trash"), QStringLiteral("Deleted Items"), QStringLiteral("Deleted Messages"),
                 QStringLiteral("INBOX.Trash")};
    // The names form the outer loop, so "Sent" is preferred to "Sent Items" whatever order the
    // server lists them in.
    for (const QString &name : std::as_const(names))
        for (const ImapMailbox &box : folders)
            if (box.Selectable() && box.Name.compare(name, Qt::CaseInsensitive) == 0)
                return box.Name;
    return QString();
}

namespace {

// A folder name as typed, trimmed; raises for one no folder can have.
QString CheckedFolderName(const QString &Name)
{
    const QString name = Name.trimmed();
    if (name.isEmpty())
        throw EImapError(EImapError::ServerRefused, QStringLiteral("A folder needs a name"));
    // The asterisk and the percent sign are wildcards in IMAP's LIST command.
    for (QChar c : name)
        if (c.unicode() < 32 || c == QLatin1Char('*') || c == QLatin1Char('%'))
            throw EImapError(EImapError::ServerRefused,
                             QStringLiteral("A folder name cannot hold control characters, \"*\" or \"%\""));
    return name;
}

} // namespace

// Builds the full server name for one new level and raises when it cannot be made. With a
// delimiter of ".", Parent "INBOX" and Name "Orders" give "INBOX.Orders".
QString ImapStore::folderPath(const QString &Parent, const QString &Name)
{
    const QString name = CheckedFolderName(Name);
    // A delimiter inside the name would make the server see more than one level.
    const auto refuseDelimiter = [&name](QChar delimiter) {
        if (!delimiter.isNull() && name.contains(delimiter))
            throw EImapError(EImapError::ServerRefused, QStringLiteral("A folder name cannot hold \"") + delimiter +
                                                            QStringLiteral("\""));
    };
    if (Parent.trimmed().isEmpty()) {
        QString prefix;
        QChar delimiter;
        topLevel(prefix, delimiter);
        refuseDelimiter(delimiter);
        return prefix + name;
    }
    const QString parent = ResolveFolder(Parent);
    QChar delimiter;
    // A parent missing from the list, or listed without a delimiter, leaves this null and is
    // refused below.
    for (const ImapMailbox &box : Folders())
        if (box.Name == parent)
            delimiter = box.Delimiter;
    if (delimiter.isNull())
        throw EImapError(EImapError::ServerRefused,
                         QStringLiteral("The folder, ") + parent + QStringLiteral(", cannot hold sub-folders"));
    refuseDelimiter(delimiter);
    return parent + delimiter + name;
}

// Gives the prefix and delimiter for folders without a parent, asked for once per session. When no
// delimiter is known it stays null, and folderPath then checks the name for none.
void ImapStore::topLevel(QString &Prefix, QChar &Delimiter)
{
    if (!m_namespaceRead) {
        m_namespaceRead = true;
        if (!Client->PersonalNamespace(m_prefix, m_delimiter)) {
            // Without a namespace: at the top, as the Inbox stands.
            m_prefix.clear();
            m_delimiter = QChar();
            for (const ImapMailbox &box : Folders())
                if (box.Name == QLatin1String("INBOX"))
                    m_delimiter = box.Delimiter;
        }
    }
    Prefix = m_prefix;
    Delimiter = m_delimiter;
}

// Empty when the folder is not there yet, but an unusable name or an unknown parent still raises,
// as it would in CreateFolder.
QString ImapStore::ExistingFolder(const QString &Parent, const QString &Name)
{
    return FindFolder(folderPath(Parent, Name));
}

QString ImapStore::CreateFolder(const QString &Parent, const QString &Name)
{
    return createFolder(folderPath(Parent, Name));
}

// The text is taken as the full server name: no namespace prefix is added and delimiters are
// allowed, unlike in CreateFolder.
QString ImapStore::CreateNamedFolder(const QString &FolderText)
{
    return createFolder(CheckedFolderName(FolderText));
}

QString ImapStore::createFolder(const QString &full)
{
    Client->Create(full);
    // Cleared before subscribing, so the next Folders() call lists the new folder even when the
    // subscription raises.
    m_listed = false;
    // Mail programs that show subscribed folders only show it too. The folder
    // is made whatever the answer.
    try {
        Client->Subscribe(full);
    } catch (const EImapError &e) {
        // A refusal is only logged, but a lost session must reach the caller, whose next commands
        // would have no connection.
        if (e.SessionLost())
            throw;
        Log(Routine("CreateFolder"), QStringLiteral("Not subscribed to ") + full + QStringLiteral(": ") + ErrorText(e));
    }
    return full;
}

quint32 ImapStore::Locate(ImapEntryId &Id)
{
    const ImapSelected selected = Client->Select(Id.Mailbox);
    if (selected.UidValidity == Id.UidValidity) {
        // A UID means the same message only while UIDVALIDITY is unchanged. The search shows
        // whether it still exists; a message that is gone gives 0 without a try by Message-ID.
        if (!Client->UidSearch("UID " + QByteArray::number(Id.Uid)).isEmpty())
            return Id.Uid;
        return 0;
    }
    // Renumbered: found again by its Message-ID.
    if (!SearchableMessageId(Id.MessageId))
        return 0;
    const QList<quint32> uids =
        Client->UidSearch("HEADER Message-ID \"" + Id.MessageId.toLatin1() + '"');
    // Several messages may share one Message-ID: which of them this entry
    // was cannot be told here, and acting on another one must not happen.
    if (uids.size() != 1)
        return 0;
    // An id with UIDVALIDITY 7 and UID 42, in a mailbox now at 9 where the one hit is UID 5,
    // becomes 9 and 5.
    Id.UidValidity = selected.UidValidity;
    Id.Uid = uids.first();
    return Id.Uid;
}

// Use the returned id, not EntryID: its numbers may be newer than those in the text.
ImapEntryId ImapStore::locateOrRaise(const QString &EntryID)
{
    ImapEntryId id;
    if (!ImapEntryId::Parse(EntryID, id) || Locate(id) == 0)
        throw EImapError(EImapError::ServerRefused,
                         QStringLiteral("The message could not be located (") + EntryID + QStringLiteral(")"));
    return id;
}

void ImapStore::SetRead(const QString &EntryID, bool Read)
{
    const ImapEntryId id = locateOrRaise(EntryID);
    Client->UidStoreFlags({id.Uid}, {QStringLiteral("\\Seen")}, Read);
}

// An id that does not parse or whose message is gone gives false instead of an error; errors from
// the client still pass through.
bool ImapStore::Mark(const QString &EntryID, const MessageMarks &Marks)
{
    ImapEntryId id;
    if (!ImapEntryId::Parse(EntryID, id) || !Locate(id))
        return false;
    mark(id, Marks);
    return true;
}

// UIDs count within the selected mailbox, so Located.Mailbox must be selected when this is called.
void ImapStore::mark(const ImapEntryId &Located, const MessageMarks &Marks)
{
    if (!Marks.IsEmpty())
        Client->UidStoreFlags({Located.Uid}, Marks.ImapFlags(), true);
}

// Returns the entry id the message has after the move; the old one no longer leads to it.
QString ImapStore::Move(const QString &EntryID, const QString &Folder, const MessageMarks &Marks)
{
    ImapEntryId id = locateOrRaise(EntryID);
    // Resolved before marking, so an unknown folder raises while the message is still unchanged.
    const QString target = ResolveFolder(Folder);
    // Locate has left the message's mailbox selected.
    mark(id, Marks);
    // Nothing to move, but the id is written anew because Locate may have renumbered it.
    if (target == id.Mailbox)
        return id.ToString();
    const QMap<quint32, quint32> moved = Client->UidMove({id.Uid}, target);
    ImapEntryId result = id;
    result.Mailbox = target;
    // The map leads from old UID to new UID. The new one counts only together with the target's
    // own UIDVALIDITY, which selecting the target gives.
    if (moved.contains(id.Uid)) {
        result.Uid = moved.value(id.Uid);
        result.UidValidity = Client->Select(target).UidValidity;
        return result.ToString();
    }
    // Without COPYUID the new UID is found by the Message-ID.
    result.Uid = 0;
    const ImapSelected selected = Client->Select(target);
    result.UidValidity = selected.UidValidity;
    if (SearchableMessageId(id.MessageId)) {
        const QList<quint32> uids = Client->UidSearch("HEADER Message-ID \"" + id.MessageId.toLatin1() + '"');
        // The target may already hold a copy with this Message-ID. New arrivals get higher UIDs,
        // so of the hits 12 and 40 the 40 is taken.
        if (!uids.isEmpty())
            result.Uid = uids.last();
    }
    // The move itself has been done by now, so this error does not mean the message is still in
    // its old folder.
    if (result.Uid == 0)
        throw EImapError(EImapError::ServerRefused, QStringLiteral("The message was moved to ") + target +
                                                        QStringLiteral(" but could not be found there"));
    return result.ToString();
}

// Finds the Trash or makes it, first at the top level, then under the Inbox. When the Inbox offers
// no delimiter, the first refusal is raised again.
QString ImapStore::TrashFolder()
{
    const QString trash = SpecialFolder(QStringLiteral("\\Trash"));
    if (!trash.isEmpty())
        return trash;
    const QString name = QStringLiteral("Trash");
    try {
        return CreateFolder(QString(), name);
    } catch (const EImapError &e) {
        if (e.SessionLost())
            throw;
        // Servers whose folders all live under INBOX ("INBOX.Trash").
        for (const ImapMailbox &box : Folders())
            if (box.Name == QLatin1String("INBOX") && !box.Delimiter.isNull())
                return CreateFolder(box.Name, name);
        throw;
    }
}

void ImapStore::Delete(const QString &EntryID, const MessageMarks &Marks)
{
    DeleteLocated(locateOrRaise(EntryID), Marks);
}

// For an id whose numbers are already current, as Locate leaves it; they are not checked again.
void ImapStore::DeleteLocated(const ImapEntryId &Located, const MessageMarks &Marks)
{
    const QString trash = TrashFolder();
    // The mark and the move need the message's own mailbox selected, whatever was selected before.
    Client->Select(Located.Mailbox);
    mark(Located, Marks);
    // In the Trash already: it stays there.
    if (trash == Located.Mailbox)
        return;
    Client->UidMove({Located.Uid}, trash);
}

void ImapStore::FileSentMessage(const QByteArray &Message)
{
    QString sent = SpecialFolder(QStringLiteral("\\Sent"));
    if (sent.isEmpty())
        sent = CreateFolder(QString(), QStringLiteral("Sent"));
    // Stored as seen, so the user's own message does not show up as unread.
    Client->Append(sent, {QStringLiteral("\\Seen")}, Message);
}

// ---- the local Maildir ------------------------------------------------------------------------------

namespace {

// "unique:2,FLAGS" -> unique, flags.
void SplitMaildirName(const QString &fileName, QString &unique, QString &flags)
{
    const int info = fileName.indexOf(QStringLiteral(":2,"));
    // A name without the info suffix, as is usual in new, is all unique part and has no flags.
    unique = info < 0 ? fileName : fileName.left(info);
    flags = info < 0 ? QString() : fileName.mid(info + 3);
}

// Flags with Add and without Remove, each once, in ASCII order.
QString ChangedFlags(const QString &flags, const QString &add, const QString &remove)
{
    QString result;
    // Remove wins over Add, and duplicates fall away: "FS" with "R" added and "S" removed gives
    // "FR".
    for (QChar c : flags + add)
        if (!remove.contains(c) && !result.contains(c))
            result += c;
    std::sort(result.begin(), result.end());
    return result;
}

// The tmp folder is not asked for. An empty path is refused first, since it would otherwise test
// "/cur" and "/new" at the file system's root.
bool IsMaildir(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path + QStringLiteral("/cur")).isDir() &&
           QFileInfo(path + QStringLiteral("/new")).isDir();
}

} // namespace

MaildirStore::MaildirStore(const QString &Root) : m_root(Root.isEmpty() ? DefaultRoot() : Root)
{
    // Paths are built by adding "/cur" and the like, and SetFlags compares them as text, so a
    // trailing slash must go. A root of "/" alone is kept.
    while (m_root.size() > 1 && m_root.endsWith(QLatin1Char('/')))
        m_root.chop(1);
}

QString MaildirStore::DefaultRoot() { return RootFor(Options().MaildirPath); }

// The configured path wins and is returned unchecked; CheckExists is there to test it. Next comes
// MAIL, then Maildir in the home folder.
QString MaildirStore::RootFor(const QString &Configured)
{
    const QString configured = Configured.trimmed();
    if (!configured.isEmpty())
        return QDir::fromNativeSeparators(configured);
    const QString mail = qEnvironmentVariable("MAIL");
    // MAIL often names a single mailbox file, so it counts only when it has a Maildir's folders.
    if (IsMaildir(mail))
        return mail;
    return QDir::homePath() + QStringLiteral("/Maildir");
}

// Messages gives an empty list for a missing folder, so only this check tells "no Maildir" from
// "no mail".
void MaildirStore::CheckExists() const
{
    if (!IsMaildir(m_root))
        throw EFileError(QStringLiteral("No Maildir was found at ") + m_root);
}

QList<MaildirMessage> MaildirStore::Messages() const
{
    QList<MaildirMessage> result;
    for (const char *sub : {"new", "cur"}) {
        const QDir dir(m_root + QLatin1Char('/') + QLatin1String(sub));
        const QStringList files = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
        for (const QString &file : files) {
            QString unique;
            QString flags;
            SplitMaildirName(file, unique, flags);
            if (unique.isEmpty() || flags.contains(QLatin1Char('T')))
                continue;   // marked for deletion by the mail program
            MaildirMessage m;
            m.UniqueName = unique;
            m.Path = dir.filePath(file);
            m.Seen = flags.contains(QLatin1Char('S'));
            m.Flagged = flags.contains(QLatin1Char('F'));
            result << m;
        }
    }
    // Maildir names begin with the delivery time.
    std::sort(result.begin(), result.end(), [](const MaildirMessage &a, const MaildirMessage &b) {
        return a.UniqueName < b.UniqueName;
    });
    return result;
}

// Lists the folders again, so the path found carries the current flags. Message is left alone when
// false is returned, as also happens for one marked for deletion.
bool MaildirStore::Find(const QString &UniqueName, MaildirMessage &Message) const
{
    for (const MaildirMessage &m : Messages())
        if (m.UniqueName == UniqueName) {
            Message = m;
            return true;
        }
    return false;
}

// A negative MaxBytes sets no limit; a file of exactly MaxBytes is still read. Raises too when the
// file has been renamed since it was listed.
QByteArray MaildirStore::Read(const MaildirMessage &Message, qint64 MaxBytes) const
{
    QFile file(Message.Path);
    if (!file.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Unable to read the message ") + Message.Path);
    if (MaxBytes >= 0 && file.size() > MaxBytes)
        throw EFileError(QStringLiteral("The message ") + Message.Path + QStringLiteral(" is too large"));
    return file.readAll();
}

QString MaildirStore::TrashFolder() const { return m_root + QStringLiteral("/.Trash"); }

// Flags live in the file name, so marking is a rename, always into cur: "new/123.a" with "S" added
// becomes "cur/123.a:2,S". Message gets the new path and can be used for the next call.
void MaildirStore::SetFlags(MaildirMessage &Message, const QString &Add, const QString &Remove) const
{
    QString unique;
    QString flags;
    SplitMaildirName(QFileInfo(Message.Path).fileName(), unique, flags);
    flags = ChangedFlags(flags, Add, Remove);
    const QString target = m_root + QStringLiteral("/cur/") + unique + QStringLiteral(":2,") + flags;
    if (target != Message.Path && !QFile::rename(Message.Path, target))
        throw EFileError(QStringLiteral("Unable to mark the message ") + Message.Path);
    Message.Path = target;
    Message.Seen = flags.contains(QLatin1Char('S'));
    Message.Flagged = flags.contains(QLatin1Char('F'));
}

void MaildirStore::Delete(const MaildirMessage &Message, const MessageMarks &Marks) const
{
    const QString trash = TrashFolder();
    if (!IsMaildir(trash)) {
        // Made as private as the Maildir it belongs to.
        const QFileDevice::Permissions permissions = QFileInfo(m_root).permissions();
        // The Trash folder itself comes first because mkdir makes one level only. Folders already
        // there are skipped, so a half-made Trash is completed.
        for (const QString &folder : {trash, trash + QStringLiteral("/cur"), trash + QStringLiteral("/new"),
                                      trash + QStringLiteral("/tmp")}) {
            if (QFileInfo(folder).isDir())
                continue;
            if (!QDir().mkdir(folder))
                throw EFileError(QStringLiteral("Unable to make the Trash folder ") + trash);
            QFile::setPermissions(folder, permissions);
        }
        // A folder of a Maildir++ mailbox says so.
        QFile marker(trash + QStringLiteral("/maildirfolder"));
        // NewOnly leaves an existing marker alone; a marker that cannot be made does not stop the
        // deletion.
        if (marker.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            marker.close();
    }
    QString unique;
    QString flags;
    SplitMaildirName(QFileInfo(Message.Path).fileName(), unique, flags);
    // The message keeps its own flags and gains those of Marks.
    const QString info = QStringLiteral(":2,") + ChangedFlags(flags, Marks.MaildirFlags(), QString());
    // A message of that unique name in the Trash already, whatever its
    // flags, keeps its file and its name: a Maildir knows a message by the
    // name before its flags.
    QSet<QString> taken;
    for (const char *sub : {"/cur", "/new"})
        for (const QString &file : QDir(trash + QLatin1String(sub)).entryList(QDir::Files | QDir::Hidden)) {
            QString other, otherFlags;
            SplitMaildirName(file, other, otherFlags);
            taken.insert(other);
        }
    QString name = unique;
    // With "123.a" taken the name becomes "123.a.2", and with that taken too, "123.a.3".
    for (int n = 2; taken.contains(name); ++n)
        name = unique + QLatin1Char('.') + QString::number(n);
    // Goes into cur, the folder for names with flags. Message still holds the old path afterwards,
    // so it must not be used to read the file again.
    const QString target = trash + QStringLiteral("/cur/") + name + info;
    if (!QFile::rename(Message.Path, target))
        throw EFileError(QStringLiteral("Unable to delete the message ") + Message.Path);
}
