#include "shell/ui/ProgramComposition.h"
#include "platform/ProgramServices.h"
#include "exchange/ImportService.h"
#include "fields/CustomFieldNameRules.h"
#include "records/RecordProfileProductLists.h"
#include "respond/ShowingRespondWindow.h"
#include "respond/ui/RespondWindowServices.h"
#include "settings/ui/OptionDialogs.h"
#include "settings/ui/SystemControlDesktop.h"
#include "shared/ui/SystemDesktop.h"

// The service objects the composition owns, group by group.
struct ProgramComposition::Parts {
    // ---- platform and the application host ----

    // ---- data, fields and records ----

    // ---- mail and delivery ----

    // ---- windows and the desktop ----
    RespondWindowServices messageCommands;
    ImportService importWizard;
    RecordProfileProductLists profileProductLists;
    OptionDialogs settingsDialogs;
    SystemDesktop desktop;
    SystemControlDesktop controlDesktop;
    CustomFieldNameRules customFieldNameCheck;
    ShowingRespondWindow respondHostRegister;
};

ProgramComposition::ProgramComposition() : m_parts(std::make_unique<Parts>()) {}

ProgramComposition::~ProgramComposition()
{
    if (m_installedInto)
        *m_installedInto = ProgramServices();
}

void ProgramComposition::Install(ProgramServices &services)
{
    m_installedInto = &services;
    // ---- platform and the application host ----

    // ---- data, fields and records ----

    // ---- mail and delivery ----

    // ---- windows and the desktop ----
    services.messageCommands = &m_parts->messageCommands;
    services.importWizard = &m_parts->importWizard;
    services.profileProductLists = &m_parts->profileProductLists;
    services.settingsDialogs = &m_parts->settingsDialogs;
    services.desktop = &m_parts->desktop;
    services.controlDesktop = &m_parts->controlDesktop;
    services.customFieldNameCheck = &m_parts->customFieldNameCheck;
    services.respondHostRegister = &m_parts->respondHostRegister;
}
