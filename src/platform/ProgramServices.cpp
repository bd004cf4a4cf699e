#include "platform/ProgramServices.h"

ProgramServices &Services()
{
    static ProgramServices services;
    return services;
}

QStringList MissingServices(const ProgramServices &s)
{
    QStringList missing;
    [[maybe_unused]] const auto need = [&missing](const void *service, const char *name) {
        if (!service)
            missing << QString::fromLatin1(name);
    };
    // ---- platform and the application host ----
    need(s.prompter, "prompter");
    need(s.clock, "clock");
    need(s.applicationHost, "applicationHost");
    need(s.appServices, "appServices");
    need(s.dataModuleHost, "dataModuleHost");
    need(s.optionsDialogHost, "optionsDialogHost");
    need(s.setupWizardHost, "setupWizardHost");
    need(s.insertFieldPopup, "insertFieldPopup");
    need(s.messageGridLink, "messageGridLink");

    // ---- data, fields and records ----

    // ---- mail and delivery ----

    // ---- windows and the desktop ----

    return missing;
}

QString StartRefusal(const ProgramServices &services)
{
    const QStringList missing = MissingServices(services);
    if (missing.isEmpty())
        return QString();
    return QStringLiteral("Vandor Relay cannot start: the program was built without these services: %1.")
        .arg(missing.join(QStringLiteral(", ")));
}
