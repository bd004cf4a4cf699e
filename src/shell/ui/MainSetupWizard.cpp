/*
 * Gives the window a callback that runs the set-up wizard with that window as owner and copies the
 * outcome into the window's own result type.
 */
#include "shell/ui/MainSetupWizard.h"
#include "settings/ui/uSetupWizard.h"
#include "shell/ui/OLQVmain.h"

void InstallSetUpWizard(Tfrmmain &window)
{
    Tfrmmain *owner = &window;
    window.RunSetUpWizardDialog = [owner](bool firstRun) {
        const SetupWizardOutcome run = RunSetupWizard(firstRun, owner);
        return SetUpWizardResult{run.modalResult, run.edtImportQTFromFile, run.edtImportQTFromFolder,
                                 run.chkImportQTSubfolders};
    };
}
