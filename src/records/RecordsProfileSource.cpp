/*
 * Gives the field engine its profiles and signatures through the profile routines. An index of 0
 * or below yields a cleared profile and no custom fields, without a look-up.
 */
#include "records/RecordsProfileSource.h"
#include "records/Profiles.h"

bool RecordsProfileSource::LoadProfile(int Index, ProfileRecord &Profile, QStringList &CustomFields)
{
    if (Index <= 0) {
        ClearProfile(Profile);
        CustomFields.clear();
        return false;
    }
    QString name, description;
    return ::LoadProfile(Index, name, description, &CustomFields, Profile);
}

QString RecordsProfileSource::GetProfileSignature(const ProfileRecord &Profile, bool HTML)
{
    return ::GetProfileSignature(Profile, HTML);
}
