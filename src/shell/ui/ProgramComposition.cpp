/*
 * Keeps the program's service objects together in one heap-allocated struct and publishes their
 * addresses through a ProgramServices table. The constructor builds the objects, Install
 * overwrites the caller's table with pointers to them, and the destructor resets that table. The
 * table owns nothing, so the composition must outlive each use of an installed service. The table
 * in turn must outlive the composition, because the destructor still writes to it.
 */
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
#include "mail/MailAccount.h"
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
    // Members are built in the order they stand here and destroyed in reverse, so prompter exists
    // before the clock and outlives it. Moving a member changes both orders, which matters as soon
    // as one object uses another while it is built or destroyed.
    SystemClock clock;
    // One object stands behind three entries of the table: applicationHost, appServices and
    // dataModuleHost. State kept in it is therefore shared by the users of all three.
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

// Building the parts publishes nothing: no table points to them until Install is called.
// Constructor and destructor are defined in this file because Parts is complete only here, and the
// unique_ptr needs the complete type to delete it.
ProgramComposition::ProgramComposition() : m_parts(std::make_unique<Parts>()) {}

ProgramComposition::~ProgramComposition()
{
    // This body runs before m_parts is destroyed, so the table lets go of the objects while they
    // still exist. The whole table goes back to its default value, including entries that were
    // replaced after Install. A composition that was never installed touches no table.
    if (m_installedInto)
        *m_installedInto = ProgramServices();
}

// Every service is named below: one left out does not compile (the build
// compiles this file with -Werror=missing-field-initializers).
void ProgramComposition::Install(ProgramServices &services)
{
    // Only the latest table is remembered for the destructor, so one composition serves one table.
    m_installedInto = &services;
    Parts &p = *m_parts;
    // The assignment replaces the whole table, so a test has to put in its own services after
    // Install, not before. The entries must follow the order in which ProgramServices declares its
    // members, as C++ demands of designated initializers. A new service needs an object in Parts
    // and an entry here at its place in that order.
    services = ProgramServices{
        // ---- platform and the application host ----
        .prompter = &p.prompter,
        .clock = &p.clock,
        .applicationHost = &p.applicationHost,
        .appServices = &p.applicationHost,
        .dataModuleHost = &p.applicationHost,
        .optionsDialogHost = &p.optionsDialogHost,
        .setupWizardHost = &p.setupWizardHost,
        .insertFieldPopup = &p.insertFieldPopup,
        .messageGridLink = &p.messageGridLink,

        // ---- data, fields and records ----
        .databaseUseCheck = &p.databaseUseCheck,
        .databaseLifecycle = &p.databaseLifecycle,
        .messageRules = &p.messageRules,
        .profileServices = &p.profileServices,
        .recordDialogs = &p.recordDialogs,
        .responseWindows = &p.responseWindows,
        .contactRecordHost = &p.contactRecordHost,
        .contactSource = &p.contactSource,
        .profileSource = &p.profileSource,
        .productSource = &p.productSource,
        .quickTextSource = &p.quickTextSource,
        .fieldSettings = &p.fieldSettings,

        // ---- mail and delivery ----
        .retrievalSources = &p.retrievalSources,
        .retrievalShell = &p.retrievalShell,
        .sendErrorWindow = &p.sendErrorWindow,
        .mailFolderPicker = &p.mailFolderPicker,
        .emailServerProgressWindow = &p.emailServerProgressWindow,
        .mailServices = &p.mailServices,
        .certificateStore = &p.certificateStore,

        // ---- windows and the desktop ----
        .messageCommands = &p.messageCommands,
        .importWizard = &p.importWizard,
        .profileProductLists = &p.profileProductLists,
        .settingsDialogs = &p.settingsDialogs,
        .desktop = &p.desktop,
        .controlDesktop = &p.controlDesktop,
        .customFieldNameCheck = &p.customFieldNameCheck,
        .respondHostRegister = &p.respondHostRegister,
        .textEditorWindows = &p.textEditorWindows,
        .helpViewer = &p.helpViewer,
    };
}
