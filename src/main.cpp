#include "platform/EngineSandbox.h"
#include "platform/Errors.h"
#include "platform/ProgramServices.h"
#include "platform/FormatSettings.h"
#include "platform/ui/VandorApplication.h"
#include "respond/ui/EditorWarmUp.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramComposition.h"
#include "shell/ui/MainWindowCommands.h"
#include "shell/ExampleData.h"
#include "shell/SingleInstance.h"
#include <QTimer>

int main(int argc, char **argv)
{
    // Before the HTML engine exists: as root it needs its sandbox turned off.
    const QString sandboxNote = EngineSandbox::DisableForRoot();
    VandorApplication app(argc, argv);
    ProgramComposition composition;
    composition.Install(Services());
    SetGlobalFormatSettings(FormatSettings::FromSystemLocale());

    // One copy per user: a later start hands its parameters to the running
    // copy and ends, unless it asks for a copy of its own ("/NEW").
    const QStringList params = app.arguments().mid(1);
    SingleInstance oneInstance(SingleInstanceServerName());
    if (!SingleInstance::IgnoreInstance(params)) {
        if (SingleInstance::HandOver(SingleInstanceServerName(), params))
            return 0;
        oneInstance.Listen();
    }

    StartUpObjects objects = StartUp(params, MainWindowFactory());
    if (!objects.ok) {
        // The database could not be opened; the user has been told.
        ShutDown(objects);
        return 1;
    }
    if (!sandboxNote.isEmpty())
        Log(Routine("main"), sandboxNote);
    // The main window is first shown once the event loop runs.
    MainWindow *window = objects.theMainWindow;
    QObject::connect(&oneInstance, &SingleInstance::InstanceStarted, window,
                     [window](const QStringList &p) { window->Commands().AnotherInstanceStarted(p); });
    QTimer::singleShot(0, window, [window] { window->show(); });
    // The HTML engine starts while the main window is looked at, so that the
    // first editor window opens without waiting for it.
    QTimer::singleShot(500, window, [] { WarmUpEditors(); });
    const int result = app.exec();
    ShutDown(objects);
    return result;
}
