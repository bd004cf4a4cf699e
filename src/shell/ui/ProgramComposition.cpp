#include "shell/ui/ProgramComposition.h"
#include "platform/ProgramServices.h"
#include "fields/ui/InsertFieldPopup.h"
#include "platform/SystemClock.h"
#include "platform/ui/DialogPrompter.h"
#include "settings/ui/ProgramSetupWizardHost.h"
#include "shell/ApplicationHost.h"
#include "shell/ui/MainMessageGridLink.h"
#include "shell/ui/ProgramOptionsDialogHost.h"

// The service objects the composition owns, group by group.
struct ProgramComposition::Parts {
    // ---- platform and the application host ----
    DialogPrompter prompter;
    SystemClock clock;
    ApplicationHost applicationHost;
    ProgramOptionsDialogHost optionsDialogHost;
    ProgramSetupWizardHost setupWizardHost;
    TInsertFieldPopup insertFieldPopup;
    TMainMessageGridLink messageGridLink;

    // ---- data, fields and records ----

    // ---- mail and delivery ----

    // ---- windows and the desktop ----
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
    services.prompter = &m_parts->prompter;
    services.clock = &m_parts->clock;
    services.applicationHost = &m_parts->applicationHost;
    services.appServices = &m_parts->applicationHost;
    services.dataModuleHost = &m_parts->applicationHost;
    services.optionsDialogHost = &m_parts->optionsDialogHost;
    services.setupWizardHost = &m_parts->setupWizardHost;
    services.insertFieldPopup = &m_parts->insertFieldPopup;
    services.messageGridLink = &m_parts->messageGridLink;

    // ---- data, fields and records ----

    // ---- mail and delivery ----

    // ---- windows and the desktop ----
}
