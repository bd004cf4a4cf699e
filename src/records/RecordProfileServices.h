#pragma once
#include "settings/SubsystemServices.h"

// The default profile of the set-up, built and stored by the profile routines.
class RecordProfileServices : public ProfileServices {
public:
    void CreateDefaultProfile(const SmtpAddress &sender, const QString &signature) override;
};
