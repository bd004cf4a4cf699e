#pragma once
#include "settings/SettingsDialogs.h"

// The settings' dialogs: "Specify Email Address", "Select Stationery" and
// "Responding Dialog Options".
class OptionDialogs : public SettingsDialogs {
public:
    bool ShowEmailAddressDialog(const QString &prompt, QString &name, QString &email) override;
    bool ShowStationeryDialog(bool offerDefault, QString &fileName, bool &useAsDefault) override;
    bool ShowRespondingOptionsDialog() override;
};
