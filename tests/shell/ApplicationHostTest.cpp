// The application host without a main window, and with a recording one.
#include "DataModuleFixture.h"
#include "FixedClock.h"
#include "RecordingMainWindowView.h"
#include "ScriptedPrompter.h"
#include "TestUtil.h"
#include "data/DataModule.h"
#include "platform/Folders.h"
#include "platform/ProgramServices.h"
#include "platform/IniFile.h"
#include "platform/RegistryStore.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/LogFile.h"
#include "shell/ApplicationHost.h"
#include "mail/MailAccountChange.h"
#include "shell/ProgramSettings.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray FileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class ApplicationHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        m_oldPath = DatabasePath;
    }
    void TearDown() override { DatabasePath = m_oldPath; }

    QTemporaryDir dir;
    ApplicationHost host;
    ScriptedPrompter prompter;

private:
    QString m_oldPath;
};

TEST_F(ApplicationHostTest, TheProgramsServicesAreOneHost)
{
    EXPECT_NE(Services().applicationHost, nullptr);
    EXPECT_EQ(Services().appServices, static_cast<AppServices *>(Services().applicationHost));
    EXPECT_EQ(Services().dataModuleHost, static_cast<DataModuleHost *>(Services().applicationHost));
}

TEST_F(ApplicationHostTest, DebugLogWritesTaggedLinesOnlyWhileEnabled)
{
    const QString file = dir.path() + QStringLiteral("/debug.txt");
    LogFile &log = host.DebugLog();
    EXPECT_FALSE(log.Enabled());
    log.SetFilename(file);
    host.AddToDebugLog(QStringLiteral("not written"), QStringLiteral("Before"));
    log.SetEnabled(true);
    host.AddToDebugLog(QStringLiteral("Version: 1"), QStringLiteral("FormCreate"));
    static_cast<AppServices &>(host).AddToDebugLog(QStringLiteral("2 messages"), QStringLiteral("Retrieve"));
    log.SetEnabled(false);
    host.AddToDebugLog(QStringLiteral("not written either"), QStringLiteral("After"));

    const QStringList lines = QString::fromUtf8(FileBytes(file)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines.at(0).endsWith(QStringLiteral("[FormCreate] Version: 1")));
    EXPECT_TRUE(lines.at(1).endsWith(QStringLiteral("[Retrieve] 2 messages")));
}

TEST_F(ApplicationHostTest, SettingsFolderIsTheDatabaseFolderLookedUpAfreshWithoutAWindow)
{
    const QString first = dir.path() + QStringLiteral("/first/");
    const QString second = dir.path() + QStringLiteral("/second");
    DatabasePath = first;
    EXPECT_EQ(host.SettingsFolder(QStringLiteral("Settings.ini")), first + QStringLiteral("Settings.ini"));
    EXPECT_TRUE(QDir(first).exists());
    // No window keeps the folder: a changed database folder is seen at once.
    DatabasePath = second;
    EXPECT_EQ(host.SettingsFolder(), second + QLatin1Char('/'));
    // The default database folder is the per-user data folder.
    DatabasePath = QStringLiteral("%DB%");
    EXPECT_EQ(host.SettingsFolder(), Folders::WithTrailingSlash(Folders::GetUserAppDataFolder(true)));
    EXPECT_EQ(host.DefaultDatabasePath(), Folders::WithTrailingSlash(Folders::GetUserAppDataFolder(true)));
}

TEST_F(ApplicationHostTest, WithAWindowTheSettingsFolderIsKeptUntilTheCacheIsCleared)
{
    RecordingMainWindowView view;
    host.AttachView(&view);
    const QString first = dir.path() + QStringLiteral("/first/");
    DatabasePath = first;
    EXPECT_EQ(host.SettingsFolder(), first);
    DatabasePath = dir.path() + QStringLiteral("/second/");
    EXPECT_EQ(host.SettingsFolder(), first);
    host.ClearSettingsFolderCache();
    EXPECT_EQ(host.SettingsFolder(), DatabasePath);
    host.DetachView(&view);
}

TEST_F(ApplicationHostTest, TheCancelledFlagAndProgressWorkWithoutAWindow)
{
    EXPECT_EQ(host.ProcessingCancelled(), int(AppServices::Running));
    host.SetProcessingCancelled(AppServices::Cancelled);
    EXPECT_EQ(host.ProcessingCancelled(), int(AppServices::Cancelled));
    // Progress without a window shows nothing and keeps the flag; the title
    // text still follows.
    host.ShowProgress(QStringLiteral("Importing"), 10);
    host.UpdateProgress(5, QStringLiteral("half"));
    EXPECT_FALSE(host.ProgressOpen());
    EXPECT_EQ(host.ProcessingCancelled(), int(AppServices::Cancelled));
    EXPECT_EQ(host.ApplicationTitle(), QStringLiteral("Vandor Relay (Importing - 50%)"));
    host.HideProgress();
    EXPECT_EQ(host.ApplicationTitle(), QStringLiteral("Vandor Relay, ") + ProductDescription);
    // The data module's grid questions: no grid shows anything.
    int table = 0;
    EXPECT_FALSE(host.GridShowsTable(DataModuleHost::Grid::Messages, reinterpret_cast<const Table *>(&table)));
    EXPECT_EQ(host.GridRememberPlace(DataModuleHost::Grid::Contacts).row, -1);
    EXPECT_FALSE(host.RespondWindowBusy());
}

TEST_F(ApplicationHostTest, AnAttachedWindowGetsTheProgressTitlesAndGridCalls)
{
    RecordingMainWindowView view;
    host.SetProcessingCancelled(AppServices::Cancelled);
    host.AttachView(&view);
    EXPECT_EQ(host.View(), &view);
    EXPECT_EQ(host.ProcessingCancelled(), int(AppServices::Running));   // a new window starts afresh
    EXPECT_EQ(view.titles, QStringList{QStringLiteral("Vandor Relay")});

    // Progress: the display opens (resetting the cancelled flag) and shows
    // the percentage; the title carries it.
    host.SetProcessingCancelled(AppServices::Cancelled);
    host.ShowProgress(QStringLiteral("Importing"), 8, false);
    EXPECT_TRUE(view.progressOpen);
    EXPECT_FALSE(view.lastCancellable);
    EXPECT_EQ(host.ProcessingCancelled(), int(AppServices::Running));
    host.SetProcessingCancelled(AppServices::Cancelled);
    host.UpdateProgress(2, QStringLiteral("Record 2"));
    EXPECT_EQ(host.ProcessingCancelled(), int(AppServices::Cancelled));   // already open: kept
    EXPECT_EQ(view.lastMessage, QStringLiteral("Record 2"));
    EXPECT_EQ(view.lastPercent, 25);
    EXPECT_EQ(view.titles.last(), QStringLiteral("Vandor Relay (Importing - 25%)"));
    // A total of 1 shows nothing; a total of 0 shows no percentage.
    const int before = view.calls.size();
    host.UpdateProgress(true, QStringLiteral("One"), QString(), 0, 1, true, 0, false);
    EXPECT_EQ(view.calls.size(), before);
    host.UpdateProgress(true, QStringLiteral("Open"), QStringLiteral("wait"), 0, 0, true, 0, false);
    EXPECT_EQ(view.lastPercent, -1);
    host.HideProgress();
    EXPECT_FALSE(view.progressOpen);
    EXPECT_FALSE(host.ProgressOpen());
    EXPECT_EQ(view.titles.last(), QStringLiteral("Vandor Relay"));   // the window's caption again

    // Captions and titles.
    host.SetMainWindowCaption(QStringLiteral("Vandor Relay - Inbox"));
    EXPECT_EQ(view.titles.last(), QStringLiteral("Vandor Relay - Inbox"));
    host.SetApplicationTitle(QStringLiteral("Vandor Relay (Retrieving)"));
    EXPECT_EQ(view.titles.last(), QStringLiteral("Vandor Relay (Retrieving)"));
    host.ResetApplicationTitle();
    EXPECT_EQ(view.titles.last(), QStringLiteral("Vandor Relay - Inbox"));

    // What the data module asks.
    host.EnableDatabaseCommands(true);
    host.HideSplash();
    host.SetCustomFieldColumns({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    host.UpdateCustomFieldColumns();
    EXPECT_EQ(host.CustomFieldColumns(), (QStringList{QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
    int table = 0;
    view.gridTable = reinterpret_cast<const Table *>(&table);
    view.place = DataModuleHost::GridPlace{4, 77};
    view.respondBusy = true;
    EXPECT_TRUE(host.GridShowsTable(DataModuleHost::Grid::Messages, view.gridTable));
    EXPECT_EQ(host.GridRememberPlace(DataModuleHost::Grid::Messages).key, 77);
    host.GridRestorePlace(DataModuleHost::Grid::Contacts, view.place);
    ASSERT_EQ(view.restored.size(), 1);
    EXPECT_EQ(view.restored.at(0).row, 4);
    EXPECT_TRUE(host.RespondWindowBusy());
    EXPECT_TRUE(view.calls.contains(QStringLiteral("commands on")));
    EXPECT_TRUE(view.calls.contains(QStringLiteral("close splash")));
    EXPECT_TRUE(view.calls.contains(QStringLiteral("columns")));

    // Another view's leaving changes nothing; the window's own does.
    RecordingMainWindowView other;
    host.DetachView(&other);
    EXPECT_EQ(host.View(), &view);
    host.DetachView(&view);
    EXPECT_EQ(host.View(), nullptr);
    const int calls = view.calls.size();
    host.EnableDatabaseCommands(false);
    host.ShowProgress(QStringLiteral("Later"), 4);
    EXPECT_EQ(view.calls.size(), calls);
    EXPECT_FALSE(host.GridShowsTable(DataModuleHost::Grid::Messages, view.gridTable));
}

TEST_F(ApplicationHostTest, XMailerTextFollowsTheSetting)
{
    const LiveSettings saved = Options();
    Options().SMTPXMailerApp = QStringLiteral("-");
    EXPECT_TRUE(host.XMailerText().isEmpty());
    Options().SMTPXMailerApp = QStringLiteral("Desk %VERSION%");
    EXPECT_TRUE(host.XMailerText().startsWith(QStringLiteral("Desk ")));
    EXPECT_FALSE(host.XMailerText().contains(QStringLiteral("%VERSION%")));
    Options() = saved;
}

TEST_F(ApplicationHostTest, OverwritingAFileIsAskedOnlyWhenItExists)
{
    const QString file = dir.path() + QStringLiteral("/out.txt");
    EXPECT_TRUE(CheckOverwriteFile(file));
    EXPECT_TRUE(prompter.calls().isEmpty());
    WriteFile(file, "x");
    prompter.answer(mrNo);
    EXPECT_FALSE(CheckOverwriteFile(file));
    prompter.answer(mrYes);
    EXPECT_TRUE(CheckOverwriteFile(file));
    ASSERT_EQ(prompter.messages().size(), 2);
    EXPECT_EQ(prompter.messages().at(0), QStringLiteral("Are you sure you want to overwrite the file, ") + file +
                                             QLatin1Char('?'));
}

// The settings of the main window's run: the host loads and saves them
// without a window, and a new window starts with settings that are not
// loaded yet (a save then writes nothing over the user's files).
class ApplicationHostSettingsTest : public ApplicationHostTest {
protected:
    void SetUp() override
    {
        ApplicationHostTest::SetUp();
        m_savedOptions = Options();
        Options() = LiveSettings();
        RegistryStore::SetFolder(dir.path() + QStringLiteral("/registry"));
        DatabasePath = dir.path() + QStringLiteral("/db/");
    }
    void TearDown() override
    {
        RegistryStore::SetFolder(QString());
        Options() = m_savedOptions;
        ApplicationHostTest::TearDown();
    }
    QString Ini() const { return dir.path() + QStringLiteral("/db/Settings.ini"); }

private:
    LiveSettings m_savedOptions;
};

TEST_F(ApplicationHostSettingsTest, SettingsAreSavedAndLoadedBackThroughTheHost)
{
    ProgramSettings &settings = host.Settings();
    // Nothing is written before the settings were loaded.
    settings.SaveEntries();
    EXPECT_FALSE(QFile::exists(Ini()));

    settings.LoadEntries(false);
    EXPECT_TRUE(settings.State().SettingsSaveable);
    EXPECT_FALSE(Options().chkAutoRetrieve);
    Options().chkAutoRetrieve = true;
    Options().UISkin = 0;
    settings.SaveEntries();
    IniFile written(Ini());
    EXPECT_EQ(written.ReadString(QStringLiteral("View"), QStringLiteral("UISkin"), QString()), QStringLiteral("0"));

    Options() = LiveSettings();
    ApplicationHost other;
    other.Settings().LoadEntries(false);
    EXPECT_TRUE(Options().chkAutoRetrieve);
    EXPECT_EQ(Options().UISkin, 0);

    // A new window starts afresh: until it loads, its save leaves the file
    // alone even though the Options now hold other values.
    RecordingMainWindowView view;
    other.AttachView(&view);
    EXPECT_FALSE(other.Settings().State().SettingsSaveable);
    Options() = LiveSettings();
    other.Settings().SaveEntries();
    IniFile kept(Ini());
    EXPECT_EQ(kept.ReadString(QStringLiteral("View"), QStringLiteral("UISkin"), QString()), QStringLiteral("0"));
    other.DetachView(&view);
}

// Settings written before they kept the account of the Inbox's records
// name that account when they are loaded; a key they keep stays as it is.
TEST_F(ApplicationHostSettingsTest, SettingsWithoutTheInboxsAccountNameTheirOwn)
{
    QDir().mkpath(dir.path() + QStringLiteral("/db"));
    {
        IniFile ini(Ini());
        ini.WriteString(QStringLiteral("MessageChecking"), QStringLiteral("RetrieveMethod"), QStringLiteral("1"));
        ini.WriteString(QStringLiteral("Servers"), QStringLiteral("MaildirPath"), QStringLiteral("/srv/mail/ann"));
        ini.UpdateFile();
    }
    host.Settings().LoadEntries(false);
    EXPECT_EQ(Options().RetrieveMethod, RetrievalMethod::LocalMaildir);
    EXPECT_EQ(Options().InboxAccount, QStringLiteral("maildir:/srv/mail/ann"));

    IniFile kept(Ini());
    kept.WriteString(QStringLiteral("Servers"), QStringLiteral("InboxAccount"), QStringLiteral("imap:alice@mail.example.com"));
    kept.UpdateFile();
    host.Settings().LoadEntries(false);
    EXPECT_EQ(Options().InboxAccount, QStringLiteral("imap:alice@mail.example.com"));
}

TEST_F(ApplicationHostSettingsTest, LoadingReachesTheWindowOnlyForItsOwnWork)
{
    RecordingMainWindowView view;
    view.firstParameter = QStringLiteral("/SAFEMODE");
    host.AttachView(&view);
    host.Settings().LoadEntries(false);
    // The window's switch and toolbar layout; the rest is the host's.
    EXPECT_TRUE(Options().ConfirmAllAutomatedActions);
    EXPECT_TRUE(view.calls.contains(QStringLiteral("toolbars")));
    EXPECT_TRUE(host.Settings().State().StartUpComplete);
    host.Settings().RunSetUpWizard(true);
    EXPECT_TRUE(view.calls.contains(QStringLiteral("wizard first run")));
    host.DetachView(&view);
}

TEST_F(ApplicationHostSettingsTest, ADebugLogThatCannotBeWrittenIsSwitchedOffAndReportedOnce)
{
    RecordingMainWindowView view;
    host.AttachView(&view);
    // A file where the log's folder should be: no one can create the log.
    WriteFile(dir.path() + QStringLiteral("/blocker"), "x");
    host.DebugLog().SetFilename(dir.path() + QStringLiteral("/blocker/debug.txt"));
    for (int i = 0; i < 2; ++i) {
        host.Settings().SetDebugLogging(true, QStringLiteral("Vandor Relay test"));
        EXPECT_FALSE(host.DebugLog().Enabled());
    }
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_TRUE(prompter.messages().at(0).startsWith(QStringLiteral("The debug log file, ") + dir.path() +
                                                     QStringLiteral("/blocker/debug.txt, cannot be written.")));
    EXPECT_TRUE(view.calls.contains(QStringLiteral("close splash")));

    // A log that can be written stays on.
    host.DebugLog().SetFilename(dir.path() + QStringLiteral("/debug.txt"));
    host.Settings().SetDebugLogging(true, QStringLiteral("Vandor Relay test"));
    EXPECT_TRUE(host.DebugLog().Enabled());
    host.Settings().SetDebugLogging(false, QString());
    EXPECT_FALSE(host.DebugLog().Enabled());
    host.DetachView(&view);
}

TEST_F(ApplicationHostTest, AnAddressATypistGaveIsCheckedWithoutAWindow)
{
    EXPECT_EQ(host.GetEmailErrorCode(107), QStringLiteral("A valid e-mail address was not specified"));
    EXPECT_EQ(host.GetEmailErrorCode(101),
              QStringLiteral("E-mail address contains Exception text as specified in Options"));

    EXPECT_FALSE(host.ControlHasValidEmailAddress(QString(), false, true, false));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("You have not specified an e-mail address.")});
    EXPECT_EQ(prompter.calls().last().kind, MsgKind::Information);

    const QString question =
        QStringLiteral("The specified e-mail address, ann.example.com, does not appear to be valid:\r\n\r\n"
                       "A valid e-mail address was not specified\r\n\r\nAre you sure you want to use it?");
    struct Case {
        ModalResult answer;
        bool accepted;
    };
    for (const Case &c : {Case{mrNo, false}, Case{mrYes, true}}) {
        prompter.clear();
        prompter.answer(c.answer);
        EXPECT_EQ(host.ControlHasValidEmailAddress(QStringLiteral("ann.example.com"), false, true, false), c.accepted);
        EXPECT_EQ(prompter.messages(), QStringList{question});
        EXPECT_EQ(prompter.calls().last().buttons, mbYesNo);
    }

    // Without messages a doubtful address is refused; a good one passes quietly.
    prompter.clear();
    EXPECT_FALSE(host.ControlHasValidEmailAddress(QStringLiteral("ann.example.com"), false, false, false));
    EXPECT_TRUE(host.ControlHasValidEmailAddress(QStringLiteral("ann@example.com"), false, true, false));
    EXPECT_TRUE(prompter.messages().isEmpty());
}

TEST_F(ApplicationHostTest, TheFirstRetrievalWaitsAsTheSwitchAndTheOptionsSay)
{
    const LiveSettings saved = Options();
    struct Case {
        const char *parameter;
        bool autoRetrieve;
        bool retrieveAtStart;
        int interval;   // 0: the timers are armed from the Options
    };
    const Case cases[] = {
        {"", false, false, 0},
        {"", true, false, 30000},
        {"/c", false, true, 333},
        {"/C", true, true, 333},
        {"/DEBUG", true, false, 30000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + (c.autoRetrieve ? " auto" : ""));
        RecordingMainWindowView view;
        view.firstParameter = QString::fromLatin1(c.parameter);
        host.AttachView(&view);
        Options().chkAutoRetrieve = c.autoRetrieve;
        EXPECT_EQ(host.RetrieveAtStart(), c.retrieveAtStart);
        EXPECT_EQ(host.StartUpRetrievalInterval(), c.interval);
        host.DetachView(&view);
    }
    // Without a window there is no switch.
    Options().chkAutoRetrieve = false;
    EXPECT_EQ(host.StartUpRetrievalInterval(), 0);
    // Nor an Outbox without a database.
    EXPECT_FALSE(host.PendingMessagesInOutbox());
    Options() = saved;
}

// The data module over a new database, with the application host (and a
// recording main window) as the module's host in place of the test double.
class ApplicationHostDataModuleTest : public DataModuleFixture {
protected:
    ApplicationHost appHost;
    RecordingMainWindowView view;
    ScopedService<DataModuleHost> hostService{&ProgramServices::dataModuleHost, &appHost};

    void SetUp() override
    {
        DataModuleFixture::SetUp();
        appHost.AttachView(&view);
        view.calls.clear();
        view.titles.clear();
    }
    void TearDown() override
    {
        appHost.DetachView(&view);
        DataModuleFixture::TearDown();
    }
    QStringList callsStartingWith(const QString &prefix) const
    {
        QStringList out;
        for (const QString &c : view.calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }
};

TEST_F(ApplicationHostDataModuleTest, RecordedEventsCountInTheWindowsWeeklyActivity)
{
    FixedClock clock(2024, 3, 5, 10, 0, 0);
    // The information page read the last seven days from the statistics.
    appHost.SetWeeklyCounts(5, 1, 0, 2);
    const QStringList products{QStringLiteral("4")};
    dm->RecordStatisticsEvent(1, 2, seReplied, &products);   // counted once, not per profile or product
    dm->RecordStatisticsEvent(1, 2, seForwarded);
    dm->RecordStatisticsEvent(1, -1, seArchived);
    dm->RecordStatisticsEvent(1, -1, seDeleted);
    dm->RecordStatisticsEvent(1, -1, 99);   // no kind of activity: shown again unchanged
    EXPECT_EQ(callsStartingWith(QStringLiteral("weekly")),
              QStringList({QStringLiteral("weekly 5/1/0/2"), QStringLiteral("weekly 6/1/0/2"),
                           QStringLiteral("weekly 6/2/0/2"), QStringLiteral("weekly 6/2/1/2"),
                           QStringLiteral("weekly 6/2/1/3"), QStringLiteral("weekly 6/2/1/3")}));
    EXPECT_EQ(RowCount(QStringLiteral("Stats"), QStringLiteral("Type=0")), 1);

    // A new main window starts from nothing.
    RecordingMainWindowView next;
    appHost.AttachView(&next);
    dm->RecordStatisticsEvent(1, -1, seReplied);
    EXPECT_EQ(next.calls, QStringList({QStringLiteral("weekly 1/0/0/0")}));
    appHost.AttachView(&view);
}

TEST_F(ApplicationHostDataModuleTest, QueryProgressAndSqlStatementsReachTheStatusBar)
{
    bool abort = true;
    dm->qrySearchQueryProgress(QStringLiteral("qrySearch"), 0, 30, abort);
    EXPECT_FALSE(abort);
    EXPECT_EQ(view.calls, QStringList({QStringLiteral("status progress on 30 of 100"),
                                       QStringLiteral("status text ' Searching - 30%'")}));

    // Another query, or a negative tag, leaves the text alone; so does a
    // filtering of the contacts (the progress display shows that one).
    view.calls.clear();
    dm->qrySearchQueryProgress(QStringLiteral("qryOther"), 0, 40, abort);
    dm->qrySearchQueryProgress(QStringLiteral("qrySearch"), -1, 50, abort);
    appHost.SetFilteringContacts(true);
    dm->qrySearchQueryProgress(QStringLiteral("qrySearch"), 0, 60, abort);
    appHost.SetFilteringContacts(false);
    EXPECT_TRUE(callsStartingWith(QStringLiteral("status text")).isEmpty());
    EXPECT_EQ(callsStartingWith(QStringLiteral("status progress")).size(), 3);

    // Every SQL statement hides the progress and puts the title back.
    view.calls.clear();
    appHost.SetMainWindowCaption(QStringLiteral("Vandor Relay - Inbox"));
    const int titles = view.titles.size();
    EXPECT_TRUE(dm->ExecuteSQL(nullptr, QStringLiteral("UPDATE Inbox SET Status=1 WHERE Status=?"), {7}));
    EXPECT_EQ(view.calls, QStringList({QStringLiteral("status progress off 0 of 0")}));
    EXPECT_EQ(view.titles.mid(titles), QStringList({QStringLiteral("Vandor Relay - Inbox")}));
    EXPECT_FALSE(dm->ExecuteSQL(nullptr, QStringLiteral("UPDATE Nowhere SET x=1")));
    EXPECT_EQ(view.calls.size(), 2);
}

} // namespace
