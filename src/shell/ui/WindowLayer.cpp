#include "shell/ui/WindowLayer.h"
#include "mail/ui/uSendError.h"
#include "maildelivery/ui/dlgEmailServer.h"
#include "platform/ui/DialogPrompter.h"

void InstallWindowLayer()
{
    InstallDialogPrompter();
    InstallSendErrorWindow();
    InstallEmailServerProgressWindow();
}
