/*
 * Takes the main window, and with it the program, from start to end. StartUp creates the window,
 * opens the database and only then builds the pages; the first show loads the settings, starts
 * retrieval and selects the saved mode. A close passes FormCloseQuery, which may refuse it or send
 * the window to the tray, and then the guarded steps of FormClose. ShutDown runs FormDestroy,
 * deletes the window and frees the data module last. The global flags and the splash and progress
 * pointers are shared by these stages, so their order matters.
 */
#include "shell/ui/MainWindow.h"
#include "fields/Responses.h"
#include "platform/ProgramServices.h"
#include "shared/Desktop.h"
#include "respond/ui/CharsetMenu.h"
#include "respond/ui/ForwardingRecipientsDialog.h"
#include "settings/ui/OptionsDialog.h"
#include "settings/ui/SetupWizardDialog.h"
#include "settings/ui/OtherOptionDialogs.h"
#include "fields/ResponseSuggestion.h"
#include "fields/CustomFields.h"
#include "fields/ui/InsertFieldMenu.h"
#include "data/RecordRoutines.h"
#include "mail/MailAccount.h"
#include "mail/ui/MailFolderPickerDialog.h"
#include "mail/ui/PendingMessageDialog.h"
#include "mail/EmailAddressCheck.h"
#include "mail/SendingModule.h"
#include "shell/AutomationTimers.h"
#include "shell/ui/MainWindowAutomationHost.h"
#include "shell/ui/MainWindowCommands.h"
#include "shell/ui/MainMessageGridLink.h"
#include "respond/ui/MessageViewWindow.h"
#include "shell/DatabaseBackUp.h"
#include "platform/Errors.h"
#include "platform/Folders.h"
#include "platform/FormatSettings.h"
#include "platform/IniFile.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "platform/ui/VandorApplication.h"
#include "shared/FileRoutines.h"
#include "shared/LogFile.h"
#include "shared/ui/FormPlacement.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"
#include "settings/SubsystemServices.h"
#include "shell/ui/ProgressDialog.h"
#include "shell/ui/SplashScreen.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSessionManager>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <utility>

// Taken by the first window constructed and cleared only by that same window's destructor; a
// second window leaves it alone.
MainWindow *theMainWindow = nullptr;
// While this is set, FormShow and FormClose return early, so that hiding to the tray and coming
// back neither reloads the settings nor closes the database.
bool TrayTransition = false;
// Tells a real exit from a click on the close button, which the CloseToTray option turns into a
// move to the tray.
bool ExitRequested = false;

const QString DebugLogFileName = QStringLiteral("VandorRelayDebugLog.txt");

namespace {
const QString CRLF2 = QStringLiteral("\r\n\r\n");

void RunCloseStep(const char *step, const std::function<void()> &work)
{
    // Each step is guarded on its own: a failing one must not keep the
    // settings from being saved or the database from being closed.
    try {
        work();
    } catch (const std::exception &e) {
        LogError(Routine("FormClose"), QString::fromLatin1(step) + QStringLiteral(": ") + ErrorText(e));
    } catch (...) {
        LogError(Routine("FormClose"), QString::fromLatin1(step));
    }
}

}

// ---------------------------------------------------------------------------
// The main window: creation and destruction

MainWindow::MainWindow(const QStringList &Params, QWidget *parent)
    : QMainWindow(parent), m_params(Params), m_host(*Services().applicationHost)
{
    setObjectName(QStringLiteral("frmmain"));
    resize(1000, 700);
    if (!theMainWindow)
        theMainWindow = this;
    // From here on RegisteredMainWindow can find this window through the application host.
    m_host.AttachView(this);
    RunSetUpWizardDialog = [this](bool firstRun) {
        const SetupWizardOutcome run = RunSetupWizard(firstRun, this);
        return SetUpWizardResult{run.modalResult, run.edtImportQTFromFile, run.edtImportQTFromFolder,
                                 run.chkImportQTSubfolders};
    };

    // Components.
    FormPlacement1 = new FormPlacement(this);
    FormPlacement1->setObjectName(QStringLiteral("FormPlacement1"));
    FormPlacement1->SetUseRegistry(true);
    FormPlacement1->SetIniFileName(QStringLiteral("Software\\Orvelt\\VandorRelay\\FormPos"));
    FormPlacement1->SetIniSection(QStringLiteral("Main"));

    // Intervals are in milliseconds. The timers are set up but not started, except
    // tmrLastProcessed, which begins below.
    auto makeTimer = [this](const char *name, int interval, const std::function<void()> &handler) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QString::fromLatin1(name));
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, handler);
        return timer;
    };
    // The handlers look up m_automation when they fire, so these timers can be made before it
    // exists, as long as none is started and served before then.
    tmrRetrieveMessages = makeTimer("tmrRetrieveMessages", 350, [this] { m_automation->tmrRetrieveMessagesTimer(); });
    tmrSendMessages = makeTimer("tmrSendMessages", 350, [this] { m_automation->tmrSendMessagesTimer(); });
    tmrUpdateFilter = makeTimer("tmrUpdateFilter", 750, [this] { m_automation->tmrUpdateFilterTimer(); });
    tmrLastProcessed = makeTimer("tmrLastProcessed", 20000, [this] { UpdateLastProcessedDisplay(); });
    tmrLastProcessed->start();
    m_automationHost = std::make_unique<MainWindowAutomationHost>(*this);
    m_automation = new AutomationTimers(*m_automationHost, this);
    m_automation->MakeRetrievalWindow = MakeGetMessagesWindow;

    // Coming back to the program could leave the progress dialog behind other windows, so it is
    // brought to the front again.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            if (m_host.ProgressOpen() && theProgressDialog)
                theProgressDialog->raise();
    });
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager &) { WMQueryEndSession(); });
    // The pages, menus and commands are built by FormCreate, which runs after
    // construction (StartUp calls it), so that the steps it calls reach the
    // overrides of a derived window.
}

MainWindow::~MainWindow()
{
    // FormDestroy ran before (ShutDown calls it while the window is whole).
    m_host.UpdateProgress(false, QString(), QString(), 0, 0, false, 0, false);
    // The handler installed in PrepareForDatabase holds a pointer to this window, so it is emptied
    // before the window goes.
    VandorApplication::SetExceptionHandler(VandorApplication::ExceptionHandler());
    // No View Message window outlives the grid it steps through.
    for (MessageViewWindow *view : OpenMessageViews())
        delete view;
    m_host.DetachView(this);
    if (theMainWindow == this)
        theMainWindow = nullptr;
}

MainWindow *RegisteredMainWindow()
{
    // Null without a host, without an attached view, or when the view is of another type, so
    // callers must test the result.
    return Services().applicationHost ? dynamic_cast<MainWindow *>(Services().applicationHost->View()) : nullptr;
}

void MainWindow::FormCreate()
{
    // Runs both halves back to back. StartUp calls them one by one instead, with the splash screen
    // and the opening of the database in between.
    PrepareForDatabase();
    BuildAfterDatabase();
}

void MainWindow::PrepareForDatabase()
{
    // An exception skips the remaining steps and is logged, but it does not stop the start.
    try {
        m_readingPaneStatus = 0;
        EnsureFolderExists(Folders::GetUserAppDataFolder(true), false);
        m_host.DebugLog().SetAppendSeconds(true);
        m_host.DebugLog().SetFilename(GetDebugLogFolder() + DebugLogFileName);
        // FormShow loads the settings later, so they begin marked as not to be saved.
        m_host.Settings().State().SettingsSaveable = false;
        Log(Routine("FormCreate"), QStringLiteral("Version: ") + GetAppProductVersion());
        VandorApplication::SetExceptionHandler([this](const std::exception *e) { AppException(e); });
        m_host.SetCustomFieldColumns(QStringList());
        m_host.ClearSettingsFolderCache();
    } catch (const std::exception &e) {
        LogError(Routine("FormCreate"), e);
    }
}

void MainWindow::BuildAfterDatabase()
{
    try {
        tbcDatabase = new QTabWidget(this);
        tbcDatabase->setObjectName(QStringLiteral("tbcDatabase"));
        const char *pages[] = {"tabInformation", "tabMessages", "tabRespondents", "tabHelp"};
        for (const char *name : pages) {
            auto *page = new QWidget(tbcDatabase);
            page->setObjectName(QString::fromLatin1(name));
            tbcDatabase->addTab(page, QString::fromLatin1(name));
        }
        setCentralWidget(tbcDatabase);

        QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("File"));   // Alt+F forwards a message
        fileMenu->setObjectName(QStringLiteral("mnuFile"));
        pukExit = fileMenu->addAction(QStringLiteral("Exit"));
        pukExit->setObjectName(QStringLiteral("pukExit"));
        connect(pukExit, &QAction::triggered, this, [this] { pukExitClick(); });
        BuildViews();
        // Made after BuildViews, so the commands are handed a window that already has its views.
        m_commands = new MainWindowCommands(*this);
        BuildModeTree();
        // The tab texts are bare object names; hiding the bar keeps them from the user.
        tbcDatabase->tabBar()->hide();
        m_currentLayoutName.clear();
        setAcceptDrops(true);
        InstallIdleHandler();
    } catch (const std::exception &e) {
        LogError(Routine("FormCreate"), e);
    }
    // What the database's open told the window before it had its views.
    if (std::exchange(m_unshownDatabaseCommands, false))
        EnableDatabaseCommands(m_databaseCommandsEnabled);
    // The exchange clears the flag while testing it, so a stored notice is replayed once. Both
    // replays stand after the try block and therefore run even if the building stopped half way.
    if (std::exchange(m_unshownCustomFieldColumns, false))
        UpdateCustomFieldColumns();
}


// ---------------------------------------------------------------------------
// Showing and closing

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Spontaneous events come from the window system, for instance when a minimised window is
    // restored. The start-up work belongs to shows made by the program itself.
    if (event->spontaneous())
        return;
    try {
        FormShow();
    } catch (const std::exception &e) {
        AppException(&e);
    }
}

void MainWindow::FormShow()
{
    if (TrayTransition)
        return;
    m_host.Settings().LoadEntries(true);
    // Stays false until the mode has been chosen and shown, so other code can tell that the start
    // is still under way.
    m_host.Settings().State().StartUpComplete = false;
    // The reading pane where the last run left it.
    SetReadingPane(Options().ReadingPaneStatus);
    Log(Routine("FormShow"), QStringLiteral("LoadIniSettings"));
    UpdateCaption();

    const bool retrieveNow = m_host.RetrieveAtStart();
    // A non-zero interval replaces the timer's preset 350 ms and starts it directly; zero leaves
    // the timing to the automation.
    if (const int interval = m_host.StartUpRetrievalInterval())
        tmrRetrieveMessages->start(interval);
    else
        m_automation->CommenceTimer(true);

    try {
        SelectSavedMode();
    } catch (const std::exception &e) {
        // The splash screen goes first so that it cannot cover the message. The start then carries
        // on, as the user may still need the window.
        CloseSplash();
        Services().prompter->Message(QStringLiteral("An error was encountered with your Database:") + CRLF2 +
                                         ErrorText(e) + CRLF2 +
                                         QStringLiteral("Please restart and if the problem continues, restore "
                                                        "your files from backup."),
                                     MsgKind::Warning, mbOK);
    }
    ShowCurrentMode(true);
    CloseSplash();
    m_host.Settings().State().StartUpComplete = true;
    // The reading pane shows the focused message from the start.
    RefreshPreview();
    // An information page that nothing filled yet is filled now.
    if (lblReplied && lblReplied->text() == QLatin1String("lblReplied"))
        ShowCurrentMode(true);

    // When messages are retrieved at the start, the command-line parameters are not handled here.
    if (retrieveNow)
        return;
    Log(Routine("FormShow"), QStringLiteral("Calling DelayedProcessParams"));
    // Asking for a value beyond the end of the list gives an empty string, so fewer than three
    // parameters do no harm.
    m_commands->DelayedProcessParams(m_params.value(0), m_params.value(1), m_params.value(2));
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    try {
        canClose = FormCloseQuery();
    } catch (const std::exception &e) {
        AppException(&e);
        // If the query itself fails, the window stays open rather than closing with the question
        // unanswered.
        canClose = false;
    }
    if (!canClose) {
        event->ignore();
        return;
    }
    FormPlacement1->FormCloseQuery();
    FormClose();
    event->accept();
    // Asked for outright, because the event loop might otherwise go on while another window is
    // open.
    QCoreApplication::quit();
}

bool MainWindow::FormCloseQuery()
{
    if (!m_automation->CloseQuery())
        return false;
    if (Options().CloseToTray && !ExitRequested) {
        // The close is refused although the user asked for it: the window goes to the tray and the
        // program keeps running. A menu exit or the end of the session sets ExitRequested and
        // passes by this.
        m_commands->SendToSystemTray(true);
        return false;
    }
    bool sendNow = false;
    // The call also fills in sendNow. Sending then starts whether or not the window may close.
    const bool canClose = m_host.OutboxLetsWindowClose(sendNow);
    if (sendNow)
        m_automation->SendAutomatedMessages(false);
    return canClose;
}

void MainWindow::FormClose()
{
    const QString routine = QStringLiteral("FormClose");
    Log(Routine(routine), QStringLiteral("Start"));
    if (TrayTransition)
        return;
    // The hourglass stays: the program is ending.
    RunCloseStep("Hourglass", [this] { m_closingHourglass = ShowHourglass(); });
    // Message views are closed while the database is still open, since they show records from its
    // tables.
    RunCloseStep("CloseMessageViews", [] {
        for (MessageViewWindow *view : OpenMessageViews())
            view->close();
    });
    RunCloseStep("SaveGridPositions", [this] { SaveGridPositions(); });
    RunCloseStep("TBRegSavePositions", [this, &routine] {
        Log(Routine(routine), QStringLiteral("TBRegSavePositions"));
        // Throwing turns the failed save into a log entry, as RunCloseStep catches it and the next
        // step still runs.
        if (!SaveToolbarPositions(saveState()))
            throw EError(RegistrySaveError(RegRoot::HKEY_CURRENT_USER));
    });
    Log(Routine(routine), QStringLiteral("SaveGridPositions"));
    RunCloseStep("PerformDailyTasks", [this] { PerformDailyTasks(); });
    // Stopped before the database is closed, so that none of these three timers can start work on
    // closed tables.
    RunCloseStep("StopTimers", [this] {
        tmrRetrieveMessages->stop();
        tmrSendMessages->stop();
        tmrUpdateFilter->stop();
    });
    RunCloseStep("SaveEntries", [this] { m_host.Settings().SaveEntries(); });
    // Comes last, after the grids, the daily tasks and the settings have had their turn with an
    // open database.
    RunCloseStep("CloseDatabase", [] {
        if (theDataModule)
            theDataModule->CloseDatabase();
    });
    Log(Routine(routine), QStringLiteral("End"));
}

void MainWindow::FormDestroy()
{
    m_destroyed = true;
    FormPlacement1->FormDestroy();
    // A failure here is only logged, so ShutDown can go on to delete the window.
    try {
        Log(Routine("FormDestroy"), QStringLiteral("Start"));
        WriteShutdownRegistryValues(::DatabasePath);
        m_host.SetCustomFieldColumns(QStringList());
    } catch (const std::exception &e) {
        Log(Routine("FormDestroy"), QStringLiteral("Close Error: ") + ErrorText(e));
    }
}

void MainWindow::WMQueryEndSession()
{
    // Must be set before close(), because FormCloseQuery reads it during that call; with
    // CloseToTray on, the window would otherwise refuse to close and hold up the end of the
    // session.
    ExitRequested = true;
    close();
}

void MainWindow::pukExitClick()
{
    ExitRequested = true;
    close();
}

void MainWindow::CloseSplash()
{
    // Several paths call this, among them FormShow and a failed database open, so a repeated call
    // has to do nothing. The pointer is cleared below for that reason.
    if (!theSplashScreen)
        return;
    try {
        SplashScreen *splash = theSplashScreen;
        delete splash;
        theSplashScreen = nullptr;
    } catch (const std::exception &e) {
        LogError(Routine("CloseSplash"), e);
    } catch (...) {
        LogError(Routine("CloseSplash"), QStringLiteral("Unknown error"));
    }
}

void MainWindow::RunSetUpWizard(bool FirstRun)
{
    CloseSplash();
    Services().mailServices->CheckMailRoads();
    SetUpWizardResult result;
    result = RunSetUpWizardDialog(FirstRun);
    // What a first run set up is written at once, not only at the close: a
    // run that ends early must not send the user through the wizard again.
    const bool finished = result.modalResult == mrOK ||
                          result.modalResult == SetUpWizardResult::ImportQuickTextFile ||
                          result.modalResult == SetUpWizardResult::ImportQuickTextFolder;
    // A cancelled wizard writes nothing here, and on later runs the saving is left to the close.
    if (FirstRun && finished)
        m_host.Settings().SaveEntries();
    if (result.modalResult == SetUpWizardResult::ImportQuickTextFile)
        m_commands->ShowImportWizard(result.edtImportQTFromFile, QString(), false, true);
    else if (result.modalResult == SetUpWizardResult::ImportQuickTextFolder)
        m_commands->ShowImportWizard(QString(), result.edtImportQTFromFolder, result.chkImportQTSubfolders, true);
}

void MainWindow::AppException(const std::exception *E)
{
    const QString text = VandorApplication::ExceptionMessage(E);
    Log(Routine("AppException"), QStringLiteral("Error: ") + text);
    // Serves both as the program-wide exception handler and as the answer to errors in showEvent
    // and closeEvent.
    ShowError(text);
}

// ---------------------------------------------------------------------------
// Toolbar layout

void MainWindow::RestoreToolbarPositions()
{
    const QByteArray layout = LoadToolbarPositions();
    // Toolbars are matched by object name, so they must exist under the names they had when
    // FormClose saved the layout. An empty layout leaves the default arrangement.
    if (!layout.isEmpty())
        restoreState(layout);
}

// ---------------------------------------------------------------------------
// Other services

void GetDateFieldText(int ColumnWidth, const QFontMetrics &GridFont, QString &Text)
{
    if (Text.isEmpty())
        return;
    try {
        // Throws on text that is no date, which leads to the catch below with Text unchanged.
        const SerialDateTime value = StrToDateTime(Text);
        // Zero stands for no date, so the cell is left blank.
        if (value == 0) {
            Text.clear();
            return;
        }
        // Drops the time when the full text does not fit with 3 pixels to spare: text 120 wide
        // needs 123, so a column of 122 shows the date alone.
        if (ColumnWidth < GridFont.horizontalAdvance(Text) + 3)
            Text = DateToStr(value);
    } catch (...) {
        // A text that is no date stays as it is: that is the answer here, not a failure.
    }
}

// ---------------------------------------------------------------------------
// Progress display

bool MainWindow::ShowProgressDisplay(const QString &caption, const QString &message, int percent, bool cancellable,
                                   int animation, bool processNow)
{
    // Becomes true only in a call that finds no dialog, so nested callers can tell which of them
    // opened it and should close it.
    bool opened = false;
    try {
        if (!theProgressDialog) {
            opened = true;
            theProgressDialog = new ProgressDialog(this);
            // The cancel button and the animation are fixed when the dialog is made; later calls
            // change only the text, caption and bar.
            theProgressDialog->btnCancelProgress->setEnabled(cancellable);
            theProgressDialog->SetAnimation(animation);
            theProgressDialog->show();
        }
        theProgressDialog->lblmessage->setText(message);
        theProgressDialog->setWindowTitle(caption);
        // A negative percent leaves the bar where it was.
        if (percent >= 0)
            theProgressDialog->pbrProgress->setValue(percent);
        // Handling waiting events lets a click on Cancel through. Otherwise the dialog is just
        // refreshed.
        if (cancellable && processNow)
            theProgressDialog->ProcessMessagesNow();
        else
            theProgressDialog->Refresh();
    } catch (const std::exception &e) {
        LogError(Routine("ShowProgressDisplay"), e);
    } catch (...) {
        LogError(Routine("ShowProgressDisplay"), QStringLiteral("Unknown error"));
    }
    return opened;
}

void MainWindow::CloseProgressDisplay()
{
    try {
        delete theProgressDialog;
    } catch (const std::exception &e) {
        LogError(Routine("CloseProgressDisplay"), e);
    } catch (...) {
        LogError(Routine("CloseProgressDisplay"), QStringLiteral("Unknown error"));
    }
    // ShowProgressDisplay makes a new dialog only when this is null, and the activation handler
    // tests it too, so it must not keep the old address.
    theProgressDialog = nullptr;
}

void MainWindow::PerformDailyTasks() { m_automation->PerformDailyTasks(); }

void MainWindow::SendAfterProcessing()
{
    if (m_automation)
        m_automation->SendAfterProcessing();
}

// ---------------------------------------------------------------------------
// The program's start

StartUpObjects StartUp(const QStringList &Params, const MainWindowFactory &MakeMainWindow,
                       const std::function<void(DataModule &)> &BeforeOpen)
{
    StartUpObjects objects;
    // Both flags are global, so they are reset in case an earlier run in the same process left
    // them set.
    TrayTransition = false;
    ExitRequested = false;

    objects.theMainWindow = MakeMainWindow ? MakeMainWindow(Params) : new MainWindow(Params);
    // The window's pages are built after the splash screen shows, once the
    // database is open (what the open tells the window before is shown once
    // they are built).
    objects.theMainWindow->PrepareForDatabase();

    objects.splash = new SplashScreen;
    theSplashScreen = objects.splash;
    // A first parameter that begins with a slash keeps the splash screen from being shown, though
    // the object is still created.
    const QString first = Params.value(0);
    if (!first.startsWith(QLatin1Char('/')))
        objects.splash->ShowAndPaint();

    // Puts the one shared settings object back to its defaults. The pointer below refers to that
    // same object, not to a copy.
    Options() = LiveSettings();
    objects.liveSettings = &Options();

    objects.theDataModule = new DataModule;
    InitBayesGlobals(*objects.theDataModule);
    // The caller's chance to prepare the data module, after its creation and before its database
    // is opened.
    if (BeforeOpen)
        BeforeOpen(*objects.theDataModule);
    try {
        objects.ok = objects.theDataModule->OpenAtStart();
    } catch (const std::exception &e) {
        objects.theMainWindow->CloseSplash();
        Services().prompter->Message(QStringLiteral("An error was encountered opening your database: ") + CRLF2 +
                                         ErrorText(e),
                                     MsgKind::Warning, mbOK);
        // The start goes on after a failed open: the pages are still built, and the caller learns
        // of the failure from this flag.
        objects.ok = false;
    }
    objects.theMainWindow->BuildAfterDatabase();
    if (!objects.ok)
        objects.theMainWindow->AbandonShutdownSteps();
    // Read again because the error path may have deleted the splash screen, which would leave the
    // earlier pointer dangling.
    objects.splash = theSplashScreen;
    return objects;
}

void ShutDown(StartUpObjects &objects)
{
    // The main window first: its destruction handler reads the data module's
    // database path. It runs before the destructor, so that it still reaches
    // a derived window's overrides.
    if (objects.theMainWindow && objects.theMainWindow->ShutdownStepsDue())
        objects.theMainWindow->FormDestroy();
    delete objects.theMainWindow;
    objects.theMainWindow = nullptr;
    // Deleting null does nothing, so it does not matter whether CloseSplash came first.
    delete theSplashScreen;
    theSplashScreen = nullptr;
    objects.splash = nullptr;
    // Freed while the data module still exists, which is taken down next.
    FreeMailSendModule();
    if (objects.theDataModule) {
        objects.theDataModule->DataModuleDestroy();
        delete objects.theDataModule;
        objects.theDataModule = nullptr;
    }
    // Only cleared, not deleted, since it points at the shared settings object that StartUp did
    // not allocate.
    objects.liveSettings = nullptr;
}
