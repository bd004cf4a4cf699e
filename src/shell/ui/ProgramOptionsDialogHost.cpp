/*
 * Answers the Options dialog's requests by passing them on to the main window, the live options,
 * the service table and the free functions for profiles, products and mail accounts. The class
 * adds no fields of its own; what it changes lives in those places. A few methods do more than
 * forward: the skin number is kept within its range, a folder choice is taken over only on
 * success, and the two preview methods personalise a text with sample data and fall back to the
 * raw text on an error.
 */
#include "shell/ui/ProgramOptionsDialogHost.h"
#include "data/MessageRecords.h"
#include "fields/Personalization.h"
#include "fields/ui/InsertFieldMenu.h"
#include "mail/MailAccount.h"
#include "mail/MailAccountChange.h"
#include "mail/ui/PendingMessageDialog.h"
#include "platform/AppServices.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/Prompter.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "respond/ForwardRecipients.h"
#include "respond/ui/ForwardingRecipientsDialog.h"
#include "settings/HelpTopics.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/MailRecords.h"
#include "settings/ui/OtherOptionDialogs.h"
#include "shared/ui/EditEntriesDialog.h"
#include "shell/ui/MainWindow.h"
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QSslSocket>
#include <QUrl>

// The settings files and the set-up wizard belong to the main window's run.
void ProgramOptionsDialogHost::SaveEntries()
{
    // With no main window registered nothing is written, and the caller is not told, as the method
    // returns nothing.
    if (RegisteredMainWindow())
        RegisteredMainWindow()->Host().Settings().SaveEntries();
}

void ProgramOptionsDialogHost::SetUpWizard()
{
    // The same guard as in SaveEntries: without a main window the call returns and no wizard
    // appears.
    if (RegisteredMainWindow())
        RegisteredMainWindow()->RunSetUpWizard(false);
}

QString ProgramOptionsDialogHost::SettingsFolder() const { return Services().appServices->SettingsFolder(); }
// Only 0, 1 and 2 are stored; any other number becomes 2, so -1 and 7 both end up as 2.
void ProgramOptionsDialogHost::SetUISkin(int index) { Options().UISkin = (index >= 0 && index <= 2) ? index : 2; }
int ProgramOptionsDialogHost::GetUISkin() const
{
    // The range is checked again on reading, because UISkin is a plain field of the options that
    // can be set without SetUISkin. Only the returned number is corrected; the stored one stays as
    // it is.
    const int skin = Options().UISkin;
    return (skin >= 0 && skin <= 2) ? skin : 2;
}
void ProgramOptionsDialogHost::SetCloseToTray(bool value) { Options().CloseToTray = value; }
bool ProgramOptionsDialogHost::CheckSSLSupportFiles()
{
    // When Qt finds a usable SSL library there is no message, so the dialog can call this each
    // time a secure connection is chosen.
    if (QSslSocket::supportsSsl())
        return true;
    Services().prompter->Message(QStringLiteral("You have not installed the SSL Support Files.  Secure connections "
                                                "need the OpenSSL library (Debian package \"libssl3\").  Install "
                                                "it and restart Vandor Relay."),
                                 MsgKind::Error, mbOK);
    // Qt is asked once more after the message is closed, so the result is its current answer and
    // not simply false.
    return QSslSocket::supportsSsl();
}

bool ProgramOptionsDialogHost::ConfirmMailAccountChange(LiveSettings &Settings)
{
    return ::ConfirmMailAccountChange(Settings, AccountChangeMoment::OptionsOK);
}

// The leading :: is needed in these forwards. Inside the class the bare name finds the member
// first, so GetProfileName(index) without it would call itself without end.
void ProgramOptionsDialogHost::GetProfileIndexList(QStringList &list) { ::GetProfileIndexList(list); }
QString ProgramOptionsDialogHost::GetProfileName(int index) { return ::GetProfileName(index); }
int ProgramOptionsDialogHost::CreateProfile() { return ::CreateProfile(); }
bool ProgramOptionsDialogHost::EditProfile(int index) { return ::EditProfile(index); }
bool ProgramOptionsDialogHost::DeleteProfile(int index) { return ::DeleteProfile(index, true); }
void ProgramOptionsDialogHost::SetProfilePriority(int index, int priority) { ::SetProfilePriority(index, priority); }

// LoadProfile fills name and description directly; email, company and signature are derived from
// the loaded record. When it fails, those last three keep what the caller passed in, so the caller
// must look at the result before showing them.
bool ProgramOptionsDialogHost::ProfileDetails(int index, QString &name, QString &description, QString &email,
                                       QString &company, QString &signature)
{
    ProfileRecord profile;
    if (!LoadProfile(index, name, description, nullptr, profile))
        return false;
    email = FormatSmtpAddress(profile.Sender);
    company = profile.Company;
    // The signature is filled with an empty address and under this profile's own index, while the
    // sample texts further down pass -99 in that place. There is no try block here, so an
    // exception from the personalisation reaches the caller, unlike in the two preview methods.
    PersonalizeTextWithoutMessage(profile.Signature, false, QString(), SmtpAddress(), index, -1, false,
                                  signature);
    return true;
}

void ProgramOptionsDialogHost::GetProductList(QStringList &list) { ::GetProductList(list, false); }
QString ProgramOptionsDialogHost::GetProductName(int index) { return ::GetProductName(index); }
int ProgramOptionsDialogHost::CreateProduct() { return ::CreateProduct(QString()); }
bool ProgramOptionsDialogHost::EditProduct(int index) { return ::EditProduct(index); }
bool ProgramOptionsDialogHost::DeleteProduct(int index) { return ::DeleteProduct(index, true); }

bool ProgramOptionsDialogHost::SelectMailAccountFolder(const QString &prompt, bool allowInbox, QString &folder)
{
    // The folders come from the mail account through the folder picker.
    QString chosen = folder;
    // The picker works on a copy, so folder keeps its old value when the choice is not completed,
    // even if the picker has already changed its argument.
    if (!Services().mailFolderPicker->SelectFolder(prompt, chosen, allowInbox))
        return false;
    folder = chosen;
    return true;
}

bool ProgramOptionsDialogHost::EditForwardingRecipients(QString &text)
{
    // The host has no window of its own, so it hands over whichever window is active at the
    // moment; that is null when the program has none.
    return ::EditForwardingRecipients(text, QApplication::activeWindow());
}

QString ProgramOptionsDialogHost::ForwardRecipientsCaption(const QString &text)
{
    return GetForwardRecipientsCaption(text);
}

void ProgramOptionsDialogHost::ShowPendingOptions() { ::ShowPendingOptions(); }

void ProgramOptionsDialogHost::ShowInsertFieldPopup(QWidget *under, QComboBox *target)
{
    Services().insertFieldPopup->Show(under, target, QStringList());
}

bool ProgramOptionsDialogHost::EditEmailAddressList(const QString &prompt, QStringList &list)
{
    return RunAddressListDialog(prompt, list);
}

QString ProgramOptionsDialogHost::PersonalizeSalutation(const QString &text, bool nameKnown)
{
    // Both samples have the same address and differ only in the name. With nameKnown false the
    // name is empty, which lets the user see how the salutation reads for a sender without one.
    const SmtpAddress sender = nameKnown ? MakeSmtpAddress(QStringLiteral("john.sample@example.com"),
                                                            QStringLiteral("John Sample"))
                                          : MakeSmtpAddress(QStringLiteral("john.sample@example.com"), QString());
    QString out;
    try {
        PersonalizeTextWithoutMessage(text, false, QString(), sender, -99, -1, false, out);
    } catch (const std::exception &e) {
        // The log entry carries the routine name "cmbSalutationChange", not the name of this
        // method; search the log for that.
        LogError(Routine("cmbSalutationChange"), e);
        // An exception can leave out partly filled, so it is replaced by the text as typed. The
        // preview then shows the unfilled fields and the dialog goes on.
        out = text;
    }
    return out;
}

QString ProgramOptionsDialogHost::PersonalizeReplyHeader(const QString &text)
{
    QString out;
    try {
        // The sample message and addresses consist of placeholder words such as SUBJECT and TO
        // RECIPIENTS, so the user can tell in the preview which value went where.
        const OutgoingMessage message = MakeOutgoingMessage(QStringLiteral("SUBJECT"), QStringLiteral("BODY"), QString(), false,
                                               QString(), false);
        // The date is handed over as ready text, which is why the words MESSAGE DATE can take its
        // place.
        PersonalizeTextForMessage(text, false, QStringLiteral("MESSAGE DATE"),
                                  MakeSmtpAddress(QStringLiteral("to.recipients@example.com"),
                                                  QStringLiteral("TO RECIPIENTS")),
                                  MakeSmtpAddress(QStringLiteral("a.sender@example.com"), QStringLiteral("A SENDER")),
                                  message, -99, -1, false, out);
    } catch (const std::exception &e) {
        LogError(Routine("UpdateReplyHeaderPreview"), e);
        out = text;
    }
    return out;
}

bool ProgramOptionsDialogHost::EditReplyHeader(QStringList &plain, QStringList &html)
{
    // The dialog takes html before plain, the reverse of this method's own parameters. Both are a
    // QStringList, so swapping them would compile and silently exchange the two headers.
    return ShowSnippetEditDialog(QStringLiteral("Edit Reply/Forward Header"),
                                 QStringLiteral("The text that is added above the original message when replying or "
                                                "forwarding:"),
                                 QStringLiteral("Use custom header for Rich Text (HTML) messages:"), html, plain);
}

void ProgramOptionsDialogHost::OpenSettingsFolder(const QString &folder)
{
    // fromLocalFile builds a proper file URL from the path; a plain string would be misread where
    // the path contains characters such as # or %.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

// The owner window stays unnamed because the free function takes only the topic.
void ProgramOptionsDialogHost::ShowHelpTopic(QWidget *, const QString &topic) { ::ShowHelpTopic(topic); }

