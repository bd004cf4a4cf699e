#include "shell/ui/ProgramComposition.h"
#include "platform/ProgramServices.h"

// The service objects the composition owns, group by group.
struct ProgramComposition::Parts {
    // ---- platform ----

    // ---- data ----

    // ---- fields and records ----

    // ---- mail and delivery ----

    // ---- settings, shell and windows ----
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
    // ---- platform ----

    // ---- data ----

    // ---- fields and records ----

    // ---- mail and delivery ----

    // ---- settings, shell and windows ----
}
