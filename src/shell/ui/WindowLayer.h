#pragma once
// The windows behind the seams the logic declares: the "Sending Error"
// window and the e-mail server's progress window. Installed
// once at start-up, before anything can ask for them (the main block and
// the test main).

void InstallWindowLayer();
