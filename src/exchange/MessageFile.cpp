/*
 * Moves messages between files and OutgoingMessage: it writes and reads the program's own
 * ini-style file, and reads mail saved by other programs as .eml or structured-storage files.
 * Foreign mail first fills a ForeignMessage, through ReadEmlFile or ReadMsgFile, and reaches the
 * caller's variables only after the whole file was read. For structured storage, one MsgProperties
 * serves the message and a further one each recipient or attachment storage. Attachments become
 * temporary files during reading, so a failed read has to delete them again. Helpers report
 * trouble by throwing; the functions that load or write a file log it and return false.
 */
#include "exchange/MessageFile.h"

#include "data/AttachmentSets.h"
#include "exchange/CompoundFile.h"
#include "mail/RetrievalRun.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/MimeMessage.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlPlainText.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "shared/IniFileRoutines.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QtEndian>

const QString MessageFileExt = QStringLiteral(".kmsg");
const QString EditorMessageFileExt = QStringLiteral(".qvm");
const QString MailMessageFileFilter = QStringLiteral(".MSG;*.EML;");

namespace {

const QString S_General = QStringLiteral("General");
const QString S_MetaData = QStringLiteral("MetaData");
const QString S_Attachments = QStringLiteral("Attachments");
const QString S_EmbeddedImages = QStringLiteral("EmbeddedImages");
const QString S_To = QStringLiteral("ToRecipients");
const QString S_Cc = QStringLiteral("CcRecipients");
const QString S_Bcc = QStringLiteral("BccRecipients");
const QString FilePrefix = QStringLiteral("File");
const QString EmailPrefix = QStringLiteral("Email");

void WriteBoolean(IniFile &Ini, const QString &Key, bool Value)
{
    Ini.WriteString(S_General, Key, BooleanToString(Value));
}

bool ReadBoolean(const IniFile &Ini, const QString &Key, bool Default)
{
    return StringToBooleanDef(Ini.ReadString(S_General, Key, QString()), Default);
}

// Line breaks cannot stand inside an ini value, so the lines are first joined to comma text.
// ReadLongText undoes the two steps in the opposite order, and both must change together.
void WriteLongText(IniFile &Ini, const QString &Key, const QString &Text)
{
    IniWriteLongString(Ini, S_General, Key, LinesToCommaText(Text));
}

QString ReadLongText(const IniFile &Ini, const QString &Key)
{
    return CommaTextToLines(IniReadLongString(Ini, S_General, Key));
}

// A null List means that the caller has no use for the section, as when LoadMessageFileForEditor
// passes no recipient lists.
void ReadListIfWanted(const IniFile &Ini, const QString &Section, QStringList *List)
{
    if (List)
        IniReadSectionToList(*List, Ini, Section, false);
}

// The whole file, when it is a regular file of a bounded size.
QByteArray ReadBoundedFile(const QString &FileName)
{
    const QFileInfo info(FileName);
    if (!info.exists() || !info.isFile())
        throw EFileError(QStringLiteral("File not found"));
    // Checked before opening, so that an oversized file costs no read. The length is checked again
    // after reading, because the file may grow in between.
    if (info.size() > MaxMessageFileSize)
        throw EFileError(QStringLiteral("The file is too large: ") + FileName);
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Unable to open ") + FileName);
    // Sized by the file, not by the limit: a read of the limit's size would
    // take 64 MB of memory for every small message.
    QByteArray data = f.read(qMin<qint64>(f.size(), MaxMessageFileSize) + 1);
    // Goes on when the file gives more than its size promised, in steps of at most 1 MB and up to
    // one byte above the limit. That extra byte tells a file of exactly the limit, which is
    // accepted, from a longer one, which is refused.
    while (data.size() <= MaxMessageFileSize && !f.atEnd()) {
        const QByteArray more = f.read(qMin<qint64>(1 << 20, MaxMessageFileSize + 1 - data.size()));
        if (more.isEmpty())
            break;
        data += more;
    }
    if (data.size() > MaxMessageFileSize)
        throw EFileError(QStringLiteral("The file is too large: ") + FileName);
    return data;
}

// ---- Internet message files -------------------------------------------------

// The attachments of a decoded message saved as temporary files.
void SaveMimeAttachments(MimeMessage &Mime, QStringList &Attachments)
{
    for (MimePart &part : Mime.Parts)
        if (part.IsAttachment)
            Attachments << SaveAttachmentPart(part);
}

// The first non-empty text of each kind wins, and the message's own body is offered before its
// parts. With a plain body followed by an HTML part and a second plain part, the HTML part fills
// HTMLBody and the second plain text is dropped. A type without "HTM" in it, even an empty one,
// counts as plain text.
void TakeMimeBodies(const MimeMessage &Mime, QString &HTMLBody, QString &PlainBody)
{
    auto add = [&](const QString &Text, const QString &ContentType) {
        if (Text.isEmpty())
            return;
        if (UpperCase(ContentType).contains(QLatin1String("HTM"))) {
            if (HTMLBody.isEmpty())
                HTMLBody = Text;
        } else if (PlainBody.isEmpty()) {
            PlainBody = Text;
        }
    };
    add(Mime.Body, Mime.ContentType);
    for (const MimePart &part : Mime.Parts)
        if (!part.IsAttachment && part.ContentType.startsWith(QLatin1String("text/")))
            add(part.Text, part.ContentType);
}

// The common form of a message from either foreign format. A field that the format does not supply
// keeps its initial value; a Date of 0 means that no date is known.
struct ForeignMessage {
    SmtpAddress Sender;
    QStringList To, Cc, Bcc, Attachments;
    QString Subject, HTMLBody, PlainBody, Header;
    SerialDateTime Date = 0;
    bool Urgent = false;
    QString CharSet;
};

void ReadEmlFile(const QString &FileName, ForeignMessage &M)
{
    MimeMessage mime;
    DecodeMimeMessage(ReadBoundedFile(FileName), mime);
    // The decoder reads anything; a file without sender, recipients, subject
    // or date is no message.
    if (mime.FromAddress.isEmpty() && mime.To.isEmpty() && mime.Cc.isEmpty() && mime.Subject.isEmpty() &&
        mime.Date == 0)
        throw EFileError(QStringLiteral("Not an internet message: ") + FileName);
    M.Sender = MakeSmtpAddress(mime.FromAddress, mime.FromName);
    M.To = mime.To;
    M.Cc = mime.Cc;
    M.Subject = mime.Subject;
    M.Header = mime.Header;
    M.Date = mime.Date;
    M.Urgent = mime.Urgent;
    M.CharSet = mime.CharSet;
    TakeMimeBodies(mime, M.HTMLBody, M.PlainBody);
    // Comes last, so that a file refused above has not yet left temporary files behind.
    SaveMimeAttachments(mime, M.Attachments);
}

// ---- Structured-storage message files ---------------------------------------
//
// A message's properties lie in streams named "__substg1.0_" + the property
// tag in hexadecimal (property id, then type: 001F UTF-16 text, 001E 8-bit
// text, 0102 binary, 000D an object kept as a storage); fixed-size
// properties lie in the "__properties_version1.0" stream, 16 bytes each
// after a header (32 bytes for the message, 24 for a message embedded in
// it, 8 for a recipient or an attachment). Each recipient and each
// attachment is a storage of its own at the message's level
// ("__recip_version1.0_#00000000", "__attach_version1.0_#00000000").

const QString PropertyStreamPrefix = QStringLiteral("__substg1.0_");
const QString FixedPropertiesStream = QStringLiteral("__properties_version1.0");
// Kept in upper case, unlike the names above, because SubObjects compares these prefixes with the
// upper-case names that MsgProperties hands out.
const QString RecipientStoragePrefix = QStringLiteral("__RECIP_VERSION1.0_#");
const QString AttachmentStoragePrefix = QStringLiteral("__ATTACH_VERSION1.0_#");
const QString NamedPropertiesStorage = QStringLiteral("__nameid_version1.0");
constexpr int TopLevelHeaderSize = 32;
constexpr int EmbeddedMessageHeaderSize = 24;
constexpr int SubObjectHeaderSize = 8;
// More recipients or attachments than this are not read: a damaged
// directory must not keep us busy.
constexpr int MaxMsgSubObjects = 4096;
// Messages inside messages inside messages...: deeper ones are not copied.
constexpr int MaxEmbeddingDepth = 8;

// The id is padded to four hexadecimal digits, so 0x37 with type "001F" gives "0037001F". Type is
// appended as it is given.
QString PropertyName(quint16 Id, const char *Type)
{
    return QStringLiteral("%1").arg(Id, 4, 16, QLatin1Char('0')).toUpper() + QLatin1String(Type);
}

// The properties of one object (the message, a recipient or an attachment):
// the storage at Path in the file.
class MsgProperties {
public:
    MsgProperties(const CompoundFileReader &Reader, const QString &Path, int HeaderSize)
        : m_reader(Reader), m_path(Path), m_headerSize(HeaderSize)
    {
        // Names are indexed in upper case, so that a lookup ignores case while the original
        // spelling stays available for the path. Each name must be in m_names before IsStorage is
        // asked, since PathOf takes the spelling from there.
        for (const QString &name : m_reader.ChildNames(Path)) {
            m_names.insert(UpperCase(name), name);
            if (m_reader.IsStorage(PathOf(UpperCase(name))))
                m_storages.insert(UpperCase(name));
        }
    }

    // The names of the elements of this object's storage (upper case).
    QList<QString> Names() const { return m_names.keys(); }
    // The root has an empty path, so its elements get no leading slash. UpperName should be a name
    // known to m_names; for any other the last part of the path comes out empty.
    QString PathOf(const QString &UpperName) const
    {
        const QString name = m_names.value(UpperName);
        return m_path.isEmpty() ? name : m_path + QLatin1Char('/') + name;
    }

    // A text property: the UTF-16 form, else the 8-bit form.
    QString Text(quint16 Id) const
    {
        QByteArray data;
        if (Stream(PropertyName(Id, "001F"), data)) {
            // The stream's length is in bytes and fromUtf16 wants 16-bit units, hence the halving;
            // 10 bytes give 5 units, and an odd last byte is dropped.
            QString s = QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()), data.size() / 2);
            return TrimNulls(s);
        }
        if (Stream(PropertyName(Id, "001E"), data))
            return TrimNulls(DecodeText(data));
        return QString();
    }

    QByteArray Binary(quint16 Id) const
    {
        // Stays empty both for an absent property and for one with an empty stream. Where the
        // difference matters, HasBinary has to be asked.
        QByteArray data;
        Stream(PropertyName(Id, "0102"), data);
        return data;
    }

    bool HasBinary(quint16 Id) const { return IsStream(UpperCase(PropertyStreamPrefix + PropertyName(Id, "0102"))); }

    // The path of an object property kept as a storage; empty when absent.
    QString ObjectStorage(quint16 Id) const
    {
        const QString upper = UpperCase(PropertyStreamPrefix + PropertyName(Id, "000D"));
        return m_storages.contains(upper) ? PathOf(upper) : QString();
    }

    // The 8-byte value of a fixed-size property; false when absent.
    bool Fixed(quint16 Id, quint16 Type, quint64 &Value) const
    {
        // The stream is loaded at the first request and kept. A flag of its own records this,
        // because an empty m_fixed may also mean that the stream is absent, which need not be
        // looked up again.
        if (!m_fixedRead) {
            m_fixedRead = true;
            const QString upper = UpperCase(FixedPropertiesStream);
            if (IsStream(upper))
                m_fixed = m_reader.ReadStream(PathOf(upper));
        }
        // The tag holds the id in its upper half and the type in its lower half: id 0x0039 with
        // type 0x0040 is sought as 0x00390040. A property stored with another type is therefore
        // not found.
        const quint32 tag = (quint32(Id) << 16) | Type;
        // Entries start after the header, and a cut-off last one is ignored. With a header of 32
        // and 70 bytes in all, those at 32 and 48 are read, while one at 64 would need 80 bytes.
        // The value lies 8 bytes into the entry.
        for (qsizetype at = m_headerSize; at + 16 <= m_fixed.size(); at += 16) {
            const uchar *p = reinterpret_cast<const uchar *>(m_fixed.constData()) + at;
            if (qFromLittleEndian<quint32>(p) == tag) {
                Value = qFromLittleEndian<quint64>(p + 8);
                return true;
            }
        }
        // Value is left untouched here, which lets callers put their default into it before the
        // call.
        return false;
    }

private:
    // Stored texts may carry terminating nulls, which would otherwise become part of names and
    // addresses. Nulls inside the text stay.
    static QString TrimNulls(QString s)
    {
        while (s.endsWith(QChar(0)))
            s.chop(1);
        return s;
    }

    // On false, Data keeps what it held, so callers pass an empty array and may ignore the result.
    bool Stream(const QString &Tag, QByteArray &Data) const
    {
        const QString upper = UpperCase(PropertyStreamPrefix + Tag);
        if (!IsStream(upper))
            return false;
        Data = m_reader.ReadStream(PathOf(upper));
        return true;
    }

    // A stream of that name; a storage where a stream belongs is no property.
    bool IsStream(const QString &UpperName) const
    {
        return m_names.contains(UpperName) && !m_storages.contains(UpperName);
    }

    // Held by reference: the reader must outlive this object, as fixed properties and texts are
    // read from it on demand.
    const CompoundFileReader &m_reader;
    QString m_path;
    // A subset of the keys of m_names; a name found there but not here is a stream.
    QSet<QString> m_storages;
    int m_headerSize;
    QHash<QString, QString> m_names;
    // Cache of the fixed-size properties, mutable because the const method Fixed fills it.
    mutable QByteArray m_fixed;
    mutable bool m_fixedRead = false;
};

// The storages of one kind (recipients or attachments) below the message, in
// their numbered order.
QStringList SubObjects(const MsgProperties &Message, const QString &UpperPrefix)
{
    QStringList names;
    for (const QString &name : Message.Names())
        if (name.startsWith(UpperPrefix))
            names << name;
    // Refused as a whole instead of cut short, so that a message never arrives with some of its
    // recipients or attachments silently missing for this reason.
    if (names.size() > MaxMsgSubObjects)
        throw EFileError(QStringLiteral("The message file holds too many parts"));
    // The hash yields its keys in no particular order. The numbers in the names are hexadecimal
    // and padded to one width, so sorting them as text is sorting by number: "0000000A" comes
    // after "00000009".
    names.sort();
    QStringList paths;
    for (const QString &name : std::as_const(names))
        paths << Message.PathOf(name);
    return paths;
}

// Copies the storage at From (and everything in it) to To in the writer.
void CopyStorage(const CompoundFileReader &Reader, const QString &From, CompoundFileWriter &Writer, const QString &To,
                 int Depth)
{
    // Depth counts nested storages, starting at 1 for those directly in the attached message, so
    // the ninth level is left out without an error. This also bounds the recursion on a damaged
    // file.
    if (Depth > MaxEmbeddingDepth)
        return;
    for (const QString &name : Reader.ChildNames(From)) {
        const QString from = From.isEmpty() ? name : From + QLatin1Char('/') + name;
        const QString to = To.isEmpty() ? name : To + QLatin1Char('/') + name;
        if (Reader.IsStorage(from))
            CopyStorage(Reader, from, Writer, to, Depth + 1);
        else
            Writer.AddStream(to, Reader.ReadStream(from));
    }
}

// A message attached to the message becomes a message file of its own: its
// storage copied to the root of a new file, with the root's header size for
// its fixed properties and the named-property map of the outer message.
QString SaveEmbeddedMessage(const CompoundFileReader &Reader, const QString &Storage, const QString &Name)
{
    // The elements directly in the storage are handled here and not by CopyStorage, because the
    // fixed properties at this level need a longer header. Everything deeper is copied unchanged,
    // including the headers of messages embedded further down.
    const QString path = MakeTempAttachmentFileName(Name, QString());
    try {
        CompoundFileWriter writer;
        writer.Create(path);
        bool hasNames = false;
        for (const QString &name : Reader.ChildNames(Storage)) {
            const QString from = Storage + QLatin1Char('/') + name;
            if (Reader.IsStorage(from)) {
                hasNames = hasNames || SameText(name, NamedPropertiesStorage);
                CopyStorage(Reader, from, writer, name, 1);
            } else if (SameText(name, FixedPropertiesStream)) {
                QByteArray fixed = Reader.ReadStream(from);
                // Eight zero bytes go in at offset 24, so that the entries begin at 32, where a
                // top-level message has them. A stream of 56 bytes, two entries after its header,
                // becomes 64 bytes with the same two entries. One too short to hold the header is
                // copied as it is.
                if (fixed.size() >= EmbeddedMessageHeaderSize)
                    fixed.insert(EmbeddedMessageHeaderSize, QByteArray(TopLevelHeaderSize - EmbeddedMessageHeaderSize, '\0'));
                writer.AddStream(name, fixed);
            } else {
                writer.AddStream(name, Reader.ReadStream(from));
            }
        }
        // Named properties can be understood only through this map, which normally exists once, at
        // the root of the outer file. It is added only when the attached message brought none, as
        // the storage must not be written twice.
        if (!hasNames && Reader.IsStorage(NamedPropertiesStorage))
            CopyStorage(Reader, NamedPropertiesStorage, writer, NamedPropertiesStorage, 1);
        writer.Close();
    } catch (...) {
        // A half-written file is of no use, and its path is not yet in the caller's attachment
        // list, so it has to be removed here before the error travels on.
        QFile::remove(path);
        throw;
    }
    return path;
}

// A FILETIME (100 ns since 1601, UTC) as local SerialDateTime; 0 when out of range.
SerialDateTime FileTimeToDateTime(quint64 FileTime)
{
    constexpr quint64 epochDifference = 116444736000000000ULL; // 1601 to 1970 in 100 ns
    constexpr quint64 year9999 = 2650467743999999999ULL;
    // Tested before the subtraction, which is unsigned and would wrap to a huge value for earlier
    // times. The start of 1970 itself also gives 0 and so counts as no date.
    if (FileTime <= epochDifference || FileTime > year9999)
        return 0;
    // 10000 units of 100 ns make one millisecond: a value 10000000 above the difference gives
    // 1000, one second after the start of 1970.
    const qint64 msecs = qint64((FileTime - epochDifference) / 10000);
    return QDateTimeToDateTime(QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime());
}

// The recipients kept in the message's recipient storages: type 1 To, 2 Cc,
// 3 Bcc; the SMTP address where the file has one.
void ReadMsgRecipients(const CompoundFileReader &Reader, const MsgProperties &Message, ForeignMessage &M)
{
    for (const QString &path : SubObjects(Message, RecipientStoragePrefix)) {
        const MsgProperties r(Reader, path, SubObjectHeaderSize);
        QString address = r.Text(0x39FE);
        // Only a text with "@" is taken as an address. If the second property has none either, the
        // recipient is known by name alone.
        if (!address.contains(QLatin1Char('@')))
            address = r.Text(0x3003);
        const QString name = r.Text(0x3001);
        // Nothing is left to show for a recipient with neither address nor name. One with a name
        // only is kept as that bare name.
        if (!address.contains(QLatin1Char('@')) && Trim(name).isEmpty())
            continue;
        const QString entry = address.contains(QLatin1Char('@')) ? FormatSmtpAddress(MakeSmtpAddress(address, name))
                                                                 : Trim(name);
        // Preset to 1, so that a recipient without this property counts as To, as does one with a
        // type other than 2 or 3.
        quint64 type = 1;
        r.Fixed(0x0C15, 0x0003, type);
        // Fixed returns all eight bytes of the value field, but this property uses only the lower
        // four; the cast drops the rest.
        switch (quint32(type)) {
        case 2:
            M.Cc << entry;
            break;
        case 3:
            M.Bcc << entry;
            break;
        default:
            M.To << entry;
            break;
        }
    }
}

// Each attachment saved as a temporary file: its data, or a message attached
// to the message as a message file of its own. Inline images keep their
// content id.
void ReadMsgAttachments(const CompoundFileReader &Reader, const MsgProperties &Message, ForeignMessage &M)
{
    for (const QString &path : SubObjects(Message, AttachmentStoragePrefix)) {
        const MsgProperties a(Reader, path, SubObjectHeaderSize);
        // The name properties are tried in turn until one is not blank. If all are blank, the name
        // depends on the kind of attachment and is chosen below.
        QString name = a.Text(0x3707);
        if (Trim(name).isEmpty())
            name = a.Text(0x3704);
        if (Trim(name).isEmpty())
            name = a.Text(0x3001);
        const QString contentId = Trim(a.Text(0x3712));
        quint64 method = 1;
        a.Fixed(0x3705, 0x0003, method);
        QString file;
        // Asks for the stream and not for its content, so that an attachment of zero bytes is
        // still saved as an empty file.
        if (a.HasBinary(0x3701)) {
            if (Trim(name).isEmpty())
                name = QStringLiteral("attachment");
            file = SaveAttachmentToTempFile(a.Binary(0x3701), name);
        } else if (const QString storage = a.ObjectStorage(0x3701); !storage.isEmpty() && quint32(method) == 5) {
            if (Trim(name).isEmpty()) {
                // Only the inner message's subject is wanted here, as a name for the file; the
                // message itself is copied by SaveEmbeddedMessage.
                const MsgProperties inner(Reader, storage, EmbeddedMessageHeaderSize);
                name = inner.Text(0x0037);
            }
            if (Trim(name).isEmpty())
                name = QStringLiteral("message");
            // The copy is a complete message file and needs the extension to be opened as one; a
            // subject such as "Report" becomes "Report.msg".
            if (!FileHasExtension(name, QStringLiteral(".msg")))
                name += QStringLiteral(".msg");
            file = SaveEmbeddedMessage(Reader, storage, name);
        } else {
            // Also reached by an object storage whose method is not 5. One such attachment does
            // not make the message unreadable: it is logged, and the loop goes on.
            Log(Routine("ReadOutlookMessageFile"), QStringLiteral("Attachment without data left out: ") + name);
            continue;
        }
        // Added as soon as the file exists, so that ReadMailMessageFile can delete it if a later
        // attachment fails.
        M.Attachments << MakeAttachmentReference(file, !contentId.isEmpty(), contentId);
    }
}

void ReadMsgFile(const QString &FileName, ForeignMessage &M)
{
    // The limits of ReadBoundedFile are repeated because the compound reader opens the file
    // itself.
    const QFileInfo info(FileName);
    if (!info.exists() || !info.isFile())
        throw EFileError(QStringLiteral("File not found"));
    if (info.size() > MaxMessageFileSize)
        throw EFileError(QStringLiteral("The file is too large: ") + FileName);
    if (!IsCompoundFile(FileName))
        throw EFileError(QStringLiteral("Not a message file: ") + FileName);
    CompoundFileReader reader;
    reader.Open(FileName);
    const MsgProperties p(reader, QString(), TopLevelHeaderSize);
    M.Subject = p.Text(0x0037);
    M.PlainBody = p.Text(0x1000);
    const QByteArray html = p.Binary(0x1013);
    // The HTML may be stored as bytes, which still need decoding, or under the same id as text.
    // The text form is read only when the binary one is absent or empty.
    M.HTMLBody = html.isEmpty() ? p.Text(0x1013) : DecodeText(html);
    M.Header = p.Text(0x007D);
    QString address = p.Text(0x5D01);
    // The first property counts only if it holds an "@"; the second is then taken whatever it
    // contains. If both are empty, the header may still supply the sender below.
    if (address.isEmpty() || !address.contains(QLatin1Char('@')))
        address = p.Text(0x0C1F);
    M.Sender = MakeSmtpAddress(address, p.Text(0x0C1A));
    quint64 value = 0;
    // The second time is looked up only when the first is absent. A time that is present but out
    // of range leaves the date at 0, and the header's date is then used.
    if (p.Fixed(0x0039, 0x0040, value) || p.Fixed(0x0E06, 0x0040, value))
        M.Date = FileTimeToDateTime(value);
    if (p.Fixed(0x0017, 0x0003, value))
        M.Urgent = quint32(value) == 2;
    // The recipient storages name each recipient with the kind of recipient;
    // without them, the internet header of a message that came by internet
    // mail, and last the display names the message keeps.
    ReadMsgRecipients(reader, p, M);
    if (!M.Header.isEmpty()) {
        // The added empty line ends the header section, so the decoder sees a complete message
        // with an empty body.
        const MimeMessage head = DecodeMimeMessage(M.Header.toUtf8() + "\r\n\r\n");
        // To and Cc are taken from the header together, and only when the storages gave neither. A
        // message with To recipients alone thus gets no Cc from its header.
        if (M.To.isEmpty() && M.Cc.isEmpty()) {
            M.To = head.To;
            M.Cc = head.Cc;
        }
        if (M.Date == 0)
            M.Date = head.Date;
        if (M.Sender.Address.isEmpty())
            M.Sender = MakeSmtpAddress(head.FromAddress, head.FromName);
    }
    // Splits a list of display names at semicolons and leaves out blank items: "Ann; ;Bob" gives
    // "Ann" and "Bob".
    auto names = [](const QString &Text) {
        QStringList list;
        for (const QString &item : Text.split(QLatin1Char(';')))
            if (!Trim(item).isEmpty())
                list << Trim(item);
        return list;
    };
    // Unlike the header step, this fallback works on each list by itself, so a missing Cc is
    // filled even when To is already known.
    if (M.To.isEmpty())
        M.To = names(p.Text(0x0E04));
    if (M.Cc.isEmpty())
        M.Cc = names(p.Text(0x0E03));
    if (M.Bcc.isEmpty())
        M.Bcc = names(p.Text(0x0E02));
    // Left to the end because it creates files; an error in the steps before it leaves nothing to
    // delete.
    ReadMsgAttachments(reader, p, M);
}

} // namespace

// ---------------------------------------------------------------------------
// The program's own message file

bool WriteMessageFile(const QString &FileName, const SmtpAddress &Sender, const QStringList *To,
                      const QStringList *EmbeddedImages, const QStringList *Attachments, const QString &HTMLBasePath,
                      bool CustomizedPlainText, const OutgoingMessage &Message, const QString &Header,
                      const QString &SentDate, const QStringList *Bcc, const QStringList *Cc)
{
    try {
        const QFileInfo info(FileName);
        // A missing file is fine and will be created. An existing one is read when the ini file is
        // opened, so the size limit applies here as well.
        if (info.exists() && (!info.isFile() || info.size() > MaxMessageFileSize))
            throw EFileError(QStringLiteral("Not a message file: ") + FileName);
        IniFile ini(FileName);
        ini.WriteString(S_General, QStringLiteral("SenderEmail"), Sender.Address);
        ini.WriteString(S_General, QStringLiteral("SenderName"), Sender.Name);
        ini.WriteString(S_General, QStringLiteral("Subject"), Message.Subject);
        WriteLongText(ini, QStringLiteral("Body"), Message.Body);
        WriteLongText(ini, QStringLiteral("PlainTextBody"), Message.PlainTextBody);
        WriteBoolean(ini, QStringLiteral("HTML"), Message.HTMLFormat);
        ini.WriteString(S_General, QStringLiteral("HTMLBasePath"), HTMLBasePath);
        ini.WriteString(S_General, QStringLiteral("CharSet"), Message.CharSet);
        WriteBoolean(ini, QStringLiteral("CustomizedPlainTextBody"), CustomizedPlainText);
        WriteBoolean(ini, QStringLiteral("Urgent"), Message.Urgent);
        // Written on each save, so the file passes the CheckActive test of LoadQVMMessageFile.
        WriteBoolean(ini, QStringLiteral("Active"), true);
        const QString now = DateTimeToStoredStr(Now(), true);
        // Set at the first save and kept by later ones, while EditDate moves on each time.
        if (ini.ReadString(S_MetaData, QStringLiteral("CreateDate"), QString()).isEmpty())
            ini.WriteString(S_MetaData, QStringLiteral("CreateDate"), now);
        ini.WriteString(S_MetaData, QStringLiteral("EditDate"), now);
        const int count = StrToIntDef(ini.ReadString(S_MetaData, QStringLiteral("EditCount"), QString()), 0);
        // A missing or unreadable count is taken as 0 and a negative one is raised to 0: a new
        // file gets 1, "4" becomes 5 and "-3" becomes 1.
        ini.WriteInteger(S_MetaData, QStringLiteral("EditCount"), qMax(count, 0) + 1);
        // An empty SentDate leaves the stored one in place, so that saving again does not erase
        // when the message was sent.
        if (!SentDate.isEmpty())
            ini.WriteString(S_MetaData, QStringLiteral("SentDate"), SentDate);
        IniWriteListToSection(Attachments, ini, S_Attachments, false, FilePrefix);
        IniWriteListToSection(EmbeddedImages, ini, S_EmbeddedImages, false, FilePrefix);
        WriteLongText(ini, QStringLiteral("Header"), Header);
        IniWriteListToSection(To, ini, S_To, false, EmailPrefix);
        IniWriteListToSection(Cc, ini, S_Cc, false, EmailPrefix);
        IniWriteListToSection(Bcc, ini, S_Bcc, false, EmailPrefix);
        if (!ini.UpdateFile())
            throw EFileError(QStringLiteral("Unable to write ") + FileName);
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("WriteMessageFile"), e);
        return false;
    }
}

bool LoadQVMMessageFile(const QString &FileName, SmtpAddress &Sender, QStringList *To, bool CheckActive,
                        QStringList *EmbeddedImages, QStringList *Attachments, QString &HTMLBasePath,
                        bool &CustomizedPlainText, OutgoingMessage &Message, QString &Header, QString &DateText,
                        QStringList *Bcc, QStringList *Cc)
{
    try {
        const QFileInfo info(FileName);
        if (!info.exists() || !info.isFile())
            throw EFileError(QStringLiteral("File not found"));
        if (info.size() > MaxMessageFileSize)
            throw EFileError(QStringLiteral("The file is too large"));
        QString text;
        // The text is read separately and then handed to the ini object, so that a failed read is
        // reported as an error and not taken for a message with empty fields.
        if (!ReadTextFile(FileName, text))
            throw EFileError(QStringLiteral("Unable to read the file"));
        IniFile ini;
        ini.SetText(text);
        // Left before any output is changed and without a log entry, as an inactive message is no
        // error. A file without the key counts as active.
        if (CheckActive && !ReadBoolean(ini, QStringLiteral("Active"), true))
            return false;
        Sender = MakeSmtpAddress(ini.ReadString(S_General, QStringLiteral("SenderEmail"), QString()),
                                 ini.ReadString(S_General, QStringLiteral("SenderName"), QString()));
        DateText = ini.ReadString(S_MetaData, QStringLiteral("SentDate"), QString());
        // A message that was never sent shows the time it was first saved.
        if (DateText.isEmpty())
            DateText = ini.ReadString(S_MetaData, QStringLiteral("CreateDate"), QString());
        Header = ReadLongText(ini, QStringLiteral("Header"));
        ReadListIfWanted(ini, S_To, To);
        ReadListIfWanted(ini, S_Cc, Cc);
        ReadListIfWanted(ini, S_Bcc, Bcc);
        // Starts from a fresh message, so that fields this file format does not hold cannot keep
        // values from the caller's earlier message.
        Message = OutgoingMessage();
        Message.Subject = ini.ReadString(S_General, QStringLiteral("Subject"), QString());
        Message.HTMLFormat = ReadBoolean(ini, QStringLiteral("HTML"), false);
        HTMLBasePath = ini.ReadString(S_General, QStringLiteral("HTMLBasePath"), QString());
        Message.Body = ReadLongText(ini, QStringLiteral("Body"));
        Message.PlainTextBody = ReadLongText(ini, QStringLiteral("PlainTextBody"));
        CustomizedPlainText = ReadBoolean(ini, QStringLiteral("CustomizedPlainTextBody"), false);
        Message.CharSet = ini.ReadString(S_General, QStringLiteral("CharSet"), QString());
        Message.Urgent = ReadBoolean(ini, QStringLiteral("Urgent"), false);
        ReadListIfWanted(ini, S_Attachments, Attachments);
        ReadListIfWanted(ini, S_EmbeddedImages, EmbeddedImages);
        return true;
    } catch (const std::exception &e) {
        Log(Routine("LoadQVMMessageFile"), QStringLiteral("Error encountered loading the message, ") + FileName +
                                               QStringLiteral(": ") + ErrorText(e));
        return false;
    }
}

bool LoadMessageFileForEditor(const QString &FileName, OutgoingMessage &Message, bool &CustomizedPlainText,
                              bool CheckActive, QStringList *Attachments, QStringList *EmbeddedImages,
                              QString &HTMLBasePath)
{
    // Required by the signature but of no interest to the editor; the recipient lists can be left
    // out with null pointers.
    SmtpAddress sender;
    QString header, date;
    return LoadQVMMessageFile(FileName, sender, nullptr, CheckActive, EmbeddedImages, Attachments, HTMLBasePath,
                              CustomizedPlainText, Message, header, date, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Mail saved by other programs

bool ReadMailMessageFile(const QString &FileName, SmtpAddress &Sender, QStringList &To, QStringList &Cc,
                            QStringList &Bcc, QStringList &Attachments, OutgoingMessage &Message, QString &Header,
                            QString &DateText)
{
    // Declared outside the try block, so that the handler can still reach the attachments saved
    // before the error.
    ForeignMessage m;
    try {
        // The extension alone decides for .eml. Any other file goes to ReadMsgFile, which refuses
        // it unless it is a compound file.
        if (FileHasExtension(FileName, QStringLiteral(".eml")))
            ReadEmlFile(FileName, m);
        else
            ReadMsgFile(FileName, m);
    } catch (const std::exception &e) {
        // The entries are attachment references, not plain paths, so the file name has to be taken
        // out of each before deleting. On success the files stay and the caller receives the
        // references.
        for (const QString &entry : std::as_const(m.Attachments))
            QFile::remove(CidReferenceFileName(entry));
        Log(Routine("ReadOutlookMessageFile"), QStringLiteral("Error encountered loading the message, ") + FileName +
                                                   QStringLiteral(": ") + ErrorText(e));
        return false;
    }
    // Assigned only now, so a failed read leaves the caller's variables as they were.
    Sender = m.Sender;
    To = m.To;
    Cc = m.Cc;
    Bcc = m.Bcc;
    Attachments = m.Attachments;
    Header = m.Header;
    // An unknown date is passed on as an empty text and not as the day that 0 would stand for.
    DateText = m.Date > 0 ? DateTimeToStoredStr(m.Date, true) : QString();
    Message = OutgoingMessage();
    Message.Subject = m.Subject;
    // An HTML text takes precedence as the body; the plain text becomes the body only when there
    // is no HTML.
    Message.HTMLFormat = !m.HTMLBody.isEmpty();
    Message.Body = Message.HTMLFormat ? m.HTMLBody : m.PlainBody;
    // Without a plain-text part, the plain text the HTML reads as.
    Message.PlainTextBody =
        Message.HTMLFormat && m.PlainBody.trimmed().isEmpty() ? HtmlMessagePlainText(m.HTMLBody) : m.PlainBody;
    Message.CharSet = m.CharSet;
    Message.Urgent = false;
    return true;
}

bool LoadMailMessageForEditor(const QString &FileName, OutgoingMessage &Message, QStringList &Attachments)
{
    // The editor takes only the message and its attachments, so sender, recipients, header and
    // date are read and dropped.
    SmtpAddress sender;
    QStringList to, cc, bcc;
    QString header, date;
    return ReadMailMessageFile(FileName, sender, to, cc, bcc, Attachments, Message, header, date);
}

// Turns references to inline images into plain file names. With an entry of id "img1" and file
// "logo.png", "cid:img1" in Body becomes "logo.png", in whatever case it is written.
void NormalizeEmbeddedCIDMessages(QString &Body, const QStringList &EmbeddedImages)
{
    const Routine routine("NormalizeEmbeddedCIDMessages");
    Log(routine, QStringLiteral("Start, Body: ") + Body);
    for (const QString &entry : EmbeddedImages) {
        QString file, id;
        bool isCid = false;
        ParseAttachmentReference(entry, file, isCid, id);
        // Ordinary attachments have no reference in the body. An empty id must be passed over too,
        // since the search text would be just "cid:" and would match the start of every reference.
        if (!isCid || id.isEmpty())
            continue;
        // The folder is dropped, so whoever shows the body has to look for the images in the right
        // place.
        const QString name = QFileInfo(file).fileName();
        Log(routine, QStringLiteral("Replace %1 with %2").arg(QStringLiteral("cid:") + id, name));
        Body.replace(QStringLiteral("cid:") + id, name, Qt::CaseInsensitive);
    }
    Log(routine, QStringLiteral("End, Body: ") + Body);
}
