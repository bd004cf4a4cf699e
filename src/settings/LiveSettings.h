#pragma once
// The live settings of the program.
//
// LiveSettings is the one place that holds every setting while the program
// runs: the state of each control of the Options dialog (as a plain typed
// value named after the control: chkAutoRetrieve, spnAutoSendDelay,
// cmbAfterSingleReplyAction, lbxIgnoredAddresses, ...), the program-wide values
// that the settings file stores (named after their keys: SendMethod,
// RetrieveMethod, DefaultEmailAddress, ...) and the program-wide lists kept in
// the list files. The Options dialog is a view over it; SettingsFile moves it
// to and from Settings.ini, the list files and the registry; every other part
// of the program reads the current value here, without any window.
//
// The one instance of the program is reached through Options(). Every value
// has one current state that all readers see at once; the getters below
// compute nothing in advance.
//
// Operations that open a dialog or read the profiles and products go through
// the program's services (Services().settingsDialogs, profileProductLists).

#include "platform/DateTime.h"
#include "shared/MailRecords.h"
#include <QString>
#include <QStringList>
#include <functional>

// ---- Shared enumerations (stored as integers) --------------------------------

// Where messages are retrieved from. The numbers are the ones kept in
// Settings.ini (MessageChecking, RetrieveMethod) and the item numbers of the
// retrieval combo boxes; -1 when never set.
enum class RetrievalMethod : int {
    NeverSet = -1,
    ImapAccount = 0,
    LocalMaildir = 1,
    Pop3 = 2,
    NotSpecified = 3,
};

// The stored number of a method, and the method of a stored number. A number
// that names no method is kept as it is, so that it is written back unchanged.
inline int StoredRetrievalMethod(RetrievalMethod method) { return static_cast<int>(method); }
inline RetrievalMethod RetrievalMethodFromStored(int number) { return static_cast<RetrievalMethod>(number); }

// How messages are sent; 2 is not used.
enum SendingMethod : int {
    smNotSpecified = 0,
    smLocalMailProgram = 1,
    smMailAccount = 3,
    smSMTP = 4,
    smDirect = 5,
};

// What happens to the original of a message that was answered or deleted.
enum OriginalMessageAction : int {
    omaMoveToFolder = 1,
    omaPromptForFolder = 2,
    omaForward = 3,
    omaDelete = 4,
};

enum MessageFormatSetting : int {
    mfSameOrPlain = 0,
    mfSameOrHTML = 1,
    mfAlwaysPlain = 2,
    mfAlwaysHTML = 3,
};

enum AutoBackUp : int {
    abuNone = 0,
    abuOnClosure = 1,
    abuDailyOrOnClosure = 2,
};

enum ProcessOrder : int {
    poOldestFirst = 0,
    poNewestFirst = 1,
    poDueDate = 2,
    poProfile = 3,
    poFollowUpFlag = 4,
    poSubject = 5,
    poSenderEmail = 6,
    poToEmail = 7,
};

// ---- Fixed values -------------------------------------------------------------

// The colour shown in the overdue colour box while overdue colouring is off.
constexpr int DefaultReplyOverdueColor = 0x0080FF;
// The box text of "no default stationery".
extern const QString NoStationeryText; // "< None >"
// The extensions that need confirmation by default ("Reset").
extern const QString DefaultBlockedAttachmentExtensions;
// The entries of the two original-message action combos.
extern const QStringList AfterReplyingActionEntries; // "1", "2", "3", "4"
extern const QStringList AfterDeletionActionEntries; // "1", "3", "4"
// File patterns of the attachment viewer, used while the stored ones are empty.
extern const QString DefaultPreviewFormatsIE;
extern const QString DefaultPreviewFormatsImages;
extern const QString DefaultPreviewFormatsText;
// The kept default-profile texts; the body as a comma text.
extern const QString DefaultProfileSubjectText;
extern const QString DefaultProfileBodyCommaText;

// ---- Spin edit value ------------------------------------------------------------

// An integer held within MinValue..MaxValue, as the spin edits hold it: a
// value written outside the range is limited to it (no limit when the two
// bounds are equal).
class SpinValue {
public:
    constexpr SpinValue(int minValue, int maxValue, int value)
        : m_min(minValue), m_max(maxValue), m_value(Limit(minValue, maxValue, value))
    {
    }
    int Value() const { return m_value; }
    void SetValue(int value) { m_value = Limit(m_min, m_max, value); }
    int MinValue() const { return m_min; }
    int MaxValue() const { return m_max; }

private:
    static constexpr int Limit(int lo, int hi, int v)
    {
        return lo == hi ? v : (v < lo ? lo : (v > hi ? hi : v));
    }
    int m_min;
    int m_max;
    int m_value;
};

// ---- The settings ----------------------------------------------------------------

class LiveSettings {
public:
    LiveSettings() = default;

    // Set by the Options dialog while it is on screen; some changes explain
    // themselves with a message only then.
    bool OptionsDialogVisible = false;

    // ==== Options dialog: General page ====
    bool chkDisplayEmailInFromColumn = false;
    // "Confirm the opening of attachments of the following extensions:" (true)
    // or "Confirm the opening of all attachments" (false), with the list.
    bool rdbBlockedAttachSelected = false;
    QString edtBlockedAttach = DefaultBlockedAttachmentExtensions;

    // ==== Profiles and Products pages ====
    // The default profile's name; marks one entry of lbxProfiles.
    QString DefaultProfile;
    // Profile Index texts in priority order; product Index texts.
    QStringList lbxProfiles;
    bool chkGuessProducts = false;
    QStringList lbxProducts;

    // ==== Inbox page ====
    bool chkRetrieveMailBeforeProcess = true;
    bool chkAutoRetrieve = false;
    SpinValue spnAutoRetrieveDelay{1, 1000, 20}; // minutes
    bool chkRetrieveIgnoreTime = false;
    SerialDateTime dtpRetrieveIgnoreFrom = 7.0 / 24.0;
    SerialDateTime dtpRetrieveIgnoreTo = 18.0 / 24.0;
    int cmbDoubleClickAction = 0; // 0 "Display it", 1 "Respond to it"
    bool chkReplyOverdueColor = false;
    QString cmbReplyOverdueDelay = QStringLiteral("3 days");
    int cmbReplyOverdueColor = DefaultReplyOverdueColor;
    bool chkAutoPreviewOnlyUnread = true;
    int cmbAfterSingleReplyAction = 0; // 0 "Return to Inbox", 1 "Reply to next"

    // ==== Processing page ====
    // The selected entry's text ("1".."4"); empty while nothing is selected.
    QString cmbAfterReplyingAction;
    QString edtARAMoveProcessed;
    QString edtARAForwardProcessed;
    QString cmbAfterDeletionAction; // "1", "3", "4" or empty
    QString edtADAMoveProcessed;
    QString edtADAForwardProcessed;
    int cmbProcessOrder = poOldestFirst;
    bool chkDontUseInboxOrder = false;
    bool chkOnlyProcessInboxUnread = false;

    // ==== Replying page ====
    bool chkIncludeToRecips = false;
    bool chkIncludeCcRecips = true;
    QStringList lbxIgnoredAddresses; // sorted, lower case
    QString cmbSalutation;
    int cmbMessageFormat = mfSameOrHTML;
    bool chkBayesianDetection = true;
    SpinValue spnMinimumBayesianUsagePercent{0, 100, 20};

    // ==== Sending page ====
    bool chkSendMailImmediately = true;
    bool chkAutoSend = true;
    SpinValue spnAutoSendDelay{1, 1000, 10}; // minutes
    bool chkSendIgnoreTime = false;
    SerialDateTime dtpSendIgnoreFrom = 7.0 / 24.0;
    SerialDateTime dtpSendIgnoreTo = 18.0 / 24.0;
    QStringList lbxExceptions{QStringLiteral("hotmial")}; // sorted
    bool chkCheckAddressesValid = true;

    // ==== Forwarding page ====
    QStringList lbxForwards; // sorted forwarding-recipient texts
    bool chkForwardIncludeRecent = true;
    int cmbForwardReplyAddress = 0; // 0 "Original sender of message", 1 "Default address of Profile"

    // ==== Database page ====
    int cmbAutoBackUp = abuNone; // -1 while nothing is selected
    bool chknewBUfilename = false;
    QString edtBackUpFolder;
    bool chkContactsForResponses = true;
    bool chkContactsForForwards = true;
    bool chkContactsForArchives = true;
    bool chkContactsForRecipients = false;

    // ==== Hidden page ====
    QString edtStationeryFolder;
    QString edtStationeryFile = NoStationeryText;

    // ==== Program-wide values the Options dialog shows and sets ====
    RetrievalMethod RetrieveMethod = RetrievalMethod::NeverSet;
    int SendMethod = smNotSpecified;
    QString MessageRetrievalFolder;
    PopServerSettings PopServer;             // the retrieval account
    SmtpServerSettings SmtpServer;           // the user's outgoing server
    PopServerSettings AuthenticatePopServer; // POP before SMTP
    ImapServerSettings ImapServer;           // the mail program's account
    QString MaildirPath;                      // empty: $MAIL when a Maildir, else ~/Maildir
    // The account whose messages the Inbox's records came from (a key made
    // by MailAccountKey); empty until known.
    QString InboxAccount;
    bool CloseToTray = false;
    bool AlwaysStartInInfo = false;
    bool ConfirmSingleItemDeletion = true;
    bool BeepOnCompletingSlowOperation = false;
    int StarStatus1Star = 10;
    int StarStatus2Star = 20;
    int ExpiredUserStatusMonths = 36;
    bool DisableHistory = false;
    bool DisableStatistics = false;
    bool StrictChangeDetection = false;
    bool AutoCorrectQuickText = false;
    bool AutoCorrectFields = true;
    int NewMessageUsageCount = 0;
    int EmailSoftware = -1; // 0 none, 1 a mail account (IMAP), 5 other; -1 never set
    bool UseRedemption = true; // kept in the settings file; nothing on Linux reads it
    bool OutlookUseCustomSender = false;
    int UISkin = 2;

    // ==== Other program-wide values of the settings file ====
    // View
    int CurrentMode = 0;
    int ViewMessageDlgSizeX = 0;
    int ViewMessageDlgSizeY = 0;
    bool InboxAutoPreview = true;
    bool PendingInboxAutoPreview = false;
    bool OutboxAutoPreview = false;
    bool SentItemsAutoPreview = false;
    bool ShowAllMenuGlyphs = false;
    int ReadingPaneSizeX = 250;
    int ReadingPaneSizeY = 220;
    int ReadingPaneStatus = 0;
    bool AttachmentsPreviewWordWrap = true;
    bool AttachmentsPreviewShinkImages = true;
    QString PreviewFormatsIE = DefaultPreviewFormatsIE;
    QString PreviewFormatsImages = DefaultPreviewFormatsImages;
    QString PreviewFormatsText = DefaultPreviewFormatsText;
    // Defaults
    bool AutoResizeColumnsToFit = true;
    bool ShowGroupingPanel = false;
    int ForwardingDialogSizeX = 0;
    int ForwardingDialogSizeY = 0;
    int ContactsRecentValue = 7;
    int ContactsRecentPeriod = 0;
    bool AttachmentPanelAutoHide = true;
    bool OriginalMessagePanelAutoHide = true;
    QString DefaultAttachmentFolder;
    QString DefaultMessageFolder;
    QString DefaultImageFolder;
    QString DefaultProfileSubject = DefaultProfileSubjectText;
    QString DefaultProfileBody = DefaultProfileBodyCommaText; // kept as its comma text
    bool DefaultProfileHTML = false;
    int DefaultActionInProcessAddresses = 0;
    QString DefaultAddressRetrievalFields;
    // Font sizes in points; 0 is the desktop's normal size. An empty font
    // name is the desktop's normal font.
    int DefaultFontSize = 0;
    QString DefaultFontName;
    QString UnformattedTextSetFontName;
    int UnformattedTextSetFontSize = 0;
    SmtpAddress DefaultEmailAddress;
    QString DefaultResponse;
    QString DefaultResponseSubject;
    // Sending
    bool ReadReceipt = false;
    bool AlwaysShowSendingErrors = true;
    bool RightToLeftMode = false;
    bool ShowBccField = false;
    bool ShowFromField = false;
    bool AlwaysResolveAddresses = true;
    SmtpAddress CCMessagesAddress;
    int CCMessagesField = 1; // 0 To, 1 Cc, 2 Bcc
    SerialDateTime LastCheckDate = 0;
    bool PauseMessageSending = false;
    bool CheckForInternetConnection = true;
    // Kept as stored and written back; nothing reads it: a reply sent
    // through the mail account goes to its outgoing server at once, so
    // there is no Send/Receive to start after a run.
    bool TriggerSendReceiveAfterOLE = true;
    // No copy of a message sent through the mail account stays in its Sent
    // folder (none is filed; the server's own copy goes to the Trash).
    bool OutlookDeleteMessageAfterSend = false;
    bool CheckSpellingBeforeSending = false;
    // Other
    bool UseLiveAutoCorrect = true;
    bool UseLiveSpellChecking = true;
    bool ExpandAllQTFolders = false;
    bool AutomaticQTFiltering = true;
    bool AddSalutationAndSignatureIfNotDefined = true;
    bool HighlightQTItemsWithKeywords = true;
    int LastDailyTaskProcessing = 0;
    // MessageChecking
    bool UnreadMessagesOnly = false;
    int SenderEmailRetrievalMethod = 1; // kept in the settings file; nothing on Linux reads it
    bool AutomaticallyShowOriginalMessage = true;
    int DockedPanelsAnimationSpeed = 500;
    bool TreatMultipleSpacesAsDelimitersInWebForms = false;
    bool MarkAsReadBeforeDelete = false;
    int RetrieveExchangeAddresses = -1; // -1 not asked, 0 no, 1 yes; kept, nothing on Linux reads it
    // Servers
    QString OutlookExportFolder;
    QString PendingMessageFolder;
    bool AlwaysSendMultipartHTML = true;
    // The mail program's login profile: kept in the settings file; nothing
    // on Linux reads it.
    QString ProfileName;
    QString ProfilePassword;
    bool SMTPServerMXRetry = true;
    bool SMTPServerConnectRetry = true;
    bool AlwaysUseMultiThreadSMTPEngine = false;
    int SMTPTimeOut = 120;
    int SMTPServerThreadCount = 5;
    int SMTPServerTimeOut = 120;
    QString SMTPXMailerApp;
    bool PersistentMultiSMTPSend = false;
    QString OverrideCharSet;
    QString OverrideContentTransferEncoding;
    QString DNSHost;
    QString SMTPServerHELOName;
    int ServerLastSendMethod = 0;
    int ServerMaxSendAttempts = 1;
    int ServerResendDelay = 5;
    QString ServerNoSendDomains;
    bool POPShowConnectionErrors = true;
    int POPMaxMessageSize = 0;
    bool AuthenticateSMTPViaPOP = false;
    bool AlwaysCheckForDisconnect = false;
    // Toolbox
    bool ConfirmAllAutomatedActions = false;
    int ChokeDownload = 0;
    bool ExtraSafeEmbeddedImageChecking = false;
    bool NavigateOutlookByEntryID = true;
    bool EncodeSMTPWithAlternateEncoder = true;
    bool AddDoctypeToHTMLSource = false;
    bool StripPRETags = false;
    bool StripWordLineBreaks = true;
    bool DebugLogging = false;
    bool MissingEmbeddedImageWarning = false;
    // Database
    bool UseDBTransactions = true;
    bool ArchiveHistoryAsCSV = false;
    bool FixCommonEmailErrors = false;
    bool GuessFirstLastName = true;
    bool GuessCountry = true;
    QString BackUpFileExtension;
    bool UniqueFilenamesWhenExporting = true;
    bool UpdateFieldsofOldEntry = true;
    bool DBIsExclusive = false;
    bool CompressDBIndexes = false;
    // Inbox
    int DisplayPendingInInbox = 0;
    int DisplayPendingWhenProcessing = 1;
    int PendingMessageOverdueColor = 0x0000FF;
    QString DefaultPendingMessageDelay = QStringLiteral("1 day");
    SerialDateTime DatedPendingMessageStartTime = 7.0 / 24.0;
    int PendingMessageDefaultGlyph = -1;
    // Charts
    QString MainChartVisibleBars = QStringLiteral("1110");
    bool MainChartStackedBars = true;
    bool MainChartShowLegend = true;
    int MainChartStyle = 1;
    int MainChartWeekCount = 52;
    int MainChartGradientColor = 0xD7FFFF;
    int StatsChartsTimeScale = 1;
    int StatsChartsStyle = 0;
    bool StatsChartsVerticalLabels = false;
    bool StatsChartsStackColumns = false;
    bool StatsChartsShowLegends = true;

    // ==== Program-wide lists of the list files ====
    QStringList ContactSearches;
    QStringList HistorySearches;
    QStringList HistoryEmails;
    QStringList RecentFwd;
    QStringList SendAddresses;
    QStringList ReplyHeaderText; // the plain reply/forward header, line by line
    QStringList ReplyHeaderHTML; // the same for HTML
    QStringList DefaultFieldValues; // NAME=value

    // ==== Access operations ====
    // Intervals of the retrieval and sending timers, in milliseconds.
    int GetRetrieveInterval() const;
    int GetSendInterval() const;
    // True when "Except between" is on and the time of day (Now()) lies in
    // its window; a window whose end is not after its start wraps past
    // midnight.
    bool InRetrieveIgnorePeriod() const;
    bool InSendIgnorePeriod() const;
    // When automatic sending may run again at At: At itself, or the end of
    // the sending's "Except between" window when At lies in it.
    SerialDateTime SendIgnorePeriodEnd(SerialDateTime At) const;

    // The combo's text as an action; 2 (replying) or 4 (deletion) when
    // nothing valid is selected.
    int GetAfterReplyingAction() const;
    int GetAfterDeletionAction() const;
    // Selects the action's entry (none when it has none), then applies the
    // Mail-account-only rule: actions that need the mail account fall back
    // to 4 unless messages are retrieved from the mail account.
    void SetAfterReplyingAction(int action);
    void SetAfterDeletionAction(int action);

    bool GetRespondOnDoubleClick() const;
    void SetRespondOnDoubleClick(bool value);
    bool GetForwardReplyAddressIsSender() const;
    void SetForwardReplyAddressIsSender(bool value);
    bool GetCheckAddressesValid() const;
    void SetCheckAddressesValid(bool value);
    // The back-up combo's index; 0 while nothing is selected.
    int GetAutoBackUp() const;
    // Selects that index; nothing is selected for an index with no entry.
    void SetAutoBackUp(int value);

    // clNone while overdue colouring is off.
    int GetReplyOverdueColor() const;
    void SetReplyOverdueColor(int color);
    // The overdue delay in days; 3 when the delay text does not read.
    double GetReplyOverdueDays() const;

    QString GetSalutation() const;
    void SetSalutation(const QString &value);
    // The format combo's index; always plain (2) with a sending method that
    // cannot send HTML.
    int GetMessageFormat() const;
    // The header above a quoted original, with its field tokens.
    QString GetReplyHeader(bool html) const;

    // Empty when every attachment needs confirmation; otherwise the extension
    // list, or "-" when that list is empty.
    QString GetBlockedAttachmentExtensions() const;
    void SetBlockedAttachmentExtensions(const QString &value);

    // The default stationery file when one is set, the stationery folder is
    // set and the file exists; otherwise empty.
    QString GetDefaultStationeryFile() const;
    void SetDefaultStationeryFile(const QString &fileName);
    // The stationery picker; true on OK with the chosen file (empty for none).
    bool SelectStationery(bool offerDefault, QString &fileName);

    bool GuessProductsEnabled();
    bool HasMultipleProfiles();
    int GetDefaultProfileIndex() const;
    // Adds the bare address, lower-cased, to lbxIgnoredAddresses unless it
    // is there already or is no address.
    void AddIgnoredAddress(const QString &text);
    bool AskEmailAddress(const QString &prompt, SmtpAddress &address);
    // Makes sure a sending address is valid, asking for one when it is not.
    bool CheckSenderAddress(SmtpAddress &address);
    bool ShowRespondingOptions();

    bool GetShowNewMessageButton() const;
    void SetShowNewMessageButton(bool value);

    // True for SMTP and direct delivery, and for the mail account when its
    // sending settings override the account's address (its outgoing server
    // takes any sender).
    bool SendMethodAllowsCustomSender(int sendMethod) const;
    // False while sending through the local mail program; explains why when
    // asked. Every call is logged.
    bool CheckSendMethodSupportsHTML(bool explain) const;
    // True when the retrieval folder is empty or contains "INBOX" (any case).
    bool RetrievalFolderIsInbox() const;

    void SetRetrieveMethod(RetrievalMethod value) { RetrieveMethod = value; }
    // The method as Settings.ini keeps it.
    int StoredRetrieveMethod() const { return StoredRetrievalMethod(RetrieveMethod); }
    void SetStoredRetrieveMethod(int number) { RetrieveMethod = RetrievalMethodFromStored(number); }
    void SetEmailSoftware(int value) { EmailSoftware = value; }
};

// The program's live settings.
LiveSettings &Options();

// The same operations on Options().
bool SendMethodAllowsCustomSender(int sendMethod);
bool CheckSendMethodSupportsHTML(bool explain);
bool RetrievalFolderIsInbox();

// A pending delay text ("3 days", "90 minutes") in days; false when it does
// not read.
bool PendingDelayToDays(const QString &text, double &days);

// Sorts a list as the sorted list boxes keep it (case-insensitive).
void SortListBoxItems(QStringList &list);
