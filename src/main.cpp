#include "mail/RetrievalUseCheck.h"
#include "mail/uRules.h"
#include "platform/FormatSettings.h"
#include "platform/ui/VandorApplication.h"
#include "settings/ui/uSetupWizard.h"
#include "shell/ui/WindowLayer.h"
#include "shell/ui/OLQVmain.h"
#include <QTimer>

int main(int argc, char **argv)
{
    VandorApplication app(argc, argv);
    InstallWindowLayer();
    InstallMessageRules();
    InstallRetrievalUseCheck();
    QApplication::setApplicationName(QStringLiteral("Vandor Relay"));
    QApplication::setApplicationDisplayName(QStringLiteral("Vandor Relay"));
    SetGlobalFormatSettings(FormatSettings::FromSystemLocale());

    StartUpObjects objects = StartUp(app.arguments().mid(1));
    if (!objects.ok) {
        // The database could not be opened; the user has been told.
        ShutDown(objects);
        return 1;
    }
    // The main window is first shown once the event loop runs.
    Tfrmmain *window = objects.frmmain;
    window->RunSetUpWizardDialog = [window](bool firstRun) {
        const SetupWizardOutcome run = RunSetupWizard(firstRun, window);
        return SetUpWizardResult{run.modalResult, run.edtImportQTFromFile, run.edtImportQTFromFolder,
                                 run.chkImportQTSubfolders};
    };
    QTimer::singleShot(0, window, [window] { window->show(); });
    const int result = app.exec();
    ShutDown(objects);
    return result;
}
