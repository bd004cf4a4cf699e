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

// ---- data, fields and records ----
class DatabaseLifecycle;
class DatabaseUseCheck;
class FieldContactSource;
class FieldProductSource;
class FieldProfileSource;
class FieldQuickTextSource;
class FieldSettingsSource;
class IMessageRules;
class ProfileServices;
class RecordDialogHooks;

// ---- mail and delivery ----
class IRetrievalSources;
class RetrievalShellHooks;
class ISendErrorWindow;
class IMailFolderPicker;
class IEmailServerProgressWindow;
class MailServices;
namespace TlsTrust {
class ICertificateStore;
}

// ---- windows and the desktop ----

struct ProgramServices {
    // ---- platform and the application host ----

    // ---- data, fields and records ----
    // What keeps the database from being closed or replaced (a retrieval run).
    DatabaseUseCheck *databaseUseCheck = nullptr;
    // The example data, custom field lists and Bayes cache of the database's
    // open, save and close.
    DatabaseLifecycle *databaseLifecycle = nullptr;
    // The mail subsystem's message rules, as the response lists test them.
    IMessageRules *messageRules = nullptr;
    // The default profile the set-up builds.
    ProfileServices *profileServices = nullptr;
    // The contact record dialog, the profile wizard and the product wizard.
    RecordDialogHooks *recordDialogs = nullptr;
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
    IEmailServerProgressWindow *emailServerProgressWindow = nullptr;
    // The address check and the sending module, for the shell and settings.
    MailServices *mailServices = nullptr;
    // The certificates the mail accounts trust.
    TlsTrust::ICertificateStore *certificateStore = nullptr;

    // ---- windows and the desktop ----
};

// The running program's services.
ProgramServices &Services();

// The names of the services that are not set, in declaration order.
QStringList MissingServices(const ProgramServices &services);

// Empty when every service is set; otherwise the text that refuses the start,
// naming the missing services.
QString StartRefusal(const ProgramServices &services);
