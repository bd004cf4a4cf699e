/*
 * Takes the main window through start-up, first show, close and shutdown, and checks what each
 * stage leaves in the settings file, the registry values, the database, the log and the prompts.
 * The usual order is Start, which builds the objects and opens the database; show(), which loads
 * the settings and arms the timers; close(), which asks about the Outbox and saves; and ShutDown,
 * which frees the globals. Files written by one run are found by the next run of the same test, so
 * tests that loop over cases must reset whatever an earlier case left. Answers to prompts are
 * queued on prompter before the step that asks.
 */
#include "ShellFixture.h"
#include "TestAppServices.h"
#include "data/RecordRoutines.h"
#include "mail/SendingModule.h"
#include "platform/IniFile.h"
#include "shell/ui/SplashScreen.h"
#include "shell/ui/MessageGridModel.h"
#include <QDir>
#include <QHeaderView>
#include <QTreeView>
#include <QTreeWidget>
#include <QLabel>
#include <QTimer>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSplitter>
#include "KeptScreenshot.h"
#include "respond/ui/ReadOnlyMessageView.h"
#include <QLineEdit>
#include <utility>
#include "platform/ui/VandorApplication.h"
#include "shared/FileRoutines.h"
#include "shared/GeneralRoutines.h"
#include "platform/ProgramServices.h"

namespace {
// Compared as a whole, including the two spaces between the sentences, so a change to the window's
// wording has to be made here too.
const QString OutboxQuestion =
    QStringLiteral("You have messages awaiting delivery in your Outbox.  Do you want to send these now?");

// A main window whose view steps fail, to show what the handlers around
// them do.
class FailingMainWindow : public MainWindow {
public:
    using MainWindow::MainWindow;
    // Both flags start off so that a test can get through construction and Start undisturbed, then
    // switch a failure on just before the step it is about.
    bool failCloseSteps = false;
    bool failSelectMode = false;

protected:
    // The base version is not called even with the flag off, so a window of this class saves no
    // grid layout. The text thrown here differs from the one in PerformDailyTasks, which lets the
    // log show which step failed.
    void SaveGridPositions() override
    {
        if (failCloseSteps)
            throw EError(QStringLiteral("grid layout lost"));
    }
    void PerformDailyTasks() override
    {
        if (failCloseSteps)
            throw EError(QStringLiteral("back-up folder gone"));
    }
    void SelectSavedMode() override
    {
        // Thrown as EDatabaseError, not as a plain EError, because the test expects the warning
        // that speaks of the database and quotes this text.
        if (failSelectMode)
            throw EDatabaseError(QStringLiteral("Table Inbox is damaged"));
    }
};

// Needs an open data module, so it may be called only after a successful Start. It adds to
// whatever rows are there, and callers that need an exact count empty the Outbox first. The new
// row stays current after Post, which addFailed further down relies on when it asks for the
// current key.
void AddOutboxMessage()
{
    Table *outbox = theDataModule->tblOutbox;
    outbox->Append();
    outbox->FieldByName(QStringLiteral("ToRecipients")).SetAsString(QStringLiteral("ann@example.com"));
    outbox->FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("Your order"));
    outbox->Post();
}

// The runs of one test share a database: each starts with an empty Outbox.
void EmptyOutbox()
{
    Table *outbox = theDataModule->tblOutbox;
    // With a filter left on, rows it hides would not be visited and would survive the loop.
    outbox->SetFiltered(false);
    outbox->First();
    // There is no Next in the loop: Delete itself brings the following row under the cursor, and a
    // Next would skip every second row.
    while (!outbox->Eof())
        outbox->Delete();
}
}

TEST_F(ShellTest, StartUpCreatesTheObjectsAndShowsTheSplashUnlessTheFirstParameterIsASwitch)
{
    // A first run creates the database (and frees the splash to do so).
    Start();
    ASSERT_TRUE(objects.ok);
    ShutDown(objects);

    struct Case {
        QStringList params;
        bool splashShown;
    };
    // Only the first parameter decides, and a leading slash is enough to make it a switch:
    // "/anything" hides the splash although no such switch is known here, while an empty first
    // parameter followed by "/C" still shows it.
    const Case cases[] = {
        {{}, true},
        {{QStringLiteral("orders.csv")}, true},
        {{QStringLiteral("/C")}, false},
        {{QStringLiteral("/TRAY"), QStringLiteral("orders.csv")}, false},
        {{QStringLiteral("/anything")}, false},
        {{QString(), QStringLiteral("/C")}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params.join(QLatin1Char(' ')).toStdString());
        Start(c.params);
        ASSERT_TRUE(objects.ok);
        EXPECT_EQ(theMainWindow, objects.theMainWindow);
        EXPECT_EQ(objects.theMainWindow->windowTitle(), QStringLiteral("Vandor Relay"));
        // The window is the application host's view; the host is the services.
        EXPECT_EQ(Services().appServices, static_cast<AppServices *>(Services().applicationHost));
        // The cast turns the window pointer into its view base before the comparison, since a base
        // part of an object may lie at another address than the object itself.
        EXPECT_EQ(Services().applicationHost->View(), static_cast<MainWindowView *>(objects.theMainWindow));
        ASSERT_NE(theDataModule, nullptr);
        EXPECT_TRUE(theDataModule->DatabaseOpen());
        // The splash exists until the window is shown; it is visible only
        // without a switch.
        ASSERT_NE(theSplashScreen, nullptr);
        EXPECT_EQ(theSplashScreen->isVisible(), c.splashShown);
        // Shown or not it has the picture's size; a shown one shows the picture.
        EXPECT_EQ(theSplashScreen->size(), QSize(416, 173));
        if (c.splashShown) {
            EXPECT_EQ(theSplashScreen->Splash->geometry(), QRect(0, 0, 416, 173));
            EXPECT_EQ(theSplashScreen->Splash->pixmap().toImage(), SplashScreen::LoadingPicture().toImage());
            // The about box's copy of the picture does not say it is loading.
            EXPECT_NE(SplashScreen::SplashPicture().toImage(), SplashScreen::LoadingPicture().toImage());
        }

        // The first show ends start-up: it frees the splash, which also clears the global pointer,
        // marks start-up complete and lets the settings be saved from then on.
        objects.theMainWindow->show();
        EXPECT_EQ(theSplashScreen, nullptr);
        // Freeing it again is harmless.
        objects.theMainWindow->CloseSplash();
        EXPECT_TRUE(objects.theMainWindow->Host().StartUpComplete());
        EXPECT_TRUE(objects.theMainWindow->Host().Settings().State().SettingsSaveable);
        ShutDown(objects);
        // The globals must be null again here, because the next case builds a new window and data
        // module in the same process.
        EXPECT_EQ(theMainWindow, nullptr);
        EXPECT_EQ(theDataModule, nullptr);
    }
}

TEST_F(ShellTest, FirstShowArmsTheRetrievalTimerForSwitchAndAutomaticRetrieval)
{
    struct Case {
        QStringList params;
        bool autoRetrieve;
        bool armed;
        int interval;
    };
    // The switch is taken in either case of letter and wins over automatic retrieval: "/c" with
    // retrieval on gives 333 ms, not 30000. The 0 in the last row is not compared, as the timer is
    // not armed there.
    const Case cases[] = {
        {{QStringLiteral("/C")}, false, true, 333},
        {{QStringLiteral("/c")}, true, true, 333},
        {{}, true, true, 30000},
        {{}, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.params.join(QLatin1Char(' ')).toStdString() + (c.autoRetrieve ? " auto" : ""));
        Start(c.params);
        ASSERT_TRUE(objects.ok);
        // Written between Start and show because the first show is what reads these settings. Each
        // case writes its own AutoRetrieve value, as the file still holds the one from the case
        // before.
        IniFile ini(objects.theMainWindow->Host().SettingsFolder(QStringLiteral("Settings.ini")));
        ini.WriteString(QStringLiteral("MessageChecking"), QStringLiteral("AutoRetrieve"),
                        c.autoRetrieve ? QStringLiteral("True") : QStringLiteral("False"));
        // Logging on (the confirmation is answered OK).
        ini.WriteString(QStringLiteral("Toolbox"), QStringLiteral("DebugLogging"), QStringLiteral("True"));
        ASSERT_TRUE(ini.UpdateFile());

        objects.theMainWindow->show();
        EXPECT_EQ(objects.theMainWindow->tmrRetrieveMessages->isActive(), c.armed);
        if (c.armed) {
            EXPECT_EQ(objects.theMainWindow->tmrRetrieveMessages->interval(), c.interval);
        }
        // "/C" is handled by the timer; anything else goes to the parameter handling.
        EXPECT_EQ(LogLines().contains(QStringLiteral("[FormShow] Calling DelayedProcessParams")),
                  c.params.value(0).toUpper() != QLatin1String("/C"));
        ShutDown(objects);
    }
}

TEST_F(ShellTest, DatabaseWarningWhileSelectingTheSavedModeLetsStartUpContinue)
{
    FailingMainWindow *window = nullptr;
    // The factory hands the new window to Start and also keeps it in window, because the failure
    // flags are not reachable through a plain MainWindow pointer.
    Start({}, [&window](const QStringList &params) { return window = new FailingMainWindow(params); });
    ASSERT_TRUE(objects.ok);
    // Set after Start and before show: the saved mode is selected during the first show, so this
    // is the last moment at which the failure can be arranged.
    window->failSelectMode = true;
    prompter.clear();

    window->show();
    EXPECT_TRUE(prompter.messages().contains(
        QStringLiteral("An error was encountered with your Database:\r\n\r\nTable Inbox is damaged\r\n\r\n"
                       "Please restart and if the problem continues, restore your files from backup.")));
    // The error must not cut the first show short. If the steps after the mode selection were
    // skipped, the splash would stay up and start-up would not count as complete.
    EXPECT_EQ(theSplashScreen, nullptr);
    EXPECT_TRUE(window->Host().StartUpComplete());
}

TEST_F(ShellTest, CloseAsksAboutTheOutboxAndActsOnTheAnswer)
{
    struct Case {
        ModalResult answer;
        bool closes;
    };
    // Cancel is the one answer that keeps the window open. Yes closes it even though the sending
    // fails, so a missing server cannot hold the program open.
    const Case cases[] = {{mrCancel, false}, {mrNo, true}, {mrYes, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.answer));
        Start();
        ASSERT_TRUE(objects.ok);
        objects.theMainWindow->show();
        // The Outbox is not emptied between the cases, so rows from earlier ones may still be
        // there. The question has the same text however many messages wait.
        AddOutboxMessage();
        Options().PauseMessageSending = true;
        // Yes sends, and the send fails here (no server): the window that
        // shows sending errors is not what this test is about.
        Options().AlwaysShowSendingErrors = false;
        const QString ini = objects.theMainWindow->Host().SettingsFolder(QStringLiteral("Settings.ini"));
        // Start-up may already have left a settings file. With it gone, its existence after the
        // close tells whether this close saved.
        QFile::remove(ini);
        prompter.clear();
        // One answer is queued, for the question. The notice about the failed send that follows a
        // Yes gets none.
        prompter.answer(c.answer);

        objects.theMainWindow->close();
        // Yes sends now; the send fails, and the user is told so.
        const QStringList shown = prompter.messages();
        ASSERT_EQ(shown.size(), c.answer == mrYes ? 2 : 1);
        EXPECT_EQ(shown.first(), OutboxQuestion);
        if (c.answer == mrYes) {
            EXPECT_TRUE(shown.last().contains(QStringLiteral(" could not be sent:\r\n\r\nSending to ")))
                << shown.last().toStdString();
        }
        EXPECT_EQ(prompter.calls().first().buttons, mbYesNoCancel);
        EXPECT_EQ(objects.theMainWindow->isVisible(), !c.closes);
        // Closing saves the settings; staying does not.
        EXPECT_EQ(QFile::exists(ini), c.closes);
        // Yes sends now, so sending is no longer paused.
        EXPECT_EQ(Options().PauseMessageSending, c.answer != mrYes);
        ShutDown(objects);
    }
}

TEST_F(ShellTest, CloseWithAnEmptyOutboxAsksNothing)
{
    Start();
    ASSERT_TRUE(objects.ok);
    objects.theMainWindow->show();
    // Drops whatever start-up may have prompted, so that the empty list below speaks for the close
    // alone.
    prompter.clear();
    objects.theMainWindow->close();
    EXPECT_TRUE(prompter.messages().isEmpty());
    EXPECT_FALSE(objects.theMainWindow->isVisible());
}

TEST_F(ShellTest, ExitClosesForRealEvenWhenClosingGoesToTheTray)
{
    Start();
    ASSERT_TRUE(objects.ok);
    objects.theMainWindow->show();
    // Set after the first show, because that show loads the options from the settings file and
    // could replace a value set earlier.
    Options().CloseToTray = true;

    objects.theMainWindow->close();
    // Still being visible shows that an ordinary close is not carried out with this option on. The
    // Exit action below has to get past the same option, or the menu could not end the program.
    EXPECT_TRUE(objects.theMainWindow->isVisible());

    objects.theMainWindow->pukExit->trigger();
    EXPECT_FALSE(objects.theMainWindow->isVisible());
}

TEST_F(ShellTest, ARunThatNeverLoadedItsSettingsDoesNotOverwriteThem)
{
    Start();
    ASSERT_TRUE(objects.ok);
    const QString ini = objects.theMainWindow->Host().SettingsFolder(QStringLiteral("Settings.ini"));
    // Just two entries, so a save of the full settings would change the bytes.
    const QByteArray mine = "[View]\r\nCloseToTray=True\r\nUISkin=0\r\n";
    ASSERT_TRUE(WriteBinaryFile(ini, mine));

    // Closed before it was ever shown.
    objects.theMainWindow->close();
    ShutDown(objects);
    // Compared after both the close and the shutdown, since neither of them may write settings
    // that were not loaded first.
    EXPECT_EQ(FileBytes(ini), mine);
    EXPECT_FALSE(QFile::exists(UserFolder() + QStringLiteral("Except.txt")));
}

TEST_F(ShellTest, AFailingCloseStepDoesNotKeepTheSettingsFromBeingSavedOrTheDatabaseClosed)
{
    FailingMainWindow *window = nullptr;
    Start({}, [&window](const QStringList &params) { return window = new FailingMainWindow(params); });
    ASSERT_TRUE(objects.ok);
    window->show();
    bool databaseSaved = false;
    // Replaces the hook that saves the lists with one that only notes the call. The flag therefore
    // shows that the close got as far as the database after the earlier steps had failed.
    lifecycle.SaveLists = [&databaseSaved](const QString &) { databaseSaved = true; };
    const QString ini = window->Host().SettingsFolder(QStringLiteral("Settings.ini"));
    QFile::remove(ini);
    EnableLog();
    // Switched on after the window is shown, so that start-up runs without errors and the failures
    // belong to the close.
    window->failCloseSteps = true;

    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(QFile::exists(ini));
    EXPECT_TRUE(databaseSaved);
    // Both error lines and the End line must be present: each step has to be guarded on its own.
    // With one guard around both, the failure in SaveGridPositions would keep PerformDailyTasks
    // from being tried at all.
    const QStringList log = LogLines();
    EXPECT_TRUE(log.contains(QStringLiteral("[FormClose] ERROR: SaveGridPositions: grid layout lost")));
    EXPECT_TRUE(log.contains(QStringLiteral("[FormClose] ERROR: PerformDailyTasks: back-up folder gone")));
    EXPECT_TRUE(log.contains(QStringLiteral("[FormClose] End")));
}

TEST_F(ShellTest, ShutDownWritesTheProgramsRegistryValues)
{
    Start();
    ASSERT_TRUE(objects.ok);
    objects.theMainWindow->show();
    objects.theMainWindow->close();
    ShutDown(objects);

    const QString key = QStringLiteral("SOFTWARE\\Orvelt\\Vandor Relay");
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, key, QStringLiteral("DatabasePath")),
              QStringLiteral("%DB%"));
    // The program's path and version differ from build to build, so these two are checked just for
    // being there.
    EXPECT_FALSE(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, key, QStringLiteral("EXEPath")).isEmpty());
    EXPECT_FALSE(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, key, QStringLiteral("Version")).isEmpty());
    EXPECT_EQ(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Orvelt\\Common"),
                                        QStringLiteral("Vandor_Relay_Path")),
              Folders::ProgramFolder());
}

TEST_F(ShellTest, ACorruptDatabaseAtStartUpIsReportedAndEndsTheRun)
{
    // Start has not run yet, so the folder may not exist and the write below would fail without
    // it.
    QDir().mkpath(UserFolder());
    ASSERT_TRUE(WriteBinaryFile(UserFolder() + QStringLiteral("vdr_data.db"),
                                QByteArray("this is not a database file at all ").repeated(200)));
    // Kept to compare at the end, when it has to be shown that neither the declined repairs nor
    // the failed creation touched the file.
    const QByteArray damaged = FileBytes(UserFolder() + QStringLiteral("vdr_data.db"));
    // Repairing is declined, and again after creating a new one over it failed.
    prompter.answer(mrNo);
    prompter.answer(mrOK);
    prompter.answer(mrNo);

    Start();
    EXPECT_FALSE(objects.ok);
    // Without a registry value the start tries to open, then to create and
    // open once more; each failed open offers the repair, and the run ends
    // with one fatal message.
    const QStringList shown = prompter.messages();
    // The order is repair offer, creation error, second repair offer, fatal message. The first
    // three use up the answers queued above and the last has none queued. This is an ASSERT
    // because the checks below index the list up to 3.
    ASSERT_EQ(shown.size(), 4) << shown.join(QStringLiteral(" | ")).toStdString();
    const QString repairQuestion = QStringLiteral("An error was encountered while loading the database in the folder, ");
    EXPECT_TRUE(shown[0].startsWith(repairQuestion));
    EXPECT_TRUE(shown[0].endsWith(QStringLiteral("\r\n\r\nDo you want Vandor Relay to attempt to repair it?")));
    EXPECT_TRUE(shown[1].startsWith(QStringLiteral("Unexpected error encountered while creating your database: ")));
    EXPECT_TRUE(shown[2].startsWith(repairQuestion));
    EXPECT_EQ(shown[3], QStringLiteral("An error was encountered opening your database: \r\n\r\n"
                                       "Unexpected database creation error"));
    EXPECT_EQ(prompter.calls().last().kind, MsgKind::Warning);
    // A normal run loses its splash at the first show. This one is not shown, so the failure path
    // has to free the splash itself.
    EXPECT_EQ(theSplashScreen, nullptr);
    // The failed open put the window back on the Message Center before its
    // views were built: they show it.
    ASSERT_NE(objects.theMainWindow->trvMode, nullptr);
    EXPECT_EQ(objects.theMainWindow->trvMode->currentItem(), objects.theMainWindow->trvMode->topLevelItem(0));
    // Nothing was repaired or replaced without the user's consent.
    EXPECT_EQ(FileBytes(UserFolder() + QStringLiteral("vdr_data.db")), damaged);

    // The failed run ends without the shutdown steps.
    ShutDown(objects);
    // EXEPath is one of the values a normal shutdown writes, as
    // ShutDownWritesTheProgramsRegistryValues checks, so an empty result here means those steps
    // were skipped.
    EXPECT_TRUE(RegistryStore::ReadString(RegRoot::HKEY_CURRENT_USER, QStringLiteral("SOFTWARE\\Orvelt\\Vandor Relay"),
                                          QStringLiteral("EXEPath"))
                    .isEmpty());
}

TEST_F(ShellTest, TheContactFieldColumnsTheDatabaseOpenLoadsAreShownOnceTheWindowIsBuilt)
{
    // This first run is there to create the folder and the database. The column file can then be
    // put beside them before the second run opens the database and reads it.
    Start({QStringLiteral("/NEW")});
    ASSERT_TRUE(objects.ok);
    ShutDown(objects);
    // The contact fields shown as columns are kept beside the database.
    ASSERT_TRUE(WriteTextFile(UserFolder() + QStringLiteral("vdr_vizc.ddt"), QStringLiteral("Region\r\nTier\r\n")));

    Start({QStringLiteral("/NEW")});
    ASSERT_TRUE(objects.ok);
    MainWindow &main = *objects.theMainWindow;
    EXPECT_EQ(main.Host().CustomFieldColumns(), (QStringList{QStringLiteral("Region"), QStringLiteral("Tier")}));
    EXPECT_EQ(main.trvMode->topLevelItemCount(), 3);
    main.SetCurrentMode(MainWindow::mmContacts);
    QTreeView *grid = main.dxgRespondents;
    // The cast is unchecked: it holds as long as this grid is given a TableGridModel and no proxy
    // in front of it.
    auto *model = static_cast<TableGridModel *>(grid->model());
    // Names fill the columns in file order, so the two lines of the file give Region to the first
    // and Tier to the second. The third has no name and stays hidden; its null caption is not
    // read, because captions are compared for shown columns only.
    const struct {
        const char *column;
        bool shown;
        const char *caption;
    } cases[] = {
        {"dxgRespondentsCustomField1", true, "Region"},
        {"dxgRespondentsCustomField2", true, "Tier"},
        {"dxgRespondentsCustomField3", false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        const int column = model->ColumnByName(QString::fromLatin1(c.column));
        // Stops the test on a negative index, which would mean nothing to the header and model
        // calls below.
        ASSERT_GE(column, 0);
        EXPECT_EQ(!grid->header()->isSectionHidden(column), c.shown);
        if (c.shown) {
            EXPECT_EQ(model->headerData(column, Qt::Horizontal).toString(), QString::fromLatin1(c.caption));
        }
    }
}

TEST_F(ShellTest, AnExceptionThatEscapesAnEventHandlerIsLoggedAndShown)
{
    Start();
    ASSERT_TRUE(objects.ok);
    EnableLog();
    prompter.clear();

    const EError error(QStringLiteral("Index out of range"));
    // Called directly instead of through a real event, so the test covers the logging and the
    // message, not the catching of the exception.
    VandorApplication::HandleException(&error);
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Index out of range")});
    EXPECT_EQ(prompter.calls().first().kind, MsgKind::Error);
    EXPECT_TRUE(LogLines().contains(QStringLiteral("[AppException] Error: Index out of range")));
}

TEST_F(ShellTest, TheStoredDefaultResponseGoesToTheDataModuleAndBackToTheFile)
{
    Start();
    ASSERT_TRUE(objects.ok);
    Table *responses = theDataModule->tblResponses;
    responses->SetFiltered(false);
    const QString chosen = QStringLiteral("Order status");
    responses->Append();
    responses->FieldByName(QStringLiteral("Name")).SetAsString(chosen);
    // The response has to be in the table before LoadEntries runs, since the stored name is kept
    // only if a response with that name exists.
    responses->Post();
    const QString ini = objects.theMainWindow->Host().SettingsFolder(QStringLiteral("Settings.ini"));

    struct Case {
        QString stored;
        bool kept;
    };
    const Case cases[] = {{chosen, true}, {QStringLiteral("No response has this name"), false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        {
            // The inner block ends this IniFile before LoadEntries reads the same file.
            IniFile file(ini);
            file.WriteString(QStringLiteral("Defaults"), QStringLiteral("DefaultResponse"), c.stored);
            file.WriteString(QStringLiteral("Servers"), QStringLiteral("EmailSoftware"), QStringLiteral("0"));
            ASSERT_TRUE(file.UpdateFile());
        }
        objects.theMainWindow->Host().Settings().LoadEntries(false);
        if (c.kept) {
            EXPECT_EQ(theDataModule->DefaultResponseName, c.stored);
        } else {
            // An unknown name is forgotten; the data module finds another.
            EXPECT_NE(theDataModule->DefaultResponseName, c.stored);
            EXPECT_FALSE(theDataModule->DefaultResponseName.isEmpty());
        }
        // Options and the data module each hold the name and must agree in both cases, also when
        // the stored one was replaced.
        EXPECT_EQ(Options().DefaultResponse, theDataModule->DefaultResponseName);

        objects.theMainWindow->Host().Settings().SaveEntries();
        // A new IniFile is opened so that the value comes from the saved file. In the second case
        // it must be the replacement name, not the unknown one written above.
        IniFile saved(ini);
        EXPECT_EQ(saved.ReadString(QStringLiteral("Defaults"), QStringLiteral("DefaultResponse"), QString()),
                  theDataModule->DefaultResponseName);
    }
}

TEST_F(ShellTest, CountingTheOutboxUnfiltersItAndKeepsTheSharedCount)
{
    Start();
    ASSERT_TRUE(objects.ok);
    EXPECT_FALSE(objects.theMainWindow->Host().PendingMessagesInOutbox());
    EXPECT_EQ(OutboxCount, 0);

    AddOutboxMessage();
    AddOutboxMessage();
    // Puts a filter in the way, as a view might. Rows it leaves out would be missing from a count
    // taken through it.
    theDataModule->tblOutbox->SetFilter(QStringLiteral("Status=9"));
    theDataModule->tblOutbox->SetFiltered(true);
    EXPECT_TRUE(objects.theMainWindow->Host().PendingMessagesInOutbox());
    // The filter is lifted and not put back, so a caller that needs its filter after counting has
    // to set it again.
    EXPECT_FALSE(theDataModule->tblOutbox->Filtered());
    EXPECT_EQ(OutboxCount, 2);
}

TEST_F(ShellTest, WithoutAutomaticRetrievalStartUpArmsSendingForAWaitingOutbox)
{
    struct Case {
        bool autoRetrieve;
        bool outboxWaiting;
        bool sendingArmed;
    };
    // Automatic retrieval comes first: in the last row a message waits, yet the send timer stays
    // off and the retrieval timer runs instead.
    const Case cases[] = {{false, true, true}, {false, false, false}, {true, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.autoRetrieve ? "auto" : "manual") + (c.outboxWaiting ? " waiting" : " empty"));
        Start();
        ASSERT_TRUE(objects.ok);
        IniFile ini(objects.theMainWindow->Host().SettingsFolder(QStringLiteral("Settings.ini")));
        ini.WriteString(QStringLiteral("MessageChecking"), QStringLiteral("AutoRetrieve"),
                        c.autoRetrieve ? QStringLiteral("True") : QStringLiteral("False"));
        ini.WriteString(QStringLiteral("Servers"), QStringLiteral("EmailSoftware"), QStringLiteral("0"));
        ASSERT_TRUE(ini.UpdateFile());
        // The database outlives each run. Without this, the message added in the first case would
        // still wait in the second, which expects an empty Outbox and no armed timer.
        EmptyOutbox();
        if (c.outboxWaiting)
            AddOutboxMessage();

        objects.theMainWindow->show();
        EXPECT_EQ(objects.theMainWindow->tmrSendMessages->isActive(), c.sendingArmed);
        if (c.sendingArmed) {
            // Sending immediately is on by default.
            EXPECT_EQ(objects.theMainWindow->tmrSendMessages->interval(), 100);
        }
        EXPECT_EQ(objects.theMainWindow->tmrRetrieveMessages->isActive(), c.autoRetrieve);
        ShutDown(objects);
    }
}

TEST_F(ShellTest, HidingToAndRestoringFromTheTrayNeitherReloadsNorSaves)
{
    Start();
    ASSERT_TRUE(objects.ok);
    MainWindow &main = *objects.theMainWindow;
    main.show();
    // The test needs the option off in memory, because it then turns it on in the file alone and
    // watches whether the two stay apart.
    ASSERT_FALSE(Options().chkAutoRetrieve);
    const QString ini = main.Host().SettingsFolder(QStringLiteral("Settings.ini"));
    {
        IniFile file(ini);
        // Memory now says off and the file says on. A reload would turn the option on and arm the
        // retrieval timer; a save would write the option back as off and change the file's bytes.
        // Either mistake is therefore seen below.
        file.WriteString(QStringLiteral("MessageChecking"), QStringLiteral("AutoRetrieve"), QStringLiteral("True"));
        ASSERT_TRUE(file.UpdateFile());
    }
    const QByteArray before = FileBytes(ini);

    // Must be set before the hide and stay set through the show, as hide, FormClose and show all
    // have to see it. It is a global, so it is cleared again before the test ends.
    TrayTransition = true;
    main.hide();
    main.FormClose();
    main.show();
    TrayTransition = false;
    EXPECT_FALSE(Options().chkAutoRetrieve);
    EXPECT_FALSE(main.tmrRetrieveMessages->isActive());
    EXPECT_EQ(FileBytes(ini), before);
}

TEST_F(ShellTest, ExitAndSessionEndStillAskAboutTheOutbox)
{
    struct Case {
        const char *name;
        std::function<void(MainWindow &)> request;
    };
    // Both handlers are called directly. They are ways of ending the program, so they must close
    // the window although CloseToTray is on, but still ask first.
    const Case cases[] = {
        {"Exit", [](MainWindow &main) { main.pukExitClick(); }},
        {"session end", [](MainWindow &main) { main.WMQueryEndSession(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        ASSERT_TRUE(objects.ok);
        objects.theMainWindow->show();
        Options().CloseToTray = true;
        // Answering No leaves the message in the table. Without emptying, the second case would
        // find two rows and the count of 1 checked at the end would fail.
        EmptyOutbox();
        AddOutboxMessage();
        prompter.clear();
        prompter.answer(mrNo);

        c.request(*objects.theMainWindow);
        EXPECT_EQ(prompter.messages(), QStringList{OutboxQuestion});
        EXPECT_FALSE(objects.theMainWindow->isVisible());
        // Answering No keeps the message in the Outbox.
        EXPECT_EQ(theDataModule->tblOutbox->RecordCount(), 1);
        ShutDown(objects);
    }
}

// Exit asks about the Outbox only when a send would try one of its
// messages: one refused for good waits for the user's edit; one deferred
// is tried again.
TEST_F(ShellTest, ExitAsksAboutTheOutboxOnlyWhenSomethingCanBeSent)
{
    Start();
    ASSERT_TRUE(objects.ok);
    objects.theMainWindow->show();
    Options().CloseToTray = true;
    EmptyOutbox();
    Table *outbox = theDataModule->tblOutbox;
    // A message whose send failed, as a sending run leaves it.
    const auto addFailed = [outbox](bool forGood) {
        AddOutboxMessage();
        // The key is taken while the new row is current. Posting the edit may move the cursor, so
        // the row is looked up again before the retry is noted on it.
        const qint64 key = outbox->CurrentKey();
        outbox->Edit();
        outbox->FieldByName(QStringLiteral("Status")).SetAsInteger(9);
        outbox->Post();
        // An ASSERT inside a lambda leaves just the lambda: the failure is recorded, but the test
        // goes on with its next line.
        ASSERT_TRUE(outbox->GotoKey(key));
        OutboxSendState state(*outbox, [](Table &) {});
        state.NoteRetry(*outbox, 1, forGood);
    };
    addFailed(true);
    addFailed(true);
    prompter.clear();
    // Starts as true so that the false expected below proves the call wrote it. With two refused
    // messages the window may close, nothing is to be sent and nobody is asked.
    bool sendNow = true;
    EXPECT_TRUE(objects.theMainWindow->Host().OutboxLetsWindowClose(sendNow));
    EXPECT_FALSE(sendNow);
    EXPECT_TRUE(prompter.messages().isEmpty()) << prompter.messages().join('\n').toStdString();

    // One deferred message beside the two refused ones is enough to bring the question back. The
    // earlier prompt list was empty, so exactly one question is expected without clearing it
    // again.
    addFailed(false);
    prompter.answer(mrNo);
    EXPECT_TRUE(objects.theMainWindow->Host().OutboxLetsWindowClose(sendNow));
    EXPECT_EQ(prompter.messages(), QStringList{OutboxQuestion});
    ShutDown(objects);
}

// A derived window's start-up steps are its own: the creation steps run
// after construction and the destruction steps before the destructor, so the
// overrides are reached and the window's destruction handler runs whole.
TEST_F(ShellTest, StartUpAndShutDownReachTheOverridesOfADerivedWindow)
{
    struct RecordingWindow : MainWindow {
        using MainWindow::MainWindow;
        // Null until the factory sets it, after construction. The overrides use it unchecked,
        // which works because a virtual call made in the MainWindow constructor would not reach
        // them; Start runs the creation steps later.
        QStringList *steps = nullptr;

    protected:
        // Neither override calls the base step, so this window has no mode tree built by it. The
        // test does not show the window.
        void BuildModeTree() override { steps->append(QStringLiteral("BuildModeTree")); }
        void InstallIdleHandler() override { steps->append(QStringLiteral("InstallIdleHandler")); }
    };
    QStringList steps;
    // Made before Start because the version line is logged while the window is being created, and
    // kept until after ShutDown, which logs the destruction.
    TestAppServices debugLog;
    Start({QStringLiteral("/C")}, [&steps](const QStringList &params) {
        auto *window = new RecordingWindow(params);
        window->steps = &steps;
        return window;
    });
    ASSERT_TRUE(objects.ok);
    EXPECT_TRUE(steps.contains(QStringLiteral("BuildModeTree")));
    EXPECT_TRUE(steps.contains(QStringLiteral("InstallIdleHandler")));
    EXPECT_TRUE(debugLog.log.contains(QStringLiteral("[FormCreate] Version: ") + GetAppProductVersion()));
    ShutDown(objects);
    EXPECT_TRUE(debugLog.log.contains(QStringLiteral("[FormDestroy] Start")));
}

// The main window opens where it was closed, run after run (the place is
// saved and restored as the same rectangle, without the window manager's
// frame).
TEST_F(ShellTest, TheMainWindowOpensWhereItWasClosedRunAfterRun)
{
    QRect closedAt;
    // More than two runs, because an error of one frame's width per restart adds up and a single
    // restart might hide it.
    for (int run = 1; run <= 4; ++run) {
        SCOPED_TRACE(run);
        Start();
        ASSERT_TRUE(objects.ok);
        MainWindow &w = *objects.theMainWindow;
        w.show();
        QApplication::processEvents();
        if (run == 1) {
            // Moved in the first run only; the later runs must come back here by themselves.
            // move() places the corner of the frame, which is why frameGeometry() and not
            // geometry() is compared with 301, 177 below.
            w.move(301, 177);
            QApplication::processEvents();
        } else {
            EXPECT_EQ(w.geometry(), closedAt);
            EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(301, 177));
        }
        // Taken before the close and compared in the next run, so each run is checked against the
        // one before it, while the fixed point checks it against the first.
        closedAt = w.geometry();
        w.close();
        ShutDown(objects);
    }
}

// The reading pane comes back as the last run left it: the View menu's
// check, the pane shown with the focused message, its side and size agree
// with the stored setting.
TEST_F(ShellTest, TheReadingPaneComesBackAsTheLastRunLeftIt)
{
    // The last row repeats the first on purpose: it follows the run with the pane off, so it also
    // shows that the pane can be brought back after a restart without one.
    const struct {
        const char *item;
        int status;
    } cases[] = {{"tbiReadingPaneRight", 1}, {"tbiReadingPaneBottom", 2}, {"tbiReadingPaneOff", 0}, {"tbiReadingPaneRight", 1}};
    bool first = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        Start();
        ASSERT_TRUE(objects.ok);
        // True in the first pass only, as exchange returns the old value and stores false. The
        // message stays in the database for the later runs, and a second one would be a duplicate.
        if (std::exchange(first, false)) {
            Table *inbox = theDataModule->tblInbox;
            inbox->Append();
            inbox->FieldByName(QStringLiteral("SenderEmail")).SetAsString(QStringLiteral("mkim@example.com"));
            inbox->FieldByName(QStringLiteral("Subject")).SetAsString(QStringLiteral("Where is my order?"));
            inbox->FieldByName(QStringLiteral("Date")).SetAsDateTime(Now());
            inbox->FieldByName(QStringLiteral("Status")).SetAsInteger(1);
            inbox->Post();
        }
        objects.theMainWindow->show();
        objects.theMainWindow->SetCurrentMode(MainWindow::mmInbox);
        objects.theMainWindow->findChild<QAction *>(QString::fromLatin1(c.item))->trigger();
        // The close stores the chosen pane. All checks are made in the second run below, so they
        // test the stored setting and not the state the menu action left in memory.
        objects.theMainWindow->close();
        ShutDown(objects);

        Start();
        ASSERT_TRUE(objects.ok);
        MainWindow &w = *objects.theMainWindow;
        w.resize(1000, 640);
        w.show();
        QApplication::processEvents();
        EXPECT_EQ(Options().ReadingPaneStatus, c.status);
        EXPECT_EQ(w.ReadingPaneStatus(), c.status);
        QMenu *pane = w.findChild<QMenu *>(QStringLiteral("tbiReadingPane"));
        ASSERT_TRUE(pane);
        // The menu is not really opened here. The signal is sent by hand because the check marks
        // are brought up to date when the menu is about to show.
        Q_EMIT pane->aboutToShow();
        for (QAction *item : pane->actions())
            EXPECT_EQ(item->isChecked(), item->objectName() == QLatin1String(c.item)) << item->objectName().toStdString();
        EXPECT_EQ(w.GetCurrentMode(), int(MainWindow::mmInbox));
        EXPECT_EQ(w.PreviewView != nullptr, c.status != 0);
        EXPECT_EQ(w.pnlMessagePreview->isVisible(), c.status != 0);
        if (c.status != 0) {
            // A horizontal splitter puts its parts side by side, so the pane on the right is
            // measured by its width and the one at the bottom by its height.
            EXPECT_EQ(w.splPreview->orientation(), c.status == 1 ? Qt::Horizontal : Qt::Vertical);
            if (c.status == 1)
                EXPECT_EQ(w.pnlMessagePreview->width(), Options().ReadingPaneSizeX);
            else
                EXPECT_EQ(w.pnlMessagePreview->height(), Options().ReadingPaneSizeY);
            // The EXPECT on PreviewView above does not stop the test, so a missing view must be
            // caught here before it is used.
            if (w.PreviewView) {
                EXPECT_EQ(w.PreviewView->edtSubject->text(), QStringLiteral("Where is my order?"));
            }
        }
        KeepScreenshot(&w, QStringLiteral("restart-reading-pane-%1").arg(c.status));
        w.close();
        ShutDown(objects);
    }
}

// The program opens in the view it was closed in, unless the Options say to
// start in the Message Center.
TEST_F(ShellTest, TheProgramOpensInTheViewItWasClosedIn)
{
    const struct {
        int mode;
        bool alwaysStartInInfo;
        int opened;
    } cases[] = {{MainWindow::mmContacts, false, MainWindow::mmContacts},
                 {MainWindow::mmHistory, false, MainWindow::mmHistory},
                 {MainWindow::mmInbox, true, MainWindow::mmMessageCenter},
                 {MainWindow::mmMessageCenter, false, MainWindow::mmMessageCenter},
                 {MainWindow::mmPending, false, MainWindow::mmPending}};
    // Each case takes two runs: the first closes in the given view, the second shows what it opens
    // in.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        Start();
        ASSERT_TRUE(objects.ok);
        objects.theMainWindow->show();
        // Set in each case, also to false, because the close saves it: the true of the Inbox case
        // would otherwise carry over and send the next runs to the Message Center. It is set after
        // show, once the stored options are loaded.
        Options().AlwaysStartInInfo = c.alwaysStartInInfo;
        objects.theMainWindow->SetCurrentMode(c.mode);
        objects.theMainWindow->close();
        ShutDown(objects);

        Start();
        ASSERT_TRUE(objects.ok);
        objects.theMainWindow->show();
        // Checked after show, since the saved mode is selected during the first show and not by
        // Start.
        EXPECT_EQ(objects.theMainWindow->GetCurrentMode(), c.opened);
        objects.theMainWindow->close();
        ShutDown(objects);
    }
}
