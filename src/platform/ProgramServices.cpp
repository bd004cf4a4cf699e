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
    need(s.databaseUseCheck, "databaseUseCheck");
    need(s.databaseLifecycle, "databaseLifecycle");
    need(s.messageRules, "messageRules");
    need(s.profileServices, "profileServices");
    need(s.recordDialogs, "recordDialogs");
    need(s.responseWindows, "responseWindows");
    need(s.contactRecordHost, "contactRecordHost");
    need(s.contactSource, "contactSource");
    need(s.profileSource, "profileSource");
    need(s.productSource, "productSource");
    need(s.quickTextSource, "quickTextSource");
    need(s.fieldSettings, "fieldSettings");

    // ---- mail and delivery ----
    need(s.retrievalSources, "retrievalSources");
    need(s.retrievalShell, "retrievalShell");
    need(s.sendErrorWindow, "sendErrorWindow");
    need(s.mailFolderPicker, "mailFolderPicker");
    need(s.emailServerProgressWindow, "emailServerProgressWindow");
    need(s.mailServices, "mailServices");
    need(s.certificateStore, "certificateStore");

    // ---- windows and the desktop ----
    need(s.messageCommands, "messageCommands");
    need(s.importWizard, "importWizard");
    need(s.profileProductLists, "profileProductLists");
    need(s.settingsDialogs, "settingsDialogs");
    need(s.desktop, "desktop");
    need(s.controlDesktop, "controlDesktop");
    need(s.customFieldNameCheck, "customFieldNameCheck");
    need(s.respondHostRegister, "respondHostRegister");
    need(s.textEditorWindows, "textEditorWindows");
    need(s.helpViewer, "helpViewer");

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
