#include "records/Profiles.h"
#include "platform/Errors.h"
#include "data/FieldNames.h"

#include "data/TableHelpers.h"
#include "platform/Hourglass.h"
#include "platform/Prompter.h"
#include "platform/Text.h"
#include "platform/ProgramServices.h"
#include "records/RecordDialogs.h"
#include "records/RecordsCommon.h"
#include "shared/HtmlText.h"
#include "shared/GeneralRoutines.h"
#include "settings/LiveSettings.h"

using namespace records;

namespace {

const QString ByPriority = QStringLiteral("ByPriority");

// The last look-up: Index and name.
NameIndexCache g_cache(&DataModule::tblProfiles, &DataModule::LocateProfileByIndex, &DataModule::LocateProfileByName,
                       &DataModule::ProfilesStamp);

// The Profiles table in priority order.
Table &Profiles()
{
    Table &t = *DM().tblProfiles;
    if (t.IndexName() != ByPriority)
        t.SetIndexName(ByPriority);
    return t;
}

SmtpAddress SenderOfCurrent(Table &t)
{
    SmtpAddress a;
    a.Name = t.FieldByName(FieldNames::Profiles::FullName).AsString();
    a.Address = t.FieldByName(FieldNames::Profiles::Email).AsString();
    return a;
}

} // namespace

// ---------------------------------------------------------------------------
// Saving and deleting

int SaveProfile(bool New, int Index, const QString &Name, bool Interactive, bool Default, const QStringList *Rules,
                const QStringList *CustomFields, const ProfileRecord &Profile, const QString &Description)
{
    Table *t = nullptr;
    try {
        DataModule &dm = DM();
        t = &Profiles();
        int count = 0;
        if (New) {
            count = dm.DBVdr().SelectValue(QStringLiteral("SELECT COUNT(*) FROM ") + TableNames::Profiles, {}, 0).toInt();
            t->Append();
        } else {
            if (t->CurrentKey() != Index && !dm.LocateProfileByIndex(Index))
                throw EError(QStringLiteral("Unable to locate the selected Profile (%1)").arg(Index));
            t->Edit();
        }
        const QString name = Trim(Name);
        t->FieldByName(FieldNames::Profiles::Name).SetAsString(name);
        t->FieldByName(FieldNames::Profiles::Description).SetAsString(Description);
        t->FieldByName(FieldNames::Profiles::Email).SetAsString(Profile.Sender.Address);
        t->FieldByName(FieldNames::Profiles::FullName).SetAsString(Profile.Sender.Name);
        t->FieldByName(FieldNames::Profiles::Company).SetAsString(Profile.Company);
        if (!SameText(Profile.Website, QStringLiteral("http://")))
            t->FieldByName(FieldNames::Profiles::Website).SetAsString(AddHttpPrefix(Profile.Website));
        t->FieldByName(FieldNames::Profiles::Signature).SetAsString(Profile.Signature);
        t->FieldByName(FieldNames::Profiles::HTMLSignature).SetAsString(Profile.HTMLSignature);
        t->FieldByName(FieldNames::Profiles::CustomHTMLSignature).SetAsBoolean(Profile.CustomHTMLSignature);
        if (CustomFields)
            AssignMemoFromStrings(t->FieldByName(FieldNames::Profiles::CustomFields), *CustomFields);
        if (Rules)
            AssignMemoFromStrings(t->FieldByName(FieldNames::Profiles::Rules), *Rules);
        t->FieldByName(FieldNames::Profiles::Active).SetAsBoolean(true);
        if (New)
            t->FieldByName(FieldNames::Profiles::Priority).SetAsInteger(Default ? -1 : count + 10000);
        t->FieldByName(FieldNames::Profiles::AcknowledgeReceipt).SetAsBoolean(false);
        t->Post();
        ResetProfileCache();
        if (Default)
            Options().DefaultProfile = name;
        return int(t->CurrentKey());
    } catch (const std::exception &e) {
        CancelQuietly(t);
        ReportRecordError(Routine("SaveProfile"), e, Interactive,
                          QStringLiteral("An error was encountered %1 your Profile:")
                                  .arg(New ? QStringLiteral("creating") : QStringLiteral("editing")) +
                              CRLF2);
        return -1;
    }
}

bool DeleteProfile(int Index, bool Interactive)
{
    try {
        DataModule &dm = DM();
        if (!dm.LocateProfileByIndex(Index))
            throw EError(QStringLiteral("Unable to locate profile"));
        dm.tblProfiles->Delete();
        ResetProfileCache();
        const QString sql =
            QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?")
                .arg(Database::QuoteName(TableNames::Inbox), Database::QuoteName(FieldNames::Inbox::Profile));
        if (!dm.ExecuteSQL(dm.tblInbox, sql, {-1, Index}))
            throw EDatabaseError(QStringLiteral("The Inbox messages of the profile could not be updated"));
        return true;
    } catch (const std::exception &e) {
        ReportRecordError(Routine("DeleteProfile"), e, Interactive, QStringLiteral("An error was encountered:"));
        return false;
    }
}

// ---------------------------------------------------------------------------
// The wizard

bool ShowProfileDialog(int Index, bool New)
{
    if (Index > 0 && !DM().LocateProfileByIndex(Index))
        throw EError(QStringLiteral("Unable to locate the selected Profile item"));
    return Services().recordDialogs->RunProfileWizard(Index, New);
}

int CreateProfile()
{
    const int template_ = GetProfileIndex(Options().DefaultProfile);
    if (!ShowProfileDialog(template_, true))
        return -1;
    return int(DM().tblProfiles->CurrentKey());
}

bool EditProfile(int Index) { return ShowProfileDialog(Index, false); }

// ---------------------------------------------------------------------------
// Look-ups

void ResetProfileCache() { g_cache.Reset(); }

QString GetProfileName(int Index) { return g_cache.Name(Index); }

void GetProfileName(int Index, QString &Name) { Name = GetProfileName(Index); }

int GetProfileIndex(const QString &Name) { return g_cache.Index(Name); }

void GetProfileIndexList(QStringList &List)
{
    List.clear();
    QString firstActiveName;
    bool defaultFound = false;
    try {
        Table &t = Profiles();
        const QString defaultName = Options().DefaultProfile;
        for (t.First(); !t.Eof(); t.Next()) {
            if (!t.FieldByName(FieldNames::Profiles::Active).AsBoolean())
                continue;
            const QString name = t.FieldByName(FieldNames::Profiles::Name).AsString();
            if (List.isEmpty())
                firstActiveName = name;
            List << IntToStr(t.FieldByName(FieldNames::Profiles::Index).AsInteger());
            defaultFound = defaultFound || name == defaultName;
        }
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("GetProfileIndexList")), QStringLiteral("Error: ") + ErrorText(e));
    }
    if (!defaultFound && !List.isEmpty())
        Options().DefaultProfile = firstActiveName;
}

void SetProfilePriority(int Index, int Priority)
{
    Table *t = nullptr;
    try {
        DataModule &dm = DM();
        t = dm.tblProfiles;
        if (!dm.LocateProfileByIndex(Index))
            return;
        t->Edit();
        t->FieldByName(FieldNames::Profiles::Priority).SetAsInteger(Priority);
        t->Post();
    } catch (const std::exception &e) {
        CancelQuietly(t);
        Log(Routine(QStringLiteral("SetProfilePriority")), QStringLiteral("Error: ") + ErrorText(e));
    }
}

bool IsProfileInList(int Index, const QString &List) { return IsIndexInStoredList(Index, List); }

SmtpAddress GetProfileSenderAddress(int Profile, bool FirstValidWhenNone)
{
    SmtpAddress result;
    try {
        DataModule &dm = DM();
        Table &t = Profiles();
        if (dm.LocateProfileByIndex(Profile))
            result = SenderOfCurrent(t);
        if (FirstValidWhenNone && NoSmtpAddress(result)) {
            for (t.First(); !t.Eof(); t.Next()) {
                result = SenderOfCurrent(t);
                if (!NoSmtpAddress(result))
                    break;
            }
        }
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("GetProfileSenderAddress")), QStringLiteral("Error: ") + ErrorText(e));
    }
    return result;
}

// ---------------------------------------------------------------------------
// The profile record

void ClearProfile(ProfileRecord &Profile) { Profile = ProfileRecord(); }

void SetProfileRecord(const SmtpAddress &Sender, const QString &Company, const QString &WebSite,
                      const QString &Signature, const QString &HTMLSignature, bool CustomHTMLSignature,
                      ProfileRecord &Profile)
{
    Profile.Sender = Sender;
    Profile.Company = Company;
    Profile.Website = WebSite;
    Profile.Signature = Signature;
    Profile.HTMLSignature = HTMLSignature;
    Profile.CustomHTMLSignature = CustomHTMLSignature;
}

bool LoadProfile(int Index, QString &Name, QString &Description, QStringList *CustomFields, ProfileRecord &Profile)
{
    Name.clear();
    Description.clear();
    if (CustomFields)
        CustomFields->clear();
    ClearProfile(Profile);
    try {
        DataModule &dm = DM();
        if (!dm.LocateProfileByIndex(Index))
            return false;
        Table &t = *dm.tblProfiles;
        Name = t.FieldByName(FieldNames::Profiles::Name).AsString();
        Description = t.FieldByName(FieldNames::Profiles::Description).AsString();
        SetProfileRecord(SenderOfCurrent(t), t.FieldByName(FieldNames::Profiles::Company).AsString(),
                         t.FieldByName(FieldNames::Profiles::Website).AsString(),
                         t.FieldByName(FieldNames::Profiles::Signature).AsString(),
                         t.FieldByName(FieldNames::Profiles::HTMLSignature).AsString(),
                         t.FieldByName(FieldNames::Profiles::CustomHTMLSignature).AsBoolean(), Profile);
        if (CustomFields)
            *CustomFields = GetMemoLines(t.FieldByName(FieldNames::Profiles::CustomFields));
        return true;
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("LoadProfile")), QStringLiteral("Error: ") + ErrorText(e));
        return false;
    }
}

QString GetProfileSignature(const ProfileRecord &Profile, bool HTML)
{
    if (!HTML)
        return Profile.Signature;
    if (Profile.CustomHTMLSignature)
        return Profile.HTMLSignature;
    return TextToHtml(Profile.Signature, false, QString(), 0);
}

// ---------------------------------------------------------------------------
// Name and index lists

void ProfileNamesToIndexes(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                           QString &Out, QStringList *List)
{
    NamesToIndexes(Text, SourceSeparator, TargetSeparator, Out, List,
                   [](const QString &Name) { return GetProfileIndex(Name); });
}

void ProfileIndexesToNames(const QString &Text, const QString &SourceSeparator, const QString &TargetSeparator,
                           QString &Out, QStringList *List)
{
    IndexesToNames(Text, SourceSeparator, TargetSeparator, Out, List,
                   [](int Index) { return GetProfileName(Index); });
}

// ---------------------------------------------------------------------------
// The default profile

int GetDefaultProfileIndex()
{
    try {
        Table &t = Profiles();
        if (t.Filtered())
            t.SetFiltered(false);
        if (t.IsEmpty())
            return -1;
        const int index = GetProfileIndex(Options().DefaultProfile);
        if (index > 0)
            return index;
        t.First();
        return t.FieldByName(FieldNames::Profiles::Index).AsInteger();
    } catch (const std::exception &e) {
        Log(Routine(QStringLiteral("GetDefaultProfileIndex")), QStringLiteral("Error: ") + ErrorText(e));
        return -1;
    }
}

void LoadDefaultProfile(ProfileRecord &Profile)
{
    ClearProfile(Profile);
    Profile.Sender = Options().DefaultEmailAddress;
    const int index = GetDefaultProfileIndex();
    if (index >= 0) {
        QString name, description;
        LoadProfile(index, name, description, nullptr, Profile);
    }
}

void SaveDefaultProfile(const ProfileRecord &Profile)
{
    Hourglass hourglass = ShowHourglass();
    Options().DefaultEmailAddress = Profile.Sender;
    const int index = GetDefaultProfileIndex();
    if (index < 0) {
        const QStringList customFields{QStringLiteral("Department=General")};
        SaveProfile(true, -1, QStringLiteral("General Profile"), true, true, nullptr, &customFields, Profile,
                    QStringLiteral("The default profile of Vandor Relay"));
        return;
    }
    QString name, description;
    QStringList customFields;
    ProfileRecord stored;
    LoadProfile(index, name, description, &customFields, stored);
    SaveProfile(false, index, name, true, true, nullptr, &customFields, Profile, description);
}
