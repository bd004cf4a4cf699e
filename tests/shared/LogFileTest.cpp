/*
 * Checks the log writer by writing through it and reading the file back with a separate handle, so
 * text still in the buffer and text on disk can be told apart. A line opens the file on demand,
 * waits in the buffer and reaches the disk at a forced flush or on closing; the forced flush is
 * also where an oversized file is renamed. Each test gets a fresh temporary folder from the
 * fixture, and tests that depend on dates or elapsed seconds put in a fixed clock or a settable
 * tick.
 */
#include "shared/LogFile.h"

#include "platform/DateTime.h"
#include "platform/Errors.h"

#include "FixedClock.h"
#include "TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A log whose millisecond tick the test sets.
class TickedLog : public LogFile {
public:
    // Milliseconds; the line prefix shows whole seconds, cut off and not rounded, so 12999 prints
    // as 12.
    quint32 ticks = 0;

protected:
    quint32 ElapsedTicks() const override { return ticks; }
};

class LogFileTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the folder starts empty. Logs declared in
    // a test body are destroyed, and so closed, before this member removes the folder.
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("log.txt")) const { return dir.filePath(name); }

    // What another reader sees on disk right now.
    static QByteArray onDisk(const QString &file)
    {
        // A file that can't be opened also reads as empty, so tests that must tell a missing file
        // from an empty one use QFileInfo::exists as well.
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(LogFileTest, DefaultsMatchTheStoredFormData)
{
    LogFile log;
    EXPECT_EQ(log.Filename(), QString());
    EXPECT_FALSE(log.Active());
    EXPECT_TRUE(log.Enabled());
    EXPECT_FALSE(log.AppendDate());
    EXPECT_FALSE(log.AppendSeconds());
    EXPECT_FALSE(log.ExceptionOnError());
    EXPECT_EQ(log.FlushFrequency(), 30);
    EXPECT_EQ(log.MaxLogSize(), 0);
    // The properties are reachable by name, as form data sets them.
    EXPECT_TRUE(log.setProperty("FlushFrequency", 20));
    EXPECT_EQ(log.FlushFrequency(), 20);
}

TEST_F(LogFileTest, DisabledOrNamelessLogWritesNothing)
{
    LogFile log;
    log.SetEnabled(false);
    log.SetFilename(path());
    log.Add(QStringLiteral("x"));
    log.AddHeading(QStringLiteral("h"));
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_FALSE(log.Active());

    LogFile nameless;
    nameless.Add(QStringLiteral("x")); // no file name: quietly nothing
    EXPECT_FALSE(nameless.Active());
}

TEST_F(LogFileTest, FirstLineOpensOnDemandAndAppends)
{
    WriteTestFile(path(), "old\r\n");
    {
        // The inner scope matters: two lines stay below the default flush frequency of 30, and the
        // destructor is what writes them out before the check.
        LogFile log;
        log.SetFilename(path());
        EXPECT_FALSE(log.Active());
        log.Add(QStringLiteral("new"));
        EXPECT_TRUE(log.Active());
        log.AddTagged(QStringLiteral("Routine"), QStringLiteral("text"));
    }
    EXPECT_EQ(onDisk(path()), QByteArray("old\r\nnew\r\n[Routine] text\r\n"));
}

TEST_F(LogFileTest, PrefixesDateFirstThenSeconds)
{
    FixedClock clock(2024, 3, 5, 14, 7, 9);
    {
        TickedLog log;
        log.SetFilename(path());
        log.SetAppendDate(true);
        log.SetAppendSeconds(true);
        log.ticks = 12999;
        log.Add(QStringLiteral("text"));
        clock.set(EncodeDate(2024, 3, 6)); // midnight: the time is left out
        log.ticks = 13000;
        log.AddHeading(QStringLiteral("Head"));
    }
    // A heading is written as a row of 87 stars, the text and the same row again, each line with
    // its own prefix.
    const QByteArray stars(87, '*');
    EXPECT_EQ(onDisk(path()), QByteArray("3/5/2024 2:07:09 PM: 12: text\r\n") + "3/6/2024: 13: " + stars + "\r\n" +
                                  "3/6/2024: 13: Head\r\n" + "3/6/2024: 13: " + stars + "\r\n");
}

TEST_F(LogFileTest, DebugLogLinesCarrySecondsAndRoutine)
{
    // The main window's debug log: seconds since start, then "[routine] text".
    TickedLog log;
    log.SetFlushFrequency(20);
    log.SetMaxLogSize(2048);
    log.SetAppendSeconds(true);
    log.SetFilename(path(QStringLiteral("VandorRelayDebugLog.txt")));
    log.ticks = 61500;
    for (int i = 1; i <= 21; ++i)
        log.AddTagged(QStringLiteral("LoadEntries"), QStringLiteral("Line %1").arg(i));
    // The 21st line forced a flush, so a reader sees every line already.
    const QList<QByteArray> lines = onDisk(log.Filename()).split('\n');
    // Splitting 21 lines that each end in CR LF gives 22 parts, the last one empty; the CR stays
    // at the end of the others.
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines.at(0), QByteArray("61: [LoadEntries] Line 1\r"));
    EXPECT_EQ(lines.at(20), QByteArray("61: [LoadEntries] Line 21\r"));
}

TEST_F(LogFileTest, ForcedFlushComesAfterFlushFrequencyLines)
{
    const struct {
        int frequency;
        int linesBeforeFlush; // lines written without reaching the disk
    } cases[] = {{0, 0}, {1, 1}, {30, 30}};
    for (const auto &c : cases) {
        const QString file = path(QStringLiteral("f%1.txt").arg(c.frequency));
        LogFile log;
        log.SetFlushFrequency(c.frequency);
        log.SetFilename(file);
        for (int i = 0; i < c.linesBeforeFlush; ++i)
            log.Add(QStringLiteral("line"));
        EXPECT_EQ(onDisk(file), QByteArray()) << c.frequency;
        EXPECT_EQ(log.LineCount(), c.linesBeforeFlush);
        log.Add(QStringLiteral("last"));
        // Both words take 6 bytes with their CR LF, so frequency 30 gives 6 * 30 + 6 = 186 bytes.
        EXPECT_EQ(onDisk(file).size(), 6 * c.linesBeforeFlush + 6) << c.frequency;
        EXPECT_EQ(log.LineCount(), 0);
    }
}

TEST_F(LogFileTest, OversizedLogRollsOverAtTheForcedFlush)
{
    FixedClock clock(2024, 3, 5, 10, 0, 0);
    // With its CR LF the file has 1102 bytes, already above the limit of 1 KB, yet neither opening
    // it nor the first line rolls it over. The second line forces the flush at 1102 + 5 + 5 = 1112
    // bytes, and the size counts then.
    WriteTestFile(path(), QByteArray(1100, 'x') + "\r\n");
    WriteTestFile(path(QStringLiteral("log-2024-03-05.txt")), "an older archive");

    LogFile log;
    log.SetFlushFrequency(1);
    log.SetMaxLogSize(1);
    log.SetFilename(path());
    log.Add(QStringLiteral("one"));
    EXPECT_TRUE(QFileInfo::exists(path()));
    log.Add(QStringLiteral("two")); // second line: forced flush, file above 1024 bytes
    EXPECT_FALSE(log.Active());
    EXPECT_FALSE(QFileInfo::exists(path()));
    // The archive name is built from the log's name and the date; as log-2024-03-05.txt is taken,
    // _2 is added and the older archive keeps its content.
    EXPECT_EQ(onDisk(path(QStringLiteral("log-2024-03-05_2.txt"))),
              QByteArray(1100, 'x') + "\r\none\r\ntwo\r\n");
    EXPECT_EQ(onDisk(path(QStringLiteral("log-2024-03-05.txt"))), QByteArray("an older archive"));

    log.Add(QStringLiteral("three")); // starts a new, empty file under the configured name
    log.Close();
    EXPECT_EQ(onDisk(path()), QByteArray("three\r\n"));
}

TEST_F(LogFileTest, SmallLogIsNotRolledOver)
{
    LogFile log;
    log.SetFlushFrequency(0);
    log.SetMaxLogSize(1);
    log.SetFilename(path());
    // Frequency 0 forces a flush, and with it the size check, on this very line; 7 bytes are below
    // 1024, so the log stays open under its own name.
    log.Add(QStringLiteral("short"));
    EXPECT_TRUE(log.Active());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("log.txt")});
}

TEST_F(LogFileTest, OpenFileOverwritesWhileActiveAppends)
{
    WriteTestFile(path(), "old\r\n");
    LogFile log;
    log.SetFilename(path());
    log.SetActive(true);
    log.Add(QStringLiteral("appended"));
    log.SetActive(false);
    EXPECT_EQ(onDisk(path()), QByteArray("old\r\nappended\r\n"));

    // The second argument asks for overwriting. SetActive(true) above kept the old text, so the
    // two ways of opening aren't interchangeable.
    log.OpenFile(path(), true);
    EXPECT_TRUE(log.Active());
    log.Add(QStringLiteral("fresh"));
    log.Close();
    EXPECT_EQ(onDisk(path()), QByteArray("fresh\r\n"));
}

TEST_F(LogFileTest, FilenameChangeClosesOnlyWhenTheTextDiffers)
{
    LogFile log;
    log.SetFilename(path());
    log.Add(QStringLiteral("a"));
    log.SetFilename(path());
    EXPECT_TRUE(log.Active());
    // The comparison is case-sensitive: LOG.txt counts as another name even where the file system
    // would find the same file, so the log closes.
    log.SetFilename(path(QStringLiteral("LOG.txt")));
    EXPECT_FALSE(log.Active());
    EXPECT_EQ(onDisk(path()), QByteArray("a\r\n")); // closing wrote the buffer out
    log.SetFilename(path(QStringLiteral("other.txt")));
    log.Add(QStringLiteral("b"));
    log.SetEnabled(false);
    EXPECT_FALSE(log.Active());
    EXPECT_EQ(onDisk(path(QStringLiteral("other.txt"))), QByteArray("b\r\n"));
}

TEST_F(LogFileTest, OpeningErrorsRaiseOnlyWhenAsked)
{
    // The parent folders don't exist and the log doesn't create them, so opening has to fail.
    const QString unreachable = dir.filePath(QStringLiteral("missing/folder/log.txt"));
    const struct {
        QString filename;
        const char *message;
    } cases[] = {{QString(), "Log filename is not specified"}, {unreachable, "Error creating log file"}};
    for (const auto &c : cases) {
        LogFile raising;
        raising.SetExceptionOnError(true);
        raising.SetFilename(c.filename);
        try {
            raising.SetActive(true);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EError &e) {
            EXPECT_EQ(e.message(), QLatin1String(c.message));
        }
        EXPECT_FALSE(raising.Active());
        EXPECT_THROW(raising.OpenFile(c.filename, true), EError);

        LogFile quiet;
        quiet.SetFilename(c.filename);
        EXPECT_NO_THROW(quiet.SetActive(true));
        EXPECT_FALSE(quiet.Active());
        // Writing lines never raises, even with ExceptionOnError.
        EXPECT_NO_THROW(raising.Add(QStringLiteral("lost")));
        EXPECT_NO_THROW(raising.AddHeading(QStringLiteral("lost")));
    }
    EXPECT_FALSE(QFileInfo::exists(unreachable));
}

TEST_F(LogFileTest, ExportWriterUsage)
{
    // The data module's text writer: raises on error, overwrite, lines, close.
    WriteTestFile(path(QStringLiteral("export.csv")), "stale content\r\n");
    LogFile writer;
    writer.SetExceptionOnError(true);
    writer.SetFlushFrequency(50);
    writer.OpenFile(path(QStringLiteral("export.csv")), true);
    writer.Add(QStringLiteral("\"Name\",\"Email\""));
    writer.Add(QStringLiteral("\"Zoë\",\"z@x.org\""));
    writer.Close();
    EXPECT_EQ(onDisk(path(QStringLiteral("export.csv"))),
              QString::fromUtf8("\"Name\",\"Email\"\r\n\"Zoë\",\"z@x.org\"\r\n").toUtf8());
}

} // namespace
