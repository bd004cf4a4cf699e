/*
 * Calls the two windows' installers, the send-error one first.
 */
#include "shell/ui/WindowLayer.h"
#include "mail/ui/uSendError.h"
#include "maildelivery/ui/dlgEmailServer.h"

void InstallWindowLayer()
{
    InstallSendErrorWindow();
    InstallEmailServerProgressWindow();
}
