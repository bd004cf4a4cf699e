#pragma once
// The windows behind the seams the logic declares: the message boxes and
// file choosers of the Prompter and the "Sending Error" window. Installed
// once at start-up, before anything can ask for them (the main block and
// the test main).

void InstallWindowLayer();
