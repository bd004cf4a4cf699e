#include "exchange/RecordFiles.h"

#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/AttachmentSets.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/Table.h"
#include "platform/Text.h"
#include "records/Contacts.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/FileRoutines.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "shared/RegexRoutines.h"
#include "shared/IniFileRoutines.h"
#include "shared/PostalAddress.h"
#include "shared/StringLists.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>

const QString ResponseRecordFileExt = QStringLiteral(".krs");
const QString QuickTextRecordFileExt = QStringLiteral(".kqt");
const QString ContactRecordFileExt = QStringLiteral(".kct");
const QString DefaultExportRecordName = QStringLiteral("VandorRelayRecord");

namespace {

const QString S_General = QStringLiteral("General");
const QString S_Attachments = QStringLiteral("Attachments");
const QString S_WebFormFields = QStringLiteral("WebFormFields");
const QString S_WebForm = QStringLiteral("WebForm");
const QString S_Rules = QStringLiteral("Rules");
const QString S_CustomFields = QStringLiteral("CustomFields");
const QString ItemPrefix = QStringLiteral("Item");
const QString &AnyProduct = AnyProductText;

// The record file as an INI file; false for a missing, oversized or
// unreadable file.
bool LoadRecordIni(const QString &FileName, IniFile &Ini)
{
    const QFileInfo info(FileName);
    if (!info.exists() || !info.isFile())
        return false;
    if (info.size() > MaxRecordFileSize)
        return false;
    Ini = IniFile(FileName);
    QFile probe(FileName);
    return probe.open(QIODevice::ReadOnly);
}

// The writer's INI file: an existing file is updated in place, unless it is
// too large to be one of ours.
IniFile OpenIniForWrite(const QString &FileName)
{
    const QFileInfo info(FileName);
    if (info.exists() && (!info.isFile() || info.size() > MaxRecordFileSize))
        throw EFileError(QStringLiteral("Not a record file: ") + FileName);
    return IniFile(FileName);
}

// A body travels as the comma text of its lines. Reading joins the lines
// with a line break after each, so the last one is dropped again; a text
// that ends in a line break is written with an empty last line for it. A
// body thus comes back as it was written, however often it travels.
QString ReadLongText(const IniFile &Ini, const QString &Section, const QString &Name)
{
    QString text = CommaTextToLines(IniReadLongString(Ini, Section, Name));
    if (text.endsWith(CRLF))
        text.chop(CRLF.size());
    return text;
}

void WriteLongText(IniFile &Ini, const QString &Section, const QString &Name, const QString &Text)
{
    QStringList lines = SplitLines(Text);
    if (Text.endsWith(QLatin1Char('\n')) || Text.endsWith(QLatin1Char('\r')))
        lines << QString();
    IniWriteLongString(Ini, Section, Name, GetDelimitedTextWith(lines, QLatin1Char(',')));
}

bool ReadBoolean(const IniFile &Ini, const QString &Section, const QString &Key, bool Default)
{
    return StringToBooleanDef(Ini.ReadString(Section, Key, QString()), Default);
}

void WriteBoolean(IniFile &Ini, const QString &Section, const QString &Key, bool Value)
{
    Ini.WriteString(Section, Key, BooleanToString(Value));
}

// A text value, written so that it reads back as it is (IniQuoteValue).
void WriteText(IniFile &Ini, const QString &Section, const QString &Key, const QString &Value)
{
    Ini.WriteString(Section, Key, IniQuoteValue(Value));
}

// A text that may hold line breaks (a description): they are kept encoded
// (IniEncodeValue); a value written without them reads as it stands.
void WriteLinesText(IniFile &Ini, const QString &Section, const QString &Key, const QString &Value)
{
    WriteText(Ini, Section, Key, IniEncodeValue(Value));
}

QString ReadLinesText(const IniFile &Ini, const QString &Section, const QString &Key)
{
    return IniDecodeValue(Ini.ReadString(Section, Key, QString()));
}

QStringList ReadList(const IniFile &Ini, const QString &Section)
{
    QStringList list;
    IniReadSectionToList(list, Ini, Section, false);
    return list;
}

void WriteList(IniFile &Ini, const QString &Section, const QStringList &List)
{
    IniWriteListToSection(&List, Ini, Section, false, ItemPrefix);
}

QString WithSlashes(const QString &Indexes) { return Indexes.isEmpty() ? QString() : "/" + Indexes + "/"; }

} // namespace

QString ProfileNamesToIndexList(const QString &Names)
{
    QString out;
    ProfileNamesToIndexes(Names, QStringLiteral(","), QStringLiteral("/"), out);
    return WithSlashes(out);
}

QString ProductNamesToIndexList(const QString &Names)
{
    if (Trim(Names) == AnyProduct)
        return AnyProduct;
    QString out;
    ProductNamesToIndexes(Names, QStringLiteral(","), QStringLiteral("/"), out);
    return WithSlashes(out);
}

namespace {

QString ProfileIndexListToNames(const QString &Indexes)
{
    QString out;
    ProfileIndexesToNames(Indexes, QStringLiteral("/"), QStringLiteral(","), out);
    return out;
}

QString ProductIndexListToNames(const QString &Indexes)
{
    if (Trim(Indexes) == AnyProduct)
        return AnyProduct;
    QString out;
    ProductIndexesToNames(Indexes, QStringLiteral("/"), QStringLiteral(","), out);
    return out;
}

QString FolderOf(const QString &FileName)
{
    return Folders::WithTrailingSlash(QFileInfo(FileName).absolutePath());
}

quint16 ReadShortcut(const IniFile &Ini)
{
    const qint64 value = StrToInt64Def(Ini.ReadString(S_General, QStringLiteral("Shortcut"), QString()), 0);
    return (value < 0 || value > 0xFFFF) ? 0 : quint16(value);
}

// "C:\x\y.png", "/x/y.png", "x/y.png" have a folder part; "y.png" has none.
bool HasFolderPart(const QString &Path)
{
    return Path.contains(QLatin1Char('/')) || Path.contains(QLatin1Char('\\')) || Path.contains(QLatin1Char(':'));
}

// The file Path names inside Folder (which ends in a slash), or empty when it
// leads out of it: through "..", a link, another drive, or as an absolute
// path elsewhere. Backslashes separate folders as slashes do. With
// MustExist a file that is not there is refused too.
QString ConfinedPath(const QString &Path, const QString &Folder, bool MustExist)
{
    QString path = Path;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString base = QFileInfo(Folder).canonicalFilePath();
    if (path.isEmpty() || base.isEmpty())
        return QString();
    QString relative = path;
    if (QDir::isAbsolutePath(path)) {
        // An absolute path is taken only when it names a place inside Folder.
        const QString clean = QDir::cleanPath(path);
        const QString folder = QDir::cleanPath(Folder);
        if (clean.startsWith(folder + QLatin1Char('/')))
            relative = clean.mid(folder.size() + 1);
        else if (clean.startsWith(base + QLatin1Char('/')))
            relative = clean.mid(base.size() + 1);
        else
            return QString();
    }
    if (relative.contains(QLatin1Char(':')))
        return QString();
    for (const QString &part : relative.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return QString();
    const QFileInfo info(base + QLatin1Char('/') + relative);
    if (!info.exists()) {
        // Not there (yet): the nearest folder above it that is there must be
        // inside (a link to elsewhere would take the file out).
        if (MustExist)
            return QString();
        QString above = QDir::cleanPath(info.absolutePath());
        while (!QFileInfo::exists(above) && above.size() > base.size())
            above = QFileInfo(above).absolutePath();
        const QString parent = QFileInfo(above).canonicalFilePath();
        if (parent != base && !parent.startsWith(base + QLatin1Char('/')))
            return QString();
        return QDir::cleanPath(info.absoluteFilePath());
    }
    const QString target = info.canonicalFilePath();
    if (target.isEmpty() || !target.startsWith(base + QLatin1Char('/')))
        return QString();
    return target;
}

// The body file a "FILE:" body names, when it lies inside Folder; empty
// otherwise.
QString ConfinedBodyFile(const QString &Name, const QString &Folder)
{
    QString relative = Name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(relative))
        return QString();
    return ConfinedPath(relative, Folder, true);
}

// An image source the sender would take from the disk: not a web address, a
// "cid:" or "data:" source or an anchor. A drive letter is no scheme.
bool IsLocalImageSource(const QString &Source)
{
    if (Source.startsWith(QLatin1Char('#')))
        return false;
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):"));
    const QRegularExpressionMatch m = scheme.match(Source);
    return !m.hasMatch() || m.captured(1).compare(QLatin1String("file"), Qt::CaseInsensitive) == 0;
}

// The image sources of an HTML text, quoted or not, quotes removed.
QStringList ImageSources(const QString &Html)
{
    QStringList sources;
    GetHtmlImageSources(Html, sources, true, true);
    for (QString &source : sources) {
        source = Trim(source);
        if (source.size() >= 2 && (source.front() == QLatin1Char('\'') || source.front() == QLatin1Char('"')) &&
            source.back() == source.front())
            source = source.mid(1, source.size() - 2);
    }
    sources.removeDuplicates();
    return sources;
}

// A source read as it is written: no character references or escapes, no
// quotes (of a value the scanner cut short), no tabs or line breaks (which
// the engine drops from addresses).
bool PlainImageSource(const QString &Source)
{
    for (const QChar c : Source)
        if (c == QLatin1Char('&') || c == QLatin1Char('%') || c == QLatin1Char('?') || c == QLatin1Char('"') ||
            c == QLatin1Char('\'') || c == QLatin1Char('<') || c == QLatin1Char('>') || c.unicode() < ' ')
            return false;
    return true;
}

// The file a record file names (an attachment entry, an image) as it is read
// from Folder: the file inside Folder, or for a name that leads elsewhere the
// file of the same name beside the record file, when that is there. Record
// files written before their files were named relatively name them where the
// exporting user kept them, and the export copied them beside the record
// file. Empty when neither.
QString RecordFolderPath(const QString &Path, const QString &Folder)
{
    const QString inside = ConfinedPath(Path, Folder, false);
    if (!inside.isEmpty())
        return inside;
    const QString name = QString(Path).replace(QLatin1Char('\\'), QLatin1Char('/')).section(QLatin1Char('/'), -1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name == Path)
        return QString();
    return ConfinedPath(name, Folder, true);
}

// The local file an image source names inside Folder (RecordFolderPath),
// empty when it leads out of it. Only plain sources are read: the engine
// could read any other as another path than the one checked here.
QString ConfinedImageSource(const QString &Source, const QString &Folder)
{
    if (!PlainImageSource(Source))
        return QString();
    QString path = Source;
    if (Source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        path = QUrl(Source).toLocalFile();
        if (path.isEmpty())
            return QString();
    }
    return RecordFolderPath(path, Folder);
}

// Every quoted occurrence of an image source in an HTML text made Replacement.
void ReplaceImageSource(QString &Html, const QString &Source, const QString &Replacement)
{
    if (Source == Replacement)
        return;
    for (QChar quote : {QLatin1Char('"'), QLatin1Char('\'')})
        Html.replace(quote + Source + quote, quote + Replacement + quote);
}

// Relative image sources of an HTML text made absolute against Folder (the
// body file's folder, inside RecordFolder); a source that would lead out of
// RecordFolder stays as it is (and the record is refused for it).
QString MakeImageSourcesAbsolute(const QString &Html, const QString &Folder, const QString &RecordFolder)
{
    QString result = Html;
    for (const QString &source : ImageSources(Html)) {
        if (!IsLocalImageSource(source) || source.startsWith(QLatin1Char('/')) ||
            source.startsWith(QLatin1Char('\\')) || source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            continue;
        const QString absolute = QDir::cleanPath(Folder + QString(source).replace(QLatin1Char('\\'), QLatin1Char('/')));
        if (!PlainImageSource(source) || ConfinedPath(absolute, RecordFolder, false).isEmpty())
            continue;
        ReplaceImageSource(result, source, absolute);
    }
    return result;
}

// A record that names a file outside its own folder (an attachment or an
// image of its HTML body) is refused as a whole, naming the entry: shared
// record files must not attach or embed the importing user's files.
class ERecordFileRefused : public EFileError {
public:
    using EFileError::EFileError;
};

// The files a record names are taken from the record file's folder
// (RecordFolderPath): each attachment entry and each local image source of
// the HTML body becomes that file's path.
void ConfineRecordFiles(const QString &FileName, const QString &Folder, QStringList &Attachments,
                        QString &HtmlBody)
{
    const QString folder = Folders::WithTrailingSlash(Folders::NormalizePath(Folder));
    const QString file = QFileInfo(FileName).fileName();
    for (QString &entry : Attachments) {
        if (entry.isEmpty())
            continue;
        const QString path = RecordFolderPath(entry, folder);
        if (path.isEmpty())
            throw ERecordFileRefused(QStringLiteral("The record file %1 was not imported: its attachment \"%2\" "
                                                    "is not in the record file's folder.")
                                         .arg(file, entry));
        entry = path;
    }
    for (const QString &source : ImageSources(HtmlBody)) {
        if (!IsLocalImageSource(source))
            continue;
        const QString path = ConfinedImageSource(source, folder);
        if (path.isEmpty())
            throw ERecordFileRefused(QStringLiteral("The record file %1 was not imported: its image \"%2\" "
                                                    "is not in the record file's folder.")
                                         .arg(file, source));
        ReplaceImageSource(HtmlBody, source, path);
    }
}

// Reads every key of the response file into Record.
void ReadResponseIni(const IniFile &Ini, const QString &FileName, const QString &Folder, ResponseFileRecord &Record)
{
    Record = ResponseFileRecord();
    Record.Type = Ini.ReadInteger(S_General, QStringLiteral("ResponseType"), 0);
    Record.Name = Ini.ReadString(S_General, QStringLiteral("ResponseName"), QString());
    Record.Description = ReadLinesText(Ini, S_General, QStringLiteral("Description"));
    const QString field = Ini.ReadString(S_General, QStringLiteral("FieldName"), QString());
    Record.Field = field.isEmpty() ? PersonalizationField{ResponseFieldPrefix + Record.Name} : PersonalizationField{ResponseFieldPrefix + field};
    Record.Plain.Body = ResolveFileBody(ReadLongText(Ini, S_General, QStringLiteral("PlainBody")), Folder, false);
    Record.Plain.Subject = Ini.ReadString(S_General, QStringLiteral("PlainSubject"), QString());
    Record.Plain.BodyType = Ini.ReadInteger(S_General, QStringLiteral("PlainBodyType"), 2);
    Record.HTML.Body = ResolveFileBody(ReadLongText(Ini, S_General, QStringLiteral("HTMLBody")), Folder, true);
    Record.HTML.Subject = Ini.ReadString(S_General, QStringLiteral("HTMLSubject"), QString());
    Record.HTML.BodyType = Ini.ReadInteger(S_General, QStringLiteral("HTMLBodyType"), 1);
    Record.AppendOriginalMsg = ReadBoolean(Ini, S_General, QStringLiteral("AppendOriginalMsg"), true);
    Record.Attachments = ReadList(Ini, S_Attachments);
    ConfineRecordFiles(FileName, Folder, Record.Attachments, Record.HTML.Body);
    MakeAttachmentPathsAbsolute(Record.Attachments, Folder);
    Record.WebFormFields = ReadList(Ini, S_WebFormFields);
    Record.WebFormDelimiter = WebFormDelimiterText(Ini.ReadString(S_WebForm, QStringLiteral("WebFormDelimiter"), QString()));
    Record.WebFormReplyEmail = Ini.ReadString(S_WebForm, QStringLiteral("WebFormReplyEmail"), QString());
    Record.WebFormReplyFullName = Ini.ReadString(S_WebForm, QStringLiteral("WebFormReplyFullName"), QString());
    Record.WebFormSubject = Ini.ReadString(S_WebForm, QStringLiteral("WebFormSubject"), QString());
    Record.RelevantProfiles =
        ProfileNamesToIndexList(Ini.ReadString(S_General, QStringLiteral("RelevantProfiles"), QString()));
    Record.RelevantProducts =
        ProductNamesToIndexList(Ini.ReadString(S_General, QStringLiteral("RelevantProducts"), QString()));
    Record.Rules = ReadList(Ini, S_Rules);
    Record.RulesUsage = Ini.ReadInteger(S_General, QStringLiteral("RulesUsage"), 0);
    Record.Shortcut = ReadShortcut(Ini);
}

void ReadQuickTextIni(const IniFile &Ini, const QString &FileName, const QString &Folder, QuickTextFileRecord &Record)
{
    Record = QuickTextFileRecord();
    Record.Type = Ini.ReadInteger(S_General, QStringLiteral("QuickTextType"), 0);
    Record.Name = Ini.ReadString(S_General, QStringLiteral("QuickTextName"), QString());
    Record.Description = ReadLinesText(Ini, S_General, QStringLiteral("Description"));
    Record.Path = Ini.ReadString(S_General, QStringLiteral("Path"), QString());
    const QString field = Ini.ReadString(S_General, QStringLiteral("FieldName"), QString());
    Record.Field = field.isEmpty() ? PersonalizationField{QuickTextFieldPrefix + Record.Name} : PersonalizationField{QuickTextFieldPrefix + field};
    Record.Plain.Body = ResolveFileBody(ReadLongText(Ini, S_General, QStringLiteral("PlainBody")), Folder, false);
    Record.Plain.BodyType = Ini.ReadInteger(S_General, QStringLiteral("PlainBodyType"), 2);
    Record.HTML.Body = ResolveFileBody(ReadLongText(Ini, S_General, QStringLiteral("HTMLBody")), Folder, true);
    Record.HTML.BodyType = Ini.ReadInteger(S_General, QStringLiteral("HTMLBodyType"), 1);
    Record.Attachments = ReadList(Ini, S_Attachments);
    ConfineRecordFiles(FileName, Folder, Record.Attachments, Record.HTML.Body);
    MakeAttachmentPathsAbsolute(Record.Attachments, Folder);
    Record.RelevantProfiles =
        ProfileNamesToIndexList(Ini.ReadString(S_General, QStringLiteral("RelevantProfiles"), QString()));
    Record.RelevantProducts =
        ProductNamesToIndexList(Ini.ReadString(S_General, QStringLiteral("RelevantProducts"), QString()));
    const QString keywords = Ini.ReadString(S_General, QStringLiteral("Keywords"), QString());
    Record.Keywords = keywords.isEmpty() ? QStringList() : keywords.split(QLatin1Char(','));
    Record.Shortcut = ReadShortcut(Ini);
    Record.AutoText = Ini.ReadString(S_General, QStringLiteral("AutoText"), QString());
}

} // namespace

Table &RequireTable(Table *t, const char *Name)
{
    if (!t || !t->Active())
        throw EDatabaseError(QStringLiteral("The %1 table is not open").arg(QLatin1String(Name)));
    return *t;
}

namespace {

bool WriteTextBodyFile(const QString &FileName, const QString &Text)
{
    return WriteTextFile(FileName, Text);
}

// Whether two files hold the same bytes.
bool SameFileContent(const QString &A, const QString &B)
{
    QFile a(A), b(B);
    if (a.size() != b.size() || !a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly))
        return false;
    while (!a.atEnd())
        if (a.read(1 << 16) != b.read(1 << 16))
            return false;
    return true;
}

// The attachments of a record written into Folder: each file is copied
// beside the record file and named there without a folder, so that the
// record file and its files travel together (a record file is only ever
// read with files of its own folder). A file of that name already there
// with other bytes (another record's) makes the copy take a new name; a
// file that is missing keeps its bare name. Raises when a copy fails.
QStringList CopyAttachmentsBeside(const QStringList &Attachments, const QString &Folder)
{
    const QString folder = Folders::WithTrailingSlash(Folders::NormalizePath(Folder));
    QStringList names;
    for (const QString &entry : Attachments) {
        if (Trim(entry).isEmpty())
            continue;
        const QFileInfo source(QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/')));
        QString target = folder + source.fileName();
        if (!source.isFile() || QFileInfo(target).canonicalFilePath() == source.canonicalFilePath()) {
            names << source.fileName();
            continue;
        }
        if (QFileInfo::exists(target) && !SameFileContent(target, source.filePath()))
            target = MakeUniqueFileName(target, QStringLiteral("("), 0);
        if (!QFileInfo::exists(target) && !CopyFileChecked(source.filePath(), target, true))
            throw EFileError(QStringLiteral("Unable to copy the attachment %1 to %2").arg(source.filePath(), folder));
        names << QFileInfo(target).fileName();
    }
    return names;
}

// The HTML body of a record written into Folder: each local picture it shows
// is copied beside the record file (as the attachments are) and its source
// names it there without a folder.
QString CopyImagesBeside(const QString &Html, const QString &Folder)
{
    QString result = Html;
    for (const QString &source : ImageSources(Html)) {
        if (!IsLocalImageSource(source) || !PlainImageSource(source))
            continue;
        QString path = source;
        if (source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            path = QUrl(source).toLocalFile();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (path.isEmpty() || !QDir::isAbsolutePath(path))
            continue;
        ReplaceImageSource(result, source, CopyAttachmentsBeside(QStringList{path}, Folder).value(0));
    }
    return result;
}

} // namespace

// ---------------------------------------------------------------------------
// Bodies and attachments

bool BodyNamesFile(const QString &Body)
{
    return Body.size() < 100 && Body.startsWith(QLatin1String("FILE:"), Qt::CaseInsensitive);
}

QString ResolveFileBody(const QString &Body, const QString &Folder, bool HTML)
{
    if (!BodyNamesFile(Body))
        return Body;
    const QString name = Trim(Body).mid(5);
    const QString folder = Folders::WithTrailingSlash(Folders::NormalizePath(Folder));
    const QString shown = QDir::cleanPath(folder + QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')));
    const QString path = ConfinedBodyFile(name, folder);
    const QFileInfo info(path);
    QString text;
    if (path.isEmpty() || !info.isFile() || info.size() > MaxRecordFileSize || !ReadTextFile(path, text)) {
        ShowError(QStringLiteral("Error extracting body from ") + shown);
        return Body;
    }
    if (HTML)
        text = MakeImageSourcesAbsolute(text, Folders::WithTrailingSlash(info.absolutePath()), folder);
    return text;
}

void MakeAttachmentPathsAbsolute(QStringList &Attachments, const QString &Folder)
{
    const QString folder = Folders::WithTrailingSlash(Folders::NormalizePath(Folder));
    for (QString &entry : Attachments)
        if (!entry.isEmpty() && !HasFolderPart(entry))
            entry = folder + entry;
}

// ---------------------------------------------------------------------------
// Files an import brings in

namespace {
// Whether the file (canonical path) lies inside Folder or below it.
bool LiesIn(const QString &File, const QString &Folder)
{
    const QString folder = QFileInfo(Folder).canonicalFilePath();
    return !folder.isEmpty() && File.startsWith(folder + QLatin1Char('/'));
}

// The first 16 bytes of the file's SHA-256 as hex; empty when it cannot be read.
QString ContentKey(const QString &FileName)
{
    QFile file(FileName);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QString();
    return QString::fromLatin1(hash.result().left(16).toHex());
}
} // namespace

QString ImportedFilesFolder() { return GetDatabaseFolder() + QStringLiteral("Imported Files/"); }

QString KeepImportedFile(const QString &Path)
{
    const QFileInfo source(Folders::NormalizePath(Trim(Path)));
    if (Trim(Path).isEmpty() || !source.isFile())
        return Path;
    const QString canonical = source.canonicalFilePath();
    for (const QString &own : {ImportedFilesFolder(), GetAttachmentFolder(), Folders::ResourcesFolder(),
                               ExampleCopyFolder()})
        if (LiesIn(canonical, own))
            return Path;
    // Each copy lies in a folder named after its bytes: the same file imported
    // again finds its copy, and two files of one name keep that name both.
    const QString key = ContentKey(canonical);
    if (key.isEmpty())
        throw EFileError(QStringLiteral("Unable to read the file %1").arg(canonical));
    const QString folder = ImportedFilesFolder() + key + QLatin1Char('/');
    const QString copy = folder + source.fileName();
    if (QFileInfo(copy).isFile() && SameFileContent(copy, canonical))
        return copy;
    if (!QDir().mkpath(folder) || !CopyFileChecked(canonical, copy, true))
        throw EFileError(QStringLiteral("Unable to copy the file %1 to %2").arg(canonical, folder));
    return copy;
}

QStringList KeepImportedFiles(const QStringList &Files)
{
    QStringList kept;
    kept.reserve(Files.size());
    for (const QString &file : Files)
        kept << KeepImportedFile(file);
    return kept;
}

QString KeepImportedImages(const QString &Html, const QString &Folder)
{
    const QString folder = Folders::WithTrailingSlash(Folders::NormalizePath(Folder));
    QString result = Html;
    for (const QString &source : ImageSources(Html)) {
        // A name relative to the folder, or a path into it.
        if (!IsLocalImageSource(source))
            continue;
        const QString inside = ConfinedImageSource(source, folder);
        if (inside.isEmpty() || !QFileInfo(inside).isFile())
            continue;
        ReplaceImageSource(result, source, KeepImportedFile(inside));
    }
    return result;
}

// ---------------------------------------------------------------------------
// Responses

bool ReadResponseFile(const QString &FileName, ResponseFileRecord &Record)
{
    try {
        IniFile ini;
        if (!LoadRecordIni(FileName, ini))
            return false;
        ReadResponseIni(ini, FileName, FolderOf(FileName), Record);
        return true;
    } catch (const ERecordFileRefused &e) {
        ShowError(ErrorText(e));
        return false;
    } catch (const std::exception &e) {
        LogError(Routine("ReadResponseFile"), e);
        return false;
    }
}

bool WriteResponseFile(const QString &FileName, const ResponseFileRecord &Record)
{
    try {
        IniFile ini = OpenIniForWrite(FileName);
        ini.WriteInteger(S_General, QStringLiteral("ResponseType"), Record.Type);
        WriteText(ini, S_General, QStringLiteral("ResponseName"), Record.Name);
        WriteLinesText(ini, S_General, QStringLiteral("Description"), Record.Description);
        WriteText(ini, S_General, QStringLiteral("FieldName"), GetFieldParameter(Record.Field));
        WriteLongText(ini, S_General, QStringLiteral("PlainBody"), Record.Plain.Body);
        WriteText(ini, S_General, QStringLiteral("PlainSubject"), Record.Plain.Subject);
        ini.WriteInteger(S_General, QStringLiteral("PlainBodyType"), Record.Plain.BodyType);
        WriteLongText(ini, S_General, QStringLiteral("HTMLBody"), Record.HTML.Body);
        WriteText(ini, S_General, QStringLiteral("HTMLSubject"), Record.HTML.Subject);
        ini.WriteInteger(S_General, QStringLiteral("HTMLBodyType"), Record.HTML.BodyType);
        WriteBoolean(ini, S_General, QStringLiteral("AppendOriginalMsg"), Record.AppendOriginalMsg);
        WriteList(ini, S_Attachments, Record.Attachments);
        WriteList(ini, S_WebFormFields, Record.WebFormFields);
        // A tab is written by its name, which reading turns back into a tab.
        WriteText(ini, S_WebForm, QStringLiteral("WebFormDelimiter"), WebFormDelimiterChoice(Record.WebFormDelimiter));
        WriteText(ini, S_WebForm, QStringLiteral("WebFormReplyEmail"), Record.WebFormReplyEmail);
        WriteText(ini, S_WebForm, QStringLiteral("WebFormReplyFullName"), Record.WebFormReplyFullName);
        WriteText(ini, S_WebForm, QStringLiteral("WebFormSubject"), Record.WebFormSubject);
        WriteText(ini, S_General, QStringLiteral("RelevantProfiles"), ProfileIndexListToNames(Record.RelevantProfiles));
        WriteText(ini, S_General, QStringLiteral("RelevantProducts"), ProductIndexListToNames(Record.RelevantProducts));
        WriteList(ini, S_Rules, Record.Rules);
        ini.WriteInteger(S_General, QStringLiteral("RulesUsage"), Record.RulesUsage);
        ini.WriteInteger(S_General, QStringLiteral("Shortcut"), Record.Shortcut);
        return ini.UpdateFile();
    } catch (const std::exception &e) {
        LogError(Routine("WriteResponseFile"), e);
        return false;
    }
}

namespace {

// The record of the table's current response as its record file carries it
// (the files it names where they are).
ResponseFileRecord StoredResponse(Table &t)
{
    namespace F = FieldNames::Responses;
    ResponseFileRecord r;
    r.Type = t.FieldByName(F::Type).AsInteger();
    r.Name = t.FieldByName(F::Name).AsString();
    r.Description = t.FieldByName(F::Description).AsString();
    r.Field = PersonalizationField{ResponseFieldPrefix + t.FieldByName(F::FieldName).AsString()};
    r.Plain.Body = t.FieldByName(F::PlainBody).AsString();
    r.Plain.Subject = t.FieldByName(F::PlainBodySubject).AsString();
    r.Plain.BodyType = t.FieldByName(F::PlainBodyType).AsInteger();
    r.HTML.Body = t.FieldByName(F::HTMLBody).AsString();
    r.HTML.Subject = t.FieldByName(F::HTMLBodySubject).AsString();
    r.HTML.BodyType = t.FieldByName(F::HTMLBodyType).AsInteger();
    r.AppendOriginalMsg = t.FieldByName(F::AppendOriginalMessage).AsBoolean();
    r.Attachments = GetMemoLines(t.FieldByName(F::Attachments));
    r.WebFormFields = GetMemoLines(t.FieldByName(F::WebFormFields));
    r.WebFormDelimiter = t.FieldByName(F::WebFormDelimiter).AsString();
    r.WebFormReplyEmail = t.FieldByName(F::WebFormEmail).AsString();
    r.WebFormReplyFullName = t.FieldByName(F::WebFormFullName).AsString();
    r.WebFormSubject = t.FieldByName(F::WebFormSubject).AsString();
    r.RelevantProfiles = t.FieldByName(F::RelevantProfiles).AsString();
    r.RelevantProducts = t.FieldByName(F::RelevantProducts).AsString();
    r.Rules = GetMemoLines(t.FieldByName(F::Rules));
    r.RulesUsage = t.FieldByName(F::RulesUsage).AsInteger();
    r.Shortcut = quint16(t.FieldByName(F::Shortcut).AsInteger());
    return r;
}

QuickTextFileRecord StoredQuickText(Table &t)
{
    namespace F = FieldNames::QuickText;
    QuickTextFileRecord r;
    r.Type = t.FieldByName(F::Type).AsInteger();
    r.Name = t.FieldByName(F::Name).AsString();
    r.Description = t.FieldByName(F::Description).AsString();
    r.Path = t.FieldByName(F::Path).AsString();
    r.Field = PersonalizationField{QuickTextFieldPrefix + t.FieldByName(F::FieldName).AsString()};
    r.Plain.Body = t.FieldByName(F::PlainBody).AsString();
    r.Plain.BodyType = t.FieldByName(F::PlainBodyType).AsInteger();
    r.HTML.Body = t.FieldByName(F::HTMLBody).AsString();
    r.HTML.BodyType = t.FieldByName(F::HTMLBodyType).AsInteger();
    r.Attachments = GetMemoLines(t.FieldByName(F::Attachments));
    r.RelevantProfiles = t.FieldByName(F::RelevantProfiles).AsString();
    r.RelevantProducts = t.FieldByName(F::RelevantProducts).AsString();
    r.Keywords = GetMemoLines(t.FieldByName(F::Keywords));
    r.Shortcut = quint16(t.FieldByName(F::Shortcut).AsInteger());
    r.AutoText = t.FieldByName(F::AutoText).AsString();
    return r;
}

// An imported record whose name another record has (Existing > 0), by the
// duplicate action: 0 leaves it out (false), 2 takes it in under a new unique
// name and its field, any other replaces the other record (IsNew false).
template <typename Record>
bool TakeDuplicate(int Existing, int DuplicateAction, Record &r, bool &IsNew,
                   QString (*MakeUniqueName)(const QString &), PersonalizationField (*MakeField)(const QString &))
{
    if (Existing <= 0)
        return true;
    if (DuplicateAction == 0)
        return false;
    if (DuplicateAction == 2) {
        r.Name = MakeUniqueName(r.Name);
        r.Field = MakeField(r.Name);
    } else {
        IsNew = false;
    }
    return true;
}

} // namespace

bool ImportResponseFile(const QString &FileName, int DuplicateAction, ImportOutcome *Outcome)
{
    ImportOutcome outcome = ImportOutcome::Refused;
    const auto tell = qScopeGuard([&] {
        if (Outcome)
            *Outcome = outcome;
    });
    try {
        ResponseFileRecord r;
        if (!ReadResponseFile(FileName, r))
            return false;
        // A damaged or foreign file reads as a record without a usable name.
        if (!ValidateResponseName(r.Name, false))
            throw EError(QStringLiteral("No valid response name in ") + FileName);
        const int existing = GetResponseIndexByName(r.Name, false);
        bool isNew = true;
        if (!TakeDuplicate(existing, DuplicateAction, r, isNew, MakeUniqueResponseName, MakeResponseField)) {
            outcome = ImportOutcome::Skipped;
            return false;
        }
        r.Attachments = KeepImportedFiles(r.Attachments);
        r.HTML.Body = KeepImportedImages(r.HTML.Body, FolderOf(FileName));
        const int index = SaveResponse({.IsNew = isNew,
                                        .Index = existing,
                                        .Type = r.Type,
                                        .Name = r.Name,
                                        .Description = r.Description,
                                        .Field = r.Field,
                                        .Plain = r.Plain,
                                        .HTML = r.HTML,
                                        .AppendOriginalMessage = r.AppendOriginalMsg,
                                        .Attachments = &r.Attachments,
                                        .WebFormFields = &r.WebFormFields,
                                        .WebFormDelimiter = r.WebFormDelimiter,
                                        .WebFormEmail = r.WebFormReplyEmail,
                                        .WebFormFullName = r.WebFormReplyFullName,
                                        .WebFormSubject = r.WebFormSubject,
                                        .RelevantProfiles = r.RelevantProfiles,
                                        .RelevantProducts = r.RelevantProducts,
                                        .Rules = &r.Rules,
                                        .RulesUsage = ResponseRulesUsage(r.RulesUsage),
                                        .Shortcut = r.Shortcut,
                                        .ShowErrors = false});
        if (index > 0)
            outcome = ImportOutcome::Imported;
        return index > 0;
    } catch (const std::exception &e) {
        LogError(Routine("ImportResponseFile"), e);
        return false;
    }
}

// ---------------------------------------------------------------------------
// Quick texts

bool ReadQuickTextFile(const QString &FileName, QuickTextFileRecord &Record)
{
    try {
        IniFile ini;
        if (!LoadRecordIni(FileName, ini))
            return false;
        ReadQuickTextIni(ini, FileName, FolderOf(FileName), Record);
        return true;
    } catch (const ERecordFileRefused &e) {
        ShowError(ErrorText(e));
        return false;
    } catch (const std::exception &e) {
        LogError(Routine("ReadQuickTextFile"), e);
        return false;
    }
}

bool WriteQuickTextFile(const QString &FileName, const QuickTextFileRecord &Record)
{
    try {
        IniFile ini = OpenIniForWrite(FileName);
        ini.WriteInteger(S_General, QStringLiteral("QuickTextType"), Record.Type);
        WriteText(ini, S_General, QStringLiteral("QuickTextName"), Record.Name);
        WriteLinesText(ini, S_General, QStringLiteral("Description"), Record.Description);
        WriteText(ini, S_General, QStringLiteral("Path"), Record.Path);
        WriteText(ini, S_General, QStringLiteral("FieldName"), GetFieldParameter(Record.Field));
        WriteLongText(ini, S_General, QStringLiteral("PlainBody"), Record.Plain.Body);
        ini.WriteInteger(S_General, QStringLiteral("PlainBodyType"), Record.Plain.BodyType);
        WriteLongText(ini, S_General, QStringLiteral("HTMLBody"), Record.HTML.Body);
        ini.WriteInteger(S_General, QStringLiteral("HTMLBodyType"), Record.HTML.BodyType);
        WriteList(ini, S_Attachments, Record.Attachments);
        WriteText(ini, S_General, QStringLiteral("RelevantProfiles"), ProfileIndexListToNames(Record.RelevantProfiles));
        WriteText(ini, S_General, QStringLiteral("RelevantProducts"), ProductIndexListToNames(Record.RelevantProducts));
        WriteText(ini, S_General, QStringLiteral("Keywords"), Record.Keywords.join(QLatin1Char(',')));
        ini.WriteInteger(S_General, QStringLiteral("Shortcut"), Record.Shortcut);
        WriteText(ini, S_General, QStringLiteral("AutoText"), Record.AutoText);
        return ini.UpdateFile();
    } catch (const std::exception &e) {
        LogError(Routine("WriteQuickTextFile"), e);
        return false;
    }
}

bool ImportQuickTextFile(const QString &FileName, int DuplicateAction, ImportOutcome *Outcome)
{
    ImportOutcome outcome = ImportOutcome::Refused;
    const auto tell = qScopeGuard([&] {
        if (Outcome)
            *Outcome = outcome;
    });
    try {
        QuickTextFileRecord r;
        if (!ReadQuickTextFile(FileName, r))
            return false;
        if (!ValidateQuickTextName(r.Name, false))
            throw EError(QStringLiteral("No valid quick text name in ") + FileName);
        const int existing = GetQuickTextIndexByName(r.Name, false);
        bool isNew = true;
        if (!TakeDuplicate(existing, DuplicateAction, r, isNew, MakeUniqueQuickTextName, MakeQuickTextField)) {
            outcome = ImportOutcome::Skipped;
            return false;
        }
        r.Attachments = KeepImportedFiles(r.Attachments);
        r.HTML.Body = KeepImportedImages(r.HTML.Body, FolderOf(FileName));
        const int index = SaveQuickText({.IsNew = isNew,
                                         .Index = existing,
                                         .Name = r.Name,
                                         .Description = r.Description,
                                         .FolderPath = r.Path,
                                         .Field = r.Field,
                                         .Type = r.Type,
                                         .Plain = r.Plain,
                                         .HTML = r.HTML,
                                         .Attachments = &r.Attachments,
                                         .RelevantProfiles = r.RelevantProfiles,
                                         .RelevantProducts = r.RelevantProducts,
                                         .KeywordsText = r.Keywords.join(QLatin1Char(',')),
                                         .Shortcut = r.Shortcut,
                                         .AutoText = r.AutoText,
                                         .ShowErrors = false});
        if (index > 0)
            outcome = ImportOutcome::Imported;
        return index > 0;
    } catch (const std::exception &e) {
        LogError(Routine("ImportQuickTextFile"), e);
        return false;
    }
}

// ---------------------------------------------------------------------------
// Contacts

namespace {

// The sender of a contact file: Email holds the address and FullName the
// name, each as written (the writer writes them as the contact has them).
// Email may also hold a name with the address in brackets ("Lee, Ann
// <ann@example.com>"): that gives the address, and the name (normalised as
// a display name is) when FullName is empty. Brackets that hold no address
// belong to the address. So what the writer writes reads back the same.
SmtpAddress ContactFileSender(const QString &Email, const QString &FullName)
{
    SmtpAddress sender = MakeSmtpAddress(Email, QString());
    if (!HasAddressBrackets(Email) || !sender.Address.contains(QLatin1Char('@')))
        sender = SmtpAddress{QString(), Trim(Email)};
    if (!FullName.isEmpty())
        sender.Name = FullName;
    return sender;
}

} // namespace

bool ReadContactFile(const QString &FileName, ContactFileRecord &Record)
{
    try {
        IniFile ini;
        if (!LoadRecordIni(FileName, ini))
            return false;
        Record = ContactFileRecord();
        Record.Sender = ContactFileSender(ini.ReadString(S_General, QStringLiteral("Email"), QString()),
                                          ini.ReadString(S_General, QStringLiteral("FullName"), QString()));
        Record.Email2 = Trim(ini.ReadString(S_General, QStringLiteral("Email2"), QString()));
        Record.Email3 = Trim(ini.ReadString(S_General, QStringLiteral("Email3"), QString()));
        PostalAddress &a = Record.Address;
        a.FirstName = ini.ReadString(S_General, QStringLiteral("FirstName"), QString());
        a.LastName = ini.ReadString(S_General, QStringLiteral("LastName"), QString());
        a.Company = ini.ReadString(S_General, QStringLiteral("Company"), QString());
        a.Address = ini.ReadString(S_General, QStringLiteral("Address"), QString());
        a.Address.replace(QLatin1Char('|'), CRLF);
        a.Country = ini.ReadString(S_General, QStringLiteral("Country"), QString());
        a.Phone = ini.ReadString(S_General, QStringLiteral("Phone"), QString());
        a.Mobile = ini.ReadString(S_General, QStringLiteral("Mobile"), QString());
        a.Fax = ini.ReadString(S_General, QStringLiteral("Fax"), QString());
        Record.Comments = ini.ReadString(S_General, QStringLiteral("Comments"), QString());
        Record.Comments.replace(QLatin1Char('|'), CRLF);
        IniReadSectionToList(Record.CustomFields, ini, S_CustomFields, true);
        return true;
    } catch (const std::exception &e) {
        LogError(Routine("ReadContactFile"), e);
        return false;
    }
}

bool WriteContactFile(const QString &FileName, const ContactFileRecord &Record)
{
    try {
        IniFile ini = OpenIniForWrite(FileName);
        const PostalAddress &a = Record.Address;
        WriteText(ini, S_General, QStringLiteral("Email"), Record.Sender.Address);
        WriteText(ini, S_General, QStringLiteral("FullName"), Record.Sender.Name);
        WriteText(ini, S_General, QStringLiteral("Email2"), Record.Email2);
        WriteText(ini, S_General, QStringLiteral("Email3"), Record.Email3);
        WriteText(ini, S_General, QStringLiteral("FirstName"), a.FirstName);
        WriteText(ini, S_General, QStringLiteral("LastName"), a.LastName);
        WriteText(ini, S_General, QStringLiteral("Company"), a.Company);
        WriteText(ini, S_General, QStringLiteral("Address"), SplitLines(a.Address).join(QLatin1Char('|')));
        WriteText(ini, S_General, QStringLiteral("Country"), a.Country);
        WriteText(ini, S_General, QStringLiteral("Phone"), a.Phone);
        WriteText(ini, S_General, QStringLiteral("Mobile"), a.Mobile);
        WriteText(ini, S_General, QStringLiteral("Fax"), a.Fax);
        if (!Record.Comments.isEmpty())
            WriteText(ini, S_General, QStringLiteral("Comments"), SplitLines(Record.Comments).join(QLatin1Char('|')));
        IniWriteListToSection(&Record.CustomFields, ini, S_CustomFields, true, QString());
        return ini.UpdateFile();
    } catch (const std::exception &e) {
        LogError(Routine("WriteContactFile"), e);
        return false;
    }
}

bool ImportContactFile(const QString &FileName, bool Replace, ImportOutcome *Outcome)
{
    ImportOutcome outcome = ImportOutcome::Refused;
    const auto tell = qScopeGuard([&] {
        if (Outcome)
            *Outcome = outcome;
    });
    try {
        ContactFileRecord r;
        if (!ReadContactFile(FileName, r))
            throw EError(QStringLiteral("Unable to read ") + FileName);
        if (!HasSmtpAddress(r.Sender))
            throw EError(QStringLiteral("No email specified for record"));
        if (!Replace && GetContactIndexForAddress(r.Sender, true, false) > 0) {
            outcome = ImportOutcome::Skipped;
            return true;
        }
        const bool stored =
            ProcessSubscribe(r.Sender, MakeSmtpAddress(r.Email2, QString()), MakeSmtpAddress(r.Email3, QString()),
                             r.Address, QString(), &r.CustomFields, true, false, false) &&
            SetContactComments(r.Sender, r.Comments);
        if (stored)
            outcome = ImportOutcome::Imported;
        return stored;
    } catch (const std::exception &e) {
        LogError(Routine("ImportContactFile"), e);
        return false;
    }
}

namespace {
// The contacts cursor on the contact of that address (the one just written
// is usually current already); nullptr when there is no such contact.
Table *ContactOfAddress(const SmtpAddress &Address)
{
    Table &t = RequireTable(theDataModule ? theDataModule->tblContacts : nullptr, "Contacts");
    if (t.IsEmpty() || !SameText(t.FieldByName(FieldNames::Contacts::Email).AsString(), Trim(Address.Address))) {
        const int index = GetContactIndexForAddress(Address, true, false);
        if (index <= 0 || !t.GotoKey(index))
            return nullptr;
    }
    return &t;
}
} // namespace

bool SetContactComments(const SmtpAddress &Address, const QString &Comments)
{
    if (Comments.isEmpty())
        return true;
    Table *t = ContactOfAddress(Address);
    if (!t)
        return false;
    t->Edit();
    t->FieldByName(FieldNames::Contacts::Comments).SetAsString(Comments);
    t->Post();
    return true;
}

bool SetContactStatistics(const SmtpAddress &Address, const ContactStatistics &Statistics)
{
    namespace F = FieldNames::Contacts;
    if (Statistics.IsEmpty())
        return true;
    Table *t = ContactOfAddress(Address);
    if (!t)
        return false;
    t->Edit();
    const std::pair<const QString *, const std::optional<SerialDateTime> *> dates[] = {
        {&F::RecordDate, &Statistics.RecordDate}, {&F::LastBounce, &Statistics.LastBounce},
        {&F::AdminSentDate, &Statistics.AdminSentDate}, {&F::UserSentDate, &Statistics.UserSentDate}};
    for (const auto &[name, value] : dates)
        if (*value)
            t->FieldByName(*name).SetAsDateTime(**value);
    const std::pair<const QString *, const std::optional<int> *> counts[] = {
        {&F::AdminSentCount, &Statistics.AdminSentCount}, {&F::UserSentCount, &Statistics.UserSentCount}};
    for (const auto &[name, value] : counts)
        if (*value)
            t->FieldByName(*name).SetAsInteger(**value);
    t->Post();
    return true;
}

// ---------------------------------------------------------------------------
// Exporting

namespace {
// How many letters' room a name takes: a sign of the scripts written in
// square signs (Chinese, Japanese, Korean) takes two, so that a name of two
// of them ("王明") counts as a name, as one of four letters does.
int NameWidth(const QString &Name)
{
    int width = 0;
    for (const char32_t c : Name.toUcs4()) {
        switch (QChar::script(c)) {
        case QChar::Script_Han:
        case QChar::Script_Hiragana:
        case QChar::Script_Katakana:
        case QChar::Script_Hangul:
        case QChar::Script_Bopomofo:
        case QChar::Script_Yi: width += 2; break;
        default: width += 1; break;
        }
    }
    return width;
}

// Name cut, at a whole character, to what a file name of the file system
// holds (255 bytes) with Ext and room for a number " (n)" after it.
QString FitFileName(const QString &Name, const QString &Ext)
{
    const qsizetype room = 255 - Ext.toUtf8().size() - 8;
    QString name = Name;
    while (!name.isEmpty() && name.toUtf8().size() > room)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return Trim(name);
}
} // namespace

QString BuildExportFileName(const QString &Folder, const QString &RecordName, const QString &Ext)
{
    // Control characters (a line break in a name) name no file either.
    QString name = RemoveInvalidFileNameChars(RecordName, false);
    name.removeIf([](QChar c) { return c.unicode() < 32; });
    name = FitFileName(Trim(name), Ext);
    if (NameWidth(name) < 4)
        name = DefaultExportRecordName;
    const QString file = Folders::WithTrailingSlash(Folders::NormalizePath(Folder)) + name + Ext;
    // Every export of short names shares the default name, so it is the one
    // name that must always be made unique when uniqueness is asked for.
    if (Options().UniqueFilenamesWhenExporting)
        return MakeUniqueFileName(file, QStringLiteral("("), 0);
    return file;
}

bool ExportCurrentResponse(const QString &Folder, int Mode)
{
    try {
        Table &t = RequireTable(theDataModule ? theDataModule->tblResponses : nullptr, "Responses");
        ResponseFileRecord r = StoredResponse(t);
        if (Mode != 0) {
            bool result = true;
            if (r.HTML.BodyType == 2 && !r.HTML.Body.isEmpty() && Mode == 1)
                result = WriteTextBodyFile(BuildExportFileName(Folder, r.Name, QStringLiteral(".html")), r.HTML.Body);
            if (r.Plain.BodyType == 2 && !r.Plain.Body.isEmpty())
                result = WriteTextBodyFile(BuildExportFileName(Folder, r.Name, QStringLiteral(".txt")), r.Plain.Body);
            return result;
        }
        r.HTML.Body = CopyImagesBeside(r.HTML.Body, Folder);
        r.Attachments = CopyAttachmentsBeside(r.Attachments, Folder);
        return WriteResponseFile(BuildExportFileName(Folder, r.Name, ResponseRecordFileExt), r);
    } catch (const std::exception &e) {
        LogError(Routine("ExportCurrentResponse"), e);
        return false;
    }
}

bool ExportCurrentQuickText(const QString &Folder, bool UseQuickTextFolders, int Mode)
{
    try {
        Table &t = RequireTable(theDataModule ? theDataModule->tblQuickText : nullptr, "Quick Text");
        QuickTextFileRecord r = StoredQuickText(t);

        QString folder = Folders::WithTrailingSlash(Folders::NormalizePath(Folder));
        if (UseQuickTextFolders) {
            QString path = r.Path;
            while (path.contains(QLatin1String("\\\\")))
                path.replace(QLatin1String("\\\\"), QLatin1String("\\"));
            path.replace(QLatin1Char('\\'), QLatin1Char('/'));
            // The stored path names folders below the export folder, never above it.
            QStringList parts;
            for (const QString &part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
                const QString clean = Trim(RemoveInvalidFileNameChars(part, false));
                if (!clean.isEmpty() && clean != QLatin1String(".") && clean != QLatin1String(".."))
                    parts << clean;
            }
            if (!parts.isEmpty())
                folder += parts.join(QLatin1Char('/')) + QLatin1Char('/');
            if (!QDir().mkpath(folder))
                throw EFileError(QStringLiteral("Unable to create ") + folder);
        }

        if (Mode != 0) {
            if (r.Type != 0)
                return true;
            bool result = true;
            if (r.HTML.BodyType == 2 && !r.HTML.Body.isEmpty() && Mode == 1)
                result = WriteTextBodyFile(BuildExportFileName(folder, r.Name, QStringLiteral(".html")),
                                           WrapHtmlDocument(r.HTML.Body, QString(), 0));
            if (r.Plain.BodyType == 2 && !r.Plain.Body.isEmpty())
                result = WriteTextBodyFile(BuildExportFileName(folder, r.Name, QStringLiteral(".txt")), r.Plain.Body);
            return result;
        }
        r.HTML.Body = CopyImagesBeside(r.HTML.Body, folder);
        r.Attachments = CopyAttachmentsBeside(r.Attachments, folder);
        return WriteQuickTextFile(BuildExportFileName(folder, r.Name, QuickTextRecordFileExt), r);
    } catch (const std::exception &e) {
        LogError(Routine("ExportCurrentQuickText"), e);
        return false;
    }
}

bool ExportCurrentContact(const QString &Folder, bool AsRecordFile)
{
    try {
        Table &t = RequireTable(theDataModule ? theDataModule->tblContacts : nullptr, "Contacts");
        ContactFileRecord r;
        r.Sender.Address = t.FieldByName(FieldNames::Contacts::Email).AsString();
        r.Sender.Name = t.FieldByName(FieldNames::Contacts::FullName).AsString();
        r.Email2 = t.FieldByName(FieldNames::Contacts::Email2).AsString();
        r.Email3 = t.FieldByName(FieldNames::Contacts::Email3).AsString();
        PostalAddress &a = r.Address;
        a.FirstName = t.FieldByName(FieldNames::Contacts::FirstName).AsString();
        a.LastName = t.FieldByName(FieldNames::Contacts::LastName).AsString();
        a.Company = t.FieldByName(FieldNames::Contacts::Company).AsString();
        a.Address = t.FieldByName(FieldNames::Contacts::Address).AsString();
        a.Country = t.FieldByName(FieldNames::Contacts::Country).AsString();
        a.Phone = t.FieldByName(FieldNames::Contacts::Phone).AsString();
        a.Mobile = t.FieldByName(FieldNames::Contacts::Mobile).AsString();
        a.Fax = t.FieldByName(FieldNames::Contacts::Fax).AsString();
        r.CustomFields = GetMemoLines(t.FieldByName(FieldNames::Contacts::CustomFields));
        r.Comments = t.FieldByName(FieldNames::Contacts::Comments).AsString();
        const QString name = r.Sender.Name.isEmpty() ? r.Sender.Address : r.Sender.Name;
        if (AsRecordFile) {
            const QString file = BuildExportFileName(Folder, name, ContactRecordFileExt);
            if (!WriteContactFile(file, r))
                throw EFileError(QStringLiteral("Unable to write ") + file);
            return true;
        }
        QStringList lines;
        lines << QStringLiteral("Full Name: ") + r.Sender.Name << QStringLiteral("Email: ") + r.Sender.Address
              << QStringLiteral("Secondary Email: ") + r.Email2 << QStringLiteral("Tertiary Email: ") + r.Email3
              << QStringLiteral("Address: ") + a.Address << QStringLiteral("Country: ") + a.Country;
        for (const QString &line : r.CustomFields) {
            QString shown = line;
            const int eq = shown.indexOf(QLatin1Char('='));
            if (eq >= 0)
                shown.replace(eq, 1, QStringLiteral(": "));
            lines << shown;
        }
        return WriteTextBodyFile(BuildExportFileName(Folder, name, QStringLiteral(".txt")), lines.join(CRLF));
    } catch (const std::exception &e) {
        LogError(Routine("ExportCurrentContact"), e);
        return false;
    }
}
