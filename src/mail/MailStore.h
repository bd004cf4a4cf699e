#pragma once
// The two stores of the user's mail program:
//
// - ImapStore: the user's IMAP account (Options' ImapServer). Folders are
//   mailboxes; a message is known by its entry ID: mailbox, UIDVALIDITY and
//   UID, with its Message-ID kept beside them so that a message is found
//   again after the server renumbered the mailbox (a new UIDVALIDITY). Read
//   is \Seen; a move is UID MOVE (or COPY, \Deleted and UID EXPUNGE); delete
//   moves to the account's Trash, which is made when the account has none.
//   Nothing is ever expunged for good. Every client of the account sees the
//   changes.
//
// - MaildirStore: the local mail program's Maildir ($MAIL when that is a
//   Maildir, else ~/Maildir, unless Options name one): messages in new/ and
//   cur/, read = the "S" flag, delete = into the Maildir's Trash folder
//   (".Trash", a Maildir of its own inside it), made when missing.

#include "platform/ImapClient.h"

#include <QObject>
#include <QString>
#include <QStringList>

struct ImapServerSettings;

// The marks an original is given before the program moves it away, so that
// every other mail program shows what became of it: answered (IMAP
// \Answered, Maildir "R") and seen (\Seen, "S").
struct MessageMarks {
    bool Answered = false;
    bool Seen = false;
    bool IsEmpty() const { return !Answered && !Seen; }
    QStringList ImapFlags() const;
    QString MaildirFlags() const;
};

// ---- entry IDs ------------------------------------------------------------------------------------

struct ImapEntryId {
    QString Mailbox;
    quint32 UidValidity = 0;
    quint32 Uid = 0;
    QString MessageId;   // without angle brackets; may be empty

    // "imap/UIDVALIDITY/UID/mailbox/message-id", the last two percent-encoded.
    QString ToString() const;
    // False for any text that is not such an ID.
    static bool Parse(const QString &Text, ImapEntryId &Id);
};

// "maildir/" + the message's unique name (the file name without its flags).
QString MaildirEntryId(const QString &UniqueName);
bool ParseMaildirEntryId(const QString &Text, QString &UniqueName);

// The Message-ID of a header block, without angle brackets and blanks;
// empty when there is none. Only the first 998 characters count.
QString HeaderMessageId(const QByteArray &Header);
// The value of the first header field Name (any case) in a header block,
// unfolded, with runs of blanks made one; empty when there is none.
QByteArray HeaderField(const QByteArray &Header, const QByteArray &Name);

// ---- the IMAP account -----------------------------------------------------------------------------

// The mailbox of Folders that a folder text names, as ImapStore::FindFolder
// finds it (without listing anything itself): empty or "Inbox" (any case)
// is INBOX; otherwise the folder of that name, "Inbox/..." also naming
// "INBOX/..."; empty when none is.
QString FindFolderIn(const QList<ImapMailbox> &Folders, const QString &FolderText);

class ImapStore : public QObject {
    Q_OBJECT
public:
    explicit ImapStore(QObject *parent = nullptr);
    ~ImapStore() override;

    ImapClient *Client = nullptr;

    // Connects and logs on with the account of the Options (or the one set
    // in Client->Settings when UseOptions is false).
    void Open(bool UseOptions = true);
    // Connects and logs on with Account (one not stored in the Options yet).
    void Open(const ImapServerSettings &Account);
    void Close();
    bool IsOpen() const;

    // The account's folders (listed once per open store).
    QList<ImapMailbox> Folders();
    // The mailbox a folder text names: empty or "Inbox" (any case) is INBOX;
    // otherwise the folder of that name (INBOX's case ignored). Raises
    // EImapError (ServerRefused) when the account has no such folder.
    QString ResolveFolder(const QString &FolderText);
    // The same, empty when the account has no such folder.
    QString FindFolder(const QString &FolderText);
    // The folder of a special use ("\Sent", "\Trash"), else one of the usual
    // names; empty when none.
    QString SpecialFolder(const QString &Use);
    // The folder Name under Parent (empty: at the top of the user's own
    // folders, after the personal namespace's prefix) when the account has
    // it, else empty. Raises for a name no folder can have.
    QString ExistingFolder(const QString &Parent, const QString &Name);
    // Creates Name under Parent (empty: at the top, as above) and subscribes
    // to it; the new folder's name.
    QString CreateFolder(const QString &Parent, const QString &Name);
    // Creates the folder a folder text names in full, as the Options keep it
    // ("Processed", "Archive/2024"; the server makes the folders above it),
    // and subscribes to it; the new folder's name.
    QString CreateNamedFolder(const QString &FolderText);

    // Selects the entry's mailbox and finds its UID now: the same when the
    // mailbox was not renumbered, else by its Message-ID; 0 when the message
    // is gone (or when several messages carry that Message-ID). Id is
    // updated to what was found.
    quint32 Locate(ImapEntryId &Id);

    // The actions on one message; each raises when it fails (never reports
    // success for something not done). Move gives the message's new entry ID;
    // Delete moves the message to the TrashFolder (one there already stays).
    // Marks are given to the message before it goes, and go with it.
    void SetRead(const QString &EntryID, bool Read);
    // Adds Marks to the message of an entry ID where it is; false when the
    // message is not there.
    bool Mark(const QString &EntryID, const MessageMarks &Marks);
    QString Move(const QString &EntryID, const QString &Folder, const MessageMarks &Marks = MessageMarks());
    void Delete(const QString &EntryID, const MessageMarks &Marks = MessageMarks());
    // Delete of a message Locate has just found (it is not searched again).
    void DeleteLocated(const ImapEntryId &Located, const MessageMarks &Marks = MessageMarks());
    // Appends a sent message to the Sent folder, marked \Seen.
    void FileSentMessage(const QByteArray &Message);
    // The folder with the \Trash special use, else the one named "Trash"
    // (or "Deleted Items", ...), else a "Trash" made now.
    QString TrashFolder();

private:
    ImapEntryId locateOrRaise(const QString &EntryID);
    void mark(const ImapEntryId &Located, const MessageMarks &Marks);
    // Creates the folder of that full name and subscribes to it.
    QString createFolder(const QString &Full);
    // The full name of Name under Parent (empty: at the top); raises for a
    // name no folder can have.
    QString folderPath(const QString &Parent, const QString &Name);
    // Where the user's top-level folders go: the personal namespace's prefix
    // and delimiter, else beside the Inbox (read once per open store).
    void topLevel(QString &Prefix, QChar &Delimiter);
    QList<ImapMailbox> m_folders;
    bool m_listed = false;
    bool m_namespaceRead = false;
    QString m_prefix;
    QChar m_delimiter;
};

// ---- the local Maildir ------------------------------------------------------------------------------

struct MaildirMessage {
    QString UniqueName;
    QString Path;
    bool Seen = false;      // "S"
    bool Flagged = false;   // "F"
};

class MaildirStore {
public:
    // Root empty: the Options' MaildirPath, else $MAIL when it is a Maildir,
    // else ~/Maildir.
    explicit MaildirStore(const QString &Root = QString());
    static QString DefaultRoot();
    // The Maildir a MaildirPath setting names: that folder, else $MAIL when
    // it is a Maildir, else ~/Maildir.
    static QString RootFor(const QString &Configured);

    QString Root() const { return m_root; }
    // Raises EFileError with the path when the folder is not a Maildir.
    void CheckExists() const;
    // The messages in delivery order (new/ and cur/).
    QList<MaildirMessage> Messages() const;
    // Finds a message by its unique name; false when it is gone.
    bool Find(const QString &UniqueName, MaildirMessage &Message) const;
    // The message's bytes; raises EFileError when it cannot be read or is
    // larger than MaxBytes.
    QByteArray Read(const MaildirMessage &Message, qint64 MaxBytes) const;
    // The Trash folder of the Maildir: ".Trash" inside it, as Maildir++ mail
    // programs name it.
    QString TrashFolder() const;
    // Gives the message the flags Add ("S", "R", ...) and takes Remove from
    // it, as the Maildir keeps them: in its name in cur/, in ASCII order (a
    // message in new/ moves to cur/). Message follows the file. Raises
    // EFileError when it cannot.
    void SetFlags(MaildirMessage &Message, const QString &Add, const QString &Remove) const;
    // Deletes the message: it moves to the TrashFolder (into cur/, with its
    // flags and the Marks), which is made when missing. Raises EFileError
    // when it cannot.
    void Delete(const MaildirMessage &Message, const MessageMarks &Marks = MessageMarks()) const;

private:
    QString m_root;
};
