#pragma once
// The Prompter that shows Qt's message boxes, input box and file choosers.

#include "platform/Prompter.h"

// Makes the dialog prompter the default one (Prompter::setDefaultInstance).
void InstallDialogPrompter();
