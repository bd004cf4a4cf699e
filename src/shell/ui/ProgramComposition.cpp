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
#include "mail/AccountCertificateStore.h"
#include "mail/EmailAddressCheck.h"
#include "mail/MailSoftware.h"
#include "mail/RetrievalShell.h"
#include "mail/ui/MailFolderPicker.h"
#include "mail/ui/SendErrorWindow.h"
#include "maildelivery/ui/EmailServerProgressWindow.h"
#include "exchange/ui/ImportWizard.h"
#include "fields/CustomFieldNameRules.h"
#include "records/RecordProfileProductLists.h"
#include "respond/ShowingRespondWindow.h"
#include "respond/ui/RespondWindowServices.h"
#include "respond/ui/TextEditorDialogs.h"
#include "settings/ui/HelpWindow.h"
#include "settings/ui/OptionDialogs.h"
#include "settings/ui/SystemControlDesktop.h"
#include "shared/ui/SystemDesktop.h"
#include "fields/ui/InsertFieldMenu.h"
#include "fields/ui/ProgramResponseWindows.h"
#include "platform/SystemClock.h"
#include "platform/ui/DialogPrompter.h"
#include "settings/ui/ProgramSetupWizardHost.h"
#include "shell/ApplicationHost.h"
#include "shell/ui/MainContactRecordHost.h"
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
    InsertFieldMenu insertFieldPopup;
    MainMessageGridLink messageGridLink;

    // ---- data, fields and records ----
    RetrievalUseCheck databaseUseCheck;
    ProgramDatabaseLifecycle databaseLifecycle;
    MailMessageRules messageRules;
    RecordProfileServices profileServices;
    RecordWindows recordDialogs;
    ProgramResponseWindows responseWindows;
    MainContactRecordHost contactRecordHost;
    RecordsContactSource contactSource;
    RecordsProfileSource profileSource;
    RecordsProductSource productSource;
    TableQuickTextSource quickTextSource;
    LiveSettingsSource fieldSettings;

    // ---- mail and delivery ----
    MailSoftwareSources retrievalSources;
    RetrievalShell retrievalShell;
    SendErrorWindow sendErrorWindow;
    MailFolderPicker mailFolderPicker;
    EmailServerProgressWindow emailServerProgressWindow;
    AddressCheckServices mailServices;
    AccountCertificateStore certificateStore;

    // ---- windows and the desktop ----
    RespondWindowServices messageCommands;
    ImportService importWizard;
    RecordProfileProductLists profileProductLists;
    OptionDialogs settingsDialogs;
    SystemDesktop desktop;
    SystemControlDesktop controlDesktop;
    CustomFieldNameRules customFieldNameCheck;
    ShowingRespondWindow respondHostRegister;
    TextEditorDialogs textEditorWindows;
    HelpWindowViewer helpViewer;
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
    services.databaseUseCheck = &m_parts->databaseUseCheck;
    services.databaseLifecycle = &m_parts->databaseLifecycle;
    services.messageRules = &m_parts->messageRules;
    services.profileServices = &m_parts->profileServices;
    services.recordDialogs = &m_parts->recordDialogs;
    services.responseWindows = &m_parts->responseWindows;
    services.contactRecordHost = &m_parts->contactRecordHost;
    services.contactSource = &m_parts->contactSource;
    services.profileSource = &m_parts->profileSource;
    services.productSource = &m_parts->productSource;
    services.quickTextSource = &m_parts->quickTextSource;
    services.fieldSettings = &m_parts->fieldSettings;

    // ---- mail and delivery ----
    services.retrievalSources = &m_parts->retrievalSources;
    services.retrievalShell = &m_parts->retrievalShell;
    services.sendErrorWindow = &m_parts->sendErrorWindow;
    services.mailFolderPicker = &m_parts->mailFolderPicker;
    services.emailServerProgressWindow = &m_parts->emailServerProgressWindow;
    services.mailServices = &m_parts->mailServices;
    services.certificateStore = &m_parts->certificateStore;

    // ---- windows and the desktop ----
    services.messageCommands = &m_parts->messageCommands;
    services.importWizard = &m_parts->importWizard;
    services.profileProductLists = &m_parts->profileProductLists;
    services.settingsDialogs = &m_parts->settingsDialogs;
    services.desktop = &m_parts->desktop;
    services.controlDesktop = &m_parts->controlDesktop;
    services.customFieldNameCheck = &m_parts->customFieldNameCheck;
    services.respondHostRegister = &m_parts->respondHostRegister;
    services.textEditorWindows = &m_parts->textEditorWindows;
    services.helpViewer = &m_parts->helpViewer;
}
