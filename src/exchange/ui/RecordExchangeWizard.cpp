/*
 * Gives the import and export wizards their settings file path on construction, runs FormShow at
 * the first show event only, and maps main window modes and checked buttons to record kinds.
 */
#include "exchange/ui/RecordExchangeWizard.h"
#include "exchange/RecordImportExport.h"
#include "platform/AppServices.h"
#include "platform/ProgramServices.h"

#include <QRadioButton>

RecordExchangeWizard::RecordExchangeWizard(QWidget *parent) : WizardDialog(parent)
{
    SettingsFileName = Services().appServices->SettingsFolder(QStringLiteral("Settings.ini"));
}

void RecordExchangeWizard::showEvent(QShowEvent *event)
{
    WizardDialog::showEvent(event);
    // The flag is set before the call, so a show event arriving while FormShow runs does not start
    // it again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

int RecordExchangeWizard::KindShownInMode(int MainMode, int Otherwise)
{
    if (MainMode == ContactsViewMode)
        return ikContacts;
    if (MainMode == HistoryViewMode)
        return ikHistory;
    return Otherwise;
}

int RecordExchangeWizard::ChosenKind(const QRadioButton *QuickText, const QRadioButton *Contacts,
                                     const QRadioButton *Messages)
{
    if (QuickText->isChecked())
        return ikQuickText;
    if (Contacts->isChecked())
        return ikContacts;
    if (Messages->isChecked())
        return ikHistory;
    return ikResponses;
}
