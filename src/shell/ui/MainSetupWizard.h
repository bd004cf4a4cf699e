#pragma once
// The set-up wizard as the main window runs it: at the first start and from
// the Options dialog's "Settings Wizard...".

class Tfrmmain;

// Makes the main window run the set-up wizard (and hand its import choice
// back) whenever it is asked to.
void InstallSetUpWizard(Tfrmmain &window);
