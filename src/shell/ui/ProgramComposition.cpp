#include "shell/ui/ProgramComposition.h"
#include "platform/ProgramServices.h"
#include "fields/LiveSettingsSource.h"
#include "fields/TableQuickTextSource.h"
#include "mail/MailMessageRules.h"
#include "mail/RetrievalUseCheck.h"
#include "records/RecordProfileServices.h"
#include "records/RecordsContactSource.h"
#include "records/RecordsProductSource.h"
#include "records/RecordsProfileSource.h"
#include "records/ui/RecordWindows.h"
#include "shell/ProgramDatabaseLifecycle.h"

// The service objects the composition owns, group by group.
struct ProgramComposition::Parts {
    // ---- platform and the application host ----

    // ---- data, fields and records ----
    RetrievalUseCheck databaseUseCheck;
    ProgramDatabaseLifecycle databaseLifecycle;
    MailMessageRules messageRules;
    RecordProfileServices profileServices;
    RecordWindows recordDialogs;
    RecordsContactSource contactSource;
    RecordsProfileSource profileSource;
    RecordsProductSource productSource;
    TableQuickTextSource quickTextSource;
    LiveSettingsSource fieldSettings;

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

    // ---- data, fields and records ----
    services.databaseUseCheck = &m_parts->databaseUseCheck;
    services.databaseLifecycle = &m_parts->databaseLifecycle;
    services.messageRules = &m_parts->messageRules;
    services.profileServices = &m_parts->profileServices;
    services.recordDialogs = &m_parts->recordDialogs;
    services.contactSource = &m_parts->contactSource;
    services.profileSource = &m_parts->profileSource;
    services.productSource = &m_parts->productSource;
    services.quickTextSource = &m_parts->quickTextSource;
    services.fieldSettings = &m_parts->fieldSettings;

    // ---- mail and delivery ----

    // ---- windows and the desktop ----
}
