#include "shell/ui/ProgramComposition.h"
#include "platform/ProgramServices.h"

// The service objects the composition owns, group by group.
struct ProgramComposition::Parts {
    // ---- platform and the application host ----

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

    // ---- data, fields and records ----

    // ---- mail and delivery ----

    // ---- windows and the desktop ----
}
