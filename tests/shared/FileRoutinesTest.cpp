/*
 * Runs the file, folder, temporary file, log and process routines against real files and checks
 * results, disk contents and messages together. Tests of pure path and text functions stand alone;
 * those that touch the disk use a fixture with a temporary folder of its own. Helpers that change
 * process-wide state (the file size limit, the URL handlers, the cache folder) set it in their
 * constructor and put it back in their destructor, so their scope decides which calls are
 * affected. A scripted prompter records the message boxes, and its answers have to be queued
 * before the call that asks.
 */
#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "shared/FileRoutines.h"
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {
QString Q(const char *s) { return QString::fromUtf8(s); }

// Gives the bytes undecoded. A file that cannot be opened yields a marker text instead of nothing,
// so a missing file is not mistaken for an empty one.
QByteArray ReadRaw(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Makes every write past Bytes fail (as a full disk would) while it lives.
// Test output may go to a file as well, so check results after it is gone.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit
        // fails with an error that the routine under test has to notice, so this comes before the
        // limit is set.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lim = m_saved;
        // Just the soft limit goes down. Lowering the hard limit as well would keep an ordinary
        // user from raising it again in the destructor.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        // The limit is lifted before the old signal handling returns, so no write in between can
        // end the process.
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = nullptr;
};

// Catches what the routines hand to the desktop, so tests open nothing.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by its slot name, so the text "open" must match the slot below, and the
    // class needs Q_OBJECT for the lookup to work.
    UrlCatcher()
    {
        for (const char *scheme : {"file", "https", "http", "mailto"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "open");
    }
    ~UrlCatcher() override
    {
        // The handlers are registered for the whole application and would otherwise refer to a
        // destroyed object.
        for (const char *scheme : {"file", "https", "http", "mailto"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    // Keeps the URLs in the order they were handed over, which the tests rely on when they compare
    // by index.
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl &url) { opened << url; }
};

// Gives each test a fresh folder, which QTemporaryDir deletes with its contents when the fixture
// goes.
class FileRoutinesFiles : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // Ends in a slash, so names can be appended directly.
    QString dir() const { return tmp.path() + QLatin1Char('/'); }
    // Creates a file below the test folder and returns its full path. The name may include a
    // subfolder, as in "sub.d/inner.txt"; tests rely on that folder being made along with the
    // file.
    QString touch(const QString &name, const QByteArray &data = "x")
    {
        const QString p = dir() + name;
        WriteTestFile(p, data);
        return p;
    }
};

// ---- Paths and names ----------------------------------------------------------------

TEST(FileRoutinesPaths, TrailingSeparatorsAndStoredBackslashes)
{
    // Blanks around the path are dropped and backslashes become slashes. One closing separator at
    // most is removed: "/data/mail//" becomes "/data/mail/", and its last folder name is empty
    // because nothing follows the slash that remains. The root loses its single slash and leaves
    // an empty text.
    struct Case {
        const char *path, *added, *removed, *last;
    } cases[] = {
        {"", "", "", ""},
        {" /data/mail ", "/data/mail/", "/data/mail", "mail"},
        {"/data/mail/", "/data/mail/", "/data/mail", "mail"},
        {"/data/mail//", "/data/mail//", "/data/mail/", ""},
        {"C:\\Data\\Mail", "C:/Data/Mail/", "C:/Data/Mail", "Mail"},
        {"/data/mail\\", "/data/mail/", "/data/mail", "mail"},
        {"/", "/", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AddTrailingBackslash(Q(c.path)), Q(c.added));
        EXPECT_EQ(RemoveTrailingBackslash(Q(c.path)), Q(c.removed));
        EXPECT_EQ(GetLastFolderName(Q(c.path)), Q(c.last));
    }
}

TEST(FileRoutinesPaths, FoldersNamesAndFullPaths)
{
    // One closing separator is ignored before the last name is cut off, so "inbox" and "inbox/"
    // have the same parent. The result keeps its closing slash, and the root is its own parent.
    EXPECT_EQ(GetParentFolder(Q("/data/mail/inbox")), Q("/data/mail/"));
    EXPECT_EQ(GetParentFolder(Q("/data/mail/inbox/")), Q("/data/mail/"));
    EXPECT_EQ(GetParentFolder(Q("\\data\\mail")), Q("/data/"));
    EXPECT_EQ(GetParentFolder(Q("/")), Q("/"));

    EXPECT_TRUE(SameFolder(Q("/data/mail"), Q("/data/mail/")));
    EXPECT_TRUE(SameFolder(Q("\\data\\mail"), Q(" /data/mail ")));
    // Folder names are compared with their case, unlike the extensions further down.
    EXPECT_FALSE(SameFolder(Q("/data/Mail"), Q("/data/mail")));
    EXPECT_FALSE(SameFolder(Q("/data/mail"), Q("/data/mail2")));

    // The extension starts at the last dot of the name and includes it, so "report.final.txt"
    // splits into "report.final" and ".txt". A dot in a folder name does not count, as "/a.d/file"
    // shows, and a closing dot is an extension of its own.
    struct Case {
        const char *file, *nameOnly, *name, *ext;
    } names[] = {
        {"/a/report.final.txt", "report.final", "report.final.txt", ".txt"},
        {"C:\\x\\a.txt", "a", "a.txt", ".txt"},
        {"/a.d/file", "file", "file", ""},
        {"/a/dotted.", "dotted", "dotted.", "."},
        {"noext", "noext", "noext", ""},
        {"/a/", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case &c : names) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ExtractFileNameOnly(Q(c.file)), Q(c.nameOnly));
        EXPECT_EQ(ExtractFileName(Q(c.file)), Q(c.name));
        EXPECT_EQ(ExtractFileExt(Q(c.file)), Q(c.ext));
    }

    // Relative paths are resolved against the current folder, with "." and ".." worked out even
    // where nothing exists. An empty path stays empty and does not turn into the current folder.
    EXPECT_EQ(GetFullPath(Q("x/../y.txt")), QDir::currentPath() + Q("/y.txt"));
    EXPECT_EQ(GetFullPath(Q("/a//b/./c")), Q("/a/b/c"));
    EXPECT_EQ(GetFullPath(Q("")), Q(""));
    // The two differ in their ending: names can be appended directly to the temporary folder,
    // while the system folder needs a separator first.
    EXPECT_TRUE(GetTempFolder().endsWith(QLatin1Char('/')));
    EXPECT_FALSE(GetSystemFolder().endsWith(QLatin1Char('/')));
}

TEST(FileRoutinesPaths, ExtensionsAndFilters)
{
    // Case does not matter, and the extension may be given as ".txt" or as "*.txt".
    EXPECT_TRUE(FileHasExtension(Q("/a/b.TXT"), Q(".txt")));
    EXPECT_TRUE(FileHasExtension(Q("b.txt"), Q("*.txt")));
    EXPECT_FALSE(FileHasExtension(Q("b.txt"), Q(".htm")));
    EXPECT_FALSE(FileHasExtension(Q("/a.txt/b"), Q(".txt")));

    // A filter is a list of patterns divided by semicolons or commas, and the whole extension must
    // match: "page.ht" fails against "*.htm". "*.NOTHING" stands for names without an extension,
    // and a name ending in a bare dot counts as one. An empty filter matches nothing, while an
    // empty entry after a closing semicolon does no harm.
    struct Case {
        const char *file, *filter;
        bool match;
    } cases[] = {
        {"page.htm", "*.htm;*.html", true},
        {"page.HTML", "*.htm;*.html", true},
        {"page.ht", "*.htm;*.html", false},
        {"page.h", "*.htm;*.html", false},
        {"data.csv", "*.txt,*.csv", true},
        {"anything.xyz", "*.*", true},
        {"anything", "*.*;", true},
        {"noext", "*.txt", false},
        {"noext", "*.NOTHING", true},
        {"dot.", "*.nothing", true},
        {"/dir.txt/noext", "*.txt", false},
        {"page.htm", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " ~ " + c.filter);
        EXPECT_EQ(FileMatchesFilter(Q(c.file), Q(c.filter)), c.match);
    }
    // The second argument widens the test from plain HTML pages to .mht and .xml files.
    EXPECT_TRUE(IsHtmlFile(Q("a.html"), false));
    EXPECT_FALSE(IsHtmlFile(Q("a.mht"), false));
    EXPECT_TRUE(IsHtmlFile(Q("a.MHT"), true));
    EXPECT_TRUE(IsHtmlFile(Q("a.xml"), true));
}

TEST(FileRoutinesPaths, InvalidFileNameCharacters)
{
    // Records the message box that the second argument of FileNameHasInvalidChars asks for. The
    // loop passes false and the first valid name passes true, and neither may bring one up.
    ScriptedPrompter prompter;
    // Each forbidden character is tried alone between two letters, so a single one missing from
    // the set is named in the failure.
    for (QChar c : Q("\\/:*?\"<>|")) {
        EXPECT_TRUE(FileNameHasInvalidChars(Q("a") + c + Q("b"), false)) << QString(c).toStdString();
        EXPECT_EQ(RemoveInvalidFileNameChars(Q("a") + c + Q("b"), false), Q("ab"));
    }
    EXPECT_FALSE(FileNameHasInvalidChars(Q("Ann's report (1).txt"), true));
    EXPECT_TRUE(prompter.calls().isEmpty());

    EXPECT_TRUE(FileNameHasInvalidChars(Q("a?b"), true));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().at(0).text,
              Q("A filename cannot contain any of the following characters:\r\n\\ / : * ? \" < > |"));
    EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Information);
    EXPECT_EQ(prompter.calls().at(0).buttons, MsgButtons(mbOK));

    // The second argument decides about the apostrophe: it stays with false and is removed with
    // true. The forbidden characters go in both cases.
    EXPECT_EQ(RemoveInvalidFileNameChars(Q("Ann's <report>?.txt"), false), Q("Ann's report.txt"));
    EXPECT_EQ(RemoveInvalidFileNameChars(Q("Ann's <report>?.txt"), true), Q("Anns report.txt"));
}

// ---- Unique and dated names --------------------------------------------------------------

TEST_F(FileRoutinesFiles, MakeUniqueFileNameSeries)
{
    // The second argument picks the style of the number and the third its padding. Without padding
    // the plain name is tried first and the series starts at 2, as the existing file counts as the
    // first.
    const QString report = dir() + Q("report.txt");
    EXPECT_EQ(MakeUniqueFileName(report, Q("("), 0), report);
    touch(Q("report.txt"));
    EXPECT_EQ(MakeUniqueFileName(report, Q("("), 0), dir() + Q("report (2).txt"));
    touch(Q("report (2).txt"));
    EXPECT_EQ(MakeUniqueFileName(report, Q("("), 0), dir() + Q("report (3).txt"));
    // Each style is a series of its own: "report (2).txt" exists by now, yet "report [2].txt" and
    // "report_2.txt" are still free.
    EXPECT_EQ(MakeUniqueFileName(report, Q("["), 0), dir() + Q("report [2].txt"));
    EXPECT_EQ(MakeUniqueFileName(report, Q("_"), 0), dir() + Q("report_2.txt"));
    // With padding the first candidate is numbered even when the name is free.
    EXPECT_EQ(MakeUniqueFileName(dir() + Q("free.txt"), Q("_"), 3), dir() + Q("free_001.txt"));
    touch(Q("free_001.txt"));
    EXPECT_EQ(MakeUniqueFileName(dir() + Q("free.txt"), Q("_"), 3), dir() + Q("free_002.txt"));
    // A folder takes its name as well; names without extension and stored
    // backslashes work.
    QDir().mkpath(dir() + Q("box"));
    // The number goes at the end, as there is no extension to put it before.
    EXPECT_EQ(MakeUniqueFileName(dir() + Q("box"), Q("-"), 0), dir() + Q("box-2"));
    QString stored = dir() + Q("report.txt");
    stored.replace(QLatin1Char('/'), QLatin1Char('\\'));
    // The result comes back with slashes. It is (3) because report.txt and report (2).txt both
    // exist, which also shows that the backslashes were converted before the disk was searched.
    EXPECT_EQ(MakeUniqueFileName(stored, Q("("), 0), dir() + Q("report (3).txt"));
}

TEST_F(FileRoutinesFiles, DatedAndTemporaryNames)
{
    // A fixed moment makes the expected name exact. Month, day and hour are padded to two digits,
    // so 5 March 2024, 14:07:09 becomes 2024-03-05_14-07-09.
    const SerialDateTime at = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    EXPECT_EQ(MakeDatedFileName(dir() + Q("backup.zip"), Q("_"), at), dir() + Q("backup_2024-03-05_14-07-09.zip"));
    touch(Q("backup_2024-03-05_14-07-09.zip"));
    // When the dated name is taken, a number follows the date, again starting at 2 and using the
    // same separator.
    EXPECT_EQ(MakeDatedFileName(dir() + Q("backup.zip"), Q("_"), at),
              dir() + Q("backup_2024-03-05_14-07-09_2.zip"));

    // The name is built from the base name of a path with a drive letter and backslashes. It is
    // merely a free name: no file is created for it.
    const QString temp = GetTempFileNameFor(Q("C:\\Mail\\letter.txt"));
    EXPECT_EQ(QFileInfo(temp).path() + QLatin1Char('/'), GetTempFolder());
    EXPECT_TRUE(QFileInfo(temp).fileName().startsWith(Q("letter")));
    EXPECT_FALSE(QFileInfo::exists(temp));
    EXPECT_TRUE(QFileInfo(GetTempFolder()).isDir());
    // The program uses a folder of its own and not the one shared by all users.
    EXPECT_NE(GetTempFolder(), AddTrailingBackslash(QDir::tempPath()));
}

// Points the user's cache folder (and with it the program's temporary
// folder) into the test's own folder while it lives.
class CacheHome {
public:
    // The old value is read in the initialiser, before the body overwrites it. Objects that
    // overlap must end in reverse order, as they do within one scope, for the right value to come
    // back.
    explicit CacheHome(const QString &folder) : m_saved(qgetenv("XDG_CACHE_HOME"))
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder));
    }
    ~CacheHome() { qputenv("XDG_CACHE_HOME", m_saved); }

private:
    QByteArray m_saved;
};

// Gives the permission bits without the file type. lstat looks at a link itself and not at its
// target. A path that cannot be read gives 0, which equals none of the modes expected below.
mode_t ModeOf(const QString &path)
{
    struct stat st {};
    return lstat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(FileRoutinesFiles, CreateDatedTempFolder)
{
    // Stops the clock, so that both folders below are asked for in the same second and the date
    // part of the name is known.
    FixedClock clock(2024, 3, 5, 14, 7, 9);
    ScriptedPrompter prompter;
    CacheHome cache(dir() + Q("cache"));
    const QString base = dir() + Q("cache/Orvelt/Vandor Relay/Temp/");
    EXPECT_EQ(GetTempFolder(), base);
    // The shared system folder is no place for the program's files.
    QDir().mkpath(base);
    // Opens the folder to other users on purpose. The routine has to tighten an existing folder as
    // well, which the check for 0700 on base confirms.
    QFile(base).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                               QFileDevice::ReadOther | QFileDevice::ExeOther);

    // A folder and a link planted under the name a second's date would give
    // are never taken over.
    const QString planted = base + Q("vdr352024-140709");
    const QString victim = dir() + Q("victim");
    QDir().mkpath(victim);
    // With the link in place, a routine that accepted whatever already stands under the plain
    // dated name would end up working inside victim.
    ASSERT_TRUE(QFile::link(victim, planted));

    const QString folder = CreateDatedTempFolder(Q("vdr"), true);
    EXPECT_TRUE(folder.startsWith(base + Q("vdr352024-140709-"))) << folder.toStdString(); // "3/5/2024-14:07:09"
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    // The planted name has no closing slash. The eight extra characters are a dash, six that tell
    // folders of the same second apart, and the slash.
    EXPECT_EQ(folder.size(), planted.size() + 8);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The slash must go first, because a path with a closing slash is resolved to the target of a
    // link and would hide it.
    EXPECT_FALSE(QFileInfo(RemoveTrailingBackslash(folder)).isSymLink());
    EXPECT_EQ(ModeOf(folder), mode_t(0700));
    EXPECT_EQ(ModeOf(base), mode_t(0700));
    // The same second gives a second folder of its own.
    const QString again = CreateDatedTempFolder(Q("vdr"), true);
    EXPECT_NE(again, folder);
    EXPECT_TRUE(QFileInfo(again).isDir());
    // Nothing was written through the planted link.
    EXPECT_TRUE(QDir(victim).isEmpty());
    EXPECT_TRUE(prompter.calls().isEmpty());

    // A temporary folder that cannot be made gives an empty text.
    touch(Q("file.txt"));
    // The cache folder now points at an ordinary file, below which no folder can be made. This
    // object goes before the first CacheHome, so the variable returns to the first folder and then
    // to its original value.
    CacheHome broken(dir() + Q("file.txt"));
    EXPECT_EQ(CreateDatedTempFolder(Q("vdr"), true), Q(""));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().at(0).startsWith(Q("An error was encountered whilst trying to create the folder, ")));
    // With false the failure shows in the empty result alone, so the number of messages stays at
    // one.
    EXPECT_EQ(CreateDatedTempFolder(Q("vdr"), false), Q(""));
    EXPECT_EQ(prompter.messages().size(), 1);
}

TEST_F(FileRoutinesFiles, TempFilesArePrivateAndCleaningUpFollowsNoLink)
{
    // Moves the program's temporary folder below the test folder, so the removals further down
    // cannot reach the user's own files.
    CacheHome cache(dir() + Q("cache"));
    const QString folder = CreateDatedTempFolder(Q("~vdr"), false);
    ASSERT_FALSE(folder.isEmpty());

    // Copies into the temporary folder are the user's alone; elsewhere the
    // usual permissions apply.
    const QString source = touch(Q("source.txt"), "secret");
    ASSERT_TRUE(CopyFileChecked(source, folder + Q("copy.txt"), true));
    EXPECT_EQ(ModeOf(folder + Q("copy.txt")), mode_t(0600));
    EXPECT_EQ(ReadRaw(folder + Q("copy.txt")), QByteArray("secret"));
    ASSERT_TRUE(CopyFileChecked(source, dir() + Q("elsewhere.txt"), true));
    EXPECT_NE(ModeOf(dir() + Q("elsewhere.txt")), mode_t(0600));
    // Goes by where the file lies: the copy in the new folder counts, the one beside the temporary
    // folder does not.
    EXPECT_TRUE(IsInTempFolder(folder + Q("copy.txt")));
    EXPECT_FALSE(IsInTempFolder(dir() + Q("elsewhere.txt")));

    // Links inside the folder go; what they point at stays.
    const QString victimFile = touch(Q("victim/keep.txt"), "keep");
    // Both kinds of link are needed. A removal that descends into the linked folder, or follows
    // the linked file, would destroy keep.txt.
    ASSERT_TRUE(QFile::link(dir() + Q("victim"), folder + Q("linked-folder")));
    ASSERT_TRUE(QFile::link(victimFile, folder + Q("linked-file")));
    QDir().mkpath(folder + Q("sub"));
    // touch() puts dir() in front of the name itself, so that part is cut from the full path
    // first.
    touch(QString(folder + Q("sub/inner.txt")).mid(dir().size()));
    EXPECT_TRUE(RemoveTempFolder(folder));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(ReadRaw(victimFile), QByteArray("keep"));

    // Only real folders directly inside the temporary folder are removed: a
    // link standing there, the temporary folder itself and any other folder
    // are left alone.
    const QString link = GetTempFolder() + Q("~vdr-link");
    // This link lies directly in the temporary folder, so its place alone would qualify it. It has
    // to be refused because it is not a real folder.
    ASSERT_TRUE(QFile::link(dir() + Q("victim"), link));
    EXPECT_FALSE(RemoveTempFolder(link));
    // With a closing slash the system resolves the link and sees a folder, so this form needs a
    // check of its own.
    EXPECT_FALSE(RemoveTempFolder(link + Q("/")));
    EXPECT_EQ(ReadRaw(victimFile), QByteArray("keep"));
    EXPECT_FALSE(RemoveTempFolder(GetTempFolder()));
    EXPECT_TRUE(QFileInfo(GetTempFolder()).isDir());
    EXPECT_FALSE(RemoveTempFolder(dir() + Q("victim")));
    EXPECT_FALSE(RemoveTempFolder(Q("")));
    EXPECT_EQ(ReadRaw(victimFile), QByteArray("keep"));
}

// ---- Sizes and dates ------------------------------------------------------------------------

TEST(FileRoutinesSizes, FormatFileSize)
{
    // With precision 1, sizes below 1000 are given in bytes, then in rounded KB (1536 / 1024 = 1.5
    // gives 2 KB) up to 1 MB, then in MB. A higher precision keeps the smaller unit for longer:
    // 1234567 is 1206 KB with 2 and still in bytes with 3. At the edge, 10484735 + 512 =
    // 10,485,247 lies just outside the range and gives 10.00 MB, while one byte more lies inside
    // and is cut from 9.99 to 9 MB.
    struct Case {
        qint64 size;
        int precision;
        const char *text;
    } cases[] = {
        {0, 1, "0 bytes"},
        {1, 1, "1 byte"},
        {2, 1, "2 bytes"},
        {999, 1, "999 bytes"},
        {1000, 1, "1 KB"},
        {1536, 1, "2 KB"},
        {1048575, 1, "1024 KB"},
        {1048576, 1, "1.00 MB"},
        {5000000, 1, "4.77 MB"},
        // Whole megabytes (cut, not rounded) while size + 512 lies in
        // 10,485,248 .. 2,147,483,135; two decimals outside that range.
        {10484735, 1, "10.00 MB"},
        {10484736, 1, "9 MB"},
        {20000000, 1, "19 MB"},
        {2147482623, 1, "2047 MB"},
        {2147482624, 1, "2048.00 MB"},
        {3000000000LL, 1, "2861.02 MB"},
        {1234, 2, "1,234 bytes"},
        {123456, 2, "123,456 bytes"},
        {1234567, 2, "1206 KB"},
        {1234567, 3, "1,234,567 bytes"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(FormatFileSize(c.size, c.precision), Q(c.text));
    }

    // The decimal separator comes from the global settings. They apply to the whole process, so
    // the old ones are saved first and put back afterwards, or later tests would see commas too.
    FormatSettings comma = FormatSettings::UsEnglish();
    comma.DecimalSeparator = QLatin1Char(',');
    const FormatSettings saved = GlobalFormatSettings();
    SetGlobalFormatSettings(comma);
    EXPECT_EQ(FormatFileSize(5000000), Q("4,77 MB"));
    SetGlobalFormatSettings(saved);
}

TEST_F(FileRoutinesFiles, FileSizes)
{
    touch(Q("five.bin"), "12345");
    // The two differ on a missing file: FileSizeByName gives -1, which tells it from an empty
    // file, while GetFileSize64 gives 0. A folder has no size here and gives -1 as well.
    EXPECT_EQ(FileSizeByName(dir() + Q("five.bin")), 5);
    EXPECT_EQ(GetFileSize64(dir() + Q("five.bin")), 5);
    EXPECT_EQ(FileSizeByName(dir() + Q("missing.bin")), -1);
    EXPECT_EQ(GetFileSize64(dir() + Q("missing.bin")), 0);
    EXPECT_EQ(FileSizeByName(tmp.path()), -1);

    // Sizes past 32 bits are not cut.
    QFile big(dir() + Q("big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // 5 << 30 is 5,368,709,120 bytes. Cut to 32 bits it would read as 1,073,741,824, so a lost
    // upper half shows at once. The cast comes before the shift because the result does not fit in
    // an int.
    ASSERT_TRUE(big.resize(qint64(5) << 30)); // sparse
    big.close();
    EXPECT_EQ(FileSizeByName(big.fileName()), qint64(5) << 30);
    EXPECT_EQ(GetFileSize64(big.fileName()), qint64(5) << 30);
}

TEST(FileRoutinesSizes, StrToDateTimeDef)
{
    // The default comes back for whatever is not accepted as a date, so it has to differ from the
    // dates expected here.
    const SerialDateTime def = 42;
    EXPECT_DOUBLE_EQ(StrToDateTimeDef(Q("3/5/2024 2:07:09 PM"), def), EncodeDateTime(2024, 3, 5, 14, 7, 9));
    EXPECT_DOUBLE_EQ(StrToDateTimeDef(Q("1/1/2203"), def), EncodeDate(2203, 1, 1));
    // A real calendar date can be refused too: 2203 is still accepted, 2300 is not.
    EXPECT_DOUBLE_EQ(StrToDateTimeDef(Q("1/1/2300"), def), def);
    EXPECT_DOUBLE_EQ(StrToDateTimeDef(Q(""), def), def);
    EXPECT_DOUBLE_EQ(StrToDateTimeDef(Q("not a date"), def), def);
}

// ---- Folders ----------------------------------------------------------------------------------

TEST_F(FileRoutinesFiles, ForceFolder)
{
    // Both objects record what the routine reports: the prompter the questions and warnings, the
    // services the log lines.
    ScriptedPrompter prompter;
    TestAppServices services;

    // Roots are never touched, not even asked about.
    EXPECT_FALSE(ForceFolder(Q("/"), true, true));
    EXPECT_FALSE(ForceFolder(Q("C:\\"), true, true));
    EXPECT_FALSE(ForceFolder(Q(""), true, true));
    EXPECT_TRUE(prompter.calls().isEmpty());

    // Asked and cancelled: nothing is created.
    const QString nested = dir() + Q("a/b/c");
    // The answer is queued before the call, which would otherwise have none to take when it asks.
    prompter.answer(mrCancel);
    EXPECT_FALSE(ForceFolder(nested, true, true));
    EXPECT_FALSE(QFileInfo::exists(nested));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().at(0).text,
              Q("The folder, ") + nested + Q(", does not exist.  Would you like to create it?"));
    EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Information);
    EXPECT_EQ(prompter.calls().at(0).buttons, mbOKCancel);

    // Asked and confirmed: created with its parents (stored backslashes too).
    prompter.clear();
    // The clear before this resets the recorded calls, so the count of 1 further down covers the
    // question for "d" alone. EnsureFolderExists finds its folder in place and asks nothing.
    prompter.answer(mrOK);
    QString stored = nested + Q("\\d");
    EXPECT_TRUE(ForceFolder(stored, true, true));
    EXPECT_TRUE(QFileInfo(nested + Q("/d")).isDir());
    EXPECT_TRUE(EnsureFolderExists(nested, true));
    EXPECT_EQ(prompter.calls().size(), 1);

    // A folder that cannot be made: false, and a warning only with ShowErrors.
    touch(Q("file.txt"));
    // A file stands where a parent folder would be needed, so creation fails whatever rights the
    // user has.
    const QString impossible = dir() + Q("file.txt/sub/x");
    prompter.clear();
    EXPECT_FALSE(ForceFolder(impossible, false, false));
    EXPECT_FALSE(EnsureFolderExists(impossible, false));
    EXPECT_TRUE(prompter.calls().isEmpty());
    EXPECT_FALSE(ForceFolder(impossible, false, true));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().at(0).text,
              Q("An error was encountered whilst trying to create the folder, ") + impossible + Q("."));
    EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Warning);
    // The failure goes to the log as well as to the user.
    EXPECT_TRUE(services.logContains(Q("ERROR: Cannot force directory creation")));
    EXPECT_TRUE(FolderExists(tmp.path()));
    // The path exists, but a file is not a folder.
    EXPECT_FALSE(FolderExists(dir() + Q("file.txt")));
    EXPECT_FALSE(FolderExists(Q("")));
}

TEST_F(FileRoutinesFiles, ListFilesInFolder)
{
    // The names mix upper and lower case, so the expected lists show an order that ignores case:
    // A.htm, b.txt, c.HTML.
    touch(Q("b.txt"));
    touch(Q("A.htm"));
    touch(Q("c.HTML"));
    touch(Q("noext"));
    touch(Q(".hidden.txt"));
    touch(Q("sub.d/inner.txt"));

    // A file must pass the mask, a wildcard for the name, and the filter, a list of extensions.
    // Empty ones let everything through, unlike FileMatchesFilter, where an empty filter matches
    // nothing. "*.*" also takes names without a dot, the mask ignores case, and hidden files and
    // folders appear when asked for. With noExt the extension is cut off after filtering, so
    // "*.htm;*.html;" still finds A and c.
    struct Case {
        const char *mask, *filter;
        bool hidden, folders, fullPaths, noExt;
        QStringList want;
    } cases[] = {
        {"", "*.*", false, false, false, false, {Q("A.htm"), Q("b.txt"), Q("c.HTML"), Q("noext")}},
        {"*.*", "", false, false, false, false, {Q("A.htm"), Q("b.txt"), Q("c.HTML"), Q("noext")}},
        {"*.*", "*.*", true, true, false, false,
         {Q(".hidden.txt"), Q("A.htm"), Q("b.txt"), Q("c.HTML"), Q("noext"), Q("sub.d")}},
        {"*.*", "*.htm;*.html;", false, false, false, true, {Q("A"), Q("c")}},
        {"*.txt", "*.*", false, false, false, false, {Q("b.txt")}},
        {"*.TXT", "*.*", true, false, false, false, {Q(".hidden.txt"), Q("b.txt")}},
        {"*", "*.NOTHING", false, false, false, false, {Q("noext")}},
        {"*.d", "*.*", false, true, true, false, {dir() + Q("sub.d")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.mask) + " " + c.filter);
        // An entry is there beforehand to show that the list is replaced and not added to.
        QStringList list = {Q("old entry")};
        EXPECT_TRUE(ListFilesInFolder(list, tmp.path(), Q(c.mask), Q(c.filter), c.hidden, false, c.folders,
                                      c.fullPaths, c.noExt, true));
        EXPECT_EQ(list, c.want);
    }

    ScriptedPrompter prompter;
    QStringList list = {Q("old entry")};
    // A missing folder gives false and still empties the list, so the caller never sees stale
    // entries. The last argument decides whether a message appears.
    EXPECT_FALSE(ListFilesInFolder(list, dir() + Q("missing"), Q(""), Q("*.*"), false, false, false, false, false,
                                   false));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(prompter.calls().isEmpty());
    // A path that names a file fails in the same way as a missing folder.
    EXPECT_FALSE(ListFilesInFolder(list, dir() + Q("b.txt"), Q(""), Q("*.*"), false, false, false, false, false,
                                   true));
    ASSERT_EQ(prompter.messages().size(), 1);
    // The last dot ends the sentence and is not part of the file name.
    EXPECT_EQ(prompter.messages().at(0), Q("Unable to change to the folder, ") + dir() + Q("b.txt."));
}

TEST_F(FileRoutinesFiles, ListSubFoldersAndDeleteByMask)
{
    touch(Q("Zeta/x.txt"));
    touch(Q("alpha/y.txt"));
    touch(Q(".hidden/z.txt"));
    touch(Q("one.txt"));
    touch(Q("two.txt"));
    touch(Q("keep.csv"));
    // A folder whose name fits the mask used below: it must be listed as a folder and must survive
    // the deletion of files.
    QDir().mkpath(dir() + Q("folder.txt"));

    QStringList list;
    EXPECT_TRUE(ListSubFolders(list, tmp.path(), false, false));
    // Hidden folders are left out and the order ignores case, so Zeta comes last.
    EXPECT_EQ(list, QStringList({Q("alpha"), Q("folder.txt"), Q("Zeta")}));
    // A stored closing backslash is accepted, and the third argument asks for full paths. They are
    // built with a single slash, as the first entry shows.
    EXPECT_TRUE(ListSubFolders(list, tmp.path() + Q("\\"), true, false));
    EXPECT_EQ(list.first(), dir() + Q("alpha"));

    ScriptedPrompter prompter;
    EXPECT_FALSE(ListSubFolders(list, dir() + Q("missing"), false, true));
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(prompter.messages(), QStringList({Q("Unable to change to the folder, ") + dir() + Q("missing.")}));

    // Deletes files directly in the folder. Zeta/x.txt fits the mask but lies one level down and
    // stays.
    EXPECT_TRUE(DeleteFilesByMask(tmp.path(), Q("*.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir() + Q("one.txt")));
    EXPECT_FALSE(QFileInfo::exists(dir() + Q("two.txt")));
    EXPECT_TRUE(QFileInfo::exists(dir() + Q("keep.csv")));
    EXPECT_TRUE(QFileInfo(dir() + Q("folder.txt")).isDir());
    EXPECT_TRUE(QFileInfo::exists(dir() + Q("Zeta/x.txt")));

    // A folder of blanks counts as empty. Both raise an error before anything is deleted, as does
    // an empty mask.
    for (const char *folder : {"", "   "}) {
        try {
            DeleteFilesByMask(Q(folder), Q("*.txt"));
            ADD_FAILURE() << "no error raised";
        } catch (const EError &e) {
            EXPECT_EQ(e.message(), Q("No values specified"));
        }
    }
    EXPECT_THROW(DeleteFilesByMask(tmp.path(), Q("")), EError);
}

// ---- Whole files --------------------------------------------------------------------------------

TEST_F(FileRoutinesFiles, LoadAndSaveWholeFiles)
{
    const QString path = dir() + Q("text.txt");
    // Mixes both kinds of line end with letters outside ASCII. The file must hold exactly the
    // UTF-8 bytes, with no line end converted and no byte order mark added.
    const QString text = Q("Grüße\r\nline two\n");
    EXPECT_TRUE(SaveStringToFile(path, text));
    EXPECT_EQ(LoadFileToString(path), text);
    EXPECT_EQ(ReadRaw(path), text.toUtf8());

    // Empty text: an empty file, not a missing one.
    EXPECT_TRUE(SaveStringToFile(path, Q("")));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(LoadFileToString(path), Q(""));

    // 8-bit files of the old program read as Windows-1252.
    touch(Q("old.txt"), QByteArray("Caf\xe9 \x80"));
    EXPECT_EQ(LoadFileToString(dir() + Q("old.txt")), Q("Café €"));

    try {
        LoadFileToString(dir() + Q("missing.txt"));
        ADD_FAILURE() << "no error raised";
    } catch (const EFileError &e) {
        EXPECT_TRUE(e.message().startsWith(Q("Cannot open file \"") + dir() + Q("missing.txt\"")));
    }
    // A folder cannot be read as a file and raises the same error.
    EXPECT_THROW(LoadFileToString(tmp.path()), EFileError);

    touch(Q("file.txt"));
    // Saving reports failure through its result, while loading raises an error. It does not create
    // a missing parent folder.
    EXPECT_FALSE(SaveStringToFile(dir() + Q("missing/x.txt"), Q("x")));
    EXPECT_FALSE(SaveStringToFile(dir() + Q("file.txt/sub/x"), Q("x")));
    EXPECT_FALSE(SaveStringToFile(tmp.path(), Q("x")));
    EXPECT_FALSE(SaveStringToFile(Q(""), Q("x")));
}

TEST_F(FileRoutinesFiles, WholeFileWritesKeepTheOldFileOnFailure)
{
    const QString path = touch(Q("settings.txt"), "old contents");
    const QString big = touch(Q("big.bin"), QByteArray(4096, 'b'));
    const QString huge = touch(Q("huge.bin"), QByteArray(100000, 'h'));
    const QString dest = touch(Q("dest.bin"), "old copy");
    // All start as true, the wrong outcome, so a result that was never assigned fails too. They
    // are checked after the block, when the limit is gone.
    bool saved = true, savedHuge = true, copied = true, copiedHuge = true, overwritten = true;
    {
        // Small writes fail only when the buffer goes out, large ones at once.
        FileSizeLimit limit(64);
        // Both lengths are far past the 64 bytes allowed. The same target is used twice, so the
        // old contents have to survive two failures in a row.
        saved = SaveStringToFile(path, QString(4096, QLatin1Char('n')));
        savedHuge = SaveStringToFile(path, QString(100000, QLatin1Char('n')));
        copied = CopyFileChecked(big, dest, true);
        copiedHuge = CopyFileChecked(huge, dest, false);
        // Overwriting a log must keep the old file on failure too, just as saving and copying do.
        overwritten = AppendToLogFile(dest, QString(4096, QLatin1Char('n')), true, Q(""), 0);
    }
    EXPECT_FALSE(saved);
    EXPECT_FALSE(savedHuge);
    EXPECT_FALSE(copied);
    EXPECT_FALSE(copiedHuge);
    EXPECT_FALSE(overwritten);
    EXPECT_EQ(ReadRaw(path), QByteArray("old contents"));
    EXPECT_EQ(ReadRaw(dest), QByteArray("old copy"));
    // The four are settings.txt, big.bin, huge.bin and dest.bin. Hidden files are counted, so a
    // leftover whose name starts with a dot would be noticed.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden).size(), 4); // no temporary file left behind

    // A reader that holds the old file keeps seeing it: the new text replaces
    // the file instead of overwriting it in place.
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    EXPECT_TRUE(SaveStringToFile(path, Q("new contents")));
    EXPECT_EQ(reader.readAll(), QByteArray("old contents"));
    EXPECT_EQ(ReadRaw(path), QByteArray("new contents"));
}

TEST_F(FileRoutinesFiles, CopyFileChecked)
{
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end. The nine bytes include the closing zero of the literal.
    const QString src = touch(Q("src.bin"), QByteArray("\x00\x01\xff data", 9));
    // The target is longer than the source, so a copy that failed to shorten it would leave old
    // text at the end.
    const QString dest = touch(Q("dest.bin"), "something much longer than the source");
    EXPECT_TRUE(CopyFileChecked(src, dest, true));
    EXPECT_EQ(ReadRaw(dest), ReadRaw(src));
    EXPECT_TRUE(CopyFileChecked(src, dir() + Q("new.bin"), false));
    EXPECT_EQ(ReadRaw(dir() + Q("new.bin")), ReadRaw(src));

    EXPECT_FALSE(CopyFileChecked(dir() + Q("missing.bin"), dest, false));
    EXPECT_FALSE(CopyFileChecked(src, dir() + Q("src.bin/sub/x"), false));
    EXPECT_FALSE(CopyFileChecked(src, tmp.path(), false));
    // The failed copies, the first of which named dest as its target, have left it as it was.
    EXPECT_EQ(ReadRaw(dest), ReadRaw(src));
}

TEST_F(FileRoutinesFiles, AppendToLogFile)
{
    // Fixes the date that goes into the names of the files moved aside.
    FixedClock clock(2024, 3, 5, 9, 0, 0);
    const QString log = dir() + Q("send.log");
    // Each entry gets its own CR and LF, and the first call creates the file. The third argument
    // replaces the contents instead of adding to them.
    EXPECT_TRUE(AppendToLogFile(log, Q("one"), false, Q(""), 0));
    EXPECT_TRUE(AppendToLogFile(log, Q("two"), false, Q(""), 0));
    EXPECT_EQ(ReadRaw(log), QByteArray("one\r\ntwo\r\n"));
    EXPECT_TRUE(AppendToLogFile(log, Q("fresh"), true, Q(""), 0));
    EXPECT_EQ(ReadRaw(log), QByteArray("fresh\r\n"));

    // Past the limit the file moves aside under a dated, unique name.
    auto grow = [&](qint64 size) {
        // Sets the log to an exact size, filling it with zero bytes. An ASSERT in here leaves just
        // this lambda, not the test.
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(size));
    };
    // One byte past 1 MB. The last argument of AppendToLogFile is the limit in MB, and the size is
    // tested before the new entry is added, so the old file moves away and the new one holds
    // "after" alone.
    grow(1048576 + 1);
    EXPECT_TRUE(AppendToLogFile(log, Q("after"), false, Q(""), 1));
    EXPECT_EQ(ReadRaw(log), QByteArray("after\r\n"));
    EXPECT_EQ(GetFileSize64(dir() + Q("send-2024-03-05.log")), 1048576 + 1);

    grow(1048576 + 1);
    EXPECT_TRUE(AppendToLogFile(log, Q("again"), false, Q(""), 1));
    // The date follows a dash, while the number for a taken name follows an underscore.
    EXPECT_EQ(GetFileSize64(dir() + Q("send-2024-03-05_2.log")), 1048576 + 1);

    // At most 10 MB, whatever the caller asks for.
    grow(10 * 1048576);
    // The file holds exactly 10,485,760 bytes, which is not past the limit, so "x" and its line
    // end are added and make 10,485,763. The next call finds that above 10 MB and moves the file,
    // although 50 was asked for. It goes to the name given instead of a dated one.
    EXPECT_TRUE(AppendToLogFile(log, Q("x"), false, Q(""), 50));
    EXPECT_GT(GetFileSize64(log), 10 * 1048576);
    EXPECT_TRUE(AppendToLogFile(log, Q("y"), false, dir() + Q("archive.log"), 50));
    EXPECT_GT(GetFileSize64(dir() + Q("archive.log")), 10 * 1048576);
    EXPECT_EQ(ReadRaw(log), QByteArray("y\r\n"));

    // At the limit exactly nothing moves.
    grow(1048576);
    EXPECT_TRUE(AppendToLogFile(log, Q("z"), false, Q(""), 1));
    // The three bytes are "z", CR and LF, added to a file that stayed in place.
    EXPECT_EQ(GetFileSize64(log), 1048576 + 3);

    touch(Q("file.txt"));
    // A path below an ordinary file fails both when adding and when overwriting.
    EXPECT_FALSE(AppendToLogFile(dir() + Q("file.txt/sub/x.log"), Q("x"), false, Q(""), 0));
    EXPECT_FALSE(AppendToLogFile(dir() + Q("file.txt/sub/x.log"), Q("x"), true, Q(""), 0));
}

// ---- Shell and processes ---------------------------------------------------------------------------

TEST_F(FileRoutinesFiles, ShellVerbs)
{
    // Has to exist before the first call, or the desktop would really open the targets.
    UrlCatcher catcher;
    ScriptedPrompter prompter;
    const QString doc = touch(Q("doc.pdf"));

    EXPECT_TRUE(ShellExecuteSafe(doc, Q(""), svOpen));
    EXPECT_TRUE(ShellOpenFileWithParams(QString(doc).replace(QLatin1Char('/'), QLatin1Char('\\')), Q("")));
    // An empty file name takes the parameters as its target.
    EXPECT_TRUE(ShellExecuteSafe(Q(""), Q("https://example.com/page"), svOpen));
    // svExplore takes a folder. The same verb on doc, an existing file, is refused below.
    EXPECT_TRUE(ShellExecuteSafe(tmp.path(), Q(""), svExplore));
    ASSERT_EQ(catcher.opened.size(), 4);
    EXPECT_EQ(catcher.opened.at(0), QUrl::fromLocalFile(doc));
    EXPECT_EQ(catcher.opened.at(1), QUrl::fromLocalFile(doc));
    EXPECT_EQ(catcher.opened.at(2), QUrl(Q("https://example.com/page")));
    EXPECT_EQ(catcher.opened.at(3), QUrl::fromLocalFile(tmp.path()));

    // Missing targets fail without starting anything.
    EXPECT_FALSE(ShellExecuteSafe(dir() + Q("missing.pdf"), Q(""), svOpen));
    EXPECT_FALSE(ShellExecuteSafe(doc, Q(""), svExplore));
    EXPECT_FALSE(ShellPrintFile(dir() + Q("missing.pdf")));
    EXPECT_FALSE(ShellExecuteSafe(Q(""), Q(""), svOpen));
    // The file exists, so it is the verb that makes this one fail.
    EXPECT_FALSE(ShellExecuteSafe(doc, Q(""), 7));
    try {
        // Reports through an error what ShellExecuteSafe turns into false.
        ShellExecuteVerb(dir() + Q("missing.pdf"), Q(""), svOpen);
        ADD_FAILURE() << "no error raised";
    } catch (const EError &e) {
        EXPECT_EQ(e.message(), Q("The system cannot find the file specified."));
    }
    // Still the four from before: none of the failed calls reached the desktop.
    EXPECT_EQ(catcher.opened.size(), 4);

    ShellOpenMaximized(Q("mailto:ann@example.com"));
    EXPECT_EQ(catcher.opened.last(), QUrl(Q("mailto:ann@example.com")));
    EXPECT_TRUE(prompter.calls().isEmpty());
    // Returns nothing to test, so a failure is seen in the warning alone.
    ShellOpenMaximized(dir() + Q("missing.html"));
    ASSERT_EQ(prompter.calls().size(), 1);
    EXPECT_EQ(prompter.calls().at(0).text, Q("Error encountered launching your web browser"));
    EXPECT_EQ(prompter.calls().at(0).kind, MsgKind::Warning);

    // A program with parameters is started with them.
    const QString marker = dir() + Q("ran.txt");
    // The double quotes keep the script together as the one argument that -c expects. The single
    // quotes inside are for the shell and protect the path of the marker file.
    EXPECT_TRUE(ShellOpenFileWithParams(Q("/bin/sh"), Q("-c \"echo hi > '") + marker + Q("'\"")));
    QElapsedTimer timer;
    timer.start();
    // The program is started without waiting for it, so the test looks for the marker every 20 ms.
    // The minute is an upper bound for a slow machine; normally the loop ends much sooner.
    while (!QFileInfo::exists(marker) && timer.elapsed() < 60000)
        QThread::msleep(20);
    EXPECT_TRUE(QFileInfo::exists(marker));
}

TEST_F(FileRoutinesFiles, RunAndWait)
{
    // The result is the exit code of the program. The quotes keep "exit 3" together, as the shell
    // would otherwise take 3 for a separate argument.
    EXPECT_EQ(RunAndWait(Q("/bin/sh -c \"exit 3\""), 1), 3);
    // A name without a path is looked up in the usual program folders.
    EXPECT_EQ(RunAndWait(Q("sh -c true"), 0), 0);
    EXPECT_EQ(RunAndWait(Q(""), 1), -1);
    EXPECT_EQ(RunAndWait(dir() + Q("no-such-program"), 1), -1);
    // $$ is the shell's own process number, so it kills itself. A program ended by a signal has no
    // exit code and gives -1, the same as one that could not be started.
    EXPECT_EQ(RunAndWait(Q("/bin/sh -c \"kill -KILL $$\""), 1), -1);

    // The whole command line arrives, however long.
    const QString arg(400, QLatin1Char('a'));
    // The word "sh" after the script becomes $0, which makes the long text $1, and ${#1} is its
    // length. At 400 the test succeeds with 0. One more letter gives 401 and exit code 1, which
    // shows that the length is really compared.
    EXPECT_EQ(RunAndWait(Q("/bin/sh -c \"test ${#1} -eq 400\" sh ") + arg, 1), 0);
    EXPECT_EQ(RunAndWait(Q("/bin/sh -c \"test ${#1} -eq 400\" sh ") + arg + Q("b"), 1), 1);
}

} // namespace

#include "FileRoutinesTest.moc"
