/*
 * Cleans path texts, tests, names, lists, copies and removes files and folders through Qt's file
 * classes, and hands documents and programs to the desktop or to a child process. Paths are first
 * brought to the "/" form, so the later steps look for "/" alone. Several routines share the
 * temporary folder: GetTempFolder builds its name, MakeTempFolderPrivate has to make it before
 * anything is created in it, and IsInTempFolder and RemoveTempFolder judge by its resolved
 * location. The verb routines go through RunShellVerb, whose error text their wrappers raise or
 * drop. No state is kept between calls; results depend on the disk, the clock and the current
 * directory.
 */
#include "shared/FileRoutines.h"
#include "platform/Clock.h"
#include "platform/Folders.h"
#include "platform/FormatSettings.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "shared/GeneralRoutines.h"
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>
#include "platform/ProgramServices.h"

const QString SFileNameInvalidChars = QStringLiteral("A filename cannot contain any of the following characters:");
// FormatS puts the folder in place of "%s", so a changed or translated text needs to keep that
// mark.
const QString SFolderCreateError = QStringLiteral("An error was encountered whilst trying to create the folder, %s.");
const QString SFolderCreateAsk =
    QStringLiteral("The folder, %s, does not exist.  Would you like to create it?");
const QString SBytes = QStringLiteral("bytes");
const QString SKB = QStringLiteral("KB");
const QString SMB = QStringLiteral("MB");
const QString SFolderChangeError = QStringLiteral("Unable to change to the folder, %s.");
const QString SBrowserLaunchError = QStringLiteral("Error encountered launching your web browser");

namespace {

// The set contains "/" and "\", so the routines that use it expect a bare file name; a whole path
// would fail the test or lose its separators.
const QString kInvalidFileNameChars = QStringLiteral("\\/:*?\"<>|");
const QString kFileNotFound = QStringLiteral("The system cannot find the file specified.");
const QString kNoAssociation = QStringLiteral("No application is associated with the specified file for this operation.");

// Replaces the first "%s" only and does not scan the inserted text again, so a folder whose own
// name contains "%s" is shown unchanged. A text without the mark comes back as it is.
QString FormatS(const QString &text, const QString &arg)
{
    QString s = text;
    const int p = s.indexOf(QLatin1String("%s"));
    if (p >= 0)
        s.replace(p, 2, arg);
    return s;
}

QString CleanPath(const QString &path) { return Folders::NormalizePath(Trim(path)); }

// Index of the "." that starts the extension of the last path component, or -1.
int ExtensionDot(const QString &path)
{
    // The later of the two positions decides: in "/a.b/c" the dot is at 2 and the slash at 4, so
    // there is no extension. With neither present both are -1 and the result is -1. A name such as
    // ".profile" counts as all extension.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return dot > slash ? dot : -1;
}

// The path split before its extension: Base (folder and name) and Ext (with
// its dot, or empty).
void SplitExtension(const QString &path, QString &base, QString &ext)
{
    // Base + ext gives back the whole path, which lets callers insert a number or date between
    // them. "x.tar.gz" splits into "x.tar" and ".gz".
    const int dot = ExtensionDot(path);
    base = dot >= 0 ? path.left(dot) : path;
    ext = dot >= 0 ? path.mid(dot) : QString();
}

// A glob for QDir from a mask in the stored form; "*.*" means every name.
QString MaskToGlob(const QString &mask)
{
    // As a glob, "*.*" would match only names that contain a dot, so files without an extension
    // would be missed; hence the change to "*".
    const QString m = Trim(mask);
    if (m.isEmpty() || m == QLatin1String("*.*"))
        return QStringLiteral("*");
    return m;
}

bool IsRootPath(const QString &folder)
{
    // "/" loses its only character here and so ends up empty like an empty path; "C:/" becomes
    // "C:" and is caught by the pattern.
    const QString f = RemoveTrailingBackslash(folder);
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:$"));
    return f.isEmpty() || drive.match(f).hasMatch();
}

bool HasUrlScheme(const QString &target)
{
    // Two letters or more, so "C:/..." stays a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    return scheme.match(target).hasMatch();
}


// Runs a shell verb; the error text on failure.
bool RunShellVerb(const QString &fileName, const QString &params, int verb, QString &error)
{
    // With no file name the parameters become the target, and args is cleared so that the same
    // text is not also passed as arguments. The error text is set only on the paths that return
    // false.
    QString target = Trim(fileName);
    QString args = params;
    if (target.isEmpty()) {
        target = Trim(params);
        args.clear();
    }
    if (target.isEmpty()) {
        error = kFileNotFound;
        return false;
    }

    // Web and mail addresses go to the desktop as they are. A "file:" address is left for the path
    // code below, and so is any address under the other verbs, where it fails the file or folder
    // test.
    if (verb == svOpen && HasUrlScheme(target) && !target.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        if (QDesktopServices::openUrl(QUrl(target)))
            return true;
        error = kNoAssociation;
        return false;
    }

    QString path = target;
    if (path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(path).toLocalFile();
    path = Folders::NormalizePath(path);
    const QFileInfo fi(path);

    switch (verb) {
    case svOpen: {
        // A program with parameters is started; anything else is handed to
        // the desktop's application for it.
        if (!Trim(args).isEmpty()) {
            // An executable file is taken by its path; a bare name is searched for in PATH only
            // when the current directory has no entry of that name. If neither gives a program,
            // the target is opened as a document below and the parameters are not used.
            QString program;
            if (fi.isFile() && fi.isExecutable())
                program = fi.absoluteFilePath();
            else if (!fi.exists() && !path.contains(QLatin1Char('/')))
                program = QStandardPaths::findExecutable(path);
            if (!program.isEmpty()) {
                // splitCommand splits at spaces and honours double quotes. No shell is involved,
                // so wildcards and variables reach the program unexpanded. True means started; how
                // the program ends is not known here.
                if (QProcess::startDetached(program, QProcess::splitCommand(args)))
                    return true;
                error = QStringLiteral("The program could not be started: %1").arg(program);
                return false;
            }
        }
        if (!fi.exists()) {
            error = kFileNotFound;
            return false;
        }
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath())))
            return true;
        error = kNoAssociation;
        return false;
    }
    case svPrint:
        if (!fi.isFile()) {
            error = kFileNotFound;
            return false;
        }
        // "--" ends the options of lp, so what follows is read as a file name. The result tells
        // that lp started, not that the page was printed.
        if (QProcess::startDetached(QStringLiteral("lp"), {QStringLiteral("--"), fi.absoluteFilePath()}))
            return true;
        error = QStringLiteral("The print command (lp) could not be started.");
        return false;
    case svExplore:
        // Takes folders only; for a file the verb fails instead of opening the folder around it.
        if (!fi.isDir()) {
            error = QStringLiteral("The system cannot find the path specified.");
            return false;
        }
        if (QDesktopServices::openUrl(QUrl::fromLocalFile(fi.absoluteFilePath())))
            return true;
        error = kNoAssociation;
        return false;
    default:
        error = QStringLiteral("Unknown shell verb %1.").arg(verb);
        return false;
    }
}

} // namespace

// ---- Paths and names ----------------------------------------------------------------

QString AddTrailingBackslash(const QString &Path)
{
    const QString p = CleanPath(Path);
    // An empty path has to stay empty: with a "/" added it would turn into the root folder.
    if (p.isEmpty() || p.endsWith(QLatin1Char('/')))
        return p;
    return p + QLatin1Char('/');
}

// The root "/" becomes an empty text, which IsRootPath counts on; code that needs a usable path
// for the root has to allow for this.
QString RemoveTrailingBackslash(const QString &Path)
{
    QString p = CleanPath(Path);
    if (p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p;
}

QString GetParentFolder(const QString &Folder)
{
    const QString folder = CleanPath(Folder);
    // An empty folder stands for the current directory. cleanPath drops the final "/", so "/a/b/"
    // is cut at the slash before "b" and gives "/a/", not the folder itself.
    const QString full = QDir::cleanPath(folder.isEmpty() ? QDir::currentPath() : QFileInfo(folder).absoluteFilePath());
    const int slash = full.lastIndexOf(QLatin1Char('/'));
    // A slash at position 0 means the folder lies directly under the root, or is the root; both
    // give "/".
    return AddTrailingBackslash(slash <= 0 ? QStringLiteral("/") : full.left(slash));
}

QString GetLastFolderName(const QString &Folder)
{
    const QString p = RemoveTrailingBackslash(Folder);
    // Without any slash lastIndexOf gives -1, so mid(0) returns the whole text. The root gives an
    // empty name.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

// Compares cleaned texts, so two different links to one folder count as different. An empty path
// does not equal "/".
bool SameFolder(const QString &A, const QString &B)
{
    return AddTrailingBackslash(A) == AddTrailingBackslash(B);
}

// The last dot decides: "a.tar.gz" gives "a.tar", and ".profile" gives an empty text.
QString ExtractFileNameOnly(const QString &FileName)
{
    QString name = ExtractFileName(FileName);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    return name;
}

// A path that ends in "/" gives an empty name; GetLastFolderName is the one that first drops the
// separator.
QString ExtractFileName(const QString &FileName)
{
    const QString p = Folders::NormalizePath(FileName);
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QString ExtractFileExt(const QString &FileName)
{
    const QString p = Folders::NormalizePath(FileName);
    const int dot = ExtensionDot(p);
    return dot >= 0 ? p.mid(dot) : QString();
}

// A relative path is resolved against the current directory. The file need not exist, and links
// are not resolved, unlike with canonicalFilePath.
QString GetFullPath(const QString &FileName)
{
    const QString p = CleanPath(FileName);
    if (p.isEmpty())
        return FileName;
    return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
}

QString GetTempFolder()
{
    // The user's own cache folder, not the shared system folder: nobody else
    // can plant a name or a link there.
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.cache");
    // Only the name is built; nothing is created. The final "/" matters, because
    // GetTempFileNameFor and CreateDatedTempFolder append their names directly.
    return AddTrailingBackslash(base) + QStringLiteral("Orvelt/Vandor Relay/Temp/");
}

bool MakeTempFolderPrivate()
{
    // The trailing "/" has to go before lstat: with it the system would follow a link at this
    // place, and the link would pass as a folder.
    const QString folder = RemoveTrailingBackslash(GetTempFolder());
    // The result of mkpath is not needed, since lstat next tells what really stands at the path.
    QDir().mkpath(folder);
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    // The mask 07777 covers the set-id and sticky bits too, so only exactly 0700 passes without
    // chmod. A folder with mode 0755, for example, is changed to 0700.
    return (st.st_mode & 07777) == 0700 || chmod(path.constData(), 0700) == 0;
}

bool IsInTempFolder(const QString &FileName)
{
    const QString base = QFileInfo(GetTempFolder()).canonicalFilePath();
    // The parent is resolved rather than the file, so the answer also works for a file not yet
    // created, as long as its folder exists. A path that does not exist resolves to an empty text.
    const QString parent = QFileInfo(QFileInfo(CleanPath(FileName)).absolutePath()).canonicalFilePath();
    // The added "/" keeps a neighbour such as "Temp2" from matching "Temp". The test for an empty
    // base gives false while the temporary folder does not exist; otherwise an empty parent would
    // equal it.
    return !base.isEmpty() && (parent == base || parent.startsWith(base + QLatin1Char('/')));
}

bool RemoveTempFolder(const QString &Folder)
{
    // cleanPath removes a trailing "/". Otherwise isSymLink would not look at the link itself, and
    // absolutePath below would give the folder instead of its parent.
    const QString folder = QDir::cleanPath(QFileInfo(CleanPath(Folder)).absoluteFilePath());
    const QFileInfo info(folder);
    // A link is never followed, whatever it points at; the folder must be one
    // of ours, directly inside the program's temporary folder.
    if (folder.isEmpty() || info.isSymLink() || !info.isDir())
        return false;
    const QString base = QFileInfo(GetTempFolder()).canonicalFilePath();
    // The parent has to be exactly the temporary folder, so the temporary folder itself and
    // folders deeper inside it are refused.
    if (base.isEmpty() || QFileInfo(info.absolutePath()).canonicalFilePath() != base)
        return false;
    // Sub-folders that are links are removed as links, their targets left alone.
    return QDir(folder).removeRecursively();
}

QString GetSystemFolder() { return QStringLiteral("/usr/bin"); }

bool FileHasExtension(const QString &FileName, const QString &Ext)
{
    // "*.txt" becomes ".txt" to compare with the extension and its dot; "txt" without a dot
    // therefore matches nothing. An empty Ext or "*" matches names without an extension.
    QString ext = Ext;
    if (ext.startsWith(QLatin1Char('*')))
        ext.remove(0, 1);
    return SameText(ExtractFileExt(FileName), ext);
}

bool FileMatchesFilter(const QString &FileName, const QString &Filter)
{
    QString filter = Filter;
    filter.replace(QLatin1Char(','), QLatin1Char(';'));
    QString ext = UpperCase(ExtractFileExt(FileName));
    if (ext.isEmpty() || ext == QLatin1String("."))
        ext = QStringLiteral(".NOTHING");
    if (filter == QLatin1String("*.*") || filter == QLatin1String("*.*;"))
        return true;
    // The closing ";" makes the search match whole extensions: for "a.htm" it looks for ".HTM;",
    // which does not occur in "*.HTML;". The one added to the filter lets its last pattern match
    // too.
    return (UpperCase(filter) + QLatin1Char(';')).contains(ext + QLatin1Char(';'));
}

bool IsHtmlFile(const QString &FileName, bool AlsoXmlAndMht)
{
    return FileMatchesFilter(FileName, AlsoXmlAndMht ? QStringLiteral("*.HTM;*.HTML;*.XML;*.MHT;")
                                                     : QStringLiteral("*.HTM;*.HTML;"));
}

// True means the name is not allowed. An empty name holds none of the characters and gives false,
// so callers test for emptiness themselves.
bool FileNameHasInvalidChars(const QString &Name, bool ShowMessage)
{
    if (!ContainsAnyChar(Name, kInvalidFileNameChars))
        return false;
    if (ShowMessage) {
        QStringList chars;
        for (QChar c : kInvalidFileNameChars)
            chars << QString(c);
        Services().prompter->Message(SFileNameInvalidChars + CRLF + chars.join(QLatin1Char(' ')),
                                     MsgKind::Information, mbOK);
    }
    return true;
}

// Characters are dropped, not replaced: "a/b:c" becomes "abc". Two different names can become
// equal, and a name made only of such characters becomes empty.
QString RemoveInvalidFileNameChars(const QString &Name, bool AlsoApostrophe)
{
    QString s;
    s.reserve(Name.size());
    for (QChar c : Name) {
        if (kInvalidFileNameChars.contains(c) || (AlsoApostrophe && c == QLatin1Char('\'')))
            continue;
        s += c;
    }
    return s;
}

// ---- Unique and dated names -------------------------------------------------------------

QString MakeUniqueFileName(const QString &FileName, const QString &Separator, int PadWidth)
{
    const QString file = Folders::NormalizePath(FileName);
    QString base, ext;
    SplitExtension(file, base, ext);

    const int maxTries = 20000000;
    QString candidate = file;
    for (int n = 1; n <= maxTries; ++n) {
        // The first round tries the name as given unless padding is asked for, so the first number
        // seen is 2: "a.txt" is followed by "a (2).txt". With PadWidth 3 and "_" the series starts
        // at "a_001.txt".
        if (n > 1 || PadWidth > 0) {
            const QString num = QStringLiteral("%1").arg(n, qMax(PadWidth, 0), 10, QLatin1Char('0'));
            if (Separator == QLatin1String("("))
                candidate = base + QStringLiteral(" (") + num + QLatin1Char(')') + ext;
            else if (Separator == QLatin1String("["))
                candidate = base + QStringLiteral(" [") + num + QLatin1Char(']') + ext;
            else
                candidate = base + Separator + num + ext;
        }
        // The name is only tested, not created, so the caller should create the file soon and
        // handle its having appeared meanwhile.
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    return candidate;
}

QString MakeDatedFileName(const QString &FileName, const QString &Separator, SerialDateTime DateTime)
{
    QString base, ext;
    SplitExtension(Folders::NormalizePath(FileName), base, ext);
    // The quotes make the hyphens literal, and "nn" stands for minutes, as "mm" is the month:
    // 14:07:09 gives "14-07-09". Colons are avoided because they are among the characters not
    // allowed in names.
    const QString dated = base + Separator + FormatDateTime(QStringLiteral("yyyy-mm-dd"), DateTime) + Separator +
                          FormatDateTime(QStringLiteral("hh\"-\"nn\"-\"ss"), DateTime) + ext;
    return MakeUniqueFileName(dated, Separator, 0);
}

QString GetTempFileNameFor(const QString &FileName)
{
    MakeTempFolderPrivate();
    return MakeUniqueFileName(GetTempFolder() + ExtractFileName(FileName), QStringLiteral("_"), 0);
}

QString CreateDatedTempFolder(const QString &Prefix, bool ShowErrors)
{
    const QString name = GetTempFolder() + Prefix + DateTimeToStyledText(Now(), 2, QStringLiteral("-"), true, 2);
    if (MakeTempFolderPrivate()) {
        // Made in one step with a name nobody can guess, readable by the user
        // alone; an existing folder or link of that name is never taken over.
        QTemporaryDir dir(name + QStringLiteral("-XXXXXX"));
        if (dir.isValid()) {
            // QTemporaryDir deletes its folder in its destructor; without this line the folder
            // would be gone when the function returns. The caller removes it later with
            // RemoveTempFolder.
            dir.setAutoRemove(false);
            return AddTrailingBackslash(dir.path());
        }
    }
    // Reached when the temporary folder could not be made private and when the new folder could
    // not be created. The log entry is written in both cases; ShowErrors governs only the message.
    LogError(Routine("CreateDatedTempFolder"), QStringLiteral("Cannot create a private folder: ") + name);
    if (ShowErrors)
        Services().prompter->Message(FormatS(SFolderCreateError, name), MsgKind::Warning, mbOK);
    return QString();
}

// ---- Sizes and dates ---------------------------------------------------------------------

qint64 FileSizeByName(const QString &FileName)
{
    const QFileInfo fi(GetFullPath(FileName));
    // -1 lets a caller tell a missing file from an empty one, which GetFileSize64 does not.
    return fi.isFile() ? fi.size() : -1;
}

qint64 GetFileSize64(const QString &FileName)
{
    const QFileInfo fi(CleanPath(FileName));
    return fi.isFile() ? fi.size() : 0;
}

QString FormatFileSize(qint64 Size, int Precision)
{
    const QString digits = QString::number(Size);
    QString figure;
    QString unit;
    // The number of digits chooses the unit. With Precision 1, four digits or more give KB and
    // seven or more give MB, but the second test keeps 1000000 to 1048575 in KB: 1048575 gives
    // "1024 KB".
    if (digits.size() > 6 * Precision && Size > 1048575) {
        const qint64 d = Size + 512;
        // Inside this range the division is whole: 20000000 gives "19 MB". Outside it two decimals
        // are shown: 5000000 gives 5000512 / 1048576, "4.77 MB".
        if (d >= 10485248 && d <= 2147483135) {
            figure = QString::number(d / 1048576);
        } else {
            figure = QString::number(double(d) / 1048576.0, 'f', 2);
            // QString::number writes "." in any locale, so the regional separator is put in
            // afterwards.
            figure.replace(QLatin1Char('.'), GlobalFormatSettings().DecimalSeparator);
        }
        unit = SMB;
    } else if (digits.size() > 3 * Precision) {
        // Adding 512 rounds to the nearest KB: 1535 gives 1 and 1536 gives 2.
        figure = QString::number((Size + 512) / 1024);
        unit = SKB;
    } else {
        figure = digits;
        // Reached only with Precision 2 or more, since with 1 the figure has at most three digits
        // here. "1234567" becomes "1234,567" and then, being eight characters long, "1,234,567".
        if (figure.size() > 3) {
            figure.insert(figure.size() - 3, QLatin1Char(','));
            if (figure.size() > 7)
                figure.insert(figure.size() - 7, QLatin1Char(','));
        }
        unit = Size == 1 ? QStringLiteral("byte") : SBytes;
    }
    return figure + QLatin1Char(' ') + unit;
}

SerialDateTime StrToDateTimeDef(const QString &Text, SerialDateTime Default)
{
    if (Text.isEmpty())
        return Default;
    SerialDateTime value = 0;
    if (!TryStrToDateTime(Text, value) || value > 111000)
        return Default;
    return value;
}

// ---- Folders ------------------------------------------------------------------------------

bool FolderExists(const QString &Folder)
{
    const QString f = CleanPath(Folder);
    // isDir follows links, so a link to a folder counts as a folder.
    return !f.isEmpty() && QFileInfo(f).isDir();
}

bool ForceFolder(const QString &Folder, bool Ask, bool ShowErrors)
{
    // Tested before the question, so the user is not asked about a root; this refusal shows no
    // message even with ShowErrors.
    if (IsRootPath(Folder))
        return false;
    if (Ask && Services().prompter->Message(FormatS(SFolderCreateAsk, Folder), MsgKind::Information, mbOKCancel) !=
                   mrOK)
        return false;
    // Both failures are thrown so that they share one handler for the log entry and the message.
    // mkpath also succeeds when the folder already exists.
    try {
        const QString f = RemoveTrailingBackslash(Folder);
        if (!QDir().mkpath(f))
            throw EError(QStringLiteral("Cannot force directory creation"));
        if (!QFileInfo(f).isDir())
            throw EError(QStringLiteral("Directory not created"));
    } catch (const EVandorError &e) {
        LogError(Routine("ForceFolder"), e.message() + QStringLiteral(": ") + Folder);
        if (ShowErrors)
            Services().prompter->Message(FormatS(SFolderCreateError, Folder), MsgKind::Warning, mbOK);
        return false;
    }
    return true;
}

bool EnsureFolderExists(const QString &Folder, bool ShowErrors)
{
    // The existence test comes first, so an existing root gives true although ForceFolder refuses
    // it.
    return FolderExists(Folder) || ForceFolder(Folder, false, ShowErrors);
}

namespace {

// The folder with its trailing "/" when it is a folder that can be read;
// false, told to the user with ShowErrors, when not.
bool ReadableFolder(const QString &Folder, bool ShowErrors, QString &folder)
{
    // The result is handed back with its "/", because the callers form full paths as folder +
    // name. The message shows the path as the caller gave it.
    folder = AddTrailingBackslash(Folder);
    const QFileInfo info(folder);
    if (!folder.isEmpty() && info.isDir() && info.isReadable())
        return true;
    if (ShowErrors)
        Services().prompter->Message(FormatS(SFolderChangeError, Folder), MsgKind::Information, mbOK);
    return false;
}

} // namespace

bool ListFilesInFolder(QStringList &List, const QString &Folder, const QString &Mask, const QString &FilterList,
                       bool IncludeHidden, bool IncludeSystem, bool IncludeFolders, bool FullPaths,
                       bool NoExtensions, bool ShowErrors)
{
    // Cleared before the folder is checked, so a failed call leaves an empty list and not the
    // entries of an earlier one.
    List.clear();
    QString folder;
    if (!ReadableFolder(Folder, ShowErrors, folder))
        return false;
    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (IncludeHidden)
        filters |= QDir::Hidden;
    if (IncludeSystem)
        filters |= QDir::System;
    // With QDir::Dirs the mask applies to folder names too, and so does FilterList below; "*.txt"
    // therefore hides a folder named "docs".
    if (IncludeFolders)
        filters |= QDir::Dirs;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QStringList{MaskToGlob(Mask)}, filters, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        if (!Trim(FilterList).isEmpty() && !FileMatchesFilter(name, FilterList))
            continue;
        // FullPaths takes precedence: with it NoExtensions has no effect.
        if (FullPaths)
            List << folder + name;
        else if (NoExtensions)
            List << ExtractFileNameOnly(name);
        else
            List << name;
    }
    return true;
}

bool ListSubFolders(QStringList &List, const QString &Folder, bool FullPaths, bool ShowErrors)
{
    List.clear();
    QString folder;
    if (!ReadableFolder(Folder, ShowErrors, folder))
        return false;
    const QStringList names =
        QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : names) {
        if (!QFileInfo(folder + name).isDir())
            continue;
        List << (FullPaths ? folder + name : name);
    }
    return true;
}

bool DeleteFilesByMask(const QString &Folder, const QString &Mask)
{
    // The empty mask has to be refused here, because MaskToGlob would turn it into "*" and every
    // file of the folder would be deleted.
    if (Trim(Folder).isEmpty() || Trim(Mask).isEmpty())
        throw EError(QStringLiteral("No values specified"));
    const QString folder = AddTrailingBackslash(Folder);
    const QDir dir(folder);
    const QStringList names =
        dir.entryList(QStringList{MaskToGlob(Mask)}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names) {
        if (QFileInfo(folder + name).isDir())
            continue;
        // Stops at the first file that cannot be deleted; those before it in name order are
        // already gone. A folder that does not exist gives an empty list and so true.
        if (!QFile::remove(folder + name))
            return false;
    }
    return true;
}

// ---- Whole files ---------------------------------------------------------------------------

QString LoadFileToString(const QString &FileName)
{
    const QString path = CleanPath(FileName);
    QFile f(path);
    if (QFileInfo(path).isDir() || !f.open(QIODevice::ReadOnly)) {
        // A folder is refused without a call to open, so errorString would have no cause to report
        // and the reason is given here.
        const QString reason = QFileInfo(path).isDir() ? QStringLiteral("Is a directory") : f.errorString();
        throw EFileError(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, reason));
    }
    const QByteArray data = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return QString();
    return DecodeText(data);
}

bool SaveStringToFile(const QString &FileName, const QString &Text)
{
    return WriteBinaryFile(CleanPath(FileName), Text.toUtf8());
}

bool CopyFileChecked(const QString &Source, const QString &Dest, bool CheckSize)
{
    const QString src = CleanPath(Source);
    const QString dst = CleanPath(Dest);
    if (src.isEmpty() || dst.isEmpty() || !QFileInfo(src).isFile() || QFileInfo(dst).isDir())
        return false;
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // QSaveFile writes to a temporary file and puts it in the place of Dest in commit, so a return
    // before that leaves an existing Dest as it was.
    QSaveFile out(dst);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QByteArray buffer;
    while (!in.atEnd()) {
        // Blocks of 1 MB keep memory use small for large files. flush is checked in each round so
        // that a full disk shows up here.
        buffer = in.read(1 << 20);
        if (in.error() != QFileDevice::NoError || out.write(buffer) != buffer.size() || !out.flush()) {
            out.cancelWriting();
            return false;
        }
    }
    // Taken from the source now and set after commit, when the copy stands under its final name.
    // ReadWrite opens the copy without emptying it, as WriteOnly would. A time that cannot be set
    // does not make the copy fail.
    const QDateTime modified = QFileInfo(src).lastModified();
    in.close();
    if (!out.commit())
        return false;
    QFile copied(dst);
    if (copied.open(QIODevice::ReadWrite))
        copied.setFileTime(modified, QFileDevice::FileModificationTime);
    if (IsInTempFolder(dst))
        copied.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // By now Dest has been replaced, so false from this comparison does not bring the old file
    // back.
    if (CheckSize)
        return GetFileSize64(src) == GetFileSize64(dst);
    return true;
}

bool AppendToLogFile(const QString &FileName, const QString &Line, bool Overwrite, const QString &ArchiveName,
                     int MaxMB)
{
    const QString path = CleanPath(FileName);
    if (path.isEmpty())
        return false;
    // A larger limit is cut to 10: MaxMB 50 archives once the file exceeds 10485760 bytes. Zero or
    // less turns archiving off.
    const int maxMB = qMin(MaxMB, 10);
    if (maxMB > 0 && GetFileSize64(path) > qint64(maxMB) * 1048576) {
        QString archive = CleanPath(ArchiveName);
        if (archive.isEmpty()) {
            QString base, ext;
            SplitExtension(path, base, ext);
            // "app.log" is moved to "app-yyyy-mm-dd.log"; a second archive on the same day gets
            // "_2" before the extension.
            archive = base + QLatin1Char('-') + FormatDateTime(QStringLiteral("yyyy-mm-dd"), Date()) + ext;
        }
        QFile::rename(path, MakeUniqueFileName(archive, QStringLiteral("_"), 0));
    }
    const QByteArray data = (Line + CRLF).toUtf8();
    // After a successful move the path is free and a new file is started. If the move failed the
    // file is still there, and the line is appended to it, so no entry is lost.
    if (Overwrite || !QFileInfo::exists(path))
        return WriteBinaryFile(path, data);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // Without flush a write error could stay hidden in the buffer until the file closes, after the
    // result has been returned.
    return f.write(data) == data.size() && f.flush();
}

// ---- Shell and processes ---------------------------------------------------------------------

void ShellExecuteVerb(const QString &FileName, const QString &Params, int VerbIndex)
{
    QString error;
    if (!RunShellVerb(FileName, Params, VerbIndex, error))
        throw EError(error);
}

bool ShellExecuteSafe(const QString &FileName, const QString &Params, int VerbIndex)
{
    QString error;
    return RunShellVerb(FileName, Params, VerbIndex, error);
}

bool ShellOpenFileWithParams(const QString &FileName, const QString &Params)
{
    return ShellExecuteSafe(FileName, Params, svOpen);
}

bool ShellPrintFile(const QString &FileName)
{
    return ShellExecuteSafe(FileName, QString(), svPrint);
}

void ShellOpenMaximized(const QString &Target)
{
    if (!ShellExecuteSafe(Target, QString(), svOpen))
        Services().prompter->Message(SBrowserLaunchError, MsgKind::Warning, mbOK);
}

int RunAndWait(const QString &CommandLine, int ShowWindow)
{
    Q_UNUSED(ShowWindow)
    QStringList args = QProcess::splitCommand(CommandLine);
    if (args.isEmpty())
        return -1;
    QProcess process;
    // takeFirst removes the program from the list, so this has to come before setArguments;
    // otherwise the program would get its own name as an argument. No shell runs, so pipes and
    // redirections in the command line are passed on as plain arguments.
    process.setProgram(args.takeFirst());
    process.setArguments(args);
    // A program that reads its input meets the end of file at once instead of waiting, and its
    // output is discarded.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1))
        return -1;
    // -1 means no time limit, so the calling thread is blocked until the program ends.
    process.waitForFinished(-1);
    // After a crash the exit code has no meaning, so -1 is returned in its place.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}
