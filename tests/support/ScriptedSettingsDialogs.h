#pragma once
#include "settings/SettingsDialogs.h"
#include <functional>

// The settings' dialogs as a test scripts them: each answers through its
// function, and without one as if the user cancelled.
class ScriptedSettingsDialogs : public SettingsDialogs {
public:
    bool ShowEmailAddressDialog(const QString &prompt, QString &name, QString &email) override
    {
        return emailAddress && emailAddress(prompt, name, email);
    }
    bool ShowStationeryDialog(bool offerDefault, QString &fileName, bool &useAsDefault) override
    {
        return stationery && stationery(offerDefault, fileName, useAsDefault);
    }
    bool ShowRespondingOptionsDialog() override { return respondingOptions && respondingOptions(); }

    std::function<bool(const QString &prompt, QString &name, QString &email)> emailAddress;
    std::function<bool(bool offerDefault, QString &fileName, bool &useAsDefault)> stationery;
    std::function<bool()> respondingOptions;
};
