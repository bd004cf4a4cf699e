#pragma once
#include "fields/FieldSources.h"

// The settings the field engine reads, from the live settings.
class LiveSettingsSource : public FieldSettingsSource {
public:
    QString Salutation() override;
    QStringList DefaultFieldValues() override;
    bool TreatMultipleSpacesAsDelimitersInWebForms() override;
    bool AutoCorrectFields() override;
    bool AutoCorrectQuickText() override;
    int DefaultProfileIndex() override;
    QString GuessCountry(const QString &EmailAddress) override;
};
