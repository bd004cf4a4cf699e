#pragma once
#include <type_traits>

// Each service below is an interface that the program's logic calls "upward":
// the windows, the main window's host, or a subsystem above the caller. The
// composition root (shell/ui/ProgramComposition) sets every one of them for the
// program, and the test main calls the same composition; a test then replaces
// what it needs with a double from tests/support (ScopedService).
//
// No member has a default: ProgramComposition::Install builds the set in one
// initialisation that names every member, where a member left out is a
// compile error. To add a service: declare it here and name it there.

// ---- platform and the application host ----
class ApplicationHost;
class Prompter;
class Clock;
class AppServices;
class DataModuleHost;
class OptionsDialogHost;
class SetupWizardHost;
class InsertFieldMenu;
class MessageGridLink;

// ---- data, fields and records ----
class DatabaseLifecycle;
class DatabaseUseCheck;
class FieldContactSource;
class FieldProductSource;
class FieldProfileSource;
class FieldQuickTextSource;
class FieldSettingsSource;
class MessageRules;
class ProfileServices;
class RecordDialogs;
class ResponseWindows;
class ContactRecordHost;

// ---- mail and delivery ----
class IRetrievalSources;
class RetrievalShellHooks;
class ISendErrorWindow;
class IMailFolderPicker;
class IDeliveryProgressWindow;
class MailServices;
namespace TlsTrust {
class ICertificateStore;
}

// ---- windows and the desktop ----
class MessageCommandServices;
class ImportExportServices;
class ProfileProductLists;
class SettingsDialogs;
class Desktop;
class ControlDesktop;
class CustomFieldNameCheck;
class RespondHostRegister;
class TextEditorWindows;
class HelpViewer;

struct ProgramServices {
    // ---- platform and the application host ----
    // Message boxes, input boxes and file choosers.
    Prompter *prompter;
    // The current date and time.
    Clock *clock;
    // The application's side of the main window (shell/ApplicationHost): the
    // main window registers with it; it is also appServices and dataModuleHost.
    ApplicationHost *applicationHost;
    // The debug log, the settings folder, progress and the application title.
    AppServices *appServices;
    // What the data module asks of the application and its main window.
    DataModuleHost *dataModuleHost;
    // What the Options dialog asks of the main window and the records.
    OptionsDialogHost *optionsDialogHost;
    // What the set-up wizard asks of the records and the mail programs.
    SetupWizardHost *setupWizardHost;
    // The insert-field popup that other windows borrow.
    InsertFieldMenu *insertFieldPopup;
    // The main window's message grid as the message windows step through it.
    MessageGridLink *messageGridLink;

    // ---- data, fields and records ----
    // What keeps the database from being closed or replaced (a retrieval run).
    DatabaseUseCheck *databaseUseCheck;
    // The example data, custom field lists and Bayes cache of the database's
    // open, save and close.
    DatabaseLifecycle *databaseLifecycle;
    // The mail subsystem's message rules, as the response lists test them.
    MessageRules *messageRules;
    // The default profile the set-up builds.
    ProfileServices *profileServices;
    // The contact record dialog, the profile wizard and the product wizard.
    RecordDialogs *recordDialogs;
    // The response wizard, the list editor of responses and quick texts, the
    // quick-text wizard and the quick-text folder prompt.
    ResponseWindows *responseWindows;
    // What the contact record dialog asks of the main window.
    ContactRecordHost *contactRecordHost;
    // Where the field engine reads the contact, profiles, products, quick
    // texts and settings.
    FieldContactSource *contactSource;
    FieldProfileSource *profileSource;
    FieldProductSource *productSource;
    FieldQuickTextSource *quickTextSource;
    FieldSettingsSource *fieldSettings;

    // ---- mail and delivery ----
    // The retrieval passes over the IMAP account and the local Maildir.
    IRetrievalSources *retrievalSources;
    // What a retrieval pass shows: the application title, the progress
    // display, an error of the connection to the mail account.
    RetrievalShellHooks *retrievalShell;
    // The "Sending Error" window.
    ISendErrorWindow *sendErrorWindow;
    // The "Select Mail Account Folder" window.
    IMailFolderPicker *mailFolderPicker;
    // The "Message Sending Progress" window of the built-in mail server.
    IDeliveryProgressWindow *emailServerProgressWindow;
    // The address check and the sending module, for the shell and settings.
    MailServices *mailServices;
    // The certificates the mail accounts trust.
    TlsTrust::ICertificateStore *certificateStore;

    // ---- windows and the desktop ----
    // The respond window and the mail account's originals, for the message commands.
    MessageCommandServices *messageCommands;
    // The import wizard of File > Import... and of an import file on the command line.
    ImportExportServices *importWizard;
    // The settings' look-ups of the active profiles and products.
    ProfileProductLists *profileProductLists;
    // The settings' dialogs (sender address, stationery, responding options).
    SettingsDialogs *settingsDialogs;
    // The desktop: opening addresses and web pages, the beep.
    Desktop *desktop;
    // The desktop as the shared controls reach it: links, help, colours.
    ControlDesktop *controlDesktop;
    // The rule for custom field names in the list editor.
    CustomFieldNameCheck *customFieldNameCheck;
    // Which respond window shows (none: nullptr from its Showing()).
    RespondHostRegister *respondHostRegister;
    // The body editor and the preview window, for the editors of responses,
    // quick texts, signatures and snippets.
    TextEditorWindows *textEditorWindows;
    // The help window, where every help page shows.
    HelpViewer *helpViewer;
};

// A member with a default would be left out of the composition unnoticed.
static_assert(std::is_trivially_default_constructible_v<ProgramServices>,
              "a member of ProgramServices has a default");

// The running program's services (none is set until the composition installs
// them).
ProgramServices &Services();
