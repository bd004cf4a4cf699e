/*
 * Answers the settings' requests for a dialog by passing them on to the matching Run function,
 * whose result and reference arguments return unchanged.
 */
#include "settings/ui/OptionDialogs.h"
#include "settings/ui/OtherOptionDialogs.h"

bool OptionDialogs::ShowEmailAddressDialog(const QString &prompt, QString &name, QString &email)
{
    return RunAskEmailDialog(prompt, name, email);
}

bool OptionDialogs::ShowStationeryDialog(bool offerDefault, QString &fileName, bool &useAsDefault)
{
    return RunStationeryDialog(offerDefault, fileName, useAsDefault);
}

bool OptionDialogs::ShowRespondingOptionsDialog() { return RunRespondingOptions(); }
