#pragma once
#include "fields/FieldSources.h"

// The field engine's profiles, read by the profile routines.
class RecordsProfileSource : public FieldProfileSource {
public:
    bool LoadProfile(int Index, ProfileRecord &Profile, QStringList &CustomFields) override;
    QString GetProfileSignature(const ProfileRecord &Profile, bool HTML) override;
};
