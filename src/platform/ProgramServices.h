#pragma once
#include <QString>
#include <QStringList>

// Each service below is an interface that the program's logic calls "upward":
// the windows, the main window's host, or a subsystem above the caller. The
// composition root (shell/ui/ProgramComposition) sets every one of them for the
// program, and the test main calls the same composition; a test then replaces
// what it needs with a double from tests/support (ScopedService).
//
// To add a service: declare it here (a pointer, nullptr by default), name it in
// MissingServices (ProgramServices.cpp) and set it in ProgramComposition. The
// program refuses to start while a service is not set.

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
    Prompter *prompter = nullptr;
    // The current date and time.
    Clock *clock = nullptr;
    // The application's side of the main window (shell/ApplicationHost): the
    // main window registers with it; it is also appServices and dataModuleHost.
    ApplicationHost *applicationHost = nullptr;
    // The debug log, the settings folder, progress and the application title.
    AppServices *appServices = nullptr;
    // What the data module asks of the application and its main window.
    DataModuleHost *dataModuleHost = nullptr;
    // What the Options dialog asks of the main window and the records.
    OptionsDialogHost *optionsDialogHost = nullptr;
    // What the set-up wizard asks of the records and the mail programs.
    SetupWizardHost *setupWizardHost = nullptr;
    // The insert-field popup that other windows borrow.
    InsertFieldMenu *insertFieldPopup = nullptr;
    // The main window's message grid as the message windows step through it.
    MessageGridLink *messageGridLink = nullptr;

    // ---- data, fields and records ----
    // What keeps the database from being closed or replaced (a retrieval run).
    DatabaseUseCheck *databaseUseCheck = nullptr;
    // The example data, custom field lists and Bayes cache of the database's
    // open, save and close.
    DatabaseLifecycle *databaseLifecycle = nullptr;
    // The mail subsystem's message rules, as the response lists test them.
    MessageRules *messageRules = nullptr;
    // The default profile the set-up builds.
    ProfileServices *profileServices = nullptr;
    // The contact record dialog, the profile wizard and the product wizard.
    RecordDialogs *recordDialogs = nullptr;
    // The response wizard, the list editor of responses and quick texts, the
    // quick-text wizard and the quick-text folder prompt.
    ResponseWindows *responseWindows = nullptr;
    // What the contact record dialog asks of the main window.
    ContactRecordHost *contactRecordHost = nullptr;
    // Where the field engine reads the contact, profiles, products, quick
    // texts and settings.
    FieldContactSource *contactSource = nullptr;
    FieldProfileSource *profileSource = nullptr;
    FieldProductSource *productSource = nullptr;
    FieldQuickTextSource *quickTextSource = nullptr;
    FieldSettingsSource *fieldSettings = nullptr;

    // ---- mail and delivery ----
    // The retrieval passes over the IMAP account and the local Maildir.
    IRetrievalSources *retrievalSources = nullptr;
    // What a retrieval pass shows: the application title, the progress
    // display, an error of the connection to the mail account.
    RetrievalShellHooks *retrievalShell = nullptr;
    // The "Sending Error" window.
    ISendErrorWindow *sendErrorWindow = nullptr;
    // The "Select Mail Account Folder" window.
    IMailFolderPicker *mailFolderPicker = nullptr;
    // The "Message Sending Progress" window of the built-in mail server.
    IDeliveryProgressWindow *emailServerProgressWindow = nullptr;
    // The address check and the sending module, for the shell and settings.
    MailServices *mailServices = nullptr;
    // The certificates the mail accounts trust.
    TlsTrust::ICertificateStore *certificateStore = nullptr;

    // ---- windows and the desktop ----
    // The respond window and the mail account's originals, for the message commands.
    MessageCommandServices *messageCommands = nullptr;
    // The import wizard of File > Import... and of an import file on the command line.
    ImportExportServices *importWizard = nullptr;
    // The settings' look-ups of the active profiles and products.
    ProfileProductLists *profileProductLists = nullptr;
    // The settings' dialogs (sender address, stationery, responding options).
    SettingsDialogs *settingsDialogs = nullptr;
    // The desktop: opening addresses and web pages, the beep.
    Desktop *desktop = nullptr;
    // The desktop as the shared controls reach it: links, help, colours.
    ControlDesktop *controlDesktop = nullptr;
    // The rule for custom field names in the list editor.
    CustomFieldNameCheck *customFieldNameCheck = nullptr;
    // Which respond window shows (none: nullptr from its Showing()).
    RespondHostRegister *respondHostRegister = nullptr;
    // The body editor and the preview window, for the editors of responses,
    // quick texts, signatures and snippets.
    TextEditorWindows *textEditorWindows = nullptr;
    // The help window, where every help page shows.
    HelpViewer *helpViewer = nullptr;
};

// The running program's services.
ProgramServices &Services();

// The names of the services that are not set, in declaration order.
QStringList MissingServices(const ProgramServices &services);

// Empty when every service is set; otherwise the text that refuses the start,
// naming the missing services.
QString StartRefusal(const ProgramServices &services);
