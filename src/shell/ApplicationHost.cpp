/*
 * Stands between the program's working code and its main window: callers report progress, titles,
 * counts and status here, and the host passes them to the attached view. Work may run without a
 * window, so calls meant for the view are skipped, or answered with a neutral value, while m_view
 * is null. AttachView starts each window with fresh state, and DetachView ends the connection.
 * Progress and captions share one title, with m_titleShowsProgress deciding which of the two
 * ApplyTitle shows. The rest covers the settings folder, the debug log, address checks and the
 * questions asked about the Outbox when the window closes.
 */
#include "shell/ApplicationHost.h"
#include "platform/Folders.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/Desktop.h"
#include "shared/FileRoutines.h"
#include "shared/LogFile.h"
#include "shared/GeneralRoutines.h"
#include "shell/DatabaseBackUp.h"
#include "shell/MainWindowView.h"
#include <QCoreApplication>
#include "shell/ProgramSettings.h"
#include "mail/EmailAddressCheck.h"
#include "mail/SendingModule.h"
#include "data/RecordRoutines.h"
#include "platform/Errors.h"
#include "platform/Table.h"
#include <QFileInfo>

const QString ProductDescription = QStringLiteral("Fast Answers to Repeated E-mail");

namespace {
// The log starts disabled, and AddToDebugLog drops its lines until something enables it.
std::unique_ptr<LogFile> NewDebugLog()
{
    auto log = std::make_unique<LogFile>();
    log->setObjectName(QStringLiteral("DebugLog"));
    log->SetEnabled(false);
    log->SetFlushFrequency(20);
    log->SetMaxLogSize(2048);
    return log;
}
} // namespace

ApplicationHost::ApplicationHost()
    : m_debugLog(NewDebugLog()), m_caption(AppTitle), m_applicationTitle(AppTitle),
      m_settings(std::make_unique<ProgramSettings>(*this))
{
}

ApplicationHost::~ApplicationHost() = default;

// Puts back the state of a newly started program, so that nothing of an earlier window (an open
// progress display, a cancel, weekly counts, a cached folder) carries over. The debug log and the
// settings object are replaced, not reset: a pointer or reference to the old ones must not be kept
// across this call.
void ApplicationHost::AttachView(MainWindowView *view)
{
    if (!view)
        return;
    m_view = view;
    m_debugLog = NewDebugLog();
    m_settingsFolder.clear();
    m_processingCancelled = Running;
    m_progressOpen = false;
    m_progressCaption.clear();
    m_progressTotal = 0;
    m_caption = AppTitle;
    m_applicationTitle = AppTitle;
    m_titleShowsProgress = false;
    m_customFieldColumns.clear();
    m_weekly = WeeklyCounts();
    m_filteringContacts = false;
    m_settings = std::make_unique<ProgramSettings>(*this);
    m_view->ShowTitle(m_caption);
}

void ApplicationHost::DetachView(MainWindowView *view)
{
    // Only the attached view can detach itself. If a second window has attached in the meantime,
    // the late detach of the first one changes nothing.
    if (view && m_view == view) {
        m_view = nullptr;
        m_progressOpen = false;
        m_settingsFolder.clear();
    }
}

// ---------------------------------------------------------------------------
// Debug log and folders

void ApplicationHost::AddToDebugLog(const QString &text, const QString &routine)
{
    if (!m_debugLog->Enabled())
        return;
    // Nothing thrown while logging reaches the caller, which matters because error handlers such
    // as the one in PendingMessagesInOutbox log from inside their catch block.
    try {
        m_debugLog->AddTagged(routine, text);
    } catch (...) {
        // The debug log itself failed: there is nowhere left to report that.
    }
}

QString ApplicationHost::SettingsFolder(const QString &fileName) const
{
    // Kept while a main window runs (the data module clears it when the
    // database folder changes); looked up afresh without one.
    if (m_settingsFolder.isEmpty() || !m_view) {
        QString folder;
        try {
            folder = Folders::WithTrailingSlash(ResolveDatabasePath(::DatabasePath));
            // A folder that fails this check and a lookup that throws end the same way, with an
            // empty folder, which selects the per-user folder below.
            if (!EnsureFolderExists(folder, false))
                folder.clear();
        } catch (...) {
            folder.clear();
        }
        // The program folder is read-only here: the per-user folder stands in.
        m_settingsFolder = folder.isEmpty() ? Folders::WithTrailingSlash(Folders::GetUserAppDataFolder(true)) : folder;
    }
    // The cached folder already ends in a slash, so the name is simply appended; an empty name
    // gives the folder itself.
    return m_settingsFolder + fileName;
}

QString ApplicationHost::DefaultDatabasePath()
{
    return Folders::WithTrailingSlash(Folders::GetUserAppDataFolder(true));
}

// ---------------------------------------------------------------------------
// Progress

void ApplicationHost::UpdateProgress(bool Show, const QString &Caption, const QString &Message, int Position,
                                     int Total, bool Cancellable, int Animation, bool ProcessNow)
{
    // Hiding closes the display once, however often it is asked for. It leaves the percentage in
    // the title and does not change the cancel flag; CloseProgress resets the title as well.
    if (!Show) {
        if (m_progressOpen) {
            m_progressOpen = false;
            if (m_view)
                m_view->CloseProgressDisplay();
        }
        return;
    }
    // Work on a single item shows no progress at all. A display that is already open stays as it
    // was.
    if (Total == 1)
        return;
    // Keeps the percentage at 100 or less when a caller counts past its total: position 12 of 10
    // is shown as 10 of 10.
    if (Total < Position)
        Position = Total;
    // Multiplying before dividing keeps the fraction: 150 of 200 gives 15000 / 200 = 75. The
    // 64-bit product is needed because a position above about 21 million times 100 no longer fits
    // an int.
    const int percent = Total != 0 ? int(qint64(Position) * 100 / Total) : 0;
    // Done before the view is checked, so the title state is kept even without a window. With a
    // total of 0 there is no percentage to show: the title stays as it is and the view receives -1
    // instead.
    if (Total > 0) {
        m_applicationTitle = AppTitle + QStringLiteral(" (") + Caption + QStringLiteral(" - ") +
                             QString::number(percent) + QStringLiteral("%)");
        m_titleShowsProgress = true;
        ApplyTitle();
    }
    if (!m_view)
        return;
    m_progressOpen = true;
    // When the view answers true, an earlier cancel is forgotten; otherwise the flag keeps its
    // value, so a cancel lasts through later updates.
    if (m_view->ShowProgressDisplay(Caption, Message, Total != 0 ? percent : -1, Cancellable, Animation, ProcessNow))
        m_processingCancelled = Running;
}

void ApplicationHost::CloseProgress()
{
    UpdateProgress(false, QString(), QString(), 0, 0, false, 0, false);
    // Needed because hiding the display leaves the last percentage in the title.
    ResetApplicationTitle();
}

// Returns false once the work has been cancelled, so a loop can call it for each item and stop on
// false. The flag is read even when the update itself showed nothing, as with a total of 1.
bool ApplicationHost::ShowCancellableProgress(const QString &Caption, const QString &Message, int Position,
                                              int Total, int Animation, bool ProcessNow)
{
    UpdateProgress(true, Caption, Message, Position, Total, true, Animation, ProcessNow);
    return m_processingCancelled != Cancelled;
}

void ApplicationHost::HideProgress(bool Beep)
{
    HideProgress();
    if (Beep)
        BeepIfConfigured();
}

void ApplicationHost::BeepIfConfigured()
{
    if (Options().BeepOnCompletingSlowOperation)
        Services().desktop->Beep(0);
}

// Keeps caption and maximum so that the later calls of UpdateProgress(position, text) need only
// what changes: after a maximum of 40, position 10 shows 25 percent.
void ApplicationHost::ShowProgress(const QString &caption, int maximum, bool cancellable)
{
    m_progressCaption = caption;
    m_progressTotal = maximum;
    UpdateProgress(true, caption, QString(), 0, maximum, cancellable, 0, false);
}

void ApplicationHost::UpdateProgress(int position, const QString &text)
{
    UpdateProgress(true, m_progressCaption, text, position, m_progressTotal, true, 0, false);
}

void ApplicationHost::HideSplash()
{
    if (m_view)
        m_view->CloseSplash();
}

// ---------------------------------------------------------------------------
// Titles

void ApplicationHost::SetCaption(const QString &caption)
{
    // During a progress display the new caption is only stored; it appears once
    // ResetApplicationTitle clears the progress flag.
    m_caption = caption;
    ApplyTitle();
}

void ApplicationHost::SetApplicationTitle(const QString &title)
{
    // Shown at once but not stored, so the next ApplyTitle replaces it.
    if (m_view)
        m_view->ShowTitle(title);
}

void ApplicationHost::ResetApplicationTitle()
{
    m_applicationTitle = AppTitle + QStringLiteral(", ") + ProductDescription;
    // Must be cleared before ApplyTitle, which then shows the window's caption again and not
    // m_applicationTitle.
    m_titleShowsProgress = false;
    ApplyTitle();
}

void ApplicationHost::ApplyTitle()
{
    // The task bar shows the window's title: it carries the percentage while
    // a progress display runs, and the window's own caption otherwise.
    if (m_view)
        m_view->ShowTitle(m_titleShowsProgress ? m_applicationTitle : m_caption);
}

// An empty result means that the setting asks for no mailer text. An empty setting, or one equal
// to the standard pattern, gives the program's title and version through the last line.
QString ApplicationHost::XMailerText() const
{
    const QString setting = Options().SMTPXMailerApp;
    const QString pattern = AppTitle + QStringLiteral(" %VERSION%");
    if (setting == QLatin1String("-"))
        return QString();
    if (SameText(setting, QStringLiteral("< None >")))
        return QString();
    if (SameText(setting, QStringLiteral("OE")))
        return QStringLiteral("Microsoft Outlook Express 6.00.2800.1409");
    // A text of the user's own may hold the version placeholder: with version 5.1, "Desk
    // %VERSION%" becomes "Desk 5.1".
    if (!setting.isEmpty() && !SameText(setting, pattern))
        return ReplaceAll(setting, QStringLiteral("%VERSION%"), GetAppVersionText(), false);
    return AppTitle + QLatin1Char(' ') + GetAppVersionText();
}

// ---------------------------------------------------------------------------
// What the data module asks

void ApplicationHost::EnableDatabaseCommands(bool databaseOpen)
{
    if (m_view)
        m_view->EnableDatabaseCommands(databaseOpen);
}

void ApplicationHost::ClearProfileList() { Options().lbxProfiles.clear(); }

void ApplicationHost::UpdateCustomFieldColumns()
{
    // Drops the oldest entries until three are left: of five columns the last three stay, in their
    // order.
    while (m_customFieldColumns.size() > 3)
        m_customFieldColumns.removeFirst();
    if (m_view)
        m_view->UpdateCustomFieldColumns();
}

int ApplicationHost::GetAutoBackUp() const { return Options().GetAutoBackUp(); }

// The leading :: is required: inside the class the plain name finds this method, which takes no
// arguments, and hides the free function.
void ApplicationHost::BackUpDatabase() { ::BackUpDatabase(false, true); }

bool ApplicationHost::GridShowsTable(Grid grid, const Table *table) const
{
    return m_view && m_view->GridShowsTable(grid, table);
}

DataModuleHost::GridPlace ApplicationHost::GridRememberPlace(Grid grid)
{
    // Without a window the caller gets a default GridPlace, which it can hand back to
    // GridRestorePlace; that call does nothing without a window either.
    return m_view ? m_view->GridRememberPlace(grid) : GridPlace();
}

void ApplicationHost::GridRestorePlace(Grid grid, const GridPlace &place)
{
    if (m_view)
        m_view->GridRestorePlace(grid, place);
}

bool ApplicationHost::RespondWindowBusy() const { return m_view && m_view->RespondWindowBusy(); }

void ApplicationHost::SendAfterProcessing()
{
    if (m_view)
        m_view->SendAfterProcessing();
}

// ---------------------------------------------------------------------------
// The status bar and the weekly activity

void ApplicationHost::AddToActivityCounter(int Event)
{
    // Only counts; the display follows when UpdateWeeklyStatsDisplay is called. Events other than
    // these four are ignored.
    switch (Event) {
    case seReplied:
        ++m_weekly.replied;
        break;
    case seForwarded:
        ++m_weekly.forwarded;
        break;
    case seArchived:
        ++m_weekly.archived;
        break;
    case seDeleted:
        ++m_weekly.deleted;
        break;
    default:
        break;
    }
}

void ApplicationHost::UpdateWeeklyStatsDisplay()
{
    if (m_view)
        m_view->ShowWeeklyCounts(m_weekly.replied, m_weekly.forwarded, m_weekly.archived, m_weekly.deleted);
}

void ApplicationHost::SetWeeklyCounts(int replied, int forwarded, int archived, int deleted)
{
    // Replaces all four counts, where AddToActivityCounter adds to them, and shows them at once.
    m_weekly = WeeklyCounts{replied, forwarded, archived, deleted};
    UpdateWeeklyStatsDisplay();
}

void ApplicationHost::ShowStatusProgress(int PercentDone, int Total)
{
    if (m_view)
        m_view->ShowStatusBarProgress(true, PercentDone, Total);
}

void ApplicationHost::HideStatusProgress()
{
    if (m_view)
        m_view->ShowStatusBarProgress(false, 0, 0);
    ResetApplicationTitle();
}

void ApplicationHost::SetStatusText(const QString &Text)
{
    if (m_view)
        m_view->ShowStatusBarText(Text);
}

// Waiting events are handled before this returns, so clicks, timers and repaints may run other
// code in the middle of the caller's work. A caller must expect its own state to have changed
// afterwards.
void ApplicationHost::ProcessMessages() { QCoreApplication::processEvents(); }

// Settings, address checks and the Outbox at start and close

namespace {
const QString CRLF2 = QStringLiteral("\r\n\r\n");
}

bool ApplicationHost::StartUpComplete() const { return m_settings->State().StartUpComplete; }

QString ApplicationHost::GetEmailErrorCode(int Code) const
{
    // The texts of the address check itself are the mail layer's; the
    // others come through the mail services.
    if (Code == EmailErrorExceptionText || Code == EmailErrorNoAddress)
        return ::GetEmailErrorCode(Code);
    return Services().mailServices->GetEmailAddressErrorText(Code);
}

// True means that the address may be used, either because it passed the check or because the user
// accepted it in spite of the error. With ShowMessages off nobody is asked, and an empty or
// failing address is simply refused.
bool ApplicationHost::ControlHasValidEmailAddress(const QString &Address, bool FullCheck, bool ShowMessages,
                                                  bool CheckExceptions)
{
    if (Address.isEmpty()) {
        if (ShowMessages)
            Services().prompter->Message(QStringLiteral("You have not specified an e-mail address."),
                                         MsgKind::Information, mbOK);
        return false;
    }
    int code = 0;
    SmtpAddress typed;
    typed.Address = Address;
    // On failure the check leaves its reason in code, which GetEmailErrorCode turns into the text
    // of the question below.
    if (CheckEmailAddress(typed, FullCheck, CheckExceptions, code))
        return true;
    if (!ShowMessages)
        return false;
    const ModalResult answer = Services().prompter->Message(
        QStringLiteral("The specified e-mail address, ") + Address +
            QStringLiteral(", does not appear to be valid:") + CRLF2 + GetEmailErrorCode(code) + CRLF2 +
            QStringLiteral("Are you sure you want to use it?"),
        MsgKind::Confirmation, mbYesNo);
    return answer != mrNo;
}

bool ApplicationHost::PendingMessagesInOutbox()
{
    const QString routine = QStringLiteral("_PendingMessagesInOutbox");
    AddToDebugLog(QStringLiteral("Start"), routine + QLatin1Char(']'));
    try {
        Table *outbox = theDataModule ? theDataModule->tblOutbox : nullptr;
        // A missing data module or a closed table counts as nothing pending, and OutboxCount then
        // keeps its earlier value.
        if (!outbox || !outbox->Active())
            return false;
        // A filtered table would count only the messages it shows, so the filter comes off before
        // the count and stays off.
        if (outbox->Filtered())
            outbox->SetFiltered(false);
        const int count = outbox->RecordCount();
        AddToDebugLog(QStringLiteral("tblMailSched.recordcount=") + QString::number(count), routine);
        OutboxCount = count;
        return count > 0;
    } catch (const std::exception &e) {
        AddToDebugLog(QStringLiteral("Error: ") + ErrorText(e), routine);
        return false;
    }
}

// Returns whether the window may close; SendNow says whether to send first. Yes gives true with
// SendNow set, No gives true without it, and Cancel gives false.
bool ApplicationHost::OutboxLetsWindowClose(bool &SendNow)
{
    SendNow = false;
    if (!PendingMessagesInOutbox())
        return true;
    // Messages refused for good wait for the user's edit: a send would not
    // try them, so they are not asked about.
    try {
        // theDataModule can be used without a check here, since PendingMessagesInOutbox returned
        // true only after finding its open Outbox. If the count fails, the error is logged and the
        // user is asked anyway.
        if (OutboxSendState::SendableCount(*theDataModule->tblOutbox) == 0)
            return true;
    } catch (const std::exception &e) {
        AddToDebugLog(QStringLiteral("Error: ") + ErrorText(e), QStringLiteral("OutboxLetsWindowClose"));
    }
    const ModalResult answer = Services().prompter->Message(
        QStringLiteral("You have messages awaiting delivery in your Outbox.  Do you want to send these now?"),
        MsgKind::Confirmation, mbYesNoCancel);
    if (answer == mrCancel)
        return false;
    if (answer == mrYes) {
        // Answering Yes also ends a pause in sending, which would contradict the wish to send now.
        Options().PauseMessageSending = false;
        SendNow = true;
    }
    return true;
}

bool ApplicationHost::RetrieveAtStart() const
{
    // Upper-casing the parameter lets /c work as well as /C.
    return UpperCase(m_settings->FirstParameter()) == QLatin1String("/C");
}

int ApplicationHost::StartUpRetrievalInterval() const
{
    // The command line is looked at first, so /C gives the short interval even when automatic
    // retrieval is switched on. The result is 0 when neither asks for retrieval.
    if (RetrieveAtStart())
        return 333;
    if (Options().chkAutoRetrieve)
        return 30000;
    return 0;
}

// ---------------------------------------------------------------------------

bool CheckOverwriteFile(const QString &FileName)
{
    // True means that the caller may write the file. A name not yet in use needs no question; for
    // an existing file only the answer No refuses.
    if (!QFileInfo::exists(FileName))
        return true;
    return Services().prompter->Message(QStringLiteral("Are you sure you want to overwrite the file, ") + FileName +
                                            QLatin1Char('?'),
                                        MsgKind::Confirmation, mbYesNo) != mrNo;
}
