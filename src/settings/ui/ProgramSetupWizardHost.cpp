/*
 * Gives the setup wizard its way to the program's profiles, products, database, mail accounts,
 * folder picker and help. The methods mostly forward to free functions, to theDataModule or to the
 * objects held by Services(), and hand results back through reference parameters, with a bool for
 * success where a call can fail. Nothing is kept in the object between calls. The data module may
 * be absent and is tested before use; the Services() members are used untested, so they must be
 * set before folder picking, the SSL check or help is asked for.
 */
#include "settings/ui/ProgramSetupWizardHost.h"
#include "settings/HelpTopics.h"
#include "data/DataModule.h"
#include "fields/Personalization.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/FormatSettings.h"
#include "platform/Folders.h"
#include "platform/Hourglass.h"
#include "platform/Text.h"
#include "records/Products.h"
#include "records/Profiles.h"
#include "mail/AccountCertificateStore.h"
#include "mail/MailProgramAccounts.h"
#include "mail/MailAccount.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"
#include "shared/MailRecords.h"
#include "shared/GeneralRoutines.h"
#include "platform/ProgramServices.h"
#include "settings/ui/OptionsDialog.h"

// The leading :: is needed: without it the name would resolve to this method, which would call
// itself without end.
void ProgramSetupWizardHost::LoadDefaultProfile(ProfileRecord &profile) { ::LoadDefaultProfile(profile); }
void ProgramSetupWizardHost::SaveDefaultProfile(const ProfileRecord &profile) { ::SaveDefaultProfile(profile); }

// False also means "cannot tell": a missing data module, a missing table or an active filter all
// give false. Only an unfiltered table with a record count of 0 gives true.
bool ProgramSetupWizardHost::ProfilesTableEmpty()
{
    return theDataModule && theDataModule->tblProfiles && !theDataModule->tblProfiles->Filtered() && theDataModule->tblProfiles->RecordCount() == 0;
}

void ProgramSetupWizardHost::GetProductNames(QStringList &names) { ::GetProductList(names, true); }
void ProgramSetupWizardHost::ImportProductNames(const QStringList &names) { ::ImportProductNames(names); }

void ProgramSetupWizardHost::SaveDatabase()
{
    // Without a data module the save is skipped silently, and the caller gets no sign of it.
    if (theDataModule)
        theDataModule->SaveDatabase();
}

QString ProgramSetupWizardHost::PersonalizeSignature(const QString &signature, const ProfileRecord &profile,
                                                     const SmtpAddress &sender)
{
    // Filled by PersonalizeText on success, or with the unchanged signature on failure, so the
    // caller gets a text to show either way.
    QString out;
    try {
        const OutgoingMessage message = MakePlainOutgoingMessage(QString(), QString(), false);
        PersonalizeText(signature,
                        {.HTML = false,
                         .MessageDateText = DateTimeToStr(Now()),
                         .Sender = sender,
                         .Message = message,
                         .Profile = profile,
                         .ContactIndex = -1,
                         .ShowErrors = false},
                        nullptr, out);
    } catch (const std::exception &e) {
        // The log entry carries the name UpdateSignaturePreview, not this method's; search the log
        // for that.
        LogError(Routine("UpdateSignaturePreview"), e);
        // Replaces whatever PersonalizeText had written to out before it threw.
        out = signature;
    }
    return out;
}

QList<MailProgramAccount> ProgramSetupWizardHost::GetAccounts() { return MailProgramAccounts(); }

bool ProgramSetupWizardHost::GetAccountPOPSettings(const QString &account, PopServerSettings &settings)
{
    // An empty account name selects the default account: "" takes the first call, "Work" the
    // second. The SMTP and IMAP lookups below follow the same rule.
    return account.isEmpty() ? GetDefaultMailProgramAccountPOPSettings(settings)
                             : GetMailProgramAccountPOPSettings(account, settings);
}

bool ProgramSetupWizardHost::GetAccountSMTPSettings(const QString &account, SmtpServerSettings &settings)
{
    return account.isEmpty() ? GetDefaultMailProgramAccountSMTPSettings(settings)
                             : GetMailProgramAccountSMTPSettings(account, settings);
}

bool ProgramSetupWizardHost::GetAccountIMAPSettings(const QString &account, ImapServerSettings &settings)
{
    return account.isEmpty() ? GetDefaultMailProgramAccountIMAPSettings(settings)
                             : GetMailProgramAccountIMAPSettings(account, settings);
}

bool ProgramSetupWizardHost::GetDefaultAccountSender(SmtpAddress &sender, QString &company)
{
    return GetDefaultMailProgramAccountSender(sender, company);
}

// The wizard's account is stored only at Finish; until then it is the
// account whose server certificate the user may trust.
bool ProgramSetupWizardHost::CreateMailFolder(const ImapServerSettings &account, const QString &name, QString &folder)
{
    // Must stay a named local: an unnamed temporary would be destroyed at the end of its own
    // statement, before the folder call runs.
    const ScopedImapAccountUnderTest underTest(account);
    // The caller's folder is overwritten even on failure, and an empty result is the only sign
    // that the creation failed.
    folder = CreateMailAccountFolder(account, MailAccountRootFolder, name, true, true);
    return !folder.isEmpty();
}

bool ProgramSetupWizardHost::SelectMailFolder(const ImapServerSettings &account, const QString &prompt, bool allowInbox,
                                              QString &folder)
{
    // Stays alive until the picker has returned, since the return expression is evaluated before
    // locals are destroyed.
    const ScopedImapAccountUnderTest underTest(account);
    return Services().mailFolderPicker->SelectAccountFolder(prompt, folder, allowInbox, account);
}

bool ProgramSetupWizardHost::CheckSSLSupportFiles() { return Services().optionsDialogHost->CheckSSLSupportFiles(); }

void ProgramSetupWizardHost::ShowHelpTopic(QWidget *owner, const QString &topic)
{
    Services().optionsDialogHost->ShowHelpTopic(owner, topic);
}

