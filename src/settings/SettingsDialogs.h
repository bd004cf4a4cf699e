#pragma once
#include <QString>

// The dialogs the settings open for their operations (the windows implement
// them).
class SettingsDialogs {
public:
    virtual ~SettingsDialogs() = default;
    // The "Specify Email Address" dialog: shows Prompt with Name and Email
    // filled in; true on OK with the edited texts.
    virtual bool ShowEmailAddressDialog(const QString &prompt, QString &name, QString &email) = 0;
    // The "Select Stationery" dialog: true on OK with the chosen entry
    // ("< None >" for none) and, when OfferDefault, the state of "Use this as
    // my default stationery".
    virtual bool ShowStationeryDialog(bool offerDefault, QString &fileName, bool &useAsDefault) = 0;
    // The "Responding Dialog Options" dialog; true on OK.
    virtual bool ShowRespondingOptionsDialog() = 0;
};
