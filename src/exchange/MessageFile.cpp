#include "exchange/MessageFile.h"

#include "data/uAttachmentGlobals.h"
#include "exchange/CompoundFile.h"
#include "mail/RetrievalRun.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/MimeMessage.h"
#include "platform/Text.h"
#include "shared/KFileRoutine.h"
#include "shared/KRoutine.h"
#include "shared/kIniFiles.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

const QString MessageFileExt = QStringLiteral(".kmsg");
const QString EditorMessageFileExt = QStringLiteral(".qvm");
const QString OutlookMessageFilter = QStringLiteral(".MSG;*.EML;");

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

void WriteLongText(IniFile &Ini, const QString &Key, const QString &Text)
{
    IniWriteLongString(Ini, S_General, Key, LinesToCommaText(Text));
}

QString ReadLongText(const IniFile &Ini, const QString &Key)
{
    return CommaTextToLines(IniReadLongString(Ini, S_General, Key));
}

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
    if (info.size() > MaxMessageFileSize)
        throw EFileError(QStringLiteral("The file is too large: ") + FileName);
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError(QStringLiteral("Unable to open ") + FileName);
    QByteArray data = f.read(MaxMessageFileSize + 1);
    if (data.size() > MaxMessageFileSize)
        throw EFileError(QStringLiteral("The file is too large: ") + FileName);
    return data;
}

// ---- Internet message files -------------------------------------------------

// The attachments of a decoded message saved as temporary files.
void SaveMimeAttachments(TMimeMessage &Mime, QStringList &Attachments)
{
    for (TMimePart &part : Mime.Parts) {
        if (!part.IsAttachment)
            continue;
        QString name = part.FileName;
        if (name.isEmpty() && SameText(part.ContentType, QStringLiteral("message/rfc822")))
            name = QStringLiteral("message.eml");
        const QString path = SaveAttachmentToTempFile(part.Data, name);
        part.Data = QByteArray();
        Attachments << MakeAttachmentReference(path, !part.ContentId.isEmpty(), part.ContentId);
    }
}

void TakeMimeBodies(const TMimeMessage &Mime, QString &HTMLBody, QString &PlainBody)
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
    for (const TMimePart &part : Mime.Parts)
        if (!part.IsAttachment && part.ContentType.startsWith(QLatin1String("text/")))
            add(part.Text, part.ContentType);
}

struct TForeignMessage {
    TSmtpAddress Sender;
    QStringList To, Cc, Bcc, Attachments;
    QString Subject, HTMLBody, PlainBody, Header;
    TDateTime Date = 0;
    bool Urgent = false;
    QString CharSet;
};

void ReadEmlFile(const QString &FileName, TForeignMessage &M)
{
    TMimeMessage mime;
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
    SaveMimeAttachments(mime, M.Attachments);
}

// ---- Structured-storage message files ---------------------------------------
//
// The message's own properties lie in top-level streams named
// "__substg1.0_" + the property tag in hexadecimal (property id, then type:
// 001F UTF-16 text, 001E 8-bit text, 0102 binary); fixed-size properties
// lie in the "__properties_version1.0" stream, 16 bytes each after a
// 32-byte header.

const QString PropertyStreamPrefix = QStringLiteral("__substg1.0_");
const QString FixedPropertiesStream = QStringLiteral("__properties_version1.0");

class TMsgProperties {
public:
    explicit TMsgProperties(const QString &FileName)
    {
        m_reader.Open(FileName);
        for (const QString &name : m_reader.TopLevelNames())
            m_names.insert(UpperCase(name), name);
    }

    // A text property: the UTF-16 form, else the 8-bit form.
    QString Text(quint16 Id) const
    {
        const QString id = QStringLiteral("%1").arg(Id, 4, 16, QLatin1Char('0')).toUpper();
        QByteArray data;
        if (Stream(id + QStringLiteral("001F"), data)) {
            QString s = QString::fromUtf16(reinterpret_cast<const char16_t *>(data.constData()), data.size() / 2);
            return TrimNulls(s);
        }
        if (Stream(id + QStringLiteral("001E"), data))
            return TrimNulls(DecodeText(data));
        return QString();
    }

    QByteArray Binary(quint16 Id) const
    {
        QByteArray data;
        Stream(QStringLiteral("%1").arg(Id, 4, 16, QLatin1Char('0')).toUpper() + QStringLiteral("0102"), data);
        return data;
    }

    // The 8-byte value of a fixed-size property; false when absent.
    bool Fixed(quint16 Id, quint16 Type, quint64 &Value) const
    {
        const auto it = m_names.constFind(UpperCase(FixedPropertiesStream));
        if (it == m_names.cend())
            return false;
        if (!m_fixedRead) {
            m_fixed = m_reader.ReadStream(it.value());
            m_fixedRead = true;
        }
        const quint32 tag = (quint32(Id) << 16) | Type;
        for (qsizetype at = 32; at + 16 <= m_fixed.size(); at += 16) {
            const uchar *p = reinterpret_cast<const uchar *>(m_fixed.constData()) + at;
            if (qFromLittleEndian<quint32>(p) == tag) {
                Value = qFromLittleEndian<quint64>(p + 8);
                return true;
            }
        }
        return false;
    }

private:
    static QString TrimNulls(QString s)
    {
        while (s.endsWith(QChar(0)))
            s.chop(1);
        return s;
    }

    bool Stream(const QString &Tag, QByteArray &Data) const
    {
        const auto it = m_names.constFind(UpperCase(PropertyStreamPrefix + Tag));
        if (it == m_names.cend())
            return false;
        Data = m_reader.ReadStream(it.value());
        return true;
    }

    CompoundFileReader m_reader;
    QHash<QString, QString> m_names;
    mutable QByteArray m_fixed;
    mutable bool m_fixedRead = false;
};

// A FILETIME (100 ns since 1601, UTC) as local TDateTime; 0 when out of range.
TDateTime FileTimeToDateTime(quint64 FileTime)
{
    constexpr quint64 epochDifference = 116444736000000000ULL; // 1601 to 1970 in 100 ns
    constexpr quint64 year9999 = 2650467743999999999ULL;
    if (FileTime <= epochDifference || FileTime > year9999)
        return 0;
    const qint64 msecs = qint64((FileTime - epochDifference) / 10000);
    return QDateTimeToDateTime(QDateTime::fromMSecsSinceEpoch(msecs).toLocalTime());
}

void ReadMsgFile(const QString &FileName, TForeignMessage &M)
{
    const QFileInfo info(FileName);
    if (!info.exists() || !info.isFile())
        throw EFileError(QStringLiteral("File not found"));
    if (info.size() > MaxMessageFileSize)
        throw EFileError(QStringLiteral("The file is too large: ") + FileName);
    if (!IsCompoundFile(FileName))
        throw EFileError(QStringLiteral("Not a message file: ") + FileName);
    TMsgProperties p(FileName);
    M.Subject = p.Text(0x0037);
    M.PlainBody = p.Text(0x1000);
    const QByteArray html = p.Binary(0x1013);
    M.HTMLBody = html.isEmpty() ? p.Text(0x1013) : DecodeText(html);
    M.Header = p.Text(0x007D);
    QString address = p.Text(0x5D01);
    if (address.isEmpty() || !address.contains(QLatin1Char('@')))
        address = p.Text(0x0C1F);
    M.Sender = MakeSmtpAddress(address, p.Text(0x0C1A));
    quint64 value = 0;
    if (p.Fixed(0x0039, 0x0040, value) || p.Fixed(0x0E06, 0x0040, value))
        M.Date = FileTimeToDateTime(value);
    if (p.Fixed(0x0017, 0x0003, value))
        M.Urgent = quint32(value) == 2;
    // The recipients' addresses are in the internet header when the message
    // came by internet mail; otherwise only their display names are known.
    if (!M.Header.isEmpty()) {
        const TMimeMessage head = DecodeMimeMessage(M.Header.toUtf8() + "\r\n\r\n");
        M.To = head.To;
        M.Cc = head.Cc;
        if (M.Date == 0)
            M.Date = head.Date;
        if (M.Sender.Address.isEmpty())
            M.Sender = MakeSmtpAddress(head.FromAddress, head.FromName);
    }
    auto names = [](const QString &Text) {
        QStringList list;
        for (const QString &item : Text.split(QLatin1Char(';')))
            if (!Trim(item).isEmpty())
                list << Trim(item);
        return list;
    };
    if (M.To.isEmpty())
        M.To = names(p.Text(0x0E04));
    if (M.Cc.isEmpty())
        M.Cc = names(p.Text(0x0E03));
    M.Bcc = names(p.Text(0x0E02));
}

} // namespace

// ---------------------------------------------------------------------------
// The program's own message file

bool WriteMessageFile(const QString &FileName, const TSmtpAddress &Sender, const QStringList *To,
                      const QStringList *EmbeddedImages, const QStringList *Attachments, const QString &HTMLBasePath,
                      bool CustomizedPlainText, const TKMessage &Message, const QString &Header,
                      const QString &SentDate, const QStringList *Bcc, const QStringList *Cc)
{
    try {
        const QFileInfo info(FileName);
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
        WriteBoolean(ini, QStringLiteral("Active"), true);
        const QString now = DateTimeToStoredStr(Now(), true);
        if (ini.ReadString(S_MetaData, QStringLiteral("CreateDate"), QString()).isEmpty())
            ini.WriteString(S_MetaData, QStringLiteral("CreateDate"), now);
        ini.WriteString(S_MetaData, QStringLiteral("EditDate"), now);
        const int count = StrToIntDef(ini.ReadString(S_MetaData, QStringLiteral("EditCount"), QString()), 0);
        ini.WriteInteger(S_MetaData, QStringLiteral("EditCount"), qMax(count, 0) + 1);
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

bool LoadQVMMessageFile(const QString &FileName, TSmtpAddress &Sender, QStringList *To, bool CheckActive,
                        QStringList *EmbeddedImages, QStringList *Attachments, QString &HTMLBasePath,
                        bool &CustomizedPlainText, TKMessage &Message, QString &Header, QString &DateText,
                        QStringList *Bcc, QStringList *Cc)
{
    try {
        const QFileInfo info(FileName);
        if (!info.exists() || !info.isFile())
            throw EFileError(QStringLiteral("File not found"));
        if (info.size() > MaxMessageFileSize)
            throw EFileError(QStringLiteral("The file is too large"));
        QString text;
        if (!ReadTextFile(FileName, text))
            throw EFileError(QStringLiteral("Unable to read the file"));
        IniFile ini;
        ini.SetText(text);
        if (CheckActive && !ReadBoolean(ini, QStringLiteral("Active"), true))
            return false;
        Sender = MakeSmtpAddress(ini.ReadString(S_General, QStringLiteral("SenderEmail"), QString()),
                                 ini.ReadString(S_General, QStringLiteral("SenderName"), QString()));
        DateText = ini.ReadString(S_MetaData, QStringLiteral("SentDate"), QString());
        if (DateText.isEmpty())
            DateText = ini.ReadString(S_MetaData, QStringLiteral("CreateDate"), QString());
        Header = ReadLongText(ini, QStringLiteral("Header"));
        ReadListIfWanted(ini, S_To, To);
        ReadListIfWanted(ini, S_Cc, Cc);
        ReadListIfWanted(ini, S_Bcc, Bcc);
        Message = TKMessage();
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

bool LoadMessageFileForEditor(const QString &FileName, TKMessage &Message, bool &CustomizedPlainText,
                              bool CheckActive, QStringList *Attachments, QStringList *EmbeddedImages,
                              QString &HTMLBasePath)
{
    TSmtpAddress sender;
    QString header, date;
    return LoadQVMMessageFile(FileName, sender, nullptr, CheckActive, EmbeddedImages, Attachments, HTMLBasePath,
                              CustomizedPlainText, Message, header, date, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Mail saved by other programs

bool ReadOutlookMessageFile(const QString &FileName, TSmtpAddress &Sender, QStringList &To, QStringList &Cc,
                            QStringList &Bcc, QStringList &Attachments, TKMessage &Message, QString &Header,
                            QString &DateText)
{
    TForeignMessage m;
    try {
        if (FileHasExtension(FileName, QStringLiteral(".eml")))
            ReadEmlFile(FileName, m);
        else
            ReadMsgFile(FileName, m);
    } catch (const std::exception &e) {
        for (const QString &entry : std::as_const(m.Attachments))
            QFile::remove(CidReferenceFileName(entry));
        Log(Routine("ReadOutlookMessageFile"), QStringLiteral("Error encountered loading the message, ") + FileName +
                                                   QStringLiteral(": ") + ErrorText(e));
        return false;
    }
    Sender = m.Sender;
    To = m.To;
    Cc = m.Cc;
    Bcc = m.Bcc;
    Attachments = m.Attachments;
    Header = m.Header;
    DateText = m.Date > 0 ? DateTimeToStoredStr(m.Date, true) : QString();
    Message = TKMessage();
    Message.Subject = m.Subject;
    Message.HTMLFormat = !m.HTMLBody.isEmpty();
    Message.Body = Message.HTMLFormat ? m.HTMLBody : m.PlainBody;
    Message.PlainTextBody = m.PlainBody;
    Message.CharSet = m.CharSet;
    Message.Urgent = false;
    return true;
}

bool LoadOutlookMessageForEditor(const QString &FileName, TKMessage &Message, QStringList &Attachments)
{
    TSmtpAddress sender;
    QStringList to, cc, bcc;
    QString header, date;
    return ReadOutlookMessageFile(FileName, sender, to, cc, bcc, Attachments, Message, header, date);
}

void NormalizeEmbeddedCIDMessages(QString &Body, const QStringList &EmbeddedImages)
{
    const Routine routine("NormalizeEmbeddedCIDMessages");
    Log(routine, QStringLiteral("Start, Body: ") + Body);
    for (const QString &entry : EmbeddedImages) {
        QString file, id;
        bool isCid = false;
        ParseAttachmentReference(entry, file, isCid, id);
        if (!isCid || id.isEmpty())
            continue;
        const QString name = QFileInfo(file).fileName();
        Log(routine, QStringLiteral("Replace %1 with %2").arg(QStringLiteral("cid:") + id, name));
        Body.replace(QStringLiteral("cid:") + id, name, Qt::CaseInsensitive);
    }
    Log(routine, QStringLiteral("End, Body: ") + Body);
}
