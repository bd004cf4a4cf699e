#pragma once
// What the first message window would otherwise build while the user waits
// for it, built while the main window is looked at.

// Loads the HTML engine and makes it ready for the first editor, and, when
// the editors will check spelling as the user types, loads the spelling
// dictionaries they use. The program calls it once, shortly after its main
// window shows; calling it again does no work twice.
void WarmUpEditors();
