#include "shell/ui/WindowLayer.h"
#include "platform/ui/DialogPrompter.h"

void InstallWindowLayer()
{
    InstallDialogPrompter();
}
