/*
 * Passes each call straight on to Options() or the global GuessCountry and keeps no copy of its
 * own, so the engine gets whatever the settings hold at that moment.
 */
#include "fields/LiveSettingsSource.h"
#include "settings/LiveSettings.h"
#include "settings/MainServices.h"

QString LiveSettingsSource::Salutation() { return Options().GetSalutation(); }
QStringList LiveSettingsSource::DefaultFieldValues() { return Options().DefaultFieldValues; }
bool LiveSettingsSource::TreatMultipleSpacesAsDelimitersInWebForms()
{
    return Options().TreatMultipleSpacesAsDelimitersInWebForms;
}
bool LiveSettingsSource::AutoCorrectFields() { return Options().AutoCorrectFields; }
bool LiveSettingsSource::AutoCorrectQuickText() { return Options().AutoCorrectQuickText; }
int LiveSettingsSource::DefaultProfileIndex() { return Options().GetDefaultProfileIndex(); }
// Without the leading :: the member would call itself without end.
QString LiveSettingsSource::GuessCountry(const QString &EmailAddress) { return ::GuessCountry(EmailAddress); }
