#include "records/RecordProfileServices.h"
#include "records/uProfileGlobals.h"

void RecordProfileServices::CreateDefaultProfile(const SmtpAddress &sender, const QString &signature)
{
    ProfileRecord profile;
    SetProfileRecord(sender, QString(), QString(), signature, QString(), false, profile);
    SaveDefaultProfile(profile);
}
