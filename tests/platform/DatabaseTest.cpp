/*
 * Exercises the database layer on real files: locking between openers, nested transactions, bound
 * SQL values, refused or unwritable files, a full disk, repair and optimisation. Most tests use
 * the fixture's open database db and its folder; those that need a file in a special state build
 * their own temporary folder. Failures are read as codes through DbErrorCodeOf, where 0 stands for
 * success. The repair tests follow one path: store records whose contents follow from their
 * number, close, overwrite bytes in the file, repair, and compare what came back with the same
 * formula.
 */
#include "DbTestUtil.h"
#include "FailingFileLayer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <functional>
#include <unistd.h>
#include <vector>

using namespace dbtest;

namespace {

// ---- a second program opening the same folder ----

// Run by the lock test as a separate process: opens the folder named in the
// environment and prints the outcome. Does nothing in a normal run.
TEST(DbChildProcess, TryOpen)
{
    // OpenInOtherProcess sets this variable for the child it starts, so in a normal run it is
    // empty and the test is skipped.
    const QByteArray folder = qgetenv("VR_DB_CHILD_FOLDER");
    if (folder.isEmpty())
        GTEST_SKIP() << "only run by the lock test";
    Database db;
    Database::OpenOptions o;
    o.exclusive = qgetenv("VR_DB_CHILD_EXCLUSIVE") == "1";
    const int code = DbErrorCodeOf([&] { db.Open(QString::fromLocal8Bit(folder), o); });
    // The marker lets the parent find the number among the test framework's own output.
    printf("CHILD-RESULT=%d\n", code);
    fflush(stdout);
}

// Starts this same test program again with a filter that runs just DbChildProcess.TryOpen, and
// returns the code the child printed: 0 when it could open the folder. The negative values are
// failures of the method itself: -1 when the child did not finish within 60 seconds, -2 when its
// output has no result line. Renaming that test means changing the filter too.
int OpenInOtherProcess(const QString &folder, bool exclusive)
{
    QProcess p;
    // The given environment replaces the inherited one, so it starts as a copy and the two
    // variables are added.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VR_DB_CHILD_FOLDER"), folder);
    env.insert(QStringLiteral("VR_DB_CHILD_EXCLUSIVE"), exclusive ? QStringLiteral("1") : QStringLiteral("0"));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=DbChildProcess.TryOpen")});
    if (!p.waitForFinished(60000))
        return -1;
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const int at = out.indexOf(QStringLiteral("CHILD-RESULT="));
    if (at < 0)
        return -2;
    // The marker is 13 characters long, so "CHILD-RESULT=11013" followed by a line break gives
    // 11013.
    return out.mid(at + 13).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
}

class DatabaseTest : public DbFixture {};

// Goes through the pairs of openers: exclusive against shared, shared against shared, and shared
// against exclusive. Refusals are tried from a second process as well as inside this one, because
// locks can behave differently within one process and between two.
TEST_F(DatabaseTest, ExclusiveUseRefusesOtherOpeners)
{
    // db (the fixture's) is open for sharing.
    Database second;
    Database::OpenOptions exclusive;
    exclusive.exclusive = true;
    EXPECT_EQ(DbErrorCodeOf([&] { second.Open(folder, exclusive); }), DbErrorLocked);
    // Pins the number itself, so that renumbering the constant is noticed.
    EXPECT_EQ(DbErrorLocked, 11013);
    EXPECT_EQ(OpenInOtherProcess(folder, true), DbErrorLocked);
    EXPECT_EQ(OpenInOtherProcess(folder, false), 0);
    second.Open(folder);   // sharing is fine
    second.Close();

    // db gives up its shared use before it asks for the exclusive one, since its own open
    // connection would count as another user.
    db.Close();
    db.Open(folder, exclusive);
    QString message;
    EXPECT_EQ(DbErrorCodeOf([&] { second.Open(folder); }, &message), DbErrorLocked);
    EXPECT_TRUE(message.contains(QStringLiteral("exclusive"))) << message.toStdString();
    EXPECT_EQ(OpenInOtherProcess(folder, false), DbErrorLocked);
    EXPECT_FALSE(second.IsOpen());

    db.Close();
    // Closing db has released the folder, and the refused attempt above has not spoiled second: it
    // can now take exclusive use itself.
    second.Open(folder, exclusive);
    EXPECT_TRUE(second.IsExclusive());
}

// ---- transactions ----

TEST_F(DatabaseTest, NestedTransactionsCommitOnlyAtTheOutermostLevel)
{
    // A connection of its own sees committed rows alone, so storedRows tells what is really stored
    // while db still has its transaction open.
    Database reader;
    reader.Open(folder);
    auto storedRows = [&] { return reader.SelectValue(QStringLiteral("SELECT count(*) FROM \"Msg\"")).toInt(); };

    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    db.StartTransaction();
    // Started through the table, this nests in the database's transaction: the depth goes from 1
    // to 2, and t.Commit brings it back to 1 with nothing stored yet.
    t.StartTransaction();
    AddMsg(t, "inner");
    t.Commit();
    EXPECT_TRUE(db.InTransaction());
    EXPECT_EQ(db.TransactionDepth(), 1);
    EXPECT_EQ(storedRows(), 0);
    AddMsg(t, "outer");
    db.Commit();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(storedRows(), 2);
}

// A single Rollback ends both levels and is signalled once. The table's cursor has to leave its
// unfinished edit, drop the lost record and return to the one that was stored before.
TEST_F(DatabaseTest, RollbackUndoesEveryLevelAndRefreshesCursors)
{
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    const qint64 kept = AddMsg(t, "kept");
    int rolledBack = 0;
    QObject::connect(&db, &Database::RolledBack, [&] { ++rolledBack; });

    db.StartTransaction();
    db.StartTransaction();
    AddMsg(t, "lost 1");
    // Left in the edit state on purpose, so that the rollback meets changes that were never
    // posted.
    t.Edit();
    t.FieldByName("Subject").SetAsString("lost 2");
    db.Rollback();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(rolledBack, 1);
    EXPECT_EQ(t.State(), DataSetState::Browse);
    EXPECT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.CurrentKey(), kept);
    EXPECT_EQ(t.FieldByName("Subject").AsString(), QStringLiteral("kept"));
    // The outer level's commit finds no transaction and says so.
    EXPECT_EQ(DbErrorCodeOf([&] { db.Commit(); }), DbErrorTransaction);
    db.Rollback();   // harmless

    // Changing the table structure is refused while a transaction is open, here even one without
    // changes.
    db.StartTransaction();
    EXPECT_EQ(DbErrorCodeOf([&] { db.CreateOrRestructure(MsgDef()); }), DbErrorTransaction);
    db.Rollback();
}

// Files made for a transaction (copies its records name) stay only when it
// commits: a rollback, a failed commit or a failure that ends the
// transaction removes them, so that no file is left that no record names.
TEST_F(DatabaseTest, FilesOfATransactionStayOnlyWhenItCommits)
{
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    int made = 0;
    // The counter gives each case a file of its own, "copy 1.bin", "copy 2.bin" and so on, so one
    // case cannot pass because of another's file.
    auto makeFile = [&] {
        const QString path = folder + QStringLiteral("copy %1.bin").arg(++made);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return path;
    };
    const QString body(2000, QLatin1Char('b'));
    struct Case {
        const char *name;
        std::function<void(const QString &)> run;   // given the noted file
        // Whether the file must still be there after run.
        bool kept;
    };
    const std::vector<Case> cases = {
        {"committed", [&](const QString &f) { db.StartTransaction(); db.RemoveFileOnRollback(f); AddMsg(t, "a"); db.Commit(); }, true},
        {"rolled back", [&](const QString &f) { db.StartTransaction(); db.RemoveFileOnRollback(f); AddMsg(t, "a"); db.Rollback(); }, false},
        {"inner level committed, outer rolled back",
         [&](const QString &f) {
             // The inner commit lowers the depth and settles nothing: the file noted there still
             // belongs to the outer transaction, whose rollback removes it.
             db.StartTransaction();
             db.StartTransaction();
             db.RemoveFileOnRollback(f);
             db.Commit();
             db.Rollback();
         },
         false},
        {"noted outside a transaction", [&](const QString &f) { db.RemoveFileOnRollback(f); AddMsg(t, "a"); }, true},
        {"the commit fails",
         [&](const QString &f) {
             // Another program reading the database keeps the commit from
             // writing it.
             Database reader;
             reader.Open(folder);
             reader.ExecSql(QStringLiteral("BEGIN"));
             // In SQLite a plain BEGIN takes no lock yet; this read takes the shared lock, which
             // is then held until the reader's COMMIT.
             reader.SelectValue(QStringLiteral("SELECT count(*) FROM \"Msg\""));
             // Without a waiting time the commit fails at once instead of waiting for the reader.
             db.SelectValue(QStringLiteral("PRAGMA busy_timeout = 0"));
             db.StartTransaction();
             db.RemoveFileOnRollback(f);
             AddMsg(t, "a");
             EXPECT_NE(DbErrorCodeOf([&] { db.Commit(); }), 0);
             EXPECT_FALSE(db.InTransaction());
             // The reader lets go and the waiting time is set again, because the cases after this
             // one use the same connection.
             reader.ExecSql(QStringLiteral("COMMIT"));
             db.SelectValue(QStringLiteral("PRAGMA busy_timeout = 5000"));
         },
         false},
        {"a full disk ends the transaction",
         [&](const QString &f) {
             db.StartTransaction();
             db.RemoveFileOnRollback(f);
             AddMsg(t, "a");
             const int pages = db.SelectValue(QStringLiteral("PRAGMA page_count")).toInt();
             // A limit of two more pages plays the part of a full disk. The loop offers up to 100
             // bodies of 2000 characters, about 200,000 bytes, so it hits the limit long before it
             // ends.
             db.SelectValue(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
             int code = 0;
             for (int i = 0; i < 100 && code == 0; ++i) {
                 t.Append();
                 t.FieldByName("Body").SetAsString(body);
                 code = DbErrorCodeOf([&] { t.Post(); });
             }
             // The record that failed to post is still being inserted; it is dropped so that the
             // next use of the table starts clean.
             t.Cancel();
             EXPECT_EQ(code, DbErrorDiskFull);
             EXPECT_FALSE(db.InTransaction());
             // Raises the limit again, which otherwise would stay in force on this connection.
             db.SelectValue(QStringLiteral("PRAGMA max_page_count = 1073741823"));
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = makeFile();
        c.run(file);
        EXPECT_EQ(QFileInfo::exists(file), c.kept);
        // What one transaction noted is not carried into the next.
        db.StartTransaction();
        // Rolling back an empty transaction would delete a file whose note had survived, also one
        // noted while no transaction was open.
        db.Rollback();
        if (c.kept) {
            EXPECT_TRUE(QFileInfo::exists(file));
        }
    }
}

// ---- SQL ----

TEST_F(DatabaseTest, StatementsBindTheirValues)
{
    // Pasted into the SQL text, this would end the string and drop the table. Bound as a value it
    // is stored and found again unchanged.
    const QString hostile = QStringLiteral("x'); DROP TABLE \"Msg\"; --");
    // ExecSql returns the number of rows it changed. Positional and named parameters are both
    // tried.
    EXPECT_EQ(db.ExecSql(QStringLiteral("INSERT INTO \"Msg\" (\"Subject\", \"Status\") VALUES (?, ?)"), {hostile, 3}), 1);
    EXPECT_EQ(db.ExecSql(QStringLiteral("UPDATE \"Msg\" SET \"Flag\" = :flag WHERE \"Subject\" = :subject"), {7, hostile}), 1);
    const SqlResult r = db.Select(QStringLiteral("SELECT \"Subject\", \"Flag\" FROM \"Msg\" WHERE \"Status\" = ?"), {3});
    ASSERT_EQ(r.rowCount(), 1);
    // The column is called "Subject": looking it up by name ignores case, and the next line reads
    // by position.
    EXPECT_EQ(r.value(0, QStringLiteral("subject")).toString(), hostile);
    EXPECT_EQ(r.value(0, 1).toInt(), 7);
    EXPECT_TRUE(db.TableExists("Msg"));
    EXPECT_EQ(DbErrorCodeOf([&] { db.Select(QStringLiteral("SELEC nothing")); }), DbErrorGeneral);
    EXPECT_EQ(db.ExecSql(QStringLiteral("DELETE FROM \"Msg\" WHERE \"Status\" = ?"), {3}), 1);
}

// ---- bad input ----

TEST(DatabaseFiles, AFileThatIsNotADatabaseIsRefusedAndLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/vdr_data.db");
    QByteArray junk("This is a letter, not a database.\n");
    // 34 characters repeated 200 times make 6800 bytes, far more than SQLite's 100-byte header, so
    // the file is not refused just for being short.
    junk = junk.repeated(200);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    Database db;
    QString message;
    EXPECT_EQ(DbErrorCodeOf([&] { db.Open(dir.path()); }, &message), DbErrorDamaged);
    EXPECT_TRUE(message.contains(QStringLiteral("vdr_data.db"))) << message.toStdString();
    EXPECT_FALSE(db.IsOpen());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), junk);
}

// A missing folder is refused even with the default options, which do create a missing database:
// with createIfMissing off the empty folder is refused and stays without a database, and the last
// Open creates one there.
TEST(DatabaseFiles, MissingFolderOrDatabase)
{
    QTemporaryDir dir;
    Database db;
    EXPECT_EQ(DbErrorCodeOf([&] { db.Open(dir.path() + QStringLiteral("/nowhere")); }), DbErrorGeneral);
    Database::OpenOptions o;
    o.createIfMissing = false;
    EXPECT_EQ(DbErrorCodeOf([&] { db.Open(dir.path(), o); }), DbErrorGeneral);
    EXPECT_FALSE(Database::FolderContainsDatabase(dir.path()));
    db.Open(dir.path());
    EXPECT_TRUE(Database::FolderContainsDatabase(dir.path()));
}

// A folder or a database file that cannot be written is refused at once
// with its own code, and nothing is created in it.
TEST(DatabaseFiles, ReadOnlyFolderIsRefused)
{
    QTemporaryDir dir;
    {
        Database db;
        db.Open(dir.path());
        db.CreateOrRestructure(PeopleDef());
    }
    const QString file = dir.filePath(Database::DatabaseFileName);
    QTemporaryDir empty;
    // Three places that cannot be written: the folder of an existing database, the database file
    // alone, and an empty folder. The failing layer lives for one round, so the folders are
    // writable again after the loop.
    for (const QString &readOnly : {dir.path(), file, empty.path()}) {
        SCOPED_TRACE(readOnly.toStdString());
        FailingFileLayer layer;
        layer.ReadOnlyFolders << readOnly;
        // Open takes a folder, so the case of the read-only file opens the folder that holds it.
        const QString folder = readOnly == empty.path() ? empty.path() : dir.path();
        Database db;
        QString message;
        EXPECT_EQ(DbErrorCodeOf([&] { db.Open(folder); }, &message), DbErrorReadOnly);
        EXPECT_TRUE(message.contains(QStringLiteral("read-only"))) << message.toStdString();
        EXPECT_FALSE(db.IsOpen());
    }
    EXPECT_TRUE(QDir(empty.path()).isEmpty());
    // Writable again: it opens.
    Database db;
    db.Open(dir.path());
    EXPECT_TRUE(db.IsOpen());
}

// Fills the database twice, first with single posts and then inside a transaction, because the
// outcome differs: a single post fails alone and keeps its values, while in a transaction
// everything since its start is lost.
TEST_F(DatabaseTest, FullDiskFailsThePostAndKeepsWhatWasStored)
{
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    const QString body(2000, QLatin1Char('b'));
    db.StartTransaction();
    for (int i = 0; i < 20; ++i) {
        t.Append();
        t.FieldByName("Subject").SetAsString(QStringLiteral("stored %1").arg(i));
        t.FieldByName("Body").SetAsString(body);
        t.Post();
    }
    db.Commit();
    // No room for more than a few pages.
    const int pages = db.SelectValue(QStringLiteral("PRAGMA page_count")).toInt();
    // The limit leaves three pages, so a few of the extra records may still fit before a post
    // fails.
    db.SelectValue(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 3));

    int code = 0;
    QString message;
    for (int i = 0; i < 100 && code == 0; ++i) {
        t.Append();
        t.FieldByName("Subject").SetAsString(QStringLiteral("extra %1").arg(i));
        t.FieldByName("Body").SetAsString(body);
        code = DbErrorCodeOf([&] { t.Post(); }, &message);
    }
    EXPECT_EQ(code, DbErrorDiskFull);
    EXPECT_TRUE(message.contains(QStringLiteral("full"))) << message.toStdString();
    EXPECT_EQ(t.State(), DataSetState::Insert);   // the values are still there to retry
    t.Cancel();

    // Inside a transaction SQLite rolls the transaction back: the
    // database says so, ends it, and the cursor forgets its records.
    const int before = t.RecordCount();
    db.StartTransaction();
    // The loop runs while code is 0, so the error left by the first loop has to be cleared.
    code = 0;
    for (int i = 0; i < 100 && code == 0; ++i) {
        t.Append();
        t.FieldByName("Body").SetAsString(body);
        code = DbErrorCodeOf([&] { t.Post(); }, &message);
    }
    EXPECT_EQ(code, DbErrorDiskFull);
    EXPECT_FALSE(db.InTransaction());
    EXPECT_TRUE(message.contains(QStringLiteral("rolled back"))) << message.toStdString();
    t.Cancel();
    EXPECT_EQ(t.RecordCount(), before);
    EXPECT_EQ(DbErrorCodeOf([&] { db.Commit(); }), DbErrorTransaction);

    // SQLite keeps the page limit with the connection, not in the file, so reopening lifts it and
    // shows what really reached the disk.
    db.Close();
    db.Open(folder);
    db.CreateOrRestructure(MsgDef());
    EXPECT_TRUE(db.CheckIntegrity().isEmpty());
    // Counts by subject, since how many extra records fitted depends on the page layout.
    const int stored = db.SelectValue(QStringLiteral("SELECT count(*) FROM \"Msg\" WHERE \"Subject\" LIKE 'stored %'")).toInt();
    EXPECT_EQ(stored, 20);
}

// ---- repair ----

void Scribble(const QString &path, qint64 from, qint64 length)
{
    // Overwrites bytes in place: ReadWrite does not truncate, so the file keeps its size as long
    // as the range lies inside it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(from));
    QByteArray garbage(int(length), '\0');
    // A fixed pattern instead of random bytes gives the same damage in each run; it begins 13,
    // 252, 235.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919 + 13) & 0xFF);
    f.write(garbage);
}

// Damages pages in the middle of the file, so some records are lost for good. The test asks that
// the loss is counted, that the damaged file is kept byte for byte, and that no record comes back
// altered.
TEST_F(DatabaseTest, RepairRebuildsWhatCanBeReadAndKeepsTheDamagedFile)
{
    const int total = 3000;
    {
        Table t(&db, QStringLiteral("Msg"));
        t.Open();
        db.StartTransaction();
        // Key, subject, body and status all follow from i, so a recovered record can be checked
        // from its own subject.
        for (int i = 1; i <= total; ++i) {
            t.Append();
            t.FieldByName("Subject").SetAsString(QStringLiteral("subject %1").arg(i));
            t.FieldByName("Body").SetAsString(QStringLiteral("body of %1 ").arg(i).repeated(60));
            t.FieldByName("Status").SetAsInteger(i % 4);
            t.Post();
        }
        db.Commit();
    }
    db.Close();
    const QString path = folder + QStringLiteral("vdr_data.db");
    const qint64 size = QFileInfo(path).size();
    // Starts at half of the whole pages and covers 12 pages' worth of bytes: with 1000 pages it
    // begins at byte 2,048,000 and runs for 49,152 bytes. With an odd number of pages it begins in
    // the middle of one and touches 13.
    Scribble(path, (size / 4096) * 4096 / 2, 12 * 4096);
    QByteArray damaged;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        damaged = f.readAll();
    }

    db.Open(folder);
    db.RegisterTableDef(MsgDef());
    db.RegisterTableDef(PeopleDef());
    EXPECT_FALSE(db.CheckIntegrity().isEmpty());
    int steps = 0;
    RepairReport report;
    // The callback returns true to let the work go on. The result is the number of records known
    // to be lost.
    const int lost = db.Repair({}, [&](const QString &, int) { ++steps; return true; }, &report);
    EXPECT_EQ(report.lost(), lost);
    EXPECT_EQ(report.keptCopy, folder + QStringLiteral("vdr_data.DBK"));
    EXPECT_FALSE(report.headerRebuilt);
    EXPECT_GT(steps, 0);
    EXPECT_GT(lost, 0);   // the scribbled pages held records

    EXPECT_TRUE(db.IsOpen());
    EXPECT_TRUE(db.CheckIntegrity().isEmpty());
    QFile kept(folder + QStringLiteral("vdr_data.DBK"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), damaged);

    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    // Not an equality: records that the damage hid completely are neither recovered nor counted as
    // lost.
    EXPECT_LE(t.RecordCount() + lost, total);
    EXPECT_GT(t.RecordCount(), total / 2);
    // Every record that came back is whole.
    int checked = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        const QString subject = t.FieldByName("Subject").AsString();
        // Skips the 8 characters of "subject ": "subject 42" gives "42", for which the status must
        // be 2.
        const QString n = subject.mid(8);
        ASSERT_EQ(t.FieldByName("Body").AsString(), QStringLiteral("body of %1 ").arg(n).repeated(60)) << subject.toStdString();
        ASSERT_EQ(t.FieldByName("Status").AsInteger(), n.toInt() % 4);
        ASSERT_EQ(t.CurrentKey(), n.toInt());
        ++checked;
    }
    EXPECT_EQ(checked, t.RecordCount());
    // The report counts what came back against what was found.
    ASSERT_FALSE(report.tables.isEmpty());
    EXPECT_EQ(report.tables.first().table, QStringLiteral("Msg"));
    EXPECT_EQ(report.tables.first().recovered, checked);
    // Msg is the one table with records here, so the overall loss is its own.
    EXPECT_EQ(report.tables.first().found, checked + lost);
    // Keys are not reused, and the full-text index was rebuilt.
    EXPECT_GT(AddMsgKey(t), total);
    t.SetFilter(QStringLiteral("TEXTSEARCH('body' in Body)"));
    t.SetFiltered(true);
    // Each recovered body contains the word searched for, while the record added just above does
    // not match, so the count equals checked and not one more.
    EXPECT_EQ(t.RecordCount(), checked);
}

// A damaged file header hides intact pages: the repair reads them through a
// rebuilt header, whatever the damage to the header and whatever page size
// the file had, and every record comes back.
TEST(DatabaseFiles, RepairOfADamagedHeaderRecoversTheIntactPages)
{
    // Describes one way to spoil the 100-byte header of an SQLite file: length bytes from position
    // from, zeroed or filled with a pattern. The first 16 bytes are the signature; the page size
    // is among the fields after it, so the repair cannot rely on reading it there.
    struct Damage { const char *what; int pageSize; qint64 from, length; bool zeros; };
    const Damage cases[] = {
        {"whole header scribbled", 4096, 0, 100, false},
        {"whole header zeroed", 4096, 0, 100, true},
        {"signature only", 4096, 0, 16, false},
        {"fields after the signature", 4096, 16, 84, false},
        {"small pages, header scribbled", 1024, 0, 100, false},
    };
    constexpr int Rows = 500;
    for (const Damage &d : cases) {
        SCOPED_TRACE(d.what);
        QTemporaryDir dir;
        {
            Database db;
            db.Open(dir.path());
            // SQLite applies a new page size to an existing database when VACUUM rewrites it, so
            // both steps come before the tables are filled.
            db.ExecSql(QStringLiteral("PRAGMA page_size=%1").arg(d.pageSize));
            db.ExecSql(QStringLiteral("VACUUM"));
            db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()});
            Table t(&db, QStringLiteral("Msg"));
            t.Open();
            db.StartTransaction();
            for (int i = 1; i <= Rows; ++i) {
                t.Append();
                t.FieldByName("Subject").SetAsString(QStringLiteral("subject %1").arg(i));
                t.FieldByName("Body").SetAsString(QStringLiteral("body %1 ").arg(i).repeated(40));
                t.Post();
            }
            db.Commit();
        }
        const QString path = dir.filePath(Database::DatabaseFileName);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            QByteArray bytes(int(d.length), '\0');
            // With zeros set the loop does not run and the bytes stay as they were created, all
            // zero.
            for (int i = 0; !d.zeros && i < bytes.size(); ++i)
                bytes[i] = char((i * 7919 + 13) & 0xFF);
            f.seek(d.from);
            f.write(bytes);
        }
        Database probe;
        // Both calls share one check because the damage may show when the file is opened or not
        // until its tables are used.
        EXPECT_EQ(DbErrorCodeOf([&] { probe.Open(dir.path()); probe.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()}); }),
                  DbErrorDamaged);
        // Closed first, because a repair is refused while another connection has the database.
        probe.Close();

        RepairReport report;
        // The damage ends at byte 100 and leaves the rest of page 1 and the other pages whole, so
        // no loss is acceptable here, unlike in the test with scribbled pages.
        EXPECT_EQ(Database::RepairFolder(dir.path(), {MsgDef(), PeopleDef()}, DatabaseProgress(), &report), 0);
        EXPECT_TRUE(report.headerRebuilt);
        EXPECT_FALSE(report.unreadable);
        EXPECT_EQ(report.lost(), 0);
        ASSERT_EQ(report.tables.size(), 2);
        EXPECT_EQ(report.tables.at(0).table, QStringLiteral("Msg"));
        EXPECT_EQ(report.tables.at(0).found, Rows);
        EXPECT_EQ(report.tables.at(0).recovered, Rows);
        EXPECT_EQ(report.keptCopy, dir.filePath(QStringLiteral("vdr_data.DBK")));
        // The working file of the repair must not stay behind.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("vdr_data.salvage.db"))));

        Database db;
        db.Open(dir.path());
        db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()});
        EXPECT_TRUE(db.CheckIntegrity().isEmpty());
        Table t(&db, QStringLiteral("Msg"));
        t.Open();
        ASSERT_EQ(t.RecordCount(), Rows);
        t.Last();
        EXPECT_EQ(t.FieldByName("Subject").AsString(), QStringLiteral("subject %1").arg(Rows));
        EXPECT_EQ(t.FieldByName("Body").AsString(), QStringLiteral("body %1 ").arg(Rows).repeated(40));
        EXPECT_EQ(AddMsgKey(t), Rows + 1);
    }
}

// A destroyed root page cuts a table off from all its records, which still
// lie whole in their leaf pages: the repair reads them from there, taking a
// record only where the table's indexes agree with it.
TEST_F(DatabaseTest, RepairReadsTheLeafPagesOfATableWhoseRootIsDestroyed)
{
    const int total = 3000;
    {
        Table people(&db, QStringLiteral("People"));
        people.Open();
        Table t(&db, QStringLiteral("Msg"));
        t.Open();
        db.StartTransaction();
        for (int i = 1; i <= total; ++i) {
            t.Append();
            t.FieldByName("Subject").SetAsString(QStringLiteral("subject %1").arg(i));
            // Every hundredth body is far larger than a page: "body of 100 " repeated 2000 times
            // is 24,000 characters, which SQLite spreads over overflow pages. The others, at most
            // 260 characters, fit within a leaf page.
            t.FieldByName("Body").SetAsString(QStringLiteral("body of %1 ").arg(i).repeated(i % 100 == 0 ? 2000 : 20));
            t.FieldByName("Status").SetAsInteger(i % 4);
            t.FieldByName("Date").SetAsDateTime(45000 + i / 7.0);
            t.Post();
            if (i <= 50) {   // records of another table between them
                // Added in turn with the messages, so that leaf pages of both tables lie mixed in
                // the file and the repair has to tell whose they are.
                people.Append();
                people.Post();
            }
        }
        db.Commit();
    }
    // Root and page size are read while the database is still whole; after the damage they could
    // not be relied on.
    const qint64 root = db.SelectValue(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'Msg'")).toLongLong();
    const qint64 pageSize = db.SelectValue(QStringLiteral("PRAGMA page_size")).toLongLong();
    db.Close();
    // SQLite counts pages from 1, so page 4 of 4096 bytes starts at 12,288. Exactly this one page
    // is overwritten.
    Scribble(folder + QStringLiteral("vdr_data.db"), (root - 1) * pageSize, pageSize);

    db.Open(folder);
    db.RegisterTableDef(MsgDef());
    db.RegisterTableDef(PeopleDef());
    RepairReport report;
    EXPECT_EQ(db.Repair({}, DatabaseProgress(), &report), 0);
    ASSERT_FALSE(report.tables.isEmpty());
    EXPECT_EQ(report.tables.first().found, total);
    EXPECT_EQ(report.tables.first().recovered, total);

    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), total);
    int checked = 0;
    for (t.First(); !t.Eof(); t.Next()) {
        const int n = t.FieldByName("Subject").AsString().mid(8).toInt();
        ASSERT_EQ(t.CurrentKey(), n);
        ASSERT_EQ(t.FieldByName("Body").AsString(), QStringLiteral("body of %1 ").arg(n).repeated(n % 100 == 0 ? 2000 : 20));
        ASSERT_EQ(t.FieldByName("Status").AsInteger(), n % 4);
        // Sevenths have no exact binary form, so a date that had been rounded or passed through
        // short text would show here.
        ASSERT_DOUBLE_EQ(t.FieldByName("Date").AsDateTime(), 45000 + n / 7.0);
        ++checked;
    }
    EXPECT_EQ(checked, total);
    Table people(&db, QStringLiteral("People"));
    people.Open();
    // The 50 records of the other table are neither lost nor taken for messages.
    EXPECT_EQ(people.RecordCount(), 50);
}

// When nothing can be read, the repair returns -1, keeps the file under another name and leaves a
// new, usable database in the folder.
TEST(DatabaseFiles, RepairOfAnUnreadableFileStartsAfreshAndKeepsIt)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/vdr_data.db");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two pages' worth of the same letter: no signature, no page structure and so nothing to
        // salvage.
        f.write(QByteArray(8192, 'z'));
    }
    EXPECT_EQ(Database::RepairFolder(dir.path(), {MsgDef(), PeopleDef()}), -1);
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/vdr_data.DBK")).size(), 8192);
    // A second repair keeps the first copy too.
    EXPECT_EQ(Database::RepairFolder(dir.path(), {MsgDef(), PeopleDef()}), 0);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/vdr_data1.DBK")));
    Database db;
    db.Open(dir.path());
    db.CreateOrRestructure(QVector<TableDef>{MsgDef(), PeopleDef()});
    Table people(&db, QStringLiteral("People"));
    people.Open();
    // In the new People table the first key is 10001, not 1.
    EXPECT_EQ(AddMsgKey(people), 10001);
}

// An opener that merely shares the database is enough to refuse the repair, and the refusal comes
// before any file is renamed or copied.
TEST_F(DatabaseTest, RepairIsRefusedWhileAnotherProgramHasTheDatabase)
{
    Database other;
    other.Open(folder);
    EXPECT_EQ(DbErrorCodeOf([&] { db.Repair(); }), DbErrorLocked);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("vdr_data.db")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("vdr_data.DBK")));
}

// ---- optimise ----

TEST_F(DatabaseTest, OptimizeReportsProgressAndCanBeCancelled)
{
    Table t(&db, QStringLiteral("Msg"));
    t.Open();
    db.StartTransaction();
    for (int i = 0; i < 200; ++i)
        AddMsg(t, QStringLiteral("row %1").arg(i));
    db.Commit();
    // The table is closed before the database is optimised.
    t.Close();

    QStringList steps;
    db.Optimize([&](const QString &step, int pct) {
        // The callback may be called several times for one step with rising percentages, so names
        // are gathered once.
        if (!steps.contains(step))
            steps << step;
        EXPECT_GE(pct, 0);
        EXPECT_LE(pct, 100);
        return true;
    });
    EXPECT_TRUE(steps.contains(QStringLiteral("Msg")));
    EXPECT_TRUE(db.CheckIntegrity().isEmpty());

    // Returning false at the first call cancels the work; the lines after it check that the rows
    // and the file came through the cancelled run whole.
    EXPECT_EQ(DbErrorCodeOf([&] { db.Optimize([](const QString &, int) { return false; }); }), DbErrorAborted);
    EXPECT_EQ(db.SelectValue(QStringLiteral("SELECT count(*) FROM \"Msg\"")).toInt(), 200);
    EXPECT_TRUE(db.CheckIntegrity().isEmpty());
}

} // namespace
