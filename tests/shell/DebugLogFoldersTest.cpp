/*
 * Drives the main window's host through its debug log and its choice of data folder, checking
 * results on disk and in the recorded prompts. Logging is switched through the settings object,
 * while entries arrive through the host or the shared services, and both routes end in one text
 * file in the user folder. The folder tests change process-wide state, the DatabasePath global and
 * an environment variable, so the order of setting, cache clearing and lookup matters.
 */
#include "ShellFixture.h"
#include <QDir>
#include <QFileInfo>
#include "platform/ProgramServices.h"

TEST_F(ShellTest, DebugLogLinesCarryTheSecondsAndTheRoutine)
{
    MainWindow &main = Window();
    const QString file = UserFolder() + QStringLiteral("VandorRelayDebugLog.txt");
    EXPECT_EQ(main.Host().DebugLog().Filename(), file);

    // Switching on writes a three-line banner: stars, the title, stars. With the two entries below
    // that makes the five lines expected later, so switching off must add none.
    main.Host().Settings().SetDebugLogging(true, QStringLiteral("Vandor Relay 1.0"));
    main.Host().AddToDebugLog(QStringLiteral("LoadIniSettings"), QStringLiteral("FormShow"));
    Services().appServices->AddToDebugLog(QStringLiteral("RetrievalMethod: 2"), QStringLiteral("CheckForNewEntries"));
    main.Host().Settings().SetDebugLogging(false, QString());

    const QByteArray bytes = FileBytes(file);
    // Checked on the raw bytes because the split below skips empty parts and would hide a missing
    // final line end.
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    const QStringList lines = QString::fromUtf8(bytes).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    const QString stars(87, QLatin1Char('*'));
    EXPECT_EQ(lines.at(0), QStringLiteral("0: ") + stars);
    EXPECT_EQ(lines.at(1), QStringLiteral("0: Vandor Relay 1.0"));
    EXPECT_EQ(lines.at(2), QStringLiteral("0: ") + stars);
    // The text is passed first and the routine second, but the written line puts the routine
    // first, in brackets.
    EXPECT_EQ(lines.at(3), QStringLiteral("0: [FormShow] LoadIniSettings"));
    EXPECT_EQ(lines.at(4), QStringLiteral("0: [CheckForNewEntries] RetrievalMethod: 2"));
}

TEST_F(ShellTest, DisabledDebugLogWritesNothing)
{
    Start();
    // Must stop the test here on failure, since the next line dereferences the main window.
    ASSERT_TRUE(objects.ok);
    objects.theMainWindow->Host().AddToDebugLog(QStringLiteral("Start"), QStringLiteral("FormClose"));
    EXPECT_FALSE(objects.theMainWindow->Host().DebugLog().Enabled());
    EXPECT_FALSE(QFile::exists(UserFolder() + QStringLiteral("VandorRelayDebugLog.txt")));
}

TEST_F(ShellTest, UnwritableDebugLogIsReportedOnceAndSwitchedOff)
{
    // A folder where the log file should be: the file cannot be opened.
    const QString file = UserFolder() + QStringLiteral("VandorRelayDebugLog.txt");
    ASSERT_TRUE(QDir().mkpath(file));
    MainWindow &main = Window();

    main.Host().Settings().SetDebugLogging(true, QStringLiteral("Vandor Relay 1.0"));
    EXPECT_EQ(prompter.messages(),
              QStringList{QStringLiteral("The debug log file, ") + file +
                          QStringLiteral(", cannot be written.  Check that its folder exists and that you may "
                                         "write to it.  Debug logging has been switched off.")});
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Warning);
    EXPECT_FALSE(main.Host().DebugLog().Enabled());

    main.Host().AddToDebugLog(QStringLiteral("still running"), QStringLiteral("Test"));
    // A second attempt meets the same obstacle, yet the message count must stay at 1.
    main.Host().Settings().SetDebugLogging(true, QStringLiteral("Vandor Relay 1.0"));
    EXPECT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(QFileInfo(file).isDir());
}

TEST_F(ShellTest, SettingsFolderIsTheDatabaseFolder)
{
    MainWindow &main = Window();
    const QString custom = TempPath(QStringLiteral("shared db"));
    // Below a plain file: the folder can never be made.
    ASSERT_TRUE(WriteTextFile(TempPath(QStringLiteral("plain")), QStringLiteral("x")));
    const QString impossible = TempPath(QStringLiteral("plain/db"));

    struct Case {
        QString databasePath;
        QString folder;
    };
    const Case cases[] = {
        {QString(), UserFolder()},
        {QStringLiteral("%DB%"), UserFolder()},
        {QStringLiteral("%DB%\\"), UserFolder()},
        {custom, custom + QLatin1Char('/')},
        // Not the read-only program folder: the per-user data folder.
        {impossible, UserFolder()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.databasePath.toStdString());
        DatabasePath = c.databasePath;
        // Without this, each later case would get the folder cached by an earlier one.
        main.Host().ClearSettingsFolderCache();
        EXPECT_EQ(main.Host().SettingsFolder(QStringLiteral("Settings.ini")), c.folder + QStringLiteral("Settings.ini"));
        EXPECT_TRUE(QFileInfo(c.folder).isDir());
    }
    // The folder is kept for the run until the cache is cleared.
    DatabasePath = custom;
    // The last loop case fell back to the user folder and cached it, so the new path has no effect
    // yet.
    EXPECT_EQ(main.Host().SettingsFolder(), UserFolder());
    // The global outlives this test, so it is emptied again.
    DatabasePath.clear();
}

TEST_F(ShellTest, DefaultDatabaseStaysInTheUserFolderEvenWithAnApostropheInItsPath)
{
    const QString home = TempPath(QStringLiteral("o'brien/data"));
    // Set before the window is created, so that start-up already sees this data folder.
    qputenv("XDG_DATA_HOME", home.toUtf8());
    MainWindow &main = Window();
    EXPECT_EQ(main.Host().DefaultDatabasePath(), home + QStringLiteral("/Orvelt/Vandor Relay/"));
    EXPECT_EQ(GetDebugLogFolder(), home + QStringLiteral("/Orvelt/Vandor Relay/"));
}
