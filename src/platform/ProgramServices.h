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
class TInsertFieldPopup;
class TMessageGridLink;

// ---- data, fields and records ----

// ---- mail and delivery ----

// ---- windows and the desktop ----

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
    TInsertFieldPopup *insertFieldPopup = nullptr;
    // The main window's message grid as the message windows step through it.
    TMessageGridLink *messageGridLink = nullptr;

    // ---- data, fields and records ----

    // ---- mail and delivery ----

    // ---- windows and the desktop ----
};

// The running program's services.
ProgramServices &Services();

// The names of the services that are not set, in declaration order.
QStringList MissingServices(const ProgramServices &services);

// Empty when every service is set; otherwise the text that refuses the start,
// naming the missing services.
QString StartRefusal(const ProgramServices &services);
