/*
 * Fills a fresh profile record from the sender and signature, then saves it as the default
 * profile.
 */
#include "records/RecordProfileServices.h"
#include "records/Profiles.h"

void RecordProfileServices::CreateDefaultProfile(const SmtpAddress &sender, const QString &signature)
{
    ProfileRecord profile;
    SetProfileRecord(sender, QString(), QString(), signature, QString(), false, profile);
    SaveDefaultProfile(profile);
}
