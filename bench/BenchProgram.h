#pragma once
// The whole program, started offscreen on a new database in a temporary
// folder, and a large History written straight into it: what the window
// benchmarks measure against.
#include "BenchSupport.h"
#include "BenchText.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/RegistryStore.h"
#include "platform/ProgramServices.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramComposition.h"
#include <QTemporaryDir>
#include <sqlite3.h>

// Before the application exists: an offscreen run whose data and settings
// live in Dir.
inline void PrepareOffscreenRun(const QTemporaryDir &Dir)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    qputenv("XDG_DATA_HOME", (Dir.path() + QStringLiteral("/data")).toUtf8());
}

// After the application exists: the program's services installed from
// Composition, and the program started on a new database, its message boxes
// printed by Prompter. False (and a line on stderr) when it did not start.
inline bool StartBenchProgram(const QTemporaryDir &Dir, ProgramComposition &Composition, PrintingPrompter &Prompter,
                              StartUpObjects &Objects)
{
    RegistryStore::SetFolder(Dir.path() + QStringLiteral("/registry"));
    Composition.Install(Services());
    Services().prompter = &Prompter;
    Objects = StartUp({QStringLiteral("/NEW")});
    if (!Objects.ok || !theDataModule || !theDataModule->DatabaseOpen()) {
        std::fprintf(stderr, "the program did not start\n");
        return false;
    }
    // The first showing of the main window asks for the set-up of a new
    // database: nobody answers it in a benchmark, so it closes at once.
    if (Objects.theMainWindow)
        Objects.theMainWindow->RunSetUpWizardDialog = [](bool) { return SetUpWizardResult(); };
    return true;
}

// Records History rows of real English text (1 KB bodies) from Senders
// customers, dated evenly from First to Last, in one transaction.
inline void FillBenchHistory(Database &Db, int Records, int Senders, SerialDateTime First, SerialDateTime Last)
{
    benchtext::Generator g(4321);
    sqlite3 *h = Db.NativeHandle();
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(h,
                       "INSERT INTO \"History\" (\"Date\", \"ToRecipients\", \"SenderEmail\", \"SenderFullName\", "
                       "\"Subject\", \"Body\", \"PlainTextBody\", \"UserID\", \"HistoryCode\") "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       -1, &st, nullptr);
    Db.StartTransaction();
    for (int i = 0; i < Records; ++i) {
        const QByteArray sender = QStringLiteral("customer%1@example.org").arg(i % Senders).toUtf8();
        const QByteArray subject = g.Text(50).left(80).trimmed().toUtf8();
        const QByteArray body = g.Text(1024).toUtf8();
        sqlite3_bind_double(st, 1, First + (Last - First) * i / Records);
        sqlite3_bind_text(st, 2, "support@example.com", -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 4, sender.constData(), int(sender.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 5, subject.constData(), int(subject.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 6, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 7, body.constData(), int(body.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, 8, i % Senders);
        sqlite3_bind_int(st, 9, 1 + i % 4);
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("insert failed: %s", sqlite3_errmsg(h));
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    IndexRowsWrittenBySql(Db, QStringLiteral("History"));
    Db.Commit();
}
