// Storing received messages beside raw SQLite: AddMessageToInbox of MESSAGES
// messages with a 2 KB English body and a 4 KB attachment each, inside one
// transaction, into a new database; then the peer stores the same rows (the
// Inbox record and its attachment set, read back from our database) and the
// same file copies (each created only where no file has its name, as ours
// never replaces a file) through the sqlite3 API with prepared statements, in
// one transaction, into another new database with the same schema (full-text
// triggers included). Both give their self-referring numbers (the set's
// number, the message's internal id) as the row's own key after the insert.
// The two take turns; medians of the runs, on the clock and in processor
// time (user and system).
//
//   bench_messages [repetitions] [messages]
#include "BenchSupport.h"
#include "BenchText.h"
#include "ScriptedDatabaseLifecycle.h"
#include "TestDataModuleHost.h"
#include "data/DataModule.h"
#include "data/RecordRoutines.h"
#include "data/DatabaseTables.h"
#include "data/MessageRecords.h"
#include "platform/Database.h"
#include "platform/ProgramServices.h"
#include "shell/ui/ProgramComposition.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

struct Input {
    QStringList files;   // one 4 KB attachment per message
    QStringList bodies;
    QStringList subjects;
};

Input MakeInput(const QString &folder, int messages)
{
    Input in;
    QDir().mkpath(folder);
    benchtext::Generator g(7);
    for (int i = 0; i < messages; ++i) {
        const QString name = folder + QStringLiteral("invoice %1.pdf").arg(i);
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(name));
        QByteArray data = g.Text(4096).toUtf8();
        data.truncate(4096);
        f.write(data);
        in.files << name;
        in.bodies << g.Text(2048);
        in.subjects << g.Text(40).left(60).trimmed();
    }
    return in;
}

// A row read back as SQLite holds it, without its "Index".
struct Row {
    std::vector<int> types;
    std::vector<QByteArray> text;
    std::vector<qint64> ints;
    std::vector<double> reals;
};

struct TableRows {
    QStringList columns;   // without "Index"
    std::vector<Row> rows;
};

TableRows ReadRows(sqlite3 *h, const QString &table)
{
    TableRows out;
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT * FROM \"%1\" ORDER BY \"Index\"").arg(table).toUtf8();
    sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
    const int n = sqlite3_column_count(st);
    for (int c = 0; c < n; ++c)
        out.columns << QString::fromUtf8(sqlite3_column_name(st, c));
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row r;
        for (int c = 0; c < n; ++c) {
            r.types.push_back(sqlite3_column_type(st, c));
            r.ints.push_back(sqlite3_column_int64(st, c));
            r.reals.push_back(sqlite3_column_double(st, c));
            r.text.push_back(QByteArray(reinterpret_cast<const char *>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c)));
        }
        out.rows.push_back(r);
    }
    sqlite3_finalize(st);
    return out;
}

void BindRow(sqlite3_stmt *st, const Row &r, int skipColumn, int overrideColumn, const QByteArray &overrideText)
{
    int p = 1;
    for (size_t c = 0; c < r.types.size(); ++c) {
        if (int(c) == skipColumn)
            continue;
        if (int(c) == overrideColumn) {
            sqlite3_bind_text(st, p++, overrideText.constData(), int(overrideText.size()), SQLITE_TRANSIENT);
            continue;
        }
        switch (r.types[c]) {
        case SQLITE_INTEGER: sqlite3_bind_int64(st, p, r.ints[c]); break;
        case SQLITE_FLOAT: sqlite3_bind_double(st, p, r.reals[c]); break;
        case SQLITE_TEXT: sqlite3_bind_text(st, p, r.text[c].constData(), int(r.text[c].size()), SQLITE_STATIC); break;
        case SQLITE_BLOB: sqlite3_bind_blob(st, p, r.text[c].constData(), int(r.text[c].size()), SQLITE_STATIC); break;
        default: sqlite3_bind_null(st, p); break;
        }
        ++p;
    }
}

sqlite3_stmt *Prepare(sqlite3 *h, const QString &sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("prepare failed: %s", sqlite3_errmsg(h));
    return st;
}

void Run(sqlite3 *h, sqlite3_stmt *st)
{
    if (sqlite3_step(st) != SQLITE_DONE)
        qFatal("step failed: %s", sqlite3_errmsg(h));
    sqlite3_reset(st);
}

QString InsertSql(const QString &table, const QStringList &columns)
{
    QStringList quoted, marks;
    for (const QString &c : columns) {
        if (c == QLatin1String("Index"))
            continue;
        quoted << QLatin1Char('"') + c + QLatin1Char('"');
        marks << QStringLiteral("?");
    }
    return QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
}

// Seconds on the clock and of processor time.
struct Seconds {
    double wall = 0, processor = 0;
};

// Ours: the time of storing every message; Folder receives the database.
Seconds Ours(const QString &folder, const Input &in)
{
    TestDataModuleHost host;
    host.defaultPath = folder;
    // A new database without the example records: only the stored mail.
    ScriptedDatabaseLifecycle lifecycle;
    ScopedService<DatabaseLifecycle> lifecycleScope(&ProgramServices::databaseLifecycle, &lifecycle);
    QDir().mkpath(folder);
    Seconds seconds;
    {
        DataModule dm;
        dm.OpenDatabase(folder, false);
        if (!dm.DatabaseOpen())
            qFatal("no database");
        const SmtpAddress sender = MakeSmtpAddress(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"));
        QElapsedTimer timer;
        timer.start();
        const double processor = ProcessorSeconds();
        dm.DBVdr().StartTransaction();
        for (int i = 0; i < in.files.size(); ++i) {
            const OutgoingMessage msg = MakeOutgoingMessage(in.subjects.at(i), in.bodies.at(i), QString(), false, QStringLiteral("utf-8"), false);
            if (!AddMessageToInbox({.DateText = QStringLiteral("3/5/2024 1:07:09 PM"),
                                    .To = {QStringLiteral("help@shop.example")},
                                    .Header = QStringLiteral("From: ann@example.com\r\nSubject: x"),
                                    .Profile = -1,
                                    .CopyAttachments = true,
                                    .Attachments = {in.files.at(i)},
                                    .Message = msg,
                                    .Sender = sender}))
                qFatal("AddMessageToInbox failed");
        }
        dm.DBVdr().Commit();
        seconds = {timer.nsecsElapsed() / 1e9, ProcessorSeconds() - processor};
    }
    return seconds;
}

// The peer: the same rows as Source holds and the same copies, into Folder.
Seconds Peer(const QString &source, const QString &folder, const Input &in)
{
    TableRows inbox, attachments;
    {
        Database src;
        src.Open(source);
        inbox = ReadRows(src.NativeHandle(), TableNames::Inbox);
        attachments = ReadRows(src.NativeHandle(), TableNames::Attachments);
    }
    if (int(inbox.rows.size()) != in.files.size() || attachments.rows.size() != inbox.rows.size())
        qFatal("unexpected rows");
    QDir().mkpath(folder);
    Database db;
    db.Open(folder);
    db.CreateOrRestructure(AllTableDefs());
    sqlite3 *h = db.NativeHandle();
    const QString attachFolder = folder + QStringLiteral("Attach/");
    QDir().mkpath(attachFolder);
    const int attIndex = int(attachments.columns.indexOf(QStringLiteral("Index")));
    const int inboxIndex = int(inbox.columns.indexOf(QStringLiteral("Index")));
    const int savedColumn = int(attachments.columns.indexOf(QStringLiteral("SavedFilename")));

    QElapsedTimer timer;
    timer.start();
    const double processor = ProcessorSeconds();
    sqlite3_stmt *insertAtt = Prepare(h, InsertSql(TableNames::Attachments, attachments.columns));
    sqlite3_stmt *setAtt = Prepare(h, QStringLiteral("UPDATE \"Attachments\" SET \"AttachmentSetIndex\" = \"Index\" WHERE \"Index\" = ?"));
    sqlite3_stmt *insertInbox = Prepare(h, InsertSql(TableNames::Inbox, inbox.columns));
    sqlite3_stmt *setInbox = Prepare(h, QStringLiteral("UPDATE \"Inbox\" SET \"InternalMessageID\" = \"Index\", \"AttachmentSetIndex\" = ? WHERE \"Index\" = ?"));
    sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (size_t i = 0; i < inbox.rows.size(); ++i) {
        const QString target = attachFolder + QStringLiteral("invoice %1.pdf").arg(i);
        QFile from(in.files.at(int(i)));
        QFile to(target);
        // A stored attachment never replaces a file already there.
        if (!from.open(QIODevice::ReadOnly) || !to.open(QIODevice::WriteOnly | QIODevice::NewOnly)
            || to.write(from.readAll()) < 0)
            qFatal("copy failed");
        to.close();
        BindRow(insertAtt, attachments.rows[i], attIndex, savedColumn, target.toUtf8());
        Run(h, insertAtt);
        const qint64 set = sqlite3_last_insert_rowid(h);
        sqlite3_bind_int64(setAtt, 1, set);
        Run(h, setAtt);
        BindRow(insertInbox, inbox.rows[i], inboxIndex, -1, QByteArray());
        Run(h, insertInbox);
        sqlite3_bind_int64(setInbox, 1, set);
        sqlite3_bind_int64(setInbox, 2, sqlite3_last_insert_rowid(h));
        Run(h, setInbox);
    }
    if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        qFatal("commit failed");
    for (sqlite3_stmt *st : {insertAtt, setAtt, insertInbox, setInbox})
        sqlite3_finalize(st);
    return {timer.nsecsElapsed() / 1e9, ProcessorSeconds() - processor};
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The program's own services, as it stores mail.
    ProgramComposition composition;
    composition.Install(Services());
    const int repetitions = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const int messages = argc > 2 ? qMax(1, QString::fromLocal8Bit(argv[2]).toInt()) : 2000;
    QTemporaryDir dir;
    const Input in = MakeInput(dir.path() + QStringLiteral("/in/"), messages);
    std::vector<double> ours, peer, oursProcessor, peerProcessor;
    for (int r = 0; r < repetitions; ++r) {
        const QString a = dir.path() + QStringLiteral("/ours%1/").arg(r);
        const QString b = dir.path() + QStringLiteral("/peer%1/").arg(r);
        const Seconds mine = Ours(a, in);
        const Seconds theirs = Peer(a, b, in);
        ours.push_back(mine.wall);
        oursProcessor.push_back(mine.processor);
        peer.push_back(theirs.wall);
        peerProcessor.push_back(theirs.processor);
        QDir(a).removeRecursively();
        QDir(b).removeRecursively();
    }
    const double o = Median(ours), p = Median(peer);
    const double op = Median(oursProcessor), pp = Median(peerProcessor);
    std::printf("AddMessageToInbox of %d messages (2 KB body, 4 KB attachment) in one transaction, median of %d\n",
                messages, repetitions);
    std::printf("  ours    %8.1f ms  %8.0f messages/s  processor %8.1f ms\n", o * 1000, messages / o, op * 1000);
    std::printf("  sqlite3 %8.1f ms  %8.0f messages/s  processor %8.1f ms\n", p * 1000, messages / p, pp * 1000);
    std::printf("  ratio   %8.2fx                      processor %8.2fx\n", o / p, op / pp);
    return 0;
}
