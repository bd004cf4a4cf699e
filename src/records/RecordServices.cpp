#include "records/RecordServices.h"

#include "data/QVdata.h"
#include "fields/FieldSources.h"
#include "records/RecordDialogs.h"
#include "records/uContactGlobals.h"
#include "records/uProductGlobals.h"
#include "records/uProfileGlobals.h"
#include "records/uStatisticsGlobals.h"
#include "settings/LiveSettings.h"
#include "settings/ShellInterfaces.h"

RecordDialogHooks &RecordDialogs()
{
    static RecordDialogHooks hooks;
    return hooks;
}

namespace {

// The data module's record services. Calls for a data module other than the
// program's one are left to the defaults.
class RecordsHost : public RecordServicesHost {
public:
    bool UpdateStatisticsRecord(TdmQV &dm, int Type, int IDForType, int Replied, bool Add, int Deleted, int Archived,
                                int Forwarded, TDateTime Day) override
    {
        if (&dm != dmQV)
            return RecordServicesHost::UpdateStatisticsRecord(dm, Type, IDForType, Replied, Add, Deleted, Archived,
                                                              Forwarded, Day);
        return ::UpdateStatisticsRecord(Type, IDForType, Replied, Forwarded, Archived, Deleted, Day, Add);
    }
    bool LocateContactByIndex(TdmQV &dm, int Index, bool RetryUnfiltered) override
    {
        if (&dm != dmQV)
            return RecordServicesHost::LocateContactByIndex(dm, Index, RetryUnfiltered);
        return ::LocateContactByIndex(Index, RetryUnfiltered);
    }
    void ResetProductCache() override { ::ResetProductCache(); }
    void ResetProfileCache() override { ::ResetProfileCache(); }
};

class RecordsProfileServices : public ProfileServices {
public:
    void CreateDefaultProfile(const TSmtpAddress &sender, const QString &signature) override
    {
        TKProfile profile;
        SetProfileRecord(sender, QString(), QString(), signature, QString(), false, profile);
        SaveDefaultProfile(profile);
    }
};

// The field engine's contact source: look-ups through the contact routines;
// reading a column is left to the source that was installed before.
class RecordsContactSource : public FieldContactSource {
public:
    FieldContactSource *previous = nullptr;

    bool LocateContactByIndex(int Index, bool Retry) override { return ::LocateContactByIndex(Index, Retry); }
    bool LocateContactByAddress(const TSmtpAddress &Address, bool Retry) override
    {
        return ::LocateContactByAddress(Address, Retry);
    }
    QString GetContactFieldText(const QString &FieldName, int DateStyle) override
    {
        return previous->GetContactFieldText(FieldName, DateStyle);
    }
    TDateTime GetContactFieldDate(const QString &FieldName) override
    {
        return previous->GetContactFieldDate(FieldName);
    }
    QString GetContactAlternateEmailText(const QString &Separator) override
    {
        return ::GetContactAlternateEmailText(Separator);
    }
    bool CompareConditionValues(const QString &Left, const QString &Operator, const QString &Right) override
    {
        return previous->CompareConditionValues(Left, Operator, Right);
    }
};

class RecordsProfileSource : public FieldProfileSource {
public:
    bool LoadProfile(int Index, TKProfile &Profile, QStringList &CustomFields) override
    {
        QString name, description;
        if (Index <= 0) {
            ClearProfile(Profile);
            CustomFields.clear();
            return false;
        }
        return ::LoadProfile(Index, name, description, &CustomFields, Profile);
    }
    QString GetProfileSignature(const TKProfile &Profile, bool HTML) override
    {
        return ::GetProfileSignature(Profile, HTML);
    }
};

class RecordsProductSource : public FieldProductSource {
public:
    QString GetProductNamesText(const QStringList &Products) override { return ::GetProductNamesText(Products); }
    QString GetProductDescriptionsText(const QStringList &Products, bool HTML) override
    {
        return ::GetProductDescriptionsText(Products, HTML);
    }
    QString GetProductWebPagesText(const QStringList &Products, bool HTML, bool AsStored) override
    {
        return ::GetProductWebPagesText(Products, HTML, AsStored);
    }
    QString GetProductImagesText(const QStringList &Products, int Mode, QStringList *Target) override
    {
        return ::GetProductImagesText(Products, Mode, Target);
    }
    QString GetProductCustomFieldText(const QStringList &Products, const QString &Name) override
    {
        return ::GetProductCustomFieldText(Products, Name);
    }
};

RecordsHost g_host;
RecordsProfileServices g_profileServices;
RecordsContactSource g_contactSource;
RecordsProfileSource g_profileSource;
RecordsProductSource g_productSource;

} // namespace

void InstallRecordRoutines()
{
    RecordServicesHost::setInstance(&g_host);
    ProfileServices::setInstance(&g_profileServices);

    if (&FieldContactSource::instance() != &g_contactSource) {
        g_contactSource.previous = &FieldContactSource::instance();
        FieldContactSource::setInstance(&g_contactSource);
    }
    FieldProfileSource::setInstance(&g_profileSource);
    FieldProductSource::setInstance(&g_productSource);
}

void UninstallRecordRoutines()
{
    if (&RecordServicesHost::instance() == &g_host)
        RecordServicesHost::setInstance(nullptr);
    if (&ProfileServices::instance() == &g_profileServices)
        ProfileServices::setInstance(nullptr);
    if (&FieldContactSource::instance() == &g_contactSource) {
        FieldContactSource::setInstance(g_contactSource.previous);
        g_contactSource.previous = nullptr;
    }
    if (&FieldProfileSource::instance() == &g_profileSource)
        FieldProfileSource::setInstance(nullptr);
    if (&FieldProductSource::instance() == &g_productSource)
        FieldProductSource::setInstance(nullptr);
}
