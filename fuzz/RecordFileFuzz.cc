// libFuzzer target for the record and message file readers. Not part of the
// CMake build (the test folder only collects .cpp files); build and run it
// with run-record-fuzz.sh. The first input byte chooses the reader (unless
// VR_FUZZ_KIND names one); the rest is the file. A "FILE:" body may name
// "body.html" or "sub/b.txt" beside it.
#include "data/QVdata.h"
#include "exchange/MessageFile.h"
#include "exchange/RecordFiles.h"
#include "FuzzPrompter.h"
#include "records/RecordServices.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "record-file-fuzz";
    static char *argv[] = {name, nullptr};
    static const bool offscreen = qputenv("QT_QPA_PLATFORM", "offscreen");
    (void)offscreen;
    // Never destroyed: the database outlives every static of the run.
    static QApplication *app = new QApplication(argc, argv);
    (void)app;
    static FuzzPrompter prompter;
    static QTemporaryDir dir;
    static TdmQV *dm = [] {
        Prompter::setInstance(&prompter);
        const QString db = dir.path() + QStringLiteral("/db/");
        QDir().mkpath(db);
        QDir().mkpath(dir.path() + QStringLiteral("/in/sub"));
        auto *m = new TdmQV();
        m->OpenDatabase(db, false);
        InstallRecordRoutines();
        QFile body(dir.path() + QStringLiteral("/in/body.html"));
        if (body.open(QIODevice::WriteOnly))
            body.write("<p><img src=\"a.png\"></p>");
        return m;
    }();
    (void)dm;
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
    switch (kind) {
    case 0: {
        TResponseFileRecord r;
        ReadResponseFile(path, r);
        break;
    }
    case 1: {
        TQuickTextFileRecord r;
        ReadQuickTextFile(path, r);
        break;
    }
    case 2: {
        TContactFileRecord r;
        ReadContactFile(path, r);
        break;
    }
    case 3: {
        TSmtpAddress s;
        QStringList to, cc, bcc, att, img;
        QString base, header, date;
        bool custom = false;
        TKMessage m;
        LoadQVMMessageFile(path, s, &to, true, &img, &att, base, custom, m, header, date, &bcc, &cc);
        break;
    }
    default: {
        TSmtpAddress s;
        QStringList to, cc, bcc, att;
        QString header, date;
        TKMessage m;
        if (ReadOutlookMessageFile(path, s, to, cc, bcc, att, m, header, date))
            for (const QString &a : att)
                QFile::remove(a.section(QStringLiteral("///"), -1));
        break;
    }
    }
    return 0;
}
