#include "data/AttachmentSets.h"
#include "platform/Errors.h"
#include "data/FieldNames.h"
#include "data/TableHelpers.h"
#include "data/DataModule.h"
#include "data/DatabaseTables.h"
#include "platform/AppServices.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include "shared/MailRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DataModule &Module()
{
    if (!theDataModule)
        throw EDatabaseError(QStringLiteral("The database is not open"), DbErrorNotOpen);
    return *theDataModule;
}

QString FileNamePart(const QString &Path)
{
    const QString p = Folders::NormalizePath(Path);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether Folder is a folder (or a link to one).
bool IsFolder(const QString &Folder)
{
    struct stat info {};
    return !Folder.isEmpty() && ::stat(QFile::encodeName(Folder).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool EnsureAttachmentFolder(const QString &Folder)
{
    return IsFolder(Folder) || (QDir().mkpath(Folder) && IsFolder(Folder));
}

// The next number to try for a name in the attachment folder. Mail brings
// the same names again and again ("image001.png"); starting where the last
// search ended keeps storing fast in a folder with thousands of them.
QHash<QString, int> g_nextNumber;

// A name in Folder that is not used yet: the file's own name, else
// "base [n].ext" (attachments) or "basen.ext" (embedded images), n from 2.
QString UniqueAttachmentName(const QString &Folder, const QString &FileName, bool Embedded)
{
    const QString file = Folder + FileName;
    if (!QFileInfo::exists(file))
        return file;
    const int dot = FileName.lastIndexOf(QLatin1Char('.'));
    const QString base = Folder + (dot >= 0 ? FileName.left(dot) : FileName);
    const QString ext = dot >= 0 ? FileName.mid(dot) : QString();
    const QString key = (Embedded ? QStringLiteral("e:") : QStringLiteral("a:")) + file;
    int n = qMax(2, g_nextNumber.value(key, 2));
    QString candidate;
    for (;; ++n) {
        candidate = Embedded ? base + QString::number(n) + ext
                             : base + QStringLiteral(" [") + QString::number(n) + QStringLiteral("]") + ext;
        if (!QFileInfo::exists(candidate))
            break;
    }
    g_nextNumber.insert(key, n + 1);
    return candidate;
}

// A file descriptor, closed when it goes.
class FileHandle {
public:
    FileHandle() = default;
    ~FileHandle() { Reset(); }
    FileHandle(const FileHandle &) = delete;
    FileHandle &operator=(const FileHandle &) = delete;
    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

int OpenFile(const QString &Path, int Flags)
{
    const QByteArray native = QFile::encodeName(Path);
    int fd = -1;
    do {
        fd = ::open(native.constData(), Flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The source of a copy, open for reading; false for a missing or unreadable
// file and for a folder.
bool OpenCopySource(const QString &Source, FileHandle &In, struct stat &Info)
{
    const QString src = Folders::NormalizePath(Trim(Source));
    if (src.isEmpty())
        return false;
    In.Reset(OpenFile(src, O_RDONLY));
    return In.IsOpen() && ::fstat(In.Get(), &Info) == 0 && !S_ISDIR(Info.st_mode);
}

// Copies the open source into the open target, which is removed when the
// copy fails. A plain copy: the database's own commit makes the new set
// durable, so the copy is not synced to disk one file at a time (which costs
// more than the rest of storing a message together). Small files go in one
// piece. Returns the size of the file written (-1 when it is not a plain
// file, as FileSizeByName has it), or -2 when the copy failed.
qint64 CopyOpenFile(FileHandle &In, const struct stat &Info, FileHandle &Out, const QString &Target)
{
    const qint64 chunk = qBound(qint64(4096), qint64(Info.st_size) + 1, qint64(1) << 18);
    QByteArray buffer(chunk, Qt::Uninitialized);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(In.Get(), buffer.data(), size_t(chunk));
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(Out.Get(), buffer.constData() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
        if (!ok)
            break;
    }
    struct stat written {};
    if (ok && ::fstat(Out.Get(), &written) != 0)
        ok = false;
    Out.Reset();
    if (!ok) {
        QFile::remove(Target);
        return -2;
    }
    return S_ISREG(written.st_mode) ? qint64(written.st_size) : -1;
}

// Copies Source into Folder under the name UniqueAttachmentName gives it;
// Size receives the size of the copy (see CopyOpenFile). The file's own name,
// the usual case, is taken by creating the file only when nothing has that
// name yet, which answers "is it used?" and creates the copy at once. "" when
// the copy failed (no file is left behind).
QString CopyToAttachmentFolder(const QString &Source, const QString &Folder, const QString &FileName, bool Embedded,
                               qint64 &Size)
{
    Size = -1;
    FileHandle in, out;
    struct stat info {};
    if (!OpenCopySource(Source, in, info)) {
        // The name was chosen before the copy was tried: its numbering goes on.
        UniqueAttachmentName(Folder, FileName, Embedded);
        return QString();
    }
    QString target = Folder + FileName;
    const int created = OpenFile(target, O_WRONLY | O_CREAT | O_EXCL);
    const bool taken = created < 0 && errno == EEXIST;
    out.Reset(created);
    if (taken) {
        target = UniqueAttachmentName(Folder, FileName, Embedded);
        out.Reset(OpenFile(target, O_WRONLY | O_CREAT | O_TRUNC));
    }
    if (!out.IsOpen())
        return QString();
    Size = CopyOpenFile(in, info, out, target);
    return Size == -2 ? QString() : target;
}

// A name as the file system keeps it: text that does not convert to a file
// name exactly (a lone half of a surrogate pair) comes back as the file
// system wrote it, so that the row names the file really written.
QString AsWritten(const QString &Path) { return QFile::decodeName(QFile::encodeName(Path)); }

// The fields of an attachment row that storing a file writes.
struct StoredFileFields {
    explicit StoredFileFields(Table &t)
        : AttachmentSetIndex(t.FieldByName(FieldNames::Attachments::AttachmentSetIndex)),
          Date(t.FieldByName(FieldNames::Attachments::Date)),
          OriginalFilename(t.FieldByName(FieldNames::Attachments::OriginalFilename)),
          SavedFilename(t.FieldByName(FieldNames::Attachments::SavedFilename)),
          CIDName(t.FieldByName(FieldNames::Attachments::CIDName)), Embedded(t.FieldByName(FieldNames::Attachments::Embedded)),
          Size(t.FieldByName(FieldNames::Attachments::Size))
    {
    }
    Field AttachmentSetIndex, Date, OriginalFilename, SavedFilename, CIDName, Embedded, Size;
};

const QString kSlash = QStringLiteral("/");
const QString kSeparator = QStringLiteral("///");

bool NeedsReferenceEncoding(const QString &Id) { return Id.contains(kSeparator) || Id.endsWith(kSlash); }

QString StripAngleBrackets(const QString &Id)
{
    QString id = Id;
    if (id.startsWith(QLatin1Char('<')))
        id.remove(0, 1);
    if (id.endsWith(QLatin1Char('>')))
        id.chop(1);
    return id;
}

void RemoveFiles(const QStringList &Files)
{
    for (const QString &f : Files)
        QFile::remove(f);
}

} // namespace

QString GetAttachmentFolder() { return AddTrailingBackslash(GetDatabaseFolder() + QStringLiteral("Attach")); }

QString EncodeReferenceContentId(const QString &ContentId)
{
    QString id = StripAngleBrackets(ContentId);
    if (!NeedsReferenceEncoding(id))
        return id;
    id.replace(QLatin1Char('%'), QStringLiteral("%25"));
    id.replace(QLatin1Char('/'), QStringLiteral("%2F"));
    return id;
}

QString DecodeReferenceContentId(const QString &Encoded)
{
    if (!Encoded.contains(QLatin1String("%2F"), Qt::CaseInsensitive))
        return Encoded;
    QString id;
    id.reserve(Encoded.size());
    for (int i = 0; i < Encoded.size(); ++i) {
        const QStringView rest = QStringView(Encoded).mid(i, 3);
        if (rest.compare(QLatin1String("%2F"), Qt::CaseInsensitive) == 0) {
            id += QLatin1Char('/');
            i += 2;
        } else if (rest == QLatin1String("%25")) {
            id += QLatin1Char('%');
            i += 2;
        } else {
            id += Encoded.at(i);
        }
    }
    // Only what the encoder writes is decoded: an id that merely looks
    // encoded stays as it came.
    return NeedsReferenceEncoding(id) && EncodeReferenceContentId(id).compare(Encoded, Qt::CaseInsensitive) == 0
               ? id
               : Encoded;
}

QString MakeAttachmentReference(const QString &FileName, bool IsCid, const QString &ContentId)
{
    return MakeCidReference(FileName, IsCid, EncodeReferenceContentId(ContentId));
}

void ParseAttachmentReference(const QString &Ref, QString &FileName, bool &IsCid, QString &ContentId)
{
    ParseCidReference(Ref, FileName, IsCid, ContentId);
    ContentId = DecodeReferenceContentId(ContentId);
}

bool IsInAttachmentFolder(const QString &Path)
{
    const QString path = Folders::NormalizePath(Trim(Path));
    if (path.isEmpty())
        return false;
    const QFileInfo folderInfo(GetAttachmentFolder());
    QString folder = folderInfo.exists() ? folderInfo.canonicalFilePath() : QDir::cleanPath(folderInfo.absoluteFilePath());
    const QFileInfo fileInfo(path);
    const QString file = fileInfo.exists() ? fileInfo.canonicalFilePath() : QDir::cleanPath(fileInfo.absoluteFilePath());
    if (folder.isEmpty() || file.isEmpty())
        return false;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return file.startsWith(folder) && file.size() > folder.size();
}

namespace {
// StoreAttachmentSet, each row naming the file by Names[i] where that is
// given and not empty (a copy made earlier keeps the name it had before).
void StoreNamedAttachmentSet(const QStringList &Files, const QStringList &Names, int &SetIndex, qint64 &TotalSize,
                             int &Count, bool Copy)
{
    SetIndex = 0;
    TotalSize = 0;
    Count = 0;
    if (Files.isEmpty())
        return;
    DataModule &dm = Module();
    Table &t = *dm.tblAttachments;
    StoredFileFields &f = FieldsOf<StoredFileFields>(t);
    const QString folder = GetAttachmentFolder();
    if (Copy && !EnsureAttachmentFolder(folder))
        throw EAttachmentStoreError(QStringLiteral("Unable to create attachment folder: ") + folder);

    QStringList copies;
    LocalTransaction transaction(dm.DBVdr());
    int setIndex = 0;
    {
        // On failure: no half-written set and no copied files are left behind.
        auto undo = qScopeGuard([&] {
            try {
                CancelQuietly(t);
                if (!transaction.Own() && setIndex > 0) {
                    dm.DBVdr().ExecSql(QStringLiteral("DELETE FROM %1 WHERE %2 = ? OR %3 = ?")
                                           .arg(Database::QuoteName(TableNames::Attachments),
                                                Database::QuoteName(FieldNames::Attachments::AttachmentSetIndex),
                                                Database::QuoteName(FieldNames::Attachments::Index)),
                                       {setIndex, setIndex});
                    t.Refresh();
                }
            } catch (const std::exception &e) {
                // The error that started the undo is the one the caller hears of.
                LogError(Routine("StoreNamedAttachmentSet"), e);
            } catch (...) {
                LogError(Routine("StoreNamedAttachmentSet"), QStringLiteral("Unknown error"));
            }
            RemoveFiles(copies);
            SetIndex = 0;
            TotalSize = 0;
            Count = 0;
        });
        int row = 0;
        for (const QString &entry : Files) {
            QString path, contentId;
            bool embedded = false;
            ParseAttachmentReference(entry, path, embedded, contentId);
            QString given = Names.value(row++);
            // A file another set stored (a forward copies the original's) is
            // named as that set names it: its copy's name may carry a number.
            if (given.isEmpty() && Copy && path.startsWith(folder))
                given = AttachmentSentName(path);
            const QString name = AsWritten(FileNamePart(path));
            QString target;
            qint64 size = -1;
            if (Copy) {
                target = CopyToAttachmentFolder(path, folder, given.isEmpty() ? name : AsWritten(given), embedded,
                                                size);
                if (target.isEmpty())
                    throw EAttachmentStoreError(QStringLiteral("Error copying attachment:\r\n\r\n") + path);
                copies << target;
                // A transaction of the caller's that fails later takes the copy with it.
                dm.DBVdr().RemoveFileOnRollback(target);
            } else {
                target = AsWritten(path);
                size = FileSizeByName(target);
            }
            if (!embedded)
                ++Count;
            TotalSize += size;
            const QString originalName = given.isEmpty() ? name : given;

            t.Append();
            if (setIndex != 0)
                f.AttachmentSetIndex.SetAsInteger(setIndex);
            f.Date.SetAsDateTime(Now());
            f.OriginalFilename.SetAsString(originalName);
            f.SavedFilename.SetAsString(target);
            f.CIDName.SetAsString(embedded ? contentId : QString());
            f.Embedded.SetAsBoolean(embedded);
            f.Size.SetAsInteger(size);
            t.Post();
            if (setIndex == 0) {
                // The set takes the number its first row really received.
                setIndex = int(t.CurrentKey());
                t.WriteKeyInto(FieldNames::Attachments::AttachmentSetIndex);
            }
        }
        transaction.Commit();
        undo.dismiss();
    }
    SetIndex = setIndex;
}
} // namespace

void StoreAttachmentSet(const QStringList &Files, int &SetIndex, qint64 &TotalSize, int &Count, bool Copy)
{
    StoreNamedAttachmentSet(Files, QStringList(), SetIndex, TotalSize, Count, Copy);
}

QString AttachmentSentName(const QString &SavedPath)
{
    const QString own = FileNamePart(SavedPath);
    if (!theDataModule || !theDataModule->DBVdr().IsOpen())
        return own;
    try {
        namespace A = FieldNames::Attachments;
        const QString name =
            theDataModule->DBVdr()
                .SelectValue(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY %4 LIMIT 1")
                                 .arg(Database::QuoteName(A::OriginalFilename), Database::QuoteName(TableNames::Attachments),
                                      Database::QuoteName(A::SavedFilename), Database::QuoteName(A::Index)),
                             {SavedPath}, QString())
                .toString();
        return name.isEmpty() ? own : name;
    } catch (const std::exception &e) {
        LogError(Routine("AttachmentSentName"), e);
        return own;
    }
}

void UpdateAttachmentSet(QStringList &Files, int &SetIndex, qint64 &TotalSize, int &Count, bool Copy)
{
    TotalSize = 0;
    Count = 0;
    const QString folder = GetAttachmentFolder();
    if (Copy && !EnsureAttachmentFolder(folder))
        throw EAttachmentStoreError(QStringLiteral("Unable to create attachment folder: ") + folder);

    QStringList oldList;
    ReadAttachmentSet(SetIndex, oldList, nullptr);
    auto inOldList = [&oldList](const QString &path) {
        for (const QString &old : oldList)
            if (SameText(old, path))
                return true;
        return false;
    };

    // The new set is complete before the old one goes, so that an error
    // leaves the record with the attachments it had.
    QStringList entries = Files;
    // Every file keeps the name it had before it was stored: a copy made now
    // or for the old set may carry a number ("name [2].ext").
    QStringList names;
    for (const QString &entry : std::as_const(entries)) {
        const QString path = CidReferenceFileName(entry);
        names << (inOldList(path) ? AttachmentSentName(path) : AsWritten(FileNamePart(path)));
    }
    QStringList copies;
    int newIndex = 0;
    {
        auto undo = qScopeGuard([&] {
            RemoveFiles(copies);
            TotalSize = 0;
            Count = 0;
        });
        if (Copy) {
            for (QString &entry : entries) {
                QString path, contentId;
                bool embedded = false;
                ParseAttachmentReference(entry, path, embedded, contentId);
                if (inOldList(path))
                    continue;
                qint64 size = -1;
                const QString target = CopyToAttachmentFolder(path, folder, AsWritten(FileNamePart(path)), false, size);
                if (target.isEmpty())
                    throw EAttachmentStoreError(QStringLiteral("Copy attachment error"));
                copies << target;
                Module().DBVdr().RemoveFileOnRollback(target);
                entry = MakeAttachmentReference(target, embedded, contentId);
            }
        }
        StoreNamedAttachmentSet(entries, names, newIndex, TotalSize, Count, false);
        undo.dismiss();
    }
    DeleteAttachmentSet(SetIndex, &entries);
    Files = entries;
    SetIndex = newIndex;
}

void ReadAttachmentSetEx(int SetIndex, QStringList &Files, QStringList *EmbeddedImages, bool Encode,
                         bool IncludeEmbedded)
{
    Files.clear();
    if (EmbeddedImages)
        EmbeddedImages->clear();
    if (SetIndex <= 0 || !theDataModule || !theDataModule->DBVdr().IsOpen())
        return;
    SqlResult rows;
    try {
        namespace A = FieldNames::Attachments;
        rows =
            theDataModule->DBVdr().Select(QStringLiteral("SELECT %1, %2, %3 FROM %4 WHERE %5 = ? ORDER BY %6")
                                     .arg(Database::QuoteName(A::SavedFilename), Database::QuoteName(A::Embedded),
                                          Database::QuoteName(A::CIDName), Database::QuoteName(TableNames::Attachments),
                                          Database::QuoteName(A::AttachmentSetIndex), Database::QuoteName(A::Index)),
                                 {SetIndex});
    } catch (const std::exception &e) {
        LogError(Routine("ReadAttachmentSetEx"), e);
        return;
    }
    for (int i = 0; i < rows.rowCount(); ++i) {
        const QString saved = rows.value(i, 0).toString();
        const bool embedded = rows.value(i, 1).toBool();
        const QString contentId = rows.value(i, 2).toString();
        if (EmbeddedImages) {
            (embedded ? *EmbeddedImages : Files) << saved;
            continue;
        }
        if (embedded && !IncludeEmbedded)
            continue;
        Files << (Encode ? MakeAttachmentReference(saved, embedded, contentId) : saved);
    }
}

void ReadAttachmentSet(int SetIndex, QStringList &Files, QStringList *EmbeddedImages)
{
    ReadAttachmentSetEx(SetIndex, Files, EmbeddedImages, false, false);
}

void GetAttachmentSetEntries(int SetIndex, QStringList &Entries)
{
    ReadAttachmentSetEx(SetIndex, Entries, nullptr, true, true);
}

void DeleteAttachmentSet(int SetIndex, const QStringList *KeepFiles)
{
    if (SetIndex <= 0 || !theDataModule)
        return;
    Table &t = *theDataModule->tblAttachments;
    QStringList keep;
    if (KeepFiles)
        for (const QString &entry : *KeepFiles)
            keep << CidReferenceFileName(entry);
    try {
        if (!t.Active())
            return;
        if (t.Filtered())
            t.SetFiltered(false);
        while (LocateFieldInteger(t, FieldNames::Attachments::AttachmentSetIndex, SetIndex)) {
            const QString saved = t.FieldByName(FieldNames::Attachments::SavedFilename).AsString();
            bool kept = false;
            for (const QString &k : keep)
                kept = kept || SameText(k, saved);
            if (!kept && IsInAttachmentFolder(saved))
                QFile::remove(Folders::NormalizePath(saved));
            t.Delete();
        }
    } catch (const std::exception &e) {
        LogError(Routine("DeleteAttachmentSet"), e);
    }
}
