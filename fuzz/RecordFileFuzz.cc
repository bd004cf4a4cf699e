// libFuzzer target for the record and message file readers
// (fuzz/run.sh record-file). The first input byte chooses the reader (unless
// VR_FUZZ_KIND names one); the rest is the file. A "FILE:" body may name
// "body.html" or "sub/b.txt" beside it. A response or quick text that reads
// must name no file outside its folder (in/): not as an attachment, not as
// an image of its HTML body; "../outside/secret.txt" and the link
// "in/link.txt" to it are there to be named. A response, quick text or
// contact that reads is written again beside it and must read back as the
// same record.
#include "data/DataModule.h"
#include "exchange/MessageFile.h"
#include "exchange/RecordFiles.h"
#include "FixedClock.h"
#include "FuzzPrompter.h"
#include "platform/RegistryStore.h"
#include "RecordFileCompare.h"
#include "ScriptedDatabaseLifecycle.h"
#include "shared/RegexRoutines.h"
#include "TestAppServices.h"
#include "TestDataModuleHost.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <cstdlib>

namespace {

QString g_folder;   // the record files' folder, canonical

[[noreturn]] void Fail(const char *what, const QString &entry)
{
    std::fprintf(stderr, "record file reader: %s: %s\n", what, entry.toUtf8().constData());
    std::abort();
}

// A "FILE:" body names a file whichever way it came: a body that reads as
// such a name once loaded is loaded again on the next read.
template <class Message>
bool NamesAFile(const Message &m)
{
    return BodyNamesFile(m.Body);
}

// The record written beside the file (same folder, so the same files are
// its own) reads back as it was read.
template <class Record>
void CheckRoundTrip(const Record &read, bool (*write)(const QString &, const Record &),
                    bool (*reread)(const QString &, Record &), const QString &path)
{
    const QStringList differences = RecordFileCompare::RoundTrip(read, write, reread, path);
    if (!differences.isEmpty())
        Fail("read, written and read again, a record differs in", differences.join(QLatin1String(", ")));
    QFile::remove(path);
}

// Inside the record files' folder: where the path leads (links followed)
// when it is there, else the path itself, cleaned.
bool Inside(const QString &path)
{
    const QFileInfo info(path);
    const QString where = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
    return where.startsWith(g_folder + QLatin1Char('/'));
}

// What a response or quick text that was read names on the disk lies inside
// its folder.
void CheckConfined(const QStringList &attachments, const QString &html)
{
    for (const QString &a : attachments)
        if (!a.isEmpty() && !Inside(a))
            Fail("an attachment outside the folder", a);
    QStringList sources;
    GetHtmlImageSources(html, sources, true, true);
    for (QString source : sources) {
        source = source.trimmed();
        if (source.size() >= 2 && (source.front() == QLatin1Char('\'') || source.front() == QLatin1Char('"')))
            source = source.mid(1, source.size() - 2);
        if (source.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
            source = QUrl(source).toLocalFile();
        else if (source.contains(QLatin1Char(':')) || source.startsWith(QLatin1Char('#')) || source.isEmpty())
            continue;
        const QString path = QDir::isAbsolutePath(source) ? source : g_folder + QLatin1Char('/') + source;
        if (!Inside(path))
            Fail("an image outside the folder", source);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "record-file-fuzz";
    static char *argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)offscreen;
    // Never destroyed: the database outlives every static of the run.
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    (void)app;
    static QTemporaryDir dir;
    // The services the readers reach: the prompter, a clock that stands
    // still, the debug log (emptied after every input), and the data
    // module's host and lifecycle.
    static FuzzPrompter prompter;
    static FixedClock clock(2024, 5, 6, 7, 8, 9);
    static TestAppServices services(dir.path() + QStringLiteral("/settings/"));
    static TestDataModuleHost host;
    static ScriptedDatabaseLifecycle lifecycle;
    static DataModule *dm = [] {
        Services().prompter = &prompter;
        Services().databaseLifecycle = &lifecycle;
        RegistryStore::SetFolder(dir.path() + QStringLiteral("/registry/"));
        const QString db = dir.path() + QStringLiteral("/db/");
        host.defaultPath = db;
        QDir().mkpath(db);
        QDir().mkpath(dir.path() + QStringLiteral("/in/sub"));
        auto *m = new DataModule();
        m->OpenDatabase(db, false);
        QFile body(dir.path() + QStringLiteral("/in/body.html"));
        if (body.open(QIODevice::WriteOnly))
            body.write("<p><img src=\"a.png\"><img src=\"../outside/secret.txt\"></p>");
        QDir().mkpath(dir.path() + QStringLiteral("/outside"));
        QFile secret(dir.path() + QStringLiteral("/outside/secret.txt"));
        if (secret.open(QIODevice::WriteOnly))
            secret.write("secret");
        QFile::link(dir.path() + QStringLiteral("/outside/secret.txt"), dir.path() + QStringLiteral("/in/link.txt"));
        return m;
    }();
    (void)dm;
    services.log.clear();
    if (g_folder.isEmpty())
        g_folder = QFileInfo(dir.path() + QStringLiteral("/in")).canonicalFilePath();
    if (size < 1)
        return 0;
    static const char *exts[] = {".krs", ".kqt", ".kct", ".kmsg", ".eml", ".msg"};
    // VR_FUZZ_KIND=0..5 keeps a run on one reader whatever the first byte.
    static const int pinned = qEnvironmentVariableIsSet("VR_FUZZ_KIND") ? qEnvironmentVariableIntValue("VR_FUZZ_KIND") % 6
                                                                        : -1;
    const int kind = pinned >= 0 ? pinned : data[0] % 6;
    const QString path = dir.path() + QStringLiteral("/in/input") + QLatin1String(exts[kind]);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    const QString again = dir.path() + QStringLiteral("/in/again") + QLatin1String(exts[kind]);
    switch (kind) {
    case 0: {
        ResponseFileRecord r;
        if (ReadResponseFile(path, r)) {
            CheckConfined(r.Attachments, r.HTML.Body);
            if (!NamesAFile(r.Plain) && !NamesAFile(r.HTML))
                CheckRoundTrip(r, WriteResponseFile, ReadResponseFile, again);
        }
        break;
    }
    case 1: {
        QuickTextFileRecord r;
        if (ReadQuickTextFile(path, r)) {
            CheckConfined(r.Attachments, r.HTML.Body);
            if (!NamesAFile(r.Plain) && !NamesAFile(r.HTML))
                CheckRoundTrip(r, WriteQuickTextFile, ReadQuickTextFile, again);
        }
        break;
    }
    case 2: {
        ContactFileRecord r;
        if (ReadContactFile(path, r))
            CheckRoundTrip(r, WriteContactFile, ReadContactFile, again);
        break;
    }
    case 3: {
        SmtpAddress s;
        QStringList to, cc, bcc, att, img;
        QString base, header, date;
        bool custom = false;
        OutgoingMessage m;
        LoadQVMMessageFile(path, s, &to, true, &img, &att, base, custom, m, header, date, &bcc, &cc);
        break;
    }
    default: {
        SmtpAddress s;
        QStringList to, cc, bcc, att;
        QString header, date;
        OutgoingMessage m;
        if (ReadMailMessageFile(path, s, to, cc, bcc, att, m, header, date))
            for (const QString &a : att)
                QFile::remove(a.section(QStringLiteral("///"), -1));
        break;
    }
    }
    return 0;
}
