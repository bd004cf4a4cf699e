#include "settings/LiveSettings.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "settings/MainServices.h"
#include "settings/ProfileProductLists.h"
#include "settings/SettingsDialogs.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "settings/WindowPlaces.h"
#include <QFileInfo>
#include <algorithm>
#include <cmath>

const QString NoStationeryText = QStringLiteral("< None >");

const QString DefaultBlockedAttachmentExtensions = QStringLiteral(
    "*.ade,*.adp,*.app,*.asp,*.bas,*.bat,*.cer,*.chm,*.cmd,*.com,*.cpl,*.crt,*.csh,*.exe,*.fxp,*.hlp,*.hta,*.inf,"
    "*.ins,*.isp,*.its,*.js,*.jse,*.ksh,*.lnk,*.mad,*.maf,*.mag,*.mam,*.maq,*.mar,*.mas,*.mat,*.mau,*.mav,*.maw,"
    "*.mda,*.mdb,*.mde,*.mdt,*.mdw,*.mdz,*.msc,*.msi,*.msp,*.mst,*.ops,*.pcd,*.pif,*.prf,*.prg,*.pst,*.reg,*.scf,"
    "*.scr,*.sct,*.shb,*.shs,*.tmp,*.url,*.vb,*.vbe,*.vbs,*.vsmacros,*.vss,*.vst,*.vsw,*.ws,*.wsc,*.wsf,*.wsh");

const QStringList AfterReplyingActionEntries{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                             QStringLiteral("4")};
const QStringList AfterDeletionActionEntries{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("4")};

const QString DefaultPreviewFormatsIE = QStringLiteral("*.html;*.htm;*.xml;*.doc;*.xls;*.ppt;*.pdf");
const QString DefaultPreviewFormatsImages =
    QStringLiteral("*.pcx;*.jpeg;*.jpg;*.jpe;*.bmp;*.ico;*.emf;*.wmf;*.tif;*.tiff;*.fax;*.bw;*.rgb;*.rgba;*.sgi;"
                   "*.cel;*.pcd;*.cut;*.gif;*.rla;*.rpf;*.psd;*.pdd;*.psp;*.png");
const QString DefaultPreviewFormatsText = QStringLiteral("*.csv;*.txt;*.rtf");
const QString DefaultProfileSubjectText = QStringLiteral("Your Message has been received!");
const QString DefaultProfileBodyCommaText =
    QStringLiteral("\"Thank you for emailing us.\",,\"Your message has been queued and we will respond within "
                   "24-48 hours.\",,\"Thank you\",,Webmaster");

namespace {
const QString MailAccountOnlyMessage =
    QStringLiteral("The selected processing method is only available when retrieving from your mail account (IMAP).");

// A pending delay text ("3 days", "90 minutes") in days; false when it does
// not read: the unit is the first of MINUTE, HOUR, DAY, WEEK, MONTH, YEAR found
// in the text (any case), the number is the text before the first blank.
bool DelayTextToDays(const QString &text, double &days)
{
    struct Unit {
        const char *word;
        double days;
    };
    static const Unit units[] = {{"MINUTE", 1.0 / 1440.0}, {"HOUR", 1.0 / 24.0}, {"DAY", 1.0},
                                 {"WEEK", 7.0},           {"MONTH", 30.0},      {"YEAR", 365.0}};
    double factor = 0;
    for (const Unit &u : units) {
        if (PosText(QLatin1String(u.word), text) > 0) {
            factor = u.days;
            break;
        }
    }
    if (factor == 0)
        return false;
    int number = 0;
    if (!TryStrToInt(TextBefore(text, QStringLiteral(" "), false), number))
        return false;
    days = number * factor;
    return true;
}

// The time of day in whole milliseconds, so that a moment equal to a window's
// end compares equal whatever date it was added to.
qint64 TimeOfDayMs(SerialDateTime value) { return RoundHalfEven(Frac(value) * 86400000.0); }

bool InWindow(bool enabled, SerialDateTime from, SerialDateTime to, SerialDateTime at)
{
    if (!enabled)
        return false;
    const qint64 now = TimeOfDayMs(at);
    const qint64 f = TimeOfDayMs(from);
    const qint64 t = TimeOfDayMs(to);
    if (t > f)
        return f < now && now < t;
    return now > f || now < t;
}

int ActionFromText(const QString &text, int fallback)
{
    int value = 0;
    return TryStrToInt(text, value) ? value : fallback;
}
}

// ---- Timers ----------------------------------------------------------------------

int LiveSettings::GetRetrieveInterval() const { return spnAutoRetrieveDelay.Value() * 60000; }

int LiveSettings::GetSendInterval() const { return spnAutoSendDelay.Value() * 60000; }

bool LiveSettings::InRetrieveIgnorePeriod() const
{
    return InWindow(chkRetrieveIgnoreTime, dtpRetrieveIgnoreFrom, dtpRetrieveIgnoreTo, Now());
}

bool LiveSettings::InSendIgnorePeriod() const
{
    return InWindow(chkSendIgnoreTime, dtpSendIgnoreFrom, dtpSendIgnoreTo, Now());
}

SerialDateTime LiveSettings::SendIgnorePeriodEnd(SerialDateTime At) const
{
    if (!InWindow(chkSendIgnoreTime, dtpSendIgnoreFrom, dtpSendIgnoreTo, At))
        return At;
    // The end on the day of At, or on the next day when it is past.
    SerialDateTime end = std::floor(At) + Frac(dtpSendIgnoreTo);
    if (end <= At)
        end += 1;
    return end;
}

// ---- Original-message actions -----------------------------------------------------

int LiveSettings::GetAfterReplyingAction() const { return ActionFromText(cmbAfterReplyingAction, omaPromptForFolder); }

int LiveSettings::GetAfterDeletionAction() const { return ActionFromText(cmbAfterDeletionAction, omaDelete); }

void LiveSettings::SetAfterReplyingAction(int action)
{
    const QString text = IntToStr(action);
    if (text == cmbAfterReplyingAction)
        return;
    cmbAfterReplyingAction = AfterReplyingActionEntries.contains(text) ? text : QString();
    const int now = GetAfterReplyingAction();
    if ((now == omaMoveToFolder || now == omaPromptForFolder) && RetrieveMethod != RetrievalMethod::ImapAccount) {
        if (OptionsDialogVisible)
            ShowError(MailAccountOnlyMessage);
        cmbAfterReplyingAction = QStringLiteral("4");
    }
}

void LiveSettings::SetAfterDeletionAction(int action)
{
    const QString text = IntToStr(action);
    if (text == cmbAfterDeletionAction)
        return;
    cmbAfterDeletionAction = AfterDeletionActionEntries.contains(text) ? text : QString();
    if (GetAfterDeletionAction() == omaMoveToFolder && RetrieveMethod != RetrievalMethod::ImapAccount) {
        if (OptionsDialogVisible)
            ShowError(MailAccountOnlyMessage);
        cmbAfterDeletionAction = QStringLiteral("4");
    }
}

// ---- Simple two-way settings -----------------------------------------------------

bool LiveSettings::GetRespondOnDoubleClick() const { return cmbDoubleClickAction == 1; }

void LiveSettings::SetRespondOnDoubleClick(bool value) { cmbDoubleClickAction = value ? 1 : 0; }

bool LiveSettings::GetForwardReplyAddressIsSender() const { return cmbForwardReplyAddress == 0; }

void LiveSettings::SetForwardReplyAddressIsSender(bool value) { cmbForwardReplyAddress = value ? 0 : 1; }

bool LiveSettings::GetCheckAddressesValid() const { return chkCheckAddressesValid; }

void LiveSettings::SetCheckAddressesValid(bool value) { chkCheckAddressesValid = value; }

int LiveSettings::GetAutoBackUp() const
{
    return (cmbAutoBackUp >= abuNone && cmbAutoBackUp <= abuDailyOrOnClosure) ? cmbAutoBackUp : abuNone;
}

void LiveSettings::SetAutoBackUp(int value)
{
    cmbAutoBackUp = (value >= abuNone && value <= abuDailyOrOnClosure) ? value : -1;
}

// ---- Overdue colouring ---------------------------------------------------------------

int LiveSettings::GetReplyOverdueColor() const { return chkReplyOverdueColor ? cmbReplyOverdueColor : clNone; }

void LiveSettings::SetReplyOverdueColor(int color)
{
    if (color == clNone) {
        chkReplyOverdueColor = false;
        cmbReplyOverdueColor = DefaultReplyOverdueColor;
    } else {
        chkReplyOverdueColor = true;
        cmbReplyOverdueColor = color;
    }
}

double LiveSettings::GetReplyOverdueDays() const
{
    double days = 0;
    return DelayTextToDays(cmbReplyOverdueDelay, days) ? days : 3.0;
}

// ---- Replying ---------------------------------------------------------------------------

QString LiveSettings::GetSalutation() const { return cmbSalutation; }

void LiveSettings::SetSalutation(const QString &value) { cmbSalutation = value; }

int LiveSettings::GetMessageFormat() const
{
    return CheckSendMethodSupportsHTML(false) ? cmbMessageFormat : mfAlwaysPlain;
}

QString LiveSettings::GetReplyHeader(bool html) const
{
    const QString htmlText = JoinLinesCRLF(ReplyHeaderHTML);
    if (html && !htmlText.isEmpty())
        return htmlText;
    const QString plainText = JoinLinesCRLF(ReplyHeaderText);
    if (html)
        return TextToHtml(plainText, false, QString(), 0);
    return plainText;
}

// ---- Attachments --------------------------------------------------------------------

QString LiveSettings::GetBlockedAttachmentExtensions() const
{
    if (!rdbBlockedAttachSelected)
        return QString();
    return edtBlockedAttach.isEmpty() ? QStringLiteral("-") : edtBlockedAttach;
}

void LiveSettings::SetBlockedAttachmentExtensions(const QString &value)
{
    if (value.isEmpty()) {
        edtBlockedAttach = DefaultBlockedAttachmentExtensions;
        rdbBlockedAttachSelected = false;
    } else if (value == QLatin1String("-")) {
        edtBlockedAttach.clear();
        rdbBlockedAttachSelected = true;
    } else {
        edtBlockedAttach = value;
        rdbBlockedAttachSelected = true;
    }
}

// ---- Stationery -----------------------------------------------------------------------

QString LiveSettings::GetDefaultStationeryFile() const
{
    if (edtStationeryFile == NoStationeryText || edtStationeryFolder.isEmpty() || edtStationeryFile.isEmpty())
        return QString();
    return QFileInfo(edtStationeryFile).isFile() ? edtStationeryFile : QString();
}

void LiveSettings::SetDefaultStationeryFile(const QString &fileName)
{
    edtStationeryFile = fileName.isEmpty() ? NoStationeryText : fileName;
}

bool LiveSettings::SelectStationery(bool offerDefault, QString &fileName)
{
    QString chosen;
    bool useAsDefault = false;
    if (!Services().settingsDialogs->ShowStationeryDialog(offerDefault, chosen, useAsDefault))
        return false;
    fileName = chosen == NoStationeryText ? QString() : chosen;
    if (offerDefault && useAsDefault)
        SetDefaultStationeryFile(fileName);
    return true;
}

// ---- Profiles and products ------------------------------------------------------------

bool LiveSettings::GuessProductsEnabled()
{
    if (lbxProducts.isEmpty())
        Services().profileProductLists->FillProductList(lbxProducts);
    return chkGuessProducts && !lbxProducts.isEmpty();
}

bool LiveSettings::HasMultipleProfiles()
{
    if (lbxProfiles.isEmpty())
        Services().profileProductLists->FillProfileList(lbxProfiles);
    return lbxProfiles.size() > 1;
}

int LiveSettings::GetDefaultProfileIndex() const
{
    if (DefaultProfile.isEmpty())
        return -1;
    return Services().profileProductLists->GetProfileIndex(DefaultProfile);
}

// ---- Addresses ------------------------------------------------------------------------

void LiveSettings::AddIgnoredAddress(const QString &text)
{
    const QString address = ExtractBareAddress(text);
    if (Pos(QStringLiteral("@"), address) <= 1)
        return;
    for (const QString &entry : std::as_const(lbxIgnoredAddresses))
        if (SameText(entry, address))
            return;
    const QString lower = LowerCase(address);
    const auto at = std::upper_bound(lbxIgnoredAddresses.begin(), lbxIgnoredAddresses.end(), lower,
                                     [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
    lbxIgnoredAddresses.insert(at, lower);
}

bool LiveSettings::AskEmailAddress(const QString &prompt, SmtpAddress &address)
{
    QString name = address.Name;
    QString email = address.Address;
    if (!Services().settingsDialogs->ShowEmailAddressDialog(prompt, name, email))
        return false;
    address = MakeSmtpAddress(email, name);
    return true;
}

bool LiveSettings::CheckSenderAddress(SmtpAddress &address)
{
    const auto isValid = [](const SmtpAddress &a) { return IsValidEmailAddress(a, true, false); };
    if (isValid(address))
        return true;
    if (MessageDlg(QStringLiteral("You have not specified a valid sender (reply) address.  Do you want to do so now?"),
                   MsgKind::Confirmation, mbYesNo) != mrYes)
        return false;
    bool confirmed = false;
    do {
        confirmed = AskEmailAddress(QStringLiteral("Specify the sender (reply) address for your message:"), address);
    } while (confirmed && !isValid(address));
    if (confirmed && !HasSmtpAddress(DefaultEmailAddress))
        DefaultEmailAddress = address;
    return confirmed;
}

bool LiveSettings::ShowRespondingOptions()
{
    return Services().settingsDialogs->ShowRespondingOptionsDialog();
}

// ---- "New Message" button ----------------------------------------------------------------

bool LiveSettings::GetShowNewMessageButton() const { return NewMessageUsageCount > 10; }

void LiveSettings::SetShowNewMessageButton(bool value)
{
    if (value != GetShowNewMessageButton())
        NewMessageUsageCount = value ? 11 : -1000;
}

// ---- Free operations ------------------------------------------------------------------

LiveSettings &Options()
{
    static LiveSettings settings;
    return settings;
}

bool LiveSettings::SendMethodAllowsCustomSender(int sendMethod) const
{
    switch (sendMethod) {
    case smSMTP:
    case smDirect: return true;
    case smMailAccount: return OutlookUseCustomSender;
    default: return false;
    }
}

bool LiveSettings::CheckSendMethodSupportsHTML(bool explain) const
{
    const bool result = SendMethod != smLocalMailProgram;
    if (!result && explain)
        ShowInfo(QStringLiteral("You are currently using the option to send via your email software.  This sending "
                                "method does not support HTML (Rich Text) formatted messages.  If you wish to send "
                                "HTML messages you will need to change your sending to ") +
                 (EmailSoftware == 1 ? QStringLiteral("your mail account") : QStringLiteral("SMTP")) +
                 QStringLiteral(" under ") + WindowPlaces::OptionsSending + QLatin1Char('.'));
    Log(Routine("CheckSendMethodSupportsHTML"),
        QStringLiteral("%1 Supports HTML?: %2").arg(SendMethod).arg(BooleanToStr(result)));
    return result;
}

bool LiveSettings::RetrievalFolderIsInbox() const
{
    return MessageRetrievalFolder.isEmpty() || PosText(QStringLiteral("INBOX"), MessageRetrievalFolder) > 0;
}

bool SendMethodAllowsCustomSender(int sendMethod) { return Options().SendMethodAllowsCustomSender(sendMethod); }

bool CheckSendMethodSupportsHTML(bool explain) { return Options().CheckSendMethodSupportsHTML(explain); }

bool RetrievalFolderIsInbox() { return Options().RetrievalFolderIsInbox(); }

bool PendingDelayToDays(const QString &text, double &days) { return DelayTextToDays(text, days); }

void SortListBoxItems(QStringList &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const QString &a, const QString &b) { return CompareText(a, b) < 0; });
}
